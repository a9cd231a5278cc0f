#include "results/ResultsImages.h"

#include "widgets/TWImages.h"

#include <QPainter>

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

QPixmap ResultsImages::tinted(const QString &name, const QSize &size, const QColor &color)
{
    QPixmap picture = pixmap(name, size);
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), color);
    return picture;
}
