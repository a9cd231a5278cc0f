// The frame's entries in the screenshot gallery.
#include "frame/MainWindow.h"
#include "frame/TWSplashScreenWindowController.h"
#include "gallery/ScreenGallery.h"

namespace {

const ScreenGallery::Registration mainWindowEmpty(
    QStringLiteral("MainWindow"), QStringLiteral("empty"), [] { return std::make_unique<MainWindow>(); });

} // namespace

namespace {

const ScreenGallery::Registration splashChecking(QStringLiteral("TWSplashScreenWindow"),
    QStringLiteral("checking"), [] { return std::make_unique<TWSplashScreenWindowController>(); });

} // namespace
