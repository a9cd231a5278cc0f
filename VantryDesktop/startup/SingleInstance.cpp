#include "startup/SingleInstance.h"

#include "frame/FrameLog.h"

#include "bundle/BundleInfo.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kForwardTimeoutMs = 2000;
// At most this much is read from a later launch: addresses are short.
constexpr qint64 kMaximumMessage = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    // In the user's runtime folder, so each user (and each test's home) has its own.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')
        + BundleInfo::bundleIdentifier() + QStringLiteral(".instance");
}

bool SingleInstance::forwardOrListen(const QStringList &arguments)
{
    if (forward(arguments))
        return true;
    m_server = new QLocalServer(this);
    // The runtime folder is the user's own (mode 0700), which keeps others off the socket. Asking
    // Qt for user-only access as well makes it build the socket in a temporary folder and move it:
    // a millisecond at every start.
    if (!m_server->listen(m_name)) {
        // A socket left behind by a process that died: nobody answered on it, so take it over.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            qCWarning(
                lcKeloFrame, "Later launches cannot reach this one: %s", qPrintable(m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return false;
}

bool SingleInstance::forward(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kForwardTimeoutMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    socket.write(message);
    socket.waitForBytesWritten(kForwardTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kForwardTimeoutMs);
    return true;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket] {
            const QByteArray message = socket->readAll();
            if (message.size() > kMaximumMessage)
                return;
            QStringList arguments;
            QDataStream stream(message);
            stream >> arguments;
            if (stream.status() == QDataStream::Ok)
                emit launched(arguments);
        });
    }
}
