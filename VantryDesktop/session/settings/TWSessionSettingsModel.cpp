/*
 * Keeps the total of the correct and responding points in step with the edited settings, and holds
 * the validation and saved states that a window listens to. A change of either points value
 * recomputes the total and signals it.
 */
#include "session/settings/TWSessionSettingsModel.h"

TWSessionSettingsModel::TWSessionSettingsModel(QObject *parent)
    : QObject(parent)
    , m_scoringSettings(new TWEditableScoreSettings(this))
{
    connect(m_scoringSettings, &TWEditableScoreSettings::pointsCorrectResponseChanged, this,
        &TWSessionSettingsModel::updateTotal);
    connect(m_scoringSettings, &TWEditableScoreSettings::pointsRespondingChanged, this,
        &TWSessionSettingsModel::updateTotal);
    // Nothing has signalled yet, so the total of the default settings is computed here.
    updateTotal();
}

void TWSessionSettingsModel::updateTotal()
{
    m_totalPossiblePointsPerQuestion
        = double(m_scoringSettings->pointsCorrectResponse()) + double(m_scoringSettings->pointsResponding());
    emit totalPossiblePointsPerQuestionChanged();
}

bool TWSessionSettingsModel::isTotalAcceptable() const
{
    // Added afresh from the settings, not from the stored total. 400 and 600 give 1000, above
    // 999.99, and are refused; 1.5 and 0.5 give 2 and pass.
    const double sum
        = double(m_scoringSettings->pointsCorrectResponse()) + double(m_scoringSettings->pointsResponding());
    return sum <= kMaximumTotalPoints;
}

void TWSessionSettingsModel::setIsSettingsUpdated(bool updated)
{
    m_isSettingsUpdated = updated;
    emit isSettingsUpdatedChanged();
}

void TWSessionSettingsModel::setHasNoError(bool hasNoError)
{
    if (m_hasNoError == hasNoError)
        return;
    m_hasNoError = hasNoError;
    emit hasNoErrorChanged();
}

void TWSessionSettingsModel::setCurrentErrorMessage(const QString &message)
{
    if (m_currentErrorMessage == message)
        return;
    m_currentErrorMessage = message;
    emit currentErrorMessageChanged();
}
