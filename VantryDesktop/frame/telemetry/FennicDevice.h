#pragma once
// What a session file says about the computer and the application: the device identifier kept in
// the event-log folder, the hardware identifier made from a network interface's address, and the
// device block.

#include "frame/telemetry/FennicUuid.h"

#include "core/JsonValue.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace fennic {

class device {
public:
    static constexpr char kDeviceFileName[] = ".device";

    // The 16 bytes of "<folder>/.device"; when the file is missing or has another length, a new
    // random identifier, stored there for the next sessions (the session still carries it when
    // storing fails).
    static uuid device_identifier(const QString &folder);

    // The identifier made from a hardware address: the first 16 bytes of its SHA-1 digest with
    // the version and variant bits of a name-based identifier.
    static uuid hardware_identifier(const std::array<uint8_t, 6> &address);
    // From the first network interface (by name) that is not the loopback, has a device behind it
    // and a non-zero address; zero when there is none.
    static uuid hardware_identifier();
    // The hardware address in "/sys/class/net/<name>/address" form ("aa:bb:cc:dd:ee:ff").
    static std::optional<std::array<uint8_t, 6>> parse_hardware_address(const QString &text);

    // The MD5 digest of the file as 32 lower-case hexadecimal digits, read 1024 bytes at a time;
    // 32 zeros when the file cannot be opened.
    static QString file_digest(const QString &path);
    // The running program's executable.
    static QString executable_path();

    // "app-id", "app-name", "app-digest", "country", "lang", "model", "os", "os-ver", "name";
    // a value the system does not give is left out.
    static JsonDictPtr device_block();
};

} // namespace fennic
