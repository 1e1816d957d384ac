/*
 * Runs the main window's start-up and its handlers against the view interface and the bundle of
 * services. startUp wraps each action in a numbered GuardedProcedure step. It applies the skin,
 * sets the caption, icon and dialog title, and loads the hand pointer. It then runs the
 * sample-list check that the list code installs through setSampleListCheck, adds the list column,
 * and restores the output folder and save options. The save-option and folder handlers write each
 * change straight back to the settings store, where the next start reads it. onMouseOver picks the
 * pointer unless the window is busy.
 */
#include "mainwindow/mainwindowhandlers.h"

#include "mainwindow/mainwindowview.h"
#include "platform/constants.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/settingkeys.h"

#include <utility>

namespace delimora {

namespace {

constexpr std::string_view kCursorFile = "HAND-M.CUR";
constexpr std::string_view kSkinFile = "x/o.cjs";
constexpr int kListColumnPoints = 350;  // most of the list's width

// Reads the file in 64 KiB blocks, appending each one until read returns 0, so a file of any
// length comes back as one string.
std::string readWholeFile(FileSystem& fileSystem, const std::string& path)
{
    auto file = fileSystem.openForReading(path);
    std::string text;
    char block[65536];
    while (const std::size_t got = file->read(block, sizeof block))
        text.append(block, got);
    return text;
}

}  // namespace

MainWindowHandlers::MainWindowHandlers(MainWindowView& view, MainWindowServices services)
    : m_view(view)
    , m_services(std::move(services))
{
}

void MainWindowHandlers::startUp()
{
    GuardedProcedure guard(m_services.failures, windowProcedure("Form_Load"));
    guard.step(100, [&] { applySkin(); });
    guard.step(102, [&] {
        m_view.setCaption(std::string(kProductName));
        m_view.setProgramIcon();
        setProductTitle(m_services.dialogs);
    });
    // The cursor file is looked for beside the program; when it is absent, no custom pointer image
    // is loaded.
    const std::string cursorPath = besideProgram(m_services.fileSystem, kCursorFile);
    bool cursorPresent = false;
    // The existence test has a step of its own, so if it fails, cursorPresent stays false and the
    // load step is skipped.
    guard.step(104, [&] { cursorPresent = m_services.fileSystem.exists(cursorPath); });
    if (cursorPresent)
        guard.step(106, [&] { m_view.loadCustomPointer(cursorPath); });
    // The home page and the first sample-list check are one statement, so both report one number.
    guard.step(108, [&] {
        if (homePageMayOpen(m_services.settings))
            openHomePageOccasionally(m_services.shell, m_services.random);
    });
    guard.step(108, [&] {
        if (m_sampleListCheck)
            m_sampleListCheck();
    });
    // Checked once more: a list that the first check left empty is built again.
    guard.step(126, [&] {
        if (m_sampleListCheck)
            m_sampleListCheck();
    });
    guard.step(128, [&] { m_view.addListColumn("Text File(s)"); });
    guard.step(130, [&] { m_view.setListColumnWidth(kListColumnPoints); });
    guard.step(132, [&] {
        // The desktop folder is asked for first, even when a folder is stored.
        const std::string desktop = desktopFolderWithSeparator(m_services.fileSystem);
        m_view.setOutputFolder(readSetting(m_services.settings, setting::kOutputFolder, desktop));
    });
    guard.step(134, [&] {
        m_view.setSaveToFolder(parseYesNo(readSetting(m_services.settings, setting::kSaveToFolder)));
    });
    guard.step(136, [&] {
        m_view.setSaveBesideOriginal(
            parseYesNo(readSetting(m_services.settings, setting::kSaveBesideOriginal)));
    });
    // Read back from the view after both options are restored, so the folder controls follow the
    // stored first option; each branch keeps its own step number.
    if (m_view.saveToFolder())
        guard.step(140, [&] { m_view.setOutputFolderEnabled(true); });
    else
        guard.step(142, [&] { m_view.setOutputFolderEnabled(false); });
}

void MainWindowHandlers::applySkin()
{
    // The skin is optional: without its file beside the program nothing is recoloured, and when it
    // is present the recolouring comes before the style sheet.
    const std::string skinPath = besideProgram(m_services.fileSystem, kSkinFile);
    if (!m_services.fileSystem.fileExists(skinPath))
        return;
    m_view.recolourForSkin();
    m_view.applyStyleSheet(readWholeFile(m_services.fileSystem, skinPath));
}

void MainWindowHandlers::onSaveOptionChosen()
{
    // Both options are written as yes/no text on every choice, because selecting one clears the
    // other in the view.
    writeSetting(m_services.settings, setting::kSaveToFolder, yesNoText(m_view.saveToFolder()));
    writeSetting(m_services.settings, setting::kSaveBesideOriginal, yesNoText(m_view.saveBesideOriginal()));
    m_view.setOutputFolderEnabled(m_view.saveToFolder());
}

void MainWindowHandlers::onOutputFolderEdited()
{
    writeSetting(m_services.settings, setting::kOutputFolder, m_view.outputFolder());
}

void MainWindowHandlers::browseForOutputFolder()
{
    GuardedProcedure guard(m_services.failures, windowProcedure("PushButton1_Click"));
    std::string folder;
    // The picker opens at the folder last browsed to, not at the folder in the text box.
    guard.step(100, [&] {
        folder = m_services.dialogs.browseForFolder(
            "Please select folder:", readSetting(m_services.settings, setting::kOutputBrowseFolder));
    });
    // Cancel gives the empty text, which ends the handler with nothing stored and the text box
    // unchanged.
    if (folder.empty())
        return;
    guard.step(104, [&] { writeSetting(m_services.settings, setting::kOutputBrowseFolder, folder); });
    // The picker returns folders without a trailing separator (the root excepted), so the text box
    // gets one added: with '/' as separator, '/home/u/out' becomes '/home/u/out/' while '/' is
    // used as it is. The stored browse folder keeps the picker's form.
    if (folder.back() != kPathSeparator)
        guard.step(106, [&] { m_view.setOutputFolder(folder + kPathSeparator); });
    else
        guard.step(108, [&] { m_view.setOutputFolder(folder); });
}

void MainWindowHandlers::onMouseOver(PointerArea area)
{
    // While the window shows the hourglass the pointer is left alone, so moving the mouse cannot
    // end the busy display.
    if (m_services.pointer.busy())
        return;
    m_services.pointer.setPointer(area == PointerArea::PushButton ? Pointer::Custom : Pointer::Default);
}

}  // namespace delimora
