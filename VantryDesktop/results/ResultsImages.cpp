#include "results/ResultsImages.h"

#include "widgets/TWImages.h"

#include <QGuiApplication>
#include <QHash>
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
    // Main thread only, as every picture is.
    static QHash<QString, QPixmap> drawn;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString key
        = QStringLiteral("%1/%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(ratio);
    const auto found = drawn.constFind(key);
    if (found != drawn.cend())
        return *found;
    const QPixmap picture = TWImages::pixmap(name, size);
    drawn.insert(key, picture);
    return picture;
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
