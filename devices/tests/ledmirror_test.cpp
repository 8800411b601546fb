/*
 * Checks how 32-bit text cells become 7-segment digits on a Z20Led. ledMirrorByte turns one cell
 * into a digit byte, using segment16To7 as the mapping for user patterns, and updateLedMirror
 * carries a row of 16 cells to the driver, using the caller's prev array to see which cells are
 * new.
 */
#include "devices/led.h"
#include "devices/ledmirror.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

TEST(LedMirror, CellsToDigits)
{
    struct Case {
        const char* name;
        uint32_t cell;
        uint8_t byte;
    };
    // The low byte is the character, any bits from 8 to 15 can bring the point, bit 16 marks a
    // user pattern, and bits 17 and 18 each blank the cell, point included. In 0x1006 the pattern
    // bits 2, 1 and 12 map to LED bits 0, 1 and 7, which gives 0x83.
    const Case cases[] = {
        {"'7' with a point", '7' | (1u << 8), 0x87},
        {"'0'", '0', 0x3F},
        {"'8' with a comma in the high punctuation bits", '8' | (0x2Cu << 8), 0xFF},
        {"letter", 'A', 0x00},
        {"letter with a point", 'A' | (1u << 8), 0x80},
        {"blanked", '7' | (1u << 17), 0x00},
        {"hidden by the flash", '7' | (1u << 8) | (1u << 18), 0x00},
        {"user pattern a, b and the point", (1u << 16) | 0x0004 | 0x0002 | 0x1000, 0x83},
        {"user pattern all segments", (1u << 16) | 0xFFFF, 0xFF},
        {"user pattern, segments with no LED", (1u << 16) | 0x48D8, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ledMirrorByte(c.cell), c.byte);
    }
    // Each LED segment follows exactly one pattern segment.
    const int source[8] = {2, 1, 5, 9, 13, 0, 15, 12};
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(segment16To7(static_cast<uint16_t>(1u << source[b])), 1u << b);
}

TEST(LedMirror, OnlyChangedCellsReachTheDigits)
{
    auto leds = std::make_unique<Z20Led>();
    std::array<uint32_t, 16> cells{};
    cells.fill(' ');
    // prev starts at 0, which differs from a space, so the first call handles all 16 cells. Only
    // digit 3 ends up different from the dark display.
    std::array<uint32_t, 16> prev{};
    std::array<uint8_t, 16> seg7{};
    cells[3] = '7' | (1u << 8);
    EXPECT_TRUE(updateLedMirror(cells.data(), *leds, prev.data(), seg7.data()));
    EXPECT_EQ(seg7[3], 0x87);
    EXPECT_EQ(seg7[0], 0);
    EXPECT_EQ(leds->level[3], 255);
    const uint32_t changes = leds->changes;
    EXPECT_FALSE(updateLedMirror(cells.data(), *leds, prev.data(), seg7.data()));
    EXPECT_EQ(leds->changes, changes);
    // Without a record of the cells, an unchanged digit is still no change.
    EXPECT_FALSE(updateLedMirror(cells.data(), *leds));
    // Setting the blanking bit alters the cell but not its character, so the whole cell value has
    // to be compared.
    cells[3] |= 1u << 17;
    EXPECT_TRUE(updateLedMirror(cells.data(), *leds, prev.data(), seg7.data()));
    EXPECT_EQ(seg7[3], 0);
}
