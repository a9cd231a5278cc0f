// Synthetic key presses on an X server of the test's own: the remote's arrow keys reach the window that has
// the focus as a press and a release of the same key; other keys and a missing display send nothing.
#include "keys/SyntheticKeys.h"

#include "XvfbServer.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>

#include <gtest/gtest.h>
#include <unistd.h>

// Xlib's macros would clash with the test framework's names: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// A window of a connection of its own that has the focus and records the keys it gets.
class FocusedWindow {
public:
    explicit FocusedWindow(const QString &display)
        : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
    {
        if (m_display == nullptr)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(m_display, m_window);
        for (XEvent event; XNextEvent(m_display, &event), event.type != MapNotify;) { }
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    ~FocusedWindow()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }

    // (pressed, key symbol) of the key events that came within the time.
    QList<QPair<bool, KeySym>> keys(int count, int timeoutMs = 2000)
    {
        QList<QPair<bool, KeySym>> received;
        QElapsedTimer timer;
        timer.start();
        while (received.size() < count && timer.elapsed() < timeoutMs) {
            if (XPending(m_display) == 0) {
                usleep(10000);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == KeyPress || event.type == KeyRelease)
                received.append({ event.type == KeyPress, XLookupKeysym(&event.xkey, 0) });
        }
        return received;
    }

private:
    Display *m_display;
    Window m_window = 0;
};

} // namespace

TEST(SyntheticKeys, TheRemotesArrowKeysReachTheFocusedWindowAndOtherKeysSendNothing)
{
    XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    FocusedWindow window(server.display());
    ASSERT_TRUE(window.isOpen());
    XTestSyntheticKeys keys(server.display());

    ASSERT_TRUE(keys.postKeyPress(kVirtualKeyRightArrow));
    const QList<QPair<bool, KeySym>> right { { true, XK_Right }, { false, XK_Right } };
    EXPECT_EQ(window.keys(2), right);
    ASSERT_TRUE(keys.postKeyPress(kVirtualKeyLeftArrow));
    const QList<QPair<bool, KeySym>> left { { true, XK_Left }, { false, XK_Left } };
    EXPECT_EQ(window.keys(2), left);

    for (int other : { 125, 126, 0, -1 })
        EXPECT_FALSE(keys.postKeyPress(other)) << other;
    EXPECT_TRUE(window.keys(1, 300).isEmpty());
}

TEST(SyntheticKeys, WithoutADisplayNothingIsSent)
{
    XTestSyntheticKeys keys(QStringLiteral(":4093"));
    EXPECT_FALSE(keys.postKeyPress(kVirtualKeyRightArrow));
}
