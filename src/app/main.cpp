// The desktop program: its one window. Files and folders named on its command line (what a file
// manager's "Open with" passes) go into the list; Qt takes its own options out first. --help and
// --version answer without opening the window, also where there is no display.

#include "mainwindow/mainwindow.h"
#include "mainwindow/windowcommandline.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/qtdesktoplocation.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"
#include "platform/qt/qtshell.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

// Closing the window ends the program at once, also in the middle of a run: settings are on
// disk already, and the temporary file of an output still being written is removed, so no
// half-written output stays.
[[noreturn]] void endProgramAtOnce()
{
    delimora::removePendingTemporaryFiles();
    std::_Exit(0);
}

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// --help and --version, read before the toolkit looks for a display. A line that does not parse
// yet may hold the toolkit's own options; it is read again once they are taken out.
bool answeredWithoutWindow(int argc, char* argv[])
{
    int probeArgc = argc;
    const QCoreApplication probe(probeArgc, argv);
    const delimora::WindowCommandLine commandLine = delimora::parseWindowCommandLine({argv, argv + argc});
    if (!commandLine.endsAtOnce || commandLine.exitStatus != 0)
        return false;
    print(stdout, commandLine.output);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (answeredWithoutWindow(argc, argv))
        return EXIT_SUCCESS;
    QApplication application(argc, argv);
    const delimora::WindowCommandLine commandLine = delimora::parseWindowCommandLine({argv, argv + argc});
    if (commandLine.endsAtOnce) {
        print(commandLine.exitStatus == 0 ? stdout : stderr, commandLine.output);
        return commandLine.exitStatus;
    }
    // After the toolkit is set up, so that the removal at exit runs before the toolkit's own
    // clean-up when it ends the program on losing its display connection.
    delimora::removeTemporaryFilesWhenEnded();
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [] { delimora::removePendingTemporaryFiles(); });
    // The desktop matches the window to the menu entry of this name (Wayland's application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quillfen.Delimora"));
    QApplication::setWindowIcon(delimora::programIcon());

    delimora::PosixFileSystem fileSystem;
    fileSystem.setDesktopLocation(delimora::qtDesktopLocation);
    delimora::QtSettingsStore settings;
    delimora::QtDialogs dialogs;
    delimora::QtShell shell;
    delimora::QtEventPump events;

    delimora::MainWindow window(
        {fileSystem, settings, dialogs, shell, events, delimora::clockSeededRandom(), endProgramAtOnce});
    dialogs.setOwner(&window);
    window.startUp();
    window.show();
    window.addFromCommandLine(commandLine.paths);
    return QApplication::exec();
}
