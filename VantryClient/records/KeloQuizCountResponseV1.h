/*
 * Carries a quiz count from the service's reply to its reader, starting at zero until the reply or
 * the setter fills it.
 */
#pragma once
// The number of quizzes of a course.

#include "core/JsonValue.h"

#include <cstdint>
#include <memory>

// The prefix is not part of the reply's key: keyFromConstant leaves "count".
inline constexpr char kQuizCountResponseCount[] = "quizCountResponse.count";

class KeloQuizCountResponseV1;
using KeloQuizCountResponseV1Ptr = std::shared_ptr<KeloQuizCountResponseV1>;

class KeloQuizCountResponseV1 {
public:
    static KeloQuizCountResponseV1Ptr quizCountResponse();
    static KeloQuizCountResponseV1Ptr quizCountResponseFromDictionary(const JsonValue &dictionary);

    int64_t count() const { return m_count; }
    void setCount(int64_t count) { m_count = count; }

private:
    int64_t m_count = 0;
};
