#pragma once
// What the preferences tests share: the settings file, the credentials files and the user defaults in a
// temporary folder, and a bundle with known versions (build version "2105"), for the sandbox's lifetime.

#include "bundle/BundleInfo.h"
#include "defaults/UserDefaults.h"

#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <memory>

class PreferencesSandbox {
public:
    PreferencesSandbox()
    {
        for (const char *variable : { "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            m_oldVariables.append({ variable, qgetenv(variable) });
            qputenv(variable, m_dir.filePath(QString::fromLatin1(variable)).toUtf8());
        }
        BundleInfo::setInfoDictionaryForTesting(
            { { QString::fromLatin1(kCFBundleIdentifier), QStringLiteral("com.example.preferences") },
                { QString::fromLatin1(kCFBundleShortVersionString), QStringLiteral("2.1.0") },
                { QString::fromLatin1(kCFBundleVersion), QStringLiteral("2105") } });
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.conf")));
    }
    ~PreferencesSandbox()
    {
        BundleInfo::reset();
        for (const auto &[variable, value] : m_oldVariables)
            qputenv(variable, value);
    }
    PreferencesSandbox(const PreferencesSandbox &) = delete;
    PreferencesSandbox &operator=(const PreferencesSandbox &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    UserDefaults &defaults() { return *m_defaults; }

private:
    QTemporaryDir m_dir;
    QList<QPair<const char *, QByteArray>> m_oldVariables;
    std::unique_ptr<UserDefaults> m_defaults;
};
