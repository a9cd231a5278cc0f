/*
 * Keeps one link for each segment of the key path: the object that has the property and the
 * connection to its change signal. A signal from one level rebuilds the links below it, then the
 * leaf is read and passed to the callback. The constructor links the path and records the first
 * value, and start() may deliver it. stop() deletes the object, so it must be created with new and
 * not used after that call.
 */
#include "KeyPathObserver.h"

#include <QLoggingCategory>
#include <QMetaProperty>

Q_LOGGING_CATEGORY(lcObservation, "kelo.platform.observation")

namespace {

// A value that is not a QObject pointer gives null, which ends the path at that level.
QObject *objectIn(const QVariant &value)
{
    return value.metaType().flags().testFlag(QMetaType::PointerToQObject) ? qvariant_cast<QObject *>(value)
                                                                          : nullptr;
}

} // namespace

KeyPathObserver::KeyPathObserver(
    QObject *root, const QString &keyPath, KeyValueCallback callback, ObservingOptions options)
    : m_root(root)
    , m_keyPath(keyPath)
    , m_segments(keyPath.split(QLatin1Char('.')))
    , m_callback(std::move(callback))
    , m_options(options)
{
    connect(root, &QObject::destroyed, this, &KeyPathObserver::stop);
    m_links.resize(m_segments.size());
    relinkFrom(0);
    m_last = currentValue();
}

void KeyPathObserver::start()
{
    if (m_options.testFlag(ObservingOption::Initial))
        deliver(m_last);
}

void KeyPathObserver::stop()
{
    // The handle, the root's destruction and the context's destruction can each lead here, so a
    // later call must do nothing while a deferred deletion is pending.
    if (m_stopped)
        return;
    m_stopped = true;
    for (Link &link : m_links)
        disconnect(link.connection);
    // A callback of this object may be on the stack: it must not lose its function.
    if (m_delivering > 0)
        deleteLater();
    else
        delete this;
}

// Rebuilds the links from level down, leaving those above alone. For "a.b.c", a change of a calls
// relinkFrom(1): links 1 and 2 are cleared, a is read again from link 0's object, and linking goes
// on until an object is null.
void KeyPathObserver::relinkFrom(int level)
{
    for (int i = level; i < m_links.size(); ++i) {
        // Otherwise an object that has left the path would go on triggering onNotify().
        disconnect(m_links[i].connection);
        m_links[i] = Link {};
    }
    QObject *object = level == 0 ? m_root.data() : nullptr;
    if (level > 0 && m_links[level - 1].object) {
        object = objectIn(m_links[level - 1].object->property(m_segments[level - 1].toUtf8().constData()));
    }
    for (int i = level; i < m_segments.size() && object != nullptr; ++i) {
        const QMetaObject *meta = object->metaObject();
        const int index = meta->indexOfProperty(m_segments[i].toUtf8().constData());
        if (index < 0) {
            qCWarning(lcObservation) << "no property" << m_segments[i] << "on" << meta->className() << "for"
                                     << m_keyPath;
            return;
        }
        const QMetaProperty property = meta->property(index);
        // Stored even when the property has no change signal, so that values can still be read
        // through this link.
        m_links[i].object = object;
        if (property.hasNotifySignal()) {
            // The signal is known only at run time as a QMetaMethod, and that form of connect()
            // wants the slot as one too.
            m_links[i].connection = connect(object, property.notifySignal(), this,
                metaObject()->method(metaObject()->indexOfSlot("onNotify()")));
        } else {
            qCWarning(lcObservation) << "property" << m_segments[i] << "of" << meta->className()
                                     << "has no change signal; its changes go unseen";
        }
        if (i + 1 < m_segments.size())
            object = objectIn(property.read(object));
    }
}

QVariant KeyPathObserver::currentValue() const
{
    // A break anywhere on the path leaves the links below it cleared, so checking the leaf is
    // enough. split() yields at least one segment, so last() is valid.
    const Link &leaf = m_links.last();
    if (leaf.object.isNull())
        return {};
    return leaf.object->property(m_segments.last().toUtf8().constData());
}

void KeyPathObserver::onNotify()
{
    if (m_stopped)
        return;
    const QObject *changed = sender();
    for (int i = 0; i < m_links.size(); ++i) {
        // The first match is the highest level; if one object sits at two levels, everything below
        // the upper one is rebuilt, which covers the lower one as well.
        if (m_links[i].object.data() == changed) {
            if (i + 1 < m_links.size())
                relinkFrom(i + 1);
            break;
        }
    }
    deliver(currentValue());
}

void KeyPathObserver::deliver(const QVariant &value)
{
    KeyValueChange change;
    change.keyPath = m_keyPath;
    change.object = m_root.data();
    change.newValue = value;
    if (m_options.testFlag(ObservingOption::Old))
        change.oldValue = m_last;
    // Recorded before the NotNull check, so skipped values count as well: for 5, null, 7 with Old
    // and NotNull, the change to 7 reports null as its old value.
    m_last = value;
    if (m_options.testFlag(ObservingOption::NotNull) && !change.hasNewValue())
        return;
    // A count and not a flag, because a callback that sets the property again causes a nested
    // delivery; stop() defers deletion until the outermost has returned.
    ++m_delivering;
    m_callback(change);
    --m_delivering;
}
