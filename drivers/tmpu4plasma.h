#pragma once
// The MPU4 machine with a plasma display: the second-generation MPU4 board (6809, 1.72 MHz) and
// the plasma board, a 68000 at 9.8304 MHz with 256 KiB of ROM, 1 MiB of RAM and a Z8530. Channel A
// of the Z8530 carries the MPU4 board's bit-serial link, channel B feeds the display with 512-byte
// frames, which the board queues for the display renderer. The two processors share each 10 ms of
// machine time. Owned by the machine host; the game loader builds it and wires it through
// configureMpu4Plasma.
#include "base/boardwiring.h"
#include "base/debuggate.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "devices/firstgen.h"
#include "devices/scc8530.h"
#include "drivers/interleave.h"
#include "drivers/mpu4.h"
#include "drivers/tmpu4.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TMPU4PLASMA;

class PLASMA68K final : public mc68000 {
public:
    static constexpr int32_t kClock = 9830400;
    static constexpr uint32_t kRomSize = 0x40000;
    static constexpr uint32_t kRamBase = 0x400000;
    static constexpr uint32_t kRamSize = 0x100000;
    static constexpr int kFrameBytes = 512;
    static constexpr int kRowBytes = 16;
    static constexpr int kRing = 16;
    static constexpr int32_t kStoppedCycles = 20;
    // The Z8530 asks for level 3 with vector 28.
    static constexpr uint32_t kSccLevel = 3;
    static constexpr uint32_t kSccVector = 28;

    PLASMA68K();
    ~PLASMA68K() override = default;

    int32_t step();
    void reset();
    // Channel B's transmitter: one byte of the display's frame, stored from index 511 down.
    void receiveDisplayByte(uint8_t byte);
    // The oldest queued frame; false when none is waiting.
    bool popFrame(uint8_t* out512);

    uint8_t busReadProgram8(uint32_t address, uint32_t cs) override;
    uint16_t busReadProgram16(uint32_t address, uint32_t cs) override;
    uint32_t busReadProgram32(uint32_t address, uint32_t cs) override;
    uint16_t busReadOpcode16(uint32_t address, uint32_t cs) override;
    void busWrite8(uint32_t address, uint8_t value, uint32_t cs) override;
    void busWrite16(uint32_t address, uint16_t value, uint32_t cs) override;
    void busWrite32(uint32_t address, uint32_t value, uint32_t cs) override;
    uint8_t busReadData8(uint32_t address, uint32_t cs) override;
    uint16_t busReadData16(uint32_t address, uint32_t cs) override;
    uint32_t busReadData32(uint32_t address, uint32_t cs) override;
    // The debugger's read: ROM and RAM only, never the serial controller.
    uint8_t peek8(uint32_t address) override;

    ZSTATE_WIRED TMPU4PLASMA* sys = nullptr;
    ZSTATE_CONSTANT std::vector<uint8_t> rom;
    ZSTATE_RAM("0,1048576") std::vector<uint8_t> ram; // sized at construction, never by a snapshot
    std::array<uint8_t, kFrameBytes> frame{};
    ZSTATE_RANGE(-1, 511) int32_t framePos = kFrameBytes - 1;
    int32_t rowCount = 0;
    bool frameChanged = false;
    ZSTATE_RANGE(0, 15) uint32_t ringRead = 0;
    ZSTATE_RANGE(0, 15) uint32_t ringWrite = 0;
    std::array<std::array<uint8_t, kFrameBytes>, kRing> ring{};
    Z20Scc8530 scc;
    uint32_t queueFull = 0, frames = 0, sccIrqs = 0, unmappedReads = 0, unmappedWrites = 0;

private:
    void queueFrame();
    uint8_t readByte(uint32_t address, bool data);
    bool inRam(uint32_t address, uint32_t& offset) const;
    void unmappedRead(const char* size, uint32_t address);
    void unmappedWrite(const char* size, uint32_t value, uint32_t address);
};

class TMPU4PLASMA final : public TSystem {
public:
    static constexpr int32_t kMainPeriod = 17200;   // 6809 cycles in 10 ms
    static constexpr int32_t kPlasmaPeriod = 98304; // 68000 cycles in 10 ms
    static constexpr TwoProcessorInterleave kInterleave{kMainPeriod, kPlasmaPeriod};

    TMPU4PLASMA(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                std::vector<std::string> plasmaRoms);
    ~TMPU4PLASMA() override;

    void run() override;
    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return master.pc; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    // One interleave step: the MPU4 board's cycles, 0 when it did not run.
    int32_t step();
    // The MPU4 ROM files as the MPU4 driver loads them, then the plasma ROM list; false when a
    // listed plasma file could not be read. What the ROMs cannot hold, and mismatched pairs, are
    // told in messages.
    bool loadRoms(const std::vector<std::string>& mpu4Roms);
    void placePlasmaRoms(const std::vector<std::vector<uint8_t>>& images, bool anyMissing);
    // The reel bank from the layout's reels (10), with saved positions where given.
    void configureReels(const std::vector<Mpu4ReelSpec>& reels);
    bool popFrame(uint8_t* out512) { return plasma.popFrame(out512); }
    // The one-line diagnostic state of both boards and the serial controller.
    std::string statusLine() const;

    PLASMA68K plasma;
    MPU4_20 master;
    led seg7;
    meters meter;
    latchWithChangeMask triac;
    ZSTATE_NOT_SAVED std::vector<std::string> plasmaRoms;
    bool resetReq = false;
    ZSTATE_WIRED Z20DebugGate* dbgGate = nullptr;
    int32_t budgetM = 0, budgetP = 0;
    int64_t timeM = 0, timeP = 0;
    ZSTATE_NOT_SAVED std::vector<std::string> messages; // the ROM loaders' report
};

// Builds the machine the way the loader does, up to but not including load_intelhex, the NVRAM
// and hard_reset: the MPU4 board's configuration, sound, inputs and coin mech, the plasma link,
// the interleaved step and the plasma picture.
BoardWiring configureMpu4Plasma(TMPU4PLASMA& driver, const Mpu4Options& options);
// The tag line the loader prints.
std::string mpu4PlasmaTagLine(const TMPU4PLASMA& driver);
