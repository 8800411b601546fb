/*
 * Emulates the drawing chip's registers, its three drawing commands and the composition of its
 * display areas into ARGB frames, plus the ring that carries changed frames to the host. Register
 * writes only latch parameters until a command code arrives; fill and copy then draw into video
 * memory at once, while a pattern is drawn word by word as its data comes in. Drawing into a
 * display area starts a countdown, and when tick or a changed display base returns true the caller
 * is expected to push the chip into the queue. Pushing renders into the work picture and copies it
 * to the chip's bitmap for that slot only if a pixel changed. The host side takes frames out by
 * slot number, reading the pixels from the producing chip.
 */
#include "drivers/scorpion5ygv.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace {

uint16_t ygvSwap(uint16_t v)
{
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

// Built once on first use and then shared, indexed by the pixel in its big-endian reading. White,
// 0xFFFF, becomes 0xFFF8F8F8, because the low bits are left zero rather than filled from the high
// ones.
const std::array<uint32_t, 65536>& ygvColourTable()
{
    static const auto table = [] {
        std::array<uint32_t, 65536> t{};
        for (uint32_t p = 0; p < 65536; ++p) {
            const uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
            // The lowest green bit is dropped, as the board's DAC does.
            t[p] = 0xFF000000u | (r << 3) << 16 | ((g & 0x3E) << 2) << 8 | (b << 3);
        }
        return t;
    }();
    return table;
}

} // namespace

Z20Ygv::Z20Ygv()
{
    // The memory starts cleared; the frame bitmaps get their size from the board's reset, which
    // every machine runs before its first step.
    lastCommand = {99, 99};
}

// Without a sink nothing is formatted, so calls on busy paths cost little. A line longer than 199
// characters is cut.
void Z20Ygv::report(const char* fmt, auto... args)
{
    if (!log)
        return;
    char line[200];
    std::snprintf(line, sizeof line, fmt, args...);
    log(line);
}

int32_t Z20Ygv::clampSize(int32_t value)
{
    return std::clamp<int32_t>(value, 1, 2048);
}

void Z20Ygv::reset(int32_t chipIndex, int32_t frameWidth, int32_t frameHeight)
{
    index = chipIndex;
    srcBase = dstBase = 0;
    vblank = f153 = enabled = busy = 0;
    base = {};
    renderCountdown = {};
    std::fill(vram.begin(), vram.end(), 0);
    const size_t pixels = frameWidth > 0 && frameHeight > 0
                              ? static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight)
                              : 0;
    // resize zeroes only the pixels it adds; a bitmap that already has this size keeps its old
    // picture, and the next render compares against what work still holds.
    for (auto& bitmap : queueBitmap)
        bitmap.resize(pixels, 0);
    work.resize(pixels, 0);
    width = frameWidth;
    height = frameHeight;
    lastCommand = {99, 99};
}

void Z20Ygv::writeRegister8(uint32_t offset, uint8_t value)
{
    if (offset == 0x2B) {
        enabled = 1;
        report("YGV%d reg write8 %02x to %08x", index, value, offset);
    } else if (offset == 0x8F) {
        // The command runs inside this write, so positions, sizes, colours and bases must have
        // been written before it.
        command(value);
    } else {
        report("YGV%d reg write8 %02x to %08x", index, value, offset);
    }
}

void Z20Ygv::writeRegister16(uint32_t offset, uint16_t value)
{
    switch (offset) {
    case 0x68: srcY = static_cast<int16_t>(value); break;
    case 0x6A: srcX = static_cast<int16_t>(value); break;
    case 0x6C: dstY = static_cast<int16_t>(value); break;
    case 0x6E: dstX = static_cast<int16_t>(value); break;
    case 0x70: rows = value; break;
    case 0x72:
        widthBytes = value;
        widthPixels = value >> 1;
        break;
    case 0x82: keyColour = ygvSwap(value); break;
    case 0x84: fgColour = ygvSwap(value); break;
    case 0x86: bgColour = ygvSwap(value); break;
    // Held swapped like the colours, so a test for mode 4 matches a written 0x0400.
    case 0x8A: mode = ygvSwap(value); break;
    default: report("YGV%d reg write16 %04x to %08x", index, value, offset);
    }
}

void Z20Ygv::writeRegister32(uint32_t offset, uint32_t value)
{
    switch (offset) {
    case 0x58:
        // Writing bit 1 acknowledges the vertical blank; the same bit reports it when 0x5A is
        // read.
        if (value & 2)
            vblank = 0;
        break;
    // Turns a bus address into an offset in video memory: 0x80010000 becomes 0x10000.
    case 0x60: srcBase = value - 0x80000000u; break;
    case 0x64: dstBase = value - 0x80000000u; break;
    case 0xAC: patternWord(value); break;
    default: report("YGV%d reg write32 %08x to %08x", index, value, offset);
    }
}

uint32_t Z20Ygv::readRegister(uint32_t offset)
{
    if (offset == 0x5A)
        return vblank ? 2 : 0;
    if (offset == 0x5E)
        return busy ? 8 : 0;
    report("YGV%d reg read from %08x", index, offset);
    return 0;
}

uint16_t Z20Ygv::pixelAt(int64_t offset)
{
    if (offset < 0 || offset + 1 >= static_cast<int64_t>(kVramBytes)) {
        ++oob;
        return 0;
    }
    const auto o = static_cast<size_t>(offset);
    // The low byte comes first, so the stored bytes F8 1E read as 0x1EF8, which is how kColourKey
    // and the swapped colour registers are held.
    return static_cast<uint16_t>(vram[o] | vram[o + 1] << 8);
}

void Z20Ygv::setPixel(int64_t offset, uint16_t value)
{
    if (offset < 0 || offset + 1 >= static_cast<int64_t>(kVramBytes)) {
        ++oob;
        return;
    }
    const auto o = static_cast<size_t>(offset);
    vram[o] = static_cast<uint8_t>(value);
    vram[o + 1] = static_cast<uint8_t>(value >> 8);
}

void Z20Ygv::command(uint8_t code)
{
    switch (code) {
    case 0: fill(); break;
    case 3: copy(); break;
    case 4:
        // Only arms the transfer: the pixels follow through patternWord, which advances dstPtr row
        // by row from here.
        dataCount = 0;
        dstPtr = dstX + dstY * kRowBytes + dstBase;
        break;
    default: report("Do %d ??", code); return;
    }
    // Fill and copy have already finished drawing here; busy only makes the program see the time
    // they would take. A pattern has drawn nothing yet, so its render is scheduled by its last
    // word instead.
    if (code != 4) {
        busy = 1;
        busyCountdown = kBusyCycles;
        scheduleRender();
    }
    // Records 1 for a fill, 2 for a copy and 3 for a pattern; an unknown code has returned above
    // and leaves both this and the blank countdown alone.
    lastCommand[static_cast<size_t>(index & 1)] = code == 0 ? 1 : code == 3 ? 2 : 3;
    if (boardVblank)
        *boardVblank = kVblankAfterCommand;
}

void Z20Ygv::fill()
{
    dstPtr = dstX + dstY * kRowBytes + dstBase;
    if (rows & 1)
        report("%d Fill Odd number of words! %d", index, rows);
    // An odd last pixel is dropped: a width of 10 bytes is 5 pixels, of which 4 are filled.
    const int pixels = widthPixels & ~1;
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < pixels; ++i)
            setPixel(dstPtr + r * kRowBytes + 2 * i, fgColour);
}

void Z20Ygv::copy()
{
    // dstX and srcX are byte offsets, rows are 2048 bytes apart, and the mask wraps the start
    // address into the 16 MB.
    const int64_t src = (srcX + srcY * kRowBytes + srcBase) & (kVramBytes - 1);
    const int64_t dst = (dstX + dstY * kRowBytes + dstBase) & (kVramBytes - 1);
    srcPtr = src;
    dstPtr = dst;
    if ((src | dst) & 1)
        report("src %08x dst %08x source %d destination %d yoffset %d xoffset %d ypos %d xpos %d",
               static_cast<uint32_t>(src), static_cast<uint32_t>(dst), srcBase, dstBase, srcY, srcX, dstY,
               dstX);
    // Clipping trims the rectangle but keeps source and destination in step. With dstX -20 the
    // first 10 pixels are skipped; with dstX 2000 and a width of 100 bytes only (2048 - 2000) / 2
    // = 24 pixels fit in the row.
    const int skip = dstY < 0 ? -dstY : 0;
    const int first = dstX < 0 ? -dstX / 2 : 0;
    const int last = dstX + widthBytes > kRowBytes ? (static_cast<int>(kRowBytes) - dstX) / 2 : widthPixels;
    if (first >= last)
        return;
    // Stops at row 600, the height of one display area (kAreaBytes / 2048). Pixels are read and
    // written one by one in ascending order, so when the areas overlap a later read can see an
    // earlier write.
    for (int r = skip; r < rows && dstY + r < 600; ++r) {
        const int64_t s = src + r * kRowBytes, d = dst + r * kRowBytes;
        for (int c = first; c < last; ++c) {
            const uint16_t p = pixelAt(s + 2 * c);
            if (p != keyColour)
                setPixel(d + 2 * c, p);
        }
    }
}

void Z20Ygv::patternWord(uint32_t value)
{
    // Each row takes two words, so 8 rows accept 16; further words are ignored until command 4
    // clears the count.
    if (dataCount >= 2 * rows)
        return;
    // Only the first word of each pair is drawn, its top bit leftmost; the second just advances
    // the count.
    if ((dataCount & 1) == 0) {
        const int pixels = std::min(widthPixels & 0xFF, 32);
        // Mode 4 is opaque and paints clear bits in the background colour. The other modes leave
        // the pixels under clear bits untouched.
        if (mode == 4) {
            for (int i = 0; i < pixels; ++i)
                setPixel(dstPtr + 2 * i, (value >> (31 - i)) & 1 ? fgColour : bgColour);
        } else {
            uint32_t left = value;
            for (int drawn = 0; left && drawn < (widthPixels & 0xFF); ++drawn) {
                // Takes the highest set bit each time: 0x80000001 draws column 0, then column 31.
                const int bit = 31 - std::countl_zero(left);
                setPixel(dstPtr + 2 * (31 - bit), fgColour);
                left &= ~(1u << bit);
            }
        }
        dstPtr += kRowBytes;
    }
    if (++dataCount == 2 * rows)
        scheduleRender();
}

void Z20Ygv::scheduleRender()
{
    // The subtraction is unsigned, so a destination below the base wraps to a huge number and one
    // comparison checks both ends of the area. A new drawing overwrites the running countdown
    // rather than adding to it.
    if (dstBase - base[0] < kAreaBytes)
        renderCountdown[0] = kBackgroundRender;
    else if (dstBase - base[1] < kAreaBytes)
        renderCountdown[0] = kForegroundRender;
    else if (dstBase - base[2] < kAreaBytes)
        report("Update3");
}

uint8_t Z20Ygv::readVram8(uint32_t offset)
{
    if (offset >= kVramBytes) {
        ++oob;
        return 0;
    }
    return vram[offset];
}

void Z20Ygv::writeVram8(uint32_t offset, uint8_t value)
{
    if (offset < kVramBytes)
        vram[offset] = value;
}

void Z20Ygv::writeVram16(uint32_t offset, uint16_t value, uint32_t pc, int selected)
{
    if (offset < 256) {
        // Each base is written in two halves, the high one at 16, 48 or 80 and the low one two
        // bytes later. The top address bit is dropped: 0x8001 then 0x0000 gives 0x00010000. Unlike
        // a 32-bit write, this asks for no frame.
        const int which = offset == 16 || offset == 18   ? 1
                          : offset == 48 || offset == 50 ? 0
                          : offset == 80 || offset == 82 ? 2
                                                         : -1;
        if (which < 0) {
            report("YGV%d Mem write16 %04x to %08x(%d) @ %08x", selected + 1, value, offset, 3, pc);
            return;
        }
        auto& b = base[static_cast<size_t>(which)];
        if (offset & 2)
            b = (b & 0xFFFF0000u) | value;
        else
            b = (b & 0xFFFFu) | static_cast<uint32_t>(value & 0x7FFF) << 16;
        return;
    }
    if (offset + 1 >= kVramBytes) {
        report("YGV vram write16 %08x to %08x(%d) @ %08x", value, offset, 3, pc);
        return;
    }
    vram[offset] = static_cast<uint8_t>(value >> 8);
    vram[offset + 1] = static_cast<uint8_t>(value);
}

bool Z20Ygv::writeVram32(uint32_t offset, uint32_t value, uint32_t pc)
{
    if (offset < 256) {
        const uint32_t v = value & 0x7FFFFFFF;
        switch (offset) {
        case 16:
            // Setting the base cancels the countdown, even when the value is the same; a frame is
            // requested only on a change.
            renderCountdown[1] = 0;
            if (v == base[1])
                return false;
            lastCommand[static_cast<size_t>(index & 1)] = 0;
            base[1] = v;
            return true;
        case 48:
            renderCountdown[0] = 0;
            if (v == base[0])
                return false;
            base[0] = v;
            return true;
        case 80:
            if (v == base[2])
                return false;
            base[2] = v;
            return true;
        default: report("YGV mem write32 %08x to %08x(%d) @ %08x", value, offset, 3, pc); return false;
        }
    }
    if (offset + 3 >= kVramBytes) {
        report("YGV vram write32 %08x to %08x(%d) @ %08x", value, offset, 3, pc);
        return false;
    }
    for (int i = 0; i < 4; ++i)
        vram[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    return false;
}

bool Z20Ygv::tick(int32_t cycles)
{
    if (busyCountdown > 0 || busy) {
        busyCountdown -= cycles;
        if (busyCountdown <= 0)
            busy = 0;
    }
    bool due = false;
    for (auto& c : renderCountdown) {
        if (c > 0) {
            c -= cycles;
            // Both counters are counted down even if the first is due. One that has reached zero
            // or less is skipped from then on, so it reports once.
            due = due || c <= 0;
        }
    }
    return due;
}

uint32_t Z20Ygv::colourOf(uint16_t bigEndianPixel)
{
    return ygvColourTable()[bigEndianPixel];
}

bool Z20Ygv::renderFrame()
{
    const auto& table = ygvColourTable();
    // A background base never set, or set to zero, is replaced by 0x10000 before anything is read.
    if (base[0] == 0)
        base[0] = 0x10000;
    const size_t need =
        width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    work.resize(need, 0);
    bool changed = false;
    const bool landscape = width >= height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Rows are 1024 pixels apart, so landscape pixel x 3, y 2 lies at 2 * (2 * 1024 + 3) =
            // 4102. A portrait picture is stored turned by a quarter: x selects the memory row and
            // y runs backwards along it.
            const int64_t at = landscape ? 2 * (static_cast<int64_t>(y) * 1024 + x)
                                         : 2 * (static_cast<int64_t>(x) * 1024 + height - y);
            // The foreground area is read first, and the background shows through where it holds
            // the colour key.
            uint16_t p = pixelAt(static_cast<int64_t>(base[1]) + at);
            if (p == kColourKey)
                p = pixelAt(static_cast<int64_t>(base[0]) + at);
            const uint32_t colour = table[ygvSwap(p)];
            uint32_t& out =
                work[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (out != colour) {
                out = colour;
                changed = true;
            }
        }
    }
    return changed;
}

int32_t Z20YgvVideoQueue::queued() const
{
    // Equal positions mean empty. With rd 14 and wr 2 the difference of -12 wraps to 4 frames.
    int32_t n = wr - rd;
    return n < 0 ? n + size : n;
}

void Z20YgvVideoQueue::push(Z20Ygv& chip)
{
    const int32_t i = wr;
    if (!chip.renderFrame())
        return;
    entries[static_cast<size_t>(i)] = {chip.index, 1};
    chip.queueBitmap[static_cast<size_t>(i)] = chip.work;
    wr = i + 1 == size ? 0 : i + 1;
    // Left alone, equal positions would read as an empty queue; moving rd on leaves fifteen
    // frames.
    if (wr == rd) {
        // The writer lapped the reader: drop the oldest frame rather than lose all sixteen.
        full = 1;
        entries[static_cast<size_t>(rd)].present = 0;
        rd = rd + 1 == size ? 0 : rd + 1;
        ++dropped;
    }
    ++notified;
}

bool Z20YgvVideoQueue::take(Z20Ygv* const chips[2], int& chip, const uint32_t*& pixels, int& frameWidth,
                            int& frameHeight)
{
    const int32_t count = queued();
    if (count == 0)
        return false;
    // With more than three waiting it jumps to the newest and skips the rest: rd 14 and 4 frames
    // give (4 + 14 - 1) % 16 = slot 1, after which the queue is empty.
    const int32_t taken = count > 3 ? (count + rd - 1) % size : rd;
    // The slot is consumed before the checks below, so an unusable entry returns false but does
    // not block the next call.
    rd = taken + 1 == size ? 0 : taken + 1;
    full = 0;
    const Entry& e = entries[static_cast<size_t>(taken)];
    if (!e.present || e.ygvNumber < 0 || e.ygvNumber > 1 || !chips[e.ygvNumber])
        return false;
    const Z20Ygv& producer = *chips[e.ygvNumber];
    const auto& bitmap = producer.queueBitmap[static_cast<size_t>(taken)];
    chip = e.ygvNumber;
    // Points into the chip's own bitmap, not a copy, so the caller must use or copy it before that
    // slot is filled again or the chip is reset.
    pixels = bitmap.data();
    frameWidth = producer.width;
    frameHeight = producer.height;
    return frameWidth > 0 && frameHeight > 0 &&
           bitmap.size() >= static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight);
}
