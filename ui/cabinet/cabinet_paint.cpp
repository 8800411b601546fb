// Painting: the frame in its fixed order of layers, in layout coordinates through the view
// mapping, reading every lamp, reel and display from the machine while it is drawn. The lamp
// renderers are fed on the tick, never here: a paint takes no lamp change from the machine.
#include "ui/cabinet/cabinet.h"

#include "base/diagswitch.h"
#include "machine/host/startupclock.h"
#include "ui/cabinet/displaylook.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const vorn::DiagSwitch kReelDebug("TAMB_REELDBG", vorn::EnvMeaning::Set);
// While this switch is on, or zidLookEnabled() says so, the digit and alpha code below shows the
// images of the plain renderers instead of the realistic ones.
const vorn::DiagSwitch kZorLook("TAMB_ZOR_LOOK", vorn::EnvMeaning::Set);

// The QImage borrows the pixels without copying them, so img must outlive it and keep its buffer
// unchanged in size. RGB32 ignores the alpha byte, ARGB32 blends with it.
QImage wrapImg32(const Img32& img, bool opaque)
{
    return QImage(reinterpret_cast<const uchar*>(img.pixels.data()), img.width, img.height, img.width * 4,
                  opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

} // namespace

void drawImg32(QPainter& p, const Img32& img, int x, int y, int w, int h, bool opaque)
{
    // A buffer shorter than width times height is refused, since the QImage made below would read
    // past its end.
    if (img.isEmpty() || img.pixels.size() < static_cast<std::size_t>(img.width) * img.height)
        return;
    const QImage q = wrapImg32(img, opaque);
    // At its own size the image is placed without a target rectangle; other sizes are stretched to
    // w by h.
    if (w == img.width && h == img.height)
        p.drawImage(x, y, q);
    else
        p.drawImage(QRect(x, y, w, h), q);
}

// The result has no half-transparent pixels from the picture. An alpha of zero, which is a word
// below 0x01000000, becomes the key exactly as passed, and other pixels are made solid: 0x80402010
// turns into 0xFF402010.
QImage keyBackground(const QImage& picture, std::uint32_t key)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = row[x] < 0x01000000u ? key : (row[x] | 0xFF000000u);
    }
    return out;
}

// A background without an offset is drawn at the origin at its own size and is not clipped. With
// an offset it is cut to the layout, so the shifted part cannot spill outside.
void Cabinet::drawBackground(QPainter& p, const QImage& picture)
{
    if (backgroundOffset.isNull()) {
        p.drawImage(0, 0, picture);
        return;
    }
    const QRect whole(0, 0, layoutWidth, layoutHeight);
    p.save();
    p.setClipRect(whole);
    // The fill is needed only where the shifted picture leaves an edge bare. In a layout 800 wide,
    // a picture of 800 moved by -20 ends at 780 and uncovers 20 columns; one of 900 would still
    // cover them.
    if (backgroundOffset.x() > 0 || backgroundOffset.y() > 0 ||
        backgroundOffset.x() + picture.width() < layoutWidth ||
        backgroundOffset.y() + picture.height() < layoutHeight)
        p.fillRect(whole, backgroundFillColour);
    p.drawImage(backgroundOffset, picture);
    p.restore();
}

// The first background record of the current screen decides. If it does not decode or lacks the
// tag, the fallback is returned at once and later records are not looked at.
std::uint32_t Cabinet::backgroundColour(int tag, std::uint32_t fallback) const
{
    constexpr std::uint32_t kBackgroundType = 1;
    for (const tamb::LayoutRecord& r : layout.records) {
        if (r.type != kBackgroundType || r.group() != screenIndex)
            continue;
        tamb::RecTags tags;
        if (!r.decode(tags) || !tamb::findTag(tags.typeTags, tag))
            return fallback;
        return static_cast<std::uint32_t>(tamb::tagInt(tags.typeTags, tag, static_cast<int>(fallback)));
    }
    return fallback;
}

// This is an overlap test in which touching edges do not count: an item at x = -10 with width 10
// ends at 0 and is off the layout. An item of zero width inside the layout still passes. A layout
// without a size holds nothing.
bool Cabinet::onLayout(int x, int y, int w, int h) const
{
    return layoutWidth > 0 && layoutHeight > 0 && x < layoutWidth && x + w > 0 && y < layoutHeight &&
           y + h > 0;
}

void Cabinet::paintEvent(QPaintEvent*)
{
    // A machine on its own thread stands still for the whole frame.
    TicketMutex* lock = boundLock();
    // boundLock() gives null when there is no lock to take, and the same pointer is used for the
    // unlock. paintFrame has several early returns, so the lock is held out here around the whole
    // call.
    if (lock)
        lock->lock();
    paintFrame();
    if (lock)
        lock->unlock();
    // The measure of a start: the first frame of the process that shows a machine past its boot.
    static bool playableLogged = false;
    // The flag is static and so shared by all cabinets of the process. It is set only when the
    // line is really printed, so a paint during the fast start or in a secondary view does not use
    // it up.
    if (!playableLogged && gameLoaded && !clock.turbo && !isSecondaryView() && timingLogEnabled()) {
        playableLogged = true;
        std::fprintf(stderr, "[timing] first playable frame at %lld ms\n",
                     static_cast<long long>(startupTimer().elapsed()));
    }
}

void Cabinet::paintFrame()
{
    // Without a magnifier, or during the fast start, the frame goes straight to the widget and no
    // extra image is made.
    if (!magnifierShown || clock.turbo) {
        QPainter p(this);
        paintContent(p);
        return;
    }
    // The magnifier enlarges the finished frame, so the frame is drawn off screen first.
    const qreal d = devicePixelRatioF();
    // The image is sized in device pixels, so the frame keeps its sharpness on a scaled screen: a
    // width of 801 at a ratio of 1.25 gives 1001.25, rounded to 1001.
    QImage frame(static_cast<int>(std::lround(width() * d)), static_cast<int>(std::lround(height() * d)),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set on the image, paintContent can go on using widget coordinates just as it
    // does on the widget itself.
    frame.setDevicePixelRatio(d);
    frame.fill(0);
    {
        // The inner block ends this painter before drawMagnifier gets the image, as an image must
        // not have two active painters.
        QPainter fp(&frame);
        paintContent(fp);
    }
    drawMagnifier(frame);
    QPainter p(this);
    p.drawImage(0, 0, frame);
}

void Cabinet::paintWidgetBackground(QPainter& p)
{
    const QRect whole = rect();
    if (widgetBackground.isNull()) {
        // Black wins in view mode 2 when it is asked for. Otherwise the colour comes from tag 7 of
        // the layout's background record, with black as the fallback, and its alpha is forced to
        // solid.
        if (viewMode == 2 && fullScreenBlack)
            p.fillRect(whole, Qt::black);
        else
            p.fillRect(whole, QColor::fromRgb(0xFF000000u | backgroundColour(7, 0xFF000000u)));
        return;
    }
    // Black goes down first so that see-through parts of the picture show black and not what was
    // there before.
    p.fillRect(whole, Qt::black);
    const int w = widgetBackground.width(), h = widgetBackground.height();
    if (widgetBackgroundTiled) {
        // Tiles start at the top left corner, and those at the right and bottom edges run past the
        // widget. The steps cannot be zero, because a picture that is not null has both sides.
        for (int x = 0; x < whole.width(); x += w)
            for (int y = 0; y < whole.height(); y += h)
                p.drawImage(x, y, widgetBackground);
        return;
    }
    // An empty widget leaves here, before its height is used as a divisor.
    if (whole.width() <= 0 || whole.height() <= 0)
        return;
    // Cut to the widget's shape first, so the picture is stretched without distortion.
    const double r = static_cast<double>(whole.width()) / whole.height();
    QRect source(0, 0, w, h);
    // The side that is too long for the widget's shape loses the same amount at both ends. A
    // picture of 1000 by 500 on a widget of 400 by 400 has r = 1, so 250 columns go left and right
    // and the middle 500 by 500 is stretched.
    if (w > h * r) {
        const int cut = static_cast<int>((w - h * r) / 2);
        source.adjust(cut, 0, -cut, 0);
    } else if (h > w / r) {
        const int cut = static_cast<int>((h - w / r) / 2);
        source.adjust(0, cut, 0, -cut);
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(whole, widgetBackground, source);
    p.restore();
}

void Cabinet::paintContent(QPainter& p)
{
    // The boot screen: the machine is starting up fast behind it.
    if (clock.turbo) {
        drawBootScreen(p);
        return;
    }
    const QRect whole = rect();
    // In picture mode the surroundings are left untouched unless the window colour is asked for,
    // so an image painted this way can keep what lies behind the front.
    if (pictureMode) {
        if (fillWidgetBackground)
            p.fillRect(whole, palette().window());
    } else if (layoutWidth <= 0 || layoutHeight <= 0 || userZoomEnabled) {
        p.fillRect(whole, Qt::black);
    } else {
        paintWidgetBackground(p);
    }
    // A layout with a video screen of its own shows the frame there, not over the whole front.
    if (!pictureMode && videoFeeds.empty()) {
        // A null frame or an empty size means there is no video, and the code goes on to the
        // normal layout.
        int fw = 0, fh = 0;
        const std::uint32_t* frame = videoFrame(fw, fh);
        if (frame && fw > 0 && fh > 0) {
            const QImage video(reinterpret_cast<const uchar*>(frame), fw, fh, fw * 4, QImage::Format_RGB32);
            if (layoutWidth <= 0 || layoutHeight <= 0) {
                // Without a layout the video keeps its shape and is centred. A frame of 320 by 240
                // in a widget of 800 by 480 gets s = min(2.5, 2) = 2, so it is 640 by 480 with 80
                // free columns on each side.
                const double s =
                    std::min(static_cast<double>(width()) / fw, static_cast<double>(height()) / fh);
                p.drawImage(QRectF((width() - fw * s) / 2, (height() - fh * s) / 2, fw * s, fh * s), video);
                return;
            }
            const ViewMapping m = viewMapping();
            p.save();
            p.translate(m.offsetX, m.offsetY);
            p.scale(m.scaleX, m.sy());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // With a layout the video is stretched over the full layout area, whatever its own
            // shape, and takes the place of the background. The parts below are drawn on top of it
            // and the rest of drawLayout is skipped.
            p.drawImage(QRect(0, 0, layoutWidth, layoutHeight), video);
            for (const FrameSlot& f : frameSlots)
                drawFrame(p, f);
            // Lamps with a renderer are left to drawOrdered, which would otherwise draw them a
            // second time.
            for (const LampSlot& l : lampSlots)
                if (l.lampRendererIndex < 0)
                    drawLamp(p, l, l.shownLit != 0);
            drawOrdered(p, true);
            for (const ButtonSlot& b : buttonSlots)
                if (b.shaped && !b.hotspot)
                    p.fillRect(QRect(b.x, b.y, b.width, b.height), b.lampLit ? b.colour : b.darkColour);
            p.restore();
            return;
        }
    }
    if (layoutWidth <= 0 || layoutHeight <= 0) {
        // With no layout and no video, a text display is all there is to show. It is centred, at
        // most 680 wide and a fifth as high: a widget 800 wide gives min(740, 680) = 680 by 136.
        if (textDisplayChar(0) >= 0) {
            const int w = std::min(width() - 60, 680);
            drawTextDisplay(p, QRect((width() - w) / 2, (height() - w / 5) / 2, w, w / 5));
        }
        return;
    }
    if (cabinetLookActive()) {
        paintWithCabinetLook(p);
        return;
    }
    const ViewMapping m = viewMapping();
    p.save();
    // The clip is set before the translation and scaling, so layoutViewRect() is taken in widget
    // coordinates. Moving it below them would scale the clip twice.
    if (!editMode && !pictureMode && (cropEnabled || viewMode == 2))
        p.setClipRect(layoutViewRect());
    p.translate(m.offsetX, m.offsetY);
    p.scale(m.scaleX, m.sy());
    drawLayout(p);
    p.restore();
}

// The statements run from the bottom layer to the top, so moving one changes what covers what.
// Coordinates are those of the layout; paintContent sets the mapping beforehand and restores the
// painter afterwards.
void Cabinet::drawLayout(QPainter& p)
{
    const int W = layoutWidth, H = layoutHeight;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Layout background; in play mode with a key colour its see-through pixels take the key.
    if (shotNoBackground) {
        // A scripted picture of the components alone.
    } else if (backgroundHidden && !layoutBackground.isNull()) {
        p.fillRect(QRect(0, 0, W, H), layoutBackgroundColour);
    } else if (layoutBackground.isNull()) {
        p.fillRect(QRect(0, 0, W, H), layoutBackgroundColour);
    } else if (backgroundKeyColour == 0 || editMode) {
        drawBackground(p, layoutBackground);
    } else {
        // Keying visits each pixel, so the result is kept between frames. It is made again when
        // the key changes or when cacheKey() shows that the picture was replaced or modified.
        if (keyedBackground.isNull() || keyedBackgroundColour != backgroundKeyColour ||
            keyedBackgroundSource != layoutBackground.cacheKey()) {
            keyedBackground = keyBackground(layoutBackground, backgroundKeyColour);
            keyedBackgroundColour = backgroundKeyColour;
            keyedBackgroundSource = layoutBackground.cacheKey();
        }
        drawBackground(p, keyedBackground);
    }
    // The glass has two passes: this one lies under the reels, and the one with true comes near
    // the end, above the displays.
    drawGlass(p, false);
    // Reels.
    for (ReelSlot& r : reelSlots)
        if (!r.hasFancyRenderer && onLayout(r.x, r.y, r.w, r.h))
            drawReel(p, r, r.filter(reelPosition(r.number)));
    // Entries with a record index are left out here and in the next two loops. drawOrdered draws
    // from the same lists by index, so an entry that also stands in drawOrder would otherwise be
    // painted twice.
    for (FancyReelEntry& e : fancyReels)
        if (e.recordIndex < 0)
            drawFancyReel(p, e);
    for (DiscReelEntry& e : discReels)
        if (e.recordIndex < 0)
            drawDiscReel(p, e);
    for (BandReelEntry& e : bandReels)
        if (e.recordIndex < 0)
            drawBandReel(p, e);
    drawDesignGrid(p);
    drawVideoFeeds(p);
    drawOrdered(p, false);
    drawGraphicLcd(p);
    // A bitmap that has its own draw object is passed over here, and the same test is used for
    // frames and labels below.
    for (const BitmapSlot& b : bitmapSlots)
        if (!b.draw && b.visible && !b.picture.isNull() && onLayout(b.x, b.y, b.w, b.h))
            p.drawImage(QRect(b.x, b.y, b.w, b.h), b.picture);
    for (const FrameSlot& f : frameSlots)
        if (!f.draw && f.visible && onLayout(f.x, f.y, f.w, f.h))
            drawFrame(p, f);
    for (const LampSlot& l : lampSlots)
        if (l.lampRendererIndex < 0 && onLayout(l.x, l.y, l.w, l.h))
            drawLamp(p, l, l.shownLit != 0);
    for (const PictureLampSlot& l : pictureLampSlots) {
        if (l.lampRendererIndex >= 0 || !onLayout(l.x, l.y, l.w, l.h))
            continue;
        const bool lit = l.shownLit != 0;
        const int level = l.shownLevel;
        const QRect r(l.x, l.y, l.w, l.h);
        // The unlit picture stays underneath while the lit one fades in over it. At level 128 the
        // lit picture has an opacity of about one half; at 255 the unlit one is left out, so it
        // cannot show through see-through parts of the lit picture.
        if ((!lit || level < 255) && !l.unlitPicture.isNull())
            p.drawImage(r, l.unlitPicture);
        if (lit && level > 0 && !l.litPicture.isNull()) {
            p.save();
            if (level <= 254)
                p.setOpacity(level / 255.0);
            p.drawImage(r, l.litPicture);
            p.restore();
        }
    }
    for (const LabelSlot& l : labelSlots) {
        if (l.draw || !l.visible || !onLayout(l.x, l.y, l.w, l.h))
            continue;
        p.setPen(l.colour);
        p.setFont(l.font);
        const int align = l.alignment == 0   ? Qt::AlignLeft
                          : l.alignment == 1 ? Qt::AlignRight
                                             : Qt::AlignHCenter;
        p.drawText(QRect(l.x, l.y, l.w, l.h), align | Qt::AlignVCenter | Qt::TextWordWrap, l.caption);
    }
    // The list is not const here because drawSegmentSlot keeps its renderers and last shown values
    // in the slot.
    for (SegmentSlot& s : segmentSlots)
        if (onLayout(s.x, s.y, s.w, s.h))
            drawSegmentSlot(p, s);
    // The dot display is drawn here unless a dot matrix hook is set, so the two do not cover each
    // other.
    if (dotVfdRectSet && !dotVfdRect.isNull() && !hasDotMatrixHook())
        drawDotVfd(p, dotVfdRect);
    // The 16-character text display of a board that has one, unless the Pluto6 board shows it.
    if (textDisplayChar(0) >= 0 && !hasPluto6Board())
        drawTextDisplay(p, QRect(static_cast<int>(W * 0.255), static_cast<int>(H * 0.022),
                                 static_cast<int>(W * 0.49), static_cast<int>(H * 0.044)));
    for (const ButtonSlot& b : buttonSlots)
        if (!b.renderer && !b.hotspot && onLayout(b.x, b.y, b.width, b.height))
            drawButton(p, b);
    // A display rectangle without width turns this whole block off. Otherwise the first way that
    // applies is used: the Pluto5 display, then the slot renderers, then drawAlpha, which is
    // reached when drawAlphaRenderers returns false.
    if (alphaRect.width() > 0) {
        if (hasPluto5Vfd()) {
            drawPluto5Vfd(p, alphaRect);
        } else if (!drawAlphaRenderers(p)) {
            // With one display, or with no main one chosen, -1 is passed as the display number,
            // along with no look of its own.
            if (mainAlphaIndex < 0 || alphaDisplayCount() < 2) {
                drawAlpha(p, alphaRect, -1, false, 0, nullptr, nullptr);
            } else {
                for (std::size_t i = 0; i < alphaDisplays.size(); ++i) {
                    const AlphaDisplayEntry& e = alphaDisplays[i];
                    // The main display takes its place from alphaRect and its look from
                    // textDisplay, not from its own entry. The other displays use their entries
                    // for both.
                    if (static_cast<int>(i) == mainAlphaIndex)
                        drawAlpha(p, alphaRect, e.number, textDisplay.reversed, textDisplay.characters,
                                  &textDisplay.picture, &textDisplay.colour);
                    else
                        drawAlpha(p, e.rect, e.number, e.inOrder, e.characters, &e.picture, &e.colour);
                }
            }
        }
    }
    drawDisplayFeeds(p);
    drawGlass(p, true);
    drawTicketStrip(p);
    drawBallUnit(p);
    if (editMode) {
        drawNativeMarks(p);
        drawGlassLights(p);
    }
    // The artwork overlay is a help for editing and lies over the finished parts. Saving the
    // painter keeps its opacity from reaching the hook and the marks that follow.
    if (editMode && blackoutOpacity > 0 && !artworkOverlay.isNull()) {
        p.save();
        p.setOpacity(blackoutOpacity);
        p.drawImage(QPoint(0, 0), artworkOverlay);
        p.restore();
    }
    if (frameWorkHook)
        frameWorkHook(p);
    drawDesignMarks(p);
}

// The kind of an entry selects the list and its index the place in that list. The index is used
// without a check, so drawOrder has to match the lists whenever a frame is painted. The video test
// compares kinds by value and thus depends on the order in which the kinds are declared.
void Cabinet::drawOrdered(QPainter& p, bool overVideo)
{
    for (const DrawOrderEntry& d : drawOrder) {
        // Over a whole-screen video only the lamps and lit parts go; no screen of the layout.
        if (overVideo && (d.kind < kDrawLampRenderer || d.kind >= kDrawMpu4Video))
            continue;
        const auto i = static_cast<std::size_t>(d.index);
        switch (d.kind) {
        case kDrawLampRenderer: drawLampRenderer(p, lampRenderers[i]); break;
        case kDrawLed: {
            const LedRenderer& r = ledRenderers[i];
            // LED pictures are placed at the element's corner but keep the size of the renderer's
            // output, and they blend with what lies below.
            if (onLayout(r.element.x, r.element.y, r.element.width, r.element.height) &&
                !r.draw->output.isEmpty())
                drawImg32(p, r.draw->output, r.element.x, r.element.y, r.draw->output.width,
                          r.draw->output.height, false);
            break;
        }
        case kDrawRgbLed: {
            const RgbLedRenderer& r = rgbLedRenderers[i];
            if (onLayout(r.element.x, r.element.y, r.element.width, r.element.height) &&
                !r.draw->output.isEmpty())
                drawImg32(p, r.draw->output, r.element.x, r.element.y, r.draw->output.width,
                          r.draw->output.height, false);
            break;
        }
        // Prisms are drawn as opaque, unlike the LEDs above, so the alpha of their output is
        // ignored.
        case kDrawPrism: {
            const PrismSlot& r = prismSlots[i];
            if (onLayout(r.element.x, r.element.y, r.element.width, r.element.height) &&
                !r.draw->output.isEmpty())
                drawImg32(p, r.draw->output, r.element.x, r.element.y, r.draw->output.width,
                          r.draw->output.height, true);
            break;
        }
        case kDrawSegmentBlock: drawSegmentBlock(p, segmentBlocks[i]); break;
        case kDrawFancyReel: drawFancyReel(p, fancyReels[i]); break;
        case kDrawDiscReel: drawDiscReel(p, discReels[i]); break;
        case kDrawBandReel: drawBandReel(p, bandReels[i]); break;
        case kDrawBitmap:
        case kDrawFrame:
        case kDrawBorder:
        case kDrawButton:
        case kDrawLabel:
        case kDrawCheckbox:
        case kDrawBlock: drawStaticEntry(p, d); break;
        case kDrawMpu4Video:
        case kDrawVideoScreen:
        case kDrawM1Video:
        case kDrawBfmVideo:
        case kDrawAceVideo: drawVideoEntry(p, d); break;
        default: break;
        }
    }
}

void Cabinet::drawLampRenderer(QPainter& p, LampRenderer& r)
{
    int x = 0, y = 0, w = 0, h = 0;
    // A renderer belongs to a shape lamp or, when that index is negative, to a picture lamp.
    // Position and size are read from the slot for each paint, so a moved lamp follows without
    // being set up again.
    if (r.lampSlotIndex >= 0) {
        const LampSlot& s = lampSlots[static_cast<std::size_t>(r.lampSlotIndex)];
        x = s.x, y = s.y, w = s.w, h = s.h;
    } else {
        const PictureLampSlot& s = pictureLampSlots[static_cast<std::size_t>(r.pictureLampSlotIndex)];
        x = s.x, y = s.y, w = s.w, h = s.h;
    }
    // A resized lamp is set up anew at the new size. The size is stored before setup runs, so a
    // setup that fails is not repeated at the next paint but waits for another change of size.
    if (w != r.element.width || h != r.element.height) {
        r.element.width = w, r.element.height = h;
        if (!r.draw->setup(r.element))
            return;
        buildLampMap();
    }
    if (onLayout(x, y, w, h) && !r.draw->output.isEmpty())
        drawImg32(p, r.draw->output, x, y, r.draw->output.width, r.draw->output.height, r.draw->opaque);
}

void Cabinet::drawReel(QPainter& p, ReelSlot& s, int position)
{
    // The later steps divide by or index with these values, so a reel that is not fully prepared
    // is left undrawn.
    if (s.band.isNull() || s.canvas.isNull() || s.drumRows <= 0 || s.bandHeight <= 0 || s.symbolHeight <= 0)
        return;
    const int o = reelBandOffset(s, position);
    // A window whose bottom is not below its top gets a span of 1, which makes the rows below show
    // a single drum row.
    const int span = s.windowBottom - s.windowTop > 0 ? s.windowBottom - s.windowTop : 1;
    std::array<bool, 3> lit{};
    for (std::size_t j = 0; j < 3; ++j)
        lit[j] = s.rowLit[j] != 0;
    const int bw = s.band.width();
    for (int i = 0; i < s.h; ++i) {
        // Window rows are spread evenly over the span. With a height of 100, a span of 200 and a
        // top of 50, row 25 takes drum row 25 * 200 / 100 + 50 = 100. The clamp keeps the row
        // inside the drum table at the edges.
        const int t = std::clamp(i * span / s.h + s.windowTop, 0, s.drumRows - 1);
        // The offset spans several turns of the band: a true modulo, not one add or subtract.
        const int r = wrapBandRow(static_cast<int>(o + s.drum[static_cast<std::size_t>(t)]), s.bandHeight);
        const auto* src = reinterpret_cast<const QRgb*>(s.band.constScanLine(r));
        auto* dst = reinterpret_cast<QRgb*>(s.canvas.scanLine(i));
        // At full brightness there is nothing to dim, so the row is copied whole and the lamps
        // play no part.
        if (s.darkness >= 255) {
            std::copy_n(src, bw, dst);
            continue;
        }
        int zone = -1;
        for (int j = 0; j < 3; ++j) {
            // Zone j runs from boundary j + 1 up to, but not including, boundary j + 2, so
            // neighbouring zones share no row. An empty zone is passed over. A row outside the
            // three zones keeps zone -1 and is treated as unlit.
            const int a = s.boundaries[static_cast<std::size_t>(j) + 1],
                      b = s.boundaries[static_cast<std::size_t>(j) + 2];
            if (b > a && i >= a && i < b)
                zone = j;
        }
        const bool zoneLit = zone >= 0 && lit[static_cast<std::size_t>(zone)];
        for (int k = 0; k < bw; ++k) {
            int b = s.darkness;
            if (zoneLit) {
                b = 255;
                // In a lit zone the red channel of darkPicture sets the brightness of a pixel;
                // without that picture the zone is fully bright.
                if (s.darkPicture.height() > 0) {
                    const int a = s.boundaries[static_cast<std::size_t>(zone) + 1];
                    const int e = s.boundaries[static_cast<std::size_t>(zone) + 2];
                    // The picture is stretched over the zone. For a zone from 40 to 80 and a
                    // picture 20 high, row 60 reads (60 - 40) * 20 / 40 = 10. The divisor is above
                    // zero because a zone is chosen only when its end lies past its start.
                    const int py = ((i - a) * s.darkPicture.height() / (e - a)) % s.darkPicture.height();
                    const int px = (k * s.darkPicture.width() / bw) % s.darkPicture.width();
                    b = qRed(s.darkPicture.pixel(px, py));
                }
            }
            const QRgb c = src[k];
            dst[k] = qRgba(qRed(c) * b / 255, qGreen(c) * b / 255, qBlue(c) * b / 255, qAlpha(c));
        }
    }
    if (kReelDebug.on())
        std::fprintf(stderr, "[reeldbg n=%d pos=%d posV=%d]\n", s.number, position, o);
    p.drawImage(QRect(s.x, s.y, s.w, s.h), s.canvas, QRect(0, 0, bw, s.h));
    QPen pen(QColor(0, 0, 0, 170), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pen);
    auto line = [&](int y) { p.drawLine(s.x, s.y + y, s.x + s.w - 1, s.y + y); };
    // The first line crosses the middle of the centre zone: boundaries of 40 and 80 put it at 60.
    // Two win lines add the zone below, and three add the one above as well.
    line((s.boundaries[2] + s.boundaries[3]) / 2);
    if (s.winLines >= 2)
        line((s.boundaries[3] + s.boundaries[4]) / 2);
    if (s.winLines >= 3)
        line((s.boundaries[1] + s.boundaries[2]) / 2);
    // The overlay comes last, so it also covers the win lines.
    if (!s.overlay.isNull())
        p.drawImage(QRect(s.x, s.y, s.w, s.h), s.overlay);
}

void Cabinet::drawLamp(QPainter& p, const LampSlot& s, bool lit)
{
    // An unlit ghost lamp is invisible, caption included. A lit one is a translucent shape without
    // a border.
    if (s.ghost && !lit)
        return;
    const QRectF r(s.x, s.y, s.w, s.h);
    if (s.ghost)
        p.setPen(Qt::NoPen);
    else
        p.setPen(QPen(s.borderColour, s.borderWidth > 0 ? s.borderWidth : 1, Qt::SolidLine, Qt::SquareCap,
                      Qt::BevelJoin));
    QColor c = lit ? s.litColour : s.unlitColour;
    int f = 255;
    if (lit) {
        const int t = s.shownLevel;
        // This blends the two colours in steps of 1/256, with 128 added for rounding. With on =
        // 200, off = 40 and level 128 the result is (160 * 128 + 40 * 256 + 128) >> 8 = 120, and
        // level 0 gives 40 again.
        auto mix = [t](int on, int off) { return ((on - off) * t + off * 256 + 128) >> 8; };
        c = QColor(mix(s.litColour.red(), s.unlitColour.red()),
                   mix(s.litColour.green(), s.unlitColour.green()),
                   mix(s.litColour.blue(), s.unlitColour.blue()));
        f = t;
    }
    // A ghost lamp reaches an alpha of 110 at level 255 and 55 at level 128, so the artwork below
    // stays visible.
    if (s.ghost)
        c.setAlpha(f * 110 / 255);
    p.setBrush(c);
    switch (s.shape) {
    case 2:
    case 3: {
        // The radius is the given percentage of half the longer side: 80 by 40 with a roundness of
        // 50 gives 80 * 50 / 100 / 2 = 20.
        const double rad = std::max(s.w, s.h) * s.roundness / 100.0 / 2;
        p.drawRoundedRect(r, rad, rad);
        break;
    }
    case 4:
    case 5: p.drawEllipse(r); break;
    case 6: {
        // Shape 6 is a diamond whose corners are the middles of the four sides.
        const QPointF pts[4] = {{r.center().x(), r.top()},
                                {r.right(), r.center().y()},
                                {r.center().x(), r.bottom()},
                                {r.left(), r.center().y()}};
        p.drawPolygon(pts, 4);
        break;
    }
    default: p.drawRect(r); break;
    }
    if (!s.caption.isEmpty()) {
        p.setPen(s.textColour);
        p.setFont(s.font);
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, s.caption);
    }
}

void Cabinet::drawFrame(QPainter& p, const FrameSlot& f)
{
    if (f.w <= 0 || f.h <= 0)
        return;
    const QColor light(255, 255, 255), dark(0, 0, 16);
    // Style only swaps the light and dark lines, which turns a raised edge into a sunken one.
    const QColor c1 = f.style ? light : dark, c2 = f.style ? dark : light;
    // A drawn line includes both of its end points, so the last row and column are one less than
    // the size.
    const int a = f.w - 1, b = f.h - 1;
    p.save();
    // Smoothing would spread the thin lines over neighbouring pixels and blur the contrast between
    // light and dark. The restore at the end turns it on again for the layers after this.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(f.x, f.y);
    auto line = [&](const QColor& c, int x0, int y0, int x1, int y1) {
        p.setPen(QPen(c, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(x0, y0, x1, y1);
    };
    // Shape 0 is a box with one lit and one shaded pair of sides, and shape 1 is two outlines set
    // off by one unit. Shapes 2 to 5 are a double line along the top, bottom, left or right; other
    // numbers draw nothing.
    switch (f.shape) {
    case 0: line(c1, 0, b, 0, 0), line(c1, 0, 0, a, 0), line(c2, a, 0, a, b), line(c2, a, b, 0, b); break;
    case 1:
        // The second outline is drawn after this one and covers it where they cross.
        line(c2, 1, 1, a, 1), line(c2, a, 1, a, b), line(c2, a, b, 1, b), line(c2, 1, b, 1, 1);
        line(c1, 0, 0, a - 1, 0), line(c1, a - 1, 0, a - 1, b - 1), line(c1, a - 1, b - 1, 0, b - 1),
            line(c1, 0, b - 1, 0, 0);
        break;
    case 2: line(c1, 0, 0, a, 0), line(c2, 0, 1, a, 1); break;
    case 3: line(c1, 0, b - 1, a, b - 1), line(c2, 0, b, a, b); break;
    case 4: line(c1, 0, 0, 0, b), line(c2, 1, 0, 1, b); break;
    case 5: line(c1, a - 1, 0, a - 1, b), line(c2, a, 0, a, b); break;
    default: break;
    }
    p.restore();
}

void Cabinet::drawButton(QPainter& p, const ButtonSlot& b)
{
    const bool pressed = b.switchNumber >= 0 && heldSwitches.count(b.switchNumber) > 0;
    const bool lit = b.lampLit != 0;
    const QRect r(b.x, b.y, b.width, b.height);
    if (b.shaped) {
        // A latched button shows the lit colour even when its lamp is off, and pressing darkens
        // whichever colour was chosen. A button without a switch, numbered below zero, cannot look
        // pressed.
        QColor c = lit || b.latched ? b.colour : b.darkColour;
        if (pressed)
            c = c.darker(135);
        p.setPen(QPen(QColor(25, 25, 25), 1));
        p.setBrush(c);
        p.drawRoundedRect(r, 5, 5);
        p.setBrush(Qt::NoBrush);
        // The inner ring tells a latched button from a merely lit one: green and two units wide
        // against thin, faint white.
        p.setPen(b.latched ? QPen(QColor(120, 235, 120, 230), 2) : QPen(QColor(255, 255, 255, 80), 1));
        p.drawRoundedRect(QRectF(r).adjusted(1.3, 1.3, -1.3, -1.3), 4, 4);
        if (!b.caption.isEmpty()) {
            p.setPen(b.textColour);
            p.setFont(b.font);
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, b.caption);
        }
        return;
    }
    // A picture button follows its lamp alone; being pressed does not change how it looks.
    const QImage& pic = lit ? b.onPicture : b.offPicture;
    if (!pic.isNull())
        p.drawImage(r, pic);
    else if (lit) {
        // Without a picture for the lit state, a translucent patch of the button's colour lets the
        // artwork show through. An unlit button without a picture draws nothing.
        QColor c = b.colour;
        c.setAlpha(120);
        p.fillRect(r, c);
    }
}

// A plain digit, drawn by the cabinet itself where the layout's digit has no renderer.
void Cabinet::drawSegment(QPainter& p, const QRect& rect, int word)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const double t = std::min(w, h) * 0.16;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(x, y, w, h), t / 2, t / 2);
    // The bars are t thick, 16 percent of the shorter side, and L is the length of an upright: the
    // inner height less three horizontal bars, halved.
    const double m = t / 4, X = x + m, Y = y + m, W = w - 2 * m, H = h - 2 * m, L = (H - 3 * t) / 2;
    // The order of the rectangles is the order of the bits: top, upper right, lower right, bottom,
    // lower left, upper left, middle. The word 0x06 thus lights both right uprights, a figure 1.
    // Bit 7 is the point.
    const QRectF seg[7] = {{X + t, Y, W - 2 * t, t},
                           {X + W - t, Y + t, t, L},
                           {X + W - t, Y + H / 2 + t / 2, t, L},
                           {X + t, Y + H - t, W - 2 * t, t},
                           {X, Y + H / 2 + t / 2, t, L},
                           {X, Y + t, t, L},
                           {X + t, Y + (H - t) / 2, W - 2 * t, t}};
    const QColor on(255, 48, 32), off(38, 10, 8);
    for (int b = 0; b < 7; ++b) {
        p.setBrush((word >> b) & 1 ? on : off);
        p.drawRoundedRect(seg[b], t * 0.4, t * 0.4);
    }
    p.setBrush((word >> 7) & 1 ? on : off);
    p.drawEllipse(QRectF(x + w - t, y + h - t, t, t));
    p.restore();
}

void Cabinet::drawSegmentSlot(QPainter& p, SegmentSlot& s)
{
    if (!s.draw) {
        drawSegment(p, QRect(s.x, s.y, s.w, s.h), ledDigit(s.number));
        return;
    }
    // A resized slot sets both renderers up again at its new size.
    if (s.w != s.setupWidth || s.h != s.setupHeight) {
        s.setupWidth = s.w, s.setupHeight = s.h;
        s.element.width = s.w, s.element.height = s.h;
        s.refreshAll();
        // If the plain renderer cannot take the new size, both renderers go and the slot falls
        // back to drawSegment from then on.
        if (!s.draw->setup(s.element)) {
            s.draw.reset();
            s.real.reset();
        } else if (s.real) {
            // The new realistic renderer keeps the scale of the old one, which is read before the
            // pointer is replaced. The scale check further down corrects it if the zoom changed
            // too.
            auto real = std::make_shared<SevenSegReal>();
            s.real = real->setup(s.element, 1, s.real->scale, nullptr) ? real : nullptr;
        }
        s.realisticMade = s.real ? 1 : 0;
        if (!s.draw) {
            drawSegment(p, QRect(s.x, s.y, s.w, s.h), ledDigit(s.number));
            return;
        }
    }
    const bool zor = kZorLook.on() || zidLookEnabled();
    // The realistic digit is rendered at the zoom it is shown at, in steps of 1/8.
    if (s.realisticMade && !zor) {
        const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const auto scale = static_cast<float>(displayScale(p.worldTransform().m11(), ratio));
        // A new scale needs a new renderer, which has not been given a pattern yet, hence the
        // refresh. If its setup fails, realisticMade drops to 0 and the slot stays with the plain
        // renderer instead of trying again at each paint.
        if (!s.real || s.real->scale != scale) {
            auto real = std::make_shared<SevenSegReal>();
            s.real = real->setup(s.element, 1, scale, nullptr) ? real : nullptr;
            s.realisticMade = s.real ? 1 : 0;
            s.refreshAll();
        }
    }
    const bool realistic = s.real && !zor;
    // Patterns go only to the renderer in use, so the other may be out of date. Switching between
    // them therefore forces the pattern to be sent again.
    if (static_cast<int>(realistic) != s.lastMode) {
        s.lastMode = realistic ? 1 : 0;
        s.refreshAll();
    }
    SevenSegDraw& d = *s.draw;
    // One segment tied to a lamp is enough to make the whole digit follow lamps instead of a digit
    // word.
    const bool lampMode = std::any_of(d.lampNumber.begin(), d.lampNumber.end(), [](int n) { return n >= 0; });
    if (machineFeedOff) {
        // Only setAlphaDisplayLevel gives this digit its pattern; a renderer made anew at another
        // scale takes it again.
        if (s.forcedWord >= 0) {
            if (realistic)
                s.real->setState(s.forcedWord, nullptr);
            else
                d.setDigits(s.forcedWord, nullptr);
        }
    } else if (lampMode) {
        for (int k = 0; k < 16; ++k) {
            const int lamp = d.lampNumber[static_cast<std::size_t>(k)];
            if (lamp < 0)
                continue;
            const int level = lampLevel(lamp), lit = level > 0;
            auto& l = s.lampLit[static_cast<std::size_t>(k)];
            auto& v = s.lampLevel[static_cast<std::size_t>(k)];
            // Only segments whose state or brightness changed are passed on, which saves redrawing
            // a digit that stands still.
            if (lit != l || level != v) {
                l = lit, v = level;
                if (realistic)
                    s.real->setDigit(k, lit != 0, level);
                else
                    d.setLampDigit(k, lit != 0, level);
            }
        }
    } else {
        const int word = ledDigit(s.number);
        std::array<std::uint8_t, 8> bytes{};
        ledSegments(s.number, bytes.data());
        // The brightness bytes are compared as well as the word, since a digit can fade while its
        // pattern stays the same.
        if (word != s.lastWord || bytes != s.lastBytes) {
            s.lastWord = word;
            s.lastBytes = bytes;
            if (realistic)
                s.real->setState(word, segmentLevels(word, s.lastBytes));
            else
                d.setDigits(word, segmentLevels(word, s.lastBytes));
        }
    }
    if (realistic) {
        // The realistic image is made at the display zoom, so it is fitted into the slot's size.
        // The plain one below is drawn at the size of its own output.
        if (s.real->image.width > 0 && s.real->image.height > 0)
            drawImg32(p, s.real->image, s.x, s.y, s.w, s.h, true);
    } else if (!d.output.isEmpty()) {
        drawImg32(p, d.output, s.x, s.y, d.output.width, d.output.height, true);
    }
}

void Cabinet::drawSegmentBlock(QPainter& p, SegmentBlockEntry& e)
{
    // A hidden block still shows in edit mode, so it can be found there, provided the layout has
    // records and no picture is being made.
    if (!e.draw || !(e.visible || (editMode && !layout.records.empty() && !pictureMode)))
        return;
    const Img32& img = e.draw->output;
    if (img.isEmpty() || !onLayout(e.x, e.y, img.width, img.height))
        return;
    if (!e.realistic || kZorLook.on() || zidLookEnabled()) {
        drawImg32(p, img, e.x, e.y, img.width, img.height, false);
        return;
    }
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const auto scale = static_cast<float>(displayScale(p.worldTransform().m11(), ratio));
    // The digits are kept between frames and built again only for a new zoom or when there are
    // none yet.
    if (e.realDigits.empty() || e.realScale != scale)
        buildRealDigits(e, scale);
    for (std::size_t i = 0; i < e.realDigits.size(); ++i) {
        const SevenSegReal* real = e.realDigits[i].get();
        std::int32_t cell[4];
        float box[4];
        // Digits that are switched off or failed to set up have a null entry and are skipped,
        // leaving their cell as it was.
        if (!real || !e.draw->digitRects(static_cast<int>(i), cell, box) || real->image.isEmpty())
            continue;
        // A cell holds left, top, right and bottom within the block, so the size is a difference
        // and the block's position is added.
        drawImg32(p, real->image, e.x + cell[0], e.y + cell[1], cell[2] - cell[0], cell[3] - cell[1], true);
    }
}

void Cabinet::buildRealDigits(SegmentBlockEntry& e, float scale)
{
    // The list is filled with nulls to its full length first. A digit that fails below keeps its
    // null, and the list no longer counts as empty, so drawSegmentBlock does not rebuild it at
    // each paint.
    e.realDigits.assign(SevenSegBlockDraw::kDigits, nullptr);
    e.realScale = scale;
    if (!e.draw)
        return;
    const SevenSegBlockDraw& d = *e.draw;
    for (int i = 0; i < SevenSegBlockDraw::kDigits; ++i) {
        const auto at = static_cast<std::size_t>(i);
        std::int32_t cell[4];
        float box[4];
        if (!d.enabled[at] || !d.digitRects(i, cell, box))
            continue;
        // A fresh element keeps the values a block does not carry at their usual settings.
        tamb::LayoutSevenSeg el;
        el.number = -1;
        el.x = e.x + cell[0], el.y = e.y + cell[1];
        el.width = cell[2] - cell[0], el.height = cell[3] - cell[1];
        el.backgroundColour = d.backColour, el.onColour = d.onColour, el.offColour = d.offColour;
        el.thickness = d.thickness, el.spacing = d.spacing, el.slope = d.slant, el.chop = d.chop;
        el.centre = d.centre, el.style = d.style, el.pointRight = d.dpRight, el.sixteenSegments = d.sixteen;
        el.pointOn = d.dpOn[at], el.zeroOn = d.zeroOn[at], el.autoPoint = d.autoDp[at],
        el.pointOff = d.dpOff[at];
        el.segmentLamps.fill(-2);
        // The segment area, from the block's picture into the digit's own.
        const float area[4] = {box[0] - static_cast<float>(cell[0]), box[1] - static_cast<float>(cell[1]),
                               box[2] - static_cast<float>(cell[0]), box[3] - static_cast<float>(cell[1])};
        auto real = std::make_shared<SevenSegReal>();
        if (!real->setup(el, 1, scale, area))
            continue;
        // A digit never handed a word shows at full brightness.
        const bool unfed = e.lastWords[at] == -1;
        // The new renderer starts from the block's current pattern, so a digit does not go blank
        // after a change of zoom.
        real->setState(d.patterns[at], unfed ? nullptr : segmentLevels(d.patterns[at], e.lastBytes[at]));
        e.realDigits[at] = std::move(real);
    }
}

double displayScale(double m11, double devicePixelRatio)
{
    // Steps of 1/8 keep small zoom changes from rebuilding renderers: 1.5 * 0.9 = 1.35 becomes 11
    // / 8 = 1.375. Eighths are exact in a float, which is why callers can compare scales with a
    // plain inequality. Results below 1 or above 6 are held at those limits.
    const double s = std::round(devicePixelRatio * m11 * 8) / 8;
    return std::clamp(s, 1.0, 6.0);
}

// Returning false hands the job to drawAlpha in drawLayout, so nothing may be painted before the
// last such return.
bool Cabinet::drawAlphaRenderers(QPainter& p)
{
    int b = alphaBrightness();
    // A brightness of -2 passes to the renderers as -1 when there is a single display that is not
    // a dot display. In other cases the renderers are not used.
    if (b == -2) {
        if (!alphaIsDotVfd() && alphaDisplayCount() <= 1)
            b = -1;
        else
            return false;
    }
    if (std::none_of(alphaSlots.begin(), alphaSlots.end(),
                     [](const AlphaSlot& s) { return s.draw != nullptr; }))
        return false;
    const bool zor = kZorLook.on() || zidLookEnabled();
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const float scale = static_cast<float>(displayScale(p.worldTransform().m11(), ratio));
    const bool multi = alphaDisplayCount() > 1;
    for (std::size_t i = 0; i < alphaSlots.size(); ++i) {
        AlphaSlot& s = alphaSlots[i];
        if (!s.draw)
            continue;
        // The realistic renderer is made on first use and again for a new zoom. If setup fails the
        // pointer is cleared, the plain image is shown, and the next paint tries again.
        if (!zor && (!s.real || s.real->scale != scale)) {
            s.real = std::make_shared<AlphaReal>();
            if (!s.real->setup(s, scale))
                s.real.reset();
        }
        const int n = s.entry.number;
        // Slot 0 is fed in both cases, slots 1 to 3 only when there are several displays. A slot
        // with another number gets no new characters but still has its last image drawn.
        if (n == 0 || (multi && n >= 1 && n <= 3)) {
            std::int32_t codes[16];
            for (int k = 0; k < 16; ++k)
                codes[k] = multi ? alphaCharOf(n, k) : alphaChar(k);
            const AlphaFrame frame = buildAlphaState(s, codes, multi ? alphaBrightnessOf(n) : b);
            // The plain renderer is updated even when the realistic one is shown, so it is current
            // if the look is switched.
            s.draw->update(frame);
            if (s.real && !zor)
                s.real->update(frame);
        }
        const tamb::LayoutAlpha& e = s.entry;
        if (zor || !s.real) {
            const Img32& img = s.draw->image();
            if (!img.isEmpty() && onLayout(e.x, e.y, img.width, img.height))
                drawImg32(p, img, e.x, e.y, img.width, img.height, true);
        } else {
            const Img32& img = s.real->image();
            // The realistic image is fitted into the element's size, because it was rendered at
            // the zoom scale; the plain one above is drawn at its own size.
            if (!img.isEmpty() && onLayout(e.x, e.y, e.width, e.height))
                drawImg32(p, img, e.x, e.y, e.width, e.height, true);
        }
    }
    return true;
}

// An entry holds a rectangle, a number for the kind of item, and the index in that kind's own
// list, by which a caller can get back to the slot. The index stays valid only while the lists are
// unchanged.
std::vector<ItemRect> Cabinet::itemRects() const
{
    std::vector<ItemRect> out;
    for (std::size_t i = 0; i < bitmapSlots.size(); ++i)
        out.push_back(
            {bitmapSlots[i].x, bitmapSlots[i].y, bitmapSlots[i].w, bitmapSlots[i].h, 0, static_cast<int>(i)});
    for (std::size_t i = 0; i < reelSlots.size(); ++i)
        out.push_back(
            {reelSlots[i].x, reelSlots[i].y, reelSlots[i].w, reelSlots[i].h, 1, static_cast<int>(i)});
    for (std::size_t i = 0; i < lampSlots.size(); ++i)
        out.push_back(
            {lampSlots[i].x, lampSlots[i].y, lampSlots[i].w, lampSlots[i].h, 2, static_cast<int>(i)});
    for (std::size_t i = 0; i < pictureLampSlots.size(); ++i) {
        const PictureLampSlot& s = pictureLampSlots[i];
        // A picture lamp lacking either side takes both from its lit picture, so 0 by 40 with a
        // picture of 64 by 32 is listed as 64 by 32. Without that picture the stored size is kept.
        const bool sized = s.w > 0 && s.h > 0;
        out.push_back({s.x, s.y, sized || s.litPicture.isNull() ? s.w : s.litPicture.width(),
                       sized || s.litPicture.isNull() ? s.h : s.litPicture.height(), 3, static_cast<int>(i)});
    }
    for (std::size_t i = 0; i < labelSlots.size(); ++i)
        out.push_back(
            {labelSlots[i].x, labelSlots[i].y, labelSlots[i].w, labelSlots[i].h, 4, static_cast<int>(i)});
    for (std::size_t i = 0; i < segmentSlots.size(); ++i)
        out.push_back({segmentSlots[i].x, segmentSlots[i].y, segmentSlots[i].w, segmentSlots[i].h, 5,
                       static_cast<int>(i)});
    for (std::size_t i = 0; i < buttonSlots.size(); ++i)
        out.push_back({buttonSlots[i].x, buttonSlots[i].y, buttonSlots[i].width, buttonSlots[i].height, 6,
                       static_cast<int>(i)});
    // The alpha display and the ball unit exist once at most in this list, so their index is 0,
    // and they are listed only when they are in use.
    if (alphaRect.width() > 0)
        out.push_back({alphaRect.x(), alphaRect.y(), alphaRect.width(), alphaRect.height(), 8, 0});
    if (ballUnit.on)
        out.push_back({ballUnit.x, ballUnit.y, ballUnit.w, ballUnit.h, 7, 0});
    return out;
}
