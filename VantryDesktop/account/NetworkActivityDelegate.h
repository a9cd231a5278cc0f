#pragma once
// Told each change of the number of service requests still running.

#include <QtGlobal>

class NetworkActivityDelegate {
public:
    virtual ~NetworkActivityDelegate() = default;
    virtual void networkRequestCountUpdated(qint64 count) = 0;
};
