// The graphic editor's window driven through its real widgets offscreen: edit, Apply, the wheel,
// closing, the colour menu and the status bar.
#include "editors/graphic/tests/editorwindow.h"

#include "forms/form.h"
#include "forms/imgview.h"
#include "render/syscolours.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

using namespace grapheditor;

namespace {

using graphictest::picture;
using graphictest::Window;

TEST(GraphicEditorWindow, EditWithoutTargetOpensAWhitePageAndApplyOnlyStoresThePresets)
{
    Window w;
    ASSERT_TRUE(w.editor->window());
    EXPECT_FALSE(w.editor->window()->isVisible());
    EXPECT_EQ(w.editor->window()->windowTitle(), "Graphic Editor");
    // With neither a target nor an enabled source, the editor makes its own white page of 200 x
    // 200.
    w.editor->edit(nullptr, {}, true, {}, {});
    EXPECT_TRUE(w.editor->window()->isVisible());
    EXPECT_EQ(w.d().scene.width, 200);
    EXPECT_EQ(w.d().scene.height, 200);
    EXPECT_EQ(w.d().scene.composite.pixel(199, 199), 0xFFFFFFFFu);
    EXPECT_EQ(w.d().statusText(4), "Size 200, 200");
    EXPECT_EQ(w.d().statusText(3), "Trans Colour = ffffffff");
    // Apply stays disabled until the picture has changed.
    EXPECT_FALSE(w.d().controlEnabled("Apply"));
    w.paint(0xFF123456u);
    EXPECT_TRUE(w.d().controlEnabled("Apply"));
    // The control's tag holds the brightness setting, and Apply copies it into the preset. The
    // contrast works the same way.
    w.d().setControlTag("SetBrightness", 300);
    w.d().setControlTag("SetContrast", 40);
    w.click("Apply");
    EXPECT_EQ(GraphicEditor::brightnessPreset, 300);
    EXPECT_EQ(GraphicEditor::contrastPreset, 40);
    EXPECT_TRUE(w.d().controlEnabled("Apply")); // nothing was written
    // The presets are static and outlive this window, so they are set back for tests that run
    // later in the process.
    GraphicEditor::brightnessPreset = GraphicEditor::contrastPreset = 255;
}

// The host is asked twice: with true before the write, when its answer decides whether anything is
// written, and with false afterwards. A refusal ends the process after the first question, leaves
// the target as it was and keeps Apply enabled for another try.
TEST(GraphicEditorWindow, ApplyWritesTheLayerButKeepsTheTargetsDrawSettings)
{
    struct Case {
        const char* name;
        bool accept;
        std::uint32_t want;
        bool applyEnabledAfter;
        int appliedCalls;
    };
    for (const Case& c :
         {Case{"accepted", true, 0xFF00AA00u, false, 1}, Case{"refused", false, 0xFF0000FFu, true, 0}}) {
        Window w;
        devtool::Bmp32 target = picture(50, 40, 0xFF0000FFu);
        // These two settings belong to the target and not to the picture. Replacing the whole
        // bitmap by the layer's would lose them.
        target.drawMode = 1;
        target.stretchFilter = 4;
        std::vector<bool> asked;
        int applied = 0;
        w.editor->edit(
            &target, {}, true,
            [&](bool before) {
                asked.push_back(before);
                return c.accept;
            },
            [&] { ++applied; });
        EXPECT_EQ(w.d().scene.width, 50) << c.name;
        EXPECT_EQ(w.d().statusText(4), "Size 50, 40") << c.name;
        w.paint(0xFF00AA00u);
        // A second entry in the undo ring enables Undo, so the last check can tell a ring that was
        // emptied from one that had nothing in it.
        w.d().pushUndo();
        w.click("Apply");
        // The last pixel is checked, so a write that stopped short of the full 50 x 40 would show.
        EXPECT_EQ(target.pixel(49, 39), c.want) << c.name;
        EXPECT_EQ(target.width, 50) << c.name;
        EXPECT_EQ(target.drawMode, 1) << c.name;
        EXPECT_EQ(target.stretchFilter, 4) << c.name;
        EXPECT_EQ(applied, c.appliedCalls) << c.name;
        // The refused case stops at the question before the write, so the one with false is
        // missing from its list.
        const std::vector<bool> wantAsked =
            c.accept ? std::vector<bool>{true, false} : std::vector<bool>{true};
        EXPECT_EQ(asked, wantAsked) << c.name;
        EXPECT_EQ(w.d().controlEnabled("Apply"), c.applyEnabledAfter) << c.name;
        // After a write the ring holds only the applied picture.
        EXPECT_EQ(w.d().controlEnabled("Undo"), !c.accept) << c.name;
    }
}

TEST(GraphicEditorWindow, ApplyWritesNothingOnceTheTargetsOwnerIsGone)
{
    Window w;
    // This object stands for the target's owner. Its end, not the target's, is what tells the
    // editor to stop writing, so the target can still be examined here.
    auto holder = std::make_unique<QObject>();
    devtool::Bmp32 target = picture(8, 8, 0xFF0000FFu);
    // Both callbacks raise this one counter, so zero at the end proves that neither ran after the
    // owner was gone.
    int calls = 0;
    w.editor->edit(
        &target, {}, true,
        [&](bool) {
            ++calls;
            return true;
        },
        [&] { ++calls; }, holder.get());
    w.paint(0xFFFFFF00u);
    holder.reset();
    w.click("Apply");
    EXPECT_EQ(target.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(calls, 0);
}

TEST(GraphicEditorWindow, WheelZoomsAnywhereInTheWindow)
{
    Window w;
    w.editor->edit(nullptr, {}, false, {}, {});
    QScrollBar* scale = w.d().slider("Scale");
    QScrollBar* red = w.d().slider("Red");
    ASSERT_TRUE(scale && red);
    struct Step {
        QWidget* over;
        int delta;
        int want;
    };
    // A negative delta zooms in and a positive one out, by one whole step. The last step asks for
    // less than 1 and must stay at 1. The order matters, as each step starts from the scale the
    // previous one left.
    for (const Step& s : {Step{red, -120, 2}, Step{w.d().content, -120, 3}, Step{red, 120, 2},
                          Step{scale, 120, 1}, Step{w.d().content, 120, 1}}) {
        const int redBefore = red->value();
        w.wheel(s.over, s.delta);
        EXPECT_EQ(scale->value(), s.want);
        EXPECT_EQ(w.d().view->scaleX, static_cast<float>(s.want));
        EXPECT_EQ(red->value(), redBefore); // the slider under the wheel does not move
    }
    // The slider itself zooms too, and its label follows.
    scale->setValue(5);
    EXPECT_EQ(w.d().view->scaleX, 5.0f);
    // The scrolled content follows the zoom: a 200 pixel page at scale 5 is 1000 pixels wide and
    // high.
    EXPECT_EQ(w.d().content->size(), QSize(1000, 1000));
    auto* label = qobject_cast<QLabel*>(w.d().form->find("ScaleValue"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "5");
}

TEST(GraphicEditorWindow, RepeatedClosesCallTheHostOnce)
{
    Window w;
    w.editor->edit(nullptr, {}, false, {}, {});
    w.editor->window()->close();
    // The second close event is sent directly, so the close handler runs again although the window
    // is already closed.
    QCloseEvent again;
    QApplication::sendEvent(w.editor->window(), &again);
    EXPECT_EQ(w.closedCalls, 1);
    EXPECT_TRUE(w.d().layers.empty());
    EXPECT_TRUE(w.d().scene.components.empty());
}

TEST(GraphicEditorWindow, HidingDropsTheUpperLayers)
{
    Window w;
    w.editor->edit(nullptr, {}, false, {}, {});
    w.click("NewLayer1");
    // The edit started with two layers, and the new one makes three.
    EXPECT_EQ(w.d().layers.size(), 3u);
    w.editor->window()->hide();
    // Hiding leaves just the lowest layer and its tab, but it is not a close, so the host is not
    // told. The next edit builds up to two layers again.
    EXPECT_EQ(w.d().layers.size(), 1u);
    EXPECT_EQ(w.d().layerTabBar()->count(), 1);
    EXPECT_EQ(w.closedCalls, 0);
    w.editor->edit(nullptr, {}, false, {}, {});
    EXPECT_EQ(w.d().layers.size(), 2u);
}

TEST(GraphicEditorWindow, ColourMenuGoesThroughTheHost)
{
    Window w;
    w.editor->edit(nullptr, {}, false, {}, {});
    // The colour is split on its way in. The editor's own value keeps red in the low byte, so
    // 0x102030 becomes 0x302010, and the alpha 0x80 goes to the transparency slider.
    w.d().setDrawColour(0x80102030u);
    EXPECT_EQ(w.d().drawColour, 0x302010);
    EXPECT_EQ(w.d().sliderValue("PerColourTransparency"), 0x80);
    w.click("Copy1");
    // Copying a colour gives it full alpha, whatever the slider says.
    EXPECT_EQ(w.copied, 0xFF102030u);
    w.clipboard = 0;
    w.click("Paste1");
    // Pasting keeps the alpha from the clipboard, so zero arrives as fully transparent black and
    // not as opaque black.
    EXPECT_EQ(w.d().current->drawColour, 0x00000000u);
    EXPECT_EQ(w.d().drawColour, 0);
    w.click("MaskColour");
    EXPECT_EQ(w.d().current->drawColour, kKeyColour);
    // The page is white with one black pixel: the first colour the picture lacks from black up.
    w.d().setDrawColour(0xFF000000u);
    w.paint(0xFFFFFFFFu);
    // With black present in the picture, the search from 0xFF000000 upwards has to pass it and end
    // at 0xFF000001.
    static_cast<LayerComp*>(w.d().current->comp)->editable.pixel(0, 0) = 0xFF000000u;
    w.d().commit();
    w.click("UniqueColour1");
    EXPECT_EQ(w.d().current->drawColour, 0xFF000001u);
}

TEST(GraphicEditorWindow, ModifyColourShowsTheAcceptedValue)
{
    for (const bool accept : {true, false}) {
        Window w;
        // The callback changes the colour even when it refuses, so the test shows that a refused
        // value is thrown away and not just left unset.
        w.host.modifyColour = [accept](std::uint32_t& c) {
            c = 0x00332211u;
            return accept;
        };
        // The editor is built again so that it works with the changed host.
        w.editor = std::make_unique<GraphicEditor>(nullptr, w.host);
        w.editor->edit(nullptr, {}, false, {}, {});
        w.d().setDrawColour(0xFFAABBCCu);
        w.click("ModifyColour1");
        // The dialog's value has blue in the high byte and red in the low one: 0x332211 is shown
        // as it is and becomes 0xFF112233 for the layer. When refused, both keep the colour set
        // before, 0xFFAABBCC, each in its own byte order.
        EXPECT_EQ(w.d().drawColour, accept ? 0x00332211 : 0x00CCBBAA);
        EXPECT_EQ(w.d().current->drawColour, accept ? 0xFF112233u : 0xFFAABBCCu);
    }
}

TEST(GraphicEditorWindow, MovesOverTheViewShowPositionAndColour)
{
    Window w;
    devtool::Bmp32 target = picture(20, 20, 0xFF336699u);
    target.pixel(3, 4) = 0xFF010203u;
    w.editor->edit(&target, {}, false, {}, {});
    QApplication::processEvents();
    QWidget* content = w.d().content;
    ASSERT_TRUE(content);
    // The document position is first turned into a view position and then into one relative to the
    // content widget, which is the receiver of the event. At scale 1 one picture pixel is one
    // widget pixel.
    const QPoint at = w.d().view->imageRect().topLeft() + QPoint(3, 4);
    const QPoint local = content->mapFrom(w.d().view.data(), at);
    // No button is held, so this is plain hovering and no tool is involved.
    QMouseEvent move(QEvent::MouseMove, QPointF(local), content->mapToGlobal(QPointF(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(content, &move);
    EXPECT_EQ(w.d().statusText(0), "X = 3, Y = 4");
    EXPECT_EQ(w.d().statusText(1), "Colour = ff010203");
    EXPECT_EQ(w.d().swatch->palette().color(QPalette::Window).rgb(), 0xFF010203u);
    EXPECT_EQ(w.d().statusText(3), "Trans Colour = ff336699");
    EXPECT_EQ(w.d().statusText(5), "Component = ");
}

// Clicking a tool that is already down releases it and returns the mode to 0, as the second Lasso
// click shows.
TEST(GraphicEditorWindow, ModeAndDrawModeFollowTheirControls)
{
    Window w;
    w.editor->edit(nullptr, {}, false, {}, {});
    w.click("Box");
    EXPECT_EQ(w.d().toolMode, 3);
    w.click("Lasso");
    EXPECT_EQ(w.d().toolMode, 8);
    w.click("Lasso");
    EXPECT_EQ(w.d().toolMode, 0);
    w.click("Additive1");
    EXPECT_EQ(w.d().current->drawModeTag, 1);
    auto* box = qobject_cast<QAbstractButton*>(w.d().form->find("ShowCheckerBoard"));
    box->click();
    EXPECT_FALSE(w.d().view->checkerboard);
    box->click();
    EXPECT_TRUE(w.d().view->checkerboard);
}

} // namespace

namespace {

// The button is the one that changed and held is the state after the event. A move therefore has
// no button but still lists the held one, and a release lists none. The global position is
// computed from the local one so that the two agree.
void sendMouse(QWidget* to, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent ev(type, QPointF(local), to->mapToGlobal(QPointF(local)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &ev);
}

TEST(GraphicEditorWindow, RightButtonPansAndTheWheelWaitsForIt)
{
    Window w;
    // The picture is made large so that the scroll bars have room to move.
    devtool::Bmp32 target = picture(900, 900, 0xFF808080u);
    w.editor->edit(&target, {}, false, {}, {});
    QApplication::processEvents();
    dfm::Gr32ImgView* view = w.d().view;
    QWidget* content = w.d().content;
    const float h0 = view->hBar->position, v0 = view->vBar->position;
    sendMouse(content, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(w.d().panning);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
    // The content moves with the bars: the next point is taken in the view, where the press was.
    const QPoint pressInView = content->mapTo(view, QPoint(100, 100));
    // Dragging by (-30, -20) raises the bars by 30 and 20: the picture follows the pointer, so the
    // bars go the opposite way.
    sendMouse(content, QEvent::MouseMove, content->mapFrom(view, pressInView - QPoint(30, 20)), Qt::NoButton,
              Qt::RightButton);
    EXPECT_EQ(view->hBar->position, h0 + 30);
    EXPECT_EQ(view->vBar->position, v0 + 20);
    const int scale = w.d().sliderValue("Scale");
    // While the right button pans, the wheel must not zoom, since a new scale would shift the
    // picture under the drag.
    w.wheel(content, -120);
    EXPECT_EQ(w.d().sliderValue("Scale"), scale);
    sendMouse(content, QEvent::MouseButtonRelease, {70, 80}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(w.d().panning);
    // The override cursor belongs to the whole application, so each one that is set has to be
    // taken back when the pan ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(GraphicEditorWindow, MovesOffTheEditableClearTheStatus)
{
    Window w;
    w.editor->edit(nullptr, {}, false, {}, {});
    w.d().onMouseMove({}, true, {3, 4});
    EXPECT_EQ(w.d().statusText(0), "X = 3, Y = 4");
    EXPECT_EQ(w.d().statusText(1), "Colour = ffffffff");
    // Column 300 lies beyond the 200 pixel page. Position and colour are emptied, and the hover
    // colour falls back to the button face, so no value from the last valid pixel remains.
    w.d().onMouseMove({}, false, {300, 4});
    EXPECT_EQ(w.d().statusText(0), "X = , Y =");
    EXPECT_EQ(w.d().statusText(1), "Colour = ");
    EXPECT_EQ(w.d().hoverColour, vclColourToArgb(kClBtnFace));
}

// Without a target the blank page takes its size from the enabled source, 30 x 12 instead of the
// default. The source's image becomes the erase source, which is checked at its last pixel.
TEST(GraphicEditorWindow, AnEnabledSourceNamesTheComponentAndSizesTheBlankPage)
{
    Window w;
    GraphicEditor::EditSource source;
    source.enabled = 1;
    source.width = 30;
    source.height = 12;
    source.componentName = "Lamp 7";
    source.image = picture(30, 12, 0xFF0000FFu);
    w.editor->edit(nullptr, source, false, {}, {});
    EXPECT_EQ(w.d().scene.width, 30);
    EXPECT_EQ(w.d().scene.height, 12);
    EXPECT_EQ(w.d().statusText(5), "Component = Lamp 7");
    EXPECT_TRUE(w.d().eraseAvailable);
    EXPECT_EQ(w.d().eraseSource.pixel(29, 11), 0xFF0000FFu);
}

TEST(GraphicEditorWindow, ANewEditorShowsThePresetsAppliedBefore)
{
    // The presets have to be set before the window is built, because a new editor takes over the
    // values it finds then, both as button text and as tag.
    GraphicEditor::brightnessPreset = 310;
    GraphicEditor::contrastPreset = 120;
    Window w;
    auto* b = qobject_cast<QAbstractButton*>(w.d().form->find("SetBrightness"));
    auto* c = qobject_cast<QAbstractButton*>(w.d().form->find("SetContrast"));
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->text(), "310");
    EXPECT_EQ(w.d().controlTag("SetBrightness"), 310);
    EXPECT_EQ(c->text(), "120");
    EXPECT_EQ(w.d().controlTag("SetContrast"), 120);
    GraphicEditor::brightnessPreset = GraphicEditor::contrastPreset = 255;
}

} // namespace
