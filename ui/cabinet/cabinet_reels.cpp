// The reels a renderer draws: fancy (lit drum) reels, band reels and disc reels. Built once per
// layout with the machine's lamp routing filling the reel lamps the layout leaves open, then fed
// every frame with only what changed: lamp states, levels and colours, the step position and the
// smooth offset.
#include "ui/cabinet/cabinet.h"

#include "base/diagswitch.h"
#include "machine/host/settingsstore.h"

#include <QPainter>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// Makes a draw object for each reel that passes the checks and stores it in fancyReels, bandReels
// or discReels with the values last fed to it. buildReelRenderers has to run first; later calls
// compare the machine's lamps and positions with those stored values and pass on the differences.
// Band and disc reels take their lamps while being painted, whereas fancy reels get theirs from
// feedFancyReelLamps. Over a system layout's lit glass, a fancy reel is painted without its own
// front and a masked piece of the glass is laid on top.
const vorn::DiagSwitch kReelRgbLog("TAMB_REELRGB_LOG", vorn::EnvMeaning::Set);

// True when at least one pixel overlaps: on a layout 640 wide, x = 640 is outside, and so is x =
// -50 with a width of 50.
bool onLayoutRect(int W, int H, int x, int y, int w, int h)
{
    return W > 0 && H > 0 && x < W && x + w > 0 && y < H && y + h > 0;
}

} // namespace

// Splits a packed colour, with red in the top byte, then green, blue and white, into a brightness
// and a full-strength tint. White is added to each colour, capped at 255, and the sum is raised to
// 1/2.2. For 0x80000000 red becomes 186, so the level is 186 and the tint 0xFF0000.
ReelLampShade reelLampShade(std::uint32_t v)
{
    const int white = static_cast<int>(v & 0xFF);
    auto channel = [white](int byte) {
        const double c = 255.0 * std::pow(std::min(255, byte + white) / 255.0, 1.0 / 2.2);
        return static_cast<int>(std::lround(c));
    };
    const int r = channel(static_cast<int>((v >> 24) & 0xFF));
    const int g = channel(static_cast<int>((v >> 16) & 0xFF));
    const int b = channel(static_cast<int>((v >> 8) & 0xFF));
    ReelLampShade s;
    s.level = std::max({r, g, b});
    // A black colour would divide by zero, so it leaves the tint at its default.
    if (s.level > 0)
        s.tint = static_cast<std::uint32_t>((r * 255 / s.level) << 16 | (g * 255 / s.level) << 8 |
                                            b * 255 / s.level);
    return s;
}

// Entries are appended and nothing is cleared here, so the three lists must be empty beforehand if
// each reel is to appear once.
void Cabinet::buildReelRenderers(const tamb::Layout& from)
{
    // Working copies: the layout keeps its own, unrouted lamp numbers.
    std::vector<tamb::LayoutFancyReel> fancy = from.reelDetails;
    std::vector<tamb::LayoutDiscReel> special = from.discReels;
    // Lamp numbers are tried in rising order and only slots holding -2 are filled, so when two
    // lamps lead to the same slot the lower number keeps it.
    for (int n = 0; n < 624; ++n) {
        int component = -1, element = -1;
        if (!lampRoute(n, component, element))
            continue;
        for (tamb::LayoutFancyReel& f : fancy) {
            // Fancy slots sit one above the routed element: element 3 fills slot 4, and elements
            // -1 to 13 cover slots 0 to 14. Reels with custom lamps, or with their lamps not
            // shown, keep the layout's numbers.
            if (f.number != component || !f.lampsShown || f.customLamps || element + 1 < 0 ||
                element + 1 > 14)
                continue;
            if (f.lamps[static_cast<std::size_t>(element + 1)] == -2)
                f.lamps[static_cast<std::size_t>(element + 1)] = n;
        }
        // A band reel numbers its lamps from the bottom.
        static constexpr int kBandSlot[3] = {4, 2, 0};
        // Element 0 goes to slot 4, element 1 to slot 2 and element 2 to slot 0; slots 1 and 3 are
        // not routed.
        for (tamb::LayoutDiscReel& v : special) {
            if (v.kind != 2 || v.number != component || !v.bandLampsShown || v.bandCustomLamps ||
                element < 0 || element > 2)
                continue;
            if (v.lamps[static_cast<std::size_t>(kBandSlot[element])] == -2)
                v.lamps[static_cast<std::size_t>(kBandSlot[element])] = n;
        }
    }
    bool limitRead = false;
    for (const tamb::LayoutFancyReel& f : fancy) {
        // A fancy reel without a draw position gets a renderer only if a position hook is set.
        if (reelDrawPosition(f.number) < 0 && !hasReelPositionHook())
            continue;
        // Tested before setup, so the draw object is never given a zero, negative or oversized
        // picture size.
        if (!(f.width > 0 && f.height > 0 && f.width <= kMaxLayoutSide && f.height <= kMaxLayoutSide)) {
            std::fprintf(stderr, "[LAYOUT] fancy reel %d skipped: size %dx%d is not drawable\n", f.number,
                         f.width, f.height);
            continue;
        }
        // The setting is read at most once per build, and only when a fancy reel gets this far. A
        // missing, empty or non-numeric value gives 0.
        if (!limitRead) {
            limitRead = true;
            std::string limit;
            fancyReelDragLimit() =
                vorn::settingsGet("LimitDrag", limit) && !limit.empty() ? std::atoi(limit.c_str()) : 0;
        }
        FancyReelEntry e;
        e.number = f.number, e.x = f.x, e.y = f.y, e.w = f.width, e.h = f.height,
        e.recordIndex = f.recordIndex;
        e.draw = std::make_shared<FancyReelDraw>();
        e.draw->setup(f);
        for (ReelSlot& r : reelSlots)
            if (r.number == f.number)
                r.hasFancyRenderer = 1;
        fancyReels.push_back(std::move(e));
    }
    // Goes through the routed copy, so the band reels receive the lamp numbers filled in above.
    for (const tamb::LayoutDiscReel& v : special) {
        if (v.kind != 2)
            continue;
        if (!(v.width > 0 && v.height > 0 && v.width <= kMaxLayoutSide && v.height <= kMaxLayoutSide)) {
            std::fprintf(stderr, "[LAYOUT] band reel %d skipped: size %dx%d is not drawable\n", v.number,
                         v.width, v.height);
            continue;
        }
        BandReelEntry e;
        e.number = v.number, e.x = v.x, e.y = v.y, e.w = v.width, e.h = v.height,
        e.recordIndex = v.recordIndex;
        e.draw = std::make_shared<BandReelDraw>();
        e.draw->setup(v);
        bandReels.push_back(std::move(e));
    }
    // Disc reels keep the layout's own lamp numbers; flip reels (kind 3) get no renderer.
    for (const tamb::LayoutDiscReel& v : from.discReels) {
        if (v.kind != 1)
            continue;
        if (!(v.width > 0 && v.height > 0 && v.width <= kMaxLayoutSide && v.height <= kMaxLayoutSide)) {
            std::fprintf(stderr, "[LAYOUT] disc reel %d skipped: size %dx%d is not drawable\n", v.number,
                         v.width, v.height);
            continue;
        }
        DiscReelEntry e;
        e.number = v.number, e.x = v.x, e.y = v.y, e.w = v.width, e.h = v.height,
        e.recordIndex = v.recordIndex;
        e.draw = std::make_shared<DiscReelDraw>();
        e.draw->setup(v);
        discReels.push_back(std::move(e));
    }
}

// Lamps are passed on first, then any new smooth offset, and only then is the frame fetched, so
// the picture reflects both.
void Cabinet::drawBandReel(QPainter& p, BandReelEntry& e)
{
    if (!e.draw || !e.draw->ready || !onLayoutRect(layoutWidth, layoutHeight, e.x, e.y, e.w, e.h))
        return;
    BandReelDraw& d = *e.draw;
    for (int i = 0; i < 40; ++i) {
        // A negative number means the slot has no lamp, so its stored state is left alone.
        const int lamp = d.lampNumber[static_cast<std::size_t>(i)];
        if (lamp < 0)
            continue;
        const int lit = lampOn(lamp) ? 1 : 0;
        if (lit != e.lampStates[static_cast<std::size_t>(i)]) {
            e.lampStates[static_cast<std::size_t>(i)] = lit;
            // Band lamps are only on or off here, hence the fixed level of 255.
            d.setLamp(i, lit != 0, 255);
        }
    }
    const int drawn = reelDrawPosition(e.number);
    // A negative draw position means there is none, and the reel's ordinary position is used
    // instead.
    const int position = drawn >= 0 ? drawn : reelPosition(e.number);
    double offset = 0;
    std::int32_t counter = 0;
    if (reelSmoothPosition(e.number, offset, counter) && counter != e.smoothCounter) {
        e.smoothCounter = counter;
        // Called ahead of the read of lastPosition below; the picture it returns is not used here.
        d.frameAt(position);
        // The window so shifted stays until the step position changes.
        reelDragTo(d, static_cast<int>(offset) + d.lastPosition);
    }
    const Img32& img = d.frameAt(position);
    if (img.width > 0 && img.height > 0)
        drawImg32(p, img, e.x, e.y, img.width, img.height, false);
    // The file name carries no reel number, so with several band reels the last one painted is
    // what remains in the file.
    if (const std::optional<std::string> dump = vorn::environmentText("TAMB_BAND_DUMP");
        dump && !dump->empty()) {
        // This QImage wraps the frame's pixels without copying them, so it must not outlive img.
        QImage shot(reinterpret_cast<const uchar*>(img.pixels.data()), img.width, img.height,
                    QImage::Format_ARGB32);
        shot.save(QString::fromStdString(*dump));
    }
}

void Cabinet::drawDiscReel(QPainter& p, DiscReelEntry& e)
{
    if (!e.draw || !e.draw->ready || !onLayoutRect(layoutWidth, layoutHeight, e.x, e.y, e.w, e.h))
        return;
    DiscReelDraw& d = *e.draw;
    for (int i = 0; i < 64; ++i) {
        const int lamp = d.lampNumber[static_cast<std::size_t>(i)];
        if (lamp < 0)
            continue;
        bool lit = lampOn(lamp);
        // The switch lights dark lamps only in slots that have a lamp number; the others were
        // skipped above.
        if (!lit && vorn::environmentSet("TAMB_DISC_LAMPS_ON"))
            lit = true;
        if (static_cast<int>(lit) != e.lampStates[static_cast<std::size_t>(i)]) {
            e.lampStates[static_cast<std::size_t>(i)] = lit ? 1 : 0;
            setReelLamp(d, i, lit, 255);
        }
    }
    const int drawn = reelDrawPosition(e.number);
    const int position = drawn >= 0 ? drawn : reelPosition(e.number);
    double offset = 0;
    std::int32_t counter = 0;
    if (reelSmoothPosition(e.number, offset, counter) && counter != e.smoothCounter) {
        e.smoothCounter = counter;
        // The offset is given together with the step position it belongs to, before frameAt
        // fetches the picture.
        d.setFineAngle(position, static_cast<float>(offset));
    }
    const Img32& img = d.frameAt(position);
    if (img.width > 0 && img.height > 0)
        drawImg32(p, img, e.x, e.y, img.width, img.height, false);
}

// The reel's lamps as the tick feeds them: painting draws what the renderer holds.
void Cabinet::feedFancyReelLamps(FancyReelEntry& e)
{
    if (!e.draw || !e.draw->ready)
        return;
    FancyReelDraw& d = *e.draw;
    for (int i = 0; i < 15; ++i) {
        const int n = d.lampNumber[static_cast<std::size_t>(i)];
        if (n < 0)
            continue;
        // The level is settled in three steps, each replacing the one before: the machine's lamp
        // level, the board colour's brightness if the light is a coloured one, and finally an
        // override.
        int level = lampLevel(n);
        bool colourLight = false;
        // Five slots share one light: slots 0 to 4 are light 0, 5 to 9 light 1 and 10 to 14 light
        // 2. Slot 7 therefore takes a board colour only if light 1 of this reel is listed.
        if (nativeLayoutActive)
            for (const ColourReelLight& c : nativeLayout.colourReelLights)
                if (c.reel == e.number && c.light == i / 5) {
                    colourLight = true;
                    break;
                }
        std::uint32_t value = 0;
        if (colourLight && reelLampColour(n, value)) {
            const ReelLampShade shade = reelLampShade(value);
            auto& stored = e.lampTints[static_cast<std::size_t>(i)];
            bool tintChanged = false;
            // The tint is updated only while the lamp is lit; a dark lamp keeps its last one,
            // because black carries no hue.
            if (shade.level > 0) {
                if (static_cast<std::uint32_t>(stored) != shade.tint) {
                    stored = static_cast<std::int32_t>(shade.tint);
                    d.setLampColour(i, shade.tint);
                    tintChanged = true;
                }
            } else if (stored == 0) {
                // A lit tint has one channel at 255 and so is never 0; a stored 0 means no colour
                // has been set, and white is put in once.
                stored = 0xFFFFFF;
                d.setLampColour(i, 0xFFFFFF);
                tintChanged = true;
            }
            if (kReelRgbLog.on() && (shade.level != e.lampLevels[static_cast<std::size_t>(i)] || tintChanged))
                std::fprintf(stderr, "[reelrgb] reel %d slot %d lamp %d board %08X -> level %d tint %06X\n",
                             e.number, i, n, value, shade.level, static_cast<unsigned>(stored));
            level = shade.level;
        }
        // An override replaces the level but leaves the tint as it is.
        if (auto o = lampOverrides.find(n); o != lampOverrides.end())
            level = o->second;
        const int lit = level > 0 ? 1 : 0;
        // The level is compared as well as the lit state, so a change from 80 to 120 still reaches
        // the renderer although the lamp stays lit.
        if (lit != e.lampStates[static_cast<std::size_t>(i)] ||
            level != e.lampLevels[static_cast<std::size_t>(i)]) {
            e.lampStates[static_cast<std::size_t>(i)] = lit;
            e.lampLevels[static_cast<std::size_t>(i)] = level;
            d.setLamp(i, lit != 0, level);
        }
    }
}

void Cabinet::drawFancyReel(QPainter& p, FancyReelEntry& e)
{
    if (!e.draw || !e.draw->ready || !onLayoutRect(layoutWidth, layoutHeight, e.x, e.y, e.w, e.h))
        return;
    FancyReelDraw& d = *e.draw;
    // Glass-through: the lit glass of a system layout lies behind the components, so the reel
    // drops its own front picture and the glass is laid over it again below.
    const bool glassThrough =
        nativeLayoutActive && glass.glassBuilt && !glass.front() && d.front.width > 0 && d.front.height > 0;
    // The refresh is needed only when the front is newly hidden or shown again, not on each paint.
    if (glassThrough != d.frontHidden) {
        d.frontHidden = glassThrough;
        d.refresh();
    }
    const int drawn = reelDrawPosition(e.number);
    const int position = drawn >= 0 ? drawn : reelPosition(e.number);
    // The step position is set before the offset, so a new offset is applied from the current
    // step.
    if (position != e.shownPosition) {
        e.shownPosition = position;
        d.setStepPosition(position);
    }
    double offset = 0;
    std::int32_t counter = 0;
    // The counter tells a new reading from an old one; without this test, a repaint would pass the
    // same offset to scrollBy again.
    if (reelSmoothPosition(e.number, offset, counter) && counter != e.smoothCounter) {
        e.smoothCounter = counter;
        d.scrollBy(static_cast<float>(offset));
    }
    if (d.display.width > 0 && d.display.height > 0) {
        drawImg32(p, d.display, e.x, e.y, d.display.width, d.display.height, true);
        // A "%1" in the name is replaced by the reel number, which gives each reel its own file.
        if (const std::optional<std::string> dump = vorn::environmentText("TAMB_FANCY_DUMP");
            dump && !dump->empty()) {
            QImage shot(reinterpret_cast<const uchar*>(d.display.pixels.data()), d.display.width,
                        d.display.height, QImage::Format_RGB32);
            shot.save(QString::fromStdString(*dump).replace(QStringLiteral("%1"), QString::number(e.number)));
        }
    }
    if (glassThrough)
        drawFancyReelGlass(p, e);
}

// Cuts the part of the lit glass that lies over the reel, keeps it where the reel's front picture
// is opaque and paints it in place. Where the front is clear, the reel stays visible.
void Cabinet::drawFancyReelGlass(QPainter& p, FancyReelEntry& e)
{
    const QImage& G = glass.lit;
    const QRect R = glass.rect;
    if (G.isNull() || R.isEmpty() || !e.draw)
        return;
    // The glass picture may have another resolution than its place on the layout. If 1600 pixels
    // fill a width of 800, fx is 2, and a reel 50 wide at x 100 covers glass pixels 200 to 299
    // when the glass starts at 0.
    const double fx = static_cast<double>(G.width()) / R.width(),
                 fy = static_cast<double>(G.height()) / R.height();
    const QRectF reelInGlass((e.x - R.x()) * fx, (e.y - R.y()) * fy, e.w * fx, e.h * fy);
    // Rounded outward to whole pixels, then clipped to the picture, since a reel may reach beyond
    // the glass.
    const QRect A = reelInGlass.toAlignedRect() & G.rect();
    if (A.isEmpty())
        return;
    const QRect reelRect(e.x, e.y, e.w, e.h);
    // Scaling the mask is kept out of ordinary repaints: it is rebuilt only for another draw
    // object, another reel rectangle or another piece size.
    if (e.glassMaskFor != e.draw.get() || e.glassMaskRect != reelRect || e.glassMask.size() != A.size()) {
        const Img32& front = e.draw->front;
        QImage grey(e.w, e.h, QImage::Format_ARGB32_Premultiplied);
        grey.fill(Qt::transparent);
        // If the front is smaller than the reel, the remainder stays clear and no glass is laid
        // there.
        for (int y = 0; y < std::min(e.h, front.height); ++y) {
            auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
            for (int x = 0; x < std::min(e.w, front.width); ++x) {
                const std::uint32_t a = front.pixel(x, y) >> 24;
                // In a premultiplied format no colour may exceed the alpha, so alpha fills all
                // four bytes: 0x80 becomes 0x80808080.
                line[x] = a << 24 | a << 16 | a << 8 | a;
            }
        }
        e.glassMask = QImage(A.size(), QImage::Format_ARGB32_Premultiplied);
        e.glassMask.fill(Qt::transparent);
        QPainter mp(&e.glassMask);
        mp.setRenderHint(QPainter::SmoothPixmapTransform);
        // The mask starts at A's corner, so the reel's rectangle is shifted by it; its fractions
        // are kept so that the mask lines up with the glass.
        mp.drawImage(reelInGlass.translated(-A.topLeft()), grey);
        mp.end();
        e.glassMaskFor = e.draw.get();
        e.glassMaskRect = reelRect;
    }
    // Works on a copy, so the masking leaves glass.lit unchanged.
    QImage piece = G.copy(A).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter gp(&piece);
    // DestinationIn multiplies the glass by the mask's alpha and ignores the mask's colour.
    gp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    gp.drawImage(0, 0, e.glassMask);
    gp.end();
    // Dividing by the scale leads back to layout coordinates: with fx at 2, glass pixel 200 lands
    // 100 to the right of the glass's left edge.
    p.drawImage(QRectF(R.x() + A.x() / fx, R.y() + A.y() / fy, A.width() / fx, A.height() / fy), piece);
}
