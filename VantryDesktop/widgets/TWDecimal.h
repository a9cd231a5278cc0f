#pragma once
// Decimal numbers counted exactly, as whole units of a fixed decimal place (hundredths at two places), so
// that a limit is checked on the decimals the instructor typed: 999.89 + 0.10 is 999.99, never a binary sum
// a hair above it.

#include <QString>

#include <initializer_list>
#include <optional>

class TWDecimal {
public:
    // The places a stored number is counted in: far more than any field keeps.
    static constexpr int kStoredPlaces = 9;

    // A plain decimal text (an optional "-", digits, at most one "." with digits around it) in units of
    // places decimals; nothing for any other text, more decimals than that, or more digits than 64 bits
    // hold.
    static std::optional<qint64> unitsFromText(const QString &text, int places);
    // A stored number, as its shortest decimal form reads, in units of places decimals (rounded to them
    // past that); nothing when it is not finite or too large.
    static std::optional<qint64> unitsFromNumber(double number, int places = kStoredPlaces);
    // Stored numbers added on their decimals, in units of kStoredPlaces; nothing when one is not finite or
    // the sum is too large.
    static std::optional<qint64> sumUnits(std::initializer_list<double> numbers);
    // Units back as a number (the nearest double).
    static double numberFromUnits(qint64 units, int places = kStoredPlaces);
};
