/*
 * Sends an institution field's text to the search service and turns the reply into a list that can
 * be shown and looked up by name. search() delivers the reply's dictionary, institutionsIn()
 * filters it into usable entries, and namesOf() and idForName() read such a list. Nothing is kept
 * between calls, so the caller holds the list.
 */
#include "frame/InstitutionSearch.h"

#include "frame/FrameLog.h"
#include "frame/TWDependencyResolver.h"

#include "service/FacilitatorUncredentialedRestApi.h"

#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"

namespace {

const QString kNameKey = QStringLiteral("name");
const QString kIdKey = QStringLiteral("id");

} // namespace

void InstitutionSearch::search(TWDependencyResolver &resolver, const QString &text, QObject *context,
    std::function<QString()> currentText, ReplyHandler onReply, ErrorHandler onError)
{
    const auto api = resolver.getFacilitatorUncredentialedRestApiService();
    // Without the service neither handler is called.
    if (!KELO_SOFT_ASSERT(lcKeloFrame(), api != nullptr))
        return;
    api->searchWithSearchType(QString::fromLatin1(kInstitutionSearchType), text, std::nullopt, std::nullopt,
        kInstitutionSearchMaxResults,
        MainQueue::bound(context,
            [text, currentText = std::move(currentText), onReply = std::move(onReply),
                onError = std::move(onError)](const RestResult &result, const VantryError &error) {
                // Only the answer for what the field holds now may fill the list.
                if (text != currentText()) {
                    // If "ab" was sent and the field now holds "abc", the answer for "ab" ends
                    // here, errors included, because this check comes before the error check.
                    qCDebug(lcKeloFrame, "Institution search answer for an earlier text dropped");
                    return;
                }
                if (error) {
                    onError(error);
                    return;
                }
                onReply(result.dictionary());
            }));
}

JsonListPtr InstitutionSearch::institutionsIn(const JsonDictPtr &reply, const QString &key)
{
    const JsonListPtr institutions = JsonList::create();
    // A null reply or list leads to an empty list, not a null pointer.
    const JsonListPtr list = reply != nullptr ? reply->value(key).toList() : nullptr;
    if (list == nullptr)
        return institutions;
    for (const JsonValue &entry : *list) {
        const JsonDictPtr institution = entry.toDictionary();
        // Both values must be strings, so a numeric id drops the entry.
        if (institution != nullptr && institution->value(kNameKey).isString()
            && institution->value(kIdKey).isString())
            institutions->append(entry);
    }
    return institutions;
}

QStringList InstitutionSearch::namesOf(const JsonListPtr &institutions)
{
    // Entries that are not dictionaries are skipped, so a name's position matches its entry's only
    // in a list like the one institutionsIn() builds.
    QStringList names;
    if (institutions != nullptr)
        for (const JsonValue &entry : *institutions)
            if (const JsonDictPtr institution = entry.toDictionary())
                names << institution->value(kNameKey).toString();
    return names;
}

std::optional<QString> InstitutionSearch::idForName(const JsonListPtr &institutions, const QString &name)
{
    std::optional<QString> id;
    if (institutions == nullptr)
        return id;
    for (const JsonValue &entry : *institutions) {
        const JsonDictPtr institution = entry.toDictionary();
        // The loop runs on after a match: with the same name under ids "1" and "2", in that order,
        // "2" is returned.
        if (institution != nullptr && institution->value(kNameKey).isString()
            && institution->value(kNameKey).toString() == name)
            id = institution->value(kIdKey).toString();
    }
    return id;
}
