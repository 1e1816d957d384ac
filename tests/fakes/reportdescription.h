#pragma once

// Everything a file's report says, as one text, so that two reports compare in one step and a
// difference shows where it is.

#include "convert/filereport.h"

#include <string>

namespace delimora::test {

inline std::string describe(const ChangeTally& tally)
{
    return std::to_string(tally.count) + "@" + std::to_string(tally.line) + ":" +
           std::to_string(tally.column);
}

inline std::string describe(const FileReport& report)
{
    std::string text = report.encoding + " rows " + std::to_string(report.rows) + " columns " +
                       std::to_string(report.columns) + " read " + std::to_string(report.bytesRead) +
                       " written " + std::to_string(report.bytesWritten) + " renamed";
    for (const auto& [from, to] : report.renamedColumns)
        text +=
            " [" + std::to_string(from.size()) + ":" + from.substr(0, 40) + " -> " + to.substr(0, 40) + "]";
    return text + " dropped " + describe(report.droppedCharacters) + " surrogates " +
           describe(report.replacedSurrogates) + " long " + describe(report.longRows) + " short " +
           describe(report.shortRows) + " unclosed " + describe(report.unclosedQuote) + " hash " +
           std::to_string(report.valueHash);
}

}  // namespace delimora::test
