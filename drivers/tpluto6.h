#pragma once
// The PLUTO6 machine: a ColdFire 5206e at 40 MHz whose peripherals sit behind an FPGA. The boot
// ROM is mirrored below 0x10000000, 256 KiB of battery RAM at 0x10000000, a CompactFlash card at
// 0x12000000, the FPGA's register window at 0x20000000 (its address map depends on the bitstream)
// and 2 MiB of DRAM at 0x60000000. A 512-byte EEPROM and a clock/data device hang on the core's
// I2C bus. The FPGA carries the switch inputs, a 16-column lamp matrix with LED digits, 64 direct
// outputs, the stepper reels and the SEC meter lines; the board turns outputs back into inputs
// for a pulse hopper, a ticket dispenser, timed pulses and loopbacks. Devices are serviced once
// per 64 cycles. `TPluto6` is the driver; it holds the board by value.
#include "base/machineenv.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mcf5206e.h"
#include "devices/alpha.h"
#include "devices/bfmalpha.h"
#include "devices/bfmdotvfd.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalkhopper.h"
#include "devices/cctalknote.h"
#include "devices/coldfireregs.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/firstgen.h"
#include "devices/microtouch.h"
#include "devices/pluto6serial.h"
#include "devices/reels.h"
#include "devices/sec.h"
#include "drivers/pluto6ata.h"
#include "drivers/samsung96l08.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPluto6;

// An output bit that, while on, holds input lines active (their bits cleared).
struct Pluto6Loopback {
    int32_t output = -1;
    uint32_t mask = 0;
};

// Input lines a host group holds active (groups other than the main word: serial input units).
struct Pluto6GroupInput {
    int32_t group = 0;
    uint32_t mask = 0;
};

// The meter unit's exchange record of the bitstream with the meter-unit wiring; a board reset
// clears it.
struct Pluto6AstraMeter {
    uint32_t exchanges = 0, badFrames = 0;
    std::vector<uint8_t> lastRequest;
    uint32_t prev = 0;
    bool active = false, complete = false;
    std::vector<uint8_t> request, reply;
    uint8_t cur = 0, mask = 0x80;
    int32_t expected = -1, replyBit = 0, replyClocks = 0;

    void clear() { *this = Pluto6AstraMeter{}; }
};

// A byte queue between a peer or a device and a receiver. Held to kCap bytes so that a peer or
// the program cannot grow it without bound: a byte past the cap is dropped and counted.
struct Pluto6ByteQueue {
    static constexpr size_t kCap = 4096;
    std::vector<uint8_t> bytes;
    uint32_t dropped = 0;

    bool empty() const { return bytes.empty(); }
    bool push(uint8_t b)
    {
        if (bytes.size() >= kCap) {
            ++dropped;
            return false;
        }
        bytes.push_back(b);
        return true;
    }
    uint8_t pop()
    {
        const uint8_t b = bytes.front();
        bytes.erase(bytes.begin());
        return b;
    }
};

// One of the FPGA's two UARTs: a transmitter that takes a character time per byte and a receive
// queue, on the serial port its route register names.
struct Pluto6FpgaUart {
    uint8_t ctrl = 0;   // bit 2 transmitter-ready interrupt, bit 3 receive interrupt
    uint8_t route = 0;  // bits 2-0: the serial port
    uint8_t format = 3; // bits 2-0 baud code, bit 4 parity, bit 6 seven bits, bit 7 two stops
    bool txBusy = false;
    int32_t txLeft = 0;
    uint8_t txByte = 0;
    Pluto6ByteQueue rx;
    uint8_t lastRx = 0;
    int32_t rxGap = 0;
};

// The serial random-number unit: 8-byte frames every 10 ms.
struct SerialRngUnit {
    uint32_t state = 0x2545F491;
    std::array<uint8_t, 8> frame{};
    uint8_t pos = 8;
    uint64_t due = 0;
    uint32_t frames = 0;
};

// The reflex random-number unit: four bytes 2 ms after each 'G'.
struct ReflexRngUnit {
    uint32_t state = 0x6A09E667;
    std::array<uint8_t, 4> out{};
    uint8_t pos = 4;
    uint64_t due = 0;
    uint32_t replies = 0;
};

class PLUTO6 final : public mcf5206e, public MachineEnv, public Pluto6SerialBoard {
public:
    static constexpr uint32_t kClock = 40000000;
    static constexpr uint32_t kCyclesPerMs = kClock / 1000;
    static constexpr uint32_t kSramBytes = 0x40000;
    static constexpr uint32_t kDramBytes = 0x200000;
    static constexpr int32_t kServicePeriod = 64;
    static constexpr int kLamps = 640;
    static constexpr int kOutputLamps = 576; // lamp of output bit 0
    static constexpr int kDigits = 40;
    static constexpr uint32_t kFpgaLampData = 0x800;
    static constexpr uint32_t kFpgaInputs = 0x1800; // read: the input word; write: the outputs
    static constexpr int kCsdBytes = 90;
    static constexpr int32_t kBfmFlashPeriod = 400000; // cycles per flash step of the second pair

    explicit PLUTO6(const MachineGlobals& table);

    // One instruction and the device service.
    uint32_t step();
    // One pass of the batch loop; false when the batch could not run.
    bool batchStep(uint64_t start, uint64_t limit, uint32_t& steps, uint64_t& total);
    // Ends a run of batch steps: the cycles the core still owes reach the devices, so that the
    // board's time is whole between runs (and in a saved state, which keeps no batch state).
    void leaveBatch();
    void boardReset();
    void service(uint32_t cycles);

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
    // The stored byte of ROM, RAM, DRAM, the FPGA register file or the on-chip SRAM; no device
    // register is read (that would consume card data or a UART byte). -1 where nothing is stored.
    int32_t peekStored(uint32_t address);
    uint8_t peek8(uint32_t address) override;
    uint8_t* provideFetchPage(uint32_t page, uint32_t cs) override;
    void provideDataPage(uint32_t page, uint32_t cs, uint8_t*& read, uint8_t*& word, uint8_t*& byte,
                         bool& watched) override;
    void onPendingCycles(uint32_t cycles) override;
    void exception(uint32_t vector) override;
    void takeException(uint32_t vector) override;

    void mbusAddressByte(uint8_t address, uint8_t rw, bool& ack) override;
    void mbusWriteData(uint8_t address, uint8_t index, uint8_t data) override;
    void mbusReadData(uint8_t address, uint8_t index, uint8_t& data) override;

    // What the serial members ask of the board.
    uint64_t now() const override { return cycles64; }
    Z20CcTalkDevice* ccDevice(int index) override;
    void toReceiver(int channel, uint8_t byte) override { portReceive(channel, byte); }
    uint32_t& randomSeed() override { return seed; }
    Z20Duart68681* duart() override { return communityDuartFitted ? &communityDuart : nullptr; }
    void routeCcTalkThroughDuart() override {}
    Z20Sec* sec() override { return &secUnit; }
    bool secResetActive() override { return fpga[0x1905] != 0; }
    int secDataLine() override { return fpga[0x1904] != 0; }
    int secClockLine() override { return fpga[0x1903] != 0; }
    // Requests external interrupt line 1-3 (level n, autovector 24 + n) unless the IMR masks it or
    // the step was a flagged RTE; a line whose ICR has no autovector bit is only logged. True
    // when the core took it.
    bool requestExternal(int n);
    // The sound DMA's line: level from ICR15 (none at 0), autovector or vector 83.
    bool requestDma1();
    bool externalMasked(int n) override;
    uint8_t interruptControl(int n) override;
    bool atFlaggedReturn() override;
    void raiseInterrupt(int level, int vector) override;
    uint32_t programCounter() override { return m68k_cpu.ppc; }
    bool secondSourcePending() override { return false; }

    // The FPGA register index a program-side index (address AND 0x3FFF) reaches; -1 unmapped.
    int32_t fpgaIndex(uint32_t index) const;
    uint8_t fpgaRead(uint32_t index);
    void fpgaWrite(uint32_t index, uint8_t v);
    // The switch inputs as the program reads them at registers 0x1800-0x1803.
    uint32_t inputWord() const;
    void latchLampColumn(uint8_t v);
    bool outputOn(int32_t bit) const { return pluto6OutputOn(fpga, bit); }
    void configureReels();
    void driveReel(int reel, int nibble);
    void timerStep(uint32_t d);
    // Holds input line 0-31 active for ms milliseconds from now.
    void pulseLine(int line, int ms);
    // Tickets out plus the part of the next one already moved, at most one.
    double ticketProgress() const;
    // The clock/data device's time: the time source (or machine seconds + rtcBase) + rtcAdjust.
    uint32_t clockSeconds() const;
    uint32_t sourceSeconds() const;
    std::string statusText() const;

    // Serial ports 0-7 and their controllers.
    static int32_t characterTime(uint8_t format);
    void portTransmit(int port, uint8_t byte);
    int32_t portReceive(int port, uint8_t byte);
    void portService(uint32_t d);
    bool fpgaUartIrq() const;
    uint8_t fpgaUartRead(int u, int k);
    void fpgaUartWrite(int u, int k, uint8_t v);
    void resetSerialDevices();
    // Adds a ccTalk device (0 coin, 1 hopper 1, 2 hopper 2, 3 note validator) to a port's list.
    void attachCcTalk(int device, int port);
    // Puts a ccTalk coin into the acceptor on channel 1-16; false when it is refused or absent.
    bool ccTalkCoin(int channel);
    static uint32_t xorshift32(uint32_t x);
    static uint16_t crc16Arc(const uint8_t* data, size_t n);

    // The display lines and the sound DMA.
    void displayLines();
    void secondPairLines();
    std::string alphaText() const;
    void onWindowWrite(uint32_t address, int size) override;
    void soundDmaCheck(uint32_t address, int size);
    void soundService();
    int soundPull(int32_t* samples, int count, int rate);
    uint32_t dmaReg(uint32_t offset, int size) const;

    ZSTATE_NOT_SAVED TPluto6* parent = nullptr;
    // The boot ROM and the binary program: fixed by the game's files.
    ZSTATE_CONSTANT std::vector<uint8_t> rom;
    std::vector<uint8_t> sram = std::vector<uint8_t>(kSramBytes, 0);
    std::vector<uint8_t> dram = std::vector<uint8_t>(kDramBytes, 0);
    ZSTATE_CONSTANT std::vector<uint8_t> dramImage;
    Pluto6Ata ata;
    std::array<uint8_t, kPluto6FpgaImage> fpga{};
    ZSTATE_RANGE(0, 9) int32_t fpgaMap = 0;
    uint8_t fpgaId = 0, fpgaIssue = 0;
    int32_t family = 0;
    uint32_t inputs = 0xFFFFFFFF, wireIn = 0xFFFFFFFF;
    ZSTATE_NOT_SAVED std::function<void()> outputsChanged;
    std::vector<Pluto6Loopback> inputLoopbacks;
    std::vector<Pluto6GroupInput> groupInputs;
    bool e2romFitted = false;
    std::array<uint8_t, 512> e2rom{};
    uint16_t e2romPtr = 0;
    bool e2romWritten = false;
    ZSTATE_RANGE(0, 6) int32_t reelsFitted = 0;
    bool optoActiveHigh = false;
    int32_t optoWinStart = -1, optoWinEnd = -1;
    int32_t pulseHopperOut = -1, pulseHopperSense = -1;
    int32_t pulseHopperPeriodMs = 150, pulseHopperWidthMs = 30;
    bool pulseHopperRunning = false;
    uint64_t pulseHopperNext = 0;
    uint32_t pulseHopperPaid = 0;
    int32_t pulseHopperCoins = -1;
    int32_t ticketMotorOut = -1, ticketPowerOut = -1, ticketNotchLine = -1;
    int32_t ticketPitchMs = 250, ticketNotchMs = 50;
    uint64_t ticketTravel = 0;
    uint32_t ticketsOut = 0;
    int32_t ticketStock = -1;
    std::array<uint64_t, 32> linePulseEnd{};
    uint32_t linePulseMask = 0;
    Z20Reels reels;
    bool secFitted = false, reflexSec = false, astraMeterFitted = false, gamesoftSec = false;
    Pluto6AstraMeter astraMeter;
    // The SEC meter unit (saved as `sec`) and its counter and name stores.
    Z20Sec secUnit;
    std::array<int32_t, Z20Sec::kCounters> secCounters{};
    std::array<uint8_t, Z20Sec::kCounters * Z20Sec::kNameBytes> secTexts{};
    uint8_t miscIn = 0xFF;
    std::array<int32_t, 6> reelHalfSteps{};
    led ledDisp;
    lamps lampDisp;
    std::array<uint32_t, 16> mpxLatch{};
    std::vector<uint8_t> segMap;
    std::array<uint8_t, kCsdBytes> csd{};
    uint8_t csdReg = 0;
    uint32_t rtcBase = 0;
    int32_t rtcAdjust = 0;
    ZSTATE_NOT_SAVED std::function<uint32_t()> timeSource;
    // What the core's UARTs sent since their last line end; a log aid only.
    ZSTATE_RESET std::array<std::string, 2> uartLine;
    uint64_t cycles64 = 0;
    uint32_t unmapped = 0, fpgaReads = 0, fpgaWrites = 0;
    int32_t svcCycles = 0;
    Pluto6Serial serial;
    uint32_t seed = 1;
    bool hardResetPending = false;
    uint32_t hardResets = 0, exceptions = 0, lastVector = 0, lastExcPc = 0;
    std::array<uint32_t, 256> irqCount{};
    uint64_t boardSteps = 0;

    // ---- serial ports and devices
    std::array<Pluto6FpgaUart, 2> fpUart{};
    ZSTATE_NOT_SAVED std::array<std::vector<Z20CcTalkDevice*>, 8> portDevices{};
    std::array<int32_t, 8> portGap{};
    // The ccTalk devices' settings, read by the devices through pointers.
    int32_t coinTable = 0, coinType = 1;
    std::array<int32_t, 2> hopperType{1, 1};
    int32_t noteTable = 0, noteType = 1;
    // Identity texts of the game's row; the devices keep their own copies, which are saved.
    ZSTATE_NOT_SAVED std::string coinMaker, coinProduct, noteMaker, noteProduct;
    int32_t desBits = 0;
    std::array<std::array<int32_t, 6>, 4> ccKey{
        {{-1, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}}};
    // Declared before its devices: they unregister from it as they go.
    Z20CcTalkBus ccBus;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkCoin> coin;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkHopper> hopper1;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkHopper> hopper2;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkNote> note;
    ZSTATE_RANGE(-1, 7) int32_t datapakPort = -1;
    bool rs485Echo = false;
    Z20Datapak datapak;
    bool communityDuartFitted = false;
    Z20Duart68681 communityDuart;
    Pluto6ByteQueue duartLinkRx;
    int32_t duartLinkGap = 0;
    MicroTouchSerial touch;
    ZSTATE_RANGE(-1, 7) int32_t touchPort = -1;
    SerialRngUnit rng;
    ZSTATE_RANGE(-1, 7) int32_t rngPort = -1;
    ReflexRngUnit reflexRng;
    ZSTATE_RANGE(-1, 7) int32_t reflexRngPort = -1;
    std::array<Pluto6ByteQueue, 8> linkRx{};
    ZSTATE_NOT_SAVED std::function<void(int port, uint8_t byte)> portTxMonitor;
    ZSTATE_NOT_SAVED std::function<void(int channel, uint8_t byte)> communityLinkTx;
    // Polled at every device service: the parallel link's look at the outputs.
    ZSTATE_NOT_SAVED std::function<void()> wireHook;

    // ---- displays
    Z20AstraAlpha vfd;
    Samsung96L08 dotVfd;
    uint32_t vfdChanges = 0;
    // The second pair (the Betcom boards): an alpha display and a dot controller on a receiver
    // of their own on the same lines.
    bool bfmAlphaFitted = false;
    bool bfmRun = false;
    uint8_t bfmLine = 0; // the inverted clock level last seen
    uint8_t bfmShift = 0, bfmBits = 0;
    uint32_t bfmAlphaChanges = 0;
    Z20BfmAlpha bfmAlpha;
    Z20BfmDotVfd bfmDotVfd;

    // ---- sound DMA
    static constexpr uint32_t kSoundRing = 32768;
    static constexpr uint32_t kSoundRate = 32000;
    std::vector<int16_t> sndRing = std::vector<int16_t>(kSoundRing, 0);
    // 64-bit totals: 32-bit ones wrap after some 37 hours and break the ring positions.
    uint64_t sndWr = 0, sndRd = 0;
    uint16_t sndLastDcr = 0;
    bool sndDmaBusy = false;
    uint64_t sndDmaDone = 0;
    int32_t sndAcc = 0;
    int16_t sndLast = 0;
    uint32_t sndTransfers = 0, sndUnder = 0;
    uint64_t sndXferIdx = 0;
    uint32_t sndXferFrames = 0;
    uint64_t sndXferCycle = 0;
    bool sndXferSeen = false;
    bool sndDmaIrq = false, sndIrqWaited = false;
    uint32_t sndIrqDeferred = 0;

private:
    uint8_t mapRead8(uint32_t a);
    uint16_t mapRead16(uint32_t a);
    void mapWrite8(uint32_t a, uint8_t v);
    void mapWrite16(uint32_t a, uint16_t v);
    uint8_t romByte(uint32_t a) const { return rom.empty() ? 0xFF : rom[a % rom.size()]; }
    bool cardData(uint32_t a) const { return a >= 0x12000000 && a <= 0x13FFFFFF && (a & 0x1F) <= 1; }
    // Hands the core's pending batch cycles to the devices before an access that needs the time.
    void catchUp()
    {
        if (batchMode)
            syncPendingCycles();
    }
    void handPending();
    void meterWiring(uint32_t r);
    void uartByte(int channel, uint8_t byte);
    void csdWrite(int n, uint8_t data);
    uint8_t csdRead(int n);
    bool stepRte() const;
};

class TPluto6 final : public TSystem {
public:
    static constexpr uint32_t kClock = PLUTO6::kClock;

    TPluto6(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
            const MachineGlobals& table);

    void run() override
    {
        while (!Terminated)
            Total_cycles += board.step();
    }
    void load_intelhex() override;
    void hard_reset() override { board.boardReset(); }
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override { return board.peek8(address); }
    void pokeByte(uint32_t address, uint8_t value) override { board.write8(address, value); }
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    uint32_t step();
    // Loads the program file: S-records into the boot ROM, or a binary image for DRAM.
    bool loadProgram(const std::string& path, std::string* problem);
    // The EEPROM beside the base path (base + ".eep"): read when fitted; written only when the
    // program changed it since, and then marked saved only when the whole file was written.
    void loadEeprom(const std::string& base);
    bool saveEeprom(const std::string& base, std::string* problem = nullptr);

    uint8_t binaryRom = 0;
    uint8_t dramGame = 0;
    // What loading met (unreadable program, skipped S-record lines), for the loader's log.
    ZSTATE_NOT_SAVED std::vector<std::string> loadProblems;
    PLUTO6 board;
};

// Seconds from 2000-01-01 00:00:00 to the date and time, Gregorian calendar.
uint32_t secondsSince2000(int year, int month, int day, int hour, int minute, int second);
