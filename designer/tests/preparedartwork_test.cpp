// Prepared artwork packages: the manifest and catalog checks, the pictures, the catalog's
// openings, reels, buttons and surfaces, names that would leave the package's folder, and the
// one entry point that tells a glass pair from a package.
#include "artworkfixture.h"
#include "designer/glassartwork.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kPackageW = 40, kPackageH = 30;

// A whole package in its own folder; each part can be changed before writing.
struct Package {
    // Stays ahead of folder: members are initialised in the order they are declared, and folder is
    // built from dir.path().
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    QJsonObject manifest{{QStringLiteral("schema"), QStringLiteral("tamb-prepared-assets")},
                         {QStringLiteral("files"),
                          QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("game-art.png")}},
                                     QJsonObject{{QStringLiteral("path"), QStringLiteral("game-off.png")}}}}};
    QJsonObject catalog{{QStringLiteral("version"), 1}};
    // File name to picture size. The manifest lists only the art and off pictures; the other three
    // are looked for by fixed names, so a test takes one away by erasing it here and leaves the
    // manifest alone.
    std::map<QString, QSize> pictures{{QStringLiteral("game-art.png"), {kPackageW, kPackageH}},
                                      {QStringLiteral("game-off.png"), {kPackageW, kPackageH}},
                                      {QStringLiteral("openings.png"), {kPackageW, kPackageH}},
                                      {QStringLiteral("transmission.png"), {kPackageW, kPackageH}},
                                      {QStringLiteral("blackout.png"), {kPackageW, kPackageH}}};

    // ASSERT_TRUE needs a function returning void. A failure leaves this function only, so read()
    // still goes on and the test then fails a second time on what it reads.
    void writeText(const QString& name, const QByteArray& text) const
    {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Writes the package as its fields stand now, then reads it back. Files from an earlier call
    // are overwritten but not removed, so a picture erased from the map after a first read would
    // still be found on disk. Make every change before the first call.
    GlassArtwork read()
    {
        writeText(QStringLiteral("prepared-assets.json"), QJsonDocument(manifest).toJson());
        writeText(QStringLiteral("catalog.json"), QJsonDocument(catalog).toJson());
        for (const auto& [name, size] : pictures) {
            QImage p(size, QImage::Format_ARGB32);
            // One flat colour will do: these tests look at sizes, formats and paths, not at
            // pixels.
            p.fill(0xFF204060u);
            EXPECT_TRUE(p.save(folder + QLatin1Char('/') + name));
        }
        return readPreparedArtwork(folder);
    }
};

// Four JSON numbers, whose meaning depends on the key they are stored under. As bounds they are
// two corners, both included: 1, 2, 11, 22 runs from (1, 2) to (11, 22). As a crop or nativeCutout
// they are x, y, width and height: 1, 2, 30, 10 is 30 wide and 10 high.
QJsonArray four(int a, int b, int c, int d)
{
    return QJsonArray{a, b, c, d};
}

} // namespace

TEST(PreparedArtwork, AWholePackageIsRead)
{
    Package p;
    const GlassArtwork art = p.read();
    ASSERT_TRUE(art.ok) << art.error.toStdString();
    EXPECT_TRUE(art.error.isEmpty());
    EXPECT_EQ(art.folder, p.folder);
    // The default catalog gives no width or height, so both come from the art picture.
    EXPECT_EQ(art.width, kPackageW);
    EXPECT_EQ(art.height, kPackageH);
    EXPECT_EQ(art.artPath, p.folder + QStringLiteral("/game-art.png"));
    EXPECT_EQ(art.transmissionPath, p.folder + QStringLiteral("/transmission.png"));
    // All five pictures must come out in one pixel format, whatever format the PNG reader produced
    // for them.
    for (const QImage* i : {&art.art, &art.off, &art.openings, &art.transmission, &art.blackout})
        EXPECT_EQ(i->format(), QImage::Format_RGBA8888);
    // derived and the two work images belong to artwork made from a glass pair. A package brings
    // its pictures ready made, so these stay unset.
    EXPECT_FALSE(art.derived);
    EXPECT_TRUE(art.workGlass.isNull());
    EXPECT_TRUE(art.workLastBlack.isNull());
}

TEST(PreparedArtwork, ManifestAndPictureFaultsStopTheReading)
{
    struct Case {
        const char* name;
        std::function<void(Package&)> change;
        // The message, with %1 for the package folder.
        QString error;
    };
    // Each case puts one fault into an otherwise good package, so the message can only be about
    // that fault. The first three show that the schema is compared as a whole and by exact letter
    // case: neither a longer name that starts the same nor other capitals will pass.
    const Case cases[] = {
        {"schema with a suffix",
         [](Package& p) { p.manifest[QStringLiteral("schema")] = QStringLiteral("tamb-prepared-assets-2"); },
         QStringLiteral("not a prepared artwork package")},
        {"schema in other letters",
         [](Package& p) { p.manifest[QStringLiteral("schema")] = QStringLiteral("TAMB-Prepared-Assets"); },
         QStringLiteral("not a prepared artwork package")},
        {"no schema", [](Package& p) { p.manifest.remove(QStringLiteral("schema")); },
         QStringLiteral("not a prepared artwork package")},
        {"only x-ART.png",
         [](Package& p) {
             // The ending that marks the art picture is case-sensitive. The error is about missing
             // art, not about a missing x-ART.png, which shows that the entry was passed over by
             // name before any file was opened.
             p.manifest[QStringLiteral("files")] =
                 QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("x-ART.png")}},
                            QJsonObject{{QStringLiteral("path"), QStringLiteral("game-off.png")}}};
         },
         QStringLiteral("missing glass art")},
        {"art leaving the folder",
         [](Package& p) {
             // This name has the right ending, so it is chosen as the art, and then refused
             // because it leads out of the folder. The message repeats the name as the manifest
             // has it, not a resolved path.
             p.manifest[QStringLiteral("files")] =
                 QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("../game-art.png")}},
                            QJsonObject{{QStringLiteral("path"), QStringLiteral("game-off.png")}}};
         },
         QStringLiteral("missing ../game-art.png")},
        {"no blackout picture", [](Package& p) { p.pictures.erase(QStringLiteral("blackout.png")); },
         QStringLiteral("missing blackout.png")},
        {"openings one pixel narrower",
         [](Package& p) { p.pictures[QStringLiteral("openings.png")] = QSize(kPackageW - 1, kPackageH); },
         QStringLiteral("the package's images differ in size")},
        {"empty catalog", [](Package& p) { p.catalog = QJsonObject(); },
         QStringLiteral("%1/catalog.json: the file holds no keys")},
        {"empty manifest", [](Package& p) { p.manifest = QJsonObject(); },
         QStringLiteral("%1/prepared-assets.json: the file holds no keys")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new package, in its own folder, for each case: no changed field or left-over file
        // reaches the next one.
        Package p;
        c.change(p);
        const GlassArtwork art = p.read();
        EXPECT_FALSE(art.ok);
        // arg() is called only when there is a %1 to fill, because Qt prints a warning for a
        // string without a place marker.
        EXPECT_EQ(art.error, c.error.contains(QLatin1String("%1")) ? c.error.arg(p.folder) : c.error);
    }
}

TEST(PreparedArtwork, UnreadableJsonNamesItsFile)
{
    Package p;
    const QString manifest = p.folder + QStringLiteral("/prepared-assets.json");
    // Calls the reader directly, since Package::read() would write the manifest first. The folder
    // exists but is still empty.
    GlassArtwork art = readPreparedArtwork(p.folder);
    EXPECT_FALSE(art.ok);
    EXPECT_EQ(art.error, QStringLiteral("cannot read ") + manifest);

    // Cut off after the colon, so the parser itself fails. The test fixes the start of the
    // message, the path and ": ", but leaves the parser's wording open.
    p.writeText(QStringLiteral("prepared-assets.json"), "{ \"schema\": ");
    art = readPreparedArtwork(p.folder);
    EXPECT_FALSE(art.ok);
    EXPECT_TRUE(art.error.startsWith(manifest + QStringLiteral(": "))) << art.error.toStdString();
    // The 2 stands for the ": " after the path, so at least one character of explanation must
    // follow it.
    EXPECT_GT(art.error.size(), manifest.size() + 2);

    // Well-formed JSON, but an array at the top instead of an object. That counts as an error too:
    // readJsonObject returns an empty object and fills in error, in the same path-first form.
    p.writeText(QStringLiteral("prepared-assets.json"), "[1, 2]");
    QString error;
    EXPECT_TRUE(readJsonObject(manifest, error).isEmpty());
    EXPECT_TRUE(error.startsWith(manifest + QStringLiteral(": "))) << error.toStdString();
}

TEST(PreparedArtwork, TheFirstArtAndOffPicturesListedAreUsed)
{
    Package p;
    // The order of this list decides: the first name with each ending wins. game-art.png is still
    // written to the folder but is no longer listed, so the result also shows that names come from
    // the manifest and not from a search of the folder.
    p.manifest[QStringLiteral("files")] =
        QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("a-art.png")}},
                   QJsonObject{{QStringLiteral("path"), QStringLiteral("b-art.png")}},
                   QJsonObject{{QStringLiteral("path"), QStringLiteral("a-off.png")}}};
    p.pictures[QStringLiteral("a-art.png")] = {kPackageW, kPackageH};
    p.pictures[QStringLiteral("a-off.png")] = {kPackageW, kPackageH};
    // b-art.png is of another size: read, it would fail the size check.
    p.pictures[QStringLiteral("b-art.png")] = {kPackageW + 5, kPackageH};
    const GlassArtwork art = p.read();
    ASSERT_TRUE(art.ok) << art.error.toStdString();
    EXPECT_EQ(art.artPath, p.folder + QStringLiteral("/a-art.png"));
}

TEST(PreparedArtwork, CatalogSizesFallBackToTheArt)
{
    struct Case {
        const char* name;
        QJsonValue width;
        int expected;
    };
    // Only a whole number above zero counts as a size. A fraction, a number held as text, zero and
    // a negative all give the art's own 40, just as a missing key does, and none of them is an
    // error. The 640 is taken although the picture is 40 wide, so the catalog's size need not
    // match the pixels.
    const Case cases[] = {
        {"absent", QJsonValue(QJsonValue::Undefined), kPackageW},
        {"12.5", 12.5, kPackageW},
        {"text", QStringLiteral("640"), kPackageW},
        {"zero", 0, kPackageW},
        {"negative", -5, kPackageW},
        {"640", 640, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Package p;
        if (!c.width.isUndefined())
            p.catalog[QStringLiteral("width")] = c.width;
        // The height stays valid in every case: a bad width must not make the reader drop the
        // height along with it.
        p.catalog[QStringLiteral("height")] = 480;
        const GlassArtwork art = p.read();
        ASSERT_TRUE(art.ok) << art.error.toStdString();
        EXPECT_EQ(art.width, c.expected);
        EXPECT_EQ(art.height, 480);
    }
}

TEST(PreparedArtwork, OnlyWholeOpeningsAreTaken)
{
    Package p;
    // An undefined index leaves the key out altogether, which is how the "no index" case is made.
    auto opening = [](const QJsonValue& index, const QJsonValue& bounds, const char* id) {
        QJsonObject o{{QStringLiteral("bounds"), bounds}, {QStringLiteral("id"), QString::fromLatin1(id)}};
        if (!index.isUndefined())
            o[QStringLiteral("index")] = index;
        return o;
    };
    // Of these eight entries two survive. Five are dropped without an error: index 0, index -1, no
    // index, three bounds instead of four, and a left edge of 9 beyond a right edge of 5. The two
    // with index 5 share one key in the map, where the later replaces the earlier. That leaves 5
    // and 7.
    p.catalog[QStringLiteral("openings")] = QJsonArray{
        opening(0, four(1, 1, 5, 5), "zero"),
        opening(-1, four(1, 1, 5, 5), "negative"),
        opening(QJsonValue(QJsonValue::Undefined), four(1, 1, 5, 5), "no index"),
        opening(2, QJsonArray{1, 1, 5}, "three bounds"),
        opening(3, four(9, 1, 5, 5), "x1 above x2"),
        opening(5, four(1, 1, 5, 5), "first five"),
        opening(5, four(2, 3, 8, 9), "second five"),
        opening(7, four(4, 4, 4, 4), "one pixel"),
    };
    const GlassArtwork art = p.read();
    ASSERT_TRUE(art.ok) << art.error.toStdString();
    ASSERT_EQ(art.openingMap.size(), 2u);
    EXPECT_EQ(art.openingMap.at(5).id, QStringLiteral("second five"));
    // Both corners belong to the opening, so 2, 3, 8, 9 is 7 by 7 pixels, not 6 by 6.
    EXPECT_EQ(art.openingMap.at(5).bounds, QRect(QPoint(2, 3), QPoint(8, 9)));
    EXPECT_EQ(art.openingMap.at(5).index, 5);
    // For the same reason equal corners make an opening of one pixel, not an empty one.
    EXPECT_EQ(art.openingMap.at(7).bounds, QRect(4, 4, 1, 1));
}

TEST(PreparedArtwork, ReelsButtonsAndSurfacesComeFromTheCatalog)
{
    Package p;
    // Unlike openings, incomplete reels are kept. r2 has only two bounds and r3 names a band
    // outside the package; each loses just the faulty part and keeps its place, so the list still
    // has three entries. Of r1's two bands the first is used.
    p.catalog[QStringLiteral("reels")] = QJsonObject{
        {QStringLiteral("entries"),
         QJsonArray{
             QJsonObject{{QStringLiteral("id"), QStringLiteral("r1")},
                         {QStringLiteral("title"), QStringLiteral("Reel 1")},
                         {QStringLiteral("bounds"), four(1, 2, 11, 22)},
                         {QStringLiteral("stops"), 20},
                         {QStringLiteral("bands"),
                          QJsonArray{QJsonObject{{QStringLiteral("asset"), QStringLiteral("bands/r1.png")}},
                                     QJsonObject{{QStringLiteral("asset"), QStringLiteral("other.png")}}}}},
             QJsonObject{{QStringLiteral("id"), QStringLiteral("r2")},
                         {QStringLiteral("bounds"), QJsonArray{1, 2}}},
             QJsonObject{
                 {QStringLiteral("id"), QStringLiteral("r3")},
                 {QStringLiteral("bands"),
                  QJsonArray{QJsonObject{{QStringLiteral("asset"), QStringLiteral("../../etc/passwd")}}}}},
         }}};
    // Builds one control entry. With an undefined index the tambIndex key is left out, not stored
    // as null.
    auto control = [](const char* kind, const char* id, const QJsonValue& index) {
        QJsonObject o{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                      {QStringLiteral("id"), QString::fromLatin1(id)}};
        if (!index.isUndefined())
            o[QStringLiteral("tambIndex")] = index;
        return o;
    };
    QJsonObject decal = control("button", "decal", 3);
    decal[QStringLiteral("title")] = QStringLiteral("Hold 1");
    decal[QStringLiteral("decals")] =
        QJsonArray{QJsonObject{{QStringLiteral("asset"), QStringLiteral("hold1.png")}}};
    // Seven controls go in and five come out: kind must be exactly "button", so "Button" and
    // "lamp" are passed over. The five keep their catalog order, which the checks by position
    // below rely on.
    p.catalog[QStringLiteral("controls")] = QJsonObject{
        {QStringLiteral("entries"),
         QJsonArray{control("Button", "capital", 1), control("button", "text seven", QStringLiteral("7")),
                    control("button", "seven", 7),
                    control("button", "none", QJsonValue(QJsonValue::Undefined)),
                    control("button", "fraction", 2.5), control("lamp", "lamp", 4), decal}}};
    // Surfaces are picked by id. "top" and "lower" fill the two crops, "side" goes to neither, and
    // of the two "lower" entries the later one counts, giving y 14 and height 6 instead of 12 and
    // 8. Cabinets work the other way round: the first entry supplies the id and the coin cutout,
    // and the second is not used.
    p.catalog[QStringLiteral("presentation")] = QJsonObject{
        {QStringLiteral("surfaces"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("top")},
                                                            {QStringLiteral("crop"), four(1, 2, 30, 10)}},
                                                QJsonObject{{QStringLiteral("id"), QStringLiteral("side")},
                                                            {QStringLiteral("crop"), four(9, 9, 9, 9)}},
                                                QJsonObject{{QStringLiteral("id"), QStringLiteral("lower")},
                                                            {QStringLiteral("crop"), four(0, 12, 40, 8)}},
                                                QJsonObject{{QStringLiteral("id"), QStringLiteral("lower")},
                                                            {QStringLiteral("crop"), four(0, 14, 40, 6)}}}},
        {QStringLiteral("cabinets"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("genesis")},
                                {QStringLiteral("coinMech"),
                                 QJsonObject{{QStringLiteral("nativeCutout"), four(30, 2, 6, 8)}}}},
                    QJsonObject{{QStringLiteral("id"), QStringLiteral("second")}}}}};
    const GlassArtwork art = p.read();
    ASSERT_TRUE(art.ok) << art.error.toStdString();

    // ASSERT, because the lines below index into the list and would run past its end if it were
    // shorter.
    ASSERT_EQ(art.reels.size(), 3u);
    EXPECT_EQ(art.reels[0].id, QStringLiteral("r1"));
    EXPECT_EQ(art.reels[0].title, QStringLiteral("Reel 1"));
    EXPECT_EQ(art.reels[0].bounds, QRect(QPoint(1, 2), QPoint(11, 22)));
    EXPECT_EQ(art.reels[0].stops, 20);
    EXPECT_EQ(art.reels[0].bandAsset, p.folder + QStringLiteral("/bands/r1.png"));
    EXPECT_TRUE(art.reels[1].bounds.isNull());
    EXPECT_TRUE(art.reels[1].bandAsset.isEmpty());
    EXPECT_TRUE(art.reels[2].bandAsset.isEmpty()) << "an asset outside the package is skipped";

    ASSERT_EQ(art.buttons.size(), 5u);
    // Expected index for each button kept. A missing index and the text "7" both give -1, but 2.5
    // gives 0, so a 0 here does not mean that the catalog said 0.
    const std::pair<const char*, int> buttons[] = {
        {"text seven", -1}, {"seven", 7}, {"none", -1}, {"fraction", 0}, {"decal", 3}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(buttons[i].first);
        EXPECT_EQ(art.buttons[i].id, QString::fromLatin1(buttons[i].first));
        EXPECT_EQ(art.buttons[i].tambIndex, buttons[i].second);
    }
    EXPECT_EQ(art.buttons[4].title, QStringLiteral("Hold 1"));
    EXPECT_EQ(art.buttons[4].decalAsset, p.folder + QStringLiteral("/hold1.png"));
    EXPECT_TRUE(art.buttons[0].decalAsset.isEmpty());

    EXPECT_EQ(art.topCrop, QRect(1, 2, 30, 10));
    EXPECT_EQ(art.lowerCrop, QRect(0, 14, 40, 6));
    EXPECT_EQ(art.cabinetId, QStringLiteral("genesis"));
    EXPECT_EQ(art.coinCutout, QRect(30, 2, 6, 8));
}

TEST(PreparedArtwork, LoadGlassArtworkTellsAPairFromAPackage)
{
    testsupport::TempDir dir;
    const QString glass = artworktest::save(artworktest::filled(12, 8, 0xFF808080u), dir, "glass.png");
    const QString lastBlack =
        artworktest::save(artworktest::filled(12, 8, 0xFF000000u, QImage::Format_RGB32), dir, "lb.png");
    // A glass pair is passed as one string, the two picture paths joined by a bar.
    const GlassArtwork pair = loadGlassArtwork(glass + QLatin1Char('|') + lastBlack);
    ASSERT_TRUE(pair.ok) << pair.error.toStdString();
    EXPECT_TRUE(pair.derived);
    // In a pair the second picture also serves as the transmission picture, so its path is
    // reported here.
    EXPECT_EQ(pair.transmissionPath, lastBlack);

    // A bar first: the whole text names a package folder.
    const QString odd = QLatin1Char('|') + QString::fromStdString(dir.path());
    const GlassArtwork package = loadGlassArtwork(odd);
    EXPECT_FALSE(package.ok);
    EXPECT_FALSE(package.derived);
    // The bar stays part of the folder name, and so of the error below, because the text was not
    // split.
    EXPECT_EQ(package.folder, odd);
    EXPECT_EQ(package.error, QStringLiteral("cannot read ") + odd + QStringLiteral("/prepared-assets.json"));

    Package good;
    // The comma runs read() first, only for the files it writes; its result is thrown away.
    // loadGlassArtwork then opens the finished folder by its plain path.
    const GlassArtwork read = (good.read(), loadGlassArtwork(good.folder));
    EXPECT_TRUE(read.ok) << read.error.toStdString();
}

TEST(PreparedArtwork, NamesMustStayInsideTheFolder)
{
    const QString folder = QStringLiteral("/pkg/game");
    struct Case {
        const char* name;
        const char* inside;
    };
    // The test creates no such folder, so the answers rest on the path text. "sub/../art.png"
    // passes because it ends up inside once resolved. "../game2/art.png" resolves to
    // /pkg/game2/art.png, which also begins with /pkg/game: comparing the start of the text is not
    // enough, the match must end at a folder boundary. Absolute paths, drive paths and an empty
    // name are refused.
    const Case cases[] = {
        {"art.png", "/pkg/game/art.png"},
        {"sub/art.png", "/pkg/game/sub/art.png"},
        {"sub/../art.png", "/pkg/game/art.png"},
        {"../art.png", nullptr},
        {"../game2/art.png", nullptr},
        {"/etc/art.png", nullptr},
        {"", nullptr},
        {"c:\\art.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refusal is an empty string. QString compares null and empty as equal, so either form
        // would pass.
        EXPECT_EQ(pathInsideFolder(folder, QString::fromLatin1(c.name)),
                  c.inside ? QString::fromLatin1(c.inside) : QString());
    }
}
