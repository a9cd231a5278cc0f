/*
 * Converts a registered clicker to and from JSON; both directions name the id "clickerId",
 * although the field is m_remoteId.
 */
#include "records/KeloClicker.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloClickerPtr KeloClicker::keloClicker()
{
    return std::make_shared<KeloClicker>();
}

KeloClickerPtr KeloClicker::keloClickerFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto clicker = keloClicker();
    clicker->m_remoteId = d->value(u"clickerId"_s).toString();
    // Unlike every other service date, the registration date arrives in seconds.
    clicker->m_dateRegistered = VantryDate(double(d->value(u"dateRegistered"_s).toInt64()));
    return clicker;
}

JsonDictPtr KeloClicker::dictionaryFromKeloClicker(const KeloClickerPtr &clicker)
{
    if (!clicker)
        return nullptr;
    auto d = JsonDict::create();
    d->insert(u"clickerId"_s, RecordConventions::writeText(clicker->m_remoteId));
    // An unset date is passed on as a blank JsonValue rather than skipped; the test keeps the
    // empty optional from being dereferenced.
    d->insert(
        u"dateRegistered"_s, clicker->m_dateRegistered ? JsonValue(*clicker->m_dateRegistered) : JsonValue());
    return d;
}
