// The feeds as the Cabinet runs them: only the main front drains the machine and its extra
// screens follow it; the ball unit's own store of classic layouts.
#include "base/errorlog.h"
#include "layout/layout.h"
#include "ui/cabinet/cabinet.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

// Runs Cabinet objects without a machine pointer and checks what lands in their feeds and
// geometry. In the first test, source hooks stand in for the machine and count each request, while
// grab() triggers the painting that pulls frames and passes them from the main front to the
// screens listed in screenCabinets. The second test sets up the ball unit, saves a changed
// rectangle, clears the unit and sets it up again, so the result shows what the store gave back.
TEST(CabinetFeeds, ExtraScreensFollowTheMainFrontWithoutAskingTheMachine)
{
    tamb::Layout l;
    l.width = 400;
    l.height = 100;
    tamb::LayoutDotMatrix astra;
    astra.onColour = 0xFF00FF00;
    l.astraMatrices.push_back(astra);
    tamb::LayoutEpochAlpha alpha;
    l.epochAlphas.push_back(alpha);

    Cabinet main(static_cast<void*>(nullptr), 0);
    Cabinet extra(static_cast<void*>(nullptr), 1);
    // Both cabinets build feeds from the same layout, so matrix 0 exists on each side when a frame
    // is passed across.
    for (Cabinet* c : {&main, &extra}) {
        c->layoutWidth = l.width;
        c->layoutHeight = l.height;
        c->displayFeeds.build(l);
        c->resize(400, 100);
    }
    ASSERT_FALSE(main.isSecondaryView());
    ASSERT_TRUE(extra.isSecondaryView());
    main.screenCabinets.push_back(&extra);

    std::deque<std::vector<std::uint8_t>> queue;
    std::vector<std::uint8_t> frame(48, 0);
    frame[0] = 0x80;
    queue.push_back(frame);
    int mainAsks = 0, extraAsks = 0, extraAlphaAsks = 0;
    main.displaySourceHook = [&](DisplayFrameSource& s) {
        s.astraFrame = [&](std::uint8_t* out) {
            ++mainAsks;
            if (queue.empty())
                return false;
            std::copy(queue.front().begin(), queue.front().end(), out);
            queue.pop_front();
            return true;
        };
    };
    extra.displaySourceHook = [&](DisplayFrameSource& s) {
        // This source never supplies a frame, so a 0x80 found in the extra screen's feed can only
        // have come from the main one.
        s.astraFrame = [&](std::uint8_t*) {
            ++extraAsks;
            return false;
        };
        s.epochAlphaFrameB = [&](EpochAlphaFrame&) {
            ++extraAlphaAsks;
            return false;
        };
    };
    (void)main.grab();
    // One request takes the queued frame; the second finds the queue empty, returns false and ends
    // the drain.
    EXPECT_EQ(mainAsks, 2);
    EXPECT_EQ(extra.displayFeeds.astraMatrices[0].last[0], 0x80)
        << "the extra screen got the main one's frame";
    (void)extra.grab();
    EXPECT_EQ(extraAsks, 0) << "an extra screen never drains the machine";
    // Checked after exactly one grab of the extra screen, before the next grab below can add to
    // the count.
    EXPECT_EQ(extraAlphaAsks, 1) << "but reads the Epoch alpha state for itself";
    const QImage shot = extra.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 1), QColor(0, 255, 0)) << "and draws it";
}

TEST(CabinetFeeds, BallUnitOfAClassicLayoutKeepsItsOwnRectangle)
{
    Cabinet cab(static_cast<void*>(nullptr));
    cab.layoutWidth = 1000;
    cab.layoutHeight = 500;
    cab.ballGame = "Super gamball test";
    // A rectangle left by an earlier run would replace the defaults expected below.
    openBallUnitStore()->remove(QStringLiteral("Super gamball test"));
    cab.setupBallUnit();
    ASSERT_TRUE(cab.ballUnit.on);
    // The default is centred across the layout: 280 + 440 + 280 = 1000.
    EXPECT_EQ(QRect(cab.ballUnit.x, cab.ballUnit.y, cab.ballUnit.w, cab.ballUnit.h),
              QRect(280, 300, 440, 110));
    cab.ballUnit.x = 10;
    cab.ballUnit.w = 200;
    cab.saveBallUnitGeometry();
    // Wipes the edited values from memory, so x = 10 and w = 200 can return only through the
    // store.
    cab.ballUnit = BallUnit();
    cab.setupBallUnit();
    // A scripted run (as under the test runner) writes no setting; otherwise the store keeps it.
    const QRect expected = vorn::isScriptedRun() ? QRect(280, 300, 440, 110) : QRect(10, 300, 200, 110);
    EXPECT_EQ(QRect(cab.ballUnit.x, cab.ballUnit.y, cab.ballUnit.w, cab.ballUnit.h), expected);
    openBallUnitStore()->remove(QStringLiteral("Super gamball test"));

    cab.ballGame = "Fruits";
    cab.setupBallUnit();
    EXPECT_FALSE(cab.ballUnit.on) << "no ball unit for other games";
}
