#pragma once

// A real window on the offscreen platform, with its settings in a temporary folder, the real file
// system with the program and desktop folders of the test's choice, and fake dialogs and shell.

#include "mainwindow/mainwindow.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"

#include "fakes/fakeplatform.h"
#include "fakes/forwardingfilesystem.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

namespace delimora::test {

// The real file system, but for where the program and the desktop are.
class PlacedFileSystem final : public fake::ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;

    std::string programFolderPath;
    std::string desktopFolderPath;

    std::string programFolder() const override { return programFolderPath; }
    std::string desktopFolder() const override { return desktopFolderPath; }
};

inline std::string bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

inline bool copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

// One program folder, one desktop, one settings store; windows made from them share all three,
// so a second window is the next start of the program.
class WindowFixture {
public:
    WindowFixture()
        : fileSystem(realFileSystem)
    {
        QDir root(temporary.path());
        root.mkpath(QStringLiteral("program"));
        root.mkpath(QStringLiteral("Desktop"));
        root.mkpath(QStringLiteral("config"));
        fileSystem.programFolderPath = bytes(root.filePath(QStringLiteral("program")));
        fileSystem.desktopFolderPath = bytes(root.filePath(QStringLiteral("Desktop")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           root.filePath(QStringLiteral("config")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           root.filePath(QStringLiteral("config")));
        settings = std::make_unique<QtSettingsStore>();
    }

    QString path(const QString& relative) const { return QDir(temporary.path()).filePath(relative); }
    QString programFile(const QString& name) const { return path(QStringLiteral("program/") + name); }
    // Puts one of the drawn files that ship beside the program into the test's program folder.
    bool installShippedFile(const QString& name) const
    {
        return copyFile(QStringLiteral(DELIMORA_PROGRAM_DIR "/") + name, programFile(name));
    }

    // What another reader of the settings file sees now.
    std::optional<std::string> storedValue(const QString& key) const
    {
        QSettings reader(settings->fileName(), QSettings::IniFormat);
        reader.beginGroup(QStringLiteral("Delimora"));
        if (!reader.contains(key))
            return std::nullopt;
        return reader.value(key).toString().toStdString();
    }

    // The window as created, before its start-up sequence.
    MainWindow& create()
    {
        window.reset();
        window = std::make_unique<MainWindow>(MainWindowPlatform{fileSystem, *settings, dialogs, shell,
                                                                 events, [this] { return randomFraction; },
                                                                 [this] {
                                                                     ++programEnds;
                                                                     if (onProgramEnd)
                                                                         onProgramEnd();
                                                                 }});
        return *window;
    }

    // A start of the program: the window is created, loaded and shown.
    MainWindow& start()
    {
        create();
        if (beforeLoad)
            beforeLoad(*window);
        window->startUp();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return *window;
    }

    template <typename Control> Control* control(const char* name) const
    {
        return window->findChild<Control*>(QLatin1String(name));
    }

    QTemporaryDir temporary;
    PosixFileSystem realFileSystem;
    PlacedFileSystem fileSystem;
    std::unique_ptr<QtSettingsStore> settings;
    fake::FakeDialogs dialogs;
    fake::FakeShell shell;
    QtEventPump events{0};        // every yield handles what is waiting: what a test does mid-run happens
    double randomFraction = 0.5;  // no home page
    int programEnds = 0;
    std::function<void()> onProgramEnd;
    std::function<void(MainWindow&)> beforeLoad;
    std::unique_ptr<MainWindow> window;
};

}  // namespace delimora::test
