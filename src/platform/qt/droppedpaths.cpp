#include "platform/qt/droppedpaths.h"

#include <QMimeData>
#include <QUrl>

namespace delimora {

std::optional<std::vector<std::string>> localPathsOfDrag(const QMimeData& data)
{
    // The list is read line by line here rather than through QMimeData::urls(), which takes a
    // comment line for an address and would make the whole drag look foreign.
    const QString listFormat = QStringLiteral("text/uri-list");
    if (!data.hasFormat(listFormat))
        return std::nullopt;
    std::vector<std::string> paths;
    for (const QByteArray& rawLine : data.data(listFormat).split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line);
        const QString host = url.host();
        if (!url.isLocalFile() || !(host.isEmpty() || host == QLatin1String("localhost")))
            return std::nullopt;
        // Taken from the percent-encoding, as a name that is not valid UTF-8 would not survive
        // a QString.
        const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // Every system call would end the path at the NUL: "a.txt%00.png" would stand for
        // "a.txt", a file that was never dropped.
        if (path.contains('\0'))
            return std::nullopt;
        paths.push_back(path.toStdString());
    }
    if (paths.empty())
        return std::nullopt;
    return paths;
}

}  // namespace delimora
