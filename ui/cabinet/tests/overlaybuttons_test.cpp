// The touch shell's painted overlay buttons and the library's hold bar: sizes from the parent,
// remembered places per game, the progress fill, and repainting only on change.
#include "base/testsupport/scopedenv.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/touchsettings.h"

#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises the overlay buttons and the hold bar as children of one shown parent widget, checking
// their geometry, stored places, pixels and paint counts. The environment points at a temporary
// directory before any button is made. Progress is pulled, not pushed: a test changes a local
// variable that the widget's callback reads, then lets the event loop run until the widget
// notices. Grabs draw the current state at once, so the pixel checks need no such wait, while the
// checks on repainting and visibility do.
class OverlayButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env.set("VORN_USER_DATA_DIR", dir.path().toStdString().c_str());
        env.set("TAMB_GAMES", dir.path().toStdString().c_str());
        parent = std::make_unique<QWidget>();
        parent->resize(1280, 720);
        // A hidden widget's resize reaches no event filter: the buttons live on a shown machine.
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    }
    touchui::OverlayButton* make(const QString& name, bool round = false,
                                 touchui::OverlayButton::DefaultPosition at = {})
    {
        // The parent owns the button and deletes it, so the tests hold plain pointers.
        auto* b =
            new touchui::OverlayButton(parent.get(), name, "Exit", QColor(110, 112, 118), std::move(at));
        // Has to come before relayout(), because the shape decides the size: in a 1280 x 720
        // parent a round button is 82 x 82, a rectangular one 86 x 61.
        b->round = round;
        b->relayout();
        return b;
    }

    // Declared first and so destroyed last, after the parent and its buttons are gone.
    QTemporaryDir dir;
    testsupport::ScopedEnv env;
    std::unique_ptr<QWidget> parent;
};

TEST_F(OverlayButtons, SizeFollowsTheParent)
{
    struct Case {
        QSize parent, rect, round;
    };
    auto* rect = make("exit");
    auto* round = make("tbleft", true);
    // The first and last cases swap width and height and expect equal sizes, so turning the screen
    // must not resize a button.
    for (const Case& c : {Case{{1280, 720}, {86, 61}, {82, 82}}, Case{{400, 300}, {80, 57}, {76, 76}},
                          Case{{720, 1280}, {86, 61}, {82, 82}}}) {
        SCOPED_TRACE(c.parent.width());
        parent->resize(c.parent);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(rect->size(), c.rect) << "the parent's resize relayouts the button";
        EXPECT_EQ(round->size(), c.round);
    }
}

TEST_F(OverlayButtons, DefaultAndRememberedPlaces)
{
    const QString game = dir.filePath("Club.gam");
    // The default place is worked out from the parent's size p and the button's size b: here x is
    // 1280 - 86 - 8 = 1186.
    auto* coin = make("coin", false, [](QSize p, QSize b) { return QPoint(p.width() - b.width() - 8, 52); });
    EXPECT_EQ(coin->pos(), QPoint(1280 - 86 - 8, 52)) << "no game: the default";
    coin->setGame(game);
    // (-1, -1) stands for no remembered place, which leaves the button at its default.
    EXPECT_EQ(coin->relativePosition(), QPointF(-1, -1));
    EXPECT_EQ(coin->pos(), QPoint(1280 - 86 - 8, 52));

    touchui::moveClamped(coin, QPoint(5000, 5000));
    EXPECT_EQ(coin->pos(), QPoint(1280 - 86, 720 - 61)) << "a point beyond the parent is clamped";
    EXPECT_EQ(touchui::clampIntoParent(coin, QPoint(-9, 40)), QPoint(0, 40));
    coin->rememberPosition();
    // A place is kept as a share of the free room, the parent's size less the button's. At x 1194
    // of 1280 - 86 = 1194 and y 659 of 720 - 61 = 659 both shares are 1.
    EXPECT_EQ(touchui::touchSettings().value(touchui::overlayKey(game, "coin")).toPointF(), QPointF(1, 1));
    for (const QSize size : {QSize(1280, 720), QSize(400, 300), QSize(2000, 900)}) {
        SCOPED_TRACE(size.width());
        parent->resize(size);
        EXPECT_EQ(coin->geometry().bottomRight(), QPoint(size.width() - 1, size.height() - 1))
            << "(1, 1) is the bottom-right corner at any size";
    }
    // A place stored beyond the free room still lands inside the parent.
    touchui::touchSettings().setValue(touchui::overlayKey(game, "coin"), QPointF(3, -2));
    // Setting the same game again reads the stored place anew. The parent is still 2000 x 900 from
    // the loop's last pass, so a share of 3 ends at the right edge and -2 at the top.
    coin->setGame(game);
    EXPECT_EQ(coin->pos(), QPoint(2000 - coin->width(), 0));

    // Another game has its own place; a button no narrower than its parent stays at x 0.
    const QString other = dir.filePath("Other.gam");
    coin->setGame(other);
    EXPECT_EQ(coin->pos(), QPoint(2000 - coin->width() - 8, 52));
    // The button is at least as wide as this parent, so there is no free width to take a share of,
    // and the relative x must come out as 0.
    parent->resize(60, 400);
    coin->move(0, 200);
    coin->rememberPosition();
    EXPECT_EQ(coin->x(), 0);
    EXPECT_EQ(coin->relativePosition().x(), 0.0);
    EXPECT_DOUBLE_EQ(coin->relativePosition().y(), 200.0 / (400 - coin->height()));
}

TEST_F(OverlayButtons, ProgressFillsAndRepaintsOnlyOnChange)
{
    parent->resize(400, 300);
    auto* exit = make("exit");
    double progress = -1;
    exit->progress = [&] { return progress; };
    // Samples one pixel a quarter of the way down, at the given share of the width. The button's
    // own colour, red 110, fails the test for red above 200.
    const auto amberAt = [&](double share) {
        const QImage img = exit->grab().toImage();
        const QColor c = img.pixelColor(int(img.width() * share), img.height() / 4);
        return c.red() > 200 && c.green() > 140 && c.green() < 200 && c.blue() < 100;
    };
    EXPECT_FALSE(amberAt(0.1)) << "no fill below 0";
    progress = 1.4;
    EXPECT_TRUE(amberAt(0.1));
    EXPECT_TRUE(amberAt(0.9)) << "above 1 fills the whole button";
    // The button is 80 pixels wide here, so the fill ends near 40; the samples fall at 24, inside
    // it, and at 64, beyond it.
    progress = 0.5;
    EXPECT_TRUE(amberAt(0.3));
    EXPECT_FALSE(amberAt(0.8));

    // Lets repaints from the changes above finish before the count is taken as the baseline.
    QTest::qWait(100);
    const int settled = exit->paintCount();
    QTest::qWait(200);
    EXPECT_EQ(exit->paintCount(), settled) << "six polls without a change paint nothing";
    progress = 0.75;
    // Nothing asks for a repaint here; the button has to notice the new value itself. Progress,
    // pressed and dimmed each get a fresh baseline, so one change cannot pass on another's
    // repaint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return exit->paintCount() > settled; }, 2000));
    const int afterProgress = exit->paintCount();
    exit->pressed = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return exit->paintCount() > afterProgress; }, 2000));
    const int afterPress = exit->paintCount();
    exit->dimmed = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return exit->paintCount() > afterPress; }, 2000));
    const int afterDim = exit->paintCount();
    QTest::qWait(150);
    EXPECT_EQ(exit->paintCount(), afterDim);
}

TEST_F(OverlayButtons, CaptionColours)
{
    parent->resize(400, 300);
    auto* b = make("exit");
    // Counts the pixels that match accepts, each true result adding 1.
    const auto textPixels = [&](auto match) {
        const QImage img = b->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += match(img.pixelColor(x, y));
        return n;
    };
    const auto white = [](QColor c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; };
    EXPECT_GT(textPixels(white), 20) << "white caption without progress";
    b->dimmed = true;
    EXPECT_EQ(textPixels(white), 0) << "grey when dimmed";
    b->setCaption("Exit\nRefill");
    EXPECT_EQ(b->caption(), QString("Exit\nRefill"));
    b->round = true;
    // Cleared so that the missing white can only come from the round shape; a dimmed caption would
    // give 0 as well.
    b->dimmed = false;
    EXPECT_EQ(textPixels(white), 0) << "a round button shows no caption";
}

TEST_F(OverlayButtons, TileHoldBarFollowsItsProgress)
{
    double progress = -1;
    auto* bar = new touchui::TileHoldBar(parent.get(), [&] { return progress; });
    bar->setGeometry(10, 10, 300, 200);
    QTest::qWait(100);
    EXPECT_FALSE(bar->isVisible()) << "starts hidden and stays so below 0";
    progress = 0.5;
    // Waits for the painted value as well as for visibility, since a bar can be visible before it
    // has drawn the new progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->paintedProgress() == 0.5; }, 2000));
    const QImage img = bar->grab().toImage();
    const auto amber = [&](int x) {
        // Row 190 of the bar's 200, in its own coordinates. Half of 300 pixels is 150, so x 50
        // lies in the fill and x 250 outside it.
        const QColor c = img.pixelColor(x, 200 - 6 - 4);
        return c.red() > 200 && c.blue() < 100;
    };
    EXPECT_TRUE(amber(50)) << "the band along the bottom";
    EXPECT_FALSE(amber(250)) << "filled only to half";
    const int painted = bar->paintCount();
    QTest::qWait(150);
    EXPECT_EQ(bar->paintCount(), painted);
    // A value below 0 must also hide a bar that is already showing.
    progress = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }, 2000));
}

} // namespace
