// The Qt implementations of the platform: settings, dialogs, event pump, pointer files, shell.

#include "filelist/addtextfiles.h"
#include "platform/failure.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/pointerimage.h"
#include "platform/qt/qtdesktoplocation.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtsettingsstore.h"
#include "platform/qt/qtshell.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "fakes/environment.h"
#include "fakes/tempfolder.h"
#include "useractions.h"

#include <functional>

using namespace delimora;
using delimora::test::whenShown;

// Registers std::string with Qt's metatype system.
Q_DECLARE_METATYPE(std::string)

namespace {

std::string bytes(const QString& path)
{
    // encodeName gives the local 8-bit file-name bytes, the form in which the platform classes
    // hand back paths, so expected paths are built the same way.
    return QFile::encodeName(path).toStdString();
}

QByteArray shippedFile(const char* name)
{
    // The macro is a string literal joined at compile time; a missing or unreadable file yields an
    // empty array.
    QFile file(QStringLiteral(DELIMORA_PROGRAM_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes a picture of one solid colour as PNG bytes in memory, through a QBuffer, with no file on
// disk.
QByteArray pngOf(QSize size, QRgb colour)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// A cursor (kind 2) or icon (kind 1) file: the directory, then the pictures as given, each with
// the hot spot its entry holds.
struct Picture {
    // Written into the entry one byte per side, so only the low 8 bits survive.
    QSize size;
    // Written into the two 16-bit entry fields that a cursor file reads as the hot spot.
    QPoint hotSpot;
    // Encoded picture bytes, copied after the directory in the order the pictures are given.
    QByteArray data;
};
// The header is three little-endian 16-bit fields (zero, kind, count), then one 16-byte entry per
// picture, then all the data.
QByteArray pointerFile(int kind, const QList<Picture>& pictures)
{
    QByteArray file;
    // Little-endian: 0x1234 is written as 0x34 then 0x12.
    const auto u16 = [&](int value) { file.append(char(value & 0xff)).append(char((value >> 8) & 0xff)); };
    const auto u32 = [&](qsizetype value) {
        u16(int(value & 0xffff));
        u16(int(value >> 16));
    };
    u16(0), u16(kind), u16(int(pictures.size()));
    // Data starts after the 6-byte header and the directory: with two pictures the first begins at
    // 6 + 32 = 38 and the second at 38 plus the first one's size.
    qsizetype offset = 6 + 16 * pictures.size();
    for (const Picture& picture : pictures) {
        // Width and height take one byte each; the colour count and the reserved byte are left
        // zero.
        file.append(char(picture.size.width()))
            .append(char(picture.size.height()))
            .append(char(0))
            .append(char(0));
        // These four fields hold the hot spot, the picture's byte count and its absolute offset in
        // the file.
        u16(picture.hotSpot.x()), u16(picture.hotSpot.y()), u32(picture.data.size()), u32(offset);
        // Advancing by each picture's size keeps every entry pointing at its own data, which is
        // appended in the same order below.
        offset += picture.data.size();
    }
    for (const Picture& picture : pictures)
        file.append(picture.data);
    return file;
}

// A 16 x 16 bitmap of 32 bits whose alpha bytes are all empty and whose mask shows the left half,
// as old files have them.
QByteArray bitmapWithEmptyAlpha()
{
    QByteArray data;
    const auto u16 = [&](int value) { data.append(char(value & 0xff)).append(char((value >> 8) & 0xff)); };
    const auto u32 = [&](int value) {
        u16(value & 0xffff);
        u16(value >> 16);
    };
    // Bitmap info header: 40 bytes long, 16 wide, 32 high, since the height counts the colour rows
    // and the mask rows together, one plane and 32 bits per pixel.
    u32(40), u32(16), u32(32), u16(1), u16(32);
    // The remaining 24 bytes of the 40-byte header (compression, sizes, resolution, colour counts)
    // are zero.
    data.append(24, '\0');
    // Each pixel is stored blue, green, red, alpha: red 200 with an alpha byte of 0.
    for (int pixel = 0; pixel < 16 * 16; ++pixel)
        data.append(char(0)).append(char(0)).append(char(200)).append(char(0));
    // Each mask row is 16 bits padded to 4 bytes; a 0 bit keeps a pixel, so the 0x00 byte keeps
    // columns 0 to 7 and the 0xFF byte hides columns 8 to 15.
    for (int row = 0; row < 16; ++row)
        data.append(char(0x00)).append(char(0xFF)).append(char(0)).append(char(0));
    return data;
}

}  // namespace

class QtPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void settingsLiveInTheUserStoreAndAreSyncedAtOnce();
    void settingsKeepBytesThatAreNotText();
    void settingsWriteThatFailsNamesTheFileAndIsTriedAgain();

    void messageBoxHasCaptionIconAndPlainText();
    void messageBoxIsWideEnoughForItsTitle_data();
    void messageBoxIsWideEnoughForItsTitle();
    void questionReturnsTheButtonPressed();
    void inputBoxOffersTextAndCancelGivesNothing();
    void openFilesGivesThePickedPaths();
    void folderPickerOpensWithTheStartFolderSelected_data();
    void folderPickerOpensWithTheStartFolderSelected();
    void folderPickerCancelGivesNothing();
    void filtersAndLineBreaks();

    void eventPumpProcessesAtMostOncePerInterval();
    void shellRefusesAnAddressItCannotRead();
    void desktopIsTheXdgDesktopFolderWhenItExistsElseHome();

    void pointerFilesLoadWithTheirHotSpots();
    void pointerFileWithAPngPicture();
    void largestPictureIsTakenWithItsOwnHotSpot();
    void brokenPointerFilesAreRefused_data();
    void brokenPointerFilesAreRefused();
};

void QtPlatformTest::settingsLiveInTheUserStoreAndAreSyncedAtOnce()
{
    QTemporaryDir config;
    // Both user-scope settings paths are pointed at the temporary folder, so the store neither
    // reads nor writes the real user's configuration.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QtSettingsStore store;
    // The default store takes its file name from the redirected path, under the Quillfen folder.
    QCOMPARE(store.fileName(), QDir(config.path()).filePath(QStringLiteral("Quillfen/Quillfen.conf")));
    // An unset key gives nullopt, while the two-argument form returns the given fallback instead.
    QCOMPARE(store.value("Output Folder"), std::nullopt);
    QCOMPARE(store.value("Extension", "txt"), std::string("txt"));

    store.setValue("Output Folder", "/data/out/");
    store.setValue("Option1", "True");
    // Another reader sees the values at once, in the program's section.
    QSettings reader(store.fileName(), QSettings::IniFormat);
    // The reader is a second QSettings on the same file, so seeing the values proves that setValue
    // wrote them out at once, under the Delimora group.
    QCOMPARE(reader.value(QStringLiteral("Delimora/Output Folder")).toString(), QStringLiteral("/data/out/"));
    QCOMPARE(reader.value(QStringLiteral("Delimora/Option1")).toString(), QStringLiteral("True"));
    QCOMPARE(store.value("Output Folder"), std::optional<std::string>("/data/out/"));
    // A newly made store sees the value, so reading does not depend on the instance that wrote it.
    QCOMPARE(QtSettingsStore().value("Option1"), std::optional<std::string>("True"));
}

void QtPlatformTest::settingsKeepBytesThatAreNotText()
{
    QTemporaryDir config;
    const QString file = QDir(config.path()).filePath(QStringLiteral("s.conf"));
    // 0xe9 on its own is not valid UTF-8, so this value checks that bytes which are not text come
    // back unchanged.
    const std::string latin1 = "/data/caf\xe9/";
    // Valid UTF-8 with a comma, double quotes and a semicolon, characters that INI syntax treats
    // specially.
    const std::string text = "/data/caf\xc3\xa9, \"quoted\" ;/";
    // Each value is written through its own short-lived store, so the reread proves the bytes
    // survived the trip through the file.
    QtSettingsStore(file).setValue("LastFolder", latin1);
    QtSettingsStore(file).setValue("Output Folder", text);
    QtSettingsStore reread(file);
    QCOMPARE(reread.value("LastFolder"), std::optional(latin1));
    QCOMPARE(reread.value("Output Folder"), std::optional(text));
}

void QtPlatformTest::settingsWriteThatFailsNamesTheFileAndIsTriedAgain()
{
    QTemporaryDir config;
    // A plain file stands where the settings file's folder must go, so the folder cannot be made
    // and every write fails.
    QFile blocker(QDir(config.path()).filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = blocker.fileName() + QStringLiteral("/s.conf");
    QtSettingsStore store(file);
    // Both keys go through the same failing store; each write must raise Failure with the
    // path-not-found number and the full file path in file-name bytes.
    for (const char* key : {"Option1", "Option2"}) {
        try {
            store.setValue(key, "True");
            QFAIL("the write was taken as done");
        } catch (const Failure& failure) {
            QCOMPARE(failure.number(), error::kPathNotFound);
            QCOMPARE(failure.description(), std::string("Path not found"));
            QCOMPARE(failure.path(), QFile::encodeName(file).toStdString());
        }
    }
    // After a failed write the value is still readable from this store.
    QCOMPARE(store.value("Option1"), std::optional<std::string>("True"));

    // Once the folder can be made, the next write succeeds and takes the earlier values along.
    QVERIFY(blocker.remove());
    // With the blocker gone the folder can be made; this one write must also carry the two values
    // set while writing failed.
    store.setValue("Extension", "csv");
    QSettings reader(file, QSettings::IniFormat);
    QCOMPARE(reader.value(QStringLiteral("Delimora/Option1")).toString(), QStringLiteral("True"));
    QCOMPARE(reader.value(QStringLiteral("Delimora/Option2")).toString(), QStringLiteral("True"));
    QCOMPARE(reader.value(QStringLiteral("Delimora/Extension")).toString(), QStringLiteral("csv"));
}

void QtPlatformTest::messageBoxHasCaptionIconAndPlainText()
{
    QtDialogs dialogs;
    dialogs.setApplicationTitle("Delimora");
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    // Runs on the shown box: copies what the test checks, then clicks OK so that message returns.
    const auto record = [&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        format = box.textFormat();
        buttons = box.standardButtons();
        box.button(QMessageBox::Ok)->click();
    };
    whenShown<QMessageBox>(record);
    // The empty caption falls back to the application title; each "\r" turns into a line break,
    // and the tags stay literal text because the box uses plain text.
    QCOMPARE(dialogs.message("<b>a.txt</b>\r\rwas not added", MessageButtons::Ok, MessageIcon::None, {}),
             MessageAnswer::Ok);
    QCOMPARE(title, QStringLiteral("Delimora"));
    QCOMPARE(text, QStringLiteral("<b>a.txt</b>\n\nwas not added"));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    whenShown<QMessageBox>(record);
    // "\r\n" becomes a single line break, and a caption given here replaces the application title.
    dialogs.message("Type mismatch\r\nin here", MessageButtons::Ok, MessageIcon::Warning,
                    "Application Error");
    QCOMPARE(title, QStringLiteral("Application Error"));
    QCOMPARE(icon, QMessageBox::Warning);
}

void QtPlatformTest::messageBoxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("a failure report with a short description") << "Application Error"
                                                               << "Overflow";
    QTest::newRow("the end of a run") << "Delimora"
                                      << "Done!";
    QTest::newRow("a long caption") << "Delimora - Separating character(s) in text file(s)"
                                    << "No.";
}

void QtPlatformTest::messageBoxIsWideEnoughForItsTitle()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QtDialogs dialogs;
    int width = 0;
    QFont titleFont;
    whenShown<QMessageBox>([&](QMessageBox& box) {
        width = box.width();
        titleFont = box.font();
        box.button(QMessageBox::Ok)->click();
    });
    dialogs.message(text.toStdString(), MessageButtons::Ok, MessageIcon::Warning, caption.toStdString());
    // The bold metrics stand in for the title bar font; for example, a caption 300 pixels wide in
    // bold requires a box at least 420 pixels wide.
    titleFont.setBold(true);
    // The title bar also holds the window's icon and its buttons, on any desktop at least 120 pixels.
    const int needed = QFontMetrics(titleFont).horizontalAdvance(caption) + 120;
    QVERIFY2(width >= needed,
             qPrintable(QStringLiteral("%1 wide, the title needs %2").arg(width).arg(needed)));
}

void QtPlatformTest::questionReturnsTheButtonPressed()
{
    QtDialogs dialogs;
    // Each handler clicks one button, and message must map that button to the matching answer.
    whenShown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
    QCOMPARE(dialogs.message("Open?", MessageButtons::YesNo, MessageIcon::None, {}), MessageAnswer::No);
    whenShown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    QCOMPARE(dialogs.message("Open?", MessageButtons::YesNo, MessageIcon::None, {}), MessageAnswer::Yes);
}

void QtPlatformTest::inputBoxOffersTextAndCancelGivesNothing()
{
    QtDialogs dialogs;
    dialogs.setApplicationTitle("Delimora");
    QString title, offered;
    // The handler reads the offered default, replaces it with "csv" and accepts, so inputBox must
    // return the edited text.
    whenShown<QInputDialog>([&](QInputDialog& box) {
        title = box.windowTitle();
        offered = box.textValue();
        box.setTextValue(QStringLiteral("csv"));
        box.accept();
    });
    QCOMPARE(dialogs.inputBox("Extension?", "txt"), std::string("csv"));
    QCOMPARE(title, QStringLiteral("Delimora"));
    QCOMPARE(offered, QStringLiteral("txt"));

    // Cancelling gives an empty string whatever default was offered.
    whenShown<QInputDialog>([](QInputDialog& box) { box.reject(); });
    QCOMPARE(dialogs.inputBox("Extension?", "txt"), std::string());
}

void QtPlatformTest::openFilesGivesThePickedPaths()
{
    QTemporaryDir folder;
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b c.txt"),
                            QStringLiteral("caf\u00e9.txt")};
    for (const QString& name : names) {
        QFile file(QDir(folder.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto path = [&](const QString& name) { return bytes(QDir(folder.path()).filePath(name)); };
    QtDialogs dialogs;
    QString title;
    QStringList filters;
    // pick returns a handler that keeps its own copy of typed, because that handler runs only
    // after pick has returned.
    const auto pick = [&](const QString& typed) {
        return [&, typed](QFileDialog& dialog) {
            title = dialog.windowTitle();
            filters = dialog.nameFilters();
            dialog.setDirectory(folder.path());
            // Typing into the file name box makes the accept pick those names; quoted names
            // separated by spaces select several files.
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog&>(dialog).accept();  // as the Open button does
        };
    };
    whenShown<QFileDialog>(pick(QStringLiteral("\"a.txt\" \"b c.txt\" \"caf\u00e9.txt\"")));
    // The filter holds description and pattern pairs split by "|"; the trailing "|" adds no
    // further filter.
    const std::vector<std::string> all = dialogs.openFiles("Add File(s)", "All Text Files (*.txt)|*.txt|");
    // The paths come back whole, in the order typed, in file-name bytes; the space and the é check
    // quoting and non-ASCII names.
    QCOMPARE(all, (std::vector<std::string>{path(names[0]), path(names[1]), path(names[2])}));
    QCOMPARE(title, QStringLiteral("Add File(s)"));
    QCOMPARE(filters, QStringList{QStringLiteral("All Text Files (*.txt)")});

    whenShown<QFileDialog>(pick(QStringLiteral("b c.txt")));
    QCOMPARE(dialogs.openFiles("Add File(s)", "All Text Files (*.txt)|*.txt|"),
             std::vector<std::string>{path(names[1])});

    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    // A rejected dialog gives an empty list rather than a failure.
    QCOMPARE(dialogs.openFiles("Add File(s)", "All Text Files (*.txt)|*.txt|"), std::vector<std::string>());
}

void QtPlatformTest::folderPickerOpensWithTheStartFolderSelected_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("chosen");
    // The chosen folder comes back with no trailing separator, except the root, which is only a
    // separator.
    QTest::newRow("a folder comes back without a separator") << "in/deeper"
                                                             << "in/deeper";
    QTest::newRow("a start with a trailing separator") << "in/deeper/"
                                                       << "in/deeper";
    QTest::newRow("the root keeps its separator") << "/"
                                                  << "/";
}

void QtPlatformTest::folderPickerOpensWithTheStartFolderSelected()
{
    QFETCH(QString, start);
    QFETCH(QString, chosen);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("in/deeper")));
    const auto place = [&](const QString& relative) {
        // Absolute starts are used as they are; relative ones are placed under the temporary root.
        return relative.startsWith(QLatin1Char('/')) ? relative : root.path() + QLatin1Char('/') + relative;
    };

    QtDialogs dialogs;
    QString title;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        // Accepting at once returns the folder the dialog opened on, so the result proves the
        // start folder was preselected.
        static_cast<QDialog&>(dialog).accept();  // OK at once confirms the folder selected at opening
    });
    QCOMPARE(dialogs.browseForFolder("Please select folder:", bytes(place(start))), bytes(place(chosen)));
    QCOMPARE(title, QStringLiteral("Please select folder:"));
}

void QtPlatformTest::folderPickerCancelGivesNothing()
{
    QtDialogs dialogs;
    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    // A start folder that does not exist, or an empty one, still opens the picker, and cancelling
    // gives an empty string.
    QCOMPARE(dialogs.browseForFolder("Please select folder:", "/no/such/folder/anywhere"), std::string());
    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    QCOMPARE(dialogs.browseForFolder("Please select folder:", ""), std::string());
}

void QtPlatformTest::filtersAndLineBreaks()
{
    // A description already holding its pattern stays as it is.
    QCOMPARE(nameFiltersFromPipes("All Text Files (*.txt)|*.txt|"), QStringList{"All Text Files (*.txt)"});
    // What "Add Text File(s)" offers: text files first, then the delimited types, then all.
    QCOMPARE(nameFiltersFromPipes(std::string(kAddFilesFilter)),
             (QStringList{"All Text Files (*.txt)", "Delimited text (*.csv *.tsv *.txt)", "All files (*)"}));
    // A description without its pattern gets it appended in parentheses, with ";" turned into
    // spaces: "Data|*.csv;*.tsv" gives "Data (*.csv *.tsv)".
    QCOMPARE(nameFiltersFromPipes("Data|*.csv;*.tsv|All|*.*"),
             (QStringList{"Data (*.csv *.tsv)", "All (*.*)"}));
    // "\r\n" becomes one "\n", a lone "\r" becomes "\n" and "\n" stays: "b\r\rc" gives "b\n\nc".
    QCOMPARE(displayText("a\r\nb\r\rc\nd"), QStringLiteral("a\nb\n\nc\nd"));
}

void QtPlatformTest::eventPumpProcessesAtMostOncePerInterval()
{
    // The interval is long enough that the second yield below always falls inside it.
    QtEventPump pump(60000);
    int calls = 0;
    // A queued call is posted as an event, so it runs only when events are processed.
    QMetaObject::invokeMethod(
        qApp, [&] { ++calls; }, Qt::QueuedConnection);
    // The first yield processes pending events and returns true.
    QVERIFY(pump.yield());
    QCOMPARE(calls, 1);
    QMetaObject::invokeMethod(
        qApp, [&] { ++calls; }, Qt::QueuedConnection);
    // The queued call stays posted and runs only on the explicit processEvents below.
    QVERIFY(!pump.yield());  // within the interval: returns at once
    QCOMPARE(calls, 1);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 2);
}

void QtPlatformTest::shellRefusesAnAddressItCannotRead()
{
    QtShell shell;
    try {
        // The unclosed bracket makes the address unparsable; the Failure carries the address
        // itself as its path.
        shell.openUrl("http://[not an address");
        QFAIL("an unreadable address was taken");
    } catch (const Failure& failure) {
        QCOMPARE(failure.path(), std::string("http://[not an address"));
    }
}

void QtPlatformTest::desktopIsTheXdgDesktopFolderWhenItExistsElseHome()
{
    test::TempFolder home;
    test::Environment environment;
    // HOME points at a temporary folder, and with XDG_CONFIG_HOME unset the user-dirs file is
    // looked up under HOME/.config.
    environment.set("HOME", home.path());
    environment.unset("XDG_CONFIG_HOME");
    PosixFileSystem fileSystem;
    fileSystem.setDesktopLocation(qtDesktopLocation);

    // With no Desktop folder and no user-dirs file, the desktop falls back to home.
    QCOMPARE(fileSystem.desktopFolder(), home.path());
    home.makeFolder("Desktop");
    QCOMPARE(fileSystem.desktopFolder(), home / "Desktop");
    // The configured "$HOME/Schreibtisch" is expanded against HOME, but home is returned until
    // that folder exists.
    home.write(".config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    QCOMPARE(fileSystem.desktopFolder(), home.path());  // configured, but not there
    home.makeFolder("Schreibtisch");
    QCOMPARE(fileSystem.desktopFolder(), home / "Schreibtisch");

    // This file holds an absolute path with a trailing separator; it is read only once
    // XDG_CONFIG_HOME points at home/config, and that setting then wins over .config.
    home.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + home.path() + "/elsewhere/\"\n");
    home.makeFolder("elsewhere");
    environment.set("XDG_CONFIG_HOME", home / "config");
    // The folder comes back without the trailing separator written in the file.
    QCOMPARE(fileSystem.desktopFolder(), home / "elsewhere");
}

void QtPlatformTest::pointerFilesLoadWithTheirHotSpots()
{
    const auto hand = readPointerImage(shippedFile("HAND-M.CUR"));
    QVERIFY(hand);
    QCOMPARE(hand->image.size(), QSize(32, 32));
    QCOMPARE(hand->hotSpot, QPoint(6, 0));
    // The alpha values show that the file's transparency was applied: the hot spot pixel is
    // opaque, the corners clear.
    QCOMPARE(qAlpha(hand->image.pixel(6, 0)), 255);  // the fingertip is drawn
    QCOMPARE(qAlpha(hand->image.pixel(0, 0)), 0);    // the corner is clear
    QCOMPARE(qAlpha(hand->image.pixel(31, 31)), 0);

    const auto drag = readPointerImage(shippedFile("drag.ico"));
    QVERIFY(drag);
    QCOMPARE(drag->hotSpot, QPoint(16, 16));  // an icon aims with its centre
    QCOMPARE(qAlpha(drag->image.pixel(16, 16)), 255);

    // loadPointerFile reads from a path and yields a cursor; a file that does not exist gives an
    // empty result.
    const auto cursor = loadPointerFile(DELIMORA_PROGRAM_DIR "/HAND-M.CUR");
    QVERIFY(cursor);
    QCOMPARE(cursor->hotSpot(), QPoint(6, 0));
    QVERIFY(!loadPointerFile(DELIMORA_PROGRAM_DIR "/no-such.cur"));
}

void QtPlatformTest::pointerFileWithAPngPicture()
{
    const QByteArray file =
        pointerFile(2, {{QSize(48, 48), QPoint(20, 5), pngOf(QSize(48, 48), qRgba(10, 20, 30, 255))}});

    const auto image = readPointerImage(file);
    QVERIFY(image);
    QCOMPARE(image->image.size(), QSize(48, 48));
    QCOMPARE(image->hotSpot, QPoint(20, 5));
    // The pixel colour shows the PNG data was decoded and not left blank.
    QCOMPARE(QColor(image->image.pixel(3, 3)), QColor(10, 20, 30));
}

void QtPlatformTest::largestPictureIsTakenWithItsOwnHotSpot()
{
    const Picture small{QSize(16, 16), QPoint(1, 2), pngOf(QSize(16, 16), qRgba(255, 0, 0, 255))};
    const Picture large{QSize(48, 48), QPoint(30, 40), pngOf(QSize(48, 48), qRgba(0, 0, 255, 255))};
    // Both orders are tried, so the picture is chosen by its size and not by its place in the
    // directory.
    for (const QByteArray& file : {pointerFile(2, {small, large}), pointerFile(2, {large, small})}) {
        const auto image = readPointerImage(file);
        QVERIFY(image);
        QCOMPARE(image->image.size(), QSize(48, 48));
        // The hot spot is the large entry's (30, 40), not the first entry's, and the blue pixel
        // confirms its data.
        QCOMPARE(image->hotSpot, QPoint(30, 40));
        QCOMPARE(QColor(image->image.pixel(0, 0)), QColor(0, 0, 255));
    }
}

void QtPlatformTest::brokenPointerFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray hand = shippedFile("HAND-M.CUR");
    QTest::newRow("not a pointer file") << QByteArray("not a cursor at all");
    QTest::newRow("empty") << QByteArray();
    // Half the shipped file keeps the directory but cuts the picture data short.
    QTest::newRow("cut short") << hand.left(hand.size() / 2);
    // 22 bytes are the 6-byte header plus one 16-byte entry, with no picture data after them.
    QTest::newRow("directory only") << hand.left(22);
    QByteArray wrongType = hand;
    // Byte 2 is the low byte of the kind field; 3 is neither a cursor (2) nor an icon (1).
    wrongType[2] = 3;
    QTest::newRow("unknown kind") << wrongType;
    // The one picture has every alpha byte empty, yet its mask shows the left half; such a file
    // must still be refused.
    QTest::newRow("nothing shows") << pointerFile(2, {{QSize(16, 16), QPoint(0, 0), bitmapWithEmptyAlpha()}});
}

void QtPlatformTest::brokenPointerFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    // Every row must give an empty result rather than a partial image.
    QVERIFY(!readPointerImage(bytes));
}

QTEST_MAIN(QtPlatformTest)
#include "tst_qtplatform.moc"
