/*
 * Fills a roster from the service's reply, sorting the students by last name, and renders it as
 * text. Each fill replaces the points, the gateway data and the participants together.
 */
#include "records/KeloRoster.h"

#include "core/RecordConventions.h"
#include "core/VantryJSON.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Entries without a last name come after every entry that has one; the others compare their
// last names as plain text, case-sensitively.
bool participantPrecedes(const KeloParticipantPtr &a, const KeloParticipantPtr &b)
{
    const bool aEmpty = a->lastName().isEmpty();
    const bool bEmpty = b->lastName().isEmpty();
    // Two empty names give false both ways and so count as equal, which the strict ordering of the
    // sort requires.
    if (aEmpty || bEmpty)
        return !aEmpty && bEmpty;
    return QString::compare(a->lastName(), b->lastName(), Qt::CaseSensitive) < 0;
}

} // namespace

void KeloRoster::setupRosterFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    m_maxPossiblePoints = d->value(u"maxPossiblePoints"_s).toDouble();
    m_qdrGatewayData = d->value(u"qdrGatewayData"_s).toDictionary();

    // Built apart from the member and moved in once sorted. A reply without "rosterEntries"
    // therefore empties the roster rather than keeping the former students.
    std::vector<KeloParticipantPtr> participants;
    if (const JsonListPtr entries = d->value(u"rosterEntries"_s).toList()) {
        participants.reserve(std::size_t(entries->size()));
        for (const JsonValue &entry : *entries)
            participants.push_back(KeloParticipant::fromDictionary(entry));
    }
    // Stable, so that students with the same last name keep the service's order.
    std::stable_sort(participants.begin(), participants.end(), participantPrecedes);
    m_participants = std::move(participants);
}

QString KeloRoster::description() const
{
    QStringList entries;
    for (const KeloParticipantPtr &participant : m_participants) {
        // The three texts go in with one arg() call, so a name that itself contains "%2" is not
        // taken for a placeholder.
        entries.append(participant ? u"%1 %2 (%3)"_s.arg(
                           participant->firstName(), participant->lastName(), participant->identifier())
                                   : u"(null)"_s);
    }
    // Six fixed decimals: 10 points print as "10.000000".
    return u"max: %1, Data: %2, participants: (%3)"_s.arg(
        QString::number(double(m_maxPossiblePoints), 'f', 6),
        m_qdrGatewayData ? VantryJSON::toJSON(m_qdrGatewayData) : u"(null)"_s, entries.join(u", "_s));
}
