/*
 * Compares whole texts of items 1 to count, case-sensitively; an empty list gives false.
 */
#include "filelist/listitems.h"

#include "platform/controls.h"

namespace delimora {

bool listHasItem(const FileListControl& list, std::string_view text)
{
    const int count = list.count();
    for (int index = 1; index <= count; ++index) {
        if (list.itemText(index) == text)
            return true;
    }
    return false;
}

}  // namespace delimora
