#pragma once
// A clicker associated with a student of a course.

#include "core/JsonValue.h"

#include <memory>

inline constexpr char COURSE_ASSOCIATED_CLICKERS_CLICKER_ID_KEY[] = "remoteId";
inline constexpr char COURSE_ASSOCIATED_CLICKERS_REGISTERED_KEY[] = "registered";
inline constexpr char COURSE_ASSOCIATED_CLICKERS_USER_ID_KEY[] = "userId";

class KeloAssociatedClicker;
using KeloAssociatedClickerPtr = std::shared_ptr<KeloAssociatedClicker>;

class KeloAssociatedClicker {
public:
    static KeloAssociatedClickerPtr fromDictionary(const JsonValue &dictionary);

    // The clicker id.
    const QString &remoteId() const { return m_remoteId; }
    void setRemoteId(const QString &remoteId) { m_remoteId = remoteId; }
    // A clicker counts as registered unless the service says otherwise.
    bool registered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }
    const QString &userId() const { return m_userId; }
    void setUserId(const QString &userId) { m_userId = userId; }

private:
    QString m_remoteId = QStringLiteral("");
    bool m_registered = true;
    QString m_userId = QStringLiteral("");
};
