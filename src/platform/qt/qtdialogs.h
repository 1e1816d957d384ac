#pragma once

#include "platform/dialogs.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace delimora {

// The program's dialogs on Qt: QMessageBox, QInputDialog and QFileDialog, modal to the owner.
// Texts are UTF-8; paths are converted with the file-name encoding both ways.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr)
        : m_owner(owner)
    {
    }
    void setOwner(QWidget* owner) { m_owner = owner; }

    MessageAnswer message(const std::string& text, MessageButtons buttons, MessageIcon icon,
                          const std::string& caption) override;
    std::string inputBox(const std::string& prompt, const std::string& offeredText) override;
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override;
    std::string browseForFolder(const std::string& title, const std::string& startFolder) override;
    void setApplicationTitle(const std::string& title) override { m_title = title; }
    std::string applicationTitle() const override { return m_title; }

private:
    QPointer<QWidget> m_owner;
    std::string m_title;
};

// Message texts break lines with CR LF or a lone CR; a Qt label wants LF.
QString displayText(const std::string& text);

// "All Text Files (*.txt)|*.txt|" in Qt's form: "All Text Files (*.txt)".
QStringList nameFiltersFromPipes(const std::string& filter);

// The paths a file dialog picked, in the file-name encoding.
std::vector<std::string> encodedPaths(const QStringList& paths);

}  // namespace delimora
