#pragma once
// The ASTRASYSA1 machine: a 68340 at 8.389 MHz with up to 8 MB of program ROM on chip select 0,
// 64 KB of RAM on chip select 1, an FPGA on chip select 2 (switches and senses, eight output
// latches, multiplexed lamps and LEDs, coin routing, the display lines and the ADPCM data port)
// and a YMZ280B on chip select 3. Port A carries a 512-byte two-wire EEPROM and the ADPCM rate,
// port B bit 0 resets the machine. The driver `TSYSA1` holds the devices and the board `SYSA1`.
#include "base/boardwiring.h"
#include "base/machineenv.h"
#include "base/tsystem.h"
#include "cpu/mc68340.h"
#include "devices/alpha.h"
#include "devices/datapak.h"
#include "devices/hoppers.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/reels.h"
#include "devices/sec.h"
#include "devices/z20i2c.h"
#include "drivers/astradotalpha.h"
#include "sound/core/blipbuffer.h"
#include "sound/core/okiadpcm.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TSYSA1;

// The OKI ADPCM differences by step and nibble, built from the step sizes.
using OkiAdpcmTable = std::array<std::array<int16_t, 16>, 49>;
constexpr OkiAdpcmTable buildOkiAdpcmTable()
{
    OkiAdpcmTable t{};
    for (int s = 0; s < 49; ++s) {
        const int q = kOkiAdpcmSteps[static_cast<size_t>(s)];
        for (int n = 0; n < 16; ++n) {
            const int m = q / 8 + ((n & 1) ? q / 4 : 0) + ((n & 2) ? q / 2 : 0) + ((n & 4) ? q : 0);
            t[static_cast<size_t>(s)][static_cast<size_t>(n)] = static_cast<int16_t>((n & 8) ? -m : m);
        }
    }
    return t;
}
inline constexpr OkiAdpcmTable kOkiAdpcmTable = buildOkiAdpcmTable();

class SYSA1 final : public mc68340, public MachineEnv {
public:
    static constexpr uint32_t kRomSize = 0x800000;
    static constexpr uint32_t kRamSize = 0x10000;

    explicit SYSA1(TSYSA1* driver, const MachineGlobals& table);

    uint32_t execute() override;
    void onResetInstruction() override;

    uint8_t busReadProgram8(uint32_t a, uint32_t cs) override;
    uint16_t busReadProgram16(uint32_t a, uint32_t cs) override;
    uint32_t busReadProgram32(uint32_t a, uint32_t cs) override;
    uint16_t busReadOpcode16(uint32_t a, uint32_t cs) override;
    void busWrite8(uint32_t a, uint8_t v, uint32_t cs) override;
    void busWrite16(uint32_t a, uint16_t v, uint32_t cs) override;
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override;
    uint8_t busReadData8(uint32_t a, uint32_t cs) override;
    uint16_t busReadData16(uint32_t a, uint32_t cs) override;
    uint32_t busReadData32(uint32_t a, uint32_t cs) override;
    // What a data read would return, leaving the FPGA and the sound chip as they are.
    uint8_t peek8(uint32_t address) override;

    void dmaChannelStarted(int channel, uint32_t source, uint32_t count, uint32_t destination) override;
    int dmaRequestPending(int channel) override;
    int dmaCyclesToRequest(int channel) override;
    void dmaChannelStopped(int channel) override;

    // The FPGA by its offset from chip select 2, by access size.
    uint8_t fpgaRead8(uint32_t offset);
    uint16_t fpgaRead16(uint32_t offset);
    uint32_t fpgaRead32(uint32_t offset);
    void fpgaWrite8(uint32_t offset, uint8_t value);
    void fpgaWrite16(uint32_t offset, uint16_t value);
    void fpgaWrite32(uint32_t offset, uint32_t value);
    // The register code of an FPGA offset for a read or a write; -1 when the index is unmapped.
    int fpgaCode(uint32_t offset, bool write) const;
    // Input group 0-7 as the FPGA sees it (before any complement); 0 from 8 on.
    uint8_t inputGroup(int group) const;

    ZSTATE_WIRED TSYSA1* sys = nullptr;
    // The game's program: a checksum in the constants pass, never saved.
    ZSTATE_CONSTANT std::vector<uint8_t> rom = std::vector<uint8_t>(kRomSize, 0);
    std::vector<uint8_t> ram = std::vector<uint8_t>(kRamSize, 0);
    uint8_t paOut = 0, paIn = 0xFB, pbLatch = 0, pbIn = 1;

private:
    uint8_t coinRouteRead(bool peek);
    void writeLatch(int latch, uint8_t value);
    void applyLatch(int latch, uint8_t value);
    void lampsFromBits(int first, uint8_t value);
    void muxWrite(uint32_t offset, uint16_t value);
    void muxLamps8(int base, uint8_t phase1, uint8_t phase2);
    void muxLed(int digit, uint8_t phase1, uint8_t phase2);
    void displayLines(uint8_t value);
    void unmappedRead(int code);
    void unmappedWrite(int code, uint8_t value, bool log);
    uint32_t pc() const { return m68k_cpu.ppc; }
    uint32_t dataRead(uint32_t a, uint32_t cs, int size);
    void dataWrite(uint32_t a, uint32_t cs, int size, uint32_t v);
    static uint8_t portAPins(void* ctx);
    static void portAWrite(void* ctx, uint8_t pins);
    static uint8_t portBPins(void* ctx);
    static void portBWrite(void* ctx, uint8_t pins);
};

class TSYSA1 final : public TSystem, public MachineEnv {
public:
    static constexpr int32_t kClock = 8389000;
    static constexpr int32_t kMeterCycles = 20000;
    static constexpr int32_t kHopperCycles = 16515;
    static constexpr int32_t kVolumeCycles = 10000;
    // The YMZ280B's interrupt line: its level and vector on the 68340.
    static constexpr uint32_t kYmzLevel = 6, kYmzVector = 30;
    static constexpr int32_t kDatapakGap = 209725;

    struct TriacBank {
        uint16_t value = 0, on = 0, off = 0, changed = 0;
        uint16_t hold = 0;
        std::array<uint8_t, 16> state{};
        uint8_t anyOn = 0;
        uint8_t counted = 1;
    };
    struct Rng {
        uint32_t seed = 0;
    };
    struct Adpcm {
        int16_t signal = -2;
        ZSTATE_RANGE(0, 48) int32_t step = 0;
    };

    TSYSA1(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
           const MachineGlobals& table);
    ~TSYSA1() override = default;

    void run() override;
    void load_intelhex() override;
    void saveNvram() override {}
    void hard_reset() override;
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override { return board.peek8(address); }
    void pokeByte(uint32_t address, uint8_t value) override { board.write8(address, value); }
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override { board.ram.assign(SYSA1::kRamSize, 0); }

    // The game's reels: one entry each (present, opto type, steps, stops, f20, f88, invert, kind),
    // at most 10; positions (-1 unset) may be null.
    struct ReelSetup {
        uint8_t present = 0;
        int32_t optoType = 0, steps = 0, stops = 0, f20 = 0, f88 = 0;
        uint8_t invert = 0;
        int32_t kind = 0;
    };
    void configureReels(const ReelSetup* table, int count, const int32_t* positions);
    // Sizes the band-limited buffer for the host's output rate.
    void setSampleRate(int32_t rate);

    // One board step with its device clocking; returns its cycles.
    uint32_t step();
    // The host's step: one board step and the sound frame bookkeeping.
    uint32_t frameStep();
    // Every second call (a fiftieth of a second of machine time) turns the buffer's levels into
    // a chunk of samples at the end of sndOut.
    void endSoundFrame();
    // The host's read of produced samples; the last one repeats when none is left.
    void pullSamples(int16_t* dest, int32_t count);
    // Clocks the devices after an instruction of `cycles`; false when the step must end.
    bool clockDevices(uint32_t cycles);
    // ROM placement of the listed files (one linearly, several as byte pairs split between the
    // halves); returns the highest offset stored plus one.
    uint32_t loadRomFiles(const std::vector<std::string>& files);

    int linkByteOut(uint8_t byte);
    // A byte from the link sent at `baud`: taken only when channel A receives at that rate.
    bool linkByteIn(uint8_t byte, int baud);
    void datapakByte(uint8_t byte);

    SYSA1 board;
    Z20AstraAlpha alpha;
    int32_t alphaRecBright = 0;
    Z20AstraDotAlpha dotAlpha;
    Z20Reels reels;
    Z20Meters meterBank;
    TriacBank triacBank;
    std::array<Z20HopperB, 2> hopper{};
    Z20I2C i2c;
    Rng rng;
    Z20Lamps lamps;
    Z20Led leds;
    Z20Sec sec;
    Z20Datapak datapak;
    std::array<uint8_t, 48> mxBuf{};
    ZSTATE_RANGE(0, 2147483647) int32_t mxPos = 0;
    uint8_t mxDirty = 0;
    std::array<std::array<uint8_t, 48>, 50> mxRing{};
    ZSTATE_RANGE(0, 49) int32_t mxW = 0;
    ZSTATE_RANGE(0, 49) int32_t mxR = 0;
    uint32_t mxRecs = 0, mxOverrun = 0;
    uint8_t meter = 0;
    uint16_t triac = 0;
    int32_t fpgaVariant = 0;
    int32_t muxLamps = 0;
    int32_t hopperSense = 0;
    int32_t idMode = 0, linkId = 0;
    int32_t reelOptoMode = 0;
    int32_t secFitted = 0;
    std::array<uint8_t, 8> outLatch{}, outDone{};
    uint8_t out4 = 0, out5 = 0, lamp192 = 0, out3 = 0;
    uint8_t sndRate = 3;
    uint8_t xcrb = 0;
    std::array<uint8_t, 5> coinRoute{};
    uint8_t routedCoin = 0;
    uint8_t dacData = 0;
    uint8_t sndNibble = 0;
    uint8_t idBit = 8;
    uint8_t xdr = 0xFF;
    uint8_t pwm = 0;
    std::array<uint8_t, 4> muxLo{};
    uint8_t muxHi = 0;
    uint8_t sndPlaying = 0;
    uint8_t dreq0 = 0, dreq1 = 0;
    uint8_t sndByte = 0;
    int32_t strobe = 0;
    ZSTATE_RANGE(-1, 4) int32_t strobeIdx = -1;
    int32_t ledNibble = 0;
    ZSTATE_RANGE(1, 65535) int32_t sndPeriod = 520;
    int32_t reelAcc = 0, meterAcc = 0, hopAcc = 0, sndAcc = 0, dma1Acc = 0, tinAcc = 0;
    std::array<uint8_t, 2> dmaRunning{};
    uint8_t resetRequest = 0;
    uint32_t ymzReads = 0, ymzWrites = 0, unmappedReads = 0, unmappedWrites = 0;
    Adpcm adpcm;
    int32_t volTarget = 0, volume = 0, volTimer = 0;
    int16_t dacLevel = 0;
    uint64_t cycles64 = 0;
    Z20BlipBuffer sndBuf;
    Z20BlipSynth synth;
    int32_t sndFrameCycles = 0, sndTickLeft = 0, sndTicks = 0, sndClock = 0;
    std::vector<int16_t> sndOut;
    uint64_t sndRead = 0;
    int16_t sndLast16 = 0, sndLastSynth = 0;
    uint32_t linkSent = 0, linkTaken = 0, linkRefused = 0;
    uint32_t lampChanges = 0, ledChanges = 0, secChanges = 0, watchdogResets = 0, cpuResets = 0;
    // The link: (link identity + 10, byte, baud); its result is linkByteOut's.
    ZSTATE_NOT_SAVED std::function<int(int, int, int)> linkHook;
    // Each level the voice gives the synthesiser, with the machine cycle it changed at.
    ZSTATE_NOT_SAVED std::function<void(uint64_t, int16_t)> levelHook;
    // Problems met while loading (files that did not open), one line each.
    ZSTATE_NOT_SAVED std::vector<std::string> loadProblems;

private:
    void playNibble();
    void rampVolume(uint32_t cycles);
};

struct Sysa1Options {
    std::function<int(int tag, int fallback)> layoutTag; // empty: no layout
};

// Builds the machine in the loader's order, up to but not including load_intelhex and hard_reset:
// the layout's options, the clock and what the board gives the host. The ring reads return false
// while their ring is empty.
BoardWiring configureSysa1(TSYSA1& driver, const Sysa1Options& options);
// Pops the oldest record of the dot-matrix display's ring; false when it is empty.
bool popDotAlphaRecord(TSYSA1& driver, int32_t& bright, uint8_t* cols96, bool& brightFlag, bool& dataFlag);
// Pops the oldest 48-byte multiplexed-lamp frame; false when the ring is empty.
bool popLampFrame(TSYSA1& driver, uint8_t* frame48);
