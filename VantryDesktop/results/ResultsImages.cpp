#include "results/ResultsImages.h"

#include "widgets/TWImages.h"

// The resources live in a static library, where nothing would otherwise pull them in. (The macro declares a
// function, so it stays outside any namespace.)
static void initResultsResources()
{
    Q_INIT_RESOURCE(results);
}

QPixmap ResultsImages::pixmap(const QString &name, const QSize &size)
{
    static const bool loaded = (initResultsResources(), true);
    Q_UNUSED(loaded);
    return TWImages::pixmap(name, size);
}
