// The lamp creator's picture work on its sheets and on the lamp pictures the layout stores:
// pasting them into the sheets, the two ways of making the mask, writing a sheet back, and
// re-masking the stored pictures. The layout is reached only through the host.
#include "editors/lamp/lampcreator.h"

#include "forms/form.h"

#include <QLineEdit>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Sheet pixels are ARGB words with alpha in the high byte. kSheetRgb drops it where the colour
// alone should decide.
constexpr std::uint32_t kSheetBlack = 0xFF000000u;
constexpr std::uint32_t kSheetWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kSheetRgb = 0x00FFFFFFu;
constexpr std::int32_t kSheetButtonFace = static_cast<std::int32_t>(0xFF00000Fu);

bool sheetSameSize(const devtool::Bmp32& a, const devtool::Bmp32& b)
{
    return a.width == b.width && a.height == b.height;
}

bool sheetIsBox(const devtool::Bmp32& b, const LampCreator::Comp& c)
{
    return !b.isEmpty() && b.width == c.width && b.height == c.height;
}

// Row 0 is the top, so the corner is in the last row. An empty picture gives 0, which also reads
// as black without alpha, so callers check the sizes before relying on the result.
std::uint32_t bottomLeft(const devtool::Bmp32& b)
{
    return b.isEmpty() ? 0u : b.pixel(0, b.height - 1);
}

// Marks, with key + 1, the part of the picture connected to its border through pixels equal to
// key. The fills compare exactly: the graphic editor's tolerance is the user's setting for its
// own fills, and at a wide one the whole lamp would run together into one outer region.
void markOuterRegion(devtool::Bmp32& b, std::uint32_t key)
{
    const int w = b.width, h = b.height;
    if (w <= 0 || h <= 0)
        return;
    // key must have a zero high byte, or the masked pixel could not equal it. A filled pixel reads
    // key + 1, so later seeds in the same region do nothing. In a 5x5 picture of key pixels with a
    // closed 3x3 ring of another colour in the middle, the 16 border pixels become key + 1 while
    // the key pixel at (2, 2) stays as it is.
    auto seed = [&](int x, int y) {
        if ((b.pixel(x, y) & kSheetRgb) == key)
            b.floodFill(x, y, key + 1, key, 0);
    };
    for (int x = 0; x < w; ++x)
        seed(x, 0);
    for (int y = 0; y < h; ++y)
        seed(w - 1, y);
    for (int x = w - 1; x >= 0; --x)
        seed(x, h - 1);
    for (int y = h - 1; y >= 0; --y)
        seed(0, y);
}

// Gives 0 when the form, the field or a readable number is missing, so the mask commands need no
// window.
int editNumber(const dfm::Form* form, const char* name)
{
    if (!form)
        return 0;
    auto* e = qobject_cast<QLineEdit*>(form->find(QLatin1String(name)));
    return e ? devtool::parseIntDef(e->text(), 0) : 0;
}

} // namespace

// Pasting, mask making and remasking share this test, so all three leave out a lamp whose box is
// not inside the off sheet.
bool LampCreator::placedImageLamp(const Comp& c) const
{
    return c.type == 4 && c.imageLamp &&
           devtool::Rect(0, 0, offSheet.width, offSheet.height).contains(c.bounds);
}

void LampCreator::pasteLampImages()
{
    const int count = host.componentCount ? host.componentCount() : 0;
    for (int i = 0; i < count; ++i) {
        const Comp c = host.component(i);
        if (!placedImageLamp(c))
            continue;
        const bool has1 = host.hasLampImage(i, 1), has2 = host.hasLampImage(i, 2),
                   has3 = host.hasLampImage(i, 3);
        const devtool::Bmp32 off = host.lampImage(i, 1);
        const devtool::Bmp32 on = host.lampImage(i, 2);
        const devtool::Bmp32 on2 = host.lampImage(i, 3);
        // Picture 1 is the off state and picture 2 the on state. Both must have exactly the size
        // of the box, because the loops below run over the box and index the pictures with it.
        // Picture 3 is optional.
        if (!has1 || !has2 || !sheetIsBox(off, c) || !sheetIsBox(on, c))
            continue;
        const bool use3 = has3 && sheetSameSize(on2, off);
        for (int k = 0; k < c.height; ++k) {
            for (int j = 0; j < c.width; ++j) {
                const std::uint32_t p = off.pixel(j, k), q = on.pixel(j, k);
                // In a transparent lamp a pixel with the same colour in both states is background,
                // so the sheets keep what they already show there.
                if (c.transparent && (p & kSheetRgb) == (q & kSheetRgb))
                    continue;
                const int x = c.bounds.left + j, y = c.bounds.top + k;
                // The box lies inside the off sheet; the other two may have been loaded smaller.
                if (offSheet.contains(x, y))
                    offSheet.pixel(x, y) = p | kSheetBlack;
                if (onSheet.contains(x, y))
                    onSheet.pixel(x, y) = q | kSheetBlack;
                if (use3 && on2Sheet.contains(x, y))
                    on2Sheet.pixel(x, y) = on2.pixel(j, k) | kSheetBlack;
            }
        }
    }
    showView(OffView);
    showView(OnView);
    showView(On2View);
    commitSource(OffView);
    commitSource(OnView);
    {
        // busy covers the new source and both sliders as one step. It goes back to its earlier
        // value instead of false, so a call made while it was set leaves it set.
        const bool was = busy;
        busy = true;
        on2Source.assign(on2Sheet);
        setSlider("On2Brightness", 255);
        setSlider("On2Contrast", 255);
        busy = was;
    }
    enableCommands();
}

// Rebuilds the mask as black with the area of each placed lamp in white. For a transparent lamp,
// the pixels that do not change between the states are marked and the outside is flooded from the
// border, so unchanged pixels enclosed by the lamp still belong to it.
void LampCreator::maskFromLampImages()
{
    maskSheet.setSize(offSheet.width, offSheet.height);
    maskSheet.fill(kSheetBlack);
    const std::uint32_t key = transparentKey();
    const int count = host.componentCount ? host.componentCount() : 0;
    for (int i = 0; i < count; ++i) {
        const Comp c = host.component(i);
        if (!placedImageLamp(c))
            continue;
        if (!host.hasLampImage(i, 1) || !host.hasLampImage(i, 2))
            continue;
        devtool::Bmp32 work = host.lampImage(i, 1);
        const devtool::Bmp32 on = host.lampImage(i, 2);
        if (!sheetSameSize(work, on))
            continue;
        if (c.transparent) {
            bool marked = false;
            for (std::size_t n = 0; n < work.pixels.size() && n < on.pixels.size(); ++n)
                if (work.pixels[n] == on.pixels[n]) {
                    work.pixels[n] = key;
                    marked = true;
                }
            // Without a marked pixel there is no flood, so a lamp pixel that happens to have the
            // key's colour is not taken for the outside.
            if (marked)
                markOuterRegion(work, key);
        }
        // Only key + 1 means outside. White is added and black is not written back, so the outer
        // region of one lamp cannot erase another lamp whose box overlaps it.
        for (int row = 0; row < work.height; ++row)
            for (int col = 0; col < work.width; ++col)
                if (work.pixel(col, row) != key + 1 && maskSheet.contains(c.x + col, c.y + row))
                    maskSheet.pixel(c.x + col, c.y + row) = kSheetWhite;
    }
    showView(MaskView);
}

// Compares the on sheet with the off sheet. Modes 3 to 5 write the difference of one channel;
// modes 0, 1 and 2 write the on pixel, black or white where the pixel passes the light test, and
// leave the fill elsewhere. An empty sheet or unequal sizes leave the old mask untouched.
void LampCreator::maskFromSheets(int mode)
{
    const int d = editNumber(form.get(), "Diff");
    const int f = editNumber(form.get(), "Filter");
    if (onSheet.isEmpty() || offSheet.isEmpty() || !sheetSameSize(onSheet, offSheet))
        return;
    maskSheet.setSize(offSheet.width, offSheet.height);
    maskSheet.fill(mode == 2 ? kSheetBlack : devtool::vclToArgb(kSheetButtonFace));
    const std::size_t n = std::min(onSheet.pixels.size(), offSheet.pixels.size());
    const std::uint32_t* on = onSheet.pixels.data();
    const std::uint32_t* off = offSheet.pixels.data();
    std::uint32_t* out = maskSheet.pixels.data();
    if (mode >= 3 && mode <= 5) {
        const int shift = mode == 3 ? 16 : mode == 4 ? 8 : 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int diff =
                static_cast<int>(on[i] >> shift & 0xFF) - static_cast<int>(off[i] >> shift & 0xFF);
            out[i] = static_cast<std::uint32_t>(diff) * 0x010101u;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t p = on[i], q = off[i];
            // A pixel passes when some channel differs by more than Diff, some channel of the on
            // pixel reaches Filter and no channel is darker than on the off sheet. With Diff 10
            // and Filter 100, on (120, 50, 50) passes against off (100, 50, 50), since 20 > 10 and
            // 120 >= 100. With on (120, 50, 49) it fails, because the last channel went down.
            bool differs = false, bright = false, darker = false;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = static_cast<int>(p >> shift & 0xFF), b = static_cast<int>(q >> shift & 0xFF);
                differs = differs || std::abs(a - b) > d;
                bright = bright || a >= f;
                darker = darker || a < b;
            }
            if (!differs || !bright || darker)
                continue;
            if (mode == 0)
                out[i] = p;
            else if (mode == 1)
                out[i] = kSheetBlack;
            else if (mode == 2)
                out[i] = kSheetWhite;
        }
    }
    showView(MaskView);
    enableCommands();
    if (mode == 2 && wizardOpen && host.maskChanged)
        host.maskChanged();
}

// Writes one sheet back into the layout. Tag 1 is the off sheet and 2 and 3 are the on sheets; the
// same number selects the lamp picture to update. The off sheet also becomes the background and
// goes into the pictures of some other component types. The result tells whether a picture was
// stored.
bool LampCreator::updateFromSheet(int tag)
{
    const devtool::Bmp32* source = tag == 1   ? &offSheet
                                   : tag == 2 ? &onSheet
                                   : tag == 3 ? &on2Sheet
                                              : nullptr;
    if (!source)
        return false;
    if (tag == 1 && host.setBackground)
        host.setBackground(offSheet);
    bool stored = false;
    const int count = host.componentCount ? host.componentCount() : 0;
    for (int i = 0; i < count; ++i) {
        const Comp c = host.component(i);
        const devtool::Rect sheetRect(0, 0, offSheet.width, offSheet.height);
        if (!sheetRect.contains(c.bounds))
            continue;
        if (c.type == 4 && c.imageLamp) {
            if (!host.hasLampImage(i, tag) || !host.hasLampImage(i, 1))
                continue;
            devtool::Bmp32 g = host.lampImage(i, tag);
            const devtool::Bmp32 o = host.lampImage(i, 1);
            if (!sheetIsBox(g, c) || !sheetIsBox(o, c))
                continue;
            // The transparent colour comes from the off picture even when an on picture is
            // written, so both are cut out along the same outline.
            const std::uint32_t k = bottomLeft(o) & kSheetRgb;
            bool changed = false;
            for (int j = 0; j < g.height; ++j) {
                for (int m = 0; m < g.width; ++m) {
                    std::uint32_t& gp = g.pixel(m, j);
                    if (c.transparent && (o.pixel(m, j) & kSheetRgb) == k) {
                        // Background takes the bare colour with a zero alpha byte and does not
                        // count as a change. A lamp whose other pixels already match the sheet is
                        // therefore not stored.
                        gp = k;
                        continue;
                    }
                    const int x = c.bounds.left + m, y = c.bounds.top + j;
                    if (!source->contains(x, y))
                        continue;
                    const std::uint32_t s = source->pixel(x, y);
                    if (s != gp) {
                        gp = s;
                        changed = true;
                    }
                }
            }
            if (changed) {
                host.setLampImage(i, tag, g);
                stored = true;
            }
            continue;
        }
        if (tag != 1)
            continue;
        const bool pictured = c.type == 3 || c.type == 6 || c.type == 10 || c.type == 14 || c.type == 25;
        if (!pictured)
            continue;
        devtool::Bmp32 picture;
        // Type 6 takes its picture from lamp picture 1, the others from the component. A type 6
        // component without that picture keeps an empty one and drops out at the size test.
        if (c.type == 6) {
            if (host.hasLampImage(i, 1))
                picture = host.lampImage(i, 1);
            if (!c.hasPicture && picture.isEmpty())
                continue;
        } else {
            if (!c.hasPicture)
                continue;
            picture = host.componentImage(i);
        }
        if (!sheetSameSize(picture, offSheet) || picture.isEmpty())
            continue;
        bool any = false;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                std::uint32_t& pp = picture.pixel(x, y);
                // Pixels with zero alpha keep their value, which preserves the shape of the
                // picture.
                if ((pp >> 24) == 0)
                    continue;
                any = true;
                const int sx = c.bounds.left + x, sy = c.bounds.top + y;
                if (offSheet.contains(sx, sy))
                    pp = offSheet.pixel(sx, sy);
            }
        if (any) {
            host.setComponentImage(i, picture);
            stored = true;
        }
    }
    if (stored && host.markModified)
        host.markModified();
    return stored;
}

// Gives the pictures of a transparent lamp a common background: the outside gets the transparent
// key in each state, and unchanging spots enclosed by the lamp get the off sheet's colour. True
// means that pictures were stored or a lamp lost its transparency.
bool LampCreator::remaskImages()
{
    if (host.beforeRemask)
        host.beforeRemask();
    const std::uint32_t key = transparentKey();
    bool result = false;
    const int count = host.componentCount ? host.componentCount() : 0;
    for (int i = 0; i < count; ++i) {
        const Comp c = host.component(i);
        if (c.type != 4)
            continue;
        if (placedImageLamp(c) && c.transparent && host.hasLampImage(i, 1) && host.hasLampImage(i, 2)) {
            devtool::Bmp32 f = host.lampImage(i, 1);
            devtool::Bmp32 nimg = host.lampImage(i, 2);
            std::array<devtool::Bmp32, 3> extra;
            std::array<bool, 3> takes{};
            for (int s = 0; s < 3; ++s)
                if (host.hasLampImage(i, 3 + s))
                    extra[static_cast<std::size_t>(s)] = host.lampImage(i, 3 + s);
            const std::uint32_t h = bottomLeft(f), o = bottomLeft(nimg);
            bool stepB = false, outerFound = false;
            if (sheetSameSize(f, nimg) && !f.isEmpty()) {
                stepB = true;
                for (int s = 0; s < 3; ++s) {
                    const devtool::Bmp32& e = extra[static_cast<std::size_t>(s)];
                    takes[static_cast<std::size_t>(s)] = !e.isEmpty() && sheetSameSize(e, f);
                }
                // The marks go into a copy, because f and nimg are still needed unmarked below.
                devtool::Bmp32 work = f;
                int keyed = 0;
                for (std::size_t n = 0; n < work.pixels.size(); ++n) {
                    const std::uint32_t fp = f.pixels[n], np = nimg.pixels[n];
                    // A pixel is background when both states agree or when either one shows the
                    // bottom left colour of its own picture. Whole words are compared, alpha
                    // included.
                    if (fp == np || np == o || fp == h) {
                        work.pixels[n] = key;
                        ++keyed;
                    }
                }
                markOuterRegion(work, key);
                if (keyed >= 2) {
                    bool changedF = false;
                    for (int row = 0; row < work.height; ++row) {
                        for (int col = 0; col < work.width; ++col) {
                            const std::uint32_t wp = work.pixel(col, row);
                            std::uint32_t value = 0;
                            // key + 1 is the outside, a remaining key is an enclosed spot, and
                            // anything else is the lamp itself and stays. One value goes into all
                            // the states, so the background does not change when the lamp
                            // switches.
                            if (wp == key + 1) {
                                outerFound = true;
                                value = key;
                            } else if (wp == key) {
                                if (!offSheet.contains(c.x + col, c.y + row))
                                    continue;
                                value = offSheet.pixel(c.x + col, c.y + row);
                            } else {
                                continue;
                            }
                            if (f.pixel(col, row) != value) {
                                f.pixel(col, row) = value;
                                changedF = true;
                            }
                            nimg.pixel(col, row) = value;
                            for (int s = 0; s < 3; ++s)
                                if (takes[static_cast<std::size_t>(s)])
                                    extra[static_cast<std::size_t>(s)].pixel(col, row) = value;
                        }
                    }
                    if (changedF) {
                        host.setLampImage(i, 1, f);
                        host.setLampImage(i, 2, nimg);
                        for (int s = 0; s < 3; ++s)
                            if (takes[static_cast<std::size_t>(s)])
                                host.setLampImage(i, 3 + s, extra[static_cast<std::size_t>(s)]);
                        result = true;
                    }
                }
            }
            // Pictures that could be compared but gave no outside leave nothing to show through,
            // so transparency is switched off. Fewer than two background pixels also end here,
            // while pictures of unequal size keep the setting.
            if (stepB && !outerFound) {
                host.setLampTransparent(i, false);
                host.setLampTransparent(i, false);
                result = true;
            }
        }
        if (host.refreshProperties)
            host.refreshProperties();
    }
    if (host.layoutChanged)
        host.layoutChanged();
    // This has to wait for the end of the loop, which reads its fill colours from offSheet.
    buildSheets();
    return result;
}
