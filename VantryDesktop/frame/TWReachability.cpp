/*
 * Wraps one hostname probe shared by the whole application, its host fixed on first use from the
 * environment variable or the build's default.
 */
#include "frame/TWReachability.h"

TWReachability &TWReachability::sharedInstance()
{
    static TWReachability instance(Reachability::reachabilityWithHostname(configuredHost()));
    return instance;
}

QString TWReachability::configuredHost()
{
    // Trimmed first, so a variable holding only spaces counts as unset.
    const QString host = qEnvironmentVariable(kHostVariable).trimmed();
    return host.isEmpty() ? QStringLiteral(KELO_REACHABILITY_HOST_DEFAULT) : host;
}

TWReachability::TWReachability(std::unique_ptr<Reachability> reach)
    : m_reach(std::move(reach))
{
}

bool TWReachability::isReachable() const
{
    // Without a probe the answer is no.
    return m_reach && m_reach->isReachable();
}
