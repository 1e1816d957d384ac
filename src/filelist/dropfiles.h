#pragma once

#include <string>
#include <vector>

namespace delimora {

struct ListServices;

// Dropping onto the list: `paths` are the local paths of the dropped files and folders, in
// the order the drag source lists them, as bytes. A file is appended exactly as dropped, with
// no test at all; a folder adds every file of its tree as "Add All" does with "*".
// A failure is reported as "Application Error" and the items appended before it stay.
void addDroppedFiles(const ListServices& services, const std::vector<std::string>& paths);

}  // namespace delimora
