#pragma once
// A clicker id that several students of a course claim, and who owns it now.

#include "core/JsonValue.h"

#include <memory>

// Keys of a conflict inside a course record ("conflictClickers"); a roster entry names the clicker id
// "clickerId" instead (KeloParticipant.h).
inline constexpr char COURSE_CLICKER_CONFLICT_CLICKER_ID_KEY[] = "remoteId";
inline constexpr char COURSE_CLICKER_CONFLICT_CONFLICT_TYPE_KEY[] = "conflictType";
inline constexpr char COURSE_CLICKER_CONFLICT_CONFLICT_USERS_KEY[] = "conflictUsers";
inline constexpr char COURSE_CLICKER_CONFLICT_CUR_OWNER_KEY[] = "curOwner";

class KeloClickerConflict;
using KeloClickerConflictPtr = std::shared_ptr<KeloClickerConflict>;

class KeloClickerConflict {
public:
    // Reads the tested keys over the defaults; the clicker id comes from `remoteIdKey`, which differs
    // between a course and a roster entry.
    static KeloClickerConflictPtr fromDictionary(
        const JsonValue &dictionary, const char *remoteIdKey = COURSE_CLICKER_CONFLICT_CLICKER_ID_KEY);

    // The clicker id in conflict.
    const QString &remoteId() const { return m_remoteId; }
    void setRemoteId(const QString &remoteId) { m_remoteId = remoteId; }
    const QString &conflictType() const { return m_conflictType; }
    void setConflictType(const QString &conflictType) { m_conflictType = conflictType; }
    // The students who claim the id, as the service sent them.
    const JsonListPtr &conflictUsers() const { return m_conflictUsers; }
    void setConflictUsers(const JsonListPtr &conflictUsers) { m_conflictUsers = conflictUsers; }
    // The student who owns the id now and gets the credit for its votes.
    const QString &curOwner() const { return m_curOwner; }
    void setCurOwner(const QString &curOwner) { m_curOwner = curOwner; }

private:
    QString m_remoteId = QStringLiteral("");
    QString m_conflictType = QStringLiteral("");
    JsonListPtr m_conflictUsers = JsonList::create();
    QString m_curOwner = QStringLiteral("");
};
