#include "filelist/addall.h"

#include "listfixture.h"

namespace delimora {
namespace {

using test::Items;

const std::string kPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";

class AddAll : public test::ListFixture {
protected:
    // Answers the prompt and the picker, then presses the button.
    void press(const std::string& extension, const std::string& folder, FileSystem& fileSystem)
    {
        dialogs.inputAnswers = {extension};
        dialogs.folderAnswers = {folder};
        PushButton9_Click(servicesWith(fileSystem));
    }
    void press(const std::string& extension, const std::string& folder) { press(extension, folder, real); }

    // A tree with something of every kind below "top".
    void makeMixedTree()
    {
        tree.file("top/b.txt");
        tree.file("top/A.TXT");
        tree.file("top/notes.csv");
        tree.file("top/README");
        tree.file("top/~lock.txt");
        tree.file("top/.writable.txt");
        tree.file("top/.readonly.txt");
        tree.makeReadOnly("top/.readonly.txt");
        tree.file("top/sub/deep/d.txt");
        tree.file("top/sub/c.txt");
        tree.file("top/.git/hidden.txt");
        tree.file("top/other/e.txt");
        tree.folder("top/folder.txt");
    }
};

TEST_F(AddAll, CancelAtThePromptChangesNothing)
{
    settings.values["Extension"] = "csv";
    dialogs.inputAnswers = {""};
    PushButton9_Click(services());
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
    PushButton9_Click(services());
    EXPECT_EQ(dialogs.folderRequests, (std::vector<std::pair<std::string, std::string>>{{"Please select folder:", "/somewhere"}}));
    EXPECT_EQ(settings.writes, (std::vector<std::pair<std::string, std::string>>{{"Extension", "dat"}}));
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(pointer.history.empty());
}

TEST_F(AddAll, FirstUseOffersTxtAndRemembersBothAnswers)
{
    tree.file("one/a.txt");
    tree.file("two/b.dat");
    press("txt", tree.path("one"));
    EXPECT_EQ(dialogs.inputPrompts.back().second, "txt");
    EXPECT_EQ(dialogs.folderRequests.back().second, "");
    EXPECT_EQ(list.items, Items{tree.path("one/a.txt")});

    press("dat", tree.path("two"));
    EXPECT_EQ(dialogs.inputPrompts.back().second, "txt");
    EXPECT_EQ(dialogs.folderRequests.back().second, tree.path("one"));
    EXPECT_EQ(settings.values["Extension"], "dat");
    EXPECT_EQ(settings.values["LastFolder"], tree.path("two"));
    dialogs.inputAnswers = {""};
    PushButton9_Click(services());
    EXPECT_EQ(dialogs.inputPrompts.back().second, "dat");
}

TEST_F(AddAll, AddsMatchingFilesBreadthFirstWithTheirSkips)
{
    makeMixedTree();
    press("txt", tree.path("top"));
    // "~" files, writable dot-files and everything in dot-folders are left out; the case of the
    // extension does not matter; a folder whose name matches is no file.
    EXPECT_EQ(list.items, (Items{tree.path("top/.readonly.txt"), tree.path("top/A.TXT"), tree.path("top/b.txt"),
                                 tree.path("top/other/e.txt"), tree.path("top/sub/c.txt"),
                                 tree.path("top/sub/deep/d.txt")}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AddAll, StarAddsEveryFileAlsoWithoutDot)
{
    makeMixedTree();
    press("*", tree.path("top"));
    EXPECT_EQ(list.items, (Items{tree.path("top/.readonly.txt"), tree.path("top/A.TXT"), tree.path("top/b.txt"),
                                 tree.path("top/notes.csv"), tree.path("top/README"), tree.path("top/other/e.txt"),
                                 tree.path("top/sub/c.txt"), tree.path("top/sub/deep/d.txt")}));
}

TEST_F(AddAll, TheExtensionIsTakenAsTypedWithItsWildcards)
{
    tree.file("top/a.txt");
    tree.file("top/b.tab");
    tree.file("top/c.csv");
    press("t?*", tree.path("top"));
    EXPECT_EQ(list.items, (Items{tree.path("top/a.txt"), tree.path("top/b.tab")}));
    press(" txt", tree.path("top"));
    EXPECT_EQ(list.items.size(), 2u);
}

TEST_F(AddAll, ShowsTheHourglassWhileScanning)
{
    tree.file("top/sub/a.txt");
    std::vector<Pointer> pointerAtYield;
    events.onYield = [&](int) {
        pointerAtYield.push_back(pointer.current);
        return true;
    };
    press("txt", tree.path("top"));
    EXPECT_EQ(pointer.history, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default}));
    ASSERT_FALSE(pointerAtYield.empty());
    for (const Pointer during : pointerAtYield)
        EXPECT_EQ(during, Pointer::Hourglass);
}

TEST_F(AddAll, TheSameFolderTwiceListsEveryFileTwice)
{
    tree.file("top/a.txt");
    press("txt", tree.path("top"));
    press("txt", tree.path("top"));
    EXPECT_EQ(list.items, (Items{tree.path("top/a.txt"), tree.path("top/a.txt")}));
}

TEST_F(AddAll, ALinkLoopListsEachFileOnce)
{
    tree.file("top/a.txt");
    tree.file("top/sub/b.txt");
    tree.link("top/sub/back", "..");
    tree.link("top/again", "sub");
    press("txt", tree.path("top"));
    EXPECT_EQ(list.items, (Items{tree.path("top/a.txt"), tree.path("top/again/b.txt")}));
}

TEST_F(AddAll, TheRootGivesPathsWithSingleSeparators)
{
    tree.file("disk/a.txt");
    tree.file("disk/sub/b.txt");
    fake::DecoratedFileSystem disk(real, tree.path("disk"));
    press("txt", "/", disk);
    EXPECT_EQ(list.items, (Items{"/a.txt", "/sub/b.txt"}));
    EXPECT_EQ(settings.values["LastFolder"], "/");
}

TEST_F(AddAll, AFolderThatCannotBeListedAddsNothingSilently)
{
    tree.file("top/a.txt");
    fake::DecoratedFileSystem fileSystem(real);
    fileSystem.listingFailures[tree.path("top")] = error::kPermissionDenied;
    press("txt", tree.path("top"), fileSystem);
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(pointer.current, Pointer::Default);
}

TEST_F(AddAll, AFailedSearchIsReportedAndTheOtherFoldersStillAdded)
{
    tree.file("top/a.txt");
    tree.file("top/bad/b.txt");
    tree.file("top/good/c.txt");
    fake::DecoratedFileSystem fileSystem(real);
    fileSystem.searchFailures[tree.path("top/bad")] = error::kDeviceIoError;
    press("txt", tree.path("top"), fileSystem);
    EXPECT_EQ(list.items, (Items{tree.path("top/a.txt"), tree.path("top/good/c.txt")}));
    EXPECT_EQ(dialogs.messageTexts(), Items{applicationErrorText(Failure(error::kDeviceIoError),
                                                                 formProcedure("PushButton9_Click"), 124)});
    EXPECT_EQ(pointer.current, Pointer::Default);
}

}  // namespace
}  // namespace delimora
