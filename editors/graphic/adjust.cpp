// The graphic editor's operations on whole layers: the colour and transparency sliders, grey,
// scroll, stretch and resize, loading and saving pictures, and the results of the other tools.
#include "editors/colouradjust.h"
#include "editors/graphic/grapheditorimpl.h"

#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

using namespace grapheditor;

namespace {

// Direction Tags of the scroll and stretch buttons: 0 left, 1 right, 2 up, 3 down.
QPoint scrollStepOf(int direction)
{
    switch (direction) {
    case 0: return {-1, 0};
    case 1: return {1, 0};
    case 2: return {0, -1};
    case 3: return {0, 1};
    default: return {};
    }
}

int senderTag(const QObject* sender)
{
    return sender ? sender->property("Tag").toInt() : -1;
}

} // namespace

void GraphicEditor::Impl::showPercent(const char* label, const char* sliderName)
{
    setControlText(QLatin1String(label),
                   QStringLiteral("%1%").arg(sliderValue(QLatin1String(sliderName)) * 100 / 255));
}

void GraphicEditor::Impl::applyRule()
{
    if (applyAllowed && current && current->comp != background())
        setControlEnabled(QStringLiteral("Apply"), true);
}

// Brightness and contrast: a selection takes all five sliders, a layer the gains only when
// brightness moved (contrast leaves them at 255).
void GraphicEditor::Impl::adjustFromSliders(bool withGains)
{
    if (!adjustEnabled || suppress != 0)
        return;
    const int b = sliderValue(QStringLiteral("Brightness")), c = sliderValue(QStringLiteral("Contrast"));
    const int r = sliderValue(QStringLiteral("Red")), g = sliderValue(QStringLiteral("Green")),
              bl = sliderValue(QStringLiteral("Blue"));
    if (shape) {
        if (shapeIsSelection() && shape->selection) {
            devtool::adjustColours(shape->selectionBase, *shape->selection, b, c, r, g, bl);
            shape->redraw();
        }
        return;
    }
    devtool::Bmp32* e = editableOf(current);
    if (!e)
        return;
    if (withGains)
        devtool::adjustColours(current->base, *e, b, c, r, g, bl);
    else
        devtool::adjustColours(current->base, *e, b, c, 255, 255, 255);
    current->brightness = b;
    current->contrast = c;
    commit();
}

void GraphicEditor::Impl::bake()
{
    commit();
    rebaseLayer();
    pushUndo();
}

void GraphicEditor::Impl::BrightnessChange()
{
    showPercent("BrightnessValue", "Brightness");
    adjustFromSliders(true);
}

void GraphicEditor::Impl::ContrastChange()
{
    showPercent("ContrastValue", "Contrast");
    adjustFromSliders(false);
}

void GraphicEditor::Impl::SaturationChange()
{
    showPercent("RedValue", "Red");
    showPercent("GreenValue", "Green");
    showPercent("BlueValue", "Blue");
    if (!adjustEnabled || suppress != 0 || !current)
        return;
    devtool::Bmp32* e = editableOf(current);
    const devtool::Bmp32& base = current->base;
    if (!e || e->isEmpty() || base.isEmpty())
        return;
    const int r = sliderValue(QStringLiteral("Red")), g = sliderValue(QStringLiteral("Green")),
              bl = sliderValue(QStringLiteral("Blue"));
    const auto gain = [](std::uint32_t channel, int k) {
        return std::min<std::uint32_t>(255, k * channel / 255);
    };
    const std::size_t n =
        std::min({static_cast<std::size_t>(base.width) * base.height, base.pixels.size(), e->pixels.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = base.pixels[i];
        if (p < 0x01000000u)
            continue;
        e->pixels[i] = (e->pixels[i] & 0xFF000000u) | gain(p >> 16 & 0xFF, r) << 16 |
                       gain(p >> 8 & 0xFF, g) << 8 | gain(p & 0xFF, bl);
    }
    current->red = r;
    current->green = g;
    current->blue = bl;
    commit();
}

void GraphicEditor::Impl::SliderEnter(QObject* sender)
{
    if (auto* s = qobject_cast<QScrollBar*>(sender))
        sliderOnEnter = s->value();
}

void GraphicEditor::Impl::SliderExit(QObject* sender)
{
    auto* s = qobject_cast<QScrollBar*>(sender);
    if (!s || s->value() == sliderOnEnter)
        return;
    if (!shape) {
        ++suppress;
        resetColourSliders();
        --suppress;
        rebaseLayer();
        pushUndo();
    } else if (shapeIsSelection()) {
        ++suppress;
        resetColourSliders();
        --suppress;
        if (shape->selection)
            shape->selectionBase.assign(*shape->selection);
    }
    // The change is baked in: a second report of the same leave finds nothing left to do.
    sliderOnEnter = s->value();
}

void GraphicEditor::Impl::resetColourSliders()
{
    adjustEnabled = false;
    for (const char* name : {"Red", "Green", "Blue", "Brightness", "Contrast"})
        setSliderValue(QLatin1String(name), 255);
    if (current)
        current->red = current->blue = current->green = current->brightness = current->contrast = 255;
    adjustEnabled = true;
}

void GraphicEditor::Impl::SetBrightnessClick()
{
    if (!adjustEnabled || suppress != 0)
        return;
    devtool::Bmp32* e = editableOf(current);
    if (!e)
        return;
    const int b = controlTag(QStringLiteral("SetBrightness")), c = controlTag(QStringLiteral("SetContrast"));
    devtool::adjustColours(current->base, *e, b, c, 255, 255, 255);
    current->brightness = sliderValue(QStringLiteral("Brightness"));
    current->contrast = sliderValue(QStringLiteral("Contrast"));
    commit();
    ++suppress;
    setSliderValue(QStringLiteral("Brightness"), b);
    setSliderValue(QStringLiteral("Contrast"), c);
    --suppress;
}

void GraphicEditor::Impl::TransparencyChange()
{
    const int t = sliderValue(QStringLiteral("Transparency"));
    setControlText(QStringLiteral("AllTransparencyValue"), QString::number(t));
    if (suppress != 0 || !current)
        return;
    current->shownTransparency = t;
    devtool::Bmp32* e = editableOf(current);
    if (!e)
        return;
    if (const auto& entry = current->ring[static_cast<std::size_t>(current->current)]) {
        const std::vector<std::uint32_t>& was = entry->bitmap.pixels;
        const std::size_t n =
            std::min(static_cast<std::size_t>(std::max(e->width, 0)) * std::max(e->height, 0),
                     std::min(was.size(), e->pixels.size()));
        const std::uint32_t alpha = static_cast<std::uint32_t>(t) << 24;
        for (std::size_t i = 0; i < n; ++i)
            if (was[i] >= 0x01000000u)
                e->pixels[i] = (e->pixels[i] & 0x00FFFFFFu) | alpha;
    }
    current->transparency = t;
    commit();
}

void GraphicEditor::Impl::PerColourTransparencyChange()
{
    const int a = sliderValue(QStringLiteral("PerColourTransparency"));
    setControlText(QStringLiteral("ColourTransparencyValue"), QString::number(a));
    if (suppress != 0 || !current)
        return;
    devtool::Bmp32* e = editableOf(current);
    if (!e)
        return;
    const std::uint32_t rgb = devtool::vclToArgb(drawColour) & 0x00FFFFFFu;
    for (std::uint32_t& p : e->pixels)
        if ((p & 0x00FFFFFFu) == rgb)
            p = rgb | static_cast<std::uint32_t>(a) << 24;
    current->perColourTransparency = a;
    commit();
    rebaseLayer();
}

// Every pixel of the draw colour's RGB gets the alpha, and the colour slider shows it.
void GraphicEditor::Impl::setDrawColourAlpha(std::uint32_t alpha)
{
    devtool::Bmp32* e = editableOf(current);
    if (!e || e->isEmpty())
        return;
    const std::uint32_t rgb = devtool::vclToArgb(drawColour) & 0x00FFFFFFu;
    for (std::uint32_t& p : e->pixels)
        if ((p & 0x00FFFFFFu) == rgb)
            p = alpha << 24 | rgb;
    ++suppress;
    setSliderValue(QStringLiteral("PerColourTransparency"), static_cast<int>(alpha));
    --suppress;
    bake();
}

void GraphicEditor::Impl::SetTransparencyClick()
{
    setDrawColourAlpha(0);
}

void GraphicEditor::Impl::ClearTransparencyClick()
{
    setDrawColourAlpha(255);
}

void GraphicEditor::Impl::ClearTransparentClick()
{
    devtool::Bmp32* e = editableOf(current);
    if (!e || e->isEmpty())
        return;
    for (std::uint32_t& p : e->pixels)
        p |= 0xFF000000u;
    ++suppress;
    setSliderValue(QStringLiteral("PerColourTransparency"), 255);
    setSliderValue(QStringLiteral("Transparency"), 255);
    // The layer says what its slider now shows, so an undo entry records it.
    current->transparency = current->shownTransparency = 255;
    --suppress;
    bake();
}

void GraphicEditor::Impl::GrayScaleClick()
{
    devtool::Bmp32* e = editableOf(current);
    if (!e || e->isEmpty())
        return;
    for (std::uint32_t& p : e->pixels) {
        if (p < 0x01000000u)
            continue;
        const std::uint32_t g = (174 * (p >> 8 & 0xFF) + 61 * (p >> 16 & 0xFF) + 21 * (p & 0xFF)) >> 8;
        p = (p & 0xFF000000u) | g << 16 | g << 8 | g;
    }
    bake();
}

void GraphicEditor::Impl::ScrollClick(QObject* sender)
{
    const int direction = senderTag(sender);
    if (shape && shape->mode == 10) {
        shape->scrollSelection(direction);
        return;
    }
    devtool::Bmp32* e = editableOf(current);
    const QPoint step = scrollStepOf(direction);
    if (!e || e->isEmpty() || step.isNull())
        return;
    e->scroll(step.x(), step.y(), true, e->pixel(0, e->height - 1));
    current->comp->bitmap.fill(0);
    bake();
}

void GraphicEditor::Impl::StretchClick(QObject* sender)
{
    const int direction = senderTag(sender);
    if (shape && shape->mode == 10) {
        shape->stretchSelection(direction);
        return;
    }
    devtool::Bmp32* e = editableOf(current);
    if (!e || e->isEmpty() || direction < 0 || direction > 3)
        return;
    const int w = e->width, h = e->height;
    const bool newRun = current->stretchH == 0 && current->stretchV == 0;
    if (newRun || !stretchBase) {
        resetUndo();
        stretchBase = std::make_unique<devtool::Bmp32>();
        stretchBase->assign(current->base);
    }
    switch (direction) {
    case 0: ++current->stretchH; break;
    case 1: --current->stretchH; break;
    case 2: ++current->stretchV; break;
    default: --current->stretchV; break;
    }
    const int sh = current->stretchH, sv = current->stretchV;
    devtool::drawTo(*stretchBase, *e, {-sh, -sv, w + sh, h + sv},
                    {0, 0, stretchBase->width, stretchBase->height});
    current->comp->bitmap.fill(0);
    commit();
    // Later adjustments start from the stretched picture, not from the one before the run.
    rebaseLayer();
    auto& newest = current->ring[static_cast<std::size_t>(current->newest)];
    if (newRun || !newest || current->newest != current->current) {
        pushUndo();
    } else {
        newest->bitmap.assign(*e);
        newest->stretchH = sh;
        newest->stretchV = sv;
    }
}

void GraphicEditor::Impl::ResizeBitmap1Click()
{
    if (!host.resize)
        return;
    int w = scene.width, h = scene.height;
    if (!host.resize(w, h))
        return;
    w = std::max(w, 0);
    h = std::max(h, 0);
    resetUndo();
    scene.setDocumentSize(w, h);
    for (const auto& layer : layers) {
        devtool::Bmp32* e = editableOf(layer.get());
        if (!e)
            continue;
        devtool::Bmp32 copy = *e;
        copy.drawMode = 1;
        copy.combineMode = 0;
        copy.pixelFn = nullptr;
        copy.masterAlpha = e->masterAlpha;
        e->setSize(w, h);
        e->fill(0);
        copy.drawAt(*e, 0, 0);
        layer->comp->setGeometry(0, 0, w, h);
        if (auto* l = dynamic_cast<LayerComp*>(layer->comp); l && l->visible)
            l->recompose();
        layer->base.assign(*e);
    }
    for (const auto& c : comps) {
        c->render();
        c->recomposeRect();
    }
    if (content)
        content->update();
    pushUndo();
    updateStatus();
    applyRule();
}

bool GraphicEditor::Impl::loadPicture(const QString& path, devtool::Bmp32& out)
{
    if (!host.load)
        return false;
    const bool ok = host.load(path, out);
    if (ok && !out.isEmpty())
        return true;
    // Nothing read is nothing changed: the document and its undo ring stay as they were.
    tooldialogs::message(window, QMessageBox::Warning, QStringLiteral("Load Bitmap"),
                         QStringLiteral("Cannot read %1").arg(QDir::toNativeSeparators(path)));
    return false;
}

void GraphicEditor::Impl::LoadBitmapClick()
{
    if (!host.openImage || !current)
        return;
    const QString path = host.openImage(window);
    if (path.isEmpty())
        return;
    devtool::Bmp32 p;
    if (!loadPicture(path, p))
        return;
    adjustEnabled = false;
    scene.setDocumentSize(p.width, p.height);
    BgComp* bg = background();
    bg->setGeometry(0, 0, p.width, p.height);
    if (auto* l = dynamic_cast<LayerComp*>(current->comp)) {
        l->setGeometry(l->x, l->y, p.width, p.height);
        l->setBlend(0);
        current->base.assign(p);
        l->editable.assign(p);
        l->recompose();
    } else {
        bg->setKeyed(false);
        current->base.assign(p);
        bg->image.assign(p);
        bg->image.stretchFilter = 0;
        bg->render();
        bg->recomposeRect();
    }
    if (content)
        content->update();
    const devtool::Bmp32* e = editableOf(current);
    transColour = e && !e->isEmpty() ? e->pixel(0, e->height - 1) : 0;
    setStatusText(3, QStringLiteral("Trans Colour = $") +
                         QStringLiteral("%1").arg(transColour, 8, 16, QLatin1Char('0')).toUpper());
    setStatusText(4, QStringLiteral("Size %1, %2").arg(bg->width).arg(bg->height));
    adjustEnabled = true;
    pushUndo();
    setControlEnabled(QStringLiteral("Apply"), false);
}

void GraphicEditor::Impl::LoadBitmap1Click()
{
    if (!host.openImage || layers.empty())
        return;
    const QString path = host.openImage(window);
    if (path.isEmpty())
        return;
    // Read first: a file that gives no picture adds no layer.
    devtool::Bmp32 p;
    if (!loadPicture(path, p))
        return;
    adjustEnabled = false;
    NewLayer1Click();
    scene.setDocumentSize(p.width, p.height);
    background()->setGeometry(0, 0, p.width, p.height);
    auto* l = static_cast<LayerComp*>(current->comp);
    l->setGeometry(l->x, l->y, p.width, p.height);
    l->blend = 0;
    l->display.drawMode = l->bitmap.drawMode = 0;
    l->render();
    l->recomposeRect();
    l->editable.assign(p);
    l->recompose();
    // The sliders adjust the loaded picture, not the white page the new layer began with.
    rebaseLayer();
    resetUndo();
    adjustEnabled = true;
    applyRule();
}

void GraphicEditor::Impl::savePictureAs(const devtool::Bmp32& picture)
{
    if (!host.saveImage)
        return;
    const QString path = host.saveImage(window);
    if (path.isEmpty())
        return;
    if (!devtool::savePicture(picture, path))
        tooldialogs::message(window, QMessageBox::Warning, QStringLiteral("Save Bitmap"),
                             QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(path)));
}

void GraphicEditor::Impl::SaveBitmapClick()
{
    if (!scene.composite.isEmpty())
        savePictureAs(scene.composite);
}

void GraphicEditor::Impl::SaveSelectionClick()
{
    if (shape && shape->selection && !shape->selection->isEmpty())
        savePictureAs(*shape->selection);
}

void GraphicEditor::Impl::LampMask1Click()
{
    if (host.lampMask)
        host.lampMask(scene.width, scene.height, [self = QPointer<Impl>(this)](const devtool::Bmp32& r) {
            if (self)
                self->applyToolResult(r);
        });
}

void GraphicEditor::Impl::GradientMask1Click()
{
    if (host.gradientMask)
        host.gradientMask(scene.width, scene.height, [self = QPointer<Impl>(this)](const devtool::Bmp32& r) {
            if (self)
                self->applyToolResult(r);
        });
}

void GraphicEditor::Impl::DiscReelEditorClick()
{
    if (!host.discReel)
        return;
    const bool first = firstDiscReel;
    firstDiscReel = false;
    host.discReel(scene.width, scene.height, editableOf(current), first,
                  [self = QPointer<Impl>(this)](const devtool::Bmp32& r) {
                      if (self)
                          self->applyToolResult(r);
                  });
}

void GraphicEditor::Impl::applyToolResult(const devtool::Bmp32& result)
{
    devtool::Bmp32* e = editableOf(current);
    if (!e)
        return;
    result.drawAt(*e, 0, 0);
    // Rebased like every kept change, so a slider moved next does not take the result away.
    bake();
}

void GraphicEditor::Impl::FloodFillDiffChange()
{
    auto* edit = qobject_cast<QLineEdit*>(form ? form->find(QStringLiteral("FloodFillDiff")) : nullptr);
    const int v = devtool::parseIntDef(edit ? edit->text() : QString(), 0);
    devtool::fillTolerance = std::min(v, 255);
}
