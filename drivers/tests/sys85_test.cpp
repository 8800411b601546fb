// The SYS85 machine built by its configure function: our own program assembled at build time run
// through the host's calling interface, then the exact-address map, the 8279 and the step.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/diagswitch.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/bfm6809rig.h"
#include "drivers/tests/effectprobe.h"
#include "drivers/tsys85.h"
#include "tools/asm6809.h"

namespace {

// Returns an empty image when the program was not built, and callers then skip. Under CI the
// failure recorded here still counts against the calling test.
std::vector<uint8_t> programImage()
{
#ifdef ZENDRY_TEST_PROGRAMS
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/sys85prog.bin", std::ios::binary);
    std::vector<uint8_t> im{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    std::vector<uint8_t> im;
#endif
    if (im.empty() && testsupport::underCi())
        ADD_FAILURE() << "sys85prog.bin was not assembled";
    return im;
}

// The stand-by program for tests that drive the board directly. The loop at six gives the
// processor steady bus reads and is entered by setting the program counter from its symbol. The
// handlers only count into RAM, so an interrupt taken in passing disturbs nothing but $0100 and
// $0101.
constexpr const char* kIdle = R"(
        org $8000
start   lds #$1F00
idle    bra idle
six     lda $1000
        bra six
irq     inc $0100
        rti
firq    inc $0101
        rti
        org $FFF6
        fdb firq
        fdb irq
        org $FFFE
        fdb start
)";

// With no image the rig runs kIdle. The effects object is borrowed, so it must outlive the rig;
// declare it first.
struct Sys85Rig : Bfm6809Rig<TSYS85_20> {
    explicit Sys85Rig(std::vector<uint8_t> image = {}, int irqOption = 0,
                      Z20CabinetEffects* effects = nullptr)
    {
        Sys85Options o;
        o.effects = effects;
        o.switchMatrix = matrix.data();
        o.dip1 = 0x0F;
        o.dip2 = 0x30;
        o.print = false;
        // Only tag 159 is answered from the test, and other tags keep their default. The option is
        // captured by value because the function can be called after the constructor has returned.
        o.layoutTag = [irqOption](int tag, int fallback) { return tag == 159 ? irqOption : fallback; };
        o.reels.assign(6, Z20LayoutReel{true, 1, 96, 12});
        w = configureSys85(*d, o);
        start(std::move(image), kIdle, 0x4000);
    }
};

TEST(Sys85Program, BootsCountsIrqsAndDrivesTheBoard)
{
    const std::vector<uint8_t> image = programImage();
    if (image.empty())
        GTEST_SKIP() << "sys85prog.bin not built";
    Sys85Rig rig(image);
    rig.matrix[0] = 0x81;
    rig.matrix[4] = 0x10;
    rig.run(1000000);
    const auto& ram = rig.d->ram;
    EXPECT_EQ(ram[0x40], 1);
    // The timer interrupts every 1,024 cycles, and 1,000,000 / 1,024 is about 977.
    EXPECT_NEAR(ram[0x10] * 256 + ram[0x11], 977, 3);
    EXPECT_EQ(rig.d->watchdogResets, 0u);
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(n)].state, 1);
        EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(n)].level, 255);
        EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(8 + n)].state, 1);
        // Level 60 is the dim level a lamp gets when its display bits alternate; steady bits give
        // 255.
        EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(8 + n)].level, 60);
    }
    EXPECT_EQ(rig.d->lamps.lamp[16].state, 0);
    EXPECT_GT(rig.d->lampWrites, 0u);
    EXPECT_EQ(ram[0x20], 1);
    EXPECT_EQ(rig.d->reels.optos & 1u, 1u);
    // Rows 0 to 4 are the switch matrix inverted, so 0x81 reads 0x7E and 0x10 reads 0xEF. Row 6 is
    // dip2 inverted and row 7 dip1 inverted. Row 5 carries the optos, which depend on where the
    // reels stopped, so it is compared with itself here and its bit 0 is checked below.
    const std::array<uint8_t, 8> rows = {0x7E, 0xFF, 0xFF, 0xFF, 0xEF, ram[0x35], 0xCF, 0xF0};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ram[0x30 + i], rows[i]);
    }
    EXPECT_EQ(ram[0x35] & 1, 1); // the reel optos
    expectAlphaShows(rig.d->alpha, TSYS85_20::kFlashPeriod, "S85");
    EXPECT_EQ(rig.d->unmappedReads + rig.d->unmappedWrites, 0u);
}

TEST(Sys85Program, WatchdogResetsAfterTenThousandCycles)
{
    const std::vector<uint8_t> image = programImage();
    if (image.empty())
        GTEST_SKIP() << "sys85prog.bin not built";
    Sys85Rig rig(image);
    rig.run(50000);
    // This byte tells the running program to stop kicking the watchdog.
    rig.d->ram[0x50] = 1;
    const uint32_t from = rig.d->Total_cycles;
    // The unsigned difference stays right if the 32-bit cycle count wraps, and the limit ends the
    // loop should no reset come.
    while (rig.d->watchdogResets == 0 && rig.d->Total_cycles - from < 100000)
        rig.w.run.step();
    EXPECT_EQ(rig.d->watchdogResets, 1u);
    EXPECT_GE(rig.d->Total_cycles - from, 9000u); // after the last kick, at most 1,024 earlier
    EXPECT_LE(rig.d->Total_cycles - from, 10100u);
    rig.run(20000);
    // The program counts its boots in this byte. Reaching 2 shows both that it started again and
    // that RAM kept its contents through the watchdog reset.
    EXPECT_EQ(rig.d->ram[0x40], 2);
}

TEST(Sys85Program, NeverKickedIsNeverReset)
{
    Sys85Rig rig;
    rig.d->board.cc |= mc6809::CC_I;
    // The watchdog waits for a first kick before it runs. The idle program gives none, so twenty
    // times the period passes without a reset.
    rig.run(200000);
    EXPECT_EQ(rig.d->watchdogResets, 0u);
}

TEST(Sys85Map, IrqOptionAndUnmapped)
{
    // A 0xC000-byte image is aligned to the top of the address space and starts at 0x4000, so
    // 0x6000 is ROM unless the option overlays it.
    std::vector<uint8_t> image(0xC000, 0x33);
    for (int option : {0, 1, -5}) {
        SCOPED_TRACE(option);
        Sys85Rig rig(image, option);
        TSYS85_20& d = *rig.d;
        // Any non-zero option, negative ones included, puts 0x5A at this one address; the next
        // byte is still ROM.
        EXPECT_EQ(d.readMemory(0x6000), option ? 0x5A : 0x33);
        EXPECT_EQ(d.readMemory(0x6001), 0x33);
    }
    struct Case {
        const char* name;
        bool write;
        uint16_t address;
        uint32_t reads, writes;
    };
    // Reads and writes are decoded apart: 0x2000 accepts a write but a read of it is unmapped. A
    // write to ROM is dropped without being counted, and an unmapped read gives 0.
    constexpr Case kCases[] = {{"0x5000 write", true, 0x5000, 0, 1}, {"0x2001 read", false, 0x2001, 1, 0},
                               {"0x2000 read", false, 0x2000, 1, 0}, {"0x2000 write", true, 0x2000, 0, 0},
                               {"0x3404 read", false, 0x3404, 1, 0}, {"0x9000 write", true, 0x9000, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Sys85Rig rig;
        if (c.write)
            rig.d->writeMemory(c.address, 0x11);
        else
            EXPECT_EQ(rig.d->readMemory(c.address), 0);
        EXPECT_EQ(rig.d->unmappedReads, c.reads);
        EXPECT_EQ(rig.d->unmappedWrites, c.writes);
    }
}

TEST(Sys85Map, Kdc8279)
{
    Sys85Rig rig;
    TSYS85_20& d = *rig.d;
    rig.matrix = {0x01, 0x02, 0x04, 0x08, 0x10};
    d.reels.optos = 0x05;
    d.writeMemory(0x2A01, 0x50); // sensor row 0, auto-increment
    // Ten reads over eight rows, so the last two show the row counter wrapping to rows 0 and 1.
    // The optos in row 5 are not inverted, unlike the switches and DIPs.
    const std::array<uint8_t, 10> expected = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0x05, 0xCF, 0xF0, 0xFE, 0xFD};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.readMemory(0x2A00), expected[i]);
    }
    EXPECT_EQ(d.kdcReads, 10u);
    // Display RAM with auto-increment, read back, then cleared by 0xC1 only.
    d.writeMemory(0x2A01, 0x90);
    for (uint8_t v : {0x11, 0x22, 0x33})
        d.writeMemory(0x2A00, v);
    d.writeMemory(0x2A01, 0x70); // read display RAM from 0, auto-increment
    EXPECT_EQ(d.readMemory(0x2A00), 0x11);
    EXPECT_EQ(d.readMemory(0x2A00), 0x22);
    // A clear command without its low bit leaves the display RAM as it was.
    d.writeMemory(0x2A01, 0xC2);
    EXPECT_EQ(d.kdc.ram[0], 0x11);
    d.writeMemory(0x2A01, 0xC1);
    EXPECT_EQ(d.kdc.ram[0], 0);
    EXPECT_EQ(d.kdc.ram[2], 0);
    // Two reads had moved the address to 2, so 0 here shows that the clear also rewinds it.
    EXPECT_EQ(d.kdc.addr, 0);
}

TEST(Sys85Map, LampFilterThroughTheDisplayRam)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t state;
        int32_t level;
    };
    // A lamp needs two writes in a row with its bit set to come fully on. One alone leaves it
    // dark, so brief noise does not show, and a bit that keeps changing gives the dim level.
    const Case kCases[] = {{"once: off", {0xFF}, 0, 0},
                           {"twice: on", {0xFF, 0xFF}, 1, 255},
                           {"alternating: dim", {0xFF, 0x00, 0xFF, 0x00}, 1, 60}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Sys85Rig rig;
        // Command 0x80 selects cell 0 without auto-increment, so successive bytes hit the same
        // eight lamps. With auto-increment they would spread over different cells and the filter
        // would see one write each.
        rig.d->writeMemory(0x2A01, 0x80);
        for (uint8_t b : c.bytes)
            rig.d->writeMemory(0x2A00, b);
        for (int n = 0; n < 8; ++n) {
            EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(n)].state, c.state);
            if (c.state)
                EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(n)].level, c.level);
        }
    }
}

TEST(Sys85Map, InhibitsTriacsAndSerialDisplay)
{
    Sys85Rig rig;
    TSYS85_20& d = *rig.d;
    d.writeMemory(0x2400, 0x07);
    for (int n = 256; n < 259; ++n)
        EXPECT_EQ(d.lamps.lamp[static_cast<size_t>(n)].state, 1);
    EXPECT_EQ(d.inhibits, 7);
    d.writeMemory(0x2400, 0x00);
    for (int n = 256; n < 259; ++n)
        EXPECT_EQ(d.lamps.lamp[static_cast<size_t>(n)].state, 0);
    // Triacs follow port A (active low) while enabled.
    d.writeMemory(0x3200, 7);
    // Bit 6 of register 7 makes port A an output, which the triac writes below depend on; the low
    // six bits mute the tones and noise.
    d.writeMemory(0x3000, 0x7F);
    d.writeMemory(0x3200, 14);
    // 0xFA inverted in its low nibble is 0x05, triacs 0 and 2. The value waits in the port while
    // the triacs are disabled and takes effect when 0x2800 is written with 1.
    d.writeMemory(0x3000, 0xFA);
    EXPECT_EQ(d.triacBank.value, 0);
    d.writeMemory(0x2800, 1);
    EXPECT_EQ(d.triacBank.value, 0x05);
    EXPECT_EQ(d.triac.value, 0x05);
    d.writeMemory(0x3000, 0xF7);
    EXPECT_EQ(d.triacBank.value, 0x08);
    d.writeMemory(0x2800, 0);
    EXPECT_EQ(d.triacBank.value, 0);
    d.writeMemory(0x3000, 0xF0);
    EXPECT_EQ(d.triacBank.value, 0);
    // Eight clocked 1 bits reach the display as 0xFF: the same as the byte written whole.
    Z20BfmAlpha expected = d.alpha;
    expected.enabled = 1;
    expected.writeData(0xFF);
    d.writeMemory(0x2400, 0x20);
    for (int i = 0; i < 8; ++i) {
        // Bit 7 rises and falls once per round while bit 5 stays set, clocking one bit into the
        // display. After eight the bit count is back at 0.
        d.writeMemory(0x2400, 0xA0);
        d.writeMemory(0x2400, 0x20);
    }
    EXPECT_EQ(d.alpha.shift, 0xFF);
    EXPECT_EQ(d.alpha.bits, 0);
    EXPECT_EQ(d.alpha.cells, expected.cells);
}

TEST(Sys85Step, InterruptSources)
{
    Sys85Rig rig;
    TSYS85_20& d = *rig.d;
    // A FIRQ request is consumed while masked.
    d.board.cc |= mc6809::CC_F | mc6809::CC_I;
    d.writeMemory(0x2600, 0x01);
    // The request lasts for a single step. Masked at that moment, it is lost and does not fire
    // once the mask is lifted.
    EXPECT_EQ(d.firqReq, 1);
    rig.w.run.step();
    EXPECT_EQ(d.firqReq, 0);
    EXPECT_EQ(d.firqTaken, 0u);
    // The ACIA's interrupt holds the IRQ line with the timer request clear.
    d.acia.sr |= 0x80;
    d.irqReq = 0;
    d.board.cc &= static_cast<uint8_t>(~(mc6809::CC_I | mc6809::CC_F));
    const uint32_t taken = d.irqTaken;
    rig.w.run.step();
    EXPECT_EQ(d.irqTaken, taken + 1);
    EXPECT_EQ(d.readMemory(0x2E00), 2);
    d.irqReq = 1;
    // With both sources pending the timer's code, 1, is read instead of the ACIA's 2.
    EXPECT_EQ(d.readMemory(0x2E00), 1);
}

TEST(Sys85Step, AyRunsEveryCycle)
{
    Sys85Rig rig;
    TSYS85_20& d = *rig.d;
    d.board.pc = static_cast<uint16_t>(rig.r.symbols.at("six"));
    // Interrupts are masked so that the processor stays in the loop.
    d.board.cc |= mc6809::CC_I | mc6809::CC_F;
    // Tone A at the shortest period flips its output on a fixed count of clocks: the same
    // count of instructions moves it the same way as that many single steps of the chip.
    d.writeMemory(0x3200, 0);
    d.writeMemory(0x3000, 1);
    d.writeMemory(0x3200, 7);
    d.writeMemory(0x3000, 0x3E);
    d.writeMemory(0x3200, 8);
    d.writeMemory(0x3000, 15);
    // The copy is taken after the registers are set, so both chips start from the same counters.
    // step() returns the cycles it used, and stepping the copy that many times must bring it to
    // the same state.
    Z20Ay8913 twin = d.ay;
    int64_t cycles = 0;
    for (int i = 0; i < 100; ++i)
        cycles += rig.d->step();
    for (int64_t k = 0; k < cycles; ++k)
        twin.step();
    EXPECT_EQ(d.ay.level, twin.level);
    EXPECT_EQ(d.ay.ch[0].counter, twin.ch[0].counter);
    EXPECT_EQ(d.ay.noiseCount, twin.noiseCount);
}

TEST(Sys85Load, TopAlignedMissingSkippedAndRenderFillsTheRequest)
{
    Sys85Rig rig;
    TSYS85_20& d = *rig.d;
    const std::string dir = testing::TempDir();
    const std::string a = dir + "s85_a.bin";
    std::ofstream(a, std::ios::binary) << std::string(0x4000, 'A');
    // A missing file takes up no room: the one present still ends at the top of memory, its 0x4000
    // bytes starting at 0xC000, and the return value counts only what was loaded.
    EXPECT_EQ(d.loadRoms({dir + "missing.bin", a}), 0x4000u);
    EXPECT_EQ(d.romLoaded, 0x4000u);
    EXPECT_EQ(d.rom[0xC000], 'A');
    EXPECT_EQ(d.rom[0xBFFF], 0);
    EXPECT_EQ(d.peekByte(0xC000), 'A');
    d.pokeByte(0xC000, 1);
    // A poke into ROM is ignored.
    EXPECT_EQ(d.rom[0xC000], 'A');
    rig.run(50000);
    std::vector<int16_t> out(5000, 0x7777);
    d.renderSound(out.data(), static_cast<int>(out.size()));
    int stale = 0;
    for (int16_t s : out)
        stale += s == 0x7777;
    EXPECT_EQ(stale, 0);
}

} // namespace

// The cabinet hears the board: triacs switching on and off, and a meter counting its pulse and
// being released, each start the effect the layout assigned (seen as the file they ask for).
TEST(Sys85Effects, TriacsAndMetersPlayTheirAssignedSounds)
{
    EffectProbe probe;
    Z20CabinetEffects& fx = probe.fx;
    // asked[n] counts the requests for sample n's file, so an unchanged count means no new sound
    // was started.
    const auto& asked = probe.asked;
    // The pairs are the sounds for switching on and off, numbered from 1 with 0 for none; sound n
    // is sample n - 1.
    fx.triacFx[0] = {1, 0};   // "Motor On" (sample 0, looping), no off sound
    fx.triacFx[2] = {2, 3};   // "Solenoid On" (sample 1), "Solenoid Off" (sample 2)
    fx.meterFx[1] = {13, 14}; // counted: "Meter" (sample 12); released: "Relay On" (sample 13)
    Sys85Rig rig({}, 0, &fx);
    TSYS85_20& d = *rig.d;

    d.writeMemory(0x3200, 7);
    d.writeMemory(0x3000, 0x7F);
    d.writeMemory(0x3200, 14);
    d.writeMemory(0x3000, 0xFA); // triacs 0 and 2, active low
    d.writeMemory(0x2800, 1);
    ASSERT_EQ(d.triacBank.value, 0x05);
    EXPECT_EQ(asked[0], 1);
    EXPECT_EQ(asked[1], 1);
    EXPECT_EQ(asked[2], 0);
    d.writeMemory(0x3000, 0xFE); // triac 2 off
    EXPECT_EQ(asked[2], 1);
    // Triac 0 stayed on throughout this write. Only a change of state starts a sound, so rewriting
    // the port does not repeat the effect.
    EXPECT_EQ(asked[1], 1);
    d.writeMemory(0x2800, 0); // triac 0 off: its motor has no off sound
    EXPECT_EQ(d.triacBank.value, 0);
    EXPECT_EQ(asked[0], 1);
    EXPECT_EQ(asked[2], 1);

    // Without the group nothing new is asked for.
    fx.meterTriacEffects = false;
    d.writeMemory(0x2800, 1);
    EXPECT_EQ(asked[0], 1);
    d.writeMemory(0x2800, 0);
    // The group comes back on only after the triac is off again, so that neither edge is heard.
    fx.meterTriacEffects = true;

    d.writeMemory(0x2600, 0x02);
    // The meter has to stay energised for a while before its pulse is counted, and the counted
    // sound belongs to that moment rather than to the write. The release sound follows its write
    // at once.
    rig.run(100000);
    EXPECT_EQ(d.meterBank.counted[1], 1u);
    EXPECT_EQ(asked[12], 1);
    EXPECT_EQ(asked[13], 0);
    d.writeMemory(0x2600, 0x00);
    EXPECT_EQ(asked[13], 1);
    EXPECT_EQ(asked[12], 1);
}
