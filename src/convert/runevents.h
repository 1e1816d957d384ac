#pragma once

// What a conversion run has to tell while it goes, as events with kinds. The run words none of
// them: the window shows them on its progress bar and in message boxes (WindowRunWords), the
// command line on standard error.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace delimora {

struct FileNote;
class ProgressControl;

struct RunEvent {
    enum class Kind {
        Started,            // a run begins; what an earlier one left untold is forgotten
        FileStarted,        // the entry `input` is about to be converted
        Progress,           // the run stands at `percent` (0 to 100), first of the list, then of the file
        BytesRead,          // `bytes` of the current input were read, of `fileSize` (0: no size known)
        WouldReplaceInput,  // `input` was not converted: its result would replace the file itself
        PassedOver,         // `input`, found by scanning a folder, is a result of this conversion
        NamesCut,           // `count` column names of `input` were cut, the first in column `column`
        UnclosedQuote,      // in `input`, a quoted value opens on `line` and runs to the end of the file
        Note,               // `note` says what the conversion of a file left out or replaced
        NoFilesAdded,       // the list is empty: the run ends before it began
        FolderMissing,      // the output folder does not exist: the run ends before it began
        ListDone,           // every entry was gone over; the progress shown comes to rest
        Finished,           // the run is over
    };
    explicit RunEvent(Kind what, std::string_view inputPath = {})
        : kind(what)
        , input(inputPath)
    {
    }

    Kind kind;
    std::string_view input;
    double percent = 0;
    std::uint64_t bytes = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t line = 0;
    int count = 0;
    std::size_t column = 0;
    const FileNote* note = nullptr;
};

// Told what a run does, in the order it happens. An event's texts are only valid during the call.
class RunListener {
public:
    virtual ~RunListener() = default;
    virtual void happened(const RunEvent& event) = 0;
};

// Shows an event about the file being converted (FileStarted, Progress, BytesRead) on
// `progress`, in the words both front ends use ("Processing: data.csv"); false for an event of
// another kind, which is left to the caller.
bool showFileProgress(ProgressControl& progress, const RunEvent& event);

}  // namespace delimora
