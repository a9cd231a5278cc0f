#pragma once
// The institution search of the forms that ask for an institution (account creation, the profile editor, the
// course window): the search the field's text is sent as, the drop of answers that come for an earlier text,
// the reading of the reply's list and the lookup of a picked name's id among the listed institutions.

#include "core/JsonValue.h"
#include "core/VantryError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;
class TWDependencyResolver;

// The search the institution field sends.
inline constexpr char kInstitutionSearchType[] = "institute";
inline constexpr int kInstitutionSearchMaxResults = 25;

class InstitutionSearch {
public:
    // The reply's tree (a null pointer when it is not an object).
    using ReplyHandler = std::function<void(const JsonDictPtr &reply)>;
    using ErrorHandler = std::function<void(const VantryError &error)>;

    // Searches for text. The answer reaches onReply or onError only while context lives and currentText()
    // still gives text.
    static void search(TWDependencyResolver &resolver, const QString &text, QObject *context,
        std::function<QString()> currentText, ReplyHandler onReply, ErrorHandler onError);

    // The entries of the reply's list under key that have a text "name" and a text "id", in order; a missing
    // or malformed list reads as none.
    static JsonListPtr institutionsIn(const JsonDictPtr &reply, const QString &key);
    // The "name" of each entry, in order.
    static QStringList namesOf(const JsonListPtr &institutions);
    // The "id" of the last entry whose "name" is name, when there is one.
    static std::optional<QString> idForName(const JsonListPtr &institutions, const QString &name);
};
