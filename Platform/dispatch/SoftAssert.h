#pragma once
// A check for what cannot happen: when it fails, the failure is logged in the caller's category
// with the condition, file and line, and the caller recovers instead of the program stopping.
//
//     if (!KELO_SOFT_ASSERT(lcDashboard(), row < rowCount()))
//         return; // the sound way out: nothing selected

#include <QLoggingCategory>

// True when condition holds; logs a critical line and gives false when it does not.
bool softAssertHolds(
    bool condition, const QLoggingCategory &category, const char *text, const char *file, int line);

#define KELO_SOFT_ASSERT(category, condition)                                                                \
    softAssertHolds(static_cast<bool>(condition), (category), #condition, __FILE__, __LINE__)
