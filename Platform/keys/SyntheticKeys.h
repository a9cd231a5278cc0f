#pragma once
// Key presses made as if on the keyboard, for whichever application has the focus: the instructor remote's
// arrow keys turn the slides of the presentation in front. On X11 they go through the XTEST extension; on a
// desktop without it (Wayland, no display) nothing is sent and the failure is logged.

#include "alerts/CurrentInstance.h"

#include <QString>

// The desktop's virtual key codes the instructor remote sends for its arrow keys.
inline constexpr int kVirtualKeyLeftArrow = 123;
inline constexpr int kVirtualKeyRightArrow = 124;

class SyntheticKeys : public CurrentInstance<SyntheticKeys> {
public:
    virtual ~SyntheticKeys() = default;

    // One press and release of the key; false (logged) when it could not be sent or the key is not one
    // this layer knows.
    virtual bool postKeyPress(int virtualKey) = 0;

    static SyntheticKeys &realInstance();
};

// The X11 layer: a connection of its own to the display for each press (a press is rare, and a display that
// went away is not held on to).
class XTestSyntheticKeys : public SyntheticKeys {
public:
    // An empty display name means the one DISPLAY names.
    explicit XTestSyntheticKeys(const QString &display = {});
    bool postKeyPress(int virtualKey) override;

private:
    QString m_display;
};
