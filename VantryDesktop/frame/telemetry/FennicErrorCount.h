#pragma once
// The count of failed uploads of one session file: a one-byte extended attribute on the file, or,
// on a file system that keeps no user attributes, a one-byte sidecar file "<name>.errcnt" beside
// it. Without a place to keep the count, a file the collector always refuses would be sent on
// every pass for ever and never reach its last try.

#include <QString>

namespace fennic {

class error_count {
public:
    // The extended attribute's name ("user." is the namespace Linux lets users write).
    static constexpr char kAttributeName[] = "user.com.talwerk.eventlog.errcnt";
    static constexpr char kSidecarSuffix[] = ".errcnt";

    // 0 when neither the attribute nor the sidecar holds exactly one byte.
    static int read(const QString &path);
    // False when the count could be kept nowhere.
    static bool write(const QString &path, int count);
    // Deletes the file and its sidecar; false when the file is still there.
    static bool remove(const QString &path);

    static QString sidecarPath(const QString &path) { return path + QLatin1String(kSidecarSuffix); }

    // Tests turn the attributes off to stand for a file system without them.
    static void setExtendedAttributesEnabled(bool enabled);
    static bool extendedAttributesEnabled();
};

} // namespace fennic
