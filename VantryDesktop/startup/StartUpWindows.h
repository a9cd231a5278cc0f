#pragma once
// The windows start-up opens, as the application delegate sees them, and the factories that make them.

#include "account/LoginWindow.h"
#include "records/KeloUpdateCheckResponseV2.h"
#include "update/SoftwareUpdateWindowDelegate.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TWAppDelegate;

struct StartUpWindowFactories {
    std::function<std::unique_ptr<QWidget>()> splash;
    // The token is given in the web-launch mode only.
    std::function<std::unique_ptr<LoginWindow>(LoginWindowMode mode, const QString &token)> login;
    std::function<std::unique_ptr<QWidget>(
        const KeloUpdateCheckResponseV2Ptr &reply, bool isTest, SoftwareUpdateWindowDelegate *delegate)>
        update;
    std::function<std::unique_ptr<QWidget>()> preferences;
    std::function<std::unique_ptr<QWidget>()> about;

    // The splash window, the stand-ins and plain windows for preferences and about; the login window's
    // menu goes to delegate, and its Quit to quit.
    static StartUpWindowFactories standard(TWAppDelegate *delegate, const std::function<void()> &quit);
};
