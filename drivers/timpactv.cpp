/*
 * Puts a video board on the IMPACT bus: a second program ROM, a question ROM and a TMS340 graphics
 * processor (GSP) with its own RAM, graphics ROM and Bt477 palette. The 68000 reaches the GSP
 * through four host registers, and advance() turns 68000 cycles into GSP cycles and scan-line
 * time. The GSP reaches its memory through gspRead and gspWrite, scanLine turns video RAM into
 * pixels through the palette, and videoFrame crops the result for the host. The GSP's interrupt
 * output is held in tmsIrq and passed to the 68000 from advance(). Touches travel the other way,
 * as serial bytes into the second DUART.
 */
#include "drivers/timpactv.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kGspBlack = 0xFF000000u;
constexpr uint32_t kProg2Base = 0x100000;
constexpr uint32_t kQromBase = 0xC00000;
constexpr uint32_t kHostBase = 0x800000;
// Where the IMPACT board reads its reel optos and four switch rows, and writes an output: the
// video board answers there instead.
constexpr uint32_t kOptoWord = 0x480040;
// GSP bit addresses.
constexpr uint32_t kVramEnd = 0x0400000;
// GSP addresses count bits, so 16 of them make one word. This window of 0x800000 bits covers
// 0x80000 words, the upper half of the graphics ROM; the window at kGfxBase covers the lower half.
constexpr uint32_t kGfxHighBase = 0x0800000;
constexpr uint32_t kGfxHighEnd = 0x1000000;
// 0x80 bits are eight words, one for each palette register.
constexpr uint32_t kRamdacBase = 0x1000000;
constexpr uint32_t kRamdacEnd = 0x1000080;
constexpr uint32_t kGfxBase = 0x2000000;
constexpr uint32_t kGfxEnd = 0x2800000;
constexpr uint32_t kDspRamBase = 0x7800000;
constexpr uint32_t kDspRamEnd = 0x8000000;
constexpr size_t kBlock = 0x10000;

// A file read in blocks of 64 KiB, up to `limit` bytes (what its target holds); `more` tells
// whether the file goes on past it. False when it does not open.
bool readBlocks(const std::string& path, size_t limit, std::vector<uint8_t>& out, bool& more)
{
    out.clear();
    more = false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> block(kBlock);
    size_t n = 0;
    // Each request is cut to what is left of the limit, so the output never passes it. The single
    // byte tried after the loop tells a file that ends exactly at the limit from a longer one.
    while (out.size() < limit &&
           (n = std::fread(block.data(), 1, std::min(block.size(), limit - out.size()), f)) > 0)
        out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(n));
    more = std::fgetc(f) != EOF;
    std::fclose(f);
    return true;
}

} // namespace

// ---- Bt477

void Bt477::advance()
{
    addressRgb = static_cast<uint8_t>((addressRgb + 1) % 3);
    if (addressRgb == 0)
        ++address;
}

// Rebuilds a pen only once blue, the third byte, has arrived, so a half-written colour is never
// displayed. It must run before advance(), which would already have moved on from the entry just
// completed.
void Bt477::componentWritten(bool overlay)
{
    if (addressRgb != 2)
        return;
    // The 256 main colours take bytes 0 to 767 and the 16 overlay colours follow. Overlay address
    // 18 wraps to entry 2, so its bytes start at 774 and its pen is 258.
    const size_t base = overlay ? 768 + (address & 15u) * 3 : address * 3u;
    // Six-bit components (command bit 1 clear) are shifted up to eight bits.
    const int s = (command & 0x02) ? 0 : 2;
    // The cast drops whatever the shift pushes past eight bits: a six-bit 0x3F becomes 0xFC, and
    // 0xFF gives 0xFC as well.
    const uint32_t r = static_cast<uint8_t>(colorRam[base] << s);
    const uint32_t g = static_cast<uint8_t>(colorRam[base + 1] << s);
    const uint32_t b = static_cast<uint8_t>(colorRam[base + 2] << s);
    pen[overlay ? 256 + (address & 15u) : address] = kGspBlack | r << 16 | g << 8 | b;
}

void Bt477::write(int reg, uint8_t value)
{
    switch (reg & 7) {
    case 0:
    case 3:
    case 4:
    case 7:
        address = value;
        // Setting the address restarts the triple at red, so a sequence broken off halfway cannot
        // shift the components of the next one. Reading the address back does the same.
        addressRgb = 0;
        break;
    case 1:
        colorRam[address * 3u + addressRgb] = value;
        componentWritten(false);
        advance();
        break;
    case 5:
        colorRam[768 + (address & 15u) * 3 + addressRgb] = value;
        componentWritten(true);
        advance();
        break;
    case 2: readMask = value; break;
    case 6: command = value; break;
    default: break;
    }
}

uint8_t Bt477::read(int reg)
{
    uint8_t v = 0;
    switch (reg & 7) {
    case 0:
    case 3:
    case 4:
    case 7: addressRgb = 0; return address;
    case 1:
        v = colorRam[address * 3u + addressRgb];
        advance();
        return v;
    case 5:
        v = colorRam[768 + (address & 15u) * 3 + addressRgb];
        advance();
        return v;
    case 2: return readMask;
    case 6: return command;
    default: return 0;
    }
}

// ---- TIMPACTV

TIMPACTV::TIMPACTV(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TIMPACT(fileStem, basePath, romList), gfx(kGfxWords, 0xFFFF), prog2(kProg2Size, 0xFF),
      qrom(kQromSize, 0xFF), frame(static_cast<size_t>(kWidth) * kHeight, kGspBlack)
{
    wireGsp();
    board.ext = this;
}

TIMPACTV::~TIMPACTV()
{
    // The board belongs to the base class and outlives this part of the object, so its pointer
    // must be cleared before the extension goes away.
    board.ext = nullptr;
}

void TIMPACTV::wireGsp()
{
    dsp.m_halt_on_reset = true;
    dsp.m_pixclock = 2500000;
    dsp.m_pixperclock = 4;
    // advance() hands advanceVideo plain 68000 cycles, so the video tick rate has to be the 68000
    // clock.
    dsp.vorn_tick_hz = TIMPACT::kClock;
    dsp.configureScreen(624, 328, {0, kWidth - 1, 0, kHeight - 1}, 1);
    dsp.m_readCallback = [this](uint32_t a) { return gspRead(a); };
    dsp.m_writeCallback = [this](uint32_t a, uint16_t v) { gspWrite(a, v); };
    dsp.m_displayCallback = [this](Tms340Screen&, bitmap_rgb32& bm, int line,
                                   const tms340x0_device::display_params* p) { scanLine(bm, line, *p); };
    dsp.m_toShiftRegCallback = [this](uint32_t a, uint16_t* sr) {
        const uint32_t at = (a >> 4) & (kVramWords - 1);
        // A transfer starting near the end of video RAM is cut short instead of running past it:
        // 100 words before the end, 100 are copied and the other 412 register words stay as they
        // were.
        const uint32_t n = std::min<uint32_t>(512, kVramWords - at);
        std::copy_n(vram.begin() + at, n, sr);
    };
    dsp.m_fromShiftRegCallback = [this](uint32_t a, uint16_t* sr) {
        const uint32_t at = (a >> 4) & (kVramWords - 1);
        const uint32_t n = std::min<uint32_t>(512, kVramWords - at);
        std::copy_n(sr, n, vram.begin() + at);
    };
    // Only the level is stored here; advance() turns it into a 68000 interrupt after the GSP has
    // run.
    dsp.m_outputIntCallback = [this](int level) { tmsIrq = level; };
    // The scan-line events run from power-on, whatever the program does.
    dsp.start();
}

void TIMPACTV::hard_reset()
{
    TIMPACT::hard_reset();
    dsp.reset();
    tmsIrq = 0;
    // Drops cycles owed or overrun from before the reset, so the GSP starts level with the 68000.
    dspBudget = 0;
}

uint16_t TIMPACTV::gspRead(uint32_t bitAddress)
{
    // The top five address bits are ignored, so 0xFF800000 lands on 0x07800000, the start of the
    // GSP's RAM window.
    const uint32_t a = bitAddress & 0x07FFFFFF;
    if (a < kVramEnd)
        return vram[a >> 4];
    if (a >= kGfxHighBase && a < kGfxHighEnd)
        return gfx[0x80000 + ((a - kGfxHighBase) >> 4)];
    if (a >= kRamdacBase && a < kRamdacEnd)
        return ramdac.read(static_cast<int>((a >> 4) & 7));
    if (a >= kGfxBase && a < kGfxEnd)
        return gfx[(a - kGfxBase) >> 4];
    // Clearing bit 22 makes both halves of the window show the same RAM: 0x7C00000 and 0x7800000
    // both reach word 0.
    if (a >= kDspRamBase && a < kDspRamEnd)
        return dspRam[((a & ~0x400000u) - kDspRamBase) >> 4];
    return 0;
}

// Uses the same decode as gspRead but without the graphics ROM windows, so writes there match no
// branch and are dropped.
void TIMPACTV::gspWrite(uint32_t bitAddress, uint16_t value)
{
    const uint32_t a = bitAddress & 0x07FFFFFF;
    if (a < kVramEnd)
        vram[a >> 4] = value;
    else if (a >= kRamdacBase && a < kRamdacEnd)
        ramdac.write(static_cast<int>((a >> 4) & 7), static_cast<uint8_t>(value));
    else if (a >= kDspRamBase && a < kDspRamEnd)
        dspRam[((a & ~0x400000u) - kDspRamBase) >> 4] = value;
}

// Draws one line from video RAM, where a row is 256 words and each word holds two pixels, low byte
// on the left. The column wraps inside its row: with row address 2 and column 255, word 767 is
// followed by word 512.
void TIMPACTV::scanLine(bitmap_rgb32& bm, int line, const tms340x0_device::display_params& p)
{
    if (line < 0 || line >= bm.height)
        return;
    const uint32_t row = (p.row_address & 0x3FFu) * 256;
    uint32_t column = p.column_address & 0xFFu;
    uint32_t* out = bm.px.data() + static_cast<size_t>(line) * static_cast<size_t>(bm.width);
    for (int x = p.heblnk; x < p.hsblnk; x += 2) {
        const uint16_t w = vram[row + column];
        column = (column + 1) & 0xFF;
        // Both pixels of a word are checked separately, because the blanking registers may place a
        // pair across either edge of the bitmap. The read mask is applied here, so changing it
        // needs no pen rebuilt.
        if (x >= 0 && x < bm.width)
            out[x] = ramdac.pen[(w & 0xFF) & ramdac.readMask];
        if (x + 1 >= 0 && x + 1 < bm.width)
            out[x + 1] = ramdac.pen[(w >> 8) & ramdac.readMask];
    }
}

// Answers a word access, high byte first, or gives -1 to leave the address to the board's own
// decode. The question ROM needs no upper bound, since the 24-bit mask ends the space at 0xFFFFFF.
int TIMPACTV::read16(uint32_t address)
{
    address &= 0xFFFFFE;
    if (address >= kProg2Base && address < kProg2Base + kProg2Size)
        return prog2[address - kProg2Base] << 8 | prog2[address - kProg2Base + 1];
    if (address >= kQromBase)
        return qrom[address - kQromBase] << 8 | qrom[address - kQromBase + 1];
    if (address >= kHostBase && address < kHostBase + 8)
        return dsp.hostRead(static_cast<int>((address - kHostBase) / 2));
    if (address == kOptoWord)
        return 0x0000;
    if ((address >= 0x4800A0 && address < 0x4800B0) || (address >= 0x4801D8 && address < 0x4801E0))
        return 0xFFFF;
    return -1;
}

int TIMPACTV::read8(uint32_t address)
{
    address &= 0xFFFFFF;
    if (address >= kProg2Base && address < kProg2Base + kProg2Size)
        return prog2[address - kProg2Base];
    if (address >= kQromBase)
        return qrom[address - kQromBase];
    const int w = read16(address & ~1u);
    // The refusal must be caught before the byte is picked, since -1 & 0xFF would turn an
    // unclaimed odd address into a valid 0xFF.
    if (w < 0)
        return -1;
    return address & 1 ? w & 0xFF : w >> 8;
}

bool TIMPACTV::write8(uint32_t address, uint8_t value)
{
    address &= 0xFFFFFF;
    if ((address >= kProg2Base && address < kProg2Base + kProg2Size) || address >= kQromBase)
        return true; // ROM: taken, dropped
    if (address >= kHostBase && address < kHostBase + 8) {
        const int reg = static_cast<int>((address - kHostBase) / 2);
        // The 68000 puts even addresses on the high half of the bus, so the mask tells the GSP
        // which half of the register is being written.
        if (address & 1)
            dsp.hostWrite(reg, value, 0x00FF);
        else
            dsp.hostWrite(reg, static_cast<uint16_t>(value << 8), 0xFF00);
        return true;
    }
    // Taken without effect, so the write does not go on to the board's output at this address.
    return address == 0x4800E0 || address == 0x4800E1;
}

bool TIMPACTV::write16(uint32_t address, uint16_t value)
{
    address &= 0xFFFFFE;
    if ((address >= kProg2Base && address < kProg2Base + kProg2Size) || address >= kQromBase)
        return true;
    if (address >= kHostBase && address < kHostBase + 8) {
        dsp.hostWrite(static_cast<int>((address - kHostBase) / 2), value, 0xFFFF);
        return true;
    }
    return address == 0x4800E0;
}

void TIMPACTV::advance(int32_t cycles)
{
    // One GSP cycle for every two of the 68000's, the odd one carried.
    dspBudget += cycles;
    // With 7 cycles in hand the GSP is asked for 3, and if it runs 3, one is carried over. If it
    // ran 5, the budget would fall to -3 and later calls would pay that back before it runs again.
    if (dspBudget >= 2) {
        const int32_t ran = dsp.runCycles(dspBudget / 2);
        dspBudget -= 2 * ran;
    }
    dsp.advanceVideo(cycles);
    // The level is tested on every call, so the request is repeated for as long as the GSP holds
    // its line up.
    if (tmsIrq != 0)
        board.raiseInterrupt(kGspLevel, kGspVector);
}

// Copies the visible area out of the GSP's bitmap, after checking that it lies wholly inside. The
// returned pointer is to the driver's own buffer, which the next call overwrites and may move.
const uint32_t* TIMPACTV::videoFrame(int& width, int& height)
{
    const Tms340Rect& v = dsp.m_screenState.visarea;
    const int w = v.max_x - v.min_x + 1, h = v.max_y - v.min_y + 1;
    const bitmap_rgb32& bm = dsp.m_bitmap;
    if (w > 0 && h > 0 && v.min_x >= 0 && v.min_y >= 0 && v.max_x < bm.width && v.max_y < bm.height &&
        bm.px.size() >= static_cast<size_t>(bm.width) * static_cast<size_t>(bm.height)) {
        frame.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(bm.px.begin() + static_cast<long>((v.min_y + y) * bm.width + v.min_x), w,
                        frame.begin() + static_cast<long>(y) * w);
        width = w;
        height = h;
        return frame.data();
    }
    // An unusable area shows the last frame at the board's own size.
    frame.resize(static_cast<size_t>(kWidth) * kHeight, kGspBlack);
    width = kWidth;
    height = kHeight;
    return frame.data();
}

// Sends a press as '*', row and column, in cells of 32 units with rows numbered from the bottom.
// x=100, y=40 gives column 3 and row 7-1, so "*63". With the receiver disabled nothing is queued,
// but the touch still counts.
void TIMPACTV::touch(int x, int y)
{
    x = std::clamp(x, 0, 255);
    y = std::clamp(y, 0, 255);
    Z20Duart68681& d = board.duart2;
    if (d.queueBusy(1))
        return; // the last press is still on its way
    const uint8_t message[3] = {'*', static_cast<uint8_t>('7' - (y >> 5)),
                                static_cast<uint8_t>('0' + (x >> 5))};
    if (d.s.rxEnabled[1])
        for (uint8_t b : message)
            d.queueByte(1, b);
    ++touches;
}

// Fills the ROMs of the video board; the first two program files are not touched here. An
// unreadable file makes the result false but loading goes on, while an oversized file only adds a
// message.
bool TIMPACTV::loadRoms(const std::vector<std::string>& program, const std::vector<std::string>& video,
                        const std::string& variant)
{
    bool ok = true;
    std::vector<uint8_t> data;
    bool more = false;
    auto read = [&](const std::string& path, size_t limit) {
        if (readBlocks(path, limit, data, more)) {
            if (more)
                messages.push_back("VIDEO ROM: \"" + path +
                                   "\" holds more than its part of the ROM; the rest is not loaded");
            return true;
        }
        messages.push_back("VIDEO ROM: \"" + path + "\" cannot be read; its area stays 0xFF");
        ok = false;
        return false;
    };
    // Program files 3 and 4: the second program ROM, even and odd bytes.
    for (size_t k = 2; k < 4 && k < program.size(); ++k) {
        if (!read(program[k], prog2.size() / 2))
            continue;
        for (size_t i = 0; i < data.size(); ++i)
            prog2[2 * i + (k - 2)] = data[i];
    }
    // VIDROM 1 and 2: the graphics ROM, low and high bytes; "tqst" and "tqstp" use its upper half.
    const size_t base = variant == "tqst" || variant == "tqstp" ? 0x80000 : 0;
    for (size_t k = 0; k < 2 && k < video.size(); ++k) {
        // Each file supplies one byte per word, so the number of words left is also its limit in
        // bytes.
        if (!read(video[k], gfx.size() - base))
            continue;
        for (size_t j = 0; j < data.size(); ++j) {
            uint16_t& w = gfx[j + base];
            w = k == 0 ? static_cast<uint16_t>((w & 0xFF00) | data[j])
                       : static_cast<uint16_t>((w & 0x00FF) | data[j] << 8);
        }
    }
    // The copy into the upper half has to wait until both byte lanes are in place.
    if (variant.rfind("cluedo", 0) == 0)
        std::copy_n(gfx.begin(), 0x80000, gfx.begin() + 0x80000);
    // VIDROM 3 onward: the question ROM in pairs of 1 MiB.
    for (size_t k = 2; k < video.size(); ++k) {
        // File index 5 gives pair 1, lane 1, so its bytes go to 0x100001, 0x100003 and so on.
        // Index 10 would start at 0x400000 and is refused.
        const size_t pair = (k - 2) / 2, lane = (k - 2) % 2;
        const size_t start = pair * 0x100000 + lane;
        if (start >= qrom.size()) {
            messages.push_back("VIDEO ROM: \"" + video[k] +
                               "\" lies past the 4 MiB question ROM; it is not loaded");
            continue;
        }
        if (!read(video[k], 0x80000))
            continue;
        for (size_t i = 0; i < data.size() && start + 2 * i < qrom.size(); ++i)
            qrom[start + 2 * i] = data[i];
    }
    return ok;
}

std::string TIMPACTV::statusLine() const
{
    const auto& r = board.m68k_cpu;
    // The level word as the core keeps it, either the level or the level in its high byte.
    const unsigned level = r.int_mask < 8 ? r.int_mask : r.int_mask >> 8;
    char line[200];
    std::snprintf(line, sizeof line,
                  "t=%.2fs PC=%06X I%u | tms pc=%08X halt=%d irq=%d dpyctl=%04X vcount=%d | touches=%u",
                  static_cast<double>(board.cycles64) / TIMPACT::kClock, r.pc & 0xFFFFFF, level, dsp.m_pc,
                  (dsp.m_IOregs[tms340x0_device::REG_HSTCTLH] >> 15) & 1, tmsIrq,
                  dsp.m_IOregs[tms340x0_device::REG_DPYCTL], dsp.m_IOregs[tms340x0_device::REG_VCOUNT],
                  touches);
    return line;
}

// The base wiring comes first, then the picture and reset entries are replaced so that a reset
// also covers the GSP. Both hold a plain pointer to the driver, which must outlive the returned
// wiring.
BoardWiring configureImpactVideo(TIMPACTV& driver, const ImpactOptions& options)
{
    BoardWiring w = configureImpact(driver, options);
    TIMPACTV* d = &driver;
    w.displays.videoFrame = [d](int& width, int& height) { return d->videoFrame(width, height); };
    w.run.reset = [d] { d->hard_reset(); };
    return w;
}
