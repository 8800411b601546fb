#pragma once
// The BFM dot-matrix display board (DM01) of the SCORPION family: a second 6809 at 2 MHz with
// its own ROM and 8 KiB of RAM, fed command bytes by the main board through a 10-byte FIFO. It
// builds 72 x 21-dot frames (21 rows of 9 bytes) and queues every changed frame in a 16-record
// ring that the display side drains. Held by value by its host board, which clocks it from its
// own instructions through Z20BfmDm01Clock.
#include <array>
#include <cstdint>
#include <vector>

#include "base/debuggate.h"
#include "base/statemarks.h"
#include "cpu/mc6809.h"
#include "cpu/mc6809readpages.h"
#include "devices/dm01busy.h"

class Z20BfmDm01 final : public Z20M6809 {
public:
    static constexpr int32_t kClock = 2000000;
    static constexpr int32_t kTimerPeriod = 1000; // board cycles between timer requests
    static constexpr int kRamSize = 0x2000;
    static constexpr int kFrameBytes = 189; // 21 rows of 9 bytes
    static constexpr int kRowBytes = 9;
    static constexpr int kRows = 21;
    static constexpr int kFifoSize = 10;
    static constexpr int kRingSize = 16;
    static constexpr int32_t kResetRequested = 5;
    // Debugger slot of the board's processor.
    static constexpr int kDebugSlot = 1;

    Z20BfmDm01();
    Z20BfmDm01(const Z20BfmDm01&) = delete;
    Z20BfmDm01& operator=(const Z20BfmDm01&) = delete;

    // The core compiled against this board's read and write.
    int32_t execute() override;
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;

    // Fills rom so that the images end at 0xFFFF, the first listed ending there; sets loaded
    // when any byte was read. Returns the bytes placed.
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);

    // One command byte from the host board. A byte pushed while nine are queued is dropped and
    // counted in fifoDrops: the queued bytes stay as they are.
    void push(uint8_t byte);
    // The board resets before its next instruction.
    void requestReset();
    // Copies the oldest recorded frame (189 bytes) into out; false when none waits.
    bool nextFrame(uint8_t* out);
    // The switch the handshake drives for the current type and switchTag, or -1 when none.
    int handshakeSwitch() const;

    std::array<uint8_t, kRamSize> ram{};
    ZSTATE_CONSTANT std::array<uint8_t, 0x10000> rom{}; // indexed by the full address; 0x4000-0xFFFF visible
    ZSTATE_WIRED bool loaded = false;
    ZSTATE_WIRED int32_t type = 16;         // host kind: 7 SCORPION2, 12 SCORPION1, 16 SCORPION4
    ZSTATE_WIRED int32_t switchTag = 255;   // handshake switch; 255: the default of type
    ZSTATE_WIRED uint8_t* matrix = nullptr; // the machine's switch matrix (32 bytes), owned by the host
    int32_t acc = 0;                        // timer accumulator in board cycles
    uint8_t fifoReq = 0;                    // taken as IRQ
    uint8_t timerReq = 0;                   // a level taken as NMI until 0x3800 is written
    uint8_t dirty = 0;                      // the frame under assembly differs from the last one
    uint8_t f781057 = 0;                    // cleared at reset, used by nothing
    ZSTATE_RANGE(0, 188) int32_t pos = 0;   // next frame byte (0-188)
    int32_t ctrl = 0;                       // last control latch value
    int32_t busy = 0;                       // 1 after a push, 0 when the program writes control bit 0
    ZSTATE_RANGE(0, 8) int32_t col = 0;     // byte within the row (0-8)
    ZSTATE_RANGE(0, 20) int32_t row = 0;    // row (0-20)
    std::array<uint8_t, kFrameBytes> frame{};
    std::array<uint8_t, kFifoSize> fifo{};
    ZSTATE_RANGE(0, 9) int32_t fifoRd = 0;
    ZSTATE_RANGE(0, 9) int32_t fifoWr = 0;
    std::array<std::array<uint8_t, 256>, kRingSize> rec{}; // frames in their first 189 bytes
    ZSTATE_RANGE(0, 15) int32_t recRd = 0;
    ZSTATE_RANGE(0, 15) int32_t recWr = 0;
    int32_t state = 0; // 0 running, kResetRequested
    uint32_t badAccess = 0;
    uint32_t fifoMismatch = 0; // pops that left further bytes queued
    uint32_t pushes = 0;
    ZSTATE_WIRED Z20DebugGate* dbgGate = nullptr; // debugger gate of this processor; null runs freely
    uint32_t fifoDrops = 0;                       // bytes pushed into a full FIFO
    uint32_t frameOverruns = 0; // frames that pushed the oldest unread frame out of the ring
    // The processor's direct read pages: RAM and ROM, never the ports between them. Built once
    // over the board's own arrays; withdrawn while this processor's reads are watched.
    ZSTATE_NOT_SAVED std::array<const uint8_t*, 256> readPageTable{};

private:
    ZSTATE_VISITOR(Z20BfmDm01);
    void writeControl(uint8_t value);
    void writeDisplay(uint8_t value);
    uint8_t popFifo();
    // The busy line of the board carries the handshake; type, switchTag and matrix pick its
    // switch.
    Z20BfmDm01BusyLine& syncedLine();
    Z20BfmDm01BusyLine line;

    friend void bfm6809Reset(Z20BfmDm01& board);
};

// The processor's reset and the board's latches; acc, state, the counters and the bytes of the
// FIFO and ring stay as they are. Releases the handshake switch.
void bfm6809Reset(Z20BfmDm01& board);

// One step: a pending reset, one instruction, the 1,000-cycle timer and the interrupt it or the
// FIFO raises. Returns the cycles to charge, the entry cycles of an interrupt taken by the step
// before included. Inline: its host runs it after every one of its own instructions.
inline int32_t bfm6809Step(Z20BfmDm01& b)
{
    if (b.state == Z20BfmDm01::kResetRequested) [[unlikely]] {
        bfm6809Reset(b);
        b.state = 0;
    }
    int32_t cycles = b.irqCarry;
    b.irqCarry = 0;
    selectMc6809ReadPages(b, Z20BfmDm01::kDebugSlot, b.readPageTable);
    cycles += b.execute();
    b.acc += cycles;
    if (b.acc >= Z20BfmDm01::kTimerPeriod) {
        b.acc -= Z20BfmDm01::kTimerPeriod;
        b.timerReq = 1;
    }
    // The timer request hides the FIFO's until the program acknowledges it, armed NMI or not.
    if (b.timerReq)
        b.takeInterrupt(1); // NMI
    else if (b.fifoReq)
        b.takeInterrupt(3); // IRQ
    return cycles;
}

// The host's side of the board's clock: the board runs on a cycle credit kept next to it, fed by
// every host instruction, so that it runs at 2 MHz against any host clock.
struct Z20BfmDm01Clock {
    int64_t credit = 0;

    // After a host instruction of hostCycles at hostClock Hz: runs the board while credit
    // remains. With a gate, a refused step holds the board for one cycle. A board that is not
    // loaded is not run. SCORPION2 hosts pass the board's dbgGate; SCORPION1 hosts pass none.
    void run(Z20BfmDm01& board, int32_t hostCycles, int32_t hostClock, Z20DebugGate* gate = nullptr)
    {
        if (!board.loaded)
            return;
        // A gate that follows no display board would let every step run: skip asking it.
        if (gate && gate->follows(Z20BfmDm01::kDebugSlot)) {
            runGated(board, hostCycles, hostClock, gate);
            return;
        }
        spend(hostCycles, hostClock, [&board] { return bfm6809Step(board); });
    }

    // The credit loop over any board step (a callable returning the step's cycles). A step that
    // reports no cycles is charged one, so that it cannot hold its host forever.
    template <class Step> void spend(int32_t hostCycles, int32_t hostClock, Step&& step)
    {
        if (hostClock <= 0)
            return;
        credit += static_cast<int64_t>(hostCycles) * Z20BfmDm01::kClock;
        while (credit > 0) {
            const int32_t used = step();
            credit -= static_cast<int64_t>(used > 0 ? used : 1) * hostClock;
        }
    }

private:
    void runGated(Z20BfmDm01& board, int32_t hostCycles, int32_t hostClock, Z20DebugGate* gate);
};
