/*
 * Reads a clicker entry over the record's defaults, so a missing key leaves its field alone.
 */
#include "records/KeloAssociatedClicker.h"

#include "core/RecordConventions.h"

KeloAssociatedClickerPtr KeloAssociatedClicker::fromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto clicker = std::make_shared<KeloAssociatedClicker>();
    if (d->contains(COURSE_ASSOCIATED_CLICKERS_CLICKER_ID_KEY))
        clicker->m_remoteId = d->value(COURSE_ASSOCIATED_CLICKERS_CLICKER_ID_KEY).toString();
    // The test matters most here: without it, a missing key would replace the default true with
    // whatever toBool gives for an absent value.
    if (d->contains(COURSE_ASSOCIATED_CLICKERS_REGISTERED_KEY))
        clicker->m_registered = d->value(COURSE_ASSOCIATED_CLICKERS_REGISTERED_KEY).toBool();
    if (d->contains(COURSE_ASSOCIATED_CLICKERS_USER_ID_KEY))
        clicker->m_userId = d->value(COURSE_ASSOCIATED_CLICKERS_USER_ID_KEY).toString();
    return clicker;
}
