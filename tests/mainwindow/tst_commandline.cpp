// Files and folders named on the window's command line, as a file manager's "Open with" names
// them: they reach the list exactly as a drop of them does; --help and --version answer instead.

#include "mainwindow/windowcommandline.h"
#include "useractions.h"
#include "windowfixture.h"

#include <QProcess>
#include <QtTest>

using namespace delimora;
using delimora::test::itemsOf;
using delimora::test::WindowFixture;

namespace {

using Items = std::vector<std::string>;

}  // namespace

// Registers Items with Qt's metatype system, so QTest data columns and QFETCH can carry a
// std::vector<std::string> as a cell.
Q_DECLARE_METATYPE(Items)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void argumentsBecomeAbsolutePaths_data();
    void argumentsBecomeAbsolutePaths();
    void namedFilesAndFoldersAreAddedAsADropAddsThem();
    void noArgumentsLeaveTheListAlone();
    void optionsAreReadAndEveryOtherArgumentIsAPath_data();
    void optionsAreReadAndEveryOtherArgumentIsAPath();
    void helpAndVersionAnswerWithoutAWindow_data();
    void helpAndVersionAnswerWithoutAWindow();
};

// Each row pairs one argument with the path expected when the current folder is /home/me. The
// expected results follow from the text alone, for a folder that need not exist: "./in//./c.tsv"
// loses its "." parts and its doubled separator, and a trailing separator goes unless the path is
// the root.
void CommandLineTest::argumentsBecomeAbsolutePaths_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");
    QTest::newRow("a name in the current folder") << "a.csv"
                                                  << "/home/me/a.csv";
    QTest::newRow("an absolute path stays") << "/data/b.txt"
                                            << "/data/b.txt";
    QTest::newRow("dot parts and doubled separators go") << "./in//./c.tsv"
                                                         << "/home/me/in/c.tsv";
    QTest::newRow("a folder loses its trailing separator") << "exports/"
                                                           << "/home/me/exports";
    QTest::newRow("dot-dot stays, a linked folder may lead elsewhere") << "../d.csv"
                                                                       << "/home/me/../d.csv";
    QTest::newRow("the current folder itself") << "."
                                               << "/home/me";
    QTest::newRow("the root") << "/"
                              << "/";
}

void CommandLineTest::argumentsBecomeAbsolutePaths()
{
    QFETCH(QString, argument);
    QFETCH(QString, path);
    // The current folder is passed in rather than read from the process, so the rows give the same
    // result wherever the test runs.
    QCOMPARE(QString::fromStdString(absoluteArgumentPath(argument.toStdString(), "/home/me")), path);
}

// Names a relative file, an absolute folder, a "./"-prefixed file and a file that does not exist.
// The expected list shows the folder expanding to its files, those of "sub" included, "~skip.txt"
// left out, and the missing path kept as given.
void CommandLineTest::namedFilesAndFoldersAreAddedAsADropAddsThem()
{
    WindowFixture fixture;
    QDir root(fixture.path(QStringLiteral("files")));
    root.mkpath(QStringLiteral("folder/sub"));
    // The files are created empty, since only their names reach the list.
    for (const char* name :
         {"first.csv", "folder/b.txt", "folder/~skip.txt", "folder/sub/c.csv", "last.txt"}) {
        QFile file(root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const std::string base = test::bytes(root.path());
    const std::string missing = base + "/not-there.csv";  // a drop lists it unexamined, so does this

    const QString previousFolder = QDir::currentPath();
    // Relative arguments resolve against the process's current folder, so "first.csv" and
    // "./last.txt" become base + "/first.csv" and base + "/last.txt" only while root is current.
    QVERIFY(QDir::setCurrent(root.path()));
    MainWindow& window = fixture.start();
    window.addFromCommandLine({"first.csv", base + "/folder", "./last.txt", missing});
    const Items fromCommandLine = itemsOf(window.list());
    // The folder is restored before any QCOMPARE, because a failing comparison returns from the
    // function and would leave later tests in the wrong folder.
    QDir::setCurrent(previousFolder);

    QCOMPARE(fromCommandLine, (Items{base + "/first.csv", base + "/folder/b.txt", base + "/folder/sub/c.csv",
                                     base + "/last.txt", missing}));
    // The drop gets the window of a second start(), and the comparison below holds only if that
    // window's list starts empty.
    MainWindow& dropped = fixture.start();
    QVERIFY(test::dropFiles(dropped.list(),
                            {base + "/first.csv", base + "/folder", base + "/last.txt", missing}));
    QCOMPARE(itemsOf(dropped.list()), fromCommandLine);
    // Neither way of adding shows a message, and that includes the missing file.
    QVERIFY(fixture.dialogs.messages.empty());
}

void CommandLineTest::noArgumentsLeaveTheListAlone()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    // An entry put there beforehand shows that an empty argument list neither clears the list nor
    // adds to it.
    window.list().addItem("/kept.csv");
    window.addFromCommandLine({});
    QCOMPARE(itemsOf(window.list()), Items{"/kept.csv"});
}

// The rows leave out the program name, which the test function prepends. "paths" holds the
// arguments as given, not made absolute, and output is compared only on rows where the program
// ends at once.
void CommandLineTest::optionsAreReadAndEveryOtherArgumentIsAPath_data()
{
    QTest::addColumn<Items>("arguments");
    QTest::addColumn<Items>("paths");
    QTest::addColumn<int>("exitStatus");  // -1: the window opens
    QTest::addColumn<QString>("output");
    // A lone "-" is taken as a path, not as an option.
    QTest::newRow("files and folders")
        << Items{"a.csv", "/data/in", "-"} << Items{"a.csv", "/data/in", "-"} << -1 << "";
    // The byte 0xE9 followed by '.' is not valid UTF-8, and the path must still come through as
    // exactly those bytes.
    QTest::newRow("a name that is not UTF-8 keeps its bytes")
        << Items{"caf\xE9.csv"} << Items{"caf\xE9.csv"} << -1 << "";
    // Only the first "--" ends option reading, so a later "--" is kept as a path.
    QTest::newRow("after --, names that look like options")
        << Items{"a.csv", "--", "--help", "--"} << Items{"a.csv", "--help", "--"} << -1 << "";
    // A help request drops the paths even when a path comes before it. Only the start of the help
    // text, "Usage:", is checked.
    QTest::newRow("--help") << Items{"a.csv", "--help"} << Items{} << 0 << "Usage:";
    QTest::newRow("-h") << Items{"-h"} << Items{} << 0 << "Usage:";
    QTest::newRow("--version") << Items{"--version"} << Items{} << 0 << "delimora 1.0.0\n";
    // An unknown option gives status 2 and no paths, and the message names the option without its
    // dashes.
    QTest::newRow("an unknown option")
        << Items{"--frobnicate", "a.csv"} << Items{} << 2 << "delimora: Unknown option 'frobnicate'.";
}

void CommandLineTest::optionsAreReadAndEveryOtherArgumentIsAPath()
{
    QFETCH(Items, arguments);
    QFETCH(Items, paths);
    QFETCH(int, exitStatus);
    QFETCH(QString, output);
    // parseWindowCommandLine takes argv-style input, with the program name first.
    arguments.insert(arguments.begin(), "delimora");
    const WindowCommandLine commandLine = parseWindowCommandLine(arguments);
    QCOMPARE(commandLine.paths, paths);
    // endsAtOnce must be true for every row with a status of 0 or more, and false for the -1 rows.
    QCOMPARE(commandLine.endsAtOnce, exitStatus >= 0);
    if (exitStatus >= 0) {
        QCOMPARE(commandLine.exitStatus, exitStatus);
        // startsWith keeps the help row independent of the rest of the help text. On failure, the
        // full output is printed.
        QVERIFY2(commandLine.output.startsWith(output), qPrintable(commandLine.output));
    }
}

// The help row only requires the help text to mention --version. The version row requires the
// version line.
void CommandLineTest::helpAndVersionAnswerWithoutAWindow_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("says");
    QTest::newRow("--help") << "--help"
                            << "--version";
    QTest::newRow("--version") << "--version"
                               << "delimora 1.0.0";
}

void CommandLineTest::helpAndVersionAnswerWithoutAWindow()
{
    // The program itself, where there is no display at all: nothing is added, no window opens.
    QFETCH(QString, option);
    QFETCH(QString, says);
    QProcess program;
    // The test's own environment is copied with the platform and display variables removed, so the
    // program can succeed only if it answers before it tries to create a window.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(environment);
    // DELIMORA_PROGRAM_DIR is a string macro, joined to "/delimora" by literal concatenation.
    program.start(QStringLiteral(DELIMORA_PROGRAM_DIR "/delimora"), {option});
    // Waits at most 30000 ms, so a program that opens a window and waits would fail here instead
    // of hanging.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Output is decoded with the local 8-bit encoding, as a terminal would show it.
    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    QVERIFY2(printed.contains(says), qPrintable(printed));
    // An empty standard error also rules out Qt warnings about a missing display.
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
