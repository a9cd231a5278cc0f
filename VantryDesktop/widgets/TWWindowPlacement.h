#pragma once
// Where a window opens when nothing else places it, and how a window is kept clear of others.
//
// A window that its own code places (the frame memory, a position beside another window) keeps that place.
// Every other top-level window opens centred on the window that opened it, on that window's screen; the
// first window of the program, which nothing opened, opens in the middle of the primary screen. Frames
// are Qt window geometries (top-left origin, desktop coordinates). Main thread only.

#include <QList>
#include <QRect>

#include <functional>

class QObject;
class QWidget;

class TWWindowPlacement {
public:
    // The room kept between a window and one it is kept clear of.
    static constexpr int kGap = 8;

    // frame moved so that its middle is target's middle, then kept inside available where it fits.
    static QRect centeredOn(const QRect &frame, const QRect &target, const QRect &available);
    // frame moved as little as possible to lie inside available; one larger than available keeps its
    // top-left corner inside it.
    static QRect keptInside(const QRect &frame, const QRect &available);

    // window's frame centred on opener's, inside the usable area of opener's screen; without an opener,
    // centred on the usable area of the primary screen.
    static QRect frameCenteredOnOpener(const QWidget *window, const QWidget *opener);
    static void centerOnOpener(QWidget *window, const QWidget *opener);
    // The window that opens window: its parent's window, else the active window, else the window
    // activated last; only a visible window other than window itself counts. Null when there is none.
    static QWidget *openerOf(const QWidget *window);

    // The frame nearest to frame, inside available, that keeps kGap clear of every obstacle; frame itself
    // (kept inside available) when it already is. Where no such place exists, the place that covers the
    // least of them.
    static QRect frameClearOf(const QRect &frame, const QList<QRect> &obstacles, const QRect &available);
    // The usable area of the screen that window is on (or of the primary screen).
    static QRect availableAreaOf(const QWidget *window);
    // window's place with the window system's frame around it. Qt reads the frame from the window manager's
    // frame window, which right after the window is mapped may not hold it yet (a 1x1 frame on a loaded X
    // server): a frame that does not hold the window is not one yet, and the window's own place stands in.
    static QRect frameOf(const QWidget *window);
    // Sizes the window to its contents, as adjustSize does, and tall enough for its wrapped texts: on a small
    // screen adjustSize narrows the window after choosing the height for the wider one, cutting the last
    // lines.
    static void fitToContents(QWidget *window);
    static QRect frameHolding(const QRect &frame, const QRect &geometry);

    // action runs once, when window's native window is next exposed: the window system has then put it on
    // the screen, framed and stacked. A raise or a placement against a window that was just shown loses on
    // X11 until then (the window manager stacks and frames a window as it maps it); called again after a
    // show, it does them once more in time. A later call for the same window and context replaces the action;
    // nothing runs once context or window is gone.
    static void whenExposed(QWidget *window, QObject *context, std::function<void()> action);

    // From now on, every top-level window that is shown without a place of its own set by then opens
    // centred on its opener. Menus, tool tips and other pop-ups place themselves and are left alone. The
    // frame calls it once at start-up; later calls do nothing.
    static void installDefaultPlacement();
    // Windows shown from now on are placed by their own code or the window system alone.
    static void uninstallDefaultPlacement();
};
