// The desktop program: its one window. It reads no command line and no environment of its own.

#include "mainwindow/form1.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"
#include "platform/qt/qtshell.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/delimora/delimora.png")));

    delimora::PosixFileSystem fileSystem;
    delimora::QtSettingsStore settings;
    delimora::QtDialogs dialogs;
    delimora::QtShell shell;
    delimora::QtEventPump events;

    delimora::Form1 window({fileSystem, settings, dialogs, shell, events, delimora::clockSeededRandom(),
                            delimora::endProgramAtOnce});
    dialogs.setOwner(&window);
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
