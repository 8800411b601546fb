#include "windowfixture.h"

#include "machine/host/generalsettings.h"
#include "ui/cabinet/cabinet.h"
#include "ui/screenmodes.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>

namespace {

// A window whose Cabinet shows an 800 x 600 layout at one widget pixel per layout pixel.
struct CropWindow {
    windowtest::Boxes boxes;
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    int asked = 0;
    int answer = QMessageBox::Yes;
    CropWindow()
    {
        w.mainCabinet->newLayout(800, 600);
        w.mainCabinet->viewMode = 1;
        w.mainCabinet->resize(800, 600);
        w.messageBox = [this](int, const QString& title, const QString& text, int, int) {
            ++asked;
            EXPECT_EQ(title, QStringLiteral("Confirm"));
            EXPECT_EQ(text, QStringLiteral("Apply Cropped Region?"));
            return answer;
        };
    }
    void drag(QPoint from, QPoint to)
    {
        w.cropMouse(0, Qt::LeftButton, Qt::LeftButton, from);
        w.cropMouse(2, Qt::NoButton, Qt::LeftButton, to);
        w.cropMouse(1, Qt::LeftButton, Qt::NoButton, to);
    }
};

} // namespace

TEST(CropAndPointer, SelectionAsksOnlyForAHundredPixelsAndApplies)
{
    struct Case {
        const char* name;
        QPoint to;
        int answer;
        int asked;
        bool cropped;
    };
    const Case cases[] = {
        {"99 pixels wide asks nothing", {109, 300}, QMessageBox::Yes, 0, false},
        {"100 pixels answered No", {110, 300}, QMessageBox::No, 1, false},
        {"100 pixels answered Yes", {110, 300}, QMessageBox::Yes, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CropWindow cw;
        cw.answer = c.answer;
        cw.w.formAction(QStringLiteral("SetCrop1"))->trigger();
        ASSERT_TRUE(cw.w.cropSelecting);
        cw.drag({10, 10}, c.to);
        EXPECT_FALSE(cw.w.cropSelecting) << "the release ends the selection";
        EXPECT_EQ(cw.asked, c.asked);
        EXPECT_EQ(cw.w.mainCabinet->cropEnabled, c.cropped);
        if (c.cropped) {
            EXPECT_EQ(cw.w.mainCabinet->cropRect, QRect(10, 10, 100, 290));
            EXPECT_TRUE(cw.w.windowTitle().contains(QStringLiteral("Cropped")));
            // Reset Crop empties the rectangle and ends the cropped view.
            cw.w.formAction(QStringLiteral("ResetCrop1"))->trigger();
            EXPECT_FALSE(cw.w.mainCabinet->cropEnabled);
            EXPECT_TRUE(cw.w.mainCabinet->cropRect.isEmpty());
            EXPECT_FALSE(cw.w.croppedGeometry.isValid());
        }
    }
}

TEST(CropAndPointer, SelectionStaysInsideTheCabinetAndRightButtonCancels)
{
    CropWindow cw;
    cw.w.startCropSelection();
    cw.w.cropMouse(0, Qt::LeftButton, Qt::LeftButton, {700, 500});
    cw.w.cropMouse(2, Qt::NoButton, Qt::LeftButton, {5000, -40});
    EXPECT_EQ(cw.w.cropDrag, QRect(QPoint(700, 0), QPoint(799, 499)).intersected(cw.w.mainCabinet->rect()));
    EXPECT_TRUE(cw.w.mainCabinet->rect().contains(cw.w.cropDrag));
    cw.w.cropMouse(0, Qt::RightButton, Qt::RightButton, {10, 10});
    EXPECT_FALSE(cw.w.cropSelecting);
    EXPECT_TRUE(cw.w.cropDrag.isNull());
    EXPECT_EQ(cw.asked, 0);
    // Not offered while designing.
    cw.w.setEditMode(true);
    cw.w.startCropSelection();
    EXPECT_FALSE(cw.w.cropSelecting);
    cw.w.setEditMode(false);
}

TEST(CropAndPointer, HotCornerLeavesFullScreen)
{
    EXPECT_EQ(hotCornerSize(2), 20);
    EXPECT_EQ(hotCornerSize(1), 60);
    EXPECT_EQ(hotCornerSize(4), 60);
    struct Case {
        int mode;
        QPoint at;
        bool consumed;
    };
    for (const Case& c : {Case{2, {25, 25}, false}, Case{2, {19, 19}, true}, Case{4, {59, 59}, true},
                          Case{0, {1, 1}, false}}) {
        SCOPED_TRACE(c.mode);
        CropWindow cw;
        cw.w.mainCabinet->gameLoaded = false;
        cw.w.screenMode = c.mode;
        cw.w.hotCorner(2, Qt::NoButton, c.at);
        EXPECT_EQ(cw.w.hotCornerShown, c.consumed) << "the corner shows its cursor on entering";
        EXPECT_EQ(cw.w.hotCorner(0, Qt::LeftButton, c.at), c.consumed);
        // Without a game the corner opens the library view.
        EXPECT_EQ(cw.w.screenMode, c.consumed ? 6 : c.mode);
    }
}

TEST(CropAndPointer, PointerHidesAfterFiveSeconds)
{
    CropWindow cw;
    ASSERT_TRUE(vorn::writeSettingInt("HideCursor", 1));
    cw.w.pointerActivity();
    ASSERT_NE(cw.w.hideCursorTimer, nullptr);
    EXPECT_EQ(cw.w.hideCursorTimer->interval(), 5000);
    EXPECT_TRUE(cw.w.hideCursorTimer->isActive());
    cw.w.hideCursorTimer->start(0);
    windowtest::settle();
    EXPECT_EQ(cw.w.mainCabinet->cursor().shape(), Qt::BlankCursor);
    cw.w.pointerActivity();
    EXPECT_NE(cw.w.mainCabinet->cursor().shape(), Qt::BlankCursor) << "the next move shows it again";
    vorn::writeSettingInt("HideCursor", 0);
    cw.w.pointerActivity();
    EXPECT_FALSE(cw.w.hideCursorTimer->isActive());
}

TEST(CropAndPointer, WheelTurnsTheRotaryAndSizesTheMagnifier)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    struct Case {
        int byte;
        std::vector<int> steps;
        int expected;
    };
    const Case cases[] = {{0x83, {1, 1}, 1}, {0, {-1}, 3}, {0xF2, {-1}, 1}, {1, {-1, -1}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        for (int bit = 0; bit < 8; ++bit)
            w.setCabinetSwitch(160 + bit, (c.byte >> bit) & 1);
        ASSERT_EQ(w.switchByte20(), c.byte);
        for (int step : c.steps)
            w.wheelStep(step);
        EXPECT_EQ(w.switchByte20(), c.expected) << "the other bits are cleared";
    }
    const int before = w.switchByte20();
    w.screenMode = 2;
    w.wheelStep(1);
    EXPECT_EQ(w.switchByte20(), before) << "no rotary in the borderless modes";
    w.screenMode = 0;

    EXPECT_EQ(magnifierSizeFor({1920, 1080}, {800, 600}), 360);
    EXPECT_EQ(magnifierSizeFor({1080, 1920}, {800, 600}), 380);
}

TEST(CropAndPointer, HotCornerOnALayoutButtonPressesTheButton)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    w.show();
    windowtest::settle();
    Cabinet& cab = *w.mainCabinet;
    // The layout stretched over the Cabinet, a button in its top-left corner on switch 24.
    cab.viewMode = 1;
    ButtonSlot b;
    b.switchNumber = 24;
    b.x = 0, b.y = 0, b.width = 30, b.height = 30;
    cab.buttonSlots.assign(1, b);
    w.screenMode = 4;
    const ViewMapping m = cab.viewMapping();
    const QPoint onButton(int(5 * m.scaleX + m.offsetX), int(5 * m.sy() + m.offsetY));
    ASSERT_LT(onButton.x(), hotCornerSize(4));
    ASSERT_LT(onButton.y(), hotCornerSize(4));
    ASSERT_EQ(cab.buttonAt(cab.windowToLayout(QPointF(onButton))), 0);
    EXPECT_FALSE(w.hotCorner(0, Qt::LeftButton, onButton)) << "not the corner's";
    cab.runSlice(1000);
    rig.rig()->log.clear();
    QTest::mousePress(&cab, Qt::LeftButton, Qt::NoModifier, onButton);
    cab.runSlice(1000);
    EXPECT_EQ(rig.rig()->log, (std::vector<std::string>{"switch 24 on"}));
    QTest::mouseRelease(&cab, Qt::LeftButton, Qt::NoModifier, onButton);
    cab.runSlice(1000);
    EXPECT_EQ(w.screenMode, 4) << "full screen stays";
    EXPECT_TRUE(w.isVisible());
    w.screenMode = 0;
}
