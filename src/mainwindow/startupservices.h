#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace delimora {

class Dialogs;
class FileSystem;
class SettingsStore;
class Shell;

// A uniform fraction in [0, 1).
using RandomFraction = std::function<double()>;

// A random source seeded from the clock, as a program start uses it.
RandomFraction clockSeededRandom();

// The application title for a product name: the name cut before its last space, again while it
// is longer than 40 characters. A name without a space is its own title.
std::string applicationTitleFor(std::string_view productName);

// Makes the product's title the caption of every message box and input box that names none.
void setProductTitle(Dialogs& dialogs);

// The desktop folder followed by the separator. Fails with error 5 when it is unknown.
std::string desktopFolderWithSeparator(const FileSystem& fileSystem);

// Whether the user lets a start open the home page: the OpenHomePage setting, yes when absent.
bool homePageMayOpen(const SettingsStore& settings);

// Opens the home page on one start in a hundred (when the draw gives 7 of 1 to 100).
void openHomePageOccasionally(Shell& shell, const RandomFraction& random);

// A file that lies beside the program: besideProgram(fs, "x/o.cjs").
std::string besideProgram(const FileSystem& fileSystem, std::string_view relativePath);

}  // namespace delimora
