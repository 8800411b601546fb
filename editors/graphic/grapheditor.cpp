#include "editors/graphic/grapheditorimpl.h"

#include "forms/form.h"
#include "forms/imgview.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "forms/panels.h"
#include "forms/tabs.h"
#include "machine/desktop/tooldialogs.h"
#include "render/syscolours.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace grapheditor;

namespace {

constexpr std::int32_t kCheckerOn = 0xC0C0C0;
constexpr std::int32_t kCheckerOff = 0xFFFFFF;
// The sliders whose changes are baked into the layer when the mouse leaves them.
constexpr const char* kAdjustSliders[] = {
    "Brightness", "Red", "Green", "Blue", "Contrast", "Transparency", "PerColourTransparency"};

std::uint32_t opaque(std::uint32_t argb)
{
    return argb | 0xFF000000u;
}

// ARGB to the VCL colour 0x00BBGGRR and back.
std::int32_t argbToVcl(std::uint32_t argb)
{
    return static_cast<std::int32_t>((argb & 0xFF) << 16 | (argb & 0xFF00) | (argb >> 16 & 0xFF));
}

} // namespace

ViewContent::ViewContent(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void ViewContent::paintEvent(QPaintEvent* event)
{
    if (!paint)
        return;
    QPainter p(this);
    paint(p, event->rect());
}

GraphicEditor::GraphicEditor(QWidget* parent, Host host)
    : impl_(std::make_unique<Impl>(this, parent, std::move(host)))
{
}

GraphicEditor::~GraphicEditor() = default;

void GraphicEditor::edit(devtool::Bmp32* target, const EditSource& source, bool applyAllowed,
                         std::function<bool(bool)> onApply, std::function<void()> onApplied,
                         const QObject* owner)
{
    impl_->edit(target, source, applyAllowed, std::move(onApply), std::move(onApplied), owner);
}

QWidget* GraphicEditor::window() const
{
    return impl_->window;
}

GraphicEditor::Impl::Impl(GraphicEditor* o, QWidget* parent, Host h) : owner(o), host(std::move(h))
{
    build(parent);
}

GraphicEditor::Impl::~Impl()
{
    qApp->removeEventFilter(this);
    if (overrideCursor)
        QApplication::restoreOverrideCursor();
    shape.reset();
    current = nullptr;
    layers.clear();
    // Top first, so no layer is recomposed onto a freed one.
    while (!comps.empty())
        comps.pop_back();
    scene.changed = nullptr;
    if (content)
        content->paint = nullptr;
    form.reset();
    delete window.data();
}

// The form text is a resource of this static library: registered before the first build.
static void initResources()
{
    Q_INIT_RESOURCE(graphic);
}

void GraphicEditor::Impl::build(QWidget* parent)
{
    initResources();
    window = new QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint);
    form = std::make_unique<dfm::Form>(QStringLiteral("TGRAPHICEDITORFORM"), window, true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QString title = QStringLiteral("Graphic Editor");
    if (form->window) {
        auto* bar = new QMenuBar(window);
        form->buildMenuBar(QStringLiteral("MainMenu1"), bar);
        layout->setMenuBar(bar);
        layout->addWidget(form->window);
        if (form->root)
            title = form->root->stringProp("Caption", title);
        form->fallback = [](const dfm::Event&) {};
    }
    window->setWindowTitle(title);
    window->setMinimumSize(631, 661);
    window->resize(632, 691);
    window->installEventFilter(this);

    if (auto* holder = qobject_cast<QLabel*>(form->find(QStringLiteral("LargeView")))) {
        holder->setFrameStyle(QFrame::NoFrame);
        holder->clear();
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        view = new dfm::Gr32ImgView(holder);
        l->addWidget(view);
        view->setCheckerboard(true, 10, kCheckerOn, kCheckerOff);
        view->setScaleMode(2);
        view->setScale(1.0f);
        content = new ViewContent;
        content->paint = [this](QPainter& p, const QRect& r) { paintView(p, r); };
        view->setContentWidget(content);
        content->installEventFilter(this);
        if (QWidget* p = content->parentWidget()) {
            p->installEventFilter(this);
            p->setMouseTracking(true);
            p->setCursor(Qt::CrossCursor);
        }
    }
    scene.changed = [this] {
        if (view)
            view->setImageSize(QSize(scene.composite.width, scene.composite.height));
        if (content)
            content->update();
    };

    if (auto* bar = qobject_cast<QWidget*>(form->find(QStringLiteral("StatusBar1")))) {
        swatch = new QWidget(bar);
        swatch->setGeometry(210, 2, 29, std::max(1, bar->height() - 3));
        swatch->setAutoFillBackground(true);
    }
    for (const char* name : kAdjustSliders)
        if (QObject* s = form->find(QLatin1String(name)))
            s->installEventFilter(this);
    qApp->installEventFilter(this);

    dfm::Form& f = *form;
    f.bind(QStringLiteral("ScaleChange"), [this] { ScaleChange(); });
    for (const char* inert :
         {"LargeViewMouseDown", "LargeViewMouseMove", "LargeViewMouseUp", "LargeViewMouseLeave",
          "FormMouseWheel", "FormClose", "FormHide", "StatusBar1DrawPanel", "LayerVisibleClick"})
        f.bind(QLatin1String(inert), [] {});
    f.bind(QStringLiteral("ApplyClick"), [this] { ApplyClick(); });
    f.bind(QStringLiteral("NewLayer1Click"), [this] { NewLayer1Click(); });
    f.bind(QStringLiteral("DeleteLayer1Click"), [this] { DeleteLayer1Click(); });
    f.bind(QStringLiteral("LayerTabChange"), [this] { LayerTabChange(); });
    f.bind(QStringLiteral("CollapseLayers1Click"), [this] { CollapseLayers1Click(); });
    f.bind(QStringLiteral("LayerClear1Click"), [this] { LayerClear1Click(); });
    f.bind(QStringLiteral("UndoClick"), [this] { UndoClick(); });
    f.bind(QStringLiteral("RedoClick"), [this] { RedoClick(); });
    f.bindEvent(QStringLiteral("DrawModeClick"), [this](const dfm::Event& e) { DrawModeClick(e.sender); });
    f.bindEvent(QStringLiteral("ModeClick"), [this](const dfm::Event& e) { ModeClick(e.sender); });
    f.bind(QStringLiteral("SetColour1Click"), [this] { SetColour1Click(); });
    f.bindEvent(QStringLiteral("DrawColourMouseDown"), [this](const dfm::Event& e) {
        if (e.mouseButton() == Qt::LeftButton)
            SetColour1Click();
    });
    f.bind(QStringLiteral("Copy1Click"), [this] { Copy1Click(); });
    f.bind(QStringLiteral("Paste1Click"), [this] { Paste1Click(); });
    f.bind(QStringLiteral("UniqueColour1Click"), [this] { UniqueColour1Click(); });
    f.bind(QStringLiteral("MaskColourClick"), [this] { MaskColourClick(); });
    f.bind(QStringLiteral("ModifyColour1Click"), [this] { ModifyColour1Click(); });
    f.bind(QStringLiteral("ShowCheckerBoardClick"), [this] { ShowCheckerBoardClick(); });
    const std::pair<const char*, void (Impl::*)()> plain[] = {
        {"BrightnessChange", &Impl::BrightnessChange},
        {"ContrastChange", &Impl::ContrastChange},
        {"SaturationChange", &Impl::SaturationChange},
        {"SetBrightnessClick", &Impl::SetBrightnessClick},
        {"TransparencyChange", &Impl::TransparencyChange},
        {"PerColourTransparencyChange", &Impl::PerColourTransparencyChange},
        {"SetTransparencyClick", &Impl::SetTransparencyClick},
        {"ClearTransparencyClick", &Impl::ClearTransparencyClick},
        {"ClearTransparentClick", &Impl::ClearTransparentClick},
        {"GrayScaleClick", &Impl::GrayScaleClick},
        {"ResizeBitmap1Click", &Impl::ResizeBitmap1Click},
        {"LoadBitmapClick", &Impl::LoadBitmapClick},
        {"LoadBitmap1Click", &Impl::LoadBitmap1Click},
        {"SaveBitmapClick", &Impl::SaveBitmapClick},
        {"SaveSelectionClick", &Impl::SaveSelectionClick},
        {"LampMask1Click", &Impl::LampMask1Click},
        {"GradientMask1Click", &Impl::GradientMask1Click},
        {"DiscReelEditorClick", &Impl::DiscReelEditorClick},
        {"FloodFillDiffChange", &Impl::FloodFillDiffChange},
        {"ShapeMenuPopup", &Impl::ShapeMenuPopup},
        {"Copy2Click", &Impl::Copy2Click},
        {"Cut1Click", &Impl::Cut1Click},
        {"MaskBackground1Click", &Impl::MaskBackground1Click},
        {"Fill1Click", &Impl::Fill1Click},
        {"UndoMove1Click", &Impl::UndoMove1Click},
        {"UndoStretchScroll1Click", &Impl::UndoStretchScroll1Click},
        {"Delete1Click", &Impl::Delete1Click},
    };
    for (const auto& [name, fn] : plain)
        f.bind(QLatin1String(name), [this, fn = fn] { (this->*fn)(); });
    const std::pair<const char*, void (Impl::*)(QObject*)> withSender[] = {
        {"SliderEnter", &Impl::SliderEnter},
        {"SliderExit", &Impl::SliderExit},
        {"ScrollClick", &Impl::ScrollClick},
        {"StretchClick", &Impl::StretchClick},
    };
    for (const auto& [name, fn] : withSender)
        f.bindEvent(QLatin1String(name), [this, fn = fn](const dfm::Event& e) { (this->*fn)(e.sender); });

    // The document: the background alone, keyed.
    target = nullptr;
    auto bg = std::make_unique<BgComp>(&scene);
    bg->backColour &= 0x00FFFFFFu;
    bg->render();
    BgComp* b = bg.get();
    comps.push_back(std::move(bg));
    LayerState* s = addLayerState(b);
    s->shownTransparency = 0;
    b->setKeyed(true);
    current = s;
    shape.reset();
    devtool::fillTolerance = 0;
    eraseSource = {};
    stretchBase.reset();
    eraseAvailable = false;
    hoverColour = vclColourToArgb(kClBtnFace);
    updateStatus();

    ++suppress;
    setControlText(QStringLiteral("SetBrightness"), QString::number(GraphicEditor::brightnessPreset));
    setControlTag(QStringLiteral("SetBrightness"), GraphicEditor::brightnessPreset);
    setControlText(QStringLiteral("SetContrast"), QString::number(GraphicEditor::contrastPreset));
    setControlTag(QStringLiteral("SetContrast"), GraphicEditor::contrastPreset);
    suppress = 0;
    toolMode = 0;
    if (swatch) {
        QPalette pal = swatch->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(opaque(hoverColour)));
        swatch->setPalette(pal);
    }
}

// Document.

BgComp* GraphicEditor::Impl::background() const
{
    return comps.empty() ? nullptr : dynamic_cast<BgComp*>(comps.front().get());
}

devtool::Bmp32* GraphicEditor::Impl::editableOf(LayerState* state) const
{
    if (!state || !state->comp)
        return nullptr;
    if (auto* bg = dynamic_cast<BgComp*>(state->comp))
        return &bg->image;
    if (auto* layer = dynamic_cast<LayerComp*>(state->comp))
        return &layer->editable;
    return nullptr;
}

int GraphicEditor::Impl::layerIndex(const LayerState* state) const
{
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].get() == state)
            return static_cast<int>(i);
    return -1;
}

LayerState* GraphicEditor::Impl::addLayerState(GComp* comp)
{
    auto s = std::make_unique<LayerState>();
    s->comp = comp;
    if (const devtool::Bmp32* e = editableOf(s.get()))
        s->base.assign(*e);
    layers.push_back(std::move(s));
    return layers.back().get();
}

void GraphicEditor::Impl::removeLayer(LayerState* state)
{
    const int i = layerIndex(state);
    if (i < 0)
        return;
    GComp* comp = state->comp;
    if (current == state)
        current = nullptr;
    layers.erase(layers.begin() + i);
    auto it = std::find_if(comps.begin(), comps.end(), [comp](const auto& c) { return c.get() == comp; });
    if (it != comps.end())
        comps.erase(it);
}

void GraphicEditor::Impl::removeUpperLayers()
{
    QTabBar* tabs = layerTabBar();
    const QSignalBlocker block(tabs);
    while (layers.size() > 1) {
        removeLayer(layers.back().get());
        if (tabs && tabs->count() > 1)
            tabs->removeTab(tabs->count() - 1);
    }
    if (tabs)
        while (tabs->count() > 1)
            tabs->removeTab(tabs->count() - 1);
    if (!layers.empty())
        current = layers.front().get();
}

void GraphicEditor::Impl::syncLayers()
{
    if (layers.empty())
        return;
    QTabBar* tabs = layerTabBar();
    const int last = static_cast<int>(layers.size()) - 1;
    const int c = std::clamp(tabs ? tabs->currentIndex() : 0, 0, last);
    for (int i = 1; i <= c; ++i)
        layers[static_cast<std::size_t>(i)]->comp->visible = true;
    current = layers[static_cast<std::size_t>(c)].get();
    for (int i = c + 1; i <= last; ++i)
        layers[static_cast<std::size_t>(i)]->comp->visible = false;
    if (!scene.components.empty()) {
        scene.composite.fill(0);
        if (BgComp* bg = background())
            bg->recomposeRect();
    } else if (scene.changed) {
        scene.changed();
    }
}

void GraphicEditor::Impl::NewLayer1Click()
{
    if (layers.empty())
        return;
    auto layer = std::make_unique<LayerComp>(&scene, scene.width, scene.height);
    LayerComp* l = layer.get();
    LayerState* s = addLayerState(l);
    comps.push_back(std::move(layer));
    l->blend = 0;
    l->display.drawMode = l->bitmap.drawMode = l->editable.drawMode = 0;
    l->render();
    l->recomposeRect();
    if (QTabBar* tabs = layerTabBar()) {
        const QSignalBlocker block(tabs);
        const int n = tabs->count();
        tabs->addTab(QStringLiteral("Layer%1").arg(n));
        tabs->setCurrentIndex(n);
    }
    current = s;
    ++suppress;
    setLayerSliders(s->brightness, s->contrast, s->red, s->green, s->blue, s->transparency);
    --suppress;
    resetUndo();
}

void GraphicEditor::Impl::DeleteLayer1Click()
{
    QTabBar* tabs = layerTabBar();
    const int a = tabs ? tabs->currentIndex() : 0;
    if (a <= 0 || a >= static_cast<int>(layers.size()))
        return;
    removeLayer(layers[static_cast<std::size_t>(a)].get());
    {
        const QSignalBlocker block(tabs);
        for (int i = a; i < tabs->count(); ++i)
            tabs->setTabText(i, QStringLiteral("Layer%1").arg(i - 1));
        tabs->removeTab(a);
        tabs->setCurrentIndex(std::min(a, tabs->count() - 1));
    }
    syncLayers();
    if (content)
        content->update();
}

void GraphicEditor::Impl::CollapseLayers1Click()
{
    BgComp* bg = background();
    if (!bg)
        return;
    QTabBar* tabs = layerTabBar();
    const QSignalBlocker block(tabs);
    while (layers.size() >= 2) {
        if (const devtool::Bmp32* e = editableOf(layers[1].get()))
            e->drawAt(bg->image, 0, 0);
        removeLayer(layers[1].get());
        if (tabs && tabs->count() > 1)
            tabs->removeTab(1);
    }
    if (tabs)
        tabs->setCurrentIndex(0);
    syncLayers();
    bg->refresh();
}

void GraphicEditor::Impl::LayerClear1Click()
{
    if (!current)
        return;
    if (auto* l = dynamic_cast<LayerComp*>(current->comp)) {
        l->bitmap.fill(0);
        l->editable.fill(0);
        if (l->visible)
            l->recompose();
    } else if (BgComp* bg = background()) {
        bg->image.fill(0xFFFFFFFFu);
    }
    current->comp->refresh();
}

void GraphicEditor::Impl::LayerTabChange()
{
    syncLayers();
    if (!current)
        return;
    ++suppress;
    setLayerSliders(current->brightness, current->contrast, current->red, current->green, current->blue,
                    current->shownTransparency);
    setSliderValue(QStringLiteral("PerColourTransparency"), 255);
    updateUndoButtons();
    --suppress;
}

std::unique_ptr<LayerSnapshot> GraphicEditor::Impl::makeSnapshot() const
{
    auto s = std::make_unique<LayerSnapshot>();
    if (const devtool::Bmp32* e = editableOf(current))
        s->bitmap.assign(*e);
    if (current) {
        s->brightness = current->brightness;
        s->contrast = current->contrast;
        s->transparency = current->transparency;
        s->red = current->red;
        s->blue = current->blue;
        s->green = current->green;
        s->drawColour = current->drawColour;
        s->stretchH = current->stretchH;
        s->stretchV = current->stretchV;
    }
    s->docWidth = scene.width;
    s->docHeight = scene.height;
    return s;
}

void GraphicEditor::Impl::pushUndo()
{
    if (!current)
        return;
    int& c = current->current;
    int& n = current->newest;
    if (n != c) {
        while ((c + 1) % kUndoSlots != n) {
            current->ring[static_cast<std::size_t>(n)].reset();
            n = (n + kUndoSlots - 1) % kUndoSlots;
        }
    }
    n = (c + 1) % kUndoSlots;
    current->ring[static_cast<std::size_t>(n)] = makeSnapshot();
    c = n;
    updateUndoButtons();
}

void GraphicEditor::Impl::resetUndo()
{
    if (!current)
        return;
    for (auto& slot : current->ring)
        slot.reset();
    current->current = current->newest = 0;
    current->ring[0] = makeSnapshot();
    updateUndoButtons();
}

void GraphicEditor::Impl::UndoClick()
{
    if (!current)
        return;
    const int i = (current->current + kUndoSlots - 1) % kUndoSlots;
    if (i == current->newest || !current->ring[static_cast<std::size_t>(i)])
        return;
    current->current = i;
    restoreSnapshot(*current->ring[static_cast<std::size_t>(i)]);
    current->comp->refresh();
    updateUndoButtons();
}

void GraphicEditor::Impl::RedoClick()
{
    if (!current || current->current == current->newest)
        return;
    const int i = (current->current + 1) % kUndoSlots;
    if (const auto& slot = current->ring[static_cast<std::size_t>(i)]) {
        restoreSnapshot(*slot);
        current->comp->refresh();
    }
    current->current = i;
    updateUndoButtons();
}

void GraphicEditor::Impl::updateUndoButtons()
{
    bool undo = false, redo = false;
    if (current) {
        const int i = (current->current + kUndoSlots - 1) % kUndoSlots;
        undo = i != current->newest && current->ring[static_cast<std::size_t>(i)];
        redo = current->newest != current->current;
    }
    setControlEnabled(QStringLiteral("Undo"), undo);
    setControlEnabled(QStringLiteral("Redo"), redo);
}

void GraphicEditor::Impl::restoreSnapshot(const LayerSnapshot& s)
{
    devtool::Bmp32* e = editableOf(current);
    if (!e)
        return;
    // The snapshot may be the entry of the ring it is restored from: copy before anything moves.
    const LayerSnapshot snap = s;
    e->assign(snap.bitmap);
    auto* layer = dynamic_cast<LayerComp*>(current->comp);
    if (layer && layer->visible)
        layer->recompose();
    current->base.assign(snap.bitmap);
    current->red = snap.red;
    current->green = snap.green;
    current->blue = snap.blue;
    current->brightness = snap.brightness;
    current->contrast = snap.contrast;
    current->transparency = snap.transparency;
    current->stretchH = snap.stretchH;
    current->stretchV = snap.stretchV;
    if (snap.docWidth != scene.width || snap.docHeight != scene.height) {
        scene.setDocumentSize(snap.docWidth, snap.docHeight);
        if (BgComp* bg = background())
            bg->setGeometry(0, 0, snap.docWidth, snap.docHeight);
        if (layer)
            layer->setGeometry(layer->x, layer->y, snap.docWidth, snap.docHeight);
        else if (current->comp != background())
            current->comp->setGeometry(0, 0, snap.docWidth, snap.docHeight);
    }
    ++suppress;
    setLayerSliders(snap.brightness, snap.contrast, snap.red, snap.green, snap.blue, snap.transparency);
    current->drawColour = snap.drawColour;
    showDrawColour(argbToVcl(snap.drawColour));
    setSliderValue(QStringLiteral("PerColourTransparency"), static_cast<int>(snap.drawColour >> 24));
    setStatusText(4, QStringLiteral("Size %1, %2").arg(current->comp->width).arg(current->comp->height));
    --suppress;
}

void GraphicEditor::Impl::rebaseLayer()
{
    if (const devtool::Bmp32* e = editableOf(current))
        current->base.assign(*e);
}

void GraphicEditor::Impl::commit()
{
    if (!current)
        return;
    auto* layer = dynamic_cast<LayerComp*>(current->comp);
    if (layer && layer->visible)
        layer->recompose();
    current->comp->refresh();
    if (layer && applyAllowed)
        setControlEnabled(QStringLiteral("Apply"), true);
}

void GraphicEditor::Impl::paintView(QPainter& painter, const QRect& rect)
{
    if (rect.isEmpty() || !content)
        return;
    Img32 buffer;
    buffer.setSize(rect.width(), rect.height(), 0);
    auto* box = qobject_cast<QAbstractButton*>(form->find(QStringLiteral("ShowCheckerBoard")));
    if (!box || box->isChecked()) {
        const int ox = content->x() + rect.x(), oy = content->y() + rect.y();
        for (int j = 0; j < buffer.height; ++j) {
            std::uint32_t* row = buffer.pixels.data() + static_cast<std::size_t>(j) * buffer.width;
            const int py = (oy + j) / 10;
            for (int k = 0; k < buffer.width; ++k)
                row[k] = (((ox + k) / 10 ^ py) & 1) != 0 ? 0xFFFFFFFFu : 0xFFC0C0C0u;
        }
    } else {
        std::fill(buffer.pixels.begin(), buffer.pixels.end(), 0xFFFFFF00u);
    }
    const devtool::Bmp32& c = scene.composite;
    if (!c.isEmpty()) {
        gr32::Rect clip{0, 0, buffer.width, buffer.height};
        (void)buffer.transfer(
            {-rect.x(), -rect.y(), content->width() - rect.x(), content->height() - rect.y()}, clip, c,
            {0, 0, c.width, c.height}, c.stretchFilter, c.drawMode, c.combineMode, c.masterAlpha);
    }
    QImage image(buffer.width, buffer.height, QImage::Format_RGB32);
    for (int j = 0; j < buffer.height; ++j)
        std::copy_n(buffer.pixels.data() + static_cast<std::size_t>(j) * buffer.width, buffer.width,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(j)));
    painter.drawImage(rect.topLeft(), image);
}

// Window.

void GraphicEditor::Impl::edit(devtool::Bmp32* t, const EditSource& source, bool allowed,
                               std::function<bool(bool)> apply, std::function<void()> applied,
                               const QObject* o)
{
    if (layers.empty())
        return;
    adjustEnabled = false;
    // A figure or selection of the last picture has no place on the next one.
    shape.reset();
    setControlEnabled(QStringLiteral("SaveSelection"), false);
    removeUpperLayers();
    componentEnabled = source.enabled != 0;
    componentName = source.componentName;
    NewLayer1Click();
    if (componentEnabled) {
        eraseSource.setSize(source.image.width, source.image.height);
        source.image.drawAt(eraseSource, 0, 0);
        eraseAvailable = true;
    }
    target = t;
    targetOwner = o;
    targetGuarded = o != nullptr;
    onApplied = std::move(applied);

    devtool::Bmp32 blank;
    const devtool::Bmp32* picture = t;
    if (!t || t->isEmpty()) {
        blank.setSize(componentEnabled ? source.width : 200, componentEnabled ? source.height : 200);
        blank.fill(0xFFFFFFFFu);
        picture = &blank;
    }
    BgComp* bg = background();
    if (bg->image.isEmpty()) {
        bg->image.setSize(picture->width, picture->height);
        bg->image.fill(0);
        layers.front()->base.assign(bg->image);
    }
    scene.setDocumentSize(picture->width, picture->height);
    bg->setGeometry(0, 0, picture->width, picture->height);
    layers.front()->stretchH = layers.front()->stretchV = 0;
    auto* layer = static_cast<LayerComp*>(layers.back()->comp);
    layer->setGeometry(layer->x, layer->y, picture->width, picture->height);
    layer->setImage(*picture);
    layer->visible = true;

    resetUndo();
    updateStatus();
    adjustEnabled = true;
    setControlEnabled(QStringLiteral("Apply"), false);
    applyAllowed = allowed;
    onApply = std::move(apply);
    rebaseLayer();
    window->show();
    window->raise();
    window->activateWindow();
}

bool GraphicEditor::Impl::targetAlive() const
{
    return target && (!targetGuarded || targetOwner);
}

void GraphicEditor::Impl::ApplyClick()
{
    if (targetAlive() && current) {
        if (!onApply || onApply(true)) {
            if (const devtool::Bmp32* e = editableOf(current)) {
                const std::int32_t mode = target->drawMode, filter = target->stretchFilter;
                target->assign(*e);
                target->drawMode = mode;
                target->stretchFilter = filter;
            }
            if (onApplied)
                onApplied();
            if (onApply)
                (void)onApply(false);
            resetUndo();
            setControlEnabled(QStringLiteral("Apply"), false);
        }
    }
    GraphicEditor::brightnessPreset = controlTag(QStringLiteral("SetBrightness"));
    GraphicEditor::contrastPreset = controlTag(QStringLiteral("SetContrast"));
}

void GraphicEditor::Impl::ScaleChange()
{
    const int v = sliderValue(QStringLiteral("Scale"));
    if (QObject* label = form->find(QStringLiteral("ScaleValue")))
        dfm::setLabelText(label, QString::number(v));
    if (suppress == 0 && view)
        view->setScale(static_cast<float>(std::max(v, 1)));
}

void GraphicEditor::Impl::ShowCheckerBoardClick()
{
    auto* box = qobject_cast<QAbstractButton*>(form->find(QStringLiteral("ShowCheckerBoard")));
    if (view)
        view->setCheckerboard(box && box->isChecked(), 10, kCheckerOn, kCheckerOff);
    if (content)
        content->update();
}

void GraphicEditor::Impl::ModeClick(const QObject* sender)
{
    const auto* b = qobject_cast<const QAbstractButton*>(sender);
    toolMode = b && b->isChecked() ? b->property("Tag").toInt() : 0;
}

void GraphicEditor::Impl::DrawModeClick(QObject* sender)
{
    auto* a = qobject_cast<QAction*>(sender);
    if (!a)
        return;
    a->setCheckable(true);
    if (current)
        current->drawModeTag = a->property("Tag").toInt();
}

void GraphicEditor::Impl::setDrawColour(std::uint32_t argb)
{
    showDrawColour(argbToVcl(argb));
    ++suppress;
    if (current) {
        current->drawColour = argb;
        if (auto& slot = current->ring[static_cast<std::size_t>(current->current)])
            slot->drawColour = argb;
    }
    setSliderValue(QStringLiteral("PerColourTransparency"), static_cast<int>(argb >> 24));
    --suppress;
}

void GraphicEditor::Impl::showDrawColour(std::int32_t vcl)
{
    drawColour = vcl;
    if (QWidget* panel = qobject_cast<QWidget*>(form->find(QStringLiteral("DrawColour")))) {
        panel->setProperty("vclFill", QColor::fromRgb(0xFF000000u | devtool::vclToArgb(vcl)));
        panel->update();
    }
}

void GraphicEditor::Impl::SetColour1Click()
{
    QColor colour = devtool::vclToQColor(dialogColour);
    if (!tooldialogs::chooseColour(window, colour, QString()) || !colour.isValid())
        return;
    const std::uint32_t argb = 0xFF000000u | (colour.rgb() & 0x00FFFFFFu);
    dialogColour = argbToVcl(argb);
    setDrawColour(argb);
}

void GraphicEditor::Impl::Copy1Click()
{
    if (host.copyColour)
        host.copyColour(opaque(devtool::vclToArgb(drawColour)));
}

void GraphicEditor::Impl::Paste1Click()
{
    if (host.pasteColour)
        setDrawColour(host.pasteColour());
}

void GraphicEditor::Impl::ModifyColour1Click()
{
    if (!host.modifyColour)
        return;
    const std::int32_t before = drawColour;
    std::uint32_t colour = static_cast<std::uint32_t>(before);
    if (host.modifyColour(colour)) {
        const std::int32_t vcl = static_cast<std::int32_t>(colour & 0x00FFFFFFu);
        showDrawColour(vcl);
        setDrawColour(opaque(devtool::vclToArgb(vcl)));
    } else {
        // A refused dialog may still have written the argument; the colour stays as it was.
        showDrawColour(before);
    }
}

void GraphicEditor::Impl::UniqueColour1Click()
{
    const std::vector<std::uint32_t>& px = scene.composite.pixels;
    std::vector<std::uint32_t> sorted(px);
    std::sort(sorted.begin(), sorted.end());
    std::uint32_t v = opaque(devtool::vclToArgb(drawColour));
    // At most as many values are taken as the composite has pixels, plus the skipped white.
    for (std::size_t tries = 0; tries <= sorted.size() + 1; ++tries, ++v) {
        if (v == 0xFFFFFFFFu)
            continue;
        if (!std::binary_search(sorted.begin(), sorted.end(), v))
            break;
    }
    setDrawColour(v);
}

void GraphicEditor::Impl::MaskColourClick()
{
    setDrawColour(kKeyColour);
}

void GraphicEditor::Impl::wheelZoom(int delta)
{
    if (panning)
        return;
    QScrollBar* scale = slider(QStringLiteral("Scale"));
    if (!scale)
        return;
    ++suppress;
    scale->setValue(scale->value() + (delta > 0 ? -1 : 1));
    --suppress;
    if (view)
        view->setScale(static_cast<float>(scale->value()));
}

void GraphicEditor::Impl::startPan(QPoint pos)
{
    if (!view)
        return;
    panAnchor = pos + QPoint(static_cast<int>(view->hBar->position), static_cast<int>(view->vBar->position));
    panning = true;
    if (!overrideCursor) {
        QApplication::setOverrideCursor(Qt::SizeAllCursor);
        overrideCursor = true;
    }
}

void GraphicEditor::Impl::onMouseMove(QPoint, bool inside, QPoint doc)
{
    if (inside && current) {
        if (const devtool::Bmp32* e = editableOf(current)) {
            const int ex = doc.x() - current->comp->x, ey = doc.y() - current->comp->y;
            if (e->contains(ex, ey))
                hoverColour = e->pixel(ex, ey);
        }
        setStatusText(0, QStringLiteral("X = %1, Y = %2").arg(doc.x()).arg(doc.y()));
        setStatusText(1, QStringLiteral("Colour = %1").arg(hoverColour, 8, 16, QLatin1Char('0')));
    } else {
        setStatusText(0, QStringLiteral("X = , Y ="));
        setStatusText(1, QStringLiteral("Colour = "));
        hoverColour = vclColourToArgb(kClBtnFace);
    }
    if (swatch) {
        QPalette pal = swatch->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(opaque(hoverColour)));
        swatch->setPalette(pal);
        swatch->update();
    }
    if (!shape)
        return;
    if (shape->moving) {
        const QPoint to = doc - shape->grab;
        if (to != QPoint(shape->x, shape->y)) {
            shape->setGeometry(to.x(), to.y(), shape->width, shape->height);
            shape->moved = true;
        }
    } else if (!shape->finished) {
        shape->track(doc.x(), doc.y(), buttonHeld);
    }
}

bool GraphicEditor::Impl::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == window) {
        if (type == QEvent::Close && !closing) {
            closing = true;
            shape.reset();
            current = nullptr;
            layers.clear();
            while (!comps.empty())
                comps.pop_back();
            stretchBase.reset();
            if (host.closed)
                host.closed(owner);
        } else if (type == QEvent::Hide && !closing) {
            removeUpperLayers();
        }
        return false;
    }
    if (type == QEvent::Wheel) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && window && w->window() == window) {
            wheelZoom(static_cast<QWheelEvent*>(event)->angleDelta().y());
            return true;
        }
        return false;
    }
    if (type == QEvent::Enter) {
        if (auto* bar = qobject_cast<QScrollBar*>(watched); bar && bar->window() == window)
            sliderOnEnter = bar->value();
        return false;
    }
    if (type == QEvent::Leave) {
        // Leaving a slider bakes what it changed into the layer (the form's exit event).
        auto* bar = qobject_cast<QScrollBar*>(watched);
        if (bar && form && bar->window() == window)
            for (const char* name : kAdjustSliders)
                if (bar == form->find(QLatin1String(name)))
                    SliderExit(bar);
    }
    QWidget* viewParent = content ? content->parentWidget() : nullptr;
    if (!content || (watched != content && watched != viewParent))
        return false;
    auto mapped = [&](const QMouseEvent* me) {
        const QPoint local = me->position().toPoint();
        const QPoint inView = static_cast<QWidget*>(watched)->mapTo(view, local);
        return inView;
    };
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        onMousePress(me->button(), mapped(me));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton && panning) {
            panning = false;
            if (overrideCursor) {
                QApplication::restoreOverrideCursor();
                overrideCursor = false;
            }
        }
        if (me->button() == Qt::LeftButton)
            pressOnEditable = false;
        buttonHeld = false;
        onRelease(me->button(), mapped(me));
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint p = mapped(static_cast<QMouseEvent*>(event));
        if (p == lastMouse)
            return true;
        lastMouse = p;
        if (panning && view)
            view->setRangeBars(static_cast<float>(panAnchor.x() - p.x()),
                               static_cast<float>(panAnchor.y() - p.y()));
        const QPoint doc = view ? view->controlToBitmap(p) : p;
        const bool inside = doc.x() >= 0 && doc.y() >= 0 && doc.x() < scene.width && doc.y() < scene.height &&
                            hitsEditable(doc.x(), doc.y());
        onMouseMove(p, inside, doc);
        return true;
    }
    case QEvent::Leave:
        if (watched == viewParent && overrideCursor && !panning) {
            QApplication::restoreOverrideCursor();
            overrideCursor = false;
        }
        return false;
    default: return false;
    }
}

void GraphicEditor::Impl::updateStatus()
{
    if (current) {
        if (const devtool::Bmp32* e = editableOf(current); e && !e->isEmpty())
            transColour = e->pixel(0, e->height - 1);
    }
    setStatusText(3, QStringLiteral("Trans Colour = %1").arg(transColour, 8, 16, QLatin1Char('0')));
    const GComp* bg = background();
    setStatusText(4, QStringLiteral("Size %1, %2").arg(bg ? bg->width : 0).arg(bg ? bg->height : 0));
    setStatusText(5, componentEnabled ? QStringLiteral("Component = ") + componentName
                                      : QStringLiteral("Component = "));
}

void GraphicEditor::Impl::setStatusText(int panel, const QString& text)
{
    if (form)
        dfm::setStatusPanelText(form->find(QStringLiteral("StatusBar1")), panel, text);
}

QString GraphicEditor::Impl::statusText(int panel) const
{
    auto* bar = form ? qobject_cast<dfm::VclStatusBar*>(form->find(QStringLiteral("StatusBar1"))) : nullptr;
    return bar && panel >= 0 && panel < bar->panelTexts.size() ? bar->panelTexts[panel] : QString();
}

void GraphicEditor::Impl::setControlEnabled(const QString& name, bool on)
{
    QObject* o = form ? form->find(name) : nullptr;
    if (auto* a = qobject_cast<QAction*>(o))
        a->setEnabled(on);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setEnabled(on);
}

bool GraphicEditor::Impl::controlEnabled(const QString& name) const
{
    QObject* o = form ? form->find(name) : nullptr;
    if (auto* a = qobject_cast<QAction*>(o))
        return a->isEnabled();
    if (auto* w = qobject_cast<QWidget*>(o))
        return w->isEnabled();
    return false;
}

void GraphicEditor::Impl::setButtonChecked(const QString& name, bool on)
{
    if (auto* b = qobject_cast<QAbstractButton*>(form ? form->find(name) : nullptr))
        b->setChecked(on);
}

void GraphicEditor::Impl::setControlText(const QString& name, const QString& text)
{
    QObject* o = form ? form->find(name) : nullptr;
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (qobject_cast<QLabel*>(o))
        dfm::setLabelText(o, text);
}

void GraphicEditor::Impl::setControlTag(const QString& name, int value)
{
    if (QObject* o = form ? form->find(name) : nullptr)
        o->setProperty("Tag", value);
}

int GraphicEditor::Impl::controlTag(const QString& name) const
{
    QObject* o = form ? form->find(name) : nullptr;
    return o ? o->property("Tag").toInt() : 0;
}

QScrollBar* GraphicEditor::Impl::slider(const QString& name) const
{
    return form ? qobject_cast<QScrollBar*>(form->find(name)) : nullptr;
}

int GraphicEditor::Impl::sliderValue(const QString& name) const
{
    QScrollBar* s = slider(name);
    return s ? s->value() : 0;
}

void GraphicEditor::Impl::setLayerSliders(int brightness, int contrast, int red, int green, int blue,
                                          int transparency)
{
    setSliderValue(QStringLiteral("Brightness"), brightness);
    setSliderValue(QStringLiteral("Contrast"), contrast);
    setSliderValue(QStringLiteral("Red"), red);
    setSliderValue(QStringLiteral("Green"), green);
    setSliderValue(QStringLiteral("Blue"), blue);
    setSliderValue(QStringLiteral("Transparency"), transparency);
}

void GraphicEditor::Impl::setSliderValue(const QString& name, int value)
{
    if (QScrollBar* s = slider(name))
        s->setValue(value);
}

QTabBar* GraphicEditor::Impl::layerTabBar() const
{
    return form ? dfm::tabBarOf(form->find(QStringLiteral("LayerTab"))) : nullptr;
}
