#pragma once
// Paths of the files the application keeps in its folder of the user's cache.

#include <QString>

inline constexpr char kCourseFileName[] = "kelo.course";

class KeloCache {
public:
    // The application's folder in the user's cache folder, created when missing.
    static QString applicationCacheFolder();
    // The file that remembers each instructor's last selected course.
    static QString fullCoursePath();
};
