// PLUTO6 games made in the test (the board's own ColdFire program, a CompactFlash image, a layout
// and a game file with a Pluto6Game line) loaded through loadGame and run through the machine's
// calling interface; and the built-in game table.
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/tools.h"
#include "drivers/tpluto6.h"
#include "machine/loader/branches.h"
#include "machine/loader/pluto6games.h"
#include "machine/loader/pluto6link.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace loadertest;

namespace p6load {

// A card image whose sector n holds the byte n + 1 throughout.
std::string cardImage(size_t sectors)
{
    std::string image(sectors * 512, '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i / 512 + 1);
    return image;
}

// program: one of the test program's builds; a test that runs it picks the one for the FPGA map of
// its row's family (pluto6prog-mapN), as the board addresses the registers through that map.
struct Pluto6Game {
    testsupport::TempDir dir;
    bool ready = false;
    Pluto6Game(const std::string& program, const std::string& gameLine, const std::string& extra = {})
    {
#ifdef LOADER_PLUTO6_PROGRAMS
        const std::string prog = readBytes(std::string(LOADER_PLUTO6_PROGRAMS) + "/" + program);
        if (prog.empty())
            return;
        writeBytes(dir.file(program), prog);
        writeBytes(dir.file("card.img"), cardImage(8));
        writeLayout(dir.path(), "six.kpw", {}, {});
        writeBytes(dir.file("six.gam"), "System PLUTO6\r\nGame Six\r\nROM " + program +
                                            "\r\nLayout six.kpw\r\n" + gameLine + extra);
        ready = true;
#else
        (void)program;
        (void)gameLine;
        (void)extra;
#endif
    }
    std::string gam()
    {
        return dir.file("six.gam");
    }
};

#define REQUIRE_P6_GAME(g)                                                                                   \
    do {                                                                                                     \
        if (!(g).ready) {                                                                                    \
            if (testsupport::underCi())                                                                      \
                FAIL() << "the PLUTO6 test program was not built";                                           \
            GTEST_SKIP() << "the PLUTO6 test program was not built";                                         \
        }                                                                                                    \
    } while (false)

void runSeconds(MachineHost& h, double s)
{
    const int slices = static_cast<int>(s * 100);
    for (int i = 0; i < slices; ++i)
        h.runSlice(400000);
}

// A long the test program keeps in the battery RAM, read through the machine's driver.
uint32_t programLong(MachineHost& h, uint32_t at)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i)
        v = v << 8 | h.driver()->peekByte(0x10000000 + at + i);
    return v;
}

} // namespace p6load

using namespace p6load;

TEST(Pluto6Load, RandomGamblerRunsPaysOutAndKeepsItsFiles)
{
    Pluto6Game game("pluto6prog-map5.s19", "Pluto6Game randomgambler\r\nCFImage card.img\r\n");
    REQUIRE_P6_GAME(game);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TPluto6*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(out.find("  PLUTO6: Random Gambler (Pluto6Game randomgambler)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("(4096 bytes)\n"), std::string::npos) << out;
    EXPECT_EQ(h.clockRate(), 40000000);
    EXPECT_EQ(h.board.persistence.nvram, d->board.sram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 0x40000);
    EXPECT_TRUE(h.hasPluto6Board());
    // Cabinet keys from the row's buttons: door 14, cash door 13, refill 9, top up 11, test 8.
    EXPECT_EQ(h.keySwitch[0], 14);
    EXPECT_EQ(h.keySwitch[1], 13);
    EXPECT_EQ(h.keySwitch[2], 9);
    EXPECT_EQ(h.keySwitch[3], 11);
    EXPECT_EQ(h.keySwitch[4], 8);

    // START (switch 1) is line 2 of the main word; HOLD 3 (switch 7) line 15 lights lamp 15.
    h.pressSwitch(7);
    runSeconds(h, 0.7);
    EXPECT_EQ(programLong(h, 8) & 0xFFFF, 0x7FFFu) << "the row's button reached the input word";
    EXPECT_NE(h.board.displays.classicLamps->on[15], 0) << "and lit its lamp";
    EXPECT_NE(h.board.displays.classicLamps->on[103], 0);
    // The reels at their optos, through the host's reel rows.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(h.board.reels.position(r), 1) << r;
        EXPECT_EQ(h.board.reels.steps(r), 96) << r;
    }
    EXPECT_EQ(h.board.reels.drawPosition(3), -1);
    // The pulse hopper paid three coins; sectors of the card were read.
    const std::string status = h.board.status.debug();
    EXPECT_NE(status.find("| hopper 3 |"), std::string::npos) << status;
    EXPECT_NE(status.find("| e2rom unchanged"), std::string::npos) << status;
    EXPECT_GT(programLong(h, 32), 100u) << "sectors the program read";

    // A coin code the row pulses: code 8 is line 17 for 100 ms.
    EXPECT_TRUE(h.board.inputs.coinInsert(8));
    EXPECT_FALSE(d->board.inputWord() >> 17 & 1);
    EXPECT_FALSE(h.board.inputs.coinInsert(12));

    // The EEPROM file is written only once the program wrote the EEPROM; the clock adjustment
    // the program set goes to ".csd".
    const std::string base = game.dir.file("six");
    h.board.persistence.saveCompanions(base);
    EXPECT_TRUE(readBytes(base + ".eep").empty());
    const std::string csd = readBytes(base + ".csd");
    ASSERT_EQ(csd.size(), 4u);
    h.releaseSwitch(7);
    h.pressSwitch(1);
    runSeconds(h, 0.05);
    h.releaseSwitch(1);
    runSeconds(h, 0.05);
    EXPECT_NE(h.board.status.debug().find("| e2rom written"), std::string::npos);
    h.board.persistence.saveCompanions(base);
    EXPECT_EQ(readBytes(base + ".eep").size(), 512u);

    // Loaded again: the adjustment comes back from ".csd".
    const int32_t adjust = d->board.rtcAdjust;
    Machine again;
    ASSERT_TRUE(loadGame(*again.host, game.gam())) << again.host->lastLoadError();
    auto* d2 = dynamic_cast<TPluto6*>(again.host->driver());
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->board.rtcAdjust, adjust);
    EXPECT_EQ(d2->board.e2rom[0x10], d->board.e2rom[0x10]);
}

TEST(Pluto6Load, TicketStationRunsFromDramAndPrintsTickets)
{
    Pluto6Game game("pluto6prog-map6.bin", "Pluto6Game tk_station\r\nCFImage card.img\r\n");
    REQUIRE_P6_GAME(game);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TPluto6*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->board.rom.empty());
    EXPECT_FALSE(d->board.dramImage.empty());
    EXPECT_EQ(d->board.ticketPitchMs, 333);
    runSeconds(h, 1.4);
    uint32_t tickets = 0;
    double travel = 0;
    int32_t number = 0;
    ASSERT_TRUE(h.pollTicketPrinter(tickets, travel, number));
    EXPECT_EQ(tickets, 2u);
    EXPECT_EQ(number, 3) << "the first ticket number is 1";
    // The row's LED digits on column 15.
    const uint8_t* led = h.board.displays.ledBlock;
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led[0], 0x3F);
    EXPECT_EQ(led[1], 0x06);
    EXPECT_EQ(led[2], 0x5B);
    EXPECT_EQ(led[3], 0x4F);
}

// The row's family is the FPGA bitstream: the board takes its register map, and the program built
// for that map reaches every register it uses (the lamp column and volume among the control
// registers, which family 7 scatters; the lamp data, the UARTs and the I/O lines); the program
// built for the board's own numbering misses them under a family's map.
TEST(Pluto6Load, TheBoardTakesTheFpgaMapOfItsRowsFamily)
{
    struct Case {
        const char* name;
        const char* program;
        const char* key;
        int32_t family;
        bool built;       // the program was built for the family's map
        bool plainCcTalk; // the row's acceptor answers the program's unencrypted frames
    };
    const Case cases[] = {
        {"family 1 from the boot ROM", "pluto6prog-map1.s19", "wild777", 1, true, false},
        {"family 4 from the DRAM", "pluto6prog-map4.bin", "hottodrop", 4, true, true},
        {"family 7 from the DRAM", "pluto6prog-map7.bin", "gs_wgp", 7, true, true},
        {"family 9 from the DRAM", "pluto6prog-map9.bin", "rx_tbirds", 9, true, true},
        {"family 1 with the board's own numbering", "pluto6prog.s19", "wild777", 1, false, false},
        {"family 7 with the board's own numbering", "pluto6prog.bin", "gs_wgp", 7, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pluto6Game game(c.program, std::string("Pluto6Game ") + c.key + "\r\nCFImage card.img\r\n");
        REQUIRE_P6_GAME(game);
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, game.gam());
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        auto* d = dynamic_cast<TPluto6*>(h.driver());
        ASSERT_NE(d, nullptr);
        const PLUTO6& b = d->board;
        EXPECT_EQ(b.fpgaMap, c.family);
        runSeconds(h, 0.3);
        EXPECT_EQ(b.unmapped == 0, c.built) << b.unmapped << " accesses missed the map";
        EXPECT_EQ(b.fpga[2] == 0xFF, c.built) << "volume 15";
        EXPECT_EQ(b.sndTransfers > 0, c.built) << "sound blocks reached the sound port";
        EXPECT_EQ(h.board.displays.classicLamps->on[103] != 0, c.built) << "lamp 103";
        if (!c.built)
            continue;
        EXPECT_GT(programLong(h, 4), 100u) << "main loop passes";
        EXPECT_EQ(b.alphaText().substr(0, 8), "ZENDRY 6");
        EXPECT_EQ(h.driver()->peekByte(0x10000000 + 104), 2) << "FPGA UART 0 heard its own ccTalk bytes";
        if (c.plainCcTalk)
            EXPECT_GE(programLong(h, 68), 3u) << "ccTalk exchanges with the acceptor";
        EXPECT_GT(programLong(h, 32), 0u) << "sectors read";
    }
}

TEST(Pluto6Load, BadGamesAndCards)
{
    struct Case {
        const char* name;
        std::string lines;
        bool loads;
        const char* text; // in the load error, or on the console when it loads
    };
    const Case cases[] = {
        {"unknown game", "Pluto6Game nosuchgame\r\n", false, "unknown Pluto6Game \"nosuchgame\""},
        {"no CFImage", "Pluto6Game randomgambler\r\n", true, "no CFImage line - the card is empty"},
        {"missing card", "Pluto6Game randomgambler\r\nCFImage absent.img\r\n", true, "the card is empty"},
        {"odd-sized card", "Pluto6Game randomgambler\r\nCFImage odd.img\r\n", true,
         "ends in a partial sector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pluto6Game game("pluto6prog-map5.s19", c.lines);
        REQUIRE_P6_GAME(game);
        writeBytes(game.dir.file("odd.img"), std::string(700, 'x'));
        writeBytes(game.dir.file("empty.img"), "");
        // A sparse file: its size is refused before anything is read.
        writeBytes(game.dir.file("huge.img"), "");
        std::filesystem::resize_file(game.dir.file("huge.img"), (2ull << 30) + 1);
        Machine m;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(*m.host, game.gam());
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.loads);
        if (c.loads) {
            EXPECT_NE(out.find(c.text), std::string::npos) << out;
            auto* d = dynamic_cast<TPluto6*>(m.host->driver());
            ASSERT_NE(d, nullptr);
            if (std::string_view(c.name) != "odd-sized card")
                EXPECT_TRUE(d->board.ata.disk.empty());
        } else
            EXPECT_NE(m.host->lastLoadError().find(c.text), std::string::npos) << m.host->lastLoadError();
    }
}

TEST(Pluto6Games, TableRowsAndLookups)
{
    EXPECT_EQ(pluto6Games().size(), 43u);
    EXPECT_EQ(betcomGames().size(), 16u);
    size_t entries = 0;
    std::vector<const Pluto6Button*> maps;
    for (const Pluto6GameInfo& g : pluto6Games()) {
        if (!g.buttons.empty() && std::find(maps.begin(), maps.end(), g.buttons.data()) == maps.end()) {
            maps.push_back(g.buttons.data());
            entries += g.buttons.size();
        }
    }
    EXPECT_EQ(maps.size(), 31u);
    EXPECT_EQ(entries, 430u);

    ASSERT_NE(findPluto6Game(""), nullptr);
    EXPECT_STREQ(findPluto6Game("")->key, "wild777") << "no Pluto6Game line runs the first row";
    EXPECT_EQ(findPluto6Game("WILD777"), nullptr) << "keys are exact";
    EXPECT_EQ(findPluto6Game("randomgambler")->pulseHopperSense, 21);
    EXPECT_EQ(findPluto6Game("jcritters")->buttons.data(), findPluto6Game("winnies")->buttons.data());
    EXPECT_TRUE(findPluto6Game("gs_creepy")->buttons.empty());
    EXPECT_EQ(findPluto6Game("bbsmaster")->forcedInputs.size(), 1u);

    struct Id {
        const char* key;
        int fpga, rng;
    };
    for (const Id& c : {Id{"rx_tbirds", 78, -1}, Id{"rx_tbirdsp", 78, -1}, Id{"rx_gnile", 21, -1},
                        Id{"rx_cahoy", 19, -1}, Id{"rx_dyl", 118, 6}, Id{"wild777", 0, -1}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reflexFpgaIdFor(c.key), c.fpga);
        EXPECT_EQ(reflexRngPortFor(c.key), c.rng);
    }
    // "BOTTOM DOOR" is the cash door only where no "CASH DOOR" button exists.
    const std::string_view cash[] = {"CASH DOOR", "BOTTOM DOOR"};
    EXPECT_EQ(pluto6KeyValue(*findPluto6Game("lotittt"), cash), 13);
    EXPECT_EQ(pluto6KeyValue(*findPluto6Game("betcom_pwiz"), cash), 17);
    EXPECT_EQ(pluto6KeyValue(*findPluto6Game("gs_creepy"), cash), 255);
    EXPECT_EQ(findBetcomGame("betcom_rcount")->csd65, 2);
    EXPECT_EQ(findBetcomGame("betcom_hilo")->reelHalfSteps[3], 288);
    EXPECT_EQ(findBetcomGame("wild777"), nullptr);
}

TEST(Pluto6Load, CoinsByMaskAndByLineAndTheUsersKeys)
{
    Pluto6Game game("pluto6prog-map6.bin", "Pluto6Game tk_station\r\n");
    REQUIRE_P6_GAME(game);
    // The layout gives the door key itself: the row's button does not replace it.
    writeLayout(game.dir.path(), "six.kpw", {{31, 50}}, {});
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TPluto6*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.keySwitch[0], 50) << "set by the user";
    EXPECT_EQ(h.keySwitch[4], 8) << "TEST from the row";
    EXPECT_EQ(h.keySwitch[1], 255) << "the row has no cash door";
    // Coin code 7 has mask 19 over lines 14, 15, 0, 1, 13: lines 14, 15 and 13, for 60 ms.
    ASSERT_TRUE(h.board.inputs.coinInsert(7));
    EXPECT_EQ(d->board.linePulseMask, (1u << 14) | (1u << 15) | (1u << 13));
    EXPECT_EQ(d->board.linePulseEnd[14], d->board.cycles64 + 60u * 40000u);
    // Coin value 2 pulses as code 8 does (mask 13: lines 14, 0 and 1).
    d->board.linePulseMask = 0;
    h.board.inputs.coin(2);
    EXPECT_EQ(d->board.linePulseMask, (1u << 14) | (1u << 0) | (1u << 1));
    d->board.linePulseMask = 0;
    h.board.inputs.coin(6);
    EXPECT_EQ(d->board.linePulseMask, 0u) << "values above 5 do nothing without ccTalk";
}

TEST(Pluto6Load, TheProgramTalksCcTalkTakesRandomNumbersShowsTextAndIsHeard)
{
    Pluto6Game game("pluto6prog-map7.bin", "Pluto6Game gs_mermaids\r\n");
    REQUIRE_P6_GAME(game);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    runSeconds(h, 0.3);
    // The program opened the acceptor's channels and polls its credit buffer.
    EXPECT_GE(programLong(h, 68), 3u) << "ccTalk exchanges";
    const uint32_t events = programLong(h, 60);
    runSeconds(h, 0.1);
    EXPECT_EQ(programLong(h, 60), events) << "no coin yet";
    // Coin code 8 is channel 3 of the row's acceptor.
    ASSERT_TRUE(h.board.inputs.coinInsert(8));
    runSeconds(h, 0.1);
    EXPECT_EQ(programLong(h, 60), events + 1) << "one event";
    EXPECT_EQ(programLong(h, 64), 3u) << "on channel 3";
    h.board.inputs.coin(2);
    runSeconds(h, 0.1);
    EXPECT_EQ(programLong(h, 60), events + 2);
    EXPECT_EQ(programLong(h, 64), 2u);
    EXPECT_FALSE(h.board.inputs.coinInsert(12));

    // Random-number frames on port 1: the first the program kept is a whole frame of the unit's
    // sequence from 0x2545F491.
    EXPECT_GE(programLong(h, 72), 16u);
    uint8_t frame[8];
    for (uint32_t i = 0; i < 8; ++i)
        frame[i] = h.driver()->peekByte(0x10000000 + 76 + i);
    EXPECT_EQ(frame[0], 0x9D);
    EXPECT_EQ(frame[1], 0x02);
    const uint16_t crc = PLUTO6::crc16Arc(frame, 4);
    EXPECT_EQ(frame[4], static_cast<uint8_t>(crc));
    EXPECT_EQ(frame[6], static_cast<uint8_t>(crc >> 8));
    uint32_t state = 0x2545F491;
    bool inSequence = false;
    for (int i = 0; i < 1000 && !inSequence; ++i) {
        state = PLUTO6::xorshift32(state);
        inSequence = frame[2] == static_cast<uint8_t>(state) && frame[3] == static_cast<uint8_t>(state >> 8);
    }
    EXPECT_TRUE(inSequence);

    // The text on the display lines, through the host's alpha source and its dot rows.
    std::string text;
    for (int i = 0; i < 8; ++i) {
        const int c = h.alphaChar(i);
        text.push_back(static_cast<char>(c < 32 ? c + 64 : c));
    }
    EXPECT_EQ(text, "ZENDRY 6");
    int32_t value = 0;
    uint8_t dots[96] = {};
    bool valueFlag = false, dotsFlag = false, any = false;
    while (h.dotRow(0, value, dots, valueFlag, dotsFlag))
        any = true;
    EXPECT_TRUE(any);
    // 'Z' is 0x86 0x8A 0x92 0xA2 0xC2 with bit 7 the top row; the host's rows run from bit 0.
    EXPECT_EQ(dots[0], 0x61);
    EXPECT_EQ(dots[4], 0x43);

    // The DMA blocks play: the host's pull hears the square wave.
    EXPECT_GT(programLong(h, 84), 10u) << "blocks restarted";
    std::vector<float> out(480, 0.0f);
    ASSERT_TRUE(h.board.sound.mix);
    h.board.sound.mix(out.data(), 480, 48000);
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    EXPECT_EQ(*hi, 4.0f * 0x1000);
    EXPECT_EQ(*lo, -4.0f * 0x1000);
    auto* d = dynamic_cast<TPluto6*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(h.board.status.debug().find("| vfd [ZENDRY 6"), std::string::npos) << h.board.status.debug();

    // The row's touch screen on port 2 takes the host's touch word: a report at the middle.
    ASSERT_TRUE(h.board.inputs.touch);
    EXPECT_EQ(d->board.touchPort, 2);
    h.board.inputs.touch(0x80000000u | 16383u << 16 | 32767u);
    EXPECT_TRUE(d->board.touch.touching);
    EXPECT_EQ(d->board.touch.reports, 1u);
    EXPECT_EQ(d->board.touch.x, 8191);
    // The host's analog input, as the front gives it, reaches it at the next slice.
    EXPECT_TRUE(h.acceptsAnalogInput());
    h.setAnalogInput(1, 0.0, 0.5);
    runSeconds(h, 0.01);
    EXPECT_EQ(d->board.touch.reports, 2u);
    EXPECT_EQ(d->board.touch.x, 0);
    // The note validator went to port 5, the coin acceptor stays on the row's port 4.
    EXPECT_EQ(d->board.portDevices[5], std::vector<Z20CcTalkDevice*>{d->board.note.get()});
    EXPECT_EQ(d->board.portDevices[4].size(), 3u);
}

namespace p6load {

// Two machines of one process on a link made in the test: each byte one sends reaches the
// other's link receiver as the machine link hands it over (the sender's kind less 10 as the
// port, the byte, the baud).
struct LinkedPair {
    std::vector<std::array<int, 4>> sentA, sentB;
    void connect(MachineHost& a, MachineHost& b)
    {
        a.linkSendHook = [this, &b](int kind, int data, int param, int target) {
            sentA.push_back({kind, data, param, target});
            if (b.board.link.receive)
                b.board.link.receive(kind - 10, data, param);
        };
        b.linkSendHook = [this, &a](int kind, int data, int param, int target) {
            sentB.push_back({kind, data, param, target});
            if (a.board.link.receive)
                a.board.link.receive(kind - 10, data, param);
        };
    }
};

TPluto6* loadQuietly(Machine& m, Pluto6Game& game, std::string* said = nullptr)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(*m.host, game.gam());
    const std::string out = testing::internal::GetCapturedStderr();
    if (said)
        *said = out;
    return ok ? dynamic_cast<TPluto6*>(m.host->driver()) : nullptr;
}

} // namespace p6load

TEST(Pluto6Link, PortLinkBetweenTwoMachinesAndTheTerminalLines)
{
    struct Case {
        const char* name;
        const char* program;
        const char* key;
        int position;
        const char* line; // on the console
        int csd70;        // -1: unchanged from 0
        bool linked;
    };
    const Case cases[] = {
        {"position 0: no link, terminal 2", "pluto6prog-map4.bin", "bbsplayer", 0,
         "  PLUTO6: terminal 2 (DIL bank 1)\n", 0, false},
        {"position 3 takes DIL seat 1", "pluto6prog-map4.bin", "bbsplayer", 3,
         "  PLUTO6: terminal 3 (DIL bank 1)\n", 64, true},
        {"terminal 6 is past the seats", "pluto6prog-map4.bin", "bbsplayer", 6,
         "  PLUTO6: terminal 6 is past the DIL seats (2-5)\n", 0, true},
        {"ID links of terminal 7", "pluto6prog-map4.bin", "hottodrop", 7, "  PLUTO6: terminal 7 (ID links)\n",
         0, true},
        {"terminal 16 has none", "pluto6prog-map4.bin", "hottodrop", 16,
         "  PLUTO6: terminal 16 has no ID links (2-15)\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pluto6Game game(c.program, std::string("Pluto6Game ") + c.key + "\r\nPluto6LinkPosition " +
                                       std::to_string(c.position) + "\r\n");
        REQUIRE_P6_GAME(game);
        Machine m(true);
        std::string said;
        TPluto6* d = loadQuietly(m, game, &said);
        ASSERT_NE(d, nullptr) << m.host->lastLoadError();
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        EXPECT_EQ(d->board.csd[70], c.csd70);
        EXPECT_EQ(static_cast<bool>(m.host->board.link.status), c.linked);
        EXPECT_EQ(m.host->linkHookValue(), c.linked ? c.position : 0);
    }
    // Terminal 7's code is 5: group 40 bits 8 and 22 (code bits 2 and 0).
    const std::vector<Pluto6ForcedInput> links = pluto6IdLinks(7);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].group, 40);
    EXPECT_EQ(links[0].bit, 8);
    EXPECT_EQ(links[1].bit, 22);
    EXPECT_EQ(pluto6IdLinks(15).size(), 3u) << "code 14";
    EXPECT_TRUE(pluto6IdLinks(1).empty());

    // Two stations of one set on port 7: each byte the board puts on the port goes out as
    // (position + 10, byte, 38,400) and lands in the other's port 7 queue.
    Pluto6Game one("pluto6prog-map1.s19", "Pluto6Game winnies\r\nPluto6LinkPosition 1\r\n");
    Pluto6Game two("pluto6prog-map1.s19", "Pluto6Game winniestop\r\nPluto6LinkPosition 2\r\n");
    REQUIRE_P6_GAME(one);
    Machine a(true), b(true);
    std::string said;
    TPluto6* da = loadQuietly(a, one, &said);
    EXPECT_NE(said.find("  PLUTO6: linked machine, position 1 on port 7\n"), std::string::npos) << said;
    TPluto6* db = loadQuietly(b, two);
    ASSERT_NE(da, nullptr);
    ASSERT_NE(db, nullptr);
    LinkedPair link;
    link.connect(*a.host, *b.host);
    da->board.portTransmit(7, 0x42);
    da->board.portTransmit(6, 0x43); // another port: not the link's
    db->board.portTransmit(7, 0x55);
    ASSERT_EQ(link.sentA.size(), 1u);
    EXPECT_EQ(link.sentA[0], (std::array<int, 4>{11, 0x42, 38400, 0}));
    EXPECT_EQ(link.sentB[0], (std::array<int, 4>{12, 0x55, 38400, 0}));
    EXPECT_EQ(db->board.linkRx[7].bytes, std::vector<uint8_t>{0x42});
    EXPECT_EQ(da->board.linkRx[7].bytes, std::vector<uint8_t>{0x55});
    EXPECT_EQ(a.host->board.link.status(), "position 1: port 7 sent 1, taken 1");
    EXPECT_EQ(b.host->board.link.status(), "position 2: port 7 sent 1, taken 1");
    // A flood from the peer is capped and counted.
    for (int i = 0; i < 5000; ++i)
        b.host->board.link.receive(1, i, 38400);
    EXPECT_EQ(db->board.linkRx[7].bytes.size(), Pluto6ByteQueue::kCap);
    EXPECT_EQ(db->board.linkRx[7].dropped, 5000u - 4096u + 1u);
}

TEST(Pluto6Link, BetcomStationAndTopBox)
{
    Pluto6Game topGame("pluto6prog-map2.s19", "Pluto6Game betcom_kkctop\r\nPluto6LinkPosition 1\r\n");
    Pluto6Game stationGame("pluto6prog-map2.s19", "Pluto6Game betcom_kkcbase\r\nPluto6LinkPosition 2\r\n");
    REQUIRE_P6_GAME(topGame);
    Machine top(true), station(true);
    std::string said;
    TPluto6* dt = loadQuietly(top, topGame, &said);
    ASSERT_NE(dt, nullptr) << top.host->lastLoadError();
    EXPECT_NE(said.find("  PLUTO6: Betcom linked top box, position 1\n"), std::string::npos) << said;
    TPluto6* ds = loadQuietly(station, stationGame, &said);
    ASSERT_NE(ds, nullptr);
    EXPECT_NE(said.find("  PLUTO6: Betcom linked station, position 2\n"), std::string::npos) << said;
    EXPECT_EQ(ds->board.csd[65], findBetcomGame("betcom_kkcbase")->csd65);
    EXPECT_TRUE(ds->board.bfmAlphaFitted) << "the Betcom boards carry the second display pair";
    DotRowEntry e;
    ASSERT_TRUE(station.host->displays.dotRowHook[0]);
    EXPECT_EQ(station.host->displays.dotRowHook[0](e),
              ds->board.bfmDotVfd.ringW != ds->board.bfmDotVfd.ringR);
    LinkedPair link;
    link.connect(*top.host, *station.host);
    // The top box talks to station 2 on its port 2 (destination 3); the station only on port 1.
    dt->board.portTransmit(2, 0x21);
    dt->board.portTransmit(4, 0x22); // port 4 is no station's
    ds->board.portTransmit(1, 0x31);
    ds->board.portTransmit(2, 0x32);
    ASSERT_EQ(link.sentA.size(), 1u);
    EXPECT_EQ(link.sentA[0], (std::array<int, 4>{11, 0x21, 9600, 3}));
    ASSERT_EQ(link.sentB.size(), 1u);
    EXPECT_EQ(link.sentB[0], (std::array<int, 4>{12, 0x31, 9600, 0}));
    EXPECT_EQ(ds->board.linkRx[1].bytes, std::vector<uint8_t>{0x21})
        << "a station hears its top box on port 1";
    EXPECT_EQ(dt->board.linkRx[1].bytes, std::vector<uint8_t>{0x31})
        << "the top box hears station 2 on its port 1";
    top.host->board.link.receive(5, 0x99, 9600); // port 4: outside 1-3
    EXPECT_TRUE(dt->board.linkRx[4].bytes.empty());
    EXPECT_EQ(top.host->board.link.status(), "position 1 (top box, ports 1-3): sent 1, taken 1");
    EXPECT_EQ(station.host->board.link.status(), "position 2 (station, port 1): sent 1, taken 1");
}

TEST(Pluto6Link, WireMessagesAreResentAndOnlyBaudZeroTouchesTheInputs)
{
    Pluto6Game masterGame("pluto6prog-map6.bin", "Pluto6Game tk_master\r\nPluto6LinkPosition 1\r\n");
    Pluto6Game stationGame("pluto6prog-map6.bin", "Pluto6Game tk_station\r\nPluto6LinkPosition 2\r\n");
    REQUIRE_P6_GAME(masterGame);
    Machine master(true), station(true);
    std::string said;
    TPluto6* dm = loadQuietly(master, masterGame, &said);
    ASSERT_NE(dm, nullptr) << master.host->lastLoadError();
    EXPECT_NE(said.find("  PLUTO6: parallel link, position 1 (3 peers)\n"), std::string::npos) << said;
    TPluto6* ds = loadQuietly(station, stationGame, &said);
    ASSERT_NE(ds, nullptr);
    EXPECT_NE(said.find("  PLUTO6: parallel link, position 2 (1 peer)\n"), std::string::npos) << said;
    std::vector<std::array<int, 4>> sent;
    master.host->linkSendHook = [&](int kind, int data, int param, int target) {
        sent.push_back({kind, data, param, target});
    };
    auto toPeer = [&](int target) {
        return std::count_if(sent.begin(), sent.end(), [target](const auto& s) { return s[3] == target; });
    };
    master.host->runSlice(400000);
    // Peers 0 and 1 get the outputs the program leaves off (0-3, and 6, 7, 56, 57): message 0.
    EXPECT_EQ(toPeer(2), 1);
    EXPECT_EQ(toPeer(3), 1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (std::array<int, 4>{11, 0, 0, 2}));
    for (int i = 0; i < 8; ++i)
        master.host->runSlice(400000);
    EXPECT_EQ(toPeer(2), 1) << "unchanged within 0.1 s";
    master.host->runSlice(400000);
    master.host->runSlice(400000);
    EXPECT_EQ(toPeer(2), 2) << "sent again after 4,000,000 cycles";
    EXPECT_EQ(toPeer(3), 2);

    // The station's inputs: its wire lines 30, 16, 18, 10 follow message bits 0-3 at baud 0 only.
    station.host->board.link.receive(1, 0x5, 9600);
    EXPECT_EQ(ds->board.wireIn, 0xFFFFFFFFu) << "a byte with a baud is no wire message";
    station.host->board.link.receive(1, 0x5, 0);
    EXPECT_EQ(ds->board.wireIn, ~((1u << 30) | (1u << 18)));
    station.host->board.link.receive(1, 0x0, 0);
    EXPECT_EQ(ds->board.wireIn, 0xFFFFFFFFu);
    EXPECT_EQ(station.host->board.link.status(), "position 2: wire messages sent 0/0/0, taken 2");
    EXPECT_EQ(master.host->board.link.status().rfind("position 1: wire messages sent 2/2/", 0), 0u);
}
