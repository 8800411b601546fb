// Renderer building and the lamp feed: the layout's typed lists become the cabinet's slots and
// renderers once per load or edit; each frame hands only changed lamp states to them.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/keyslog.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <type_traits>

namespace {

// Guards dumpBackground, which would otherwise write a file and print on each build with a
// background picture.
const vorn::DiagSwitch kBackgroundDump("TAMB_BGDBG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kDimLamps("TAMB_DIMLAMPS", vorn::EnvMeaning::Set);

// Both sides must lie between 1 and kMaxLayoutSide. The builders test this before they make images
// of that size, and skip the entry when it fails.
bool drawable(int w, int h)
{
    return w > 0 && h > 0 && w <= Cabinet::kMaxLayoutSide && h <= Cabinet::kMaxLayoutSide;
}

void skipped(const char* what, int index, int w, int h)
{
    std::fprintf(stderr, "[LAYOUT] %s %d skipped: size %dx%d is not drawable\n", what, index, w, h);
}

// The background diagnostics: every read of the raw picture is checked against its length.
void dumpBackground(const tamb::Layout& layout, const QImage& picture)
{
    const QString folder = QString::fromStdString(vorn::diagnosticsFolder());
    QDir().mkpath(folder);
    // The name is fixed, so each dump replaces the one before.
    picture.save(QDir(folder).filePath(QStringLiteral("bg_dump.png")));
    std::printf("[BGDBG] bg=%dx%d fmt=%d alpha=%d W=%d H=%d\n", picture.width(), picture.height(),
                static_cast<int>(picture.format()), picture.hasAlphaChannel() ? 1 : 0, layout.width,
                layout.height);
    const tamb::SharedBytes& raw = layout.backgroundPicture;
    // A BMP has a 14-byte file header and usually a 40-byte info header, so anything longer than
    // 54 bytes has the fields read here: bits per pixel at 28 and the offset of the pixel data at
    // 10, low byte first.
    if (raw.size() > 54) {
        const int bpp = raw[28] | (raw[29] << 8);
        // The top byte is shifted as unsigned, since a value of 128 or more would run into the
        // sign bit of an int.
        const std::uint32_t dataOff = static_cast<std::uint32_t>(raw[10] | (raw[11] << 8) | (raw[12] << 16)) |
                                      (static_cast<std::uint32_t>(raw[13]) << 24);
        std::printf("[BGDBG] rawBMP bpp=%d dataOff=%u size=%zu\n", bpp, dataOff, raw.size());
        // The address below counts 4 bytes per pixel and no row padding, which holds only at 32
        // bits per pixel.
        for (std::size_t i = 0; bpp == 32 && i < layout.reels.size(); ++i) {
            const auto& r = layout.reels[i];
            // The middle of the reel's rectangle, where the picture normally has its opening.
            const std::int64_t x = r.x + r.width / 2, y = r.y + r.height / 2;
            if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
                continue;
            // Rows are taken as stored bottom first, so y counts from the end. In a 100 by 50
            // picture the point (10, 5) lies 4 * (100 * 44 + 10) = 17640 bytes into the pixel
            // data.
            const std::uint64_t at =
                dataOff + 4 * static_cast<std::uint64_t>(picture.width() * (picture.height() - y - 1) + x);
            if (at + 4 > raw.size())
                continue;
            std::printf("[BGDBG] reel%zu rawBMP aperture(%lld,%lld) B=%d G=%d R=%d A=%d\n", i,
                        static_cast<long long>(x), static_cast<long long>(y), raw[at], raw[at + 1],
                        raw[at + 2], raw[at + 3]);
        }
    }
    std::fflush(stdout);
}

// An alphanumeric display as the layout gives it: 16 characters when it gives fewer than one,
// the glyph strip with its corner colour keyed out, and its colour unless that is 0.
AlphaDisplayEntry alphaDisplayOf(int number, const QRect& rect, bool inOrder, int count,
                                 const tamb::Bytes& strip, std::uint32_t colour)
{
    AlphaDisplayEntry d;
    d.number = number;
    d.rect = rect;
    d.inOrder = inOrder;
    // 0 gives 16 and 100 gives 64, so a damaged count can't ask for an endless row of cells.
    d.characters = count < 1 ? 16 : std::min(count, 64);
    if (!strip.empty())
        d.picture = keyOutCornerColour(cappedImageFromBmp(strip));
    // A colour of 0 counts as not given and leaves the colour the entry starts with.
    if (colour != 0)
        d.colour = layoutColour(static_cast<int>(colour));
    return d;
}

} // namespace

// Empties everything that buildComponentRenderers fills. The lists refer to each other by index,
// for example drawOrder and lampMap to the renderers, so they must go together; one left over
// would point into the wrong list.
void Cabinet::clearComponentRenderers()
{
    lampSlots.clear();
    displayFeeds.clear();
    videoFeeds.clear();
    touchScreenRect = QRect();
    pictureLampSlots.clear();
    lampRenderers.clear();
    ledRenderers.clear();
    rgbLedRenderers.clear();
    prismSlots.clear();
    segmentSlots.clear();
    segmentBlocks.clear();
    buttonSlots.clear();
    labelSlots.clear();
    bitmapSlots.clear();
    frameSlots.clear();
    reelSlots.clear();
    fancyReels.clear();
    bandReels.clear();
    discReels.clear();
    borderRenderers.clear();
    checkboxRenderers.clear();
    drawOrder.clear();
    keyButtonMap.clear();
    keySwitchMap.clear();
    lampMap.clear();
    lampSources.clear();
    layoutBackground = QImage();
    layoutBackgroundColour = QColor(0, 0, 0);
    textDisplay = TextDisplay{};
    alphaRect = QRect();
    alphaSlots.clear();
    alphaDisplays.clear();
    mainAlphaIndex = -1;
    graphicLcdPicture = GraphicLcdPicture{};
    dotVfdRect = QRect();
    dotVfdRectSet = false;
    layoutWidth = layoutHeight = 0;
}

// Turns the typed lists of a layout into slots and renderers. It appends, so the old ones must
// have been cleared first. Order matters: the lamp map needs the lamp, LED, prism and block
// renderers, and the draw order needs all that can be drawn. Entries that can't be drawn are
// skipped, so slot numbers may differ from list indexes.
void Cabinet::buildComponentRenderers(const tamb::Layout& from)
{
    layoutWidth = from.width;
    layoutHeight = from.height;
    // A size of 0 by 0 is not an error, since the background picture can supply it below. Any
    // other undrawable size stops the build and leaves the cabinet empty.
    if (!drawable(layoutWidth, layoutHeight) && (layoutWidth != 0 || layoutHeight != 0)) {
        std::fprintf(stderr, "[LAYOUT] layout size %dx%d is not drawable; shown empty\n", layoutWidth,
                     layoutHeight);
        layoutWidth = layoutHeight = 0;
        return;
    }
    if (from.hasBackgroundPicture) {
        layoutBackground = cappedImageFromBmp(from.backgroundPicture);
        // Fills in just a missing side; a size given by the layout wins over that of the picture.
        if (!layoutBackground.isNull() && layoutWidth < 1)
            layoutWidth = layoutBackground.width();
        if (!layoutBackground.isNull() && layoutHeight < 1)
            layoutHeight = layoutBackground.height();
    } else {
        layoutBackgroundColour = layoutColour(static_cast<int>(from.backgroundColour));
    }
    backgroundOffset = QPoint(from.backgroundOffsetX, from.backgroundOffsetY);
    backgroundFillColour = layoutColour(static_cast<int>(from.fillColour));
    displayFeeds.build(from);
    videoFeeds.build(from.videos, from.videos47, from.maygayVideos, from.bfmVideos, from.videos33);
    touchScreenRect = videoFeeds.touchScreenArea();
    // The M1 video board draws its objects only while a front shows them.
    if (videoFeeds.count(VideoFeeds::kM1Video) != 0 && !pictureMode)
        setPlasmaFlag(1);
    buildNativeGlass();
    setupBallUnit();
    if (kBackgroundDump.on() && !layoutBackground.isNull())
        dumpBackground(from, layoutBackground);

    // The alphanumeric display; its own renderer joins here once it exists, until then the
    // display is drawn from the device text.
    if (from.hasAlpha) {
        if (drawable(from.alphaWidth, from.alphaHeight)) {
            alphaRect = QRect(from.alphaX, from.alphaY, from.alphaWidth, from.alphaHeight);
            textDisplay.rect = alphaRect;
            const AlphaDisplayEntry look = alphaDisplayOf(0, alphaRect, from.alphaReversed, from.alphaColumns,
                                                          from.alphaPicture, from.alphaColour);
            // The main display takes its look from the same helper as the numbered ones, so the
            // defaults for count and colour agree.
            textDisplay.reversed = look.inOrder;
            textDisplay.characters = look.characters;
            textDisplay.picture = look.picture;
            textDisplay.colour = look.colour;
        } else {
            skipped("alpha display", 0, from.alphaWidth, from.alphaHeight);
        }
        // The text display's own characters come in order.
        if (textDisplayChar(0) != -1 && !hasPluto6Board())
            textDisplay.reversed = true;
    }
    for (const tamb::LayoutAlpha& a : from.alphas) {
        if (!drawable(a.width, a.height)) {
            skipped("alpha display", a.number, a.width, a.height);
            continue;
        }
        AlphaSlot s;
        s.entry = a;
        s.draw = std::make_shared<AlphaDraw>(s);
        // A display whose own renderer isn't ready keeps its slot without one. That way alphaSlots
        // and alphaDisplays, which are appended together, stay in step.
        if (!s.draw->ready)
            s.draw.reset();
        alphaSlots.push_back(std::move(s));
        alphaDisplays.push_back(alphaDisplayOf(a.number, QRect(a.x, a.y, a.width, a.height), a.reversed,
                                               a.count, a.fontPicture, a.colour));
    }
    // The last display in the list serves as the main one; without any the index stays at -1.
    if (!alphaSlots.empty())
        mainAlphaIndex = static_cast<int>(alphaSlots.size()) - 1;
    // A PLUTO5 layout without an alpha component still shows the dot VFD, at a default place.
    if (!from.hasAlpha && from.bfmVideos.empty() && (alphaIsDotVfd() || systemName() == "PLUTO5") &&
        layoutWidth > 0 && layoutHeight > 0) {
        // The default place follows the layout's size: on a 1000 by 1000 layout it is about 420 by
        // 32, centred across, with its top at 580.
        const int w = static_cast<int>(layoutWidth * 0.42), h = static_cast<int>(layoutHeight * 0.032);
        const int x = (layoutWidth - w) / 2, y = static_cast<int>(layoutHeight * 0.58);
        alphaRect = textDisplay.rect = QRect(x, y, w, h);
        std::fprintf(
            stderr,
            "[VFD] PLUTO5 layout has no alpha component -> default dot-VFD rect %dx%d @%d,%d (drag in "
            "edit mode to reposition)\n",
            w, h, x, y);
        std::fflush(stderr);
    }
    // The first matrix with a real size gives the rectangle, and the rest are not looked at.
    for (const tamb::LayoutAceMatrix& m : from.aceMatrices)
        if (m.width > 0 && m.height > 0) {
            dotVfdRect = QRect(m.x, m.y, m.width, m.height);
            dotVfdRectSet = true;
            break;
        }
    // In the designer, hidden components of a record layout are shown so that they can be picked;
    // picture mode keeps them hidden.
    const bool showHidden = editMode && !from.records.empty() && !pictureMode;
    for (std::size_t i = 0; i < from.bitmaps.size(); ++i) {
        const auto& b = from.bitmaps[i];
        BitmapSlot s;
        s.x = b.x, s.y = b.y, s.w = b.width, s.h = b.height;
        s.picture = cappedImageFromBmp(b.picture);
        // Ties the slot to its entry for deleting and for storing positions; the slot's own number
        // won't do once an entry before it has been skipped.
        s.listIndex = static_cast<int>(i);
        s.visible = b.common.visible || showHidden;
        // An entry without a picture gets a slot only when it is marked present.
        if (!s.picture.isNull() || b.common.present)
            bitmapSlots.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < from.frames.size(); ++i) {
        const auto& f = from.frames[i];
        FrameSlot s;
        s.x = f.x, s.y = f.y, s.w = f.width, s.h = f.height, s.shape = f.shape, s.style = f.style;
        s.listIndex = static_cast<int>(i);
        s.visible = f.common.visible || showHidden;
        frameSlots.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < from.labels.size(); ++i) {
        const auto& l = from.labels[i];
        LabelSlot s;
        s.x = l.x, s.y = l.y, s.w = l.width, s.h = l.height, s.alignment = l.alignment;
        s.colour = layoutColour(static_cast<int>(l.fontColour));
        s.caption = decodeLayoutText(l.caption);
        s.font = layoutFont(l.fontName, l.fontHeight, l.fontBold);
        s.listIndex = static_cast<int>(i);
        s.visible = l.common.visible || showHidden;
        labelSlots.push_back(std::move(s));
    }
    buildLamps(from);
    // Kinds whose every entry gets a renderer of its own, set up from the entry, when its size can
    // be drawn; the slot keeps the renderer and the entry.
    auto buildEach = [&](auto drawType, const auto& entries, auto& slots, const char* kind) {
        using Draw = typename decltype(drawType)::type;
        for (const auto& entry : entries) {
            if (!drawable(entry.width, entry.height)) {
                skipped(kind, entry.number, entry.width, entry.height);
                continue;
            }
            // drawType is an empty std::type_identity value; its one use is to name the renderer
            // class to make, as the lambda can't be given a bare type.
            auto d = std::make_shared<Draw>();
            // A renderer that fails its setup is dropped, so the painter and the lamp map find
            // only working ones.
            if (d->setup(entry))
                slots.push_back({d, entry});
        }
    };
    buildEach(std::type_identity<LedDraw>{}, from.leds, ledRenderers, "LED");
    buildEach(std::type_identity<RgbLedDraw>{}, from.rgbLeds, rgbLedRenderers, "RGB LED");
    buildEach(std::type_identity<PrismDraw>{}, from.prismLamps, prismSlots, "prism lamp");
    for (const auto& block : from.sevenSegBlocks) {
        if (!drawable(block.width, block.height)) {
            skipped("segment block", block.recordIndex, block.width, block.height);
            continue;
        }
        SegmentBlockEntry e;
        e.x = block.x, e.y = block.y, e.w = block.width, e.h = block.height,
        e.recordIndex = block.recordIndex;
        e.visible = block.visible || showHidden;
        e.draw = std::make_shared<SevenSegBlockDraw>();
        // A failed setup drops the whole block, unlike a single digit, which keeps its slot.
        if (e.draw->setup(block))
            segmentBlocks.push_back(std::move(e));
    }
    // Comes after the lamps, LEDs, prisms and blocks because it stores their positions in the
    // lists, and before feedDrawnLamps, which needs the map filled.
    buildLampMap();
    buildReels(from);
    // Video, dot-matrix, LCD and segment displays join here when their renderers land.
    buildButtons(from);
    for (std::size_t i = 0; i < from.sevenSegs.size(); ++i) {
        const auto& d = from.sevenSegs[i];
        if (!drawable(d.width, d.height)) {
            skipped("seven-segment digit", d.number, d.width, d.height);
            continue;
        }
        SegmentSlot s;
        s.number = d.number, s.x = d.x, s.y = d.y, s.w = d.width, s.h = d.height;
        s.listIndex = static_cast<int>(i);
        s.element = d;
        s.draw = std::make_shared<SevenSegDraw>();
        // The slot stays without its renderer, so the digit can still be picked and moved.
        if (!s.draw->setup(d))
            s.draw.reset();
        // The realistic digit; the painter makes it again at the scale it is shown at.
        if (s.draw) {
            // Made only when the plain digit could be set up, and dropped without harming that one
            // if its own setup fails.
            s.real = std::make_shared<SevenSegReal>();
            if (!s.real->setup(d, 1, 1.0f, nullptr))
                s.real.reset();
        }
        s.realisticMade = s.real ? 1 : 0;
        s.setupWidth = d.width, s.setupHeight = d.height;
        segmentSlots.push_back(std::move(s));
    }
    buildStaticRenderers(from);
    // Last of the builders: it takes in only what has a renderer by now.
    buildDrawOrder(from);
    // The first frame shows the lamps as they are, not as they were before the tick comes.
    feedDrawnLamps();
}

// Fills lampSlots and pictureLampSlots, and gives a slot a LampRenderer when its entry points to a
// lamp detail. The renderers are then sorted, and slots and renderers linked by index in both
// directions.
void Cabinet::buildLamps(const tamb::Layout& from)
{
    for (std::size_t i = 0; i < from.lamps.size(); ++i) {
        const auto& l = from.lamps[i];
        if (!drawable(l.width, l.height)) {
            skipped("lamp", l.number, l.width, l.height);
            continue;
        }
        LampSlot s;
        s.number = l.number, s.x = l.x, s.y = l.y, s.w = l.width, s.h = l.height;
        s.shape = l.shape, s.borderWidth = l.outlineWidth, s.roundness = l.roundPercent;
        s.litColour = layoutColour(static_cast<int>(l.onColour));
        s.unlitColour = layoutColour(static_cast<int>(l.offColour));
        s.borderColour = layoutColour(static_cast<int>(l.outlineColour));
        s.textColour = layoutColour(static_cast<int>(l.fontColour));
        s.caption = decodeLayoutText(l.caption);
        s.font = layoutFont(l.fontName, l.fontHeight, l.fontBold);
        s.listIndex = static_cast<int>(i);
        // A detail index outside the list leaves the lamp without a renderer, just as a plain
        // slot.
        if (l.detailIndex >= 0 && l.detailIndex < static_cast<int>(from.lampDetails.size())) {
            LampRenderer r;
            r.element = from.lampDetails[static_cast<std::size_t>(l.detailIndex)];
            // The detail is copied, so setting showNumber changes the renderer's own element and
            // not the layout. It must be set before setup reads the element.
            r.element.showNumber = showLampNumbers;
            r.elementIndex = l.detailIndex;
            r.draw = std::make_shared<LampDraw>();
            if (r.draw->setup(r.element)) {
                // The slot is pushed at the end of the loop, so the present size of the list is
                // the number it will get.
                r.lampSlotIndex = static_cast<int>(lampSlots.size());
                lampRenderers.push_back(std::move(r));
            }
        }
        lampSlots.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < from.lampImages.size(); ++i) {
        const auto& l = from.lampImages[i];
        PictureLampSlot s;
        s.number = l.number, s.x = l.x, s.y = l.y, s.w = l.width, s.h = l.height;
        s.litPicture = keyOutCornerColour(cappedImageFromBmp(l.onPicture));
        s.unlitPicture = keyOutCornerColour(cappedImageFromBmp(l.offPicture));
        s.listIndex = static_cast<int>(i);
        // A picture lamp that can't be drawn loses only its renderer; its slot stays, whereas a
        // lamp of the first list is skipped altogether.
        if (l.detailIndex >= 0 && l.detailIndex < static_cast<int>(from.lampDetails.size()) &&
            drawable(l.width, l.height)) {
            LampRenderer r;
            r.element = from.lampDetails[static_cast<std::size_t>(l.detailIndex)];
            r.element.showNumber = showLampNumbers;
            r.elementIndex = l.detailIndex;
            r.draw = std::make_shared<LampDraw>();
            if (r.draw->setup(r.element)) {
                r.pictureLampSlotIndex = static_cast<int>(pictureLampSlots.size());
                lampRenderers.push_back(std::move(r));
            }
        }
        pictureLampSlots.push_back(std::move(s));
    }
    // The two lists were added one after the other, and sorting restores the order of the lamp
    // details. A lamp with detail 3 and a picture lamp with detail 1 end up with the picture lamp
    // first.
    std::stable_sort(
        lampRenderers.begin(), lampRenderers.end(),
        [](const LampRenderer& a, const LampRenderer& b) { return a.elementIndex < b.elementIndex; });
    // Done after the sort because it moves the renderers; indexes stored earlier would name the
    // wrong ones.
    for (std::size_t m = 0; m < lampRenderers.size(); ++m) {
        const LampRenderer& r = lampRenderers[m];
        // A renderer belongs to exactly one of the two lists, and a negative lampSlotIndex marks
        // one that came from a picture lamp.
        if (r.lampSlotIndex < 0)
            pictureLampSlots[static_cast<std::size_t>(r.pictureLampSlotIndex)].lampRendererIndex =
                static_cast<int>(m);
        else
            lampSlots[static_cast<std::size_t>(r.lampSlotIndex)].lampRendererIndex = static_cast<int>(m);
    }
}

// Prepares each reel for drawing: it gets or puts together the band of symbols, works out which
// band row shows on which row of the drum, and picks the row lamps and the darkness. A reel with a
// bad size or band is skipped, and buildReelRenderers runs once all slots exist.
void Cabinet::buildReels(const tamb::Layout& from)
{
    for (std::size_t m = 0; m < from.reels.size(); ++m) {
        const tamb::LayoutReel& e = from.reels[m];
        if (!drawable(e.width, e.height)) {
            skipped("reel", e.number, e.width, e.height);
            continue;
        }
        // The main view alone sets up the machine's reel. It happens before reelSteps is asked
        // below, so that the answer can reflect this setup.
        if (!isSecondaryView())
            configureReel(e.number, e.machineSteps, e.optoFlag, e.machineInverted, e.bounce);
        ReelSlot s;
        s.number = e.number, s.x = e.x, s.y = e.y, s.w = e.width, s.h = e.height;
        QImage band;
        // Without a band picture the band is stacked from the pictures of the single stops.
        if (e.bandPicture.empty()) {
            std::vector<QImage> symbols;
            for (const auto& b : e.stopPictures) {
                QImage q = cappedImageFromBmp(b);
                // A stop picture that doesn't decode is left out, so the band can have fewer
                // symbols than the reel has stops.
                if (!q.isNull())
                    symbols.push_back(q.convertToFormat(QImage::Format_RGB32));
            }
            // With no pictures at all the band is white: 16 blanks of 24 rows make 384 rows,
            // enough for the sums below to work.
            if (symbols.empty()) {
                const int n = e.stops >= 1 ? e.stops : 16;
                QImage blank(e.width >= 1 ? e.width : 80, 24, QImage::Format_RGB32);
                blank.fill(Qt::white);
                symbols.assign(static_cast<std::size_t>(n), blank);
            }
            // The first symbol sets the width and the pitch for all. The others are drawn
            // unscaled, so a larger one is cut off or covered by the next.
            const int sh = symbols.front().height();
            // The height is a product and may be large even when each symbol is small, so it is
            // tested before the image is made.
            if (!drawable(symbols.front().width(), sh * static_cast<int>(symbols.size()))) {
                skipped("reel band", e.number, symbols.front().width(),
                        sh * static_cast<int>(symbols.size()));
                continue;
            }
            band =
                QImage(symbols.front().width(), sh * static_cast<int>(symbols.size()), QImage::Format_RGB32);
            band.fill(Qt::white);
            QPainter p(&band);
            for (std::size_t i = 0; i < symbols.size(); ++i)
                p.drawImage(0, static_cast<int>(i) * sh, symbols[i]);
            s.symbols = static_cast<int>(symbols.size());
        } else {
            band = cappedImageFromBmp(e.bandPicture).convertToFormat(QImage::Format_RGB32);
            // Converting a picture that didn't decode gives a null image again, so one test after
            // the conversion is enough.
            if (band.isNull()) {
                std::fprintf(stderr, "[LAYOUT] reel %d skipped: its band does not decode\n", e.number);
                continue;
            }
            s.symbols = e.stops >= 1 ? e.stops : 16;
        }
        const int machineSteps = reelSteps(e.number);
        // The machine's own step count wins; the layout's is used when the machine gives none.
        s.steps = machineSteps > 0 ? machineSteps : e.machineSteps;
        s.option1 = e.optoFlag, s.optionFlag = e.machineInverted, s.option2 = e.bounce;
        s.offset = e.offset, s.reversed = e.reversed;
        s.band = band;
        s.bandHeight = band.height();
        s.symbolHeight = s.symbols > 0 ? s.bandHeight / s.symbols : s.bandHeight;
        // The band is the circumference of the drum, so its height divided by pi is the diameter
        // in rows: 384 gives 122.
        s.drumRows = static_cast<int>(s.bandHeight / std::numbers::pi);
        const int d = s.drumRows;
        // Rows of the drum seen through the window: the layout's height, but not more than the
        // diameter, or two fifths of it when none is given. For d = 122 that is 48, so the window
        // runs from 37 to 85.
        int H = e.reelHeight > 0 ? (d >= 1 ? std::min(e.reelHeight, d) : e.reelHeight)
                                 : (d >= 1 ? 2 * d / 5 : s.h);
        s.windowTop = (d - H) / 2;
        s.windowBottom = (d + H) / 2;
        // At least one entry, even when the band is too low to give a drum.
        s.drum.assign(static_cast<std::size_t>(std::max(d, 1)), 0.0f);
        for (int i = 0; i < d; ++i) {
            const int r = d / 2;
            // The height on the drum as a cosine, from 1 at the top to about -1 at the bottom. The
            // clamp keeps it in the range acos accepts.
            const double v = std::clamp(r > 0 ? static_cast<double>(r - i) / r : 0.0, -1.0, 1.0);
            // The front of the drum shows half the band. With 384 rows and d = 122, row 0 gives
            // 0.5 and the middle row 61 gives 192 * 0.5 + 0.5 = 96.5, so symbols look compressed
            // towards the edges.
            s.drum[static_cast<std::size_t>(i)] =
                static_cast<float>(std::acos(v) / std::numbers::pi * (s.bandHeight * 0.5) + 0.5);
        }
        std::array<int, 6> b{};
        int found = 0;
        // The middle of the visible half lies at a quarter of the band, and the first boundary two
        // and a half symbols above it. For 384 rows and symbols of 24 it is 96 - 48 - 12 = 36,
        // then 60, 84 and so on, with the centre symbol from 84 to 108.
        int c = s.bandHeight / 4 - 2 * s.symbolHeight - s.symbolHeight / 2;
        // Takes the first drum row that reaches each boundary. This works in one pass because the
        // drum values rise with i; boundaries not reached stay at 0.
        for (int i = 0; i < d && found < 6; ++i)
            if (s.drum[static_cast<std::size_t>(i)] >= c) {
                b[static_cast<std::size_t>(found++)] = i;
                c += s.symbolHeight;
            }
        // Converts drum rows to rows of the reel's rectangle, measured from the middle: the H rows
        // of the window are spread over s.h, and drum row d / 2 lands on s.h / 2.
        for (int k = 0; k < 6; ++k)
            s.boundaries[static_cast<std::size_t>(k)] =
                s.h / 2 + (b[static_cast<std::size_t>(k)] - d / 2) * s.h / std::max(H, 1);
        // As wide as the band but as high as the rectangle, so only the width is left to scale
        // when it is shown.
        s.canvas = QImage(band.width(), s.h, QImage::Format_RGB32);
        if (vorn::environmentSet("TAMB_REELDBG"))
            std::fprintf(
                stderr,
                "[reelband n=%d stops=%d nsym=%d steps=%d fOff=%d band=%dx%d symPx=%d bandHpx=%d FReelH=%d "
                "rect=%dx%d]\n",
                e.number, e.stops, s.symbols, e.machineSteps, e.offset, band.width(), band.height(),
                s.symbolHeight, d, H, s.w, s.h);
        // spACE lights reel n's rows from lamps 16n, 16n + 1 and 16n + 2; other machines name
        // them through their reel-lamp window.
        const bool space = systemName() == "spACE";
        // A lamp given by the layout comes first. Otherwise reel 2 on spACE gets 32, 33 and 34,
        // and on other machines reelLamp decides.
        const std::array<int, 3> given{e.lamp1, e.lamp2, e.lamp3};
        for (int r = 0; r < 3; ++r) {
            const int g = given[static_cast<std::size_t>(r)];
            s.rowLamps[static_cast<std::size_t>(r)] = g >= 0  ? g
                                                      : space ? e.number * 16 + r
                                                              : reelLamp(e.number, r);
        }
        s.darkFlag = e.lampsShown;
        // The starting darkness is 96 with lampsShown and 255 without.
        s.darkness = e.lampsShown ? 96 : 255;
        // A mask replaces that value by the red part of its bottom left pixel, or by 255 when it
        // doesn't decode; the pixel may only be read after the null test.
        if (!e.lampMask.empty()) {
            s.darkPicture = cappedImageFromBmp(e.lampMask);
            s.darkness =
                s.darkPicture.isNull() ? 255 : qRed(s.darkPicture.pixel(0, s.darkPicture.height() - 1));
        }
        // Comes last so that it overrides both the flag and the mask; negative numbers count as 0.
        if (const std::optional<std::string> dark = vorn::environmentText("TAMB_REELDARK"))
            s.darkness = std::max(0, std::atoi(dark->c_str()));
        if (!e.extraPicture.empty()) {
            const QImage o = cappedImageFromBmp(e.extraPicture);
            // The colour in the middle of the overlay becomes transparent, which opens the part of
            // it that covers the symbols.
            if (!o.isNull())
                s.overlay = keyOutColourAt(o, o.width() / 2, o.height() / 2);
        }
        s.winLines = e.winLines;
        s.listIndex = static_cast<int>(m);
        reelSlots.push_back(std::move(s));
    }
    buildReelRenderers(from);
}

// Makes the button slots and the two keyboard maps: keyButtonMap leads from a key to a slot,
// keySwitchMap from a key to a switch number. When two buttons share a key, the later one takes it
// over.
void Cabinet::buildButtons(const tamb::Layout& from)
{
    for (std::size_t i = 0; i < from.buttons.size(); ++i) {
        const tamb::LayoutButton& b = from.buttons[i];
        if (!drawable(b.width, b.height)) {
            skipped("button", b.switchNumber, b.width, b.height);
            continue;
        }
        ButtonSlot s;
        s.switchNumber = b.switchNumber;
        s.x = b.x, s.y = b.y, s.width = b.width, s.height = b.height;
        s.lamp = b.lamp;
        s.shortcut = b.key;
        s.colour = layoutColour(static_cast<int>(b.onColour));
        s.coin = b.coin;
        s.lockout = b.lock;
        s.lockoutLamp = b.inhibit;
        s.coinIndex = b.coinType;
        s.coinArg1 = b.effect;
        s.lamps = b.lamps;
        // The number this slot gets when it is pushed at the end; nothing in between may skip the
        // entry.
        const int slot = static_cast<int>(buttonSlots.size());
        // Lockout and coin buttons are mapped to their slot, since a bare switch number would not
        // carry their lockout or coin data.
        if (s.shortcut > 0 && (s.lockout || s.coinIndex >= 0))
            keyButtonMap[s.shortcut] = slot;
        // Picks up the state the machine's switch has now, so a rebuild doesn't release a latched
        // button. Switch 13 is bit 5 of byte 1. Numbers outside 0 to 127 and coin buttons are not
        // read.
        if (!s.coin && s.switchNumber >= 0 && s.switchNumber < 128)
            s.latched = (switchByte(s.switchNumber >> 3) >> (s.switchNumber & 7)) & 1;
        // Without an off colour the button's own colour is darkened, to 100/165 of its brightness.
        s.darkColour = b.hasOffColour ? layoutColour(static_cast<int>(b.offColour)) : s.colour.darker(165);
        if (keysLogOnce())
            std::fprintf(stderr, "[key] sw=%d vk=0x%02x(%d) x=%d y=%d hotspot=%d shape=%d coin=%d\n",
                         s.switchNumber, s.shortcut, s.shortcut, s.x, s.y, s.hotspot, b.noPicture ? 1 : 0,
                         s.coin);
        if (b.noPicture) {
            s.shaped = 1;
            s.textColour = layoutColour(static_cast<int>(b.fontColour));
            s.font = layoutFont(b.fontName, b.fontHeight, b.fontBold);
            s.caption = decodeLayoutText(b.caption);
            // A coin button without a coin index gets no switch key here, while a button with
            // pictures needs just a shortcut.
            if ((!s.coin || s.coinIndex >= 0) && s.shortcut > 0)
                keySwitchMap[s.shortcut] = s.switchNumber;
        } else {
            s.onPicture = keyOutCornerColour(cappedImageFromBmp(b.onPicture));
            s.offPicture = keyOutCornerColour(cappedImageFromBmp(b.offPicture));
            if (s.shortcut > 0)
                keySwitchMap[s.shortcut] = s.switchNumber;
        }
        s.layoutIndex = static_cast<int>(i);
        buttonSlots.push_back(std::move(s));
    }
}

// Merges the renderers of all kinds into one list ordered by record index, so that components
// overlap as the layout's records do. An entry holds the sort key, the kind, and the position in
// that kind's own list.
void Cabinet::buildDrawOrder(const tamb::Layout& from)
{
    drawOrder.clear();
    // Slots without a renderer are left out, since this list is for items that draw themselves.
    for (std::size_t i = 0; i < bitmapSlots.size(); ++i)
        if (bitmapSlots[i].draw)
            drawOrder.push_back({bitmapSlots[i].recordIndex, kDrawBitmap, static_cast<int>(i)});
    for (std::size_t i = 0; i < frameSlots.size(); ++i)
        if (frameSlots[i].draw)
            drawOrder.push_back({frameSlots[i].recordIndex, kDrawFrame, static_cast<int>(i)});
    for (std::size_t i = 0; i < borderRenderers.size(); ++i)
        drawOrder.push_back({borderRenderers[i].recordIndex, kDrawBorder, static_cast<int>(i)});
    // Hotspots take clicks but have nothing to show, so they stay out of the order.
    for (std::size_t i = 0; i < buttonSlots.size(); ++i)
        if (buttonSlots[i].renderer && !buttonSlots[i].hotspot)
            drawOrder.push_back({buttonSlots[i].recordIndex, kDrawButton, static_cast<int>(i)});
    for (std::size_t i = 0; i < labelSlots.size(); ++i)
        if (labelSlots[i].draw)
            drawOrder.push_back({labelSlots[i].recordIndex, kDrawLabel, static_cast<int>(i)});
    for (std::size_t i = 0; i < checkboxRenderers.size(); ++i)
        drawOrder.push_back({checkboxRenderers[i].recordIndex, kDrawCheckbox, static_cast<int>(i)});
    for (std::size_t i = 0; i < lampRenderers.size(); ++i)
        drawOrder.push_back({lampRenderers[i].element.recordIndex, kDrawLampRenderer, static_cast<int>(i)});
    for (std::size_t i = 0; i < ledRenderers.size(); ++i)
        drawOrder.push_back({ledRenderers[i].element.recordIndex, kDrawLed, static_cast<int>(i)});
    for (std::size_t i = 0; i < rgbLedRenderers.size(); ++i)
        drawOrder.push_back({rgbLedRenderers[i].element.recordIndex, kDrawRgbLed, static_cast<int>(i)});
    for (std::size_t i = 0; i < prismSlots.size(); ++i)
        drawOrder.push_back({prismSlots[i].element.recordIndex, kDrawPrism, static_cast<int>(i)});
    for (std::size_t i = 0; i < segmentBlocks.size(); ++i)
        drawOrder.push_back({segmentBlocks[i].recordIndex, kDrawSegmentBlock, static_cast<int>(i)});
    // A negative record index means that the reel has no component record, and so no place among
    // the components.
    for (std::size_t i = 0; i < fancyReels.size(); ++i)
        if (fancyReels[i].recordIndex >= 0)
            drawOrder.push_back({fancyReels[i].recordIndex, kDrawFancyReel, static_cast<int>(i)});
    for (std::size_t i = 0; i < discReels.size(); ++i)
        if (discReels[i].recordIndex >= 0)
            drawOrder.push_back({discReels[i].recordIndex, kDrawDiscReel, static_cast<int>(i)});
    for (std::size_t i = 0; i < bandReels.size(); ++i)
        if (bandReels[i].recordIndex >= 0)
            drawOrder.push_back({bandReels[i].recordIndex, kDrawBandReel, static_cast<int>(i)});
    // Video screens of component records take their place among the components; a classic
    // layout's screens are drawn before them.
    for (int kind : VideoFeeds::kKinds)
        for (std::size_t i = 0; i < videoFeeds.count(kind); ++i)
            if (const std::int32_t record = videoFeeds.recordOf(kind, i); record >= 0)
                drawOrder.push_back({record, kind, static_cast<int>(i)});
    // Blocks of the screen on show: the record's own index is its key and its list index.
    for (std::size_t i = 0; i < from.records.size(); ++i)
        if (from.records[i].type == 29 && from.records[i].group() == screenIndex)
            drawOrder.push_back({static_cast<int>(i), kDrawBlock, static_cast<int>(i)});
    // For equal keys the stable sort keeps the order in which the kinds were added above, so the
    // picture doesn't change from one build to the next.
    std::stable_sort(drawOrder.begin(), drawOrder.end(),
                     [](const DrawOrderEntry& a, const DrawOrderEntry& b) { return a.key < b.key; });
}

// ---------------------------------------------------------------------------------------------
// Lamp feed

void Cabinet::buildLampMap()
{
    // Builds one entry for each input of a renderer that follows a lamp or LED. Since entries hold
    // list positions, the map is valid only until the renderer lists change.
    lampMap.clear();
    lampSources.clear();
    for (std::size_t i = 0; i < lampRenderers.size(); ++i) {
        const LampRenderer& r = lampRenderers[i];
        // LED sources run up to 511 and lamps up to 623; numbers outside are left out, so the feed
        // never asks for them.
        const int limit = r.element.ledInputs ? 512 : 624;
        for (const auto& [input, lamp] : r.draw->inputs)
            if (lamp >= 0 && lamp < limit)
                lampMap.push_back({LampMapEntry::Lamp, static_cast<int>(i), input, lamp,
                                   static_cast<std::uint8_t>(r.element.ledInputs)});
    }
    for (std::size_t j = 0; j < ledRenderers.size(); ++j) {
        const tamb::LayoutLed& e = ledRenderers[j].element;
        const bool led = e.ledLook;
        // An LED with a segment bit is left out, because updateDigitOutputs feeds it from a digit.
        if (e.segmentBit == -1 && e.assignedLamps > 0 && e.lamp >= 0 && e.lamp < (led ? 512 : 624))
            lampMap.push_back(
                {LampMapEntry::Led, static_cast<int>(j), 0, e.lamp, static_cast<std::uint8_t>(led)});
    }
    for (std::size_t j = 0; j < rgbLedRenderers.size(); ++j)
        for (int c = 0; c < 4; ++c) {
            // The four channels follow separate LEDs, and a channel whose source is out of range
            // has no entry.
            const int source = rgbLedRenderers[j].element.lamps[static_cast<std::size_t>(c)];
            if (source >= 0 && source < 512)
                lampMap.push_back({LampMapEntry::RgbLed, static_cast<int>(j), c, source, 1});
        }
    for (std::size_t k = 0; k < prismSlots.size(); ++k)
        for (const auto& [input, lamp] : prismSlots[k].draw->lampMap)
            if (lamp >= 0 && lamp < 624)
                lampMap.push_back({LampMapEntry::Prism, static_cast<int>(k), input, lamp, 0});
    for (std::size_t k = 0; k < segmentBlocks.size(); ++k)
        for (const auto& [input, lamp] : segmentBlocks[k].draw->lampMap)
            if (lamp >= 0 && lamp < 624)
                lampMap.push_back({LampMapEntry::SegmentBlock, static_cast<int>(k), input, lamp, 0});
    // The way back from a lamp number to its entries, used to replay the change log. LEDs are left
    // out, as an LED and a lamp can have the same number and the log is looked up by lamp number.
    for (std::size_t k = 0; k < lampMap.size(); ++k)
        if (!lampMap[k].ledFlag)
            lampSources[lampMap[k].source].push_back(static_cast<int>(k));
}

// Sends one state to the renderer behind the entry. The state is remembered in the entry, so that
// the next feed can tell whether something changed.
void Cabinet::applyLampMapEntry(LampMapEntry& e, int lit, int level)
{
    e.lastLit = lit;
    e.lastLevel = level;
    ++lampFeedCalls;
    const auto i = static_cast<std::size_t>(e.index);
    switch (e.kind) {
    case LampMapEntry::Lamp: lampRenderers[i].draw->setLamp(e.input, lit != 0, level); break;
    case LampMapEntry::Led: ledRenderers[i].draw->set(lit != 0, level); break;
    case LampMapEntry::RgbLed: rgbLedRenderers[i].draw->setChannel(e.input, lit != 0, level); break;
    case LampMapEntry::Prism: prismSlots[i].draw->setLamp(e.input, lit != 0, level); break;
    default: segmentBlocks[i].draw->setSegmentLamp(e.input, lit != 0, level); break;
    }
}

void Cabinet::feedLamps()
{
    // With the feed switched off the renderers keep their last state.
    if (machineFeedOff)
        return;
    // The boot screen shows no lamps; the changes wait in the machine's log until it ends.
    if (clock.turbo && !isSecondaryView())
        return;
    // Lamp brightness scaled to the brightest lamp, once a frame.
    if (kDimLamps.on() && !isSecondaryView())
        normaliseLampLevels();
    updateLampOutputs();
    feedDrawnLamps();
}

// Passes lamp and LED states to the renderers. The main view takes forced values first, then the
// machine's change log for lamps that have one, and compares current values for the rest.
void Cabinet::updateLampOutputs()
{
    if (isSecondaryView()) {
        // A secondary view compares current states only. It doesn't take the change log, which is
        // left for the main view, and it ignores the forced values.
        for (LampMapEntry& e : lampMap) {
            const int lit = e.ledFlag ? ledIsOn(e.source) : lampOn(e.source);
            const int level =
                e.ledFlag ? (e.kind == LampMapEntry::RgbLed ? ledColour(e.source) : ledLevel(e.source))
                          : lampLevel(e.source);
            if (lit != e.lastLit || level != e.lastLevel)
                applyLampMapEntry(e, lit, level);
        }
        updateDigitOutputs();
        return;
    }
    // Read on the first feed rather than at construction, because "all" and "slotN" need a filled
    // lamp map.
    if (!lampTestRead) {
        lampTestRead = true;
        if (const std::optional<std::string> test = vorn::environmentText("TAMB_LAMPTEST"))
            applyLampTest(*test);
    }
    // Parsed once for the process; without the variable the swap stays off.
    static const LampSwap swap = [] {
        const std::optional<std::string> v = vorn::environmentText("TAMB_LAMPSWAP");
        return v ? parseLampSwap(*v) : LampSwap{};
    }();
    if (swap.periodMs > 0) {
        if (!lampSwapClock.isValid())
            lampSwapClock.start();
        // With a period of 500 the phase is 0 for the first 500 ms, 1 for the next 500 and then 0
        // again.
        const int phase = static_cast<int>(lampSwapClock.elapsed() / swap.periodMs % 2);
        // List A is forced on in phase 0 and off in phase 1, and list B the other way round. The
        // values go into the same overrides as the lamp test.
        for (int n : swap.listA)
            lampOverrides[n] = phase == 0 ? 255 : 0;
        for (int n : swap.listB)
            lampOverrides[n] = phase == 0 ? 0 : 255;
        if (phase != lampSwapPhase) {
            std::fprintf(stderr, "[lampswap] %lld ms: %s on\n",
                         static_cast<long long>(lampSwapClock.elapsed()), phase == 0 ? "A" : "B");
            lampSwapPhase = phase;
        }
    }
    // Taken once per frame, before the loop. On overflow the log isn't complete, so all entries
    // are compared with current states and the log is not replayed.
    const bool overflow = takeLampChanges(lampChanges);
    for (LampMapEntry& e : lampMap) {
        // Lamps and LEDs share the overrides, and the offset keeps them apart: LED 5 has the key
        // 65541.
        const int key = e.source + (e.ledFlag ? 65536 : 0);
        int lit = 0, level = 0;
        if (auto o = lampOverrides.find(key); o != lampOverrides.end()) {
            level = o->second;
            lit = level > 0;
        } else if (e.ledFlag) {
            lit = ledIsOn(e.source);
            // For an RGB channel the level is its colour value, and for other LEDs the brightness.
            level = e.kind == LampMapEntry::RgbLed ? ledColour(e.source) : ledLevel(e.source);
        } else {
            // A lamp with a change log is fed from the log below, except an entry that has
            // never been fed: a lamp that stays steady would never reach a rebuilt renderer.
            if (!overflow && e.lastLit != -1 && lampHasChangeLog(e.source))
                continue;
            lit = lampOn(e.source);
            level = lampLevel(e.source);
        }
        if (lit != e.lastLit || level != e.lastLevel)
            applyLampMapEntry(e, lit, level);
    }
    if (overflow)
        return;
    for (const auto& change : lampChanges) {
        auto s = lampSources.find(change[0]);
        // Skips lamps that no renderer shows, and those with a forced value, which the log would
        // otherwise overwrite.
        if (s == lampSources.end() || lampOverrides.count(change[0]))
            continue;
        for (int k : s->second) {
            // Every change of the frame, in the machine's order: a lamp that flashed between two
            // frames flashes on screen too.
            applyLampMapEntry(lampMap[static_cast<std::size_t>(k)], change[1], change[2]);
        }
    }
    updateDigitOutputs();
}

// Parts "target" or "target:level" separated by ";": "all", "slotN" (input N of every renderer on,
// every other mapped source off) or a list of lamp numbers ("5,7"; an LED is its number + 65536).
void Cabinet::applyLampTest(const std::string& text)
{
    // Empty pieces are dropped, so "5,,7" gives "5" and "7". When no separator is left, the end is
    // the length of the text and the next start lies past it, which ends the loop.
    auto split = [](const std::string& s, char sep) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start <= s.size()) {
            const std::size_t end = std::min(s.find(sep, start), s.size());
            if (end > start)
                out.push_back(s.substr(start, end - start));
            start = end + 1;
        }
        return out;
    };
    auto keyOf = [](const LampMapEntry& e) { return e.source + (e.ledFlag ? 65536 : 0); };
    for (const std::string& part : split(text, ';')) {
        // "5,7:128" sets lamps 5 and 7 to level 128. Without a colon, or with one at the very
        // start, the whole part is the target and the level is 255.
        const std::size_t colon = part.rfind(':');
        const bool hasLevel = colon != std::string::npos && colon > 0;
        const int level = hasLevel ? std::atoi(part.c_str() + colon + 1) : 255;
        const std::string target = hasLevel ? part.substr(0, colon) : part;
        if (target == "all") {
            for (const LampMapEntry& e : lampMap)
                lampOverrides[keyOf(e)] = level;
        } else if (target.rfind("slot", 0) == 0) {
            const int input = std::atoi(target.c_str() + 4);
            for (const LampMapEntry& e : lampMap)
                if (e.input == input)
                    lampOverrides[keyOf(e)] = level;
            // emplace doesn't replace a key that is already there, so the inputs just switched on,
            // and values from earlier parts, are kept.
            for (const LampMapEntry& e : lampMap)
                lampOverrides.emplace(keyOf(e), 0);
        } else {
            // These numbers are used as keys directly, so they need not occur in the lamp map;
            // text that isn't a number counts as 0.
            for (const std::string& n : split(target, ','))
                lampOverrides[std::atoi(n.c_str())] = level;
        }
    }
}

// Reads "A|B:period", with lamp numbers separated by commas and the period in milliseconds:
// "1,2|3:500" gives the lists {1, 2} and {3} and a period of 500.
LampSwap parseLampSwap(const std::string& text)
{
    LampSwap out;
    const std::size_t bar = text.find('|'), colon = text.rfind(':');
    // Text without both marks in this order gives the default value, the same as when nothing is
    // set.
    if (bar == std::string::npos || colon == std::string::npos || colon < bar)
        return out;
    auto numbers = [](const std::string& s) {
        std::vector<int> v;
        std::size_t start = 0;
        while (start <= s.size()) {
            const std::size_t end = std::min(s.find(',', start), s.size());
            if (end > start)
                v.push_back(std::atoi(s.substr(start, end - start).c_str()));
            start = end + 1;
        }
        return v;
    };
    out.listA = numbers(text.substr(0, bar));
    // The part between the two marks; in "1,2|3:500" the bar is at 3 and the colon at 5, which
    // leaves one character.
    out.listB = numbers(text.substr(bar + 1, colon - bar - 1));
    out.periodMs = std::atoi(text.c_str() + colon + 1);
    return out;
}

// Returns null when all eight bytes merely repeat the low byte of the word, so they say nothing
// about single segments: 0x3F with eight times 0x3F gives null. Otherwise the result points into
// the caller's array and is valid only as long as that array.
const std::uint8_t* segmentLevels(int word, const std::array<std::uint8_t, 8>& bytes)
{
    const auto pattern = static_cast<std::uint8_t>(word & 0xFF);
    const bool repeated =
        std::all_of(bytes.begin(), bytes.end(), [pattern](std::uint8_t b) { return b == pattern; });
    return repeated ? nullptr : bytes.data();
}

// Feeds what follows digits rather than lamps: LEDs that stand for one segment of a digit, and the
// segment blocks.
void Cabinet::updateDigitOutputs()
{
    for (LedRenderer& r : ledRenderers)
        if (r.element.segmentBit != -1 && r.element.number >= 0 && r.element.number < 64)
            r.draw->setFromDigit(static_cast<std::uint16_t>(ledDigit(r.element.number)));
    for (SegmentBlockEntry& e : segmentBlocks)
        for (const auto& [position, digit] : e.draw->digitMap) {
            // Guards the arrays of last values below, which are indexed by position.
            if (position < 0 || position >= SevenSegBlockDraw::kDigits)
                continue;
            const int word = ledDigit(digit);
            std::array<std::uint8_t, 8> bytes{};
            ledSegments(digit, bytes.data());
            const auto at = static_cast<std::size_t>(position);
            // Compares the segment bytes as well as the word, since the levels can change while
            // the pattern stays the same.
            if (word != e.lastWords[at] || bytes != e.lastBytes[at]) {
                e.lastWords[at] = word;
                e.lastBytes[at] = bytes;
                // The levels are taken from the stored copy, which lives on in the entry, and not
                // from the local array.
                e.draw->setDigit(position, word, segmentLevels(word, e.lastBytes[at]));
                // The realistic digits may be fewer than the positions, or not made yet; where one
                // exists it gets the same state as the plain digit.
                if (at < e.realDigits.size() && e.realDigits[at])
                    e.realDigits[at]->setState(word, segmentLevels(word, e.lastBytes[at]));
            }
        }
}
