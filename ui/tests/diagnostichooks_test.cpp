// Start-up diagnostics: the link log's status line, the designer's round trip and the comparison
// of a layout with its read-back copy.
#include "windowfixture.h"

#include "base/testsupport/tempdir.h"
#include "link/machinelink.h"
#include "ui/cabinet/linkclock.h"
#include "ui/diagnostichooks.h"
#include "ui/selftestoutput.h"

#include <QFile>

#include <cstdio>

namespace {

std::string readAll(std::FILE* f)
{
    std::rewind(f);
    std::string s;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f))
        s += buf;
    return s;
}

} // namespace

TEST(DiagnosticHooks, AlphaTextMapsCodesLikeTheDisplay)
{
    struct Case {
        const char* name;
        int code;
        char shown;
    };
    const Case cases[] = {{"code 0", 0, '@'}, {"code 1", 1, 'A'},           {"blank", 32, ' '},
                          {"digit", 49, '1'}, {"taken modulo 64", 65, 'A'}, {"negative", -63, 'A'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linkLogAlphaText([&c](int) { return c.code; }), std::string(16, c.shown));
    }
}

TEST(DiagnosticHooks, StatusLineQuitsATopBoxOnlyAtItsLimit)
{
    struct Case {
        const char* name;
        bool slave;
        qint64 ms;
        bool quit;
    };
    const Case cases[] = {{"before the limit", false, 29999, false},
                          {"at the limit", false, 30000, true},
                          {"slave never", true, 45000, false}};
    windowtest::RigWindow rw;
    rw.rig()->alpha.fill(0);
    // The run figures are the process's: earlier tests' runs and paints are not this test's.
    const LinkRunStats before = linkRunStats();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linkRunStats() = LinkRunStats{};
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        MachineLink link;
        if (c.slave)
            link.setServerName(QStringLiteral("vorn-link-1-1"));
        LinkLogRecord record;
        record.file = f;
        record.limitSeconds = 30;
        record.slave = c.slave;
        record.link = &link;
        record.elapsedMs = [&c] { return c.ms; };
        linkRunStats().runs = 7;
        linkRunStats().longestGapMs = 3.5;
        EXPECT_EQ(linkLogStatusLine(record, *rw.window), c.quit);
        const std::string line = readAll(f);
        EXPECT_EQ(line.rfind(
                      QStringLiteral("%1s | alpha [").arg(double(c.ms) / 1000.0, 5, 'f', 1).toStdString(), 0),
                  0u)
            << line;
        EXPECT_NE(line.find("] | LED 00000000000000000000000000000000 | reels 0 0 0 0 | steps 7 gap 3.5 "
                            "paint 0.0 first "),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(c.slave ? "| linked machine (not connected), bytes sent 0 received 0; \n"
                                    : " | \n"), // a game that is no top box has no link status
                  std::string::npos)
            << line;
        EXPECT_EQ(linkRunStats().runs, 0);
        EXPECT_EQ(linkRunStats().longestGapMs, 0.0);
        std::fclose(f);
    }
    linkRunStats() = before;
}

TEST(DiagnosticHooks, DesignerCheckWithoutGameLeavesSevenComponentsInDesignMode)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.exitGame();
    ASSERT_FALSE(w.isGameLoaded());
    testsupport::TempDir dir;
    std::string out;
    auto previous = selfTestOutput();
    selfTestOutput() = [&out](const QByteArray& line) { out += line.toStdString(); };
    runDesignerCheck(*w.mainCabinet, QString::fromStdString(dir.path()));
    selfTestOutput() = previous;
    EXPECT_EQ(out, "[DESIGNTEST] kpw save FAILED (tmpl=)\n");
    EXPECT_TRUE(w.mainCabinet->editMode);
    const tamb::Layout& l = w.mainCabinet->layout;
    EXPECT_EQ(l.bitmaps.size() + l.labels.size() + l.lamps.size() + l.lampImages.size() + l.reels.size() +
                  l.sevenSegs.size() + l.buttons.size(),
              7u);
    EXPECT_EQ(l.width, 700);
    EXPECT_EQ(l.height, 500);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file("tamb_designtest_bg.png"))))
        << "the background goes to the diagnostics folder";
}

TEST(DiagnosticHooks, ConversionLinesStopAtTheSmallerReelCount)
{
    tamb::Layout a, b;
    a.width = 800;
    a.height = 600;
    b.width = 640;
    b.height = 480;
    a.hasBackgroundPicture = true;
    a.reels.resize(3);
    a.reels[0].bandPicture.resize(10);
    a.reels[0].reelHeight = 90;
    a.reels[0].stops = 20;
    a.reels[0].lampMask.resize(3);
    b.reels.resize(1);
    b.reels[0].bandPicture.resize(8);
    b.lamps.resize(2);
    const std::string text = layoutConversionText(a, "kpw", b, "");
    EXPECT_EQ(
        text,
        "[KPWTEST:kpw] : shapes 0->2 bmplamps 0->0 reels 3->1 segs 0->0 btns 0->0 labels 0->0 imgs 0->0 "
        "bg 1->0 W 800->640 H 600->480\n"
        "[KPWTEST:kpw]   reel0 band 10->8  h 90->0  stops 20->16  overlay 0->0  mask 3->0\n");
    const std::string none = layoutConversionText(tamb::Layout(), "kpw", tamb::Layout(), "Game");
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 1);
    EXPECT_EQ(none.rfind("[KPWTEST:kpw] Game: shapes 0->0", 0), 0u);
}

TEST(DiagnosticHooks, RoundTripsThroughTheGameLayoutAsTemplate)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    std::string out;
    auto previous = selfTestOutput();
    selfTestOutput() = [&out](const QByteArray& line) { out += line.toStdString(); };
    {
        windowtest::RigWindow rw;
        runKpwCheck(*rw.window->mainCabinet, folder, false);
        EXPECT_EQ(out.rfind("[KPWTEST:kpw] Test Rig: shapes 2->2 ", 0), 0u) << out;
        EXPECT_NE(out.find(" reels 1->1 "), std::string::npos) << out;
        EXPECT_NE(out.find("[KPWTEST:kpw]   reel0 band "), std::string::npos) << out;
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/tamb_kpwtest.kpw")));

        out.clear();
        runDesignerCheck(*rw.window->mainCabinet, folder);
        EXPECT_EQ(out.rfind("[DESIGNTEST] kpw round-trip: imgs 1->1 labels 1->1 shapes ", 0), 0u) << out;
        EXPECT_NE(out.find(" W=700 H=500"), std::string::npos) << out;
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/tamb_designtest.kpw")));
        EXPECT_TRUE(rw.window->mainCabinet->editMode);
    }
    selfTestOutput() = previous;
}
