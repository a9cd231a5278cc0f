#pragma once
// A private event-log folder for one test: the user's cache folder points into a temporary folder,
// the collector's host is the test's, and no upload pass scheduled during the test outlives it.

#include "frame/telemetry/FennicErrorCount.h"
#include "frame/telemetry/FennicSession.h"
#include "frame/telemetry/FennicUploadPass.h"
#include "frame/telemetry/TWFennic.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

class TelemetryFolderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        TWFennic::endSession();
        fennic::session::cancel_and_drain_uploads();
        fennic::upload_pass::setTimeout(std::chrono::seconds(60));
        fennic::error_count::setExtendedAttributesEnabled(true);
    }

    // Where this test's session files go.
    QString folder() const { return fennic::session::eventlog_folder(); }
    QStringList sessionFiles() const
    {
        return QDir(folder()).entryList({ QStringLiteral("*.json") }, QDir::Files | QDir::Hidden, QDir::Name);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile file(QDir(folder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The "session" object of a session file; fails the test when the file is not valid JSON.
    QJsonObject sessionObject(const QString &name) const
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(readFile(name), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString());
        return document.object().value(QStringLiteral("session")).toObject();
    }

    QTemporaryDir m_cache;
    ScopedEnvironment m_cacheHome { "XDG_CACHE_HOME", QFile::encodeName(m_cache.path()) };
    // A port nothing listens on: a pass that runs by accident reaches nobody.
    ScopedEnvironment m_host { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
};
