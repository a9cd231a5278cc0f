#include "KeloGatewayPort.h"

#include "KeloGateway.h"

namespace {

// The gateway copies what it keeps, so a temporary's bytes serve for the call.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

bool KeloGatewayPort::isGatewayConnected()
{
    return API_isGatewayConnected();
}

int KeloGatewayPort::sessionStart(int sessionType, const QString &sessionId, const QString &courseId,
    const QString &frequency, const QString &server, const QString &instructorRemoteId)
{
    const QByteArray remote = utf8(instructorRemoteId);
    return API_sessionStart(sessionType, utf8(sessionId).constData(), utf8(courseId).constData(),
        utf8(frequency).constData(), utf8(server).constData(),
        instructorRemoteId.isNull() ? nullptr : remote.constData());
}

void KeloGatewayPort::sessionStop()
{
    API_sessionStop();
}

void KeloGatewayPort::pollStart(
    const QString &sessionId, const QString &questionId, unsigned short questionType)
{
    API_pollStart(utf8(sessionId).constData(), utf8(questionId).constData(), questionType);
}

void KeloGatewayPort::pollStop()
{
    API_pollStop();
}

void KeloGatewayPort::quizStart(const QString &quizId, unsigned short numberOfQuestions)
{
    API_quizStart(utf8(quizId).constData(), numberOfQuestions);
}

void KeloGatewayPort::quizStop()
{
    API_quizStop();
}

void KeloGatewayPort::quizzingUpdateDisplay()
{
    API_quizzingUpdateDisplay();
}

void KeloGatewayPort::setWelcomeMessage(const QString &text)
{
    API_setWelcomeMessage(utf8(text).constData());
}

QString KeloGatewayPort::firmwareVersion()
{
    char buffer[128] = {};
    API_getFirmwareVersion(buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    return QString::fromUtf8(buffer);
}

void KeloGatewayPort::registerInstructorCallback(InstructorKeyFunction callback)
{
    API_registerInstructorCallback(callback);
}

void KeloGatewayPort::pollingUpdateDisplayMultipleChoice(short voteCount, const QString &timeText,
    short countA, short countB, short countC, short countD, short countE)
{
    API_pollingUpdateDisplayMultipleChoice(
        voteCount, utf8(timeText).constData(), countA, countB, countC, countD, countE);
}

void KeloGatewayPort::pollingUpdateDisplayShortAnswer(
    short voteCount, const QString &timeText, const QString &answerText, short answerCount)
{
    API_pollingUpdateDisplayShortAnswer(
        voteCount, utf8(timeText).constData(), utf8(answerText).constData(), answerCount);
}

void KeloGatewayPort::pollingUpdateDisplayNumeric(
    short voteCount, const QString &timeText, const QString &answerText, short answerCount)
{
    API_pollingUpdateDisplayNumeric(
        voteCount, utf8(timeText).constData(), utf8(answerText).constData(), answerCount);
}

void KeloGatewayPort::pollingUpdateDisplayTarget(short voteCount, const QString &timeText)
{
    API_pollingUpdateDisplayTarget(voteCount, utf8(timeText).constData());
}
