#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace delimora {

class OutputFile;
struct FileReport;

// Reads a document back from its output file while it is written, and tells before the output
// gets its name whether it holds what the conversion meant to write. The conversion calls
// begin() for each document it starts (a document dropped halfway is begun again), written()
// as the bytes reach the file (from whichever thread writes them), then finish() or abandon().
class OutputCheck {
public:
    virtual ~OutputCheck() = default;
    virtual void begin(OutputFile& output) = 0;
    // The first `size` bytes of the document are in the file and may be read back.
    virtual void written(std::uint64_t size) = 0;
    // The document is complete at `size` bytes: how the file falls short of what `report` says
    // was written; empty when it does not (or when the output cannot be read back).
    virtual std::string finish(std::uint64_t size, const FileReport& report) = 0;
    virtual void abandon() noexcept = 0;
};

// Thrown by the conversion for an output that failed its check: the output is not committed.
class OutputCheckFailure : public std::runtime_error {
public:
    explicit OutputCheckFailure(const std::string& shortfall)
        : std::runtime_error(shortfall)
    {
    }
};

}  // namespace delimora
