// The platform rows of the debug targets and the shared builders they use.
#include "debugger/core/hosttargets.h"

#include <algorithm>
#include <cstdio>

#include "base/tsystem.h"
#include "debugger/core/registers.h"
#include "drivers/m1a.h"
#include "drivers/m1adot20.h"
#include "drivers/mpu4.h"
#include "drivers/telectro20.h"
#include "drivers/tguab.h"
#include "drivers/tm1a.h"
#include "drivers/tmpu4.h"
#include "drivers/tsys5.h"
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
DebugTarget mpu4Target(TMPU4_20& d, std::function<void()> initPods)
{
    MPU4_20& b = d.board;
    DebugTarget t;
    initTarget(
        t, 2, [&b] { return b.pc & 0xFFFFu; }, {}, 0x10000);
    driverHooks(t, &d, std::move(initPods));
    t.page = [&b] { return static_cast<int>(b.page); };
    t.read = [&b](uint32_t address, int, int page) -> int {
        if (address > 0xFFFF)
            return -1;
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

} // namespace

bool attachDriver(TSystem* driver, std::function<void()> initPods)
{
    reset();
    if (!driver)
        return false;
    if (auto* mpu4 = dynamic_cast<TMPU4_20*>(driver)) {
        attachTarget(0, mpu4Target(*mpu4, std::move(initPods)));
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
    if (auto* sys5 = dynamic_cast<TSYS5*>(driver)) {
        attachTarget(0, sys5Target(*sys5, std::move(initPods)));
        return true;
    }
    if (auto* guab = dynamic_cast<TGUAB*>(driver)) {
        attachTarget(0, guabTarget(*guab, std::move(initPods)));
        return true;
    }
    if (auto* electro = dynamic_cast<TELECTRO20*>(driver)) {
        attachTarget(0, electroTarget(*electro));
        return true;
    }
    return false;
}

void attachMachine(MachineHost& host)
{
    attachDriver(host.driver(), host.board.run.reset);
}

} // namespace debugger
