// The band transforms on small bands whose pixels tell their row and column: rolls by the wheel,
// the scripted wheel and the rotate items, full turns in every symbol mode, Reverse, the splits,
// and Convert to Horizontal at two widths.
#include "editors/reel/tests/reelbandrig.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWheelEvent>

#include <algorithm>

using namespace reelrig;

namespace {

// Every row of the band is the source row (y + shift) mod height, whole.
void expectRowsShifted(const Img32& band, const Img32& source, int shift)
{
    // The sizes are checked first because the loop reads both pictures with the same coordinates.
    ASSERT_EQ(band.width, source.width);
    ASSERT_EQ(band.height, source.height);
    // Three columns stand for the row: 0, 40 and 79 at width 80. With shift 56 and height 896, row
    // 850 must hold source row 906 - 896 = 10.
    for (int y = 0; y < band.height; ++y)
        for (int x : {0, band.width / 2, band.width - 1})
            ASSERT_EQ(band.pixel(x, y), source.pixel(x, (y + shift) % source.height)) << "row " << y;
}

} // namespace

TEST(ReelBandTransforms, WheelScriptAndRotateItemsRollTheBand)
{
    const Img32 source = rowPicture(80, 896);
    struct Case {
        const char* command;
        const char* answer;
        // A shift of 0 also says that the command must leave Apply off.
        int shift; // the source row that comes to row 0
    };
    // 896 rows in 16 symbols make a symbol 56 rows high. A step down brings the last symbol to the
    // top, so row 0 then shows source row 896 - 56 = 840.
    const Case cases[] = {
        {"wheel:0:120", "wheel", 56},              // symbol 1 to the top, symbol 0 to the bottom
        {"wheel:0:-120", "wheel", 896 - 56},       //
        {"wheel:0:0", "wheel", 896 - 56},          // a still wheel rolls symbols down
        {"wheel:0:x", "wheel", 896 - 56},          // an unreadable delta is 0
        {"wheel:0:120:shift", "wheel", 1},         // every row up one, row 0 to 895
        {"wheel:0:-120:shift", "wheel", 895},      //
        {"wheel:0:0:shift", "wheel", 1},           // a still wheel rolls pixels up
        {"popup:0:ScrollUp", "ScrollUp done", 56}, // Rotate Symbol CCW
        {"popup:0:ScrollDown", "ScrollDown done", 840},
        {"popup:0:RollUp1", "RollUp1 done", 1}, // Rotate Pixel CCW
        {"popup:0:RollDown1", "RollDown1 done", 895},
        {"wheel:7:120", "no column", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A new rig for each case, because rolls add up on the same band.
        BandRig rig({reelRecord(0, 16, &source)});
        EXPECT_EQ(rig.answer(QLatin1String(c.command)), QLatin1String(c.answer));
        expectRowsShifted(rig.reel(0).band, source, c.shift);
        EXPECT_EQ(rig.applyOn(), c.shift != 0);
    }
}

TEST(ReelBandTransforms, TheMouseWheelOverAStripRollsItsReel)
{
    const Img32 source = rowPicture(80, 896);
    struct Case {
        const char* name;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        int shift;
    };
    // The sideways case has a vertical angle of 0 and so acts as a still wheel: its -120 is not
    // read as a direction, and the symbols roll down.
    const Case cases[] = {
        {"forward", QPoint(0, 120), Qt::NoModifier, 56},
        {"back", QPoint(0, -120), Qt::NoModifier, 840},
        {"sideways only", QPoint(-120, 0), Qt::NoModifier, 840},
        {"forward with Shift", QPoint(0, 120), Qt::ShiftModifier, 1},
        {"back with Shift", QPoint(0, -120), Qt::ShiftModifier, 895},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both reels carry the same picture, so a roll of the wrong one shows up in the check of
        // reel 0.
        BandRig rig({reelRecord(0, 16, &source), reelRecord(1, 16, &source)});
        QLabel* strip = rig.reel(1).strip;
        // The pointer has to enter the strip before the wheel turns, since the roll goes to the
        // reel remembered as being under the pointer.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(strip, &enter);
        QWheelEvent wheel(QPointF(5, 5), strip->mapToGlobal(QPointF(5, 5)), QPoint(), c.angle, Qt::NoButton,
                          c.modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &wheel);
        // An event that is not accepted would be passed on by Qt to the parent widget.
        EXPECT_TRUE(wheel.isAccepted());
        expectRowsShifted(rig.reel(1).band, source, c.shift);
        expectRowsShifted(rig.reel(0).band, source, 0);
    }
    // Without a reel under the pointer the wheel rolls nothing.
    BandRig rig({reelRecord(0, 16, &source)});
    rig.d().wheelReel = nullptr;
    // Called directly, as no strip is there to send the event; the null reel must end the roll
    // before any pixel moves and before Apply turns on.
    rig.d().rollBand(false, 120);
    expectRowsShifted(rig.reel(0).band, source, 0);
    EXPECT_FALSE(rig.applyOn());
}

TEST(ReelBandTransforms, AFullTurnOfStepsKeepsEveryPixelInEverySymbolMode)
{
    const Img32 source = rowPicture(80, 896);
    struct Case {
        int mode;
        int step;  // rows of one symbol step
        int steps; // steps of a full turn
    };
    // Mode 2 moves two symbols at a time. All three turns cover the band exactly: 16 * 56 = 8 *
    // 112 = 896.
    for (const Case& c : {Case{0, 56, 16}, Case{1, 56, 16}, Case{2, 112, 8}}) {
        SCOPED_TRACE(c.mode);
        BandRig rig({reelRecord(0, 16, &source)});
        rig.answer(QStringLiteral("mode:0:%1").arg(c.mode));
        rig.answer(QStringLiteral("wheel:0:120"));
        expectRowsShifted(rig.reel(0).band, source, c.step);
        // Counts from 1 because one step was already made and checked above.
        for (int i = 1; i < c.steps; ++i)
            rig.answer(QStringLiteral("wheel:0:120"));
        expectRowsShifted(rig.reel(0).band, source, 0);
        // The band is back at its start, so one step down leaves row 0 at 896 - 56 = 840, or 896 -
        // 112 = 784 in mode 2.
        rig.answer(QStringLiteral("popup:0:ScrollDown"));
        expectRowsShifted(rig.reel(0).band, source, 896 - c.step);
    }
}

TEST(ReelBandTransforms, ABandShorterThanItsCountIsLeftAlone)
{
    const Img32 source = rowPicture(8, 10);
    BandRig rig({reelRecord(0, 16, &source)});
    // 10 rows divided by 16 symbols is 0 in whole numbers, so there is no symbol step to roll by.
    // The symbol commands must give up on this and change nothing.
    ASSERT_EQ(rig.reel(0).symbolHeight, 0);
    EXPECT_EQ(rig.answer(QStringLiteral("wheel:0:120")), QStringLiteral("wheel"));
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:ScrollUp")), QStringLiteral("ScrollUp disabled"));
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:Reverse")), QStringLiteral("Reverse done"));
    // The menu item is disabled, so the method is called directly to reach its own guard against a
    // symbol height of 0.
    rig.d().rotateSymbols(rig.reel(0), true);
    // Mode 0 is covered by the calls above. The mode is written straight into the entry, and both
    // methods must refuse the empty step in the other modes as well.
    for (int mode : {1, 2}) {
        rig.reel(0).symbolMode = static_cast<std::uint8_t>(mode);
        rig.d().reverseSymbols(rig.reel(0));
        rig.d().rotateSymbols(rig.reel(0), false);
    }
    expectRowsShifted(rig.reel(0).band, source, 0);
    EXPECT_FALSE(rig.applyOn());
    // The pixel roll still works on such a band.
    EXPECT_EQ(rig.answer(QStringLiteral("wheel:0:120:shift")), QStringLiteral("wheel"));
    // A pixel roll moves one row whatever the symbol height is: row 0 now holds source row 1, and
    // row 9 holds source row 0.
    expectRowsShifted(rig.reel(0).band, source, 1);
}

TEST(ReelBandTransforms, ReverseKeepsTheFirstCellAndTurnsTheRestRound)
{
    struct Case {
        int mode, count, height, cell;
    };
    // The counts are chosen so that each mode has four cells: in mode 2 a cell is two symbols, 448
    // / 8 * 2 = 112 rows.
    for (const Case& c : {Case{0, 4, 224, 56}, Case{1, 4, 224, 56}, Case{2, 8, 448, 112}}) {
        SCOPED_TRACE(c.mode);
        const Img32 source = rowPicture(80, c.height);
        BandRig rig({reelRecord(0, c.count, &source)});
        rig.answer(QStringLiteral("mode:0:%1").arg(c.mode));
        EXPECT_EQ(rig.answer(QStringLiteral("popup:0:Reverse")), QStringLiteral("Reverse done"));
        const Img32& band = rig.reel(0).band;
        // The source cell for each place. Only the order of the cells turns round; the rows inside
        // a cell keep theirs. With cells of 56, row 56 comes from 3 * 56 = 168 and row 57 from
        // 169.
        const int order[] = {0, 3, 2, 1};
        for (int cell = 0; cell < 4; ++cell)
            for (int r = 0; r < c.cell; ++r)
                ASSERT_EQ(rowOf(band.pixel(7, cell * c.cell + r)), order[cell] * c.cell + r) << cell;
        EXPECT_TRUE(rig.applyOn());
    }
}

TEST(ReelBandTransforms, SplitsKeepTheirPartStretchedOverTheWidth)
{
    const Img32 source = rowPicture(100, 224);
    struct Case {
        const char* item;
        int first, last; // source columns at the left and right edges
    };
    // Halves are 50 columns wide. A third is 100 / 3 = 33 columns, and the right one starts at 66
    // and takes the column left over, so it has 34.
    const Case cases[] = {
        {"Split1", 0, 49},        {"SplitRight1", 50, 99}, {"SplitLeft1", 0, 32},
        {"SplitMiddle1", 33, 65}, {"SplitRight2", 66, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        BandRig rig({reelRecord(0, 4, &source, 100)});
        // Filter 0 takes whole source pixels without mixing them, so the column can still be read
        // from each pixel.
        rig.reel(0).band.stretchFilter = 0;
        EXPECT_EQ(rig.answer(QStringLiteral("popup:0:") + QLatin1String(c.item)),
                  QLatin1String(c.item) + QStringLiteral(" done"));
        const Img32& band = rig.reel(0).band;
        ASSERT_EQ(band.width, 100);
        ASSERT_EQ(band.height, 224);
        EXPECT_EQ(columnOf(band.pixel(0, 3)), c.first);
        EXPECT_EQ(columnOf(band.pixel(99, 3)), c.last);
        // Columns may repeat but never step back or leave the part. Together with the two edges
        // this rules out a mirrored or shifted stretch.
        int previous = c.first;
        for (int x = 0; x < 100; ++x) {
            const int col = columnOf(band.pixel(x, 100));
            EXPECT_GE(col, previous) << x;
            EXPECT_LE(col, c.last) << x;
            EXPECT_EQ(rowOf(band.pixel(x, 100)), 100) << x;
            previous = col;
        }
        EXPECT_TRUE(rig.applyOn());
    }
    // The band takes the new bitmap's settings: its stretch filter is 0 afterwards.
    BandRig rig({reelRecord(0, 4, &source, 100)});
    rig.reel(0).band.stretchFilter = 4;
    rig.answer(QStringLiteral("popup:0:SplitMiddle1"));
    EXPECT_EQ(rig.reel(0).band.stretchFilter, 0);
    // A band too narrow for a third keeps its pixels.
    const Img32 narrow = rowPicture(2, 224);
    // A third of 2 columns is 0 in whole numbers, so there is no part to stretch, and the refusal
    // must not count as an edit.
    BandRig thin({reelRecord(0, 4, &narrow, 2)});
    thin.answer(QStringLiteral("popup:0:SplitLeft1"));
    EXPECT_EQ(static_cast<const Img32&>(thin.reel(0).band), narrow);
    EXPECT_FALSE(thin.applyOn());
}

TEST(ReelBandTransforms, ConvertToHorizontalCentresEachSymbolInItsCell)
{
    const Img32 source = rowPicture(80, 896);
    struct Case {
        const char* item;
        int top, bottom;             // rows of the cells in the wide band, bottom exclusive
        int firstColumn, lastColumn; // the source columns kept
    };
    // Each picture is centred in the 80 rows with the odd row below: 80 - 39 = 41 leaves 20 above
    // and 21 below, 80 - 53 = 27 leaves 13 and 14. The second case keeps 60 of the 80 source
    // columns.
    const Case cases[] = {
        {"N100Width1", 20, 59, 0, 79}, // k 0, e 39
        {"N75Width1", 13, 66, 10, 69}, // k 10, e 53
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        BandRig rig({reelRecord(0, 16, &source)});
        toolreel::ReelEntry& e = rig.reel(0);
        // Unmixed pixels are needed here too, since the row and column of the source are read back
        // from each one.
        e.band.stretchFilter = 0;
        EXPECT_EQ(rig.answer(QStringLiteral("popup:0:") + QLatin1String(c.item)),
                  QLatin1String(c.item) + QStringLiteral(" done"));
        // The entry still holds the band upright at 80 x 896 with its old symbol size. Only the
        // flag marks it as horizontal, and bandAsStored gives the wide form.
        EXPECT_TRUE(e.horizontal);
        EXPECT_EQ(e.band.width, 80);
        EXPECT_EQ(e.band.height, 896);
        EXPECT_EQ(e.symbolWidth, 80);
        EXPECT_EQ(e.symbolHeight, 56);
        EXPECT_EQ(e.caption->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_TRUE(rig.applyOn());
        const devtool::Bmp32 wide = toolreel::bandAsStored(e);
        ASSERT_EQ(wide.width, 896);
        ASSERT_EQ(wide.height, 80);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            // Start values outside the range of columns, 0 to 79, so the first pixel read replaces
            // both.
            int lowColumn = 1000, highColumn = -1;
            for (int y = 0; y < 80; ++y)
                for (int x = 56 * i; x < 56 * (i + 1); ++x) {
                    const std::uint32_t p = wide.pixel(x, y);
                    // Above and below the picture the cell is opaque black, a colour that no pixel
                    // of the picture itself may have.
                    if (y < c.top || y >= c.bottom) {
                        ASSERT_EQ(p, 0xFF000000u) << x << "," << y;
                        continue;
                    }
                    ASSERT_NE(p, 0xFF000000u) << x << "," << y;
                    // Cell i must hold symbol i and nothing of its neighbours: for i = 3 both the
                    // columns of the wide band and the source rows run from 168 to 223.
                    ASSERT_GE(rowOf(p), 56 * i);
                    ASSERT_LT(rowOf(p), 56 * (i + 1));
                    lowColumn = std::min(lowColumn, columnOf(p));
                    highColumn = std::max(highColumn, columnOf(p));
                }
            EXPECT_EQ(lowColumn, c.firstColumn);
            // The last source column may be skipped when 80 columns shrink to 39 rows, so one less
            // is accepted at this edge.
            EXPECT_GE(highColumn, c.lastColumn - 1);
            EXPECT_LE(highColumn, c.lastColumn);
        }
        // Once horizontal, the item is refused.
        EXPECT_EQ(rig.answer(QStringLiteral("popup:0:N100Width1")), QStringLiteral("N100Width1 done"));
        EXPECT_EQ(rig.answer(QStringLiteral("popup:0:ConvertToHorizontal1")),
                  QStringLiteral("ConvertToHorizontal1 disabled"));
        // The width item answers as done even now, so only the comparison with the earlier copy
        // shows that it did not convert a second time.
        EXPECT_EQ(toolreel::bandAsStored(e), wide);
    }
}
