/*
 * Runs an MPU4 board and a 68000 plasma board as one machine. The interleave alternates their
 * steps by cycle budgets; the boards meet in the serial controller, which the MPU4 board reaches
 * through a pointer, and in a reset request that the 68000 side carries out on its next step.
 * Bytes sent on channel B fill a frame, and changed frames enter a ring that popFrame empties.
 * ROMs are loaded before hard_reset starts both processors, and the wiring function replaces the
 * board's own step with the interleaved one.
 */
#include "drivers/tmpu4plasma.h"

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "base/textformat.h"
#include "devices/coinentry.h"
#include "drivers/mpu4rom.h"
#include "drivers/powerfail.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

const vorn::DiagSwitch kPlasmaLog("TAMB_PLASMA_LOG", vorn::EnvMeaning::Set);
// The serial controller answers byte accesses in the top 256 bytes of the address space; the
// 68000's 24 address lines see them at 0xFFFF00.
constexpr uint32_t kSccBase = 0xFFFF00;
// A byte read here returns 0 without counting as unmapped (the program polls it).
constexpr uint32_t kQuietByte = 0x3FFFFF;
// Opto windows of the plasma machine's reel types 1-6; any other type takes the last row.
constexpr int32_t kOptoWindows[7][2] = {{92, 4}, {4, 12}, {92, 3}, {93, 2}, {95, 1}, {0, 5}, {94, 2}};

// Drops the top eight address bits, so 0xFFFFFF05 and 0x00FFFF05 reach the same place.
uint32_t bus24(uint32_t address)
{
    return address & 0xFFFFFF;
}

} // namespace

PLASMA68K::PLASMA68K() : rom(kRomSize, 0), ram(kRamSize, 0) {}

// Sets offset only when it returns true; callers must not use it otherwise.
bool PLASMA68K::inRam(uint32_t address, uint32_t& offset) const
{
    if (address < kRamBase || address >= kRamBase + kRamSize)
        return false;
    offset = address - kRamBase;
    return true;
}

void PLASMA68K::unmappedRead(const char* size, uint32_t address)
{
    ++unmappedReads;
    if (kPlasmaLog.on())
        std::fprintf(stderr, "[PLASMA] Read (%s) from %08x @ %08x\n", size, address, m68k_cpu.ppc);
}

void PLASMA68K::unmappedWrite(const char* size, uint32_t value, uint32_t address)
{
    ++unmappedWrites;
    if (kPlasmaLog.on()) {
        // The first letter of the size name picks the printed width: two hex digits for BYTE, four
        // for WORD, eight for DWORD.
        const int digits = size[0] == 'B' ? 2 : size[0] == 'W' ? 4 : 8;
        std::fprintf(stderr, "[PLASMA] Write (%s) %0*x to %08x @ %08x\n", size, digits, value, address,
                     m68k_cpu.ppc);
    }
}

uint8_t PLASMA68K::readByte(uint32_t address, bool data)
{
    address = bus24(address);
    if (address < kRomSize)
        return rom[address];
    uint32_t offset = 0;
    if (inRam(address, offset))
        return ram[offset];
    // Program fetches see only ROM and RAM. Elsewhere they give 0 without reading the serial
    // controller, where a read could change its state, and without counting as unmapped.
    if (!data)
        return 0;
    if (address == kQuietByte)
        return 0;
    // Address bits 1-3 choose the controller's register, so 0xFFFF02 and 0xFFFF03 both give 1, and
    // the eight choices repeat every 16 bytes.
    if (address >= kSccBase)
        return scc.read(static_cast<int>((address >> 1) & 7));
    ++unmappedReads;
    if (kPlasmaLog.on())
        std::fprintf(stderr, "[PLASMA] Read (BYTE) 00 from ??? %08x @ %08x\n", address, m68k_cpu.ppc);
    return 0;
}

uint8_t PLASMA68K::busReadProgram8(uint32_t address, uint32_t)
{
    return readByte(address, false);
}

uint16_t PLASMA68K::busReadProgram16(uint32_t address, uint32_t)
{
    // The 68000 is big-endian: the byte at the lower address is the high half. Each byte is
    // decoded on its own, so a fetch may cross the end of ROM or RAM and gets 0 for the part
    // outside.
    return static_cast<uint16_t>(readByte(address, false) << 8 | readByte(address + 1, false));
}

uint32_t PLASMA68K::busReadProgram32(uint32_t address, uint32_t cs)
{
    return uint32_t{busReadProgram16(address, cs)} << 16 | busReadProgram16(address + 2, cs);
}

uint16_t PLASMA68K::busReadOpcode16(uint32_t address, uint32_t cs)
{
    return busReadProgram16(address, cs);
}

// The watch hook is told after the read, with the value the processor receives, while the write
// functions report before they store.
uint8_t PLASMA68K::busReadData8(uint32_t address, uint32_t)
{
    const uint8_t v = readByte(address, true);
    vorn::busWatchRead(1, 1, bus24(address), v, m68k_cpu.ppc);
    return v;
}

uint16_t PLASMA68K::busReadData16(uint32_t address, uint32_t)
{
    const uint32_t a = bus24(address);
    uint16_t v = 0;
    uint32_t offset = 0;
    // The bound is one short of the ROM size so that both bytes lie inside; a word at 0x3FFFF
    // falls through to the unmapped case.
    if (a < kRomSize - 1)
        v = static_cast<uint16_t>(rom[a] << 8 | rom[a + 1]);
    else if (inRam(a, offset))
        v = static_cast<uint16_t>(ram[offset] << 8 | (offset + 1 < kRamSize ? ram[offset + 1] : 0));
    else
        unmappedRead("WORD", a);
    vorn::busWatchRead(1, 2, a, v, m68k_cpu.ppc);
    return v;
}

uint32_t PLASMA68K::busReadData32(uint32_t address, uint32_t)
{
    const uint32_t a = bus24(address);
    uint32_t v = 0;
    uint32_t offset = 0;
    if (a < kRomSize - 3) {
        v = uint32_t{rom[a]} << 24 | uint32_t{rom[a + 1]} << 16 | uint32_t{rom[a + 2]} << 8 | rom[a + 3];
    } else if (inRam(a, offset)) {
        // Bytes are shifted in from the lowest address up, and those past the end of RAM read as
        // 0. A read two bytes before the end yields those two bytes in the high half and zeros in
        // the low half.
        for (uint32_t i = 0; i < 4; ++i)
            v = v << 8 | (offset + i < kRamSize ? ram[offset + i] : 0u);
    } else {
        unmappedRead("DWORD", a);
    }
    vorn::busWatchRead(1, 4, a, v, m68k_cpu.ppc);
    return v;
}

void PLASMA68K::busWrite8(uint32_t address, uint8_t value, uint32_t)
{
    const uint32_t a = bus24(address);
    vorn::busWatchWrite(1, 1, a, value, m68k_cpu.ppc);
    uint32_t offset = 0;
    // ROM is not writable: an address there matches neither RAM nor the controller and ends as a
    // counted unmapped write.
    if (inRam(a, offset))
        ram[offset] = value;
    else if (a >= kSccBase)
        scc.write(static_cast<int>((a >> 1) & 7), value);
    else
        unmappedWrite("BYTE", value, a);
}

void PLASMA68K::busWrite16(uint32_t address, uint16_t value, uint32_t)
{
    const uint32_t a = bus24(address);
    vorn::busWatchWrite(1, 2, a, value, m68k_cpu.ppc);
    uint32_t offset = 0;
    // As with word reads, only RAM takes word writes; the serial controller is not reached from
    // here.
    if (!inRam(a, offset)) {
        unmappedWrite("WORD", value, a);
        return;
    }
    // Bytes past the end of RAM are not written.
    ram[offset] = static_cast<uint8_t>(value >> 8);
    if (offset + 1 < kRamSize)
        ram[offset + 1] = static_cast<uint8_t>(value);
    else
        ram[offset] = static_cast<uint8_t>(value);
}

void PLASMA68K::busWrite32(uint32_t address, uint32_t value, uint32_t)
{
    const uint32_t a = bus24(address);
    vorn::busWatchWrite(1, 4, a, value, m68k_cpu.ppc);
    uint32_t offset = 0;
    if (!inRam(a, offset)) {
        unmappedWrite("DWORD", value, a);
        return;
    }
    // Stores the high byte first and stops at the end of RAM. Writing 0x11223344 two bytes before
    // the end leaves 0x11 and 0x22 and drops the rest.
    for (uint32_t i = 0; i < 4 && offset + i < kRamSize; ++i)
        ram[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Leaves the unmapped counters and the bus watch alone, so inspecting memory does not disturb the
// diagnostics.
uint8_t PLASMA68K::peek8(uint32_t address)
{
    const uint32_t a = bus24(address);
    uint32_t offset = 0;
    if (a < kRomSize)
        return rom[a];
    return inRam(a, offset) ? ram[offset] : 0;
}

// Equal read and write positions mean an empty ring, so at most 15 of the 16 slots can hold unread
// frames. With read at 0 and write at 15, storing a frame moves write to 0; read must then move to
// 1, or all the waiting frames would seem to be gone.
void PLASMA68K::queueFrame()
{
    ring[ringWrite] = frame;
    ringWrite = (ringWrite + 1) % kRing;
    ++frames;
    if (ringWrite == ringRead) {
        // The queue has lapped its reader: the oldest unread frame gives way, so the fifteen
        // newest stay readable.
        ringRead = (ringRead + 1) % kRing;
        ++queueFull;
        if (kPlasmaLog.on())
            std::fprintf(stderr, "[PLASMA] Plasma Queue Full\n");
    }
}

void PLASMA68K::receiveDisplayByte(uint8_t byte)
{
    // Counted before the frame position is checked, so bytes arriving after a complete frame still
    // use up the row. The 17th byte and later ones are dropped without moving framePos.
    if (++rowCount > kRowBytes)
        return; // a row holds 16 bytes: the rest waits for channel B's DTR to rise again
    // A position of -1 means the frame is complete; more bytes are ignored until channel A's DTR
    // drops to 0 and sets the position back to 511.
    if (framePos < 0)
        return;
    uint8_t& slot = frame[static_cast<size_t>(framePos)];
    // The frame buffer is not cleared between frames, so each byte is compared with the one the
    // previous frame left in that place. A frame identical to the last is therefore not queued
    // again.
    if (slot != byte) {
        slot = byte;
        frameChanged = true;
    }
    // Index 0 is the last byte of a frame, after 32 rows of 16. If a frame is restarted early,
    // frameChanged stays set, and the next one to reach index 0 is queued even if its own bytes
    // changed nothing.
    if (framePos == 0 && frameChanged) {
        queueFrame();
        frameChanged = false;
    }
    --framePos;
}

// Copies 512 bytes, so the caller's buffer must have room for them all. When the ring is empty the
// buffer is left as it was.
bool PLASMA68K::popFrame(uint8_t* out512)
{
    if (ringRead == ringWrite)
        return false;
    std::copy(ring[ringRead].begin(), ring[ringRead].end(), out512);
    ringRead = (ringRead + 1) % kRing;
    return true;
}

void PLASMA68K::reset()
{
    setCpuType(1);
    mc68000::reset();
    // Clearing the frame also resets what later bytes are compared with: an all-zero frame sent
    // right after a reset counts as unchanged and is not queued.
    frame.fill(0);
    framePos = kFrameBytes - 1;
    rowCount = 0;
    frameChanged = false;
    // Every reset shows one blank frame.
    ring[ringWrite] = frame;
    ringWrite = (ringWrite + 1) % kRing;
    ++frames;
    scc.boardReset();
}

int32_t PLASMA68K::step()
{
    int32_t cycles = 0;
    // A reset asked for by the MPU4 board is carried out here, between two instructions. The flag
    // is cleared first, so one request gives one reset, and the step is charged a single cycle.
    if (sys && sys->resetReq) {
        sys->resetReq = false;
        reset();
        cycles = 1;
    } else if (m68k_cpu.stopped) {
        // A stopped processor still uses up time, 20 cycles a step, so the serial controller keeps
        // being clocked and can raise the interrupt that wakes it.
        cycles = kStoppedCycles;
    } else {
        cycles = static_cast<int32_t>(execute());
    }
    // The controller is clocked by the cycles just spent, in all three cases above, so its timing
    // follows the 68000's and its interrupt is raised between steps.
    if (scc.clock(cycles)) {
        raiseInterrupt(kSccLevel, kSccVector);
        ++sccIrqs;
    }
    return cycles;
}

TMPU4PLASMA::TMPU4PLASMA(std::string_view fileStem, std::string_view basePath,
                         std::vector<std::string>* romList, std::vector<std::string> plasmaRomList)
    : TSystem(fileStem, basePath, romList), plasmaRoms(std::move(plasmaRomList))
{
    board_type = 32;
    // From here on the two boards, the hooks and this object hold raw pointers to one another, so
    // the machine must not be moved or copied once built.
    plasma.sys = this;
    master.wire(this);
    master.seg7 = seg7.digits.data();
    master.meterOut = &meter.state;
    master.triacOut = &triac.value;
    master.plasma = 1;
    master.plasmaScc = &plasma.scc;
    // Only leaves a request; the 68000 is not reset in the middle of the MPU4 board's instruction
    // but at its own next step.
    master.plasmaReset = [this] { resetReq = true; };
    PLASMA68K* p = &plasma;
    // Channel A's DTR going to 0 starts a new frame at index 511, and channel B's going to 1 opens
    // a new row of 16 bytes. The other levels do nothing.
    plasma.scc.dtrA = [p](int level) {
        if (level == 0)
            p->framePos = PLASMA68K::kFrameBytes - 1;
    };
    plasma.scc.dtrB = [p](int level) {
        if (level == 1)
            p->rowCount = 0;
    };
    plasma.scc.txB = [p](uint8_t byte) { p->receiveDisplayByte(byte); };
    // The log hook is installed only if the switch is on at construction. Kind 'T' on channel B,
    // the channel that carries the display bytes, is left out.
    if (kPlasmaLog.on()) {
        plasma.scc.log = [this](char kind, int channel, int reg, uint8_t value) {
            if (kind == 'T' && channel == Z20Scc8530::kChannelB)
                return;
            std::fprintf(stderr, "[SCC] t=%.4f %c ch%c r%d %02X @ %06X\n",
                         static_cast<double>(Total_cycles) / MPU4_20::kClock, kind, channel == 0 ? 'A' : 'B',
                         reg, value, plasma.m68k_cpu.ppc);
        };
    }
    Suspended = false;
}

TMPU4PLASMA::~TMPU4PLASMA()
{
    master.plasmaScc = nullptr;
}

int32_t TMPU4PLASMA::step()
{
    // A board step that reports no cycles is charged as one, so the MPU4 side always moves
    // forward. The periods of 17200 and 98304 cycles give the 68000 about 5.7 cycles for each one
    // of the 6809.
    return kInterleave.step(
        dbgGate, budgetM, budgetP, timeM, timeP, [this] { return std::max(master.step(), int32_t{1}); },
        [this] { return plasma.step(); }, [this] { ++Total_cycles; });
}

void TMPU4PLASMA::run()
{
    while (!Terminated)
        step();
}

void TMPU4PLASMA::hard_reset()
{
    // The pending request is dropped after the 68000 has been reset, or its first step would reset
    // it again. Budgets and times return to zero together, so both processors start level.
    plasma.reset();
    resetReq = false;
    budgetM = budgetP = 0;
    timeM = timeP = 0;
    master.reset();
}

void TMPU4PLASMA::load_intelhex()
{
    // A missing list is treated as an empty one. The result is not passed on, so failures show
    // only in messages.
    loadRoms(ROMList ? *ROMList : std::vector<std::string>{});
}

bool TMPU4PLASMA::loadRoms(const std::vector<std::string>& mpu4Roms)
{
    messages.clear();
    std::vector<std::string> mpu4Messages;
    master.loadRomFiles(mpu4Roms, &mpu4Messages);
    // The image must be complete before it is descrambled, and the RAM area is zeroed only after
    // that, so those zeros are not themselves put through the descrambling.
    mpu4Descramble(master.memory, master.scramble);
    for (const std::string& m : mpu4Messages)
        messages.push_back("MPU4 ROM: " + m);
    // The plasma machine's MPU4 image starts with 2 KiB the board's RAM covers.
    std::fill_n(master.memory.begin(), MPU4_20::kRamSize, uint8_t{0});

    std::vector<std::vector<uint8_t>> images;
    bool missing = false;
    uint64_t total = 0;
    for (const std::string& path : plasmaRoms) {
        std::vector<uint8_t> data;
        uint64_t size = 0;
        std::string problem;
        const std::string name = vorn::printable(vorn::fileNameOf(path));
        if (!vorn::readFileHead(path, PLASMA68K::kRomSize + 1, data, size, &problem)) {
            messages.push_back(vorn::formatText("plasma ROM \"%s\" %s; its bytes stay 0xFF", name.c_str(),
                                                problem.empty() ? "cannot be read" : problem.c_str()));
            missing = true;
            // An empty image keeps the unreadable file's place in the list. Without it later files
            // would move up one, and even and odd bytes would change sides.
            images.emplace_back();
            continue;
        }
        total += size;
        if (size > PLASMA68K::kRomSize)
            messages.push_back(vorn::formatText("plasma ROM \"%s\" holds %" PRIu64
                                                " bytes; what lies past the 256 KiB ROM is not loaded",
                                                name.c_str(), size));
        images.push_back(std::move(data));
    }
    placePlasmaRoms(images, missing);
    if (kPlasmaLog.on())
        std::fprintf(stderr, "[PLASMA] %d plasma ROM file(s), %ld bytes; MPU4 ROM %u bytes\n",
                     static_cast<int>(plasmaRoms.size()), static_cast<long>(total), master.romSize);
    // False means at least one plasma file could not be read; the others have still been placed.
    return !missing;
}

void TMPU4PLASMA::placePlasmaRoms(const std::vector<std::vector<uint8_t>>& images, bool)
{
    std::vector<uint8_t>& rom = plasma.rom;
    // Filling with 0xFF first gives each byte that no image reaches that value, including the
    // places of missing files.
    std::fill(rom.begin(), rom.end(), uint8_t{0xFF});
    // A single image is taken as already in order and copied straight in, cut off at the ROM size.
    if (images.size() == 1) {
        std::copy_n(images[0].begin(), std::min<size_t>(images[0].size(), rom.size()), rom.begin());
        return;
    }
    // Byte-interleaved pairs: file k's byte i at 2i + (k AND 1), each pair 2S on from the last.
    uint64_t pairSize = 0;
    // The first image that is not empty sets the step for all pairs, so a missing first file does
    // not collapse the layout.
    for (const auto& image : images)
        if (!image.empty()) {
            pairSize = image.size();
            break;
        }
    for (size_t k = 0; k < images.size(); ++k) {
        const std::vector<uint8_t>& image = images[k];
        if (!image.empty() && image.size() != pairSize)
            messages.push_back(vorn::formatText("plasma ROM %zu holds %zu bytes, its pair %" PRIu64
                                                "; the pair is interleaved as far as each reaches",
                                                k + 1, image.size(), pairSize));
        // With 64 KiB images, file 0 fills the even and file 1 the odd bytes from 0, and files 2
        // and 3 do the same from 0x20000. Byte 5 of file 3 goes to 10 + 1 + 0x20000, or 0x2000B.
        const uint64_t base = (k & 1) + (k / 2) * 2 * pairSize;
        for (size_t i = 0; i < image.size(); ++i) {
            const uint64_t at = 2 * uint64_t{i} + base;
            // The target only grows with i, so the first one past the ROM ends this image.
            if (at >= rom.size())
                break;
            rom[at] = image[i];
        }
    }
}

void TMPU4PLASMA::configureReels(const std::vector<Mpu4ReelSpec>& reels)
{
    applyMpu4ReelSpecs(
        master.reels, reels,
        [](int type, int32_t& start, int32_t& end) {
            // Types 1 to 6 index the table directly, and any other type uses row 0. Type 3 gets 93
            // and 2; type 9 gets 92 and 4.
            const int w = type >= 1 && type <= 6 ? type : 0;
            start = kOptoWindows[w][0];
            end = kOptoWindows[w][1];
        },
        false);
}

uint8_t TMPU4PLASMA::peekByte(uint32_t address)
{
    // Only the low 16 address bits count, and the byte comes from the ROM page selected at this
    // moment, so the same address can give different values as the page changes.
    return master.peek(static_cast<uint16_t>(address), master.page);
}

void TMPU4PLASMA::pokeByte(uint32_t address, uint8_t value)
{
    master.poke(static_cast<uint16_t>(address), value);
}

int TMPU4PLASMA::disassemble(uint32_t address, char* text, int size)
{
    return mpu4Disassemble(master, address, text, size);
}

void TMPU4PLASMA::clearNvram()
{
    // Clears the RAM of both boards: the first 2 KiB of the MPU4 board's memory and the whole 1
    // MiB of the 68000's.
    std::fill_n(master.memory.begin(), MPU4_20::kRamSize, uint8_t{0});
    std::fill(plasma.ram.begin(), plasma.ram.end(), uint8_t{0});
}

bool TMPU4PLASMA::reelLampCell(int lamp, int& reel, int& row)
{
    return mpu4ReelLampCell(lamp, reel, row);
}

std::string TMPU4PLASMA::statusLine() const
{
    const MPU4_20& b = master;
    const PLASMA68K& p = plasma;
    const auto& r = p.m68k_cpu;
    const Z20Scc8530::Chan& a = p.scc.ch[Z20Scc8530::kChannelA];
    const Z20Scc8530::Chan& c = p.scc.ch[Z20Scc8530::kChannelB];
    const Z20Reels& reels = b.reels;
    // The arguments must follow the format's fields in order and type. The interrupt mask sits in
    // bits 8-10 of the 68000's status register, so shifting by 8 prints it as 0-7; the time
    // constant is printed with its high byte, register 13, first.
    return vorn::formatText(
        "t=%.2fs PC=%04X page=%d | 68K PC=%06X SP=%08X SR-mask=%u stop=%d | SCC A wr1=%02X wr4=%02X wr5=%02X "
        "wr9=%02X wr11=%02X wr14=%02X rr0=%02X rx=%d tx=%d | B wr1=%02X wr4=%02X wr5=%02X wr11=%02X "
        "wr14=%02X "
        "tc=%02X%02X shift=%d rr0=%02X | irqs %u | frames %u full %u | link bit %d | reels %d %d %d %d %d %d "
        "optos=%X fitted=%X | meters=%X triacs=%X | unmapped 6809 %ld/%ld 68K %u/%u | ay r7=%02X v=%02X %02X "
        "%02X lvl=%d snd=%d ym 20-28 %02X %02X %02X %02X %02X %02X %02X %02X %02X out %d",
        static_cast<double>(b.cycles64) / MPU4_20::kClock, b.pc & 0xFFFF, b.page, r.pc & 0xFFFFFF, r.ar[7],
        r.int_mask >> 8, r.stopped ? 1 : 0, a.wr[1], a.wr[4], a.wr[5], a.wr[9], a.wr[11], a.wr[14], a.rr[0],
        a.rxCount, a.txBits, c.wr[1], c.wr[4], c.wr[5], c.wr[11], c.wr[14], c.wr[13], c.wr[12], c.shift,
        c.rr[0], p.sccIrqs, p.frames, p.queueFull, b.ic3.cb2, reels.r[0].pos, reels.r[1].pos, reels.r[2].pos,
        reels.r[3].pos, reels.r[4].pos, reels.r[5].pos, static_cast<unsigned>(reels.optos), reels.fittedMask,
        static_cast<unsigned>(meter.state), static_cast<unsigned>(triac.value),
        static_cast<long>(b.unmappedReads), static_cast<long>(b.unmappedWrites), p.unmappedReads,
        p.unmappedWrites, b.ay.reg[7], b.ay.reg[8], b.ay.reg[9], b.ay.reg[10], b.ay.level, b.soundType,
        b.ym.reg[0x20], b.ym.reg[0x21], b.ym.reg[0x22], b.ym.reg[0x23], b.ym.reg[0x24], b.ym.reg[0x25],
        b.ym.reg[0x26], b.ym.reg[0x27], b.ym.reg[0x28], b.ym.out);
}

std::string mpu4PlasmaTagLine(const TMPU4PLASMA& driver)
{
    const MPU4_20& b = driver.master;
    return vorn::formatText(
        "  z20 MPU4 Plasma master tags: MPU4Type(40) %d Reel %d Hopper %d LED %d Extender %d Sound %d LVD %d "
        "AuxInvert %d DoorInvert %d Page(59) %d NoSense(72) %d NoPcKey(82) %d Scramble(83) %d "
        "AlphaSwap(112) %d AyBus2(128) %d NoVolPot(138) %d Protocol %d; plasma ROM files %d\n",
        0, b.reelType, b.hopperType, b.ledType, b.extenderType, b.soundType, b.lvdType, b.auxInvert,
        b.doorInvert, b.pageCfg, b.noSense, b.noPcKey, b.scramble, b.alphaSwap, b.ayBus2, b.noVolPot,
        b.protocol, static_cast<int>(driver.plasmaRoms.size()));
}

BoardWiring configureMpu4Plasma(TMPU4PLASMA& driver, const Mpu4Options& options)
{
    // Works on a copy, so the caller's options stay intact. Tag printing is turned off in it
    // because this function prints its own line further down.
    Mpu4Options main = options;
    main.printTags = false;
    // The layout's reels go through the plasma machine's own opto windows.
    main.reelSetup = {};
    main.reels.clear();
    BoardWiring w =
        configureMpu4Board(driver.master, driver, driver.seg7, driver.meter, driver.triac, main, {});
    // Done after the board has been configured, so these opto windows are the ones that remain. An
    // empty list leaves the reels as the board's configuration set them.
    if (!options.reels.empty())
        driver.configureReels(options.reels);
    if (options.printTags) {
        std::fputs(mpu4PlasmaTagLine(driver).c_str(), stderr);
        std::fflush(stderr);
    }
    // The coin mech is optional; when present, its settings replace whatever the board's
    // configuration gave it.
    if (options.coinMech) {
        Z20CoinMech& mech = *options.coinMech;
        mech.position = 5;
        mech.length = 105;
        mech.clearAt = 5;
        mech.post = 0;
    }
    TMPU4PLASMA* d = &driver;
    // The board's own step would leave the 68000 standing still, so the hook goes through the
    // driver. The batch hook is emptied, which leaves this one to advance the machine. The driver
    // must outlive the wiring.
    w.run.step = [d] { d->step(); };
    w.run.batch = {};
    // The mains sense is held on the MPU4 board only, but the steps taken meanwhile run both
    // processors.
    w.persistence.powerDown = [d] {
        return runPowerFail(
            *d, MPU4_20::kClock, [d] { d->master.holdMainsSense(); }, [d] { d->step(); });
    };
    // The register line is the loader's (formatM6809Registers); this is the board's state line.
    w.status.debug = [d] { return d->statusLine(); };
    return w;
}
