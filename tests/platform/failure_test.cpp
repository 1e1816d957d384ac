/*
 * Tests for the failure handling. A GuardedProcedure runs numbered steps and hands whatever a step
 * throws to a MessageBoxFailureReporter, which shows one warning message on fake dialogs naming
 * the procedure and the step's line. failureFromErrno turns a system error code and a path into a
 * numbered Failure whose description comes from errorDescription. parseYesNo reads a setting's
 * text and throws a Failure on text it cannot read.
 */
#include "platform/constants.h"
#include "platform/failure.h"
#include "platform/guarded.h"
#include "platform/settingsstore.h"

#include "fakes/fakeplatform.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace delimora {
namespace {

TEST(ApplicationErrorReport, HasTheExactLayout)
{
    fake::FakeDialogs dialogs;
    MessageBoxFailureReporter reporter(dialogs);
    GuardedProcedure guard(reporter, windowProcedure("PushButton7_Click"));

    bool laterStepRan = false;
    // A step whose body throws returns false and a finished one returns true. The step after a
    // failed one still runs.
    EXPECT_FALSE(guard.step(188, [] { throw Failure(error::kFileNotFound, "/in/a.txt"); }));
    EXPECT_TRUE(guard.step(190, [&] { laterStepRan = true; }));

    EXPECT_TRUE(laterStepRan);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const auto& shown = dialogs.messages[0];
    // The expected text has three parts. First comes the description with its path, then CR LF.
    // Next comes the procedure's full name with the step's line number, then two CRs. Last is the
    // request addressed to kSupportAddress.
    EXPECT_EQ(shown.text,
              "File not found: /in/a.txt\r\nin Delimora2021/08/31.Form1.PushButton7_Click at line 188\r\r"
              "Please email screenshot of this message to " +
                  std::string(kSupportAddress));
    EXPECT_EQ(shown.caption, "Application Error");
    EXPECT_EQ(shown.icon, MessageIcon::Warning);
    EXPECT_EQ(shown.buttons, MessageButtons::Ok);
}

TEST(ApplicationErrorReport, ScanPrefixAndUnexpectedExceptions)
{
    fake::FakeDialogs dialogs;
    MessageBoxFailureReporter reporter(dialogs);
    GuardedProcedure guard(reporter, {kScanPrefix, "AddFolder", "GetSubDirectories2016"});
    // A std::bad_alloc is not a Failure, yet it is still reported with a description of its own.
    guard.step(150, [] { throw std::bad_alloc(); });
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Only the text before the first CR found from index 20 is compared. The first line is 13
    // characters, so its CR LF lies before index 20, and the cut falls at the end of the second
    // line.
    EXPECT_EQ(dialogs.messages[0].text.substr(0, dialogs.messages[0].text.find('\r', 20)),
              "Out of memory\r\nin QuorvelTitle2021/08/31.AddFolder.GetSubDirectories2016 at line 150");
}

struct ErrnoCase {
    const char* name;
    int errnoValue;
    bool missingFolder;
    int number;
};

using delimora::PrintTo;

class FailureFromErrno : public testing::TestWithParam<ErrnoCase> {};

TEST_P(FailureFromErrno, MapsToTheKnownNumber)
{
    const auto& c = GetParam();
    const Failure failure = failureFromErrno(c.errnoValue, "/x", c.missingFolder);
    // Each errno becomes its expected number and keeps the path. ENOENT gives a different number
    // when missingFolder is set, and ENOTDIR gives the same number as a missing folder.
    EXPECT_EQ(failure.number(), c.number);
    EXPECT_EQ(failure.path(), "/x");
    // The description must be the one errorDescription gives for that number.
    EXPECT_EQ(failure.description(), errorDescription(c.number));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailureFromErrno,
    testing::Values(ErrnoCase{"MissingFile", ENOENT, false, 53}, ErrnoCase{"MissingFolder", ENOENT, true, 76},
                    ErrnoCase{"NotAFolder", ENOTDIR, false, 76}, ErrnoCase{"Refused", EACCES, false, 70},
                    ErrnoCase{"NotPermitted", EPERM, false, 70}, ErrnoCase{"ReadOnlyDisk", EROFS, false, 70},
                    ErrnoCase{"DiskFull", ENOSPC, false, 61}, ErrnoCase{"IsAFolder", EISDIR, false, 75},
                    ErrnoCase{"InputOutput", EIO, false, 57}),
    test::CaseName());

TEST(YesNoSetting, ReadsWordsAndNumbersAndRejectsTheRest)
{
    // Words are read regardless of case and surrounding spaces, and numbers are read by value, so
    // any non-zero number means yes.
    for (const char* yes : {"True", "true", "TRUE", "1", "-1", "2.5", " True "})
        EXPECT_TRUE(parseYesNo(yes)) << yes;
    for (const char* no : {"False", "false", "0", "0.0"})
        EXPECT_FALSE(parseYesNo(no)) << no;
    // Any other text throws a Failure numbered kTypeMismatch, including empty text, a word with
    // extra letters, a number followed by letters, and "nan".
    for (const char* bad : {"", "yes", "Truee", "1x", "nan"}) {
        try {
            parseYesNo(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), error::kTypeMismatch) << bad;
        }
    }
}

}  // namespace
}  // namespace delimora
