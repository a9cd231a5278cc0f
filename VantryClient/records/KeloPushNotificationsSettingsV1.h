/*
 * Holds a single switch, read at construction and changeable afterwards; the setter changes this
 * object only and sends nothing.
 */
#pragma once
// The instructor's push-notification setting.

#include "core/JsonValue.h"

#include <memory>

class KeloPushNotificationsSettingsV1;
using KeloPushNotificationsSettingsV1Ptr = std::shared_ptr<KeloPushNotificationsSettingsV1>;

class KeloPushNotificationsSettingsV1 {
public:
    // Without a dictionary the setting is off.
    explicit KeloPushNotificationsSettingsV1(const JsonValue &dictionary = JsonValue());

    bool notifyAttendanceSessionStarting() const { return m_notifyAttendanceSessionStarting; }
    void setNotifyAttendanceSessionStarting(bool notify) { m_notifyAttendanceSessionStarting = notify; }

private:
    // The constructor overrides this initializer; a default-constructed object is off because an
    // empty dictionary is read.
    bool m_notifyAttendanceSessionStarting = false;
};
