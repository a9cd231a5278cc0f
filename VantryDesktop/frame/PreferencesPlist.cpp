#include "frame/PreferencesPlist.h"

#include "frame/FrameLog.h"
#include "frame/ServerEnvironments.h"
#include "frame/SettingsKeys.h"

#include "bundle/BundleInfo.h"
#include "bundle/BundlePaths.h"
#include "core/PrivateFiles.h"
#include "defaults/UserDefaults.h"
#include "plist/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// A value's truth the way the settings were always read: numbers by being non-zero, texts by
// their first significant character ("YES", "true", a non-zero digit); anything else is false.
bool truthOf(plist_t node)
{
    if (!node)
        return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return value != 0;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value != 0;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        QString s = QString::fromUtf8(text, qsizetype(length)).trimmed();
        if (s.startsWith(u'+') || s.startsWith(u'-'))
            s.remove(0, 1);
        while (s.startsWith(u'0'))
            s.remove(0, 1);
        return !s.isEmpty() && QStringLiteral("YyTt123456789").contains(s.front());
    }
    default:
        return false;
    }
}

// A value as text: texts as they are, numbers and booleans in their usual form. A missing value,
// and kinds that have no text form of a version (dates, data, lists, dictionaries), read as
// "(null)".
QString textOf(plist_t node)
{
    if (node) {
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            uint64_t length = 0;
            const char *text = plist_get_string_ptr(node, &length);
            return QString::fromUtf8(text, qsizetype(length));
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return QString::number(qint64(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return QString::number(value, 'g', QLocale::FloatingPointShortest);
        }
        case PLIST_BOOLEAN:
            return truthOf(node) ? QStringLiteral("1") : QStringLiteral("0");
        default:
            break;
        }
    }
    return QString::fromLatin1(kMissingVersionText);
}

void setString(plist_t dictionary, const char *key, const QString &value)
{
    plist_dict_set_item(dictionary, key, plist_new_string(value.toUtf8().constData()));
}

// Writes the dictionary as XML into the settings file through a temporary file renamed over it,
// after making its folder; nothing is touched when either fails.
bool writeDictionary(plist_t dictionary)
{
    const QString directory = PreferencesPlist::getPlistDirectory();
    if (!PrivateFiles::makeFolder(directory)) {
        qCWarning(lcKeloFrame).noquote() << "Could not create the settings folder" << directory;
        return false;
    }
    const QByteArray bytes = PropertyList::toXml(dictionary);
    QString error;
    if (!PrivateFiles::write(PreferencesPlist::getPlistFilePath(), bytes, &error)) {
        qCWarning(lcKeloFrame).noquote()
            << "Could not write the settings file" << PreferencesPlist::getPlistFilePath() << ":" << error;
        return false;
    }
    return true;
}

// Stores a value only where it differs from the stored one (a null text: no value), so that an
// ordinary start leaves the settings file alone rather than rewrite it and wait for the disk.
bool storeBool(UserDefaults &defaults, bool value, const char *key)
{
    const QString name = QString::fromLatin1(key);
    if (defaults.contains(name) && defaults.boolForKey(name) == value)
        return false;
    defaults.setBool(value, name);
    return true;
}

bool storeString(UserDefaults &defaults, const QString &value, const char *key)
{
    const QString name = QString::fromLatin1(key);
    const bool stored = defaults.contains(name);
    if (value.isNull() ? !stored : (stored && defaults.stringForKey(name) == value))
        return false;
    defaults.setString(value, name);
    return true;
}

} // namespace

QString PreferencesPlist::getPlistDirectory()
{
    return BundlePaths::applicationSupportFolder();
}

QString PreferencesPlist::getPlistFilePath()
{
    return QDir(getPlistDirectory()).filePath(QString::fromLatin1(PREFERENCES_PLIST_NAME));
}

void PreferencesPlist::registerDefaultSettingsFromFile(UserDefaults &defaults)
{
    const QString path = getPlistFilePath();
    if (!QFile::exists(path)) {
        PlistPtr firstStart(plist_new_dict());
        plist_dict_set_item(firstStart.get(), kTWDoTestUpdate, plist_new_bool(0));
        plist_dict_set_item(firstStart.get(), kTWTestUpdateIsRequired, plist_new_bool(0));
        const QString version = BundleInfo::shortVersionString();
        setString(firstStart.get(), kTWTestUpdateVersion,
            version.isNull() ? QString::fromLatin1(kMissingVersionText) : version);
        setString(firstStart.get(), kTWSkipVersion, QString::fromLatin1(kFirstStartSkipVersion));
        writeDictionary(firstStart.get());
    }
    if (QFile::exists(path)) {
        const PlistPtr dictionary = PropertyList::readDictionary(path);
        auto item = [&](const char *key) {
            return dictionary ? plist_dict_get_item(dictionary.get(), key) : nullptr;
        };
        const bool doTestUpdate = truthOf(item(kTWDoTestUpdate));
        bool changed = storeBool(defaults, doTestUpdate, kDoTestUpdate);
        changed |= storeBool(defaults, truthOf(item(kTWTestUpdateIsRequired)), kTestUpdateIsRequired);
        changed |= storeString(defaults, textOf(item(kTWTestUpdateVersion)), kTestUpdateVersion);
        if (doTestUpdate)
            changed |= storeString(defaults, textOf(item(kTWSkipVersion)), kSkipVersion);
        if (changed)
            defaults.synchronize();
    }
    qCInfo(lcKeloFrame).noquote() << "SERVER SETTING" << DEFAULT_SERVER_PATH;
}

void PreferencesPlist::registerDefaultSettingsFromFile()
{
    registerDefaultSettingsFromFile(UserDefaults::standardUserDefaults());
}

bool PreferencesPlist::writePreferencesToPlist(UserDefaults &defaults)
{
    PlistPtr dictionary(plist_new_dict());
    plist_dict_set_item(
        dictionary.get(), kTWDoTestUpdate, plist_new_bool(defaults.boolForKey(kDoTestUpdate)));
    plist_dict_set_item(dictionary.get(), kTWTestUpdateIsRequired,
        plist_new_bool(defaults.boolForKey(kTestUpdateIsRequired)));
    if (defaults.contains(kTestUpdateVersion))
        setString(dictionary.get(), kTWTestUpdateVersion, defaults.stringForKey(kTestUpdateVersion));
    if (defaults.contains(kSkipVersion))
        setString(dictionary.get(), kTWSkipVersion, defaults.stringForKey(kSkipVersion));
    return writeDictionary(dictionary.get());
}

bool PreferencesPlist::writePreferencesToPlist()
{
    return writePreferencesToPlist(UserDefaults::standardUserDefaults());
}
