#pragma once

#include "convert/conversionrun.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace delimora::cli {

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 become "\udcXX" (XX the
// byte), the form that tools which read file names back into bytes understand, so that the
// line stays valid JSON whatever a path holds.
std::string jsonString(std::string_view text);

// One line of the per-file report: a JSON object for one entry, in list order.
std::string reportLine(const FileOutcome& outcome);

// Reads an output back with an XML parser and tells how it falls short of what the conversion
// meant to write (nothing when it is well-formed and holds exactly those rows and values).
std::string checkOutputFile(const std::string& outputPath, const FileReport& report, bool rowTags);

class DocumentReadBack;

// The same check of an output that is being written, before it gets its name: the document is
// read back from its file behind the writer, on threads of its own once it has kOverlapFrom
// bytes or more, and parsed with libxml2's default limits. A document that cannot be read back
// (standard output) is not checked.
class ReadBackCheck final : public OutputCheck {
public:
    explicit ReadBackCheck(bool rowTags);
    ~ReadBackCheck() override;
    ReadBackCheck(const ReadBackCheck&) = delete;
    ReadBackCheck& operator=(const ReadBackCheck&) = delete;

    void begin(OutputFile& output) override;
    void written(std::uint64_t size) override;
    std::string finish(std::uint64_t size, const FileReport& report) override;
    void abandon() noexcept override;

    // The size from which a document is cut into pieces read apart.
    static constexpr std::uint64_t kPiece = 4 << 20;

private:
    // The most bytes read back from the file at once: few enough that they are still in the
    // processor's cache when the parser takes them.
    static constexpr std::size_t kBlock = 1 << 16;
    // The first read of a search for where a piece begins.
    static constexpr std::size_t kFirstWindow = 1 << 12;
    static constexpr std::uint64_t kOverlapFrom = 1 << 21;
    static constexpr std::uint64_t kStopped = ~std::uint64_t{0};

    // Bytes read back, handed to a parser as it asks for them.
    class HeldBytes {
    public:
        void hold(std::string_view bytes)
        {
            m_bytes = bytes;
            m_given = 0;
        }
        bool empty() const { return m_given == m_bytes.size(); }
        int give(char* buffer, int capacity);

    private:
        std::string_view m_bytes;
        std::size_t m_given = 0;
    };

    // A piece of the document, read back on a lane.
    struct Piece {
        std::uint64_t start = 0;
        std::optional<std::uint64_t> end;  // none: the piece runs to the end of the document
        bool passed = false;               // well-formed, with only elements that were written
        std::uint64_t rows = 0;
        DocumentHash hash;
    };

    // How much of the document is in the file once more than `offset` bytes are, or it is
    // complete; kStopped when the check stops.
    std::uint64_t waitBeyond(std::uint64_t offset);
    bool stopping();
    // Reads back up to a block of the document from `offset`, not past `end`; 0 when it cannot.
    std::size_t readBlockBack(std::uint64_t offset, std::uint64_t end, char* block);
    // The parser's reading of the whole document: its next bytes, waiting for the writer.
    int pull(char* buffer, int capacity);
    void parseDocument();
    // Where the first piece that may begin at `from` or later begins; none when the document
    // ends first. `block` is a buffer of kBlock bytes.
    std::optional<std::uint64_t> cutFrom(std::uint64_t from, char* block);
    // Reads the pieces of one lane: every second one, from the `lane`th.
    void readPieces(int lane);
    // The verdict the pieces give; none when they do not give one.
    std::optional<std::string> piecesVerdict(const FileReport& report) const;

    bool m_rowTags;
    std::unique_ptr<char[]> m_buffer;
    OutputFile* m_output = nullptr;
    std::unique_ptr<DocumentReadBack> m_document;
    // By the side reading the whole document only: how far the file was read, and what of the
    // block read last the parser has still to take.
    std::uint64_t m_read = 0;
    HeldBytes m_held;
    bool m_readFailed = false;
    std::string m_rootTag;  // of a document read in pieces
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_available = 0;
    bool m_complete = false;
    bool m_stopping = false;
    std::map<std::uint64_t, Piece> m_pieces;
    bool m_piecesFailed = false;
    std::thread m_worker;
    std::thread m_secondLane;
};

// The command line's observer: checks outputs when asked to, writes report lines when asked to.
class FileReportWriter final : public FileOutcomeObserver {
public:
    FileReportWriter(std::FILE* report, bool verify, bool rowTags);
    std::unique_ptr<OutputCheck> makeOutputCheck() override;
    void fileDone(const FileOutcome& outcome) override;
    bool writeFailed() const { return m_writeFailed; }

private:
    std::FILE* m_report;  // nullptr: no report
    bool m_verify;
    bool m_rowTags;
    bool m_writeFailed = false;
};

}  // namespace delimora::cli
