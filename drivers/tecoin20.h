#pragma once
// The ELECTROCOIN machine: two Z80 boards, the main board ECOIN20_MAIN (32 KiB program from
// 0x0000, 8 KiB of battery-backed RAM at 0x8000) and the sound board ECOIN20_SND (16 KiB program
// from 0x0000, two registers at 0x4000-0x5FFF chosen by address bit 0, 1 KiB of RAM at 0x6000).
// The sound board runs on the cycles the main board's instructions took (a cycle credit), asking
// the debugger's gate around each instruction of either processor. The boards' UART, PIAs, lamp
// and reel drivers and sound chips are not emulated: the main board's ports read 0xFF (each read
// counted by its low address byte), writes to them are dropped, nothing raises an interrupt, and
// the devices the machine reads keep their power-on state. The SEC meter unit is fitted by the
// layout.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/z80.h"
#include "devices/reels.h"
#include "devices/sec.h"
#include "drivers/leastz80.h"
#include "sound/core/corestream.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Z20DebugGate;
class Z20SoundManager;
struct StatusHooks;

inline constexpr Z80BoardMap kEcoinMainMap{"ECOIN20_MAIN",       "ELECTROCOIN",    4000000, 0x8000,
                                           {{{0x8000, 0x2000}}}, {0x8000, 0x2000}, 0xFFFF};

class ECOIN20_MAIN final : public SYS1Z80 {
public:
    ECOIN20_MAIN();
    int in(uint16_t port) override;

    ZSTATE_RAM("32768,8192") std::array<uint8_t, 0x10000> memory{};
    std::array<uint32_t, 256> reads{}; // port reads by the port's low byte
};

class ECOIN20_SND final : public z80cpu {
public:
    static constexpr uint32_t kRomSize = 0x4000, kRamSize = 0x400;

    ECOIN20_SND() { pollInterrupts = false; } // nothing interrupts the sound processor
    int in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    int read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    int fetchOpcode(uint16_t address) override { return read(address); }
    void writeStack(uint16_t address, uint8_t value) override { write(address, value); }
    void patch(Z80_Regs&) override {}
    void onReti() override {}
    void onRetn() override {}
    bool spare() override { return false; }
    int pendingInterrupt() override { return -1; }

    // What an address decodes to, without side effects: the byte, or -1 where nothing answers.
    int peek(uint32_t address) const;
    // The processor's reset; the registers and RAM keep their contents.
    void resetBoard() { reset(); }

    ZSTATE_CONSTANT std::array<uint8_t, kRomSize> rom{};
    std::array<uint8_t, 2> latch{}; // the two registers
    std::array<uint8_t, kRamSize> ram{};
    ZSTATE_WIRED Z20DebugGate* gate = nullptr;
    uint32_t unmappedReads = 0, unmappedWrites = 0, romWrites = 0;
};

class TECOIN20 final : public TSystem {
public:
    static constexpr int kLamps = 192;
    static constexpr int kReels = 4;
    static constexpr int32_t kClock = 4000000;

    TECOIN20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
             std::vector<std::string>* soundProgramList);

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return main.regs.PC & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    bool loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    bool loadSoundImages(const std::vector<std::vector<uint8_t>>& images);
    // One main instruction and the sound board's instructions its cycles pay for; asks the gate
    // (when one is set) around each.
    int32_t step();
    // The sound board's disassembly: 8 bytes through its bus read.
    int disassembleSound(uint32_t address, char* text, int size);
    // The SEC unit fitted and switched on, with the machine's counters, names and hooks.
    void fitSec(int32_t* counters, uint8_t* texts, StatusHooks* hooks);
    double seconds() const { return static_cast<double>(cycles64) / kClock; }
    uint8_t* nvram() { return main.memory.data() + kEcoinMainMap.nvram.base; }

    ECOIN20_MAIN main;
    ECOIN20_SND snd;
    int64_t credit = 0; // sound board cycles owed
    uint64_t cycles64 = 0;
    Z20Reels reels;
    std::array<Z20CoreStream, 2> streams;
    std::array<uint8_t, kLamps> lampLevels{};
    std::array<uint8_t, 40> legacyDisplay{};
    std::array<uint8_t, 2> outputBits{};
    uint16_t auxPort = 0;
    std::array<uint16_t, 4> leds{};
    uint8_t uartMode = 0, uartCommand = 0, uartStatus = 0;
    uint32_t uartSent = 0, uartTaken = 0;
    uint32_t lampWrites = 0, reelWrites = 0;
    std::array<uint32_t, 2> chipWrites{};
    uint8_t latch8 = 0, latch10 = 0;
    Z20Sec sec;
    ZSTATE_WIRED bool secFitted = false;
    ZSTATE_WIRED int32_t protocol = 0;
    // The layout's dedicated copies of header tags 102, 132, 141, 133 and 142.
    ZSTATE_WIRED int32_t tag102 = 0, tag132 = 255, tag141 = 255, tag133 = 255, tag142 = 255;
    ZSTATE_WIRED std::vector<std::string>* soundList = nullptr;
    ZSTATE_WIRED Z20SoundManager* soundManager = nullptr;
    ZSTATE_NOT_SAVED std::string romError;
    ZSTATE_NOT_SAVED uint32_t romBytes = 0, soundBytes = 0;
};

// The line of the diagnostic log, built whole: " | reads" lists every input read counter that is
// not 0 and " | lamps on:" every lamp lit, however long that makes it.
std::string ecoinStatusLine(const TECOIN20& d);

struct EcoinOptions {
    int32_t protocol = 0;
    bool layoutRead = false;
    int32_t tag30 = 0;
    int32_t tag102 = 0, tag132 = 255, tag141 = 255, tag133 = 255, tag142 = 255;
    int32_t* secCounters = nullptr;
    uint8_t* secTexts = nullptr;
    StatusHooks* statusHooks = nullptr;
    Z20SoundManager* soundManager = nullptr;
};

// The machine as the loader builds it, up to but not including load_intelhex and hard_reset.
BoardWiring configureEcoin(TECOIN20& driver, const EcoinOptions& options);
