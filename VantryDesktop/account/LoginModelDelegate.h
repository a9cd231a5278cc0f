#pragma once
// What the sign-in model tells the login window about the outcome of each flow.

#include "records/KeloProfileV2.h"

#include "core/VantryError.h"

class LoginModelDelegate {
public:
    virtual ~LoginModelDelegate() = default;
    virtual void loggedInWithProfile(const KeloProfileV2Ptr &profile) = 0;
    virtual void loginFailed(const VantryError &error) = 0;
    // The error of the web-launch sign-in; marked an unknown outcome when its answer was lost.
    virtual void autoLoginFailed(const VantryError &error) = 0;
    virtual void getProfileFailed() = 0;
};
