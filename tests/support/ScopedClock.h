#pragma once
// Sets the clock behind VantryDate::now() for one test's scope and gives the system's clock back
// at its end. Time stands still unless the test moves it.

#include "core/VantryDate.h"

#include <atomic>
#include <memory>

class ScopedClock {
public:
    explicit ScopedClock(VantryDate start)
        : m_seconds(std::make_shared<std::atomic<double>>(start.timeIntervalSince1970()))
    {
        VantryDate::setClock([seconds = m_seconds] { return VantryDate(seconds->load()); });
    }
    ~ScopedClock() { VantryDate::setClock({}); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

    void set(VantryDate date) { m_seconds->store(date.timeIntervalSince1970()); }
    void advance(double seconds) { set(VantryDate(m_seconds->load() + seconds)); }

private:
    const std::shared_ptr<std::atomic<double>> m_seconds;
};
