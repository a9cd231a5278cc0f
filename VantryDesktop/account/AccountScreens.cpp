// The account windows' entries in the screenshot gallery. The login window: the empty form, filled in,
// at work with the spinner and overlay, with each inline error. The account-creation window: empty, with
// the institution list open, filled in, with two passwords that differ, with a typed institution. The
// password-recovery window: empty, with each message, and its confirmation page. The change-password window:
// empty, filled in, with the passwords that differ, with the service's refusal at a field, and offline.
#include "account/TWCreateAccountWindowController.h"
#include "account/TWLoginWindowController.h"
#include "account/TWPasswordEditWindowController.h"
#include "account/TWPasswordRecoveryWindowController.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Makes a login window in form mode with default-made menu actions and dashboard factory, then
// lets state bring it into the condition to be pictured.
std::unique_ptr<TWLoginWindowController> loginWindow(
    const std::function<void(TWLoginWindowController &)> &state)
{
    auto window = std::make_unique<TWLoginWindowController>(LoginWindowMode::Form, QString(),
        TWLoginWindowController::MenuActions {}, DashboardWindowFactory {}, ScreenGallery::resolver());
    // An entry that passes {} gives an empty std::function, and calling that would throw.
    if (state)
        state(*window);
    return window;
}

// The fields are found by object name, so renaming one in the window means renaming it here too.
void fill(TWLoginWindowController &window)
{
    window.findChild<QLineEdit *>(QStringLiteral("emailField"))
        ->setText(QStringLiteral("instructor@kelo.local"));
    window.findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("kelo-local"));
}

// The form is filled first, as an error follows an attempt to sign in. The message is set before
// the flag, so that the flag is not raised here over a text still missing.
void showError(TWLoginWindowController &window, const char *message)
{
    fill(window);
    window.viewModel()->setErrorMessage(QString::fromLatin1(message));
    window.viewModel()->setIsError(true);
}

// Each entry gives a window name, a state name and a function that builds the window. These
// constants are constructed during static initialisation, normally before main(), when there is no
// QApplication yet for a widget to live in; the function lets the building wait.
const ScreenGallery::Registration empty(
    QStringLiteral("TWLoginWindow"), QStringLiteral("empty"), [] { return loginWindow({}); });
const ScreenGallery::Registration filled(
    QStringLiteral("TWLoginWindow"), QStringLiteral("filled"), [] { return loginWindow(fill); });
const ScreenGallery::Registration signingIn(
    QStringLiteral("TWLoginWindow"), QStringLiteral("signing-in"), [] {
        return loginWindow([](TWLoginWindowController &window) {
            fill(window);
            // One request counts as under way, though this entry starts none itself, and nothing
            // here lowers the count again, so the window stays in its working state.
            window.viewModel()->networkRequestCountUpdated(1);
        });
    });
const ScreenGallery::Registration accountNotFound(
    QStringLiteral("TWLoginWindow"), QStringLiteral("account-not-found"), [] {
        // The text is the shared constant and not a copy, so the picture follows a change of
        // wording. The same holds for the three entries after this one.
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
const ScreenGallery::Registration tokenUnanswered(
    QStringLiteral("TWLoginWindow"), QStringLiteral("web-launch-unanswered"), [] {
        return loginWindow(
            [](TWLoginWindowController &window) { showError(window, kAutoLoginUnknownMessage); });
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

// Puts text into a field and tells its listeners that a user did it; the field is found by object
// name.
void typeInto(TWCreateAccountWindowController &window, const char *field, const QString &text)
{
    auto *edit = window.findChild<QLineEdit *>(QString::fromLatin1(field));
    edit->setText(text);
    // QLineEdit sends textEdited only for a user's editing, not for setText, so without this line
    // code that listens for typing would miss the new text.
    emit edit->textEdited(text);
}

// Types the start of a name and then puts three results into the model by hand, so the picture
// does not depend on a service's answer.
void showInstitutions(TWCreateAccountWindowController &window)
{
    typeInto(window, "institutionField", QStringLiteral("Univ"));
    window.model()->setInstitutions(JsonList::create({
        JsonDict::create(
            { { QStringLiteral("name"), GalleryText::outside(QStringLiteral("University of Aberdeen")) },
                { QStringLiteral("id"), QStringLiteral("1") } }),
        JsonDict::create(
            { { QStringLiteral("name"), GalleryText::outside(QStringLiteral("University of Bergen")) },
                { QStringLiteral("id"), QStringLiteral("2") } }),
        JsonDict::create(
            { { QStringLiteral("name"), GalleryText::outside(QStringLiteral("University of Coimbra")) },
                { QStringLiteral("id"), QStringLiteral("3") } }),
    }));
    // Emitted by hand after the list is in place, so that listeners who read the model on this
    // signal find the new entries.
    emit window.model()->autoCompletionsChanged();
}

// Fills in the complete form. The error states below start from it and then change one field, so
// that the picture shows one problem at a time.
void fillAccount(TWCreateAccountWindowController &window)
{
    showInstitutions(window);
    // The row is named by its text, here that of the second entry, with id "2". showInstitutions
    // has to come first, as it supplies the list.
    window.scrollListViewRowWasClicked(QStringLiteral("University of Bergen"));
    typeInto(window, "firstNameField", QStringLiteral("Grace"));
    typeInto(window, "lastNameField", QStringLiteral("Hopper"));
    typeInto(window, "emailField", QStringLiteral("grace@kelo.local"));
    // Both password fields get the same text; the passwords-differ entry relies on this when it
    // changes only the second.
    typeInto(window, "passwordField", QStringLiteral("compiler"));
    typeInto(window, "confirmPasswordField", QStringLiteral("compiler"));
    typeInto(window, "instructorRemoteIdField", QStringLiteral("a1b2c3d0"));
    // setChecked sends toggled when the state changes but not clicked, so a listener for clicks
    // alone would not notice.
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
            // One letter more than the "compiler" that fillAccount typed into both fields, so only
            // the confirmation is off.
            typeInto(window, "confirmPasswordField", QStringLiteral("compilers"));
            // The check runs before the button is brought up to date, so that the button can
            // reflect its result; the other order would leave it at the state from before the
            // check.
            window.model()->validate();
            window.model()->updateCreateButtonEnabledState();
        });
    });
const ScreenGallery::Registration createTypedInstitution(
    QStringLiteral("TWCreateAccountWindow"), QStringLiteral("institution-not-picked"), [] {
        return createAccountWindow([](TWCreateAccountWindowController &window) {
            fillAccount(window);
            // Typed over the institution picked in fillAccount, and matching none of the three
            // entries in the list, so the field no longer holds a picked name.
            typeInto(window, "institutionField", QStringLiteral("University of Nowhere"));
            window.model()->validate();
            window.model()->updateCreateButtonEnabledState();
        });
    });

// The recovery window with the address typed and then, if given, one step.
std::unique_ptr<QWidget> recoveryWindow(
    const QString &email, const std::function<void(TWPasswordRecoveryWindowController &)> &state)
{
    // Kept under its own type while state works on it; the return then turns it into a plain
    // QWidget pointer, which still deletes it properly through QWidget's virtual destructor.
    auto window = std::make_unique<TWPasswordRecoveryWindowController>(ScreenGallery::resolver());
    window->emailField()->setText(email);
    // Sent for an empty address too: setText on a field that is already empty changes nothing and
    // sends no textChanged, while this signal still goes out.
    emit window->emailField()->textEdited(email);
    if (state)
        state(*window);
    return window;
}

// Wraps the model's check as a function of the window, the form recoveryWindow takes, so that two
// entries can share it.
void validate(TWPasswordRecoveryWindowController &window)
{
    window.model()->validateEmail();
}

const ScreenGallery::Registration recoveryEmpty(QStringLiteral("TWPasswordRecoveryWindow"),
    QStringLiteral("empty"), [] { return recoveryWindow(QString(), {}); });
// Differs from the entry above only in the validate step: the same empty address, but now checked.
const ScreenGallery::Registration recoveryRequired(QStringLiteral("TWPasswordRecoveryWindow"),
    QStringLiteral("email-required"), [] { return recoveryWindow(QString(), validate); });
const ScreenGallery::Registration recoveryInvalid(QStringLiteral("TWPasswordRecoveryWindow"),
    QStringLiteral("not-a-valid-address"),
    [] { return recoveryWindow(QStringLiteral("ada@example"), validate); });
const ScreenGallery::Registration recoverySent(
    QStringLiteral("TWPasswordRecoveryWindow"), QStringLiteral("sent"), [] {
        return recoveryWindow(
            QStringLiteral("ada@example.edu"), [](TWPasswordRecoveryWindowController &window) {
                // The confirmation page is brought up by swapping the two views directly, so no
                // recovery request has to succeed. Hiding comes first, so that the two are not
                // both shown in between.
                window.preSentView()->hide();
                window.postSentView()->show();
            });
    });

// The change-password window, typed into; its controller goes with the window.
std::unique_ptr<QWidget> passwordWindow(const QString &old, const QString &updated, const QString &confirm,
    const std::function<void(TWPasswordEditWindowController &)> &state)
{
    // The controller is made without a parent and is not itself the widget returned, so its
    // lifetime is tied to the window's further down.
    auto *controller = new TWPasswordEditWindowController(ScreenGallery::resolver());
    // The fields are filled in the order old, new, confirmation. As in typeInto, textEdited is
    // emitted by hand because setText does not send it.
    for (const auto &[field, text] :
        { std::pair { controller->password(), old }, std::pair { controller->updatedPassword(), updated },
            std::pair { controller->confirmPassword(), confirm } }) {
        field->setText(text);
        emit field->textEdited(text);
    }
    // Runs while the controller is still at hand; the caller gets the window alone.
    if (state)
        state(*controller);
    std::unique_ptr<QWidget> window(controller->window());
    // The returned pointer owns the window, and the window's end releases the controller.
    // deleteLater puts that off until the event loop runs again, because destroyed is sent while
    // the window is still being taken down.
    QObject::connect(window.get(), &QObject::destroyed, controller, &QObject::deleteLater);
    return window;
}

const ScreenGallery::Registration passwordEmpty(QStringLiteral("TWPasswordEditWindow"),
    QStringLiteral("empty"), [] { return passwordWindow(QString(), QString(), QString(), {}); });
// The new password and its confirmation are the same, and no step follows, so this is the form
// just before it is submitted.
const ScreenGallery::Registration passwordFilled(
    QStringLiteral("TWPasswordEditWindow"), QStringLiteral("filled"), [] {
        return passwordWindow(
            QStringLiteral("kelo-local"), QStringLiteral("new-secret"), QStringLiteral("new-secret"), {});
    });
const ScreenGallery::Registration passwordsDiffer(
    QStringLiteral("TWPasswordEditWindow"), QStringLiteral("passwords-differ"), [] {
        // The confirmation differs from the new password only in the case of its last letter, so
        // only a case-sensitive comparison tells them apart. changePassword() is called here,
        // whereas the two entries below set their error by hand.
        return passwordWindow(QStringLiteral("kelo-local"), QStringLiteral("new-secret"),
            QStringLiteral("new-secreT"),
            [](TWPasswordEditWindowController &controller) { controller.changePassword(); });
    });
const ScreenGallery::Registration passwordWrongOld(
    QStringLiteral("TWPasswordEditWindow"), QStringLiteral("wrong-old-password"), [] {
        return passwordWindow(QStringLiteral("kelo"), QStringLiteral("new-secret"),
            QStringLiteral("new-secret"), [](TWPasswordEditWindowController &controller) {
                // Stands in for the service's refusal, with no request made: the error is placed
                // using the old-password field's geometry, which is relative to that field's
                // parent.
                controller.moveErrorRectToFrame(
                    controller.password()->geometry(), QStringLiteral("The current password is wrong."));
                // Set by hand, since this entry does not go through changePassword().
                controller.changePasswordButton()->setEnabled(false);
            });
    });
const ScreenGallery::Registration passwordOffline(
    QStringLiteral("TWPasswordEditWindow"), QStringLiteral("could-not-connect"), [] {
        return passwordWindow(QStringLiteral("kelo-local"), QStringLiteral("new-secret"),
            QStringLiteral("new-secret"), [](TWPasswordEditWindowController &controller) {
                // A failed connection belongs to no single field, so the message is given without
                // a frame, unlike in the entry above.
                controller.setError(QString::fromLatin1(kPasswordChangeCouldNotConnectMessage));
                controller.changePasswordButton()->setEnabled(false);
            });
    });
} // namespace
