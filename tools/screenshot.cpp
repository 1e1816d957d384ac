// Takes the pictures of the main window that the README shows: the real window, started as the
// program starts it, with a few files in its list, under a light and a dark colour scheme.
// Run by scripts/screenshot.sh under Xvfb.

#include "buildtreefilesystem.h"
#include "mainwindow/mainwindow.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"
#include "platform/qt/qtshell.h"

#include "fakes/palettes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Starts the window under the application's colour scheme and saves its picture as `target`.
bool takePicture(const QString& target)
{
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

    bool saved = false;
    QTimer::singleShot(1000, &window, [&] {
        QDir().mkpath(QFileInfo(target).absolutePath());
        saved = window.grab().save(target);
        QApplication::quit();
    });
    QApplication::exec();
    return saved;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir settingsFolder;  // the user's own settings stay untouched
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());

    if (!takePicture(QStringLiteral(DELIMORA_SOURCE_DIR "/docs/screenshot.png")))
        return 1;
    QApplication::setPalette(delimora::test::darkPalette());
    return takePicture(QStringLiteral(DELIMORA_SOURCE_DIR "/docs/screenshot-dark.png")) ? 0 : 1;
}
