// The MPU5 branch: a game made here (a game file, the board's own CPU32 test program as its ROM
// and a layout with the board's tags) loads through loadGame and runs.
#include "loaderfixture.h"

#include "base/testsupport/scopedenv.h"

#include "devices/barbus.h"
#include "devices/cctalkset.h"
#include "drivers/tmpu5.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_M68K_PROGRAMS

// A game folder with the program as its one ROM, the program's part picked by the selector byte,
// a RAM file and a layout with the given tags.
struct Mpu5Game {
    testsupport::TempDir dir;
    Mpu5Game(uint8_t selector, const std::vector<std::pair<int, int>>& tags, const std::string& ram = {},
             const std::vector<std::pair<int, std::vector<int32_t>>>& lists = {})
    {
        std::string rom = readBytes(std::string(LOADER_M68K_PROGRAMS) + "/mpu5prog.bin");
        if (rom.empty())
            return;
        rom.resize(0x40000, '\xFF');
        rom[0x10000] = static_cast<char>(selector);
        rom[0x10004] = rom[0x10005] = 0;
        rom[0x10006] = '\x9C'; // a meter hold of 40,000 passes
        rom[0x10007] = '\x40';
        writeBytes(dir.file("prog.bin"), rom);
        writeLayout(dir.path(), "five.kpw", tags, {}, 200, lists);
        std::string gam = "System MPU5\r\nGame Five\r\nROM prog.bin\r\nLayout five.kpw\r\n";
        writeBytes(dir.file("five.gam"), gam);
        if (!ram.empty())
            writeBytes(dir.file("five.ram"), ram);
        ready = true;
    }
    std::string gam() { return dir.file("five.gam"); }
    bool ready = false;
};

// Loads the game with the loader's lines kept off the test's output; the MPU5 driver, or null.
TMPU5* loadQuietly(MachineHost& h, Mpu5Game& game)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    testing::internal::GetCapturedStderr();
    return ok ? dynamic_cast<TMPU5*>(h.driver()) : nullptr;
}

std::string hex6(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", v & 0xFFFFFF);
    return text;
}

std::string hex2(uint32_t v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}

// The plain game loaded into a fresh machine.
class Mpu5Loaded : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game.ready);
        d = loadQuietly(h, game);
        ASSERT_NE(d, nullptr) << h.lastLoadError();
    }
    Mpu5Game game{0, {}};
    Machine m;
    MachineHost& h = *m.host;
    TMPU5* d = nullptr;
};

TEST(Mpu5Load, SyntheticGameLoadsAndRuns)
{
    std::string ram(0x1002, '\0');
    ram[0x1000] = '\x12';
    ram[0x1001] = '\x34';
    Mpu5Game game(1, {{51, 1}, {72, 0}, {146, 3}, {117, 0}}, ram);
    ASSERT_TRUE(game.ready) << "the build did not assemble mpu5prog.bin";
    Machine m;
    MachineHost& h = *m.host;
    TMPU5* d = loadQuietly(h, game);
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    EXPECT_EQ(h.clockRate(), TMPU5::kClock);
    EXPECT_EQ(d->board.sim40.cpu_hz, static_cast<uint32_t>(TMPU5::kClock));
    EXPECT_EQ(h.board.displays.lamps, &d->board.z20lamps);
    EXPECT_EQ(h.board.displays.lampCount, 624);
    EXPECT_EQ(h.board.persistence.nvram, d->board.ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 65536);
    // The board reads its RAM file, short as it is: the rest reads 0xFF. The machine refuses
    // to write a RAM file of the wrong size back.
    EXPECT_EQ(d->board.ram[0x1000], 0x12);
    EXPECT_EQ(d->board.ram[0x1001], 0x34);
    EXPECT_EQ(d->board.ram[0x1002], 0xFF);
    // The machine owns the game's Barbus and ccTalk set, wired to the board.
    ASSERT_NE(h.mpu5Barbus, nullptr);
    EXPECT_EQ(h.mpu5Barbus->tag51, 1);
    EXPECT_EQ(h.mpu5Barbus->tag146, 3);
    EXPECT_EQ(h.mpu5Barbus->lamp, &d->board.z20lamps);
    EXPECT_TRUE(h.hasCcTalk());
    EXPECT_TRUE(h.hasNoteValidator()) << "notes go to the set's validator";
    EXPECT_EQ(d->board.serial.txHookCtx, h.mpu5Barbus.get());
    EXPECT_TRUE(h.mechActive);

    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    // The program ran its panel part: lamps 16 and 23, the alpha display, a meter count.
    EXPECT_EQ(d->board.z20lamps.lamp[16].state, 1);
    EXPECT_EQ(d->board.z20lamps.lamp[23].state, 1);
    EXPECT_EQ(d->board.z20meters.counted[0], 1u);
    EXPECT_EQ(h.alphaCharOf(0, 0), 'H' & 63);
    EXPECT_EQ(h.alphaCharOf(0, 1), 'I' & 63);

    EXPECT_EQ(h.statusLine(), formatM68kRegisters(d->board));
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=0.", 0), 0u) << line;
    EXPECT_NE(line.find(" | barbus msgs=0 replies=0"), std::string::npos) << line;
    EXPECT_NE(line.find(" | matrix 00 "), std::string::npos) << line;
    EXPECT_NE(line.find(" | cctalk tx "), std::string::npos) << line;

    // A second load replaces the board and the bus objects.
    Mpu5Game second(0, {});
    TMPU5* d2 = loadQuietly(h, second);
    ASSERT_NE(d2, nullptr) << h.lastLoadError();
    ASSERT_NE(h.mpu5Barbus, nullptr);
    EXPECT_EQ(h.mpu5Barbus->lamp, &d2->board.z20lamps);
    EXPECT_EQ(h.mpu5Barbus->tag146, 0);
}

// Two machines of an in-process set, each with its own globals, load the same game; each reads
// its own switches.
TEST(Mpu5Load, TwoMachinesOfAnInProcessSetReadTheirOwnSwitches)
{
    Mpu5Game game(1, {});
    ASSERT_TRUE(game.ready);
    Machine a(true), b(true);
    TMPU5* da = loadQuietly(*a.host, game);
    TMPU5* db = loadQuietly(*b.host, game);
    ASSERT_NE(da, nullptr) << a.host->lastLoadError();
    ASSERT_NE(db, nullptr) << b.host->lastLoadError();
    for (int c = 0; c < 4; ++c) {
        a.host->globals.matrix[c] = static_cast<uint8_t>(1 + c);
        b.host->globals.matrix[c] = static_cast<uint8_t>(5 + c);
    }
    for (int i = 0; i < 10; ++i) {
        a.host->runSlice(100000);
        b.host->runSlice(100000);
    }
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(da->board.ram[static_cast<size_t>(8 + c)], ((1 + c) << 4) | 1);
        EXPECT_EQ(db->board.ram[static_cast<size_t>(8 + c)], ((5 + c) << 4) | 1);
    }
    EXPECT_EQ(da->board.z20meters.counted[0], 1u);
    EXPECT_EQ(db->board.z20meters.counted[0], 1u);
}

TEST(Mpu5Load, LinkBytesBothWaysThroughTheMachinesLink)
{
    Mpu5Game game(0, {{117, 3}});
    ASSERT_TRUE(game.ready);
    Machine m;
    MachineHost& h = *m.host;
    TMPU5* d = loadQuietly(h, game);
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    EXPECT_EQ(h.linkHookValue(), 3);
    std::vector<std::array<int, 4>> sent;
    h.linkSendHook = [&](int kind, int data, int param, int target) {
        sent.push_back({kind, data, param, target});
    };
    d->board.linkByteOut(0x5A);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 11);
    EXPECT_EQ(sent[0][1], 0x5A);
    EXPECT_EQ(sent[0][3], 0);
    EXPECT_EQ(d->board.linkSent, 1u);
    // In: only while channel B's receiver is on, into its ring.
    ASSERT_TRUE(h.board.link.receive);
    h.board.link.receive(11, 0x21, 0);
    EXPECT_EQ(d->board.linkTaken, 1u);
    EXPECT_FALSE(d->board.serial.linkActiveB) << "receiver off: refused";
    d->board.serial.RxB = true;
    h.board.link.receive(11, 0x22, 0);
    EXPECT_TRUE(d->board.serial.linkActiveB);
    EXPECT_EQ(d->board.serial.linkBufB[d->board.serial.linkRdB], 0x22);
}

TEST(Mpu5Load, CcTalkBytesEchoAndTheAcceptorAnswers)
{
    Mpu5Game game(0, {});
    ASSERT_TRUE(game.ready);
    Machine m;
    MachineHost& h = *m.host;
    TMPU5* d = loadQuietly(h, game);
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    // The channel at 9,600 baud, then a simple poll of the coin acceptor (address 2) from the
    // board (address 1).
    d->board.duart.writeRegister(1, 0xBB);
    const uint8_t poll[] = {2, 0, 1, 254, 255};
    for (uint8_t b : poll)
        d->board.duart.transmit[0](b);
    EXPECT_EQ(h.ccTalkSet->txBytes, 5u);
    std::vector<uint8_t> heard;
    auto& s = d->board.duart.s;
    s.rxEnabled[0] = 1;
    const uint32_t sent = d->Total_cycles;
    uint32_t firstReply = 0;
    for (int i = 0; i < 200000 && heard.size() < 10; ++i) {
        h.board.run.step();
        if (s.rxCount[0] > 0) {
            heard.push_back(d->board.duart.readRegister(3));
            if (heard.size() == 6)
                firstReply = d->Total_cycles;
        }
    }
    // The acceptor's answer waits until the wire has been quiet for 20 characters.
    EXPECT_GE(firstReply - sent, static_cast<uint32_t>(int64_t{s.charTime[0]} * 20 / 64));
    ASSERT_GE(heard.size(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(heard.begin(), heard.begin() + 5), std::vector<uint8_t>(poll, poll + 5))
        << "the echo first";
    ASSERT_EQ(heard.size(), 10u) << "then the acceptor's acknowledgement";
    EXPECT_EQ(heard[5], 1);
    EXPECT_EQ(heard[7], 2);
    EXPECT_EQ(heard[8], 0);
}

TEST_F(Mpu5Loaded, CcTalkLampWordsReachTheirLamps)
{
    Z20Mpu5CcTalk& set = *h.ccTalkSet;
    const auto lit = [this](int first) {
        uint32_t word = 0;
        for (int k = 0; k < 16; ++k)
            word |= static_cast<uint32_t>(d->board.z20lamps.lamp[static_cast<size_t>(first + k)].state) << k;
        return word;
    };
    // The board's reset leaves the acceptor's default word waiting for the first step.
    EXPECT_EQ(set.coinLampsNew, 1);
    h.board.run.step();
    EXPECT_EQ(set.coinLampsNew, 0);
    EXPECT_EQ(lit(576), 0x8000u);
    EXPECT_EQ(lit(528), 0u);

    struct Case {
        uint16_t coin, note;
        bool coinNew, noteNew;
        uint32_t coinLit, noteLit;
    };
    // A word not flagged new is not shown; each bit is one lamp, the lowest the first.
    for (const Case c :
         {Case{0x0001, 0xA005, true, true, 0x0001, 0xA005}, Case{0x00F0, 0x0000, false, true, 0x0001, 0x0000},
          Case{0x0000, 0xFFFF, true, false, 0x0000, 0x0000}}) {
        set.coinLamps = c.coin;
        set.coinLampsNew = c.coinNew;
        set.noteLamps = c.note;
        set.noteLampsNew = c.noteNew;
        h.board.run.step();
        EXPECT_EQ(lit(576), c.coinLit) << std::hex << c.coin;
        EXPECT_EQ(lit(528), c.noteLit) << std::hex << c.note;
        EXPECT_EQ(set.coinLampsNew + set.noteLampsNew, 0);
    }

    // A reset of the machine lights the acceptor's lamp 15 again.
    h.reset(3);
    h.board.run.step();
    EXPECT_EQ(lit(576), 0x8000u);
}

TEST_F(Mpu5Loaded, ResetBlanksTheFirstThreeBarbusDisplays)
{
    Z20Mpu5Barbus& bus = *h.mpu5Barbus;
    for (Z20AstraAlpha& a : bus.display) {
        a.chars.fill('A');
        a.brightness = 20;
        a.enabled = 1;
        a.changed = 0;
    }
    const uint32_t before = bus.display[0].changes;
    h.reset(3);
    for (size_t i = 0; i < bus.display.size(); ++i) {
        const Z20AstraAlpha& a = bus.display[i];
        const bool blanked = i < 3;
        EXPECT_EQ(a.chars[5], blanked ? 0 : 'A') << i;
        EXPECT_EQ(a.brightness, blanked ? 0 : 20) << i;
        EXPECT_EQ(a.enabled, blanked ? 0 : 1) << i;
        EXPECT_EQ(a.changed, blanked ? 1 : 0) << i;
    }
    EXPECT_EQ(bus.display[0].changes, before + 1);
}

TEST_F(Mpu5Loaded, NoteCodesPulseSwitchByteElevenWhenIdle)
{
    ASSERT_TRUE(h.board.inputs.noteCode);
    uint8_t* matrix = h.globals.matrix;
    matrix[11] = 0x01;
    h.board.inputs.noteCode(0x40);
    EXPECT_EQ(matrix[11], 0x41) << "ORed into the byte";
    h.board.inputs.noteCode(0x20);
    EXPECT_EQ(matrix[11], 0x41) << "a second code while the train runs is not taken";
    EXPECT_EQ(h.hostNote.row, 11);
    EXPECT_EQ(h.hostNote.length, 105);
}

TEST_F(Mpu5Loaded, LinkStatusLineCountsBothWays)
{
    EXPECT_EQ(h.linkStatusText().rfind("position 0: sent 0, taken 0, channel B tx ", 0), 0u)
        << h.linkStatusText();
    ASSERT_TRUE(h.board.link.receive);
    h.board.link.receive(1, 0x22, 0);
    h.board.link.receive(1, 0x23, 0);
    d->board.linkSent = 3;
    const std::string line = h.linkStatusText();
    EXPECT_EQ(line.rfind("position 0: sent 3, taken 2, channel B tx ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 5), " baud");
}

TEST(Mpu5Load, CoinsGoToTheAcceptorByItsTable)
{
    struct Case {
        int table;
        int coin;
        int entry;
    };
    // Table 1 ("GB", 11 coins): 20p is its third coin, £2 its sixth; table 2 ("EU"): coins 7-10
    // are its first four, coin 11 none.
    for (const Case c :
         {Case{1, 8, 3}, Case{1, 11, 6}, Case{2, 11, 0}, Case{2, 7, 1}, Case{0, 6, 0}, Case{0, 9, 2}}) {
        auto set = buildMpu5CcTalk();
        set->coinTable = c.table;
        ASSERT_TRUE(set->coin);
        set->coin->table = static_cast<uint8_t>(c.table);
        EXPECT_EQ(acceptorCoinOf(set->coin->coinTable(), c.coin), c.entry) << c.table << "/" << c.coin;
    }
}

TEST(Mpu5Load, CcTalkDeviceTypesFromTheLayoutTags)
{
    using Tags = std::vector<std::pair<int, int>>;
    using Lists = std::vector<std::pair<int, std::vector<int32_t>>>;
    struct Case {
        const char* name;
        Tags tags;
        Lists lists;
        int hopper1, hopper2, coinType, noteType, coinTable, noteTable;
    };
    const Case cases[] = {
        {"defaults", {}, {}, 1, 1, 1, 1, 0, 0},
        {"94 and 97 count from 0", {{94, 2}, {97, 0}}, {}, 3, 1, 1, 1, 0, 0},
        {"144 overrides 94 and 97", {{94, 2}, {97, 4}}, {{144, {6, 7}}}, 6, 7, 1, 1, 0, 0},
        {"145 and the tables", {{93, 2}, {98, 1}}, {{145, {0, 2}}}, 1, 1, 0, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mpu5Game game(0, c.tags, {}, c.lists);
        ASSERT_TRUE(game.ready);
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_NE(loadQuietly(h, game), nullptr) << h.lastLoadError();
        ASSERT_NE(h.ccTalkSet, nullptr);
        const Z20Mpu5CcTalk& set = *h.ccTalkSet;
        EXPECT_EQ(set.hopperType[0], c.hopper1);
        EXPECT_EQ(set.hopperType[1], c.hopper2);
        EXPECT_EQ(set.coinType, c.coinType);
        EXPECT_EQ(set.noteType, c.noteType);
        EXPECT_EQ(set.coinTable, c.coinTable);
        EXPECT_EQ(set.noteTable, c.noteTable);
    }
}

// The Barbus reel bank is offered only once a drawing has asked for a reel's position, and then
// only while the bus has a reel unit.
TEST(Mpu5Load, ReelBankIsOfferedOnlyAfterTheFirstDrawingAsks)
{
    Mpu5Game game(2, {});
    ASSERT_TRUE(game.ready);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_NE(loadQuietly(h, game), nullptr) << h.lastLoadError();
    ASSERT_TRUE(h.board.reels.device);
    for (int i = 0; i < 40 && h.mpu5Barbus->reel[0] == nullptr; ++i)
        h.runSlice(100000);
    ASSERT_NE(h.mpu5Barbus->reel[0], nullptr) << "the program's frames made a reel unit";
    EXPECT_EQ(h.board.reels.device(), nullptr) << "no drawing has asked yet";
    h.reelDrawPosition(0);
    EXPECT_EQ(h.board.reels.device(), &h.mpu5Barbus->reels);

    Mpu5Game plain(0, {});
    ASSERT_NE(loadQuietly(h, plain), nullptr) << h.lastLoadError();
    h.reelDrawPosition(0);
    EXPECT_EQ(h.board.reels.device(), nullptr) << "asked, but the bus has no reel unit";
}

// The board's diagnostic line straight after loading, every field accounted for, and the same
// line of a machine without a ccTalk set, which ends before the ccTalk part.
TEST_F(Mpu5Loaded, DiagnosticLineAtPowerOn)
{
    const std::string line = h.board.status.debug();
    const std::string board = "t=0.00s PC=" + hex6(d->getPC()) + " clk=8389000";
    const std::string bus = " | barbus msgs=0 replies=0 badcrc=0 aborted=0 timeouts=0 | mux 00 reel5 00"
                            " | reels 0 0 0 0 0";
    const std::string tail = " | matrix 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | duart ip " +
                             hex2(d->board.duart.s.ip) + " op " + hex2(d->board.duart.s.op) + " | asic pin " +
                             hex2(d->board.z20asic.pin);
    // The note validator answers encrypted from its power-on.
    EXPECT_EQ(line, board + bus + tail + " | cctalk tx 0 rx 0 bad 0/0/0/0 hop 0/0 enc 0001");
    EXPECT_EQ(mpu5StatusLine(*d, h.mpu5Barbus.get(), nullptr), board + bus + tail);

    // The ccTalk part counts per device.
    h.ccTalkSet->hopper2->totalPaid = 7;
    h.ccTalkSet->note->r.rxBadChecksums = 2;
    h.ccTalkSet->coin->r.encrypted = 1;
    const std::string after = h.board.status.debug();
    EXPECT_EQ(after.substr(after.find(" | cctalk")), " | cctalk tx 0 rx 0 bad 0/0/0/2 hop 0/7 enc 0011");
}

// A ROM file that is not there is named among the missing files; the machine still builds, its
// ROM left blank, and a second load does not repeat the first one's problems.
TEST(Mpu5Load, MissingRomIsNamedAndTheRomStaysBlank)
{
    Mpu5Game game(0, {});
    ASSERT_TRUE(game.ready);
    std::remove(game.dir.file("prog.bin").c_str());
    Machine m;
    MachineHost& h = *m.host;
    TMPU5* d = loadQuietly(h, game);
    const std::vector<std::string> missing = h.missingFiles();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("prog.bin"), std::string::npos) << missing[0];
    if (d) {
        ASSERT_EQ(d->loadProblems.size(), 1u);
        EXPECT_EQ(d->board.rom[0], 0xFF);
        EXPECT_EQ(d->board.rom[0x10000], 0xFF);
        d->load_intelhex();
        EXPECT_EQ(d->loadProblems.size(), 1u);
    } else {
        EXPECT_FALSE(h.lastLoadError().empty());
    }
}

TEST(Mpu5Load, CoinPulseTimesFromTheEnvironment)
{
    testsupport::ScopedEnv on("MPU5_COIN_ON", "150");
    testsupport::ScopedEnv off("MPU5_COIN_OFF", nullptr);
    Mpu5Game game(0, {});
    ASSERT_TRUE(game.ready);
    Machine m;
    ASSERT_NE(loadQuietly(*m.host, game), nullptr);
    EXPECT_EQ(m.host->hostMech.length, 175);
    EXPECT_EQ(m.host->hostMech.clearAt, 25);
}

#endif

} // namespace
