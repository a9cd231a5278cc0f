#pragma once
// Property lists through libplist: nodes owned by a smart pointer, a file's top-level dictionary, and
// the XML text a node is written as.

#include <QByteArray>
#include <QString>

#include <plist/plist.h>

#include <memory>

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

class PropertyList {
public:
    // The top-level dictionary of the file (XML or binary); nothing for a missing or empty file, or
    // one that is not a property list holding a dictionary.
    static PlistPtr readDictionary(const QString &path);
    // The node as an XML property list; empty when it cannot be written.
    static QByteArray toXml(plist_t node);
};
