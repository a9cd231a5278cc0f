// A completion bound to a window, handed to work that finishes after the window is gone.
#include "FakeService.h" // waitUntil
#include "dispatch/MainQueue.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// A window that shows what its slow operation answered, as a window controller would.
class ReportWindow : public QWidget {
public:
    ReportWindow()
        : m_label(new QLabel(this))
    {
    }
    // The operation finishes later, on a worker thread, and calls back with its answer; ran (owned
    // by the caller, so it outlives the window) records that the completion ran.
    void startOperation(std::thread &worker, bool *ran = nullptr)
    {
        const std::function<void(const QString &)> completion
            = MainQueue::bound(this, [this, ran](const QString &answer) {
                  if (ran)
                      *ran = true;
                  m_label->setText(answer);
              });
        worker = std::thread([completion] { completion(QStringLiteral("done")); });
    }
    QString shown() const { return m_label->text(); }

private:
    QLabel *m_label;
};

void drainMainQueue()
{
    bool drained = false;
    MainQueue::async([&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }));
}

} // namespace

TEST(MainQueueBoundWindow, CompletionUpdatesTheWindowThatIsStillOpen)
{
    ReportWindow window;
    window.show();
    std::thread worker;
    window.startOperation(worker);
    worker.join();
    drainMainQueue();
    EXPECT_EQ(window.shown(), QStringLiteral("done"));
}

TEST(MainQueueBoundWindow, CompletionDoesNotRunAfterItsWindowIsDeleted)
{
    // Were the completion to run, it would also write through a dangling window (ASan reports it).
    auto *window = new ReportWindow;
    window->show();
    bool ran = false;
    std::thread worker;
    window->startOperation(worker, &ran);
    worker.join(); // the answer is posted to the main queue, waiting
    delete window;
    drainMainQueue();
    EXPECT_FALSE(ran);
}
