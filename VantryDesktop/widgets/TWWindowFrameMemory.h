#pragma once
// Places windows and remembers, per kind of window, where the user left them for the rest of the process.
//
// The kind of a window is the class of its controller: every controller of one class shares one
// remembered place. The first window of a kind opens centred on its parent's screen; later ones open at
// the origin where the last one was saved and keep their own size, except windows of the resizable-only
// style, which get the whole saved frame back. Nothing is written to disk. Frames are Qt window
// geometries (top-left origin, desktop coordinates), as setGeometry() takes them. Main thread only.

#include <QPoint>
#include <QRect>

class QObject;
class QScreen;
class QWidget;

class TWWindowFrameMemory {
public:
    // The frame at which to show controller's window; the caller then gives the window that geometry.
    // parentWindow is the parent controller's window (its screen is the one to centre on).
    static QRect frameBasedFromParent(
        const QObject *controller, const QWidget *window, const QWidget *parentWindow);
    // Remembers the window's current place; called when the window closes. A kind never placed through
    // frameBasedFromParent is not remembered.
    static void saveFrame(const QObject *controller, const QWidget *window);

    static void setFrameFromDictionary(const QObject *controller, const QRect &frame);
    static void setPositionForDictionary(const QObject *controller, const QPoint &origin);

    // The window's frame moved to the middle of the parent window's screen (its whole area, not the part
    // left free by panels), or of the given screen. An absent window, parent or screen counts as a zero
    // rectangle; a zero-sized window is logged and still centred.
    static QRect centeredWindowFrameFromParent(
        const QObject *controller, const QWidget *window, const QWidget *parentWindow);
    static QRect centeredWindowFrameFromParentDeepestScreen(
        const QObject *controller, const QWidget *window, const QScreen *screen);

    // The resizable-only style: a window without a title bar whose size the user may change. Only such
    // windows get their whole saved frame back.
    static void setResizableOnlyStyle(QWidget *window, bool resizableOnly);
    static bool hasResizableOnlyStyle(const QWidget *window);

    // Forgets every kind, as a new process starts; tests that run in one process begin from there.
    static void forgetAllFrames();
};
