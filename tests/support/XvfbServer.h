#pragma once
// An X server of the test's own (Xvfb) on a free display number, stopped when the object goes. It does
// not reset when its last client leaves, so a test may connect again at once. Where
// Xvfb is not installed, display() is empty and the test skips what needs it.

#include "SpawnedProcess.h"
#include <QCoreApplication>
#include <QFile>

#include <QStandardPaths>
#include <QThread>

class XvfbServer {
public:
    XvfbServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int number = 140 + int(QCoreApplication::applicationPid() % 50); number < 400; number += 7) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_server.start(xvfb,
                { QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-br"), QStringLiteral("-noreset") });
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            for (int wait = 0; wait < 100 && m_server.isRunning(); ++wait) {
                if (QFile::exists(socket)) {
                    m_display = QStringLiteral(":%1").arg(number);
                    return;
                }
                QThread::msleep(50);
            }
            m_server.kill();
            m_server.waitForExit(5000);
        }
    }
    ~XvfbServer()
    {
        if (m_server.isRunning()) {
            m_server.terminate();
            if (!m_server.waitForExit(3000))
                m_server.kill();
            m_server.waitForExit(5000);
        }
    }
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // ":<number>", or empty when no server runs.
    QString display() const { return m_display; }

private:
    SpawnedProcess m_server;
    QString m_display;
};
