/*
 * Works out the on/off pixels of the screen from the emulated display memory and registers. render
 * walks the screen row by row and asks pixel for each point, which combines textPixel and
 * graphicPixel according to mode and the display flags. Both read memory through ram, which wraps
 * addresses, so a stray home address stays inside the array. Nothing here changes the record.
 */
#include "devices/graphiclcd.h"

#include "base/errorlog.h"

#include <atomic>

namespace {

constexpr uint8_t kCursorOn = 0x02;
constexpr uint8_t kTextOn = 0x04;
constexpr uint8_t kGraphicsOn = 0x08;
constexpr int kAttributeMode = 4;

} // namespace

bool Z20GraphicLcd::textPixel(int x, int y) const
{
    if (!usablePoint(x, y)) {
        return false;
    }
    const int c = x / fontWidth;
    const int r = y / 8;
    const int l = y % 8;
    const uint8_t code = ram(textHome + static_cast<uint32_t>(r * areaWidth + c));
    uint8_t pattern;
    if ((mode & 0x08) || code >= 128) {
        pattern = ram((static_cast<uint32_t>(cgOffset) * 256 + code) * 8 + l);
    } else {
        pattern = cgRom ? cgRom[code * 8 + l] : 0;
    }
    // The low fontWidth bits hold the cell, leftmost pixel highest: at width 6, x = 0 takes bit 5,
    // and bits 6 and 7 are never drawn.
    bool on = (pattern >> (fontWidth - (x % fontWidth) - 1)) & 1;
    if ((displayFlags & kCursorOn) && c == cursorColumn && r == cursorRow && l >= 8 - cursorLines) {
        on = true;
    }
    if ((mode & 7) == kAttributeMode && (displayFlags & kGraphicsOn)) {
        const uint8_t attribute = ram(graphicHome + static_cast<uint32_t>(r * areaWidth + c)) % 8;
        if (attribute == 3) {
            on = false;
        } else if (attribute == 5) {
            on = !on;
        }
    }
    return on;
}

bool Z20GraphicLcd::graphicPixel(int x, int y) const
{
    if (!usablePoint(x, y)) {
        return false;
    }
    const uint8_t b = ram(graphicHome + static_cast<uint32_t>(y * graphicWidth + x / fontWidth));
    return (b >> (fontWidth - (x % fontWidth) - 1)) & 1;
}

bool Z20GraphicLcd::pixel(int x, int y) const
{
    const int combination = mode & 7;
    const bool text = displayFlags & kTextOn;
    const bool graphics = displayFlags & kGraphicsOn;
    if (!text) {
        return graphics && combination != kAttributeMode && graphicPixel(x, y);
    }
    if (graphics && combination != kAttributeMode) {
        const bool t = textPixel(x, y);
        const bool g = graphicPixel(x, y);
        switch (combination) {
        case 1: return t != g;
        case 3: return t && g;
        default: return t || g;
        }
    }
    return textPixel(x, y);
}

std::string Z20GraphicLcd::unusable() const
{
    if (fontWidth < 1 || fontWidth > 8) {
        return "graphic LCD: font width " + std::to_string(fontWidth) + " is outside 1-8";
    }
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        return "graphic LCD: screen " + std::to_string(width) + " x " + std::to_string(height) +
               " is outside 0-4096 pixels a side";
    }
    return {};
}

bool Z20GraphicLcd::render(uint8_t* out, std::size_t size) const
{
    const std::string why = unusable();
    if (!why.empty()) {
        static std::atomic<int> logged{0};
        if (logged.fetch_add(1, std::memory_order_relaxed) < 8) {
            vorn::logError(why);
        }
        return false;
    }
    // An empty screen succeeds before the buffer is looked at, so out may be null then.
    if (height == 0 || width == 0) {
        return true;
    }
    if (!out || size < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            *out++ = pixel(x, y) ? 1 : 0;
        }
    }
    return true;
}
