/*
 * Keeps a failure count from 0 to 255 for a file, preferring an extended attribute and falling
 * back to a sidecar. Reading tries them in the same order as writing, so an attribute of exactly
 * one byte wins over a sidecar. One process-wide switch, looked at on each call, takes the
 * attribute out of both paths.
 */
#include "frame/telemetry/FennicErrorCount.h"

#include "core/PrivateFiles.h"

#include <QFile>

#include <atomic>
#include <sys/xattr.h>

namespace fennic {

namespace {

    std::atomic<bool> s_attributesEnabled { true };

} // namespace

int error_count::read(const QString &path)
{
    if (s_attributesEnabled) {
        unsigned char value = 0;
        const QByteArray name = QFile::encodeName(path);
        if (::getxattr(name.constData(), kAttributeName, &value, 1) == 1)
            return value;
    }
    QFile sidecar(sidecarPath(path));
    if (!sidecar.open(QIODevice::ReadOnly))
        return 0;
    // Asking for two bytes tells a one-byte sidecar from a longer one, which counts as 0.
    const QByteArray bytes = sidecar.read(2);
    return bytes.size() == 1 ? uchar(bytes.at(0)) : 0;
}

bool error_count::write(const QString &path, int count)
{
    // Without the clamp a byte would wrap: 256 would be stored as 0.
    const unsigned char value = uchar(qBound(0, count, 255));
    if (s_attributesEnabled) {
        const QByteArray name = QFile::encodeName(path);
        if (::setxattr(name.constData(), kAttributeName, &value, 1, 0) == 0) {
            // A sidecar from an earlier fallback is stale now and must not be found by a later
            // read.
            QFile::remove(sidecarPath(path));
            return true;
        }
    }
    return PrivateFiles::write(sidecarPath(path), QByteArray(1, char(value)));
}

bool error_count::remove(const QString &path)
{
    QFile::remove(path);
    QFile::remove(sidecarPath(path));
    return !QFile::exists(path);
}

void error_count::setExtendedAttributesEnabled(bool enabled)
{
    s_attributesEnabled = enabled;
}

bool error_count::extendedAttributesEnabled()
{
    return s_attributesEnabled;
}

} // namespace fennic
