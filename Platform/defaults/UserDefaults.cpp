#include "UserDefaults.h"

#include "bundle/BundleInfo.h"

#include <QDir>
#include <QStandardPaths>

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

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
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
    return value.metaType() == QMetaType::fromType<QDateTime>() ? value.toDateTime() : QDateTime();
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid() || value.isNull()) {
        removeObjectForKey(key);
        return;
    }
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
    setObject(value.isNull() ? QVariant() : QVariant(value), key);
}

void UserDefaults::setDate(const QDateTime &value, const QString &key)
{
    setObject(value.isValid() ? QVariant(value) : QVariant(), key);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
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
