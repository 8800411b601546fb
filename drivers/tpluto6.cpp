/*
 * Emulates the PLUTO6 board around its ColdFire core: the memory map, the FPGA register window,
 * the I2C clock and EEPROM, the interrupt requests, the stepping and the reset. Processor accesses
 * come in through the bus functions, go to the map functions and from there to memory, the card or
 * the FPGA, whose writes fan out to lamps, reels, meters and UARTs. Executed cycles flow through
 * service, which runs the slower devices once per service period and then raises the interrupts
 * that are pending. A hard reset asked for by the program is only flagged and carried out at the
 * next service. TPluto6 wraps the board for the host; a binary program it loads reaches DRAM only
 * at the following boardReset.
 */
#include "drivers/tpluto6.h"

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/pluto6srec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const vorn::DiagSwitch kP6IoLog("PLUTO6_IOLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kP6ExcLog("PLUTO6_EXCLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kP6SecLog("SEC_LOG", vorn::EnvMeaning::Set);

// Both ends of these windows are inclusive. The SRAM window is wider than its memory, so offsets
// are masked and the contents repeat through it, which needs kSramBytes to be a power of two.
constexpr uint32_t kP6SramBase = 0x10000000, kP6SramEnd = 0x11FFFFFF;
constexpr uint32_t kP6CardBase = 0x12000000, kP6CardEnd = 0x13FFFFFF;
constexpr uint32_t kP6FpgaBase = 0x20000000, kP6FpgaEnd = 0x20003FFF;
constexpr uint32_t kP6DramBase = 0x60000000, kP6DramEnd = 0x601FFFFF;
// The page caches read up to 515 bytes from a page's start.
constexpr uint32_t kP6PageReach = 515;

// The four register groups of the FPGA (control, lamp data, serial, I/O): where each starts in
// the register file and how many registers it has.
struct P6FpgaGroup {
    // The size counts byte registers, so the last group covers 0x1800 to 0x1AFF.
    uint32_t start, size;
};
constexpr P6FpgaGroup kP6FpgaGroups[4] = {{0x000, 16}, {0x800, 64}, {0x1000, 32}, {0x1800, 768}};
// Where each bitstream puts the groups in the program's window (-1: a map of its own).
constexpr int32_t kP6FpgaBases[10][4] = {
    {0x000, 0x800, 0x1000, 0x1800},
    {0x3E0, 0xE80, 0x12E0, 0x3800},
    {0x3B0, 0xB00, 0x1460, 0x2800},
    {0x010, 0x900, 0x1000, 0x1900},
    {0x100, 0xD80, 0x1160, 0x2C00},
    {0x340, 0xF00, 0x1380, 0x3000},
    {0x2A0, 0xC80, 0x16C0, 0x3400},
    {-1, -1, -1, -1},
    {-1, -1, -1, -1},
    {0x170, 0xA80, 0x1220, 0x2000},
};
// The control registers of the two bitstreams that scatter them.
constexpr int8_t kP6FpgaControl7[16] = {4, -1, 6, -1, 9, 3, 2, 8, 1, 0, -1, -1, -1, -1, -1, -1};
// The position is the offset in the window and the value the control register found there, -1 for
// none. Here offset 10 reaches register 9, while in the table above offset 8 reaches register 1.
constexpr int8_t kP6FpgaControl8[16] = {0, 1, 2, 3, 4, -1, 6, -1, 8, -1, 9, -1, -1, -1, -1, -1};
double p6Seconds(uint64_t cycles)
{
    return static_cast<double>(cycles) / PLUTO6::kClock;
}

// Output bit of bit 0 of an output register.
int p6OutputBase(uint32_t r)
{
    // The eight output registers form two 32-bit words with the high byte first, so the bases fall
    // as the register number rises. The first register starts at bit 24, the fourth at 0, the
    // fifth at 56 and the eighth at 32. A register outside those eight gives a meaningless base,
    // so the caller checks the range first.
    const int k = static_cast<int>(r - PLUTO6::kFpgaInputs);
    return k < 4 ? (3 - k) * 8 : 32 + (7 - k) * 8;
}

// Text a guest program sent, fit for a log line: control bytes and bytes above 0x7E as \xNN.
std::string p6Escaped(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        // The backslash is escaped as well, so a \x in the log can only stand for an escaped byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

// Sums whole years, then whole months, then days. For 1 March 2000 this gives 31 + 28 + 1 = 60
// days, or 5184000 seconds at midnight. Years before 2000 add nothing, and the month loop stops
// after December so that kMonth is not read past its end. The 32-bit result wraps in the year
// 2136.
uint32_t secondsSince2000(int year, int month, int day, int hour, int minute, int second)
{
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    static constexpr int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int64_t days = 0;
    for (int y = 2000; y < year; ++y)
        days += leap(y) ? 366 : 365;
    for (int m = 1; m < month && m <= 12; ++m)
        days += kMonth[m - 1] + (m == 2 && leap(year) ? 1 : 0);
    days += day - 1;
    return static_cast<uint32_t>(days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second);
}

// ---- the board ---------------------------------------------------------------------------------------

PLUTO6::PLUTO6(const MachineGlobals& table) : MachineEnv(table)
{
    // The EEPROM starts as an erased part reads, so a machine without a saved file shows 0xFF
    // throughout.
    e2rom.fill(0xFF);
    csd[17 * 5] = 1;
    iprLive = avecLive = rteGrace = 1;
    mbus.masterReceiveOnly = true;
    secUnit.hooks = statusHooks();
    serial.board = this;
    // The port is picked when the byte is sent, so a program can reroute a channel between bytes.
    // Control register 3 holds the port for channel 0 in bits 0 to 2 and for channel 1 in bits 4
    // to 6: with 0x21 they go to ports 1 and 2.
    uart.transmitted[0] = [this](uint8_t b) {
        uartByte(0, b);
        portTransmit(fpga[3] & 7, b);
    };
    uart.transmitted[1] = [this](uint8_t b) {
        uartByte(1, b);
        portTransmit(fpga[3] >> 4 & 7, b);
    };
    // Each device goes to the front of the bus's list, as on the other boards' lines.
    hopper1 = std::make_unique<Z20CcTalkHopper>(ccBus, 0, 3, &hopperType[0]);
    hopper2 = std::make_unique<Z20CcTalkHopper>(ccBus, 1, 4, &hopperType[1]);
    coin = std::make_unique<Z20CcTalkCoin>(ccBus, 0, 2, &coinTable, &coinType);
    note = std::make_unique<Z20CcTalkNote>(ccBus, 0, 40, &noteTable, &noteType);
    sim.currentPc = [this] { return m68k_cpu.ppc; };
}

// Collects a channel's output into lines for stderr. CR and LF both end a line and empty lines are
// not printed, so a CR LF pair gives one line. Once the buffer is full, further bytes are dropped
// until the line ends.
void PLUTO6::uartByte(int channel, uint8_t byte)
{
    std::string& line = uartLine[static_cast<size_t>(channel)];
    if (byte != '\r' && byte != '\n') {
        // A program that never ends its line must not grow the buffer without bound.
        if (line.size() < 4096)
            line.push_back(static_cast<char>(byte));
        return;
    }
    if (!line.empty())
        std::fprintf(stderr, "[uart%d] %s\n", channel + 1, p6Escaped(line).c_str());
    line.clear();
}

// ---- memory map ----------------------------------------------------------------------------------

uint8_t PLUTO6::mapRead8(uint32_t a)
{
    // The tests run upwards and lean on the ones before them: an address that passes this one is
    // known to lie at or above the SRAM. Moving a test would change what the shorter comparisons
    // mean.
    if (a < kP6SramBase)
        return romByte(a);
    if (a <= kP6SramEnd)
        return sram[a & (kSramBytes - 1)];
    if (a <= kP6CardEnd)
        return ata.read8(a);
    if (a >= kP6FpgaBase && a <= kP6FpgaEnd)
        return fpgaRead(a & 0x3FFF);
    if (a >= kP6DramBase && a <= kP6DramEnd)
        return dram[a & (kDramBytes - 1)];
    // Holes in the map read 0xFF and are counted. The gaps between the card and the FPGA and
    // between the FPGA and the DRAM end up here too.
    ++unmapped;
    if (kP6IoLog.on())
        std::fprintf(stderr, "[p6 %.6f pc %08X] rd8 unmapped %08X %X\n", p6Seconds(cycles64), m68k_cpu.ppc, a,
                     0);
    return 0xFF;
}

uint16_t PLUTO6::mapRead16(uint32_t a)
{
    // The limit is one below the window's end so that both bytes lie inside. A word starting on
    // the last byte falls through to the two byte reads at the bottom, which decode each address
    // separately.
    if (a >= kP6DramBase && a <= kP6DramEnd - 1)
        return static_cast<uint16_t>(dram[a & (kDramBytes - 1)] << 8 | dram[(a + 1) & (kDramBytes - 1)]);
    if (a >= kP6SramBase && a <= kP6SramEnd - 1)
        return static_cast<uint16_t>(sram[a & (kSramBytes - 1)] << 8 | sram[(a + 1) & (kSramBytes - 1)]);
    // The card's data register passes a whole word per access, so this read must not be split into
    // two byte reads like the other registers.
    if (cardData(a)) {
        catchUp();
        return ata.readData();
    }
    return static_cast<uint16_t>(mapRead8(a) << 8 | mapRead8(a + 1));
}

void PLUTO6::mapWrite8(uint32_t a, uint8_t v)
{
    // Writes to ROM change nothing and, unlike those to holes in the map, are not counted as
    // unmapped.
    if (a < kP6SramBase) {
        if (kP6IoLog.on())
            std::fprintf(stderr, "[p6 %.6f pc %08X] wr8 ROM %08X %02X\n", p6Seconds(cycles64), m68k_cpu.ppc,
                         a, v);
        return;
    }
    if (a <= kP6SramEnd) {
        sram[a & (kSramBytes - 1)] = v;
        return;
    }
    if (a <= kP6CardEnd) {
        ata.write8(a, v);
        return;
    }
    if (a >= kP6FpgaBase && a <= kP6FpgaEnd) {
        fpgaWrite(a & 0x3FFF, v);
        return;
    }
    if (a >= kP6DramBase && a <= kP6DramEnd) {
        dram[a & (kDramBytes - 1)] = v;
        return;
    }
    ++unmapped;
    if (kP6IoLog.on())
        std::fprintf(stderr, "[p6 %.6f pc %08X] wr8 unmapped %08X %02X\n", p6Seconds(cycles64), m68k_cpu.ppc,
                     a, v);
}

void PLUTO6::mapWrite16(uint32_t a, uint16_t v)
{
    if (a >= kP6DramBase && a <= kP6DramEnd - 1) {
        dram[a & (kDramBytes - 1)] = static_cast<uint8_t>(v >> 8);
        dram[(a + 1) & (kDramBytes - 1)] = static_cast<uint8_t>(v);
        return;
    }
    if (a >= kP6SramBase && a <= kP6SramEnd - 1) {
        sram[a & (kSramBytes - 1)] = static_cast<uint8_t>(v >> 8);
        sram[(a + 1) & (kSramBytes - 1)] = static_cast<uint8_t>(v);
        return;
    }
    // A word written to a card register other than the data register delivers its high byte at a;
    // the low byte is dropped and nothing is written at a + 1.
    if (a >= kP6CardBase && a <= kP6CardEnd) {
        if (cardData(a)) {
            catchUp();
            ata.writeData(v);
        } else {
            mapWrite8(a, static_cast<uint8_t>(v >> 8));
        }
        return;
    }
    mapWrite8(a, static_cast<uint8_t>(v >> 8));
    mapWrite8(a + 1, static_cast<uint8_t>(v));
}

// The program-space reads go straight to the map, without the catchUp and the bus watch that the
// data reads have.
uint8_t PLUTO6::busReadProgram8(uint32_t a, uint32_t)
{
    return mapRead8(a);
}

uint16_t PLUTO6::busReadProgram16(uint32_t a, uint32_t)
{
    return mapRead16(a);
}

uint32_t PLUTO6::busReadProgram32(uint32_t a, uint32_t)
{
    return static_cast<uint32_t>(mapRead16(a)) << 16 | mapRead16(a + 2);
}

uint16_t PLUTO6::busReadOpcode16(uint32_t a, uint32_t)
{
    return mapRead16(a);
}

uint8_t PLUTO6::busReadData8(uint32_t a, uint32_t)
{
    // Memory reads the same whatever the time, so only addresses of the card and above, apart from
    // DRAM, pay for catchUp before the read.
    if (a >= kP6CardBase && !(a >= kP6DramBase && a <= kP6DramEnd))
        catchUp();
    const uint8_t v = mapRead8(a);
    vorn::busWatchRead(0, 1, a, v, m68k_cpu.ppc);
    return v;
}

uint16_t PLUTO6::busReadData16(uint32_t a, uint32_t)
{
    if (a >= kP6CardBase && !(a >= kP6DramBase && a <= kP6DramEnd))
        catchUp();
    const uint16_t v = mapRead16(a);
    vorn::busWatchRead(0, 2, a, v, m68k_cpu.ppc);
    return v;
}

uint32_t PLUTO6::busReadData32(uint32_t a, uint32_t)
{
    if (a >= kP6CardBase && !(a >= kP6DramBase && a <= kP6DramEnd))
        catchUp();
    // A long access to the card's data register takes two words in turn from the same address.
    // Stepping to a + 2 would leave the data register after the first word.
    const uint32_t v = static_cast<uint32_t>(mapRead16(a)) << 16 | mapRead16(cardData(a) ? a : a + 2);
    vorn::busWatchRead(0, 4, a, v, m68k_cpu.ppc);
    return v;
}

void PLUTO6::busWrite8(uint32_t a, uint8_t v, uint32_t)
{
    // The watch is told before the write takes effect; on the read side it comes afterwards,
    // because it needs the value.
    vorn::busWatchWrite(0, 1, a, v, m68k_cpu.ppc);
    if (!(a >= kP6SramBase && a <= kP6SramEnd) && !(a >= kP6DramBase && a <= kP6DramEnd))
        catchUp();
    mapWrite8(a, v);
}

void PLUTO6::busWrite16(uint32_t a, uint16_t v, uint32_t)
{
    vorn::busWatchWrite(0, 2, a, v, m68k_cpu.ppc);
    if (!(a >= kP6SramBase && a <= kP6SramEnd) && !(a >= kP6DramBase && a <= kP6DramEnd))
        catchUp();
    mapWrite16(a, v);
}

void PLUTO6::busWrite32(uint32_t a, uint32_t v, uint32_t)
{
    vorn::busWatchWrite(0, 4, a, v, m68k_cpu.ppc);
    if (!(a >= kP6SramBase && a <= kP6SramEnd) && !(a >= kP6DramBase && a <= kP6DramEnd))
        catchUp();
    mapWrite16(a, static_cast<uint16_t>(v >> 16));
    // As in the long read, both halves go to the same address when it is the card's data register,
    // high word first.
    mapWrite16(cardData(a) ? a : a + 2, static_cast<uint16_t>(v));
}

// Looks at a byte without side effects: no counters, no catchUp, no device reads. The on-chip
// windows are tested first because they lie over the outside map. On-chip registers, the card and
// holes give -1, and an FPGA address gives the byte last stored, not the live input that fpgaRead
// would return.
int32_t PLUTO6::peekStored(uint32_t a)
{
    // The subtraction is unsigned, so an address below mbarBase wraps to a huge value and one
    // comparison checks both ends.
    if (mbarValid && a - mbarBase < 0x400)
        return -1;
    if (rambarValid && a - rambarBase < mcf5206e::sram.size())
        return mcf5206e::sram[a - rambarBase];
    if (a < kP6SramBase)
        return romByte(a);
    if (a <= kP6SramEnd)
        return sram[a & (kSramBytes - 1)];
    if (a >= kP6FpgaBase && a <= kP6FpgaEnd) {
        const int32_t r = fpgaIndex(a & 0x3FFF);
        return r < 0 ? -1 : fpga[static_cast<size_t>(r)];
    }
    if (a >= kP6DramBase && a <= kP6DramEnd)
        return dram[a & (kDramBytes - 1)];
    return -1;
}

uint8_t PLUTO6::peek8(uint32_t address)
{
    const int32_t v = peekStored(address);
    return v < 0 ? 0xFF : static_cast<uint8_t>(v);
}

// Hands out a direct pointer for instruction fetches, or null when the page's full reach would run
// past the end of the buffer behind it. The pointers stay valid only while that buffer is not
// reallocated, which is why load_intelhex flushes the page cache.
uint8_t* PLUTO6::provideFetchPage(uint32_t page, uint32_t)
{
    if (page >= kP6DramBase && page <= kP6DramEnd)
        return page - kP6DramBase + kP6PageReach <= kDramBytes ? dram.data() + (page - kP6DramBase) : nullptr;
    if (page >= kP6SramBase && page <= kP6SramEnd) {
        const uint32_t off = page & (kSramBytes - 1);
        return off <= kSramBytes - kP6PageReach ? sram.data() + off : nullptr;
    }
    if (page < kP6SramBase && !rom.empty()) {
        // The ROM repeats by its real size, which need not be a power of two, hence the remainder;
        // the check for an empty ROM above keeps it from dividing by zero. With 0x80000 bytes,
        // page 0x81000 reads from offset 0x1000.
        const uint64_t off = page % rom.size();
        return off + kP6PageReach <= rom.size() ? rom.data() + off : nullptr;
    }
    return nullptr;
}

void PLUTO6::provideDataPage(uint32_t page, uint32_t, uint8_t*& read, uint8_t*& word, uint8_t*& byte,
                             bool& watched)
{
    read = word = byte = nullptr;
    watched = false;
    // The debugger sees every access while it watches: no page pointers then.
    if (vorn::busWatch.readWatch[0] != 0 || vorn::busWatch.writeWatch[0] != 0)
        return;
    if (page >= kP6DramBase && page <= kP6DramEnd) {
        if (page - kP6DramBase + kP6PageReach <= kDramBytes)
            read = word = byte = dram.data() + (page - kP6DramBase);
    } else if (page >= kP6SramBase && page <= kP6SramEnd) {
        const uint32_t off = page & (kSramBytes - 1);
        if (off <= kSramBytes - kP6PageReach)
            read = word = byte = sram.data() + off;
    } else if (page < kP6SramBase && uint64_t{page} + kP6PageReach <= kP6SramBase && !rom.empty()) {
        // ROM pages get a read pointer only, so that writes still go through the bus functions and
        // are ignored there. The window test above also keeps a page from reaching into the SRAM's
        // addresses.
        const uint64_t off = page % rom.size();
        if (off + kP6PageReach <= rom.size())
            read = rom.data() + off;
    }
}

// ---- FPGA window ----------------------------------------------------------------------------------

int32_t PLUTO6::fpgaIndex(uint32_t index) const
{
    // Turns an offset in the window into a position in the register file, according to the loaded
    // bitstream's map, so the rest of the code can use one numbering. It returns -1 where the map
    // has no register.
    index &= 0x3FFF;
    if (fpgaMap == 7 || fpgaMap == 8) {
        // These two maps scatter just the first sixteen offsets; their other groups sit where the
        // register file has them and need no translation.
        if (index < 16)
            return (fpgaMap == 7 ? kP6FpgaControl7 : kP6FpgaControl8)[index];
        for (int g = 1; g < 4; ++g)
            if (index >= kP6FpgaGroups[g].start && index < kP6FpgaGroups[g].start + kP6FpgaGroups[g].size)
                return static_cast<int32_t>(index);
        return -1;
    }
    if (fpgaMap < 0 || fpgaMap > 9)
        return -1;
    // With map 1, offset 0xE85 falls in the second group, which starts at 0xE80 there and at 0x800
    // in the file, so the result is 0x805.
    for (int g = 0; g < 4; ++g) {
        const auto base = static_cast<uint32_t>(kP6FpgaBases[fpgaMap][g]);
        if (index >= base && index < base + kP6FpgaGroups[g].size)
            return static_cast<int32_t>(kP6FpgaGroups[g].start + (index - base));
    }
    return -1;
}

uint8_t PLUTO6::fpgaRead(uint32_t index)
{
    ++fpgaReads;
    const int32_t r = fpgaIndex(index);
    if (r < 0) {
        ++unmapped;
        if (kP6IoLog.on())
            std::fprintf(stderr, "[fpga %.6f pc %08X] rd %08X unmapped in this bitstream %X\n",
                         p6Seconds(cycles64), m68k_cpu.ppc, kP6FpgaBase + index, 0);
        return 0xFF;
    }
    // Registers with a live source answer from it, and the rest return the byte last written. A
    // register can therefore read differently from what was stored: register 1 reads as the FPGA's
    // id but latches a lamp column when written.
    uint8_t v = 0;
    if (r >= 0x1000 && r < 0x1008) {
        catchUp();
        // Eight addresses serve two channels of four registers each: 0x1006 is channel 1, register
        // 2.
        v = fpgaUartRead((r - 0x1000) >> 2, (r - 0x1000) & 3);
    } else if (r >= 0x1010 && r < 0x1020) {
        v = communityDuartFitted ? communityDuart.readRegister(r - 0x1010) : fpga[static_cast<size_t>(r)];
    } else if (r == 1)
        v = fpgaId;
    else if (r == 2)
        v = fpgaIssue;
    else if (r >= 4 && r <= 7)
        v = miscIn;
    else if (r >= 0x1800 && r <= 0x1803)
        v = static_cast<uint8_t>(inputWord() >> (8 * (0x1803 - r)));
    else
        v = fpga[static_cast<size_t>(r)];
    if (kP6IoLog.on())
        std::fprintf(stderr, "[fpga %.6f pc %08X] rd %08X -> %02X\n", p6Seconds(cycles64), m68k_cpu.ppc,
                     kP6FpgaBase + index, v);
    return v;
}

void PLUTO6::fpgaWrite(uint32_t index, uint8_t v)
{
    ++fpgaWrites;
    const int32_t r = fpgaIndex(index);
    if (r < 0) {
        ++unmapped;
        if (kP6IoLog.on())
            std::fprintf(stderr, "[fpga %.6f pc %08X] wr %08X unmapped in this bitstream <- %02X\n",
                         p6Seconds(cycles64), m68k_cpu.ppc, kP6FpgaBase + index, v);
        return;
    }
    const auto ur = static_cast<uint32_t>(r);
    // The byte is stored before anything acts on it, since meterWiring and displayLines below are
    // not given the value.
    fpga[ur] = v;
    if (ur >= 0x1000 && ur < 0x1008)
        fpgaUartWrite(static_cast<int>(ur - 0x1000) >> 2, static_cast<int>(ur - 0x1000) & 3, v);
    else if (ur >= 0x1010 && ur < 0x1020 && communityDuartFitted)
        communityDuart.writeRegister(static_cast<int>(ur - 0x1010), v);
    if (ur == 1)
        latchLampColumn(v);
    // The reset is only flagged, so the current instruction finishes first; service carries it
    // out. Map 3 does not treat this bit as a reset.
    if (ur == 0 && (v & 1) && fpgaMap != 3) {
        hardResetPending = true;
        if (kP6IoLog.on())
            std::fprintf(stderr, "[fpga %.6f pc %08X] XCRA %08X <- %02X: hard reset\n", p6Seconds(cycles64),
                         m68k_cpu.ppc, kP6FpgaBase + index, v);
    }
    // Each bit of the eight output registers is shown as a lamp from kOutputLamps on. With 0x01 in
    // the second register, p6OutputBase gives 16 and the lamp kOutputLamps + 16 lights.
    if (ur >= kFpgaInputs && ur <= kFpgaInputs + 7) {
        const int base = p6OutputBase(ur);
        for (int b = 0; b < 8; ++b)
            lampDisp.setLamp(kOutputLamps + base + b, (v >> b) & 1);
        if (outputsChanged)
            outputsChanged();
        // The first three output registers also drive up to six reels, two to a register: the low
        // nibble goes to the even reel and the high nibble to the odd one. The second register
        // thus drives reels 2 and 3, if that many are fitted.
        if (reelsFitted > 0 && ur <= kFpgaInputs + 2) {
            const int k = 2 * static_cast<int>(ur - kFpgaInputs);
            if (k < reelsFitted)
                driveReel(k, v & 0x0F);
            if (k + 1 < reelsFitted)
                driveReel(k + 1, v >> 4);
        }
        meterWiring(ur);
    } else if (ur >= 0x1900 && ur <= 0x1905) {
        // The first three of these registers update the display lines; all six may feed the
        // meters.
        if (ur <= 0x1902)
            displayLines();
        meterWiring(ur);
    }
    if (kP6IoLog.on())
        std::fprintf(stderr, "[fpga %.6f pc %08X] wr %08X <- %02X\n", p6Seconds(cycles64), m68k_cpu.ppc,
                     kP6FpgaBase + index, v);
}

// ---- I2C devices ----------------------------------------------------------------------------------

void PLUTO6::mbusAddressByte(uint8_t address, uint8_t rw, bool& ack)
{
    // The clock answers at 0xC0 and the EEPROM, if fitted, at 0xA0 and 0xA2, its two halves of 256
    // bytes. Bit 0 is masked out of both tests.
    ack = (address & 0xFE) == 0xC0 || (e2romFitted && (address & 0xFC) == 0xA0);
    if (kP6IoLog.on())
        std::fprintf(stderr, "[i2c %.6f pc %08X] addr %02X rw %X\n", p6Seconds(cycles64), m68k_cpu.ppc,
                     address, rw);
}

uint32_t PLUTO6::sourceSeconds() const
{
    // Without a time source the clock follows emulated time from rtcBase, so it runs as fast or as
    // slowly as the emulation.
    return timeSource ? timeSource() : static_cast<uint32_t>(cycles64 / kClock) + rtcBase;
}

uint32_t PLUTO6::clockSeconds() const
{
    return sourceSeconds() + static_cast<uint32_t>(rtcAdjust);
}

// Takes byte n of a write to the clock: byte 0 selects a register and the following bytes are its
// data, five to a register in csd. Register 0 is the time, low byte first.
void PLUTO6::csdWrite(int n, uint8_t data)
{
    if (n == 0) {
        csdReg = data;
        return;
    }
    if (csdReg == 0) {
        if (n > 5)
            return;
        csd[static_cast<size_t>(n - 1)] = data;
        if (n == 4) {
            const uint32_t t = static_cast<uint32_t>(csd[0]) | static_cast<uint32_t>(csd[1]) << 8 |
                               static_cast<uint32_t>(csd[2]) << 16 | static_cast<uint32_t>(csd[3]) << 24;
            // Setting the time stores the difference from the source rather than the time itself,
            // so the clock keeps running. If the source stands at 1000 and the program sets 400,
            // the adjustment is -600, and ten seconds later clockSeconds gives 410. Unsigned
            // wraparound makes negative differences work.
            rtcAdjust = static_cast<int32_t>(t - sourceSeconds());
        }
    } else if (csdReg == 11) {
        // A data byte sent to register 11, whatever its value, clears registers 1 to 10, which are
        // bytes 5 to 54 of csd.
        std::fill(csd.begin() + 5, csd.begin() + 55, uint8_t{0});
    } else if (csdReg < 18 && n <= 5) {
        csd[static_cast<size_t>(csdReg * 5 + n - 1)] = data;
    }
}

// Here n counts from 0, as a read has no select byte; the register is the one chosen by the last
// write. The time comes from the running clock and not from the bytes in csd, and anything out of
// range reads 0xFF.
uint8_t PLUTO6::csdRead(int n)
{
    if (csdReg == 0) {
        if (n >= 0 && n < 4)
            return static_cast<uint8_t>(clockSeconds() >> (8 * n));
        return n == 4 ? csd[4] : 0xFF;
    }
    if (csdReg < 18 && n >= 0 && n < 5)
        return csd[static_cast<size_t>(csdReg * 5 + n)];
    return 0xFF;
}

void PLUTO6::mbusWriteData(uint8_t address, uint8_t index, uint8_t data)
{
    if (kP6IoLog.on())
        std::fprintf(stderr, "[i2c %.6f pc %08X] write %04X <- %02X\n", p6Seconds(cycles64), m68k_cpu.ppc,
                     address << 8 | index, data);
    if (e2romFitted && (address & 0xFC) == 0xA0) {
        // The first byte after the address sets the pointer, with bit 1 of the address as its
        // ninth bit: address 0xA2 and byte 0x10 give 0x110.
        if (index == (address & 0xFE)) {
            e2romPtr = static_cast<uint16_t>((address & 2) << 7 | data);
            return;
        }
        e2rom[e2romPtr & 0x1FF] = data;
        e2romWritten = true;
        // Writes wrap within a page of 16 bytes: after 0x11F comes 0x110. Reads do not, and run
        // through all 512 bytes before starting again at 0.
        e2romPtr = static_cast<uint16_t>((e2romPtr & 0x1F0) | ((e2romPtr + 1) & 0x0F));
    } else if ((address & 0xFE) == 0xC0) {
        csdWrite(static_cast<uint8_t>(index - address), data);
    }
}

void PLUTO6::mbusReadData(uint8_t address, uint8_t index, uint8_t& data)
{
    data = 0xFF;
    if (e2romFitted && (address & 0xFC) == 0xA0) {
        data = e2rom[e2romPtr & 0x1FF];
        e2romPtr = static_cast<uint16_t>((e2romPtr + 1) & 0x1FF);
    } else if ((address & 0xFE) == 0xC0) {
        data = csdRead(static_cast<uint8_t>(index - address));
    }
    if (kP6IoLog.on())
        std::fprintf(stderr, "[i2c %.6f pc %08X] read %04X -> %02X\n", p6Seconds(cycles64), m68k_cpu.ppc,
                     address << 8 | index, data);
}

// ---- exceptions and interrupt lines ---------------------------------------------------------------

void PLUTO6::exception(uint32_t vector)
{
    lastExcPc = m68k_cpu.ppc;
    ++exceptions;
    lastVector = vector;
    if (kP6ExcLog.on() && exceptions <= 20)
        std::fprintf(stderr, "[exc %.6f] vector %u at %08X (pc %08X) sp %08X\n", p6Seconds(cycles64), vector,
                     m68k_cpu.ppc, m68k_cpu.pc, m68k_cpu.ar[7]);
    mcf5206e::exception(vector);
}

void PLUTO6::takeException(uint32_t vector)
{
    ++irqCount[vector & 0xFF];
    if (kP6ExcLog.on()) {
        // A program that takes these vectors at every tick would drown the log.
        static int noisy = 0;
        const bool frequent = vector == 26 || vector == 29 || vector >= 80;
        // The count rises only for the frequent vectors, so the first forty of them are logged and
        // rarer ones are logged without limit.
        if (!frequent || noisy++ < 40) {
            std::fprintf(stderr, "[irq %.6f] vector %u at %08X sr-mask %u vbr %08X\n", p6Seconds(cycles64),
                         vector, m68k_cpu.pc, m68k_cpu.int_mask, m68k_cpu.vbr);
            if (vector < 24) {
                const auto& s = sim.regs;
                std::fprintf(stderr,
                             "   imr %04X icr9..13 %02X %02X %02X %02X %02X  t1 %d t2 %d u1 %d u2 %d mb %d\n",
                             s[0x36] << 8 | s[0x37], s[0x1C], s[0x1D], s[0x1E], s[0x1F], s[0x20],
                             timer.regs[0x11], timer.regs[0x31], uart.ch[0].uisr & uart.ch[0].uimr,
                             uart.ch[1].uisr & uart.ch[1].uimr, (mbus.mbsr & 2) && (mbus.mbcr & 0x40));
            }
        }
    }
    mcf5206e::takeException(vector);
}

// A set bit in the interrupt mask register blocks its source. Source numbers outside 0 to 15 count
// as masked, so callers need no range check of their own.
bool PLUTO6::externalMasked(int n)
{
    const uint16_t imr = static_cast<uint16_t>(sim.regs[0x36] << 8 | sim.regs[0x37]);
    return n < 0 || n > 15 || (imr >> n & 1);
}

uint8_t PLUTO6::interruptControl(int n)
{
    // The control registers follow one another from source 1 at 0x14, so source 9 is at 0x1C.
    // Other numbers give 0, which means level 0 and no autovector.
    return n >= 1 && n <= 15 ? sim.regs[static_cast<size_t>(0x13 + n)] : 0;
}

bool PLUTO6::requestExternal(int n)
{
    if (n < 1 || n > 7 || externalMasked(n) || stepRte())
        return false;
    const uint8_t icr = interruptControl(n);
    if (!(icr & 0x80)) {
        if (kP6IoLog.on())
            std::fprintf(stderr, "[p6 %.6f pc %08X] EINT%d with ICR%d %02X: no autovector\n",
                         p6Seconds(cycles64), m68k_cpu.ppc, n, n, icr);
        return false;
    }
    return !requestInterrupt(static_cast<uint32_t>(n), static_cast<uint32_t>(24 + n));
}

bool PLUTO6::requestDma1()
{
    if (externalMasked(15) || stepRte())
        return false;
    // The level sits in bits 2 to 4 and bit 7 selects the autovector. A value of 0x94 gives level
    // 5 and vector 29, while 0x14 gives level 5 with vector 83.
    const uint8_t icr = interruptControl(15);
    const uint32_t level = (icr >> 2) & 7;
    if (level == 0)
        return false;
    return !requestInterrupt(level, icr & 0x80 ? 24 + level : 83);
}

bool PLUTO6::stepRte() const
{
    // 0x4E73 is the RTE instruction. Refusing requests just after it lets the interrupted code run
    // at least one instruction before the next interrupt, even when a source stays pending. The
    // service asks again in a later period.
    return rteGrace && m68k_cpu.ir == 0x4E73;
}

bool PLUTO6::atFlaggedReturn()
{
    return stepRte();
}

void PLUTO6::raiseInterrupt(int level, int vector)
{
    requestInterrupt(static_cast<uint32_t>(level), static_cast<uint32_t>(vector));
}

// ---- stepping -------------------------------------------------------------------------------------

void PLUTO6::onPendingCycles(uint32_t cycles)
{
    svcCycles += static_cast<int32_t>(cycles);
    cycles64 += cycles;
}

// Settles cycles that a batch has run but not yet accounted for: they come off the batch's budget
// and go to the timers, the service counter and the total. Calling it with nothing pending has no
// effect, so it can be called at any point.
void PLUTO6::handPending()
{
    if (!pendingCycles)
        return;
    const uint32_t p = pendingCycles;
    batchBudget = batchBudget > p ? batchBudget - p : 0;
    timer.pending += p;
    pendingCycles = 0;
    onPendingCycles(p);
}

void PLUTO6::service(uint32_t cycles)
{
    cycles64 += cycles;
    // The reset wipes the FPGA registers before boardReset, which reads the board's state afresh.
    // The service counter restarts, but cycles64 runs on, so logged times and the emulated clock
    // do not jump back.
    if (hardResetPending) {
        ++hardResets;
        hardResetPending = false;
        fpga.fill(0);
        boardReset();
        svcCycles = 0;
        return;
    }
    svcCycles += static_cast<int32_t>(cycles);
    if (svcCycles <= kServicePeriod - 1)
        return;
    // The devices receive the cycles that really passed, which can exceed one period because an
    // instruction or batch rarely ends exactly on it.
    const auto d = static_cast<uint32_t>(svcCycles);
    svcCycles = 0;
    soundService();
    dotVfd.scrollTick(d);
    if (bfmAlphaFitted) {
        if (bfmDotVfd.flashTick(static_cast<int32_t>(d)))
            ++bfmAlphaChanges;
        if (bfmAlpha.flashTick(static_cast<int32_t>(d)))
            ++bfmAlphaChanges;
    }
    timerStep(d);
    portService(d);
    if (wireHook)
        wireHook();
    if (fpgaMap == 7 || fpgaMap == 8) {
        if (communityDuartFitted && communityDuart.interruptPending())
            requestExternal(4);
        if (fpgaUartIrq())
            requestExternal(2);
        return;
    }
    if (communityDuartFitted && communityDuart.interruptPending())
        requestExternal(2);
    if (fpgaUartIrq())
        requestExternal(1);
}

uint32_t PLUTO6::step()
{
    const uint32_t cycles = execute();
    service(cycles);
    return cycles;
}

// Advances the board by a batch of instructions or by a single one, then decides how the next call
// runs. The last instruction of a batch is accounted for separately, through clockPeripherals and
// service, after handPending has settled those before it.
bool PLUTO6::batchStep(uint64_t start, uint64_t limit, uint32_t& steps, uint64_t& total)
{
    uint32_t last = 0;
    if (batchMode) {
        if (!runBatch(start, limit, steps, total, 0xFFFFFFFFu, last))
            return false;
        handPending();
        clockPeripherals(last);
        service(last);
    } else {
        handPending();
        last = step();
        ++steps;
    }
    ++boardSteps;
    // The next batch may not run past the nearest event: with 500 cycles to a module event and 120
    // to the next service, the budget is 120. A budget of 0, as with a stopped processor or a
    // waiting reset, makes the next call a single step.
    uint32_t budget = 0;
    if (!hardResetPending && !m68k_cpu.stopped) {
        const uint32_t module = cyclesUntilModuleEvent();
        const int32_t service = kServicePeriod - svcCycles;
        if (module > 0 && service > 0)
            budget = std::min(module, static_cast<uint32_t>(service));
    }
    batchBudget = budget;
    batchMode = budget ? 1 : 0;
    total += last;
    return true;
}

// Must run before code outside the batch relies on the timers or cycles64, since cycles may still
// be pending. The next batchStep then starts with a single step.
void PLUTO6::leaveBatch()
{
    handPending();
    batchMode = 0;
    batchBudget = 0;
}

// Brings the board to its start state: latches, displays and sound state first, then the processor
// through reset, then the program image and the SEC unit. It does not itself clear the SRAM or the
// EEPROM, so their contents outlast a reset.
void PLUTO6::boardReset()
{
    mpxLatch.fill(0);
    ledDisp.digits.fill(0);
    lampDisp.lamp.fill(0);
    ata.resetRegisters();
    sndWr = sndRd = 0;
    sndLastDcr = 0;
    sndDmaBusy = false;
    sndAcc = 0;
    sndLast = 0;
    sndXferIdx = 0;
    sndXferFrames = 0;
    sndXferCycle = 0;
    sndXferSeen = false;
    resetSerialDevices();
    bfmDotVfd.reset(kBfmFlashPeriod);
    bfmAlpha.reset(kBfmFlashPeriod);
    bfmRun = false;
    reset();
    // The timers count lazily, so that batches may run up to their next event.
    timer.lazy = 1;
    // A binary program runs from DRAM and is copied in afresh here, undoing whatever the last run
    // changed. Its first two big-endian longs are the stack pointer and the start address. This
    // has to follow reset, whose own start values it replaces. Bytes past a short image count as
    // 0xFF.
    if (!dramImage.empty()) {
        const size_t n = std::min<size_t>(dramImage.size(), kDramBytes);
        std::copy_n(dramImage.begin(), n, dram.begin());
        auto be32 = [&](size_t at) {
            uint32_t v = 0;
            for (size_t i = 0; i < 4; ++i)
                v = v << 8 | (at + i < n ? dram[at + i] : 0xFF);
            return v;
        };
        m68k_cpu.ar[7] = be32(0);
        setPc(be32(4));
        m68k_cpu.ppc = m68k_cpu.pc;
    }
    if (reelsFitted > 0)
        configureReels();
    reflexSec = fpgaMap == 9 && secFitted;
    secUnit.counters = secCounters.data();
    secUnit.texts = secTexts.data();
    secUnit.reset(secUnit.clk);
    astraMeter.clear();
    if (!secUnit.enabled) {
        secUnit.enabled = 1;
        secUnit.dataOut = 0;
        if (kP6SecLog.on())
            std::fputs("[SEC enabled]\n", stderr);
    }
    // 15 is the 68000 family's vector for an uninitialised interrupt, which the UARTs give until
    // the program sets its own.
    uart.ch[0].uivr = 15;
    uart.ch[1].uivr = 15;
    // Cycles left from a batch before the reset must not be charged to the restarted timers, and
    // the first step afterwards runs singly.
    batchMode = 0;
    batchBudget = 0;
    pendingCycles = 0;
}

std::string PLUTO6::statusText() const
{
    char line[640];
    const auto& d = ledDisp.digits;
    // Hoppers that do not exist are shown as 0, and snprintf cuts a line too long for the buffer
    // instead of overrunning it.
    std::snprintf(line, sizeof line,
                  "t=%.2fs PC=%08X | vfd [%s] | reels %d %d %d | leds %02X%02X%02X %02X%02X%02X %02X%02X%02X "
                  "%02X%02X%02X | hopper %u | tickets %u | snd xfer %u irq deferred %u | fpga r/w=%u/%u "
                  "unmapped=%u | cc hoppers paid %u/%u | card writes %u | e2rom %s",
                  p6Seconds(cycles64), m68k_cpu.pc, alphaText().c_str(), reels.r[0].pos, reels.r[1].pos,
                  reels.r[2].pos, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                  pulseHopperPaid, ticketsOut, sndTransfers, sndIrqDeferred, fpgaReads, fpgaWrites, unmapped,
                  hopper1 ? hopper1->totalPaid : 0u, hopper2 ? hopper2->totalPaid : 0u, ata.writes,
                  !e2romFitted   ? "not fitted"
                  : e2romWritten ? "written"
                                 : "unchanged");
    return line;
}

// ---- the driver -----------------------------------------------------------------------------------

TPluto6::TPluto6(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                 const MachineGlobals& table)
    : TSystem(fileStem, basePath, romList), board(table)
{
    board.parent = this;
    Suspended = false;
}

uint32_t TPluto6::step()
{
    const uint32_t c = board.step();
    Total_cycles += c;
    return c;
}

// Reads a program either as a binary image for DRAM or as S-records for ROM, depending on
// binaryRom. It returns false with the reason in problem, which may be null. A failed S-record
// load leaves the previous ROM in place, whereas a binary load empties the ROM before the file is
// even checked.
bool TPluto6::loadProgram(const std::string& path, std::string* problem)
{
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (binaryRom)
        board.rom.clear();
    if (!f.ok()) {
        if (problem)
            *problem = "program " + vorn::printable(path) + " " + f.problem();
        return false;
    }
    // Nothing larger than the DRAM (binary) or a text of S-records for 2 MiB can be a program.
    const uint64_t limit = binaryRom ? PLUTO6::kDramBytes : 16ull << 20;
    if (f.size > limit) {
        std::fclose(f.file);
        if (problem)
            *problem = "program " + vorn::printable(path) + " is too large for the board";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(f.size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f.file);
    std::fclose(f.file);
    // A read that stops early leaves just the bytes received, with no zero padding behind them.
    bytes.resize(got);
    if (binaryRom) {
        // The image is only kept here; boardReset copies it to DRAM, so a reset has to follow the
        // load.
        board.dramImage = std::move(bytes);
        return true;
    }
    Pluto6SRecords s =
        readPluto6SRecords(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Faulty records are reported even when enough data remains for the load to succeed.
    for (const std::string& p : s.problems)
        loadProblems.push_back("  PLUTO6: " + vorn::printable(path) + ": " + p);
    if (s.rom.empty()) {
        if (problem)
            *problem = "program " + vorn::printable(path) + " holds no S1, S2 or S3 data record";
        return false;
    }
    board.rom = std::move(s.rom);
    return true;
}

void TPluto6::load_intelhex()
{
    // An empty list is not an error: the board keeps what it has. Only the first entry of a list
    // is loaded.
    if (!ROMList || ROMList->empty())
        return;
    std::string problem;
    if (!loadProgram(ROMList->front(), &problem))
        loadProblems.push_back("  PLUTO6: " + problem);
    // Replacing the ROM frees its old buffer, and cached page pointers would still lead into it.
    board.flushPageCache();
}

int TPluto6::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    // The length is returned even when text is null or has no room, so a caller can use this just
    // to find the next instruction.
    const uint32_t n = board.disassemble(address, line);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(n);
}

void TPluto6::clearNvram()
{
    // This covers the SRAM; the EEPROM has its own file and keeps its contents.
    std::fill(board.sram.begin(), board.sram.end(), 0);
}

void TPluto6::loadEeprom(const std::string& base)
{
    if (!board.e2romFitted)
        return;
    vorn::RegularFile f = vorn::openRegularFile(base + ".eep");
    if (f.ok()) {
        std::array<uint8_t, 512> bytes{};
        // A short file replaces only the start of the EEPROM and bytes past 512 are not read.
        // Without a file the contents stay as they are.
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), f.file);
        std::fclose(f.file);
        std::copy_n(bytes.begin(), got, board.e2rom.begin());
    }
    // What was just loaded matches the file, so saveEeprom has nothing to do until the program
    // writes.
    board.e2romWritten = false;
}

bool TPluto6::saveEeprom(const std::string& base, std::string* problem)
{
    // Having nothing to save counts as success. The written flag is cleared only once the file is
    // stored, so a failed save can be tried again.
    if (!board.e2romFitted || !board.e2romWritten)
        return true;
    const std::string path = base + ".eep";
    if (!vorn::writeFileAtomic(path, board.e2rom.data(), board.e2rom.size())) {
        if (problem)
            *problem = "cannot write " + vorn::printable(path);
        return false;
    }
    board.e2romWritten = false;
    return true;
}
