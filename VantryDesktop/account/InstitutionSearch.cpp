/*
 * Sends a field's text to the uncredentialed service and, when the answer arrives, compares that
 * text with what the field then holds before the reply is used at all. A reply that passes goes to
 * the caller as a tree, whose institutions idForName can turn from a picked name into an id. The
 * key handler reports through its result whether the field still has to handle the key. No state
 * is kept between calls; what a search needs later travels in its reply handler.
 */
#include "account/InstitutionSearch.h"

#include "account/AccountLog.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWScrollListViewController.h"

#include "service/FacilitatorUncredentialedRestApi.h"

#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"

#include <QKeyEvent>

void InstitutionSearch::search(TWDependencyResolver &resolver, const QString &text, QObject *context,
    std::function<QString()> currentText, const char *caller, ReplyHandler onReply)
{
    const auto api = resolver.getFacilitatorUncredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloAccount(), api != nullptr))
        return;
    // The caller's name is captured as a bare pointer and read only if the reply fails, so it must
    // stay valid until then, as a string literal does.
    api->searchWithSearchType(QString::fromLatin1(kInstitutionSearchType), text, std::nullopt, std::nullopt,
        kInstitutionSearchMaxResults,
        MainQueue::bound(context,
            [text, currentText = std::move(currentText), caller, onReply = std::move(onReply)](
                const RestResult &result, const VantryError &error) {
                // Only the answer for what the field holds now may fill the list.
                if (text != currentText()) {
                    qCDebug(lcKeloAccount, "Institution search answer for an earlier text dropped");
                    return;
                }
                if (error) {
                    logAccountHttpError(error, __LINE__, caller);
                    return;
                }
                onReply(result.dictionary());
            }));
}

std::optional<QString> InstitutionSearch::idForName(const JsonListPtr &institutions, const QString &name)
{
    std::optional<QString> id;
    if (institutions == nullptr)
        return id;
    for (const JsonValue &entry : *institutions) {
        const JsonDictPtr institution = entry.toDictionary();
        // The loop runs on after a match, so two entries of the same name with ids 4 and 9 give 9.
        // The comparison is exact, case included.
        if (institution != nullptr && institution->value(QStringLiteral("name")).toString() == name)
            id = institution->value(QStringLiteral("id")).toString();
    }
    return id;
}

bool InstitutionSearch::handleFieldKey(
    const QKeyEvent &event, TWScrollListViewController &list, bool listShown)
{
    switch (event.key()) {
    case Qt::Key_Up:
        // The arrows are taken even while the list is hidden; listShown matters only to Return and
        // Tab.
        list.decrementSelection();
        return true;
    case Qt::Key_Down:
        list.incrementSelection();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With the list showing Return picks its row; else it goes on to the form's default button.
        if (listShown) {
            list.selectCurrentRow();
            return true;
        }
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // While the list shows, the keyboard stays with the field and the list.
        return listShown;
    default:
        return false;
    }
}
