#pragma once
// What a reachability monitor watches, and how its flags are read now: a host name (resolved on a
// worker thread with a short time-out) or an address, judged against the interfaces that are up.
// Only the reachable, local-address and direct bits can be told on this platform; the others
// stay 0.

#include <QHostAddress>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

inline constexpr uint32_t kReachabilityFlagsTransientConnection = 0x1;
inline constexpr uint32_t kReachabilityFlagsReachable = 0x2;
inline constexpr uint32_t kReachabilityFlagsConnectionRequired = 0x4;
inline constexpr uint32_t kReachabilityFlagsConnectionOnTraffic = 0x8;
inline constexpr uint32_t kReachabilityFlagsInterventionRequired = 0x10;
inline constexpr uint32_t kReachabilityFlagsConnectionOnDemand = 0x20;
inline constexpr uint32_t kReachabilityFlagsIsLocalAddress = 0x10000;
inline constexpr uint32_t kReachabilityFlagsIsDirect = 0x20000;

// One address of a network interface that is up and running.
struct ReachabilityInterface {
    QHostAddress address;
    int prefixLength = -1;
    bool loopback = false;
};

class ReachabilityTarget {
public:
    virtual ~ReachabilityTarget() = default;
    // The current flags, or nothing when they cannot be read. Any thread.
    virtual std::optional<uint32_t> readFlags() = 0;

    using InterfaceSource = std::function<QList<ReachabilityInterface>()>;
    // The addresses of this machine's interfaces that are up and running.
    static QList<ReachabilityInterface> systemInterfaces();
    // The flags of the first of addresses that this machine can reach through interfaces.
    static uint32_t flagsForAddresses(
        const QList<QHostAddress> &addresses, const QList<ReachabilityInterface> &interfaces);
};

// An address, such as the zero address (the default route) or a network's.
class AddressReachabilityTarget : public ReachabilityTarget {
public:
    explicit AddressReachabilityTarget(
        const QHostAddress &address, InterfaceSource interfaces = systemInterfaces)
        : m_address(address)
        , m_interfaces(std::move(interfaces))
    {
    }
    std::optional<uint32_t> readFlags() override;

private:
    QHostAddress m_address;
    InterfaceSource m_interfaces;
};

// A host name. Reading the flags resolves it on a worker thread and waits at most the time-out;
// a resolution still running then leaves the flags unread, and the next read waits for that same
// resolution rather than starting another one. The worker may outlive the target; it is joined at
// the latest when the application object ends (finishLookups()).
class HostReachabilityTarget : public ReachabilityTarget {
public:
    using Resolver = std::function<QList<QHostAddress>(const QString &host)>;
    static constexpr std::chrono::milliseconds kDefaultTimeout { 2000 };

    explicit HostReachabilityTarget(const QString &host, Resolver resolver = systemResolver,
        InterfaceSource interfaces = systemInterfaces, std::chrono::milliseconds timeout = kDefaultTimeout);
    std::optional<uint32_t> readFlags() override;

    QString host() const { return m_host; }
    // The system's name resolution; no addresses when the name does not resolve.
    static QList<QHostAddress> systemResolver(const QString &host);
    // Returns once every resolution still running (maybe for a target that is gone) has ended: their
    // threads are joined. The application object's end calls it, before the globals the resolution uses go.
    static void finishLookups();

private:
    struct Lookup;

    const QString m_host;
    const Resolver m_resolver;
    const InterfaceSource m_interfaces;
    const std::chrono::milliseconds m_timeout;
    std::mutex m_mutex;
    std::shared_ptr<Lookup> m_lookup;
};
