// The cabinet maker's plan, saving and test descriptions.
#include "designer/cabmaker.h"

#include "designer/glassartwork.h"
#include "ui/cabinet/cabinetlook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <vector>

namespace cabmaker {

namespace {

// The label, marking colour (0xAARRGGBB) and help text of one editable part.
struct PartRow {
    const char* label;
    QRgb colour;
    const char* hint;
};

// Indexed by Part, so the rows must keep the order of that enum. A row forgotten after adding a
// part would still compile and hold null texts.
constexpr PartRow kMakerParts[PartCount] = {
    {"Top glass", 0xFF00C8FF,
     "Drag the four corners onto the corners of the top glass. The game's top glass is fitted into them."},
    {"Lower glass", 0xFF50E678,
     "Drag the four corners onto the corners of the lower glass (the reel glass)."},
    {"Button deck", 0xFFFFAA28,
     "Drag the four corners onto the part of the deck where the buttons sit. The game's deck buttons are set "
     "into it."},
    {"Coin mech (optional)", 0xFFE65AE6,
     "If the photo shows the coin mech, drag the corners round it: the game's glass shows it through its "
     "coin "
     "cutout. Leave it unset for none."},
    {"Outline (optional)", 0xFFFF4646,
     "Click round the cabinet's edge to cut away the room behind it; drag a point to move it, right-click it "
     "to "
     "remove it. Not needed when the photo already has a transparent background."},
    {"Paint colour", 0xFFFFFFFF,
     "Click the cabinet's paint. Cabinet Colour turns this colour into the one picked and keeps the "
     "shading."},
};

// A start rectangle as fractions of the photo's width and height.
struct StartRect {
    double left, top, width, height;
};
// Indexed by part: top glass, lower glass, button deck, coin mech. The outline and the paint have
// no start rectangle, so startCorners stops at part 3.
constexpr StartRect kMakerStarts[4] = {
    {0.12, 0.07, 0.76, 0.48},
    {0.12, 0.58, 0.76, 0.22},
    {0.1, 0.83, 0.8, 0.05},
    {0.7, 0.1, 0.12, 0.12},
};

// Rounds to tenths with halves going away from zero: 12.34 gives 12.3 and -0.25 gives -0.3.
double oneDecimal(double v)
{
    return std::round(v * 10.0) / 10.0;
}

// Writes the [[x, y], ...] form that planPoints reads back, rounded to tenths of a photo pixel. No
// points give an empty array.
QJsonArray pointArray(const QPolygonF& points)
{
    QJsonArray out;
    for (const QPointF& p : points)
        out.append(QJsonArray{oneDecimal(p.x()), oneDecimal(p.y())});
    return out;
}

// Writes the deck as a closed path in SVG notation: M for the first corner, L for the others, Z to
// close, as in "M10.0 20.0 L30.0 20.0 Z".
QString deckPathText(const QPolygonF& deck)
{
    QString text;
    for (int i = 0; i < deck.size(); ++i)
        text += QStringLiteral("%1%2 %3 ")
                    .arg(i == 0 ? QLatin1Char('M') : QLatin1Char('L'))
                    .arg(QString::number(oneDecimal(deck[i].x()), 'f', 1))
                    .arg(QString::number(oneDecimal(deck[i].y()), 'f', 1));
    return text + QLatin1Char('Z');
}

// Works on a converted copy, so the photo in the plan keeps its pixels for "photo.png". First the
// room outside the outline is cut away, then the two glasses become holes.
QImage makeFrame(const CabinetPlan& plan)
{
    QImage frame = plan.photo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    // Fewer than three points enclose nothing. The photo's own transparency then stands as it is.
    if (plan.outline.size() > 2) {
        QImage mask(frame.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            // This painter must end before the mask is drawn as a picture, hence the block of its
            // own.
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.setPen(Qt::NoPen);
            m.setBrush(Qt::white);
            m.drawPolygon(plan.outline, Qt::OddEvenFill);
        }
        // DestinationIn scales the frame by the mask's alpha: inside the outline it stays, outside
        // it turns transparent, and the antialiased edge fades.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    // Clear writes transparency whatever the brush colour. The brush is still needed, since
    // without one the polygons would have no filled area to clear.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(plan.top, Qt::OddEvenFill);
    p.drawPolygon(plan.lower, Qt::OddEvenFill);
    return frame;
}

// Describes a plan that makeCabinet has already checked. The id is the one the folder is named
// after, while the label keeps the name as typed, less the blanks at its ends.
QByteArray cabinetJson(const CabinetPlan& plan, const QString& id)
{
    QJsonObject o;
    o.insert(QStringLiteral("format"), QLatin1String(kCabinetFormat));
    o.insert(QStringLiteral("version"), kCabinetVersion);
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("label"), plan.name.trimmed());
    // An unpicked paint leaves the key out instead of writing a made-up colour.
    if (plan.paint.isValid())
        o.insert(QStringLiteral("colour"), plan.paint.name(QColor::HexRgb));
    o.insert(QStringLiteral("viewBox"), QJsonArray{plan.photo.width(), plan.photo.height()});
    o.insert(QStringLiteral("frame"), QStringLiteral("frame.png"));
    // The same test decides in makeCabinet whether "coin.png" is written, so the key and the file
    // must change together.
    const bool coin = !plan.coinRect.isEmpty();
    if (coin)
        o.insert(QStringLiteral("coin"), QStringLiteral("coin.png"));
    o.insert(QStringLiteral("top"), pointArray(plan.top));
    o.insert(QStringLiteral("lower"), pointArray(plan.lower));
    o.insert(QStringLiteral("deck"), pointArray(plan.deck));
    // The openings are the same quads that makeFrame cuts out of the frame.
    o.insert(QStringLiteral("openings"), QJsonObject{{QStringLiteral("top"), pointArray(plan.top)},
                                                     {QStringLiteral("lower"), pointArray(plan.lower)}});
    o.insert(QStringLiteral("deckPath"), deckPathText(plan.deck));
    // Keeps the maker's own inputs, which the finished pictures do not give back: the outline and,
    // if there is one, the coin rectangle in photo pixels, here without rounding.
    QJsonObject maker{{QStringLiteral("photo"), QStringLiteral("photo.png")},
                      {QStringLiteral("outline"), pointArray(plan.outline)}};
    if (coin)
        maker.insert(QStringLiteral("coin"), QJsonArray{plan.coinRect.left(), plan.coinRect.top(),
                                                        plan.coinRect.width(), plan.coinRect.height()});
    o.insert(QStringLiteral("maker"), maker);
    // QJsonObject keeps its keys in code-unit order, which is the order a sorting JSON writer gives.
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// One file of a save: written under a name of its own beside the target, renamed in at the end.
struct PendingFile {
    QString target;
    QString temporary;
};

// Keeps the temporary file in the target's folder, so the later rename need not cross file
// systems: "frame.png" is written as ".frame.png.saving".
QString pendingName(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".saving");
}

// Writes one temporary file and notes it in pending. On failure it leaves the cleaning up to the
// caller, which passes the list to dropPending.
bool writePending(const QString& target, const std::function<bool(QFile&)>& write,
                  std::vector<PendingFile>& pending)
{
    const QString tmp = pendingName(target);
    QFile file(tmp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Noted as soon as the file exists and before anything is written, so that a half-written one
    // is removed too.
    pending.push_back({target, tmp});
    // Writes are buffered, so a full disk may show up only at the flush or the close; the error is
    // therefore looked at once more after closing.
    const bool ok = write(file) && file.flush();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

void dropPending(const std::vector<PendingFile>& pending)
{
    for (const PendingFile& f : pending)
        QFile::remove(f.temporary);
}

// The format is named because the temporary name ends in ".saving", from which no picture format
// can be told.
bool cabinetPictureWrite(const QImage& picture, QFile& file)
{
    return picture.save(&file, "PNG");
}

} // namespace

// A value that is not an array gives no points, and a coordinate that is not a number becomes 0.
// The number of points is left for the caller to check.
QPolygonF planPoints(const QJsonValue& v)
{
    QPolygonF out;
    for (const QJsonValue& e : v.toArray()) {
        const QJsonArray xy = e.toArray();
        if (xy.size() == 2)
            out << QPointF(xy[0].toDouble(0), xy[1].toDouble(0));
    }
    return out;
}

// PartCount and other numbers outside the table give an empty text.
QString partLabel(int part)
{
    return part >= 0 && part < PartCount ? QString::fromLatin1(kMakerParts[part].label) : QString();
}

// Outside the table the colour is invalid, which callers can test with isValid().
QColor partColour(int part)
{
    return part >= 0 && part < PartCount ? QColor::fromRgb(kMakerParts[part].colour) : QColor();
}

QString partHint(int part)
{
    return part >= 0 && part < PartCount ? QString::fromLatin1(kMakerParts[part].hint) : QString();
}

// Scales the fractions to the photo: at 1000 x 800 the top glass starts at (120, 56) and measures
// 760 x 384. Other parts give an empty polygon.
QPolygonF startCorners(int part, QSizeF photo)
{
    if (part < 0 || part > 3)
        return {};
    const StartRect& s = kMakerStarts[part];
    return rectCorners(QRectF(s.left * photo.width(), s.top * photo.height(), s.width * photo.width(),
                              s.height * photo.height()));
}

// Turns a name into a folder name of a-z, 0-9 and single underscores: "Jack's Pot!" becomes
// "jack_s_pot". Accented letters count as separators. Different names can give the same id, and
// makeCabinet then writes into the same folder.
QString cabinetIdFromName(const QString& name)
{
    const QString lower = name.toLower();
    QString id;
    bool run = false;
    for (const QChar c : lower) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (keep) {
            id += c;
            run = false;
        } else if (!run) {
            id += QLatin1Char('_');
            run = true;
        }
    }
    while (id.startsWith(QLatin1Char('_')))
        id.remove(0, 1);
    while (id.endsWith(QLatin1Char('_')))
        id.chop(1);
    // A name without a single usable character still needs a folder.
    return id.isEmpty() ? QStringLiteral("cabinet") : id;
}

// Takes the cross product of the two edges at each corner; its sign tells which way the outline
// turns there. The square (0,0), (10,0), (10,10), (0,10) gives 100 four times. With two corners
// swapped the edges cross and the signs come out two and two. Either direction round is accepted.
bool isFourCornersGoingRound(const QPolygonF& points)
{
    if (points.size() != 4)
        return false;
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = points[(i + 1) % 4] - points[i];
        const QPointF b = points[(i + 2) % 4] - points[(i + 1) % 4];
        const double cross = a.x() * b.y() - a.y() * b.x();
        if (cross > 0)
            ++positive;
        else if (cross < 0)
            ++negative;
    }
    // One strict sign: a quad with a straight or zero corner has no area to fit a glass into.
    return positive == 4 || negative == 4;
}

// Checks the plan, renders the pictures, writes them under temporary names and then renames them
// in. The id is set only on success and the error only on failure.
bool makeCabinet(const CabinetPlan& plan, QString& id, QString& error)
{
    if (plan.photo.isNull() || plan.name.trimmed().isEmpty()) {
        error = QStringLiteral("no photo or no name");
        return false;
    }
    if (!isFourCornersGoingRound(plan.top) || !isFourCornersGoingRound(plan.lower) ||
        !isFourCornersGoingRound(plan.deck)) {
        error = QStringLiteral("a glass or the deck is not four corners going round");
        return false;
    }
    const QString made = cabinetIdFromName(plan.name);
    const QString folder = QDir::cleanPath(userCabinetsFolder() + QLatin1Char('/') + made);
    // mkpath also succeeds when the folder is already there, as it is when a cabinet is saved
    // again under its name.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot make ") + folder;
        return false;
    }
    const QDir dir(folder);
    const bool coin = !plan.coinRect.isEmpty();
    const QImage frame = makeFrame(plan);
    QImage coinPicture;
    // toAlignedRect grows the rectangle outwards to whole pixels, so a coin edge at 10.4 starts at
    // column 10. Where it reaches past the photo, the copy is transparent.
    if (coin)
        coinPicture = plan.photo.copy(plan.coinRect.toAlignedRect());

    // Every file is written before any is renamed in, "cabinet.json" last: a failure on the way
    // leaves the old profile as it was.
    std::vector<PendingFile> pending;
    // The writers capture by reference: the frame, the coin picture and the JSON bytes must live
    // until the writing loop is done.
    struct Item {
        QString name;
        std::function<bool(QFile&)> write;
    };
    std::vector<Item> items{
        {QStringLiteral("frame.png"), [&](QFile& f) { return cabinetPictureWrite(frame, f); }},
        {QStringLiteral("photo.png"), [&](QFile& f) { return cabinetPictureWrite(plan.photo, f); }},
    };
    if (coin)
        items.push_back(
            {QStringLiteral("coin.png"), [&](QFile& f) { return cabinetPictureWrite(coinPicture, f); }});
    const QByteArray json = cabinetJson(plan, made);
    // Added last, because the renames follow the order of this list. A short write counts as a
    // failure.
    items.push_back({QStringLiteral("cabinet.json"), [&](QFile& f) { return f.write(json) == json.size(); }});
    for (const Item& item : items) {
        const QString target = dir.filePath(item.name);
        if (!writePending(target, item.write, pending)) {
            dropPending(pending);
            error = QStringLiteral("Cannot write ") + target;
            return false;
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PendingFile& f = pending[i];
        // rename() does not replace on every platform; the old file goes only once the new one
        // is there to take its place.
        const bool renamed = std::rename(QFile::encodeName(f.temporary).constData(),
                                         QFile::encodeName(f.target).constData()) == 0;
        if (!renamed) {
            // The files before this one have been renamed and have no temporary left, so the list
            // to remove starts at the failed one.
            dropPending({pending.begin() + std::ptrdiff_t(i), pending.end()});
            error = QStringLiteral("Cannot write ") + f.target;
            return false;
        }
    }
    // An earlier save under the same id may have had a coin mech. Its picture goes only after the
    // new "cabinet.json", which does not name it, is in place.
    if (!coin)
        QFile::remove(dir.filePath(QStringLiteral("coin.png")));
    id = made;
    return true;
}

// Fills a plan from a JSON description. Text that is not JSON reads as an empty object and fails
// for want of a photo. After a failure the plan may be partly filled and is not to be used.
bool readTestPhoto(const QString& path, CabinetPlan& plan, QString& error)
{
    QFile file(path);
    // The size is tested before readAll, so an oversized file is not loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCabinetFileBytes) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    plan = CabinetPlan{};
    plan.name = o.value(QLatin1String("label")).toString();
    const QString photo = o.value(QLatin1String("photo")).toString();
    const QImage picture = photo.isEmpty() ? QImage() : readArtworkPicture(photo);
    if (picture.isNull()) {
        error = QStringLiteral("cannot read the photo ") + photo;
        return false;
    }
    // A larger photo is refused, not scaled, because the points in the description are pixels of
    // the photo as it stands.
    if (std::max(picture.width(), picture.height()) > kMakerPhotoSide) {
        error = QStringLiteral("the test photo must be at most 1600 pixels a side");
        return false;
    }
    plan.photo = picture.convertToFormat(QImage::Format_ARGB32);
    // The corners are taken as they come; makeCabinet is where a wrong count or a crossed quad is
    // refused.
    plan.top = planPoints(o.value(QLatin1String("top")));
    plan.lower = planPoints(o.value(QLatin1String("lower")));
    plan.deck = planPoints(o.value(QLatin1String("deck")));
    plan.outline = planPoints(o.value(QLatin1String("outline")));
    const QJsonArray coin = o.value(QLatin1String("coin")).toArray();
    // Another number of values leaves the rectangle empty, which means no coin mech.
    if (coin.size() == 4)
        plan.coinRect =
            QRectF(coin[0].toDouble(), coin[1].toDouble(), coin[2].toDouble(), coin[3].toDouble());
    if (o.contains(QLatin1String("paint")))
        plan.paint = QColor::fromString(o.value(QLatin1String("paint")).toString());
    return true;
}

} // namespace cabmaker
