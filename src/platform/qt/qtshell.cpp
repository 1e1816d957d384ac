/*
 * Hands URLs and local folders to QDesktopServices. A URL failure is reported as a Failure, while
 * the result of opening a folder is ignored.
 */
#include "platform/qt/qtshell.h"

#include "platform/failure.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace delimora {

void QtShell::openUrl(const std::string& url)
{
    // StrictMode makes malformed URL text invalid rather than repaired, so that text throws just
    // as a refusal from the desktop does.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || !QDesktopServices::openUrl(address))
        throw Failure(error::kFileNotFound, url);
}

void QtShell::openFolder(const std::string& path)
{
    // The path bytes are decoded with the file-name encoding before they become a file URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

}  // namespace delimora
