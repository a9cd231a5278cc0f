#pragma once
// The quit signals at the system's default while a test sends them: a test program started in the
// background by a script (SIGINT, SIGQUIT ignored) or under nohup (SIGHUP ignored) would otherwise see them
// kept ignored, as the program keeps them, and wait for a request that never comes.

#include "signals/TerminationSignals.h"

#include <csignal>
#include <vector>

class DefaultSignals {
public:
    DefaultSignals()
    {
        for (const TerminationSignals::Signal &each : TerminationSignals::quitSignals()) {
            struct sigaction byDefault { };
            byDefault.sa_handler = SIG_DFL;
            sigemptyset(&byDefault.sa_mask);
            struct sigaction before { };
            sigaction(each.number, &byDefault, &before);
            m_saved.push_back({ each.number, before });
        }
    }
    ~DefaultSignals()
    {
        for (const Saved &each : m_saved)
            sigaction(each.number, &each.action, nullptr);
    }
    DefaultSignals(const DefaultSignals &) = delete;
    DefaultSignals &operator=(const DefaultSignals &) = delete;

private:
    struct Saved {
        int number;
        struct sigaction action;
    };
    std::vector<Saved> m_saved;
};
