#pragma once
// A question id paired with the question's target data.

#include "core/JsonValue.h"
#include "core/VantryID.h"
#include "records/TargetDataV1.h"

#include <memory>
#include <optional>

class TargetUpdateResponse;
using TargetUpdateResponsePtr = std::shared_ptr<TargetUpdateResponse>;

class TargetUpdateResponse {
public:
    static TargetUpdateResponsePtr targetUpdateResponse();
    // The target data is always read, so a reply without "targetData" still carries empty data.
    static TargetUpdateResponsePtr targetUpdateResponseFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> questionId() const { return m_questionId; }
    void setQuestionId(const std::optional<VantryID> &questionId) { m_questionId = questionId; }
    TargetDataV1Ptr targetData() const { return m_targetData; }
    void setTargetData(const TargetDataV1Ptr &targetData) { m_targetData = targetData; }

private:
    std::optional<VantryID> m_questionId;
    TargetDataV1Ptr m_targetData;
};
