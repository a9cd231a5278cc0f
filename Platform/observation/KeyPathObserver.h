#pragma once
// Follows one key path of one object: connects to the change signal of every property on the path and
// re-links the tail when a link changes.

#include "Observation.h"

#include <QList>
#include <QMetaObject>
#include <QStringList>

class KeyPathObserver : public QObject {
    Q_OBJECT
public:
    KeyPathObserver(
        QObject *root, const QString &keyPath, KeyValueCallback callback, ObservingOptions options);

    // Delivers the current value when the options ask for it.
    void start();
    // Disconnects at once; the object goes as soon as no callback of it is running.
    void stop();

private Q_SLOTS:
    void onNotify();

private:
    struct Link {
        QPointer<QObject> object;
        QMetaObject::Connection connection;
    };

    void relinkFrom(int level);
    QVariant currentValue() const;
    void deliver(const QVariant &value);

    QPointer<QObject> m_root;
    QString m_keyPath;
    QStringList m_segments;
    KeyValueCallback m_callback;
    ObservingOptions m_options;
    QList<Link> m_links;
    QVariant m_last;
    int m_delivering = 0;
    bool m_stopped = false;
};
