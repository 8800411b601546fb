#include "ui/cabinet/cabinetlook.h"

#include "base/errorlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMaxProfileBytes = 1 << 20;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QStringList& setRoots()
{
    static QStringList roots;
    return roots;
}

// A plain file name of the profile's own folder: no path, no "..", no drive.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':'));
}

bool finiteIn(double v, double limit)
{
    return std::isfinite(v) && v >= -limit && v <= limit;
}

// [x, y, w, h] of finite numbers, w and h above 0; absent gives an empty rectangle.
bool readRect(const QJsonObject& o, const char* key, QRectF& out, bool& bad)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return false;
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4) {
        bad = true;
        return false;
    }
    double n[4];
    for (int i = 0; i < 4; ++i) {
        if (!a[i].isDouble() || !finiteIn(a[i].toDouble(), CabinetProfile::kMaxSide)) {
            bad = true;
            return false;
        }
        n[i] = a[i].toDouble();
    }
    if (n[2] <= 0 || n[3] <= 0) {
        bad = true;
        return false;
    }
    out = QRectF(n[0], n[1], n[2], n[3]);
    return true;
}

// The corners of r clockwise from the top-left.
QPolygonF cornersOf(const QRectF& r)
{
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
}

// Four corners that bound a convex shape of some area, turning one way all round.
bool convexQuad(const QPolygonF& q)
{
    if (q.size() != 4)
        return false;
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = q[i], b = q[(i + 1) % 4], c = q[(i + 2) % 4];
        const double cross = (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
        if (!(std::abs(cross) > 1e-6))
            return false;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}

// An opening as [x, y, w, h] or as four [x, y] corners; absent gives an empty rectangle.
bool readOpening(const QJsonObject& o, const char* key, QRectF& rect, QPolygonF& shape, bool& bad)
{
    const QJsonArray a = o.value(QLatin1String(key)).toArray();
    if (a.size() != 4 || !a[0].isArray())
        return readRect(o, key, rect, bad);
    QPolygonF q;
    for (const QJsonValue& corner : a) {
        const QJsonArray xy = corner.toArray();
        if (!corner.isArray() || xy.size() != 2 || !xy[0].isDouble() || !xy[1].isDouble() ||
            !finiteIn(xy[0].toDouble(), CabinetProfile::kMaxSide) ||
            !finiteIn(xy[1].toDouble(), CabinetProfile::kMaxSide)) {
            bad = true;
            return false;
        }
        q << QPointF(xy[0].toDouble(), xy[1].toDouble());
    }
    QTransform unused;
    if (!convexQuad(q) || !QTransform::quadToQuad(cornersOf(QRectF(0, 0, 1, 1)), q, unused)) {
        bad = true;
        return false;
    }
    shape = q;
    rect = q.boundingRect();
    return true;
}

// Half-open, so a point on the edge two parts share belongs to one of them only: the one it
// starts.
bool holds(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

bool loadProfileText(const QString& folder, QByteArray& text, QString& fileName, QString* error)
{
    QFile file(QDir(folder).filePath(QStringLiteral("cabinet.json")));
    fileName = file.fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read ") + file.fileName());
        return false;
    }
    if (file.size() > kMaxProfileBytes) {
        setError(error, file.fileName() + QStringLiteral(" is too large"));
        return false;
    }
    text = file.readAll();
    return true;
}

} // namespace

bool CabinetProfile::readHeader(const QString& folder, CabinetProfile& out, QString* error)
{
    QByteArray text;
    QString name;
    return loadProfileText(folder, text, name, error) && parse(text, name, folder, out, error);
}

bool CabinetProfile::read(const QString& folder, CabinetProfile& out, QString* error)
{
    CabinetProfile profile;
    if (!readHeader(folder, profile, error))
        return false;
    if (!profile.pictureName.isEmpty()) {
        const QString path = QDir(folder).filePath(profile.pictureName);
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.width() > kMaxSide || size.height() > kMaxSide) {
            setError(error, path + QStringLiteral(" is too large"));
            return false;
        }
        QImage picture = reader.read();
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 || picture.width() > kMaxSide ||
            picture.height() > kMaxSide) {
            setError(error, QStringLiteral("cannot read the cabinet picture ") + path);
            return false;
        }
        profile.picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        profile.size = QSizeF(picture.size());
        // The openings were measured on this picture: one outside it is a broken profile.
        const QRectF whole(QPointF(0, 0), profile.size);
        for (const QRectF& r : {profile.top, profile.lower, profile.deck, profile.strip})
            if (!r.isEmpty() && !whole.contains(r)) {
                setError(error, folder + QStringLiteral(": an opening lies outside the cabinet picture"));
                return false;
            }
        profile.loaded = true;
    }
    out = std::move(profile);
    return true;
}

bool CabinetProfile::parse(const QByteArray& text, const QString& name, const QString& folder,
                           CabinetProfile& out, QString* error)
{
    QJsonParseError status{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &status);
    if (status.error != QJsonParseError::NoError || !doc.isObject()) {
        setError(error, name + QStringLiteral(" is not a cabinet profile"));
        return false;
    }
    const QJsonObject o = doc.object();
    const QString id = o.value(QLatin1String("id")).toString();
    if (id.isEmpty()) {
        setError(error, name + QStringLiteral(" names no id"));
        return false;
    }
    CabinetProfile p;
    p.id = id;
    p.label = o.value(QLatin1String("label")).toString(id);
    p.folder = folder;
    bool bad = false;
    const struct {
        const char* key;
        QRectF* rect;
        QPolygonF* shape;
    } openings[] = {{"top", &p.top, &p.topShape},
                    {"lower", &p.lower, &p.lowerShape},
                    {"deck", &p.deck, &p.deckShape},
                    {"strip", &p.strip, &p.stripShape}};
    for (const auto& opening : openings) {
        readOpening(o, opening.key, *opening.rect, *opening.shape, bad);
        if (bad) {
            setError(error, name + QStringLiteral(": \"%1\" is not a rectangle [x, y, w, h] nor four convex "
                                                  "corners [[x, y], ...]")
                                       .arg(QLatin1String(opening.key)));
            return false;
        }
    }
    if (p.top.isEmpty()) {
        setError(error, name + QStringLiteral(" has no top glass opening"));
        return false;
    }
    const QJsonValue colour = o.value(QLatin1String("colour"));
    if (colour.isString()) {
        const QString c = colour.toString();
        p.colour = c.startsWith(QLatin1Char('#')) ? QColor::fromString(c) : QColor();
        if (!p.colour.isValid()) {
            setError(error, name + QStringLiteral(": \"colour\" is not #rrggbb"));
            return false;
        }
    }
    const QJsonValue picture = o.value(QLatin1String("picture"));
    if (picture.isString() && !picture.toString().isEmpty()) {
        // A shared profile must not read pictures from anywhere else on the disk.
        if (!plainName(picture.toString())) {
            setError(error, name + QStringLiteral(": the picture must lie in the profile's folder"));
            return false;
        }
        p.pictureName = picture.toString();
    } else {
        bool badSize = false;
        QRectF size;
        const QJsonArray a = o.value(QLatin1String("size")).toArray();
        if (a.size() == 2 && a[0].isDouble() && a[1].isDouble())
            size = QRectF(0, 0, a[0].toDouble(), a[1].toDouble());
        else
            badSize = true;
        if (badSize || !finiteIn(size.width(), kMaxSide) || !finiteIn(size.height(), kMaxSide) ||
            size.width() < 1 || size.height() < 1) {
            setError(error, name + QStringLiteral(" names neither a picture nor a size"));
            return false;
        }
        for (const QRectF& r : {p.top, p.lower, p.deck, p.strip})
            if (!r.isEmpty() && !size.contains(r)) {
                setError(error, name + QStringLiteral(": an opening lies outside the cabinet"));
                return false;
            }
        p.size = size.size();
        p.loaded = true;
    }
    out = std::move(p);
    return true;
}

QStringList cabinetProfileRoots()
{
    if (!setRoots().isEmpty())
        return setRoots();
    return {QDir(QString::fromStdString(vorn::userDataDir())).filePath(QStringLiteral("cabinets"))};
}

void setCabinetProfileRoots(const QStringList& roots)
{
    setRoots() = roots;
}

QString findCabinetProfileFolder(const QString& name)
{
    if (!plainName(name))
        return QString();
    for (const QString& root : cabinetProfileRoots()) {
        const QString folder = QDir(root).filePath(name);
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("cabinet.json"))).isFile())
            return folder;
    }
    return QString();
}

bool CabinetFit::fit(const CabinetProfile& profile, const NativeLayout& section, QSize layout,
                     const std::vector<QRectF>& deck, const std::vector<QRectF>& beneath, const QImage& art,
                     const QRectF&, QString* error)
{
    clear();
    profileId = profile.id;
    deckButtons = deck;
    beneathButtons = beneath;
    glassArt = art;
    if (!profile.loaded || section.cabinetProfile.isEmpty() || section.top.isEmpty()) {
        setError(error, QStringLiteral("no cabinet"));
        return false;
    }
    const QRectF whole(0, 0, layout.width(), layout.height());
    std::vector<Part> placed;
    // A part of the layout goes into its opening, its corners onto the opening's corners; only
    // the piece of it on the layout is shown, in the share of the opening it takes.
    auto place = [&](const QRectF& part, const QRectF& opening, const QPolygonF& corners) {
        const QRectF shown = part & whole;
        if (shown.isEmpty() || opening.isEmpty())
            return false;
        Part placedPart;
        if (!QTransform::quadToQuad(cornersOf(part), corners.size() == 4 ? corners : cornersOf(opening),
                                    placedPart.toOpening))
            return false;
        placedPart.layout = shown;
        placedPart.shape = placedPart.toOpening.map(cornersOf(shown));
        placedPart.opening = placedPart.shape.boundingRect();
        placed.push_back(placedPart);
        return true;
    };
    if (!place(section.top, profile.top, profile.topShape)) {
        setError(error, QStringLiteral("the top glass does not map onto the cabinet"));
        return false;
    }
    if (!section.lower.isEmpty() && !place(section.lower, profile.lower, profile.lowerShape)) {
        setError(error, QStringLiteral("the lower glass does not map onto the cabinet"));
        return false;
    }
    if (!section.deck.isEmpty() && !place(section.deck, profile.deck, profile.deckShape)) {
        setError(error, QStringLiteral("the deck does not map onto the cabinet"));
        return false;
    }
    // The strip beneath the deck shows only where the cabinet has room for it.
    if (!section.strip.isEmpty() && !profile.strip.isEmpty())
        place(section.strip, profile.strip, profile.stripShape);
    parts = std::move(placed);
    size = profile.size;
    layoutSize = layout;
    cabinet = profile.picture;
    photographed = profile.colour;
    if (section.cabinetColour)
        paint_ = QColor::fromRgba(*section.cabinetColour);
    valid = true;
    return true;
}

void CabinetFit::setViewSize(QSizeF view)
{
    if (!valid || size.isEmpty() || view.isEmpty())
        return;
    scale = std::min(view.width() / size.width(), view.height() / size.height());
    offset = QPointF((view.width() - size.width() * scale) / 2, (view.height() - size.height() * scale) / 2);
}

QRectF CabinetFit::openingBox() const
{
    QRectF box;
    for (const Part& p : parts)
        box = box.united(p.opening);
    return box;
}

QRectF CabinetFit::layoutBox() const
{
    QRectF box;
    for (const Part& p : parts)
        box = box.united(p.layout);
    return box;
}

double CabinetFit::layoutScale() const
{
    const QRectF glass = openingBox(), shown = layoutBox();
    if (!valid || glass.isEmpty() || shown.isEmpty())
        return 1.0;
    return std::max(shown.height() / glass.height(), shown.width() / glass.width());
}

double CabinetFit::pictureScale() const
{
    const QRectF glass = openingBox();
    if (!valid || glass.isEmpty() || layoutSize.isEmpty())
        return 1.0;
    const double need =
        std::max(glass.height() / layoutSize.height(), glass.width() / layoutSize.width()) * scale;
    if (!std::isfinite(need))
        return 1.0;
    return std::clamp(std::ceil(need * 4.0 - 1e-9) / 4.0, 1.0, 2.5);
}

void CabinetFit::setPaint(const QColor& colour)
{
    paint_ = colour;
}

const QImage& CabinetFit::paintedCabinet() const
{
    if (!paint_.isValid() || cabinet.isNull())
        return cabinet;
    if (painted_.isNull() || paintedWith_ != paint_) {
        // The photograph's light and shade stay; its colour becomes the paint's. The alpha of
        // the photograph is put back, so its cut-out edges stay clear.
        QImage out = cabinet.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter q(&out);
        q.setCompositionMode(QPainter::CompositionMode_Multiply);
        q.fillRect(out.rect(), QColor(paint_.red(), paint_.green(), paint_.blue()));
        q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        q.drawImage(0, 0, cabinet);
        q.end();
        painted_ = out;
        paintedWith_ = paint_;
    }
    return painted_;
}

void CabinetFit::draw(QPainter& p, const QImage& layoutPicture, double a) const
{
    if (!valid || size.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF body(offset, size * scale);
    if (!cabinet.isNull())
        p.drawImage(body, paintedCabinet());
    else
        p.fillRect(body, paint_.isValid()         ? paint_
                         : photographed.isValid() ? photographed
                                                  : QColor(48, 36, 28));
    const QTransform view = QTransform::fromTranslate(offset.x(), offset.y()).scale(scale, scale);
    const QTransform base = p.worldTransform();
    for (const Part& part : parts) {
        const QRectF source(part.layout.x() * a, part.layout.y() * a, part.layout.width() * a,
                            part.layout.height() * a);
        // Layout units through the opening's perspective, then into the view.
        p.setWorldTransform(part.toOpening * view * base);
        p.drawImage(part.layout, layoutPicture, source);
    }
    p.setWorldTransform(base);
    p.restore();
}

bool CabinetFit::mapFromLayout(QPointF lp, QPointF* viewPoint) const
{
    if (!valid)
        return false;
    for (const Part& part : parts) {
        if (!holds(part.layout, lp))
            continue;
        const QPointF c = part.toOpening.map(lp);
        if (viewPoint)
            *viewPoint = offset + c * scale;
        return true;
    }
    return false;
}

bool CabinetFit::mapToLayout(QPointF vp, QPointF* layoutPoint) const
{
    if (!valid || !(scale > 0))
        return false;
    const QPointF c = (vp - offset) / scale;
    for (const Part& part : parts) {
        // An upright opening keeps the half-open rule of the layout's parts; a slanted one is
        // its shape.
        const bool upright = part.toOpening.type() <= QTransform::TxScale;
        if (upright ? !holds(part.opening, c) : !part.shape.containsPoint(c, Qt::OddEvenFill))
            continue;
        bool invertible = false;
        const QPointF l = part.toOpening.inverted(&invertible).map(c);
        if (!invertible)
            continue;
        if (layoutPoint)
            *layoutPoint = l;
        return true;
    }
    return false;
}
