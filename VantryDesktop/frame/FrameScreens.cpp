// The frame's entries in the screenshot gallery.
#include "frame/MainWindow.h"
#include "gallery/ScreenGallery.h"

namespace {

const ScreenGallery::Registration mainWindowEmpty(
    QStringLiteral("MainWindow"), QStringLiteral("empty"), [] { return std::make_unique<MainWindow>(); });

} // namespace
