#pragma once
// The PLUTO5 machine: a 68340 board whose inputs and outputs all sit behind an FPGA (chip select
// 2), with 64 KB of RAM (chip select 1), up to 2 MB of program ROM (chip select 0), optionally a
// Calypso 16 video card (chip select 3) with 2 MB of video ROM behind the program, a DUART with a
// touch-screen controller, an I2C battery clock on port A and sample sound played by DMA.
// `TPluto5` is the driver; it holds the board `Pluto5` by value.
#include "base/boardwiring.h"
#include "base/tsystem.h"
#include "cpu/mc68340.h"
#include "devices/alpha.h"
#include "devices/calypsobus.h"
#include "devices/duart68681.h"
#include "devices/firstgen.h"
#include "devices/microtouch.h"
#include "drivers/pluto5fpga.h"
#include "drivers/plutortc.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Sample;
class TPluto5;

// The triac latch; nothing on this board drives it.
struct Pluto5Triac {
    uint16_t value = 0;
    uint16_t changed = 0;
};

class Pluto5 : public mc68340 {
public:
    static constexpr uint32_t kClock = 16000000;
    static constexpr uint32_t kRomBytes = 0x400004; // 4 MB and 4 spare bytes for the top's words
    static constexpr uint32_t kProgramMask = 0x1FFFFF;
    static constexpr uint32_t kCalypsoMask = 0x3FFFFF;
    static constexpr uint32_t kRamBytes = 0x10000;

    PlutoI2cRtc rtc;
    uint8_t z20PortA = 0;
    std::array<int32_t, 2> snd_rate{};
    std::array<int32_t, 2> snd_phase{};
    std::array<alpha, 2> display{};
    led seg7;
    reels reel;
    meters meter;
    lamps lamp;
    Pluto5Triac triac;
    hopper hoppr, hoppr2;
    fpga io;
    int32_t refresh = 0;
    int32_t sound_ref = 0;
    uint64_t cycles64 = 0;
    ZSTATE_NOT_SAVED std::vector<uint8_t> rom = std::vector<uint8_t>(kRomBytes, 0xFF); // the game's files
    uint32_t romMask = kProgramMask;
    std::vector<uint8_t> ram = std::vector<uint8_t>(kRamBytes, 0);
    ZSTATE_STEP("ar.visitCalypsoSlot") std::unique_ptr<CalypsoCard> calypso;
    ZSTATE_STEP("savestate_steps::pluto5Duart") std::unique_ptr<Z20Duart68681> duart;
    MicroTouchSerial touchScreen;
    ZSTATE_WIRED TPluto5* parent = nullptr;
    // The machine's sample engine; null plays nothing.
    ZSTATE_WIRED Sample* sample = nullptr;
    // The BACTA acknowledgement byte.
    uint8_t bactaAck = 0x06;

    explicit Pluto5(TPluto5* owner);
    ~Pluto5() override;

    uint32_t execute() override;
    // One instruction and the devices it clocks, without the debugger's view: the run slice's
    // batch path and the benchmark.
    uint32_t stepRunning();
    void clockDevices(uint32_t cycles);
    uint32_t clockHz() const { return sim40.cpu_hz ? sim40.cpu_hz : kClock; }
    // The card's or the DUART's interrupt line, before the autovector gate.
    bool interruptLine() const;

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
    uint8_t read8(uint32_t address) override;
    void write8(uint32_t address, uint8_t value) override;

    void dmaChannelStarted(int channel, uint32_t source, uint32_t count, uint32_t destination) override;
    int dmaRequestPending(int channel) override;
    int dmaCyclesToRequest(int channel) override;
    void dmaAdvanceRequestTimer(int channel, uint32_t cycles) override;

    void fpgaWrite(uint8_t offset, uint8_t value)
    {
        io.write(offset, value);
        if (pluto5log::io()) [[unlikely]]
            pluto5log::firstWrite(offset, value);
    }
    // A new DUART when the descriptor gives one, else none.
    void rebuildDuart();
    void duartTransmitA(uint8_t byte);
    // A touch (down) or its release at x, y (fractions of the screen); dropped without a DUART.
    void touch(bool down, double x, double y);
    // The sample table's rate for a DMA of count bytes from source (-1 index when none matched).
    int sampleRate(uint32_t source, uint32_t count, int& index, int& flags) const;
    // The rate the board's rate-select pins show for a sound channel (0 or 1).
    int rateSelectPins(int voice) const;

private:
    void serveBacta();
    uint32_t ramOffset(uint32_t address) const;
    uint32_t romRead(uint32_t address, int bytes) const;
    uint32_t ramDataRead(uint32_t address, int bytes) const;
    void ramWrite(uint32_t address, uint32_t value, int bytes);
    uint8_t ioRead(uint32_t address);
    void ioWrite(uint32_t address, uint8_t value);
    void watchRead(uint32_t address, uint32_t value, int size);
    void watchWrite(uint32_t address, uint32_t value, int size);
    static uint8_t portBRead(void* ctx);
    static void portAWrite(void* ctx, uint8_t value);
    static void portBWrite(void* ctx, uint8_t value);
};

class TPluto5 : public TSystem {
public:
    Pluto5 board;
    ZSTATE_NOT_SAVED std::vector<std::string> videoRoms; // the game's files
    // What load_intelhex had to say, one line each.
    ZSTATE_NOT_SAVED std::vector<std::string> loadMessages;

    TPluto5(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TPluto5() override;

    void load_intelhex() override;
    void notifyHostSlot(int status) override;
    void hard_reset() override;
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // A card when there are video ROMs (its memory and registers new), none otherwise; the ROM
    // mask follows, and the DUART is built again.
    void rebuildCalypso();
    // Loads at most the first two files of a list byte-interleaved from start; the position
    // after the last byte placed, or start when nothing loaded.
    uint32_t loadRomPair(const std::vector<std::string>& list, uint32_t start);
    // The program of a board without a card, with the staging of its files.
    uint32_t loadProgram();
};

// What the loader, the tests and the benchmarks hand a PLUTO5 machine; a null pointer leaves that
// input unwired (open switches, DIL banks and key settings at 0, no sound).
struct Pluto5Options {
    const uint8_t* switchMatrix = nullptr; // switches 0-127
    const uint8_t* dipBank1 = nullptr;
    const uint8_t* dipBank2 = nullptr;
    const uint8_t* keySetting12 = nullptr;
    const uint8_t* keySetting13 = nullptr;
    Sample* sound = nullptr; // the machine's sample engine; the DMA samples play on it
    // The Calypso set's video ROMs; with none the board has no card.
    std::vector<std::string> videoRoms;
};

// The PLUTO5 machine as the loader builds it: the board's inputs wired and its step, picture,
// touches, coins, reels, meters and RAM given to the host. The card's picture is copied into a
// buffer of this machine's own, opaque, only when the card drew a new one.
BoardWiring configurePluto5(TPluto5& driver, const Pluto5Options& options);
// "t=... PC=... FPGA ... card ... vsyncs ... DUART ...": the board's debug status line.
std::string pluto5StatusLine(const TPluto5& driver);
