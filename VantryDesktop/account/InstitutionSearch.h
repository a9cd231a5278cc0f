#pragma once
// The institution search of the forms that ask for an institution (account creation, the profile editor):
// the search the field's text is sent as, the drop of answers that come for an earlier text, the pick list's
// keys in the field, and the lookup of a picked name's id among the listed institutions.

#include "core/JsonValue.h"

#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;
class QObject;
class TWDependencyResolver;
class TWScrollListViewController;

// The search the institution field sends.
inline constexpr char kInstitutionSearchType[] = "institute";
inline constexpr int kInstitutionSearchMaxResults = 25;

class InstitutionSearch {
public:
    // The reply's tree (a null pointer when it is not an object).
    using ReplyHandler = std::function<void(const JsonDictPtr &reply)>;

    // Searches for text. The answer reaches onReply only while context lives and currentText() still gives
    // text, failures included; a failure is logged to telemetry with the caller's name and goes nowhere else.
    static void search(TWDependencyResolver &resolver, const QString &text, QObject *context,
        std::function<QString()> currentText, const char *caller, ReplyHandler onReply);

    // The "id" of the last entry whose "name" is name, when there is one.
    static std::optional<QString> idForName(const JsonListPtr &institutions, const QString &name);

    // A key pressed in the institution field while the pick list is there: the arrows move the list's
    // selection, Return picks its row while the list shows, and Tab stays in the field while it shows.
    // True when the key was taken.
    static bool handleFieldKey(const QKeyEvent &event, TWScrollListViewController &list, bool listShown);
};
