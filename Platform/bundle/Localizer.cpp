/*
 * Translates a text through Qt's installed translators, using its UTF-8 form as the lookup key.
 */
#include "Localizer.h"

#include <QCoreApplication>

QString Localizer::localizedString(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QByteArray key = text.toUtf8();
    const QString translated = QCoreApplication::translate(kContext, key.constData());
    return translated.isEmpty() ? text : translated;
}
