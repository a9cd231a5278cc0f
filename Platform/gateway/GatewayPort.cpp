/*
 * Keeps the replaceable current port and the connection flag. The real port is built at the first
 * current() call that finds no replacement, so one set beforehand keeps it from being built.
 */
#include "GatewayPort.h"

#include "KeloGatewayPort.h"

namespace {

GatewayPort *&replacement()
{
    static GatewayPort *port = nullptr;
    return port;
}

} // namespace

GatewayPort::GatewayPort(QObject *parent)
    : QObject(parent)
{
}

GatewayPort &GatewayPort::current()
{
    if (replacement() != nullptr)
        return *replacement();
    static KeloGatewayPort real;
    return real;
}

void GatewayPort::setCurrent(GatewayPort *port)
{
    replacement() = port;
}

void GatewayPort::setIsMoviraGatewayConnected(bool connected)
{
    // An unchanged value emits nothing, so observers hear of real changes only.
    if (m_isMoviraGatewayConnected == connected)
        return;
    m_isMoviraGatewayConnected = connected;
    Q_EMIT isMoviraGatewayConnectedChanged(connected);
}
