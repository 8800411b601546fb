// Overlays kept inside component records, Blocks and Borders gathering components under an
// owner, the tidying of a layout's pictures and lamp sizes, and the commands on the layout as a
// whole (background shown while designing, unpublishing, the starter layout).
#include "forms/form.h"
#include "layout/rectags.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designcommands.h"
#include "ui/designrecords.h"
#include "ui/layoutwork.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>

#include <algorithm>

namespace {

using designrec::argbOf;
using designrec::kBlock;
using designrec::kBorder;
using designrec::kDiscReel;
using designrec::kLamp;
using designrec::kReel;
using designrec::kTagBlend;
using designrec::kTagGraphic;
using designrec::kTagTransparent;
using designrec::markEdited;
using designrec::typeFlag;
// Base tag holding a component's overlay as BMP bytes; a record without this tag has no overlay.
constexpr int kOverlayTag = 54;

// Gives false for an index outside the records as well as for a record that won't decode, so
// callers can pass a picked index unchecked. The range test has to come first, since the second
// operand indexes the vector.
bool decodeAt(const Cabinet& c, int index, tamb::RecTags& out)
{
    return index >= 0 && std::size_t(index) < c.layout.records.size() &&
           c.layout.records[std::size_t(index)].decode(out);
}

// Packs left, top, right and bottom as four little-endian 32-bit values. Right and bottom are one
// past the last pixel: a rectangle at 1,1 sized 10 by 20 becomes 1, 1, 11, 21.
tamb::Bytes rectBytes(const QRect& r)
{
    tamb::Bytes out;
    for (int v : {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()})
        tamb::appendLe32(out, std::uint32_t(v));
    return out;
}

// A new owner record of the type over the rectangle, on the Cabinet's current screen.
tamb::RecTags ownerRecord(const Cabinet& c, int type, const QRect& r)
{
    // The record exists only as decoded tags here; the caller still has to encode it and append it
    // to the layout.
    tamb::RecTags t = tamb::RecTags::make(type, r.x(), r.y(), r.width(), r.height(), 0);
    // Group 0 is expressed by leaving tag 61 out, so the tag is written only for other groups.
    if (c.layout.group != 0)
        tamb::setTagInt(t.base, 61, c.layout.group);
    return t;
}

} // namespace

// ---- the border's geometry and picture

QRect borderInnerRect(const QRect& outer, const std::vector<QRect>& members)
{
    // Finds the open area by growing a probe rectangle from the centre of outer, one pixel per
    // side and round, until each side meets a member or the outer edge. Members and outer must
    // share one coordinate system; the result is relative to outer's corner. With outer 0,0
    // 100x100 and members 1,1 98x10 and 1,89 98x10, the top stops at 11 and the bottom at 89,
    // giving 0,11 100x78.
    const int W = outer.width(), H = outer.height();
    int left = W / 2, right = W / 2, top = H / 2, bottom = H / 2;
    // These start at the outer edges, so a side that meets no member keeps the outer edge as its
    // result.
    int L = outer.x(), Rt = outer.x() + W, T = outer.y(), B = outer.y() + H;
    bool leftStopped = false, rightStopped = false, topStopped = false, bottomStopped = false;
    // Each side still moving advances a pixel per round and stops at the outer edge at the latest;
    // the round limit is only an upper bound on the search.
    for (int round = 0; round < 100000; ++round) {
        if (leftStopped && rightStopped && topStopped && bottomStopped)
            break;
        const int px = outer.x() + left, py = outer.y() + top;
        const int pr = outer.x() + right, pb = outer.y() + bottom;
        for (const QRect& m : members) {
            const int mr = m.x() + m.width(), mb = m.y() + m.height();
            const int x1 = std::max(px, m.x()), x2 = std::min(pr, mr);
            const int y1 = std::max(py, m.y()), y2 = std::min(pb, mb);
            if (x2 <= x1 || y2 <= y1)
                continue;
            // An overlap one pixel high means the probe has just reached a member's row: its
            // bottom row limits the top side, its top row the bottom side. Height is tested before
            // width, so a single-pixel overlap at a corner never counts as a left or right
            // contact.
            if (y2 - y1 == 1) {
                if (y2 == mb && T < y2) {
                    T = y2;
                    topStopped = true;
                } else if (y1 == m.y() && y1 < B) {
                    B = y1;
                    bottomStopped = true;
                }
            } else if (x2 - x1 == 1) {
                if (x2 == mr && L < x2) {
                    L = x2;
                    leftStopped = true;
                } else if (x1 == m.x() && x1 < Rt) {
                    Rt = x1;
                    rightStopped = true;
                }
            }
        }
        // A stopped side stays where it touched while the others go on growing, so the probe need
        // not remain centred.
        if (!leftStopped) {
            if (left > 0)
                --left;
            else
                leftStopped = true;
        }
        if (!rightStopped) {
            if (right < W)
                ++right;
            else
                rightStopped = true;
        }
        if (!topStopped) {
            if (top > 0)
                --top;
            else
                topStopped = true;
        }
        if (!bottomStopped) {
            if (bottom < H)
                ++bottom;
            else
                bottomStopped = true;
        }
    }
    return QRect(L - outer.x(), T - outer.y(), Rt - L, B - T);
}

// Draws the frame on a fully transparent picture. Bit 1 of kind asks for the outer outline and bit
// 2 for the inner one, so 3 draws both. inner is relative to the picture, as borderInnerRect
// returns it.
QImage borderImage(int width, int height, int kind, int thickness, std::uint32_t outerColour,
                   std::uint32_t innerColour, const QRect& inner)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(0);
    // Pixels outside the picture are dropped, which lets an inner outline that has grown past the
    // edge be drawn without clipping it first.
    auto put = [&](int x, int y, std::uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            picture.setPixel(x, y, colour);
    };
    auto outline = [&](int x, int y, int w, int h, std::uint32_t colour) {
        if (w <= 0 || h <= 0)
            return;
        for (int i = 0; i < w; ++i) {
            put(x + i, y, colour);
            put(x + i, y + h - 1, colour);
        }
        for (int j = 0; j < h; ++j) {
            put(x, y + j, colour);
            put(x + w - 1, y + j, colour);
        }
    };
    // Thickness grows into the frame from both sides: outer outlines step inwards and inner ones
    // outwards. In a picture 10 wide, the second outer outline starts at 1 and is 8 wide.
    for (int k = 0; k < thickness; ++k) {
        if (kind & 1)
            outline(k, k, width - 2 * k, height - 2 * k, outerColour);
        if (kind & 2)
            outline(inner.x() - k, inner.y() - k, inner.width() + 2 * k, inner.height() + 2 * k, innerColour);
    }
    return picture;
}

// ---- overlays

void MainWindow::createOverlay()
{
    Cabinet* c = editCabinet();
    const std::vector<int> targets = c->editTargets();
    if (targets.empty())
        return;
    // Only the first edit target gets an overlay, even when several components are selected.
    const int index = targets.front();
    const QImage drawn = c->componentImage(index, false);
    tamb::RecTags t;
    if (drawn.isNull() || !decodeAt(*c, index, t))
        return;
    // Setting the tag replaces the overlay the record held before. The picture was taken from the
    // component before this change.
    tamb::setTag(t.base, kOverlayTag, imageToBmpBytes(drawn));
    if (c->layout.records[std::size_t(index)].fromRecTags(t))
        refreshEditedCabinet(c);
}

void MainWindow::deleteOverlay()
{
    Cabinet* c = editCabinet();
    const std::vector<int> targets = c->editTargets();
    tamb::RecTags t;
    if (targets.empty() || !decodeAt(*c, targets.front(), t))
        return;
    // Only the overlay tag goes; the component's other tags are written back as they were decoded.
    tamb::removeTag(t.base, kOverlayTag);
    (void)c->layout.records[std::size_t(targets.front())].fromRecTags(t);
    refreshEditedCabinet(c);
}

void MainWindow::deleteAllOverlays()
{
    Cabinet* c = editCabinet();
    int removed = 0;
    for (tamb::LayoutRecord& r : c->layout.records) {
        tamb::RecTags t;
        // Records that don't decode or have no overlay are passed over without being encoded
        // again.
        if (!r.decode(t) || !tamb::findTag(t.base, kOverlayTag))
            continue;
        tamb::removeTag(t.base, kOverlayTag);
        if (r.fromRecTags(t))
            ++removed;
    }
    refreshKeepingSelection(c);
    if (removed > 0)
        markEdited(c);
}

// ---- blocks

void MainWindow::createBlock()
{
    Cabinet* c = editCabinet();
    if (c->selection.empty())
        return;
    // Encoding comes before any change to the layout, so a failure leaves the records and the
    // selection as they were.
    std::optional<tamb::LayoutRecord> made = tamb::encodeRecord(ownerRecord(*c, kBlock, c->selectionRect()));
    if (!made)
        return;
    c->layout.records.push_back(std::move(*made));
    // The owner must already be appended, because its members are filed under its index, and the
    // selection may be cleared only after it has been handed over.
    c->addGroupMembers(int(c->layout.records.size()) - 1, c->selection);
    c->selection.clear();
    c->picked = false;
    refreshCabinetAfterEdit(c, -1, true);
}

// Removes the Block's own record and leaves the components it gathered in the layout. It acts only
// while nothing is selected.
void MainWindow::unBlock()
{
    Cabinet* c = editCabinet();
    if (!c->selection.empty())
        return;
    // A picked component takes precedence; otherwise the one under the pointer is used. The type
    // test below turns away anything that isn't a Block.
    const int target = c->picked && c->pickKind == 9 && c->pickNumber >= 0 ? c->pickNumber : c->hoverIndex;
    if (target < 0 || std::size_t(target) >= c->layout.records.size() ||
        c->layout.records[std::size_t(target)].type != std::uint32_t(kBlock))
        return;
    // Erasing moves every later record down by one, so the pick, which is an index, can't be kept.
    c->layout.records.erase(c->layout.records.begin() + target);
    c->picked = false;
    refreshCabinetAfterEdit(c, -1, true);
}

// ---- borders

void MainWindow::createBorder(int kind)
{
    Cabinet* c = editCabinet();
    if (c->selection.empty())
        return;
    const QRect s = c->selectionRect();
    // The frame lies one pixel outside the selection on each side: a selection at 10,10 sized
    // 50x20 gives a border at 9,9 sized 52x22.
    const QRect outer(s.x() - 1, s.y() - 1, s.width() + 2, s.height() + 2);
    // Checked before the picture is built, since its size is the border's full outer size.
    if (!designerCanvasFits(outer.width(), outer.height()))
        return;
    std::vector<QRect> members;
    for (int index : c->selection)
        members.push_back(c->componentRect(index));
    tamb::RecTags t = ownerRecord(*c, kBorder, outer);
    const QRect inner = borderInnerRect(outer, members);
    // Kind 1 is stored as the absence of tag 4; other kinds are stored as their number.
    if (kind == 1)
        tamb::removeTag(t.typeTags, 4);
    else
        tamb::setTagInt(t.typeTags, 4, kind);
    // The frame's inside stays see-through, so the picture keeps its alpha.
    tamb::setTag(t.typeTags, 3,
                 imageToBmp32Bytes(
                     borderImage(outer.width(), outer.height(), kind, 1, 0xFF000000u, 0xFF000000u, inner)));
    // Both rectangles are relative to the border's picture, not the layout: tag 6 is the whole
    // picture, tag 7 the open area inside.
    tamb::setTag(t.typeTags, 6, rectBytes(QRect(0, 0, outer.width(), outer.height())));
    tamb::setTag(t.typeTags, 7, rectBytes(inner));
    tamb::setTagByte(t.base, 10, 0);
    tamb::setTagByte(t.base, 11, 0);
    std::optional<tamb::LayoutRecord> made = tamb::encodeRecord(t);
    if (!made)
        return;
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    records.push_back(std::move(*made));
    // The new border needs its id before the next line, because its group is filed by id rather
    // than by index. Member ids are read further down for the same reason.
    Cabinet::assignComponentIds(records);
    std::vector<std::uint32_t>& group = c->borderGroups[records.back().id];
    for (int index : c->selection) {
        // The last record is the border itself, so the bound is one short of the size and the
        // border can't become its own member.
        if (index < 0 || std::size_t(index) >= records.size() - 1)
            continue;
        tamb::LayoutRecord& member = records[std::size_t(index)];
        // A component already inside a border isn't added to this one, although its rectangle has
        // still helped to shape the frame.
        if (member.inBorder)
            continue;
        member.inBorder = 1;
        group.push_back(member.id);
    }
    c->selection.clear();
    c->picked = false;
    refreshCabinetAfterEdit(c, -1, true);
    markEdited(c);
}

void MainWindow::deleteAllBorders()
{
    Cabinet* c = editCabinet();
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    const std::size_t before = records.size();
    // Erasing shifts the indexes of the remaining records, which is why the selection and the pick
    // are dropped afterwards.
    std::erase_if(records, [](const tamb::LayoutRecord& r) { return r.type == std::uint32_t(kBorder); });
    const bool removed = records.size() != before;
    c->selection.clear();
    c->picked = false;
    refreshCabinetAfterEdit(c, -1, true);
    // Borders, unlike Blocks, are stored: losing them is an edit closing must ask about.
    if (removed)
        markEdited(c);
}

// ---- picture housekeeping

void MainWindow::deleteUnusedBitmaps()
{
    Cabinet* c = editCabinet();
    int count = 0;
    // Counts pictures, not lamps, and only those really present, so emptying a slot that is
    // already empty adds nothing.
    auto drop = [&count](tamb::RecTags& t, int slot) {
        if (tamb::image(t, slot).isNull())
            return;
        tamb::setImage(t, slot, QImage(), true);
        ++count;
    };
    for (tamb::LayoutRecord& r : c->layout.records) {
        tamb::RecTags t;
        if (r.type != std::uint32_t(kLamp) || !r.decode(t) || t.type != kLamp)
            continue;
        // A blended lamp gives up picture 1, whatever its lamp slots hold.
        if (typeFlag(t, kTagBlend))
            drop(t, 1);
        const std::vector<int> slots = t.lampSlots(12);
        for (int lampSlot = 1; lampSlot <= 8; ++lampSlot) {
            // A negative entry means no lamp is assigned, so both pictures of that slot go. For
            // lamp slot 3 these are pictures 4 and 19.
            if (slots[std::size_t(lampSlot - 1)] >= 0)
                continue;
            drop(t, lampSlot + 1);
            drop(t, lampSlot + 16);
        }
        (void)r.fromRecTags(t);
    }
    refreshKeepingSelection(c);
    if (count > 0)
        markEdited(c);
    layoutBox(*this, QMessageBox::Information, QStringLiteral("Delete Unused Bitmaps"),
              QStringLiteral("%1 Bitmap(s) Deleted").arg(count), QMessageBox::Ok, QMessageBox::Ok);
}

// Trims the transparent margin from lamps that are graphic and transparent but not blended.
// Picture 1 alone decides the new box; the position moves by the amount cut off, so the visible
// pixels stay put on the layout.
void MainWindow::optimiseLampSizes()
{
    Cabinet* c = editCabinet();
    int count = 0;
    for (tamb::LayoutRecord& r : c->layout.records) {
        tamb::RecTags t;
        if (r.type != std::uint32_t(kLamp) || !r.decode(t) || t.type != kLamp || !typeFlag(t, kTagGraphic) ||
            !typeFlag(t, kTagTransparent) || typeFlag(t, kTagBlend))
            continue;
        const QImage off = argbOf(tamb::image(t, 1));
        if (off.isNull())
            continue;
        // Starts as an inverted box, so the first visible pixel sets all four sides and right
        // stays -1 if there is none.
        int left = off.width(), top = off.height(), right = -1, bottom = -1;
        for (int y = 0; y < off.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(off.constScanLine(y));
            // The comparison holds for any alpha of at least 1, so even the faintest pixel counts
            // as visible.
            for (int x = 0; x < off.width(); ++x)
                if (line[x] >= 0x01000000u) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        }
        // A wholly transparent picture has no box to shrink to, so the lamp keeps its size.
        if (right < 0)
            continue;
        const QRect cut(left, top, right - left + 1, bottom - top + 1);
        if (cut == off.rect())
            continue;
        // If the visible pixels span columns 5 to 24 and rows 3 to 12, the cut is 5,3 20x10: the
        // lamp moves by 5 and 3 and becomes 20 wide and 10 high.
        tamb::setTagInt(t.base, 1, tamb::tagInt(t.base, 1, 0) + cut.x());
        tamb::setTagInt(t.base, 2, tamb::tagInt(t.base, 2, 0) + cut.y());
        tamb::setTagInt(t.base, 4, cut.width());
        tamb::setTagInt(t.base, 3, cut.height());
        tamb::removeTag(t.base, 8);
        tamb::setImage(t, 1, off.copy(cut), true);
        // The other pictures are cut with the same rectangle to stay aligned with picture 1; what
        // they hold outside it is dropped.
        for (int slot = 2; slot <= 13; ++slot) {
            const QImage on = argbOf(tamb::image(t, slot));
            if (on.isNull())
                continue;
            QImage canvas(cut.size(), QImage::Format_ARGB32);
            // A new QImage has undefined pixels, and a picture smaller than the cut doesn't cover
            // the canvas, so the rest must be cleared to transparent.
            canvas.fill(0);
            {
                // The inner scope ends the painter before the canvas is stored. Source mode copies
                // the pixels with their alpha instead of blending them.
                QPainter p(&canvas);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(QPoint(0, 0), on, cut);
            }
            tamb::setImage(t, slot, canvas, true);
        }
        if (r.fromRecTags(t))
            ++count;
    }
    refreshKeepingSelection(c);
    if (count > 0)
        markEdited(c);
    layoutBox(*this, QMessageBox::Information, QStringLiteral("Optimise lamp sizes"),
              QStringLiteral("%1 Lamp(s) Shrunk").arg(count), QMessageBox::Ok, QMessageBox::Ok);
}

// Switches the setting on for each reel and disc reel where it is zero or missing; other values
// are kept.
void MainWindow::setReelBounce()
{
    Cabinet* c = editCabinet();
    bool changed = false;
    for (tamb::LayoutRecord& r : c->layout.records) {
        tamb::RecTags t;
        if ((r.type != std::uint32_t(kReel) && r.type != std::uint32_t(kDiscReel)) || !r.decode(t))
            continue;
        // The two reel types keep this setting under different tags.
        const int tag = t.type == kReel ? 21 : 153;
        if (tamb::tagInt(t.typeTags, tag, 0) != 0)
            continue;
        tamb::setTagInt(t.typeTags, tag, 1);
        changed |= r.fromRecTags(t);
    }
    refreshKeepingSelection(c);
    if (changed)
        markEdited(c);
}

// ---- the layout as a whole

void MainWindow::toggleBackgroundVisible()
{
    // Only a flag of the view changes, so a repaint is enough and the layout isn't marked as
    // edited.
    Cabinet* c = editCabinet();
    c->backgroundHidden = !c->backgroundHidden;
    c->update();
}

void MainWindow::unpublishLayout()
{
    Cabinet* c = mainCabinet;
    // Either of the two low bits of header 150 marks the layout as published; with neither set
    // there is nothing to undo.
    if (!c || (c->layout.headerInt(150, 0) & 3) == 0)
        return;
    if (layoutBox(*this, QMessageBox::Warning, QStringLiteral("Warning"),
                  QStringLiteral("UnPublish Layout, Are you Sure?"), QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::No) != QMessageBox::Yes)
        return;
    // Clears the whole header value, not just the two bits tested above.
    c->layout.setHeaderInt(150, 0);
    if (QAction* a = formAction(QStringLiteral("ClearPublished1")))
        a->setEnabled(false);
    if (QAction* a = formAction(QStringLiteral("PublishLayout"))) {
        a->setEnabled(true);
        a->setChecked(false);
    }
    if (QAction* a = formAction(QStringLiteral("LampImageEditor1")))
        a->setEnabled(true);
    markEdited(c);
}

void MainWindow::openStarterLayout()
{
    // A result of 2 from the question calls the command off before anything is replaced.
    if (!mainCabinet || confirmLeaveGame(false) == 2)
        return;
    // The current size must be read before newLayout replaces the layout; 1024x768 stands in for a
    // width or height that isn't positive.
    const int width = mainCabinet->layout.width > 0 ? mainCabinet->layout.width : 1024;
    const int height = mainCabinet->layout.height > 0 ? mainCabinet->layout.height : 768;
    // The blank layout comes first, so it is what remains when the starter file doesn't exist.
    mainCabinet->newLayout(width, height);
    const QString path = programFolderPath() + QLatin1String("/DefaultLayouts/StarterLayout.kpw");
    if (QFileInfo::exists(path)) {
        if (!mainCabinet->loadLayoutFile(path.toStdString()))
            showStatus(QStringLiteral("The starter layout %1 could not be read").arg(path), 6000);
        // A save must ask for a name of its own rather than overwrite the program's starter.
        mainCabinet->layoutPath.clear();
    }
    // Cleared last, so that the fresh layout counts as unedited whatever the loading did to the
    // flag.
    layoutEdited = false;
    updateWindowTitle();
}
