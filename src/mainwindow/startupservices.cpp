/*
 * Provides the small helpers that start-up uses: a clock-seeded random source, the application
 * title cut from the product name, the desktop and program-relative paths, and the occasional
 * opening of the home page behind a setting. Each takes its services as parameters and keeps no
 * state, apart from the random engine held inside the returned function.
 */
#include "mainwindow/startupservices.h"

#include "platform/constants.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/filesystem.h"
#include "platform/settingkeys.h"
#include "platform/shell.h"

#include <chrono>
#include <memory>
#include <random>

namespace delimora {

RandomFraction clockSeededRandom()
{
    const auto seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // The engine is held by a shared pointer, so every copy of the returned function draws from
    // one sequence.
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

std::string applicationTitleFor(std::string_view productName)
{
    std::string title(productName);
    // A do-while cuts at least once whenever there is a space: 'Quick Text Tool' becomes 'Quick
    // Text' though it is short, while 'Delimora' stays whole.
    do {
        const auto lastSpace = title.rfind(' ');
        if (lastSpace == std::string::npos)
            break;
        title.erase(lastSpace);
    } while (title.size() > 40);
    return title;
}

void setProductTitle(Dialogs& dialogs)
{
    dialogs.setApplicationTitle(applicationTitleFor(kProductName));
}

std::string desktopFolderWithSeparator(const FileSystem& fileSystem)
{
    std::string folder = fileSystem.desktopFolder();
    if (folder.empty())
        throw Failure(error::kInvalidProcedureCall);
    if (folder.back() != kPathSeparator)
        folder += kPathSeparator;
    return folder;
}

bool homePageMayOpen(const SettingsStore& settings)
{
    try {
        return parseYesNo(readSetting(settings, setting::kOpenHomePage));
    } catch (const Failure&) {
        return true;  // a value that is neither yes nor no leaves it as it was
    }
}

void openHomePageOccasionally(Shell& shell, const RandomFraction& random)
{
    // A fraction in [0, 1) times 100, truncated, gives 0 to 99, so the draw runs from 1 to 100; 7
    // comes up for fractions from 0.06 up to but not including 0.07.
    const int draw = static_cast<int>(random() * 100) + 1;
    if (draw == 7)
        shell.openUrl(std::string(kHomePageAddress));
}

std::string besideProgram(const FileSystem& fileSystem, std::string_view relativePath)
{
    std::string path = fileSystem.programFolder();
    // An empty program folder still gets the separator, so the result then begins with it.
    if (path.empty() || path.back() != kPathSeparator)
        path += kPathSeparator;
    path += relativePath;
    return path;
}

}  // namespace delimora
