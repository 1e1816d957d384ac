/*
 * Checks that a list entry is found only by exact, case-sensitive text, and that an empty list
 * finds nothing.
 */
#include "filelist/listitems.h"

#include "fakes/fakeplatform.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

TEST(ListItems, AnItemIsFoundOnlyByItsExactText)
{
    fake::FakeFileList list;
    EXPECT_FALSE(listHasItem(list, ""));
    list.items = {"/a.txt", "/b.txt"};
    EXPECT_TRUE(listHasItem(list, "/b.txt"));
    EXPECT_FALSE(listHasItem(list, "/A.txt"));
}

}  // namespace
}  // namespace delimora
