/*
 * Reads cabinet profiles from disk, fits a layout's glasses and buttons into one, paints the
 * result and converts points between widget and layout. A profile is found by id, parsed and
 * checked, and CabinetFit::fit accepts it only when marked valid. fit stores the maps from layout
 * to cabinet units, the repainted frame, the button panel and the coin picture; setView then
 * stores the map from cabinet units to the widget. paint and both point conversions work from this
 * stored state, so fit has to come first and setView has to follow each change of widget size.
 */
#include "ui/cabinet/cabinetlook.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "layout/nativelayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const QString kCabinetFileName = QStringLiteral("cabinet.json");

// An id names one folder inside a cabinets folder: no path, no "..", no drive.
bool plainCabinetId(const QString& id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") &&
           !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\')) &&
           !id.contains(QLatin1Char(':'));
}

// An entry that is not a pair is dropped, not read as zero, so the list gets shorter and the size
// tests of the callers notice it. A coordinate that is not a number reads as 0.
QPolygonF cabinetPoints(const QJsonValue& v)
{
    QPolygonF out;
    for (const QJsonValue& e : v.toArray()) {
        const QJsonArray xy = e.toArray();
        if (!e.isArray() || xy.size() != 2)
            continue;
        out << QPointF(xy[0].toDouble(0), xy[1].toDouble(0));
    }
    return out;
}

// An empty list passes; the number of points is tested elsewhere.
bool finitePoints(const QPolygonF& points)
{
    return std::all_of(points.begin(), points.end(),
                       [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); });
}

// The whole file, or false when it does not open or is too large to be a profile.
bool readCabinetFileText(const QString& path, QByteArray& text, bool& tooLarge)
{
    tooLarge = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read one byte past the limit rather than trusting the size of something that may not be
    // a plain file.
    text = file.read(kMaxCabinetFileBytes + 1);
    if (text.size() > kMaxCabinetFileBytes) {
        tooLarge = true;
        return false;
    }
    return true;
}

// A picture named by a profile, read only from inside its folder.
QImage profilePicture(const QString& folder, const QString& name)
{
    if (!isPackageFileName(name))
        return QImage();
    return readCabinetPicture(QDir(folder).filePath(name));
}

// Four corners of which no three lie on one line: only such a quad is the image of a rectangle
// under a projective map that can be undone.
bool properQuad(const QPolygonF& q)
{
    // The farthest any corner lies from the first along one axis. It makes the line test below
    // independent of the units used.
    double extent = 0;
    for (const QPointF& p : q)
        extent = std::max({extent, std::abs(p.x() - q[0].x()), std::abs(p.y() - q[0].y())});
    // Each round leaves out one corner and takes the cross product of the other three, which is
    // twice their triangle's area and 0 when they lie on a line.
    for (int skip = 0; skip < 4; ++skip) {
        QPointF t[3];
        for (int i = 0, n = 0; i < 4; ++i)
            if (i != skip)
                t[n++] = q[i];
        const double cross =
            (t[1].x() - t[0].x()) * (t[2].y() - t[0].y()) - (t[1].y() - t[0].y()) * (t[2].x() - t[0].x());
        // Written as a negated "greater than" so that NaN fails, and so do four equal corners,
        // where both sides are 0. With an extent of 1000 the limit is 0.001.
        if (!(std::abs(cross) > 1e-9 * extent * extent))
            return false;
    }
    return true;
}

// The exact projective map from a rectangle's corners onto four points; false where none exists
// (the toolkit's own mapping accepts three corners on a line and gives a map that cannot be
// undone) or the numbers are not finite.
bool quadOnto(const QRectF& from, const QPolygonF& to, QTransform& out)
{
    // The size test comes first because properQuad reads four corners without looking.
    if (to.size() != 4 || !finitePoints(to) || !finitePoints(rectCorners(from)) || !properQuad(to))
        return false;
    QTransform t;
    if (!QTransform::quadToQuad(rectCorners(from), to, t))
        return false;
    for (double m : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
        if (!std::isfinite(m))
            return false;
    if (!t.isInvertible())
        return false;
    // Written only on success: a failed call leaves the caller's transform as it was.
    out = t;
    return true;
}

// The coin picture seen through the glass art: transparent art shows the coin, opaque art hides
// it. Sides above this many pixels are no coin mech of a real layout.
constexpr int kMaxCoinSide = 4096;

QImage cutCoinImage(const QImage& coin, const QRectF& coinRect, const QImage& glassArt,
                    const QRectF& glassRect)
{
    // Two picture pixels per layout pixel: a coin rectangle of 60 by 40 gives 120 by 80.
    const double w = std::round(coinRect.width() * 2), h = std::round(coinRect.height() * 2);
    // Tested as doubles before the cast to int, and negated so that NaN is refused too.
    if (!(w >= 1 && h >= 1 && w <= kMaxCoinSide && h <= kMaxCoinSide))
        return QImage();
    QImage out(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return QImage();
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The larger ratio makes the coin cover the whole picture, centred, with the excess cut
        // off. A 100 by 100 coin on 120 by 80 gets k = max(0.8, 1.2) = 1.2 and is drawn 120 by 120
        // from y = -20.
        const double k = std::max(h / coin.height(), w / coin.width());
        p.drawImage(QRectF((w - coin.width() * k) * 0.5, (h - coin.height() * k) * 0.5, coin.width() * k,
                           coin.height() * k),
                    coin);
    }
    // A known 32-bit format, since the rows below are read as one 32-bit value per pixel.
    const QImage art = glassArt.convertToFormat(QImage::Format_ARGB32);
    const double sx = art.width() / glassRect.width(), sy = art.height() / glassRect.height();
    for (int i = 0; i < out.height(); ++i) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(i));
        // The layout position of the pixel's centre: row 0 samples 0.25 below the top edge, row 1
        // samples 0.75 below it.
        const double y = coinRect.top() + (i + 0.5) * 0.5;
        const double artRow = sy * (y - glassRect.top());
        // Truncated towards zero: a point just above the art still reads its first row.
        const bool rowIn = artRow > -1 && artRow < art.height();
        const auto* artLine =
            rowIn ? reinterpret_cast<const std::uint32_t*>(art.constScanLine(static_cast<int>(artRow)))
                  : nullptr;
        for (int j = 0; j < out.width(); ++j) {
            const double x = coinRect.left() + (j + 0.5) * 0.5;
            const double artCol = sx * (x - glassRect.left());
            // Stays 0 outside the art, which leaves the coin fully visible there.
            int a = 0;
            if (artLine && artCol > -1 && artCol < art.width())
                a = qAlpha(artLine[static_cast<int>(artCol)]);
            if (a == 0)
                continue;
            // The pixels are premultiplied, so colour and alpha shrink by the same factor: art
            // alpha 51 keeps 0.8 of the coin, 255 keeps nothing.
            const double keep = 1.0 - a / 255.0;
            const std::uint32_t px = row[j];
            row[j] = qRgba(static_cast<int>(qRed(px) * keep), static_cast<int>(qGreen(px) * keep),
                           static_cast<int>(qBlue(px) * keep), static_cast<int>(qAlpha(px) * keep));
        }
    }
    return out;
}

QRectF scaledBy(const QRectF& r, double s)
{
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

QPainterPath closedPolygon(const QPolygonF& points)
{
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

// A point of a panel button with its edges.
bool onOrInside(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

} // namespace

// Exchanges member by member without copying pictures or paths. A member added to the profile
// needs a line here as well, or it stays behind with the old object.
void CabinetProfile::swap(CabinetProfile& o) noexcept
{
    id.swap(o.id);
    label.swap(o.label);
    folder.swap(o.folder);
    std::swap(viewBox, o.viewBox);
    frame.swap(o.frame);
    coin.swap(o.coin);
    std::swap(colour, o.colour);
    top.swap(o.top);
    lower.swap(o.lower);
    deck.swap(o.deck);
    topOpening.swap(o.topOpening);
    lowerOpening.swap(o.lowerOpening);
    deckPath.swap(o.deckPath);
    std::swap(valid, o.valid);
}

QImage readCabinetPicture(const QString& path)
{
    QImageReader reader(path);
    // The format is judged by the file's content, so a wrong file name ending does not matter.
    reader.setDecideFormatFromContent(true);
    // The header's size first: a file that promises more than any cabinet is not decoded at all.
    // The decoder itself stays under the reader's allocation limit.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > CabinetProfile::kMaxSide ||
        size.height() > CabinetProfile::kMaxSide)
        return QImage();
    QImage picture = reader.read();
    // The decoded picture is measured again, since the header's size was only a promise.
    if (picture.isNull() || picture.width() > CabinetProfile::kMaxSide ||
        picture.height() > CabinetProfile::kMaxSide)
        return QImage();
    return picture;
}

QString userCabinetsFolder()
{
    return QDir::cleanPath(QString::fromStdString(vorn::userDataDir()) + QStringLiteral("/cabinets"));
}

QStringList cabinetFolders()
{
    // The user's folder comes first. Both the search by id and the listing take the first match,
    // so a user's cabinet hides an installed one of the same id.
    QStringList out{userCabinetsFolder()};
    const QString installed =
        QDir::cleanPath(QString::fromStdString(vorn::baseFolder()) + QStringLiteral("/cabinets"));
    // Both paths are cleaned, so when they name the same folder it is searched only once.
    if (!out.contains(installed))
        out << installed;
    return out;
}

QString findCabinetFolder(const QString& id)
{
    // A refused id returns the same empty string as one that is not found.
    if (!plainCabinetId(id))
        return QString();
    for (const QString& root : cabinetFolders()) {
        const QString folder = QDir(root).filePath(id);
        if (QFileInfo(QDir(folder).filePath(kCabinetFileName)).isFile())
            return folder;
    }
    return QString();
}

bool readCabinetProfile(const QString& folder, CabinetProfile& out, QString& error)
{
    // Emptied before reading, so a file that cannot be read leaves no older profile behind.
    out = CabinetProfile();
    const QString path = QDir(folder).filePath(kCabinetFileName);
    QByteArray text;
    bool tooLarge = false;
    if (!readCabinetFileText(path, text, tooLarge)) {
        error =
            tooLarge ? path + QStringLiteral(": larger than 1 MiB") : QStringLiteral("cannot read ") + path;
        return false;
    }
    return parseCabinetProfile(text, folder, out, error);
}

// Fills out step by step, so after a failure it can hold part of a profile. Only valid, set as the
// last step, says that it can be used.
bool parseCabinetProfile(const QByteArray& text, const QString& folder, CabinetProfile& out, QString& error)
{
    out = CabinetProfile();
    const QString path = QDir(folder).filePath(kCabinetFileName);
    QJsonParseError status{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &status);
    if (status.error != QJsonParseError::NoError || !doc.isObject()) {
        error = path + QStringLiteral(": ") +
                (status.error != QJsonParseError::NoError ? status.errorString()
                                                          : QStringLiteral("not an object"));
        return false;
    }
    const QJsonObject o = doc.object();
    const QJsonValue format = o.value(QLatin1String("format"));
    if (!format.isString() || format.toString() != QLatin1String(kCabinetFormat) ||
        o.value(QLatin1String("version")).toInt(0) != kCabinetVersion) {
        error = path + QStringLiteral(" is not a cabinet profile");
        return false;
    }
    out.folder = folder;
    out.id = o.value(QLatin1String("id")).toString();
    out.label = o.value(QLatin1String("label")).toString();
    const QJsonValue colour = o.value(QLatin1String("colour"));
    // A colour text that cannot be read gives an invalid colour, with which recolourPaint leaves
    // the frame as it is.
    if (colour.isString())
        out.colour = QColor::fromString(colour.toString());
    const QJsonArray box = o.value(QLatin1String("viewBox")).toArray();
    // Missing array entries read as 0, which the size test further down refuses.
    out.viewBox = QSizeF(box.at(0).toDouble(0), box.at(1).toDouble(0));
    out.top = cabinetPoints(o.value(QLatin1String("top")));
    out.lower = cabinetPoints(o.value(QLatin1String("lower")));
    out.deck = cabinetPoints(o.value(QLatin1String("deck")));
    const QJsonObject openings = o.value(QLatin1String("openings")).toObject();
    out.topOpening = cabinetPoints(openings.value(QLatin1String("top")));
    out.lowerOpening = cabinetPoints(openings.value(QLatin1String("lower")));
    out.deckPath = parseDeckPath(o.value(QLatin1String("deckPath")).toString());

    // The frame is required. The coin below is not: one that cannot be read stays null, and fit
    // then cuts no coin picture.
    QImage frame = profilePicture(folder, o.value(QLatin1String("frame")).toString());
    if (frame.isNull()) {
        error = QStringLiteral("cannot read the cabinet frame in ") + folder;
        return false;
    }
    out.frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString coin = o.value(QLatin1String("coin")).toString();
    if (!coin.isEmpty())
        out.coin = profilePicture(folder, coin);

    // Numbers too large for a double read as infinity; no glass can be placed with them.
    const bool finite = std::isfinite(out.viewBox.width()) && std::isfinite(out.viewBox.height()) &&
                        finitePoints(out.top) && finitePoints(out.lower) && finitePoints(out.deck) &&
                        finitePoints(out.topOpening) && finitePoints(out.lowerOpening);
    // Only the top glass is demanded here. The lower glass and the deck may be missing or have
    // another number of points; fit maps them only when they have four.
    if (!finite || !(out.viewBox.width() > 0) || !(out.viewBox.height() > 0) || out.top.size() != 4 ||
        out.topOpening.size() < 3) {
        error = path + QStringLiteral(": no top glass");
        return false;
    }
    // One cabinet unit is one frame pixel, up to rounding: a viewBox 1200.4 wide goes with a frame
    // of 1200 pixels.
    if (std::round(out.viewBox.width()) != out.frame.width() ||
        std::round(out.viewBox.height()) != out.frame.height()) {
        error = path + QStringLiteral(": the frame is not the viewBox size");
        return false;
    }
    out.valid = true;
    return true;
}

std::vector<CabinetEntry> listCabinetProfiles()
{
    std::vector<CabinetEntry> rows;
    for (const QString& root : cabinetFolders()) {
        const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            // An id already taken from an earlier folder is not listed twice.
            if (std::any_of(rows.begin(), rows.end(),
                            [&name](const CabinetEntry& r) { return r.id == name; }))
                continue;
            QByteArray text;
            bool tooLarge = false;
            if (!readCabinetFileText(QDir(QDir(root).filePath(name)).filePath(kCabinetFileName), text,
                                     tooLarge))
                continue;
            // Broken text gives an empty object, which has no format and is skipped. Version,
            // pictures and points are not tested here, so a listed cabinet can still fail to load.
            const QJsonObject o = QJsonDocument::fromJson(text).object();
            const QJsonValue format = o.value(QLatin1String("format"));
            if (!format.isString() || format.toString() != QLatin1String(kCabinetFormat))
                continue;
            const QJsonValue label = o.value(QLatin1String("label"));
            // The folder's name serves as the id, not the "id" inside the file, because
            // findCabinetFolder looks for folders.
            rows.push_back({name, label.isString() ? label.toString() : name});
        }
    }
    // Stable, so equal labels keep the order of the folders and of the names within them.
    std::stable_sort(rows.begin(), rows.end(), [](const CabinetEntry& a, const CabinetEntry& b) {
        return QString::localeAwareCompare(a.label, b.label) < 0;
    });
    return rows;
}

QPainterPath parseDeckPath(const QString& text)
{
    // Whatever is neither a letter of the set nor a number only separates: "M10-5" gives M, 10 and
    // -5.
    static const QRegularExpression kToken(QStringLiteral("([MLQZmlqz])|(-?[0-9]*\\.?[0-9]+)"));
    QPainterPath path;
    QChar command;
    std::vector<double> numbers;
    // Draws the command held so far with its collected numbers. Numbers that do not fill a whole
    // group are dropped: L with five numbers draws two lines. M uses only its first pair.
    const auto complete = [&] {
        if (command == QLatin1Char('M') && numbers.size() >= 2) {
            path.moveTo(numbers[0], numbers[1]);
        } else if (command == QLatin1Char('L')) {
            for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
                path.lineTo(numbers[i], numbers[i + 1]);
        } else if (command == QLatin1Char('Q')) {
            for (std::size_t i = 0; i + 3 < numbers.size(); i += 4)
                path.quadTo(numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]);
        }
        numbers.clear();
    };
    for (auto it = kToken.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(1) > 0) {
            complete();
            // Small letters are read like capitals, so the coordinates are absolute in either
            // case.
            command = m.captured(1).at(0).toUpper();
            // Z takes no numbers and acts at once; the later complete() finds nothing to draw for
            // it.
            if (command == QLatin1Char('Z'))
                path.closeSubpath();
        } else {
            numbers.push_back(m.captured(2).toDouble());
        }
    }
    // The last command has no letter after it to set it off.
    complete();
    return path;
}

// Clockwise from the top left. quadToQuad pairs corners by position, so a profile has to list its
// glass corners in this same order.
QPolygonF rectCorners(const QRectF& r)
{
    return QPolygonF(QList<QPointF>{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
}

// The hue counts sixths of a turn, from 0 to just under 6, with red at 0, green at 2 and blue at
// 4. For (0.5, 0.1, 0.2) d is 0.4, the hue is -0.25 + 6 = 5.75, the saturation 0.8 and the value
// 0.5.
Hsv rgbToHsv(double red, double green, double blue)
{
    const double max = std::max({red, green, blue}), min = std::min({red, green, blue});
    const double d = max - min;
    Hsv out;
    // A grey has no hue and keeps the default one; the test also avoids dividing by zero.
    if (d > 0) {
        if (red == max)
            out.hue = std::fmod((green - blue) / d + 6, 6);
        else if (green == max)
            out.hue = (blue - red) / d + 2;
        else
            out.hue = (red - green) / d + 4;
    }
    out.saturation = max > 0 ? d / max : 0;
    out.value = max;
    return out;
}

QImage recolourPaint(const QImage& frame, const QColor& from, const QColor& to)
{
    // Nothing to move: the frame itself, shared, not a converted copy.
    if (frame.isNull() || !from.isValid() || !to.isValid() || from.rgb() == to.rgb())
        return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Not premultiplied: otherwise half-transparent paint would look darker than it is to the
    // colour test below.
    QImage img = frame.convertToFormat(QImage::Format_ARGB32);
    const Hsv f = rgbToHsv(from.redF(), from.greenF(), from.blueF());
    const Hsv t = rgbToHsv(to.redF(), to.greenF(), to.blueF());
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const std::uint32_t px = row[x];
            // A fully transparent pixel shows no colour, so it is left alone.
            if (qAlpha(px) == 0)
                continue;
            const double r = qRed(px) / 255.0, g = qGreen(px) / 255.0, b = qBlue(px) / 255.0;
            // The cabinet's paint: a warm colour whose red and blue both stand above its green.
            if (!(r >= 0.16 && r > 1.18 * g && b > 1.1 * g))
                continue;
            const Hsv h = rgbToHsv(r, g, b);
            // Turned by the same angle that leads from the old paint to the new. The 6 keeps the
            // sum positive before fmod: 5.75 + 2 - 5.5 + 6 = 8.25 gives 2.25.
            const double hue = std::fmod(h.hue + t.hue - f.hue + 6, 6);
            // Scaled by ratio, which keeps the shading of the paint: when the paint goes from 0.8
            // to 0.4, a pixel of 0.6 goes to 0.3. A paint without saturation gives no ratio, so
            // the pixel keeps its own.
            const double sat =
                std::min(f.saturation > 0 ? h.saturation * t.saturation / f.saturation : h.saturation, 1.0);
            const double val = std::min(f.value > 0 ? h.value * t.value / f.value : h.value, 1.0);
            const double whole = std::floor(hue);
            // The hue 2.25 gives sector 2 and frac 0.25. The sector decides which channel is
            // highest and which is lowest; sector 5 is the default case.
            const int sector = std::clamp(static_cast<int>(whole), 0, 5);
            const double frac = hue - whole;
            const double p = val * (1 - sat), q = val * (1 - frac * sat), s = val * (1 - (1 - frac) * sat);
            double rgb[3];
            switch (sector) {
            case 0: rgb[0] = val, rgb[1] = s, rgb[2] = p; break;
            case 1: rgb[0] = q, rgb[1] = val, rgb[2] = p; break;
            case 2: rgb[0] = p, rgb[1] = val, rgb[2] = s; break;
            case 3: rgb[0] = p, rgb[1] = q, rgb[2] = val; break;
            case 4: rgb[0] = s, rgb[1] = p, rgb[2] = val; break;
            default: rgb[0] = val, rgb[1] = p, rgb[2] = q; break;
            }
            // Alpha is carried over, so the soft edges of the openings stay as they were.
            row[x] = qRgba(static_cast<int>(std::lround(rgb[0] * 255)),
                           static_cast<int>(std::lround(rgb[1] * 255)),
                           static_cast<int>(std::lround(rgb[2] * 255)), qAlpha(px));
        }
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool CabinetFit::fit(const CabinetProfile& profileIn, const QString& name, const QRectF& top,
                     const QRectF& lower, const QRectF& deck, const QRectF& strip, const QRectF& coin,
                     const QColor& colour, const std::vector<QRectF>& deckIn,
                     const std::vector<QRectF>& stripIn, const QImage& glassArt, const QRectF& glassRect,
                     QString& error)
{
    // Starts from nothing, so no map, button or picture of an earlier fit lives on. valid is set
    // at the end, after each step that can fail.
    reset();
    if (!profileIn.valid || name.isEmpty() || top.isEmpty()) {
        error = QStringLiteral("no cabinet");
        return false;
    }
    profile = profileIn;
    profileName = name;
    topRect = top;
    lowerRect = lower;
    deckRect = deck;
    stripRect = strip;
    coinRect = coin;
    layoutColour = colour;
    if (!quadOnto(topRect, profile.top, topTransform)) {
        error = QStringLiteral("the top glass does not map onto the cabinet");
        return false;
    }
    // A lower glass is skipped when the layout or the profile has none, but when both have one it
    // must map.
    if (!lowerRect.isEmpty() && profile.lower.size() == 4 &&
        !quadOnto(lowerRect, profile.lower, lowerTransform)) {
        error = QStringLiteral("the lower glass does not map onto the cabinet");
        return false;
    }
    if (!deckRect.isEmpty() && profile.deck.size() == 4) {
        if (!quadOnto(deckRect, profile.deck, deckTransform)) {
            error = QStringLiteral("the deck does not map onto the cabinet");
            return false;
        }
        // Taken only together with a usable deckTransform, so paint and the point conversions can
        // use it for each button in the list.
        deckButtons = deckIn;
    }
    setPaint(layoutColour);
    viewSize = profile.viewBox;
    // The panel keeps 24 units of cabinet either side; a cabinet narrower than that has no room
    // for one.
    const double panelWidth = profile.viewBox.width() - 48;
    if (!stripRect.isEmpty() && !stripIn.empty() && panelWidth > 0) {
        stripButtons = stripIn;
        // A strip 2000 wide on 1000 units of room is halved; one 500 wide would double but stops
        // at 1.25, which makes it 625 wide.
        stripScale = std::min(panelWidth / stripRect.width(), 1.25);
        const QSizeF panel = stripRect.size() * stripScale;
        // Centred 10 units below the cabinet. The view is made taller to hold the panel and
        // another 10 units under it.
        stripPlace = QRectF(
            QPointF((profile.viewBox.width() - panel.width()) * 0.5, profile.viewBox.height() + 10), panel);
        viewSize.setHeight(stripPlace.bottom() + 10);
    }
    // The glass rectangle divides the art's pixels: one without area cuts no coin.
    if (!coinRect.isEmpty() && !profile.coin.isNull() && !glassArt.isNull() && glassRect.width() > 0 &&
        glassRect.height() > 0)
        coinImage = cutCoinImage(profile.coin, coinRect, glassArt, glassRect);
    valid = true;
    return true;
}

void CabinetFit::setPaint(const QColor& colour)
{
    // An invalid colour means the cabinet's own, for which the frame comes back unchanged. The
    // work starts from the profile's frame each time, so repeated changes do not add up.
    paintColour = colour.isValid() ? colour : profile.colour;
    paintedFrame = recolourPaint(profile.frame, profile.colour, paintColour);
}

void CabinetFit::setView(QSizeF widget)
{
    if (!valid || viewSize.isEmpty())
        return;
    // The smaller ratio fits the whole view and the rest becomes equal margins: 1000 by 1500 units
    // in a widget of 800 by 600 give s = 0.4 and 200 pixels left and right.
    const double s = std::min(widget.width() / viewSize.width(), widget.height() / viewSize.height());
    view = QTransform(s, 0, 0, s, (widget.width() - viewSize.width() * s) * 0.5,
                      (widget.height() - viewSize.height() * s) * 0.5);
}

double CabinetFit::naturalScale() const
{
    const QRectF box = profile.top.boundingRect();
    if (!valid || !(box.width() > 0) || !(box.height() > 0))
        return 1.0;
    // Layout pixels per cabinet unit, by the larger of the two ratios: a top glass 800 high shown
    // on 400 units gives 2. At that view scale the glass is not shown smaller than the layout,
    // judged by its bounding box.
    return std::max(topRect.height() / box.height(), topRect.width() / box.width());
}

double CabinetFit::renderScale() const
{
    const QRectF box = profile.top.boundingRect();
    if (!valid)
        return 1.0;
    // Widget pixels per layout pixel on the top glass: cabinet units per layout pixel times the
    // view's scale.
    const double r = std::max(box.height() / topRect.height(), box.width() / topRect.width()) * view.m11();
    if (!std::isfinite(r))
        return 1.0;
    // A hair below a quarter step is that step, not the next: the factor comes from a product.
    return std::clamp(std::ceil(r * 4 - 1e-9) / 4, 1.0, 2.5);
}

// Moves a button from the strip's place in the layout to its place on the panel, in cabinet units.
// paint and widgetToLayout both use it, so a button is hit where it is drawn.
QRectF CabinetFit::shownStripButton(const QRectF& b) const
{
    return QRectF(stripPlace.topLeft() + stripScale * (b.topLeft() - stripRect.topLeft()),
                  b.size() * stripScale);
}

void CabinetFit::paint(QPainter& painter, const QImage& layoutImage, double scale) const
{
    if (!valid)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // The caller's own transform is kept as the last step. In this toolkit's products the left
    // factor applies first, so view * base goes from cabinet to widget to device.
    const QTransform base = painter.worldTransform();
    const QTransform toWidget = view * base;
    // The clip is set in cabinet units and the picture drawn in layout units, so the transform
    // changes in between; the clip stays where it was set. scale is the layout picture's pixels
    // per layout pixel, used to find the source part.
    const auto glass = [&](const QPolygonF& opening, const QTransform& glassTransform, const QRectF& rect) {
        painter.setWorldTransform(toWidget);
        painter.setClipPath(closedPolygon(opening), Qt::ReplaceClip);
        painter.setWorldTransform(glassTransform * toWidget);
        painter.drawImage(rect, layoutImage, scaledBy(rect, scale));
    };
    // The coin follows while the top glass's transform and clip are still set, as its rectangle is
    // in layout pixels.
    glass(profile.topOpening, topTransform, topRect);
    if (!coinImage.isNull())
        painter.drawImage(coinRect, coinImage);
    if (!lowerRect.isEmpty() && profile.lowerOpening.size() >= 3)
        glass(profile.lowerOpening, lowerTransform, lowerRect);

    // The frame goes over the glasses and shows them through its transparent parts, so it has to
    // be drawn after them and without their clip.
    painter.setClipping(false);
    painter.setWorldTransform(toWidget);
    painter.drawImage(QRectF(QPointF(0, 0), profile.viewBox), paintedFrame);

    if (!deckButtons.empty()) {
        // Deck and panel buttons lie on top of the cabinet and therefore come after the frame. The
        // deck is drawn in layout units through its own map.
        painter.setWorldTransform(deckTransform * toWidget);
        painter.setPen(QPen(QColor(70, 70, 76), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(QColor(8, 8, 10));
        for (const QRectF& b : deckButtons) {
            painter.drawRoundedRect(b.adjusted(-4, -4, 4, 4), 5, 5, Qt::AbsoluteSize);
            painter.drawImage(b, layoutImage, scaledBy(b, scale));
        }
    }
    if (!stripButtons.empty()) {
        painter.setWorldTransform(toWidget);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(22, 26, 33));
        painter.drawRoundedRect(stripPlace.adjusted(-6, -4, 6, 4), 6, 6, Qt::AbsoluteSize);
        for (const QRectF& b : stripButtons)
            painter.drawImage(shownStripButton(b), layoutImage, scaledBy(b, scale));
    }
    painter.restore();
}

bool CabinetFit::widgetToLayout(QPointF widget, QPointF& layout) const
{
    if (!valid)
        return false;
    // A view that cannot be inverted, such as one scaled to 0 for an empty widget, hits nothing.
    bool invertible = false;
    const QPointF v = view.inverted(&invertible).map(widget);
    if (!invertible)
        return false;
    for (const QRectF& b : stripButtons) {
        const QRectF shown = shownStripButton(b);
        if (onOrInside(shown, v)) {
            // The way back from shownStripButton: at a scale of 0.5, a point 10 units into the
            // shown button is 20 layout pixels into the real one.
            layout = b.topLeft() + (v - shown.topLeft()) / stripScale;
            return true;
        }
    }
    // Takes the point from cabinet units back to the layout; layout is written only when the map
    // can be inverted.
    const auto through = [&](const QTransform& t) {
        bool ok = false;
        const QPointF p = t.inverted(&ok).map(v);
        if (ok)
            layout = p;
        return ok;
    };
    // Tested before the openings, since the buttons are painted over the glass. Each button's
    // corners are mapped to the cabinet, because in perspective it is no upright rectangle there.
    for (const QRectF& b : deckButtons)
        if (deckTransform.map(rectCorners(b)).containsPoint(v, Qt::OddEvenFill))
            return through(deckTransform);
    if (profile.topOpening.containsPoint(v, Qt::OddEvenFill))
        return through(topTransform);
    if (!lowerRect.isEmpty() && profile.lowerOpening.containsPoint(v, Qt::OddEvenFill))
        return through(lowerTransform);
    return false;
}

bool CabinetFit::layoutToWidget(QPointF q, QPointF& widget) const
{
    if (!valid)
        return false;
    // Buttons come before the glasses here too: a button moved to the panel or the deck is found
    // there, even if its rectangle also lies inside a glass.
    for (const QRectF& b : stripButtons)
        if (b.contains(q)) {
            widget = view.map(stripPlace.topLeft() + (q - stripRect.topLeft()) * stripScale);
            return true;
        }
    for (const QRectF& b : deckButtons)
        if (b.contains(q)) {
            widget = view.map(deckTransform.map(q));
            return true;
        }
    // The widget point is filled in even when the answer is false: the point then lies on the
    // glass but outside its opening, hidden by the cabinet.
    const auto through = [&](const QTransform& t, const QPolygonF& opening) {
        const QPointF p = t.map(q);
        widget = view.map(p);
        return opening.containsPoint(p, Qt::OddEvenFill);
    };
    if (topRect.contains(q))
        return through(topTransform, profile.topOpening);
    if (lowerRect.contains(q))
        return through(lowerTransform, profile.lowerOpening);
    return false;
}
