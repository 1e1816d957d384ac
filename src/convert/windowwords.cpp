/*
 * Turns the events of a conversion run into what the window shows. The progress kinds go to the
 * progress control through showFileProgress, and every other kind is handled by the switch in
 * happened, most of them as a message box. Notes are gathered in m_notes from Started onwards.
 * finished() shows them in one message, followed by "Done.", so Started must come before the notes
 * and Finished after them.
 */
#include "convert/windowwords.h"

#include "convert/xmltext.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/pathtext.h"

#include <utility>

namespace delimora {

// The path comes first and is set apart from the sentence by two \r characters, as in the other
// messages here.
std::string sameFileMessage(const std::string& inputPath)
{
    return inputPath + "\r\rwas not converted because its result would replace the original file.";
}

std::string namesCutMessage(const std::string& inputPath, int namesCut, std::size_t firstColumn)
{
    // The count is written out as text, so this assertion stops the build if the constant changes
    // and the text does not.
    static_assert(kMaxXmlNameLength == 50000, "the message gives the length");
    const std::string limit = "50,000";
    // One cut name gets singular wording. namesCut 3 with firstColumn 4 gives "has 3 column names
    // … (the first in column 4); they were cut to 50,000 bytes."
    if (namesCut == 1)
        return inputPath + "\r\rhas a column name longer than XML parsers accept (column " +
               std::to_string(firstColumn) + "); it was cut to " + limit + " bytes.";
    return inputPath + "\r\rhas " + std::to_string(namesCut) +
           " column names longer than XML parsers accept (the first in column " +
           std::to_string(firstColumn) + "); they were cut to " + limit + " bytes.";
}

// Returns true for the three kinds it shows, and happened then stops there. Every other kind
// returns false and goes on to happened's own switch.
bool showFileProgress(ProgressControl& progress, const RunEvent& event)
{
    switch (event.kind) {
    case RunEvent::Kind::FileStarted:
        progress.setText("Processing: " + fileNameOf(std::string(event.input)));
        return true;
    case RunEvent::Kind::Progress:
        progress.setValue(event.percent);
        return true;
    case RunEvent::Kind::BytesRead:
        progress.setBytesDone(event.bytes, event.fileSize);
        return true;
    default:
        return false;
    }
}

void WindowRunWords::happened(const RunEvent& event)
{
    if (showFileProgress(m_progress, event))
        return;
    const std::string input(event.input);
    switch (event.kind) {
    case RunEvent::Kind::Started:
        // Clears notes that may be left from a run that never reached Finished.
        m_notes.clear();
        break;
    case RunEvent::Kind::FileStarted:
    // These kinds already made showFileProgress return true and so never get here. They are listed
    // so that the switch names every kind.
    case RunEvent::Kind::Progress:
    case RunEvent::Kind::BytesRead:
        break;  // shown above
    case RunEvent::Kind::WouldReplaceInput:
        inform(m_dialogs, sameFileMessage(input));
        break;
    case RunEvent::Kind::PassedOver:
        m_notes.passedOver();
        break;
    case RunEvent::Kind::NamesCut:
        inform(m_dialogs, namesCutMessage(input, event.count, event.column));
        break;
    case RunEvent::Kind::UnclosedQuote:
        inform(m_dialogs, input + "\r\rline " + std::to_string(event.line) +
                              ": a quoted value opens here and is never closed; it runs to the end of "
                              "the file.");
        break;
    case RunEvent::Kind::Note:
        // A Note event must carry a note, because it is dereferenced without a check.
        m_notes.fileNote(*event.note);
        break;
    case RunEvent::Kind::NoFilesAdded:
        inform(m_dialogs, "No files added.");
        break;
    case RunEvent::Kind::FolderMissing:
        inform(m_dialogs, "Folder does not exist. Please select another folder.");
        break;
    case RunEvent::Kind::ListDone:
        // The control's text goes back to its idle label once the list is done.
        m_progress.setText("Progress Bar");
        break;
    case RunEvent::Kind::Finished:
        finished();
        break;
    }
}

// What the run left out or replaced is told once, as part of its closing message.
void WindowRunWords::finished()
{
    // The exchange empties m_notes before any dialog is shown, so the next run starts with no
    // notes.
    const RunNotes notes = std::exchange(m_notes, RunNotes());
    if (!notes.empty())
        inform(m_dialogs, notes.message());
    // Shown after every run, after the notes message when there is one.
    inform(m_dialogs, "Done.");
}

}  // namespace delimora
