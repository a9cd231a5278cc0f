/*
 * Builds styled text as a plain string plus a list of runs, and turns the two into HTML for a
 * QLabel. The static builders fill the list through addRun; toHtml then walks a sorted copy once
 * from left to right, so text between runs comes out unstyled and the object stays unchanged.
 */
#include "widgets/TWAttributedString.h"

#include "widgets/TWColor.h"

#include <QLabel>

#include <algorithm>

TWAttributedString::TWAttributedString(const QString &text)
    : m_string(text)
{
}

QString TWAttributedString::toHtml() const
{
    QList<Run> runs = m_runs;
    // The stable sort keeps runs with the same start in the order they were added.
    std::stable_sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.start < b.start; });
    QString html;
    qsizetype at = 0;
    for (const Run &run : runs) {
        // Clamping to at keeps overlapping runs from repeating text: after a run over 0 to 5, one
        // with start 3 and length 4 covers only 5 to 7.
        const qsizetype start = std::clamp<qsizetype>(run.start, at, m_string.size());
        const qsizetype end = std::clamp<qsizetype>(run.start + run.length, start, m_string.size());
        html += m_string.mid(at, start - at).toHtmlEscaped();
        QString style;
        if (run.foregroundColor)
            style += QStringLiteral("color:%1;").arg(run.foregroundColor->name(QColor::HexRgb));
        if (run.underline)
            style += QStringLiteral("text-decoration:underline;");
        html += QStringLiteral("<span style=\"%1\">%2</span>")
                    .arg(style, m_string.mid(start, end - start).toHtmlEscaped());
        at = end;
    }
    html += m_string.mid(at).toHtmlEscaped();
    return html;
}

TWAttributedString TWAttributedString::hyperlinkFromString(const QString &text)
{
    TWAttributedString result(text);
    result.addRun({ 0, text.size(), std::nullopt, true });
    return result;
}

void TWAttributedString::setHyperlinkWithTextField(QLabel *field, const QString &text, const QColor &color)
{
    if (field == nullptr)
        return;
    TWColor::setTextColor(field, color);
    // A TWClickableTextField starts as plain text and would show the tags literally.
    field->setTextFormat(Qt::RichText);
    field->setText(hyperlinkFromString(text).toHtml());
}

void TWAttributedString::setHyperlinkWithTextField(QLabel *field, const QString &text)
{
    setHyperlinkWithTextField(field, text, TWColor::platformBlueColor());
}

TWAttributedString TWAttributedString::formatStringWithColor(
    const QColor &color, const QStringList &strings, const QString &delimiter)
{
    TWAttributedString result(strings.join(delimiter));
    qsizetype at = 0;
    for (const QString &item : strings) {
        result.addRun({ at, item.size(), color, false });
        // For "ab" and "cd" joined by ", " the runs start at 0 and 4, leaving positions 2 and 3
        // uncoloured.
        at += item.size() + delimiter.size();
    }
    return result;
}
