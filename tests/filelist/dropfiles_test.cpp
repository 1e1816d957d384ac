/*
 * Checks what happens to paths dropped on the list. A file path is listed exactly as dropped,
 * whether or not it exists and whatever its name. A folder, or a link to one, is replaced by the
 * files of its whole tree, filtered and ordered as the add-all scan with "*" does it, and those
 * entries are marked as found by a scan. Drops keep their order. A failure while scanning one
 * subfolder is reported once, and everything else is still listed.
 */
#include "filelist/dropfiles.h"

#include "listfixture.h"

namespace delimora {
namespace {

using test::Items;

class DropFiles : public test::ListFixture {
protected:
    // Passes the fixture's real-file-system services, so folders are scanned on disk.
    void drop(const Items& paths) { addDroppedFiles(services(), paths); }
};

TEST_F(DropFiles, FilesAreListedExactlyAsDropped)
{
    const Items dropped = {tree.write("z.bin", ""), tree.write("~$draft.docx", ""), tree.write(".hidden", ""),
                           (tree / "never-existed.txt"), tree.path() + "//doubled.txt"};
    drop(dropped);
    EXPECT_EQ(list.items, dropped);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DropFiles, AFolderAddsItsWholeTreeLikeAddAllWithStar)
{
    tree.write("top/b", "");
    tree.write("top/a.csv", "");
    tree.write("top/~tmp", "");
    tree.write("top/.writable", "");
    tree.write("top/.readonly", "");
    // Of the two dot files, only the read-only one is expected in the list.
    tree.makeReadOnly("top/.readonly");
    tree.write("top/sub/c.txt", "");
    tree.write("top/.cache/x.txt", "");
    tree.write("top/bad\x01name/y.txt", "");
    drop({(tree / "top")});
    // Expected order is byte order of the paths, so ".readonly" sorts before "a.csv". The "~tmp"
    // file, the writable dot file, the ".cache" folder and the folder with a control byte in its
    // name add nothing.
    EXPECT_EQ(list.items, (Items{(tree / "top/.readonly"), (tree / "top/a.csv"), (tree / "top/b"),
                                 (tree / "top/sub/c.txt")}));
}

TEST_F(DropFiles, MixedDropsKeepTheirOrderAndEachFolderItsOwnFiles)
{
    tree.write("one/a.txt", "");
    tree.write("two/b.txt", "");
    tree.write("two/sub/c.txt", "");
    const std::string loose = tree.write("loose.txt", "");
    // The trailing slash on "two/" still yields "two/b.txt" with one slash. The loose file dropped
    // twice is listed twice.
    drop({(tree / "two/"), loose, (tree / "one"), loose});
    EXPECT_EQ(list.items,
              (Items{(tree / "two/b.txt"), (tree / "two/sub/c.txt"), loose, (tree / "one/a.txt"), loose}));
    // What a folder gave was found by a scan, which lets a run pass over results among it.
    EXPECT_EQ(list.foundByScan,
              (std::set<std::string>{(tree / "two/b.txt"), (tree / "two/sub/c.txt"), (tree / "one/a.txt")}));
}

TEST_F(DropFiles, ALinkToAFolderIsAFolder)
{
    tree.write("real/a.txt", "");
    drop({tree.makeLink("shortcut", (tree / "real"))});
    EXPECT_EQ(list.items, Items{(tree / "shortcut/a.txt")});
}

TEST_F(DropFiles, AnEmptyFolderAddsNothingAndSaysNothing)
{
    drop({tree.makeFolder("empty")});
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DropFiles, IsAcceptedWhileBusy)
{
    pointer.current = Pointer::Hourglass;
    tree.write("top/a.txt", "");
    drop({(tree / "top")});
    EXPECT_EQ(list.items, Items{(tree / "top/a.txt")});
    // An empty history means the handler never touches the pointer, so it neither waits for an
    // idle window nor shows an hourglass.
    EXPECT_EQ(pointer.history, std::vector<Pointer>{});
}

TEST_F(DropFiles, AFailureIsReportedAndKeepsWhatCameBefore)
{
    const std::string first = tree.write("first.txt", "");
    tree.write("top/bad/b.txt", "");
    tree.write("top/good/c.txt", "");
    const std::string last = tree.write("last.txt", "");
    fake::DecoratedFileSystem fileSystem(real);
    // Only the "bad" subfolder fails to be searched. The failure carries that folder's path with a
    // trailing slash, as the expected report shows.
    fileSystem.searchFailures[(tree / "top/bad")] = error::kDeviceIoError;
    addDroppedFiles(servicesWith(fileSystem), {first, (tree / "top"), last});
    // The file in the sibling "good" folder and the later "last.txt" are still listed, so the
    // failure skips only the folder that failed.
    EXPECT_EQ(list.items, (Items{first, (tree / "top/good/c.txt"), last}));
    EXPECT_EQ(dialogs.messageTexts(),
              Items{applicationErrorText(Failure(error::kDeviceIoError, (tree / "top/bad/")),
                                         windowProcedure("ListView1_OLEDragDrop"), 124)});
    // The report text must name the form's drag-and-drop procedure and its step, 124.
    EXPECT_NE(dialogs.messages[0].text.find("in Delimora2021/08/31.Form1.ListView1_OLEDragDrop at line 124"),
              std::string::npos);
}

}  // namespace
}  // namespace delimora
