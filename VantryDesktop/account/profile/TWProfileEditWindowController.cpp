/*
 * Builds the profile editor's dialog and carries values between its fields and the edit model.
 * Typed text goes through controlTextDidChange() into the model, whose signals come back to set
 * the Save button, the search lens and the pick list. An institution counts only once picked:
 * typing changes the name in the field, picking also changes the institution name, and validation
 * compares the two. save() validates, blocks the form and starts the update; profileUpdate() or
 * profileUpdateFailed() unblocks it when the model reports. Closing runs its clean-up once and
 * ends with the owner's callback.
 */
#include "account/profile/TWProfileEditWindowController.h"

#include "account/AccountLog.h"
#include "account/TWCreateAccountWindowController.h"
#include "account/TWInstructorRemoteFormatter.h"
#include "account/TWPasswordEditModel.h"
#include "account/TWPasswordEditWindowController.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomTextFieldFormatter.h"
#include "widgets/TWDetachFields.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWWindowFrameMemory.h"

#include "alerts/UrlOpener.h"
#include "bundle/Localizer.h"
#include "notifications/NotificationCenter.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// All in pixels. Row tops below count from the column's top, so the row at 60 lies 30 + 60 = 90
// down the dialog.
constexpr int kWidth = 520;
constexpr int kHeight = 470;
constexpr int kLabelLeft = 20;
constexpr int kLabelWidth = 150;
constexpr int kColumnLeft = 180;
constexpr int kColumnTop = 30;
constexpr int kColumnWidth = 300;
constexpr int kColumnHeight = 290;
constexpr int kFieldWidth = 280;
constexpr int kFieldHeight = 26;
constexpr int kLinkHeight = 18;
constexpr int kLensSide = 16;
// The editor's pick list: text size 13, rows 22 high, at most 12 shown.
constexpr int kListTextSize = 13;
constexpr int kListRowHeight = 22;
// A full list of twelve rows is 12 * 22 = 264 high.
constexpr int kListMaxRows = 12;
constexpr int kNameMaxLength = 50;
constexpr int kRemoteIdMaxLength = 8;

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

} // namespace

TWProfileEditWindowController::TWProfileEditWindowController(TWDependencyResolver &resolver,
    const QString &institutionName, const QString &institutionId, const QString &firstName,
    const QString &lastName, const QString &email, const QString &remoteId, QObject *parent)
    : TWWindowControllerBase(parent)
    , m_resolver(resolver)
    , m_model(std::make_unique<TWSProfileEditModel>(
          resolver, institutionName, institutionId, firstName, lastName, email, remoteId))
{
    // Has to come first: the list callback, hideError() and updateFromModel() all use widgets made
    // there.
    buildWindow();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kProfileEditUpdatedNotification), m_model.get(),
        [this](const Notification &) { profileUpdate(); });
    center.addObserver(this, QString::fromLatin1(kProfileUpdateErrorNotification), m_model.get(),
        [this](const Notification &notification) { profileUpdateFailed(notification); });
    connect(m_model.get(), &TWSProfileEditModel::stateChanged, this,
        &TWProfileEditWindowController::updateFromModel);
    connect(m_model.get(), &TWSProfileEditModel::institutionSearchListChanged, this, [this] {
        const QStringList names = m_model->institutionSearchNameList();
        // An empty result hides the list, so a search that finds nothing does not leave an empty
        // box over the form.
        showInstitutionList(!names.isEmpty());
        m_list->model().setupWithValuesInArray(names);
        m_list->reloadTable();
    });
    m_searchTimer.setSingleShot(true);
    // The delay is in seconds and the timer takes milliseconds. Each start() begins the wait
    // again, so the search runs only after typing has paused.
    m_searchTimer.setInterval(int(INSTITUTION_SEARCH_DELAY * 1000));
    connect(&m_searchTimer, &QTimer::timeout, this, &TWProfileEditWindowController::institutionSearch);
    hideError();
    // The model was filled before its signal was connected, so its first state has to be read by
    // hand.
    updateFromModel();
}

TWProfileEditWindowController::~TWProfileEditWindowController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_list->setDelegate(nullptr);
    // Makes windowWillClose() return at once, so destroying the controller never calls the owner's
    // close callback.
    m_closed = true;
    // The dialog goes with the controller; its closing and its fields' last edits must not call back.
    if (m_dialog) {
        m_dialog->disconnect(this);
        // The field is a child of the dialog, so its plain pointer may be used only while the
        // dialog exists.
        m_institutionNameField->removeEventFilter(this);
        m_dialog->removeEventFilter(this);
        TWDetachFields::from(m_dialog, this);
    }
    // Made without a parent in changePassword(), so a password window still open has to be freed
    // here.
    delete m_passwordEdit;
}

void TWProfileEditWindowController::buildWindow()
{
    auto *dialog = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("TWProfileEditWindow"));
    dialog->setWindowTitle(localized(kEditProfileTitle));
    dialog->setFixedSize(kWidth, kHeight);
    dialog->setAutoFillBackground(true);
    QPalette background = dialog->palette();
    background.setColor(QPalette::Window, TWColor::topToolbarColor());
    dialog->setPalette(background);
    setWindow(dialog);

    m_fieldColumn = new QWidget(dialog);
    m_fieldColumn->setGeometry(kColumnLeft, kColumnTop, kColumnWidth, kColumnHeight);
    // Titles are children of the dialog, unlike the fields, so the column's top is added to bring
    // both onto the same row.
    const auto title = [dialog](const char *text, int top) {
        QLabel *label = TWWindowControllerBase::label(
            localized(text), QRect(kLabelLeft, kColumnTop + top, kLabelWidth, kFieldHeight));
        label->setParent(dialog);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    const auto field = [this](const char *name, int top) {
        QLineEdit *edit = textField(QRect(0, top, kFieldWidth, kFieldHeight));
        edit->setParent(m_fieldColumn);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    const auto link = [this](const char *text, const char *name, int top, std::function<void()> action) {
        TWClickableTextField *label = clickableLabel(
            localized(text), [action](TWClickableTextField *) { action(); }, this,
            QRect(2, top, kFieldWidth, kLinkHeight), TWColor::hyperlinkTextColor());
        label->setParent(m_fieldColumn);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };

    title("Primary Institution:", 0);
    m_institutionNameField = field("institutionNameField", 0);
    m_institutionNameField->setText(m_model->institutionNameInField());
    // Keeps 16 + 6 = 22 pixels free at the right, so long names do not run under the lens.
    m_institutionNameField->setTextMargins(0, 0, kLensSide + 6, 0);
    m_searchLensImage = new TWLabel(m_fieldColumn);
    m_searchLensImage->setObjectName(QStringLiteral("searchLensImage"));
    // Six pixels from the field's right edge and centred in its height: x = 280 - 16 - 6 = 258, y
    // = (26 - 16) / 2 = 5.
    m_searchLensImage->setGeometry(
        kFieldWidth - kLensSide - 6, (kFieldHeight - kLensSide) / 2, kLensSide, kLensSide);
    m_searchLensImage->setPixmap(TWImages::pixmapFromSvg(
        QStringLiteral(":/account/InstitutionSearchLens.svg"), QSize(kLensSide, kLensSide)));
    m_cantFindYourInstitutionLink = link("Can't find your institution?", "cantFindYourInstitutionLink", 30,
        [this] { cantFindYourInstitution(); });

    title("First Name:", 60);
    m_firstNameField = field("firstNameField", 60);
    m_firstNameField->setText(m_model->firstName());
    m_firstNameField->setValidator(new TWCustomTextFieldFormatter(kNameMaxLength, this));
    title("Last Name:", 100);
    m_lastNameField = field("lastNameField", 100);
    m_lastNameField->setText(m_model->lastName());
    m_lastNameField->setValidator(new TWCustomTextFieldFormatter(kNameMaxLength, this));
    title("Email:", 140);
    m_emailField = field("emailField", 140);
    m_emailField->setText(m_model->email());
    title("Password:", 180);
    // The button is two pixels higher than a field, so it starts one pixel above its row at 180 to
    // share the row's centre: 179 + 14 = 180 + 13.
    m_editPasswordButton = button(
        localized("Change Password..."), [this] { changePassword(); }, QRect(0, 179, 170, 28));
    m_editPasswordButton->setParent(m_fieldColumn);
    m_editPasswordButton->setObjectName(QStringLiteral("editPasswordButton"));
    // A push button in a QDialog otherwise becomes the default when it has the focus, and Enter
    // would then press it instead of Save.
    m_editPasswordButton->setAutoDefault(false);
    title("Instructor Remote ID:", 220);
    m_instructorRemoteIDField = field("instructorRemoteIDField", 220);
    m_instructorRemoteIDField->setValidator(new TWInstructorRemoteFormatter(kRemoteIdMaxLength, this));
    // Shown in capitals, as typed IDs are. setText() emits no textEdited, so this does not write
    // the capitals back to the model.
    m_instructorRemoteIDField->setText(m_model->remoteId().toUpper());
    m_findIDLink = link("Where do I find my remote ID?", "findIDLink", 250, [this] {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kFindIDLinkNotification), this);
    });

    // Under the form, tall enough for the toolkit's message line.
    auto *errorView = new QWidget(dialog);
    errorView->setObjectName(QStringLiteral("errorView"));
    // The column ends at 30 + 290 = 320, so the message area runs from 330 to 370, above the
    // buttons at 470 - 60 = 410.
    errorView->setGeometry(kLabelLeft, kColumnTop + kColumnHeight + 10, kWidth - 2 * kLabelLeft, 40);
    addErrorMessageToView(errorView);
    // The institution's message is long: it takes the area's second line.
    errorMessage()->setWordWrap(true);
    // The error box shares the fields' parent, so a field's geometry() can be passed to
    // moveErrorRectToFrame() unconverted.
    addErrorBoxToView(m_fieldColumn);

    m_cancelButton = button(
        localized("Cancel"), [this] { cancel(); }, QRect(kWidth - 250, kHeight - 60, 110, 32));
    m_cancelButton->setParent(dialog);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    m_saveButton = button(
        localized("Save"), [this] { save(); }, QRect(kWidth - 130, kHeight - 60, 110, 32));
    m_saveButton->setParent(dialog);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);

    // The pick list hangs under the institution field, over the rows below it.
    const QSize listSize(kFieldWidth, kHeight - kColumnTop - kFieldHeight - 12);
    m_institutionListView = new QWidget(dialog);
    m_institutionListView->setObjectName(QStringLiteral("institutionListView"));
    // Starts two pixels under the field, at 30 + 26 + 2 = 58. At its full height of 470 - 30 - 26
    // - 12 = 402 it ends at 460, inside the dialog. It is a child of the dialog, not of the
    // column, which would clip it at 320.
    m_institutionListView->setGeometry(QRect(QPoint(kColumnLeft, kColumnTop + kFieldHeight + 2), listSize));
    m_list = std::make_unique<TWScrollListViewController>(
        kListTextSize, kListRowHeight, kListMaxRows, listSize.width(), listSize.height());
    m_list->setDelegate(this);
    m_list->view()->setParent(m_institutionListView);
    m_list->view()->move(0, 0);
    m_institutionListView->hide();

    m_progressIndicator = new TWProgressIndicatorView(dialog);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->hide();

    // textEdited and not textChanged: texts set by the code itself, such as a picked institution
    // or a capitalised ID, must not come back here as typing.
    for (QLineEdit *edit : { m_institutionNameField, m_firstNameField, m_lastNameField, m_emailField,
             m_instructorRemoteIDField })
        connect(edit, &QLineEdit::textEdited, this,
            [this, edit](const QString &text) { controlTextDidChange(edit, text); });
    // Checks the ID when the field is left or Enter is pressed, so nobody is told of a bad ID
    // halfway through typing it. Only the message matters here; the returned verdict is dropped.
    connect(m_instructorRemoteIDField, &QLineEdit::editingFinished, this,
        &TWProfileEditWindowController::validateInstructorRemoteID);
    m_institutionNameField->installEventFilter(this);
    dialog->installEventFilter(this);
    // Cancel and the title bar's close button both close the dialog, which ends in this signal, so
    // there is a single way out.
    connect(dialog, &QDialog::finished, this, &TWProfileEditWindowController::windowWillClose);
    // A window taken away without closing leaves no search to run on its fields.
    connect(dialog, &QObject::destroyed, &m_searchTimer, &QTimer::stop);
}

void TWProfileEditWindowController::controlTextDidChange(QLineEdit *field, const QString &text)
{
    // The message may be about the text that is just being corrected, so any edit takes it away.
    hideError();
    if (field == m_institutionNameField) {
        // Lifts an earlier refusal while the user types; validateInstitution() judges the name
        // again on a pick or a save.
        m_model->setIsInstitutionValid(true);
        m_model->setInstitutionNameInField(text);
        if (!text.isEmpty())
            m_searchTimer.start();
        else
            showInstitutionList(false);
    } else if (field == m_firstNameField) {
        m_model->setFirstName(text);
    } else if (field == m_lastNameField) {
        m_model->setLastName(text);
    } else if (field == m_emailField) {
        m_model->setEmail(text);
    } else if (field == m_instructorRemoteIDField) {
        // Typing "0a" gives "0A" in both the field and the model. setText() moves the cursor to
        // the end, so its place is put back; otherwise a letter typed in the middle would send the
        // next one to the end.
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = field->cursorPosition();
            field->setText(upper);
            field->setCursorPosition(cursor);
        }
        m_model->setRemoteId(upper);
    }
    // Runs after the model has the new text, since validateFields() takes no arguments and judges
    // what the model holds. It also brings Save back after a failed check turned it off.
    m_model->setIsSaveButtonEnabled(m_model->validateFields());
}

void TWProfileEditWindowController::updateFromModel()
{
    m_saveButton->setEnabled(m_model->isSaveButtonEnabled());
    m_searchLensImage->setHidden(m_model->isSearchLensImageHidden());
}

void TWProfileEditWindowController::showInstitutionList(bool shown)
{
    m_institutionListView->setVisible(shown);
    // The list lies over the rows below the institution field, so it must be above its sibling
    // widgets.
    if (shown)
        m_institutionListView->raise();
}

void TWProfileEditWindowController::institutionSearch()
{
    if (m_dialog == nullptr)
        return;
    // Searches for the text in the field when the timer fires, not the text of the keystroke that
    // started it.
    m_model->institutionSearch(m_institutionNameField->text());
}

// Puts the picked name in the field and in both of the model's names. After picking "University of
// Oslo" the two names are equal, so validateInstitution() accepts it. setText() does not count as
// typing, so the pick starts no new search.
void TWProfileEditWindowController::scrollListViewRowWasClicked(const QString &value)
{
    m_model->setInstitutionNameInField(value);
    m_institutionNameField->setText(value);
    m_model->setInstitutionName(value);
    m_institutionNameField->clearFocus();
    showInstitutionList(false);
    if (validateInstitution()) {
        m_model->setIsInstitutionValid(true);
        hideError();
        m_model->setIsSaveButtonEnabled(true);
    }
}

void TWProfileEditWindowController::scrollListViewHeightDidResize(double height)
{
    // Only the height follows the list; the width stays that of the field.
    m_institutionListView->resize(m_institutionListView->width(), int(height));
}

bool TWProfileEditWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the fields' last events arrive while the dialog is being destroyed, when the guarded
    // pointers may no longer be read as what they point to.
    if (event->type() == QEvent::KeyPress && watched == m_institutionNameField
        && m_list->handleFieldKey(*static_cast<QKeyEvent *>(event), !m_institutionListView->isHidden()))
        return true;
    // The close button does nothing while the update runs.
    if (event->type() == QEvent::Close && m_busy && watched == m_dialog) {
        // Returning true keeps the event from the dialog, and ignoring it tells Qt the window
        // stays open. This holds for close() called from code as well, so the form must be
        // unblocked before it is closed.
        event->ignore();
        return true;
    }
    return TWWindowControllerBase::eventFilter(watched, event);
}

bool TWProfileEditWindowController::validateInstructorRemoteID()
{
    if (isValidInstructorRemoteID(m_model->remoteId()))
        return true;
    // An earlier message is left in place, but the verdict is still returned, so the caller must
    // not take the lack of a new message for success.
    if (!errorIsVisible())
        moveErrorRectToFrame(m_instructorRemoteIDField->geometry(), localized(kNotAValidRemoteIdMessage));
    return false;
}

bool TWProfileEditWindowController::validateInstitution()
{
    const QString inField = m_model->institutionNameInField();
    // An empty field passes, and so does a name typed back exactly as the one last picked. With
    // "University of Bergen" picked, "Bergen Polytechnic" in the field fails.
    if (inField.isEmpty() || inField == m_model->institutionName())
        return true;
    m_model->setIsInstitutionValid(false);
    if (!errorIsVisible())
        moveErrorRectToFrame(m_institutionNameField->geometry(), localized(kProfileNewInstitutionMessage));
    return false;
}

void TWProfileEditWindowController::endEditing()
{
    if (m_dialog != nullptr) {
        // Losing the focus ends the field's edit, so the remote ID's own check may already have
        // put up its message by the time save() validates.
        if (QWidget *focused = m_dialog->focusWidget(); qobject_cast<QLineEdit *>(focused) != nullptr)
            focused->clearFocus();
    }
    // Turns null texts into empty ones. profileUpdate() leaves null values out of its
    // notification, so without this an unset field would not be reported at all.
    const auto present = [](const QString &text) { return text.isNull() ? QStringLiteral("") : text; };
    m_model->setInstitutionName(present(m_model->institutionName()));
    m_model->setFirstName(present(m_model->firstName()));
    m_model->setLastName(present(m_model->lastName()));
    m_model->setEmail(present(m_model->email()));
    m_model->setRemoteId(present(m_model->remoteId()));
}

void TWProfileEditWindowController::save()
{
    showInstitutionList(false);
    endEditing();
    // The remote ID comes first, and a bad one skips the institution check, so a single message
    // shows at a time.
    if (!validateInstructorRemoteID() || !validateInstitution()) {
        // Save stays off until an edit runs validateFields() again or an institution is picked.
        m_model->setIsSaveButtonEnabled(false);
        return;
    }
    // Blocked before the update starts, so that even an outcome reported at once finds the form
    // blocked and releases it.
    blockUI(true);
    m_model->updateProfile();
}

void TWProfileEditWindowController::cancel()
{
    if (m_dialog)
        m_dialog->close();
}

void TWProfileEditWindowController::blockUI(bool flag)
{
    // The event filter reads this flag to refuse closing, so it must be cleared on every outcome
    // of the update.
    m_busy = flag;
    m_progressIndicator->setVisible(flag);
    if (flag)
        m_progressIndicator->raise();
    controlsShouldBeEnabled(!flag);
}

void TWProfileEditWindowController::controlsShouldBeEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *> { m_firstNameField, m_lastNameField,
             m_emailField, m_instructorRemoteIDField, m_editPasswordButton, m_cancelButton })
        control->setEnabled(enabled);
    // Unblocking turns Save on whatever the fields hold; a caller that wants it off has to say so
    // afterwards.
    m_model->setIsSaveButtonEnabled(enabled);
    m_findIDLink->setIsEnabled(enabled);
}

void TWProfileEditWindowController::cantFindYourInstitution()
{
    UrlOpener::current().openUrl(
        TWCreateAccountWindowController::sitePage(m_resolver, kInstitutionRequestPath));
}

void TWProfileEditWindowController::changePassword()
{
    // One password window at a time; a second press does nothing while the first exists.
    if (m_passwordEdit != nullptr)
        return;
    auto *controller = new TWPasswordEditWindowController(m_resolver);
    m_passwordEdit = controller;
    // Taken from the model, so it is the address as it now stands in the form, saved or not.
    controller->setEmail(m_model->email());
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kPasswordUpdatedNotification), controller, [this](const Notification &) {
            // Passed on without values: the owner takes no new field from it and only refreshes.
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kProfileUpdatedNotification), this);
        });
    controller->setOnClose([this, controller] {
        NotificationCenter::defaultCenter().removeObserver(
            this, QString::fromLatin1(kPasswordUpdatedNotification), controller);
        // Called from the password window's own closing, so the deletion waits for the event loop.
        controller->deleteLater();
    });
    QWidget *passwordWindow = controller->window();
    passwordWindow->setWindowModality(Qt::ApplicationModal);
    passwordWindow->setGeometry(
        TWWindowFrameMemory::frameBasedFromParent(controller, passwordWindow, m_dialog));
    passwordWindow->show();
}

void TWProfileEditWindowController::profileUpdate()
{
    // Must come before the close below, because the event filter swallows close events while the
    // form is busy.
    blockUI(false);
    QVariantMap values;
    // A null value is left out, so the receiver keeps what it has; an empty one is sent and clears
    // it. The institution's ID is not among the texts endEditing() fills in, so a null ID is
    // omitted.
    const auto put = [&values](const char *key, const QString &value) {
        if (!value.isNull())
            values.insert(QString::fromLatin1(key), value);
    };
    put(kProfileEmailKey, m_model->email());
    put(kProfileFirstNameKey, m_model->firstName());
    put(kProfileLastNameKey, m_model->lastName());
    put(kProfileInstructorRemoteKey, m_model->remoteId());
    put(kProfileInstitutionIdKey, m_model->institutionId());
    put(kProfileInstitutionNameKey, m_model->institutionName());
    // Posted while the window is still open: closing runs the owner's callback, which stops
    // observing this editor, and the saved values would then reach nobody.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kProfileUpdatedNotification), this, values);
    if (m_dialog)
        m_dialog->close();
}

void TWProfileEditWindowController::profileUpdateFailed(const Notification &notification)
{
    blockUI(false);
    const QVariant code = notification.userInfo.value(QString::fromLatin1(kProfileUpdateErrorCodeKey));
    // With no code there is no message to choose, so the form is only unblocked and Save can be
    // pressed again.
    if (!code.isValid())
        return;
    // Only 422 carries messages for single fields. Any other code, 500 for example, gets the
    // general connection message.
    if (code.toLongLong() != 422) {
        setError(localized(kProfileCouldNotConnectMessage));
    } else {
        const QVariantMap fields
            = notification.userInfo.value(QString::fromLatin1(kProfileUpdateErrorUserInfoKey)).toMap();
        // One error box: with both fields named, the remote ID's message is the one that shows.
        if (fields.contains(QString::fromLatin1(kProfileEmailKey)))
            moveErrorRectToFrame(
                m_emailField->geometry(), fields.value(QString::fromLatin1(kProfileEmailKey)).toString());
        if (fields.contains(QString::fromLatin1(kProfileInstructorRemoteKey)))
            moveErrorRectToFrame(m_instructorRemoteIDField->geometry(),
                fields.value(QString::fromLatin1(kProfileInstructorRemoteKey)).toString());
    }
    // After blockUI(false), which has just turned Save on; in the other order the button would
    // stay enabled. The next edit decides afresh.
    m_model->setIsSaveButtonEnabled(false);
}

void TWProfileEditWindowController::windowWillClose()
{
    // The first call finds false and goes on. A repeated one, or one during destruction, finds
    // true and leaves.
    if (std::exchange(m_closed, true))
        return;
    m_searchTimer.stop();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The model lives as long as the controller, so an outcome that arrives after closing must
    // find no observer here.
    center.removeObserver(this, QString::fromLatin1(kProfileEditUpdatedNotification), m_model.get());
    center.removeObserver(this, QString::fromLatin1(kProfileUpdateErrorNotification), m_model.get());
    if (m_dialog)
        TWWindowFrameMemory::saveFrame(this, m_dialog);
    // Runs last, because the owner uses it to schedule this controller's deletion. The callback is
    // moved out of the member first, so it can't run a second time.
    if (auto onClose = std::exchange(m_onClose, {}))
        onClose();
}
