// The question's screenshot: on an X server of the test's own (Xvfb), the picture holds another
// application's window and none of ours, and the window that had the keys has them again; without a display
// there is no picture.
#include "session/poll/ScreenshotImageData.h"

#include "XvfbServer.h"

#include "SpawnedProcess.h"
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A helper process on the test's X server.
void startOn(const XvfbServer &server, SpawnedProcess &process, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No session bus on the test's X server, said so: left unset, D-Bus forks to launch one as Qt's
    // accessibility bridge asks for it, and a sanitizer build's child of a threaded process can hang before
    // its exec.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=/nonexistent/kelo-test-desktop-has-no-session-bus"));
    process.setEnvironment(environment);
    process.start(QStringLiteral(KELO_SCREENSHOT_CHILD), arguments);
}

bool near(const QColor &color, const QColor &expected)
{
    return qAbs(color.red() - expected.red()) < 40 && qAbs(color.green() - expected.green()) < 40
        && qAbs(color.blue() - expected.blue()) < 40;
}

TEST(Screenshot, HoldsOtherApplicationsWindowsAndNoneOfOurs)
{
    XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "No Xvfb to run an X server";
    SpawnedProcess other;
    startOn(server, other, { QStringLiteral("other") });
    // Its diagnostics, if any, are in the test's own output.
    const std::optional<QByteArray> shown = other.readLine(QDeadlineTimer::Forever);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->trimmed(), "shown");

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("screen.jpeg"));
    SpawnedProcess grab;
    startOn(server, grab, { QStringLiteral("grab"), file });
    ASSERT_TRUE(grab.waitForExit());
    other.kill();
    other.waitForExit(5000);
    ASSERT_EQ(grab.exitCode(), 0);
    const QList<QByteArray> lines = grab.readAll(QDeadlineTimer(5000)).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    // Our window was on the screen, and is back after the picture with the keys it had.
    EXPECT_EQ(lines.at(0), "control #ff00ff");
    EXPECT_EQ(lines.at(1), "visible 1");
    EXPECT_EQ(lines.at(2), "keys 1");

    QFile jpeg(file);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray bytes = jpeg.readAll();
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(bytes.left(2), QByteArray("\xff\xd8"));
    const QImage picture = QImage::fromData(bytes, "JPEG");
    ASSERT_EQ(picture.size(), QSize(640, 480));
    EXPECT_TRUE(near(picture.pixelColor(200, 175), Qt::black))
        << qPrintable(picture.pixelColor(200, 175).name());
    EXPECT_TRUE(near(picture.pixelColor(400, 150), Qt::green))
        << qPrintable(picture.pixelColor(400, 150).name());
}

TEST(Screenshot, WithoutAWindowSystemDisplayThereIsNoPicture)
{
    // This program runs without a window system (no GUI application at all).
    EXPECT_TRUE(ScreenshotImageData::createScreenshotImageDataForScreen(nullptr).isEmpty());
}

} // namespace
