// The reader of prepared artwork packages: a folder with "prepared-assets.json", "catalog.json"
// and five pictures of one size, read into the same record a derived artwork fills.
#include "designer/glassartwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

// 16 << 20 is 16777216 bytes. readJsonObject tests a file's size against this before reading it,
// so a larger file is refused without being loaded.
constexpr qint64 kMaxPackageJsonBytes = qint64{16} << 20;

// Four numbers as a rectangle: two corners (both inclusive) or position and size; anything but
// four elements is a null rectangle.
QRect packageRect(const QJsonValue& v, bool corners)
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4)
        return {};
    // An element that is not a whole number in int range reads as 0 here; only a wrong element
    // count makes the rectangle null.
    const int p0 = a[0].toInt(), p1 = a[1].toInt(), p2 = a[2].toInt(), p3 = a[3].toInt();
    // With corners, [10, 20, 109, 69] is 100 wide and 50 high, because the second corner belongs
    // to the rectangle. Read as position and size, the same numbers are 109 wide and 69 high.
    return corners ? QRect(QPoint(p0, p1), QPoint(p2, p3)) : QRect(p0, p1, p2, p3);
}

// The first element's "asset" as a path inside the folder; empty for none or one outside.
QString firstAsset(const QString& folder, const QJsonValue& list)
{
    const QJsonArray a = list.toArray();
    if (a.isEmpty())
        return {};
    // A first element without "asset" gives an empty name, which pathInsideFolder turns into an
    // empty path. Later elements are not tried.
    return pathInsideFolder(folder, a.first().toObject().value(QLatin1String("asset")).toString());
}

// A catalog size: an integral number above 0, else the art picture's.
int catalogSize(const QJsonValue& v, int fallback)
{
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    // The range is tested before the cast, since converting a double that int cannot hold is
    // undefined. 640 passes, while 640.5, 0 and -3 take the fallback.
    if (d != std::floor(d) || !(d > 0) || d > 2147483647.0)
        return fallback;
    return int(d);
}

// Anything that is not a number gives -1, and a number that is fractional or out of range gives 0:
// "7" is -1, 2.5 is 0, 7 is 7. Whole negative numbers pass through unchanged.
std::int32_t buttonIndex(const QJsonValue& v)
{
    if (!v.isDouble())
        return -1;
    const double d = v.toDouble();
    if (d != std::floor(d) || std::abs(d) > 2147483647.0)
        return 0;
    return std::int32_t(d);
}

// An object read with its file named in the error, also when it parsed to no keys.
bool readPackageObject(const QString& path, QJsonObject& out, QString& error)
{
    // The error must be empty on entry: readJsonObject leaves it alone on success, and an empty
    // error beside an empty object is how a file holding just {} is recognised.
    out = readJsonObject(path, error);
    if (!out.isEmpty())
        return true;
    if (error.isEmpty())
        error = path + QStringLiteral(": the file holds no keys");
    return false;
}

// Needs art.folder to be set already, as bands and decals are resolved against it. Missing or
// mistyped keys read as empty arrays and objects, so an incomplete catalog fills in less and
// raises no error.
void readCatalog(GlassArtwork& art, const QJsonObject& catalog)
{
    for (const QJsonValue& v : catalog.value(QLatin1String("openings")).toArray()) {
        const QJsonObject o = v.toObject();
        const int index = o.value(QLatin1String("index")).toInt(0);
        const QJsonArray b = o.value(QLatin1String("bounds")).toArray();
        // A missing index reads as 0, so 0 cannot number an opening and such an entry is skipped.
        if (index <= 0 || b.size() != 4)
            continue;
        const QRect bounds = packageRect(o.value(QLatin1String("bounds")), true);
        // Both corners are inclusive, so equal ones are kept: [5, 5, 5, 5] is an opening of one
        // pixel. Reversed corners are dropped.
        if (b[0].toInt() > b[2].toInt() || b[1].toInt() > b[3].toInt())
            continue;
        // A later entry with the same index replaces the earlier one.
        art.openingMap[index] = {index, bounds, o.value(QLatin1String("id")).toString()};
    }
    const QJsonArray reels =
        catalog.value(QLatin1String("reels")).toObject().value(QLatin1String("entries")).toArray();
    for (const QJsonValue& v : reels) {
        const QJsonObject r = v.toObject();
        // No reel is skipped: one without bounds, stops or bands is still added, with a null
        // rectangle, 0 or an empty path, so the list keeps the catalog's count and order.
        art.reels.push_back(
            {r.value(QLatin1String("id")).toString(), r.value(QLatin1String("title")).toString(),
             packageRect(r.value(QLatin1String("bounds")), true), r.value(QLatin1String("stops")).toInt(0),
             firstAsset(art.folder, r.value(QLatin1String("bands")))});
    }
    const QJsonArray controls =
        catalog.value(QLatin1String("controls")).toObject().value(QLatin1String("entries")).toArray();
    for (const QJsonValue& v : controls) {
        const QJsonObject c = v.toObject();
        if (c.value(QLatin1String("kind")).toString() != QLatin1String("button"))
            continue;
        art.buttons.push_back({c.value(QLatin1String("id")).toString(),
                               c.value(QLatin1String("title")).toString(),
                               buttonIndex(c.value(QLatin1String("tambIndex"))),
                               firstAsset(art.folder, c.value(QLatin1String("decals")))});
    }
    const QJsonObject presentation = catalog.value(QLatin1String("presentation")).toObject();
    for (const QJsonValue& v : presentation.value(QLatin1String("surfaces")).toArray()) {
        const QJsonObject s = v.toObject();
        const QString id = s.value(QLatin1String("id")).toString();
        // Crops are position and size, unlike the corner pairs of openings and reels. Other ids
        // are ignored, and if an id repeats, the last one counts.
        if (id == QLatin1String("top"))
            art.topCrop = packageRect(s.value(QLatin1String("crop")), false);
        else if (id == QLatin1String("lower"))
            art.lowerCrop = packageRect(s.value(QLatin1String("crop")), false);
    }
    const QJsonArray cabinets = presentation.value(QLatin1String("cabinets")).toArray();
    // Only the first cabinet is used. The test is needed because first() may not be called on an
    // empty array.
    if (!cabinets.isEmpty()) {
        const QJsonObject c = cabinets.first().toObject();
        art.cabinetId = c.value(QLatin1String("id")).toString();
        art.coinCutout = packageRect(
            c.value(QLatin1String("coinMech")).toObject().value(QLatin1String("nativeCutout")), false);
    }
}

} // namespace

// Works on the text of the path alone, without looking at the disk. An empty result means the name
// was refused.
QString pathInsideFolder(const QString& folder, const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return {};
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + name);
    // cleanPath has resolved every ".." it can by now. For the folder /a/pack, "x/../b.png"
    // becomes /a/pack/b.png and passes. "../pack2/b.png" becomes /a/pack2/b.png, which only the
    // slash after the root keeps from matching.
    if (!path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

// An empty object comes back both on failure and for a file holding {}; only the error tells them
// apart.
QJsonObject readJsonObject(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPackageJsonBytes) {
        error = QStringLiteral("cannot read ") + path;
        return {};
    }
    QJsonParseError status;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &status);
    if (status.error != QJsonParseError::NoError || !doc.isObject()) {
        error = path + QStringLiteral(": ") +
                (status.error != QJsonParseError::NoError ? status.errorString()
                                                          : QStringLiteral("not an object"));
        return {};
    }
    return doc.object();
}

bool loadPackagePicture(const QString& folder, const QString& name, QImage& picture, QString& error)
{
    const QString path = pathInsideFolder(folder, name);
    QImage read = path.isEmpty() ? QImage() : readArtworkPicture(path);
    if (read.isNull()) {
        // The name is empty when the manifest lists no file with the wanted ending, so the message
        // needs a word of its own.
        error = QStringLiteral("missing ") + (name.isEmpty() ? QStringLiteral("glass art") : name);
        return false;
    }
    // The caller's picture is replaced only on success. One common format gives the five pictures
    // the same byte order: red, green, blue, alpha.
    picture = read.convertToFormat(QImage::Format_RGBA8888);
    return true;
}

// ok is set as the last step. Every earlier return leaves its reason in art.error, possibly beside
// pictures that were already loaded.
GlassArtwork readPreparedArtwork(const QString& folder)
{
    GlassArtwork art;
    art.folder = folder;
    const QDir dir(folder);
    QJsonObject manifest, catalog;
    if (!readPackageObject(dir.filePath(QStringLiteral("prepared-assets.json")), manifest, art.error))
        return art;
    const QJsonValue schema = manifest.value(QLatin1String("schema"));
    if (!schema.isString() || schema.toString() != QLatin1String("tamb-prepared-assets")) {
        art.error = QStringLiteral("not a prepared artwork package");
        return art;
    }
    if (!readPackageObject(dir.filePath(QStringLiteral("catalog.json")), catalog, art.error))
        return art;
    QString artName, offName;
    for (const QJsonValue& v : manifest.value(QLatin1String("files")).toArray()) {
        const QString path = v.toObject().value(QLatin1String("path")).toString();
        // The first path with each ending wins and later matches are ignored. The comparison is
        // case sensitive.
        if (artName.isEmpty() && path.endsWith(QLatin1String("-art.png")))
            artName = path;
        if (offName.isEmpty() && path.endsWith(QLatin1String("-off.png")))
            offName = path;
    }
    // The chain stops at the first picture that fails, so the error names that one.
    if (!loadPackagePicture(folder, artName, art.art, art.error) ||
        !loadPackagePicture(folder, offName, art.off, art.error) ||
        !loadPackagePicture(folder, QStringLiteral("openings.png"), art.openings, art.error) ||
        !loadPackagePicture(folder, QStringLiteral("transmission.png"), art.transmission, art.error) ||
        !loadPackagePicture(folder, QStringLiteral("blackout.png"), art.blackout, art.error))
        return art;
    art.artPath = dir.filePath(artName);
    art.transmissionPath = dir.filePath(QStringLiteral("transmission.png"));
    art.width = catalogSize(catalog.value(QLatin1String("width")), art.art.width());
    art.height = catalogSize(catalog.value(QLatin1String("height")), art.art.height());
    for (const QImage* p : {&art.off, &art.openings, &art.transmission, &art.blackout}) {
        // The pictures are compared with the art picture, not with the catalog's width and height,
        // which may differ from it.
        if (p->size() != art.art.size()) {
            art.error = QStringLiteral("the package's images differ in size");
            return art;
        }
    }
    readCatalog(art, catalog);
    art.ok = true;
    return art;
}

GlassArtwork loadGlassArtwork(const QString& source)
{
    const int bar = source.indexOf(QLatin1Char('|'));
    // The first bar splits the source: "a.png|b.png" gives the two pictures a.png and b.png, and
    // further bars stay in the second name. Without a bar, or with one at the very start, the
    // whole text is a folder.
    if (bar > 0)
        return glassArtworkFromPictures(source.left(bar), source.mid(bar + 1));
    return readPreparedArtwork(source);
}
