/*
 * Runs two Z80 boards side by side on one clock. TECOIN20::step executes one instruction on the
 * main board, then lets the sound board run until it has used the same number of cycles, with
 * credit holding the difference between them. The sound board decodes its own ROM, latches and
 * RAM, and reports its accesses to the bus watch, counting those that nothing answers.
 * configureEcoin copies the layout's options into the driver and gives the host callbacks and
 * pointers into it, so the driver must outlive the wiring.
 */
#include "drivers/tecoin20.h"

#include "base/buswatch.h"
#include "base/debuggate.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kEcoinSoundRam = 0x6000;

} // namespace

ECOIN20_MAIN::ECOIN20_MAIN() : SYS1Z80(kEcoinMainMap)
{
    // The base class reaches memory through this pointer, so the array has to stay where it is.
    mem = memory.data();
}

int ECOIN20_MAIN::in(uint16_t port)
{
    // Counted by the low byte of the port, so ports 0x0110 and 0x0010 share entry 0x10. The mask
    // also keeps the index within range.
    ++reads[port & 0xFF];
    return SYS1Z80::in(port);
}

int ECOIN20_SND::in(uint16_t port)
{
    ++unmappedReads;
    // The closing true is passed for port accesses only; the memory accesses below leave it out.
    vorn::busWatchRead(1, 1, port, 0xFF, regs.PC, true);
    return 0xFF;
}

void ECOIN20_SND::out(uint16_t port, uint8_t value)
{
    ++unmappedWrites;
    vorn::busWatchWrite(1, 1, port, value, regs.PC, true);
}

// Has no side effects: it neither counts nor reports, and gives -1 where nothing answers. read
// builds on it and adds both.
int ECOIN20_SND::peek(uint32_t address) const
{
    if (address > 0xFFFF)
        return -1;
    // The top three address bits pick an 8 KiB block. ROM fills the first two, and the two latches
    // repeat through the third: 0x4003 gives block 2 and latch 1. RAM starts exactly at block 3,
    // so the subtraction there cannot go below zero, and addresses past kRamSize count as absent.
    switch (address >> 13) {
    case 0:
    case 1: return rom[address];
    case 2: return latch[address & 1];
    case 3: return address - kEcoinSoundRam < kRamSize ? ram[address - kEcoinSoundRam] : -1;
    default: return -1;
    }
}

int ECOIN20_SND::read(uint16_t address)
{
    const int v = peek(address);
    // An absent address reads as 0xFF and is counted, so the program sees a byte while the status
    // still shows the miss.
    if (v < 0) {
        ++unmappedReads;
        vorn::busWatchRead(1, 1, address, 0xFF, regs.PC);
        return 0xFF;
    }
    vorn::busWatchRead(1, 1, address, static_cast<uint8_t>(v), regs.PC);
    return v;
}

void ECOIN20_SND::write(uint16_t address, uint8_t value)
{
    switch (address >> 13) {
    case 0:
    case 1: ++romWrites; break;
    case 2: latch[address & 1] = value; break;
    case 3:
        // A write past the end of the RAM falls through and counts as unmapped. Writes to ROM are
        // dropped and have their own counter. Whatever the case, the write is reported after the
        // switch.
        if (uint32_t{address} - kEcoinSoundRam < kRamSize) {
            ram[address - kEcoinSoundRam] = value;
            break;
        }
        [[fallthrough]];
    default: ++unmappedWrites; break;
    }
    vorn::busWatchWrite(1, 1, address, value, regs.PC);
}

TECOIN20::TECOIN20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                   std::vector<std::string>* soundProgramList)
    : TSystem(fileStem, basePath, romList), soundList(soundProgramList)
{
    board_type = 34;
    main.reset();
    snd.reset();
    sec.reset(0);
}

bool TECOIN20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    romError = placeRomImages(images, main.memory.data(), kEcoinMainMap.romSize, "ROM",
                              "the ELECTROCOIN main board's ROM area", romBytes);
    return romError.empty();
}

bool TECOIN20::loadSoundImages(const std::vector<std::vector<uint8_t>>& images)
{
    romError = placeRomImages(images, snd.rom.data(), ECOIN20_SND::kRomSize, "SLAVEROM",
                              "the ELECTROCOIN sound board's ROM area", soundBytes);
    return romError.empty();
}

void TECOIN20::load_intelhex()
{
    const std::vector<std::string> none;
    // A failure is printed before the sound load overwrites romError, and the sound ROMs are
    // loaded even when the main set was refused.
    if (!loadRomImages(readRomImages(ROMList ? *ROMList : none, uint64_t{kEcoinMainMap.romSize} + 1)))
        std::fprintf(stderr, "  ELECTROCOIN: %s\n", romError.c_str());
    if (!loadSoundImages(readRomImages(soundList ? *soundList : none, uint64_t{ECOIN20_SND::kRomSize} + 1)))
        std::fprintf(stderr, "  ELECTROCOIN: %s\n", romError.c_str());
}

void TECOIN20::hard_reset()
{
    main.reset();
    snd.reset();
    // Cycles owed from before the reset must not make the sound board run ahead or wait
    // afterwards.
    credit = 0;
}

uint8_t TECOIN20::peekByte(uint32_t address)
{
    const int v = main.peek(address);
    return static_cast<uint8_t>(v < 0 ? 0xFF : v);
}

void TECOIN20::pokeByte(uint32_t address, uint8_t value)
{
    // Writes straight into the array, past the board's own write handling, but only where peek
    // finds something.
    if (main.peek(address) >= 0)
        main.memory[address & 0xFFFF] = value;
}

int TECOIN20::disassemble(uint32_t address, char* text, int size)
{
    uint8_t bytes[8];
    for (uint32_t i = 0; i < 8; ++i)
        bytes[i] = peekByte((address + i) & 0xFFFF);
    return disassembleZ80Bytes(bytes, address, text, size);
}

int TECOIN20::disassembleSound(uint32_t address, char* text, int size)
{
    uint8_t bytes[8];
    for (uint32_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(snd.read(static_cast<uint16_t>(address + i)));
    return disassembleZ80Bytes(bytes, address, text, size);
}

void TECOIN20::clearNvram()
{
    std::memset(nvram(), 0, kEcoinMainMap.nvram.size);
}

int32_t TECOIN20::step()
{
    // One gate serves both boards, with index 0 for the main board and 1 for the sound board.
    // While it holds the main board, the step still counts one cycle, so time advances and the
    // sound board can go on running.
    Z20DebugGate* gate = snd.gate;
    int32_t cycles = 1;
    if (!gate || gate->beforeStep(0)) {
        cycles = main.execute();
        if (gate)
            gate->afterStep(0, static_cast<uint32_t>(cycles));
    }
    Total_cycles += static_cast<uint32_t>(cycles);
    cycles64 += static_cast<uint64_t>(cycles);
    // Both boards run on the same clock: the sound board catches up with what the main board took.
    credit += cycles;
    // The sound board may overshoot, and the debt carries over: from credit 11, three instructions
    // of 4 cycles leave -1, so a following main instruction of 4 gives it only 3. The loop relies
    // on execute returning a positive count.
    while (credit > 0) {
        if (gate && !gate->beforeStep(1)) {
            // A held sound board uses up its credit without executing; otherwise this loop would
            // never end, and the cycles would pile up to be run in a burst on release.
            --credit;
            continue;
        }
        const int n = snd.execute();
        if (gate)
            gate->afterStep(1, static_cast<uint32_t>(n));
        credit -= n;
    }
    return cycles;
}

// The pointers are set before the unit is enabled. They are borrowed, so the caller's counters,
// texts and hooks must outlive their use here.
void TECOIN20::fitSec(int32_t* counters, uint8_t* texts, StatusHooks* hooks)
{
    secFitted = true;
    sec.counters = counters;
    sec.texts = texts;
    sec.hooks = hooks;
    sec.setEnabled(true);
}

std::string ecoinStatusLine(const TECOIN20& d)
{
    const Z80_Regs& m = d.main.regs;
    const Z80_Regs& s = d.snd.regs;
    const auto& p = d.reels.r;
    std::string line = wholeLine(
        "t=%.2fs PC=%04X snd PC=%04X IFF=%u/%u IM=%u/%u | uart mode=%02X cmd=%02X st=%02X tx=%u rx=%u | "
        "leds %04X %04X %04X %04X | lamp w=%u reel w=%u | snd w=%u/%u | latch 8=%02X 10=%02X | reels %d "
        "%d %d optos=%X",
        d.seconds(), m.PC & 0xFFFF, s.PC & 0xFFFF, m.IFF1, s.IFF1, m.IM, s.IM, unsigned{d.uartMode},
        unsigned{d.uartCommand}, unsigned{d.uartStatus}, d.uartSent, d.uartTaken, unsigned{d.leds[0]},
        unsigned{d.leds[1]}, unsigned{d.leds[2]}, unsigned{d.leds[3]}, d.lampWrites, d.reelWrites,
        d.chipWrites[0], d.chipWrites[1], unsigned{d.latch8}, unsigned{d.latch10}, p[0].pos, p[1].pos,
        p[2].pos, d.reels.optos);
    line += " | reads";
    for (size_t n = 0; n < d.main.reads.size(); ++n)
        if (d.main.reads[n] != 0)
            line += " " + std::to_string(n) + ":" + std::to_string(d.main.reads[n]);
    line += " | lamps on:";
    for (size_t n = 0; n < d.lampLevels.size(); ++n)
        if (d.lampLevels[n] != 0)
            line += " " + std::to_string(n);
    return line;
}

BoardWiring configureEcoin(TECOIN20& driver, const EcoinOptions& o)
{
    BoardWiring w;
    TECOIN20* d = &driver;
    w.run.clockRate = TECOIN20::kClock;
    w.run.step = [d] { d->step(); };
    w.messages.push_back(
        "the ELECTROCOIN boards run their processors and memory only; their I/O is not emulated "
        "in this version");
    driver.protocol = o.protocol;
    // Without a layout the tags keep the driver's own values and fitSec is not called from here.
    if (o.layoutRead) {
        driver.tag102 = o.tag102;
        driver.tag132 = o.tag132;
        driver.tag141 = o.tag141;
        driver.tag133 = o.tag133;
        driver.tag142 = o.tag142;
        if (o.tag30 != 0)
            driver.fitSec(o.secCounters, o.secTexts, o.statusHooks);
    }
    w.displays.ledBlock = driver.legacyDisplay.data();
    w.outputs.bytes = driver.outputBits.data();
    w.outputs.aux1 = [d] { return uint32_t{d->auxPort}; };
    w.persistence.nvram = driver.nvram();
    w.persistence.nvramLength = static_cast<int32_t>(kEcoinMainMap.nvram.size);
    w.sound.fill = [d](int16_t* out, int count) {
        // Both streams are mixed up to the cycle count that step has reached.
        mixCoreStreams(out, count, d->cycles64, {&d->streams[0], &d->streams[1]});
    };
    w.status.debug = [d] { return ecoinStatusLine(*d); };
    driver.soundManager = o.soundManager;
    return w;
}
