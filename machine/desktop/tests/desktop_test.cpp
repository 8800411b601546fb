#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "base/testsupport/scopedenv.h"
#include "machine/desktop/rawmouse.h"
#include "machine/desktop/windowhelpers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// One application object for the whole binary, on whatever platform the run names (the tests
// run offscreen).
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "desktop_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

void moveTo(QWindow& w, QPoint global)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(w.mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

} // namespace

TEST(RawMouse, SumsRelativeMotionBetweenTakes)
{
    std::int32_t dx = 9, dy = 9;
    RawInputMessage move;
    move.dx = 3;
    move.dy = -2;
    EXPECT_FALSE(handleRawInput(&move)) << "before start";
    EXPECT_EQ(takeRawMouseMotion(dx, dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_FALSE(startRawMouse(nullptr));
    QWindow w;
    ASSERT_TRUE(startRawMouse(&w));
    EXPECT_TRUE(rawMouseActive());

    struct Case {
        const char* name;
        RawInputMessage m;
        bool consumed;
    };
    const Case cases[] = {
        {"both axes", {kRawInputMessage, true, true, false, 3, -2}, true},
        {"one axis", {kRawInputMessage, true, true, false, 0, 5}, true},
        {"no motion", {kRawInputMessage, true, true, false, 0, 0}, true},
        {"absolute pointer", {kRawInputMessage, true, true, true, 100, 100}, true},
        {"keyboard report", {kRawInputMessage, true, false, false, 7, 7}, false},
        {"unreadable", {kRawInputMessage, false, true, false, 7, 7}, false},
        {"other message", {512, true, true, false, 7, 7}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handleRawInput(&c.m), c.consumed);
    }
    EXPECT_FALSE(handleRawInput(nullptr));
    EXPECT_EQ(takeRawMouseMotion(dx, dy), 3);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 3);
    EXPECT_EQ(takeRawMouseMotion(dx, dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    // The window's mouse moves feed it: the first only fixes where the pointer is.
    w.setGeometry(0, 0, 200, 200);
    moveTo(w, {10, 10});
    moveTo(w, {13, 8});
    moveTo(w, {13, 12});
    EXPECT_EQ(takeRawMouseMotion(dx, dy), 3);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 2);

    stopRawMouse();
    EXPECT_FALSE(rawMouseActive());
    EXPECT_FALSE(handleRawInput(&move)) << "after stop";
    moveTo(w, {50, 50});
    EXPECT_EQ(takeRawMouseMotion(dx, dy), 0);
    stopRawMouse(); // twice is harmless
}

TEST(WindowHelpers, StylesAndRectangles)
{
    QWindow owner, w;
    w.setGeometry(10, 20, 300, 200);
    int l = -1, t = -1, width = -1, height = -1;
    ASSERT_TRUE(windowRect(&w, l, t, width, height));
    EXPECT_EQ((std::array{l, t, width, height}), (std::array{10, 20, 300, 200}));
    ASSERT_TRUE(windowSize(&w, width, height));
    EXPECT_EQ(width, 300);
    EXPECT_FALSE(windowRect(nullptr, l, t, width, height));
    EXPECT_FALSE(windowSize(nullptr, width, height));

    ASSERT_TRUE(setMaximizeBox(&w, false));
    EXPECT_FALSE(w.flags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.flags() & Qt::WindowCloseButtonHint) << "other buttons stay";
    ASSERT_TRUE(setMaximizeBox(&w, true));
    EXPECT_TRUE(w.flags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(setMaximizeBox(nullptr, true));

    ASSERT_TRUE(setOwnerTopmost(&w, &owner, true));
    EXPECT_EQ(w.transientParent(), &owner);
    EXPECT_TRUE(w.flags() & Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(setOwnerTopmost(&w, nullptr, false));
    EXPECT_EQ(w.transientParent(), nullptr);
    EXPECT_FALSE(w.flags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(setOwnerTopmost(nullptr, &owner, true));
    EXPECT_EQ(w.geometry(), QRect(10, 20, 300, 200)) << "styles never move or size the window";
}

TEST(WindowHelpers, MissingFeaturesAreLoggedNotFatal)
{
    testsupport::ScopedEnv env;
    std::string folder = std::filesystem::temp_directory_path().string() + "/zendry-desktop-" +
                         std::to_string(QCoreApplication::applicationPid());
    env.set("VORN_USER_DATA_DIR", folder.c_str());
    QWindow w;
    w.setGeometry(0, 0, 100, 100);
    EXPECT_FALSE(clipCursorToWindow(nullptr, true));
    EXPECT_FALSE(clipCursorToWindow(&w, true)) << "a hidden window has nothing to confine to";
    w.show();
    bool clipped = clipCursorToWindow(&w, true);
    EXPECT_TRUE(clipCursorToWindow(&w, false));
    EXPECT_TRUE(clipCursorToWindow(nullptr, false));
    EXPECT_FALSE(setColourKeyTransparency(nullptr, true, 0x00FF00));
    bool keyed = setColourKeyTransparency(&w, true, 0x00FF00);
    EXPECT_TRUE(setColourKeyTransparency(&w, false, 0x00FF00));
    std::string log;
    readWholeFile(errorLogPath(), log);
    if (!clipped) {
        EXPECT_NE(log.find("cursor clipping: not available on this platform"), std::string::npos) << log;
    }
    if (!keyed) {
        EXPECT_NE(log.find("colour-key transparency: not available on this platform"), std::string::npos)
            << log;
    }
    std::filesystem::remove_all(folder);
}

TEST(WindowHelpers, ColourKeyOrder)
{
    static_assert(colourKeyForWindows(0xFF0000) == 0x0000FF);
    static_assert(colourKeyForWindows(0x00FF00) == 0x00FF00);
    static_assert(colourKeyForWindows(0x123456) == 0x563412);
}

TEST(KeyNames, VirtualKeys)
{
    struct Case {
        int vk;
        const char* name;
    };
    const Case cases[] = {
        {0x25, "Left"}, {0x26, "Up"},    {0x64, "Num+4"},  {0x41, "A"},      {0x35, "5"},     {0x70, "F1"},
        {0x87, "F24"},  {0x20, "Space"}, {0x0D, "Return"}, {0x2E, "Del"},    {0x6B, "Num++"}, {0xDB, "["},
        {0x00, ""},     {0xFF, ""},      {-1, ""},         {0x7FFFFFFF, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(keyNameText(c.vk), c.name);
    }
}
