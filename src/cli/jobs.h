#pragma once

// Converting the command line's files, one after another or several at once.

#include "cli/commandline.h"
#include "convert/conversionrun.h"

#include <set>
#include <string>
#include <vector>

namespace delimora {
class FileSystem;
}

namespace delimora::cli {

class Console;

// What a run over the command line's files works with.
struct FilesRun {
    FileSystem& fileSystem;
    Console& console;
    const CommandLine& commandLine;
    const std::set<std::string>& streams;            // the files to read as streams (inputFilesFor)
    FileOutcomeObserver* observer = nullptr;         // told about every file, in argument order
    const std::vector<bool>* foundByScan = nullptr;  // per file: a folder argument gave it
};

// The number of cores this process may run on.
int usableCores();

// How many jobs the open files the process may have leave room for (ulimit -n), at least 1.
int jobsTheDescriptorsAllow();
// How many jobs the address space the process may have leaves room for (ulimit -v), at least 1.
// Under such a limit the threads are made to share one heap.
int jobsTheMemoryAllows();

// Converts `files` with up to `jobs` conversions at once, each file as the window converts it.
//
// With one job the files are converted in their order, as the window does. With more, each job
// takes the first file that no earlier unfinished file must precede: one that writes the same
// output, or reads what another writes, waits until the earlier one is done, so the later file
// in argument order has the last word, as with one job. The lines about failures are held back
// until every earlier file is done, so they come in argument order, as are the report entries
// told to the observer; the progress bar counts the files and bytes of all jobs. Memory is that
// of the jobs and of a bounded look-ahead, whatever the number of files. When the system gives
// fewer threads than `jobs`, the run goes on with those it gives, and says so.
ConversionSummary convertFiles(const std::vector<std::string>& files, int jobs, const FilesRun& run);

}  // namespace delimora::cli
