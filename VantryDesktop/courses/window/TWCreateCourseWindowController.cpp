/*
 * Runs the modal form in which an instructor creates or edits a course, from building its panes to
 * handing the course over for saving. Typed text goes from the fields into the view model at each
 * edit; changes of the model come back through followModel() and updateUI(). A save passes through
 * create(): commit the edited field, check, freeze, send; the reply unfreezes the window, and a
 * success posts the record and closes it. setIsCourseEditing() must be called before loadWindow(),
 * which chooses the panes by it. m_isFrozen holds off closing and new saves while a request runs.
 */
#include "courses/window/TWCreateCourseWindowController.h"

#include "courses/CoursesLog.h"
#include "courses/form/CourseFormNotifications.h"
#include "courses/form/TWCreateCourseView.h"
#include "courses/form/TWCreateCourseViewModel.h"
#include "courses/form/TWScrollListView.h"
#include "courses/window/CourseMap.h"
#include "courses/window/TWCourseSaveModel.h"

#include "frame/InstitutionSearch.h"
#include "frame/ServerEnvironments.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWClipboard.h"
#include "widgets/TWColor.h"
#include "widgets/TWDecimal.h"
#include "widgets/TWLabel.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWPollingTimerFormatter.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWTextFieldWithError.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowFrameMemory.h"

#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"
#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "alerts/UrlOpener.h"
#include "bundle/Localizer.h"
#include "dispatch/MainQueue.h"
#include "dispatch/TimerSource.h"
#include "gateway/GatewayPort.h"
#include "notifications/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

constexpr char kNewCourseWindowTitle[] = "Create a Course";
// Follows the course's name in the title of an edited course, as in "Optics Settings".
constexpr char kSettingsTitleWord[] = "Settings";

// The position in this list is what a course stores: the pop-up's index is written to
// participantDropSelection as it is, and read back as the row to show. Index 3 is "at least 50% of
// the questions"; another order would give stored courses another rule.
const char *const kResponseSettingsTitles[5] = { "100% of the questions", "all but one question",
    "at least 75% of the questions", "at least 50% of the questions", "at least one question" };
// In the order of the radio buttons and titles of buildPollingSubPanes(). A click passes its
// button's index, which picks the value here; followModel() goes the other way and turns on the
// button whose value equals the model's.
const char *const kScreenshotChoices[3] = { SCREENSHOT_VISIBILITY_QUESTION_START,
    SCREENSHOT_VISIBILITY_QUESTION_END, SCREENSHOT_VISIBILITY_NEVER };
const char *const kResultsChoices[2] = { RESULTS_VISIBILITY_QUESTION_END, RESULTS_VISIBILITY_NEVER };
// Index 0 belongs to the button that counts up, index 1 to the one that counts down.
// toolbarSettingsChanged() reaches the other button by 1 - index, which holds for two choices
// only.
const char *const kTimerChoices[2] = { POLLING_TIMER_TYPE_UP, POLLING_TIMER_TYPE_DOWN };
// Serves both as the caption of a frequency button and as the code a click writes to the model.
// The setter, state and enabled tables of the clickers pane follow the same order of letters.
const char *const kFrequencyLetters[4]
    = { SUBFREQUENCY_CODE_A, SUBFREQUENCY_CODE_B, SUBFREQUENCY_CODE_C, SUBFREQUENCY_CODE_D };
// The toolbar items setSelectedTabWithIndex may mark, by index.
const char *const kSelectableTabs[3]
    = { COURSE_DETAILS_TOOLBAR_ITEM_ID, LMS_SYNC_TOOLBAR_ITEM_ID, KELO_POLLING_TOOLBAR_ITEM_ID };
// The fields whose marks controlTextDidChange() takes back at the next edit. A further marked
// field needs its key path here, or its mark would outlast the correction.
const char *const kMarkedKeyPaths[3] = { kCoursePointsCorrectResponseKeyPath, kCoursePointsRespondingKeyPath,
    kCourseDefaultPointsPerQuestionKeyPath };
// What the clickers pane says the base station's firmware is.
constexpr char kGatewayFirmwareFormat[] = "Base station firmware version: %1";

// Where the polling options' sub-panes sit in their frame, under its tabs.
constexpr QRect kSubPaneFrame(41, 70, 515, 480);

QRadioButton *radioButton(const QString &title, const char *name, QWidget *parent)
{
    auto *button = new QRadioButton(title, parent);
    button->setObjectName(latin1(name));
    // The model decides which is on, and may leave all off.
    button->setAutoExclusive(false);
    return button;
}

QPushButton *pushButton(const char *title, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(localized(title), parent);
    button->setObjectName(latin1(name));
    button->setAutoDefault(false);
    return button;
}

QLabel *textLabel(const char *text, QWidget *parent)
{
    auto *label = new TWLabel(localized(text), parent);
    label->setWordWrap(true);
    return label;
}

// The line that says why the pane's marked field was refused; shown while the mark stands.
QLabel *errorMessageLabel(QWidget *parent)
{
    auto *label = new TWLabel(parent);
    label->setObjectName(QStringLiteral("currentErrorMessageLabel"));
    label->setWordWrap(true);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, QColor(200, 30, 30));
    label->setPalette(colors);
    label->hide();
    return label;
}

// Puts body on top and the buttons at the bottom right, held there by the two stretches. The
// buttons arrive without a parent and are adopted by the pane. cancel may be null, as for the
// clickers pane; body and save must exist. The pane itself has no parent until loadWindow() adds
// it to the content stack.
QWidget *paneWithButtons(QWidget *body, QPushButton *cancel, QPushButton *save)
{
    auto *pane = new QWidget;
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(30, 24, 20, 17);
    column->addWidget(body);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (cancel != nullptr) {
        cancel->setParent(pane);
        cancel->setFixedSize(125, 32);
        buttons->addWidget(cancel);
    }
    save->setParent(pane);
    save->setFixedSize(125, 32);
    buttons->addWidget(save);
    column->addLayout(buttons);
    return pane;
}

} // namespace

// Makes the models and the search timer but no widgets; those wait for loadWindow(), so that the
// caller can first say whether a course is edited and fill the model. The id of a new course is
// drawn here, once for each window, so a Create repeated after a failure carries the same id and
// not a fresh one.
TWCreateCourseWindowController::TWCreateCourseWindowController(
    TWDependencyResolver &resolver, bool isSessionActive, QObject *parent)
    : TWWindowControllerBase(parent)
    , m_resolver(resolver)
    , m_isSessionActive(isSessionActive)
    , m_newCourseId(CourseMap::newCourseId())
    , m_model(new TWCreateCourseViewModel(this))
    , m_saveModel(new TWCourseSaveModel(resolver.getFacilitatorCredentialedRestApiService(), this))
    , m_institutionSearchTimer(new QTimer(this))
{
    m_institutionSearchTimer->setSingleShot(true);
    m_institutionSearchTimer->setInterval(INSTITUTION_SEARCH_DELAY_MS);
    connect(m_institutionSearchTimer, &QTimer::timeout, this, [this] { institutionSearch(); });
    qCDebug(lcKeloCourses, "%d %s %s", __LINE__, "TWCreateCourseWindowController",
        "initWithWindowNibName:isSessionActive:");
    connect(m_saveModel, &TWCourseSaveModel::saveDidEnd, this, [this] { endSpinnerAnimation(); });
    // The record is posted before close(), whose own notification tells the opener to let go of
    // the window: openers hear of the saved course while they still hold it. By now saveDidEnd has
    // unfrozen the window, without which the close would be ignored.
    connect(m_saveModel, &TWCourseSaveModel::didSave, this, [this](const JsonDictPtr &record) {
        NotificationCenter::defaultCenter().post(latin1(kCourseWasEditedNotification), this,
            { { latin1(kCourseWasEditedActionKey),
                  latin1(m_isCourseEditing ? kCourseWasEditedAction : kCourseWasCreatedAction) },
                { latin1(kCourseWasEditedDictionaryKey), QVariant::fromValue(record) } });
        if (m_dialog != nullptr)
            m_dialog->close();
    });
}

// Covers a controller destroyed while its window is still open: the bindings and observers go as
// they do on a close, but no frame is saved and no closing notification is posted. After
// windowWillClose() m_closed is set and that part is skipped.
TWCreateCourseWindowController::~TWCreateCourseWindowController()
{
    qCDebug(lcKeloCourses, "%d %s %s", __LINE__, "TWCreateCourseWindowController", "dealloc");
    // A window that went first (with whatever held it) took its fields along.
    if (!m_closed && window() != nullptr)
        clearReferences();
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The order of the steps matters. The model gets its institution and settings before loadWindow(),
// which fills the first fields from it. The course follows, as initForCourseEditing() needs the
// finished form. The window is shown near the end, so that the user sees it filled and in its
// place. The selected tab is looked at for an edited course only, since a new one has no toolbar.
std::unique_ptr<TWCreateCourseWindowController> TWCreateCourseWindowController::open(
    TWDependencyResolver &resolver, const CourseWindowArguments &arguments)
{
    // Read before the new window becomes the active one itself; the new window's place is worked
    // out from it. It is null when no window of the program is active.
    QWidget *opener = QApplication::activeWindow();
    auto controller = std::make_unique<TWCreateCourseWindowController>(resolver, arguments.isSessionActive);
    controller->setIsCourseEditing(arguments.course != nullptr);
    TWCreateCourseViewModel *model = controller->model();
    model->setInstitutionId(arguments.institutionId);
    model->setInstitutionName(arguments.institutionName);
    if (arguments.scoreSettings)
        model->setScoreSettings(arguments.scoreSettings);
    if (arguments.quizSettings)
        model->setQuizSettings(arguments.quizSettings);
    controller->loadWindow();
    QWidget *window = controller->courseWindow();
    // The larger value of each side is taken: a hint of 600 x 700 against a minimum of 640 x 500
    // gives 640 x 700.
    window->resize(window->sizeHint().expandedTo(kMinimumContentSize));
    window->setGeometry(TWWindowFrameMemory::frameBasedFromParent(controller.get(), window, opener));
    controller->setCreateButtonAsDefault();
    if (arguments.course) {
        controller->initForCourseEditing(arguments.course);
        controller->setSelectedTabWithIndex(arguments.selectedTab);
        // Brings the pane forward, which also starts the fetch if the model has no link yet.
        if (arguments.selectedTab == kCourseWindowLmsSyncTab)
            controller->toggleLmsSync();
    }
    // Set before show(), because Qt applies a changed modality to a window only when it is next
    // shown.
    window->setWindowModality(Qt::ApplicationModal);
    // Quitting while this form holds typed text asks first.
    TWUnsavedTextRegistry::guardForm(window);
    window->show();
    window->raise();
    window->activateWindow();
    if (!arguments.course)
        controller->createCourseView()->courseNameField()->setFocus();
    return controller;
}

CourseWindowFactory TWCreateCourseWindowController::factory()
{
    return [](TWDependencyResolver &resolver, const CourseWindowArguments &arguments) {
        return std::unique_ptr<CourseWindow>(open(resolver, arguments));
    };
}

QWidget *TWCreateCourseWindowController::courseWindow() const
{
    return m_dialog;
}

// ---- Building ----

void TWCreateCourseWindowController::loadWindow()
{
    // The dialog doubles as the sign that the window is built, so a second call does nothing. For
    // the same reason a later setIsCourseEditing() can no longer add the toolbar or the panes.
    if (m_dialog != nullptr)
        return;
    m_dialog = new QDialog(nullptr,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint);
    m_dialog->setObjectName(QStringLiteral("TWCreateCourseWindow"));
    m_dialog->setWindowTitle(localized(kNewCourseWindowTitle));
    setWindow(m_dialog);
    QPalette colors = m_dialog->palette();
    colors.setColor(QPalette::Window, TWColor::createCourseWindowBackgroundColor());
    m_dialog->setPalette(colors);
    m_dialog->setAutoFillBackground(true);
    m_model->setIsNotCurrentSession(!m_isSessionActive);

    auto *column = new QVBoxLayout(m_dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_content = new QStackedWidget(m_dialog);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setMinimumSize(kMinimumContentSize);

    m_createCourseView = new TWCreateCourseView(QRect(QPoint(0, 0), kMinimumContentSize), m_model);
    m_createCourseView->setObjectName(QStringLiteral("createCourseView"));
    // The first page added to a QStackedWidget becomes its current one, so the window opens on the
    // course details. Adding another page ahead of it would change that.
    m_content->addWidget(m_createCourseView);
    m_overlayViewForCourseDetails = new TWProgressIndicatorView(m_createCourseView);
    m_overlayViewForCourseDetails->setObjectName(QStringLiteral("overlayViewForCourseDetails"));

    if (!m_isCourseEditing) {
        // A new course: the course details alone, without a toolbar.
        m_createCourseView->institutionNameField()->setText(m_model->institutionName());
    } else {
        // Comes first because the toolbar and the polling container are asked for right after it.
        // A window for a new course skips this branch, and other methods here take a null toolbar,
        // pane or field as the sign of such a window, so the null tests are part of the normal
        // path.
        m_createCourseView->initViewsForCourseEditing();
        column->addWidget(m_createCourseView->toolbar());
        QWidget *polling = m_createCourseView->containerViewForPollingOptions();
        polling->setObjectName(QStringLiteral("containerViewForPollingOptions"));
        buildPollingSubPanes(polling);
        // The polling options open on their first tab, which shows its pane alone.
        m_createCourseView->tabWasPressed(0);
        m_content->addWidget(polling);
        m_overlayViewForKELOPolling = new TWProgressIndicatorView(polling);
        m_lmsSyncView = buildLmsSyncView();
        m_content->addWidget(m_lmsSyncView);
        m_overlayViewForLMSSync = new TWProgressIndicatorView(m_lmsSyncView);
        m_quizzingView = buildQuizzingView();
        m_content->addWidget(m_quizzingView);
        m_quizzingProgressIndicator = new TWProgressIndicatorView(m_quizzingView);
        m_clickersView = buildClickersView();
        m_content->addWidget(m_clickersView);
    }
    // Three of the four are null for a new course, which has the course details alone. The
    // clickers pane has no overlay in either case.
    for (TWProgressIndicatorView *overlay : { m_overlayViewForCourseDetails, m_overlayViewForLMSSync,
             m_overlayViewForKELOPolling, m_quizzingProgressIndicator })
        if (overlay != nullptr)
            overlay->hide();
    column->addWidget(m_content, 1);
    // Return belongs to the pane's own Save (or Create) alone, whichever button has the focus.
    for (QPushButton *button : m_dialog->findChildren<QPushButton *>())
        button->setAutoDefault(false);

    // Called once the panes exist, because observeModel() runs followModel() right away, and that
    // writes into the widgets of several panes. updateUI() then adds the points, which
    // followModel() leaves out.
    observeForm();
    observeModel();
    updateUI();
    m_dialog->installEventFilter(this);
    // A dialog ended through accept() or reject() hides without a close event, so the finished
    // signal is heard besides the event filter. One close may arrive by both ways; m_closed lets
    // the first through and drops the other.
    connect(m_dialog, &QDialog::finished, this, [this] { windowWillClose(); });
}

// Builds three sub-panes on top of each other in one frame; the model's hidden flags decide which
// one shows. Most controls here report by signals that Qt emits for the user's actions but not for
// changes made in code (clicked, activated, textEdited), so followModel() and updateUI() can write
// to them without the value coming back to the model. The stepper's valueChanged is the exception
// and has to be blocked there. Using toggled or textChanged instead would break this.
void TWCreateCourseWindowController::buildPollingSubPanes(QWidget *container)
{
    // Polling: when students see the screenshot and the results.
    m_pollingSettingView = new QWidget(container);
    m_pollingSettingView->setObjectName(QStringLiteral("pollingSettingView"));
    m_pollingSettingView->setGeometry(kSubPaneFrame);
    auto *polling = new QVBoxLayout(m_pollingSettingView);
    polling->addWidget(
        textLabel("Students can view the question screenshot on their devices:", m_pollingSettingView));
    const char *const screenshotTitles[3] = { "When the question starts", "When the question ends", "Never" };
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "screenShareSettingsButton" + QByteArray::number(i + 1);
        m_screenShareSettingsButtons[size_t(i)]
            = radioButton(localized(screenshotTitles[i]), name.constData(), m_pollingSettingView);
        // As wide as its text: a radio button takes clicks on its mark and text only.
        polling->addWidget(m_screenShareSettingsButtons[size_t(i)], 0, Qt::AlignLeft);
        connect(m_screenShareSettingsButtons[size_t(i)], &QRadioButton::clicked, this,
            [this, i] { screenshotShareSettingsChanged(i); });
    }
    polling->addSpacing(16);
    polling->addWidget(textLabel("Students can view the results on their devices:", m_pollingSettingView));
    const char *const resultsTitles[2] = { "When the question ends", "Never" };
    for (int i = 0; i < 2; ++i) {
        const QByteArray name = "resultsShareSettingsButton" + QByteArray::number(i + 1);
        m_resultsShareSettingsButtons[size_t(i)]
            = radioButton(localized(resultsTitles[i]), name.constData(), m_pollingSettingView);
        polling->addWidget(m_resultsShareSettingsButtons[size_t(i)], 0, Qt::AlignLeft);
        connect(m_resultsShareSettingsButtons[size_t(i)], &QRadioButton::clicked, this,
            [this, i] { resultsShareSettingsChanged(i); });
    }
    polling->addStretch(1);

    // Scoring: participation and the points of each question.
    m_scoringView = new QWidget(container);
    m_scoringView->setObjectName(QStringLiteral("scoringView"));
    m_scoringView->setGeometry(kSubPaneFrame);
    auto *scoring = new QGridLayout(m_scoringView);
    // Shared by the participation field and the two points fields. It judges what they take and
    // turns their text into the numbers written to the model, so it has to exist before the fields
    // are made.
    m_pointsFormatter = TWNumericInputFormatter::questionPointsControlFormatter(this);
    m_participationPointsTextField = new QLineEdit(m_scoringView);
    m_participationPointsTextField->setObjectName(QStringLiteral("participationPointsTextField"));
    TWNumericFieldCheck::attach(m_participationPointsTextField, m_pointsFormatter);
    m_participationPointsTextField->setFixedWidth(70);
    m_responseSettingsPopUpButton = new QComboBox(m_scoringView);
    m_responseSettingsPopUpButton->setObjectName(QStringLiteral("responseSettingsPopUpButton"));
    for (const char *title : kResponseSettingsTitles)
        m_responseSettingsPopUpButton->addItem(localized(title));
    const auto pointsField = [this](const char *name, const char *keyPath) {
        auto *field = new TWTextFieldWithError(m_scoringView);
        field->setObjectName(latin1(name));
        TWNumericFieldCheck::attach(field, m_pointsFormatter);
        field->setFixedWidth(70);
        // Named by the key path; the window fills it from the model and writes it back itself.
        field->bind(latin1(kValueBinding), nullptr, latin1(keyPath));
        field->setup();
        return field;
    };
    m_pointsForCorrectResponseTextField
        = pointsField("pointsForCorrectResponseTextField", kCoursePointsCorrectResponseKeyPath);
    m_pointsForRespondingTextField
        = pointsField("pointsForRespondingTextField", kCoursePointsRespondingKeyPath);
    // The total has a formatter of its own because the sum of two fields can be longer than
    // either: 600 and 500 make 1100, with four digits before the point. Such a total is shown
    // while typing and refused only at the save.
    m_totalFormatter = TWNumericInputFormatter::questionPointsControlFormatter(this);
    m_totalFormatter->setMaximumIntegerDigits(4);
    m_totalFormatter->setAllowedStringLength(8);
    m_totalPossiblePointsPerQuestionLabel = new TWLabel(m_scoringView);
    m_totalPossiblePointsPerQuestionLabel->setObjectName(
        QStringLiteral("totalPossiblePointsPerQuestionLabel"));
    scoring->addWidget(textLabel("Participation points per session:", m_scoringView), 0, 0);
    scoring->addWidget(m_participationPointsTextField, 0, 1);
    scoring->addWidget(textLabel("Students earn them for answering", m_scoringView), 1, 0);
    scoring->addWidget(m_responseSettingsPopUpButton, 1, 1);
    scoring->addWidget(textLabel("Points for a correct response:", m_scoringView), 2, 0);
    scoring->addWidget(m_pointsForCorrectResponseTextField, 2, 1);
    scoring->addWidget(textLabel("Points for responding:", m_scoringView), 3, 0);
    scoring->addWidget(m_pointsForRespondingTextField, 3, 1);
    scoring->addWidget(textLabel("Total possible points per question:", m_scoringView), 4, 0);
    scoring->addWidget(m_totalPossiblePointsPerQuestionLabel, 4, 1);
    m_scoringErrorMessageLabel = errorMessageLabel(m_scoringView);
    scoring->addWidget(m_scoringErrorMessageLabel, 5, 0, 1, 3);
    scoring->setColumnMinimumWidth(0, 260);
    scoring->setRowStretch(6, 1);
    scoring->setColumnStretch(2, 1);
    connect(m_responseSettingsPopUpButton, &QComboBox::activated, this, [this](int index) {
        if (m_model && m_model->scoreSettings())
            m_model->scoreSettings()->setParticipantDropSelection(int64_t(index));
    });
    // Text that gives no number is written to the settings as 0 for the time being. It does not
    // get through as 0: validateCourseCreate() asks the field's own check again and refuses the
    // save.
    connect(m_participationPointsTextField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model && m_model->scoreSettings())
            m_model->scoreSettings()->setParticipantEarnPoints(
                double(m_pointsFormatter->getObjectValue(text).value_or(0)));
        controlTextDidChange();
    });
    followPointsField(m_pointsForCorrectResponseTextField);
    followPointsField(m_pointsForRespondingTextField);

    // Toolbar: the polling timer counts up, or down from a length.
    m_toolbarSettingView = new QWidget(container);
    m_toolbarSettingView->setObjectName(QStringLiteral("toolbarSettingView"));
    m_toolbarSettingView->setGeometry(kSubPaneFrame);
    auto *toolbar = new QGridLayout(m_toolbarSettingView);
    toolbar->addWidget(textLabel("The polling timer of the toolbar:", m_toolbarSettingView), 0, 0, 1, 3);
    m_toolbarSettingButtons[0]
        = radioButton(localized("Counts up"), "toolbarSettingButton1", m_toolbarSettingView);
    m_toolbarSettingButtons[1]
        = radioButton(localized("Counts down from"), "toolbarSettingButton2", m_toolbarSettingView);
    m_toolbarTimerTextField = new QLineEdit(m_toolbarSettingView);
    m_toolbarTimerTextField->setObjectName(QStringLiteral("toolbarTimerTextField"));
    m_toolbarTimerTextField->setFixedWidth(70);
    // The length shows as typed ("2:30"); a text that is not minutes and seconds in the timer's range (75:00,
    // 1000, 0:00) says why under the field, never made another time or put back without a word.
    m_timerFormatter = TWPollingTimerFormatter::toolbarTimerControlFormatter(this);
    m_timerFormatter->attachTo(m_toolbarTimerTextField);
    TWNumericFieldCheck::attach(m_toolbarTimerTextField, &TWPollingTimerFormatter::refusalMessage, QString());
    // editingFinished does not come with each loss of focus, so the event filter commits the typed
    // length on FocusOut as well. The same length committed twice changes nothing.
    m_toolbarTimerTextField->installEventFilter(this);
    m_pollingTimeStepper = new QSpinBox(m_toolbarSettingView);
    m_pollingTimeStepper->setObjectName(QStringLiteral("pollingTimeStepper"));
    // Seconds, from 0:01 to 59:59, in line with the limit of 3600 at the end of
    // validateCourseCreate(). A step is half a minute, cut off at the ends: from 150 (2:30) up to
    // 180 (3:00), but from 3590 only to 3599 and from 20 down to 1.
    m_pollingTimeStepper->setRange(1, 3599);
    m_pollingTimeStepper->setSingleStep(30);
    m_pollingTimeStepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_pollingTimeStepper->setFixedWidth(20);
    // Its arrows and arrow keys step the length; the length is typed in the field beside it. Typed here, a
    // spin box's own filter would make "2:30" 230 seconds.
    if (auto *stepperText = m_pollingTimeStepper->findChild<QLineEdit *>())
        stepperText->setReadOnly(true);
    toolbar->addWidget(m_toolbarSettingButtons[0], 1, 0, 1, 3, Qt::AlignLeft);
    toolbar->addWidget(m_toolbarSettingButtons[1], 2, 0);
    toolbar->addWidget(m_toolbarTimerTextField, 2, 1);
    toolbar->addWidget(m_pollingTimeStepper, 2, 2, Qt::AlignLeft);
    toolbar->setRowStretch(3, 1);
    toolbar->setColumnStretch(3, 1);
    for (int i = 0; i < 2; ++i)
        connect(m_toolbarSettingButtons[size_t(i)], &QRadioButton::clicked, this,
            [this, i] { toolbarSettingsChanged(i); });
    connect(m_toolbarTimerTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(m_toolbarTimerTextField, &QLineEdit::editingFinished, this, [this] { commitTimerText(); });
    // followModel() sets the stepper with its signals blocked, so this handler hears the user's
    // steps. Overwriting the field is therefore right here, while the same done on a model change
    // would wipe out a text being typed.
    connect(m_pollingTimeStepper, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (m_model && m_model->pollingTimerSecs() != seconds)
            m_model->setPollingTimerSecs(seconds);
        // A step replaces whatever the field held, a refused time too.
        if (m_model)
            m_toolbarTimerTextField->setText(m_model->pollingTimerSecsString());
    });
}

// Connects one of the two points fields to the model. The handler tells them apart when the text
// changes: the correct response field writes its own value and any other field counts as points
// for responding, so a third field passed here would overwrite those. Like the participation
// field, a text without a number writes 0 and leaves the refusal to the save.
void TWCreateCourseWindowController::followPointsField(TWTextFieldWithError *field)
{
    connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
        if (m_model) {
            const JsonValue points = double(m_pointsFormatter->getObjectValue(text).value_or(0));
            if (field == m_pointsForCorrectResponseTextField)
                m_model->setPointsCorrectResponse(points);
            else
                m_model->setPointsResponding(points);
        }
        controlTextDidChange();
    });
}

// Makes the pane without a parent; the content stack takes it in loadWindow(). The link field
// starts empty and is read-only, as its text comes from the model: toggleLmsSync() has it fetched
// when the pane is first shown, not when it is built.
QWidget *TWCreateCourseWindowController::buildLmsSyncView()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(textLabel("LMS Sync", body));
    auto *instruct
        = textLabel("Instruct your students to follow this link from your learning management system:", body);
    instruct->setObjectName(QStringLiteral("instructYourStudentsLabel"));
    column->addWidget(instruct);
    auto *linkRow = new QHBoxLayout;
    m_lmsLinkTextField = new QLineEdit(body);
    m_lmsLinkTextField->setObjectName(QStringLiteral("lmsLinkTextField"));
    m_lmsLinkTextField->setReadOnly(true);
    m_lmsCopyLinkButton = pushButton("Copy Link", "lmsCopyLinkButton", body);
    linkRow->addWidget(m_lmsLinkTextField, 1);
    linkRow->addWidget(m_lmsCopyLinkButton);
    column->addLayout(linkRow);
    m_copiedToClipboardLabel = textLabel("Copied to clipboard", body);
    m_copiedToClipboardLabel->setObjectName(QStringLiteral("copiedToClipboardLabel"));
    m_copiedToClipboardLabel->hide();
    column->addWidget(m_copiedToClipboardLabel);
    connect(m_lmsCopyLinkButton, &QPushButton::clicked, this, [this] { lmsLinkButton(); });
    auto *notSureRow = new QHBoxLayout;
    auto *notSure = textLabel("Not sure how to set it up?", body);
    notSure->setObjectName(QStringLiteral("notSureHowLabel"));
    m_notSureHowHyperlink = clickableLabel(
        localized("Not sure how?"), [this](TWClickableTextField *) { openLmsSetupInstructions(); }, this,
        QRect(0, 0, 120, 18));
    m_notSureHowHyperlink->setObjectName(QStringLiteral("notSureHowHyperlink"));
    notSureRow->addWidget(notSure);
    notSureRow->addWidget(m_notSureHowHyperlink);
    notSureRow->addStretch(1);
    column->addLayout(notSureRow);
    m_notifyGRTCheckBox
        = new QCheckBox(localized("Notify students whose LMS grade report token is not valid"), body);
    m_notifyGRTCheckBox->setObjectName(QStringLiteral("notifyGRTCheckBox"));
    column->addWidget(m_notifyGRTCheckBox);
    connect(m_notifyGRTCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_model)
            m_model->setNotifyStudentsWithInvalidGRT(checked);
    });
    m_lmsCancelButton = pushButton("Cancel", "lmsCancelButton", nullptr);
    m_lmsSaveButton = pushButton("Save", "lmsSaveButton", nullptr);
    connect(m_lmsCancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_lmsSaveButton, &QPushButton::clicked, this, [this] { create(); });
    QWidget *pane = paneWithButtons(body, m_lmsCancelButton, m_lmsSaveButton);
    pane->setObjectName(QStringLiteral("lmsSyncView"));
    return pane;
}

QWidget *TWCreateCourseWindowController::buildQuizzingView()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    row->addWidget(textLabel("Default points per question:", body));
    m_quizPointsFormatter = TWNumericInputFormatter::positiveFloatNumericFormatter(this);
    m_quizzingPointsForCorrectResponseField = new TWTextFieldWithError(body);
    m_quizzingPointsForCorrectResponseField->setObjectName(
        QStringLiteral("quizzingPointsForCorrectResponseField"));
    TWNumericFieldCheck::attach(m_quizzingPointsForCorrectResponseField, m_quizPointsFormatter);
    m_quizzingPointsForCorrectResponseField->setFixedWidth(70);
    m_quizzingPointsForCorrectResponseField->bind(
        latin1(kValueBinding), nullptr, latin1(kCourseDefaultPointsPerQuestionKeyPath));
    m_quizzingPointsForCorrectResponseField->setup();
    row->addWidget(m_quizzingPointsForCorrectResponseField);
    row->addStretch(1);
    m_quizzingErrorMessageLabel = errorMessageLabel(body);
    column->addWidget(m_quizzingErrorMessageLabel);
    connect(
        m_quizzingPointsForCorrectResponseField, &QLineEdit::textEdited, this, [this](const QString &text) {
            // The settings object is changed directly. A text that is no number becomes 0, which
            // is under the least of 1.0, so at the save the rule for quiz points refuses it before
            // the field's own check has its turn.
            if (m_model && m_model->quizSettings())
                m_model->quizSettings()->setDefaultPointsPerQuestion(
                    double(m_quizPointsFormatter->getObjectValue(text).value_or(0)));
            controlTextDidChange();
        });
    m_quizzingCancelButton = pushButton("Cancel", "quizzingCancelButton", nullptr);
    m_quizzingSaveButton = pushButton("Save", "quizzingSaveButton", nullptr);
    connect(m_quizzingCancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_quizzingSaveButton, &QPushButton::clicked, this, [this] { create(); });
    QWidget *pane = paneWithButtons(body, m_quizzingCancelButton, m_quizzingSaveButton);
    pane->setObjectName(QStringLiteral("quizzingView"));
    return pane;
}

// Makes two rows of four letters, one row for each half of the frequency. Group 0 is the first
// letter and group 1 the second, and the same pair of indexes is used for the buttons, the setters
// here and the getters in followModel(). The firmware label stays empty until followModel() fills
// it. The pane has a Save but no Cancel.
QWidget *TWCreateCourseWindowController::buildClickersView()
{
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(textLabel("The base station's frequency:", body), 0, 0, 1, 5);
    for (int group = 0; group < 2; ++group) {
        grid->addWidget(
            new TWLabel(localized(group == 0 ? "First letter:" : "Second letter:"), body), group + 1, 0);
        for (int letter = 0; letter < 4; ++letter) {
            const QByteArray name
                = "subfrequency" + QByteArray::number(group + 1) + kFrequencyLetters[letter] + "Button";
            QRadioButton *button = radioButton(latin1(kFrequencyLetters[letter]), name.constData(), body);
            m_baseFrequencyButtons[size_t(group)][size_t(letter)] = button;
            grid->addWidget(button, group + 1, letter + 1);
            connect(button, &QRadioButton::clicked, this, [this, group, letter] {
                if (!m_model)
                    return;
                // A click tells the model two things: the code to be stored for this half, and
                // below that this button is on. What the buttons then show is read back from the
                // model.
                if (group == 0)
                    m_model->setBaseFrequencyCode1(latin1(kFrequencyLetters[letter]));
                else
                    m_model->setBaseFrequencyCode2(latin1(kFrequencyLetters[letter]));
                using Setter = void (TWCreateCourseViewModel::*)(qint64);
                // Member function pointers indexed by [group][letter], in the order of
                // kFrequencyLetters. A swapped entry would still compile and turn on another
                // letter than the one that was clicked, so keep it in step with the states and
                // enabled tables of followModel().
                const Setter setters[2][4] = { { &TWCreateCourseViewModel::setSubfrequency1AButtonState,
                                                   &TWCreateCourseViewModel::setSubfrequency1BButtonState,
                                                   &TWCreateCourseViewModel::setSubfrequency1CButtonState,
                                                   &TWCreateCourseViewModel::setSubfrequency1DButtonState },
                    { &TWCreateCourseViewModel::setSubfrequency2AButtonState,
                        &TWCreateCourseViewModel::setSubfrequency2BButtonState,
                        &TWCreateCourseViewModel::setSubfrequency2CButtonState,
                        &TWCreateCourseViewModel::setSubfrequency2DButtonState } };
                (m_model->*setters[group][letter])(1);
                // A click on the letter that is on would turn it off on screen alone.
                followModel();
            });
        }
    }
    m_firmwareLabel = new TWLabel(body);
    m_firmwareLabel->setObjectName(QStringLiteral("gatewayFirmwareLabel"));
    grid->addWidget(m_firmwareLabel, 3, 0, 1, 5);
    grid->setColumnStretch(5, 1);
    m_clickersSaveButton = pushButton("Save", "clickersSaveButton", nullptr);
    connect(m_clickersSaveButton, &QPushButton::clicked, this, [this] { create(); });
    QWidget *pane = paneWithButtons(body, nullptr, m_clickersSaveButton);
    pane->setObjectName(QStringLiteral("clickersView"));
    return pane;
}

// ---- Following the form and the model ----

void TWCreateCourseWindowController::observeForm()
{
    // Each observer is registered with this window's form as the sender, so it is tied to the
    // events of that form. They are registered under this controller, which lets clearReferences()
    // take them all away with one call.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject *form = m_createCourseView;
    center.addObserver(this, latin1(kCreateCourseToggleCourseDetailsNotification), form,
        [this](const Notification &) { toggleCourseDetails(); });
    center.addObserver(this, latin1(kCreateCourseTogglePollingOptionsNotification), form,
        [this](const Notification &) { togglePollingOptions(); });
    center.addObserver(this, latin1(kCreateCourseToggleClickersOptionsNotification), form,
        [this](const Notification &) { toggleClickersOptions(); });
    center.addObserver(this, latin1(kCreateCourseToggleLmsSyncNotification), form,
        [this](const Notification &) { toggleLmsSync(); });
    center.addObserver(this, latin1(kToggleQuizzingTabNotification), form,
        [this](const Notification &) { toggleQuizzing(); });
    center.addObserver(this, latin1(kCreateCourseCreateWasPressedNotification), form,
        [this](const Notification &) { create(); });
    center.addObserver(this, latin1(kCreateCourseCancelWasPressedNotification), form,
        [this](const Notification &) { cancel(); });
    center.addObserver(this, latin1(kCreateCourseFindCourseLinkNotification), form,
        [this](const Notification &) { findCourseLink(); });
    center.addObserver(this, latin1(kPollingSettingsControlsShouldBeEnabledNotification), form,
        [this](const Notification &notification) {
            // A notification without the key changes nothing. Read as a bool, a missing value
            // would come out as false and switch the controls off.
            const QVariant enabled = notification.userInfo.value(latin1(kPollingSettingsEnabledKey));
            if (enabled.isValid())
                pollingSettingsControlsShouldBeEnabled(enabled.toBool());
        });
    QLineEdit *institution = m_createCourseView->institutionNameField();
    // textEdited and not textChanged: a name put in by code, as loadWindow() does with the
    // opener's institution, starts no search. The handler also takes back the marks of an earlier
    // check, as an edit of a points field does.
    connect(institution, &QLineEdit::textEdited, this, [this](const QString &text) {
        institutionFieldDidChange(text);
        controlTextDidChange();
        // A course needs its institution, as it needs its name.
        updateCreateButton();
    });
    // A date refusal says why over the course details, whichever pane asked for the check.
    connect(
        m_createCourseView, &TWCreateCourseView::dateRefused, this, [this] { bringForwardPaneOf(nullptr); });
    // Lets eventFilter() see the arrow keys, Return and Escape before the field does; they move
    // through, pick from and close the list of matches.
    institution->installEventFilter(this);
}

void TWCreateCourseWindowController::observeModel()
{
    TWCreateCourseViewModel *model = m_model;
    // Apart from the list below because the scoring pane does more than show: it puts the focus
    // into its first field each time it appears. followModel() shows the other two sub-panes and
    // leaves this one alone.
    connect(model, &TWCreateCourseViewModel::isScoringViewHiddenChanged, this, [this] {
        if (m_scoringView == nullptr)
            return;
        m_scoringView->setVisible(!m_model->isScoringViewHidden());
        if (!m_model->isScoringViewHidden())
            m_participationPointsTextField->setFocus();
    });
    // These two signals concern the settings objects, whose points updateUI() writes into the
    // fields. followModel() does not touch those fields, so a change of, say, the timer never
    // rewrites a points text.
    connect(model, &TWCreateCourseViewModel::scoreSettingsChanged, this, [this] { updateUI(); });
    connect(model, &TWCreateCourseViewModel::quizSettingsChanged, this, [this] { updateUI(); });
    connect(model, &TWCreateCourseViewModel::startDateChanged, this, [this] { updateCreateButton(); });
    connect(model, &TWCreateCourseViewModel::endDateChanged, this, [this] { updateCreateButton(); });
    // The choices and states every pane shows.
    const auto follow = [this] { followModel(); };
    // One pass over the whole screen answers each of these signals, so their order does not
    // matter. The loop variable has a single type, so a signal with another parameter list cannot
    // join this list and needs a connect of its own. A property that followModel() reads but that
    // is missing here would show its old value until something else changes.
    for (auto signal : { &TWCreateCourseViewModel::isPollingSettingsViewHiddenChanged,
             &TWCreateCourseViewModel::isToolbarViewHiddenChanged,
             &TWCreateCourseViewModel::screenshotVisibilityChanged,
             &TWCreateCourseViewModel::resultsViewableButton1StateChanged,
             &TWCreateCourseViewModel::resultsViewableButton2StateChanged,
             &TWCreateCourseViewModel::pollingTimerTypeChanged,
             &TWCreateCourseViewModel::pollingTimerSecsChanged,
             &TWCreateCourseViewModel::pollingTimerSecsStringChanged,
             &TWCreateCourseViewModel::isCountDownTimerEnabledChanged,
             &TWCreateCourseViewModel::isControlsEnabledChanged,
             &TWCreateCourseViewModel::gatewayFirmwareStringChanged,
             &TWCreateCourseViewModel::isGatewayFirmwareContainerViewIsHiddenChanged,
             &TWCreateCourseViewModel::lmsLinkChanged,
             &TWCreateCourseViewModel::notifyStudentsWithInvalidGRTChanged,
             &TWCreateCourseViewModel::isNotCurrentSessionChanged,
             &TWCreateCourseViewModel::totalPossiblePointsPerQuestionChanged,
             &TWCreateCourseViewModel::subfrequency1AButtonStateChanged,
             &TWCreateCourseViewModel::subfrequency1BButtonStateChanged,
             &TWCreateCourseViewModel::subfrequency1CButtonStateChanged,
             &TWCreateCourseViewModel::subfrequency1DButtonStateChanged,
             &TWCreateCourseViewModel::subfrequency2AButtonStateChanged,
             &TWCreateCourseViewModel::subfrequency2BButtonStateChanged,
             &TWCreateCourseViewModel::subfrequency2CButtonStateChanged,
             &TWCreateCourseViewModel::subfrequency2DButtonStateChanged,
             &TWCreateCourseViewModel::isSubfrequency1AButtonEnabledChanged,
             &TWCreateCourseViewModel::isSubfrequency1BButtonEnabledChanged,
             &TWCreateCourseViewModel::isSubfrequency1CButtonEnabledChanged,
             &TWCreateCourseViewModel::isSubfrequency1DButtonEnabledChanged,
             &TWCreateCourseViewModel::isSubfrequency2AButtonEnabledChanged,
             &TWCreateCourseViewModel::isSubfrequency2BButtonEnabledChanged,
             &TWCreateCourseViewModel::isSubfrequency2CButtonEnabledChanged,
             &TWCreateCourseViewModel::isSubfrequency2DButtonEnabledChanged })
        connect(model, signal, this, follow);
    // Run once by hand, because the model may have been filled before these connections were made.
    // For a new course it returns at once.
    follow();
}

void TWCreateCourseWindowController::followModel()
{
    // The polling sub-pane stands for all the panes of an edited course: they are built together
    // in loadWindow(), so if it exists, the widgets used below without a test exist too. Code
    // added here must not count on them for a new course.
    if (!m_model || m_pollingSettingView == nullptr)
        return;
    m_pollingSettingView->setVisible(!m_model->isPollingSettingsViewHidden());
    m_toolbarSettingView->setVisible(!m_model->isToolbarViewHidden());
    for (int i = 0; i < 3; ++i)
        m_screenShareSettingsButtons[size_t(i)]->setChecked(
            m_model->screenshotVisibility() == latin1(kScreenshotChoices[i]));
    // Both states are compared with 1, and the buttons are not exclusive by themselves, so both
    // stay off while the model has neither choice on.
    m_resultsShareSettingsButtons[0]->setChecked(m_model->resultsViewableButton1State() == 1);
    m_resultsShareSettingsButtons[1]->setChecked(m_model->resultsViewableButton2State() == 1);
    for (int i = 0; i < 2; ++i)
        m_toolbarSettingButtons[size_t(i)]->setChecked(
            m_model->pollingTimerType() == latin1(kTimerChoices[i]));
    // Two conditions have to hold: the window is not frozen, and the timer counts down.
    // controlsShouldBeEnabled() applies the same pair, so a thaw does not open the field of a
    // timer that counts up.
    m_toolbarTimerTextField->setEnabled(m_model->isControlsEnabled() && m_model->isCountDownTimerEnabled());
    m_pollingTimeStepper->setEnabled(m_model->isControlsEnabled() && m_model->isCountDownTimerEnabled());
    // A time typed and refused stays as typed, its reason under it, until the instructor mends it (or steps).
    if (!m_toolbarTimerTextField->hasFocus()
        && !(m_toolbarTimerTextField->isModified()
            && TWPollingTimerFormatter::refusalMessage(m_toolbarTimerTextField->text())))
        m_toolbarTimerTextField->setText(m_model->pollingTimerSecsString());
    {
        // Unblocked, setValue() would run the stepper's handler, which replaces the text of the
        // timer field, and that would undo the care just taken to leave a typed or refused time
        // alone.
        const QSignalBlocker blocker(m_pollingTimeStepper);
        m_pollingTimeStepper->setValue(int(m_model->pollingTimerSecs()));
    }
    using State = qint64 (TWCreateCourseViewModel::*)() const;
    using Enabled = bool (TWCreateCourseViewModel::*)() const;
    // Same order of halves and letters as the buttons and the setters in buildClickersView().
    // These tables are only read, so a click's result is seen here as the model took it.
    const State states[2][4] = { { &TWCreateCourseViewModel::subfrequency1AButtonState,
                                     &TWCreateCourseViewModel::subfrequency1BButtonState,
                                     &TWCreateCourseViewModel::subfrequency1CButtonState,
                                     &TWCreateCourseViewModel::subfrequency1DButtonState },
        { &TWCreateCourseViewModel::subfrequency2AButtonState,
            &TWCreateCourseViewModel::subfrequency2BButtonState,
            &TWCreateCourseViewModel::subfrequency2CButtonState,
            &TWCreateCourseViewModel::subfrequency2DButtonState } };
    const Enabled enabled[2][4] = { { &TWCreateCourseViewModel::isSubfrequency1AButtonEnabled,
                                        &TWCreateCourseViewModel::isSubfrequency1BButtonEnabled,
                                        &TWCreateCourseViewModel::isSubfrequency1CButtonEnabled,
                                        &TWCreateCourseViewModel::isSubfrequency1DButtonEnabled },
        { &TWCreateCourseViewModel::isSubfrequency2AButtonEnabled,
            &TWCreateCourseViewModel::isSubfrequency2BButtonEnabled,
            &TWCreateCourseViewModel::isSubfrequency2CButtonEnabled,
            &TWCreateCourseViewModel::isSubfrequency2DButtonEnabled } };
    for (int group = 0; group < 2; ++group)
        for (int letter = 0; letter < 4; ++letter) {
            QRadioButton *button = m_baseFrequencyButtons[size_t(group)][size_t(letter)];
            // Only the value 1 counts as on. Setting the check in code emits no clicked, so this
            // does not write back to the model.
            button->setChecked((m_model->*states[group][letter])() == 1);
            button->setEnabled((m_model->*enabled[group][letter])());
        }
    // Said for what it is: a bare version number read as if it were the frequency.
    const QString firmware = m_model->gatewayFirmwareString();
    m_firmwareLabel->setText(
        firmware.isEmpty() ? QString() : localized(kGatewayFirmwareFormat).arg(firmware));
    m_firmwareLabel->setHidden(m_model->isGatewayFirmwareContainerViewIsHidden() || firmware.isEmpty());
    m_lmsLinkTextField->setText(m_model->lmsLink());
    m_notifyGRTCheckBox->setChecked(m_model->notifyStudentsWithInvalidGRT());
    // Switches off the rows and not the box, so that during a session the chosen rule can still be
    // read but no other picked. The cast works because a QComboBox keeps its own rows in a
    // QStandardItemModel; with another kind of model the rows would simply stay enabled.
    for (int i = 0; i < m_responseSettingsPopUpButton->count(); ++i)
        if (auto *items = qobject_cast<QStandardItemModel *>(m_responseSettingsPopUpButton->model()))
            items->item(i)->setEnabled(m_model->isNotCurrentSession());
    m_totalPossiblePointsPerQuestionLabel->setText(
        m_totalFormatter->stringFromNumber(m_model->totalPossiblePointsPerQuestion()));
}

// Writes the points of the score and quiz settings into their fields, formatted. setText() emits
// no textEdited, so nothing goes back to the model. It replaces whatever a field holds, a refused
// text too, and is therefore meant for newly loaded or replaced settings and not for every change.
// Settings or panes that are missing leave their fields as they are.
void TWCreateCourseWindowController::updateUI()
{
    if (!m_model)
        return;
    if (m_scoringView != nullptr) {
        if (const KeloScoreSettingsPtr score = m_model->scoreSettings()) {
            m_participationPointsTextField->setText(
                m_pointsFormatter->stringFromNumber(score->participantEarnPoints().toDouble()));
            m_responseSettingsPopUpButton->setCurrentIndex(int(score->participantDropSelection().toInt64()));
            m_pointsForCorrectResponseTextField->setText(
                m_pointsFormatter->stringFromNumber(score->pointsCorrectResponse().toDouble()));
            m_pointsForRespondingTextField->setText(
                m_pointsFormatter->stringFromNumber(score->pointsResponding().toDouble()));
        }
        m_totalPossiblePointsPerQuestionLabel->setText(
            m_totalFormatter->stringFromNumber(m_model->totalPossiblePointsPerQuestion()));
    }
    if (m_quizzingPointsForCorrectResponseField != nullptr && m_model->quizSettings())
        m_quizzingPointsForCorrectResponseField->setText(
            m_quizPointsFormatter->stringFromNumber(m_model->quizSettings()->defaultPointsPerQuestion()));
}

// The form decides whether a course can be created; this only passes its answer to the button. It
// is asked again when the institution is edited, when either date changes and at each Save.
void TWCreateCourseWindowController::updateCreateButton()
{
    if (m_createCourseView)
        m_createCourseView->createButton()->setEnabled(m_createCourseView->createButtonShouldBeEnabled());
}

// ---- Opening ----

void TWCreateCourseWindowController::initForCourseEditing(const JsonDictPtr &course)
{
    // Needs loadWindow() to have run: without the form the course would be dropped without a word.
    if (!course || !m_model || !m_createCourseView)
        return;
    // The model takes the course first, since the calls after it fill the window from the model.
    // The title, by contrast, is made from the course itself.
    m_model->initForCourseEditing(course);
    updateUI();
    m_createCourseView->initDataForCourseEditing();
    // Both texts are given to one arg() call, which replaces the two places in a single pass. With
    // two calls in a row, a course named "Physics %2" would have the second text put into its
    // name.
    if (m_dialog != nullptr)
        m_dialog->setWindowTitle(QStringLiteral("%1 %2").arg(
            course->value(latin1(COURSE_NAME_KEY)).toString(), localized(kSettingsTitleWord)));
    applyBaseFrequencyRule();
}

void TWCreateCourseWindowController::applyBaseFrequencyRule()
{
    if (!m_createCourseView)
        return;
    // This rule only ever switches the frequency controls off, when no gateway is connected or a
    // session runs; it never switches them on. Whatever enables the form as a whole must therefore
    // call it again afterwards, as endSpinnerAnimation() does.
    if (!GatewayPort::current().isMoviraGatewayConnected() || m_isSessionActive)
        m_createCourseView->baseFrequencyControlsShouldBeEnabled(false);
}

void TWCreateCourseWindowController::setSelectedTabWithIndex(int index)
{
    // An index outside the three names of kSelectableTabs is ignored, and so is any index for a
    // new course, which has no toolbar. The quizzing and clickers panes cannot be asked for this
    // way.
    if (index < 0 || index > 2 || !m_createCourseView || m_createCourseView->toolbar() == nullptr)
        return;
    for (QAction *item : m_createCourseView->toolbar()->actions())
        if (item->data().toString() == latin1(kSelectableTabs[index]))
            item->setChecked(true);
}

void TWCreateCourseWindowController::setCreateButtonAsDefault()
{
    if (m_createCourseView)
        setDefaultButton(m_createCourseView->createButton());
}

void TWCreateCourseWindowController::setDefaultButton(QPushButton *button)
{
    // The Save buttons of all panes live in one dialog, which presses its default button on
    // Return. So each change of pane takes the mark from every other button; one left behind could
    // answer Return from a pane the user does not see. Buttons that were not built are null and
    // skipped, and a null argument leaves no default at all.
    m_defaultButton = button;
    const QList<QPushButton *> buttons = { m_createCourseView ? m_createCourseView->createButton() : nullptr,
        m_lmsSaveButton, m_quizzingSaveButton, m_clickersSaveButton };
    for (QPushButton *each : buttons) {
        if (each == nullptr)
            continue;
        each->setAutoDefault(false);
        each->setDefault(each == button);
    }
}

// ---- Panes ----

QWidget *TWCreateCourseWindowController::currentPane() const
{
    return m_content != nullptr ? m_content->currentWidget() : nullptr;
}

void TWCreateCourseWindowController::showPane(QWidget *pane, QPushButton *defaultButton)
{
    // Callers pass their pane unchecked, so a toggle for a pane that a new course does not have
    // ends here, with the default button unchanged as well.
    if (pane == nullptr || m_content == nullptr)
        return;
    m_content->setCurrentWidget(pane);
    setDefaultButton(defaultButton);
}

void TWCreateCourseWindowController::toggleCourseDetails()
{
    if (m_createCourseView)
        showPane(m_createCourseView, m_createCourseView->createButton());
}

void TWCreateCourseWindowController::togglePollingOptions()
{
    if (!m_createCourseView || m_createCourseView->containerViewForPollingOptions() == nullptr)
        return;
    // Moves the focus only if the scoring tab is the one that is open; on the other two tabs the
    // points field is hidden.
    if (m_scoringView != nullptr && !m_model->isScoringViewHidden())
        m_participationPointsTextField->setFocus();
    // The polling options have no Save of their own: Create and Cancel belong to the form and move
    // with its panes, so the form's button stays the default.
    showPane(m_createCourseView->containerViewForPollingOptions(), m_createCourseView->createButton());
}

void TWCreateCourseWindowController::toggleClickersOptions()
{
    showPane(m_clickersView, m_clickersSaveButton);
}

void TWCreateCourseWindowController::toggleQuizzing()
{
    if (m_quizzingView == nullptr)
        return;
    m_quizzingPointsForCorrectResponseField->setFocus();
    showPane(m_quizzingView, m_quizzingSaveButton);
}

void TWCreateCourseWindowController::toggleLmsSync()
{
    if (m_lmsSyncView == nullptr || !m_model)
        return;
    m_notifyGRTCheckBox->setChecked(m_model->notifyStudentsWithInvalidGRT());
    // The note speaks of a copy made on an earlier visit to the pane and would be misleading on a
    // new one.
    m_copiedToClipboardLabel->hide();
    showPane(m_lmsSyncView, m_lmsSaveButton);
    // Once fetched the link stays for the window's life; a failed fetch leaves it empty to try again.
    if (m_model->lmsLink().isEmpty())
        fetchLmsLink();
}

void TWCreateCourseWindowController::fetchLmsLink()
{
    // The window is frozen as soon as the request is about to go, while the overlays wait for the
    // timer. Both ways a reply can end run through endSpinnerAnimation(), which thaws the window.
    // Nobody signed in means that nothing is frozen and only the message is shown.
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    const auto credentialService = m_resolver.getCredentialService();
    const VantryCredentialsPtr credentials = credentialService ? credentialService->credentials() : nullptr;
    const QString courseId = m_model->existingCourseIDForRequest();
    if (!api || !credentials) {
        qCWarning(lcKeloCourses, "No signed-in instructor to fetch the LMS link for");
        showErrorWithMessage(localized(kLmsLinkFailedMessage));
        return;
    }
    // Marks the fetch as running. endSpinnerAnimation() sets it back to true, and the overlay
    // timer looks at it, so a timer that fires after the reply puts nothing over a window that is
    // in use again.
    m_model->setAnimationComplete(false);
    freeze();
    // A quick reply never shows the overlays, nor does the timer of an earlier fetch (replaced, so gone).
    // From the timer source, so that tests decide "slow" by moving its clock, not by the wall's.
    m_lmsLinkOverlayTimer = TimerSource::current().scheduledTimer(kLmsLinkOverlayDelayMs / 1000.0, [this] {
        m_lmsLinkOverlayTimer.reset();
        if (m_model && !m_model->animationComplete() && !m_closed)
            showOverlays();
    });
    qCInfo(lcKeloCourses, "Fetching the LMS link of a course");
    api->getLmsLinkWithCourseId(courseId, credentials->userID(),
        MainQueue::bound(this, [this, courseId](const QString &link, const VantryError &error) {
            // Thaws the window before anything else, so that it is not still locked under the
            // alert of a failed fetch.
            endSpinnerAnimation();
            if (!m_model)
                return;
            // An empty link counts as a failure although no error came with it; stored, it would
            // leave the user with an empty field and no explanation.
            if (error || link.isEmpty()) {
                qCWarning(lcKeloCourses, "The LMS link was not fetched: %s",
                    error ? qPrintable(error.localizedDescription()) : "the reply held no link");
                logCourseHttpError(error, __LINE__, "getLmsLinkWithCourseId", courseId);
                showErrorWithMessage(localized(kLmsLinkFailedMessage));
                return;
            }
            m_model->setLmsLink(link);
            m_lmsLinkTextField->setText(link);
        }));
}

void TWCreateCourseWindowController::lmsLinkButton()
{
    // Waits for the next turn of the event loop, when the click has been dealt with. The field is
    // the timer's context, so the call is dropped if the field is gone by then.
    QTimer::singleShot(0, m_lmsLinkTextField, &QLineEdit::selectAll);
    copyLink();
}

void TWCreateCourseWindowController::copyLink()
{
    TWClipboard::copyStringToClipboardFromControl(m_lmsLinkTextField);
    m_copiedToClipboardLabel->show();
}

void TWCreateCourseWindowController::openLmsSetupInstructions()
{
    UrlOpener::current().openUrl(
        QUrl(ServerEnvironments::supportSiteUrl()).resolved(QUrl(latin1(kLmsSetupInstructionsPath))));
}

// ---- Institution search ----

bool TWCreateCourseWindowController::isInstitutionSearchPending() const
{
    return m_institutionSearchTimer->isActive();
}

void TWCreateCourseWindowController::institutionFieldDidChange(const QString &text)
{
    if (!text.isEmpty()) {
        // Restarting drops the pending search: only a pause after the last change searches.
        m_institutionSearchTimer->start();
        return;
    }
    // An emptied field has nothing to search for. The waiting search is dropped and the list
    // hidden, as it would otherwise go on offering matches for a text that is no longer there.
    m_institutionSearchTimer->stop();
    if (m_createCourseView)
        m_createCourseView->institutionCompletionScrollListView()->hide();
}

void TWCreateCourseWindowController::institutionSearch()
{
    // Started by the timer, and by then the window may have closed or the field been emptied, so
    // both are looked at again. The text is read now and not when the timer was started.
    if (!m_createCourseView || m_closed)
        return;
    const QString text = m_createCourseView->institutionNameField()->text();
    if (text.isEmpty())
        return;
    // The search gets a way to ask for the field's present text, not only the text it started
    // with. The reply can come after the form is gone; the guarded pointer then reads as null and
    // the text as empty. A failed search is logged and raises no alert, since the user is still
    // typing.
    QPointer<TWCreateCourseView> form = m_createCourseView;
    InstitutionSearch::search(
        m_resolver, text, this, [form] { return form ? form->institutionNameField()->text() : QString(); },
        [this](const JsonDictPtr &reply) { takeInstitutionSearchReply(reply); },
        [this](const VantryError &error) {
            qCWarning(
                lcKeloCourses, "The institution search failed: %s", qPrintable(error.localizedDescription()));
            logCourseHttpError(error, __LINE__, "institutionSearch",
                m_model ? m_model->existingCourseIDForRequest() : QString());
        });
}

void TWCreateCourseWindowController::takeInstitutionSearchReply(const JsonDictPtr &reply)
{
    if (!m_model || !m_createCourseView)
        return;
    const QString text = m_createCourseView->institutionNameField()->text();
    // The model makes the completions from the reply and the text that is in the field now, which
    // may have grown since the search began. The list gets its new rows before it is shown, so
    // that it does not open on the rows of an earlier search.
    m_model->takeInstitutionSearchReply(reply, text);
    TWScrollListView *list = m_createCourseView->institutionCompletionScrollListView();
    list->setData(m_model->autoCompletions());
    list->reloadTable();
    // A reply that comes after the user moved on shows nothing: the list would lie over the fields below.
    list->setVisible(!m_model->autoCompletions().isEmpty() && !text.isEmpty()
        && m_createCourseView->institutionNameField()->hasFocus());
    if (list->isVisible())
        list->raise();
}

bool TWCreateCourseWindowController::handleInstitutionFieldKey(const QKeyEvent &event)
{
    // Returning true keeps the key from the field and the dialog, false lets it go on to them. The
    // arrow keys are kept even when the list is hidden, so there they do nothing visible to the
    // user, while Return and Escape fall through to their usual meaning.
    TWScrollListView *list = m_createCourseView->institutionCompletionScrollListView();
    switch (event.key()) {
    case Qt::Key_Up:
        list->decrementSelection();
        return true;
    case Qt::Key_Down:
        list->incrementSelection();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return picks the shown list's row; with the list hidden it reaches the pane's default button.
        if (list->isHidden())
            return false;
        list->selectCurrentRow();
        return true;
    case Qt::Key_Escape:
        // Escape closes the shown list, and only with the list hidden the window.
        if (list->isHidden())
            return false;
        list->hide();
        return true;
    default:
        return false;
    }
}

void TWCreateCourseWindowController::pollingSettingsControlsShouldBeEnabled(bool enabled)
{
    // The buttons are null for a new course. This notification is their only switch in this class:
    // they are not in the list that controlsShouldBeEnabled() goes through.
    for (QRadioButton *button : m_screenShareSettingsButtons)
        if (button != nullptr)
            button->setEnabled(enabled);
    for (QRadioButton *button : m_resultsShareSettingsButtons)
        if (button != nullptr)
            button->setEnabled(enabled);
}

void TWCreateCourseWindowController::screenshotShareSettingsChanged(int index)
{
    if (m_model && index >= 0 && index < 3)
        m_model->setScreenshotVisibility(latin1(kScreenshotChoices[index]));
    // The buttons are not exclusive by themselves: a click on the one that is on would turn it off on screen
    // while the course keeps the choice.
    followModel();
}

void TWCreateCourseWindowController::resultsShareSettingsChanged(int index)
{
    if (m_model && index >= 0 && index < 2)
        m_model->setResultsVisibility(latin1(kResultsChoices[index]));
    // Redrawn for the same reason as the screenshot choice above: the click has already flipped
    // the button on screen.
    followModel();
}

void TWCreateCourseWindowController::toolbarSettingsChanged(int index)
{
    if (!m_model || index < 0 || index > 1)
        return;
    m_model->setPollingTimerType(latin1(kTimerChoices[index]));
    // The pair is set by hand because the buttons do not exclude each other. A click on index 0
    // turns button 1 off and button 0 on, also when button 0 was on before and the click had just
    // turned it off.
    m_toolbarSettingButtons[size_t(1 - index)]->setChecked(false);
    m_toolbarSettingButtons[size_t(index)]->setChecked(true);
}

void TWCreateCourseWindowController::findCourseLink()
{
    const QUrl web(m_resolver.currentWebInstructorLaunchString());
    QUrl page;
    // Only the scheme, host and port are taken over; the path and query of the launch address are
    // left behind. port() gives -1 if the address names none, and setPort(-1) means just that, so
    // the page then uses its scheme's usual port.
    page.setScheme(web.scheme());
    page.setHost(web.host());
    page.setPort(web.port());
    page.setPath(QLatin1Char('/') + latin1(kCourseInstitutionRequestPath));
    UrlOpener::current().openUrl(page);
}

// ---- Validation ----

void TWCreateCourseWindowController::markField(TWTextFieldWithError *field)
{
    if (field == nullptr)
        return;
    // The pane comes forward before the field takes the focus, so that the cursor lands in a field
    // the user can see. The message and the error flag must already be in the model, because
    // showErrorMessages() at the end reads both.
    bringForwardPaneOf(field);
    field->setFocus();
    m_markedKeyPath = field->propertyName();
    showErrorMessages();
}

void TWCreateCourseWindowController::showErrorMessages()
{
    // One message in the model serves two labels, and the marked key path says which one shows it:
    // the quizzing path picks the label of that pane, any other path the scoring label, and an
    // empty path hides both. The text is set on each in every case.
    const bool shown = m_model && !m_model->hasNoError();
    const QString message = m_model ? m_model->currentErrorMessage() : QString();
    const bool quizzing = m_markedKeyPath == latin1(kCourseDefaultPointsPerQuestionKeyPath);
    const bool scoring = !m_markedKeyPath.isEmpty() && !quizzing;
    for (auto [label, showsHere] : { std::pair { m_scoringErrorMessageLabel, scoring },
             std::pair { m_quizzingErrorMessageLabel, quizzing } }) {
        if (label == nullptr)
            continue;
        label->setText(message);
        label->setVisible(shown && showsHere);
    }
}

void TWCreateCourseWindowController::selectToolbarItem(const char *identifier)
{
    if (!m_createCourseView || m_createCourseView->toolbar() == nullptr)
        return;
    // Checks the item that carries this identifier, so that the toolbar agrees with a pane that
    // was brought forward by code and not by a click.
    for (QAction *item : m_createCourseView->toolbar()->actions())
        if (item->data().toString() == latin1(identifier))
            item->setChecked(true);
}

void TWCreateCourseWindowController::bringForwardPaneOf(TWTextFieldWithError *field)
{
    // A new course has the course details alone.
    if (!m_createCourseView || m_createCourseView->toolbar() == nullptr)
        return;
    // Through the form's own toolbar actions, which take Cancel and Create along to the pane.
    if (field == nullptr) {
        // Left out when the pane is already in front, so that it is not switched again under the
        // user's hands.
        if (currentPane() != m_createCourseView) {
            m_createCourseView->toggleCourseDetails();
            selectToolbarItem(COURSE_DETAILS_TOOLBAR_ITEM_ID);
        }
    } else if (field == m_quizzingPointsForCorrectResponseField) {
        m_createCourseView->toggleQuizzingOptions();
        selectToolbarItem(KELO_QUIZZING_TOOLBAR_ITEM_ID);
    } else {
        if (currentPane() != m_createCourseView->containerViewForPollingOptions()) {
            m_createCourseView->togglePollingOptions();
            selectToolbarItem(KELO_POLLING_TOOLBAR_ITEM_ID);
        }
        // Fields that are neither null nor the quizzing one are taken as points fields, which are
        // on tab 1. The tab is chosen even if the polling options were in front already, since
        // another of their tabs may be open.
        m_createCourseView->selectPollingTab(1);
    }
}

bool TWCreateCourseWindowController::validateCourseCreate()
{
    // Checks the points, the quiz points, the texts of the number fields, the timer, the meeting
    // times and last the course details. The first failure brings its pane forward, says why and
    // ends the check, so a user sees one problem at a time. A new course has no number fields, and
    // their checks find null and pass. Whether the dates fit together is not judged here: create()
    // has the form do that beforehand.
    if (!m_model || !m_createCourseView)
        return false;
    // Puts the mark on the field of that key path or takes it away, depending on the model's error
    // flag, so setHasNoError(false) has to come before it.
    const auto postMark = [this](const char *keyPath) {
        TWTextFieldWithError::postError(this, keyPath, !m_model->hasNoError());
    };

    // Added on the decimals as typed: 999.89 + 0.10 is exactly the largest total taken. A field that takes
    // no number is refused with its own reason below; without the scoring pane the course's points count.
    const KeloScoreSettingsPtr score = m_model->scoreSettings();
    // The model's points are the starting value, with 0 where there are no score settings. They
    // are replaced below by what the two fields show when the scoring pane exists.
    std::optional<double> correct = score ? score->pointsCorrectResponse().toDouble() : 0.0;
    std::optional<double> responding = score ? score->pointsResponding().toDouble() : 0.0;
    if (m_pointsFormatter != nullptr && m_pointsForCorrectResponseTextField != nullptr
        && m_pointsForRespondingTextField != nullptr) {
        // Reads the text as a whole number of smallest units and turns it back into a decimal:
        // with two decimals "0.10" is 10 units and comes out as 0.1. A text that gives no units
        // yields an empty value, not 0.
        const auto typed = [this](const QLineEdit *field) -> std::optional<double> {
            const std::optional<qint64> units = m_pointsFormatter->unitsFromString(field->text());
            return units ? std::optional(
                       TWDecimal::numberFromUnits(*units, m_pointsFormatter->maximumFractionDigits()))
                         : std::nullopt;
        };
        correct = typed(m_pointsForCorrectResponseTextField);
        responding = typed(m_pointsForRespondingTextField);
    }
    // Stays empty if either field gave no number; the limit below is then passed over and the
    // field's own check refuses the text.
    const std::optional<qint64> total
        = correct && responding ? TWDecimal::sumUnits({ *correct, *responding }) : std::optional<qint64>();
    // Compared in whole units, not in floating point, where a sum that should just meet the limit
    // can come out a trace above it. A total equal to the limit is accepted.
    if (total && *total > TWDecimal::unitsFromNumber(kCourseMaximumTotalPoints).value_or(0)) {
        m_model->setCurrentErrorMessage(localized(ERROR_UPDATE_COURSE_SCORE_SETTINGS_TOTAL_POSSIBLE_POINTS));
        m_model->setHasNoError(false);
        // The larger of the two is taken as the one to correct: 600 and 500 mark the correct
        // response, 400 and 700 the points for responding. Equal values mark the correct response.
        const bool respondingLarger = *responding > *correct;
        markField(respondingLarger ? m_pointsForRespondingTextField : m_pointsForCorrectResponseTextField);
        postMark(respondingLarger ? kCoursePointsRespondingKeyPath : kCoursePointsCorrectResponseKeyPath);
        return false;
    }
    // Judges the value in the settings and not the text, so a course loaded with less than 1.0 is
    // refused even if its quizzing pane was never opened. Exactly 1 passes.
    if (m_model->quizSettings() && m_model->quizSettings()->defaultPointsPerQuestion() < 1.0) {
        m_model->setHasNoError(false);
        m_model->setCurrentErrorMessage(localized(kQuizPointsPerQuestionMessage));
        markField(m_quizzingPointsForCorrectResponseField);
        postMark(kCourseDefaultPointsPerQuestionKeyPath);
        return false;
    }
    // A points field holding what it does not take ("-3", "1e309") refuses the save with its reason next
    // to it; its text never becomes another number.
    for (QLineEdit *field :
        { m_participationPointsTextField, static_cast<QLineEdit *>(m_pointsForCorrectResponseTextField),
            static_cast<QLineEdit *>(m_pointsForRespondingTextField),
            static_cast<QLineEdit *>(m_quizzingPointsForCorrectResponseField) }) {
        // A field that was not built or has no check attached is passed over; for the others, true
        // from check() means that the text is accepted.
        TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
        if (check == nullptr || check->check())
            continue;
        // The participation field is a plain line edit, so the cast gives null for it. The correct
        // response field then stands in to find the pane, as both are on the scoring tab, but the
        // focus goes to the field that was refused.
        auto *marked = qobject_cast<TWTextFieldWithError *>(field);
        bringForwardPaneOf(marked != nullptr ? marked : m_pointsForCorrectResponseTextField);
        field->setFocus();
        if (marked != nullptr)
            TWTextFieldWithError::postError(this, marked->propertyName().toLatin1().constData(), true);
        // Asked once more now that the pane is in front and the field has the focus.
        check->check();
        return false;
    }

    // A polling time that reads as none ("75:00") refuses the save with its reason; it is never sent as
    // the time kept before.
    if (TWNumericFieldCheck *check = TWNumericFieldCheck::of(m_toolbarTimerTextField);
        check && m_toolbarTimerTextField->isEnabled() && !check->check()) {
        // Reached only with the timer field enabled: a leftover "75:00" does not stop the save of
        // a course whose timer counts up and has no use for a length. Tab 2 is the one with the
        // timer.
        if (currentPane() != m_createCourseView->containerViewForPollingOptions()) {
            m_createCourseView->togglePollingOptions();
            selectToolbarItem(KELO_POLLING_TOOLBAR_ITEM_ID);
        }
        m_createCourseView->selectPollingTab(2);
        m_toolbarTimerTextField->setFocus();
        check->check();
        return false;
    }

    // A meeting time that names no time ("13:75", "25:00") refuses the save with its reason under it; the
    // time the field showed before is never sent in its place.
    for (int day = 0; day < 7; ++day) {
        // The check sits on the line edit inside the picker, so that is looked up first. Days that
        // are not ticked are passed over, whatever their text, because courseMapFields() does not
        // send them either.
        QDateTimeEdit *picker = m_createCourseView->meetingTimeSelectionDatePicker(day);
        QLineEdit *typed = picker != nullptr ? picker->findChild<QLineEdit *>() : nullptr;
        TWNumericFieldCheck *check = TWNumericFieldCheck::of(typed);
        if (check == nullptr || !m_createCourseView->meetingTimeButton(day)->isChecked() || !check->refuses())
            continue;
        bringForwardPaneOf(nullptr);
        picker->setFocus();
        check->check();
        return false;
    }

    // The course details' own failures: the alert says why over the pane that holds the field.
    const auto refuseDetails = [this](const char *message) {
        // The pane comes forward before the alert, so that the field it speaks of is behind it.
        // Always returns false, which lets the callers return the result directly.
        bringForwardPaneOf(nullptr);
        showErrorWithMessage(localized(message));
        return false;
    };
    // From here on the order decides which message a form with several gaps gets: institution,
    // name, start date, end date.
    const QString institution = m_createCourseView->institutionNameField()->text();
    // Never a course without an institution, nor one with the id a search matched before the field was
    // emptied.
    if (institution.isEmpty())
        return refuseDetails(kCourseInstitutionRequiredMessage);
    // The text has to equal the name the model holds. "Northfield State Univ" typed over
    // "Northfield State University" is refused, since the id in the model belongs to the full
    // name.
    if (m_model->institutionName() != institution)
        return refuseDetails(INSTITUTION_LIST_ERROR);
    if (m_createCourseView->courseNameField()->text().isEmpty())
        return refuseDetails(kCourseNameRequiredMessage);
    if (!m_model->startDate().isValid())
        return refuseDetails(kStartDateRequiredMessage);
    if (!m_model->endDate().isValid())
        return refuseDetails(kEndDateRequiredMessage);
    // The last rule is a timer under an hour: 3599 seconds (59:59) is the longest length taken.
    return m_model->pollingTimerSecs() < 3600;
}

void TWCreateCourseWindowController::controlTextDidChange()
{
    if (!m_model)
        return;
    // Cleared before the loop, which hands this flag on to each field. An edit takes back all
    // marks and both messages without checking anything again; the next Save does that.
    m_model->setHasNoError(true);
    for (const char *keyPath : kMarkedKeyPaths)
        TWTextFieldWithError::postError(this, keyPath, !m_model->hasNoError());
    m_markedKeyPath.clear();
    showErrorMessages();
}

// ---- Saving ----

CourseMapFields TWCreateCourseWindowController::courseMapFields() const
{
    CourseMapFields fields;
    if (!m_createCourseView)
        return fields;
    // Texts are read from the fields themselves; the settings of the other panes reach the course
    // map through the model, which create() passes along. Without a form the result is empty.
    fields.name = m_createCourseView->courseNameField()->text();
    fields.institutionName = m_createCourseView->institutionNameField()->text();
    fields.courseId = m_createCourseView->courseIdField()->text();
    fields.term = m_createCourseView->termField()->text();
    fields.newCourseId = m_newCourseId;
    // An entry is filled only for a ticked day. The rest stay as they were made, whatever time
    // their pickers show.
    for (int day = 0; day < 7; ++day)
        if (m_createCourseView->meetingTimeButton(day)->isChecked())
            fields.meetingTimes[size_t(day)]
                = m_createCourseView->meetingTimeSelectionDatePicker(day)->dateTime();
    return fields;
}

void TWCreateCourseWindowController::create()
{
    // The frozen state covers a running LMS fetch as well as a running save, so a Save asked for
    // by a key or a notification does not slip in between.
    if (m_closed || m_isFrozen || m_saveModel->isSaving() || !m_model || !m_createCourseView)
        return;
    updateCreateButton();
    // The field being edited hands its text over first.
    if (QWidget *focused = m_dialog != nullptr ? m_dialog->focusWidget() : nullptr)
        focused->clearFocus();
    // The focus lost above has already made eventFilter() commit a typed timer length; the form
    // now ends its own editing. Both come before the checks, which read the model as well as the
    // fields.
    m_createCourseView->endEditing();
    // Every Save checks the dates the window shows, as the course details' Create does first: a Save from
    // another pane would otherwise send an end date a refused start moved, or the end date the field no
    // longer shows.
    if (!m_createCourseView->validateDateFields())
        return;
    if (!validateCourseCreate())
        return;
    // Has to come before save(): with nobody signed in, save() emits saveDidEnd before it returns,
    // and an overlay put up after that would never be taken down.
    startSpinnerAnimation();
    TWCourseSaveModel::Save save;
    save.courseMap = CourseMap::courseMap(*m_model, courseMapFields());
    save.isCourseEditing = m_isCourseEditing;
    // A new course made outside a session is passed on as the service sent it; the header of the
    // window describes the two forms its observers can expect.
    save.convertToSeconds = m_isCourseEditing || m_isSessionActive;
    const JsonDictPtr course = m_model->courseMap();
    save.courseId = course ? course->value(latin1(COURSE_ID_KEY)).toString() : QString();
    save.supportEmailAddress = ServerEnvironments::supportEmailAddress();
    m_saveModel->save(save);
}

void TWCreateCourseWindowController::cancel()
{
    // Goes through close() and so through the event filter, like the title bar's button. While a
    // request runs it does nothing.
    if (m_dialog != nullptr && !m_isFrozen)
        m_dialog->close();
}

// ---- Busy ----

void TWCreateCourseWindowController::startSpinnerAnimation()
{
    // For a save, which covers the window at once; the LMS fetch calls the two steps apart.
    // endSpinnerAnimation() ends both.
    showOverlays();
    freeze();
}

void TWCreateCourseWindowController::showOverlays()
{
    for (TWProgressIndicatorView *overlay : { m_overlayViewForCourseDetails, m_overlayViewForLMSSync,
             m_overlayViewForKELOPolling, m_quizzingProgressIndicator })
        if (overlay != nullptr) {
            // Raised each time, because widgets added or raised since the last time would
            // otherwise lie on top of the overlay.
            overlay->show();
            overlay->raise();
        }
}

void TWCreateCourseWindowController::freeze()
{
    controlsShouldBeEnabled(false);
    if (m_createCourseView)
        m_createCourseView->controlsShouldBeEnabled(false);
}

void TWCreateCourseWindowController::endSpinnerAnimation()
{
    // Also stops an overlay timer that is still waiting from doing anything when it fires.
    if (m_model)
        m_model->setAnimationComplete(true);
    for (TWProgressIndicatorView *overlay : { m_overlayViewForCourseDetails, m_overlayViewForLMSSync,
             m_overlayViewForKELOPolling, m_quizzingProgressIndicator })
        if (overlay != nullptr)
            overlay->hide();
    controlsShouldBeEnabled(true);
    if (m_createCourseView)
        m_createCourseView->controlsShouldBeEnabled(true);
    // Needed after the two calls above: they enable the form as a whole, and the frequency
    // controls may have to stay off.
    applyBaseFrequencyRule();
    if (m_model)
        m_model->setIsNotCurrentSession(!m_isSessionActive);
}

void TWCreateCourseWindowController::controlsShouldBeEnabled(bool enabled)
{
    if (m_model)
        m_model->setIsControlsEnabled(enabled);
    // The place and state are noted only on the step from free to frozen. A second freeze, as when
    // the overlays follow a running request, would otherwise take a place the window was just
    // dragged to as the one to go back to.
    const bool wasFrozen = m_isFrozen;
    m_isFrozen = !enabled;
    if (m_dialog != nullptr) {
        if (!enabled && !wasFrozen) {
            m_frozenPlace = m_dialog->pos();
            m_frozenState = m_dialog->windowState();
        }
        // The title bar's buttons go while frozen. The platform window takes its new flags as it is; the
        // widget's own would hide and show it again.
        if (QWindow *handle = m_dialog->windowHandle()) {
            // There is no platform window until the dialog is created on screen, so a window that
            // was never shown skips this part. The flags are set only if they differ, to spare the
            // window manager a needless change.
            Qt::WindowFlags flags = handle->flags();
            flags.setFlag(Qt::WindowMinimizeButtonHint, enabled);
            flags.setFlag(Qt::WindowMaximizeButtonHint, enabled);
            flags.setFlag(Qt::WindowCloseButtonHint, enabled);
            if (flags != handle->flags())
                handle->setFlags(flags);
        }
        if (enabled) {
            // setFixedSize() sets the smallest and the largest size alike, so both are lifted
            // here. The window's real minimum then comes again from the content stack through the
            // layout.
            m_dialog->setMinimumSize(0, 0);
            m_dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (m_content != nullptr)
                m_content->setMinimumSize(kMinimumContentSize);
        } else {
            // Fixes the size as it is at this moment, so the window cannot be resized until it is
            // enabled again.
            m_dialog->setFixedSize(m_dialog->size());
        }
    }
    // For a new course these are all null and skipped; the form sees to its own controls. A new
    // control of one of the panes has to be added here, or it stays usable while a request runs.
    const QList<QWidget *> controls = { m_lmsLinkTextField, m_lmsCopyLinkButton, m_lmsCancelButton,
        m_lmsSaveButton, m_notifyGRTCheckBox, m_participationPointsTextField, m_responseSettingsPopUpButton,
        m_pointsForCorrectResponseTextField, m_pointsForRespondingTextField, m_quizzingCancelButton,
        m_quizzingSaveButton, m_quizzingPointsForCorrectResponseField, m_toolbarSettingButtons[0],
        m_toolbarSettingButtons[1], m_clickersSaveButton };
    for (QWidget *control : controls)
        if (control != nullptr)
            control->setEnabled(enabled);
    // The count-down's length takes typing only while the timer counts down.
    const bool countsDown = m_model && m_model->isCountDownTimerEnabled();
    for (QWidget *control :
        { static_cast<QWidget *>(m_toolbarTimerTextField), static_cast<QWidget *>(m_pollingTimeStepper) })
        if (control != nullptr)
            control->setEnabled(enabled && countsDown);
    if (m_notSureHowHyperlink != nullptr)
        m_notSureHowHyperlink->setIsEnabled(enabled);
}

// ---- Closing ----

void TWCreateCourseWindowController::keepFrozenFrame(QEvent *event)
{
    if (m_dialog == nullptr || !m_isFrozen)
        return;
    // The window manager moves, minimises and zooms by itself; the window goes back as soon as it hears, if
    // it is still frozen then (a move the instructor makes once the save is over stays).
    QPointer<QDialog> dialog = m_dialog;
    const QPointer<TWCreateCourseWindowController> self(this);
    // The move is queued and not made inside the event that reports it, with the place copied
    // along. Moving back causes another Move event, but the position then equals the frozen place,
    // so it does not go round in circles. A change of state is handled in the same way.
    if (event->type() == QEvent::Move && m_dialog->pos() != m_frozenPlace)
        MainQueue::async([self, dialog, place = m_frozenPlace] {
            if (self && self->m_isFrozen && dialog)
                dialog->move(place);
        });
    else if (event->type() == QEvent::WindowStateChange && m_dialog->windowState() != m_frozenState)
        MainQueue::async([self, dialog, state = m_frozenState] {
            if (self && self->m_isFrozen && dialog)
                dialog->setWindowState(state);
        });
}

void TWCreateCourseWindowController::commitTimerText()
{
    if (!m_model || m_toolbarTimerTextField == nullptr)
        return;
    QString length;
    // A text that reads as no length the timer takes stays as typed, its reason under the field; the save
    // refuses it.
    if (TWPollingTimerFormatter::refusalMessage(m_toolbarTimerTextField->text())
        || !TWPollingTimerFormatter::getObjectValue(&length, m_toolbarTimerTextField->text(), nullptr))
        return;
    // A length such as "2:30" goes in as text, and the model keeps it as seconds too, here 150,
    // which the stepper then shows.
    m_model->setPollingTimerSecsString(length);
    // What the field shows is what the course keeps.
    m_toolbarTimerTextField->setText(m_model->pollingTimerSecsString());
}

bool TWCreateCourseWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the events this window acts on, and their type first: the last events of its widgets come while
    // the window is being destroyed, when the guarded pointers can no longer be read as what they point to.
    if ((event->type() == QEvent::Move || event->type() == QEvent::WindowStateChange) && watched == m_dialog)
        keepFrozenFrame(event);
    // The event is not used up: it goes on below, so that the field still handles its own loss of
    // focus.
    if (event->type() == QEvent::FocusOut && watched == m_toolbarTimerTextField && !m_closed)
        commitTimerText();
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::Close)
        return TWWindowControllerBase::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && m_createCourseView
        && watched == m_createCourseView->institutionNameField()
        && handleInstitutionFieldKey(*static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == m_dialog) {
        if (event->type() == QEvent::Close) {
            // Frozen while the save runs: the window stays until the reply.
            if (m_isFrozen) {
                // Both are needed: ignore() tells Qt that the close was refused, and true keeps
                // the dialog from handling the event itself.
                event->ignore();
                return true;
            }
            // Runs before the dialog handles the event, while its frame can still be read. The
            // event then goes on, and the finished signal that may follow finds m_closed set.
            windowWillClose();
        } else if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Escape is Cancel; it cannot close a frozen window either.
            cancel();
            // The dialog must not see the key: QDialog answers Escape with reject(), which hides
            // it without a close event and so would pass by the frozen check.
            return true;
        }
    }
    return TWWindowControllerBase::eventFilter(watched, event);
}

void TWCreateCourseWindowController::windowWillClose()
{
    if (m_closed)
        return;
    // Set before anything else, because hiding the dialog and the notification below can both lead
    // back here.
    m_closed = true;
    if (m_dialog != nullptr) {
        // The frame is saved while the window is still on screen, so that it is the one the user
        // left.
        TWWindowFrameMemory::saveFrame(this, m_dialog);
        // The modal run ends here. A window leaves the application's modal windows only when it hides while
        // still modal: an opener that makes it non-modal as it hears of the close (below) would otherwise
        // leave every other window blocked.
        m_dialog->hide();
    }
    // A search still waiting must not start for a window that has closed.
    m_institutionSearchTimer->stop();
    // Openers hear of the close before the model and the form are cleared.
    NotificationCenter::defaultCenter().post(latin1(kClearCreateCourseControllerReferenceNotification), this);
    clearReferences();
}

void TWCreateCourseWindowController::clearReferences()
{
    // Runs once for each window, from the close or, if there was none, from the destructor. The
    // fields give up their bindings first; a new course has none of the three.
    for (TWTextFieldWithError *field : { m_pointsForCorrectResponseTextField, m_pointsForRespondingTextField,
             m_quizzingPointsForCorrectResponseField })
        if (field != nullptr)
            field->cleanup();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_model) {
        // Disconnected before the model is cleared, so that changes it makes while clearing do not
        // run followModel() or updateUI() on a window that is going away.
        disconnect(m_model, nullptr, this, nullptr);
        m_model->clearReferences();
    }
    if (m_createCourseView)
        m_createCourseView->clearReferences();
}
