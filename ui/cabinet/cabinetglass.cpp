/*
 * Builds the lit front glass from a layout package's pictures and lamps and draws it anew on each
 * render call. build loads the pictures, sets rect and pixelRatio, prepares the lighting and then
 * places the lamps with that scale, so it has to succeed before render is used. render has the
 * levels in warmLevels updated, and the lighting reads them back by lamp number while it draws
 * into lit. startSeries only stores a request; render cuts the asked rectangle out of lit and
 * saves it under numbered names.
 */
#include "ui/cabinet/cabinetglass.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {

// A picture of the package; a name that leaves the package folder is refused with a line, as a
// shared package could otherwise read any picture on the disk.
QImage packagePicture(const NativeLayout& native, const QString& name)
{
    if (name.isEmpty())
        return {};
    if (!isPackageFileName(name)) {
        std::fprintf(stderr, "[native] %s is outside the package folder; not read\n", qPrintable(name));
        return {};
    }
    QImageReader reader(zendryLayoutPath(native.path, name));
    return reader.read();
}

} // namespace

std::vector<int> parseWarmLogLamps(const std::string& text)
{
    std::vector<int> out;
    std::size_t start = 0;
    // The bound includes size() for a text that ends in a comma: for "12," start becomes 3, substr
    // still accepts that position, and the empty part is skipped.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // strtol stops at the first character that does not fit a number, so "3,,12x" gives 3 and
        // 12.
        if (!part.empty())
            out.push_back(static_cast<int>(std::strtol(part.c_str(), nullptr, 10)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

bool CabinetGlass::build(const NativeLayout& native, QSize layoutSize)
{
    // Cleared first, so that each early return below leaves the glass unbuilt even when an earlier
    // build had succeeded.
    glassBuilt = false;
    rect = native.glassRect.isEmpty() ? QRect(QPoint(0, 0), layoutSize) : native.glassRect;
    const QImage art = packagePicture(native, native.art);
    const QImage lastBlack = packagePicture(native, native.lastBlack);
    // The width is tested here because pixelRatio divides by it.
    if (art.isNull() || lastBlack.isNull() || rect.width() < 1) {
        std::fprintf(stderr, "[native] glass not built (art %d, last black %d)\n", art.isNull() ? 0 : 1,
                     lastBlack.isNull() ? 0 : 1);
        return false;
    }
    glow::GlassInputs in;
    in.art = art;
    in.lastBlack = lastBlack;
    in.lastBlackByAlpha = native.lastBlackAlpha;
    in.front = native.front;
    // into refers to a field of in, so the loop below fills the lighting's inputs directly.
    struct Map {
        const QString& name;
        const char* kind;
        QImage& into;
    };
    for (const Map& m : {Map{native.openingIds, "opening map", in.openingMap},
                         Map{native.colourResponse, "coverage map", in.coverageMap}}) {
        // A map may be left out, but one that is named must load.
        if (m.name.isEmpty())
            continue;
        m.into = packagePicture(native, m.name);
        if (m.into.isNull()) {
            std::fprintf(stderr, "[native] glass not built: the %s %s does not load\n", m.kind,
                         qPrintable(m.name));
            return false;
        }
    }
    in.filteredDomains = native.filteredDomains;
    in.blindDomains = native.blindDomains;
    in.responseExposure = native.responseExposure;
    // Art 2000 pixels wide on a rect 1000 wide gives 2; the lighting gets the inverse, 0.5.
    // glassLamp multiplies by this ratio, so it is set before the lamps are added.
    pixelRatio = static_cast<double>(art.width()) / rect.width();
    QString error;
    if (!glassLighting.build(in, 1.0 / pixelRatio, native.offLevel, &error)) {
        std::fprintf(stderr, "[native] glass not built: %s\n", qPrintable(error));
        return false;
    }
    glassLighting.setPrintLevel(native.printLevel);
    addNativeLampLights(native);
    glassBuilt = true;
    stopwatch.restart();
    if (glassLighting.hasOpeningMap || glassLighting.front) {
        const QString ids = glassLighting.hasOpeningMap
                                ? QStringLiteral(" (opening map, ids up to %1)").arg(glassLighting.maxDomain)
                                : QString();
        std::fprintf(stderr, "[native] glass: %d zones%s, %zu filtered, %s\n", glassLighting.domainCount,
                     qPrintable(ids), glassLighting.filtered.size(),
                     glassLighting.front ? "in front of the components" : "behind the components");
    }
    return true;
}

glow::Lamp CabinetGlass::glassLamp(const NativeLayout& native, const NativeLampLight& light) const
{
    glow::Lamp g;
    g.number = light.output;
    // With rect.left() at 100 and a ratio of 2, a light at layout x 150 lands on art column 100.
    // The spread is a length and scales too; the brightness does not.
    g.x = (light.x - rect.left()) * pixelRatio;
    g.y = (light.y - rect.top()) * pixelRatio;
    g.brightness = native.lampBrightness * light.brightness;
    g.spread = native.lampSpread * light.spread * pixelRatio;
    g.fill = light.fill;
    g.colour = light.colour;
    g.domain = light.domain;
    g.filter = light.filter;
    return g;
}

void CabinetGlass::addNativeLampLights(const NativeLayout& native)
{
    // Emptied first, so a repeated call replaces the lamps instead of doubling them.
    glassLighting.lamps.clear();
    for (const NativeLampLight& l : native.lamps) {
        const int index = glassLighting.addLamp(glassLamp(native, l));
        // The index is tested against the list before it is used; a resolved domain other than the
        // one asked for counts as not found.
        const bool found = index >= 0 && index < static_cast<int>(glassLighting.lamps.size()) &&
                           glassLighting.lamps[static_cast<std::size_t>(index)].resolvedDomain == l.domain;
        // A domain of 0 or less asks for none and gets no line. The line is only a report: the
        // lamp is not taken out again.
        if (l.domain > 0 && !found)
            std::fprintf(stderr, "[native] lamp %d (%s) names domain %d, which the glass %s\n", l.output,
                         qPrintable(l.name), l.domain,
                         glassLighting.hasOpeningMap ? "does not have" : "cannot have (no opening map)");
    }
}

void CabinetGlass::render(const NativeLayout& native, double dt, const std::function<float(int)>& target,
                          const std::vector<int>& warmLog)
{
    glassLamps.clear();
    for (const NativeLampLight& l : native.lamps)
        glassLamps.push_back(l.output);
    // The warm-up gets its own copy, so glassLamps keeps the layout's order and repeats.
    std::vector<int> warmed = glassLamps;
    glow::warmLamps(warmLevels, warmed, target, dt);
    if (!warmLog.empty()) {
        // Started by the first logged frame, from which the later times count.
        if (!warmLogClock.isValid())
            warmLogClock.start();
        QString line = QStringLiteral("[warm] %1 ms dt %2")
                           .arg(warmLogClock.nsecsElapsed() / 1e6, 0, 'f', 1)
                           .arg(dt * 1000, 0, 'f', 1);
        for (int n : warmLog) {
            // find instead of operator[], so that logging adds no level. Lamp 5 with target 1 and
            // level 0.25 prints as 5=1.00/0.250.
            const auto it = warmLevels.find(n);
            line += QStringLiteral(" %1=%2/%3")
                        .arg(n)
                        .arg(target ? target(n) : 0.0f, 0, 'f', 2)
                        .arg(it == warmLevels.end() ? 0.0f : it->second, 0, 'f', 3);
        }
        std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    // Comes after the warm-up, so the picture shows this frame's levels; a lamp without a level is
    // dark.
    glassLighting.render(
        [this](int n) {
            const auto it = warmLevels.find(n);
            return it == warmLevels.end() ? 0.0 : static_cast<double>(it->second);
        },
        lit);
    while (seriesCount > 0 && !lit.isNull()) {
        // The scale is taken from lit itself: when it is 500 wide for a rect 1000 wide, a series
        // rectangle 200 layout pixels right of the glass edge starts at column 100.
        const double sx = static_cast<double>(lit.width()) / rect.width();
        const double sy = static_cast<double>(lit.height()) / rect.height();
        // Rounded outwards to whole pixels, then cut to what lit really has.
        const QRect part = QRectF(sx * (seriesRect.x() - rect.left()), sy * (seriesRect.y() - rect.top()),
                                  sx * seriesRect.width(), sy * seriesRect.height())
                               .toAlignedRect()
                               .intersected(lit.rect());
        // At least one pixel, so that the painter has a valid image; an empty part is then
        // reported as not saved.
        QImage shot(part.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        shot.fill(Qt::black);
        {
            // The painter ends with this block, before the picture is saved.
            QPainter p(&shot);
            p.drawImage(QPoint(0, 0), lit, part);
        }
        const QString name =
            QStringLiteral("%1_%2.png").arg(seriesBase).arg(seriesNext, 3, 10, QLatin1Char('0'));
        ++seriesNext;
        const bool saved = !part.isEmpty() && shot.save(name);
        std::fprintf(stderr, "[series] %s %s at %.1f ms\n", qPrintable(QFileInfo(name).fileName()),
                     saved ? "drawn" : "NOT SAVED",
                     seriesClock.isValid() ? static_cast<double>(seriesClock.nsecsElapsed()) / 1e6 : 0.0);
        --seriesCount;
        if (!saved) {
            seriesFailed = true;
            seriesCount = 0;
        }
    }
}

void CabinetGlass::startSeries(int count, const QRect& layoutRect, const QString& baseName)
{
    // The index starts at 0 again, so a repeated base name writes over the earlier files,
    // beginning with _000.png.
    seriesCount = count;
    seriesFailed = false;
    seriesNext = 0;
    seriesRect = layoutRect;
    seriesBase = baseName;
    seriesClock.restart();
}
