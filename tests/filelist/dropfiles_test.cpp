#include "filelist/dropfiles.h"

#include "listfixture.h"

namespace delimora {
namespace {

using test::Items;

class DropFiles : public test::ListFixture {
protected:
    void drop(const Items& paths) { ListView1_OLEDragDrop(services(), paths); }
};

TEST_F(DropFiles, FilesAreListedExactlyAsDropped)
{
    const Items dropped = {tree.file("z.bin"), tree.file("~$draft.docx"), tree.file(".hidden"),
                           tree.path("never-existed.txt"), tree.root() + "//doubled.txt"};
    drop(dropped);
    EXPECT_EQ(list.items, dropped);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DropFiles, AFolderAddsItsWholeTreeLikeAddAllWithStar)
{
    tree.file("top/b");
    tree.file("top/a.csv");
    tree.file("top/~tmp");
    tree.file("top/.writable");
    tree.file("top/.readonly");
    tree.makeReadOnly("top/.readonly");
    tree.file("top/sub/c.txt");
    tree.file("top/.cache/x.txt");
    tree.file("top/bad\x01name/y.txt");
    drop({tree.path("top")});
    EXPECT_EQ(list.items, (Items{tree.path("top/.readonly"), tree.path("top/a.csv"), tree.path("top/b"),
                                 tree.path("top/sub/c.txt")}));
}

TEST_F(DropFiles, MixedDropsKeepTheirOrderAndEachFolderItsOwnFiles)
{
    tree.file("one/a.txt");
    tree.file("two/b.txt");
    tree.file("two/sub/c.txt");
    const std::string loose = tree.file("loose.txt");
    drop({tree.path("two/"), loose, tree.path("one"), loose});
    EXPECT_EQ(list.items, (Items{tree.path("two/b.txt"), tree.path("two/sub/c.txt"), loose,
                                 tree.path("one/a.txt"), loose}));
}

TEST_F(DropFiles, ALinkToAFolderIsAFolder)
{
    tree.file("real/a.txt");
    drop({tree.link("shortcut", tree.path("real"))});
    EXPECT_EQ(list.items, Items{tree.path("shortcut/a.txt")});
}

TEST_F(DropFiles, AnEmptyFolderAddsNothingAndSaysNothing)
{
    drop({tree.folder("empty")});
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DropFiles, IsAcceptedWhileBusy)
{
    pointer.current = Pointer::Hourglass;
    tree.file("top/a.txt");
    drop({tree.path("top")});
    EXPECT_EQ(list.items, Items{tree.path("top/a.txt")});
    EXPECT_EQ(pointer.history, std::vector<Pointer>{});
}

TEST_F(DropFiles, AFailureIsReportedAndKeepsWhatCameBefore)
{
    const std::string first = tree.file("first.txt");
    tree.file("top/bad/b.txt");
    tree.file("top/good/c.txt");
    const std::string last = tree.file("last.txt");
    fake::DecoratedFileSystem fileSystem(real);
    fileSystem.searchFailures[tree.path("top/bad")] = error::kDeviceIoError;
    ListView1_OLEDragDrop(servicesWith(fileSystem), {first, tree.path("top"), last});
    EXPECT_EQ(list.items, (Items{first, tree.path("top/good/c.txt"), last}));
    EXPECT_EQ(dialogs.messageTexts(), Items{applicationErrorText(Failure(error::kDeviceIoError),
                                                                 formProcedure("ListView1_OLEDragDrop"), 124)});
    EXPECT_NE(dialogs.messages[0].text.find("in Delimora2021/08/31.Form1.ListView1_OLEDragDrop at line 124"),
              std::string::npos);
}

}  // namespace
}  // namespace delimora
