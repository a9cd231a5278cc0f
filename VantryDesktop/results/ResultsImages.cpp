#include "results/ResultsImages.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace: the resource's initialiser is a global function.
static void loadResultsResources()
{
    Q_INIT_RESOURCE(results);
}

QPixmap ResultsImages::pixmap(const QString &name, const QSize &size)
{
    loadResultsResources();
    QSvgRenderer renderer(QStringLiteral(":/results/%1.svg").arg(name));
    if (!renderer.isValid() || size.isEmpty())
        return QPixmap();
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}
