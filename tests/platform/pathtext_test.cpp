/*
 * Table-driven checks of the path-text helpers, run for backslash and slash separators alike. Each
 * PathCase row gives a path with its separator, and the file name, folder prefix and collapsed
 * form expected from fileNameOf, folderOf and collapseDoubledSeparators. Each FolderCase row
 * compares folderOf, folderToOpen and withoutTrailingSeparators on slash paths at their edges.
 * test::CaseName turns each row's name field into the name of its test.
 */
#include "platform/pathtext.h"

#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

// One row of the first table. name only labels the generated test, and fixed is what
// collapseDoubledSeparators must return.
struct PathCase {
    const char* name;
    char separator;
    const char* path;
    const char* fileName;
    const char* folder;
    const char* fixed;
};

using delimora::PrintTo;

class PathHelpers : public testing::TestWithParam<PathCase> {};

TEST_P(PathHelpers, SplitAndRepair)
{
    const auto& c = GetParam();
    EXPECT_EQ(fileNameOf(c.path, c.separator), c.fileName);
    // The folder is everything up to and including the last separator, and it is not collapsed:
    // C:\out\\data.xml keeps both backslashes in its folder. A bare name has an empty folder. A
    // trailing separator makes the whole path the folder and leaves the file name empty.
    EXPECT_EQ(folderOf(c.path, c.separator), c.folder);
    // Inside a path, a doubled separator becomes one and a run of three becomes two, so a///b
    // gives a//b. At the start, a backslash run of two or more becomes exactly two, which keeps a
    // network prefix, and a single one stays single. A slash run of any length at the start
    // becomes one.
    EXPECT_EQ(collapseDoubledSeparators(c.path, c.separator), c.fixed);
}

INSTANTIATE_TEST_SUITE_P(
    BothStyles, PathHelpers,
    testing::Values(
        PathCase{"DrivePath", '\\', R"(C:\in\data.txt)", "data.txt", R"(C:\in\)", R"(C:\in\data.txt)"},
        PathCase{"BareName", '\\', "data.txt", "data.txt", "", "data.txt"},
        PathCase{"TrailingSeparator", '\\', R"(C:\in\)", "", R"(C:\in\)", R"(C:\in\)"},
        PathCase{"DoubledInside", '\\', R"(C:\out\\data.xml)", "data.xml", R"(C:\out\\)",
                 R"(C:\out\data.xml)"},
        PathCase{"ThreeBecomeTwo", '\\', R"(C:\\in\\\data.txt)", "data.txt", R"(C:\\in\\\)",
                 R"(C:\in\\data.txt)"},
        PathCase{"NetworkPath", '\\', R"(\\server\share\\a.xml)", "a.xml", R"(\\server\share\\)",
                 R"(\\server\share\a.xml)"},
        PathCase{"SingleLeadingStaysSingle", '\\', R"(\dir\\a.xml)", "a.xml", R"(\dir\\)", R"(\dir\a.xml)"},
        PathCase{"LongLeadingRunBecomesTwo", '\\', R"(\\\\srv\a)", "a", R"(\\\\srv\)", R"(\\srv\a)"},
        PathCase{"OnlySeparators", '\\', R"(\\\)", "", R"(\\\)", R"(\\)"},
        PathCase{"Empty", '\\', "", "", "", ""},
        PathCase{"PosixPath", '/', "/in/data.txt", "data.txt", "/in/", "/in/data.txt"},
        PathCase{"PosixDoubled", '/', "/out//data.xml", "data.xml", "/out//", "/out/data.xml"},
        PathCase{"PosixLeadingRun", '/', "///in//a", "a", "///in//", "/in/a"},
        PathCase{"PosixRootOnly", '/', "//", "", "//", "/"},
        PathCase{"PosixThreeBecomeTwo", '/', "a///b", "b", "a///", "a//b"}),
    test::CaseName());

// The two ways to name a path's folder: as the start of a path to append a name to, and as a
// path of its own for the system to open. Each keeps its contract at the edges.
struct FolderCase {
    // folderToOpen is the folder with one trailing separator taken off, so /in// opens /in/. A
    // root stays "/", and an empty folder becomes ".", so both "a" and the empty path open ".".
    // withoutTrailingSeparators strips every trailing separator but leaves one when nothing else
    // is left, so /// gives /.
    const char* name;
    const char* path;
    const char* folder;
    const char* folderToOpen;
    const char* withoutTrailingSeparators;
};

class FolderOfPath : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderOfPath, KeepsItsContract)
{
    const auto& c = GetParam();
    EXPECT_EQ(folderOf(c.path, '/'), c.folder);
    EXPECT_EQ(folderToOpen(c.path, '/'), c.folderToOpen);
    EXPECT_EQ(withoutTrailingSeparators(c.path, '/'), c.withoutTrailingSeparators);
}

// Root and OnlySeparators show that a path made only of separators is its own folder.
INSTANTIATE_TEST_SUITE_P(Edges, FolderOfPath,
                         testing::Values(FolderCase{"Empty", "", "", ".", ""},
                                         FolderCase{"Root", "/", "/", "/", "/"},
                                         FolderCase{"BareName", "a", "", ".", "a"},
                                         FolderCase{"TrailingSeparator", "a/", "a/", "a", "a"},
                                         FolderCase{"EntryOfTheRoot", "/a", "/", "/", "/a"},
                                         FolderCase{"Nested", "/in/data.txt", "/in/", "/in", "/in/data.txt"},
                                         FolderCase{"DoubledBeforeTheName", "//a", "//", "/", "//a"},
                                         FolderCase{"TrailingRun", "/in//", "/in//", "/in/", "/in"},
                                         FolderCase{"OnlySeparators", "///", "///", "//", "/"}),
                         test::CaseName());

}  // namespace
}  // namespace delimora
