// The first-generation spACE driver: ROM and RAM loading, the debugger's slots and the
// configure function the loader calls.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/space.h"

TSPACE::TSPACE(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board_type = 12;
    // The board keeps a pointer back to this object, so the driver must stay at one address while
    // the board is in use.
    board.parent = this;
    Suspended = false;
}

TSPACE::~TSPACE() = default;

// The sizes are summed first to find where the block starts, then the list is walked backwards so
// that the first image ends at 0xFFFF, the end of the map where a 6800-family processor keeps its
// vectors. Two images of 0x4000 bytes give offset 0x8000: the second goes to 0x8000, the first to
// 0xC000.
uint32_t TSPACE::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    uint64_t sum = 0;
    for (const auto& im : images)
        sum += im.size();
    uint64_t offset = sum >= 0x10000 ? 0 : 0x10000 - sum;
    uint32_t placed = 0;
    for (auto it = images.rbegin(); it != images.rend() && offset < 0x10000; ++it) {
        const uint64_t n = std::min<uint64_t>(it->size(), 0x10000 - offset);
        std::copy_n(it->begin(), n, board.memory.begin() + static_cast<ptrdiff_t>(offset));
        offset += n;
        placed += static_cast<uint32_t>(n);
    }
    return placed;
}

std::string TSPACE::ramFileName() const
{
    // The game string is the folder followed by "game."; a dot in a folder name must not cut it.
    const std::string& stem = fileStem();
    if (stem.size() >= 5 && stem.compare(stem.size() - 5, 5, "game.") == 0)
        return stem + "ram";
    return vorn::withTrailingSeparator(basePath()) + "game.ram";
}

namespace {

// Reads at most limit bytes. ok reports the open alone, so an empty file is ok with no data, and a
// short read returns just the bytes that arrived.
std::vector<uint8_t> readSpaceFile(const std::string& path, uint64_t limit, bool* ok)
{
    std::vector<uint8_t> data;
    vorn::RegularFile f = vorn::openRegularFile(path);
    *ok = f.ok();
    if (!f.ok())
        return data;
    data.resize(static_cast<size_t>(std::min<uint64_t>(f.size, limit)));
    const size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f.file);
    std::fclose(f.file);
    data.resize(got);
    return data;
}

} // namespace

// The files are copied as raw bytes; no hex records are parsed. A ROM that does not open is
// skipped and the others are packed without a gap for it.
void TSPACE::load_intelhex()
{
    if (ROMList) {
        std::vector<std::vector<uint8_t>> images;
        for (const std::string& path : *ROMList) {
            bool ok = false;
            std::vector<uint8_t> data = readSpaceFile(path, 0x10000, &ok);
            if (ok)
                images.push_back(std::move(data));
        }
        loadRomImages(images);
    }
    bool ok = false;
    // The RAM image goes in after the ROMs, so it wins where both cover an address. A file that
    // does not open gives an empty vector and leaves memory as it was.
    const std::vector<uint8_t> ram = readSpaceFile(ramFileName(), kRamFileSize, &ok);
    std::copy(ram.begin(), ram.end(), board.memory.begin());
}

void TSPACE::hard_reset()
{
    board.hardReset();
}

void TSPACE::resetHook()
{
    board.stepCount = 0;
    board.cycleTotal = 0;
    board.nmiAcc = 0;
    board.reels.step_size.fill(8);
    board.reels.offset.fill(0);
    board.reels.flag.fill(0);
    board.reels.old.fill(0);
}

uint32_t TSPACE::getPC()
{
    return board.regs.pc & 0xFFFF;
}

uint8_t TSPACE::peekByte(uint32_t address)
{
    return board.peek(address);
}

void TSPACE::pokeByte(uint32_t address, uint8_t value)
{
    board.poke(address, value);
}

int TSPACE::disassemble(uint32_t address, char* text, int size)
{
    return board.disassembleInto(address, text, size);
}

// The length comes back even without a text buffer; with one, the line is cut to fit and
// terminated. The address is taken modulo 64 KiB, so 0x12345 is read as 0x2345.
int SPACE::disassembleInto(uint32_t address, char* text, int size)
{
    std::string line;
    const int32_t n = disassemble(static_cast<uint16_t>(address), line);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return n;
}

void TSPACE::clearNvram()
{
    std::fill_n(board.memory.begin(), kRamFileSize, 0);
}

// No text is the normal case and gives the default with fellBack false. Empty text, a character
// that is no hex digit, more than 8 digits or too high an address gives the default with fellBack
// true. "4AA" accumulates 4, 74, 1194, which is 0x4AA.
uint16_t spaceVfdBuffer(const std::optional<std::string>& text, bool* fellBack)
{
    if (fellBack)
        *fellBack = false;
    if (!text)
        return TSPACE::kDefaultVfdBuffer;
    const std::string& t = *text;
    size_t start = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') ? 2 : 0;
    bool good = start < t.size() && t.size() - start <= 8;
    unsigned long v = 0;
    for (size_t i = start; good && i < t.size(); ++i) {
        const char c = t[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        good = digit >= 0;
        v = v * 16 + static_cast<unsigned long>(std::max(digit, 0));
    }
    // The display is 16 characters long, and 0xFFF0 + 15 = 0xFFFF is the last byte of the map.
    if (!good || v > 0xFFF0) {
        if (fellBack)
            *fellBack = true;
        return TSPACE::kDefaultVfdBuffer;
    }
    return static_cast<uint16_t>(v);
}

void wireSpaceDisplays(BoardWiring& w, SPACE& b, uint16_t vfd)
{
    SPACE* p = &b;
    w.displays.alphaChar = [p, vfd](int position) {
        if (position < 0 || position >= 16)
            return -1;
        int c = p->memory[static_cast<size_t>(vfd + position)] & 0x7F;
        // Zero is turned into a space before the final mask, because '@' (0x40) masks to 0 as
        // well. 'A' (0x41) gives 1 and a space stays 0x20.
        if (c == 0)
            c = ' ';
        return c & 0x3F;
    };
    w.displays.alphaChars = b.memory.data() + vfd;
    // The 60 x 21 dot rows, 8 bytes a row with the leftmost dot in bit 0, as the host's frame
    // of 9 bytes a row with it in bit 7; a frame only when the rows changed.
    w.displays.dotMatrix = [p, shown = std::array<uint8_t, 168>{}, first = true](uint8_t* frame) mutable {
        const uint8_t* rows = p->memory.data() + TSPACE::kDotBuffer;
        if (!first && std::equal(shown.begin(), shown.end(), rows))
            return false;
        first = false;
        std::copy_n(rows, shown.size(), shown.begin());
        // Dot 10 of a row is bit 2 of its byte 1 and becomes 0x20 in byte 1 of the frame's row.
        std::fill_n(frame, 189, uint8_t{0});
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 60; ++x)
                if ((rows[8 * y + x / 8] >> (x % 8)) & 1)
                    frame[9 * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        return true;
    };
}

// The hooks hold raw pointers to the driver and its board, and the NVRAM pointer leads straight
// into board memory, so the driver must outlive the returned wiring.
BoardWiring configureSpace(TSPACE& driver, const SpaceOptions& o)
{
    SPACE& b = driver.board;
    if (o.switchMatrix)
        b.matrix = o.switchMatrix;
    if (o.dips)
        b.dips = o.dips;
    b.ay1.setClock(1000000);
    b.ay2.setClock(1000000);
    // Images passed in take precedence over the ROM list and are placed even when loadNow is
    // false; the reset depends on loadNow alone and follows the load.
    if (!o.romImages.empty())
        driver.loadRomImages(o.romImages);
    else if (o.loadNow)
        driver.load_intelhex();
    if (o.loadNow)
        driver.hard_reset();

    BoardWiring w;
    w.run.clockRate = SPACE::kClock;
    SPACE* p = &b;
    TSPACE* d = &driver;
    w.persistence.nvram = b.memory.data();
    w.persistence.nvramLength = TSPACE::kRamFileSize;
    w.outputs.triacPort = &b.triacValue;
    bool fellBack = false;
    const uint16_t vfd =
        spaceVfdBuffer(o.vfdBufferGiven ? o.vfdBuffer : vorn::environmentText("SPACE_VFDBUF"), &fellBack);
    if (fellBack) {
        static std::once_flag told;
        std::call_once(told, [] {
            std::fprintf(stderr, "[SPACE] SPACE_VFDBUF is not a display address in 0-fff0; using 04aa\n");
        });
    }
    w.reels.position = [p](int reel) {
        return reel >= 0 && reel < reels::kReels ? p->reels.reelpos[static_cast<size_t>(reel)] : 0;
    };
    w.outputs.meterLines = [p] { return p->z20meters.last; };
    wireSpaceDisplays(w, b, vfd);
    // Adds to what out already holds. The two chips' samples are summed as int before the
    // conversion, so two loud ones cannot overflow 16 bits.
    w.sound.mix = [p, a = std::vector<int16_t>(), c = std::vector<int16_t>()](float* out, int count,
                                                                              int) mutable {
        if (count <= 0)
            return;
        a.resize(static_cast<size_t>(count));
        c.resize(static_cast<size_t>(count));
        p->ay1.update(a.data(), count);
        p->ay2.update(c.data(), count);
        for (int i = 0; i < count; ++i)
            out[i] += static_cast<float>(a[static_cast<size_t>(i)] + c[static_cast<size_t>(i)]);
    };
    w.run.reset = [d] { d->resetHook(); };
    w.run.step = [p] { p->step(); };
    return w;
}
