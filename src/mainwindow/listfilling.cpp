#include "mainwindow/listfilling.h"

#include "filelist/addall.h"
#include "filelist/addtextfiles.h"
#include "filelist/dropfiles.h"
#include "filelist/samples.h"
#include "platform/qt/droppedpaths.h"

namespace delimora {

ListFillingHandlers connectListFilling(const ListServices& services)
{
    ListFillingHandlers handlers;
    handlers.addTextFiles = [services] { addTextFiles(services); };
    handlers.addAllFilesInFolder = [services] { addAllFilesInFolder(services); };
    handlers.loadSampleFiles = [services] { loadSampleFiles(services); };
    handlers.acceptsDrop = [](const QMimeData& data) { return localPathsOfDrag(data).has_value(); };
    handlers.onListDropped = [services](const QMimeData& data) {
        if (const auto paths = localPathsOfDrag(data))
            addDroppedFiles(services, *paths);
    };
    handlers.sampleListCheck = [services] {
        storeSampleListIfMissing(services.fileSystem, services.settings, services.events);
    };
    return handlers;
}

}  // namespace delimora
