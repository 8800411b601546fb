// The SCORPION4 branch: a game made here (the board's own 68000 program in its two ROM sockets,
// the Adder4's program as VIDROM, the display board's as SLAVEROM, a layout with the board's tags)
// loads through loadGame and runs; its companion files load and save; two of them talk over the
// machine link from two threads.
#include "loaderfixture.h"

#include "drivers/tscorpion4.h"
#include "machine/host/linkbus.h"
#include "machine/host/machinecontext.h"
#include "machine/loader/branches.h"
#include "machine/loader/loadgame.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

using namespace loadertest;

namespace {

#ifdef LOADER_SC4_PROGRAMS

struct Sc4Game {
    testsupport::TempDir dir;
    bool ready = false;
    Sc4Game(const std::vector<std::pair<int, int>>& tags, bool video, bool slave,
            const std::string& extraLines = {})
    {
        const std::string prog = readBytes(std::string(LOADER_SC4_PROGRAMS) + "/sc4prog.bin");
        const std::string vid = readBytes(std::string(LOADER_SC4_PROGRAMS) + "/adder4prog.bin");
        const std::string dm = readBytes(std::string(LOADER_SC4_PROGRAMS) + "/dm01prog.bin");
        if (prog.empty() || vid.empty() || dm.empty())
            return;
        std::string odd, even;
        for (size_t i = 0; i < prog.size(); ++i)
            (i & 1 ? odd : even) += prog[i];
        writeBytes(dir.file("p1.bin"), odd);
        writeBytes(dir.file("p2.bin"), even);
        writeBytes(dir.file("vid.bin"), vid);
        writeBytes(dir.file("dm.bin"), dm);
        writeLayout(dir.path(), "four.kpw", tags, {});
        std::string gam = "System SCORPION4\r\nGame Four\r\nROM p1.bin\r\nROM p2.bin\r\nLayout four.kpw\r\n";
        if (video)
            gam += "VIDROM vid.bin\r\n";
        if (slave)
            gam += "SLAVEROM dm.bin\r\n";
        gam += extraLines;
        writeBytes(dir.file("four.gam"), gam);
        ready = true;
    }
    std::string gam() { return dir.file("four.gam"); }
};

// Loads the game; the driver or null, and the loader's standard-error lines.
TSCORPION4* loadCapturing(MachineHost& h, Sc4Game& game, std::string& log)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    log = testing::internal::GetCapturedStderr();
    return ok ? dynamic_cast<TSCORPION4*>(h.driver()) : nullptr;
}

TEST(Scorpion4Load, GameWithVideoAndDisplayBoardsLoadsAndRuns)
{
    Sc4Game game({{56, 2}, {49, 1}, {61, 1}}, true, true);
    ASSERT_TRUE(game.ready) << "the build did not assemble the test programs";
    // Companion files: a longer clock file gives its last 256 bytes.
    std::string rtc(300, '\x11');
    rtc[44] = '\x77'; // byte 0 of the last 256
    writeBytes(game.dir.file("four.rtc"), rtc);
    Machine m;
    MachineHost& h = *m.host;
    std::string log;
    TSCORPION4* d = loadCapturing(h, game, log);
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    EXPECT_NE(log.find("  Adder 4: 1 VIDROM file(s), "), std::string::npos) << log;
    EXPECT_NE(log.find("  display board: SLAVEROM 1 file(s), handshake switch 20"), std::string::npos) << log;
    EXPECT_NE(log.find("  LED mode (tag 56): 2"), std::string::npos) << log;
    EXPECT_NE(log.find("  tag 49 cabinet device: 1"), std::string::npos) << log;
    EXPECT_EQ(h.clockRate(), static_cast<int32_t>(SCORPION4::kClock));
    EXPECT_EQ(d->board.z20LedMode, 2);
    EXPECT_EQ(d->board.z20Tag61, 1);
    EXPECT_TRUE(d->board.dm01.loaded);
    ASSERT_NE(d->board.adder4, nullptr);
    EXPECT_EQ(h.board.persistence.nvram, d->board.ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 65536);
    EXPECT_EQ(d->board.i2c.rtc[0], 0x77);
    EXPECT_EQ(d->board.i2c.rtc[1], 0x11);

    for (int i = 0; i < 12; ++i)
        h.runSlice(200000);
    EXPECT_GT(d->board.mux_int, 100u) << "the program runs and takes its strobes";
    EXPECT_EQ(d->board.z20lamps.onBits[0], 0xA5);
    int w = 0, hgt = 0;
    const uint32_t* frame = h.videoFrame(w, hgt);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(hgt, 480);
    EXPECT_EQ(frame[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(frame[200 * 640] & 0xFFFFFF, 0x00FF00u);
    // The same picture, opaque, in the queue form the Cabinet's BFM video component reads.
    ASSERT_TRUE(h.board.displays.dualVideo);
    int screen = -1;
    const uint32_t* queued = nullptr;
    ASSERT_TRUE(h.board.displays.dualVideo(screen, queued, w, hgt));
    EXPECT_EQ(screen, 0);
    EXPECT_EQ(queued[0], 0xFFFF0000u);
    EXPECT_EQ(queued[200 * 640], 0xFF00FF00u);

    const unsigned level = d->board.interruptRequest() ? 4u : 0u;
    EXPECT_EQ(h.statusLine(), formatM68kRegisters(d->board, level));
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("ymz plays=", 0), 0u) << line;
    EXPECT_NE(line.find(" | t49 type=1 "), std::string::npos) << line;
    EXPECT_NE(line.find(" | ad4 pc="), std::string::npos) << line;
    // Both lines as the programs leave them.
    EXPECT_EQ(line,
              "ymz plays=1 master=255 pot=50 | led chg=8 mode=2 | alpha chg=0 | dm push=2 irq=0 bad=0 mis=0 "
              "pc=4025 sw20=0 | t49 type=1 flag=0 timer=0 latch=00 last=00 bits=00 | ad4 pc=00051C frames=8 "
              "sc4=0/0 latchR=73101 unmapped=0 transp=1 pa=EF crtc0E-17=6400 000000 000008 0000");
    EXPECT_EQ(h.statusLine(),
              "PC=000532  D0=00000009 D1=0000FFFF D2=0000FFFF D3=00004000 D4=00000000 D5=00000000 "
              "D6=00000000 D7=00000000\nA0=00000548 A1=00000548 A2=00000000 A3=00000000 A4=00000000 "
              "A5=00000000 A6=00000000 A7=00407FFA  ----- S- I4 L0");

    // Saving writes only the memories that changed.
    d->board.i2c.write(0xA8, 0xA8, 0x00);
    d->board.i2c.write(0xA8, 0xA9, 0x10);
    d->board.i2c.write(0xA8, 0xAA, 0x42);
    ASSERT_TRUE(h.board.persistence.saveCompanions);
    h.board.persistence.saveCompanions(game.dir.file("four"));
    const std::string eep = readBytes(game.dir.file("four.eep"));
    ASSERT_EQ(eep.size(), 8192u);
    EXPECT_EQ(eep[0x10], '\x42');
    EXPECT_TRUE(readBytes(game.dir.file("four.rpk")).empty()) << "rpk memories unchanged: no file";

    // Without the Italian acceptor every coin code goes to the host coin mech by the host's table.
    ASSERT_TRUE(h.board.inputs.coinInsert);
    EXPECT_TRUE(h.board.inputs.coinInsert(3));
    EXPECT_EQ(h.hostMech.value, static_cast<uint32_t>(h.buttonParam[3]));
    EXPECT_FALSE(h.board.inputs.coinInsert(4)) << "the mech is still pulsing the first coin";
}

TEST(Scorpion4Load, BadVideoRomsLeaveTheGameWithoutTheAdder4)
{
    Sc4Game game({}, false, false, "VIDROM missing.bin\r\n");
    ASSERT_TRUE(game.ready);
    Machine m;
    std::string log;
    TSCORPION4* d = loadCapturing(*m.host, game, log);
    ASSERT_NE(d, nullptr) << m.host->lastLoadError();
    EXPECT_NE(log.find("  Adder 4: VIDROM load failed"), std::string::npos) << log;
    EXPECT_EQ(d->board.adder4, nullptr);
    EXPECT_FALSE(d->board.dm01.loaded) << "no SLAVEROM: no display board";
    int w = 0, hgt = 0;
    EXPECT_EQ(m.host->videoFrame(w, hgt), nullptr);
    m.host->runSlice(100000);
    EXPECT_GT(d->board.mux_int, 0u);
    EXPECT_EQ(d->board.adder4Acc, 0);
}

// The layout's ccTalk tags set the interface up; the Italian cabinet's acceptor takes the host's
// coins by value; the clock follows machine time; the link's status line.
TEST(Scorpion4Load, TheCcTalkInterfaceTheClockAndTheLinkFromTheGame)
{
    Sc4Game game({{94, 2}, {97, 0}, {98, 5}, {95, 6}, {49, 2}, {74, 2}, {117, 2}}, false, false);
    ASSERT_TRUE(game.ready);
    Machine m;
    MachineHost& h = *m.host;
    std::string log;
    TSCORPION4* d = loadCapturing(h, game, log);
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    const Z20Scorpion4CcTalk& cc = d->board.cc;
    EXPECT_NE(log.find("  ccTalk coin acceptor at 2 (Italian cabinet)"), std::string::npos) << log;
    EXPECT_EQ(cc.hopper1Setting, 3) << "tag 94 + 1";
    EXPECT_EQ(cc.hopper2Setting, 1) << "tag 97 + 1";
    EXPECT_EQ(cc.noteSettingA, 5);
    EXPECT_EQ(cc.encryption, 6);
    ASSERT_NE(cc.coin, nullptr);
    EXPECT_EQ(cc.echoHold, Z20Scorpion4CcTalk::kEchoHoldWithCoin);
    EXPECT_EQ(d->board.z20RngType, 2);
    EXPECT_EQ(h.ccTalkBus, &d->board.cc.bus);

    // Coins: the acceptor takes 50, 100 and 200 as its coins 3, 2 and 1 once it takes coins;
    // before that the host coin mech pulses them by the host's per-code table.
    ASSERT_TRUE(h.board.inputs.coinInsert);
    EXPECT_TRUE(h.board.inputs.coinInsert(9)) << "the acceptor takes no coin yet: the host coin mech does";
    EXPECT_EQ(h.hostMech.value, static_cast<uint32_t>(h.buttonParam[9]));
    EXPECT_EQ(cc.coin->r.evPending[1], 0);
    cc.coin->r.inhibitMask = 0x7;
    EXPECT_TRUE(h.board.inputs.coinInsert(9));
    EXPECT_EQ(cc.coin->r.evPending[1], 3);
    EXPECT_FALSE(h.board.inputs.coinInsert(7)) << "10 has no place in the table";
    EXPECT_FALSE(h.board.inputs.coinInsert(62)) << "no coin code past the host's table";

    // The clock: machine time from the load on, to the millisecond.
    auto seconds = [](const Z20Scorpion4I2C::Time& t) { return t.hour * 3600 + t.minute * 60 + t.second; };
    const Z20Scorpion4I2C::Time t0 = d->board.i2c.now();
    const uint64_t c0 = d->runCycles;
    for (int i = 0; i < 50; ++i)
        h.runSlice(SCORPION4::kClock / 10);
    const Z20Scorpion4I2C::Time t1 = d->board.i2c.now();
    const auto ms = [](uint64_t cycles) { return static_cast<int>(cycles / (SCORPION4::kClock / 1000)); };
    EXPECT_GE(d->runCycles - c0, uint64_t{SCORPION4::kClock} * 4);
    EXPECT_EQ((seconds(t1) - seconds(t0) + 86400) % 86400, ms(d->runCycles) / 1000 - ms(c0) / 1000);
    EXPECT_EQ(t1.millisecond, ms(d->runCycles) % 1000);

    // Without the display board the program's "HI" shows on the machine's dot display.
    int32_t value = 0;
    std::array<uint8_t, 96> dots{};
    bool hasValue = false, hasDots = false, sawText = false;
    while (h.dotRow(0, value, dots.data(), hasValue, hasDots))
        sawText = sawText || (hasDots && (dots[0] | dots[6]) != 0);
    EXPECT_TRUE(sawText);

    ASSERT_TRUE(h.board.link.status);
    EXPECT_EQ(h.board.link.status().rfind("position 2: sent ", 0), 0u) << h.board.link.status();
}

// Two linked machines, each on a thread of its own on the machine link: position 1 (the hub)
// sends on DUART 2 A to position 2, which answers on DUART 2 B; each hears the other's bytes on
// DUART 2 A, taken on its own thread between its slices.
TEST(Scorpion4Load, TwoLinkedMachinesOnTwoThreads)
{
    Sc4Game hubGame({{117, 1}}, false, false), slaveGame({{117, 2}}, false, false);
    ASSERT_TRUE(hubGame.ready && slaveGame.ready);
    MachineContext hub, slave;
    for (auto [ctx, game] : {std::pair{&hub, &hubGame}, std::pair{&slave, &slaveGame}}) {
        testing::internal::CaptureStderr();
        const bool ok = loadGame(ctx->host(), game->gam());
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << ctx->host().lastLoadError();
    }
    LinkBus bus{std::make_unique<StarTopology>()};
    const int hubPort = bus.attach(&hub, true), slavePort = bus.attach(&slave, false);
    bus.goOnline(hubPort);
    bus.goOnline(slavePort);
    auto board = [](MachineContext& c) -> SCORPION4& {
        return dynamic_cast<TSCORPION4*>(c.host().driver())->board;
    };
    for (MachineContext* c : {&hub, &slave}) {
        Z20Duart68681& d2 = board(*c).duart2;
        d2.writeRegister(1, 0xBB);
        d2.writeRegister(2, 0x05);
        d2.writeRegister(9, 0xBB);
        d2.writeRegister(10, 0x05);
    }
    // Each machine's thread: its sends, its slices and the deliveries of the bytes meant for it,
    // until it heard the other's eight bytes (the threads may start far apart in time). The
    // program's watchdog is kept off: the machines run for as long as the threads need.
    auto play = [&bus, &board](MachineContext& c, int port, int channel, uint8_t first,
                               std::vector<uint8_t>& heard) {
        SCORPION4& b = board(c);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int ms = 0; (ms < 8 || heard.size() < 8) && std::chrono::steady_clock::now() < deadline; ++ms) {
            if (ms < 8)
                b.duart2.transmit[static_cast<size_t>(channel)](static_cast<uint8_t>(first + ms));
            bus.deliver(port);
            // Slices shorter than a character time: the program's reads keep up with the line.
            b.z20Watchdog = 0;
            c.host().runSlice(SCORPION4::kClock / 1000);
            while (b.duart2.readRegister(1) & 1)
                heard.push_back(b.duart2.readRegister(3));
        }
    };
    std::vector<uint8_t> hubHeard, slaveHeard;
    std::thread other([&] { play(slave, slavePort, 1, 0x40, slaveHeard); });
    play(hub, hubPort, 0, 0x10, hubHeard);
    other.join();
    EXPECT_EQ(board(hub).linkSent, 8u);
    EXPECT_EQ(board(slave).linkSent, 8u);
    EXPECT_EQ(board(slave).linkTaken, 8u);
    EXPECT_EQ(board(hub).linkTaken, 8u);
    EXPECT_EQ(slaveHeard, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
    EXPECT_EQ(hubHeard, (std::vector<uint8_t>{0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}));
}

TEST(Scorpion4Load, ChangedDipBanksReachTheBoardsCopies)
{
    installGameLoader(); // the machine's DIP operations reach the loader
    Sc4Game game({}, false, false);
    ASSERT_TRUE(game.ready) << "the build did not assemble the test programs";
    Machine m;
    MachineHost& h = *m.host;
    std::string log;
    TSCORPION4* d = loadCapturing(h, game, log);
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    h.setDipBank(1, 0x42);
    h.setDipBank(2, 0x24);
    EXPECT_EQ(d->board.dips[1], 0x42);
    EXPECT_EQ(d->board.dips[2], 0x24);
    // The next game's board is another; the old one's copies are no longer reached.
    Sc4Game other({}, false, false);
    TSCORPION4* next = loadCapturing(h, other, log);
    ASSERT_NE(next, nullptr) << h.lastLoadError();
    h.setDipBank(1, 0x99);
    EXPECT_EQ(next->board.dips[1], 0x99);
}

#endif

} // namespace
