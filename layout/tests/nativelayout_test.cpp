/*
 * Checks the JSON layout manifest from text to NativeLayout and back, together with the version,
 * file name and component stream helpers around it. The usual path is that manifest builds a text,
 * writeText stores it, and readZendryLayout either fills a NativeLayout or returns false with an
 * error. Saving goes the other way, and readJson then looks at the stored keys directly, without
 * the reader's fallbacks. Where no file is needed, parseZendryManifest takes the bytes themselves.
 * Several expected messages depend on the order of the reader's checks, so moving one check can
 * change which message a manifest gets.
 */
#include "layout/nativelayout.h"

#include "base/buildinfo.h"
#include "base/testsupport/tempdir.h"
#include "layout/colourtext.h"
#include "layout/versiontext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;

// Replaces the whole file. The stream closes when the function returns, so the text can be read
// back at once.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing file or invalid JSON gives an empty object here. Checks that a key exists then fail,
// but checks that a key is absent would pass, so callers first assert that the save worked.
QJsonObject readJson(const std::string& path)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(readText(path))).object();
}

// A manifest: the good top-level keys, then what the case adds or replaces (later keys win).
std::string manifest(const std::string& extra, const std::string& size = "[640, 480]")
{
    // Both arguments are pasted in as raw JSON, which lets a case supply a malformed size. The
    // comma is added only when something follows, since JSON allows none before the closing brace.
    return R"({"format": "tamb-zendry-layout", "version": 1, "size": )" + size + (extra.empty() ? "" : ", ") +
           extra + "}";
}

// Builds the expected refusal from the message function itself, so it follows the running version.
// substr(3) drops the leading "it ", which turns "it needs ..." into ": the layout needs ...".
std::string refusal(const std::string& minimum)
{
    return ": the layout " + newerVersionMessage(minimum, runningVersion()).substr(3);
}

TEST(NativeLayout, ErrorTexts)
{
    TempDir dir;
    const std::string p = dir.file("game.tzk");
    const std::string running = runningVersion();
    struct Case {
        const char* name;
        std::string text; // empty: no file at all
        std::string error;
    };
    // Some cases break more than one rule to fix the order of the checks. The blind domain case
    // also lacks a response mode, yet the domain is reported. The empty mode case also lacks
    // openings, yet the mode is reported. A manifest of version 3 is refused although its minimum
    // is only 0.1, so the format version counts independently of minVorn.
    const Case cases[] = {
        {"missing file", "", "cannot read " + p},
        {"not JSON", "{\"format\": ", p + ": "},
        {"not an object", "[1, 2]", p + ": not a JSON object"},
        {"wrong format", R"({"format": "tamb-layout", "version": 1})", p + " is not a Zendry layout"},
        {"no version", R"({"format": "tamb-zendry-layout", "size": [1, 1]})", p + refusal("")},
        {"version 3 names its minimum", manifest(R"("version": 3, "minVorn": "0.1")"), p + refusal("0.1")},
        {"newer minimum", manifest(R"("minVorn": "999.1")"), p + refusal("999.1")},
        {"blind domain first",
         manifest(
             R"("glass": {"blindDomains": [1, 3], "filteredDomains": [1, 2], "colourResponse": "c.png"})"),
         p + ": blind domain 3 is not one of filteredDomains"},
        {"unknown response mode",
         manifest(
             R"("glass": {"colourResponse": "c.png", "colourResponseMode": "rgb-v2", "openingIds": "o.png",
                    "filteredDomains": [1]})"),
         p + ": colourResponseMode \"rgb-v2\" is not one this emulator knows (red-green-coverage-v1)"},
        {"empty response mode", manifest(R"("glass": {"colourResponse": "c.png"})"),
         p + ": colourResponseMode \"\" is not one this emulator knows (red-green-coverage-v1)"},
        {"response without openings",
         manifest(R"("glass": {"colourResponse": "c.png", "colourResponseMode": "red-green-coverage-v1",
                    "filteredDomains": [1]})"),
         p + ": colourResponse needs openingIds and filteredDomains"},
        {"response without domains",
         manifest(R"("glass": {"colourResponse": "c.png", "colourResponseMode": "red-green-coverage-v1",
                    "openingIds": "o.png", "filteredDomains": []})"),
         p + ": colourResponse needs openingIds and filteredDomains"},
        {"filter with a capital", manifest(R"("lamps": [{"output": 12, "filter": "Red"}])"),
         p + ": lamp 12 has filter \"Red\" (red or green)"},
        {"absolute components", manifest(R"("components": "/etc/passwd")"),
         p + ": the file name \"/etc/passwd\" is not inside the layout's folder"},
        {"climbing art", manifest(R"("glass": {"art": "art/../../glass.png"})"),
         p + ": the file name \"art/../../glass.png\" is not inside the layout's folder"},
        {"drive letter names", manifest(R"("names": "C:\\names.tsv")"),
         p + ": the file name \"C:\\names.tsv\" is not inside the layout's folder"},
        {"climbing ticket", manifest(R"("ticketDispenser": {"width": 5, "ticket": "..\\t.png"})"),
         p + ": the file name \"..\\t.png\" is not inside the layout's folder"},
        {"no size", manifest(R"("lamps": [{"output": 1}])", "[0, 600]"), p + ": no layout size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous case has to go first, or the case without text would read that
        // one instead of finding nothing.
        std::remove(p.c_str());
        if (!c.text.empty())
            writeText(p, c.text);
        NativeLayout n;
        QString error;
        EXPECT_FALSE(readZendryLayout(QString::fromStdString(p), n, error));
        // Only the start of this message is compared, because the JSON parser's own wording
        // follows it. The second check makes sure that some wording is there.
        if (std::string_view(c.name) == "not JSON") {
            EXPECT_EQ(error.toStdString().rfind(c.error, 0), 0u) << error.toStdString();
            EXPECT_GT(error.size(), static_cast<qsizetype>(c.error.size()));
        } else {
            EXPECT_EQ(error.toStdString(), c.error);
        }
    }
    // The size is checked last: everything before it was read.
    writeText(p, manifest(R"("lamps": [{"output": 1}], "components": "c.z20")", "[0, 600]"));
    NativeLayout n;
    QString error;
    EXPECT_FALSE(readZendryLayout(QString::fromStdString(p), n, error));
    EXPECT_EQ(n.lamps.size(), 1u);
    EXPECT_EQ(n.components, QStringLiteral("c.z20"));
}

TEST(NativeLayout, Versions)
{
    struct Need {
        const char* minimum;
        const char* running;
        bool refused;
    };
    const Need needs[] = {
        {"1.2", "1.2.0", false},  {"1.2", "1.10", false},    {"1.2", "1.1.9", true},
        {"1.2.0.1", "1.2", true}, {"", "0.0.1", false},      {"2", "2.0.0", false},
        {"3", "2.99", true},      {"1.2.3", "1.2.3", false}, {"99999999999", "2147483647", false},
    };
    for (const Need& c : needs) {
        SCOPED_TRACE(std::string(c.minimum) + " against " + c.running);
        EXPECT_EQ(needsNewerVersion(c.minimum, c.running), c.refused);
    }
    struct Parse {
        const char* text;
        std::vector<std::int32_t> numbers;
    };
    // The result has at least three numbers and grows when the text has more. Reading stops at
    // text that is no number, so "2.0.1-beta" gives 2, 0, 1. A number too large for 32 bits
    // becomes the largest one, which is why 99999999999 is not newer than 2147483647 in the table
    // above.
    const Parse parses[] = {
        {"1.2", {1, 2, 0}},
        {"2.0.1-beta", {2, 0, 1}},
        {"", {0, 0, 0}},
        {"beta", {0, 0, 0}},
        {"1.", {1, 0, 0}},
        {"1.2.3.4", {1, 2, 3, 4}},
        {"99999999999999999999.1", {std::numeric_limits<std::int32_t>::max(), 1, 0}},
    };
    for (const Parse& c : parses) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseVersion(c.text), c.numbers);
    }
    EXPECT_EQ(newerVersionMessage("2.1", "2.0"),
              std::string("it needs VORN 2.1 or later (this is VORN 2.0) - the "
                          "latest version is at ") +
                  vorn::kProductWebAddress);
    // Without a minimum the message says "a newer" in place of a number. Finding the text at
    // position 0 checks the start only.
    EXPECT_EQ(newerVersionMessage("", "2.0").rfind("it needs a newer VORN (this is VORN 2.0) - ", 0), 0u);
    EXPECT_EQ(runningVersion(), vorn::buildInfo().version);
}

// One manifest mixes good members, missing ones and unusable ones. An unusable optional member
// does not fail the read: it falls back to its default or is dropped.
TEST(NativeLayout, ReadsMembersAndFallbacks)
{
    TempDir dir;
    const std::string p = dir.file("game.tzk");
    writeText(p, manifest(R"(
        "minVorn": "0.0.1",
        "glass": {"rect": [1, 2, 3], "art": "glass.png", "lastBlackMode": "alpha", "printLevel": 0.25,
                  "front": true, "filteredDomains": [1, 2], "blindDomains": [2]},
        "lamps": [{"output": 3, "colour": "no such colour", "filter": "green", "domain": 4},
                  {"output": 4},
                  {"output": 5, "colour": "#80ff0000", "filter": ""},
                  {"output": 6, "colour": "Light Blue", "x": 1.5}],
        "cabinet": {"profile": "components", "top": [1, 2, 3, 4], "lower": [1, 2], "colour": "nonsense"},
        "ticketDispenser": {"width": 10, "ticket": "t.png"},
        "colourReelLights": [{"reel": 0, "light": 2}, {"reel": 1, "light": 3}, {"light": 1}, {"reel": 2.5, "light": 0}],
        "graphicLcd": {"rect": [10.5, -2.5, 30, 40], "driven": "#abc"},
        "ballUnit": {"rect": [1, 2, 3, 4]})"));
    NativeLayout n;
    QString error;
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(p), n, error)) << error.toStdString();
    EXPECT_EQ(n.path, QString::fromStdString(p));
    EXPECT_EQ(n.minVorn, QStringLiteral("0.0.1"));
    EXPECT_EQ(n.size, QSize(640, 480));
    EXPECT_EQ(n.glassRect, QRect(0, 0, 640, 480)); // three numbers: the layout's size
    EXPECT_TRUE(n.lastBlackAlpha);
    EXPECT_DOUBLE_EQ(n.printLevel, 0.25);
    EXPECT_DOUBLE_EQ(n.offLevel, 0.6);
    EXPECT_TRUE(n.front);
    EXPECT_EQ(n.blindDomains, std::vector<std::int32_t>{2});
    ASSERT_EQ(n.lamps.size(), 4u);
    // An unknown colour name gives the same default as a lamp without a colour. Names that are
    // known match in spite of capitals and spaces, as "Light Blue" does below.
    EXPECT_EQ(n.lamps[0].colour, 0xFFFFF4E0u);
    EXPECT_EQ(n.lamps[0].filter, 2);
    EXPECT_EQ(n.lamps[0].domain, 4);
    EXPECT_EQ(n.lamps[1].colour, 0xFFFFF4E0u);
    EXPECT_DOUBLE_EQ(n.lamps[1].spread, 22.0);
    EXPECT_DOUBLE_EQ(n.lamps[1].fill, 0.15);
    // Eight hex digits have the alpha first, so #80ff0000 is a half transparent red. With fewer
    // digits the colour is opaque.
    EXPECT_EQ(n.lamps[2].colour, 0x80FF0000u);
    EXPECT_EQ(n.lamps[2].filter, 0);
    EXPECT_EQ(n.lamps[3].colour, 0xFFADD8E6u);
    EXPECT_EQ(n.cabinetProfile, QStringLiteral("components"));
    EXPECT_EQ(n.top, QRectF(1, 2, 3, 4));
    // Two numbers are not a rectangle, and here there is no size to fall back on as there is for
    // the glass, so it stays null.
    EXPECT_TRUE(n.lower.isNull());
    EXPECT_FALSE(n.cabinetColour.has_value()); // present but no colour
    EXPECT_EQ(n.ticketDispenser.font, QStringLiteral("Times New Roman"));
    EXPECT_EQ(n.ticketDispenser.digits, 7);
    EXPECT_DOUBLE_EQ(n.ticketDispenser.mouth, 0.02);
    // Only reel 0 with light 2 is kept. The others are dropped one by one: light 3 is out of
    // range, one entry names no reel, and 2.5 is not a whole reel number.
    ASSERT_EQ(n.colourReelLights.size(), 1u);
    EXPECT_EQ(n.colourReelLights[0].light, 2);
    EXPECT_EQ(n.graphicLcdRect, QRect(11, -3, 30, 40)); // halves away from zero
    // Three digits are doubled, a to AA, b to BB and c to CC, with full alpha added.
    EXPECT_EQ(n.graphicLcdDriven, 0xFFAABBCCu);
    EXPECT_FALSE(n.graphicLcdClear.has_value());
    EXPECT_EQ(n.ballUnitRect, QRect(1, 2, 3, 4));
}

// Looks at the saved JSON itself, because reading it back would fill in defaults and hide whether
// a key was written. Members at their defaults are left out, which keeps a simple manifest short.
TEST(NativeLayout, SaveRules)
{
    TempDir dir;
    NativeLayout n;
    n.path = QString::fromStdString(dir.file("save.tzk"));
    // A version of 0 is saved as 1, so the file can be read again.
    n.version = 0;
    n.size = QSize(100, 50);
    n.glassRect = QRect(0, 0, 100, 50);
    NativeLampLight lamp;
    lamp.output = 7;
    // Positions are saved with two decimals and a last half goes away from zero: 10.005 becomes
    // 10.01 and -2.345 becomes -2.35.
    lamp.x = 10.005;
    lamp.y = -2.345;
    lamp.domain = -1;
    n.lamps.push_back(lamp);
    n.cabinetProfile = QStringLiteral("classic");
    // A width of 0 makes the rectangle empty, and an empty lower part is not saved. The top part
    // has its key in the file although it is not set here.
    n.lower = QRectF(1, 2, 0, 5);
    n.ticketDispenser.ticket = QStringLiteral("ticket.png"); // width 0: no dispenser
    QString error;
    ASSERT_TRUE(n.save(error)) << error.toStdString();
    const QJsonObject o = readJson(n.path.toStdString());
    EXPECT_EQ(o.value("format").toString(), QStringLiteral("tamb-zendry-layout"));
    EXPECT_EQ(o.value("version").toInt(), 1);
    const QJsonObject g = o.value("glass").toObject();
    for (const char* absent : {"printLevel", "lampBrightness", "lampSpread", "colourResponse",
                               "colourResponseMode", "filteredDomains", "front", "openingIds"})
        EXPECT_FALSE(g.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(g.value("lastBlackMode").toString(), QStringLiteral("red"));
    const QJsonObject l = o.value("lamps").toArray().at(0).toObject();
    EXPECT_DOUBLE_EQ(l.value("x").toDouble(), 10.01);
    EXPECT_DOUBLE_EQ(l.value("y").toDouble(), -2.35);
    // An opaque colour is saved with six digits, without its alpha.
    EXPECT_EQ(l.value("colour").toString(), QStringLiteral("#fff4e0"));
    EXPECT_FALSE(l.contains("domain"));
    EXPECT_FALSE(l.contains("filter"));
    const QJsonObject c = o.value("cabinet").toObject();
    EXPECT_TRUE(c.contains("top"));
    EXPECT_FALSE(c.contains("lower"));
    EXPECT_FALSE(c.contains("colour"));
    for (const char* absent :
         {"ticketDispenser", "minVorn", "components", "names", "colourReelLights", "graphicLcd", "ballUnit"})
        EXPECT_FALSE(o.contains(QLatin1String(absent))) << absent;

    // With a colour response its mode, domains and exposure go along.
    n.colourResponse = QStringLiteral("cov.png");
    n.openingIds = QStringLiteral("ids.png");
    n.responseExposure = 2;
    ASSERT_TRUE(n.save(error));
    const QJsonObject g2 = readJson(n.path.toStdString()).value("glass").toObject();
    EXPECT_EQ(g2.value("colourResponseMode").toString(), QStringLiteral("red-green-coverage-v1"));
    EXPECT_TRUE(g2.value("filteredDomains").isArray());
    EXPECT_FALSE(g2.contains("blindDomains"));
    EXPECT_DOUBLE_EQ(g2.value("responseExposure").toDouble(), 2.0);
}

TEST(NativeLayout, SaveThenReadKeepsMembersAndUnknownKeys)
{
    TempDir dir;
    const std::string p = dir.file("round.tzk");
    writeText(p, manifest(R"("future": {"a": 1}, "glass": {"sparkle": true, "art": "g.png"},
                            "cabinet": {"profile": "p", "top": [0, 0, 1, 1], "trim": "chrome"})"));
    NativeLayout a;
    QString error;
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(p), a, error)) << error.toStdString();
    // Version 2 is still read, while ErrorTexts shows that 3 is refused. The value must come back
    // as 2 and not be lowered to 1.
    a.version = 2;
    a.minVorn = QStringLiteral("0.0.9");
    a.lampBrightness = 0.5;
    a.printLevel = 0.75;
    a.colourResponse = QStringLiteral("cov.png");
    // The reader refuses a colour response unless it has this mode, an openings file and filtered
    // domains, so the four members have to be set together for the second read to succeed. The
    // blind domain 2 must also be among the filtered ones.
    a.colourResponseMode = QStringLiteral("red-green-coverage-v1");
    a.openingIds = QStringLiteral("ids.png");
    a.filteredDomains = {1, 2};
    a.blindDomains = {2};
    NativeLampLight lamp;
    lamp.output = 9;
    lamp.name = QStringLiteral("Hold 1");
    lamp.x = 3.25;
    lamp.colour = 0xFF123456;
    lamp.domain = 2;
    lamp.filter = 1;
    a.lamps = {lamp};
    a.components = QStringLiteral("components.z20");
    a.names = QStringLiteral("names.tsv");
    a.lower = QRectF(1.5, 2, 3, 4);
    a.cabinetColour = 0xFF00FF00;
    a.ticketDispenser.width = 12.5;
    a.ticketDispenser.ticket = QStringLiteral("t.png");
    a.ticketDispenser.digits = 5;
    // Light 2 is used here and survives, whereas a light of 3 is dropped on reading.
    a.colourReelLights = {{0, 1}, {3, 2}};
    a.graphicLcdRect = QRect(1, 2, 3, 4);
    a.graphicLcdClear = 0xFF010203;
    a.ballUnitRect = QRect(5, 6, 7, 8);
    ASSERT_TRUE(a.save(error)) << error.toStdString();

    NativeLayout b;
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(p), b, error)) << error.toStdString();
    EXPECT_EQ(b.version, a.version);
    EXPECT_EQ(b.minVorn, a.minVorn);
    EXPECT_EQ(b.size, a.size);
    EXPECT_EQ(b.glassRect, a.glassRect);
    EXPECT_EQ(b.art, a.art);
    EXPECT_DOUBLE_EQ(b.lampBrightness, a.lampBrightness);
    EXPECT_DOUBLE_EQ(b.printLevel, a.printLevel);
    EXPECT_EQ(b.colourResponse, a.colourResponse);
    EXPECT_EQ(b.filteredDomains, a.filteredDomains);
    EXPECT_EQ(b.blindDomains, a.blindDomains);
    ASSERT_EQ(b.lamps.size(), 1u);
    EXPECT_EQ(b.lamps[0].name, lamp.name);
    EXPECT_DOUBLE_EQ(b.lamps[0].x, lamp.x);
    EXPECT_EQ(b.lamps[0].colour, lamp.colour);
    EXPECT_EQ(b.lamps[0].domain, lamp.domain);
    EXPECT_EQ(b.lamps[0].filter, lamp.filter);
    EXPECT_EQ(b.components, a.components);
    EXPECT_EQ(b.names, a.names);
    EXPECT_EQ(b.cabinetProfile, a.cabinetProfile);
    EXPECT_EQ(b.top, a.top);
    EXPECT_EQ(b.lower, a.lower);
    EXPECT_EQ(b.cabinetColour, a.cabinetColour);
    EXPECT_DOUBLE_EQ(b.ticketDispenser.width, 12.5);
    EXPECT_EQ(b.ticketDispenser.digits, 5);
    // The prefix was never set, so this is the default arriving on the other side of the save.
    EXPECT_EQ(b.ticketDispenser.prefix, QStringLiteral("A"));
    ASSERT_EQ(b.colourReelLights.size(), 2u);
    EXPECT_EQ(b.colourReelLights[1].reel, 3);
    EXPECT_EQ(b.graphicLcdRect, a.graphicLcdRect);
    EXPECT_EQ(b.graphicLcdClear, a.graphicLcdClear);
    EXPECT_EQ(b.ballUnitRect, a.ballUnitRect);

    // Keys this version does not know survive, at the top and inside the objects it writes.
    const QJsonObject o = readJson(p);
    EXPECT_EQ(o.value("future").toObject().value("a").toInt(), 1);
    EXPECT_TRUE(o.value("glass").toObject().value("sparkle").toBool());
    EXPECT_EQ(o.value("cabinet").toObject().value("trim").toString(), QStringLiteral("chrome"));
}

// A save that fails must leave the previous manifest byte for byte as it was, and name the path in
// its error. The failure is forced through the process's file size limit, which works whatever
// permissions the user has.
TEST(NativeLayout, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const std::string p = dir.file("keep.tzk");
    const std::string old = manifest("");
    writeText(p, old);
    NativeLayout n;
    QString error;
    ASSERT_TRUE(readZendryLayout(QString::fromStdString(p), n, error));

    // A file size limit below the new manifest makes its write fail whoever runs the test; a
    // small manifest cut short at its one buffered write must fail as well as a long one.
    for (const int lamps : {200, 0}) {
        SCOPED_TRACE(lamps);
        NativeLayout edited = n;
        for (int i = 0; i < lamps; ++i)
            edited.lamps.push_back(NativeLampLight{});
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with an error that save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // restored without special rights.
        struct rlimit small = before;
        // 200 lamps make a manifest well over 1024 bytes. The one without lamps is short, so its
        // limit is 8 bytes, less than the format key alone needs.
        small.rlim_cur = lamps > 0 ? 1024 : 8;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = edited.save(error);
        ::setrlimit(RLIMIT_FSIZE, &before);
        // The limit and the handler are back in place before the first check, so a failure report
        // written to a file is not cut off by the limit.
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, QStringLiteral("cannot write ") + n.path);
        EXPECT_EQ(readText(p), old);
    }

    NativeLayout nowhere;
    // The folder does not exist and save does not create it, so this fails without the size limit.
    nowhere.path = QString::fromStdString(dir.file("no/such/folder/x.tzk"));
    EXPECT_FALSE(nowhere.save(error));
    EXPECT_EQ(error, QStringLiteral("cannot write ") + nowhere.path);
}

TEST(NativeLayout, NamesAndSuffixes)
{
    struct Suffix {
        const char* path;
        bool package;
    };
    // The letter case does not matter, and the dot does: ".tzk" alone has the suffix, "tzk" does
    // not. Both overloads, for QString and for string_view, must agree.
    const Suffix suffixes[] = {{"a.tzk", true},   {"A.TZK", true}, {"a.Tzk", true}, {".tzk", true},
                               {"a.tzkx", false}, {"tzk", false},  {"a.kpw", false}};
    for (const Suffix& c : suffixes) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hasZendryLayoutSuffix(std::string_view(c.path)), c.package);
        EXPECT_EQ(hasZendryLayoutSuffix(QString::fromLatin1(c.path)), c.package);
    }
    const QString m = QStringLiteral("/games/x/game.tzk");
    // An empty result stands for no name as well as for a refused one, so callers cannot tell
    // these apart. Subfolders of the manifest's folder are allowed; absolute names and names that
    // climb out are not.
    EXPECT_EQ(zendryLayoutPath(m, QString()), QString());
    EXPECT_EQ(zendryLayoutPath(m, QStringLiteral("components.z20")),
              QStringLiteral("/games/x/components.z20"));
    EXPECT_EQ(zendryLayoutPath(m, QStringLiteral("art/g.png")), QStringLiteral("/games/x/art/g.png"));
    EXPECT_EQ(zendryLayoutPath(m, QStringLiteral("/etc/passwd")), QString());
    EXPECT_EQ(zendryLayoutPath(m, QStringLiteral("../other.z20")), QString());
    // Two dots inside a name are harmless; only a path part that is ".." on its own climbs.
    EXPECT_TRUE(isPackageFileName(QStringLiteral("a..b.png")));
}

TEST(NativeLayout, ComponentStreamAndGraphicLcd)
{
    TempDir dir;
    const std::string p = dir.file("game.tzk");
    // A cabinet profile named "components" ahead of the key itself is only a value.
    writeText(p, manifest(R"("cabinet": {"profile": "components"}, "components": "sub/c.z20",
                            "graphicLcd": {"rect": [10.9, 20, 30, 40], "driven": "#12345", "clear": "white"})"));
    std::filesystem::create_directories(dir.file("sub"));
    writeText(dir.file("sub/c.z20"), "stream");
    const tamb::Bytes stream = readZendryManifest(p);
    EXPECT_EQ(std::string(stream.begin(), stream.end()), "stream");

    tamb::LayoutGraphicLcd lcd;
    ASSERT_TRUE(tamb::readGraphicLcds(p, lcd));
    EXPECT_TRUE(lcd.present);
    // The 10.9 is rounded to 11 and not cut to 10, as in the main reader.
    EXPECT_EQ(lcd.x, 11);
    EXPECT_EQ(lcd.width, 30);
    EXPECT_EQ(lcd.drivenColour, tamb::LayoutGraphicLcd{}.drivenColour); // five digits: no colour
    EXPECT_EQ(lcd.clearColour, 0xFFFFFFFFu);

    // A manifest given without a folder reads its stream from the working folder.
    const std::string here = std::filesystem::current_path().string();
    // The working folder belongs to the whole process, so it is put back right after the call,
    // before later tests or the folder's removal depend on it.
    std::filesystem::current_path(dir.path());
    const tamb::Bytes relative = readZendryManifest("game.tzk");
    std::filesystem::current_path(here);
    EXPECT_EQ(relative.size(), 6u);

    struct Bad {
        const char* name;
        std::string text;
    };
    // These manifests fail for both readers at once: the rectangle is missing, has no height or is
    // incomplete, and the stream is a missing file, an absolute name or a climbing one. The last
    // text is cut off, so neither reader gets an object.
    const Bad bad[] = {
        {"no graphicLcd", manifest(R"("components": "none.z20")")},
        {"no height", manifest(R"("graphicLcd": {"rect": [1, 2, 3, 0]}, "components": "/etc/hostname")")},
        {"three numbers", manifest(R"("graphicLcd": {"rect": [1, 2, 3]}, "components": "../c.z20")")},
        {"not JSON", "{\"graphicLcd\": {\"rect\": [1, 2, 3, 4]"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        writeText(p, c.text);
        // A fresh object per case, so a rectangle left by an earlier case cannot be mistaken for
        // one that was just read.
        tamb::LayoutGraphicLcd untouched;
        EXPECT_FALSE(tamb::readGraphicLcds(p, untouched));
        EXPECT_FALSE(untouched.present);
        EXPECT_TRUE(readZendryManifest(p).empty());
    }
}

} // namespace

namespace {

TEST(NativeLayout, HostileManifests)
{
    // Every cut of a full manifest: either it reads or it says why, never a crash.
    const std::filesystem::path layoutFolder =
        std::filesystem::path(ZENDRY_TEST_DATA_DIR).parent_path().parent_path();
    const std::string full = readText((layoutFolder / "fuzz/corpus/manifest/full.json").string());
    // Guards the loop below: with an empty or tiny sample it would run through few cuts and prove
    // nothing.
    ASSERT_GT(full.size(), 100u);
    NativeLayout n;
    QString error;
    ASSERT_TRUE(parseZendryManifest(QByteArray::fromStdString(full), "m.tzk", "/m.tzk", n, error))
        << error.toStdString();
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        // The error must be empty beforehand, or a message from an earlier cut would satisfy the
        // check.
        error.clear();
        const QByteArray text = QByteArray::fromStdString(full.substr(0, cut));
        if (!parseZendryManifest(text, "m.tzk", "/m.tzk", n, error))
            ASSERT_FALSE(error.isEmpty()) << cut;
    }
    struct Case {
        const char* name;
        std::string text;
        const char* error; // the end of the message
    };
    // Numbers far outside the int range must be handled before they are converted. An output of
    // 1e300 reads as -1, which shows in the filter message. The rectangle case gives a bad size as
    // well, because the size is checked last: its message proves that the extreme rectangles were
    // read on the way.
    const Case cases[] = {
        {"huge size", manifest("", "[1e300, 5]"), ": no layout size"},
        {"huge version", manifest(R"("version": 1e300)"),
         "the latest version is at https://zendry.org/download"},
        {"huge lamp output", manifest(R"("lamps": [{"output": 1e300, "filter": "blue"}])"),
         ": lamp -1 has filter \"blue\" (red or green)"},
        {"absurd minimum", manifest(R"("minVorn": "99999999999999999999999.9")"),
         "the latest version is at https://zendry.org/download"},
        {"deep nesting", std::string(100000, '['), ""},
        {"rectangles past the int range",
         manifest(R"("glass": {"rect": [2147483647, 5, 2147483647, -2147483648]},
                     "graphicLcd": {"rect": [1e300, 0, 1e300, 1]}, "ballUnit": {"rect": [-2147483648, 0, -5, 1]})",
                  "[-2147483648, 1]"),
         ": no layout size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(parseZendryManifest(QByteArray::fromStdString(c.text), "m.tzk", "/m.tzk", n, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.endsWith(QLatin1String(c.error))) << error.toStdString();
    }
    // Hugely large files are refused before they are read.
    TempDir dir;
    const std::string big = dir.file("big.tzk");
    // resize_file needs an existing file. The left side of the comma creates it through a
    // temporary stream, and the right side passes the path on. The size is one byte over the
    // limit, the smallest that must be refused.
    std::filesystem::resize_file((std::ofstream(big), big), kMaxManifestBytes + 1);
    EXPECT_FALSE(readZendryLayout(QString::fromStdString(big), n, error));
    EXPECT_EQ(error, QString::fromStdString(big) + QStringLiteral(": the manifest is larger than 16 MiB"));
    const std::string p = dir.file("game.tzk");
    writeText(p, manifest(R"("components": "huge.z20")"));
    // The component stream has a limit of its own. Past it the result is empty, the same as for a
    // missing file, and there is no message.
    std::filesystem::resize_file((std::ofstream(dir.file("huge.z20")), dir.file("huge.z20")),
                                 kMaxComponentStreamBytes + 1);
    EXPECT_TRUE(readZendryManifest(p).empty());
}

} // namespace

namespace {

// A rectangle whose far edge is the last int reads whole (the size form would overflow on the
// way there); one that cannot give its size back as an int reads as none. Each survives a save.
TEST(NativeLayout, RectanglesUpToTheLastInt)
{
    // QRect stores inclusive edges, so right is left + width - 1: 10 and 30 give 39. From 1, the
    // largest width ends exactly at the last int: 1 + 2147483647 - 1. From 2 it would end one
    // further, and is refused.
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        const char* rect;
        bool kept;
        int left, top, right, bottom;
    };
    // The width 38888888888888888880 is limited to the largest int before the edge is worked out.
    // For the most negative width the edge itself would fit, 5 - 2147483648 - 1 = -2147483644, but
    // right minus left is -2147483649, which is below the int range, so the size could not be
    // computed back.
    const Case cases[] = {
        {"plain", "[10, 20, 30, 40]", true, 10, 20, 39, 59},
        {"far edge the last int", "[1, 777777772, 38888888888888888880, 40]", true, 1, 777777772, kMax,
         777777811},
        {"both edges the last int", "[1, 1, 2147483647, 2147483647]", true, 1, 1, kMax, kMax},
        {"one past the last int", "[2, 0, 2147483647, 1]", false, 0, 0, 0, 0},
        {"most negative width", "[5, 0, -2147483648, 1]", false, 0, 0, 0, 0},
        {"most negative height", "[0, 5, 1, -2147483648]", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = manifest(std::string(R"("graphicLcd": {"rect": )") + c.rect + "}");
        NativeLayout n;
        QString error;
        ASSERT_TRUE(parseZendryManifest(QByteArray::fromStdString(text), "m.tzk", "/m.tzk", n, error))
            << error.toStdString();
        if (!c.kept) {
            EXPECT_TRUE(n.graphicLcdRect.isNull());
            continue;
        }
        EXPECT_EQ(n.graphicLcdRect.left(), c.left);
        EXPECT_EQ(n.graphicLcdRect.top(), c.top);
        EXPECT_EQ(n.graphicLcdRect.right(), c.right);
        EXPECT_EQ(n.graphicLcdRect.bottom(), c.bottom);
        NativeLayout back;
        // Writing turns the edges back into a size and reading turns that into edges again.
        // Comparing the two rectangles shows that neither direction overflows at the limit.
        ASSERT_TRUE(parseZendryManifest(QJsonDocument(n.toJson()).toJson(), "m.tzk", "/m.tzk", back, error));
        EXPECT_EQ(back.graphicLcdRect, n.graphicLcdRect);
    }
}

} // namespace
