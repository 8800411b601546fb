#pragma once
// The first-generation spACE platform: a 2 MHz HD6303 that uses its own ports, timer and serial
// port, two AY-3-8910 chips on port 5 and 6, serial input and output chains, a strobed lamp
// matrix, one input PIA and a four-reel controller commanded by nibbles at 0x30. TSPACE owns the
// SPACE board by value; configureSpace builds the whole machine as the loader does.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mc6800.h"
#include "devices/firstgen.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "sound/core/ay8910.h"

// The behaviour switches of the board. Each is read from the environment once per process
// (spaceProcessSwitches); a board copies them at construction so that a test can set its own.
struct SpaceSwitches {
    int32_t framePeriod = 20000;
    int32_t nmiPeriod = 3000;
    bool noNmi = false;
    bool noReels = false;
    bool reelClocked = false; // clocked reply mode of the reel port
    int32_t reel30 = -1;      // fixed value of every reel-port read; -1 none
    int32_t force76 = -1;
    bool forceP67 = false;
    bool forceGate = false;
    bool forceAd = false;
    bool forceAa = false;
    bool piaLamp = false; // a PIA write that changes port B's output also strobes lamps 0-7
    bool oldSeg = false;  // lamp port writes also drive LED digits 6, 5 and 4

    bool anyForcing() const { return force76 >= 0 || forceP67 || forceGate || forceAd || forceAa; }
};
const SpaceSwitches& spaceProcessSwitches();

// Which groups of diagnostic probes are on; read once per process.
struct SpaceProbeGroups {
    bool step = false, after = false, read = false, write = false;
};
SpaceProbeGroups spaceProbeGroups();

class SPACE final : public mc6800 {
public:
    static constexpr int32_t kClock = 2000000;
    static constexpr int32_t kWatchdogPulse = 100000;
    static constexpr int32_t kSciByteTime = 2000;
    static constexpr int kMeterTickSteps = 2000;
    static constexpr int kDecaySteps = 1000;
    static constexpr uint16_t kFrameVector = 0xFFEA, kSciVector = 0xFFF0, kNmiVector = 0xFFFC;
    static constexpr uint16_t kGate = 0x0069;     // RAM byte whose rising edge arms a reel message
    static constexpr uint16_t kReplyClock = 0x67; // RAM byte whose bit 6 clocks the reply nibbles

    SPACE();
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    int32_t step();
    void hardReset();
    // The debugger's and the host's look at the map: the memory array, without side effects.
    uint8_t peek(uint32_t address) const { return address > 0xFFFF ? 0xFF : memory[address]; }
    void poke(uint32_t address, uint8_t value)
    {
        if (address <= 0xFFFF)
            memory[address] = value;
    }
    // One instruction's text into text (size bytes); returns its length.
    int disassembleInto(uint32_t address, char* text, int size);

    // Reel controller.
    void reelNibbleIn(uint8_t v);
    uint8_t reelReplyRead();
    void reelCommand();
    bool reelMotion(int32_t cycles);
    void reelStep(int reel, int pattern);
    bool reelsEnabled() const { return !sw.noReels; }
    void reelReset();

    ZSTATE_NOT_SAVED SpaceSwitches sw = spaceProcessSwitches();
    // Copied here so that a probe that is off costs one test of a board field.
    ZSTATE_NOT_SAVED SpaceProbeGroups probes = spaceProbeGroups();

    Z20Pia6821 pia;
    Ay8910 ay1, ay2;
    ::led led;
    ::reels reels;
    ::meters meters;
    ::lamps lamps;
    uint16_t triacValue = 0, triacChanged = 0;
    int32_t stepCount = 0;
    uint32_t cycleTotal = 0;
    int32_t nmiAcc = 0;
    int32_t watchdog = 0;
    int32_t frameAcc = 0;
    int32_t frameFlag = 0;
    uint16_t inA = 0, inB = 0;
    uint8_t inC = 0;
    uint16_t outA = 0, outB = 0;
    Z20Meters z20meters;
    int32_t meterSteps = 0;

    // Reel controller, message part.
    uint8_t nibbleCount = 0;
    std::array<uint8_t, 20> message{};
    std::array<uint8_t, 15> reply{};
    uint8_t inIndex = 0;
    uint8_t bytesLeft = 0;
    uint8_t replyIndex = 0;
    uint8_t replyNibbles = 0;
    uint8_t replyPhase = 0;
    uint8_t sum = 0;
    uint8_t armed = 0;
    uint8_t lastGate = 0;

    uint8_t port6Latch = 0; // the AY data bus
    uint8_t column = 0;     // lamp strobe column

    // Reel controller, motor part.
    std::array<int32_t, 4> stepsLeft{};
    std::array<int32_t, 4> direction{};
    std::array<int32_t, 4> stepTimer{};
    std::array<int32_t, 4> driveMode{};
    std::array<int32_t, 4> ramp{};
    std::array<int32_t, 4> stepSize{};
    std::array<int32_t, 4> stopPhase{};
    std::array<int32_t, 4> stops{};
    std::array<int32_t, 4> position{};
    uint8_t moving = 0;

    // Counts of complete reel messages by command, all and with a matching checksum.
    std::array<int32_t, 16> reelMessages{};
    std::array<int32_t, 16> reelMatched{};

    ZSTATE_RAM("0,8192") std::array<uint8_t, 0x10000> memory{};
    // The driver that steps the board: either spACE driver.
    ZSTATE_WIRED TSystem* parent = nullptr;

    // Cabinet inputs the board reads: switch matrix bytes 0-4 and the two DIP banks.
    std::array<uint8_t, 8> ownMatrix{};
    ZSTATE_WIRED const uint8_t* matrix = ownMatrix.data();
    std::array<uint8_t, 2> ownDips{};
    ZSTATE_WIRED const uint8_t* dips = ownDips.data(); // banks 1 and 2

    // Frame and NMI interrupts taken (tests and diagnostics).
    uint32_t frameIrqs = 0;
    uint32_t nmis = 0;
    uint32_t sciIrqs = 0;

    // The last note on the bus for a debugging eye: a register read or written, or a write
    // outside RAM. Kept raw; the text is made only when asked for.
    enum class Note : uint8_t { None, WroteRegister, WroteOutside, ReadRegister };
    Note note = Note::None;
    uint16_t noteAddress = 0;
    uint8_t noteValue = 0;
    std::string lastNote() const;
    // The name of on-chip register 0x00-0x27; empty beyond.
    static std::string_view registerName(uint16_t address);

private:
    uint8_t readPort6();
    void writePort5(uint8_t value);
    void loadPulse();
    void shiftPulse();
    void runForcing();
    void afterInstruction(int32_t c);
    void watchRead(uint16_t address, uint8_t value);
    void watchWrite(uint16_t address, uint8_t value);
    void writeRam(uint16_t address, uint8_t value);
};

class TSPACE final : public TSystem {
public:
    TSPACE(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSPACE() override;

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // Places the images as load_intelhex places the files: packed to the top, the last listed
    // lowest. Returns the bytes placed.
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    // The game's own RAM file: its folder's "game.ram".
    std::string ramFileName() const;
    // The reset the host runs before hard_reset.
    void resetHook();

    static constexpr int kRamFileSize = 0x2000;
    static constexpr uint16_t kDefaultVfdBuffer = 0x04AA;
    static constexpr uint16_t kDotBuffer = 0x1F00;

    SPACE board;
};

// Reads the alphanumeric display's RAM address from text in hexadecimal; text that is not
// hexadecimal or lies outside 0-0xFFF0 gives the default, and `fellBack` says so.
uint16_t spaceVfdBuffer(const std::optional<std::string>& text, bool* fellBack = nullptr);

struct SpaceOptions {
    const uint8_t* switchMatrix = nullptr;       // bytes 0-4
    const uint8_t* dips = nullptr;               // DIP banks 1 and 2
    std::vector<std::vector<uint8_t>> romImages; // already read; empty: load_intelhex reads ROMList
    std::optional<std::string> vfdBuffer;        // "SPACE_VFDBUF"; unset: the process's value
    bool vfdBufferGiven = false;
    // False: the caller loads the ROMs and resets the machine itself (the game loader does).
    bool loadNow = true;
};

BoardWiring configureSpace(TSPACE& driver, const SpaceOptions& options);
// The alphanumeric display (16 characters from RAM at vfd) and the dot-matrix rows of a SPACE
// board, as either spACE driver shows them.
void wireSpaceDisplays(BoardWiring& w, SPACE& board, uint16_t vfd);
