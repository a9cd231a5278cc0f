#pragma once
// A session's questions in the order of their numbers: the polling session's question history.

#include <algorithm>
#include <vector>

class TWSortedQuestions {
public:
    // All values of questions (a map to question records that answer questionNumber()), ascending by number;
    // questions with equal numbers keep no defined order.
    template <typename Map> static auto setupSortedQuestions(const Map &questions)
    {
        std::vector<typename Map::mapped_type> sorted;
        sorted.reserve(questions.size());
        for (auto it = questions.begin(); it != questions.end(); ++it)
            sorted.push_back(it->second);
        std::sort(sorted.begin(), sorted.end(),
            [](const auto &a, const auto &b) { return a->questionNumber() < b->questionNumber(); });
        return sorted;
    }
};
