// The components that do not move (pictures, frames, borders, buttons, labels and check boxes)
// drawn from renderers made once per build. Labels and check boxes are rendered over the pixels
// beneath them, so a scratch copy of the front is composed in record order while they are made.
#include "ui/cabinet/cabinet.h"

#include <QPainter>

#include <algorithm>

// Prepares pictures for the components that stay in place and paints them later from the draw
// order, with lamp states copied into the slots by a separate feed step. The build must come
// first, since painting uses most renderers without testing that they exist. Labels and check
// boxes need the pixels under them, so the build composes a scratch front and crops from it; parts
// of a crop outside the front are opaque black. Buttons and labels change their look with lamps,
// and buttons also with their switch, while the other pictures are painted as built.
Img32 cropImg32(const Img32& source, int x, int y, int w, int h)
{
    Img32 out;
    out.setSize(w, h, 0xFF000000u);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (source.contains(x + i, y + j))
                out.pixel(i, j) = source.pixel(x + i, y + j);
    return out;
}

// The slots, with their positions, must already be in place; they are only filled in here. Border
// and check box renderers are appended to their lists, which are not cleared first.
void Cabinet::buildStaticRenderers(const tamb::Layout& from)
{
    // In edit mode hidden components are treated as visible, but not for a layout without records
    // and not in picture mode.
    const bool showHidden = editMode && !from.records.empty() && !pictureMode;
    // Within the layout's side cap and the renderers' picture cap.
    auto drawableRect = [](int w, int h) {
        return drawableSize(w, h) && w <= kMaxLayoutSide && h <= kMaxLayoutSide;
    };
    for (BitmapSlot& s : bitmapSlots) {
        // A slot whose index does not point into the layout's list is skipped and stays as it was.
        if (s.listIndex < 0 || s.listIndex >= static_cast<int>(from.bitmaps.size()))
            continue;
        const tamb::LayoutBitmap& e = from.bitmaps[static_cast<std::size_t>(s.listIndex)];
        s.visible = e.common.visible || showHidden;
        s.recordIndex = e.common.recordIndex;
        // Visibility is not a condition here: a hidden picture still gets its renderer and is held
        // back when composing and drawing. Frames and buttons work the same way, whereas hidden
        // labels, borders and check boxes get none.
        if (e.common.present && drawableRect(e.width, e.height)) {
            auto d = std::make_shared<BitmapDraw>();
            if (BitmapDraw::setup(*d, e))
                s.draw = std::move(d);
        }
    }
    for (FrameSlot& s : frameSlots) {
        if (s.listIndex < 0 || s.listIndex >= static_cast<int>(from.frames.size()))
            continue;
        const tamb::LayoutFrame& e = from.frames[static_cast<std::size_t>(s.listIndex)];
        s.visible = e.common.visible || showHidden;
        s.recordIndex = e.common.recordIndex;
        if (e.common.present && drawableRect(e.width, e.height)) {
            auto d = std::make_shared<FrameDraw>();
            if (FrameDraw::setup(*d, e))
                s.draw = std::move(d);
        }
    }
    for (ButtonSlot& s : buttonSlots) {
        if (s.hotspot || s.layoutIndex < 0 || s.layoutIndex >= static_cast<int>(from.buttons.size()))
            continue;
        const tamb::LayoutButton& e = from.buttons[static_cast<std::size_t>(s.layoutIndex)];
        s.visible = e.common.visible || showHidden;
        s.recordIndex = e.common.recordIndex;
        if (e.common.present) {
            auto d = std::make_shared<ButtonDraw>();
            if (ButtonDraw::setup(*d, e))
                s.renderer = std::move(d);
        }
    }
    for (std::size_t i = 0; i < from.borders.size(); ++i) {
        const tamb::LayoutBorder& e = from.borders[i];
        // A hidden border is never added to the list, which is why drawing a border needs no
        // visibility test.
        if (!(e.common.visible || showHidden) || !drawableRect(e.width, e.height))
            continue;
        auto d = std::make_shared<BorderDraw>();
        if (BorderDraw::setup(*d, e))
            borderRenderers.push_back(
                {e.x, e.y, e.width, e.height, d, static_cast<int>(i), e.common.recordIndex});
    }

    // The key is the record index used for sorting. The index refers to a different list by kind:
    // slots for bitmaps (0), frames (1), buttons (3) and labels (4), the border renderers for 2,
    // and the layout's own check boxes for 5, whose renderers do not exist yet.
    struct Item {
        int key, kind, index;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < bitmapSlots.size(); ++i)
        if (bitmapSlots[i].draw && bitmapSlots[i].visible)
            items.push_back({bitmapSlots[i].recordIndex, 0, static_cast<int>(i)});
    for (std::size_t i = 0; i < frameSlots.size(); ++i)
        if (frameSlots[i].draw && frameSlots[i].visible)
            items.push_back({frameSlots[i].recordIndex, 1, static_cast<int>(i)});
    for (std::size_t i = 0; i < borderRenderers.size(); ++i)
        items.push_back({borderRenderers[i].recordIndex, 2, static_cast<int>(i)});
    for (std::size_t i = 0; i < buttonSlots.size(); ++i)
        if (buttonSlots[i].renderer && buttonSlots[i].visible)
            items.push_back({buttonSlots[i].recordIndex, 3, static_cast<int>(i)});
    for (std::size_t i = 0; i < labelSlots.size(); ++i) {
        LabelSlot& s = labelSlots[i];
        if (s.listIndex < 0 || s.listIndex >= static_cast<int>(from.labels.size()))
            continue;
        const tamb::LayoutLabel& e = from.labels[static_cast<std::size_t>(s.listIndex)];
        s.visible = e.common.visible || showHidden;
        s.recordIndex = e.common.recordIndex;
        if (e.common.present && s.visible)
            items.push_back({s.recordIndex, 4, static_cast<int>(i)});
    }
    for (std::size_t i = 0; i < from.checkboxes.size(); ++i) {
        const tamb::LayoutCheckbox& e = from.checkboxes[i];
        if (e.common.present && (e.common.visible || showHidden))
            items.push_back({e.common.recordIndex, 5, static_cast<int>(i)});
    }
    // Being stable, the sort keeps items with equal record indexes in the order they were added:
    // bitmaps, frames, borders, buttons, labels, check boxes.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });

    // The scratch front, only over the labels and check boxes that need the pixels beneath them
    // (a whole large layout would cost a picture of its size): the background colour or picture,
    // then every static picture in record order. (ox, oy) is its top-left in layout pixels.
    QRect need;
    // Collects the rectangle around all labels and check boxes. A label at (10,20) sized 100x30
    // and a check box at (200,40) sized 50x20 give a front of 240x40 with its origin at (10,20).
    for (const Item& it : items) {
        const auto i = static_cast<std::size_t>(it.index);
        if (it.kind == 4) {
            const auto& e = from.labels[static_cast<std::size_t>(labelSlots[i].listIndex)];
            need |= QRect(e.x, e.y, std::max(e.width, 0), std::max(e.height, 0));
        } else if (it.kind == 5) {
            const auto& e = from.checkboxes[i];
            need |= QRect(e.x, e.y, std::max(e.width, 0), std::max(e.height, 0));
        }
    }
    // Cutting to the layout bounds the scratch picture's size whatever positions the records hold.
    need &=
        QRect(0, 0, std::clamp(layoutWidth, 1, kMaxLayoutSide), std::clamp(layoutHeight, 1, kMaxLayoutSide));
    const int ox = need.x(), oy = need.y();
    Img32 front;
    if (drawableSize(need.width(), need.height())) {
        const std::uint32_t fill =
            from.hasBackgroundPicture ? from.fillColour : static_cast<std::uint32_t>(from.backgroundColour);
        // The low 24 bits give the colour and the alpha is forced to opaque, so labels are
        // rendered over solid pixels.
        front.setSize(need.width(), need.height(), 0xFF000000u | (fill & 0xFFFFFFu));
        if (from.hasBackgroundPicture) {
            const Img32 picture = Img32::fromBmp(from.backgroundPicture);
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    // Moves a background pixel to its layout place and then into the front: column
                    // 0 with offset 30 and ox 10 goes to column 20. Pixels outside the front are
                    // dropped.
                    const int tx = x + from.backgroundOffsetX - ox, ty = y + from.backgroundOffsetY - oy;
                    if (front.contains(tx, ty))
                        front.pixel(tx, ty) = picture.pixel(x, y) | 0xFF000000u;
                }
        }
    }
    // Takes layout coordinates and shifts them to the front's origin. If no front was made, this
    // does nothing and the loop below only builds renderers.
    auto compose = [&front, ox, oy](const Img32& img, int x, int y) {
        if (!img.isEmpty() && !front.isEmpty())
            front.drawOver(x - ox, y - oy, img, 0, 0, img.width, img.height);
    };
    // The order matters: a label or check box is cropped from the front as it stands at its turn,
    // so it sees the components with lower record indexes and not those drawn above it.
    for (const Item& it : items) {
        const auto i = static_cast<std::size_t>(it.index);
        switch (it.kind) {
        case 0: compose(bitmapSlots[i].draw->image, bitmapSlots[i].x, bitmapSlots[i].y); break;
        case 1: compose(frameSlots[i].draw->image, frameSlots[i].x, frameSlots[i].y); break;
        case 2: compose(borderRenderers[i].draw->image, borderRenderers[i].x, borderRenderers[i].y); break;
        case 3: compose(buttonSlots[i].renderer->output, buttonSlots[i].x, buttonSlots[i].y); break;
        case 4: {
            LabelSlot& s = labelSlots[i];
            const tamb::LayoutLabel& e = from.labels[static_cast<std::size_t>(s.listIndex)];
            if (!drawableRect(e.width, e.height))
                break;
            // The crop is taken before the label itself is composed, otherwise the label would be
            // rendered over its own picture.
            const Img32 beneath = cropImg32(front, e.x - ox, e.y - oy, e.width, e.height);
            auto d = std::make_shared<LabelDraw>();
            if (LabelDraw::setup(*d, e, &beneath)) {
                // The lit picture goes into the front whatever the lamp's state, so components
                // above this label are rendered over its lit look and are not rendered again when
                // the lamp changes.
                compose(d->litImage, e.x, e.y);
                s.draw = std::move(d);
            }
            break;
        }
        default: {
            const tamb::LayoutCheckbox& e = from.checkboxes[i];
            if (!drawableRect(e.width, e.height))
                break;
            const Img32 beneath = cropImg32(front, e.x - ox, e.y - oy, e.width, e.height);
            auto d = std::make_shared<CheckboxDraw>();
            if (CheckboxDraw::setup(*d, e, &beneath)) {
                compose(d->image, e.x, e.y);
                // Only successful check boxes are added, so positions in this list can differ from
                // those in the layout. If the second of three fails, renderers 0 and 1 carry
                // layout indexes 0 and 2.
                checkboxRenderers.push_back(
                    {e.x, e.y, e.width, e.height, d, static_cast<int>(i), e.common.recordIndex});
            }
            break;
        }
        }
    }
}

// The entry's index is read according to its kind and, except for blocks, is not checked against
// the list size. Bitmap, frame and label entries must point at slots that have a renderer, because
// it is used without a null test; buttons are tested in drawButtonRenderer.
void Cabinet::drawStaticEntry(QPainter& p, const DrawOrderEntry& d)
{
    const auto i = static_cast<std::size_t>(d.index);
    switch (d.kind) {
    case kDrawBitmap: {
        const BitmapSlot& s = bitmapSlots[i];
        if (s.visible && onLayout(s.x, s.y, s.w, s.h) && !s.draw->image.isEmpty())
            drawImg32(p, s.draw->image, s.x, s.y, s.w, s.h, !s.draw->transparent);
        break;
    }
    case kDrawFrame: {
        const FrameSlot& s = frameSlots[i];
        if (s.visible && onLayout(s.x, s.y, s.w, s.h) && !s.draw->image.isEmpty())
            drawImg32(p, s.draw->image, s.x, s.y, s.w, s.h, false);
        break;
    }
    case kDrawBorder: {
        const auto& s = borderRenderers[i];
        if (onLayout(s.x, s.y, s.w, s.h) && !s.draw->image.isEmpty())
            drawImg32(p, s.draw->image, s.x, s.y, s.w, s.h, false);
        break;
    }
    case kDrawButton: drawButtonRenderer(p, buttonSlots[i]); break;
    case kDrawLabel: {
        LabelSlot& s = labelSlots[i];
        if (!s.visible || !onLayout(s.x, s.y, s.w, s.h))
            break;
        LabelDraw& r = *s.draw;
        // With the machine feed off the lamp is not read, so the label keeps the look it last had.
        if (r.hasLamp && r.lamp >= 0 && !machineFeedOff) {
            const int lit = lampLevel(r.lamp) > 0 ? 1 : 0;
            // The remembered state limits the renderer update to real changes, as this runs at
            // each paint.
            if (lit != s.lastLit) {
                s.lastLit = lit;
                setSlotLampFlag(r, lit != 0);
            }
        }
        // Both looks were rendered during the build, so a lamp change only selects the other
        // picture.
        const Img32& img = r.lit ? r.litImage : r.unlitImage;
        if (!img.isEmpty())
            drawImg32(p, img, s.x, s.y, s.w, s.h, false);
        break;
    }
    case kDrawCheckbox: {
        const auto& s = checkboxRenderers[i];
        if (onLayout(s.x, s.y, s.w, s.h) && !s.draw->image.isEmpty())
            drawImg32(p, s.draw->image, s.x, s.y, s.w, s.h, false);
        break;
    }
    case kDrawBlock: {
        // Blocks index the layout's records directly. A record that does not decode, has no
        // bounds, reads 0 for tag 7 or lies off the layout is not drawn.
        if (i >= layout.records.size())
            break;
        const tamb::LayoutRecord& rec = layout.records[i];
        tamb::RecTags t;
        int x = 0, y = 0, w = 0, h = 0;
        if (!rec.decode(t) || !rec.bounds(x, y, w, h) || tamb::tagInt(t.base, 7, 1) == 0 ||
            !onLayout(x, y, w, h))
            break;
        // The grey has alpha 182 of 255, about 71 percent, so what lies beneath shows through.
        // Saving and restoring the painter keeps the composition mode from reaching later entries.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(QRect(x, y, w, h), QColor(215, 215, 215, 182));
        p.restore();
        break;
    }
    default: break;
    }
}

// Copies the present lamp states into the slots and passes changes on to the button renderers.
// Label lamps are not handled here; they are read while the label is drawn.
void Cabinet::feedDrawnLamps()
{
    for (FancyReelEntry& e : fancyReels)
        feedFancyReelLamps(e);
    auto feed = [this](auto& slot) {
        slot.shownLit = lampOn(slot.number) ? 1 : 0;
        // An unlit lamp is stored with level 0 without asking for its level, so the two stored
        // values cannot contradict each other.
        slot.shownLevel = slot.shownLit ? lampLevel(slot.number) : 0;
    };
    for (LampSlot& l : lampSlots)
        feed(l);
    for (PictureLampSlot& l : pictureLampSlots)
        feed(l);
    for (ReelSlot& s : reelSlots)
        for (std::size_t j = 0; j < 3; ++j)
            s.rowLit[j] = s.rowLamps[j] >= 0 && lampOn(s.rowLamps[j]) ? 1 : 0;
    for (ButtonSlot& b : buttonSlots) {
        b.lampLit = b.lamp >= 0 && lampOn(b.lamp) ? 1 : 0;
        // The slot's own lamp flag is already stored at this point, so buttons without a renderer
        // or with option15 set still have it; only the renderer update is skipped.
        if (!b.renderer || b.renderer->option15)
            continue;
        ButtonDraw& r = *b.renderer;
        const int lamps[2] = {r.lamp1, r.lamp2};
        for (int k = 0; k < 2; ++k) {
            if (lamps[k] < 0)
                continue;
            const int level = lampLevel(lamps[k]), lit = level > 0 ? 1 : 0;
            // The cache holds pairs of lit flag and level: entries 0 and 1 for the first lamp, 2
            // and 3 for the second. Both are compared because a level going from 40 to 90 leaves
            // the flag at 1 but still has to reach the renderer.
            auto& storedLit = b.lampStateCache[static_cast<std::size_t>(2 * k)];
            auto& storedLevel = b.lampStateCache[static_cast<std::size_t>(2 * k + 1)];
            if (lit != storedLit || level != storedLevel) {
                storedLit = lit;
                storedLevel = level;
                r.setLamp(k, lit != 0, static_cast<std::uint8_t>(level));
            }
        }
    }
}

void Cabinet::drawButtonRenderer(QPainter& p, ButtonSlot& b)
{
    if (!b.renderer || !b.visible || !onLayout(b.x, b.y, b.width, b.height))
        return;
    ButtonDraw& r = *b.renderer;
    // The switch state is passed on at each draw, before the output is read, so the picture is
    // chosen after the renderer knows whether the button is held.
    r.setDown(isSwitchHeld(b.switchNumber));
    if (!r.output.isEmpty())
        drawImg32(p, r.output, b.x, b.y, b.width, b.height, false);
}
