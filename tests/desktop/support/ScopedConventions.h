#pragma once
// The desktop's conventions for one test's scope: where the date formatters take the desktop's date
// conventions from (a language and a date format apart, as a desktop sets them, without touching the
// process's environment), and the default locale.

#include "widgets/TWDateFormatter.h"

#include <QLocale>

class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    QLocale m_previous;
};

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
