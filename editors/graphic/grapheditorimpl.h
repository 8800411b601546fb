#pragma once
// The inside of the graphic editor, for its own sources and tests: the document (scene, layers
// and their undo rings), the window's controls and the handlers bound to the form.
#include "editors/graphic/grapheditor.h"
#include "editors/graphic/scene.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <Qt>

#include <array>
#include <memory>
#include <vector>

class QPainter;
class QTabBar;
class QScrollBar;

namespace dfm {
class Form;
class Gr32ImgView;
} // namespace dfm

namespace grapheditor {

// One undo entry of a layer.
struct LayerSnapshot {
    devtool::Bmp32 bitmap;
    std::int32_t brightness = 255, contrast = 255, transparency = 255;
    std::int32_t red = 255, blue = 255, green = 255;
    std::uint32_t drawColour = 0xFFFFFFFFu;
    std::int32_t docWidth = 0, docHeight = 0;
    std::int32_t stretchH = 0, stretchV = 0;
};

inline constexpr int kUndoSlots = 11;

struct LayerState {
    GComp* comp = nullptr;
    devtool::Bmp32 base;
    std::array<std::unique_ptr<LayerSnapshot>, kUndoSlots> ring;
    std::int32_t current = 0, newest = 0;
    std::int32_t brightness = 255, contrast = 255, transparency = 255, perColourTransparency = 255;
    std::uint32_t drawColour = 0xFFFFFFFFu;
    std::int32_t red = 255, blue = 255, green = 255;
    std::int32_t shownTransparency = 255;
    std::int32_t drawModeTag = 0;
    std::int32_t stretchH = 0, stretchV = 0;
};

// The widget the view shows the composite in; its owner paints it.
class ViewContent : public QWidget {
public:
    explicit ViewContent(QWidget* parent = nullptr);
    std::function<void(QPainter&, const QRect&)> paint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace grapheditor

struct GraphicEditor::Impl : QObject {
    Impl(GraphicEditor* owner, QWidget* parent, Host host);
    ~Impl() override;

    void build(QWidget* parent);
    void edit(devtool::Bmp32* target, const EditSource& source, bool applyAllowed,
              std::function<bool(bool)> onApply, std::function<void()> onApplied, const QObject* owner);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Document.
    grapheditor::LayerState* addLayerState(grapheditor::GComp* comp);
    void removeLayer(grapheditor::LayerState* state);
    void removeUpperLayers();
    void syncLayers();
    void NewLayer1Click();
    void DeleteLayer1Click();
    void CollapseLayers1Click();
    void LayerClear1Click();
    void LayerTabChange();
    void UndoClick();
    void RedoClick();
    void pushUndo();
    void resetUndo();
    void updateUndoButtons();
    std::unique_ptr<grapheditor::LayerSnapshot> makeSnapshot() const;
    void restoreSnapshot(const grapheditor::LayerSnapshot& s);
    void rebaseLayer();
    void paintView(QPainter& painter, const QRect& rect);
    // The editable bitmap of a layer: the background's image or the layer's editable.
    devtool::Bmp32* editableOf(grapheditor::LayerState* state) const;
    grapheditor::BgComp* background() const;
    int layerIndex(const grapheditor::LayerState* state) const;
    // The end of every change to the current layer's pixels.
    void commit();

    // Adjustments and whole-layer operations.
    void adjustFromSliders(bool withGains);
    void BrightnessChange();
    void ContrastChange();
    void SaturationChange();
    void SliderEnter(QObject* sender);
    void SliderExit(QObject* sender);
    void SetBrightnessClick();
    void TransparencyChange();
    void PerColourTransparencyChange();
    void setDrawColourAlpha(std::uint32_t alpha);
    void SetTransparencyClick();
    void ClearTransparencyClick();
    void ClearTransparentClick();
    void GrayScaleClick();
    void ScrollClick(QObject* sender);
    void StretchClick(QObject* sender);
    void ResizeBitmap1Click();
    void LoadBitmapClick();
    void LoadBitmap1Click();
    void SaveBitmapClick();
    void SaveSelectionClick();
    void LampMask1Click();
    void GradientMask1Click();
    void DiscReelEditorClick();
    void FloodFillDiffChange();
    void applyToolResult(const devtool::Bmp32& result);
    void resetColourSliders();
    // Slider and the colour-slider value under it: "value x 100 / 255 %".
    void showPercent(const char* label, const char* sliderName);
    // "Apply" lights up after a change to a layer above the background when Apply is allowed.
    void applyRule();
    // The end of an operation that keeps its result: commit, rebase and one undo entry.
    void bake();
    // Reads a picture through the host; false (and the message said) when it gives none.
    bool loadPicture(const QString& path, devtool::Bmp32& out);
    // Writes the picture where the save dialog says; the message when it cannot.
    void savePictureAs(const devtool::Bmp32& picture);

    // Drawing tools and selections.
    void onMousePress(Qt::MouseButton button, QPoint viewPos);
    void onPress(Qt::MouseButton button, QPoint viewPos);
    void onRelease(Qt::MouseButton button, QPoint viewPos);
    void beginShape(int mode, std::uint32_t colour, const devtool::Bmp32* erase);
    bool hitsEditable(int x, int y) const;
    bool shapeIsSelection() const { return shape && (shape->mode == 10 || shape->mode == 11); }
    // The drawing colour of a press: the draw colour with the PerColourTransparency alpha.
    std::uint32_t pressColour() const;
    QPoint toDocument(QPoint viewPos) const;
    void ShapeMenuPopup();
    void Copy2Click();
    void Cut1Click();
    void MaskBackground1Click();
    void Fill1Click();
    void UndoMove1Click();
    void UndoStretchScroll1Click();
    void Delete1Click();

    // Window.
    void ApplyClick();
    void ScaleChange();
    void ShowCheckerBoardClick();
    void ModeClick(const QObject* sender);
    void DrawModeClick(QObject* sender);
    void SetColour1Click();
    void Copy1Click();
    void Paste1Click();
    void ModifyColour1Click();
    void UniqueColour1Click();
    void MaskColourClick();
    void wheelZoom(int delta);
    void startPan(QPoint pos);
    void onMouseMove(QPoint viewPos, bool inside, QPoint doc);
    void setDrawColour(std::uint32_t argb);
    void showDrawColour(std::int32_t vcl);
    void updateStatus();
    void setStatusText(int panel, const QString& text);
    void setControlEnabled(const QString& name, bool on);
    bool controlEnabled(const QString& name) const;
    void setButtonChecked(const QString& name, bool on);
    void setControlText(const QString& name, const QString& text);
    void setControlTag(const QString& name, int value);
    int controlTag(const QString& name) const;
    int sliderValue(const QString& name) const;
    void setSliderValue(const QString& name, int value);
    // The six sliders that show a layer's adjustments.
    void setLayerSliders(int brightness, int contrast, int red, int green, int blue, int transparency);
    QScrollBar* slider(const QString& name) const;
    QTabBar* layerTabBar() const;
    QString statusText(int panel) const;
    bool targetAlive() const;

    QPoint pressPoint; // the document point of the last press

    GraphicEditor* owner;
    Host host;

    grapheditor::GScene scene;
    std::vector<std::unique_ptr<grapheditor::LayerState>> layers;
    std::vector<std::unique_ptr<grapheditor::GComp>> comps;
    grapheditor::LayerState* current = nullptr;
    std::unique_ptr<grapheditor::ShapeComp> shape;

    QPointer<QWidget> window;
    std::unique_ptr<dfm::Form> form;
    QPointer<dfm::Gr32ImgView> view;
    QPointer<grapheditor::ViewContent> content;
    QPointer<QWidget> swatch;

    devtool::Bmp32* target = nullptr;
    QPointer<const QObject> targetOwner;
    bool targetGuarded = false;
    std::function<bool(bool)> onApply;
    std::function<void()> onApplied;
    bool applyAllowed = false;
    bool adjustEnabled = false;
    int suppress = 0;

    std::int32_t drawColour = 0xFFFFFF;
    std::int32_t dialogColour = 0;
    std::uint32_t hoverColour = 0;
    int toolMode = 0;
    bool pressOnEditable = false;
    bool buttonHeld = false;
    bool panning = false;
    QPoint panAnchor;
    bool overrideCursor = false;
    QPoint lastMouse{static_cast<int>(0x80000000u), static_cast<int>(0x80000000u)};
    bool closing = false;
    bool firstDiscReel = true;
    devtool::Bmp32 eraseSource;
    bool eraseAvailable = false;
    bool componentEnabled = false;
    QString componentName;
    std::uint32_t transColour = 0;
    int sliderOnEnter = 0;
    std::unique_ptr<devtool::Bmp32> stretchBase;
};
