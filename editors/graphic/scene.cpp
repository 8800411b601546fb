/*
 * Keeps one composite bitmap in step with a stack of components. A component first draws its
 * sources into its own bitmap with render, then has the scene redraw its rectangle, which merges
 * the bitmaps as they stand; so render has to come before recomposing. The scene's autoCompose
 * flag silences that redraw while a component is resized or the lower components are drawn
 * elsewhere. A layer's picture passes from editable, through the stretched display copy, to bitmap
 * and on to the composite.
 */
#include "editors/graphic/scene.h"

#include "render/syscolours.h"

#include <algorithm>

namespace grapheditor {

void skipKeyColour(std::uint32_t src, std::uint32_t& dst, std::uint32_t)
{
    // The comparison takes in the alpha: 0xFFC9B1D3 is skipped, but 0x00C9B1D3 is an ordinary
    // pixel and is written.
    if (src != kKeyColour)
        dst = src;
}

devtool::Bmp32 keyedBitmap(int w, int h)
{
    devtool::Bmp32 b;
    b.setSize(w, h);
    b.drawMode = 2;
    b.pixelFn = skipKeyColour;
    return b;
}

GScene::GScene()
{
    composite.drawMode = 1;
    composite.stretchFilter = 0;
}

void GScene::invalidate(const devtool::Rect& r)
{
    if (!autoCompose)
        return;
    const devtool::Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, composite.width),
                          std::min(r.bottom, composite.height)};
    if (c.isEmpty())
        return;
    // The composite is not cleared first, so old pixels vanish only where a visible component
    // overwrites them.
    for (const GComp* comp : components) {
        if (!comp->visible)
            continue;
        const devtool::Rect cr = comp->rect();
        const devtool::Rect o{std::max(c.left, cr.left), std::max(c.top, cr.top), std::min(c.right, cr.right),
                              std::min(c.bottom, cr.bottom)};
        if (o.isEmpty())
            continue;
        // The target is in document pixels and the source in the component's own: with x = 5, an
        // overlap of columns 7 to 9 reads columns 2 to 4.
        devtool::drawTo(comp->bitmap, composite, o,
                        {o.left - comp->x, o.top - comp->y, o.right - comp->x, o.bottom - comp->y});
    }
    if (changed)
        changed();
}

void GScene::composeBelow(const GComp* upTo, devtool::Bmp32& out)
{
    autoCompose = false;
    const devtool::Rect ur = upTo->rect();
    for (GComp* comp : components) {
        if (comp == upTo)
            break;
        if (!comp->visible)
            continue;
        const devtool::Rect cr = comp->rect();
        const devtool::Rect o{std::max(ur.left, cr.left), std::max(ur.top, cr.top),
                              std::min(ur.right, cr.right), std::min(ur.bottom, cr.bottom)};
        if (o.isEmpty())
            continue;
        // A component that leaves render empty, as ShapeComp does, would come out blank here, so a
        // shape must not lie below upTo.
        comp->bitmap.fill(0);
        comp->render();
        devtool::drawTo(comp->bitmap, out,
                        {o.left - ur.left, o.top - ur.top, o.right - ur.left, o.bottom - ur.top},
                        {o.left - comp->x, o.top - comp->y, o.right - comp->x, o.bottom - comp->y});
    }
    autoCompose = true;
}

void GScene::setDocumentSize(int w, int h)
{
    if (w == width && h == height)
        return;
    width = w;
    height = h;
    // No component is drawn into the resized composite here; a caller that wants its picture there
    // has to invalidate afterwards.
    composite.setSize(w, h);
    if (changed)
        changed();
}

GComp::GComp(GScene* s, std::int32_t k) : scene(s), kind(k)
{
    bitmap.drawMode = 1;
    bitmap.stretchFilter = 2;
    if (scene)
        scene->components.push_back(this);
}

GComp::~GComp()
{
    if (!scene)
        return;
    // Leaves the list before the redraw, or the dying component would be painted once more.
    std::erase(scene->components, this);
    scene->invalidate(rect());
}

void GComp::recomposeRect() const
{
    if (scene)
        scene->invalidate(rect());
}

void GComp::setGeometry(int nx, int ny, int w, int h)
{
    const devtool::Rect old = rect();
    x = nx;
    y = ny;
    if (w != width || h != height) {
        width = std::max(w, 0);
        height = std::max(h, 0);
        bitmap.setSize(width, height);
        // LayerComp::onResized recomposes while the bitmap is unfinished, so that is muted; the
        // former value is put back because the flag may already be off.
        const bool was = scene ? scene->autoCompose : true;
        if (scene)
            scene->autoCompose = false;
        onResized();
        render();
        if (scene)
            scene->autoCompose = was;
    }
    if (scene) {
        scene->invalidate(old);
        scene->invalidate(rect());
    }
}

void GComp::refresh()
{
    render();
    if (visible)
        recomposeRect();
}

BgComp::BgComp(GScene* s) : GComp(s, Background), backColour(vclColourToArgb(kClBtnFace))
{
    bitmap.drawMode = 0;
    bitmap.stretchFilter = 0;
}

void BgComp::render()
{
    bitmap.fill(backColour);
    if (!image.isEmpty())
        image.drawAt(bitmap, 0, 0);
}

void BgComp::setKeyed(bool keyed)
{
    image.drawMode = 0;
    if (keyed) {
        backColour &= 0x00FFFFFFu;
        // Undoes an earlier keying, or pixels cleared for a former key colour would stay
        // transparent.
        for (std::uint32_t& p : image.pixels)
            p |= 0xFF000000u;
        // An empty image has no bottom-left pixel to take the key from.
        if (!image.isEmpty()) {
            // With 0xFFC0C0C0 at the bottom left, the key is 0xC0C0C0 and pixels of that colour
            // become 0x00C0C0C0.
            const std::uint32_t key = image.pixel(0, image.height - 1) & 0x00FFFFFFu;
            for (std::uint32_t& p : image.pixels)
                if ((p & 0x00FFFFFFu) == key)
                    p &= 0x00FFFFFFu;
        }
    } else {
        backColour |= 0xFF000000u;
        for (std::uint32_t& p : image.pixels)
            p |= 0xFF000000u;
    }
    render();
    recomposeRect();
}

LayerComp::LayerComp(GScene* s, int w, int h) : GComp(s, Layer)
{
    width = std::max(w, 0);
    height = std::max(h, 0);
    bitmap.setSize(width, height);
    bitmap.combineMode = 1;
    display.drawMode = 0;
    display.combineMode = 1;
    display.setSize(width, height);
    display.fill(0xFFFFFFFFu);
    editable.setSize(width, height);
    editable.fill(0xFFFFFFFFu);
}

void LayerComp::render()
{
    bitmap.fill(0);
    devtool::drawTo(display, bitmap, {0, 0, bitmap.width, bitmap.height},
                    {0, 0, display.width, display.height});
}

void LayerComp::onResized()
{
    // editable keeps its own size, so each resize stretches from the full picture, not from an
    // earlier stretched copy.
    recompose();
    bitmap.fill(0);
}

void LayerComp::applyDrawModes()
{
    const std::int32_t m = blend != 0 ? 1 : 0;
    display.drawMode = m;
    bitmap.drawMode = m;
    editable.drawMode = m;
}

void LayerComp::recompose()
{
    display.setSize(width, height);
    editable.stretchFilter = stretchFilter;
    devtool::drawTo(editable, display, {0, 0, display.width, display.height},
                    {0, 0, editable.width, editable.height});
    applyDrawModes();
    render();
    if (visible)
        recomposeRect();
}

void LayerComp::setBlend(std::int32_t flag)
{
    blend = flag;
    applyDrawModes();
    render();
    recomposeRect();
}

void LayerComp::setImage(const devtool::Bmp32& picture)
{
    editable.assign(picture);
    recompose();
}

ShapeComp::ShapeComp(GScene* s) : GComp(s, Shape)
{
    // Covers the whole document from (0, 0), so that track can use document pixels as bitmap
    // coordinates until finish shrinks it.
    width = s ? s->width : 0;
    height = s ? s->height : 0;
    bitmap = keyedBitmap(width, height);
    bitmap.stretchFilter = 2;
    bitmap.fill(kKeyColour);
    stroke = keyedBitmap(width, height);
    stroke.fill(kKeyColour);
}

void ShapeComp::onResized()
{
    bitmap.fill(kKeyColour);
}

} // namespace grapheditor
