#pragma once

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace delimora {

// The local paths of a drag that carries a list of files (text/uri-list), in the list's order,
// as the bytes the file system knows them by. Nothing when the drag carries anything else: no
// list, no file in it, a file on another host or behind another scheme, or a path holding a
// NUL. Comment lines of the list ("#") are passed over.
//   if (const auto paths = localPathsOfDrag(*event->mimeData())) addDroppedFiles(services, *paths);
std::optional<std::vector<std::string>> localPathsOfDrag(const QMimeData& data);

}  // namespace delimora
