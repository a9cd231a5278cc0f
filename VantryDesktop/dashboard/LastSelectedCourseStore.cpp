/*
 * Remembers the last selected course of each user in a property list file that maps user ids to
 * course ids. Every call reads the file anew, so nothing is held in memory between calls. Saving
 * changes one user's entry in the dictionary just read and writes the whole of it back, which
 * keeps the other users' entries.
 */
#include "dashboard/LastSelectedCourseStore.h"

#include "core/PrivateFiles.h"
#include "dashboard/DashboardLog.h"
#include "frame/KeloCache.h"
#include "plist/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace {

// The file's top-level dictionary (XML or binary), or a new empty one.
PlistPtr readDictionary(const QString &path)
{
    PlistPtr dictionary = PropertyList::readDictionary(path);
    return dictionary ? std::move(dictionary) : PlistPtr(plist_new_dict());
}

// A missing node or one of another type gives a null text. The characters belong to the node and
// must not be freed; the QString takes its own copy.
QString stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return text ? QString::fromUtf8(text, qsizetype(length)) : QString();
}

} // namespace

QString LastSelectedCourseStore::path()
{
    return KeloCache::fullCoursePath();
}

QMap<QString, QString> LastSelectedCourseStore::getSavedCourseDictionary()
{
    const PlistPtr dictionary = readDictionary(path());
    QMap<QString, QString> entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary.get(), &iterator);
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary.get(), iterator, &key, &value);
        // A null key marks the end of the dictionary.
        if (!key)
            break;
        const QString text = stringValue(value);
        if (!text.isNull())
            entries.insert(QString::fromUtf8(key), text);
        // The key is a copy the caller must free, whereas the value still belongs to the
        // dictionary.
        std::free(key);
    }
    std::free(iterator);
    return entries;
}

QString LastSelectedCourseStore::getLastSelectedCourseIdForUserId(const VantryID &userId)
{
    const PlistPtr dictionary = readDictionary(path());
    // A user without an entry gives a null node, and so a null text.
    return stringValue(plist_dict_get_item(dictionary.get(), userId.description().toUtf8().constData()));
}

void LastSelectedCourseStore::saveLastSelectedCourse(const QString &courseId, const VantryID &userId)
{
    const QString file = path();
    const PlistPtr dictionary = readDictionary(file);
    // The dictionary takes over the new node and replaces an earlier entry for the same user.
    plist_dict_set_item(dictionary.get(), userId.description().toUtf8().constData(),
        plist_new_string(courseId.toUtf8().constData()));

    const QByteArray bytes = PropertyList::toXml(dictionary.get());

    // Set beforehand for the case of empty bytes, where write is not called and could not supply a
    // reason.
    QString error = QStringLiteral("nothing to write");
    if (bytes.isEmpty() || !PrivateFiles::write(file, bytes, &error))
        qCWarning(lcKeloDashboard, "Could not save the last selected course to %s: %s", qUtf8Printable(file),
            qUtf8Printable(error));
}
