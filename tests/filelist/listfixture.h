/*
 * Bundles the fixture's fakes into ListServices for each test, with the real POSIX file system by
 * default or a substitute when a test needs one. The reporter shows failures through the same fake
 * dialogs the handlers use.
 */
#pragma once

// A real temporary tree and the fake platform around the list-filling handlers.

#include "filelist/listservices.h"
#include "platform/guarded.h"
#include "platform/posix/posixfilesystem.h"

#include "fakes/fakefilesystem.h"
#include "fakes/fakeplatform.h"
#include "fakes/tempfolder.h"

#include <gtest/gtest.h>

namespace delimora::test {

using Items = std::vector<std::string>;

class ListFixture : public testing::Test {
protected:
    ListServices services() { return servicesWith(real); }
    // The returned ListServices refers to the fixture's members, so it must not outlive the
    // fixture.
    ListServices servicesWith(FileSystem& fileSystem)
    {
        return {fileSystem, dialogs, settings, shell, events, reporter, pointer, list};
    }

    TempFolder tree;
    PosixFileSystem real;
    fake::FakeDialogs dialogs;
    fake::FakeSettings settings;
    fake::FakeShell shell;
    fake::FakeEventPump events;
    MessageBoxFailureReporter reporter{dialogs};
    fake::FakePointer pointer;
    fake::FakeFileList list;
};

}  // namespace delimora::test
