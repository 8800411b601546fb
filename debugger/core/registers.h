#pragma once
// Register tables: for each processor core a builder that fills a DebugTarget's register list,
// its get and set hooks, the registers captured per trace entry and their trace format. Every
// hook holds a plain pointer to the core, which must outlive the target (the game's driver owns
// it; the next attach or debugger::reset drops the target).
#include <cstdint>
#include <functional>

#include "debugger/core/debugger.h"

class mc6800;
class mc6809;
class mc68000;
class z80cpu;
class Z20Z180;
class Z20Mcs51;

namespace debugger {

struct CpuInfo {
    int kind = 0;
    const char* role = "";
};

int registerCount(int slot);
const RegisterInfo* registerTable(int slot);
uint32_t getRegister(int slot, int index);
// Stores through the target's hook only for an index in the table whose entry is writable.
void setRegister(int slot, int index, uint32_t value);
bool cpuInfo(int slot, CpuInfo* out);
// The processor role a kind code stands for ("Main CPU" for every code without its own).
const char* roleName(int kind);

// 6800, 6801 and 6303. maskFlags: the flags entry shows only the low 6 bits of CC.
void m6800Registers(DebugTarget& t, mc6800* cpu, bool writable, bool flagsWritable, bool maskFlags);
// The second 6800 builder: flags writable with the table, unmasked, a shorter trace.
void m6800RegistersPlain(DebugTarget& t, mc6800* cpu, bool writable);
// With a page-latch getter the table gains "Pagelatch", writable only with a setter as well.
void m6809Registers(DebugTarget& t, mc6809* cpu, bool writable, std::function<int()> latch = {},
                    std::function<void(int)> setLatch = {});
enum M68kModel : int { kM68000 = 0, kM68340 = 1, kMCF5206e = 2 };
void m68kRegisters(DebugTarget& t, mc68000* cpu, int model, bool writable,
                   std::function<uint32_t()> mbar = {});
void z80Registers(DebugTarget& t, z80cpu* cpu, bool writable, bool withIm, bool withI);
void z180Registers(DebugTarget& t, Z20Z180* cpu, bool writable);
void mcs51Registers(DebugTarget& t, Z20Mcs51* cpu, bool writable);
// The display derivative: every entry writable.
void mcs51DisplayRegisters(DebugTarget& t, Z20Mcs51* cpu);

} // namespace debugger
