/*
 * Builds the scoring settings form on first use, binds its point fields to the model and sends the
 * edited record to the service. Save commits the field being edited, checks the fields and the
 * total, asks whether existing scores are to be overwritten, and then sends. While the request
 * runs, the controls are off and closing is refused. A failure turns the controls on again for
 * another try; a success is marked in the model and signalled, and the window is left for its
 * owner to close.
 */
#include "session/settings/TWSessionSettingsWindowController.h"

#include "session/SessionLog.h"
#include "session/SessionTelemetry.h"

#include "widgets/TWDecimal.h"
#include "widgets/TWEditingShortcuts.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWTextFieldWithError.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/TWWindowFrameMemory.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "bundle/Localizer.h"
#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window is fixed at this size, and the progress overlay is made with the same size so that it
// covers the whole form.
constexpr QSize kWindowSize(580, 250);

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

} // namespace

TWSessionSettingsWindowController::TWSessionSettingsWindowController(
    const std::shared_ptr<FacilitatorCredentialedRestApi> &restApi, QObject *parent)
    : TWSessionSettingsWindow(parent)
    , m_restApi(restApi)
    , m_model(new TWSessionSettingsModel(this))
{
    qCDebug(lcKeloSession) << "session settings window made" << this;
}

TWSessionSettingsWindowController::~TWSessionSettingsWindowController()
{
    // Comes before the window is deleted, because the fields to clean up are children of that
    // window.
    clearReferences();
    delete m_window;
    qCDebug(lcKeloSession) << "session settings window released" << this;
}

TWSessionSettingsWindowFactory TWSessionSettingsWindowController::factory(
    const std::shared_ptr<FacilitatorCredentialedRestApi> &restApi)
{
    // The lambda holds its own shared pointer, so the API object lives at least as long as the
    // factory does. Every call makes a new controller with its own model.
    return [restApi] { return std::make_unique<TWSessionSettingsWindowController>(restApi); };
}

// The window is built at the first call and not in the constructor. Until then the setters only
// fill the model, and the methods that touch widgets must cope with there being none.
QWidget *TWSessionSettingsWindowController::window()
{
    if (!m_window && m_model)
        windowDidLoad();
    return m_window;
}

void TWSessionSettingsWindowController::windowDidLoad()
{
    // Made without a parent, so the destructor has to delete it.
    m_window = new QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setObjectName(u"TWSessionSettingsWindow"_s);
    m_window->setWindowTitle(localized(kSessionSettingsWindowTitle));
    m_window->setFixedSize(kWindowSize);
    // Lets eventFilter() see the close event, where a close is refused during a save or announced.
    m_window->installEventFilter(this);

    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(12);
    auto *title = new TWLabel(localized(kSessionSettingsWindowTitle), m_window);
    QFont titleFont = title->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    const auto pointsField = [this](const char *keyPath) {
        auto *field = new TWTextFieldWithError(m_window);
        // The last part of the key path names the field:
        // "self.model.scoringSettings.participantEarnPoints" gives
        // "participantEarnPointsTextField".
        field->setObjectName(QString::fromLatin1(keyPath).section(QLatin1Char('.'), -1) + u"TextField"_s);
        // Taken as typed or refused with the reason under the field: "-3" never becomes 3, nor "1,5" 15.
        TWNumericFieldCheck::attach(field, TWNumericInputFormatter::questionPointsControlFormatter(field));
        field->setFixedWidth(90);
        field->bind(QString::fromLatin1(kValueBinding), this, QString::fromLatin1(keyPath));
        // textEdited comes from the user's typing and not from setText(), so a value put in by
        // code does not clear an error.
        connect(
            field, &QLineEdit::textEdited, this, &TWSessionSettingsWindowController::controlTextDidChange);
        return field;
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    m_pointsEarnTextField = pointsField("self.model.scoringSettings.participantEarnPoints");
    m_participantDropSelectionPopUpButton = new QComboBox(m_window);
    m_participantDropSelectionPopUpButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const char *choice : kParticipationChoices)
        m_participantDropSelectionPopUpButton->addItem(localized(choice));
    // activated comes only from the user's choice, so the setCurrentIndex() in
    // showScoringSettings() does not write back to the model. The index itself is the stored
    // value: 2 stands for "at least 75% of the questions", so the order of kParticipationChoices
    // must not change.
    connect(m_participantDropSelectionPopUpButton, &QComboBox::activated, this, [this](int index) {
        if (m_model)
            m_model->editableScoringSettings()->setParticipantDropSelection(index);
    });
    auto *earnRow = new QHBoxLayout;
    earnRow->addWidget(new TWLabel(tr("Students earn"), m_window));
    earnRow->addWidget(m_pointsEarnTextField);
    earnRow->addWidget(new TWLabel(tr("points for answering"), m_window));
    // Room for the longest choice with its arrow.
    m_participantDropSelectionPopUpButton->setMinimumWidth(
        m_participantDropSelectionPopUpButton->sizeHint().width() + 16);
    // Replaces the width of 90 that pointsField() gave, to leave room for the words and the
    // choices in the same row.
    m_pointsEarnTextField->setFixedWidth(60);
    earnRow->addWidget(m_participantDropSelectionPopUpButton);
    earnRow->addStretch(1);
    column->addLayout(earnRow);
    m_pointsCorrectResponseTextField = pointsField(kPointsCorrectResponseKeyPath);
    m_pointsRespondingTextField = pointsField(kPointsRespondingKeyPath);
    const auto fieldRow = [this](QWidget *field, const QString &after) {
        auto *row = new QHBoxLayout;
        row->addWidget(field);
        row->addWidget(new TWLabel(after, m_window), 1);
        return row;
    };
    grid->addWidget(new TWLabel(tr("Correct response:"), m_window), 0, 0, Qt::AlignRight);
    grid->addLayout(fieldRow(m_pointsCorrectResponseTextField, tr("points")), 0, 1);
    grid->addWidget(new TWLabel(tr("Any response:"), m_window), 1, 0, Qt::AlignRight);
    grid->addLayout(fieldRow(m_pointsRespondingTextField, tr("points")), 1, 1);
    m_totalFormatter = TWNumericInputFormatter::questionPointsControlFormatter(this);
    // The total can need one digit more than an acceptable one has: 400 and 600 make 1000, which
    // is still to be shown although Save refuses it.
    m_totalFormatter->setMaximumIntegerDigits(4);
    m_totalFormatter->setAllowedStringLength(8);
    m_totalPossiblePointsLabel = new TWLabel(m_window);
    QFont totalFont = m_totalPossiblePointsLabel->font();
    totalFont.setBold(true);
    m_totalPossiblePointsLabel->setFont(totalFont);
    grid->addWidget(new TWLabel(tr("Total possible points per question:"), m_window), 2, 0, Qt::AlignRight);
    grid->addWidget(m_totalPossiblePointsLabel, 2, 1);
    column->addLayout(grid);

    m_errorLabel = new TWLabel(m_window);
    m_errorLabel->setStyleSheet(u"color: #cc1100;"_s);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Cancel"), m_window);
    m_saveButton = new QPushButton(tr("Save"), m_window);
    m_saveButton->setDefault(true);
    m_saveButton->setAutoDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &TWSessionSettingsWindowController::cancel);
    TWEditingShortcuts::cancelOnEscape(m_window, m_cancelButton);
    connect(m_saveButton, &QPushButton::clicked, this, &TWSessionSettingsWindowController::save);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    column->addLayout(buttons);

    // Lies outside the layout, over the other widgets, and stays hidden until a save shows and
    // raises it.
    m_overlayView = new TWProgressIndicatorView(QRect(QPoint(0, 0), kWindowSize), m_window);
    m_overlayView->hide();

    for (TWTextFieldWithError *field :
        { m_pointsEarnTextField, m_pointsCorrectResponseTextField, m_pointsRespondingTextField })
        field->setup();
    connect(m_model, &TWSessionSettingsModel::totalPossiblePointsPerQuestionChanged, this, [this] {
        m_totalPossiblePointsLabel->setText(
            m_totalFormatter->stringFromNumber(m_model->totalPossiblePointsPerQuestion()));
    });
    // Connected to both the flag and the message, so the label is right whichever changes last.
    // With the flag at no error the label is empty, even if the model still holds an old message.
    const auto showError = [this] {
        m_errorLabel->setText(
            m_model->hasNoError() ? QString() : Localizer::localizedString(m_model->currentErrorMessage()));
    };
    connect(m_model, &TWSessionSettingsModel::hasNoErrorChanged, this, showError);
    connect(m_model, &TWSessionSettingsModel::currentErrorMessageChanged, this, showError);
    // Settings may have been given before the window existed, and the connections above missed
    // those signals, so the current values are put in once here.
    showScoringSettings();
    // Quitting while this form holds typed text asks first.
    TWUnsavedTextRegistry::guardForm(m_window);
}

void TWSessionSettingsWindowController::showScoringSettings()
{
    // Without a window there is nothing to fill; windowDidLoad() calls this again once the widgets
    // are there.
    if (!m_window || !m_model)
        return;
    // No connection carries a changed selection from the model to this box, so it has to be set
    // here after new settings are loaded. The text fields are not touched, as they have their
    // bindings.
    m_participantDropSelectionPopUpButton->setCurrentIndex(
        int(m_model->editableScoringSettings()->participantDropSelection()));
    m_totalPossiblePointsLabel->setText(
        m_totalFormatter->stringFromNumber(m_model->totalPossiblePointsPerQuestion()));
}

void TWSessionSettingsWindowController::setIsWindowVisible(bool visible)
{
    if (m_model)
        m_model->setIsWindowVisible(visible);
}

void TWSessionSettingsWindowController::setIsOverwritePrompt(bool prompt)
{
    if (m_model)
        m_model->setIsOverwritePrompt(prompt);
}

void TWSessionSettingsWindowController::setSessionId(const QString &sessionId)
{
    if (m_model)
        m_model->setSessionId(sessionId);
}

KeloScoreSettingsPtr TWSessionSettingsWindowController::scoringSettings() const
{
    return m_model ? m_model->scoringSettings() : nullptr;
}

void TWSessionSettingsWindowController::setScoringSettings(const KeloScoreSettingsPtr &settings)
{
    if (!m_model)
        return;
    // The model comes first, because showScoringSettings() reads the selection and the total back
    // from it.
    m_model->setScoringSettings(settings);
    showScoringSettings();
}

void TWSessionSettingsWindowController::saveFrame()
{
    if (m_window)
        TWWindowFrameMemory::saveFrame(this, m_window);
}

void TWSessionSettingsWindowController::clearReferences()
{
    // The fields are null when the window was never built.
    for (TWTextFieldWithError *field :
        { m_pointsEarnTextField, m_pointsCorrectResponseTextField, m_pointsRespondingTextField })
        if (field)
            field->cleanup();
    if (m_model) {
        // From here on, model changes no longer reach the total or the error label. The model
        // itself stays until the controller goes, being its child.
        disconnect(m_model, nullptr, this, nullptr);
        NotificationCenter::defaultCenter().removeObserver(m_model);
    }
}

void TWSessionSettingsWindowController::cancel()
{
    // Goes through the close event, so eventFilter() applies here as it does for the title bar's
    // button.
    if (m_window)
        m_window->close();
}

void TWSessionSettingsWindowController::save()
{
    if (endEditingAndValidate())
        displayOverwritePrompt();
}

bool TWSessionSettingsWindowController::endEditingAndValidate()
{
    // The field with the focus may hold text it has not reported as finished, for instance when
    // Save is triggered without the focus moving. Emitting the signal by hand lets its listeners
    // take the text before validate() reads the model.
    if (auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        field && m_window && m_window->isAncestorOf(field))
        emit field->editingFinished();
    TWTextFieldWithError::commitEditing(m_window);
    // A field holding what it does not take says why, and nothing is sent.
    if (!TWNumericFieldCheck::checkFields(m_window))
        return false;
    return validate();
}

bool TWSessionSettingsWindowController::validate()
{
    if (!m_model)
        return false;
    // An acceptable total leaves the error state as it is; clearing an earlier error is the work
    // of controlTextDidChange().
    if (m_model->isTotalAcceptable())
        return true;
    // The message is set before the flag, so the label goes straight from empty to this text and
    // never shows an older message.
    m_model->setCurrentErrorMessage(QString::fromLatin1(kTotalPointsTooLargeMessage));
    m_model->setHasNoError(false);
    const auto *formatter
        = qobject_cast<const TWNumericInputFormatter *>(m_pointsCorrectResponseTextField->validator());
    // Both fields are read with the formatter of the correct response field, and text it cannot
    // read counts as 0.
    const auto number = [formatter](const QLineEdit *field) {
        return formatter ? formatter->getObjectValue(field->text()).value_or(0) : field->text().toDouble();
    };
    // The larger value is marked as the one to reduce: with 400 correct and 600 responding it is
    // the responding field. Equal values, such as 500 and 500, mark the correct response field.
    const bool respondingLarger
        = number(m_pointsRespondingTextField) > number(m_pointsCorrectResponseTextField);
    TWTextFieldWithError *marked
        = respondingLarger ? m_pointsRespondingTextField : m_pointsCorrectResponseTextField;
    marked->setFocus();
    postFieldError(
        respondingLarger ? kPointsRespondingKeyPath : kPointsCorrectResponseKeyPath, !m_model->hasNoError());
    return false;
}

void TWSessionSettingsWindowController::postFieldError(const char *keyPath, bool hasError)
{
    // The key path must be the one the field was bound with in windowDidLoad(), hence the shared
    // constants.
    TWTextFieldWithError::postError(this, keyPath, hasError);
}

void TWSessionSettingsWindowController::showTypedTotal()
{
    // The points as typed, before a field is left, added on their decimals; no total while a field holds
    // what it does not take.
    const auto units = [](const QLineEdit *field) {
        const auto *formatter = qobject_cast<const TWNumericInputFormatter *>(field->validator());
        return formatter ? formatter->unitsFromString(field->text()) : std::nullopt;
    };
    // Whole hundredths are added, so no binary rounding creeps in: "1.5" and "0.5" are 150 and 50,
    // and 200 with two decimals is 2. The model's total is not touched here.
    const std::optional<qint64> correct = units(m_pointsCorrectResponseTextField);
    const std::optional<qint64> responding = units(m_pointsRespondingTextField);
    m_totalPossiblePointsLabel->setText(correct && responding
            ? m_totalFormatter->stringFromNumber(TWDecimal::numberFromUnits(*correct + *responding, 2))
            : QString());
}

void TWSessionSettingsWindowController::controlTextDidChange()
{
    if (!m_model)
        return;
    showTypedTotal();
    // Empties the error label at the first keystroke. The marks are then taken off both points
    // fields, since a change to either one can bring the total under the limit.
    m_model->setHasNoError(true);
    postFieldError(kPointsCorrectResponseKeyPath, false);
    postFieldError(kPointsRespondingKeyPath, false);
}

Alert TWSessionSettingsWindowController::overwritePromptAlert()
{
    Alert alert;
    alert.messageText = localized(kOverwriteScoresQuestion);
    // The positions matter: runModal() answers with the button's index, and the cancel and
    // destructive indexes below as well as the test for 0 in displayOverwritePrompt() count on Yes
    // being 0 and No being 1.
    alert.buttons = { localized(kOverwriteYesTitle), localized(kOverwriteNoTitle) };
    // Dismissed, the scores already given stay as they are; Yes puts the new values over points the
    // instructor set by hand, so Return says No.
    alert.cancelButton = 1;
    alert.destructiveButton = 0;
    alert.iconPath = TWImages::path(QString::fromLatin1(kAlertIconImage));
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

void TWSessionSettingsWindowController::displayOverwritePrompt()
{
    const Alert alert = overwritePromptAlert();
    // Brings the form down to the normal level, so that it does not compete with the alert, which
    // is shown at the status level.
    if (m_window)
        WindowLevels::current().setWindowLevel(m_window, kNormalWindowLevel);
    // Events are handled while the alert is up, so the controller may be deleted or lose its model
    // before runModal() returns. No member may be touched until this is checked.
    const QPointer<TWSessionSettingsWindowController> alive(this);
    const int answer = AlertPresenter::current().runModal(alert);
    if (!alive || !m_model)
        return;
    // The answer only decides about scores already given. The settings are sent after No or a
    // dismissal too.
    if (answer == 0)
        m_model->setUpdateExistingScores(true);
    updateSessionScoreSettings();
}

void TWSessionSettingsWindowController::updateSessionScoreSettings()
{
    if (!m_model)
        return;
    // The overlay is raised and the controls are turned off before the request goes out, so a
    // second Save cannot start while the first is unanswered.
    m_overlayView->show();
    m_overlayView->raise();
    controlsShouldBeEnabled(false);
    const QString sessionId = m_model->sessionId();
    // Shared by the missing API and the failed request. It gives the form back before the message
    // appears, so the typed values are still there for another Save.
    const auto failed = [this, sessionId](const VantryError &error) {
        m_overlayView->hide();
        controlsShouldBeEnabled(true);
        SessionTelemetry::logHttpError(error,
            QString::asprintf("%d %s\n", __LINE__, "updateSessionScoreSettings"),
            sessionId.isEmpty() ? u"missing"_s : sessionId);
        // An error that leaves the outcome open gets its own wording, because the service may have
        // stored the settings after all.
        TWWindowControllerBase::showErrorWithMessage(
            localized(OutcomeUnknown::isOutcomeUnknown(error) ? kScoringSettingsNotConfirmedMessage
                                                              : kFailedToUpdateScoringSettingsMessage));
    };
    if (!m_restApi) {
        // With no API, as in the screenshot gallery, the save ends as a failure with an empty
        // error instead of leaving the overlay up.
        failed(VantryError());
        return;
    }
    m_restApi->updateSessionScoreSettingsWithSessionId(RestPathIdentifier(sessionId),
        m_model->scoringSettings(), m_model->updateExistingScores(),
        MainQueue::bound(this, [this, failed](const RestResult &, const VantryError &error) {
            // Unknown only once the request layer sent them as often as it may: sending them again from here
            // would hold the session's grades for as long as the window stays open. The instructor is told
            // that they may or may not be stored, and may save again.
            if (error) {
                failed(error);
                return;
            }
            // The spinner stays until the collection closes the window.
            m_model->setIsSettingsUpdated(true);
            // Sent after the model is marked, so a listener that closes the window at once gets
            // past the check in eventFilter(), although the Save button is still off.
            emit isSettingsUpdatedChanged();
        }));
}

void TWSessionSettingsWindowController::controlsShouldBeEnabled(bool enabled)
{
    // The Save button's state also tells eventFilter() that a save is running, so turning it off
    // for another reason would block closing as well. The null check covers a window not built
    // yet.
    for (QWidget *control :
        std::initializer_list<QWidget *> { m_pointsEarnTextField, m_participantDropSelectionPopUpButton,
            m_pointsCorrectResponseTextField, m_pointsRespondingTextField, m_cancelButton, m_saveButton })
        if (control)
            control->setEnabled(enabled);
}

bool TWSessionSettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // The close button is off while a save runs.
        if (m_saveButton && !m_saveButton->isEnabled() && !isSettingsUpdated()) {
            // Both steps are needed: a close event starts out accepted, so swallowing it without
            // ignore() would still let the window close.
            event->ignore();
            return true;
        }
        // Emitted while the window is still open, for a cancel, the title bar's button and the
        // close after a successful save alike.
        emit windowWillClose();
    }
    return TWSessionSettingsWindow::eventFilter(watched, event);
}
