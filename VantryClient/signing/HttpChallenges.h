#pragma once
// The challenges of a "WWW-Authenticate" or "Proxy-Authenticate" field as HTTP writes them (RFC 9110,
// section 11): a list of challenges, each an auth-scheme followed by a token68 or by auth-params whose values
// are tokens or quoted strings. Commas separate the challenges and the parameters alike, and a quoted string
// may hold commas and scheme names of its own: only a scheme in a scheme's place is one. Several fields are
// one list (Qt's manager joins them with ", ").

#include <QByteArray>
#include <QList>
#include <QPair>

struct HttpChallenge {
    QByteArray scheme; // in lower case
    QByteArray token68; // empty when the challenge carries parameters or nothing
    QList<QPair<QByteArray, QByteArray>> parameters; // names in lower case, values unquoted

    static QList<HttpChallenge> parse(const QByteArray &field);
    // Whether the field offers the scheme (compared without regard to case).
    static bool offers(const QByteArray &field, const QByteArray &scheme);
};
