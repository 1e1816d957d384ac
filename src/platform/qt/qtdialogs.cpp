/*
 * Implements the program's dialogs with Qt widgets, each built on the stack, owned by m_owner and
 * run modally with exec(). Texts come in as UTF-8 and go through displayText so that CR line
 * breaks show, while paths pass through encodePath and decodePath. File dialogs use Qt's own
 * widget rather than the native one. Pipe-separated filter strings are turned into Qt name filters
 * before a dialog opens. Message boxes get an extra spacer row so that their title fits.
 */
#include "platform/qt/qtdialogs.h"

#include "platform/constants.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace delimora {

namespace {

// The explicit length keeps any embedded NUL bytes instead of stopping at the first one.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string encodePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString decodePath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A message box is only as wide as its text and buttons need; the window's title bar also holds
// its icon and its buttons, so a short text would leave the title cut off.
constexpr int kTitleBarControlsWidth = 160;

// Adds an empty row to the box's grid that is as wide as the bold title plus
// kTitleBarControlsWidth, so that Qt cannot shrink the box below that width.
void makeRoomForTitle(QMessageBox& box)
{
    // Only a grid layout can take the spanning spacer row; with any other layout the box is left
    // as it is.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarControlsWidth;
    // Caps the width at three quarters of the screen's free width, so a very long caption cannot
    // push the box off the screen.
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width() * 3 / 4);
    // The spacer goes in a new last row spanning every column, with a zero, fixed height, so it
    // widens the box without adding height.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

QString displayText(const std::string& text)
{
    QString shown = fromUtf8(text);
    // CR LF must be replaced before the lone CR; otherwise "\r\n" would become two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QStringList nameFiltersFromPipes(const std::string& filter)
{
    // For example "Text (*.txt)|*.txt;*.csv|" splits into "Text (*.txt)", "*.txt;*.csv" and a
    // trailing empty part.
    const QStringList parts = fromUtf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts in pairs of description and patterns. A trailing unpaired part, such as the
    // empty one after a final "|", is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1];
        // Qt separates patterns with spaces, so "*.txt;*.csv" becomes "*.txt *.csv".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses of the entry.
        if (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << description;
        else
            filters << description + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

std::vector<std::string> encodedPaths(const QStringList& paths)
{
    std::vector<std::string> encoded;
    // Reserving the space up front means the loop never reallocates.
    encoded.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        encoded.push_back(encodePath(path));
    return encoded;
}

MessageAnswer QtDialogs::message(const std::string& text, MessageButtons buttons, MessageIcon icon,
                                 const std::string& caption)
{
    QMessageBox box(m_owner);
    // An empty caption falls back to the title set by setApplicationTitle.
    box.setWindowTitle(fromUtf8(caption.empty() ? m_title : caption));
    box.setTextFormat(Qt::PlainText);  // a file name is never markup
    box.setText(displayText(text));
    // Every icon other than Warning shows no icon at all.
    box.setIcon(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default, so pressing Enter answers Yes.
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    makeRoomForTitle(box);
    const int answer = box.exec();
    // An Ok box reports Ok however it was closed, including with Escape or the title bar's close
    // button.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    // In a Yes/No box, anything other than the Yes button, such as Escape or closing the window,
    // counts as No.
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::string QtDialogs::inputBox(const std::string& prompt, const std::string& offeredText)
{
    QInputDialog dialog(m_owner);
    dialog.setWindowTitle(fromUtf8(m_title));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(fromUtf8(offeredText));
    // A cancelled dialog returns the empty string, the same as an accepted empty text.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // toStdString gives UTF-8, the encoding the callers' texts use.
    return dialog.textValue().toStdString();
}

std::vector<std::string> QtDialogs::openFiles(const std::string& title, const std::string& filter)
{
    QFileDialog dialog(m_owner, fromUtf8(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // An empty or pipe-free filter yields no filters, and Qt then lists every file.
    dialog.setNameFilters(nameFiltersFromPipes(filter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return encodedPaths(dialog.selectedFiles());
}

std::string QtDialogs::browseForFolder(const std::string& title, const std::string& startFolder)
{
    QFileDialog dialog(m_owner, fromUtf8(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);

    // Open in the start folder's parent with the start folder selected, so that OK confirms it.
    const QFileInfo start(decodePath(startFolder));
    // A start folder that is empty or does not exist leaves the dialog at Qt's default directory.
    if (!startFolder.empty() && start.isDir()) {
        // absoluteFilePath resolves a relative start against the current directory, and cleanPath
        // removes "." and ".." parts and any trailing separator.
        const QString folder = QDir::cleanPath(start.absoluteFilePath());
        // The root has no parent to open, so the dialog opens in the root itself and nothing is
        // selected.
        if (QDir(folder).isRoot()) {
            dialog.setDirectory(folder);
        } else {
            const QFileInfo cleaned(folder);
            // For example "/srv/data/out/" is cleaned to "/srv/data/out", so the dialog opens
            // "/srv/data" with "out" selected.
            dialog.setDirectory(cleaned.absolutePath());
            dialog.selectFile(cleaned.fileName());
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    // No choice, or an empty one, is reported the same way as Cancel.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return {};
    // cleanPath drops a trailing separator but keeps the root "/".
    return encodePath(QDir::cleanPath(chosen.front()));
}

}  // namespace delimora
