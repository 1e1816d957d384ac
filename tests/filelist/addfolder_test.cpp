/*
 * Tests collectSubFolders, filesInFolder and hasUnshowableCharacters, and the existence checks of
 * PosixFileSystem, on real temporary trees. Decorating file systems inject listing and search
 * failures. collectSubFolders takes a list that starts with the chosen folders and extends it in
 * place, level by level, each entry ending in a separator. The cases fix which sub-folders are
 * entered (by name, dot folders, links leading back up or to a folder already taken), which
 * listing failures drop a folder silently and which are reported, and the order of the result.
 */
#include "filelist/addfolder.h"

#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/posix/posixfilesystem.h"

#include "fakes/fakefilesystem.h"
#include "fakes/fakeplatform.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

using Folders = std::vector<std::string>;

// Failures reach the fake dialogs as message boxes, so a test can tell a silent drop from a
// reported one.
class FolderScan : public testing::Test {
protected:
    // The folder list after scanning `start` with the given file system.
    Folders scan(const std::string& start, const FileSystem& fileSystem)
    {
        Folders folders{start};
        // true asks for every level; false, as in WithoutRecursionTakesOneLevel, takes only one.
        collectSubFolders(folders, true, {fileSystem, events, reporter});
        return folders;
    }
    Folders scan(const std::string& start) { return scan(start, real); }

    test::TempFolder tree;
    PosixFileSystem real;
    fake::FakeEventPump events;
    fake::FakeDialogs dialogs;
    MessageBoxFailureReporter reporter{dialogs};
};

TEST_F(FolderScan, GoesLevelByLevelGroupedByParent)
{
    tree.makeFolder("top/b/b2/deep");
    tree.makeFolder("top/b/b1");
    tree.makeFolder("top/a/a1");
    tree.makeFolder("top/C");
    tree.write("top/a/file.txt", "");
    const std::string top = (tree / "top/");
    // Within a level the folders keep their parents' order, and C follows a and b. So names are
    // not sorted by byte value, where C would come first. The file is never listed.
    EXPECT_EQ(scan(top), (Folders{top, top + "a/", top + "b/", top + "C/", top + "a/a1/", top + "b/b1/",
                                  top + "b/b2/", top + "b/b2/deep/"}));
    EXPECT_TRUE(dialogs.messages.empty());
    // The scan yields to the event pump while it works.
    EXPECT_GT(events.yields, 0);
}

TEST_F(FolderScan, WithoutRecursionTakesOneLevel)
{
    tree.makeFolder("top/a/a1");
    tree.makeFolder("top/b");
    const std::string top = (tree / "top/");
    Folders folders{top};
    collectSubFolders(folders, false, {real, events, reporter});
    EXPECT_EQ(folders, (Folders{top, top + "a/", top + "b/"}));
}

TEST_F(FolderScan, AFolderWithoutSubFoldersStaysAlone)
{
    tree.write("top/only-a-file.txt", "");
    EXPECT_EQ(scan((tree / "top/")), Folders{(tree / "top/")});
}

// One sub-folder (or link) of the scanned folder, with a folder below it.
struct SubFolderCase {
    const char* name;
    const char* entry;       // the sub-folder's name
    // Link targets are absolute paths into the elsewhere tree.
    const char* linkTarget;  // "" for a real folder, else a folder of the "elsewhere" tree
    // Whether the entry and the folder below it are both expected in the result.
    bool scanned;
};

using delimora::PrintTo;

class SubFolderRules : public FolderScan, public testing::WithParamInterface<SubFolderCase> {};

TEST_P(SubFolderRules, DecideTogetherWithEverythingBelow)
{
    const auto& c = GetParam();
    // makeFolder returns the path without a trailing separator, so one is appended to match the
    // scan's entries.
    const std::string top = tree.makeFolder("top") + "/";
    tree.makeFolder("elsewhere/plain/below");
    tree.makeFolder("elsewhere/.dotted/below");
    if (*c.linkTarget)
        tree.makeLink(std::string("top/") + c.entry, (tree / std::string("elsewhere/") + c.linkTarget));
    else
        tree.makeFolder(std::string("top/") + c.entry + "/below");

    // A rejected entry is not entered, so nothing below it appears either.
    const Folders expected =
        c.scanned ? Folders{top, top + c.entry + "/", top + c.entry + "/below/"} : Folders{top};
    EXPECT_EQ(scan(top), expected);
    EXPECT_TRUE(dialogs.messages.empty());
}

// The rule looks at the entry's own name. A dot-named link is left out even when it leads to a
// plain folder, and a plain-named link to a dot folder is entered. Names with control characters,
// the delete character, a question mark or broken UTF-8 are left out, while valid multi-byte names
// are entered.
INSTANTIATE_TEST_SUITE_P(
    NamesAndAttributes, SubFolderRules,
    testing::Values(SubFolderCase{"DotFolderIsHiddenSystem", ".git", "", false},
                    SubFolderCase{"LinkWithDotNameIsHiddenSystemLink", ".cache", "plain", false},
                    SubFolderCase{"LinkWithPlainNameToDotFolderIsScanned", "docs", ".dotted", true},
                    SubFolderCase{"PlainLinkIsScanned", "shortcut", "plain", true},
                    SubFolderCase{"ControlCharacterLeftOut", "tab\there", "", false},
                    SubFolderCase{"C1ControlLeftOut", "x\xC2\x85y", "", false},
                    SubFolderCase{"DeleteCharacterLeftOut", "x\x7Fy", "", false},
                    SubFolderCase{"QuestionMarkLeftOut", "why?", "", false},
                    SubFolderCase{"InvalidUtf8LeftOut", "caf\xE9", "", false},
                    SubFolderCase{"AccentedNameScanned", "caf\xC3\xA9", "", true},
                    SubFolderCase{"EuroSignScanned", "\xE2\x82\xAC", "", true},
                    SubFolderCase{"DotInsideNameScanned", "v1.2", "", true}),
    test::CaseName());

TEST_F(FolderScan, ADotFolderChosenItselfIsKeptButNotEntered)
{
    tree.makeFolder(".config/inner");
    // The chosen folder is kept even though its name starts with a dot, but its sub-folders are
    // not taken.
    EXPECT_EQ(scan((tree / ".config/")), Folders{(tree / ".config/")});
}

TEST_F(FolderScan, AFolderReachedTwiceThroughLinksIsTakenOnce)
{
    const std::string top = tree.makeFolder("top") + "/";
    tree.makeFolder("top/a/a1");
    tree.makeLink("top/a/loop", (tree / "top"));
    tree.makeLink("top/a/a1/self", ".");
    tree.makeFolder("target/inside");
    tree.makeLink("top/first", (tree / "target"));
    tree.makeLink("top/second", (tree / "target"));
    // loop leads back to top and self leads to a1 itself, and both are dropped. second leads to
    // the same folder as first, which comes earlier in name order, so only first/ and its inside/
    // appear.
    EXPECT_EQ(scan(top), (Folders{top, top + "a/", top + "first/", top + "a/a1/", top + "first/inside/"}));
}

TEST_F(FolderScan, ADotFolderSkippedDoesNotHideALinkToIt)
{
    // ".x" is listed before "docs", but only "docs" is entered.
    const std::string top = tree.makeFolder("top") + "/";
    tree.makeFolder("top/.x/sub");
    tree.makeLink("top/docs", ".x");
    EXPECT_EQ(scan(top), (Folders{top, top + "docs/", top + "docs/sub/"}));
}

// The real file system, but a scan that lists more folders than a test tree holds gets refused
// from then on, so that a scan walking off through a link ends quickly.
class BoundedFileSystem final : public fake::ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;

    // Counts every listing and, from the 51st on, throws permission denied. The scan drops that
    // silently, so a walk that escapes the tree ends quickly.
    std::vector<std::string> subFolderNames(const std::string& folder) const override
    {
        if (++m_listings > 50)
            throw Failure(error::kPermissionDenied, folder);
        return ForwardingFileSystem::subFolderNames(folder);
    }

private:
    // Mutable because the counting happens in a const method.
    mutable int m_listings = 0;
};

// A link "link" in the scanned folder, which is chosen through another link:
// "home/shortcut" leads to "data/in".
struct UpwardLinkCase {
    const char* name;
    const char* target;  // relative to the tree; absolute when it begins with "/"
    bool followed;
};

class LinksUpTheTree : public FolderScan, public testing::WithParamInterface<UpwardLinkCase> {};

TEST_P(LinksUpTheTree, AreNotFollowed)
{
    const auto& c = GetParam();
    tree.makeFolder("data/in/sub");
    tree.makeFolder("data/beside");
    tree.makeFolder("home");
    // The scan starts through this link, so the cases cover targets up the tree both where the
    // link really lies, under data, and along the chosen path, under home.
    tree.makeLink("home/shortcut", (tree / "data/in"));
    const std::string target = c.target;
    // Targets that begin with a dot are passed as given, so .. resolves from data/in to data.
    tree.makeLink("data/in/link",
                  target.starts_with('/') || target.starts_with('.') ? target : (tree / target));

    BoundedFileSystem fileSystem(real);
    const std::string start = (tree / "home/shortcut/");
    // A followed link adds link/ before sub/; beside has no sub-folders, so nothing more is added.
    const Folders expected =
        c.followed ? Folders{start, start + "link/", start + "sub/"} : Folders{start, start + "sub/"};
    EXPECT_EQ(scan(start, fileSystem), expected);
    EXPECT_TRUE(dialogs.messages.empty());
}

// An empty target makes tree / "" the tree folder itself with a trailing separator, so the link
// leads to the top of the whole tree.
INSTANTIATE_TEST_SUITE_P(Targets, LinksUpTheTree,
                         testing::Values(UpwardLinkCase{"TheRoot", "/", false},
                                         UpwardLinkCase{"TheScannedFolderWhereItLies", "data/in", false},
                                         UpwardLinkCase{"TheScannedFolderByTheChosenPath", "home/shortcut",
                                                        false},
                                         UpwardLinkCase{"ItsParentWhereItLies", "data", false},
                                         UpwardLinkCase{"ItsParentRelative", "..", false},
                                         UpwardLinkCase{"TheFolderTheChosenPathPassesThrough", "home", false},
                                         UpwardLinkCase{"TheWholeTree", "", false},
                                         UpwardLinkCase{"AFolderBesideIsFollowedOnce", "data/beside", true}),
                         test::CaseName());

TEST_F(FolderScan, PathsLongerThanTheOldLimitAreScanned)
{
    // Six levels of 60 letters add 366 bytes below top, so with leaf and the temporary path the
    // last entry passes 400 bytes. The result holds top, the six levels and leaf: eight entries.
    std::string relative = "top";
    for (int level = 0; level < 6; ++level)
        relative += "/" + std::string(60, static_cast<char>('a' + level));
    tree.makeFolder(relative + "/leaf");
    const Folders folders = scan((tree / "top/"));
    ASSERT_EQ(folders.size(), 8u);
    EXPECT_EQ(folders.back(), (tree / relative + "/leaf/"));
    EXPECT_GT(folders.back().size(), 400u);
}

TEST_F(FolderScan, TheRootIsScannedWhateverItsAttributes)
{
    tree.makeFolder("disk/a/b");
    tree.makeFolder("disk/.hidden/below");
    fake::DecoratedFileSystem disk(real, (tree / "disk"));
    // The root is marked hidden and system, and the start is given as //. Entries below it keep
    // that prefix, and .hidden is still left out.
    disk.attributeValues["/"] = attribute::kFolder | attribute::kHidden | attribute::kSystem;
    EXPECT_EQ(scan("//", disk), (Folders{"//", "//a/", "//a/b/"}));
}

TEST_F(FolderScan, FoldersThatCannotBeListedAreRemovedSilently)
{
    const std::string top = tree.makeFolder("top") + "/";
    tree.makeFolder("top/a/a1");
    tree.makeFolder("top/b/b1");
    tree.makeFolder("top/c/c1");
    tree.makeFolder("top/d/d1/d2");
    fake::DecoratedFileSystem fileSystem(real);
    // Permission denied and path not found drop a folder and everything below it without a
    // message; for d/d1, only d1 goes and d stays.
    fileSystem.listingFailures[top + "a"] = error::kPermissionDenied;
    fileSystem.listingFailures[top + "c"] = error::kPathNotFound;
    fileSystem.listingFailures[top + "d/d1"] = error::kPermissionDenied;

    EXPECT_EQ(scan(top, fileSystem), (Folders{top, top + "b/", top + "d/", top + "b/b1/"}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FolderScan, EveryEntryIsVisitedOnceWhenOthersAreRemoved)
{
    const std::string one = tree.makeFolder("one") + "/";
    const std::string bad = tree.makeFolder("bad") + "/";
    const std::string two = tree.makeFolder("two") + "/";
    tree.makeFolder("two/sub");
    fake::DecoratedFileSystem fileSystem(real);
    fileSystem.listingFailures[(tree / "bad")] = error::kPermissionDenied;

    // bad appears twice in a row. Both copies are removed, two after them is still scanned, and
    // listedFolders shows that bad was tried once per copy. two/sub is taken even though recursion
    // is off, because it is a direct sub-folder of a listed entry.
    Folders folders{one, bad, bad, two};
    collectSubFolders(folders, false, {fileSystem, events, reporter});
    EXPECT_EQ(folders, (Folders{one, two, two + "sub/"}));
    EXPECT_EQ(fileSystem.listedFolders, (Folders{one, bad, bad, two}));
}

TEST_F(FolderScan, AChosenFolderThatCannotBeListedLeavesNothing)
{
    const std::string top = tree.makeFolder("top/a") + "/";
    fake::DecoratedFileSystem fileSystem(real);
    fileSystem.listingFailures[(tree / "top/a")] = error::kPermissionDenied;
    // The chosen folder itself is dropped too, leaving an empty list.
    EXPECT_EQ(scan(top, fileSystem), Folders{});
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FolderScan, OtherListingFailuresAreReportedAndTheScanGoesOn)
{
    const std::string top = tree.makeFolder("top") + "/";
    tree.makeFolder("top/a/a1");
    tree.makeFolder("top/b/b1");
    fake::DecoratedFileSystem fileSystem(real);
    // Too many files is not one of the silent kinds. The folder stays in the list without its
    // sub-folders, one message is shown and b is still scanned.
    fileSystem.listingFailures[top + "a"] = error::kTooManyFiles;

    EXPECT_EQ(scan(top, fileSystem), (Folders{top, top + "a/", top + "b/", top + "b/b1/"}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Application Error");
    EXPECT_EQ(dialogs.messages[0].text,
              applicationErrorText(Failure(error::kTooManyFiles, top + "a/"),
                                   {kScanPrefix, "AddFolder", "GetSubDirectories2016"}, 118));
    EXPECT_NE(dialogs.messages[0].text.find(
                  "in QuorvelTitle2021/08/31.AddFolder.GetSubDirectories2016 at line 118"),
              std::string::npos);
}

// filesInFolder

class FilesInFolder : public FolderScan {};

TEST_F(FilesInFolder, NoMatchGivesNoNames)
{
    tree.write("f/a.csv", "");
    EXPECT_TRUE(filesInFolder(real, (tree / "f"), "*.txt").empty());
}

class FileCounts : public FolderScan, public testing::WithParamInterface<int> {};

TEST_P(FileCounts, AllMatchesComeBackInOrder)
{
    const int count = GetParam();
    const auto nameOf = [](int number) {
        char name[32];
        // Three-digit zero padding makes name order match number order, as with n099 before n100.
        std::snprintf(name, sizeof name, "n%03d.txt", number);
        return std::string(name);
    };
    // Files are written in reverse so the expected order cannot come from creation order.
    for (int i = count - 1; i >= 0; --i)
        tree.write("f/" + nameOf(i), "");
    tree.write("f/other.csv", "");
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i)
        expected.push_back(nameOf(i));
    EXPECT_EQ(filesInFolder(real, (tree / "f") + "/", "*.txt"), expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, FileCounts, testing::Values(1, 100, 101, 151),
                         [](const testing::TestParamInfo<int>& testInfo) {
                             return "Matches" + std::to_string(testInfo.param);
                         });

TEST_F(FilesInFolder, StarDotStarTakesEveryFileButNoFolder)
{
    tree.write("f/README", "");
    tree.write("f/.hidden", "");
    tree.write("f/data.csv", "");
    tree.makeFolder("f/sub.d");
    tree.makeLink("f/dangling.txt", (tree / "nothing"));
    // *.* takes names without a dot and hidden ones, but not the folder or the dangling link.
    // README coming after data.csv shows the order is not by byte value.
    EXPECT_EQ(filesInFolder(real, (tree / "f"), "*.*"),
              (std::vector<std::string>{".hidden", "data.csv", "README"}));
}

TEST_F(FilesInFolder, AMissingFolderHoldsNothingButOtherTroubleFails)
{
    // A missing folder gives no names without throwing, while a search failure throws Failure.
    EXPECT_TRUE(filesInFolder(real, (tree / "missing"), "*.*").empty());
    tree.write("f/a.txt", "");
    fake::DecoratedFileSystem fileSystem(real);
    fileSystem.searchFailures[(tree / "f")] = error::kDeviceIoError;
    EXPECT_THROW(filesInFolder(fileSystem, (tree / "f"), "*.*"), Failure);
}

struct NameCase {
    const char* name;
    const char* text;
    bool unsupported;
};

class UnsupportedCharacters : public testing::TestWithParam<NameCase> {};

TEST_P(UnsupportedCharacters, AreControlsQuestionMarksAndBrokenUtf8)
{
    EXPECT_EQ(hasUnshowableCharacters(GetParam().text), GetParam().unsupported);
}

// As the case names give them: codes up to 31, the delete character, the C1 controls 128 to 159
// and the question mark count as unshowable, as do bytes that are not valid UTF-8. The no-break
// space, CJK text and an emoji are accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, UnsupportedCharacters,
    testing::Values(NameCase{"Empty", "", false}, NameCase{"Plain", "Reports 2021", false},
                    NameCase{"Punctuation", "a-b_c.d (1) [x] {y} #&'~", false}, NameCase{"Space", " ", false},
                    NameCase{"Unit31", "a\x1F", true}, NameCase{"Tab", "a\tb", true},
                    NameCase{"Delete127", "\x7F", true}, NameCase{"C1Control128", "\xC2\x80", true},
                    NameCase{"C1Control159", "\xC2\x9F", true},
                    NameCase{"NoBreakSpace160", "\xC2\xA0", false}, NameCase{"QuestionMark", "?", true},
                    NameCase{"Cjk", "\xE6\x97\xA5\xE6\x9C\xAC", false},
                    NameCase{"Emoji", "\xF0\x9F\x98\x80", false}, NameCase{"Latin1Byte", "caf\xE9", true},
                    NameCase{"TruncatedSequence", "ab\xE2\x82", true},
                    NameCase{"OverlongSlash", "\xC0\xAF", true}, NameCase{"Surrogate", "\xED\xA0\x80", true}),
    test::CaseName());

TEST_F(FolderScan, NameTestsNeverFail)
{
    tree.write("f/file", "");
    tree.makeFolder("f/folder");
    tree.makeLink("f/dangling", (tree / "nothing"));
    // fileExists holds only for a regular file. exists holds for a file or a folder but not for a
    // dangling link, so it follows links, unlike the lstat-based test helper.
    EXPECT_TRUE(real.fileExists((tree / "f/file")));
    EXPECT_FALSE(real.fileExists((tree / "f/folder")));
    EXPECT_FALSE(real.fileExists((tree / "f/dangling")));
    EXPECT_TRUE(real.exists((tree / "f/file")));
    EXPECT_TRUE(real.exists((tree / "f/folder")));
    EXPECT_FALSE(real.exists((tree / "f/dangling")));
    EXPECT_FALSE(real.exists((tree / "f/missing")));
    // An empty path and a 5000-byte name give false instead of throwing.
    EXPECT_FALSE(real.exists(""));
    EXPECT_FALSE(real.exists((tree / "f/") + std::string(5000, 'x')));
}

}  // namespace
}  // namespace delimora
