#pragma once

#include "convert/conversionrun.h"

#include <cstdio>
#include <string>
#include <string_view>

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

// The command line's observer: checks outputs when asked to, writes report lines when asked to.
class FileReportWriter final : public FileOutcomeObserver {
public:
    FileReportWriter(std::FILE* report, bool verify, bool rowTags)
        : m_report(report)
        , m_verify(verify)
        , m_rowTags(rowTags)
    {
    }
    std::string checkOutput(const std::string& outputPath, const FileReport& report) override
    {
        // A document on standard output is gone once written: there is nothing to read back.
        if (!m_verify || outputPath == kStandardStreamEntry)
            return {};
        return checkOutputFile(outputPath, report, m_rowTags);
    }
    void fileDone(const FileOutcome& outcome) override;
    bool writeFailed() const { return m_writeFailed; }

private:
    std::FILE* m_report;  // nullptr: no report
    bool m_verify;
    bool m_rowTags;
    bool m_writeFailed = false;
};

}  // namespace delimora::cli
