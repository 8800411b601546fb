// The PLUTO6 board on its own ColdFire program (drivers/tests/programs/pluto6prog.s), loaded as
// S-records into the boot ROM and as a binary image for the DRAM, and its parts on small fixtures:
// the memory map, the FPGA window and its bitstream maps, the inputs, lamps, outputs and reels,
// the hopper and ticket simulations, the I2C devices, the CompactFlash card and the S-record
// reader.
#include "drivers/tpluto6.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/pluto6srec.h"
#include "drivers/tests/pluto6rig.h"
#include "drivers/tests/testprogram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace p6test {

// Opening the file for output truncates it, so an empty vector leaves an existing file of length
// zero.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file. The EEPROM test
// relies on this when it expects that no save file holds anything yet.
std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The variables the test program keeps at the start of the battery RAM.
enum ProgVar : uint32_t {
    // The values are byte offsets from the start of the RAM. Each variable is a 32-bit long with
    // its high byte first, as Machine::var reads it.
    kBoots = 0,
    kLoops = 4,
    kInputWord = 8,
    kReelSteps = 12,
    kReelHome = 16,
    kHopperPulses = 20,
    kTickets = 24,
    kCardSum = 28,
    kCardReads = 32,
    kIdent = 36,
    kEepromWrites = 40,
    kCardSector = 52,
};

// A machine with its own shared-state table and the board wired the way the program expects.
struct Machine {
    // Member order matters. The driver is built with the address of roms and with the table, and
    // members are destroyed in reverse order, so d must stay last to go before the things it was
    // given.
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TPluto6> d;

    Machine()
    {
        // The table is bound to its store before the driver is constructed with it.
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TPluto6>(dir.path() + "/game.", dir.path(), &roms, table);
        wirePluto6TestBoard(d->board);
        // The reset comes after the wiring, so the board starts with the wiring already in place.
        // Tests that change fitted parts or the bitstream map later call hard_reset again where
        // the reset works out settings from them.
        d->hard_reset();
    }
    PLUTO6& b() { return d->board; }
    // Puts together a big-endian long: the bytes 00 00 8A 84 at the offset give 0x8A84. The offset
    // is not checked, so at + 3 must lie inside the RAM.
    uint32_t var(uint32_t at) const
    {
        const auto& s = d->board.sram;
        return static_cast<uint32_t>(s[at] << 24 | s[at + 1] << 16 | s[at + 2] << 8 | s[at + 3]);
    }
    // Loads a program file the build assembled; false when the build has none.
    bool load(const std::string& name, bool binary)
    {
        const std::vector<uint8_t> prog = assembledTestProgram(name);
        if (prog.empty())
            return false;
        writeBytes(dir.file(name), prog);
        // The driver was given the address of this vector, so the new name must be in it, and
        // binaryRom set, before load_intelhex runs. The reset that follows starts the machine
        // afresh with the program in place.
        roms = {dir.file(name)};
        d->binaryRom = binary ? 1 : 0;
        d->load_intelhex();
        d->hard_reset();
        return true;
    }
    // Steps one at a time until the target is reached. The last step may carry the clock a little
    // past it, so callers must not count on an exact stop.
    void stepFor(uint64_t cycles)
    {
        const uint64_t end = d->board.cycles64 + cycles;
        while (d->board.cycles64 < end)
            d->step();
    }
    // The batch loop as the loader's hook runs it.
    void batchFor(uint64_t cycles)
    {
        // The target is compared only between batches, so a run can pass it by as much as a batch.
        // At 40 MHz, 400000 cycles are 10 ms, or four full batches.
        const uint64_t end = d->board.cycles64 + cycles;
        while (d->board.cycles64 < end) {
            // Both counters start again for each batch. A batch ends at 100000 cycles, at the step
            // limit, or when batchStep returns false; in the last case the outer loop opens
            // another one if the target is still ahead.
            uint64_t total = 0;
            uint32_t steps = 0;
            while (total < 100000 && steps < 4000000)
                if (!d->board.batchStep(0, 100000, steps, total))
                    break;
            // The batch has to be left before the loop condition reads cycles64 again.
            d->board.leaveBatch();
        }
    }
};

// This is a macro because FAIL returns from the function it stands in: inside a helper it would
// end the helper and let the test run on without a program. The tool check comes first, so a
// missing assembler is dealt with before the program is reported as not built.
#define REQUIRE_P6_PROGRAM(m, name, binary)                                                                  \
    do {                                                                                                     \
        if (!(m).load(name, binary)) {                                                                       \
            ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");                                                       \
            FAIL() << name << " was not built";                                                              \
        }                                                                                                    \
    } while (false)

// A card image whose sector n holds the byte n + 1 throughout.
std::vector<uint8_t> cardImage(size_t sectors)
{
    std::vector<uint8_t> image(sectors * 512);
    // The value is cut to a byte, so it repeats every 256 sectors: sector 255 holds 0 and sector
    // 256 holds 1 like sector 0. A size of 0 gives an empty image, which the card takes as no
    // card.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i / 512 + 1);
    return image;
}

// The program's sum of one of those sectors, as longs.
uint32_t sectorSum(uint32_t sector)
{
    // A sector is 128 longs of four equal bytes, and the sum wraps at 32 bits. Sector 0 gives
    // 0x80808080, and sector 1 gives 0x01010100 after the carry is lost. The formula fits
    // cardImage up to sector 254, where the byte has not yet wrapped.
    return 128u * 0x01010101u * (sector + 1);
}

} // namespace p6test

using namespace p6test;

// Each form gets a new machine, runs 28 million cycles in batches and is then judged by the
// program's own variables in the battery RAM and by the state of the simulated parts. The same
// expectations hold for every form except for where the program is stored.
TEST(Pluto6Program, RunsFromEveryProgramFormThroughTheBoard)
{
    struct Case {
        const char* file;
        bool binary;
        size_t romBytes;
    };
    // The S-record forms fill the boot ROM, which is 512 KiB or 2 MiB depending on the highest
    // address used. The binary form leaves the ROM empty and goes into dramImage instead.
    const Case cases[] = {
        {"pluto6prog.s19", false, 0x80000},
        {"pluto6prog.s28", false, 0x200000},
        {"pluto6prog.s37", false, 0x80000},
        {"pluto6prog.bin", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Machine m;
        m.b().ata.disk = cardImage(8);
        REQUIRE_P6_PROGRAM(m, c.file, c.binary);
        PLUTO6& b = m.b();
        EXPECT_EQ(b.rom.size(), c.romBytes);
        EXPECT_EQ(b.dramImage.empty(), !c.binary);
        // Offset 0x80000 is the first byte beyond 512 KiB, so it exists only in the larger ROM.
        // Finding the marker there shows that the data landed at its own address and not in a
        // mirror.
        if (c.romBytes == 0x200000)
            EXPECT_EQ(b.rom[0x80000], 'W');
        // Input lines are active low, so a cleared bit is a closed switch.
        b.inputs = ~(1u << 7); // a switch held: its lamp lights
        m.batchFor(28000000);  // 0.7 s
        EXPECT_EQ(m.var(kBoots), 1u);
        EXPECT_GT(m.var(kLoops), 1000u);
        EXPECT_EQ(m.var(kIdent), 0x8A84u) << "IDENTIFY word 0 with its bytes exchanged";
        // The top byte is masked off because the reel optos come in there, from bit 24 up, and
        // their level depends on where the reels stand. In the rest only bit 7 is low: the notch
        // and hopper lines are back at 1.
        EXPECT_EQ(m.var(kInputWord) & 0x00FFFFFF, 0x00FFFF7Fu);
        // Reels: a hundred half-steps, then on to the opto at half-step 1.
        EXPECT_EQ(m.var(kReelHome), 7u);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(b.reels.r[static_cast<size_t>(r)].pos, 1) << r;
        EXPECT_EQ(b.reels.r[3].pos, 0);
        // Lamps: the held switch's lamp on column 0, lamp 103 on column 3, and the digits.
        EXPECT_EQ(b.lampDisp.lamp[7], lamps::kHeld);
        EXPECT_EQ(b.lampDisp.lamp[6], 0);
        EXPECT_EQ(b.lampDisp.lamp[103], lamps::kHeld);
        EXPECT_EQ(b.lampDisp.lamp[102], 0);
        EXPECT_EQ(b.ledDisp.digits[0], 0x3F);
        EXPECT_EQ(b.ledDisp.digits[1], 0x06);
        EXPECT_EQ(b.ledDisp.digits[2], 0x5B);
        EXPECT_EQ(b.ledDisp.digits[3], 0x4F);
        // Three coins out of the hopper and the motor off; two tickets and the third notch.
        EXPECT_EQ(m.var(kHopperPulses), 3u);
        EXPECT_EQ(b.pulseHopperPaid, 3u);
        // Output 33 is the hopper motor, and output 60, checked below, drives the ticket
        // dispenser.
        EXPECT_FALSE(b.outputOn(33));
        EXPECT_EQ(m.var(kTickets), 3u);
        EXPECT_EQ(b.ticketsOut, 2u);
        EXPECT_FALSE(b.outputOn(60));
        // Outputs are mirrored as lamps from kOutputLamps on, so the lamp has to go dark together
        // with the motor output.
        EXPECT_EQ(b.lampDisp.lamp[PLUTO6::kOutputLamps + 33], 0);
        // Sectors 0-3 read over and over; the last sum is that of the last sector read.
        EXPECT_GT(m.var(kCardReads), 100u);
        // The run can stop after the card has delivered a sector but before the program has
        // counted it, so the card's own count may be ahead.
        EXPECT_GE(b.ata.reads, m.var(kCardReads));
        const uint32_t sector = m.var(kCardSector);
        const uint32_t sum = m.var(kCardSum);
        // The run can also stop when the sector variable has moved on and the sum has not. The sum
        // of the sector before is therefore accepted too; (sector + 3) & 3 steps back within 0-3,
        // so sector 0 gives 3.
        EXPECT_TRUE(sum == sectorSum(sector) || sum == sectorSum((sector + 3) & 3)) << sum;
        // The clock was set to 0x12345678 at the start.
        const uint32_t clock = b.clockSeconds();
        // The run lasts 0.7 s, so the clock can have advanced by one second at most.
        EXPECT_GE(clock, 0x12345678u);
        EXPECT_LE(clock, 0x12345679u);
        EXPECT_FALSE(b.e2romWritten);
        EXPECT_EQ(b.unmapped, 0u);
    }
}

// The switch is pressed and released by hand, with 10 ms of machine time for each phase, so that
// the program sees both edges. The save is tried before and after the write.
TEST(Pluto6Program, StartPressWritesTheEepromAndOnlyThenIsItSaved)
{
    Machine m;
    REQUIRE_P6_PROGRAM(m, "pluto6prog.s19", false);
    m.batchFor(400000);
    // With nothing written the save still returns true; it just leaves no data behind. Success
    // therefore does not mean that a file exists.
    ASSERT_TRUE(m.d->saveEeprom(m.dir.file("game")));
    EXPECT_TRUE(readBytes(m.dir.file("game.eep")).empty()) << "nothing written, nothing saved";
    m.b().inputs = ~(1u << 2);
    m.batchFor(400000);
    m.b().inputs = ~0u;
    m.batchFor(400000);
    EXPECT_EQ(m.var(kEepromWrites), 1u);
    EXPECT_EQ(m.b().e2rom[0x10], 1) << "the boot count at EEPROM address 0x10";
    EXPECT_TRUE(m.b().e2romWritten);
    ASSERT_TRUE(m.d->saveEeprom(m.dir.file("game")));
    const std::vector<uint8_t> eep = readBytes(m.dir.file("game.eep"));
    ASSERT_EQ(eep.size(), 512u);
    EXPECT_EQ(eep[0x10], 1);
    // A successful save clears the flag, so a later save has nothing to do until the program
    // writes again.
    EXPECT_FALSE(m.b().e2romWritten);

    // The second machine has its own directory and reads the file out of the first one's, so m
    // must still exist here: its TempDir holds the file. The byte at 0x11 shows that cells the
    // program did not write come back as 0xFF.
    Machine again;
    again.d->loadEeprom(m.dir.file("game"));
    EXPECT_EQ(again.b().e2rom[0x10], 1);
    EXPECT_EQ(again.b().e2rom[0x11], 0xFF);
}

// One machine is advanced by single steps and the other by batches, and their full state is
// compared at each second. This guards the batch path: whatever it defers or shortens must not be
// visible to the program.
TEST(Pluto6Program, BatchAndSingleStepsEndInTheSameState)
{
    Machine a, b;
    // Both cards must hold the same data, because the program stores its sector sums in the
    // battery RAM and that RAM is compared byte for byte.
    a.b().ata.disk = cardImage(8);
    b.b().ata.disk = cardImage(8);
    REQUIRE_P6_PROGRAM(a, "pluto6prog.s37", false);
    REQUIRE_P6_PROGRAM(b, "pluto6prog.s37", false);
    // Ten machine seconds, checked every second.
    for (int s = 0; s < 10; ++s) {
        SCOPED_TRACE(s);
        a.stepFor(PLUTO6::kClock);
        b.batchFor(PLUTO6::kClock);
        // The batch stops on an instruction boundary within one instruction of the target.
        while (a.b().cycles64 < b.b().cycles64)
            a.d->step();
        // If catching up took a past b, b is stepped in turn. The two meet exactly only when they
        // execute the same instructions with the same cycle counts, which the next assertion
        // checks.
        while (b.b().cycles64 < a.b().cycles64)
            b.d->step();
        // Time and program counter are compared before registers and memory, so a divergence shows
        // first as a timing or flow difference. ASSERT ends the test there, since later seconds
        // would only repeat the damage.
        ASSERT_EQ(a.b().cycles64, b.b().cycles64);
        ASSERT_EQ(a.b().m68k_cpu.pc, b.b().m68k_cpu.pc);
        for (int r = 0; r < 8; ++r) {
            ASSERT_EQ(a.b().m68k_cpu.dr[r], b.b().m68k_cpu.dr[r]) << r;
            ASSERT_EQ(a.b().m68k_cpu.ar[r], b.b().m68k_cpu.ar[r]) << r;
        }
        ASSERT_EQ(a.b().sram, b.b().sram);
        ASSERT_EQ(a.b().fpga, b.b().fpga);
        ASSERT_EQ(a.b().ata.reads, b.b().ata.reads);
        ASSERT_EQ(a.b().svcCycles, b.b().svcCycles);
    }
}

TEST(Pluto6Board, MemoryMapAndCardWindow)
{
    Machine m;
    PLUTO6& b = m.b();
    // The contents are planted straight in the arrays, past the bus, so that the reads below test
    // address decoding alone.
    b.rom.assign(0x80000, 0);
    b.rom[5] = 0x11;
    b.sram[0x3FFFF] = 0xAB;
    b.sram[0] = 0xCD;
    b.dram[0x1FFFFF] = 0x77;
    struct Read {
        const char* name;
        uint32_t address;
        int bits;
        uint32_t value;
    };
    // Mirrors come from the sizes: the ROM is 0x80000 bytes, so 0x80005 reads offset 5, and the
    // RAM is 0x40000 bytes, so offset 0x7FFFF reads 0x3FFFF. The word at the last RAM byte takes
    // its high byte from there and its low byte from offset 0.
    const Read reads[] = {
        {"ROM mirrored", 0x00080005, 8, 0x11},
        {"SRAM mirrored", 0x1007FFFF, 8, 0xAB},
        {"SRAM word wraps", 0x1003FFFF, 16, 0xABCD},
        {"DRAM top", 0x601FFFFF, 8, 0x77},
        {"hole", 0x32000000, 8, 0xFF},
        {"past the DRAM", 0x60200000, 8, 0xFF},
        {"card filler", 0x12000010, 8, 0xFF},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        const uint32_t v = r.bits == 8 ? b.busReadData8(r.address, 255) : b.busReadData16(r.address, 255);
        EXPECT_EQ(v, r.value);
    }
    // Of the reads above, the hole and the address past the DRAM are counted. The mirrors and the
    // card's filler are decoded addresses and do not count, although the filler also reads 0xFF.
    EXPECT_EQ(b.unmapped, 2u);
    b.busWrite8(0x5, 0x99, 255);
    EXPECT_EQ(b.rom[5], 0x11) << "ROM writes are dropped";
    b.busWrite8(0x40000000, 1, 255);
    // The count went up by one for two writes: a write to the ROM is dropped without being counted
    // as unmapped.
    EXPECT_EQ(b.unmapped, 3u);

    // Card: a 16-bit write to register 2 takes the high byte; 32-bit data reads take two words.
    b.ata.disk = cardImage(2);
    b.busWrite16(0x12000002, 0x3344, 255);
    EXPECT_EQ(b.ata.feature, 0x33);
    b.busWrite8(0x12000004, 1, 255);
    b.busWrite8(0x12000006, 1, 255);
    b.busWrite8(0x1200000E, 0x20, 255);
    // The writes above ask for one sector starting at sector 1, whose bytes are all 2. The long
    // read uses up four bytes of the buffer, as bufPos shows.
    EXPECT_EQ(b.busReadData32(0x12000000, 255), 0x02020202u);
    EXPECT_EQ(b.ata.bufPos, 4);
    // The debugger's peek reads stored bytes only: the card's data are not consumed.
    EXPECT_EQ(b.peekStored(0x12000000), -1);
    EXPECT_EQ(b.ata.bufPos, 4);
    EXPECT_EQ(b.peek8(0x1003FFFF), 0xAB);
    b.fpga[0x1803] = 0x5A;
    // The counter is noted first because a peek must also leave the access statistics alone, not
    // just the register.
    const uint32_t reads0 = b.fpgaReads;
    EXPECT_EQ(b.peekStored(0x20001803), 0x5A);
    EXPECT_EQ(b.fpgaReads, reads0);
}

// Each case gives an index in the FPGA window and the register it reaches under that map, or -1
// where nothing is decoded. The lookup is checked first directly and then through the bus.
TEST(Pluto6Board, FpgaMapsByBitstream)
{
    struct Case {
        int map;
        uint32_t index;
        int32_t reg;
    };
    // Maps can reorder as well as move. On map 7, index 0x009 is register 0 and 0x008 is register
    // 1, so neighbours change places, while 0x1801 passes through unchanged.
    const Case cases[] = {
        {0, 0x001, 1},       {0, 0x1803, 0x1803}, {0, 0x1B00, -1},     {1, 0x3E1, 1},  {1, 0x001, -1},
        {1, 0x3800, 0x1800}, {3, 0x011, 1},       {3, 0x1900, 0x1800}, {7, 0x009, 0},  {7, 0x001, -1},
        {7, 0x008, 1},       {7, 0x1801, 0x1801}, {8, 0x00A, 9},       {8, 0x005, -1}, {9, 0x2000, 0x1800},
        {6, 0x16C0, 0x1000}, {4, 0xD80, 0x800},   {2, 0x3FFF, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.map << " index " << std::hex << c.index);
        Machine m;
        m.b().fpgaMap = c.map;
        EXPECT_EQ(m.b().fpgaIndex(c.index), c.reg);
        const uint32_t before = m.b().unmapped;
        m.b().busWrite8(0x20000000 + c.index, 0x40, 255);
        if (c.reg < 0) {
            EXPECT_EQ(m.b().busReadData8(0x20000000 + c.index, 255), 0xFF);
            // The write and the read each count once, hence two.
            EXPECT_EQ(m.b().unmapped, before + 2);
        } else {
            // The stored register is inspected and not read over the bus, because a read can
            // return something else: 0x1800 reads the input word. No service runs between the
            // write and this check, so register 0 still holds what was written.
            EXPECT_EQ(m.b().fpga[static_cast<size_t>(c.reg)], 0x40);
            EXPECT_EQ(m.b().unmapped, before);
        }
    }
}

TEST(Pluto6Board, RegisterZeroHardResetsExceptOnBitstreamThree)
{
    for (int map : {0, 3, 7}) {
        SCOPED_TRACE(map);
        Machine m;
        m.b().fpgaMap = map;
        m.b().sram[0] = 0x42;
        // Each index is the one that reaches register 0 under its map: 0x10 on map 3, 0x9 on map 7
        // and 0 on map 0.
        m.b().fpgaWrite(map == 3 ? 0x10 : map == 7 ? 0x9 : 0, 0x01);
        // The marker is planted after the write and before the service. Its being cleared shows
        // that the write merely requests the reset and that the service carries it out.
        m.b().fpga[0x1850] = 9;
        m.b().service(4);
        // The reset in Machine's constructor is not part of this count, which covers those the
        // program asks for through the register.
        EXPECT_EQ(m.b().hardResets, map == 3 ? 0u : 1u);
        EXPECT_EQ(m.b().fpga[0x1850], map == 3 ? 9 : 0);
        EXPECT_EQ(m.b().fpga[0], map == 3 ? 1 : 0);
        EXPECT_EQ(m.b().sram[0], 0x42) << "the battery RAM keeps its contents";
    }
}

TEST(Pluto6Board, LampColumnsDigitsAndOutputs)
{
    Machine m;
    PLUTO6& b = m.b();
    // The entries are pairs of column and byte within the column, one pair per digit. Digit 0
    // shows byte 0 of column 3, digit 1 byte 3 of column 3, and digit 2 byte 1 of column 4.
    b.segMap = {3, 0, 3, 3, 4, 1};
    // All 32 lamps of column 3 start lit, so the test also sees that latching a column turns off
    // the lamps whose bits are 0.
    for (int l = 96; l < 128; ++l)
        b.lampDisp.setLamp(l, true);
    // The two words are stored high byte first. 0x80 at 0x803 is bit 7, lamp 96 + 7 = 103; 0x12 at
    // 0x808 is the top byte of its word, bits 25 and 28, lamps 121 and 124. Filling the array
    // lights nothing yet.
    b.fpga[0x803] = 0x80;
    b.fpga[0x808] = 0x12; // a second word ORs in
    // Writing the column number to register 1 is what latches the data.
    b.fpgaWrite(1, 3);
    for (int l = 96; l < 128; ++l)
        EXPECT_EQ(b.lampDisp.lamp[static_cast<size_t>(l)],
                  l == 103 || l == 121 || l == 124 ? lamps::kHeld : 0)
            << l;
    EXPECT_EQ(b.mpxLatch[3], 0x12000080u);
    EXPECT_EQ(b.ledDisp.digits[0], 0x80);
    EXPECT_EQ(b.ledDisp.digits[1], 0x12);
    EXPECT_EQ(b.ledDisp.digits[2], 0) << "column 4 not latched";

    int changed = 0;
    b.outputsChanged = [&changed] { ++changed; };
    b.fpgaWrite(0x1806, 0x81); // bits 47-40
    EXPECT_TRUE(b.outputOn(40));
    EXPECT_TRUE(b.outputOn(47));
    EXPECT_FALSE(b.outputOn(41));
    EXPECT_EQ(b.lampDisp.lamp[PLUTO6::kOutputLamps + 40], lamps::kHeld);
    // Two outputs switched in one write, yet the callback ran once: it reports a change of the
    // outputs, not each line.
    EXPECT_EQ(changed, 1);
    b.fpgaWrite(0x1803, 0x01); // bit 0
    EXPECT_EQ(b.lampDisp.lamp[PLUTO6::kOutputLamps], lamps::kHeld);
}

TEST(Pluto6Board, InputWordLoopbacksPulsesAndOptos)
{
    Machine m;
    PLUTO6& b = m.b();
    b.ticketNotchLine = -1;
    // Both sources can pull a line low, and the word is their AND: bit 0 is cleared here and bit 1
    // by wireIn, which gives 0xFFFC.
    b.inputs = 0xFFFFFFFE;
    b.wireIn = 0xFFFFFFFD;
    // Each entry is an output number and the mask of input lines it pulls low while on. With
    // output 5 on, 0x0400 is taken out of 0xFFFC, leaving 0xFBFC.
    b.inputLoopbacks = {{70, 0xFF00}, {5, 0x0400}};
    EXPECT_EQ(b.inputWord() & 0xFFFF, 0xFFFCu) << "output 5 off, 70 never on";
    b.fpgaWrite(0x1803, 0x20);
    EXPECT_EQ(b.inputWord() & 0xFFFF, 0xFBFCu);
    b.pulseLine(9, 2);
    EXPECT_FALSE(b.inputWord() >> 9 & 1);
    // The 2 ms pulse is 80000 cycles long, and the line is back at 1 at exactly that time. The
    // word goes by the clock, while the bit in linePulseMask stays until timerStep removes it.
    b.cycles64 += 80000;
    EXPECT_TRUE(b.inputWord() >> 9 & 1);
    b.timerStep(64);
    EXPECT_EQ(b.linePulseMask, 0u);
    // Each byte of the word at its register.
    b.inputs = 0x12345678;
    b.wireIn = ~0u;
    // The loopbacks and reels are taken away so that nothing alters the pattern and each register
    // must return its plain byte, the highest at 0x1800.
    b.inputLoopbacks.clear();
    b.reelsFitted = 0;
    const uint8_t expect[4] = {0x12, 0x34, 0x56, 0x78};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(b.fpgaRead(0x1800 + i), expect[i]) << i;
}

TEST(Pluto6Board, ReelDrivesPhasesAndOptoPolarity)
{
    Machine m;
    PLUTO6& b = m.b();
    // One register drives two reels: the low nibble goes to reel 2 and the high nibble to reel 3.
    // The coil bits are reordered on the way, so a nibble is not the same number as its pattern.
    b.fpgaWrite(0x1801, 0x48); // low nibble 8: coil bit 3 alone becomes pattern 1
    EXPECT_EQ(b.reels.r[2].lastLatch, 1);
    EXPECT_EQ(b.reels.r[3].lastLatch, 0) << "reel 3 is not fitted";

    // A single coil one half-step ahead of a reel that last moved with direction +1 is held off;
    // after a move the other way the same pattern applies.
    struct Case {
        int dir;
        bool moves;
    };
    for (const Case& c : {Case{1, false}, Case{-1, true}}) {
        SCOPED_TRACE(c.dir);
        // The reel's state is set by hand in each pass, because a move in one case would otherwise
        // change the starting point of the next.
        Z20Reels::Reel& r = b.reels.r[0];
        r.pos = 1;
        r.phase = 1;
        r.lastLatch = 3;
        r.dir = c.dir;
        // Pattern 2 (phase 2) is nibble 2 on the board's lines.
        b.driveReel(0, 2);
        EXPECT_EQ(r.pos != 1, c.moves);
    }

    // Opto polarity: a reel in its window reads 0 on its line with optos active low; with the
    // fourth bitstream the window is 90-96 and the line reads 1 there.
    for (int map : {0, 4}) {
        SCOPED_TRACE(map);
        Machine n;
        n.b().optoActiveHigh = false;
        // A start of -1 leaves the choice of window to the reset, which depends on the map: 6
        // normally and 90 on map 4. The map must therefore be set before hard_reset, and the reel
        // placed after it.
        n.b().optoWinStart = -1;
        n.b().fpgaMap = map;
        n.d->hard_reset();
        n.b().reels.placeReel(0, map == 4 ? 93 : 7);
        EXPECT_EQ(n.b().reels.r[0].optoStart, map == 4 ? 90 : 6);
        EXPECT_EQ(n.b().inputWord() >> 24 & 1, map == 4 ? 1u : 0u);
    }
}

TEST(Pluto6Board, PulseHopperAndTicketTiming)
{
    Machine m;
    PLUTO6& b = m.b();
    b.reelsFitted = 0;
    // Register 0x1807 holds outputs 39-32, so bit 1 is output 33.
    b.fpgaWrite(0x1807, 0x02); // output 33 on
    b.service(64);             // the service that sees it starts the motor
    const uint64_t on = b.cycles64;
    // Time moves in services of 64 cycles. The times used below are multiples of 64, so each run
    // stops exactly on its target and the checks can sit one service apart on either side of an
    // edge.
    auto runTo = [&](uint64_t t) {
        while (b.cycles64 < on + t)
            b.service(64);
    };
    // The period is 6000000 cycles, or 150 ms, and the pulse lasts 1200000 cycles. One service
    // before the edge the line must still be high.
    runTo(5999936);
    EXPECT_TRUE(b.inputWord() >> 21 & 1) << "just before the first pulse";
    runTo(6000000);
    EXPECT_FALSE(b.inputWord() >> 21 & 1) << "the first pulse starts one period after the motor";
    runTo(7199936);
    EXPECT_FALSE(b.inputWord() >> 21 & 1);
    // A coin counts when its pulse is over, not when it starts. That is why the total is still 0
    // here and is checked again one service after the line has risen.
    EXPECT_EQ(b.pulseHopperPaid, 0u);
    runTo(7200000);
    EXPECT_TRUE(b.inputWord() >> 21 & 1) << "30 ms later it ends";
    runTo(7200064);
    EXPECT_EQ(b.pulseHopperPaid, 1u);

    // A dispenser without tickets: the notch never comes back and nothing is counted.
    for (int stock : {-1, 0}) {
        // A stock of -1 does not run out, while 0 means the dispenser is empty.
        SCOPED_TRACE(stock);
        Machine t;
        PLUTO6& p = t.b();
        p.ticketStock = stock;
        p.fpgaWrite(0x1804, 0x10);
        bool notchAgain = false;
        // 300 ms at 40000 cycles each make 187500 services of 64 cycles. One ticket takes 250 ms,
        // so a stocked dispenser finishes one and is 50 ms into the next.
        for (int i = 0; i < 40000 * 300 / 64; ++i) {
            p.service(64);
            // The notch is also present when the motor first starts. Asking for more than 250 ms
            // on the clock, with the travel small again, restricts the check to the second ticket.
            if (p.ticketTravel > 0 && p.ticketTravel < 40000u * 50 && p.cycles64 > 40000u * 250)
                notchAgain |= !(p.inputWord() >> 4 & 1);
        }
        EXPECT_EQ(p.ticketsOut, stock == 0 ? 0u : 1u);
        EXPECT_EQ(notchAgain, stock != 0);
        // The progress counts tickets with the fraction of the current one, 1 + 50/250 = 1.2. An
        // empty dispenser stops at the end of its first travel, at 1.0.
        EXPECT_DOUBLE_EQ(p.ticketProgress(), stock == 0 ? 1.0 : 1.0 + 50.0 / 250.0);
    }
}

TEST(Pluto6Board, EepromPagesAndClockDevice)
{
    Machine m;
    PLUTO6& b = m.b();
    bool ack = false;
    // The known address comes first, so ack is true when the unknown one is tried; the false that
    // follows must have been written by the call.
    b.mbusAddressByte(0xA2, 0, ack);
    EXPECT_TRUE(ack);
    b.mbusAddressByte(0xB0, 0, ack);
    EXPECT_FALSE(ack);
    // Twenty bytes from 0x0F0 wrap inside the page 0x0F0-0x0FF.
    b.mbusWriteData(0xA0, 0xA0, 0xF0);
    for (int i = 0; i < 20; ++i)
        b.mbusWriteData(0xA0, static_cast<uint8_t>(0xA1 + i), static_cast<uint8_t>(i));
    // Bytes 0-15 fill the page and bytes 16-19 start over at 0xF0, so 0xF3 holds 19 while 0xF4
    // keeps 4. The next page is untouched.
    EXPECT_EQ(b.e2rom[0xF0], 16);
    EXPECT_EQ(b.e2rom[0xF3], 19);
    EXPECT_EQ(b.e2rom[0xF4], 4);
    EXPECT_EQ(b.e2rom[0x100], 0xFF);
    // Address bit 1 selects the upper half; a read from 0x1FF goes on at 0x000.
    b.mbusWriteData(0xA2, 0xA2, 0xFF);
    b.mbusWriteData(0xA2, 0xA3, 0x5C);
    EXPECT_EQ(b.e2rom[0x1FF], 0x5C);
    b.e2rom[0] = 0x3E;
    // The write moved the address on, so it is set again before reading.
    b.mbusWriteData(0xA2, 0xA2, 0xFF);
    uint8_t v = 0;
    b.mbusReadData(0xA2, 0xA2, v);
    EXPECT_EQ(v, 0x5C);
    b.mbusReadData(0xA2, 0xA3, v);
    EXPECT_EQ(v, 0x3E);

    // Writing 0 as the clock makes it read 0 plus the seconds since.
    b.mbusWriteData(0xC0, 0xC0, 0);
    for (int n = 1; n <= 4; ++n)
        b.mbusWriteData(0xC0, static_cast<uint8_t>(0xC0 + n), 0);
    EXPECT_EQ(b.clockSeconds(), 0u);
    // The clock runs on machine cycles, so moving the cycle count forward by three seconds moves
    // the clock without running anything.
    b.cycles64 += 3ull * PLUTO6::kClock;
    uint32_t t = 0;
    for (int n = 0; n < 4; ++n) {
        b.mbusReadData(0xC0, static_cast<uint8_t>(0xC0 + n), v);
        t |= static_cast<uint32_t>(v) << (8 * n);
    }
    EXPECT_EQ(t, 3u);
    // Register 11 clears registers 1-10; register 17 keeps its first byte.
    b.mbusWriteData(0xC0, 0xC0, 2);
    b.mbusWriteData(0xC0, 0xC1, 0x44);
    // The registers lie five bytes apart in csd: register 2 starts at index 10 and register 17 at
    // 85.
    EXPECT_EQ(b.csd[10], 0x44);
    b.mbusWriteData(0xC0, 0xC0, 11);
    b.mbusWriteData(0xC0, 0xC1, 0x99);
    EXPECT_EQ(b.csd[10], 0);
    EXPECT_EQ(b.csd[85], 1);
}

TEST(Pluto6Board, SecondsSince2000MatchesTheCalendar)
{
    // Expected values from Python's datetime: (date - datetime(2000, 1, 1)).total_seconds().
    struct Case {
        int y, mo, d, h, mi, s;
        uint32_t seconds;
    };
    // The cases sit around leap days. March 2000 is 60 days in, because 2000 is a leap year, while
    // March 2100 comes 59 days after its new year, because 2100 is not. The later values no longer
    // fit a signed 32-bit integer.
    const Case cases[] = {
        {2000, 1, 1, 0, 0, 0, 0},
        {2000, 3, 1, 0, 0, 0, 5184000},
        {2001, 1, 1, 0, 0, 0, 31622400},
        {2024, 2, 29, 12, 0, 0, 762523200},
        {2024, 3, 1, 0, 0, 0, 762566400},
        {2035, 6, 15, 7, 8, 9, 1118819289},
        {2099, 12, 31, 23, 59, 59, 3155759999u},
        {2100, 3, 1, 0, 0, 0, 3160857600u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
        EXPECT_EQ(secondsSince2000(c.y, c.mo, c.d, c.h, c.mi, c.s), c.seconds);
    }
}

TEST(Pluto6Ata, IdentifyReportsTheImageGeometry)
{
    struct Case {
        uint64_t bytes;
        uint16_t cylinders;
        uint32_t sectors;
    };
    // A cylinder is 16 * 63 = 1008 sectors, so 131072 sectors give 130 whole cylinders and 1000
    // sectors give 0. The 300 bytes after the last full sector are not counted.
    const Case cases[] = {{64ull << 20, 130, 131072}, {512 * 1000, 0, 1000}, {512 * 1000 + 300, 0, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Pluto6Ata b;
        b.disk.assign(static_cast<size_t>(c.bytes), 0);
        b.write8(14, 0xEC);
        std::vector<uint16_t> word(256);
        for (auto& x : word) {
            const uint16_t raw = b.readData();
            x = static_cast<uint16_t>(raw << 8 | raw >> 8); // the program sees the bytes exchanged
        }
        EXPECT_EQ(word[0], 0x848A);
        EXPECT_EQ(word[1], c.cylinders);
        // The two capacity fields have opposite word order: words 7 and 8 put the high half first,
        // words 60 and 61 the low half.
        EXPECT_EQ(word[7], c.sectors >> 16);
        EXPECT_EQ(word[8], c.sectors & 0xFFFF);
        EXPECT_EQ(word[60], c.sectors & 0xFFFF);
        EXPECT_EQ(word[61], c.sectors >> 16);
        EXPECT_EQ(word[49], 0x0200);
        std::string model;
        // Twenty words carry 40 characters, the first of each pair in the high byte, and the rest
        // of the field is filled with spaces.
        for (int i = 27; i < 47; ++i) {
            model.push_back(static_cast<char>(word[static_cast<size_t>(i)] >> 8));
            model.push_back(static_cast<char>(word[static_cast<size_t>(i)] & 0xFF));
        }
        EXPECT_EQ(model, "TAMB ZENDRY CF" + std::string(26, ' '));
        // All 256 words have been taken, so the card must have left the data phase by itself.
        EXPECT_EQ(b.status, Pluto6Ata::kReady);
    }
}

TEST(Pluto6Ata, TransfersAndTheirErrors)
{
    // READ with count 0 moves 256 sectors, then the card is ready.
    Pluto6Ata a;
    a.disk = cardImage(300);
    a.count = 0;
    a.write8(14, 0x20);
    uint32_t words = 0;
    // The loop ends when the card stops offering data, so the word count measures what the card
    // sent and not what the test asked for.
    while (a.status == Pluto6Ata::kData) {
        a.readData();
        ++words;
    }
    EXPECT_EQ(words, 256u * 256u);
    EXPECT_EQ(a.status, Pluto6Ata::kReady);
    EXPECT_EQ(a.reads, 256u);
    // An 8-bit read of the data register takes a whole word.
    a.count = 1;
    a.write8(14, 0x20);
    EXPECT_EQ(a.read8(1), 1);
    EXPECT_EQ(a.bufPos, 2);

    struct Case {
        const char* name;
        size_t sectors;
        uint32_t lba;
        uint8_t command;
        uint8_t status, error;
    };
    // In the ATA status, 0x50 is ready and seek complete, and 0x51 adds the error bit. Error 0x10
    // means the sector was not found and 0x04 that the command was aborted. Four sectors are
    // numbered 0-3, so sector 4 is the first one past the end.
    const Case cases[] = {
        {"read past the end", 4, 4, 0x20, 0x51, 0x10},
        {"write past the end", 4, 4, 0x30, 0x51, 0x10},
        {"write inside", 4, 3, 0x30, 0x50, 0x00},
        {"unknown command", 4, 0, 0x42, 0x51, 0x04},
        {"no card", 0, 0, 0x20, 0x00, 0x00},
        {"odd-sized image's partial sector", 0, 4, 0x20, 0x51, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pluto6Ata t;
        t.disk = cardImage(c.sectors);
        // Four full sectors and 100 bytes more: sector 4 is there in part, and the card must
        // refuse it like one that is missing.
        if (std::string(c.name).rfind("odd", 0) == 0)
            t.disk.assign(4 * 512 + 100, 7);
        const std::vector<uint8_t> before = t.disk;
        t.lbaLow = static_cast<uint8_t>(c.lba);
        t.count = 1;
        t.write8(14, c.command);
        // Data are sent only if the card asks for them. A refused write goes straight to its error
        // status and takes none. The 256 words are exactly one sector, which completes the
        // transfer.
        if (c.command == 0x30 && t.status == Pluto6Ata::kData)
            for (int i = 0; i < 256; ++i)
                t.writeData(0xA5A5);
        EXPECT_EQ(t.status, c.status);
        EXPECT_EQ(t.error, c.error);
        EXPECT_FALSE(t.writing);
        const bool wrote = c.command == 0x30 && c.status == 0x50;
        // The dirty flag follows real changes to the image, so a refused write must not set it.
        EXPECT_EQ(t.dirty, wrote);
        EXPECT_EQ(t.disk.size(), before.size()) << "the image keeps its size";
        if (!wrote)
            EXPECT_EQ(t.disk, before);
        else
            EXPECT_EQ(t.disk[3 * 512 + 7], 0xA5);
        EXPECT_EQ(t.readData(), 0xFFFF) << "nothing left to read";
    }

    // Soft reset on the 0-to-1 change of bit 2 only.
    Pluto6Ata s;
    s.lbaMid = 9;
    s.write8(28, 4);
    EXPECT_EQ(s.lbaMid, 0);
    EXPECT_EQ(s.lbaLow, 1);
    s.lbaMid = 9;
    // Bit 2 is still 1 from the first write, so this is no new edge and the 9 must survive.
    s.write8(28, 4);
    EXPECT_EQ(s.lbaMid, 9);
    // The largest image a card takes is 2 GiB.
    EXPECT_TRUE(Pluto6Ata::imageFits(Pluto6Ata::kMaxImage));
    EXPECT_FALSE(Pluto6Ata::imageFits(Pluto6Ata::kMaxImage + 1));
}

TEST(Pluto6SRecords, SizesAndBadLines)
{
    // Builds one data record of type 1, 2 or 3, ending in CR LF. For type 1, address 0x10 and the
    // byte 1, the raw bytes are 04 00 10 01; they add up to 0x15, the complement is EA, and the
    // line is S104001001EA.
    auto rec = [](int type, uint32_t address, std::vector<uint8_t> data) {
        // S1 has a two-byte address, S2 three and S3 four.
        const int addressBytes = type + 1;
        std::vector<uint8_t> raw;
        // The count covers the address, the data and the checksum, but not itself.
        raw.push_back(static_cast<uint8_t>(addressBytes + data.size() + 1));
        for (int i = addressBytes - 1; i >= 0; --i)
            raw.push_back(static_cast<uint8_t>(address >> (8 * i)));
        raw.insert(raw.end(), data.begin(), data.end());
        uint8_t sum = 0;
        for (uint8_t b : raw)
            sum = static_cast<uint8_t>(sum + b);
        raw.push_back(static_cast<uint8_t>(~sum));
        std::string line = "S" + std::to_string(type);
        char hex[3];
        for (uint8_t b : raw) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            line += hex;
        }
        return line + "\r\n";
    };
    struct Case {
        const char* name;
        std::string text;
        size_t romBytes;
        size_t problems;
    };
    std::string badSum = rec(1, 0x10, {1});
    // The last two characters are the line end, so the third from the end is the last checksum
    // digit. It is swapped for a digit that is sure to differ.
    badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
    // A bad record adds one problem and is left out, and reading goes on: where a good record
    // follows, the ROM still gets its 512 KiB. The record that crosses 2 MiB is dropped whole and
    // does not enlarge the ROM. Without any good data record the ROM stays empty.
    const Case cases[] = {
        {"top of 512 KiB", rec(2, 0x7FFFF, {0xAA}), 0x80000, 0},
        {"a byte at 512 KiB", rec(2, 0x80000, {0xAA}), 0x200000, 0},
        {"32-bit addresses", rec(3, 0x100, {1, 2}) + "S9030000FC\n", 0x80000, 0},
        {"past 2 MiB", rec(3, 0x1FFFFF, {1, 2}) + rec(1, 0, {5}), 0x80000, 1},
        {"bad hex", "S1050010ZZ00E7\n" + rec(1, 0, {5}), 0x80000, 1},
        {"bad checksum", badSum + rec(1, 0, {5}), 0x80000, 1},
        {"count past the line", "S1FF0010AA\n", 0, 1},
        {"too long", "S1" + std::string(700, '0') + "\n", 0, 1},
        {"only a header", "S00600004844521B\n", 0, 0},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pluto6SRecords s = readPluto6SRecords(c.text);
        EXPECT_EQ(s.rom.size(), c.romBytes);
        EXPECT_EQ(s.problems.size(), c.problems);
    }
    const Pluto6SRecords s = readPluto6SRecords(rec(2, 0x7FFFF, {0xAA}) + rec(1, 0x10, {1, 2}));
    EXPECT_EQ(s.rom[0x7FFFF], 0xAA);
    EXPECT_EQ(s.rom[0x11], 2);
    // Bytes that no record covers are 0xFF.
    EXPECT_EQ(s.rom[0x12], 0xFF);
}

TEST(Pluto6Driver, BadProgramFilesLeaveTheBoardAsItWas)
{
    Machine m;
    writeBytes(m.dir.file("junk.s19"), {'h', 'e', 'l', 'l', 'o', '\n'});
    writeBytes(m.dir.file("empty.bin"), {});
    struct Case {
        const char* file;
        bool binary;
        const char* problem;
    };
    const Case cases[] = {
        {"missing.s19", false, "cannot be opened"},
        {"junk.s19", false, "holds no S1, S2 or S3 data record"},
        {"missing.bin", true, "cannot be opened"},
    };
    // The ROM gets a known size, so a failed load that touched it would show.
    m.b().rom.assign(0x80000, 0x12);
    // The cases share one machine, and the binary one has to come last: even when its file cannot
    // be opened, it empties the ROM whose size the S-record cases check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m.d->binaryRom = c.binary ? 1 : 0;
        std::string problem;
        EXPECT_FALSE(m.d->loadProgram(m.dir.file(c.file), &problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        if (!c.binary)
            EXPECT_EQ(m.b().rom.size(), 0x80000u);
    }
    EXPECT_TRUE(m.b().rom.empty()) << "a binary program empties the boot ROM";
    // No program at all: the board reads 0xFF below the battery RAM and runs on without failing.
    m.roms.clear();
    m.d->load_intelhex();
    m.d->hard_reset();
    EXPECT_EQ(m.b().busReadData8(0x100, 255), 0xFF);
}

TEST(Pluto6Board, GuestUartLinesAreLoggedWithControlBytesEscaped)
{
    Machine m;
    testing::internal::CaptureStderr();
    // The bytes go in as unsigned, so 0xFF arrives as 255. The backslash is escaped too, which
    // keeps a real one apart from the start of an escape. CR LF ends the line once, and the lone
    // CR after it prints nothing.
    for (uint8_t c : std::string("up\x07\\ok\xFF\r\n\r"))
        m.b().uart.transmitted[0](c);
    for (uint8_t c : std::string("two\n"))
        m.b().uart.transmitted[1](c);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "[uart1] up\\x07\\x5Cok\\xFF\n[uart2] two\n") << "an empty line prints nothing";
}

TEST(Pluto6Board, StatusLineNamesTheBoardsCounters)
{
    Machine m;
    PLUTO6& b = m.b();
    b.vfd.chars.fill(32); // sixteen spaces in the display's 6-bit code
    b.ledDisp.digits[0] = 0x3F;
    // The digits are printed in four groups of three bytes, so digit 0 opens the first group and
    // digit 11 closes the last.
    b.ledDisp.digits[11] = 0x06;
    b.pulseHopperPaid = 2;
    b.ticketsOut = 1;
    b.fpgaRead(0x1800);
    // Nothing is decoded at 0x1B00 on this map, so this one write raises both the write count and
    // the unmapped count.
    b.fpgaWrite(0x1B00, 0);
    b.m68k_cpu.pc = 0x400;
    EXPECT_EQ(b.statusText(),
              "t=0.00s PC=00000400 | vfd [                ] | reels 0 0 0 | leds 3F0000 000000 000000 "
              "000006 | hopper 2 | tickets 1 | snd xfer 0 irq deferred 0 | fpga r/w=1/1 unmapped=1 | "
              "cc hoppers paid 0/0 | card writes 0 | e2rom unchanged");
    b.e2romWritten = true;
    EXPECT_NE(b.statusText().find("| e2rom written"), std::string::npos);
    // The written flag is still set here, so this also shows that a missing device takes
    // precedence over it.
    b.e2romFitted = false;
    EXPECT_NE(b.statusText().find("| e2rom not fitted"), std::string::npos);
}

TEST(Pluto6Board, ExternalInterruptLinesFollowTheMaskAndTheControlRegisters)
{
    struct Case {
        const char* name;
        int line;
        uint16_t imr;
        uint8_t icr;
        bool rte;
        bool taken;
        uint32_t vector;
    };
    const Case cases[] = {
        {"EINT1 autovectored", 1, 0x0000, 0x80, false, true, 25},
        {"EINT3 autovectored", 3, 0x0000, 0x80, false, true, 27},
        {"EINT2 masked", 2, 0x0004, 0x80, false, false, 26},
        {"EINT1 without autovector", 1, 0x0000, 0x04, false, false, 25},
        {"EINT1 after a flagged RTE", 1, 0x0000, 0x80, true, false, 25},
        {"DMA 1 at level 5, autovectored", 15, 0x0000, 0x94, false, true, 29},
        {"DMA 1 at level 5, its own vector", 15, 0x0000, 0x14, false, true, 83},
        {"DMA 1 at level 0", 15, 0x0000, 0x80, false, false, 24},
        {"DMA 1 masked", 15, 0x8000, 0x94, false, false, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        PLUTO6& b = m.b();
        // Supervisor mode with interrupt level 0, so the processor's own mask holds back none of
        // the requests.
        b.setStatusRegister(0x2000);
        // Taking an interrupt pushes a frame, so the stack pointer must point into RAM, here the
        // battery RAM.
        b.m68k_cpu.ar[7] = 0x10001000;
        b.sim.regs[0x36] = static_cast<uint8_t>(c.imr >> 8);
        b.sim.regs[0x37] = static_cast<uint8_t>(c.imr);
        b.sim.regs[static_cast<size_t>(0x13 + c.line)] = c.icr;
        // 0x4E73 is the opcode of RTE and 0x4E71 that of NOP. A request straight after an RTE is
        // expected to be turned down.
        b.m68k_cpu.ir = c.rte ? 0x4E73 : 0x4E71;
        const bool taken = c.line == 15 ? b.requestDma1() : b.requestExternal(c.line);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(b.irqCount[c.vector], c.taken ? 1u : 0u);
    }
}

TEST(Pluto6Board, SecReplyLineByWiring)
{
    struct Case {
        const char* name;
        bool sec, gamesoft, astra;
        int map;
        uint8_t dataOut;
        uint32_t lowBits; // lines that read 0
    };
    const Case cases[] = {
        {"SEC replying 0", true, false, false, 0, 0, 1u << 30},
        {"SEC replying 1", true, false, false, 0, 1, 0},
        {"reflex wiring, 0", true, false, false, 9, 0, 1u << 12},
        {"reflex wiring, 1", true, false, false, 9, 1, 0},
        {"Gamesoft wiring, 0", false, true, false, 0, 0, 1u << 1},
        {"meter unit, 0", false, false, true, 0, 0, 1u << 11},
        {"meter unit, 1", false, false, true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        PLUTO6& b = m.b();
        // The whole word is compared below, so the reels and the ticket notch are removed;
        // otherwise their lines could read 0 as well.
        b.reelsFitted = 0;
        b.ticketNotchLine = -1;
        b.secFitted = c.sec;
        b.gamesoftSec = c.gamesoft;
        b.astraMeterFitted = c.astra;
        b.fpgaMap = c.map;
        // The reset derives reflexSec from the map, so it has to follow the settings. The reply
        // level is set after it, so that the case's own value is the one read.
        m.d->hard_reset();
        EXPECT_EQ(b.reflexSec, c.map == 9);
        b.secUnit.dataOut = c.dataOut;
        // Inverting the word turns lines that read 0 into ones, so a single comparison checks the
        // reply line and that all the others are high.
        EXPECT_EQ(~b.inputWord(), c.lowBits);
    }
    // The Gamesoft unit is held in reset while register 0x1905 is set, and enabled again after.
    Machine m;
    PLUTO6& b = m.b();
    b.gamesoftSec = true;
    b.fpgaWrite(0x1905, 1);
    EXPECT_EQ(b.secUnit.enabled, 0);
    // While held in reset the unit leaves its reply line at 1, and it goes to 0 once it is enabled
    // again.
    EXPECT_EQ(b.secUnit.dataOut, 1);
    b.fpgaWrite(0x1905, 0);
    EXPECT_EQ(b.secUnit.enabled, 1);
    EXPECT_EQ(b.secUnit.dataOut, 0);
}
