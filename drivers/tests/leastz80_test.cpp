// The Z80 board base and the seven early Z80 machines on it: the maps, the unmapped bus, the bus
// watch, ROM loading, the machines' own program, their hooks and their lines.
#include "base/buswatch.h"
#include "drivers/leastz80.h"
#include "drivers/tests/testprogram.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a fresh board on each call, so counters and memory from one case cannot reach the next.
std::unique_ptr<TLeastZ80> make(const char* system)
{
    return makeLeastZ80(system, "", "", nullptr);
}

// The program built for the board's NVRAM address.
std::vector<uint8_t> programFor(const Z80BoardMap& map)
{
    // The map is recognised by its address, not its contents. Callers must pass the global map
    // itself; a copy of the SUMMITVIDEO map would get the "top" program.
    const std::string set = &map == &kSummitVidMap ? "summit" : &map == &kMarianVidMap ? "marian" : "top";
    return assembledTestProgram("leastz80_" + set + ".bin");
}

constexpr uint16_t kLoop = 0x0009; // the program's loop

TEST(LeastZ80Board, MapsDecodeRomRamAndNothingElse)
{
    struct Case {
        const char* system;
        uint16_t address;
        uint8_t kind;
    };
    // Most cases sit on either side of a boundary. On SUMMITVIDEO, 0x17FF is the last ROM byte and
    // 0x1800 is already unmapped, while 0x4000 decodes as ROM again.
    const Case cases[] = {
        {"MMM", 0x0000, SYS1Z80::kRom},
        {"MMM", 0x7FFF, SYS1Z80::kRom},
        {"MMM", 0x8000, SYS1Z80::kRam},
        {"MMM", 0xFFFF, SYS1Z80::kRam},
        {"INDER", 0x8000, SYS1Z80::kUnmapped},
        {"INDER", 0xF7FF, SYS1Z80::kUnmapped},
        {"INDER", 0xF800, SYS1Z80::kRam},
        {"WHITTAKER", 0xF800, SYS1Z80::kRam},
        {"TRIDENT", 0x9000, SYS1Z80::kUnmapped},
        {"CLEARTONE", 0xFEFF, SYS1Z80::kUnmapped},
        {"CLEARTONE", 0xFF00, SYS1Z80::kRam},
        {"SUMMITVIDEO", 0x17FF, SYS1Z80::kRom},
        {"SUMMITVIDEO", 0x1800, SYS1Z80::kUnmapped},
        {"SUMMITVIDEO", 0x2400, SYS1Z80::kUnmapped},
        {"SUMMITVIDEO", 0x2BFF, SYS1Z80::kRam},
        {"SUMMITVIDEO", 0x31FF, SYS1Z80::kRam},
        {"SUMMITVIDEO", 0x3200, SYS1Z80::kUnmapped},
        {"SUMMITVIDEO", 0x4000, SYS1Z80::kRom}, // repeats
        {"SUMMITVIDEO", 0xF000, SYS1Z80::kRam},
        {"MARIANVIDEO", 0x2FFF, SYS1Z80::kRom},
        {"MARIANVIDEO", 0x3000, SYS1Z80::kUnmapped},
        {"MARIANVIDEO", 0x4800, SYS1Z80::kUnmapped},
        {"MARIANVIDEO", 0x5FFF, SYS1Z80::kRam},
        {"MARIANVIDEO", 0x8FFF, SYS1Z80::kRam},
        {"MARIANVIDEO", 0xA0FF, SYS1Z80::kRam},
        {"MARIANVIDEO", 0xA100, SYS1Z80::kUnmapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.address));
        auto d = make(c.system);
        EXPECT_EQ(d->board.kindOf(c.address), c.kind);
        // A peek gives a negative number exactly where nothing is mapped, so a debugger view can
        // tell a hole from a byte of 0xFF.
        EXPECT_EQ(d->board.peek(c.address) < 0, c.kind == SYS1Z80::kUnmapped);
    }
}

TEST(LeastZ80Board, UnmappedReadsFFIgnoresWritesAndCounts)
{
    for (const Z80BoardMap* map : kLeastZ80Maps) {
        SCOPED_TRACE(map->system);
        auto d = make(map->system);
        SYS1Z80& b = d->board;
        // Two bytes are enough: the 0x34 at address 1 is what the ROM write below must leave
        // alone.
        ASSERT_TRUE(d->loadRomImages({{0x12, 0x34}}));
        const uint16_t ram = map->ram[0].base;
        // Zero stands for no hole, which works because address 0 is ROM on these boards. A ROM
        // area larger than 0x7FFF bytes, as on MMM, already covers the probe address 0x7FF0.
        const uint16_t hole = 0x7FFF < map->romSize ? 0 : 0x7FF0; // MMM decodes every address
        b.write(ram, 0x5A);
        EXPECT_EQ(b.read(ram), 0x5A);
        b.write(0x0001, 0x99); // ROM keeps its byte
        EXPECT_EQ(b.read(0x0001), 0x34);
        // A write to ROM has its own counter and does not count as unmapped, which is why
        // unmappedWrites is still 1 after the port write below.
        EXPECT_EQ(b.romWrites, 1u);
        // Ports share the unmapped counters with memory. Together with the two reads and one write
        // of the hole, they make the totals of 3 and 2 further down.
        EXPECT_EQ(b.in(0x1234), 0xFF);
        b.out(0x1234, 1);
        EXPECT_EQ(b.unmappedReads, 1u);
        EXPECT_EQ(b.unmappedWrites, 1u);
        if (hole) {
            EXPECT_EQ(b.read(hole), 0xFF);
            b.write(hole, 0x00);
            EXPECT_EQ(b.read(hole), 0xFF);
            EXPECT_EQ(b.unmappedReads, 3u);
            EXPECT_EQ(b.unmappedWrites, 2u);
            EXPECT_EQ(b.lastUnmappedRead, hole);
            EXPECT_EQ(b.lastUnmappedWrite, hole);
        }
        // Nothing interrupts the processor.
        EXPECT_EQ(b.pendingInterrupt(), -1);
    }
}

// One reported access, reduced to the fields compared here. The defaulted comparison covers every
// field, so a new one must also be filled in by the callback and in the expected list.
struct Z80WatchedAccess {
    int cpu;
    bool write;
    uint32_t address, value;
    bool port;
    bool operator==(const Z80WatchedAccess&) const = default;
};
// The callback is a plain function with no context argument, so the record has to be global and
// the test clears it before use.
std::vector<Z80WatchedAccess> z80Watched;
// The two unnamed arguments are not recorded, so a change in them would go unnoticed by this test.
void z80Watch(int cpu, bool write, int, uint32_t address, uint32_t value, uint32_t, bool port)
{
    z80Watched.push_back({cpu, write, address, value, port});
}

TEST(LeastZ80Board, EveryAccessReportsToTheBusWatch)
{
    auto d = make("TRIDENT");
    ASSERT_TRUE(d->loadRomImages({{0x77}}));
    z80Watched.clear();
    // The watch is global state shared with the other tests in the program. It is set only after
    // the last ASSERT, so a failed load cannot leave it switched on.
    vorn::busWatch.callback = &z80Watch;
    vorn::busWatch.readWatch[0] = 1;
    vorn::busWatch.writeWatch[0] = 1;
    SYS1Z80& b = d->board;
    b.read(0x0000);
    b.write(0xF800, 3);
    b.write(0x0000, 4);
    // Accesses that have no effect are reported as well: the dropped ROM write shows its value 4,
    // and the unmapped read shows the 0xFF that the processor gets.
    b.read(0x9000);
    b.write(0x9000, 5);
    b.in(0x20);
    b.out(0x21, 6);
    // Switching off again keeps later tests unwatched. The read that follows must add no eighth
    // entry to the seven expected.
    vorn::busWatch.readWatch[0] = 0;
    vorn::busWatch.writeWatch[0] = 0;
    vorn::busWatch.callback = nullptr;
    b.read(0x0000); // unwatched
    const std::vector<Z80WatchedAccess> expected = {
        {0, false, 0x0000, 0x77, false}, {0, true, 0xF800, 3, false}, {0, true, 0x0000, 4, false},
        {0, false, 0x9000, 0xFF, false}, {0, true, 0x9000, 5, false}, {0, false, 0x20, 0xFF, true},
        {0, true, 0x21, 6, true},
    };
    EXPECT_EQ(z80Watched, expected);
}

TEST(LeastZ80Board, RomFilesLoadInListOrderAndASetTooLargeFails)
{
    auto d = make("SUMMITVIDEO");
    // The three images fill the area exactly: 2 + 1 + 0x17FD bytes are 0x1800, so the last 9 lands
    // on the final ROM byte.
    ASSERT_TRUE(d->loadRomImages({{1, 2}, {3}, std::vector<uint8_t>(0x1800 - 3, 9)}));
    EXPECT_EQ(d->peekByte(0), 1);
    EXPECT_EQ(d->peekByte(2), 3);
    EXPECT_EQ(d->peekByte(0x17FF), 9);
    EXPECT_EQ(d->romBytes, 0x1800u);

    // One byte plus 0x1800 is 6145, one too many. The size of the whole set is checked before
    // anything is copied, so the 5 must not appear at address 0.
    EXPECT_FALSE(d->loadRomImages({{5}, std::vector<uint8_t>(0x1800, 0)}));
    EXPECT_EQ(d->romError,
              "the ROM images hold 6145 bytes, more than the 6144 bytes of the SUMMITVIDEO board's "
              "ROM area");
    EXPECT_EQ(d->peekByte(0), 1); // the ROM area is untouched

    // A shorter set leaves the rest of the area erased.
    ASSERT_TRUE(d->loadRomImages({{8}}));
    EXPECT_EQ(d->peekByte(1), 0xFF);
}

TEST(LeastZ80Board, EachMachineRunsItsProgram)
{
    for (const Z80BoardMap* map : kLeastZ80Maps) {
        SCOPED_TRACE(map->system);
        const std::vector<uint8_t> program = programFor(*map);
        ASSERT_FALSE(program.empty()) << "the build assembles the least Z80 programs";
        auto d = make(map->system);
        ASSERT_TRUE(d->loadRomImages({program}));
        d->hard_reset();
        // At most nine bytes of program lie between the start at 0 and the loop at 0x0009, so
        // twenty steps reach the loop and go round it several times.
        for (int i = 0; i < 20; ++i)
            d->step();
        // The counter lies in each board's own RAM, hence the three addresses. It must stay at 1
        // while the loop runs.
        const uint16_t counter = map == &kSummitVidMap ? 0x3000 : map == &kMarianVidMap ? 0xA000 : 0xFF00;
        EXPECT_EQ(d->getPC(), kLoop);
        EXPECT_EQ(d->peekByte(counter), 1);
        EXPECT_EQ(d->board.unmappedReads, 1u);
        EXPECT_EQ(d->board.unmappedWrites, 1u);
        // The two cycle counts are kept separately, and stepping must advance both by the same
        // amount.
        EXPECT_EQ(d->Total_cycles, d->cycles64);
        char text[64];
        // The return value is the instruction's length in bytes, 2 for a relative jump.
        EXPECT_EQ(d->disassemble(kLoop, text, sizeof text), 2);
        EXPECT_NE(std::string(text).find("jr"), std::string::npos) << text;
    }
}

TEST(LeastZ80Machines, WiringOfTheSevenSystems)
{
    // What each board offers the host. A false flag or a zero size means that the wiring leaves
    // that entry empty, and the test checks the absence as strictly as the presence.
    struct Case {
        const char* system;
        int32_t clock;
        int lamps;
        int32_t nvram;
        bool flags;
        bool line;       // a register line
        bool aux;        // aux port word
        bool outputBits; // output-bits block
        bool ledSources; // LED digit words, digit bytes, segment levels, driven flags and values
        bool legacy;     // first-generation display block
        bool fill;       // sound fill
        int videoWidth;  // 0: no video
    };
    const Case cases[] = {
        {"MMM", 2500000, 64, 256, true, true, true, false, true, false, true, 0},
        {"INDER", 3680000, 64, 256, true, true, false, true, true, false, true, 0},
        {"WHITTAKER", 2000000, 10, 0, false, true, true, false, false, false, true, 0},
        {"TRIDENT", 4000000, 80, 2048, false, true, true, false, false, true, true, 0},
        {"CLEARTONE", 2000000, 96, 256, false, true, true, false, false, true, true, 0},
        {"SUMMITVIDEO", 4000000, 32, 512, false, false, true, true, false, true, false, 240},
        {"MARIANVIDEO", 3000000, 128, 256, false, false, true, true, false, true, true, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        auto d = make(c.system);
        const BoardWiring w = configureLeastZ80(*d, {});
        EXPECT_EQ(w.run.clockRate, c.clock);
        EXPECT_EQ(w.displays.lampCount, c.lamps);
        // The wiring points into the board rather than holding a copy, so the board must outlive
        // it.
        EXPECT_EQ(w.displays.lamps, &d->lamps);
        EXPECT_EQ(w.persistence.nvramLength, c.nvram);
        // A board without NVRAM, such as WHITTAKER, must give a null pointer as well as a length
        // of 0.
        EXPECT_EQ(w.persistence.nvram != nullptr, c.nvram > 0);
        // Both persistence flags are checked against one column because they go together: set for
        // MMM and INDER, clear for the other five.
        EXPECT_EQ(w.persistence.ramFileTail, c.flags);
        EXPECT_EQ(w.persistence.clearNvramOnFreshStart, c.flags);
        EXPECT_EQ(bool(w.status.line), c.line);
        EXPECT_TRUE(w.status.debug);
        EXPECT_TRUE(w.run.step);
        EXPECT_EQ(bool(w.outputs.aux1), c.aux);
        EXPECT_EQ(w.outputs.bytes != nullptr, c.outputBits);
        // The five LED sources are all present or all absent, so one column decides them. Only MMM
        // and INDER have them.
        EXPECT_EQ(w.displays.ledDigits != nullptr, c.ledSources);
        EXPECT_EQ(w.displays.ledOn != nullptr, c.ledSources);
        EXPECT_EQ(w.displays.ledValue != nullptr, c.ledSources);
        EXPECT_EQ(w.displays.digitBytes != nullptr, c.ledSources);
        EXPECT_EQ(w.displays.digitSegmentLevels != nullptr, c.ledSources);
        if (c.ledSources) {
            // Every source points into the board's own LED record.
            Z80LeastLeds* leds = leastZ80Leds(*d);
            ASSERT_NE(leds, nullptr);
            EXPECT_EQ(w.displays.ledDigits, leds->digitWords.data());
            EXPECT_EQ(w.displays.digitBytes, leds->digitBytes.data());
            EXPECT_EQ(w.displays.digitSegmentLevels, leds->segmentLevels.data());
            EXPECT_EQ(w.displays.ledOn, leds->driven.data());
            EXPECT_EQ(w.displays.ledValue, leds->values.data());
        }
        EXPECT_EQ(w.displays.ledBlock != nullptr, c.legacy);
        EXPECT_EQ(bool(w.displays.lampRoute), std::string(c.system) == "MMM");
        EXPECT_EQ(bool(w.run.minHold), std::string(c.system) == "WHITTAKER");
        if (w.run.minHold)
            EXPECT_EQ(w.run.minHold(0), 60);
        // ASSERT ends the whole test and not just this system. It is used where going on would
        // call an entry that is not there.
        ASSERT_EQ(bool(w.sound.fill), c.fill);
        if (c.fill) {
            // The buffer starts at 77 so that samples left unwritten show up; a buffer of zeros
            // would pass even if the fill did nothing.
            std::vector<int16_t> samples(300, 77);
            w.sound.fill(samples.data(), 300);
            EXPECT_EQ(samples, std::vector<int16_t>(300, 0)); // every sample asked is written
        }
        ASSERT_EQ(bool(w.displays.videoFrame), c.videoWidth > 0);
        if (c.videoWidth) {
            int width = 0, height = 0;
            const uint32_t* frame = w.displays.videoFrame(width, height);
            EXPECT_EQ(width, c.videoWidth);
            EXPECT_EQ(height, 256);
            // The first and last pixels are opaque black. On SUMMITVIDEO the last index is 240 *
            // 256 - 1 = 61439, so the frame must have its full size.
            EXPECT_EQ(frame[0], 0xFF000000u);
            EXPECT_EQ(frame[width * height - 1], 0xFF000000u);
        }
        // Exactly one message is expected, so a board that gains emulated I/O or another notice
        // needs this check changed too.
        ASSERT_EQ(w.messages.size(), 1u);
        EXPECT_EQ(w.messages[0],
                  std::string("the ") + c.system +
                      " board runs its processor and memory only; its I/O is not emulated in this "
                      "version");
    }
}

// The board mixer of MMM and INDER hands the host what its stream holds, every sample asked,
// however many; a stream never set up gives silence.
TEST(LeastZ80Machines, BoardMixerWritesTheStreamWhole)
{
    // The first case leaves the stream without its init call, which the mixer must accept and
    // answer with silence.
    struct Case {
        const char* name;
        bool setUp;
        int32_t level; // stepped to at a quarter second
    };
    const Case cases[] = {
        {"not set up", false, 0},
        {"set up, silent", true, 0},
        {"set up, a step", true, 12000},
    };
    constexpr int32_t kClock = 2500000;
    constexpr int kCount = 3000; // more than one pass of the mixer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two equal streams mixed over buffers of different contents: what is left there must not
        // show through.
        std::array<std::vector<int16_t>, 2> samples{std::vector<int16_t>(kCount + 1, 77),
                                                    std::vector<int16_t>(kCount + 1, -77)};
        std::array<Z80LeastSound, 2> sound;
        for (size_t k = 0; k < 2; ++k) {
            if (c.setUp)
                sound[k].stream.core.init(48000, kClock);
            // The level changes at cycle 2500000 / 4 = 625000, inside the stretch that is mixed
            // next, so the step must be heard in this one call.
            sound[k].stream.setLevel(kClock / 4, c.level);
            sound[k].mix(samples[k].data(), kCount, kClock);
            // Mixing must bring the stream's position up to the cycle passed in, or the next call
            // would cover the same time again.
            if (c.setUp)
                EXPECT_EQ(sound[k].stream.pos, uint64_t{kClock});
        }
        EXPECT_EQ(samples[0].back(), 77); // nothing past the request
        EXPECT_EQ(samples[1].back(), -77);
        // The guards differ by design, 77 and -77, and have to go before the two buffers can be
        // compared whole.
        samples[0].pop_back();
        samples[1].pop_back();
        EXPECT_EQ(samples[0], samples[1]);
        // Equal buffers alone would also pass if both were silent, so the step case must contain a
        // sample other than zero and the other two must not.
        bool heard = false;
        for (int16_t v : samples[0])
            heard = heard || v != 0;
        EXPECT_EQ(heard, c.level != 0);
    }
}

TEST(LeastZ80Machines, ReelHooksOfTheBoardsWithReelRecords)
{
    struct Case {
        const char* system;
        int hookReel;
        int steps;    // of the record the hook reel reads
        int position; // of that record
        int drawn;
    };
    // The drawn position runs against the reel's own. The first TRIDENT reel at 10 of 96 gives 96
    // - 10 + 1 = 87, and CLEARTONE adds 2 instead, giving 88. WHITTAKER's hook reel 0 draws 168 at
    // position 0, while its reel 1 draws its position unchanged.
    const Case cases[] = {
        {"TRIDENT", 0, 96, 10, 87},    {"CLEARTONE", 0, 96, 10, 88},
        {"TRIDENT", 2, 96, 95, 2},  // the third unit: (192 - 95 + 1) mod 96
        {"CLEARTONE", 1, 50, 0, 2}, // (100 + 2) mod 50
        {"WHITTAKER", 0, 200, 0, 168}, {"WHITTAKER", 1, 200, 33, 33},
        {"TRIDENT", 0, 0, 5, -1}, // no steps: no reel, and no division by them
        {"CLEARTONE", 2, 0, 0, -1},    {"WHITTAKER", 0, 0, 7, -1},
        {"WHITTAKER", 1, 0, 7, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " reel " + std::to_string(c.hookReel));
        auto d = make(c.system);
        const BoardWiring w = configureLeastZ80(*d, {});
        TLeastZ80::ReelRecord* record = nullptr;
        // The records belong to the concrete board classes, so the board's type decides where to
        // look. TRIDENT and CLEARTONE keep the third reel apart from the array of the others.
        if (auto* t = dynamic_cast<TTRIDENT*>(d.get()))
            record = c.hookReel == 2 ? &t->third : &t->reel[static_cast<size_t>(c.hookReel)];
        else if (auto* cl = dynamic_cast<TCLEARTONE*>(d.get()))
            record = c.hookReel == 2 ? &cl->third : &cl->reel[static_cast<size_t>(c.hookReel)];
        else if (auto* wh = dynamic_cast<TWHITTAKER*>(d.get()))
            record = &wh->reel[static_cast<size_t>(1 - c.hookReel)]; // crossed
        // A system added to the cases without a branch above ends here instead of writing through
        // a null pointer.
        ASSERT_NE(record, nullptr);
        // The record is changed after the board was wired, so the hooks must read it at each call
        // and not keep values from configuration.
        record->steps = c.steps;
        record->position = c.position;
        EXPECT_EQ(w.reels.position(c.hookReel), c.position);
        EXPECT_EQ(w.reels.steps(c.hookReel), c.steps);
        EXPECT_EQ(w.reels.drawPosition(c.hookReel), c.drawn);
        // Past the board's reels: nothing.
        EXPECT_EQ(w.reels.position(3), 0);
        EXPECT_EQ(w.reels.steps(3), 0);
        EXPECT_EQ(w.reels.drawPosition(3), -1);
    }
}

TEST(LeastZ80Machines, PositionZeroOnlyBoardsAndReelValues)
{
    for (const char* system : {"INDER", "SUMMITVIDEO", "MARIANVIDEO"}) {
        SCOPED_TRACE(system);
        auto d = make(system);
        const BoardWiring w = configureLeastZ80(*d, {});
        ASSERT_TRUE(w.reels.position);
        // The range goes beyond any sensible reel number at both ends, since the hook must answer
        // 0 without using the index to reach into memory.
        for (int reel = -1; reel < 11; ++reel)
            EXPECT_EQ(w.reels.position(reel), 0);
        // These hooks are left empty, so a caller has to test them before use.
        EXPECT_FALSE(w.reels.steps);
        EXPECT_FALSE(w.reels.drawPosition);
        EXPECT_FALSE(w.reels.device);
    }

    // REEL values into the boards, those out of a record's range ignored.
    struct Case {
        const char* system;
        std::vector<int32_t> values;
        std::vector<int> hookPositions; // hook reels 0-2
    };
    // A value is accepted from 0 to 95. Each is judged alone: CLEARTONE drops the 200 but still
    // takes the 40 after it, and a dropped value leaves its reel at 0.
    const Case cases[] = {
        {"TRIDENT", {10, 95, 3}, {10, 95, 3}},
        {"TRIDENT", {96, -1, -5}, {0, 0, 0}},
        {"CLEARTONE", {0, 200, 40}, {0, 0, 40}},
        {"WHITTAKER", {12, 34}, {12, 34, 0}}, // REEL 1 goes to record 1, which hook reel 0 reads
        {"WHITTAKER", {96, 95}, {0, 95, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        auto d = make(c.system);
        LeastZ80Options o;
        // The positions travel in the options, so they must be filled in before the board is
        // configured.
        o.reelOptions = c.values;
        const BoardWiring w = configureLeastZ80(*d, o);
        for (int reel = 0; reel < 3; ++reel)
            EXPECT_EQ(w.reels.position(reel), c.hookPositions[static_cast<size_t>(reel)]) << reel;
        // Only the first WHITTAKER case starts with 12. It looks at the records themselves,
        // because the hooks cross them over and would hide a swap made in both places.
        if (auto* wh = dynamic_cast<TWHITTAKER*>(d.get()); wh && c.values[0] == 12) {
            EXPECT_EQ(wh->reel[1].position, 12);
            EXPECT_EQ(wh->reel[0].position, 34);
        }
    }
}

TEST(LeastZ80Machines, BoardSettingsFromTheGame)
{
    // MMM's NVRAM window follows its RAM base offset.
    struct Window {
        // The window is 256 bytes or what is left up to the end of memory, whichever is smaller:
        // from 0xFF80, 0x10000 - 0xFF80 leaves 128, and from 0xFFFF just 1.
        uint16_t base;
        int32_t size;
    };
    for (const Window& c :
         {Window{0xFF00, 256}, Window{0xFF80, 128}, Window{0x9000, 256}, Window{0xFFFF, 1}}) {
        // Built as its concrete class rather than through the factory, because ramBase and the
        // window functions are used directly.
        TMMM20 d("", "", nullptr);
        d.ramBase = c.base;
        EXPECT_EQ(d.nvramWindowSize(), c.size) << c.base;
        EXPECT_EQ(d.nvramWindow(), d.mem.data() + c.base);
        // Clearing the NVRAM clears the window and nothing beside it.
        d.mem.fill(0x55);
        d.clearNvram();
        EXPECT_EQ(d.mem[c.base], 0);
        EXPECT_EQ(d.mem[static_cast<size_t>(c.base + c.size - 1)], 0);
        EXPECT_EQ(d.mem[c.base - 1u], 0x55);
        // A window that reaches 0x10000 has no byte behind it to check. Of these cases only the
        // one at 0x9000 ends earlier, with 0x9100 as the next byte.
        if (c.base + c.size < 0x10000)
            EXPECT_EQ(d.mem[static_cast<size_t>(c.base + c.size)], 0x55);
    }

    // MARIANVIDEO's flag: exactly "buster".
    for (const auto& [variant, flag] : std::vector<std::pair<std::string, bool>>{
             {"buster", true}, {"Buster", false}, {"BUSTER", false}, {"", false}, {"buster ", false}}) {
        TMARIANVID d("", "", nullptr);
        LeastZ80Options o;
        o.variant = variant;
        configureLeastZ80(d, o);
        EXPECT_EQ(d.buster, flag) << variant;
    }

    // CLEARTONE's program-ROM count, capped at 255, and its money and sound settings.
    for (const auto& [files, count] :
         std::vector<std::pair<int, int>>{{1, 1}, {254, 254}, {255, 255}, {300, 255}}) {
        TCLEARTONE d("", "", nullptr);
        LeastZ80Options o;
        // The count stops at 255 rather than wrapping: 300 files give 255, where keeping the low
        // eight bits would give 44.
        o.romFileCount = files;
        o.outputRate = 48000;
        int32_t paidIn = 0, paidOut = 0;
        o.money = [&](int32_t in, int32_t out) {
            paidIn += in;
            paidOut += out;
        };
        configureLeastZ80(d, o);
        EXPECT_EQ(d.programRoms, count);
        EXPECT_EQ(d.sampleRate, 48000);
        ASSERT_TRUE(d.money);
        // Different amounts for in and out show that the two arguments are not swapped on the way.
        d.money(20, 10);
        EXPECT_EQ(paidIn, 20);
        EXPECT_EQ(paidOut, 10);
    }
}

TEST(LeastZ80Machines, StatusAndRegisterLines)
{
    // Power-on.
    for (const Z80BoardMap* map : kLeastZ80Maps) {
        auto d = make(map->system);
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a test for the prefix.
        EXPECT_EQ(leastZ80StatusLine(*d).rfind("t=0.00s PC=0000 ", 0), 0u) << leastZ80StatusLine(*d);
    }

    // A fixed state.
    struct Case {
        const char* system;
        const char* line;
        const char* registers; // empty: the board has no register line
    };
    // The texts are compared whole, so a change of wording, spacing or number width in a status
    // line has to be repeated here. The register lines differ too: MMM and INDER show A and F
    // apart and add IX, IY and SP, while three others show four pairs.
    const Case cases[] = {
        {"MMM",
         "t=1.50s PC=1234 SP=FF80 IFF=1 IM=2 | irq=0 depth=0 ctc 00/00/00/00 vec=00 | ram FF00 | strobe=0 "
         "lampw=0 ledw=0 | reels 0 0 0 0 | triac=0000 | ser bytes=0 err=0 | rom writes=3 unmapped r/w=4/5",
         "a1 b2 c3d4 e5f6 0718 292A 3B4C FF80"},
        {"INDER",
         "t=1.50s PC=1234 SP=FF80 IFF=1 IM=2 | irq=0 | row=0 | lampw=0 ledw=0 snw=0 | meters=00 counted 0 0 "
         "| "
         "hoppers 0/0 out 0/0 | unmapped r/w=4/5",
         "a1 b2 c3d4 e5f6 0718 292A 3B4C FF80"},
        {"WHITTAKER",
         "t=1.50s PC=1234 SP=FF80 on | portA=00 portB=00 | reels 0 0 | plays=0 payouts=0 | unmapped r/w=4/5",
         "A1B2 C3D4 E5F6 0718"},
        {"TRIDENT",
         "t=1.50s PC=1234 SP=FF80 | irq=0 nmi=0 9800=00 | portA=00 portB=00 portC=00 | reels 0 0 0 | out 00 "
         "00 00 "
         "00 00 00 00 00 | digits 0000 | paid 2p/10p/50p 0/0/0 | 8251 tx 0 | unmapped r/w=4/5 last 0010/0020",
         "A1B2 C3D4 E5F6 0718"},
        {"CLEARTONE",
         "t=1.50s PC=1234 SP=FF80 irq=0 | out 00 00 00 00 00 00 00 00 00 00 00 00 | reels 0 0 0 | digits 00 "
         "00 "
         "00 00 00 | speech cmds=0 intr=0 | paid 0/0 lost irq 0 | unmapped r/w=4/5",
         "A1B2 C3D4 E5F6 0718"},
        {"SUMMITVIDEO",
         "t=1.50s PC=1234 SP=FF80 IFF=1 IM=2 | irqs=0 frames=0 | sound 00 (0) out2 00 out3 00 | unmapped "
         "r/w=4/5 "
         "last 0010/0020",
         ""},
        {"MARIANVIDEO",
         "t=1.50s PC=1234 SP=FF80 IFF=1 IM=2 | irqs=0 frames=0 | crtc 00 00 00 00 | rows 000 tone 0 lamps "
         "65-6B "
         "0000000 | unmapped r/w=4/5 last 0010/0020",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        auto d = make(c.system);
        const BoardWiring w = configureLeastZ80(*d, {});
        // The registers are set after the wiring is made, so both lines must be composed from the
        // live board when they are asked for.
        Z80_Regs& r = d->board.regs;
        r.PC = 0x1234;
        r.SP = 0xFF80;
        r.AF = 0xA1B2;
        r.BC = 0xC3D4;
        r.DE = 0xE5F6;
        r.HL = 0x0718;
        r.IX = 0x292A;
        r.IY = 0x3B4C;
        r.IFF1 = 1;
        r.IM = 2;
        // One and a half seconds of the board's own clock, so every system shows t=1.50s: for MMM
        // that is 2500000 * 3 / 2 = 3750000 cycles.
        d->cycles64 = static_cast<uint64_t>(d->map->clock) * 3 / 2;
        // Each counter gets a different value, so a line that mixes two of them up does not match.
        d->board.romWrites = 3;
        d->board.unmappedReads = 4;
        d->board.unmappedWrites = 5;
        d->board.lastUnmappedRead = 0x10;
        d->board.lastUnmappedWrite = 0x20;
        EXPECT_EQ(w.status.debug(), c.line);
        // An empty text means that the status hook itself must be missing, not that it returns an
        // empty line.
        if (*c.registers)
            EXPECT_EQ(w.status.line(), c.registers);
        else
            EXPECT_FALSE(w.status.line);
    }
    // WHITTAKER tells a halted processor.
    auto d = make("WHITTAKER");
    d->board.regs.HALT = 1;
    // The bar in the searched text pins the word to the end of the line's first section.
    EXPECT_NE(leastZ80StatusLine(*d).find(" halted | "), std::string::npos);
}

} // namespace
