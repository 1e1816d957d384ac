#pragma once

namespace delimora {

class ConversionOptions;
class Dialogs;
class EventPump;
class FailureReporter;
class FileListControl;
class FileSystem;
class PointerControl;
class ProgressControl;

// Everything a conversion run reads and drives. The window binds these to its controls; the
// command-line converter and the tests bind them to their own.
struct ConversionPlatform {
    FileSystem& fileSystem;
    Dialogs& dialogs;
    FailureReporter& failures;
    EventPump& events;
    FileListControl& list;
    ConversionOptions& options;
    ProgressControl& progress;
    PointerControl& pointer;
};

// What one run did, for callers that report a summary.
struct ConversionSummary {
    int converted = 0;  // outputs written
    int failed = 0;     // entries that gave no output because of a failure
    int refused = 0;    // entries not converted because the output would replace the input
};

// "Start Converting": converts every entry of the list, in list order, into an XML file.
//
//   ConversionRun run(platform);
//   run.PushButton7_Click();  // a second press while it runs is ignored
class ConversionRun {
public:
    explicit ConversionRun(ConversionPlatform platform);

    void PushButton7_Click();

    bool converting() const { return m_converting; }
    const ConversionSummary& lastSummary() const { return m_summary; }

private:
    ConversionPlatform m_platform;
    bool m_converting = false;
    ConversionSummary m_summary;
};

}  // namespace delimora
