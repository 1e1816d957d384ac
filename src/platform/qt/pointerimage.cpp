#include "platform/qt/pointerimage.h"

#include <QFile>
#include <QPixmap>

#include <cstdint>

namespace delimora {

namespace {

constexpr int kDirectoryHeaderSize = 6;
constexpr int kDirectoryEntrySize = 16;
constexpr int kBitmapHeaderSize = 40;

std::uint32_t readU16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

std::uint32_t readU32(const QByteArray& bytes, qsizetype at)
{
    return readU16(bytes, at) | readU16(bytes, at + 2) << 16;
}

// A 32-bit bottom-up bitmap followed by its 1-bit AND mask, as icon files store them.
std::optional<QImage> decodeBitmap(const QByteArray& data)
{
    if (data.size() < kBitmapHeaderSize || readU32(data, 0) < kBitmapHeaderSize)
        return std::nullopt;
    const int width = static_cast<int>(readU32(data, 4));
    const int height = static_cast<int>(readU32(data, 8)) / 2;  // colour rows, then mask rows
    const std::uint32_t bitCount = readU16(data, 14);
    const std::uint32_t compression = readU32(data, 16);
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || bitCount != 32 || compression != 0)
        return std::nullopt;
    const qsizetype pixelsAt = readU32(data, 0);
    const qsizetype colourRow = static_cast<qsizetype>(width) * 4;
    const qsizetype maskRow = ((width + 31) / 32) * 4;
    const qsizetype maskAt = pixelsAt + colourRow * height;
    if (data.size() < maskAt + maskRow * height)
        return std::nullopt;

    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const qsizetype row = pixelsAt + colourRow * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const qsizetype at = row + x * 4;
            const int alpha = static_cast<std::uint8_t>(data[at + 3]);
            anyAlpha = anyAlpha || alpha != 0;
            image.setPixel(x, y,
                           qRgba(static_cast<std::uint8_t>(data[at + 2]),
                                 static_cast<std::uint8_t>(data[at + 1]), static_cast<std::uint8_t>(data[at]),
                                 alpha));
        }
    }
    // Old files leave the alpha bytes empty and say through the mask which pixels show.
    if (!anyAlpha) {
        for (int y = 0; y < height; ++y) {
            const qsizetype row = maskAt + maskRow * (height - 1 - y);
            for (int x = 0; x < width; ++x) {
                const bool transparent = (static_cast<std::uint8_t>(data[row + x / 8]) >> (7 - x % 8)) & 1;
                const QRgb pixel = image.pixel(x, y);
                image.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), transparent ? 0 : 255));
            }
        }
    }
    return image;
}

}  // namespace

std::optional<PointerImage> readPointerImage(const QByteArray& bytes)
{
    if (bytes.size() < kDirectoryHeaderSize || readU16(bytes, 0) != 0)
        return std::nullopt;
    const std::uint32_t type = readU16(bytes, 2);  // 1 icon, 2 cursor
    const qsizetype count = readU16(bytes, 4);
    if ((type != 1 && type != 2) || count == 0 ||
        bytes.size() < kDirectoryHeaderSize + count * kDirectoryEntrySize)
        return std::nullopt;

    std::optional<PointerImage> best;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = kDirectoryHeaderSize + i * kDirectoryEntrySize;
        const qsizetype size = readU32(bytes, entry + 8);
        const qsizetype offset = readU32(bytes, entry + 12);
        if (offset < 0 || size <= 0 || offset + size > bytes.size())
            continue;
        const QByteArray data = bytes.mid(offset, size);
        std::optional<QImage> image;
        if (data.startsWith("\x89PNG")) {
            QImage png;
            if (png.loadFromData(data, "PNG"))
                image = png;
        } else {
            image = decodeBitmap(data);
        }
        if (!image || (best && best->image.width() >= image->width()))
            continue;
        QPoint hotSpot(image->width() / 2, image->height() / 2);
        if (type == 2)
            hotSpot = QPoint(static_cast<int>(readU16(bytes, entry + 4)),
                             static_cast<int>(readU16(bytes, entry + 6)));
        best = PointerImage{*image, hotSpot};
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
