// The frame's entries in the screenshot gallery.
#include "gallery/ScreenGallery.h"
#include "startup/DesktopApplication.h"
#include "startup/TWSplashScreenWindowController.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"

#include "alerts/AlertPresenter.h"

#include <QDialog>

namespace {

const ScreenGallery::Registration splashChecking(QStringLiteral("TWSplashScreenWindow"),
    QStringLiteral("checking"), [] { return std::make_unique<TWSplashScreenWindowController>(); });

// Quitting while the service has not confirmed a session's end.
const ScreenGallery::Registration quitNotConfirmed(
    QStringLiteral("TWAlertPresenter"), QStringLiteral("quit-not-confirmed"), [] {
        auto controller = TWAlertPresenter::alertWindowFor(
            DesktopApplication::notConfirmedAlert(
                { QStringLiteral("end question"), QStringLiteral("end session") }),
            [](int) {});
        QDialog *window = controller->window();
        QObject::connect(window, &QObject::destroyed, [owned = controller.release()] { delete owned; });
        return std::unique_ptr<QWidget>(window);
    });

} // namespace
