#pragma once

// The window's words for what a conversion run tells: the file being converted and the share
// done on the progress bar, a message box for each file that could not be converted as it was,
// and at the end one message with the run's notes and "Done.".

#include "convert/filenotes.h"
#include "convert/runevents.h"

#include <cstddef>
#include <string>

namespace delimora {

class Dialogs;
class ProgressControl;

// The message shown for an entry whose output would replace the input file itself.
std::string sameFileMessage(const std::string& inputPath);

// The message shown for an input whose column names were longer than XML parsers accept and
// were cut (`namesCut` of them, the first in column `firstColumn`).
std::string namesCutMessage(const std::string& inputPath, int namesCut, std::size_t firstColumn);

class WindowRunWords final : public RunListener {
public:
    WindowRunWords(Dialogs& dialogs, ProgressControl& progress)
        : m_dialogs(dialogs)
        , m_progress(progress)
    {
    }

    void happened(const RunEvent& event) override;

private:
    void finished();

    Dialogs& m_dialogs;
    ProgressControl& m_progress;
    RunNotes m_notes;  // gathered over the run, told with "Done."
};

}  // namespace delimora
