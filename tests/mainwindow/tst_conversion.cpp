// "Start Converting" from the window: the run reads the window's controls and drives its bar,
// pointer and messages, while the window stays usable.

#include "windowfixture.h"

#include "fakes/xmlcheck.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>

using namespace delimora;
using delimora::test::WindowFixture;

namespace {

// Creates the parent folders and writes the bytes. Any failed or short write ends the process
// through qFatal, so no test runs on a partial input. It returns the path in the byte form that
// the list's addItem takes.
std::string writeInput(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the input %s", qPrintable(path));
    return test::bytes(path);
}

// Builds a CSV with a header and count rows of the form "itemN,3N". For example, manyLines(2)
// gives "name,amount\nitem0,0\nitem1,3\n".
QByteArray manyLines(int count)
{
    QByteArray text = "name,amount\n";
    for (int i = 0; i < count; ++i)
        text += "item" + QByteArray::number(i) + "," + QByteArray::number(i * 3) + "\n";
    return text;
}

// Counts the paint events that reach one widget while the window reports converting(). A positive
// count shows that the event loop ran during a run. The window is held by reference and must
// outlive the counter.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget& widget, const MainWindow& window)
        : m_window(window)
    {
        widget.installEventFilter(this);
    }
    int duringRun = 0;

protected:
    // Returns false, so every paint still reaches the widget: the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_window.conversion().converting())
            ++duringRun;
        return false;
    }

private:
    const MainWindow& m_window;
};

}  // namespace

class ConversionTest : public QObject {
    Q_OBJECT

private slots:
    void runOverFourFilesShowsProgressAndDone();
    void runReadsTheWindowsOptions();
    void quotedFieldsCheckBoxReadsQuotedValues();
    void valuesLeftOutAreToldBeforeDoneAndDetectingTheLayoutKeepsThem();
    void longValuesAndUtf8ReadAsWindows1252AreToldBeforeDone();
    void windowStaysUsableButGuardedDuringARun();
    void unreadableInputIsReportedAndTheOthersConverted();
    void emptyListAndMissingFolderStopTheRun();
    void closingInTheMiddleOfAFileLeavesNoPartialOutput();
};

void ConversionTest::runOverFourFilesShowsProgressAndDone()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    const QString out = fixture.path(QStringLiteral("out"));
    QDir().mkpath(out);
    fixture.control<QLineEdit>("Text1")->setText(out + QLatin1Char('/'));
    // Every input holds the same two-line CSV, so every result is checked against the same single
    // row.
    for (const char* name : {"a", "b", "c", "d"})
        window.list().addItem(
            writeInput(fixture.path(QStringLiteral("in/%1.csv").arg(QLatin1String(name))), "k,v\n1,2\n"));

    auto* bar = fixture.control<TextProgressBar>("ProgressBar1");
    QSignalSpy texts(bar, &TextProgressBar::barTextChanged);
    QList<int> valueAtEachText;
    // The lambda reads value() at the moment the text changes, which ties each text to the share
    // set with it. File k of 4 gives k*100/4: 25, 50, 75, 100.
    connect(bar, &TextProgressBar::barTextChanged, this, [&] { valueAtEachText << bar->value(); });
    // The click returns only after the run has finished, so every check below sees its final
    // state.
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);

    // Each file starts at its share of the list; the end puts the bar back to 0 and its text.
    QCOMPARE(valueAtEachText, (QList<int>{25, 50, 75, 100, 0}));
    QCOMPARE(bar->value(), 0);
    // The bar text names the file without its folder.
    QCOMPARE(texts.first().at(0).toString(), QStringLiteral("Processing: a.csv"));
    QCOMPARE(texts.at(3).at(0).toString(), QStringLiteral("Processing: d.csv"));
    QCOMPARE(bar->text(), QStringLiteral("Progress Bar"));
    // The pointer goes back to Default once the run ends.
    QCOMPARE(window.windowPointer().pointer(), Pointer::Default);

    QCOMPARE(fixture.dialogs.messageTexts(), std::vector<std::string>{"Done."});
    QCOMPARE(fixture.dialogs.messages[0].caption, std::string("Delimora"));
    QCOMPARE(window.list().count(), 4);  // the list keeps its entries
    for (const char* name : {"a", "b", "c", "d"}) {
        // Each result is named after its input with ".xml" and placed in the folder from Text1. It
        // holds one row built from the "k,v" header.
        const auto root =
            test::parseXmlFile(test::bytes(out + QStringLiteral("/%1.xml").arg(QLatin1String(name))));
        QVERIFY(root);
        QCOMPARE(test::rowsOf(*root), (std::vector<test::XmlRow>{{{"k", "1"}, {"v", "2"}}}));
    }
}

void ConversionTest::runReadsTheWindowsOptions()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    const std::string input = writeInput(fixture.path(QStringLiteral("in/data.txt")), "1;2\n3;4\n");
    window.list().addItem(input);
    fixture.control<QLineEdit>("Text1")->setText(
        QStringLiteral("/no/such/folder/"));  // beside the input instead
    // With Option2 clicked, the result lands beside the input, as the check on in/data.xml shows,
    // so the missing folder in Text1 does not stop the run.
    QTest::mouseClick(fixture.control<QRadioButton>("Option2"), Qt::LeftButton);
    // The results below show what each field does. Text3 splits "1;2", Text5 names the root "Doc",
    // and Text4 names each row element "line".
    fixture.control<QLineEdit>("Text3")->setText(QStringLiteral(";"));
    fixture.control<QLineEdit>("Text4")->setText(QStringLiteral("line"));
    fixture.control<QLineEdit>("Text5")->setText(QStringLiteral("Doc"));
    // With Check1 cleared, the first line is data: the columns get the names header1 and header2,
    // and both lines become rows.
    fixture.control<QCheckBox>("Check1")->setChecked(false);
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.messageTexts(), std::vector<std::string>{"Done."});
    const auto root = test::parseXmlFile(test::bytes(fixture.path(QStringLiteral("in/data.xml"))));
    QVERIFY(root);
    QCOMPARE(root->name, std::string("Doc"));
    QCOMPARE(root->children.size(), 2u);
    QCOMPARE(root->children[0].name, std::string("line"));
    QCOMPARE(test::rowsOf(*root), (std::vector<test::XmlRow>{{{"header1", "1"}, {"header2", "2"}},
                                                             {{"header1", "3"}, {"header2", "4"}}}));
}

void ConversionTest::quotedFieldsCheckBoxReadsQuotedValues()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    const std::string input = writeInput(fixture.path(QStringLiteral("in/people.csv")),
                                         "name,address\r\n\"Smith, John\",\"1 Main St\r\nSpringfield\"\r\n");
    window.list().addItem(input);
    QTest::mouseClick(fixture.control<QRadioButton>("Option2"), Qt::LeftButton);
    // With Check3 ticked, a quoted field keeps its comma and its CRLF inside one value, as the
    // expected row shows.
    QTest::mouseClick(fixture.control<QCheckBox>("Check3"), Qt::LeftButton);
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.messageTexts(), std::vector<std::string>{"Done."});
    const auto root = test::parseXmlFile(test::bytes(fixture.path(QStringLiteral("in/people.xml"))));
    QVERIFY(root);
    QCOMPARE(test::rowsOf(*root),
             (std::vector<test::XmlRow>{{{"name", "Smith, John"}, {"address", "1 Main St\r\nSpringfield"}}}));
}

// Both inputs give a row with more fields than columns when split on commas without quote
// handling. In people.csv the two quoted values split into four fields against two columns. In
// prices.txt the header "item;price" is one column, while "Tea;1,50" and "Cake;2,25" give two
// fields each.
void ConversionTest::valuesLeftOutAreToldBeforeDoneAndDetectingTheLayoutKeepsThem()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    const std::string people = writeInput(fixture.path(QStringLiteral("in/people.csv")),
                                          "name,city\r\n\"Smith, John\",\"Springfield, IL\"\r\n");
    const std::string prices =
        writeInput(fixture.path(QStringLiteral("in/prices.txt")), "item;price\nTea;1,50\nCake;2,25\n");
    window.list().addItem(people);
    window.list().addItem(prices);
    // A result found in a folder, as a rerun over a dropped folder meets it.
    window.list().addFoundItem(writeInput(fixture.path(QStringLiteral("in/old.xml")), "<XML>\r\n</XML>"));
    QTest::mouseClick(fixture.control<QRadioButton>("Option2"), Qt::LeftButton);
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);

    // The first message joins its parts with "\r" and separates its sections with "\r\r". It comes
    // before "Done.", which stays the last message.
    QCOMPARE(
        fixture.dialogs.messageTexts(),
        (std::vector<std::string>{"Values were left out of 2 files: rows with more fields than there are "
                                  "columns.\r" +
                                      people + " (1 row, line 2)\r" + prices +
                                      " (2 rows, the first on line 2)\r\r"
                                      "Fields of some of these files begin with a quotation mark: tick "
                                      "\"Quoted fields\" and convert them again.\r\r"
                                      "1 file found in a folder was passed over: it is a result of this "
                                      "conversion.",
                                  "Done."}));

    auto* detect = fixture.control<QCheckBox>("Check4");
    // Check4 starts unticked. Ticking it disables Text3, and unticking it at the end enables Text3
    // again.
    QVERIFY(!detect->isChecked());
    QTest::mouseClick(detect, Qt::LeftButton);
    QVERIFY(!fixture.control<QLineEdit>("Text3")->isEnabled());
    // The messages are cleared, so the next comparison sees only the second run's messages.
    fixture.dialogs.messages.clear();
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);

    // With Check4 ticked, only the passed-over result is told. Both files now convert with their
    // commas inside values.
    QCOMPARE(fixture.dialogs.messageTexts(),
             (std::vector<std::string>{"1 file found in a folder was passed over: it is a result of this "
                                       "conversion.",
                                       "Done."}));
    const auto peopleRoot = test::parseXmlFile(test::bytes(fixture.path(QStringLiteral("in/people.xml"))));
    QVERIFY(peopleRoot);
    QCOMPARE(test::rowsOf(*peopleRoot),
             (std::vector<test::XmlRow>{{{"name", "Smith, John"}, {"city", "Springfield, IL"}}}));
    const auto pricesRoot = test::parseXmlFile(test::bytes(fixture.path(QStringLiteral("in/prices.xml"))));
    QVERIFY(pricesRoot);
    QCOMPARE(test::rowsOf(*pricesRoot), (std::vector<test::XmlRow>{{{"item", "Tea"}, {"price", "1,50"}},
                                                                   {{"item", "Cake"}, {"price", "2,25"}}}));
    QTest::mouseClick(detect, Qt::LeftButton);
    QVERIFY(fixture.control<QLineEdit>("Text3")->isEnabled());
}

void ConversionTest::longValuesAndUtf8ReadAsWindows1252AreToldBeforeDone()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    const std::string mixed = writeInput(fixture.path(QStringLiteral("in/cities.csv")),
                                         "name,city\r\nMoukoum\xC3\xA9,Bo\r\nAnn,Z\xFCrich\r\n");
    const std::string latin =
        writeInput(fixture.path(QStringLiteral("in/latin.csv")), "name\r\nZ\xFCrich\r\n");
    const std::string huge(10'000'001, 'x');
    const std::string text = writeInput(fixture.path(QStringLiteral("in/text.csv")),
                                        QByteArray::fromStdString("id,body\n1,short\n2," + huge + "\n"));
    window.list().addItem(mixed);
    window.list().addItem(latin);
    window.list().addItem(text);
    QTest::mouseClick(fixture.control<QRadioButton>("Option2"), Qt::LeftButton);
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.messageTexts(),
             (std::vector<std::string>{"Values longer than 10000000 bytes were written whole in 1 file: "
                                       "cutting them would lose data, but XML parsers with their default "
                                       "limits refuse text that long.\r" +
                                           text +
                                           " (1 value, line 3)\r\r"
                                           "1 file was read as Windows-1252, though it holds UTF-8 text as "
                                           "well: a byte that is not UTF-8 decides the whole file.\r" +
                                           mixed + " (byte 0xFC at line 3, column 6)",
                                       "Done."}));
    // Written whole, as always.
    QFile result(fixture.path(QStringLiteral("in/text.xml")));
    QVERIFY(result.open(QIODevice::ReadOnly));
    // The whole oversized value appears unbroken in the result.
    QVERIFY(result.readAll().contains(QByteArray::fromStdString(huge)));
}

void ConversionTest::windowStaysUsableButGuardedDuringARun()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    const QString out = fixture.path(QStringLiteral("out"));
    QDir().mkpath(out);
    fixture.control<QLineEdit>("Text1")->setText(out);
    // 20000 lines keep the run going long enough that events are handled while it is still
    // converting.
    const std::string big = writeInput(fixture.path(QStringLiteral("in/big.csv")), manyLines(20000));
    window.list().addItem(big);
    window.list().addItem(writeInput(fixture.path(QStringLiteral("in/small.csv")), "k\n1\n"));
    // Indexes are 1-based, so this selects big.csv: the Delete key and the double-click below
    // would remove it if they were not ignored.
    window.list().select(1);

    auto* startButton = fixture.control<QPushButton>("PushButton7");
    PaintCounter paints(*fixture.control<QWidget>("ProgressBar1"), window);
    bool actedDuringRun = false;
    Pointer pointerDuringRun = Pointer::Default;
    // The zero-delay timer can fire only when events are processed. Inside the blocking click,
    // that happens only while the run lets events through, so everything in the lambda happens
    // mid-run.
    QTimer::singleShot(0, &window, [&] {
        actedDuringRun = window.conversion().converting();
        pointerDuringRun = window.windowPointer().pointer();
        QTest::mouseClick(startButton, Qt::LeftButton);  // a second press is ignored
        // PushButton4 clears the list when no run is going. Here, clearing, Delete and the
        // double-click must all be ignored.
        QTest::mouseClick(fixture.control<QPushButton>("PushButton4"), Qt::LeftButton);
        QTest::keyClick(&window.list(), Qt::Key_Delete);
        QTest::mouseDClick(window.list().viewport(), Qt::LeftButton, {},
                           window.list().visualRect(window.list().model()->index(0, 0)).center());
        window.list().addItem("/added/meanwhile.csv");  // adding is never blocked
    });
    QTest::mouseClick(startButton, Qt::LeftButton);

    QVERIFY(actedDuringRun);
    QCOMPARE(pointerDuringRun, Pointer::Hourglass);
    QVERIFY(paints.duringRun > 0);
    // 3 is big.csv, small.csv and the entry added during the run: none of the removals took
    // effect.
    QCOMPARE(window.list().count(), 3);
    QCOMPARE(fixture.dialogs.messageTexts(), std::vector<std::string>{"Done."});  // one run, one "Done."
    QVERIFY(test::parseXmlFile(test::bytes(out + QStringLiteral("/big.xml"))));
    QVERIFY(test::parseXmlFile(test::bytes(out + QStringLiteral("/small.xml"))));
    // The run converts only the entries it counted at its start.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/meanwhile.xml")));  // not in the run's count

    // After the run, removal works again.
    window.list().select(3);
    QTest::keyClick(&window.list(), Qt::Key_Delete);
    QCOMPARE(window.list().count(), 2);
}

void ConversionTest::unreadableInputIsReportedAndTheOthersConverted()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    const QString out = fixture.path(QStringLiteral("out"));
    QDir().mkpath(out);
    fixture.control<QLineEdit>("Text1")->setText(out);
    window.list().addItem(writeInput(fixture.path(QStringLiteral("in/one.csv")), "k\n1\n"));
    // missing.csv is never written, so reading it fails mid-run.
    window.list().addItem(test::bytes(fixture.path(QStringLiteral("in/missing.csv"))));
    window.list().addItem(writeInput(fixture.path(QStringLiteral("in/three.csv")), "k\n3\n"));
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);

    const auto texts = fixture.dialogs.messageTexts();
    QCOMPARE(texts.size(), 2u);
    // Only the start of the error text is compared: the missing path, a fixed location line, then
    // a blank line.
    QVERIFY(texts[0].starts_with(
        "File not found: " + test::bytes(fixture.path(QStringLiteral("in/missing.csv"))) +
        "\r\nin Delimora2021/08/31.Form1.PushButton7_Click at line 188\r\r"));
    // The error has its own caption, unlike "Done.", and the run goes on with three.csv.
    QCOMPARE(fixture.dialogs.messages[0].caption, std::string("Application Error"));
    QCOMPARE(texts[1], std::string("Done."));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/one.xml")));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/missing.xml")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/three.xml")));
}

void ConversionTest::emptyListAndMissingFolderStopTheRun()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    auto* bar = fixture.control<TextProgressBar>("ProgressBar1");
    QSignalSpy texts(bar, &TextProgressBar::barTextChanged);
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);
    QCOMPARE(fixture.dialogs.messageTexts(), std::vector<std::string>{"No files added."});

    window.list().addItem(writeInput(fixture.path(QStringLiteral("in/a.csv")), "k\n1\n"));
    // Text1 names a folder that was never created, and Option2 is not clicked, so the folder check
    // stops the run.
    fixture.control<QLineEdit>("Text1")->setText(fixture.path(QStringLiteral("nowhere")));
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);
    QCOMPARE(fixture.dialogs.messageTexts().back(),
             std::string("Folder does not exist. Please select another folder."));
    // No bar text was sent in either attempt: both stopped before any file started.
    QVERIFY(texts.isEmpty());
    QCOMPARE(window.windowPointer().pointer(), Pointer::Default);
    QVERIFY(!window.conversion().converting());
}

void ConversionTest::closingInTheMiddleOfAFileLeavesNoPartialOutput()
{
    // The program ends its process when closed, so the window runs in a child process.
    QTemporaryDir folder;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This variable makes this same test binary's main() act as the child instead of running the
    // tests.
    environment.insert(QStringLiteral("DELIMORA_CLOSE_MID_RUN"), folder.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    // The wait allows 120 s for the child to start its run and close mid-file.
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QByteArray said = child.readAllStandardOutput();
    // The child prints this line just before it closes the window. If the run ends first, it
    // prints the other line and returns 1, which fails the exit-code check above.
    QVERIFY2(said.startsWith("closed within big.csv at "), said.constData());

    const QDir out(folder.path() + QStringLiteral("/out"));
    // The first file is complete, the one being written is not there at all, nor any part of it.
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"small.xml"});
    QVERIFY(test::parseXmlFile(test::bytes(out.filePath(QStringLiteral("small.xml")))));
}

namespace {

// The child: starts a run over a small and a big file and closes the window while the big one
// is half written.
int closeInTheMiddleOfARun(const QString& folder)
{
    WindowFixture fixture;
    // Ends the process as the program's main() does when its window is closed.
    fixture.onProgramEnd = [] {
        // std::_Exit skips destructors and atexit handlers, so pending temporary files must be
        // removed before it is called, or the half-written output would stay.
        removePendingTemporaryFiles();
        std::_Exit(0);
    };
    MainWindow& window = fixture.start();
    QDir().mkpath(folder + QStringLiteral("/out"));
    fixture.control<QLineEdit>("Text1")->setText(folder + QStringLiteral("/out"));
    window.list().addItem(writeInput(folder + QStringLiteral("/in/small.csv"), "k\n1\n"));
    // 200000 lines make big.csv long enough for the bar to pass between 30 and 90 while that file
    // is being written.
    window.list().addItem(writeInput(folder + QStringLiteral("/in/big.csv"), manyLines(200000)));

    auto* bar = fixture.control<TextProgressBar>("ProgressBar1");
    // The close is scheduled only while the bar names big.csv and sits between 30 and 90, away
    // from the file's start and end. Each such change schedules another close.
    QObject::connect(bar, &QProgressBar::valueChanged, &window, [&](int value) {
        if (bar->text() == QLatin1String("Processing: big.csv") && value >= 30 && value < 90) {
            std::printf("closed within big.csv at %d%%\n", value);
            std::fflush(stdout);
            QTimer::singleShot(0, &window, [&] { window.close(); });  // at the run's next yield
        }
    });
    // Normally this click never returns: closing ends the process through onProgramEnd.
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);
    std::printf("the run ended before the window was closed\n");
    return 1;
}

}  // namespace

// QTEST_MAIN cannot be used, because this binary also plays the child. The child is chosen before
// any test runs, once the QApplication needed for widgets exists.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString closeMidRun = qEnvironmentVariable("DELIMORA_CLOSE_MID_RUN");
    if (!closeMidRun.isEmpty())
        return closeInTheMiddleOfARun(closeMidRun);
    ConversionTest test;
    // Sets the source path that QFINDTESTDATA uses, as QTEST_MAIN would.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_conversion.moc"
