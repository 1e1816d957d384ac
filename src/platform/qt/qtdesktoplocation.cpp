/*
 * Returns the writable desktop folder Qt reports, converted to bytes with Qt's file-name encoding.
 */
#include "platform/qt/qtdesktoplocation.h"

#include <QFile>
#include <QStandardPaths>

namespace delimora {

std::string qtDesktopLocation()
{
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).toStdString();
}

}  // namespace delimora
