#pragma once
// Barbus: the half-duplex serial bus on which the MPU5 and MPU6 boards send framed messages to
// their cabinet units (lamp multiplexers, reel controllers, ...) and the addressed unit answers.
// `Z20BarbusDevice` is the unit base every unit shares; `Z20Mpu5Barbus` is the MPU5 board's bus
// side, which owns its units on the heap and gets its sinks from the board.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/statemarks.h"
#include "devices/alpha.h"
#include "devices/reels.h"

struct Z20Lamps;
struct Z20Led;

// Frame buffers hold this many bytes; a unit writes its reply over the frame in place.
inline constexpr int kBarbusFrameBytes = 300;
inline constexpr uint16_t kBarbusRequestCrc = 0xFFFF; // start value of request frames
inline constexpr uint16_t kBarbusReplyCrc = 0xAAAA;   // start value of reply frames

// The reflected CRC-16 of polynomial 0xA001 over n bytes, continued from start.
uint16_t barbusCrc(const uint8_t* data, std::size_t n, uint16_t start);

// Where the data of a frame start and how many there are: a type byte whose low nibble is 15
// takes the length from the next byte.
struct BarbusFrameData {
    int start;
    int length;
};
BarbusFrameData barbusFrameData(const uint8_t* frame);

// One unit on the bus. Owned by its bus (MPU5 host or MPU6 board).
class Z20BarbusDevice {
public:
    static constexpr int kPayload = 48;

    Z20BarbusDevice(int unitNum, int id);
    virtual ~Z20BarbusDevice();
    Z20BarbusDevice(const Z20BarbusDevice&) = delete;
    Z20BarbusDevice& operator=(const Z20BarbusDevice&) = delete;

    virtual void tick() {}
    virtual void message(uint8_t type, const uint8_t* data, int n, int unitId) = 0;
    virtual void reset();
    virtual void powerUp() { reset(); }
    virtual void flashWrite(const uint8_t* data, int n)
    {
        (void)data;
        (void)n;
    }

    // Runs a frame (a buffer of kBarbusFrameBytes) through the unit; the reply is written over
    // the frame from byte 2 on. Gives the reply's frame length, 0 for none.
    int dispatch(uint8_t* frame);
    // Completes the reply frame from m payload bytes; gives its frame length (0 for a broadcast).
    int buildReply(int m);
    // Status 2 and the unit's row of switch inputs.
    void replySwitches(int n);

    // Switch-matrix byte i, 0 without a matrix or past its end.
    uint8_t switchByte(int i) const;
    // Sets the payload to the given bytes and builds the reply.
    int answer(std::initializer_list<uint8_t> bytes);

    ZSTATE_WIRED const uint8_t* matrix = nullptr; // the machine's switch matrix
    ZSTATE_WIRED int32_t matrixSize = 0;
    // The unit's type and id pick its slot and the broadcasts it answers.
    ZSTATE_RANGE(0, 15) int32_t unitNum;
    ZSTATE_RANGE(0, 7) int32_t id;
    uint8_t option = 0; // set by system command 24
    uint16_t count24 = 0;
    uint16_t count28 = 0;
    uint8_t resetFlag = 1; // the reset announcement is due
    std::array<uint8_t, kPayload> payload{};
    // The frame being answered, only while one is dispatched.
    ZSTATE_RESET uint8_t* frame = nullptr;
    int32_t replyLen = 0;
    uint8_t toggle = 1;
    int32_t lastLen = 0;
    uint32_t refreshLamps = 0;
    uint32_t refreshLeds = 0;
    uint32_t refreshDisplay = 0;
};

// Data byte i of a message, 0 past its end: short messages read their missing bytes as 0.
inline uint8_t barbusByte(const uint8_t* data, int n, int i)
{
    return i >= 0 && i < n ? data[i] : 0;
}

class Z20Mux5;
class Z20Reel5;

// The MPU5 board's side of its reply line.
class Z20BarbusReplySink {
public:
    virtual ~Z20BarbusReplySink() = default;
    virtual void barbusReply(const uint8_t* frame, int length) = 0;
};

// The receive side of the bus: reassembles frames from the processor's bytes.
struct Z20BarbusBus {
    // In the order the program first addressed them; the host's visitor saves them as a list of
    // unit codes followed by each unit's fields.
    ZSTATE_NOT_SAVED std::vector<std::unique_ptr<Z20BarbusDevice>> units;
    std::array<uint8_t, kBarbusFrameBytes> buf{};
    // Bytes of the frame being received; past the buffer only counted, but never beyond it in a
    // snapshot.
    ZSTATE_RANGE(0, kBarbusFrameBytes) int32_t len = 0;
    int32_t remaining = 0;
    uint16_t crc = 0;
    uint8_t escape = 0;
    int32_t idle = 0; // 20000-cycle steps since the last byte, at most kIdleSteps
    int32_t idleMax = 0;
    int32_t tickDiv = 0;
    uint32_t badCrc = 0;
    uint32_t aborted = 0;
    uint32_t timeouts = 0;
};

// The MPU5 board's Barbus host: frames in, units made on first use, replies out.
class Z20Mpu5Barbus {
public:
    static constexpr int kStep = 20000;     // cycles of one bus step
    static constexpr int kIdleSteps = 750;  // 15,000,000 cycles without a byte: time-out
    static constexpr int kTickDivider = 10; // unit ticks every 200,000 cycles
    static constexpr int kSlots = 8;

    Z20Mpu5Barbus();
    ~Z20Mpu5Barbus();

    void receiveByte(uint8_t byte);
    void handleFrame(uint8_t* frame);
    void broadcast(int typeSelector, uint8_t* frame);
    void advance(int cycles);
    // A unit for a code (type x 8 + id: 0-7 a Mux5, 8-15 a Reel5) made as a first frame makes
    // it, with the host's switch matrix, but neither listed nor given a slot; a Mux5 gets the
    // given lamp base and the host's next lamp base stays. Null for any other code.
    std::unique_ptr<Z20BarbusDevice> makeUnit(int code, int lampBase);

    Z20BarbusBus bus;
    // The units by address, pointing into bus.units; the unit list visit (after "bus") saves and
    // rebuilds them.
    ZSTATE_STEP("savestate_steps::mpu5BarbusUnits") std::array<Z20Mux5*, kSlots> mux{};
    ZSTATE_NOT_SAVED std::array<Z20Reel5*, kSlots> reel{};
    Z20Reels reels;
    std::array<int32_t, 9> jumpers{};
    int32_t reelAcc = 0;
    std::array<Z20AstraAlpha, kSlots> display{};
    int32_t lampNext = 0;
    int32_t tag51 = 0;
    int32_t tag72 = 0;
    int32_t tag146 = 0;
    ZSTATE_WIRED Z20Lamps* lamp = nullptr;
    ZSTATE_WIRED Z20Led* led = nullptr;
    int32_t acc = 0;
    uint32_t msgs = 0;
    uint32_t replies = 0;
    uint32_t unhandled = 0;
    ZSTATE_WIRED const uint8_t* swMatrix = nullptr;
    ZSTATE_WIRED int32_t swMatrixSize = 0;
    std::array<uint8_t, kBarbusFrameBytes> rxCopy{};
    ZSTATE_RANGE(0, kBarbusFrameBytes) int32_t rxCopyLen = 0;
    ZSTATE_WIRED Z20BarbusReplySink* replySink = nullptr;

private:
    void stepReelPrograms();
    Z20BarbusDevice* adopt(std::unique_ptr<Z20BarbusDevice> unit);
};
