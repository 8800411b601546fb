// The first-generation spACE board, its reel controller and its driver: a program of our own
// assembled at build time runs through the host's calling interface, and the reel controller is
// driven with messages built here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "drivers/space.h"
#include "drivers/spacediag.h"

namespace {

std::vector<uint8_t> spaceProgramImage()
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/spaceprog.bin", std::ios::binary);
    std::vector<uint8_t> bin{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bin.size() != 0xE000)
        return {};
    std::vector<uint8_t> image(0x2000, 0);
    image.insert(image.end(), bin.begin(), bin.end());
    return image;
}

// The program as the two 32 KiB ROMs of a game: the first listed ends at 0xFFFF.
std::vector<std::vector<uint8_t>> spaceProgramRoms()
{
    const std::vector<uint8_t> image = spaceProgramImage();
    if (image.empty())
        return {};
    return {std::vector<uint8_t>(image.begin() + 0x8000, image.end()),
            std::vector<uint8_t>(image.begin(), image.begin() + 0x8000)};
}

struct SpaceRig {
    std::array<uint8_t, 8> matrix{};
    std::array<uint8_t, 2> dips{};
    std::unique_ptr<TSPACE> d = std::make_unique<TSPACE>("game.", ".", nullptr);
    BoardWiring w;

    explicit SpaceRig(SpaceSwitches sw = {}, std::vector<std::vector<uint8_t>> roms = spaceProgramRoms())
    {
        d->board.sw = sw;
        SpaceOptions o;
        o.romImages = std::move(roms);
        o.switchMatrix = matrix.data();
        o.dips = dips.data();
        o.vfdBufferGiven = true;
        w = configureSpace(*d, o);
    }
    SPACE& b() { return d->board; }
    uint16_t word(uint16_t a) { return static_cast<uint16_t>(b().memory[a] << 8 | b().memory[a + 1]); }
    void run(int64_t cycles)
    {
        const uint32_t from = d->Total_cycles;
        while (static_cast<int64_t>(d->Total_cycles - from) < cycles)
            w.run.step();
    }
};

// One reel message as the program sends it, after a rising edge of the gate byte.
std::vector<uint8_t> reelMessage(int command, std::vector<uint8_t> data)
{
    std::vector<uint8_t> m{static_cast<uint8_t>(command << 4 | static_cast<int>(data.size()))};
    m.insert(m.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t v : m)
        sum = static_cast<uint8_t>(sum + v);
    m.push_back(sum == 0 ? 0xFF : sum);
    return m;
}

void sendReelBytes(SPACE& b, const std::vector<uint8_t>& bytes, bool edge = true)
{
    if (edge) {
        b.memory[SPACE::kGate] = 0;
        b.write(0x30, 0); // seen with the gate low: not armed, ignored
        b.memory[SPACE::kGate] = 1;
    }
    for (uint8_t v : bytes) {
        b.write(0x30, static_cast<uint8_t>(v << 4));
        b.write(0x30, static_cast<uint8_t>(v & 0xF0));
    }
}

std::vector<uint8_t> readReply(SPACE& b, int nibbles)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < nibbles; ++i)
        out.push_back(b.read(0x30));
    return out;
}

} // namespace

TEST(SpaceProgram, BootsAndTakesFrameAndNmiTicksAtTheirRates)
{
    SpaceRig m;
    ASSERT_FALSE(spaceProgramImage().empty()) << "spaceprog.bin was not assembled";
    EXPECT_EQ(m.d->getPC(), 0x8000u);
    m.run(400000);
    EXPECT_EQ(m.b().memory[0x40], 0xA5);
    EXPECT_NEAR(m.word(0x41), 20, 1);              // one frame tick per 20,000 cycles
    EXPECT_NEAR(m.b().frameIrqs, m.word(0x41), 1); // the last may still be in its handler
    EXPECT_NEAR(m.word(0x43), 133, 1);             // one NMI per 3,000 cycles
    EXPECT_NEAR(m.b().nmis, m.word(0x43), 1);

    SpaceSwitches quiet;
    quiet.noNmi = true;
    SpaceRig n(quiet);
    n.run(400000);
    EXPECT_EQ(n.b().nmis, 0u);
    EXPECT_EQ(n.word(0x43), 0);
    EXPECT_GE(n.b().nmiAcc, 399000);
    EXPECT_NEAR(n.word(0x41), 20, 1);
}

TEST(SpaceProgram, AMaskedFrameTickWaitsUntilEnabledAndUnmasked)
{
    SpaceRig m;
    m.run(1000);
    m.b().regs.ram_ctrl &= static_cast<uint8_t>(~0x02);
    const uint16_t before = m.word(0x41);
    m.run(60000);
    EXPECT_EQ(m.word(0x41), before);
    EXPECT_EQ(m.b().frameFlag, 1); // three ticks, one pending
    m.b().regs.ram_ctrl |= 0x02;
    m.b().regs.cc |= SPACE::CC_I;
    m.w.run.step();
    EXPECT_EQ(m.b().frameFlag, 1); // still masked by I
    m.b().regs.cc &= static_cast<uint8_t>(~SPACE::CC_I);
    m.w.run.step();
    EXPECT_EQ(m.b().frameFlag, 0);
    m.run(200);
    EXPECT_EQ(m.word(0x41), before + 1);
}

TEST(SpaceProgram, TheSerialPortIsLoopedBackAndItsReceiveInterruptNeedsRie)
{
    SpaceRig m;
    m.run(1000);
    m.b().write(0x13, 0x5A);
    EXPECT_EQ(m.b().regs.sci_trcsr1 & 0x20, 0);
    m.run(2010);
    EXPECT_NE(m.b().regs.sci_trcsr1 & 0x20, 0); // TDRE after a byte time
    EXPECT_EQ(m.b().regs.sci_trcsr1 & 0x80, 0);
    m.run(2010);
    EXPECT_NE(m.b().regs.sci_trcsr1 & 0x80, 0); // RDRF a byte time later
    EXPECT_EQ(m.b().regs.sci_rdr, 0x5A);
    EXPECT_GE(m.d->getPC(), 0x8000u); // RIE clear: no receive interrupt
    EXPECT_LT(m.d->getPC(), 0x8100u);

    m.b().write(0x11, 0x10); // RIE
    m.b().regs.cc &= static_cast<uint8_t>(~SPACE::CC_I);
    m.b().regs.ram_ctrl = 0; // keep the frame tick out of the way
    m.w.run.step();
    EXPECT_EQ(m.d->getPC(), 0xFFFFu); // the program has no SCI vector: 0xFFF0 holds 0xFFFF
}

TEST(SpaceProgram, InputsLampsDipsAndTheAyBus)
{
    SpaceRig m;
    m.matrix[0] = 0x15;
    m.matrix[1] = 0x01; // chain B bit 0 reads inverted: 0
    m.matrix[2] = 0x00; // chain A bit 0 reads inverted: 1
    m.matrix[3] = 0x01; // chain C bit 0 as it is: 1
    m.dips[0] = 0x5A;
    m.b().memory[0x52] = 0x81;
    m.b().memory[0x53] = 0x01;
    m.run(5000);
    EXPECT_EQ(m.b().memory[0x50], 0x80 | 0x40 | 0x15); // watchdog pulse still running
    EXPECT_EQ(m.b().memory[0x51], 0x90);
    EXPECT_EQ(m.b().memory[0x54], 0xA5); // DIP bank 1, inverted
    EXPECT_EQ(m.b().ay1.reg[7], 0x38);
    EXPECT_EQ(m.b().ay2.reg[7], 0x00);
    for (int lamp : {48, 55, 56})
        EXPECT_NE(m.b().lamps.lamp[static_cast<size_t>(lamp)], 0) << lamp;
    for (int lamp : {49, 57, 32})
        EXPECT_EQ(m.b().lamps.lamp[static_cast<size_t>(lamp)], 0) << lamp;

    // The program never touches 0x37: the pulse runs out.
    m.run(100000);
    EXPECT_EQ(m.b().memory[0x50] & 0x80, 0);
    m.b().read(0x37);
    m.run(100);
    EXPECT_EQ(m.b().memory[0x50] & 0x80, 0x80);
}

TEST(SpaceBoard, SerialChainsAndMeters)
{
    SpaceRig m;
    SPACE& b = m.b();
    struct ChainCase {
        const char* name;
        uint8_t port2;
        uint8_t inC;
        uint16_t outBLow;
    };
    const ChainCase cases[] = {{"bit 1 low fills chain C", 0x00, 0xFF, 0x00},
                               {"bit 1 high shifts ones into chain B's output", 0x02, 0x00, 0xFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b.outB = 0;
        b.write(0x34, 0);
        b.regs.port2_data = c.port2;
        for (int i = 0; i < 8; ++i)
            b.write(0x35, 0);
        EXPECT_EQ(b.inC, c.inC);
        EXPECT_EQ(b.outB & 0xFF, c.outBLow);
    }
    b.write(0x34, 0); // the load pulse drives the meters from chain B's output
    EXPECT_EQ(b.z20meters.last, 0xFF);
}

TEST(SpaceBoard, ResetHookAndPiaLamps)
{
    SpaceRig m;
    m.run(5000);
    m.b().reels.step_size.fill(3);
    m.b().reels.flag.fill(2);
    m.b().reels.pos[1] = 40;
    m.w.run.reset();
    EXPECT_EQ(m.b().stepCount, 0);
    EXPECT_EQ(m.b().cycleTotal, 0u);
    EXPECT_EQ(m.b().nmiAcc, 0);
    EXPECT_EQ(m.b().reels.step_size[9], 8);
    EXPECT_EQ(m.b().reels.flag[0], 0);
    EXPECT_EQ(m.b().reels.pos[1], 40); // positions stay

    for (bool piaLamp : {false, true}) {
        SCOPED_TRACE(piaLamp);
        SpaceSwitches sw;
        sw.piaLamp = piaLamp;
        SpaceRig n(sw, {});
        SPACE& b = n.b();
        b.write(0x3B, 0x00);
        b.write(0x3A, 0xFF); // port B all outputs
        b.write(0x3B, 0x04);
        b.write(0x3A, 0x05);
        EXPECT_EQ(b.lamps.lamp[0] != 0, piaLamp);
        EXPECT_EQ(b.lamps.lamp[2] != 0, piaLamp);
        EXPECT_EQ(b.lamps.lamp[1], 0);
    }
}

namespace {

// The PIA lamp switch set after the board was built: the next change of port B lights lamps.
void strobePiaLampsAfterSettingTheSwitch()
{
    testsupport::ScopedEnv env;
    SpaceRig n({}, {});
    SPACE& b = n.b();
    b.write(0x3B, 0x00);
    b.write(0x3A, 0xFF); // port B all outputs
    b.write(0x3B, 0x04);
    b.write(0x3A, 0x01);
    const bool before = b.lamps.lamp[0] != 0;
    env.set("SPACE_PIALAMP", "");
    b.write(0x3A, 0x02);
    std::exit(!before && b.lamps.lamp[1] != 0 ? 0 : 6);
}

} // namespace

TEST(SpaceBoard, ThePiaLampSwitchIsAskedAtEachChange)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(strobePiaLampsAfterSettingTheSwitch(), testing::ExitedWithCode(0), "");
}

TEST(SpaceBoard, OldSegmentSwitchDrivesDigitsFromTheLampPorts)
{
    for (bool oldSeg : {false, true}) {
        SCOPED_TRACE(oldSeg);
        SpaceSwitches sw;
        sw.oldSeg = oldSeg;
        SpaceRig n(sw, {});
        SPACE& b = n.b();
        b.write(0x31, 0x01);                              // bit 0 is segment 2
        b.write(0x32, 0x44);                              // bits 2 and 6: segments 0 and 4
        b.write(0x33, 0x00);                              // nothing lit: the digit is left alone
        EXPECT_EQ(b.led.digits[1], oldSeg ? 0x04 : 0x00); // digit 7 - 6
        EXPECT_EQ(b.led.digits[2], oldSeg ? 0x11 : 0x00); // digit 7 - 5
        EXPECT_EQ(b.led.digits[3], 0x00);
        EXPECT_EQ(b.lamps.lamp[8] != 0, true); // the lamps are lit either way
    }
}

TEST(SpaceBoard, BusNotesNameTheRegisters)
{
    SpaceRig n({}, {});
    SPACE& b = n.b();
    struct NoteCase {
        const char* name;
        bool write;
        uint16_t address;
        uint8_t value;
        const char* text; // null: the note before stays
    };
    const NoteCase cases[] = {
        {"read of TCSR1", false, 0x08, 0, "<---- Read %02x from (TCSR1)"},
        {"read of PORT2", false, 0x03, 0, "<---- Read %02x from (PORT2)"},
        {"read of RES26", false, 0x26, 0, "<---- Read %02x from (RES26)"},
        {"write to P5DDR", true, 0x20, 0x5A, "----> Wrote 5a to (P5DDR)"},
        {"write to RES26", true, 0x26, 0x01, "----> Wrote 01 to (RES26)"},
        {"write outside RAM", true, 0x8123, 0xC3, "Wrote c3 to 8123 (MMIO?)"},
        {"RAM write", true, 0x0100, 0x11, nullptr},
        {"read of PORT1", false, 0x02, 0, nullptr},
        {"read of RAM", false, 0x0040, 0, nullptr},
    };
    std::string before;
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t v = c.value;
        if (c.write)
            b.write(c.address, c.value);
        else
            v = b.read(c.address);
        if (!c.text) {
            EXPECT_EQ(b.lastNote(), before);
            continue;
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, c.text, v);
        EXPECT_EQ(b.lastNote(), expected);
        before = b.lastNote();
    }
    EXPECT_EQ(SPACE::registerName(0x1F), "TSTREG(**)");
    EXPECT_EQ(SPACE::registerName(0x28), "");
}

TEST(SpaceReels, MessagesNeedTheGateEdgeAndAMatchingChecksum)
{
    SpaceRig m({}, {});
    SPACE& b = m.b();
    struct FrameCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool edge;
        int replyNibbles;
    };
    const FrameCase cases[] = {
        {"status command", reelMessage(15, {0x00}), true, 8},
        {"no gate edge", reelMessage(15, {0x00}), false, 0},
        {"zero checksum sent as 0xFF", {0x00, 0xFF}, true, 8},
        {"zero checksum sent as 0", {0x00, 0x00}, true, 0},
        {"bad checksum", {0xF1, 0x00, 0xF2}, true, 0},
        {"length nibble 14", {0x0E, 0x0E, 0x01, 0x02, 0x03}, true, 0},
        {"length nibble 15", {0xFF, 0xFF}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b.reelReset();
        b.memory[SPACE::kGate] = 1; // without an edge the gate is already high
        b.lastGate = 1;
        sendReelBytes(b, c.bytes, c.edge);
        EXPECT_EQ(b.replyNibbles, c.replyNibbles);
        EXPECT_LE(b.inIndex, b.message.size());
    }

    // A dropped message keeps the old reply.
    b.reelReset();
    sendReelBytes(b, reelMessage(15, {0x00}));
    sendReelBytes(b, {0x90, 0x91});
    EXPECT_EQ(b.reply[2], 0x10);
    EXPECT_EQ(b.replyNibbles, 8);

    // A long count wraps nothing past the buffer: thirty nibbles after a header of 14.
    b.reelReset();
    b.message.fill(0xEE);
    sendReelBytes(b, std::vector<uint8_t>(16, 0x0E));
    EXPECT_EQ(b.inIndex, 0);
    EXPECT_EQ(b.message[1], 0xEE);
}

TEST(SpaceReels, RepliesInBothModes)
{
    const std::vector<uint8_t> normal = {0x10, 0xF0, 0x10, 0xF0, 0x00, 0x10, 0x10, 0x00, 0x00};
    {
        SpaceRig m({}, {});
        sendReelBytes(m.b(), reelMessage(15, {0x00}));
        EXPECT_EQ(readReply(m.b(), 9), normal);
    }
    {
        SpaceSwitches sw;
        sw.reelClocked = true;
        SpaceRig m(sw, {});
        SPACE& b = m.b();
        sendReelBytes(b, reelMessage(15, {0x00}));
        std::vector<uint8_t> got;
        b.memory[SPACE::kReplyClock] = 0x40;
        EXPECT_EQ(b.read(0x30), 0); // phase 0, clock high: nothing consumed
        for (int i = 0; i < 4; ++i) {
            b.memory[SPACE::kReplyClock] = 0x00;
            got.push_back(b.read(0x30));
            b.memory[SPACE::kReplyClock] = 0x40;
            got.push_back(b.read(0x30));
        }
        got.push_back(b.read(0x30));
        EXPECT_EQ(got, normal);
    }
    {
        SpaceSwitches sw;
        sw.reel30 = 0x55;
        SpaceRig m(sw, {});
        sendReelBytes(m.b(), reelMessage(15, {0x00}));
        EXPECT_EQ(readReply(m.b(), 2), (std::vector<uint8_t>{0x55, 0x55}));
        EXPECT_EQ(m.b().replyNibbles, 6);
    }
}

TEST(SpaceReels, PositionsAndStatusAndTheNoReelsSwitch)
{
    SpaceRig m({}, {});
    SPACE& b = m.b();
    b.position = {0, 1, 40, 95};
    sendReelBytes(b, reelMessage(4, {}));
    EXPECT_EQ(b.replyNibbles, 14);
    EXPECT_EQ(b.reply[1], 0x44);
    EXPECT_EQ(b.reply[2], 48);
    EXPECT_EQ(b.reply[3], 0);
    EXPECT_EQ(b.reply[4], 20);
    EXPECT_EQ(b.reply[5], 47);
    EXPECT_EQ(b.reply[6], static_cast<uint8_t>(0x44 + 48 + 0 + 20 + 47));

    SpaceSwitches off;
    off.noReels = true;
    SpaceRig n(off, {});
    for (int command : {4, 9}) {
        SCOPED_TRACE(command);
        sendReelBytes(n.b(), reelMessage(command, {}));
        EXPECT_EQ(n.b().replyNibbles, 0);
        EXPECT_EQ(n.b().read(0x30), 0);
    }
}

namespace {

// Runs the motors one cycle at a time and notes when reel 0 stepped.
std::vector<int64_t> reelStepTimes(SPACE& b, int64_t cycles)
{
    std::vector<int64_t> at;
    for (int64_t t = 1; t <= cycles; ++t) {
        const int before = b.position[0];
        const int32_t timer = b.stepTimer[0];
        b.reelMotion(1);
        if (timer == 1 || (timer != 0 && b.position[0] != before))
            at.push_back(t);
    }
    return at;
}

} // namespace

TEST(SpaceReels, ShortMoveHomingStopsAndAlign)
{
    SpaceRig m({}, {});
    SPACE& b = m.b();
    sendReelBytes(b, reelMessage(1, {0x00, 0x03, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(b.stepsLeft[0], 6);
    EXPECT_EQ(b.driveMode[0], 2);
    std::vector<int64_t> at = reelStepTimes(b, 600000);
    ASSERT_EQ(at.size(), 7u);
    EXPECT_EQ(at[0], 9064);
    EXPECT_EQ(at[6] - at[5], 120000);
    EXPECT_EQ(b.stepTimer[0], 0);
    EXPECT_EQ(b.moving, 0);
    EXPECT_EQ(b.reels.reelpos[0], (96 - b.position[0]) % 96);

    b.reelReset();
    sendReelBytes(b, reelMessage(15, {0x02}));
    EXPECT_EQ(b.moving, 0x0F);
    at = reelStepTimes(b, 27000 + 6 * 321000 + 10);
    ASSERT_EQ(at.size(), 7u);
    EXPECT_EQ(at[0], 27000);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_EQ(at[i] - at[i - 1], 321000);
    EXPECT_EQ(b.moving, 0);
    EXPECT_EQ(b.stepsLeft[0], 0);

    struct StopsCase {
        uint8_t d1;
        int32_t reel3;
    };
    for (const StopsCase& c : {StopsCase{0x62, 12}, StopsCase{0x61, 16}}) {
        SCOPED_TRACE(c.d1);
        sendReelBytes(b, reelMessage(2, {c.d1}));
        EXPECT_EQ(b.stops[0], 16);
        EXPECT_EQ(b.stops[3], c.reel3);
    }

    // Align to 2 x 3 half-steps: a reel already on the grid stops at once; another gets the rest.
    b.reelReset();
    b.position = {12, 13, 0, 0};
    b.stepTimer = {5000, 5000, 0, 0};
    sendReelBytes(b, reelMessage(12, {0x03, 0x03}));
    EXPECT_EQ(b.stepsLeft[0], 0);
    EXPECT_EQ(b.stepTimer[0], 0);
    EXPECT_EQ(b.stepsLeft[1], 5);
    EXPECT_EQ(b.stepTimer[1], 5000);
}

TEST(SpaceDriver, RomsRamFilePeekAndClear)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/my.games/";
    std::filesystem::create_directories(folder);
    std::vector<std::string> roms = {folder + "a.p1", folder + "missing.p3", folder + "b.p2"};
    {
        std::ofstream(roms[0], std::ios::binary) << std::string(0x8000, '\x11');
        std::ofstream(roms[2], std::ios::binary) << std::string(0x8000, '\x22');
        std::ofstream(folder + "game.ram", std::ios::binary) << std::string(0x3000, '\x33');
    }
    TSPACE d(folder + "game.", folder, &roms);
    EXPECT_EQ(d.ramFileName(), folder + "game.ram");
    d.load_intelhex();
    EXPECT_EQ(d.board.memory[0xFFFF], 0x11);
    EXPECT_EQ(d.board.memory[0x8000], 0x11);
    EXPECT_EQ(d.board.memory[0x7FFF], 0x22);
    EXPECT_EQ(d.board.memory[0x2000], 0x22);
    EXPECT_EQ(d.board.memory[0x1FFF], 0x33); // the RAM file over the low ROM, 8 KiB of it
    EXPECT_EQ(d.board.memory[0x0015], 0x33);

    d.hard_reset();
    d.board.write(0x15, 0x40);
    EXPECT_EQ(d.peekByte(0x0015), 0x33); // memory, not PORT5
    d.board.write(0x25, 0x99);
    EXPECT_EQ(d.board.memory[0x25], 0x33);
    EXPECT_EQ(d.board.read(0x25), 0x33);
    EXPECT_EQ(d.peekByte(0x10000), 0xFF);
    d.clearNvram();
    EXPECT_EQ(d.board.memory[0x1FFF], 0);
    EXPECT_EQ(d.board.memory[0x2000], 0x22);
}

TEST(SpaceDriver, DisplayBufferAddress)
{
    struct VfdCase {
        const char* name;
        std::optional<std::string> text;
        uint16_t address;
        bool fellBack;
    };
    const VfdCase cases[] = {
        {"unset", std::nullopt, 0x04AA, false},
        {"500", std::string("500"), 0x0500, false},
        {"0x1f00", std::string("0x1f00"), 0x1F00, false},
        {"top", std::string("FFF0"), 0xFFF0, false},
        {"past the top", std::string("FFF1"), 0x04AA, true},
        {"not hex", std::string("zz"), 0x04AA, true},
        {"empty", std::string(""), 0x04AA, true},
        {"huge", std::string("123456789"), 0x04AA, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool fell = false;
        EXPECT_EQ(spaceVfdBuffer(c.text, &fell), c.address);
        EXPECT_EQ(fell, c.fellBack);
    }

    TSPACE d("game.", ".", nullptr);
    SpaceOptions o;
    o.romImages = {std::vector<uint8_t>(0x100, 0)};
    o.vfdBuffer = "500";
    o.vfdBufferGiven = true;
    BoardWiring w = configureSpace(d, o);
    const uint8_t text[] = {'H' | 0x80, 'I', 0x00, '1'};
    std::copy(std::begin(text), std::end(text), d.board.memory.begin() + 0x500);
    EXPECT_EQ(w.displays.alphaChar(0), 'H' & 0x3F);
    EXPECT_EQ(w.displays.alphaChar(1), 'I' & 0x3F);
    EXPECT_EQ(w.displays.alphaChar(2), ' ');
    EXPECT_EQ(w.displays.alphaChar(3), '1');
    EXPECT_EQ(w.displays.alphaChar(16), -1);
}

TEST(SpaceDriver, WatchesAndBreakpoint)
{
    SpaceRig m;
    m.run(1000);
    m.d->write_bp = 0x33;
    m.d->write_mask = 0xFFFF;
    m.d->write_value_mask = 0;
    m.d->write_value_bp = 0;
    m.d->writebp = true;
    m.run(2000);
    EXPECT_EQ(m.d->state, 0); // the lamp column port is not on the RAM path

    m.d->read_bp = 0x33;
    m.d->read_mask = 0xFFFF;
    m.d->read_value_mask = 0;
    m.d->read_value_bp = 0;
    m.d->readbp = true;
    m.b().read(0x33);
    EXPECT_EQ(m.d->state, 2);
    EXPECT_EQ(m.d->read_addr, 0x33);
    m.d->readbp = false;
    m.d->read_bp = 0xFFFFFFFF;
    m.w.run.step();
    EXPECT_EQ(m.d->state, 10);
    m.d->state = 0;

    // A breakpoint on the next instruction stops right after the current one.
    std::string text;
    const uint16_t pc = static_cast<uint16_t>(m.d->getPC());
    m.d->bp = static_cast<uint32_t>(pc + m.b().disassemble(pc, text));
    m.w.run.step();
    EXPECT_EQ(m.d->state, 2);
    m.w.run.step();
    EXPECT_EQ(m.d->state, 10);
}

namespace {

// Each probe is read once per process, so each case runs in a fresh process of its own (the
// threadsafe death-test style re-runs this binary) with its switch set first.
void runSpaceProgramWith(const char* variable, const char* value, int64_t cycles)
{
    testsupport::ScopedEnv env;
    env.set(variable, value);
    SpaceRig m;
    m.run(cycles);
    std::fflush(stderr);
    std::exit(m.b().memory[0x40] == 0xA5 ? 0 : 3);
}

void sendSpaceReelMessagesWith(const char* variable, const char* value)
{
    testsupport::ScopedEnv env;
    env.set(variable, value);
    SpaceRig m({}, {});
    for (int i = 0; i < 3; ++i)
        sendReelBytes(m.b(), reelMessage(15, {0x00}));
    sendReelBytes(m.b(), {0x90, 0x91});
    std::fflush(stderr);
    std::exit(0);
}

} // namespace

TEST(SpaceDiagnostics, ProbesPrintTheirLinesAtTheProgramsAddresses)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The frame handler: LDX and STX direct, INX, JMP on the HD6303, then RTI at the probe's exit address.
    EXPECT_EXIT(runSpaceProgramWith("SPACE_ISRLEN", "1", 45000), testing::ExitedWithCode(0),
                "^\\[ISRLEN\\] 12 cycles  sp=1ff8\n\\[ISRLEN\\] 12 cycles  sp=1ff8\n$");
    EXPECT_EXIT(runSpaceProgramWith("SPACE_NMI", "1", 3100), testing::ExitedWithCode(0),
                "^\\[NMI fire\\] sp=1fff\n\\[NMI\\] pc=8054 sp=1ff8 cc=10  8054  DE 43       LDX  \\$0043\n");
    EXPECT_EXIT(sendSpaceReelMessagesWith("SPACE_REEL_DIAG", ""), testing::ExitedWithCode(0),
                "^\\[RF-W\\] #1 wc=0 in=0 br=0 a2=00  pc=0000\n\\[RF-W\\] #2 wc=0 in=0 br=0 a2=10  pc=0000\n"
                "\\[RF-W\\] #3 wc=1 in=0 br=3 a2=f0  pc=0000\n");
    EXPECT_EXIT(
        sendSpaceReelMessagesWith("SPACE_REEL_HIST", "2"), testing::ExitedWithCode(0),
        "^\\[RF-HIST\\] total=2  trig: 15=2  disp: 15=2\n\\[RF-HIST\\] total=4  trig: 9=1 15=3  disp: "
        "15=3\n$");
    EXPECT_EXIT(sendSpaceReelMessagesWith("SPACE_REEL_HIST", "0"), testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(runSpaceProgramWith("SPACE_HIST", "1", 100000), testing::ExitedWithCode(0), "^$");
    // PORT6 and PORT5 in the program's loop; the program counter has passed the store.
    EXPECT_EXIT(
        runSpaceProgramWith("SPACE_WRX", "", 200), testing::ExitedWithCode(0),
        "\\[WRX\\] 0017 <- 07  pc=8035\n\\[WRX\\] 0015 <- b0  pc=8039\n\\[WRX\\] 0015 <- 00  pc=803c\n");
}

namespace {

struct SpaceEnvPair {
    const char* name;
    const char* value;
};

// The program with several switches set, run for a number of steps in state 0.
void runSpaceStepsWith(std::initializer_list<SpaceEnvPair> env, int64_t steps)
{
    testsupport::ScopedEnv scoped;
    for (const SpaceEnvPair& e : env)
        scoped.set(e.name, e.value);
    SpaceRig m;
    for (int64_t i = 0; i < steps; ++i)
        m.w.run.step();
    std::fflush(stderr);
    std::exit(m.b().memory[0x40] == 0xA5 ? 0 : 3);
}

// The board's bus driven by hand with the display, PIA and read probes on.
void driveSpaceBusWith(const char* variable)
{
    testsupport::ScopedEnv env;
    env.set(variable, "");
    SpaceRig m({}, {});
    SPACE& b = m.b();
    m.d->write_bp = 0x04A1;
    m.d->write_mask = 0xFFFF;
    m.d->write_value_mask = 0;
    m.d->write_value_bp = 0;
    m.d->writebp = 1;
    b.write(0x04A1, 'H');
    const int32_t stateAfterFirst = m.d->state;
    b.write(0x04A1, 'H'); // unchanged: not reported
    b.write(0x3B, 0x04);  // PIA control B
    b.memory[0x9000] = 0x42;
    b.read(0x9000);
    b.read(0xC000);
    std::fflush(stderr);
    // The display probe's writes skip the write watch; any other write to 0x04A1 fires it.
    const bool peek = std::string(variable) == "SPACE_VFDPEEK";
    std::exit(b.memory[0x04A1] == 'H' && (stateAfterFirst == 3) != peek && m.d->state == 3 ? 0 : 5);
}

} // namespace

TEST(SpaceDiagnostics, HistogramProbesNeedTheHistogramSwitch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The frame handler at 0x36D8 runs once per 20,000 cycles: its 50th visit after 1,000,000.
    EXPECT_EXIT(runSpaceStepsWith({{"SPACE_HIST", ""}, {"SPACE_SPDRAIN", ""}}, 400000),
                testing::ExitedWithCode(0), "^\\[SP@36d8\\] isr#50 sp=1ff8\n$");
    EXPECT_EXIT(runSpaceStepsWith({{"SPACE_SPDRAIN", ""}, {"SPACE_TRAMP", ""}, {"SPACE_E42", ""}}, 400000),
                testing::ExitedWithCode(0), "^$");
    // Two million counted steps: the trampoline counts, with the handler's entry and exit visits.
    EXPECT_EXIT(runSpaceStepsWith({{"SPACE_HIST", ""}, {"SPACE_TRAMP", ""}}, 2000000),
                testing::ExitedWithCode(0),
                "^\\[TRAMP\\] tramp\\(3762\\)=0 cleanrti\\(377b\\)=300 defer\\(37b1\\)=0 t2isr=300\n$");
    // Five million: the five summary lines, in order.
    EXPECT_EXIT(runSpaceStepsWith({{"SPACE_HIST", ""}}, 5000000), testing::ExitedWithCode(0),
                "^\\[HIST\\] tot=5000000 wait=0 p67req=0 p67tog=0 p67byte=0 p67bit5=0 \\$67=00 69=00 0121=00 "
                "0122=00 pc=[0-9a-f]{4}\n"
                "\\[FRAME\\] \\$0100=0000 \\$73=00\\(b5=0\\) t2isr\\(36d8\\)=[0-9]+ scan\\(3e7f\\)=0 "
                "scall\\(3685\\)=0 wait299d=0\n"
                "\\[FRAME2\\] ram_ctrl\\(\\$14\\)=02\\(b1=1\\) iram14=[0-9a-f]{2} reqFirst\\(40a5\\)=0 "
                "reArm\\(3778\\)=0 isrEntry\\(36d8\\)=[0-9]+\n"
                "\\[REEL73\\] A@223d zero=0 nonzero=0  \\$30=00 \\$82=00 \\$0124=00 \\$73=00\\(b5=0\\)\n"
                "\\[SEG\\] \\$014F: 00 00 00 00 00 00 00 00  \\$0157: 00 00 00 00 00 00 00 00  "
                "col\\(\\$6b\\)=00\n$");
}

TEST(SpaceDiagnostics, FrameTraceAndBusProbes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first frame interrupt, then the 101st; the foreground is in the program's loop.
    EXPECT_EXIT(runSpaceStepsWith({{"SPACE_T2", ""}}, 820000), testing::ExitedWithCode(0),
                "^\\[FRAME\\] fire#0 per=20000 \\$14=02 fg_pc=80[0-9a-f]{2} sp=1fff 0x100=0000\n"
                "\\[FRAME\\] fire#100 per=20000 \\$14=02 fg_pc=80[0-9a-f]{2} sp=1fff 0x100=0000\n$");
    // From cycle 0: the first instructions of the program.
    EXPECT_EXIT(runSpaceStepsWith({{"SPACE_TRACE", "0"}}, 3), testing::ExitedWithCode(0),
                "^\\[T\\] 8000 cc=[0-9a-f]{2}  8000  8E 1F FF    LDS  #1FFF\n"
                "\\[T\\] 8003 cc=[0-9a-f]{2}  8003  86 A5       LDA  #A5\n");
    EXPECT_EXIT(runSpaceStepsWith({{"SPACE_TRACE", "x"}}, 100), testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(driveSpaceBusWith("SPACE_VFDPEEK"), testing::ExitedWithCode(0),
                "^\\[VFD\\] w 04a1=48 pc=0000\n      \\|\\.H\\.{46}\\|\n      00 48 (00 ){46}\n$");
    EXPECT_EXIT(driveSpaceBusWith("SPACE_PIADBG"), testing::ExitedWithCode(0),
                "^\\[PIAW\\] reg=3 val=04 \\| ora=00 orb=00 ca2=0 cb2=0\n$");
    EXPECT_EXIT(driveSpaceBusWith("SPACE_IOLOG"), testing::ExitedWithCode(0),
                "^\\[IORD\\] pc=0000 addr=9000\n$");
}

namespace {

// A delay loop at the address the delay probe watches: X counts down from 5 in a subroutine at
// 0x35E0, called again and again; the NMI handler only returns.
std::vector<std::vector<uint8_t>> spaceDelayLoopImage()
{
    std::vector<uint8_t> image(0x10000, 0);
    const uint8_t main[] = {0x8E, 0x1F, 0xFF, 0xCE, 0x00, 0x05, 0xBD, 0x35, 0xE0, 0x20, 0xF8};
    std::copy(std::begin(main), std::end(main), image.begin() + 0x8000);
    const uint8_t delay[] = {0x09, 0x26, 0xFD, 0x39};
    std::copy(std::begin(delay), std::end(delay), image.begin() + 0x35E0);
    image[0x9000] = 0x3B;
    image[0xFFFC] = 0x90;
    image[0xFFFD] = 0x00;
    image[0xFFFE] = 0x80;
    image[0xFFFF] = 0x00;
    return {image};
}

void runSpaceDelayLoopWith(std::initializer_list<SpaceEnvPair> env, int steps)
{
    testsupport::ScopedEnv scoped;
    for (const SpaceEnvPair& e : env)
        scoped.set(e.name, e.value);
    SpaceRig m({}, spaceDelayLoopImage());
    for (int i = 0; i < steps; ++i)
        m.w.run.step();
    std::fflush(stderr);
    std::exit(0);
}

} // namespace

TEST(SpaceDiagnostics, TheDelayProbeStartsTheSharedNmiTraceOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fourth visit finds X at 2 and starts the trace with the next instruction.
    EXPECT_EXIT(runSpaceDelayLoopWith({{"SPACE_HIST", ""}, {"SPACE_DELAY", ""}}, 12),
                testing::ExitedWithCode(0),
                "^\\[DELAY\\] @35e0 X=0005 sp=1ffd\n\\[DLEXIT\\] X=0002\n"
                "\\[NMI\\] pc=35e1 sp=1ffd cc=[0-9a-f]{2}  35E1  26 FD +BNE  \\$35E0\n\\[NMI\\] pc=35e0");
    // Without the histogram switch the delay probe is silent.
    EXPECT_EXIT(runSpaceDelayLoopWith({{"SPACE_DELAY", ""}}, 2000), testing::ExitedWithCode(0), "^$");
    // With the NMI probe on as well, the trace is already running when the first NMI comes: the
    // NMI probe says nothing of its own, and the trace is not started again.
    EXPECT_EXIT(runSpaceDelayLoopWith({{"SPACE_HIST", ""}, {"SPACE_DELAY", ""}, {"SPACE_NMI", ""}}, 2000),
                testing::ExitedWithCode(0),
                testing::AllOf(testing::HasSubstr("[DLEXIT] X=0002\n"),
                               testing::Not(testing::HasSubstr("[NMI fire]")),
                               testing::Not(testing::HasSubstr("[DLEXIT] X=0001"))));
}

TEST(SpaceDiagnostics, DumpFilesStayInTheDiagnosticsFolder)
{
    for (const char* bad : {"", ".", "..", "../x.txt", "/tmp/x.txt", "a\\b", "c:x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(spaceDiagFilePath(bad), "");
    }
    const std::string path = spaceDiagFilePath("space_sndseq.txt");
    EXPECT_NE(path.find("diagnostics"), std::string::npos);
    EXPECT_EQ(path.substr(path.size() - 17), "/space_sndseq.txt");
}

namespace {

// Runs the program with the sound-sequence dump on, written to `name` in the diagnostics folder;
// exits 0 when the file holds what `expectFile` says.
void runSpaceSoundDump(const char* name, bool expectFile)
{
    testsupport::ScopedEnv env;
    env.set("SPACE_SNDSEQ", "1");
    env.set("SPACE_SEQFILE", name);
    const std::string path = spaceDiagFilePath(name);
    SpaceRig m;
    m.run(120000);
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    const bool good = first.rfind("pc=80", 0) == 0 && first.find(" <- ") != std::string::npos;
    std::fflush(stderr);
    std::exit(good == expectFile ? 0 : 4);
}

} // namespace

TEST(SpaceDiagnostics, TheSoundSequenceDumpIsWrittenOrSkippedSilently)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::remove(spaceDiagFilePath("space_seq_test.txt"));
    EXPECT_EXIT(runSpaceSoundDump("space_seq_test.txt", true), testing::ExitedWithCode(0), "^$");
    // A folder where the file should be: it cannot be opened, and nothing is said.
    const std::string blocked = spaceDiagFilePath("space_seq_blocked");
    std::filesystem::create_directories(blocked);
    EXPECT_EXIT(runSpaceSoundDump("space_seq_blocked", false), testing::ExitedWithCode(0), "^$");
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    std::filesystem::remove(blocked);
    std::filesystem::remove(spaceDiagFilePath("space_seq_test.txt"));
}
