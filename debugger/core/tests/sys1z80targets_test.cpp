// The debug targets of the second-generation SYS1 and PROCONN, COINMASTER and ELECTROCOIN: kinds,
// register tables, memory views, the SYS1 disassembler's end, and the ELECTROCOIN sound board
// stepping through its gate.
#include <gtest/gtest.h>

#include <string>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/tsys1_20.h"

namespace {

// Attaches small Z80 drivers to the debugger and compares what its slot calls report with the
// drivers' own CPU and memory fields. One table-driven test puts four systems through the same
// checks, with one helper to build each driver and another to reach its CPU whatever its class.
// Further tests cover the end of a disassembly view, the additional memory spaces of one system,
// and a second CPU held and stepped on its own. Each test resets the debugger while the attached
// driver still exists.
std::unique_ptr<TSystem> makeDriver(const std::string& system)
{
    if (system == "COINMASTER")
        return std::make_unique<TCOINMASTER20>("", "", nullptr, nullptr, nullptr);
    if (system == "ELECTROCOIN")
        return std::make_unique<TECOIN20>("", "", nullptr, nullptr);
    return makeSys1Family(system, "", "", nullptr);
}

// TECOIN20 keeps its CPU in main, the other drivers in board. The second cast is to a reference,
// so a driver of neither class throws std::bad_cast instead of yielding a null pointer.
z80cpu& mainCpu(TSystem& d)
{
    if (auto* e = dynamic_cast<TECOIN20*>(&d))
        return e->main;
    return dynamic_cast<TLeastZ80&>(d).board;
}

TEST(Sys1Z80Targets, KindsRegistersAndViews)
{
    struct Case {
        const char* system;
        int kind;
        int registers;    // the writable Z80 table with "Z80_IM" (and "Z80_I")
        const char* last; // the table's last name
        uint16_t ramByte;
        uint64_t space0, space1, space2;
    };
    // ramByte must be an address that accepts writes: the test stores 0x5A there through the view
    // and expects it back from the driver's own peekByte. The spaces are the sizes expected for
    // memory spaces 0, 1 and 2.
    const Case cases[] = {
        {"SYS1", 6, 17, "Z80_I", 0x8000, 0x8800, 0x8000, 2048},
        {"PROCONN", 15, 17, "Z80_I", 0xF800, 0x10000, 0x10000, 0x10000},
        {"COINMASTER", 36, 17, "Z80_I", 0xC000, 0x10000, 0xA0000, 2048},
        {"ELECTROCOIN", 34, 16, "Z80_IM", 0x8000, 0x10000, 0x10000, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<TSystem> d = makeDriver(c.system);
        // These two bytes serve three checks: address 1 must read 0x42, the disassembly at 0 must
        // be two bytes long, and its text must show $42.
        const std::vector<std::vector<uint8_t>> program = {{0x3E, 0x42}}; // LD A,42h
        if (auto* e = dynamic_cast<TECOIN20*>(d.get()))
            ASSERT_TRUE(e->loadRomImages(program));
        else
            ASSERT_TRUE(dynamic_cast<TLeastZ80&>(*d).loadRomImages(program));
        d->hard_reset();
        ASSERT_TRUE(debugger::attachDriver(d.get()));
        debugger::CpuInfo info;
        ASSERT_TRUE(debugger::cpuInfo(0, &info));
        EXPECT_EQ(info.kind, c.kind);
        // An ASSERT, because the count is used to index the table's last entry just below.
        ASSERT_EQ(debugger::registerCount(0), c.registers);
        const debugger::RegisterInfo* table = debugger::registerTable(0);
        EXPECT_STREQ(table[c.registers - 1].name, c.last);
        EXPECT_TRUE(table[0].writable);
        z80cpu& cpu = mainCpu(*d);
        // Register 7 is SP in each of these tables. It is set in the CPU and read through the
        // debugger, then the other way round, so both directions are covered.
        cpu.regs.SP = 0x4700;
        EXPECT_EQ(debugger::getRegister(0, 7), 0x4700u);
        debugger::setRegister(0, 7, 0x1234);
        EXPECT_EQ(cpu.regs.SP, 0x1234u);
        uint32_t from = 0, to = 0;
        ASSERT_TRUE(debugger::stackRange(0, &from, &to));
        // The range starts at the new SP and spans 0x80 bytes: 0x1234 + 0x80 = 0x12B4.
        EXPECT_EQ(from, 0x1234u);
        EXPECT_EQ(to, 0x12B4u);
        EXPECT_EQ(debugger::readMemory(0, 1), 0x42);
        // One past the 16-bit range. A view that cut the address to 16 bits would return the byte
        // at 0, which is 0x3E, instead of -1.
        EXPECT_EQ(debugger::readMemory(0, 0x10000), -1);
        debugger::writeMemory(0, c.ramByte, 0x5A);
        EXPECT_EQ(d->peekByte(c.ramByte), 0x5A);
        EXPECT_EQ(debugger::memorySize(0, 0), c.space0);
        EXPECT_EQ(debugger::memorySize(0, 1), c.space1);
        EXPECT_EQ(debugger::memorySize(0, 2), c.space2);
        char line[96];
        EXPECT_EQ(debugger::disassemble(0, 0, line, sizeof line), 2);
        EXPECT_NE(std::string(line).find("ld     a,$42"), std::string::npos) << line;
        // PC is moved away from 0 first, so that the reset has something to change.
        cpu.regs.PC = 0x0100;
        debugger::resetCpu(0);
        EXPECT_EQ(cpu.regs.PC, 0u);
        debugger::reset();
    }
}

TEST(Sys1Z80Targets, Sys1DisassemblerEndsWithItsView)
{
    TSYS1_20 d("", "", nullptr);
    ASSERT_TRUE(d.loadRomImages({{0x00}}));
    d.mem[0x87FF] = 0x00; // NOP, the last byte of the NVRAM
    ASSERT_TRUE(debugger::attachDriver(&d));
    char line[96] = "x";
    EXPECT_EQ(debugger::disassemble(0, 0x87FF, line, sizeof line), 1);
    // The view's end: no text, and no length (the debugger steps past such a line by one).
    EXPECT_EQ(d.disassemble(0x8800, line, sizeof line), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(debugger::disassemble(0, 0xFFFF, line, sizeof line), 1);
    EXPECT_STREQ(line, "");
    // Past the program the bytes read 0xFF: RST 38h.
    EXPECT_EQ(debugger::disassemble(0, 0x7FFF, line, sizeof line), 1);
    EXPECT_NE(std::string(line).find("rst    38h"), std::string::npos) << line;
    debugger::reset();
}

// Space 1 is the question array and space 12 the character array. A byte planted at the last
// address of each must be readable, and the next address must give -1: 0x9FFFF is the end of
// 0xA0000 bytes, 0x1FFFF the end of 0x20000.
TEST(Sys1Z80Targets, CoinmasterSpaces)
{
    TCOINMASTER20 d("", "", nullptr, nullptr, nullptr);
    ASSERT_TRUE(debugger::attachDriver(&d));
    d.question[0x9FFFF] = 0x11;
    d.character[0x1FFFF] = 0x22;
    EXPECT_EQ(debugger::readMemory(0, 0x9FFFF, 1), 0x11);
    EXPECT_EQ(debugger::readMemory(0, 0xA0000, 1), -1);
    EXPECT_EQ(debugger::readMemory(0, 0x1FFFF, 12), 0x22);
    EXPECT_EQ(debugger::readMemory(0, 0x20000, 12), -1);
    EXPECT_EQ(debugger::readMemory(0, 0, 2), -1) << "space 2 has a size and reads nothing";
    EXPECT_EQ(debugger::memorySize(0, 12), 0x20000u);
    EXPECT_EQ(debugger::memorySize(0, 3), 0u);
    debugger::writeMemory(0, 5, 0x33, 1);
    debugger::writeMemory(0, 6, 0x44, 12);
    // Space 3 has size 0; this only exercises a write to a space that is not there, and no result
    // is checked.
    debugger::writeMemory(0, 7, 0x55, 3);
    EXPECT_EQ(d.question[5], 0x33);
    EXPECT_EQ(d.character[6], 0x44);
    debugger::reset();
}

// Slot 0 is the main CPU and slot 1 the sound CPU, so each can be held or stepped without the
// other.
TEST(Sys1Z80Targets, ElectrocoinSoundBoardStepsThroughItsGate)
{
    TECOIN20 d("", "", nullptr, nullptr);
    // Main: JR $ (one instruction forever). Sound: NOP, NOP, JR back.
    ASSERT_TRUE(d.loadRomImages({{0x18, 0xFE}}));
    // The jump's displacement counts from the byte after it: the JR sits at 2 and ends at 4, and
    // 0xFC is -4, so it returns to 0. The main program's 0xFE is -2 and jumps to itself in the
    // same way.
    ASSERT_TRUE(d.loadSoundImages({{0x00, 0x00, 0x18, 0xFC}}));
    d.hard_reset();
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 35);
    EXPECT_EQ(d.snd.gate, debugger::gate());
    EXPECT_EQ(debugger::registerCount(1), 16);
    // The sound board's view: ROM, the two registers by address bit 0, its RAM.
    d.snd.latch = {0x61, 0x62};
    d.snd.ram[0x3FF] = 0x63;
    struct Case {
        uint32_t address;
        int value;
    };
    // 0x4000 is even and gives the first latch, 0x5FFF is odd and gives the second, so only bit 0
    // matters across that range. RAM starts at 0x6000: 0x63FF is ram[0x3FF], its last byte, and
    // 0x6400 already reads -1.
    const Case cases[] = {{0x0002, 0x18}, {0x4000, 0x61}, {0x5FFF, 0x62}, {0x63FF, 0x63},
                          {0x6400, -1},   {0x8000, -1},   {0x10000, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(debugger::readMemory(1, c.address), c.value) << c.address;
    debugger::writeMemory(1, 0x6001, 0x7A);
    EXPECT_EQ(d.snd.ram[1], 0x7A);
    char line[96];
    EXPECT_EQ(debugger::disassemble(1, 2, line, sizeof line), 2);

    // Both held: neither moves. Single-stepping the sound board moves it one instruction.
    debugger::setEnabled(0, true);
    debugger::setEnabled(1, true);
    debugger::setRunMode(0, debugger::kStopped);
    debugger::setRunMode(1, debugger::kStopped);
    for (int i = 0; i < 4; ++i)
        d.step();
    EXPECT_EQ(d.main.regs.PC, 0u);
    EXPECT_EQ(d.snd.regs.PC, 0u);
    // One request is followed by four driver steps, yet PC ends at 1: the request is used up by
    // the first NOP and the CPU is held again.
    debugger::setRunMode(1, debugger::kSingleStep);
    for (int i = 0; i < 4; ++i)
        d.step();
    EXPECT_EQ(d.main.regs.PC, 0u);
    EXPECT_EQ(d.snd.regs.PC, 1u);
    debugger::resetCpu(1);
    EXPECT_EQ(d.snd.regs.PC, 0u);
    debugger::reset();
}

} // namespace
