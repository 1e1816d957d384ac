/*
 * Tests the action that asks for an extension and then a folder, and adds every matching file
 * below that folder to the list. The fixture supplies fake dialogs, settings, list, pointer and
 * event pump, plus a real temporary tree. Each press queues both answers and runs the action. The
 * cases fix the remembered defaults, the order of the files, which names are left out, wildcard
 * matching, the busy pointer, and how link loops and failures are handled.
 */
#include "filelist/addall.h"

#include "listfixture.h"

namespace delimora {
namespace {

using test::Items;

// The prompt text, carriage returns included, is compared exactly with what the action shows.
const std::string kPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";

class AddAll : public test::ListFixture {
protected:
    // Answers the prompt and the picker, then presses the button.
    void press(const std::string& extension, const std::string& folder, FileSystem& fileSystem)
    {
        // Both answers are set before the call because the action asks for them while it runs.
        dialogs.inputAnswers = {extension};
        dialogs.folderAnswers = {folder};
        addAllFilesInFolder(servicesWith(fileSystem));
    }
    void press(const std::string& extension, const std::string& folder) { press(extension, folder, real); }

    // A tree with something of every kind below "top".
    void makeMixedTree()
    {
        tree.write("top/b.txt", "");
        tree.write("top/A.TXT", "");
        tree.write("top/notes.csv", "");
        tree.write("top/README", "");
        tree.write("top/~lock.txt", "");
        tree.write("top/.writable.txt", "");
        tree.write("top/.readonly.txt", "");
        // Made read-only after it is written, because a read-only dot-file is added while the
        // writable one is left out.
        tree.makeReadOnly("top/.readonly.txt");
        tree.write("top/sub/deep/d.txt", "");
        tree.write("top/sub/c.txt", "");
        tree.write("top/.git/hidden.txt", "");
        tree.write("top/other/e.txt", "");
        // A folder whose name ends in .txt, which must not be added as a file.
        tree.makeFolder("top/folder.txt");
    }
};

TEST_F(AddAll, CancelAtThePromptChangesNothing)
{
    settings.values["Extension"] = "csv";
    // An empty answer counts as a cancel; the stored extension is what the prompt offers as its
    // default.
    dialogs.inputAnswers = {""};
    addAllFilesInFolder(services());
    ASSERT_EQ(dialogs.inputPrompts.size(), 1u);
    EXPECT_EQ(dialogs.inputPrompts[0], std::make_pair(kPrompt, std::string("csv")));
    EXPECT_TRUE(dialogs.folderRequests.empty());
    EXPECT_TRUE(settings.writes.empty());
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(pointer.history.empty());
}

TEST_F(AddAll, CancelAtThePickerKeepsOnlyTheExtension)
{
    settings.values["LastFolder"] = "/somewhere";
    dialogs.inputAnswers = {"dat"};
    addAllFilesInFolder(services());
    EXPECT_EQ(dialogs.folderRequests,
              (std::vector<std::pair<std::string, std::string>>{{"Please select folder:", "/somewhere"}}));
    // The extension is stored before the folder is asked for, so it survives a cancel at the
    // picker.
    EXPECT_EQ(settings.writes, (std::vector<std::pair<std::string, std::string>>{{"Extension", "dat"}}));
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(pointer.history.empty());
}

TEST_F(AddAll, FirstUseOffersTxtAndRemembersBothAnswers)
{
    tree.write("one/a.txt", "");
    tree.write("two/b.dat", "");
    press("txt", (tree / "one"));
    EXPECT_EQ(dialogs.inputPrompts.back().second, "txt");
    EXPECT_EQ(dialogs.folderRequests.back().second, "");
    EXPECT_EQ(list.items, Items{(tree / "one/a.txt")});

    press("dat", (tree / "two"));
    // The second press offered the extension typed at the first, and the picker started in the
    // first folder.
    EXPECT_EQ(dialogs.inputPrompts.back().second, "txt");
    EXPECT_EQ(dialogs.folderRequests.back().second, (tree / "one"));
    EXPECT_EQ(settings.values["Extension"], "dat");
    EXPECT_EQ(settings.values["LastFolder"], (tree / "two"));
    dialogs.inputAnswers = {""};
    addAllFilesInFolder(services());
    EXPECT_EQ(dialogs.inputPrompts.back().second, "dat");
}

TEST_F(AddAll, AddsMatchingFilesBreadthFirstWithTheirSkips)
{
    makeMixedTree();
    // The files of top come first in name order, then those of each deeper level in turn:
    // other/e.txt and sub/c.txt before sub/deep/d.txt.
    press("txt", (tree / "top"));
    // "~" files, writable dot-files and everything in dot-folders are left out; the case of the
    // extension does not matter; a folder whose name matches is no file.
    EXPECT_EQ(list.items,
              (Items{(tree / "top/.readonly.txt"), (tree / "top/A.TXT"), (tree / "top/b.txt"),
                     (tree / "top/other/e.txt"), (tree / "top/sub/c.txt"), (tree / "top/sub/deep/d.txt")}));
    EXPECT_EQ(list.foundByScan.size(), list.items.size());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AddAll, StarAddsEveryFileAlsoWithoutDot)
{
    makeMixedTree();
    press("*", (tree / "top"));
    // Every skip rule still applies under *, and README is matched even though it has no dot.
    EXPECT_EQ(list.items, (Items{(tree / "top/.readonly.txt"), (tree / "top/A.TXT"), (tree / "top/b.txt"),
                                 (tree / "top/notes.csv"), (tree / "top/README"), (tree / "top/other/e.txt"),
                                 (tree / "top/sub/c.txt"), (tree / "top/sub/deep/d.txt")}));
}

TEST_F(AddAll, TheExtensionIsTakenAsTypedWithItsWildcards)
{
    tree.write("top/a.txt", "");
    tree.write("top/b.tab", "");
    tree.write("top/c.csv", "");
    press("t?*", (tree / "top"));
    EXPECT_EQ(list.items, (Items{(tree / "top/a.txt"), (tree / "top/b.tab")}));
    // The leading space is kept, so " txt" matches nothing and the list stays at the two files
    // from the first press.
    press(" txt", (tree / "top"));
    EXPECT_EQ(list.items.size(), 2u);
}

TEST_F(AddAll, ShowsTheHourglassWhileScanning)
{
    tree.write("top/sub/a.txt", "");
    std::vector<Pointer> pointerAtYield;
    // Records the pointer each time the scan yields to the event pump.
    events.onYield = [&](int) {
        pointerAtYield.push_back(pointer.current);
        return true;
    };
    press("txt", (tree / "top"));
    EXPECT_EQ(pointer.history, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default}));
    ASSERT_FALSE(pointerAtYield.empty());
    for (const Pointer during : pointerAtYield)
        EXPECT_EQ(during, Pointer::Hourglass);
}

TEST_F(AddAll, TheSameFolderTwiceListsEveryFileTwice)
{
    tree.write("top/a.txt", "");
    press("txt", (tree / "top"));
    press("txt", (tree / "top"));
    // Nothing is removed as a duplicate across presses.
    EXPECT_EQ(list.items, (Items{(tree / "top/a.txt"), (tree / "top/a.txt")}));
}

TEST_F(AddAll, ALinkLoopListsEachFileOnce)
{
    tree.write("top/a.txt", "");
    tree.write("top/sub/b.txt", "");
    tree.makeLink("top/sub/back", "..");
    tree.makeLink("top/again", "sub");
    // sub/back leads to top, and again leads to sub. again is reached before sub at the second
    // level, so b.txt appears under again/, and sub, being the same folder, is dropped. back leads
    // to a folder already taken.
    press("txt", (tree / "top"));
    EXPECT_EQ(list.items, (Items{(tree / "top/a.txt"), (tree / "top/again/b.txt")}));
}

TEST_F(AddAll, TheRootGivesPathsWithSingleSeparators)
{
    tree.write("disk/a.txt", "");
    tree.write("disk/sub/b.txt", "");
    // Serves tree/disk as the root.
    fake::DecoratedFileSystem disk(real, (tree / "disk"));
    press("txt", "/", disk);
    // Children of the root are joined as /a.txt, not //a.txt.
    EXPECT_EQ(list.items, (Items{"/a.txt", "/sub/b.txt"}));
    EXPECT_EQ(settings.values["LastFolder"], "/");
}

TEST_F(AddAll, AFolderThatCannotBeListedAddsNothingSilently)
{
    tree.write("top/a.txt", "");
    fake::DecoratedFileSystem fileSystem(real);
    // A permission failure while listing folders is dropped without a message.
    fileSystem.listingFailures[(tree / "top")] = error::kPermissionDenied;
    press("txt", (tree / "top"), fileSystem);
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(pointer.current, Pointer::Default);
}

TEST_F(AddAll, AFailedSearchIsReportedAndTheOtherFoldersStillAdded)
{
    tree.write("top/a.txt", "");
    tree.write("top/bad/b.txt", "");
    tree.write("top/good/c.txt", "");
    fake::DecoratedFileSystem fileSystem(real);
    // A failure while searching a folder for files, unlike one while listing sub-folders, is shown
    // in a message that names the folder with a trailing separator.
    fileSystem.searchFailures[(tree / "top/bad")] = error::kDeviceIoError;
    press("txt", (tree / "top"), fileSystem);
    EXPECT_EQ(list.items, (Items{(tree / "top/a.txt"), (tree / "top/good/c.txt")}));
    EXPECT_EQ(dialogs.messageTexts(),
              Items{applicationErrorText(Failure(error::kDeviceIoError, (tree / "top/bad/")),
                                         windowProcedure("PushButton9_Click"), 124)});
    // The default pointer comes back after the failure.
    EXPECT_EQ(pointer.current, Pointer::Default);
}

}  // namespace
}  // namespace delimora
