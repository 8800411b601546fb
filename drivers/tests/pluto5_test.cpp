// The PLUTO5 board running our own cpu32 program (tests/data/pluto5prog.s): it sets up the chip
// selects and the level-5 autovector, counts the video card's vertical syncs and serves commands
// left in a mailbox at the start of RAM, so each test drives the board's devices through the
// program's own bus accesses.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/pluto5.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Bus addresses as the program sees them. The low byte added to kFpga is the register offset, so
// kFpga + 0x16 is register 16h. The sample addresses are offsets in the program ROM.
constexpr uint32_t kRam = 0x800000;
constexpr uint32_t kFpga = 0x400100;
constexpr uint32_t kSampleTable = 0x8000, kSampleData = 0x9000;

// A missing file gives an empty vector and no error. Machine then builds no board, and
// REQUIRE_PROGRAM turns that into a skip or a failure.
std::vector<uint8_t> program()
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/pluto5prog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An existing file is replaced. The stream closes on return, so the bytes are on disk before a
// machine loads them.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stores big-endian, as the 68000 family reads longs: 0x9000 becomes 00 00 90 00. There is no
// bounds check, so at + 3 must lie inside the image.
void put32(std::vector<uint8_t>& image, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A machine on our program: with a card the program is split into its two byte lanes and 2 MB
// of video ROM follow; `patch` edits the image first.
struct Machine {
    // Declared first and so destroyed last: the directory outlives the machine that loads from it.
    // The file list is passed by pointer and likewise stands before the machine.
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TPluto5> d;
    // The board reads this array through a pointer, so a test can set a switch bit at any time and
    // the next input read sees it. Because of such pointers, a Machine must stay where it was
    // built.
    std::array<uint8_t, 32> matrix{};
    Sample sample;
    BoardWiring wiring;

    // Builds the files, then the machine, its wiring, the load and the reset, in that order.
    // Without the assembled program it returns early with d null, so nothing may call b() before
    // REQUIRE_PROGRAM has checked it.
    explicit Machine(bool card, const std::function<void(std::vector<uint8_t>&)>& patch = {},
                     const FpgaDescriptor* descriptor = nullptr)
    {
        std::vector<uint8_t> image = program();
        if (image.empty())
            return;
        // Padding to 64 KB comes before the patch, so a patch can place tables far beyond the
        // program's end, such as at 0x8000 and 0x9000.
        image.resize(0x10000, 0xFF);
        if (patch)
            patch(image);
        if (card) {
            std::vector<uint8_t> even, odd;
            // Byte 0 goes to p0, byte 1 to p1, byte 2 to p0 and so on. The loader puts the two
            // lanes together again.
            for (size_t i = 0; i < image.size(); ++i)
                (i % 2 ? odd : even).push_back(image[i]);
            writeFile(dir.file("p0.bin"), even);
            writeFile(dir.file("p1.bin"), odd);
            roms = {dir.file("p0.bin"), dir.file("p1.bin")};
        } else {
            writeFile(dir.file("p.bin"), image);
            roms = {dir.file("p.bin")};
        }
        d = std::make_unique<TPluto5>(dir.path() + "/game.", dir.path(), &roms);
        Pluto5Options options;
        options.switchMatrix = matrix.data();
        options.sound = &sample;
        if (card) {
            writeFile(dir.file("v0.bin"), std::vector<uint8_t>(0x1000, 0x11));
            writeFile(dir.file("v1.bin"), std::vector<uint8_t>(0x1000, 0x22));
            options.videoRoms = {dir.file("v0.bin"), dir.file("v1.bin")};
        }
        // Chosen before wiring, load and reset, so that what depends on the descriptor, such as
        // the DUART, is built for it. A test that changes it later has to call rebuildDuart
        // itself.
        if (descriptor)
            d->board.io.useDescriptor(*descriptor);
        wiring = configurePluto5(*d, options);
        // The load must come before the reset, because the processor takes its first stack pointer
        // and PC from the start of the ROM.
        d->load_intelhex();
        d->hard_reset();
    }

    Pluto5& b() { return d->board; }
    // Runs whole steps until at least this many cycles have passed, so it can overshoot a little.
    // The unsigned difference survives a wrap of the counter: from FFFFFFF0h to 10h counts 20h
    // cycles.
    void run(uint32_t cycles)
    {
        const uint32_t start = d->Total_cycles;
        while (d->Total_cycles - start < cycles)
            b().execute();
    }
    // Reads the array directly, with no bus access and no cycles spent, so looking at a result
    // does not disturb the timing under test.
    uint32_t ram32(uint32_t offset) const
    {
        const auto& r = d->board.ram;
        return static_cast<uint32_t>(r[offset]) << 24 | r[offset + 1] << 16 | r[offset + 2] << 8 |
               r[offset + 3];
    }
    void setRam32(uint32_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b().ram[offset + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    // The program leaves 12345678h at RAM offset 24h once it has started, and 2000 cycles are
    // enough for that. A second call does no harm: it runs 2000 more cycles and finds the same
    // mark.
    bool booted()
    {
        run(2000);
        return ram32(0x24) == 0x12345678;
    }
    // One mailbox command; the byte the program left as its result.
    uint8_t command(uint8_t cmd, uint8_t a = 0, uint8_t bArg = 0, uint32_t arg1 = 0, uint32_t arg2 = 0,
                    uint32_t arg3 = 0)
    {
        // Mailbox layout: byte 0 is the command, 1 and 2 the small arguments, 3 the result, and
        // the longs stand at 4, 8 and 12. The program clears byte 0 when it is done, so 0 cannot
        // serve as a command.
        b().ram[1] = a;
        b().ram[2] = bArg;
        setRam32(4, arg1);
        setRam32(8, arg2);
        setRam32(12, arg3);
        b().ram[0] = cmd;
        // Gives up after 20000 slices of 100 cycles, about 2 million, so a program that hangs
        // fails the expectation below instead of blocking the run.
        for (int i = 0; i < 20000 && b().ram[0] != 0; ++i)
            run(100);
        EXPECT_EQ(b().ram[0], 0) << "command " << int(cmd) << " not served";
        return b().ram[3];
    }
    // Commands 1 and 2 make the program itself access the FPGA, so the test goes through the chip
    // selects and the bus and not straight into the model.
    void fpgaWrite(uint8_t offset, uint8_t value) { command(1, offset, value); }
    uint8_t fpgaRead(uint8_t offset) { return command(2, offset); }
};

// A macro and not a function, because FAIL, GTEST_SKIP and ASSERT_TRUE return from the function
// they stand in, and that must be the test. Under CI a missing program is a failure; elsewhere the
// test is skipped.
#define REQUIRE_PROGRAM(m)                                                                                   \
    do {                                                                                                     \
        if (!(m).d) {                                                                                        \
            if (testsupport::underCi())                                                                      \
                FAIL() << "pluto5prog.bin was not built";                                                    \
            GTEST_SKIP() << "pluto5prog.bin was not built";                                                  \
        }                                                                                                    \
        ASSERT_TRUE((m).booted());                                                                           \
    } while (false)

} // namespace

TEST(Pluto5Board, CountsVsyncInterruptsAtTheCardsTimingAndNoneWithTheAutovectorOff)
{
    Machine m(true);
    REQUIRE_PROGRAM(m);
    // 800 x 600 dots at 200454520 / 8 Hz: one vertical sync every 306,504.5 cycles at 16 MHz.
    const double period = 800.0 * 600.0 / (200454520.0 / 8.0) * 16000000.0;
    // Both counters are taken at the same moment and compared as differences, since the boot may
    // already have seen some syncs. In 1300000 cycles about 4.24 periods pass, so 4 are expected,
    // give or take one.
    const uint32_t before = m.ram32(0x20);
    const uint32_t cardBefore = m.b().calypso->vsyncs;
    m.run(1300000);
    const uint32_t counted = m.ram32(0x20) - before;
    EXPECT_EQ(counted, m.b().calypso->vsyncs - cardBefore) << "every vertical sync reached the program";
    EXPECT_NEAR(counted, 1300000 / period, 1.0);
    EXPECT_EQ(m.b().calypso->host[0x20] & 4, 0) << "the handler cleared the status";

    // With no level autovectored the handler no longer runs. The 700000 cycles below cover about
    // 2.28 periods, so the card must reach at least two more syncs while the program's count
    // stands still.
    m.command(3, 0x00); // AVR: nothing autovectored
    const uint32_t held = m.ram32(0x20);
    const uint32_t cardHeld = m.b().calypso->vsyncs;
    m.run(700000);
    EXPECT_EQ(m.ram32(0x20), held);
    EXPECT_GE(m.b().calypso->vsyncs - cardHeld, 2u) << "the card kept its timing";
    EXPECT_NE(m.b().calypso->host[0x20] & 4, 0) << "the status waits, unserved";
}

TEST(Pluto5Board, TheWiringGivesTheHostItsPictureTouchesCoinsAndRam)
{
    // Two machines with a card show that nothing is shared between them; the third has no card and
    // must offer neither picture nor touch.
    Machine a(true), b(true), plain(false);
    REQUIRE_PROGRAM(a);
    ASSERT_TRUE(b.booted());
    ASSERT_TRUE(plain.booted());
    for (Machine* m : {&a, &b}) {
        const BoardWiring& w = m->wiring;
        EXPECT_EQ(w.run.clockRate, 16000000);
        EXPECT_EQ(w.persistence.nvram, m->b().ram.data());
        EXPECT_EQ(w.persistence.nvramLength, 0x10000);
        EXPECT_TRUE(w.persistence.clearNvramOnFreshStart);
        ASSERT_TRUE(w.displays.dualVideo);
        ASSERT_TRUE(w.inputs.touch);
    }
    EXPECT_FALSE(plain.wiring.displays.dualVideo) << "no card, no picture";
    EXPECT_FALSE(plain.wiring.inputs.touch);
    EXPECT_EQ(plain.b().sample, &plain.sample);
    EXPECT_EQ(plain.sample.pl5Rom.base, plain.b().rom.data()) << "a save of a playing voice finds its ROM";

    // Each machine's picture in its own buffer, opaque: a 16 x 8 bottom layer of 16-bit pixels.
    const auto draw = [](Machine& m, uint16_t colour) {
        // The card takes its longs low byte first, so this helper runs the opposite way to the
        // file's big-endian put32.
        CalypsoCard& c = *m.b().calypso;
        const auto put32 = [&](uint32_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                c.write8(at + i, static_cast<uint8_t>(v >> (8 * i)));
        };
        put32(0xFD0008, 15 | 0xFFFu << 16);
        put32(0xFD0014, 7u << 16);
        put32(0xFD0070, 0x80000000u | 1u << 16 | 7);
        put32(0xFD0074, 0x10000);
        put32(0xFD0000, 0x80080700);
        // Row 1, column 1: one row of 64 bytes plus one pixel of 2 bytes past the layer's start at
        // 0x10000, low byte first.
        c.write8(0x10000 + 64 + 2, static_cast<uint8_t>(colour)); // 64 bytes a row
        c.write8(0x10000 + 64 + 3, static_cast<uint8_t>(colour >> 8));
    };
    // Five bits per colour: 7C00h is full red and 001Fh full blue. The host's pixels are 32 bits
    // with alpha on top, so they become FFFF0000h and FF0000FFh.
    draw(a, 0x7C00);
    draw(b, 0x001F);
    struct Shown {
        const uint32_t* pixels = nullptr;
        int screen = -1, width = 0, height = 0;
    };
    Shown sa, sb;
    ASSERT_TRUE(a.wiring.displays.dualVideo(sa.screen, sa.pixels, sa.width, sa.height));
    ASSERT_TRUE(b.wiring.displays.dualVideo(sb.screen, sb.pixels, sb.width, sb.height));
    EXPECT_EQ(sa.screen, 0);
    EXPECT_EQ(sa.width, 16);
    EXPECT_EQ(sa.height, 8);
    EXPECT_NE(sa.pixels, sb.pixels);
    // The picture is packed at its own width of 16, so row 1 starts at index 16, whatever the
    // 64-byte rows in card memory.
    EXPECT_EQ(sa.pixels[16 + 1], 0xFFFF0000u) << "row 1, column 1";
    EXPECT_EQ(sb.pixels[16 + 1], 0xFF0000FFu);
    EXPECT_EQ(sa.pixels[0], 0xFF000000u);

    // A touch word reaches the touch screen of a board with its DUART; coin 7 is coin line 0.
    a.b().io.useDescriptor(FpgaDescriptor::project());
    // The descriptor was changed after the machine was wired, so the DUART has to be built again
    // before a touch has anywhere to go.
    a.b().rebuildDuart();
    a.wiring.inputs.touch(0x80000000u | 0x4000u << 16 | 0x8000u);
    EXPECT_EQ(a.b().touchScreen.reports, 1u);
    EXPECT_TRUE(a.b().touchScreen.touching);
    a.wiring.inputs.coin(7);
    EXPECT_EQ(a.b().io.coin_state, 0x1E);
}

TEST(Pluto5Board, MemoryMapEdges)
{
    Machine m(false);
    REQUIRE_PROGRAM(m);
    Pluto5& b = m.b();
    // romMask is the offset of the last ROM byte. The array holds one byte more, so a word read at
    // the very end needs no wrap to offset 0.
    b.rom[b.romMask] = 0xAB;
    b.rom[b.romMask + 1] = 0xCD;
    EXPECT_EQ(b.busReadData16(b.romMask, 1), 0xABCD) << "the spare byte, not a wrapped one";
    b.ram[0xFFFE] = 1;
    b.ram[0xFFFF] = 2;
    // A long at FFFEh runs two bytes past the 64 KB and reads all ones as a whole, while the word
    // at the same address fits and reads 0102h.
    EXPECT_EQ(b.busReadData32(kRam + 0xFFFE, 2), 0xFFFFFFFFu) << "past the RAM's end reads all ones";
    EXPECT_EQ(b.busReadData16(kRam + 0xFFFE, 2), 0x0102);
    // The bytes 11 and 22 fill the last two cells, and 33 and 44 go round to offsets 0 and 1.
    // Offset 0 is the mailbox's command byte, so the program should not be run after this.
    b.busWrite32(kRam + 0xFFFE, 0x11223344, 2);
    EXPECT_EQ(b.ram[0xFFFE], 0x11);
    EXPECT_EQ(b.ram[0x0001], 0x44) << "a write past the end stays in the array";
    EXPECT_EQ(b.busReadData8(0x02000000, 0), 0) << "nothing selected";
    EXPECT_EQ(m.d->peekByte(kRam + 0x10000 + 5), 0xFF);
    EXPECT_EQ(b.busReadData8(0x01000000, 4), 0) << "no card on chip select 3";
}

TEST(Pluto5Board, SingleStepAndPb0Reset)
{
    Machine m(false);
    REQUIRE_PROGRAM(m);
    const int32_t ref = m.b().sound_ref;
    // State 1 asks for a single step. execute runs it and leaves state 10, and the sound reference
    // must not move during it; state 0 below returns to normal running.
    m.d->state = 1;
    EXPECT_GT(m.b().execute(), 0u);
    EXPECT_EQ(m.d->state, 10);
    EXPECT_EQ(m.b().sound_ref, ref);
    m.d->state = 0;

    // PB0 low resets the board only as a general-purpose output.
    struct Pb0Case {
        const char* name;
        uint8_t direction, assignment;
        bool resets;
    };
    // Both conditions count: the pin must be an output and must not be assigned to its module.
    // Each other row breaks one of them.
    const Pb0Case cases[] = {
        {"an output", 1, 0, true},
        {"an input", 0, 0, false},
        {"assigned to its module", 1, 1, false},
    };
    for (const Pb0Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine per case, so a reset in one row cannot hide or fake one in the next.
        Machine b(false);
        ASSERT_TRUE(b.booted());
        b.b().ram[0x40] = 0x5A; // RAM survives the board's own reset
        // Wipes the boot mark. If it is back at the end, the program has started again; if it is
        // still 0, there was no reset.
        b.setRam32(0x24, 0);
        testing::internal::CaptureStdout();
        b.command(9, c.direction, c.assignment);
        const std::string said = testing::internal::GetCapturedStdout();
        if (!c.resets) {
            EXPECT_EQ(b.d->state, 0);
            EXPECT_EQ(said, "");
            EXPECT_EQ(b.ram32(0x24), 0u) << "no new boot";
            continue;
        }
        EXPECT_EQ(said.rfind("PLUTO5: PB0 driven low at PC ", 0), 0u) << said;
        EXPECT_EQ(b.d->state, 0) << "the reset ran at the next step";
        // Gives the restarted program the same 2000 cycles as booted does, enough to write its
        // mark again.
        b.run(2000);
        EXPECT_EQ(b.b().ram[0x40], 0x5A);
        EXPECT_EQ(b.ram32(0x24), 0x12345678u) << "booted again";
    }
}

TEST(Pluto5Board, ReelsStepByPhasesToTheirOptos)
{
    Machine m(false);
    REQUIRE_PROGRAM(m);
    const reels& r = m.b().reel;
    EXPECT_EQ(r.pos[0], 40);
    // One register drives two reels: the low nibble is reel 0, the high nibble reel 1. Here A is
    // phase 3 of reel 0 and 5 is phase 1 of reel 1. A reel has no earlier phase to compare with at
    // first, so neither moves.
    m.fpgaWrite(0x00, 0x5A); // first phases only align
    EXPECT_EQ(r.pos[0], 40);
    EXPECT_EQ(r.pos[1], 56);
    m.fpgaWrite(0x00, 0x33); // no phase: nothing
    EXPECT_EQ(r.pos[0], 40);
    // Reel 0 forward from phase 3 (10): 9, 5, 6, 10, ...
    static constexpr uint8_t kPhases[4] = {9, 5, 6, 10};
    int steps = 0;
    // The high nibble stays 5, so reel 1 stands still. Bit 0 of register 1 is reel 0's opto, and
    // the limit of 100 ends the loop if it never shows.
    while ((m.fpgaRead(0x01) & 1) == 0 && steps < 100)
        m.fpgaWrite(0x00, static_cast<uint8_t>(0x50 | kPhases[steps++ % 4]));
    // Each phase forward adds 2: 40 + 27 x 2 = 94.
    EXPECT_EQ(steps, 27) << "from 40 to 94 in half-steps of 2";
    EXPECT_EQ(r.pos[0], 94);
    EXPECT_EQ(r.reelpos[0], 2);
    // Backwards one phase moves -2.
    m.fpgaWrite(0x00, static_cast<uint8_t>(0x50 | kPhases[(steps + 2) % 4]));
    EXPECT_EQ(r.pos[0], 92);
    EXPECT_EQ(m.fpgaRead(0x01) & 1, 0);
}

TEST(Pluto5Board, OutputsThroughTheFpga)
{
    Machine m(false);
    REQUIRE_PROGRAM(m);
    Pluto5& b = m.b();
    // The value 2 selects mux 3, which covers lamps 48 to 63.
    m.fpgaWrite(0x11, 2);    // mux 3
    m.fpgaWrite(0x80, 0x12); // lamps while the outputs are off: stored, nothing lit
    m.fpgaWrite(0x81, 0x34);
    EXPECT_EQ(b.lamp.lamp[50], 0);
    m.fpgaWrite(0x10, 0x40); // outputs on
    // Writing 0x81 again brings out the whole word, including the 0x12 that 0x80 kept from before.
    // The word 1234h has bits 2, 4, 5, 9 and 12 set, which are lamps 50, 52, 53, 57 and 60.
    m.fpgaWrite(0x81, 0x34);
    for (int n : {50, 52, 53, 57, 60})
        EXPECT_EQ(b.lamp.lamp[n], lamps::kHeld) << n;
    EXPECT_EQ(b.lamp.lamp[51], 0);
    // The second lamp bank starts at 256. The word 8001h lights its first and last lamp of this
    // mux, 48 and 63.
    m.fpgaWrite(0x88, 0x80);
    m.fpgaWrite(0x89, 0x01);
    EXPECT_EQ(b.lamp.lamp[256 + 48], lamps::kHeld);
    EXPECT_EQ(b.lamp.lamp[256 + 48 + 15], lamps::kHeld);
    m.fpgaWrite(0x83, 0x3F);
    EXPECT_EQ(b.seg7.digits[3], 0x3F);
    m.fpgaWrite(0x0F, 0x84); // meters: the mask keeps 0x04
    EXPECT_EQ(b.meter.state, 0x04);
    EXPECT_EQ(b.meter.meter_on, 1);
    m.fpgaWrite(0x0B, 0x03); // both hopper motors
    EXPECT_EQ(b.hoppr.motor, 1);
    EXPECT_EQ(b.hoppr2.motor, 1);
    // The VFD: reset line released, one byte shifted in on falling clocks, data inverted.
    m.fpgaWrite(0x18, 0);
    // Highest bit first. The data line is set before the clock goes up and down, because the
    // falling edge takes the bit. The character 41h is stored as code 1.
    for (int bit = 7; bit >= 0; --bit) {
        m.fpgaWrite(0x1A, ((0x41 >> bit) & 1) ? 0 : 1);
        m.fpgaWrite(0x19, 1);
        m.fpgaWrite(0x19, 0);
    }
    EXPECT_EQ(b.display[0].chs[0] & 0xFF, 1);
}

TEST(Pluto5Board, InputsOfThePlainScheme)
{
    Machine m(false);
    REQUIRE_PROGRAM(m);
    // A closed switch reads as 0, so each port gives the complement of its matrix byte: 81h reads
    // 7Eh, 10h reads EFh, and 40h clears bit 6 of the pair in register 1.
    m.matrix[2] = 0x81; // group 0, rel 5
    m.matrix[4] = 0x10; // group 0 reads byte 4 at rel 3
    m.matrix[1] = 0x40; // rel 1 bits 6-7
    EXPECT_EQ(m.fpgaRead(0x05), 0x7E);
    EXPECT_EQ(m.fpgaRead(0x03), 0xEF);
    EXPECT_EQ(m.fpgaRead(0x01) & 0xC0, 0x80);
    // The same port now looks at another matrix byte, which is empty, so it reads FFh although
    // byte 2 still has its switches closed.
    m.fpgaWrite(0x1F, 0x40); // group 1
    EXPECT_EQ(m.fpgaRead(0x05), 0xFF);
    m.b().io.coin(2);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(m.b().io.read(0x07), 0x1B) << i;
    EXPECT_EQ(m.fpgaRead(0x07), 0x1F);
}

TEST(Pluto5Board, DmaSamplePlaysAndIsPacedAtItsRate)
{
    Machine m(false, [](std::vector<uint8_t>& image) {
        // The table entry is the sample's address, its length and two small bytes. It must match
        // the DMA source below, since that is how the board finds the rate.
        put32(image, kSampleTable, kSampleData);
        put32(image, kSampleTable + 4, 0x100);
        image[kSampleTable + 8] = 1; // 8 kHz
        image[kSampleTable + 9] = 0;
        for (uint32_t i = 0; i < 0x100; ++i)
            image[kSampleData + i] = static_cast<uint8_t>(i * 7);
    });
    REQUIRE_PROGRAM(m);
    m.command(4, 0, 0, kSampleData, kFpga + 0x16, 0x100);
    EXPECT_TRUE(m.sample.pl5voice[0].active);
    EXPECT_EQ(m.sample.pl5voice[0].rate, 8000);
    // Each byte holds two samples, so 100h bytes play as 200h.
    EXPECT_EQ(m.sample.pl5voice[0].len, 0x200);
    EXPECT_EQ(m.b().snd_rate[0], 8000);
    // kBtc counts down the bytes still to move. At 8000 samples a second and two to a byte, one
    // byte lasts 2 x 16000000 / 8000 = 4000 cycles, so 40000 cycles move about 10.
    const uint32_t left = m.b().dma.reg32(0, dma_module::kBtc);
    m.run(40000);
    const uint32_t moved = left - m.b().dma.reg32(0, dma_module::kBtc);
    EXPECT_GE(moved, 9u);
    EXPECT_LE(moved, 11u) << "one request per 4,000 cycles";

    // A destination that is no sound register starts nothing and paces nothing.
    m.sample.pl5voice[1] = {};
    // Register 40h plays nothing, so the rate left from the first transfer must be cleared;
    // otherwise this one would still be held to that pace.
    m.command(4, 0, 0, kSampleData, kFpga + 0x40, 0x10);
    EXPECT_EQ(m.b().snd_rate[0], 0);
    EXPECT_EQ(m.b().dmaRequestPending(0), -1);
}

TEST(Pluto5Board, DmaSourcePastTheImagePlaysOnlyItsBytes)
{
    Machine m(false);
    REQUIRE_PROGRAM(m);
    // The ROM ends at 1FFFFFh, so only 100h of the 1000h bytes asked for exist. The voice length
    // is cut to those, twice over for two samples a byte.
    m.b().dmaChannelStarted(1, 0x1FFF00, 0x1000, kFpga + 0x17);
    EXPECT_TRUE(m.sample.pl5voice[1].active);
    EXPECT_EQ(m.sample.pl5voice[1].len, 2 * 0x100);
    EXPECT_EQ(m.sample.pl5voice[1].rate, 16000) << "no table entry";
    // PLUTO5_SNDRATE replaces the rate when it is one; text and 0 are ignored.
    struct RateCase {
        const char* env;
        int want;
    };
    // The variable is read again at each start, so one machine can serve the three cases.
    for (const RateCase& c : {RateCase{"fast", 16000}, RateCase{"0", 16000}, RateCase{"11025", 11025}}) {
        SCOPED_TRACE(c.env);
        testsupport::ScopedEnv env("PLUTO5_SNDRATE", c.env);
        m.b().dmaChannelStarted(1, 0x1000, 0x10, kFpga + 0x17);
        EXPECT_EQ(m.b().snd_rate[1], c.want);
        // Whole-number division, less one: at 16000 Hz 2000 - 1 = 1999 cycles, at 11025 Hz 2902 -
        // 1 = 2901.
        EXPECT_EQ(m.b().dmaCyclesToRequest(1), 2 * 16000000 / c.want - 1);
    }
}

TEST(Pluto5Board, BactaAcknowledgesEachMessage)
{
    struct Case {
        const char* env;
        uint8_t want;
    };
    for (const Case& c : {Case{nullptr, 0x06}, Case{"0x15", 0x15}}) {
        // Set before the machine is built; a null value means the variable is unset, which gives
        // the usual 06h.
        testsupport::ScopedEnv env("PLUTO5_BACTA_ACK", c.env);
        Machine m(false);
        REQUIRE_PROGRAM(m);
        // The program sends 30 bytes of 55h and returns the reply it received. The empty buffer
        // below shows that the message was consumed and the next one starts afresh.
        EXPECT_EQ(m.command(5, 30, 0x55), c.want);
        EXPECT_EQ(m.b().serial.lenB, 0);
    }
}

namespace {

// The program bit-bangs the clock's bus one line change per command.
struct I2cMaster {
    Machine& m;
    bool scl = true, sda = true;
    // Sets both lines in one command; a 1 bit pulls a line low, 10h for the clock and 20h for
    // data. Passing true for data releases the line, so the clock chip can drive it, and bit 20h
    // of the result is the level really on the bus.
    uint8_t set(bool c, bool d)
    {
        scl = c;
        sda = d;
        return m.command(6, static_cast<uint8_t>((c ? 0 : 0x10) | (d ? 0 : 0x20)));
    }
    // Data falls while the clock is high. It also works as a repeated start, because writeByte
    // leaves the clock low and data released, so raising the clock makes no stop by accident.
    void start()
    {
        set(true, true);
        set(true, false);
        set(false, false);
    }
    // Data rises while the clock is high. It is taken low first with the clock down, where a
    // change has no meaning on the bus.
    void stop()
    {
        set(false, false);
        set(true, false);
        set(true, true);
    }
    // Highest bit first, with data changing while the clock is low. On the ninth clock the master
    // releases data, and a low level means that the chip has acknowledged.
    bool writeByte(uint8_t v)
    {
        for (int i = 7; i >= 0; --i) {
            set(false, (v >> i) & 1);
            set(true, (v >> i) & 1);
            set(false, (v >> i) & 1);
        }
        set(false, true);
        const bool ack = !(set(true, true) & 0x20);
        set(false, true);
        return ack;
    }
    // Data stays released while the chip drives it, and each bit is sampled with the clock high.
    // Afterwards the master pulls data low to ask for another byte, or leaves it high after the
    // last one.
    uint8_t readByte(bool ack)
    {
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i) {
            set(false, true);
            v = static_cast<uint8_t>(v << 1 | ((set(true, true) >> 5) & 1));
        }
        set(false, !ack);
        set(true, !ack);
        set(false, !ack);
        return v;
    }
};

} // namespace

TEST(Pluto5Board, ClockReadsAndSetsTimeFromItsSource)
{
    // The board's usual descriptor with the clock switched on, since this test needs a chip that
    // answers on the bus.
    FpgaDescriptor withClock = FpgaDescriptor::mab();
    withClock.rtc = true;
    Machine m(false, {}, &withClock);
    REQUIRE_PROGRAM(m);
    // 29 February 2024, 13:45:07, as seconds since 1970. A leap day also tests the calendar
    // conversion.
    int64_t source = PlutoI2cRtc::daysFromCivil(2024, 2, 29) * 86400 + 13 * 3600 + 45 * 60 + 7;
    // The variable is captured by reference, so the test moves time by changing it, and the run
    // does not depend on the real clock.
    m.b().rtc.timeSource = [&] { return source; };
    I2cMaster bus{m};
    // Read hours, minutes and seconds from register 2.
    bus.start();
    // A2h addresses the chip for writing and the next byte sets the register pointer. The repeated
    // start with A3h then reads from there, and the pointer advances by itself.
    EXPECT_TRUE(bus.writeByte(0xA2));
    EXPECT_TRUE(bus.writeByte(2));
    bus.start();
    EXPECT_TRUE(bus.writeByte(0xA3));
    // The registers are in BCD, so 7 seconds, 45 minutes and 13 hours read as 07h, 45h and 13h.
    EXPECT_EQ(bus.readByte(true), 0x07);
    EXPECT_EQ(bus.readByte(true), 0x45);
    EXPECT_EQ(bus.readByte(true), 0x13);
    // This register carries the year modulo 4 in its top two bits above the BCD day: 2024 gives 0,
    // so 29h remains. It is the last byte wanted, hence no acknowledge.
    EXPECT_EQ(bus.readByte(false), (2024 % 4) << 6 | 0x29);
    bus.stop();
    // Set the seconds; the time then runs on from the source.
    bus.start();
    bus.writeByte(0xA2);
    bus.writeByte(2);
    bus.writeByte(0x7A); // (10 + 70) mod 60
    bus.stop();
    source += 5;
    // reg is read directly below, without a bus transfer, so it must be brought up to date first.
    // The seconds were set to 20 and the source moved by 5, giving 25; the minutes keep their 45.
    m.b().rtc.refreshRegisters();
    EXPECT_EQ(m.b().rtc.reg[2], 0x25);
    EXPECT_EQ(m.b().rtc.reg[3], 0x45);
}

TEST(Pluto5Board, TouchControllerAnswersOnDuartChannelA)
{
    FpgaDescriptor project = FpgaDescriptor::project();
    Machine m(false, {}, &project);
    REQUIRE_PROGRAM(m);
    Pluto5& b = m.b();
    ASSERT_TRUE(b.duart);
    b.duart->writeRegister(1, 0xBB); // channel A at 9600 baud
    b.duart->writeRegister(2, 0x05); // and on
    struct Case {
        std::vector<uint8_t> sent;
        std::vector<uint8_t> answer;
    };
    // The first row starts with two stray letters that must be ignored, because a command begins
    // at 01h and ends at 0Dh. Its answer is the text Q10100 between the same two marks, and the
    // other commands are answered with 0.
    const Case cases[] = {
        {{'O', 'I', 0x01, 'O', 'I', 0x0D}, {0x01, 0x51, 0x31, 0x30, 0x31, 0x30, 0x30, 0x0D}},
        {{0x01, 'R', 0x0D}, {0x01, 0x30, 0x0D}},
        {{0x01, 'C', 'X', 0x0D}, {0x01, 0x30, 0x0D}},
    };
    for (const Case& c : cases) {
        for (uint8_t byte : c.sent)
            b.duartTransmitA(byte);
        std::vector<uint8_t> got;
        // Waits for one byte more than expected, so a surplus byte would be caught. With a right
        // answer the loop therefore runs its full 400000 cycles, well beyond the time of eight
        // characters at 9600 baud.
        for (int i = 0; i < 4000 && got.size() < c.answer.size() + 1; ++i) {
            // The processor stands still here, so the test advances the time itself and passes the
            // same 100 cycles to the devices.
            b.cycles64 += 100;
            b.clockDevices(100);
            // Bit 0 of the status register says that a byte has arrived; reading register 3 takes
            // it out of the receiver.
            if (b.duart->readRegister(1) & 1)
                got.push_back(b.duart->readRegister(3));
        }
        EXPECT_EQ(got, c.answer);
    }
    EXPECT_EQ(b.touchScreen.calibrating, 2);
    // Without a DUART touches are dropped.
    Machine plain(false);
    plain.b().touch(true, 0.5, 0.5);
    EXPECT_EQ(plain.b().touchScreen.outLen, 0);
}

namespace {

// An FPGA table for blocks REG, AUX and IO in page 0x4001xx, at `at` of the image.
void fpgaTable(std::vector<uint8_t>& image, uint32_t at, uint8_t reg, uint8_t aux, uint8_t io)
{
    // Twenty longs, 80 bytes in all, that differ in their low byte. With reg 40h, aux 48h and io
    // 20h they run 41, 40, 41, 42 to 47, 47, then 48 to 4F, then 20, 20.
    uint8_t low[20];
    low[0] = low[2] = static_cast<uint8_t>(reg + 1);
    low[1] = reg;
    for (int i = 3; i <= 8; ++i)
        low[i] = static_cast<uint8_t>(reg + i - 1);
    low[9] = low[8];
    for (int i = 10; i <= 17; ++i)
        low[i] = static_cast<uint8_t>(aux + i - 10);
    low[18] = low[19] = io;
    for (int i = 0; i < 20; ++i)
        put32(image, at + 4 * i, 0x00400100u | low[i]);
}

} // namespace

TEST(Pluto5Fpga, FindsTablesAndPlacesTheDescriptor)
{
    std::vector<uint8_t> image(0x1000, 0);
    FpgaTable t;
    EXPECT_EQ(findFpgaTables(image.data(), static_cast<uint32_t>(image.size()), t), 0);
    // The result is the number of agreeing tables, with t describing the first one. Zero means
    // none was found, and -1 that two of them name different blocks, as the third table does by
    // its io of 30h.
    fpgaTable(image, 0x100, 0x40, 0x48, 0x20);
    fpgaTable(image, 0x400, 0x40, 0x48, 0x20);
    EXPECT_EQ(findFpgaTables(image.data(), static_cast<uint32_t>(image.size()), t), 2);
    EXPECT_EQ(t.position, 0x100u);
    EXPECT_EQ(t.reg, 0x40);
    EXPECT_EQ(t.aux, 0x48);
    EXPECT_EQ(t.io, 0x20);
    fpgaTable(image, 0x800, 0x40, 0x48, 0x30);
    EXPECT_EQ(findFpgaTables(image.data(), static_cast<uint32_t>(image.size()), t), -1);

    fpga io;
    io.useDescriptor(FpgaDescriptor::mab());
    // The offsets move with their block and keep their distance from its start, as with ID at REG
    // + 1 and data at AUX + 2. The result tells whether anything moved, so a second call with the
    // same blocks gives false.
    ASSERT_TRUE(io.placeAtTables({0x40, 0x48, 0x20, 0}));
    EXPECT_EQ(io.var.xcra_off, 0x40);
    EXPECT_EQ(io.var.id_off, 0x41);
    EXPECT_EQ(io.var.sfx1_off, 0x46);
    EXPECT_EQ(io.var.reset_off, 0x48) << "the AUX block";
    EXPECT_EQ(io.var.data_off, 0x4A);
    EXPECT_EQ(io.var.reel01_off, 0x20) << "the IO block";
    EXPECT_EQ(io.var.meters_off, 0x2E);
    EXPECT_EQ(io.var.lamp_off, 0x80) << "lamps stay";
    EXPECT_EQ(io.var.input_scheme, 3) << "a placed plain descriptor is no scan one";
    EXPECT_FALSE(io.placeAtTables({0x40, 0x48, 0x20, 0})) << "already there";

    fpga project;
    project.useDescriptor(FpgaDescriptor::project());
    // PROJECT keeps its scan scheme when placed. Its second hopper offset and its strobe move from
    // 07h and 09h to 47h and 49h with the IO block.
    ASSERT_TRUE(project.placeAtTables({0x50, 0x58, 0x40, 0}));
    EXPECT_EQ(project.var.input_scheme, 2);
    EXPECT_EQ(project.var.hopper_motor_bits.offsets[1], 0x47);
    EXPECT_EQ(project.var.scan_strobe_off, 0x49);
}

TEST(Pluto5Fpga, SchemesAndVariants)
{
    std::array<uint8_t, 16> matrix{};
    {
        // The mux-address scheme with the select pair at 0 reads all ones on both ports.
        fpga io;
        FpgaDescriptor d = FpgaDescriptor::pfdDefaults();
        d.input_scheme = 1;
        d.mux_addr_off = 0x30;
        io.useDescriptor(d);
        io.host_sw = matrix.data();
        matrix[0] = 0x01;
        matrix[2] = 0x80;
        EXPECT_EQ(io.read(0x03), 0xFF);
        EXPECT_EQ(io.read(0x05), 0xFF);
        // The select value picks the matrix byte. With 2 the first port shows byte 0, so 01h reads
        // FEh; with 1 it shows byte 2, so 80h reads 7Fh. No byte belongs to 0, which is why both
        // ports read FFh above.
        io.write(0x31, 0x02);
        EXPECT_EQ(io.read(0x03), 0xFE);
        io.write(0x31, 0x01);
        EXPECT_EQ(io.read(0x03), 0x7F);
    }
    {
        // The scan scheme: gate switches pull their masks, key settings close scanned switches.
        fpga io;
        io.useDescriptor(FpgaDescriptor::project());
        matrix.fill(0);
        io.host_sw = matrix.data();
        // The model keeps pointers to these settings, so clearing key13 below opens the switch at
        // the next read without another call.
        uint8_t key13 = 0x01, key12 = 0;
        io.keySetting13 = &key13;
        io.keySetting12 = &key12;
        EXPECT_EQ(io.read(0x03), 0xFF);
        // Switch numbers are byte x 8 + bit, so 20h is bit 0 of byte 4. Register 03h holds input
        // bits 8 to 15, and bits 9 to 11 pulled low give F1h.
        matrix[0x20 >> 3] = 1; // gate switch 0x20: bits 9, 10, 11
        EXPECT_EQ(io.read(0x03), 0xF1);
        matrix.fill(0);
        // Key entry 0 is switch 84 = 64 + col 2 x 8 + row 4: column 2 is input bit 0x12.
        io.write(0x09, 0x10);
        EXPECT_EQ(io.read(0x05), 0xFB);
        key13 = 0;
        EXPECT_EQ(io.read(0x05), 0xFF);
        // Hopper 1's return bit follows the drive feedback.
        EXPECT_EQ(io.read(0x07) & 1, 1);
        io.write(0x07, 0x01);
        EXPECT_EQ(io.read(0x07) & 1, 0);
    }
    {
        // A variant that names nothing keeps the descriptor but resets the model.
        testsupport::ScopedEnv env("PLUTO5_VARIANT", "NOPE");
        fpga io;
        io.useDescriptor(FpgaDescriptor::leps());
        io.write(0x40, 0x40);
        // The variable outranks the argument, even when its name is unknown: LEPS stays and MAB is
        // not taken. The cleared register shows that the model was reset all the same.
        io.selectVariant("MAB");
        EXPECT_EQ(io.var.name, "LEPS");
        EXPECT_EQ(io.reg[0x40], 0);
        env.set("PLUTO5_VARIANT", "PROJECT");
        io.selectVariant("MAB");
        EXPECT_EQ(io.var.name, "PROJECT");
    }
}

TEST(Pluto5Loading, ImagesTablesAndMessages)
{
    testsupport::TempDir dir;
    // Writes the file and returns its full path. Calling it again with the same name replaces the
    // contents, which the blocks below use to change a program between loads.
    auto file = [&](const std::string& name, std::vector<uint8_t> bytes) {
        writeFile(dir.file(name), bytes);
        return dir.file(name);
    };
    {
        // Two program files of 512 KB: within the MB the even staging words, then the odd.
        std::vector<uint8_t> a(0x80000), b(0x80000);
        for (uint32_t i = 0; i < a.size(); ++i) {
            a[i] = static_cast<uint8_t>(i >> 1);
            b[i] = static_cast<uint8_t>((i >> 9) ^ 0x5A);
        }
        std::vector<std::string> roms{file("a.bin", a), file("b.bin", b)};
        TPluto5 d(dir.path() + "/game.", dir.path(), &roms);
        d.load_intelhex();
        // Staging byte 2k is a[k], 2k + 1 is b[k]; rom word i takes staging word j.
        for (uint32_t i : {0u, 1u, 0x3FFFFu, 0x40000u, 0x40001u, 0x7FFFFu}) {
            // The low 18 bits of i are doubled and bit 18 becomes the lowest bit. Word 1 comes
            // from 2, 3FFFFh from 7FFFEh, 40000h from 1 and 40001h from 3, so the first half takes
            // the even staging words and the second the odd.
            const uint32_t j = ((i & 0x3FFFF) << 1) | ((i >> 18) & 1);
            EXPECT_EQ(d.board.rom[2 * i], a[j]) << i;
            EXPECT_EQ(d.board.rom[2 * i + 1], b[j]) << i;
        }
        EXPECT_EQ(d.board.romMask, 0x1FFFFFu);
    }
    {
        // One file is copied as it is; two identical tables are placed once with a descriptor.
        std::vector<uint8_t> p(0x1000, 0x11);
        // No variant has been chosen before the first load, so the tables are reported but the
        // descriptor keeps its REG block at 10h. Choosing MAB by name is what allows the next load
        // to place it.
        fpgaTable(p, 0x200, 0x40, 0x48, 0x20);
        fpgaTable(p, 0x300, 0x40, 0x48, 0x20);
        std::vector<std::string> roms{file("one.bin", p)};
        TPluto5 d(dir.path() + "/game.", dir.path(), &roms);
        d.load_intelhex();
        EXPECT_EQ(d.board.rom[0], 0x11);
        EXPECT_EQ(d.board.rom[0x1000], 0xFF);
        ASSERT_EQ(d.loadMessages.size(), 1u);
        EXPECT_NE(d.loadMessages[0].find("board default MAB left unplaced"), std::string::npos);
        EXPECT_EQ(d.board.io.var.xcra_off, 0x10);
        d.board.io.selectVariant("MAB");
        d.load_intelhex();
        EXPECT_NE(d.loadMessages[0].find("descriptor MAB REG +10 IO +00 -> placed at the program's blocks"),
                  std::string::npos)
            << d.loadMessages[0];
        // The message list starts anew with each load, so index 0 is this load's line. The blocks
        // are already where the tables want them, and the text says so.
        d.load_intelhex();
        EXPECT_NE(d.loadMessages[0].find("(already there)"), std::string::npos);
        // A third table with another IO block makes the set contradictory. The same path is
        // written again, so the machine picks up the change at its next load.
        fpgaTable(p, 0x600, 0x40, 0x48, 0x30);
        file("one.bin", p);
        d.load_intelhex();
        EXPECT_EQ(d.loadMessages[0],
                  "PLUTO5: the program has FPGA tables that disagree; descriptor not placed");
    }
    {
        // A Calypso set of two 1 MB program files and two 1 MB video files.
        std::vector<std::string> roms{file("p0", std::vector<uint8_t>(0x100000, 1)),
                                      file("p1", std::vector<uint8_t>(0x100000, 2))};
        TPluto5 d(dir.path() + "/game.", dir.path(), &roms);
        d.videoRoms = {file("v0", std::vector<uint8_t>(0x100000, 3)),
                       file("v1", std::vector<uint8_t>(0x100000, 4))};
        d.load_intelhex();
        ASSERT_EQ(d.loadMessages.size(), 1u);
        EXPECT_EQ(d.loadMessages[0],
                  "PLUTO5: Calypso 16 set - program 2097152 bytes at 000000, video 2097152 bytes at "
                  "200000, card on CS3");
        // The last two bytes of the 4 MB come from different files, so the video pair is
        // interleaved byte by byte just as the program pair is.
        EXPECT_EQ(d.board.rom[0x3FFFFE], 3);
        EXPECT_EQ(d.board.rom[0x3FFFFF], 4);
    }
    {
        // One of them missing: said, and the card still comes.
        std::vector<std::string> roms{dir.file("p0"), dir.file("p1")};
        TPluto5 d(dir.path() + "/game.", dir.path(), &roms);
        d.videoRoms = {file("v0", std::vector<uint8_t>(0x100000, 3)), dir.file("missing")};
        d.load_intelhex();
        ASSERT_EQ(d.loadMessages.size(), 2u);
        EXPECT_NE(d.loadMessages[0].find("cannot open"), std::string::npos);
        // One byte short of 2 MB: the last byte loaded is on the even lane, at offset 1FFFFEh, and
        // the size is counted up to it. The odd lane keeps its FFh fill.
        EXPECT_EQ(d.loadMessages[1],
                  "PLUTO5: Calypso 16 set - program 2097152 bytes at 000000, video 2097151 bytes at "
                  "200000, card on CS3");
        EXPECT_TRUE(d.board.calypso);
        EXPECT_EQ(d.board.romMask, 0x3FFFFFu);
        EXPECT_EQ(d.board.rom[0x200000], 3);
        EXPECT_EQ(d.board.rom[0x200001], 0xFF);
    }
    {
        // More than 2 MB of program without a card: loading stops at the staging's end, said so.
        std::vector<std::string> roms{file("big", std::vector<uint8_t>(0x200010, 7))};
        TPluto5 d(dir.path() + "/game.", dir.path(), &roms);
        d.load_intelhex();
        EXPECT_EQ(d.board.rom[0x1FFFFF], 7);
        EXPECT_EQ(d.board.rom[0x200000], 0xFF);
        ASSERT_FALSE(d.loadMessages.empty());
        EXPECT_NE(d.loadMessages[0].find("pass 2 MB"), std::string::npos);
    }
}

TEST(Pluto5Board, DiagnosticSwitchesWriteTheirLines)
{
    FpgaDescriptor project = FpgaDescriptor::project();
    // One switch, what is done with it, and everything that may then appear on stderr. The
    // comparison is exact, so an extra line fails as much as a missing one.
    struct Case {
        const char* variable;
        const char* value;
        std::function<void(Machine&)> act;
        std::string want; // the lines, in order; "" with the switch off
        bool mab = false; // the board's own descriptor (reels on offsets 0x00-0x01) instead
        bool card = false;
    };
    // Two kinds of line are mixed here. FPGA wr appears for each write except to the busy 17h,
    // while IOW appears at the first write to an offset, so the second write to 20h has none.
    const auto writes = [](Machine& m) {
        m.fpgaWrite(0x20, 0x11);
        m.fpgaWrite(0x20, 0x12);
        m.fpgaWrite(0x17, 0x01); // busy: no "FPGA wr"
        m.fpgaWrite(0x21, 0x13);
    };
    // Two reads but one expected line: a repeated read of the same ID is not reported again.
    const auto idRead = [](Machine& m) {
        m.fpgaRead(m.b().io.var.id_off);
        m.fpgaRead(m.b().io.var.id_off);
    };
    const Case cases[] = {
        {"PLUTO5_IOLOG", "1", writes,
         "FPGA wr [20]=11\n[IOW] off=20 val=11\nFPGA wr [20]=12\n[IOW] off=17 val=01\n"
         "FPGA wr [21]=13\n[IOW] off=21 val=13\n"},
        {"PLUTO5_IOLOG", nullptr, writes, ""},
        {"PLUTO5_FPGALOG", "", idRead, "[PLUTO5] FPGA_ID read -> 0x00 (variant PROJECT)\n"},
        {"PLUTO5_FPGALOG", nullptr, idRead, ""},
        {"PLUTO5_DUARTLOG", "1", [](Machine& m) { m.b().duartTransmitA(0x4F); }, "[DUART-A] tx 4F\n"},
        // A message of 30 bytes shows its first 24.
        {"PLUTO5_BACTALOG", "1", [](Machine& m) { m.command(5, 30, 0x55); },
         "[BACTA-B] len=30 buf:" +
             [] {
                 std::string bytes;
                 for (int i = 0; i < 24; ++i)
                     bytes += " 55";
                 return bytes;
             }() +
             " -> ACK 06\n"},
        {"PLUTO5_BACTALOG", nullptr, [](Machine& m) { m.command(5, 3, 0x55); }, ""},
        // Reel 0 aligns on phase 3 and then moves on phase 0; reel 1 aligns and stays.
        {"PLUTO5_REELLOG", "1",
         [](Machine& m) {
             // The second write changes the low nibble from A, phase 3, to 9, phase 0: one step
             // forward, from 40 to 42. The high nibble is the same in both, so reel 1 has no
             // further line.
             m.fpgaWrite(0x00, 0x5A);
             m.fpgaWrite(0x00, 0x59);
         },
         "[REEL0] write nib=A (call 1, phase_idx=3, pos=40)\n[REEL1] write nib=5 (call 1, phase_idx=1, "
         "pos=56)\n"
         "[REEL0] STEP -> pos=42 (step #1)\n",
         true},
        {"PLUTO5_SWLOG", "1",
         [](Machine& m) {
             m.matrix[4] = 0x10; // group 0 reads byte 4 at rel 3
             m.fpgaRead(0x03);
             m.fpgaWrite(0x1F, 0x40);
         },
         "[SW] rd IP08_15 mux_group=0 -> bank 4 = 10\n[SW] strobe $1f=40 -> mux_group=1\n", true},
        // The first read of an input and of another register; the scan scheme's DIL nibbles.
        {"PLUTO5_RDLOG", "1",
         [](Machine& m) {
             // Each register is read twice, and its line must come once.
             for (int i = 0; i < 2; ++i) {
                 m.fpgaRead(0x03);
                 m.fpgaRead(0x40);
             }
         },
         "[RD] off=03 rel=3 -> ff\n[RD] off=40 (other) -> 00\n", true},
        {"PLUTO5_DILLOG", "1",
         [](Machine& m) {
             m.fpgaRead(0x00);
             m.fpgaRead(0x02);
         },
         "[DIL] $00 read0 nib=f  (DIP1=00 DIP2=00)\n[DIL] $02 read1 nib=f  (DIP1=00 DIP2=00)\n"},
        // The hopper motors when their registers change: the descriptor's motor bits, the
        // board's drive register.
        {"PLUTO5_HOPLOG", "1",
         [](Machine& m) {
             // Bit 1 is the first hopper's motor and bit 2 the second's. The repeated 02h changes
             // nothing and prints nothing, so three writes give two lines.
             m.fpgaWrite(0x07, 0x02);
             m.fpgaWrite(0x07, 0x02);
             m.fpgaWrite(0x07, 0x06);
         },
         "[HOP] motor h1=1 h2=0\n[HOP] motor h1=1 h2=1\n"},
        {"PLUTO5_HOPLOG", "1",
         [](Machine& m) {
             m.fpgaWrite(0x0B, 0x03);
             m.fpgaWrite(0x0B, 0x03);
         },
         "[HOP] drive=03  h1=1 h2=1\n", true},
        // A sample start with the rate the select pins show: the serial module's output port
        // for channel 0, port A's top bits for channel 1.
        {"PLUTO5_SNDLOG", "1",
         [](Machine& m) {
             m.b().sample = nullptr; // the engine's own lines are the engine's
             // Fixes the cycle count that the lines print, which would otherwise depend on how
             // long the boot took.
             m.d->Total_cycles = 1234;
             m.b().dmaChannelStarted(0, kSampleData, 0x100, kFpga + 0x16);
             // Changes the rate shown by channel 1's select pins to 8000. The rate played stays at
             // 16000, since the image has no table entry for this sample.
             m.b().z20PortA = 0x40;
             m.b().dmaChannelStarted(1, kSampleData, 0x10, kFpga + 0x17);
         },
         "[PL5SND-D] ch=0 src=009000 len=256 rateidx=-1 flags=0 rate=16000 pins=32000 cyc=1234\n"
         "[PL5SND-D] ch=1 src=009000 len=16 rateidx=-1 flags=0 rate=16000 pins=8000 cyc=1234\n",
         true},
        {"PLUTO5_CALLOG", "1",
         [](Machine& m) {
             // The log prints the processor's PC, so it is set by hand to a known value and the
             // accesses are made directly, without running the program.
             m.b().m68k_cpu.pc = 0x1234;
             m.b().busWrite8(0xFD0004, 0x80, 4);
             m.b().busWrite8(0xF80004, 0x01, 4);
             m.b().busReadData8(0xFC0024, 4);
         },
         "[CAL] pc 001234 wr 00FD0004 80\n[CAL] pc 001234 wr byte order 00F80004 01\n"
         "[CAL] pc 001234 rd 00FC0024 00\n",
         true, true},
        {"PLUTO5_CALLOG", nullptr, [](Machine& m) { m.b().busWrite8(0xFD0004, 0x80, 4); }, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
        testsupport::ScopedEnv env(c.variable, c.value);
        testsupport::ScopedEnv offsets("PLUTO5_IOLOGOFF", nullptr);
        // The switches are cached, so they must be read again after the environment has changed
        // and before the machine is built. The offset list is cleared first, because one left in
        // the environment would filter the lines.
        pluto5log::refresh();
        Machine m(c.card, {}, c.mab ? nullptr : &project);
        REQUIRE_PROGRAM(m);
        ASSERT_TRUE(m.booted());
        // Capturing starts after the boot, so what the program itself prints while starting is not
        // compared.
        testing::internal::CaptureStderr();
        c.act(m);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want);
    }
    // A list of offsets prints only those, however many lines.
    testsupport::ScopedEnv env("PLUTO5_IOLOG", "1");
    // The offsets are hexadecimal with or without 0x. The list filters the FPGA wr lines, so 20h
    // loses its one, while the IOW line of a first write still appears.
    testsupport::ScopedEnv offsets("PLUTO5_IOLOGOFF", "21,0x80");
    pluto5log::refresh();
    Machine m(false, {}, &project);
    REQUIRE_PROGRAM(m);
    ASSERT_TRUE(m.booted());
    testing::internal::CaptureStderr();
    m.fpgaWrite(0x20, 0x01);
    m.fpgaWrite(0x21, 0x02);
    m.fpgaWrite(0x80, 0x03);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "[IOW] off=20 val=01\nFPGA wr [21]=02\n[IOW] off=21 val=02\nFPGA wr [80]=03\n[IOW] off=80 val=03\n");

    // The mux-address scheme prints a port's result when it changes for its select value.
    testsupport::ScopedEnv sw("PLUTO5_SWLOG", "1");
    // Switches the write log off, so that the select write below adds no lines of its own to the
    // captured text.
    testsupport::ScopedEnv quiet("PLUTO5_IOLOG", nullptr);
    pluto5log::refresh();
    fpga io;
    FpgaDescriptor d = FpgaDescriptor::pfdDefaults();
    d.input_scheme = 1;
    d.mux_addr_off = 0x30;
    io.useDescriptor(d);
    std::array<uint8_t, 16> matrix{};
    matrix[0] = 0x01;
    io.host_sw = matrix.data();
    testing::internal::CaptureStderr();
    // The second read repeats the same select value and result and prints nothing. After the
    // write, port 1 has a new select value and shows byte 0 as FEh, and port 2 shows the empty
    // byte 1 as FFh, which gives three lines for four reads.
    io.read(0x03);
    io.read(0x03);
    io.write(0x31, 0x02);
    io.read(0x03);
    io.read(0x05);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[SW] muxaddr sel=00 port1 bank=-1 -> ff\n[SW] muxaddr sel=02 port1 bank=0 -> fe\n"
              "[SW] muxaddr sel=02 port2 bank=1 -> ff\n");
    pluto5log::refresh();
}
