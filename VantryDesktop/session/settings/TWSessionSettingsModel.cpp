#include "session/settings/TWSessionSettingsModel.h"

#include "widgets/TWDecimal.h"

#include <limits>

TWSessionSettingsModel::TWSessionSettingsModel(QObject *parent)
    : QObject(parent)
    , m_scoringSettings(new TWEditableScoreSettings(this))
{
    connect(m_scoringSettings, &TWEditableScoreSettings::pointsCorrectResponseChanged, this,
        &TWSessionSettingsModel::updateTotal);
    connect(m_scoringSettings, &TWEditableScoreSettings::pointsRespondingChanged, this,
        &TWSessionSettingsModel::updateTotal);
    updateTotal();
}

void TWSessionSettingsModel::updateTotal()
{
    const std::optional<qint64> total = TWDecimal::sumUnits(
        { m_scoringSettings->pointsCorrectResponse(), m_scoringSettings->pointsResponding() });
    m_totalPossiblePointsPerQuestion
        = total ? TWDecimal::numberFromUnits(*total) : std::numeric_limits<double>::infinity();
    emit totalPossiblePointsPerQuestionChanged();
}

bool TWSessionSettingsModel::isTotalAcceptable() const
{
    // Added on the decimals as typed: 999.89 + 0.10 is exactly the largest total taken.
    const std::optional<qint64> total = TWDecimal::sumUnits(
        { m_scoringSettings->pointsCorrectResponse(), m_scoringSettings->pointsResponding() });
    return total && *total <= *TWDecimal::unitsFromNumber(kMaximumTotalPoints);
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
