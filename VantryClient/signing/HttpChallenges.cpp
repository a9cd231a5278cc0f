/*
 * Reads an authentication field from left to right in one pass and collects its challenges.
 * parse() drives a Reader and tries each element first as a parameter of the latest challenge,
 * then as a new scheme. This works because a failed parameter() puts the reader back where it was
 * and a failed token68() does not move it. offers() searches the parsed list instead of the raw
 * text, so a scheme name inside a quoted string does not count.
 */
#include "signing/HttpChallenges.h"

#include <algorithm>
#include <optional>

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

// "=" is left out because it may stand only at the end, where token68() takes it separately.
bool isToken68Char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '+' || c == '/';
}

// A cursor over the field. It holds a reference to the bytes, not a copy, so they must outlive it.
class Reader {
public:
    explicit Reader(const QByteArray &text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    // The zero at the end lets callers compare without a bounds check. A zero byte in the text
    // looks the same, so loops ask atEnd() instead.
    char peek() const { return atEnd() ? '\0' : m_text.at(m_at); }
    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
            ++m_at;
    }
    QByteArray token()
    {
        const qsizetype from = m_at;
        while (!atEnd() && isTokenChar(peek()))
            ++m_at;
        return m_text.mid(from, m_at - from);
    }
    // A quoted string at the reader, unquoted; nothing when it does not end.
    std::optional<QByteArray> quoted()
    {
        QByteArray value;
        // The caller must have seen the quote already; it is stepped over unchecked.
        ++m_at; // the opening quote
        while (!atEnd()) {
            const char c = m_text.at(m_at++);
            if (c == '"')
                return value;
            // The byte after a backslash is taken as it is, so an escaped quote does not end the
            // string.
            if (c == '\\' && !atEnd())
                value += m_text.at(m_at++);
            else
                value += c;
        }
        return std::nullopt;
    }
    // Whether what follows, from the reader, is a token68 that ends the element (then read).
    std::optional<QByteArray> token68()
    {
        qsizetype end = m_at;
        while (end < m_text.size() && isToken68Char(m_text.at(end)))
            ++end;
        if (end == m_at)
            return std::nullopt;
        while (end < m_text.size() && m_text.at(end) == '=')
            ++end;
        qsizetype after = end;
        while (after < m_text.size() && (m_text.at(after) == ' ' || m_text.at(after) == '\t'))
            ++after;
        // Anything but a comma after the padding and blanks means that this is no token68; `m_at`
        // has not moved yet, so the caller can go on from the same place.
        if (after < m_text.size() && m_text.at(after) != ',')
            return std::nullopt;
        const QByteArray value = m_text.mid(m_at, end - m_at);
        m_at = after;
        return value;
    }
    // Skips to the comma that ends the element (outside quoted strings), past it.
    void skipElement()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c == ',') {
                ++m_at;
                return;
            }
            if (c == '"') {
                // A quoted string without an end has taken the rest of the field, so no later
                // element can be found.
                if (!quoted())
                    return;
                continue;
            }
            ++m_at;
        }
    }
    qsizetype position() const { return m_at; }
    void setPosition(qsizetype at) { m_at = at; }

private:
    const QByteArray &m_text;
    qsizetype m_at = 0;
};

// An auth-param at the reader (token BWS "=" BWS token-or-quoted-string), read; nothing, and the reader where
// it was, when none is there.
std::optional<QPair<QByteArray, QByteArray>> parameter(Reader &reader)
{
    // Remembered because a token alone does not tell a parameter from a scheme. In `Digest
    // nonce="c"`, "Digest" is read, no "=" follows, and the reader goes back so that parse() can
    // take it as a scheme.
    const qsizetype start = reader.position();
    const QByteArray name = reader.token();
    reader.skipSpace();
    if (name.isEmpty() || reader.peek() != '=') {
        reader.setPosition(start);
        return std::nullopt;
    }
    reader.setPosition(reader.position() + 1);
    reader.skipSpace();
    std::optional<QByteArray> value;
    if (reader.peek() == '"')
        value = reader.quoted();
    else if (const QByteArray token = reader.token(); !token.isEmpty())
        value = token;
    // True for an unended string or for nothing after the "=", but not for `""`, which is a valid
    // empty value. Going back lets "YWI=" be read again as a token68.
    if (!value) {
        reader.setPosition(start);
        return std::nullopt;
    }
    return QPair<QByteArray, QByteArray>(name.toLower(), *value);
}

} // namespace

QList<HttpChallenge> HttpChallenge::parse(const QByteArray &field)
{
    QList<HttpChallenge> challenges;
    Reader reader(field);
    // Each element of the comma-separated list is a parameter of the challenge before it, or a new challenge
    // (a scheme, then a token68 or its first parameter). One that is neither is skipped whole.
    while (true) {
        // `Basic realm="a, b", Digest nonce="c"` takes three turns: Basic with its realm, the
        // comma between, then Digest as a second challenge. The comma inside the quotes never
        // reaches this loop.
        reader.skipSpace();
        if (reader.atEnd())
            break;
        if (reader.peek() == ',') {
            reader.setPosition(reader.position() + 1);
            continue;
        }
        // Before the first challenge a parameter has no owner; it then fails the scheme test below
        // on its "=" and is skipped.
        if (!challenges.isEmpty()) {
            if (const auto param = parameter(reader)) {
                challenges.last().parameters.append(*param);
                reader.skipSpace();
                // Stray text after the value is dropped up to the next comma, while the parameter
                // itself is kept.
                if (!reader.atEnd() && reader.peek() != ',')
                    reader.skipElement();
                continue;
            }
        }
        const QByteArray scheme = reader.token();
        const char after = reader.peek();
        if (scheme.isEmpty() || (after != ' ' && after != '\t' && after != ',' && after != '\0')) {
            reader.skipElement();
            continue;
        }
        HttpChallenge challenge;
        challenge.scheme = scheme.toLower();
        reader.skipSpace();
        if (!reader.atEnd() && reader.peek() != ',') {
            if (const auto param = parameter(reader))
                challenge.parameters.append(*param);
            else if (const auto token68 = reader.token68())
                challenge.token68 = *token68;
            reader.skipSpace();
            if (!reader.atEnd() && reader.peek() != ',')
                reader.skipElement();
        }
        // A scheme is kept even when nothing readable followed it, so offers() still finds it.
        challenges.append(challenge);
    }
    return challenges;
}

bool HttpChallenge::offers(const QByteArray &field, const QByteArray &scheme)
{
    const QByteArray wanted = scheme.toLower();
    const QList<HttpChallenge> challenges = parse(field);
    return std::any_of(challenges.cbegin(), challenges.cend(),
        [&wanted](const HttpChallenge &challenge) { return challenge.scheme == wanted; });
}
