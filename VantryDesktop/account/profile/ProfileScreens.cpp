// The profile's entries in the screenshot gallery. The profile panel: with every row filled, and without a
// remote ID (its link). The profile editor: as it opens, with the institution list under its field, with each
// of its messages (an unpicked institution, a bad remote ID, the service's refusal, no connection), and
// saving.
#include "account/profile/TWProfileEditWindowController.h"
#include "account/profile/TWProfileView.h"
#include "widgets/TWProgressIndicatorView.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The remote ID is the only value the two panel pictures vary. The null fifth argument is the
// institution's ID, so the panel gets a name without an ID.
std::unique_ptr<QWidget> panel(const QString &remoteId)
{
    auto view = std::make_unique<TWProfileView>(QRect(0, 0, 824, 520));
    view->setObjectName(QStringLiteral("manageProfileView"));
    // The fill takes its colour from the palette's Window role, so the white set below replaces
    // the style's own window colour in the picture.
    view->setAutoFillBackground(true);
    QPalette white = view->palette();
    white.setColor(QPalette::Window, Qt::white);
    view->setPalette(white);
    view->refreshProfile(GalleryText::outside(QStringLiteral("Ada")),
        GalleryText::outside(QStringLiteral("Lovelace")),
        GalleryText::outside(QStringLiteral("ada@kelo.local")), remoteId, QString(),
        GalleryText::outside(QStringLiteral("University of Bergen")));
    view->show();
    return view;
}

// The registrations are constants at namespace scope, built before main() runs. They may hold only
// a function that makes the widget, because a QWidget can't be made before the application object
// exists.
const ScreenGallery::Registration panelFilled(QStringLiteral("TWProfileView"), QStringLiteral("filled"),
    [] { return panel(QStringLiteral("0A0B0C0D")); });
const ScreenGallery::Registration panelNoRemote(
    QStringLiteral("TWProfileView"), QStringLiteral("no-remote-id"), [] { return panel(QString()); });

// Builds the editor, lets state bring it into the wanted condition, and hands over its window
// alone. An empty state is allowed and leaves the editor as it opens.
std::unique_ptr<QWidget> editor(const std::function<void(TWProfileEditWindowController &)> &state)
{
    auto *controller = new TWProfileEditWindowController(ScreenGallery::resolver(),
        GalleryText::outside(QStringLiteral("University of Bergen")),
        QStringLiteral("5D0C6E4A-1B2F-4A3C-9D8E-7F6A5B4C3D2E"), GalleryText::outside(QStringLiteral("Ada")),
        GalleryText::outside(QStringLiteral("Lovelace")),
        GalleryText::outside(QStringLiteral("ada@kelo.local")), QString());
    if (state)
        state(*controller);
    std::unique_ptr<QWidget> window(controller->window());
    // Guarded as the profile opens it (TWAccountProfileController).
    TWUnsavedTextRegistry::guardForm(window.get());
    // The caller owns only the window, so the controller's life is tied to it here. deleteLater
    // keeps the controller until the event loop runs again, after the window's destruction has
    // finished.
    QObject::connect(window.get(), &QObject::destroyed, controller, &QObject::deleteLater);
    return window;
}

// Stands in for a user's typing. setText() does not emit textEdited, the signal the controller
// listens to, so without the explicit emit the model would keep the old text.
void type(QLineEdit *field, const QString &text)
{
    field->setText(text);
    emit field->textEdited(text);
}

const ScreenGallery::Registration editorOpen(
    QStringLiteral("TWProfileEditWindow"), QStringLiteral("open"), [] { return editor({}); });
const ScreenGallery::Registration editorList(
    QStringLiteral("TWProfileEditWindow"), QStringLiteral("institution-list"), [] {
        return editor([](TWProfileEditWindowController &window) {
            type(window.institutionNameField(), QStringLiteral("Uni"));
            // The rows go straight into the model, so the list needs no answer from the service.
            window.model()->setInstitutionSearchList(JsonList::create({
                JsonDict::create({ { QStringLiteral("name"),
                    GalleryText::outside(QStringLiteral("University of Bergen")) } }),
                JsonDict::create({ { QStringLiteral("name"),
                    GalleryText::outside(QStringLiteral("University of Oslo")) } }),
                JsonDict::create({ { QStringLiteral("name"),
                    GalleryText::outside(QStringLiteral("University of Tromsø")) } }),
            }));
        });
    });
const ScreenGallery::Registration editorNewInstitution(
    QStringLiteral("TWProfileEditWindow"), QStringLiteral("new-institution"), [] {
        return editor([](TWProfileEditWindowController &window) {
            // This differs from "University of Bergen", the name the editor was opened with, so
            // save() stops at the institution check and sends nothing.
            type(window.institutionNameField(), QStringLiteral("Bergen Polytechnic"));
            window.save();
        });
    });
const ScreenGallery::Registration editorBadRemote(
    QStringLiteral("TWProfileEditWindow"), QStringLiteral("invalid-remote-id"), [] {
        return editor([](TWProfileEditWindowController &window) {
            // Eight characters fill the field to its limit. save() checks the remote ID before the
            // institution and returns before any update starts.
            type(window.instructorRemoteIDField(), QStringLiteral("12345678"));
            window.save();
        });
    });
const ScreenGallery::Registration editorRefused(
    QStringLiteral("TWProfileEditWindow"), QStringLiteral("email-refused"), [] {
        return editor([](TWProfileEditWindowController &window) {
            // Places the message the way profileUpdateFailed() does for a refusal that names the
            // email, with no request behind it.
            window.moveErrorRectToFrame(
                window.emailField()->geometry(), QStringLiteral("Email address already in use."));
        });
    });
const ScreenGallery::Registration editorOffline(
    QStringLiteral("TWProfileEditWindow"), QStringLiteral("could-not-connect"), [] {
        return editor([](TWProfileEditWindowController &window) {
            window.setError(QString::fromLatin1(kProfileCouldNotConnectMessage));
        });
    });
// Nothing is being sent, so nothing calls blockUI(false) and the progress indicator stays. The
// window ignores close events in this state, but deleting it still works.
const ScreenGallery::Registration editorSaving(QStringLiteral("TWProfileEditWindow"),
    QStringLiteral("saving"),
    [] { return editor([](TWProfileEditWindowController &window) { window.blockUI(true); }); });

} // namespace
