#pragma once

#include <QByteArray>
#include <QCursor>
#include <QImage>
#include <QPoint>

#include <optional>
#include <string>

namespace delimora {

// One picture of an icon or cursor file and the point of it that aims.
struct PointerImage {
    QImage image;
    QPoint hotSpot;
};

// Reads the largest picture of a Windows icon (.ico) or cursor (.cur) file with Qt's image
// reader (bitmaps of any depth, embedded PNG). A cursor carries its hot spot in the file; an
// icon aims with its centre. A picture in which nothing shows is passed over. None when the
// bytes are not such a file or no picture shows.
std::optional<PointerImage> readPointerImage(const QByteArray& bytes);

// The cursor of the icon or cursor file at `path`; none when it cannot be read.
std::optional<QCursor> loadPointerFile(const std::string& path);

}  // namespace delimora
