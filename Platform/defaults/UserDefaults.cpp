/*
 * Keeps typed settings in an INI file, with fallbacks held in memory. Reads go through
 * objectForKey(), which asks the file's values first and the fallbacks second, and the typed
 * readers convert what it finds. Writes end in setObject() or removeObjectForKey(), which see to
 * an owner-only file before QSettings changes anything. One shared instance is made on first use.
 */
#include "UserDefaults.h"

#include "bundle/BundleInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Standard {
    QString overridePath;
    std::unique_ptr<UserDefaults> defaults;
};

Standard &standard()
{
    static Standard s;
    return s;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A file that was there more open (an earlier version's) is tightened.
void tightenFile(const QString &filePath)
{
    const QFileInfo info(filePath);
    // The User flags repeat the owner's rights when the owner is the one running, so they are
    // masked out before comparing. A 0644 file still shows group and other reading and is
    // tightened; a 0600 one is left alone. A link is skipped because the change would reach its
    // target.
    if (info.isFile() && !info.isSymLink()
        && (info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser)) != kOwnerOnly)
        QFile::setPermissions(filePath, kOwnerOnly);
}

// The settings hold the instructor's choices and servers: the user's alone (0600) whatever the umask. The
// settings' own writes keep the mode of the file they replace, so a missing file is made here, empty and
// owner-only, before the first of them.
void makePrivateFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail if the file has appeared since the check above, so a file made by
    // another process is not touched.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    tightenFile(filePath);
}

QString UserDefaults::standardUserDefaultsFile()
{
    if (!standard().overridePath.isEmpty())
        return standard().overridePath;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(BundleInfo::bundleIdentifier() + QStringLiteral(".conf"));
}

UserDefaults &UserDefaults::standardUserDefaults()
{
    Standard &s = standard();
    if (!s.defaults)
        s.defaults = std::make_unique<UserDefaults>(standardUserDefaultsFile());
    return *s.defaults;
}

// References obtained earlier from standardUserDefaults() are invalid after this call. The
// registered fallbacks go with the old object and must be registered again on the next one.
void UserDefaults::setStandardUserDefaultsFile(const QString &filePath)
{
    Standard &s = standard();
    if (s.defaults)
        s.defaults->synchronize();
    s.defaults.reset();
    s.overridePath = filePath;
}

bool UserDefaults::contains(const QString &key) const
{
    return m_settings->contains(key) || m_registered.contains(key);
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_registered.value(key);
}

bool UserDefaults::boolForKey(const QString &key) const
{
    return objectForKey(key).toBool();
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    // Settings files keep numbers as text; "2.5" still reads as 2.
    const QVariant value = objectForKey(key);
    bool ok = false;
    const qint64 whole = value.toLongLong(&ok);
    // Text such as "2.5" fails as a whole number and is cut towards zero from the double. Trying
    // the whole number first keeps values above 2^53 exact.
    return ok ? whole : static_cast<qint64>(value.toDouble());
}

double UserDefaults::doubleForKey(const QString &key) const
{
    return objectForKey(key).toDouble();
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.canConvert<QString>() ? value.toString() : QString();
}

QDateTime UserDefaults::dateForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    // Only a value stored as a date counts: text that looks like one is not parsed.
    return value.metaType() == QMetaType::fromType<QDateTime>() ? value.toDateTime() : QDateTime();
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid() || value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    makePrivateFile(m_settings->fileName());
    m_settings->setValue(key, value);
}

void UserDefaults::setBool(bool value, const QString &key)
{
    setObject(value, key);
}
void UserDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(value, key);
}
void UserDefaults::setDouble(double value, const QString &key)
{
    setObject(value, key);
}
// A null text or an invalid date is "no value", as an absent object is.
void UserDefaults::setString(const QString &value, const QString &key)
{
    // In Qt 6 a QVariant holding a null QString is not itself null, so the check in setObject()
    // would miss it. An empty text that is not null is stored.
    setObject(value.isNull() ? QVariant() : QVariant(value), key);
}

void UserDefaults::setDate(const QDateTime &value, const QString &key)
{
    setObject(value.isValid() ? QVariant(value) : QVariant(), key);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    makePrivateFile(m_settings->fileName());
    // QSettings also removes the keys below this one: "a" takes "a/b" with it. A registered
    // fallback for the key shows through again afterwards.
    m_settings->remove(key);
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

bool UserDefaults::synchronize()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}
