/*
 * Holds one position as three plain doubles, made through static factories that return shared
 * pointers. A setter call is therefore seen by every holder of the same record.
 */
#pragma once
// A position, with its accuracy, from which a participant joins attendance.

#include "core/JsonValue.h"

#include <memory>

class AttendanceGeolocationV1;
using AttendanceGeolocationV1Ptr = std::shared_ptr<AttendanceGeolocationV1>;

class AttendanceGeolocationV1 {
public:
    static AttendanceGeolocationV1Ptr attendanceGeolocation();
    static AttendanceGeolocationV1Ptr attendanceGeolocationFromDictionary(const JsonValue &dictionary);
    // Accuracy comes first, and swapped arguments still compile: (5, 48.1, 11.6) gives accuracy 5,
    // lat 48.1, lon 11.6.
    static AttendanceGeolocationV1Ptr attendanceGeolocationWithAccuracy(
        double accuracy, double latitude, double longitude);

    double accuracy() const { return m_accuracy; }
    void setAccuracy(double accuracy) { m_accuracy = accuracy; }
    double lat() const { return m_lat; }
    void setLat(double lat) { m_lat = lat; }
    double lon() const { return m_lon; }
    void setLon(double lon) { m_lon = lon; }

private:
    double m_accuracy = 0;
    double m_lat = 0;
    double m_lon = 0;
};
