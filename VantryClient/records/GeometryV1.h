#pragma once
// The outline of one target region: a class name and its corner points in order.

#include "core/JsonValue.h"
#include "records/PointV1.h"

#include <QString>

#include <memory>
#include <vector>

class GeometryV1;
using GeometryV1Ptr = std::shared_ptr<GeometryV1>;

class GeometryV1 {
public:
    static GeometryV1Ptr geometry();
    // Always a geometry: a missing "coordinates" gives an empty point list.
    static GeometryV1Ptr geometryFromDictionary(const JsonValue &dictionary);

    // Keeps the class name and copies every point.
    GeometryV1Ptr copy() const;

    QString className() const { return m_className; }
    void setClassName(const QString &className) { m_className = className; }
    const std::vector<PointV1Ptr> &coordinates() const { return m_coordinates; }
    void setCoordinates(const std::vector<PointV1Ptr> &coordinates) { m_coordinates = coordinates; }

private:
    QString m_className;
    std::vector<PointV1Ptr> m_coordinates;
};
