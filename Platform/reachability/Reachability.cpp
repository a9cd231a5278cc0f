/*
 * Reads connection flags from a target and derives each answer from their bits; a query takes a
 * new reading, and a failed one counts as no flags. The notifier is a thread that polls at an
 * interval shared by all objects and compares each reading with the last. On a difference it runs
 * the blocks on its own thread, then has the notification posted through the main queue. One mutex
 * guards the thread and its stop flag, another the blocks, so blocks can be replaced while the
 * notifier runs.
 */
#include "reachability/Reachability.h"

#include "bundle/Localizer.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"

namespace {

// Atomic because notifier threads read it while another thread may be setting it.
std::atomic<std::chrono::milliseconds::rep> s_notifierIntervalMs { 2000 };

} // namespace

std::unique_ptr<Reachability> Reachability::reachabilityWithHostname(const QString &host)
{
    // Only the check trims: a blank name gives null, any other goes to the target with its spaces.
    if (host.trimmed().isEmpty())
        return nullptr;
    return std::make_unique<Reachability>(std::make_unique<HostReachabilityTarget>(host));
}

std::unique_ptr<Reachability> Reachability::reachabilityWithAddress(const QHostAddress &address)
{
    if (address.isNull())
        return nullptr;
    return std::make_unique<Reachability>(std::make_unique<AddressReachabilityTarget>(address));
}

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    return reachabilityWithAddress(QHostAddress(QHostAddress::AnyIPv4));
}

std::unique_ptr<Reachability> Reachability::reachabilityForLocalWiFi()
{
    // The base address of the IPv4 link-local range.
    return reachabilityWithAddress(QHostAddress(QStringLiteral("169.254.0.0")));
}

Reachability::Reachability(std::unique_ptr<ReachabilityTarget> target)
    : m_target(std::move(target))
{
}

Reachability::~Reachability()
{
    // The thread must be joined before any member goes, as it uses the target, the blocks and this
    // object until it ends.
    stopNotifier();
    std::lock_guard lock(m_blocksMutex);
    m_reachableBlock = nullptr;
    m_unreachableBlock = nullptr;
    m_reachabilityBlock = nullptr;
}

bool Reachability::isReachableWithFlags(uint32_t flags)
{
    if (!(flags & kReachabilityFlagsReachable))
        return false;
    constexpr uint32_t transientAndRequired
        = kReachabilityFlagsTransientConnection | kReachabilityFlagsConnectionRequired;
    // Only the two bits together rule a connection out: reachable with either one of them passes,
    // reachable with both does not.
    return (flags & transientAndRequired) != transientAndRequired;
}

std::optional<uint32_t> Reachability::readFlags() const
{
    // Having no target looks the same to callers as a reading that failed.
    return m_target ? m_target->readFlags() : std::nullopt;
}

bool Reachability::isReachable() const
{
    const std::optional<uint32_t> flags = readFlags();
    return flags && isReachableWithFlags(*flags);
}

bool Reachability::isReachableViaWiFi() const
{
    return reachabilityFlags() & kReachabilityFlagsReachable;
}

bool Reachability::isConnectionRequired() const
{
    return reachabilityFlags() & kReachabilityFlagsConnectionRequired;
}

bool Reachability::isConnectionOnDemand() const
{
    // One reading serves both tests, so the bits compared belong to the same moment.
    const uint32_t flags = reachabilityFlags();
    return (flags & kReachabilityFlagsConnectionRequired)
        && (flags & (kReachabilityFlagsConnectionOnTraffic | kReachabilityFlagsConnectionOnDemand));
}

bool Reachability::isInterventionRequired() const
{
    const uint32_t flags = reachabilityFlags();
    return (flags & kReachabilityFlagsConnectionRequired) && (flags & kReachabilityFlagsInterventionRequired);
}

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const
{
    const std::optional<uint32_t> flags = readFlags();
    if (!flags || !isReachableWithFlags(*flags))
        return NotReachable;
    return (*flags & kReachabilityFlagsReachable) ? ReachableViaWiFi : NotReachable;
}

uint32_t Reachability::reachabilityFlags() const
{
    return readFlags().value_or(0);
}

QString Reachability::currentReachabilityString() const
{
    switch (currentReachabilityStatus()) {
    case ReachableViaWiFi:
        return Localizer::localizedString(QStringLiteral("WiFi"));
    case ReachableViaWWAN:
        return Localizer::localizedString(QStringLiteral("Cellular"));
    default:
        return Localizer::localizedString(QStringLiteral("No Connection"));
    }
}

QString Reachability::flagsText(uint32_t flags)
{
    const auto bit = [flags](uint32_t mask, char letter) { return (flags & mask) ? letter : '-'; };
    // Each set bit shows its letter at a fixed place, each clear one a dash, after a constant X.
    // Reachable plus local address gives "XR -----l-". The array has no terminating zero, hence
    // the explicit length below.
    const char text[] = { 'X', bit(kReachabilityFlagsReachable, 'R'), ' ',
        bit(kReachabilityFlagsConnectionRequired, 'c'), bit(kReachabilityFlagsTransientConnection, 't'),
        bit(kReachabilityFlagsInterventionRequired, 'i'), bit(kReachabilityFlagsConnectionOnTraffic, 'C'),
        bit(kReachabilityFlagsConnectionOnDemand, 'D'), bit(kReachabilityFlagsIsLocalAddress, 'l'),
        bit(kReachabilityFlagsIsDirect, 'd') };
    return QString::fromLatin1(text, sizeof text);
}

QString Reachability::currentReachabilityFlags() const
{
    return flagsText(reachabilityFlags());
}

QString Reachability::description() const
{
    // The cast keeps the low 32 bits of the address, so on a 64-bit build the text labels the
    // object but is not its full pointer.
    return QStringLiteral("<%1: %2 (%3)>")
        .arg(QString::fromLatin1(metaObject()->className()))
        .arg(QStringLiteral("0x%1").arg(quint32(reinterpret_cast<quintptr>(this)), 0, 16))
        .arg(currentReachabilityFlags());
}

void Reachability::setNotifierInterval(std::chrono::milliseconds interval)
{
    // The notifier reads this at the start of each wait, so a wait already under way keeps its old
    // length.
    s_notifierIntervalMs = interval.count();
}

void Reachability::setReachableBlock(Block block)
{
    // A change being reported may have copied the earlier block already and still run it after
    // this returns.
    std::lock_guard lock(m_blocksMutex);
    m_reachableBlock = std::move(block);
}

void Reachability::setUnreachableBlock(Block block)
{
    std::lock_guard lock(m_blocksMutex);
    m_unreachableBlock = std::move(block);
}

void Reachability::setReachabilityBlock(FlagsBlock block)
{
    std::lock_guard lock(m_blocksMutex);
    m_reachabilityBlock = std::move(block);
}

bool Reachability::startNotifier()
{
    if (!m_target)
        return false;
    std::lock_guard lock(m_notifierMutex);
    // A thread not yet joined means the notifier is on; a second start keeps it and its last
    // flags.
    if (m_notifier.joinable())
        return true;
    // An earlier stopNotifier() leaves this true, and the new thread would end at once. The first
    // reading is then taken on the calling thread, before the new one starts.
    m_notifierStopping = false;
    // Changes count from the flags of this moment.
    m_notifier = std::thread([this, last = reachabilityFlags()] { watch(last); });
    return true;
}

// Must not be called from a block, since blocks run on the notifier thread and a thread cannot
// join itself. A call with no notifier running does nothing lasting, as startNotifier() resets the
// flag.
void Reachability::stopNotifier()
{
    std::thread notifier;
    {
        std::lock_guard lock(m_notifierMutex);
        // Set under the mutex so that the thread cannot check the flag, miss the change and then
        // sleep through the wake-up.
        m_notifierStopping = true;
        // The thread is moved out under the lock but joined after its release: watch() needs this
        // mutex to leave its wait, so joining while holding it would deadlock.
        notifier.swap(m_notifier);
    }
    m_notifierWake.notify_all();
    if (notifier.joinable())
        notifier.join();
}

void Reachability::watch(uint32_t last)
{
    std::unique_lock lock(m_notifierMutex);
    while (!m_notifierStopping) {
        const std::chrono::milliseconds interval(s_notifierIntervalMs.load());
        // True means a stop was asked for; false means the interval ran out and it is time to
        // read. Spurious wake-ups go back to waiting.
        if (m_notifierWake.wait_for(lock, interval, [this] { return m_notifierStopping; }))
            break;
        // The reading and the blocks may take long, and run without the lock so that
        // startNotifier() and stopNotifier() can take it meanwhile. stopNotifier() still waits in
        // join() until they are done.
        lock.unlock();
        const uint32_t flags = reachabilityFlags();
        // Only differences between two polls count: flags that change and change back within one
        // interval go unreported.
        if (flags != last) {
            last = flags;
            reachabilityChanged(flags);
        }
        lock.lock();
    }
}

void Reachability::reachabilityChanged(uint32_t flags)
{
    // The blocks are copied under the lock and called without it, so a block may set a new one
    // without deadlock.
    Block reachable, unreachable;
    FlagsBlock any;
    {
        std::lock_guard lock(m_blocksMutex);
        reachable = m_reachableBlock;
        unreachable = m_unreachableBlock;
        any = m_reachabilityBlock;
    }
    // Decided from the flags passed in, not a new reading. Any change of flags leads here, so the
    // reachable block runs again when, say, only the direct bit changes on a reachable target.
    if (isReachableWithFlags(flags)) {
        if (reachable)
            reachable(this);
    } else if (unreachable) {
        unreachable(this);
    }
    if (any)
        any(this, flags);
    // Posted after the blocks have run, and without the flags: an observer that queries the sender
    // gets a new reading, which may differ from the one that caused the post.
    MainQueue::async(this, [this] {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kReachabilityChangedNotification), this);
    });
}
