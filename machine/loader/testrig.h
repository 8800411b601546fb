#pragma once
// The test machine, System "TESTRIG": a driver without a processor whose step only moves its
// cycle count, with an NVRAM, a link and two text displays that tests set. Only tests add it to
// the driver factory (installTestRig); the program never builds it. Its game file may carry
// "TestClock" (cycles per second, default 4,000,000), "TestStep" (cycles a step, default 100)
// and "TestNetId" (its link position, default 0).
#include "machine/base/displaysources.h"
#include "machine/base/tsystem.h"
#include "machine/host/machinehost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class MachineHost;
struct LoadContext;

class TTestRig final : public TSystem {
public:
    struct Byte {
        int kind = 11, data = 0, param = 0, target = 0; // sent
    };
    struct Received {
        int channel = 0, data = 0, param = 0;
    };

    using TSystem::TSystem;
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

// The window tests' machine of hand-set outputs, also System "TESTRIG": a driver with no
// processor whose outputs a test sets by hand (lamps, the lamp change log, LEDs, LED digits,
// reels, the alpha display, a video frame, tickets, AUX1) and which logs the switch, coin and
// note calls that reach it. It is in the driver table but loads only while a test has enabled it;
// a row put ahead by installTestRig wins over it.
struct Z20Lamps;

struct TestRig {
    static constexpr int kClockRate = 1000000;
    // Lamps below this number go through the lamp model and its change log; the others are
    // polled from the classic lamp array.
    static constexpr int kLoggedLamps = 128;

    ClassicLampArray lamps;
    std::array<std::uint8_t, 512> ledOn{};
    std::array<std::uint32_t, 512> ledValue{};
    std::array<std::uint16_t, 64> ledDigits{};
    std::array<std::uint8_t, 16> alpha{};
    std::array<int, 10> reels{};
    std::array<int, 10> reelSteps{};
    std::vector<std::uint32_t> video;
    int videoWidth = 0, videoHeight = 0;
    std::uint32_t aux1 = 0;
    int tickets = 0;
    // Calls seen: "switch N on|off", "coin N", "note N", in order.
    std::vector<std::string> log;
    std::int64_t cyclesRun = 0;
    int resets = 0;

    // A lamp: through the change log below kLoggedLamps, into the polled array above it.
    void setLamp(int lamp, bool on, int level = 255);
    void setAlphaText(const std::string& text);

    MachineHost* host = nullptr;
    Z20Lamps* model = nullptr;
    std::array<std::uint8_t, 16> seenMatrix{};
};

// Lets the TESTRIG System load (tests only); off again with false.
void enableTestRig(bool on);
// The rig of the last TESTRIG load on this machine object, or null.
TestRig* testRig(MachineHost& host);
