#ifndef FIRMWARE_H
#define FIRMWARE_H

#include <QByteArray>
#include <QString>

namespace Firmware {

// Size of the trailer that ends every firmware image: "QRV" and the letter of
// the device type the image is made for.
constexpr int TrailerSize = 4;

// True when tail, the last bytes of an image (fewer than four when the image
// is shorter), names the device type. Kept free of files so that it can be
// fuzzed on plain bytes.
bool trailerMatches(const QByteArray &tail, const QString &type);

} // namespace Firmware

#endif // FIRMWARE_H
