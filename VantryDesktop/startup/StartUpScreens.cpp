// The frame's entries in the screenshot gallery.
#include "gallery/ScreenGallery.h"
#include "startup/DesktopApplication.h"
#include "startup/TWSplashScreenWindowController.h"

namespace {

const ScreenGallery::Registration splashChecking(QStringLiteral("TWSplashScreenWindow"),
    QStringLiteral("checking"), [] { return std::make_unique<TWSplashScreenWindowController>(); });

// Quitting while the service has not confirmed a session's end.
const ScreenGallery::Registration quitNotConfirmed(
    QStringLiteral("TWAlertPresenter"), QStringLiteral("quit-not-confirmed"), [] {
        // Sized to its text as the presenter sizes it: the window's own size cuts a long list of changes.
        DesktopApplication::NotConfirmed open;
        open.sessionEnd = true;
        open.changes = { QStringLiteral("end question") };
        return ScreenGallery::presentedAlert(DesktopApplication::notConfirmedAlert(open));
    });

} // namespace
