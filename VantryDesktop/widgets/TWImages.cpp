#include "widgets/TWImages.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library, where nothing would otherwise pull them in. (The macro declares a
// function, so it stays outside any namespace.)
static void initResources()
{
    Q_INIT_RESOURCE(widgets);
}

QString TWImages::path(const QString &name)
{
    static const bool loaded = (initResources(), true);
    Q_UNUSED(loaded);
    return QStringLiteral(":/widgets/%1.svg").arg(name);
}

QPixmap TWImages::pixmap(const QString &name, const QSize &size)
{
    return pixmapFromSvg(path(name), size);
}

QPixmap TWImages::pixmapFromSvg(const QString &path, const QSize &size)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || size.isEmpty())
        return QPixmap();
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon TWImages::icon(const QString &name, const QSize &size)
{
    return QIcon(pixmap(name, size));
}
