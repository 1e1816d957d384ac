// The desktop program: its one window. It reads no command line and no environment of its own.

#include "mainwindow/form1.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"
#include "platform/qt/qtshell.h"

#include <QApplication>
#include <QIcon>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/delimora/delimora.png")));

    delimora::PosixFileSystem fileSystem;
    delimora::QtSettingsStore settings;
    delimora::QtDialogs dialogs;
    delimora::QtShell shell;
    delimora::QtEventPump events;

    delimora::Form1 window({fileSystem, settings, dialogs, shell, events, delimora::clockSeededRandom(), [] {
                                // Closing ends the program at once, also in the middle of a run:
                                // settings are on disk already and no half-written output stays.
                                delimora::removePendingTemporaryFiles();
                                std::_Exit(0);
                            }});
    dialogs.setOwner(&window);
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
