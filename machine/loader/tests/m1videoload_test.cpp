// A synthetic M1VIDEO game through loadGame: two program ROM files, two SLAVEROM files, speech
// files with headed pages and a layout of four reels and a video screen, run through the
// machine object's own operations.
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/tools.h"
#include "drivers/tm1video.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace loadertest;

namespace m1vload {

// A speech ROM page of size bytes: the signature and phrase 0 (a few samples, then the end).
std::string speechPage(size_t size)
{
    std::string p(size, '\0');
    p[1] = '\x5A';
    p[2] = '\xA5';
    p[3] = '\x69';
    p[4] = '\x55';
    p[6] = '\x20'; // phrase 0 at 0x41
    const std::string phrase = {'\x84', '\x03', '\x77', '\x80', '\0', '\0'};
    p.replace(0x41, phrase.size(), phrase);
    return p;
}

// Four reels of 96 steps with opto type 1, and one video screen of 640 x 300 at (100, 50).
void writeM1vLayout(const std::string& dir, const std::string& name, bool withScreen)
{
    tamb::Layout l;
    l.makeBlank(800, 600, 0x101010);
    for (int i = 0; i < 4; ++i) {
        tamb::RecTags reel = tamb::RecTags::make(3, 10 + 60 * i, 400, 50, 150, i);
        setScalar(reel, 5, 96, false);
        setScalar(reel, 4, 16, false);
        setScalar(reel, 1, 1, false);
        if (auto rec = tamb::encodeRecord(reel))
            l.records.push_back(*rec);
    }
    if (withScreen) {
        tamb::RecTags screen = tamb::RecTags::make(40, 100, 50, 640, 300, 0);
        if (auto rec = tamb::encodeRecord(screen))
            l.records.push_back(*rec);
    }
    l.rebuild();
    const std::string tpl = dir + "/template.kpw";
    tamb::writeContainerTemplate(tpl, false);
    tamb::exportContainer(l.encode(), tpl, dir + "/" + name);
}

// The game folder: program ROM in two byte-interleaved files, the reel program as the second of
// two 32 KiB SLAVEROM files (it must sit at 0), two speech files (a whole page and a short one).
struct M1vGame {
    testsupport::TempDir dir;
    bool ready = false;

    explicit M1vGame(bool withScreen = true)
    {
#ifdef LOADER_M1V_PROGRAMS
        const std::string video = readBytes(std::string(LOADER_M1V_PROGRAMS) + "/m1vprog.bin");
        std::string reel = readBytes(std::string(LOADER_M1V_PROGRAMS) + "/m1vreelprog.bin");
        if (video.empty() || reel.empty())
            return;
        std::string even, odd;
        for (size_t i = 0; i < video.size(); ++i)
            (i % 2 ? odd : even) += video[i];
        writeBytes(dir.file("m1v.p1"), even);
        writeBytes(dir.file("m1v.p2"), odd);
        reel.resize(0x8000, '\xFF');
        writeBytes(dir.file("reel.hi"), std::string(0x8000, '\xFF'));
        writeBytes(dir.file("reel.lo"), reel);
        writeBytes(dir.file("speech.1"), speechPage(0x20000));
        writeBytes(dir.file("speech.2"), speechPage(0x400));
        writeM1vLayout(dir.path(), "m1v.kpw", withScreen);
        writeBytes(dir.file("m1v.gam"), "System M1VIDEO\r\nGame M1v\r\nROM m1v.p1\r\nROM m1v.p2\r\nSLAVEROM "
                                        "reel.hi\r\nSLAVEROM reel.lo\r\nSound speech.1\r\nSound speech.2\r\n"
                                        "Layout m1v.kpw\r\nProtocol 1\r\n");
        ready = true;
#endif
    }
    std::string gam() const
    {
        return dir.file("m1v.gam");
    }
};

TM1VIDEO* loadM1vGame(MachineHost& h, const std::string& gam, std::string* out = nullptr)
{
    testing::internal::CaptureStdout();
    const bool ok = loadGame(h, gam);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out)
        *out = printed;
    EXPECT_TRUE(ok) << h.lastLoadError();
    return ok ? dynamic_cast<TM1VIDEO*>(h.driver()) : nullptr;
}

void runMs(MachineHost& h, int ms)
{
    for (int i = 0; i < ms; ++i)
        h.runSlice(TM1VIDEO::kClock / 1000);
}

TEST(M1VideoLoad, SyntheticGamePlaysThroughTheMachine)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    M1vGame game;
    ASSERT_TRUE(game.ready) << "test programs missing";
    Machine m;
    MachineHost& h = *m.host;
    std::string printed;
    TM1VIDEO* d = loadM1vGame(h, game.gam(), &printed);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), TM1VIDEO::kClock);
    EXPECT_EQ(h.board.displays.lampCount, TM1VIDEO::kLamps);
    EXPECT_EQ(h.board.persistence.nvramLength, static_cast<int32_t>(TM1VIDEO::kRamSize));
    EXPECT_NE(
        printed.find("  sound: uPD7759 speech ROM 262144 bytes from 2 file(s), 2 page(s) with the header"),
        std::string::npos)
        << printed;
    EXPECT_NE(
        printed.find("  z20 M1 Video: ROM 2 file(s), SLAVEROM 2 file(s), reels fitted 4, class 40 video "
                     "components 1, Protocol 1"),
        std::string::npos)
        << printed;
    EXPECT_NE(printed.find("    reel 3: steps 96 stops 16 opto type 1 window 4..6 invert 0 pos 0"),
              std::string::npos);
    EXPECT_NE(printed.find("    class 40 video 100,50 640x300"), std::string::npos);
    EXPECT_TRUE(d->renderOn); // the layout shows a video screen

    runMs(h, 120);
    const uint8_t* ram = h.board.persistence.nvram;
    EXPECT_EQ(ram[0x100], 0xA1) << "the reel board found its optos";
    EXPECT_EQ(ram[0x101], 0xE1) << "the phrase's end came back over the link";
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(h.board.reels.position(r), 5) << r;
    int32_t renders = 0;
    const uint32_t* frame = h.m1VideoFrame(renders);
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(renders, 6);
    EXPECT_EQ(frame[20], 0xFFF00000u);             // red from x = 20 on line 0
    EXPECT_EQ(frame[22], 0xFF00F000u);             // then green
    EXPECT_EQ(frame[100 * 640 + 20], 0xFF0000F0u); // blue from line 100
    EXPECT_EQ(h.statusLine(), formatM68kRegisters(d->cpu));

    // Closing switch 8 starves the watchdog: the board restarts.
    h.pressSwitch(8);
    runMs(h, 30);
    h.releaseSwitch(8);
    EXPECT_NE(h.board.status.debug().find("resets 1"), std::string::npos) << h.board.status.debug();
}

TEST(M1VideoLoad, WithoutAVideoScreenNothingIsRendered)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    M1vGame game(false);
    ASSERT_TRUE(game.ready) << "test programs missing";
    Machine m;
    MachineHost& h = *m.host;
    TM1VIDEO* d = loadM1vGame(h, game.gam());
    ASSERT_NE(d, nullptr);
    runMs(h, 40);
    int32_t renders = -1;
    ASSERT_NE(h.m1VideoFrame(renders), nullptr);
    EXPECT_EQ(renders, 0);
    EXPECT_GE(d->frames, 2u); // frames end, but draw nothing
    h.setPlasmaFlag(1);
    runMs(h, 20);
    h.m1VideoFrame(renders);
    EXPECT_GE(renders, 1);
}

TEST(M1VideoLoad, MissingAndBadFiles)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    struct Case {
        const char* name;
        const char* remove;
        const char* replace; // file replaced by an unheaded one
        std::vector<std::string> missing;
        const char* line;
    };
    const Case cases[] = {
        {"a SLAVEROM file missing", "reel.lo", nullptr, {"Slave ROM reel.lo"}, "SLAVEROM 2 file(s)"},
        {"a Sound file missing", "speech.2", nullptr, {"Sound ROM speech.2"}, "1 page(s) with the header"},
        {"an unheaded speech file", nullptr, "speech.1", {}, "0 page(s) with the header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M1vGame game;
        ASSERT_TRUE(game.ready);
        if (c.remove)
            std::filesystem::remove(game.dir.file(c.remove));
        if (c.replace)
            writeBytes(game.dir.file(c.replace), std::string(0x20000, '\x11'));
        Machine m;
        MachineHost& h = *m.host;
        std::string printed;
        TM1VIDEO* d = loadM1vGame(h, game.gam(), &printed);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(h.missingFiles(), c.missing);
        EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        runMs(h, 20); // the machine still runs
        EXPECT_GT(d->frames, 0u);
    }
}

} // namespace m1vload
