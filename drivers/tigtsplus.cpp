/*
 * Runs an 8051 core against two buffers that the driver owns and turns the core's cycles into
 * machine time. The constructor points the board at those buffers, and the loaders later fill the
 * same program buffer in place. Each step() runs the core once and advances the cycle counters;
 * sound mixing and the seconds in the status line both read the 64-bit one. configureIgtsPlus
 * connects a constructed driver to displays, reels, door and diagnostics by pointer, so the driver
 * has to outlive that wiring.
 */
#include "drivers/tigtsplus.h"

#include "base/buswatch.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>

uint8_t IGTSPLUS_20::readCode(uint16_t address)
{
    const uint8_t v = code[address];
    vorn::busWatchRead(0, 1, address, v, pc);
    return v;
}

uint8_t IGTSPLUS_20::readExternal(uint16_t address)
{
    // The RAM does not repeat through the address space: 0x1FFF is its last byte and 0x2000
    // already counts as unmapped.
    if (address < kRamSize) {
        ++ramReads;
        const uint8_t v = ram[address];
        vorn::busWatchRead(0, 1, address, v, pc);
        return v;
    }
    ++unmappedReads;
    vorn::busWatchRead(0, 1, address, 0xFF, pc);
    return 0xFF;
}

void IGTSPLUS_20::writeExternal(uint16_t address, uint8_t value)
{
    // A write past the RAM is dropped and counted, but the bus watch below still reports it.
    if (address < kRamSize)
        ram[address] = value;
    else
        ++unmappedWrites;
    vorn::busWatchWrite(0, 1, address, value, pc);
}

bool Z20Eeprom24::load(const std::vector<uint8_t>& bytes)
{
    // Erasing comes before the size check, so a refused image also wipes what was held before: 511
    // bytes give false and a memory full of 0xFF.
    erase();
    if (bytes.size() != kSize)
        return false;
    std::copy(bytes.begin(), bytes.end(), mem.begin());
    return true;
}

TIGTSPLUS_20::TIGTSPLUS_20(std::string_view fileStem, std::string_view basePath,
                           std::vector<std::string>* romList, std::vector<std::string>* slaveRomList)
    : TSystem(fileStem, basePath, romList), slaveList(slaveRomList)
{
    // The board keeps raw pointers into these buffers. Resizing or reassigning rom would leave
    // board.code dangling, so loaders and pokeByte write into the existing storage.
    board.code = rom.data();
    board.ram = ram.data();
    board_type = 25;
    board.reset();
}

bool TIGTSPLUS_20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    // The error text doubles as the result: an empty string means the set was placed.
    romError = placeRomImages(images, rom.data(), 0x10000, "ROM", "the IGTS+ board's ROM area", romBytes);
    return romError.empty();
}

bool TIGTSPLUS_20::loadSlaveRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    // The slave image exists once a SLAVEROM set is given.
    std::vector<uint8_t> image(kSlaveRomSize, 0xFF);
    uint32_t placed = 0;
    romError = placeRomImages(images, image.data(), kSlaveRomSize, "SLAVEROM", "the IGTS+ board's slave ROM",
                              placed);
    if (!romError.empty())
        return false;
    // The images were placed in a local buffer, so a failed load returns above with the previous
    // slaveRom untouched.
    slaveRom = std::move(image);
    return true;
}

void TIGTSPLUS_20::load_intelhex()
{
    // A null list counts as an empty one. Both loads share romError, so the first message has to
    // be printed before the second load overwrites it.
    const std::vector<std::string> files = ROMList ? *ROMList : std::vector<std::string>{};
    if (!loadRomImages(readRomImages(files, uint64_t{0x10000} + 1)))
        std::fprintf(stderr, "  IGTS+: %s\n", romError.c_str());
    const std::vector<std::string> slaves = slaveList ? *slaveList : std::vector<std::string>{};
    if (!loadSlaveRomImages(readRomImages(slaves, uint64_t{kSlaveRomSize} + 1)))
        std::fprintf(stderr, "  IGTS+: %s\n", romError.c_str());
}

void TIGTSPLUS_20::hard_reset()
{
    // Only the core is reset. The cycle counters are not set back here, so seconds() runs on
    // across a reset.
    board.reset();
}

void TIGTSPLUS_20::pokeByte(uint32_t address, uint8_t value)
{
    // The debugger may patch the program.
    if (address <= 0xFFFF)
        rom[address] = value;
}

int TIGTSPLUS_20::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    // The cast wraps the address to 16 bits, so 0x10003 shows the code at 0x0003, whereas pokeByte
    // ignores such an address. A null text still yields the length.
    const int length = board.disassemble(static_cast<uint16_t>(address), line);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return length;
}

int32_t TIGTSPLUS_20::step()
{
    int32_t cycles = board.execute();
    if (cycles <= 0)
        cycles = 1; // a processor at rest still lets time pass
    Total_cycles += static_cast<uint32_t>(cycles);
    // seconds() divides this by kClock: 1,666,000 cycles at 833,000 per second are 2.00 s.
    cycles64 += static_cast<uint64_t>(cycles);
    return cycles;
}

int TIGTSPLUS_20::configureReels(const std::vector<Z20LayoutReel>& records,
                                 const std::vector<int32_t>& reelOptions)
{
    return fitLayoutReels(reels, kReels, records, reelOptions);
}

void TIGTSPLUS_20::fillSound(int16_t* out, int count)
{
    mixCoreStreams(out, count, cycles64, {&ayStream});
}

std::string igtsPlusStatusLine(const TIGTSPLUS_20& d)
{
    const IGTSPLUS_20& b = d.board;
    const auto& s = b.sfr;
    const auto& r = d.reels.r;
    // The arguments must follow the format in order and type. The money callbacks are tested first
    // because calling an empty std::function throws.
    return wholeLine(
        "t=%.2fs PC=%04X SP=%02X A=%02X PSW=%02X IE=%02X TCON=%02X | irq0 edges=%u active=%02X | out=%08X "
        "latches=%u row=%d | reels %d %d %d %d %d steps %d optos=%02X fitted=%d p1=%02X w=%u moved=%u | "
        "meters=%02X counted %u %u %u short %u in %d out %d hopper=%d | leds=%u eep w=%u busy=%d | duart "
        "isr=%02X imr=%02X | ramext=%u | ay w=%u chg=%u lev=%d peak=%d steps=%zu",
        d.seconds(), b.pc, s[Z20Mcs51::SP], s[Z20Mcs51::ACC], s[Z20Mcs51::PSW], s[Z20Mcs51::IE],
        s[Z20Mcs51::TCON], d.irqEdges, b.irqActive, d.outWord, d.outLatches, 0, r[0].pos, r[1].pos, r[2].pos,
        r[3].pos, r[4].pos, r[0].steps, d.reels.optos & 0xFF, d.reels.fitted, s[Z20Mcs51::P1], d.reelSteps,
        0u, unsigned{d.outputBits[1]}, 0u, 0u, 0u, 0u, d.moneyIn ? d.moneyIn() : 0,
        d.moneyOut ? d.moneyOut() : 0, 0, d.ledWrites, d.eeprom.writes, d.eeprom.busy, 0, 0, b.ramReads,
        d.ayWrites, d.ayChanges, 0, 0, size_t{0});
}

BoardWiring configureIgtsPlus(TIGTSPLUS_20& d, const IgtsPlusOptions& o)
{
    BoardWiring w;
    TIGTSPLUS_20* p = &d;
    wireLeastBoard(w, d, TIGTSPLUS_20::kClock, TIGTSPLUS_20::kLampCount);
    // The LED level table besides.
    w.displays.ledOn = d.leds.driven.data();
    w.displays.ledValue = d.leds.values.data();
    w.status.debug = [p] { return igtsPlusStatusLine(*p); };
    w.messages.push_back(
        "the IGTS+ board runs its processor and memory only; its I/O is not emulated in this "
        "version");
    d.doorCheck = o.door;
    d.configureReels(o.reels, o.reelOptions);
    return w;
}
