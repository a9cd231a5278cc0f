#pragma once
// One correct region of a target question.

#include "core/JsonValue.h"
#include "records/GeometryV1.h"

#include <memory>

class TargetGradeLocationV1;
using TargetGradeLocationV1Ptr = std::shared_ptr<TargetGradeLocationV1>;

class TargetGradeLocationV1 {
public:
    static TargetGradeLocationV1Ptr targetGradeLocation();
    // The geometry is always read, so a region without "geometry" still has an (empty) one.
    static TargetGradeLocationV1Ptr locationFromDictionary(const JsonValue &dictionary);

    // Copies the geometry too.
    TargetGradeLocationV1Ptr copy() const;

    GeometryV1Ptr geometry() const { return m_geometry; }
    void setGeometry(const GeometryV1Ptr &geometry) { m_geometry = geometry; }

private:
    GeometryV1Ptr m_geometry;
};
