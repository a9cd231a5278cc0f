// The global hot key on an X server of the test's own: Alt+Space pressed anywhere reaches it, a key held
// by another client is refused without harm, and without a display there is no key.
#include "hotkey/GlobalHotKey.h"

#include "XTestKeys.h"
#include "XvfbServer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ScopedDisplay {
public:
    explicit ScopedDisplay(const QString &display)
        : m_had(qEnvironmentVariableIsSet("DISPLAY"))
        , m_old(qgetenv("DISPLAY"))
    {
        if (display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~ScopedDisplay()
    {
        if (m_had)
            qputenv("DISPLAY", m_old);
        else
            qunsetenv("DISPLAY");
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(GlobalHotKey, AltSpaceReachesTheGrabAndAKeyHeldElsewhereIsRefused)
{
    XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "No Xvfb to run an X server";
    ScopedDisplay display(server.display());

    GlobalHotKey key;
    ASSERT_TRUE(key.registerKey());
    EXPECT_TRUE(key.registerKey()) << "held already";
    QSignalSpy presses(&key, &GlobalHotKey::pressed);
    ASSERT_TRUE(pressAltSpace(server.display()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.size() == 1; }, 10000));
    ASSERT_TRUE(pressAltSpace(server.display()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.size() == 2; }, 10000));

    // Another client (here a second key of ours) cannot have it while it is held: logged, no crash.
    GlobalHotKey other;
    EXPECT_FALSE(other.registerKey());
    EXPECT_FALSE(other.isRegistered());

    key.unregisterKey();
    EXPECT_FALSE(key.isRegistered());
    ASSERT_TRUE(other.registerKey()) << "free again once let go";
    QSignalSpy otherPresses(&other, &GlobalHotKey::pressed);
    ASSERT_TRUE(pressAltSpace(server.display()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherPresses.size() == 1; }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(presses.size(), 2) << "the key let go hears nothing more";
}

TEST(GlobalHotKey, WithoutADisplayThereIsNoKeyButPressesCanBeDelivered)
{
    ScopedDisplay display(QString {});
    GlobalHotKey key;
    EXPECT_FALSE(key.registerKey());
    EXPECT_FALSE(key.isRegistered());
    key.unregisterKey();
    QSignalSpy presses(&key, &GlobalHotKey::pressed);
    key.deliverPress();
    EXPECT_EQ(presses.size(), 1);
}
