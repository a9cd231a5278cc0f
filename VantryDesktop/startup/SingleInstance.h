#pragma once
// One running application per user: a later launch hands its arguments to the running one over a local
// socket and ends; the running one receives them as an address or as a plain second launch.

#include <QObject>
#include <QStringList>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the local socket's name (one per user and application).
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket name of this user's application.
    static QString defaultName();

    // True when another instance took the arguments (this process should end); false when this is the
    // first instance, which then listens for later launches.
    bool forwardOrListen(const QStringList &arguments);

signals:
    // A later launch's arguments (the program name left out).
    void launched(const QStringList &arguments);

private:
    bool forward(const QStringList &arguments);
    void readConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
