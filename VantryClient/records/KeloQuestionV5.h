#pragma once
// One question of a session: its answer counts per answer text (buckets), its correct answers,
// the score of each answer and, for a target question, its regions and graded answers.
//
// A question has no equality of its own: two questions are the same only as the same object.
// Its correct-answer list is one shared, changeable list: grading changes it in place and the
// results adapters keep that very list.

#include "core/JsonValue.h"
#include "records/KeloQuestionFields.h"
#include "records/TargetDataV1.h"

#include <memory>

class KeloQuestionV5;
using KeloQuestionV5Ptr = std::shared_ptr<KeloQuestionV5>;

class KeloQuestionV5 : public KeloQuestionFields {
public:
    static KeloQuestionV5Ptr question();
    // Reads one question and normalises its answer texts, whatever the question type: bucket
    // labels, correct answers and scoring keys lower-cased, and a zero bucket for every correct
    // answer that nobody chose. The correct-answer list and the buckets are the received objects,
    // changed in place; the bucket dictionary itself is a copy.
    static KeloQuestionV5Ptr questionFromDictionary(const JsonValue &dictionary);

    // Bucket key to {"bucketLabel", "countValue"}; a copy of the given dictionary is kept.
    JsonDictPtr questionAnswerBuckets() const { return m_questionAnswerBuckets; }
    void setQuestionAnswerBuckets(const JsonDictPtr &buckets)
    {
        m_questionAnswerBuckets = buckets ? buckets->copy() : nullptr;
    }
    TargetDataV1Ptr targetData() const { return m_targetData; }
    void setTargetData(const TargetDataV1Ptr &targetData) { m_targetData = targetData; }
    JsonListPtr attachments() const { return m_attachments; }
    void setAttachments(const JsonListPtr &attachments) { m_attachments = attachments; }

private:
    JsonDictPtr m_questionAnswerBuckets = JsonDict::create();
    TargetDataV1Ptr m_targetData = TargetDataV1::targetData();
    JsonListPtr m_attachments;
};
