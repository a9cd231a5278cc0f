/*
 * Builds the quiz settings window in code and runs it from opening to closing. The fields are
 * bound by key path and write into the view model, whose signals come back to the show methods
 * that refresh labels, marks and enabled states. Save checks the typed numbers, commits the
 * fields, validates, asks a question where one is needed and then sends. The session model's
 * notification ends the save and closes the window if there was no error. Closing always passes
 * through the event filter, which refuses it during a save and otherwise tears the form down once.
 */
#include "quizzing/settings/TWQuizzingSessionSettingsWindowController.h"

#include "quizzing/QuizzingLog.h"
#include "quizzing/model/TWQuizzingSessionModel.h"

#include "frame/ApplicationNotifications.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomTextFieldFormatter.h"
#include "widgets/TWEditingShortcuts.h"
#include "widgets/TWLabel.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWTextFieldWithError.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include "alerts/WindowLevels.h"
#include "gateway/GatewayPort.h"
#include "notifications/NotificationCenter.h"
#include "records/KeloQuestionFields.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Also the size of the progress indicator, which has to cover the whole window.
constexpr QSize kWindowSize(560, 270);
constexpr qint64 kQuizNameMaximumLength = 50;

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

// The view model is a child of this controller. The window is built at once, so it is there for
// the caller as soon as the constructor returns.
TWQuizzingSessionSettingsWindowController::TWQuizzingSessionSettingsWindowController(
    TWQuizzingSessionModel *model)
    : m_viewModel(new TWQuizzingSessionSettingsViewModel(model, this))
    , m_model(model)
{
    windowDidLoad();
}

// The handler is dropped first so that nothing below can call back to an opener that is already
// going. After an ordinary close the fields are cleaned up a second time here, so cleanup() has to
// bear being repeated.
TWQuizzingSessionSettingsWindowController::~TWQuizzingSessionSettingsWindowController()
{
    // Gone without a close (its opener went first): nobody is told, the window goes too.
    m_windowWillCloseHandler = nullptr;
    NotificationCenter::defaultCenter().removeObserver(this);
    for (TWTextFieldWithError *each : { m_quizNameField, m_numberOfQuestionsField, m_pointsPerQuestionField })
        if (each)
            each->cleanup();
    // It may be going away from inside its own close.
    if (m_window) {
        // With the filter gone, hiding and deleting the window cannot lead back into this object.
        // The window has no parent to delete it, so it is deleted here.
        m_window->removeEventFilter(this);
        m_window->hide();
        m_window->deleteLater();
    }
}

// Callers get the sheet as a QuizSettingsWindow they own, and need not know this class.
QuizSettingsWindowFactory TWQuizzingSessionSettingsWindowController::factory()
{
    return [](TWQuizzingSessionModel *model) -> std::unique_ptr<QuizSettingsWindow> {
        return std::make_unique<TWQuizzingSessionSettingsWindowController>(model);
    };
}

// Puts a bold heading above the content and frames the content. The content must have its object
// name before it comes here, because the style rule is built from it.
QWidget *TWQuizzingSessionSettingsWindowController::box(const QString &title, QWidget *content)
{
    auto *holder = new QWidget(m_window);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *heading = new TWLabel(title, holder);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    content->setParent(holder);
    content->setObjectName(content->objectName());
    content->setAttribute(Qt::WA_StyledBackground, true);
    // For quizDetailsBoxView the rule starts with "#quizDetailsBoxView", so the border goes to the
    // box alone; a rule without the name would pass on to the labels and fields inside.
    content->setStyleSheet(u"#%1 { background-color: %2; border: 1px solid %3; }"_s.arg(content->objectName(),
        TWColor::colorwithHexString(u"e3e3e3"_s, 1.0).name(),
        TWColor::colorwithHexString(u"bebebe"_s, 1.0).name()));
    column->addWidget(content);
    return holder;
}

// Builds the form first, then connects the view model, then fills in the values. The show methods
// use the widgets without null checks, so every widget has to exist before the first signal can
// arrive.
void TWQuizzingSessionSettingsWindowController::windowDidLoad()
{
    m_window = new QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setObjectName(u"TWQuizzingSessionSettingsWindow"_s);
    m_window->setWindowTitle(latin1(kQuizSettingsWindowTitle));
    m_window->setFixedSize(kWindowSize);
    // The filter is how this controller learns of a close, whether from the title bar, Cancel or a
    // finished save.
    m_window->installEventFilter(this);

    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    // Makes one bound field. It starts without a parent and gets one when its form layout takes it
    // in.
    const auto field = [this](const char *name, QValidator *validator, const char *keyPath) {
        auto *made = new TWTextFieldWithError;
        made->setObjectName(latin1(name));
        // The validator first: a numeric field shows and writes numbers through it.
        validator->setParent(made);
        made->setValidator(validator);
        // A number is taken as typed or refused with the reason under the field, never cut to what a
        // keystroke filter keeps ("-3" as 3, "1e309" as 130).
        TWNumericFieldCheck::attach(made);
        // showErrorStates() addresses a field's error mark by this same object and key path, so
        // the two places must agree.
        made->bind(latin1(kValueBinding), this, latin1(keyPath));
        // textEdited comes only from the user's typing, so a value written into the field by the
        // program does not clear an error.
        connect(made, &QLineEdit::textEdited, this,
            &TWQuizzingSessionSettingsWindowController::controlTextDidChange);
        return made;
    };

    auto *quizDetails = new QWidget;
    quizDetails->setObjectName(u"quizDetailsBoxView"_s);
    auto *quizForm = new QFormLayout(quizDetails);
    quizForm->setContentsMargins(12, 10, 12, 10);
    m_quizNameField = field("quizNameField", new TWCustomTextFieldFormatter(kQuizNameMaximumLength),
        kQuizSettingsQuizNameKeyPath);
    quizForm->addRow(tr("Quiz name:"), m_quizNameField);
    m_numberOfQuestionsField = field("numberOfQuestionsField",
        TWNumericInputFormatter::positiveIntegerNumericFormatter(), kQuizSettingsNumberOfQuestionsKeyPath);
    m_numberOfQuestionsField->setFixedWidth(80);
    // The label shares the row with the field, and showValues() shows one of the two: the field
    // for a live session, the label for a saved one.
    m_numberOfQuestionsLabel = new TWLabel;
    m_numberOfQuestionsLabel->setObjectName(u"numberOfQuestionsLabel"_s);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_numberOfQuestionsField);
    numberRow->addWidget(m_numberOfQuestionsLabel);
    numberRow->addStretch(1);
    quizForm->addRow(tr("Number of questions:"), numberRow);
    m_quizDetailsBoxView = quizDetails;
    column->addWidget(box(tr("Quiz Details"), quizDetails));

    auto *questionDetails = new QWidget;
    questionDetails->setObjectName(u"questionDetailsBoxView"_s);
    auto *questionForm = new QFormLayout(questionDetails);
    questionForm->setContentsMargins(12, 10, 12, 10);
    m_pointsPerQuestionField = field("pointsPerQuestionField",
        TWNumericInputFormatter::positiveFloatNumericFormatter(), kQuizSettingsPointsPerQuestionKeyPath);
    m_pointsPerQuestionField->setFixedWidth(80);
    questionForm->addRow(tr("Points per question:"), m_pointsPerQuestionField);
    auto *types = new QHBoxLayout;
    auto *group = new QButtonGroup(questionDetails);
    // The question type serves as the button's id in the group, so a click yields the type
    // directly and showValues() can look a button up by type. The group is exclusive by default,
    // so checking one button unchecks the others.
    const auto typeButton = [&](const QString &title, const char *name, int type) {
        auto *button = new QPushButton(title);
        button->setObjectName(latin1(name));
        button->setCheckable(true);
        button->setAutoDefault(false);
        group->addButton(button, type);
        types->addWidget(button);
        return button;
    };
    m_multipleChoiceButton = typeButton(tr("Multiple Choice"), "multipleChoiceButton", kQuestionTypeMulti);
    m_shortAnswerButton = typeButton(tr("Short Answer"), "shortAnswerButton", kQuestionTypeShort);
    m_numericButton = typeButton(tr("Numeric"), "numericButton", kQuestionTypeNumer);
    types->addStretch(1);
    // idClicked follows a click only, so the button that showValues() checks is not written back
    // as an edit.
    connect(group, &QButtonGroup::idClicked, this, [this](int type) {
        if (m_viewModel)
            m_viewModel->setDefaultQuestionType(type);
    });
    questionForm->addRow(tr("Question type:"), types);
    m_questionDetailsBoxView = questionDetails;
    column->addWidget(box(tr("Question Details"), questionDetails));

    m_errorLabel = new TWLabel(m_window);
    m_errorLabel->setObjectName(u"errorLabel"_s);
    m_errorLabel->setStyleSheet(u"color: #cc1100;"_s);
    QSizePolicy keepRoom = m_errorLabel->sizePolicy();
    // The label keeps its place while hidden, so the form does not shift when an error comes or
    // goes.
    keepRoom.setRetainSizeWhenHidden(true);
    m_errorLabel->setSizePolicy(keepRoom);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(latin1(kQuizSettingsCancelButton), m_window);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    m_cancelButton->setAutoDefault(false);
    m_saveButton = new QPushButton(latin1(kQuizSettingsSaveButton), m_window);
    m_saveButton->setObjectName(u"saveButton"_s);
    m_saveButton->setDefault(true);
    m_saveButton->setAutoDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this,
        &TWQuizzingSessionSettingsWindowController::cancelButton);
    TWEditingShortcuts::cancelOnEscape(m_window, m_cancelButton);
    connect(
        m_saveButton, &QPushButton::clicked, this, &TWQuizzingSessionSettingsWindowController::saveButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    column->addLayout(buttons);

    // Not part of the layout: it is placed over the whole window, and showRequestState() raises it
    // above the controls.
    m_progressIndicator = new TWProgressIndicatorView(QRect(QPoint(0, 0), kWindowSize), m_window);
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->hide();

    // Run when all three fields are in the form; cleanup() is its counterpart at the close.
    for (TWTextFieldWithError *each : { m_quizNameField, m_numberOfQuestionsField, m_pointsPerQuestionField })
        each->setup();
    connect(m_viewModel, &TWQuizzingSessionSettingsViewModel::errorStatesChanged, this,
        &TWQuizzingSessionSettingsWindowController::showErrorStates);
    connect(m_viewModel, &TWQuizzingSessionSettingsViewModel::isQuizUpdateRequestInProgressChanged, this,
        &TWQuizzingSessionSettingsWindowController::showRequestState);
    // Only the count label and the type buttons need this refresh, as the three text fields follow
    // the view model through their bindings. Both signals have the same signature, which lets one
    // list hold them.
    for (auto changed : { &TWQuizzingSessionSettingsViewModel::numberOfQuestionsChanged,
             &TWQuizzingSessionSettingsViewModel::defaultQuestionTypeChanged })
        connect(m_viewModel, changed, this, &TWQuizzingSessionSettingsWindowController::showValues);
    // This session's model only: another session's save is not this sheet's.
    NotificationCenter::defaultCenter().observeOnlyFrom(this,
        latin1(kQuizSettingsUpdateRequestDidEndNotification), { m_model.data() },
        [this](const Notification &notification) {
            quizSettingsUpdateRequestDidEnd(
                notification.userInfo.value(latin1(kQuizSettingsIsErrorKey)).toBool());
        });
    // The view model took its values before anything was connected, so no signal brings the first
    // ones and they are shown by hand.
    showValues();
    showRequestState();
    // Quitting while this form holds typed text asks first.
    TWUnsavedTextRegistry::guardForm(m_window);
}

void TWQuizzingSessionSettingsWindowController::showValues()
{
    if (!m_viewModel)
        return;
    m_numberOfQuestionsField->setVisible(!m_viewModel->isNumberOfQuestionsFieldHidden());
    m_numberOfQuestionsLabel->setVisible(!m_viewModel->isNumberOfQuestionsLabelHidden());
    // The text is set even while the label is hidden, so it is right whenever it shows.
    m_numberOfQuestionsLabel->setText(QString::number(m_viewModel->numberOfQuestions()));
    // A type that none of the three buttons stands for gives null here, and the checked button is
    // left as it was.
    if (QAbstractButton *type
        = m_multipleChoiceButton->group()->button(int(m_viewModel->defaultQuestionType())))
        type->setChecked(true);
}

// Runs when a save starts and again when it ends, and takes each state afresh from the view model,
// so no earlier state has to be remembered.
void TWQuizzingSessionSettingsWindowController::showRequestState()
{
    if (!m_viewModel)
        return;
    const TWQuizzingSessionSettingsViewModel &vm = *m_viewModel;
    m_quizNameField->setEnabled(vm.isQuizNameFieldEnabled());
    m_numberOfQuestionsField->setEnabled(vm.isNumberOfQuestionsFieldEnabled());
    m_pointsPerQuestionField->setEnabled(vm.isPointsPerQuestionFieldEnabled());
    m_cancelButton->setEnabled(vm.isCancelButtonEnabled());
    m_saveButton->setEnabled(vm.isSaveButtonEnabled());
    // The view model's answer covers only whether the session is saved, so the running request is
    // added here: a live session during a save gives true and false, hence off.
    m_multipleChoiceButton->setEnabled(
        vm.isMultipleChoiceButtonEnabled() && !vm.isQuizUpdateRequestInProgress());
    m_shortAnswerButton->setEnabled(vm.isShortAnswerButtonEnabled());
    m_numericButton->setEnabled(vm.isNumericButtonEnabled());
    m_progressIndicator->setVisible(!vm.isProgressIndicatorHidden());
    if (!vm.isProgressIndicatorHidden())
        m_progressIndicator->raise();
}

// All three marks are posted each time, the cleared ones too, since that is how an old mark leaves
// its field. A failed validate() comes through here twice, once for the reset and once for the
// failure.
void TWQuizzingSessionSettingsWindowController::showErrorStates()
{
    if (!m_viewModel)
        return;
    m_errorLabel->setText(m_viewModel->errorMessage());
    m_errorLabel->setVisible(!m_viewModel->isErrorHidden());
    const auto mark = [this](const char *keyPath, bool hasError) {
        TWTextFieldWithError::postError(this, keyPath, hasError);
    };
    mark(kQuizSettingsQuizNameKeyPath, !m_viewModel->isQuizNameErrorHidden());
    mark(kQuizSettingsNumberOfQuestionsKeyPath, !m_viewModel->isNumberOfQuestionsErrorHidden());
    mark(kQuizSettingsPointsPerQuestionKeyPath, !m_viewModel->isPointsPerQuestionErrorHidden());
}

// Text still being edited reaches the view model through this, so it has to run before validate(),
// which reads only the view model.
void TWQuizzingSessionSettingsWindowController::endEditing()
{
    TWTextFieldWithError::commitEditing(m_window);
}

// The order of the buttons matters: saveButton() goes on only for answer 1, which is Save here,
// and any other answer leaves the form open and unsent.
Alert TWQuizzingSessionSettingsWindowController::decreaseQuestionsAlert()
{
    Alert alert;
    alert.messageText = latin1(kQuizSettingsWindowTitle);
    alert.informativeText = latin1(kDecreaseQuestionsMessage);
    alert.buttons = { latin1(kQuizSettingsCancelButton), latin1(kQuizSettingsSaveButton) };
    // Saving erases the answers, feedback and points of the questions cut off.
    alert.destructiveButton = 1;
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

// Yes is button 1, as Save is in the other question, so both answers are tested alike. The %li in
// the text is replaced by the count, so 120 questions puts "120" there.
Alert TWQuizzingSessionSettingsWindowController::clickerLimitAlert(qint64 numberOfQuestions)
{
    Alert alert;
    alert.messageText = latin1(kQuizLengthNotSupportedMessage);
    alert.informativeText = latin1(kQuizLengthWillNotBeSupportedInformative)
                                .replace(u"%li"_s, QString::number(numberOfQuestions));
    alert.buttons = { latin1(kQuizSettingsNoButton), latin1(kQuizSettingsYesButton) };
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

// Each step can stop the save and leave the form open with its text: the typed numbers, the form's
// checks, then at most one question.
void TWQuizzingSessionSettingsWindowController::saveButton()
{
    if (!m_viewModel || m_viewModel->isQuizUpdateRequestInProgress())
        return;
    // The numbers the fields do not take first, as typed ("1e309", "500" questions, "0.5" points, never
    // written to the model): the field says why, where the form's own check would call a typed number
    // missing. Then what the fields hold is taken, and the form's own checks run on it.
    if (!TWNumericFieldCheck::checkFields(m_window))
        return;
    endEditing();
    if (!m_viewModel->validate())
        return;
    // Read once, so the comparison, the question's text and the log all speak of the same count.
    const qint64 questions = m_viewModel->numberOfQuestions();
    bool save = true;
    // runModal() handles events while it waits, so this object can be destroyed before the call
    // returns. The pointer then turns null and is tested before any member is touched.
    const QPointer<TWQuizzingSessionSettingsWindowController> alive(this);
    // Asked only when the count drops and there is something to lose: going from 12 to 8 with a
    // graded question asks, while 12 to 12 or 12 to 15 goes on to the clicker check. That one
    // needs a count above the limit and a connected gateway; if neither applies, save stays true
    // and nothing is asked.
    if ((m_viewModel->isAnyQuestionGraded() || m_viewModel->isAnyQuestionHaveFeedback())
        && questions < m_viewModel->numberOfQuizQuestions())
        // Only this question: the clicker question is not asked on top of it.
        save = AlertPresenter::current().runModal(decreaseQuestionsAlert()) == 1;
    else if (questions > kClickerQuestionLimit && GatewayPort::current().isGatewayConnected())
        save = AlertPresenter::current().runModal(clickerLimitAlert(questions)) == 1;
    // The sheet may have gone with its session while the question was up.
    if (!save || !alive || !m_viewModel)
        return;
    qCInfo(lcKeloQuizzing) << "Saving the quiz settings:" << questions << "questions";
    m_viewModel->updateQuizSettings();
}

// Goes through the window's own close, so Cancel gets the same refusal and teardown as the title
// bar button.
void TWQuizzingSessionSettingsWindowController::cancelButton()
{
    if (m_window)
        m_window->close();
}

// Typing in one field clears the marks of all of them and the message; the next Save checks
// everything again.
void TWQuizzingSessionSettingsWindowController::controlTextDidChange()
{
    if (m_viewModel)
        m_viewModel->resetErrorStates();
}

void TWQuizzingSessionSettingsWindowController::quizSettingsUpdateRequestDidEnd(bool isError)
{
    if (!m_viewModel)
        return;
    // Lowered before the close, since the event filter refuses to close while the flag is up.
    // After an error this alone happens: the controls come back and the form keeps its values for
    // another try.
    m_viewModel->setIsQuizUpdateRequestInProgress(false);
    if (!isError && m_window)
        m_window->close();
}

void TWQuizzingSessionSettingsWindowController::windowWillClose()
{
    if (m_isClosed)
        return;
    // Set before anything is posted or called, so a second close arriving from one of those calls
    // finds the work already taken.
    m_isClosed = true;
    NotificationCenter::defaultCenter().post(latin1(kWindowLevelsShouldChangeNotification), this,
        { { latin1(kWindowLevelKey), kStatusWindowLevel } });
    NotificationCenter::defaultCenter().removeObserver(this);
    for (TWTextFieldWithError *each : { m_quizNameField, m_numberOfQuestionsField, m_pointsPerQuestionField })
        if (each)
            each->cleanup();
    if (m_viewModel) {
        // deleteLater() leaves the view model alive until the event loop runs again, so its
        // signals are cut off first and cannot reach a form that is closing.
        disconnect(m_viewModel, nullptr, this, nullptr);
        m_viewModel->deleteLater();
    }
    // The handler is moved into a local first. It may destroy this controller, and a function
    // still held as a member would be destroyed while it runs.
    if (std::function<void()> handler = std::move(m_windowWillCloseHandler))
        handler();
}

// Returning false lets the window handle the close and go away, while returning true keeps the
// event from it.
bool TWQuizzingSessionSettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // The close button is off while a save runs.
        if (m_viewModel && m_viewModel->isQuizUpdateRequestInProgress()) {
            // A close event starts out accepted, so holding it back is not enough: it must be
            // ignored for the window to stay open.
            event->ignore();
            return true;
        }
        // The handler may let this controller go: nothing of it is touched after.
        windowWillClose();
        return false;
    }
    return QObject::eventFilter(watched, event);
}
