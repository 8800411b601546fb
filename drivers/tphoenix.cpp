/*
 * Gives a Z180 core its memory and port handlers and wraps it as a system that can be loaded,
 * stepped, inspected and described in status text. The core works directly on the ROM and RAM
 * arrays owned by the system object, so a loaded image or a debugger's poke is what it fetches
 * next. Accesses outside those areas are counted for the status line instead of stopping the run.
 * makePhoenix chooses the variant by name, and configurePhoenix then connects the status text and
 * applies the options.
 */
#include "drivers/tphoenix.h"

#include "base/buswatch.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>

uint8_t PHOENIX20::readMemory(uint32_t address)
{
    uint8_t v = 0xFF;
    if (address < kRomSize) {
        v = rom[address];
    } else if (address - kRamBase < kRamSize) {
        // The subtraction is unsigned, so an address below kRamBase wraps to a huge number and
        // fails the size test; one comparison checks both ends of the RAM.
        v = ram[address - kRamBase];
    } else {
        ++highReads;
    }
    // Reported after the lookup so the watch sees the value the core gets, including the FF of an
    // unmapped address.
    vorn::busWatchRead(0, 1, address, v, pc & 0xFFFF);
    return v;
}

void PHOENIX20::writeMemory(uint32_t address, uint8_t value)
{
    // A program's write to ROM is dropped and counted. pokeByte is the way to change ROM.
    if (address < kRomSize)
        ++romWrites;
    else if (address - kRamBase < kRamSize)
        ram[address - kRamBase] = value;
    else
        ++highWrites;
    vorn::busWatchWrite(0, 1, address, value, pc & 0xFFFF);
}

uint8_t PHOENIX20::readPort(uint16_t port)
{
    // The core reads its own registers itself; it only tells the board about them.
    if (!internalPort(port))
        ++unmappedReads;
    // The watch is given FF for the core's internal ports too, as their real value is not known
    // here.
    vorn::busWatchRead(0, 1, port, 0xFF, pc & 0xFFFF, true);
    return 0xFF;
}

void PHOENIX20::writePort(uint16_t port, uint8_t value)
{
    if (!internalPort(port))
        ++unmappedWrites;
    vorn::busWatchWrite(0, 1, port, value, pc & 0xFFFF, true);
}

int PHOENIX20::peekPhysical(uint32_t address) const
{
    // Touches neither the counters nor the bus watch, so looking at memory leaves the diagnostics
    // as they were. The -1 tells an unmapped address from a stored FF.
    if (address < kRomSize)
        return rom[address];
    if (address - kRamBase < kRamSize)
        return ram[address - kRamBase];
    return -1;
}

void Z20PhoenixOki::reset(const std::vector<uint8_t>* romImage)
{
    // Keeps a pointer, not a copy, so the image must outlive this object. The start and stop
    // counts are left alone; only the reset count moves.
    rom = romImage;
    bank = 0;
    busy.fill(0);
    level = 0;
    ++resets;
}

void Z20PhoenixOki::fill(int16_t* out, int count) const
{
    // The output holds one steady level. A null buffer or a count of zero or less writes nothing.
    if (out && count > 0)
        std::fill(out, out + count, level);
}

TPHOENIXBASE20::TPHOENIXBASE20(int32_t platformCode, std::string_view fileStem, std::string_view basePath,
                               std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList), machineType(platformCode)
{
    // The board keeps raw pointers into this object's storage, so the arrays must stay where they
    // are for as long as it runs. They are set before the reset so that the board has its memory
    // by then.
    board.rom = rom.data();
    board.ram = ram.data();
    board_type = platformCode;
    board.reset();
}

bool TPHOENIXBASE20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    // The error text is also the result: empty means the images were placed, otherwise it says why
    // not.
    romError = placeRomImages(images, rom.data(), PHOENIX20::kRomSize, "ROM", "the PHOENIX board's ROM area",
                              romBytes);
    return romError.empty();
}

void TPHOENIXBASE20::load_intelhex()
{
    // A missing list is treated as an empty one. A failed load is printed and stays in romError;
    // nothing is thrown.
    const std::vector<std::string> files = ROMList ? *ROMList : std::vector<std::string>{};
    if (!loadRomImages(readRomImages(files, uint64_t{PHOENIX20::kRomSize} + 1)))
        std::fprintf(stderr, "  PHOENIX: %s\n", romError.c_str());
}

void TPHOENIXBASE20::hard_reset()
{
    board.reset();
}

uint8_t TPHOENIXBASE20::peekByte(uint32_t address)
{
    if (address > 0xFFFF)
        return 0xFF;
    // The address is the 16-bit one the program uses, translated through the core's current
    // mapping, so the same address can show different bytes once the program changes its bank
    // registers.
    const int v = board.peekPhysical(board.physical(static_cast<uint16_t>(address)));
    return static_cast<uint8_t>(v < 0 ? 0xFF : v);
}

void TPHOENIXBASE20::pokeByte(uint32_t address, uint8_t value)
{
    if (address > 0xFFFF)
        return;
    // The debugger may patch the program as well as the RAM.
    const uint32_t p = board.physical(static_cast<uint16_t>(address));
    if (p < PHOENIX20::kRomSize)
        rom[p] = value;
    else if (p - PHOENIX20::kRamBase < PHOENIX20::kRamSize)
        ram[p - PHOENIX20::kRamBase] = value;
}

int TPHOENIXBASE20::disassemble(uint32_t address, char* text, int size)
{
    uint8_t bytes[4];
    // Four bytes cover the longest Z180 instruction. Addresses wrap at the top of the 64K space:
    // FFFE reads FFFE, FFFF, 0000 and 0001.
    for (uint32_t i = 0; i < 4; ++i)
        bytes[i] = peekByte((address + i) & 0xFFFF);
    char line[64] = {};
    const int length = Z20Z180::disassemble(static_cast<uint16_t>(address), bytes, line);
    // The text is optional; with a null or empty buffer the caller still gets the length. Longer
    // text is cut to fit and terminated.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line);
    return length;
}

int32_t TPHOENIXBASE20::step()
{
    const int32_t cycles = board.run();
    Total_cycles += static_cast<uint32_t>(cycles);
    // fillSound passes this 64-bit total to the mixer as the current time, so it must advance with
    // each step.
    cycles64 += static_cast<uint64_t>(cycles);
    return cycles;
}

int TPHOENIXBASE20::configureReels(const std::vector<Z20LayoutReel>& records,
                                   const std::vector<int32_t>& reelOptions)
{
    return fitLayoutReels(reels, kReels, records, reelOptions);
}

TPHOENIX20::TPHOENIX20(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList)
    : TPHOENIXBASE20(39, fileStem, basePath, romList)
{
}

void TPHOENIX20::fillSound(int16_t* out, int count)
{
    mixCoreStreams(out, count, cycles64, {&ayStream, &ymStream});
}

TPHOENIX2_20::TPHOENIX2_20(std::string_view fileStem, std::string_view basePath,
                           std::vector<std::string>* romList)
    : TPHOENIXBASE20(47, fileStem, basePath, romList)
{
    oki.reset(&okiRom);
    // The constructor's own reset is not to be counted, so the reported number starts at 0.
    oki.resets = 0;
}

void TPHOENIX2_20::loadOkiRom(const std::vector<std::vector<uint8_t>>& images)
{
    // Images are joined in the order given, so the second starts where the first ends and the list
    // order decides the sample addresses.
    okiRom.clear();
    for (const auto& image : images)
        okiRom.insert(okiRom.end(), image.begin(), image.end());
    oki.reset(&okiRom);
}

TOXO::TOXO(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TPHOENIX2_20(fileStem, basePath, romList)
{
    sec.reset(0);
}

std::string formatZ180Registers(const Z20Z180& c)
{
    char line[64];
    // Seven groups of four digits and six spaces make 34 characters, well inside the buffer. The
    // masks keep each register to four digits.
    std::snprintf(line, sizeof line, "%04x %04x %04x %04x %04X %04X %04X", c.af & 0xFFFF, c.bc & 0xFFFF,
                  c.de & 0xFFFF, c.hl & 0xFFFF, c.ix & 0xFFFF, c.iy & 0xFFFF, c.sp & 0xFFFF);
    return line;
}

std::string oxoStatusText(const TOXO& d)
{
    const Z20Sec& s = d.sec;
    // An id of 255 is shown as -1.
    return wholeLine(
        " | sec status=%02X market=%u counters=%u last id=%d error=%02X shown %d/%d | protocol=%d", s.status,
        s.marketType, s.counterCount, s.lastId == 255 ? -1 : int{s.lastId}, s.lastError, s.nameShown,
        s.valueShown, d.protocol);
}

std::string phoenixStatusLine(const TPHOENIXBASE20& d)
{
    const PHOENIX20& b = d.board;
    const auto& io = b.io;
    const auto& r = d.reels.r;
    // The arguments must follow the format string one for one; adding a field means changing both
    // at the same place. The interrupt counts start at index 2, which is int0.
    std::string line = wholeLine(
        "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u halt=%u | irq int0/1/2 %u/%u/%u prt %u/%u dma %u/%u | "
        "ITC=%02X IL=%02X TCR=%02X CBAR=%02X CBR=%02X BBR=%02X asci %02X/%02X dp=%u | reels %d %d %d "
        "%d %d %d %d %d optos=%02X fitted=%d | meters=%02X counted %u %u %u %u %u %u %u %u | "
        "triac=%04X | hi r/w=%u/%u unmapped r/w=%u/%u ill=%u slp=%u",
        d.seconds(), b.pc & 0xFFFF, b.sp & 0xFFFF, b.iff1, b.im, b.halt, b.irqCount[2], b.irqCount[3],
        b.irqCount[4], b.irqCount[5], b.irqCount[6], b.irqCount[7], b.irqCount[8], io[Z20Z180::ITC],
        io[Z20Z180::IL], io[Z20Z180::TCR], io[Z20Z180::CBAR], io[Z20Z180::CBR], io[Z20Z180::BBR],
        b.asci[0].stat, b.asci[1].stat, 0u, r[0].pos, r[1].pos, r[2].pos, r[3].pos, r[4].pos, r[5].pos,
        r[6].pos, r[7].pos, d.reels.optos & 0xFF, d.reels.fitted, unsigned{d.outputBits[1]}, 0u, 0u, 0u, 0u,
        0u, 0u, 0u, 0u, unsigned{d.triac}, b.highReads, b.highWrites, b.unmappedReads, b.unmappedWrites,
        b.illegalOps, b.slpCount);
    // The casts find out which variant this is. TOXO derives from TPHOENIX2_20, so it is tested
    // inside that branch and gets the sound chip's text followed by its own.
    if (auto* p = dynamic_cast<const TPHOENIX20*>(&d)) {
        line += wholeLine(" | int0=%u int1=%u held %d%d strobe=%d ay=%d", b.irqCount[2], b.irqCount[3],
                          p->int0Held, p->int1Held, p->strobe, p->ayLatch);
    } else if (auto* p2 = dynamic_cast<const TPHOENIX2_20*>(&d)) {
        const Z20PhoenixOki& o = p2->oki;
        line += wholeLine(" | strobe=%d oki bank=%d starts=%u stops=%u busy=%d%d%d%d reset=%d", p2->strobe,
                          o.bank, o.starts, o.stops, o.busy[0], o.busy[1], o.busy[2], o.busy[3], o.resets);
        if (auto* x = dynamic_cast<const TOXO*>(&d))
            line += oxoStatusText(*x);
    }
    return line;
}

std::unique_ptr<TPHOENIXBASE20> makePhoenix(std::string_view system, std::string_view fileStem,
                                            std::string_view basePath, std::vector<std::string>* romList)
{
    // Names must match exactly, case included. An unknown one gives null, which the caller has to
    // check before use.
    if (system == "PHOENIX")
        return std::make_unique<TPHOENIX20>(fileStem, basePath, romList);
    if (system == "PHOENIX2")
        return std::make_unique<TPHOENIX2_20>(fileStem, basePath, romList);
    if (system == "OXO")
        return std::make_unique<TOXO>(fileStem, basePath, romList);
    return nullptr;
}

BoardWiring configurePhoenix(TPHOENIXBASE20& d, const PhoenixOptions& o)
{
    BoardWiring w;
    TPHOENIXBASE20* p = &d;
    wireLeastBoard(w, d, 6144000, TPHOENIXBASE20::kLampCount);
    // The callbacks hold a plain pointer to the board, so it must outlive the wiring returned
    // here.
    w.status.line = [p] { return formatZ180Registers(p->board); };
    w.status.debug = [p] { return phoenixStatusLine(*p); };
    // TOXO is tested first because it inherits code 47 from TPHOENIX2_20; going by machineType
    // alone would call it PHOENIX2.
    const char* system = dynamic_cast<TOXO*>(&d) ? "OXO" : d.machineType == 39 ? "PHOENIX" : "PHOENIX2";
    w.messages.push_back(
        std::string("the ") + system +
        " board runs its processor and memory only; its I/O is not emulated in this version");
    d.configureReels(o.reels, o.reelOptions);
    if (auto* x = dynamic_cast<TOXO*>(&d)) {
        x->protocol = o.protocol;
        x->sec.counters = o.secCounters;
        x->sec.texts = o.secTexts;
    }
    return w;
}
