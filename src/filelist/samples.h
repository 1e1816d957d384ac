#pragma once

#include <string>
#include <string_view>

namespace delimora {

class EventPump;
class FileSystem;
class SettingsStore;
struct ListServices;

// Not a secret: the stored sample list is only kept from reading as plain paths.
inline constexpr std::string_view kSampleListScrambleKey = "keepsake";
inline constexpr std::string_view kSamplesFolderName = "Samples";
inline constexpr std::string_view kOpenSamplesQuestion =
    "Would you like this software to open the folder where these sample files are stored (so that you "
    "can view them before working with them)?";

// Shifts each byte of `text` up by the byte of `key` at the same place (the key repeats),
// wrapping past 255 to 1. Yields to the window system at every byte.
//   unscrambleText(scrambleText(text, key, events), key, events) == text  // bytes 1 to 255
std::string scrambleText(std::string_view text, std::string_view key, EventPump& events);
// The reverse of scrambleText; a byte 0 of the original comes back as 255.
std::string unscrambleText(std::string_view text, std::string_view key, EventPump& events);

// Lists every file of the Samples folder beside the program and stores the list, scrambled,
// under `Snapshot` (an empty folder stores the empty text). Throws Failure.
void storeSampleList(const FileSystem& fileSystem, SettingsStore& settings, EventPump& events);

// The start-up check: builds the sample list when `Snapshot` reads empty, or names only files that
// are gone (stored by another copy of the program, or before it was installed). Throws Failure.
void storeSampleListIfMissing(const FileSystem& fileSystem, SettingsStore& settings, EventPump& events);

// Appends every stored sample file that still exists and is not listed yet (a stored list whose
// files are all gone is built again first), then offers to open the Samples folder. Throws Failure.
void addSampleFiles(const ListServices& services);

// "Load Sample/Example Files".
void loadSampleFiles(const ListServices& services);

}  // namespace delimora
