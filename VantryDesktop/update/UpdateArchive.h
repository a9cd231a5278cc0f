#pragma once
// Unpacks a downloaded update (a tar archive: ustar, with the pax and GNU long-name records) into a
// folder, refusing anything that could land outside it: absolute names, ".." in a name, links whose
// target leaves the folder, entries written through a link, and kinds of entry an application does not
// need (hard links, devices, pipes). The first refusal ends the unpacking with a message; what was
// written until then stays for the caller to remove.

#include <QByteArray>
#include <QString>

class UpdateArchive {
public:
    // Unpacks archive into destination, an existing folder. An empty text on success, else why not.
    static QString extract(const QByteArray &archive, const QString &destination);

    // The entry name made relative and plain ("./a//b/" gives "a/b"); empty for a name that would
    // leave the folder (absolute, or with a ".." part) and for the folder itself (".").
    static QString safeRelativePath(const QString &name);
    // Whether a link at path (relative to the folder) pointing at target stays within the folder, whatever
    // the parts of the target turn out to be: its ".." parts must all come first, and climb no higher than
    // the folder (a ".." after a named part is refused, since that part may be a link).
    static bool linkStaysInside(const QString &path, const QString &target);
    // The first link under folder (an unpacked folder, whose links were made by extract) that points out of
    // folder itself, as "name -> target"; empty when every link stays in. What is installed is one folder of
    // the unpacked ones: a link that stays in the unpacked folder may still leave the installed one.
    static QString linkLeaving(const QString &folder);
};
