#pragma once

#include "platform/controls.h"

#include <QCursor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace delimora {

class FileListView;

// The main window's mouse pointer. Default: every control shows its own (the text boxes their
// I-beam); custom: the hand (the arrow when no hand was loaded) over the whole window; busy: the
// hourglass over the whole window, the list included.
class WindowPointer final : public PointerControl {
public:
    WindowPointer(QWidget& window, FileListView& list, QList<QWidget*> textBoxes);

    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer) override;
    void setCustomImage(const QCursor& cursor);
    // The cursor the window shows now; none for the default.
    std::optional<QCursor> windowCursor() const;

private:
    void apply();

    QWidget& m_window;
    FileListView& m_list;
    QList<QPointer<QWidget>> m_textBoxes;
    std::optional<QCursor> m_custom;
    Pointer m_pointer = Pointer::Default;
};

}  // namespace delimora
