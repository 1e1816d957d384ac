// The services the start-up calls: application title, file test, desktop folder, home page.

#include "windowfixture.h"

#include "mainwindow/startupservices.h"
#include "platform/constants.h"

#include <QtTest>

using namespace delimora;
using delimora::test::WindowFixture;

class StartupServicesTest : public QObject {
    Q_OBJECT

private slots:
    void applicationTitle_data();
    void applicationTitle();
    void titleBecomesTheDefaultCaption();
    void fileExistsAnswersWithoutFailing();
    void desktopFolderPathEndsWithOneSeparator();
    void unknownDesktopFailsWithError5();
    void homePageOpensOnAboutOneStartInAHundred();
};

void StartupServicesTest::applicationTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("a name without a space is its own title") << "Delimora"
                                                             << "Delimora";
    QTest::newRow("a short name with a space is still cut once") << "Delimora Pro"
                                                                 << "Delimora";
    QTest::newRow("a long name is cut until it fits 40 characters")
        << "Delimora the batch converter of delimited text files"
        << "Delimora the batch converter of";
    QTest::newRow("a long name without spaces stays whole")
        << QString(50, QLatin1Char('x')) << QString(50, QLatin1Char('x'));
}

void StartupServicesTest::applicationTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    // applicationTitleFor works on std::string, so the name goes in through toStdString and the
    // result comes back through fromStdString to be compared.
    QCOMPARE(QString::fromStdString(applicationTitleFor(name.toStdString())), title);
}

void StartupServicesTest::titleBecomesTheDefaultCaption()
{
    fake::FakeDialogs dialogs;
    // The title is emptied first, so the product name seen as the first message's caption can only
    // have been set by setProductTitle.
    dialogs.setApplicationTitle("");
    setProductTitle(dialogs);
    inform(dialogs, "Done.");
    QCOMPARE(dialogs.messages.at(0).caption, std::string(kProductName));
}

void StartupServicesTest::fileExistsAnswersWithoutFailing()
{
    WindowFixture fixture;
    QFile file(fixture.programFile(QStringLiteral("present.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(fixture.fileSystem.exists(test::bytes(file.fileName())));
    QVERIFY(fixture.fileSystem.exists(fixture.fileSystem.programFolderPath));
    QVERIFY(!fixture.fileSystem.exists(fixture.fileSystem.programFolderPath + "/absent.txt"));
    // A missing file and an empty path must both answer false, because a throw from exists would
    // end the test as a failure.
    QVERIFY(!fixture.fileSystem.exists(""));
}

void StartupServicesTest::desktopFolderPathEndsWithOneSeparator()
{
    WindowFixture fixture;
    const std::string path = desktopFolderWithSeparator(fixture.fileSystem);
    // A desktop path without a trailing separator gains exactly one. Asking again gives the same
    // text. A desktop that is only the separator stays a single "/" and never becomes "//".
    QCOMPARE(path, fixture.fileSystem.desktopFolderPath + "/");
    QCOMPARE(desktopFolderWithSeparator(fixture.fileSystem), path);
    fixture.fileSystem.desktopFolderPath = std::string(1, kPathSeparator);
    QCOMPARE(desktopFolderWithSeparator(fixture.fileSystem), std::string("/"));
}

void StartupServicesTest::unknownDesktopFailsWithError5()
{
    WindowFixture fixture;
    // An emptied desktop path counts as unknown, so the call must throw a Failure numbered
    // kInvalidProcedureCall. The QFAIL only runs if the call returns instead.
    fixture.fileSystem.desktopFolderPath.clear();
    try {
        desktopFolderWithSeparator(fixture.fileSystem);
        QFAIL("an unknown desktop gave a path");
    } catch (const Failure& failure) {
        QCOMPARE(failure.number(), error::kInvalidProcedureCall);
    }
}

void StartupServicesTest::homePageOpensOnAboutOneStartInAHundred()
{
    // Over every hundredth of the range exactly one draw is 7; a clock-seeded source lands there
    // about once in a hundred starts and never opens the page twice in one start.
    fake::FakeShell shell;
    // The draw for hundredth h is (h + 0.5) / 100, running from 0.005 to 0.995. Each draw sits in
    // the middle of its hundredth and never on an edge between two.
    for (int hundredth = 0; hundredth < 100; ++hundredth)
        openHomePageOccasionally(shell, [&] { return (hundredth + 0.5) / 100; });
    QCOMPARE(shell.openedUrls, std::vector<std::string>{std::string(kHomePageAddress)});

    // The same hundredths only cover the real source if every one of a thousand draws stays within
    // [0, 1).
    const RandomFraction random = clockSeededRandom();
    for (int draw = 0; draw < 1000; ++draw) {
        const double fraction = random();
        QVERIFY(fraction >= 0.0 && fraction < 1.0);
    }
}

QTEST_MAIN(StartupServicesTest)
#include "tst_startupservices.moc"
