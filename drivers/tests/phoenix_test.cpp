// The PHOENIX family on its Z180 board: the physical map behind the MMU, ROM loading, the boards'
// own program, the wiring of the three Systems, the reels, the OKI ROM and the lines.
#include "base/buswatch.h"
#include "drivers/tests/testprogram.h"
#include "drivers/tphoenix.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Passes empty paths and a null third argument. The result is null for a name makePhoenix does not
// know, so callers check it or use one of the three known names.
std::unique_ptr<TPHOENIXBASE20> make(const char* system)
{
    return makePhoenix(system, "", "", nullptr);
}

constexpr uint16_t kLoop = 0x0016; // the program's loop

// Checks the edges of each physical area: 64 KB of ROM from 00000h, 8 KB of RAM from 10000h,
// nothing from 12000h up.
TEST(PhoenixBoard, PhysicalMapBehindTheMmu)
{
    TPHOENIX20 d("", "", nullptr);
    ASSERT_TRUE(d.loadRomImages({{0x11, 0x22}}));
    PHOENIX20& b = d.board;
    struct Case {
        uint32_t address;
        int value; // -1: nothing answers
    };
    // First and last byte of the 8 KB RAM, so the table below can test both ends at 10000h and
    // 11FFFh.
    d.ram[0] = 0x5A;
    d.ram[0x1FFF] = 0xA5;
    // The image is two bytes long, so 0FFFFh shows the FFh fill of the unused ROM. The -1 keeps an
    // address nobody answers apart from a ROM byte that happens to be FFh.
    const Case cases[] = {
        {0x00000, 0x11}, {0x00001, 0x22}, {0x0FFFF, 0xFF}, {0x10000, 0x5A},
        {0x11FFF, 0xA5}, {0x12000, -1},   {0xFFFFF, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.peekPhysical(c.address), c.value) << c.address;

    // The counting accessors start here. The two peeks above at 12000h and FFFFFh must leave
    // highReads alone, or it would be more than 1 below.
    EXPECT_EQ(b.readMemory(0x12000), 0xFF);
    b.writeMemory(0x80000, 1);
    b.writeMemory(0x00000, 0x99); // the ROM keeps its byte
    b.writeMemory(0x10005, 0x77);
    EXPECT_EQ(b.highReads, 1u);
    EXPECT_EQ(b.highWrites, 1u);
    EXPECT_EQ(b.romWrites, 1u);
    EXPECT_EQ(d.rom[0], 0x11);
    EXPECT_EQ(d.ram[5], 0x77);

    // Reset: logical = physical. With CBR 2 and CBAR EEh, logical E000h is the RAM.
    EXPECT_EQ(d.peekByte(0xE000), 0xFF);
    // CBAR EEh puts the start of both the bank area and common area 1 at E000h, so the bank area
    // is empty. Physical is logical plus CBR x 1000h there: E000h + 2000h = 10000h. Below E000h
    // nothing is translated, so 0001h still reads the ROM's 22h.
    b.io[Z20Z180::CBR] = 0x02;
    b.io[Z20Z180::CBAR] = 0xEE;
    // The registers were stored straight into io, so the map has to be refreshed by hand before
    // the next translated access.
    b.updateMmu();
    EXPECT_EQ(b.physical(0xE000), 0x10000u);
    EXPECT_EQ(d.peekByte(0xE000), 0x5A);
    EXPECT_EQ(d.peekByte(0x0001), 0x22);
    d.pokeByte(0xE001, 0x33);
    EXPECT_EQ(d.ram[1], 0x33);
    EXPECT_EQ(d.peekByte(0x10000), 0xFF); // past the logical space

    // Outside ports count; the processor's own registers do not.
    EXPECT_EQ(b.readPort(0x0038), 0xFF);
    b.writePort(0x003A, 0);
    EXPECT_EQ(b.unmappedReads, 0u);
    EXPECT_EQ(b.unmappedWrites, 0u);
    // 0040h is the first port past the internal block of 64. EE10h has a low byte inside that
    // block, but its high byte is not zero, so it counts as an outside port too.
    b.readPort(0x0040);
    b.writePort(0xEE10, 1);
    EXPECT_EQ(b.unmappedReads, 1u);
    EXPECT_EQ(b.unmappedWrites, 1u);
}

TEST(PhoenixBoard, RomFilesLoadInListOrderAndASetTooLargeFails)
{
    TPHOENIX2_20 d("", "", nullptr);
    // The sizes 2 + 1 + 65533 fill the 65536 bytes exactly, which is the largest set that loads.
    // The byte 3 at offset 2 proves the files follow each other without gaps.
    ASSERT_TRUE(d.loadRomImages({{1, 2}, {3}, std::vector<uint8_t>(0x10000 - 3, 9)}));
    EXPECT_EQ(d.rom[2], 3);
    EXPECT_EQ(d.rom[0xFFFF], 9);
    // One byte too many: 65536 + 1 = 65537. The set is refused before anything is copied, so
    // rom[0] still holds the 1 of the earlier load and not this set's 0.
    EXPECT_FALSE(d.loadRomImages({std::vector<uint8_t>(0x10000, 0), {5}}));
    EXPECT_EQ(d.romError,
              "the ROM images hold 65537 bytes, more than the 65536 bytes of the PHOENIX board's ROM area");
    EXPECT_EQ(d.rom[0], 1);
    // A shorter set after a longer one: offset 1 held 2 and must go back to FFh, so a load leaves
    // no bytes of the previous set behind.
    ASSERT_TRUE(d.loadRomImages({{8}}));
    EXPECT_EQ(d.rom[1], 0xFF);
}

TEST(PhoenixMachines, EachMachineRunsItsProgram)
{
    const std::vector<uint8_t> program = assembledTestProgram("phoenixprog.bin");
    ASSERT_FALSE(program.empty()) << "the build assembles the PHOENIX program";
    for (const char* system : {"PHOENIX", "PHOENIX2", "OXO"}) {
        SCOPED_TRACE(system);
        auto d = make(system);
        ASSERT_TRUE(d->loadRomImages({program}));
        d->hard_reset();
        // Twenty steps are enough to get through the setup and into the loop. The loop is a
        // two-byte jr, and the PC check relies on execution resting at that address between steps.
        for (int i = 0; i < 20; ++i)
            d->step();
        EXPECT_EQ(d->getPC(), kLoop);
        EXPECT_EQ(d->board.sp, 0xE300u);
        // The same cell is read twice, as RAM offset 0 and through logical E000h. Both give 1 only
        // if the program has set up the MMU as the board expects.
        EXPECT_EQ(d->ram[0], 1);
        EXPECT_EQ(d->peekByte(0xE000), 1);
        // The program makes one outside read and one outside write on purpose. A different count
        // means that port decoding or the program has changed.
        EXPECT_EQ(d->board.unmappedReads, 1u);
        EXPECT_EQ(d->board.unmappedWrites, 1u);
        EXPECT_EQ(d->board.highReads + d->board.highWrites, 0u);
        EXPECT_EQ(uint64_t{d->Total_cycles}, d->cycles64);
        char text[64];
        EXPECT_EQ(d->disassemble(kLoop, text, sizeof text), 2);
        EXPECT_NE(std::string(text).find("jr"), std::string::npos) << text;
    }
}

TEST(PhoenixMachines, WiringOfTheThreeSystems)
{
    struct Case {
        const char* system;
        const char* driver;
        // PHOENIX2 and OXO share code 47, so the code cannot tell them apart; the class name in
        // the column before it does.
        int32_t code;
        bool oki;
    };
    const Case cases[] = {
        {"PHOENIX", "TPHOENIX20", 39, false},
        {"PHOENIX2", "TPHOENIX2_20", 47, true},
        {"OXO", "TOXO", 47, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        auto d = make(c.system);
        ASSERT_NE(d, nullptr);
        // typeid needs the object itself to give its dynamic class, and binding a reference first
        // keeps the unique_ptr's operator out of the typeid operand. The name's format depends on
        // the compiler, hence the search for a substring.
        const auto& built = *d;
        const std::string name = typeid(built).name();
        EXPECT_NE(name.find(c.driver), std::string::npos) << name;
        EXPECT_EQ(d->machineType, c.code);
        // The cast also succeeds for OXO, so its class derives from TPHOENIX2_20 and inherits the
        // OKI part.
        EXPECT_EQ(dynamic_cast<TPHOENIX2_20*>(d.get()) != nullptr, c.oki);
        const BoardWiring w = configurePhoenix(*d, {});
        EXPECT_EQ(w.run.clockRate, 6144000);
        // The wiring holds pointers into the machine, here the lamps, RAM, outputs and LEDs, so
        // the machine must outlive it.
        EXPECT_EQ(w.displays.lamps, &d->lamps);
        EXPECT_EQ(w.displays.lampCount, 280);
        EXPECT_EQ(w.persistence.nvram, d->ram.data());
        EXPECT_EQ(w.persistence.nvramLength, 8192);
        EXPECT_EQ(w.outputs.bytes, d->outputBits.data());
        EXPECT_EQ(w.displays.ledDigits, d->leds.digitWords.data());
        EXPECT_EQ(w.displays.digitSegmentLevels, d->leds.segmentLevels.data());
        EXPECT_TRUE(w.outputs.aux1);
        EXPECT_TRUE(w.run.step);
        EXPECT_TRUE(w.status.line);
        EXPECT_TRUE(w.status.debug);
        ASSERT_TRUE(w.sound.fill);
        // The buffer is one sample longer than the request and filled with 77. The last 77 must
        // survive, and the other 2999 must become 0, which shows that silence is written and not
        // just skipped.
        std::vector<int16_t> samples(3000, 77);
        w.sound.fill(samples.data(), 2999);
        EXPECT_EQ(samples.back(), 77); // nothing past the request
        samples.pop_back();
        EXPECT_EQ(samples, std::vector<int16_t>(2999, 0));
        ASSERT_EQ(w.messages.size(), 1u);
        EXPECT_EQ(w.messages[0], std::string("the ") + c.system +
                                     " board runs its processor and memory only; its I/O is not emulated in "
                                     "this version");
    }
    // Names are matched whole and with their case; anything else gives null instead of a default
    // machine.
    EXPECT_EQ(make("PHOENIX3"), nullptr);
    EXPECT_EQ(make("oxo"), nullptr);

    // OXO takes the machine's SEC tables and the game's protocol.
    TOXO oxo("", "", nullptr);
    // The machine keeps pointers to these two arrays and makes no copy, as the comparisons below
    // show, so they must live as long as it uses them.
    std::array<int32_t, Z20Sec::kCounters> counters{};
    std::array<uint8_t, Z20Sec::kCounters * Z20Sec::kNameBytes> names{};
    PhoenixOptions o;
    o.protocol = 3;
    o.secCounters = counters.data();
    o.secTexts = names.data();
    configurePhoenix(oxo, o);
    EXPECT_EQ(oxo.protocol, 3);
    EXPECT_EQ(oxo.sec.counters, counters.data());
    EXPECT_EQ(oxo.sec.texts, names.data());
}

TEST(PhoenixMachines, LayoutReelsAndStartPositions)
{
    struct Case {
        const char* name;
        std::vector<Z20LayoutReel> records;
        std::vector<int32_t> reelOptions;
        int fitted;
        // One bit per fitted reel, at the index of its layout record: records 0 and 3 give 1 + 8 =
        // 9.
        uint32_t mask;
        std::vector<int> positions; // reels 0-7
        // The drawn position runs the other way round the reel: steps minus position, with 0
        // staying 0. Position 5 of 96 is drawn at 91, and 47 of 48 at 1.
        std::vector<int> drawn;
    };
    const Z20LayoutReel r96{true, 0, 96, 12};
    const Z20LayoutReel r48{true, 1, 48, 12};
    const Z20LayoutReel none{};
    const Z20LayoutReel noSteps{true, 0, 0, 12};
    // Options are matched to records by index, including records that fit nothing, so in the third
    // case 47 goes to reel 3 and the 2 and 3 are dropped. An option of -1, a missing option or an
    // option without a reel leaves position 0.
    const Case cases[] = {
        {"no layout", {}, {5}, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"three reels, REEL 1 5, REEL 2 -1",
         {r96, r48, r96},
         {5, -1},
         3,
         7,
         {5, 0, 0, 0, 0, 0, 0, 0},
         {91, 0, 0, 0, 0, 0, 0, 0}},
        {"an absent and a stepless record fit nothing",
         {r96, none, noSteps, r48},
         {1, 2, 3, 47},
         2,
         9,
         {1, 0, 0, 47, 0, 0, 0, 0},
         {95, 0, 0, 1, 0, 0, 0, 0}},
        {"eight reels at most",
         std::vector<Z20LayoutReel>(10, r96),
         {},
         8,
         255,
         {0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPHOENIX20 d("", "", nullptr);
        PhoenixOptions o;
        o.reels = c.records;
        o.reelOptions = c.reelOptions;
        configurePhoenix(d, o);
        EXPECT_EQ(d.reels.fitted, c.fitted);
        EXPECT_EQ(d.reels.fittedMask, c.mask);
        for (size_t n = 0; n < 8; ++n) {
            EXPECT_EQ(d.reels.r[n].pos, c.positions[n]) << n;
            EXPECT_EQ(d.reels.r[n].dispPos, c.drawn[n]) << n;
        }
        // The array has a ninth entry that the layout must not touch, even with ten records.
        EXPECT_EQ(d.reels.r[8].pos, 0);
    }
}

TEST(PhoenixMachines, OkiRomOfPhoenix2AndOxo)
{
    for (const char* system : {"PHOENIX2", "OXO"}) {
        SCOPED_TRACE(system);
        auto d = make(system);
        auto* p = dynamic_cast<TPHOENIX2_20*>(d.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->oki.resets, 0);
        // Bank and busy are made dirty first, so the zeros below can come only from the reset that
        // the load performs.
        p->oki.bank = 3;
        p->oki.busy[1] = 1;
        // The files are joined in list order, and an empty one adds nothing.
        p->loadOkiRom({{1, 2, 3}, {4, 5}, {}});
        EXPECT_EQ(p->okiRom, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        // The chip points at the machine's own vector, so a later load can replace the contents
        // without giving it a new address.
        EXPECT_EQ(p->oki.rom, &p->okiRom);
        EXPECT_EQ(p->oki.resets, 1);
        EXPECT_EQ(p->oki.bank, 0);
        EXPECT_EQ(p->oki.busy[1], 0);
        // A second load replaces the ROM, it does not grow it.
        p->loadOkiRom({{9}});
        EXPECT_EQ(p->okiRom, (std::vector<uint8_t>{9}));
        EXPECT_EQ(p->oki.resets, 2);
    }
}

TEST(PhoenixMachines, StatusAndRegisterLines)
{
    // Shared by the three systems. ITC=01 and asci 02/02 are not set by the test and come from the
    // board's start state; most other figures are the distinct values stored below.
    const std::string common =
        "t=1.50s PC=1234 SP=E2F0 IFF=1 IM=1 halt=0 | irq int0/1/2 2/3/4 prt 5/6 dma 7/8 | ITC=01 IL=00 "
        "TCR=00 CBAR=EE CBR=02 BBR=00 asci 02/02 dp=0 | reels 5 0 0 0 0 0 0 0 optos=00 fitted=1 | meters=00 "
        "counted 0 0 0 0 0 0 0 0 | triac=0000 | hi r/w=6/7 unmapped r/w=4/5 ill=1 slp=2";
    struct Case {
        const char* system;
        std::string line;
    };
    const Case cases[] = {
        {"PHOENIX", common + " | int0=2 int1=3 held 00 strobe=0 ay=0"},
        {"PHOENIX2", common + " | strobe=0 oki bank=0 starts=0 stops=0 busy=0000 reset=0"},
        {"OXO", common + " | strobe=0 oki bank=0 starts=0 stops=0 busy=0000 reset=0" +
                    " | sec status=20 market=0 counters=0 last id=-1 error=00 shown 0/1 | protocol=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        auto d = make(c.system);
        PhoenixOptions o;
        o.reels = {Z20LayoutReel{true, 0, 96, 12}};
        o.reelOptions = {5};
        o.protocol = 4;
        const BoardWiring w = configurePhoenix(*d, o);
        // The same status function is called before and after the registers change, so it must
        // read the live machine and not a copy taken at wiring time.
        EXPECT_EQ(w.status.debug().rfind("t=0.00s PC=0000 SP=0000 ", 0), 0u) << w.status.debug();
        PHOENIX20& b = d->board;
        b.pc = 0x1234;
        b.sp = 0xE2F0;
        b.af = 0xA1B2;
        b.bc = 0xC3D4;
        b.de = 0xE5F6;
        b.hl = 0x0718;
        b.ix = 0x292A;
        b.iy = 0x3B4C;
        b.iff1 = 1;
        b.im = 1;
        // Each counter holds its own index, so a swapped pair would show: int0/1/2 print 2/3/4,
        // prt 5/6 and dma 7/8.
        for (size_t i = 2; i <= 8; ++i)
            b.irqCount[i] = static_cast<uint32_t>(i);
        b.io[Z20Z180::CBR] = 0x02;
        b.io[Z20Z180::CBAR] = 0xEE;
        b.unmappedReads = 4;
        b.unmappedWrites = 5;
        b.highReads = 6;
        b.highWrites = 7;
        b.illegalOps = 1;
        b.slpCount = 2;
        // One and a half seconds at the 6144000 Hz clock: 9216000 cycles print as t=1.50s.
        d->cycles64 = 6144000 * 3 / 2;
        EXPECT_EQ(w.status.debug(), c.line);
        // AF, BC and DE print in lower case while IX, IY and SP print in upper case. The
        // comparison is exact, so that mix is part of the format.
        EXPECT_EQ(w.status.line(), "a1b2 c3d4 e5f6 0718 292A 3B4C E2F0");
    }
}

} // namespace
