#include "filelist/addtextfiles.h"

#include "filelist/listservices.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/guarded.h"
#include "platform/pathtext.h"

#include <vector>

namespace delimora {

namespace {

void reportBadName(Dialogs& dialogs, const std::string& path)
{
    inform(dialogs, path + "\r\rwas not added because it has bad characters in the filename.");
}

std::vector<std::string> splitAtNul(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\0', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

}  // namespace

void addTextFiles(const ListServices& services)
{
    GuardedProcedure guard(services.reporter, windowProcedure("PushButton8_Click"));
    std::string fileName;
    bool tooManyFiles = false;
    guard.step(100, [&] {
        try {
            fileName = services.dialogs.openFiles(std::string(kAddFilesTitle), std::string(kAddFilesFilter));
        } catch (const Failure& failure) {
            if (failure.number() != error::kDialogBufferTooSmall)
                throw;
            tooManyFiles = true;
        }
    });
    if (tooManyFiles) {
        inform(services.dialogs,
               "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
        return;
    }
    if (fileName.empty())  // cancelled
        return;

    std::vector<std::string> parts;
    guard.step(104, [&] { parts = splitAtNul(fileName); });
    if (parts.size() == 1) {
        // One file: added exactly as the dialog returned it.
        const std::string& path = parts[0];
        bool bad = false;
        guard.step(106, [&] { bad = isUnusableFileName(services.fileSystem, path); });
        if (bad) {
            guard.step(108, [&] { reportBadName(services.dialogs, path); });
            return;
        }
        guard.step(110, [&] { services.list.addItem(path); });
        return;
    }
    for (std::size_t part = 1; part < parts.size(); ++part) {
        services.events.yield();
        std::string path;
        guard.step(116, [&] { path = collapseDoubledSeparators(parts[0] + kPathSeparator + parts[part]); });
        bool bad = false;
        guard.step(118, [&] { bad = isUnusableFileName(services.fileSystem, path); });
        if (bad) {
            guard.step(120, [&] { reportBadName(services.dialogs, path); });
            continue;
        }
        guard.step(122, [&] { services.list.addItem(path); });
    }
}

}  // namespace delimora
