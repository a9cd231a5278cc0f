#pragma once
// A text with coloured or underlined runs (positions in UTF-16 units), shown by labels as Qt rich text:
// link texts and lists of clicker ids.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;

class TWAttributedString {
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        std::optional<QColor> foregroundColor;
        bool underline = false;
        bool operator==(const Run &) const = default;
    };

    TWAttributedString() = default;
    explicit TWAttributedString(const QString &text);

    const QString &string() const { return m_string; }
    const QList<Run> &runs() const { return m_runs; }
    qsizetype length() const { return m_string.size(); }
    void addRun(const Run &run) { m_runs.append(run); }

    // The text as Qt rich text: escaped, the runs as spans (runs are not expected to overlap).
    QString toHtml() const;

    // The text underlined over its whole length; clicks are the business of the field showing it.
    static TWAttributedString hyperlinkFromString(const QString &text);
    // Gives field the colour as its text colour and shows the underlined text.
    static void setHyperlinkWithTextField(QLabel *field, const QString &text, const QColor &color);
    // The same in the platform's blue.
    static void setHyperlinkWithTextField(QLabel *field, const QString &text);

    // The strings joined by delimiter, each string (and no delimiter) in color: a student's clicker ids.
    static TWAttributedString formatStringWithColor(
        const QColor &color, const QStringList &strings, const QString &delimiter);

private:
    QString m_string;
    QList<Run> m_runs;
};
