// The lamp mask tool's window driven through its real controls, offscreen.
#include "editors/mask/lampmask.h"

#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Joins the tool to logs a test can read: boxes for message boxes, notices for the tool's own
// message hook, and applied for what Apply hands over. Tests set fields and press controls by
// their form names, then compare the logs, the picture and the field texts. The logs and lamp are
// declared before the tool, so they exist before its hooks can be called.
struct MaskWindow {
    std::vector<QString> boxes;
    std::vector<QString> notices;
    struct Applied {
        std::uint64_t id;
        Img32 image;
        int slot;
        LampMaskTool::Record record;
    };
    std::vector<Applied> applied;
    // Read by the lampForMask hook at the time of the call, so a test changes the lamp by setting
    // this before open.
    int lamp = 4;
    LampMaskTool tool{nullptr, hooks()};

    MaskWindow()
    {
        // The hook answers Ok at once, so no real box waits for a user; the destructor clears it
        // because it captures this.
        tooldialogs::dialogs().message = [this](QWidget*, int, const QString&, const QString& text, int,
                                                int) {
            boxes.push_back(text);
            return static_cast<int>(QMessageBox::Ok);
        };
    }
    ~MaskWindow() { tooldialogs::dialogs() = {}; }

    LampMaskTool::Hooks hooks()
    {
        LampMaskTool::Hooks h;
        h.lampForMask = [this](int) { return lamp; };
        // The picture and the record are stored as copies, so later drawing cannot change what an
        // earlier Apply handed over.
        h.apply = [this](std::uint64_t id, const Img32& img, int slot, const LampMaskTool::Record& r) {
            applied.push_back({id, img, slot, r});
        };
        h.message = [this](const QString& t) { notices.push_back(t); };
        return h;
    }
    QLineEdit* edit(const char* name)
    {
        return qobject_cast<QLineEdit*>(tool.form()->find(QLatin1String(name)));
    }
    QWidget* widget(const char* name)
    {
        return qobject_cast<QWidget*>(tool.form()->find(QLatin1String(name)));
    }
    // Typed as the user types, so the edit's change handler runs for every key.
    void type(const char* name, const QString& text)
    {
        QLineEdit* e = edit(name);
        e->selectAll();
        // Typing an empty text would send no key and leave the selected text standing, so Delete
        // clears it.
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }
    void click(const char* name) { qobject_cast<QAbstractButton*>(widget(name))->click(); }
    void menu(const char* item, QWidget* over)
    {
        // The action is triggered without the menu popping up, so the panel it should act on is
        // set by hand.
        tool.form()
            ->findMenu(QStringLiteral("ColourMenu"))
            ->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(over));
        qobject_cast<QAction*>(tool.form()->find(QLatin1String(item)))->trigger();
    }
};

} // namespace

TEST(LampMaskTool, OpenSizesTheFieldsAndTitles)
{
    MaskWindow t;
    ASSERT_TRUE(t.tool.window());
    // With the first pair of sizes 0, the second pair gives the picture its size. The field checks
    // follow from it: Origin X 20 is half of 40, and the fade 15 is half of 30.
    t.tool.open(0, 0, 0, 40, 30, 0, nullptr);
    EXPECT_TRUE(t.tool.isVisible());
    EXPECT_EQ(t.tool.image().width, 40);
    EXPECT_EQ(t.tool.image().height, 30);
    EXPECT_EQ(t.edit("Offsetx")->text(), QStringLiteral("20"));
    EXPECT_EQ(t.edit("Diameter")->text(), QStringLiteral("1"));
    EXPECT_EQ(t.edit("DiameterFade")->text(), QStringLiteral("15"));
    // Origin X runs from -W to 2W.
    t.edit("Offsetx")->setText(QStringLiteral("-40"));
    t.click("ApplyButton");
    ASSERT_EQ(t.applied.size(), 1u);
    EXPECT_EQ(t.applied[0].record.originX, -40);
    // -41 is one below the lower limit of -40, so the record keeps -40, while 60 is just twice the
    // height and is taken.
    t.edit("Offsetx")->setText(QStringLiteral("-41"));
    t.edit("Offsety")->setText(QStringLiteral("60"));
    // Apply greys its own button and a click on a disabled button does nothing, so the picture is
    // drawn again before the second Apply.
    t.tool.redraw();
    t.click("ApplyButton");
    EXPECT_EQ(t.applied[1].record.originX, -40);
    EXPECT_EQ(t.applied[1].record.originY, 60);

    struct Case {
        std::uint64_t id;
        int slot, lamp;
        const char* title;
    };
    // The mask number is the slot less 16, so 17 is Mask 1 and 28 is Mask 12; slot 29 and id 0
    // give the plain title. A lamp of -1 drops the lamp part, but 0 is a lamp like the others.
    for (const Case& c :
         {Case{5, 17, 4, "Create Lamp Mask - Lamp 4 - Mask 1"}, Case{5, 17, -1, "Create Lamp Mask - Mask 1"},
          Case{5, 28, 0, "Create Lamp Mask - Lamp 0 - Mask 12"}, Case{5, 29, 4, "Create Lamp Mask"},
          Case{0, 17, 4, "Create Lamp Mask"}}) {
        t.lamp = c.lamp;
        t.tool.open(c.id, 40, 30, 0, 0, c.slot, nullptr);
        EXPECT_EQ(t.tool.window()->windowTitle(), QLatin1String(c.title)) << c.slot;
    }
    EXPECT_TRUE(t.boxes.empty());
}

TEST(LampMaskTool, BadFieldsShowTheBoxAndKeepThePicture)
{
    MaskWindow t;
    t.tool.open(1, 20, 20, 0, 0, 0, nullptr);
    t.type("Diameter", QStringLiteral("12"));
    const Img32 before = t.tool.image();
    // The cursor stands after the typed 12, so the key adds to the text and makes 12a.
    QTest::keyClick(t.edit("Diameter"), Qt::Key_A);
    EXPECT_EQ(t.edit("Diameter")->text(), QStringLiteral("12a"));
    ASSERT_EQ(t.boxes.size(), 1u);
    EXPECT_EQ(t.boxes[0], QStringLiteral("'12a' is not a valid integer value."));
    // The bad text stops the drawing before the old picture is touched.
    EXPECT_EQ(t.tool.image(), before);

    // The window stays hidden when open meets a bad field.
    t.tool.hide();
    // Diameter still holds 12a, so this open ends in the second box and never shows the window.
    t.tool.open(1, 20, 20, 0, 0, 0, nullptr);
    EXPECT_FALSE(t.tool.isVisible());
    EXPECT_EQ(t.boxes.size(), 2u);

    // An up-down reading 300 keeps its last position: Apply reports it while drawing reads the text.
    t.edit("Diameter")->setText(QStringLiteral("5"));
    t.boxes.clear();
    t.type("DiameterFade", QStringLiteral("8"));
    // This first Apply matters: it reads the fade and so makes 8 the up-down's stored position.
    t.click("ApplyButton");
    t.type("DiameterFade", QStringLiteral("300"));
    EXPECT_TRUE(t.widget("ApplyButton")->isEnabled());
    t.click("ApplyButton");
    ASSERT_EQ(t.applied.size(), 2u);
    // Typing 300 passes through 3 and 30, yet the record still says 8, so keys alone do not move
    // the stored position; Apply does when it reads a good text.
    EXPECT_EQ(t.applied[1].record.fade, 8);
    Img32 want;
    want.setSize(20, 20, 0);
    // The picture comes from the text, so it is compared with a fade of 300 around the middle (10,
    // 10), not with the recorded 8.
    devmask::renderLampMask(want, 10, 10, 5, 300, 0xFFFFFFFFu, 0xFF000000u, 0, 255);
    EXPECT_EQ(t.applied[1].image, want);
    EXPECT_FALSE(t.widget("ApplyButton")->isEnabled());
    EXPECT_TRUE(t.boxes.empty());
}

TEST(LampMaskTool, PreviewClicksMoveTheUnlockedOrigin)
{
    MaskWindow t;
    // An image as large as the preview makes the scale 1, so a click position is also the image
    // pixel.
    t.tool.open(1, 125, 125, 0, 0, 0, nullptr);
    QWidget* preview = t.widget("Preview");
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->size(), QSize(125, 125));
    struct Case {
        bool lockX, lockY;
        const char* x;
        const char* y;
    };
    // The cases build on each other. The origin starts at 62, half of 125; the first click at (30,
    // 100) moves X alone, the second moves nothing, and the third at (10, 90) moves both.
    for (const Case& c :
         {Case{false, true, "30", "62"}, Case{true, true, "30", "62"}, Case{false, false, "10", "90"}}) {
        qobject_cast<QCheckBox*>(t.widget("LockX"))->setChecked(c.lockX);
        qobject_cast<QCheckBox*>(t.widget("LockY"))->setChecked(c.lockY);
        const int px = c.lockY ? 30 : 10, py = c.lockY ? 100 : 90;
        QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(px, py));
        QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(px, py));
        EXPECT_EQ(t.edit("Offsetx")->text(), QLatin1String(c.x));
        EXPECT_EQ(t.edit("Offsety")->text(), QLatin1String(c.y));
        EXPECT_FALSE(t.tool.dragging());
    }
    // Dragging follows the mouse until the release.
    t.tool.previewMouseDown(50, 50);
    // The last case left both locks off, so both coordinates follow.
    t.tool.previewMouseMove(70, 40);
    EXPECT_EQ(t.edit("Offsetx")->text(), QStringLiteral("70"));
    // The pixel at the new origin has the mask colour, so the move redrew the picture as well as
    // the fields.
    EXPECT_EQ(t.tool.image().pixel(70, 40), 0xFFFFFFFFu);
}

TEST(LampMaskTool, ColourMenuCopiesPastesAndNotices)
{
    MaskWindow t;
    t.tool.open(1, 10, 10, 0, 0, 0, nullptr);
    QWidget* mask = t.widget("MaskColour");
    QWidget* back = t.widget("BackgroundColour");
    devmask::setPanelColour(mask, 0xFF8000);
    t.menu("Copy1", mask);
    // The colour is copied under its own format as eight lower-case hex digits, opaque alpha
    // first.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("application/x-tamb-colour")),
              QByteArray("ffff8000"));
    t.menu("Paste1", back);
    EXPECT_EQ(devmask::panelColour(back), 0xFF8000u);
    // The corner is about 6.4 pixels from the origin (5, 5) and the fade ends at 5, so the
    // background colour does not reach it.
    EXPECT_EQ(t.tool.image().pixel(9, 0), 0xFF000000u + 0u); // edge grey 0 stays
    // Setting plain text replaces the tool's own format on the clipboard, so the paste must leave
    // the panel alone even though the text looks like a colour.
    QApplication::clipboard()->setText(QStringLiteral("123456"));
    t.menu("Paste1", back);
    EXPECT_EQ(devmask::panelColour(back), 0xFF8000u);

    t.menu("ModifyColour1", back);
    ASSERT_EQ(t.notices.size(), 1u);
    EXPECT_EQ(
        t.notices[0],
        QStringLiteral("Modify Colour (TColourForm) is not ported yet (TAMB handler ModifyColour1Click)"));

    // Set Colour colours the panel under the menu.
    tooldialogs::dialogs().colour = [](QWidget*, QColor& c, const QString& title) {
        EXPECT_TRUE(title.isEmpty());
        c = QColor(0x11, 0x22, 0x33);
        return true;
    };
    // The hook's true stands for OK, which lets the chosen colour through to the panel.
    t.menu("SetColour1", mask);
    EXPECT_EQ(devmask::panelColour(mask), 0x112233u);

    // Reset puts the defaults back.
    t.click("ResetButton");
    EXPECT_EQ(devmask::panelColour(mask), 0xFFFFFFu);
    EXPECT_EQ(devmask::panelColour(back), 0u);
    // Reset also puts the origin back to the middle, half of the 10-pixel width.
    EXPECT_EQ(t.edit("Offsetx")->text(), QStringLiteral("5"));
}

TEST(LampMaskTool, ApplyHandsTheRecordAndUndoRestoresIt)
{
    MaskWindow t;
    const LampMaskTool::Record given{
        4, 6, 2, 5, static_cast<std::int32_t>(0xFF00FF00u), static_cast<std::int32_t>(0xFF000080u)};
    t.tool.open(9, 12, 12, 0, 0, 18, &given);
    // The given record counts as the last applied one from the start, so Undo has something to
    // return to before any Apply.
    EXPECT_EQ(t.tool.lastApplied(), given);
    EXPECT_EQ(t.tool.image().pixel(4, 6), 0xFF00FF00u);
    t.click("ApplyButton");
    ASSERT_EQ(t.applied.size(), 1u);
    EXPECT_EQ(t.applied[0].id, 9u);
    EXPECT_EQ(t.applied[0].slot, 18);
    // The record went into the fields and was read back from them, so this checks that the round
    // trip loses nothing.
    EXPECT_EQ(t.applied[0].record, given);
    const auto bytes = devmask::writeMaskRecord(t.applied[0].record);
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[0], 4);

    // These edits are not applied, so Undo has to drop them and refill the fields from the last
    // applied record.
    t.edit("Offsetx")->setText(QStringLiteral("1"));
    t.edit("Diameter")->setText(QStringLiteral("3"));
    t.click("UndoButton");
    EXPECT_EQ(t.edit("Offsetx")->text(), QStringLiteral("4"));
    EXPECT_EQ(t.edit("Diameter")->text(), QStringLiteral("2"));
}
