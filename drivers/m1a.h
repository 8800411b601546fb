#pragma once
// The M1A main board: a 6809 at 2 MHz with 8 KiB of RAM and up to 128 KiB of program ROM in
// two pages, two 8279s (lamp matrix and switches), a 68681 DUART (datapak and dot-matrix board),
// an AY-3-8913 whose ports drive meters, hopper and inhibits, a 6821 PIA (alphanumeric display,
// two LED digits, triacs) and a YM2413. Held by value by its driver.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu/mc6809.h"
#include "devices/alpha.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/firstgen.h"
#include "devices/hoppers.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "devices/ppi8255.h"
#include "devices/reels.h"
#include "sound/core/corestream.h"
#include "sound/core/upd7759.h"
#include "sound/core/z20ay8913.h"
#include "sound/core/z20msm6376.h"
#include "sound/core/z20ym2413.h"

struct Z20CabinetEffects;
class TSystem;

class M1A final : public Z20M6809 {
public:
    static constexpr int32_t kClock = 2000000;
    static constexpr int kRamSize = 0x2000;
    static constexpr int kMemorySize = 0x80000;
    static constexpr int32_t kVmmHigh = 1800;
    static constexpr int32_t kVmmLow = 18000;
    static constexpr int32_t kWatchdog = 50000;
    static constexpr int32_t kHopperPeriod = 2000;
    static constexpr int32_t kReelTick = 5000;
    static constexpr int32_t kYmPeriod = 45;
    static constexpr int32_t kAyBatch = 1024; // most AY cycles owed before they are clocked
    static constexpr std::array<uint8_t, 16> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                                          0x7F, 0x6F, 0,    0,    0,    0,    0xB4, 0};

    M1A();

    // The core compiled against this board's read and write.
    int32_t execute() override;
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;

    uint8_t readMemory(uint16_t address);
    void writeMemory(uint16_t address, uint8_t value);
    void lampsFrom8279(int chip, bool data, uint8_t command);
    uint8_t keypadRow(int row) const;

    int32_t step();
    // The mains has gone: the VMM signal keeps its level, and raises no NMI, through the next step.
    void holdVmm() { vmmCount = 0; }
    void reset();
    void soundTick(int32_t cycles);
    // Clocks the AY through the cycles it is owed (soundTick clocks it in batches); done before
    // every register write, reset and sound pull, and by anything that reads the chip.
    void syncAy();
    bool metersTick();
    void writeMeters(uint16_t lines);
    bool writeTriacs(uint16_t word);
    // The machine's mechanical-effects record (null: none), with the hopper's sounds.
    void attachEffects(Z20CabinetEffects* effects);

    Z20Pia6821 pia;
    Z20AstraAlpha alpha;
    Z20Led led;
    Z20Reels z20reels;
    Z20Meters z20meters;
    Z20Lamps lamps;
    Z20Triacs z20triacs;
    Z20Ay8913 ay;
    Z20Duart68681 duart;
    Z20Hopper hopper;
    struct Rng {
        uint32_t seed = 0;
    } rng;
    Z20Ym2413 ym;
    int32_t ymAddr = 0;
    Z20Datapak datapak;
    Z20I8279 io1, io2;
    meters meter;
    struct TriacLatch {
        uint16_t value = 0;
        uint16_t changed = 0;
    } triac;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    Z20CoreStream ayStream, ymStream;
    uint64_t ayPos = 0, ymPos = 0;
    int32_t ymAcc = 0;
    int16_t ymLast = 0;
    int32_t ayOwed = 0;    // cycles the AY has yet to be clocked through
    uint64_t ayOwedAt = 0; // the machine time of the first of them
    int32_t protocol = 0;
    uint32_t txA = 0;
    uint32_t rxA = 0;
    uint64_t cycles64 = 0;
    uint32_t stepCount = 0;
    int32_t hopperAcc = 0;
    int32_t reelTimer = 0;
    int32_t vmmCount = 0;
    uint8_t vmm = 0;
    uint8_t enable = 0;
    uint8_t nmiPend = 0, firq = 0, irq = 0;
    int32_t ramen = 0, alarmen = 0;
    int32_t psurelay = 0;
    int32_t watchdog = 0;
    uint32_t wdTime = 0;
    bool wdReset = false;
    int32_t srsel = 0;
    uint8_t necBusy = 0, necTune = 0;
    int32_t sndCtl = 0;
    uint16_t udi = 0x1FF, udiWork = 0x1FF;
    uint8_t page = 0;
    std::array<uint8_t, 3> reelByte{};
    uint32_t now = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0;
    uint32_t lampWrites = 0;
    uint32_t nmiTaken = 0, firqTaken = 0, irqTaken = 0;
    uint32_t carrySum = 0;
    // RAM then ROM in one block indexed by the CPU address (page 1 at 0x10000 + address).
    ZSTATE_RAM("0,8192") std::vector<uint8_t> memory = std::vector<uint8_t>(kMemorySize, 0);
    // The processor's direct read pages over memory: RAM and ROM (through the srsel page), never
    // the I/O block. Rebuilt when srsel or the memory block changes; withdrawn while reads are
    // watched. A load sets mappedSrsel to -1, so that the next step maps them again.
    ZSTATE_NOT_SAVED std::array<const uint8_t*, 256> readPageTable{};
    ZSTATE_NOT_SAVED const uint8_t* mappedMemory = nullptr;
    ZSTATE_NOT_SAVED int32_t mappedSrsel = -1;
    ZSTATE_WIRED TSystem* parent = nullptr;

    // What the machine's settings supply: the switch matrix (at least 8 bytes), the key bytes
    // and the hopper-fitting word (0x50: no hopper).
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    uint8_t stakeKey = 0, jackpotKey = 0, pctKey = 0;
    int32_t hopperFit = 0x50;
    // NEC mode: the game's sound ROM is a uPD7759 image (set when the machine is built).
    bool necMode = false;
    uint8_t lastIp = 0;

    // The MSM6376's control pins: ST and CH2 in, NAR and BUSY out, and the phrase queue.
    struct SampleUnit {
        std::array<uint8_t, 2> playing{};
        uint8_t st = 1;
        uint8_t ch2 = 0;
        int32_t latch = 0;
        int32_t pend = -1;
        int32_t ch1Ph = -1;
        int32_t last = 0;
        int32_t atten = 0;
        int32_t stCount = 0;
        uint8_t echo = 0;
        int32_t nar = 1;
        int32_t busy = 1;
        int32_t narTimer = 0;
        int32_t cur = 0;
        uint8_t replay = 0;
    };
    void sampleControl(int control);
    bool phrasePresent(int phrase) const;
    bool sampleTick();
    void necStart(uint8_t phrase, int bank);
    void necResetPulse();
    // NEC mode, or the MSM6376 ROM, from the game's sound files; returns the loader's line.
    std::string loadSound(const std::vector<std::vector<uint8_t>>& files);
    // The machine's sound: count samples (at most 4,096 a call) of the three chips into out.
    int mixSound(int16_t* out, int count);

    UPD7759 upd;
    ZSTATE_CONSTANT std::vector<uint8_t> updRom;
    SampleUnit snd;
    Z20Msm6376 oki;
    Z20CoreStream okiStream;
    uint64_t okiPos = 0;
    ZSTATE_NOT_SAVED std::vector<int32_t> mixScratch;        // the sound pull's accumulators, grown once
    ZSTATE_NOT_SAVED std::function<void(int digit)> ledHook; // an LED digit changed

private:
    void mapReadPages();
    void selectReadPages();
    uint8_t unmappedRead(uint16_t address);
    void unmappedWrite(uint16_t address, uint8_t value, bool shortForm);
    void writeReels(int k, uint8_t value);
    void writeControl(int n, uint8_t value);
    void writeAy(uint16_t address, uint8_t value);
    void writePia(int reg, uint8_t value);
    void afterDuartWrite();
    void refreshInputPort();
    void updateHopperOptic();
};
