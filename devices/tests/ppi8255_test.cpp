#include "devices/ppi8255.h"

#include <gtest/gtest.h>

#include <cstdint>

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

// The command byte's three top bits pick the command; the rest are its fields.
TEST(Z20I8279, CommandDecode)
{
    struct Case {
        const char* name;
        uint8_t byte;
        uint8_t mode, clock, readFifo, row, fifoInc, addr, ramInc;
        bool clear;
    };
    // Every case starts from the same chip: mode 1, clock 2, FIFO selected at row 3, display
    // pointer 5 without auto-increment, display RAM holding 0xAA.
    const Case cases[] = {
        {"mode set", 0x1D, 0x1D, 2, 1, 3, 0, 5, 0, false},
        {"clock prescaler", 0x3F, 1, 0x1F, 1, 3, 0, 5, 0, false},
        {"read FIFO row 6, auto-increment", 0x56, 1, 2, 1, 6, 1, 5, 0, false},
        {"read display RAM 9, auto-increment", 0x79, 1, 2, 0, 3, 0, 9, 1, false},
        {"write display RAM 12", 0x8C, 1, 2, 1, 3, 0, 12, 0, false},
        {"write display RAM 4, auto-increment", 0x94, 1, 2, 1, 3, 0, 4, 1, false},
        {"display write inhibit changes nothing", 0xAF, 1, 2, 1, 3, 0, 5, 0, false},
        {"clear all", 0xC1, 1, 2, 1, 3, 0, 5, 0, true},
        {"clear without its all bit is no clear", 0xC0, 1, 2, 1, 3, 0, 5, 0, false},
        {"end interrupt changes nothing", 0xE0, 1, 2, 1, 3, 0, 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20I8279 k;
        k.mode = 1;
        k.clock = 2;
        k.readFifo = 1;
        k.row = 3;
        k.addr = 5;
        k.ram.fill(0xAA);
        EXPECT_EQ(k.command(c.byte), c.clear);
        EXPECT_EQ(k.mode, c.mode);
        EXPECT_EQ(k.clock, c.clock);
        EXPECT_EQ(k.readFifo, c.readFifo);
        EXPECT_EQ(k.row, c.row);
        EXPECT_EQ(k.fifoInc, c.fifoInc);
        EXPECT_EQ(k.addr, c.addr);
        EXPECT_EQ(k.ramInc, c.ramInc);
        EXPECT_EQ(k.ram[0], c.clear ? 0 : 0xAA);
        EXPECT_EQ(k.ram[15], c.clear ? 0 : 0xAA);
    }
}

// Data accesses follow the pointers, which wrap (rows at 8, display cells at 16) only under
// auto-increment.
TEST(Z20I8279, DataReadsAndWritesFollowThePointers)
{
    Z20I8279 k;
    k.command(0x9E); // write display RAM from 14, auto-increment
    EXPECT_EQ(k.writeData(0x11), 14);
    EXPECT_EQ(k.changed, 1);
    EXPECT_EQ(k.writeData(0x22), 15);
    EXPECT_EQ(k.writeData(0x33), 0);
    EXPECT_EQ(k.addr, 1);
    k.command(0x80); // write display RAM 0, no auto-increment
    EXPECT_EQ(k.writeData(0x33), 0);
    EXPECT_EQ(k.changed, 0); // the same byte again
    EXPECT_EQ(k.writeData(0x44), 0);
    EXPECT_EQ(k.changed, 1);
    EXPECT_EQ(k.addr, 0);

    k.command(0x7F); // read display RAM from 15, auto-increment
    EXPECT_EQ(k.readData(0x99), 0x22);
    EXPECT_EQ(k.readData(0x99), 0x44);
    EXPECT_EQ(k.addr, 1);

    k.command(0x57); // read the FIFO from row 7, auto-increment: the owner's sensor byte
    EXPECT_EQ(k.readData(0x5A), 0x5A);
    EXPECT_EQ(k.row, 0);
    k.command(0x42); // row 2, no auto-increment
    EXPECT_EQ(k.readData(0x6B), 0x6B);
    EXPECT_EQ(k.row, 2);
    EXPECT_EQ(k.addr, 1); // the display pointer did not move
}

} // namespace
