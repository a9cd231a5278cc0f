/*
 * Builds the exception from its reason and the stack of the raising thread. The UTF-8 bytes are
 * kept as a member because what() returns a pointer into them.
 */
#include "frame/telemetry/TWSFennicException.h"

#include <cstdlib>
#include <execinfo.h>

TWSFennicException::TWSFennicException(const QString &reason)
    : m_reason(reason)
    , m_what(reason.toUtf8())
    , m_callStackSymbols(currentCallStackSymbols())
{
}

QStringList TWSFennicException::currentCallStackSymbols()
{
    // A stack deeper than 64 frames loses its outermost ones.
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    char **symbols = ::backtrace_symbols(frames, count);
    QStringList texts;
    if (!symbols)
        return texts;
    // The first frame is this function itself.
    for (int i = 1; i < count; ++i)
        texts.append(QString::fromLocal8Bit(symbols[i]));
    // The pointers and their texts share one allocation, so this frees both.
    std::free(symbols);
    return texts;
}
