#include "platform/qt/QtImageDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace nolvi {

std::optional<PictureSize> QtImageDecoder::Decode(std::string_view bytes) const {
    if (bytes.empty()) return std::nullopt;
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A full decode, so that a truncated or corrupt body is refused here and not when drawn.
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return PictureSize{image.width(), image.height()};
}

}  // namespace nolvi
