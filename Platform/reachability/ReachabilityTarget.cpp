/*
 * Turns a host name or an address into reachability flags by comparing addresses with the
 * interfaces that are up. An address target goes straight to flagsForAddresses(); a host target
 * first gets its addresses from a worker thread, and both read the interfaces afresh for each
 * answer. The worker and the reader share a Lookup through a shared_ptr, so either may drop it
 * first. The workers' threads sit in one process-wide list, which is pruned as new lookups start
 * and emptied by finishLookups().
 */
#include "reachability/ReachabilityTarget.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkInterface>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <vector>

namespace {

// The resolutions' threads. None is detached: a name that never resolves keeps its thread beyond its
// target, and a thread still resolving while the process takes down its globals would use them after they
// are gone. Finished ones are joined as new ones start; the rest when the application object ends.
struct LookupThreads {
    // The thread sets finished as its last step, so a join after seeing it true hardly waits.
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
};

LookupThreads &lookupThreads()
{
    // Never destroyed: a lookup may start or end during the process's own end.
    static auto *shared = [] {
        auto *threads = new LookupThreads;
        // Registered once, with the first lookup, because the static's initializer runs a single
        // time even when several threads arrive together.
        qAddPostRoutine(HostReachabilityTarget::finishLookups);
        return threads;
    }();
    return *shared;
}

void startLookupThread(std::function<void()> work)
{
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(lookupThreads().mutex);
        auto &entries = lookupThreads().entries;
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (entry->finished->load()) {
                // The thread is moved out before its entry is erased: destroying a std::thread
                // that is still joinable terminates the process.
                ended.push_back(std::move(entry->thread));
                entry = entries.erase(entry);
            } else {
                ++entry;
            }
        }
        entries.push_back({ std::thread([work = std::move(work), finished] {
                               work();
                               finished->store(true);
                           }),
            finished });
    }
    // Joined after the lock is released, so other callers are not held up.
    for (std::thread &thread : ended)
        thread.join();
}

} // namespace

void HostReachabilityTarget::finishLookups()
{
    std::vector<LookupThreads::Entry> entries;
    {
        // Taking the list by swap keeps the lock short while the joins may last as long as a
        // resolution does. A lookup started after the swap is not waited for here.
        std::lock_guard lock(lookupThreads().mutex);
        entries.swap(lookupThreads().entries);
    }
    for (LookupThreads::Entry &entry : entries)
        entry.thread.join();
}

QList<ReachabilityInterface> ReachabilityTarget::systemInterfaces()
{
    QList<ReachabilityInterface> result;
    const auto required = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if ((interface.flags() & required) != required)
            continue;
        const bool loopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        // An interface gives one entry per address, so one with both IPv4 and IPv6 appears twice.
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
            // A subnet match overrides a plain reachable from an earlier interface, while the
            // branch below never downgrades a direct result. The loop goes on after a match
            // because a later interface may hold the address itself.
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

// The state of one resolution. Its mutex guards done and addresses, and finished is signalled once
// both are set.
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
        // A finished lookup is not reused: each read after it resolves again, even when the
        // earlier result came too late for its reader. Locks are taken in the order m_mutex, then
        // the lookup's; the worker takes only the latter.
        const bool running = m_lookup && [&] {
            std::lock_guard lookupLock(m_lookup->mutex);
            return !m_lookup->done;
        }();
        if (!running) {
            m_lookup = std::make_shared<Lookup>();
            // The thread owns what it uses: it may outlive this target when the name never resolves.
            startLookupThread([lookup = m_lookup, resolver = m_resolver, host = m_host] {
                // Resolved before locking, so a reader's timed wait can expire while the name is
                // still being looked up.
                QList<QHostAddress> addresses = resolver(host);
                std::lock_guard lookupLock(lookup->mutex);
                lookup->addresses = std::move(addresses);
                lookup->done = true;
                lookup->finished.notify_all();
            });
        }
        lookup = m_lookup;
    }
    // m_mutex is already released here, so concurrent readers can wait on the same lookup
    // together.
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
