/*
 * Runs the account-creation dialog as a thin layer between the form's widgets and a
 * TWCreateAccountViewModel. Edits go through controlTextDidChange into the model, and the model's
 * stateChanged signal brings updateFromModel back to repaint the message, the marks, the Create
 * button and the overlay. Typing in the institution field also starts a timer; when it fires the
 * model searches, its results fill the pick list, and a picked row returns through the list
 * delegate. Cancel, Escape and the arrival of the profile all end in close(), so closeEvent is the
 * one place that tidies up and reports the result.
 */
#include "account/TWCreateAccountWindowController.h"

#include "ui_TWCreateAccountWindow.h"

#include "account/AccountLog.h"
#include "account/TWInstructorRemoteFormatter.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWDetachFields.h"
#include "widgets/TWImages.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/TWWindowFrameMemory.h"

#include "alerts/UrlOpener.h"
#include "notifications/NotificationCenter.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {

// The form's pick list: text size 13, rows 22 high, at most 17 shown.
constexpr int kListTextSize = 13;
constexpr int kListRowHeight = 22;
constexpr int kListMaxRows = 17;
constexpr int kMarkSize = 20;
constexpr int kNameMaxLength = 50;
constexpr int kRemoteIdMaxLength = 8;

} // namespace

// The order of the steps matters: setupUi creates the widgets the rest uses, the list and the
// overlay must exist before bindControls and updateFromModel reach for them, and updateFromModel
// runs once by hand because no signal has yet painted the first state.
TWCreateAccountWindowController::TWCreateAccountWindowController(
    TWDependencyResolver &resolver, QWidget *parent)
    : QDialog(parent)
    , m_resolver(resolver)
    , m_ui(std::make_unique<Ui::TWCreateAccountWindow>())
    , m_model(std::make_unique<TWCreateAccountViewModel>(resolver))
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Create Account"));
    // The pick list's rectangle is measured once, further down, and nothing recomputes it on a
    // resize, so it relies on the size staying fixed.
    setFixedSize(520, 460);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, TWColor::topToolbarColor());
    setPalette(background);
    QFont title = m_ui->titleLabel->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    m_ui->titleLabel->setFont(title);
    QPalette errorPalette = m_ui->errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    m_ui->errorLabel->setPalette(errorPalette);
    for (QLabel *mark :
        { m_ui->institutionErrorMark, m_ui->firstNameErrorMark, m_ui->lastNameErrorMark, m_ui->emailErrorMark,
            m_ui->passwordErrorMark, m_ui->confirmPasswordErrorMark, m_ui->instructorRemoteErrorMark }) {
        mark->setPixmap(
            TWImages::pixmap(QString::fromUtf8(kErrorIndicatorImage), QSize(kMarkSize, kMarkSize)));
        // Hidden marks keep their room, so that the fields do not move when one shows.
        QSizePolicy keepRoom = mark->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        mark->setSizePolicy(keepRoom);
    }

    // A line edit does not take ownership of its validator; the dialog as parent deletes it.
    m_ui->firstNameField->setValidator(new TWCustomTextFieldFormatter(kNameMaxLength, this));
    m_ui->lastNameField->setValidator(new TWCustomTextFieldFormatter(kNameMaxLength, this));
    m_ui->instructorRemoteIdField->setValidator(new TWInstructorRemoteFormatter(kRemoteIdMaxLength, this));
    // The links must be in their rows before the layout is activated, because they take up room
    // and so shift the positions measured next.
    addLinks();

    // The pick list hangs under the institution field, over the fields below it, and ends above Create.
    layout()->activate();
    // geometry() is relative to the field's own parent, so it is moved by that parent's place in
    // the dialog: a field at (0, 30) in a parent at (20, 60) gives (20, 90).
    const QRect field = m_ui->institutionField->geometry().translated(
        m_ui->institutionField->parentWidget()->mapTo(this, QPoint(0, 0)));
    const int createTop = m_ui->createButton->mapTo(this, QPoint(0, 0)).y();
    // With the field's bottom at 120 and Create's top at 400 the height is 272; placed from 122,
    // the list ends 6 pixels above the button.
    const QSize listSize(field.width(), createTop - field.bottom() - 8);
    // A direct child of the dialog and in no layout, so it can lie over the form without pushing
    // the fields apart.
    m_institutionSearchListViewContainer = new QWidget(this);
    m_institutionSearchListViewContainer->setObjectName(QStringLiteral("institutionSearchListViewContainer"));
    m_institutionSearchListViewContainer->setGeometry(QRect(QPoint(field.x(), field.bottom() + 2), listSize));
    m_list = std::make_unique<TWScrollListViewController>(
        kListTextSize, kListRowHeight, kListMaxRows, listSize.width(), listSize.height());
    m_list->setDelegate(this);
    m_list->view()->setParent(m_institutionSearchListViewContainer);
    m_list->view()->move(0, 0);
    m_institutionSearchListViewContainer->hide();

    m_progressView = new TWProgressIndicatorView(this);
    m_progressView->hide();

    // Starting a running timer begins its interval again, so each keystroke puts the search off by
    // another 250 ms and a burst of typing leads to one search.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(int(INSTITUTION_SEARCH_DELAY * 1000));
    connect(&m_searchTimer, &QTimer::timeout, this, &TWCreateAccountWindowController::institutionSearch);

    bindControls();
    updateFromModel();
    m_ui->institutionField->setFocus();
}

// The members, m_ui and m_list among them, are destroyed before the base class deletes the child
// widgets. Whatever could still call into this object is therefore cut off here first.
TWCreateAccountWindowController::~TWCreateAccountWindowController()
{
    // closeEvent removes the observer too; this covers a window destroyed without having been
    // closed.
    NotificationCenter::defaultCenter().removeObserver(this);
    m_list->setDelegate(nullptr);
    // eventFilter reads both m_ui and m_list, so it must not run once they are gone.
    m_ui->institutionField->removeEventFilter(this);
    TWDetachFields::from(this, this);
}

// Keeps only the scheme, host and port of the launch address; its path and query are dropped. A
// missing port reads as -1, which setPort takes as no port.
QUrl TWCreateAccountWindowController::sitePage(const TWDependencyResolver &resolver, const char *path)
{
    const QUrl web(resolver.currentWebInstructorLaunchString());
    QUrl page;
    page.setScheme(web.scheme());
    page.setHost(web.host());
    page.setPort(web.port());
    // A URL with a host needs a path that starts with a slash, so "find-clicker-id" becomes
    // "/find-clicker-id".
    page.setPath(QLatin1Char('/') + QString::fromLatin1(path));
    return page;
}

void TWCreateAccountWindowController::addLinks()
{
    // Takes a function rather than a finished URL, so the address is worked out at each click from
    // what the resolver holds then.
    const auto link = [this](const QString &text, std::function<QUrl()> page) {
        auto *label = TWWindowControllerBase::clickableLabel(
            text, [page](TWClickableTextField *) { UrlOpener::current().openUrl(page()); }, this, QRect(),
            TWColor::hyperlinkTextColor());
        label->setParent(this);
        return label;
    };
    // Capturing this reference by reference binds the lambdas to the resolver itself, not to the
    // local name, so they stay valid after addLinks returns. The resolver must outlive the labels.
    TWDependencyResolver &resolver = m_resolver;
    auto *cantFindInstitution = link(QStringLiteral("Can't find your institution?"),
        [&resolver] { return sitePage(resolver, kInstitutionRequestPath); });
    cantFindInstitution->setObjectName(QStringLiteral("cantFindYourInstitutionLabel"));
    m_ui->institutionLinkRow->addWidget(cantFindInstitution);
    m_ui->institutionLinkRow->addStretch();
    auto *cantFindClicker = link(QStringLiteral("Where do I find my remote ID?"),
        [&resolver] { return sitePage(resolver, kFindClickerIdPath); });
    cantFindClicker->setObjectName(QStringLiteral("cantFindClickerIdLabel"));
    m_ui->clickerLinkRow->addWidget(cantFindClicker);
    m_ui->clickerLinkRow->addStretch();
    auto *privacy
        = link(QStringLiteral("Privacy Policy"), [&resolver] { return resolver.privacyPolicyUrl(); });
    privacy->setObjectName(QStringLiteral("privacyPolicyLabel"));
    auto *terms = link(QStringLiteral("Terms of Use"), [&resolver] { return resolver.termsOfSericeUrl(); });
    terms->setObjectName(QStringLiteral("termsOfUseLabel"));
    m_ui->iAgreeRow->addWidget(privacy);
    m_ui->iAgreeRow->addWidget(TWWindowControllerBase::label(QStringLiteral("and"), QRect()));
    m_ui->iAgreeRow->addWidget(terms);
    m_ui->iAgreeRow->addStretch();
}

void TWCreateAccountWindowController::bindControls()
{
    connect(m_model.get(), &TWCreateAccountViewModel::stateChanged, this,
        &TWCreateAccountWindowController::updateFromModel);
    // The field is checked as well as the results: an answer that arrives after the user has
    // emptied the field refills the list but does not open it.
    connect(m_model.get(), &TWCreateAccountViewModel::autoCompletionsChanged, this, [this] {
        m_list->model().setupWithValuesInArray(m_model->autoCompletions());
        m_list->reloadTable();
        showInstitutionList(
            !m_model->autoCompletions().isEmpty() && !m_ui->institutionField->text().isEmpty());
    });
    NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kDidGetProfileNotification),
        m_model.get(), [this](const Notification &) { close(); });

    for (QLineEdit *field :
        { m_ui->institutionField, m_ui->firstNameField, m_ui->lastNameField, m_ui->emailField,
            m_ui->passwordField, m_ui->confirmPasswordField, m_ui->instructorRemoteIdField }) {
        // textEdited reports only the user's edits, not setText. The setText calls in
        // controlTextDidChange and scrollListViewRowWasClicked therefore do not come back here.
        connect(field, &QLineEdit::textEdited, this,
            [this, field](const QString &text) { controlTextDidChange(field, text); });
        // Fires on Return or when the focus leaves. The remote ID is checked as a whole only now,
        // since a half-typed ID would fail at every keystroke.
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (field == m_ui->instructorRemoteIdField)
                m_model->validateInstructorRemoteId(field->text());
            m_model->updateCreateButtonEnabledState();
        });
    }
    m_ui->institutionField->installEventFilter(this);
    connect(m_ui->iAgreeCheckboxButton, &QCheckBox::toggled, m_model.get(),
        &TWCreateAccountViewModel::setIAgreeCheckboxState);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->createButton, &QPushButton::clicked, this, &TWCreateAccountWindowController::create);
}

// Passes one edit on to the model. Any edit, in whichever field, first drops the error on show,
// and the Create button is judged again at the end, when the model has the new text.
void TWCreateAccountWindowController::controlTextDidChange(QLineEdit *field, const QString &text)
{
    m_model->clearError();
    if (field == m_ui->institutionField) {
        // Typing sets only the in-field text; in this class setInstitution is called for a picked
        // row alone.
        m_model->setInstitutionInField(text);
        // Only the text of a pause in typing is searched; emptying the field leaves a search already
        // waiting to run (its answer then finds the field changed).
        if (!text.isEmpty())
            m_searchTimer.start();
        else
            showInstitutionList(false);
    } else if (field == m_ui->firstNameField) {
        m_model->setFirstName(text);
    } else if (field == m_ui->lastNameField) {
        m_model->setLastName(text);
    } else if (field == m_ui->emailField) {
        m_model->setEmail(text);
    } else if (field == m_ui->passwordField) {
        m_model->setPassword(text);
    } else if (field == m_ui->confirmPasswordField) {
        m_model->setConfirmPassword(text);
    } else if (field == m_ui->instructorRemoteIdField) {
        // The validator lets in hexadecimal digits only, so upper-casing keeps the length and the
        // saved cursor position still fits. setText puts the cursor at the end: without restoring
        // it, typing "a" as the third of five characters would move the cursor from 3 to 5.
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = field->cursorPosition();
            field->setText(upper);
            field->setCursorPosition(cursor);
        }
        m_model->setInstructorRemoteId(upper);
    }
    m_model->updateCreateButtonEnabledState();
}

// Reads the field when the timer fires, not the text that started the timer.
void TWCreateAccountWindowController::institutionSearch()
{
    m_model->institutionSearch(m_ui->institutionField->text());
}

// The list is raised each time it opens, because it overlaps sibling widgets and the stacking
// order decides which of them is seen.
void TWCreateAccountWindowController::showInstitutionList(bool shown)
{
    m_institutionSearchListViewContainer->setVisible(shown);
    if (shown)
        m_institutionSearchListViewContainer->raise();
}

// setText does not emit textEdited, so the model is told of the pick directly and no new search
// starts. The institution is set before clearFocus, because losing the focus can emit
// editingFinished, which judges the Create button.
void TWCreateAccountWindowController::scrollListViewRowWasClicked(const QString &value)
{
    m_model->setInstitutionInField(value);
    m_ui->institutionField->setText(value);
    m_model->setInstitution(value);
    m_ui->institutionField->clearFocus();
    showInstitutionList(false);
    m_model->updateCreateButtonEnabledState();
}

void TWCreateAccountWindowController::scrollListViewHeightDidResize(double height)
{
    // The width stays as the constructor measured it; the fraction of the height is cut off, so
    // 65.9 becomes 65.
    m_institutionSearchListViewContainer->resize(m_institutionSearchListViewContainer->width(), int(height));
}

// Offers the institution field's key presses to the list first; a key the list handles is
// swallowed and never reaches the field. The type test comes before the cast, which is valid only
// for key events.
bool TWCreateAccountWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->institutionField && event->type() == QEvent::KeyPress
        && m_list->handleFieldKey(
            *static_cast<QKeyEvent *>(event), !m_institutionSearchListViewContainer->isHidden()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TWCreateAccountWindowController::create()
{
    showInstitutionList(false);
    m_model->createAccount();
}

// Gives null only for None. updateFromModel uses the result unchecked, so its loop must name real
// fields only, and a new field needs a case here and an entry there.
QLabel *TWCreateAccountWindowController::errorMark(TWCreateAccountViewModel::Field field) const
{
    using Field = TWCreateAccountViewModel::Field;
    switch (field) {
    case Field::Institution:
        return m_ui->institutionErrorMark;
    case Field::FirstName:
        return m_ui->firstNameErrorMark;
    case Field::LastName:
        return m_ui->lastNameErrorMark;
    case Field::Email:
        return m_ui->emailErrorMark;
    case Field::Password:
        return m_ui->passwordErrorMark;
    case Field::ConfirmPassword:
        return m_ui->confirmPasswordErrorMark;
    case Field::RemoteId:
        return m_ui->instructorRemoteErrorMark;
    case Field::None:
        break;
    }
    return nullptr;
}

// Repaints everything from the model, so it may run at any time and any number of times. The model
// names one error field, so at most one mark shows: an Email error shows emailErrorMark and hides
// the other six.
void TWCreateAccountWindowController::updateFromModel()
{
    using Field = TWCreateAccountViewModel::Field;
    const TWCreateAccountViewModel &model = *m_model;
    m_ui->errorLabel->setText(model.errorMessage());
    m_ui->errorLabel->setVisible(model.isError());
    for (Field field : { Field::Institution, Field::FirstName, Field::LastName, Field::Email, Field::Password,
             Field::ConfirmPassword, Field::RemoteId })
        errorMark(field)->setVisible(model.isError() && model.errorField() == field);
    m_ui->createButton->setEnabled(model.isCreateButtonEnabled());
    // Acts only when the two hidden flags differ, so repaints during a running request leave the
    // overlay alone.
    if (model.isProgressIndicatorHidden() != m_progressView->isHidden()) {
        m_progressView->setVisible(!model.isProgressIndicatorHidden());
        if (m_progressView->isVisible())
            m_progressView->raise();
    }
}

// QDialog's own reject hides the dialog without a close event, which would skip the work in
// closeEvent.
void TWCreateAccountWindowController::reject()
{
    close();
}

void TWCreateAccountWindowController::closeEvent(QCloseEvent *event)
{
    // The base closeEvent is not called, as it would call reject(), which here leads back to
    // close().
    event->accept();
    if (m_closed)
        return;
    // Set before the steps below, so that a second close, even one caused by them, returns early
    // and the callback runs only once.
    m_closed = true;
    TWWindowFrameMemory::saveFrame(this, this);
    NotificationCenter::defaultCenter().removeObserver(this);
    qCInfo(lcKeloAccount, "Account window closed%s", m_model->profileInfo() ? " with a new account" : "");
    // Closed with the account made but not its profile: nothing of it stays signed in behind the form.
    m_model->abandonAccountWithoutProfile();
    // Comes last, so the opener is told only after the observer is gone and an account without a
    // profile has been dealt with.
    if (m_onClose)
        m_onClose(m_model->profileInfo());
}
