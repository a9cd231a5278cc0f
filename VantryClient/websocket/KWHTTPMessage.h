#pragma once
// An HTTP/1.1 message head: a request line or a status line, and ordered header fields.
// Field names compare without regard to case; setting a field that exists replaces its value.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class KWHTTPMessage {
public:
    KWHTTPMessage() = default;
    static KWHTTPMessage request(const QByteArray &method, const QByteArray &target);
    static KWHTTPMessage response(int statusCode);

    bool isRequest() const { return m_isRequest; }
    QByteArray method() const { return m_method; }
    QByteArray target() const { return m_target; }
    int statusCode() const { return m_statusCode; }

    void setHeader(const QByteArray &name, const QByteArray &value);
    bool hasHeader(const QByteArray &name) const;
    // The field's value with surrounding white space removed; null when absent.
    QByteArray header(const QByteArray &name) const;
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }

    // The head as sent on the wire, ending in the empty line.
    QByteArray serialized() const;

private:
    bool m_isRequest = false;
    QByteArray m_method;
    QByteArray m_target;
    int m_statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

// Reads a response head from bytes fed in any pieces; bytes after the empty line that ends the
// head are left to the caller (feed it only the head).
class KWHTTPResponseParser {
public:
    void appendBytes(const QByteArray &bytes);
    bool isHeaderComplete() const { return m_complete; }
    // The parsed head; a status line that cannot be read gives status 0.
    KWHTTPMessage message() const { return m_message; }
    // Index just past the first "\r\n\r\n" in data, or -1.
    static qsizetype endOfHead(const char *data, qsizetype length);

private:
    void parse();

    QByteArray m_buffer;
    bool m_complete = false;
    KWHTTPMessage m_message;
};
