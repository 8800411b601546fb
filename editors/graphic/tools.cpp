// What the mouse does on the graphic editor's picture: the tools of the tool buttons, the shape
// that shows a figure or selection while it is made, and the selection menu.
#include "editors/graphic/grapheditorimpl.h"

#include "forms/form.h"
#include "forms/imgview.h"

#include <QAbstractButton>
#include <QMenu>

using namespace grapheditor;

namespace {

// The selection menu's Cut on a lasso: every pixel inside the lasso becomes transparent black.
void cutInsideLasso(std::uint32_t src, std::uint32_t& dst, std::uint32_t)
{
    // Key-coloured mask pixels lie outside the lasso and leave the layer's pixel as it is. The
    // mask's other colours do not matter.
    if (src != kKeyColour)
        dst = 0x00000000u;
}

} // namespace

// The result can lie outside the document, so callers must check the range. Without a view the
// position is passed through unchanged.
QPoint GraphicEditor::Impl::toDocument(QPoint viewPos) const
{
    return view ? view->controlToBitmap(viewPos) : viewPos;
}

// The drawing colour supplies red, green and blue, and the slider replaces the alpha. Black at
// slider value 0x80 gives 0x80000000.
std::uint32_t GraphicEditor::Impl::pressColour() const
{
    const auto alpha =
        static_cast<std::uint32_t>(sliderValue(QStringLiteral("PerColourTransparency")) & 0xFF);
    return (devtool::vclToArgb(drawColour) & 0x00FFFFFFu) | alpha << 24;
}

// Takes document coordinates. The far edges are exclusive: a layer at 0 with width 10 covers 0 to
// 9.
bool GraphicEditor::Impl::hitsEditable(int x, int y) const
{
    const auto inside = [x, y](const GComp& c) {
        return x >= c.x && y >= c.y && x < c.x + c.width && y < c.y + c.height;
    };
    // The shape is tested as well as the layers, so a selection that was dragged off every layer
    // can still be grabbed.
    if (shape && inside(*shape))
        return true;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const GComp* c = (*it)->comp;
        if (c && c->kind == GComp::Layer && c->visible && inside(*c))
            return true;
    }
    return false;
}

void GraphicEditor::Impl::onMousePress(Qt::MouseButton button, QPoint viewPos)
{
    const QPoint p = toDocument(viewPos);
    const bool inDocument = p.x() >= 0 && p.y() >= 0 && p.x() < scene.width && p.y() < scene.height;
    // This has to be settled before onPress, which reads it and ignores presses that hit nothing
    // editable.
    if (inDocument && (button == Qt::LeftButton || button == Qt::RightButton))
        pressOnEditable = hitsEditable(p.x(), p.y());
    if (button == Qt::RightButton) {
        // The shape's hit test wants the view position, not the document point. A right press
        // therefore opens the menu on a selection and pans everywhere else.
        if (shapeIsSelection() && shape->hit(viewPos.x(), viewPos.y())) {
            if (QMenu* menu = form ? form->findMenu(QStringLiteral("ShapeMenu")) : nullptr)
                menu->popup(view ? view->mapToGlobal(viewPos) : viewPos);
        } else {
            startPan(viewPos);
        }
    }
    onPress(button, viewPos);
}

void GraphicEditor::Impl::onPress(Qt::MouseButton button, QPoint viewPos)
{
    if (!pressOnEditable || button != Qt::LeftButton || !current)
        return;
    // Set before any shape is begun, because beginShape passes it on to the first track call.
    buttonHeld = true;
    const std::uint32_t colour = pressColour();
    const QPoint p = toDocument(viewPos);
    if (p.x() < 0 || p.y() < 0 || p.x() >= scene.width || p.y() >= scene.height)
        return;
    pressPoint = p;
    devtool::Bmp32* e = editableOf(current);
    const QPoint origin(current->comp->x, current->comp->y);
    // Mode 9 is left out so that the dropper can pick a colour without dropping the selection.
    if (shape && toolMode != 9 && shapeIsSelection()) {
        if (shape->hit(viewPos.x(), viewPos.y())) {
            // This starts dragging the existing selection. The return keeps the same press from
            // also starting a tool.
            shape->finish(true, p.x(), p.y());
            return;
        }
        // A moved selection is written to the layer before it goes, and setting the mode to 0
        // makes the switch below do nothing. One that was not moved is just dropped, and the press
        // then goes on to the active tool.
        if (shape->moved && e && shape->selection) {
            setButtonChecked(shape->mode == 10 ? QStringLiteral("Select") : QStringLiteral("Lasso"), false);
            toolMode = 0;
            // Scene coordinates minus the layer's origin give positions in the layer's bitmap: a
            // shape at 12 on a layer at 5 is drawn at 7.
            shape->selection->drawAt(*e, shape->x - origin.x(), shape->y - origin.y());
            // Later adjustments start from the picture with the selection in it.
            bake();
        }
        shape.reset();
        setControlEnabled(QStringLiteral("SaveSelection"), false);
    }
    auto* eraseButton = qobject_cast<QAbstractButton*>(form ? form->find(QStringLiteral("Erase")) : nullptr);
    const devtool::Bmp32* erase =
        eraseButton && eraseButton->isChecked() && eraseAvailable ? &eraseSource : nullptr;
    const QPoint at = p - origin;
    // Tool modes and shape modes are numbered separately. Tools 1 to 6 keep their number, but
    // tools 7 and 8 make selection shapes 10 and 11, while tool modes 10 and 11 are the two fills.
    switch (toolMode) {
    case 1:
        beginShape(1, colour, erase);
        applyRule();
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: beginShape(toolMode, colour, erase); break;
    case 7: beginShape(10, colour, nullptr); break;
    case 8:
        beginShape(11, 0xFFFFFFFFu, nullptr);
        applyRule();
        break;
    case 9:
        if (e && e->contains(at.x(), at.y()))
            setDrawColour(e->pixel(at.x(), at.y()));
        // The switch to Draw happens even if the point was off the current layer and no colour was
        // taken.
        setButtonChecked(QStringLiteral("Dropper"), false);
        setButtonChecked(QStringLiteral("Draw"), true);
        toolMode = 1;
        break;
    case 10:
    case 11:
        // The check must come before the pixel is read below, because the press may have hit
        // another layer or the shape.
        if (!e || !e->contains(at.x(), at.y()))
            break;
        // Mode 10 replaces the connected area that has the pressed pixel's colour. Mode 11 ignores
        // that colour and runs until it meets the fill colour.
        if (toolMode == 10)
            e->floodFill(at.x(), at.y(), colour, e->pixel(at.x(), at.y()));
        else
            boundaryFill(*e, at.x(), at.y(), colour);
        // A slider moved after the fill adjusts the filled picture.
        bake();
        break;
    default: break;
    }
}

void GraphicEditor::Impl::beginShape(int mode, std::uint32_t colour, const devtool::Bmp32* erase)
{
    // Dropping the old shape first ends it before the new one is constructed. Assignment alone
    // would have both alive in the scene for a moment.
    shape.reset();
    shape = std::make_unique<ShapeComp>(&scene);
    shape->eraseSource = erase;
    // The guarded pointer turns null when the view is destroyed, so the mapper then returns its
    // input instead of using a dead widget.
    QPointer<dfm::Gr32ImgView> v = view;
    shape->mapper = [v](int x, int y) { return v ? v->controlToBitmap(QPoint(x, y)) : QPoint(x, y); };
    shape->mode = mode;
    shape->colour = colour;
    shape->x0 = pressPoint.x();
    shape->y0 = pressPoint.y();
    shape->last = QPoint(65535, 65535);
    // Tracking the press point at once gives a press without any move a shape to finish.
    shape->track(pressPoint.x(), pressPoint.y(), buttonHeld);
}

void GraphicEditor::Impl::onRelease(Qt::MouseButton button, QPoint viewPos)
{
    if (!shape) {
        updateStatus();
        return;
    }
    if (button != Qt::LeftButton || !current)
        return;
    // Figures become part of the layer here. The shape's bitmap is laid out from the scene's
    // origin, so it is shifted by the layer's position alone and not by the shape's.
    if (shape->mode >= 1 && shape->mode <= 6) {
        if (devtool::Bmp32* e = editableOf(current))
            shape->bitmap.drawAt(*e, -current->comp->x, -current->comp->y);
        shape.reset();
        bake();
        updateStatus();
        return;
    }
    // A made selection that is not being dragged has nothing to finish: a release after a press
    // elsewhere would only hide its outline.
    if (!shapeIsSelection() || (shape->finished && !shape->moving))
        return;
    const QPoint p = toDocument(viewPos);
    shape->finish(false, p.x(), p.y());
    // An empty result is discarded and leaves the tool active for another try. Otherwise the tool
    // is released, so the next press works on the selection.
    if (shape->width > 0 && shape->height > 0) {
        setButtonChecked(QStringLiteral("Lasso"), false);
        setButtonChecked(QStringLiteral("Select"), false);
        toolMode = 0;
        setControlEnabled(QStringLiteral("SaveSelection"), true);
        updateStatus();
    } else {
        shape.reset();
    }
}

// Cut, fill and mask are offered while the selection is still in its original place. Without a
// shape, moved is false.
void GraphicEditor::Impl::ShapeMenuPopup()
{
    const bool moved = shape && shape->moved;
    setControlEnabled(QStringLiteral("Cut1"), !moved);
    setControlEnabled(QStringLiteral("Fill1"), !moved);
    setControlEnabled(QStringLiteral("MaskBackground1"), !moved);
    setControlEnabled(QStringLiteral("UndoMove1"), moved);
}

void GraphicEditor::Impl::Copy2Click()
{
    if (shape && shape->selection && host.copyBitmap)
        host.copyBitmap(*shape->selection);
}

void GraphicEditor::Impl::Cut1Click()
{
    devtool::Bmp32* e = editableOf(current);
    if (!shapeIsSelection() || !e)
        return;
    // The shape's place relative to the layer, used by both branches. Mode 10 clears the plain
    // rectangle, and a lasso clears through its mask so that the corners around it stay.
    const int x = shape->x - current->comp->x, y = shape->y - current->comp->y;
    if (shape->mode == 10) {
        fillRectClipped(*e, x, y, x + shape->width, y + shape->height, 0x00000000u);
    } else if (shape->mask) {
        shape->mask->pixelFn = cutInsideLasso;
        shape->mask->drawAt(*e, x, y);
    }
    bake();
}

void GraphicEditor::Impl::MaskBackground1Click()
{
    devtool::Bmp32* e = editableOf(current);
    if (!shapeIsSelection() || !e)
        return;
    // The whole layer can be overwritten first because the selection holds its own copy of the
    // pixels.
    e->fill(current->drawColour);
    // Resetting the bitmap to the key colour removes the dashed outline, which would otherwise be
    // drawn into the layer with the selection.
    shape->bitmap.fill(kKeyColour);
    if (shape->selection)
        shape->selection->drawAt(shape->bitmap, 0, 0);
    shape->bitmap.drawAt(*e, shape->x - current->comp->x, shape->y - current->comp->y);
    shape.reset();
    setControlEnabled(QStringLiteral("SaveSelection"), false);
    bake();
}

void GraphicEditor::Impl::Fill1Click()
{
    devtool::Bmp32* e = editableOf(current);
    if (!shapeIsSelection() || !shape->selection || !e)
        return;
    const std::uint32_t c = pressColour();
    // Key-coloured pixels lie outside a lasso and must stay so, or the fill would turn it into its
    // bounding rectangle.
    for (std::uint32_t& p : shape->selection->pixels)
        if (p != kKeyColour)
            p = c;
    // The outline is drawn again after the selection, as the fill would cover it. The layer gets
    // the selection directly, without the outline.
    shape->selection->drawAt(shape->bitmap, 0, 0);
    if (shape->overlay)
        shape->overlay->drawAt(shape->bitmap, 0, 0);
    shape->render();
    shape->recomposeRect();
    shape->selection->drawAt(*e, shape->x - current->comp->x, shape->y - current->comp->y);
    bake();
}

void GraphicEditor::Impl::UndoMove1Click()
{
    if (!shape)
        return;
    // The selection goes back to where its drag began. The layer needs no repair, since a move is
    // not written until the selection is dropped.
    shape->setGeometry(shape->moveStart.x(), shape->moveStart.y(), shape->width, shape->height);
    shape->render();
    shape->recomposeRect();
    shape->moved = false;
}

void GraphicEditor::Impl::UndoStretchScroll1Click()
{
    if (!shape || !shape->selection)
        return;
    // The counters go back to zero together with the pixels, so that the next stretch starts from
    // the unstretched base. The position and the moved flag are not touched.
    shape->stretchH = shape->stretchV = 0;
    shape->selectionBase.drawAt(*shape->selection, 0, 0);
    shape->redraw();
}

void GraphicEditor::Impl::Delete1Click()
{
    // The selection is dropped without being written, even if it was moved, so the layer stays as
    // it was and no undo step is made.
    shape.reset();
    setControlEnabled(QStringLiteral("SaveSelection"), false);
}
