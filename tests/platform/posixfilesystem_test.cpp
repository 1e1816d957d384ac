/*
 * Exercises PosixFileSystem on real temporary folders: the attribute numbers entries map to,
 * existence, identity and root checks, reading, and above all the outputs of createReplacing. An
 * output writes into a temporary file, unnamed or under a hidden name as TemporaryFiles chooses,
 * and takes the target's place only on commit. Without a commit the target stays and nothing is
 * left behind. The fchmod defined here passes each call to the system unless
 * test::fchmodUnsupported is set, so tests can make permission changes fail. Most output tests run
 * under both TemporaryFiles modes, and the last ones cover leftover cleanup and the program, data
 * and desktop folders.
 */
#include "platform/posix/posixfilesystem.h"

#include "platform/failure.h"

#include "fakes/environment.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace delimora::test {
// fchmod answers as a file system that cannot change permissions (some FUSE ones) when set.
std::atomic<bool> fchmodUnsupported{false};
}  // namespace delimora::test

// Defined in the test program itself, this takes the place of the C library's fchmod for the whole
// process. It calls the system call directly, because calling fchmod would come back here.
extern "C" int fchmod(int descriptor, mode_t mode)
{
    if (delimora::test::fchmodUnsupported) {
        // -1 with ENOSYS is how a call reports an operation the system does not provide.
        errno = ENOSYS;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fchmod, descriptor, mode));
}

namespace delimora {
namespace {

using test::exists;
using test::readFile;

// entry is joined to the shared folder with /, and expected is the whole number attributes() must
// return.
struct AttributeCase {
    const char* name;
    const char* entry;  // inside the prepared folder
    int expected;
};

using delimora::PrintTo;

class Attributes : public testing::TestWithParam<AttributeCase> {
protected:
    // The folder is built once for the whole suite, since every case only reads its entries. It
    // lives on the heap so TearDownTestSuite can remove it after the last case.
    static void SetUpTestSuite()
    {
        folder = new test::TempFolder;
        folder->write("plain.txt", "x");
        ::chmod(folder->write("locked.txt", "x").c_str(), 0444);
        folder->write(".hidden", "x");
        ::chmod(folder->write(".locked", "x").c_str(), 0444);
        folder->makeFolder("docs");
        folder->makeFolder(".cache");
        folder->makeFolder(".x");
        ::symlink("docs", (*folder / "link-to-folder").c_str());
        ::symlink("docs", (*folder / ".link-to-folder").c_str());
        ::symlink(".x", (*folder / "docs-link").c_str());
        ::symlink("plain.txt", (*folder / "link-to-file").c_str());
        ::symlink("locked.txt", (*folder / "link-to-locked").c_str());
        ::symlink("nowhere", (*folder / "dangling").c_str());
    }
    static void TearDownTestSuite() { delete folder; }
    static test::TempFolder* folder;
};

test::TempFolder* Attributes::folder = nullptr;

TEST_P(Attributes, FollowThePlatformMapping)
{
    PosixFileSystem fileSystem;
    EXPECT_EQ(fileSystem.attributes(*folder / GetParam().entry), GetParam().expected);
}

// Cases differ by fixed amounts. Each read-only case is one above its plain one (33 against 32). A
// dot name adds 2 to a file (34) and 6 to a folder (22 against 16). A link adds 1024 to what it
// names, so link-to-folder is 1040, and a dangling link counts as a link to a plain file, 1056.
INSTANTIATE_TEST_SUITE_P(Entries, Attributes,
                         testing::Values(AttributeCase{"PlainFile", "plain.txt", 32},
                                         AttributeCase{"ReadOnlyFile", "locked.txt", 33},
                                         AttributeCase{"DotFile", ".hidden", 34},
                                         AttributeCase{"ReadOnlyDotFile", ".locked", 35},
                                         AttributeCase{"Folder", "docs", 16},
                                         AttributeCase{"FolderWithTrailingSeparator", "docs/", 16},
                                         AttributeCase{"DotFolder", ".cache", 22},
                                         AttributeCase{"LinkToFolder", "link-to-folder", 1040},
                                         AttributeCase{"DotLinkToFolder", ".link-to-folder", 1046},
                                         AttributeCase{"LinkToDotFolderTakesItsOwnName", "docs-link", 1040},
                                         AttributeCase{"LinkToFile", "link-to-file", 1056},
                                         AttributeCase{"LinkToReadOnlyFile", "link-to-locked", 1057},
                                         AttributeCase{"DanglingLink", "dangling", 1056}),
                         test::CaseName());

TEST(PosixFileSystem, MissingEntriesFailWithFileOrPathNotFound)
{
    test::TempFolder folder;
    PosixFileSystem fileSystem;
    // Returns 0 when attributes() succeeds, and checks that each Failure names the path as it was
    // given.
    const auto failureNumber = [&](const std::string& path) {
        try {
            fileSystem.attributes(path);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.path(), path);
            return failure.number();
        }
        return 0;
    };
    // A missing name in an existing folder is kFileNotFound, and a missing folder on the way is
    // kPathNotFound. The empty path counts as a missing file, and the root answers as a folder.
    EXPECT_EQ(failureNumber(folder / "missing.txt"), error::kFileNotFound);
    EXPECT_EQ(failureNumber(folder / "missing/data.txt"), error::kPathNotFound);
    EXPECT_EQ(failureNumber(""), error::kFileNotFound);
    EXPECT_EQ(fileSystem.attributes("/"), attribute::kFolder);
}

TEST(PosixFileSystem, ExistenceIdentityAndRoot)
{
    test::TempFolder folder;
    PosixFileSystem fileSystem;
    const std::string file = folder.write("a.txt", "x");
    ASSERT_EQ(::symlink(file.c_str(), (folder / "link").c_str()), 0);

    // exists() is true for a file and a folder alike, and false for the empty path.
    EXPECT_TRUE(fileSystem.exists(file));
    EXPECT_TRUE(fileSystem.exists(folder.path()));
    EXPECT_FALSE(fileSystem.exists(folder / "missing"));
    EXPECT_FALSE(fileSystem.exists(""));

    // identity() gives a value that tests as false for a missing entry. A file gets the same value
    // however it is reached, through a link or a ./ step, and its folder gets another.
    ASSERT_TRUE(fileSystem.identity(file));
    EXPECT_EQ(fileSystem.identity(file), fileSystem.identity(folder / "link"));
    EXPECT_EQ(fileSystem.identity(file), fileSystem.identity(folder / "./a.txt"));
    EXPECT_NE(fileSystem.identity(file), fileSystem.identity(folder.path()));
    EXPECT_FALSE(fileSystem.identity(folder / "missing"));

    // A run of two slashes still names the root.
    EXPECT_TRUE(fileSystem.isRootFolder("/"));
    EXPECT_TRUE(fileSystem.isRootFolder("//"));
    EXPECT_FALSE(fileSystem.isRootFolder(folder.path()));
    EXPECT_FALSE(fileSystem.isRootFolder(""));
}

TEST(PosixFileSystem, ReadingReportsWhatCannotBeRead)
{
    test::TempFolder folder;
    PosixFileSystem fileSystem;
    const std::string file = folder.write("a.txt", "hello");
    const auto input = fileSystem.openForReading(file);
    // size() is the file's byte count before any read. read() returns how many bytes it gave, up
    // to the buffer's size, and 0 once the end is reached.
    EXPECT_EQ(input->size(), 5u);
    char buffer[16];
    EXPECT_EQ(input->read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(input->read(buffer, sizeof buffer), 0u);

    const auto failureNumber = [&](const std::string& path) {
        try {
            fileSystem.openForReading(path);
        } catch (const Failure& failure) {
            return failure.number();
        }
        return 0;
    };
    EXPECT_EQ(failureNumber(folder / "missing.txt"), error::kFileNotFound);
    EXPECT_EQ(failureNumber(folder / "missing/a.txt"), error::kPathNotFound);
    // A folder cannot be opened for reading, and it fails as kPathFileAccessError rather than as
    // not found.
    EXPECT_EQ(failureNumber(folder.path()), error::kPathFileAccessError);

    // A pipe without a writer would block the open itself; it is refused at once instead.
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(failureNumber(pipe), error::kPathFileAccessError);
}

using TemporaryFiles = PosixFileSystem::TemporaryFiles;

// Every behaviour of outputs holds whether they are written unnamed or, where the file system
// cannot do that, under a hidden name.
class OutputFiles : public testing::TestWithParam<TemporaryFiles> {
protected:
    test::TempFolder folder;
    // Each instance builds its file system with the suite's TemporaryFiles value.
    PosixFileSystem fileSystem{GetParam()};
};

// Test names end in Named or Unnamed, after the mode they run under.
INSTANTIATE_TEST_SUITE_P(Written, OutputFiles,
                         testing::Values(TemporaryFiles::UnnamedWherePossible, TemporaryFiles::AlwaysNamed),
                         [](const testing::TestParamInfo<TemporaryFiles>& param) {
                             return param.param == TemporaryFiles::AlwaysNamed ? "Named" : "Unnamed";
                         });

class NamedOutputFiles : public testing::Test {
protected:
    test::TempFolder folder;
    // Always named, for tests that look at or remove the hidden temporary files.
    PosixFileSystem fileSystem{TemporaryFiles::AlwaysNamed};
};

TEST_F(NamedOutputFiles, CommitReplacesTheTargetAtOnce)
{
    // The old content is 100000 bytes and the new content is 200004, so a partial replace would
    // show in the size.
    const std::string target = folder.write("out.xml", std::string(100000, 'o'));
    auto output = fileSystem.createReplacing(target);
    output->write("new ");
    output->write(std::string(200000, 'n'));
    // Until the commit, the old file stays and the new bytes wait in a hidden file beside it,
    // whose name tells which process writes it.
    EXPECT_EQ(readFile(target).size(), 100000u);
    // The hidden temporary file sorts first because of its leading dot, beside out.xml.
    ASSERT_EQ(folder.names().size(), 2u);
    EXPECT_EQ(folder.names().front().front(), '.');
    EXPECT_TRUE(folder.names().front().starts_with(".delimora-" + std::to_string(::getpid()) + "-"));
    // commit() renames the temporary file over the target, so afterwards the folder holds out.xml
    // alone.
    output->commit();
    EXPECT_EQ(readFile(target), "new " + std::string(200000, 'n'));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.xml"});
}

TEST(UnnamedOutputFiles, HaveNoNameUntilTheyAreComplete)
{
    test::TempFolder folder;
    PosixFileSystem fileSystem(TemporaryFiles::UnnamedWherePossible);
    const std::string target = folder.write("out.xml", "old");
    auto replacing = fileSystem.createReplacing(target);
    auto added = fileSystem.createReplacing(folder / "added.xml");
    replacing->write(std::string(300000, 'n'));
    added->write("added");
    // Two outputs are open, one over an existing file and one to a new name, yet the folder shows
    // only out.xml until they commit.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.xml"});
    EXPECT_EQ(readFile(target), "old");
    replacing->commit();
    added->commit();
    EXPECT_EQ(readFile(target), std::string(300000, 'n'));
    EXPECT_EQ(readFile(folder / "added.xml"), "added");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"added.xml", "out.xml"}));
}

TEST_P(OutputFiles, WithoutCommitNothingIsLeftAndTheTargetStays)
{
    const std::string target = folder.write("out.xml", "old");
    {
        // The output goes out of scope after 3 MiB (3 << 20 bytes) without a commit. That must
        // discard the bytes and any temporary file.
        auto output = fileSystem.createReplacing(target);
        output->write(std::string(3 << 20, 'n'));
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.xml"});
}

// A large old output is held open over the rename and let go by another thread: the new one
// takes its place all the same, and the old one is freed (its descriptor closed) soon after.
TEST_P(OutputFiles, ALargeOldOutputIsReplacedAndLetGo)
{
    const std::string target = folder.write("out.xml", std::string(3 << 20, 'o'));
    struct stat old {};
    ASSERT_EQ(::stat(target.c_str(), &old), 0);
    // Looks through this process's open descriptors in /proc/self/fd for one on the old file. It
    // matches by inode and device, since the old file has lost its name.
    const auto holdsOld = [&] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            struct stat status {};
            if (::stat(entry.path().c_str(), &status) == 0 && status.st_ino == old.st_ino &&
                status.st_dev == old.st_dev)
                return true;
        }
        return false;
    };
    auto output = fileSystem.createReplacing(target);
    output->write(std::string(1 << 20, 'n'));
    // commit() and reset() come before the checks: the target must already hold the new bytes
    // while the old file may still be held.
    output->commit();
    output.reset();
    EXPECT_EQ(readFile(target), std::string(1 << 20, 'n'));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.xml"});
    // Polls up to 500 times at 10 ms, about five seconds, for the old descriptor to close.
    for (int wait = 0; wait < 500 && holdsOld(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(holdsOld());
}

TEST_P(OutputFiles, NewFilesGetTheUsualPermissionsAndReplacedOnesKeepTheirs)
{
    // umask() can only be read by setting it, so 022 is set and the old mask is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    auto output = fileSystem.createReplacing(folder / "new.xml");
    output->commit();
    struct stat status {};
    ASSERT_EQ(::stat((folder / "new.xml").c_str(), &status), 0);
    // A new output gets 0666 less the mask, for example 0644 under a mask of 022.
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);

    const std::string existing = folder.write("private.xml", "old");
    ::chmod(existing.c_str(), 0600);
    output = fileSystem.createReplacing(existing);
    output->write("new");
    output->commit();
    ASSERT_EQ(::stat(existing.c_str(), &status), 0);
    // A replaced file keeps 0600, although a new file would get the mask's mode.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

struct ModeCase {
    // old is the mode put on the target first, and expected is the mode the replacement must end
    // with.
    const char* name;
    mode_t old;
    mode_t expected;
};

class ReplacedModes : public testing::TestWithParam<std::tuple<TemporaryFiles, ModeCase>> {};

// Only the permission bits of an old output carry over, also those the umask would take.
TEST_P(ReplacedModes, OnlyPermissionBitsCarryOver)
{
    const auto [temporaryFiles, mode] = GetParam();
    test::TempFolder folder;
    PosixFileSystem fileSystem(temporaryFiles);
    const std::string existing = folder.write("out.xml", "old");
    ASSERT_EQ(::chmod(existing.c_str(), mode.old), 0);
    struct stat status {};
    ASSERT_EQ(::stat(existing.c_str(), &status), 0);
    // Some file systems refuse special bits, and the assertion stops the case there instead of
    // blaming the output.
    ASSERT_EQ(status.st_mode & 07777, mode.old) << "the system refused the old mode";
    // A mask of 077 would give a new file 0600, so each expected mode must come from the old file.
    // BitsTheUmaskWouldTake keeps 0666 against the mask. Set-user-id, set-group-id and sticky bits
    // are dropped, so 04755 ends as 0755.
    const mode_t mask = ::umask(077);
    auto output = fileSystem.createReplacing(existing);
    output->write("new");
    output->commit();
    ::umask(mask);
    ASSERT_EQ(::stat(existing.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode.expected);
    EXPECT_EQ(readFile(existing), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReplacedModes,
    testing::Combine(testing::Values(TemporaryFiles::UnnamedWherePossible, TemporaryFiles::AlwaysNamed),
                     testing::Values(ModeCase{"SetUserId", 04755, 0755}, ModeCase{"SetGroupId", 02775, 0775},
                                     ModeCase{"Sticky", 01644, 0644}, ModeCase{"AllSpecialBits", 07777, 0777},
                                     ModeCase{"BitsTheUmaskWouldTake", 0666, 0666})),
    [](const testing::TestParamInfo<std::tuple<TemporaryFiles, ModeCase>>& param) {
        return std::string(std::get<1>(param.param).name) +
               (std::get<0>(param.param) == TemporaryFiles::AlwaysNamed ? "Named" : "Unnamed");
    });

struct UnchangeableModeCase {
    // old is the target's mode. replaced says whether the output must succeed while fchmod fails.
    const char* name;
    mode_t old;
    bool replaced;  // the mask gives a new file the old mode, so nothing needs changing
};

class UnchangeableModes : public testing::TestWithParam<std::tuple<TemporaryFiles, UnchangeableModeCase>> {};

TEST_P(UnchangeableModes, StandInTheWayOnlyWhenTheModeDiffers)
{
    const auto [temporaryFiles, mode] = GetParam();
    test::TempFolder folder;
    PosixFileSystem fileSystem(temporaryFiles);
    const std::string existing = folder.write("out.xml", "old");
    ASSERT_EQ(::chmod(existing.c_str(), mode.old), 0);
    const mode_t mask = ::umask(022);
    // From here every fchmod fails. The flag is cleared before any assertion can end the test, so
    // later tests see the real call.
    test::fchmodUnsupported = true;
    bool replaced = false;
    try {
        // Under mask 022 a new file gets 0644, so TheMaskGives needs no mode change and is
        // replaced. OnlyAChangeGives, at 0666, would need fchmod and must throw Failure, keeping
        // the old content and mode.
        auto output = fileSystem.createReplacing(existing);
        output->write("new");
        output->commit();
        replaced = true;
    } catch (const Failure&) {
    }
    test::fchmodUnsupported = false;
    ::umask(mask);
    EXPECT_EQ(replaced, mode.replaced);
    EXPECT_EQ(readFile(existing), mode.replaced ? "new" : "old");
    struct stat status {};
    ASSERT_EQ(::stat(existing.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode.old);
    // directory_iterator counts every entry, hidden ones included, so a leftover temporary file
    // would make the count 2.
    const auto entries = std::distance(std::filesystem::directory_iterator(folder.path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1) << "nothing but the output is left";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UnchangeableModes,
    testing::Combine(testing::Values(TemporaryFiles::UnnamedWherePossible, TemporaryFiles::AlwaysNamed),
                     testing::Values(UnchangeableModeCase{"TheMaskGives", 0644, true},
                                     UnchangeableModeCase{"OnlyAChangeGives", 0666, false})),
    [](const testing::TestParamInfo<std::tuple<TemporaryFiles, UnchangeableModeCase>>& param) {
        return std::string(std::get<1>(param.param).name) +
               (std::get<0>(param.param) == TemporaryFiles::AlwaysNamed ? "Named" : "Unnamed");
    });

TEST_P(OutputFiles, WritingThroughALinkReplacesTheFileItNames)
{
    const std::string real = folder.write("real/data.xml", "old");
    const std::string link = folder / "data.xml";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    auto output = fileSystem.createReplacing(link);
    output->write("new");
    output->commit();
    struct stat status {};
    // lstat looks at the link itself, which must still be a link after the file it names was
    // rewritten.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(readFile(real), "new");
}

TEST_P(OutputFiles, ALinkToNothingIsReplacedItself)
{
    const std::string link = folder / "data.xml";
    ASSERT_EQ(::symlink("nowhere.xml", link.c_str()), 0);
    auto output = fileSystem.createReplacing(link);
    output->write("new");
    output->commit();
    struct stat status {};
    // With nothing at its target, the link itself gives way to a regular file holding the output,
    // and no nowhere.xml is made.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(readFile(link), "new");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"data.xml"});
}

TEST_P(OutputFiles, UnusableTargetsFailAndLeaveNothingBehind)
{
    // Each attempt goes on through commit, so a failure at any step counts, and the Failure must
    // name the path as it was given.
    const auto failureNumber = [&](const std::string& path) {
        try {
            auto output = fileSystem.createReplacing(path);
            output->write("x");
            output->commit();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.path(), path);
            return failure.number();
        }
        return 0;
    };
    folder.makeFolder("folder.xml");
    const std::string locked = folder.write("locked.xml", "old");
    ::chmod(locked.c_str(), 0444);

    // A missing folder is kPathNotFound. A folder in the target's place and a path ending in a
    // separator are kPathFileAccessError. A read-only target is kPermissionDenied and keeps its
    // content, although the folder itself is writable.
    EXPECT_EQ(failureNumber(folder / "missing/out.xml"), error::kPathNotFound);
    EXPECT_EQ(failureNumber(folder / "folder.xml"), error::kPathFileAccessError);
    EXPECT_EQ(failureNumber(locked), error::kPermissionDenied);
    EXPECT_EQ(failureNumber(folder.path() + "/"), error::kPathFileAccessError);
    EXPECT_EQ(readFile(locked), "old");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"folder.xml", "locked.xml"}));
}

TEST_P(OutputFiles, AnOutputThatWouldReplaceItsInputIsNotStarted)
{
    const std::string input = folder.write("data.xml", "input");
    ::chmod(input.c_str(), 0444);  // refused as the same file, before its mode is looked at
    const std::string link = folder.makeLink("link.xml", "data.xml");
    // The identity of an open input equals the one identity() gives for its path.
    const auto identity = fileSystem.openForReading(input)->identity();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity, fileSystem.identity(input));
    // Given the input's identity, createReplacing returns nullptr without a Failure when the
    // target is that file, by name or through a link. Another target gets an output.
    EXPECT_EQ(fileSystem.createReplacing(input, identity), nullptr);
    EXPECT_EQ(fileSystem.createReplacing(link, identity), nullptr);
    EXPECT_NE(fileSystem.createReplacing(folder / "other.xml", identity), nullptr);
    EXPECT_EQ(readFile(input), "input");
    // The output to other.xml is dropped uncommitted, so it leaves no entry.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"data.xml", "link.xml"}));
}

TEST_P(OutputFiles, DevicesAreNotReplaced)
{
    const std::string target = folder / "null.xml";
    ASSERT_EQ(::symlink("/dev/null", target.c_str()), 0);
    // The link resolves to a device, which is refused, and the link is left as it was.
    EXPECT_THROW(fileSystem.createReplacing(target), Failure);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"null.xml"});
}

// A folder whose path is a few characters short of the system's limit takes outputs whose
// own paths fit: the temporary names are never joined to the folder's path.
TEST_P(OutputFiles, AFolderNearThePathLimitTakesOutputsThatFit)
{
    // 4085 plus the nine characters of /data.xml makes a target path of 4094 characters.
    constexpr std::size_t kFolderLength = 4085;
    std::string deep = folder.path();
    while (deep.size() < kFolderLength) {
        const std::size_t remaining = kFolderLength - deep.size();
        // Levels of 200 characters are added until the rest fits in one, and the -1 leaves room
        // for its slash. A rest of 202 or 203 takes 100, so the next level stays long enough. For
        // example, 202 leaves 101, which ends with a level of 100, where 200 would have left 1 and
        // an empty name.
        const std::size_t length = remaining <= 201 ? remaining - 1 : (remaining < 204 ? 100 : 200);
        deep += "/" + std::string(length, 'd');
        // The path is too long for mkdir() before long; each level is made from the one above.
        const int parent = ::open(deep.substr(0, deep.rfind('/')).c_str(), O_PATH | O_DIRECTORY);
        ASSERT_GE(parent, 0);
        ASSERT_EQ(::mkdirat(parent, std::string(length, 'd').c_str(), 0700), 0);
        ::close(parent);
    }
    ASSERT_EQ(deep.size(), kFolderLength);
    const std::string target = deep + "/data.xml";
    for (const char* content : {"first", "second"}) {  // created, then replaced
        auto output = fileSystem.createReplacing(target);
        output->write(content);
        output->commit();
        EXPECT_EQ(readFile(target), content);
    }
}

TEST_P(OutputFiles, AFolderMadeAnewBetweenRunsIsFoundByItsPath)
{
    folder.makeFolder("out");
    auto output = fileSystem.createReplacing(folder / "out/a.xml");
    output->commit();
    // The first folder is renamed away, and a new one is made at the same path.
    ASSERT_EQ(::rename((folder / "out").c_str(), (folder / "earlier").c_str()), 0);
    folder.makeFolder("out");
    // After releaseFolders, b.xml must land in the new out folder, not beside a.xml in the renamed
    // one.
    fileSystem.releaseFolders();
    output = fileSystem.createReplacing(folder / "out/b.xml");
    output->commit();
    EXPECT_EQ(folder.names("out"), std::vector<std::string>{"b.xml"});
    EXPECT_EQ(folder.names("earlier"), std::vector<std::string>{"a.xml"});
}

TEST_F(NamedOutputFiles, PendingTemporaryFilesCanBeRemovedBeforeTheProgramEnds)
{
    auto first = fileSystem.createReplacing(folder / "a.xml");
    auto second = fileSystem.createReplacing(folder / "b.xml");
    first->write("partial");
    EXPECT_EQ(folder.names().size(), 2u);
    // This deletes the hidden files of both open outputs. The later commit then fails, and no
    // a.xml appears.
    removePendingTemporaryFiles();
    EXPECT_TRUE(folder.names().empty());
    EXPECT_THROW(first->commit(), Failure);
    EXPECT_FALSE(exists(folder / "a.xml"));
}

// A process that lives until the end of the test.
class LiveProcess {
public:
    // The child waits in pause() until it is killed. _exit() keeps it from running the parent's
    // exit handlers.
    LiveProcess()
        : m_id(::fork())
    {
        if (m_id == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    // SIGKILL ends the child and waitpid reaps it, so its id is free once the test is over.
    ~LiveProcess()
    {
        ::kill(m_id, SIGKILL);
        ::waitpid(m_id, nullptr, 0);
    }
    pid_t id() const { return m_id; }

private:
    pid_t m_id;
};

// Returns the id of a child that has exited and been reaped, so no process holds that id unless
// the system hands it out again.
pid_t goneProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Temporary files left by processes that are gone are removed by the next output into their
// folder; those of live processes and of other machines are not.
TEST(PosixFileSystem, LeftoversOfGoneProcessesAreRemoved)
{
    test::TempFolder folder;
    LiveProcess live;
    // temporaryFileName builds the hidden name an output uses from a process id and a suffix.
    const std::string ofGone = temporaryFileName(goneProcess(), "gone00");
    const std::string ofLive = temporaryFileName(live.id(), "live00");
    const std::string ofReusedId = temporaryFileName(live.id(), "olde00");
    // This name is built by hand rather than by temporaryFileName and carries a gone process's id.
    // It must still be kept, as one from another machine.
    const std::string ofOtherMachine = ".delimora-" + std::to_string(goneProcess()) + "-00000000-other0";
    // It shares the prefix but not the form of a temporary file name, so it is not touched.
    const std::string unrelated = ".delimora-notours";
    for (const std::string& name : {ofGone, ofLive, ofReusedId, ofOtherMachine, unrelated})
        folder.write(name, "partial");
    // Written long before the live process with that id started: not that process's.
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / ofReusedId).c_str(), hourAgo, 0), 0);

    // Even an output in unnamed mode triggers the cleanup of its folder.
    PosixFileSystem fileSystem(TemporaryFiles::UnnamedWherePossible);
    auto output = fileSystem.createReplacing(folder / "out.xml");
    output->commit();
    std::vector<std::string> kept = {ofLive, ofOtherMachine, unrelated, "out.xml"};
    std::sort(kept.begin(), kept.end());
    // Only the file of the gone process and the old file carrying the live id are removed.
    EXPECT_EQ(folder.names(), kept);
}

TEST(PosixFileSystem, ProgramFolderIsWhereTheExecutableLies)
{
    PosixFileSystem fileSystem;
    const std::string folder = fileSystem.programFolder();
    ASSERT_FALSE(folder.empty());
    // No trailing slash, and symbolic links are resolved, as realpath gives the build's executable
    // folder. realpath allocates its result, hence the free.
    EXPECT_NE(folder.back(), '/');
    char* real = ::realpath(DELIMORA_TEST_EXECUTABLE_DIR, nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(folder, real);
    std::free(real);
}

// Where the program's read-only files are found, for an executable in <root>/bin.
struct DataFolderCase {
    const char* name;
    const char* dataEntry;  // what lies where an install puts the data: "folder", "file" or nothing
    bool installed;         // expected: the data folder (else the executable's folder)
};

class ProgramDataFolder : public testing::TestWithParam<DataFolderCase> {};

TEST_P(ProgramDataFolder, IsTheInstalledDataFolderWhenThereElseTheExecutablesFolder)
{
    const DataFolderCase& c = GetParam();
    test::TempFolder root;
    const std::string program = root.makeFolder("bin");
    // The expected data folder is the program folder joined with kDataFolderFromProgram and
    // normalised. It must lie inside root, so the test can make or leave its entry.
    const std::string data =
        (std::filesystem::path(program) / kDataFolderFromProgram).lexically_normal().string();
    ASSERT_EQ(data.rfind(root.path() + "/", 0), 0u) << data;
    const std::string dataName = data.substr(root.path().size() + 1);
    if (std::string_view(c.dataEntry) == "folder")
        root.makeFolder(dataName);
    else if (std::string_view(c.dataEntry) == "file")
        root.write(dataName, "x");

    // Only a folder in that place counts. A file there, or nothing, gives the program folder.
    const std::string folder = programDataFolder(program);
    EXPECT_EQ(folder, c.installed ? data : program);
    // The result is normalised, never keeping a .. step.
    EXPECT_EQ(folder.find(".."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgramDataFolder,
                         testing::Values(DataFolderCase{"BuildTree", "", false},
                                         DataFolderCase{"Installed", "folder", true},
                                         DataFolderCase{"FileInThePlaceOfTheFolder", "file", false}));

TEST(PosixFileSystem, DesktopFolderIsTheNamedOneWhenItExistsElseHome)
{
    test::TempFolder home;
    test::Environment environment;
    environment.set("HOME", home.path());
    std::string named = home / "Schreibtisch";
    PosixFileSystem fileSystem;
    // The callback is asked on each desktopFolder() call, so changing named changes the answer.
    fileSystem.setDesktopLocation([&] { return named; });

    EXPECT_EQ(fileSystem.desktopFolder(), home.path());  // named, but not there
    home.makeFolder("Schreibtisch");
    EXPECT_EQ(fileSystem.desktopFolder(), home / "Schreibtisch");
    // A trailing slash on the named folder is dropped in the answer.
    named = home.path() + "/elsewhere/";
    home.makeFolder("elsewhere");
    EXPECT_EQ(fileSystem.desktopFolder(), home / "elsewhere");
    // An empty name falls back to HOME.
    named.clear();
    EXPECT_EQ(fileSystem.desktopFolder(), home.path());

    // The command-line converter names none.
    environment.set("HOME", home.path() + "/");
    // A HOME ending in a slash is given back without it.
    EXPECT_EQ(PosixFileSystem().desktopFolder(), home.path());
}

}  // namespace
}  // namespace delimora
