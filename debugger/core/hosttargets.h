#pragma once
// The debug targets of the machine host's driver: after every load of the process's default
// machine the host asks for them through its debugger link, and attachMachine builds slot 0
// (and slot 1 where a board has a second processor the debugger follows) from the driver's
// platform row. Every hook holds plain pointers into the driver, which outlives the targets:
// the next attach or the game's close (debugger::reset) drops them.
#include <cstdint>
#include <functional>
#include <string>

#include "debugger/core/debugger.h"

class MachineHost;
class TSystem;

namespace debugger {

using Disassembler = std::function<int(uint32_t address, std::string& text)>;

// Empties the target, then sets kind and pc, a read that asks readByte whatever the space and
// page, and one size for every space. Callers replace what their row needs.
void initTarget(DebugTarget& t, int kind, std::function<uint32_t()> pc, std::function<int(uint32_t)> readByte,
                uint64_t size);
// write through the driver's poke, disassembly through the driver, and a reset that runs the
// host's pod initialisation (when set) before the driver's hard reset.
void driverHooks(DebugTarget& t, TSystem* driver, std::function<void()> initPods);
// Puts the bank number and a colon in front of every line of inner.
Disassembler bankedDisassembler(Disassembler inner, std::function<int()> page);
// Stack window [sp, min(limit, sp + 128)).
void stackFromSp(DebugTarget& t, std::function<uint32_t()> sp, uint64_t limit);

// Builds the targets of host's driver into the two slots, after emptying both. A driver
// without a platform row gets no target.
void attachMachine(MachineHost& host);
// The same for a driver alone (no pod initialisation before a reset); false without a row.
bool attachDriver(TSystem* driver, std::function<void()> initPods = {});

} // namespace debugger
