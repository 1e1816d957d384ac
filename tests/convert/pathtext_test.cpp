/*
 * Checks three path helpers against one table of cases for backslash and slash separators: the
 * file name after the last separator, the folder up to it, and the path with doubled separators
 * collapsed. In the cases, an inner run loses one separator ("a///b" gives "a//b"); a leading
 * backslash run is kept at two, a leading slash run at one.
 */
#include "convert/pathtext.h"

#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

// The name labels each instantiated test, so a failing case is reported by name.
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
    EXPECT_EQ(folderOf(c.path, c.separator), c.folder);
    // Folder keeps its trailing separator, so folder plus file name rebuilds the path: "C:\in\"
    // plus "data.txt", or "" plus "data.txt" for a bare name.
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

}  // namespace
}  // namespace delimora
