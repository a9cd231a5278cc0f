#pragma once
// Tells when a USB device of one vendor is plugged in or pulled out, from the kernel's device events
// (udev); where there are none (a container) it stays silent.

#include <QByteArray>
#include <QHash>
#include <QObject>

struct udev;
struct udev_monitor;
class QSocketNotifier;

class UsbDeviceWatch : public QObject {
    Q_OBJECT
public:
    using Properties = QHash<QByteArray, QByteArray>;

    explicit UsbDeviceWatch(unsigned vendorId, QObject *parent = nullptr);
    ~UsbDeviceWatch() override;

    // Starts listening on the main thread's event loop; false (logged) when the events cannot be had.
    bool start();

    // Whether a device event's properties name an added or removed device of the vendor: "ID_VENDOR_ID"
    // ("1881") or "PRODUCT" ("1881/1/100", hexadecimal without leading zeros).
    static bool matchesVendor(const Properties &properties, unsigned vendorId);
    // What one device event does: emits deviceChanged() when it matches. The kernel's events come here,
    // and tests drive the watch through it.
    void deliverEvent(const Properties &properties);

signals:
    void deviceChanged();

private:
    void readEvents();

    unsigned m_vendorId;
    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
