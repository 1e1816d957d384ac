/*
 * Checks PosixFileSystem's folder listings and file checks against real entries in a
 * test::TempFolder. Each test builds files, folders, symbolic links (to files, to folders and to
 * nothing) and named pipes. It then compares the names that subFolderNames, findFiles and
 * findFilesWithAttributes return, in their order, or what fileExists answers. Listings follow
 * links to learn what they name and list only a folder's direct entries. They throw Failure for a
 * folder that is missing or is a file.
 */
#include "platform/failure.h"
#include "platform/posix/posixfilesystem.h"

#include "fakes/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace delimora {
namespace {

using Names = std::vector<std::string>;

class PosixDirectory : public testing::Test {
protected:
    test::TempFolder tree;
    PosixFileSystem fileSystem;
};

TEST_F(PosixDirectory, SubFoldersIncludeLinksToFoldersAndComeSorted)
{
    tree.makeFolder("b");
    tree.makeFolder("A");
    tree.makeFolder(".hidden");
    tree.makeFolder("c/deeper");
    tree.write("a-file", "");
    tree.makeLink("link-to-c", (tree / "c"));
    tree.makeLink("link-to-file", (tree / "a-file"));
    tree.makeLink("dangling", (tree / "nothing"));
    // Folders and links to folders come back, dot names included. The file, the link to it, the
    // dangling link and c/deeper, which is one level down, do not.
    EXPECT_EQ(fileSystem.subFolderNames(tree.path()), (Names{".hidden", "A", "b", "c", "link-to-c"}));
    // A trailing separator on the folder changes nothing.
    EXPECT_EQ(fileSystem.subFolderNames(tree.path() + "/"), fileSystem.subFolderNames(tree.path()));
}

TEST_F(PosixDirectory, FilesMatchThePatternAndAreNeitherFoldersNorPipes)
{
    tree.write("b.TXT", "");
    tree.write("a.txt", "");
    tree.write("README", "");
    tree.write(".hidden.txt", "");
    tree.makeFolder("folder.txt");
    tree.makeLink("to-folder.txt", (tree / "folder.txt"));
    tree.makeLink("to-file.txt", (tree / "a.txt"));
    // Reading a pipe found in a folder would wait for a writer that may never come.
    ASSERT_EQ(::mkfifo((tree / "pipe.txt").c_str(), 0600), 0);
    tree.makeLink("to-pipe.txt", (tree / "pipe.txt"));
    // The pattern matches without regard to case, so b.TXT counts as *.txt. Folders, links to
    // folders, the pipe and the link to it are left out, while the link to a regular file stays.
    EXPECT_EQ(fileSystem.findFiles(tree.path() + "/", "*.txt"),
              (Names{".hidden.txt", "a.txt", "b.TXT", "to-file.txt"}));
    // *.* also takes README, which has no dot. README falling between b.TXT and to-file.txt shows
    // that the names are sorted without regard to case.
    EXPECT_EQ(fileSystem.findFiles(tree.path(), "*.*"),
              (Names{".hidden.txt", "a.txt", "b.TXT", "README", "to-file.txt"}));
    // No match gives an empty list rather than a Failure.
    EXPECT_EQ(fileSystem.findFiles(tree.path(), "*.csv"), Names{});
}

// The listing that learns attributes on the way finds the files findFiles() finds, and each
// attribute it gives is what attributes() says of that file.
TEST_F(PosixDirectory, FilesWithAttributesAgreeWithTheirOwnLooks)
{
    tree.write("plain.txt", "");
    tree.write("read-only.txt", "");
    tree.makeReadOnly("read-only.txt");
    tree.write(".hidden.txt", "");
    tree.write(".hidden-read-only.txt", "");
    tree.makeReadOnly(".hidden-read-only.txt");
    tree.makeFolder("folder.txt");
    tree.makeLink("to-file.txt", (tree / "plain.txt"));
    tree.makeLink(".to-read-only.txt", (tree / "read-only.txt"));
    tree.makeLink("dangling.txt", (tree / "nothing"));
    ASSERT_EQ(::mkfifo((tree / "pipe.txt").c_str(), 0600), 0);
    Names names, known;
    for (const FoundFile& file : fileSystem.findFilesWithAttributes(tree.path() + "/", "*.txt")) {
        names.push_back(file.name);
        // attributes is optional. An entry whose attributes the listing did not learn is still
        // named, and only the known ones are checked against attributes().
        if (file.attributes) {
            known.push_back(file.name);
            EXPECT_EQ(*file.attributes, fileSystem.attributes(tree / file.name)) << file.name;
        }
    }
    // The names come in the same order as findFiles gives them, whatever the listing learned of
    // each.
    EXPECT_EQ(names, fileSystem.findFiles(tree.path(), "*.txt"));
    // The regular files are known from the types the listing gives (as the file systems of
    // the tests do).
    EXPECT_EQ(known, (Names{".hidden-read-only.txt", ".hidden.txt", "plain.txt", "read-only.txt"}));
    EXPECT_THROW(fileSystem.findFilesWithAttributes(tree / "missing", "*.*"), Failure);
}

TEST_F(PosixDirectory, ListingAMissingFolderOrAFileIsPathNotFound)
{
    const std::string file = tree.write("plain", "");
    // A missing folder and a path naming a plain file both fail as kPathNotFound. The Failure
    // reports the path exactly as it was passed.
    for (const std::string& folder : {(tree / "missing"), file}) {
        try {
            fileSystem.subFolderNames(folder);
            ADD_FAILURE() << folder;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), error::kPathNotFound);
            EXPECT_EQ(failure.path(), folder);
        }
        EXPECT_THROW(fileSystem.findFiles(folder, "*.*"), Failure);
    }
}

TEST_F(PosixDirectory, FileExistsOnDiskOnlyForEntriesThatAreNotFolders)
{
    tree.write("data.txt", "");
    tree.makeReadOnly("data.txt");
    tree.makeFolder("folder");
    tree.makeLink("link-to-file", (tree / "data.txt"));
    tree.makeLink("link-to-folder", (tree / "folder"));
    tree.makeLink("dangling", (tree / "nothing"));
    // A read-only file still exists, and so does a link to a file.
    EXPECT_TRUE(fileSystem.fileExists((tree / "data.txt")));
    EXPECT_TRUE(fileSystem.fileExists((tree / "link-to-file")));
    EXPECT_FALSE(fileSystem.fileExists((tree / "folder")));
    EXPECT_FALSE(fileSystem.fileExists((tree / "link-to-folder")));
    EXPECT_FALSE(fileSystem.fileExists((tree / "dangling")));
    EXPECT_FALSE(fileSystem.fileExists((tree / "missing")));
    // The asterisk is taken literally here, not as a pattern.
    EXPECT_FALSE(fileSystem.fileExists((tree / "da*.txt")));
    EXPECT_FALSE(fileSystem.fileExists(""));
}

}  // namespace
}  // namespace delimora
