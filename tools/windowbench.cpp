// Measures the window with many list entries and a conversion run started from it.
//
//   delimora-window-bench list [entries]          add and clear entries, default 100000
//   delimora-window-bench convert <inputs> <out>  convert every file of <inputs> into <out>
//
// Run it on the offscreen platform or under Xvfb; settings go to a temporary folder.

#include "buildtreefilesystem.h"
#include "mainwindow/mainwindow.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"

#include "fakes/fakeplatform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// Divides the nanosecond count by a million so fractions survive: 2,500,000 ns prints as 2.5 ms.
double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Runs five passes of the event loop so the layout and painting queued by the step before are done
// before the timer is read.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // The first argument is the program itself, so with no mode given it prints the usage and
    // exits with 2.
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: delimora-window-bench list [entries] | convert <inputs> <out>\n");
        return 2;
    }
    // The redirect is set before the window is built and started, so settings are read from and
    // written to the temporary folder, which goes when main returns.
    QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());

    delimora::PosixFileSystem realFileSystem;
    delimora::BuildTreeFileSystem fileSystem(realFileSystem);
    delimora::QtSettingsStore settings;
    delimora::fake::FakeDialogs dialogs;  // messages are counted, not shown
    delimora::fake::FakeShell shell;
    delimora::QtEventPump events;
    delimora::MainWindow window({fileSystem, settings, dialogs, shell, events, [] { return 0.5; }, {}});
    window.startUp();
    window.show();
    // Lets the first layout and paint finish here so they are not counted in any measurement
    // below.
    settle();
    auto* clearList = window.findChild<QPushButton*>(QStringLiteral("PushButton4"));
    auto* start = window.findChild<QPushButton*>(QStringLiteral("PushButton7"));

    if (arguments[1] == QLatin1String("list")) {
        // A count that is not a number reads as 0.
        const int entries = arguments.size() > 2 ? arguments[2].toInt() : 100000;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < entries; ++i)
            window.list().addItem("/home/user/data/folder/sub/entry-" + std::to_string(i) + ".csv");
        window.list().scrollToBottom();
        // The timing covers adding, scrolling to the end and the layout and paint that follow.
        settle();  // the list lays out and paints
        std::printf("add %d entries: %.1f ms\n", entries, milliseconds(timer));

        // Deletes from the middle of the list: with 100000 entries, index 50000.
        window.list().select(entries / 2);
        timer.restart();
        QTest::keyClick(&window.list(), Qt::Key_Delete);
        settle();
        std::printf("remove one entry of %d: %.1f ms\n", entries, milliseconds(timer));

        timer.restart();
        clearList->click();
        settle();
        // One entry was deleted above, so entries - 1 remain to clear.
        std::printf("clear %d entries: %.1f ms\n", entries - 1, milliseconds(timer));
        return window.list().count() == 0 ? 0 : 1;
    }

    // Exactly four arguments: program, mode, input folder and output folder.
    if (arguments[1] == QLatin1String("convert") && arguments.size() == 4) {
        const QDir inputs(arguments[2]);
        // Only plain files, sorted by name; encodeName turns each path into the bytes the file
        // system expects.
        for (const QString& name : inputs.entryList(QDir::Files, QDir::Name))
            window.list().addItem(QFile::encodeName(inputs.filePath(name)).toStdString());
        window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(arguments[3]);
        QElapsedTimer timer;
        timer.start();
        // Wall time and processor time are both read around the same click.
        const std::clock_t processorBefore = std::clock();
        start->click();
        const double processor =
            1000.0 * static_cast<double>(std::clock() - processorBefore) / CLOCKS_PER_SEC;
        std::printf("convert %d files from the window: %.1f ms, processor %.1f ms (%d messages)\n",
                    window.list().count(), milliseconds(timer), processor,
                    static_cast<int>(dialogs.messages.size()));
        // Succeeds only when the sole message of the run is "Done."; any other or extra message
        // gives 1.
        return dialogs.messageTexts() == std::vector<std::string>{"Done."} ? 0 : 1;
    }
    // An unknown mode, or convert with the wrong number of arguments, ends here.
    std::fprintf(stderr, "usage: delimora-window-bench list [entries] | convert <inputs> <out>\n");
    return 2;
}
