/*
 * Runs the sign-in form from start-up to the hand-over to the dashboard, and again after sign-out.
 * The constructor builds the controls and binds them to the view model; attemptInitializeAutoLogin
 * then starts a sign-in or shows the form. The login model answers through the delegate methods: a
 * failure brings the form up with a message or asks the user in an alert, a success creates the
 * dashboard. The dashboard reports back in turn, and the window hides itself, or returns when
 * initialisation fails or the user logs out. Whether a dashboard is held decides how quitting,
 * reopening and closing are answered.
 */
#include "account/TWLoginWindowController.h"

#include "ui_TWLoginWindow.h"

#include "account/AccountLog.h"
#include "account/TWCreateAccountWindowController.h"
#include "account/TWPasswordRecoveryWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWWebLaunchService.h"
#include "widgets/TWBlockingOverlay.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWWindowFrameMemory.h"

#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"

#include "core/OutcomeUnknown.h"

#include "alerts/AlertPresenter.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The account windows' pictures live in the static library, where nothing else loads them.
static void initAccountResources()
{
    // The macro declares a function of the global namespace, so it cannot be used inside the
    // unnamed namespace below.
    Q_INIT_RESOURCE(account);
}

namespace {

QPixmap logoPixmap(const QSize &size, qreal ratio)
{
    // The pixmap is sized in device pixels but drawn in logical ones: a 64 by 64 logo at ratio 2
    // gets 128 by 128 pixels and still takes 64 by 64 on screen.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it is cleared before the logo is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(QStringLiteral(":/account/kelo_login_logo.svg")).render(&painter, QRectF(QPointF(), size));
    return pixmap;
}

} // namespace

TWLoginWindowController::TWLoginWindowController(LoginWindowMode mode, const QString &token,
    const MenuActions &actions, DashboardWindowFactory dashboardFactory, TWDependencyResolver &resolver)
    : m_mode(mode)
    , m_actions(actions)
    , m_dashboardFactory(std::move(dashboardFactory))
    , m_resolver(resolver)
    , m_ui(std::make_unique<Ui::TWLoginWindow>())
{
    setObjectName(QStringLiteral("TWLoginWindow"));
    setWindowTitle(QStringLiteral("KELO"));
    auto *central = new QWidget(this);
    m_ui->setupUi(central);
    setCentralWidget(central);
    // The token reaches the model in the web-launch mode only. The other modes differ in the flag:
    // AutoSignin passes true, Form passes false, and attemptInitializeAutoLogin later asks the
    // model which it got.
    if (mode == LoginWindowMode::WebLaunchToken)
        m_viewModel = std::make_unique<TWLoginViewModel>(token, this, resolver);
    else
        m_viewModel = std::make_unique<TWLoginViewModel>(mode == LoginWindowMode::AutoSignin, this, resolver);

    // Has to run before logoPixmap, which reads the logo from these resources.
    initAccountResources();
    m_ui->logoImage->setPixmap(logoPixmap(QSize(64, 64), devicePixelRatioF()));
    QFont title = m_ui->titleLabel->font();
    // Scales the form's own font, so a 12-point label becomes 18 points. The font must be sized in
    // points, as pointSizeF returns -1 for one sized in pixels.
    title.setPointSizeF(title.pointSizeF() * 1.5);
    title.setBold(true);
    m_ui->titleLabel->setFont(title);
    // A palette, not a style sheet: the first style sheet costs the window's start a millisecond.
    QPalette errorPalette = m_ui->errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    m_ui->errorLabel->setPalette(errorPalette);

    // The forgot-password link: plain small text that acts as a link.
    m_forgotPasswordHyperlink = new TWClickableTextField(QString::fromLatin1(kForgotPasswordText), central);
    m_forgotPasswordHyperlink->setObjectName(QStringLiteral("forgotPasswordHyperlink"));
    QFont small = m_forgotPasswordHyperlink->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_forgotPasswordHyperlink->setFont(small);
    m_forgotPasswordHyperlink->setEnabledAndColor(true);
    m_forgotPasswordHyperlink->setAction([this](TWClickableTextField *) { forgotPasswordPressed(); }, this);
    // The layout hands back the slot's own item, which is ours to delete with the slot.
    delete m_ui->optionsRow->replaceWidget(m_ui->forgotPasswordSlot, m_forgotPasswordHyperlink);
    // replaceWidget takes the placeholder out of the layout but leaves it a child of the form, so
    // it is deleted separately.
    delete m_ui->forgotPasswordSlot;
    m_ui->forgotPasswordSlot = nullptr;

    ApplicationMenu::addTo(menuBar(), actions);

    bindControls();
    // Comes after bindControls, because the button learns of a change through the connection made
    // there.
    m_viewModel->setIsSignInButtonEnabled(signInButtonShouldBeEnabled());
    setFixedSize(400, 460);
    m_ui->emailField->setFocus();
    qCInfo(lcKeloAccount, "Login window made: %s", qPrintable(modeText(mode)));
}

TWLoginWindowController::~TWLoginWindowController()
{
    // The account windows are given no parent here, so they are deleted by hand. The
    // create-account window's close callback also captures this object and must not outlive it.
    // Both pointers are QPointers, which are null once a closed window has deleted itself, so
    // nothing is deleted twice.
    if (m_createAccountWindow)
        delete m_createAccountWindow;
    if (m_forgotPasswordWindow)
        delete m_forgotPasswordWindow;
    qCInfo(lcKeloAccount, "Login window released");
}

QString TWLoginWindowController::modeText(LoginWindowMode mode)
{
    switch (mode) {
    case LoginWindowMode::WebLaunchToken:
        return QStringLiteral("Signing in with the web-launch token");
    case LoginWindowMode::AutoSignin:
        return QStringLiteral("Signing in with the remembered account");
    case LoginWindowMode::Form:
        break;
    }
    return QStringLiteral("Sign in with your e-mail address and password");
}

void TWLoginWindowController::bindControls()
{
    TWLoginViewModel *model = m_viewModel.get();
    // Model to controls.
    connect(model, &TWLoginViewModel::emailChanged, this, [this](const QString &email) {
        // Typing comes back here through textChanged and setEmail. The text is then equal already
        // and setText is skipped; calling it would move the cursor to the end in the middle of an
        // edit.
        if (m_ui->emailField->text() != email)
            m_ui->emailField->setText(email);
    });
    connect(model, &TWLoginViewModel::passwordChanged, this, [this](const QString &password) {
        if (m_ui->passwordField->text() != password)
            m_ui->passwordField->setText(password);
    });
    connect(model, &TWLoginViewModel::autoSignInChanged, m_ui->rememberMeCheckBox, &QCheckBox::setChecked);
    connect(model, &TWLoginViewModel::errorMessageChanged, m_ui->errorLabel, &QLabel::setText);
    connect(model, &TWLoginViewModel::isErrorChanged, this,
        [this](bool isError) { m_ui->errorLabel->setVisible(isError); });
    connect(
        model, &TWLoginViewModel::isSignInButtonEnabledChanged, m_ui->signInButton, &QPushButton::setEnabled);
    connect(model, &TWLoginViewModel::isProgressIndicatorHiddenChanged, this,
        [this](bool hidden) { showProgressIndicator(!hidden); });
    connect(model, &TWLoginViewModel::isBlockingOverlayHiddenChanged, this, [this](bool hidden) {
        // Made when first shown: the window's start does without it.
        if (m_overlay == nullptr && hidden)
            return;
        if (m_overlay == nullptr) {
            m_overlay = TWBlockingOverlay::createBlockingOverlayWithFrame(centralWidget()->rect());
            m_overlay->setObjectName(QStringLiteral("blockingOverlay"));
            m_overlay->setParent(centralWidget());
        }
        // Fitted again at each change, since the overlay is not in a layout and does not follow
        // the central widget's size.
        m_overlay->setGeometry(centralWidget()->rect());
        m_overlay->setVisible(!hidden);
        if (!hidden)
            m_overlay->raise();
    });
    // The connections report changes only, so the controls are given the present state once by
    // hand.
    m_ui->errorLabel->setVisible(model->isError());
    m_ui->signInButton->setEnabled(model->isSignInButtonEnabled());
    showProgressIndicator(!model->isProgressIndicatorHidden());
    // A cleared error gives its room back: the form closes up under the fields. The spinner keeps its
    // room beside the button, so that the button does not move.
    QSizePolicy keepSpinnerRoom = m_ui->progressIndicator->sizePolicy();
    keepSpinnerRoom.setRetainSizeWhenHidden(true);
    m_ui->progressIndicator->setSizePolicy(keepSpinnerRoom);

    // Controls to model.
    connect(m_ui->emailField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The view model is brought up to date first: signin sends its copies, not the fields'
        // text.
        m_viewModel->setEmail(text);
        controlTextDidChange();
    });
    connect(m_ui->passwordField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_viewModel->setPassword(text);
        controlTextDidChange();
    });
    connect(m_ui->rememberMeCheckBox, &QCheckBox::toggled, model, &TWLoginViewModel::setAutoSignIn);
    connect(m_ui->signInButton, &QPushButton::clicked, this, &TWLoginWindowController::signin);
    // Return in either field is the Sign in button, and does nothing while it is disabled.
    for (QLineEdit *field : { m_ui->emailField, m_ui->passwordField })
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (m_ui->signInButton->isEnabled())
                signin();
        });
    connect(m_ui->createAccountButton, &QPushButton::clicked, this,
        &TWLoginWindowController::createAccountButton);
}

void TWLoginWindowController::controlTextDidChange()
{
    // The first edit after a failure takes the message away, as it spoke of the earlier text.
    if (m_viewModel->isError())
        m_viewModel->setIsError(false);
    m_viewModel->setIsSignInButtonEnabled(signInButtonShouldBeEnabled());
}

bool TWLoginWindowController::signInButtonShouldBeEnabled() const
{
    // Reads the fields themselves and checks only that they are not empty: nothing is trimmed, so
    // a single space counts as filled in.
    return !m_ui->emailField->text().isEmpty() && !m_ui->passwordField->text().isEmpty();
}

void TWLoginWindowController::attemptInitializeAutoLogin()
{
    TWLoginModel *model = m_viewModel->getModel();
    qCInfo(lcKeloAccount, "Login window started: %s", qPrintable(modeText(m_mode)));
    // The two automatic starts leave the window off screen. It appears later if they fail, through
    // showInlineError or the choices in getProfileFailed.
    if (model->canAutoLogin())
        model->rememberMeAutoLogin();
    else if (model->canWebLaunch())
        model->webLaunchAutoLogin();
    else
        showWindow();
}

void TWLoginWindowController::showProgressIndicator(bool shown)
{
    m_ui->progressIndicator->setVisible(shown);
    if (shown)
        m_ui->progressIndicator->startAnimation();
    else
        m_ui->progressIndicator->stopAnimation();
}

void TWLoginWindowController::showWindow()
{
    // show does nothing for a window that is already visible, so raising and activating are needed
    // to bring it to the front.
    show();
    raise();
    activateWindow();
    qCInfo(lcKeloAccount, "Login window shown");
}

void TWLoginWindowController::signin()
{
    m_viewModel->setIsError(false);
    // Shows the spinner at once, without waiting for the model to report a running request. The
    // overlay is left to that report.
    m_viewModel->setIsProgressIndicatorHidden(false);
    m_viewModel->getModel()->requestLoginWithEmail(
        m_viewModel->email(), m_viewModel->password(), m_viewModel->autoSignIn());
}

void TWLoginWindowController::showInlineError(const QString &message)
{
    // The text is set before the flag, so the label never appears with the previous message.
    m_viewModel->setErrorMessage(message);
    m_viewModel->setIsError(true);
    // This is the window's own reset, which leaves the message and the typed text alone. The view
    // model's reset would clear the error just set.
    reset();
    showWindow();
}

void TWLoginWindowController::loginFailed(const VantryError &error)
{
    // Only code 400 is blamed on the e-mail address and password. Any other, such as 500 or the
    // incomplete-reply code 1, gives the connection message.
    showInlineError(
        QString::fromLatin1(error.code() == 400 ? kAccountNotFoundMessage : kCouldNotConnectMessage));
}

void TWLoginWindowController::autoLoginFailed(const VantryError &error)
{
    // "Try again" would be untrue of a link the service may have used up.
    showInlineError(QString::fromLatin1(
        OutcomeUnknown::isOutcomeUnknown(error) ? kAutoLoginUnknownMessage : kAutoLoginFailedMessage));
}

void TWLoginWindowController::getProfileFailed()
{
    Alert alert;
    alert.messageText = QString::fromLatin1(kLoginProblemMessage);
    alert.buttons = { QStringLiteral("Retry"), QStringLiteral("Log out"), QStringLiteral("Quit") };
    // The result is the index of the chosen button, so the cases must keep the order of the list
    // above: 0 is Retry, 1 is Log out.
    switch (AlertPresenter::current().runModal(alert)) {
    case 0:
        // Signed in already (remembered or web-launch start, or a password sign-in whose profile
        // failed): fetch the profile again rather than send the form, which may be empty.
        if (m_resolver.getCredentialService() != nullptr)
            m_viewModel->getModel()->getProfile();
        else
            signin();
        break;
    case 1:
        // Logging out here drops the stored credentials as well as the running service; a missing
        // storage service is passed over.
        if (const auto storage = m_resolver.getCredentialStorageService())
            storage->removeLoginCredentialsFromKeychain();
        m_resolver.endCredentialsService();
        reset();
        m_ui->emailField->setFocus();
        showWindow();
        break;
    // Quit is index 2, but any other result lands here too and also quits.
    default:
        if (m_actions.quit)
            m_actions.quit();
        break;
    }
}

void TWLoginWindowController::loggedInWithProfile(const KeloProfileV2Ptr &profile)
{
    // The credentials are cleared whether or not a dashboard could be made. Emptying them runs
    // through the bound fields, which also disables the sign-in button.
    showDashboardWithProfile(profile);
    m_viewModel->setEmail(QStringLiteral(""));
    m_viewModel->setPassword(QStringLiteral(""));
}

void TWLoginWindowController::showDashboardWithProfile(const KeloProfileV2Ptr &profile)
{
    std::optional<VantryID> startPoll;
    std::optional<VantryID> startQuiz;
    // Both tokens are taken before the factory is checked, so they are used up even when there is
    // no dashboard to open.
    if (const auto webLaunch = m_resolver.getWebLaunchService()) {
        startPoll = webLaunch->consumeStartPollToken();
        startQuiz = webLaunch->consumeStartQuizToken();
    }
    if (!m_dashboardFactory) {
        qCWarning(lcKeloAccount, "No dashboard to hand over to");
        return;
    }
    // A poll wins over a quiz: with both tokens the start is StartPoll with the poll's id, and the
    // quiz's is dropped. With neither, the start is Plain and the id passed on is empty.
    const DashboardStart start = startPoll ? DashboardStart::StartPoll
        : startQuiz                        ? DashboardStart::StartQuiz
                                           : DashboardStart::Plain;
    // The dashboard is stored before it is initialised, because it may report back during that
    // call and initializationCompleted returns at once when none is held.
    setDashboardWindowController(
        m_dashboardFactory(start, startPoll ? startPoll : startQuiz, this, m_resolver));
    if (m_dashboard != nullptr)
        m_dashboard->initializeWithProfile(profile);
}

void TWLoginWindowController::setDashboardWindowController(std::unique_ptr<DashboardWindow> dashboard)
{
    // A dashboard still held is destroyed right here by the assignment. One that may be on the
    // call stack has to go through releaseDashboard instead.
    m_dashboard = std::move(dashboard);
    if (m_dashboard == nullptr || m_dashboard->window() == nullptr)
        return;
    QWidget *window = m_dashboard->window();
    window->setGeometry(TWWindowFrameMemory::frameBasedFromParent(window, window, this));
}

void TWLoginWindowController::releaseDashboard()
{
    if (m_dashboard == nullptr)
        return;
    // A holder deleted by the event loop, so the dashboard goes after the call that signed out returns.
    struct Holder : QObject {
        std::unique_ptr<DashboardWindow> dashboard;
    };
    auto *holder = new Holder;
    // The move leaves m_dashboard null, so the other methods act as signed out at once, while the
    // object itself lives until the holder is deleted.
    holder->dashboard = std::move(m_dashboard);
    holder->deleteLater();
}

void TWLoginWindowController::initializationCompleted()
{
    if (m_dashboard == nullptr)
        return;
    if (QWidget *window = m_dashboard->window()) {
        // The dashboard comes up before this window hides, so the screen is not left empty in
        // between.
        window->show();
        window->raise();
        window->activateWindow();
    }
    // Hidden rather than closed or deleted, since onLogout shows the same window again.
    hide();
    m_viewModel->reset();
    reset();
}

void TWLoginWindowController::initializationFailed()
{
    // Released before the alert, so a call that arrives while the alert is open, such as a reopen,
    // already finds no dashboard.
    releaseDashboard();
    Alert alert;
    alert.messageText = QString::fromLatin1(kLoginProblemMessage);
    alert.buttons = { QStringLiteral("OK") };
    AlertPresenter::current().runModal(alert);
    // After a remembered or web-launch start nothing else is on screen: the form is the way on.
    if (!isVisible()) {
        reset();
        showWindow();
    }
}

void TWLoginWindowController::onLogout()
{
    // The caller is the dashboard, hence the delayed release. Only the window's side of signing
    // out happens here; the credentials are not touched.
    releaseDashboard();
    m_viewModel->reset();
    reset();
    m_ui->emailField->setFocus();
    showWindow();
}

void TWLoginWindowController::reset()
{
    // Ends the busy look and nothing else: the typed text, the check box and the error stay,
    // unlike after the view model's reset. A later request count from the model sets both values
    // again.
    m_viewModel->setIsProgressIndicatorHidden(true);
    m_viewModel->setIsBlockingOverlayHidden(true);
}

void TWLoginWindowController::isMoviraGatewayConnectedUpdated(bool connected)
{
    if (m_dashboard != nullptr)
        m_dashboard->isMoviraGatewayConnectedUpdated(connected);
}

bool TWLoginWindowController::applicationShouldTerminate()
{
    // Without a dashboard there is nothing to ask, and the application may quit.
    return m_dashboard == nullptr || m_dashboard->applicationShouldTerminate();
}

void TWLoginWindowController::endLiveSessionForTermination(const std::function<void()> &done)
{
    // The callback has to be run on either path. Without a dashboard it runs at once, before this
    // method returns; otherwise the dashboard takes it over.
    if (m_dashboard != nullptr)
        m_dashboard->endLiveSessionForTermination(done);
    else
        done();
}

bool TWLoginWindowController::handlesApplicationReopen()
{
    if (m_dashboard != nullptr)
        return m_dashboard->handlesApplicationReopen();
    showWindow();
    return true;
}

void TWLoginWindowController::performClose()
{
    // Set before close, because closeEvent runs inside that call and would otherwise quit the
    // application. It is not cleared afterwards, so a window closed this way does not quit on a
    // later close either.
    m_closingForReplacement = true;
    close();
}

void TWLoginWindowController::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_viewModel->isError())
        m_viewModel->setIsError(false);
    reset();
    // Closing the form by hand, with nothing else open, is quitting the application.
    if (m_dashboard == nullptr && !m_closingForReplacement && m_actions.quit)
        m_actions.quit();
}

void TWLoginWindowController::forgotPasswordPressed()
{
    // One recovery window at a time: a second click raises the open one. Deletion on close clears
    // the QPointer, so a click after that makes a new window.
    if (m_forgotPasswordWindow) {
        m_forgotPasswordWindow->raise();
        return;
    }
    m_forgotPasswordWindow = new TWPasswordRecoveryWindowController(m_resolver);
    m_forgotPasswordWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the login form for as long as the recovery window is open.
    m_forgotPasswordWindow->setWindowModality(Qt::ApplicationModal);
    m_forgotPasswordWindow->setGeometry(
        TWWindowFrameMemory::frameBasedFromParent(m_forgotPasswordWindow, m_forgotPasswordWindow, this));
    m_forgotPasswordWindow->show();
}

void TWLoginWindowController::createAccountButton()
{
    if (m_createAccountWindow) {
        m_createAccountWindow->raise();
        return;
    }
    auto *window = new TWCreateAccountWindowController(m_resolver);
    // Set through the concrete type, as the member below is a plain QWidget pointer without
    // setOnClose.
    window->setOnClose([this](const KeloProfileV2Ptr &profile) { createAccountWindowWillClose(profile); });
    m_createAccountWindow = window;
    m_createAccountWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_createAccountWindow->setGeometry(
        TWWindowFrameMemory::frameBasedFromParent(m_createAccountWindow, m_createAccountWindow, this));
    // Unlike password recovery, this takes the login window off screen; the close callback is what
    // leads back to it or on to the dashboard.
    hide();
    m_createAccountWindow->show();
    m_createAccountWindow->raise();
    m_createAccountWindow->activateWindow();
}

void TWLoginWindowController::createAccountWindowWillClose(const KeloProfileV2Ptr &profile)
{
    // Cleared by hand because the closing window may not be deleted yet, and the QPointer would
    // still lead to it.
    m_createAccountWindow = nullptr;
    // The new account is signed in already: its dashboard opens as after a sign-in.
    if (profile != nullptr) {
        // The login window stays hidden meanwhile. If the dashboard fails to initialise,
        // initializationFailed sees that and shows the form.
        showDashboardWithProfile(profile);
        return;
    }
    m_viewModel->reset();
    m_ui->emailField->setFocus();
    showWindow();
}
