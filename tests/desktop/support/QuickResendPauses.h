#pragma once
// The pauses between a window's repeats in the desktop tests: a fiftieth of their drawn length, so that the
// backoff keeps its shape (each pause still doubles to its cap) while no test waits real seconds for a
// repeat. Every desktop test program starts with them (QuickResendPauses.cpp); a test that puts its own in
// place restores them with this.
#include "frame/UnknownOutcome.h"

#include <algorithm>

inline void useQuickResendPauses()
{
    UnknownOutcome::Resend::setPauseForTests([](const QString &, std::chrono::milliseconds drawn) {
        return std::max(std::chrono::milliseconds(1), drawn / 50);
    });
}
