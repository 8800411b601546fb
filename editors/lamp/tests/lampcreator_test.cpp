// The lamp creator's window driven through its real controls over a fake layout, offscreen: the
// sliders, the pop-up commands, loading and saving, the wizard button and the graphic editor's
// hand-back after the window closed.
#include "editors/lamp/tests/fakelayout.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "machine/desktop/tooldialogs.h"

#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using lamptest::Creator;
using lamptest::solid;

namespace {

// Opaque, with red 0xC9, green 0xB1 and blue 0xD3; the slider test expects pixels of exactly this
// value to stay as they are.
constexpr std::uint32_t kKey = 0xFFC9B1D3u;

// A five-pixel background: grey 100, grey 200, grey 1, a transparent pixel, the key colour.
devtool::Bmp32 sliderStrip()
{
    devtool::Bmp32 b;
    b.setSize(5, 1);
    // The fourth pixel has the grey of the first but alpha 0, so a difference between their
    // results comes from the alpha alone.
    b.pixels = {0xFF646464u, 0xFFC8C8C8u, 0xFF010101u, 0x00646464u, kKey};
    return b;
}

// Answers the file dialog with a preset path, where an empty one plays a cancelled dialog. The
// callback captures this object, so the destructor has to empty the shared table again.
struct DialogAnswers {
    QString file;
    DialogAnswers()
    {
        tooldialogs::dialogs().file = [this](QWidget*, const QString&, const QString&, const QString&, bool) {
            return file;
        };
    }
    ~DialogAnswers() { tooldialogs::dialogs() = {}; }
};

} // namespace

// Checks the loaded form property by property against fixed values, with an empty layout behind
// it, which is why the buttons are expected disabled.
TEST(LampCreator, BuildsItsWindowFromTheFormText)
{
    Creator t;
    t.make();
    QWidget* w = t.lc->widget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Lamp Creator"));
    EXPECT_EQ(w->size(), QSize(972, 371));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    for (const char* view : {"On2Image", "OnImage", "Background", "Result"}) {
        SCOPED_TRACE(view);
        auto* l = t.get<QLabel>(view);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->size(), QSize(236, 166));
        // An empty sheet shows the yellow ground.
        EXPECT_EQ(l->pixmap().toImage().pixel(10, 10), 0xFFFFFF00u);
    }
    for (const char* s :
         {"OnBrightness", "OnContrast", "OffBrightness", "OffContrast", "On2Brightness", "On2Contrast"}) {
        // 255 is the neutral position, shown as 100%, and 768 the upper end at about three times
        // that.
        SCOPED_TRACE(s);
        ASSERT_NE(t.slider(s), nullptr);
        EXPECT_EQ(t.slider(s)->maximum(), 768);
        EXPECT_EQ(t.slider(s)->value(), 255);
    }
    struct Button {
        const char* name;
        int tag;
        bool visible;
    };
    const Button buttons[] = {{"UpdateOns", 2, true},        {"UpdateOffs", 1, true},
                              {"UpdateOns2", 3, true},       {"CreateLit", 0, false},
                              {"CreateMaskBlack", 1, false}, {"CreateMaskWhite", 2, false},
                              {"DiffsBlue", 3, false},       {"DiffsGreen", 4, false},
                              {"DiffsRed", 5, false},        {"LampWizard", 0, true}};
    // Must come before the loop, since isVisible() is false for children of a hidden window,
    // whatever their own setting.
    w->show();
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        auto* p = t.get<QPushButton>(b.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->property("Tag").toInt(), b.tag);
        EXPECT_EQ(p->isVisible(), b.visible);
        EXPECT_FALSE(p->isEnabled()) << "nothing to work on yet";
    }
    EXPECT_EQ(t.get<QLineEdit>("Diff")->text(), QStringLiteral("5"));
    auto* filter = t.get<QLineEdit>("Filter");
    filter->clear();
    // Typed as keys so that the edit's own input limit applies; the fourth digit is dropped.
    QTest::keyClicks(filter, QStringLiteral("1234"));
    EXPECT_EQ(filter->text(), QStringLiteral("123")) << "at most three characters";
    QMenu* menu = t.form().findMenu(QStringLiteral("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 9);
    EXPECT_FALSE(t.get<QAction>("CopyOtherImage1")->isVisible());
    EXPECT_EQ(t.get<QWidget>("TransparentColour")->property("vclFill").value<QColor>(), QColor(0, 255, 0));
    // Showing the window builds the sheets from the layout: here there is none, so they stay empty.
    EXPECT_TRUE(t.lc->offSheet.isEmpty());
    // Closing tells the host once and clears the alive flag, although the creator object itself
    // still exists and can be asked.
    w->close();
    EXPECT_EQ(t.layout.closed, 1);
    EXPECT_FALSE(*t.lc->alive);
}

// Runs the rows over one creator without a reset between them. The row before last turns the greys
// black and the last expects 100, 200 and 1 back, which only works if the sheet is computed from
// its untouched source and not from the sheet on show.
TEST(LampCreator, BrightnessAndContrastRecomputeTheSheetFromItsSource)
{
    struct Case {
        const char* what;
        int brightness, contrast;
        std::uint32_t c100, c200, c1;
        const char* brightnessLabel;
        const char* contrastLabel;
    };
    // The expected greys follow value * brightness / 255, cut off at 255. At 510 grey 100 becomes
    // 200 and grey 200 stops at 255; at 768 grey 1 becomes 3. With contrast 0 the greys meet at
    // 127.
    const Case cases[] = {
        {"double brightness", 510, 255, 200, 255, 2, "200%", "100%"},
        {"full brightness", 768, 255, 255, 255, 3, "301%", "100%"},
        {"no contrast", 255, 0, 127, 127, 127, "100%", "0%"},
        {"no brightness", 0, 255, 0, 0, 0, "0%", "100%"},
        {"neutral keeps every channel", 255, 255, 100, 200, 1, "100%", "100%"},
    };
    Creator t;
    t.layout.background = sliderStrip();
    t.make();
    t.lc->showWindow();
    ASSERT_EQ(t.lc->onSheet.width, 5) << "showing the window builds the sheets";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set the other slider first, so each row starts from the values it names.
        t.slider("OnContrast")->setValue(c.contrast);
        t.slider("OnBrightness")->setValue(c.brightness);
        // A slider set to the value it already has emits no change, so this does nothing unless
        // moving the brightness altered the contrast.
        t.slider("OnContrast")->setValue(c.contrast);
        const auto& p = t.lc->onSheet.pixels;
        // Repeats one value in the three colour channels of an opaque pixel: 200 gives 0xFFC8C8C8.
        const auto grey = [](std::uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; };
        EXPECT_EQ(p[0], grey(c.c100));
        EXPECT_EQ(p[1], grey(c.c200));
        EXPECT_EQ(p[2], grey(c.c1));
        EXPECT_EQ(p[3], 0x00646464u) << "alpha 0 is never adjusted";
        EXPECT_EQ(p[4], kKey) << "the key colour is never adjusted";
        EXPECT_EQ(t.lc->onSource, sliderStrip()) << "the source stays as committed";
        EXPECT_EQ(t.text("OnPercent"), QLatin1String(c.brightnessLabel));
        EXPECT_EQ(t.text("OnContrastPercent"), QLatin1String(c.contrastLabel));
    }
    EXPECT_TRUE(t.enabled("UpdateOns"));
    EXPECT_FALSE(t.enabled("UpdateOffs")) << "only the moved row's update";

    // Reset on the on view: back to the source, its two sliders to 255, the off row untouched.
    t.slider("OffBrightness")->setValue(400);
    t.slider("OnBrightness")->setValue(600);
    // A copy by value, taken after both rows were moved, so it can show that the reset below
    // leaves the off sheet alone.
    const devtool::Bmp32 offAdjusted = t.lc->offSheet;
    // The reset acts on the view the menu was opened over, so this has to come first.
    t.popupOn("OnImage");
    t.trigger("ResetImage");
    EXPECT_EQ(t.lc->onSheet, t.lc->onSource);
    EXPECT_EQ(t.slider("OnBrightness")->value(), 255);
    EXPECT_EQ(t.slider("OnContrast")->value(), 255);
    EXPECT_EQ(t.text("OnPercent"), QStringLiteral("100%"));
    EXPECT_EQ(t.text("OnContrastPercent"), QStringLiteral("100%"));
    EXPECT_FALSE(t.enabled("UpdateOns"));
    EXPECT_EQ(t.slider("OffBrightness")->value(), 400);
    // 400 * 100 / 255 is 156.9; the label cuts the fraction off.
    EXPECT_EQ(t.text("OffPercent"), QStringLiteral("156%"));
    EXPECT_EQ(t.lc->offSheet, offAdjusted);
    EXPECT_TRUE(t.enabled("UpdateOffs"));
}

// Loads one picture a single row too short, then one that fits, then cancels, and compares the
// sheets after each step.
TEST(LampCreator, LoadingAPictureOfAnotherSizeChangesNothing)
{
    DialogAnswers answers;
    Creator t;
    t.layout.background = solid(100, 81, 0xFF202020u);
    t.layout.files[QStringLiteral("/pictures/short.png")] = solid(100, 80, 0xFFFFFFFFu);
    t.layout.files[QStringLiteral("/pictures/lit.png")] = solid(100, 81, 0xFF808080u);
    t.make();
    // Builds the sheets without showing the window; until then there is nothing to compare a size
    // with.
    t.lc->buildSheets();
    // Copies of the sheets before the refused load, which must leave both the picture and the mask
    // alone.
    const devtool::Bmp32 on = t.lc->onSheet, mask = t.lc->maskSheet;

    answers.file = QStringLiteral("/pictures/short.png");
    t.popupOn("OnImage");
    t.trigger("LoadImage1");
    ASSERT_EQ(t.layout.errors.size(), 1u);
    EXPECT_EQ(t.layout.errors[0], QStringLiteral("All Images must be the same size!"));
    EXPECT_EQ(t.lc->onSheet, on);
    EXPECT_EQ(t.lc->maskSheet, mask);

    // A picture of the sheets' size is taken and makes the mask from the difference at once.
    answers.file = QStringLiteral("/pictures/lit.png");
    // No new popupOn is needed: the menu still names OnImage as its view.
    t.trigger("LoadImage1");
    // Still the one message from the refused picture; neither this load nor the cancelled one
    // below adds another.
    EXPECT_EQ(t.layout.errors.size(), 1u);
    EXPECT_EQ(t.lc->onSheet, solid(100, 81, 0xFF808080u));
    EXPECT_EQ(t.lc->onSource, t.lc->onSheet);
    // Off is 0x20 and the loaded picture 0x80 in each colour channel, a difference of 96 at each
    // pixel, so the whole mask turns white.
    EXPECT_EQ(t.lc->maskSheet, solid(100, 81, 0xFFFFFFFFu));

    // A cancelled dialog loads nothing.
    answers.file.clear();
    t.trigger("LoadImage1");
    EXPECT_EQ(t.lc->onSheet, solid(100, 81, 0xFF808080u));
}

// Reads the saved file back with Pillow rather than Qt, so the format and row order are judged by
// an independent reader.
TEST(LampCreator, SaveImageAddsTheBitmapEndingAndWritesRowsFromTheTop)
{
    // Takes the first interpreter that can import Pillow, told by its exit status 0.
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (std::system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) {
            python = candidate;
            break;
        }
    if (python.empty()) {
        // A missing Pillow skips the test on a developer's machine but fails it under CI, where a
        // skip could go unnoticed.
        if (testsupport::underCi())
            FAIL() << "Pillow (python3-pil) is not installed, and CI runs every oracle test";
        GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    }
    testsupport::TempDir dir;
    DialogAnswers answers;
    Creator t;
    devtool::Bmp32 bg = solid(6, 4, 0xFF102030u);
    // One red pixel in the top left corner shows the row order: were the rows upside down, it
    // would turn up at (0, 3) and (0, 0) would read as the ground colour.
    bg.pixel(0, 0) = 0xFFFF0000u;
    t.layout.background = bg;
    t.make();
    t.lc->buildSheets();
    struct Case {
        const char* typed;
        const char* written;
    };
    // A name without an ending gets .bmp, one that has an ending keeps it; the content is BMP in
    // both cases.
    const Case cases[] = {{"sheet", "sheet.bmp"}, {"other.pic", "other.pic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answers.file = QString::fromStdString(dir.file(c.typed));
        t.popupOn("Background");
        t.trigger("SaveImage");
        const std::string path = dir.file(c.written);
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
        const std::string out = dir.file("pillow.txt");
        const std::string script = dir.file("read.py");
        // The stream is a temporary that ends with this statement, so the script is flushed and
        // closed before Python reads it.
        std::ofstream(script)
            << "from PIL import Image\n"
               "im = Image.open('"
            << path
            << "')\n"
               "f = im.format\n"
               "im = im.convert('RGB')\n"
               "print(f, im.size[0], im.size[1], im.getpixel((0, 0)), im.getpixel((5, 3)))\n";
        ASSERT_EQ(std::system((python + " '" + script + "' > '" + out + "'").c_str()), 0);
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        // Format, width and height, then the first and last pixel; 16, 32, 48 is the ground colour
        // 0x102030 in decimal.
        EXPECT_EQ(line, "BMP 6 4 (255, 0, 0) (16, 32, 48)");
    }
}

// Follows the button through four states: no mask, a wizard that fails to open, an open wizard,
// and one closed again.
TEST(LampCreator, TheWizardButtonNeedsAMaskAndOneWizardAtATime)
{
    Creator t;
    t.layout.background = solid(10, 10, 0xFF000000u);
    t.make();
    t.lc->buildSheets();
    EXPECT_TRUE(t.enabled("LampWizard"));
    t.lc->maskSheet = devtool::Bmp32();
    // Writing the sheet directly does not touch the buttons, so their state has to be worked out
    // again by hand.
    t.lc->enableCommands();
    EXPECT_FALSE(t.enabled("LampWizard")) << "equal off and on sheets but no mask";

    // The button is hidden in the form but enabled here, so its click still runs and makes a new
    // mask.
    t.click("CreateMaskWhite");
    EXPECT_TRUE(t.enabled("CreateMaskWhite"));
    ASSERT_FALSE(t.lc->maskSheet.isEmpty());
    ASSERT_TRUE(t.enabled("LampWizard"));
    // The host refuses, so the creator must not count a wizard as open, or its button would stay
    // disabled with nothing left to close.
    t.layout.wizardAnswer = false;
    t.click("LampWizard");
    EXPECT_EQ(t.layout.wizardOpens, 1);
    EXPECT_FALSE(t.lc->wizardOpen) << "a wizard that did not open";
    EXPECT_TRUE(t.enabled("LampWizard"));

    t.layout.wizardAnswer = true;
    t.click("LampWizard");
    EXPECT_TRUE(t.lc->wizardOpen);
    EXPECT_FALSE(t.enabled("LampWizard"));
    // A new mask goes to the open wizard and keeps the button off.
    t.get<QLineEdit>("Diff")->setFocus();
    // Deletes the "5" in the field, which makes the mask anew; with a wizard open, the host is
    // told through maskChanged exactly once.
    QTest::keyClick(t.get<QLineEdit>("Diff"), Qt::Key_Backspace);
    EXPECT_EQ(t.layout.maskChanges, 1);
    EXPECT_FALSE(t.enabled("LampWizard"));
    // The fake host opens no real window, so the test itself reports the closing, which frees the
    // button again.
    t.lc->wizardClosed();
    EXPECT_FALSE(t.lc->wizardOpen);
    EXPECT_TRUE(t.enabled("LampWizard"));
}

TEST(LampCreator, ThePopupOffersWhatTheViewAllows)
{
    Creator t;
    t.layout.background = solid(8, 8, 0xFF333333u);
    t.make();
    struct Case {
        const char* view;
        bool save, load, get, update, setAs;
    };
    // Background alone offers Update Background, and the mask view Result can only be saved.
    // Without a view the five entries are off, even though the sheets are filled.
    const Case cases[] = {
        {"On2Image", true, true, true, false, true},  {"OnImage", true, true, true, false, true},
        {"Background", true, true, true, true, true}, {"Result", true, false, false, false, false},
        {nullptr, false, false, false, false, false},
    };
    // Needed before the loop, since Save Image also depends on the sheet of the view having a
    // picture.
    t.lc->buildSheets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view ? c.view : "no view");
        t.popupOn(c.view);
        EXPECT_EQ(t.enabled("SaveImage"), c.save);
        EXPECT_EQ(t.enabled("LoadImage1"), c.load);
        EXPECT_EQ(t.enabled("GetBackground"), c.get);
        EXPECT_EQ(t.enabled("UpdateBackground"), c.update);
        EXPECT_EQ(t.enabled("SetasBackground"), c.setAs);
    }
    t.lc->onSheet = devtool::Bmp32();
    // Opening the menu again over the same view works the entries out anew; emptying the sheet
    // alone changes none of them.
    t.popupOn("OnImage");
    EXPECT_FALSE(t.enabled("SaveImage")) << "an empty sheet has nothing to save";
}

// Compares two commands that store a background: Set as Background also passes the size on to the
// layout, Update Background does not.
TEST(LampCreator, SetAsBackgroundStoresTheSheetAndResizesTheLayout)
{
    Creator t;
    t.layout.background = solid(640, 480, 0xFF405060u);
    t.make();
    t.lc->buildSheets();
    // One changed pixel tells the on sheet from the off sheet, which were equal until now, so the
    // checks show which one was stored.
    t.lc->onSheet.pixel(3, 3) = 0xFFFFFFFFu;
    t.popupOn("OnImage");
    t.trigger("SetasBackground");
    ASSERT_EQ(t.layout.backgrounds.size(), 1u);
    EXPECT_EQ(t.layout.backgrounds[0], t.lc->onSheet);
    ASSERT_EQ(t.layout.sizes.size(), 1u);
    EXPECT_EQ(t.layout.sizes[0], std::make_pair(640, 480));
    // Update Background stores without resizing, and only from the off view.
    t.popupOn("Background");
    t.trigger("UpdateBackground");
    EXPECT_EQ(t.layout.backgrounds.size(), 2u);
    // The off sheet still has the original picture, although the layout's background has been
    // replaced by the on sheet in between.
    EXPECT_EQ(t.layout.backgrounds[1], t.lc->offSheet);
    EXPECT_EQ(t.layout.sizes.size(), 1u);
    // The menu still names Background as its view, so the off sheet is what gets previewed.
    t.trigger("Preview1");
    ASSERT_EQ(t.layout.previews.size(), 1u);
    EXPECT_EQ(t.layout.previews[0], t.lc->offSheet);
}

// The editor keeps a pointer to a sheet and two callbacks that can outlive the window, so they are
// called while it is open, after it closed and after the creator was destroyed.
TEST(LampCreator, TheGraphicEditorWritesBackOnlyWhileTheCreatorLives)
{
    Creator t;
    t.layout.background = solid(12, 9, 0xFF101010u);
    t.make();
    t.lc->showWindow();
    struct Case {
        const char* view;
        devtool::Bmp32* sheet;
        bool applyAllowed;
    };
    // The pointers are compared with the editor's target, which must be the creator's own sheet
    // and not a copy. For the mask, applying is not offered.
    const Case cases[] = {{"OnImage", &t.lc->onSheet, true}, {"Result", &t.lc->maskSheet, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        t.popupOn(c.view);
        t.trigger("GraphicEditor");
        EXPECT_EQ(t.layout.editor.target, c.sheet);
        EXPECT_EQ(t.layout.editor.applyAllowed, c.applyAllowed);
        // While the creator lives the callback returns what it is passed, for the mask as well,
        // even though applyAllowed is false there.
        EXPECT_TRUE(t.layout.editor.onApply(true));
        EXPECT_FALSE(t.layout.editor.onApply(false));
    }
    // The edit shows when the editor reports it applied.
    t.popupOn("OnImage");
    t.trigger("GraphicEditor");
    // Changes the pixels behind the window's back, as the editor does through its target; the view
    // shows them only after the next call.
    t.lc->onSheet.fill(0xFFFF0000u);
    t.layout.editor.onApplied();
    // The middle of the 236 by 166 view, which the sheet's picture covers.
    EXPECT_EQ(t.get<QLabel>("OnImage")->pixmap().toImage().pixel(118, 83), 0xFFFF0000u);

    t.lc->widget()->close();
    EXPECT_FALSE(t.layout.editor.onApply(true)) << "closed: nothing may be written";
    EXPECT_TRUE(t.lc->onSheet.isEmpty()) << "closing empties the sheets";
    // The callbacks are called once more after the creator is gone, so they may rely on the alive
    // flag but not on the creator itself.
    auto apply = t.layout.editor.onApply;
    auto applied = t.layout.editor.onApplied;
    t.lc.reset();
    EXPECT_FALSE(apply(true)) << "destroyed: nothing may be written";
    applied(); // holds the flag weakly: nothing left to show
}

// The second row cancels the dialog and expects the colour of the first to stay, so the order of
// the rows matters.
TEST(LampCreator, TheTransparentColourIsPickedFromTheColourDialog)
{
    Creator t;
    t.make();
    struct Case {
        bool accept;
        QColor choice;
        std::int32_t expected;
    };
    // The number keeps red in the lowest byte and blue in the highest, the reverse of QColor's
    // usual notation: red 0x12, green 0x34 and blue 0x56 give 0x563412.
    const Case cases[] = {{true, QColor(0x12, 0x34, 0x56), 0x563412}, {false, QColor(1, 2, 3), 0x563412}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept ? "chosen" : "cancelled");
        // Replaced for each row, as the callback refers to the row it answers for.
        tooldialogs::dialogs().colour = [&c](QWidget*, QColor& colour, const QString&) {
            if (c.accept)
                colour = c.choice;
            return c.accept;
        };
        QWidget* panel = t.get<QWidget>("TransparentColour");
        QTest::mouseClick(panel, Qt::LeftButton);
        EXPECT_EQ(t.lc->transparentColour, c.expected);
        EXPECT_EQ(panel->property("vclFill").value<QColor>(), QColor(0x12, 0x34, 0x56));
    }
    // The last callback refers to the local table of cases, so it must be gone before the test
    // returns.
    tooldialogs::dialogs() = {};
}

// Spoils the sheets and sliders first, then expects one command, given over the on view, to
// restore the off and on 2 rows as well.
TEST(LampCreator, GetBackgroundStartsEverySheetAgainFromTheLayout)
{
    Creator t;
    t.layout.background = solid(10, 8, 0xFF112233u);
    // The lamp covers columns and rows 2 and 3, so (3, 3) lies inside it and (0, 0) on the bare
    // background. It has pictures for states 1 and 2, which go to the off and on sheets.
    lamptest::FakeComp lamp = lamptest::lamp(2, 2, 2, 2);
    lamp.images[1] = solid(2, 2, 0xFF010101u);
    lamp.images[2] = solid(2, 2, 0xFFFEFEFEu);
    t.layout.comps = {lamp};
    t.make();
    t.lc->buildSheets();
    t.slider("OffBrightness")->setValue(100);
    t.slider("On2Contrast")->setValue(50);
    // Overwrites the sheet without telling the creator, so only a rebuild from the layout can
    // bring the colours back.
    t.lc->onSheet.fill(0xFF000000u);
    t.popupOn("OnImage");
    t.trigger("GetBackground");
    EXPECT_EQ(t.lc->onSheet.pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(t.lc->onSheet.pixel(3, 3), 0xFFFEFEFEu) << "the lamp pictures pasted again";
    EXPECT_EQ(t.lc->offSheet.pixel(3, 3), 0xFF010101u);
    EXPECT_EQ(t.lc->on2Sheet.pixel(3, 3), 0xFF112233u) << "no second lit picture";
    // The sources have to be renewed with the sheets, or the next slider move would bring the old
    // picture back.
    EXPECT_EQ(t.lc->offSource, t.lc->offSheet);
    EXPECT_EQ(t.lc->on2Source, t.lc->on2Sheet);
    EXPECT_EQ(t.slider("OffBrightness")->value(), 255);
    EXPECT_EQ(t.slider("On2Contrast")->value(), 255);
    EXPECT_EQ(t.text("On2ContrastPercent"), QStringLiteral("100%"));
    // The mask view offers no Get Background; a press there changes nothing.
    t.lc->onSheet.fill(0xFF000000u);
    t.popupOn("Result");
    // Get Background is disabled for this view, so the trigger is ignored and the black fill
    // stays.
    t.trigger("GetBackground");
    EXPECT_EQ(t.lc->onSheet.pixel(0, 0), 0xFF000000u);
}

TEST(LampCreator, ASaveThatCannotBeWrittenSaysSo)
{
    testsupport::TempDir dir;
    DialogAnswers answers;
    Creator t;
    t.layout.background = solid(4, 4, 0xFF102030u);
    t.make();
    t.lc->buildSheets();
    // The parent folder does not exist, so the write must fail; the last check makes sure that
    // saving did not create it.
    answers.file = QString::fromStdString(dir.file("no such folder/sheet"));
    t.popupOn("OnImage");
    t.trigger("SaveImage");
    ASSERT_EQ(t.layout.errors.size(), 1u);
    EXPECT_TRUE(t.layout.errors[0].startsWith(QStringLiteral("The picture could not be written to ")));
    // Only "sheet" was given, so the message shows that the ending is added before the write is
    // tried.
    EXPECT_TRUE(t.layout.errors[0].contains(QStringLiteral("sheet.bmp")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("no such folder"))));
}
