/*
 * Builds region outlines from JSON and duplicates them, points included.
 */
#include "records/GeometryV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

GeometryV1Ptr GeometryV1::geometry()
{
    return std::make_shared<GeometryV1>();
}

GeometryV1Ptr GeometryV1::geometryFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto geometry = GeometryV1::geometry();
    geometry->m_className = d->value(u"className"_s).toString();
    geometry->m_coordinates
        = RecordConventions::readList<PointV1Ptr>(d->value(u"coordinates"_s), &PointV1::pointFromDictionary);
    return geometry;
}

GeometryV1Ptr GeometryV1::copy() const
{
    auto copy = geometry();
    copy->m_className = m_className;
    // The vector holds shared pointers, so plain assignment would leave both geometries with the
    // same points, and moving a corner in one would move it in the other.
    copy->m_coordinates = RecordConventions::copyEach(m_coordinates);
    return copy;
}
