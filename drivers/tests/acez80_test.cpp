// ACEVIDEO and the first-generation ACE1 and Proconn drivers on the Z80 board base: their maps,
// the display registers, ROM and VIDROM loading, their own program, wiring, reel table and lines.
#include "drivers/acez80.h"
#include "drivers/tests/testprogram.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Builds a driver through the factory with empty names and no ROM list, so each test supplies its
// own images. The result is null for a system name the factory does not know.
std::unique_ptr<TLeastZ80> make(const char* system, std::vector<std::string>* vid = nullptr)
{
    return makeAceZ80(system, "", "", nullptr, vid);
}

// The map is recognised by its address, not its contents, so a copy of a map would be taken for
// Proconn. For kAce1Map the file is leastz80_ace1.bin. An empty result is caught by the caller.
std::vector<uint8_t> programFor(const Z80BoardMap& map)
{
    const std::string set = &map == &kAceVideoMap ? "acevideo" : &map == &kAce1Map ? "ace1" : "proconn";
    return assembledTestProgram("leastz80_" + set + ".bin");
}

// The address at which the test programs of all three machines are expected to be after 20 steps.
constexpr uint16_t kLoop = 0x0009;

TEST(AceVideoBoard, MapDecodesMemoriesAndDisplayRegisters)
{
    struct Case {
        uint16_t address;
        uint8_t kind;
        bool answers;
    };
    // The rows sit on both sides of the region borders. From 0x6006 to 0x60FF the kind is still
    // registers but nothing answers, which is why kind and answer are checked separately.
    const Case cases[] = {
        {0x0000, SYS1Z80::kRom, true},        {0x1FFF, SYS1Z80::kRom, true},
        {0x2000, SYS1Z80::kRam, true},        {0x20FF, SYS1Z80::kRam, true},
        {0x2100, SYS1Z80::kUnmapped, false},  {0x3FFF, SYS1Z80::kUnmapped, false},
        {0x4000, SYS1Z80::kRam, true},        {0x47FF, SYS1Z80::kRam, true},
        {0x4800, SYS1Z80::kUnmapped, false},  {0x6000, SYS1Z80::kRegisters, true},
        {0x6005, SYS1Z80::kRegisters, true},  {0x6006, SYS1Z80::kRegisters, false},
        {0x60FF, SYS1Z80::kRegisters, false}, {0x6100, SYS1Z80::kUnmapped, false},
        {0xFFFF, SYS1Z80::kUnmapped, false},
    };
    auto d = make("ACEVIDEO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(d->board.kindOf(c.address), c.kind);
        // A negative peek means that nothing answers at the address; an answering address gives
        // its byte, 0 included.
        EXPECT_EQ(d->board.peek(c.address) >= 0, c.answers);
    }
}

TEST(AceVideoBoard, DisplayRegistersHoldFourBits)
{
    TACEVIDEO20 d("", "", nullptr, nullptr);
    SYS1Z80& b = d.board;
    // The upper half of the byte is dropped: 0xA7 is held as 0x07 and 0x3C as 0x0C, and the reads
    // return just those four bits.
    b.write(0x6000, 0xA7);
    b.write(0x6005, 0x3C);
    EXPECT_EQ(d.nib[0], 0x07);
    EXPECT_EQ(d.nib[5], 0x0C);
    EXPECT_EQ(b.read(0x6000), 0x07);
    EXPECT_EQ(b.read(0x6005), 0x0C);
    // Past the six registers the page is unmapped: no latch changes, reads 0xFF, counted.
    b.write(0x6006, 0x05);
    // The array has entries beyond the six registers, so a write that slipped past the limit would
    // show here.
    EXPECT_EQ(d.nib[6], 0);
    EXPECT_EQ(b.read(0x6006), 0xFF);
    EXPECT_EQ(b.unmappedWrites, 1u);
    EXPECT_EQ(b.unmappedReads, 1u);
    // The debugger's write takes the low four bits into register (address AND 7), the driver's
    // peek and poke reach them too.
    d.pokeSpace(0x6003, 0xFE, 0);
    EXPECT_EQ(d.nib[3], 0x0E);
    d.pokeByte(0x6001, 0x19);
    // The driver's poke is cut to four bits as well: 0x19 reads back as 0x09.
    EXPECT_EQ(d.peekByte(0x6001), 0x09);
}

TEST(AceVideoBoard, SpacesOfTheDebuggerView)
{
    TACEVIDEO20 d("", "", nullptr, nullptr);
    d.mem[0x2010] = 0x42;
    d.vidrom[0x1FFF] = 0x99;
    struct Case {
        uint32_t address;
        int space;
        int value;
    };
    // Space 2 counts from the start of the RAM at 0x2000, so offset 0x10 is the byte at 0x2010 and
    // 0x100 is just past its end. Space 9 is the video ROM, which ends at 0x1FFF. Address 0x1FFF
    // reads 0x99 there and 0 in space 0, which shows that the two are separate memories. An
    // unknown space such as 3 gives -1.
    const Case cases[] = {
        {0x2010, 0, 0x42}, {0x2010, 1, 0x42}, {0x10, 2, 0x42},   {0x100, 2, -1},
        {0x1FFF, 9, 0x99}, {0x2000, 9, -1},   {0x1FFF, 0, 0x00}, // no program loaded
        {0x0000, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.peekSpace(c.address, c.space), c.value) << c.address << " space " << c.space;
    // Offset 0x20 in space 2 has to land at 0x2020 of the processor's memory.
    d.pokeSpace(0x20, 0x77, 2);
    EXPECT_EQ(d.mem[0x2020], 0x77);
    d.pokeSpace(0x0100, 0x55, 9);
    EXPECT_EQ(d.vidrom[0x100], 0x55);
    d.pokeSpace(0x0010, 0xC9, 0); // the program memory takes the debugger's patch
    EXPECT_EQ(d.mem[0x10], 0xC9);
}

TEST(AceVideoBoard, VideoRomLoadsInListOrderAndAnOversizedSetIsRefused)
{
    TACEVIDEO20 d("", "", nullptr, nullptr);
    // The images are joined without a gap, so the single byte of the second one follows at offset
    // 2, and the space behind them reads 0xFF.
    ASSERT_TRUE(d.loadVideoRomImages({{1, 2}, {3}}));
    EXPECT_EQ(d.vidrom[0], 1);
    EXPECT_EQ(d.vidrom[2], 3);
    EXPECT_EQ(d.vidrom[3], 0xFF);
    EXPECT_EQ(d.videoRomBytes, 3u);
    // 8192 bytes plus one is the smallest excess. The first image would fit by itself, so the
    // check of byte 0 below proves that the total is tested before anything is copied; otherwise a
    // 7 would be there.
    EXPECT_FALSE(d.loadVideoRomImages({std::vector<uint8_t>(0x2000, 7), {8}}));
    EXPECT_EQ(
        d.romError,
        "the VIDROM images hold 8193 bytes, more than the 8192 bytes of the ACEVIDEO board's video memory");
    EXPECT_EQ(d.vidrom[0], 1); // untouched
}

TEST(AceVideoMachine, SampleFillTakesTheVectorThenRepeatsTheLast)
{
    TACEVIDEO20 d("", "", nullptr, nullptr);
    const BoardWiring w = configureAceZ80(d, {});
    ASSERT_TRUE(w.sound.fill);
    // The buffer starts at 99, a value no fill should produce, so an entry left unwritten would be
    // noticed.
    std::vector<int16_t> out(4, 99);
    w.sound.fill(out.data(), 4); // an empty vector: silence
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0}));
    d.samples = {5, -6, 7};
    out.assign(2, 99);
    w.sound.fill(out.data(), 2);
    EXPECT_EQ(out, (std::vector<int16_t>{5, -6}));
    out.assign(4, 99);
    // One sample is left after the first two were taken. It fills the first place and is then
    // repeated for the other three.
    w.sound.fill(out.data(), 4);
    EXPECT_EQ(out, (std::vector<int16_t>{7, 7, 7, 7}));
    // Three samples were taken although six places were filled from them: repeats are not counted.
    EXPECT_EQ(d.samplesTaken, 3u);
}

TEST(AceZ80Machines, EachMachineRunsItsProgram)
{
    for (const Z80BoardMap* map : {&kAceVideoMap, &kAce1Map, &kProconnMap}) {
        SCOPED_TRACE(map->system);
        const std::vector<uint8_t> program = programFor(*map);
        ASSERT_FALSE(program.empty()) << "the build assembles the Z80 programs";
        auto d = make(map->system);
        // The program has to be in memory before the reset and the steps that run it.
        ASSERT_TRUE(d->loadRomImages({program}));
        d->hard_reset();
        for (int i = 0; i < 20; ++i)
            d->step();
        EXPECT_EQ(d->getPC(), kLoop);
        // The program leaves a 1 in the first byte of the battery-backed RAM and makes one read
        // and one write where nothing is mapped, so a single run exercises the map of each board.
        EXPECT_EQ(d->peekByte(map->nvram.base), 1);
        EXPECT_EQ(d->board.unmappedReads, 1u);
        EXPECT_EQ(d->board.unmappedWrites, 1u);
        // A program larger than the ROM area is refused whole.
        EXPECT_FALSE(d->loadRomImages({std::vector<uint8_t>(map->romSize + 1, 0)}));
        // The refused image is one byte too long and holds zeros; byte 0 must still be the first
        // byte of the program accepted before.
        EXPECT_EQ(d->peekByte(0), program[0]);
    }
}

// One table over the three drivers and their System names.
TEST(AceZ80Machines, WiringOfTheSystems)
{
    struct Case {
        const char* system;
        const char* driver;
        int32_t clock;
        int lamps; // lamps of the lamp model; 0: the classic lamp array instead
        int32_t nvram;
        bool legacy;    // legacy display
        bool alpha;     // alpha display
        bool configure; // reel configuration hook
        bool video;
        bool lines; // status and register lines
        bool fill;
    };
    // ACE1 and SYS1 build the same driver, and so do the three spellings of Proconn. Other
    // spellings are not accepted: the end of the test expects null for "proconn" in lower case.
    const Case cases[] = {
        {"ACEVIDEO", "TACEVIDEO20", 2500000, 40, 256, false, false, false, true, true, true},
        {"ACE1", "TACE1", 4000000, 0, 2048, true, false, true, false, false, false},
        {"SYS1", "TACE1", 4000000, 0, 2048, true, false, true, false, false, false},
        {"Proconn", "TProconn", 3686400, 0, 2048, true, true, false, false, false, false},
        {"ProConn", "TProconn", 3686400, 0, 2048, true, true, false, false, false, false},
        {"PROCONN", "TProconn", 3686400, 0, 2048, true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        auto d = make(c.system);
        ASSERT_NE(d, nullptr);
        const auto& built = *d;
        // Taken through a reference to a polymorphic object, typeid names the class actually
        // built, not the base. The text of name() depends on the compiler and may carry extra
        // characters, so the class name is searched for within it.
        const std::string name = typeid(built).name();
        EXPECT_NE(name.find(c.driver), std::string::npos) << name;
        const BoardWiring w = configureAceZ80(*d, {});
        EXPECT_EQ(w.run.clockRate, c.clock);
        EXPECT_EQ(w.displays.lampCount, c.lamps);
        EXPECT_EQ(w.displays.lamps != nullptr, c.lamps > 0);
        EXPECT_EQ(w.persistence.nvramLength, c.nvram);
        // The wiring must point at the driver's own memory, so that what the host loads or saves
        // there is what the machine uses.
        EXPECT_EQ(w.persistence.nvram, d->nvram());
        EXPECT_EQ(w.displays.ledBlock != nullptr, c.legacy);
        EXPECT_EQ(w.displays.alphaChars != nullptr, c.alpha);
        EXPECT_EQ(bool(w.reels.configure), c.configure);
        EXPECT_EQ(bool(w.status.line), c.lines);
        EXPECT_EQ(bool(w.status.debug), c.lines);
        EXPECT_EQ(bool(w.sound.fill), c.fill);
        EXPECT_EQ(bool(w.run.reset), !c.video); // initPods of the first-generation drivers
        EXPECT_NE(w.outputs.bytes, nullptr);
        EXPECT_TRUE(w.outputs.aux1);
        EXPECT_TRUE(w.run.step);
        ASSERT_TRUE(w.reels.position);
        // None of these systems supplies a step count or a drawing position, so both hooks have to
        // stay empty.
        EXPECT_FALSE(w.reels.steps);
        EXPECT_FALSE(w.reels.drawPosition);
        ASSERT_EQ(w.messages.size(), 1u);
    }
    EXPECT_EQ(make("ACE"), nullptr);
    EXPECT_EQ(make("proconn"), nullptr);
}

TEST(Ace1ClassicReels, ReelConfigurationFillsTheTable)
{
    struct Case {
        int reel, steps, second, flag, opto;
        int wantSteps, from, to;
    };
    // A step count of 0 or below becomes 96, as rows 4 and 5 show. The opto type selects the
    // window: 1 gives 4 to 6, 2 gives 1 to 4, 3 gives 0 to 4, and other values such as 0 and 7
    // give 6 to 8.
    const Case cases[] = {
        {0, 200, 3, 1, 1, 200, 4, 6}, {1, 48, 0, 0, 2, 48, 1, 4}, {2, 96, 0, 0, 3, 96, 0, 4},
        {3, 96, 0, 0, 0, 96, 6, 8},   {4, 0, 0, 0, 7, 96, 6, 8},  {5, -3, 9, 1, 1, 96, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reel);
        // A new driver for each row, so no entry can be left over from the row before.
        TACE1 d("", "", nullptr);
        const BoardWiring w = configureAceZ80(d, {});
        w.reels.configure(c.reel, c.steps, c.second, c.flag != 0, c.opto);
        const TFirstGenZ80::ReelEntry& r = d.reels[static_cast<size_t>(c.reel)];
        EXPECT_EQ(r.steps, c.wantSteps);
        EXPECT_EQ(r.second, c.second);
        EXPECT_EQ(r.flag, c.flag);
        EXPECT_EQ(r.optoType, c.opto);
        EXPECT_EQ(r.fixed, 0);
        EXPECT_TRUE(r.configured);
        EXPECT_EQ(r.optoFrom, c.from);
        EXPECT_EQ(r.optoTo, c.to);
    }
    // Reels outside the table change nothing.
    TACE1 d("", "", nullptr);
    const BoardWiring w = configureAceZ80(d, {});
    // Reel 6 is the first past the table; -1 covers the lower side.
    for (int reel : {6, -1, 100})
        w.reels.configure(reel, 50, 1, true, 1);
    for (const auto& r : d.reels) {
        EXPECT_FALSE(r.configured);
        EXPECT_EQ(r.steps, 0);
    }
}

// The host asks for reels 0-9; the table holds six.
TEST(Ace1ClassicReels, PositionHookAnswersZeroOutsideTheTable)
{
    for (const char* system : {"ACE1", "Proconn"}) {
        SCOPED_TRACE(system);
        auto d = make(system);
        auto* f = dynamic_cast<TFirstGenZ80*>(d.get());
        ASSERT_NE(f, nullptr);
        const BoardWiring w = configureAceZ80(*d, {});
        // Positions start at 10 so that reel 0 differs from the 0 given for reels outside the
        // table: reel 5 answers 15, reel 6 answers 0.
        for (size_t n = 0; n < f->reels.size(); ++n)
            f->reels[n].position = static_cast<int32_t>(10 + n);
        for (int reel = -2; reel < 12; ++reel)
            EXPECT_EQ(w.reels.position(reel), reel >= 0 && reel < 6 ? 10 + reel : 0) << reel;
    }
}

TEST(ProconnClassicDevices, InitPodsClearsTheDeviceState)
{
    for (const char* system : {"ACE1", "Proconn"}) {
        SCOPED_TRACE(system);
        auto d = make(system);
        auto* f = dynamic_cast<TFirstGenZ80*>(d.get());
        const BoardWiring w = configureAceZ80(*d, {});
        // Everything the reset should clear is first given a nonzero value, since a new driver
        // could hold zeros already.
        f->lampArray.fill(1);
        f->legacyDisplay.fill(0x7F);
        f->outputBits.fill(0xAA);
        f->auxPort = 0x1234;
        f->reels[2].position = 40;
        f->reels[2].steps = 96;
        f->mem[f->map->nvram.base] = 0x5A; // the NVRAM is no device
        // Only the Proconn driver has this display; for ACE1 the cast gives null and the step is
        // left out.
        if (auto* p = dynamic_cast<TProconn*>(f))
            p->alphaDisplay.fill('A');
        w.run.reset();
        EXPECT_EQ(f->lampArray, (std::array<uint8_t, 640>{}));
        EXPECT_EQ(f->legacyDisplay, (std::array<uint8_t, 40>{}));
        EXPECT_EQ(f->outputBits, (std::array<uint8_t, 2>{}));
        EXPECT_EQ(f->auxPort, 0);
        EXPECT_EQ(w.outputs.aux1(), 0u);
        EXPECT_EQ(f->reels[2].position, 0);
        EXPECT_EQ(f->reels[2].steps, 96); // the configuration stays
        EXPECT_EQ(f->mem[f->map->nvram.base], 0x5A);
        if (auto* p = dynamic_cast<TProconn*>(f))
            EXPECT_EQ(p->alphaDisplay, (std::array<uint8_t, 16>{}));
    }
}

TEST(AceVideoMachine, StatusAndRegisterLines)
{
    TACEVIDEO20 d("", "", nullptr, nullptr);
    const BoardWiring w = configureAceZ80(d, {});
    // Searching backwards from position 0 can match at the start alone, so a result of 0 means
    // that the line begins with this text.
    EXPECT_EQ(w.status.debug().rfind("t=0.00s PC=0000 ", 0), 0u);
    Z80_Regs& r = d.board.regs;
    r.PC = 0x1234;
    r.SP = 0x47F0;
    r.AF = 0xA1B2;
    r.BC = 0xC3D4;
    r.DE = 0xE5F6;
    r.HL = 0x0718;
    r.IFF1 = 1;
    r.IM = 1;
    // 3750000 cycles at 2500000 per second print as t=1.50s.
    d.cycles64 = 2500000 * 3 / 2;
    d.board.unmappedReads = 4;
    d.board.unmappedWrites = 5;
    // The eight entries become 1, 3, 5 and so on up to F, which the status line shows as the
    // digits 13579BDF.
    for (uint8_t i = 0; i < 8; ++i)
        d.nib[i] = static_cast<uint8_t>(i * 2 + 1) & 0x0F;
    // Before any colour is drawn the line ends with "colours".
    EXPECT_EQ(w.status.debug(),
              "t=1.50s PC=1234 SP=47F0 IFF=1 IM=1 | irq req=0 taken=0 outs=0 | col=0 vbl=0 frames=0 | tone "
              "period=0 chg=0 | meters=000 counted 0 0 0 0 0 | triac=00 | nib 13579BDF | unmapped r/w=4/5 | "
              "reload other=0 | colours");
    // The accumulator and flags are printed as separate bytes, followed by BC, DE, HL and SP. The
    // digits of SP are in upper case and the rest in lower case.
    EXPECT_EQ(w.status.line(), "a1 b2 c3d4 e5f6 0718 47F0");
    // Drawn colours follow in value order; a list past any fixed buffer is kept whole.
    d.colourUse[0x1F] = 3;
    // Set after the higher colour, yet expected before it: the list follows the colour value, and
    // unused colours are left out.
    d.colourUse[0x02] = 12;
    std::string line = w.status.debug();
    EXPECT_TRUE(line.ends_with("| colours 2:12 1F:3")) << line;
    for (auto& n : d.colourUse)
        n = 4000000000u;
    line = w.status.debug();
    EXPECT_GT(line.size(), 700u);
    EXPECT_TRUE(line.ends_with(" FE:4000000000 FF:4000000000")) << line;
}

TEST(AceVideoMachine, FrameIsBlackAndShown)
{
    TACEVIDEO20 d("", "", nullptr, nullptr);
    // Nothing has been stepped yet, so the serial must be nonzero from construction on.
    EXPECT_NE(d.frameSerial, 0u); // the host shows it
    const uint32_t* f = d.videoFrame();
    EXPECT_EQ(f[0], 0xFF000000u);
    // Together with the check before it, this covers the first and the last pixel of the frame.
    EXPECT_EQ(f[TACEVIDEO20::kFrameWidth * TACEVIDEO20::kFrameHeight - 1], 0xFF000000u);
}

} // namespace
