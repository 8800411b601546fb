// The debug targets of the 8-bit 6809 and 6800 boards: each machine built by its configure
// function around its drivers' tests' own assembled program, then its slots' kinds, register
// tables, listings, stack windows and memory views, and stepping and breaking through the run slice.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/boardwiring.h"
#include "base/machineglobals.h"
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/mpu3.h"
#include "drivers/peekcpu.h"
#include "drivers/space.h"
#include "drivers/tblackbox20.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"
#include "drivers/tmpu4classic.h"
#include "drivers/tscorpion1.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2classic.h"
#include "drivers/tscorpion2v.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "machine/host/machinehost.h"

namespace {

// Gives the file's bytes, or an empty vector when the file can't be opened or the build did not
// define the program directory. need() turns that empty result into a test failure.
std::vector<uint8_t> boardProgram(const std::string& name)
{
#ifdef DEBUGGER_8BIT_PROGRAMS
    std::ifstream in(std::string(DEBUGGER_8BIT_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// One machine as its loader builds it: the driver, the wiring its configure function gave and the
// switch matrix it reads.
struct Board {
    // On the heap so that the raw pointer given to the configure functions stays the same when the
    // Board is moved. It is declared before the driver and the wiring, and members are destroyed
    // in reverse order, so it goes after both.
    std::unique_ptr<std::array<uint8_t, 32>> matrix = std::make_unique<std::array<uint8_t, 32>>();
    std::unique_ptr<TSystem> d;
    BoardWiring w;
    bool ok = false; // every program it needs was assembled
};

// The failure is recorded without leaving the function, so the machine is still built, with an
// empty image. Callers must therefore assert ok before they rely on the board.
std::vector<uint8_t> need(Board& b, const char* name)
{
    std::vector<uint8_t> image = boardProgram(name);
    if (image.empty()) {
        ADD_FAILURE() << name << " was not assembled";
        b.ok = false;
    }
    return image;
}

Board makeBoard(const std::string& system)
{
    Board b;
    // Set before any branch runs, because need() only ever clears it.
    b.ok = true;
    uint8_t* matrix = b.matrix->data();
    if (system == "SCORPION2" || system == "SCORPION2VIDEO") {
        const bool video = system == "SCORPION2VIDEO";
        // The first arm is converted to the base pointer by hand, so that both arms have one type
        // and the rest of the branch serves either machine.
        auto d = video ? std::unique_ptr<TSCORPION2_20>(std::make_unique<TSCORPION2V>("game.", ".", nullptr))
                       : std::make_unique<TSCORPION2_20>("game.", ".", nullptr);
        Scorpion2Options o;
        o.switchMatrix = matrix;
        o.print = false;
        // The video machine takes a program for its second processor and a blank tile image of the
        // fixed size; the other takes a dot-matrix program instead. Both are placed in the
        // options, so they must be set before the configure call.
        if (video)
            o.vidRomImages = {need(b, "adder2prog.bin"), std::vector<uint8_t>(ADDER2_CPU::kTileSize, 0)};
        else
            o.slaveRomImages = {need(b, "dm01prog.bin")};
        b.w = configureScorpion2(*d, o);
        // In this branch the main program is loaded after configuring and the reset comes last, so
        // that the processor starts with its program in place. The branches that pass romImages in
        // their options make no separate load or reset call here.
        d->loadRomImages({need(b, "sc2prog.bin")});
        d->hard_reset();
        b.d = std::move(d);
    } else if (system == "SCORPION2CLASSIC") {
        auto d = std::make_unique<TSCORPION2>("game.", "", nullptr);
        b.w = configureScorpion2Classic(*d, {}, matrix, {need(b, "dm01prog.bin")});
        d->placeRoms({need(b, "sc2classicprog.bin")});
        d->hard_reset();
        b.d = std::move(d);
    } else if (system == "SCORPION1") {
        auto d = std::make_unique<TSCORPION1_20>("game.", ".", nullptr);
        Scorpion1Options o;
        o.switchMatrix = matrix;
        o.print = false;
        o.layoutTag = [](int tag, int fallback) { return tag == 83 ? 1 : fallback; }; // stored plain
        b.w = configureScorpion1(*d, o);
        d->loadRomImages({need(b, "sc1prog.bin")});
        d->hard_reset();
        b.d = std::move(d);
    } else if (system == "SYS85") {
        auto d = std::make_unique<TSYS85_20>("game.", ".", nullptr);
        Sys85Options o;
        o.switchMatrix = matrix;
        o.print = false;
        b.w = configureSys85(*d, o);
        d->loadRomImages({need(b, "sys85prog.bin")});
        d->hard_reset();
        b.d = std::move(d);
    } else if (system == "MPU4CLASSIC") {
        auto d = std::make_unique<TMPU4>("game.", "", nullptr);
        b.w = configureMpu4Classic(*d, {}, matrix);
        d->placeRoms({need(b, "mpu4classicprog.bin")});
        d->hard_reset();
        b.d = std::move(d);
    } else if (system == "MPU3") {
        auto d = std::make_unique<TMPU3>("game.", ".", nullptr);
        Mpu3Options o;
        o.switchMatrix = matrix;
        o.romImages = {need(b, "mpu3prog.bin")};
        b.w = configureMpu3(*d, o);
        b.d = std::move(d);
    } else if (system == "SPACE") {
        auto d = std::make_unique<TSPACE>("game.", ".", nullptr);
        // The program is placed at 0x2000 of a 64 KiB image and the rest is zero. The two halves
        // are then handed over upper half first: the program's byte 0x6000 sits at image offset
        // 0x8000 and so becomes byte 0 of the first ROM.
        std::vector<uint8_t> image(0x2000, 0);
        const std::vector<uint8_t> bin = need(b, "spaceprog.bin");
        image.insert(image.end(), bin.begin(), bin.end());
        image.resize(0x10000);
        SpaceOptions o;
        o.switchMatrix = matrix;
        o.vfdBufferGiven = true;
        o.romImages = {std::vector<uint8_t>(image.begin() + 0x8000, image.end()),
                       std::vector<uint8_t>(image.begin(), image.begin() + 0x8000)};
        b.w = configureSpace(*d, o);
        b.d = std::move(d);
    } else if (system == "BLACKBOX") {
        auto d = std::make_unique<TBLACKBOX20>("game.", ".", nullptr);
        BlackboxOptions o;
        o.switchMatrix = matrix;
        o.romImages = {need(b, "bbprog.bin")};
        b.w = configureBlackbox(*d, o);
        b.d = std::move(d);
    } else if (system == "SYS83") {
        auto d = std::make_unique<TSYS83_20>("game.", ".", nullptr);
        Sys83Options o;
        o.switchMatrix = matrix;
        o.romImages = {need(b, "sys83prog.bin")};
        b.w = configureSys83(*d, o);
        b.d = std::move(d);
    } else if (system == "MPU2") {
        auto d = std::make_unique<TMPU2_20>("game.", ".", nullptr);
        Mpu2Options o;
        o.switchMatrix = matrix;
        o.print = false;
        b.w = configureMpu2(*d, o);
        // A filler image of 0x800 bytes goes first, which makes the assembled program the second
        // ROM.
        d->loadRomImages({std::vector<uint8_t>(0x800, 0x01), need(b, "mpu2prog.bin")});
        d->hard_reset();
        b.d = std::move(d);
    } else if (system == "MPU1") {
        auto d = std::make_unique<TMPU1>("game.", ".", nullptr);
        Mpu1Options o;
        o.switchMatrix = matrix;
        o.print = false;
        b.w = configureMpu1(*d, o);
        d->placeRoms({need(b, "mpu1prog.bin")});
        d->hard_reset();
        b.d = std::move(d);
    } else {
        // The driver pointer stays null here, so a caller that skipped the check of ok would
        // dereference null.
        ADD_FAILURE() << "no board " << system;
        b.ok = false;
    }
    return b;
}

// The machine on a host of the process's own kind, so that its run slice asks the debugger's gate.
struct Hosted {
    MachineHost host{machineGlobals(), true};
    // Not an owner: the host holds the driver once the board is attached.
    TSystem* d = nullptr;
    bool ok = false;

    explicit Hosted(const std::string& system)
    {
        Board b = makeBoard(system);
        // The result and the raw pointer are read before the moves below, which leave b.d empty.
        ok = b.ok && b.d;
        d = b.d.get();
        host.attachBoard(std::move(b.d), std::move(b.w));
        debugger::installHostLink();
        debugger::attachDriver(d);
    }
    // The body runs before the members are destroyed, so the debugger lets go of its hooks, which
    // hold plain pointers into the machine, while the host still owns it.
    ~Hosted() { debugger::reset(); }
    // Not copyable, since the debugger's target is tied to this one machine and a second
    // destructor would reset it early.
    Hosted(const Hosted&) = delete;
    Hosted& operator=(const Hosted&) = delete;
};

// A name the table lacks gives -1, which the tests use to prove that "Pagelatch" is absent.
int registerIndex(int slot, const std::string& name)
{
    const debugger::RegisterInfo* table = debugger::registerTable(slot);
    for (int i = 0; i < debugger::registerCount(slot); ++i)
        if (name == table[i].name)
            return i;
    return -1;
}

std::string listing(int slot, uint32_t address)
{
    char line[128] = {};
    debugger::disassemble(slot, address, line, sizeof line);
    return line;
}

// The 6809 core's own text for the bytes at address of a flat image.
std::string coreText6809(const std::function<uint8_t(uint16_t)>& byteAt, uint16_t address)
{
    // Adapts the function to the peekByte member that the processor template calls. It keeps only
    // a pointer to byteAt, which is enough because the processor lives no longer than this call.
    struct Source {
        const std::function<uint8_t(uint16_t)>* f;
        uint8_t peekByte(uint16_t a) const { return (*f)(a); }
    } source{&byteAt};
    PeekCpu6809<Source> cpu(source);
    char line[mc6809::disassemblyBufferSize] = {};
    cpu.disassemble(address, line);
    return line;
}

// The 6800-family processor of a 6800 board.
mc6800* cpu6800(TSystem* d)
{
    if (auto* m = dynamic_cast<TMPU3*>(d))
        return &m->board;
    if (auto* m = dynamic_cast<TSPACE*>(d))
        return &m->board;
    if (auto* m = dynamic_cast<TBLACKBOX20*>(d))
        return &m->board;
    if (auto* m = dynamic_cast<TSYS83_20*>(d))
        return &m->board;
    if (auto* m = dynamic_cast<TMPU2_20*>(d))
        return &m->board;
    // The last cast is to a reference, so a driver of any other type throws std::bad_cast instead
    // of giving a null processor.
    return &dynamic_cast<TMPU1&>(*d).board;
}

// Used by the tests that treat every main processor alike; a board added to makeBoard gets those
// checks only when it is named here as well.
const char* const kAllBoards[] = {
    "SCORPION2", "SCORPION2VIDEO", "SCORPION2CLASSIC", "SCORPION1", "SYS85", "MPU4CLASSIC",
    "MPU3",      "SPACE",          "BLACKBOX",         "SYS83",     "MPU2",  "MPU1"};

} // namespace

// Each case attaches a freshly built board and compares the kind codes of its slots, then looks
// inside the driver to see which second processor was handed the debugger's gate.
TEST(BoardTargets, KindsOfBothSlotsAndTheGatesOfTheSecondBoards)
{
    struct Case {
        const char* system;
        int kind0;
        int kind1; // -1: no slot 1
    };
    const Case cases[] = {{"SCORPION2", 7, 8},   {"SCORPION2VIDEO", 7, 102}, {"SCORPION2CLASSIC", 7, 8},
                          {"SCORPION1", 12, -1}, {"SYS85", 13, -1},          {"MPU4CLASSIC", 2, -1},
                          {"MPU3", 1, -1},       {"SPACE", 14, -1},          {"BLACKBOX", 40, -1},
                          {"SYS83", 28, -1},     {"MPU2", 24, -1},           {"MPU1", 24, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        Board b = makeBoard(c.system);
        ASSERT_TRUE(b.ok);
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        debugger::CpuInfo info;
        ASSERT_TRUE(debugger::cpuInfo(0, &info));
        EXPECT_EQ(info.kind, c.kind0);
        // For a board with one processor the call itself must fail; info then still holds slot 0's
        // answer, so its kind is compared only when a second slot is expected.
        EXPECT_EQ(debugger::cpuInfo(1, &info), c.kind1 >= 0);
        if (c.kind1 >= 0)
            EXPECT_EQ(info.kind, c.kind1);
        // The second boards ask the gate themselves; the SCORPION2VIDEO's display board gets none.
        if (auto* v = dynamic_cast<TSCORPION2V*>(b.d.get())) {
            EXPECT_EQ(v->adder.dbgGate, debugger::gate());
            EXPECT_EQ(v->dm01.dbgGate, nullptr);
        } else if (auto* s2 = dynamic_cast<TSCORPION2_20*>(b.d.get())) {
            EXPECT_EQ(s2->dm01.dbgGate, debugger::gate());
        } else if (auto* s2c = dynamic_cast<TSCORPION2*>(b.d.get())) {
            EXPECT_EQ(s2c->board.dm01.dbgGate, debugger::gate());
        }
        // Dropped before the board goes out of scope at the end of the pass, because the target's
        // hooks point into it.
        debugger::reset();
    }

    // A display board without its program keeps running ungated, its slot present all the same.
    TSCORPION2_20 bare("game.", ".", nullptr);
    ASSERT_FALSE(bare.dm01.loaded);
    ASSERT_TRUE(debugger::attachDriver(&bare));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 8);
    EXPECT_EQ(bare.dm01.dbgGate, nullptr);
    debugger::reset();
}

// Each row gives the expected size and write permissions of one slot's table. The processor, flags
// and latch permissions are listed apart because they differ within a table: SPACE has writable
// registers but read-only flags, and SYS85 has a latch entry that can't be written.
TEST(BoardTargets, RegisterTablesFollowTheBuildersArguments)
{
    struct Case {
        const char* system;
        int slot;
        int count;
        bool writable;      // the processor's registers
        bool flagsWritable; // the flags entry
        bool latchWritable; // the "Pagelatch" entry, when the table has one
        uint32_t flagsMask;
    };
    const Case cases[] = {
        {"SCORPION2", 0, 11, true, true, true, 0xFF},
        {"SCORPION2", 1, 10, false, false, false, 0xFF},
        {"SCORPION2VIDEO", 1, 10, false, false, false, 0xFF},
        {"SCORPION2CLASSIC", 0, 11, true, true, true, 0xFF},
        {"SCORPION1", 0, 11, true, true, true, 0xFF},
        {"SYS85", 0, 11, true, true, false, 0xFF},
        {"MPU4CLASSIC", 0, 11, true, true, true, 0xFF},
        {"MPU3", 0, 7, true, true, false, 0xFF},
        {"SPACE", 0, 7, true, false, false, 0x3F},
        {"BLACKBOX", 0, 7, true, true, false, 0xFF},
        {"SYS83", 0, 7, true, false, false, 0xFF},
        {"MPU2", 0, 7, true, true, false, 0xFF},
        {"MPU1", 0, 7, true, true, false, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " slot " + std::to_string(c.slot));
        Board b = makeBoard(c.system);
        ASSERT_TRUE(b.ok);
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        ASSERT_EQ(debugger::registerCount(c.slot), c.count);
        const debugger::RegisterInfo* table = debugger::registerTable(c.slot);
        // The first entry's name tells the two processor families apart, and so picks the prefix
        // for the flags and stack pointer names.
        const bool m6809 = std::string(table[0].name) == "M6809_PC";
        const int flags = registerIndex(c.slot, m6809 ? "M6809_flags" : "M6800_flags");
        ASSERT_GE(flags, 0);
        EXPECT_EQ(table[0].writable, c.writable);
        EXPECT_EQ(table[flags].writable, c.flagsWritable);
        const int latch = registerIndex(c.slot, "Pagelatch");
        // The 6809 tables have ten entries without the latch and eleven with it, so the count
        // alone says whether the entry must exist.
        EXPECT_EQ(latch >= 0, c.count == 11);
        if (latch >= 0)
            EXPECT_EQ(table[latch].writable, c.latchWritable);
        if (!m6809) {
            // The flags as the table shows them, and a store into the stack pointer.
            mc6800& cpu = *cpu6800(b.d.get());
            // Set straight in the processor so that only the getter is under test. SPACE shows
            // 0xD5 & 0x3F = 0x15, the other 6800 boards the full 0xD5.
            cpu.regs.cc = 0xD5;
            EXPECT_EQ(debugger::getRegister(0, flags), 0xD5u & c.flagsMask);
            debugger::setRegister(0, flags, 0x01);
            // A store to a read-only entry must be dropped without a trace, which leaves the 0xD5
            // from above.
            EXPECT_EQ(cpu.regs.cc, c.flagsWritable ? 0x01u : 0xD5u);
            // The stack pointer is written even where the flags are read-only, which shows that
            // the permission belongs to the entry and not to the table. Slot 0 can be fixed
            // because each 6800 case here uses it.
            debugger::setRegister(0, registerIndex(0, "M6800_S"), 0x0123);
            EXPECT_EQ(cpu.regs.s, 0x0123u);
        }
        debugger::reset();
    }
}

TEST(BoardTargets, PageLatchesListingsAndStackWindows)
{
    // The first-generation SCORPION2 at bank 0x1F: every line starts with the bank, then the
    // core's text for the same bytes.
    {
        Board b = makeBoard("SCORPION2CLASSIC");
        ASSERT_TRUE(b.ok);
        auto& d = dynamic_cast<TSCORPION2&>(*b.d);
        ASSERT_TRUE(debugger::attachDriver(&d));
        const int latch = registerIndex(0, "Pagelatch");
        ASSERT_GE(latch, 0);
        // Written through the table and then read from the board itself, so that a setter and
        // getter that agreed only with each other would not pass.
        debugger::setRegister(0, latch, 0x1F);
        EXPECT_EQ(d.board.page, 0x1F);
        EXPECT_EQ(debugger::getRegister(0, latch), 0x1Fu);
        // The expected text comes from a separate processor object reading the same bytes through
        // peekByte, so the comparison checks the prefix and the bytes the target fetched.
        const std::string core = coreText6809([&d](uint16_t a) { return d.peekByte(a); }, 0x8000);
        EXPECT_EQ(listing(0, 0x8000), "1F:" + core);
        // Without this, an empty text on both sides would satisfy the comparison above with the
        // prefix alone.
        EXPECT_FALSE(core.empty());
        debugger::reset();
    }
    // The second-generation board keeps its latch within its eight banks.
    {
        Board b = makeBoard("SCORPION2");
        ASSERT_TRUE(b.ok);
        auto& d = dynamic_cast<TSCORPION2_20&>(*b.d);
        ASSERT_TRUE(debugger::attachDriver(&d));
        // The low three bits of 0x1F are all set, so a latch of eight banks ends at 7, and the
        // listing must show that stored bank and not the value written.
        debugger::setRegister(0, registerIndex(0, "Pagelatch"), 0x1F);
        EXPECT_EQ(d.bank, 7);
        const std::string core = coreText6809([&d](uint16_t a) { return d.peekByte(a); }, 0x6000);
        EXPECT_EQ(listing(0, 0x6000), "07:" + core);
        debugger::reset();
    }
    // SYS85 has no latch but lists as page 0, and its getter answers 0.
    {
        Board b = makeBoard("SYS85");
        ASSERT_TRUE(b.ok);
        auto& d = dynamic_cast<TSYS85_20&>(*b.d);
        ASSERT_TRUE(debugger::attachDriver(&d));
        const std::string core = coreText6809([&d](uint16_t a) { return d.peekByte(a); }, 0x4000);
        EXPECT_EQ(listing(0, 0x4000), "00:" + core);
        EXPECT_EQ(debugger::getRegister(0, registerIndex(0, "Pagelatch")), 0u);
        debugger::reset();
    }

    // Stack windows: the SP rule on every board but the first-generation MPU4, which shows up to
    // 0x2000.
    struct Case {
        const char* system;
        uint32_t sp;
        uint32_t from, to;
    };
    // The usual window is 0x80 bytes up from the stack pointer, cut at the end of the address
    // space: 0x1000 gives 0x1080, while 0xFFF0 would reach 0x10070 and stops at 0x10000.
    // MPU4CLASSIC keeps its fixed end, so 0x0700 gives 0x2000.
    const Case cases[] = {
        {"SCORPION2", 0xFFF0, 0xFFF0, 0x10000},
        {"SCORPION2", 0x1000, 0x1000, 0x1080},
        {"SCORPION1", 0xFFF0, 0xFFF0, 0x10000},
        {"SYS85", 0x1000, 0x1000, 0x1080},
        {"SCORPION2CLASSIC", 0x1F00, 0x1F00, 0x1F80},
        {"MPU4CLASSIC", 0x0700, 0x0700, 0x2000},
        {"MPU3", 0xFFF0, 0xFFF0, 0x10000},
        {"SPACE", 0x1000, 0x1000, 0x1080},
        {"BLACKBOX", 0x0070, 0x0070, 0x00F0},
        {"SYS83", 0x07F0, 0x07F0, 0x0870},
        {"MPU2", 0xFFF0, 0xFFF0, 0x10000},
        {"MPU1", 0x1000, 0x1000, 0x1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        Board b = makeBoard(c.system);
        ASSERT_TRUE(b.ok);
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        const bool m6809 = std::string(debugger::registerTable(0)[0].name) == "M6809_PC";
        // Set through the table, so that the window is shown to follow the current register value.
        debugger::setRegister(0, registerIndex(0, m6809 ? "M6809_S" : "M6800_S"), c.sp);
        uint32_t from = 0, to = 0;
        ASSERT_TRUE(debugger::stackRange(0, &from, &to));
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
        debugger::reset();
    }
}

// Each block plants bytes in the driver's own arrays and reads them through the debugger, then
// writes the other way. Reads outside a view must give -1, which can't be confused with a stored
// byte, and writes outside RAM must change nothing.
TEST(BoardTargets, MemoryViewsAtTheirEdges)
{
    struct Expect {
        uint32_t address;
        int space;
        int value;
    };
    // First-generation MPU4: the I/O page is a hole, the page argument picks the bank.
    {
        Board b = makeBoard("MPU4CLASSIC");
        ASSERT_TRUE(b.ok);
        MPU4& m = dynamic_cast<TMPU4&>(*b.d).board;
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        m.memory[0x100] = 0x11;
        m.memory[0x79000] = 0x77;
        EXPECT_EQ(debugger::readMemory(0, 0x0100), 0x11);
        EXPECT_EQ(debugger::readMemory(0, 0x0900), -1);
        // The page selects a 64 KiB step in the array: 7 * 0x10000 + 0x9000 = 0x79000, the byte
        // planted above. Page 8 would need 0x89000, beyond the last index 0x7FFFF.
        EXPECT_EQ(debugger::readMemory(0, 0x9000, 0, 7), 0x77);
        EXPECT_EQ(debugger::readMemory(0, 0x9000, 0, 8), -1); // past the 512 KiB array
        EXPECT_EQ(debugger::readMemory(0, 0x10000), -1);
        EXPECT_EQ(debugger::memorySize(0, 2), 2048u);
        // Saved first because the byte behind the I/O page may hold anything; the write has to
        // leave the array as it was.
        const uint8_t io = m.memory[0x900];
        debugger::writeMemory(0, 0x0900, 0x5A);
        EXPECT_EQ(m.memory[0x900], io);
        debugger::writeMemory(0, 0x0101, 0x5B);
        EXPECT_EQ(m.memory[0x101], 0x5B);
        // The latch setter stays within the four banks the board decodes.
        debugger::setRegister(0, registerIndex(0, "Pagelatch"), 0x1F);
        EXPECT_EQ(m.page, 3);
        debugger::reset();
    }
    // MPU2: unmapped blocks read 0, block 0 of the other spaces the RAM-block mirror of ROM 1.
    {
        Board b = makeBoard("MPU2");
        ASSERT_TRUE(b.ok);
        auto& d = dynamic_cast<TMPU2_20&>(*b.d);
        ASSERT_TRUE(debugger::attachDriver(&d));
        d.mem[0x10] = 0x42;
        // The expected addresses show the folding: 0x0801 is found at 0xE801, 0x1002 at 0xF002 and
        // 0x7803 at 0xF803. Offset 5 of space 1 reads 0xE805, where space 0 would have given RAM.
        // Only an address beyond 16 bits gives -1; an unmapped one inside gives 0.
        for (const Expect& e :
             {Expect{0x2000, 0, 0}, Expect{0x0010, 0, 0x42}, Expect{0x0801, 0, d.mem[0xE801]},
              Expect{0x1002, 0, d.mem[0xF002]}, Expect{0x7803, 0, d.mem[0xF803]},
              Expect{0x0005, 1, d.mem[0xE805]}, Expect{0x10000, 0, -1}})
            EXPECT_EQ(debugger::readMemory(0, e.address, e.space), e.value) << std::hex << e.address;
        // The value written is the old byte plus one, so a write that got through would be seen
        // whatever the ROM holds; the cast wraps 0xFF to 0. The write goes in at 0x7800, and its
        // place in the array, 0xF800, is the one checked.
        const uint8_t rom = d.mem[0xF800];
        debugger::writeMemory(0, 0x7800, static_cast<uint8_t>(rom + 1));
        EXPECT_EQ(d.mem[0xF800], rom);
        debugger::writeMemory(0, 0x0011, 0x24);
        EXPECT_EQ(d.mem[0x11], 0x24);
        EXPECT_EQ(debugger::memorySize(0, 2), 128u);
        debugger::reset();
    }
    // MPU1: 8 KiB blocks, their first 2 KiB 0, the RAM in the lowest 128 bytes of each 32 KiB.
    {
        Board b = makeBoard("MPU1");
        ASSERT_TRUE(b.ok);
        auto& d = dynamic_cast<TMPU1&>(*b.d);
        ASSERT_TRUE(debugger::attachDriver(&d));
        d.memory[0x20] = 0x33;
        // ROM addresses are taken within their 8 KiB block: 0x6A00 & 0x1FFF = 0x0A00. 0x0100 and
        // 0x2100 fall in the first 2 KiB of a block and above the RAM, so they read 0, while
        // 0x8020 reaches the same RAM byte as 0x0020.
        for (const Expect& e :
             {Expect{0x0020, 0, 0x33}, Expect{0x8020, 0, 0x33}, Expect{0x0100, 0, 0}, Expect{0x2100, 0, 0},
              Expect{0x0900, 0, d.memory[0x900]}, Expect{0x6A00, 0, d.memory[0xA00]}, Expect{0x10000, 0, -1}})
            EXPECT_EQ(debugger::readMemory(0, e.address, e.space), e.value) << std::hex << e.address;
        const uint8_t rom = d.memory[0x1A00];
        debugger::writeMemory(0, 0x1A00, static_cast<uint8_t>(rom + 1));
        EXPECT_EQ(d.memory[0x1A00], rom);
        // Written through the mirror in the upper 32 KiB and checked at its one place in the
        // array.
        debugger::writeMemory(0, 0x8021, 0x44);
        EXPECT_EQ(d.memory[0x21], 0x44);
        debugger::reset();
    }
    // BLACKBOX: the ROM from 0x6000 folded into its 32 KiB, the nibbles as space 2.
    {
        Board b = makeBoard("BLACKBOX");
        ASSERT_TRUE(b.ok);
        auto& d = dynamic_cast<TBLACKBOX20&>(*b.d);
        ASSERT_TRUE(debugger::attachDriver(&d));
        // Address 0x6000 is read from 0xE000, 32 KiB higher, while 0x8000 stays where it is;
        // different bytes at the two places show which one was reached.
        d.mem[0xE000] = 0x61;
        d.mem[0x8000] = 0x80;
        d.mem[0x40] = 0x55;
        d.nv[5] = 0x0A;
        for (const Expect& e : {Expect{0x6000, 0, 0x61}, Expect{0x8000, 0, 0x80}, Expect{0xE000, 1, 0x61},
                                Expect{0x0040, 0, 0x55}, Expect{5, 2, 0x0A}, Expect{64, 2, -1},
                                Expect{0x0040, 3, 0x55}, Expect{126, 3, -1}, Expect{0x10000, 0, -1}})
            EXPECT_EQ(debugger::readMemory(0, e.address, e.space), e.value) << std::hex << e.address;
        debugger::writeMemory(0, 6, 0x0C, 2);
        EXPECT_EQ(d.nv[6], 0x0C);
        debugger::writeMemory(0, 0x8000, 0x99);
        EXPECT_EQ(d.mem[0x8000], 0x80);
        // The index is the space number. The last entry, space 4, is one the target does not have
        // and must report 0.
        const uint64_t sizes[] = {0x10000, 0x10000, 64, 125, 0};
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(debugger::memorySize(0, s), sizes[s]) << s;
        debugger::reset();
    }
    // The 16-bit views of the other boards: nothing past 0xFFFF, no write into ROM or I/O.
    struct Case {
        const char* system;
        uint32_t ram; // a RAM byte the view writes
        // SPACE has 0x10000 here, past the last address, which makes the loop skip its ROM check.
        uint32_t rom; // a ROM byte it does not
        uint64_t space2;
    };
    const Case cases[] = {
        {"SCORPION2", 0x0100, 0x8000, 0x10000}, {"SCORPION2CLASSIC", 0x0100, 0x8000, 0x10000},
        {"SCORPION1", 0x0100, 0x8000, 0x10000}, {"SYS85", 0x0100, 0x8000, 8192},
        {"MPU3", 0x0100, 0x9000, 256},          {"SYS83", 0x0100, 0xC000, 2048},
        {"SPACE", 0x0100, 0x10000, 0x10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        Board b = makeBoard(c.system);
        ASSERT_TRUE(b.ok);
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        EXPECT_EQ(debugger::readMemory(0, 0x10000), -1);
        // An address cut to 16 bits would wrongly read the byte at 0xFFFF here, and the one at 0
        // in the line before; both must be refused at full width.
        EXPECT_EQ(debugger::readMemory(0, 0xFFFFFFFFu), -1);
        EXPECT_EQ(debugger::memorySize(0, 2), c.space2);
        debugger::writeMemory(0, c.ram, 0xA7);
        // Checked through the driver as well as the view, so that the write is known to have
        // reached the board's memory.
        EXPECT_EQ(b.d->peekByte(c.ram), 0xA7);
        EXPECT_EQ(debugger::readMemory(0, c.ram), 0xA7);
        if (c.rom <= 0xFFFF) {
            const uint8_t before = b.d->peekByte(c.rom);
            debugger::writeMemory(0, c.rom, static_cast<uint8_t>(before + 1));
            EXPECT_EQ(b.d->peekByte(c.rom), before);
        }
        debugger::reset();
    }
    // SCORPION1's I/O page is a hole of the view.
    {
        Board b = makeBoard("SCORPION1");
        ASSERT_TRUE(b.ok);
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        EXPECT_EQ(debugger::readMemory(0, 0x3000), -1);
        debugger::reset();
    }
}

TEST(BoardTargets, TheSecondBoardsViews)
{
    // The Adder2: the pens follow writes at 0x8067 on, the ROM image is never read past its end.
    {
        Board b = makeBoard("SCORPION2VIDEO");
        ASSERT_TRUE(b.ok);
        ADDER2_CPU& a = dynamic_cast<TSCORPION2V&>(*b.d).adder;
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        // The pen number is the address less 0x8067, so this write sets pen 0 and the next one, at
        // 0x8068, sets pen 1. The stored byte reads back unchanged, while the pen array holds the
        // colour worked out from it.
        debugger::writeMemory(1, 0x8067, 0x1F);
        EXPECT_EQ(a.pen[0], 0xFFFFFFFFu);
        EXPECT_EQ(debugger::readMemory(1, 0x8067), 0x1F);
        debugger::writeMemory(1, 0x8068, 0x02);
        EXPECT_EQ(a.pen[1], 0xFF005500u);
        // The window at 0x8000 follows the selected screen page: with page 1, address 0x8067 reads
        // offset 0x67 of the second page, and a write at 0x8001 lands at offset 1 of it.
        a.screenPage = 1;
        EXPECT_EQ(debugger::readMemory(1, 0x8067), a.screenRam[ADDER2_CPU::kPageSize + 0x67]);
        debugger::writeMemory(1, 0x8001, 0x3C);
        EXPECT_EQ(a.screenRam[ADDER2_CPU::kPageSize + 1], 0x3C);
        a.screenPage = 0;
        debugger::writeMemory(1, 0x9180, 0x4D);
        EXPECT_EQ(a.ram[0], 0x4D);
        // The RAM starts at 0x9180 and ends before 0xA000, so its last byte has index 0xE7F.
        EXPECT_EQ(debugger::readMemory(1, 0x9FFF), a.ram[0xA000 - 0x9180 - 1]);
        for (uint32_t hole : {0xA000u, 0xC101u, 0xDFFFu, 0x10000u})
            EXPECT_EQ(debugger::readMemory(1, hole), -1) << std::hex << hole;
        // The lower window moves in steps of 0x8000: page 2 at address 0x0010 is 2 * 0x8000 + 0x10
        // = 0x10010. Address 0xE000 lies in the fixed area and ignores the page.
        a.romPage = 2;
        EXPECT_EQ(debugger::readMemory(1, 0x0010), a.rom[0x10010]);
        EXPECT_EQ(debugger::readMemory(1, 0xE000), a.rom[0xE000]);
        const uint8_t rom = a.rom[0x10010];
        debugger::writeMemory(1, 0x0010, static_cast<uint8_t>(rom + 1));
        EXPECT_EQ(a.rom[0x10010], rom);
        // A 16 KiB image: its top bank and the fixed area are past it.
        a.rom.resize(0x4000);
        a.romPage = 0;
        EXPECT_EQ(debugger::readMemory(1, 0x3FFF), a.rom[0x3FFF]);
        EXPECT_EQ(debugger::readMemory(1, 0x4000), -1);
        EXPECT_EQ(debugger::readMemory(1, 0xE000), -1);
        // The image still has bytes, so the -1 here comes from the loaded flag alone.
        a.loaded = false;
        EXPECT_EQ(debugger::readMemory(1, 0x0000), -1);
        debugger::reset();
    }
    // The dot-matrix board: RAM, the hole, the program image; writes go through its bus.
    {
        Board b = makeBoard("SCORPION2");
        ASSERT_TRUE(b.ok);
        Z20BfmDm01& dm = dynamic_cast<TSCORPION2_20&>(*b.d).dm01;
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        dm.ram[0x10] = 0x21;
        EXPECT_EQ(debugger::readMemory(1, 0x0010), 0x21);
        EXPECT_EQ(debugger::readMemory(1, 0x2000), -1);
        EXPECT_EQ(debugger::readMemory(1, 0x3000), -1);
        // The program image is indexed by the processor's address with no offset, so 0x4000 reads
        // rom[0x4000] and the image reaches to 0xFFFF.
        EXPECT_EQ(debugger::readMemory(1, 0x4000), dm.rom[0x4000]);
        EXPECT_EQ(debugger::readMemory(1, 0xFFFF), dm.rom[0xFFFF]);
        EXPECT_EQ(debugger::readMemory(1, 0x10000), -1);
        debugger::writeMemory(1, 0x0011, 0x22);
        EXPECT_EQ(dm.ram[0x11], 0x22);
        const uint8_t rom = dm.rom[0x8000];
        debugger::writeMemory(1, 0x8000, static_cast<uint8_t>(rom + 1));
        EXPECT_EQ(dm.rom[0x8000], rom);
        const std::string core = coreText6809([&dm](uint16_t a) { return dm.rom[a]; }, 0xC000);
        // This slot has no page latch, so its listing is the core's text with no prefix.
        EXPECT_EQ(listing(1, 0xC000), core);
        debugger::reset();
    }
}

// Calls the format hook directly with chosen values. The values are taken in the order of the
// trace list, not by register number, and the hook receives a bare pointer, so list and format
// must agree on how many there are.
TEST(BoardTargets, TraceLinesOfTheOverrideFormats)
{
    struct Case {
        const char* system;
        std::vector<int> list;
        const char* line;
    };
    const Case cases[] = {{"SYS85", {1, 2, 5, 7, 6, 8}, "   ab 0c 1234 5678 9ABC DEF0"},
                          {"SYS83", {1, 2, 4, 5}, "   ab 0c 1234 5678"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        Board b = makeBoard(c.system);
        ASSERT_TRUE(b.ok);
        ASSERT_TRUE(debugger::attachDriver(b.d.get()));
        const debugger::Slot* slot = debugger::slot(0);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->target.traceRegisters, c.list);
        // Six values are enough for the longer list; the SYS83 line shows only the first four. The
        // first two print as two lowercase digits and the others as four uppercase ones, so the
        // letters in the values reveal the case.
        const uint32_t v[6] = {0xAB, 0x0C, 0x1234, 0x5678, 0x9ABC, 0xDEF0};
        std::string text;
        slot->target.formatTrace(v, text);
        EXPECT_EQ(text, c.line);
        debugger::reset();
    }
}

// Two machines of the same kind are run alike; one is then reset by its driver and the other
// through the debugger, and their register tables must match.
TEST(BoardTargets, AResetFromTheTargetIsTheDriversOwn)
{
    for (const char* system : kAllBoards) {
        SCOPED_TRACE(system);
        Board own = makeBoard(system);
        Board viaTarget = makeBoard(system);
        ASSERT_TRUE(own.ok && viaTarget.ok);
        // Both take the same number of steps, so that anything a reset leaves alone is equal on
        // the two machines and can't cause a difference.
        for (Board* b : {&own, &viaTarget})
            for (int i = 0; i < 2000; ++i)
                b->w.run.step();
        // Every register of the table, the page latch with them, after the driver's own reset.
        own.d->hard_reset();
        ASSERT_TRUE(debugger::attachDriver(own.d.get()));
        std::vector<uint32_t> expected;
        for (int i = 0; i < debugger::registerCount(0); ++i)
            expected.push_back(debugger::getRegister(0, i));
        // The values are already copied, so the first target can be dropped before the second
        // machine takes over the slot.
        debugger::reset();

        ASSERT_TRUE(debugger::attachDriver(viaTarget.d.get()));
        // Entry 0 is the program counter. If the run had not moved it, the comparison after the
        // reset would pass even for a reset that did nothing.
        EXPECT_NE(debugger::pc(0), expected[0]) << "the run left the reset address";
        debugger::resetCpu(0);
        std::vector<uint32_t> after;
        for (int i = 0; i < debugger::registerCount(0); ++i)
            after.push_back(debugger::getRegister(0, i));
        EXPECT_EQ(after, expected);
        EXPECT_EQ(viaTarget.d->getPC(), own.d->getPC());
        debugger::reset();
    }
}

// Takes each main processor through stop, single step, an execute breakpoint and a write
// breakpoint, moving it only by run slices as the running program would.
TEST(BoardTargets, StepAndBreakEachMainProcessorThroughTheRunSlice)
{
    for (const char* system : kAllBoards) {
        SCOPED_TRACE(system);
        Hosted h(system);
        ASSERT_TRUE(h.ok);
        MachineHost& host = h.host;
        debugger::setEnabled(0, true);
        host.runSlice(20000);
        debugger::setRunMode(0, debugger::kStopped);
        // One slice passes after the stop before the cycle count is taken, so the next slice
        // compares two moments at which the processor is already held.
        host.runSlice(1000);
        const uint32_t cycles = h.d->Total_cycles;
        host.runSlice(1000);
        EXPECT_EQ(h.d->Total_cycles, cycles) << "stopped";
        debugger::setRunMode(0, debugger::kSingleStep);
        host.runSlice(1000);
        EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
        EXPECT_GT(h.d->Total_cycles, cycles);
        // The slice has room for many instructions, so a difference equal to the last step's
        // cycles proves that just one was run.
        EXPECT_EQ(h.d->Total_cycles - cycles, debugger::lastStepCycles(0));

        // The next instruction's address, as a breakpoint after running on.
        debugger::setRunMode(0, debugger::kSingleStep);
        host.runSlice(1000);
        debugger::Breakpoint bp;
        // The address comes from the program's own path, so no board needs a known one; the
        // program has to come back to it for the breakpoint to be met.
        bp.address = debugger::pc(0);
        ASSERT_TRUE(debugger::addBreakpoint(0, bp));
        debugger::clearBreakHits(0);
        debugger::setRunMode(0, debugger::kRunning);
        // Bounded at 400 slices, so a program that never reaches the breakpoint fails the checks
        // below instead of hanging the test.
        for (int i = 0; i < 400 && debugger::runMode(0) == debugger::kRunning; ++i)
            host.runSlice(1000);
        int hit = -1;
        EXPECT_TRUE(debugger::breakHit(0, debugger::kExecute, &hit));
        EXPECT_EQ(debugger::pc(0), bp.address);
        // The debugger's program counter and the driver's must both stand on the breakpoint, which
        // shows that the stop comes before that instruction is executed.
        EXPECT_EQ(h.d->getPC(), bp.address);
        debugger::clearBreakpoints(0, debugger::kExecute);

        // Any write of the program stops it.
        debugger::Breakpoint wbp;
        wbp.kind = debugger::kWrite;
        // A mask of 0 leaves no address bit to compare, so the address of the breakpoint does not
        // matter.
        wbp.addressMask = 0;
        ASSERT_TRUE(debugger::addBreakpoint(0, wbp));
        // Clears the execute hit from the part before, so that only a write can satisfy the check
        // below.
        debugger::clearBreakHits(0);
        debugger::setRunMode(0, debugger::kRunning);
        for (int i = 0; i < 400 && debugger::runMode(0) == debugger::kRunning; ++i)
            host.runSlice(1000);
        EXPECT_TRUE(debugger::breakHit(0, debugger::kWrite, &hit));
        EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
        debugger::clearBreakpoints(0, debugger::kWrite);
        debugger::setEnabled(0, false);
    }
}

TEST(BoardTargets, TheSecondBoardsStepThroughTheirGatesWhileTheMainOneRuns)
{
    for (const char* system : {"SCORPION2", "SCORPION2VIDEO", "SCORPION2CLASSIC"}) {
        SCOPED_TRACE(system);
        Hosted h(system);
        ASSERT_TRUE(h.ok);
        mc6809* second = nullptr;
        // The video driver is tried first for the same reason as in the gate test: it is also a
        // TSCORPION2_20, and the processor behind its slot 1 is the adder, not the dot-matrix
        // board.
        if (auto* v = dynamic_cast<TSCORPION2V*>(h.d))
            second = &v->adder;
        else if (auto* s2 = dynamic_cast<TSCORPION2_20*>(h.d))
            second = &s2->dm01;
        else
            second = &dynamic_cast<TSCORPION2*>(h.d)->board.dm01;
        MachineHost& host = h.host;
        // Only slot 1 is enabled. Slot 0 stays out of the debugger's control, so the main
        // processor's cycles can serve as proof that the slices really ran.
        debugger::setEnabled(1, true);
        host.runSlice(20000);
        debugger::setRunMode(1, debugger::kStopped);
        host.runSlice(2000);
        // Taken after a slice in the stopped state, so the processor has already come to rest at
        // its gate.
        const uint32_t pc = second->pc;
        const uint32_t held = debugger::totalCycles(1);
        const uint32_t mainCycles = h.d->Total_cycles;
        host.runSlice(2000);
        EXPECT_EQ(second->pc, pc) << "held at its gate";
        EXPECT_EQ(debugger::totalCycles(1), held);
        EXPECT_GT(h.d->Total_cycles, mainCycles) << "the main processor runs on";
        debugger::setRunMode(1, debugger::kSingleStep);
        host.runSlice(2000);
        EXPECT_EQ(debugger::runMode(1), debugger::kStopped);
        EXPECT_GT(debugger::lastStepCycles(1), 0u);
        // The total grew by exactly the cycles of the last step, although the slice left time for
        // more.
        EXPECT_EQ(debugger::totalCycles(1) - held, debugger::lastStepCycles(1)) << "one step only";
        const uint32_t stepped = second->pc;
        host.runSlice(2000);
        EXPECT_EQ(second->pc, stepped);
        // Set running again before the slot is disabled, so that it is not left in the stopped
        // state.
        debugger::setRunMode(1, debugger::kRunning);
        debugger::setEnabled(1, false);
    }
}

// The display board skips asking the gate while its slot is disabled; the gate says so.
TEST(BoardTargets, TheGateFollowsOnlyEnabledSlots)
{
    Board b = makeBoard("SCORPION2");
    ASSERT_TRUE(b.ok);
    ASSERT_TRUE(debugger::attachDriver(b.d.get()));
    // Fetched once and asked again after the reset at the end, so this relies on the gate
    // outliving the attachment.
    const Z20DebugGate* gate = debugger::gate();
    // Attaching alone does not make the gate follow a slot; each has to be enabled, and the checks
    // below show that one does not affect the other.
    EXPECT_FALSE(gate->follows(0));
    EXPECT_FALSE(gate->follows(1));
    debugger::setEnabled(1, true);
    EXPECT_FALSE(gate->follows(0));
    EXPECT_TRUE(gate->follows(1));
    debugger::setEnabled(0, true);
    debugger::setEnabled(1, false);
    EXPECT_TRUE(gate->follows(0));
    EXPECT_FALSE(gate->follows(1));
    // Enabled again so that both slots are followed when the reset comes; otherwise the last check
    // would pass without the reset doing anything for slot 1.
    debugger::setEnabled(1, true);
    debugger::reset();
    EXPECT_FALSE(gate->follows(0));
    EXPECT_FALSE(gate->follows(1));
}
