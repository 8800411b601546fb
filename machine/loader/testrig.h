#pragma once
// The TESTRIG machine: a driver with no processor whose outputs a test sets by hand (lamps, the
// lamp change log, LEDs, LED digits, reels, the alpha display, a video frame, tickets, AUX1) and
// which logs the switch, coin and note calls that reach it. It is in the driver table under the
// System "TESTRIG" but loads only while a test has enabled it; owned by its machine object like
// any driver.
#include "machine/host/machinehost.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
