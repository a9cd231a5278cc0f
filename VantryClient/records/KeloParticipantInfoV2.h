/*
 * Holds who a participant is, how far they have got and whether they are connected. The fields are
 * independent: setters store their argument and derive nothing. Getters return copies, so a value
 * once fetched does not follow later changes, while the record itself is shared through its
 * pointer.
 */
#pragma once
// The state of one participant within a session.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class KeloParticipantInfoV2;
using KeloParticipantInfoV2Ptr = std::shared_ptr<KeloParticipantInfoV2>;

class KeloParticipantInfoV2 {
public:
    static KeloParticipantInfoV2Ptr participant();
    static KeloParticipantInfoV2Ptr participantFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    std::optional<VantryDate> dateAdded() const { return m_dateAdded; }
    void setDateAdded(const std::optional<VantryDate> &dateAdded) { m_dateAdded = dateAdded; }
    uint64_t slot() const { return m_slot; }
    void setSlot(uint64_t slot) { m_slot = slot; }
    std::optional<VantryDate> dateUpdated() const { return m_dateUpdated; }
    // Nothing in this class moves this date on; changing another field leaves it as it was.
    void setDateUpdated(const std::optional<VantryDate> &dateUpdated) { m_dateUpdated = dateUpdated; }
    bool assessmentSubmitted() const { return m_assessmentSubmitted; }
    // Stores the flag alone. The submission date is neither set with true nor cleared with false,
    // so a caller that changes one decides about the other.
    void setAssessmentSubmitted(bool assessmentSubmitted) { m_assessmentSubmitted = assessmentSubmitted; }
    std::optional<VantryDate> assessmentSubmittedDate() const { return m_assessmentSubmittedDate; }
    void setAssessmentSubmittedDate(const std::optional<VantryDate> &date)
    {
        m_assessmentSubmittedDate = date;
    }
    uint64_t questionsAnswered() const { return m_questionsAnswered; }
    // Not compared with questionPointer: the two counters are stored as given and may disagree.
    void setQuestionsAnswered(uint64_t questionsAnswered) { m_questionsAnswered = questionsAnswered; }
    uint64_t questionPointer() const { return m_questionPointer; }
    void setQuestionPointer(uint64_t questionPointer) { m_questionPointer = questionPointer; }
    bool connected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }

private:
    std::optional<VantryID> m_userId;
    QString m_name;
    std::optional<VantryDate> m_dateAdded;
    uint64_t m_slot = 0;
    std::optional<VantryDate> m_dateUpdated;
    bool m_assessmentSubmitted = false;
    // Can be empty while m_assessmentSubmitted is true, for instance after only the flag was set,
    // so check it before use.
    std::optional<VantryDate> m_assessmentSubmittedDate;
    uint64_t m_questionsAnswered = 0;
    // Unsigned, as are the other counters: subtracting 1 from 0 wraps to 18446744073709551615, so
    // compare before stepping back.
    uint64_t m_questionPointer = 0;
    bool m_connected = false;
};
