#pragma once
// Records the one completion of an asynchronous service call: what it received, how often it
// ran, whether on the main thread, and whether the call that started it had already returned.

#include "FakeService.h"

#include "core/OutcomeUnknown.h"
#include "core/VantryError.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

template <typename Result> class CompletionRecorder {
public:
    Result result {};
    VantryError error;

    std::function<void(const Result &, const VantryError &)> handler()
    {
        return [this](const Result &r, const VantryError &e) {
            ++m_calls;
            m_onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            m_afterTheCall = m_started;
            result = r;
            error = e;
        };
    }
    // Call right after the call that was handed the completion has returned.
    void started() { m_started = true; }
    int calls() const { return m_calls; }

    // Waits for the completion, then a little longer to catch a second call.
    ::testing::AssertionResult waitForOne(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
    {
        if (!waitUntil([this] { return m_calls > 0; }, timeout))
            return ::testing::AssertionFailure() << "no completion";
        waitUntil([] { return false; }, std::chrono::milliseconds(50));
        if (m_calls != 1)
            return ::testing::AssertionFailure() << "the completion ran " << m_calls << " times";
        if (!m_onMainThread)
            return ::testing::AssertionFailure() << "the completion ran off the main thread";
        if (!m_afterTheCall)
            return ::testing::AssertionFailure() << "the completion ran inside the call";
        return ::testing::AssertionSuccess();
    }
    void wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
    {
        ASSERT_TRUE(waitForOne(timeout));
    }

private:
    int m_calls = 0;
    bool m_onMainThread = false;
    bool m_afterTheCall = false;
    bool m_started = false;
};

// How a change was told to its caller: done, its outcome unknown (it may have reached the service), or
// refused (it did not).
enum class Told { Done, Unknown, Refused };

inline Told told(const VantryError &error)
{
    if (!error)
        return Told::Done;
    return OutcomeUnknown::isOutcomeUnknown(error) ? Told::Unknown : Told::Refused;
}

inline const char *nameOf(Told told)
{
    switch (told) {
    case Told::Done:
        return "done";
    case Told::Unknown:
        return "unknown";
    case Told::Refused:
        return "refused";
    }
    return "?";
}
