/*
 * Lights a glass picture from behind with lamps whose light stays inside the openings of the black
 * print. build scales the art, gives each opening a domain id and prepares a dimmed base picture;
 * each lamp then gets a footprint, its light weight for the pixels of its domain. render copies
 * the base and adds the lamps that are on, blending towards the full art in ordinary domains and
 * adding light through two inks in filtered ones. Lamps may be added before or after build, which
 * recomputes their footprints. render keeps its working lists in the object, so two renders of one
 * Lighting must not overlap.
 */
#include "render/glasslight.h"

#include "render/core/img32.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace glow {

namespace {

// Pixel bytes of a picture read as RGBA8888, row by row.
struct Rgba8888 {
    // Converted once, so at() yields the bytes in the order R, G, B, A on any machine. It does no
    // range check; callers keep x and y inside the picture.
    QImage image;
    explicit Rgba8888(const QImage& source) : image(source.convertToFormat(QImage::Format_RGBA8888)) {}
    const uchar* at(int x, int y) const { return image.constScanLine(y) + 4 * static_cast<qsizetype>(x); }
};

QString sizeMismatch(const char* what, const QImage& image, const QImage& art)
{
    return QStringLiteral("%1 is %2 x %3, the art %4 x %5")
        .arg(QLatin1String(what))
        .arg(image.width())
        .arg(image.height())
        .arg(art.width())
        .arg(art.height());
}

// Returns false so that a check can report and leave in one statement; error may be null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// A front glass keeps its alpha, premultiplied; any other glass is opaque.
QImage::Format outFormat(bool front)
{
    return front ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// A level the lamp map hands over: NaN and infinities count as off, so no NaN reaches a pixel.
float clampLevel(double v)
{
    if (!std::isfinite(v))
        return 0.0f;
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// Rounds to the nearest integer and caps at alpha, because a premultiplied colour may not exceed
// it: 200.6 with alpha 128 gives 128. The negated test sends NaN to 0, and the limit of 1e6 keeps
// the cast to int in range.
int channel(float value, int alpha)
{
    const double v = static_cast<double>(value) + 0.5;
    if (!(v > 0))
        return 0;
    return std::min(static_cast<int>(std::min(v, 1e6)), alpha);
}

} // namespace

// The checks down to the size limit come before a member is written, so a refusal there leaves the
// previous glass whole. The later steps depend on each other: render domains need the decoded
// ones, buildFiltered needs the rectangles, blind needs filteredIndex, and setLevel needs lit,
// domains and blind.
bool Lighting::build(const GlassInputs& in, double newScale, double newOffLevel, QString* error)
{
    const QImage& art = in.art;
    // Written as a negation so that a NaN scale is refused too.
    if (art.isNull() || !(newScale > 0))
        return fail(error, QStringLiteral("no glass art"));
    if (in.lastBlack.size() != art.size())
        return fail(error, sizeMismatch("the last black", in.lastBlack, art));
    if (!in.openingMap.isNull() && in.openingMap.size() != art.size())
        return fail(error, sizeMismatch("the opening map", in.openingMap, art));
    if (!in.coverageMap.isNull() && in.coverageMap.size() != art.size())
        return fail(error, sizeMismatch("the coverage map", in.coverageMap, art));
    // Either both are given or neither: the test is true when just one of them is there.
    if (in.coverageMap.isNull() != in.filteredDomains.empty())
        return fail(error, QStringLiteral("filtered print needs both its coverage map and its domains"));
    if (!in.coverageMap.isNull() && in.openingMap.isNull())
        return fail(error, QStringLiteral("filtered print needs an opening map"));

    // The lit glass is allocated several times over (lit, base, domain ids): refuse a scale
    // that would make it larger than any picture the renderers draw.
    const double w = std::max(1.0, std::round(art.width() * newScale));
    // At least one pixel remains: 3 art pixels at scale 0.1 round to 0 and become 1.
    const double h = std::max(1.0, std::round(art.height() * newScale));
    if (!(w <= kMaxImageSide && h <= kMaxImageSide && w * h <= static_cast<double>(kMaxImagePixels)))
        return fail(error, QStringLiteral("the lit glass would be %1 x %2 pixels, too large to draw")
                               .arg(w, 0, 'f', 0)
                               .arg(h, 0, 'f', 0));

    artWidth = art.width();
    artHeight = art.height();
    scale = newScale;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    front = in.front;
    // Zero, negative and NaN exposures all become 0, with which lightFiltered adds no light.
    responseExposure = in.responseExposure > 0 ? in.responseExposure : 0.0;

    if (!decodeDomains(in, error)) {
        // With maxDomain 0 footprintMatches turns every lamp away, so ids from the half-read glass
        // are not used as indexes.
        maxDomain = 0;
        return false;
    }

    // Render-resolution domains and each domain's bounding rectangle.
    domains.assign(static_cast<std::size_t>(width) * height, 0);
    // Art column and row under the centre of each render pixel. At scale 2 column 3 reads 3.5 / 2
    // = 1.75, so art column 1. The limit matters when the size was rounded up: 3 art pixels at
    // scale 0.5 become 2, and column 1 would read 1.5 / 0.5 = 3, one past the end.
    std::vector<int> colFor(static_cast<std::size_t>(width)), rowFor(static_cast<std::size_t>(height));
    for (int j = 0; j < width; ++j)
        colFor[static_cast<std::size_t>(j)] = std::min(static_cast<int>((j + 0.5) / scale), artWidth - 1);
    for (int i = 0; i < height; ++i)
        rowFor[static_cast<std::size_t>(i)] = std::min(static_cast<int>((i + 0.5) / scale), artHeight - 1);
    // Inclusive edges; right stays -1 for an id that no render pixel shows.
    struct Bounds {
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    };
    std::vector<Bounds> bounds(static_cast<std::size_t>(maxDomain) + 1);
    for (int i = 0; i < height; ++i) {
        const std::int32_t* artRow =
            artDomains.data() + static_cast<std::size_t>(rowFor[static_cast<std::size_t>(i)]) * artWidth;
        std::int32_t* row = domains.data() + static_cast<std::size_t>(i) * width;
        for (int j = 0; j < width; ++j) {
            const std::int32_t id = artRow[colFor[static_cast<std::size_t>(j)]];
            row[j] = id;
            if (id != 0) {
                Bounds& b = bounds[static_cast<std::size_t>(id)];
                b.left = std::min(b.left, j);
                b.right = std::max(b.right, j);
                b.top = std::min(b.top, i);
                b.bottom = std::max(b.bottom, i);
            }
        }
    }
    // Indexed by id, with entry 0 standing for no domain. The rectangle stays null where an id has
    // no render pixel, either a gap in the map's numbering or an opening lost at a small scale;
    // other methods test for that.
    domainRects.assign(static_cast<std::size_t>(maxDomain) + 1, QRect());
    for (int id = 1; id <= maxDomain; ++id) {
        const Bounds& b = bounds[static_cast<std::size_t>(id)];
        if (b.right >= 0)
            domainRects[static_cast<std::size_t>(id)] =
                QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom));
    }

    // Without the cleared index, lamps could be routed to filtered domains that were never
    // finished.
    if (!buildFiltered(in, error)) {
        filtered.clear();
        filteredIndex.clear();
        return false;
    }

    // One flag per id. A blind domain has to be a filtered one; setLevel dims it with printLevel,
    // like the print around the openings.
    blind.assign(static_cast<std::size_t>(maxDomain) + 1, 0);
    for (std::int32_t id : in.blindDomains) {
        if (id < 1 || id >= static_cast<std::int32_t>(filteredIndex.size()) ||
            filteredIndex[static_cast<std::size_t>(id)] == -1) {
            blind.clear();
            return fail(error, QStringLiteral("blind domain %1 is not a filtered domain").arg(id));
        }
        blind[static_cast<std::size_t>(id)] = 1;
    }

    // Converting first lets the smooth scaling work on premultiplied colours, so transparent
    // pixels do not bleed into the edges. Converting again afterwards guarantees the format that
    // render compares with.
    lit = art.convertToFormat(outFormat(front))
              .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(outFormat(front));
    setLevel(newOffLevel);
    // Lamps outlive a rebuild, but their footprints depend on the scale and the domains and must
    // be made anew.
    for (auto& lamp : lamps)
        computeFootprint(lamp);
    return true;
}

// Fills artDomains with one id per art pixel, 0 on the black. Without an opening map the connected
// openings are numbered in scan order; with one the ids are read from its pixels and checked
// against the last black. The caller must have set artWidth and artHeight.
bool Lighting::decodeDomains(const GlassInputs& in, QString* error)
{
    const Rgba8888 black(in.lastBlack);
    // With lastBlackByAlpha an opening is where alpha is below 128; otherwise where red is 128 or
    // more, and the other channels are not looked at.
    const auto opening = [&](int x, int y) {
        const uchar* p = black.at(x, y);
        return in.lastBlackByAlpha ? p[3] < 128 : p[0] >= 128;
    };
    artDomains.assign(static_cast<std::size_t>(artWidth) * artHeight, 0);
    maxDomain = domainCount = 0;
    hasOpeningMap = !in.openingMap.isNull();
    const auto idAt = [&](int x, int y) -> std::int32_t& {
        return artDomains[static_cast<std::size_t>(y) * artWidth + x];
    };

    if (!hasOpeningMap) {
        // An explicit stack in place of recursion, so a large opening cannot exhaust the call
        // stack.
        std::vector<std::pair<int, int>> stack;
        for (int y = 0; y < artHeight; ++y)
            for (int x = 0; x < artWidth; ++x) {
                if (idAt(x, y) != 0 || !opening(x, y))
                    continue;
                const std::int32_t id = ++maxDomain;
                idAt(x, y) = id;
                stack.assign(1, {x, y});
                while (!stack.empty()) {
                    const auto [cx, cy] = stack.back();
                    stack.pop_back();
                    // Four neighbours only: openings that touch just at a corner become separate
                    // domains.
                    const int nx[4] = {cx - 1, cx + 1, cx, cx};
                    const int ny[4] = {cy, cy, cy - 1, cy + 1};
                    for (int k = 0; k < 4; ++k) {
                        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= artWidth || ny[k] >= artHeight)
                            continue;
                        if (idAt(nx[k], ny[k]) == 0 && opening(nx[k], ny[k])) {
                            // Marked before it is pushed, so no pixel gets on the stack twice.
                            idAt(nx[k], ny[k]) = id;
                            stack.emplace_back(nx[k], ny[k]);
                        }
                    }
                }
            }
        // Numbering without gaps makes the highest id the count as well.
        domainCount = maxDomain;
        return true;
    }

    const Rgba8888 map(in.openingMap);
    // Ids in a map may have gaps, so distinct ones are counted apart from the highest: a map with
    // only 2 and 7 gives maxDomain 7 and domainCount 2.
    std::vector<bool> seen;
    for (int y = 0; y < artHeight; ++y)
        for (int x = 0; x < artWidth; ++x) {
            const uchar* p = map.at(x, y);
            // The low byte is in red and the high byte in green: red 44 and green 1 make id 300.
            const std::int32_t id = p[0] + 256 * p[1];
            if (p[2] == 255 && p[3] == 255 && id != 0) {
                if (!opening(x, y))
                    return fail(error,
                                QStringLiteral("opening map: domain %1 crosses the last black at (%2, %3)")
                                    .arg(id)
                                    .arg(x)
                                    .arg(y));
                idAt(x, y) = id;
                maxDomain = std::max(maxDomain, id);
                if (seen.size() <= static_cast<std::size_t>(id))
                    seen.resize(static_cast<std::size_t>(id) + 1, false);
                if (!seen[static_cast<std::size_t>(id)]) {
                    seen[static_cast<std::size_t>(id)] = true;
                    ++domainCount;
                }
            } else if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) {
                // An empty map pixel must lie on the black. Together with the opposite test above,
                // the domains cover exactly the openings.
                if (opening(x, y))
                    return fail(
                        error,
                        QStringLiteral("opening map: the last black's opening at (%1, %2) is in no domain")
                            .arg(x)
                            .arg(y));
            } else {
                // Half-transparent or blended pixels end here, and so does id 0 with blue and
                // alpha at 255, so a map with smoothed edges is refused.
                return fail(
                    error,
                    QStringLiteral("opening map: pixel (%1, %2) is %3 %4 %5 %6, not a domain (B = A = 255) "
                                   "or nothing (all 0)")
                        .arg(x)
                        .arg(y)
                        .arg(p[0])
                        .arg(p[1])
                        .arg(p[2])
                        .arg(p[3]));
            }
        }
    return true;
}

// Gives each filtered domain a slot and the average cover of its two inks per render pixel.
// filteredIndex leads from a domain id to its slot, -1 for an ordinary domain; without a coverage
// map it stays -1 throughout and no lamp takes the filtered path.
bool Lighting::buildFiltered(const GlassInputs& in, QString* error)
{
    filtered.clear();
    filteredIndex.assign(static_cast<std::size_t>(maxDomain) + 1, -1);
    if (in.coverageMap.isNull())
        return true;
    for (std::int32_t id : in.filteredDomains) {
        if (id < 1 || id > maxDomain || domainRects[static_cast<std::size_t>(id)].isNull())
            return fail(error, QStringLiteral("filtered domain %1 is not in the opening map").arg(id));
        // A domain listed twice keeps its first slot.
        if (filteredIndex[static_cast<std::size_t>(id)] != -1)
            continue;
        // Taken before the push, so the size is the position the new entry will get.
        filteredIndex[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(filtered.size());
        FilteredDomain fd;
        fd.id = id;
        fd.rect = domainRects[static_cast<std::size_t>(id)];
        filtered.push_back(std::move(fd));
    }
    const Rgba8888 cover(in.coverageMap);
    for (int y = 0; y < artHeight; ++y)
        for (int x = 0; x < artWidth; ++x) {
            const uchar* p = cover.at(x, y);
            // Red and green carry the cover of the two inks; blue has no use and must be 0.
            if (p[2] != 0)
                return fail(error, QStringLiteral("coverage map: blue is %1 at (%2, %3); it must be 0")
                                       .arg(p[2])
                                       .arg(x)
                                       .arg(y));
            const std::int32_t id = artDomains[static_cast<std::size_t>(y) * artWidth + x];
            // Ink is allowed only where a filtered domain will use it; elsewhere it would be lost
            // without a word.
            if ((p[0] != 0 || p[1] != 0) && (id == 0 || filteredIndex[static_cast<std::size_t>(id)] == -1))
                return fail(error,
                            QStringLiteral("coverage map: ink at (%1, %2) outside the filtered domains")
                                .arg(x)
                                .arg(y));
        }
    // The art pixels a render pixel covers along one axis: [lo, hi).
    const auto span = [this](int c, int artSize, int& lo, int& hi) {
        // At scale 0.5 render pixel 3 covers art pixels 6 and 7. At scale 2 pixel 2 gives lo 1 and
        // hi floor(1.5) = 1, which is raised to 2. The range thus holds at least one pixel, and
        // the average below never divides by zero.
        lo = std::min(static_cast<int>(std::floor(c / scale)), artSize - 1);
        hi = static_cast<int>(std::floor((c + 1) / scale));
        hi = hi > artSize ? artSize : std::max(hi, lo + 1);
    };
    for (FilteredDomain& fd : filtered) {
        const QRect& r = fd.rect;
        const std::size_t n = static_cast<std::size_t>(r.width()) * r.height();
        fd.redCoverage.assign(n, 0);
        fd.greenCoverage.assign(n, 0);
        // Six floats per pixel: RGB light for the first ink, then RGB for the second. They start
        // at zero, and lightFiltered leaves them at zero after each use.
        fd.light.assign(n * 6, 0.0f);
        for (int c = r.top(); c <= r.bottom(); ++c) {
            int r0 = 0, r1 = 0;
            span(c, artHeight, r0, r1);
            for (int j = r.left(); j <= r.right(); ++j) {
                // The rectangle can hold pixels of other domains; their cover stays 0, so this
                // domain never draws on them.
                if (domains[static_cast<std::size_t>(c) * width + j] != fd.id)
                    continue;
                int c0 = 0, c1 = 0;
                span(j, artWidth, c0, c1);
                long long red = 0, green = 0;
                for (int ar = r0; ar < r1; ++ar)
                    for (int ac = c0; ac < c1; ++ac) {
                        const uchar* p = cover.at(ac, ar);
                        red += p[0];
                        green += p[1];
                    }
                const long long count = static_cast<long long>(r1 - r0) * (c1 - c0);
                const std::size_t k = static_cast<std::size_t>(c - r.top()) * r.width() + (j - r.left());
                // Adding half the count rounds to nearest: a sum of 510 over 4 pixels gives 512 /
                // 4 = 128.
                fd.redCoverage[k] = static_cast<std::uint8_t>((red + count / 2) / count);
                fd.greenCoverage[k] = static_cast<std::uint8_t>((green + count / 2) / count);
            }
        }
    }
    return true;
}

// Makes base from lit each time and not from the previous base, so repeated calls do not darken it
// further. A NaN level counts as 0.
void Lighting::setLevel(double newOffLevel)
{
    offLevel = std::isnan(newOffLevel) ? 0.0 : std::clamp(newOffLevel, 0.0, 1.0);
    base = lit.copy();
    if (base.isNull())
        return;
    // The domains can be used only if they belong to a picture of this size; otherwise the whole
    // picture takes offLevel.
    const bool built = domains.size() == static_cast<std::size_t>(width) * height && base.width() == width &&
                       base.height() == height;
    for (int y = 0; y < base.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(base.scanLine(y));
        for (int x = 0; x < base.width(); ++x) {
            double level = offLevel;
            // A negative printLevel means it is not set. When set, it replaces offLevel outside
            // the domains and in the blind ones.
            if (printLevel >= 0 && built) {
                const std::int32_t id = domains[static_cast<std::size_t>(y) * width + x];
                if (id == 0 ||
                    (static_cast<std::size_t>(id) < blind.size() && blind[static_cast<std::size_t>(id)]))
                    level = printLevel;
            }
            const QRgb p = row[x];
            // Alpha is kept, and as level is at most 1 the colours stay within it: red 200 at
            // level 0.25 becomes 50.
            row[x] = qRgba(static_cast<int>(qRed(p) * level), static_cast<int>(qGreen(p) * level),
                           static_cast<int>(qBlue(p) * level), qAlpha(p));
        }
    }
}

// Negative and NaN levels switch the separate print level off. Before the first build there is no
// picture to dim, and build's own setLevel call picks the value up.
void Lighting::setPrintLevel(double level)
{
    printLevel = !(level >= 0) ? -1.0 : std::min(level, 1.0);
    if (!lit.isNull())
        setLevel(offLevel);
}

// Returns the index that setLamp takes. Before the first build the footprint stays empty until
// build fills it in.
int Lighting::addLamp(const Lamp& lamp)
{
    LampLight light;
    static_cast<Lamp&>(light) = lamp;
    computeFootprint(light);
    lamps.push_back(std::move(light));
    return static_cast<int>(lamps.size()) - 1;
}

void Lighting::setLamp(int index, const Lamp& lamp)
{
    if (index < 0 || index >= static_cast<int>(lamps.size()))
        return;
    LampLight& light = lamps[static_cast<std::size_t>(index)];
    // Assigns the Lamp part alone; the derived fields are made anew by the next call.
    static_cast<Lamp&>(light) = lamp;
    computeFootprint(light);
}

// Finds the domain a lamp belongs to, then works out its light weight for each pixel there. The
// results are cleared first, so a lamp that finds no domain has an empty footprint, which
// footprintMatches refuses.
void Lighting::computeFootprint(LampLight& lamp) const
{
    lamp.resolvedDomain = 0;
    lamp.filteredIndex = -1;
    lamp.footprint.clear();
    lamp.footprintRect = QRect();
    if (artDomains.size() != static_cast<std::size_t>(artWidth) * artHeight || artWidth <= 0 ||
        domainRects.size() != static_cast<std::size_t>(maxDomain) + 1)
        return;
    // Art pixel at a position, or 0 outside the art (also for NaN and huge positions).
    const auto idAt = [this](double x, double y) -> std::int32_t {
        if (!(x > -1.0 && y > -1.0 && x < artWidth && y < artHeight))
            return 0;
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (ix < 0 || iy < 0)
            return 0;
        return artDomains[static_cast<std::size_t>(iy) * artWidth + ix];
    };
    // With no domain named, the opening under the lamp counts, or else the nearest one in a square
    // of R art pixels around it. A lamp placed slightly on the black thus still lights its
    // opening.
    if (lamp.domain < 1) {
        std::int32_t id = idAt(lamp.x, lamp.y);
        if (id == 0 && std::isfinite(lamp.spread)) {
            // A spread beyond the art reaches no further than the art's own diagonal.
            const int R = static_cast<int>(std::min(std::ceil(lamp.spread), double(artWidth + artHeight)));
            double best = 1e18;
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx) {
                    const std::int32_t found = idAt(lamp.x + dx, lamp.y + dy);
                    const double d2 = double(dx) * dx + double(dy) * dy;
                    // The strict comparison lets the first one found, in row order, win a tie.
                    if (found != 0 && d2 < best) {
                        best = d2;
                        id = found;
                    }
                }
        }
        lamp.resolvedDomain = id;
    } else if (hasOpeningMap && lamp.domain <= maxDomain &&
               !domainRects[static_cast<std::size_t>(lamp.domain)].isNull()) {
        // A named domain counts only with an opening map and when it shows in the render picture;
        // otherwise the lamp stays without a domain and gives no light.
        lamp.resolvedDomain = lamp.domain;
    }
    if (lamp.resolvedDomain == 0)
        return;
    const std::size_t id = static_cast<std::size_t>(lamp.resolvedDomain);
    lamp.filteredIndex = id < filteredIndex.size() ? filteredIndex[id] : -1;
    const QRect r = domainRects[id];
    lamp.footprintRect = r;
    lamp.footprint.assign(static_cast<std::size_t>(r.width()) * r.height(), 0.0f);
    // Spread and position are in art pixels and are scaled here. The lower limit of half a pixel
    // keeps twoSigma2 above zero for a spread of 0.
    const double sigma = std::max(scale * lamp.spread, 0.5);
    // Fill mixes the Gaussian with a slower tail that evens out the opening. At a distance of 3
    // sigma the Gaussian is about 0.011 and the tail 0.5, so a fill of 0.2 gives 0.8 * 0.011 + 0.2
    // * 0.5, about 0.109 times the brightness.
    const double f = std::clamp(lamp.fill, 0.0, 1.0);
    const double cx = scale * lamp.x, cy = scale * lamp.y;
    const double twoSigma2 = 2 * sigma * sigma;
    const double tail2 = (3 * sigma) * (3 * sigma);
    for (int i = r.top(); i <= r.bottom(); ++i)
        for (int j = r.left(); j <= r.right(); ++j) {
            // Pixels of other domains inside the rectangle keep weight 0, which stops the light at
            // the black.
            if (domains[static_cast<std::size_t>(i) * width + j] != lamp.resolvedDomain)
                continue;
            const double d2 = (j + 0.5 - cx) * (j + 0.5 - cx) + (i + 0.5 - cy) * (i + 0.5 - cy);
            const double weight =
                lamp.brightness * ((1 - f) * std::exp(-d2 / twoSigma2) + f / (1 + d2 / tail2));
            lamp.footprint[static_cast<std::size_t>(i - r.top()) * r.width() + (j - r.left())] =
                static_cast<float>(weight);
        }
}

// Tells whether a footprint still fits the present domains, for example after a failed build.
// render indexes by resolvedDomain and filteredIndex without further checks, so it skips each lamp
// that does not pass here.
bool Lighting::footprintMatches(const LampLight& lamp) const
{
    if (lamp.footprint.empty() || lamp.resolvedDomain < 1 || lamp.resolvedDomain > maxDomain)
        return false;
    const QRect& rect = domainRects[static_cast<std::size_t>(lamp.resolvedDomain)];
    if (lamp.footprintRect != rect ||
        lamp.footprint.size() != static_cast<std::size_t>(rect.width()) * rect.height())
        return false;
    if (lamp.filteredIndex < 0)
        return true;
    return lamp.filteredIndex < static_cast<std::int32_t>(filtered.size()) &&
           filtered[static_cast<std::size_t>(lamp.filteredIndex)].id == lamp.resolvedDomain;
}

int Lighting::addLamp(std::int32_t number, double x, double y, double brightness, double spread, double fill,
                      QRgb colour, std::int32_t domain, std::int32_t filter)
{
    Lamp lamp;
    lamp.number = number;
    lamp.x = x;
    lamp.y = y;
    lamp.brightness = brightness;
    lamp.spread = spread;
    lamp.fill = fill;
    lamp.colour = colour;
    lamp.domain = domain;
    lamp.filter = filter;
    return addLamp(lamp);
}

// Same drawing on the worker pool shared by the process.
void Lighting::render(const LevelFunction& lampLevel, QImage& out) const
{
    render(lampLevel, out, WorkerPool::process());
}

// Works in stages: copy the base, sort the lamps that are on by domain, cut the lit domains into
// bands, light the bands in parallel. Domains without a lit lamp cost no more than the copy.
void Lighting::render(const LevelFunction& lampLevel, QImage& out, WorkerPool& pool) const
{
    const QImage::Format format = outFormat(front);
    // A picture of the right size and format is reused, which saves an allocation per frame.
    if (out.width() != width || out.height() != height || out.format() != format)
        out = QImage(width, height, format);
    if (out.isNull())
        return;
    // A failed build may leave pictures and domains of different glasses behind; drawing from
    // them would read past their ends, so such a glass shows black instead.
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (base.size() != out.size() || lit.size() != out.size() || base.format() != format ||
        lit.format() != format || domains.size() != pixels ||
        domainRects.size() != static_cast<std::size_t>(maxDomain) + 1) {
        // Transparent for a front glass, opaque black otherwise.
        out.fill(front ? 0u : 0xFF000000u);
        return;
    }
    // Taken once here: bits() may detach, which must not happen on several threads at once.
    outBits_ = out.bits();
    outStride_ = out.bytesPerLine();
    const uchar* baseBits = base.constBits();
    const qsizetype baseStride = base.bytesPerLine();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Strips of 16 rows, the last one shorter: 40 rows make 3 strips, the third with rows 32 to
    // 39. The copy has to be complete before the bands are lit, because they read the base colour
    // back from out.
    pool.run((height + 15) / 16, [&](int k) {
        const int end = std::min(16 * k + 16, height);
        for (int y = 16 * k; y < end; ++y)
            std::memcpy(outBits_ + y * outStride_, baseBits + y * baseStride, rowBytes);
    });

    // Only the lists used by the last frame are emptied, and they keep their memory. A changed
    // number of domains starts all lists afresh, as the old dirty ids may no longer fit.
    if (domainLamps_.size() == static_cast<std::size_t>(maxDomain) + 1) {
        for (int d : dirtyDomains_)
            domainLamps_[static_cast<std::size_t>(d)].clear();
    } else {
        domainLamps_.assign(static_cast<std::size_t>(maxDomain) + 1, {});
    }
    if (filteredLamps_.size() == filtered.size()) {
        for (int d : dirtyFiltered_)
            filteredLamps_[static_cast<std::size_t>(d)].clear();
    } else {
        filteredLamps_.assign(filtered.size(), {});
    }
    dirtyDomains_.clear();
    dirtyFiltered_.clear();

    levels_.assign(lamps.size(), 0.0f);
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        const LampLight& lamp = lamps[i];
        if (!footprintMatches(lamp))
            continue;
        // Without a level function all lamps are fully on.
        const float level = clampLevel(lampLevel ? lampLevel(lamp.number) : 1.0);
        if (level <= 0.002f)
            continue;
        levels_[i] = level;
        if (lamp.filteredIndex >= 0) {
            auto& list = filteredLamps_[static_cast<std::size_t>(lamp.filteredIndex)];
            // An empty list means this is the domain's first lamp in the frame, so the domain is
            // noted as dirty just once and its bands are not made twice.
            if (list.empty())
                dirtyFiltered_.push_back(lamp.filteredIndex);
            list.push_back(static_cast<int>(i));
        } else {
            auto& list = domainLamps_[static_cast<std::size_t>(lamp.resolvedDomain)];
            if (list.empty())
                dirtyDomains_.push_back(lamp.resolvedDomain);
            list.push_back(static_cast<int>(i));
        }
    }

    bands_.clear();
    // Rows 0 to 39 give the bands 0-15, 16-31 and 32-39. Rectangles of different domains may
    // overlap, but a band changes only pixels of its own domain and rows, so no two threads write
    // the same pixel.
    const auto addBands = [this](int domain, int filteredAt, const QRect& rect) {
        for (int top = rect.top(); top <= rect.bottom(); top += 16)
            bands_.push_back({domain, filteredAt, top, std::min(top + 15, rect.bottom())});
    };
    for (int d : dirtyDomains_)
        addBands(d, -1, domainRects[static_cast<std::size_t>(d)]);
    for (int f : dirtyFiltered_)
        addBands(0, f, filtered[static_cast<std::size_t>(f)].rect);
    pool.run(static_cast<int>(bands_.size()), [this](int i) {
        const Band& band = bands_[static_cast<std::size_t>(i)];
        if (band.filtered >= 0)
            lightFiltered(band);
        else
            lightOrdinary(band);
    });
    outBits_ = nullptr;
}

// First sums the light of the domain's lamps for each pixel of the band, then mixes the lit art
// over the base by that sum.
void Lighting::lightOrdinary(const Band& band) const
{
    const QRect& rect = domainRects[static_cast<std::size_t>(band.domain)];
    const int rw = rect.width();
    const int rows = band.bottom - band.top + 1;
    // The band's own accumulators, per thread and reused: a band's light stays in the cache
    // instead of travelling through a picture-sized buffer.
    thread_local std::vector<float> scratch;
    scratch.assign(static_cast<std::size_t>(rw) * rows * 4, 0.0f);
    // The four accumulators of a pixel as one vector: (w, w R / 255, w G / 255, w B / 255), each
    // lane rounded exactly as the scalar float expression would be.
    using Float4 = float __attribute__((vector_size(16)));
    for (int li : domainLamps_[static_cast<std::size_t>(band.domain)]) {
        const LampLight& lamp = lamps[static_cast<std::size_t>(li)];
        const float v = levels_[static_cast<std::size_t>(li)];
        const Float4 colour = {1.0f, static_cast<float>(qRed(lamp.colour)),
                               static_cast<float>(qGreen(lamp.colour)),
                               static_cast<float>(qBlue(lamp.colour))};
        // The first lane holds the plain weight, so it is divided by 1.
        const Float4 divisor = {1.0f, 255.0f, 255.0f, 255.0f};
        for (int y = band.top; y <= band.bottom; ++y) {
            const float* fp = lamp.footprint.data() + static_cast<std::size_t>(y - rect.top()) * rw;
            float* acc = scratch.data() + static_cast<std::size_t>(y - band.top) * rw * 4;
            for (int x = 0; x < rw; ++x, acc += 4) {
                // Level 0.5 and footprint 0.8 give w = 0.4; a lamp coloured 255, 128, 0 then adds
                // about (0.4, 0.4, 0.2, 0).
                const float w = v * fp[x];
                if (w > 0) {
                    Float4 a;
                    // Copied in and out because the float buffer need not have the alignment the
                    // vector type expects.
                    std::memcpy(&a, acc, sizeof a);
                    a += w * colour / divisor;
                    std::memcpy(acc, &a, sizeof a);
                }
            }
        }
    }
    for (int y = band.top; y <= band.bottom; ++y) {
        const std::int32_t* ids = domains.data() + static_cast<std::size_t>(y) * width;
        const QRgb* litRow = reinterpret_cast<const QRgb*>(lit.constScanLine(y));
        QRgb* outRow = reinterpret_cast<QRgb*>(outBits_ + y * outStride_);
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const float* acc =
                scratch.data() + (static_cast<std::size_t>(y - band.top) * rw + (x - rect.left())) * 4;
            const float W = acc[0];
            if (!(W > 0) || ids[x] != band.domain)
                continue;
            const QRgb L = litRow[x], O = outRow[x];
            const int alpha = qAlpha(L);
            // Up to a total weight of 1 the pixel moves from the base to the lit art; weight
            // beyond that brightens it by 0.3 of the lit colour per unit. With white lamps, lit
            // 200 and base 40, W = 0.5 gives 40 + 160 * 0.5 = 120, and W = 2 gives 200 + 60 = 260,
            // capped at alpha.
            const float gain = std::min(1.0f, W), extra = 0.3f * std::max(W - 1.0f, 0.0f);
            const auto mix = [&](float accumulated, int litC, int outC) {
                // Dividing by W leaves the weighted average tint of the lamps, so their number
                // affects brightness but not hue.
                const float l = accumulated / W * static_cast<float>(litC);
                const float o = static_cast<float>(outC);
                return channel(o + (l - o) * gain + extra * l, alpha);
            };
            outRow[x] = qRgba(mix(acc[1], qRed(L), qRed(O)), mix(acc[2], qGreen(L), qGreen(O)),
                              mix(acc[3], qBlue(L), qBlue(O)), alpha);
        }
    }
}

// Gathers lamp light separately for the two inks, then weights each by its ink's cover and adds
// the result to the base.
void Lighting::lightFiltered(const Band& band) const
{
    const FilteredDomain& fd = filtered[static_cast<std::size_t>(band.filtered)];
    const QRect& rect = fd.rect;
    const int rw = rect.width();
    for (int li : filteredLamps_[static_cast<std::size_t>(band.filtered)]) {
        const LampLight& lamp = lamps[static_cast<std::size_t>(li)];
        const float v = levels_[static_cast<std::size_t>(li)];
        const float R = static_cast<float>(qRed(lamp.colour)), G = static_cast<float>(qGreen(lamp.colour)),
                    B = static_cast<float>(qBlue(lamp.colour));
        const QRect& fr = lamp.footprintRect;
        // footprintMatches has made sure that the footprint's rectangle is the domain's own, so
        // these rows and columns fall inside fd.light.
        for (int y = std::max(band.top, fr.top()); y <= std::min(band.bottom, fr.bottom()); ++y) {
            const float* fp = lamp.footprint.data() + static_cast<std::size_t>(y - fr.top()) * fr.width();
            for (int x = 0; x < fr.width(); ++x) {
                const float w = v * fp[x];
                if (!(w > 0))
                    continue;
                float* light =
                    fd.light.data() +
                    (static_cast<std::size_t>(y - rect.top()) * rw + (fr.left() + x - rect.left())) * 6;
                const float r = w * R / 255, g = w * G / 255, b = w * B / 255;
                // Filter 1 feeds only the first ink's light and filter 2 only the second's; any
                // other value feeds both.
                if (lamp.filter != 2) {
                    light[0] += r;
                    light[1] += g;
                    light[2] += b;
                }
                if (lamp.filter != 1) {
                    light[3] += r;
                    light[4] += g;
                    light[5] += b;
                }
            }
        }
    }
    const float exposure = static_cast<float>(responseExposure);
    for (int y = band.top; y <= band.bottom; ++y) {
        const QRgb* litRow = reinterpret_cast<const QRgb*>(lit.constScanLine(y));
        QRgb* outRow = reinterpret_cast<QRgb*>(outBits_ + y * outStride_);
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const std::size_t k = static_cast<std::size_t>(y - rect.top()) * rw + (x - rect.left());
            float* ink = fd.light.data() + k * 6;
            const float r = fd.redCoverage[k] / 255.0f, g = fd.greenCoverage[k] / 255.0f;
            float light[3];
            // Each ink lets through its own light in proportion to its cover. A pixel with no
            // cover gets none, which also leaves pixels of other domains alone.
            for (int c = 0; c < 3; ++c)
                light[c] = r * ink[c] + g * ink[3 + c];
            // Cleared before the test below, so skipped pixels too start the next frame at zero.
            std::fill(ink, ink + 6, 0.0f);
            if (!(light[0] + light[1] + light[2] > 0))
                continue;
            const QRgb O = outRow[x];
            const int A = qAlpha(litRow[x]);
            // Scaled by alpha because the colours of a front glass are premultiplied.
            const float e = exposure * static_cast<float>(A) / 255;
            const int o[3] = {qRed(O), qGreen(O), qBlue(O)};
            int result[3];
            for (int c = 0; c < 3; ++c) {
                float s = static_cast<float>(o[c]) / 255 + e * light[c];
                // Above 0.75 the sum bends towards 1 without reaching a hard edge; the curve
                // leaves the straight part with the same slope. A sum of 1.0 gives 0.75 + 0.25 *
                // (1 - exp(-1)), about 0.908, or 232 of 255.
                if (s > 0.75f)
                    s = 0.75f + 0.25f * (1 - std::exp(-4 * (s - 0.75f)));
                result[c] = channel(s * 255, A);
            }
            outRow[x] = qRgba(result[0], result[1], result[2], A);
        }
    }
}

// Moves the shown level of each listed lamp towards its target, quicker when rising than when
// falling. The caller's numbers come back sorted and without duplicates; lamps not listed keep
// their shown level.
void smoothLevels(std::map<int, float>& shown, std::vector<int>& numbers,
                  const std::function<float(int)>& target, double dt)
{
    // NaN counts as no time at all, an infinite step as the longest one.
    dt = dt > 0 ? std::min(dt, 0.25) : 0.0;
    std::sort(numbers.begin(), numbers.end());
    // A number left in twice would be moved two steps in one call.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int n : numbers) {
        // A lamp seen for the first time is inserted at 0 and fades in from there.
        float& s = shown[n];
        float t = target ? target(n) : 0.0f;
        // A NaN target would stay in the shown map for good.
        if (!std::isfinite(t))
            t = 0.0f;
        const double tau = t > s ? 0.025 : 0.06;
        // The exponential makes the result independent of the frame rate: two steps of half the
        // time end where one full step does. With dt 0.025 a lamp rising from 0 to 1 reaches about
        // 0.63.
        s = static_cast<float>(s + (1 - std::exp(-dt / tau)) * (t - s));
    }
}

} // namespace glow
