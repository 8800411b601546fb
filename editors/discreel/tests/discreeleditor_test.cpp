// The Disc Reel Editor's real dialog on fake hooks: run modally and driven through its edits,
// buttons and colour menu, with the hooks' calls recorded.
#include "editors/discreel/discreeleditor.h"

#include "editors/lookalike/vclctl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using tooldisc::Bitmap32;
using tooldisc::DiscReelEditor;

namespace {

// The scripted user and desktop behind the editor. An empty optional plays a cancelled dialog or a
// clipboard without a colour, and a test changes the fields between steps to change the next
// answer. The hooks capture this object's address, so it must neither move nor die before the
// editor that holds them.
struct EditorHost {
    std::vector<QString> errors;
    std::optional<std::uint32_t> picked;
    std::optional<std::uint32_t> clipboard;
    std::vector<std::uint32_t> copied;
    std::optional<QString> path;
    Img32 picture;
    bool loads = true;

    DiscReelEditor::Hooks hooks()
    {
        DiscReelEditor::Hooks h;
        h.pickColour = [this](std::uint32_t& c) {
            if (!picked)
                return false;
            c = *picked;
            return true;
        };
        h.chooseImageFile = [this](QString& p) {
            if (!path)
                return false;
            p = *path;
            return true;
        };
        // The path is ignored: the picture prepared by the test comes back whatever file was
        // chosen.
        h.loadImage = [this](const QString&, Img32& image) {
            if (!loads)
                return false;
            image = picture;
            return true;
        };
        h.copyColour = [this](std::uint32_t argb) { copied.push_back(argb); };
        h.pasteColour = [this](std::uint32_t& argb) {
            if (!clipboard)
                return false;
            argb = *clipboard;
            return true;
        };
        h.showError = [this](const QString& m) { errors.push_back(m); };
        return h;
    }
};

// Pairs the fake host with a real editor and finds the dialog's controls by their object names.
// host is declared before editor because the editor's initialiser calls host.hooks(), and because
// members are destroyed in reverse order, which keeps the host alive while the editor goes away.
struct EditorTool {
    EditorHost host;
    DiscReelEditor editor{nullptr, host.hooks()};

    QDialog* dialog() const { return qobject_cast<QDialog*>(editor.widget()); }
    template <typename T = QWidget> T* get(const char* name) const
    {
        return editor.widget() ? editor.widget()->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QLineEdit* edit(const char* name) const { return get<QLineEdit>(name); }
    QString text(const char* name) const
    {
        // A missing edit gives a text that no expectation matches, so the test reports a failure
        // instead of dereferencing null.
        QLineEdit* e = edit(name);
        return e ? e->text() : QStringLiteral("<missing>");
    }
    // Enters text as key presses, so the edit's own key handling takes part, which setText would
    // bypass. Selecting everything first makes the first key replace the old text. A failed ASSERT
    // leaves this helper only, and the test goes on.
    void type(const char* name, const QString& text) const
    {
        QLineEdit* e = edit(name);
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void click(const char* name) const
    {
        auto* b = get<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name;
        // click() does nothing on a disabled button, so a test that depends on the button being
        // enabled has to check that separately.
        b->click();
    }
    void check(const char* name, bool on) const
    {
        auto* b = get<QCheckBox>(name);
        ASSERT_NE(b, nullptr) << name;
        // Clicks only when the state differs, so the box changes as it would for a user and a
        // repeated call does not toggle it back.
        if (b->isChecked() != on)
            b->click();
    }
    // Opens the colour menu on a panel as a right click does.
    QMenu* menuOn(QWidget* panel) const
    {
        // The event carries the position twice, in panel and in screen coordinates, as a real
        // right click would.
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), panel->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(panel, &request);
        QApplication::processEvents();
        auto* menu = get<QMenu>("ColourMenu");
        // The menu is closed again at once; the tests trigger its actions directly afterwards, and
        // these still act on the panel it was opened for.
        if (menu)
            menu->close();
        return menu;
    }
    QAction* action(const char* name) const { return get<QAction>(name); }
    // Runs the dialog modally with body inside it, then closes it.
    void run(const std::function<void()>& body)
    {
        QDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        bool ran = false;
        // The zero timer fires once showModal has started its event loop, so body runs while the
        // dialog is modal. Capturing locals by reference works because showModal does not return
        // before the dialog is closed. A failed ASSERT inside body ends body alone, so the dialog
        // is still closed below and the test cannot hang on it.
        QTimer::singleShot(0, d, [&] {
            body();
            ran = true;
            if (d->isVisible())
                d->done(0);
        });
        editor.showModal();
        // Catches a dialog that returned without body having run, which would otherwise pass with
        // none of its checks made.
        EXPECT_TRUE(ran);
    }
};

// Builds a band 20 pixels wide whose pieces each have one flat colour, so a pixel tells which
// piece it came from. The first piece is 0xFF0A0B01 and the second 0xFF141602. With 12 pieces the
// largest channel is 12 x 0x0B = 132, so no channel carries into the next; more than 23 pieces
// would overflow green into red.
Img32 editorBand(int pieces, int pieceHeight = 10)
{
    Img32 band;
    band.setSize(20, pieces * pieceHeight, 0);
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x)
            band.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y / pieceHeight + 1) * 0x000A0B01u;
    return band;
}

} // namespace

TEST(DiscReelEditor, SetupFillsTheEditsAndFreshFalseKeepsThem)
{
    EditorTool t;
    ASSERT_NE(t.dialog(), nullptr);
    EXPECT_EQ(t.dialog()->windowTitle(), QStringLiteral("Disc Reel Editor"));
    t.editor.setupComponent(200, 200, 12, true);
    t.run([&] {
        // Radius and OverlayOuter are half of the 200 pixel component, and Stops repeats the count
        // passed to setupComponent.
        const std::pair<const char*, const char*> want[] = {
            {"Radius", "100"},   {"OverlayOuter", "100"}, {"DrawOffset", "1"},    {"DrawHeight", "40"},
            {"DrawWidth", "20"}, {"PieWidth", "30"},      {"OverlayInner", "60"}, {"Stops", "12"}};
        for (const auto& [name, value] : want)
            EXPECT_EQ(t.text(name), QLatin1String(value)) << name;
        // No band has been drawn yet, so there is no disc to apply.
        EXPECT_FALSE(t.get<QPushButton>("ApplyDisc")->isEnabled());
        EXPECT_TRUE(t.get<QPushButton>("ApplyOverlay")->isEnabled())
            << "the overlay is drawn for the component";
    });
    EXPECT_TRUE(t.host.errors.empty());

    // The same editor is set up and run a second time, so the dialog must survive having been
    // closed.
    t.editor.setupComponent(200, 200, 12, false);
    t.run([&] {
        EXPECT_EQ(t.text("DrawHeight"), QStringLiteral("40"));
        EXPECT_EQ(t.text("OverlayInner"), QStringLiteral("60"));
        EXPECT_EQ(t.text("PieWidth"), QStringLiteral("30"));
    });
}

TEST(DiscReelEditor, EscapeDoesNotCloseIt)
{
    EditorTool t;
    t.editor.setupComponent(100, 100, 8, true);
    t.run([&] {
        // QDialog rejects itself on Escape by default, so the editor's dialog has to keep the key
        // from reaching that handling.
        QTest::keyClick(t.dialog(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(t.dialog()->isVisible());
    });
}

TEST(DiscReelEditor, ColourMenuDefaultCopyPaste)
{
    EditorTool t;
    t.editor.setupComponent(100, 100, 8, true);
    t.run([&] {
        // The fallbacks are 0x00BBGGRR. The first two read the same in either byte order, so only
        // the overlay's colour would reveal swapped red and blue.
        const struct {
            const char* panel;
            std::uint32_t fallback;
        } cases[] = {{"OuterColour", 0x00FF00FF}, {"InnerColour", 0x00FFFFFF}, {"OverlayColour", 0x00D3B1C9}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.panel);
            QWidget* panel = t.get(c.panel);
            ASSERT_NE(panel, nullptr);
            // Moves the panel off its default first, so that Default1 has something to restore.
            vclctl::setColourRef(panel, 0x00123456);
            t.menuOn(panel);
            t.action("Default1")->trigger();
            EXPECT_EQ(vclctl::colourRef(panel), c.fallback);
        }
        // The overlay panel is last in the table, so its default is the colour in force here:
        // 0x00D3B1C9 is red C9, green B1, blue D3, hence 0xFFC9B1D3 in the picture.
        EXPECT_EQ(t.editor.drawing().overlayImage.pixel(0, 0), 0xFFC9B1D3u) << "the overlay redrawn";

        QWidget* outer = t.get("OuterColour");
        vclctl::setColourRef(outer, 0x000000FF); // red
        t.menuOn(outer);
        t.action("Copy1")->trigger();
        EXPECT_EQ(t.host.copied, std::vector<std::uint32_t>{0xFFFF0000u});
        t.host.clipboard = 0xFF00FF00u;
        // The menu is not reopened: Paste1 still acts on the outer panel. Green has the same value
        // in both byte orders apart from the alpha.
        t.action("Paste1")->trigger();
        EXPECT_EQ(vclctl::colourRef(outer), 0x0000FF00u);

        QWidget* overlay = t.get("OverlayColour");
        t.host.clipboard = 0xFF0000FFu;
        t.menuOn(overlay);
        t.action("Paste1")->trigger();
        EXPECT_EQ(t.editor.drawing().overlayImage.pixel(0, 0), 0xFF0000FFu) << "pasted overlay colour drawn";

        // A left click asks for a colour; cancelled, the panel keeps its own.
        QTest::mouseClick(outer, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(vclctl::colourRef(outer), 0x0000FF00u);
        // The hook and the panel both use 0x00BBGGRR, so the value must arrive unchanged.
        t.host.picked = 0x00102030;
        QTest::mouseClick(outer, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(vclctl::colourRef(outer), 0x00102030u);
    });
}

TEST(DiscReelEditor, StopsRefusesATypedThirdCharacter)
{
    EditorTool t;
    t.editor.setupComponent(100, 100, 8, true);
    t.run([&] {
        t.type("Stops", QStringLiteral("123"));
        EXPECT_EQ(t.text("Stops"), QStringLiteral("12"));
        // QLineEdit's maximum length would cut this text too, so the limit has to act on typed
        // keys alone.
        t.edit("Stops")->setText(QStringLiteral("1,000"));
        EXPECT_EQ(t.text("Stops"), QStringLiteral("1,000")) << "text the program sets is not cut";
    });
}

TEST(DiscReelEditor, DrawBandErrorsReachShowErrorAndLeaveThePictures)
{
    EditorTool t;
    t.host.path = QStringLiteral("band.png");
    t.host.picture = editorBand(12);
    // One red pixel in the bottom-left corner, unlike the rest of its piece, shows exactly where
    // loading takes the outer colour from.
    t.host.picture.pixel(0, t.host.picture.height - 1) = 0xFFFF0000;
    t.editor.setupComponent(200, 200, 12, true);
    t.run([&] {
        t.click("LoadReelBand");
        EXPECT_EQ(vclctl::colourRef(t.get("OuterColour")), 0x000000FFu) << "red bottom-left pixel";
        EXPECT_EQ(t.editor.drawing().bandImage.stretchFilter, 5);
        t.check("FromTop", true);
        t.click("DrawBand");
        ASSERT_TRUE(t.host.errors.empty());
        EXPECT_TRUE(t.get<QPushButton>("ApplyDisc")->isEnabled());
        // The disc view shows the drawn disc: its centre in the inner colour, the band's top-left.
        const QImage shown = t.get<QLabel>("Image")->pixmap().toImage();
        ASSERT_EQ(shown.size(), QSize(125, 125));
        // The view is smaller than the 200 pixel disc, and 62 is the middle of its 125 pixels. The
        // expected colour is that of the band's first piece.
        EXPECT_EQ(QColor(shown.pixel(62, 62)), QColor(0x0A, 0x0B, 0x01));
        const std::vector<std::uint32_t> before = t.editor.drawing().discImage.pixels;

        t.edit("Stops")->setText(QStringLiteral("0"));
        t.click("DrawBand");
        EXPECT_EQ(t.host.errors, std::vector<QString>{QStringLiteral("Division by zero")});
        // Zero stops fail before anything is drawn, so the earlier disc survives in full.
        EXPECT_EQ(t.editor.drawing().discImage.pixels, before);
        ASSERT_TRUE(t.get<QLabel>("Image")->pixmap().toImage().width() > 0)
            << "the views still show a picture";

        // Still usable: 13 taken while Stops is 16 stays stored once Stops drops to 12, above
        // the band's last piece.
        t.type("Stops", QStringLiteral("16"));
        // The order matters: 13 has to be typed while Stops still allows it. With pieces 10 rows
        // high, piece 13 would start at row 120, just where the 12 piece band ends.
        t.type("BandStartPosition", QStringLiteral("13"));
        t.type("Stops", QStringLiteral("12"));
        t.host.errors.clear();
        t.click("DrawBand");
        EXPECT_EQ(t.host.errors, std::vector<QString>{QStringLiteral("Source rectangle is invalid")});
        // Unlike the division by zero, this error comes halfway: the old disc is already replaced
        // by the bare circle, but no piece has been placed on it.
        EXPECT_EQ(t.editor.drawing().discImage.pixels, t.editor.drawing().circle.pixels)
            << "the circle is drawn before the error";
        t.type("BandStartPosition", QStringLiteral("1"));
        t.host.errors.clear();
        t.click("DrawBand");
        EXPECT_TRUE(t.host.errors.empty());
        // A disc that differs from the bare circle proves that the band was drawn after the
        // recovery.
        EXPECT_NE(t.editor.drawing().discImage.pixels, t.editor.drawing().circle.pixels);
    });
}

TEST(DiscReelEditor, ApplyDiscHandsTheDiscToApplied)
{
    EditorTool t;
    t.host.path = QStringLiteral("band.bmp");
    t.host.picture = editorBand(8);
    t.editor.setupComponent(120, 120, 8, true);
    std::vector<std::pair<int, std::size_t>> got;
    t.editor.applied = [&](int which, const Bitmap32& b) { got.emplace_back(which, b.pixels.size()); };
    t.run([&] {
        t.click("LoadReelBand");
        t.click("DrawBand");
        t.click("ApplyDisc");
        EXPECT_FALSE(t.get<QPushButton>("ApplyDisc")->isEnabled());
        t.click("ApplyOverlay");
    });
    // One call per button, in click order, each with a picture of the component's full 120 x 120
    // pixels.
    EXPECT_EQ(got, (std::vector<std::pair<int, std::size_t>>{{0, 120u * 120u}, {1, 120u * 120u}}));
}

TEST(DiscReelEditor, OversizeIsRefusedThroughShowError)
{
    EditorTool t;
    // One side above 4096 is enough for the refusal, and the error arrives from setupComponent
    // itself, before the dialog is run.
    t.editor.setupComponent(5000, 100, 12, true);
    ASSERT_EQ(t.host.errors.size(), 1u);
    EXPECT_TRUE(t.host.errors[0].contains(QStringLiteral("4096")));
    // A width of 0 and empty pixels show that the refused size left nothing behind in the drawing.
    EXPECT_EQ(t.editor.drawing().width, 0);
    EXPECT_TRUE(t.editor.drawing().discImage.pixels.empty());
}

// The Band Start arrows run from 1 to the stop count, which follows the Stops edit.
TEST(DiscReelEditor, BandStartArrowsStayBetweenOneAndTheStops)
{
    EditorTool t;
    t.editor.setupComponent(200, 200, 12, true);
    t.run([&] {
        QWidget* upDown = t.get("UpDown4");
        ASSERT_NE(upDown, nullptr);
        QToolButton *up = nullptr, *down = nullptr;
        // The arrows are told apart by their direction, and the search stops at direct children so
        // that only the up-down's own buttons are found.
        for (QToolButton* b : upDown->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            if (b->arrowType() == Qt::UpArrow)
                up = b;
            else if (b->arrowType() == Qt::DownArrow)
                down = b;
        }
        ASSERT_TRUE(up && down);
        const auto press = [](QToolButton* b, int times) {
            for (int i = 0; i < times; ++i)
                b->click();
        };
        struct Step {
            const char* stops;
            QToolButton* arrow;
            int presses;
            const char* want;
        };
        // The steps build on each other: 20 presses up stop at 12, 5 down give 7, and 20 down stop
        // at 1. With 5 stops, 9 presses up end at 5. A stop count that is no number leaves 1 as
        // the sole position, so the value falls from 5 to 1 although the up arrow is pressed.
        for (const Step& s : {Step{"12", up, 20, "12"}, Step{"12", down, 5, "7"}, Step{"12", down, 20, "1"},
                              Step{"5", up, 9, "5"}, Step{"x", up, 3, "1"}}) {
            t.type("Stops", QLatin1String(s.stops));
            press(s.arrow, s.presses);
            EXPECT_EQ(t.text("BandStartPosition"), QLatin1String(s.want)) << s.stops << " " << s.presses;
        }
    });
}
