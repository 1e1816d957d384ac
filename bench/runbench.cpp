// Measures the converter against the I/O floor of the same machine, in the same run: reading
// the input with cat, plus writing files of the outputs' sizes. Inputs are generated into a
// temporary folder and removed at the end.
//
//   runbench [--converter PATH] [--work FOLDER] [--repeat N] [--quick] [--only TEXT]
//
// --quick leaves out the 1 GiB case; --only runs the cases whose name holds TEXT. A case with
// jobs runs only when the converter has the -j option.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Measurement {
    double seconds = 0;
    long peakKilobytes = 0;
    int exitCode = 0;
};

// Runs a program with standard output going to /dev/null and measures its time and peak memory.
Measurement measure(const std::vector<std::string>& command)
{
    ::sync();  // the previous step's writes must not slow this one down
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measurement result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKilobytes = usage.ru_maxrss;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::uint64_t folderBytes(const fs::path& folder)
{
    std::uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        total += entry.file_size();
    return total;
}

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
};

// Runs one case and prints its line; `seconds` receives the converter's best time.
bool runCase(const Case& c, const fs::path& work, const fs::path& tools, const std::string& converter,
             int repeat, double& seconds)
{
    const fs::path in = work / "in";
    const fs::path out = work / "out";
    const fs::path floor = work / "floor";
    fs::remove_all(work);
    fs::create_directories(in);
    std::vector<std::string> inputs;
    if (c.files == 1) {
        inputs.push_back((in / "data.csv").string());
        if (c.style.empty())
            measure({(tools / "gencsv").string(), inputs[0], std::to_string(c.bytesPerFile)});
        else
            measure({(tools / "gencsv").string(), c.style, inputs[0], std::to_string(c.bytesPerFile)});
    } else {
        measure({(tools / "gencsv").string(), "--files", in.string(), std::to_string(c.files),
                 std::to_string(c.bytesPerFile)});
        for (const auto& entry : fs::directory_iterator(in))
            inputs.push_back(entry.path().string());
        std::sort(inputs.begin(), inputs.end());
    }
    const std::uint64_t inputBytes = folderBytes(in);

    std::vector<std::string> cat = {"cat"};
    cat.insert(cat.end(), inputs.begin(), inputs.end());
    std::vector<std::string> convert = {converter, "-q", "-o", out.string()};
    if (c.jobs > 0) {
        convert.push_back("-j");
        convert.push_back(std::to_string(c.jobs));
    }
    convert.insert(convert.end(), c.options.begin(), c.options.end());
    convert.insert(convert.end(), inputs.begin(), inputs.end());
    measure(cat);  // the inputs are read once before timing, as the page cache would hold them

    Measurement best{1e9, 0, 0}, bestRead{1e9, 0, 0}, bestWrite{1e9, 0, 0};
    std::uint64_t outputBytes = 0;
    for (int round = 0; round < repeat; ++round) {
        fs::remove_all(out);
        fs::remove_all(floor);
        fs::create_directories(out);
        fs::create_directories(floor);
        const Measurement read = measure(cat);
        const Measurement conversion = measure(convert);
        if (conversion.exitCode != 0) {
            std::fprintf(stderr, "runbench: the converter failed (%d) on %s\n", conversion.exitCode,
                         c.name.c_str());
            return false;
        }
        outputBytes = folderBytes(out);
        const Measurement write = measure({(tools / "writefill").string(), out.string(), floor.string()});
        bestRead.seconds = std::min(bestRead.seconds, read.seconds);
        bestWrite.seconds = std::min(bestWrite.seconds, write.seconds);
        if (conversion.seconds < best.seconds)
            best.seconds = conversion.seconds;
        best.peakKilobytes = std::max(best.peakKilobytes, conversion.peakKilobytes);
    }
    seconds = best.seconds;
    const double floorSeconds = bestRead.seconds + bestWrite.seconds;
    const double ratio = best.seconds / floorSeconds;
    const double megabytes = static_cast<double>(inputBytes) / 1e6;
    // The long-line cases have no time target: memory is what they measure. The options of
    // real-world files are measured against the plain mode (below the table).
    char target[32] = "";
    if (c.targetRatio > 0)
        std::snprintf(target, sizeof target, "(<= %.1f)", c.targetRatio);
    std::printf("| %-18s | %9.1f | %9.1f | %8.3f | %8.3f | %8.3f | %5.2f %-8s | %7.1f | %6.1f (<= %.0f) |\n",
                c.name.c_str(), megabytes, static_cast<double>(outputBytes) / 1e6, best.seconds,
                bestRead.seconds, bestWrite.seconds, ratio, target, megabytes / best.seconds,
                static_cast<double>(best.peakKilobytes) / 1024, c.peakTargetMiB);
    std::fflush(stdout);
    fs::remove_all(work);
    return true;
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
    int repeat = 3;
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
    std::string pattern = (base / "delimora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("runbench");
        return 1;
    }
    const fs::path work = fs::path(pattern) / "case";

    const std::vector<Case> cases = {
        {"10 MB", 1, 10'000'000, 2},
        {"100 MB", 1, 100'000'000, 1.2},
        {"1 GiB", 1, 1ull << 30, 1.2},
        {"10000 x 2 KB", 10000, 2048, 1.3},
        {"10000 x 2 KB -j 1", 10000, 2048, 1.3, 1},
        {"10000 x 2 KB -j 2", 10000, 2048, 1.0, 2},
        // The options of real-world files, each against the same floor: --quoted on the input
        // above (no quoted field in it), on one where every field is quoted, UTF-16 input, and
        // the cost of reading every output back.
        {"100 MB quoted", 1, 100'000'000, 0, 0, {"--quoted"}},
        {"100 MB all \"\"", 1, 100'000'000, 0, 0, {"--quoted"}, "--quoted"},
        {"100 MB UTF-16", 1, 100'000'000, 0, 0, {}, "--utf16"},
        {"100 MB verify", 1, 100'000'000, 0, 0, {"--verify"}},
        // One line of 100 MB: a single value, and a header of short names (column names are held
        // once: at most twice the line).
        {"100 MB field", 1, 100'000'000, 0, 0, {}, "--long-field"},
        {"100 MB header", 1, 100'000'000, 0, 0, {}, "--long-header", 2 * 100'000'000 / 1048576.0},
    };
    const bool hasJobs = acceptsJobs(converter);
    std::printf("best of %d runs; floor = cat of the input + writing files of the output's size\n\n", repeat);
    std::printf(
        "| case               |  input MB | output MB | convert s | read s | write s | ratio to floor | "
        "MB/s | peak MiB        |\n");
    std::printf(
        "|--------------------|-----------|-----------|-----------|--------|---------|----------------|---"
        "---|-----------------|\n");
    bool ok = true;
    std::map<std::string, double> seconds;
    for (const Case& c : cases) {
        if ((quick && c.bytesPerFile >= (1ull << 30)) || c.name.find(only) == std::string::npos)
            continue;
        if (c.jobs > 0 && !hasJobs) {
            std::printf("| %-18s | (the converter has no -j option) |\n", c.name.c_str());
            continue;
        }
        ok = runCase(c, work, tools, converter, c.bytesPerFile >= (1ull << 30) ? std::min(repeat, 2) : repeat,
                     seconds[c.name]) &&
             ok;
    }
    // --quoted on the plain input must keep 70% of the plain mode's throughput; with every field
    // quoted it must stay within twice the plain mode's time.
    const auto plain = seconds.find("100 MB");
    if (plain != seconds.end() && plain->second > 0) {
        if (const auto quoted = seconds.find("100 MB quoted"); quoted != seconds.end())
            std::printf("\n--quoted on the 100 MB input: %.0f%% of the plain mode's throughput (>= 70%%)\n",
                        100 * plain->second / quoted->second);
        if (const auto all = seconds.find("100 MB all \"\""); all != seconds.end())
            std::printf("every field quoted: %.2f times the plain mode's time (<= 2.0)\n",
                        all->second / plain->second);
    }
    fs::remove_all(pattern);
    return ok ? 0 : 1;
}
