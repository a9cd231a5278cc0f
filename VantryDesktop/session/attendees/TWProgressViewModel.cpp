/*
 * Replaces missing constructor arguments with usable defaults, so the controller can read the
 * session, label and colour without null checks. An empty session stands in wherever a null one is
 * given.
 */
#include "session/attendees/TWProgressViewModel.h"

namespace {

// A session with no quiz, no participants and no progress.
class EmptyQuizzingSession : public TWAttendeesQuizzingSession {
public:
    bool isQuizActive() const override { return false; }
    bool isQuizComplete() const override { return false; }
    int64_t numberOfQuestions() const override { return 0; }
    QStringList currentParticipantUserIds() const override { return {}; }
    JsonListPtr allParticipantsDictionaries() const override { return JsonList::create(); }
    void cleanup() override { }
};

TWAttendeesQuizzingSessionPtr orEmpty(const TWAttendeesQuizzingSessionPtr &model)
{
    return model != nullptr ? model : std::make_shared<EmptyQuizzingSession>();
}

} // namespace

// The hidden flag tests the argument, not the member, which is never null after orEmpty().
TWProgressViewModel::TWProgressViewModel(const TWAttendeesQuizzingSessionPtr &quizzingSessionModel,
    const QString &label, const QColor &backgroundColor)
    : m_quizzingSessionModel(orEmpty(quizzingSessionModel))
    , m_label(label.isNull() ? QStringLiteral("") : label)
    , m_backgroundColor(backgroundColor.isValid() ? backgroundColor : QColor(Qt::white))
    , m_isProgressViewHidden(quizzingSessionModel == nullptr)
{
}

void TWProgressViewModel::setQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model)
{
    // The hidden flag keeps its value from construction, whichever session is set here.
    m_quizzingSessionModel = orEmpty(model);
}
