// The about window's entry in the screenshot gallery.
#include "about/TWAboutMenuWindowController.h"

#include "frame/TWDependencyResolver.h"
#include "gallery/ScreenGallery.h"

namespace {

TWDependencyResolver &galleryResolver()
{
    static TWDependencyResolver resolver;
    return resolver;
}

const ScreenGallery::Registration about(QStringLiteral("TWAboutMenuWindow"), QStringLiteral("default"),
    [] { return std::make_unique<TWAboutMenuWindowController>(galleryResolver()); });

} // namespace
