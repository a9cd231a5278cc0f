#include "session/SessionImages.h"

#include "widgets/TWImages.h"

// The resources live in a static library, where nothing would otherwise pull them in. (The macro declares a
// function, so it stays outside any namespace.)
static void initSessionResources()
{
    Q_INIT_RESOURCE(session);
}

QPixmap SessionImages::pixmap(const char *name, const QSize &size)
{
    static const bool loaded = (initSessionResources(), true);
    Q_UNUSED(loaded);
    return TWImages::pixmap(QString::fromUtf8(name), size);
}
