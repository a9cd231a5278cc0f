#pragma once
// The whole-number percent texts of the results views: no fraction digits, halves rounded to the even
// neighbour as the platform's number formatter does (1 of 8, 12.5, reads "12").

#include <QString>

class ResultsPercentFormatter {
public:
    // The number alone, without a sign: 0 reads "0", 66.67 "67".
    static QString stringFromPercent(double percent);
};
