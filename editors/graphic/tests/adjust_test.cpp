// The graphic editor's whole-layer operations driven through its window: sliders, transparency,
// grey, scroll, stretch, resize, load and save.
#include "editors/colouradjust.h"
#include "editors/graphic/tests/editorwindow.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "editors/tests/lockedpath.h"
#include "machine/desktop/tooldialogs.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>
#include <fstream>

using namespace grapheditor;
using graphictest::picture;
using graphictest::Window;

namespace {

struct AdjustCase {
    const char* name;
    int brightness, contrast, red, green, blue;
    std::uint32_t in, out;
};
// Worked examples: at brightness 510 a channel of 0x64 (100) doubles to 0xC8 (200), while 0xC8
// would reach 400 and stops at 0xFF. With a green gain of 510, 0x50 becomes 0xA0. In the
// saturating row the alpha 0x80 comes through unchanged.
constexpr AdjustCase kAdjust[] = {
    {"neutral keeps a channel of 1", 255, 255, 255, 255, 255, 0xFF010101u, 0xFF010101u},
    {"neutral keeps 255", 255, 255, 255, 255, 255, 0xFFFFFFFFu, 0xFFFFFFFFu},
    {"contrast 0 gives 127", 255, 0, 255, 255, 255, 0xFF00FF64u, 0xFF7F7F7Fu},
    {"brightness 0 gives 0", 0, 255, 255, 255, 255, 0xFF8090A0u, 0xFF000000u},
    {"brightness 510 doubles", 510, 255, 255, 255, 255, 0xFF643264u, 0xFFC864C8u},
    {"brightness 510 saturates", 510, 255, 255, 255, 255, 0x80C80010u, 0x80FF0020u},
    {"gains", 255, 255, 0, 510, 255, 0xFF405060u, 0xFF00A060u},
    {"alpha 0 untouched", 0, 0, 0, 0, 0, 0x00123456u, 0x00123456u},
    {"key colour untouched", 0, 0, 0, 0, 0, kKeyColour, kKeyColour},
};

TEST(GraphicEditorAdjust, AdjustColoursTable)
{
    for (const AdjustCase& c : kAdjust) {
        SCOPED_TRACE(c.name);
        const devtool::Bmp32 src = picture(1, 1, c.in);
        devtool::Bmp32 dst = picture(1, 1, 0x11111111u);
        // dst starts as the input pixel, so the untouched rows hold whether adjustColours copies
        // such a pixel or leaves dst alone.
        dst.pixels[0] = c.in;
        devtool::adjustColours(src, dst, c.brightness, c.contrast, c.red, c.green, c.blue);
        EXPECT_EQ(dst.pixels[0], c.out);
    }
    // Neutral leaves every one of the 256 channel values as it was.
    devtool::Bmp32 ramp;
    ramp.setSize(256, 1);
    // Green runs against red and blue, so the pixel for v = 1 is 0xFF01FE01 and green taken from
    // another channel shows. The full alpha keeps the pixels from being passed over.
    for (std::uint32_t v = 0; v < 256; ++v)
        ramp.pixels[v] = 0xFF000000u | v << 16 | (255 - v) << 8 | v;
    devtool::Bmp32 out = ramp;
    devtool::adjustColours(ramp, out, 255, 255, 255, 255, 255);
    EXPECT_EQ(out.pixels, ramp.pixels);
}

struct SliderCase {
    const char* name;
    const char* slider;
    int value;
    std::uint32_t plain, key, clear; // what 0xFF643264, the key colour and 0x00643264 become
};
// Brightness and contrast pass over the key colour, but a single channel's gain does change it:
// red 0 turns 0xFFC9B1D3 into 0xFF00B1D3, and blue 510 doubles 0xD3 past the top to 0xFF. A pixel
// of alpha 0 stays as it is in each row.
constexpr SliderCase kSliders[] = {
    {"brightness 510", "Brightness", 510, 0xFFC864C8u, kKeyColour, 0x00643264u},
    {"contrast 0", "Contrast", 0, 0xFF7F7F7Fu, kKeyColour, 0x00643264u},
    {"red gain 0", "Red", 0, 0xFF003264u, 0xFF00B1D3u, 0x00643264u},
    {"blue gain 510", "Blue", 510, 0xFF6432C8u, 0xFFC9B1FFu, 0x00643264u},
};

TEST(GraphicEditorAdjust, SlidersPreviewFromTheBase)
{
    for (const SliderCase& c : kSliders) {
        SCOPED_TRACE(c.name);
        Window w;
        devtool::Bmp32 target = picture(3, 1, 0xFF643264u);
        target.pixels[1] = kKeyColour;
        target.pixels[2] = 0x00643264u;
        w.editor->edit(&target, {}, false, {}, {});
        // Setting the value alone gives a preview, as during a drag; slide, used in the next test,
        // also leaves the slider and so bakes the change.
        w.d().slider(QLatin1String(c.slider))->setValue(c.value);
        EXPECT_EQ(w.editable().pixels[0], c.plain);
        EXPECT_EQ(w.editable().pixels[1], c.key);
        EXPECT_EQ(w.editable().pixels[2], c.clear);
        EXPECT_EQ(w.d().scene.composite.pixel(0, 0), c.plain);
        // The preview leaves the base alone; going back shows the picture as it was.
        w.d().slider(QLatin1String(c.slider))->setValue(255);
        // Contrast 0 has flattened the channels to 0x7F, so the old colour can only come from the
        // base, not from the previewed pixels.
        EXPECT_EQ(w.editable().pixels[0], 0xFF643264u);
    }
}

TEST(GraphicEditorAdjust, LeavingASliderBakesItsChangeIntoOneUndoEntry)
{
    Window w;
    devtool::Bmp32 target = picture(4, 4, 0xFF010203u);
    w.editor->edit(&target, {}, false, {}, {});
    // Unchanged: no entry, and the neutral sliders changed nothing.
    w.slide("Brightness", 255);
    EXPECT_EQ(w.undoIndex(), 0);
    EXPECT_FALSE(w.d().controlEnabled("Undo"));
    EXPECT_EQ(w.editable().pixels[0], 0xFF010203u);
    // Changed: one entry, the sliders back at 255 and the change kept in the layer.
    w.slide("Brightness", 510);
    EXPECT_EQ(w.undoIndex(), 1);
    EXPECT_TRUE(w.d().controlEnabled("Undo"));
    // Back at neutral, because the change now lives in the pixels; a slider left at 510 would
    // apply it twice with the next preview.
    for (const char* name : {"Brightness", "Contrast", "Red", "Green", "Blue"})
        EXPECT_EQ(w.d().sliderValue(QLatin1String(name)), 255) << name;
    EXPECT_EQ(w.editable().pixels[0], 0xFF020406u);
    // The base has to take the baked pixels too, as the next preview is computed from it: 02 04 06
    // doubles to 04 08 0C below.
    EXPECT_EQ(w.d().current->base.pixels[0], 0xFF020406u);
    auto* label = qobject_cast<QLabel*>(w.d().form->find("BrightnessValue"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "100%");
    // A second adjustment starts from the baked picture.
    w.slide("Brightness", 510);
    EXPECT_EQ(w.editable().pixels[0], 0xFF04080Cu);
    EXPECT_EQ(w.undoIndex(), 2);
    w.click("Undo");
    EXPECT_EQ(w.editable().pixels[0], 0xFF020406u);
}

TEST(GraphicEditorAdjust, TransparencyFollowsTheCurrentEntry)
{
    Window w;
    devtool::Bmp32 target = picture(2, 1, 0x80102030u);
    target.pixels[1] = 0x00405060u;
    w.editor->edit(&target, {}, false, {}, {});
    QScrollBar* t = w.d().slider("Transparency");
    t->setValue(0);
    // Both pixels now have alpha 0, so editable can no longer tell which one was visible; the next
    // step has to ask the undo entry.
    EXPECT_EQ(w.editable().pixels[0], 0x00102030u);
    EXPECT_EQ(w.editable().pixels[1], 0x00405060u);
    t->setValue(255);
    EXPECT_EQ(w.editable().pixels[0], 0xFF102030u); // visible in the entry: opaque now
    EXPECT_EQ(w.editable().pixels[1], 0x00405060u); // transparent there: stays
    EXPECT_EQ(w.d().current->transparency, 255);
    auto* label = qobject_cast<QLabel*>(w.d().form->find("AllTransparencyValue"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "255");
}

TEST(GraphicEditorAdjust, SetClearAndClearAllTransparency)
{
    struct Case {
        const char* name;
        const char* button;
        std::uint32_t keyed, other; // what 0x80AABBCC (the draw colour's RGB) and 0x40010203 become
        int perColour;
    };
    // The draw colour is matched by RGB alone: 0x80AABBCC counts although the colour set below is
    // 0xFFAABBCC. The first two buttons change just the matching pixel, the third also the other
    // one.
    for (const Case& c : {Case{"set", "SetTransparency", 0x00AABBCCu, 0x40010203u, 0},
                          Case{"clear", "ClearTransparency", 0xFFAABBCCu, 0x40010203u, 255},
                          Case{"clear all", "ClearTransparent", 0xFFAABBCCu, 0xFF010203u, 255}}) {
        SCOPED_TRACE(c.name);
        Window w;
        devtool::Bmp32 target = picture(2, 1, 0x80AABBCCu);
        target.pixels[1] = 0x40010203u;
        w.editor->edit(&target, {}, false, {}, {});
        w.d().setDrawColour(0xFFAABBCCu);
        // 100 is none of the expected end values, so the slider can only read 0 or 255 because the
        // button moved it.
        w.d().setSliderValue("PerColourTransparency", 100);
        w.click(c.button);
        EXPECT_EQ(w.editable().pixels[0], c.keyed);
        EXPECT_EQ(w.editable().pixels[1], c.other);
        EXPECT_EQ(w.d().sliderValue("PerColourTransparency"), c.perColour);
        EXPECT_EQ(w.undoIndex(), 1);
        // The result is in the base as well, or the next slider preview would bring the old alpha
        // back.
        EXPECT_EQ(w.d().current->base.pixels, w.editable().pixels);
    }
}

TEST(GraphicEditorAdjust, PerColourTransparencySliderSetsTheDrawColoursAlpha)
{
    Window w;
    devtool::Bmp32 target = picture(2, 1, 0xFFAABBCCu);
    target.pixels[1] = 0xFF010203u;
    w.editor->edit(&target, {}, false, {}, {});
    w.d().setDrawColour(0xFFAABBCCu);
    w.d().slider("PerColourTransparency")->setValue(0x30);
    EXPECT_EQ(w.editable().pixels[0], 0x30AABBCCu);
    EXPECT_EQ(w.editable().pixels[1], 0xFF010203u);
    // Unlike the colour sliders' preview, this one goes into the base straight away.
    EXPECT_EQ(w.d().current->base.pixels[0], 0x30AABBCCu);
}

TEST(GraphicEditorAdjust, GreyScaleWeighsTheChannels)
{
    Window w;
    devtool::Bmp32 target = picture(3, 1, 0xFF804020u);
    target.pixels[1] = 0x7FFFFFFFu;
    target.pixels[2] = 0x00FF0000u;
    w.editor->edit(&target, {}, false, {}, {});
    w.click("GrayScale");
    // 7808 + 11136 + 672 = 19616, and shifting right by 8 gives 76, so the grey is 0xFF4C4C4C.
    const std::uint32_t g = (61 * 0x80 + 174 * 0x40 + 21 * 0x20) >> 8;
    EXPECT_EQ(w.editable().pixels[0], 0xFF000000u | g << 16 | g << 8 | g);
    EXPECT_EQ(w.editable().pixels[1], 0x7FFFFFFFu); // the weights add up to 256
    EXPECT_EQ(w.editable().pixels[2], 0x00FF0000u);
    EXPECT_EQ(w.undoIndex(), 1);
}

TEST(GraphicEditorAdjust, ScrollMovesTheLayerAndFillsWithTheBottomLeftPixel)
{
    struct Case {
        const char* button;
        std::uint32_t at00, at20;
    };
    // Columns 1, 2, 3 across; bottom row's first pixel 9.
    for (const Case& c : {Case{"ScrollLeft", 2, 9}, Case{"ScrollRight", 9, 2}, Case{"SpeedButton3", 9, 3},
                          Case{"ScrollDown", 9, 9}}) {
        SCOPED_TRACE(c.button);
        Window w;
        devtool::Bmp32 target;
        target.setSize(3, 2);
        // These values have alpha 0, yet they must move like others. ScrollLeft turns the top row
        // 1 2 3 into 2 3 9; SpeedButton3 lifts the 9 2 3 of the bottom row to the top; ScrollDown
        // leaves the top row all 9.
        target.pixels = {1, 2, 3, 9, 2, 3};
        w.editor->edit(&target, {}, false, {}, {});
        w.click(c.button);
        EXPECT_EQ(w.editable().pixel(0, 0), c.at00);
        EXPECT_EQ(w.editable().pixel(2, 0), c.at20);
        EXPECT_EQ(w.undoIndex(), 1);
    }
}

TEST(GraphicEditorAdjust, ARunOfStretchingIsOneUndoStep)
{
    Window w;
    devtool::Bmp32 target = picture(20, 4, 0xFF0000FFu);
    // A second colour gives the stretch an edge to move; a plain picture would look the same after
    // a stretch.
    for (int y = 0; y < 4; ++y)
        for (int x = 10; x < 20; ++x)
            target.pixel(x, y) = 0xFFFF0000u;
    w.editor->edit(&target, {}, false, {}, {});
    const std::vector<std::uint32_t> before = w.editable().pixels;
    w.click("StretchOutH");
    w.click("StretchOutH");
    const std::vector<std::uint32_t> two = w.editable().pixels;
    EXPECT_NE(two, before);
    w.click("StretchOutH");
    EXPECT_EQ(w.d().current->stretchH, 3);
    w.click("StretchInH");
    EXPECT_EQ(w.d().current->stretchH, 2);
    // Three out and one in must equal two out pixel for pixel, which holds only if each click
    // draws from the base with the total offset instead of stretching the last result again.
    EXPECT_EQ(w.editable().pixels, two);
    EXPECT_EQ(w.undoIndex(), 1);
    w.click("Undo");
    EXPECT_EQ(w.editable().pixels, before);
    EXPECT_EQ(w.d().current->stretchH, 0);
    EXPECT_FALSE(w.d().controlEnabled("Undo"));
    // Undone to offset 0, the next click begins a new run from the picture as it is.
    w.click("StretchOutV");
    EXPECT_EQ(w.d().current->stretchV, 1);
    EXPECT_EQ(w.undoIndex(), 1);
}

TEST(GraphicEditorAdjust, ResizeKeepsThePictureTopLeftAndUndoRestoresTheSize)
{
    Window w;
    int asked = 0;
    w.host.resize = [&](int& width, int& height) {
        ++asked;
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 3);
        width = 6;
        height = 5;
        return true;
    };
    // The host's functions are set before rebuild and the picture is given after it, the order
    // kept wherever a test changes the host.
    w.rebuild();
    devtool::Bmp32 target = picture(4, 3, 0xFF336699u);
    w.editor->edit(&target, {}, true, {}, {});
    w.click("ResizeBitmap1");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.d().scene.width, 6);
    EXPECT_EQ(w.d().scene.height, 5);
    EXPECT_EQ(w.editable().width, 6);
    // (3, 2) is the old bottom right corner, (4, 2) lies in the first new column and (0, 4) in the
    // last new row; added pixels are transparent black.
    EXPECT_EQ(w.editable().pixel(3, 2), 0xFF336699u);
    EXPECT_EQ(w.editable().pixel(4, 2), 0x00000000u);
    EXPECT_EQ(w.editable().pixel(0, 4), 0x00000000u);
    EXPECT_EQ(w.d().statusText(4), "Size 6, 5");
    EXPECT_TRUE(w.d().controlEnabled("Apply"));
    w.click("Undo");
    EXPECT_EQ(w.d().scene.width, 4);
    EXPECT_EQ(w.d().scene.height, 3);
    EXPECT_EQ(w.editable().width, 4);
    EXPECT_EQ(w.editable().pixel(3, 2), 0xFF336699u);
    // A refused size changes nothing.
    w.host.resize = [](int&, int&) { return false; };
    w.rebuild();
    w.editor->edit(&target, {}, false, {}, {});
    w.click("ResizeBitmap1");
    EXPECT_EQ(w.d().scene.width, 4);
    EXPECT_EQ(w.undoIndex(), 0);
}

// The answers of the message boxes, collected for the test that runs.
struct Messages {
    QStringList texts;
    Messages()
    {
        // Replaces the message box with one that answers Ok at once, since a modal box would wait
        // for a click. The lambda holds this, so Messages is declared before the window and
        // outlives it.
        tooldialogs::dialogs().message = [this](QWidget*, int, const QString&, const QString& text, int,
                                                int) {
            texts << text;
            return static_cast<int>(QMessageBox::Ok);
        };
    }
    // The replaced function would outlive this object and still point to it, so it is taken out
    // again before the next test.
    ~Messages() { tooldialogs::dialogs() = {}; }
};

// A window whose host loads and saves the files the test names.
struct FileWindow : Window {
    QString openPath, savePath;
    FileWindow()
    {
        // The paths are read at the moment of asking, so a test can change them after the window
        // is built; an empty one stands for a cancelled dialog.
        host.openImage = [this](QWidget*) { return openPath; };
        host.saveImage = [this](QWidget*) { return savePath; };
        host.load = [](const QString& path, devtool::Bmp32& out) {
            QImageReader reader(path);
            out = devtool::fromQImage(reader.read());
            return !out.isEmpty();
        };
        rebuild();
    }
};

// Sharp steps for the lossless files; a gentle slope for JPEG, whose colour blocks smear steps.
QImage sample(QImage::Format format, bool smooth = false)
{
    // With ARGB32 the alpha runs 20, 80, 140, 200 from left to right, so a loader that drops it is
    // caught; the other formats get 255.
    QImage image(4, 3, format);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(
                x, y,
                smooth ? qRgb(100 + 3 * x, 120 + 3 * y, 140)
                       : qRgba(40 * x, 60 * y, 200, format == QImage::Format_ARGB32 ? 60 * x + 20 : 255));
    return image;
}

TEST(GraphicEditorAdjust, LoadReadsPngBmpAndJpeg)
{
    struct Case {
        const char* file;
        const char* format;
        QImage::Format image;
        int tolerance;
    };
    testsupport::TempDir dir;
    for (const Case& c : {Case{"alpha.png", "PNG", QImage::Format_ARGB32, 0},
                          Case{"plain.bmp", "BMP", QImage::Format_RGB32, 0},
                          Case{"photo.jpg", "JPEG", QImage::Format_RGB32, 6}}) {
        SCOPED_TRACE(c.file);
        const QString path = QString::fromStdString(dir.file(c.file));
        const QImage written = sample(c.image, c.tolerance > 0);
        ASSERT_TRUE(written.save(path, c.format, 100));
        FileWindow w;
        w.editor->edit(nullptr, {}, false, {}, {});
        w.openPath = path;
        w.click("LoadBitmap");
        ASSERT_EQ(w.d().scene.width, 4);
        ASSERT_EQ(w.d().scene.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint32_t got = w.editable().pixel(x, y), want = written.pixel(x, y);
                // Each byte is compared on its own, alpha included; a tolerance on the whole
                // number would let only the lowest channel differ.
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_LE(std::abs(static_cast<int>(got >> shift & 0xFF) -
                                       static_cast<int>(want >> shift & 0xFF)),
                              c.tolerance)
                        << x << "," << y << " got " << std::hex << got << " want " << want;
            }
        // In alpha.png this pixel is 0x140078C8, so the status reads Trans Colour = $140078C8; the
        // zero fill keeps eight digits for a small alpha.
        const std::uint32_t bottomLeft = w.editable().pixel(0, 2);
        EXPECT_EQ(w.d().statusText(3),
                  QStringLiteral("Trans Colour = $%1")
                      .arg(QStringLiteral("%1").arg(bottomLeft, 8, 16, QLatin1Char('0')).toUpper()));
        EXPECT_EQ(w.d().statusText(4), "Size 4, 3");
        EXPECT_EQ(w.undoIndex(), 1);
        // edit was given false as its third argument; the tests that pass true expect Apply to be
        // enabled after a change.
        EXPECT_FALSE(w.d().controlEnabled("Apply"));
    }
}

TEST(GraphicEditorAdjust, AnUnreadablePictureChangesNothing)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("broken.png"));
    std::ofstream(path.toStdString()) << "not a picture";
    for (const char* item : {"LoadBitmap", "LoadBitmap1"}) {
        SCOPED_TRACE(item);
        Messages messages;
        FileWindow w;
        devtool::Bmp32 target = picture(5, 5, 0xFF123456u);
        w.editor->edit(&target, {}, false, {}, {});
        w.paint(0xFF654321u);
        // An undo entry and a painted pixel exist before the load, so a failure that resets the
        // history or the layer would show.
        w.d().pushUndo();
        w.openPath = path;
        w.click(item);
        EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Cannot read %1").arg(path)});
        EXPECT_EQ(w.d().scene.width, 5);
        // Still the two layers the editor starts with; a successful LoadBitmap1 makes it three, as
        // the next test checks.
        EXPECT_EQ(w.d().layers.size(), 2u);
        EXPECT_EQ(w.editable().pixel(0, 0), 0xFF654321u);
        EXPECT_EQ(w.undoIndex(), 1);
        EXPECT_TRUE(w.d().controlEnabled("Undo"));
        // A cancelled dialog says nothing.
        w.openPath.clear();
        w.click(item);
        EXPECT_EQ(messages.texts.size(), 1);
    }
}

TEST(GraphicEditorAdjust, LoadAsANewLayerAddsTheLayerWithThePicture)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("layer.png"));
    ASSERT_TRUE(sample(QImage::Format_ARGB32).save(path, "PNG"));
    FileWindow w;
    w.editor->edit(nullptr, {}, true, {}, {});
    w.openPath = path;
    w.click("LoadBitmap1");
    ASSERT_EQ(w.d().layers.size(), 3u);
    EXPECT_EQ(w.d().current, w.d().layers.back().get());
    EXPECT_EQ(w.d().scene.width, 4);
    EXPECT_EQ(w.editable().pixel(3, 2), sample(QImage::Format_ARGB32).pixel(3, 2));
    EXPECT_EQ(w.d().current->base.pixels, w.editable().pixels);
    // Adding a layer leaves no undo entry, unlike loading into the current one.
    EXPECT_EQ(w.undoIndex(), 0);
    EXPECT_TRUE(w.d().controlEnabled("Apply"));
}

std::string pillowPython()
{
    // The python3 found first on the path may be an environment without Pillow, so the system's is
    // tried next. An empty result means neither can import it.
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (std::system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0)
            return candidate;
    return {};
}

std::string runText(const std::string& cmd)
{
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe))
        out += buf;
    ::pclose(pipe);
    return out;
}

TEST(GraphicEditorAdjust, SaveWritesTheCompositeInTheFormatOfTheName)
{
    const std::string python = pillowPython();
    if (python.empty()) {
        if (testsupport::underCi())
            FAIL() << "Pillow (python3-pil) is not installed, and CI runs every oracle test";
        GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    }
    testsupport::TempDir dir;
    FileWindow w;
    devtool::Bmp32 target = picture(3, 2, 0xFF102030u);
    // The one different pixel sits in the last corner, so flipped rows, mirrored columns or
    // swapped channels change the output.
    target.pixel(2, 1) = 0xFFA0B0C0u;
    w.editor->edit(&target, {}, false, {}, {});
    w.savePath = QString::fromStdString(dir.file("out.bmp"));
    w.click("SaveBitmap");
    // Pillow takes the 32-bit file's alpha for padding: the colours are compared.
    const std::string script = dir.file("read.py");
    std::ofstream(script) << "import sys\nfrom PIL import Image\n"
                             "im = Image.open(sys.argv[1])\n"
                             "print(im.format, ' '.join('%06X' % (r << 16 | g << 8 | b)"
                             " for (r, g, b) in im.convert('RGB').getdata()))\n";
    // The text to match is BMP 102030 102030 102030 102030 102030 A0B0C0, one group of six digits
    // for each pixel, row by row.
    std::string want = "BMP";
    for (const std::uint32_t p : w.d().scene.composite.pixels) {
        // Just enough: a space, six digits and the closing zero; the mask below keeps the number
        // to six digits.
        char hex[8];
        std::snprintf(hex, sizeof hex, " %06X", p & 0xFFFFFFu);
        want += hex;
    }
    EXPECT_EQ(runText(python + " " + script + " " + w.savePath.toStdString()), want + "\n");
    // A name ending in .png gives a PNG with the same pixels.
    w.savePath = QString::fromStdString(dir.file("out.png"));
    w.click("SaveBitmap");
    QImageReader reader(w.savePath);
    EXPECT_EQ(reader.format(), "png");
    const QImage png = reader.read();
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.pixel(2, 1), w.d().scene.composite.pixel(2, 1));
    EXPECT_EQ(runText(python + " " + script + " " + w.savePath.toStdString()).substr(0, 4), "PNG ");
}

TEST(GraphicEditorAdjust, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    testsupport::TempDir dir;
    for (const char* name : {"old.bmp", "old.png"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString(dir.file(name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old contents");
        }
        Messages messages;
        FileWindow w;
        w.editor->edit(nullptr, {}, false, {}, {});
        w.savePath = path;
        {
            edtest::LockedPath lock(path);
            // A root user can write to a file whose permissions forbid it, and then the save would
            // succeed and the test prove nothing.
            if (lock.writable()) {
                if (testsupport::underCi())
                    FAIL() << "the file could not be made read-only (chattr is needed when run as root)";
                GTEST_SKIP() << "the file could not be made read-only";
            }
            w.click("SaveBitmap");
        }
        EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Cannot write %1").arg(path)});
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old contents"));
    }
}

TEST(GraphicEditorAdjust, SaveSelectionWritesTheSelection)
{
    testsupport::TempDir dir;
    FileWindow w;
    devtool::Bmp32 target = picture(10, 10, 0xFF0000FFu);
    target.pixel(3, 3) = 0xFF00FF00u;
    w.editor->edit(&target, {}, false, {}, {});
    QApplication::processEvents();
    EXPECT_FALSE(w.d().controlEnabled("SaveSelection"));
    w.click("Select");
    w.drag(3, 3, 5, 4);
    EXPECT_TRUE(w.d().controlEnabled("SaveSelection"));
    w.savePath = QString::fromStdString(dir.file("sel.png"));
    w.click("SaveSelection");
    const QImage saved(w.savePath);
    // The drag takes in both end pixels: columns 3 to 5 and rows 3 to 4 make 3 x 2.
    ASSERT_EQ(saved.size(), QSize(3, 2));
    // The selection's corners carry the picture's own colours; the dashed outline, which is black
    // at its first pixel, is not in the file.
    EXPECT_EQ(saved.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(saved.pixel(2, 1), 0xFF0000FFu);
}

TEST(GraphicEditorAdjust, ToolResultsAreDrawnOntoTheLayerWithAnUndoEntry)
{
    Window w;
    std::function<void(const devtool::Bmp32&)> done;
    int calls = 0;
    bool firstSeen[2] = {false, false};
    w.host.lampMask = [&](int width, int height, std::function<void(const devtool::Bmp32&)> d) {
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 6);
        done = std::move(d);
        ++calls;
    };
    w.host.discReel = [&](int, int, devtool::Bmp32* pic, bool first,
                          std::function<void(const devtool::Bmp32&)>) {
        EXPECT_NE(pic, nullptr);
        // The lamp mask has already counted once, so the two reels get indexes 0 and 1; the
        // LampMask1 click therefore has to come first.
        firstSeen[calls++ - 1] = first;
    };
    w.rebuild();
    devtool::Bmp32 target = picture(8, 6, 0xFFFFFFFFu);
    w.editor->edit(&target, {}, true, {}, {});
    w.click("LampMask1");
    ASSERT_TRUE(done);
    // The 2 x 2 result lands at the top left, so (1, 1) turns blue and (2, 2) stays white.
    done(picture(2, 2, 0xFF0000FFu));
    EXPECT_EQ(w.editable().pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(w.editable().pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(w.undoIndex(), 1);
    // A slider moved next starts from the picture with the result in it.
    w.d().slider("Contrast")->setValue(254);
    EXPECT_NE(w.editable().pixel(1, 1) & 0xFF, 0xFFu);
    // Red stays 0 because the preview starts from the blue result; from the white picture before
    // it, red would be close to 0xFF.
    EXPECT_EQ(w.editable().pixel(1, 1) >> 16 & 0xFF, 0u);
    w.d().slider("Contrast")->setValue(255);
    EXPECT_TRUE(w.d().controlEnabled("Apply"));
    w.click("DiscReelEditor");
    w.click("DiscReelEditor");
    EXPECT_TRUE(firstSeen[0]);
    EXPECT_FALSE(firstSeen[1]);
    // A result that comes after the editor has gone is dropped.
    w.editor.reset();
    // The callback must find out by itself that its editor is gone; touching it here would be a
    // use of freed memory.
    done(picture(2, 2, 0xFF00FF00u));
}

TEST(GraphicEditorAdjust, FloodFillToleranceFollowsItsField)
{
    struct Case {
        const char* text;
        int want;
    };
    Window w;
    auto* edit = qobject_cast<QLineEdit*>(w.d().form->find("FloodFillDiff"));
    ASSERT_NE(edit, nullptr);
    // A $ marks hexadecimal, so $20 is 32. Values above 255 are held at 255, text that is no
    // number gives 0, and -3 passes unchanged.
    for (const Case& c : {Case{"12", 12}, Case{"$20", 32}, Case{"300", 255}, Case{"x", 0}, Case{"-3", -3}}) {
        SCOPED_TRACE(c.text);
        edit->clear();
        edit->insert(QString::fromLatin1(c.text)); // as typed: the field's edit signal
        w.d().FloodFillDiffChange();
        EXPECT_EQ(devtool::fillTolerance, c.want);
    }
    // The tolerance is a global and the last case leaves it at -3, so it is put back for the tests
    // that run next.
    devtool::fillTolerance = 0;
}

} // namespace
