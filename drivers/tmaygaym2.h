#pragma once
// The MAYGAYM2 machine: a 16 MHz 68306 (a 68000 core with chip selects, DRAM banks, two parallel
// ports and a 68681 DUART on the chip), an I/O PIC16C64 scanning lamps, meters and switches over
// a small parallel bus, a sound PIC16C55 driving an MSM6650 and an M62405P volume, a GD5429 VGA
// controller, twelve data-ROM sockets and a datapak on the DUART's channel A.
// configureMaygayM2 builds it the way the loader does.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/m62405p.h"
#include "devices/meters.h"
#include "drivers/m68kwiredbus.h"
#include "sound/core/corestream.h"
#include "video/gd5429.h"
#include "video/msm6650.h"
#include "video/pic16c.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMAYGAYM2;

// The 68306's system integration registers the board's decode and interrupts read.
struct Mc68306Sim {
    std::array<uint16_t, 8> csHigh{}; // bit 0 write enable, bits 1-15 the base's upper bits
    std::array<uint16_t, 8> csLow{};  // bit 15 read enable, function-code bits, bits 4-7 block code
    std::array<uint16_t, 2> drHigh{};
    std::array<uint16_t, 2> drLow{};
    uint8_t padat = 0, pbdat = 0, paddr = 0, pbddr = 0;
    uint16_t icr = 0;
    uint8_t system = 0; // bits 0-2 the DUART's interrupt level
    uint8_t timerVector = 0, refresh = 0, busTimeout = 0;
};

// Program words are the board's own 16-bit reads, which fetch ROM and RAM words whole.
class M2_CPU final : public M68kWiredBus<TMAYGAYM2> {
public:
    uint8_t busReadProgram8(uint32_t address, uint32_t cs) override;
    uint16_t busReadProgram16(uint32_t address, uint32_t cs) override;
    uint32_t busReadProgram32(uint32_t address, uint32_t cs) override;
    uint16_t busReadOpcode16(uint32_t address, uint32_t cs) override;
    // Stored bytes only: the debugger and the disassembler never move a device.
    uint8_t peek8(uint32_t address) override;
};

class TMAYGAYM2 final : public TSystem {
public:
    static constexpr int32_t kClock = 16000000;
    static constexpr uint32_t kStoppedCycles = 16;
    static constexpr int32_t kIoPicClock = 4000000;    // instruction cycles a second
    static constexpr int32_t kSoundPicClock = 1000000; // instruction cycles a second
    static constexpr uint32_t kRomSize = 0x40000;
    static constexpr uint32_t kRomHalf = 0x20000; // one file of the program pair
    static constexpr uint32_t kSramSize = 0x4000;
    static constexpr uint32_t kDramSize = 0x80000;
    static constexpr uint32_t kDataSize = 0x800000;
    static constexpr uint32_t kDataSocketSpan = 0x100000;
    static constexpr int kLampCount = 256;
    static constexpr int32_t kMeterTick = 120000;
    static constexpr int32_t kDatapakGap = 400000;
    static constexpr int32_t kDuartClock64 = 277; // 1/64 CPU cycles per 3.6864 MHz period
    static constexpr int32_t kPowerOnBaud = 50;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kRenderChunk = 4096;
    // Cycles the VGA beam may fall behind the processor: it is caught up before every access to
    // the controller, so only the end of a frame is seen up to this late.
    static constexpr int32_t kVgaBatch = 256;
    static constexpr uint32_t kInternalBase = 0xFFF000;
    static constexpr size_t kReportOffset = 0xBE;
    static constexpr size_t kReportBytes = 21;

    // What an address decodes to.
    enum class Select : uint8_t { Cs0, Cs1, Cs2, Cs3, Cs4, Cs5, Cs6, Cs7, Dram0, Dram1, Internal, None };

    TMAYGAYM2(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TMAYGAYM2() override;

    void run() override;
    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // The loader's entry points; each prints its lines and returns false when a file is missing
    // or refused.
    bool loadDataRoms(const std::vector<std::string>& files);
    bool loadIoPic(const std::string& path);
    bool loadSoundPic(const std::string& path);
    bool loadSoundRoms(const std::vector<std::string>& files);
    // The program pair, u28 on the even bytes and u27 on the odd ones.
    void loadProgram(const std::vector<std::string>& files);
    // The socket number a data ROM's name carries (1-12), or -1.
    static int dataSocket(std::string_view path);

    Select decode(uint32_t address, uint32_t functionCode, bool write) const
    {
        address &= 0xFFFFFF;
        if (address >= kInternalBase)
            return Select::Internal;
        return decodePages[decodeRow(functionCode, write)][address >> 16];
    }
    // The decode as the chip-select and DRAM registers stand, worked out again after each change.
    void rebuildDecode();
    uint8_t read8(uint32_t address);
    uint16_t read16(uint32_t address);
    void write8(uint32_t address, uint8_t value);
    void write16(uint32_t address, uint16_t value);
    // Two 16-bit accesses: a read takes the word at address + 2 first, a write stores the high
    // word first.
    uint32_t read32(uint32_t address);
    void write32(uint32_t address, uint32_t value);
    // Stored bytes only (no device moved, no flag cleared).
    uint8_t peek(uint32_t address) const;

    int32_t step();
    void renderSound(int16_t* out, int count);
    const uint32_t* picture(int& width, int& height) const;
    // Scans `frame` out of the video memory as it is now.
    void paintFrame();
    // Works out again what a loaded state does not hold: the decode pages and the picture.
    void stateLoaded();
    std::string statusText();

    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();

    M2_CPU board;
    Mc68306Sim sim;
    Z20Duart68681 duart;
    Z20Datapak datapak;
    int32_t protocol = 0;
    uint32_t txA = 0, rxA = 0;
    CirrusGD5429 vga;
    Pic16c64 iopic;
    int64_t picAcc = 0;
    ZSTATE_WIRED bool picLoaded = false;
    std::array<uint8_t, 32> ioOut{};
    uint8_t ioPrevA = 0;
    uint32_t ioWrites = 0, ioReads = 0;
    Pic16c55 sndpic;
    Msm6650 oki;
    M62405p vol;
    int32_t sndOutLevel = 0;
    uint32_t sndVolWrites = 0;
    uint32_t vramByteWrites = 0;
    ZSTATE_RANGE(0, 65535) int32_t vgaPending = 0; // cycles the beam has still to move
    Z20CoreStream sndOut;
    int64_t sndAcc = 0;
    ZSTATE_WIRED bool sndLoaded = false;
    uint8_t sndIn = 0;
    uint8_t sndStatus = 0xFF;
    uint8_t sndReady = 0;
    uint8_t sndPrevC = 0xFF;
    int32_t sndLevel = 0;
    uint32_t sndCmds = 0, sndStatusReads = 0, sndIrqs = 0;
    uint8_t sndFull = 0;
    ZSTATE_CONSTANT std::array<uint8_t, kRomSize> rom{};
    std::array<uint8_t, kSramSize> sram{};
    std::array<uint8_t, kDramSize> dram{};
    ZSTATE_CONSTANT std::vector<uint8_t> data;
    Z20Lamps lamps;
    Z20Meters meterBank;
    int32_t meterAcc = 0;
    std::array<uint16_t, 16> lampCol{};
    uint32_t meterWrites = 0, lampColumns = 0;
    meters meter;
    latchWithChangeMask triac;
    led seg7;
    uint64_t cycles64 = 0;
    uint64_t pixPrev = 0;
    uint32_t frames = 0;
    uint8_t pbPins = 0xFF, paPins = 0xFF;
    bool timerIrqPrev = false;
    uint32_t unmappedReads = 0, unmappedWrites = 0, lastUnR = 0, lastUnW = 0, lastUnRpc = 0, lastUnWpc = 0,
             cs2Reads = 0, cs2Writes = 0, cs3Reads = 0, cs3Writes = 0;
    uint8_t cs2Last = 0;
    // Scanned out again from the video memory after a load.
    ZSTATE_NOT_SAVED std::vector<uint32_t> frame;
    ZSTATE_NOT_SAVED int32_t frameW = kWidth;
    ZSTATE_NOT_SAVED int32_t frameH = kHeight;

private:
    ZSTATE_VISITOR(TMAYGAYM2);
    uint8_t internalRead(uint32_t a);
    void internalWrite(uint32_t a, uint8_t value);
    uint8_t decodedRead(Select s, uint32_t address);
    void decodedWrite(Select s, uint32_t address, uint8_t value);
    uint16_t interruptStatus() const;
    void catchUpVga();
    void runIoPic();
    void runSoundPic();
    void ioPortOut(int which, uint8_t value);
    uint8_t ioPortIn(int port);
    void soundPortOut(int which, uint8_t value);
    uint8_t soundPortIn(int port);
    void soundOutput(int32_t level);
    void interrupts();
    void traceUnmapped(Select s, uint32_t address, bool write, uint8_t value);

    ZSTATE_NOT_SAVED std::vector<int32_t> mixScratch;
    // Rows of the decode by function code (1, 2, 5, 6, any other) and direction; the smallest
    // block is 128 KiB, so 64 KiB pages are exact.
    static size_t decodeRow(uint32_t functionCode, bool write)
    {
        static constexpr uint8_t kRows[8] = {4, 0, 1, 4, 4, 2, 3, 4};
        return size_t{kRows[functionCode & 7]} * 2 + (write ? 1 : 0);
    }
    Select decodeSlow(uint32_t address, uint32_t functionCode, bool write) const;
    ZSTATE_NOT_SAVED std::array<std::array<Select, 256>, 10> decodePages{};
};

struct MaygayM2Options {
    uint8_t* switchMatrix = nullptr;
    int32_t protocol = 0;
    int32_t outputRate = 64000;
};

// Builds the machine around the driver in the loader's order, up to but not including the ROM
// and PIC files, load_intelhex, the NVRAM and hard_reset.
BoardWiring configureMaygayM2(TMAYGAYM2& driver, const MaygayM2Options& options);
