#pragma once

#include "platform/controls.h"

#include <QAbstractListModel>
#include <QCursor>
#include <QTreeView>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QKeyEvent;
class QMimeData;

namespace delimora {

// The entries of the input list: each one the bytes of a full path, shown decoded.
class FileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::string& path(int row) const { return m_paths[static_cast<std::size_t>(row)]; }
    void setPath(int row, const std::string& path);
    void append(const std::string& path, bool foundByScan = false);
    // Told by path: entries change places by trading their paths.
    bool foundByScan(int row) const { return m_foundByScan.count(path(row)) > 0; }
    void remove(int row);
    void clearAll();

    void setColumnTitle(const QString& title);
    void setHint(const QString& hint) { m_hint = hint; }

private:
    std::vector<std::string> m_paths;
    std::unordered_set<std::string> m_foundByScan;  // paths added by a folder scan, not one by one
    QString m_title;
    QString m_hint;
};

// The input list: one column in report view, items addressed from 1. Its mouse and
// key events go to the handlers the window installs; drops go to the drop handlers, and without
// them a drop is refused.
class FileListView final : public QTreeView, public FileListControl, public ListPointerControl {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> itemClick;
        std::function<void()> mouseDown;
        std::function<void(int itemUnderCursor, int y, int height)> mouseMove;
        std::function<void()> mouseUp;
        std::function<void()> doubleClick;
        std::function<void()> deletePressed;  // with any of Shift, Ctrl and Alt
        // Drag and drop from outside: whether the data would be taken, and taking it.
        std::function<bool(const QMimeData&)> dragOver;
        std::function<void(const QMimeData&)> drop;
    };

    explicit FileListView(QWidget* parent = nullptr);

    Handlers& handlers() { return m_handlers; }
    FileListModel& entries() { return m_model; }
    void setHint(const QString& hint);
    void addColumn(const QString& title);
    // The window's busy pointer shows over the list too, without forgetting the list's own.
    void setBusy(bool busy);

    // FileListControl
    int count() const override;
    std::string itemText(int index) const override;
    void setItemText(int index, const std::string& text) override;
    void addItem(const std::string& text) override;
    void addFoundItem(const std::string& text) override;
    bool itemFoundByScan(int index) const override;
    void removeItem(int index) override;
    void clear() override;
    int selectedIndex() const override;
    void select(int index) override;
    void ensureVisible(int index) override;

    // ListPointerControl
    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer, const std::string& iconPath = {}) override;

    // The 1-based index of the item at a point of the viewport, 0 for none.
    int itemAt(const QPoint& viewportPoint) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    static bool movesTheCurrentEntry(const QKeyEvent& event);
    void showCurrentEntry();
    void applyCursor();

    FileListModel m_model;
    Handlers m_handlers;
    QString m_hint;
    Pointer m_pointer = Pointer::Default;
    std::optional<QCursor> m_customCursor;
    std::string m_customCursorPath;
    bool m_busy = false;
};

}  // namespace delimora
