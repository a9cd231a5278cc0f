/*
 * Creates, reads, copies and writes the scoring values of a course or session. Reading starts from
 * the defaults or from an existing record and changes only what the dictionary holds. Whether to
 * rescore existing answers is neither read, copied nor written here.
 */
#include "records/KeloScoreSettings.h"

#include "core/RecordConventions.h"

KeloScoreSettingsPtr KeloScoreSettings::scoreSettings()
{
    return std::make_shared<KeloScoreSettings>();
}

KeloScoreSettingsPtr KeloScoreSettings::setupScoreSettingsFromDictionary(const JsonValue &dictionary)
{
    auto settings = scoreSettings();
    settings->setValuesFromDictionary(dictionary);
    return settings;
}

void KeloScoreSettings::setValuesFromDictionary(const JsonValue &dictionary)
{
    // Anything that is no dictionary counts as an empty one and leaves every value as it was.
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    // The tests let a partial dictionary through: on fresh settings, {"pointsResponding": 0.5}
    // gives 1.0, 2, 1.0 and 0.5.
    if (d->contains(SCORE_SETTINGS_PARTICIPANT_EARN_POINTS_KEY))
        m_participantEarnPoints = d->value(SCORE_SETTINGS_PARTICIPANT_EARN_POINTS_KEY).toDouble();
    // Read as an integer, so the node stays one when dictionaryFromScoreSettings writes it back.
    if (d->contains(SCORE_SETTINGS_PARTICIPANT_DROP_SELECTION_KEY))
        m_participantDropSelection = d->value(SCORE_SETTINGS_PARTICIPANT_DROP_SELECTION_KEY).toInt32();
    if (d->contains(SCORE_SETTINGS_POINTS_CORRECT_RESPONSE_KEY))
        m_pointsCorrectResponse = d->value(SCORE_SETTINGS_POINTS_CORRECT_RESPONSE_KEY).toDouble();
    if (d->contains(SCORE_SETTINGS_POINTS_RESPONDING_KEY))
        m_pointsResponding = d->value(SCORE_SETTINGS_POINTS_RESPONDING_KEY).toDouble();
}

KeloScoreSettingsPtr KeloScoreSettings::scoreSettingsFromScoreSettings(const KeloScoreSettingsPtr &settings)
{
    if (!settings)
        return nullptr;
    // Only the four scoring values: whether to rescore existing answers is decided afresh for
    // each change.
    auto copy = scoreSettings();
    // The copy's rescore flag stays false from scoreSettings(), even when the source has it set.
    copy->m_participantEarnPoints = settings->m_participantEarnPoints;
    copy->m_participantDropSelection = settings->m_participantDropSelection;
    copy->m_pointsCorrectResponse = settings->m_pointsCorrectResponse;
    copy->m_pointsResponding = settings->m_pointsResponding;
    return copy;
}

JsonDictPtr KeloScoreSettings::dictionaryFromScoreSettings(const KeloScoreSettingsPtr &settings)
{
    if (!settings)
        return nullptr;
    return JsonDict::create({
        { QString::fromLatin1(SCORE_SETTINGS_PARTICIPANT_EARN_POINTS_KEY),
            settings->m_participantEarnPoints },
        { QString::fromLatin1(SCORE_SETTINGS_PARTICIPANT_DROP_SELECTION_KEY),
            settings->m_participantDropSelection },
        { QString::fromLatin1(SCORE_SETTINGS_POINTS_CORRECT_RESPONSE_KEY),
            settings->m_pointsCorrectResponse },
        { QString::fromLatin1(SCORE_SETTINGS_POINTS_RESPONDING_KEY), settings->m_pointsResponding },
    });
}
