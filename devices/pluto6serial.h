#pragma once
// The Pluto6 board's members between the program's serial channels and its ccTalk devices, SEC
// meter unit and interrupt lines: the CRC-16 adapter (a game that frames ccTalk with a 16-bit CRC
// talking to devices that check 8-bit sums), the timed answers to the address poll and address
// clash broadcasts, ccTalk routing through the DUART, the SEC line driver and the raising of the
// DUART's and the second external interrupt. Held by value by the board, which it reaches
// through `Pluto6SerialBoard`.
#include "base/statemarks.h"

#include <array>
#include <cstddef>
#include <cstdint>

class Z20CcTalkDevice;
struct Z20Duart68681;
struct Z20Sec;

// What the members need of the board.
class Pluto6SerialBoard {
public:
    virtual ~Pluto6SerialBoard() = default;
    virtual uint64_t now() const = 0; // board time in cycles
    // Device 0 coin acceptor, 1 and 2 the hoppers, 3 the note validator; null when absent.
    virtual Z20CcTalkDevice* ccDevice(int index) = 0;
    // A byte into the program's receiver of a serial channel.
    virtual void toReceiver(int channel, uint8_t byte) = 0;
    virtual uint32_t& randomSeed() = 0; // the board's shared random generator
    virtual Z20Duart68681* duart() = 0;
    // Sets the board's DUART flag and binds the DUART's transmitters to ccTalk channels 0 and 1.
    virtual void routeCcTalkThroughDuart() = 0;
    virtual Z20Sec* sec() = 0;
    // The SEC lines as the board's outputs drive them.
    virtual bool secResetActive() = 0;
    virtual int secDataLine() = 0;
    virtual int secClockLine() = 0;
    // The processor's interrupt controller.
    virtual bool externalMasked(int n) = 0; // external interrupt n masked
    virtual uint8_t interruptControl(int n) = 0;
    virtual bool atFlaggedReturn() = 0; // at a flagged return-from-exception instruction
    virtual void raiseInterrupt(int level, int vector) = 0;
    virtual uint32_t programCounter() = 0;
    virtual bool secondSourcePending() = 0; // the source of external interrupt 2
};

struct Pluto6Serial {
    static constexpr int kChannels = 8;
    static constexpr int kDevices = 4;
    static constexpr int kCrcFrame = 261;
    static constexpr uint64_t kAnswerSpacing = 160000; // cycles per address unit
    static constexpr uint64_t kPollQuiet = 48000000;   // devices deaf after a poll answer
    static constexpr double kClockHz = 40000000.0;

    ZSTATE_WIRED Pluto6SerialBoard* board = nullptr;
    bool mdcesFitted = false;
    std::array<std::array<uint8_t, 4>, kChannels> mdcesHead{};
    std::array<uint8_t, kChannels> mdcesSum{};
    std::array<int32_t, kChannels> mdcesCount{};
    std::array<uint64_t, kChannels> mdcesLastRx{};
    std::array<uint64_t, kChannels> mdcesRxOff{};
    std::array<std::array<uint64_t, kDevices>, kChannels> mdcesDue{};
    bool duartRouted = false;
    std::array<uint8_t, 2> hopperAddress{};
    int32_t ccCrcUnit = -1;
    std::array<uint8_t, kCrcFrame> ccCrcRx{};
    int32_t ccCrcLen = 0;
    uint64_t ccCrcLastRx = 0;
    bool ccCrcPlainReply = false;
    uint64_t gapLimit = 40000; // the board's serial gap limit, cycles
    // Interrupt control values last reported as lacking an autovector (the report is not
    // repeated while the value stands).
    std::array<int32_t, 2> unvectoredLogged{-1, -1};

    void pluto6CcCrcReceive(int device, uint8_t byte);
    void pluto6CcCrcReply(int channel);
    bool pluto6MdcesWatch(int channel, uint8_t byte);
    bool pluto6MdcesAnswer(int channel);
    void pluto6MdcesClear();
    void pluto6CcTalkRoute();
    void pluto6SecLines();
    void pluto6ExternalInterrupts(int32_t cycles);

private:
    void externalInterrupt(int n, int level, int vector);
};

// The ccTalk CRC-16 (polynomial 0x1021, most significant bit first) continued from start.
uint16_t pluto6CcCrc16(const uint8_t* data, std::size_t n, uint16_t start);
