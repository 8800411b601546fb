// The graphic editor's document: composing, the layer operations and each layer's undo ring,
// driven through a real editor whose window stays hidden.
#include "editors/graphic/grapheditorimpl.h"

#include <QScrollBar>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace grapheditor;

namespace {

// Colours carry alpha in the top byte: 0xFF00FF00 is opaque green, and 0x00000000 is fully
// transparent.
devtool::Bmp32 solid(int w, int h, std::uint32_t argb)
{
    devtool::Bmp32 b;
    b.setSize(w, h);
    b.fill(argb);
    return b;
}

// Member order matters: d is a reference taken from editor, so editor has to be declared, and thus
// built, first. Tests call edit() before using the layers; with the empty arguments used here it
// leaves a background at index 0 and one layer at index 1, which is current.
struct Editor {
    GraphicEditor editor{nullptr, {}};
    GraphicEditor::Impl& d = editor.impl();
    QStringList tabs() const
    {
        QStringList out;
        QTabBar* t = d.layerTabBar();
        // Without a tab bar the loop never runs and the result is an empty list.
        for (int i = 0; t && i < t->count(); ++i)
            out << t->tabText(i);
        return out;
    }
    // Qt signals a tab change only when the index differs, so selecting the tab that is already
    // current triggers nothing.
    void selectTab(int i) const
    {
        d.layerTabBar()->setCurrentIndex(i); // the tab control routes this to LayerTabChange
    }
    void paintLayer(int index, std::uint32_t argb) const
    {
        // The cast is unchecked, so index must be 1 or higher: layers[0] holds a BgComp, not a
        // LayerComp.
        auto* l = static_cast<LayerComp*>(d.layers[static_cast<std::size_t>(index)]->comp);
        l->editable.fill(argb);
        l->recompose();
    }
};

TEST(GraphicEditorDocument, CompositeOfBackgroundAndTwoLayers)
{
    GScene scene;
    scene.setDocumentSize(4, 2);
    BgComp bg(&scene);
    bg.image = solid(4, 2, 0xFF112233u);
    bg.setGeometry(0, 0, 4, 2);
    LayerComp lower(&scene, 4, 2);
    lower.editable = solid(4, 2, 0xFF00FF00u);
    lower.setGeometry(1, 0, 2, 2); // stretched editable onto a smaller component
    lower.recompose();
    LayerComp upper(&scene, 1, 1);
    upper.setImage(solid(1, 1, 0xFF0000FFu));
    upper.setGeometry(3, 1, 1, 1);

    // Indexed want[y][x]. The lower layer covers columns 1 and 2 in both rows and the upper one
    // just pixel (3,1), so (3,0) still shows the background. The lower bitmap is one flat colour,
    // so the expected values don't depend on how stretching samples it.
    const std::uint32_t want[2][4] = {{0xFF112233u, 0xFF00FF00u, 0xFF00FF00u, 0xFF112233u},
                                      {0xFF112233u, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(scene.composite.pixel(x, y), want[y][x]) << x << "," << y;
}

TEST(GraphicEditorDocument, EmptyComponentAndOutsideInvalidationDoNothing)
{
    GScene scene;
    scene.setDocumentSize(3, 3);
    int calls = 0;
    scene.changed = [&] { ++calls; };
    // A marker colour that no component supplies: if refreshing the zero-width layer recomposed
    // anything, pixel (0,0) would lose it.
    scene.composite.fill(0xFF445566u);
    LayerComp empty(&scene, 0, 5);
    empty.refresh();
    EXPECT_EQ(scene.composite.pixel(0, 0), 0xFF445566u);
    // Drops notifications from the set-up, so the loop counts those of invalidate() alone.
    calls = 0;
    struct Case {
        devtool::Rect rect;
    };
    // Rectangles are left, top, right, bottom with right and bottom exclusive. In the 3x3 document
    // the first starts just past the right edge, the second ends at the top left corner, the third
    // starts below the last row and the fourth is inverted.
    for (const Case& c : {Case{{3, 0, 9, 3}}, Case{{-5, -5, 0, 0}}, Case{{0, 3, 3, 8}}, Case{{2, 2, 1, 1}}}) {
        scene.invalidate(c.rect);
        EXPECT_EQ(calls, 0) << c.rect.left << "," << c.rect.top;
    }
    // Clipped to the document this leaves the single pixel (2,2), which is enough for exactly one
    // notification.
    scene.invalidate({2, 2, 10, 10});
    EXPECT_EQ(calls, 1);
}

TEST(GraphicEditorDocument, KeyedBackgroundMakesItsBottomLeftColourTransparent)
{
    GScene scene;
    BgComp bg(&scene);
    bg.setKeyed(true); // no image: nothing to read the key from
    EXPECT_EQ(bg.backColour >> 24, 0u);
    bg.image = solid(2, 2, 0x00AABBCCu);
    // A half-transparent pixel away from the bottom left corner (0,1) where the key is read.
    // Keying must turn it opaque, 0x80 becoming 0xFF, while the key-coloured pixels get alpha 0.
    bg.image.pixel(1, 0) = 0x80010203u;
    bg.setKeyed(true);
    EXPECT_EQ(bg.image.pixel(0, 1), 0x00AABBCCu);
    EXPECT_EQ(bg.image.pixel(1, 0), 0xFF010203u);
    bg.setKeyed(false);
    EXPECT_EQ(bg.image.pixel(0, 1), 0xFFAABBCCu);
    EXPECT_EQ(bg.backColour >> 24, 0xFFu);
}

TEST(GraphicEditorDocument, ComposeBelowGivesWhatLiesUnderAComponent)
{
    GScene scene;
    scene.setDocumentSize(3, 1);
    BgComp bg(&scene);
    bg.image = solid(3, 1, 0xFF101010u);
    bg.setGeometry(0, 0, 3, 1);
    LayerComp layer(&scene, 3, 1);
    layer.setImage(solid(3, 1, 0xFF202020u));
    ShapeComp shape(&scene);
    shape.setGeometry(1, 0, 2, 1);
    // The target has the shape's size, not the document's: out (0,0) corresponds to document pixel
    // (1,0).
    devtool::Bmp32 out = solid(2, 1, 0);
    scene.composeBelow(&shape, out);
    EXPECT_EQ(out.pixel(0, 0), 0xFF202020u);
    EXPECT_EQ(out.pixel(1, 0), 0xFF202020u);
    // Composing on request must leave the scene's automatic composing switched on, or later
    // changes would stop showing.
    EXPECT_TRUE(scene.autoCompose);
}

TEST(GraphicEditorDocument, TabsShowTheLayersUpToTheCurrentOne)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    e.d.NewLayer1Click();
    // Both layers are filled with opaque colours, so the composite pixel tells which visible layer
    // is topmost.
    e.paintLayer(1, 0xFFFF0000u);
    e.paintLayer(2, 0xFF0000FFu);
    ASSERT_EQ(e.tabs(), (QStringList{"BackGround", "Layer1", "Layer2"}));
    e.selectTab(0);
    EXPECT_FALSE(e.d.layers[1]->comp->visible);
    EXPECT_FALSE(e.d.layers[2]->comp->visible);
    EXPECT_EQ(e.d.current, e.d.layers[0].get());
    EXPECT_EQ(e.d.scene.composite.pixel(5, 5), 0x00000000u); // the empty background image
    e.selectTab(2);
    EXPECT_TRUE(e.d.layers[1]->comp->visible);
    EXPECT_TRUE(e.d.layers[2]->comp->visible);
    EXPECT_EQ(e.d.scene.composite.pixel(5, 5), 0xFF0000FFu);
    e.selectTab(1);
    EXPECT_EQ(e.d.scene.composite.pixel(5, 5), 0xFFFF0000u);
}

TEST(GraphicEditorDocument, DeletingTheSecondOfThreeLayersRenamesTheRest)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    e.d.NewLayer1Click();
    e.d.NewLayer1Click();
    e.paintLayer(3, 0xFF00FF00u);
    // Kept to recognise the layer by address, since deleting renames it from Layer3 to Layer2 and
    // moves it from index 3 to 2.
    GComp* third = e.d.layers[3]->comp;
    e.selectTab(2);
    e.d.DeleteLayer1Click();
    EXPECT_EQ(e.tabs(), (QStringList{"BackGround", "Layer1", "Layer2"}));
    EXPECT_EQ(e.d.layerTabBar()->currentIndex(), 2);
    ASSERT_EQ(e.d.layers.size(), 3u);
    EXPECT_EQ(e.d.layers[2]->comp, third);
    EXPECT_EQ(e.d.current, e.d.layers[2].get());
    EXPECT_EQ(e.d.scene.components.size(), 3u);
    // Selecting tab 2 had hidden this layer; green here shows that it became visible again when it
    // took over the current tab.
    EXPECT_EQ(e.d.scene.composite.pixel(0, 0), 0xFF00FF00u);
    e.selectTab(0);
    e.d.DeleteLayer1Click(); // the background stays
    EXPECT_EQ(e.d.layers.size(), 3u);
}

TEST(GraphicEditorDocument, CollapseKeepsAnUpperLayersTransparentArea)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    e.d.NewLayer1Click();
    e.paintLayer(1, 0xFFFF0000u);
    auto* upper = static_cast<LayerComp*>(e.d.layers[2]->comp);
    upper->editable.fill(0xFF0000FFu);
    // The hole lies over opaque red. Collapsing copies the upper layer's pixel with its alpha, so
    // the result is 0x00000000, where blending would have given 0xFFFF0000.
    upper->editable.pixel(3, 3) = 0x00000000u;
    upper->recompose();
    const int undoBefore = e.d.layers[0]->current;
    e.d.CollapseLayers1Click();
    ASSERT_EQ(e.d.layers.size(), 1u);
    EXPECT_EQ(e.tabs(), QStringList{"BackGround"});
    const devtool::Bmp32& img = static_cast<BgComp*>(e.d.layers[0]->comp)->image;
    EXPECT_EQ(img.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(3, 3), 0x00000000u);
    EXPECT_EQ(e.d.layers[0]->current, undoBefore);
    EXPECT_EQ(e.d.scene.components.size(), 1u);
}

TEST(GraphicEditorDocument, ClearFillsTheLayerAndMakesNoUndoEntry)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    LayerState* layer = e.d.current;
    e.d.LayerClear1Click();
    EXPECT_EQ(static_cast<LayerComp*>(layer->comp)->editable.pixel(0, 0), 0x00000000u);
    EXPECT_EQ(layer->current, 0);
    EXPECT_EQ(layer->newest, 0);
    e.selectTab(0);
    e.d.LayerClear1Click();
    // The background clears to opaque white, unlike a layer, which clears to transparent.
    EXPECT_EQ(static_cast<BgComp*>(e.d.layers[0]->comp)->image.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(e.d.layers[0]->newest, 0);
}

TEST(GraphicEditorDocument, UndoRingHoldsElevenEntriesAndTenSteps)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    LayerState* s = e.d.current;
    auto* layer = static_cast<LayerComp*>(s->comp);
    // Entry k holds a picture of colour k; entry 0 is the reset's white page.
    for (std::uint32_t k = 1; k <= 10; ++k) {
        // The colour's low byte is the entry number, so a pixel read back names the entry it came
        // from.
        layer->editable.fill(0xFF000000u | k);
        e.d.pushUndo();
    }
    for (const auto& slot : s->ring)
        EXPECT_TRUE(slot);
    EXPECT_EQ(s->ring[0]->bitmap.pixel(0, 0), 0xFFFFFFFFu);
    layer->editable.fill(0xFF00000Bu);
    // The ring has slots 0 to 10. Ten pushes after the reset filled slots 1 to 10, so this one
    // wraps to slot 0 and the white page is lost.
    e.d.pushUndo(); // overwrites the oldest
    EXPECT_EQ(s->current, 0);
    EXPECT_EQ(s->ring[0]->bitmap.pixel(0, 0), 0xFF00000Bu);
    int steps = 0;
    // From slot 0 undo wraps back to 10 and goes down to 1, the oldest entry left: ten steps. The
    // limit of 20 ends the loop should Undo stay enabled.
    while (e.d.controlEnabled("Undo") && steps < 20) {
        e.d.UndoClick();
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(layer->editable.pixel(0, 0), 0xFF000001u);
    e.d.UndoClick(); // disabled: nothing changes
    EXPECT_EQ(layer->editable.pixel(0, 0), 0xFF000001u);
    EXPECT_TRUE(e.d.controlEnabled("Redo"));
    e.d.RedoClick();
    EXPECT_EQ(layer->editable.pixel(0, 0), 0xFF000002u);
}

TEST(GraphicEditorDocument, TenUndosFromAFullRing)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    LayerState* s = e.d.current;
    // Fills the ring without wrapping: current goes from 0 to 10, so the ten undos end on the
    // reset's entry.
    for (int k = 0; k < 10; ++k)
        e.d.pushUndo();
    int steps = 0;
    while (e.d.controlEnabled("Undo") && steps < 20) {
        e.d.UndoClick();
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_FALSE(e.d.controlEnabled("Undo"));
    EXPECT_EQ(s->current, 0);
}

TEST(GraphicEditorDocument, PushAfterUndoDropsRedo)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    LayerState* s = e.d.current;
    for (int k = 0; k < 3; ++k)
        e.d.pushUndo();
    e.d.UndoClick();
    e.d.UndoClick();
    EXPECT_TRUE(e.d.controlEnabled("Redo"));
    // Three pushes and two undos leave current at 1. This push writes slot 2, makes it the newest
    // and empties slot 3, so nothing remains to redo.
    e.d.pushUndo();
    EXPECT_FALSE(e.d.controlEnabled("Redo"));
    EXPECT_EQ(s->newest, s->current);
    EXPECT_EQ(s->current, 2);
    EXPECT_FALSE(s->ring[3]);
}

TEST(GraphicEditorDocument, EachLayerKeepsItsOwnRing)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    e.d.pushUndo();
    e.d.pushUndo();
    e.d.NewLayer1Click();
    // The new layer is current and its ring holds just its starting entry, whatever was pushed on
    // the layer below.
    EXPECT_FALSE(e.d.controlEnabled("Undo"));
    e.selectTab(1);
    EXPECT_TRUE(e.d.controlEnabled("Undo"));
    EXPECT_EQ(e.d.current->current, 2);
    // Tab switches make no entry.
    e.selectTab(2);
    e.selectTab(1);
    EXPECT_EQ(e.d.current->newest, 2);
    e.d.DeleteLayer1Click();
    EXPECT_EQ(e.d.layers.size(), 2u);
    EXPECT_EQ(e.d.current->newest, 0); // what is left is the ring of the layer that was above
}

TEST(GraphicEditorDocument, UndoRestoresTheDocumentSizeAndSliders)
{
    Editor e;
    e.editor.edit(nullptr, {}, false, {}, {});
    LayerState* s = e.d.current;
    // Set before the push because an entry records the sliders as they are at that moment: entry 1
    // holds red 100 and size 200x200, entry 2 red 255 and 50x60.
    s->red = 100;
    e.d.pushUndo();
    s->red = 255;
    e.d.scene.setDocumentSize(50, 60);
    auto* layer = static_cast<LayerComp*>(s->comp);
    layer->setGeometry(0, 0, 50, 60);
    layer->editable.setSize(50, 60);
    e.d.pushUndo();
    e.d.UndoClick();
    EXPECT_EQ(e.d.scene.width, 200);
    EXPECT_EQ(e.d.scene.height, 200);
    EXPECT_EQ(layer->width, 200);
    EXPECT_EQ(layer->editable.width, 200);
    // The undo runs on the layer's ring, yet the background's component must match the restored
    // document size too.
    EXPECT_EQ(e.d.layers[0]->comp->height, 200);
    EXPECT_EQ(s->red, 100);
    EXPECT_EQ(e.d.sliderValue("Red"), 100);
    EXPECT_EQ(e.d.statusText(4), "Size 200, 200");
}

} // namespace
