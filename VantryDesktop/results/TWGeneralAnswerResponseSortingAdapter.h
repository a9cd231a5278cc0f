#pragma once
// The text-sorting object of one general-answer row: its answer text and the question's type.

#include <QString>

#include <cstdint>
#include <memory>

class TWGeneralAnswerResponseSortingAdapter {
public:
    TWGeneralAnswerResponseSortingAdapter(const QString &response, uint16_t questionType)
        : m_response(response)
        , m_questionType(questionType)
    {
    }
    QString response() const { return m_response; }
    uint16_t questionType() const { return m_questionType; }

private:
    QString m_response;
    uint16_t m_questionType = 0;
};
using TWGeneralAnswerResponseSortingAdapterPtr = std::shared_ptr<TWGeneralAnswerResponseSortingAdapter>;
