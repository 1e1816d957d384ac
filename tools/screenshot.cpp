// Takes the picture of the main window that the README shows: the real window, started as the
// program starts it, with a few files in its list. Run by scripts/screenshot.sh under Xvfb.

#include "buildtreefilesystem.h"
#include "mainwindow/mainwindow.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"
#include "platform/qt/qtshell.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir settingsFolder;  // the user's own settings stay untouched
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());

    delimora::PosixFileSystem realFileSystem;
    delimora::BuildTreeFileSystem fileSystem(realFileSystem);
    delimora::QtSettingsStore settings;
    delimora::QtDialogs dialogs;
    delimora::QtShell shell;
    delimora::QtEventPump events;
    delimora::MainWindow window({fileSystem, settings, dialogs, shell, events, [] { return 0.5; }, {}});
    dialogs.setOwner(&window);
    window.startUp();

    for (const char* path :
         {"/home/user/Documents/exports/customers.csv", "/home/user/Documents/exports/orders-2021.csv",
          "/home/user/Documents/exports/orders-2022.csv", "/home/user/Documents/inventory.txt",
          "/home/user/Documents/price list (tab separated).txt"})
        window.list().addItem(path);
    window.list().select(2);
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))
        ->setText(QStringLiteral("/home/user/Desktop/converted/"));
    window.show();

    int status = 1;
    QTimer::singleShot(1000, &window, [&] {
        const QString target = QStringLiteral(DELIMORA_SOURCE_DIR "/docs/screenshot.png");
        QDir().mkpath(QFileInfo(target).absolutePath());
        status = window.grab().save(target) ? 0 : 1;
        QApplication::quit();
    });
    QApplication::exec();
    return status;
}
