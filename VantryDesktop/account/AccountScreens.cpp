// The login window's entries in the screenshot gallery: the empty form, filled in, at work with the
// spinner and overlay, with each inline error, and the window after sign-in.
#include "account/TWLoginWindowController.h"

#include "frame/TWDependencyResolver.h"
#include "gallery/ScreenGallery.h"

#include <QLineEdit>

namespace {

TWDependencyResolver &galleryResolver()
{
    static TWDependencyResolver resolver;
    return resolver;
}

std::unique_ptr<TWLoginWindowController> loginWindow(
    const std::function<void(TWLoginWindowController &)> &state)
{
    auto window = std::make_unique<TWLoginWindowController>(LoginWindowMode::Form, QString(),
        TWLoginWindowController::MenuActions {}, DashboardWindowFactory {}, galleryResolver());
    if (state)
        state(*window);
    return window;
}

void fill(TWLoginWindowController &window)
{
    window.findChild<QLineEdit *>(QStringLiteral("emailField"))
        ->setText(QStringLiteral("instructor@kelo.local"));
    window.findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("kelo-local"));
}

void showError(TWLoginWindowController &window, const char *message)
{
    fill(window);
    window.viewModel()->setErrorMessage(QString::fromLatin1(message));
    window.viewModel()->setIsError(true);
}

const ScreenGallery::Registration empty(
    QStringLiteral("TWLoginWindow"), QStringLiteral("empty"), [] { return loginWindow({}); });
const ScreenGallery::Registration filled(
    QStringLiteral("TWLoginWindow"), QStringLiteral("filled"), [] { return loginWindow(fill); });
const ScreenGallery::Registration signingIn(
    QStringLiteral("TWLoginWindow"), QStringLiteral("signing-in"), [] {
        return loginWindow([](TWLoginWindowController &window) {
            fill(window);
            window.viewModel()->networkRequestCountUpdated(1);
        });
    });
const ScreenGallery::Registration accountNotFound(
    QStringLiteral("TWLoginWindow"), QStringLiteral("account-not-found"), [] {
        return loginWindow(
            [](TWLoginWindowController &window) { showError(window, kAccountNotFoundMessage); });
    });
const ScreenGallery::Registration couldNotConnect(
    QStringLiteral("TWLoginWindow"), QStringLiteral("could-not-connect"), [] {
        return loginWindow(
            [](TWLoginWindowController &window) { showError(window, kCouldNotConnectMessage); });
    });
const ScreenGallery::Registration tokenFailed(
    QStringLiteral("TWLoginWindow"), QStringLiteral("web-launch-failed"), [] {
        return loginWindow(
            [](TWLoginWindowController &window) { showError(window, kAutoLoginFailedMessage); });
    });

} // namespace
