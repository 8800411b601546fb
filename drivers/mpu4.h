#pragma once
// The second-generation MPU4 processor board: a 6809 at 1.72 MHz with banked program ROM, two
// 6840 PTMs, seven 6821 PIAs, a 68681 DUART, an AY-3-8910 or YM2413 and the OKI phrase player,
// with the cabinet devices behind them. Owned by value by its machine driver (or by the video and
// plasma drivers), which wires it once, loads the ROM, sets the configuration and resets it.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu/mc6809.h"
#include "devices/acia6850.h"
#include "devices/alpha.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/hoppers.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "devices/ptm6840.h"
#include "devices/reels.h"
#include "devices/scc8530.h"
#include "drivers/mpu4oki.h"
#include "sound/core/blipbuffer.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"
#include "sound/core/z20ay8913.h"
#include "sound/core/z20ym2413.h"

// Expansion board on the MPU4 bus (video and Dealem cabinets). It sees every access above RAM
// before the board decodes it.
class ZSTATE_FACE MPU4BusExt {
public:
    virtual ~MPU4BusExt() = default;
    // A byte, or a negative number when the expansion does not decode the address.
    virtual int32_t read(uint16_t address) = 0;
    // True when the expansion took the write.
    virtual bool write(uint16_t address, uint8_t value) = 0;
    // As read, without side effects.
    virtual int32_t peek(uint16_t address) = 0;
};

class TSystem;
struct Z20CoinMech;

// Switch patterns of coins 0-22 on the coin mechanism's switch byte.
inline constexpr std::array<uint8_t, 23> kMpu4CoinPatterns = {
    8, 28, 11, 14, 13, 26, 31, 16, 56, 208, 176, 88, 248, 88, 248, 1, 2, 4, 8, 16, 32, 64, 128};

// Lamp and switch strobe of the board.
struct Z20LampStrobe {
    uint8_t bits = 0; // bit 0 IC7 CA2, bit 1 IC4 CA2, bit 2 IC8 CA2
    uint8_t enable = 0;
    int32_t countdown = 0;
    int32_t timeout = 12865;
    uint8_t f8 = 0;
};

// Bit collector of the serial OKI interface.
struct Z20SerialCollector {
    int32_t line = 0;
    int32_t count = 0;
    uint8_t shift = 0;
    uint8_t byte = 0;
    uint8_t ready = 0;
    uint8_t f12 = 1;
};

// Bit-level 1200-baud serial line between the board and the datapak.
struct Z20DataPort {
    uint8_t parityRx = 0;
    uint8_t rxState = 0; // 0 start, 1 data, 2 parity, 3 stop
    uint8_t rxByte = 0;
    uint8_t rxLine = 1;
    int32_t bitTime = 1420;
    uint8_t rxBits = 0;
    uint8_t rxStop = 0;
    uint8_t txByte = 0;
    uint8_t parity = 0;
    int32_t txState = 10; // 0-7 data bit, 8 parity, 9 stop, 10 idle, 11 start
    uint8_t txLine = 1;
    int32_t rxTimer = 0;
    int32_t txTimer = 0;

    // Advances both directions; a byte received from the board, or -1.
    int32_t tick(int32_t cycles);
    // Queues a byte towards the board; false (dropped) while a byte is still being sent.
    bool send(uint8_t byte);
};

// Cabinet inputs the board reads: the host's switch matrix and DIP bytes. The board keeps its own
// until the driver points it at the machine's.
struct Mpu4Inputs {
    std::array<uint8_t, 32> switches{};
    std::array<uint8_t, 6> dips{};
};

// The sound frames' diagnostics (TAMB_SNDFRAMELOG), counted per board.
struct Mpu4FrameStats {
    long frames = 0, shortReads = 0, dropped = 0, edgeEnergy = 0, emptyPulls = 0;
    long long levelLost = 0;
    int worst = 0;
};

class MPU4_20 final : public Z20M6809 {
public:
    static constexpr int32_t kClock = 1720000;
    static constexpr uint32_t kMemorySize = 0x88000;
    static constexpr uint32_t kRamSize = 0x800;
    static constexpr uint32_t kVram = 0x80000;
    static constexpr uint32_t kRomLimit = 0x80000;
    // The sound board's sample ROMs: two OKI banks, each with 21 address lines.
    static constexpr uint32_t kSoundRomSpace = 0x400000;

    // Periods of the board's slow work in processor cycles (1.72 MHz): the OKI busy-line poll,
    // the meter pulse tick, the hopper tick (1 ms), the reel settle tick, half a period of the
    // 50 Hz mains input, and one YM2413 sample.
    static constexpr int32_t kOkiPollPeriod = 250;
    static constexpr int32_t kMeterTick = 4200;
    static constexpr int32_t kHopperTick = 1720;
    static constexpr int32_t kReelTick = 5000;
    static constexpr int32_t kMainsHalfPeriod = 17200;
    static constexpr int32_t kYmSamplePeriod = 39;

    // The controller's player port on the board's sound manager.
    class OkiPort final : public Z20OkiCtl::SamplePort {
    public:
        bool phrasePresent(int32_t phrase) override;
        bool channelBusy(int32_t channel) override;
        void play(int32_t channel, int32_t phrase, int32_t rate, int32_t levelCode) override;
        Z20SoundManager* m = nullptr;
    };

    MPU4_20();
    ~MPU4_20() = default;
    MPU4_20(const MPU4_20&) = delete;
    MPU4_20& operator=(const MPU4_20&) = delete;

    // Binds the board to its driver's cycle counter and ties its devices together.
    void wire(uint32_t* totalCycles);
    void wire(TSystem* driver);
    // Points the board at the machine's switch matrix (32 bytes) and DIP bytes (6); null keeps
    // the board's own.
    void attachInputs(uint8_t* switchMatrix, const uint8_t* dipBytes);
    // The machine's coin mechanism: the board times it (1 ms ticks) and it drives switch byte 5.
    void attachCoinMech(Z20CoinMech* mech);
    // Coin 0-22 through the coin mechanism; false when there is none, it is busy or the coin
    // number is out of range.
    bool insertCoin(int coin);
    void reset();
    int32_t step();
    // The mains has gone: the AC sense keeps its level through the next step.
    void holdMainsSense()
    {
        settleQuiet();
        t50 = kMainsHalfPeriod;
    }
    // Applies the cycles the current quiet stretch still owes to what it defers (the board's
    // periodic timers, the system PTM, the AY and its sound, `now` and `cycles64`), so that they
    // read as after a full step each. The board calls it before every I/O access, a full step, a
    // reset, a new sample rate and the mains hold; whoever reads those counters between steps
    // calls it first (the state visits do). Changes nothing a program can see.
    void settleQuiet()
    {
        if (owedCycles_ != 0)
            payOwedCycles();
    }

    // The core compiled against this board's read and write.
    int32_t execute() override;
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    uint8_t readMemory(uint16_t address);
    void writeMemory(uint16_t address, uint8_t value);
    uint8_t peek(uint16_t address, uint8_t bank);
    void poke(uint16_t address, uint8_t value);

    // Loads ROM images top-aligned below 64 KiB (the first listed ends at 0xFFFF) and sets
    // `romSize`. Returns the bytes read.
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    // The same from the game's files, read without descrambling; a missing file is skipped and
    // data past 512 KiB is not read. Each file skipped, cut or of an unusual size adds a line
    // to messages. Returns the bytes loaded.
    uint32_t loadRomFiles(const std::vector<std::string>& files,
                          std::vector<std::string>* messages = nullptr);
    // The mask of banked ROM addresses for a ROM of `size` bytes.
    static uint32_t romMask(uint32_t size);

    // I/O helpers.
    void applyIc7();
    uint8_t driveMeters(uint16_t lines);
    void strobeTiming();
    bool extenderLatch(uint8_t byte, bool record);
    void syncSeg7();
    void tickMeters();
    int32_t stepPair(uint8_t byte, int firstReel);

    // Sound output.
    void setSampleRate(int32_t rate);
    void soundFrame();
    void pullSamples(int16_t* dest, int32_t count);
    // Adds count pulled samples to a float mix.
    void mixSamples(float* out, int32_t count);
    // Reels that have stopped, their bounce and their stepper sounds; true when a bounce offset
    // changed.
    bool settleReels(bool bounce);
    // The sound-card commands of the datapak link; returns the reply length.
    int datapakCommand(int length, const uint8_t* message, uint8_t* reply);
    // One trackball poll (video cabinets).
    void pollTrackball();
    // IC5 port A input bits of the trackball phases and speed.
    uint8_t trackballPins() const;
    // A change of IC8 CB2 with a plasma board attached.
    void plasmaClock(int level, int previous);
    std::string statusLine() const;
    std::string debugStatus() const;

    ZSTATE_WIRED uint32_t* sys = nullptr; // the driver's cycle total
    Z20Pia6821 ic3, ic4, ic5, ic6, ic7, ic8, pia9;
    uint32_t piaIrq = 0;
    Z20Ptm6840 ptm;
    Z20Ptm6840 ptm2;
    Z20AstraAlpha alpha;
    int32_t alphaRecBright = -1;
    Z20SerialCollector collector;
    Z20Led led;
    Z20Reels reels;
    Z20Meters meterBank;
    Z20Lamps lamps;
    Z20Triacs triacBank;
    Z20LampStrobe strobe;
    Z20Ay8913 ay;
    Z20DataPort dataPort;
    Z20OkiCtl oki;
    Z20Duart68681 duart;
    std::array<Z20Mpu5Hopper, 2> hopper;
    uint32_t seed = 0;
    Z20Ym2413 ym;
    uint8_t ymAddr = 0;
    Z20Datapak datapak;
    ZSTATE_WIRED Z20CoinMech* coinMech = nullptr; // the machine's; null when none
    Z20BlipBuffer sndBuf;
    std::array<Z20BlipSynth, 3> synth;
    int32_t sndTickLeft = 17200;
    int32_t sndTicks = 0;
    int32_t sndFrameCycles = 0;
    std::vector<int16_t> sndOut;
    uint64_t sndRead = 0;
    int16_t sndLast = 0;
    int16_t sndLastSynth = 0;
    Z20SoundManager sm;
    Z20CabinetEffects fx;
    ZSTATE_WIRED OkiPort okiPort;
    std::vector<float> sndVoices;
    // RAM and the video RAM; the program ROM between them is the game's.
    ZSTATE_RAM("0,0x800;0x80000,0x8000") std::vector<uint8_t> memory;
    ZSTATE_WIRED uint32_t romSize = 0;
    int32_t tReel = kReelTick;
    ZSTATE_WIRED uint32_t addrMask = 0xFFFF;
    uint8_t page = 0;
    int32_t fiftyHz = 0;
    int32_t curSense = 0;
    uint8_t ic7Byte = 0;
    uint8_t ic7Last = 0;
    int32_t ic7Timer = 0;
    uint8_t ext2Latch = 0;
    uint8_t muxReel = 0;
    uint8_t lampSense = 0;
    uint8_t ic4Cb2 = 0;
    int32_t f3284 = 0;
    uint32_t dpStart = 0;
    uint8_t sndSample = 0;
    uint8_t snd881 = 0;
    uint8_t volStep = 0;
    uint8_t prize = 0;
    uint8_t prizeSeq = 0;
    uint8_t aux2Shift = 0;
    uint8_t aux2In = 0;
    uint8_t aux2Last = 0;
    uint8_t last850 = 0;
    int32_t hop11Timer = 0;
    uint8_t crystalPend = 0;
    int32_t t50 = 0;
    int32_t toneLast = 0;
    uint32_t okiTime = 0;
    int32_t lampTimer = 0;
    int32_t tMeter = 0;
    int32_t tHopper = 0;
    int32_t tOki = 0;
    int32_t prizeTimer = 0;
    int32_t ymAcc = 0;
    int32_t snd8Shift = 0;
    uint64_t cycles64 = 0;
    uint32_t now = 0;

    // Configuration (0 is the plain board), set by the game's set-up: recorded by the constants
    // pass, so that a snapshot of a differently configured board is refused.
    ZSTATE_WIRED int32_t reelType = 0;
    ZSTATE_WIRED int32_t hopperType = 0;
    ZSTATE_WIRED int32_t ledType = 0;
    ZSTATE_WIRED int32_t extenderType = 0;
    ZSTATE_WIRED int32_t soundType = 0;
    ZSTATE_WIRED int32_t lvdType = 0;
    ZSTATE_WIRED int32_t auxInvert = 0;
    ZSTATE_WIRED int32_t doorInvert = 0;
    ZSTATE_WIRED int32_t pageCfg = 0;
    ZSTATE_WIRED int32_t noSense = 0;
    ZSTATE_WIRED int32_t noPcKey = 0;
    ZSTATE_WIRED int32_t scramble = 0;
    ZSTATE_WIRED int32_t alphaSwap = 0;
    ZSTATE_WIRED int32_t ayBus2 = 0;
    ZSTATE_WIRED int32_t noVolPot = 0;
    ZSTATE_WIRED int32_t videoMode = 0;
    ZSTATE_WIRED int32_t protocol = 0;

    // The driver's 7-segment digits (40), meter state byte and triac word; null when absent.
    ZSTATE_WIRED uint8_t* seg7 = nullptr;
    ZSTATE_WIRED uint8_t* meterOut = nullptr;
    ZSTATE_WIRED uint16_t* triacOut = nullptr;
    Z20Acia6850 acia;
    ZSTATE_WIRED Z20Acia6850* videoAcia = nullptr;
    uint8_t ctsFlag = 0;
    // Trackball phases and accounting (video cabinets).
    uint8_t tbA = 0, tbB = 0, tbSpeed = 0;
    int32_t tbLastX = 0, tbLastY = 0;
    uint8_t tbRecentre = 1;
    int32_t tbLatchX = 0, tbLatchY = 0, tbKeyX = 0, tbKeyY = 0, tbLogX = 0, tbLogY = 0, tbDir = 0;
    // Plasma display link.
    uint8_t plasma = 0, plasmaShift = 0, plasma28E = 0, plasmaCount = 0, plasmaResetSent = 0;
    ZSTATE_WIRED Z20Scc8530* plasmaScc = nullptr;
    ZSTATE_NOT_SAVED std::function<void()> plasmaReset;
    ZSTATE_WIRED MPU4BusExt* ext = nullptr;
    int32_t unmappedReads = 0;
    int32_t unmappedWrites = 0;
    ZSTATE_NOT_SAVED Mpu4FrameStats frameStats;
    // Cycles of the current quiet stretch left when its owed cycles were last counted; 0 outside
    // one. An I/O access, a reset and a load end it.
    ZSTATE_RESET int32_t quietCycles_ = 0;
    // Cycles run inside the stretch and not yet counted (settleQuiet counts them): taken out of
    // quietCycles_ once they are.
    ZSTATE_RESET int32_t owedCycles_ = 0;
    // A full step or an I/O access leaves planning the next stretch (planQuiet) to the end of the
    // next instruction, or of the accessing one.
    ZSTATE_RESET bool planDue_ = false;
    // The processor's plain read pages over memory: RAM, and above the I/O block the ROM bank of
    // `page` (or the video RAM in video mode 1); I/O never, nor anything above RAM while an
    // expansion sees the accesses. Mapped again whenever what they were mapped for changes, and
    // withdrawn while reads are watched.
    ZSTATE_NOT_SAVED std::array<const uint8_t*, 256> readPageTable{};
    ZSTATE_NOT_SAVED const uint8_t* mappedMemory = nullptr;
    ZSTATE_NOT_SAVED MPU4BusExt* mappedExt = nullptr;
    ZSTATE_NOT_SAVED uint32_t mappedMask = 0;
    ZSTATE_NOT_SAVED int32_t mappedVideoMode = -1;
    ZSTATE_NOT_SAVED int32_t mappedPage = -1;
    // Maps the read pages for the board as it stands now; the next step selects them.
    void mapReadPages();

    Mpu4Inputs ownInputs;
    ZSTATE_WIRED uint8_t* switches = ownInputs.switches.data();
    ZSTATE_WIRED const uint8_t* dips = ownInputs.dips.data();

private:
    uint8_t readIo(uint16_t address);
    void writeIo(uint16_t address, uint8_t value);
    void loadPiaInputs(int page, uint16_t address);
    void alphaClock(int level);
    void afterIc3Write();
    void afterIc4Write();
    void afterIc5Write();
    void afterIc6Write(uint8_t oldCa2, uint8_t oldCb2);
    void afterIc7Write();
    void afterIc8Write(uint8_t oldCb2);
    void afterSoundPiaWrite(uint8_t oldCa2);
    void strobeChanged(int bit, int level, bool rising);
    void ayBus();
    void ayBusCycle(uint8_t data, int bc2, int bdir, int bc1);
    void hopperOutputs(uint8_t pb, uint8_t changed);
    void aux2Hopper(uint8_t p, uint8_t c);
    // The periodic work due before an instruction, and every device's share after it.
    bool periodicDue() const
    {
        return tOki <= 0 || tMeter <= 0 || tHopper >= kHopperTick || tReel <= 0 || t50 <= 0;
    }
    void pollPeriodic();
    void countPeriodic(int32_t cycles);
    void stepDevices(int32_t cycles);
    // A quiet stretch: the cycles in which nothing but counting can happen in the devices the
    // step drives, worked out from the devices as a full step leaves them. Its instructions only
    // add their cycles to owedCycles_; countQuiet does the counting for any number of them in one
    // go (no timer of a stretch reaches the end of its count, so one sum counts as the
    // instructions one by one; the AY, which may cross its periods, runs as single clocks would),
    // and payOwedCycles hands it what is owed. quietBroken tells whether something outside the
    // processor started work that an instruction of the stretch would have to do.
    void planQuiet();
    void countQuiet(int32_t cycles);
    void payOwedCycles();
    // An instruction of the stretch, and the end of the stretch with its cycles counted; after an
    // I/O access the step then plans a stretch that may start with the accessing instruction.
    void oweQuiet(int32_t cycles);
    void endQuiet();
    void endQuietForIo();
    // The rest of a step whose instruction is not one of a stretch: the plan left to it, or the
    // full step. Out of line, so that the stretch's own path stays short.
    [[gnu::noinline]] int32_t stepOutsideStretch(int32_t cycles);
    // Hands the processor the read pages, mapped afresh when the board moved under them, or none
    // while the bus watch looks at reads.
    void selectReadPages();
    bool quietBroken(int32_t cycles) const;
    // Counts PTM IC2 over a whole instruction when no timer can reach its end in it.
    bool ptmBulk(int32_t cycles);
    // The E-clocked timers not held by their gate count CYCLES down (timer 1 also its sample count).
    void ptmCount(int32_t cycles);
    void ptmPerCycle(int32_t cycles, bool haveBuf);
    // Advances the AY by n cycles in which none of its counters reaches its period; false, with
    // nothing done, when one would.
    bool ayBulk(int32_t n);
    void okiBusyPoll();
    void okiNarTimer(int32_t cycles);
    void setSoundPiaLines();
    void writePtm2(int reg, uint8_t value);
    void prizeStep();
    void resetPia(Z20Pia6821& p);
    uint8_t optoOf(const Z20Mpu5Hopper& h, int bit) const
    {
        return static_cast<uint8_t>(((h.optic >> bit) & 1) ^ (h.invert ? 1 : 0));
    }
};
