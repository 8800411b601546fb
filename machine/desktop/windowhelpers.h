#pragma once
// Window helpers of the cabinet view, the shells and linked windows: pointer confinement,
// window styles, rectangles and key names. Where the window system offers no way to do a thing,
// the helper logs "not available on this platform" once and answers false.
#include <cstdint>
#include <string>

class QWindow;

namespace vorn {

// on: keeps the pointer inside the window's frame; off: releases it.
bool clipCursorToWindow(QWindow* window, bool on);
// on: pixels of the colour (0xRRGGBB) show what lies behind the window; off: back to opaque.
bool setColourKeyTransparency(QWindow* window, bool on, std::uint32_t colour);
// A colour as the window system's colour key expects it: 0xBBGGRR.
constexpr std::uint32_t colourKeyForWindows(std::uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
bool setMaximizeBox(QWindow* window, bool on);
// Makes owner the window's owner and puts it into or out of the topmost band, without
// activating, moving or sizing it.
bool setOwnerTopmost(QWindow* window, QWindow* owner, bool topmost);
bool windowRect(QWindow* window, int& left, int& top, int& width, int& height);
bool windowSize(QWindow* window, int& width, int& height);
// The display name of a key given by its virtual-key code (the codes key bindings are stored
// with); empty for codes without a key.
std::string keyNameText(int virtualKey);

} // namespace vorn
