#pragma once
// The TLS choices of one client: whether the address needs TLS, which certificates are pinned,
// and whether the certificate chain is validated.

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>

// Pinned certificates travel with the request as this attribute.
inline constexpr QNetworkRequest::Attribute kKWSSLPinnedCertificatesAttribute
    = QNetworkRequest::Attribute(QNetworkRequest::User + 0x4B57);

// The certificates pinned on the request (empty when none).
QList<QSslCertificate> KW_SSLPinnedCertificates(const QNetworkRequest &request);
void setKW_SSLPinnedCertificates(QNetworkRequest &request, const QList<QSslCertificate> &certificates);

class KWSecurityOptions {
public:
    KWSecurityOptions() = default;
    KWSecurityOptions(const QNetworkRequest &request, const QList<QSslCertificate> &pinnedCertificates,
        bool validatesCertificateChain);

    QNetworkRequest request() const { return m_request; }
    bool requestRequiresSSL() const { return m_requestRequiresSSL; }
    QList<QSslCertificate> pinnedCertificates() const { return m_pinnedCertificates; }
    bool validatesCertificateChain() const { return m_validatesCertificateChain; }

    // With pinned certificates the platform does not validate the chain: the pins alone decide.
    bool platformValidatesChain() const
    {
        return m_pinnedCertificates.isEmpty() && m_validatesCertificateChain;
    }
    // True with no pins; otherwise when every pinned certificate is in the server's chain.
    bool securityTrustContainsPinnedCertificates(const QList<QSslCertificate> &serverChain) const;

private:
    QNetworkRequest m_request;
    bool m_requestRequiresSSL = false;
    QList<QSslCertificate> m_pinnedCertificates;
    bool m_validatesCertificateChain = true;
};
