#pragma once
// The GUAB machine: a 68000 video board at 8 MHz with 128 KiB of program ROM, three RAM areas,
// four 8255 ports (switches, 48 lamps, the tone chip and floppy control), a 6840 timer, two 6850
// serial ports (one to the datapak), a TMS34061 with an EF9369 16-colour palette, an SN76496 at
// 2 MHz and a WD1773 reading a 720 KiB disk image. configureGuab builds it the way the loader
// does.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "devices/acia6850.h"
#include "devices/datapak.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/meters.h"
#include "devices/ppi8255.h"
#include "devices/ptm6840.h"
#include "drivers/m68kwiredbus.h"
#include "sound/core/corestream.h"
#include "sound/core/z20sn76496.h"
#include "video/tms34061.h"
#include "video/wd1773.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGUAB;

// The EF9369 palette: sixteen entries of three 4-bit components and a marker bit, written a
// nibble pair at a time through an auto-incrementing address (two addresses per entry).
struct Ef9369 {
    std::array<uint8_t, 16> ca{}; // red
    std::array<uint8_t, 16> cb{}; // green
    std::array<uint8_t, 16> cc{}; // blue
    std::array<uint8_t, 16> m{};  // marker bit, stored only
    ZSTATE_RANGE(0, 31) uint8_t address = 0;

    void writeData(uint8_t value);
    uint8_t readData() const;
    // Entry i as opaque ARGB, each component widened from four bits.
    uint32_t argb(int i) const;
};

class GUAB_CPU final : public M68kWiredBus<TGUAB> {
public:
    uint8_t busReadProgram8(uint32_t address, uint32_t cs) override;
    // Stored bytes only: the debugger and the disassembler never move a device.
    uint8_t peek8(uint32_t address) override;
};

class TGUAB final : public TSystem {
public:
    static constexpr int32_t kClock = 8000000;
    static constexpr uint32_t kRomSize = 0x20000;
    static constexpr uint32_t kRam0Size = 0x1000;
    static constexpr uint32_t kRam1Size = 0x10000;
    static constexpr uint32_t kRam2Size = 0x20000;
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 256;
    static constexpr int kLampCount = 48;
    static constexpr uint64_t kDiskSize = 737280;    // 18 x 80 x 2 x 256
    static constexpr uint64_t kDiskLimit = 4u << 20; // larger files are no floppy image
    static constexpr int32_t kSoundBusy = 128;       // cycles the tone chip takes a byte
    static constexpr int32_t kPtmDivide = 8;         // CPU cycles per timer clock
    static constexpr int32_t kDatapakGap = 200000;   // cycles between two messages
    static constexpr int32_t kAciaDivBase = 416;     // CPU cycles per serial clock
    static constexpr uint64_t kFrameClocks = 131072; // video clocks per frame, 256 lines of 512
    static constexpr int32_t kSnRate = 0x8000;       // tone reloads for 8 MHz clocks of a 2 MHz chip
    static constexpr int kRenderChunk = 4096;
    static constexpr uint32_t kStoppedCycles = 20;

    TGUAB(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TGUAB() override;

    void run() override;
    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // The game's ROM files as byte lanes; returns the loader's lines.
    std::vector<std::string> loadRoms(const std::vector<std::string>& files);
    // Places images as the ROM files would be (a missing file as an empty image).
    void placeRomImages(const std::vector<std::vector<uint8_t>>& images);
    // Reads the disk image into the floppy controller; true when it has the format's size. line
    // receives the loader's line. A file above kDiskLimit is refused and the drive left as it was.
    bool loadDisk(const std::string& path, std::string& line);

    uint8_t read8(uint32_t address);
    uint16_t read16(uint32_t address);
    void write8(uint32_t address, uint8_t value);
    void write16(uint32_t address, uint16_t value);
    // The board's bus answers the low word of a long read first and takes a long write's high
    // word first.
    uint32_t read32(uint32_t address);
    void write32(uint32_t address, uint32_t value);
    // Stored bytes only (no device moved).
    uint8_t peek(uint32_t address) const;
    // The ROM halves and the three memories; -1 anywhere else.
    int memoryByte(uint32_t address) const;

    int32_t step();
    void renderSound(int16_t* out, int count);
    // Paints `frame` from the video memory and palette as they are now (black with the display
    // bit off).
    void paintFrame();
    // The picture with the display bit's state, rendered at the last frame boundary.
    const uint32_t* picture(int& width, int& height) const;

    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();

    GUAB_CPU board;
    ZSTATE_CONSTANT std::array<uint8_t, kRomSize> rom{};
    std::array<uint8_t, kRam0Size> ram0{};
    std::array<uint8_t, kRam1Size> ram1{};
    std::array<uint8_t, kRam2Size> ram2{};
    std::array<Z20Ppi8255, 4> ppi{};
    Z20Ptm6840 ptm;
    Z20Acia6850 acia1;
    Z20Acia6850 acia2;
    Z20Datapak datapak;
    Ef9369 ef;
    Tms34061 tms;
    Wd1773 fdc;
    Z20SN76496 sn;
    Z20CoreStream snOut;
    Z20Lamps lamps;
    Z20Meters meterBank;
    meters meter;
    latchWithChangeMask triac;
    led seg7;
    uint8_t soundBuffer = 0;
    bool soundLatch = false;
    int32_t snBusy = 0;
    ZSTATE_RANGE(0, 7) int32_t ptmAcc = 0;
    uint64_t cycles64 = 0;
    uint64_t pixPrev = 0;
    int32_t protocol = 0;
    // Painted again from the video memory after a load.
    ZSTATE_NOT_SAVED std::vector<uint32_t> frame;
    uint32_t frames = 0, unmappedReads = 0, unmappedWrites = 0, lastUnR = 0, lastUnW = 0, sndWrites = 0,
             watchdogWrites = 0;

private:
    ZSTATE_VISITOR(TGUAB);
    uint8_t portRead(uint32_t address);
    void portWrite(uint32_t address, uint8_t value);
    void soundControl(uint8_t value);
    uint8_t fdcRead(int reg);
    void fdcWrite(int reg, uint8_t value);
    int tmsAccess(uint32_t address, bool word, bool write, uint16_t value);
    void datapakReply(uint8_t byte);
    void video(uint64_t before);
    void renderFrame();
    uint8_t unmappedRead(uint32_t address);
    void unmappedWrite(uint32_t address);

    ZSTATE_NOT_SAVED std::vector<int32_t> mixScratch;
};

struct GuabOptions {
    uint8_t* switchMatrix = nullptr;
    int32_t protocol = 0;
    int32_t outputRate = 64000;
    bool print = true;
};

// Builds the machine around the driver in the loader's order, up to but not including
// load_intelhex, the disk, the NVRAM and hard_reset.
BoardWiring configureGuab(TGUAB& driver, const GuabOptions& options);
