/*
 * Carries a list of regions beside one class name and one geometry type that apply to the whole
 * request. FacilitatorCredentialedRestApi::targetGradeBody reads all three through the getters and
 * sends only the first region, with at most four of its points.
 */
#pragma once
// The correct regions that the instructor drew, on their way to the target-grading call (which
// writes the body from these fields).

#include "records/TargetGradeLocationV1.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

inline constexpr char kTargetGeometryClassNamePolygon[] = "KELO_Polygon";

class TargetGradedRequestV1;
using TargetGradedRequestV1Ptr = std::shared_ptr<TargetGradedRequestV1>;

class TargetGradedRequestV1 {
public:
    static TargetGradedRequestV1Ptr targetGradedRequest();
    static TargetGradedRequestV1Ptr targetGradedRequestFromTargetGradeLocations(
        const std::vector<TargetGradeLocationV1Ptr> &locations);

    const std::vector<TargetGradeLocationV1Ptr> &correctLocations() const { return m_correctLocations; }
    void setCorrectLocations(const std::vector<TargetGradeLocationV1Ptr> &correctLocations)
    {
        m_correctLocations = correctLocations;
    }
    QString className() const { return m_className; }
    void setClassName(const QString &className) { m_className = className; }
    std::optional<int64_t> geometryType() const { return m_geometryType; }
    void setGeometryType(const std::optional<int64_t> &geometryType) { m_geometryType = geometryType; }

private:
    // While this is empty, targetGradeBody writes an empty correctLocations list and leaves out
    // the class name and geometry type as well.
    std::vector<TargetGradeLocationV1Ptr> m_correctLocations;
    QString m_className = QString::fromLatin1(kTargetGeometryClassNamePolygon);
    // Starts at 1; when cleared, targetGradeBody writes a default JsonValue in place of a number.
    std::optional<int64_t> m_geometryType = 1;
};
