/*
 * Turns the converter's argument list into a CommandLine, going through the arguments in order and
 * stopping at the first error, which it reports through `error` and an empty optional. Each option
 * is looked up in kOptions by its long or short name, and the table says whether it takes a value.
 * apply() stores the result, and hands the six options whose values need checking to
 * applyCheckedValue(). After the scan, parseCommandLine() checks the inputs as a whole, and
 * usageText() gives the help text that describes these options.
 */
#include "cli/commandline.h"

#include "convert/declaredencoding.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace delimora::cli {

namespace {

// One value for each option in kOptions, and each has a case in apply()'s switch, so that switch
// has no default.
enum class Option {
    Separator,
    Tab,
    NoHeader,
    Quoted,
    Detect,
    SkipLines,
    Comment,
    RootTag,
    RowTag,
    NoRowTags,
    OutputFolder,
    Extension,
    Quiet,
    Jobs,
    Report,
    Verify,
    Encoding,
    Help,
    Version
};

// The entry for one option: readLongOption() matches longName, readShortOptions() matches
// shortName, and takesValue decides whether they fetch a value for it.
struct OptionName {
    Option option;
    char shortName;  // 0 when the option has only a long name
    std::string_view longName;
    bool takesValue;
};

// One option a line, so that a new one is a line here and a case in apply().
constexpr OptionName kOptions[] = {
    {Option::Separator, 's', "separator", true},
    {Option::Tab, 't', "tab", false},
    {Option::NoHeader, 0, "no-header", false},
    {Option::RootTag, 0, "root-tag", true},
    {Option::RowTag, 0, "row-tag", true},
    {Option::NoRowTags, 0, "no-row-tags", false},
    {Option::OutputFolder, 'o', "output-folder", true},
    {Option::Extension, 'e', "extension", true},
    {Option::Quiet, 'q', "quiet", false},
    {Option::Jobs, 'j', "jobs", true},
    {Option::Quoted, 0, "quoted", false},
    {Option::Detect, 0, "detect", false},
    {Option::SkipLines, 0, "skip-lines", true},
    {Option::Comment, 0, "comment", true},
    {Option::Report, 0, "report", true},
    {Option::Verify, 0, "verify", false},
    {Option::Encoding, 0, "encoding", true},
    {Option::Help, 'h', "help", false},
    {Option::Version, 0, "version", false},
};

// Reads all of `value` as a whole number into `number`; false when it is not one.
template <typename Number> bool readWholeNumber(const std::string& value, Number& number)
{
    // from_chars accepts no leading space or '+', and stops at the first non-digit, so "12x" fails
    // the end check. A number too large for Number fails with result_out_of_range.
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), number);
    return failure == std::errc() && end == value.data() + value.size() && !value.empty();
}

// Applies one of the options whose value is checked; false, with the reason in `error`, when
// the value is not acceptable.
bool applyCheckedValue(CommandLine& commandLine, Option option, const std::string& value, std::string& error)
{
    switch (option) {
    case Option::SkipLines:
        // A failed read ends the whole parse, so the value left in skipLines afterwards does not
        // matter.
        if (!readWholeNumber(value, commandLine.skipLines)) {
            error = "option '--skip-lines' needs a whole number, not '" + value + "'";
            return false;
        }
        return true;
    // Both options refuse an empty value, e.g. "--comment=". A repeated --comment replaces the
    // earlier one, while each --extension is appended, which is how several extensions are
    // collected.
    case Option::Comment:
    case Option::Extension:
        if (value.empty()) {
            error = std::string("option '--") + (option == Option::Comment ? "comment" : "extension") +
                    "' needs a non-empty value";
            return false;
        }
        if (option == Option::Comment)
            commandLine.comment = value;
        else
            commandLine.extensions.push_back(value);
        return true;
    case Option::Encoding:
        // The name is only checked here and is stored as the user wrote it.
        if (!knownEncoding(value)) {
            error = "unknown encoding '" + value + "' (see 'iconv --list')";
            return false;
        }
        commandLine.encoding = value;
        return true;
    case Option::OutputFolder:
        // Only the exact text "-" is refused; a folder path such as "./-" is accepted as any
        // other.
        if (value == "-") {
            error = "'-o -' is refused: several documents on one stream are not XML "
                    "(a FILE '-' converts standard input onto standard output)";
            return false;
        }
        commandLine.outputFolder = value;
        return true;
    case Option::Jobs: {
        // Read into a local first, so that commandLine.jobs is only ever set to a number of at
        // least 1. For example, "0" and "-2" parse but are refused.
        int jobs = 0;
        if (!readWholeNumber(value, jobs) || jobs < 1) {
            error = "option '--jobs' needs a whole number of at least 1, not '" + value + "'";
            return false;
        }
        commandLine.jobs = jobs;
        return true;
    }
    // Reached only by options that apply() does not route here; apply() sends just the six cases
    // above.
    default:  // the other options take any value
        return true;
    }
}

// Applies one option; false, with the reason in `error`, when its value is not acceptable.
bool apply(CommandLine& commandLine, Option option, const std::string& value, std::string& error)
{
    // Options without a value get an empty `value` here and ignore it. --separator takes its value
    // unchecked, so "--separator=" leaves an empty separator.
    switch (option) {
    case Option::Separator:
        commandLine.separator = value;
        break;
    case Option::Tab:
        commandLine.separator = "\t";
        break;
    case Option::NoHeader:
        commandLine.headerRow = false;
        break;
    case Option::Quoted:
        commandLine.quoted = true;
        break;
    case Option::Detect:
        commandLine.detect = true;
        break;
    case Option::Report:
        commandLine.reportFile = value;
        break;
    case Option::Verify:
        commandLine.verify = true;
        break;
    case Option::RootTag:
        commandLine.rootTag = value;
        break;
    case Option::RowTag:
        commandLine.rowTag = value;
        break;
    case Option::NoRowTags:
        commandLine.rowTags = false;
        break;
    case Option::Quiet:
        commandLine.quiet = true;
        break;
    case Option::Help:
        commandLine.help = true;
        break;
    case Option::Version:
        commandLine.version = true;
        break;
    case Option::SkipLines:
    case Option::Comment:
    case Option::Extension:
    case Option::Encoding:
    case Option::OutputFolder:
    case Option::Jobs:
        // The only path on which apply() can fail.
        return applyCheckedValue(commandLine, option, value, error);
    }
    return true;
}

// Reads the long option at `arguments[index]` ("--name", "--name=value", "--name value"),
// moving `index` past a value it takes from the next argument; false, with the reason in
// `error`, when it is unknown or its value is wrong.
bool readLongOption(const std::vector<std::string>& arguments, std::size_t& index, CommandLine& commandLine,
                    std::string& error)
{
    const std::string& argument = arguments[index];
    const auto equals = argument.find('=');
    // The name runs from after "--" up to the first '=', if there is one. For example, "--jobs=4"
    // has equals at 6, so substr(2, 4) gives "jobs", and "--=x" gives an empty name, which is
    // unknown.
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionName* found = nullptr;
    // The loop keeps the last match; the long names in kOptions are all different, so at most one
    // matches.
    for (const auto& option : kOptions) {
        if (option.longName == name)
            found = &option;
    }
    if (!found) {
        error = "unknown option '--" + name + "'";
        return false;
    }
    std::string value;
    if (found->takesValue) {
        // A value after '=' may be empty. A value taken from the next argument is used as it
        // stands, even when it begins with '-', as in "--separator -".
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (index + 1 < arguments.size()) {
            // The index moves past the value, so the caller's loop does not also read it as an
            // input.
            value = arguments[++index];
        } else {
            error = "option '--" + name + "' needs a value";
            return false;
        }
    } else if (equals != std::string::npos) {
        error = "option '--" + name + "' takes no value";
        return false;
    }
    return apply(commandLine, found->option, value, error);
}

// Short options, which may be grouped ("-qo out"); one that takes a value takes the rest of the
// argument or, when nothing is left, the next argument ("-s;" or "-s ;"). As readLongOption().
bool readShortOptions(const std::vector<std::string>& arguments, std::size_t& index, CommandLine& commandLine,
                      std::string& error)
{
    const std::string& argument = arguments[index];
    // Each letter after the '-' is one option. For example, "-qo out" applies q, then finds o at
    // the last position and takes "out" from the next argument.
    for (std::size_t position = 1; position < argument.size(); ++position) {
        const char letter = argument[position];
        const OptionName* found = nullptr;
        for (const auto& option : kOptions) {
            // The shortName check keeps a NUL byte in the argument from matching the options that
            // have only a long name.
            if (option.shortName != 0 && option.shortName == letter)
                found = &option;
        }
        if (!found) {
            error = std::string("unknown option '-") + letter + "'";
            return false;
        }
        std::string value;
        if (found->takesValue) {
            // The rest of the argument is the value, e.g. "-s;" gives ";", and "-sq" gives the
            // separator "q", not the quiet option.
            if (position + 1 < argument.size()) {
                value = argument.substr(position + 1);
            } else if (index + 1 < arguments.size()) {
                value = arguments[++index];
            } else {
                error = std::string("option '-") + letter + "' needs a value";
                return false;
            }
            // A value-taking option uses up the rest of the argument, so no further letters are
            // read from it.
            return apply(commandLine, found->option, value, error);
        }
        if (!apply(commandLine, found->option, value, error))
            return false;
    }
    return true;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string& error)
{
    CommandLine commandLine;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // A lone "-" is too short to be an option, so it counts as an input (standard input).
        // After "--", every argument, even "--x", is an input.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            commandLine.inputs.push_back(argument);
        } else if (argument == "--") {
            // The "--" itself is not kept as an input.
            optionsEnded = true;
        } else if (argument.starts_with("--")) {
            if (!readLongOption(arguments, index, commandLine, error))
                return std::nullopt;
        } else if (!readShortOptions(arguments, index, commandLine, error)) {
            return std::nullopt;
        }
    }
    // Counted after the scan, so "-" given twice is refused wherever the two appear, including
    // after "--".
    if (std::count(commandLine.inputs.begin(), commandLine.inputs.end(), "-") > 1) {
        error = "standard input ('-') can be read only once";
        return std::nullopt;
    }
    // --help and --version are the only ways to get past without any input.
    if (commandLine.inputs.empty() && !commandLine.help && !commandLine.version) {
        error = "no input files";
        return std::nullopt;
    }
    return commandLine;
}

std::string usageText()
{
    // Kept in step with kOptions and with the checks above by hand; nothing here derives one from
    // the other.
    return "Usage: delimora-convert [options] FILE|FOLDER...\n"
           "Converts delimited text files (CSV, TSV, any separator) into XML files.\n"
           "Each FILE name.ext gives name.xml. A FOLDER stands for every file in it and in\n"
           "its sub-folders, but those in hidden folders, names beginning with \"~\" and\n"
           "writable hidden files. A FILE \"-\" is standard input, and its XML goes to\n"
           "standard output; named pipes are read as they come.\n"
           "\n"
           "  -s, --separator TEXT      separating character(s) between fields (default \",\")\n"
           "  -t, --tab                 a tab separates the fields\n"
           "      --no-header           the first line is data; columns are named header1, header2, ...\n"
           "      --quoted              quoted fields: \"a,b\" is one value, \"\" in it one quote\n"
           "      --detect              find the separator (, ; tab |) and quoted fields per file\n"
           "      --skip-lines N        pass over the first N lines of each file\n"
           "      --comment TEXT        pass over every line that begins with TEXT\n"
           "      --root-tag NAME       tag that encloses the whole document (default \"XML\")\n"
           "      --row-tag NAME        tag that encloses each line (default \"row\")\n"
           "      --no-row-tags         write no row tags\n"
           "  -o, --output-folder DIR   write every result into DIR (default: beside each input file)\n"
           "  -e, --extension EXT       take only the files *.EXT from each FOLDER (\"*\": all;\n"
           "                            repeat it to take several extensions)\n"
           "  -j, --jobs N              convert up to N files at once (default: one per core)\n"
           "  -q, --quiet               print nothing but failures\n"
           "      --report FILE         write what happened to each input to FILE, one JSON line each\n"
           "                            (\"-\": to standard output)\n"
           "      --verify              read each output back with an XML parser; a mismatch fails it\n"
           "      --encoding NAME       read the inputs in encoding NAME (any iconv name); utf-8 reads\n"
           "                            bytes that are no UTF-8 as Windows-1252\n"
           "  -h, --help                show this help and exit\n"
           "      --version             show the version and exit\n"
           "\n"
           "\n"
           "Rows with more fields than there are columns, and results replaced by a later\n"
           "file's, are told on standard error (also with -q). Results found in a FOLDER\n"
           "are passed over.\n"
           "\n"
           "Exit status: 0 when every file was converted, 1 when any was not, 2 on a usage error.\n";
}

}  // namespace delimora::cli
