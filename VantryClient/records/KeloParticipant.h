#pragma once
// One student of a course's roster: names, clicker ids and their conflicts, points, and whether
// the instructor blocked the student.

#include "core/JsonValue.h"
#include "records/KeloClickerConflict.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr char ROSTER_BLOCKER_USER_KEY[] = "blockedUser";
inline constexpr char ROSTER_CLICKER_CONFLICTS_KEY[] = "clickerConflicts";
inline constexpr char ROSTER_CLICKER_IDS_KEY[] = "clickerIds";
inline constexpr char ROSTER_EMAIL_KEY[] = "email";
inline constexpr char ROSTER_FIRST_NAME_KEY[] = "firstName";
inline constexpr char ROSTER_GRADE_RETURN_ENABLED[] = "qdrGatewayGradeReturnEnabled";
inline constexpr char ROSTER_ID_KEY[] = "id";
inline constexpr char ROSTER_TOTAL_EARNED_POINTS[] = "totalEarnedPoints";
inline constexpr char ROSTER_LAST_NAME_KEY[] = "lastName";
inline constexpr char ROSTER_NON_REGISTERED_CLICKER_ID[] = "nonRegisteredClickerId";
inline constexpr char ROSTER_STUDENT_ID_KEY[] = "studentId";
inline constexpr char ROSTER_USER_ASSOCIATED_VIA_QDR_GATEWAY[] = "userAssociatedViaQdrGateway";
inline constexpr char ROSTER_MAX_POSSIBLE_POINTS[] = "maxPossiblePoints";

// Keys of the clicker conflict inside a roster entry.
inline constexpr char ROSTER_CLICKER_CONFLICT_CLICKER_ID_KEY[] = "clickerId";
inline constexpr char ROSTER_CLICKER_CONFLICT_CONFLICT_TYPE_KEY[] = "conflictType";
inline constexpr char ROSTER_CLICKER_CONFLICT_CONFLICT_USERS_KEY[] = "conflictUsers";
inline constexpr char ROSTER_CLICKER_CONFLICT_CUR_OWNER_KEY[] = "curOwner";

class KeloParticipant;
using KeloParticipantPtr = std::shared_ptr<KeloParticipant>;

class KeloParticipant {
public:
    // Every key is tested: an absent key keeps the default.
    static KeloParticipantPtr fromDictionary(const JsonValue &dictionary);

    // Non-zero when the instructor blocked the student from the course.
    int64_t blockedUser() const { return m_blockedUser; }
    void setBlockedUser(int64_t blockedUser) { m_blockedUser = blockedUser; }
    // At most one: the service's first conflict of the entry.
    const std::vector<KeloClickerConflictPtr> &clickerConflicts() const { return m_clickerConflicts; }
    void setClickerConflicts(const std::vector<KeloClickerConflictPtr> &clickerConflicts)
    {
        m_clickerConflicts = clickerConflicts;
    }
    // The student's clicker ids, as the service sent them.
    const JsonListPtr &remoteIds() const { return m_remoteIds; }
    void setRemoteIds(const JsonListPtr &remoteIds) { m_remoteIds = remoteIds; }
    const QString &email() const { return m_email; }
    void setEmail(const QString &email) { m_email = email; }
    const QString &firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    bool qdrGatewayGradeReturnEnabled() const { return m_qdrGatewayGradeReturnEnabled; }
    void setQdrGatewayGradeReturnEnabled(bool qdrGatewayGradeReturnEnabled)
    {
        m_qdrGatewayGradeReturnEnabled = qdrGatewayGradeReturnEnabled;
    }
    // The participant id, as text.
    const QString &identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    double totalEarnedPoints() const { return m_totalEarnedPoints; }
    void setTotalEarnedPoints(double totalEarnedPoints) { m_totalEarnedPoints = totalEarnedPoints; }
    const QString &lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    // A clicker id that voted in the course without being registered to a student.
    const QString &nonRegisteredClickerId() const { return m_nonRegisteredClickerId; }
    void setNonRegisteredClickerId(const QString &nonRegisteredClickerId)
    {
        m_nonRegisteredClickerId = nonRegisteredClickerId;
    }
    const QString &studentId() const { return m_studentId; }
    void setStudentId(const QString &studentId) { m_studentId = studentId; }
    bool userAssociatedViaQdrGateway() const { return m_userAssociatedViaQdrGateway; }
    void setUserAssociatedViaQdrGateway(bool userAssociatedViaQdrGateway)
    {
        m_userAssociatedViaQdrGateway = userAssociatedViaQdrGateway;
    }
    double maxPossiblePoints() const { return m_maxPossiblePoints; }
    void setMaxPossiblePoints(double maxPossiblePoints) { m_maxPossiblePoints = maxPossiblePoints; }
    // The student dropped the course.
    bool isSelfRemoved() const { return m_isSelfRemoved; }
    void setIsSelfRemoved(bool isSelfRemoved) { m_isSelfRemoved = isSelfRemoved; }

private:
    int64_t m_blockedUser = 0;
    std::vector<KeloClickerConflictPtr> m_clickerConflicts;
    JsonListPtr m_remoteIds = JsonList::create();
    QString m_email = QStringLiteral("");
    QString m_firstName = QStringLiteral("");
    bool m_qdrGatewayGradeReturnEnabled = false;
    QString m_identifier = QStringLiteral("");
    double m_totalEarnedPoints = 0;
    QString m_lastName = QStringLiteral("");
    QString m_nonRegisteredClickerId = QStringLiteral("");
    QString m_studentId = QStringLiteral("");
    bool m_userAssociatedViaQdrGateway = false;
    double m_maxPossiblePoints = 0;
    bool m_isSelfRemoved = false;
};
