/*
 * Loads a whole file into memory for libplist to parse, and copies the XML it produces into a
 * QByteArray so that its own buffer can be freed.
 */
#include "PropertyList.h"

#include <QFile>

#include <limits>

PlistPtr PropertyList::readDictionary(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    // The parser takes a 32-bit length, which the cast below would cut short for a larger file.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    // Owned before the type check, so a root that is an array, say, is freed on the early return.
    PlistPtr owned(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return nullptr;
    return owned;
}

QByteArray PropertyList::toXml(plist_t node)
{
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    const QByteArray bytes(xml, xml ? qsizetype(length) : 0);
    plist_to_xml_free(xml);
    return bytes;
}
