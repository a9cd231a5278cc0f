#pragma once
// A course's roster as the service returns it: the students sorted by last name.

#include "core/JsonValue.h"
#include "records/KeloParticipant.h"

#include <memory>
#include <vector>

class KeloRoster;
using KeloRosterPtr = std::shared_ptr<KeloRoster>;

class KeloRoster {
public:
    // Fills the roster from the service's reply. The participants are sorted by last name, those
    // without one last, the others case-sensitively (so "Smith" precedes "adams").
    void setupRosterFromDictionary(const JsonValue &dictionary);
    // "max: %f, Data: %@, participants: %@"
    QString description() const;

    double maxPossiblePoints() const { return m_maxPossiblePoints; }
    void setMaxPossiblePoints(double maxPossiblePoints) { m_maxPossiblePoints = maxPossiblePoints; }
    // As the service sent it.
    const JsonDictPtr &qdrGatewayData() const { return m_qdrGatewayData; }
    void setQdrGatewayData(const JsonDictPtr &qdrGatewayData) { m_qdrGatewayData = qdrGatewayData; }
    const std::vector<KeloParticipantPtr> &participants() const { return m_participants; }
    void setParticipants(const std::vector<KeloParticipantPtr> &participants)
    {
        m_participants = participants;
    }

private:
    double m_maxPossiblePoints = 0;
    JsonDictPtr m_qdrGatewayData;
    std::vector<KeloParticipantPtr> m_participants;
};
