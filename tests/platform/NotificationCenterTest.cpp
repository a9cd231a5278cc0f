// The notification centre: sender filters, synchronous delivery in registration order,
// removal and addition while a post is being delivered, and observers that go away.

#include "notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The fixture gives each test a new centre, two observers, two senders and one shared log.
// Handlers made by record append their label to the log, so a single list comparison checks who
// was called, how often and in which order. A post made on the test's own thread has been
// delivered when it returns, so the log is read straight after it. A post from another thread
// needs the main thread's events to run first.
class NotificationCenterTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the observers and senders below go away while the
    // centre still exists.
    NotificationCenter center;
    QObject first;
    QObject second;
    QObject senderA;
    QObject senderB;
    QStringList calls;

    // A null sender registers for posts from anyone. The label is captured by value because the
    // handler is called after this function has returned.
    void record(QObject *observer, const QString &label, const QString &name, const QObject *sender = nullptr)
    {
        center.addObserver(observer, name, sender, [this, label](const Notification &) { calls << label; });
    }
};

TEST_F(NotificationCenterTest, SenderFilterAndAnySender)
{
    record(&first, "onlyA", "changed", &senderA);
    record(&second, "any", "changed");
    record(&second, "other name", "other");

    // The post from senderA reaches both observers of the name. Those from senderB and from no
    // sender reach only the unfiltered one, which makes one "onlyA" and three "any".
    center.post("changed", &senderA);
    center.post("changed", &senderB);
    center.post("changed");
    EXPECT_EQ(calls, (QStringList { "onlyA", "any", "any", "any" }));
}

TEST_F(NotificationCenterTest, DeliversSynchronouslyInRegistrationOrderWithPayload)
{
    QVariantMap seen;
    QObject *seenSender = nullptr;
    // The observer second registers on both sides of first, so the expected order can come only
    // from the registrations, not from grouping them by observer.
    record(&second, "1", "n");
    center.addObserver(&first, "n", nullptr, [&](const Notification &n) {
        calls << "2";
        seen = n.userInfo;
        seenSender = n.object;
    });
    record(&second, "3", "n");

    center.post("n", &senderA, { { "level", 25 } });
    EXPECT_EQ(calls, (QStringList { "1", "2", "3" })) << "all delivered before post returns, in order";
    EXPECT_EQ(seen.value("level").toInt(), 25);
    EXPECT_EQ(seenSender, &senderA);
}

TEST_F(NotificationCenterTest, RemovalAndAdditionDuringDelivery)
{
    QObject late;
    // This handler runs while the post is still being delivered: second has not had its turn yet,
    // and late joins after delivery began.
    center.addObserver(&first, "n", nullptr, [&](const Notification &) {
        calls << "first";
        center.removeObserver(&second);
        record(&late, "late", "n");
    });
    record(&second, "second", "n");
    center.post("n");
    EXPECT_EQ(calls, QStringList { "first" }) << "removed one is skipped, added one waits";

    calls.clear();
    // Without this the handler would run again on the next post, logging "first" and registering
    // late once more.
    center.removeObserver(&first);
    center.post("n");
    EXPECT_EQ(calls, QStringList { "late" });
}

TEST_F(NotificationCenterTest, ObserverRemovingItselfAndPostingFromAHandler)
{
    // The handler drops its own registration while it is running, then posts from inside the
    // delivery. The second outer post finds no observer, so each label appears once.
    center.addObserver(&first, "outer", nullptr, [&](const Notification &) {
        calls << "outer";
        center.removeObserver(&first);
        center.post("inner");
    });
    record(&second, "inner", "inner");
    center.post("outer");
    center.post("outer");
    EXPECT_EQ(calls, (QStringList { "outer", "inner" }));
}

TEST_F(NotificationCenterTest, RemoveObserverEndsEveryNameOrOneName)
{
    record(&first, "a", "a");
    record(&first, "b", "b");
    record(&first, "bFromA", "b", &senderA);
    // Name and sender together match only "bFromA". The registration for any sender stays and
    // still hears senderA.
    center.removeObserver(&first, "b", &senderA);
    center.post("b", &senderA);
    EXPECT_EQ(calls, QStringList { "b" });

    center.removeObserver(&first);
    center.post("a");
    center.post("b");
    EXPECT_EQ(calls, QStringList { "b" });
    EXPECT_EQ(center.observerCount(), 0);
}

TEST_F(NotificationCenterTest, ObservingOnlyFromSendersReplacesTheNamesRegistrationsAndNeverTakesAnyone)
{
    record(&first, "other name", "other");
    record(&first, "before", "n");
    const auto handler = [this](const Notification &n) { calls << (n.object == &senderA ? "A" : "B"); };
    // This replaces "before" but leaves the registration for "other" alone. The null entry is
    // dropped instead of meaning any sender, so the posts from second and from no sender reach
    // nobody.
    center.observeOnlyFrom(&first, "n", { &senderA, nullptr, &senderB }, handler);
    center.post("n", &senderA);
    center.post("n", &second);
    center.post("n");
    center.post("n", &senderB);
    center.post("other");
    EXPECT_EQ(calls, (QStringList { "A", "B", "other name" }));

    // No sender left: nothing of that name, and not everything.
    calls.clear();
    center.observeOnlyFrom(&first, "n", { nullptr }, handler);
    center.post("n", &senderA);
    center.post("n");
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(NotificationCenterTest, DestroyedObserverOrSenderIsNeverCalled)
{
    auto observer = std::make_unique<QObject>();
    auto sender = std::make_unique<QObject>();
    record(observer.get(), "gone observer", "n");
    record(&first, "gone sender", "n", sender.get());
    // The end of either side removes the whole registration: the count below is 0 although first,
    // which observed the destroyed sender, is still alive.
    observer.reset();
    sender.reset();
    // A new object may take the freed address; the filter must not match it.
    QObject newcomer;
    center.post("n", &newcomer);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(center.observerCount(), 0);
}

TEST_F(NotificationCenterTest, PostFromAnotherThreadIsDeliveredOnTheMainThread)
{
    QThread *deliveredOn = nullptr;
    center.addObserver(
        &first, "n", nullptr, [&](const Notification &) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> thread(QThread::create([&] { center.post("n"); }));
    thread->start();
    // The main thread blocks here and handles no events, so the post is made but its handler has
    // not run. It waits for the processEvents call below.
    thread->wait();
    EXPECT_EQ(deliveredOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

TEST(NotificationCenterDefault, IsOneCentre)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

} // namespace
