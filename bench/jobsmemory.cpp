// Measures the converter's peak memory over many small files with one job and with two: the
// jobs' memory must not grow with the number of files, so -j 2 stays within a few MiB of twice
// -j 1 whatever the count. Also measures a large --quoted file whose first line opens a quote
// that runs on (the first record is then the whole file). Inputs are generated into a temporary
// folder and removed at the end.
//
//   jobsmemory [--converter PATH] [--work FOLDER] [--counts 1000,20000,200000] [--quoted-mb N]
//
// --counts 0 leaves out the small files, --quoted-mb 0 (the default) the quoted file.

#include "childprocess.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Measurement {
    long peakKilobytes = 0;
    int exitCode = 0;
};

// Runs the converter with its standard output and error going to /dev/null.
Measurement measure(const std::vector<std::string>& command)
{
    rusage usage{};
    const int exitCode = delimora::bench::runQuietly(command, true, usage);
    return {usage.ru_maxrss, exitCode};
}

// `count` files of a few lines each, a thousand a folder, with names no two share (so that their
// results do not meet in one output folder).
void writeSmallFiles(const fs::path& root, int count)
{
    std::string text = "id,name,amount,note\n";
    for (int row = 0; row < 8; ++row)
        text += std::to_string(row) + ",name " + std::to_string(row) + "," + std::to_string(row * 37) +
                ",a note\n";
    for (int index = 0; index < count; ++index) {
        const fs::path folder = root / ("d" + std::to_string(index / 1000));
        if (index % 1000 == 0)
            fs::create_directories(folder);
        const std::string path = (folder / ("f" + std::to_string(index) + ".csv")).string();
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0 || ::write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            std::perror(path.c_str());
            std::exit(1);
        }
        ::close(file);
    }
}

std::string mebibytes(long kilobytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kilobytes) / 1024);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string converter = fs::path(argv[0]).parent_path().parent_path() / "bin" / "delimora-convert";
    std::string work = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    std::vector<int> counts = {1000, 20000, 200000};
    int quotedMegabytes = 0;
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string option = argv[index];
        const std::string value = argv[index + 1];
        if (option == "--converter") {
            converter = value;
        } else if (option == "--work") {
            work = value;
        } else if (option == "--counts") {
            counts.clear();
            for (std::size_t at = 0; at < value.size();) {
                const std::size_t end = std::min(value.find(',', at), value.size());
                if (const int count = std::atoi(value.substr(at, end - at).c_str()); count > 0)
                    counts.push_back(count);
                at = end + 1;
            }
        } else if (option == "--quoted-mb") {
            quotedMegabytes = std::atoi(value.c_str());
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    const fs::path root = fs::path(work) / ("delimora-jobsmemory-" + std::to_string(::getpid()));
    fs::create_directories(root);
    int failures = 0;

    if (!counts.empty()) {
        std::printf("%-8s %-9s %10s %10s %14s   (peak resident MiB; allowed: -j 2 <= 2 x -j 1 + 4)\n",
                    "files", "report", "-j 1", "-j 2", "2 x -j 1 - -j 2");
    }
    for (const int count : counts) {
        const fs::path inputs = root / ("in" + std::to_string(count));
        writeSmallFiles(inputs, count);
        for (const bool report : {false, true}) {
            long peak[3] = {};
            for (const int jobs : {1, 2}) {
                const fs::path output = root / ("out" + std::to_string(count) + "-" + std::to_string(jobs));
                fs::create_directories(output);
                std::vector<std::string> command = {converter, "-q",           "-j", std::to_string(jobs),
                                                    "-o",      output.string()};
                if (report)
                    command.insert(command.end(), {"--report", (root / "report.jsonl").string()});
                command.push_back(inputs.string());
                const Measurement measured = measure(command);
                if (measured.exitCode != 0) {
                    std::fprintf(stderr, "the converter ended with %d (%d files, -j %d)\n", measured.exitCode,
                                 count, jobs);
                    ++failures;
                }
                peak[jobs] = measured.peakKilobytes;
                fs::remove_all(output);
            }
            const long margin = 2 * peak[1] - peak[2];
            const bool within = peak[2] <= 2 * peak[1] + 4 * 1024;
            std::printf("%-8d %-9s %10s %10s %14s%s\n", count, report ? "--report" : "",
                        mebibytes(peak[1]).c_str(), mebibytes(peak[2]).c_str(), mebibytes(margin).c_str(),
                        within ? "" : "   over");
            std::fflush(stdout);
            failures += within ? 0 : 1;
        }
        fs::remove_all(inputs);
    }

    if (quotedMegabytes > 0) {
        // A quote opens the first line (and never closes), then on the second line instead.
        std::string lines;
        while (lines.size() < (1u << 20))
            lines += "abc,defghij,klmnop,qrstuv,wxyz0123456789\n";
        std::printf("\n%-40s %10s\n", "--quoted, a quote that runs on", "peak MiB");
        for (const bool firstLine : {true, false}) {
            for (const bool header : {true, false}) {
                const fs::path path = root / "quoted.csv";
                std::FILE* file = std::fopen(path.c_str(), "wb");
                std::fputs(firstLine ? "\"name,value\n" : "name,value\n\"", file);
                for (int mebibyte = 0; mebibyte < quotedMegabytes; ++mebibyte)
                    std::fwrite(lines.data(), 1, lines.size(), file);
                std::fclose(file);
                std::vector<std::string> command = {converter, "-q", "--quoted", "--report",
                                                    (root / "report.jsonl").string()};
                if (!header)
                    command.push_back("--no-header");
                command.push_back(path.string());
                const Measurement measured = measure(command);
                const std::string name = std::to_string(quotedMegabytes) + " MiB, opens on line " +
                                         (firstLine ? "1" : "2") + (header ? "" : ", --no-header");
                std::printf("%-40s %10s\n", name.c_str(), mebibytes(measured.peakKilobytes).c_str());
                std::fflush(stdout);
                fs::remove(path);
                fs::remove(root / "quoted.xml");
            }
        }
    }
    fs::remove_all(root);
    return failures == 0 ? 0 : 1;
}
