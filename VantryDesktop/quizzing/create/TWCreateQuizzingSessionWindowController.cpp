/*
 * Builds the form's window in code, ties its three fields to the view model by key path, and turns
 * Start and Cancel into notifications with this controller as their sender. A start passes a fixed
 * chain: field check, commit of the edited text, model validation, the length question, then the
 * block of the controls; a stop at any link leaves the form editable. Errors travel the other way:
 * the model signals changed error states, and showErrorStates() puts them in the label and on the
 * fields. Nothing here lifts the block again, so whoever receives the start must call
 * blockUI(false) before the form can be used once more.
 */
#include "quizzing/create/TWCreateQuizzingSessionWindowController.h"

#include "quizzing/QuizzingLog.h"

#include "widgets/TWCustomTextFieldFormatter.h"
#include "widgets/TWEditingShortcuts.h"
#include "widgets/TWLabel.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWTextFieldWithError.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include "alerts/AlertPresenter.h"
#include "gateway/GatewayPort.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the window and the progress indicator, which has to cover the window whole.
constexpr QSize kWindowSize(440, 250);
constexpr qint64 kQuizNameMaximumLength = 50;

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

TWCreateQuizzingSessionWindowController::TWCreateQuizzingSessionWindowController()
    : m_model(TWCreateQuizzingSessionViewModel::model(this))
{
    windowDidLoad();
}

TWCreateQuizzingSessionWindowController::~TWCreateQuizzingSessionWindowController()
{
    // Runs while the window still exists, because cleanup() calls into the fields and they are the
    // window's children. If the window went earlier, the guarded pointer is null and the delete
    // below does nothing.
    cleanup();
    delete m_window.data();
}

// Each call of the returned function builds a new controller with its window made but not shown;
// showing it is left to the caller.
CreateQuizzingSessionWindowFactory TWCreateQuizzingSessionWindowController::factory()
{
    return []() -> std::unique_ptr<CreateQuizzingSessionWindow> {
        return std::make_unique<TWCreateQuizzingSessionWindowController>();
    };
}

void TWCreateQuizzingSessionWindowController::windowDidLoad()
{
    // CustomizeWindowHint drops the default title bar buttons, so only the title asked for here is
    // requested and Cancel is the form's own way out. The window has no parent, which is why the
    // destructor deletes it.
    m_window = new QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_window->setObjectName(u"TWCreateQuizzingSessionWindow"_s);
    m_window->setWindowTitle(latin1(kCreateQuizzingSessionWindowTitle));
    m_window->setFixedSize(kWindowSize);
    m_window->installEventFilter(this);

    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(12);
    auto *title = new TWLabel(latin1(kCreateQuizzingSessionWindowTitle), m_window);
    QFont titleFont = title->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    // Makes one field and wires it to the model. The key path starts at this controller, so
    // "self.model.quizName" reaches the view model through the model property. A width of 0 leaves
    // the width to the form layout, as for the quiz name.
    const auto field = [this](const char *name, QValidator *validator, const char *keyPath, int width) {
        auto *made = new TWTextFieldWithError(m_window);
        made->setObjectName(latin1(name));
        // The validator first: a numeric field shows and writes numbers through it.
        validator->setParent(made);
        made->setValidator(validator);
        // Numbers stay as typed: taken whole, or refused with the reason next to the field.
        TWNumericFieldCheck::attach(made);
        if (width > 0)
            made->setFixedWidth(width);
        made->bind(latin1(kValueBinding), this, latin1(keyPath));
        // textEdited comes from the user's typing only, not from setText(), so a value proposed by
        // updateQuizCount() or updatePointsPerQuestion() does not clear an error by this route.
        connect(made, &QLineEdit::textEdited, this,
            &TWCreateQuizzingSessionWindowController::controlTextDidChange);
        return made;
    };
    m_quizNameField = field(
        "quizNameField", new TWCustomTextFieldFormatter(kQuizNameMaximumLength), kCreateQuizNameKeyPath, 0);
    m_numberOfQuestionsField = field("numberOfQuestionsField",
        TWNumericInputFormatter::positiveIntegerNumericFormatter(), kCreateNumberOfQuestionsKeyPath, 90);
    m_pointsPerQuestionField = field("pointsPerQuestionField",
        TWNumericInputFormatter::positiveFloatNumericFormatter(), kCreatePointsPerQuestionKeyPath, 90);
    auto *form = new QFormLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    form->addRow(tr("Quiz name:"), m_quizNameField);
    form->addRow(tr("Number of questions:"), m_numberOfQuestionsField);
    form->addRow(tr("Points per question:"), m_pointsPerQuestionField);
    column->addLayout(form);

    m_errorLabel = new TWLabel(m_window);
    m_errorLabel->setObjectName(u"errorLabel"_s);
    m_errorLabel->setStyleSheet(u"color: #cc1100;"_s);
    m_errorLabel->setWordWrap(true);
    // Its room stays, so the buttons do not jump when a message shows.
    QSizePolicy keepRoom = m_errorLabel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_errorLabel->setSizePolicy(keepRoom);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Cancel"), m_window);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    m_cancelButton->setAutoDefault(false);
    m_startSessionButton = new QPushButton(latin1(kStartSessionButton), m_window);
    m_startSessionButton->setObjectName(u"startSessionButton"_s);
    m_startSessionButton->setDefault(true);
    m_startSessionButton->setAutoDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &TWCreateQuizzingSessionWindowController::cancel);
    TWEditingShortcuts::cancelOnEscape(m_window, m_cancelButton);
    connect(m_startSessionButton, &QPushButton::clicked, this,
        &TWCreateQuizzingSessionWindowController::startSession);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_startSessionButton);
    column->addLayout(buttons);

    // Kept out of the layout and sized to the whole window, 440 by 250, so that it lies over the
    // form when blockUI() shows it.
    m_progressIndicator = new TWProgressIndicatorView(QRect(QPoint(0, 0), kWindowSize), m_window);
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->hide();

    for (TWTextFieldWithError *each : { m_quizNameField, m_numberOfQuestionsField, m_pointsPerQuestionField })
        each->setup();
    connect(m_model, &TWCreateQuizzingSessionViewModel::errorStatesChanged, this,
        &TWCreateQuizzingSessionWindowController::showErrorStates);
    // Quitting while this form holds typed text asks first.
    TWUnsavedTextRegistry::guardForm(m_window);
}

void TWCreateQuizzingSessionWindowController::updateQuizCount(int64_t count)
{
    // After cleanup() the model is gone, and a late count is dropped.
    if (m_model)
        m_model->setQuizCount(count);
}

void TWCreateQuizzingSessionWindowController::updatePointsPerQuestion(double points)
{
    if (m_model)
        m_model->setPointsPerQuestion(points);
}

KeloQuizV1Ptr TWCreateQuizzingSessionWindowController::getQuizFromModel() const
{
    // Reads the model, not the fields, so text still being edited counts only once it is
    // committed; startSession() does that before it posts. Without a model the caller gets the
    // quiz just as KeloQuizV1::quiz() makes it, with none of the form's values.
    KeloQuizV1Ptr quiz = KeloQuizV1::quiz();
    if (!m_model)
        return quiz;
    quiz->setName(m_model->quizName());
    quiz->setNumberOfQuestions(m_model->numberOfQuestions());
    quiz->setPointsPerQuestion(JsonValue(m_model->pointsPerQuestion()));
    quiz->setDefaultQuestionType(m_model->defaultQuestionType());
    return quiz;
}

void TWCreateQuizzingSessionWindowController::blockUI(bool blocked)
{
    // The flag is what startSession() tests, so it is set along with the disabled controls rather
    // than derived from them. Cancel is among those controls: a blocked form cannot be cancelled
    // by its button.
    m_isUIBlocked = blocked;
    if (m_progressIndicator) {
        m_progressIndicator->setVisible(blocked);
        if (blocked)
            m_progressIndicator->raise();
    }
    controlsShouldBeEnabled(!blocked);
}

// Leaves m_isUIBlocked alone: controls enabled here during a block still cannot start a session.
void TWCreateQuizzingSessionWindowController::controlsShouldBeEnabled(bool enabled)
{
    // The element type is spelled out because the list mixes guarded field pointers and button
    // pointers, from which no common type can be deduced.
    for (QWidget *control : std::initializer_list<QWidget *> { m_quizNameField, m_numberOfQuestionsField,
             m_pointsPerQuestionField, m_cancelButton, m_startSessionButton })
        if (control)
            control->setEnabled(enabled);
}

void TWCreateQuizzingSessionWindowController::cleanup()
{
    // The fields are cleaned up while the model they are bound to still exists. Deleting the model
    // afterwards sets its guarded pointer to null, which turns later calls that test m_model into
    // no-ops and lets the destructor come through here a second time without deleting it twice.
    for (TWTextFieldWithError *each : { m_quizNameField, m_numberOfQuestionsField, m_pointsPerQuestionField })
        if (each)
            each->cleanup();
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        delete m_model.data();
    }
}

void TWCreateQuizzingSessionWindowController::endEditing()
{
    TWTextFieldWithError::commitEditing(m_window);
}

void TWCreateQuizzingSessionWindowController::startSession()
{
    // A click that arrives while a start is pending is ignored, so one start posts one
    // notification.
    if (!m_model || m_isUIBlocked)
        return;
    // The numbers the fields do not take first, as typed ("1e309", "500" questions, "0.5" points, never
    // written to the model): the field says why, where the form's own check would call a typed number
    // missing. Then what the fields hold is taken, and the form's own checks run on it.
    if (!TWNumericFieldCheck::checkFields(m_window))
        return;
    endEditing();
    if (!m_model->validate())
        return;
    // Asked last, so the instructor is only bothered about a quiz that could otherwise start.
    if (!confirmQuizLength())
        return;
    // Blocked before the post: a receiver that fails at once and calls blockUI(false) then has the
    // last word. In the other order the form would be blocked again after it.
    blockUI(true);
    NotificationCenter::defaultCenter().post(latin1(kCreateQuizzingSessionNotification), this);
}

bool TWCreateQuizzingSessionWindowController::confirmQuizLength()
{
    // True without a question when the quiz is within the limit, the limit itself included, or
    // when no base station is connected. The connection is looked up only for a quiz above the
    // limit.
    const qint64 questions = m_model->numberOfQuestions();
    if (questions <= kClickerQuestionLimit || !GatewayPort::current().isGatewayConnected())
        return true;
    // 1 is the place of Start Session among quizLengthAlert()'s buttons and 0 that of Edit Quiz,
    // so the two must change together. Any answer other than 1 goes back to the form.
    const bool start = AlertPresenter::current().runModal(quizLengthAlert(questions)) == 1;
    qCInfo(lcKeloQuizzing) << "A quiz of" << questions << "questions with a base station:"
                           << (start ? "started anyway" : "back to the form");
    return start;
}

Alert TWCreateQuizzingSessionWindowController::quizLengthAlert(qint64 numberOfQuestions)
{
    Alert alert;
    alert.messageText = latin1(kQuizLengthNotSupportedMessage);
    // The text holds a printf-style mark that QString::arg() would not recognise, so it is
    // replaced as plain text: for 250 questions "%li" becomes "250".
    alert.informativeText
        = latin1(kQuizLengthNotSupportedInformative).replace(u"%li"_s, QString::number(numberOfQuestions));
    alert.buttons = { latin1(kEditQuizButton), latin1(kStartSessionButton) };
    return alert;
}

void TWCreateQuizzingSessionWindowController::cancel()
{
    NotificationCenter::defaultCenter().post(latin1(kEndCreateQuizzingSessionModalSessionNotification), this);
    // A receiver of the notification may have taken the window down already. If it is still there,
    // its Close event passes through eventFilter(), which ends a modal run of the form.
    if (m_window)
        m_window->close();
}

void TWCreateQuizzingSessionWindowController::controlTextDidChange()
{
    if (m_model)
        m_model->resetErrorStates();
}

void TWCreateQuizzingSessionWindowController::showErrorStates()
{
    if (!m_model)
        return;
    m_errorLabel->setText(m_model->errorMessage());
    m_errorLabel->setVisible(!m_model->isErrorHidden());
    // The model keeps "hidden" flags while the marks are told whether to show, hence the
    // negations. Each mark is addressed by the same key path its field was bound with.
    TWTextFieldWithError::postError(this, kCreateQuizNameKeyPath, !m_model->isQuizNameErrorHidden());
    TWTextFieldWithError::postError(
        this, kCreateNumberOfQuestionsKeyPath, !m_model->isNumberOfQuestionsStringHidden());
    TWTextFieldWithError::postError(
        this, kCreatePointsPerQuestionKeyPath, !m_model->isPointsPerQuestionHidden());
}

bool TWCreateQuizzingSessionWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Whoever closes the form ends a blocking run of it, and only of it.
    if (watched == m_window && event->type() == QEvent::Close && ModalSession::modalWindow() == m_window)
        ModalSession::abortModal();
    // The event is not consumed, so the close goes ahead after the modal run has been ended.
    return QObject::eventFilter(watched, event);
}
