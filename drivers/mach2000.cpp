/*
 * Runs one or two HD6303 processors over a ROM image and a block of RAM, and hands the host the
 * hooks to drive them. The derived drivers own the boards and point them into the base class's RAM
 * vector, which on the two-processor machine both boards share. Loading fills each board's image
 * so that it ends at 0xFFFF; a reset must follow, since the constructors reset the boards while
 * the image still holds only 0xFF. Each step runs one main instruction, then lets the sub board
 * spend the same cycles. The cycle count is also the time base of the clock and the status lines.
 */
#include "drivers/mach2000.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/buswatch.h"
#include "base/debuggate.h"
#include "drivers/romcrc.h"

namespace {

constexpr Z20ReelFit kReelFitMach2000{4, 0, false};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), exact for every 64-bit day count
// a clock can reach.
void civilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day)
{
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its year. Traced for
    // z = 0: 719468 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January 1970.
    z += 719468;
    // Division truncates toward zero, so a negative z is first lowered by 146096: -1 becomes
    // -146097 and lands in era -1. That keeps doe within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The three terms take out the leap days before the division by 365, which keeps yoe within 0
    // to 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0. January and February are 10 and 11 and belong to the next
    // civil year, hence the 1 added to the year below.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds down where plain division rounds toward zero: -1 by 1000 gives -1, not 0. b must not be
// 0.
int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

Z20Rtc7170::Time Z20Rtc7170::fromMilliseconds(int64_t ms)
{
    Time t;
    // Rounding down keeps each remainder non-negative before 1970 too: -1 ms is second -1 with 999
    // ms, then day -1 with 86399 seconds left, so 1969-12-31 23:59:59.999.
    const int64_t seconds = floorDiv(ms, 1000);
    t.millisecond = static_cast<int32_t>(ms - seconds * 1000);
    const int64_t days = floorDiv(seconds, 86400);
    const int64_t rest = seconds - days * 86400;
    t.hour = static_cast<int32_t>(rest / 3600);
    t.minute = static_cast<int32_t>(rest % 3600 / 60);
    t.second = static_cast<int32_t>(rest % 60);
    civilFromDays(days, t.year, t.month, t.day);
    // days % 7 lies between -6 and 6, and 11 is 4 plus 7, so the sum stays positive. Day -1 gives
    // 10 % 7 = 3, a Wednesday.
    t.weekday = static_cast<int32_t>(((days % 7) + 11) % 7); // day 0 was a Thursday (4)
    return t;
}

// Only the map and the bus-watch slot are set here. Until the driver sets ram, RAM addresses count
// as unmapped.
Hd6303LeastBoard::Hd6303LeastBoard(const Hd6303BoardMap& m, int p) : map(&m), processor(p)
{
    image.fill(0xFF);
}

// An address with neither ROM nor RAM reads 0xFF and is counted. The bus watch is told of it as
// well.
uint8_t Hd6303LeastBoard::externalRead(uint16_t a)
{
    uint8_t v = 0xFF;
    if (inRom(a))
        v = image[a];
    else if (inRam(a) && ram)
        v = ram[a - map->ramBase];
    else
        ++unmappedReads;
    vorn::busWatchRead(processor, 1, a, v, regs.pc);
    return v;
}

// A write to the ROM area changes nothing but romWrites, so the program image stays as loaded.
void Hd6303LeastBoard::externalWrite(uint16_t a, uint8_t value)
{
    if (inRam(a) && ram)
        ram[a - map->ramBase] = value;
    else if (inRom(a))
        ++romWrites;
    else
        ++unmappedWrites;
    vorn::busWatchWrite(processor, 1, a, value, regs.pc);
}

// Leaves the counters and the bus watch alone, unlike externalRead. The register block and the
// internal RAM are tested before the board's map, and an address above 0xFFFF gives -1 instead of
// wrapping.
int Hd6303LeastBoard::peek(uint32_t a) const
{
    if (a > 0xFFFF)
        return -1;
    const auto a16 = static_cast<uint16_t>(a);
    if (a < 0x28)
        return onChip[a];
    // With the enable bit clear these addresses fall through to the map tests, and with the maps
    // in use they end at -1.
    if (a >= 0x40 && a < 0x140 && (onChip[0x14] & 0x40))
        return internalRam[a - 0x40];
    if (inRom(a16))
        return image[a];
    if (inRam(a16) && ram)
        return ram[a - map->ramBase];
    return -1;
}

// peek is virtual, so the sub board's text comes from its own view of memory. The const_cast only
// fits the void pointer of the callback, which casts back to const at once. Bytes that nothing
// answers are decoded as 0xFF.
int32_t Hd6303LeastBoard::disassembleQuiet(uint16_t address, std::string& text) const
{
    return disassemble6800(
        address, text, true,
        [](void* user, uint16_t a) {
            const int v = static_cast<const Hd6303LeastBoard*>(user)->peek(a);
            return static_cast<uint8_t>(v < 0 ? 0xFF : v);
        },
        const_cast<Hd6303LeastBoard*>(this));
}

void Hd6303LeastBoard::resetBoard()
{
    // The registers are cleared before the enable bit is set, and both happen before reset(), so
    // the first instruction already finds the internal RAM on. The board's RAM and its counters
    // are not touched here.
    std::fill(std::begin(onChip), std::end(onChip), uint8_t{0});
    onChip[0x14] = 0x40;
    reset();
}

// The shared-RAM ports are tested first, then the sub board's RAM, then the common path. The first
// two return early, so each reports to the bus watch itself.
uint8_t Mach2000ESub::read(uint16_t a)
{
    if (portFromShared(a) && ram) {
        const uint8_t v = ram[a];
        vorn::busWatchRead(processor, 1, a, v, regs.pc);
        return v;
    }
    // 0x28 to 0x3F answer whatever the enable bit says, 0x40 to 0x13F only while it is set. The
    // address itself is the index, so the first 40 bytes of subRam are not reached here.
    if (subRam && a >= 0x28 && a < kRamSize && (a < 0x40 || internalRamOn())) {
        const uint8_t v = subRam[a];
        vorn::busWatchRead(processor, 1, a, v, regs.pc);
        return v;
    }
    return Hd6303LeastBoard::read(a);
}

// Mirrors the tests of read() in the same order, without the bus watch. A change to one needs the
// same change in the other, or the debugger shows bytes the processor does not see.
int Mach2000ESub::peek(uint32_t a) const
{
    if (a <= 0xFFFF && portFromShared(static_cast<uint16_t>(a)) && ram)
        return ram[a];
    if (subRam && a >= 0x28 && a < kRamSize && (a < 0x40 || internalRamOn()))
        return subRam[a];
    return Hd6303LeastBoard::peek(a);
}

// Port addresses are not diverted to the shared RAM as they are in read(), so a byte written to
// port 0x02 is not what a read of 0x02 returns.
void Mach2000ESub::write(uint16_t a, uint8_t value)
{
    if (subRam && a >= 0x28 && a < kRamSize && (a < 0x40 || internalRamOn())) {
        subRam[a] = value;
        vorn::busWatchWrite(processor, 1, a, value, regs.pc);
        return;
    }
    Hd6303LeastBoard::write(a, value);
}

// The RAM gets its size here once. The boards and the host's wiring keep raw pointers into it, so
// it must not be resized later. main stays null until the derived constructor sets it.
TMach2000::TMach2000(const Hd6303BoardMap& m, uint32_t ramImageBytes, std::string_view fileStem,
                     std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList), map(&m), ram(ramImageBytes, 0)
{
    Suspended = false;
}

namespace {

// The images in list order, the last ending at 0xFFFF: false when they do not fit.
bool placeImages(Hd6303LeastBoard& b, const std::vector<std::vector<uint8_t>>& images, const char* what,
                 std::string& error, uint32_t& bytes)
{
    uint64_t total = 0;
    for (const auto& image : images)
        total += image.size();
    error.clear();
    // A set that is too large returns before the image or bytes is touched, so an earlier load
    // stays in place.
    if (total > b.map->romSize) {
        error = "the " + std::string(what) + " images hold " + std::to_string(total) +
                " bytes, more than the " + std::to_string(b.map->romSize) + " bytes of the " + b.map->board +
                " board's ROM area";
        return false;
    }
    // Clears the whole ROM area first, so a shorter set leaves nothing of a longer one below it.
    std::fill(b.image.begin() + (0x10000 - b.map->romSize), b.image.end(), uint8_t{0xFF});
    // Two images of 0x2000 bytes start at 0xC000 and 0xE000. An empty list starts at 0x10000,
    // copies nothing and succeeds with bytes at 0.
    uint64_t at = 0x10000 - total;
    for (const auto& image : images) {
        std::copy(image.begin(), image.end(), b.image.begin() + static_cast<std::ptrdiff_t>(at));
        at += image.size();
    }
    bytes = static_cast<uint32_t>(total);
    return true;
}

} // namespace

bool TMach2000::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    return placeImages(*main, images, "ROM", romError, romBytes);
}

void TMach2000::load_intelhex()
{
    // One byte past the ROM area tells a set that does not fit from one that fills it.
    const std::vector<std::string> files = ROMList ? *ROMList : std::vector<std::string>{};
    // A failed load is only printed; the reason stays in romError for the caller.
    if (!loadRomImages(readRomImages(files, uint64_t{map->romSize} + 1)))
        std::fprintf(stderr, "  %s: %s\n", map->system, romError.c_str());
}

// RAM and the cycle counts carry on through a reset.
void TMach2000::hard_reset()
{
    main->resetBoard();
}

uint8_t TMach2000::peekByte(uint32_t address)
{
    const int v = main->peek(address);
    return static_cast<uint8_t>(v < 0 ? 0xFF : v);
}

void TMach2000::pokeByte(uint32_t address, uint8_t value)
{
    // Registers below 0x28 and unmapped addresses are ignored. The internal RAM is written even
    // while its enable bit is clear, and on MACH2000E only the main board is reached.
    if (address > 0xFFFF)
        return;
    const auto a = static_cast<uint16_t>(address);
    // The debugger may patch the program as well as the RAM.
    if (main->inRom(a))
        main->image[a] = value;
    else if (main->inRam(a))
        ram[a - map->ramBase] = value;
    else if (a >= 0x40 && a < 0x140)
        main->internalRam[a - 0x40] = value;
}

// The address is cut to 16 bits. The text is cut to size - 1 characters, and the return value is
// the same whether or not a buffer is given.
int TMach2000::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const int32_t n = main->disassembleQuiet(static_cast<uint16_t>(address), line);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return n;
}

// On MACH2000E this also clears the sub board's 320 bytes, which lie in the same vector.
void TMach2000::clearNvram()
{
    std::fill(ram.begin(), ram.end(), uint8_t{0});
}

// cycles64 is what seconds() and the sub board's clock are derived from, so a path that bypasses
// this method must count its cycles itself.
int32_t TMach2000::step()
{
    const int32_t c = main->execute();
    Total_cycles += static_cast<uint32_t>(c);
    cycles64 += static_cast<uint64_t>(c);
    return c;
}

// Records past the fourth are dropped, and a reel without an option keeps -1: three records with
// the one option 5 give 5, -1, -1. Extra options are ignored.
void TMach2000::configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& options)
{
    const int count = static_cast<int>(std::min<size_t>(records.size(), kReelRecords));
    std::vector<int32_t> positions(static_cast<size_t>(count), -1);
    for (int i = 0; i < count && static_cast<size_t>(i) < options.size(); ++i)
        positions[static_cast<size_t>(i)] = options[static_cast<size_t>(i)];
    if (count > 0)
        reels.applyLayoutReels(kReelFitMach2000, records.data(), count, positions.data());
}

int TMach2000::fittedReels() const
{
    return reels.fitted;
}

void TMach2000::fillSilence(int16_t* out, int count)
{
    if (out && count > 0)
        std::fill(out, out + count, int16_t{0});
}

// The base class is built first, so ram already has its storage when the board is pointed at it.
TMACH2000A20::TMACH2000A20(std::string_view fileStem, std::string_view basePath,
                           std::vector<std::string>* romList)
    : TMach2000(kMach2000AMap, kMach2000AMap.ramSize, fileStem, basePath, romList), board(kMach2000AMap, 0)
{
    board_type = 22;
    main = &board;
    board.ram = ram.data();
    board.resetBoard();
}

TMACH2000E20::TMACH2000E20(std::string_view fileStem, std::string_view basePath,
                           std::vector<std::string>* romList, std::vector<std::string> slaveRomList)
    : TMach2000(kMach2000EMainMap, kRamImageSize, fileStem, basePath, romList), board(kMach2000EMainMap, 0),
      slaveRoms(std::move(slaveRomList))
{
    board_type = 17;
    main = &board;
    board.ram = ram.data();
    sub.ram = ram.data();
    // The image is 2048 shared bytes followed by the sub board's 320, 2368 in all, so subRam
    // starts at offset 0x800.
    sub.subRam = ram.data() + kMach2000EMainMap.ramSize;
    board.resetBoard();
    sub.resetBoard();
}

// An empty list succeeds with subRomBytes at 0, which keeps the sub board held.
bool TMACH2000E20::loadSubRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    return placeImages(sub, images, "SLAVEROM", subRomError, subRomBytes);
}

// The two sets load independently: a main set that does not fit does not stop the sub board's.
void TMACH2000E20::load_intelhex()
{
    TMach2000::load_intelhex();
    if (!loadSubRomImages(readRomImages(slaveRoms, uint64_t{sub.map->romSize} + 1)))
        std::fprintf(stderr, "  %s: %s\n", map->system, subRomError.c_str());
}

void TMACH2000E20::hard_reset()
{
    board.resetBoard();
    sub.resetBoard();
    // Credit left from before the reset would let the two processors start out of step.
    subCredit = 0;
}

int32_t TMACH2000E20::step()
{
    // With a gate the driver asks it for both processors; a held one counts one cycle.
    int32_t c = 1;
    // While the gate holds the main processor, c stays 1. Time still moves, and the sub board can
    // run on.
    if (!gate || gate->beforeStep(0)) {
        c = TMach2000::step();
        if (gate)
            gate->afterStep(0, static_cast<uint32_t>(c));
    } else {
        ++Total_cycles;
        ++cycles64;
    }
    // The sub board runs on the same clock: it catches up on what the main one took.
    if (subHeld())
        return c;
    // Credit may go below zero and carries over. If the main board takes 4 cycles and the sub's
    // instructions take 3 each, the credit runs 4, 1, -2, and a next main step of 3 leaves 1.
    subCredit += c;
    while (subCredit > 0) {
        int32_t s = 1;
        if (!gate || gate->beforeStep(1)) {
            s = sub.execute();
            if (gate)
                gate->afterStep(1, static_cast<uint32_t>(s));
        }
        // At least one cycle is taken off each time, so the loop ends even if execute() returns 0
        // or the gate holds the sub board.
        subCredit -= std::max(s, 1);
    }
    return c;
}

Z20Rtc7170::Time TMACH2000E20::rtcNow() const
{
    const int64_t offset = restoredOffset ? restoredOffset() : 0;
    // The clock follows emulated time: 2500000 cycles at 1 MHz add 2500 ms to the start, however
    // long the host took. Without a restoredOffset hook the offset is 0.
    const int64_t ms = clockStartSeconds * 1000 + offset * 1000 + static_cast<int64_t>(microseconds() / 1000);
    return Z20Rtc7170::fromMilliseconds(ms);
}

std::string formatHd6303Registers(const Hd6303LeastBoard& b)
{
    char line[32];
    // The masks hold X and S to four digits, so the line is 15 characters and fits the buffer.
    std::snprintf(line, sizeof line, "%02x %02x %04X %04X", b.a(), b.b(), b.regs.x & 0xFFFF,
                  b.regs.s & 0xFFFF);
    return line;
}

std::string mach2000StatusLine(TMach2000& d)
{
    const Hd6303LeastBoard& b = *d.main;
    const m6800_Regs& r = b.regs;
    const auto pos = [&d](int n) { return d.reels.r[static_cast<size_t>(n)].pos; };
    char line[700];
    // The interrupt sources, the reel, lamp and datapak controllers and the meters are board I/O
    // this version does not emulate: their counters read 0.
    if (auto* e = dynamic_cast<TMACH2000E20*>(&d)) {
        const Hd6303LeastBoard& s = e->sub;
        // The arguments are matched to the format by position alone, so a field added or removed
        // needs its argument changed at the same place, the fixed zeros included.
        std::snprintf(
            line, sizeof line,
            "t=%.2fs main PC=%04X S=%04X CC=%02X irq1/oci/cmi/tof/irq2/sci=%u/%u/%u/%u/%u/%u | sub PC=%04X "
            "S=%04X CC=%02X nmi/irq1/oci/cmi=%u/%u/%u/%u | reels %d %d %d %d left %d %d %d %d msgs=%u "
            "bad=%u | frames=%u | meters=%02X counted %u %u %u %u %u %u %u %u | triac=%04X | lamp "
            "writes=%u | dp bytes=%u | p6 %02X/%02X p5in %02X",
            d.seconds(), r.pc & 0xFFFF, r.s & 0xFFFF, r.cc, 0u, 0u, 0u, 0u, 0u, 0u, s.regs.pc & 0xFFFF,
            s.regs.s & 0xFFFF, s.regs.cc, 0u, 0u, 0u, 0u, pos(0), pos(1), pos(2), pos(3), 0, 0, 0, 0, 0u, 0u,
            0u, d.meterBits[1], 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, d.auxWord, 0u, 0u, b.onChip[0x16],
            b.onChip[0x17], b.onChip[0x15]);
        return line;
    }
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X A=%02X B=%02X X=%04X S=%04X CC=%02X wai=%u | irq "
        "nmi/oci/cmi/irq2/sci=%u/%u/%u/%u/%u "
        "| reels %d %d %d %d left %d %d %d %d msgs=%u bad=%u | frames=%u | meters=%02X counted %u %u %u "
        "%u %u %u %u %u | triac=%04X inh=%02X | lamp writes=%u col=%u | dp bytes=%u bad=%u | unmapped "
        "w=%u",
        d.seconds(), r.pc & 0xFFFF, b.a(), b.b(), r.x & 0xFFFF, r.s & 0xFFFF, r.cc, unsigned{r.wai_state}, 0u,
        0u, 0u, 0u, 0u, pos(0), pos(1), pos(2), pos(3), 0, 0, 0, 0, 0u, 0u, 0u, d.meterBits[1], 0u, 0u, 0u,
        0u, 0u, 0u, 0u, 0u, d.auxWord, 0, 0u, 0u, 0u, 0u, b.unmappedWrites);
    return line;
}

// The name must match exactly. MACH2000A has no sub board, so slaveRomList is dropped for it.
std::unique_ptr<TMach2000> makeMach2000(std::string_view system, std::string_view fileStem,
                                        std::string_view basePath, std::vector<std::string>* romList,
                                        std::vector<std::string> slaveRomList)
{
    if (system == "MACH2000A")
        return std::make_unique<TMACH2000A20>(fileStem, basePath, romList);
    if (system == "MACH2000E")
        return std::make_unique<TMACH2000E20>(fileStem, basePath, romList, std::move(slaveRomList));
    return nullptr;
}

// The hooks capture the driver's address and w points into its RAM, lamps and meters, so the
// driver must outlive the wiring.
BoardWiring configureMach2000(TMach2000& driver, const Mach2000Options& o)
{
    BoardWiring w;
    TMach2000* d = &driver;
    w.run.clockRate = driver.map->clock;
    w.displays.lamps = &driver.lamps;
    w.displays.lampCount = TMach2000::kLampCount;
    w.displays.lampRoute = [d](int lamp, int& reel, int& row) { return d->reelLampCell(lamp, reel, row); };
    // No display controller is emulated: the record ring stays empty.
    w.displays.aceMatrix = [](uint8_t*) { return false; };
    w.outputs.bytes = driver.meterBits.data();
    w.outputs.aux1 = [d] { return uint32_t{d->auxWord}; };
    w.persistence.nvram = driver.nvram();
    w.persistence.nvramLength = driver.ramImageSize();
    w.persistence.clearNvramOnFreshStart = true;
    w.persistence.ramFileTail = dynamic_cast<TMACH2000A20*>(&driver) != nullptr;
    w.run.minHold = [](int) { return 70; };
    w.sound.fill = &TMach2000::fillSilence;
    w.status.line = [d] { return formatHd6303Registers(*d->main); };
    w.status.debug = [d] { return mach2000StatusLine(*d); };
    // step() is virtual, so on MACH2000E this one hook runs both processors.
    w.run.step = [d] { d->step(); };
    w.messages.push_back(
        std::string("the ") + driver.map->system +
        " board runs its processor and memory only; its I/O is not emulated in this version");
    // Without layout records the reels keep the state they were built with.
    if (!o.reels.empty())
        driver.configureReels(o.reels, o.reelOptions);
    driver.setSampleRate(o.outputRate);
    driver.soundManager = o.soundManager;
    if (auto* e = dynamic_cast<TMACH2000E20*>(&driver)) {
        // One RAM file of both boards; a file of the main board's NVRAM alone leaves the sub's
        // RAM zeroed.
        w.persistence.ramFileOlderLength = e->nvramSize();
        // The hook is stored in the driver itself and captures its address, so the driver must not
        // be moved afterwards.
        e->rtc = [e] { return e->rtcNow(); };
        w.persistence.machineSeconds = [e] { return static_cast<int64_t>(e->microseconds() / 1000000); };
    }
    return w;
}
