// The preferences window's entries in the screenshot gallery: as it opens in production, with the local
// service chosen, and with a typed address it refuses.
#include "preferences/TWPreferencesWindowController.h"

#include "frame/TWDependencyResolver.h"
#include "gallery/ScreenGallery.h"

#include "defaults/UserDefaults.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// Production, with the credentials file and the defaults in a folder of the gallery's own (never written).
struct GalleryServices {
    GalleryServices()
        : defaults(folder.filePath(QStringLiteral("defaults.conf")))
    {
        const ServerEnvironment production = ServerEnvironments::production();
        resolver.initWithKeloServicesWithCurrentServer(production.server, production.searchServer,
            production.ltiServer, production.webInstructorLaunch,
            folder.filePath(QStringLiteral("account.credentials")), std::nullopt);
    }
    QTemporaryDir folder;
    UserDefaults defaults;
    TWDependencyResolver resolver;
};

std::unique_ptr<TWPreferencesWindowController> preferencesWindow(
    const std::function<void(TWPreferencesWindowController &)> &state = {})
{
    static GalleryServices services;
    auto window = std::make_unique<TWPreferencesWindowController>(services.resolver, services.defaults);
    if (state)
        state(*window);
    return window;
}

const ScreenGallery::Registration production(
    QStringLiteral("TWPreferencesWindow"), QStringLiteral("production"), [] { return preferencesWindow(); });
const ScreenGallery::Registration localhost(
    QStringLiteral("TWPreferencesWindow"), QStringLiteral("localhost"), [] {
        return preferencesWindow([](TWPreferencesWindowController &window) {
            window.findChild<QRadioButton *>(QStringLiteral("localhostButton"))->click();
        });
    });
const ScreenGallery::Registration refused(
    QStringLiteral("TWPreferencesWindow"), QStringLiteral("custom-address-refused"), [] {
        return preferencesWindow([](TWPreferencesWindowController &window) {
            const QString typed = QStringLiteral("ftp://files.example.invalid/");
            window.customServerPathField()->setText(typed);
            window.model()->setServerSetting(typed);
            window.save();
        });
    });

} // namespace
