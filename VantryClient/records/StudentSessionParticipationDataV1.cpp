/*
 * Builds a participation record from one JSON object and orders two records by date. Parsing
 * starts from a blank record and fills it key by key, without checking the values against each
 * other. The ordering looks at the date alone, and the history response's sort depends on it.
 */
#include "records/StudentSessionParticipationDataV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

StudentSessionParticipationDataV1Ptr StudentSessionParticipationDataV1::studentSessionParticipationData()
{
    return std::make_shared<StudentSessionParticipationDataV1>();
}

StudentSessionParticipationDataV1Ptr StudentSessionParticipationDataV1::dataFromDictionary(
    const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto data = studentSessionParticipationData();
    data->m_sessionName = d->value(u"sessionName"_s).toString();
    data->m_sessionDisplayType = d->value(u"sessionDisplayType"_s).toString();
    data->m_courseId = d->value(u"courseId"_s).toString();
    data->m_sessionDate = RecordConventions::readWholeSecondsDate(d->value(u"sessionDate"_s));
    data->m_participated = d->value(u"participated"_s).toBool();
    return data;
}

std::weak_ordering StudentSessionParticipationDataV1::compare(
    const StudentSessionParticipationDataV1 &other) const
{
    // With a date missing on either side, only presence is compared: false ranks below true, so
    // undated against dated gives less, and two undated records are equivalent.
    if (!m_sessionDate || !other.m_sessionDate)
        return bool(m_sessionDate) <=> bool(other.m_sessionDate);
    const double mine = m_sessionDate->timeIntervalSince1970();
    const double theirs = other.m_sessionDate->timeIntervalSince1970();
    if (mine < theirs)
        return std::weak_ordering::less;
    if (theirs < mine)
        return std::weak_ordering::greater;
    // Equivalent, not equal: the records may still differ in name, course or participation.
    return std::weak_ordering::equivalent;
}
