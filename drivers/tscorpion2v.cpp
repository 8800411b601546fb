/*
 * Runs a second 6809 with its own ROM, RAM, tile map and pens beside the main board, and adds an
 * EEPROM, a hopper and held switches to the main board's memory map. stepAll steps the main board
 * and then gives the Adder2 the same cycles. The boards talk through two one-byte latches whose
 * flags show whether a byte still waits. At each frame end the Adder2 copies its displayed page
 * and pens, and picture later draws from that copy on demand.
 */
#include "drivers/tscorpion2v.h"

#include <algorithm>

#include "base/buswatch.h"
#include "cpu/mc6809_exec.h"

namespace {

constexpr std::array<uint32_t, 16> kResetPens = {
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
    0xFF808080, 0xFF000080, 0xFF008000, 0xFF008080, 0xFF800000, 0xFF800080, 0xFF808000, 0xFF808080};

// The pens share addresses with the tile map. Bytes 0x67 to 0x76 of map row 0 lie past the 100
// bytes that its 50 columns use, so pen data does not appear as tiles.
constexpr uint32_t kPenFirst = 0x8067;
constexpr uint32_t kPenLast = 0x8076;
constexpr int kMapColumns = 50;
constexpr int kMapRows = 35;
constexpr int kMapStride = 128;
constexpr uint64_t kHopperWindow = 2000; // cycles of one hopper sensing slot

} // namespace

// ---- the Adder2 board

ADDER2_CPU::ADDER2_CPU() : frame(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u) {}

// Bits 3-4, 1-2 and 0 become the three colour bytes, the two-bit fields in steps of 0x55: 0x1F
// gives 0xFFFFFFFF and 0x08 gives 0xFF550000.
uint32_t ADDER2_CPU::penColour(uint8_t byte)
{
    return 0xFF000000u + ((byte >> 3) & 3u) * 0x550000u + ((byte >> 1) & 3u) * 0x5500u + (byte & 1u) * 0xFFu;
}

int32_t ADDER2_CPU::execute()
{
    return executeOn(*this);
}

uint8_t ADDER2_CPU::read(uint16_t a)
{
    uint8_t v = 0xFF;
    // The top 8 KiB ignore romPage, so the vectors and the code there stay in place while the
    // lower window is switched. The size test covers a ROM that has not been loaded.
    if (a >= 0xE000) {
        v = a < rom.size() ? rom[a] : 0xFF;
    } else if (a < 0x8000) {
        // Four 32 KiB pages fill the window: page 2 at address 0x1234 reads rom[0x11234].
        const size_t at = static_cast<size_t>(romPage) * 0x8000 + a;
        v = at < rom.size() ? rom[at] : 0xFF;
    } else if (a < 0x9180) {
        // Bit 0 of screenPage picks the page the processor sees, while frameTick shows the one
        // picked by bit 1, so the program can build one page while the other is displayed.
        v = screenRam[static_cast<size_t>(screenPage & 1) * kPageSize + (a - 0x8000)];
    } else if (a < 0xA000) {
        v = ram[a - 0x9180];
    } else {
        switch (a) {
        case 0xC101:
            v = c101;
            // Reading this register acknowledges the frame interrupt. Without the clear, run would
            // ask for it again before the next instruction.
            vblTriggered = false;
            break;
        case 0xC103: v = static_cast<uint8_t>((aciaTriggered ? 0x08 : 0) | (vblTriggered ? 0x02 : 0)); break;
        // Bit 1 says the main board has taken the last byte, bit 0 that a new one waits. The main
        // board reads the mirror image at 0x3E00.
        case 0xC200: v = static_cast<uint8_t>((dataToSc2 ? 0 : 0x02) | (dataFromSc2 ? 0x01 : 0)); break;
        case 0xC201:
            v = sc2data;
            dataFromSc2 = false;
            ++bytesOut;
            break;
        default: break;
        }
    }
    vorn::busWatchRead(1, 1, a, v, pc);
    return v;
}

void ADDER2_CPU::write(uint16_t a, uint8_t v)
{
    if (a == 0x0000) {
        // Address 0 is ROM for reads but the page latch for writes. Other writes below 0x8000 fall
        // through to the switch and do nothing.
        screenPage = v;
    } else if (a >= 0x8000 && a < 0x9180) {
        // Pen bytes are stored in the screen RAM as well, so they read back. The pen changes
        // whichever page is selected.
        screenRam[static_cast<size_t>(screenPage & 1) * kPageSize + (a - 0x8000)] = v;
        if (a >= kPenFirst && a <= kPenLast)
            pen[a - kPenFirst] = penColour(v);
    } else if (a >= 0x9180 && a < 0xA000) {
        ram[a - 0x9180] = v;
    } else {
        switch (a) {
        case 0xC000: romPage = v & 3; break;
        case 0xC101: c101 = v; break;
        case 0xC200:
            dataFromSc2 = dataToSc2 = false;
            sc2data = data = 0;
            break;
        case 0xC201:
            data = v;
            dataToSc2 = true;
            break;
        default: break;
        }
    }
    vorn::busWatchWrite(1, 1, a, v, pc);
}

void ADDER2_CPU::load(const std::vector<uint8_t>& program, const std::vector<uint8_t>& graphics)
{
    // Images larger than the board's spaces are cut there.
    rom.assign(kRomSize, 0xFF);
    std::copy_n(program.begin(), std::min<size_t>(program.size(), kRomSize), rom.begin());
    tiles.assign(kTileSize, 0xFF);
    std::copy_n(graphics.begin(), std::min<size_t>(graphics.size(), kTileSize), tiles.begin());
    loaded = !program.empty();
}

void ADDER2_CPU::reset()
{
    // Screen RAM and work RAM keep their contents. The core is reset only with a program loaded,
    // since a 6809 takes its start address from the ROM.
    screenPage = c101 = romPage = 0;
    vblTriggered = aciaTriggered = dataFromSc2 = dataToSc2 = false;
    sc2data = data = 0;
    frameLeft = kFrameCycles;
    cycleDebt = 0;
    pen = kResetPens;
    if (loaded)
        mc6809::reset();
    irqCarry = 0;
}

void ADDER2_CPU::frameTick()
{
    // With screenPage at 2 the picture comes from offset 0x1180 while the processor still writes
    // the page at offset 0.
    const auto shown = screenRam.begin() + static_cast<std::ptrdiff_t>(((screenPage >> 1) & 1) * kPageSize);
    // An unchanged page under unchanged pens draws the same picture again.
    if (!pictureStale && pen == shownPen && std::equal(shownPage.begin(), shownPage.end(), shown))
        return;
    std::copy_n(shown, kPageSize, shownPage.begin());
    shownPen = pen;
    pictureStale = true;
}

void ADDER2_CPU::run(int32_t cycles)
{
    if (!loaded)
        return;
    // The last instruction may overshoot, and the negative rest carries over: a debt of 3 and an
    // instruction of 5 cycles leave -2, so the next 4 cycles buy 2.
    cycleDebt += cycles;
    // A gate that does not follow this board would let every step run: leave it out.
    Z20DebugGate* const gate = dbgGate && dbgGate->follows(kDebugSlot) ? dbgGate : nullptr;
    while (cycleDebt > 0) {
        if (gate && !gate->beforeStep(kDebugSlot)) {
            // A board held by the debugger still uses up its debt, otherwise this loop would not
            // end.
            --cycleDebt;
            continue;
        }
        // The flags act as levels and are tested before each instruction, so a request lasts until
        // the program reads 0xC101 or 0xC201 or clears the mailbox at 0xC200.
        if (vblTriggered || dataFromSc2)
            takeInterrupt(3);
        int32_t used = irqCarry + execute();
        irqCarry = 0;
        // An instruction reported as taking no time is charged one cycle, so the loop always ends.
        if (used < 1)
            used = 1;
        if (gate)
            gate->afterStep(kDebugSlot, static_cast<uint32_t>(used));
        cycleDebt -= used;
        frameLeft -= used;
        if (frameLeft < 1) {
            // Adding the period instead of setting it keeps the overshoot, so frames average 40000
            // cycles.
            frameLeft += kFrameCycles;
            // The copy is taken before the frame interrupt is flagged, so the handler's drawing
            // for the next frame cannot leak into this one.
            frameTick();
            ++frames;
            if (c101 & 1)
                vblTriggered = true;
        }
    }
}

void ADDER2_CPU::render()
{
    // load pads the tiles to full size, so this covers a board whose graphics were not loaded.
    if (tiles.size() < kTileSize) {
        std::fill(frame.begin(), frame.end(), shownPen[0]);
        pictureStale = false;
        return;
    }
    for (int t = 0; t < kMapRows; ++t) {
        for (int c = 0; c < kMapColumns; ++c) {
            const size_t at = static_cast<size_t>(t * kMapStride + 2 * c);
            const uint32_t e = (uint32_t{shownPage[at]} << 8) | shownPage[at + 1];
            const bool flipY = e & 0x4000, flipX = e & 0x2000;
            const uint32_t base = (((e & 0x1FFF) >> 6) << 11) + ((e & 0x3F) << 2);
            for (int r = 0; r < 8; ++r) {
                const uint32_t rowAt = base + (static_cast<uint32_t>(flipY ? 7 - r : r) << 8);
                uint32_t* out = frame.data() + static_cast<size_t>(8 * t + r) * kWidth + 8 * c;
                for (int k = 0; k < 4; ++k) {
                    // A byte holds two pixels, the left one in the high nibble. Mirroring must
                    // therefore reverse both the byte order and the nibbles within a byte.
                    const uint8_t b = tiles[rowAt + static_cast<uint32_t>(flipX ? 3 - k : k)];
                    const uint8_t first = flipX ? (b & 15) : (b >> 4);
                    const uint8_t second = flipX ? (b >> 4) : (b & 15);
                    out[2 * k] = shownPen[first];
                    out[2 * k + 1] = shownPen[second];
                }
            }
        }
    }
    pictureStale = false;
}

const uint32_t* ADDER2_CPU::picture()
{
    // A board without a program never draws: its picture stays black.
    if (pictureStale && loaded)
        render();
    return frame.data();
}

// ---- the video machine

TSCORPION2V::TSCORPION2V(std::string_view fileStem, std::string_view basePath,
                         std::vector<std::string>* romList)
    : TSCORPION2_20(fileStem, basePath, romList)
{
    adder.card = this;
    static constexpr uint8_t kE2Start[10] = {0x01, 0x04, 0x0A, 0x14, 0x00, 0x01, 0x01, 0x04, 0x0A, 0x14};
    std::copy(std::begin(kE2Start), std::end(kE2Start), e2ram.begin());
}

TSCORPION2V::~TSCORPION2V() = default;

void TSCORPION2V::hard_reset()
{
    TSCORPION2_20::hard_reset();
    // The variant's switches and hopper fitting survive, as do the EEPROM contents and its address
    // counter. Only the serial line state starts afresh.
    adder.reset();
    reel12Latch = 0;
    hopperRunning = hopperCoinSense = false;
    e2reg = e2state = e2cnt = e2data = e2rw = e2dataPin = e2dummywrite = 0;
}

int32_t TSCORPION2V::stepAll()
{
    const int32_t cycles = step();
    adder.run(cycles);
    return cycles;
}

void TSCORPION2V::applyVariant(const std::string& name)
{
    variant = name;
    // Clearing first means a second call leaves nothing of the earlier game. An unlisted name ends
    // with no held switches and no hopper.
    forced.fill(0);
    hasHopper = false;
    auto is = [&name](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == n; });
    };
    if (is({"quintoon", "quintond", "quintono"})) {
        forced[3] |= 7;
        forced[5] |= 4;
        forced[6] |= 0x10;
    } else if (is({"pyramid"})) {
        forced[3] |= 7;
        hasHopper = true;
    } else if (is({"sltblgtk", "sltblgtka"})) {
        forced[3] |= 3;
        hasHopper = true;
    } else if (is({"sltblgpo", "sltblgp1"})) {
        hasHopper = true;
    } else if (is({"gldncrwn", "gldncrwnhop", "qntoond", "qntoondo", "pokio", "paradice", "slotsnl"})) {
        forced[3] |= 7;
    }
}

uint8_t TSCORPION2V::hopperStatus()
{
    if (!hasHopper)
        return 0;
    if (!hopperRunning)
        return 15;
    // While the motor runs, time is cut into slots of 2000 cycles. In four of every eight slots
    // each call flips the sense bit, so the answer alternates between 12 and 14. An extra call
    // therefore shifts the sequence.
    if ((cycles64 / kHopperWindow) & 4)
        hopperCoinSense = !hopperCoinSense;
    return hopperCoinSense ? 12 : 14;
}

uint8_t TSCORPION2V::readMemory(uint16_t a)
{
    if (a >= 0x2000 && a < 0x2100) {
        // The chip must catch up to the present cycle first, or busy would answer for an earlier
        // moment.
        upd.runTo(cycles64);
        return static_cast<uint8_t>(hopperStatus() | (upd.busy() ? 0x80 : 0));
    }
    // Held switches are merged over the real ones and can only add set bits: forced[3] of 7 makes
    // 0x2303 read with bits 0 to 2 on.
    if (a >= 0x2300 && a <= 0x2307)
        return static_cast<uint8_t>(TSCORPION2_20::readMemory(a) | (forced[a & 7] & 0x1F));
    if (a >= 0x3C00 && a <= 0x3C06)
        return 0;
    if (a == 0x3C07)
        return static_cast<uint8_t>(e2dataPin & 1);
    if (a == 0x3E00)
        return static_cast<uint8_t>((adder.dataFromSc2 ? 0 : 0x02) | (adder.dataToSc2 ? 0x01 : 0));
    if (a == 0x3E01) {
        adder.dataToSc2 = false;
        return adder.data;
    }
    return TSCORPION2_20::readMemory(a);
}

void TSCORPION2V::writeMemory(uint16_t a, uint8_t v)
{
    if (a >= 0x2000 && a < 0x2100) {
        reel12Latch = v;
        if (hasHopper) {
            // The hopper runs only with both low bits set. A start or stop returns the sense bit
            // to its resting level.
            const bool running = (v & 3) == 3;
            if (running != hopperRunning)
                hopperCoinSense = false;
            hopperRunning = running;
        }
        return;
    }
    if (a >= 0x2100 && a < 0x2300)
        return;
    if (a == 0x3C80) {
        writeEeprom(v);
        return;
    }
    if (a == 0x3E00)
        return;
    if (a == 0x3E01) {
        // A byte sent before the Adder2 has read the previous one replaces it, so the program must
        // wait for bit 1 of 0x3E00.
        adder.sc2data = v;
        adder.dataFromSc2 = true;
        adder.aciaTriggered = true;
        ++adder.bytesIn;
        return;
    }
    TSCORPION2_20::writeMemory(a, v);
}

// ---- the serial EEPROM on two inverted lines: bit 0 SCL, bit 1 SDA

void TSCORPION2V::writeEeprom(uint8_t value)
{
    // The port drives the lines inverted: writing 0 lets both go high, and writing 3 pulls both
    // low.
    const int lines = (value ^ 3) & 3;
    const int old = e2reg;
    e2reg = lines;
    if (lines == old)
        return;
    const int scl = lines & 1, sda = (lines >> 1) & 1;
    const int oldScl = old & 1, oldSda = (old >> 1) & 1;
    // Data moving while the clock is high is a control signal: falling is a start, rising a stop.
    // A start in state 5, after the word address, marks the address write as the prelude to a
    // random read.
    if (scl && oldScl && sda != oldSda) {
        if (!sda) {
            e2dummywrite = e2state == 5 ? 1 : 0;
            e2state = 1;
            e2cnt = 0;
            e2data = 0;
        } else {
            e2state = 0;
            e2data = 0;
        }
        return;
    }
    if (scl && !oldScl)
        eepromBit(sda);
}

void TSCORPION2V::eepromBit(int sda)
{
    // One clock moves a bit each way, high bit first, so the same helper serves reads and writes.
    // It returns true on the eighth bit.
    auto shiftIn = [&] {
        if (e2cnt >= 8)
            return false;
        const int bit = 7 - e2cnt;
        e2data = (e2data & ~(1 << bit)) | (sda << bit);
        e2dataPin = (e2dataToRead >> 7) & 1;
        e2dataToRead = (e2dataToRead << 1) & 0xFF;
        return ++e2cnt == 8;
    };
    // The address wraps within its 16-byte page: 0x12F is followed by 0x120.
    auto nextInPage = [this] { e2address = (e2address & 0x3F0) | ((e2address + 1) & 0x0F); };
    switch (e2state) {
    case 1:
        if (shiftIn()) {
            // The device byte carries address bits 8 and 9 in its bits 1 and 2: 0xA5 selects 0x200
            // with the read bit set.
            e2address = (e2address & 0xFF) | (((e2data >> 1) & 3) << 8);
            e2rw = e2data & 1;
            e2state = 2;
            e2cnt = 0;
        }
        break;
    case 2:
        e2dataPin = 0;
        // The sender must release the data line on the acknowledge clock. If it is held low the
        // transfer is dropped.
        if (!sda) {
            e2state = 0;
        } else if (e2dummywrite) {
            e2dummywrite = 0;
            e2dataToRead = e2ram[static_cast<size_t>(e2address & 0x3FF)];
            e2state = e2rw ? 7 : 0;
        } else if (e2rw) {
            e2dataToRead = e2ram[static_cast<size_t>(e2address & 0x3FF)];
            e2state = 7;
        } else {
            e2state = 3;
        }
        e2data = 0;
        break;
    case 3:
        if (shiftIn()) {
            e2address = (e2address & 0x300) | (e2data & 0xFF);
            e2dataPin = 0;
            e2data = 0;
            e2state = 4;
            e2cnt = 0;
        }
        break;
    case 4:
        e2dataPin = 0;
        e2state = sda ? 5 : 0;
        break;
    case 5:
        if (shiftIn()) {
            e2state = 6;
            e2cnt = 0;
        }
        break;
    case 6:
        if (!sda) {
            e2state = 0;
        } else {
            // The byte is stored on its acknowledge clock, so a stop before that leaves the memory
            // unchanged.
            e2ram[static_cast<size_t>(e2address & 0x3FF)] = static_cast<uint8_t>(e2data);
            e2state = 5;
            nextInPage();
        }
        break;
    case 7:
        if (shiftIn())
            e2state = 8;
        break;
    case 8:
        e2state = 7;
        // The next byte is fetched here, ahead of the clocks that shift it out. Reading goes on
        // until a start or stop changes the state.
        nextInPage();
        e2dataToRead = e2ram[static_cast<size_t>(e2address & 0x3FF)];
        e2cnt = 0;
        e2data = 0;
        break;
    default: break;
    }
}
