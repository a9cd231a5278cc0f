#pragma once
// The pauses between the sends of a request the service left unanswered, for the client's changes and the
// base station's vote posts alike. A service in trouble meets every instructor's client and every hall's
// station at once: each pause doubles, up to a cap, and is drawn at random from its upper half, so that
// clients that lost the service together do not come back together. A refusal is an answer: the caller stops
// asking then, the pauses do not decide that. Standard C++ alone: the gateway, which links no Qt, follows it
// too.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

class RetryBackoff {
public:
    static constexpr std::chrono::milliseconds kFirst { 1000 };
    static constexpr std::chrono::milliseconds kCap { 30000 };

    explicit RetryBackoff(std::chrono::milliseconds first = kFirst, std::chrono::milliseconds cap = kCap,
        uint64_t seed = std::random_device {}())
        : m_first(std::max(first, std::chrono::milliseconds(1)))
        , m_cap(std::max(cap, m_first))
        , m_random(seed)
    {
    }

    // The pause before the next send: the n-th call's ceiling is first * 2^(n-1), at most the cap, and the
    // pause lies in [ceiling / 2, ceiling].
    std::chrono::milliseconds next()
    {
        const auto ceiling = currentCeiling();
        if (ceiling < m_cap)
            ++m_step;
        const int64_t high = ceiling.count();
        std::uniform_int_distribution<int64_t> draw(high / 2, high);
        return std::chrono::milliseconds(draw(m_random));
    }

    // The ceiling the next pause is drawn under (for logs and tests).
    std::chrono::milliseconds currentCeiling() const
    {
        auto ceiling = m_first;
        for (int i = 0; i < m_step && ceiling < m_cap; ++i)
            ceiling *= 2;
        return std::min(ceiling, m_cap);
    }

    // The longest pause.
    std::chrono::milliseconds cap() const { return m_cap; }

    // The service answered: the next trouble starts again from the first pause.
    void reset() { m_step = 0; }

private:
    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_cap;
    int m_step = 0;
    std::mt19937_64 m_random;
};
