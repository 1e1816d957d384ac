/*
 * Keeps a scrambled, "|"-separated list of sample file paths in the settings and adds those files
 * to the input list. storeSampleList builds the list from the files of the samples folder under
 * the program folder, scrambles it and writes it. storedSamplePaths reads the setting back and
 * unscrambles it. If none of the stored files exist, the list is rebuilt before it is used. Each
 * existing path not yet listed is appended, and then the user is asked whether to open the samples
 * folder.
 */
#include "filelist/samples.h"

#include "filelist/addfolder.h"
#include "filelist/listitems.h"
#include "filelist/listservices.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/failure.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/pathtext.h"
#include "platform/settingkeys.h"
#include "platform/shell.h"

#include <algorithm>
#include <vector>

namespace delimora {

namespace {

// Pairs each byte of the text with the next byte of the key, repeating the key, and lets `shift`
// compute the output byte; the window is served once per byte.
template <typename Shift>
std::string shiftBytes(std::string_view text, std::string_view key, EventPump& events, Shift shift)
{
    // An empty key is refused only when there is text to shift; empty text with an empty key gives
    // "".
    if (key.empty() && !text.empty())
        throw Failure(error::kInvalidProcedureCall);
    std::string result;
    result.reserve(text.size());
    std::size_t keyPosition = 0;
    for (const char character : text) {
        events.yield();
        const int c = static_cast<unsigned char>(character);
        const int k = static_cast<unsigned char>(key[keyPosition]);
        keyPosition = (keyPosition + 1) % key.size();
        result += static_cast<char>(shift(c, k));
    }
    return result;
}

std::string samplesFolder(const FileSystem& fileSystem)
{
    return fileSystem.programFolder() + kPathSeparator + std::string(kSamplesFolderName);
}

std::vector<std::string> storedSamplePaths(const SettingsStore& settings, EventPump& events)
{
    // A list never stored reads empty and names no file.
    const std::string list =
        unscrambleText(readSetting(settings, setting::kSampleList), kSampleListScrambleKey, events);
    std::vector<std::string> paths;
    std::size_t start = 0;
    // "a|b" gives two paths and "a|" gives just "a", since the loop stops at the end; "a||b" keeps
    // an empty path between them.
    while (start < list.size()) {
        std::size_t end = list.find('|', start);
        if (end == std::string::npos)
            end = list.size();
        paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

// A list whose files are all gone was stored by another copy of the program, or by this one
// before it was installed where it is now: it is built again from this program's own samples.
bool noneOfTheSamplesExists(const FileSystem& fileSystem, const std::vector<std::string>& paths)
{
    return std::none_of(paths.begin(), paths.end(),
                        [&](const std::string& path) { return fileSystem.exists(path); });
}

}  // namespace

std::string scrambleText(std::string_view text, std::string_view key, EventPump& events)
{
    // Adds the key byte and wraps above 255: byte 200 with key byte 100 gives 300 - 255 = 45.
    return shiftBytes(text, key, events, [](int c, int k) { return c + k > 255 ? c + k - 255 : c + k; });
}

std::string unscrambleText(std::string_view text, std::string_view key, EventPump& events)
{
    // Undoes the scramble: 45 - 100 = -55 is below 1, so 255 is added back, giving 200.
    return shiftBytes(text, key, events, [](int c, int k) { return c - k < 1 ? c - k + 255 : c - k; });
}

void storeSampleList(const FileSystem& fileSystem, SettingsStore& settings, EventPump& events)
{
    const std::string folder = samplesFolder(fileSystem);
    std::string list;
    // Only names the search found that lead to a file are stored, each joined to the folder path.
    for (const std::string& name : filesInFolder(fileSystem, folder, "*.*")) {
        if (!list.empty())
            list += '|';
        list += folder + kPathSeparator + name;
    }
    writeSetting(settings, setting::kSampleList, scrambleText(list, kSampleListScrambleKey, events));
}

void storeSampleListIfMissing(const FileSystem& fileSystem, SettingsStore& settings, EventPump& events)
{
    // A stored list that is empty also counts as having no existing file, so it is built here.
    if (noneOfTheSamplesExists(fileSystem, storedSamplePaths(settings, events)))
        storeSampleList(fileSystem, settings, events);
}

void addSampleFiles(const ListServices& services)
{
    std::vector<std::string> paths = storedSamplePaths(services.settings, services.events);
    // Unlike storeSampleListIfMissing, an empty stored list is not rebuilt here, and then nothing
    // is added.
    if (!paths.empty() && noneOfTheSamplesExists(services.fileSystem, paths)) {
        storeSampleList(services.fileSystem, services.settings, services.events);
        paths = storedSamplePaths(services.settings, services.events);
    }
    for (const std::string& path : paths) {
        // Samples deleted since the list was stored, and samples already listed, are skipped.
        if (services.fileSystem.exists(path) && !listHasItem(services.list, path))
            services.list.addItem(path);
    }
    // The question is asked even when no file was added.
    const MessageAnswer answer = services.dialogs.message(std::string(kOpenSamplesQuestion),
                                                          MessageButtons::YesNo, MessageIcon::None, {});
    if (answer == MessageAnswer::Yes)
        services.shell.openFolder(samplesFolder(services.fileSystem) + kPathSeparator);
}

void loadSampleFiles(const ListServices& services)
{
    GuardedProcedure guard(services.reporter, windowProcedure("PushButton5_Click"));
    // Everything runs as one step, so a failure stops the rest and is reported under step 100.
    guard.step(100, [&] { addSampleFiles(services); });
}

}  // namespace delimora
