// The frame's entries in the screenshot gallery.
#include "gallery/ScreenGallery.h"
#include "startup/TWSplashScreenWindowController.h"

namespace {

const ScreenGallery::Registration splashChecking(QStringLiteral("TWSplashScreenWindow"),
    QStringLiteral("checking"), [] { return std::make_unique<TWSplashScreenWindowController>(); });

} // namespace
