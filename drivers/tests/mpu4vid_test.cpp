#include "drivers/tmpu4vid.h"
#include "drivers/tmpu4vidtrace.h"

#include "base/debuggate.h"
#include "base/testsupport/tools.h"
#include "mpu4idleboard.h"
#include "testprogram.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A machine built the loader's way without a layout, its ROMs placed from memory.
struct VidRig {
    std::vector<std::string> videoRoms;
    std::unique_ptr<TMPU4VID> d;
    BoardWiring w;
    explicit VidRig(int32_t rate = 48000)
    {
        d = std::make_unique<TMPU4VID>("game.", "", &videoRoms, std::vector<std::string>{});
        Mpu4VidOptions o;
        o.main.outputRate = rate;
        o.printTags = false;
        w = configureMpu4Vid(*d, o);
        d->hard_reset();
    }
    MPU4VID_68K& v() { return d->video; }
    // The video program split into the two byte lanes, the main program top-aligned.
    bool load(const std::vector<uint8_t>& mainProgram, const std::vector<uint8_t>& videoProgram)
    {
        if (mainProgram.empty() || videoProgram.empty())
            return false;
        std::vector<uint8_t> even, odd;
        for (size_t i = 0; i < videoProgram.size(); ++i)
            (i % 2 ? odd : even).push_back(videoProgram[i]);
        if (odd.size() < even.size())
            odd.push_back(0xFF);
        d->placeVideoRoms({even, odd});
        d->master.loadRomImages({mainProgram});
        d->hard_reset();
        return true;
    }
    // Whole 10 ms periods of the interleave.
    void runPeriods(int periods)
    {
        for (int p = 0; p < periods; ++p) {
            do
                d->step();
            while (d->budgetM >= 1 || d->budgetV >= 1);
        }
    }
    uint32_t videoLong(uint32_t offset) const
    {
        const auto& r = d->video.mem.ram;
        return static_cast<uint32_t>(r[offset] << 24 | r[offset + 1] << 16 | r[offset + 2] << 8 |
                                     r[offset + 3]);
    }
};

class RefusingGate final : public Z20DebugGate {
public:
    bool beforeStep(int cpu) override
    {
        ++asked[cpu];
        return false;
    }
    void afterStep(int, uint32_t) override { ++told; }
    int asked[2] = {0, 0};
    int told = 0;
};

} // namespace

// ---- the video board's bus

TEST(Mpu4VidBus, AddressesAndWidths)
{
    VidRig r;
    MPU4VID_68K& v = r.v();
    v.mem.vidrom[0x000100] = 0x12;
    v.mem.vidrom[0x000101] = 0x34;
    v.mem.vidrom[0x600000] = 0xAB;
    v.mem.ram[0x00010] = 0x56; // work RAM 0x800010
    v.mem.ram[0x20010] = 0x78; // character RAM 0xC00010
    v.acia->rdr = 0x5A;
    v.acia->sr = 0x01;

    struct Case {
        const char* name;
        int width;
        uint32_t address;
        uint32_t value;
        int32_t waits;
    };
    const Case cases[] = {
        {"ROM byte waits one cycle", 1, 0x000100, 0x12, 1},
        {"ROM word waits one cycle", 2, 0x000100, 0x1234, 1},
        {"ROM long waits two cycles", 4, 0x000100, 0x1234FFFF, 2},
        {"work RAM byte", 1, 0x800010, 0x56, 0},
        {"work RAM mirror by word", 2, 0x820010, 0x5600, 0},
        {"work RAM mirror byte is I/O", 1, 0x820010, 0, 0},
        {"character RAM", 1, 0xC00010, 0x78, 0},
        {"link ACIA at 0xE00000", 1, 0xE00002, 0x5A, 0},
        {"link ACIA at 0xFFFF8000", 1, 0xFFFF8000, 0x01 | 0x08, 0},
        {"0xFF8000 is no ACIA", 1, 0xFF8000, 0, 0},
        {"ACIA word read", 2, 0xE00000, 0, 0},
        {"without extra RAM 0x600000 is ROM", 1, 0x600000, 0xAB, 1},
        {"nothing at 0xD00000", 1, 0xD00000, 0, 0},
    };
    v.acia->cts = 0x08;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.waitCycles = 0;
        uint32_t got = 0;
        if (c.width == 1)
            got = v.readByte(c.address);
        else if (c.width == 2)
            got = v.readWord(c.address);
        else
            got = v.readLong(c.address);
        if (c.address == 0xE00002)
            v.acia->sr = 0x01; // the data read cleared it; the next rows read the status
        EXPECT_EQ(got, c.value);
        EXPECT_EQ(v.waitCycles, c.waits);
    }
}

TEST(Mpu4VidBus, ExtraRamAndByteOnlyChips)
{
    VidRig r;
    MPU4VID_68K& v = r.v();
    v.mem.vidrom[0x600000] = 0xAB;
    // Without extra RAM fitted a write lands in it, the read still sees ROM.
    v.writeByte(0x600000, 0x11);
    EXPECT_EQ(v.mem.ram[MPU4VID_68K::kExtraRam], 0x11);
    EXPECT_EQ(v.readByte(0x600000), 0xAB);
    v.xram = true;
    EXPECT_EQ(v.readByte(0x600000), 0x11);
    EXPECT_EQ(v.readByte(0x640000), 0) << "past the extra RAM, nothing";

    // Word writes to the chips are ignored: the SCN2674 and the PTMs take bytes.
    v.scn.reg[0] = 0;
    v.writeWord(0xB00004, 0x1234);
    EXPECT_EQ(v.scn.reg[0], 0);
    v.writeByte(0xB00004, 0x34);
    EXPECT_EQ(v.scn.reg[0], 0x34);
    v.writeByte(0xB00010, 0x99); // register 8: none
    EXPECT_EQ(v.scn.reg, (std::array<uint8_t, 6>{0x34, 0, 0, 0, 0, 0}));
    const int32_t latch = v.ptm.t[0].latch;
    v.writeWord(0xE01004, 0x0012);
    v.writeWord(0xE01006, 0x0034);
    EXPECT_EQ(v.ptm.t[0].latch, latch);

    // The SAA1099: odd word index selects, even writes data.
    v.writeByte(0x900002, 0x08);
    v.writeByte(0x900000, 0xFF);
    EXPECT_EQ(v.saa.ch[0].freqValue, 0xFF);

    // Peeks read ROM and RAM only, -1 elsewhere.
    EXPECT_EQ(v.peekMemory(0x600000), 0x11);
    EXPECT_EQ(v.peekMemory(0xE00000), -1);
}

TEST(Mpu4VidBus, LinkRtsDrivesTheMainCarrier)
{
    VidRig r;
    Z20Acia6850& m = r.d->master.acia;
    m.dcd = 0;
    m.dcdLatch = 0;
    r.v().writeByte(0xE00000, 0x40); // RTS high (transmit control 2)
    EXPECT_EQ(m.dcd, 4);
    EXPECT_EQ(m.dcdLatch, 4);
    r.v().writeByte(0xE00000, 0x00);
    EXPECT_EQ(m.dcd, 0);
}

// ---- ROM loading

TEST(Mpu4VidRoms, EvenAndOddLanes)
{
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> images;
        std::vector<std::pair<uint32_t, int>> probes; // address, byte
    };
    const Case cases[] = {
        {"one file fills the even bytes", {{1, 2, 3}}, {{0, 1}, {1, 0xFF}, {2, 2}, {4, 3}, {5, 0xFF}}},
        {"a pair interleaves", {{1, 2}, {3, 4}}, {{0, 1}, {1, 3}, {2, 2}, {3, 4}}},
        {"the second pair follows the first", {{1, 2}, {3, 4}, {5}, {6}}, {{4, 5}, {5, 6}}},
        {"a missing file keeps its slot", {{1, 2}, {}, {5}}, {{0, 1}, {1, 0xFF}, {4, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VidRig r;
        std::fill(r.v().mem.vidrom.begin(), r.v().mem.vidrom.end(), 0xFF);
        r.d->placeVideoRoms(c.images);
        for (const auto& [address, byte] : c.probes)
            EXPECT_EQ(r.v().mem.vidrom[address], byte) << address;
    }
    // Bytes past 8 MB are dropped.
    VidRig r;
    const std::vector<uint8_t> big(0x400001, 0x5A);
    EXPECT_EQ(r.d->placeVideoRoms({big}), 0x400000u);
    EXPECT_EQ(r.v().mem.vidrom[MPU4VID_68K::kRomSize - 2], 0x5A);
}

TEST(Mpu4VidRoms, MissingFilesAreReported)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mpu4vidroms-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "v1.bin", std::ios::binary) << std::string("\x4E\x71", 2);
    }
    std::vector<std::string> roms = {(dir / "missing.bin").string(), (dir / "v1.bin").string()};
    TMPU4VID d("game.", dir.string(), &roms, {(dir / "nomain.bin").string()});
    d.load_intelhex();
    EXPECT_EQ(d.video.mem.vidrom[1], 0x4E) << "the second file is the odd lane";
    EXPECT_EQ(d.video.mem.vidrom[0], 0xFF);
    const std::string all = [&] {
        std::string s;
        for (const std::string& m : d.messages)
            s += m + "\n";
        return s;
    }();
    EXPECT_NE(all.find("\"missing.bin\" cannot be opened"), std::string::npos) << all;
    EXPECT_NE(all.find("nomain.bin"), std::string::npos) << all;

    std::vector<std::string> none = {(dir / "missing.bin").string()};
    TMPU4VID e("game.", dir.string(), &none, {});
    e.load_intelhex();
    EXPECT_NE(e.messages.back().find("no video ROM could be read"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// ---- the interleave

TEST(Mpu4VidInterleave, EachPeriodGivesBothTheirShare)
{
    VidRig r;
    // The 6809 branches to itself, the 68000 runs NOPs from 0x400.
    std::vector<uint8_t> main(0x4000, 0x12);
    main[0] = 0x20; // BRA *
    main[1] = 0xFE;
    main[0x3FFE] = 0xC0;
    main[0x3FFF] = 0x00;
    r.d->master.loadRomImages({main});
    std::vector<uint8_t>& rom = r.v().mem.vidrom;
    const uint8_t vectors[8] = {0x00, 0x82, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    for (uint32_t i = 0; i < 8; ++i)
        rom[i] = vectors[i];
    for (uint32_t a = 0x400; a < 0x100000; a += 2) {
        rom[a] = 0x4E;
        rom[a + 1] = 0x71;
    }
    r.d->hard_reset();
    const uint32_t main0 = r.d->Total_cycles;
    r.runPeriods(10);
    // Each period ends within one instruction of its budget.
    EXPECT_LE(-r.d->budgetM, 8);
    EXPECT_LE(-r.d->budgetV, 8);
    EXPECT_NEAR(static_cast<double>(r.d->Total_cycles - main0), 10 * 17200.0, 8.0);
    EXPECT_LE(std::abs(r.d->timeM - r.d->timeV), 8 * TMPU4VID::kMainWeight);
    // Every NOP is 4 cycles and the wait of its fetch from ROM.
    EXPECT_NEAR(static_cast<double>(r.v().m68k_cpu.pc - 0x400u) / 2.0, 10 * 100000 / 5.0, 20.0);
}

TEST(Mpu4VidInterleave, AGateRefusingBothStillTurnsThePeriods)
{
    VidRig r;
    RefusingGate gate;
    r.d->dbgGate = &gate;
    const uint32_t pcMain = r.d->master.pc, pcVideo = r.v().m68k_cpu.pc;
    const uint32_t total = r.d->Total_cycles;
    for (int i = 0; i < 100000; ++i)
        r.d->step();
    EXPECT_EQ(gate.asked[0], 17200);
    EXPECT_EQ(gate.asked[1], 100000);
    EXPECT_EQ(gate.told, 0);
    EXPECT_EQ(r.d->Total_cycles - total, 17200u) << "each held main step counts one cycle";
    EXPECT_EQ(r.d->master.pc, pcMain);
    EXPECT_EQ(r.v().m68k_cpu.pc, pcVideo);
    r.d->step();
    EXPECT_EQ(r.d->budgetM, 17200 - 1) << "a new period began";
}

// ---- the link

TEST(Mpu4VidLink, ReceiverInterruptHoldsTheSender)
{
    VidRig r;
    Z20Acia6850& m = r.d->master.acia;
    Z20Acia6850& v = r.d->acia1;
    v.write(0, 0x03);
    v.write(0, 0x94); // receive interrupts
    m.write(0, 0x03);
    m.write(0, 0x14);
    EXPECT_TRUE(m.sr & 0x02);
    r.d->mainToVideo(0x42);
    EXPECT_EQ(r.d->nTx0to1, 1u);
    EXPECT_TRUE(v.irqAsserted());
    EXPECT_EQ(m.cts, 0x08) << "the sender is held";
    EXPECT_FALSE(m.sr & 0x02);
    r.d->videoStep();
    EXPECT_EQ(r.d->ctsFlagV, 1);
    EXPECT_EQ(v.read(1), 0x42);
    r.d->videoStep();
    EXPECT_EQ(r.d->ctsFlagV, 0);
    EXPECT_EQ(m.cts, 0) << "the receiver read it: the sender may go on";
    EXPECT_TRUE(m.sr & 0x02);

    // Without receive interrupts nothing holds the sender.
    v.write(0, 0x14);
    r.d->mainToVideo(0x43);
    EXPECT_EQ(m.cts, 0);
}

TEST(Mpu4VidProgram, BothBoardsTogether)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
    VidRig r;
    ASSERT_TRUE(r.load(assembledTestProgram("mpu4vidmain.bin"), assembledTestProgram("mpu4vidvideo.bin")))
        << "test programs missing";
    r.runPeriods(100); // one second
    // Each period ended within one instruction (an exception at most) of its 17,200 and 100,000.
    EXPECT_LE(-r.d->budgetM, 20);
    EXPECT_LE(-r.d->budgetV, 100);

    // The link, both ways, with the video board's interrupts holding the main board.
    const std::vector<uint8_t>& vram = r.v().mem.ram;
    const std::vector<uint8_t>& mram = r.d->master.memory;
    EXPECT_EQ(vram[0xF1], 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vram[0x100 + static_cast<size_t>(i)], 0x11 * (i + 1));
        EXPECT_EQ(mram[0x100 + static_cast<size_t>(i)], static_cast<uint8_t>(~(0x11 * (i + 1))));
    }
    EXPECT_EQ(mram[0x110], 1);
    EXPECT_EQ(mram[0x111], 1) << "the main board saw clear-to-send high";
    EXPECT_EQ(vram[0xF8], 0) << "no overrun on the video side";
    EXPECT_EQ(mram[0x112], 0) << "no overrun on the main side";
    EXPECT_EQ(r.d->nTx0to1, 8u);
    EXPECT_EQ(r.d->nTx1to0, 8u);

    // The SCN2674 interrupts: 37 rows of 5,550 cycles a frame, about 48.7 frames a second.
    const uint32_t frames = r.videoLong(0xF4);
    EXPECT_GE(frames, 48u);
    EXPECT_LE(frames, 49u);
    EXPECT_NEAR(static_cast<double>(r.videoLong(0xFC)), frames, 1.0) << "one split row a frame";
    EXPECT_GE(r.v().irqTaken[3], 2 * frames - 1);
    EXPECT_GE(r.v().irqTaken[2], 8u);

    // The picture: rows 0-4 take row 0's palette, the rest row 5's; row 10 is double height.
    ASSERT_TRUE(r.d->frameReady);
    int w = 0, h = 0;
    const uint32_t* fb = r.d->frame(w, h);
    ASSERT_EQ(w, 504);
    ASSERT_EQ(h, 296);
    std::vector<uint32_t> expected(504 * 296, 0);
    for (int row = 0; row < 37; ++row) {
        const uint32_t colour = row < 5 ? 0xFF0000 : 0x00FF00;
        const int lit = row == 10 ? 2 : 5;
        for (int y = 0; y < lit; ++y)
            for (int x = 0; x < 8; ++x)
                expected[static_cast<size_t>((row * 8 + y) * 504 + x)] = colour;
    }
    struct Probe {
        const char* name;
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {"row 0 red", 3, 1, 0xFF0000},
        {"row 3 falls back to row 0", 3, 25, 0xFF0000},
        {"row 5 green", 3, 41, 0x00FF00},
        {"row 20 falls back to row 5", 3, 161, 0x00FF00},
        {"row 10 double height: line 2 dark", 3, 82, 0},
        {"row 9 line 2 lit", 3, 74, 0x00FF00},
        {"column 1 is colour 0", 12, 1, 0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(fb[p.y * 504 + p.x], p.colour);
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), fb)) << "the whole frame";

    // The SAA1099 tone: value 255 at octave 0 is 31,250 / 256 = 122.07 Hz, counted as the
    // edges of the square wave (the chip runs at 10 MHz / 226, a little above the 44,100 it
    // assumes). The host takes a mix's worth every 20 ms.
    std::vector<int16_t> s(48000);
    for (size_t at = 0; at < s.size(); at += 960) {
        r.runPeriods(2);
        r.v().pullSamples(s.data() + at, 960);
    }
    const auto [lo, hi] = std::minmax_element(s.begin() + 4800, s.end());
    ASSERT_GT(*hi - *lo, 1000) << "the tone is heard";
    const int mid = (*hi + *lo) / 2;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
        crossings += (s[i - 1] < mid) != (s[i] < mid);
    EXPECT_NEAR(crossings, 122.07 * (1e7 / 226) / 44100, 2.0);
}

TEST(Mpu4VidSound, PullPastTheEndRepeatsTheLastSample)
{
    VidRig r;
    MPU4VID_68K& v = r.v();
    v.sndOut.assign({5, 6, 7});
    v.sndRead = 0;
    int16_t out[6] = {};
    v.pullSamples(out, 6);
    EXPECT_EQ(std::vector<int16_t>(out, out + 6), (std::vector<int16_t>{5, 6, 7, 7, 7, 7}));
    // A fresh sound path holds two frames of silence at the host's rate.
    v.setSampleRate(44100);
    EXPECT_EQ(v.sndOut.size(), 882u);
    EXPECT_EQ(v.sndBuf.size, (44100 * 251 + 999) / 1000);
}

TEST(Mpu4VidSound, FillMixesBothBoardsEverySampleAndMutes)
{
    struct Case {
        int32_t mute;
        int16_t expected; // main 1000 + video 300
    };
    const Case cases[] = {{0, 1300}, {1, 300}, {2, 1000}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mute);
        auto d = std::make_unique<TMPU4VID>("game.", "", nullptr, std::vector<std::string>{});
        Mpu4VidOptions o;
        o.printTags = false;
        o.voiceMute = c.mute;
        BoardWiring w = configureMpu4Vid(*d, o);
        ASSERT_TRUE(w.sound.fill);
        d->master.sndOut.assign(3, 1000);
        d->master.sndRead = 0;
        d->video.sndOut.assign(3, 300);
        d->video.sndRead = 0;
        // More than the 4,096 samples of one host chunk: every one is written.
        std::vector<int16_t> out(10000, -7);
        w.sound.fill(out.data(), static_cast<int>(out.size()));
        EXPECT_EQ(std::count(out.begin(), out.end(), c.expected), 10000);
    }
    // The sum is clamped.
    auto d = std::make_unique<TMPU4VID>("game.", "", nullptr, std::vector<std::string>{});
    Mpu4VidOptions o;
    o.printTags = false;
    BoardWiring w = configureMpu4Vid(*d, o);
    d->master.sndOut.assign(1, 30000);
    d->master.sndRead = 0;
    d->video.sndOut.assign(1, 30000);
    d->video.sndRead = 0;
    int16_t out = 0;
    w.sound.fill(&out, 1);
    EXPECT_EQ(out, 32767);
}

TEST(Mpu4VidDisplay, NoFrameWhileTheDisplayIsOffThenOneAtOnce)
{
    VidRig r;
    MPU4VID_68K& v = r.v();
    // A 68000 that only branches to itself: the row timer turns while nothing draws.
    const uint8_t boot[] = {0x00, 0x82, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(boot, boot + 8, v.mem.vidrom.begin());
    v.mem.vidrom[0x400] = 0x60;
    v.mem.vidrom[0x401] = 0xFE;
    r.d->hard_reset();
    const int32_t frameCycles = Z20Scn2674::kRowCycles * Z20Scn2674::kRows;
    int64_t ran = 0;
    while (ran < 3 * frameCycles)
        ran += r.d->videoStep();
    EXPECT_GE(v.scn.frames, 2);
    EXPECT_FALSE(r.d->frameReady) << "the row counter wrapped with the display off";
    EXPECT_EQ(v.scn.renderReq, 1) << "the frame stays due";
    v.writeByte(0xB00002, 0x29); // display on
    r.d->videoStep();
    EXPECT_TRUE(r.d->frameReady) << "built on the next step";
    EXPECT_EQ(v.scn.renderReq, 0);
    EXPECT_EQ(v.frames, 1u);
}

TEST(Mpu4VidProgram, QuietStretchesOfTheMainBoardChangeNothing)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
    VidRig quiet, full;
    SilentExpansion none;
    full.d->master.ext = &none;
    for (VidRig* r : {&quiet, &full})
        ASSERT_TRUE(
            r->load(assembledTestProgram("mpu4vidmain.bin"), assembledTestProgram("mpu4vidvideo.bin")));
    int stretches = 0;
    for (int i = 0; i < 400000; ++i) {
        quiet.d->step();
        full.d->step();
        stretches += quiet.d->master.quietCycles_ > 0 ? 1 : 0;
        ASSERT_EQ(full.d->master.quietCycles_, 0);
        ASSERT_EQ(quiet.d->master.pc, full.d->master.pc) << i;
        ASSERT_EQ(quiet.v().m68k_cpu.pc, full.v().m68k_cpu.pc) << i;
    }
    EXPECT_GT(stretches, 1000) << "the stretches were taken";
    EXPECT_EQ(quiet.d->master.memory[0x110], 1) << "the link exchange finished within them";
    EXPECT_EQ(quiet.d->master.memory, full.d->master.memory);
    EXPECT_EQ(quiet.v().mem.ram, full.v().mem.ram);
    EXPECT_EQ(quiet.d->Total_cycles, full.d->Total_cycles);
    EXPECT_EQ(quiet.d->nTx0to1, full.d->nTx0to1);
    EXPECT_EQ(quiet.d->nTx1to0, full.d->nTx1to0);
    EXPECT_EQ(quiet.v().irqTaken, full.v().irqTaken);
}

// ---- the video program's own traces

// The program-counter trace starts at its trigger and ends after its lines; the A4 histogram
// counts every eighth pass over its place and reports the most frequent values, then starts over.
TEST(Mpu4VidTrace, ProgramCountersFromTheTriggerAndTheA4Histogram)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
    const std::string dir = testing::TempDir() + "mpu4vidtrace-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/video_pc_trace.log";
    VidRig r;
    ASSERT_TRUE(r.load(assembledTestProgram("mpu4vidmain.bin"), assembledTestProgram("mpu4vidvideo.bin")))
        << "test programs missing";
    // Trigger at the fourth instruction the program runs, found by a first run without a trace.
    std::vector<uint32_t> pcs;
    for (int i = 0; i < 4; ++i) {
        pcs.push_back(r.v().m68k_cpu.pc & 0xFFFFFF);
        r.d->videoStep();
    }
    r.d->hard_reset();
    r.d->programTrace = std::make_unique<mpu4vidtrace::ProgramTrace>(true, pcs[3], false, path, stderr);
    r.runPeriods(10);
    r.d->programTrace.reset();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<size_t>(mpu4vidtrace::ProgramTrace::kTraceLines));
    char first[8];
    std::snprintf(first, sizeof first, "%06X", pcs[3]);
    EXPECT_EQ(lines.front(), first) << "nothing before the trigger";
    for (const std::string& l : lines)
        ASSERT_EQ(l.size(), 6u) << l;

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        mpu4vidtrace::ProgramTrace hist(false, 0, true, "", out);
        constexpr uint32_t place = mpu4vidtrace::ProgramTrace::kHistPc;
        const long report = mpu4vidtrace::ProgramTrace::kHistReport;
        for (long k = 0; k < 2 * report; ++k) {
            // Passes elsewhere count nothing; at the place A4 cycles through 20 values, value v
            // on passes k with k % 160 / 8 == v, so each counted pass names one value in turn.
            hist.step(0x000170, 0xABCDEF);
            hist.step(0xFF000000u | place, 0x01000000u + static_cast<uint32_t>(k % 160 / 8) * 0x10);
        }
    }
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(out);
    // 262,144 passes, every eighth counted: 32,768 hits over 20 values in turn, one more for the
    // eight values the window starts with (0-7 in the first, 8-15 in the second); the sixteen
    // shown are the most hits first, then by value.
    auto report = [](const char* k, int firstHigh) {
        std::string line = std::string("[VHIST] k=") + k + ":";
        std::vector<std::pair<int, int>> items;
        for (int v = firstHigh; v < firstHigh + 8; ++v)
            items.push_back({v, 1639});
        for (int v = 0; v < 20 && items.size() < 16; ++v)
            if (v < firstHigh || v >= firstHigh + 8)
                items.push_back({v, 1638});
        for (const auto& [v, n] : items) {
            char item[24];
            std::snprintf(item, sizeof item, " %06X:%d", v * 0x10, n);
            line += item;
        }
        return line + "\n";
    };
    EXPECT_EQ(text, report("262144", 0) + report("524288", 8));
}
