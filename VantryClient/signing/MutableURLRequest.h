#pragma once
// An HTTP request as the pipeline builds and signs it: address, method, headers in the order
// they were set, an optional body and a time-out. Turned into a QNetworkRequest only to send.
//
// The body is optional rather than possibly empty because the two differ on the wire: a request
// without a body carries no Content-MD5, one with a zero-byte body carries the MD5 of nothing.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Seconds; what a time-out of 0 stands for.
inline constexpr double kDefaultRequestTimeout = 60.0;
// Set (true) on a reply that send() aborted because its time-out passed without any transfer.
inline constexpr char kTimedOutProperty[] = "vantryTimedOut";

class MutableURLRequest {
public:
    MutableURLRequest() = default;
    explicit MutableURLRequest(const QUrl &url, double timeoutInterval = kDefaultRequestTimeout)
        : m_url(url)
        , m_timeoutInterval(timeoutInterval)
    {
    }

    QUrl url() const { return m_url; }
    void setURL(const QUrl &url) { m_url = url; }
    QString httpMethod() const { return m_httpMethod; }
    void setHTTPMethod(const QString &method) { m_httpMethod = method; }
    const std::optional<QByteArray> &httpBody() const { return m_httpBody; }
    void setHTTPBody(const std::optional<QByteArray> &body) { m_httpBody = body; }
    // Seconds without any transfer after which the request fails.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

    // Header names compare without regard to case.
    std::optional<QString> valueForHTTPHeaderField(const QString &field) const;
    // Replaces the field's value, or adds the field.
    void setValue(const QString &value, const QString &field);
    // Adds the field, or appends ", value" to the value already there (never replaces it).
    void addValue(const QString &value, const QString &field);
    const QList<QPair<QString, QString>> &allHTTPHeaderFields() const { return m_headers; }

    // Exactly these headers; redirects followed as the platform does.
    QNetworkRequest networkRequest() const;
    // Sends the request with its method and body; the reply belongs to the manager. The time-out
    // is the longest silence of the transfer, as with the platform's URL requests: a reply that
    // sends or receives nothing for that long is aborted and marked with kTimedOutProperty.
    QNetworkReply *send(QNetworkAccessManager &manager) const;
    // The same time-out for a reply sent another way.
    void endOnSilence(QNetworkReply *reply) const;
    // The time-out in milliseconds, 0 meaning the default.
    int timeoutMilliseconds() const;

private:
    qsizetype indexOf(const QString &field) const;

    QUrl m_url;
    QString m_httpMethod = QStringLiteral("GET");
    std::optional<QByteArray> m_httpBody;
    double m_timeoutInterval = kDefaultRequestTimeout;
    QList<QPair<QString, QString>> m_headers;
};
