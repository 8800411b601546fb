#pragma once
// reel5: one Barbus reel controller with five stepper channels. The game sends each channel a
// small program of step, wait and loop codes; the node plays it on its own ticks, keeps the
// channel's step position and 4-phase pattern, reports positions and optos on request and
// answers every frame with a reply carrying the Barbus CRC. The owning board ticks it, copies
// the patterns to its reels and feeds the optos back. Held by value; no allocation.
#include <array>
#include <cstdint>

class reel5 {
public:
    static constexpr int kChannels = 5;
    static constexpr int kProgram = 50;
    static constexpr uint32_t kIdle = 255;
    // The longest reply message() writes; a frame buffer handed to it holds at least this.
    static constexpr int kMaxReply = 9;

    struct reel {
        int32_t delay = 0;
        // Next program byte; kProgram while a wait in the last byte runs, kIdle while no program
        // runs.
        uint32_t pos = kIdle;
        std::array<uint8_t, kProgram> buffer{};
        uint16_t position = 0; // 0-255 within a revolution
        uint8_t last_command = 0;
        uint8_t ramp = 0;
        uint8_t old_ramp = 0;
        uint8_t set_delay = 0;
        uint8_t opto = 0;
        uint8_t changed = 0;
        uint8_t opto_seen = 0; // revolutions, wrapping
        uint8_t lamp = 0;      // rows 0-2 of this reel's lamps
    };

    std::array<reel, kChannels> reels{};
    uint8_t last_opto = 0;
    uint8_t opto = 0;
    uint8_t lamp_changed = 0;
    uint16_t total = 0;

    reel5() { reset(); }
    void reset();
    void tick();
    // Handles a frame of `length` bytes (byte 1 the address, byte 2 command and payload length,
    // the last two the CRC) and writes the reply over it; returns the reply's length, 0 for none.
    // The buffer holds at least max(length, kMaxReply) bytes.
    int message(uint8_t* frame, int length);
    void finishReply(uint8_t* frame, int n);

    static constexpr std::array<uint8_t, 8> kPhase{9, 8, 12, 4, 6, 2, 3, 1};

private:
    void step(reel& r, int d);
    void run(reel& r);
    uint32_t shortenLoop(reel& r, const uint8_t* frame, int length, int x);
};
