// The SCORPION4 board on its own 68000 program (drivers/tests/data/sc4prog.s), driven through the
// driver's calling interface, and its map, MBUS memories, cabinet devices and serial channels (the
// ccTalk line, the random-number units, the link ports and the datapak) on small fixtures.
#include "drivers/tscorpion4.h"

#include "base/boardwiring.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/duartfifo.h"
#include "drivers/tests/testprogram.h"
#include "sound/core/z20ymz280b.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRam = 0x400000, kIo = 0x410000, kDuart = 0x500000, kPort = 0x600000;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A machine of its own shared-state table; the program's image split into the odd-byte and
// even-byte files the board's ROM sockets take.
struct Rig {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TSCORPION4> d;

    explicit Rig(const std::vector<uint8_t>& image)
    {
        MachineGlobals::bindContext(table, store);
        std::vector<uint8_t> odd, even;
        for (size_t i = 0; i < image.size(); ++i)
            (i & 1 ? odd : even).push_back(image[i]);
        writeFile(dir.file("p1.bin"), odd);
        writeFile(dir.file("p2.bin"), even);
        roms = {dir.file("p1.bin"), dir.file("p2.bin")};
        d = std::make_unique<TSCORPION4>(dir.path() + "/game.", dir.path(), &roms, table);
        d->load_intelhex();
        d->hard_reset();
    }
    SCORPION4& b() { return d->board; }
    uint32_t ram32(uint32_t a) const
    {
        const auto& r = d->board.ram;
        const uint32_t o = a & 0xFFFF;
        return static_cast<uint32_t>(r[o] << 24 | r[o + 1] << 16 | r[o + 2] << 8 | r[o + 3]);
    }
    void run(uint64_t cycles)
    {
        const uint64_t end = d->runCycles + cycles;
        while (d->runCycles < end)
            d->step();
    }
    // The chip selects as the program sets them, for tests that drive the bus directly.
    void mapChipSelects()
    {
        sim_module& s = b().sim;
        const uint16_t regs[8] = {0x0001, 0x1C00, 0x0801, 0x1F00, 0x0A01, 0x1F00, 0x0C01, 0x1F00};
        for (uint32_t i = 0; i < 8; ++i)
            s.setReg(sim_module::kBr0 + 2 * i, regs[i]);
    }
    uint8_t read8(uint32_t a) { return b().busReadData8(a, b().chipSelect(a, 5)); }
    void write8(uint32_t a, uint8_t v) { b().busWrite8(a, v, b().chipSelect(a, 5)); }
};

// Thursday 19 December 2024, 23:07:45, for the clock's answers.
Z20Scorpion4I2C::Time fixedTime()
{
    Z20Scorpion4I2C::Time t;
    t.second = 45;
    t.minute = 7;
    t.hour = 23;
    t.day = 19;
    t.month = 12;
    t.year = 2024;
    t.weekday = 4;
    return t;
}

std::vector<uint8_t> program()
{
    return assembledTestProgram("sc4prog.bin");
}

#define SC4_PROGRAM(name)                                                                                    \
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");                                                               \
    const std::vector<uint8_t> image = program();                                                            \
    ASSERT_FALSE(image.empty()) << "the build did not assemble sc4prog.bin";                                 \
    Rig name(image)

TEST(Scorpion4Program, CountsOneStrobeInterruptPerFifteenThousandCycles)
{
    SC4_PROGRAM(r);
    r.store.matrix[0] = 0x05;
    r.store.matrix[8] = 0x02;
    r.b().dips[1] = 0xFF;
    r.run(301000);
    const uint32_t count = r.ram32(kRam + 0x100);
    EXPECT_EQ(r.b().mux_int, 300000u / 15000u);
    EXPECT_GE(count + 1, r.b().mux_int) << "each strobe is taken once, through vector (PIVR & 0xF0) | 9";
    EXPECT_LE(count, r.b().mux_int);
    EXPECT_EQ(r.b().ram[0x104], 0x1F) << "DIP byte 1, low five bits";
    EXPECT_EQ(r.b().ram[0x105], (0x02 << 5 | 0x05)) << "switch register 0";
    EXPECT_EQ(r.b().ram[0x106] & 1, 0) << "the acknowledge cleared the pending bit";
    EXPECT_EQ(r.b().z20lamps.onBits[0], 0xA5);
    EXPECT_GT(r.b().z20led.changes, 0u);
    EXPECT_EQ(r.b().adder4Acc, 0) << "no video board: its credit stays 0";
    // The display line carried "HI" to both VFDs; the sound chip keyed a sample on; reel 0 moved
    // and meter 0, driven for 18 strobes, counted once.
    EXPECT_EQ(r.b().z20alpha.cells[0] & 0x3F, 'H' & 0x3F);
    EXPECT_EQ(r.b().z20alpha.cells[1] & 0x3F, 'I' & 0x3F);
    EXPECT_EQ(r.b().dotVfd.cursor, 2);
    EXPECT_EQ(r.b().ymz().plays, 1u);
    EXPECT_EQ(r.b().z20reels.r[0].pos, 47) << "24 two-coil patterns: a first half step, then whole steps";
    EXPECT_EQ(r.b().z20meters.counted[0], 1u);
}

TEST(Scorpion4Program, WatchdogResetsTwoSecondsAfterTheLastIoWrite)
{
    SC4_PROGRAM(r);
    // Every I/O write re-arms the watchdog; the program's last one is the meter's release in
    // its 18th strobe.
    while (r.b().z20Watchdog == 0)
        r.d->step();
    // A key the game gave the hopper survives the board's own reset.
    r.b().cc.hopper1->r.desKey[0] ^= 0x5A;
    const uint8_t gameKey = r.b().cc.hopper1->r.desKey[0];
    uint64_t armed = r.d->runCycles;
    int32_t before = r.b().z20Watchdog;
    while (r.d->state != 5 && r.d->runCycles - armed < 40000000) {
        r.d->step();
        if (r.b().z20Watchdog > before)
            armed = r.d->runCycles;
        before = r.b().z20Watchdog;
    }
    EXPECT_EQ(r.ram32(kRam + 0x100) >= 18, true) << "the last write came after the 18th strobe";
    ASSERT_EQ(r.d->state, 5);
    EXPECT_GE(r.d->runCycles - armed + 32, uint64_t{SCORPION4::kWatchdogCycles});
    EXPECT_LE(r.d->runCycles - armed, uint64_t{SCORPION4::kWatchdogCycles} + 32);
    r.d->step(); // the reset runs
    EXPECT_EQ(r.d->state, 0);
    EXPECT_EQ(r.d->z20ResetType, 3);
    EXPECT_EQ(r.b().m68k_cpu.pc, 0x400u) << "the program restarts from its reset vector";
    EXPECT_EQ(r.b().z20Watchdog, 0);
    EXPECT_EQ(r.b().cc.hopper1->r.desKey[0], gameKey);
    r.d->hard_reset();
    EXPECT_NE(r.b().cc.hopper1->r.desKey[0], gameKey) << "a reset from outside reloads the keys";
}

TEST(Scorpion4Board, OnChipInterruptsStartOnlyWithAByteWriteOfPivrLow)
{
    Rig r({});
    sim_module& s = r.b().sim;
    s.writeWord(sim_module::kPivr, 0x0040);
    EXPECT_FALSE(s.intEnabled) << "a word write at $26 leaves them off";
    s.writeByte(sim_module::kPivr + 1, 0x40);
    EXPECT_TRUE(s.intEnabled);
}

TEST(Scorpion4Board, MemoryMapEdgeCases)
{
    Rig r({});
    r.mapChipSelects();
    SCORPION4& b = r.b();

    // A write in the mirror acts on the LED registers; a read there is unmapped.
    r.write8(kIo + 0x0800, 0x3F);
    const uint32_t ledChanges = b.z20led.changes;
    EXPECT_GT(ledChanges, 0u);
    r.d->errors = true;
    EXPECT_EQ(r.read8(kIo + 0x0800), 0xFF);
    EXPECT_EQ(r.d->state, 4);
    r.d->state = 0;
    r.d->errors = false;

    // The strobe acknowledge.
    b.z20MuxPending = 1;
    EXPECT_EQ(r.read8(kIo + 0x0290), 0xFF);
    EXPECT_EQ(r.read8(kIo + 0x02E0) & 1, 0);

    // The same inhibit byte twice changes the lamps once.
    r.write8(kIo + 0x02F0, 0x15);
    const uint32_t lampRing = b.z20lamps.qUnread;
    r.write8(kIo + 0x02F0, 0x15);
    EXPECT_EQ(b.z20lamps.qUnread, lampRing);
    EXPECT_EQ(b.z20Inhibits, 0x15);

    // The key switch table on chip select 3.
    b.z20Tag61 = 1;
    struct Key {
        uint8_t column, value;
    };
    for (const Key k : {Key{7, 5}, Key{0, 0}, Key{4, 0xB0}, Key{12, 0}}) {
        r.store.matrix[20] = k.column;
        EXPECT_EQ(r.read8(kPort + 0xC001), k.value) << int{k.column};
    }

    // Word accesses to a DUART do nothing but read 0.
    EXPECT_EQ(b.busReadData16(kDuart, b.chipSelect(kDuart, 5)), 0u);
    EXPECT_NE(std::string(b.message()).find("read16 from 00000000(3)"), std::string::npos);

    // Words and longs crossing the RAM's end stay in the array: the excess reads 0xFF.
    b.ram[0xFFFF] = 0x12;
    EXPECT_EQ(b.busReadData16(kRam + 0xFFFF, 2), 0x12FFu);
    EXPECT_EQ(b.busReadData32(kRam + 0xFFFE, 2), (uint32_t{b.ram[0xFFFE]} << 24) | 0x12FFFFu);
    b.busWrite32(kRam + 0xFFFE, 0xA1B2C3D4, 2);
    EXPECT_EQ(b.ram[0xFFFE], 0xA1);
    EXPECT_EQ(b.ram[0xFFFF], 0xB2);
    EXPECT_EQ(b.ram[0], 0x00) << "the excess is not written, not wrapped";

    // A program-space read with no chip select stops the machine even with errors clear.
    r.d->state = 0;
    EXPECT_EQ(b.busReadProgram16(0x900000, 0), 0xFFFFu);
    EXPECT_EQ(r.d->state, 4);
}

TEST(Scorpion4Board, HopperPayoutNeedsBothEnablesAndFollowsItsTimeline)
{
    Rig r({});
    r.mapChipSelects();
    SCORPION4& b = r.b();
    b.hopperFit = 0x10;        // hopper 1 fitted
    b.z20hopper.rng = nullptr; // the unstretched timeline
    r.write8(kIo + 0x0310, 0x4D);
    r.write8(kIo + 0x0300, 0x05);
    EXPECT_EQ(b.z20hopper.running[0], 0) << "PAYEN2 still off";
    r.write8(kIo + 0x1310, 0x4D);
    ASSERT_EQ(b.z20hopper.running[0], 1);
    std::vector<int> edges;
    uint8_t last = 0;
    for (int ms = 1; ms <= 400; ++ms) {
        b.z20hopper.tick();
        if (b.z20hopper.opto[0] != last) {
            edges.push_back(ms);
            last = b.z20hopper.opto[0];
        }
    }
    EXPECT_EQ(edges, (std::vector<int>{30, 50, 200, 220, 370, 390}));

    // With the seed the waits stretch by 1-4 times, never otherwise.
    b.z20hopper.rng = &b.seed;
    b.seed = 1;
    for (int i = 0; i < 200; ++i) {
        const uint16_t d = z20StretchedDelay(&b.seed, 30);
        EXPECT_TRUE(d == 30 || d == 60 || d == 90 || d == 120) << d;
    }
}

// The second program: the EEPROM and the clock over the MBUS, then a payout from hopper 1 whose
// optic edges it times by the strobe (one per 15,000 cycles against the hopper's 16,670-cycle
// millisecond). The layout's hopper bits fit hopper 1 through the board's set-up.
TEST(Scorpion4Program, PaysFromHopperOneAndUsesTheMemoriesOverTheMbus)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
    const std::vector<uint8_t> image = assembledTestProgram("sc4pay.bin");
    ASSERT_FALSE(image.empty()) << "the build did not assemble sc4pay.bin";
    struct Case {
        uint32_t seed;
        std::vector<int> edgesMs; // cover, clear, cover, ... after both enables
    };
    const Case cases[] = {
        {0x5C04, {30, 50, 200, 220, 370, 390}}, // the board's own seed: no wait stretched
        {0x1DC, {60, 80, 530, 550, 700, 720}},  // the start wait doubled, the first gap tripled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Rig r(image);
        Scorpion4Options options;
        options.layoutTag = [](int tag, int fallback) { return tag == 24 ? 0x10 : fallback; };
        configureScorpion4(*r.d, options);
        r.d->hard_reset();
        ASSERT_EQ(r.b().hopperFit, 0x10) << "the layout's hopper bits reach the board";
        r.b().seed = c.seed;
        r.b().i2c.timeSource = fixedTime;
        for (int i = 0; i < 8; ++i)
            r.b().i2c.eep[0x120 + i] = static_cast<uint8_t>(0x60 + i);

        r.run(SCORPION4::kClock / 1000 * static_cast<uint64_t>(c.edgesMs.back() + 60));
        const auto& ram = r.b().ram;
        EXPECT_EQ(std::vector<uint8_t>(ram.begin() + 0x108, ram.begin() + 0x110),
                  (std::vector<uint8_t>{0x60, 0x61, 0x62, 'S', 'C', '4', '!', 0x67}))
            << "the bytes around the written four come from the memory as it was";
        EXPECT_EQ(std::string(r.b().i2c.eep.begin() + 0x123, r.b().i2c.eep.begin() + 0x127), "SC4!");
        EXPECT_EQ(r.b().i2c.eepChanged, 1);
        EXPECT_EQ(std::vector<uint8_t>(ram.begin() + 0x110, ram.begin() + 0x115),
                  (std::vector<uint8_t>{0x45, 0x07, 0x23, 0x19, 0x12 | 4 << 5}))
            << "seconds, minutes, hours, day, month with the weekday";

        ASSERT_EQ(r.ram32(kRam + 0x11C), 6u) << "six edges of payout status bit 0";
        const uint32_t start = r.ram32(kRam + 0x118);
        for (size_t i = 0; i < c.edgesMs.size(); ++i) {
            const double strobes = c.edgesMs[i] * 16670.0 / 15000.0;
            const double seen = r.ram32(kRam + 0x120 + 4 * static_cast<uint32_t>(i)) - start;
            EXPECT_NEAR(seen, strobes, 2.0) << "edge " << i;
        }
        EXPECT_EQ(r.b().z20hopper.running[0], 0) << "the program withdrew the outputs";
        EXPECT_EQ(r.b().z20HopEn1, 0);
    }
}

TEST(Scorpion4Board, PayoutStatusByHopperFit)
{
    Rig r({});
    SCORPION4& b = r.b();
    b.z20hopper.enable1 = 1;
    b.z20hopper.outputs = 0x09;
    b.z20hopper.update();
    EXPECT_EQ(b.z20hopper.drive[0], 1) << "drive needs only PAYEN1";
    struct Case {
        int32_t fit;
        uint8_t hopOut, low2;
    };
    for (const Case c : {Case{0x50, 0x08, 3}, Case{0x50, 0x00, 2}, Case{0x00, 0, 1}, Case{0x40, 0, 2}}) {
        b.hopperFit = c.fit;
        b.z20HopOut = c.hopOut;
        EXPECT_EQ(b.payoutStatus() & 3, c.low2) << std::hex << c.fit;
    }
}

TEST(Scorpion4Board, ColourLedLevelsAndOverrun)
{
    Z20BfmColourLed led;
    auto sendBurst = [&](const std::vector<uint8_t>& bytes) {
        led.clockIn(0x05);
        for (uint8_t byte : bytes)
            for (int bit = 7; bit >= 0; --bit) {
                const uint8_t data = ((byte >> bit) & 1) ? 0 : 2; // the line is inverted
                led.clockIn(static_cast<uint8_t>(4 | data | 1));
                led.clockIn(static_cast<uint8_t>(4 | data));
            }
        led.clockIn(0x00);
    };
    sendBurst({10, 0x0F, 10, 0x00});
    EXPECT_EQ(led.levels[0], 255) << "capped from 256";
    EXPECT_EQ(led.levels[1], 16);
    EXPECT_EQ(led.overrun, 0);
    sendBurst(std::vector<uint8_t>(14, 1));
    EXPECT_EQ(led.overrun, 14);
}

TEST(Scorpion4Program, NotePortShowsANoteForOneHundredMilliseconds)
{
    SC4_PROGRAM(r);
    r.run(2000); // past the chip-select set-up
    r.b().z20Tag49 = 1;
    r.store.matrix[14] = 0x20;
    EXPECT_EQ(r.read8(kPort + 0x8000), 0x89)
        << "stack bit and the always-set bit 0, bit 7 from NOT last bit 7";
    r.store.matrix[14] = 0;
    r.run(SCORPION4::kNoteShow - 20000);
    EXPECT_EQ(r.read8(kPort + 0x8000), 0x89) << "still shown just before 100 ms";
    r.run(40000);
    EXPECT_EQ(r.read8(kPort + 0x8000), 0x81);

    // Held down, the note is latched again at the first read after each 100 ms.
    r.store.matrix[14] = 0x40;
    EXPECT_EQ(r.read8(kPort + 0x8000), 0x85);
    r.run(SCORPION4::kNoteShow + 20000);
    EXPECT_EQ(r.read8(kPort + 0x8000), 0x85);
    EXPECT_EQ(r.b().z20T49Flag, 1);

    // Variant 2 shows NOT bit 6 of the last write in bit 7.
    r.b().z20Tag49 = 2;
    r.write8(kPort + 0x8000, 0x40);
    EXPECT_EQ(r.read8(kPort + 0x8000) & 0x80, 0);
}

TEST(Scorpion4I2CTest, SerialMemoriesAndClock)
{
    Z20Scorpion4I2C i2c;
    i2c.timeSource = fixedTime;
    // Page write wrapping at 128 bytes.
    i2c.write(0xA0, 0xA0, 0x00);
    i2c.write(0xA0, 0xA1, 0x7E);
    i2c.write(0xA0, 0xA2, 0xFF);
    EXPECT_EQ(i2c.rpkChanged, 0) << "the byte did not change";
    i2c.write(0xA0, 0xA3, 0x11);
    i2c.write(0xA0, 0xA4, 0x22);
    EXPECT_EQ(i2c.rpk[0][0x7F], 0x11);
    EXPECT_EQ(i2c.rpk[0][0x00], 0x22);
    EXPECT_EQ(i2c.rpkChanged, 1);
    EXPECT_EQ(i2c.rpk[1][0x00], 0xFF) << "memory 1 untouched";

    // Clock registers 2-4 in BCD.
    i2c.write(0xA2, 0xA2, 0x02);
    EXPECT_EQ(i2c.read(0xA2, 0xA3), 0x45);
    EXPECT_EQ(i2c.read(0xA2, 0xA4), 0x07);
    EXPECT_EQ(i2c.read(0xA2, 0xA5), 0x23);
    struct Year {
        uint8_t written, stored;
    };
    for (const Year y : {Year{0x05, 28}, Year{0x80, 0x80}, Year{0x00, 0}}) {
        i2c.write(0xA2, 0xA2, 0x09);
        i2c.write(0xA2, 0xA3, y.written);
        EXPECT_EQ(i2c.rtc[9], y.stored) << int{y.written};
    }
    i2c.rtc[9] = 1;
    i2c.write(0xA2, 0xA2, 0x05);
    EXPECT_EQ(i2c.read(0xA2, 0xA3), 0x19 | 0x40) << "day with the year bits";
    i2c.write(0xA2, 0xA2, 0x00);
    i2c.write(0xA2, 0xA3, 0x08);
    i2c.write(0xA2, 0xA2, 0x05);
    EXPECT_EQ(i2c.read(0xA2, 0xA3), 0x19) << "control bit 3: the plain day";

    // The EEPROM's pointer wraps at the end.
    i2c.eep[0x1FFF] = 0x5A;
    i2c.write(0xA8, 0xA8, 0x1F);
    i2c.write(0xA8, 0xA9, 0xFF);
    EXPECT_EQ(i2c.read(0xA8, 0xAA), 0x5A);
    EXPECT_EQ(i2c.eepPtr, 0);
    EXPECT_EQ(i2c.read(0xB0, 0xB1), 0xFF) << "no device";
}

TEST(Scorpion4Board, ClearNvramKeepsTheRpkMemories)
{
    Rig r({});
    SCORPION4& b = r.b();
    b.i2c.rpk[1][5] = 0x42;
    b.i2c.rtc[20] = 7;
    b.ram[100] = 9;
    r.d->clearNvram();
    EXPECT_EQ(b.i2c.rpk[1][5], 0x42);
    EXPECT_EQ(b.i2c.rtc[20], 0);
    EXPECT_EQ(b.i2c.eep[0], 0xFF);
    EXPECT_EQ(b.ram[100], 0);
}

TEST(Scorpion4Loader, RomEntriesGoToAlternateBytesAndStayInTheImage)
{
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    testsupport::TempDir dir;
    writeFile(dir.file("a"), {0x11, 0x12});
    writeFile(dir.file("b"), {0x21, 0x22});
    writeFile(dir.file("c"), std::vector<uint8_t>(0x80001, 0x33)); // one byte too long
    writeFile(dir.file("e"), {0x55});
    std::vector<std::string> roms = {dir.file("a"), dir.file("b"), dir.file("c"), dir.file("missing"),
                                     dir.file("e")};
    TSCORPION4 d(dir.path() + "/game.", dir.path(), &roms, table);
    d.load_intelhex();
    const auto& rom = d.board.rom;
    EXPECT_EQ(rom[0], 0x21);
    EXPECT_EQ(rom[1], 0x11);
    EXPECT_EQ(rom[2], 0x22);
    EXPECT_EQ(rom[3], 0x12);
    EXPECT_EQ(rom[4], 0xFF) << "bytes no file reaches are 0xFF";
    EXPECT_EQ(rom[0x100001], 0x33);
    EXPECT_EQ(rom[0x1FFFFF], 0x33);
    EXPECT_EQ(rom[0x100000], 0xFF) << "the missing fourth file is skipped";
    EXPECT_EQ(d.loadProblems.size(), 2u) << "the long third file and the fifth";
    EXPECT_EQ(d.board.ram[0], 0) << "RAM without a file is 0";

    // The RAM file sits beside the game file.
    d.gameFile = dir.path() + "/x.gam";
    EXPECT_EQ(d.ramFilePath(), dir.path() + "/x.ram");
    writeFile(dir.file("x.ram"), {1, 2, 3});
    EXPECT_TRUE(d.loadRamFile(d.ramFilePath()));
    EXPECT_EQ(d.board.ram[2], 3);
}

// One byte on the display serial line of port B: enable (bit 14), clock (bit 12) falling for each
// bit, data (bit 13) inverted, first bit the top.
void sendDisplayByte(SCORPION4& b, uint8_t byte)
{
    uint16_t pb = 0x4000 | 0x1000;
    auto out = [&](uint16_t v) {
        b.writePortB(static_cast<uint16_t>(v ^ pb), v);
        pb = v;
    };
    for (int bit = 7; bit >= 0; --bit) {
        const uint16_t data = ((byte >> bit) & 1) ? 0 : 0x2000;
        out(static_cast<uint16_t>(0x4000 | 0x1000 | data));
        out(static_cast<uint16_t>(0x4000 | data));
    }
    out(0x4000 | 0x1000);
}

TEST(Scorpion4Program, DisplayBoardTakesTheSerialLineAndSendsFrames)
{
    SC4_PROGRAM(r);
    const std::vector<uint8_t> dm = assembledTestProgram("dm01prog.bin");
    ASSERT_FALSE(dm.empty()) << "the build did not assemble dm01prog.bin";
    r.b().dm01.loadRomImages({dm});
    r.d->hard_reset();
    // The program's "HI" on the display line goes to the board, not to the VFDs.
    r.run(150000);
    EXPECT_EQ(r.b().dm01.ram[0x30], 'I') << "the last byte reached the display board's FIFO";
    EXPECT_EQ(r.b().dm01.pushes, 2u);
    EXPECT_EQ(r.b().dotVfd.cursor, 0) << "the dot VFD does not see bytes meant for the board";
    std::array<uint8_t, Z20BfmDm01::kFrameBytes> frame{};
    bool got = false;
    uint8_t first = 0;
    while (r.b().dm01.nextFrame(frame.data())) {
        got = true;
        first = frame[0];
    }
    EXPECT_TRUE(got);
    EXPECT_EQ(first, 'I');
    EXPECT_EQ(r.b().adder4Acc, 0);
}

TEST(Scorpion4Board, DisplayLineWritesBothVfdsWithoutTheDisplayBoard)
{
    Rig r({});
    SCORPION4& b = r.b();
    b.writePortB(0x5000, 0x5000);
    for (uint8_t c : {'H', 'I'})
        sendDisplayByte(b, c);
    EXPECT_NE(b.z20alpha.cells[0], 0) << "the alphanumeric VFD took the text";
    EXPECT_NE(b.z20alpha.cells[0], b.z20alpha.cells[2]);
    EXPECT_EQ(b.dotVfd.cursor, 2) << "the dot VFD took the same two characters";
    b.writePortB(0x4000, 0x1000); // enable drops: both are reset and the alpha disabled
    EXPECT_EQ(b.z20alpha.enabled, 0);
    EXPECT_EQ(b.dotVfd.cursor, 0);
}

TEST(Adder4Test, VideoRomsPairUpAndPadToAPowerOfTwo)
{
    testsupport::TempDir dir;
    writeFile(dir.file("a"), {0xA0, 0xA1, 0xA2, 0xA3});
    writeFile(dir.file("b"), {0xB0, 0xB1});
    writeFile(dir.file("c"), {0xC0});
    Adder4 a;
    ASSERT_TRUE(a.loadVideoRoms({dir.file("a"), dir.file("b"), dir.file("c")}));
    const std::vector<uint8_t> want = {0xB0, 0xA0, 0xB1, 0xA1, 0xFF, 0xA2, 0xFF, 0xA3,
                                       0xFF, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(a.rom, want);
    EXPECT_EQ(a.romMask, 15u);

    // Failures install nothing: a missing file, and a file past 4 MB (refused by its size).
    std::string error;
    EXPECT_FALSE(a.loadVideoRoms({dir.file("a"), dir.file("missing")}, &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    {
        std::ofstream big(dir.file("big"), std::ios::binary);
    }
    std::filesystem::resize_file(dir.file("big"), Adder4::kMaxRom + 1);
    EXPECT_FALSE(a.loadVideoRoms({dir.file("big")}, &error));
    EXPECT_NE(error.find("4 MB"), std::string::npos);
    EXPECT_EQ(a.rom, want);
}

TEST(Adder4Test, RegistersPaletteAndTransparency)
{
    Adder4 a;
    a.reset();
    // The palette: index 5, three components, then the index moves on.
    a.writeByte(44, 5, 3);
    for (uint8_t c : {10, 20, 30})
        a.writeByte(46, c, 3);
    EXPECT_EQ(a.pal[15], 10);
    EXPECT_EQ(a.pal[17], 30);
    EXPECT_EQ(a.dacIndex, 6);

    // 0xFF is see-through while port A pin 0 is an input; written when it is an output driven low.
    a.vram[0] = 7;
    a.writeByte(0x200000, 0xFF, 3);
    EXPECT_EQ(a.vram[0], 7);
    EXPECT_EQ(a.transparentSkips, 1u);
    a.sim40.sim40[sim40_module::kDdrAIndex] = 0x01;
    a.sim40.sim40[sim40_module::kPortAIndex] = 0x00;
    a.writeByte(0x200000, 0xFF, 3);
    EXPECT_EQ(a.vram[0], 0xFF);

    // Register 10 shows vertical blank.
    a.dot = Adder4::kBlankStart - 1;
    a.vblank = 0;
    EXPECT_EQ(a.readByte(10, 3), 0);
    a.vblank = 1;
    EXPECT_EQ(a.readByte(10, 3), 0x80);

    // Scale 39: each source byte fills two pixels; stride 0 is 640 bytes.
    a.vram[0] = 1;
    a.vram[1] = 2;
    a.vram[640] = 3;
    a.crtc[4] = 39;
    a.pal[3] = 63;
    a.pal[7] = 63;
    a.pal[11] = 63;
    a.captureFrame();
    const std::vector<uint32_t>& f = a.renderFrame();
    EXPECT_EQ(f[0], 0xFF0000u);
    EXPECT_EQ(f[1], 0xFF0000u);
    EXPECT_EQ(f[2], 0x00FF00u);
    EXPECT_EQ(f[640], 0x0000FFu) << "line 1 starts 640 bytes on";
}

TEST(Scorpion4Program, Adder4DrawsASplitDoubledPictureAndTalksOverTheLink)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
    const std::vector<uint8_t> image = program();
    const std::vector<uint8_t> video = assembledTestProgram("adder4prog.bin");
    ASSERT_FALSE(image.empty() || video.empty()) << "the build did not assemble the programs";
    Rig r(image);
    writeFile(r.dir.file("vid.bin"), video);
    r.b().adder4 = std::make_unique<Adder4>();
    ASSERT_TRUE(r.b().adder4->loadVideoRoms({r.dir.file("vid.bin")}));
    r.d->hard_reset();
    Adder4& a = *r.b().adder4;
    while (a.ram[3] != 0x0D && r.d->runCycles < 4000000)
        r.d->step();
    ASSERT_EQ(a.ram[3], 0x0D) << "the video program drew its picture";
    const uint32_t frames = a.frameSeq;
    while (a.frameSeq == frames && r.d->runCycles < 8000000)
        r.d->step();
    ASSERT_GT(a.frameSeq, frames);
    const std::vector<uint32_t>& f = a.renderFrame();
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    for (const Probe p :
         {Probe{0, 0, 0xFF0000}, Probe{5, 0, 0x0000FF}, Probe{5, 1, 0x0000FF}, Probe{6, 0, 0xFF0000},
          Probe{639, 199, 0xFF0000}, Probe{0, 200, 0x00FF00}, Probe{639, 479, 0x00FF00}})
        EXPECT_EQ(f[static_cast<size_t>(p.y * 640 + p.x)], p.rgb) << p.x << "," << p.y;
    uint32_t sum = 0;
    for (uint32_t px : f)
        sum = sum * 31 + px;
    EXPECT_EQ(sum, 0x982d887eu) << "frame checksum";
    EXPECT_EQ(a.transparentSkips, 1u);

    // The link: a byte from the main board reaches the video program; pin 4 (output, low) and
    // pin 5 (input) come back.
    r.mapChipSelects();
    r.write8(kPort + 0xA000, 0x5C);
    r.run(20000);
    EXPECT_EQ(a.ram[4], 0x5C);
    EXPECT_EQ(r.read8(kPort + 0xA000), 0xFE);
    EXPECT_EQ(r.b().adder4Seen, 2u);
}

} // namespace

namespace {

// A board without a program: its step runs the instructions of an empty ROM (all 0xFF bytes
// decode as line-F traps) while the devices are clocked.
struct Bare {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TSCORPION4> d;
    Bare()
    {
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TSCORPION4>(dir.path() + "/game.", dir.path(), &roms, table);
        d->hard_reset();
    }
    SCORPION4& b() { return d->board; }
};

using duarttest::drainFifo;
using duarttest::takeQueue;

} // namespace

TEST(Scorpion4Serial, TheCcTalkLineEchoesThenReplies)
{
    Bare m;
    SCORPION4& b = m.b();
    b.duart1.writeRegister(9, 0xBB); // channel B at 9600 baud
    b.duart1.writeRegister(10, 0x05);
    const std::vector<uint8_t> poll = {3, 0, 1, 254, static_cast<uint8_t>(-(3 + 1 + 254))};
    std::vector<uint8_t> heard;
    for (uint8_t byte : poll) {
        b.duart1.transmit[1](byte);
        for (uint8_t e : drainFifo(b.duart1, 1))
            heard.push_back(e);
    }
    EXPECT_EQ(heard, poll) << "one wire: the board hears its own bytes";
    EXPECT_EQ(b.cc.txBytes, 5u);
    std::vector<uint8_t> reply;
    for (int i = 0; i < 200000 && reply.size() < 5; ++i) {
        b.step();
        for (uint8_t r : drainFifo(b.duart1, 1))
            reply.push_back(r);
    }
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(reply[0], 1);
    EXPECT_EQ(reply[2], 3) << "from hopper 1";
    EXPECT_EQ(b.cc.rxBytes, 5u);
}

TEST(Scorpion4Serial, RandomNumberUnits)
{
    {
        SCOPED_TRACE("type 1: a 'G' yields two bytes and their complements");
        Bare m;
        SCORPION4& b = m.b();
        b.z20RngType = 1;
        b.duart1.writeRegister(2, 0x05);
        b.duart1.transmit[0]('x');
        b.step();
        EXPECT_TRUE(takeQueue(b.duart1, 0).empty()) << "other bytes are ignored";
        b.duart1.transmit[0]('G');
        std::vector<uint8_t> got;
        for (int i = 0; i < 8; ++i) {
            b.step();
            for (uint8_t v : takeQueue(b.duart1, 0))
                got.push_back(v);
        }
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[2], static_cast<uint8_t>(~got[0]));
        EXPECT_EQ(got[3], static_cast<uint8_t>(got[1] ^ 0xFF));
    }
    {
        SCOPED_TRACE("type 2: a free-running nine-byte frame");
        Bare m;
        SCORPION4& b = m.b();
        b.z20RngType = 2;
        b.seed = 1;
        std::vector<uint8_t> got;
        for (int i = 0; i < 18; ++i) {
            b.step();
            for (uint8_t v : takeQueue(b.duart1, 0))
                got.push_back(v);
        }
        ASSERT_GE(got.size(), 18u);
        uint32_t seed = 1;
        std::vector<uint8_t> expected = {4, 3, 2, 1};
        for (int i = 0; i < 4; ++i) {
            seed = seed * 134775813u + 1u;
            expected.push_back(static_cast<uint8_t>(seed >> 24));
        }
        expected.push_back(0);
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 9), expected);
        EXPECT_EQ(got[9], 4) << "the frame starts again";
    }
}

TEST(Scorpion4Serial, LinkPortsBothWays)
{
    struct Send {
        const char* name;
        int32_t linkId;
        int port;
        int kind, code;
    };
    const Send sends[] = {
        {"position 1, DUART 1 A", 1, 0, 11, 4}, {"position 1, DUART 2 A", 1, 1, 11, 2},
        {"position 1, DUART 2 B", 1, 2, 11, 3}, {"position 2, DUART 2 B", 2, 2, 12, 0},
        {"not linked", 0, 1, -1, -1},
    };
    for (const Send& c : sends) {
        SCOPED_TRACE(c.name);
        Bare m;
        SCORPION4& b = m.b();
        b.linkId = c.linkId;
        int kind = -1, code = -1, byte = -1;
        b.linkHook = [&](int k, int v, int, int p) {
            kind = k;
            byte = v;
            code = p;
        };
        Z20Duart68681& duart = c.port == 0 ? b.duart1 : b.duart2;
        duart.transmit[static_cast<size_t>(c.port == 2 ? 1 : 0)](0x42);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(byte, c.kind < 0 ? -1 : 0x42);
        EXPECT_EQ(b.linkSent, c.kind < 0 ? 0u : 1u);
    }

    struct Receive {
        const char* name;
        int channel;
        int duart, ch; // where the byte lands; duart 0 when dropped
    };
    const Receive receives[] = {
        {"channel 1", 1, 2, 0},
        {"channel 2", 2, 2, 0},
        {"channel 3", 3, 2, 1},
        {"channel 4", 4, 1, 0},
        {"channel 5 names no port", 5, 0, 0},
    };
    for (const Receive& c : receives) {
        SCOPED_TRACE(c.name);
        Bare m;
        SCORPION4& b = m.b();
        for (Z20Duart68681* d : {&b.duart1, &b.duart2}) {
            d->writeRegister(2, 0x01);
            d->writeRegister(10, 0x01);
        }
        b.linkReceive(c.channel, 0x99);
        EXPECT_EQ(b.linkTaken, 1u);
        EXPECT_EQ(b.linkDropped, c.duart == 0 ? 1u : 0u);
        for (int d = 1; d <= 2; ++d)
            for (int ch = 0; ch < 2; ++ch) {
                const auto q = takeQueue(d == 1 ? b.duart1 : b.duart2, ch);
                const bool here = d == c.duart && ch == c.ch;
                EXPECT_EQ(q, here ? std::vector<uint8_t>{0x99} : std::vector<uint8_t>{}) << d << "/" << ch;
            }
    }
    // A receiver that is off drops the byte.
    Bare m;
    m.b().linkReceive(4, 0x11);
    EXPECT_TRUE(takeQueue(m.b().duart1, 0).empty());
    EXPECT_EQ(m.b().linkStatus(), "position 0: sent 0, taken 1, DUART 1 A " +
                                      std::to_string(m.b().duart1.s.baud[0]) + ", DUART 2 A " +
                                      std::to_string(m.b().duart2.s.baud[0]) + " / B " +
                                      std::to_string(m.b().duart2.s.baud[1]) + " baud");
}

TEST(Scorpion4Serial, TheItalianAcceptorTheValidatorsLampsAndTheDatapak)
{
    Bare m;
    SCORPION4& b = m.b();
    b.cc.addCoinAcceptor();
    b.cc.coin->r.inhibitMask = 0x0007;
    struct Case {
        int hostCoin;
        bool taken;
        uint8_t acceptorCoin;
    };
    const Case cases[] = {{9, true, 3}, {10, true, 2}, {11, true, 1}, {7, false, 0}, {8, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostCoin);
        b.cc.coin->r.evPending[1] = 0;
        EXPECT_EQ(b.cc.insertHostCoin(c.hostCoin), c.taken);
        EXPECT_EQ(b.cc.coin->r.evPending[1], c.acceptorCoin);
    }
    EXPECT_EQ(b.cc.echoHold, Z20Scorpion4CcTalk::kEchoHoldWithCoin);
    // The validator's acceptance word shows on lamps 528-543 at the next step.
    b.cc.note->r.effInhibit = 0x8001;
    b.cc.note->r.inhibitChanged = 1;
    b.step();
    EXPECT_EQ(b.z20lamps.lamp[528].state, 1);
    EXPECT_EQ(b.z20lamps.lamp[529].state, 0);
    EXPECT_EQ(b.z20lamps.lamp[543].state, 1);
    // The serial module's bytes go to the datapak, its acknowledgement back under protocol 1.
    b.protocol = 1;
    b.uartTx(b.uartTxCtx, 0x12);
    b.uartTx(b.uartTxCtx, 0x12);
    EXPECT_EQ(b.datapak.acked, 1);
    for (int i = 0; i < 20000 && b.datapak.timer; ++i)
        b.step();
    ASSERT_EQ(b.uart.rxCount, 1);
    EXPECT_EQ(b.uart.rxFifo[0], Z20Datapak::kAck);
    // The layout can turn the datapak off.
    b.datapakOff = 1;
    b.uartTx(b.uartTxCtx, 0x12);
    EXPECT_EQ(b.datapak.count, 0);
}

// The note validator's sounds report their ends from the audio side: the next step applies the
// report, and a reset drops one still waiting.
TEST(Scorpion4Board, NoteSoundEndsApplyAtTheNextStepAndAResetDropsThem)
{
    Bare m;
    SCORPION4& b = m.b();
    b.z20Tag49 = 1;
    (*b.noteSoundEnded)[0] = 1;
    b.step();
    EXPECT_EQ(b.z20T49Flag, 1) << "the stack sound ended: the note shows";
    EXPECT_GT(b.z20T49Timer, SCORPION4::kNoteShow - 1000);
    (*b.noteSoundEnded)[1] = 1;
    b.step();
    EXPECT_EQ(b.z20T49Flag, 0) << "the reject sound ended";
    (*b.noteSoundEnded)[0] = 1;
    m.d->hard_reset();
    b.z20T49Flag = 0;
    b.z20T49Timer = 0;
    b.step();
    EXPECT_EQ(b.z20T49Flag, 0) << "the report went with the reset";
    // Without sounds the stack takes the silent path: the flag rises 500 ms later.
    b.writeNotePort(0x08);
    b.writeNotePort(0x00);
    EXPECT_EQ(b.z20T49Timer, SCORPION4::kNoteStack);
}
