#pragma once
// The application's folder in the user's cache and what is kept there: the file of each user's last
// selected course, and the question images with their thumbnails; and the credentials file of each
// server, which holds a secret key and so is kept in the user's data folder, not the cache. No state:
// every path is worked out again on each call.

#include "core/VantryID.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char kCourseFileName[] = "kelo.course";
// The subfolder of the question images.
inline constexpr char IMAGE_PATH[] = "data/";

class KeloCache {
public:
    static constexpr char kCredentialsFilePrefix[] = "/keloAccount.credentials.";
    static constexpr char kImageExtension[] = ".jpeg";
    static constexpr int kJpegQuality = 40;
    static constexpr int kThumbnailWidth = 500;

    // The bundle's folder in the user's cache folder, created when missing (a failure is logged
    // and the path returned all the same).
    static QString userDataPath();
    // The file that remembers each instructor's last selected course.
    static QString fullCoursePath();
    // The bundle's folder in the user's data folder, which holds the credentials files: made when
    // missing, and kept to its owner (0700).
    static QString credentialsFolder();
    // The credentials file of one server: the credentials folder followed directly by the prefix and
    // the host; a missing (null) host reads "(null)".
    static QString fullAccountCredentialsPathWithEnvironment(const QString &host);
    // Credentials files left in the cache folder by earlier versions: with remembered (the user asked
    // to be remembered) each moves to the credentials folder where that server has none yet; every
    // other one is deleted. Without remembered, the credentials folder's own files are deleted too (a
    // run that ended without quitting left them). Returns the files moved.
    static QStringList settleCredentialsFiles(bool remembered);

    // Decodes the bytes and caches the image as saveImageToCache does.
    static void saveImageDataToCache(const QByteArray &imageData, const VantryID &questionId);
    // Writes the question's image as JPEG, replacing the one cached before. An empty or
    // undecodable image writes nothing and is reported to telemetry as an "Exception".
    static void saveImageToCache(const QImage &image, const VantryID &questionId);
    // The cached JPEG bytes, or with isThumbnail an image 500 wide with the same proportions
    // (PNG bytes). None when there is no file, or (for a thumbnail) when it does not decode.
    static std::optional<QByteArray> getCachedImageDataForQuestionId(
        const VantryID &questionId, bool isThumbnail);
    // A new image of the given size drawn from the source with smooth scaling; a null image when
    // either is empty.
    static QImage scaleImage(const QImage &image, const QSize &size);
    // The thumbnail of a question image: 500 wide with the same proportions; a null image for an
    // empty one.
    static QImage thumbnailImage(const QImage &image);

    // Where the question's image is cached.
    static QString imagePathForQuestionId(const VantryID &questionId);

private:
    static QString imageFolder();
};
