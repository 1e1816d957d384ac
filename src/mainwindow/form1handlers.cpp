/*
 * Handles the main window's events behind the Form1View interface, so no Qt type appears here.
 * Form_Load runs a chain of numbered steps under a GuardedProcedure. It applies the skin, sets the
 * caption, icon and pointer, runs the sample-list check, sets up the list column, and restores the
 * output folder and options from settings. The click and change handlers write the same settings
 * back, and the pointer follows the kind of control under the mouse unless the pointer is busy.
 */
#include "mainwindow/form1handlers.h"

#include "mainwindow/form1view.h"
#include "mainwindow/settingskeys.h"
#include "platform/constants.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/settingsstore.h"

#include <utility>

namespace delimora {

namespace {

// Looked up beside the program, and loaded as the custom pointer only when it exists.
constexpr std::string_view kCursorFile = "HAND-M.CUR";
constexpr std::string_view kSkinFile = "x/o.cjs";
constexpr int kListColumnTwips = 7000;

// The first overload falls back to the given default, and the second to the key's own default.
std::string read(const SettingsStore& settings, const SettingKey& key, const std::string& defaultValue)
{
    return settings.value(std::string(key.key), defaultValue);
}

std::string read(const SettingsStore& settings, const SettingKey& key)
{
    return read(settings, key, std::string(key.defaultValue));
}

void write(SettingsStore& settings, const SettingKey& key, const std::string& value)
{
    settings.setValue(std::string(key.key), value);
}

// Reads 64 KiB blocks until read returns 0. An empty file gives an empty string.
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

Form1Handlers::Form1Handlers(Form1View& view, Form1Services services)
    : m_view(view)
    , m_services(std::move(services))
{
}

void Form1Handlers::Form_Load()
{
    // Each step carries its number into the guard, together with the procedure name.
    GuardedProcedure guard(m_services.failures, windowProcedure("Form_Load"));
    guard.step(100, [&] { ApplySkin(); });
    guard.step(102, [&] {
        m_view.setCaption(std::string(kProductName));
        m_view.setProgramIcon();
        SetApplicationTitle(m_services.dialogs);
    });
    const std::string cursorPath = besideProgram(m_services.fileSystem, kCursorFile);
    bool cursorPresent = false;
    // If this step does not finish, cursorPresent stays false and step 106 is skipped.
    guard.step(104, [&] { cursorPresent = FileExists(m_services.fileSystem, cursorPath); });
    if (cursorPresent)
        guard.step(106, [&] { m_view.loadCustomPointer(cursorPath); });
    guard.step(108, [&] { OpenHomePageOccasionally(m_services.shell, m_services.random); });
    guard.step(108, [&] {
        if (m_sampleListCheck)
            m_sampleListCheck();
    });
    guard.step(126, [&] {
        if (m_sampleListCheck)
            m_sampleListCheck();
    });
    guard.step(128, [&] { m_view.addListColumn("Text File(s)"); });
    guard.step(130, [&] { m_view.setListColumnWidth(kListColumnTwips); });
    // Without a stored folder, Text1 shows the desktop path.
    guard.step(132, [&] {
        // The desktop folder is asked for first, even when a folder is stored.
        const std::string desktop = DesktopFolderPath(m_services.fileSystem);
        m_view.setText1(read(m_services.settings, setting::kOutputFolder, desktop));
    });
    guard.step(134, [&] { m_view.setOption1(parseYesNo(read(m_services.settings, setting::kOption1))); });
    guard.step(136, [&] { m_view.setOption2(parseYesNo(read(m_services.settings, setting::kOption2))); });
    // Reads the option back after both setters, so Frame6 follows the state actually shown. If
    // neither option is stored as yes, Frame6 is disabled.
    if (m_view.option1())
        guard.step(140, [&] { m_view.setFrame6Enabled(true); });
    else
        guard.step(142, [&] { m_view.setFrame6Enabled(false); });
}

// With no skin file the window keeps its white colours. If one exists, the window is recoloured
// before the style sheet is applied, so the sheet's rules come last.
void Form1Handlers::ApplySkin()
{
    const std::string skinPath = besideProgram(m_services.fileSystem, kSkinFile);
    if (!m_services.fileSystem.fileExistsOnDisk(skinPath))
        return;
    m_view.recolourForSkin();
    m_view.applyStyleSheet(readWholeFile(m_services.fileSystem, skinPath));
}

void Form1Handlers::Option1_Click()
{
    saveOptionsAndEnableFrame6();
}

void Form1Handlers::Option2_Click()
{
    saveOptionsAndEnableFrame6();
}

// Both options are written on either click, because selecting one clears the other.
void Form1Handlers::saveOptionsAndEnableFrame6()
{
    write(m_services.settings, setting::kOption1, yesNoText(m_view.option1()));
    write(m_services.settings, setting::kOption2, yesNoText(m_view.option2()));
    m_view.setFrame6Enabled(m_view.option1());
}

void Form1Handlers::Text1_Change()
{
    write(m_services.settings, setting::kOutputFolder, m_view.text1());
}

void Form1Handlers::PushButton1_Click()
{
    GuardedProcedure guard(m_services.failures, windowProcedure("PushButton1_Click"));
    std::string folder;
    guard.step(100, [&] {
        folder = m_services.dialogs.browseForFolder("Please select folder:",
                                                    read(m_services.settings, setting::kLastFolderDot));
    });
    // An empty result means no folder was chosen, so neither the setting nor Text1 changes.
    if (folder.empty())
        return;
    guard.step(104, [&] { write(m_services.settings, setting::kLastFolderDot, folder); });
    // Text1 always ends with the path separator. A folder chosen without one gets it appended.
    if (folder.back() != kPathSeparator)
        guard.step(106, [&] { m_view.setText1(folder + kPathSeparator); });
    else
        guard.step(108, [&] { m_view.setText1(folder); });
}

void Form1Handlers::MouseMovedOver(PointerArea area)
{
    // While the pointer is busy, moving the mouse does not replace it.
    if (m_services.pointer.busy())
        return;
    m_services.pointer.setPointer(area == PointerArea::PushButton ? Pointer::Custom : Pointer::Default);
}

}  // namespace delimora
