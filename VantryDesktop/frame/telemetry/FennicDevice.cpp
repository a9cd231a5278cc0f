/*
 * Gathers what identifies the computer and the program from files, network interfaces and system
 * calls. The device identifier is read from its file, or made at random and stored there; the
 * hardware identifier is worked out anew on each call from an interface's address. The device
 * block passes its optional values through insertText, which drops empty ones, so a reader can
 * report failure simply as an empty string.
 */
#include "frame/telemetry/FennicDevice.h"

#include "frame/telemetry/TelemetryLog.h"

#include "bundle/BundleInfo.h"
#include "core/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSysInfo>

#include <sys/utsname.h>

namespace fennic {

namespace {

    constexpr char kNetworkInterfacesFolder[] = "/sys/class/net";
    constexpr char kProductNameFile[] = "/sys/class/dmi/id/product_name";
    constexpr qint64 kReadChunk = 1024;
    // The peers know the desktop client by these values; they stay as the collector expects them.
    constexpr char kOperatingSystem[] = "OSX";

    // A file that cannot be opened reads as empty text, which insertText leaves out and
    // parse_hardware_address refuses.
    QString readFirstLine(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readLine()).trimmed();
    }

    void insertText(const JsonDictPtr &block, const char *key, const QString &value)
    {
        if (!value.isEmpty())
            block->insert(QString::fromLatin1(key), value);
    }

} // namespace

uuid device::device_identifier(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(kDeviceFileName));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Asks for one byte more than an identifier has, so that a longer file shows itself: a
        // 20-byte file gives 17 bytes here and is rejected, while a read of 16 would have accepted
        // it.
        const QByteArray bytes = file.read(17);
        if (bytes.size() == 16) {
            std::array<uint8_t, 16> id;
            std::copy(bytes.begin(), bytes.end(), id.begin());
            return uuid(id);
        }
    }
    const uuid id = uuid::random();
    // A failed write is only logged. The identifier is still returned, but a later call that finds
    // no 16-byte file makes a different one.
    if (!PrivateFiles::write(path, QByteArray(reinterpret_cast<const char *>(id.bytes().data()), 16)))
        qCWarning(lcKeloTelemetry) << "Could not store the device identifier in" << path;
    return id;
}

uuid device::hardware_identifier(const std::array<uint8_t, 6> &address)
{
    // The digest has 20 bytes, so the copy of 16 stays inside it. Equal addresses give equal
    // identifiers, with nothing stored.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(address.data()), 6), QCryptographicHash::Sha1);
    std::array<uint8_t, 16> bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(digest.at(qsizetype(i)));
    // Puts the version, 5, in the high four bits and keeps the low four: 0xA7 becomes 0x57.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x50);
    bytes[8] = uint8_t(0x80 | ((bytes[8] >> 2) & 0x30) | (bytes[8] & 0x0F));
    return uuid(bytes);
}

uuid device::hardware_identifier()
{
    const QDir interfaces(QString::fromLatin1(kNetworkInterfacesFolder));
    // Sorted by name, so the choice is repeatable while the interfaces stay the same.
    const QStringList names
        = interfaces.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        // An interface without a "device" entry, such as a bridge, is virtual, and its address
        // need not belong to the hardware.
        if (name == QLatin1String("lo")
            || !QFileInfo::exists(interfaces.filePath(name + QLatin1String("/device"))))
            continue;
        const auto address
            = parse_hardware_address(readFirstLine(interfaces.filePath(name + QLatin1String("/address"))));
        // An unreadable or malformed address does not end the search; the next interface is tried.
        if (address && *address != std::array<uint8_t, 6> {})
            return hardware_identifier(*address);
    }
    return uuid::zero;
}

std::optional<std::array<uint8_t, 6>> device::parse_hardware_address(const QString &text)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 6)
        return std::nullopt;
    std::array<uint8_t, 6> address;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok, 16);
        // The length is checked besides the number because toUInt also takes a single digit: "a"
        // is refused, while "0a" passes and gives 10.
        if (!ok || parts.at(i).size() != 2 || value > 0xFF)
            return std::nullopt;
        address[size_t(i)] = uint8_t(value);
    }
    return address;
}

QString device::file_digest(const QString &path)
{
    QFile file(path);
    // The zeros are as long as a real MD5 digest in hexadecimal, so the field keeps its form.
    if (!file.open(QIODevice::ReadOnly))
        return QString(32, u'0');
    QCryptographicHash md5(QCryptographicHash::Md5);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kReadChunk);
        // After a failed read atEnd() may stay false, and the loop would not end without this. The
        // digest then covers what was read so far.
        if (chunk.isEmpty())
            break;
        md5.addData(chunk);
    }
    return QString::fromLatin1(md5.result().toHex());
}

QString device::executable_path()
{
    // Linux keeps this link for each process, and it leads to the running program whatever path it
    // was started by.
    return QStringLiteral("/proc/self/exe");
}

JsonDictPtr device::device_block()
{
    const JsonDictPtr block = JsonDict::create();
    insertText(block, "app-id", BundleInfo::bundleIdentifier());
    insertText(block, "app-name", BundleInfo::displayName());
    block->insert(QStringLiteral("app-digest"), file_digest(executable_path()));
    const QLocale locale;
    // A locale without a territory, or below without a real language, has its key left out instead
    // of sent with a placeholder.
    if (locale.territory() != QLocale::AnyTerritory)
        insertText(block, "country", QLocale::territoryToCode(locale.territory()));
    if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage)
        insertText(block, "lang", QLocale::languageToCode(locale.language()));
    insertText(block, "model", readFirstLine(QString::fromLatin1(kProductNameFile)));
    block->insert(QStringLiteral("os"), kOperatingSystem);
    insertText(block, "os-ver", QSysInfo::prettyProductName());
    struct utsname names;
    // The structure is filled only when uname succeeds, so the name is read only then.
    if (::uname(&names) == 0)
        insertText(block, "name", QString::fromLocal8Bit(names.nodename));
    return block;
}

} // namespace fennic
