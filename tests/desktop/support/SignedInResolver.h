#pragma once
// The application's services signed in as a user the fake service knows, with the credentials file and the
// caches in a temporary folder (XDG_CACHE_HOME points there until signIn's owner goes).

#include "CredentialedApi.h"
#include "FakeService.h"

#include "frame/TWDependencyResolver.h"

#include <QTemporaryDir>

class SignedInResolver {
public:
    SignedInResolver()
        : m_oldCache(qgetenv("XDG_CACHE_HOME"))
    {
    }
    ~SignedInResolver() { qputenv("XDG_CACHE_HOME", m_oldCache); }
    SignedInResolver(const SignedInResolver &) = delete;
    SignedInResolver &operator=(const SignedInResolver &) = delete;

    // Returns false when the folder could not be made.
    bool signIn(FakeService &service, const QString &user, const QString &key)
    {
        if (!m_dir.isValid())
            return false;
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
        signInResolver(service, m_resolver, user, key, QDir(m_dir.path()));
        return true;
    }

    TWDependencyResolver &resolver() { return m_resolver; }

private:
    QByteArray m_oldCache;
    QTemporaryDir m_dir;
    TWDependencyResolver m_resolver;
};
