/*
 * Checks the handler behind the add-files button, which asks the dialog service for files and
 * lists each returned path in order. A path that is not an existing file is not listed; it is
 * reported in a plain OK box under the application title. A dialog that fails because its name
 * buffer is too small gets its own message through the handler's dialogs. Any other dialog failure
 * becomes an application error sent through the fixture's reporter. Services come from
 * ListFixture, so paths point into a real temporary tree.
 */
#include "filelist/addtextfiles.h"

#include "listfixture.h"

namespace delimora {
namespace {

using test::Items;

// Expected suffix of the report for a rejected path: the path comes first, then two carriage
// returns set this sentence on its own paragraph.
const std::string kBadName = "\r\rwas not added because it has bad characters in the filename.";

class AddTextFiles : public test::ListFixture {
protected:
    // The paths a file dialog gives for `names` picked in `folder`.
    Items selection(const std::string& folder, const Items& names)
    {
        // A folder of "/" gets no extra slash, so "/" and "a.txt" give "/a.txt", while "/tmp/in"
        // and "a.txt" give "/tmp/in/a.txt".
        Items paths;
        for (const auto& name : names)
            paths.push_back(folder == "/" ? folder + name : folder + "/" + name);
        return paths;
    }
};

TEST_F(AddTextFiles, CancelAddsNothingAndShowsNothing)
{
    // No answers are queued, so the fake dialog returns no paths, which the handler treats as a
    // cancel.
    addTextFiles(services());
    ASSERT_EQ(dialogs.openFilesRequests.size(), 1u);
    EXPECT_EQ(dialogs.openFilesRequests[0].first, "Add File(s) - Hold Ctrl to select multiple files");
    // The filter is a sequence of description and pattern pairs, each followed by a bar, with
    // several patterns in one pair joined by semicolons.
    EXPECT_EQ(
        dialogs.openFilesRequests[0].second,
        "All Text Files (*.txt)|*.txt|Delimited text (*.csv *.tsv *.txt)|*.csv;*.tsv;*.txt|All files (*)|*|");
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AddTextFiles, OneFileIsAddedExactlyAsReturned)
{
    tree.write("in/a.csv", "");
    // The doubled slash is kept, showing the handler does not normalise what the dialog returns.
    const std::string returned = (tree / "in//a.csv");
    dialogs.openFilesAnswers = {{returned}};
    addTextFiles(services());
    EXPECT_EQ(list.items, Items{returned});
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AddTextFiles, OneBadFileIsReportedAndNotAdded)
{
    // The file is never written, so the path names nothing.
    const std::string missing = (tree / "gone.txt");
    dialogs.openFilesAnswers = {{missing}};
    addTextFiles(services());
    EXPECT_TRUE(list.items.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, missing + kBadName);
    EXPECT_EQ(dialogs.messages[0].caption, dialogs.applicationTitle());
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
}

TEST_F(AddTextFiles, SeveralFilesKeepDialogOrderAndTheBadOneIsReported)
{
    tree.write("in/c.txt", "");
    tree.write("in/a.txt", "");
    tree.write("in/b.txt", "");
    // A link whose target does not exist counts as a bad file, just as a missing path does.
    tree.makeLink("in/broken.txt", (tree / "nothing"));
    // The yield handler records the list's size at each yield. The expected counts 0, 1, 1 mean
    // one yield before each of the three paths: none listed before "c.txt", one after it, and
    // still one after the broken link is rejected.
    std::vector<int> itemsAtYield;
    events.onYield = [&](int) {
        itemsAtYield.push_back(list.count());
        return true;
    };
    dialogs.openFilesAnswers = {selection((tree / "in"), {"c.txt", "broken.txt", "a.txt"})};
    addTextFiles(services());

    EXPECT_EQ(list.items, (Items{(tree / "in/c.txt"), (tree / "in/a.txt")}));
    EXPECT_EQ(dialogs.messageTexts(), Items{(tree / "in/broken.txt") + kBadName});
    // Each item is in the list before the window is given its next chance to repaint.
    EXPECT_EQ(itemsAtYield, (std::vector<int>{0, 1, 1}));
}

TEST_F(AddTextFiles, SeveralFilesInTheRootAreAddedAsTheDialogGaveThem)
{
    tree.write("disk/a.txt", "");
    tree.write("disk/b.txt", "");
    // The decorated file system is rooted at the tree's "disk" folder, so "/a.txt" and "/b.txt"
    // exist for the handler.
    fake::DecoratedFileSystem disk(real, (tree / "disk"));
    dialogs.openFilesAnswers = {selection("/", {"a.txt", "b.txt"})};
    addTextFiles(servicesWith(disk));
    EXPECT_EQ(list.items, (Items{"/a.txt", "/b.txt"}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AddTextFiles, AFileAlreadyListedIsAddedAgain)
{
    const std::string file = tree.write("a.txt", "");
    list.items = {file};
    // Answers are used one per call: the first call adds the file once, and the second adds the
    // same name twice, so the list ends with four copies and no duplicate check.
    dialogs.openFilesAnswers = {{file}, selection(tree.path(), {"a.txt", "a.txt"})};
    addTextFiles(services());
    addTextFiles(services());
    EXPECT_EQ(list.items, (Items{file, file, file, file}));
}

TEST_F(AddTextFiles, AddsWhileBusy)
{
    const std::string file = tree.write("a.txt", "");
    // An hourglass pointer marks the window as busy, but adding files goes ahead anyway.
    pointer.current = Pointer::Hourglass;
    dialogs.openFilesAnswers = {{file}};
    addTextFiles(services());
    EXPECT_EQ(list.items, Items{file});
}

// Whatever the names hold (spaces, bytes that are not UTF-8, a newline, a leading dash) and
// wherever they lie, each path the dialog gives is listed as it is, in the dialog's order.
TEST_F(AddTextFiles, ThePathsTheDialogGivesAreListedUnchanged)
{
    const Items paths{tree.write("in/two words.csv", ""), tree.write("in/caf\xE9 \xFF.txt", ""),
                      tree.write("other/line\nbreak.txt", ""), tree.write("in/-rf .txt", ""),
                      tree.write("other/deeper/a.txt", "")};
    dialogs.openFilesAnswers = {paths, {paths[1]}};
    addTextFiles(services());
    EXPECT_EQ(list.items, paths);
    addTextFiles(services());
    EXPECT_EQ(list.items.back(), paths[1]);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A dialog that fails the way a file dialog with a full name buffer, or a broken one, would.
class FailingDialogs : public fake::FakeDialogs {
public:
    explicit FailingDialogs(int number)
        : m_number(number)
    {
    }
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override
    {
        // The base call records the title and filter, so the request is still visible before the
        // throw.
        FakeDialogs::openFiles(title, filter);
        throw Failure(m_number);
    }

private:
    int m_number;
};

TEST_F(AddTextFiles, ASelectionTooLargeForTheDialogHasItsOwnMessage)
{
    FailingDialogs failing(error::kDialogBufferTooSmall);
    // The services are built by hand so the failing dialog replaces the fixture's one; the
    // reporter stays bound to the fixture's dialogs.
    ListServices handlers{real, failing, settings, shell, events, reporter, pointer, list};
    addTextFiles(handlers);
    EXPECT_TRUE(list.items.empty());
    // The too-many-files message is shown through the failing dialog itself, not through the
    // reporter, so the fixture's dialogs stay empty.
    EXPECT_EQ(
        failing.messageTexts(),
        Items{"You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."});
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AddTextFiles, OtherDialogFailuresAreApplicationErrors)
{
    FailingDialogs failing(error::kOutOfMemory);
    ListServices handlers{real, failing, settings, shell, events, reporter, pointer, list};
    addTextFiles(handlers);
    EXPECT_TRUE(list.items.empty());
    // This failure goes through the reporter and so lands in the fixture's dialogs, naming the
    // button's window procedure and step 100.
    EXPECT_EQ(dialogs.messageTexts(), Items{applicationErrorText(Failure(error::kOutOfMemory),
                                                                 windowProcedure("PushButton8_Click"), 100)});
}

}  // namespace
}  // namespace delimora
