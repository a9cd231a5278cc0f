#pragma once
// A reachability target whose flags the test sets: any flags, or none to read ("unreadable").

#include "reachability/ReachabilityTarget.h"

#include <atomic>

class FixedReachabilityTarget : public ReachabilityTarget {
public:
    explicit FixedReachabilityTarget(std::optional<uint32_t> flags = 0) { setFlags(flags); }
    void setFlags(std::optional<uint32_t> flags)
    {
        m_readable = flags.has_value();
        m_flags = flags.value_or(0);
    }
    std::optional<uint32_t> readFlags() override
    {
        if (!m_readable)
            return std::nullopt;
        return m_flags.load();
    }

private:
    std::atomic<bool> m_readable { true };
    std::atomic<uint32_t> m_flags { 0 };
};
