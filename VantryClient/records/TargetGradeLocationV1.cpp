/*
 * Reads and copies one region, leaving the content of the geometry to its own class.
 */
#include "records/TargetGradeLocationV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

TargetGradeLocationV1Ptr TargetGradeLocationV1::targetGradeLocation()
{
    return std::make_shared<TargetGradeLocationV1>();
}

TargetGradeLocationV1Ptr TargetGradeLocationV1::locationFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto location = targetGradeLocation();
    location->m_geometry = GeometryV1::geometryFromDictionary(d->value(u"geometry"_s));
    return location;
}

TargetGradeLocationV1Ptr TargetGradeLocationV1::copy() const
{
    auto copy = targetGradeLocation();
    // A location from the factory has no geometry, so null has to stay null; otherwise the copy
    // gets a geometry of its own instead of sharing this one.
    copy->m_geometry = m_geometry ? m_geometry->copy() : nullptr;
    return copy;
}
