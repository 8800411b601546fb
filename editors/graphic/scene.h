#pragma once
// The graphic editor's document: a scene that composes its components (the background, the
// layers above it and at most one shape being drawn) into one composite bitmap, bottom first.
// The scene does not own its components; whoever makes one deletes it, and a component joins
// the scene when made and leaves it when deleted. GUI thread only.
#include "editors/bmp32.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace grapheditor {

// Marks an empty pixel in shape, stroke, selection, mask and overlay bitmaps.
inline constexpr std::uint32_t kKeyColour = 0xFFC9B1D3u;

// The per-pixel rule of keyed bitmaps: every source pixel but the key colour is written.
void skipKeyColour(std::uint32_t src, std::uint32_t& dst, std::uint32_t masterAlpha);
// A w x h bitmap of transparent black drawn through skipKeyColour.
[[nodiscard]] devtool::Bmp32 keyedBitmap(int w, int h);

class GComp;

class GScene {
public:
    GScene();
    GScene(const GScene&) = delete;
    GScene& operator=(const GScene&) = delete;

    // Recomposes a rectangle (right and bottom exclusive) of the composite from the components
    // that cover it, bottom first, then tells the window.
    void invalidate(const devtool::Rect& rect);
    // Draws what lies below upTo, within its rectangle, into out (upTo's origin at out's 0, 0).
    void composeBelow(const GComp* upTo, devtool::Bmp32& out);
    // Sets the document size; the composite is resized and the window told when it changes.
    void setDocumentSize(int w, int h);

    std::int32_t width = 0, height = 0;
    devtool::Bmp32 composite;
    std::vector<GComp*> components; // z-order, bottom first; not owned
    bool autoCompose = true;
    std::function<void()> changed;
};

class GComp {
public:
    enum Kind : std::int32_t { Background = 1, Layer = 11, Shape = 30 };

    GComp(GScene* scene, std::int32_t kind);
    virtual ~GComp();
    GComp(const GComp&) = delete;
    GComp& operator=(const GComp&) = delete;

    // Redraws the bitmap from the component's own sources.
    virtual void render() {}
    // Runs after a resize, before render.
    virtual void onResized() {}

    void setGeometry(int x, int y, int w, int h);
    // Renders and, when visible, recomposes the rectangle the component covers.
    void refresh();
    void recomposeRect() const;
    devtool::Rect rect() const { return {x, y, x + width, y + height}; }

    GScene* scene;
    std::int32_t kind;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool visible = true;
    devtool::Bmp32 bitmap;
};

class BgComp : public GComp {
public:
    explicit BgComp(GScene* scene);
    void render() override;
    // Keyed: the background shows through wherever the image has the colour of its bottom-left
    // pixel. Not keyed: everything is opaque.
    void setKeyed(bool keyed);

    devtool::Bmp32 image;
    std::uint32_t backColour;
};

class LayerComp : public GComp {
public:
    LayerComp(GScene* scene, int w, int h);
    void render() override;
    void onResized() override;
    // Rebuilds the display copy from the editable bitmap (stretched to the component's size).
    void recompose();
    void setBlend(std::int32_t flag);
    void setImage(const devtool::Bmp32& picture);

    devtool::Bmp32 display;
    devtool::Bmp32 editable;
    std::int32_t blend = 0;
    std::int32_t stretchFilter = 2;

private:
    void applyDrawModes();
};

// The figure, stroke or selection being made over the layers; the tools fill it.
class ShapeComp : public GComp {
public:
    explicit ShapeComp(GScene* scene);
    void onResized() override;

    // One more point of the drag in document pixels: the figure is drawn anew from the start
    // point (freehand and lasso add to what is there).
    void track(int x, int y, bool held);
    // The end of a drag. A selection not yet made is cut out of what the layers below show;
    // startMove begins dragging the made selection from (x, y).
    void finish(bool startMove, int x, int y);
    // The view point lies on the selection (for a lasso, on a pixel inside it).
    bool hit(int viewX, int viewY) const;
    // Cuts the lasso's outside out of the selection and draws the outline shown around it.
    void lassoMask(devtool::Bmp32& selection);
    void drawPath(devtool::Bmp32& target, std::uint32_t colour, bool includeEnd) const;
    // Shows the selection (and its outline) again after it changed; counts as a move.
    void redraw();
    // Moves the selection's pixels by one (0 left, 1 right, 2 up, 3 down), doubling the edge.
    void scrollSelection(int direction);
    // Grows (0, 2) or shrinks (1, 3) the selection from its base by one pixel on both sides.
    void stretchSelection(int direction);

    std::int32_t x0 = 0, y0 = 0;
    QPoint last{-1, -1};
    QPoint grab{0, 0};
    std::int32_t dx = 0, dy = 0;
    bool moving = false, moved = false, finished = false;
    std::int32_t mode =
        0; // 1 draw, 2 line, 3 box, 4 block fill, 5 circle, 6 ellipse, 10 box select, 11 lasso
    std::vector<devtool::Point> lasso;
    std::unique_ptr<devtool::Bmp32> mask, selection, overlay;
    devtool::Bmp32 selectionBase;
    devtool::Bmp32 stroke;
    const devtool::Bmp32* eraseSource = nullptr;
    QPoint moveStart{0, 0};
    std::int32_t stretchH = 0, stretchV = 0;
    std::uint32_t colour = 0;
    std::function<QPoint(int, int)> mapper;
};

// The outline of selections: a nine-step pattern of black and white pairs and one gap, each side
// starting it afresh; pixels off the bitmap advance the pattern without being written.
void drawDashedRect(devtool::Bmp32& bmp, int x1, int y1, int x2, int y2);
void drawDashedHLine(devtool::Bmp32& bmp, int x1, int x2, int y);
void drawDashedVLine(devtool::Bmp32& bmp, int x, int y1, int y2);
// x1 <= x < x2, y1 <= y < y2, clipped to the bitmap.
void fillRectClipped(devtool::Bmp32& bmp, int x1, int y1, int x2, int y2, std::uint32_t colour);
// Fills the area around (x, y) bounded by pixels of exactly the colour (alpha included); a seed
// on the colour starts filling below it.
void boundaryFill(devtool::Bmp32& bmp, int x, int y, std::uint32_t colour);

} // namespace grapheditor
