#pragma once
// Sets where the date formatters take the desktop's date conventions from, for one test's scope: a language
// and a date format apart, as a desktop sets them, without touching the process's environment.

#include "widgets/TWDateFormatter.h"

class ScopedConventions {
public:
    explicit ScopedConventions(const TWDateConventions &conventions)
        : m_previous(TWDateFormatter::setDesktopConventionsSource([conventions] { return conventions; }))
    {
    }
    ~ScopedConventions() { TWDateFormatter::setDesktopConventionsSource(m_previous); }
    ScopedConventions(const ScopedConventions &) = delete;
    ScopedConventions &operator=(const ScopedConventions &) = delete;

private:
    TWDateFormatter::ConventionsSource m_previous;
};
