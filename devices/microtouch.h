#pragma once
// The controller side of a MicroTouch serial touch screen on a UART channel of the Pluto5 and
// Pluto6 boards: it answers the program's text commands and queues touch reports in the
// controller's 5-byte tablet format. Held by value by its board, which feeds it the program's
// bytes and hands the queued bytes to the program's receiver once they are due.
#include <array>
#include <cstdint>

class MicroTouchSerial {
public:
    static constexpr int kCommand = 32;
    static constexpr int kQueue = 64;
    static constexpr int kMaxCoordinate = 16383;
    static constexpr uint64_t kPluto6Clock = 40000000;

    // One byte the program sent on the touch channel, at board time now.
    void receive(uint8_t byte, uint64_t now, uint64_t clockHz);
    // Appends bytes to the transmit queue; false (nothing queued) when they do not fit.
    bool queueBytes(const uint8_t* bytes, int n);
    // Queues the answer 0x01, code, 0x0D, due 2 ms after now.
    void reply(uint8_t code, uint64_t now, uint64_t clockHz);
    // A touch (down) or its release at x and y, fractions of the screen from 0 to 1.
    void touch(bool down, double x, double y, uint64_t now, uint64_t clockHz);
    // The Pluto6 board's touch input word: bit 31 down, bits 0-15 x x 65535, bits 16-30 y x
    // 32767, at the board's 40,000,000 cycles a second.
    void touchWord(uint32_t word, uint64_t now);

    // The board's side of the queue: true when a byte is waiting and due at now.
    bool ready(uint64_t now) const { return outPos < outLen && now >= outDue; }
    uint8_t take() { return outPos < outLen ? out[outPos++] : 0; }
    // The board's reset: the queue and the times are cleared.
    void clearQueue();

    bool inCommand = false;
    std::array<uint8_t, kCommand> command{};
    uint8_t commandLen = 0;
    std::array<uint8_t, kQueue> out{};
    uint8_t outLen = 0;
    uint8_t outPos = 0;
    uint64_t outDue = 0;
    bool touching = false;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t calibrating = 0;
    bool calTouch = false;
    uint32_t commands = 0;
    uint32_t reports = 0;
    bool rowColumn = false;

private:
    void rewind();
    void dueAtLeast(uint64_t due);
};
