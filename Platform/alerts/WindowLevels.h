#pragma once
// Window levels (normal, status, modal panel) as stay-on-top flags; a window keeps its place and visibility
// when its level changes.

#include "CurrentInstance.h"

class QWidget;

// The levels windows are put at, by their numbers.
inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kModalPanelWindowLevel = 8;
inline constexpr int kStatusWindowLevel = 25;

class WindowLevels : public CurrentInstance<WindowLevels> {
public:
    virtual ~WindowLevels() = default;

    // Any level above the normal one keeps the window on top of the others.
    virtual void setWindowLevel(QWidget *window, int level) = 0;
    // The level last set on window (normal when none was).
    virtual int windowLevel(const QWidget *window) const = 0;

    static WindowLevels &realInstance();
};
