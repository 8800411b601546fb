// Cabinet profile files in temporary user and base folders: every failure of the reader with its
// text, what a good file gives, the listing across both folders and the deck-path syntax.
#include "ui/cabinet/cabinetlook.h"
#include "ui/cabinet/tests/cabinetfixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

using cabinettest::CabinetFolders;
using cabinettest::profileJson;
using cabinettest::standardFrame;
using cabinettest::writeProfile;

namespace {

// Replaces the first match only. A text that is not found leaves the profile as it was; among the
// failure cases that shows up, since the untouched profile reads and EXPECT_FALSE reports it.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The first four corners are good on their own, so this fails on the count: a fifth corner is not
// simply cut off.
const std::string kFivePointTop = R"("top":[[50,20],[350,20],[350,140],[50,140],[10,10]])";

} // namespace

TEST(CabinetProfileFile, EveryFailureHasItsMessage)
{
    CabinetFolders folders;
    const QString root = folders.userRoot();
    const std::string top = "\"top\":" + cabinettest::pointsJson(cabinettest::kTopGlass);
    const std::string good = profileJson("oak", "Oak");
    // The file path the messages name is folder + "/cabinet.json"; "%f" stands for the folder.
    const struct {
        // Rows built from the good profile spoil one thing each, so the message can be traced to
        // it. Two sit at a limit: 16385 is one pixel over the longest side, and the spaces after
        // valid JSON leave only the size to object to. The row that names cabinet.json as its
        // frame points at a file that exists but holds no picture.
        const char* name;
        std::string json; // empty: no cabinet.json at all
        QImage frame;
        // A message ending in a colon and a space is only the start of the error, with the
        // parser's words after it; any other is the whole error.
        const char* message;
    } cases[] = {
        {"no file", "", standardFrame(), "cannot read %f/cabinet.json"},
        {"an array", "[1,2]", standardFrame(), "%f/cabinet.json: "},
        {"format in capitals", replaced(good, "tamb-zendry-cabinet", "TAMB-ZENDRY-CABINET"), standardFrame(),
         "%f/cabinet.json is not a cabinet profile"},
        {"no format", replaced(good, R"("format":"tamb-zendry-cabinet",)", ""), standardFrame(),
         "%f/cabinet.json is not a cabinet profile"},
        {"version 2", replaced(good, R"("version":1)", R"("version":2)"), standardFrame(),
         "%f/cabinet.json is not a cabinet profile"},
        {"version as a string", replaced(good, R"("version":1)", R"("version":"1")"), standardFrame(),
         "%f/cabinet.json is not a cabinet profile"},
        {"no version", replaced(good, R"("version":1,)", ""), standardFrame(),
         "%f/cabinet.json is not a cabinet profile"},
        {"frame missing", good, QImage(), "cannot read the cabinet frame in %f"},
        {"frame not a picture", replaced(good, "frame.png", "cabinet.json"), standardFrame(),
         "cannot read the cabinet frame in %f"},
        {"frame outside the folder", replaced(good, "frame.png", "../x/frame.png"), standardFrame(),
         "cannot read the cabinet frame in %f"},
        {"frame by absolute path", replaced(good, "frame.png", "/etc/hostname"), standardFrame(),
         "cannot read the cabinet frame in %f"},
        {"frame over 16384 a side", good, QImage(16385, 1, QImage::Format_ARGB32),
         "cannot read the cabinet frame in %f"},
        {"five top points", replaced(good, top, kFivePointTop), standardFrame(),
         "%f/cabinet.json: no top glass"},
        {"openings without top", replaced(good, R"("openings":{"top":)", R"("openings":{"side":)"),
         standardFrame(), "%f/cabinet.json: no top glass"},
        {"no viewBox", replaced(good, R"("viewBox":[400,320],)", ""), standardFrame(),
         "%f/cabinet.json: no top glass"},
        {"flat viewBox", replaced(good, "[400,320]", "[400,0]"), standardFrame(),
         "%f/cabinet.json: no top glass"},
        // A number past the double range is the parser's error: no infinity reaches the glass.
        {"infinite corner", replaced(good, "[[50.000000,20.000000]", "[[1e999,20]"), standardFrame(),
         "%f/cabinet.json: "},
        {"frame a pixel wider", replaced(good, "[400,320]", "[401,320]"), standardFrame(),
         "%f/cabinet.json: the frame is not the viewBox size"},
        {"over 1 MiB", good + std::string(1 << 20, ' '), standardFrame(),
         "%f/cabinet.json: larger than 1 MiB"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // case0, case1 and so on: each row has its own folder, so no file of an earlier row can
        // stand in for one that is missing.
        const QString id = QStringLiteral("case%1").arg(n++);
        const QString folder = writeProfile(root, id, c.json, c.frame);
        if (c.json.empty())
            QFile::remove(folder + QStringLiteral("/cabinet.json"));
        CabinetProfile out;
        // Stands for an earlier read. A reader that returned early without resetting its output
        // would leave this label in place.
        out.label = QStringLiteral("from before");
        QString error;
        EXPECT_FALSE(readCabinetProfile(folder, out, error));
        EXPECT_FALSE(out.valid);
        EXPECT_NE(out.label, QStringLiteral("from before")) << "the profile starts afresh";
        const QString expected = QString::fromLatin1(c.message).replace(QStringLiteral("%f"), folder);
        if (expected.endsWith(QStringLiteral(": "))) {
            EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
            EXPECT_GT(error.size(), expected.size()) << "the parser's own text follows";
        } else {
            EXPECT_EQ(error.toStdString(), expected.toStdString());
        }
    }
    // A file that is no JSON at all gives the parser's text after the path.
    const QString folder = writeProfile(root, QStringLiteral("garbled"), "{ not json", standardFrame());
    CabinetProfile out;
    QString error;
    EXPECT_FALSE(readCabinetProfile(folder, out, error));
    EXPECT_TRUE(error.startsWith(folder + QStringLiteral("/cabinet.json: "))) << error.toStdString();
    EXPECT_GT(error.size(), folder.size() + 14);
}

TEST(CabinetProfileFile, AGoodFileFillsEveryField)
{
    CabinetFolders folders;
    const std::string more = R"(,"coin":"coin.png","deckPath":"M40,280L360,280L360,310L40,310Z")";
    const QString folder = writeProfile(folders.userRoot(), QStringLiteral("oak"),
                                        profileJson("oak-id", "Oak upright", more), standardFrame());
    // Saved after writeProfile, which makes the folder, and before the read, which loads the
    // picture.
    QImage coin(30, 60, QImage::Format_ARGB32);
    coin.fill(Qt::yellow);
    ASSERT_TRUE(coin.save(folder + QStringLiteral("/coin.png")));
    CabinetProfile p;
    QString error;
    ASSERT_TRUE(readCabinetProfile(folder, p, error)) << error.toStdString();
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.id, QStringLiteral("oak-id")) << "the file's id, not the folder's name";
    EXPECT_EQ(p.label, QStringLiteral("Oak upright"));
    EXPECT_EQ(p.folder, folder);
    EXPECT_EQ(p.viewBox, QSizeF(400, 320));
    // A PNG does not load in the premultiplied format, so the reader has to convert the picture.
    EXPECT_EQ(p.frame.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(p.frame.size(), QSize(400, 320));
    EXPECT_EQ(p.coin.size(), QSize(30, 60));
    EXPECT_EQ(p.colour, QColor(160, 60, 90));
    EXPECT_EQ(p.top, cabinettest::kTopGlass);
    EXPECT_EQ(p.lower, cabinettest::kLowerGlass);
    EXPECT_EQ(p.deck, cabinettest::kDeck);
    EXPECT_EQ(p.topOpening, cabinettest::kTopGlass);
    EXPECT_EQ(p.lowerOpening, cabinettest::kLowerGlass);
    // One move, three lines and the line back to the start that closing adds: 1 + 3 + 1 = 5.
    EXPECT_EQ(p.deckPath.elementCount(), 5);

    // Copies share; a move leaves the source as a new profile.
    const CabinetProfile copy = p;
    // constBits does not detach as bits would, so equal addresses mean one shared pixel buffer.
    EXPECT_EQ(copy.frame.constBits(), p.frame.constBits());
    const CabinetProfile moved = std::move(p);
    EXPECT_TRUE(moved.valid);
    // A defaulted move would only copy plain members such as valid and viewBox, so the type has to
    // reset its source for these checks to hold.
    EXPECT_FALSE(p.valid); // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_TRUE(p.frame.isNull());
    EXPECT_TRUE(p.top.isEmpty());
    EXPECT_TRUE(p.viewBox.isEmpty());
}

TEST(CabinetProfileFile, OptionalPartsMissingOrOdd)
{
    CabinetFolders folders;
    const QString root = folders.userRoot();
    const std::string good = profileJson("oak", "Oak");
    // Writes a profile, reads it and returns the result, so that the caller's ASSERT can stop the
    // test. The calls share one folder and the profile p, so they rely on the reader clearing what
    // the call before left in p. No coin.png is written to that folder.
    const auto readBack = [&](const std::string& json, const QImage& frame, CabinetProfile& p) {
        const QString folder = writeProfile(root, QStringLiteral("odd"), json, frame);
        QString error;
        const bool ok = readCabinetProfile(folder, p, error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    };
    CabinetProfile p;
    // A coin named but not there reads, without a coin.
    ASSERT_TRUE(readBack(profileJson("oak", "Oak", R"(,"coin":"coin.png")"), standardFrame(), p));
    EXPECT_TRUE(p.coin.isNull());
    // A coin outside the folder is not read either.
    ASSERT_TRUE(readBack(profileJson("oak", "Oak", R"(,"coin":"../oak/coin.png")"), standardFrame(), p));
    EXPECT_TRUE(p.coin.isNull());
    // No label and no id: both empty.
    ASSERT_TRUE(readBack(replaced(replaced(good, R"(,"label":"Oak")", ""), R"(,"id":"oak")", ""),
                         standardFrame(), p));
    EXPECT_TRUE(p.label.isEmpty());
    EXPECT_TRUE(p.id.isEmpty());
    // [800.4, 600.6] is 800 x 601 pixels.
    const std::string wide = replaced(good, "[400,320]", "[800.4,600.6]");
    ASSERT_TRUE(readBack(wide, QImage(800, 601, QImage::Format_ARGB32), p));
    EXPECT_EQ(p.viewBox, QSizeF(800.4, 600.6));
    // Cutting the fractions off would give 800x600 and rounding up 801x601. Both are refused, so
    // only rounding to the nearest pixel passes.
    for (const QSize other : {QSize(800, 600), QSize(801, 601)}) {
        SCOPED_TRACE(other.width() * 10000 + other.height());
        const QString folder =
            writeProfile(root, QStringLiteral("wide"), wide, QImage(other, QImage::Format_ARGB32));
        QString error;
        EXPECT_FALSE(readCabinetProfile(folder, p, error));
        EXPECT_TRUE(error.endsWith(QStringLiteral(": the frame is not the viewBox size")))
            << error.toStdString();
    }
    // Point entries that are not pairs are skipped; an element that is no number reads as 0.
    ASSERT_TRUE(
        readBack(profileJson("oak", "Oak", R"(,"deck":[[1,2],[3],"x",[4,5,6],["a",7],[8,9],[10,11]])"),
                 standardFrame(), p));
    // [3], "x" and [4,5,6] are dropped and the later points move up, with no placeholder left
    // between them, while ["a",7] stays as (0,7).
    EXPECT_EQ(p.deck, QPolygonF(QList<QPointF>{{1, 2}, {0, 7}, {8, 9}, {10, 11}}));
    // Colours: the hexadecimal forms and SVG names read; anything else is an invalid colour.
    const struct {
        // Eight digits carry the alpha first: 80 is 128, then a0, 3c and 5a are 160, 60 and 90.
        // Nine and twelve digits give three or four to a channel, so fff and ffff both mean full
        // red. Five digits fit no form.
        const char* text;
        QColor colour;
    } colours[] = {
        {"#a03c5a", QColor(160, 60, 90)},
        {"#fff", QColor(255, 255, 255)},
        {"#80a03c5a", QColor(160, 60, 90, 128)},
        {"#fff000000", QColor(255, 0, 0)},
        {"#ffff00000000", QColor(255, 0, 0)},
        {"saddlebrown", QColor(139, 69, 19)},
        {"#12345", QColor()},
        {"wood", QColor()},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.text);
        // The read succeeds even when the colour does not: a bad colour leaves the profile usable,
        // and whoever uses it has to ask isValid.
        ASSERT_TRUE(readBack(replaced(good, "#a03c5a", c.text), standardFrame(), p));
        EXPECT_EQ(p.colour.isValid(), c.colour.isValid());
        if (c.colour.isValid())
            EXPECT_EQ(p.colour.rgba(), c.colour.rgba());
    }
    ASSERT_TRUE(readBack(replaced(good, R"("colour":"#a03c5a",)", R"("colour":7,)"), standardFrame(), p));
    EXPECT_FALSE(p.colour.isValid()) << "a colour that is no text";
}

TEST(CabinetProfileFile, ListedFromBothFoldersByLabel)
{
    CabinetFolders folders;
    const QString user = folders.userRoot(), base = folders.baseRoot();
    const QImage frame = standardFrame();
    const std::string good = profileJson("x", "x");
    writeProfile(user, QStringLiteral("oak"), profileJson("oak", "Zebra oak"), frame);
    writeProfile(user, QStringLiteral("shared"), profileJson("shared", "Mine"), frame);
    // The listing is more lenient than the reader: v2 and vstr appear in it although
    // readCabinetProfile refuses their versions. The format text still counts, so caps is left
    // out.
    writeProfile(user, QStringLiteral("v2"),
                 replaced(profileJson("v2", "Version two"), R"("version":1)", R"("version":2)"));
    writeProfile(user, QStringLiteral("vstr"),
                 replaced(profileJson("vstr", "Version text"), R"("version":1)", R"("version":"1")"));
    writeProfile(user, QStringLiteral("caps"),
                 replaced(profileJson("caps", "Capitals"), "tamb-zendry-cabinet", "TAMB-ZENDRY-CABINET"),
                 frame);
    // The file's id is x and its label is gone; the row shows the folder's name for both. A label
    // that is no text, as in Numbered, is treated like a missing one.
    writeProfile(user, QStringLiteral("Bare"), replaced(good, R"(,"label":"x")", ""), frame);
    writeProfile(user, QStringLiteral("Numbered"), replaced(good, R"("label":"x")", R"("label":3)"), frame);
    // Has the same folder name as one of the user's profiles, so it stays out of the list and Mine
    // is shown instead of Installed.
    writeProfile(base, QStringLiteral("shared"), profileJson("shared", "Installed"), frame);
    writeProfile(base, QStringLiteral("pine"), profileJson("pine", "Ash pine"), frame);
    // The first of three things the listing passes over: a file that is no JSON, a folder without
    // cabinet.json and a plain file among the folders.
    writeProfile(base, QStringLiteral("broken"), "{ not json", frame);
    QDir().mkpath(base + QStringLiteral("/empty"));
    QFile loose(base + QStringLiteral("/loose"));
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();

    const std::vector<CabinetEntry> rows = listCabinetProfiles();
    std::vector<std::pair<QString, QString>> got;
    for (const CabinetEntry& r : rows)
        got.emplace_back(r.id, r.label);
    // Sorted by label across both folders, not folder by folder: pine from the base folder comes
    // first as Ash pine, and the user's oak last as Zebra oak.
    const std::vector<std::pair<QString, QString>> expected = {
        {"pine", "Ash pine"},     {"Bare", "Bare"},      {"shared", "Mine"},   {"Numbered", "Numbered"},
        {"vstr", "Version text"}, {"v2", "Version two"}, {"oak", "Zebra oak"},
    };
    EXPECT_EQ(got, expected);

    // The user's copy is the one found, and read.
    EXPECT_EQ(findCabinetFolder(QStringLiteral("shared")), user + QStringLiteral("/shared"));
    EXPECT_EQ(findCabinetFolder(QStringLiteral("pine")), base + QStringLiteral("/pine"));
    CabinetProfile p;
    QString error;
    ASSERT_TRUE(readCabinetProfile(findCabinetFolder(QStringLiteral("shared")), p, error))
        << error.toStdString();
    EXPECT_EQ(p.label, QStringLiteral("Mine"));
    EXPECT_TRUE(findCabinetFolder(QStringLiteral("empty")).isEmpty()) << "a folder without cabinet.json";
    // An id that is no plain folder name finds nothing, wherever it points.
    writeProfile(user + QStringLiteral("/oak"), QStringLiteral("inner"), good, frame);
    // oak/inner holds a real profile, so it is refused for the form of its name and not for want
    // of a file.
    for (const char* id : {"", ".", "..", "../cabinets/oak", "oak/inner", "oak\\inner", "c:oak", "/tmp"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(findCabinetFolder(QString::fromLatin1(id)).isEmpty());
    }
}

TEST(CabinetProfileFile, FoldersInOrderEachOnce)
{
    CabinetFolders folders;
    EXPECT_EQ(userCabinetsFolder(), folders.userRoot());
    // The order is also the priority: the user's folder comes first, which fits shared being found
    // there and not in the base folder.
    EXPECT_EQ(cabinetFolders(), (QStringList{folders.userRoot(), folders.baseRoot()}));
    // A base folder that is the user data folder is searched once.
    vorn::setBaseFolder(folders.user.path());
    // User and base now lead to the same cabinets folder, so one entry is left and the fixture's
    // own base root is out of the search.
    EXPECT_EQ(cabinetFolders(), QStringList{folders.userRoot()});
    writeProfile(folders.userRoot(), QStringLiteral("oak"), profileJson("oak", "Oak"), standardFrame());
    EXPECT_EQ(listCabinetProfiles().size(), 1u);
}

namespace {

// QPainterPath has no constructor that takes a list of elements, so a function builds the path and
// each table row stays a single expression.
QPainterPath pathOf(const std::function<void(QPainterPath&)>& build)
{
    QPainterPath p;
    build(p);
    return p;
}

} // namespace

TEST(CabinetProfileFile, DeckPathSyntax)
{
    const struct {
        // There are no exponents, so 1e5 is 1 and 5, and a second decimal point or a sign starts a
        // new number: -1.5.5+2 is -1.5, 0.5 and 2. Numbers too few for a command are dropped, as
        // the 9 after two full q curves, and so are those before the first command or after Z. A
        // second pair after M is skipped, where SVG would draw a line to it.
        const char* text;
        QPainterPath path;
    } cases[] = {
        {"M 1 2 3 4 L 5 6", pathOf([](QPainterPath& p) { p.moveTo(1, 2), p.lineTo(5, 6); })},
        {"m1,2l3,4z", pathOf([](QPainterPath& p) { p.moveTo(1, 2), p.lineTo(3, 4), p.closeSubpath(); })},
        {"M1e5L3 4", pathOf([](QPainterPath& p) { p.moveTo(1, 5), p.lineTo(3, 4); })},
        {"7 8 M1 2 L3 4", pathOf([](QPainterPath& p) { p.moveTo(1, 2), p.lineTo(3, 4); })},
        {"M1 2L3 4Z 7 8", pathOf([](QPainterPath& p) { p.moveTo(1, 2), p.lineTo(3, 4), p.closeSubpath(); })},
        {"M0 0L1 2 3", pathOf([](QPainterPath& p) { p.moveTo(0, 0), p.lineTo(1, 2); })},
        {"M0 0q1 2 3 4 5 6 7 8 9",
         pathOf([](QPainterPath& p) { p.moveTo(0, 0), p.quadTo(1, 2, 3, 4), p.quadTo(5, 6, 7, 8); })},
        {"M-1.5.5+2", pathOf([](QPainterPath& p) { p.moveTo(-1.5, 0.5); })},
        {"M10.0,20.0L90.0,20.0L90.0,40.0L10.0,40.0Z", pathOf([](QPainterPath& p) {
             p.moveTo(10, 20), p.lineTo(90, 20), p.lineTo(90, 40), p.lineTo(10, 40), p.closeSubpath();
         })},
        {"", QPainterPath()},
        {"M5", QPainterPath()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QPainterPath got = parseDeckPath(QString::fromLatin1(c.text));
        // Has to stop the test here, since the loop indexes both paths by the count of one.
        // QPainterPath stores quadTo as a cubic curve of three elements, so the q row has 1 + 3 +
        // 3 = 7.
        ASSERT_EQ(got.elementCount(), c.path.elementCount());
        for (int i = 0; i < got.elementCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got.elementAt(i).type, c.path.elementAt(i).type);
            EXPECT_DOUBLE_EQ(got.elementAt(i).x, c.path.elementAt(i).x);
            EXPECT_DOUBLE_EQ(got.elementAt(i).y, c.path.elementAt(i).y);
        }
    }
    // Lower case means the same as upper case here. In SVG a small l is relative, so l3,4 after
    // m1,2 would end at (4,6); this parser ends at (3,4).
    EXPECT_EQ(parseDeckPath(QStringLiteral("m1,2l3,4z")), parseDeckPath(QStringLiteral("M1,2L3,4Z")));
}
