#pragma once
// The one shared probe of whether the network is up: whether a well-known host can be reached.
// Windows ask it after a failed service call to choose the offline message.

#include "reachability/Reachability.h"

#include <QString>

#include <memory>

class TWReachability {
public:
    // Names the host in place of the build's setting.
    static constexpr char kHostVariable[] = "KELO_REACHABILITY_HOST";

    // Made on first use; start-up makes it early.
    static TWReachability &sharedInstance();
    // The host the shared probe watches: KELO_REACHABILITY_HOST, else the build's setting.
    static QString configuredHost();

    explicit TWReachability(std::unique_ptr<Reachability> reach);

    // Whether the host can be reached now; answers within the name resolution's time-out.
    bool isReachable() const;
    Reachability *reach() const { return m_reach.get(); }

private:
    std::unique_ptr<Reachability> m_reach;
};
