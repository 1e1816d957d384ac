#include "platform/qt/pointerimage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <cstdint>

namespace delimora {

namespace {

// An icon or cursor file starts with a directory: a reserved 0, the kind of file, the number
// of pictures, then 16 bytes for each picture. Qt reads the pictures; the hot spot of a
// cursor, which Qt does not report, is bytes 4 to 7 of the picture's entry.
constexpr qsizetype kDirectoryHeaderSize = 6;
constexpr qsizetype kDirectoryEntrySize = 16;
constexpr int kIconFile = 1;
constexpr int kCursorFile = 2;

int readU16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

// Old files leave the alpha bytes of a 32-bit picture empty and say through a mask which pixels
// show; Qt's reader takes the empty alpha bytes at their word, which leaves nothing to see.
bool showsAnything(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}

}  // namespace

std::optional<PointerImage> readPointerImage(const QByteArray& bytes)
{
    if (bytes.size() < kDirectoryHeaderSize || readU16(bytes, 0) != 0)
        return std::nullopt;
    const int kind = readU16(bytes, 2);
    const int count = readU16(bytes, 4);
    if ((kind != kIconFile && kind != kCursorFile) || count == 0 ||
        bytes.size() < kDirectoryHeaderSize + count * kDirectoryEntrySize)
        return std::nullopt;

    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "ico");  // Qt's icon reader takes cursor files too
    reader.setAutoDetectImageFormat(false);
    std::optional<PointerImage> best;
    for (int index = 0; index < std::min(count, reader.imageCount()) && reader.jumpToImage(index); ++index) {
        const QImage image = reader.read();
        if (image.isNull() || !showsAnything(image) || (best && best->image.width() >= image.width()))
            continue;
        const qsizetype entry = kDirectoryHeaderSize + index * kDirectoryEntrySize;
        const QPoint hotSpot = kind == kCursorFile
                                   ? QPoint(readU16(bytes, entry + 4), readU16(bytes, entry + 6))
                                   : QPoint(image.width() / 2, image.height() / 2);
        best = PointerImage{image, hotSpot};
    }
    return best;
}

std::optional<QCursor> loadPointerFile(const std::string& path)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto picture = readPointerImage(file.readAll());
    if (!picture)
        return std::nullopt;
    return QCursor(QPixmap::fromImage(picture->image), picture->hotSpot.x(), picture->hotSpot.y());
}

}  // namespace delimora
