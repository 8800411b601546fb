#pragma once
// The MC6840 PTM: three 16-bit timers with latches, control registers, a status register and a
// composite interrupt (status bit 7). Held by value by its driver, which clocks it with processor
// cycles and wires the timer chaining of its board through the links.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

struct Z20Ptm6840 {
    struct Timer {
        int32_t out = 0;
        int32_t oneShotDone = 0;
        int32_t gate = 0;
        int32_t reserved = 0;
        ZSTATE_RANGE(-1, 2) int32_t clockLink = -1; // timer whose external clock this output drives, -1 none
        ZSTATE_RANGE(-1, 2) int32_t gateLink = -1;  // timer whose gate this output drives, -1 none
        int32_t sampleCnt = 0;
        int32_t underflows = 0;
        int32_t counter = 0;
        int32_t latch = 0;
        int32_t cr = 0;
        int32_t outSeen = 0;
        int32_t freq = 0;
        int32_t fallEdge = 0;
        int32_t mask = 0;
        ZSTATE_RANGE(0, 2) int32_t index = 0;
    };

    int32_t msbBuf = 0;
    int32_t lsbBuf = 0;
    int32_t flagsRead = 0;
    int32_t irqEnable = 0;
    int32_t status = 0;
    std::array<Timer, 3> t{};
    int32_t sampleRate = 0;
    int32_t outXor = 0;
    ZSTATE_RANGE(0, 7) int32_t prescale = 0;

    Z20Ptm6840();

    void reset(int32_t sampleRate);
    uint8_t read(int address);
    void write(int address, uint8_t value);
    // Called on every processor cycle by some boards: the plain count-down stays inline, time-outs
    // and the dual 8-bit mode go out of line.
    void clock(int32_t cycles)
    {
        if (t[0].cr & 0x01) {
            return;
        }
        for (int32_t c = 0; c < cycles; ++c) {
            for (int i = 0; i < 3; ++i) {
                if ((t[i].cr & 0x0A) == 0x02) {
                    countInline(i);
                }
            }
        }
    }
    void countOnce(int timer);
    // One pulse on a timer's external clock input (boards that clock the PTM from their own
    // square waves).
    void clockTimer(int timer) { countOnce(timer); }
    void outputChanged(int timer);

    bool interruptPending() const { return (status & 0x80) != 0; }

private:
    void countInline(int timer)
    {
        Timer& tm = t[timer];
        if (timer == 0 && ++tm.sampleCnt >= sampleRate) {
            closeSampleWindow();
        }
        if (tm.gate && !(tm.cr & 0x20)) {
            return;
        }
        if (timer == 2 && (tm.cr & 0x01)) {
            prescale = (prescale + 1) & 7;
            if (prescale != 0) {
                return;
            }
        }
        if (!(tm.cr & 0x04) && (tm.counter & 0xFFFF) != 0) {
            tm.counter = (tm.counter - 1) & 0xFFFF;
            return;
        }
        countEdge(timer, 0);
    }
    void closeSampleWindow();
    void count(int timer, int depth);
    void countEdge(int timer, int depth);
    void propagate(int timer, int depth);
    void timeout16(Timer& tm, int timer, int depth);
    void writeControl(int timer, uint8_t value);
    void updateComposite();
};
