/*
 * Creates points from coordinates or a dictionary, copies them and writes them back as a
 * dictionary with the same three keys that the reader uses.
 */
#include "records/PointV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

PointV1Ptr PointV1::point()
{
    return std::make_shared<PointV1>();
}

PointV1Ptr PointV1::pointWithX(double x, double y)
{
    auto point = PointV1::point();
    point->m_x = x;
    point->m_y = y;
    return point;
}

PointV1Ptr PointV1::pointFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto point = PointV1::point();
    point->m_index = d->value(u"index"_s).toInt64();
    point->m_x = d->value(u"x"_s).toDouble();
    point->m_y = d->value(u"y"_s).toDouble();
    return point;
}

PointV1Ptr PointV1::copy() const
{
    // Copies the index and both coordinates into a new object, so moving the copy leaves the
    // original where it was.
    return std::make_shared<PointV1>(*this);
}

JsonDictPtr PointV1::dictionaryFromPoint() const
{
    return JsonDict::create({ { u"index"_s, m_index }, { u"x"_s, m_x }, { u"y"_s, m_y } });
}
