/*
 * Appends the path as one list item, with no test of its own.
 */
#include "filelist/fileitems.h"

#include "platform/controls.h"

namespace delimora {

void AddFileItem(FileListControl& list, const std::string& path)
{
    list.addItem(path);
}

}  // namespace delimora
