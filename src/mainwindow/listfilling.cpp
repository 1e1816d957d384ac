#include "mainwindow/listfilling.h"

#include "filelist/addall.h"
#include "filelist/addtextfiles.h"
#include "filelist/dropfiles.h"
#include "filelist/samples.h"

#include <QMimeData>
#include <QUrl>

#include <optional>

namespace delimora {

namespace {

// The local paths of a drag that carries a list of files (text/uri-list), as the bytes the file
// system knows them by; nothing when the drag carries anything else. The path is taken from
// the URL's percent-encoding, as a name that is not valid UTF-8 would not survive a QString.
std::optional<std::vector<std::string>> droppedPaths(const QMimeData& data)
{
    if (!data.hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty())
        return std::nullopt;
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        const QString host = url.host();
        if (!url.isLocalFile() || !(host.isEmpty() || host == QLatin1String("localhost")))
            return std::nullopt;
        paths.push_back(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    }
    return paths;
}

}  // namespace

ListFillingHandlers connectListFilling(const ListServices& services)
{
    ListFillingHandlers handlers;
    handlers.addTextFiles = [services] { addTextFiles(services); };
    handlers.addAllFilesInFolder = [services] { addAllFilesInFolder(services); };
    handlers.loadSampleFiles = [services] { loadSampleFiles(services); };
    handlers.acceptsDrop = [](const QMimeData& data) { return droppedPaths(data).has_value(); };
    handlers.onListDropped = [services](const QMimeData& data) {
        if (const auto paths = droppedPaths(data))
            addDroppedFiles(services, *paths);
    };
    handlers.sampleListCheck = [services] {
        storeSampleListIfMissing(services.fileSystem, services.settings, services.events);
    };
    return handlers;
}

}  // namespace delimora
