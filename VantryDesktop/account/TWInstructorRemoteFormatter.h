#pragma once
// The instructor remote ID: the whole-ID check and the input filter of the fields that take one. The ID is
// eight hexadecimal digits whose fourth byte is the exclusive-or of the first three; an empty ID means no
// remote and is always valid.

#include "widgets/TWCustomTextFieldFormatter.h"

#include <QString>

inline constexpr char kNotAValidRemoteIdMessage[] = "Not a valid remote ID";

// As a field's validator it lets only hexadecimal digits in, up to the maximum length; an edit that would
// bring anything else (a typed "g", a pasted text with a blank or a hyphen) is refused as a whole and the
// field keeps its text. The forms upper-case what passes.
class TWInstructorRemoteFormatter : public TWCustomTextFieldFormatter {
    Q_OBJECT
public:
    using TWCustomTextFieldFormatter::TWCustomTextFieldFormatter;

    // The rule of the whole ID, the same one the window-controller base applies.
    static bool isValidInstructorRemoteId(const QString &remoteId);
    // Empty, or only the digits 0-9 and the letters A-F in either case.
    static bool isValidHexString(const QString &text);

    bool isPartialStringValid(const QString &proposed) const;
    State validate(QString &input, int &pos) const override;
};
