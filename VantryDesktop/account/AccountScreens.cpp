// The account windows' entries in the screenshot gallery. The login window: the empty form, filled in,
// at work with the spinner and overlay, with each inline error. The account-creation window: empty, with
// the institution list open, filled in, with two passwords that differ, with a typed institution.
#include "account/TWCreateAccountWindowController.h"
#include "account/TWLoginWindowController.h"

#include "gallery/ScreenGallery.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

std::unique_ptr<TWLoginWindowController> loginWindow(
    const std::function<void(TWLoginWindowController &)> &state)
{
    auto window = std::make_unique<TWLoginWindowController>(LoginWindowMode::Form, QString(),
        TWLoginWindowController::MenuActions {}, DashboardWindowFactory {}, ScreenGallery::resolver());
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

// The account-creation window in a state; the fields are typed into as a user would.
std::unique_ptr<TWCreateAccountWindowController> createAccountWindow(
    const std::function<void(TWCreateAccountWindowController &)> &state)
{
    auto window = std::make_unique<TWCreateAccountWindowController>(ScreenGallery::resolver());
    if (state)
        state(*window);
    return window;
}

void typeInto(TWCreateAccountWindowController &window, const char *field, const QString &text)
{
    auto *edit = window.findChild<QLineEdit *>(QString::fromLatin1(field));
    edit->setText(text);
    emit edit->textEdited(text);
}

void showInstitutions(TWCreateAccountWindowController &window)
{
    typeInto(window, "institutionField", QStringLiteral("Univ"));
    window.model()->setInstitutions(JsonList::create({
        JsonDict::create({ { QStringLiteral("name"), QStringLiteral("University of Aberdeen") },
            { QStringLiteral("id"), QStringLiteral("1") } }),
        JsonDict::create({ { QStringLiteral("name"), QStringLiteral("University of Bergen") },
            { QStringLiteral("id"), QStringLiteral("2") } }),
        JsonDict::create({ { QStringLiteral("name"), QStringLiteral("University of Coimbra") },
            { QStringLiteral("id"), QStringLiteral("3") } }),
    }));
    emit window.model()->autoCompletionsChanged();
}

void fillAccount(TWCreateAccountWindowController &window)
{
    showInstitutions(window);
    window.scrollListViewRowWasClicked(QStringLiteral("University of Bergen"));
    typeInto(window, "firstNameField", QStringLiteral("Grace"));
    typeInto(window, "lastNameField", QStringLiteral("Hopper"));
    typeInto(window, "emailField", QStringLiteral("grace@kelo.local"));
    typeInto(window, "passwordField", QStringLiteral("compiler"));
    typeInto(window, "confirmPasswordField", QStringLiteral("compiler"));
    typeInto(window, "instructorRemoteIdField", QStringLiteral("a1b2c3d0"));
    window.findChild<QCheckBox *>(QStringLiteral("iAgreeCheckboxButton"))->setChecked(true);
}

const ScreenGallery::Registration createEmpty(
    QStringLiteral("TWCreateAccountWindow"), QStringLiteral("empty"), [] { return createAccountWindow({}); });
const ScreenGallery::Registration createInstitutions(QStringLiteral("TWCreateAccountWindow"),
    QStringLiteral("institution-list"), [] { return createAccountWindow(showInstitutions); });
const ScreenGallery::Registration createFilled(QStringLiteral("TWCreateAccountWindow"),
    QStringLiteral("filled"), [] { return createAccountWindow(fillAccount); });
const ScreenGallery::Registration createFieldError(
    QStringLiteral("TWCreateAccountWindow"), QStringLiteral("passwords-differ"), [] {
        return createAccountWindow([](TWCreateAccountWindowController &window) {
            fillAccount(window);
            typeInto(window, "confirmPasswordField", QStringLiteral("compilers"));
            window.model()->validate();
            window.model()->updateCreateButtonEnabledState();
        });
    });
const ScreenGallery::Registration createTypedInstitution(
    QStringLiteral("TWCreateAccountWindow"), QStringLiteral("institution-not-picked"), [] {
        return createAccountWindow([](TWCreateAccountWindowController &window) {
            fillAccount(window);
            typeInto(window, "institutionField", QStringLiteral("University of Nowhere"));
            window.model()->validate();
            window.model()->updateCreateButtonEnabledState();
        });
    });
} // namespace
