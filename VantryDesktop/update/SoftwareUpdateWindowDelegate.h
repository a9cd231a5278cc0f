#pragma once
// What the update window tells start-up.

// Told by the update window when the user goes on without updating.
class SoftwareUpdateWindowDelegate {
public:
    virtual ~SoftwareUpdateWindowDelegate() = default;
    virtual void updateCheckComplete() = 0;
};
