/*
 * Writes a form's four score values into one shared record and announces every write. Loading a
 * record announces all four properties, while a setter announces just its own, even when the value
 * is unchanged.
 */
#include "session/settings/TWEditableScoreSettings.h"

TWEditableScoreSettings::TWEditableScoreSettings(QObject *parent)
    : QObject(parent)
{
}

void TWEditableScoreSettings::setSettings(const KeloScoreSettingsPtr &settings)
{
    // Substituting the defaults for null keeps m_settings non-null, which the getters rely on. The
    // record is swapped before the signals, so listeners read new values.
    m_settings = settings ? settings : KeloScoreSettings::scoreSettings();
    emit participantEarnPointsChanged();
    emit participantDropSelectionChanged();
    emit pointsCorrectResponseChanged();
    emit pointsRespondingChanged();
}

void TWEditableScoreSettings::setParticipantEarnPoints(double points)
{
    m_settings->setParticipantEarnPoints(points);
    emit participantEarnPointsChanged();
}

void TWEditableScoreSettings::setParticipantDropSelection(qint64 selection)
{
    m_settings->setParticipantDropSelection(JsonValue(selection));
    emit participantDropSelectionChanged();
}

void TWEditableScoreSettings::setPointsCorrectResponse(double points)
{
    m_settings->setPointsCorrectResponse(points);
    emit pointsCorrectResponseChanged();
}

void TWEditableScoreSettings::setPointsResponding(double points)
{
    m_settings->setPointsResponding(points);
    emit pointsRespondingChanged();
}
