// The window as the program starts it, with one input in its list and its results going to a
// given folder; it starts converting at once. The display-loss test ends its X server while the
// window is writing.
//
//   displayloss_program INPUT OUTPUT-FOLDER

#include "mainwindow/mainwindow.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"
#include "platform/qt/qtshell.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    delimora::removeTemporaryFilesWhenEnded();  // where the program's own main() does it
    if (argc != 3)
        return 2;

    delimora::PosixFileSystem fileSystem;
    delimora::QtSettingsStore settings;
    delimora::QtDialogs dialogs;
    delimora::QtShell shell;
    delimora::QtEventPump events;
    delimora::MainWindow window({fileSystem, settings, dialogs, shell, events, [] { return 0.5; }, {}});
    dialogs.setOwner(&window);
    window.startUp();
    window.list().addItem(argv[1]);
    window.findChild<QRadioButton*>(QStringLiteral("Option1"))->click();
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QString::fromLocal8Bit(argv[2]));
    window.show();
    QTimer::singleShot(0, &window,
                       [&] { window.findChild<QPushButton*>(QStringLiteral("PushButton7"))->click(); });
    return QApplication::exec();
}
