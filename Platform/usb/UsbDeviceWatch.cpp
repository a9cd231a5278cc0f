/*
 * Listens to udev for USB device events and emits deviceChanged() for those that add or remove a
 * device of the wanted vendor. start() opens the monitor and ties its descriptor to a socket
 * notifier; readEvents() then copies each event's properties into a hash and passes it to
 * deliverEvent(), which filters with matchesVendor().
 */
#include "UsbDeviceWatch.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <libudev.h>

Q_LOGGING_CATEGORY(lcPlatformUsb, "platform.usb", QtInfoMsg)

UsbDeviceWatch::UsbDeviceWatch(unsigned vendorId, QObject *parent)
    : QObject(parent)
    , m_vendorId(vendorId)
{
}

UsbDeviceWatch::~UsbDeviceWatch()
{
    // The notifier goes first, since it watches a descriptor that belongs to the monitor.
    delete m_notifier;
    if (m_monitor != nullptr)
        udev_monitor_unref(m_monitor);
    if (m_udev != nullptr)
        udev_unref(m_udev);
}

bool UsbDeviceWatch::start()
{
    if (m_monitor != nullptr)
        return true;
    m_udev = udev_new();
    if (m_udev != nullptr)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // The filter is set before receiving is enabled, so no events of other subsystems queue up.
    if (m_monitor == nullptr
        || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device") < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        qCInfo(lcPlatformUsb, "No USB device events here; the base station is checked at launch only");
        if (m_monitor != nullptr)
            udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return false;
    }
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &UsbDeviceWatch::readEvents);
    return true;
}

void UsbDeviceWatch::readEvents()
{
    // Drains all queued events; the monitor's socket does not block, so an empty queue returns
    // null and ends the loop.
    while (udev_device *device = udev_monitor_receive_device(m_monitor)) {
        Properties properties;
        for (udev_list_entry *entry = udev_device_get_properties_list_entry(device); entry != nullptr;
             entry = udev_list_entry_get_next(entry)) {
            properties.insert(udev_list_entry_get_name(entry), udev_list_entry_get_value(entry));
        }
        // Released only now: the names and values belong to the device, and the hash holds copies.
        udev_device_unref(device);
        deliverEvent(properties);
    }
}

bool UsbDeviceWatch::matchesVendor(const Properties &properties, unsigned vendorId)
{
    const QByteArray action = properties.value("ACTION");
    if (action != "add" && action != "remove")
        return false;
    bool ok = false;
    // When present, this property decides alone, and PRODUCT is not consulted even if it fails to
    // parse.
    if (properties.contains("ID_VENDOR_ID")) {
        const unsigned vendor = properties.value("ID_VENDOR_ID").toUInt(&ok, 16);
        return ok && vendor == vendorId;
    }
    // Removal events may carry only the product triple.
    const unsigned vendor = properties.value("PRODUCT").split('/').value(0).toUInt(&ok, 16);
    // "1881/1/100" yields "1881", read as 0x1881. A missing PRODUCT leaves an empty string, which
    // fails to parse and so does not match.
    return ok && vendor == vendorId;
}

void UsbDeviceWatch::deliverEvent(const Properties &properties)
{
    if (matchesVendor(properties, m_vendorId))
        emit deviceChanged();
}
