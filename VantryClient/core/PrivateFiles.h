#pragma once
// Folders and files of the user's alone (0700 and 0600), whatever the umask: the cache holds the
// instructor's screens and the data folder their keys, and a lab machine is shared. Every file the
// program keeps in its cache, data or settings folder is written through here.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

class PrivateFiles {
public:
    static constexpr QFileDevice::Permissions kFolderPermissions
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    static constexpr QFileDevice::Permissions kFilePermissions
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Makes the folder with every missing folder above it, each made 0700; the folder itself, when it was
    // there, is tightened to 0700. False (logged) when it cannot be made.
    static bool makeFolder(const QString &folder);
    // What a write does with a link at the path: writes its target (a settings file the user keeps
    // elsewhere), or refuses it, and anything else that is not a regular file of the user's (records the
    // program alone keeps).
    enum class Link { Followed, Refused };

    // Writes the bytes through a temporary file renamed over the path, 0600 before the first byte goes in
    // (a file that was there more open is replaced by one that is not), after making its folder. The
    // temporary file is renamed only once all of it is on the disk (flushed, synced, of the bytes' size): a
    // full disk never leaves an empty or cut file in place of the old one. False with the reason in error
    // (and logged) when anything fails; the old file is then left as it was.
    static bool write(
        const QString &path, const QByteArray &bytes, QString *error = nullptr, Link link = Link::Followed);
    // The folder and everything below it made 0700 (folders) and 0600 (files), for what an earlier
    // version or another writer left more open. Links are not followed. A missing folder is no error.
    static void tighten(const QString &folder);
    // One file made 0600 when it is more open; a missing file is no error.
    static void tightenFile(const QString &path);
};
