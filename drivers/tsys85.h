#pragma once
// The SYS85 machine: a 6809 at 1 MHz with 8 KiB of battery-backed RAM and 48 KiB of program ROM
// decoded on exact addresses, an AY whose port A drives the payout triacs, an 8279 that scans the
// switches and drives 128 filtered lamps, a serially fed VFD (with a second display model on the
// same lines), reels, meters with a FIRQ, five coin inhibits and the datapak on a 6850.
// configureSys85 builds it the way the loader does.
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
#include "devices/bfmalpha.h"
#include "devices/datapak.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/meters.h"
#include "devices/ppi8255.h"
#include "devices/reels.h"
#include "drivers/bfm6809face.h"
#include "sound/core/corestream.h"
#include "sound/core/z20ay8913.h"

class Sample;
class TSYS85_20;
struct Z20CabinetEffects;

class SYS85_20 final : public Bfm6809Cpu<TSYS85_20> {};

class TSYS85_20 final : public Bfm6809System<TSYS85_20> {
public:
    static constexpr int32_t kClock = 1000000;
    static constexpr int32_t kTimerPeriod = 1024;
    static constexpr int32_t kWatchdog = 10000; // cycles
    static constexpr int32_t kReelTick = 5000;
    static constexpr int32_t kFlashPeriod = 10000;
    static constexpr int32_t kRenderChunk = 4096;
    static constexpr int kRamSize = 0x2000;
    static constexpr int kLampCount = 261;

    TSYS85_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSYS85_20() override;

    void hard_reset() override;
    uint8_t peekByte(uint32_t address) override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    uint8_t readMemory(uint16_t address);
    void writeMemory(uint16_t address, uint8_t value);
    // The 8279's sensor callback: the switch rows, the reel optos and the DIP banks.
    uint8_t sensorRow(int row);
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    int32_t step();
    // Fills out with count samples, in chunks of kRenderChunk.
    void renderSound(int16_t* out, int count);

    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    uint8_t dip1 = 0, dip2 = 0;

    SYS85_20 board;
    // The machine's sampled-sound engine, bound by the loader (null: none).
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
    Z20BfmAlpha alpha;
    Z20AstraAlpha alpha2;
    Z20Reels reels;
    Z20Meters meterBank;
    Z20Lamps lamps;
    Z20Triacs triacBank;
    Z20Ay8913 ay;
    Z20Acia6850 acia;
    Z20I8279 kdc;
    Z20Datapak datapak;
    Z20CoreStream ayStream;
    uint64_t pos = 0;
    meters meter;
    latchWithChangeMask triac;
    int32_t irqOption = 0;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    ZSTATE_CONSTANT std::array<uint8_t, 0x10000> rom{};
    std::array<uint8_t, kRamSize> ram{};
    uint32_t romLoaded = 0;
    int32_t stepCount = 0, irqAcc = 0, watchdog = 0;
    uint8_t irqReq = 0, firqReq = 0, triacEnable = 0, dispLatch = 0, inhibits = 0, irqLatch = 0;
    int32_t reelAcc = 0;
    bool resetReq = false;
    uint64_t cycles64 = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0, irqTaken = 0, firqTaken = 0, watchdogResets = 0,
             lampWrites = 0, kdcReads = 0, ayWrites = 0;

private:
    ZSTATE_VISITOR(TSYS85_20);
    uint8_t unmappedRead(uint16_t address);
    void unmappedWrite(uint16_t address, uint8_t value);
    void setTriacs(uint16_t word);
    void writeDisplayLatch(uint8_t value);
    void kdcCommand(uint8_t value);
    void kdcDisplayLamps(int index);

    uint8_t alphaClock = 0;   // the serial clock as last seen
    uint8_t alphaRunning = 0; // the serial link runs (select high)
    ZSTATE_NOT_SAVED std::vector<int32_t> mixScratch;
};

struct Sys85Options {
    std::function<int(int tag, int fallback)> layoutTag; // empty: no layout
    uint8_t* switchMatrix = nullptr;
    uint8_t dip1 = 0, dip2 = 0;
    std::vector<Z20LayoutReel> reels;   // the layout's reel records 0-9
    std::vector<int32_t> reelPositions; // saved positions, one per record (negative: none)
    int32_t outputRate = 64000;
    Z20CabinetEffects* effects = nullptr;
    bool print = true;
};

// Builds the machine around the driver in the loader's order, up to but not including
// load_intelhex, the NVRAM and hard_reset.
BoardWiring configureSys85(TSYS85_20& driver, const Sys85Options& options);
