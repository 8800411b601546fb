#pragma once
// The MPU4 video machine: the second-generation MPU4 board (a 6809 at 1.72 MHz with the lamps,
// reels, meters and its own sound) and a video board with a 68000 at 10 MHz that draws a
// character-cell picture through an SCN2674 and plays SAA1099 and sampled sound. The boards talk
// over a pair of 6850 ACIAs clocked by the video board's first PTM. The driver owns both boards
// by value and is owned by the machine host; configureMpu4Vid builds it the way the loader does.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "devices/acia6850.h"
#include "devices/duart68681.h"
#include "devices/pia6821.h"
#include "devices/ptm6840.h"
#include "drivers/mpu4.h"
#include "drivers/mpu4oki.h"
#include "drivers/mpu4viddisplay.h"
#include "drivers/tmpu4.h"
#include "sound/core/blipbuffer.h"
#include "sound/core/z20saa1099.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Z20DebugGate;

// The video board: its 68000 with the ROM, RAM, display, timers, sample controller, DUART and the
// SAA1099 sound path on its bus.
class MPU4VID_68K final : public mc68000 {
public:
    static constexpr uint32_t kRomSize = 0x800000;
    static constexpr uint32_t kRamSize = 0x80000;
    static constexpr uint32_t kWorkRam = 0x00000; // offsets into mem.ram
    static constexpr uint32_t kCharRam = 0x20000;
    static constexpr uint32_t kExtraRam = 0x40000;
    static constexpr int32_t kClock = 10000000;
    static constexpr int32_t kPtm1Clock = 1720000;
    static constexpr int32_t kPtm2Clock = 1000000;
    static constexpr int32_t kSaaPeriod = 226;    // video cycles per SAA1099 sample
    static constexpr int32_t kSoundTick = 100000; // a mix every second tick: 20 ms
    static constexpr int32_t kDuartClock64 = 173; // 64 x 10 MHz / 3.6864 MHz
    static constexpr int32_t kStoppedCycles = 20;

    struct Memory {
        ZSTATE_CONSTANT std::vector<uint8_t> vidrom = std::vector<uint8_t>(kRomSize, 0xFF);
        std::vector<uint8_t> ram = std::vector<uint8_t>(kRamSize, 0);
    };

    MPU4VID_68K();

    uint32_t execute() override;
    uint8_t busReadProgram8(uint32_t address, uint32_t cs) override;
    uint16_t busReadProgram16(uint32_t address, uint32_t cs) override;
    uint32_t busReadProgram32(uint32_t address, uint32_t cs) override;
    uint16_t busReadOpcode16(uint32_t address, uint32_t cs) override { return busReadProgram16(address, cs); }
    void busWrite8(uint32_t address, uint8_t value, uint32_t cs) override;
    void busWrite16(uint32_t address, uint16_t value, uint32_t cs) override;
    void busWrite32(uint32_t address, uint32_t value, uint32_t cs) override;
    uint8_t busReadData8(uint32_t address, uint32_t cs) override;
    uint16_t busReadData16(uint32_t address, uint32_t cs) override;
    uint32_t busReadData32(uint32_t address, uint32_t cs) override;
    // ROM and RAM only, no device touched; -1 elsewhere (the debugger's views).
    int peekMemory(uint32_t address) const;
    uint8_t peek8(uint32_t address) override;

    uint8_t readByte(uint32_t address);
    uint16_t readWord(uint32_t address);
    uint32_t readLong(uint32_t address);
    void writeByte(uint32_t address, uint8_t value);
    void writeWord(uint32_t address, uint16_t value);
    void writeLong(uint32_t address, uint32_t value);

    // The board's power-on state (the driver's hard reset).
    void resetBoard();
    // Sizes the sound path for the host's output rate.
    void setSampleRate(int32_t rate);
    // count samples of the board's sound; past what was produced the last one repeats.
    void pullSamples(int16_t* dest, int32_t count);
    // The SAA1099 sampled over cycles of this step, and the mix every 200,000 cycles with the
    // main board's volume (level x master / 100, of 255).
    void soundStep(int32_t cycles, int32_t volume);

    Memory mem;
    Z20Mpu4VidDisplay display;
    Z20Scn2674 scn;
    ZSTATE_WIRED Z20Acia6850* acia = nullptr;       // the driver's link ACIA
    ZSTATE_WIRED Z20Acia6850* masterAcia = nullptr; // the main board's
    Z20Ptm6840 ptm;
    Z20Ptm6840 ptm2;
    Z20Pia6821 pia;
    Z20OkiCtl oki;
    uint8_t pbIn = 0x10;
    ZSTATE_WIRED int32_t noPcKey = 0; // layout tag 82: port B also carries host key byte 3
    ZSTATE_WIRED const uint8_t* keyByte3 = nullptr;
    Z20Duart68681 duart;
    Z20Saa1099 saa;
    Z20BlipBuffer sndBuf;
    Z20BlipSynth synth;
    int32_t saaAcc = 0;
    int32_t sndFrameCycles = 0;
    int32_t sndTickLeft = kSoundTick;
    int32_t sndTicks = 0;
    std::vector<int16_t> sndOut;
    uint64_t sndRead = 0;
    int16_t sndLast = 0;
    int16_t sndLastSynth = 0;
    ZSTATE_WIRED bool xram = false; // extra RAM fitted at 0x600000 (layout tag 77)
    int32_t waitCycles = 0;
    int32_t refresh = 0;
    ZSTATE_WIRED TSystem* parent = nullptr;
    ZSTATE_NOT_SAVED std::vector<uint32_t> fb; // the last built frame, 0x00RRGGBB
    int32_t fbW = 0, fbH = 0;
    std::array<uint32_t, 8> irqTaken{}, irqRaised{};
    uint32_t frames = 0;

private:
    uint8_t ioRead8(uint32_t address);
    void ioWrite8(uint32_t address, uint8_t value);
    void linkWritten();
    void piaWritten(uint8_t oldCa2, bool shortForm);
    void preparePortB(bool sampleForm);
    int32_t soundRate() const;
    void mix(int32_t volume);
    bool ramFor(uint32_t address, uint32_t& offset) const;
};

namespace mpu4vidtrace {
class ProgramTrace;
}

class TMPU4VID : public TSystem {
public:
    static constexpr int32_t kMainPeriod = 17200;   // 6809 cycles per 10 ms
    static constexpr int32_t kVideoPeriod = 100000; // 68000 cycles per 10 ms
    static constexpr int32_t kMainWeight = 250;     // time units of a main cycle: 100000 / 400
    static constexpr int32_t kVideoWeight = 43;     // 17200 / 400
    static constexpr int32_t kOkiPollSteps = 50;
    static constexpr int32_t kPtmDivide = 10; // video cycles per PTM input clock

    TMPU4VID(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* videoRoms,
             std::vector<std::string> mainRoms);
    ~TMPU4VID() override;

    void run() override;
    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return master.pc; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // One interleave step: at most one instruction of each processor. The main board's cycles,
    // 0 when it did not run.
    int32_t step();
    int32_t videoStep();
    // The video ROM images in list order, as even/odd byte pairs; bytes past 8 MB dropped.
    // Returns the bytes placed.
    uint64_t placeVideoRoms(const std::vector<std::vector<uint8_t>>& images);
    // The last built frame; before the first, 504 x 296 of zeros.
    const uint32_t* frame(int& width, int& height);
    // The link callbacks.
    void mainToVideo(uint8_t byte);
    void videoToMain(uint8_t byte);
    std::string statusLine() const;

    MPU4VID_68K video;
    MPU4_20 master;
    Z20Acia6850 acia1;
    led seg7;
    meters meter;
    latchWithChangeMask triac;
    uint32_t nTx0to1 = 0, nTx1to0 = 0;
    ZSTATE_NOT_SAVED std::vector<std::string> mainRoms;
    int32_t budgetM = 0, budgetV = 0;
    int64_t timeM = 0, timeV = 0;
    int32_t ptmAccum = 0;
    uint8_t ctsFlagV = 0;
    uint32_t stepCount = 0;
    bool frameReady = false;
    ZSTATE_WIRED Z20DebugGate* dbgGate = nullptr;
    ZSTATE_NOT_SAVED std::vector<std::string> messages; // the ROM loader's report
    ZSTATE_NOT_SAVED std::vector<int16_t> mixScratch;
    // The game's video ROM names when the caller keeps no list of its own.
    ZSTATE_NOT_SAVED std::vector<std::string> videoRomNames;
    // The video program's own traces (TAMB_VTRACE, TAMB_VHIST), when either is set.
    ZSTATE_NOT_SAVED std::unique_ptr<mpu4vidtrace::ProgramTrace> programTrace;

private:
    int32_t mainStep();
    void linkFlowControl();
    // The data port's lines as TAMB_DATAPORT_LOG last reported them.
    ZSTATE_NOT_SAVED uint8_t dpTxSeen = 1;
    ZSTATE_NOT_SAVED uint8_t dpRxSeen = 1;
};

struct Mpu4VidOptions {
    Mpu4Options main;                  // the main board's configuration, as for a plain MPU4 game
    int32_t mpu4Type = 0;              // layout tag 40, shown on the tag line
    int32_t xram = 0;                  // layout tag 77
    int32_t paletteType = 0;           // tag 76
    uint32_t videoLevel = 0xFFFFFFFF;  // tag 158
    int32_t noPcKey = 0;               // tag 82
    const uint8_t* keyByte3 = nullptr; // the host's key byte 3
    int32_t voiceMute = 0;             // bit 0 silences the MPU4 board's sound, bit 1 the video board's
    bool printTags = true;
};

// Builds the machine the way the loader does, up to but not including load_intelhex, the NVRAM
// and hard_reset.
BoardWiring configureMpu4Vid(TMPU4VID& driver, const Mpu4VidOptions& options);
// The tag line the loader prints on the standard output.
std::string mpu4VidTagLine(const TMPU4VID& driver, int32_t mpu4Type);
