// Reachability: the answers made from the flags, the flags made from addresses and interfaces,
// host names that resolve slowly or not at all, and the change notifier.
#include "reachability/Reachability.h"
#include "doubles/FixedReachabilityTarget.h"
#include "notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <thread>

namespace {

constexpr uint32_t R = kReachabilityFlagsReachable;
constexpr uint32_t T = kReachabilityFlagsTransientConnection;
constexpr uint32_t C = kReachabilityFlagsConnectionRequired;
constexpr uint32_t L = kReachabilityFlagsIsLocalAddress;
constexpr uint32_t D = kReachabilityFlagsIsDirect;

Reachability monitorWith(std::optional<uint32_t> flags)
{
    return Reachability(std::make_unique<FixedReachabilityTarget>(flags));
}

// Runs the main thread's events until done() holds (a minute at most: a hang fails, a busy machine does not).
template <typename Done> bool processEventsUntil(Done done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QList<ReachabilityInterface> ethernet()
{
    return { { QHostAddress("127.0.0.1"), 8, true }, { QHostAddress("10.1.2.3"), 24, false } };
}

} // namespace

TEST(ReachabilityTest, answersFromTheFlags)
{
    const struct {
        std::optional<uint32_t> flags;
        bool reachable;
        Reachability::NetworkStatus status;
        const char *text;
    } cases[] = {
        { R, true, Reachability::ReachableViaWiFi, "XR -------" },
        { R | T | C, false, Reachability::NotReachable, "XR ct-----" },
        { R | C, true, Reachability::ReachableViaWiFi, "XR c------" },
        { R | D, true, Reachability::ReachableViaWiFi, "XR ------d" },
        { T | C, false, Reachability::NotReachable, "X- ct-----" },
        { 0, false, Reachability::NotReachable, "X- -------" },
        { std::nullopt, false, Reachability::NotReachable, "X- -------" }, // unreadable
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Reachability monitor = monitorWith(c.flags);
        EXPECT_EQ(monitor.isReachable(), c.reachable);
        EXPECT_EQ(monitor.currentReachabilityStatus(), c.status);
        EXPECT_EQ(monitor.currentReachabilityFlags(), QLatin1String(c.text));
        EXPECT_EQ(monitor.reachabilityFlags(), c.flags.value_or(0));
        EXPECT_EQ(monitor.currentReachabilityString(), c.reachable ? "WiFi" : "No Connection");
        EXPECT_FALSE(monitor.isReachableViaWWAN());
        EXPECT_TRUE(monitor.reachableOnWWAN());
    }
    EXPECT_EQ(Reachability::flagsText(0x3f | L | D), "XR ctiCDld");

    EXPECT_TRUE(monitorWith(C | kReachabilityFlagsConnectionOnDemand).isConnectionOnDemand());
    EXPECT_TRUE(monitorWith(C | kReachabilityFlagsConnectionOnTraffic).isConnectionOnDemand());
    EXPECT_FALSE(monitorWith(kReachabilityFlagsConnectionOnDemand).isConnectionOnDemand());
    EXPECT_TRUE(monitorWith(C | kReachabilityFlagsInterventionRequired).isInterventionRequired());
    EXPECT_FALSE(monitorWith(kReachabilityFlagsInterventionRequired).isInterventionRequired());
    EXPECT_TRUE(monitorWith(C).connectionRequired());

    const Reachability monitor = monitorWith(R | D);
    EXPECT_TRUE(QRegularExpression(R"(^<Reachability: 0x[0-9a-f]+ \(XR ------d\)>$)")
                    .match(monitor.description())
                    .hasMatch())
        << qPrintable(monitor.description());
}

TEST(ReachabilityTest, flagsFromAddressesAndInterfaces)
{
    const struct {
        const char *address;
        QList<ReachabilityInterface> interfaces;
        uint32_t flags;
    } cases[] = {
        { "127.0.0.1", {}, R | L | D }, // the loopback interface is always there
        { "::1", {}, R | L | D }, { "10.1.2.3", ethernet(), R | L | D }, // this machine's own address
        { "10.1.2.99", ethernet(), R | D }, // on the interface's own network
        { "192.0.2.10", ethernet(), R }, // beyond it, through the interface
        { "0.0.0.0", ethernet(), R }, // the default route
        { "192.0.2.10", { { QHostAddress("127.0.0.1"), 8, true } }, 0 }, // only the loopback is up
        { "192.0.2.10", {}, 0 }, { "2001:db8::1", ethernet(), 0 }, // no interface of that family
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(ReachabilityTarget::flagsForAddresses({ QHostAddress(c.address) }, c.interfaces), c.flags);
    }
    EXPECT_EQ(ReachabilityTarget::flagsForAddresses({}, ethernet()), 0u);
    // The first address that can be reached counts.
    EXPECT_EQ(ReachabilityTarget::flagsForAddresses(
                  { QHostAddress("2001:db8::1"), QHostAddress("10.1.2.9") }, ethernet()),
        R | D);
}

TEST(ReachabilityTest, monitorsThatCannotBeMade)
{
    EXPECT_FALSE(Reachability::reachabilityWithHostname(QString()));
    EXPECT_FALSE(Reachability::reachabilityWithHostName(QStringLiteral("  ")));
    EXPECT_FALSE(Reachability::reachabilityWithAddress(QHostAddress()));
    EXPECT_TRUE(Reachability::reachabilityForInternetConnection());
    EXPECT_TRUE(Reachability::reachabilityForLocalWiFi());
}

TEST(ReachabilityTest, hostNamesThroughTheSystemResolver)
{
    const auto loopback = Reachability::reachabilityWithHostname(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(loopback);
    EXPECT_TRUE(loopback->isReachable());
    EXPECT_EQ(loopback->currentReachabilityFlags(), "XR -----ld");

    // A reserved name that never resolves: not reachable, whether the resolver says so at once
    // or the time-out answers for it.
    const auto nowhere = Reachability::reachabilityWithHostname(QStringLiteral("nowhere.kelo.invalid"));
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(nowhere->isReachable());
    EXPECT_EQ(nowhere->currentReachabilityStatus(), Reachability::NotReachable);
}

TEST(ReachabilityTest, aResolutionThatHangsIsAnsweredByTheTimeOut)
{
    // The resolver is released only after the answers came: had a read waited for it, the test
    // would never end.
    auto release = std::make_shared<std::binary_semaphore>(0);
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto hang = std::make_shared<std::atomic<bool>>(true);
    const auto hanging = [release, calls, hang](const QString &) {
        ++*calls;
        if (*hang)
            release->acquire();
        return QList<QHostAddress> { QHostAddress("10.1.2.50") };
    };
    Reachability monitor(std::make_unique<HostReachabilityTarget>(
        QStringLiteral("slow.example"), hanging, ethernet, std::chrono::milliseconds(50)));
    EXPECT_FALSE(monitor.isReachable());
    EXPECT_EQ(monitor.reachabilityFlags(), 0u);
    EXPECT_EQ(monitor.currentReachabilityStatus(), Reachability::NotReachable);
    // The reads after the first wait for the same resolution instead of starting more of them.
    EXPECT_EQ(calls->load(), 1);

    // Once the name resolves again, a read has its answer. Each read resolves anew within the 50 ms, which a
    // busy machine may let pass: the reads go on until one is answered in time, and that one says it all.
    *hang = false;
    release->release();
    EXPECT_TRUE(processEventsUntil([&] { return monitor.reachabilityFlags() == (R | D); }));
}

// A resolution that outlives its target (the time-out answered, the target went) is not left running: the
// end of the process joins it, and what it uses stays valid until it has returned.
TEST(ReachabilityTest, aResolutionLeftRunningIsJoinedAtTheEnd)
{
    std::binary_semaphore release(0);
    std::atomic<bool> returned = false;
    {
        HostReachabilityTarget target(
            QStringLiteral("slow.example"),
            [&](const QString &) {
                release.acquire();
                returned = true;
                return QList<QHostAddress>();
            },
            ethernet, std::chrono::milliseconds(1));
        EXPECT_FALSE(target.readFlags());
    }
    std::thread releaser([&] { release.release(); });
    HostReachabilityTarget::finishLookups();
    EXPECT_TRUE(returned.load());
    releaser.join();
}

TEST(ReachabilityTest, aNameThatDoesNotResolveIsNotReachable)
{
    Reachability monitor(std::make_unique<HostReachabilityTarget>(
        QStringLiteral("gone.example"), [](const QString &) { return QList<QHostAddress>(); }, ethernet));
    EXPECT_FALSE(monitor.isReachable());
    EXPECT_EQ(monitor.currentReachabilityFlags(), "X- -------");
}

TEST(ReachabilityTest, theNotifierReportsEachChange)
{
    Reachability::setNotifierInterval(std::chrono::milliseconds(5));
    auto target = std::make_unique<FixedReachabilityTarget>(0);
    FixedReachabilityTarget *flags = target.get();
    Reachability monitor(std::move(target));

    std::atomic<int> reachable = 0, unreachable = 0;
    std::vector<uint32_t> changes;
    std::mutex changesMutex;
    monitor.setReachableBlock([&](Reachability *) { ++reachable; });
    monitor.setUnreachableBlock([&](Reachability *) { ++unreachable; });
    monitor.setReachabilityBlock([&](Reachability *, uint32_t value) {
        std::lock_guard lock(changesMutex);
        changes.push_back(value);
    });
    QObject observer;
    std::vector<QObject *> posted;
    NotificationCenter::defaultCenter().addObserver(&observer,
        QString::fromLatin1(kReachabilityChangedNotification), &monitor,
        [&](const Notification &note) { posted.push_back(note.object); });

    EXPECT_TRUE(monitor.startNotifier());
    EXPECT_TRUE(monitor.startNotifier()); // already running
    flags->setFlags(R | D);
    EXPECT_TRUE(processEventsUntil([&] { return posted.size() == 1; }));
    flags->setFlags(std::nullopt); // unreadable reads as 0
    EXPECT_TRUE(processEventsUntil([&] { return posted.size() == 2; }));
    monitor.stopNotifier();
    QCoreApplication::processEvents();

    EXPECT_EQ(reachable.load(), 1);
    EXPECT_EQ(unreachable.load(), 1);
    EXPECT_EQ(changes, std::vector<uint32_t>({ R | D, 0 }));
    EXPECT_EQ(posted, std::vector<QObject *>({ &monitor, &monitor }));

    // Stopped: a change goes unreported.
    flags->setFlags(R);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(posted.size(), 2u);
    Reachability::setNotifierInterval(std::chrono::milliseconds(2000));
    NotificationCenter::defaultCenter().removeObserver(&observer);
}
