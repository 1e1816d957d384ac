// How the window looks on a desktop: readable text under light and dark colour schemes, with and
// without the skin, no boxes of another colour behind check boxes and options, the program's
// icon, and messages of the start-up placed over the window.

#include "fakes/palettes.h"
#include "platform/qt/qtdialogs.h"
#include "useractions.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QtTest>

#include <map>

using namespace delimora;
using delimora::test::whenShown;
using delimora::test::WindowFixture;

namespace {

// Contrast ratio of two colours as accessibility guidelines define it: 1 (same) to 21.
double relativeLuminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours of the text in one area of a picture: the background is the commonest colour, the
// text the colour that stands out most from it (the core of a stroke, not its smoothed edge).
struct TextColours {
    QRgb background = 0;
    QRgb text = 0;
    double ratio() const { return contrastRatio(background, text); }
};

TextColours textColoursIn(const QImage& picture, const QRect& area)
{
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    TextColours colours;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            colours.background = colour;
        }
    }
    colours.text = colours.background;
    for (const auto& [colour, count] : counts) {
        if (contrastRatio(colour, colours.background) > colours.ratio())
            colours.text = colour;
    }
    return colours;
}

// Where the text of a control is drawn, in the control's own coordinates.
QRect textArea(QWidget& control)
{
    QStyle* style = control.style();
    if (auto* box = qobject_cast<QCheckBox*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (auto* option = qobject_cast<QRadioButton*>(&control)) {
        QStyleOptionButton button;
        button.initFrom(option);
        button.text = option->text();
        return style->subElementRect(QStyle::SE_RadioButtonContents, &button, option);
    }
    if (auto* frame = qobject_cast<QGroupBox*>(&control)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.textAlignment = frame->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        return style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    }
    // Edit fields, push buttons and the progress bar: inside their border.
    return control.rect().adjusted(4, 4, -4, -4);
}

// The application's style for the life of a test, with the colour scheme it brings, as
// QT_STYLE_OVERRIDE gives it; an empty name keeps the style in use.
class StyleInUse {
public:
    explicit StyleInUse(const QString& name)
        : m_before(QApplication::style()->name())
    {
        if (!name.isEmpty())
            m_found = QApplication::setStyle(name) != nullptr;
    }
    ~StyleInUse()
    {
        if (m_found)
            QApplication::setStyle(m_before);
    }
    bool found() const { return m_found; }

private:
    QString m_before;
    bool m_found = false;
};

// The application's colour scheme for the life of a test.
class SchemeInUse {
public:
    explicit SchemeInUse(const QPalette& palette)
        : m_before(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~SchemeInUse() { QApplication::setPalette(m_before); }

private:
    QPalette m_before;
};

}  // namespace

class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void textIsReadableUnderEveryScheme_data();
    void textIsReadableUnderEveryScheme();
    void checkBoxesAndOptionsShowTheirFrameBehindThem_data();
    void checkBoxesAndOptionsShowTheirFrameBehindThem();
    void programIconComesFromTheThemeOrTheProgram();
    void startUpMessagesAreCentredOverTheWindow();
};

void AppearanceTest::textIsReadableUnderEveryScheme_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QPalette>("scheme");
    QTest::addColumn<bool>("skin");
    QTest::newRow("light scheme, plain window") << QString() << test::lightPalette() << false;
    QTest::newRow("light scheme, skin") << QString() << test::lightPalette() << true;
    QTest::newRow("dark scheme, plain window") << QString() << test::darkPalette() << false;
    QTest::newRow("dark scheme, skin") << QString() << test::darkPalette() << true;
    // A style with a dark scheme of its own, which paints labels in colours of its choosing
    // (Debian's adwaita-qt6).
    QTest::newRow("Adwaita-Dark, plain window") << "Adwaita-Dark" << QPalette() << false;
    QTest::newRow("Adwaita-Dark, skin") << "Adwaita-Dark" << QPalette() << true;
}

void AppearanceTest::textIsReadableUnderEveryScheme()
{
    QFETCH(QString, style);
    QFETCH(QPalette, scheme);
    QFETCH(bool, skin);
    StyleInUse styleInUse(style);
    if (!style.isEmpty())
        QVERIFY2(styleInUse.found(), qPrintable(style + QStringLiteral(" is not installed (adwaita-qt6)")));
    SchemeInUse inUse(style.isEmpty() ? scheme : QApplication::style()->standardPalette());
    WindowFixture fixture;
    if (skin)
        QVERIFY(fixture.installShippedFile(QStringLiteral("x/o.cjs")));
    MainWindow& window = fixture.start();
    QCOMPARE(window.styleSheet().isEmpty(), !skin);
    // Text wide enough to hold whole strokes; a lone "," may have none.
    for (const char* name : {"Text1", "Text3", "Text4", "Text5"})
        fixture.control<QLineEdit>(name)->setText(QStringLiteral("Orders XML"));
    const QImage picture = window.grab().toImage();

    QStringList unreadable;
    for (const char* name : {"Text1", "Text3", "Text4", "Text5", "Check1", "Check2", "Option1", "Option2",
                             "ProgressBar1", "Frame1", "Frame2", "Frame3", "Frame4", "Frame5", "Frame7",
                             "PushButton8", "PushButton1", "PushButton7", "ListView1"}) {
        QWidget* control = fixture.control<QWidget>(name);
        QRect area = textArea(*control).translated(control->mapTo(&window, QPoint(0, 0)));
        if (control == &window.list()) {  // its column title
            QHeaderView* header = window.list().header();
            area = QRect(header->mapTo(&window, QPoint(0, 0)), header->size()).adjusted(2, 2, -2, -2);
            area.setWidth(std::min(area.width(), 120));
        }
        const TextColours colours = textColoursIn(picture, area);
        if (colours.ratio() < 4.5)
            unreadable << QStringLiteral("%1: text %2 on %3, contrast %4:1")
                              .arg(QLatin1String(name), QColor(colours.text).name(),
                                   QColor(colours.background).name())
                              .arg(colours.ratio(), 0, 'f', 2);
    }
    if (!unreadable.isEmpty())
        QFAIL(qPrintable(unreadable.join(QStringLiteral("; "))));
}

void AppearanceTest::checkBoxesAndOptionsShowTheirFrameBehindThem_data()
{
    QTest::addColumn<QPalette>("scheme");
    QTest::newRow("light scheme") << test::lightPalette();
    QTest::newRow("dark scheme") << test::darkPalette();
}

void AppearanceTest::checkBoxesAndOptionsShowTheirFrameBehindThem()
{
    QFETCH(QPalette, scheme);
    SchemeInUse inUse(scheme);
    WindowFixture fixture;  // without the skin
    MainWindow& window = fixture.start();
    const QImage picture = window.grab().toImage();
    for (const char* name : {"Check1", "Check2", "Option1", "Option2"}) {
        QWidget* control = fixture.control<QWidget>(name);
        const QRect area =
            control->geometry().translated(control->parentWidget()->mapTo(&window, QPoint(0, 0)));
        // Past the end of the caption, just inside the control and just beside it.
        const QRgb inside = picture.pixel(area.right() - 1, area.center().y());
        const QRgb beside = picture.pixel(area.right() + 3, area.center().y());
        if (inside != beside)
            QFAIL(qPrintable(QStringLiteral("%1: %2 behind it, %3 around it")
                                 .arg(QLatin1String(name), QColor(inside).name(), QColor(beside).name())));
    }
}

void AppearanceTest::programIconComesFromTheThemeOrTheProgram()
{
    // Without it in the icon theme, the program's own sizes, up to the large ones a dock shows.
    const QIcon builtIn = programIcon();
    QVERIFY(builtIn.name().isEmpty());
    for (const int size : {16, 32, 48, 256})
        QVERIFY(builtIn.availableSizes().contains(QSize(size, size)));
    WindowFixture fixture;
    QCOMPARE(fixture.start().windowIcon().availableSizes(), builtIn.availableSizes());

    // Installed into the theme, the theme's icon.
    QTemporaryDir themes;
    QDir folder(themes.path());
    QVERIFY(folder.mkpath(QStringLiteral("hicolor/48x48/apps")));
    QFile index(folder.filePath(QStringLiteral("hicolor/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    QVERIFY(builtIn.pixmap(48, 48).save(
        folder.filePath(QStringLiteral("hicolor/48x48/apps/com.quillfen.Delimora.png"))));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    // A theme icon is looked up when drawn, so it is examined while the theme is in place.
    const QString nameFound = programIcon().name();
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
    QCOMPARE(nameFound, QStringLiteral("com.quillfen.Delimora"));
}

void AppearanceTest::startUpMessagesAreCentredOverTheWindow()
{
    WindowFixture fixture;
    MainWindow& window = fixture.create();  // not shown yet, as during its start-up sequence
    QtDialogs dialogs(&window);
    QPoint messageCentre;
    whenShown<QMessageBox>([&](QMessageBox& box) {
        messageCentre = box.frameGeometry().center();
        box.button(QMessageBox::Ok)->click();
    });
    dialogs.message("Type mismatch", MessageButtons::Ok, MessageIcon::Warning, "Application Error");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint windowCentre = window.frameGeometry().center();
    QVERIFY2((messageCentre - windowCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("message centred at %1,%2, window at %3,%4")
                            .arg(messageCentre.x())
                            .arg(messageCentre.y())
                            .arg(windowCentre.x())
                            .arg(windowCentre.y())));
}

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
