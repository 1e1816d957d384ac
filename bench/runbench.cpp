// Measures the converter against the I/O floor of the same machine, in the same run: one process
// (iofloor) that reads each input and writes a file of each result's size where the converter
// wrote it. Inputs are generated into a temporary folder and removed at the end; the small files
// are measured on a tmpfs too when there is one. Each figure is the median of the runs.
//
//   runbench [--converter PATH] [--work FOLDER] [--repeat N] [--quick] [--only TEXT]
//
// --quick leaves out the 1 GiB case; --only runs the cases whose name holds TEXT. A case with
// jobs runs only when the converter has the -j option.

#include "childprocess.h"
#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Measurement {
    double seconds = 0;
    double processorSeconds = 0;  // user and system time of the process and its threads
    long peakKilobytes = 0;
    int exitCode = 0;
};

// Runs a program with standard output going to /dev/null and measures its time and peak memory.
Measurement measure(const std::vector<std::string>& command)
{
    ::sync();  // the previous step's writes must not slow this one down
    // The child's peak memory counts what it holds before it runs the program: as little of
    // this process as can be.
    ::malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    rusage usage{};
    const int exitCode = delimora::bench::runQuietly(command, false, usage);
    Measurement result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKilobytes = usage.ru_maxrss;
    const auto secondsOf = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
    };
    result.processorSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    result.exitCode = exitCode;
    return result;
}

// The results of a run, with their sizes: the `.xml` files of `folder`.
std::map<std::string, std::uint64_t> resultsIn(const fs::path& folder)
{
    std::map<std::string, std::uint64_t> results;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".xml")
            results[entry.path().stem().string()] = entry.file_size();
    }
    return results;
}

void removeResults(const fs::path& folder)
{
    std::vector<fs::path> results;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".xml")
            results.push_back(entry.path());
    }
    for (const fs::path& result : results)
        fs::remove(result);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Where the results go: into one folder named with -o, each input listed; or beside the inputs,
// which the converter finds by scanning the folder given as its argument.
enum class Layout { Listed, Beside };

struct Case {
    std::string name;
    int files;
    std::uint64_t bytesPerFile;
    double targetRatio;
    int jobs = 0;                           // 0: the converter's -j option is not given
    std::vector<std::string> options = {};  // for the converter
    // For gencsv: "--quoted", "--utf16", "--long-field", "--long-header" (one file of one long
    // line) or none.
    std::string style = {};
    double peakTargetMiB = 64;
    Layout layout = Layout::Listed;
    bool onTmpfs = false;  // in a folder of a tmpfs rather than the benchmark's folder
    bool gzip = false;     // the input is compressed with gzip, and measured against zcat of it
};

struct Outcome {
    double seconds = 0;  // the converter's median
    double floorSeconds = 0;
    double zcatSeconds = 0;       // a gzip case: the median of zcat of the input
    double processorSeconds = 0;  // the converter's median processor time
    double floorProcessorSeconds = 0;
};

// The name of an input's result without ".xml": a compressed input's drops its suffix first.
std::string resultStem(const fs::path& input)
{
    return (input.extension() == ".gz" ? input.stem().stem() : input.stem()).string();
}

// Runs one case and prints its line.
bool runCase(const Case& c, const fs::path& work, const fs::path& tools, const std::string& converter,
             int repeat, Outcome& outcome)
{
    const fs::path in = work / "in";
    const fs::path out = c.layout == Layout::Listed ? work / "out" : in;
    fs::remove_all(work);
    fs::create_directories(in);
    std::vector<fs::path> inputs;
    if (c.files == 1) {
        inputs.push_back(in / "data.csv");
        if (c.style.empty())
            measure({(tools / "gencsv").string(), inputs[0].string(), std::to_string(c.bytesPerFile)});
        else
            measure(
                {(tools / "gencsv").string(), c.style, inputs[0].string(), std::to_string(c.bytesPerFile)});
    } else {
        measure({(tools / "gencsv").string(), "--files", in.string(), std::to_string(c.files),
                 std::to_string(c.bytesPerFile)});
        for (const auto& entry : fs::directory_iterator(in))
            inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
    }
    if (c.gzip) {
        for (fs::path& input : inputs) {
            measure({"gzip", "-f", input.string()});
            input += ".gz";
        }
    }
    std::uint64_t inputBytes = 0;
    for (const fs::path& input : inputs)
        inputBytes += fs::file_size(input);

    std::vector<std::string> convert = {converter, "-q"};
    if (c.layout == Layout::Listed) {
        convert.push_back("-o");
        convert.push_back(out.string());
    } else {
        convert.push_back("-e");
        convert.push_back("csv");
    }
    if (c.jobs > 0) {
        convert.push_back("-j");
        convert.push_back(std::to_string(c.jobs));
    }
    convert.insert(convert.end(), c.options.begin(), c.options.end());
    if (c.layout == Layout::Listed) {
        for (const fs::path& input : inputs)
            convert.push_back(input.string());
    } else {
        convert.push_back(in.string());
    }
    // The inputs are read once before timing, as the page cache would hold them.
    std::vector<std::string> cat = {"cat"};
    for (const fs::path& input : inputs)
        cat.push_back(input.string());
    measure(cat);

    const fs::path list = work / "floor.list";
    std::vector<double> converterSeconds, floorSeconds, zcatSeconds, converterProcessor, floorProcessor;
    long peakKilobytes = 0;
    std::uint64_t outputBytes = 0;
    for (int round = 0; round < repeat; ++round) {
        fs::remove_all(work / "out");
        fs::create_directories(out);
        removeResults(in);
        const Measurement conversion = measure(convert);
        if (conversion.exitCode != 0) {
            std::fprintf(stderr, "runbench: the converter failed (%d) on %s\n", conversion.exitCode,
                         c.name.c_str());
            return false;
        }
        converterSeconds.push_back(conversion.seconds);
        converterProcessor.push_back(conversion.processorSeconds);
        peakKilobytes = std::max(peakKilobytes, conversion.peakKilobytes);
        const std::map<std::string, std::uint64_t> results = resultsIn(out);
        if (results.size() != inputs.size()) {
            std::fprintf(stderr, "runbench: %zu results of %zu inputs in %s\n", results.size(), inputs.size(),
                         c.name.c_str());
            return false;
        }
        // The floor writes the same files, each of its result's size, where the converter did.
        outputBytes = 0;
        if (FILE* file = std::fopen(list.c_str(), "w")) {
            for (const fs::path& input : inputs) {
                const auto result = results.find(resultStem(input));
                if (result == results.end()) {
                    std::fprintf(stderr, "runbench: no result for %s in %s\n", input.c_str(), c.name.c_str());
                    std::fclose(file);
                    return false;
                }
                const std::uint64_t size = result->second;
                outputBytes += size;
                std::fprintf(file, "%s\t%s\t%llu\n", input.c_str(),
                             (out / (resultStem(input) + ".xml")).c_str(),
                             static_cast<unsigned long long>(size));
            }
            std::fclose(file);
        }
        // The floor starts where the converter started: results listed with -o go into a new
        // folder (one that held as many names before takes new ones faster, on ext4 by about a
        // third), results beside the inputs into the inputs' folder without the results.
        if (c.layout == Layout::Listed) {
            fs::remove_all(out);
            fs::create_directories(out);
        } else {
            removeResults(out);
        }
        const Measurement floor = measure({(tools / "iofloor").string(), list.string()});
        if (floor.exitCode != 0) {
            std::fprintf(stderr, "runbench: the floor failed (%d) on %s\n", floor.exitCode, c.name.c_str());
            return false;
        }
        floorSeconds.push_back(floor.seconds);
        if (c.gzip) {
            std::vector<std::string> zcat = {"zcat"};
            for (const fs::path& input : inputs)
                zcat.push_back(input.string());
            zcatSeconds.push_back(measure(zcat).seconds);
        }
        floorProcessor.push_back(floor.processorSeconds);
    }
    if (c.gzip)
        outcome.zcatSeconds = median(zcatSeconds);
    outcome.seconds = median(converterSeconds);
    outcome.floorSeconds = median(floorSeconds);
    outcome.processorSeconds = median(converterProcessor);
    outcome.floorProcessorSeconds = median(floorProcessor);
    const double ratio = outcome.seconds / outcome.floorSeconds;
    const double megabytes = static_cast<double>(inputBytes) / 1e6;
    // The long-line cases have no time target: memory is what they measure. The options of
    // real-world files are measured against the plain mode (below the table).
    char target[32] = "";
    if (c.targetRatio > 0)
        std::snprintf(target, sizeof target, "(<= %.1f)", c.targetRatio);
    std::printf(
        "| %-26s | %9.1f | %9.1f | %8.3f | %7.3f | %5.2f %-8s | %6.3f | %11.3f | %7.1f | %6.1f (< %.0f) |\n",
        c.name.c_str(), megabytes, static_cast<double>(outputBytes) / 1e6, outcome.seconds,
        outcome.floorSeconds, ratio, target, outcome.processorSeconds, outcome.floorProcessorSeconds,
        megabytes / outcome.seconds, static_cast<double>(peakKilobytes) / 1024, c.peakTargetMiB);
    std::fflush(stdout);
    fs::remove_all(work);
    return true;
}

// A folder on a tmpfs for the small files, when the machine has one: /dev/shm.
bool haveTmpfs(const fs::path& folder)
{
    struct statfs status {};
    return ::statfs(folder.c_str(), &status) == 0 && status.f_type == TMPFS_MAGIC &&
           ::access(folder.c_str(), W_OK) == 0;
}

// True when the converter's help names the -j option.
bool acceptsJobs(const std::string& converter)
{
    const std::string command = "'" + converter + "' --help 2>/dev/null";
    FILE* help = ::popen(command.c_str(), "r");
    if (help == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, help))
        text.append(buffer, count);
    ::pclose(help);
    return text.find("--jobs") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path tools = fs::canonical("/proc/self/exe").parent_path();
    std::string converter = (tools.parent_path() / "bin" / "delimora-convert").string();
    fs::path base = fs::temp_directory_path();
    const fs::path tmpfs = "/dev/shm";
    int repeat = 5;
    bool quick = false;
    std::string only;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--converter" && index + 1 < argc)
            converter = argv[++index];
        else if (argument == "--work" && index + 1 < argc)
            base = argv[++index];
        else if (argument == "--repeat" && index + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++index]));
        else if (argument == "--quick")
            quick = true;
        else if (argument == "--only" && index + 1 < argc)
            only = argv[++index];
        else {
            std::fputs(
                "usage: runbench [--converter PATH] [--work FOLDER] [--repeat N] [--quick] [--only TEXT]\n",
                stderr);
            return 2;
        }
    }
    const auto makeFolder = [](const fs::path& in) {
        std::string pattern = (in / "delimora-bench-XXXXXX").string();
        return ::mkdtemp(pattern.data()) == nullptr ? fs::path() : fs::path(pattern);
    };
    const fs::path folder = makeFolder(base);
    if (folder.empty()) {
        std::perror("runbench");
        return 1;
    }
    const fs::path tmpfsFolder = haveTmpfs(tmpfs) ? makeFolder(tmpfs) : fs::path();

    std::vector<Case> cases = {
        {"10 MB", 1, 10'000'000, 2},
        {"100 MB", 1, 100'000'000, 1.3, 0, {}, {}, 8},
        {"1 GiB", 1, 1ull << 30, 1.3, 0, {}, {}, 8},
    };
    // The small files: listed with -o, and as a folder with the results beside them; on the
    // benchmark's folder and on a tmpfs.
    for (const bool onTmpfs : {false, true}) {
        if (onTmpfs && tmpfsFolder.empty())
            continue;
        for (const Layout layout : {Layout::Listed, Layout::Beside}) {
            for (const int jobs : {0, 1, 2}) {
                std::string name = "10000 x 2 KB";
                name += layout == Layout::Listed ? " -o" : " dir";
                if (jobs > 0)
                    name += " -j " + std::to_string(jobs);
                if (onTmpfs)
                    name += " shm";
                cases.push_back({name, 10000, 2048, jobs == 2 ? 0 : 1.5, jobs, {}, {}, 64, layout, onTmpfs});
            }
        }
    }
    // The options of real-world files, each against the plain mode: --quoted on the input above
    // (no quoted field in it), on one where every field is quoted, UTF-16 input, and the cost of
    // reading every output back. One line of 100 MB: a single value, and a header of short names
    // (column names are held once: at most twice the line).
    const std::vector<Case> more = {
        {"100 MB quoted", 1, 100'000'000, 0, 0, {"--quoted"}},
        {"100 MB all \"\"", 1, 100'000'000, 0, 0, {"--quoted"}, "--quoted"},
        {"100 MB UTF-16", 1, 100'000'000, 0, 0, {}, "--utf16"},
        {"100 MB verify", 1, 100'000'000, 0, 0, {"--verify"}},
        {"100 MB --encoding utf-8", 1, 100'000'000, 0, 0, {"--encoding", "utf-8"}},
        {"100 MB gz", 1, 100'000'000, 0, 0, {}, {}, 64, Layout::Listed, false, true},
        {"100 MB field", 1, 100'000'000, 0, 0, {}, "--long-field"},
        {"100 MB header", 1, 100'000'000, 0, 0, {}, "--long-header", 2 * 100'000'000 / 1048576.0},
    };
    cases.insert(cases.end(), more.begin(), more.end());

    const bool hasJobs = acceptsJobs(converter);
    std::printf("median of %d runs (1 GiB: of up to 3); floor = one process reading each input and writing "
                "each result's size, 1 MiB a call; cpu s = processor time (user + system, all threads)\n",
                repeat);
    std::printf(
        "small files: \"-o\" lists them, \"dir\" names their folder (results beside them), \"shm\" on %s\n\n",
        tmpfsFolder.empty() ? "(no tmpfs)" : tmpfs.c_str());
    std::printf(
        "| case                       |  input MB | output MB | convert s | floor s | ratio to floor | "
        "cpu s  | floor cpu s | MB/s    | peak MiB       |\n");
    std::printf(
        "|----------------------------|-----------|-----------|-----------|---------|----------------|-"
        "-------|-------------|---------|----------------|\n");
    bool ok = true;
    std::map<std::string, Outcome> outcomes;
    for (const Case& c : cases) {
        if ((quick && c.bytesPerFile >= (1ull << 30)) || c.name.find(only) == std::string::npos)
            continue;
        if (c.jobs > 0 && !hasJobs) {
            std::printf("| %-26s | (the converter has no -j option) |\n", c.name.c_str());
            continue;
        }
        const fs::path work = (c.onTmpfs ? tmpfsFolder : folder) / "case";
        ok = runCase(c, work, tools, converter, c.bytesPerFile >= (1ull << 30) ? std::min(repeat, 3) : repeat,
                     outcomes[c.name]) &&
             ok;
    }
    std::printf("\n");
    // Two jobs against one on the small files: the second core must pay.
    for (const auto& [name, outcome] : outcomes) {
        const std::size_t at = name.find(" -j 2");
        if (at == std::string::npos)
            continue;
        const auto one = outcomes.find(name.substr(0, at) + " -j 1" + name.substr(at + 5));
        if (one != outcomes.end() && one->second.seconds > 0)
            std::printf("%s: %.2f times the time of -j 1 (<= 0.8)\n", name.c_str(),
                        outcome.seconds / one->second.seconds);
    }
    // The options against the plain mode's time on the same text.
    const auto plain = outcomes.find("100 MB");
    if (plain != outcomes.end() && plain->second.seconds > 0) {
        const std::pair<const char*, double> limits[] = {{"100 MB quoted", 1.1},
                                                         {"100 MB all \"\"", 1.1},
                                                         {"100 MB UTF-16", 2},
                                                         {"100 MB verify", 6},
                                                         {"100 MB --encoding utf-8", 0}};
        for (const auto& [name, limit] : limits) {
            if (const auto other = outcomes.find(name); other != outcomes.end())
                std::printf("%s: %.2f times the plain mode's time%s\n", name,
                            other->second.seconds / plain->second.seconds,
                            limit > 0 ? (" (<= " + std::to_string(limit).substr(0, 3) + ")").c_str() : "");
        }
    }
    // Compressed input against what decompressing it alone takes.
    for (const auto& [name, outcome] : outcomes) {
        if (outcome.zcatSeconds > 0)
            std::printf("%s: %.3f s, zcat of the same file %.3f s: %.2f times\n", name.c_str(),
                        outcome.seconds, outcome.zcatSeconds, outcome.seconds / outcome.zcatSeconds);
    }
    fs::remove_all(folder);
    if (!tmpfsFolder.empty())
        fs::remove_all(tmpfsFolder);
    return ok ? 0 : 1;
}
