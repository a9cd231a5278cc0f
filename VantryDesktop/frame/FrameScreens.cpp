// The frame's entries in the screenshot gallery.
#include "frame/TWSplashScreenWindowController.h"
#include "gallery/ScreenGallery.h"

namespace {

const ScreenGallery::Registration splashChecking(QStringLiteral("TWSplashScreenWindow"),
    QStringLiteral("checking"), [] { return std::make_unique<TWSplashScreenWindowController>(); });

} // namespace
