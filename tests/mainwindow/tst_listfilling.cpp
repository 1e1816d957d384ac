// Filling the list from the window: the buttons, drops from the file manager with real drag
// events, and the sample list kept in the real settings store.

#include "filelist/samples.h"
#include "platform/eventpump.h"
#include "useractions.h"
#include "windowfixture.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace delimora;
using delimora::test::dragAndDrop;
using delimora::test::fileUrl;
using delimora::test::itemsOf;
using delimora::test::WindowFixture;

namespace {

using Items = std::vector<std::string>;

// Reads a stored setting and unscrambles it with the sample-list key, so the snapshot can be
// compared as plain text; a missing value is unscrambled as an empty string, and a fresh
// NoEventPump fills the event argument that unscrambleText requires.
std::string unscrambled(const std::optional<std::string>& stored)
{
    NoEventPump events;
    return unscrambleText(stored.value_or(""), kSampleListScrambleKey, events);
}

}  // namespace

// Qt Test runs each private slot as one test; a slot ending in _data supplies the rows that the
// slot of the same name without the suffix reads with QFETCH.
class ListFillingTest : public QObject {
    Q_OBJECT

private slots:
    void droppedFilesAndFoldersAreAddedInDropOrder();
    void dragsWithoutLocalFilesAreRefused_data();
    void dragsWithoutLocalFilesAreRefused();
    void commentLinesOfAFileListAreSkipped();
    void addTextFilesButtonAddsThePickedFiles();
    void addAllButtonScansTheChosenFolder();
    void sampleListIsBuiltAtFirstStartAndLoadedByItsButton();
    void settingsKeepEveryScrambledByte_data();
    void settingsKeepEveryScrambledByte();
};

// Drops real URLs on the list and checks the order, recursion and filtering: the folder is opened
// up into its files in depth order, the file whose name starts with '~' is left out, and the
// entries keep the order in which they were dropped.
void ListFillingTest::droppedFilesAndFoldersAreAddedInDropOrder()
{
    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    QDir root(fixture.path(QStringLiteral("drop")));
    root.mkpath(QStringLiteral("folder/sub"));
    // Creates an empty file under the drop folder; only its existence matters to the list.
    const auto write = [&](const QString& name) {
        QFile file(root.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    write(QStringLiteral("first.bin"));
    write(QStringLiteral("folder/b.txt"));
    write(QStringLiteral("folder/~skip.txt"));
    write(QStringLiteral("folder/sub/c.csv"));
    write(QStringLiteral("last.txt"));
    // The list holds paths as byte strings, so every expected entry is built from the root's
    // bytes.
    const std::string base = test::bytes(root.path());
    // A name that is not UTF-8 reaches the list with its bytes unchanged.
    const std::string latin1 = base + "/caf\xE9.txt";
    // Created through the C library with the raw bytes, so the name reaches the file system
    // without any text conversion.
    FILE* odd = std::fopen(latin1.c_str(), "w");
    QVERIFY(odd);
    std::fclose(odd);
    // Qt cannot name it to remove it with the rest.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removeOdd(
        &latin1, [](const std::string* path) { std::remove(path->c_str()); });
    // Added before the drop so that dropping first.bin again shows a duplicate is kept: it appears
    // twice in the expected list.
    list.addItem(base + "/first.bin");

    QMimeData data;
    // Drop order is first.bin, folder, odd name, last.txt; the folder expands in place to b.txt
    // and sub/c.csv, giving six entries in all.
    data.setUrls({fileUrl(base + "/first.bin"), fileUrl(base + "/folder"), fileUrl(latin1),
                  fileUrl(base + "/last.txt")});
    QVERIFY(dragAndDrop(list, data));
    QCOMPARE(itemsOf(list), (Items{base + "/first.bin", base + "/first.bin", base + "/folder/b.txt",
                                   base + "/folder/sub/c.csv", latin1, base + "/last.txt"}));
    // A successful drop records no message dialog.
    QVERIFY(fixture.dialogs.messages.empty());
}

// Each row is a drag that offers no usable local file, or that mixes one with an entry that cannot
// be used; in both cases the whole drag is refused, not just the bad entry.
void ListFillingTest::dragsWithoutLocalFilesAreRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("plain text") << QStringLiteral("text/plain") << QByteArray("/tmp/a.txt");
    QTest::newRow("web address") << QStringLiteral("text/uri-list")
                                 << QByteArray("https://example.org/a.csv\r\n");
    QTest::newRow("file on another host")
        << QStringLiteral("text/uri-list") << QByteArray("file://elsewhere/tmp/a.csv\r\n");
    QTest::newRow("a file and a web address")
        << QStringLiteral("text/uri-list")
        << QByteArray("file:///tmp/a.csv\r\nhttps://example.org/b.csv\r\n");
    QTest::newRow("empty list of files") << QStringLiteral("text/uri-list") << QByteArray("\r\n");
    QTest::newRow("nothing but comments")
        << QStringLiteral("text/uri-list") << QByteArray("# from a file manager\r\n#file:///tmp/a.csv\r\n");
    // Any system call would take it for /tmp/a.txt.
    QTest::newRow("a path holding a NUL")
        << QStringLiteral("text/uri-list") << QByteArray("file:///tmp/a.txt%00.png\r\n");
    // One good file does not rescue the drag: the NUL entry still refuses all of it.
    QTest::newRow("a file and a path holding a NUL")
        << QStringLiteral("text/uri-list") << QByteArray("file:///tmp/b.csv\r\nfile:///tmp/a.txt%00.png\r\n");
}

// First checks that the drag is refused, then delivers a drop event directly, as if the refusal
// had been ignored, and checks that the list stays empty.
void ListFillingTest::dragsWithoutLocalFilesAreRefused()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);
    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    QMimeData data;
    data.setData(format, content);
    QVERIFY(!dragAndDrop(list, data));

    // A drop that arrives anyway adds nothing.
    QDropEvent drop(list.viewport()->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    QCOMPARE(list.count(), 0);
}

// Lines starting with '#' in a URI list are skipped, even one that holds a file URL after the '#',
// so ignored.txt never reaches the list although it does not exist.
void ListFillingTest::commentLinesOfAFileListAreSkipped()
{
    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    QDir root(fixture.path(QStringLiteral("drop")));
    root.mkpath(QStringLiteral("."));
    for (const char* name : {"a.txt", "b.csv"}) {
        QFile file(root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const std::string base = test::bytes(root.path());
    QMimeData data;
    // Payload traced: a comment line, a.txt, a commented-out URL, b.csv; only the two uncommented
    // URLs should be added, in that order.
    data.setData(QStringLiteral("text/uri-list"), "# dragged from a file manager\r\n" +
                                                      fileUrl(base + "/a.txt").toEncoded() + "\r\n#" +
                                                      fileUrl(base + "/ignored.txt").toEncoded() + "\r\n" +
                                                      fileUrl(base + "/b.csv").toEncoded() + "\r\n");
    QVERIFY(dragAndDrop(list, data));
    QCOMPARE(itemsOf(list), (Items{base + "/a.txt", base + "/b.csv"}));
    QVERIFY(fixture.dialogs.messages.empty());
}

// The fake dialog returns one answer holding two paths; clicking the button consumes it and both
// paths are added in the order given.
void ListFillingTest::addTextFilesButtonAddsThePickedFiles()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    QDir root(fixture.path(QStringLiteral("picked")));
    root.mkpath(QStringLiteral("."));
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile file(root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const std::string folder = test::bytes(root.path());
    fixture.dialogs.openFilesAnswers = {{folder + "/a.txt", folder + "/b.txt"}};
    QTest::mouseClick(fixture.control<QPushButton>("PushButton8"), Qt::LeftButton);
    QCOMPARE(itemsOf(window.list()), (Items{folder + "/a.txt", folder + "/b.txt"}));
}

// The fake dialogs answer the extension prompt with "csv" and the folder prompt with the tree; the
// scan reaches into sub, keeps only .csv files and leaves out c.txt.
void ListFillingTest::addAllButtonScansTheChosenFolder()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    QDir root(fixture.path(QStringLiteral("tree")));
    root.mkpath(QStringLiteral("sub"));
    for (const char* name : {"a.csv", "sub/b.csv", "sub/c.txt"}) {
        QFile file(root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const std::string folder = test::bytes(root.path());
    fixture.dialogs.inputAnswers = {"csv"};
    fixture.dialogs.folderAnswers = {folder};
    QTest::mouseClick(fixture.control<QPushButton>("PushButton9"), Qt::LeftButton);
    QCOMPARE(itemsOf(window.list()), (Items{folder + "/a.csv", folder + "/sub/b.csv"}));
    // The answers are remembered in the store under Extension and LastFolder.
    QCOMPARE(fixture.settings->value("Extension"), std::optional<std::string>("csv"));
    QCOMPARE(fixture.settings->value("LastFolder"), std::optional<std::string>(folder));
    // The cursor is back to the arrow once the scan has finished.
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

// At the first start the sample folder is listed into the scrambled Snapshot setting, later starts
// reuse it unchanged, and the button loads those entries and opens the sample folder.
void ListFillingTest::sampleListIsBuiltAtFirstStartAndLoadedByItsButton()
{
    WindowFixture fixture;
    // An empty name gives the program folder itself.
    QDir program(fixture.programFile(QString()));
    program.mkpath(QStringLiteral("Samples"));
    // Files are created in b, a order, yet the snapshot lists a.txt first, so its entries are
    // sorted, joined by '|'.
    for (const char* name : {"b.csv", "a.txt"}) {
        QFile file(program.filePath(QStringLiteral("Samples/") + QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const std::string samples = fixture.fileSystem.programFolderPath + "/Samples/";
    fixture.start();
    QCOMPARE(unscrambled(fixture.settings->value("Snapshot")), samples + "a.txt|" + samples + "b.csv");

    // The list is fixed once built: a file added later is not in it.
    QFile later(program.filePath(QStringLiteral("Samples/later.txt")));
    QVERIFY(later.open(QIODevice::WriteOnly));
    // A second start with the same store, after later.txt exists.
    MainWindow& second = fixture.start();
    QCOMPARE(unscrambled(fixture.settings->value("Snapshot")), samples + "a.txt|" + samples + "b.csv");

    // The button asks a question first; the fake dialog answers Yes so the list is loaded.
    fixture.dialogs.questionAnswers = {MessageAnswer::Yes};
    QTest::mouseClick(fixture.control<QPushButton>("PushButton5"), Qt::LeftButton);
    QCOMPARE(itemsOf(second.list()), (Items{samples + "a.txt", samples + "b.csv"}));
    // The sample folder, with its trailing '/', is the only folder opened through the shell.
    QCOMPARE(fixture.shell.openedFolders, Items{samples});
}

// Rows cover every byte value from 1 to 255, real sample paths, a name that is not UTF-8 and a
// plain text whose scrambled form is valid UTF-8 holding control codes.
void ListFillingTest::settingsKeepEveryScrambledByte_data()
{
    QTest::addColumn<QByteArray>("plain");
    QByteArray every;
    for (int code = 1; code <= 255; ++code)
        every += static_cast<char>(code);
    QTest::newRow("every byte from 1 to 255") << every;
    QTest::newRow("a list of sample paths")
        << QByteArray("/usr/lib/delimora/Samples/a.txt|/usr/lib/delimora/Samples/b \xC3\xA9.csv");
    QTest::newRow("a name that is not UTF-8") << QByteArray("/opt/Samples/caf\xE9.txt");
    QTest::newRow("scrambles to valid UTF-8 with control codes") << QByteArray("\x95\x9C\xFB\xF1");
}

// Round trip through a real settings file: two separate store objects are used, so the value read
// back comes from the file and not from the writer's memory.
void ListFillingTest::settingsKeepEveryScrambledByte()
{
    QFETCH(QByteArray, plain);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.conf"));
    NoEventPump events;
    const std::string scrambled = scrambleText(plain.toStdString(), kSampleListScrambleKey, events);
    QtSettingsStore(file).setValue("Snapshot", scrambled);
    const std::optional<std::string> reread = QtSettingsStore(file).value("Snapshot");
    QVERIFY(reread.has_value());
    // The stored bytes must equal the scrambled bytes exactly, and unscrambling them must give
    // back the plain input.
    QCOMPARE(QByteArray::fromStdString(*reread), QByteArray::fromStdString(scrambled));
    QCOMPARE(QByteArray::fromStdString(unscrambleText(*reread, kSampleListScrambleKey, events)), plain);
}

QTEST_MAIN(ListFillingTest)
#include "tst_listfilling.moc"
