/*
 * Turns layout entries into display records and keeps their pictures in step with the machine's
 * frames. build() makes a record or renderer for a layout entry, then drain() fetches frames,
 * hands them to this feed and its mirrors, and lets the update functions repaint what differs. A
 * record holds both its picture and a copy of the data last drawn, and the two must change
 * together: a copy that runs ahead of the picture leaves stale dots. build() has to come before
 * drain(), since a kind without entries is not fetched.
 */
#include "ui/cabinet/displayfeeds.h"

#include "layout/layout.h"
#include "render/core/argb.h"

#include <algorithm>

namespace {

// The square is cut to the picture, so it may lie partly or wholly outside. The colour is stored
// as it is, alpha included.
void fillSquare(Img32& img, int x0, int y0, int side, std::uint32_t colour)
{
    const int x1 = std::min(x0 + side, img.width), y1 = std::min(y0 + side, img.height);
    for (int y = std::max(y0, 0); y < y1; ++y)
        for (int x = std::max(x0, 0); x < x1; ++x)
            img.pixel(x, y) = colour;
}

// Alpha 0 leaves the pixels, 255 replaces them, anything between blends over them.
void paintSquare(Img32& img, int x0, int y0, int side, std::uint32_t colour)
{
    const int a = static_cast<int>(colour >> 24);
    if (a == 0)
        return;
    if (a == 255) {
        fillSquare(img, x0, y0, side, colour);
        return;
    }
    const int x1 = std::min(x0 + side, img.width), y1 = std::min(y0 + side, img.height);
    for (int y = std::max(y0, 0); y < y1; ++y)
        for (int x = std::max(x0, 0); x < x1; ++x)
            img.pixel(x, y) = blendArgb(colour, img.pixel(x, y), a);
}

constexpr int kMaxPlasmaSide = 8192;

int positiveOr(int v, int fallback)
{
    return v > 0 ? v : fallback;
}

// Copies a block of the strip onto the picture with a per-pixel weight rule; pixels off either
// picture are cut.
template <typename Rule>
void stripBlock(const Img32& strip, int sx, int sy, int w, int h, Img32& dst, int dx, int dy, Rule rule)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!strip.contains(sx + x, sy + y) || !dst.contains(dx + x, dy + y))
                continue;
            rule(strip.pixel(sx + x, sy + y), dst.pixel(dx + x, dy + y));
        }
}

} // namespace

// The picture has 72 dots of one pitch across and 21 down, plus one column because the dots start
// at x = 1: a pitch of 7 gives 505 by 147 pixels.
DotMatrixRecord makeDotMatrix(const tamb::LayoutDotMatrix& e)
{
    DotMatrixRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    r.pitch = std::clamp(e.dotSize, 1, 64);
    // The gap is one pixel below a pitch of 5 and two from there on: 4 and 5 both give dots of 3,
    // and 7 gives 5. The max keeps a pitch of 1 from giving dots of no size.
    r.dotSize = std::max(1, r.pitch < 5 ? r.pitch - 1 : r.pitch - 2);
    r.onColour = e.onColour;
    r.offColour = e.offColour;
    r.picture.setSize(72 * r.pitch + 1, 21 * r.pitch, e.backgroundColour);
    // Every dot starts dark: the stored copy is all zero, so no frame draws the unlit dots.
    for (int row = 0; row < 21; ++row)
        for (int col = 0; col < 72; ++col)
            fillSquare(r.picture, 1 + col * r.pitch, row * r.pitch, r.dotSize, r.offColour);
    return r;
}

// A width or height of 0 or less is replaced by what the dots need: at pitch 5 and gap 1 that is
// 641 by 161 pixels. The pitch is at least 2 so that a dot keeps one pixel beside the gap. No
// unlit dots are painted here; the picture starts as plain background.
PlasmaRecord makePlasma(const tamb::LayoutPlasma& e)
{
    PlasmaRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    r.pitch = std::clamp(e.dotSize, 2, 64);
    r.gap = 1;
    r.onColour = e.onColour;
    r.offColour = e.offColour;
    // A hostile layout's panel size cannot make a picture of gigabytes.
    r.picture.setSize(std::min(positiveOr(e.width, 128 * r.pitch + r.gap), kMaxPlasmaSide),
                      std::min(positiveOr(e.height, 32 * r.pitch + r.gap), kMaxPlasmaSide),
                      e.backgroundColour);
    return r;
}

// All 256 possible runs of eight dots are drawn once into the strip, so an update only copies
// blocks. When turned, the strip runs downwards too, because stripBlock copies without rotating.
AceMatrixRecord makeAceMatrix(const tamb::LayoutAceMatrix& e)
{
    AceMatrixRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    // The strip holds 2048 runs: a pitch of 32 already makes it 8 MB.
    r.pitch = std::clamp(e.dotSize, 2, 32);
    r.margin = 2;
    r.run = r.pitch;
    r.mirrored = e.flip180;
    r.turned = e.vertical;
    const int t = r.pitch, dot = r.pitch - 1;
    // Eight runs would make 64 dots, but updateAceMatrix keeps just four bits of the last one,
    // hence 60. At pitch 7 the sides are 424 and 151 pixels.
    const int longSide = 2 * r.margin + 60 * t, shortSide = 2 * r.margin + 21 * t;
    if (r.turned) {
        r.picture.setSize(shortSide, longSide, e.backgroundColour);
        r.strip.setSize(r.run, 256 * 8 * t, 0);
    } else {
        r.picture.setSize(longSide, shortSide, e.backgroundColour);
        r.strip.setSize(256 * 8 * t, r.run, 0);
    }
    // Bit j of a column byte is the run's dot j; the gaps between dots stay see-through.
    for (int value = 0; value < 256; ++value)
        for (int j = 0; j < 8; ++j) {
            const std::uint32_t c = ((value >> j) & 1) ? e.onColour : e.offColour;
            const int along = value * 8 * t + j * t;
            if (r.turned)
                fillSquare(r.strip, 0, along, dot, c);
            else
                fillSquare(r.strip, along, 0, dot, c);
        }
    return r;
}

// Nine bytes make a row of 72 dots, bit 7 leftmost. At pitch 7, byte 10 is the second byte of the
// second row, and its first dot lands at x = 56 + 1 = 57, y = 7. The frame must hold kFrameBytes
// bytes.
int updateDotMatrix(DotMatrixRecord& r, const std::uint8_t* frame)
{
    int drawn = 0;
    const int a = r.pitch;
    for (int i = 0; i < DotMatrixRecord::kFrameBytes; ++i) {
        if (frame[i] == r.last[i])
            continue;
        r.last[i] = frame[i];
        ++drawn;
        for (int c = 0; c < 8; ++c) {
            const bool on = (frame[i] >> (7 - c)) & 1;
            fillSquare(r.picture, 8 * a * (i % 9) + 1 + c * a, a * (i / 9), r.dotSize,
                       on ? r.onColour : r.offColour);
        }
    }
    return drawn;
}

// Sixteen bytes make a row of 128 dots. At pitch 5 and gap 1, byte 17 starts at x = 40 + 1 = 41, y
// = 1 + 5 = 6, and its dots are 4 pixels wide.
int updatePlasma(PlasmaRecord& r, const std::uint8_t* frame)
{
    int drawn = 0;
    const int p = r.pitch, q = r.gap;
    for (int j = 0; j < PlasmaRecord::kFrameBytes; ++j) {
        if (frame[j] == r.last[j])
            continue;
        ++drawn;
        const int x0 = 8 * p * (j % 16) + q, y0 = q + p * (j / 16);
        for (int k = 0; k < 8; ++k) {
            const bool on = (frame[j] >> (7 - k)) & 1;
            paintSquare(r.picture, x0 + k * p, y0, p - q, on ? r.onColour : r.offColour);
        }
        r.last[j] = frame[j];
    }
    return drawn;
}

// The frame holds dot patterns of eight bytes per code, a code for each cell in bytes 192 to 212
// and a dimming byte for each in 224 to 244. A cell finds its pattern through its code, and a
// column is redrawn when its byte or the cell's fade differs from the stored one.
int updateAceMatrix(AceMatrixRecord& r, const std::uint8_t* frame)
{
    int drawn = 0;
    const int t = r.pitch, o = r.margin, L = r.run;
    for (int n = 0; n < AceMatrixRecord::kCells; ++n) {
        // Cell 0 reads byte 212 and cell 20 byte 192. Codes above 30 show pattern 20, which also
        // keeps the lookup inside the frame: code 30 ends at byte 247, while code 255 would start
        // at 2040.
        int code = frame[212 - n];
        if (code > 30)
            code = 20;
        // The frame states dimming, so 0 gives a fade of 255, full strength. The stored fades
        // start at 0, so a cell's first non-zero fade draws all eight columns.
        const int fade = 255 - frame[224 + n];
        for (int k = 0; k < 8; ++k) {
            int byte = frame[8 * code + k];
            // The mask goes on before the comparison, so that a change in the four unused bits
            // causes no redraw.
            if (k == 7)
                byte &= 0x0F;
            std::uint8_t& stored = r.columns[static_cast<std::size_t>(n) * 8 + k];
            if (byte == stored && fade == r.fades[n])
                continue;
            ++drawn;
            const int X = r.mirrored ? o + t * (52 - 8 * k) : o + 8 * t * k;
            const int Y = r.mirrored ? o + t * (20 - n) : o + t * n;
            int dx = X, dy = Y, w = 8 * t, h = L, blank = 0, sx = byte * 8 * t, sy = 0;
            // A quarter turn makes X the vertical position and the cell number the horizontal one:
            // cell 0 stands at the right edge, or at the left when mirrored too.
            if (r.turned) {
                dx = r.mirrored ? o + t * n : o + t * (20 - n);
                dy = X;
                w = L;
                h = 8 * t;
                sx = 0;
                sy = byte * 8 * t;
            }
            // A dimmed run needs the unlit run, value 0 at the start of the strip, laid down
            // first. Without it the blend would mix with whatever the column showed before.
            if (fade < 255) {
                stripBlock(r.strip, blank, 0, w, h, r.picture, dx, dy, drawOverArgb);
                stripBlock(r.strip, sx, sy, w, h, r.picture, dx, dy,
                           [fade](std::uint32_t s, std::uint32_t& d) {
                               // The fade is scaled by the dot's own alpha: fade 128 gives weight
                               // 128 at alpha 255 and 64 at alpha 127. In the see-through gaps the
                               // result is 0, as fade is below 255 here, and the pixel stays.
                               const int weight = fade * (static_cast<int>(s >> 24) + 1) / 256;
                               if (weight > 0)
                                   d = blendArgb(s, d, weight);
                           });
            } else {
                stripBlock(r.strip, sx, sy, w, h, r.picture, dx, dy, drawOverArgb);
            }
            stored = static_cast<std::uint8_t>(byte);
        }
        // Stored after the eighth column, because each column compares against the old fade; set
        // earlier, the later columns would miss the change.
        r.fades[n] = fade;
    }
    return drawn;
}

void DisplayFeeds::build(const std::vector<tamb::LayoutPlasma>& plasma,
                         const std::vector<tamb::LayoutDotMatrix>& dots,
                         const std::vector<tamb::LayoutAceMatrix>& ace)
{
    clear();
    for (const auto& e : plasma)
        plasmaDisplays.push_back(makePlasma(e));
    for (const auto& e : dots)
        dotMatrices.push_back(makeDotMatrix(e));
    for (const auto& e : ace)
        aceMatrices.push_back(makeAceMatrix(e));
}

void DisplayFeeds::build(const tamb::Layout& layout)
{
    // Has to come first, because this overload clears every list, those filled below included.
    build(layout.plasmaDisplays, layout.dotMatrices, layout.aceMatrices);
    for (const auto& e : layout.dotAlphas) {
        // A DotAlpha is kept whatever its set-up gives; one not set up is simply never fed.
        RendererEntry<DotAlphaDraw> entry{e.number, e.x, e.y, std::make_shared<DotAlphaDraw>()};
        entry.draw->setup(e);
        dotAlphas.push_back(std::move(entry));
    }
    for (const auto& e : layout.igtVfds)
        if (IgtVfdRecord r = makeIgtVfd(e); r.ready)
            igtVfds.push_back(std::move(r));
    for (const auto& e : layout.epochMatrices) {
        RendererEntry<EpochMatrixDraw> entry{e.number, e.x, e.y, std::make_shared<EpochMatrixDraw>()};
        if (entry.draw->setup(e) && entry.draw->ready)
            epochMatrices.push_back(std::move(entry));
    }
    for (const auto& e : layout.epochAlphas) {
        // The counters start at 0, so a source's text, brightness or user characters are first
        // applied once their count differs from 0.
        EpochAlphaEntry entry;
        entry.number = e.number;
        entry.x = e.x;
        entry.y = e.y;
        entry.draw = std::make_shared<EpochAlphaDraw>();
        if (entry.draw->setup(e) && entry.draw->ready)
            epochAlphas.push_back(std::move(entry));
    }
    for (const auto& e : layout.dotLcds) {
        RendererEntry<DotLcdDraw> entry{e.number, e.x, e.y, std::make_shared<DotLcdDraw>()};
        if (entry.draw->setup(e) && entry.draw->ready)
            dotLcds.push_back(std::move(entry));
    }
    for (const auto& e : layout.proconnMatrices)
        proconnMatrices.push_back(makeProconnMatrix(e));
    for (const auto& e : layout.astraMatrices)
        astraMatrices.push_back(makeAstraMatrix(e));
    for (const auto& e : layout.maygayMatrices)
        maygayMatrices.push_back(makeMaygayMatrix(e));
    for (const auto& e : layout.bfmColourLeds) {
        RendererEntry<BfmColourLedDraw> entry{e.number, e.x, e.y, std::make_shared<BfmColourLedDraw>()};
        if (entry.draw->setup(e) && entry.draw->ready)
            bfmColourLeds.push_back(std::move(entry));
    }
}

void DisplayFeeds::clear()
{
    dotAlphas.clear();
    igtVfds.clear();
    plasmaDisplays.clear();
    epochMatrices.clear();
    epochAlphas.clear();
    dotLcds.clear();
    dotMatrices.clear();
    proconnMatrices.clear();
    aceMatrices.clear();
    astraMatrices.clear();
    maygayMatrices.clear();
    bfmColourLeds.clear();
}

// A new display kind has to be listed here and in clear() as well, or its entries go unnoticed
// here and pile up over rebuilds.
bool DisplayFeeds::empty() const
{
    return dotAlphas.empty() && igtVfds.empty() && plasmaDisplays.empty() && epochMatrices.empty() &&
           epochAlphas.empty() && dotLcds.empty() && dotMatrices.empty() && proconnMatrices.empty() &&
           aceMatrices.empty() && astraMatrices.empty() && maygayMatrices.empty() && bfmColourLeds.empty();
}

namespace {

// Asks a queued kind again and again until the machine has no further frame, applying each.
template <std::size_t N, typename Apply>
void drainQueue(const std::function<bool(std::uint8_t*)>& next, Apply apply)
{
    if (!next)
        return;
    std::array<std::uint8_t, N> frame{};
    // The limit is tested before asking, so no frame is taken and then lost; what remains queued
    // waits for the next drain.
    for (int n = 0; n < DisplayFeeds::kMaxFramesPerPaint && next(frame.data()); ++n)
        apply(frame.data());
}

bool sameDotAlphaFrame(const DotAlphaFrame& a, const DotAlphaFrame& b)
{
    return a.hasLevel == b.hasLevel && a.hasColumns == b.hasColumns && (!a.hasLevel || a.level == b.level) &&
           (!a.hasColumns || a.columns == b.columns);
}

// A part is applied when its count differs from the one last seen from this source; testing for
// difference, not growth, also catches a count that restarts. Source 0 is feed A and 1 is feed B,
// the one from which user characters are taken: flag bit 2 stands for character 2 in bytes 10 to
// 14.
void applyEpochAlpha(EpochAlphaEntry& e, const EpochAlphaFrame& f, int source)
{
    const auto s = static_cast<std::size_t>(source);
    if (source == 1 && f.userCount != e.userCount) {
        e.userCount = f.userCount;
        for (int i = 0; i < 8; ++i)
            if ((f.userFlags >> i) & 1)
                e.draw->setUserChar(&f.userChars[static_cast<std::size_t>(i) * 5], i);
    }
    if (f.textCount != e.textCount[s]) {
        e.textCount[s] = f.textCount;
        e.draw->setText(f.chars.data());
    }
    if (f.brightnessCount != e.brightnessCount[s]) {
        e.brightnessCount[s] = f.brightnessCount;
        e.draw->setBrightness(f.brightness);
    }
}

} // namespace

void DisplayFeeds::drain(const DisplayFrameSource& machine,
                         const std::function<std::vector<DisplayFeeds*>()>& mirrors, bool live)
{
    // Mirrors get the bytes already fetched, because fetching takes a queued frame off its queue.
    // Null entries are passed over, and so is this feed itself, which has had its turn.
    auto forEachFeed = [&](auto apply) {
        apply(*this);
        if (mirrors)
            for (DisplayFeeds* m : mirrors())
                if (m && m != this)
                    apply(*m);
    };
    if (live && !dotAlphas.empty() && machine.dotAlphaFrame) {
        for (int row = 0; row < 2; ++row) {
            DotAlphaFrame frame, previous;
            for (int n = 0; n < kMaxFramesPerPaint && machine.dotAlphaFrame(row, frame); ++n) {
                // Row 0 falls back to the display device's own state, which answers every time:
                // the same frame again changes nothing, so the row is done.
                if (n > 0 && sameDotAlphaFrame(frame, previous))
                    break;
                previous = frame;
                forEachFeed([&](DisplayFeeds& f) {
                    for (auto& e : f.dotAlphas) {
                        if (e.number != row || !e.draw || !e.draw->ready)
                            continue;
                        if (frame.hasColumns)
                            e.draw->setColumns(frame.columns.data());
                        if (frame.hasLevel)
                            e.draw->setBrightness(frame.level);
                    }
                });
            }
        }
    }
    if (live && !igtVfds.empty() && machine.igtVfdFrame) {
        std::array<std::uint8_t, IgtVfdRecord::kFrameBytes> frame{};
        if (machine.igtVfdFrame(frame.data()))
            forEachFeed([&](DisplayFeeds& f) {
                for (IgtVfdRecord& r : f.igtVfds)
                    updateIgtVfd(r, frame.data());
            });
    }
    if (live && !plasmaDisplays.empty() && machine.plasmaFrame) {
        std::array<std::uint8_t, PlasmaRecord::kFrameBytes> frame{};
        bool fromQueue = false;
        for (int n = 0; n < kMaxFramesPerPaint && machine.plasmaFrame(frame.data(), fromQueue); ++n) {
            forEachFeed([&](DisplayFeeds& f) {
                ++f.plasmaFrames;
                for (PlasmaRecord& r : f.plasmaDisplays)
                    updatePlasma(r, frame.data());
            });
            // The device's own frame is its current state: asking again would give it again.
            if (!fromQueue)
                break;
        }
    }
    if (live && !epochMatrices.empty())
        drainQueue<1025>(machine.epochMatrixFrame, [&](const std::uint8_t* frame) {
            forEachFeed([&](DisplayFeeds& f) {
                for (auto& e : f.epochMatrices)
                    e.draw->update(frame, 1025);
            });
        });
    // Not tied to live and not passed to the mirrors. Feed A reaches entry number 0 alone, while B
    // reaches them all; the counters kept per source let both serve the same entry without hiding
    // each other's changes.
    if (!epochAlphas.empty()) {
        EpochAlphaFrame a, b;
        if (machine.epochAlphaFrameA && machine.epochAlphaFrameA(a))
            for (EpochAlphaEntry& e : epochAlphas)
                if (e.number == 0)
                    applyEpochAlpha(e, a, 0);
        if (machine.epochAlphaFrameB && machine.epochAlphaFrameB(b))
            for (EpochAlphaEntry& e : epochAlphas)
                applyEpochAlpha(e, b, 1);
    }
    if (!dotLcds.empty() && machine.dotLcdFrame) {
        DotLcdFrame frame;
        if (machine.dotLcdFrame(frame)) {
            // The display shows 32 cells of which the machine states 31; the last is left as it is.
            std::array<std::int32_t, 32> words{};
            std::copy(frame.words.begin(), frame.words.end(), words.begin());
            words[31] = 0x40000;
            for (auto& e : dotLcds)
                if (e.number == 3)
                    e.draw->update(words.data());
        }
    }
    if (live && !dotMatrices.empty())
        drainQueue<DotMatrixRecord::kFrameBytes>(machine.dotMatrixFrame, [&](const std::uint8_t* frame) {
            forEachFeed([&](DisplayFeeds& f) {
                ++f.dotMatrixFrames;
                for (DotMatrixRecord& r : f.dotMatrices)
                    updateDotMatrix(r, frame);
            });
        });
    if (live && !proconnMatrices.empty() && machine.proconnFrame) {
        std::array<std::uint8_t, ProconnRecord::kFrameBytes> frame{};
        if (machine.proconnFrame(frame.data()))
            forEachFeed([&](DisplayFeeds& f) {
                for (ProconnRecord& r : f.proconnMatrices)
                    updateProconnMatrix(r, frame.data());
            });
    }
    // The hook is asked first, and without it the queue is left untouched.
    if (live && !aceMatrices.empty() && machine.hasDotMatrixHook && machine.hasDotMatrixHook())
        drainQueue<AceMatrixRecord::kFrameBytes>(machine.aceMatrixFrame, [&](const std::uint8_t* frame) {
            forEachFeed([&](DisplayFeeds& f) {
                ++f.aceFrames;
                for (AceMatrixRecord& r : f.aceMatrices)
                    updateAceMatrix(r, frame);
            });
        });
    if (live && !astraMatrices.empty())
        drainQueue<AstraRecord::kFrameBytes>(machine.astraFrame, [&](const std::uint8_t* frame) {
            forEachFeed([&](DisplayFeeds& f) {
                for (AstraRecord& r : f.astraMatrices)
                    updateAstraMatrix(r, frame);
            });
        });
    if (live && !maygayMatrices.empty())
        drainQueue<MaygayRecord::kFrameBytes>(machine.maygayFrame, [&](const std::uint8_t* frame) {
            forEachFeed([&](DisplayFeeds& f) {
                for (MaygayRecord& r : f.maygayMatrices)
                    paintMaygayMatrix(r, frame);
            });
        });
    // One frame carries both parts: the LED bytes from 0 and the control bytes from 384.
    if (live && !bfmColourLeds.empty())
        drainQueue<kBfmColourLedFrameBytes>(machine.bfmColourLedFrame, [&](const std::uint8_t* frame) {
            forEachFeed([&](DisplayFeeds& f) {
                for (auto& e : f.bfmColourLeds)
                    e.draw->update(frame, frame + kBfmColourLedControl);
            });
        });
}
