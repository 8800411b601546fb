#pragma once
// The M1A dot-matrix display board: an 8051 with its own 64 KiB program ROM and 8 KiB of
// external RAM, talking to the main board over one serial line and writing display bytes on
// port 1 strobed by port 3. Held by value by the M1A driver, which steps it beside the main
// board.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/buswatch.h"
#include "cpu/mcs51.h"

class M1ADOT20 final : public Z20Mcs51 {
public:
    static constexpr int kFrameBytes = 245;
    static constexpr int kRingFrames = 16;

    M1ADOT20();

    uint8_t readCode(uint16_t address) override;
    uint8_t readPort(int port) override;
    void writePort(int port, uint8_t value) override;
    uint8_t readExternal(uint16_t address) override;
    void writeExternal(uint16_t address, uint8_t value) override;
    void onInternalRead(uint8_t address, uint8_t value) override;
    void onInternalWrite(uint8_t address, uint8_t value) override;

    int32_t step()
    {
        // The program block never shrinks below 64 KiB, but it may be replaced between steps.
        codeMemory = code.size() >= 0x10000 ? code.data() : nullptr;
        // The internal RAM hooks only report to the bus watch.
        internalHooks = vorn::busWatch.readWatch[1] != 0 || vorn::busWatch.writeWatch[1] != 0;
        int32_t c = execute();
        if (c <= 0)
            c = 1;
        if (txDone)
            sendSerialOut();
        return c;
    }
    void serialIn(uint8_t byte);
    void resetBoard();
    // The oldest committed frame not yet taken, into buffer (at least 245 bytes).
    bool frameHook(uint8_t* buffer);

    ZSTATE_CONSTANT std::vector<uint8_t> code = std::vector<uint8_t>(0x10000, 0);
    std::array<uint8_t, 0x2000> xram{};
    std::array<uint8_t, kFrameBytes> frame{};
    uint8_t count = 0;
    uint8_t block = 0;
    uint8_t changed = 0;
    uint8_t p1 = 0;
    uint8_t p3 = 0;
    ZSTATE_RANGE(0, 245) int32_t pos = 0;
    int32_t f793920 = 0, f793924 = 0;
    std::array<std::array<uint8_t, kFrameBytes>, kRingFrames> ring{};
    ZSTATE_RANGE(0, 15) int32_t ringRead = 0;
    ZSTATE_RANGE(0, 15) int32_t ringWrite = 0;
    uint8_t ctorArg = 4;
    ZSTATE_WIRED uint32_t codeBytes = 0; // the program's bytes, placed when the machine is built
    uint32_t framesMade = 0;
    uint32_t overruns = 0;
    uint32_t serialInCount = 0, serialOutCount = 0;
    ZSTATE_NOT_SAVED std::function<void(uint8_t)> serialOut; // to DUART channel B's receiver

private:
    void writeStrobes(uint8_t value);
    void sendSerialOut(); // the byte the UART finished goes to the main board
};
