#pragma once
// One participant of a pushed join event.

#include "core/JsonValue.h"
#include "core/VantryID.h"

#include <QString>

#include <memory>
#include <optional>

class ParticipantJoinEvent;
using ParticipantJoinEventPtr = std::shared_ptr<ParticipantJoinEvent>;

class ParticipantJoinEvent {
public:
    // An empty name and a new random user id.
    ParticipantJoinEvent();
    // As above; when a dictionary is given, its "name" and "userId" replace both (a missing name
    // gives none, a missing or malformed user id gives no identifier).
    explicit ParticipantJoinEvent(const JsonValue &dictionary);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    std::optional<VantryID> userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }

private:
    QString m_name;
    std::optional<VantryID> m_userId;
};
