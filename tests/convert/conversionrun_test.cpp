/*
 * Drives whole conversion runs against a real temporary folder and checks what a user would see:
 * the output files, the dialog texts in order, the progress values and texts, the mouse pointer
 * and the run's summary counts. Each test fills a fake file list, calls convertAll, and reads the
 * results from disk and from the fakes. Wrapping file systems stand in for a full disk, standard
 * streams and running out of memory. Fake events let a test act in the middle of a run, such as
 * pressing again, editing the list or changing options, and then check how the run copes.
 */
#include "convert/conversionrun.h"

#include "convert/transform.h"
#include "convert/windowwords.h"

#include "platform/constants.h"
#include "platform/guarded.h"
#include "platform/posix/posixfilesystem.h"

#include "fakes/fakeplatform.h"
#include "fakes/forwardingfilesystem.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"
#include "fakes/xmlcheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace delimora {
namespace {

using test::exists;
using test::readFile;

// Builds the full text of the warning the run shows for a failed file: the description, the step
// number where it failed, and a fixed line about reporting the message. The parts are joined with
// "\r\n" and then "\r\r".
std::string applicationError(const std::string& description, int step)
{
    return description + "\r\nin Delimora2021/08/31.Form1.PushButton7_Click at line " + std::to_string(step) +
           "\r\rPlease email screenshot of this message to " + std::string(kSupportAddress);
}

// The real file system, but writes fail once `failAfter` bytes went through (a full disk).
class FailingWrites final : public fake::ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;

    using ForwardingFileSystem::createReplacing;
    // Each output gets its own budget, copied from failAfter at the moment it is created. Changing
    // failAfter later does not affect files that are already open. Every new file starts with the
    // full allowance.
    std::unique_ptr<OutputFile> createReplacing(const std::string& path,
                                                const std::optional<FileIdentity>& input) override
    {
        // Counts down the bytes it lets through. A write that would go past what is left throws
        // before anything reaches the real file.
        class Output final : public OutputFile {
        public:
            Output(std::unique_ptr<OutputFile> real, std::size_t budget, std::string path)
                : m_real(std::move(real))
                , m_budget(budget)
                , m_path(std::move(path))
            {
            }
            void write(std::string_view bytes) override
            {
                // The check is strict, so the budget can be used up exactly. With a budget of 10,
                // writes of 6 and then 4 succeed, and a following 1-byte write fails.
                if (bytes.size() > m_budget)
                    throw Failure(error::kDiskFull, m_path);
                m_budget -= bytes.size();
                m_real->write(bytes);
            }
            // Only forwards, so a failed run never commits, and the test can check that no partial
            // result is left.
            void commit() override { m_real->commit(); }

        private:
            std::unique_ptr<OutputFile> m_real;
            std::size_t m_budget;
            std::string m_path;
        };
        auto real = ForwardingFileSystem::createReplacing(path, input);
        // A refusal from the wrapped file system passes through unchanged rather than being
        // wrapped.
        if (!real)
            return nullptr;
        return std::make_unique<Output>(std::move(real), failAfter, path);
    }

    // The starting budget for each new output. SetUp raises it to the largest size_t, so writes
    // fail only in tests that lower it.
    std::size_t failAfter = 0;
};

// Members are built in the order they are declared. fileSystem wraps realFileSystem, reporter and
// words use the fakes above them, and run takes every one of them. For that reason run must stay
// last.
class ConversionRunTest : public testing::Test {
protected:
    // Every test starts with an existing out/ folder as the target. Tests that check a missing
    // folder override this.
    ConversionRunTest() { options.folder = folder.makeFolder("out"); }

    // Writes an input file under in/ and puts it on the list.
    std::string addInput(const std::string& name, const std::string& content)
    {
        // Input files live under in/, apart from the out/ folder, so names("out") lists only
        // results.
        const std::string path = folder.write("in/" + name, content);
        list.addItem(path);
        return path;
    }

    std::string output(const std::string& name) const { return folder / ("out/" + name); }

    test::TempFolder folder;
    PosixFileSystem realFileSystem;
    FailingWrites fileSystem{realFileSystem};
    fake::FakeDialogs dialogs;
    MessageBoxFailureReporter reporter{dialogs};
    fake::FakeEventPump events;
    fake::FakeFileList list;
    fake::FakeOptions options;
    fake::FakeProgress progress;
    fake::FakePointer pointer;
    WindowRunWords words{dialogs, progress};
    ConversionRun run{ConversionPlatform{fileSystem, words, reporter, events, list, options, pointer}};

    // Sets the largest size_t as the budget, so no test hits a full disk unless it asks for one.
    void SetUp() override { fileSystem.failAfter = static_cast<std::size_t>(-1); }
};

TEST_F(ConversionRunTest, ConvertsEveryEntryWithProgressPointerAndDone)
{
    for (const char* name : {"a.txt", "b.csv", "c.txt", "d.txt"})
        addInput(name, "name,age\r\nAnn,31\r\nBob,47\r\n");
    std::vector<Pointer> pointerAtYields;
    // Records the pointer at each yield. Returning false here and in other tests keeps the yields
    // from doing anything else.
    events.onYield = [&](int) {
        pointerAtYields.push_back(pointer.current);
        return false;
    };

    run.convertAll();

    for (const char* name : {"a.xml", "b.xml", "c.xml", "d.xml"}) {
        EXPECT_EQ(readFile(output(name)),
                  "<XML>\r\n <row>\r\n  <name>Ann</name>\r\n  <age>31</age>\r\n </row>\r\n"
                  " <row>\r\n  <name>Bob</name>\r\n  <age>47</age>\r\n </row>\r\n</XML>");
    }
    // Each file: the share of files reached, then the progress within the file up to 100.
    EXPECT_EQ(progress.values, (std::vector<double>{25, 100, 50, 100, 75, 100, 100, 0}));
    EXPECT_EQ(progress.texts,
              (std::vector<std::string>{"Processing: a.txt", "Processing: b.csv", "Processing: c.txt",
                                        "Processing: d.txt", "Progress Bar"}));
    // Four files give eight yields, and the pointer is the hourglass at every one of them. It is
    // back to the default once the run ends.
    EXPECT_EQ(pointerAtYields, std::vector<Pointer>(8, Pointer::Hourglass));
    EXPECT_EQ(pointer.current, Pointer::Default);
    EXPECT_EQ(pointer.history.front(), Pointer::Hourglass);
    // A clean run shows exactly one dialog: a plain "Done." with the application title, no icon
    // and an OK button.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Done.");
    EXPECT_EQ(dialogs.messages[0].caption, dialogs.applicationTitle());
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(run.converting());
    EXPECT_EQ(run.lastSummary().converted, 4);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(folder.names("out"), (std::vector<std::string>{"a.xml", "b.xml", "c.xml", "d.xml"}));
}

TEST_F(ConversionRunTest, EmptyListIsRefusedAndALaterPressWorks)
{
    // Refused before the run begins: there are no progress values and the pointer never changes.
    run.convertAll();
    EXPECT_EQ(dialogs.messageTexts(), std::vector<std::string>{"No files added."});
    EXPECT_TRUE(progress.values.empty());
    EXPECT_TRUE(pointer.history.empty());
    EXPECT_FALSE(run.converting());

    // The refusal leaves the run idle, so the next press converts normally.
    addInput("a.txt", "x\n1");
    run.convertAll();
    EXPECT_EQ(dialogs.messageTexts(), (std::vector<std::string>{"No files added.", "Done."}));
    EXPECT_TRUE(exists(output("a.xml")));
}

// One output-folder setting and whether the run should refuse it.
struct FolderCase {
    const char* name;
    std::string folderText;  // "$" stands for the temporary folder
    bool besideOriginal;
    bool refused;
};

using delimora::PrintTo;

class OutputFolderCheck : public ConversionRunTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(OutputFolderCheck, RefusesAFolderThatDoesNotExist)
{
    const auto& c = GetParam();
    folder.write("file.txt", "not a folder");
    // Replaces a leading "$" with the temporary folder, so "$/missing" becomes that folder's path
    // plus "/missing". The empty text has no "$" and stays empty.
    options.folder = c.folderText.starts_with("$") ? folder.path() + c.folderText.substr(1) : c.folderText;
    // Writing beside the original turns off the folder option. The folder text is then not
    // checked, even when it names nothing.
    options.toFolder = !c.besideOriginal;
    options.besideOriginal = c.besideOriginal;
    const std::string input = addInput("a.txt", "x\n1");

    run.convertAll();

    if (c.refused) {
        EXPECT_EQ(dialogs.messageTexts(),
                  std::vector<std::string>{"Folder does not exist. Please select another folder."});
        // A refused run writes nothing into in/ and never shows the hourglass, so the check comes
        // before any file is touched.
        EXPECT_EQ(folder.names("in"), std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(pointer.history.empty());
    } else {
        EXPECT_EQ(dialogs.messageTexts(), std::vector<std::string>{"Done."});
    }
    EXPECT_FALSE(run.converting());
}

INSTANTIATE_TEST_SUITE_P(Folders, OutputFolderCheck,
                         testing::Values(FolderCase{"MissingFolder", "$/missing", false, true},
                                         FolderCase{"EmptyText", "", false, true},
                                         FolderCase{"TextNamesAFile", "$/file.txt", false, true},
                                         FolderCase{"ExistingFolder", "$/out", false, false},
                                         FolderCase{"BesideOriginalIgnoresTheFolder", "$/missing", true,
                                                    false}),
                         test::CaseName());

struct NameCase {
    const char* name;
    const char* input;
    const char* output;
};

class OutputNames : public testing::TestWithParam<NameCase> {};

// Any compression suffix, in any letter case, is dropped first, and then the last extension is
// replaced. For example, "orders.csv.gz" loses ".gz" to become "orders.csv", which ends as
// "orders.xml".
TEST_P(OutputNames, ReplaceOnlyTheLastExtension)
{
    EXPECT_EQ(outputNameFor(GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputNames,
    testing::Values(NameCase{"Simple", "data.txt", "data.xml"},
                    NameCase{"SeveralDots", "report.final.csv", "report.final.xml"},
                    NameCase{"TrailingDot", "a.", "a.xml"}, NameCase{"OnlyAnExtension", ".txt", ".xml"},
                    NameCase{"NoDotKeepsTheWholeName", "README", "README.xml"},
                    NameCase{"CompressedDropsItsSuffixFirst", "orders.csv.gz", "orders.xml"},
                    NameCase{"CompressionSuffixInAnyCase", "data.tsv.ZST", "data.xml"},
                    NameCase{"CompressedWithoutInnerExtension", "log.xz", "log.xml"},
                    NameCase{"OnlyACompressionSuffix", ".bz2", ".xml"}),
    test::CaseName());

TEST_F(ConversionRunTest, OutputGoesToTheFolderWithOrWithoutTrailingSeparatorOrBesideTheInput)
{
    const std::string input = addInput("report.final.csv", "x\n1");
    const std::string outFolder = options.folder;
    // The three texts name the same folder, so all three runs write the same single file.
    for (const std::string& text : {outFolder, outFolder + "/", outFolder + "//"}) {
        options.folder = text;
        run.convertAll();
    }
    EXPECT_EQ(folder.names("out"), std::vector<std::string>{"report.final.xml"});

    options.toFolder = false;
    options.besideOriginal = true;
    run.convertAll();
    // Beside the original, the result goes into in/ next to its input.
    EXPECT_EQ(folder.names("in"), (std::vector<std::string>{"report.final.csv", "report.final.xml"}));
    EXPECT_EQ(dialogs.messageTexts(), std::vector<std::string>(4, "Done."));
}

TEST_F(ConversionRunTest, ExistingOutputIsReplacedWithoutAQuestion)
{
    // The old file is longer than the new result. Comparing the whole file shows it was replaced
    // and not overwritten in part.
    folder.write("out/a.xml", std::string(10000, 'o'));
    folder.write("other/a.txt", "from,other\n3,4");
    addInput("a.txt", "x\n1");
    list.addItem(folder / "other/a.txt");
    run.convertAll();
    // The second entry of the same name replaced the first one's output, and the run says so.
    EXPECT_EQ(readFile(output("a.xml")),
              "<XML>\r\n <row>\r\n  <from>3</from>\r\n  <other>4</other>\r\n </row>\r\n</XML>");
    ASSERT_EQ(dialogs.messageTexts().size(), 2u);
    // The note about the replaced result comes before "Done.", in its own dialog.
    EXPECT_NE(dialogs.messageTexts()[0].find("the result of " + (folder / "in/a.txt") +
                                             " was replaced by the result of " + (folder / "other/a.txt")),
              std::string::npos);
    EXPECT_EQ(dialogs.messageTexts()[1], "Done.");
}

TEST_F(ConversionRunTest, MissingInputIsReportedOnceAndGivesNoOutput)
{
    addInput("a.txt", "x\n1");
    list.addItem(folder / "in/missing.txt");
    list.addItem(folder / "nowhere/gone.txt");
    addInput("c.txt", "x\n3");
    folder.write("out/missing.xml", "previous result");

    run.convertAll();

    // A missing file and a missing folder get different descriptions. Both are reported under step
    // 188, and the run goes on to the next entry.
    EXPECT_EQ(dialogs.messageTexts(),
              (std::vector<std::string>{
                  applicationError("File not found: " + (folder / "in/missing.txt"), 188),
                  applicationError("Path not found: " + (folder / "nowhere/gone.txt"), 188), "Done."}));
    EXPECT_EQ(dialogs.messages[0].caption, "Application Error");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    // A failed entry leaves an old result of the same name untouched.
    EXPECT_EQ(readFile(output("missing.xml")), "previous result");
    EXPECT_FALSE(exists(output("gone.xml")));
    EXPECT_TRUE(exists(output("a.xml")));
    EXPECT_TRUE(exists(output("c.xml")));
    EXPECT_EQ(run.lastSummary().converted, 2);
    EXPECT_EQ(run.lastSummary().failed, 2);
}

TEST_F(ConversionRunTest, FailedWriteIsReportedAndLeavesNothingBehind)
{
    folder.write("out/big.xml", "previous result");
    std::string content = "v\n";
    // About 100,000 lines of "value number N" become far more than 1 MiB of XML. The small file
    // fits well within its own fresh budget.
    for (int line = 0; line < 100000; ++line)
        content += "value number " + std::to_string(line) + "\n";
    addInput("big.txt", content);
    addInput("small.txt", "v\n1");
    // A folder already stands where folder.xml would go, so replacing it fails with an access
    // error and not with a full disk.
    folder.makeFolder("out/folder.xml");
    addInput("folder.txt", "v\n1");
    // 1 << 20 is 1,048,576 bytes for each output file.
    fileSystem.failAfter = 1 << 20;

    run.convertAll();

    // Both failures are reported under step 272, the writing step, and not under the reading step
    // 188.
    EXPECT_EQ(dialogs.messageTexts(),
              (std::vector<std::string>{
                  applicationError("Disk full: " + output("big.xml"), 272),
                  applicationError("Path/File access error: " + output("folder.xml"), 272), "Done."}));
    // The failed write leaves the previous result in place.
    EXPECT_EQ(readFile(output("big.xml")), "previous result");
    // No temporary file is left beside the outputs.
    EXPECT_EQ(folder.names("out"), (std::vector<std::string>{"big.xml", "folder.xml", "small.xml"}));
    EXPECT_EQ(run.lastSummary().failed, 2);
}

TEST_F(ConversionRunTest, OutputThatWouldReplaceItsInputIsRefused)
{
    options.toFolder = false;
    options.besideOriginal = true;
    // The output of data.xml written beside it would be data.xml itself.
    const std::string input = addInput("data.xml", "v\n1");
    addInput("other.txt", "v\n2");
    // Through a link: the output path is a link to an input.
    folder.write("linked/source.txt", "v\n3");
    // source.xml is a link to source.txt. The output path of source.txt therefore leads back to
    // its own input, so the check compares the files themselves and not just their names.
    ASSERT_EQ(::symlink((folder / "linked/source.txt").c_str(), (folder / "linked/source.xml").c_str()), 0);
    list.addItem(folder / "linked/source.txt");

    run.convertAll();

    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[0].text,
              input + "\r\rwas not converted because its result would replace the original file.");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[0].caption, dialogs.applicationTitle());
    EXPECT_EQ(dialogs.messages[1].text, sameFileMessage(folder / "linked/source.txt"));
    EXPECT_EQ(dialogs.messages[2].text, "Done.");
    // Neither refused input is changed, and the third entry is still converted.
    EXPECT_EQ(readFile(input), "v\n1");
    EXPECT_EQ(readFile(folder / "linked/source.txt"), "v\n3");
    EXPECT_TRUE(exists(folder / "in/other.xml"));
    EXPECT_EQ(run.lastSummary().refused, 2);
}

// With standard streams taken, the entry "-" is read from and written to "-" itself, whatever
// the output options say, and is never compared with a file of that name; without, it is a file
// named "-" like any other.
class StreamPaths final : public fake::ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::unique_ptr<InputFile> openForReading(const std::string& path) override
    {
        read.push_back(path);
        return ForwardingFileSystem::openForReading(source);
    }
    using ForwardingFileSystem::createReplacing;
    std::unique_ptr<OutputFile> createReplacing(const std::string& path,
                                                const std::optional<FileIdentity>& input) override
    {
        // Every path is one file, so an output compared with its input is always refused.
        if (input)
            return nullptr;
        // Only an output created without an input to compare with gets this far. The test expects
        // that for the "-" entry when standard streams are taken.
        created.push_back(path);
        return ForwardingFileSystem::createReplacing(target, input);
    }
    std::optional<FileIdentity> identity(const std::string& path) const override
    {
        // Every path is one file, so any comparison refuses the entry.
        return path.empty() ? std::nullopt : std::optional<FileIdentity>(FileIdentity{1, 1});
    }
    // Set by the test before the run.
    std::string source, target;
    // The paths the run asked for, in order.
    std::vector<std::string> read, created;
};

// A rerun over a folder finds the results of the run before: they are passed over and
// counted, where a file named one by one is still refused with its message.
TEST_F(ConversionRunTest, ResultsFoundByAFolderScanArePassedOverNamedOnesRefused)
{
    options.toFolder = false;
    options.besideOriginal = true;
    const std::string found = folder.write("in/found.xml", "v\n1");
    const std::string named = addInput("named.xml", "v\n2");
    list.addFoundItem(found);
    list.addFoundItem(folder.write("in/data.csv", "v\n3"));

    run.convertAll();

    // The refusal comes first, then one line counting the entries passed over, then "Done.".
    EXPECT_EQ(dialogs.messageTexts(),
              (std::vector<std::string>{sameFileMessage(named),
                                        "1 file found in a folder was passed over: it is a result of this "
                                        "conversion.",
                                        "Done."}));
    EXPECT_EQ(readFile(found), "v\n1");
    EXPECT_EQ(readFile(named), "v\n2");
    EXPECT_TRUE(exists(folder / "in/data.xml"));
    EXPECT_EQ(run.lastSummary().passedOver, 1);
    EXPECT_EQ(run.lastSummary().refused, 1);
    EXPECT_EQ(run.lastSummary().converted, 1);
}

TEST_F(ConversionRunTest, TheStandardStreamEntryIsReadAndWrittenAsItselfOnlyWhenAsked)
{
    // Each pass uses a fresh run and file list, so the summary counts belong to that pass only.
    for (const bool standardStreams : {true, false}) {
        StreamPaths paths{realFileSystem};
        paths.source = folder.write("in/source.txt", "v\n1\n");
        paths.target = output("target.xml");
        fake::FakeFileList entries;
        entries.addItem("-");
        // Shares the fixture's words, reporter, events, options and pointer, but uses its own file
        // system and list.
        ConversionRun streams{ConversionPlatform{paths, words, reporter, events, entries, options, pointer}};
        streams.setStandardStreams(standardStreams);
        streams.convertAll();
        if (standardStreams) {
            EXPECT_EQ(paths.read, std::vector<std::string>{"-"});
            EXPECT_EQ(paths.created, std::vector<std::string>{"-"});
            EXPECT_EQ(streams.lastSummary().converted, 1);
            // The document equals what convertText makes of the same bytes with the default
            // layout.
            EXPECT_EQ(readFile(paths.target), convertText("v\n1\n", XmlLayout{}));
        } else {
            // Without standard streams, "-" is compared with its output like any file, and because
            // identity makes every path the same file, it is refused.
            EXPECT_TRUE(paths.created.empty());
            EXPECT_EQ(streams.lastSummary().refused, 1);
        }
    }
}

// The refusal comes before anything else the output or the input would fail on.
TEST_F(ConversionRunTest, AnInputThatCouldNotBeReplacedOrReadIsRefusedAsWell)
{
    options.toFolder = false;
    options.besideOriginal = true;
    const std::string readOnly = addInput("locked.xml", "v\n1");
    // The file is made read-only, so replacing it would fail with a permission error if the run
    // got that far.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string pipe = folder / "in/pipe.xml";
    // A FIFO with no writer would block an open for reading. The test finishes only because the
    // refusal comes before the run opens it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    list.addItem(pipe);

    run.convertAll();

    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[0].text, sameFileMessage(readOnly));
    EXPECT_EQ(dialogs.messages[1].text, sameFileMessage(pipe));
    EXPECT_EQ(readFile(readOnly), "v\n1");
    EXPECT_EQ(run.lastSummary().refused, 2);
    // Nothing new appears in in/: no result and no temporary file.
    EXPECT_EQ(folder.names("in"), (std::vector<std::string>{"locked.xml", "pipe.xml"}));
}

TEST_F(ConversionRunTest, SecondPressDuringARunIsIgnored)
{
    addInput("a.txt", "x\n1");
    addInput("b.txt", "x\n2");
    int pressesWhileConverting = 0;
    // Each yield presses again while the run is busy. The inner call must return without starting
    // a second run.
    events.onYield = [&](int) {
        EXPECT_TRUE(run.converting());
        ++pressesWhileConverting;
        run.convertAll();
        return true;
    };
    run.convertAll();
    EXPECT_GT(pressesWhileConverting, 0);
    EXPECT_EQ(dialogs.messageTexts(), std::vector<std::string>{"Done."});
    // Two "Processing" texts and the final "Progress Bar" show that only the first press converted
    // anything.
    EXPECT_EQ(progress.texts.size(), 3u);
    EXPECT_FALSE(run.converting());
}

TEST_F(ConversionRunTest, EntryAddedDuringARunIsNotConverted)
{
    addInput("a.txt", "x\n1");
    addInput("b.txt", "x\n2");
    const std::string late = folder.write("in/late.txt", "x\n3");
    // The first yield comes before any file is taken. The new entry lands in the list but is not
    // converted.
    events.onYield = [&](int count) {
        if (count == 1)
            list.addItem(late);
        return true;
    };
    run.convertAll();
    EXPECT_EQ(folder.names("out"), (std::vector<std::string>{"a.xml", "b.xml"}));
    // The share of files reached counts the new entry.
    EXPECT_DOUBLE_EQ(progress.values.front(), 100.0 / 3);
    EXPECT_EQ(list.count(), 3);
}

TEST_F(ConversionRunTest, AfterAMoveEachPositionConvertsWhatStandsThere)
{
    addInput("a.txt", "x\n1");
    addInput("b.txt", "x\n2");
    addInput("c.txt", "x\n3");
    // The list is numbered from 1. After the move the list reads c, a, b.
    events.onYield = [&](int count) {
        if (count == 2) {  // after the first entry was taken: move "c" to the top
            const std::string moved = list.itemText(3);
            list.removeItem(3);
            list.items.insert(list.items.begin(), moved);
        }
        return true;
    };
    run.convertAll();
    // Position 1 was already done, so the run goes on with position 2 (now a again) and position 3
    // (b). The c entry is never reached.
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"Processing: a.txt", "Processing: a.txt",
                                                        "Processing: b.txt", "Progress Bar"}));
    EXPECT_EQ(folder.names("out"), (std::vector<std::string>{"a.xml", "b.xml"}));
}

// A yield interval of 1 and a 7-byte read block give many yields inside the file. Every fifth
// yield flips the row-tag option halfway through the rows.
TEST_F(ConversionRunTest, RowTagsChangedInsideAFileKeepEveryRowWhole)
{
    std::string content = "a,b\n";
    for (int line = 0; line < 50; ++line)
        content += std::to_string(line) + ",x\n";
    addInput("a.txt", content);
    run.setYieldInterval(1);
    run.setReadBlockSize(7);
    events.onYield = [&](int count) {
        if (count % 5 == 0)
            options.rows = !options.rows;
        return count % 5 == 0;
    };
    run.convertAll();

    EXPECT_GT(events.yields, 150);  // every line and element is a place to yield
    const std::string document = readFile(output("a.xml"));
    std::string error;
    const auto root = test::parseXml(document, &error);
    ASSERT_TRUE(root) << error;
    // Both layouts appear in one document: rows wrapped in a row element, and values written
    // directly under the root.
    EXPECT_NE(document.find(" <row>\r\n  <a>"), std::string::npos);
    EXPECT_NE(document.find("\r\n <a>"), std::string::npos);
    // Every value arrives, whichever layout its row got.
    int values = 0;
    // A child with no children is a bare value, and a wrapped row adds its children. 50 rows of
    // two fields must give 100.
    for (const auto& child : root->children)
        values += child.children.empty() ? 1 : static_cast<int>(child.children.size());
    EXPECT_EQ(values, 100);
}

TEST_F(ConversionRunTest, HeaderOptionIsReadAtTheStartOfEachFile)
{
    addInput("a.txt", "h\n1\n2\n3");
    addInput("b.txt", "h\n1");
    run.setYieldInterval(1);
    events.onYield = [&](int count) {
        // Turns the header option off while the first file is converting. That file keeps its
        // header, and the second file, started afterwards, gets generated column names.
        if (count == 4)  // inside the first file
            options.header = false;
        return true;
    };
    run.convertAll();
    EXPECT_EQ(readFile(output("a.xml")), "<XML>\r\n <row>\r\n  <h>1</h>\r\n </row>\r\n <row>\r\n  "
                                         "<h>2</h>\r\n </row>\r\n <row>\r\n  <h>3</h>\r\n"
                                         " </row>\r\n</XML>");
    EXPECT_EQ(readFile(output("b.xml")),
              "<XML>\r\n <row>\r\n  <header1>h</header1>\r\n </row>\r\n <row>\r\n  <header1>1</header1>\r\n"
              " </row>\r\n</XML>");
}

// A file that changes while it is converted gives a document of neither its old nor its new
// content: it is reported as changed (under the reading step) and the old output stays. One
// replaced under its name between the two passes of the encoding detection is read from the
// file that was opened, whole.
struct InputChange {
    const char* name;
    std::function<void(const test::TempFolder&, const std::string& input)> change;
    bool reported;
};

class InputChanges : public ConversionRunTest, public testing::WithParamInterface<InputChange> {};

TEST_P(InputChanges, DuringReadingAreReportedAndTheOldOutputStays)
{
    // UTF-8 but for the last line: the file is read twice.
    std::string content = "n,v\n";
    for (int line = 0; line < 60; ++line)
        content += std::to_string(line) + ",value\n";
    content += "last,caf\xE9\n";
    // 60 UTF-8 lines followed by one line holding byte E9, which is not valid UTF-8.
    const std::string input = addInput("a.txt", content);
    folder.write("out/a.xml", "previous result");
    run.setYieldInterval(1);
    run.setReadBlockSize(7);
    // Yields 1 and 2 come before the file is opened, the third from inside it.
    events.onYield = [&](int count) {
        // By the third yield the file is open, so the change happens during reading.
        if (count == 3)
            GetParam().change(folder, input);
        return false;
    };
    run.convertAll();

    if (GetParam().reported) {
        EXPECT_EQ(dialogs.messageTexts(),
                  (std::vector<std::string>{applicationError("File changed during reading: " + input, 188),
                                            "Done."}));
        EXPECT_EQ(readFile(output("a.xml")), "previous result");
        EXPECT_EQ(run.lastSummary().failed, 1);
    } else {
        EXPECT_EQ(dialogs.messageTexts(), std::vector<std::string>{"Done."});
        // The file was renamed over the open path, but the run keeps reading the file it opened.
        // The result is the whole of the old content.
        EXPECT_EQ(readFile(output("a.xml")), convertText(content, XmlLayout{}));
    }
    // A reported change leaves no partial output or temporary file in out/.
    EXPECT_EQ(folder.names("out"), std::vector<std::string>{"a.xml"});
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputChanges,
    testing::Values(InputChange{"CutShort",
                                [](const test::TempFolder&, const std::string& input) {
                                    // Cuts the file to 40 bytes, which is shorter than what has
                                    // been read.
                                    ASSERT_EQ(::truncate(input.c_str(), 40), 0);
                                },
                                true},
                    InputChange{"Extended",
                                [](const test::TempFolder&, const std::string& input) {
                                    std::ofstream(input, std::ios::app) << "more,lines\n";
                                },
                                true},
                    InputChange{"ReplacedUnderItsName",
                                [](const test::TempFolder& folder, const std::string& input) {
                                    const std::string other = folder.write("other.txt", "n,v\nother,file\n");
                                    // The rename replaces the name in the folder. On POSIX the
                                    // file the run already opened keeps its content.
                                    ASSERT_EQ(::rename(other.c_str(), input.c_str()), 0);
                                },
                                false}),
    test::CaseName());

TEST_F(ConversionRunTest, ColumnNamesCutToALengthParsersAcceptAreReported)
{
    // A name of 60,000 bytes is over the limit and is cut to 50,000. fine.txt has exactly 50,000
    // bytes and is not reported, so the limit is inclusive.
    const std::string one = addInput("one.txt", std::string(60000, 'a') + ",b\n1,2");
    const std::string two =
        addInput("two.txt", "a," + std::string(50001, 'b') + "," + std::string(50001, 'c') + "\n1");
    addInput("fine.txt", std::string(50000, 'a') + "\n1");

    run.convertAll();

    EXPECT_EQ(dialogs.messageTexts(),
              (std::vector<std::string>{one + "\r\rhas a column name longer than XML parsers accept (column "
                                              "1); it was cut to 50,000 bytes.",
                                        two + "\r\rhas 2 column names longer than XML parsers accept (the "
                                              "first in column 2); they were cut "
                                              "to 50,000 bytes.",
                                        "Done."}));
    EXPECT_EQ(run.lastSummary().converted, 3);
    for (const char* name : {"one.xml", "two.xml", "fine.xml"}) {
        std::string error;
        // Each output, including those with cut names, must still parse as XML.
        EXPECT_TRUE(test::parseXmlFile(output(name), &error)) << name << ": " << error;
    }
}

// The window tells a run's notes with its "Done." only: a run that never got that far (it was
// ended by a failure outside its steps) leaves nothing for the next run to tell.
TEST(WindowRunWords, ARunToldNothingOfTheNotesOfAnEarlierOne)
{
    fake::FakeDialogs dialogs;
    fake::FakeProgress progress;
    WindowRunWords words(dialogs, progress);
    FileNote note;
    note.kind = FileNote::Kind::LongValues;
    note.input = "/in/a.csv";
    note.values = 1;
    RunEvent told(RunEvent::Kind::Note, note.input);
    told.note = &note;
    // The first run is noted but never finished. The second run starts, so its "Done." must not
    // carry the earlier note.
    words.happened(RunEvent(RunEvent::Kind::Started));
    words.happened(told);
    words.happened(RunEvent(RunEvent::Kind::Started));
    words.happened(RunEvent(RunEvent::Kind::Finished));
    EXPECT_EQ(dialogs.messageTexts(), std::vector<std::string>{"Done."});
}

// The later of two entries with one result wins, as it always did; the run says so, and what
// it left out, in one message before "Done.".
TEST_F(ConversionRunTest, EndsWithOneMessageOnValuesLeftOutAndResultsReplaced)
{
    const std::string first = addInput("d1/a.csv", "name,age\n\"Smith, John\",42\nAnn,31\n");
    addInput("fine.csv", "a,b\n1,2\n");
    const std::string second = addInput("d2/a.csv", "a,b\n1,2,3\n");

    run.convertAll();

    // Both a.csv files map to out/a.xml, and the later one's document is what remains.
    EXPECT_EQ(readFile(output("a.xml")), convertText("a,b\n1,2,3\n", XmlLayout{}));
    EXPECT_EQ(
        dialogs.messageTexts(),
        (std::vector<std::string>{
            "Values were left out of 2 files: rows with more fields than there are columns.\r" + first +
                " (1 row, line 2)\r" + second +
                " (1 row, line 2)\r\r"
                "Fields of some of these files begin with a quotation mark: tick \"Quoted fields\" and "
                "convert them again.\r\r"
                "1 result was replaced by the result of a later file of the same name:\r" +
                output("a.xml") + ": the result of " + first + " was replaced by the result of " + second,
            "Done."}));
    EXPECT_EQ(run.lastSummary().converted, 3);

    // Each run starts afresh: the same list again replaces the same result again, and tells it once.
    dialogs.messages.clear();
    // With only the second file there is nothing to replace. Its left-out row is still reported,
    // so there are two dialogs, and neither mentions a replacement.
    list.items = {second};
    run.convertAll();
    EXPECT_EQ(dialogs.messageTexts().size(), 2u);
    EXPECT_EQ(dialogs.messageTexts()[0].find("replaced"), std::string::npos);
}

// Memory that runs out while a file is converted (on either thread) is reported as such for
// that file; its old output stays and no partial one is left behind.
TEST_F(ConversionRunTest, RunningOutOfMemoryIsReportedAndLeavesNothingBehind)
{
    class OutOfMemoryReads final : public fake::ForwardingFileSystem {
    public:
        using ForwardingFileSystem::ForwardingFileSystem;
        // Every input opened through here throws std::bad_alloc on its 41st read. The count starts
        // again for each file opened.
        std::unique_ptr<InputFile> openForReading(const std::string& path) override
        {
            class Input final : public InputFile {
            public:
                explicit Input(std::unique_ptr<InputFile> real)
                    : m_real(std::move(real))
                {
                }
                std::size_t read(char* buffer, std::size_t capacity) override
                {
                    if (++m_reads > 40)
                        throw std::bad_alloc();
                    return m_real->read(buffer, capacity);
                }
                std::uint64_t size() const override { return m_real->size(); }
                void rewind() override { m_real->rewind(); }

            private:
                std::unique_ptr<InputFile> m_real;
                int m_reads = 0;
            };
            return std::make_unique<Input>(ForwardingFileSystem::openForReading(path));
        }
    } lowMemory{realFileSystem};
    ConversionRun lowMemoryRun{
        ConversionPlatform{lowMemory, words, reporter, events, list, options, pointer}};
    std::string content = "v\n";
    // The input is made just over 12 MiB. Forty reads of 4096 bytes come to 160 KiB, and forty of
    // 1 << 18 bytes come to 10 MiB, so both block sizes hit the failure before the end of the
    // file.
    while (content.size() < (12u << 20))
        content += "value number " + std::to_string(content.size()) + "\n";
    addInput("big.txt", content);
    folder.write("out/big.xml", "previous result");
    for (const std::size_t blockSize : {4096, 1 << 18}) {  // read on this thread, and ahead on the helper
        dialogs.messages.clear();
        lowMemoryRun.setReadBlockSize(blockSize);
        lowMemoryRun.convertAll();
        // Reported under step 190, and the run still finishes with "Done.".
        EXPECT_EQ(dialogs.messageTexts(),
                  (std::vector<std::string>{applicationError("Out of memory", 190), "Done."}));
        EXPECT_EQ(readFile(output("big.xml")), "previous result");
        EXPECT_EQ(folder.names("out"), std::vector<std::string>{"big.xml"});
    }
}

// 32767 is the largest signed 16-bit number. The run must count past it without stopping or
// wrapping around.
TEST_F(ConversionRunTest, RunsOverMoreThan32767Entries)
{
    const std::string input = addInput("a.txt", "x\n1");
    // The same input is added 32,769 more times, giving 32,770 entries that all write the same
    // a.xml.
    for (int entry = 1; entry < 32770; ++entry)
        list.addItem(input);
    run.convertAll();
    EXPECT_EQ(run.lastSummary().converted, 32770);
    // One "Processing" text for each entry plus the final "Progress Bar".
    EXPECT_EQ(progress.texts.size(), 32771u);
    EXPECT_EQ(dialogs.messageTexts(), std::vector<std::string>{"Done."});
}

}  // namespace
}  // namespace delimora
