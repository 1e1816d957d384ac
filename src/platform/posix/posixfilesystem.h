#pragma once

#include "platform/filesystem.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace delimora {

// The real file system of a POSIX system.
class PosixFileSystem final : public FileSystem {
public:
    // How outputs are written before they are complete.
    enum class TemporaryFiles {
        // Without a name where the file system allows it, else under a hidden name.
        UnnamedWherePossible,
        // Always under a hidden name, as on a file system without unnamed files. For tests; the
        // environment variable DELIMORA_TEST_NAMED_TEMPORARY_FILES chooses it for a whole program.
        AlwaysNamed,
    };

    PosixFileSystem();
    explicit PosixFileSystem(TemporaryFiles temporaryFiles);
    ~PosixFileSystem() override;

    // Where the user's desktop folder is, whether or not it exists; empty when unknown.
    using DesktopLocation = std::function<std::string()>;
    // The desktop folder is the one `location` names (the desktop program asks Qt); without
    // one, or when that folder does not exist, it is the home folder.
    //   fileSystem.setDesktopLocation(qtDesktopLocation);
    void setDesktopLocation(DesktopLocation location) { m_desktopLocation = std::move(location); }

    // posixfilesystem.cpp: attributes, files, places
    int attributes(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    bool isRootFolder(const std::string& path) const override;
    std::optional<FileIdentity> identity(const std::string& path) const override;
    std::unique_ptr<InputFile> openForReading(const std::string& path) override;
    std::string programFolder() const override;
    std::string desktopFolder() const override;

    // posixoutput.cpp: outputs
    using FileSystem::createReplacing;
    std::unique_ptr<OutputFile> createReplacing(const std::string& path,
                                                const std::optional<FileIdentity>& input) override;
    void releaseFolders() override;

    // posixdirectory.cpp: listing folders
    std::vector<std::string> subFolderNames(const std::string& folder) const override;
    std::vector<std::string> findFiles(const std::string& folder, const std::string& pattern) const override;
    std::vector<FoundFile> findFilesWithAttributes(const std::string& folder,
                                                   const std::string& pattern) const override;
    bool fileExists(const std::string& path) const override;

    struct OutputFolder;

private:
    std::shared_ptr<OutputFolder> outputFolder(const std::string& folder, const std::string& outputPath);

    bool m_alwaysNamed;
    std::mutex m_folderMutex;
    // The folder the last output went to, open while the following outputs go there too.
    std::shared_ptr<OutputFolder> m_lastFolder;
    DesktopLocation m_desktopLocation;
};

// The folder of the program's read-only files (samples, skin, pointers) for an executable in
// `executableFolder`: the installed data folder, kDataFolderFromProgram away from it, when that
// exists (`<prefix>/share/delimora` for `<prefix>/bin`), else the executable's own folder, where
// the build tree keeps them. programFolder() reports it.
std::string programDataFolder(const std::string& executableFolder);
extern const std::string_view kDataFolderFromProgram;

// The hidden name of an output still being written by process `processId` on this machine:
// ".delimora-<process>-<machine>-<suffix>". A later run removes such a file once its process is
// gone.
std::string temporaryFileName(long processId, std::string_view suffix);

// Removes the temporary files of outputs still being written. Safe in a signal handler. The
// window calls it when it is closed in the middle of a run, just before the process ends.
void removePendingTemporaryFiles() noexcept;

// Makes SIGINT, SIGTERM and SIGHUP, and the program's exit, remove the temporary files of outputs
// still being written; the signals then end the program as they would have. A signal the program
// was started ignoring stays ignored. Both programs call it first thing.
void removeTemporaryFilesWhenEnded();

}  // namespace delimora
