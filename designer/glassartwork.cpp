// The derivation of glass artwork from a glass picture and its last black, and the region
// labelling and reading order it uses.
#include "designer/glassartwork.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

namespace {

// Light stops at a last black pixel that is opaque (with an alpha channel) or dark (without).
inline bool stopsLight(const std::uint8_t* rgba, bool alpha)
{
    // Without alpha the red byte alone decides. The value 128 falls on different sides: as alpha
    // it stops light, as red it lets light through.
    return alpha ? rgba[3] >= 128 : rgba[0] < 128;
}

// Stores the index in two bytes, the low one in red and the high one in green: 300 becomes 44 and
// 1. Above 65535 the upper bits would be lost. Blue and alpha are full, which sets an opening
// apart from the zeroed pixels around it.
void storeOpeningIndex(std::uint8_t* rgba, std::int32_t n)
{
    rgba[0] = std::uint8_t(n & 0xFF);
    rgba[1] = std::uint8_t((n >> 8) & 0xFF);
    rgba[2] = 255;
    rgba[3] = 255;
}

// Asks for the size without decoding the pixels. A file that cannot be read gives an invalid size.
QSize pictureHeaderSize(const QString& path)
{
    QImageReader reader(path);
    return reader.size();
}

} // namespace

// Gives a null picture on failure, which callers must test for.
QImage readArtworkPicture(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // Tested before decoding, at four bytes a pixel. The 64-bit product matters: 40000 x 40000 x 4
    // is 6.4 billion, too much for an int.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > kMaxArtworkPictureBytes)
        return {};
    QImage picture;
    if (!reader.read(&picture))
        return {};
    return picture;
}

// Flood fills the nonzero mask pixels through their left, right, upper and lower neighbours, so
// areas that touch only at a corner stay apart. Labels are given in scan order from 1, and 0 means
// no region: a single row 1 0 1 is labelled 1 0 2. The mask must hold width x height bytes.
std::vector<RegionInfo> labelRegions(const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                                     std::vector<std::int32_t>& labels)
{
    // Entry 0 is a placeholder, so a label is directly the index of its region and the number of
    // regions is size() - 1.
    std::vector<RegionInfo> regions(1);
    const std::size_t count = width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) : 0;
    labels.assign(count, 0);
    std::vector<std::int32_t> stack;
    for (std::size_t i = 0; i < count; ++i) {
        if (!mask[i] || labels[i])
            continue;
        const auto c = std::int32_t(regions.size());
        // Labelled when pushed, not when popped, so that a pixel cannot get onto the stack twice.
        labels[i] = c;
        stack.push_back(std::int32_t(i));
        std::int32_t n = 0;
        bool touches = false;
        std::int32_t minX = width, minY = height, maxX = -1, maxY = -1;
        while (!stack.empty()) {
            const std::int32_t f = stack.back();
            stack.pop_back();
            ++n;
            // Splits the flat index: at width 10, pixel 23 is column 3 of row 2.
            const std::int32_t x = f % width, y = f / width;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                touches = true;
            auto visit = [&](std::int32_t g) {
                if (mask[g] && !labels[std::size_t(g)]) {
                    labels[std::size_t(g)] = c;
                    stack.push_back(g);
                }
            };
            // At the left edge f - 1 would be the last pixel of the row above; without these tests
            // a region would leak round the picture's sides.
            if (x > 0)
                visit(f - 1);
            if (x + 1 < width)
                visit(f + 1);
            if (y > 0)
                visit(f - width);
            if (y + 1 < height)
                visit(f + width);
        }
        // A QRect made from two points includes both, so a region of one pixel measures 1 x 1.
        regions.push_back({QRect(QPoint(minX, minY), QPoint(maxX, maxY)), n, touches});
    }
    return regions;
}

// Windows whose centres differ by at most half the smaller height count as one row and go by their
// left edge. This is no consistent order for three or more: with heights of 100 and centres at 0,
// 40 and 80, neighbours share a row but the outer two do not. A sort must not use it as its
// comparison, and sortReelWindows forms rows instead.
bool reelReadingOrder(const QRect& a, const QRect& b)
{
    const int m = std::min(a.height(), b.height()) / 2;
    const int dy = a.center().y() - b.center().y();
    if (std::abs(dy) > m)
        return a.center().y() < b.center().y();
    return a.left() < b.left();
}

// Sorts by centre height, cuts the list into rows and sorts each row from left to right.
void sortReelWindows(std::vector<QRect>& windows)
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QRect& a, const QRect& b) { return a.center().y() < b.center().y(); });
    std::vector<QRect> sorted;
    sorted.reserve(windows.size());
    std::size_t start = 0;
    while (start < windows.size()) {
        // A row is the windows whose centres lie within half a height of the row's first window.
        std::size_t end = start + 1;
        while (end < windows.size()) {
            // Compared with the row's first window, not the one before, so a slanting line of
            // windows cannot stretch the row. With heights of 100 and centres at 0, 40 and 80, the
            // third starts a new row.
            const QRect& first = windows[start];
            const QRect& next = windows[end];
            const int m = std::min(first.height(), next.height()) / 2;
            if (std::abs(next.center().y() - first.center().y()) > m)
                break;
            ++end;
        }
        std::stable_sort(windows.begin() + std::ptrdiff_t(start), windows.begin() + std::ptrdiff_t(end),
                         [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
        sorted.insert(sorted.end(), windows.begin() + std::ptrdiff_t(start),
                      windows.begin() + std::ptrdiff_t(end));
        start = end;
    }
    windows = std::move(sorted);
}

// Shrinks both pictures to a working size, then derives the art, off, blackout and transmission
// pictures, the numbered openings and the reel windows. A failure returns early with the error
// text and without setting ok.
GlassArtwork glassArtworkFromPictures(const QString& glassPath, const QString& lastBlackPath)
{
    GlassArtwork art;
    art.folder = QFileInfo(glassPath).absolutePath();
    QImage glass = readArtworkPicture(glassPath);
    if (glass.isNull()) {
        art.error = QStringLiteral("cannot read the glass picture ") + glassPath;
        return art;
    }
    QImage lastBlack = readArtworkPicture(lastBlackPath);
    if (lastBlack.isNull()) {
        art.error = QStringLiteral("cannot read the last black ") + lastBlackPath;
        return art;
    }
    // The two pictures are read pixel against pixel below, so their sizes must match exactly.
    if (glass.size() != lastBlack.size()) {
        art.error = QStringLiteral("the glass (%1 x %2) and the last black (%3 x %4) differ in size")
                        .arg(glass.width())
                        .arg(glass.height())
                        .arg(lastBlack.width())
                        .arg(lastBlack.height());
        return art;
    }
    // Must be asked before the conversion. RGBA8888 has an alpha channel in any case, and a plain
    // black and white picture would then count as opaque everywhere and let no light through.
    const bool lastBlackAlpha = lastBlack.hasAlphaChannel();
    glass.convertTo(QImage::Format_RGBA8888);
    lastBlack.convertTo(QImage::Format_RGBA8888);

    // Doubles the block size until the longer side fits the working limit. With a limit of 1000, a
    // side of 3000 would need blocks of 4 and come out at 750.
    int d = 1;
    while (std::max(glass.width(), glass.height()) / d > kGlassWorkingSide)
        d *= 2;
    // Whole blocks only: a width of 1003 with blocks of 4 gives 250 columns, and the last 3 source
    // columns are dropped.
    const int w = glass.width() / d, h = glass.height() / d;
    art.workGlass = QImage(w, h, QImage::Format_RGB32);
    art.workLastBlack = QImage(w, h, QImage::Format_RGB32);
    // A side shorter than one block comes out as 0, which makes a null picture, as does a failed
    // allocation.
    if (art.workGlass.isNull() || art.workLastBlack.isNull()) {
        art.error = QStringLiteral("cannot read the glass picture ") + glassPath;
        return art;
    }
    const std::size_t area = std::size_t(w) * std::size_t(h);
    std::vector<std::uint8_t> open(area, 0), clear(area, 0);
    // The colour sums are weighted by alpha, so dividing by the block's pixels times 255 gives the
    // mean over black. With d = 2, three opaque pixels of red 200 and one transparent pixel give 3
    // x 200 x 255 / (4 x 255) = 150.
    const std::uint64_t o = std::uint64_t(d) * std::uint64_t(d) * 255u;
    const std::uint64_t blockPixels = std::uint64_t(d) * std::uint64_t(d);
    const auto columns = static_cast<std::size_t>(w);
    std::vector<std::uint64_t> sumA(columns), sumR(columns), sumG(columns), sumB(columns);
    std::vector<std::uint8_t> passes(columns);
    for (int y = 0; y < h; ++y) {
        std::fill(sumA.begin(), sumA.end(), 0);
        std::fill(sumR.begin(), sumR.end(), 0);
        std::fill(sumG.begin(), sumG.end(), 0);
        std::fill(sumB.begin(), sumB.end(), 0);
        // A block passes light until one of its pixels stops it, so a thin black line between two
        // openings survives the shrinking.
        std::fill(passes.begin(), passes.end(), 1);
        for (int sy = y * d; sy < y * d + d; ++sy) {
            const std::uint8_t* g = glass.constScanLine(sy);
            const std::uint8_t* l = lastBlack.constScanLine(sy);
            for (int x = 0; x < w; ++x) {
                std::uint64_t a = 0, r = 0, gg = 0, b = 0;
                bool t = true;
                for (int sx = x * d; sx < x * d + d; ++sx) {
                    const std::uint8_t* p = g + std::size_t(sx) * 4;
                    const std::uint32_t pa = p[3];
                    a += pa;
                    r += std::uint32_t(p[0]) * pa;
                    gg += std::uint32_t(p[1]) * pa;
                    b += std::uint32_t(p[2]) * pa;
                    if (stopsLight(l + std::size_t(sx) * 4, lastBlackAlpha))
                        t = false;
                }
                sumA[std::size_t(x)] += a;
                sumR[std::size_t(x)] += r;
                sumG[std::size_t(x)] += gg;
                sumB[std::size_t(x)] += b;
                if (!t)
                    passes[std::size_t(x)] = 0;
            }
        }
        auto* wg = reinterpret_cast<QRgb*>(art.workGlass.scanLine(y));
        auto* wl = reinterpret_cast<QRgb*>(art.workLastBlack.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto k = std::size_t(x);
            wg[x] = 0xFF000000u | QRgb(sumR[k] / o) << 16 | QRgb(sumG[k] / o) << 8 | QRgb(sumB[k] / o);
            wl[x] = passes[k] ? 0xFFFFFFFFu : 0xFF000000u;
            const std::size_t i = std::size_t(y) * std::size_t(w) + k;
            open[i] = passes[k];
            // A block with a mean alpha under 128 counts as clear glass, the material for the reel
            // windows further down.
            clear[i] = sumA[k] / blockPixels < 128 ? 1 : 0;
        }
    }
    // Lets go of the full-size pictures before the derived ones are made.
    glass = QImage();
    lastBlack = QImage();

    art.art = art.workGlass.convertToFormat(QImage::Format_RGBA8888);
    art.off = QImage(w, h, QImage::Format_RGBA8888);
    art.blackout = QImage(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = art.art.constScanLine(y);
        std::uint8_t* f = art.off.scanLine(y);
        std::uint8_t* b = art.blackout.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The unlit picture has 60 percent of the brightness with the fraction cut off: 101
            // becomes 60.
            for (int c = 0; c < 3; ++c)
                f[x * 4 + c] = std::uint8_t(double(a[x * 4 + c]) * 0.6);
            f[x * 4 + 3] = 255;
            b[x * 4 + 0] = 255;
            b[x * 4 + 1] = 0;
            b[x * 4 + 2] = 170;
            // The colour is the same throughout; the alpha alone shows where the light is stopped.
            b[x * 4 + 3] = open[std::size_t(y) * std::size_t(w) + std::size_t(x)] ? 0 : 255;
        }
    }
    art.transmission = art.workLastBlack.convertToFormat(QImage::Format_RGBA8888);

    std::vector<std::int32_t> labels;
    const std::vector<RegionInfo> openings = labelRegions(open.data(), w, h, labels);
    // The placeholder entry is not counted. The limit is tested before the indices are packed into
    // pixels.
    if (openings.size() - 1 > std::size_t(kMaxGlassOpenings)) {
        art.error = QStringLiteral("the glass has too many openings");
        return art;
    }
    art.openings = QImage(w, h, QImage::Format_RGBA8888);
    // Pixels without an opening keep the value 0 in all four bytes.
    art.openings.fill(0);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = art.openings.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::int32_t n = labels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            if (n)
                storeOpeningIndex(p + std::size_t(x) * 4, n);
        }
    }
    for (std::size_t n = 1; n < openings.size(); ++n)
        art.openingMap[std::int32_t(n)] = {std::int32_t(n), openings[n].bounds,
                                           QStringLiteral("opening %1").arg(n)};

    // Reuses the labels, whose opening numbers are already stored in the openings picture.
    const std::vector<RegionInfo> clearRegions = labelRegions(clear.data(), w, h, labels);
    std::vector<QRect> windows;
    // Half a percent of the area: 4000 pixels at 1000 x 800.
    const double least = double(w) * 0.005 * double(h);
    for (std::size_t n = 1; n < clearRegions.size(); ++n) {
        const RegionInfo& r = clearRegions[n];
        const double bw = r.bounds.width(), bh = r.bounds.height();
        // A reel window lies clear of the border, is large enough and fills at least 80 percent of
        // its bounding box. A 100 x 100 box needs 8000 pixels, so a round hole of that size, about
        // 7854, is passed over.
        if (r.touchesBorder || double(r.pixelCount) < least || bw * bh <= 0 ||
            double(r.pixelCount) < 0.8 * bw * bh)
            continue;
        windows.push_back(r.bounds);
    }
    sortReelWindows(windows);
    // The ids count from 0 and the shown names from 1, in reading order: "reel0" is "Reel 1".
    for (std::size_t i = 0; i < windows.size(); ++i)
        art.reels.push_back({QStringLiteral("reel%1").arg(i), QStringLiteral("Reel %1").arg(i + 1),
                             windows[i], 0, QString()});

    // This is the working size that the derived pictures share, not the size of the source
    // pictures.
    art.width = w;
    art.height = h;
    art.artPath = glassPath;
    art.transmissionPath = lastBlackPath;
    art.derived = true;
    art.ok = true;
    return art;
}

// Looks in the glass picture's own folder for a picture of the same pixel size whose name speaks
// of a last black or a mask. An empty result means none was found or the choice was not clear.
QString findLastBlackPicture(const QString& glassPath)
{
    const QFileInfo glassInfo(glassPath);
    const QSize size = pictureHeaderSize(glassPath);
    if (!size.isValid())
        return {};
    const QString self = glassInfo.absoluteFilePath();
    const QFileInfoList entries = QDir(glassInfo.absolutePath())
                                      .entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.bmp"),
                                                      QStringLiteral("*.tif"), QStringLiteral("*.tiff")},
                                                     QDir::Files);
    QString found;
    int candidates = 0;
    for (const QFileInfo& e : entries) {
        // The glass picture's own name may contain "mask", and its size would match itself.
        if (e.absoluteFilePath() == self)
            continue;
        QString key = e.completeBaseName().toLower();
        // Drops separators so that spellings agree: "Last_Black-2" is compared as "lastblack2".
        key.remove(QLatin1Char(' ')).remove(QLatin1Char('_')).remove(QLatin1Char('-'));
        if (!key.contains(QLatin1String("lastblack")) && !key.contains(QLatin1String("mask")))
            continue;
        // An unreadable picture has an invalid size, which cannot equal the valid one of the
        // glass.
        if (pictureHeaderSize(e.absoluteFilePath()) != size)
            continue;
        ++candidates;
        found = e.absoluteFilePath();
    }
    // With two or more matches nothing is picked, since folder order would otherwise decide.
    return candidates == 1 ? found : QString();
}
