// Files and folders named on the window's command line, as a file manager's "Open with" names
// them: they reach the list exactly as a drop of them does.

#include "mainwindow/listfilling.h"
#include "useractions.h"
#include "windowfixture.h"

#include <QtTest>

using namespace delimora;
using delimora::test::itemsOf;
using delimora::test::WindowFixture;

namespace {

using Items = std::vector<std::string>;

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void argumentsBecomeAbsolutePaths_data();
    void argumentsBecomeAbsolutePaths();
    void namedFilesAndFoldersAreAddedAsADropAddsThem();
    void noArgumentsLeaveTheListAlone();
};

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
    QCOMPARE(QString::fromStdString(absoluteArgumentPath(argument.toStdString(), "/home/me")), path);
}

void CommandLineTest::namedFilesAndFoldersAreAddedAsADropAddsThem()
{
    WindowFixture fixture;
    QDir root(fixture.path(QStringLiteral("files")));
    root.mkpath(QStringLiteral("folder/sub"));
    for (const char* name :
         {"first.csv", "folder/b.txt", "folder/~skip.txt", "folder/sub/c.csv", "last.txt"}) {
        QFile file(root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const std::string base = test::bytes(root.path());
    const std::string missing = base + "/not-there.csv";  // a drop lists it unexamined, so does this

    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.path()));
    MainWindow& window = fixture.start();
    window.addFromCommandLine({"first.csv", base + "/folder", "./last.txt", missing});
    const Items fromCommandLine = itemsOf(window.list());
    QDir::setCurrent(previousFolder);

    QCOMPARE(fromCommandLine, (Items{base + "/first.csv", base + "/folder/b.txt", base + "/folder/sub/c.csv",
                                     base + "/last.txt", missing}));
    MainWindow& dropped = fixture.start();
    QVERIFY(test::dropFiles(dropped.list(),
                            {base + "/first.csv", base + "/folder", base + "/last.txt", missing}));
    QCOMPARE(itemsOf(dropped.list()), fromCommandLine);
    QVERIFY(fixture.dialogs.messages.empty());
}

void CommandLineTest::noArgumentsLeaveTheListAlone()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    window.list().addItem("/kept.csv");
    window.addFromCommandLine({});
    QCOMPARE(itemsOf(window.list()), Items{"/kept.csv"});
}

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
