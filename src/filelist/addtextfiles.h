#pragma once

#include <string_view>

namespace delimora {

struct ListServices;

inline constexpr std::string_view kAddFilesTitle = "Add File(s) - Hold Ctrl to select multiple files";
inline constexpr std::string_view kAddFilesFilter =
    "All Text Files (*.txt)|*.txt|Delimited text (*.csv *.tsv *.txt)|*.csv;*.tsv;*.txt|All files (*)|*|";

// "Add Text File(s)": picks files in the file dialog and appends each one whose name the file
// system accepts. Duplicates are allowed; there is no busy test.
void addTextFiles(const ListServices& services);

}  // namespace delimora
