#pragma once
// The plain model of a past session's scoring settings window: the settings being edited and their
// total per question, the validation state, whether the service took them, and what the opener set
// (the session, whether the window shows, whether any question is graded already).

#include "session/settings/TWEditableScoreSettings.h"

#include <QObject>
#include <QString>

// The participation choices, by their index (participantDropSelection).
inline constexpr const char *kParticipationChoices[] = { "100% of the questions", "all but one question",
    "at least 75% of the questions", "at least 50% of the questions", "at least one question" };
inline constexpr char kTotalPointsTooLargeMessage[]
    = "Total possible points per question must be less than 1000.";
// The largest total accepted.
inline constexpr double kMaximumTotalPoints = 999.99;

class TWSessionSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        TWEditableScoreSettings *scoringSettings READ editableScoringSettings NOTIFY scoringSettingsChanged)
    Q_PROPERTY(double totalPossiblePointsPerQuestion READ totalPossiblePointsPerQuestion NOTIFY
            totalPossiblePointsPerQuestionChanged)
    Q_PROPERTY(bool isSettingsUpdated READ isSettingsUpdated WRITE setIsSettingsUpdated NOTIFY
            isSettingsUpdatedChanged)
    Q_PROPERTY(bool hasNoError READ hasNoError WRITE setHasNoError NOTIFY hasNoErrorChanged)
    Q_PROPERTY(QString currentErrorMessage READ currentErrorMessage WRITE setCurrentErrorMessage NOTIFY
            currentErrorMessageChanged)

public:
    explicit TWSessionSettingsModel(QObject *parent = nullptr);

    QString sessionId() const { return m_sessionId; }
    void setSessionId(const QString &sessionId) { m_sessionId = sessionId; }
    bool isWindowVisible() const { return m_isWindowVisible; }
    void setIsWindowVisible(bool visible) { m_isWindowVisible = visible; }
    bool isOverwritePrompt() const { return m_isOverwritePrompt; }
    void setIsOverwritePrompt(bool prompt) { m_isOverwritePrompt = prompt; }
    bool updateExistingScores() const { return m_updateExistingScores; }
    void setUpdateExistingScores(bool update) { m_updateExistingScores = update; }

    KeloScoreSettingsPtr scoringSettings() const { return m_scoringSettings->settings(); }
    void setScoringSettings(const KeloScoreSettingsPtr &settings)
    {
        m_scoringSettings->setSettings(settings);
        emit scoringSettingsChanged();
    }
    TWEditableScoreSettings *editableScoringSettings() const { return m_scoringSettings; }
    // The correct and responding points added.
    double totalPossiblePointsPerQuestion() const { return m_totalPossiblePointsPerQuestion; }

    bool isSettingsUpdated() const { return m_isSettingsUpdated; }
    void setIsSettingsUpdated(bool updated);
    bool hasNoError() const { return m_hasNoError; }
    void setHasNoError(bool hasNoError);
    QString currentErrorMessage() const { return m_currentErrorMessage; }
    void setCurrentErrorMessage(const QString &message);

    // Whether the total is acceptable (not above kMaximumTotalPoints).
    bool isTotalAcceptable() const;

signals:
    void scoringSettingsChanged();
    void totalPossiblePointsPerQuestionChanged();
    void isSettingsUpdatedChanged();
    void hasNoErrorChanged();
    void currentErrorMessageChanged();

private:
    void updateTotal();

    QString m_sessionId;
    bool m_isWindowVisible = false;
    bool m_isOverwritePrompt = false;
    bool m_updateExistingScores = false;
    TWEditableScoreSettings *m_scoringSettings;
    double m_totalPossiblePointsPerQuestion = 0;
    bool m_isSettingsUpdated = false;
    bool m_hasNoError = true;
    QString m_currentErrorMessage;
};
