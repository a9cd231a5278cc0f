/*
 * Filters what may be typed into a remote ID field and leaves the check of the finished ID to the
 * window-controller base.
 */
#include "account/TWInstructorRemoteFormatter.h"

#include "widgets/TWWindowControllerBase.h"

bool TWInstructorRemoteFormatter::isValidInstructorRemoteId(const QString &remoteId)
{
    return TWWindowControllerBase::isValidInstructorRemoteID(remoteId);
}

bool TWInstructorRemoteFormatter::isValidHexString(const QString &text)
{
    // Each character as typed: upper-casing first would let in whatever Unicode maps to these letters ("ﬀ" is
    // "FF").
    for (const QChar c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (!digit && !letter)
            return false;
    }
    return true;
}

bool TWInstructorRemoteFormatter::isPartialStringValid(const QString &proposed) const
{
    return TWCustomTextFieldFormatter::isPartialStringValid(proposed) && isValidHexString(proposed);
}

QValidator::State TWInstructorRemoteFormatter::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // Never answers Intermediate: a line edit emits editingFinished only for acceptable input, so
    // a short ID such as "1A2" must pass here for the form to check it when the field is left.
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
