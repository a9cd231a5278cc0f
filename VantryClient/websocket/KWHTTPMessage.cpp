/*
 * Builds, looks up and writes out HTTP heads, and parses a response head that arrives in pieces.
 * The parser collects bytes until the empty line has come, then parses the whole head once into a
 * KWHTTPMessage and ignores further input.
 */
#include "websocket/KWHTTPMessage.h"

#include <QByteArrayView>

KWHTTPMessage KWHTTPMessage::request(const QByteArray &method, const QByteArray &target)
{
    KWHTTPMessage message;
    message.m_isRequest = true;
    message.m_method = method;
    message.m_target = target;
    return message;
}

KWHTTPMessage KWHTTPMessage::response(int statusCode)
{
    KWHTTPMessage message;
    message.m_statusCode = statusCode;
    return message;
}

void KWHTTPMessage::setHeader(const QByteArray &name, const QByteArray &value)
{
    // An existing field keeps its place and the spelling of its name; only the value changes.
    for (auto &field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            field.second = value;
            return;
        }
    }
    m_headers.append({ name, value });
}

bool KWHTTPMessage::hasHeader(const QByteArray &name) const
{
    return !header(name).isNull();
}

QByteArray KWHTTPMessage::header(const QByteArray &name) const
{
    for (const auto &field : m_headers) {
        // A null result means "absent" to hasHeader(), so a field set with a null value is
        // returned as empty but not null.
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second.isNull() ? QByteArray("") : field.second.trimmed();
    }
    return QByteArray();
}

QByteArray KWHTTPMessage::serialized() const
{
    QByteArray out;
    if (m_isRequest)
        out += m_method + ' ' + m_target + " HTTP/1.1\r\n";
    else
        out += "HTTP/1.1 " + QByteArray::number(m_statusCode) + "\r\n";
    for (const auto &field : m_headers)
        out += field.first + ": " + field.second + "\r\n";
    out += "\r\n";
    return out;
}

qsizetype KWHTTPResponseParser::endOfHead(const char *data, qsizetype length)
{
    const qsizetype at = QByteArrayView(data, length).indexOf(QByteArrayView("\r\n\r\n"));
    return at < 0 ? -1 : at + 4;
}

void KWHTTPResponseParser::appendBytes(const QByteArray &bytes)
{
    if (m_complete)
        return;
    m_buffer += bytes;
    // Searches the whole buffer, because the four end bytes may be split between two pieces.
    if (endOfHead(m_buffer.constData(), m_buffer.size()) >= 0)
        parse();
}

void KWHTTPResponseParser::parse()
{
    const qsizetype end = endOfHead(m_buffer.constData(), m_buffer.size());
    // Cuts off the four end bytes, so no empty lines follow the last field. Splitting at '\n'
    // leaves a '\r' on the lines before the last.
    const QList<QByteArray> lines = m_buffer.left(end - 4).split('\n');
    int status = 0;
    if (!lines.isEmpty()) {
        // "HTTP/1.1 101 Switching Protocols"
        const QList<QByteArray> parts = lines.first().trimmed().split(' ');
        if (parts.size() >= 2 && parts[0].startsWith("HTTP/")) {
            bool ok = false;
            const int value = parts[1].toInt(&ok);
            // "200" is taken; "20" and "2000" leave the status at 0.
            if (ok && parts[1].size() == 3)
                status = value;
        }
    }
    m_message = KWHTTPMessage::response(status);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or with nothing before it, is skipped and does not fail the
        // head.
        if (colon <= 0)
            continue;
        // When a field is repeated, the last value wins.
        m_message.setHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    m_complete = true;
    m_buffer.clear();
}
