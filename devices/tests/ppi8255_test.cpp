#include "devices/ppi8255.h"

#include <gtest/gtest.h>

namespace {

TEST(Z20Ppi8255, PortsStartAsOutputsWithLatchesZero)
{
    Z20Ppi8255 p;
    EXPECT_EQ(p.read(0), 0);
    EXPECT_EQ(p.write(1, 0x5A), 0x5A);
    EXPECT_EQ(p.changed[1], 0x5A);
    EXPECT_EQ(p.written[1], 1);
    EXPECT_EQ(p.read(1), 0x5A);
    EXPECT_EQ(p.read(3), 0xFF);
    EXPECT_EQ(p.read(7), 0xFF);
}

TEST(Z20Ppi8255, ModeSetKeepsLatchesAndReportsDirectionChanges)
{
    Z20Ppi8255 p;
    p.write(0, 0x0F);
    p.write(1, 0x33);
    EXPECT_EQ(p.write(3, 0x90), 0x00) << "returns port C's previous drive";
    EXPECT_EQ(p.dir[0], 0xFF);
    EXPECT_EQ(p.dir[1], 0x00);
    EXPECT_EQ(p.out[1], 0x33) << "port B driven from its old latch";
    EXPECT_EQ(p.out[0], 0x00);
    EXPECT_EQ(p.changed[0], 0xFF) << "port A's direction change";
    EXPECT_EQ(p.changed[1], 0x00);
    EXPECT_EQ(p.written[2], 1);
    p.in[0] = 0xC3;
    EXPECT_EQ(p.read(0), 0xC3);
    p.write(0, 0x77);
    EXPECT_EQ(p.out[0], 0x00) << "an input port drives nothing";
    EXPECT_EQ(p.latch[0], 0x77);
    EXPECT_EQ(p.changed[0], 0);
}

TEST(Z20Ppi8255, ModesOneAndTwoAreOnlyStored)
{
    Z20Ppi8255 p;
    p.write(2, 0x81);
    EXPECT_EQ(p.write(3, 0xBF), 0x81);
    EXPECT_EQ(p.modeA, 1);
    EXPECT_EQ(p.modeB, 1);
    EXPECT_EQ(p.dir[0], 0);
    EXPECT_EQ(p.written[0], 0);
    p.write(3, 0xC0);
    EXPECT_EQ(p.modeA, 2);
    EXPECT_EQ(p.modeB, 0);
}

TEST(Z20Ppi8255, PortCNibblesAndBitSetReset)
{
    Z20Ppi8255 p;
    p.write(3, 0x88); // upper nibble of C input
    EXPECT_EQ(p.write(2, 0xFF), 0x0F);
    p.in[2] = 0xA0;
    EXPECT_EQ(p.read(2), 0xAF);
    Z20Ppi8255 q;
    EXPECT_EQ(q.write(3, 0x09), 0x10);
    EXPECT_EQ(q.latch[2], 0x10);
    EXPECT_EQ(q.changed[2], 0x10);
    EXPECT_EQ(q.write(3, 0x08), 0x00);
    EXPECT_EQ(q.write(3, 0x0F), 0x80);
}

TEST(Z20I8279, HoldsStateAndItsCallback)
{
    int calls = 0;
    {
        Z20I8279 k;
        EXPECT_EQ(k.ram[15], 0);
        k.display = [&](int, uint8_t) { ++calls; };
        k.display(3, 0x7F);
    }
    EXPECT_EQ(calls, 1);
}

} // namespace
