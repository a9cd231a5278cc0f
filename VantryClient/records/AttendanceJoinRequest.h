#pragma once
// A participant's request to join attendance with a position.

#include "core/JsonValue.h"
#include "records/AttendanceGeolocationV1.h"

#include <memory>

class AttendanceJoinRequest;
using AttendanceJoinRequestPtr = std::shared_ptr<AttendanceJoinRequest>;

class AttendanceJoinRequest {
public:
    static AttendanceJoinRequestPtr attendanceJoinRequest();
    // The position is always read, so a request without "geo" still has one, at 0, 0.
    static AttendanceJoinRequestPtr requestFromDictionary(const JsonValue &dictionary);
    static AttendanceJoinRequestPtr requestWithAutoFlag(
        bool autoFlag, double accuracy, double latitude, double longitude);

    // "auto"
    bool autoFlag() const { return m_autoFlag; }
    void setAutoFlag(bool autoFlag) { m_autoFlag = autoFlag; }
    const AttendanceGeolocationV1Ptr &geo() const { return m_geo; }
    void setGeo(const AttendanceGeolocationV1Ptr &geo) { m_geo = geo; }

private:
    bool m_autoFlag = false;
    AttendanceGeolocationV1Ptr m_geo;
};
