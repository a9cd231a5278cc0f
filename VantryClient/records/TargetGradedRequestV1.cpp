/*
 * Creates grading requests. Both factories go through make_shared, so className and geometryType
 * keep their header defaults until a setter changes them.
 */
#include "records/TargetGradedRequestV1.h"

TargetGradedRequestV1Ptr TargetGradedRequestV1::targetGradedRequest()
{
    return std::make_shared<TargetGradedRequestV1>();
}

TargetGradedRequestV1Ptr TargetGradedRequestV1::targetGradedRequestFromTargetGradeLocations(
    const std::vector<TargetGradeLocationV1Ptr> &locations)
{
    auto request = targetGradedRequest();
    request->m_correctLocations = locations;
    return request;
}
