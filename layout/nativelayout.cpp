/*
 * Turns the JSON manifest of a layout package into a NativeLayout and back again. Reading goes
 * through a size-capped file read, a JSON parse, the format and version checks, then field by
 * field with defaults for what is absent. The parsed object is kept in source, and toJson starts
 * from it so that keys unknown here survive a save. Two lighter readers, for the component stream
 * and for the graphic LCD, use readManifestObject and so skip the format and version checks. Names
 * of companion files pass through isPackageFileName before they are joined to the manifest's
 * folder.
 */
#include "layout/nativelayout.h"

#include "base/files.h"
#include "layout/colourtext.h"
#include "layout/versiontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sys/stat.h>

namespace {

// TooBig is kept apart so that the caller can name the limit; a bad path, a directory and a short
// read all come back as CannotOpen.
enum class FileRead { Ok, CannotOpen, TooBig };

// A whole regular file of at most cap bytes, in one read.
FileRead readCapped(const std::string& path, std::uint64_t cap, tamb::Bytes& out)
{
    // C file functions end a path at its first NUL, so a name with one inside could open a
    // different, shorter path.
    if (path.empty() || path.find('\0') != std::string::npos)
        return FileRead::CannotOpen;
    std::FILE* f = vorn::openFileStr(path, "rb");
    if (!f)
        return FileRead::CannotOpen;
    struct stat st {};
    FileRead result = FileRead::CannotOpen;
    // The open handle is examined, not the path, so the size belongs to the very file that is
    // read. Directories and devices are refused because their st_size does not tell how many bytes
    // a read gives.
    if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // A file of exactly cap bytes is accepted. On TooBig, out is left as it was.
        if (size > cap) {
            result = FileRead::TooBig;
        } else {
            out.resize(static_cast<std::size_t>(size));
            // An empty file passes, since 0 bytes read equals a size of 0. If the file shrank
            // after the size was taken, the count falls short and the partial data is dropped.
            if (std::fread(out.data(), 1, out.size(), f) == out.size())
                result = FileRead::Ok;
            else
                out.clear();
        }
    }
    std::fclose(f);
    return result;
}

// Makes its own copy, and passes the length so that zero bytes in the data do not end it early.
QByteArray asByteArray(const tamb::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and limits the result to the int
// range, so 1e12 gives 2147483647. NaN and infinities give 0.
std::int32_t roundedInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::round(v);
    constexpr double lo = std::numeric_limits<std::int32_t>::min(),
                     hi = std::numeric_limits<std::int32_t>::max();
    // The clamp has to come before the cast, because converting a double outside the int range is
    // undefined.
    return static_cast<std::int32_t>(std::clamp(r, lo, hi));
}

// To the nearest hundredth with halves away from zero, where half means half in the decimal
// text the number came from (10.005 is stored just below itself and still goes up).
double hundredths(double v)
{
    if (!std::isfinite(v))
        return 0;
    // For 10.005 this gives a value just under 1000.5, which plain rounding would take down to
    // 1000. whole is then 1000 and frac is almost 0.5, so the branch below makes 1001 and the
    // result is 10.01.
    const double scaled = v * 100.0;
    const double whole = std::trunc(scaled);
    const double frac = std::fabs(scaled - whole);
    double r;
    // The tolerance grows with the number, as the spacing of doubles does; at 1000.5 it is about
    // 0.000001. The sign is taken from scaled because whole is zero for small values: -0.005 still
    // becomes -0.01.
    if (std::fabs(frac - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled)))
        r = whole + (scaled < 0 ? -1.0 : 1.0);
    else
        r = std::round(scaled);
    return r / 100.0;
}

// QRect keeps its far corner (x + width - 1), which must fit in an int as well.
QRect checkedRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const QRect& otherwise)
{
    constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // The 64-bit sums cannot overflow for coordinates that came from ints. With x = 10 and w = 5
    // the right edge is 14; a width of 0 puts it at x - 1, which fails for the most negative x.
    // Zero and negative sizes otherwise pass, so callers test for an empty rectangle themselves.
    const std::int64_t right = x + w - 1, bottom = y + h - 1;
    if (right < lo || right > hi || bottom < lo || bottom > hi)
        return otherwise;
    // QRect's width() and height() give back x2 - x1 + 1 in int, which overflows on the way for
    // the most negative size.
    if (w <= lo || h <= lo)
        return otherwise;
    // From the corners: QRect(x, y, w, h) adds x + w in int before taking one off, which
    // overflows for a rectangle whose far edge is the last int.
    return QRect(QPoint(static_cast<int>(x), static_cast<int>(y)),
                 QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

// Needs an array of exactly four values, otherwise the fallback is returned. The rounded flag
// decides what a fraction does: 10.6 becomes 11 when it is set, but 0 when it is not, because
// toInt gives its default for a number that is not whole.
QRect intRect(const QJsonValue& v, bool rounded, const QRect& otherwise)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return otherwise;
    if (rounded)
        return checkedRect(roundedInt(a[0].toDouble()), roundedInt(a[1].toDouble()),
                           roundedInt(a[2].toDouble()), roundedInt(a[3].toDouble()), otherwise);
    return checkedRect(a[0].toInt(0), a[1].toInt(0), a[2].toInt(0), a[3].toInt(0), otherwise);
}

// Anything but four values gives a rectangle of zero size, which toJson later takes as absent for
// the cabinet parts other than top.
QRectF realRect(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return QRectF();
    return QRectF(a[0].toDouble(0), a[1].toDouble(0), a[2].toDouble(0), a[3].toDouble(0));
}

// The whole numbers of an array; anything else in it is left out.
std::vector<std::int32_t> intList(const QJsonValue& v)
{
    std::vector<std::int32_t> out;
    for (const QJsonValue& e : v.toArray()) {
        const int n = e.toInt(std::numeric_limits<int>::min());
        if (n != std::numeric_limits<int>::min() || e.toDouble() == n)
            out.push_back(n);
    }
    return out;
}

// Gives no value for text the parser rejects, which leaves the fallback to the caller: lamps use a
// fixed colour, while the LCD keeps its preset.
std::optional<std::uint32_t> colourOf(const QJsonValue& v)
{
    return tamb::parseColourText(v.toString().toStdString());
}

QJsonArray intArray(std::initializer_list<int> values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

QJsonArray rectArray(const QRect& r)
{
    return intArray({r.x(), r.y(), r.width(), r.height()});
}

// Saved rectangles have two decimals, so 12.3456 is written as 12.35 although reading keeps full
// precision.
QJsonArray realRectArray(const QRectF& r)
{
    return QJsonArray{hundredths(r.x()), hundredths(r.y()), hundredths(r.width()), hundredths(r.height())};
}

QJsonArray domainArray(const std::vector<std::int32_t>& v)
{
    QJsonArray a;
    for (std::int32_t d : v)
        a.append(d);
    return a;
}

// The object under key in the source with the keys this reader knows taken out.
QJsonObject keptPart(const QJsonObject& source, const char* key, std::initializer_list<const char*> known)
{
    // Works on a copy, so source stays whole for the next save. A missing key or a value of
    // another type gives an empty object.
    QJsonObject o = source.value(QLatin1String(key)).toObject();
    // Known keys must go because optional ones are not always written again. If a lampSpread of 2
    // were set back to 1, it would not be inserted, and the old 2 would return on the next load.
    for (const char* k : known)
        o.remove(QLatin1String(k));
    return o;
}

void fail(QString& error, const QString& text)
{
    error = text;
}

} // namespace

// Looks at the last four characters, so a path that is nothing but the suffix also counts.
bool hasZendryLayoutSuffix(std::string_view path)
{
    if (path.size() < 4)
        return false;
    const std::string_view ext = path.substr(path.size() - 4);
    // Folds ASCII letters by hand, so the result does not depend on the locale or on the sign of
    // char.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 't' && lower(ext[2]) == 'z' && lower(ext[3]) == 'k';
}

bool hasZendryLayoutSuffix(const QString& path)
{
    return path.endsWith(QLatin1String(".tzk"), Qt::CaseInsensitive);
}

// Judges the text of the name and does not touch the disk, so a name can pass without such a file
// existing. Subfolders are allowed.
bool isPackageFileName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Both slashes are tested on every platform, so a manifest gets the same answer wherever it is
    // opened.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return false; // a drive letter
    if (QDir::isAbsolutePath(name))
        return false;
    // Compares whole path parts, so "a..b/c" passes, while "art/../x" is refused even though it
    // would end up inside the folder.
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !parts.contains(QStringLiteral(".."));
}

// Resolves the name against the manifest's folder and not the working directory. An empty result
// means the name was refused, which callers must check before opening anything.
QString zendryLayoutPath(const QString& manifestPath, const QString& name)
{
    if (!isPackageFileName(name))
        return {};
    const QString joined = QDir(QFileInfo(manifestPath).absolutePath()).filePath(name);
    return QString::fromStdString(vorn::toCrtPath(joined.toStdString()));
}

// Asks for valid JSON with an object at its root and nothing more, and gives no reason for a
// failure. out is assigned only on success.
bool readManifestObject(const std::string& manifestPath, QJsonObject& out)
{
    tamb::Bytes bytes;
    if (readCapped(manifestPath, kMaxManifestBytes, bytes) != FileRead::Ok)
        return false;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(asByteArray(bytes), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

bool readZendryLayout(const QString& manifestPath, NativeLayout& out, QString& error)
{
    // The converted path is used to open the file and to form the absolute path, while messages
    // show the path as the caller gave it.
    const std::string crt = vorn::toCrtPath(manifestPath.toStdString());
    const QString& p = manifestPath;
    tamb::Bytes bytes;
    switch (readCapped(crt, kMaxManifestBytes, bytes)) {
    case FileRead::CannotOpen: fail(error, QStringLiteral("cannot read ") + p); return false;
    case FileRead::TooBig:
        // Shifting right by 20 divides by 1048576, turning bytes into whole MiB.
        fail(error, p + QStringLiteral(": the manifest is larger than %1 MiB").arg(kMaxManifestBytes >> 20));
        return false;
    case FileRead::Ok: break;
    }
    return parseZendryManifest(asByteArray(bytes), manifestPath,
                               QFileInfo(QString::fromStdString(crt)).absoluteFilePath(), out, error);
}

// Takes text that is already loaded; p appears in messages and absolutePath becomes the place save
// writes to. out is untouched until the format and version have been accepted, but a later failure
// leaves it partly filled, so its content counts only when the result is true.
bool parseZendryManifest(const QByteArray& text, const QString& p, const QString& absolutePath,
                         NativeLayout& out, QString& error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError) {
        fail(error, p + QStringLiteral(": ") + pe.errorString());
        return false;
    }
    if (!doc.isObject()) {
        fail(error, p + QStringLiteral(": not a JSON object"));
        return false;
    }
    const QJsonObject o = doc.object();
    if (o.value(QLatin1String("format")).toString() != QLatin1String(kZendryLayoutFormat)) {
        fail(error, p + QStringLiteral(" is not a Zendry layout"));
        return false;
    }
    // A missing or fractional version becomes 0 and is refused below.
    const std::int32_t version = o.value(QLatin1String("version")).toInt(0);
    const QString minVorn = o.value(QLatin1String("minVorn")).toString();
    const std::string running = runningVersion();
    // Either check can refuse the layout: a version number outside 1 and 2, or a stated minimum
    // program version above the running one.
    if (version < 1 || version > 2 || needsNewerVersion(minVorn.toStdString(), running)) {
        const std::string message = newerVersionMessage(minVorn.toStdString(), running);
        // Drops the first three characters so that the sentence continues after "the layout".
        // substr throws if the message is shorter than that.
        fail(error, p + QStringLiteral(": the layout ") + QString::fromStdString(message.substr(3)));
        return false;
    }

    // Starts from a fresh object, so nothing from an earlier read remains where this manifest
    // leaves a key out.
    out = NativeLayout{};
    out.path = absolutePath;
    out.source = o;
    out.version = version;
    out.minVorn = minVorn;
    const QJsonArray size = o.value(QLatin1String("size")).toArray();
    // at() beyond the end gives an undefined value and so 0, which the size test at the end
    // refuses.
    out.size = QSize(size.at(0).toInt(0), size.at(1).toInt(0));

    const QJsonObject g = o.value(QLatin1String("glass")).toObject();
    out.art = g.value(QLatin1String("art")).toString();
    out.lastBlack = g.value(QLatin1String("lastBlack")).toString();
    out.lastBlackAlpha = g.value(QLatin1String("lastBlackMode")).toString() == QLatin1String("alpha");
    // Without a usable rect the glass covers the whole layout: a size of 640 by 480 gives 0, 0,
    // 640, 480.
    out.glassRect = intRect(g.value(QLatin1String("rect")), false,
                            checkedRect(0, 0, out.size.width(), out.size.height(), QRect()));
    out.offLevel = g.value(QLatin1String("offLevel")).toDouble(0.6);
    // A negative level stands for "not given", and toJson leaves it out on that basis.
    out.printLevel = g.value(QLatin1String("printLevel")).toDouble(-1.0);
    out.lampBrightness = g.value(QLatin1String("lampBrightness")).toDouble(1.0);
    out.lampSpread = g.value(QLatin1String("lampSpread")).toDouble(1.0);
    out.front = g.value(QLatin1String("front")).toBool(false);
    out.openingIds = g.value(QLatin1String("openingIds")).toString();
    out.colourResponse = g.value(QLatin1String("colourResponse")).toString();
    out.colourResponseMode = g.value(QLatin1String("colourResponseMode")).toString();
    out.filteredDomains = intList(g.value(QLatin1String("filteredDomains")));
    out.blindDomains = intList(g.value(QLatin1String("blindDomains")));
    out.responseExposure = g.value(QLatin1String("responseExposure")).toDouble(1.0);
    // Blind domains must be a subset of the filtered ones: with filteredDomains [1, 2] and
    // blindDomains [2, 3] the read fails and names 3.
    for (std::int32_t blind : out.blindDomains) {
        if (std::find(out.filteredDomains.begin(), out.filteredDomains.end(), blind) ==
            out.filteredDomains.end()) {
            fail(error,
                 QStringLiteral("%1: blind domain %2 is not one of filteredDomains").arg(p).arg(blind));
            return false;
        }
    }
    if (!out.colourResponse.isEmpty()) {
        if (out.colourResponseMode != QLatin1String(kColourResponseMode)) {
            fail(error, QStringLiteral("%1: colourResponseMode \"%2\" is not one this emulator knows (%3)")
                            .arg(p, out.colourResponseMode, QLatin1String(kColourResponseMode)));
            return false;
        }
        // Checked here so that later code can count on both being there whenever colourResponse is
        // set.
        if (out.openingIds.isEmpty() || out.filteredDomains.empty()) {
            fail(error, p + QStringLiteral(": colourResponse needs openingIds and filteredDomains"));
            return false;
        }
    }

    // An entry that is not an object is not skipped: it gives a lamp with output -1 and the
    // defaults below, which keeps list positions the same as in the manifest.
    for (const QJsonValue& e : o.value(QLatin1String("lamps")).toArray()) {
        const QJsonObject l = e.toObject();
        NativeLampLight light;
        light.output = l.value(QLatin1String("output")).toInt(-1);
        light.name = l.value(QLatin1String("name")).toString();
        light.x = l.value(QLatin1String("x")).toDouble(0);
        light.y = l.value(QLatin1String("y")).toDouble(0);
        light.brightness = l.value(QLatin1String("brightness")).toDouble(1.0);
        light.spread = l.value(QLatin1String("spread")).toDouble(22.0);
        light.fill = l.value(QLatin1String("fill")).toDouble(0.15);
        light.colour = colourOf(l.value(QLatin1String("colour"))).value_or(0xFFFFF4E0u);
        light.domain = l.value(QLatin1String("domain")).toInt(0);
        // The text becomes 1 for red and 2 for green, which toJson turns back. An absent filter
        // leaves the field at its initial value, while an unknown word fails the read instead of
        // being dropped quietly.
        const QString filter = l.value(QLatin1String("filter")).toString();
        if (filter == QLatin1String("red")) {
            light.filter = 1;
        } else if (filter == QLatin1String("green")) {
            light.filter = 2;
        } else if (!filter.isEmpty()) {
            fail(error, QStringLiteral("%1: lamp %2 has filter \"%3\" (red or green)")
                            .arg(p)
                            .arg(light.output)
                            .arg(filter));
            return false;
        }
        out.lamps.push_back(std::move(light));
    }

    out.components = o.value(QLatin1String("components")).toString();
    out.names = o.value(QLatin1String("names")).toString();
    const QJsonObject c = o.value(QLatin1String("cabinet")).toObject();
    out.cabinetProfile = c.value(QLatin1String("profile")).toString();
    out.top = realRect(c.value(QLatin1String("top")));
    out.lower = realRect(c.value(QLatin1String("lower")));
    out.deck = realRect(c.value(QLatin1String("deck")));
    out.strip = realRect(c.value(QLatin1String("strip")));
    out.coin = realRect(c.value(QLatin1String("coin")));
    // The colour stays unset when the key is absent or its text is rejected, and a save then
    // writes none.
    if (c.contains(QLatin1String("colour")))
        out.cabinetColour = colourOf(c.value(QLatin1String("colour")));

    const QJsonObject t = o.value(QLatin1String("ticketDispenser")).toObject();
    // Without this block the style keeps its initial values; the defaults below apply to a block
    // that is there but incomplete.
    if (!t.isEmpty()) {
        TicketNumberStyle& d = out.ticketDispenser;
        const QJsonArray slot = t.value(QLatin1String("slot")).toArray();
        d.slotX = slot.at(0).toDouble(0);
        d.slotY = slot.at(1).toDouble(0);
        d.width = t.value(QLatin1String("width")).toDouble(0);
        d.ticket = t.value(QLatin1String("ticket")).toString();
        d.mouth = t.value(QLatin1String("mouth")).toDouble(0.02);
        const QJsonObject n = t.value(QLatin1String("number")).toObject();
        d.font = n.value(QLatin1String("font")).toString(QStringLiteral("Times New Roman"));
        d.prefix = n.value(QLatin1String("prefix")).toString(QStringLiteral("A"));
        d.digits = n.value(QLatin1String("digits")).toInt(7);
        d.baseline = n.value(QLatin1String("baseline")).toDouble(0);
        d.height = n.value(QLatin1String("height")).toDouble(0);
        d.zeroWidth = n.value(QLatin1String("zeroWidth")).toDouble(0);
        d.prefixCentre = n.value(QLatin1String("prefixCentre")).toDouble(0);
        d.firstCentre = n.value(QLatin1String("firstCentre")).toDouble(0);
        d.pitch = n.value(QLatin1String("pitch")).toDouble(0);
    }

    for (const QJsonValue& e : o.value(QLatin1String("colourReelLights")).toArray()) {
        const QJsonObject r = e.toObject();
        const int reel = r.value(QLatin1String("reel")).toInt(-1);
        const int light = r.value(QLatin1String("light")).toInt(-1);
        // Entries with a negative reel or a light outside 0 to 2 are skipped without an error, and
        // as the list is rebuilt on saving, they are gone from the saved file.
        if (reel >= 0 && light >= 0 && light <= 2)
            out.colourReelLights.push_back({reel, light});
    }

    const QJsonObject lcd = o.value(QLatin1String("graphicLcd")).toObject();
    if (!lcd.isEmpty()) {
        // Fractions are rounded here, unlike in the glass rectangle. A bad rect gives an empty
        // one, which toJson treats as no panel.
        out.graphicLcdRect = intRect(lcd.value(QLatin1String("rect")), true, QRect());
        if (lcd.contains(QLatin1String("driven")))
            out.graphicLcdDriven = colourOf(lcd.value(QLatin1String("driven")));
        if (lcd.contains(QLatin1String("clear")))
            out.graphicLcdClear = colourOf(lcd.value(QLatin1String("clear")));
    }
    const QJsonObject ball = o.value(QLatin1String("ballUnit")).toObject();
    if (!ball.isEmpty())
        out.ballUnitRect = intRect(ball.value(QLatin1String("rect")), true, QRect());

    // Saves write to these names, so one that leaves the package's folder is refused here.
    for (const QString* name : {&out.components, &out.names, &out.art, &out.lastBlack, &out.openingIds,
                                &out.colourResponse, &out.ticketDispenser.ticket}) {
        // An empty name means no such file and is allowed.
        if (!name->isEmpty() && !isPackageFileName(*name)) {
            fail(error,
                 QStringLiteral("%1: the file name \"%2\" is not inside the layout's folder").arg(p, *name));
            return false;
        }
    }

    // Comes last, so a manifest with several errors reports the others first.
    if (out.size.width() <= 0 || out.size.height() <= 0) {
        fail(error, p + QStringLiteral(": no layout size"));
        return false;
    }
    return true;
}

// Builds the manifest from the fields on top of a copy of source. Values equal to the parser's
// defaults are often left out, so a default changed there must be changed here too, or saved files
// will read back differently.
QJsonObject NativeLayout::toJson() const
{
    QJsonObject o = source;
    // Optional blocks are removed first so that one cleared since loading does not come back from
    // source.
    for (const char* k : {"format", "version", "minVorn", "size", "glass", "lamps", "components", "names",
                          "cabinet", "ticketDispenser", "colourReelLights", "graphicLcd", "ballUnit"})
        o.remove(QLatin1String(k));
    o.insert(QLatin1String("format"), QLatin1String(kZendryLayoutFormat));
    // The version is never written below 1, because the parser refuses 0; a loaded 2 stays 2.
    o.insert(QLatin1String("version"), version > 1 ? version : 1);
    if (!minVorn.isEmpty())
        o.insert(QLatin1String("minVorn"), minVorn);
    o.insert(QLatin1String("size"), intArray({size.width(), size.height()}));

    QJsonObject g = keptPart(source, "glass",
                             {"art", "lastBlack", "lastBlackMode", "rect", "offLevel", "printLevel",
                              "lampBrightness", "lampSpread", "front", "openingIds", "colourResponse",
                              "colourResponseMode", "filteredDomains", "blindDomains", "responseExposure"});
    g.insert(QLatin1String("art"), art);
    g.insert(QLatin1String("lastBlack"), lastBlack);
    g.insert(QLatin1String("lastBlackMode"), lastBlackAlpha ? QLatin1String("alpha") : QLatin1String("red"));
    g.insert(QLatin1String("rect"), rectArray(glassRect));
    g.insert(QLatin1String("offLevel"), offLevel);
    if (printLevel >= 0)
        g.insert(QLatin1String("printLevel"), printLevel);
    // Exact comparison works because the parser fills in this same 1.0 when the key is absent.
    if (lampBrightness != 1.0)
        g.insert(QLatin1String("lampBrightness"), lampBrightness);
    if (lampSpread != 1.0)
        g.insert(QLatin1String("lampSpread"), lampSpread);
    if (front)
        g.insert(QLatin1String("front"), true);
    if (!openingIds.isEmpty())
        g.insert(QLatin1String("openingIds"), openingIds);
    // The mode, domains and exposure are written only along with a response name; without one they
    // are left out even if set.
    if (!colourResponse.isEmpty()) {
        g.insert(QLatin1String("colourResponse"), colourResponse);
        // An empty mode is replaced by the known one, since the parser accepts no other beside a
        // colourResponse.
        g.insert(QLatin1String("colourResponseMode"),
                 colourResponseMode.isEmpty() ? QLatin1String(kColourResponseMode) : colourResponseMode);
        g.insert(QLatin1String("filteredDomains"), domainArray(filteredDomains));
        if (!blindDomains.empty())
            g.insert(QLatin1String("blindDomains"), domainArray(blindDomains));
        if (responseExposure != 1.0)
            g.insert(QLatin1String("responseExposure"), responseExposure);
    }
    o.insert(QLatin1String("glass"), g);

    QJsonArray lampArray;
    for (const NativeLampLight& l : lamps) {
        QJsonObject e;
        e.insert(QLatin1String("output"), l.output);
        if (!l.name.isEmpty())
            e.insert(QLatin1String("name"), l.name);
        // Positions are rounded to hundredths, while brightness, spread and fill keep full
        // precision.
        e.insert(QLatin1String("x"), hundredths(l.x));
        e.insert(QLatin1String("y"), hundredths(l.y));
        e.insert(QLatin1String("brightness"), l.brightness);
        e.insert(QLatin1String("spread"), l.spread);
        e.insert(QLatin1String("fill"), l.fill);
        e.insert(QLatin1String("colour"), QString::fromStdString(tamb::colourHexText(l.colour)));
        // Domain 0 is what the parser assumes for a missing key, so it is not written.
        if (l.domain > 0)
            e.insert(QLatin1String("domain"), l.domain);
        if (l.filter == 1 || l.filter == 2)
            e.insert(QLatin1String("filter"), l.filter == 1 ? QLatin1String("red") : QLatin1String("green"));
        lampArray.append(e);
    }
    o.insert(QLatin1String("lamps"), lampArray);
    if (!components.isEmpty())
        o.insert(QLatin1String("components"), components);
    if (!names.isEmpty())
        o.insert(QLatin1String("names"), names);

    // The profile name decides whether there is a cabinet block at all; without it the rectangles,
    // the colour and any unknown keys inside the block are dropped.
    if (!cabinetProfile.isEmpty()) {
        QJsonObject c =
            keptPart(source, "cabinet", {"profile", "top", "lower", "deck", "strip", "coin", "colour"});
        c.insert(QLatin1String("profile"), cabinetProfile);
        c.insert(QLatin1String("top"), realRectArray(top));
        const std::pair<const char*, const QRectF*> parts[] = {
            {"lower", &lower}, {"deck", &deck}, {"strip", &strip}, {"coin", &coin}};
        // top is written even when empty, but these four need a positive width and height,
        // matching the zero-size rectangle that realRect gives for a missing key.
        for (const auto& [key, r] : parts)
            if (r->width() > 0 && r->height() > 0)
                c.insert(QLatin1String(key), realRectArray(*r));
        if (cabinetColour)
            c.insert(QLatin1String("colour"), QString::fromStdString(tamb::colourHexText(*cabinetColour)));
        o.insert(QLatin1String("cabinet"), c);
    }

    const TicketNumberStyle& d = ticketDispenser;
    // Both a width and a ticket file are needed, otherwise the whole block is left out.
    if (d.width > 0 && !d.ticket.isEmpty()) {
        QJsonObject t = keptPart(source, "ticketDispenser", {"slot", "width", "ticket", "mouth", "number"});
        t.insert(QLatin1String("slot"), QJsonArray{hundredths(d.slotX), hundredths(d.slotY)});
        t.insert(QLatin1String("width"), d.width);
        t.insert(QLatin1String("ticket"), d.ticket);
        t.insert(QLatin1String("mouth"), d.mouth);
        // The number block is nested, so its unknown keys are taken from the dispenser object in
        // source, not from the top level. It is listed as known in the outer call because it is
        // rebuilt here.
        QJsonObject n = keptPart(source.value(QLatin1String("ticketDispenser")).toObject(), "number",
                                 {"font", "prefix", "digits", "baseline", "height", "zeroWidth",
                                  "prefixCentre", "firstCentre", "pitch"});
        n.insert(QLatin1String("font"), d.font);
        n.insert(QLatin1String("prefix"), d.prefix);
        n.insert(QLatin1String("digits"), d.digits);
        n.insert(QLatin1String("baseline"), d.baseline);
        n.insert(QLatin1String("height"), d.height);
        n.insert(QLatin1String("zeroWidth"), d.zeroWidth);
        n.insert(QLatin1String("prefixCentre"), d.prefixCentre);
        n.insert(QLatin1String("firstCentre"), d.firstCentre);
        n.insert(QLatin1String("pitch"), d.pitch);
        t.insert(QLatin1String("number"), n);
        o.insert(QLatin1String("ticketDispenser"), t);
    }

    if (!colourReelLights.empty()) {
        QJsonArray a;
        for (const ColourReelLight& r : colourReelLights)
            a.append(QJsonObject{{QLatin1String("reel"), r.reel}, {QLatin1String("light"), r.light}});
        o.insert(QLatin1String("colourReelLights"), a);
    }
    // isEmpty is true when either side is 0 or less, so a panel without a usable rectangle is not
    // saved, nor are its colours.
    if (!graphicLcdRect.isEmpty()) {
        QJsonObject l = keptPart(source, "graphicLcd", {"rect", "driven", "clear"});
        l.insert(QLatin1String("rect"), rectArray(graphicLcdRect));
        if (graphicLcdDriven)
            l.insert(QLatin1String("driven"), QString::fromStdString(tamb::colourHexText(*graphicLcdDriven)));
        if (graphicLcdClear)
            l.insert(QLatin1String("clear"), QString::fromStdString(tamb::colourHexText(*graphicLcdClear)));
        o.insert(QLatin1String("graphicLcd"), l);
    }
    if (!ballUnitRect.isEmpty()) {
        QJsonObject b = keptPart(source, "ballUnit", {"rect"});
        b.insert(QLatin1String("rect"), rectArray(ballUnitRect));
        o.insert(QLatin1String("ballUnit"), b);
    }

    return o;
}

// Writes to the path stored by the parser and does not repeat the parser's checks, so a layout
// edited into an invalid state is saved as it stands and refused on the next read.
bool NativeLayout::save(QString& error) const
{
    // A write cut short (a full disk, a file size limit) must not replace the manifest: the
    // atomic writer checks every write, where a partial one can pass through a save file unseen.
    const QByteArray text = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    // Kept in a variable because the string view passed to the writer points into it and must not
    // outlive it.
    const QByteArray native = QFile::encodeName(path);
    // An empty path is caught first, so the writer is not called for a layout that was never given
    // a place.
    if (path.isEmpty() ||
        !vorn::writeFileAtomic(std::string_view(native.constData(), static_cast<std::size_t>(native.size())),
                               text.constData(), static_cast<std::size_t>(text.size()))) {
        fail(error, QStringLiteral("cannot write ") + path);
        return false;
    }
    return true;
}

// Returns the content of the component file the manifest names, not the manifest itself. Failures
// and an empty component file both give an empty result, so the caller cannot tell them apart.
tamb::Bytes readZendryManifest(const std::string& manifestPath)
{
    QJsonObject o;
    if (!readManifestObject(manifestPath, o))
        return {};
    const QString path = zendryLayoutPath(QString::fromStdString(manifestPath),
                                          o.value(QLatin1String("components")).toString());
    tamb::Bytes bytes;
    // The component stream has its own size limit, separate from the manifest's.
    if (path.isEmpty() || readCapped(path.toStdString(), kMaxComponentStreamBytes, bytes) != FileRead::Ok)
        return {};
    return bytes;
}

namespace tamb {

// Leaves lcd untouched when it returns false, because nothing is written until the rectangle has
// been accepted.
bool readGraphicLcds(const std::string& manifestPath, LayoutGraphicLcd& lcd)
{
    QJsonObject o;
    if (!readManifestObject(manifestPath, o))
        return false;
    const QJsonObject g = o.value(QLatin1String("graphicLcd")).toObject();
    if (g.isEmpty())
        return false;
    // Rounded as the package reader rounds it, so the cabinet and the layout reader agree.
    const QRect r = intRect(g.value(QLatin1String("rect")), true, QRect());
    // Also catches a missing or malformed rect, for which the fallback has a width and height of
    // 0.
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    lcd.x = r.x();
    lcd.y = r.y();
    lcd.width = r.width();
    lcd.height = r.height();
    // Overwrites the preset only when the text parses, so a missing or bad colour does not fail
    // the read.
    if (auto c = colourOf(g.value(QLatin1String("driven"))))
        lcd.drivenColour = *c;
    if (auto c = colourOf(g.value(QLatin1String("clear"))))
        lcd.clearColour = *c;
    lcd.present = true;
    return true;
}

} // namespace tamb
