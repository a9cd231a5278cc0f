/*
 * Holds a request's headers as an ordered list and turns the whole into a Qt request when it is
 * sent. send() passes it to the manager and has endOnSilence() watch the reply; a reply obtained
 * elsewhere can be given to endOnSilence() directly.
 */
#include "signing/MutableURLRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cmath>

// Both setters look here before they append, which keeps each field in the list once, under the
// spelling first used.
qsizetype MutableURLRequest::indexOf(const QString &field) const
{
    for (qsizetype i = 0; i < m_headers.size(); ++i) {
        if (m_headers.at(i).first.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> MutableURLRequest::valueForHTTPHeaderField(const QString &field) const
{
    const qsizetype i = indexOf(field);
    if (i < 0)
        return std::nullopt;
    return m_headers.at(i).second;
}

void MutableURLRequest::setValue(const QString &value, const QString &field)
{
    const qsizetype i = indexOf(field);
    if (i < 0)
        m_headers.append({ field, value });
    else
        m_headers[i].second = value;
}

void MutableURLRequest::addValue(const QString &value, const QString &field)
{
    const qsizetype i = indexOf(field);
    if (i < 0)
        m_headers.append({ field, value });
    else
        m_headers[i].second += QStringLiteral(", ") + value;
}

QNetworkRequest MutableURLRequest::networkRequest() const
{
    QNetworkRequest request(m_url);
    for (const auto &[field, value] : m_headers)
        request.setRawHeader(field.toLatin1(), value.toUtf8());
    return request;
}

int MutableURLRequest::timeoutMilliseconds() const
{
    const double seconds = m_timeoutInterval > 0 ? m_timeoutInterval : kDefaultRequestTimeout;
    // Rounding up keeps a tiny time-out from becoming 0 ms, and the cap keeps a huge one within
    // int: 0.0004 seconds gives 1 ms.
    return int(std::min(std::ceil(seconds * 1000.0), 2147483647.0));
}

QNetworkReply *MutableURLRequest::send(QNetworkAccessManager &manager) const
{
    const QByteArray verb = m_httpMethod.toLatin1();
    QNetworkReply *reply = m_httpBody ? manager.sendCustomRequest(networkRequest(), verb, *m_httpBody)
                                      : manager.sendCustomRequest(networkRequest(), verb);
    endOnSilence(reply);
    return reply;
}

void MutableURLRequest::endOnSilence(QNetworkReply *reply) const
{
    // Qt's own transfer time-out ends a reply as "Operation canceled", which reads like a user's
    // choice; this timer does the same and lets the reply say that it timed out.
    auto *silence = new QTimer(reply);
    // The reply is the timer's parent, so the timer is deleted with it.
    silence->setSingleShot(true);
    silence->setInterval(timeoutMilliseconds());
    // Starting a running timer begins its interval anew, so any progress resets the wait.
    const auto restart = [silence] { silence->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, silence, restart);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, silence, restart);
    QObject::connect(reply, &QNetworkReply::downloadProgress, silence, restart);
    // Without this, a finished reply that is still kept would later be marked as timed out.
    QObject::connect(reply, &QNetworkReply::finished, silence, &QTimer::stop);
    QObject::connect(silence, &QTimer::timeout, reply, [reply] {
        // Set before abort(), which makes the reply emit finished(), so that handlers of that
        // signal already see the mark.
        reply->setProperty(kTimedOutProperty, true);
        reply->abort();
    });
    // Started at once so that a connection that never shows any progress also times out.
    silence->start();
}
