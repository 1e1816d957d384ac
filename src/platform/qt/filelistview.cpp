/*
 * Keeps the input list as a model of path byte strings, plus a set of the paths that a folder scan
 * added, and shows it in a one-column tree view. The view turns the 1-based item numbers of
 * FileListControl into model rows by subtracting one. It hands its mouse, key and drag events to
 * the handlers the window installs. The viewport cursor comes from the busy flag and the chosen
 * pointer, and applyCursor() must run again whenever either changes.
 */
#include "platform/qt/filelistview.h"

#include "platform/qt/pointerimage.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

namespace delimora {

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children, so any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(m_paths.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end give an empty QVariant rather than reading outside m_paths.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // An entry wider than the column is cut in the middle, so the file name stays in sight; its
    // tooltip shows the whole path.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return QFile::decodeName(QByteArray::fromStdString(path(index.row())));
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section != 0 || orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_title;
    if (role == Qt::ToolTipRole)
        return m_hint;
    return {};
}

void FileListModel::setPath(int row, const std::string& path)
{
    // at() throws on a row out of range. The scan mark is keyed by path, so the row takes on
    // whatever mark its new path carries.
    m_paths.at(static_cast<std::size_t>(row)) = path;
    emit dataChanged(index(row), index(row), {Qt::DisplayRole});
}

void FileListModel::append(const std::string& path, bool foundByScan)
{
    // One mark serves every row with the same path. If "a" is added by scan and then "a" is named,
    // both rows read as not found by scan.
    if (foundByScan)
        m_foundByScan.insert(path);
    else
        m_foundByScan.erase(path);  // named one by one, it is refused like any named file
    // The row count before the insert is the new row's index; begin/endInsertRows around the push
    // tell attached views.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_paths.push_back(path);
    endInsertRows();
}

void FileListModel::remove(int row)
{
    beginRemoveRows({}, row, row);
    // The removed path's scan mark stays in the set; a later append of that path sets or clears it
    // again.
    m_paths.erase(m_paths.begin() + row);
    endRemoveRows();
}

void FileListModel::clearAll()
{
    beginResetModel();
    m_paths.clear();
    // Gives the vector's memory back, which matters after a long list has been cleared.
    m_paths.shrink_to_fit();
    m_foundByScan.clear();
    endResetModel();
}

void FileListModel::setColumnTitle(const QString& title)
{
    m_title = title;
    // Views reread the title through headerData() on this signal.
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

FileListView::FileListView(QWidget* parent)
    : QTreeView(parent)
{
    // The model is a member, so it lives exactly as long as the view.
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);  // keeps a list of 100,000 entries quick
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideMiddle);
    setAutoScroll(false);  // scrolling while an entry is dragged follows the window's own rule
    setDragEnabled(false);
    // Drops are taken but no entry can be dragged out; the viewport must accept drops too, as drag
    // events arrive there.
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
    // The column may be widened past the list's edge and scrolled to sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionsMovable(false);
    header()->hide();  // until the column is added
}

void FileListView::setHint(const QString& hint)
{
    m_hint = hint;
    m_model.setHint(hint);
}

void FileListView::addColumn(const QString& title)
{
    m_model.setColumnTitle(title);
    header()->show();
}

void FileListView::setBusy(bool busy)
{
    m_busy = busy;
    applyCursor();
}

int FileListView::count() const
{
    return m_model.rowCount();
}

std::string FileListView::itemText(int index) const
{
    // Item 1 is model row 0, so itemText(1) reads the first path.
    return m_model.path(index - 1);
}

void FileListView::setItemText(int index, const std::string& text)
{
    m_model.setPath(index - 1, text);
}

void FileListView::addItem(const std::string& text)
{
    m_model.append(text);
}

void FileListView::addFoundItem(const std::string& text)
{
    m_model.append(text, true);
}

bool FileListView::itemFoundByScan(int index) const
{
    return m_model.foundByScan(index - 1);
}

void FileListView::removeItem(int index)
{
    m_model.remove(index - 1);
}

void FileListView::clear()
{
    m_model.clearAll();
}

int FileListView::selectedIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection leaves at most one row; 0 means nothing is selected.
    return rows.isEmpty() ? 0 : rows.front().row() + 1;
}

void FileListView::select(int index)
{
    const QModelIndex item = m_model.index(index - 1);
    // Making the item current as well as selected means later arrow keys move on from it.
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileListView::ensureVisible(int index)
{
    scrollTo(m_model.index(index - 1), QAbstractItemView::EnsureVisible);
}

void FileListView::setPointer(Pointer pointer, const std::string& iconPath)
{
    m_pointer = pointer;
    // The file is read only when the custom path changes; a failed read keeps an empty cursor for
    // that path.
    if (pointer == Pointer::Custom && iconPath != m_customCursorPath) {
        m_customCursorPath = iconPath;
        m_customCursor = loadPointerFile(iconPath);
    }
    applyCursor();
}

void FileListView::applyCursor()
{
    // Busy wins, but m_pointer is kept, so setBusy(false) brings the list's own pointer back.
    if (m_busy) {
        viewport()->setCursor(Qt::WaitCursor);
        return;
    }
    switch (m_pointer) {
    case Pointer::Custom:
        // A custom file that could not be read falls back to the arrow.
        viewport()->setCursor(m_customCursor.value_or(QCursor(Qt::ArrowCursor)));
        break;
    case Pointer::Default:
        // Unsetting lets the viewport inherit its parent's cursor; every other pointer kind gets
        // the arrow.
        viewport()->unsetCursor();
        break;
    default:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    }
}

int FileListView::itemAt(const QPoint& viewportPoint) const
{
    const QModelIndex item = indexAt(viewportPoint);
    return item.isValid() ? item.row() + 1 : 0;
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    const int item = itemAt(event->position().toPoint());
    // A press on empty space skips QTreeView, which would otherwise clear the selection.
    if (item != 0)
        QTreeView::mousePressEvent(event);
    else
        setFocus(Qt::MouseFocusReason);  // a press beside the items keeps the selection
    // itemClick runs before mouseDown for the same press.
    if (item != 0 && m_handlers.itemClick)
        m_handlers.itemClick();
    if (m_handlers.mouseDown)
        m_handlers.mouseDown();
}

void FileListView::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held the window's own reordering runs instead of drag-selecting.
    if (event->buttons() == Qt::NoButton)
        QTreeView::mouseMoveEvent(event);
    if (m_handlers.mouseMove) {
        const QPoint at = event->position().toPoint();
        // y and height are viewport pixels, so the handler can tell when the mouse nears the top
        // or bottom edge.
        m_handlers.mouseMove(itemAt(at), at.y(), viewport()->height());
    }
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (m_handlers.mouseUp)
        m_handlers.mouseUp();
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int item = itemAt(event->position().toPoint());
    // The item is selected before the handler runs, so the handler sees it as selected; the base
    // handler is skipped, so no activation happens.
    if (item != 0)
        select(item);
    if (m_handlers.doubleClick)
        m_handlers.doubleClick();
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete) {
        QTreeView::keyPressEvent(event);
        // Checked after the base class has moved the current index.
        if (movesTheCurrentEntry(*event))
            showCurrentEntry();
        return;
    }
    if (m_handlers.deletePressed)
        m_handlers.deletePressed();
    // Accepted so the key does not reach the parent widget.
    event->accept();
}

bool FileListView::movesTheCurrentEntry(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

void FileListView::showCurrentEntry()
{
    // Scrolling on its own is off for the sake of dragging, so a move by keyboard scrolls here;
    // only up and down, as the user may have scrolled sideways to read long names.
    if (!currentIndex().isValid())
        return;
    // The sideways offset is saved because scrollTo() may also scroll horizontally.
    const int sideways = horizontalScrollBar()->value();
    scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
    horizontalScrollBar()->setValue(sideways);
}

void FileListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Enter and move both ask the handler; a drag refused by either gets no drop.
    if (m_handlers.dragOver && event->mimeData() && m_handlers.dragOver(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_handlers.dragOver && event->mimeData() && m_handlers.dragOver(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dropEvent(QDropEvent* event)
{
    if (!m_handlers.drop || !event->mimeData()) {
        event->ignore();
        return;
    }
    // The action is accepted before the handler takes the data.
    event->acceptProposedAction();
    m_handlers.drop(*event->mimeData());
}

bool FileListView::viewportEvent(QEvent* event)
{
    // Over an entry its whole path shows; the hint wherever else the mouse rests on the list.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex entry = indexAt(help->pos());
        // An empty tip hides any tip on screen; returning true keeps the base class from showing
        // one of its own.
        const QString tip = entry.isValid() ? entry.data(Qt::ToolTipRole).toString() : m_hint;
        if (!tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QTreeView::viewportEvent(event);
}

}  // namespace delimora
