// Takes the pictures that the README shows: the real window, started as the program starts it,
// with a few files in its list, under a light and a dark colour scheme; and the message that ends
// a run which had to leave values out and replace a result. Run by scripts/screenshot.sh under Xvfb.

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
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>

namespace {

// The window on the real platform, started as the program starts it.
struct RealWindow {
    delimora::PosixFileSystem realFileSystem;
    delimora::BuildTreeFileSystem fileSystem{realFileSystem};
    delimora::QtSettingsStore settings;
    delimora::QtDialogs dialogs;
    delimora::QtShell shell;
    delimora::QtEventPump events;
    delimora::MainWindow window{{fileSystem, settings, dialogs, shell, events, [] { return 0.5; }, {}}};

    RealWindow()
    {
        dialogs.setOwner(&window);
        window.startUp();
    }
};

// Starts the window under the application's colour scheme and saves its picture as `target`.
bool takePicture(const QString& target)
{
    RealWindow real;
    delimora::MainWindow& window = real.window;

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

void writeFile(const QString& path, const char* text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Converts a few files that a plain run cannot take whole (quoted separators, two inputs with one
// result) and saves the picture of the message that ends the run as `target`.
bool takeEndOfRunPicture(const QString& target)
{
    // A fixed folder, as the message shows the paths.
    QDir work(QDir::temp().filePath(QStringLiteral("delimora-example")));
    work.removeRecursively();
    const QString in = work.filePath(QStringLiteral("exports"));
    writeFile(in + QStringLiteral("/birds.csv"),
              "species,stage,count\n\"Gull, herring\",\"Adult, 1 Egg Stage\",12\n\"Tern\",\"Chick\",3\n");
    writeFile(in + QStringLiteral("/2021/orders.csv"), "id,amount\n1,20\n");
    writeFile(in + QStringLiteral("/2022/orders.csv"), "id,amount\n2,35\n");
    const QString out = work.filePath(QStringLiteral("converted"));
    QDir().mkpath(out);

    RealWindow real;
    delimora::MainWindow& window = real.window;
    for (const char* name : {"/birds.csv", "/2021/orders.csv", "/2022/orders.csv"})
        window.list().addItem((in + QLatin1String(name)).toStdString());
    window.findChild<QRadioButton*>(QStringLiteral("Option1"))->click();  // into one folder
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(out);
    window.show();

    bool saved = false;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        if (box->text().contains(QStringLiteral("left out")))
            saved = box->grab().save(target);
        box->accept();
        if (box->text() == QStringLiteral("Done."))
            QApplication::quit();
    });
    answering.start(500);
    QTimer::singleShot(500, &window,
                       [&] { window.findChild<QPushButton*>(QStringLiteral("PushButton7"))->click(); });
    QApplication::exec();
    work.removeRecursively();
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
    if (!takeEndOfRunPicture(QStringLiteral(DELIMORA_SOURCE_DIR "/docs/end-of-run.png")))
        return 1;
    QApplication::setPalette(delimora::test::darkPalette());
    return takePicture(QStringLiteral(DELIMORA_SOURCE_DIR "/docs/screenshot-dark.png")) &&
                   takeEndOfRunPicture(QStringLiteral(DELIMORA_SOURCE_DIR "/docs/end-of-run-dark.png"))
               ? 0
               : 1;
}
