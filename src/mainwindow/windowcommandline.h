#pragma once

#include <QString>

#include <string>
#include <vector>

namespace delimora {

// What the window's command line asks for: files and folders for the list, or a text to print
// (help, version, a mistake) and the exit status to end with instead of opening the window.
struct WindowCommandLine {
    std::vector<std::string> paths;
    bool endsAtOnce = false;
    QString output;
    int exitStatus = 0;
};

// Reads the program's arguments as left by the toolkit (its own options, -style and the like,
// taken out): `-h`/`--help`/`--help-all`, `-v`/`--version`, and every other argument a file or
// folder, given as its bytes. After "--" every argument is a path, also one starting with "-".
//   parseWindowCommandLine({"delimora", "a.csv", "--", "-b.csv"}) .paths == {"a.csv", "-b.csv"}
WindowCommandLine parseWindowCommandLine(const std::vector<std::string>& arguments);

}  // namespace delimora
