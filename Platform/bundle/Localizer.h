#pragma once
// Looks up the user's translation of a text that is its own key; without one the text itself comes back.

#include <QString>

class Localizer {
public:
    // The translation context of the application's own texts.
    static constexpr char kContext[] = "Localizable";

    static QString localizedString(const QString &text);
};
