#pragma once
// A grading location built from its shape's class and corner points, as the service sends one.

#include "records/GeometryV1.h"
#include "records/PointV1.h"
#include "records/TargetGradeLocationV1.h"

#include <QString>

#include <utility>
#include <vector>

using Corners = std::vector<std::pair<double, double>>;

inline TargetGradeLocationV1Ptr location(const QString &className, const Corners &corners)
{
    GeometryV1Ptr geometry = GeometryV1::geometry();
    geometry->setClassName(className);
    std::vector<PointV1Ptr> points;
    for (const auto &[x, y] : corners)
        points.push_back(PointV1::pointWithX(x, y));
    geometry->setCoordinates(points);
    TargetGradeLocationV1Ptr result = TargetGradeLocationV1::targetGradeLocation();
    result->setGeometry(geometry);
    return result;
}
