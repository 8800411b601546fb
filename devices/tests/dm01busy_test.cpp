/*
 * Checks how bit 3 of a DM01 control register is mirrored into one bit of a switch matrix. The
 * switch follows from the board kind unless busySwitch names one, and writes return whether the
 * line changed. The matrix belongs to the caller and is touched only on a change.
 */
#include "devices/dm01busy.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(Dm01BusyLine, SwitchByBoardKind)
{
    struct Case {
        int kind;
        uint8_t busySwitch;
        int sw;
    };
    // 255 means choose by board kind, and kind 3 has no switch of its own, hence -1. The line
    // still reports its change then, but the matrix stays zero.
    const Case cases[] = {{7, 255, 64}, {12, 255, 14}, {16, 255, 20}, {3, 255, -1}, {3, 30, 30}, {7, 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.busySwitch);
        std::array<uint8_t, 32> matrix{};
        Z20BfmDm01BusyLine line;
        line.boardKind = c.kind;
        line.busySwitch = c.busySwitch;
        line.matrix = matrix.data();
        EXPECT_EQ(line.switchNumber(), c.sw);
        EXPECT_TRUE(line.write(0x2000, 0x08));
        std::array<uint8_t, 32> expected{};
        if (c.sw >= 0) {
            // Switch 14, for instance, is byte 1, bit 6, so 0x40.
            expected[static_cast<size_t>(c.sw / 8)] = static_cast<uint8_t>(1 << (c.sw % 8));
        }
        EXPECT_EQ(matrix, expected);
        EXPECT_TRUE(line.write(0x2000, 0x00));
        EXPECT_EQ(matrix, (std::array<uint8_t, 32>{}));
    }
}

TEST(Dm01BusyLine, UnchangedBitLeavesTheMatrixAlone)
{
    std::array<uint8_t, 32> matrix{};
    Z20BfmDm01BusyLine line;
    line.boardKind = 7;
    line.matrix = matrix.data();
    line.writeControl(0x08);
    matrix[8] = 0; // the game side cleared it meanwhile
    // The full register value is stored even though the result is false, as the check of control
    // below shows.
    EXPECT_FALSE(line.writeControl(0x0F)) << "bit 3 unchanged";
    EXPECT_EQ(matrix[8], 0);
    EXPECT_FALSE(line.write(0x2001, 0x00)) << "only the control register drives the line";
    EXPECT_EQ(line.control, 0x0F);
    matrix[8] = 0xFF;
    EXPECT_TRUE(line.writeControl(0x00));
    EXPECT_EQ(matrix[8], 0xFE) << "only the busy switch's bit changes";

    Z20BfmDm01BusyLine unwired;
    unwired.boardKind = 7;
    EXPECT_TRUE(unwired.writeControl(0x08)) << "no matrix: the line changes, nothing is written";
}

} // namespace
