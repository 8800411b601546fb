/*
 * Runs a family of small Z80 machines that share one bus, one ROM loader and one set-up routine.
 * The bus sorts addresses by 256-byte page into ROM, RAM, registers or unmapped, and counts and
 * reports accesses that reach nothing. A concrete machine supplies its map and memory array;
 * makeLeastZ80 creates it by system name and configureLeastZ80 connects its state to the host's
 * hooks. From then on step runs the processor and advances the cycle counters, while the status
 * lines and the sound mixer read what the driver holds. The wiring points into the driver, which
 * must outlive it.
 */
#include "drivers/leastz80.h"

#include "base/buswatch.h"
#include "cpu/dasmz80.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The MMM's reels: four steppers drawn where they stand.
constexpr Z20ReelFit kReelFitMmm{4, 0, false};

// Black, opaque.
constexpr uint32_t kBlack = 0xFF000000u;

} // namespace

// Builds the page table that decides how an address behaves. ROM is marked first and RAM second,
// so a RAM window wins where the two overlap. A window at 0x8000 of 0x400 bytes marks pages 0x80
// to 0x83 when the mirror mask keeps those bits. A window smaller than 256 bytes still claims its
// whole page.
SYS1Z80::SYS1Z80(const Z80BoardMap& m) : map(&m)
{
    pollInterrupts = false; // see pendingInterrupt
    for (uint32_t a = 0; a < m.romSize && a <= m.mirror; a += 0x100)
        pages[a >> 8] = kRom;
    for (const Z80MapWindow& w : m.ram)
        for (uint32_t a = w.base; a < uint32_t{w.base} + w.size; a += 0x100)
            pages[(a & m.mirror) >> 8] = kRam;
}

// Nothing drives the bus here, so the program gets 0xFF. The access is counted and its address
// kept for the status lines, and the bus watch is told the program counter and whether it was a
// port.
int SYS1Z80::unmappedRead(uint16_t address, bool port)
{
    ++unmappedReads;
    lastUnmappedRead = address;
    vorn::busWatchRead(0, 1, address, 0xFF, regs.PC, port);
    return 0xFF;
}

void SYS1Z80::unmappedWrite(uint16_t address, uint8_t value, bool port)
{
    ++unmappedWrites;
    lastUnmappedWrite = address;
    vorn::busWatchWrite(0, 1, address, value, regs.PC, port);
}

// No port has a device behind it on this board, so a port read takes the unmapped path and gives
// 0xFF whatever the number. The true flag marks it as a port access for the bus watch.
int SYS1Z80::in(uint16_t port)
{
    return unmappedRead(port, true);
}

void SYS1Z80::out(uint16_t port, uint8_t value)
{
    unmappedWrite(port, value, true);
}

// Turns the whole page holding base into a register window over the caller's array, which is
// borrowed and must outlive the board. The base must already lie within the mirror mask, since
// read and write subtract it from a masked address. Offsets from count upward count as unmapped.
void SYS1Z80::mapRegisters(uint16_t base, uint8_t* array, uint8_t count)
{
    registers = array;
    registerBase = base;
    registerCount = count;
    pages[(base & map->mirror) >> 8] = kRegisters;
}

int SYS1Z80::read(uint16_t address)
{
    // Decoding uses the mirrored address, while the bus watch and the unmapped counters get the
    // address the program really put out.
    const uint16_t a = address & map->mirror;
    const uint8_t kind = pages[a >> 8];
    if (kind == kRegisters) [[unlikely]] {
        // The subtraction is unsigned, so one comparison covers both ends of the window. With a
        // base of 0x9010, address 0x9008 gives 0xFFFFFFF8, which fails the test just as an offset
        // past the end does.
        const uint32_t n = uint32_t{a} - registerBase;
        if (n >= registerCount)
            return unmappedRead(address, false);
        // These registers are four bits wide: the high half reads as zero here, and write drops it
        // as well.
        const uint8_t v = registers[n] & 0x0F;
        vorn::busWatchRead(0, 1, address, v, regs.PC);
        return v;
    }
    if (kind == kUnmapped)
        return unmappedRead(address, false);
    const uint8_t v = mem[a];
    vorn::busWatchRead(0, 1, address, v, regs.PC);
    return v;
}

int SYS1Z80::fetchOpcode(uint16_t address)
{
    return read(address);
}

void SYS1Z80::write(uint16_t address, uint8_t value)
{
    const uint16_t a = address & map->mirror;
    switch (pages[a >> 8]) {
    case kRam:
        mem[a] = value;
        vorn::busWatchWrite(0, 1, address, value, regs.PC);
        break;
    // A program writing to its own ROM leaves the memory unchanged; the attempt is counted and
    // still shown to the bus watch.
    case kRom:
        ++romWrites;
        vorn::busWatchWrite(0, 1, address, value, regs.PC);
        break;
    case kRegisters:
        if (const uint32_t n = uint32_t{a} - registerBase; n < registerCount) {
            registers[n] = value & 0x0F;
            vorn::busWatchWrite(0, 1, address, value, regs.PC);
        } else {
            unmappedWrite(address, value, false);
        }
        break;
    default: unmappedWrite(address, value, false); break;
    }
}

// Looks at memory without the side effects of read: no counter moves and the bus watch hears
// nothing, so a debugger can call it freely. The answer is -1 for an address above 0xFFFF, an
// unmapped page or a register offset past the count, which keeps those apart from a stored 0xFF.
int SYS1Z80::peek(uint32_t address) const
{
    if (address > 0xFFFF)
        return -1;
    const uint32_t a = address & map->mirror;
    if (pages[a >> 8] == kRegisters) {
        const uint32_t n = a - registerBase;
        return n < registerCount ? registers[n] & 0x0F : -1;
    }
    return pages[a >> 8] == kUnmapped ? -1 : mem[a];
}

// The concrete machine points board.mem at its own array in its constructor body, which runs after
// this one, so code added here must not rely on the machine's memory.
TLeastZ80::TLeastZ80(const Z80BoardMap& m, std::string_view fileStem, std::string_view basePath,
                     std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList), map(&m), board(m)
{
    board.reset();
}

// Lays the images end to end from the start of memory and fills the rest with 0xFF. Images of
// 0x800 and 0x400 bytes land at 0 and 0x800, and placed becomes 0xC00. An empty string means
// success; otherwise the string says why the set was refused.
std::string placeRomImages(const std::vector<std::vector<uint8_t>>& images, uint8_t* memory, uint32_t size,
                           std::string_view what, std::string_view where, uint32_t& placed)
{
    // The total is summed in 64 bits and tested before anything is written, so a refused set
    // leaves both memory and placed as they were.
    uint64_t total = 0;
    for (const auto& image : images)
        total += image.size();
    if (total > size)
        return "the " + std::string(what) + " images hold " + std::to_string(total) +
               " bytes, more than the " + std::to_string(size) + " bytes of " + std::string(where);
    std::fill(memory, memory + size, uint8_t{0xFF});
    uint32_t at = 0;
    for (const auto& image : images) {
        std::copy(image.begin(), image.end(), memory + at);
        at += static_cast<uint32_t>(image.size());
    }
    placed = at;
    return {};
}

// The error text doubles as the result: empty means the set was placed. After a refusal romBytes
// still describes the set loaded before.
bool TLeastZ80::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    romError = placeRomImages(images, board.mem, map->romSize, "ROM",
                              std::string("the ") + map->system + " board's ROM area", romBytes);
    return romError.empty();
}

void TLeastZ80::load_intelhex()
{
    // One byte past the ROM area tells a set that does not fit from one that fills it.
    const std::vector<std::string> files = ROMList ? *ROMList : std::vector<std::string>{};
    // A set that is too large does not stop the machine. The reason goes to stderr and stays in
    // romError, where a caller can look for it.
    if (!loadRomImages(readRomImages(files, uint64_t{map->romSize} + 1)))
        std::fprintf(stderr, "  %s: %s\n", map->system, romError.c_str());
}

void TLeastZ80::hard_reset()
{
    board.reset();
}

// Turns the -1 of peek into 0xFF, the value the program itself would read from an unmapped
// address.
uint8_t TLeastZ80::peekByte(uint32_t address)
{
    const int v = board.peek(address);
    return static_cast<uint8_t>(v < 0 ? 0xFF : v);
}

// The peek test comes first because it rejects unmapped pages and register offsets past the count;
// the array index below relies on that. Registers keep just their low four bits, as with a bus
// write.
void TLeastZ80::pokeByte(uint32_t address, uint8_t value)
{
    // The debugger may patch the program as well as the RAM.
    if (board.peek(address) < 0)
        return;
    const uint32_t a = address & map->mirror;
    if (board.kindOf(static_cast<uint16_t>(a)) == SYS1Z80::kRegisters)
        board.registers[a - board.registerBase] = value & 0x0F;
    else
        board.mem[a] = value;
}

int TLeastZ80::disassemble(uint32_t address, char* text, int size)
{
    // Four bytes cover the longest Z80 instruction. The address wraps at 64K, so an instruction
    // starting at 0xFFFF takes its second byte from 0x0000.
    uint8_t bytes[4];
    for (uint32_t i = 0; i < 4; ++i)
        bytes[i] = peekByte((address + i) & 0xFFFF);
    return disassembleZ80Bytes(bytes, address, text, size);
}

// Returns the instruction's length even when text is null or size is not positive, so a caller can
// step through code without asking for the text. A short buffer gets a cut but terminated line.
int disassembleZ80Bytes(const uint8_t* bytes, uint32_t address, char* text, int size)
{
    char line[96] = {};
    const int length = z80Disassemble(bytes, line, static_cast<uint16_t>(address));
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line);
    return length;
}

void TLeastZ80::clearNvram()
{
    // A machine without battery-backed memory answers null here, and nothing is cleared.
    if (uint8_t* n = nvram())
        std::memset(n, 0, static_cast<size_t>(nvramSize()));
}

int32_t TLeastZ80::step()
{
    const int32_t cycles = board.execute();
    // Both counters advance by the same cycles. The 64-bit one is the clock that the sound hook in
    // configureLeastZ80 passes to the mixer.
    Total_cycles += static_cast<uint32_t>(cycles);
    cycles64 += static_cast<uint64_t>(cycles);
    return cycles;
}

void TLeastZ80::fillSilence(int16_t* out, int count)
{
    if (out && count > 0)
        std::fill(out, out + count, int16_t{0});
}

// Formats in two passes, so a line of any length comes back whole: the first measures, the second
// writes. A formatting error gives an empty string.
std::string wholeLine(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    // The first vsnprintf uses up its argument list, so the second pass needs a copy taken
    // beforehand.
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    return line;
}

// Sums the streams in 32 bits and clamps once at the end, so the order of the streams cannot
// change the result. Samples of 30000, 20000 and -25000 give 25000; clamping after each addition
// would give 7767.
void mixCoreStreams(int16_t* out, int count, uint64_t now, std::initializer_list<Z20CoreStream*> streams)
{
    if (!out || count <= 0)
        return;
    // Mixed in passes through a fixed buffer, so that a request of any size is written whole.
    std::array<int32_t, 1024> sum{};
    for (int done = 0; done < count;) {
        // A request for 2500 samples takes passes of 1024, 1024 and 452. The sum is cleared before
        // each pass because mixInto adds to what is there.
        const int n = std::min(count - done, static_cast<int>(sum.size()));
        std::fill_n(sum.begin(), n, 0);
        for (Z20CoreStream* s : streams)
            s->mixInto(sum.data(), n, now);
        for (int i = 0; i < n; ++i)
            out[done + i] = static_cast<int16_t>(std::clamp(sum[static_cast<size_t>(i)], -32768, 32767));
        done += n;
    }
}

void Z80LeastSound::mix(int16_t* out, int count, uint64_t now)
{
    mixCoreStreams(out, count, now, {&stream});
}

TMMM20::TMMM20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TLeastZ80(kMmm20Map, fileStem, basePath, romList)
{
    board.mem = mem.data();
    board_type = 23;
}

void TMMM20::configureReels(const std::vector<Z20LayoutReel>& records,
                            const std::vector<int32_t>& reelOptions)
{
    // The MMM takes at most four reel records. Missing options are filled with -1, so the position
    // array has one entry for each record passed on, however short the option list is.
    const int count = static_cast<int>(std::min<size_t>(records.size(), 4));
    std::vector<int32_t> positions(static_cast<size_t>(count), -1);
    for (int i = 0; i < count && static_cast<size_t>(i) < reelOptions.size(); ++i)
        positions[static_cast<size_t>(i)] = reelOptions[static_cast<size_t>(i)];
    if (count > 0)
        reels.applyLayoutReels(kReelFitMmm, records.data(), count, positions.data());
}

// Clears the same window that configureLeastZ80 offers for saving, rather than the range the base
// class would clear through nvram().
void TMMM20::clearNvram()
{
    std::memset(nvramWindow(), 0, static_cast<size_t>(nvramWindowSize()));
}

TINDER20::TINDER20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TLeastZ80(kInder20Map, fileStem, basePath, romList)
{
    board.mem = mem.data();
    board_type = 44;
}

TWHITTAKER::TWHITTAKER(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList)
    : TLeastZ80Reels(kWhittakerMap, fileStem, basePath, romList)
{
    board.mem = mem.data();
}

TTRIDENT::TTRIDENT(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TLeastZ80Reels(kTridentMap, fileStem, basePath, romList)
{
    board.mem = mem.data();
}

TCLEARTONE::TCLEARTONE(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList)
    : TLeastZ80Reels(kCleartoneMap, fileStem, basePath, romList)
{
    board.mem = mem.data();
}

// The file list holds program ROMs first and speech ROMs after them, and programRoms is the
// dividing point. With five files and a value of 2, files 0 and 1 go to the board and files 2 to 4
// are joined into speech. configureLeastZ80 sets programRoms, so it must run before this. A
// negative number counts as 0 and one that is too large as the whole list.
void TCLEARTONE::load_intelhex()
{
    const std::vector<std::string> files = ROMList ? *ROMList : std::vector<std::string>{};
    const size_t program = std::min(files.size(), static_cast<size_t>(std::max(programRoms, 0)));
    const std::vector<std::string> programFiles(files.begin(),
                                                files.begin() + static_cast<std::ptrdiff_t>(program));
    if (!loadRomImages(readRomImages(programFiles, uint64_t{map->romSize} + 1)))
        std::fprintf(stderr, "  %s: %s\n", map->system, romError.c_str());
    // Speech is replaced even when the program was refused, so the two can come from different
    // outcomes of one load.
    speech.clear();
    for (const auto& image : readRomImages(
             {files.begin() + static_cast<std::ptrdiff_t>(program), files.end()}, uint64_t{1} << 20))
        speech.insert(speech.end(), image.begin(), image.end());
}

TLeastZ80Video::TLeastZ80Video(const Z80BoardMap& m, int32_t width, int32_t height, std::string_view fileStem,
                               std::string_view basePath, std::vector<std::string>* romList)
    : TLeastZ80(m, fileStem, basePath, romList), frameWidth(width), frameHeight(height)
{
}

// Gives a fresh black picture and counts it. The pixels belong to the driver and the next call
// reuses the buffer, so a caller that wants to keep a frame must copy it.
const uint32_t* TLeastZ80Video::renderFrame()
{
    pixels.assign(static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight), kBlack);
    ++frames;
    return pixels.data();
}

TSUMMITVID::TSUMMITVID(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList)
    : TLeastZ80Video(kSummitVidMap, 240, 256, fileStem, basePath, romList)
{
    board.mem = mem.data();
}

TMARIANVID::TMARIANVID(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList)
    : TLeastZ80Video(kMarianVidMap, 256, 256, fileStem, basePath, romList)
{
    board.mem = mem.data();
}

// Fits the reels from the layout records, starting from none fitted. A skipped record leaves a gap
// instead of moving later reels down: when records 0 and 2 are usable, the mask is 5 and the
// result is 2. The result therefore cannot serve as an upper bound for reel numbers.
int fitLayoutReels(Z20Reels& reels, int most, const std::vector<Z20LayoutReel>& records,
                   const std::vector<int32_t>& reelOptions)
{
    reels.fittedMask = 0;
    reels.fitted = 0;
    const size_t count =
        std::min<size_t>(records.size(), static_cast<size_t>(std::clamp(most, 0, Z20Reels::kReels)));
    for (size_t n = 0; n < count; ++n) {
        const Z20LayoutReel& record = records[n];
        if (!record.present || record.steps <= 0)
            continue;
        Z20Reels::Reel& r = reels.r[n];
        ++reels.fitted;
        reels.fittedMask |= 1u << n;
        r.steps = record.steps;
        r.stops = record.stops;
        r.optoType = record.type;
        r.kind = record.kind;
        // A start position of -1 (or none) keeps the one the set-up leaves.
        const int32_t p = n < reelOptions.size() ? reelOptions[n] : -1;
        if (p >= 0) {
            // A start position beyond the strip wraps round. The phase is the low three bits of
            // the position and has to change with it.
            r.pos = p % r.steps;
            r.phase = r.pos & 7;
        }
        // The drawn position runs against the step position: with 200 steps, position 30 is drawn
        // at 170 and position 0 at 0. updateOpto follows once the reel's steps and position are
        // settled.
        r.dispPos = (2 * r.steps - r.pos % r.steps) % r.steps;
        reels.updateOpto(r, static_cast<int>(n));
    }
    return reels.fitted;
}

// Prints A and F apart, then the register pairs. The masks hold each field to its width, so the
// line is always 35 characters and fits the buffer.
std::string formatZ80Registers(const z80cpu& cpu)
{
    const Z80_Regs& r = cpu.regs;
    char line[64];
    std::snprintf(line, sizeof line, "%02x %02x %04x %04x %04X %04X %04X %04X", (r.AF >> 8) & 0xFF,
                  r.AF & 0xFF, r.BC & 0xFFFF, r.DE & 0xFFFF, r.HL & 0xFFFF, r.IX & 0xFFFF, r.IY & 0xFFFF,
                  r.SP & 0xFFFF);
    return line;
}

std::string formatZ80WordRegisters(const z80cpu& cpu)
{
    const Z80_Regs& r = cpu.regs;
    char line[32];
    std::snprintf(line, sizeof line, "%04X %04X %04X %04X", r.AF & 0xFFFF, r.BC & 0xFFFF, r.DE & 0xFFFF,
                  r.HL & 0xFFFF);
    return line;
}

namespace {

// The board devices the lines name but this version does not emulate read as at power-on: 0.
std::string mmmLine(TMMM20& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    char line[700];
    // The literals stand in for format fields, so format and arguments must change together: 0u
    // goes with %u, and a plain 0 with %d or %02X. The other status lines follow the same pattern.
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | irq=%u depth=%d ctc %02X/%02X/%02X/%02X vec=%02X | "
        "ram %04X | strobe=%d lampw=%u ledw=%u | reels %d %d %d %d | triac=%04X | ser bytes=%u err=%u | "
        "rom writes=%u unmapped r/w=%u/%u",
        d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.IFF1, r.IM, 0u, 0, 0, 0, 0, 0, 0, d.ramBase, 0,
        d.lamp_updates, d.led_updates, d.reels.r[0].pos, d.reels.r[1].pos, d.reels.r[2].pos, d.reels.r[3].pos,
        d.auxWord, 0u, 0u, b.romWrites, b.unmappedReads, b.unmappedWrites);
    return line;
}

std::string inderLine(TINDER20& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | irq=%u | row=%d | lampw=%u ledw=%u snw=%u | meters=%02X "
        "counted %u %u | hoppers %d/%d out %u/%u | unmapped r/w=%u/%u",
        d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.IFF1, r.IM, 0u, 0, d.lamp_updates, d.led_updates,
        d.sound_updates, d.meterBits[1], 0u, 0u, 0, 0, 0u, 0u, b.unmappedReads, b.unmappedWrites);
    return line;
}

std::string whittakerLine(TWHITTAKER& d)
{
    // The reels are printed in board record order, the reverse of the numbering that the reel
    // hooks use for this machine.
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    char line[700];
    std::snprintf(line, sizeof line,
                  "t=%.2fs PC=%04X SP=%04X %s | portA=%02X portB=%02X | reels %d %d | plays=%u payouts=%u | "
                  "unmapped r/w=%u/%u",
                  d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.HALT ? "halted" : "on", 0, 0,
                  d.reel[0].position, d.reel[1].position, 0u, 0u, b.unmappedReads, b.unmappedWrites);
    return line;
}

std::string tridentLine(TTRIDENT& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    char line[700];
    std::snprintf(line, sizeof line,
                  "t=%.2fs PC=%04X SP=%04X | irq=%u nmi=%u 9800=%02X | portA=%02X portB=%02X portC=%02X | "
                  "reels %d %d %d | out %02X %02X %02X %02X %02X %02X %02X %02X | digits %02X%02X | "
                  "paid 2p/10p/50p %u/%u/%u | 8251 tx %u | unmapped r/w=%u/%u last %04X/%04X",
                  d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, 0u, 0u, 0, 0, 0, 0, d.reel[0].position,
                  d.reel[1].position, d.third.position, 0, 0, 0, 0, 0, 0, 0, 0, d.legacyDisplay[0],
                  d.legacyDisplay[1], 0u, 0u, 0u, 0u, b.unmappedReads, b.unmappedWrites, b.lastUnmappedRead,
                  b.lastUnmappedWrite);
    return line;
}

std::string cleartoneLine(TCLEARTONE& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    const auto& g = d.legacyDisplay;
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X SP=%04X irq=%u | out %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X "
        "%02X | reels %d %d %d | digits %02X %02X %02X %02X %02X | speech cmds=%u intr=%d | paid %u/%u "
        "lost irq %u | unmapped r/w=%u/%u",
        d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, 0u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, d.reel[0].position,
        d.reel[1].position, d.third.position, g[0], g[1], g[2], g[3], g[4], 0u, 0, 0u, 0u, 0u,
        b.unmappedReads, b.unmappedWrites);
    return line;
}

std::string summitLine(TSUMMITVID& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | irqs=%u frames=%u | sound %02X (%u) out2 %02X out3 %02X "
        "| unmapped r/w=%u/%u last %04X/%04X",
        d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.IFF1, r.IM, 0u, d.frames, 0, 0u, d.outputBits[1], 0,
        b.unmappedReads, b.unmappedWrites, b.lastUnmappedRead, b.lastUnmappedWrite);
    return line;
}

std::string marianLine(TMARIANVID& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | irqs=%u frames=%u | crtc %02X %02X %02X %02X | rows "
        "%u%u%u tone %.0f lamps 65-6B %u%u%u%u%u%u%u | unmapped r/w=%u/%u last %04X/%04X",
        d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.IFF1, r.IM, 0u, d.frames, 0, 0, 0, 0, 0u, 0u, 0u, 0.0,
        0u, 0u, 0u, 0u, 0u, 0u, 0u, b.unmappedReads, b.unmappedWrites, b.lastUnmappedRead,
        b.lastUnmappedWrite);
    return line;
}

} // namespace

// Picks the line by the driver's actual type. A type not listed here gives an empty string, so a
// new machine needs its own case.
std::string leastZ80StatusLine(TLeastZ80& d)
{
    if (auto* m = dynamic_cast<TMMM20*>(&d))
        return mmmLine(*m);
    if (auto* i = dynamic_cast<TINDER20*>(&d))
        return inderLine(*i);
    if (auto* w = dynamic_cast<TWHITTAKER*>(&d))
        return whittakerLine(*w);
    if (auto* t = dynamic_cast<TTRIDENT*>(&d))
        return tridentLine(*t);
    if (auto* c = dynamic_cast<TCLEARTONE*>(&d))
        return cleartoneLine(*c);
    if (auto* s = dynamic_cast<TSUMMITVID*>(&d))
        return summitLine(*s);
    if (auto* v = dynamic_cast<TMARIANVID*>(&d))
        return marianLine(*v);
    return {};
}

namespace {

// A member the MMM and INDER drivers both have; null for the other machines.
template <class T> T* ofMmmOrInder(TLeastZ80& driver, T TMMM20::*mmm, T TINDER20::*inder)
{
    if (auto* m = dynamic_cast<TMMM20*>(&driver))
        return &(m->*mmm);
    if (auto* i = dynamic_cast<TINDER20*>(&driver))
        return &(i->*inder);
    return nullptr;
}

} // namespace

// Null means the machine has no such LED block, and configureLeastZ80 then leaves the LED hooks
// alone.
Z80LeastLeds* leastZ80Leds(TLeastZ80& driver)
{
    return ofMmmOrInder(driver, &TMMM20::leds, &TINDER20::leds);
}

// Null leaves the sound hook as the machine's own branch set it.
Z80LeastSound* leastZ80Sound(TLeastZ80& driver)
{
    return ofMmmOrInder(driver, &TMMM20::sound, &TINDER20::sound);
}

// Matches the system name exactly, including case, and hands ownership to the caller. An unknown
// name gives null, which must be checked before the machine is wired.
std::unique_ptr<TLeastZ80> makeLeastZ80(std::string_view system, std::string_view fileStem,
                                        std::string_view basePath, std::vector<std::string>* romList)
{
    if (system == "MMM")
        return std::make_unique<TMMM20>(fileStem, basePath, romList);
    if (system == "INDER")
        return std::make_unique<TINDER20>(fileStem, basePath, romList);
    if (system == "WHITTAKER")
        return std::make_unique<TWHITTAKER>(fileStem, basePath, romList);
    if (system == "TRIDENT")
        return std::make_unique<TTRIDENT>(fileStem, basePath, romList);
    if (system == "CLEARTONE")
        return std::make_unique<TCLEARTONE>(fileStem, basePath, romList);
    if (system == "SUMMITVIDEO")
        return std::make_unique<TSUMMITVID>(fileStem, basePath, romList);
    if (system == "MARIANVIDEO")
        return std::make_unique<TMARIANVID>(fileStem, basePath, romList);
    return nullptr;
}

namespace {

// A reel record's hooks: a record of no steps is no reel.
int recordSteps(const TLeastZ80::ReelRecord& r)
{
    return r.steps > 0 ? r.steps : 0;
}

int drawnFrom(const TLeastZ80::ReelRecord& r, int offset)
{
    if (r.steps <= 0)
        return -1;
    // Adding two turns before the remainder keeps ordinary positions positive: 200 steps, position
    // 30 and offset 1 give 371, drawn at 171. The second correction covers larger positions: 450
    // gives -49, which becomes 151.
    return ((2 * r.steps - r.position + offset) % r.steps + r.steps) % r.steps;
}

// An option outside the strip is ignored rather than wrapped, so the reel keeps its position. A
// record of no steps accepts nothing, since no value can be both at least 0 and below 0.
void setIfInRange(TLeastZ80::ReelRecord& r, const std::vector<int32_t>& options, size_t index)
{
    if (index < options.size() && options[index] >= 0 && options[index] < r.steps)
        r.position = options[index];
}

void wireLeds(BoardWiring& w, Z80LeastLeds& leds)
{
    w.displays.ledDigits = leds.digitWords.data();
    w.displays.digitBytes = leds.digitBytes.data();
    w.displays.digitSegmentLevels = leds.segmentLevels.data();
    w.displays.ledOn = leds.driven.data();
    w.displays.ledValue = leds.values.data();
}

void positionZeroOnly(BoardWiring& w)
{
    // These machines have no reel position to report, yet the hook is still set so that a caller
    // gets 0.
    w.reels.position = [](int) { return 0; };
}

// TRIDENT and CLEARTONE: board reels 0 and 1 and the third unit, drawn at (2 x steps - position
// + offset) mod steps.
template <class D> void wireThreeReels(BoardWiring& w, D* d, int offset)
{
    // Maps the hook's reel number to its record. Other numbers give null, which the hooks below
    // turn into position 0, steps 0 and draw position -1. The record is looked up at each call, so
    // the hooks follow the reels as they move.
    auto record = [d](int n) -> TLeastZ80::ReelRecord* {
        return n == 0 ? &d->reel[0] : n == 1 ? &d->reel[1] : n == 2 ? &d->third : nullptr;
    };
    w.reels.position = [record](int n) {
        const auto* r = record(n);
        return r ? r->position : 0;
    };
    w.reels.steps = [record](int n) {
        const auto* r = record(n);
        return r ? recordSteps(*r) : 0;
    };
    w.reels.drawPosition = [record, offset](int n) {
        const auto* r = record(n);
        return r ? drawnFrom(*r, offset) : -1;
    };
}

} // namespace

// Wires a machine in three layers: defaults shared by the family, then the branch for the actual
// type, then the LED, sound and reel settings for the types that have them. Later layers overwrite
// earlier ones, so the order matters.
BoardWiring configureLeastZ80(TLeastZ80& driver, const LeastZ80Options& o)
{
    BoardWiring w;
    w.run.clockRate = driver.map->clock;
    w.displays.lamps = &driver.lamps;
    TLeastZ80* base = &driver;
    w.outputs.aux1 = [base] { return uint32_t{base->auxWord}; };
    w.status.debug = [base] { return leastZ80StatusLine(*base); };
    w.sound.fill = &TLeastZ80::fillSilence;
    w.messages.push_back(
        std::string("the ") + driver.map->system +
        " board runs its processor and memory only; its I/O is not emulated in this version");
    if (uint8_t* n = driver.nvram()) {
        w.persistence.nvram = n;
        w.persistence.nvramLength = driver.nvramSize();
    }

    if (auto* d = dynamic_cast<TMMM20*>(&driver)) {
        w.displays.lampCount = TMMM20::kLampCount;
        if (!o.reels.empty())
            d->configureReels(o.reels, o.reelOptions);
        w.displays.lampRoute = [d](int lamp, int& reel, int& row) {
            return d->reelLampCell(lamp, reel, row);
        };
        w.persistence.ramFileTail = w.persistence.clearNvramOnFreshStart = true;
        // Replaces the range set above from nvram(): the MMM saves its window instead.
        w.persistence.nvram = d->nvramWindow();
        w.persistence.nvramLength = d->nvramWindowSize();
        w.status.line = [d] { return formatZ80Registers(d->board); };
    } else if (auto* d = dynamic_cast<TINDER20*>(&driver)) {
        w.displays.lampCount = TINDER20::kLampCount;
        w.outputs.bytes = d->meterBits.data();
        // Takes back the shared auxiliary output hook; this machine reports its meter bits through
        // bytes instead.
        w.outputs.aux1 = nullptr;
        w.persistence.ramFileTail = w.persistence.clearNvramOnFreshStart = true;
        positionZeroOnly(w);
        w.status.line = [d] { return formatZ80Registers(d->board); };
    } else if (auto* d = dynamic_cast<TWHITTAKER*>(&driver)) {
        w.displays.lampCount = TWHITTAKER::kLampCount;
        // The hooks' reel 0 is the board's record 1 and the other way round, as REEL 1 and 2 are.
        setIfInRange(d->reel[1], o.reelOptions, 0);
        setIfInRange(d->reel[0], o.reelOptions, 1);
        auto record = [d](int n) -> TLeastZ80::ReelRecord* {
            return n == 0 ? &d->reel[1] : n == 1 ? &d->reel[0] : nullptr;
        };
        w.reels.position = [record](int n) {
            const auto* r = record(n);
            return r ? r->position : 0;
        };
        w.reels.steps = [record](int n) {
            const auto* r = record(n);
            return r ? recordSteps(*r) : 0;
        };
        w.reels.drawPosition = [record](int n) {
            const auto* r = record(n);
            if (!r || r->steps <= 0)
                return -1;
            // The two reels are drawn in opposite senses. With 200 steps and both records at 30,
            // hook reel 0 is drawn at (400 - 30 + 168) mod 200 = 138 and hook reel 1 at 30.
            return n == 0 ? drawnFrom(*r, 168) : r->position;
        };
        w.run.minHold = [](int) { return 60; };
        w.status.line = [d] { return formatZ80WordRegisters(d->board); };
    } else if (auto* d = dynamic_cast<TTRIDENT*>(&driver)) {
        w.displays.lampCount = TTRIDENT::kLampCount;
        setIfInRange(d->reel[0], o.reelOptions, 0);
        setIfInRange(d->reel[1], o.reelOptions, 1);
        setIfInRange(d->third, o.reelOptions, 2);
        wireThreeReels(w, d, 1);
        w.displays.ledBlock = d->legacyDisplay.data();
        w.status.line = [d] { return formatZ80WordRegisters(d->board); };
    } else if (auto* d = dynamic_cast<TCLEARTONE*>(&driver)) {
        w.displays.lampCount = TCLEARTONE::kLampCount;
        setIfInRange(d->reel[0], o.reelOptions, 0);
        setIfInRange(d->reel[1], o.reelOptions, 1);
        setIfInRange(d->third, o.reelOptions, 2);
        wireThreeReels(w, d, 2);
        w.displays.ledBlock = d->legacyDisplay.data();
        // load_intelhex splits the file list at this number, so the wiring has to be done before
        // the ROMs are loaded.
        d->programRoms = std::min(o.romFileCount, 255);
        w.status.line = [d] { return formatZ80WordRegisters(d->board); };
    } else if (auto* v = dynamic_cast<TLeastZ80Video*>(&driver)) {
        w.displays.ledBlock = v->legacyDisplay.data();
        w.outputs.bytes = v->outputBits.data();
        positionZeroOnly(w);
        w.displays.videoFrame = [v](int& width, int& height) {
            width = v->frameWidth;
            height = v->frameHeight;
            return v->renderFrame();
        };
        // The else branch takes the remaining video machine to be SUMMITVIDEO. Another class
        // derived from TLeastZ80Video would get its lamp count and lose its sound hook.
        if (auto* m = dynamic_cast<TMARIANVID*>(v)) {
            w.displays.lampCount = TMARIANVID::kLampCount;
            m->buster = o.variant == "buster";
            m->setSampleRate(o.outputRate);
            m->soundManager = o.soundManager;
        } else {
            w.displays.lampCount = TSUMMITVID::kLampCount;
            w.sound.fill = nullptr; // the board has no sound wiring
        }
    }
    if (Z80LeastLeds* leds = leastZ80Leds(driver))
        wireLeds(w, *leds);
    // Comes after the type branches so that it replaces the silent default for the MMM and INDER.
    // The time is read from cycles64 at each call, not fixed when the machine is wired.
    if (Z80LeastSound* sound = leastZ80Sound(driver))
        w.sound.fill = [sound, base](int16_t* out, int count) { sound->mix(out, count, base->cycles64); };
    if (auto* r = dynamic_cast<TLeastZ80Reels*>(&driver)) {
        r->money = o.money;
        r->setSampleRate(o.outputRate);
        r->soundManager = o.soundManager;
    }
    TLeastZ80* stepper = &driver;
    // The hook drops the cycle count that step returns; a caller measures time from the driver's
    // counters.
    w.run.step = [stepper] { stepper->step(); };
    return w;
}
