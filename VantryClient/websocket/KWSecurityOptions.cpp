/*
 * Carries pinned certificates on a network request and compares them with the chain a server
 * presents. The pins must be on the request before a KWWebSocket is built from it, since its
 * constructor reads them once into these options.
 */
#include "websocket/KWSecurityOptions.h"

#include "websocket/KWWebSocketUtilities.h"

#include <QVariant>

QList<QSslCertificate> KW_SSLPinnedCertificates(const QNetworkRequest &request)
{
    // An attribute that was never set gives an invalid QVariant, which value() turns into an empty
    // list, meaning no pinning.
    return request.attribute(kKWSSLPinnedCertificatesAttribute).value<QList<QSslCertificate>>();
}

void setKW_SSLPinnedCertificates(QNetworkRequest &request, const QList<QSslCertificate> &certificates)
{
    request.setAttribute(kKWSSLPinnedCertificatesAttribute, QVariant::fromValue(certificates));
}

KWSecurityOptions::KWSecurityOptions(const QNetworkRequest &request,
    const QList<QSslCertificate> &pinnedCertificates, bool validatesCertificateChain)
    : m_request(request)
    , m_requestRequiresSSL(KWURLRequiresSSL(request.url()))
    , m_pinnedCertificates(pinnedCertificates)
    , m_validatesCertificateChain(validatesCertificateChain)
{
}

bool KWSecurityOptions::securityTrustContainsPinnedCertificates(
    const QList<QSslCertificate> &serverChain) const
{
    if (m_pinnedCertificates.isEmpty())
        return true;
    qsizetype matches = 0;
    for (const QSslCertificate &certificate : serverChain) {
        // Whole certificates are compared by their DER bytes, so a renewed certificate does not
        // match its old pin even when it keeps the same key.
        const QByteArray der = certificate.toDer();
        for (const QSslCertificate &pinned : m_pinnedCertificates) {
            if (pinned.toDer() == der) {
                ++matches;
                break;
            }
        }
    }
    return matches == m_pinnedCertificates.size();
}
