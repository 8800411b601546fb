// The MPU4 machine driver: ROM loading from the game's files, the driver operations, the
// configuration from the layout tags and the wiring the host attaches.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "devices/coinentry.h"
#include "drivers/tmpu4.h"
#include "tools/asm6809.h"

namespace {

// Makes a file of equal bytes. It returns void because ASSERT_NE needs that, and a failed open
// leaves only this helper, so the calling test carries on.
void writeFile(const std::string& path, size_t size, uint8_t fill)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> data(size, fill);
    // An empty vector's data() may be null, so a size of 0 skips the write and leaves an empty
    // file, as the "is empty" case needs.
    if (size)
        std::fwrite(data.data(), 1, size, f);
    std::fclose(f);
}

// Matches on a substring, so the tests depend on a telling phrase of a message and not on its full
// wording.
bool anyMessage(const TMPU4_20& d, const std::string& part)
{
    for (const std::string& m : d.romMessages())
        if (m.find(part) != std::string::npos)
            return true;
    return false;
}

// Without a ROM list the tests put their images straight into the board with loadRomImages.
std::unique_ptr<TMPU4_20> makeDriver(std::vector<std::string>* roms = nullptr)
{
    return std::make_unique<TMPU4_20>("game.", ".", roms);
}

} // namespace

// Each case loads its files into zeroed memory and probes both sides of the expected boundaries.
// The romSize check, the probes and the messages all refer to that one load.
TEST(Mpu4Driver, RomPlacementFromTheGamesFiles)
{
    struct File {
        const char* name;
        size_t size; // 0 with exists false: missing
        bool exists;
        uint8_t fill;
    };
    struct Probe {
        uint32_t index;
        uint8_t value;
    };
    // One load: the files in list order, the size and bytes expected afterwards, and the result
    // loadRoms should give.
    struct Case {
        const char* name;
        std::vector<File> files;
        uint32_t romSize;
        std::vector<Probe> probes;
        const char* message; // part of a ROM message, or null for none
        bool ok;
    };
    // Images smaller than 64 KiB end at 0xFFFF with the first file topmost, so the 0x3001-byte
    // file starts at 0x10000 - 0x3001 = 0xCFFF. The two 0x48000-byte files make 0x90000 bytes,
    // 0x10000 over the limit: the second fills 0 to 0x47FFF and the first keeps only the space
    // from 0x48000 to 0x7FFFF.
    const Case cases[] = {
        {"two 16 KiB files, the first ends at the top",
         {{"a.p1", 0x4000, true, 0xA1}, {"b.p2", 0x4000, true, 0xB2}},
         0x8000,
         {{0x8000, 0xB2}, {0xBFFF, 0xB2}, {0xC000, 0xA1}, {0xFFFF, 0xA1}, {0x7FFF, 0x00}},
         nullptr,
         true},
        {"one 64 KiB file at 0",
         {{"a.p1", 0x10000, true, 0x5C}},
         0x10000,
         {{0x0800, 0x5C}, {0xFFFF, 0x5C}},
         nullptr,
         true},
        {"over 512 KiB is cut",
         {{"a.p1", 0x48000, true, 0x11}, {"b.p2", 0x48000, true, 0x22}},
         0x80000,
         {{0x0, 0x22}, {0x47FFF, 0x22}, {0x48000, 0x11}, {0x7FFFF, 0x11}, {0x80000, 0x00}},
         "512 KiB",
         true},
        {"a missing file is skipped",
         {{"a.p1", 0x8000, true, 0x33}, {"gone.p2", 0, false, 0}},
         0x8000,
         {{0x8000, 0x33}},
         "\"gone.p2\" is missing",
         true},
        {"an odd size still loads",
         {{"a.p1", 0x3001, true, 0x44}},
         0x3001,
         {{0xCFFF, 0x44}, {0xCFFE, 0}},
         "unusual size",
         true},
        {"an empty file", {{"a.p1", 0, true, 0}}, 0, {}, "is empty", false},
        {"no file at all", {}, 0, {}, "names no ROM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory per case keeps an "a.p1" of an earlier case from being picked up.
        testsupport::TempDir dir;
        std::vector<std::string> list;
        for (const File& f : c.files) {
            // The path goes into the list even when the file is not created; that is how the
            // loader meets a missing file.
            list.push_back(dir.file(f.name));
            if (f.exists)
                writeFile(list.back(), f.size, f.fill);
        }
        auto d = makeDriver(&list);
        // Zeroing first lets a probe for 0 show that the loader left the byte alone, whatever the
        // memory held after construction.
        std::fill(d->board.memory.begin(), d->board.memory.end(), uint8_t{0});
        d->load_intelhex();
        EXPECT_EQ(d->board.romSize, c.romSize);
        for (const Probe& p : c.probes)
            EXPECT_EQ(d->board.memory[p.index], p.value) << std::hex << p.index;
        if (c.message)
            EXPECT_TRUE(anyMessage(*d, c.message));
        else
            EXPECT_TRUE(d->romMessages().empty());
        // The load above is judged by its effects, so the success value is taken from a second,
        // direct call. It comes last because the earlier checks describe the first load.
        EXPECT_EQ(d->loadRoms(list), c.ok);
    }
}

// The 128 KiB image gives one probe inside the first 64 KiB and one at the same offset above it.
// Inverting 0x5A gives 0xA5, and only the lower probe may change.
TEST(Mpu4Driver, ScrambleTypeTwoInvertsTheFirst64KiB)
{
    testsupport::TempDir dir;
    std::vector<std::string> list = {dir.file("a.p1")};
    writeFile(list[0], 0x20000, 0x5A);
    for (int scramble : {0, 1, 2}) {
        SCOPED_TRACE(scramble);
        auto d = makeDriver(&list);
        // The type has to be set before load_intelhex, since the bytes are checked straight after
        // loading.
        d->board.scramble = scramble;
        d->load_intelhex();
        // The table is the identity, so type 1 leaves the image and type 2 inverts it.
        EXPECT_EQ(d->board.memory[0x1234], scramble == 2 ? 0xA5 : 0x5A);
        EXPECT_EQ(d->board.memory[0x11234], 0x5A);
    }
}

TEST(Mpu4Driver, DriverOperations)
{
    auto d = makeDriver();
    // 128 KiB make two 64 KiB pages, so that page 1 used further down has ROM behind it.
    d->board.loadRomImages({std::vector<uint8_t>(0x20000, 0x77)});
    d->hard_reset();
    EXPECT_EQ(d->board_type, 2);
    EXPECT_FALSE(d->Suspended);

    // Reel-lamp cells: reel = lamp & 7, row = lamp >> 3 for rows 0-2 and reels 0-6.
    struct Cell {
        int lamp;
        bool ok;
        int reel, row;
    };
    // Lamp 22 is 2 * 8 + 6, so row 2, reel 6. Lamps 7, 15 and 23 would need a reel 7, 24 a row 3,
    // and -1 is below the range; all of these must be refused.
    for (const Cell& c :
         {Cell{0, true, 0, 0}, Cell{22, true, 6, 2}, Cell{9, true, 1, 1}, Cell{7, false, 0, 0},
          Cell{15, false, 0, 0}, Cell{23, false, 0, 0}, Cell{24, false, 0, 0}, Cell{-1, false, 0, 0}}) {
        SCOPED_TRACE(c.lamp);
        // -9 is no valid cell, so an accepted lamp whose outputs were not written fails the
        // comparisons.
        int reel = -9, row = -9;
        EXPECT_EQ(d->reelLampCell(c.lamp, reel, row), c.ok);
        if (c.ok) {
            EXPECT_EQ(reel, c.reel);
            EXPECT_EQ(row, c.row);
        }
    }

    // Debugger writes: RAM, never the I/O page, the ROM image at the page without the mask.
    const std::vector<uint8_t> before = d->board.memory;
    d->pokeByte(0x0900, 0x12);
    EXPECT_EQ(d->board.memory, before);
    // With page 1 the CPU address 0x2000 stands for 0x10000 + 0x2000 = 0x12000 in the image, while
    // 0x0100 below still reaches RAM.
    d->board.page = 1;
    d->pokeByte(0x2000, 0x99);
    EXPECT_EQ(d->board.memory[0x12000], 0x99);
    EXPECT_EQ(d->peekByte(0x2000), 0x99);
    d->pokeByte(0x0100, 0x42);
    EXPECT_EQ(d->peekByte(0x0100), 0x42);

    // NVRAM clearing takes exactly the 2 KiB of RAM.
    std::fill_n(d->board.memory.begin(), 0x900, uint8_t{0xEE});
    d->clearNvram();
    EXPECT_EQ(d->board.memory[0x7FF], 0);
    EXPECT_EQ(d->board.memory[0x800], 0xEE);
}

// The disassembler is pointed first at code and then at a PIA port; neither may change the flag or
// move the program counter.
TEST(Mpu4Driver, DisassemblyReadsWithoutSideEffects)
{
    auto d = makeDriver();
    const asm6809::Result r = asm6809::assemble(R"(
        org $8000
start   lda $0A00
        bra start
        org $FFFE
        fdb start
)");
    ASSERT_TRUE(r.ok());
    d->board.loadRomImages({r.image(0x8000, 0x8000)});
    d->hard_reset();
    // Bit 2 is set as well, so that 0x0A00 addresses the port and not its direction register; a
    // real read there would drop bit 7.
    d->board.ic3.cra = 0x84; // an IRQA1 flag a read of port A would clear
    char text[64];
    // LDA with a 16-bit address takes three bytes: the opcode and $0A00.
    EXPECT_EQ(d->disassemble(0x8000, text, sizeof text), 3);
    EXPECT_NE(std::string(text).find("LDA"), std::string::npos) << text;
    d->disassemble(0x0A00, text, sizeof text);
    EXPECT_EQ(d->board.ic3.cra, 0x84);
    EXPECT_EQ(d->getPC(), 0x8000u);
}

// Every tag has its own value from 1 to 15, so two settings exchanged by mistake would show up in
// the tag line.
TEST(Mpu4Driver, TagLineAndConfiguration)
{
    const std::map<int, int> tags = {{6, 1},   {7, 2},   {9, 3},    {10, 4},   {14, 5},
                                     {22, 6},  {23, 7},  {26, 8},   {59, 9},   {72, 10},
                                     {82, 11}, {83, 12}, {112, 13}, {128, 14}, {138, 15}};
    {
        SCOPED_TRACE("with a layout");
        auto d = makeDriver();
        Mpu4Options o;
        // Tags outside the map hand back the caller's fallback, as a layout that lacks the tag
        // would.
        o.layoutTag = [&](int tag, int fallback) {
            const auto it = tags.find(tag);
            return it == tags.end() ? fallback : it->second;
        };
        // The protocol is an option of its own and does not pass through layoutTag, so 16
        // continues the numbering.
        o.protocol = 16;
        o.printTags = false;
        configureMpu4(*d, o);
        EXPECT_EQ(d->tagLine(), "  z20 MPU4 tags: Reel 1 Hopper 2 LED 3 Extender 4 Sound 5 LVD 6 AuxInvert 7 "
                                "DoorInvert 8 Page(59) 9 NoSense(72) 10 NoPcKey(82) 11 Scramble(83) 12 "
                                "AlphaSwap(112) 13 AyBus2(128) 14 NoVolPot(138) 15 Protocol 16\n");
        // A non-zero reel type hands the reel optos to the multiplexer.
        EXPECT_EQ(d->board.reels.optoFreeze, 1);
    }
    {
        SCOPED_TRACE("without a layout the board keeps its values; the protocol still applies");
        auto d = makeDriver();
        // Set before configureMpu4 and different from 0, so that overwriting it with a default
        // would be noticed.
        d->board.hopperType = 5;
        Mpu4Options o;
        o.protocol = 1;
        o.printTags = false;
        configureMpu4(*d, o);
        EXPECT_EQ(d->board.hopperType, 5);
        EXPECT_EQ(d->board.protocol, 1);
        EXPECT_EQ(d->board.reels.optoFreeze, 0);
    }
}

// Addresses are compared, not contents: the host must see the driver's own storage, so that later
// changes by the board reach it without copying.
TEST(Mpu4Driver, WiringHandsOutTheDriversRecords)
{
    auto d = makeDriver();
    uint8_t matrix[32] = {};
    const uint8_t dips[6] = {0x5A, 0, 0, 0, 0, 0};
    Z20CoinMech mech;
    Mpu4Options o;
    o.printTags = false;
    o.switchMatrix = matrix;
    o.dips = dips;
    o.coinMech = &mech;
    o.outputRate = 44100;
    // The third entry is empty, which leaves reel 2 out: bits 0, 1 and 3 give the mask 0x0B. The
    // last field is the saved position, 10 for reel 0.
    o.reels = {{96, 12, 1, 0, 0, 0, 10}, {96, 12, 1, 0, 0, 0, -1}, {}, {48, 12, 2, 0, 0, 0, 5}};
    const BoardWiring w = configureMpu4(*d, o);

    EXPECT_EQ(w.displays.ledBlock, d->seg7.digits.data());
    EXPECT_EQ(w.outputs.triacPort, &d->triac.value);
    EXPECT_EQ(w.persistence.nvram, d->board.memory.data());
    EXPECT_EQ(w.persistence.nvramLength, 0x800);
    EXPECT_EQ(w.displays.lamps, &d->board.lamps);
    EXPECT_EQ(w.displays.lampCount, 288);
    // This rate makes 1720 cycles per millisecond, the factor behind the coin timing below.
    EXPECT_EQ(w.run.clockRate, 1720000);
    EXPECT_TRUE(w.persistence.ramFileTail);
    EXPECT_TRUE(w.persistence.clearNvramOnFreshStart);
    EXPECT_FALSE(w.run.reset);
    EXPECT_EQ(d->board.sndBuf.sampleRate, 44100);

    // Reels: three fitted, reel 2 absent, saved positions applied.
    EXPECT_EQ(d->board.reels.fittedMask, 0x0Bu);
    EXPECT_EQ(w.reels.steps(0), 96);
    EXPECT_EQ(w.reels.steps(2), 0);
    EXPECT_EQ(w.reels.steps(3), 48);
    EXPECT_EQ(w.reels.drawPosition(2), -1);
    EXPECT_EQ(d->board.reels.r[0].pos, 10);
    EXPECT_EQ(w.reels.position(0), d->board.reels.r[0].dispPos);
    // Index 10 is one past the last reel and must give 0 instead of reading beyond the array.
    EXPECT_EQ(w.reels.position(10), 0);

    // The meter record's second byte is the meter drive the host reads.
    d->meter.state = 0x21;
    EXPECT_EQ(w.outputs.bytes[1], 0x21);

    // The board reads the machine's matrix and DIPs.
    d->board.strobe.bits = 6;
    // Setting bit 2 of the control register makes 0x0F00 address the port; strobe 6 then selects
    // the first DIP bank.
    d->board.write(0x0F01, 0x04);
    EXPECT_EQ(d->board.read(0x0F00), 0x5A);

    // A coin raises its pattern on switch byte 5 for 100 ms of machine time.
    d->board.loadRomImages({std::vector<uint8_t>(0x10000, 0x12)}); // NOP everywhere
    d->hard_reset();
    // Input 23 is refused and must not make the mechanism busy, since the next coin has to be
    // accepted.
    EXPECT_FALSE(w.inputs.coinInsert(23));
    EXPECT_TRUE(w.inputs.coinInsert(0));
    EXPECT_EQ(matrix[5], 8);
    EXPECT_FALSE(w.inputs.coinInsert(1)); // busy
    uint64_t cycles = 0;
    // Steps until the pulse ends; the limit of one machine second stops the loop if it never does.
    while (matrix[5] != 0 && cycles < 1720000)
        cycles += static_cast<uint64_t>(d->board.step());
    // 100 ms are 172000 cycles, with a tolerance of 1 ms.
    EXPECT_NEAR(static_cast<double>(cycles), 100 * 1720.0, 1720.0);
    // The rest after the coin ends the mechanism's busy time.
    while (mech.state != 0 && cycles < 3440000)
        cycles += static_cast<uint64_t>(d->board.step());
    EXPECT_TRUE(w.inputs.coinInsert(15));
    EXPECT_EQ(matrix[5], 1);
}

// The program keeps the last state of bit 3 in $0101 and raises the count in $0100 only when the
// bit goes from 0 to 1. It then sends $AF and the count plus $30, so 1 becomes '1'. The routine
// send shifts out eight bits, highest first, on IC3 CA2 and pulses the clock on IC8 CB2 high then
// low for each; 0x3C and 0x34 in a control register set those lines high and low.
TEST(Mpu4Machine, CoinsCountOnTheDisplayThroughTheWiring)
{
    // Counts rising edges of the coin input (switch byte 5 on AUX2) and shows the count as a
    // digit in the first cell of the display.
    const asm6809::Result r = asm6809::assemble(R"(
        org $8000
start   lds #$07F0
        lda #$34
        sta $0A01            ; IC3 CA2: display data, low
        lda #$3C
        sta $0A03            ; IC3 CB2: display enable, high
        lda #$34
        sta $0F03            ; IC8 CB2: display clock, low
        clr $0C03
        clr $0C02            ; IC5 port B inputs
        lda #$04
        sta $0C03
        clr $0100
        clr $0101
main    lda $0C02
        anda #$08
        cmpa $0101
        beq main
        sta $0101
        tsta
        beq main
        inc $0100
        lda #$AF             ; cursor to the last cell: the next character lands in cell 0
        bsr send
        lda $0100
        adda #$30
        bsr send
        bra main
send    ldb #8
bit     lsla
        pshs a
        bcs one
        lda #$34
        bra put
one     lda #$3C
put     sta $0A01
        lda #$3C
        sta $0F03
        lda #$34
        sta $0F03
        puls a
        decb
        bne bit
        rts
        org $FFFE
        fdb start
)");
    ASSERT_TRUE(r.ok());
    auto d = makeDriver();
    uint8_t matrix[32] = {};
    Z20CoinMech mech;
    Mpu4Options o;
    o.printTags = false;
    o.switchMatrix = matrix;
    o.coinMech = &mech;
    const BoardWiring w = configureMpu4(*d, o);
    d->board.loadRomImages({r.image(0x8000, 0x8000)});
    d->hard_reset();
    // Runs whole instructions through the host's step hook, so it may overshoot by part of the
    // last one. 300 ms are 516000 cycles.
    auto runMs = [&](int ms) {
        const uint32_t start = d->Total_cycles;
        while (d->Total_cycles - start < static_cast<uint32_t>(ms) * 1720u)
            w.run.step();
    };
    // Gives the program time to set up its ports and enter its loop before the first coin; the
    // display must still be blank.
    runMs(50);
    EXPECT_EQ(w.displays.alphaChar(0), ' ');
    for (char want : {'1', '2', '3'}) {
        ASSERT_TRUE(w.inputs.coinInsert(0));
        // The input has to fall again before the next coin, or the program sees no new edge and
        // the mechanism refuses the coin.
        runMs(300); // pulse and rest of the mechanism
        EXPECT_EQ(w.displays.alphaChar(0), want);
    }
    // Each $AF puts the cursor back, so the digits replace one another in cell 0; without it the
    // second would land here.
    EXPECT_EQ(w.displays.alphaChar(1), ' ');
}

// The program stores to and reads back 0x0800 to 0x0FFF over and over. The value grows by 37 each
// time, which is odd, so 256 stores in a row cover every byte value; address 0x0801 gets 37,
// 0x0802 gets 74.
TEST(Mpu4Machine, UnknownTypeValuesNeverReachOutsideTheBoard)
{
    // Every I/O address written and read with configuration values the board does not know.
    const asm6809::Result r = asm6809::assemble(R"(
        org $8000
start   lds #$07F0
        clra
again   ldx #$0800
fill    sta ,x
        ldb ,x+
        adda #37
        cmpx #$1000
        bne fill
        bra again
        org $FFFE
        fdb start
)");
    ASSERT_TRUE(r.ok());
    // One value too large, one negative, and the largest 32-bit int, where adding to it or scaling
    // it would overflow.
    for (int value : {99, -5, 0x7FFFFFFF}) {
        SCOPED_TRACE(value);
        auto d = makeDriver();
        Mpu4Options o;
        o.printTags = false;
        o.layoutTag = [&](int, int) { return value; };
        // The reel keeps a valid 96 steps, while its remaining settings, the saved position among
        // them, take the odd value.
        o.reels = {{96, 12, value, value, value, value, value}};
        const BoardWiring w = configureMpu4(*d, o);
        d->board.loadRomImages({r.image(0x8000, 0x8000)});
        d->hard_reset();
        const uint32_t start = d->Total_cycles;
        // At 19 cycles per address a pass takes about 39000 cycles, so this makes about ten
        // passes.
        while (d->Total_cycles - start < 400000)
            w.run.step();
        EXPECT_GT(d->board.unmappedWrites + d->board.unmappedReads, 0);
        // Only reel 0 is configured, but all ten positions must stay within 0 to 95.
        for (int reel = 0; reel < 10; ++reel) {
            EXPECT_GE(w.reels.position(reel), 0);
            EXPECT_LT(w.reels.position(reel), 96);
        }
    }
}
