/*
 * Adds files picked in a multi-select file dialog to the input list. A dialog buffer failure means
 * too many files were picked, and the user is sent to "Add All" instead. Each picked path the file
 * system says does not exist is reported and skipped; every other path is appended. One pick and
 * several picks run the same tests under different step numbers, and only the several-files loop
 * lets the window repaint.
 */
#include "filelist/addtextfiles.h"

#include "filelist/listservices.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"

#include <vector>

namespace delimora {

namespace {

// Shown for any picked path that the file system reports as not existing, whatever the reason.
void reportBadName(Dialogs& dialogs, const std::string& path)
{
    inform(dialogs, path + "\r\rwas not added because it has bad characters in the filename.");
}

}  // namespace

void addTextFiles(const ListServices& services)
{
    GuardedProcedure guard(services.reporter, windowProcedure("PushButton8_Click"));
    std::vector<std::string> paths;
    bool tooManyFiles = false;
    guard.step(100, [&] {
        try {
            paths = services.dialogs.openFiles(std::string(kAddFilesTitle), std::string(kAddFilesFilter));
        } catch (const Failure& failure) {
            // Only an overfull selection is turned into a message; any other dialog failure goes
            // to the guard.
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
    // A cancelled dialog gives no paths and falls through to the loop, which then adds nothing.
    if (paths.size() == 1) {
        const std::string& path = paths.front();
        bool bad = false;
        guard.step(106, [&] { bad = !services.fileSystem.exists(path); });
        if (bad) {
            guard.step(108, [&] { reportBadName(services.dialogs, path); });
            return;
        }
        guard.step(110, [&] { services.list.addItem(path); });
        return;
    }
    // Several files: the window repaints between them.
    for (const std::string& path : paths) {
        services.events.yield();
        bool bad = false;
        guard.step(118, [&] { bad = !services.fileSystem.exists(path); });
        if (bad) {
            guard.step(120, [&] { reportBadName(services.dialogs, path); });
            continue;
        }
        guard.step(122, [&] { services.list.addItem(path); });
    }
}

}  // namespace delimora
