// The ASTRASYSA1 board's bus: chip select 0 the ROM, 1 the RAM, 2 the FPGA, 3 the YMZ280B; the
// FPGA's inputs, output latches, multiplexed lamps and LEDs, coin routing and display lines; the
// 68340's ports A (EEPROM and ADPCM rate) and B (reset).
#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "drivers/firstgenrun.h"
#include "drivers/tsysa1.h"
#include "sound/core/sample.h"

#include <cstdio>

namespace {

const vorn::DiagSwitch kSysa1BusLog("SYSA1_LOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kSecLog("SEC_LOG", vorn::EnvMeaning::Set);

// The four-bit pwm value picks a level through sysa1Level, phase 1 counting from the front of the
// table and phase 2 from the back. The entries must stay in rising order, or one phase would no
// longer brighten as the other dims.
constexpr std::array<uint8_t, 16> kSysa1LampLevels = {50,  80,  100, 120, 140, 160, 180, 205,
                                                      210, 215, 220, 225, 230, 235, 242, 255};
constexpr std::array<uint8_t, 16> kSysa1LedLevels = {10,  50,  100, 145, 160, 170, 200, 205,
                                                     210, 215, 220, 225, 230, 235, 242, 255};

// Index to register code: rows of 64 for read variant 0, read variant 1, write variant 0, write
// variant 1.
constexpr std::array<uint8_t, 256> makeSysa1FpgaMap()
{
    std::array<uint8_t, 256> m{};
    // Each row starts as an identity map, so an offset without an exception below is its own
    // register code.
    for (int row = 0; row < 4; ++row)
        for (int o = 0; o < 64; ++o)
            m[static_cast<size_t>(row * 64 + o)] = static_cast<uint8_t>(o);
    // Variant 1 also answers for codes 0 to 0x0F at offsets 0x10 to 0x1F: read offset 0x13 is
    // index 83 and gives code 3. Offsets 0 to 0x0F keep their identity entries beside these.
    for (int row : {1, 3})
        for (int o = 0x10; o < 0x20; ++o)
            m[static_cast<size_t>(row * 64 + o)] = static_cast<uint8_t>(o - 0x10);
    m[64 + 0x31] = 0x21;
    m[64 + 0x33] = 0x23;
    // In the write row of variant 1 these are the offset less 0x10, except 0x37, which becomes
    // 0x2E, a code fpgaWrite8 accepts and ignores.
    m[192 + 0x30] = 0x20;
    m[192 + 0x31] = 0x21;
    m[192 + 0x33] = 0x23;
    m[192 + 0x34] = 0x24;
    m[192 + 0x35] = 0x25;
    m[192 + 0x36] = 0x26;
    m[192 + 0x37] = 0x2E;
    return m;
}
constexpr auto kSysa1FpgaMap = makeSysa1FpgaMap();

// Turns a one-hot strobe mask into a row index. No strobe, or several at once, gives -1, and
// inputGroup then adds no strobed row to what it reads.
int sysa1StrobeIndex(int strobe)
{
    switch (strobe) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return -1;
    }
}

// Finds the brightness of a lamp or segment from the two multiplex phases it was driven in. Lit in
// both it is at full level whatever pwm is; lit in one it gets that phase's share. With pwm 3 the
// lamp table gives 120 for phase 1 alone and entry 12, 230, for phase 2 alone.
uint8_t sysa1Level(const std::array<uint8_t, 16>& table, int pwm, bool p1, bool p2)
{
    if (p1 && p2)
        return 255;
    if (p1)
        return table[static_cast<size_t>(pwm & 15)];
    if (p2)
        return table[static_cast<size_t>(15 - (pwm & 15))];
    return 0;
}

} // namespace

// ---- program space: the ROM only -----------------------------------------------------------------

uint8_t SYSA1::busReadProgram8(uint32_t a, uint32_t cs)
{
    // The mask works as a wrap only while kRomSize is a power of two; addresses beyond the ROM
    // then repeat it.
    return cs == 1 ? rom[a & (kRomSize - 1)] : 0;
}

uint16_t SYSA1::busReadProgram16(uint32_t a, uint32_t cs)
{
    // The high byte comes from the lower address, as on any 68000 family CPU. Each byte is masked
    // on its own, so a word that starts at the last ROM byte takes its second byte from the start.
    return static_cast<uint16_t>(busReadProgram8(a, cs) << 8 | busReadProgram8(a + 1, cs));
}

uint32_t SYSA1::busReadProgram32(uint32_t a, uint32_t cs)
{
    return static_cast<uint32_t>(busReadProgram16(a, cs)) << 16 | busReadProgram16(a + 2, cs);
}

uint16_t SYSA1::busReadOpcode16(uint32_t a, uint32_t cs)
{
    return busReadProgram16(a, cs);
}

// ---- data space ----------------------------------------------------------------------------------

uint32_t SYSA1::dataRead(uint32_t a, uint32_t cs, int size)
{
    uint32_t v = 0;
    // cs is one more than the chip select's number, so 1 means chip select 0. A value with no case
    // here reads as 0.
    switch (cs) {
    case 1:
        for (int i = 0; i < size; ++i)
            v = v << 8 | rom[(a + static_cast<uint32_t>(i)) & (kRomSize - 1)];
        break;
    case 2: {
        // The RAM index is relative to the base the program gave this chip select, so moving the
        // window does not move the contents.
        const uint32_t base = sim40.cs1baaddr;
        for (int i = 0; i < size; ++i)
            v = v << 8 | ram[(a + static_cast<uint32_t>(i) - base) & (kRamSize - 1)];
        break;
    }
    case 3: {
        const uint32_t o = (a - sim40.cs2baaddr) & 0xFFFF;
        v = size == 1 ? fpgaRead8(o) : size == 2 ? fpgaRead16(o) : fpgaRead32(o);
        break;
    }
    case 4:
        ++sys->ymzReads;
        // A byte read at an odd offset returns the chip's status; an even offset, or a missing
        // sample engine, gives 0xFF. Word and long reads do not reach the chip and give a fixed 4.
        if (size == 1) {
            Sample* s = sampleEngine();
            v = 0xFF;
            // The chip model has no readable data port: only its status answers.
            if (s && ((a - sim40.cs3baaddr) & 1))
                v = s->ymz.readStatus();
        } else {
            v = 4;
        }
        break;
    default: break;
    }
    return v;
}

void SYSA1::dataWrite(uint32_t a, uint32_t cs, int size, uint32_t v)
{
    switch (cs) {
    case 2: {
        const uint32_t base = sim40.cs1baaddr;
        // Bytes are stored from the last address backwards while v shifts down, which leaves the
        // high byte at the lowest address: the word 0x1234 at a puts 0x34 in a + 1, then 0x12 in
        // a.
        for (int i = size - 1; i >= 0; --i, v >>= 8)
            ram[(a + static_cast<uint32_t>(i) - base) & (kRamSize - 1)] = static_cast<uint8_t>(v);
        break;
    }
    case 3: {
        const uint32_t o = (a - sim40.cs2baaddr) & 0xFFFF;
        if (size == 1)
            fpgaWrite8(o, static_cast<uint8_t>(v));
        else if (size == 2)
            fpgaWrite16(o, static_cast<uint16_t>(v));
        else
            fpgaWrite32(o, v);
        break;
    }
    case 4:
        ++sys->ymzWrites;
        if (size == 1) {
            if (Sample* s = sampleEngine()) {
                // The window's first address selects a register and any other address in it
                // carries data. Wider writes are counted but not passed to the chip.
                if (a == sim40.cs3baaddr)
                    s->ymz.writeAddress(static_cast<uint8_t>(v));
                else
                    s->ymz.writeData(static_cast<uint8_t>(v));
            }
        }
        break;
    default: break;
    }
}

uint8_t SYSA1::busReadData8(uint32_t a, uint32_t cs)
{
    // The value is fetched once and shared with both watchers. A second dataRead would repeat its
    // side effects, such as counting ymzReads or setting routedCoin.
    const uint32_t v = dataRead(a, cs, 1);
    vorn::busWatchRead(0, 1, a, v, pc());
    firstgen::watchRead(*sys, a, v);
    return static_cast<uint8_t>(v);
}

uint16_t SYSA1::busReadData16(uint32_t a, uint32_t cs)
{
    const uint32_t v = dataRead(a, cs, 2);
    vorn::busWatchRead(0, 2, a, v, pc());
    firstgen::watchRead(*sys, a, v);
    return static_cast<uint16_t>(v);
}

uint32_t SYSA1::busReadData32(uint32_t a, uint32_t cs)
{
    const uint32_t v = dataRead(a, cs, 4);
    vorn::busWatchRead(0, 4, a, v, pc());
    firstgen::watchRead(*sys, a, v);
    return v;
}

void SYSA1::busWrite8(uint32_t a, uint8_t v, uint32_t cs)
{
    // The two watchers sit on either side of the store: busWatchWrite runs while the board still
    // holds its old state, firstgen::watchWrite once dataWrite has taken effect.
    vorn::busWatchWrite(0, 1, a, v, pc());
    dataWrite(a, cs, 1, v);
    firstgen::watchWrite(*sys, a, v);
}

void SYSA1::busWrite16(uint32_t a, uint16_t v, uint32_t cs)
{
    vorn::busWatchWrite(0, 2, a, v, pc());
    dataWrite(a, cs, 2, v);
    firstgen::watchWrite(*sys, a, v);
}

void SYSA1::busWrite32(uint32_t a, uint32_t v, uint32_t cs)
{
    vorn::busWatchWrite(0, 4, a, v, pc());
    dataWrite(a, cs, 4, v);
    firstgen::watchWrite(*sys, a, v);
}

uint8_t SYSA1::peek8(uint32_t address)
{
    // A debugger-style read that must not disturb the machine. ROM and RAM are indexed directly,
    // and the FPGA and sound chip answer 0xFF, because going through dataRead would change
    // counters and the routed coin.
    if (inWindow(address, 5))
        return mc68340::peek8(address);
    const uint32_t cs = chipSelect(address, 5);
    if (cs == 1)
        return rom[address & (kRomSize - 1)];
    if (cs == 2)
        return ram[(address - sim40.cs1baaddr) & (kRamSize - 1)];
    return 0xFF;
}

// ---- the FPGA ------------------------------------------------------------------------------------

int SYSA1::fpgaCode(uint32_t offset, bool write) const
{
    // The row is the variant, plus 2 for writes. Write offset 0x31 on variant 1 is 3 * 64 + 49 =
    // 241, which maps to code 0x21. An index past the table gives -1, which callers treat as
    // unmapped.
    const uint32_t index = static_cast<uint32_t>(sys->fpgaVariant + (write ? 2 : 0)) * 64 + offset;
    return index > 255 ? -1 : kSysa1FpgaMap[index];
}

uint8_t SYSA1::inputGroup(int group) const
{
    const TSYSA1& d = *sys;
    const uint8_t* m = switchMatrix();
    // The stake and jackpot keys, then the three further key bytes.
    const uint8_t e8 = stakeKey(), e9 = jackpotKey(), e11 = keyByte(3), e12 = keyByte(4), e13 = keyByte(5);
    // Groups are built with active inputs as 1; fpgaRead8 and fpgaRead32 invert the result. Groups
    // 0 and 2 split one reversed key byte, so key bit 7 lands in bit 0 of group 0 and key bit 0 in
    // bit 3 of group 2. Groups 4 and 6 do the same with the jackpot keys.
    switch (group) {
    case 0: return reverseBits8(e8) & 0x0F;
    case 1: {
        // The low nibble holds the first four reel optos inverted, and an idBit of 8 forces bit 3
        // to 0 as well. The high nibble merges a fixed matrix row with one that depends on the
        // strobe.
        uint8_t v = static_cast<uint8_t>(~(d.idBit | d.reels.optos) & 0x0F);
        v |= m[0] & 0xF0;
        if (d.strobeIdx == 0)
            v |= m[10] & 0xF0;
        else if (d.strobeIdx == 1)
            v |= m[11] & 0xF0;
        return v;
    }
    case 2: return reverseBits8(e8) >> 4;
    case 3: {
        const uint8_t h1 = d.hopper[0].optic, h2 = d.hopper[1].optic;
        uint8_t sense;
        // The mode decides which hopper feeds which of bits 0 and 1, and with what polarity. Mode
        // 1 and the default give exact complements, as do modes 3 and 2: with h1 = 2 and h2 = 1,
        // mode 1 gives 3 and the default gives 0.
        switch (d.hopperSense) {
        case 1: sense = static_cast<uint8_t>((h1 & 2) | (h2 & 1)); break;
        case 2: sense = static_cast<uint8_t>((~h1 & 1) | (~h2 & 2)); break;
        case 3: sense = static_cast<uint8_t>((h1 & 1) | (h2 & 2)); break;
        default: sense = static_cast<uint8_t>((~h1 & 2) | (~h2 & 1)); break;
        }
        uint8_t v = static_cast<uint8_t>(m[1] ^ sense);
        // Bit 7 is set while both low bits of sec.dataOut are 0; the inversion in a byte read
        // turns that into a 0 for the program.
        if (d.secFitted && (d.sec.dataOut & 3) == 0)
            v |= 0x80;
        return v;
    }
    case 4: return reverseBits8(e9) & 0x0F;
    case 5: return m[2];
    case 6: return reverseBits8(e9) >> 4;
    case 7: {
        uint8_t v = m[7];
        if (d.strobeIdx >= 0) {
            // Row 7 is visible under any strobe. Strobes 0 to 3 add rows 3 to 6, and strobe 4 adds
            // row 8.
            v |= d.strobeIdx == 4 ? m[8] : m[d.strobeIdx + 3];
            if (d.reels.fitted > 4) {
                // The optos of the fifth and sixth reels, bits 4 and 5, land in bits 2 and 3 in
                // mode 0 and in bits 1 and 2 otherwise.
                const uint32_t inv = ~d.reels.optos;
                v |= d.reelOptoMode == 0 ? ((inv >> 2) & 0xC) : ((inv >> 3) & 6);
            }
            // The further keys share this port by strobe. Strobe 1 reverses its nibble, so key bit
            // 0 of e13 arrives in bit 7; strobe 2 puts bits 0 and 1 of e12 in bits 6 and 7, and
            // bit 2 in bit 4. Strobe 3 reports link ids 2 to 5 as 1 to 4.
            switch (d.strobeIdx) {
            case 0: v |= static_cast<uint8_t>(e11 << 4); break;
            case 1: v |= static_cast<uint8_t>((reverseBits8(e13 & 0x0F) >> 4) << 4); break;
            case 2: v |= static_cast<uint8_t>((e12 & 3) << 6 | (e12 & 4) << 2); break;
            case 3:
                if (d.idMode == 2 && d.linkId >= 2 && d.linkId <= 5)
                    v |= static_cast<uint8_t>(d.linkId - 1);
                break;
            default: break;
            }
        }
        return v;
    }
    default: return 0;
    }
}

uint8_t SYSA1::coinRouteRead(bool peek)
{
    TSYSA1& d = *sys;
    uint8_t route = 0, coin = 0;
    if (d.xcrb & 8) {
        // A coin counts only when exactly one of the five inputs is active; none or several leave
        // route and coin at 0. The last three inputs do not follow the order of coinRoute, so each
        // case names its own entry and coin bit.
        switch (switchMatrix()[2] & 0x1F) {
        case 1: route = d.coinRoute[0], coin = 1; break;
        case 2: route = d.coinRoute[1], coin = 2; break;
        case 4: route = d.coinRoute[4], coin = 16; break;
        case 8: route = d.coinRoute[2], coin = 4; break;
        case 16: route = d.coinRoute[3], coin = 8; break;
        default: break;
        }
    }
    // With peek set the answer is the same, but routedCoin keeps its value.
    if (!peek)
        d.routedCoin = route;
    // Routes 1 to 3 become one-hot bits 5 to 7. Input 8 with coinRoute[2] at 3 gives 4 << 5 | 4,
    // or 0x84.
    static constexpr uint8_t kRouteBits[4] = {0, 1, 2, 4};
    return static_cast<uint8_t>(kRouteBits[route & 3] << 5 | coin);
}

void SYSA1::unmappedRead(int code)
{
    ++sys->unmappedReads;
    if (kSysa1BusLog.on())
        std::fprintf(stderr, "[A1] Read (BYTE) from FPGA %x @ %08x\n", code < 0 ? 0x7FFFFFFF : code, pc());
}

void SYSA1::unmappedWrite(int code, uint8_t value, bool log)
{
    // The access is counted even when log is false, which silences just the message.
    ++sys->unmappedWrites;
    if (log && kSysa1BusLog.on())
        std::fprintf(stderr, "[A1] Write (BYTE) %02x to FPGA %x @ %08x\n", value,
                     code < 0 ? 0x7FFFFFFF : code, pc());
}

uint8_t SYSA1::fpgaRead8(uint32_t offset)
{
    const int code = fpgaCode(offset, false);
    if (code >= 0 && code <= 7)
        return static_cast<uint8_t>(~inputGroup(code));
    switch (code) {
    // Reads back the byte last given to displayLines.
    case 0x21: return sys->xdr;
    case 0x22: return coinRouteRead(false);
    case 0x23: return 0;
    default: unmappedRead(code); return 0xFF;
    }
}

uint16_t SYSA1::fpgaRead16(uint32_t offset)
{
    const int code = fpgaCode(offset, false);
    // The second byte is the group of the next code, not of the next offset. inputGroup returns 0
    // past group 7, so code 7 has an empty low byte.
    if (code >= 0 && code <= 7)
        return static_cast<uint16_t>(inputGroup(code) << 8 | inputGroup(code + 1));
    unmappedRead(code);
    return 3;
}

uint32_t SYSA1::fpgaRead32(uint32_t offset)
{
    const int code = fpgaCode(offset, false);
    // Four groups are packed before the inversion, so any past group 7 read as 0xFF.
    if (code >= 0 && code <= 7)
        return ~(static_cast<uint32_t>(inputGroup(code)) << 24 |
                 static_cast<uint32_t>(inputGroup(code + 1)) << 16 |
                 static_cast<uint32_t>(inputGroup(code + 2)) << 8 | inputGroup(code + 3));
    unmappedRead(code);
    return 0xFFFFFFFC;
}

void SYSA1::fpgaWrite8(uint32_t offset, uint8_t value)
{
    TSYSA1& d = *sys;
    const int code = fpgaCode(offset, true);
    if (code >= 0 && code <= 0x0F) {
        // Latches sit on odd codes: code 1 is latch 0 and code 0x0B is latch 5. Latches 6 and 7
        // are stored but have no action in applyLatch.
        if (code & 1)
            writeLatch(code / 2, value);
        else
            unmappedWrite(code, value, true);
        return;
    }
    switch (code) {
    case 0x20: d.dacData = value; return;
    case 0x21: displayLines(value); return;
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x27:
    case 0x2D:
    case 0x2E: return;
    case 0x25: d.xcrb = value & 0xF; return;
    case 0x26:
        // The brightness changes only while bit 2 of xcrb is set, so the program must write
        // register 0x25 first.
        if (d.xcrb & 4)
            d.pwm = value & 0xF;
        return;
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x2C: d.coinRoute[static_cast<size_t>(code - 0x28)] = value & 3; return;
    case 0x38:
    case 0x39:
    case 0x3A:
        // Codes 0x38 to 0x3A feed one stream of 48 bytes. Bytes past the end are counted in
        // mxOverrun and dropped, while mxPos keeps rising until 0x3C rewinds it.
        if (d.mxPos >= 48) {
            ++d.mxOverrun;
        } else {
            uint8_t& slot = d.mxBuf[static_cast<size_t>(d.mxPos)];
            if (slot != value)
                d.mxDirty = 1;
            slot = value;
        }
        ++d.mxPos;
        return;
    case 0x3C:
        // The value 15 closes a frame. It is queued for popLampFrame only if a byte differed from
        // the previous frame, so a steady picture adds nothing to the ring.
        if (value == 15) {
            d.mxPos = 0;
            if (d.mxDirty) {
                d.mxRing[static_cast<size_t>(d.mxW)] = d.mxBuf;
                d.mxW = (d.mxW + 1) % 50;
                ++d.mxRecs;
                d.mxDirty = 0;
            }
        }
        return;
    default: unmappedWrite(code, value, true); return;
    }
}

void SYSA1::fpgaWrite16(uint32_t offset, uint16_t value)
{
    // This range must be tested before the map: even the lower write row gives 2 * 64 + 0x80 =
    // 256, which fpgaCode reports as -1.
    if (offset >= 0x80 && offset <= 0xFF) {
        muxWrite(offset, value);
        return;
    }
    const int code = fpgaCode(offset, true);
    if (code >= 0 && code <= 0x0F) {
        // The low byte of a word belongs to the odd address, where the latches are.
        writeLatch(code / 2, static_cast<uint8_t>(value));
        return;
    }
    // The other registers take the byte a byte write would give them.
    if (code > 0x0F)
        fpgaWrite8(offset, static_cast<uint8_t>(value));
    else
        unmappedWrite(code, static_cast<uint8_t>(value), false);
}

void SYSA1::fpgaWrite32(uint32_t offset, uint32_t value)
{
    const int code = fpgaCode(offset, true);
    // A long covers two latches, one in each word's low byte: code 4 sends bits 16 to 23 to latch
    // 2 and bits 0 to 7 to latch 3. That order matters, since latch 3 may show the segment pattern
    // that latch 2 has just stored.
    if (code == 0 || code == 4 || code == 8 || code == 0x0C) {
        writeLatch(code / 2, static_cast<uint8_t>(value >> 16));
        writeLatch(code / 2 + 1, static_cast<uint8_t>(value));
        return;
    }
    unmappedWrite(code, static_cast<uint8_t>(value), false);
}

void SYSA1::writeLatch(int latch, uint8_t value)
{
    TSYSA1& d = *sys;
    d.outLatch[static_cast<size_t>(latch)] = value;
    // Programs rewrite latches with the same value; outDone lets such repeats pass without
    // stepping reels or clocking devices again.
    if (d.outDone[static_cast<size_t>(latch)] == value)
        return;
    applyLatch(latch, value);
    d.outDone[static_cast<size_t>(latch)] = value;
}

void SYSA1::lampsFromBits(int first, uint8_t value)
{
    TSYSA1& d = *sys;
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        const int n = first + i;
        if (n >= Z20Lamps::kLamps)
            break;
        Z20Lamps::Lamp& l = d.lamps.lamp[static_cast<size_t>(n)];
        const bool on = (value >> i) & 1;
        // Only lamps fully off or fully on are switched here. A lamp that muxLamps8 left at an
        // intermediate level keeps it.
        if (on && l.level == 0) {
            l.level = 255;
            l.state = 1;
        } else if (!on && l.level == 255) {
            l.level = 0;
            l.state = 0;
        } else {
            continue;
        }
        d.lamps.notifyLamp(n);
        changed = true;
    }
    if (changed)
        ++d.lampChanges;
}

void SYSA1::applyLatch(int latch, uint8_t value)
{
    TSYSA1& d = *sys;
    switch (latch) {
    case 0: d.reels.writePair(value, 0); break;
    case 1:
        d.reels.writePair(value, 2);
        if (d.idMode == 1) {
            // A hit clears idBit, which inputGroup(1) shows in bit 3. Link id 5 gives the pattern
            // 3, so a value of 0x20 hits through 3 & 2. Ids above 11 do not hit, and values below
            // 16 or ids below 3 leave idBit as it was.
            if (value < 16 || d.linkId < 3)
                break;
            int hit = 0;
            if (d.linkId <= 7)
                hit = (d.linkId - 2) & (value >> 4);
            else if (d.linkId == 8)
                hit = value & 0x80;
            else if (d.linkId <= 11)
                hit = (value >> 4) & (d.linkId + 4);
            d.idBit = (d.linkId <= 11 && hit) ? 0 : 8;
        } else {
            d.idBit = d.reels.fittedMask == 7 ? 8 : 0;
        }
        break;
    case 2:
        // With more than four reels this latch drives the third pair; otherwise it is a lamp row
        // whose byte also serves as the segment pattern for latch 3.
        if (d.reels.fitted > 4) {
            d.reels.writePair(value, 4);
        } else {
            d.lamp192 = value;
            lampsFromBits(192, value);
        }
        break;
    case 3: {
        d.out3 = value;
        // The high nibble holds four strobes; the fifth comes from latch 4 and is kept. With that
        // one clear, 0x2E sets strobe 2, index 1, and its inverted low nibble, 1, selects LED
        // digit 17.
        d.strobe = (d.strobe & 16) | (value >> 4);
        d.strobeIdx = sysa1StrobeIndex(d.strobe);
        lampsFromBits(200, value);
        const int nibble = ~value & 0x0F;
        // The pattern is written when the digit selection changes, not when lamp192 does, so latch
        // 2 has to be loaded before the new digit is selected.
        if (nibble != d.ledNibble) {
            d.ledNibble = nibble;
            if (d.leds.writeDigit(static_cast<uint16_t>(d.lamp192 ^ 0xFF), 16 + nibble))
                ++d.ledChanges;
        }
        break;
    }
    case 4: {
        // Bit 6 is the fifth strobe rather than a lamp, so it is masked out of the lamp row.
        lampsFromBits(208, value & 0xBF);
        if ((value ^ d.out4) & 0x40) {
            d.strobe = (d.strobe & 15) | ((value & 0x40) ? 16 : 0);
            d.strobeIdx = sysa1StrobeIndex(d.strobe);
        }
        d.out4 = value;
        break;
    }
    case 5: {
        const uint8_t changed = value ^ d.out5;
        d.out5 = value;
        if (changed & 0xF8) {
            if (d.secFitted) {
                // Bit 5 high holds the device in reset, and its falling level enables it again.
                // The enabled flag makes each transition act once, though receiveByte still runs
                // in both states.
                if (value & 0x20) {
                    if (d.sec.enabled) {
                        d.sec.dataOut = 1;
                        if (kSecLog.on())
                            std::fprintf(stderr, "[SEC reset]\n");
                    }
                    d.sec.enabled = 0;
                    d.sec.reset(d.sec.clk);
                } else if (!d.sec.enabled) {
                    d.sec.enabled = 1;
                    d.sec.dataOut = 0;
                    if (kSecLog.on())
                        std::fprintf(stderr, "[SEC enabled]\n");
                }
                // Cleared beforehand so that secChanges counts only what this call alters. Both
                // lines reach the device inverted.
                d.sec.changed = 0;
                d.sec.receiveByte((value & 0x40) ? 0 : 1, (value & 0x10) ? 0 : 1,
                                  static_cast<int32_t>(d.Total_cycles));
                if (d.sec.changed)
                    ++d.secChanges;
            } else {
                // Bits 4 to 7 become drives 0 to 3 and bit 3 becomes drive 4: 0x18 gives 0x11.
                const auto drive = static_cast<uint16_t>((value & 8) * 2 | value >> 4);
                d.meterBank.write(drive);
                d.meter = static_cast<uint8_t>(drive);
            }
        }
        if (changed & 7) {
            // The three low bits must match a whole pattern, 7 or 6, so at most one hopper motor
            // runs.
            d.hopper[0].setMotor((value & 7) == 7);
            d.hopper[1].setMotor((value & 7) == 6);
        }
        break;
    }
    default: break;
    }
}

void SYSA1::muxLamps8(int base, uint8_t phase1, uint8_t phase2)
{
    TSYSA1& d = *sys;
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        const int n = base + i;
        if (n >= Z20Lamps::kLamps)
            break;
        Z20Lamps::Lamp& l = d.lamps.lamp[static_cast<size_t>(n)];
        const bool p1 = (phase1 >> i) & 1, p2 = (phase2 >> i) & 1;
        const uint8_t level = sysa1Level(kSysa1LampLevels, d.pwm, p1, p2);
        const uint8_t on = (p1 || p2) ? 1 : 0;
        // State and level are both compared, so a new pwm value alone is enough to update a lit
        // lamp.
        if (l.state == on && l.level == level) {
            l.code = 2;
            continue;
        }
        l.state = on;
        l.level = level;
        d.lamps.notifyLamp(n);
        changed = true;
    }
    if (changed)
        ++d.lampChanges;
}

void SYSA1::muxLed(int digit, uint8_t phase1, uint8_t phase2)
{
    TSYSA1& d = *sys;
    if (digit < 0 || digit >= Z20Led::kDigits)
        return;
    bool changed = false;
    uint16_t segs = 0;
    for (int s = 0; s < 8; ++s) {
        const size_t k = static_cast<size_t>(digit * 8 + s);
        const bool p1 = (phase1 >> s) & 1, p2 = (phase2 >> s) & 1;
        const uint8_t level = sysa1Level(kSysa1LedLevels, d.pwm, p1, p2);
        const uint8_t on = (p1 || p2) ? 1 : 0;
        // A segment lit in either phase counts as on in segs; its brightness is kept apart in
        // segLev.
        if (on)
            segs = static_cast<uint16_t>(segs | 1u << s);
        if (d.leds.segLev[k] != level || d.leds.segOn[k] != on) {
            d.leds.segLev[k] = level;
            d.leds.segOn[k] = on;
            d.leds.shown[k] = 1;
            changed = true;
        }
    }
    d.leds.segs[static_cast<size_t>(digit)] = segs;
    if (changed) {
        ++d.leds.changes;
        ++d.ledChanges;
    }
}

void SYSA1::muxWrite(uint32_t offset, uint16_t value)
{
    TSYSA1& d = *sys;
    const auto lo = static_cast<uint8_t>(value), hi = static_cast<uint8_t>(value >> 8);
    // Each column takes two writes. The first just stores its bytes as phase 1; the second brings
    // phase 2 and does the drawing, so it must follow the first for the same column.
    const bool second = d.muxLamps == 0 ? (offset & 4) != 0 : (offset & 8) != 0;
    if (!second) {
        d.muxLo[0] = lo;
        d.muxHi = hi;
        return;
    }
    const uint8_t slo = d.muxLo[0], shi = d.muxHi;
    if (d.muxLamps == 0) {
        if (offset > 0xBF)
            return;
        // Offset 0x8E is a second write with bit 1 set and column 1: the low bytes drive lamps 8
        // to 15 and the high bytes lamps 80 to 87. LED low bytes are inverted because their
        // segments are active low.
        const int c = static_cast<int>(offset >> 3) & 7;
        if (!(offset & 2)) {
            muxLed(c, static_cast<uint8_t>(~slo), static_cast<uint8_t>(~lo));
            muxLamps8(72 + 16 * c, shi, hi);
        } else {
            muxLamps8(8 * c, slo, lo);
            muxLamps8(64 + 16 * c, shi, hi);
        }
        return;
    }
    // In this layout the column moves to bits 4 to 6 and bit 3 marks the second write. Offset 0x9A
    // is therefore column 1, function 2, and drives the same lamps as 0x8E in the other layout.
    const int col = static_cast<int>(offset >> 4) & 7;
    switch (offset & 7) {
    case 0:
        muxLed(col, static_cast<uint8_t>(~slo), static_cast<uint8_t>(~lo));
        muxLed(8 + col, shi, hi);
        break;
    case 2:
        muxLamps8(8 * col, slo, lo);
        muxLamps8(64 + 16 * col, shi, hi);
        break;
    case 4: muxLamps8(72 + 16 * col, shi, hi); break;
    default: break;
    }
}

void SYSA1::displayLines(uint8_t value)
{
    TSYSA1& d = *sys;
    const uint8_t changed = value ^ d.xdr;
    if (changed & 0xE0) {
        const int enable = (value >> 5) & 1, clock = (value >> 6) & 1, data = (value >> 7) & 1;
        // Kept so that a brightness command completed by clockIn can be noticed below.
        const uint8_t bright = d.alpha.brightness;
        d.alpha.clockIn(enable, !clock, !data);
        if (!enable) {
            d.dotAlpha.reset();
            d.dotAlpha.enabled = 0;
        } else {
            d.dotAlpha.enabled = 1;
            if (d.alpha.brightness != bright)
                d.alphaRecBright = d.alpha.brightness;
            // The dot display takes a bit just when the clock bit rises; without the edge test, a
            // change of data alone would shift one in.
            if ((changed & 0x40) && clock)
                d.dotAlpha.shiftBit(data);
        }
    }
    // Stored last, because the edges above are found against the previous value.
    d.xdr = value;
}

// ---- the 68340's ports ---------------------------------------------------------------------------

uint8_t SYSA1::portAPins(void* ctx)
{
    auto* b = static_cast<SYSA1*>(ctx);
    // Bits 5 and 2 start low and are filled in below, from the EEPROM's data line and from whether
    // any meter is driven.
    uint8_t pins = 0xDB;
    if (b->sys->i2c.sda)
        pins |= 0x20;
    if (b->sys->meterBank.last & 0xFF)
        pins |= 0x04;
    b->paIn = pins;
    return pins;
}

void SYSA1::portAWrite(void* ctx, uint8_t pins)
{
    auto* b = static_cast<SYSA1*>(ctx);
    b->paOut = pins;
    // Bit 5 is the same line that portAPins reads back, so the program can see the EEPROM's
    // replies there.
    b->sys->i2c.clock((pins >> 6) & 1, (pins >> 5) & 1);
    b->sys->sndRate = (pins >> 3) & 3;
}

uint8_t SYSA1::portBPins(void* ctx)
{
    return static_cast<SYSA1*>(ctx)->pbIn;
}

void SYSA1::portBWrite(void* ctx, uint8_t pins)
{
    auto* b = static_cast<SYSA1*>(ctx);
    b->pbLatch = b->sim40.latchB;
    // Bit 0 low asks for a reset. This callback just raises resetRequest and resets nothing
    // itself.
    if (pins & 1)
        return;
    b->sys->resetRequest = 1;
    if (kSysa1BusLog.on())
        std::fprintf(stderr, "[A1] port B %02x -> reset @ %08x\n", pins, b->pc());
}
