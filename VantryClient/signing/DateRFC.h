#pragma once
// Date texts of the service's requests: the "Date" header the signer writes, the three forms
// HTTP allows, and the local zone's offset that some requests carry.

#include "core/VantryDate.h"

#include <QString>

#include <optional>

class DateRFC {
public:
    // RFC 1123 in GMT with English names whatever the locale: "Tue, 08 Dec 2026 07:05:44 GMT".
    static QString rfc1123String(const VantryDate &date);
    // RFC 1123, else RFC 850 ("Tuesday, 08-Dec-26 07:05:44 GMT"), else asctime
    // ("Tue Dec  8 07:05:44 2026", read as GMT); nothing for any other text.
    static std::optional<VantryDate> dateFromRFC1123(const QString &text);

    // Whole hours of the local zone's current offset, cut toward zero: "05:00", "-03:00", "00:00".
    static QString currentUTCOffset();
    // The local zone's offset at the date as hours and minutes: "5:30", "-3:30", "-0:30".
    static QString utcOffsetForDate(const VantryDate &date);
};
