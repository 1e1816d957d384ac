#pragma once

// What a user does to the widgets, for the window's tests: drags and drops onto the list, answers
// to dialogs; and what the list shows.

#include "platform/qt/filelistview.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace delimora::test {

// The list's entries, first to last.
inline std::vector<std::string> itemsOf(FileListView& list)
{
    std::vector<std::string> items;
    for (int i = 1; i <= list.count(); ++i)
        items.push_back(list.itemText(i));
    return items;
}

// A URL of a local path given as bytes, percent-encoded as a file manager puts it.
inline QUrl fileUrl(const std::string& path)
{
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Sends a drag entering the list and, when it was accepted, the drop. Returns whether the
// drag was accepted.
inline bool dragAndDrop(FileListView& list, QMimeData& data)
{
    const QPoint point = list.viewport()->rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &move);
    if (!enter.isAccepted() || !move.isAccepted())
        return false;
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    return drop.isAccepted();
}

// Drags local files and folders onto the list and drops them, as a file manager does.
inline bool dropFiles(FileListView& list, const std::vector<std::string>& paths)
{
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls << fileUrl(path);
    QMimeData data;
    data.setUrls(urls);
    return dragAndDrop(list, data);
}

// Acts on the next modal dialog of type Dialog as soon as it shows.
template <typename Dialog> void whenShown(std::function<void(Dialog&)> act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            act(*dialog);
        }
    });
    poll->start(10);
}

}  // namespace delimora::test
