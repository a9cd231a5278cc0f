// The shared network probe: the host it watches comes from the build, or from
// KELO_REACHABILITY_HOST at run time.
#include "TelemetryTestSupport.h"

#include "frame/TWReachability.h"

TEST(TWReachabilityTest, theHostComesFromTheBuildUnlessTheEnvironmentNamesOne)
{
    {
        ScopedEnvironment unset("KELO_REACHABILITY_HOST", QByteArray());
        EXPECT_EQ(TWReachability::configuredHost(), KELO_REACHABILITY_HOST_DEFAULT);
    }
    ScopedEnvironment local("KELO_REACHABILITY_HOST", "127.0.0.1");
    EXPECT_EQ(TWReachability::configuredHost(), "127.0.0.1");
    // What a run against the local service does: the network is up.
    EXPECT_TRUE(TWReachability::sharedInstance().isReachable());
    EXPECT_EQ(&TWReachability::sharedInstance(), &TWReachability::sharedInstance());
}

TEST(TWReachabilityTest, aHostThatDoesNotResolveMeansTheNetworkIsDown)
{
    EXPECT_FALSE(
        TWReachability(Reachability::reachabilityWithHostname("nowhere.kelo.invalid")).isReachable());
    EXPECT_FALSE(TWReachability(nullptr).isReachable());
}
