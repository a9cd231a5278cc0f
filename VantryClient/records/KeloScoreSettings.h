#pragma once
// How a course or a session scores its participants.
// The four scoring values are number nodes, so that each keeps its own kind: the drop selection an
// integer, the others reals (double precision: 1.1 stays 1.1).

#include "core/JsonValue.h"

#include <memory>

inline constexpr char SCORE_SETTINGS_PARTICIPANT_EARN_POINTS_KEY[] = "participantEarnPoints";
inline constexpr char SCORE_SETTINGS_PARTICIPANT_DROP_SELECTION_KEY[] = "participantDropSelection";
inline constexpr char SCORE_SETTINGS_POINTS_CORRECT_RESPONSE_KEY[] = "pointsCorrectResponse";
inline constexpr char SCORE_SETTINGS_POINTS_RESPONDING_KEY[] = "pointsResponding";

class KeloScoreSettings;
using KeloScoreSettingsPtr = std::shared_ptr<KeloScoreSettings>;

class KeloScoreSettings {
public:
    // 1.0, 2, 1.0 and 0.0; existing scores are not updated.
    static KeloScoreSettingsPtr scoreSettings();
    // Each of the four keys that the dictionary holds replaces its default; other keys are ignored.
    static KeloScoreSettingsPtr setupScoreSettingsFromDictionary(const JsonValue &dictionary);
    // New settings holding the same four scoring values (nothing for absent settings).
    static KeloScoreSettingsPtr scoreSettingsFromScoreSettings(const KeloScoreSettingsPtr &settings);
    // The four scoring values under their keys, each of its own kind; nothing for absent settings.
    static JsonDictPtr dictionaryFromScoreSettings(const KeloScoreSettingsPtr &settings);

    // Each of the four keys that the dictionary holds replaces this record's value, read as its kind;
    // the values of absent keys stay.
    void setValuesFromDictionary(const JsonValue &dictionary);

    const JsonValue &participantEarnPoints() const { return m_participantEarnPoints; }
    void setParticipantEarnPoints(const JsonValue &participantEarnPoints)
    {
        m_participantEarnPoints = participantEarnPoints;
    }
    const JsonValue &participantDropSelection() const { return m_participantDropSelection; }
    void setParticipantDropSelection(const JsonValue &participantDropSelection)
    {
        m_participantDropSelection = participantDropSelection;
    }
    // Points for a correct answer.
    const JsonValue &pointsCorrectResponse() const { return m_pointsCorrectResponse; }
    void setPointsCorrectResponse(const JsonValue &pointsCorrectResponse)
    {
        m_pointsCorrectResponse = pointsCorrectResponse;
    }
    // Points for any answer.
    const JsonValue &pointsResponding() const { return m_pointsResponding; }
    void setPointsResponding(const JsonValue &pointsResponding) { m_pointsResponding = pointsResponding; }
    // Whether a change of the settings also rescores the answers already given.
    bool updateExistingScores() const { return m_updateExistingScores; }
    void setUpdateExistingScores(bool updateExistingScores) { m_updateExistingScores = updateExistingScores; }

private:
    JsonValue m_participantEarnPoints = 1.0;
    JsonValue m_participantDropSelection = 2;
    JsonValue m_pointsCorrectResponse = 1.0;
    JsonValue m_pointsResponding = 0.0;
    bool m_updateExistingScores = false;
};
