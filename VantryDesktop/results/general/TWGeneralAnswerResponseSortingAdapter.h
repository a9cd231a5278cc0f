#pragma once
// The text-sorting object of one general-answer row: its answer text and the question's type, and for
// a numeric question the answer taken apart into sign, power of ten and significand so that answers
// written in decimal or scientific form compare by value.

#include <QString>

#include <cstdint>
#include <memory>

inline constexpr char kInvalidResponseMarker[] = "Invalid Response";

class TWGeneralAnswerResponseSortingAdapter;
using TWGeneralAnswerResponseSortingAdapterPtr = std::shared_ptr<TWGeneralAnswerResponseSortingAdapter>;

class TWGeneralAnswerResponseSortingAdapter {
public:
    // Text: an answer to a numeric question that is no number (a clicker's letter, a word). It is an answer
    // like any other, listed by its text after the numbers, not a fault.
    enum NumericResponseType : unsigned { Decimal = 0, Scientific = 1, Invalid = 2, Text = 3 };

    TWGeneralAnswerResponseSortingAdapter(const QString &response, uint16_t questionType);

    QString response() const { return m_response; }
    QString stringValue() const { return m_response; }
    uint16_t questionType() const { return m_questionType; }
    unsigned numericResponseType() const { return m_numericResponseType; }
    // 1 unless the answer begins with "-".
    int sign() const { return m_sign; }
    // The power of ten of the first significant digit.
    int exponent() const { return m_exponent; }
    // The significand; 0 for a zero answer.
    double base() const { return m_base; }

    // -1 when a sorts before b in ascending order, 0 when they are the same, 1 when after. Numeric
    // answers ascend from the largest value to the smallest, then the answers to a numeric question that are
    // no number, then invalid answers; others as plain case-sensitive texts.
    static int compare(
        const TWGeneralAnswerResponseSortingAdapter &a, const TWGeneralAnswerResponseSortingAdapter &b);
    // Two answers of the same sign by size alone: the larger first, zero smaller than any other.
    static int compareMagnitude(
        const TWGeneralAnswerResponseSortingAdapter &a, const TWGeneralAnswerResponseSortingAdapter &b);

private:
    // False when the text cannot be taken apart; what was set so far stays.
    bool parse();
    bool parseScientific();
    bool parseDecimal();

    QString m_response;
    uint16_t m_questionType = 0;
    unsigned m_numericResponseType = Decimal;
    int m_sign = 1;
    int m_exponent = 0;
    double m_base = 0;
};
