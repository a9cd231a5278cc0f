/*
 * Builds shared position records from JSON or from three numbers. Both ways start from the zeroed
 * record of the plain factory and fill its fields directly, with no range check on the values.
 */
#include "records/AttendanceGeolocationV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

AttendanceGeolocationV1Ptr AttendanceGeolocationV1::attendanceGeolocation()
{
    return std::make_shared<AttendanceGeolocationV1>();
}

AttendanceGeolocationV1Ptr AttendanceGeolocationV1::attendanceGeolocationFromDictionary(
    const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto geolocation = attendanceGeolocation();
    // A missing number reads as 0, so a position without coordinates looks the same as a real one
    // at 0, 0.
    geolocation->m_accuracy = d->value(u"accuracy"_s).toDouble();
    geolocation->m_lat = d->value(u"lat"_s).toDouble();
    geolocation->m_lon = d->value(u"lon"_s).toDouble();
    return geolocation;
}

AttendanceGeolocationV1Ptr AttendanceGeolocationV1::attendanceGeolocationWithAccuracy(
    double accuracy, double latitude, double longitude)
{
    auto geolocation = attendanceGeolocation();
    geolocation->m_accuracy = accuracy;
    geolocation->m_lat = latitude;
    geolocation->m_lon = longitude;
    return geolocation;
}
