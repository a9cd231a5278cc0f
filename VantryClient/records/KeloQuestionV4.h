#pragma once
// The previous version of the question record. It reads the same question dictionary but keeps
// a target question's tapped points as a plain point list, has a hidden-attachment flag, holds
// the received bucket table itself and never lower-cases an answer.

#include "core/JsonValue.h"
#include "records/KeloQuestionFields.h"
#include "records/PointV1.h"

#include <memory>
#include <vector>

class KeloQuestionV4;
using KeloQuestionV4Ptr = std::shared_ptr<KeloQuestionV4>;

class KeloQuestionV4 : public KeloQuestionFields {
public:
    static KeloQuestionV4Ptr question();
    // Answers and labels are compared exactly, so an answer that differs from a label only in
    // case gains a zero bucket of its own; without a bucket table none are added.
    static KeloQuestionV4Ptr questionFromDictionary(const JsonValue &dictionary);

    // Held as given, not copied.
    JsonDictPtr questionAnswerBuckets() const { return m_questionAnswerBuckets; }
    void setQuestionAnswerBuckets(const JsonDictPtr &buckets) { m_questionAnswerBuckets = buckets; }
    // Nothing when the question carried no "targetAnswerLocations"; the list is held, not copied.
    std::shared_ptr<std::vector<PointV1Ptr>> targetAnswerLocations() const { return m_targetAnswerLocations; }
    void setTargetAnswerLocations(const std::shared_ptr<std::vector<PointV1Ptr>> &locations)
    {
        m_targetAnswerLocations = locations;
    }
    bool attachmentHidden() const { return m_attachmentHidden; }
    void setAttachmentHidden(bool attachmentHidden) { m_attachmentHidden = attachmentHidden; }

private:
    JsonDictPtr m_questionAnswerBuckets = JsonDict::create();
    std::shared_ptr<std::vector<PointV1Ptr>> m_targetAnswerLocations;
    bool m_attachmentHidden = false;
};
