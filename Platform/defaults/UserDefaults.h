#pragma once
// The user's defaults: typed values under text keys, kept in a settings file, over registered fallbacks that
// are never stored.

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class UserDefaults {
public:
    // Keeps the values in the settings file at path (created on the first write).
    explicit UserDefaults(const QString &filePath);
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The application's defaults, in "<bundle identifier>.conf" of the user's configuration
    // folder, or in the file given to setStandardUserDefaultsFile.
    static UserDefaults &standardUserDefaults();
    // Moves the standard defaults to another file (tests use a temporary one); an empty
    // path goes back to the usual place.
    static void setStandardUserDefaultsFile(const QString &filePath);
    static QString standardUserDefaultsFile();

    // Absent is not false: a key that was never set (nor registered) is not contained, and
    // its object is an invalid QVariant.
    bool contains(const QString &key) const;
    QVariant objectForKey(const QString &key) const;
    // The typed readers answer false, 0, 0.0, a null text and an invalid date when absent.
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;

    // An invalid QVariant, a null text or an invalid date removes the key.
    void setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);
    void setString(const QString &value, const QString &key);
    void setDate(const QDateTime &value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Values read when a key holds none of its own. They never overwrite a stored value,
    // are not written to the file, and a later registration of a key replaces an earlier one.
    void registerDefaults(const QVariantMap &defaults);

    // Writes pending changes to the file and takes in changes others made; false on failure.
    bool synchronize();

    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
