#pragma once
// HTTP date texts: the "Date" header the signer writes, and the three forms HTTP allows.

#include "records/VantryDate.h"

#include <QString>

#include <optional>

class DateRFC {
public:
    // RFC 1123 in GMT with English names whatever the locale: "Tue, 08 Dec 2026 07:05:44 GMT".
    static QString rfc1123String(const VantryDate &date);
    // RFC 1123, else RFC 850 ("Tuesday, 08-Dec-26 07:05:44 GMT"), else asctime
    // ("Tue Dec  8 07:05:44 2026", read as GMT); nothing for any other text.
    static std::optional<VantryDate> dateFromRFC1123(const QString &text);
};
