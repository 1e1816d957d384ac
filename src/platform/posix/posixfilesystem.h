#pragma once

#include "platform/filesystem.h"

#include <string>
#include <string_view>

namespace delimora {

// The real file system of a POSIX system.
class PosixFileSystem final : public FileSystem {
public:
    // posixfilesystem.cpp: attributes, files, places
    int attributes(const std::string& path) const override;
    bool statSucceeds(const std::string& path) const override;
    bool isRootFolder(const std::string& path) const override;
    std::optional<FileIdentity> identity(const std::string& path) const override;
    std::unique_ptr<InputFile> openForReading(const std::string& path) override;
    std::unique_ptr<OutputFile> createReplacing(const std::string& path) override;
    std::string programFolder() const override;
    std::string desktopFolder() const override;

    // posixdirectory.cpp: listing folders
    std::vector<std::string> subFolderNames(const std::string& folder) const override;
    std::vector<std::string> findFiles(const std::string& folder, const std::string& pattern) const override;
    bool fileExistsOnDisk(const std::string& path) const override;
};

// The folder of the program's read-only files (samples, skin, pointers) for an executable in
// `executableFolder`: the installed data folder, kDataFolderFromProgram away from it, when that
// exists (`<prefix>/share/delimora` for `<prefix>/bin`), else the executable's own folder, where
// the build tree keeps them. programFolder() reports it.
std::string programDataFolder(const std::string& executableFolder);
extern const std::string_view kDataFolderFromProgram;

// Removes the temporary files of outputs still being written. The window calls it when it is
// closed in the middle of a run, just before the process ends, so no partial file remains.
void removePendingTemporaryFiles() noexcept;

}  // namespace delimora
