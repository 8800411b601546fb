// The reel gradient tool's window driven through its real controls, offscreen.
#include "editors/mask/gradient.h"

#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Holds the tool together with two logs, so a test presses real controls and then reads what came
// out. The boxes log takes the text of message boxes, and applied takes the id and picture handed
// over by Apply. Both logs are declared before the tool, so they outlive it and its callback can
// push into them.
struct GradientWindow {
    std::vector<QString> boxes;
    std::vector<std::pair<std::uint64_t, Img32>> applied;
    GradientTool tool{nullptr, {[this](std::uint64_t id, const Img32& img, int) {
                          applied.push_back({id, img});
                      }}};

    GradientWindow()
    {
        tooldialogs::dialogs().message = [this](QWidget*, int, const QString&, const QString& text, int,
                                                int) {
            boxes.push_back(text);
            return static_cast<int>(QMessageBox::Ok);
        };
    }
    // The hook captures this, so it has to be cleared before the fixture is gone.
    ~GradientWindow() { tooldialogs::dialogs() = {}; }
    QLineEdit* edit(const char* name)
    {
        return qobject_cast<QLineEdit*>(tool.form()->find(QLatin1String(name)));
    }
    QAbstractButton* button(const char* name)
    {
        return qobject_cast<QAbstractButton*>(tool.form()->find(QLatin1String(name)));
    }
    void type(const char* name, const QString& text)
    {
        QLineEdit* e = edit(name);
        // Selecting first makes the keys replace the old text instead of adding to it.
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // The window is modal: the body runs inside it, and then the window closes.
    void open(int w, int h, const std::function<void()>& body)
    {
        bool ran = false;
        // The timer is queued before tool.open because that call blocks in the modal loop, where
        // the timer then fires.
        QTimer::singleShot(0, tool.window(), [&] {
            ran = true;
            // A failed ASSERT in the body returns from the body alone, so the reject below still
            // runs and tool.open can return.
            body();
            qobject_cast<QDialog*>(tool.window())->reject();
        });
        tool.open(3, w, h, 1);
        EXPECT_TRUE(ran);
    }
};

} // namespace

TEST(ReelGradientTool, OpenIsModalAndSizesTheFields)
{
    GradientWindow t;
    ASSERT_TRUE(t.tool.window());
    t.open(20, 100, [&] {
        EXPECT_TRUE(t.tool.window()->isVisible());
        EXPECT_EQ(t.edit("Offsety")->text(), QStringLiteral("50"));
        EXPECT_EQ(t.edit("Height")->text(), QStringLiteral("0"));
        EXPECT_EQ(t.edit("HeightFade")->text(), QStringLiteral("100"));
        EXPECT_EQ(t.tool.image().width, 20);
        // Mirror on the 100-pixel-high image: 30 becomes 70, a bad text 100.
        t.type("Offsety", QStringLiteral("30"));
        t.button("Mirror")->click();
        EXPECT_EQ(t.edit("Offsety")->text(), QStringLiteral("70"));
        // The unreadable text counts as 0, and 100 - 0 gives the 100 expected below.
        t.edit("Offsety")->setText(QStringLiteral("zz"));
        t.button("Mirror")->click();
        EXPECT_EQ(t.edit("Offsety")->text(), QStringLiteral("100"));
        t.button("Apply")->click();
    });
    ASSERT_EQ(t.applied.size(), 1u);
    EXPECT_EQ(t.applied[0].first, 3u);
    EXPECT_FALSE(t.button("Apply")->isEnabled());
    EXPECT_TRUE(t.boxes.empty());
    // The band is drawn around row 100: the top row lies past the fade and is black.
    EXPECT_EQ(t.applied[0].second.pixel(0, 0), 0xFF000000u);
    // Row 99 is one step into a fade of 100: 255 / 100 = 2.55 is cut to 2, and 255 - 2 is 253,
    // 0xFD.
    EXPECT_EQ(t.applied[0].second.pixel(0, 99), 0xFFFDFDFDu);
}

TEST(ReelGradientTool, FaultsShowTheBoxWithAFullStop)
{
    GradientWindow t;
    t.open(8, 10, [&] {
        t.type("Offsetx", QStringLiteral("8"));
        // Origin X 8 on a width of 8 leaves no columns for the ramp, and equal levels make the
        // step 0 / 0.
        t.button("RightToLeft")->click();
        ASSERT_EQ(t.boxes.size(), 1u);
        EXPECT_EQ(t.boxes[0], QStringLiteral("Invalid floating point operation."));
        // Each key draws, so 1 / 0 and 10 / 0 both fault; hence the check on the last box.
        t.type("LevelHi", QStringLiteral("10"));
        EXPECT_EQ(t.boxes.back(), QStringLiteral("Floating point division by zero."));
        t.type("Offsetx", QStringLiteral("4"));
        const std::size_t shown = t.boxes.size();
        // The key 4 still reads as a number, so the x alone adds a box.
        t.type("HeightFade", QStringLiteral("4x"));
        EXPECT_EQ(t.boxes.size(), shown + 1);
        EXPECT_EQ(t.boxes.back(), QStringLiteral("'4x' is not a valid integer value."));
        // A bad Origin X text raises the error though the value drawn is the up-down's.
        t.type("HeightFade", QStringLiteral("4"));
        t.edit("Offsetx")->setText(QStringLiteral("?"));
        EXPECT_THROW(t.tool.draw(), devmask::ConvertError);
    });
    // Clicking the radio already checked draws nothing new.
    t.boxes.clear();
    // The "?" is still in Offsetx, so a redraw would show up as a box.
    t.button("RightToLeft")->click();
    EXPECT_TRUE(t.boxes.empty());
}
