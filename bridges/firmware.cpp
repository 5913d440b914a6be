#include "firmware.h"

namespace Firmware {

bool trailerMatches(const QByteArray &tail, const QString &type)
{
    // Raw bytes, not decoded text: a NUL or line feed in the trailer, or an
    // image shorter than the trailer, can never name a device, not even a
    // type code that carries the same byte.
    const QByteArray expected = QByteArrayLiteral("QRV") + type.toUtf8();
    return tail.size() == TrailerSize && tail == expected && !tail.contains('\n') && !tail.contains('\0');
}

} // namespace Firmware
