/*
 * Keeps one Pointer state for the main window. Each time the state or the custom image changes, it
 * pushes the state to the window, its text boxes and the list. windowCursor decides which cursor
 * that is, and apply passes it out.
 */
#include "mainwindow/windowpointer.h"

#include "platform/qt/filelistview.h"

namespace delimora {

WindowPointer::WindowPointer(QWidget& window, FileListView& list, QList<QWidget*> textBoxes)
    : m_window(window)
    , m_list(list)
{
    // Each box is held through QPointer, so a box deleted later reads as null and apply skips it.
    for (QWidget* box : textBoxes)
        m_textBoxes << box;
}

void WindowPointer::setPointer(Pointer pointer)
{
    // Setting the same pointer again does nothing, whereas a new custom image is always applied.
    if (pointer == m_pointer)
        return;
    m_pointer = pointer;
    apply();
}

void WindowPointer::setCustomImage(const QCursor& cursor)
{
    m_custom = cursor;
    apply();
}

std::optional<QCursor> WindowPointer::windowCursor() const
{
    switch (m_pointer) {
    case Pointer::Default:
        return std::nullopt;
    case Pointer::Hourglass:
        return QCursor(Qt::WaitCursor);
    case Pointer::Custom:
        return m_custom.value_or(QCursor(Qt::ArrowCursor));
    case Pointer::Arrow:
        return QCursor(Qt::ArrowCursor);
    }
    return std::nullopt;
}

void WindowPointer::apply()
{
    const std::optional<QCursor> cursor = windowCursor();
    if (cursor)
        m_window.setCursor(*cursor);
    else
        m_window.unsetCursor();
    // With no window cursor a text box gets its I-beam back; otherwise it shows the window's
    // cursor.
    for (const auto& box : m_textBoxes) {
        if (box)
            box->setCursor(cursor.value_or(QCursor(Qt::IBeamCursor)));
    }
    // The list learns only whether the pointer is the hourglass, not which other pointer is shown.
    m_list.setBusy(m_pointer == Pointer::Hourglass);
}

}  // namespace delimora
