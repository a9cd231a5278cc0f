#pragma once
// A network-reachability monitor of one target: its current flags read on demand, the answers
// made from them, and an optional change notifier that calls the blocks and posts
// "kReachabilityChangedNotification" on the main thread.

#include "reachability/ReachabilityTarget.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

inline constexpr char kReachabilityChangedNotification[] = "kReachabilityChangedNotification";

class Reachability : public QObject {
    Q_OBJECT
public:
    enum NetworkStatus { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };
    using Block = std::function<void(Reachability *)>;
    using FlagsBlock = std::function<void(Reachability *, uint32_t)>;

    // A monitor of a host name; none for an empty name.
    static std::unique_ptr<Reachability> reachabilityWithHostname(const QString &host);
    static std::unique_ptr<Reachability> reachabilityWithHostName(const QString &host)
    {
        return reachabilityWithHostname(host);
    }
    // A monitor of an address; none for a null address.
    static std::unique_ptr<Reachability> reachabilityWithAddress(const QHostAddress &address);
    // The zero IPv4 address: the default route.
    static std::unique_ptr<Reachability> reachabilityForInternetConnection();
    // The IPv4 link-local network 169.254.0.0.
    static std::unique_ptr<Reachability> reachabilityForLocalWiFi();

    explicit Reachability(std::unique_ptr<ReachabilityTarget> target);
    ~Reachability() override;

    static bool isReachableWithFlags(uint32_t flags);
    bool isReachable() const;
    bool isReachableViaWWAN() const { return false; }
    bool isReachableViaWiFi() const;
    bool isConnectionRequired() const;
    bool connectionRequired() const { return isConnectionRequired(); }
    bool isConnectionOnDemand() const;
    bool isInterventionRequired() const;
    NetworkStatus currentReachabilityStatus() const;
    // The current flags; 0 when they cannot be read.
    uint32_t reachabilityFlags() const;
    QString currentReachabilityString() const;
    // "X" and one letter for each of eight bits, or "-" where it is clear: "XR ------d".
    QString currentReachabilityFlags() const;
    static QString flagsText(uint32_t flags);
    QString description() const;

    // Watches the flags on a thread of the monitor and reports each change. True when it runs.
    bool startNotifier();
    void stopNotifier();
    // How often the notifier reads the flags (the platform has no push for them here).
    static void setNotifierInterval(std::chrono::milliseconds interval);

    bool reachableOnWWAN() const { return m_reachableOnWWAN; }
    void setReachableOnWWAN(bool value) { m_reachableOnWWAN = value; }
    void setReachableBlock(Block block);
    void setUnreachableBlock(Block block);
    void setReachabilityBlock(FlagsBlock block);

private:
    std::optional<uint32_t> readFlags() const;
    void reachabilityChanged(uint32_t flags);
    void watch(uint32_t last);

    std::unique_ptr<ReachabilityTarget> m_target;
    bool m_reachableOnWWAN = true;
    std::mutex m_blocksMutex;
    Block m_reachableBlock;
    Block m_unreachableBlock;
    FlagsBlock m_reachabilityBlock;

    std::mutex m_notifierMutex;
    std::condition_variable m_notifierWake;
    bool m_notifierStopping = false;
    std::thread m_notifier;
};
