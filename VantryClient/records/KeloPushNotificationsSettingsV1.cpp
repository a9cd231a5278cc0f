/*
 * Reads the one flag in the initializer list: the argument becomes a dictionary, empty if need be,
 * and its key is converted to bool.
 */
#include "records/KeloPushNotificationsSettingsV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloPushNotificationsSettingsV1::KeloPushNotificationsSettingsV1(const JsonValue &dictionary)
    : m_notifyAttendanceSessionStarting(RecordConventions::dictionaryOrEmpty(dictionary)
                                            ->value(u"notifyAttendanceSessionStarting"_s)
                                            .toBool())
{
}
