/*
 * Builds a small form for a new quiz and turns its fields into a quiz object when asked. The owner
 * numbers the proposed name and sets the points, then reads the fields back through
 * getQuizFromModel once Create has been announced. Create and Cancel only post notifications with
 * this controller as the object; the service is not called from here. The busy flag set by blockUI
 * is shared by the form and create, and it holds until the owner calls blockUI(false).
 */
#include "quizzing/StandInCreateQuizzingSessionWindowController.h"

#include "widgets/StandInWindow.h"

#include "notifications/NotificationCenter.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int kDefaultNumberOfQuestions = 10;
constexpr int kMaximumNumberOfQuestions = 200;

} // namespace

StandInCreateQuizzingSessionWindowController::StandInCreateQuizzingSessionWindowController()
{
    m_window = new StandInWindow(QStringLiteral("Start Quizzing Session"),
        QStringLiteral("Stand-in for the create-quizzing-session window."), QStringLiteral("Cancel"));
    m_window->setObjectName(QStringLiteral("StandInCreateQuizzingSessionWindow"));
    // Looked up by object name, so this relies on StandInWindow calling its button closeButton. A
    // button emits pressed before clicked, which is what puts the notification ahead of the close.
    m_cancelButton = m_window->findChild<QPushButton *>(QStringLiteral("closeButton"));
    // Cancel tells the dashboard first; the window's own close follows from the same click.
    connect(
        m_cancelButton, &QPushButton::pressed, this, &StandInCreateQuizzingSessionWindowController::cancel);

    auto *form = new QFormLayout;
    m_nameField = new QLineEdit(m_window);
    m_nameField->setObjectName(QStringLiteral("quizName"));
    form->addRow(QStringLiteral("Quiz name:"), m_nameField);
    m_questionsField = new QSpinBox(m_window);
    m_questionsField->setObjectName(QStringLiteral("numberOfQuestions"));
    m_questionsField->setRange(1, kMaximumNumberOfQuestions);
    m_questionsField->setValue(kDefaultNumberOfQuestions);
    form->addRow(QStringLiteral("Questions:"), m_questionsField);
    m_pointsField = new QDoubleSpinBox(m_window);
    m_pointsField->setObjectName(QStringLiteral("pointsPerQuestion"));
    // The spin box clamps to this range and rounds to one decimal, also for values set by code:
    // 150 becomes 100.
    m_pointsField->setRange(0, 100);
    m_pointsField->setDecimals(1);
    m_pointsField->setValue(1);
    form->addRow(QStringLiteral("Points per question:"), m_pointsField);
    m_window->contentLayout()->addLayout(form);

    auto *row = new QHBoxLayout;
    m_progressLabel = new QLabel(QStringLiteral("Creating the session…"), m_window);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    m_progressLabel->hide();
    row->addWidget(m_progressLabel);
    row->addStretch(1);
    // Cancel sits beside Create, the default, at the right.
    m_window->layout()->removeWidget(m_cancelButton);
    row->addWidget(m_cancelButton);
    m_createButton = new QPushButton(QStringLiteral("Create"), m_window);
    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_createButton->setDefault(true);
    connect(
        m_createButton, &QPushButton::clicked, this, &StandInCreateQuizzingSessionWindowController::create);
    row->addWidget(m_createButton);
    m_window->contentLayout()->addLayout(row);
    // Gives the form a name, "Quiz 1", before the owner has supplied a count.
    updateQuizCount(0);
}

StandInCreateQuizzingSessionWindowController::~StandInCreateQuizzingSessionWindowController()
{
    // The fields and buttons are children of the window and go with it. If the window was already
    // destroyed elsewhere, the QPointer is null and the delete does nothing.
    delete m_window.data();
}

CreateQuizzingSessionWindowFactory StandInCreateQuizzingSessionWindowController::factory()
{
    return []() -> std::unique_ptr<CreateQuizzingSessionWindow> {
        return std::make_unique<StandInCreateQuizzingSessionWindowController>();
    };
}

QWidget *StandInCreateQuizzingSessionWindowController::window() const
{
    return m_window;
}

void StandInCreateQuizzingSessionWindowController::updateQuizCount(int64_t count)
{
    // Numbers the proposal one past the earlier quizzes, so a count of 3 gives "Quiz 4". It
    // replaces whatever the field holds, so call it before the user starts typing.
    m_nameField->setText(QStringLiteral("Quiz %1").arg(count + 1));
}

void StandInCreateQuizzingSessionWindowController::updatePointsPerQuestion(double points)
{
    m_pointsField->setValue(points);
}

// Makes a new quiz at each call from what the fields hold at that moment. Spaces around the name
// are dropped, so a name of spaces alone comes back empty.
KeloQuizV1Ptr StandInCreateQuizzingSessionWindowController::getQuizFromModel() const
{
    KeloQuizV1Ptr quiz = KeloQuizV1::quiz();
    quiz->setName(m_nameField->text().trimmed());
    quiz->setNumberOfQuestions(m_questionsField->value());
    quiz->setPointsPerQuestion(m_pointsField->value());
    return quiz;
}

void StandInCreateQuizzingSessionWindowController::blockUI(bool blocked)
{
    // Cancel is disabled with the rest, so a creation under way cannot be abandoned from the form.
    m_isUIBlocked = blocked;
    m_progressLabel->setVisible(blocked);
    for (QWidget *control :
        QList<QWidget *> { m_nameField, m_questionsField, m_pointsField, m_createButton, m_cancelButton })
        control->setEnabled(!blocked);
}

void StandInCreateQuizzingSessionWindowController::create()
{
    // Keeps a second request from being posted while the first is still being handled.
    if (m_isUIBlocked)
        return;
    // Blocks before posting, so observers of the notification already find the form busy and may
    // unblock it themselves on failure.
    blockUI(true);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCreateQuizzingSessionNotification), this);
}

void StandInCreateQuizzingSessionWindowController::cancel()
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kEndCreateQuizzingSessionModalSessionNotification), this);
}
