#pragma once
// The SEC electronic meter unit: the program clocks command frames into it bit by bit on a clock
// and a data line, and it clocks replies back on a data-out line the driver returns to the
// program. Its 31 counters and names belong to the machine (passed in as pointers); money counted
// and the display choice go to the machine's status hooks. Held by value by its driver.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

struct StatusHooks;

struct Z20Sec {
    static constexpr int kFrame = 60;
    static constexpr int kCounters = 31;
    static constexpr int kNameBytes = 8;

    ZSTATE_WIRED StatusHooks* hooks = nullptr; // the machine's; null means the process's own
    uint8_t clk = 0;
    uint8_t shiftIn = 0;
    uint8_t bitCount = 0;
    uint8_t dataIn = 0;
    std::array<uint8_t, kFrame> cmd{}; // command, id, length N, N data bytes, checksum
    std::array<uint8_t, kFrame> reply{};
    uint8_t cmdLen = 0;
    uint8_t replyIndex = 0;
    uint8_t spare = 0;
    uint8_t dataOut = 1;
    uint8_t replyLeft = 0;
    uint8_t cmdLeft = 0;
    uint8_t lastId = 255;
    uint8_t status = 0x20;
    uint8_t marketType = 0;
    uint8_t lastError = 0;
    uint8_t counterCount = 0;
    uint8_t checksum = 0;
    uint32_t fingerprint = 0;
    int32_t stamp = 0;
    int32_t timeout = 0; // longest pause inside a frame, in the driver's time units
    uint8_t enabled = 0;
    uint8_t counter = 0;
    int32_t increment = 0;
    uint8_t changed = 0;
    // The machine's own records, saved with the machine.
    ZSTATE_WIRED int32_t* counters = nullptr; // kCounters values, the machine's
    ZSTATE_WIRED uint8_t* texts = nullptr;    // kCounters names of kNameBytes, the machine's
    int32_t nameShown = 0;                    // 0: none, else name number + 1
    int32_t valueShown = 1;                   // 0: none, else counter number + 1
    // Set when a switch-off reset the unit, cleared when it is switched on; the status lines show
    // it, a load starts without it.
    ZSTATE_NOT_SAVED uint8_t resetMark = 0;

    void reset(int clockLevel);
    // Switches the unit on (once: a unit already on stays as it is) or off. Off always returns it
    // to its power-on state and reports the display choice (0, 1) to the status hooks. With
    // SEC_LOG set, "[SEC enabled]" and "[SEC reset]" go to the error stream.
    void setEnabled(bool on);
    void receiveByte(int dataBit, int clock, int32_t time);
    void clockIn(int clock, int32_t time);

private:
    void clockStep(int clock, int32_t time, bool fromClockIn);
    void takeByte(uint8_t b, int32_t time, bool fromClockIn);
    void handleFrame();
    void dataReply(const uint8_t* data, int n);
    void acknowledge();
    void notify();
    StatusHooks& statusHooks() const;
};
