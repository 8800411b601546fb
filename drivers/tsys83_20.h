#pragma once
// The SYS83 platform: a 1 MHz 6800 with 2 KiB of RAM, up to 48 KiB of ROM at 0x4000-0xFFFF, a PTM
// (the IRQ, the speaker and the ACIA's baud clock), an AY-3-8910 reading the DIP banks, an ACIA to
// the datapak, and a data latch feeding two channels of addressable latches. TSYS83_20 owns the
// board and every device by value; configureSys83 builds the whole machine as the loader does.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/acia6850.h"
#include "devices/alpha.h"
#include "devices/datapak.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/ptm6840.h"
#include "devices/reels.h"
#include "drivers/bfm6800face.h"
#include "sound/core/corestream.h"
#include "sound/core/z20ay8913.h"

class Sample;
class TSYS83_20;
class Z20SoundManager;
struct Z20CabinetEffects;

class SYS83_20 final : public Bfm6800Cpu<TSYS83_20> {};

class TSYS83_20 final : public Bfm6800System<TSYS83_20> {
public:
    static constexpr int32_t kClock = 1000000;
    static constexpr int32_t kNmiPeriod = 10000;
    static constexpr int32_t kAlphaBusy = 150;
    static constexpr int32_t kWatchdog = 20000;
    static constexpr int32_t kDatapakGap = 25000;
    static constexpr int32_t kPtmRate = 1720000;
    static constexpr int32_t kReelTick = 5000;
    static constexpr int kLampCount = 138;
    static constexpr int kRamSize = 0x800;
    static constexpr int kRenderMax = 4096;

    TSYS83_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSYS83_20() override;

    void hard_reset() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    void clearNvram() override;

    uint8_t readMemory(uint16_t address);
    void writeMemory(uint16_t address, uint8_t value);
    int32_t step();
    void resetBoard();
    void resetSoundClock();
    // The host's sound pull: the AY and speaker streams mixed and clamped to 16 bits, all of
    // count filled.
    void renderSound(int16_t* out, int count);
    void datapakSend(uint8_t byte);
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    // Turns the loaded range of the image into the processor's view through the board's wiring.
    void rewireRom();

    static uint8_t digitPattern(int value);

    SYS83_20 board;
    // The machine's sampled-sound engine, bound by the loader (null: none).
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
    Z20AstraAlpha alpha;
    Z20Reels reels;
    Z20Meters meterBank;
    Z20Lamps lamps;
    Z20Led leds;
    Z20Triacs triacBank;
    Z20Ay8913 ay;
    Z20Ptm6840 ptm;
    Z20Acia6850 acia;
    Z20Datapak datapak;
    Z20CoreStream ayStream, ptmStream;
    meters meter;
    latchWithChangeMask triac;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    ZSTATE_CONSTANT std::array<uint8_t, 0x10000> rom{};
    std::array<uint8_t, kRamSize> ram{};
    uint32_t romLoaded = 0;

    uint8_t dataLatch = 0, addrA = 0, maskA = 0xFE, bitA = 0, addrB = 0, maskB = 0xFE, bitB = 0;
    std::array<uint8_t, 13> lampLatch{};
    uint8_t lamp2400 = 0, latchB = 0, latchE = 0, triacHi = 0, triacLo = 0;
    uint16_t triacWord = 0;
    uint32_t meterWord = 0;
    int32_t busyTimer = 0, resetTimer = 0;
    bool resetReq = false;
    int32_t stepCount = 0, nmiAcc = 0, reelAcc = 0;
    uint64_t cycles64 = 0;
    uint16_t sndLast = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0, alphaBytes = 0, ayWrites = 0;
    uint32_t timerResets = 0, ptmIrqs = 0, toneEdges = 0;

    // Cabinet inputs.
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    uint8_t dip1 = 0, dip2 = 0;

private:
    uint8_t statusByte83() const;
    uint8_t ayRead();
    void ayWrite(uint16_t address, uint8_t value);
    void ioWrite(uint16_t address);
    void writeDigits(int first);
    void lampPair(int n, int firstLamp);
    void lampSingle(int n, int firstLamp);
    void updateTriacs();
    void driveMeters(uint32_t lines);
    void aciaClock();
};

struct Sys83Options {
    std::vector<Z20LayoutReel> reels; // up to four; empty: no layout
    std::vector<int32_t> reelPositions;
    uint8_t* switchMatrix = nullptr;
    const uint8_t* dips = nullptr; // DIP banks 1 and 2
    Z20CabinetEffects* effects = nullptr;
    Z20SoundManager* soundManager = nullptr;
    int32_t outputRate = 64000;
    std::vector<std::string> roms;
    std::vector<std::vector<uint8_t>> romImages;
};

// Builds the machine in the loader's order, loads the ROMs (images first, else the files) and
// resets it.
BoardWiring configureSys83(TSYS83_20& driver, const Sys83Options& options);
