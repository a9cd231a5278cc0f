#include "widgets/TWWindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <limits>
#include <utility>

namespace {

QPointer<QWidget> &lastActivatedWindow()
{
    static QPointer<QWidget> window;
    return window;
}

bool countsAsOpener(const QWidget *candidate, const QWidget *window)
{
    return candidate != nullptr && candidate != window && candidate->isVisible();
}

// The kinds of window that open where their code or the window system puts them; pop-ups, tool tips and
// the like place themselves beside what they belong to.
bool isPlacedWindowType(Qt::WindowType type)
{
    switch (type) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

QRect inflated(const QRect &obstacle)
{
    const int gap = TWWindowPlacement::kGap;
    return obstacle.adjusted(-gap, -gap, gap, gap);
}

qint64 coveredArea(const QRect &frame, const QList<QRect> &obstacles)
{
    qint64 area = 0;
    for (const QRect &obstacle : obstacles) {
        const QRect covered = frame.intersected(inflated(obstacle));
        if (!covered.isEmpty())
            area += qint64(covered.width()) * covered.height();
    }
    return area;
}

qint64 squaredDistance(const QRect &a, const QRect &b)
{
    const qint64 dx = a.x() - b.x();
    const qint64 dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// frame moved to lie just beside each side of each obstacle, the other coordinate kept.
QList<QRect> placesBeside(const QRect &frame, const QList<QRect> &obstacles)
{
    QList<QRect> places;
    for (const QRect &obstacle : obstacles) {
        const QRect room = inflated(obstacle);
        places.append(frame.translated(room.right() + 1 - frame.left(), 0));
        places.append(frame.translated(room.left() - frame.width() - frame.left(), 0));
        places.append(frame.translated(0, room.bottom() + 1 - frame.top()));
        places.append(frame.translated(0, room.top() - frame.height() - frame.top()));
    }
    return places;
}

class DefaultPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget != nullptr && widget->isWindow())
                lastActivatedWindow() = widget;
        } else if (event->type() == QEvent::Show && !event->spontaneous()) {
            // Sent before the window reaches the screen, once its size is settled: moved now, it appears
            // in its place. The move marks it placed, so that a later showing keeps where the user left it.
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget != nullptr && widget->isWindow() && !widget->testAttribute(Qt::WA_Moved)
                && isPlacedWindowType(widget->windowType()))
                TWWindowPlacement::centerOnOpener(widget, TWWindowPlacement::openerOf(widget));
        }
        return false;
    }
};

// Waits, on one native window, for the exposure that follows its mapping.
class ExposureWatch : public QObject {
public:
    ExposureWatch(QWindow *window, QObject *context)
        : QObject(context)
        , m_window(window)
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, &QObject::deleteLater);
    }

    const QWindow *window() const { return m_window; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || watched != m_window || !m_window->isExposed())
            return false;
        watched->removeEventFilter(this);
        m_window = nullptr; // spent: a new call for the window waits anew
        deleteLater();
        // Taken first: the action may end the context, and this with it.
        const std::function<void()> action = std::exchange(m_action, nullptr);
        if (action)
            action();
        return false;
    }

private:
    QPointer<QWindow> m_window;
    std::function<void()> m_action;
};

QPointer<DefaultPlacement> &installedPlacement()
{
    static QPointer<DefaultPlacement> placement;
    return placement;
}

} // namespace

QRect TWWindowPlacement::keptInside(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    QRect kept = frame;
    if (kept.right() > available.right())
        kept.moveRight(available.right());
    if (kept.bottom() > available.bottom())
        kept.moveBottom(available.bottom());
    if (kept.left() < available.left())
        kept.moveLeft(available.left());
    if (kept.top() < available.top())
        kept.moveTop(available.top());
    return kept;
}

QRect TWWindowPlacement::centeredOn(const QRect &frame, const QRect &target, const QRect &available)
{
    const QRect centred(target.x() + (target.width() - frame.width()) / 2,
        target.y() + (target.height() - frame.height()) / 2, frame.width(), frame.height());
    return keptInside(centred, available);
}

QRect TWWindowPlacement::availableAreaOf(const QWidget *window)
{
    const QScreen *screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect TWWindowPlacement::frameOf(const QWidget *window)
{
    return window != nullptr ? frameHolding(window->frameGeometry(), window->geometry()) : QRect();
}

QRect TWWindowPlacement::frameHolding(const QRect &frame, const QRect &geometry)
{
    return frame.contains(geometry) ? frame : geometry;
}

QRect TWWindowPlacement::frameCenteredOnOpener(const QWidget *window, const QWidget *opener)
{
    const QRect frame = window != nullptr ? window->geometry() : QRect();
    if (opener == nullptr) {
        const QRect available = availableAreaOf(nullptr);
        return centeredOn(frame, available, available);
    }
    return centeredOn(frame, opener->geometry(), availableAreaOf(opener));
}

void TWWindowPlacement::centerOnOpener(QWidget *window, const QWidget *opener)
{
    if (window == nullptr)
        return;
    // The inside of the window goes there (move() would place the window system's frame there, which
    // is not known before the window is first shown); its size stays its own to settle.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(frameCenteredOnOpener(window, opener));
    window->setAttribute(Qt::WA_Resized, sized);
}

QWidget *TWWindowPlacement::openerOf(const QWidget *window)
{
    if (window != nullptr && window->parentWidget() != nullptr) {
        QWidget *parent = window->parentWidget()->window();
        if (countsAsOpener(parent, window))
            return parent;
    }
    if (QWidget *active = QApplication::activeWindow(); countsAsOpener(active, window))
        return active;
    if (QWidget *last = lastActivatedWindow(); countsAsOpener(last, window))
        return last;
    return nullptr;
}

QRect TWWindowPlacement::frameClearOf(
    const QRect &frame, const QList<QRect> &obstacles, const QRect &available)
{
    QList<QRect> present;
    for (const QRect &obstacle : obstacles)
        if (!obstacle.isEmpty())
            present.append(obstacle);
    const QRect start = keptInside(frame, available);
    if (coveredArea(start, present) == 0)
        return start;
    // Beside each obstacle, then beside each obstacle again from there (moving off one may land on
    // another); the corners of the usable area stand in when nothing is clear.
    QList<QRect> candidates { start };
    for (const QRect &place : placesBeside(start, present))
        candidates.append(keptInside(place, available));
    const qsizetype firstRound = candidates.size();
    for (qsizetype i = 1; i < firstRound; ++i)
        if (coveredArea(candidates[i], present) > 0)
            for (const QRect &place : placesBeside(candidates[i], present))
                candidates.append(keptInside(place, available));
    if (!available.isEmpty()) {
        for (const QPoint &corner :
            { available.topLeft(), available.topRight(), available.bottomLeft(), available.bottomRight() }) {
            QRect place = frame;
            place.moveCenter(corner);
            candidates.append(keptInside(place, available));
        }
    }
    QRect best = start;
    qint64 bestCovered = std::numeric_limits<qint64>::max();
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect &candidate : std::as_const(candidates)) {
        const qint64 covered = coveredArea(candidate, present);
        const qint64 distance = squaredDistance(candidate, frame);
        if (covered < bestCovered || (covered == bestCovered && distance < bestDistance)) {
            best = candidate;
            bestCovered = covered;
            bestDistance = distance;
        }
    }
    return best;
}

void TWWindowPlacement::whenExposed(QWidget *window, QObject *context, std::function<void()> action)
{
    QWindow *handle = window != nullptr ? window->windowHandle() : nullptr;
    if (handle == nullptr || context == nullptr)
        return;
    // The watch has no meta-object of its own (findChildren would take any child for one): by its C++ type.
    ExposureWatch *watch = nullptr;
    for (QObject *child : context->children())
        if (auto *candidate = dynamic_cast<ExposureWatch *>(child);
            candidate && candidate->window() == handle)
            watch = candidate;
    if (watch == nullptr)
        watch = new ExposureWatch(handle, context);
    watch->setAction(std::move(action));
}

void TWWindowPlacement::installDefaultPlacement()
{
    if (installedPlacement() != nullptr || QCoreApplication::instance() == nullptr)
        return;
    installedPlacement() = new DefaultPlacement(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installedPlacement());
}

void TWWindowPlacement::uninstallDefaultPlacement()
{
    delete installedPlacement().data();
}

void TWWindowPlacement::fitToContents(QWidget *window)
{
    window->adjustSize();
    if (!window->hasHeightForWidth())
        return;
    if (const int needed = window->heightForWidth(window->width()); needed > window->height())
        window->resize(window->width(), needed);
}
