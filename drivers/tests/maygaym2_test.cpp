#include "drivers/tmaygaym2.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/maygaym2diag.h"
#include "drivers/tests/bytelanes.h"
#include "drivers/tests/testprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace {

using Select = TMAYGAYM2::Select;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::unique_ptr<TMAYGAYM2> makeMachine()
{
    auto d = std::make_unique<TMAYGAYM2>("", "", nullptr);
    configureMaygayM2(*d, {});
    d->hard_reset();
    return d;
}

void runCycles(TMAYGAYM2& d, uint64_t cycles)
{
    const uint64_t end = d.cycles64 + cycles;
    while (d.cycles64 < end)
        d.step();
}

std::vector<uint8_t> needProgram(const char* name)
{
    auto image = assembledTestProgram(name);
    if (image.empty() && testsupport::underCi())
        ADD_FAILURE() << name << " was not assembled (m68k-linux-gnu-as, gpasm or objcopy missing)";
    return image;
}

// Sets one chip-select entry the way a program does: two word writes.
void setChipSelect(TMAYGAYM2& d, int i, uint16_t high, uint16_t low)
{
    d.write16(0xFFFFC0 + 4u * uint32_t(i), high);
    d.write16(0xFFFFC2 + 4u * uint32_t(i), low);
}

TEST(MaygayM2Board, AfterResetEveryAddressIsTheProgramRom)
{
    auto d = makeMachine();
    d->rom[0x123] = 0x5C;
    for (uint32_t a :
         {0x000000u, 0x03FFFFu, 0x100000u, 0x2F03C4u, 0x300000u, 0x400000u, 0xBFFFFFu, 0xFFEFFFu}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(d->decode(a, 5, false), Select::Cs0);
        EXPECT_EQ(d->decode(a, 6, true), Select::Cs0);
    }
    EXPECT_EQ(d->decode(0xFFF000, 5, false), Select::Internal);
    // CS0 answers the program ROM at its address modulo 256 KiB, and takes no write.
    EXPECT_EQ(d->read8(0x340123), 0x5C);
    d->write8(0x000123, 0x00);
    EXPECT_EQ(d->rom[0x123], 0x5C);
    EXPECT_EQ(d->peek(0xFFFFC2), 0xE6);
    EXPECT_EQ(d->peek(0xFFFFC3), 0x0E);
}

TEST(MaygayM2Board, ChipSelectEntriesMatchByEnableFunctionCodeAndBlock)
{
    struct Case {
        const char* name;
        uint16_t high, low;
        uint32_t address, fc;
        bool write;
        Select expect;
    };
    // Entry 1 at 0x100000 in a 128 KiB block (code 15); CS0 cut to 256 KiB at 0 (code 14).
    const Case cases[] = {
        {"inside the block", 0x0011, 0xE6FE, 0x11FFFF, 5, false, Select::Cs1},
        {"past the block", 0x0011, 0xE6FE, 0x120000, 5, false, Select::None},
        {"write enable clear", 0x0010, 0xE6FE, 0x100000, 5, true, Select::None},
        {"read enable clear", 0x0011, 0x66FE, 0x100000, 5, false, Select::None},
        {"user data refused", 0x0011, 0xA4FE, 0x100000, 1, false, Select::None},
        {"supervisor data taken", 0x0011, 0xA4FE, 0x100000, 5, false, Select::Cs1},
        {"other function codes pass", 0x0011, 0x80FE, 0x100000, 7, false, Select::Cs1},
        {"512 KiB block", 0x0011, 0xE6DE, 0x17FFFF, 5, false, Select::Cs1},
        {"past the 512 KiB block", 0x0011, 0xE6DE, 0x180000, 5, false, Select::None},
        {"base outside its block's mask", 0x0013, 0xE6DE, 0x120000, 5, false, Select::None},
        {"sign-extended from bit 23", 0xFF81, 0xE6FE, 0x810000, 5, false, Select::Cs1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeMachine();
        setChipSelect(*d, 0, 0x0001, 0xE6EE);
        setChipSelect(*d, 1, c.high, c.low);
        EXPECT_EQ(d->sim.csHigh[1], c.high);
        EXPECT_EQ(d->sim.csLow[1], c.low);
        EXPECT_EQ(d->decode(c.address, c.fc, c.write), c.expect);
    }
}

TEST(MaygayM2Board, MemoriesAndWordAccesses)
{
    auto d = makeMachine();
    setChipSelect(*d, 0, 0x0001, 0xE6EE);
    setChipSelect(*d, 1, 0x0011, 0xE6FE);
    setChipSelect(*d, 4, 0x0021, 0xE6FE);
    d->write16(0xFFFFE0, 0x0009);
    d->write16(0xFFFFE2, 0xE6DE);
    d->write16(0x100010, 0xBEEF);
    EXPECT_EQ(d->sram[0x10], 0xBE);
    EXPECT_EQ(d->sram[0x11], 0xEF);
    EXPECT_EQ(d->read16(0x104010), 0xBEEF); // 16 KiB repeating in its block
    d->write8(0x080001, 0x42);
    EXPECT_EQ(d->dram[1], 0x42);
    EXPECT_EQ(d->read8(0x080001), 0x42);
    // Byte writes never set chip-select registers.
    d->write8(0xFFFFC4, 0x00);
    EXPECT_EQ(d->sim.csHigh[1], 0x0011);
    // CS4 reads 0xFF and takes nothing, counted as unmapped.
    EXPECT_EQ(d->read8(0x200000), 0xFF);
    d->write8(0x200001, 0x12);
    EXPECT_EQ(d->unmappedReads, 1u);
    EXPECT_EQ(d->unmappedWrites, 1u);
    EXPECT_EQ(d->lastUnW, 0x200001u);
    d->data[0x10] = 0x12;
    d->data[0x11] = 0x34;
    EXPECT_EQ(d->read16(0x400010), 0x1234);
    d->write8(0x400010, 0x00);
    EXPECT_EQ(d->data[0x10], 0x12);
    // Outside every decode, above the data ROMs.
    EXPECT_EQ(d->read8(0xC00000), 0xFF);
    EXPECT_EQ(d->unmappedReads, 2u);
}

TEST(MaygayM2Board, InternalRegisters)
{
    auto d = makeMachine();
    // The system byte: a read returns it and clears bit 7; a write keeps bits 7 and 4.
    d->sim.system = 0x94;
    EXPECT_EQ(d->peek(0xFFFFFE), 0x94);
    EXPECT_EQ(d->sim.system, 0x94);
    EXPECT_EQ(d->read8(0xFFFFFE), 0x94);
    EXPECT_EQ(d->sim.system, 0x14);
    d->sim.system = 0x80;
    d->write8(0xFFFFFE, 0x7F);
    EXPECT_EQ(d->sim.system, 0x80 | 0x47);
    // Port B's pins where the direction register says input, its data where output.
    d->write8(0xFFFFF3, 0x0F);
    d->write8(0xFFFFF1, 0x05);
    d->pbPins = 0xA0;
    EXPECT_EQ(d->read8(0xFFFFF5), 0xA5);
    // The interrupt status word: the timer bit only with the ICR's bit 15.
    d->duart.s.isr = 0x08;
    EXPECT_EQ(d->read8(0xFFFFF8), 0x00);
    d->write16(0xFFFFFA, 0x807F);
    EXPECT_EQ(d->sim.icr, 0x807F);
    EXPECT_EQ(d->read8(0xFFFFF8), 0x80);
    d->duart.s.imr = 0x08;
    EXPECT_EQ(d->read8(0xFFFFF9), 0x80);
    // 0x800-0xFBF mirror the top 64 bytes; DUART registers sit on the odd bytes.
    EXPECT_EQ(d->read8(0xFFF83E), 0x80 | 0x47);
    d->write8(0xFFF00B, 0x22); // IMR
    EXPECT_EQ(d->duart.s.imr, 0x22);
    EXPECT_EQ(d->read8(0xFFF00A), 0x00);
}

TEST(MaygayM2Board, VideoMemoryByteWritesDriveBothLanes)
{
    auto d = makeMachine();
    setChipSelect(*d, 0, 0x0001, 0xE6EE); // CS0 off the video board's addresses
    d->write8(0x2F03C4, 0x06);
    d->write8(0x2F03C5, 0x12); // unlock the extensions
    d->write8(0x2F03C4, 0x07);
    d->write8(0x2F03C5, 0x31); // 8-bit mode, window in the fourth megabyte
    d->write8(0x300100, 0x5A);
    EXPECT_EQ(d->vga.vram[0x100], 0x5A);
    EXPECT_EQ(d->vga.vram[0x101], 0x5A);
    EXPECT_EQ(d->vramByteWrites, 1u);
    d->write8(0x300203, 0x77);
    EXPECT_EQ(d->vga.vram[0x202], 0x77);
    EXPECT_EQ(d->vga.vram[0x203], 0x77);
    d->write16(0x300300, 0x1234);
    EXPECT_EQ(d->vga.vram[0x300], 0x12);
    EXPECT_EQ(d->vga.vram[0x301], 0x34);
    EXPECT_EQ(d->vramByteWrites, 2u);
    EXPECT_EQ(d->read8(0x300301), 0x34);
    EXPECT_EQ(d->peek(0x300300), 0x12);
}

// The three interrupt sources, each alone, on a program that idles with the mask open: the
// DUART's timer at level 7 with the timer vector, the sound PIC's status at level 1 with vector
// 25, and the DUART at the system byte's level with its own vector.
TEST(MaygayM2Board, InterruptSourcesTheirLevelsAndVectors)
{
    struct Case {
        const char* name;
        std::function<void(TMAYGAYM2&)> raise;
        uint32_t handler; // 0: none taken
        uint32_t mask;
    };
    const Case cases[] = {
        {"DUART timer with ICR bit 15",
         [](TMAYGAYM2& d) {
             d.sim.icr = 0x8000;
             d.duart.s.isr = 0x08;
         },
         0x1100, 7},
        {"DUART timer without it",
         [](TMAYGAYM2& d) {
             d.sim.icr = 0x0000;
             d.duart.s.isr = 0x08;
         },
         0, 0},
        {"sound status",
         [](TMAYGAYM2& d) {
             d.sndLoaded = true;
             d.sndFull = 1;
             d.sim.icr = 0x0101;
         },
         0x1000, 1},
        {"sound status, level-1 bit clear",
         [](TMAYGAYM2& d) {
             d.sndLoaded = true;
             d.sndFull = 1;
             d.sim.icr = 0x0100;
         },
         0, 0},
        {"sound status, no sound program",
         [](TMAYGAYM2& d) {
             d.sndFull = 1;
             d.sim.icr = 0x0101;
         },
         0, 0},
        {"DUART at the system level",
         [](TMAYGAYM2& d) {
             d.sim.system = 3;
             d.duart.s.isr = 0x02;
             d.duart.s.imr = 0x02;
         },
         0x1200, 3},
        {"DUART with level 0",
         [](TMAYGAYM2& d) {
             d.sim.system = 0;
             d.duart.s.isr = 0x02;
             d.duart.s.imr = 0x02;
         },
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeMachine();
        auto put16 = [&](uint32_t a, uint16_t v) {
            d->rom[a] = static_cast<uint8_t>(v >> 8);
            d->rom[a + 1] = static_cast<uint8_t>(v);
        };
        auto vector = [&](uint32_t n, uint32_t target) {
            put16(4 * n, static_cast<uint16_t>(target >> 16));
            put16(4 * n + 2, static_cast<uint16_t>(target));
        };
        vector(1, 0x400);
        vector(25, 0x1000);
        vector(0x40, 0x1100);
        vector(0x50, 0x1200);
        put16(0x400, 0x46FC); // move #0x2000,sr
        put16(0x402, 0x2000);
        for (uint32_t a : {0x404u, 0x1000u, 0x1100u, 0x1200u})
            put16(a, 0x60FE); // bra.s to itself
        d->hard_reset();
        d->sim.icr = 0;
        d->sim.timerVector = 0x40;
        d->duart.s.ivr = 0x50;
        runCycles(*d, 200);
        ASSERT_EQ(d->getPC(), 0x404u);
        c.raise(*d);
        runCycles(*d, 200);
        EXPECT_EQ(d->getPC(), c.handler ? c.handler : 0x404u);
        EXPECT_EQ(d->board.m68k_cpu.int_mask & 7, c.mask);
    }
}

// The datapak on channel A: every byte sent reaches it, and its replies reach channel A's
// receive queue only with Protocol 1.
TEST(MaygayM2Board, DatapakOnChannelA)
{
    for (int protocol : {0, 1}) {
        SCOPED_TRACE(protocol);
        auto d = std::make_unique<TMAYGAYM2>("", "", nullptr);
        MaygayM2Options o;
        o.protocol = protocol;
        configureMaygayM2(*d, o);
        d->hard_reset();
        d->duart.transmit[0](0x81);
        EXPECT_EQ(d->txA, 1u);
        EXPECT_EQ(d->datapak.count, 1);
        d->datapak.replyCallback(0x06);
        EXPECT_EQ(d->rxA, protocol == 1 ? 1u : 0u);
        EXPECT_EQ(d->duart.s.queueWr[0] != d->duart.s.queueRd[0], protocol == 1);
    }
}

TEST(MaygayM2Board, DataRomSocketsFromTheirNames)
{
    struct Case {
        const char* name;
        int socket;
    };
    const Case cases[] = {
        {"game.u7", 7},      {"dir/game-u12", 12}, {"game.U1.bin", 1}, {"a\\b\\x.u6", 6},
        {"game.u13", -1},    {"game.u0", -1},      {"gameu7", -1},     {"game.ux", -1},
        {"u7.dir/game", -1}, {"game.u7-u3", 3},    {"game.u100", -1},  {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TMAYGAYM2::dataSocket(c.name), c.socket);
    }
}

TEST(MaygayM2Board, DataRomsLandOnTheirLanesAndBadNamesLoadNothing)
{
    testsupport::TempDir dir;
    const std::string u7 = dir.path() + "/game.u7";
    const std::string u12 = dir.path() + "/game-u12";
    const std::string u3 = dir.path() + "/game.u3";
    const std::string u13 = dir.path() + "/game.u13";
    writeFile(u7, {0x71, 0x72});
    writeFile(u12, {0xC1, 0xC2});
    writeFile(u3, {0x31, 0x32});
    writeFile(u13, {0xD1});
    auto d = makeMachine();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(d->loadDataRoms({u7, u12, u3}));
    const std::string good = testing::internal::GetCapturedStderr();
    EXPECT_NE(good.find("  MAYGAYM2: data ROM U12 " + u12 + ", 2 bytes\n"), std::string::npos) << good;
    EXPECT_EQ(d->data[0x000000], 0x71);
    EXPECT_EQ(d->data[0x000002], 0x72);
    EXPECT_EQ(d->data[0x000001], 0xFF);
    EXPECT_EQ(d->data[0x500000], 0xC1);
    EXPECT_EQ(d->data[0x500002], 0xC2);
    EXPECT_EQ(d->data[0x200001], 0x31);
    EXPECT_EQ(d->data[0x200003], 0x32);

    const auto before = d->data;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d->loadDataRoms({u13, dir.path() + "/missing.u2"}));
    const std::string bad = testing::internal::GetCapturedStderr();
    EXPECT_NE(bad.find("  MAYGAYM2: data ROM " + u13 + ": no socket U1-U12 in its name\n"),
              std::string::npos);
    EXPECT_NE(bad.find("missing.u2 not found\n"), std::string::npos) << bad;
    EXPECT_EQ(d->data, before);
}

TEST(MaygayM2Board, ProgramPairAndPicFilesAreCheckedAndToldApart)
{
    testsupport::TempDir dir;
    const std::string u28 = dir.path() + "/prog.u28";
    const std::string u27 = dir.path() + "/prog.u27";
    const std::string shortPic = dir.path() + "/short.bin";
    writeFile(u28, {0x11, 0x33});
    writeFile(u27, {0x22, 0x44});
    writeFile(shortPic, std::vector<uint8_t>(100, 0));
    auto d = makeMachine();

    testing::internal::CaptureStderr();
    d->loadProgram({u28, u27});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  MAYGAYM2: program " + u28 + ", 2 bytes\n  MAYGAYM2: program " + u27 + ", 2 bytes\n");
    EXPECT_EQ(d->read16(0), 0x1122);
    EXPECT_EQ(d->read16(2), 0x3344);

    struct Case {
        const char* name;
        std::function<bool()> load;
        std::string line;
    };
    const std::string missing = dir.path() + "/none.bin";
    const Case cases[] = {
        {"I/O PIC missing", [&] { return d->loadIoPic(missing); },
         "  MAYGAYM2: I/O PIC " + missing + " not found\n"},
        {"I/O PIC short", [&] { return d->loadIoPic(shortPic); },
         "  MAYGAYM2: I/O PIC " + shortPic + ", 100 bytes, configuration 3FFF - too short for 2K words\n"},
        {"sound PIC missing", [&] { return d->loadSoundPic(missing); },
         "  MAYGAYM2: sound PIC " + missing + " not found\n"},
        {"sound PIC short", [&] { return d->loadSoundPic(shortPic); },
         "  MAYGAYM2: sound PIC " + shortPic + ", 100 bytes, configuration FFF - too short for 512 words\n"},
        {"sound ROM missing",
         [&] {
             return d->loadSoundRoms({u28, missing});
         },
         "  MAYGAYM2: sound ROM " + missing + " not found\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.load());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    EXPECT_FALSE(d->picLoaded);
    EXPECT_FALSE(d->sndLoaded);

    testing::internal::CaptureStderr();
    d->loadProgram({u28});
    const std::string one = testing::internal::GetCapturedStderr();
    EXPECT_EQ(one.rfind("  MAYGAYM2: 1 ROM lines (the program is one pair, u28 then u27)\n", 0), 0u) << one;
}

// TAMB_M2VTRACE is "start,end,count"; any other text is ignored (with one line saying so).
TEST(MaygayM2Diagnostics, VideoTraceWindowText)
{
    struct Case {
        const char* text;
        bool ok;
        M2VramWindow window;
    };
    const Case cases[] = {
        {"100,200,5", true, {0x100, 0x200, 5}},
        {"0,fffff,1", true, {0, 0xFFFFF, 1}},
        {"200,100,5", false, {}},
        {"100,200", false, {}},
        {"100,200,5,6", false, {}},
        {"x,200,5", false, {}},
        {"", false, {}},
        {"100,200,5 ", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        M2VramWindow w;
        EXPECT_EQ(parseM2VramWindow(c.text, w), c.ok);
        if (c.ok) {
            EXPECT_EQ(w.start, c.window.start);
            EXPECT_EQ(w.end, c.window.end);
            EXPECT_EQ(w.count, c.window.count);
        }
    }
    M2VramWindow w;
    EXPECT_FALSE(parseM2VramWindow(nullptr, w));
}

// TAMB_M2DUMP: each status call writes the video memory, the palette and the three register sets
// to the named file with the machine's whole seconds.
TEST(MaygayM2Diagnostics, StatusCallDumpsTheVideoState)
{
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("TAMB_M2DUMP", dir.path() + "/vga");
    auto d = makeMachine();
    d->vga.vram[5] = 0x55;
    d->vga.dac.color[767] = 0x3F;
    d->vga.gc.data[255] = 0x77;
    d->cycles64 = 3 * TMAYGAYM2::kClock + 1;
    d->statusText();
    std::ifstream in(dir.path() + "/vga3.bin", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), CirrusGD5429::kVramSize + 768 + 3 * 256);
    EXPECT_EQ(bytes[5], 0x55);
    EXPECT_EQ(bytes[CirrusGD5429::kVramSize + 767], 0x3F);
    EXPECT_EQ(bytes.back(), 0x77);
}

TEST(MaygayM2Volume, SerialCommandsSetTheChannels)
{
    // Bit-banged transfers: start, the chip's address, the mode, the data, stop.
    auto send = [](M62405p& v, std::vector<uint8_t> bytes) {
        v.lines(1, 1);
        v.lines(1, 0); // start
        for (uint8_t b : bytes) {
            for (int i = 7; i >= 0; --i) {
                v.lines(0, (b >> i) & 1);
                v.lines(1, (b >> i) & 1);
            }
            v.lines(0, 1);
            EXPECT_TRUE(v.dataLow() || v.byteN < 0);
            v.lines(1, 1); // acknowledge clock
            v.lines(0, 1);
        }
        v.lines(0, 0);
        v.lines(1, 0);
        v.lines(1, 1); // stop
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::array<uint8_t, 2> volume, tone;
        uint8_t surround, effect, outside;
    };
    const Case cases[] = {
        {"volume both", {0x82, 0x0A, 0x7F}, {0x7F, 0x7F}, {0x99, 0x99}, 0, 7, 0},
        {"volume channel 1", {0x82, 0x12, 0x25}, {0x00, 0x25}, {0x99, 0x99}, 0, 7, 0},
        {"tone both", {0x82, 0x0E, 0x44}, {0, 0}, {0x44, 0x44}, 0, 7, 0},
        {"surround on", {0x82, 0x24, 0x03}, {0, 0}, {0x99, 0x99}, 1, 3, 0},
        {"outside", {0x82, 0x01, 0xFF}, {0, 0}, {0x99, 0x99}, 0, 7, 31},
        {"another address is ignored", {0x80, 0x0A, 0x7F}, {0, 0}, {0x99, 0x99}, 0, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M62405p v;
        v.reset();
        send(v, c.bytes);
        EXPECT_EQ(v.volume, c.volume);
        EXPECT_EQ(v.tone, c.tone);
        EXPECT_EQ(v.surround, c.surround);
        EXPECT_EQ(v.effect, c.effect);
        EXPECT_EQ(v.outside, c.outside);
        EXPECT_EQ(v.byteN, -1);
    }
}

TEST(MaygayM2Volume, GainOfTheVolumeStep)
{
    struct Case {
        uint8_t volume;
        double decibels; // nan: silent
    };
    const Case cases[] = {
        {0x00, NAN}, {0x60, NAN}, {0x7F, 0.0}, {0x1F, -3.0}, {0x3E, -4.0}, {0x6A, -42.0}, {0x69, -46.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.volume));
        M62405p v;
        v.reset();
        v.volume[0] = c.volume;
        if (std::isnan(c.decibels))
            EXPECT_EQ(v.gain(), 0.0);
        else
            EXPECT_NEAR(v.gain(), std::pow(10.0, c.decibels / 20.0), 1e-12);
    }
}

// The output stage: the speech chip's level through the volume chip's channel-0 gain and the
// board's +18 dB, silent at volume 0 and at full gain with step 31 and fine step 3.
TEST(MaygayM2Volume, SpeechReachesTheOutputThroughTheVolume)
{
    struct Case {
        uint8_t volume;
        double gain;
    };
    const Case cases[] = {{0x00, 0.0}, {0x7F, 1.0}, {0x1F, 0.7079457843841379}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.volume));
        auto d = makeMachine();
        const std::vector<uint8_t> idle(Pic16c55::kImageBytes, 0); // a sound PIC of NOPs
        d->sndLoaded = d->sndpic.loadProgram(idle.data(), idle.size());
        ASSERT_TRUE(d->sndLoaded);
        // Phrase 1 at 0x1000: one block of 254 rising nibbles.
        d->oki.rom.assign(0x2000, 0);
        d->oki.rom[Msm6650::kPhraseTable + 6] = 0x10;
        d->oki.rom[0x1000] = 0x7F;
        std::fill_n(d->oki.rom.begin() + 0x1001, 0x7F, 0x77);
        d->vol.volume[0] = c.volume;
        ++d->vol.volumeWrites;
        d->oki.voice[0].repeats = 0; // played without end
        d->oki.startPhrase(0, 1);
        // A tenth of a machine second, its samples pulled as the host does, a hundredth at a time.
        std::vector<int16_t> out;
        for (int i = 0; i < 10; ++i) {
            runCycles(*d, TMAYGAYM2::kClock / 100);
            std::vector<int16_t> part(640);
            d->renderSound(part.data(), static_cast<int>(part.size()));
            out.insert(out.end(), part.begin(), part.end());
        }
        ASSERT_NE(d->sndLevel, 0);
        const double want = std::clamp(d->sndLevel * 15 * 7.943282347242815 * c.gain, -32768.0, 32767.0);
        EXPECT_EQ(d->sndOutLevel, static_cast<int32_t>(std::lround(want)));
        EXPECT_EQ(std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; }), c.gain > 0);
    }
}

// The whole board on our own programs: the 68000 sets its chip selects, counts its boot, reads a
// data ROM, asks the I/O PIC for a switch byte, has the sound PIC set the volume, draws with the
// VGA controller and takes the DUART's timer at level 7.
TEST(MaygayM2Program, BoardDrivesBothPicsTheVideoAndTheTimer)
{
    const auto program = needProgram("m2prog.bin");
    const auto ioPic = needProgram("m2iopic.bin");
    const auto sndPic = needProgram("m2sndpic.bin");
    if (program.empty() || ioPic.empty() || sndPic.empty())
        GTEST_SKIP() << "the MAYGAYM2 test programs were not assembled";
    testsupport::TempDir dir;
    const auto [even, odd] = byteLanes(program);
    const std::string u28 = dir.path() + "/m2.u28", u27 = dir.path() + "/m2.u27";
    const std::string io = dir.path() + "/io.bin", snd = dir.path() + "/snd.bin";
    const std::string u7 = dir.path() + "/data.u7";
    writeFile(u28, even);
    writeFile(u27, odd);
    writeFile(io, ioPic);
    writeFile(snd, sndPic);
    writeFile(u7, {0xD7});

    auto d = std::make_unique<TMAYGAYM2>("", "", nullptr);
    configureMaygayM2(*d, {});
    d->matrix[2] = 0x96;
    testing::internal::CaptureStderr();
    d->loadProgram({u28, u27});
    EXPECT_TRUE(d->loadDataRoms({u7}));
    EXPECT_TRUE(d->loadIoPic(io));
    EXPECT_TRUE(d->loadSoundPic(snd));
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("configuration 3FF9\n"), std::string::npos) << lines;
    d->hard_reset();
    runCycles(*d, TMAYGAYM2::kClock / 2);

    EXPECT_EQ(d->sram[4], 0xA5) << d->statusText();
    EXPECT_EQ(d->sram[0], 1);    // one boot
    EXPECT_EQ(d->sram[3], 0xD7); // socket 7's first byte at 0x400000
    EXPECT_EQ(d->sram[1], 0x96); // the switch byte of column 2 through the slave port
    EXPECT_EQ(d->sram[2], 0x80); // the sound PIC's answer to 0x7F
    EXPECT_EQ(d->vol.volume[0], 0x7F);
    EXPECT_EQ(d->vol.volume[1], 0x7F);
    EXPECT_EQ(d->vol.volumeWrites, 1u);
    EXPECT_EQ(d->sndCmds, 1u);
    EXPECT_EQ(d->sndIrqs, 1u);
    // Lamp column 2 from the I/O PIC's bus writes, bit 0 first.
    EXPECT_EQ(d->lampCol[2], 0x3CA5);
    EXPECT_EQ(d->lampColumns, 1u);
    for (int i = 0; i < 16; ++i) {
        const int on = ((0x3CA5 >> i) & 1);
        EXPECT_EQ(d->lamps.lamp[static_cast<size_t>(32 + i)].state, on) << 32 + i;
    }
    EXPECT_EQ(d->meterWrites, 1u);
    EXPECT_EQ(d->meterBank.last & 1, 1);
    // The picture: one byte write lit two pixels in entry 1, lines 100-163 are entry 2.
    int w = 0, h = 0;
    const uint32_t* px = d->picture(w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_GT(d->frames, 0u);
    EXPECT_EQ(px[256], 0xFFFF0000u & px[256]);
    EXPECT_EQ(px[256] & 0x00FFFFFFu, px[257] & 0x00FFFFFFu);
    EXPECT_GT((px[256] >> 16) & 0xFF, 0xF0u);
    EXPECT_EQ(px[258], 0xFF000000u);
    EXPECT_GT((px[640 * 130 + 5] >> 8) & 0xFF, 0xF0u);
    EXPECT_EQ(px[640 * 130 + 5] & 0x00FF00FFu, 0u);
    EXPECT_EQ(d->unmappedReads + d->unmappedWrites, 0u);

    // The timer: a square wave of twice 3,600 crystal periods of 277/64 cycles, its ready flag set
    // once a wave, about 513 a second.
    const uint32_t start = d->dram[0x20] << 24 | d->dram[0x21] << 16 | d->dram[0x22] << 8 | d->dram[0x23];
    runCycles(*d, TMAYGAYM2::kClock / 2);
    const uint32_t end = d->dram[0x20] << 24 | d->dram[0x21] << 16 | d->dram[0x22] << 8 | d->dram[0x23];
    EXPECT_NEAR(double(end - start), 0.5 * TMAYGAYM2::kClock / (2 * 3600.0 * 277 / 64), 1.0);
}

} // namespace
