// The Group menu's edits of one attribute over every targeted component (transparency, outlines,
// masks, check states, the swaps of numbers and texts) and the blended lamp made of several
// graphic lamps.
#include "forms/form.h"
#include "layout/rectags.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designcommands.h"
#include "ui/designer/zidproperties.h"
#include "ui/designrecords.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

using designrec::argbOf;
using designrec::kButton;
using designrec::kCheckbox;
using designrec::kLamp;
using designrec::kLed;
using designrec::kRgbLed;
using designrec::kTagBlend;
using designrec::kTagGraphic;
using designrec::kTagNoOutline;
using designrec::kTagTransparent;
using designrec::markEdited;
using designrec::typeFlag;

bool isGraphicLamp(const tamb::RecTags& t)
{
    return t.type == kLamp && typeFlag(t, kTagGraphic);
}

// A flag byte set, or removed when cleared.
void setFlag(tamb::TagList& list, int tag, bool on)
{
    // Clearing drops the tag instead of writing 0, so a flag that was set and then cleared leaves
    // no entry in the list. That matters for kTagNoOutline, where a stored 0 has a meaning of its
    // own and callers write the byte themselves.
    if (on)
        tamb::setTagByte(list, tag, 1);
    else
        tamb::removeTag(list, tag);
}

QImage clearCanvas(int width, int height)
{
    QImage canvas(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory. Filling with 0 makes each pixel transparent black,
    // so the parts that no picture covers have a known value.
    canvas.fill(0);
    return canvas;
}

} // namespace

QString MainWindow::programFolderPath() const
{
    return programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
}

bool MainWindow::designerCanvasFits(int width, int height)
{
    // The sides are tested before the area, and the area is computed in 64 bits because two large
    // int sides multiplied as int could overflow. Zero and negative sizes fail here too and get
    // the same message as oversized ones.
    if (width > 0 && height > 0 && width <= Cabinet::kMaxLayoutSide && height <= Cabinet::kMaxLayoutSide &&
        std::int64_t{width} * height <= ZidProperties::kMaxPreviewPixels)
        return true;
    showStatus(QStringLiteral("A picture of %1 x %2 is too large for the designer").arg(width).arg(height),
               6000);
    return false;
}

// Decodes each target record into a local copy, lets the rule change that copy and writes it back
// only when the rule returns true. The result is true when at least one fromRecTags call returned
// true. The layout is not marked edited here: the callers do that with markEdited, each on its own
// condition.
bool MainWindow::editEachTarget(const std::function<bool(tamb::RecTags&)>& rule)
{
    Cabinet* c = editCabinet();
    if (!c)
        return false;
    bool changed = false;
    for (int index : commandTargets()) {
        if (index < 0 || std::size_t(index) >= c->layout.records.size())
            continue;
        tamb::LayoutRecord& r = c->layout.records[std::size_t(index)];
        tamb::RecTags t;
        // A rule may have altered t before it returns false; the stored record stays as it was
        // because t is only a copy.
        if (!r.decode(t) || !rule(t))
            continue;
        // The compound assignment performs the write for each accepted record, whereas a
        // short-circuiting || would stop writing after the first success.
        changed |= r.fromRecTags(t);
    }
    refreshKeepingSelection(c);
    return changed;
}

// Unlike the edits that go through editEachTarget, this one walks the whole layout: the selection
// plays no part, and each lamp gains or loses the blend flag.
void MainWindow::setLampBlend(bool on)
{
    Cabinet* c = editCabinet();
    for (tamb::LayoutRecord& r : c->layout.records) {
        tamb::RecTags t;
        // The stored type is tested first so that records of other kinds are not decoded at all.
        // The decoded type is checked as well before the type tags are touched, since the meaning
        // of a type tag number depends on the type.
        if (r.type != std::uint32_t(kLamp) || !r.decode(t) || t.type != kLamp)
            continue;
        setFlag(t.typeTags, kTagBlend, on);
        (void)r.fromRecTags(t);
    }
    refreshEditedCabinet(c);
}

// Succeeds only for exactly two targets that both decode. After a false result neither argument
// may be used, since a may be filled while b is not.
bool MainWindow::twoTargets(tamb::RecTags& a, tamb::RecTags& b) const
{
    const std::vector<int> targets = commandTargets();
    return targets.size() == 2 && decodeRecordAt(targets[0], a) && decodeRecordAt(targets[1], b);
}

// Asks commandTargets again and writes a to the first target and b to the second, so the targets
// must still be the ones that twoTargets read.
void MainWindow::storeTwoTargets(const tamb::RecTags& a, const tamb::RecTags& b)
{
    const std::vector<int> targets = commandTargets();
    if (targets.size() != 2 || !mainCabinet)
        return;
    std::vector<tamb::LayoutRecord>& records = mainCabinet->layout.records;
    for (std::size_t k = 0; k < 2; ++k) {
        const int index = targets[k];
        if (index >= 0 && std::size_t(index) < records.size())
            (void)records[std::size_t(index)].fromRecTags(k == 0 ? a : b);
    }
    refreshAfterLayoutEdit();
}

void MainWindow::swapLampNumbers()
{
    tamb::RecTags a, b;
    if (!twoTargets(a, b))
        return;
    // A lamp is read with 12 number slots and a button with 2, so the lists are exchanged only
    // within one kind. A mixed pair is stored back with its numbers unchanged.
    if (a.type == b.type && (a.type == kLamp || a.type == kButton)) {
        const int n = a.type == kLamp ? 12 : 2;
        const std::vector<int> slotsA = a.lampSlots(n), slotsB = b.lampSlots(n);
        // Both sides are read in full before either is written. Base tag 5 moves along with the
        // slots: with 7 in a and 9 in b, a ends with 9 and b with 7.
        const int numberA = tamb::tagInt(a.base, 5, 0), numberB = tamb::tagInt(b.base, 5, 0);
        a.setLampSlots(slotsB);
        b.setLampSlots(slotsA);
        tamb::setTagInt(a.base, 5, numberB);
        tamb::setTagInt(b.base, 5, numberA);
    }
    storeTwoTargets(a, b);
}

// Swaps base tag 24, the same number that the SetChecked1Click rule passes to setSwitch. Both
// components need a nonzero base tag 23, and a missing tag reads as 0, so one component without it
// stops the swap. The kinds are not compared, so a lamp and a button can trade numbers.
void MainWindow::swapButtonNumbers()
{
    tamb::RecTags a, b;
    if (!twoTargets(a, b) || tamb::tagInt(a.base, 23, 0) == 0 || tamb::tagInt(b.base, 23, 0) == 0)
        return;
    const int numberA = tamb::tagInt(a.base, 24, 0), numberB = tamb::tagInt(b.base, 24, 0);
    tamb::setTagInt(a.base, 24, numberB);
    tamb::setTagInt(b.base, 24, numberA);
    storeTwoTargets(a, b);
}

void MainWindow::swapTexts()
{
    tamb::RecTags a, b;
    if (!twoTargets(a, b))
        return;
    // Lamps hold nine texts; every one of them changes sides.
    std::array<QString, tamb::kTextPositions> textsA, textsB;
    // Both sets are copied out first, because writing into a would otherwise destroy the texts
    // that b still has to receive.
    for (int i = 0; i < tamb::kTextPositions; ++i) {
        textsA[std::size_t(i)] = tamb::text(a, i);
        textsB[std::size_t(i)] = tamb::text(b, i);
    }
    for (int i = 0; i < tamb::kTextPositions; ++i) {
        tamb::setText(a, i, textsB[std::size_t(i)]);
        tamb::setText(b, i, textsA[std::size_t(i)]);
    }
    storeTwoTargets(a, b);
}

// Puts one mask picture into image slot 16 + mask of the targeted lamps. The mask number counts
// from 1: menu tag 0 arrives as 1 and fills slot 17, the first of the slots that
// RemoveAllMasks1Click empties. Blended lamps are passed over, and nothing happens when the bitmap
// does not load.
void MainWindow::setDefaultMasks(int mask)
{
    const QImage loaded(programFolderPath() + QLatin1String("/DefaultMasks/ReelLampMask.bmp"));
    if (loaded.isNull())
        return;
    const QImage picture = loaded.convertToFormat(QImage::Format_ARGB32);
    if (editEachTarget([&](tamb::RecTags& t) {
            if (t.type != kLamp || typeFlag(t, kTagBlend))
                return false;
            tamb::setImage(t, 16 + mask, picture, true);
            return true;
        }))
        markEdited(editCabinet());
}

// Copies the fully transparent pixels of one lamp picture into another, so that the target gets a
// hole wherever the source has one. The pairs read {target, source}: which 0 gives {2, 1}, so slot
// 2 takes the holes of slot 1, and which 3 gives {1, 3}. Holes that the target already had stay.
void MainWindow::maskFrom(int which)
{
    static constexpr std::array<std::pair<int, int>, 4> kPairs = {{{2, 1}, {3, 1}, {1, 2}, {1, 3}}};
    if (which < 0 || which > 3)
        return;
    // Plain names rather than a structured binding: clang 14 cannot capture one in a lambda.
    const int target = kPairs[std::size_t(which)].first, source = kPairs[std::size_t(which)].second;
    if (editEachTarget([target, source](tamb::RecTags& t) {
            if (t.type != kLamp || !typeFlag(t, kTagGraphic) || !typeFlag(t, kTagTransparent))
                return false;
            const QImage from = argbOf(tamb::image(t, source));
            QImage into = argbOf(tamb::image(t, target));
            // The sizes must be equal because the loop uses one pair of coordinates for both
            // pictures; nothing is scaled to fit.
            if (from.isNull() || into.isNull() || from.size() != into.size() || from.height() == 0)
                return false;
            bool written = false;
            for (int y = 0; y < from.height(); ++y)
                for (int x = 0; x < from.width(); ++x) {
                    const QRgb v = from.pixel(x, y);
                    // Only alpha 0 counts, so a source pixel with alpha 1 leaves the target alone.
                    // The whole value is copied, not just its alpha.
                    if (qAlpha(v) == 0) {
                        into.setPixel(x, y, v);
                        written = true;
                    }
                }
            if (written)
                tamb::setImage(t, target, into, true);
            return written;
        }))
        markEdited(editCabinet());
}

// Takes the leftmost pixel column off each targeted graphic lamp and off its pictures, while the
// right edge stays in place. A lamp at left 100 with width 40 becomes left 101 with width 39 and
// still ends at 140.
void MainWindow::fixOverlap()
{
    const bool changed = editEachTarget([this](tamb::RecTags& t) {
        if (!isGraphicLamp(t))
            return false;
        const int w = tamb::tagInt(t.base, 4, 1), h = tamb::tagInt(t.base, 3, 1);
        const int cw = w > 1 ? w - 1 : 1, ch = h >= 2 ? h : 1;
        // Tested before any tag or picture changes, so a lamp whose canvas would be too large is
        // skipped whole.
        if (!designerCanvasFits(cw, ch))
            return false;
        tamb::setTagInt(t.base, 1, tamb::tagInt(t.base, 1, 0) + 1);
        tamb::setTagInt(t.base, 4, w - 1);
        const bool transparent = typeFlag(t, kTagTransparent);
        // Redraws one picture slot without its first column. The source starts at x = 1 and is
        // fitted to the new lamp size: a picture 40 wide in a lamp 40 wide maps 39 columns onto
        // 39, while a picture of another size is scaled. An empty slot stays empty.
        auto cut = [&](int slot, bool keepKey) {
            const QImage picture = argbOf(tamb::image(t, slot));
            if (picture.isNull())
                return;
            QImage canvas = clearCanvas(cw, ch);
            {
                // The painter has its own block because it must finish before setPixel writes to
                // the same canvas. Source mode copies the pixels with their alpha instead of
                // blending them.
                QPainter p(&canvas);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(QRect(0, 0, cw, ch), picture,
                            QRect(1, 0, std::max(picture.width() - 1, 0), picture.height()));
            }
            // The bottom-left pixel names the colour that a transparent lamp keys out.
            if (keepKey)
                canvas.setPixel(0, ch - 1, picture.pixel(0, picture.height() - 1));
            tamb::setImage(t, slot, canvas, true);
        };
        cut(1, false);
        // The lit pictures start at slot 2, so a count of 3 in base tag 28 cuts slots 2, 3 and 4.
        // The clamp keeps a wild count from running past slot 13.
        const int assigned = std::clamp(tamb::tagInt(t.base, 28, 0), 0, 12);
        for (int slot = 2; slot <= assigned + 1; ++slot)
            cut(slot, transparent);
        return true;
    });
    if (changed)
        markEdited(editCabinet());
}

// Builds one new lamp from the targeted graphic lamps. It finds the rectangle around them, paints
// their unlit, first lit and second lit pictures onto three canvases of that size, and appends a
// lamp with these canvases and the source lamps' numbers. The source records stay in the layout. A
// limit of 1 considers only the first 12 targets.
void MainWindow::createBlendedLamp(int limit)
{
    Cabinet* c = editCabinet();
    std::vector<int> targets = c->selection;
    // Record order decides which lamp is painted over which, so the result does not depend on the
    // order of selecting.
    std::sort(targets.begin(), targets.end());
    if (targets.empty() && c->picked && c->pickKind == 9 && c->pickNumber >= 0)
        targets.push_back(c->pickNumber);
    if (targets.empty())
        return;
    std::vector<tamb::RecTags> decoded(targets.size());
    std::vector<QRect> places(targets.size());
    int left = 65535, top = 65535, right = 0, bottom = 0;
    bool anyGraphic = false;
    // Targets that are passed over keep their entries in decoded and places, so that one index
    // fits all three vectors in the later loops.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const int index = targets[i];
        if (index < 0 || std::size_t(index) >= c->layout.records.size() ||
            !c->layout.records[std::size_t(index)].decode(decoded[i]))
            decoded[i] = tamb::RecTags{};
        if (!isGraphicLamp(decoded[i]))
            continue;
        const QRect r = c->componentRect(index);
        places[i] = QRect(r.x(), r.y(), std::max(r.width(), 0), std::max(r.height(), 0));
        left = std::min(left, places[i].x());
        top = std::min(top, places[i].y());
        right = std::max(right, places[i].x() + places[i].width());
        bottom = std::max(bottom, places[i].y() + places[i].height());
        anyGraphic = true;
    }
    if (!anyGraphic)
        return;
    // right and bottom lie one past the last pixel: lamps at x 10 with width 20 and x 40 with
    // width 30 give left 10, right 70 and W 60.
    const int W = right - left, H = bottom - top;
    if (W <= 0 || H <= 0 || !designerCanvasFits(W, H))
        return;
    QImage off = clearCanvas(W, H), on1 = clearCanvas(W, H), on2 = clearCanvas(W, H);
    std::size_t n = targets.size();
    if (limit == 1)
        n = std::min<std::size_t>(n, 12);
    int stride = 0;
    {
        // The painters end with this block, before the pixel loop writes straight into the same
        // images.
        QPainter pc(&off), pd(&on1), pe(&on2);
        for (QPainter* p : {&pc, &pd, &pe})
            p->setRenderHint(QPainter::SmoothPixmapTransform);
        for (std::size_t i = 0; i < n; ++i) {
            const tamb::RecTags& t = decoded[i];
            if (!isGraphicLamp(t))
                continue;
            const QRect p = places[i].translated(-left, -top);
            const std::vector<int> slots = t.lampSlots(12);
            if (const QImage pic = argbOf(tamb::image(t, 1)); !pic.isNull())
                pc.drawImage(p, pic);
            // A lit picture is painted only when its slot holds a number; a negative slot has
            // none, like the -2 that fills the new lamp's list.
            if (const QImage pic = argbOf(tamb::image(t, 2)); !pic.isNull() && slots[0] >= 0) {
                pd.drawImage(p, pic);
                stride = 1;
            }
            if (const QImage pic = argbOf(tamb::image(t, 3)); !pic.isNull() && slots[1] >= 0) {
                pe.drawImage(p, pic);
                stride = 2;
            }
        }
    }
    // Where the three pictures agree the lamp shows nothing of its own.
    for (int y = 0; y < H; ++y) {
        auto* pc = reinterpret_cast<QRgb*>(off.scanLine(y));
        auto* pd = reinterpret_cast<QRgb*>(on1.scanLine(y));
        auto* pe = reinterpret_cast<QRgb*>(on2.scanLine(y));
        // The common value is green with alpha 0. Areas that no lamp covers are 0 on all three
        // canvases, so they agree as well and receive the same value.
        for (int x = 0; x < W; ++x)
            if (pc[x] == pd[x] && pd[x] == pe[x])
                pc[x] = pd[x] = pe[x] = 0x0000FF00u;
    }
    tamb::RecTags lamp = tamb::RecTags::make(kLamp, left, top, W, H, 0);
    if (c->layout.group != 0)
        tamb::setTagInt(lamp.base, 61, c->layout.group);
    std::vector<int> numbers(12, -2);
    tamb::setTagByte(lamp.typeTags, kTagGraphic, 1);
    tamb::setTagByte(lamp.typeTags, kTagNoOutline, 0);
    tamb::setTagByte(lamp.typeTags, kTagTransparent, 1);
    tamb::setTagByte(lamp.typeTags, kTagBlend, 1);
    tamb::setImage(lamp, 1, off, true);
    int q = 0;
    // The source lamps' numbers are spread over the new lamp's slots, and each slot gets a whole
    // combined picture. With stride 2 the first lamp fills numbers 0 and 1 and image slots 2 and
    // 3, the second fills numbers 2 and 3 and image slots 4 and 5. The tests on q keep the last
    // number index at 11.
    for (std::size_t i = 0; i < n; ++i) {
        const tamb::RecTags& t = decoded[i];
        if (isGraphicLamp(t) && q < 12) {
            const std::vector<int> slots = t.lampSlots(12);
            tamb::setImage(lamp, q + 2, on1, true);
            numbers[std::size_t(q)] = slots[0];
            if (stride == 2 && q < 11) {
                tamb::setImage(lamp, q + 3, on2, true);
                numbers[std::size_t(q + 1)] = slots[1];
            }
        }
        q += stride;
    }
    lamp.setLampSlots(numbers);
    // The layout and the selection change only after the encoding has succeeded, so a failure
    // leaves both untouched.
    std::optional<tamb::LayoutRecord> made = tamb::encodeRecord(lamp);
    if (!made)
        return;
    c->layout.records.push_back(std::move(*made));
    c->selection.clear();
    c->picked = false;
    refreshCabinetAfterEdit(c, -1, true);
    // A new component is a change of the layout that closing must ask about.
    markEdited(c);
}

void MainWindow::bindAttributeEdits(dfm::Form& f)
{
    // Set items carry Tag 1, Clear items none. `always` marks the layout edited after every run,
    // the others only when a record changed.
    struct Row {
        const char* handler;
        bool always;
        // Returns true to have the record written back. Rules that compare with a copy taken
        // beforehand return false when the edit left the tags equal.
        std::function<bool(tamb::RecTags&, bool set, MainWindow& w)> rule;
    };
    const std::vector<Row> rows = {
        {"SetTransparentClick", true,
         [](tamb::RecTags& t, bool set, MainWindow&) {
             if (t.type != kLamp)
                 return false;
             const tamb::RecTags before = t;
             tamb::setTransparent(t, set, true);
             return !(t == before);
         }},
        {"SetNoOutlineClick", true,
         [](tamb::RecTags& t, bool set, MainWindow&) {
             if (t.type != kLamp)
                 return false;
             // The byte 0 is what draws no outline.
             if (set)
                 tamb::setTagByte(t.typeTags, kTagNoOutline, 0);
             else
                 tamb::removeTag(t.typeTags, kTagNoOutline);
             return true;
         }},
        {"ChangeToGraphicClick", false,
         [](tamb::RecTags& t, bool set, MainWindow&) {
             if (t.type != kLamp)
                 return false;
             const tamb::RecTags before = t;
             setFlag(t.typeTags, kTagGraphic, set);
             tamb::setTransparent(t, set, true);
             if (set)
                 tamb::setTagByte(t.typeTags, kTagNoOutline, 0);
             else
                 tamb::removeTag(t.typeTags, kTagNoOutline);
             return !(t == before);
         }},
        {"SetChecked1Click", true,
         [](tamb::RecTags& t, bool set, MainWindow& w) {
             if (t.type != kCheckbox)
                 return false;
             // Type tag 1 keeps the check state in the record, and the call below passes the same
             // state to the machine under the number in base tag 24.
             setFlag(t.typeTags, 1, set);
             // Out-of-range numbers are ignored by the machine calls themselves.
             w.MachineCalls::setSwitch(tamb::tagInt(t.base, 24, 0), set);
             return true;
         }},
        {"SetInvertedClick", false,
         [](tamb::RecTags& t, bool set, MainWindow&) {
             if ((t.type != kLamp && t.type != kButton) || tamb::tagInt(t.base, 23, 0) == 0)
                 return false;
             const tamb::RecTags before = t;
             setFlag(t.base, 60, set);
             if (t.type == kButton)
                 tamb::removeTag(t.typeTags, 10);
             return !(t == before);
         }},
        {"SetNoOutline1Click", false,
         [](tamb::RecTags& t, bool set, MainWindow&) {
             if (t.type != kLed && t.type != kRgbLed)
                 return false;
             const tamb::RecTags before = t;
             // Type tags are numbered per type: this flag is 6 on a kLed but 7 on a kRgbLed, while
             // 7 on a kLed belongs to the NoShadow1Click rule. Writing without the type test would
             // change the wrong attribute.
             setFlag(t.typeTags, t.type == kLed ? 6 : 7, set);
             return !(t == before);
         }},
        {"NoShadow1Click", false,
         [](tamb::RecTags& t, bool set, MainWindow&) {
             if (t.type != kLed && t.type != kRgbLed)
                 return false;
             const tamb::RecTags before = t;
             setFlag(t.typeTags, t.type == kLed ? 7 : 8, set);
             return !(t == before);
         }},
        {"RemoveAllMasks1Click", false,
         [](tamb::RecTags& t, bool, MainWindow&) {
             if (t.type != kLamp)
                 return false;
             const tamb::RecTags before = t;
             for (int slot = 17; slot <= 28; ++slot)
                 tamb::setImage(t, slot, QImage(), true);
             return !(t == before);
         }},
    };
    // Each handler keeps its own copy of the row, because the table is local and gone by the time
    // a menu item is clicked.
    for (const Row& row : rows)
        bindTagCommand(f, QLatin1String(row.handler), [this, row](int tag) {
            const bool set = tag == 1;
            const bool changed = editEachTarget([&](tamb::RecTags& t) { return row.rule(t, set, *this); });
            if (row.always || changed)
                markEdited(editCabinet());
        });
    bindTagCommand(f, QStringLiteral("CreateDefaultMasks1Click"),
                   [this](int tag) { setDefaultMasks(tag + 1); });
    bindTagCommand(f, QStringLiteral("MaskFromClick"), [this](int tag) { maskFrom(tag); });
    bindTagCommand(f, QStringLiteral("FixOverlapClick"), [this](int) { fixOverlap(); });
    bindTagCommand(f, QStringLiteral("SetOverlap1Click"), [this](int tag) { setLampBlend(tag == 1); });
    bindTagCommand(f, QStringLiteral("SwapNumbers1Click"), [this](int) { swapLampNumbers(); });
    bindTagCommand(f, QStringLiteral("SwapButtonsClick"), [this](int) { swapButtonNumbers(); });
    bindTagCommand(f, QStringLiteral("SwapTextClick"), [this](int) { swapTexts(); });
    bindTagCommand(f, QStringLiteral("CreateBlendedLampClick"), [this](int tag) { createBlendedLamp(tag); });
}
