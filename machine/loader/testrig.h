#pragma once
// The test machine, System "TESTRIG": a driver without a processor whose step only moves its
// cycle count, with an NVRAM, a link, two text displays and the cabinet's outputs (lamps with a
// change log, LEDs, LED digits, the alpha display, reels, a video frame, tickets, AUX1) that tests
// set, and a log of the switch, coin and note calls that reach it. Only tests add it to the driver
// factory (installTestRig); the program never builds it. Its game file may carry "TestClock"
// (cycles per second, default 4,000,000), "TestStep" (cycles a step, default 100) and "TestNetId"
// (its link position, default 0).
#include "base/displaysources.h"
#include "base/tsystem.h"
#include "devices/lamps.h"
#include "machine/host/machinehost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct LoadContext;

class TTestRig final : public TSystem {
public:
    struct Byte {
        int kind = 11, data = 0, param = 0, target = 0; // sent
    };
    struct Received {
        int channel = 0, data = 0, param = 0;
    };

    // Lamps below this number go through the lamp model and its change log; the others are
    // polled from the classic lamp array.
    static constexpr int kLoggedLamps = 128;

    TTestRig(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    uint32_t getPC() override { return 0; }
    uint8_t peekByte(uint32_t a) override { return nvram[a % nvram.size()]; }
    void pokeByte(uint32_t a, uint8_t v) override { nvram[a % nvram.size()] = v; }
    int disassemble(uint32_t, char* text, int size) override
    {
        if (size > 0)
            text[0] = '\0';
        return 1;
    }
    void clearNvram() override { nvram.fill(0); }
    void hard_reset() override { ++resets; }

    // One step on the machine's thread: the cycles, then every queued link byte is sent.
    void step(MachineHost& host);

    std::array<uint8_t, 256> nvram{};
    int32_t clock = 4000000;
    uint32_t stepCycles = 100;
    int32_t netId = 0;
    int resets = 0;
    std::deque<Byte> toSend;
    std::vector<Received> received;
    // The 8-bit and the 6-bit text display; absent while the flag is clear.
    AlphaDeviceState display8, display6;
    bool hasDisplay8 = false, hasDisplay6 = false;
    // The cabinet's outputs, set by tests.
    ClassicLampArray lamps;
    Z20Lamps lampModel;
    std::array<uint8_t, 512> ledOn{};
    std::array<uint32_t, 512> ledValue{};
    std::array<uint16_t, 64> ledDigits{};
    std::array<uint8_t, 16> alpha{};
    std::array<int, 10> reels{};
    std::array<int, 10> reelSteps{};
    std::vector<uint32_t> video;
    int videoWidth = 0, videoHeight = 0;
    uint32_t aux1 = 0;
    int tickets = 0;
    // Calls seen: "switch N on|off" (as the step finds the matrix), "coin N", "note N", in order.
    std::vector<std::string> log;
    std::array<uint8_t, 16> seenMatrix{};

    // A lamp: through the change log below kLoggedLamps, into the polled array above it.
    void setLamp(int lamp, bool on, int level = 255);
    void setAlphaText(const std::string& text);

    // Steady-clock nanoseconds of the first step, -1 before; read from other threads.
    std::atomic<int64_t> firstStepNs{-1};
    std::atomic<uint64_t> steps{0};
};

// The branch that builds and wires the rig.
bool loadTestRig(LoadContext& load);
// Puts the rig's row ahead of the build's driver table.
void installTestRig();
// The rig of a machine, or null when its driver is another.
TTestRig* testRigOf(MachineHost& host);
