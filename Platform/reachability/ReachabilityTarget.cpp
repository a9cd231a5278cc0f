#include "reachability/ReachabilityTarget.h"

#include <QHostInfo>
#include <QNetworkInterface>

#include <condition_variable>
#include <thread>

QList<ReachabilityInterface> ReachabilityTarget::systemInterfaces()
{
    QList<ReachabilityInterface> result;
    const auto required = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if ((interface.flags() & required) != required)
            continue;
        const bool loopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            result.append({ entry.ip(), entry.prefixLength(), loopback });
    }
    return result;
}

uint32_t ReachabilityTarget::flagsForAddresses(
    const QList<QHostAddress> &addresses, const QList<ReachabilityInterface> &interfaces)
{
    constexpr uint32_t local
        = kReachabilityFlagsReachable | kReachabilityFlagsIsLocalAddress | kReachabilityFlagsIsDirect;
    for (const QHostAddress &address : addresses) {
        if (address.isLoopback())
            return local;
        uint32_t flags = 0;
        for (const ReachabilityInterface &interface : interfaces) {
            if (interface.loopback || interface.address.protocol() != address.protocol())
                continue;
            if (interface.address.isEqual(address))
                return local;
            if (interface.prefixLength >= 0 && address.isInSubnet(interface.address, interface.prefixLength))
                flags = kReachabilityFlagsReachable | kReachabilityFlagsIsDirect;
            else if (!flags)
                flags = kReachabilityFlagsReachable;
        }
        if (flags)
            return flags;
    }
    return 0;
}

std::optional<uint32_t> AddressReachabilityTarget::readFlags()
{
    return flagsForAddresses({ m_address }, m_interfaces());
}

struct HostReachabilityTarget::Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    QList<QHostAddress> addresses;
};

HostReachabilityTarget::HostReachabilityTarget(
    const QString &host, Resolver resolver, InterfaceSource interfaces, std::chrono::milliseconds timeout)
    : m_host(host)
    , m_resolver(std::move(resolver))
    , m_interfaces(std::move(interfaces))
    , m_timeout(timeout)
{
}

std::optional<uint32_t> HostReachabilityTarget::readFlags()
{
    std::shared_ptr<Lookup> lookup;
    {
        std::lock_guard lock(m_mutex);
        const bool running = m_lookup && [&] {
            std::lock_guard lookupLock(m_lookup->mutex);
            return !m_lookup->done;
        }();
        if (!running) {
            m_lookup = std::make_shared<Lookup>();
            // The thread owns what it uses: it may outlive this target when the name never resolves.
            std::thread([lookup = m_lookup, resolver = m_resolver, host = m_host] {
                QList<QHostAddress> addresses = resolver(host);
                std::lock_guard lookupLock(lookup->mutex);
                lookup->addresses = std::move(addresses);
                lookup->done = true;
                lookup->finished.notify_all();
            }).detach();
        }
        lookup = m_lookup;
    }
    std::unique_lock lookupLock(lookup->mutex);
    if (!lookup->finished.wait_for(lookupLock, m_timeout, [&] { return lookup->done; }))
        return std::nullopt;
    const QList<QHostAddress> addresses = lookup->addresses;
    lookupLock.unlock();
    return flagsForAddresses(addresses, m_interfaces());
}

QList<QHostAddress> HostReachabilityTarget::systemResolver(const QString &host)
{
    if (host.isEmpty())
        return {};
    const QHostInfo info = QHostInfo::fromName(host);
    return info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>();
}
