// The cabinet look of a system layout: the profile read once per name until a reset, the lines of
// every failure, the deck and strip rule, and the profile name written back into the manifest.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/cabinetfixture.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>

using rigtest::RigGame;

namespace {

// Member order matters: folders points the user data and base folders at temporary ones before
// game and roots are built, roots comes from folders, and manifest lies in the folder that game
// owns. The environment change lasts as long as the package, so a Cabinet that has to find
// profiles by name must be used while its package is alive.
struct LookPackage {
    cabinettest::CabinetFolders folders;
    RigGame game;
    QString roots = folders.userRoot();
    std::string manifest = game.dir.file("look.tzk");

    // The section is pasted in unquoted as the value of "cabinet", so it must be a complete JSON
    // value. The stream is a temporary that closes at the end of the statement, which puts the
    // whole manifest on disk before a test loads it.
    explicit LookPackage(const char* cabinetSection)
    {
        std::ofstream(manifest) << R"({"format":"tamb-zendry-layout","version":1,"size":[200,150],"cabinet":)"
                                << cabinetSection << "}";
    }
    // Writing the same name again replaces the JSON and the frame in place. The folder name and
    // the id inside the text are independent, which lets a test tell an old read from a new one.
    void writeProfile(const char* name, const std::string& text) const
    {
        cabinettest::writeProfile(roots, QString::fromLatin1(name), text, cabinettest::standardFrame());
    }
};

// The fixture's 400 x 320 cabinet: top glass (50, 20)-(350, 140), lower glass (50, 160)-(350,
// 265), deck (40, 280)-(360, 310).
std::string lookProfile(const char* id, const char* more = "")
{
    return cabinettest::profileJson(id, id, more);
}

// Replaces the first match only. The top and lower glass corners each occur twice in a profile,
// first as the part and again under "openings", so a change to them alters the part and leaves its
// opening as it was. The text searched for must be present: otherwise find gives npos and replace
// throws std::out_of_range.
std::string lookReplaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The corners exactly as the profile spells them, with the six decimals of std::to_string
// ("[[50.000000,20.000000],..."). A search for "[50,20]" would not match.
const std::string kLookTop = cabinettest::pointsJson(cabinettest::kTopGlass);

// Runs the action and returns what it wrote to stderr. A failed ASSERT inside the lambda leaves
// just the lambda, so the capture is still ended here and the calling test goes on to its next
// check.
std::string lookLines(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(CabinetLook, ProfileReadOnceUntilReset)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80]})");
    pkg.writeProfile("oak", lookProfile("oak-1"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    std::string lines = lookLines([&] { ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest)); });
    EXPECT_NE(lines.find("[cabinet] oak: 0 deck buttons, 0 beneath"), std::string::npos) << lines;
    EXPECT_EQ(cab.cabinetFit.profile.id, QStringLiteral("oak-1"));
    EXPECT_EQ(cab.cabinetFit.profileName, QStringLiteral("oak"));
    EXPECT_TRUE(cab.cabinetLookActive());

    // The folder is still "oak" but its file now says oak-2, so the id shows whether the next load
    // used the disk or the cache.
    pkg.writeProfile("oak", lookProfile("oak-2"));
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    EXPECT_EQ(cab.cabinetFit.profile.id, QStringLiteral("oak-1")) << "the cache keeps the first read";
    // The reset alone must bring in the new file: the manifest is not loaded again before the id
    // is checked.
    cab.resetCabinetLook();
    EXPECT_EQ(cab.cabinetFit.profile.id, QStringLiteral("oak-2"));
}

TEST(CabinetLook, FailuresPrintTheirLineAndCacheNothing)
{
    LookPackage pkg(R"({"profile":"pine","top":[0,0,200,80]})");
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    // The second round proves that a miss is not remembered, as a cached one would leave the
    // second load without its line. A missing profile does not make the load itself fail.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string lines = lookLines([&] { ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest)); });
        EXPECT_NE(lines.find("[cabinet] pine: no such cabinet"), std::string::npos) << lines;
        EXPECT_TRUE(cab.profileCache.empty());
    }
    // The same path the messages print, so the expected lines can be compared from their first
    // character.
    const std::string folder = (pkg.roots + QStringLiteral("/pine")).toStdString();
    // The first expected line stops after the colon because the JSON parser's own wording follows.
    // The other two end in a newline and so fix the whole line.
    const struct {
        std::string text;
        std::string line;
    } broken[] = {
        {"{ not json", "[cabinet] pine: " + folder + "/cabinet.json: "},
        {R"({"format":"tamb-zendry-cabinet","version":2})",
         "[cabinet] pine: " + folder + "/cabinet.json is not a cabinet profile\n"},
        {lookReplaced(lookProfile("pine"), "[400,320]", "[400,300]"),
         "[cabinet] pine: " + folder + "/cabinet.json: the frame is not the viewBox size\n"},
    };
    std::string lines;
    for (const auto& b : broken) {
        SCOPED_TRACE(b.text);
        pkg.writeProfile("pine", b.text);
        // Applies the look again from the layout loaded above, which still names "pine", so each
        // round reads just the profile files anew.
        lines = lookLines([&] { cab.applyCabinetLook(); });
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // "starts with" check.
        EXPECT_EQ(lines.rfind(b.line, 0), 0u) << lines;
        EXPECT_TRUE(cab.profileCache.empty()) << "an unreadable profile is tried again";
        EXPECT_FALSE(cab.cabinetFit.valid);
    }
    // The fit's own failure has its line too.
    pkg.writeProfile("pine",
                     lookReplaced(lookProfile("pine"), kLookTop, "[[50,20],[200,20],[350,20],[50,140]]"));
    // Three of the four corners lie on y = 20, so they form no proper quadrilateral and the
    // rectangle cannot be mapped onto them. The file itself reads well, which is why this line
    // comes from the fit and carries no profile name.
    lines = lookLines([&] { cab.applyCabinetLook(); });
    EXPECT_EQ(lines, "[cabinet] the top glass does not map onto the cabinet\n");
    // Makes the next call read the corrected file instead of a profile kept from the failed fit.
    cab.profileCache.clear();
    pkg.writeProfile("pine", lookProfile("pine"));
    cab.applyCabinetLook();
    EXPECT_EQ(cab.profileCache.size(), 1u);
    EXPECT_TRUE(cab.cabinetFit.valid);

    // A name that is not a plain folder name finds nothing, wherever it points.
    pkg.writeProfile("pine/inner", lookProfile("inner"));
    // Several of these lead to folders that do exist: "../cabinets/pine" is the good profile by a
    // detour and "pine/inner" was written just above. They have to be refused for their form, not
    // because nothing is there.
    for (const char* name : {"../cabinets/pine", "pine/inner", "/tmp", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(findCabinetFolder(QString::fromLatin1(name)).isEmpty());
    }
    // The plain name is still found, so the refusals above are not due to a wrong search folder.
    EXPECT_FALSE(findCabinetFolder(QStringLiteral("pine")).isEmpty());

    // No profile name, or an empty top glass: no cabinet and nothing printed.
    for (const char* section : {R"({"top":[0,0,200,80]})", R"({"profile":"pine"})"}) {
        SCOPED_TRACE(section);
        // This package brings its own user data folder, so "pine" is written there too. The
        // absence of a cabinet then comes from the section and not from a profile that cannot be
        // found.
        LookPackage quiet(section);
        quiet.writeProfile("pine", lookProfile("pine"));
        EXPECT_TRUE(cab.loadLayoutFile(quiet.manifest));
        lines = lookLines([&] { cab.applyCabinetLook(); });
        EXPECT_EQ(lines.find("[cabinet]"), std::string::npos) << lines;
        // The same Cabinet held a valid fit before the loop, so this also checks that the old fit
        // is dropped.
        EXPECT_FALSE(cab.cabinetFit.valid);
        EXPECT_TRUE(cab.cabinetFit.profileName.isEmpty()) << "the fit is not even tried";
    }
}

TEST(CabinetLook, DeckWinsOverStrip)
{
    // The deck covers y 100 to 130 and the strip y 90 to 150, so the deck lies wholly inside the
    // strip and a button on the deck is always a candidate for both.
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80],"deck":[0,100,200,30],"strip":[0,90,200,60]})");
    pkg.writeProfile("oak", lookProfile("oak"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    // Sets the geometry alone; the rest of the button keeps its defaults, as the sorting is by
    // place.
    const auto button = [](int x, int y, int w, int h) {
        tamb::LayoutButton b;
        b.x = x, b.y = y, b.width = w, b.height = h;
        return b;
    };
    // Centres: (15, 115) on both (deck), (15, 95) on the strip only, (15, 20) on neither,
    // (45, 115) on both again.
    cab.layout.buttons = {button(10, 110, 10, 10), button(10, 90, 10, 10), button(10, 15, 10, 10),
                          button(40, 105, 10, 20)};
    // The buttons were put in after the load, so the look has to be applied again to sort them.
    // The results keep the order of the layout's list.
    cab.applyCabinetLook();
    ASSERT_EQ(cab.cabinetFit.deckButtons.size(), 2u);
    EXPECT_EQ(cab.cabinetFit.deckButtons[0], QRectF(10, 110, 10, 10));
    EXPECT_EQ(cab.cabinetFit.deckButtons[1], QRectF(40, 105, 10, 20));
    ASSERT_EQ(cab.cabinetFit.stripButtons.size(), 1u);
    EXPECT_EQ(cab.cabinetFit.stripButtons[0], QRectF(10, 90, 10, 10));
}

TEST(CabinetLook, ProfileNameWrittenBackOrLeftAsItWas)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80]})");
    pkg.writeProfile("oak", lookProfile("oak"));
    pkg.writeProfile("elm", lookProfile("elm"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    // The change is in memory only. If the profile name were saved by writing out nativeLayout,
    // this rectangle would reach the disk with it; the empty rectangle read back below shows that
    // it does not.
    cab.nativeLayout.ballUnitRect = QRect(1, 2, 30, 40); // an unsaved edit stays unsaved
    QString error;
    ASSERT_TRUE(cab.setCabinetProfile(QStringLiteral("elm"), &error)) << error.toStdString();
    EXPECT_EQ(cab.nativeLayout.cabinetProfile, QStringLiteral("elm"));
    EXPECT_EQ(cab.cabinetFit.profileName, QStringLiteral("elm"));
    NativeLayout onDisk;
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(pkg.manifest), onDisk, error));
    EXPECT_EQ(onDisk.cabinetProfile, QStringLiteral("elm"));
    EXPECT_TRUE(onDisk.ballUnitRect.isEmpty());

    // A write that fails (the file size limit stops it even for the superuser).
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that setCabinetProfile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Eight bytes is less than any manifest needs. Only the soft limit is lowered; the hard limit
    // stays, so the old value can be set again without privileges.
    tiny.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const bool written = cab.setCabinetProfile(QStringLiteral("oak"), &error);
    // Limit and handler go back before the first check, since a failure message sent to a
    // redirected log file would run into the limit as well.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot write"))) << error.toStdString();
    EXPECT_EQ(cab.nativeLayout.cabinetProfile, QStringLiteral("elm")) << "the name stays as the file has it";
    // A full read after the failed write shows that the old file is still whole, not cut off at
    // eight bytes.
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(pkg.manifest), onDisk, error));
    EXPECT_EQ(onDisk.cabinetProfile, QStringLiteral("elm")) << "the manifest is not torn";

    // A manifest that no longer reads: false with the reader's error, nothing changed.
    QFile::remove(QString::fromStdString(pkg.manifest));
    EXPECT_FALSE(cab.setCabinetProfile(QStringLiteral("oak"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(cab.nativeLayout.cabinetProfile, QStringLiteral("elm"));
}

namespace {

// A 200x150 layout whose top, lower glass and deck fill it from top to bottom, around the
// fixture's cabinet read from its file.
struct LookSection {
    // The heights 80 + 50 + 20 add up to the layout's 150. The strip stays empty unless a test
    // sets it.
    QRectF top{0, 0, 200, 80}, lower{0, 80, 200, 50}, deck{0, 130, 200, 20}, strip;
    std::vector<QRectF> deckButtons, stripButtons;
};

// Writes the profile, reads it and fits it to the section. The read is checked with EXPECT because
// ASSERT needs a function returning void. The result of the fit is left to the caller, who looks
// at valid and at error, as some tests want it to fail.
CabinetFit fittedOak(const std::string& text, const LookSection& section, QString& error)
{
    cabinettest::CabinetFolders folders;
    const QString folder = cabinettest::writeProfile(folders.userRoot(), QStringLiteral("oak"), text,
                                                     cabinettest::standardFrame());
    CabinetProfile profile;
    EXPECT_TRUE(readCabinetProfile(folder, profile, error)) << error.toStdString();
    CabinetFit fit;
    fit.fit(profile, QStringLiteral("oak"), section.top, section.lower, section.deck, section.strip, QRectF(),
            QColor(), section.deckButtons, section.stripButtons, QImage(), QRectF(), error);
    return fit;
}

} // namespace

TEST(CabinetFit, OpeningsMapBothWaysAndSizeTheView)
{
    QString error;
    LookSection section;
    // Its centre is (100, 140), the deck point used in the cases below.
    section.deckButtons = {QRectF(90, 135, 20, 10)};
    CabinetFit fit = fittedOak(lookProfile("oak"), section, error);
    ASSERT_TRUE(fit.valid) << error.toStdString();
    EXPECT_EQ(fit.viewSize, QSizeF(400, 320));
    // The top glass is 300x120 for 200x80 units.
    EXPECT_DOUBLE_EQ(fit.naturalScale(), 200.0 / 300);

    // The scale is the smaller of 800/400 and 320/320, so 1, and the 400 spare pixels across leave
    // 200 on each side.
    fit.setView(QSizeF(800, 320)); // height-bound: scale 1, centred across
    EXPECT_EQ(fit.view, QTransform::fromTranslate(200, 0));
    // Expected places are the profile coordinates plus the 200 pixel shift. For (100, 40): x = 50
    // + 100 * 1.5 + 200 = 400 and y = 20 + 40 * 1.5 = 80. For (0, 90): y = 160 + (90 - 80) *
    // 105/50 = 181.
    struct Case {
        QPointF layout, view;
    } cases[] = {
        {{100, 40}, {400, 80}},   // top glass: 1.5 pixels a unit from (50, 20)
        {{0, 90}, {250, 181}},    // lower glass: 2.1 units a unit down from (50, 160)
        {{100, 140}, {400, 295}}, // deck button: 1.6 across, 1.5 down from (40, 280)
    };
    for (const Case& c : cases) {
        // Packs the point into one number for the trace: (100, 40) shows as 100040.
        SCOPED_TRACE(c.layout.x() * 1000 + c.layout.y());
        QPointF view, back;
        ASSERT_TRUE(fit.layoutToWidget(c.layout, view));
        EXPECT_NEAR(view.x(), c.view.x(), 1e-9);
        EXPECT_NEAR(view.y(), c.view.y(), 1e-9);
        ASSERT_TRUE(fit.widgetToLayout(view, back));
        EXPECT_NEAR(back.x(), c.layout.x(), 1e-9);
        EXPECT_NEAR(back.y(), c.layout.y(), 1e-9);
    }
    QPointF unused;
    EXPECT_FALSE(fit.layoutToWidget(QPointF(100, 160), unused)) << "below the layout";
    // Without the shift this is (5, 5) in the cabinet, outside each opening. The next point has x
    // = 100, left of the cabinet's edge at 200.
    EXPECT_FALSE(fit.widgetToLayout(QPointF(205, 5), unused)) << "the cabinet's wood, no glass";
    EXPECT_FALSE(fit.widgetToLayout(QPointF(100, 100), unused)) << "beside the cabinet";

    // The render scale: the top glass's pixels a layout unit at this view, up in quarters, 1..2.5.
    const struct {
        QSizeF view;
        double scale;
    } pictures[] = {{{400, 320}, 1.5}, {{800, 640}, 2.5}, {{100, 80}, 1.0}, {{600, 480}, 2.25}};
    for (const auto& c : pictures) {
        SCOPED_TRACE(c.view.width());
        fit.setView(c.view);
        EXPECT_DOUBLE_EQ(fit.renderScale(), c.scale);
    }
    // A fit that was never made must still answer: both scales fall back to 1, which keeps callers
    // from dividing by zero, and no point hits.
    CabinetFit empty;
    empty.setView(QSizeF(800, 600));
    EXPECT_DOUBLE_EQ(empty.renderScale(), 1.0);
    EXPECT_DOUBLE_EQ(empty.naturalScale(), 1.0);
    EXPECT_FALSE(empty.widgetToLayout(QPointF(1, 1), unused));
}

TEST(CabinetFit, APartWithoutItsOpeningGivesItsLine)
{
    const std::string lower = cabinettest::pointsJson(cabinettest::kLowerGlass);
    const std::string deck = cabinettest::pointsJson(cabinettest::kDeck);
    LookSection flatTop;
    flatTop.top = QRectF(0, 0, 0, 80);
    // Each text spoils one part in its own way: a lower glass with no height, a deck shrunk to a
    // single point, a top glass with three corners in a line. The last case keeps the good profile
    // and gives the layout's top area no width, which counts as having no cabinet at all.
    const struct {
        std::string text;
        LookSection section;
        const char* error;
    } cases[] = {
        {lookReplaced(lookProfile("oak"), lower, "[[50,160],[350,160],[350,160],[50,160]]"),
         {},
         "the lower glass does not map onto the cabinet"},
        {lookReplaced(lookProfile("oak"), deck, "[[40,280],[40,280],[40,280],[40,280]]"),
         {},
         "the deck does not map onto the cabinet"},
        {lookReplaced(lookProfile("oak"), kLookTop, "[[50,20],[350,20],[200,20],[50,140]]"),
         {},
         "the top glass does not map onto the cabinet"},
        {lookProfile("oak"), flatTop, "no cabinet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        QString error;
        const CabinetFit fit = fittedOak(c.text, c.section, error);
        EXPECT_FALSE(fit.valid);
        EXPECT_EQ(error, QLatin1String(c.error));
    }
    // A layout without a lower glass or a deck needs no such part of the cabinet; a strip without
    // buttons gets no panel.
    QString error;
    LookSection bare;
    // An empty area in the layout leaves its transform at identity and does not make the fit fail,
    // unlike an area whose corners cannot be mapped.
    bare.lower = bare.deck = QRectF();
    bare.strip = QRectF(0, 130, 200, 20);
    const CabinetFit fit = fittedOak(lookProfile("oak"), bare, error);
    ASSERT_TRUE(fit.valid) << error.toStdString();
    EXPECT_TRUE(fit.lowerTransform.isIdentity());
    EXPECT_TRUE(fit.deckTransform.isIdentity());
    EXPECT_TRUE(fit.stripPlace.isEmpty());
    // A top area away from the layout's corner still puts its own corners on the glass's.
    LookSection moved;
    // The area runs from x = 100 to 300, so the mapping has to subtract its corner first: (100, 0)
    // goes to (50, 20) and (300, 80) to (350, 140). Scaling alone would put the first point 150
    // too far right.
    moved.top = QRectF(100, 0, 200, 80);
    const CabinetFit half = fittedOak(lookProfile("oak"), moved, error);
    ASSERT_TRUE(half.valid) << error.toStdString();
    EXPECT_EQ(half.topTransform.map(QPointF(100, 0)), QPointF(50, 20));
    EXPECT_EQ(half.topTransform.map(QPointF(300, 80)), QPointF(350, 140));
}

TEST(CabinetProfile, FilesThatDoNotDescribeACabinet)
{
    cabinettest::CabinetFolders folders;
    const std::string good = lookProfile("oak");
    // Starts from the good text each time, so a case differs from a readable profile in a single
    // place.
    const auto with = [&good](const std::string& from, const std::string& to) {
        return lookReplaced(good, from, to);
    };
    const std::string frameMessage = "cannot read the cabinet frame in ";
    // The frame name must be plain: "../oak/frame.png" leads back to the very frame written beside
    // the JSON and is refused all the same. An absurd viewBox such as 1e300 has to end as a size
    // mismatch, and a profile without a viewBox is reported as having no top glass.
    const struct {
        std::string text;
        std::string error; // empty: reads
    } cases[] = {
        {good, ""},
        {with("frame.png", "missing.png"), frameMessage},
        {with("frame.png", "../oak/frame.png"), frameMessage},
        {with("frame.png", "/tmp/frame.png"), frameMessage},
        {with("[400,320]", "[400,330]"), ": the frame is not the viewBox size"},
        // A deck corner that is no pair is left out: the deck has three corners and is not used.
        {with(cabinettest::pointsJson(cabinettest::kDeck), "[[40,280],[360,280],[360,310],[-1]]"), ""},
        // An element that is no number reads as 0.
        {with("[[50.000000,20.000000]", R"([["50",20])"), ""},
        {with(R"("top":)" + kLookTop + ",", ""), ": no top glass"},
        {with(R"("viewBox":[400,320],)", ""), ": no top glass"},
        {with("[400,320]", "[1e300,320]"), ": the frame is not the viewBox size"},
        {with("#a03c5a", "red"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same folder is written over in each round, so a case sees its own JSON next to an
        // unchanged frame.
        const QString folder = cabinettest::writeProfile(folders.userRoot(), QStringLiteral("oak"), c.text,
                                                         cabinettest::standardFrame());
        CabinetProfile profile;
        QString error;
        const bool read = readCabinetProfile(folder, profile, error);
        EXPECT_EQ(read, c.error.empty()) << error.toStdString();
        // The return value and the profile's own flag must agree, whichever of them a caller
        // tests.
        EXPECT_EQ(profile.valid, read);
        if (!c.error.empty())
            EXPECT_TRUE(error.contains(QString::fromStdString(c.error))) << error.toStdString();
        else
            EXPECT_EQ(profile.frame.size(), QSize(400, 320));
    }
    // The table shows just that these two files read; here the values they give are checked.
    CabinetProfile profile;
    QString error;
    const QString folder = cabinettest::writeProfile(folders.userRoot(), QStringLiteral("oak"),
                                                     with("[[50.000000,20.000000]", R"([["50",20])"),
                                                     cabinettest::standardFrame());
    ASSERT_TRUE(readCabinetProfile(folder, profile, error));
    // The quoted "50" becomes 0 and is not parsed as a number, while the 20 beside it is kept.
    EXPECT_EQ(profile.top[0], QPointF(0, 20));
    ASSERT_TRUE(
        readCabinetProfile(cabinettest::writeProfile(folders.userRoot(), QStringLiteral("oak"),
                                                     with("#a03c5a", "red"), cabinettest::standardFrame()),
                           profile, error));
    EXPECT_EQ(profile.colour, QColor(Qt::red)) << "an SVG colour name";
}

TEST(CabinetLook, TheLayoutIsDrawnInsideItsCabinet)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80],"lower":[0,80,200,70]})");
    pkg.writeProfile("oak", lookProfile("oak"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    ASSERT_TRUE(cab.cabinetLookActive());
    // 400 * 2/3 = 266.7 and 320 * 2/3 = 213.3, rounded to whole pixels.
    EXPECT_EQ(cab.naturalSize(), QSize(267, 213)) << "400x320 at 2/3 of a unit a pixel";
    cab.setTurbo(false); // no boot screen in front
    // Exactly twice the cabinet's 400 x 320, so a window pixel halved is a cabinet coordinate,
    // with no margins.
    cab.resize(800, 640);
    // Without a background picture the layout is plain green, so a pixel's colour tells glass from
    // wood.
    cab.layoutBackground = QImage();
    cab.layoutBackgroundColour = QColor(0, 200, 0);
    const auto shot = [&cab] { return cab.grab().toImage(); };
    QImage frame = shot();
    // Halved, the sampled points are (5, 5) on the wood, (200, 80) in the top glass, (200, 200) in
    // the lower glass and (200, 150) in the band between y = 140 and 160.
    EXPECT_EQ(frame.pixelColor(10, 10), cabinettest::kWood) << "the cabinet round the layout";
    EXPECT_EQ(frame.pixelColor(400, 160), QColor(0, 200, 0)) << "the top glass shows the layout";
    EXPECT_EQ(frame.pixelColor(400, 400), QColor(0, 200, 0)) << "and so does the lower glass";
    EXPECT_EQ(frame.pixelColor(400, 300), cabinettest::kWood) << "wood between the glasses";
    EXPECT_DOUBLE_EQ(cab.cabinetFit.renderScale(), 2.5);
    // The layout is drawn at the render scale, 200 * 2.5 by 150 * 2.5. The scale wanted here would
    // be 1.5 * 2 = 3, but it is held to 2.5.
    EXPECT_EQ(cab.cabinetPicture.size(), QSize(500, 375));
    // (400, 160) is (200, 80) in the cabinet, and (200 - 50) / 1.5 = 100, (80 - 20) / 1.5 = 40. A
    // point on the wood gives a place far outside the layout, so that it matches no control.
    EXPECT_EQ(cab.windowToLayout(QPointF(400, 160)), QPointF(100, 40));
    EXPECT_EQ(cab.windowToLayout(QPointF(10, 10)), QPointF(-1000000, -1000000)) << "no glass, no hit";

    // Painted: the wood takes the paint's colour, drawn at once.
    cab.cabinetFit.setPaint(QColor(60, 90, 160));
    frame = shot();
    EXPECT_EQ(frame.pixelColor(10, 10), QColor(60, 90, 160));
    cab.cabinetFit.setPaint(QColor());
    EXPECT_EQ(shot().pixelColor(10, 10), cabinettest::kWood) << "the profile's own colour";

    // Switched off or in design mode the layout fills the view as before.
    for (bool* flag : {&cab.editMode, &cab.cabinetLookOn}) {
        // Each flag is flipped on its own and put back, so either one is shown to turn the look
        // off alone. The plain layout scales by min(800/200, 640/150) = 4 with 20 pixels above and
        // below, so (400, 320) gives x = 100 and y = (320 - 20) / 4 = 75.
        const bool before = *flag;
        *flag = !before;
        EXPECT_FALSE(cab.cabinetLookActive());
        EXPECT_EQ(cab.naturalSize(), QSize(200, 150));
        EXPECT_EQ(cab.windowToLayout(QPointF(400, 320)), QPointF(100, 75));
        if (flag == &cab.cabinetLookOn)
            EXPECT_EQ(shot().pixelColor(400, 320), QColor(0, 200, 0));
        *flag = before;
    }
}

TEST(CabinetLook, ColourKeptInTheManifestOnlyWhenWritten)
{
    LookPackage pkg(R"({"profile":"oak","top":[0,0,200,80]})");
    pkg.writeProfile("oak", lookProfile("oak"));
    Cabinet cab(pkg.game.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.loadLayoutFile(pkg.manifest));
    QString error;
    ASSERT_TRUE(cab.setCabinetColour(QColor(10, 20, 30), &error)) << error.toStdString();
    NativeLayout onDisk;
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(pkg.manifest), onDisk, error));
    ASSERT_TRUE(onDisk.cabinetColour.has_value());
    // The mask drops the alpha byte, leaving red 10, green 20 and blue 30 as 0A, 14 and 1E.
    EXPECT_EQ(*onDisk.cabinetColour & 0xFFFFFFu, 0x0A141Eu);
    // Fits anew, so the colour must come from the layout and not from paint left on the old fit.
    cab.resetCabinetLook();
    EXPECT_EQ(cab.cabinetFit.paintColour, QColor(10, 20, 30)) << "the next fit paints it";

    // An invalid colour takes the entry out of the manifest, and the paint returns to the
    // profile's "#a03c5a", which is kWood.
    ASSERT_TRUE(cab.setCabinetColour(QColor(), &error));
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(pkg.manifest), onDisk, error));
    EXPECT_FALSE(onDisk.cabinetColour.has_value()) << "the profile's own colour";
    EXPECT_EQ(cab.cabinetFit.paintColour, cabinettest::kWood);

    QFile::remove(QString::fromStdString(pkg.manifest));
    // Unlike a profile name that cannot be saved, a colour that cannot be saved is still shown.
    // nativeLayout stays without it, so the layout in memory does not claim a colour the manifest
    // lacks.
    EXPECT_FALSE(cab.setCabinetColour(QColor(1, 2, 3), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(cab.cabinetFit.paintColour, QColor(1, 2, 3)) << "drawn, though not kept";
    EXPECT_FALSE(cab.nativeLayout.cabinetColour.has_value());
}
