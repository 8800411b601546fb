/*
 * Emulates a VGA-compatible display chip: its port registers, its memory window, the beam position
 * and the drawing of its 256-colour picture. Port writes mostly just store values, and the small
 * decoding methods join the scattered register bits into addresses, line numbers and a clock when
 * they are needed. As CPU time passes, advance moves the beam by that clock and latches the
 * display start address at vertical retrace. The status port is worked out from the same beam
 * position, while render draws from the latched address. Accesses that are not emulated are
 * counted and their last place noted, not treated as errors.
 */
#include "video/gd5429.h"

#include <algorithm>

namespace {

constexpr uint32_t kSetupPort = 0x46E8;
constexpr uint32_t kEnablePort = 0x102;

constexpr uint32_t kAttrPort = 0x3C0;
constexpr uint32_t kAttrDataPort = 0x3C1;
constexpr uint32_t kMiscPort = 0x3C2; // reads input status 0, writes the miscellaneous output
constexpr uint32_t kSeqIndexPort = 0x3C4;
constexpr uint32_t kSeqDataPort = 0x3C5;
constexpr uint32_t kDacMaskPort = 0x3C6;
constexpr uint32_t kDacReadIndexPort = 0x3C7;
constexpr uint32_t kDacWriteIndexPort = 0x3C8;
constexpr uint32_t kDacDataPort = 0x3C9;
constexpr uint32_t kFeatureReadPort = 0x3CA;
constexpr uint32_t kMiscReadPort = 0x3CC;
constexpr uint32_t kGcIndexPort = 0x3CE;
constexpr uint32_t kGcDataPort = 0x3CF;

// Offsets within the CRTC block (0x3D0 colour, 0x3B0 mono).
constexpr uint32_t kCrtcIndex = 4;
constexpr uint32_t kCrtcData = 5;
constexpr uint32_t kCrtcStatus = 0xA;

constexpr uint8_t kUnlockKey = 0x12;
// Bits outside the mask are dropped before the comparison with the key, so 0x1A unlocks as well as
// 0x12: 0x1A & 0x17 is 0x12.
constexpr uint8_t kLockMask = 0x17;
constexpr uint8_t kLockedRead = 0x0F;
constexpr uint8_t kChipId = 0x9C; // CR27 reads the GD5429's identification whatever was written
constexpr int kHiddenDacReads = 4;

constexpr uint8_t kBltStartRegister = 0x31;

constexpr double kRefClock = 14'318'180.0;
constexpr uint32_t kFallbackClockHigh = 28'636'360;
constexpr uint32_t kFallbackClockLow = 25'056'815;

constexpr uint32_t kMinWidth = 8, kMaxWidth = 2048, kMinHeight = 2, kMaxHeight = 1536;
constexpr int kFallbackWidth = 640, kFallbackHeight = 480;

// Repeating the top two bits at the bottom stretches the range to the full eight bits: 0x3F
// becomes 0xFF, 0x20 becomes 0x82 and 0 stays 0.
uint8_t widen6(uint8_t c)
{
    // A DAC register holds six bits.
    c &= 0x3F;
    return uint8_t((c << 2) | (c >> 4));
}

} // namespace

CirrusGD5429::CirrusGD5429() : vram(kVramSize, 0) {}

// Display memory, the palette colours and the access counters keep their contents here; registers,
// port phases and the beam start over.
void CirrusGD5429::reset()
{
    miscOutput = 0;
    featureControl = 0;
    seq = {};
    crtc = {};
    gc = {};
    attr = {};
    dac.readIndex = 0;
    dac.writeIndex = 0;
    dac.mask = 0xFF;
    dac.read = 0;
    dac.state = 0;
    setupMode = 0;
    vgaEnable = 0;
    // Agrees with the zero in lockReg, which is not the key. Until the key is written, dotClock
    // uses its fallback clocks and ignores the two programmed below.
    gcLocked = true;
    lockReg = 0;
    hiddenDac = 0;
    hiddenDacPhase = 0;
    vclkNum = {0x4A, 0x5B, 0, 0};
    vclkDenom = {0x2B, 0x2F, 0, 0};
    startAddr = 0;
    dotAcc = 0;
    beamDot = 0;
    frameDone = false;
}

// The number of the last displayed line, ten bits wide with bits 8 and 9 kept in CR07. CR12 = 0xDF
// with CR07 = 0x02 gives 0x1DF, or 479, which render turns into 480 lines.
uint32_t CirrusGD5429::verticalDisplayEnd() const
{
    const uint32_t cr7 = crtc.data[0x07];
    return crtc.data[0x12] | ((cr7 >> 1) & 1) << 8 | ((cr7 >> 6) & 1) << 9;
}

// Holds the lines of a frame less two, so callers add 2: CR06 = 0x0B with CR07 = 0x20 gives 523, a
// frame of 525 lines.
uint32_t CirrusGD5429::verticalTotal() const
{
    const uint32_t cr7 = crtc.data[0x07];
    return crtc.data[0x06] | (cr7 & 1) << 8 | ((cr7 >> 5) & 1) << 9;
}

uint32_t CirrusGD5429::verticalRetraceStart() const
{
    const uint32_t cr7 = crtc.data[0x07];
    return crtc.data[0x10] | ((cr7 >> 2) & 1) << 8 | ((cr7 >> 7) & 1) << 9;
}

uint32_t CirrusGD5429::lineCompare() const
{
    return crtc.data[0x18] | ((crtc.data[0x07] >> 4) & 1u) << 8 | ((crtc.data[0x09] >> 6) & 1u) << 9;
}

// Nineteen bits, not yet in bytes: advance and render each apply a factor. CR1B adds bit 16 from
// its bit 0 and bits 17 and 18 from its bits 2 and 3, so 0x0D there adds 0x70000.
uint32_t CirrusGD5429::crtcStartAddress() const
{
    const uint32_t cr1b = crtc.data[0x1B];
    return crtc.data[0x0D] | uint32_t(crtc.data[0x0C]) << 8 | (cr1b & 1) << 16 | ((cr1b >> 2) & 3) << 17;
}

// The distance between rows as render uses it: nine bits in units of eight bytes, so 80 gives 640.
// Unlike pitchBytes it does not look at the mode.
uint32_t CirrusGD5429::offsetBytes() const
{
    return (crtc.data[0x13] | ((crtc.data[0x1B] >> 4) & 1u) << 8) * 8;
}

uint32_t CirrusGD5429::pitchBytes() const
{
    const uint32_t o = crtc.data[0x13] | ((crtc.data[0x1B] >> 4) & 1u) << 8;
    if (extendedMode() || (crtc.data[0x14] & 0x40)) {
        return o * 8;
    }
    return (crtc.data[0x17] & 0x40) ? o * 2 : o * 4;
}

// Bit 0 is set outside the displayed area, bit 3 during vertical retrace. Needs lineDots() to be
// non-zero, as it divides by it.
uint8_t CirrusGD5429::inputStatus1() const
{
    const uint32_t length = lineDots();
    const uint32_t line = beamDot / length;
    const uint32_t dot = beamDot % length;
    const uint32_t displayEndDot = uint32_t(crtc.data[0x01]) * 8 + 8;
    uint8_t status = 0;
    if (dot >= displayEndDot || line > verticalDisplayEnd()) {
        status |= 0x01;
    }
    const int64_t frameLines = int64_t(verticalTotal()) + 2;
    int64_t sinceRetrace = (int64_t(line) - int64_t(verticalRetraceStart())) % frameLines;
    if (sinceRetrace < 0) {
        sinceRetrace += frameLines;
    }
    // Only the low four bits of the end register count, and the difference wraps within them. A
    // start of 490 (low digit 0xA) with an end digit of 0xC lasts 2 lines; equal digits mean 16.
    uint32_t retraceWidth = (uint32_t(crtc.data[0x11]) - verticalRetraceStart()) & 0xF;
    if (retraceWidth == 0) {
        retraceWidth = 16;
    }
    if (sinceRetrace < int64_t(retraceWidth)) {
        status |= 0x08;
    }
    const uint8_t ar11 = attr.data[0x11];
    uint8_t bit4 = 0, bit5 = 0;
    // AR12 chooses which two bits of AR11 are fed back as status bits 4 and 5.
    switch (attr.data[0x12] & 0x30) {
    case 0x00:
        bit4 = ar11 & 1;
        bit5 = (ar11 >> 2) & 1;
        break;
    case 0x10:
        bit4 = (ar11 >> 4) & 1;
        bit5 = (ar11 >> 5) & 1;
        break;
    case 0x20:
        bit4 = (ar11 >> 1) & 1;
        bit5 = (ar11 >> 3) & 1;
        break;
    default:
        bit4 = (ar11 >> 6) & 1;
        bit5 = (ar11 >> 7) & 1;
        break;
    }
    return uint8_t(status | bit4 << 4 | bit5 << 5);
}

uint8_t CirrusGD5429::ioRead(uint32_t port)
{
    ++ioReads;
    // The setup and enable ports are compared on 16 bits, before the address is cut to ten. 0x46E8
    // would otherwise become 0x2E8 and be counted as unknown.
    if ((port & 0xFFFF) == kSetupPort) {
        return setupMode;
    }
    if ((port & 0xFFFF) == kEnablePort) {
        return vgaEnable;
    }
    const uint32_t p = port & 0x3FF;
    // Bit 0 of the miscellaneous output moves the CRTC block; ports of the block not selected fall
    // through to the unknown ones.
    const uint32_t crtcBase = (miscOutput & 1) ? 0x3D0 : 0x3B0;
    if (p == crtcBase + kCrtcIndex) {
        return crtc.index;
    }
    if (p == crtcBase + kCrtcData) {
        return crtc.index == 0x27 ? kChipId : crtc.data[crtc.index];
    }
    if (p == crtcBase + kCrtcStatus) {
        // Reading the status makes the next attribute write an index again, which is how a program
        // gets the shared port into a known phase.
        attr.state = 0;
        return inputStatus1();
    }
    switch (p) {
    case kAttrPort: return attr.index;
    case kAttrDataPort: {
        const uint32_t i = attr.index & 0x1F;
        return i < attr.data.size() ? attr.data[i] : 0;
    }
    case kMiscPort: return 0x60;
    case kSeqIndexPort: return seq.index;
    case kSeqDataPort: {
        const uint8_t i = seq.index;
        if (i == 0x06) {
            return gcLocked ? kLockedRead : lockReg;
        }
        if (i == 0x0F) {
            return uint8_t(seq.data[0x0F] | 0x18);
        }
        if (i >= 0x0B && i <= 0x0E) {
            return vclkNum[i - 0x0B];
        }
        if (i >= 0x1B && i <= 0x1E) {
            return vclkDenom[i - 0x1B];
        }
        return seq.data[i];
    }
    // The count goes up before the test, so the fourth read already returns the hidden register.
    // Reads of other ports leave the count alone; writes to them clear it.
    case kDacMaskPort: ++hiddenDacPhase; return hiddenDacPhase >= kHiddenDacReads ? hiddenDac : dac.mask;
    case kDacReadIndexPort: return dac.read ? 3 : 0;
    case kDacWriteIndexPort: return dac.writeIndex;
    case kDacDataPort: {
        if (!dac.read) {
            return 0xFF;
        }
        const uint8_t value = dac.color[size_t(dac.readIndex) * 3 + size_t(dac.state)];
        // One colour takes three reads, and the index moves on only after the third.
        if (++dac.state == 3) {
            dac.state = 0;
            ++dac.readIndex;
        }
        return value;
    }
    case kFeatureReadPort: return featureControl;
    case kMiscReadPort: return miscOutput;
    case kGcIndexPort: return gc.index;
    case kGcDataPort: return gc.index == kBltStartRegister ? bltStatus : gc.data[gc.index];
    default:
        ++unknownIo;
        lastUnknownPort = p;
        return 0xFF;
    }
}

void CirrusGD5429::writeCrtc(uint8_t value)
{
    const uint8_t i = crtc.index;
    if (crtc.data[0x11] & 0x80) {
        // Write protection of the horizontal and vertical timing registers.
        if (i <= 0x06) {
            return;
        }
        // CR07 is protected except for bit 4, which is bit 8 of the line compare and not a timing
        // bit. With 0x1F stored, writing 0 leaves 0x0F.
        if (i == 0x07) {
            crtc.data[0x07] = uint8_t((crtc.data[0x07] & ~0x10) | (value & 0x10));
            return;
        }
    }
    crtc.data[i] = value;
}

void CirrusGD5429::ioWrite(uint32_t port, uint8_t value)
{
    ++ioWrites;
    if ((port & 0xFFFF) == kSetupPort) {
        setupMode = value;
        hiddenDacPhase = 0;
        return;
    }
    if ((port & 0xFFFF) == kEnablePort) {
        vgaEnable = value;
        hiddenDacPhase = 0;
        return;
    }
    const uint32_t p = port & 0x3FF;
    if (p != kDacMaskPort) {
        hiddenDacPhase = 0;
    }
    const uint32_t crtcBase = (miscOutput & 1) ? 0x3D0 : 0x3B0;
    if (p == crtcBase + kCrtcIndex) {
        crtc.index = value;
        return;
    }
    if (p == crtcBase + kCrtcData) {
        writeCrtc(value);
        return;
    }
    if (p == crtcBase + kCrtcStatus) {
        featureControl = value;
        return;
    }
    switch (p) {
    case kAttrPort:
    case kAttrDataPort:
        // Index and data alternate on either port, with attr.state telling which comes next. The
        // index is stored whole and cut to five bits where it is used; data for an index beyond
        // the array is dropped but still flips the state.
        if (attr.state == 0) {
            attr.index = value;
        } else if ((attr.index & 0x1F) < attr.data.size()) {
            attr.data[attr.index & 0x1F] = value;
        }
        attr.state ^= 1;
        break;
    case kMiscPort: miscOutput = value; break;
    case kSeqIndexPort: seq.index = value; break;
    case kSeqDataPort: {
        const uint8_t i = seq.index;
        if (i == 0x06) {
            lockReg = value & kLockMask;
            gcLocked = lockReg != kUnlockKey;
        } else if (i >= 0x0B && i <= 0x0E) {
            vclkNum[i - 0x0B] = value;
        } else if (i >= 0x1B && i <= 0x1E) {
            vclkDenom[i - 0x1B] = value;
        } else {
            seq.data[i] = value;
        }
        break;
    }
    case kDacMaskPort:
        // After four reads the write goes to the hidden register and ends the sequence, so the
        // next one reaches the pixel mask again.
        if (hiddenDacPhase >= kHiddenDacReads) {
            hiddenDac = value;
            hiddenDacPhase = 0;
            if (value & 0x80) {
                ++unported;
                lastUnported = kUnportedHiddenDac;
            }
        } else {
            dac.mask = value;
        }
        break;
    case kDacReadIndexPort:
        dac.readIndex = value;
        dac.read = 1;
        dac.state = 0;
        break;
    case kDacWriteIndexPort:
        dac.writeIndex = value;
        dac.read = 0;
        dac.state = 0;
        break;
    case kDacDataPort:
        if (!dac.read) {
            // The parts wait in a buffer until the third arrives, so the palette does not show a
            // half-written colour. Setting either index drops an unfinished one.
            dac.loading[size_t(dac.state)] = value;
            if (++dac.state == 3) {
                std::copy(dac.loading.begin(), dac.loading.end(),
                          dac.color.begin() + size_t(dac.writeIndex) * 3);
                ++dac.writeIndex;
                dac.state = 0;
            }
        }
        break;
    case kGcIndexPort: gc.index = value; break;
    case kGcDataPort:
        if (gc.index == kBltStartRegister) {
            writeBltStart(value);
        } else {
            gc.data[gc.index] = value;
        }
        break;
    default:
        ++unknownIo;
        lastUnknownPort = p;
        break;
    }
}

// The high four bits of SR07 name the aperture that maps display memory; zero turns the window
// off, even for aperture 0. Offsets wrap at the memory size. False means that nothing answered,
// with 0xFF as the value.
bool CirrusGD5429::memRead(uint32_t aperture, uint32_t offset, uint8_t& value)
{
    ++memReads;
    const uint32_t window = seq.data[0x07] >> 4;
    if (window != 0 && window == aperture) {
        value = vram[offset & kVramMask];
        return true;
    }
    ++unported;
    lastUnported = kUnportedRead + aperture;
    value = 0xFF;
    return false;
}

bool CirrusGD5429::memWrite(uint32_t aperture, uint32_t offset, uint8_t value)
{
    ++memWrites;
    // While the blitter waits for data from the CPU, every write feeds it, whatever its address,
    // so this must come before the window test.
    if (bltSystemTransfer) {
        bltHostByte(value);
        return true;
    }
    const uint32_t window = seq.data[0x07] >> 4;
    if (window != 0 && window == aperture) {
        vram[offset & kVramMask] = value;
        return true;
    }
    ++unported;
    lastUnported = kUnportedWrite + aperture;
    return false;
}

uint32_t CirrusGD5429::dotClock() const
{
    const unsigned s = (miscOutput >> 2) & 3;
    double clock = 0;
    // The fallback also covers clocks with no values, as numbers 2 and 3 have after a reset.
    if (gcLocked || vclkNum[s] == 0 || vclkDenom[s] == 0) {
        clock = s != 0 ? kFallbackClockHigh : kFallbackClockLow;
    } else {
        const uint8_t n = vclkNum[s];
        const uint8_t d = vclkDenom[s];
        const unsigned divisor = (d >> 1) & 0x1F;
        // With the reset values of clock 0, 0x4A and 0x2B, this is 14318180 * 74 / 21 / 2, about
        // 25.23 MHz. A zero divisor gives a clock of 0, which stops the beam in advance.
        clock = divisor == 0 ? 0.0 : double(n & 0x7F) * kRefClock / divisor / ((d & 1) + 1);
    }
    if (!gcLocked) {
        switch ((seq.data[0x07] >> 1) & 3) {
        case 1: clock /= 2; break;
        case 2: clock /= 3; break;
        default: break;
        }
    }
    if (seq.data[0x01] & 0x08) {
        clock /= 2;
    }
    return uint32_t(clock);
}

// Converts CPU cycles to dots and keeps the remainder in dotAcc, so short steps lose nothing: at
// half the CPU's rate, two single cycles give 0 dots, then 1. Without a clock or a usable display
// size the beam stands still.
void CirrusGD5429::advance(uint64_t cycles, uint64_t cpuHz)
{
    const uint32_t clock = dotClock();
    if (clock == 0 || crtc.data[0x01] == 0 || verticalDisplayEnd() == 0 || cpuHz == 0) {
        return;
    }
    dotAcc += cycles * clock;
    const uint64_t n = dotAcc / cpuHz;
    if (n == 0) {
        return;
    }
    dotAcc %= cpuHz;
    const uint64_t length = lineDots();
    const uint64_t frame = length * (uint64_t(verticalTotal()) + 2);
    const uint64_t retrace = uint64_t(verticalRetraceStart()) * length;
    const uint64_t old = beamDot;
    uint64_t next = old + n;
    // The second half catches a step that wraps into the next frame and reaches its retrace. With
    // a frame of 1000 dots and retrace at 900, going from 950 to 1910 ends at 910 and counts.
    const bool crossed =
        (old < retrace && next >= retrace) || (next >= frame && next - frame >= retrace && retrace < frame);
    if (crossed) {
        // Taken only at retrace, so that a start address changed in mid-frame does not tear the
        // picture.
        startAddr = crtcStartAddress() * (extendedMode() ? 4 : 1);
    }
    if (next >= frame) {
        frameDone = true;
        ++frames;
        next %= frame;
    }
    beamDot = uint32_t(next);
}

void CirrusGD5429::render(std::vector<uint32_t>& picture, int& width, int& height)
{
    const uint32_t w = (uint32_t(crtc.data[0x01]) + 1) * 8;
    const uint32_t h = verticalDisplayEnd() + 1;
    // Sizes out of range, as while a mode is being set, give a black picture of the fallback size;
    // width and height match the buffer on every path.
    if (w < kMinWidth || w > kMaxWidth || h < kMinHeight || h > kMaxHeight) {
        width = kFallbackWidth;
        height = kFallbackHeight;
        picture.assign(size_t(width) * size_t(height), kBlackPixel);
        return;
    }
    width = int(w);
    height = int(h);
    picture.assign(size_t(w) * h, kBlackPixel);
    if (!(crtc.data[0x17] & 0x80)) {
        return;
    }
    if (!extendedMode()) {
        ++unported;
        lastUnported = kUnportedMode;
        return;
    }
    std::array<uint32_t, 256> palette;
    for (uint32_t i = 0; i < 256; ++i) {
        // The pixel mask is applied to the index, not to the colour, so the table already includes
        // it and the pixel loop needs one lookup.
        const size_t c = size_t(dac.mask & i) * 3;
        palette[i] = kBlackPixel | uint32_t(widen6(dac.color[c])) << 16 |
                     uint32_t(widen6(dac.color[c + 1])) << 8 | widen6(dac.color[c + 2]);
    }
    uint32_t address = startAddr * ((seq.data[0x04] & 0x08) ? 1 : 4);
    const uint32_t pitch = offsetBytes();
    // How many lines repeat one row of memory: the low five bits plus one, doubled by bit 7. CR09
    // = 0x81 gives 4.
    const uint32_t rowLines = ((crtc.data[0x09] & 0x1Fu) + 1) * ((crtc.data[0x09] & 0x80) ? 2 : 1);
    const uint32_t compare = lineCompare();
    uint32_t scan = 0;
    const uint8_t* mem = vram.data();
    for (uint32_t y = 0; y < h; ++y) {
        if (y == compare) {
            // The split screen shows memory from address 0 below the line compare.
            address = 0;
            scan = 0;
        }
        address &= kVramMask;
        // A line that would run past the end of memory is cut there and its rest stays black. The
        // mask above keeps the address inside memory, so the subtraction cannot wrap.
        const uint32_t count = std::min<uint32_t>(w, kVramSize - address);
        uint32_t* out = picture.data() + size_t(y) * w;
        const uint8_t* in = mem + address;
        for (uint32_t x = 0; x < count; ++x) {
            out[x] = palette[in[x]];
        }
        if (++scan >= rowLines) {
            scan = 0;
            address += pitch;
        }
    }
}
