#pragma once
// The question pictures of the image cache as a session's results show them: each cached file is
// read, decoded and scaled to its thumbnail once and then kept, so that refreshing the results
// adapters costs a look at the file rather than a decode. Every look-up compares the file's
// identity (device, inode, size and times of its last change) with that of the file that was read,
// so a picture cached again, or removed, is seen at once. The files and their format stay
// KeloCache's.
//
// Main thread only; each polling session model keeps its own.

#include "core/VantryID.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>

#include <cstdint>

class QuestionPictureCache {
public:
    struct Pictures {
        QImage image;
        QImage thumbnail;
    };

    // The question's cached picture and its thumbnail (as KeloCache's thumbnail data decodes); null
    // images when no file is cached, a null thumbnail too when the file does not decode.
    Pictures picturesForQuestionId(const VantryID &questionId);
    // Lets go of the pictures of every other question.
    void keepOnly(const QSet<VantryID> &questionIds);

private:
    struct FileStamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t modified = 0;
        int64_t changed = 0;
        bool operator==(const FileStamp &) const = default;
    };
    struct Entry {
        QString path;
        FileStamp stamp;
        Pictures pictures;
    };
    static bool stampOf(const QString &path, FileStamp *stamp);
    static Pictures read(const QString &path);

    QHash<VantryID, Entry> m_entries;
};
