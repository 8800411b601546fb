// The MPU6 branch: a game made here (a game file with System MPU6, a layout of its own and the
// board's own ColdFire 5372 program as its ROM) loads through loadGame and is read back through the
// host's calls: lamps of the Mux units, the Reel6's reel, the display text, the key rows, and the
// RAM, clock offset and flash images across a reload. The companion files' bad forms, the layout's
// options and the host coins.
#include "loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "devices/cctalk.h"
#include "devices/cctalkcrypto.h"
#include "drivers/tmpu6_20.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace loadertest;

namespace {

// A frame to the note validator, which takes its frames under the serial-number cipher with a CRC.
std::string noteFrame(uint8_t header, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> f{40, static_cast<uint8_t>(data.size()), 0, header};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0);
    const uint16_t crc = ccTalkCrc16(f.data(), f.size() - 1, true);
    f[2] = static_cast<uint8_t>(crc);
    f.back() = static_cast<uint8_t>(crc >> 8);
    ccTalkSerialEncrypt(cctalk::defaultSerialKey().data(), f.data() + 2, f.size() - 2);
    return std::string(f.begin(), f.end());
}

// The program's note script holds plain frames; the validator wants them enciphered: the same
// lengths, put in their place.
[[maybe_unused]] bool encipherNoteScript(std::string& rom)
{
    const std::string plain("\x07\x28\x02\x01\xE7\xFF\xFF\xF0", 8);
    const size_t at = rom.find(plain);
    if (at == std::string::npos)
        return false;
    rom.replace(at + 1, 7, noteFrame(231, {0xFF, 0xFF}));
    rom.replace(at + 9, 6, noteFrame(228, {0x01}));
    rom.replace(at + 16, 5, noteFrame(159, {}));
    return true;
}

// The data of the last enciphered reply of the note validator in the bytes; empty for none.
std::vector<uint8_t> lastNoteReply(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> found;
    for (size_t i = 0; i + 5 <= bytes.size(); ++i) {
        const size_t n = bytes[i + 1];
        if (bytes[i] != 1 || i + 5 + n > bytes.size())
            continue;
        std::vector<uint8_t> f(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                               bytes.begin() + static_cast<std::ptrdiff_t>(i + 5 + n));
        ccTalkSerialDecrypt(cctalk::defaultSerialKey().data(), f.data() + 2, f.size() - 2);
        const uint16_t crc = ccTalkCrc16(f.data(), f.size() - 1, true);
        if (f[3] == 0 && f[2] == static_cast<uint8_t>(crc) && f.back() == static_cast<uint8_t>(crc >> 8))
            found.assign(f.begin() + 4, f.end() - 1);
    }
    return found;
}

// A game folder with the program as its one ROM and, when asked, a layout with the given tags.
struct Mpu6Game {
    testsupport::TempDir dir;
    bool ready = false;
    explicit Mpu6Game(const std::vector<std::pair<int, int>>& tags = {}, bool layout = true,
                      const std::vector<std::pair<int, std::vector<std::int32_t>>>& lists = {},
                      bool serial = false)
    {
#ifdef LOADER_MPU6_COLDFIRE
        std::string rom = readBytes(LOADER_MPU6_COLDFIRE);
        if (rom.size() < 0x400)
            return;
        // The program's serial side runs when its byte at 0x3FC is set.
        if (serial) {
            rom[0x3FC] = 1;
            if (!encipherNoteScript(rom))
                return;
        }
        writeBytes(dir.file("prog.bin"), rom);
        std::string gam = "System MPU6\r\nGame Six\r\nROM prog.bin\r\n";
        if (serial)
            gam += "Protocol 1\r\n";
        if (layout) {
            writeLayout(dir.path(), "six.kpw", tags, {}, 96, lists);
            gam += "Layout six.kpw\r\n";
        }
        writeBytes(dir.file("six.gam"), gam);
        ready = true;
#else
        (void)tags;
        (void)layout;
        (void)lists;
        (void)serial;
#endif
    }
    std::string gam()
    {
        return dir.file("six.gam");
    }
    std::string base()
    {
        return dir.file("six");
    }
};

bool loadQuietly(MachineHost& h, Mpu6Game& game, std::string* out = nullptr)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    const std::string text = testing::internal::GetCapturedStderr();
    if (out)
        *out = text;
    return ok;
}

void runSeconds(MachineHost& h, double seconds)
{
    testing::internal::CaptureStderr();
    const auto slices = static_cast<int>(seconds * 100);
    for (int i = 0; i < slices; ++i)
        h.runSlice(800000);
    testing::internal::GetCapturedStderr();
}

uint32_t hostLong(MachineHost& h, uint32_t a)
{
    uint32_t v = 0;
    for (uint32_t k = 0; k < 4; ++k)
        v = v << 8 | static_cast<uint32_t>(h.peekByte(a + k));
    return v;
}

// The bytes a ring of the program's received 256 (at `ring`, its count at `count`) holds, oldest
// first.
std::vector<uint8_t> hostRing(MachineHost& h, uint32_t ring, uint32_t count)
{
    const uint32_t n = hostLong(h, count);
    std::vector<uint8_t> bytes;
    for (uint32_t i = n > 256 ? n - 256 : 0; i < n; ++i)
        bytes.push_back(static_cast<uint8_t>(h.peekByte(ring + (i & 0xFF))));
    return bytes;
}

// The data of the last reply frame from a ccTalk address to the host in the bytes; empty for none.
std::vector<uint8_t> lastReply(const std::vector<uint8_t>& bytes, uint8_t from)
{
    std::vector<uint8_t> found;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        const size_t n = bytes[i + 1];
        if (bytes[i] != 1 || bytes[i + 2] != from || bytes[i + 3] != 0 || i + 5 + n > bytes.size())
            continue;
        uint8_t sum = 0;
        for (size_t k = 0; k < n + 5; ++k)
            sum = static_cast<uint8_t>(sum + bytes[i + k]);
        if (sum == 0)
            found.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i + 4),
                         bytes.begin() + static_cast<std::ptrdiff_t>(i + 4 + n));
    }
    return found;
}

#define MPU6_GAME_READY(game)                                                                                \
    if (!(game).ready) {                                                                                     \
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");                                                           \
        FAIL() << "the MPU6 ColdFire program was not assembled";                                             \
    }

} // namespace

TEST(Mpu6Load, TheGameRunsThroughTheHostCalls)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game;
    MPU6_GAME_READY(game);
    Machine m;
    MachineHost& h = *m.host;
    std::string out;
    ASSERT_TRUE(loadQuietly(h, game, &out)) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU6_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(out.find("  z20 MPU6 tags: 51 0, 72 0, 95 0"), std::string::npos) << out;
    EXPECT_EQ(h.clockRate(), 80000000);
    EXPECT_EQ(h.board.persistence.nvram, d->board.ram());
    EXPECT_EQ(h.board.persistence.nvramLength, 524288);
    EXPECT_EQ(h.ccTalkBus, &d->board.ccBus);
    h.setKeyPlug(1, 3);
    h.setKeyPlug(2, 5);
    h.setKeyPlug(3, 2);

    runSeconds(h, 0.5);
    EXPECT_EQ(hostLong(h, 0), 1u) << "one boot";
    EXPECT_GE(hostLong(h, 4), 480u) << "1 ms PIT ticks";
    EXPECT_LE(hostLong(h, 4), 500u);
    EXPECT_GT(hostLong(h, 0x20), 40u) << "reply bytes reached the program";
    for (int j = 0; j < 8; ++j)
        EXPECT_TRUE(h.lampOn(64 + 8 * j)) << "lamp " << 64 + 8 * j;
    for (int j = 0; j < 4; ++j)
        EXPECT_TRUE(h.lampOn(192 + 8 * j)) << "lamp " << 192 + 8 * j;
    EXPECT_FALSE(h.lampOn(65));
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += static_cast<char>('@' + h.alphaCharOf(0, i));
    EXPECT_EQ(text, "HELLO");
    EXPECT_NE(h.reelPosition(0), 0) << "the Reel6's program moved reel 0";
    // The key rows of selects 1, 2, 4, 8 and 3 as the program read them.
    EXPECT_EQ(h.peekByte(0x10), static_cast<uint8_t>(~h.keyPlug(2) | 0x40));
    EXPECT_EQ(h.peekByte(0x11), static_cast<uint8_t>((~h.keyPlug(1) & 7) | 0x40));
    EXPECT_EQ(h.peekByte(0x12), static_cast<uint8_t>(~4 | 0x40));
    EXPECT_EQ(h.peekByte(0x14), 0xFF);
    // The reel units' button lamps: inputs 480-527 to node and button.
    int node = -1, button = -1;
    EXPECT_TRUE(h.lampRoute(514, node, button));
    EXPECT_EQ(node, 7);
    EXPECT_EQ(button, 1);
    EXPECT_FALSE(h.lampRoute(485, node, button));
    const std::string status = h.board.status.debug();
    EXPECT_NE(status.find("mux 110 reel 10000"), std::string::npos) << status;
}

// The Reel6's colour lamps and the AWDS unit's lamps as the program sets them, read through the
// host's lamp queries.
TEST(Mpu6Load, ReelUnitAndAwdsLampsThroughTheHost)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game;
    MPU6_GAME_READY(game);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    EXPECT_TRUE(h.hasMpu6Board());
    EXPECT_FALSE(h.lampOn(1408)) << "no AWDS unit before its frame";
    // Fifteen blank groups of four digits, and no lamp lit.
    const std::string blank = " | awds " + std::string(15 * 4 + 14, ' ') + " (0 lit)";
    EXPECT_NE(h.board.status.debug().find(blank), std::string::npos) << h.board.status.debug();
    int value = 0;
    EXPECT_FALSE(h.reelLampOf(480, value)) << "no reel unit before its frame";
    EXPECT_EQ(h.reelLampLevel(480), 0);

    runSeconds(h, 0.5);
    struct ReelCase {
        int lamp;
        bool present;
        int value;
        int level; // the host's colour read: the word without its level byte
        bool on;
        int lampLevel;
    };
    const ReelCase reelCases[] = {
        {480, true, 0x66554480, 0x665544, true, 0x80},
        {488, true, 0, 0, false, 0},
        {496, true, 0x332211FF, 0x332211, true, 0xFF},
        {481, false, 0, 0, false, 0}, // no unit at id 1
        {504, false, 0, 0, false, 0}, // nor at id 5
    };
    for (const ReelCase& c : reelCases) {
        SCOPED_TRACE(c.lamp);
        value = -1;
        EXPECT_EQ(h.reelLampOf(c.lamp, value), c.present);
        if (c.present)
            EXPECT_EQ(value, c.value);
        EXPECT_EQ(h.reelLampLevel(c.lamp), c.level);
        EXPECT_EQ(h.lampOn(c.lamp), c.on);
        EXPECT_EQ(h.lampLevel(c.lamp), c.lampLevel);
    }
    EXPECT_FALSE(h.reelLampOf(485, value)) << "not a reel unit's lamp";

    // AWDS lamp 0 is lit in both copies, lamp 1 in the first only.
    struct AwdsCase {
        int lamp;
        bool on;
        int level;
    };
    const AwdsCase awdsCases[] = {{1408, true, 255}, {1409, true, 128}, {1410, false, 0}, {2007, false, 0}};
    for (const AwdsCase& c : awdsCases) {
        SCOPED_TRACE(c.lamp);
        EXPECT_TRUE(h.isAwdsLamp(c.lamp));
        EXPECT_EQ(h.lampOn(c.lamp), c.on);
        EXPECT_EQ(h.lampLevel(c.lamp), c.level);
    }
    // Both lie below the award display's first digit, so its digits stay blank.
    const std::string status = h.board.status.debug();
    EXPECT_NE(status.find(" (2 lit)"), std::string::npos) << status;
    // Segments b and c of the last group's first digit (lamps 1429 and 1430), in both copies.
    auto* d = dynamic_cast<TMPU6_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    const uint8_t digit[] = {0x7F, 0xA1, 0xE3, 0x20, 0x00, 0x06, 0, 0};
    d->board.barbusFrame(digit, static_cast<int>(sizeof digit));
    EXPECT_TRUE(h.lampOn(1429));
    EXPECT_EQ(h.lampLevel(1430), 255);
    const std::string shown = h.board.status.debug();
    EXPECT_NE(shown.find("1    (4 lit)"), std::string::npos) << shown;
}

// Host switches of matrix byte 0 reach the program through the key row of select 8, which it
// stores at +0x13 on every tick; bit 6 of that row always reads high.
// The status line's unit flags follow the first eye, LED and RGB units as frames make them, and
// its PLL field shows the core's four PLL registers as the program leaves them.
TEST(Mpu6Load, StatusLineShowsTheEyeLedRgbUnitsAndThePll)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game;
    MPU6_GAME_READY(game);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU6_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    MPU6_20& b = d->board;
    EXPECT_NE(h.board.status.debug().find("(00) eye0 led0 rgb0 | cc tx"), std::string::npos)
        << h.board.status.debug();
    EXPECT_NE(h.board.status.debug().find(" | pll 26 00 00 00 | ubg "), std::string::npos)
        << h.board.status.debug();
    struct UnitCase {
        uint8_t address; // type << 4 | id << 1
        const char* shown;
    };
    const UnitCase units[] = {
        {0x62, "eye0 led0 rgb0"}, // an eye unit at id 1 is not the first slot's
        {0x60, "eye1 led0 rgb0"},
        {0x20, "eye1 led1 rgb0"},
        {0x30, "eye1 led1 rgb1"},
    };
    for (const UnitCase& c : units) {
        SCOPED_TRACE(int{c.address});
        const uint8_t frame[] = {0x7F, c.address, 0x00, 0, 0};
        b.barbusFrame(frame, static_cast<int>(sizeof frame));
        const std::string status = h.board.status.debug();
        EXPECT_NE(status.find(std::string("(00) ") + c.shown + " | cc tx"), std::string::npos) << status;
    }
    b.write8(0xFC0C0000, 0x14);
    b.write8(0xFC0C0004, 0x5A);
    b.write8(0xFC0C0008, 0xA5);
    b.write8(0xFC0C000C, 0x07);
    const std::string status = h.board.status.debug();
    EXPECT_NE(status.find(" | core tx 0/0/0 | pll 14 5A A5 07 | ubg "), std::string::npos) << status;
    EXPECT_LE(status.size(), 1200u);
}

// What the host's AWDS diagnostic reads from the board: the unit's C1 byte and change count once
// a frame has made it, and three lamp groups that share out the 600 lamps: the award display's
// digits and the surround between them, upper and lower half of the ladder.
TEST(Mpu6Load, AwdsDiagnosticSourcesFromTheBoard)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game;
    MPU6_GAME_READY(game);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    ASSERT_TRUE(h.displays.awdsStatus);
    uint8_t c1 = 0xEE;
    uint32_t state = 0;
    EXPECT_FALSE(h.displays.awdsStatus(c1, state)) << "no AWDS unit before its frame";

    std::array<int, 600> groupOf;
    groupOf.fill(-1);
    std::array<int, 3> sizes{};
    for (size_t g = 0; g < 3; ++g) {
        for (const DisplaySources::LampRange& r : h.displays.awdsGroups[g]) {
            for (int n = r.first; n < r.first + r.count; ++n) {
                ASSERT_TRUE(n >= 0 && n < 600) << n;
                EXPECT_EQ(groupOf[static_cast<size_t>(n)], -1) << "lamp " << n << " in two groups";
                groupOf[static_cast<size_t>(n)] = static_cast<int>(g);
                ++sizes[g];
            }
        }
    }
    EXPECT_EQ(sizes, (std::array<int, 3>{62, 58, 480}));
    struct LampCase {
        int lamp;
        int group; // 0 surround upper, 1 surround lower, 2 digits
    };
    const LampCase lamps[] = {{1408, 0}, {1420, 0}, {1427, 0}, {1428, 2}, {1459, 2},
                              {1460, 0}, {1693, 2}, {1694, 1}, {1739, 1}, {1740, 2},
                              {1772, 1}, {1973, 2}, {2004, 2}, {2005, 1}, {2007, 1}};
    for (const LampCase& c : lamps)
        EXPECT_EQ(groupOf[static_cast<size_t>(c.lamp - 1408)], c.group) << c.lamp;

    runSeconds(h, 0.5);
    ASSERT_TRUE(h.displays.awdsStatus(c1, state)) << "the program's frame made the unit";
    ASSERT_NE(h.displays.awdsData, nullptr);
    auto* d = dynamic_cast<TMPU6_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    struct FrameCase {
        std::vector<uint8_t> frame;
        uint8_t c1;
        bool changed;
    };
    const FrameCase frames[] = {
        {{0x7F, 0xA1, 0xC1, 0x5A, 0, 0}, 0x5A, false},
        {{0x7F, 0xA0, 0xE3, 0x20, 0x00, 0x06, 0, 0}, 0x5A, true},
        {{0x7F, 0xA1, 0xC1, 0x33, 0, 0}, 0x33, false},
    };
    for (const FrameCase& c : frames) {
        SCOPED_TRACE(int{c.frame[2]});
        const uint32_t before = state;
        d->board.barbusFrame(c.frame.data(), static_cast<int>(c.frame.size()));
        ASSERT_TRUE(h.displays.awdsStatus(c1, state));
        EXPECT_EQ(c1, c.c1);
        EXPECT_EQ(state != before, c.changed);
    }
}

namespace {

// The game with the AWDS log on, in a process of its own (the switch is read once): the program
// lights lamps 1408 (both copies) and 1409 (the first); frames add a digit's two segments and a
// lamp of the lower surround, and one more slice logs the groups' counts.
void runAwdsLog(const std::string& gam)
{
    testsupport::ScopedEnv env;
    env.set("MPU6_AWDSLOG", "1");
    env.set("TAMB_MPU6_OLD", nullptr);
    Machine m;
    MachineHost& h = *m.host;
    if (!loadGame(h, gam))
        std::exit(2);
    for (int i = 0; i < 50; ++i)
        h.runSlice(800000);
    auto* d = dynamic_cast<TMPU6_20*>(h.driver());
    if (!d)
        std::exit(3);
    const uint8_t digit[] = {0x7F, 0xA1, 0xE3, 0x20, 0x00, 0x06, 0, 0};
    d->board.barbusFrame(digit, static_cast<int>(sizeof digit));
    // Group 4, item 3: lamps 280-287, of which 286 (lamp 1694) is the lower surround's first.
    const uint8_t lower[] = {0x7F, 0xA0, 0xEB, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00, 0x02, 0, 0};
    d->board.barbusFrame(lower, static_cast<int>(sizeof lower));
    h.runSlice(800000);
    std::exit(0);
}

} // namespace

TEST(Mpu6Load, AwdsLogCountsTheBoardsLampGroups)
{
    Mpu6Game game;
    MPU6_GAME_READY(game);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runAwdsLog(game.gam()), testing::ExitedWithCode(0),
                "surround upper 1/0/1  lower 0/0/0  digits 0/0/0 \\(copy1 only/copy2 only/both\\)\n.*"
                "\\[awds [0-9.]+\\] C1 [0-9A-F]{2}  surround upper 1/0/1  lower 0/0/1  digits 0/0/2 ");
}

TEST(Mpu6Load, HostSwitchesReachTheProgramThroughTheKeyRow)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game;
    MPU6_GAME_READY(game);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    runSeconds(h, 0.05);
    EXPECT_EQ(h.peekByte(0x13), 0xFF);
    struct Case {
        const char* name;
        std::vector<int> switches;
        uint8_t row;
    };
    const Case cases[] = {
        {"none", {}, 0xFF},      {"switch 0", {0}, 0xFE}, {"switches 3 and 5", {3, 5}, 0xD7},
        {"switch 6", {6}, 0xFF}, {"switch 7", {7}, 0x7F}, {"switch 8 is the next byte", {8}, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int sw : c.switches)
            h.setSwitch(sw, true);
        runSeconds(h, 0.02);
        EXPECT_EQ(h.peekByte(0x13), c.row);
        for (int sw : c.switches)
            h.setSwitch(sw, false);
        runSeconds(h, 0.02);
        EXPECT_EQ(h.peekByte(0x13), 0xFF) << "released";
    }
}

// The machine's seconds since power-on are what a restored snapshot's clock is set back by: with
// the host's offset at minus those seconds, the clock the program reads starts again from the
// start time.
TEST(Mpu6Load, MachineSecondsForTheSnapshotClock)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    testsupport::ScopedEnv clock("MPU6_CLOCK", "1700000000");
    Mpu6Game game;
    MPU6_GAME_READY(game);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU6_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(h.board.persistence.machineSeconds);
    EXPECT_EQ(h.board.persistence.machineSeconds(), 0);
    runSeconds(h, 2.1);
    EXPECT_EQ(h.board.persistence.machineSeconds(), 2);
    EXPECT_EQ(d->board.hostTime(), 1700000002);
    h.rtcOffset = -h.board.persistence.machineSeconds();
    EXPECT_EQ(d->board.hostTime(), 1700000000);
}

uint32_t hostLittleLong(MachineHost& h, uint32_t a)
{
    uint32_t v = 0;
    for (uint32_t k = 4; k-- > 0;)
        v = v << 8 | static_cast<uint32_t>(h.peekByte(a + k));
    return v;
}

// The program reads the clock at boot and sets it an hour on: the offset goes to the ".msp" file
// and comes back with the RAM and the Mux units' flash at the next load.
TEST(Mpu6Load, RamClockOffsetAndFlashSurviveAReload)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    testsupport::ScopedEnv clock("MPU6_CLOCK", "1700000000");
    constexpr uint32_t kSince1900 = 1700000000u + 2208988800u;
    Mpu6Game game;
    MPU6_GAME_READY(game);
    {
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
        auto* d = dynamic_cast<TMPU6_20*>(h.driver());
        ASSERT_NE(d, nullptr);
        runSeconds(h, 0.05);
        EXPECT_EQ(hostLittleLong(h, 0x30), kSince1900) << "the clock as the program read it";
        EXPECT_EQ(d->board.mspClockOffset, 3600) << "and set it";
        Z20Mux6Flash& f = d->board.nodeFlash[2];
        f.image = {1, 2, 3, 4};
        f.version = 7;
        f.imageChanged = true;
        h.powerDown();
    }
    EXPECT_TRUE(std::filesystem::exists(game.base() + ".ram"));
    EXPECT_EQ(readBytes(game.base() + ".msp"), std::string("\x10\x0E\0\0\0\0\0\0", 8));
    EXPECT_TRUE(std::filesystem::exists(game.base() + ".mux6"));
    EXPECT_FALSE(std::filesystem::exists(game.base() + ".rc")) << "no recycler with note type 1";

    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU6_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->board.mspClockOffset, 3600);
    EXPECT_EQ(d->board.nodeFlash[2].image, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(d->board.nodeFlash[2].version, 7);
    runSeconds(h, 0.05);
    EXPECT_EQ(hostLong(h, 0), 2u) << "the boot count survived in the RAM file";
    EXPECT_EQ(hostLittleLong(h, 0x30), kSince1900 + 3600) << "the clock kept its hour";
    EXPECT_EQ(d->board.mspClockOffset, 7200);
}

TEST(Mpu6Load, CompanionFilesOfBadForm)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    testsupport::ScopedEnv note("MPU6_NOTETYPE", "2");
    struct Case {
        const char* name;
        std::string msp, mux6, rc;
        int64_t offset;
        bool rcRead;
    };
    std::string count31 = "RC1 1 2 1 3 4 5 6 31";
    for (int i = 0; i < 31; ++i)
        count31 += " 9";
    const Case kCases[] = {
        {"whole", std::string("\x10\x0E\0\0\0\0\0\0", 8), "", "RC1 1 2 1 3 4 5 6 2 10 20\n", 3600, true},
        {"short msp", std::string("\x10\x0E\0", 3), "", "RC1 1 2 1 3 4 5 6 0", 0, true},
        {"damaged mux6", "", "MUX6garbage", "", 0, false},
        {"rc count 31", "", "", count31, 0, false},
        {"rc of another record", "", "", "RC2 1 2 1 3 4 5 6 0", 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Mpu6Game game({}, false); // MPU6_NOTETYPE without a layout
        MPU6_GAME_READY(game);
        if (!c.msp.empty())
            writeBytes(game.base() + ".msp", c.msp);
        if (!c.mux6.empty())
            writeBytes(game.base() + ".mux6", c.mux6);
        if (!c.rc.empty())
            writeBytes(game.base() + ".rc", c.rc);
        Machine m;
        MachineHost& h = *m.host;
        std::string out;
        ASSERT_TRUE(loadQuietly(h, game, &out)) << h.lastLoadError();
        auto* d = dynamic_cast<TMPU6_20*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->board.noteType, 2);
        EXPECT_EQ(d->board.mspClockOffset, c.offset);
        const bool refused = out.find("[MPU6] " + game.base() + ".rc not read") != std::string::npos;
        EXPECT_EQ(refused, !c.rcRead) << out;
        if (c.rcRead)
            EXPECT_EQ(d->board.recycler.route, 1);
        else
            EXPECT_EQ(d->board.recycler.route, 0) << "a refused record changes nothing";
        for (const Z20Mux6Flash& f : d->board.nodeFlash)
            EXPECT_TRUE(f.image.empty());
        // The record goes back out at power-down, whole.
        d->board.recycler.route = 5;
        h.powerDown();
        Mpu6RecyclerRecord back;
        EXPECT_TRUE(back.parse(readBytes(game.base() + ".rc")));
        EXPECT_EQ(back.route, 5);
    }
}

TEST(Mpu6Load, LayoutTagsBecomeTheBoardsOptions)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game({{51, 1}, {72, 2}, {95, 5}, {93, 2}, {94, 3}, {98, 4}, {79, 6}}, true,
                  {{145, {2, 3}}, {39, {7, 8}}, {81, {9, 10}}});
    MPU6_GAME_READY(game);
    Machine m;
    MachineHost& h = *m.host;
    std::string out;
    ASSERT_TRUE(loadQuietly(h, game, &out)) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU6_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    const MPU6_20& b = d->board;
    EXPECT_NE(out.find("  z20 MPU6 tags: 51 1, 72 2, 95 5"), std::string::npos) << out;
    EXPECT_EQ(b.tag51, 1);
    EXPECT_EQ(b.tag72, 2);
    EXPECT_EQ(b.desBits, 5);
    EXPECT_EQ(b.coinTable, 2);
    EXPECT_EQ(b.hopperType[0], 4);
    EXPECT_EQ(b.hopperType[1], 1);
    EXPECT_EQ(b.coinType, 2);
    EXPECT_EQ(b.noteType, 3);
    EXPECT_EQ(b.noteTable, 4);
    EXPECT_EQ(b.jumpers, (std::array<int32_t, 9>{7, 8, 0, 0, 6, 0, 0, 9, 10}));
    EXPECT_EQ(b.reels.r[0].steps, 96) << "the layout's reel on the bank";

    // Host coins on the EU coin set: coins 7-10 are its four coins, coin 11 inserts nothing.
    EXPECT_EQ(acceptorCoinOf(b.coin->coinTable(), 7), 1);
    EXPECT_EQ(acceptorCoinOf(b.coin->coinTable(), 10), 4);
    EXPECT_EQ(acceptorCoinOf(b.coin->coinTable(), 11), 0);
    EXPECT_FALSE(h.board.inputs.coinInsert(11));
}

// The program's serial side through the host: a coin key and a note become events the program
// reads from the coin acceptor and the note validator on their FPGA UARTs, the hopper it tells to pay two
// coins pays them, the datapak acknowledges both its messages on the core's UART 2, the LCD's lines are the
// host's text display, and the samples its SSI interrupt sends come out of the host's audio mix.
TEST(Mpu6Load, TheSerialSideThroughTheHostCalls)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game({}, true, {}, true);
    MPU6_GAME_READY(game);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    runSeconds(h, 0.3);
    std::string line1;
    for (int i = 0; i < 16; ++i)
        line1 += static_cast<char>(h.textDisplayChar(i));
    EXPECT_EQ(line1, "MPU6 SERIAL     ");

    // Coin key 8 on the GB coin set is the 20p, the acceptor's coin 3: one more event, the newest
    // first.
    const std::vector<uint8_t> before = lastReply(hostRing(h, 0x400, 0x44), 2);
    ASSERT_EQ(before.size(), 11u) << "the credit buffer's reply";
    ASSERT_TRUE(h.board.inputs.coinInsert);
    EXPECT_TRUE(h.board.inputs.coinInsert(8));
    runSeconds(h, 0.4);
    const std::vector<uint8_t> credit = lastReply(hostRing(h, 0x400, 0x44), 2);
    ASSERT_EQ(credit.size(), 11u);
    EXPECT_EQ(credit[0], before[0] + 1) << "one event more";
    EXPECT_EQ(credit[1], 3) << "coin 3";
    EXPECT_EQ(credit[3], before[1]) << "the older events move down";

    // A note: an event of the validator on its own wire, in escrow (note 1, escrow 1).
    const std::vector<uint8_t> bills = lastNoteReply(hostRing(h, 0x600, 0x4C));
    ASSERT_EQ(bills.size(), 11u) << "the bill buffer's reply";
    ASSERT_TRUE(h.board.inputs.noteValidator);
    h.board.inputs.noteValidator(1);
    runSeconds(h, 0.4);
    const std::vector<uint8_t> bill = lastNoteReply(hostRing(h, 0x600, 0x4C));
    ASSERT_EQ(bill.size(), 11u);
    EXPECT_EQ(bill[0], bills[0] + 1) << "one event more";
    EXPECT_EQ(bill[1], 1) << "note 1";
    EXPECT_EQ(bill[2], 1) << "held in escrow";

    // The hopper's status after its two coins.
    runSeconds(h, 0.8);
    const std::vector<uint8_t> hopper = lastReply(hostRing(h, 0x500, 0x48), 3);
    ASSERT_GE(hopper.size(), 3u);
    EXPECT_EQ(hopper[0], 1) << "one dispense";
    EXPECT_EQ(hopper[1], 0) << "none left to pay";
    EXPECT_EQ(hopper[2], 2) << "two paid";

    // The datapak's two acknowledgements.
    EXPECT_EQ(hostLong(h, 0x50), 2u);
    EXPECT_EQ(h.peekByte(0x700), 0x06);
    EXPECT_EQ(h.peekByte(0x701), 0x06);

    // The SSI's frames (0x1000, 0x3000) are the mono 0x2000 the host mixes.
    ASSERT_TRUE(h.board.sound.mix);
    EXPECT_GT(hostLong(h, 0x58), 20000u) << "SSI interrupts";
    std::vector<float> out(512, 0.0f);
    h.board.sound.mix(out.data(), 512, 16000); // primes the converter at the host's rate
    runSeconds(h, 0.1);
    std::fill(out.begin(), out.end(), 0.0f);
    h.board.sound.mix(out.data(), 512, 16000);
    EXPECT_FLOAT_EQ(out[0], static_cast<float>(0x2000 * 1024 / 255));
    EXPECT_FLOAT_EQ(out[511], static_cast<float>(0x2000 * 1024 / 255));

    const std::string status = h.board.status.debug();
    EXPECT_NE(status.find("lcd chg="), std::string::npos) << status;
    EXPECT_NE(status.find(" | cc tx "), std::string::npos) << status;
    EXPECT_NE(status.find(" | uart w 0/"), std::string::npos) << status;
}
