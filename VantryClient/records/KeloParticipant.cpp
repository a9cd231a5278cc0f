/*
 * Builds one roster entry by testing each key and overwriting the default only when the key is
 * there. Most values are converted directly, while the clicker conflicts and clicker ids need
 * extra handling because they arrive as lists. Nothing is reported about absent keys, so a caller
 * sees only the default.
 */
#include "records/KeloParticipant.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloParticipantPtr KeloParticipant::fromDictionary(const JsonValue &dictionary)
{
    // Input that is not a dictionary is read as an empty one, so every test below fails and a
    // participant with all defaults is returned.
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto participant = std::make_shared<KeloParticipant>();
    // Kept as a number, not a bool; callers test it for non-zero.
    if (d->contains(ROSTER_BLOCKER_USER_KEY))
        participant->m_blockedUser = d->value(ROSTER_BLOCKER_USER_KEY).toInt64();
    if (d->contains(ROSTER_CLICKER_CONFLICTS_KEY)) {
        // The service lists an entry's conflicts, but only the first one is kept.
        const JsonListPtr conflicts = d->value(ROSTER_CLICKER_CONFLICTS_KEY).toList();
        // Both tests are needed before at(0): the value may not be a list, and a list may have no
        // entries. Three conflicts sent give one stored, and an empty list gives none. The key
        // name is passed along to tell the conflict reader where a roster entry keeps its clicker
        // id.
        if (conflicts && !conflicts->isEmpty())
            participant->m_clickerConflicts.push_back(KeloClickerConflict::fromDictionary(
                conflicts->at(0), ROSTER_CLICKER_CONFLICT_CLICKER_ID_KEY));
    }
    // Stored under the name remoteIds. listOrEmpty keeps the pointer usable even when the key is
    // present with something other than a list.
    if (d->contains(ROSTER_CLICKER_IDS_KEY))
        participant->m_remoteIds = RecordConventions::listOrEmpty(d->value(ROSTER_CLICKER_IDS_KEY));
    if (d->contains(ROSTER_EMAIL_KEY))
        participant->m_email = d->value(ROSTER_EMAIL_KEY).toString();
    if (d->contains(ROSTER_FIRST_NAME_KEY))
        participant->m_firstName = d->value(ROSTER_FIRST_NAME_KEY).toString();
    if (d->contains(ROSTER_GRADE_RETURN_ENABLED))
        participant->m_qdrGatewayGradeReturnEnabled = d->value(ROSTER_GRADE_RETURN_ENABLED).toBool();
    // Taken as text, unlike the ids in the response records, which go through readIdentifier.
    if (d->contains(ROSTER_ID_KEY))
        participant->m_identifier = d->value(ROSTER_ID_KEY).toString();
    if (d->contains(ROSTER_TOTAL_EARNED_POINTS))
        participant->m_totalEarnedPoints = d->value(ROSTER_TOTAL_EARNED_POINTS).toDouble();
    if (d->contains(ROSTER_LAST_NAME_KEY))
        participant->m_lastName = d->value(ROSTER_LAST_NAME_KEY).toString();
    if (d->contains(ROSTER_NON_REGISTERED_CLICKER_ID))
        participant->m_nonRegisteredClickerId = d->value(ROSTER_NON_REGISTERED_CLICKER_ID).toString();
    if (d->contains(ROSTER_STUDENT_ID_KEY))
        participant->m_studentId = d->value(ROSTER_STUDENT_ID_KEY).toString();
    if (d->contains(ROSTER_USER_ASSOCIATED_VIA_QDR_GATEWAY))
        participant->m_userAssociatedViaQdrGateway
            = d->value(ROSTER_USER_ASSOCIATED_VIA_QDR_GATEWAY).toBool();
    // Read separately from the earned points, so either can be present without the other; check
    // for 0 before dividing by it.
    if (d->contains(ROSTER_MAX_POSSIBLE_POINTS))
        participant->m_maxPossiblePoints = d->value(ROSTER_MAX_POSSIBLE_POINTS).toDouble();
    if (d->contains(u"selfRemoved"_s))
        participant->m_isSelfRemoved = d->value(u"selfRemoved"_s).toBool();
    return participant;
}
