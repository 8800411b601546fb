// The platform rows of the debug targets and the shared builders they use.
#include "debugger/core/hosttargets.h"

#include <algorithm>
#include <cstdio>

#include "base/tsystem.h"
#include "debugger/core/registers.h"
#include "drivers/acez80.h"
#include "drivers/leastz80.h"
#include "drivers/m1a.h"
#include "drivers/m1adot20.h"
#include "drivers/mach2000.h"
#include "drivers/mpu3.h"
#include "drivers/mpu4.h"
#include "drivers/peekcpu.h"
#include "drivers/pluto5.h"
#include "drivers/space.h"
#include "drivers/tblackbox20.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/telectro20.h"
#include "drivers/tguab.h"
#include "drivers/tigtsplus.h"
#include "drivers/timpact.h"
#include "drivers/tm1a.h"
#include "drivers/tm1video.h"
#include "drivers/tmaygaym2.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"
#include "drivers/tmpu4.h"
#include "drivers/tmpu4classic.h"
#include "drivers/tmpu4plasma.h"
#include "drivers/tmpu4vid.h"
#include "drivers/tmpu5.h"
#include "drivers/tmpu6.h"
#include "drivers/tmpu6_20.h"
#include "drivers/tphoenix.h"
#include "drivers/tpluto6.h"
#include "drivers/tscorpion1.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2classic.h"
#include "drivers/tscorpion2v.h"
#include "drivers/tscorpion4.h"
#include "drivers/tscorpion5.h"
#include "drivers/tspace20.h"
#include "drivers/tsys1_20.h"
#include "drivers/tsys5.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "drivers/tsysa1.h"
#include "em/model/emmodel.h"
#include "machine/host/machinehost.h"

namespace debugger {

void initTarget(DebugTarget& t, int kind, std::function<uint32_t()> pc, std::function<int(uint32_t)> readByte,
                uint64_t size)
{
    t = DebugTarget{};
    t.kind = kind;
    t.pc = std::move(pc);
    if (readByte)
        t.read = [readByte = std::move(readByte)](uint32_t address, int, int) { return readByte(address); };
    t.spaceSize = [size](int) { return size; };
}

void driverHooks(DebugTarget& t, TSystem* driver, std::function<void()> initPods)
{
    t.write = [driver](uint32_t address, uint8_t value, int) { driver->pokeByte(address, value); };
    t.disassemble = [driver](uint32_t address, std::string& text) {
        char line[kDisassemblyMax + 1] = {};
        const int n = driver->disassemble(address, line, static_cast<int>(sizeof line));
        text = line;
        return n;
    };
    t.reset = [driver, initPods = std::move(initPods)] {
        if (initPods)
            initPods();
        driver->hard_reset();
    };
}

Disassembler bankedDisassembler(Disassembler inner, std::function<int()> page)
{
    return [inner = std::move(inner), page = std::move(page)](uint32_t address, std::string& text) {
        text.clear();
        const int n = inner(address, text);
        prefixPage(static_cast<uint32_t>(page()), n, text);
        return n;
    };
}

void stackFromSp(DebugTarget& t, std::function<uint32_t()> sp, uint64_t limit)
{
    t.stackRange = [sp = std::move(sp), limit](uint32_t& from, uint32_t& to) {
        from = sp();
        to = static_cast<uint32_t>(std::min<uint64_t>(limit, uint64_t{from} + 128));
        return true;
    };
}

namespace {

// MPU4: the 6809 with its banked ROM, seen as the board's memory array without the bus's side
// effects.
DebugTarget mpu4Target(MPU4_20& b, TSystem& d, std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, 2, [&b] { return b.pc & 0xFFFFu; }, {}, 0x10000);
    driverHooks(t, &d, std::move(initPods));
    t.page = [&b] { return static_cast<int>(b.page); };
    t.read = [&b](uint32_t address, int, int page) -> int {
        if (address > 0xFFFF)
            return -1;
        // An expansion board on the bus (the Dealem video RAM) answers first, without side effects.
        if (b.ext && address >= MPU4_20::kRamSize) {
            const int32_t v = b.ext->peek(static_cast<uint16_t>(address));
            if (v >= 0)
                return v;
        }
        size_t index;
        if (b.videoMode == 1 && address >= 0x4000 && address < 0xC000)
            index = MPU4_20::kVram - 0x4000 + address;
        else if (address >= 0x1000)
            index = ((static_cast<uint32_t>(page < 0 ? b.page : page & 0xFF) << 16) + address) & b.addrMask;
        else if (address >= MPU4_20::kRamSize)
            return -1;
        else
            index = address;
        // The ROM mask follows the image's size, not the array's: never read past the array.
        return index < b.memory.size() ? b.memory[index] : -1;
    };
    t.write = [&b](uint32_t address, uint8_t value, int) {
        address &= 0xFFFF;
        const auto a16 = static_cast<uint16_t>(address);
        if (b.ext && address >= 0x1000 && b.ext->peek(a16) >= 0 && b.ext->write(a16, value))
            return;
        if (address < MPU4_20::kRamSize) {
            if (address < b.memory.size())
                b.memory[address] = value;
            return;
        }
        if (address < 0x1000)
            return;
        const uint32_t index = (uint32_t{b.page} << 16) + address;
        if (index < MPU4_20::kMemorySize && index < b.memory.size())
            b.memory[index] = value;
    };
    t.spaceSize = [](int space) -> uint64_t {
        return space == 0 || space == 1 ? 0x10000 : space == 2 ? 2048 : 0;
    };
    t.stackRange = [&b](uint32_t& from, uint32_t& to) {
        from = b.s & 0xFFFF;
        to = 0x2000;
        return true;
    };
    t.disassemble = bankedDisassembler(t.disassemble, t.page);
    t.reset = [&b] { b.reset(); };
    m6809Registers(
        t, &b, true, [&b] { return static_cast<int>(b.page); },
        [&b](int v) { b.page = static_cast<uint8_t>(v); });
    return t;
}

// MPU4 video board: its 68000 over the video ROM image, the work RAM and the character RAM, seen
// without the bus's side effects; writes go through the board's byte write.
DebugTarget mpu4VideoTarget(MPU4VID_68K& v)
{
    DebugTarget t;
    initTarget(
        t, 11, [&v] { return v.m68k_cpu.pc; },
        [&v](uint32_t a) -> int {
            if (a < MPU4VID_68K::kRomSize)
                return v.mem.vidrom[a];
            if (a >= 0x800000 && a < 0x820000)
                return v.mem.ram[MPU4VID_68K::kWorkRam + (a - 0x800000)];
            if (a >= 0xC00000 && a < 0xC20000)
                return v.mem.ram[MPU4VID_68K::kCharRam + (a - 0xC00000)];
            return -1;
        },
        0x1000000);
    t.write = [&v](uint32_t address, uint8_t value, int) { v.writeByte(address, value); };
    t.disassemble = [&v](uint32_t address, std::string& text) {
        return static_cast<int>(v.disassemble(address, text));
    };
    t.reset = [&v] { v.resetBoard(); };
    stackFromSp(
        t, [&v] { return v.m68k_cpu.ar[7]; }, 0x1000000);
    m68kRegisters(t, &v, kM68000, true);
    return t;
}

// The plasma board's 68000 of the MPU4 plasma machine: ROM and RAM, space 2 the RAM alone; the
// serial controller is never read by the debugger.
DebugTarget plasmaTarget(PLASMA68K& p)
{
    DebugTarget t;
    initTarget(
        t, 32, [&p] { return p.m68k_cpu.pc; }, {}, 0);
    t.read = [&p](uint32_t a, int space, int) -> int {
        if (space == 2)
            return a < PLASMA68K::kRamSize ? p.ram[a] : -1;
        if (a < PLASMA68K::kRomSize)
            return p.rom[a];
        if (a >= PLASMA68K::kRamBase && a < PLASMA68K::kRamBase + PLASMA68K::kRamSize)
            return p.ram[a - PLASMA68K::kRamBase];
        return a >= 0xFFFFFF00u ? -1 : 0;
    };
    t.write = [&p](uint32_t address, uint8_t value, int) { p.busWrite8(address, value, 0); };
    t.spaceSize = [](int space) -> uint64_t {
        return space == 0 || space == 1 ? PLASMA68K::kRomSize : space == 2 ? PLASMA68K::kRamSize : 0;
    };
    t.disassemble = [&p](uint32_t address, std::string& text) {
        return static_cast<int>(p.disassemble(address, text));
    };
    t.reset = [&p] { p.reset(); };
    stackFromSp(
        t, [&p] { return p.m68k_cpu.ar[7]; }, 0x100000000ull);
    m68kRegisters(t, &p, kM68000, true);
    t.traceRegisters = {21, 9, 10, 11};
    t.formatTrace = [](const uint32_t* v, std::string& text) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "   %08x %08x %08x %08x", v[0], v[1], v[2], v[3]);
        text += buf;
    };
    return t;
}

// M1A main processor: the 6809 seen through the driver's peek, with its ROM page select.
DebugTarget m1aMainTarget(TM1A& d, std::function<void()> initPods)
{
    M1A& b = d.board;
    DebugTarget t;
    initTarget(
        t, 4, [&b] { return b.pc & 0xFFFFu; },
        [&d](uint32_t address) { return address <= 0xFFFF ? int{d.peekByte(address)} : -1; }, 0x10000);
    driverHooks(t, &d, std::move(initPods));
    t.page = [&b] { return static_cast<int>(b.srsel); };
    t.disassemble = bankedDisassembler(t.disassemble, t.page);
    stackFromSp(
        t, [&b] { return b.s & 0xFFFFu; }, 0x10000);
    m6809Registers(
        t, &b, true, [&b] { return static_cast<int>(b.srsel); }, [&b](int v) { b.srsel = v & 1; });
    return t;
}

// M1A dot-matrix 8051: code, external RAM and internal RAM as spaces 0, 1 and 2.
DebugTarget m1aDotTarget(M1ADOT20& dot)
{
    DebugTarget t;
    t.kind = 46;
    t.pc = [&dot] { return static_cast<uint32_t>(dot.pc); };
    t.read = [&dot](uint32_t address, int space, int) -> int {
        if (space == 0 && address < dot.code.size())
            return dot.code[address];
        if (space == 1 && address < dot.xram.size())
            return dot.xram[address];
        if (space == 2 && address < dot.iram.size())
            return dot.iram[address];
        return -1;
    };
    t.write = [&dot](uint32_t address, uint8_t value, int space) {
        if (space == 0 && address < dot.code.size())
            dot.code[address] = value;
        else if (space == 1 && address < dot.xram.size())
            dot.xram[address] = value;
        else if (space == 2 && address < dot.iram.size())
            dot.iram[address] = value;
    };
    t.spaceSize = [](int space) -> uint64_t {
        return space == 0 ? 0x10000 : space == 1 ? 0x2000 : space == 2 ? 256 : 0;
    };
    t.disassemble = [&dot](uint32_t address, std::string& text) {
        return dot.disassemble(static_cast<uint16_t>(address), text);
    };
    t.reset = [&dot] { dot.resetBoard(); };
    mcs51Registers(t, &dot, true);
    return t;
}

// M1 video 68000: its 16 MiB bus through the driver's peek, space 2 the 128 KiB RAM.
DebugTarget m1VideoMainTarget(TM1VIDEO& d, std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, 42, [&d] { return d.cpu.m68k_cpu.pc; }, [&d](uint32_t address) { return d.peek(address); },
        0x1000000);
    driverHooks(t, &d, std::move(initPods));
    t.read = [&d](uint32_t address, int space, int) -> int {
        if (space == 2)
            return address < TM1VIDEO::kRamSize ? d.ram[address] : -1;
        return d.peek(address);
    };
    t.write = [&d](uint32_t address, uint8_t value, int space) {
        if (space == 2) {
            if (address < TM1VIDEO::kRamSize)
                d.ram[address] = value;
            return;
        }
        d.pokeByte(address, value);
    };
    t.spaceSize = [](int space) -> uint64_t { return space == 2 ? TM1VIDEO::kRamSize : 0x1000000; };
    stackFromSp(
        t, [&d] { return d.cpu.m68k_cpu.ar[7]; }, 0x1000000);
    m68kRegisters(t, &d.cpu, kM68000, true);
    return t;
}

// M1 video reel controller: code in spaces 0 and 1, internal RAM in 3, the SFRs in 4.
DebugTarget m1VideoReelTarget(TM1VIDEO& d)
{
    DebugTarget t;
    t.kind = 43;
    M1VREEL51& r = d.reel;
    t.pc = [&r] { return static_cast<uint32_t>(r.pc); };
    t.read = [&d, &r](uint32_t address, int space, int) -> int {
        if ((space == 0 || space == 1) && address < TM1VIDEO::kReelRomSize)
            return d.reelRom[address];
        if (space == 3 && address < 256)
            return r.iram[address];
        if (space == 4 && address >= 128 && address < 256)
            return r.sfr[address];
        return -1;
    };
    t.write = [&d](uint32_t address, uint8_t value, int) {
        if (address < TM1VIDEO::kReelRomSize)
            d.reelRom[address] = value;
    };
    t.spaceSize = [](int) -> uint64_t { return TM1VIDEO::kReelRomSize; };
    t.disassemble = [&r](uint32_t address, std::string& text) {
        return r.disassemble(static_cast<uint16_t>(address), text);
    };
    t.reset = [&d] { d.resetReel(); };
    mcs51Registers(t, &r, true);
    return t;
}

const char* electroState(int state)
{
    return state == 2 ? "ON " : state == 1 ? "chg" : "off";
}

// ELECTRO has no processor: the "program" is the circuit's node list, and the registers are the
// driver's counters.
DebugTarget electroTarget(TELECTRO20& d)
{
    DebugTarget t;
    initTarget(
        t, 41, [] { return 0u; }, [](uint32_t) { return -1; }, 0);
    t.disassemble = [&d](uint32_t address, std::string& text) {
        const auto& nodes = d.model.lists[z20em::LAll];
        char line[201];
        if (address < nodes.size()) {
            const z20em::Node* n = nodes[address];
            std::snprintf(line, sizeof line, "%04X  %-13s %-40.40s %s  %dV %dR",
                          static_cast<unsigned>(address), z20em::kindName(n->type), n->fullName().c_str(),
                          electroState(n->state), n->volts, n->ohms);
        } else {
            std::snprintf(line, sizeof line, "%04X  -", static_cast<unsigned>(address));
        }
        text = line;
        return 1;
    };
    t.reset = [&d] { d.hard_reset(); };
    t.registers = {{"SWCOUNT", 4, false, false},    {"TICKCOUNT", 4, false, false},
                   {"MATRIX", 8, false, false},     {"METERS", 4, false, false},
                   {"NODES", 4, false, false},      {"SETTLES", 8, false, false},
                   {"MOTORTICKS", 8, false, false}, {"CYCLES", 8, false, false}};
    t.getRegister = [&d](int i) -> uint32_t {
        switch (i) {
        case 0: return static_cast<uint32_t>(d.swCount);
        case 1: return static_cast<uint32_t>(d.tickCount);
        case 2: return d.swCur;
        case 3: return d.meterWord;
        case 4: return static_cast<uint32_t>(d.model.lists[z20em::LAll].size());
        case 5: return d.settles;
        case 6: return d.motorTicks;
        default: return static_cast<uint32_t>(d.cycles64);
        }
    };
    return t;
}

// A 68340 board's processor slot: the view the board gives (its stored bytes, so that reading
// never moves a device), the driver's hooks, the stack from A7 and the register table with the
// board's MBAR.
DebugTarget m68340Target(TSystem& d, mc68340& b, int kind, std::function<int(uint32_t)> view,
                         std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, kind, [&b] { return b.m68k_cpu.pc; }, std::move(view), uint64_t{1} << 32);
    driverHooks(t, &d, std::move(initPods));
    stackFromSp(
        t, [&b] { return b.m68k_cpu.ar[7]; }, uint64_t{1} << 32);
    m68kRegisters(t, &b, kM68340, true, [&b] { return b.mbar; });
    return t;
}

// MPU5: the 68340 through its chip selects, ROM and RAM only, so the view never reaches the
// DUART or the ASIC; the register table carries the board's MBAR.
DebugTarget mpu5Target(TMPU5& d, std::function<void()> initPods)
{
    MPU5& b = d.board;
    return m68340Target(
        d, b, 18,
        [&b](uint32_t address) -> int {
            switch (b.chipSelect(address, 5)) {
            case 1: return b.rom[address & (MPU5::kRomSize - 1)];
            case 3:
            case 4: return b.ram[address & (MPU5::kRamSize - 1)];
            default: return -1;
            }
        },
        std::move(initPods));
}

// PLUTO5: the 68340 with the board's memories seen without the bus's side effects: the ROM image
// on chip select 0, the 64 KB RAM on chip select 1 (255 past its end), nothing else.
DebugTarget pluto5Target(TPluto5& d, std::function<void()> initPods)
{
    Pluto5& b = d.board;
    return m68340Target(
        d, b, 38,
        [&b](uint32_t address) -> int {
            switch (b.chipSelect(address, 0)) {
            case 1: return b.rom[address & b.romMask];
            case 2: {
                const uint32_t offset = address - (b.sim40.reg32(0x4C) & ~0xFFu);
                return offset <= 0xFFFF ? b.ram[offset] : 255;
            }
            default: return -1;
            }
        },
        std::move(initPods));
}

// ASTRASYSA1: the 68340 with the ROM image on chip select 0 and the 64 KB RAM on chip select 1;
// the FPGA and the sound chip stay out of the view, so reading never moves their state.
DebugTarget sysa1Target(TSYSA1& d, std::function<void()> initPods)
{
    SYSA1& b = d.board;
    return m68340Target(
        d, b, 37,
        [&b](uint32_t address) -> int {
            switch (b.chipSelect(address, 5)) {
            case 1: return b.rom[address & (SYSA1::kRomSize - 1)];
            case 2: return b.ram[(address - b.sim40.cs1baaddr) & (SYSA1::kRamSize - 1)];
            default: return -1;
            }
        },
        std::move(initPods));
}

// SCORPION5: the ColdFire through its own decode, stored bytes only: the module registers and
// every device read -1, so the view never pops a FIFO or a status; the internal SRAM, the ROM
// image (chip select 0) and the 64 KB RAM (chip select 2, -1 past it). Writes are the
// processor's own byte writes.
int scorpion5ViewByte(SCORPION5_20& b, uint32_t address)
{
    if (b.mbarValid && (address & ~0x3FFu) == b.mbarBase)
        return -1;
    if (b.rambarValid && (address & ~0x1FFFu) == b.rambarBase)
        return b.sram[address & 0x1FFF];
    const uint32_t clocks = b.num_clks;
    const uint32_t cs = b.chipSelect(address, 0);
    b.num_clks = clocks;
    if (cs == 0)
        return b.rom[address & 0xFFFFFF];
    if (cs == 2) {
        const uint32_t offset = address - b.sim.cs[2].base;
        return offset < SCORPION5_20::kRamBytes ? b.ram[offset] : -1;
    }
    return -1;
}

// The 5206e boards' target (kind 26): the view given, the processor's own byte writes, the stack
// from A7 and the ColdFire's register table without a module base getter.
DebugTarget mcf5206eTarget(TSystem& d, mcf5206e& b, std::function<int(uint32_t)> view,
                           std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, 26, [&b] { return b.m68k_cpu.pc; }, std::move(view), uint64_t{1} << 32);
    driverHooks(t, &d, std::move(initPods));
    t.write = [&b](uint32_t address, uint8_t value, int) { b.write8(address, value); };
    stackFromSp(
        t, [&b] { return b.m68k_cpu.ar[7]; }, uint64_t{1} << 32);
    m68kRegisters(t, &b, kMCF5206e, true, nullptr);
    return t;
}

DebugTarget scorpion5Target(TSCORPION5_20& d, std::function<void()> initPods)
{
    SCORPION5_20& b = d.board;
    return mcf5206eTarget(
        d, b, [&b](uint32_t address) { return scorpion5ViewByte(b, address); }, std::move(initPods));
}

// PLUTO6: stored bytes only, by address (the board decodes no chip selects): the module
// registers read -1, the internal SRAM its bytes, then the battery RAM (mirrored), the DRAM and
// the boot ROM (mirrored, -1 without one); the card, the FPGA and every hole read -1, so the view
// never consumes card data or changes an input.
int pluto6ViewByte(PLUTO6& b, uint32_t address)
{
    if (b.mbarValid && (address & ~0x3FFu) == b.mbarBase)
        return -1;
    if (b.rambarValid && (address & ~0x1FFFu) == b.rambarBase)
        return b.mcf5206e::sram[address & 0x1FFF];
    if (address >= 0x10000000 && address <= 0x11FFFFFF)
        return b.sram[address & (PLUTO6::kSramBytes - 1)];
    if (address >= 0x60000000 && address <= 0x601FFFFF)
        return b.dram[address & (PLUTO6::kDramBytes - 1)];
    if (address < 0x10000000)
        return b.rom.empty() ? -1 : b.rom[address % b.rom.size()];
    return -1;
}

DebugTarget pluto6Target(TPluto6& d, std::function<void()> initPods)
{
    PLUTO6& b = d.board;
    return mcf5206eTarget(
        d, b, [&b](uint32_t address) { return pluto6ViewByte(b, address); }, std::move(initPods));
}

// The trace line of the Z80 boards that show the index registers: AF as two columns, then BC, DE,
// HL, IX, IY and SP.
void formatZ80WideTrace(const uint32_t* v, std::string& text)
{
    char line[80];
    std::snprintf(line, sizeof line, "   %02x %02x %04x %04x %04X %04X %04X %04X", v[0] >> 8 & 0xFF,
                  v[0] & 0xFF, v[1], v[2], v[3], v[4], v[5], v[6]);
    text = line;
}

// The seven early Z80 machines: the processor through the driver's peek, its registers read-only.
// The video boards show their RAM of the NVRAM size as space 2.
DebugTarget leastZ80Target(TLeastZ80& d, std::function<void()> initPods)
{
    DebugTarget t;
    const bool inder = dynamic_cast<TINDER20*>(&d) != nullptr;
    const bool video = dynamic_cast<TSUMMITVID*>(&d) || dynamic_cast<TMARIANVID*>(&d);
    initTarget(
        t, inder ? 44 : 23, [&d] { return d.getPC(); },
        [&d](uint32_t address) { return int{d.peekByte(address)}; }, 0x10000);
    // WHITTAKER resets the whole machine, the others their processor.
    driverHooks(t, &d, dynamic_cast<TWHITTAKER*>(&d) ? std::move(initPods) : std::function<void()>{});
    stackFromSp(
        t, [&d] { return d.board.regs.SP & 0xFFFFu; }, 0x10000);
    const Z80BoardMap* m = d.map;
    const uint64_t second =
        m == &kSummitVidMap                                                                    ? 512
        : m == &kMarianVidMap || m == &kTridentMap || m == &kWhittakerMap || m == &kInder20Map ? 2048
                                                                                               : 256;
    t.spaceSize = [second](int space) -> uint64_t {
        return space == 0 || space == 1 ? 0x10000 : space == 2 ? second : 0;
    };
    if (video) {
        // SUMMITVIDEO: its 512-byte memory; MARIANVIDEO: its 2 KiB one.
        const uint16_t base = m == &kSummitVidMap ? m->nvram.base : m->ram[0].base;
        t.read = [&d, base, second](uint32_t address, int space, int) -> int {
            if (space == 2)
                return address < second ? d.board.mem[base + address] : -1;
            return d.board.peek(address & 0xFFFF);
        };
        t.write = [&d, base, second](uint32_t address, uint8_t value, int space) {
            if (space == 2) {
                if (address < second)
                    d.board.mem[base + address] = value;
                return;
            }
            d.pokeByte(address, value);
        };
    }
    const bool mmm = dynamic_cast<TMMM20*>(&d) != nullptr;
    z80Registers(t, &d.board, false, mmm, false);
    if (mmm || inder)
        t.formatTrace = &formatZ80WideTrace;
    return t;
}

// The default spACE driver: the HD6303 through the driver's peek up to 0xFFFF, its flags read-only
// and shown in 6 bits; space 2 is the 8 KiB NVRAM.
DebugTarget space20Target(TSPACE20& d)
{
    DebugTarget t;
    initTarget(
        t, 14, [&d] { return d.getPC(); },
        [&d](uint32_t address) { return address <= 0xFFFF ? int{d.peekByte(address)} : -1; }, 0x10000);
    driverHooks(t, &d, {});
    t.spaceSize = [](int space) -> uint64_t {
        return space == 0 || space == 1 ? 0x10000 : space == 2 ? 8192 : 0;
    };
    stackFromSp(
        t, [&d] { return d.board.regs.s & 0xFFFFu; }, 0x10000);
    m6800Registers(t, &d.board, true, false, true);
    t.formatTrace = [](const uint32_t* v, std::string& text) {
        char line[48];
        std::snprintf(line, sizeof line, "   %02x %02x %04X %04X %02X", v[0], v[1], v[2], v[3], v[4]);
        text = line;
    };
    return t;
}

// MACH2000A and the MACH2000E main board: the driver's peek for any address; space 2 is the
// NVRAM's size.
DebugTarget mach2000Target(TMach2000& d, int kind)
{
    DebugTarget t;
    initTarget(
        t, kind, [&d] { return d.getPC(); }, [&d](uint32_t address) { return int{d.peekByte(address)}; },
        0x10000);
    driverHooks(t, &d, {});
    const uint64_t second = static_cast<uint64_t>(d.nvramSize());
    t.spaceSize = [second](int space) -> uint64_t {
        return space == 0 || space == 1 ? 0x10000 : space == 2 ? second : 0;
    };
    stackFromSp(
        t, [&d] { return d.main->regs.s & 0xFFFFu; }, 0x10000);
    m6800RegistersPlain(t, d.main, true);
    return t;
}

// The MACH2000E sub board as its own bus shows it: the port registers that read the shared RAM,
// its RAM while enabled, the shared RAM at 0x4000 and its ROM from 0x8000.
int mach2000SubView(const TMACH2000E20& d, uint32_t address)
{
    const Mach2000ESub& s = d.sub;
    if (address <= 0xFFFF && Mach2000ESub::portFromShared(static_cast<uint16_t>(address)))
        return d.ram[address];
    if (address >= 0x40 && address < 0x140)
        return s.internalRamOn() ? s.subRam[address] : -1;
    if (address >= 0x4000 && address < 0x4800)
        return d.ram[address - 0x4000];
    if (address >= 0x8000 && address <= 0xFFFF)
        return s.image[address];
    return -1;
}

DebugTarget mach2000SubTarget(TMACH2000E20& d)
{
    Mach2000ESub& s = d.sub;
    DebugTarget t;
    initTarget(
        t, 21, [&s] { return s.regs.pc & 0xFFFFu; },
        [&d](uint32_t address) { return mach2000SubView(d, address); }, 0x10000);
    t.spaceSize = [](int space) -> uint64_t {
        return space == 0 || space == 1 ? 0x10000 : space == 2 ? 2048 : 0;
    };
    t.write = [&d, &s](uint32_t address, uint8_t value, int) {
        const uint32_t a = address & 0xFFFF;
        if (a >= 0x40 && a < 0x140) {
            if (s.internalRamOn())
                s.subRam[a] = value;
        } else if (a >= 0x4000 && a < 0x4800) {
            d.ram[a - 0x4000] = value;
        } else {
            s.image[a] = value;
        }
    };
    t.disassemble = [&s](uint32_t address, std::string& text) {
        return static_cast<int>(s.disassembleQuiet(static_cast<uint16_t>(address), text));
    };
    t.reset = [&s] { s.resetBoard(); };
    stackFromSp(
        t, [&s] { return s.regs.s & 0xFFFFu; }, 0x10000);
    m6800RegistersPlain(t, &s, true);
    return t;
}

// IMPACT: the plain 68000 over its ROM image and RAM, read without touching a device.
DebugTarget impactTarget(TIMPACT& d, std::function<void()> initPods)
{
    IMPACT& b = d.board;
    constexpr uint64_t kSpace = 0x1000000;
    DebugTarget t;
    initTarget(
        t, 3, [&b] { return b.m68k_cpu.pc; }, {}, kSpace);
    driverHooks(t, &d, std::move(initPods));
    t.read = [&d](uint32_t address, int, int) { return address < kSpace ? d.peek(address) : -1; };
    t.spaceSize = [](int) { return kSpace; };
    stackFromSp(
        t, [&b] { return b.m68k_cpu.ar[7] & 0xFFFFFFu; }, kSpace);
    m68kRegisters(t, &b, kM68000, true);
    return t;
}

// GUAB: the 68000 over the board's ROM halves and its three memories; devices and the rest of
// the map answer -1, so a view never touches a port.
DebugTarget guabTarget(TGUAB& d, std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, 10, [&d] { return d.board.m68k_cpu.pc & 0xFFFFFFu; },
        [&d](uint32_t address) { return d.memoryByte(address & 0xFFFFFF); }, 0x1000000);
    driverHooks(t, &d, std::move(initPods));
    stackFromSp(
        t, [&d] { return d.board.m68k_cpu.ar[7] & 0xFFFFFFu; }, 0x1000000);
    m68kRegisters(t, &d.board, kM68000, false);
    return t;
}

// MAYGAYM2: the 68000 over the board's decode as its chip selects stand, read without side
// effects: no PIC is run, no DUART register or status flag moves.
DebugTarget maygayM2Target(TMAYGAYM2& d, std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, 10, [&d] { return d.board.m68k_cpu.pc & 0xFFFFFFu; },
        [&d](uint32_t address) { return d.peek(address & 0xFFFFFF); }, 0x1000000);
    driverHooks(t, &d, std::move(initPods));
    stackFromSp(
        t, [&d] { return d.board.m68k_cpu.ar[7] & 0xFFFFFFu; }, 0x1000000);
    m68kRegisters(t, &d.board, kM68000, false);
    return t;
}

// SYS5 and SYS5VIDEO: the 68000 over its ROM and RAM; devices and the rest of the map answer -1.
int sys5Memory(const TSYS5& d, uint32_t address)
{
    const uint32_t a = address & 0xFFFFFF;
    // The video board's ROM page answers from 0x20000 where one is paged in.
    if (a < SYS5::kRomSize)
        return d.board.bank && a >= 0x20000 ? d.board.bank[a - 0x20000] : d.board.rom[a];
    if (a >= 0x40000 && a < 0x40000 + SYS5::kRamSize)
        return d.board.ram[a - 0x40000];
    return -1;
}

DebugTarget sys5Target(TSYS5& d, std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, 10, [&d] { return d.board.m68k_cpu.pc & 0xFFFFFFu; },
        [&d](uint32_t address) { return sys5Memory(d, address); }, 0x1000000);
    driverHooks(t, &d, std::move(initPods));
    stackFromSp(
        t, [&d] { return d.board.m68k_cpu.ar[7] & 0xFFFFFFu; }, 0x1000000);
    m68kRegisters(t, &d.board, kM68000, false);
    return t;
}

// MPU6 bring-up board: the ColdFire code's registers over the flash image and the SDRAM; no view
// reads past the loaded ROM, and devices and the rest of the map answer -1.
int mpu6OldMemory(const TMPU6& d, uint32_t address)
{
    const MPU6& b = d.board;
    if (address < 0x700000) {
        const uint32_t at = address < 0x100000 ? address : address - 0x100000;
        return at < b.romLength ? b.flash[at] : -1;
    }
    if (address >= 0x80000000 && address < 0x81000000)
        return b.sdram[address & (MPU6::kSdramSize - 1)];
    return -1;
}

DebugTarget mpu6OldTarget(TMPU6& d, std::function<void()> initPods)
{
    MPU6& b = d.board;
    DebugTarget t;
    initTarget(
        t, 33, [&b] { return b.m68k_cpu.pc; }, [&d](uint32_t address) { return mpu6OldMemory(d, address); },
        uint64_t{1} << 32);
    driverHooks(t, &d, std::move(initPods));
    stackFromSp(
        t, [&b] { return b.m68k_cpu.ar[7]; }, uint64_t{1} << 32);
    m68kRegisters(t, &b, kMCF5206e, true);
    return t;
}

// MPU6: the ColdFire 5372's registers over the board's two memories: space 2 is the 512 KB battery
// RAM, every other space the 8 MB program ROM; the rest of the map answers -1, and writes go into
// the same two memories by the same rule.
int mpu6Memory(TMPU6_20& d, uint32_t address, int space, uint8_t* write = nullptr)
{
    MPU6_20& b = d.board;
    uint8_t* at = nullptr;
    if (space == 2 && address < MPU6_20::kRamSize)
        at = b.ram() + address;
    else if (space != 2 && address < MPU6_20::kRomSize)
        at = b.rom() + address;
    if (!at)
        return -1;
    if (write)
        *at = *write;
    return *at;
}

DebugTarget mpu6Target(TMPU6_20& d, std::function<void()> initPods)
{
    MPU6_20& b = d.board;
    DebugTarget t;
    initTarget(
        t, 33, [&b] { return b.m68k_cpu.pc; }, {}, 0);
    t.read = [&d](uint32_t address, int space, int) { return mpu6Memory(d, address, space); };
    t.spaceSize = [](int space) -> uint64_t {
        return space == 2 ? MPU6_20::kRamSize : space == 1 ? MPU6_20::kRomSize : 0x90000000ull;
    };
    driverHooks(t, &d, std::move(initPods));
    t.write = [&d](uint32_t address, uint8_t value, int space) { mpu6Memory(d, address, space, &value); };
    stackFromSp(
        t, [&b] { return b.m68k_cpu.ar[7]; }, uint64_t{1} << 32);
    m68kRegisters(t, &b, kMCF5206e, true, nullptr);
    return t;
}

// SCORPION4: the 68307 with its memories seen without the bus's side effects (ROM on chip select
// 0, the 64 KB RAM at the start of chip select 1); a reset of the board keeps the run state.
DebugTarget scorpion4Target(TSCORPION4& d)
{
    SCORPION4& b = d.board;
    DebugTarget t;
    initTarget(
        t, 16, [&b] { return b.m68k_cpu.pc & 0xFFFFFFu; },
        [&b](uint32_t address) -> int {
            const uint32_t cs = b.chipSelect(address, 5);
            if (cs == 1)
                return b.rom[address & (SCORPION4::kRomSize - 1)];
            const uint32_t offset = b.offsetIn(address, cs);
            if (cs == 2 && offset < SCORPION4::kRamSize)
                return b.ram[offset];
            return -1;
        },
        0x1000000);
    driverHooks(t, &d, {});
    t.reset = [&d] {
        const int32_t state = d.state;
        d.z20ResetType = 0;
        d.board.reset();
        d.z20ResetType = 3;
        d.state = state;
    };
    stackFromSp(
        t, [&b] { return b.m68k_cpu.ar[7] & 0xFFFFFFu; }, 0x1000000);
    m68kRegisters(t, &b, kM68340, true, [&b] { return b.mbar; });
    return t;
}

// The Adder4: its ROM, RAM and video memory through its own chip selects, read without counting.
DebugTarget adder4Target(Adder4& a)
{
    DebugTarget t;
    initTarget(
        t, 101, [&a] { return a.m68k_cpu.pc; },
        [&a](uint32_t address) -> int {
            const uint32_t cs = a.chipSelect(address, 5);
            return cs == 0 ? -1 : int{a.readByte(address, cs, true)};
        },
        uint64_t{1} << 32);
    t.write = [&a](uint32_t address, uint8_t value, int) {
        const uint32_t cs = a.chipSelect(address, 5);
        if (cs != 0)
            a.writeByte(address, value, cs);
    };
    t.disassemble = [&a](uint32_t address, std::string& text) {
        return static_cast<int>(a.disassemble(address, text));
    };
    t.reset = [&a] { a.reset(); };
    stackFromSp(
        t, [&a] { return a.m68k_cpu.ar[7]; }, uint64_t{1} << 32);
    m68kRegisters(t, &a, kM68340, true, [&a] { return a.mbar; });
    return t;
}

// The DM01 display board of a SCORPION4: its 6809 over its own memory.
DebugTarget scorpion4Dm01Target(Z20BfmDm01& dm)
{
    DebugTarget t;
    initTarget(
        t, 8, [&dm] { return static_cast<uint32_t>(dm.pc & 0xFFFF); },
        [&dm](uint32_t address) -> int {
            if (address < Z20BfmDm01::kRamSize)
                return dm.ram[address];
            return address >= 0x4000 && address < 0x10000 ? dm.rom[address] : -1;
        },
        0x10000);
    t.write = [&dm](uint32_t address, uint8_t value, int) {
        if (address < Z20BfmDm01::kRamSize)
            dm.ram[address] = value;
    };
    t.disassemble = [&dm](uint32_t address, std::string& text) {
        char line[mc6809::disassemblyBufferSize] = {};
        const int32_t n = dm.disassemble(static_cast<uint16_t>(address), line);
        text = line;
        return static_cast<int>(n);
    };
    t.reset = [&dm] { bfm6809Reset(dm); };
    m6809Registers(t, &dm, true);
    return t;
}

// ACEVIDEO: the board's memories and display registers, the VIDROM as space 9, and the Z80's
// refresh register at the end of the table.
DebugTarget aceVideoTarget(TACEVIDEO20& d)
{
    DebugTarget t;
    initTarget(
        t, 31, [&d] { return d.getPC(); }, {}, 0x10000);
    driverHooks(t, &d, {});
    t.read = [&d](uint32_t address, int space, int) { return d.peekSpace(address, space); };
    t.write = [&d](uint32_t address, uint8_t value, int space) { d.pokeSpace(address, value, space); };
    t.spaceSize = [](int space) -> uint64_t {
        return space == 0 || space == 1 ? 0x10000 : space == 2 ? 256 : space == 9 ? 0x2000 : 0;
    };
    stackFromSp(
        t, [&d] { return d.board.regs.SP & 0xFFFFu; }, 0x10000);
    z80Registers(t, &d.board, true, true, true);
    const int r = static_cast<int>(t.registers.size());
    t.registers.push_back({"Z80_R", 2, false, false});
    t.getRegister = [&d, r, inner = std::move(t.getRegister)](int index) -> uint32_t {
        if (index == r) {
            const Z80_Regs& regs = d.board.regs;
            return (regs.R_2 & 0x80) | (regs.R & 0x7F);
        }
        return inner ? inner(index) : 0;
    };
    t.formatTrace = [](const uint32_t* v, std::string& text) {
        char line[64];
        std::snprintf(line, sizeof line, "   %02x %02x %04x %04x %04X %04X", v[0] & 0xFF, v[0] >> 8 & 0xFF,
                      v[1], v[2], v[3], v[6]);
        text = line;
    };
    return t;
}

// The first-generation ACE1 and Proconn: peek up to 0xFFFF as bytes, the driver's reset through
// the host's initPods.
DebugTarget firstGenZ80Target(TFirstGenZ80& d, std::function<void()> initPods)
{
    DebugTarget t;
    const bool proconn = dynamic_cast<TProconn*>(&d) != nullptr;
    initTarget(
        t, proconn ? 15 : 6, [&d] { return d.getPC(); },
        [&d](uint32_t address) -> int { return address > 0xFFFF ? -1 : int{d.peekByte(address)}; }, 0x10000);
    driverHooks(t, &d, std::move(initPods));
    stackFromSp(
        t, [&d] { return d.board.regs.SP & 0xFFFFu; }, 0x10000);
    z80Registers(t, &d.board, true, true, proconn);
    return t;
}

// The second-generation SYS1 and PROCONN: peek up to 0xFFFF, the machine's reset. SYS1's view
// ends at 0x87FF and its disassembler with it; PROCONN's spans the whole space.
DebugTarget sys1FamilyTarget(TSys1Family& d)
{
    DebugTarget t;
    auto* sys1 = dynamic_cast<TSYS1_20*>(&d);
    initTarget(
        t, sys1 ? 6 : 15, [&d] { return d.getPC(); },
        [&d](uint32_t address) -> int { return address > 0xFFFF ? -1 : d.board.peek(address); }, 0x10000);
    driverHooks(t, &d, {});
    t.reset = [&d] { d.hard_reset(); };
    if (sys1)
        t.spaceSize = [](int space) -> uint64_t {
            return space == 0 ? 0x8800 : space == 1 ? 0x8000 : space == 2 ? 2048 : 0;
        };
    stackFromSp(
        t, [&d] { return d.board.regs.SP & 0xFFFFu; }, 0x10000);
    z80Registers(t, &d.board, true, true, true);
    t.formatTrace = &formatZ80WideTrace;
    return t;
}

// COINMASTER: the processor's 64 KiB as space 0, the question ROM as space 1, the character ROM
// as space 12; space 2 has a size and reads nothing.
DebugTarget coinmasterTarget(TCOINMASTER20& d)
{
    DebugTarget t;
    initTarget(
        t, 36, [&d] { return d.getPC(); }, {}, 0x10000);
    driverHooks(t, &d, {});
    t.read = [&d](uint32_t address, int space, int) { return d.peekSpace(address, space); };
    t.write = [&d](uint32_t address, uint8_t value, int space) { d.pokeSpace(address, value, space); };
    t.spaceSize = [](int space) -> uint64_t {
        switch (space) {
        case 0: return 0x10000;
        case 1: return TCOINMASTER20::kQuestionSize;
        case 2: return 2048;
        case 12: return TCOINMASTER20::kCharacterSize;
        default: return 0;
        }
    };
    t.reset = [&d] { d.hard_reset(); };
    stackFromSp(
        t, [&d] { return d.board.regs.SP & 0xFFFFu; }, 0x10000);
    z80Registers(t, &d.board, true, true, true);
    t.traceRegisters = {1, 2, 3, 4, 7};
    t.formatTrace = [](const uint32_t* v, std::string& text) {
        char line[64];
        std::snprintf(line, sizeof line, "   %02x %02x %04x %04x %04X %04X", v[0] >> 8 & 0xFF, v[0] & 0xFF,
                      v[1], v[2], v[3], v[4]);
        text = line;
    };
    return t;
}

// ELECTROCOIN's main board: its ROM and RAM, written through its bus.
DebugTarget ecoinMainTarget(TECOIN20& d)
{
    DebugTarget t;
    initTarget(
        t, 34, [&d] { return d.getPC(); },
        [&d](uint32_t address) -> int { return address > 0xFFFF ? -1 : d.main.peek(address); }, 0x10000);
    driverHooks(t, &d, {});
    t.write = [&d](uint32_t address, uint8_t value, int) {
        if (address <= 0xFFFF)
            d.main.write(static_cast<uint16_t>(address), value);
    };
    t.reset = [&d] { d.main.reset(); };
    stackFromSp(
        t, [&d] { return d.main.regs.SP & 0xFFFFu; }, 0x10000);
    z80Registers(t, &d.main, true, true, false);
    return t;
}

// ELECTROCOIN's sound board: its ROM, two registers and RAM, disassembled and written through
// its own bus.
DebugTarget ecoinSoundTarget(TECOIN20& d)
{
    DebugTarget t;
    initTarget(
        t, 35, [&d] { return d.snd.regs.PC & 0xFFFFu; },
        [&d](uint32_t address) -> int { return d.snd.peek(address); }, 0x10000);
    t.write = [&d](uint32_t address, uint8_t value, int) {
        if (address <= 0xFFFF)
            d.snd.write(static_cast<uint16_t>(address), value);
    };
    t.disassemble = [&d](uint32_t address, std::string& text) {
        char line[96] = {};
        const int n = d.disassembleSound(address, line, static_cast<int>(sizeof line));
        text = line;
        return n;
    };
    t.reset = [&d] { d.snd.resetBoard(); };
    stackFromSp(
        t, [&d] { return d.snd.regs.SP & 0xFFFFu; }, 0x10000);
    z80Registers(t, &d.snd, true, true, false);
    return t;
}

// The PHOENIX family: the Z180's logical space through its MMU, the stack window up to 0xE300.
DebugTarget phoenixTarget(TPHOENIXBASE20& d)
{
    DebugTarget t;
    initTarget(
        t, d.machineType, [&d] { return d.getPC(); },
        [&d](uint32_t address) -> int {
            return address > 0xFFFF ? -1
                                    : d.board.peekPhysical(d.board.physical(static_cast<uint16_t>(address)));
        },
        0x10000);
    driverHooks(t, &d, {});
    t.stackRange = [&d](uint32_t& from, uint32_t& to) {
        const uint32_t sp = d.board.sp & 0xFFFF;
        constexpr uint32_t kTop = 0xE300;
        from = std::min(sp, kTop);
        to = std::min(kTop, from + 128);
        return true;
    };
    z180Registers(t, &d.board, true);
    return t;
}

// IGTS+: the 8051's 64 KiB program memory in every space, no stack window.
DebugTarget igtsPlusTarget(TIGTSPLUS_20& d)
{
    DebugTarget t;
    initTarget(
        t, 25, [&d] { return d.getPC(); },
        [&d](uint32_t address) -> int { return address > 0xFFFF ? -1 : int{d.rom[address]}; }, 0x10000);
    driverHooks(t, &d, {});
    mcs51Registers(t, &d.board, true);
    return t;
}

// ---- The 8-bit 6809 and 6800 boards

// A trace line printed from the captured values in the order of the row's list.
std::function<void(const uint32_t*, std::string&)> eightBitTrace(const char* format)
{
    return [format](const uint32_t* v, std::string& text) {
        char line[80];
        std::snprintf(line, sizeof line, format, v[0], v[1], v[2], v[3], v[4], v[5]);
        text += line;
    };
}

// The 6809 core's text for the bytes a view shows: the listing fetches through the view, so it
// never touches a device, and a hole in the view lists as 0xFF.
Disassembler viewDisassembler6809(std::function<int(uint32_t)> view)
{
    struct Source {
        const std::function<int(uint32_t)>* byteAt;
        uint8_t peekByte(uint16_t address) const
        {
            const int v = (*byteAt)(address);
            return v < 0 ? 0xFF : static_cast<uint8_t>(v);
        }
    };
    return [view = std::move(view)](uint32_t address, std::string& text) {
        Source source{&view};
        PeekCpu6809<Source> cpu(source);
        char line[mc6809::disassemblyBufferSize] = {};
        const int n = cpu.disassemble(static_cast<uint16_t>(address), line);
        text = line;
        return n;
    };
}

// The SP rule of the 8-bit boards: from S, at most 128 bytes, never past the 64 KiB space.
void stackFromS(DebugTarget& t, const uint32_t* s)
{
    stackFromSp(
        t, [s] { return *s & 0xFFFFu; }, 0x10000);
}

// The driver's peek of the 16-bit boards, -1 past the processor's space.
std::function<int(uint32_t)> peekBelow64K(TSystem& d)
{
    return [&d](uint32_t address) { return address <= 0xFFFF ? int{d.peekByte(address)} : -1; };
}

uint64_t sizeOfSpaces(int space, uint64_t first, uint64_t second)
{
    return space == 0 || space == 1 ? first : space == 2 ? second : 0;
}

// SCORPION2, second generation (and the main board of SCORPION2VIDEO): the 6809 through the
// driver's peek, its 8 KiB ROM window's bank as the page.
DebugTarget scorpion2Target(TSCORPION2_20& d)
{
    DebugTarget t;
    initTarget(
        t, 7, [&d] { return d.board.pc & 0xFFFFu; }, peekBelow64K(d), 0x10000);
    driverHooks(t, &d, {});
    t.page = [&d] { return static_cast<int>(d.bank); };
    t.disassemble = bankedDisassembler(viewDisassembler6809(peekBelow64K(d)), t.page);
    t.reset = [&d] { d.hard_reset(); };
    stackFromS(t, &d.board.s);
    m6809Registers(
        t, &d.board, true, [&d] { return static_cast<int>(d.bank); },
        [&d](int v) { d.bank = static_cast<uint8_t>(v & 7); });
    return t;
}

// SCORPION2, first generation: the same through its driver's peek and disassembler; the page
// latch selects the window through its low two bits only.
DebugTarget scorpion2ClassicTarget(TSCORPION2& d)
{
    SCORPION2& b = d.board;
    DebugTarget t;
    initTarget(
        t, 7, [&b] { return b.pc & 0xFFFFu; }, peekBelow64K(d), 0x10000);
    driverHooks(t, &d, {});
    t.page = [&b] { return static_cast<int>(b.page); };
    t.disassemble = bankedDisassembler(t.disassemble, t.page);
    t.reset = [&d] { d.hard_reset(); };
    stackFromS(t, &b.s);
    m6809Registers(
        t, &b, true, [&b] { return static_cast<int>(b.page); },
        [&b](int v) { b.page = static_cast<uint8_t>(v); });
    return t;
}

// SCORPION1: the map's own answer, -1 on the I/O page.
DebugTarget scorpion1Target(TSCORPION1_20& d)
{
    DebugTarget t;
    initTarget(
        t, 12, [&d] { return d.board.pc & 0xFFFFu; },
        [&d](uint32_t address) { return address <= 0xFFFF ? d.peek(static_cast<uint16_t>(address)) : -1; },
        0x10000);
    driverHooks(t, &d, {});
    t.page = [&d] { return static_cast<int>(d.bank); };
    t.disassemble = bankedDisassembler(
        viewDisassembler6809([&d](uint32_t address) { return d.peek(static_cast<uint16_t>(address)); }),
        t.page);
    t.reset = [&d] { d.hard_reset(); };
    stackFromS(t, &d.board.s);
    m6809Registers(
        t, &d.board, true, [&d] { return static_cast<int>(d.bank); },
        [&d](int v) { d.bank = static_cast<uint8_t>(v & 7); });
    return t;
}

// SYS85: no ROM banking, but its listing keeps the banked boards' form with page 0.
DebugTarget sys85Target(TSYS85_20& d)
{
    DebugTarget t;
    initTarget(
        t, 13, [&d] { return d.board.pc & 0xFFFFu; }, peekBelow64K(d), 0x10000);
    driverHooks(t, &d, {});
    t.spaceSize = [](int space) { return sizeOfSpaces(space, 0x10000, 8192); };
    t.disassemble = bankedDisassembler(viewDisassembler6809(peekBelow64K(d)), [] { return 0; });
    t.reset = [&d] { d.hard_reset(); };
    stackFromS(t, &d.board.s);
    m6809Registers(t, &d.board, true, [] { return 0; });
    t.traceRegisters = {1, 2, 5, 7, 6, 8};
    t.formatTrace = eightBitTrace("   %02x %02x %04x %04x %04X %04X");
    return t;
}

// First-generation MPU4: RAM below 0x800, the I/O page unmapped, the banked ROM from 0x1000 as
// far as the 512 KiB memory array reaches.
DebugTarget mpu4ClassicTarget(TMPU4& d, std::function<void()> initPods)
{
    MPU4& b = d.board;
    DebugTarget t;
    initTarget(
        t, 2, [&b] { return b.pc & 0xFFFFu; }, {}, 0x10000);
    driverHooks(t, &d, std::move(initPods));
    t.read = [&b](uint32_t address, int, int page) -> int {
        if (address > 0xFFFF)
            return -1;
        if (address < static_cast<uint32_t>(TMPU4::kRamSize))
            return b.memory[address];
        if (address < 0x1000)
            return -1;
        const uint32_t index = static_cast<uint32_t>(page < 0 ? b.page : page & 0xFF) * 0x10000u + address;
        return index <= 0x7FFFF && index < b.memory.size() ? b.memory[index] : -1;
    };
    // The driver's poke, kept off the I/O page: the bank latch is held below 4, so the array
    // index stays inside the memory.
    t.write = [&d](uint32_t address, uint8_t value, int) {
        if (address <= 0xFFFF && (address < static_cast<uint32_t>(TMPU4::kRamSize) || address >= 0x1000))
            d.pokeByte(address, value);
    };
    t.spaceSize = [](int space) { return sizeOfSpaces(space, 0x10000, 2048); };
    t.page = [&b] { return static_cast<int>(b.page); };
    t.disassemble = bankedDisassembler(t.disassemble, t.page);
    t.stackRange = [&b](uint32_t& from, uint32_t& to) {
        from = b.s & 0xFFFF;
        to = 0x2000;
        return true;
    };
    m6809Registers(
        t, &b, true, [&b] { return static_cast<int>(b.page); },
        [&b](int v) { b.page = static_cast<uint8_t>(v & 3); });
    return t;
}

// MPU3: the driver's peek up to 0xFFFF; writes reach the 2 KiB RAM only.
DebugTarget mpu3Target(TMPU3& d, std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, 1, [&d] { return d.getPC(); }, peekBelow64K(d), 0x10000);
    driverHooks(t, &d, std::move(initPods));
    t.write = [&d](uint32_t address, uint8_t value, int) {
        if (address < 0x800)
            d.pokeByte(address, value);
    };
    t.spaceSize = [](int space) { return sizeOfSpaces(space, 0x10000, 256); };
    stackFromS(t, &d.board.regs.s);
    m6800Registers(t, &d.board, true, true, false);
    return t;
}

// The first-generation spACE driver: its board's memory array, the flags read-only in 6 bits.
DebugTarget spaceTarget(TSPACE& d, std::function<void()> initPods)
{
    DebugTarget t;
    initTarget(
        t, 14, [&d] { return d.getPC(); }, peekBelow64K(d), 0x10000);
    driverHooks(t, &d, std::move(initPods));
    stackFromS(t, &d.board.regs.s);
    m6800Registers(t, &d.board, true, false, true);
    return t;
}

// BLACKBOX: the memory array below 0x6000, the 32 KiB ROM image (at 0x8000 of the array) from
// there, the serial NVRAM's nibbles as space 2.
DebugTarget blackboxTarget(TBLACKBOX20& d)
{
    DebugTarget t;
    initTarget(
        t, 40, [&d] { return d.getPC(); }, {}, 0x10000);
    driverHooks(t, &d, {});
    t.read = [&d](uint32_t address, int space, int) -> int {
        if (space == 2)
            return address < d.nv.size() ? d.nv[address] : -1;
        if (space == 3 && address > 125)
            return -1;
        if (address > 0xFFFF)
            return -1;
        return address < 0x6000 ? d.mem[address] : d.mem[0x8000 + (address & 0x7FFF)];
    };
    t.write = [&d](uint32_t address, uint8_t value, int space) {
        if (space == 2) {
            if (address < d.nv.size())
                d.nv[address] = value;
        } else if (address < 0x80) {
            d.mem[address] = value;
        }
    };
    t.spaceSize = [](int space) -> uint64_t {
        return space == 0 || space == 1 ? 0x10000 : space == 2 ? TBLACKBOX20::kNvSize : space == 3 ? 125 : 0;
    };
    t.reset = [&d] { d.hard_reset(); };
    stackFromS(t, &d.board.regs.s);
    m6800Registers(t, &d.board, true, true, false);
    return t;
}

// SYS83: the driver's peek; writes reach the 2 KiB RAM only.
DebugTarget sys83Target(TSYS83_20& d)
{
    DebugTarget t;
    initTarget(
        t, 28, [&d] { return d.getPC(); }, peekBelow64K(d), 0x10000);
    driverHooks(t, &d, {});
    t.write = [&d](uint32_t address, uint8_t value, int) {
        if (address < static_cast<uint32_t>(TSYS83_20::kRamSize))
            d.ram[address] = value;
    };
    t.spaceSize = [](int space) { return sizeOfSpaces(space, 0x10000, 2048); };
    t.reset = [&d] { d.hard_reset(); };
    stackFromS(t, &d.board.regs.s);
    m6800Registers(t, &d.board, true, false, false);
    t.traceRegisters = {1, 2, 4, 5};
    t.formatTrace = eightBitTrace("   %02x %02x %04x %04x");
    return t;
}

// MPU2: 2 KiB blocks by address bits 11 to 14: the RAM block, the three ROMs mirrored, every
// other block 0. The driver's poke runs the bus, so the view writes the RAM bytes itself.
DebugTarget mpu2Target(TMPU2_20& d)
{
    DebugTarget t;
    initTarget(
        t, 24, [&d] { return d.getPC(); }, {}, 0x10000);
    driverHooks(t, &d, {});
    t.read = [&d](uint32_t address, int space, int) -> int {
        if (address > 0xFFFF)
            return -1;
        if ((address & 0x7800) == 0)
            return space == 0 ? d.mem[address] : d.mem[0xE800 + (address & 0x7FF)];
        return d.peek(address);
    };
    t.write = [&d](uint32_t address, uint8_t value, int) {
        if (address < static_cast<uint32_t>(TMPU2_20::kRamSize))
            d.mem[address] = value;
    };
    t.spaceSize = [](int space) { return sizeOfSpaces(space, 0x10000, 128); };
    t.reset = [&d] { d.hard_reset(); };
    stackFromS(t, &d.board.regs.s);
    m6800Registers(t, &d.board, true, true, false);
    return t;
}

// MPU1: the 8 KiB image seen in every 8 KiB block from 2 KiB on, the RAM in the lowest 128
// bytes of each 32 KiB; the driver's poke runs the bus, so the view writes the RAM itself.
DebugTarget mpu1Target(TMPU1& d)
{
    DebugTarget t;
    initTarget(
        t, 24, [&d] { return d.getPC(); }, [&d](uint32_t address) { return int{d.peek(address)}; }, 0x10000);
    driverHooks(t, &d, {});
    t.write = [&d](uint32_t address, uint8_t value, int) {
        if (address <= 0xFFFF && (address & 0x7FFF) < static_cast<uint32_t>(TMPU1::kRamSize))
            d.memory[address & 0x7FFF] = value;
    };
    t.spaceSize = [](int space) { return sizeOfSpaces(space, 0x10000, 128); };
    t.reset = [&d] { d.hard_reset(); };
    stackFromS(t, &d.board.regs.s);
    m6800Registers(t, &d.board, true, true, false);
    return t;
}

// The Adder2's view: the banked program ROM, the selected screen page and the RAM after it, the
// fixed ROM at the top. Nothing is read past the program image.
int adder2ViewByte(const ADDER2_CPU& a, uint32_t address)
{
    if (address > 0xFFFF)
        return -1;
    if (address < 0x8000 || address >= 0xE000) {
        if (!a.loaded)
            return -1;
        const size_t at = address < 0x8000 ? static_cast<size_t>(a.romPage) * 0x8000 + address : address;
        return at < a.rom.size() ? a.rom[at] : -1;
    }
    if (address < 0x9180)
        return a
            .screenRam[static_cast<size_t>(a.screenPage & 1) * ADDER2_CPU::kPageSize + (address - 0x8000)];
    if (address < 0xA000)
        return a.ram[address - 0x9180];
    return -1;
}

// SCORPION2VIDEO's Adder2 board: its 6809 over the view above; writes reach the screen page (the
// pens with it) and the RAM.
DebugTarget adder2Target(ADDER2_CPU& a)
{
    constexpr uint32_t kFirstPen = 0x8067;
    DebugTarget t;
    initTarget(
        t, 102, [&a] { return a.pc & 0xFFFFu; },
        [&a](uint32_t address) { return adder2ViewByte(a, address); }, 0x10000);
    t.write = [&a](uint32_t address, uint8_t value, int) {
        if (address >= 0x8000 && address < 0x9180) {
            a.screenRam[static_cast<size_t>(a.screenPage & 1) * ADDER2_CPU::kPageSize + (address - 0x8000)] =
                value;
            if (address >= kFirstPen && address < kFirstPen + a.pen.size())
                a.pen[address - kFirstPen] = ADDER2_CPU::penColour(value);
        } else if (address >= 0x9180 && address < 0xA000) {
            a.ram[address - 0x9180] = value;
        }
    };
    t.disassemble = viewDisassembler6809([&a](uint32_t address) { return adder2ViewByte(a, address); });
    t.reset = [&a] { a.reset(); };
    stackFromS(t, &a.s);
    m6809Registers(t, &a, false);
    return t;
}

// The DM01 dot-matrix board of the SCORPION2 machines: its RAM, a hole, then its program image;
// writes go through the board's own bus.
int dotMatrixViewByte(const Z20BfmDm01& dm, uint32_t address)
{
    if (address < static_cast<uint32_t>(Z20BfmDm01::kRamSize))
        return dm.ram[address];
    return address >= 0x4000 && address < dm.rom.size() ? dm.rom[address] : -1;
}

DebugTarget dotMatrixTarget(Z20BfmDm01& dm)
{
    DebugTarget t;
    initTarget(
        t, 8, [&dm] { return dm.pc & 0xFFFFu; },
        [&dm](uint32_t address) { return dotMatrixViewByte(dm, address); }, 0x10000);
    t.write = [&dm](uint32_t address, uint8_t value, int) {
        if (address <= 0xFFFF)
            dm.write(static_cast<uint16_t>(address), value);
    };
    t.disassemble = viewDisassembler6809([&dm](uint32_t address) { return dotMatrixViewByte(dm, address); });
    t.reset = [&dm] { bfm6809Reset(dm); };
    stackFromS(t, &dm.s);
    m6809Registers(t, &dm, false);
    return t;
}

// Slot 1 of the SCORPION2 machines. A board without its program is never stepped, so it keeps
// no gate: a gate would wait on a processor that does not run.
void attachDotMatrix(Z20BfmDm01& dm)
{
    attachTarget(1, dotMatrixTarget(dm));
    dm.dbgGate = dm.loaded ? gate() : nullptr;
}

} // namespace

bool attachDriver(TSystem* driver, std::function<void()> initPods)
{
    reset();
    if (!driver)
        return false;
    if (auto* mpu4 = dynamic_cast<TMPU4_20*>(driver)) {
        attachTarget(0, mpu4Target(mpu4->board, *mpu4, std::move(initPods)));
        return true;
    }
    if (auto* plasma = dynamic_cast<TMPU4PLASMA*>(driver)) {
        attachTarget(0, mpu4Target(plasma->master, *plasma, std::move(initPods)));
        attachTarget(1, plasmaTarget(plasma->plasma));
        // Its interleaved step asks the gate for both processors.
        plasma->dbgGate = gate();
        setDriverGated(true);
        return true;
    }
    if (auto* vid = dynamic_cast<TMPU4VID*>(driver)) {
        attachTarget(0, mpu4Target(vid->master, *vid, std::move(initPods)));
        attachTarget(1, mpu4VideoTarget(vid->video));
        // Its own interleaved step asks the gate for both processors.
        vid->dbgGate = gate();
        setDriverGated(true);
        return true;
    }
    if (auto* m1a = dynamic_cast<TM1A*>(driver)) {
        attachTarget(0, m1aMainTarget(*m1a, std::move(initPods)));
        attachTarget(1, m1aDotTarget(m1a->dot));
        // The interleaved step asks the gate for both processors itself. Without a dot-matrix
        // program the main board steps alone, past that step, so the run slice keeps gating it.
        if (m1a->dot.codeBytes != 0) {
            m1a->dbgGate = gate();
            setDriverGated(true);
        } else {
            m1a->dbgGate = nullptr;
        }
        return true;
    }
    if (auto* mpu5 = dynamic_cast<TMPU5*>(driver)) {
        attachTarget(0, mpu5Target(*mpu5, std::move(initPods)));
        return true;
    }
    if (auto* pluto5 = dynamic_cast<TPluto5*>(driver)) {
        attachTarget(0, pluto5Target(*pluto5, std::move(initPods)));
        return true;
    }
    if (auto* space = dynamic_cast<TSPACE20*>(driver)) {
        // The reel controller's own processor is not emulated, so there is no second slot.
        attachTarget(0, space20Target(*space));
        return true;
    }
    if (auto* machA = dynamic_cast<TMACH2000A20*>(driver)) {
        attachTarget(0, mach2000Target(*machA, 22));
        return true;
    }
    if (auto* machE = dynamic_cast<TMACH2000E20*>(driver)) {
        attachTarget(0, mach2000Target(*machE, 17));
        attachTarget(1, mach2000SubTarget(*machE));
        // Its own step asks the gate for both processors.
        machE->gate = gate();
        setDriverGated(true);
        return true;
    }
    if (auto* igts = dynamic_cast<TIGTSPLUS_20*>(driver)) {
        attachTarget(0, igtsPlusTarget(*igts));
        return true;
    }
    if (auto* phoenix = dynamic_cast<TPHOENIXBASE20*>(driver)) {
        attachTarget(0, phoenixTarget(*phoenix));
        return true;
    }
    if (auto* sys1 = dynamic_cast<TSys1Family*>(driver)) {
        attachTarget(0, sys1FamilyTarget(*sys1));
        return true;
    }
    if (auto* coinmaster = dynamic_cast<TCOINMASTER20*>(driver)) {
        attachTarget(0, coinmasterTarget(*coinmaster));
        return true;
    }
    if (auto* ecoin = dynamic_cast<TECOIN20*>(driver)) {
        attachTarget(0, ecoinMainTarget(*ecoin));
        attachTarget(1, ecoinSoundTarget(*ecoin));
        // Its own step asks the gate for both processors.
        ecoin->snd.gate = gate();
        setDriverGated(true);
        return true;
    }
    if (auto* ace = dynamic_cast<TACEVIDEO20*>(driver)) {
        attachTarget(0, aceVideoTarget(*ace));
        return true;
    }
    if (auto* first = dynamic_cast<TFirstGenZ80*>(driver)) {
        attachTarget(0, firstGenZ80Target(*first, std::move(initPods)));
        return true;
    }
    if (auto* least = dynamic_cast<TLeastZ80*>(driver)) {
        attachTarget(0, leastZ80Target(*least, std::move(initPods)));
        return true;
    }
    if (auto* m1v = dynamic_cast<TM1VIDEO*>(driver)) {
        attachTarget(0, m1VideoMainTarget(*m1v, std::move(initPods)));
        attachTarget(1, m1VideoReelTarget(*m1v));
        // Its own interleaved step asks the gate for both processors.
        m1v->dbgGate = gate();
        setDriverGated(true);
        return true;
    }
    if (auto* impact = dynamic_cast<TIMPACT*>(driver)) {
        attachTarget(0, impactTarget(*impact, std::move(initPods)));
        return true;
    }
    if (auto* sys5 = dynamic_cast<TSYS5*>(driver)) {
        attachTarget(0, sys5Target(*sys5, std::move(initPods)));
        return true;
    }
    if (auto* guab = dynamic_cast<TGUAB*>(driver)) {
        attachTarget(0, guabTarget(*guab, std::move(initPods)));
        return true;
    }
    if (auto* m2 = dynamic_cast<TMAYGAYM2*>(driver)) {
        attachTarget(0, maygayM2Target(*m2, std::move(initPods)));
        return true;
    }
    if (auto* sc4 = dynamic_cast<TSCORPION4*>(driver)) {
        attachTarget(0, scorpion4Target(*sc4));
        // The second processor asks the gate itself, inside the main board's step.
        if (Adder4* a = sc4->board.adder4.get()) {
            attachTarget(1, adder4Target(*a));
            a->dbgGate = gate();
        } else if (sc4->board.dm01.loaded) {
            attachTarget(1, scorpion4Dm01Target(sc4->board.dm01));
            sc4->board.dm01.dbgGate = gate();
        }
        return true;
    }
    if (auto* electro = dynamic_cast<TELECTRO20*>(driver)) {
        attachTarget(0, electroTarget(*electro));
        return true;
    }
    if (auto* mpu6Old = dynamic_cast<TMPU6*>(driver)) {
        attachTarget(0, mpu6OldTarget(*mpu6Old, std::move(initPods)));
        return true;
    }
    if (auto* sysa1 = dynamic_cast<TSYSA1*>(driver)) {
        attachTarget(0, sysa1Target(*sysa1, std::move(initPods)));
        return true;
    }
    if (auto* sc5 = dynamic_cast<TSCORPION5_20*>(driver)) {
        attachTarget(0, scorpion5Target(*sc5, std::move(initPods)));
        return true;
    }
    if (auto* p6 = dynamic_cast<TPluto6*>(driver)) {
        attachTarget(0, pluto6Target(*p6, std::move(initPods)));
        return true;
    }
    if (auto* mpu6 = dynamic_cast<TMPU6_20*>(driver)) {
        attachTarget(0, mpu6Target(*mpu6, std::move(initPods)));
        return true;
    }
    if (auto* sc2 = dynamic_cast<TSCORPION2_20*>(driver)) {
        attachTarget(0, scorpion2Target(*sc2));
        // The second processor asks the gate itself; the run slice keeps gating the main one.
        if (auto* video = dynamic_cast<TSCORPION2V*>(sc2)) {
            attachTarget(1, adder2Target(video->adder));
            video->adder.dbgGate = gate();
            sc2->dm01.dbgGate = nullptr;
        } else {
            attachDotMatrix(sc2->dm01);
        }
        return true;
    }
    if (auto* sc2 = dynamic_cast<TSCORPION2*>(driver)) {
        attachTarget(0, scorpion2ClassicTarget(*sc2));
        attachDotMatrix(sc2->board.dm01);
        return true;
    }
    if (auto* sc1 = dynamic_cast<TSCORPION1_20*>(driver)) {
        attachTarget(0, scorpion1Target(*sc1));
        return true;
    }
    if (auto* sys85 = dynamic_cast<TSYS85_20*>(driver)) {
        attachTarget(0, sys85Target(*sys85));
        return true;
    }
    if (auto* mpu4 = dynamic_cast<TMPU4*>(driver)) {
        attachTarget(0, mpu4ClassicTarget(*mpu4, std::move(initPods)));
        return true;
    }
    if (auto* mpu3 = dynamic_cast<TMPU3*>(driver)) {
        attachTarget(0, mpu3Target(*mpu3, std::move(initPods)));
        return true;
    }
    if (auto* space = dynamic_cast<TSPACE*>(driver)) {
        attachTarget(0, spaceTarget(*space, std::move(initPods)));
        return true;
    }
    if (auto* bb = dynamic_cast<TBLACKBOX20*>(driver)) {
        attachTarget(0, blackboxTarget(*bb));
        return true;
    }
    if (auto* sys83 = dynamic_cast<TSYS83_20*>(driver)) {
        attachTarget(0, sys83Target(*sys83));
        return true;
    }
    if (auto* mpu2 = dynamic_cast<TMPU2_20*>(driver)) {
        attachTarget(0, mpu2Target(*mpu2));
        return true;
    }
    if (auto* mpu1 = dynamic_cast<TMPU1*>(driver)) {
        attachTarget(0, mpu1Target(*mpu1));
        return true;
    }
    return false;
}

void attachMachine(MachineHost& host)
{
    attachDriver(host.driver(), host.board.run.reset);
}

} // namespace debugger
