// The first-generation SCORPION2 machine: our own program through its map, the run states of
// both first-generation 6809 drivers, the watches and the edge cases of its map and loading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/statushooks.h"
#include "drivers/firstgenrun.h"
#include "drivers/tests/testprogram.h"
#include "drivers/tmpu4classic.h"
#include "drivers/tscorpion2classic.h"
#include "sound/core/sample.h"

namespace {

// The machine keeps raw pointers to the sample engine and to the matrix bytes, so a test can
// change `matrix` after construction and the program sees it. For the same reason a rig must stay
// where it was built: moving it would leave the machine pointing at the old matrix. The engine is
// declared before the machine so that it is destroyed after it.
struct Sc2ClassicRig {
    std::unique_ptr<Sample> engine = std::make_unique<Sample>();
    std::unique_ptr<TSCORPION2> d;
    std::array<uint8_t, 32> matrix{};

    explicit Sc2ClassicRig(Scorpion2ClassicConfig config = {},
                           std::vector<uint8_t> image = assembledTestProgram("sc2classicprog.bin"),
                           const std::string& stem = "game.")
        : d(std::make_unique<TSCORPION2>(stem, "", nullptr))
    {
        config.engine = engine.get();
        configureScorpion2Classic(*d, config, matrix.data());
        // An empty image leaves the ROM unfilled. Placement has to come before the reset, because
        // the 6809 takes its start address from the ROM at 0xFFFE.
        if (!image.empty())
            d->placeRoms({image});
        d->hard_reset();
    }
    uint8_t ram(int a) const { return d->board.ram[static_cast<size_t>(a)]; }
    // The program counts its timer interrupts in 16 bits at 0x10, high byte first as the 6809
    // stores words.
    int irqs() const { return ram(0x10) << 8 | ram(0x11); }
    void runCycles(uint32_t n)
    {
        const uint32_t end = d->Total_cycles + n;
        // The signed difference keeps the loop right when Total_cycles wraps: from 0xFFFFFFF0 with
        // n = 0x20, end is 0x10 and the difference is still 0x20. The last instruction may
        // overshoot by a few cycles, and any state other than 0 ends the run early, so callers
        // that expect a stop check the state afterwards.
        while (static_cast<int32_t>(end - d->Total_cycles) > 0 && d->state == 0)
            d->board.step();
    }
};

// A program of raw bytes at 0x8000 with the reset vector pointing there.
std::vector<uint8_t> sc2Bytes(std::initializer_list<uint8_t> code)
{
    std::vector<uint8_t> image(0x8000, 0x12); // NOP
    std::copy(code.begin(), code.end(), image.begin());
    // A 32 KiB image fills 0x8000 to 0xFFFF, so offset 0x7FFE is address 0xFFFE, the reset vector,
    // high byte first.
    image[0x7FFE] = 0x80;
    image[0x7FFF] = 0x00;
    return image;
}

TEST(Scorpion2Classic, ProgramBootsAndRoundTripsItsDevices)
{
    ASSERT_EQ(assembledTestProgram("sc2classicprog.bin").size(), 0x8000u)
        << "the test program was not assembled";
    Scorpion2ClassicConfig config;
    config.dip1 = 0xA5;
    config.dip2 = 0x5A;
    Sc2ClassicRig rig(config);
    // Bytes 0 to 9 become 0x11, 0x22 up to 0xAA, all different, so a column read from the wrong
    // byte shows up.
    for (int n = 0; n < 10; ++n)
        rig.matrix[static_cast<size_t>(n)] = static_cast<uint8_t>(0x11 * (n + 1));
    rig.d->board.coinByte = 0x24;
    // Meter pulses go to the machine's status hooks.
    StatusHooks meterHooks;
    std::vector<int> meterPulses;
    meterHooks.meterPulseA = [&meterPulses](int m) { meterPulses.push_back(m); };
    rig.d->board.meterBank.hooks = &meterHooks;
    rig.runCycles(200000);
    EXPECT_EQ(rig.ram(0x40), 1);

    // Bits 0-4 from the matrix, bits 5-7 from matrix bytes 8 and 9 and the DIP banks.
    auto bit = [](uint8_t v, int b) { return (v >> b) & 1; };
    const uint8_t m8 = rig.matrix[8], m9 = rig.matrix[9], d1 = config.dip1, d2 = config.dip2;
    // Row n gives bits 5, 6 and 7 of column n. Byte 8 is 0x99 here, so column 0 gets 1, 0, 0 on
    // top of 0x11 and reads 0x31. Columns 4 to 7 have no source for bit 7, which reads 0.
    const int tops[8][3] = {
        {bit(m8, 0), bit(m8, 1), bit(m8, 2)}, {bit(m9, 0), bit(d1, 1), bit(d1, 2)},
        {bit(d1, 5), bit(d1, 6), bit(d1, 7)}, {bit(d2, 3), bit(d2, 4), bit(d2, 5)},
        {bit(m8, 3), bit(m8, 4), 0},          {bit(d1, 3), bit(d1, 4), 0},
        {bit(d2, 1), bit(d2, 2), 0},          {bit(d2, 6), bit(d2, 7), 0},
    };
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        // Only the low five bits of the matrix byte count. Column 1 holds 0x22, which leaves 0x02;
        // byte 9 (0xAA) gives bit 5 = 0, and DIP bank 1 (0xA5) gives bit 6 = 0 and bit 7 = 1, so
        // the program must store 0x82.
        const int expected =
            (rig.matrix[static_cast<size_t>(n)] & 0x1F) | tops[n][0] << 5 | tops[n][1] << 6 | tops[n][2] << 7;
        EXPECT_EQ(rig.ram(0x30 + n), expected);
    }
    EXPECT_EQ(rig.ram(0x38), 0x24);

    const auto& lamp = rig.d->board.lampRecord.lamp;
    // Each lamp byte drives eight lamps in a row, so 8, 10, 13 and 15 lit with 9, 11, 12 and 14
    // dark is the pattern 0xA5 on the second byte. Lamp 144 starts the nineteenth byte, 18 * 8.
    for (int n : {8, 10, 13, 15, 144, 151})
        EXPECT_NE(lamp[static_cast<size_t>(n)], 0) << n;
    for (int n : {9, 11, 12, 14, 145, 16})
        EXPECT_EQ(lamp[static_cast<size_t>(n)], 0) << n;

    // The program counts every phase it writes: 13 turns of 8 phases are 104 steps. A reel has 96
    // steps, so it passes its start once and ends at 104 - 96 = 8. A separate reel model driven
    // with the same phases must land on the same position.
    EXPECT_EQ(rig.ram(0x41), 13 * 8);
    jpmreels expected;
    for (int turn = 0; turn < 13; ++turn)
        for (uint8_t phase : {5, 4, 6, 2, 10, 8, 9, 1})
            expected.writePair01(phase);
    EXPECT_EQ(expected.reels[0].pos, 8);
    EXPECT_EQ(rig.d->board.reelRecord.reels[0].pos, 8);
    EXPECT_TRUE(rig.d->board.reelRecord.changed[0]);
    EXPECT_FALSE(rig.d->board.reelRecord.changed[1]);

    // Bits 0 and 2 are held, which are the meters 0 and 2 reported to the hook, lowest first.
    EXPECT_EQ(rig.d->board.meterRecord.state, 0x05);
    EXPECT_EQ(meterPulses, (std::vector<int>{0, 2})) << "each held line counts once";
    // The hooks and the vector are declared after the rig and so are destroyed before it. The
    // pointer is dropped while they still exist, and the run further down reports no more pulses
    // to them.
    rig.d->board.meterBank.hooks = nullptr;
    EXPECT_EQ(rig.ram(0x12), 1) << "a meter write asks for one FIRQ";

    const auto& cells = rig.d->board.display.chs;
    // Only the low byte of a cell is compared with the character code.
    EXPECT_EQ(cells[0] & 0xFF, 'S');
    EXPECT_EQ(cells[1] & 0xFF, 'C');
    EXPECT_EQ(cells[2] & 0xFF, '2');

    // A 1 kHz timer, taken once per acknowledge.
    const int before = rig.irqs();
    // kClock cycles are one second of machine time, so a 1 kHz timer adds 1000. The margin of 2
    // covers a window that does not start or end exactly on a tick.
    rig.runCycles(TSCORPION2::kClock);
    EXPECT_NEAR(rig.irqs() - before, 1000, 2);
}

// The IRQ is a level: it stays until the program writes at or above 0x8000, and it comes every
// 4,000 cycles while the debugger steps.
TEST(Scorpion2Classic, TimerLevelAndStepPeriod)
{
    // An IRQ handler that never acknowledges: the level re-enters as soon as RTI unmasks it.
    // 8000: LDS #$1F00; 8004: ANDCC #$EF; 8006: BRA 8006; 8008: INC $10; 800A: RTI
    auto image = sc2Bytes({0x10, 0xCE, 0x1F, 0x00, 0x1C, 0xEF, 0x20, 0xFE, 0x0C, 0x10, 0x3B});
    // Offset 0x7FF8 is address 0xFFF8, the 6809's IRQ vector, pointed at the INC at 0x8008. The
    // LDS at the start matters because interrupt entry pushes the registers on that stack.
    image[0x7FF8] = 0x80;
    image[0x7FF9] = 0x08;
    Sc2ClassicRig rig({}, image);
    rig.runCycles(2100);
    const int afterFirst = rig.ram(0x10);
    EXPECT_GE(afterFirst, 1);
    // One pass costs about 40 cycles on a 6809: 19 for entry, 6 for INC and 15 for RTI. These 500
    // cycles therefore add several counts, while the whole run of 2,600 cycles stays near 65 and
    // cannot wrap the one-byte counter.
    rig.runCycles(500);
    EXPECT_GT(rig.ram(0x10), afterFirst) << "an unacknowledged level keeps interrupting";
    // The write goes straight to the board, as if the program had made it. It must drop both the
    // board's pending flag and the CPU's own IRQ input, or the handler would be entered again.
    rig.d->board.write(0xC000, 0x55);
    EXPECT_EQ(rig.d->board.irqPending, 0);
    EXPECT_EQ(rig.d->board.irq_state[0], 0);
    EXPECT_EQ(rig.d->board.rom[0xC000], 0x12) << "the acknowledge leaves the program alone";

    Sc2ClassicRig stepped({}, sc2Bytes({0x20, 0xFE}));
    int steps = 0;
    // A single step parks the machine, so the step state has to be set again for each instruction.
    // The limit of 10,000 steps turns a timer that never fires into a failed check instead of an
    // endless loop.
    while (!stepped.d->board.irqPending && steps < 10000) {
        stepped.d->state = firstgen::kStepOne;
        stepped.d->board.step();
        ++steps;
    }
    // A 3-cycle loop crosses the period within one instruction.
    EXPECT_GE(stepped.d->Total_cycles, static_cast<uint32_t>(SCORPION2::kStepTimerPeriod));
    // With 3 cycles per BRA, 1,333 steps reach only 3,999 cycles, and the next one ends at 4,002,
    // inside the allowed range of 4,000 to 4,002.
    EXPECT_LT(stepped.d->Total_cycles, static_cast<uint32_t>(SCORPION2::kStepTimerPeriod + 3));
}

// One row sets `state`, makes one step call and gives the state each driver must be in afterwards.
// `runs` says whether that call executed an instruction, and `stopped` whether it raised the
// machine's Stopped flag.
struct FirstGenRunStateCase {
    const char* name;
    int32_t state;
    int32_t mpu4After;
    int32_t sc2After;
    bool runs;
    bool stopped;
};

// Both first-generation drivers behind one face for the run-state table.
struct FirstGenUnderTest {
    const char* name;
    std::function<std::unique_ptr<TSystem>()> make;
    // The step, read and write functions cast the TSystem down without a check, so they may only
    // be given a machine from the `make` of the same entry.
    std::function<int32_t(TSystem&)> step;
    uint32_t resetPc;
    std::function<uint8_t(TSystem&, uint16_t)> read;
    std::function<void(TSystem&, uint16_t, uint8_t)> write;
    uint16_t readWatched;   // an address the program reads in its main loop
    uint16_t undecodedRead; // addresses no device answers
    uint16_t undecodedWrite;
};

// Each entry carries a factory rather than a machine, so every case starts from a fresh reset and
// no state or watch leaks from one case into the next.
std::vector<FirstGenUnderTest> firstGenDrivers()
{
    return {
        {"MPU4",
         [] {
             auto d = std::make_unique<TMPU4>("game.", "", nullptr);
             configureMpu4Classic(*d, {}, nullptr);
             d->placeRoms({assembledTestProgram("mpu4classicprog.bin")});
             d->hard_reset();
             return std::unique_ptr<TSystem>(std::move(d));
         },
         [](TSystem& s) { return static_cast<TMPU4&>(s).board.step(); }, 0xC000,
         [](TSystem& s, uint16_t a) { return static_cast<TMPU4&>(s).board.read(a); },
         [](TSystem& s, uint16_t a, uint8_t v) { static_cast<TMPU4&>(s).board.write(a, v); }, 0x0F00, 0x0A10,
         0x2000},
        {"SCORPION2",
         [] {
             // This machine is not configured, so it runs on its defaults, without a matrix.
             auto d = std::make_unique<TSCORPION2>("game.", "", nullptr);
             d->placeRoms({assembledTestProgram("sc2classicprog.bin")});
             d->hard_reset();
             return std::unique_ptr<TSystem>(std::move(d));
         },
         [](TSystem& s) { return static_cast<TSCORPION2&>(s).board.step(); }, 0x8000,
         [](TSystem& s, uint16_t a) { return static_cast<TSCORPION2&>(s).board.read(a); },
         [](TSystem& s, uint16_t a, uint8_t v) { static_cast<TSCORPION2&>(s).board.write(a, v); }, 0x3FFF,
         0x2F00, 0x3000},
    };
}

TEST(FirstGenRunStates, OneTableForBothDrivers)
{
    // The drivers differ in how they hold: after a single step the MPU4 goes to 7 and the
    // SCORPION2 to 10, and a hit or a halt stays as it is on the MPU4 but becomes 10 on the
    // SCORPION2. Resuming uses up one call that runs no instruction. States above 6 are kept and
    // set Stopped.
    constexpr FirstGenRunStateCase kCases[] = {
        {"one step parks", 1, 7, 10, true, false},   {"read hit holds", 2, 2, 10, false, false},
        {"write hit holds", 3, 3, 10, false, false}, {"halt holds", 4, 4, 10, false, false},
        {"resume", 6, 0, 0, false, false},           {"above 6 stops", 8, 8, 8, false, true},
        {"parked stops", 10, 10, 10, false, true},
    };
    for (const auto& drv : firstGenDrivers()) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(drv.name) + ": " + c.name);
            auto d = drv.make();
            // The 200 instructions bring the program counter away from the reset address, into
            // code where one more instruction moves it. The checks below use that movement as
            // proof that something ran.
            for (int i = 0; i < 200; ++i)
                drv.step(*d);
            const uint32_t pc = d->getPC();
            d->state = c.state;
            const int32_t cycles = drv.step(*d);
            EXPECT_EQ(d->state, std::string(drv.name) == "MPU4" ? c.mpu4After : c.sc2After);
            EXPECT_EQ(cycles > 0, c.runs);
            EXPECT_EQ(d->getPC() != pc, c.runs);
            EXPECT_EQ(d->Stopped, c.stopped);
        }
        SCOPED_TRACE(std::string(drv.name) + ": 5 resets and resumes");
        auto d = drv.make();
        for (int i = 0; i < 200; ++i)
            drv.step(*d);
        // State 5 has no row in the table because it moves the program counter without spending
        // cycles, while the table ties the two together through `runs`.
        d->state = firstgen::kResetResume;
        EXPECT_EQ(drv.step(*d), 0);
        EXPECT_EQ(d->state, 0);
        EXPECT_EQ(d->getPC(), drv.resetPc);
    }
}

// Watches, breakpoints and undecoded accesses of both drivers, on their own programs.
TEST(FirstGenRunStates, WatchesBreakpointsAndErrorsOfBothDrivers)
{
    // Steps until a watch or breakpoint changes the state, or 100,000 instructions have passed, so
    // a watch that never hits fails its check and does not hang the test.
    auto runWhileRunning = [](const FirstGenUnderTest& drv, TSystem& d) {
        for (int i = 0; i < 100000 && d.state == 0; ++i)
            drv.step(d);
    };
    for (const auto& drv : firstGenDrivers()) {
        {
            SCOPED_TRACE(std::string(drv.name) + ": write watch on the reel step count");
            auto d = drv.make();
            d->write_bp = 0x41;
            d->write_mask = 0xFFFF;
            // The value takes part in the match, so the stores of other counts to 0x41 pass by and
            // the machine stops at the count of 3.
            d->write_value_bp = 3;
            d->write_value_mask = 0xFF;
            d->writebp = true;
            runWhileRunning(drv, *d);
            EXPECT_EQ(d->state, firstgen::kWriteHit);
            EXPECT_EQ(d->write_addr, 0x41);
            EXPECT_EQ(d->write_value, 3);
            // The byte is already in memory when the machine stops: the watch reports the write
            // and does not hold it back.
            EXPECT_EQ(d->peekByte(0x41), 3);
        }
        {
            SCOPED_TRACE(std::string(drv.name) + ": a read watch records without stopping when not armed");
            auto d = drv.make();
            d->read_bp = drv.readWatched;
            d->read_mask = 0xFFFF;
            d->read_value_bp = 0;
            // A value mask of 0 compares no bits, so every value read from the address matches.
            // `readbp` stays unset, and the hit is still recorded in read_addr, which ends the
            // loop below.
            d->read_value_mask = 0;
            for (int i = 0; i < 100000 && d->read_addr == 0; ++i)
                drv.step(*d);
            EXPECT_EQ(d->read_addr, drv.readWatched);
            EXPECT_EQ(d->state, 0);
        }
        {
            SCOPED_TRACE(std::string(drv.name) + ": breakpoint after the first instruction");
            auto d = drv.make();
            // LDS with an immediate operand is four bytes long, two of opcode and two of data. The
            // breakpoint is compared after an instruction has run, so a single step both executes
            // the LDS and halts on the address after it.
            d->bp = drv.resetPc + 4; // LDS #nnnn
            drv.step(*d);
            EXPECT_EQ(d->state, firstgen::kHalt);
            EXPECT_EQ(d->getPC(), drv.resetPc + 4);
        }
        {
            SCOPED_TRACE(std::string(drv.name) + ": undecoded accesses stop only with errors set");
            auto d = drv.make();
            EXPECT_EQ(drv.read(*d, drv.undecodedRead), 0);
            EXPECT_EQ(d->state, 0);
            d->errors = true;
            EXPECT_EQ(drv.read(*d, drv.undecodedRead), 0);
            EXPECT_EQ(d->state, firstgen::kHalt);
            // The read above has already halted the machine. Clearing the state lets the next
            // check see the halt that the write causes by itself.
            d->state = 0;
            drv.write(*d, drv.undecodedWrite, 0x77);
            EXPECT_EQ(d->state, firstgen::kHalt);
            EXPECT_EQ(d->peekByte(drv.undecodedWrite), 0) << "nothing is written";
        }
    }
}

TEST(Scorpion2Classic, ReadWatchParksAndNotedTexts)
{
    {
        SCOPED_TRACE("read watch stops after the instruction");
        Sc2ClassicRig rig;
        rig.d->read_bp = 0x3FFF;
        rig.d->read_mask = 0xFFFF;
        rig.d->read_value_bp = 0;
        rig.d->read_value_mask = 0;
        rig.d->readbp = true;
        // The program reads 0x3FFF and stores the result at 0x38. A value other than 0 tells a
        // store that has not happened from one that stored the byte.
        rig.d->board.coinByte = 0x40;
        rig.runCycles(200000);
        EXPECT_EQ(rig.d->state, firstgen::kReadHit);
        EXPECT_EQ(rig.d->read_addr, 0x3FFF);
        EXPECT_EQ(rig.d->read_value, 0x40);
        EXPECT_EQ(rig.ram(0x38), 0) << "the store after the read has not run";
        // Stopping takes two more calls: the first turns the hit into the parked state, and only
        // the second raises Stopped.
        rig.d->board.step();
        EXPECT_EQ(rig.d->state, TSCORPION2::kStoppedAfterStep);
        EXPECT_FALSE(rig.d->Stopped);
        rig.d->board.step();
        EXPECT_TRUE(rig.d->Stopped);
    }
    {
        SCOPED_TRACE("the noted texts");
        Sc2ClassicRig rig;
        // The text holds the address in hex, and for a write also the value. With `errors` unset
        // it is only noted and the state is left alone.
        rig.d->board.read(0x2F00);
        EXPECT_STREQ(rig.d->board.message.data(), "?? 2f00 Data");
        rig.d->board.write(0x3000, 0x77);
        EXPECT_STREQ(rig.d->board.message.data(), "?? 3000 Data 77");
        rig.d->errors = true;
        rig.d->board.write(0x2330, 0x12);
        EXPECT_EQ(rig.d->state, 0) << "a noted latch is not an error";
        EXPECT_STREQ(rig.d->board.message.data(), "paylat 2330 Data 12");
    }
}

TEST(Scorpion2Classic, MapEdges)
{
    std::vector<uint8_t> image(0x10000);
    // Each byte is the low address byte XOR the high one, so the same offset in different pages
    // differs: 0x0123 holds 0x22, 0x4123 holds 0x62 and 0x6123 holds 0x42. A wrong page cannot
    // pass for the right one.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i ^ (i >> 8));
    Sc2ClassicRig rig({}, image);
    auto& b = rig.d->board;
    struct PageCase {
        uint8_t page;
        uint16_t address;
        uint32_t romAt;
    };
    // The window at 0x6000 shows one of four 8 KiB pages, chosen by the low two bits of the latch.
    // 0xFE selects page 2, so 0x7FFF reads 2 * 0x2000 + 0x1FFF = 0x5FFF, and 7 selects page 3.
    constexpr PageCase kPages[] = {
        {2, 0x6123, 0x4123}, {0, 0x6123, 0x0123}, {7, 0x6001, 0x6001}, {0xFE, 0x7FFF, 0x5FFF}};
    for (const auto& c : kPages) {
        SCOPED_TRACE(c.page);
        b.write(0x2E00, c.page);
        EXPECT_EQ(b.read(c.address), image[c.romAt]);
    }
    // The page latch still holds 0xFE here, and addresses outside the window must read the ROM at
    // their own address.
    EXPECT_EQ(b.read(0x4123), image[0x4123]);
    EXPECT_EQ(b.read(0x9ABC), image[0x9ABC]);

    struct ReadCase {
        uint16_t address;
        uint8_t value;
    };
    // 0x81 differs from the fixed answers 0 and 2, so the two addresses that return the coin byte
    // stand out from their neighbours.
    b.coinByte = 0x81;
    for (const ReadCase& c :
         {ReadCase{0x2329, 0}, {0x232E, 0x81}, {0x2400, 2}, {0x2500, 2}, {0x3C00, 0}, {0x3FFF, 0x81}})
        EXPECT_EQ(b.read(c.address), c.value) << std::hex << c.address;

    // Lamps: the control latch's bit 0 holds them off.
    b.write(0x2324, 0x01);
    b.write(0x2305, 0xFF);
    // The lamp latches start at 0x2300 with eight lamps each, so 0x2305 begins at lamp 5 * 8 = 40.
    EXPECT_EQ(b.lampRecord.lamp[40], 0);
    // The control latch also carries the sound bank: 0x02 releases the lamps by clearing bit 0 and
    // leaves 2 in sndBank.
    b.write(0x2324, 0x02);
    EXPECT_EQ(b.sndBank, 2);
    b.write(0x2305, 0x01);
    EXPECT_NE(b.lampRecord.lamp[40], 0);

    // Peek and poke: RAM below 0x2000, the ROM unbanked above.
    b.write(0x2E00, 3);
    EXPECT_EQ(rig.d->peekByte(0x6010), image[0x6010]);
    rig.d->pokeByte(0x0100, 0x42);
    // A poke at a ROM address is ignored, while the one into RAM takes effect.
    rig.d->pokeByte(0x9000, 0x42);
    EXPECT_EQ(b.ram[0x100], 0x42);
    EXPECT_EQ(b.rom[0x9000], image[0x9000]);
    char text[48];
    EXPECT_GT(rig.d->disassemble(0x0100, text, sizeof text), 0);
}

TEST(Scorpion2Classic, SoundRequestsAndStop)
{
    Scorpion2ClassicConfig config;
    config.sampledSound = true;
    Sc2ClassicRig rig(config, sc2Bytes({0x20, 0xFE}));
    auto& b = rig.d->board;
    // The map has 256 entries per bank. Request 0x85 splits into bank 1 and number 5, so entry 261
    // is used and phrase 7 is latched.
    b.phraseMap[256 + 0x05] = 7; // bank 1: bit 7 of the request
    rig.engine->voice[0] = {};
    b.write(0x2A00, 0x85);
    EXPECT_EQ(b.sndLatch, 7);
    EXPECT_EQ(b.sndBank, 1);
    EXPECT_EQ(b.sndPlaying, 1);
    // The engine has no tune 7, so it plays nothing: the status bit drops and clears the latch.
    EXPECT_EQ(b.read(0x2000) & 0x80, 0);
    // Reading the status is not passive: when no voice plays the latched phrase, the read also
    // clears the latch. Code that wants the latch value has to look before it reads 0x2000.
    EXPECT_EQ(b.sndLatch, 0);

    // A phrase still playing is not cut by the next request.
    b.sndLatch = 7;
    b.sndPlaying = 1;
    rig.engine->voice[1].active = true;
    // The voice must be active and carry the latched tune for the status bit to stay up.
    rig.engine->voice[1].tune = 7;
    EXPECT_EQ(b.read(0x2000) & 0x80, 0x80);
    b.write(0x2A00, 0x85);
    EXPECT_EQ(b.sndLatch, 7);

    // 0x2B00 stops only on 0.
    b.write(0x2B00, 0x01);
    EXPECT_EQ(b.sndLatch, 7);
    b.write(0x2B00, 0x00);
    EXPECT_EQ(b.sndLatch, 0);

    // Nothing fills the phrase map of real games: a request is noted once and stops the voices.
    EXPECT_FALSE(rig.d->unmappedSoundNoted);
    // The board is made idle first, otherwise the request would be turned away as in the case
    // above and never reach the phrase map. Entry 0 means no phrase, so the latch ends at 0.
    b.sndPlaying = 0;
    rig.engine->voice[1].active = false;
    b.write(0x2A00, 0x10);
    EXPECT_EQ(b.sndLatch, 0);
    EXPECT_TRUE(rig.d->unmappedSoundNoted);
}

// Without an engine of the machine's, each board asks its own whether a phrase plays: a voice
// playing on one machine never holds another's status bit.
TEST(Scorpion2Classic, WithoutAnEngineThePhrasesAreTheBoardsOwn)
{
    Scorpion2ClassicConfig config;
    config.sampledSound = true;
    TSCORPION2 a("a.", "", nullptr), b("b.", "", nullptr);
    configureScorpion2Classic(a, config, nullptr);
    configureScorpion2Classic(b, config, nullptr);
    Sample& own = a.board.sampleEngine();
    EXPECT_EQ(&a.board.sampleEngine(), &own) << "one engine for the board's life";
    EXPECT_NE(&b.board.sampleEngine(), &own);
    EXPECT_NE(&Sample::instanceOrDefault(nullptr), &own) << "not the process's";
    own.voice[1].active = true;
    own.voice[1].tune = 7;
    // Both boards get the same latch and playing flag, so their status bits can differ only
    // through the engine each one asks.
    for (TSCORPION2* d : {&a, &b}) {
        d->board.sndLatch = 7;
        d->board.sndPlaying = 1;
    }
    EXPECT_EQ(a.board.read(0x2000) & 0x80, 0x80);
    EXPECT_EQ(b.board.read(0x2000) & 0x80, 0) << "the other board's phrase has ended";
}

TEST(Scorpion2Classic, DisplayGoesToTheDotMatrixOnlyWhenLoaded)
{
    Sc2ClassicRig rig;
    rig.runCycles(50000);
    EXPECT_EQ(rig.d->board.display.chs[0] & 0xFF, 'S');
    EXPECT_EQ(rig.d->board.dm01.pushes, 0u);
    EXPECT_EQ(rig.d->board.dm01.timerReq, 0) << "a board that is not loaded is never run";

    Sc2ClassicRig withDm;
    // A display board program that only loops.
    std::vector<uint8_t> dmProgram(0xC000, 0x12);
    dmProgram[0] = 0x20;
    dmProgram[1] = 0xFE;
    // The 48 KiB image ends at 0xFFFF and so begins at 0x4000. Its last two bytes are the reset
    // vector, which leads to the branch to itself at offset 0.
    dmProgram[0xBFFE] = 0x40;
    dmProgram[0xBFFF] = 0x00;
    withDm.d->board.dm01.loadRomImages({dmProgram});
    ASSERT_TRUE(withDm.d->board.dm01.loaded);
    // The rig was reset before the display program existed. The second reset lets both boards
    // start with it in place.
    withDm.d->hard_reset();
    withDm.runCycles(50000);
    EXPECT_EQ(withDm.d->board.display.chs[0] & 0xFF, ' ') << "the alphanumeric display stays blank";
    EXPECT_EQ(withDm.ram(0x40), 1);
    EXPECT_EQ(withDm.d->board.dm01.pushes, 3u);
    EXPECT_EQ(withDm.d->board.dm01.timerReq, 1) << "the display board runs on the main board's cycles";
}

TEST(Scorpion2Classic, RomPlacementAndRamFile)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        std::vector<std::pair<uint32_t, int>> expect; // address, file index (-1: zero)
    };
    // Files are placed from the top of the 64 KiB downwards in list order. When they are larger
    // than that together, as 3 * 32 KiB is, the leading file is left out and the rest are placed
    // in the same way.
    const Case kCases[] = {
        {"one 32 KiB file ends at the top", {0x8000}, {{0x7FFF, -1}, {0x8000, 0}, {0xFFFF, 0}}},
        {"two files, the first at the top", {0x4000, 0x4000}, {{0x8000, 1}, {0xBFFF, 1}, {0xC000, 0}}},
        {"three 32 KiB files: the first is skipped",
         {0x8000, 0x8000, 0x8000},
         {{0x0000, 2}, {0x7FFF, 2}, {0x8000, 1}, {0xFFFF, 1}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> images;
        // Each file is filled with 0x10 plus its index, so a ROM byte names the file it came from
        // and 0 means nothing was placed.
        for (size_t i = 0; i < c.sizes.size(); ++i)
            images.emplace_back(c.sizes[i], static_cast<uint8_t>(0x10 + i));
        TSCORPION2 d("game.", "", nullptr);
        d.placeRoms(images);
        for (const auto& [address, file] : c.expect)
            EXPECT_EQ(d.board.rom[address], file < 0 ? 0 : 0x10 + file) << std::hex << address;
    }

    // The process id keeps parallel runs apart. The directory name contains a dot of its own, so a
    // RAM file name cut at the wrong dot would not match.
    const auto dir =
        std::filesystem::temp_directory_path() / ("zendry-sc2classic-" + std::to_string(::getpid())) / "v1.2";
    std::filesystem::create_directories(dir);
    const std::string stem = (dir / "game.").string();
    {
        std::ofstream ram(dir / "game.ram", std::ios::binary);
        // The file is 16 bytes longer than the 8 KiB RAM. Loading fills the RAM to its last byte
        // and ignores the rest.
        std::vector<char> bytes(0x2000 + 16, 0x5A);
        ram.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto romPath = (dir / "prog.bin").string();
    {
        std::ofstream rom(romPath, std::ios::binary);
        const auto image = assembledTestProgram("sc2classicprog.bin");
        rom.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    // The second name does not exist on disk, and loading has to carry on with the file that does.
    // The inner scopes above close both files, so their contents are written out before the load.
    std::vector<std::string> roms = {romPath, (dir / "missing.bin").string()};
    TSCORPION2 d(stem, dir.string(), &roms);
    EXPECT_EQ(d.ramFileName(), (dir / "game.ram").string());
    d.load_intelhex();
    EXPECT_EQ(d.board.ram[0], 0x5A);
    EXPECT_EQ(d.board.ram[0x1FFF], 0x5A);
    EXPECT_EQ(d.board.rom[0xFFFE], 0x80) << "the reset vector of the program";
    // Clearing covers the display board's RAM as well as the main RAM, so a mark is set there
    // first.
    d.board.dm01.ram[5] = 1;
    d.clearNvram();
    EXPECT_EQ(d.board.ram[0], 0);
    EXPECT_EQ(d.board.dm01.ram[5], 0);
    // The parent is removed because `dir` is only its v1.2 subdirectory. The checks before it do
    // not end the test on failure, so the cleanup still runs.
    std::filesystem::remove_all(dir.parent_path());
}

TEST(Scorpion2Classic, PodsResetClearsLatchesAndReels)
{
    Sc2ClassicRig rig;
    rig.runCycles(100000);
    auto& b = rig.d->board;
    b.coinByte = 3;
    b.page = 2;
    // The test ends here if the program has not moved the reel, since a position of 0 after the
    // clear would then prove nothing.
    ASSERT_NE(b.reelRecord.reels[0].pos, 0);
    b.clearLatches();
    EXPECT_EQ(b.coinByte, 0);
    EXPECT_EQ(b.page, 0);
    EXPECT_EQ(b.reelRecord.reels[0].pos, 0);
    EXPECT_EQ(b.reelRecord.reels[0].steps, 96) << "the reels keep their configuration";
}

} // namespace
