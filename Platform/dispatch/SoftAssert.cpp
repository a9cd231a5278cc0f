/*
 * Passes a condition through to the caller and logs a failed one, so one expression can test and
 * report.
 */
#include "dispatch/SoftAssert.h"

bool softAssertHolds(
    bool condition, const QLoggingCategory &category, const char *text, const char *file, int line)
{
    if (condition)
        return true;
    if (category.isCriticalEnabled())
        QMessageLogger(file, line, nullptr, category.categoryName())
            .critical("Cannot happen, yet did: %s", text);
    return false;
}
