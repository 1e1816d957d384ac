/*
 * The light palette is the current style's standard palette, which needs a QApplication to exist.
 * The dark palette sets its roles from six fixed colours and derives the bevel shades from the
 * button colour. Only the text roles get a dimmed colour in the Disabled group.
 */
#pragma once

// The colour schemes the window is checked and pictured under: the style's own light one and a
// dark one as dark desktop themes set it.

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace delimora::test {

inline QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

inline QPalette darkPalette()
{
    const QColor window(0x2a, 0x2e, 0x32);
    const QColor base(0x1b, 0x1e, 0x20);
    const QColor button(0x31, 0x36, 0x3b);
    const QColor text(0xfc, 0xfc, 0xfc);
    const QColor dimmedText(0x7f, 0x84, 0x88);
    const QColor highlight(0x3d, 0xae, 0xe9);

    QPalette palette;
    // Setting a colour without naming a group sets it for every group: active, inactive and
    // disabled.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, dimmedText);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    // lighter(160) returns a colour 1.6 times as bright; darker(130) divides the brightness by
    // 1.3. Light and Dark sit furthest from Button, with Midlight and Mid between.
    palette.setColor(QPalette::Light, button.lighter(160));
    palette.setColor(QPalette::Midlight, button.lighter(130));
    palette.setColor(QPalette::Mid, button.darker(130));
    palette.setColor(QPalette::Dark, button.darker(160));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, highlight);
    // This comes after the other roles, so it overrides only the disabled group of these three
    // roles.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmedText);
    return palette;
}

}  // namespace delimora::test
