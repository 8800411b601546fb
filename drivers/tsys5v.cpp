#include "drivers/tsys5v.h"

#include "drivers/romfiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

constexpr uint32_t kPageSelect = 0x1FFFE;
constexpr uint32_t kAcia1 = 0x46080;
constexpr uint32_t kAcia2 = 0x4608C;
constexpr uint32_t kPalette = 0x460E0;

// 8 MHz times 5/4 is 10 MHz, so a frame of 173056 clocks lasts about 17.3 ms. Converting the whole
// count each time keeps rounding from building up.
uint64_t videoClock(uint64_t cycles)
{
    return cycles * 5 / 4;
}

// The RAMDAC's 6-bit component as eight bits.
uint32_t widen6(uint8_t c)
{
    // Repeats the top two bits at the bottom so that full scale is reached: 0x3F becomes 0xFF and
    // 0x20 becomes 0x82.
    c &= 0x3F;
    return static_cast<uint32_t>((c << 2) | (c >> 4));
}

} // namespace

TSYS5V::TSYS5V(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSYS5(fileStem, basePath, romList)
{
    yamaha = 1;
    vrom.assign(kVideoRomSize, 0);
    tms.rowshift = 8;
    acia1.divBase = kAcia12DivBase;
    acia2.divBase = kAcia12DivBase;
    // The datapak answers through the main serial port on this board, with protocol 1.
    datapak.replyCallback = [this](uint8_t byte) {
        // protocol is read as each byte arrives, so it may be set after construction. The callback
        // holds this, so the driver must not move.
        if (protocol == 1)
            acia.receive(byte);
    };
    frame.assign(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    pal.fill(0xFF000000u);
    selectPage(0);
}

TSYS5V::~TSYS5V() = default;

// Page n lies one page further into vrom, because the first 128 KiB is the fixed program ROM: page
// 0 is at 0x20000 and page 31 at 0x400000. The number wraps at 32. vrom must already have its full
// size, since bank points into it.
void TSYS5V::selectPage(int page)
{
    romPage = static_cast<uint8_t>(page & 31);
    board.bank = vrom.data() + (uint64_t{romPage} + 1) * kPageSize;
}

// Several images are interleaved, the first of each pair on the even bytes: two files of 0x10000
// bytes fill 0 to 0x1FFFF and the third starts at 0x20000. The base moves by twice the second
// file's length, so a pair needs equal lengths.
void TSYS5V::placeVideoRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    if (images.size() == 1) {
        std::copy_n(images[0].begin(), std::min<size_t>(images[0].size(), vrom.size()), vrom.begin());
    } else {
        uint64_t pairBase = 0;
        for (size_t i = 0; i < images.size(); ++i) {
            const uint64_t lane = i & 1;
            for (size_t k = 0; k < images[i].size(); ++k) {
                const uint64_t at = pairBase + 2 * k + lane;
                if (at >= vrom.size())
                    break;
                vrom[at] = images[i][k];
            }
            if (lane == 1)
                pairBase += 2 * uint64_t{images[i].size()};
        }
    }
    std::copy_n(vrom.begin(), kPageSize, board.rom.begin());
    selectPage(0);
}

std::vector<std::string> TSYS5V::loadVideoRoms(const std::vector<std::string>& files)
{
    std::vector<std::vector<uint8_t>> images;
    std::vector<std::string> lines = readRomFiles(files, kVideoRomSize, "SYS5VIDEO", images);
    placeVideoRomImages(images);
    return lines;
}

void TSYS5V::load_intelhex()
{
    for (const auto& l : loadVideoRoms(ROMList ? *ROMList : std::vector<std::string>{}))
        std::fputs(l.c_str(), stderr);
}

// ---- the video board's part of the map

int TSYS5V::tmsAccess(uint32_t a, bool word, bool write, uint16_t value)
{
    // Address 0xA00402, for example, gives function 2, row 4 and column 1.
    const int function = static_cast<int>((a >> 20) & 3);
    uint32_t row = (a >> 8) & 0x1FF;
    uint32_t column;
    if (function == 0 || function == 2) {
        column = (a >> 1) & 0xFF;
    } else {
        column = (a & ~1u) - 0x800000;
        if (!(a & 0x80000))
            row += 512;
    }
    if (write)
        ++tmsWrites;
    else
        ++tmsReads;
    if (word) {
        if (write) {
            tms.write(column, row, function, static_cast<uint8_t>(value >> 8));
            tms.write(column | 1, row, function, static_cast<uint8_t>(value));
            return 0;
        }
        const int high = tms.read(column, row, function);
        const int low = tms.read(column | 1, row, function);
        return ((high & 0xFF) << 8) | (low & 0xFF);
    }
    const uint32_t c = column | (a & 1);
    if (write) {
        tms.write(c, row, function, static_cast<uint8_t>(value));
        return 0;
    }
    return tms.read(c, row, function) & 0xFF;
}

// Returns true when the address belongs to a port, and the caller must then not pass the access
// on. That includes the even bytes, where a read gives 0xFF and a write is dropped. Bit 1 picks
// the register: 0x46081 is register 0 and 0x46083 register 1.
bool TSYS5V::aciaAccess(uint32_t a, bool write, uint8_t value, uint8_t& read)
{
    Z20Acia6850* port = nullptr;
    int rs = 0;
    if (a >= kAcia1 && a < kAcia1 + 4) {
        port = &acia1;
        rs = static_cast<int>((a - kAcia1) >> 1);
    } else if (a >= kAcia2 && a < kAcia2 + 4) {
        port = &acia2;
        rs = static_cast<int>((a - kAcia2) >> 1);
    } else {
        return false;
    }
    if (!(a & 1)) {
        read = 0xFF;
        return true; // the ports sit on the odd bytes
    }
    if (write) {
        ++acia12Writes;
        port->write(rs, value);
    } else {
        read = port->read(rs);
    }
    return true;
}

// A colour reaches pal when its third component arrives; the address then steps on, so 48
// component writes in a row load all 16 entries. Components 0x3F, 0x20 and 0 give 0xFFFF8200.
void TSYS5V::paletteWrite(uint32_t a, uint8_t value)
{
    ++ramdacWrites;
    // A byte at the even address travels in the upper half: the RAMDAC sees 0.
    if (!(a & 1)) {
        ++ramdacByteEven;
        value = 0;
    }
    switch ((a - kPalette) >> 1) {
    case 0:
        palAddr = value;
        palIdx = 0;
        break;
    case 1: {
        const int e = palAddr & 15;
        palVal[static_cast<size_t>(e)][static_cast<size_t>(palIdx)] = value;
        if (++palIdx >= 3) {
            const auto& c = palVal[static_cast<size_t>(e)];
            pal[static_cast<size_t>(e)] = 0xFF000000u | widen6(c[0]) << 16 | widen6(c[1]) << 8 | widen6(c[2]);
            palAddr = (palAddr + 1) & 0xFF;
            palIdx = 0;
        }
        break;
    }
    default: break;
    }
}

uint8_t TSYS5V::read8(uint32_t a)
{
    if (videoAddress(a))
        return static_cast<uint8_t>(tmsAccess(a, false, false, 0));
    uint8_t v = 0;
    if (aciaAccess(a, false, 0, v))
        return v;
    return TSYS5::read8(a);
}

uint16_t TSYS5V::read16(uint32_t a)
{
    if (videoAddress(a))
        return static_cast<uint16_t>(tmsAccess(a, true, false, 0));
    uint8_t v = 0;
    // The ports sit on the lower half of the bus, so a word read asks for the odd byte and has
    // zero in its upper half.
    if (aciaAccess(a | 1, false, 0, v))
        return v;
    return TSYS5::read16(a);
}

uint32_t TSYS5V::read32(uint32_t a)
{
    if (videoAddress(a) || (a >= kAcia1 && a < kAcia2 + 4))
        return uint32_t(read16(a)) << 16 | read16((a + 2) & 0xFFFFFF);
    return TSYS5::read32(a);
}

void TSYS5V::write8(uint32_t a, uint8_t v)
{
    if (videoAddress(a)) {
        tmsAccess(a, false, true, v);
        return;
    }
    if (a == kPageSelect || a == kPageSelect + 1) {
        // The byte at the even address travels in the upper half: page 0.
        selectPage(a & 1 ? v : 0);
        ++pageWrites;
        return;
    }
    if (a >= kPalette && a < kPalette + 6) {
        paletteWrite(a, v);
        return;
    }
    uint8_t unused = 0;
    if (aciaAccess(a, true, v, unused))
        return;
    TSYS5::write8(a, v);
}

void TSYS5V::write16(uint32_t a, uint16_t v)
{
    if (videoAddress(a)) {
        tmsAccess(a, true, true, v);
        return;
    }
    if (a == kPageSelect) {
        selectPage(v);
        ++pageWrites;
        return;
    }
    if (a >= kPalette && a < kPalette + 6) {
        paletteWrite(a | 1, static_cast<uint8_t>(v));
        return;
    }
    uint8_t unused = 0;
    if (aciaAccess(a | 1, true, static_cast<uint8_t>(v), unused))
        return;
    TSYS5::write16(a, v);
}

void TSYS5V::write32(uint32_t a, uint32_t v)
{
    if (videoAddress(a) || (a >= kAcia1 && a < kAcia2 + 4)) {
        write16(a, static_cast<uint16_t>(v >> 16));
        write16((a + 2) & 0xFFFFFF, static_cast<uint16_t>(v));
        return;
    }
    TSYS5::write32(a, v);
}

// ---- touch screen, video and step

void TSYS5V::touchPress(bool down, double x, double y)
{
    // Acts on the change from up to down, so holding sends nothing more. A new press during a
    // message starts over from its first byte.
    if (down && !touchDown) {
        const auto cell = [](double f) {
            const double scaled = std::floor(std::clamp(f, 0.0, 1.0) * 256);
            return std::clamp(static_cast<int>(scaled) >> 5, 0, 7);
        };
        // x 0.5 and y 0.25 fall in cells 4 and 2 of eight, so the bytes are '*', '5' and '4'. A
        // coordinate of 1.0 would give cell 8 and is clamped to 7.
        touchData = {0x2A, static_cast<uint8_t>('7' - cell(y)), static_cast<uint8_t>('0' + cell(x))};
        touchDue = cycles64 + kTouchFirst;
        touchCount = 0;
        ++touches;
    }
    touchDown = down;
}

void TSYS5V::paintFrame()
{
    frame.resize(static_cast<size_t>(kWidth) * kHeight);
    if (!(tms.regs[Tms34061::Control1] & 0x2000)) {
        std::fill(frame.begin(), frame.end(), 0xFF000000u);
        return;
    }
    // With rowshift 8 a DisplayStart of 4 becomes 4 << 6 = 256, doubled to byte 512, two lines
    // down. Lines are 256 bytes apart but 254 bytes are shown, the left pixel in the upper nibble.
    const uint32_t start =
        ((uint32_t{tms.regs[Tms34061::DisplayStart]} << (std::clamp<int>(tms.rowshift, 2, 18) - 2)) &
         0xFFFF) *
        2;
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = frame.data() + static_cast<size_t>(y) * kWidth;
        for (int x = 0; x < kWidth; x += 2) {
            const uint8_t b =
                tms.vram[(start + 256u * static_cast<uint32_t>(y) + static_cast<uint32_t>(x / 2)) &
                         Tms34061::kVramMask];
            row[x] = pal[b >> 4];
            row[x + 1] = pal[b & 15];
        }
    }
}

// Handles what the beam passed after pixPrev, up to and including now, so an event is met once
// however the steps fall. The loop covers a step that crosses into another frame.
void TSYS5V::video()
{
    const uint64_t v = videoClock(cycles64);
    for (uint64_t f = pixPrev / kFrameClocks; f <= v / kFrameClocks; ++f) {
        const uint64_t base = f * kFrameClocks;
        if (tms.timerArmed) {
            const uint64_t at = base + kLineClocks * uint64_t(tms.timerLine & 0xFF) +
                                uint64_t(std::clamp<int32_t>(tms.timerPixel, 0, kLineClocks - 1));
            if (at > pixPrev && at <= v)
                tms.raiseVerticalInterrupt();
        }
        const uint64_t render = base + kRenderClock;
        if (render > pixPrev && render <= v) {
            paintFrame();
            ++frames;
        }
    }
    pixPrev = v;
    tms.beamLine = static_cast<int32_t>((v % kFrameClocks) / kLineClocks);
}

int32_t TSYS5V::step()
{
    const int32_t c = TSYS5::step();
    if (datapak.timer != 0)
        datapak.tick(c);
    if (!acia1.tdrEmpty)
        acia1.transmitTick(c);
    if (!acia2.tdrEmpty)
        acia2.transmitTick(c);
    // A touchCount of 3 means nothing is waiting. The next due time counts from the last one, not
    // from now, so a late step does not stretch the message.
    if (touchCount < 3 && cycles64 >= touchDue) {
        acia2.receive(touchData[static_cast<size_t>(touchCount)]);
        if (++touchCount < 3)
            touchDue += kTouchByte;
    }
    video();
    // Vectors 28 and 26 are the 68000 autovectors, 24 plus the level. The request is repeated on
    // each step while a line stays active.
    if (acia1.irqAsserted() || acia2.irqAsserted())
        board.raiseInterrupt(4, 28);
    if (tms.irqLine)
        board.raiseInterrupt(2, 26);
    return c;
}

const uint32_t* TSYS5V::picture(int& width, int& height) const
{
    width = kWidth;
    height = kHeight;
    return frame.data();
}

// Setting touchCount to 3 drops an unsent touch message, and moving pixPrev to the present keeps
// video() from replaying time before the reset.
void TSYS5V::hard_reset()
{
    TSYS5::hard_reset();
    selectPage(0);
    acia.updateIrq();
    acia1.resetTransmitter();
    acia2.resetTransmitter();
    touchCount = 3;
    touchDue = 0;
    pixPrev = videoClock(cycles64);
}

BoardWiring configureSys5Video(TSYS5V& driver, const Sys5Options& options)
{
    Sys5Options o = options;
    o.soundType = 1;
    o.tagLine = false;
    BoardWiring w = configureSys5(driver, o);
    TSYS5V* d = &driver;
    // Set after configureSys5 so that the step that runs is the one that includes the video board.
    // The callbacks hold a bare pointer, so the driver must outlive the wiring.
    w.run.step = [d] { d->step(); };
    w.displays.videoFrame = [d](int& width, int& height) { return d->picture(width, height); };
    return w;
}
