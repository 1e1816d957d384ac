/*
 * Builds the list-filling handlers, each capturing its own copy of the list services, and turns a
 * command-line argument into an absolute path without "." or empty parts.
 */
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
        // A drag with no local paths adds nothing here, just as acceptsDrop refuses it.
        if (const auto paths = localPathsOfDrag(data))
            addDroppedFiles(services, *paths);
    };
    handlers.addPaths = [services](const std::vector<std::string>& paths) {
        addDroppedFiles(services, paths);
    };
    handlers.sampleListCheck = [services] {
        storeSampleListIfMissing(services.fileSystem, services.settings, services.events);
    };
    return handlers;
}

std::string absoluteArgumentPath(const std::string& argument, const std::string& currentFolder)
{
    const std::string joined = argument.starts_with('/') ? argument : currentFolder + '/' + argument;
    std::string path;
    std::size_t start = 0;
    // The loop also runs when start equals the size, so the part after the last slash is read. For
    // example, "/./x//y" gives the parts "", ".", "x", "" and "y", and only "x" and "y" are kept,
    // so the result is "/x/y".
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string_view part(joined.data() + start, end - start);
        if (!part.empty() && part != ".") {
            path += '/';
            path += part;
        }
        start = end + 1;
    }
    // A path made only of slashes or "." parts leaves nothing behind, so the result is the root.
    return path.empty() ? "/" : path;
}

}  // namespace delimora
