/*
 * Guesses a sample's separator, and whether its fields are quoted, by splitting the sample once
 * per candidate. feedSample walks the sample line by line and passes each line it keeps to a
 * FieldSplitter. The splitter reports fields and records to a FieldCounter, which tallies records
 * by their number of fields and notes any field that opens with a quote. detectLayout keeps the
 * candidate whose counter scores highest, and falls back to the typed separator only to learn
 * about quotes.
 */
#include "convert/layoutdetection.h"

#include "convert/fieldsplitter.h"

#include <array>
#include <map>

namespace delimora {

namespace {

// Counts the records of each number of fields, and notes a field that begins with a quote.
class FieldCounter final : public FieldSink {
public:
    void beginRecord() override {}
    void beginField(std::size_t, const char* at) override
    {
        // lineEnd stops the look at the current line, so a field that begins at the line's end
        // reads no byte past it.
        if (at < lineEnd && *at == '"')
            quoteOpensField = true;
    }
    void text(std::string_view) override {}
    void endRecord(std::size_t fields) override { ++records[fields]; }

    // The largest number of records of one number of fields, two or more.
    std::uint64_t score() const
    {
        std::uint64_t best = 0;
        for (const auto& [fields, count] : records) {
            // Records of one field do not count, so a sample with no candidate separator scores 0
            // for every candidate.
            if (fields >= 2 && count > best)
                best = count;
        }
        return best;
    }

    const char* lineEnd = nullptr;
    bool quoteOpensField = false;

private:
    std::map<std::size_t, std::uint64_t> records;
};

// Feeds the sample's lines, but those passed over, to `splitter`.
void feedSample(std::string_view text, bool wholeFile, std::uint64_t skipLines, std::string_view comment,
                FieldSplitter& splitter, FieldCounter& counter)
{
    std::uint64_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            if (!wholeFile)
                break;  // the line may go on past the sample
            end = text.size();
        }
        std::size_t lineEnd = end;
        // lineEnd - end is the length of the line end: 2 for "\r\n", 1 for "\n" or a lone "\r",
        // and 0 for an unended last line.
        if (end < text.size())
            lineEnd += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        const std::string_view line = text.substr(at, end - at);
        ++lineNumber;
        // Inside an open quote a line belongs to a value, so neither the skip count nor the
        // comment prefix applies, though lineNumber still counts it.
        const bool passedOver = !splitter.inQuotes() &&
                                (lineNumber <= skipLines || (!comment.empty() && line.starts_with(comment)));
        if (!passedOver) {
            counter.lineEnd = line.data() + line.size();
            splitter.feed(line, lineEnd - end, counter);
        }
        at = lineEnd;
    }
    // Ends a record still open at the sample's end, so that record is counted too.
    splitter.finish(counter);
}

}  // namespace

DetectedLayout detectLayout(std::string_view text, bool wholeFile, std::uint64_t skipLines,
                            std::string_view comment, const std::string& typedSeparator)
{
    static const std::array<std::string, 4> kCandidates = {",", ";", "\t", "|"};
    DetectedLayout layout;
    std::uint64_t bestScore = 0;
    bool quotesWithBest = false;
    for (const std::string& candidate : kCandidates) {
        FieldSplitter splitter;
        splitter.start(candidate, true);
        FieldCounter counter;
        feedSample(text, wholeFile, skipLines, comment, splitter, counter);
        // Only a strictly higher score replaces the best, so a tie keeps the earlier candidate.
        if (counter.score() > bestScore) {
            bestScore = counter.score();
            layout.separatorFound = true;
            layout.separator = candidate;
            quotesWithBest = counter.quoteOpensField;
        }
    }
    if (layout.separatorFound) {
        layout.quotedFields = quotesWithBest;
    } else {
        FieldSplitter splitter;
        splitter.start(typedSeparator, true);
        FieldCounter counter;
        feedSample(text, wholeFile, skipLines, comment, splitter, counter);
        layout.quotedFields = counter.quoteOpensField;
    }
    return layout;
}

}  // namespace delimora
