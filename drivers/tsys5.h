#pragma once
// The SYS5 machine: a 68000 at 8 MHz with 256 KiB of program ROM, 16 KiB of battery-backed RAM,
// a 16-strobe lamp and LED matrix, eight stepper reels, a serial alphanumeric display, meters on
// a PIA port, a triac word, a 6840 timer, a 6850 to the datapak, a YM2413 or an SAA1099 and a
// uPD7759 speech chip. configureSys5 builds it the way the loader does.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "devices/acia6850.h"
#include "devices/alpha.h"
#include "devices/datapak.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "devices/ptm6840.h"
#include "devices/reels.h"
#include "drivers/m68kwiredbus.h"
#include "sound/core/corestream.h"
#include "sound/core/upd7759.h"
#include "sound/core/z20saa1099.h"
#include "sound/core/z20ym2413.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TSYS5;

class SYS5 final : public M68kWiredBus<TSYS5> {
public:
    static constexpr uint32_t kRomSize = 0x40000;
    static constexpr uint32_t kRamSize = 0x4000;

    uint8_t busReadProgram8(uint32_t address, uint32_t cs) override;
    // ROM, RAM and the two shadow windows only: the debugger and the disassembler move nothing.
    uint8_t peek8(uint32_t address) override;

    ZSTATE_CONSTANT std::array<uint8_t, kRomSize> rom{};
    std::array<uint8_t, kRamSize> ram{};
    std::array<uint8_t, 256> sh4c{}; // what the strobe window at 0x4C000 was last written
    std::array<uint8_t, 32> sh48{};  // what the reel and lamp window at 0x48000 was last written
    // What 0x20000-0x3FFFF read from: a page of the video board's ROM, or null for `rom`. Set
    // again from the page number after a load.
    ZSTATE_NOT_SAVED const uint8_t* bank = nullptr;
};

class TSYS5 : public TSystem {
public:
    static constexpr int32_t kClock = 8000000;
    static constexpr int kLampCount = 296;
    static constexpr int kReels = 8;
    static constexpr int32_t kSoundPeriod = 181; // cycles per sample of the sound chip
    static constexpr int32_t kPtmDivide = 10;
    static constexpr int32_t kMeterTick = 750;
    static constexpr int32_t kMeterTicksPerCount = 25;
    static constexpr int32_t kReelSettle = 5000;
    static constexpr int32_t kDatapakGap = 200000;
    static constexpr int32_t kAciaDivBase = 26;
    static constexpr uint32_t kStoppedCycles = 20;
    static constexpr int kRenderChunk = 4096;

    TSYS5(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSYS5() override;

    void run() override;
    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    // The board's bus, 24-bit addresses.
    virtual void write8(uint32_t address, uint8_t value);
    virtual void write16(uint32_t address, uint16_t value);
    virtual void write32(uint32_t address, uint32_t value);
    virtual uint8_t read8(uint32_t address);
    virtual uint16_t read16(uint32_t address);
    virtual uint32_t read32(uint32_t address);
    // Stored bytes only (no device moved); -1 where nothing is stored.
    int peek(uint32_t address) const;

    // The game's ROM files: one file straight, several as byte lanes in 64 KiB pairs.
    void placeRomImages(const std::vector<std::vector<uint8_t>>& images);
    int32_t step();
    // Fills every sample asked for, in chunks of kRenderChunk.
    void renderSound(int16_t* out, int count);

    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    uint8_t dip1 = 0, dip2 = 0;

    SYS5 board;
    Z20AstraAlpha alpha;
    int32_t alphaRecBright = -1;
    Z20Led leds;
    Z20Reels reels;
    Z20Meters meterBank;
    Z20Lamps lamps;
    Z20Triacs triacBank;
    Z20Pia6821 pia;
    Z20Ptm6840 ptm;
    Z20Saa1099 saa;
    Z20Ym2413 ym;
    Z20Acia6850 acia;
    Z20Datapak datapak;
    UPD7759 upd;
    ZSTATE_CONSTANT std::vector<uint8_t> updRom;
    Z20CoreStream ymStream;
    Z20CoreStream saaStream;
    meters meter;
    latchWithChangeMask triac;
    led seg7;
    ZSTATE_WIRED int32_t yamaha = 1;
    ZSTATE_WIRED int32_t coinParallel = 0;
    ZSTATE_WIRED int32_t rotary = 0;
    int32_t protocol = 0;
    int32_t meterAcc = 0, meterDiv = 0;
    uint8_t status = 0;
    uint8_t ca2 = 0;
    int32_t ptmAcc = 0, sndAcc = 0;
    uint16_t ctrl = 0;
    uint8_t inhibits = 0;
    int32_t reelAcc = kReelSettle;
    uint64_t cycles64 = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0, sndWrites = 0, sndCtl = 0, ymWrites = 0, alphaWrites = 0,
             ymChanges = 0, saaChanges = 0;
    uint8_t lastSndCtl = 0;
    uint8_t ymAddr = 0;
    int16_t ymLast = 0;

protected:
    uint8_t unmappedRead(uint32_t address);
    void unmappedWrite(uint32_t address);

private:
    ZSTATE_VISITOR(TSYS5);
    void reelWindowWrite8(uint32_t offset, uint8_t value);
    void reelNibbles(uint16_t word, int firstReel);
    void reelLampGroup(int group, uint8_t value);
    void controlWord(uint16_t value);
    void strobe(int s, int reg, uint8_t value);
    void ledDigit(int digit, uint8_t value);
    void speechWrite(uint32_t address, uint8_t value);
    void soundChipWrite(uint32_t address, uint8_t value);
    void piaWrite(int reg, uint8_t value);
    uint8_t inputByte(uint32_t address);
    void setTriacs(uint16_t word);

    ZSTATE_NOT_SAVED std::vector<int32_t> mixScratch;
};

struct Sys5Options {
    uint8_t* switchMatrix = nullptr;
    uint8_t dip1 = 0, dip2 = 0;
    int32_t soundType = 1; // layout tag 38: 0 the SAA1099, else the YM2413
    int32_t coinInterface = 0;
    int32_t rotary = 0;
    int32_t protocol = 0;
    std::vector<Z20LayoutReel> reels;             // the layout's reel records 0-7
    std::vector<int32_t> reelPositions;           // saved positions, one per record (negative: none)
    std::vector<std::vector<uint8_t>> speechRoms; // in the order they are appended
    int32_t outputRate = 64000;
    bool print = true;
    bool tagLine = true; // the line of the layout's options (SYS5VIDEO has none)
};

// Builds the machine around the driver in the loader's order, up to but not including
// load_intelhex, the NVRAM and hard_reset.
BoardWiring configureSys5(TSYS5& driver, const Sys5Options& options);
