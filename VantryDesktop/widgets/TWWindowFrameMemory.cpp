#include "widgets/TWWindowFrameMemory.h"

#include "widgets/WidgetsLog.h"

#include <QHash>
#include <QObject>
#include <QScreen>
#include <QWidget>

#include <typeinfo>

namespace {

// The window property that carries the resizable-only style.
constexpr char kResizableOnlyProperty[] = "TWResizableOnlyStyle";

// The process-wide memory, keyed by the controller's dynamic class; a kind counts as seen when it has an
// entry in the frame map, and both maps get their entry together on the first placement.
struct Maps {
    QHash<QByteArray, QRect> frameMap;
    QHash<QByteArray, QPoint> positionMap;
};

Maps &maps()
{
    static Maps shared;
    return shared;
}

// The dynamic class, so that a subclass is a kind of its own even without a meta-object of its own.
QByteArray kindOf(const QObject *controller)
{
    return controller != nullptr ? QByteArray(typeid(*controller).name()) : QByteArray();
}

QString descriptionOf(const QObject *controller)
{
    if (controller == nullptr)
        return QStringLiteral("(null)");
    return QStringLiteral("<%1: 0x%2>")
        .arg(QString::fromLatin1(controller->metaObject()->className()))
        .arg(quintptr(controller), 0, 16);
}

} // namespace

QRect TWWindowFrameMemory::frameBasedFromParent(
    const QObject *controller, const QWidget *window, const QWidget *parentWindow)
{
    const QByteArray kind = kindOf(controller);
    const auto remembered = maps().frameMap.constFind(kind);
    if (remembered == maps().frameMap.constEnd()) {
        const QRect frame = centeredWindowFrameFromParent(controller, window, parentWindow);
        setFrameFromDictionary(controller, frame);
        setPositionForDictionary(controller, frame.topLeft());
        return frame;
    }
    if (hasResizableOnlyStyle(window))
        return *remembered;
    QRect frame = window != nullptr ? window->geometry() : QRect();
    frame.moveTopLeft(maps().positionMap.value(kind));
    return frame;
}

void TWWindowFrameMemory::saveFrame(const QObject *controller, const QWidget *window)
{
    if (window == nullptr || !maps().frameMap.contains(kindOf(controller)))
        return;
    if (hasResizableOnlyStyle(window))
        setFrameFromDictionary(controller, window->geometry());
    else
        setPositionForDictionary(controller, window->geometry().topLeft());
}

void TWWindowFrameMemory::setFrameFromDictionary(const QObject *controller, const QRect &frame)
{
    maps().frameMap.insert(kindOf(controller), frame);
}

void TWWindowFrameMemory::setPositionForDictionary(const QObject *controller, const QPoint &origin)
{
    maps().positionMap.insert(kindOf(controller), origin);
}

QRect TWWindowFrameMemory::centeredWindowFrameFromParent(
    const QObject *controller, const QWidget *window, const QWidget *parentWindow)
{
    return centeredWindowFrameFromParentDeepestScreen(
        controller, window, parentWindow != nullptr ? parentWindow->screen() : nullptr);
}

QRect TWWindowFrameMemory::centeredWindowFrameFromParentDeepestScreen(
    const QObject *controller, const QWidget *window, const QScreen *screen)
{
    const QRect screenFrame = screen != nullptr ? screen->geometry() : QRect();
    QRect windowFrame = window != nullptr ? window->geometry() : QRect();
    // A window never sized nor shown has Qt's default size until its first showing fits it to its
    // content: it is centred at the size it will show with.
    if (window != nullptr && !window->isVisible() && !window->testAttribute(Qt::WA_Resized)
        && window->sizeHint().isValid())
        windowFrame.setSize(window->sizeHint().expandedTo(window->minimumSize()));
    if (windowFrame.width() == 0 && windowFrame.height() == 0)
        qCWarning(lcKeloWidgets).noquote()
            << QStringLiteral("%1 had zero sized frame").arg(descriptionOf(controller));
    return QRect(screenFrame.x() + screenFrame.width() / 2 - windowFrame.width() / 2,
        screenFrame.y() + screenFrame.height() / 2 - windowFrame.height() / 2, windowFrame.width(),
        windowFrame.height());
}

void TWWindowFrameMemory::setResizableOnlyStyle(QWidget *window, bool resizableOnly)
{
    if (window != nullptr)
        window->setProperty(kResizableOnlyProperty, resizableOnly);
}

bool TWWindowFrameMemory::hasResizableOnlyStyle(const QWidget *window)
{
    return window != nullptr && window->property(kResizableOnlyProperty).toBool();
}

void TWWindowFrameMemory::forgetAllFrames()
{
    maps().frameMap.clear();
    maps().positionMap.clear();
}
