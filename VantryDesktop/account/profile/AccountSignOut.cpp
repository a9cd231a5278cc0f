/*
 * Signs the instructor out in a fixed order: credentials first, then the window, then the
 * telemetry session, and the delegate last.
 */
#include "account/profile/AccountSignOut.h"

#include "account/AccountLog.h"
#include "account/DashboardWindow.h"
#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/TWFennic.h"

#include "service/CredentialStorageService.h"

#include "bundle/BundleInfo.h"

void AccountSignOut::instructorSignedOut(TWDependencyResolver &resolver, DashboardWindowDelegate *delegate,
    const std::function<void()> &closeWindow)
{
    qCInfo(lcKeloAccount, "Signing out");
    if (const auto storage = resolver.getCredentialStorageService())
        storage->removeLoginCredentialsFromKeychain();
    resolver.endCredentialsService();
    if (closeWindow)
        closeWindow();
    // A run without telemetry stays without; otherwise the next instructor gets a session of their own.
    if (TWFennic::sessionID()) {
        // The running session has to end before the next one starts.
        TWFennic::end();
        TWFennic::startSession(BundleInfo::shortVersionString());
    }
    // This comes after closeWindow, so the delegate must not be something that closing the window
    // destroys.
    if (delegate != nullptr)
        delegate->onLogout();
}
