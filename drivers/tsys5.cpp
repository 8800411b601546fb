/*
 * Models a 68000 board: step() runs the processor for one slice, then hands the cycles it took to
 * the meters, sound chips, reels, timer and serial port, and last raises any interrupt they ask
 * for. Processor accesses are decoded by read8 to write32, which serve ROM and RAM directly and
 * pass the rest to the device behind the address. The windows at 0x48000 and 0x4C000 also keep a
 * byte copy of what was written, in sh48 and sh4c. Devices share one clock, cycles64, so images
 * must be loaded and hard_reset() run before the first step.
 */
#include "drivers/tsys5.h"

#include "base/diagswitch.h"
#include "drivers/chunkedfill.h"
#include "drivers/romfiles.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace {

vorn::DiagSwitch sys5Log("SYS5_LOG", vorn::EnvMeaning::Set);

// Within a device's block the register number comes from address bits 1 and up, so an even address
// and the odd one after it reach the same register.
constexpr uint32_t kRam = 0x40000;
constexpr uint32_t kAcia = 0x46020;
constexpr uint32_t kPtm = 0x46040;
constexpr uint32_t kPia = 0x46060;
constexpr uint32_t kSoundChip = 0x460A0;
constexpr uint32_t kReelWindow = 0x48000;
constexpr uint32_t kStrobeWindow = 0x4C000;
constexpr uint32_t kInputs = 0x4C080;
constexpr uint32_t kSpeech = 0x4C100;
// The coil pattern of each 2-bit phase code.
constexpr int kPhasePattern[4] = {12, 6, 9, 3};
// The two status bytes differ in bit 0 alone: set while the speech chip is idle, clear while it is
// busy.
constexpr uint8_t kSpeechIdle = 0x15;
constexpr uint8_t kSpeechBusy = 0x14;

bool inReelWindow(uint32_t a)
{
    return a >= kReelWindow && a < kReelWindow + 0x20;
}

// The window's 256 bytes include the inputs at 0x4C080, so the write handlers test against kInputs
// again before they treat an access as a strobe.
bool inStrobeWindow(uint32_t a)
{
    return a >= kStrobeWindow && a < kStrobeWindow + 0x100;
}

bool inRam(uint32_t a)
{
    return a >= kRam && a < kRam + SYS5::kRamSize;
}

} // namespace

// ---- the processor's bus

uint8_t SYS5::busReadProgram8(uint32_t address, uint32_t)
{
    // The 68000 has 24 address lines, so the top byte is dropped before decoding. With a bank
    // installed, addresses from 0x20000 up to the ROM's end come from it, while the first 128 KiB
    // stay in rom.
    address &= 0xFFFFFF;
    if (address >= kRomSize)
        return 0;
    return bank && address >= 0x20000 ? bank[address - 0x20000] : rom[address];
}

// Goes through peek() rather than read8(), so looking at memory neither runs a device nor counts
// as an unmapped read; addresses without stored bytes show as 0.
uint8_t SYS5::peek8(uint32_t address)
{
    const int v = wired->peek(address & 0xFFFFFF);
    return v < 0 ? 0 : static_cast<uint8_t>(v);
}

// ---- construction and files

TSYS5::TSYS5(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    // The board reaches the driver through this pointer, and peek8 uses it without a test, so it
    // has to be set before the board is used.
    board.wired = this;
    board_type = 10;
    Suspended = false;
    acia.divBase = kAciaDivBase;
    datapak.timeout = kDatapakGap;
    upd.chipHz_ = 640000;
    upd.cpuHz_ = kClock;
    ptm.reset(1720000);
    alpha.enabled = 0;
}

TSYS5::~TSYS5() = default;

void TSYS5::run()
{
    while (!Terminated)
        step();
}

void TSYS5::placeRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    auto& rom = board.rom;
    // A single image is taken as already in processor order and is cut off at the ROM's size.
    if (images.size() == 1) {
        std::copy_n(images[0].begin(), std::min<size_t>(images[0].size(), rom.size()), rom.begin());
        return;
    }
    // Several images are interleaved in pairs, the first of a pair on even addresses and the
    // second on odd ones, each pair 64 KiB after the last. Byte 5 of image 3 lands at 0x10001 + 10
    // = 0x1000B. An image over 32 KiB runs into the next pair's area, where later images overwrite
    // it; an empty image leaves its lane untouched.
    for (size_t i = 0; i < images.size(); ++i) {
        const uint64_t base = (i / 2) * 0x10000 + (i & 1);
        for (size_t k = 0; k < images[i].size(); ++k) {
            const uint64_t at = base + 2 * uint64_t{k};
            if (at >= rom.size())
                break;
            rom[at] = images[i][k];
        }
    }
}

void TSYS5::load_intelhex()
{
    // A missing file still holds its place: the files after it keep their byte lanes.
    std::vector<std::vector<uint8_t>> images;
    for (const auto& l :
         readRomFiles(ROMList ? *ROMList : std::vector<std::string>{}, SYS5::kRomSize, "SYS5", images))
        std::fputs(l.c_str(), stderr);
    placeRomImages(images);
}

// ---- memory map

uint8_t TSYS5::unmappedRead(uint32_t address)
{
    ++unmappedReads;
    if (sys5Log.on())
        std::fprintf(stderr, "[sys5] read8 from %08x @ %08x\n", address, board.m68k_cpu.ppc);
    return 0;
}

void TSYS5::unmappedWrite(uint32_t)
{
    ++unmappedWrites;
}

// Inputs are active low, hence the inversions. Each takes two addresses, and the tests rely on
// running in ascending order. Matrix columns 0 to 4 follow the switches: 0x4C08B gives (11 - 6) >>
// 1 = column 2. The rest of the block reads 0xFF, as if nothing were pressed.
uint8_t TSYS5::inputByte(uint32_t a)
{
    if (a < kInputs + 2)
        return static_cast<uint8_t>(~dip1);
    if (a < kInputs + 4)
        return static_cast<uint8_t>(~dip2);
    if (a < kInputs + 6)
        return static_cast<uint8_t>(~rotary);
    if (a < kInputs + 0x10)
        return static_cast<uint8_t>(~matrix[(a - kInputs - 6) >> 1]);
    return 0xFF;
}

uint8_t TSYS5::read8(uint32_t a)
{
    if (a < SYS5::kRomSize)
        return board.bank && a >= 0x20000 ? board.bank[a - 0x20000] : board.rom[a];
    if (inRam(a))
        return board.ram[a - kRam];
    if (a == 0x46001)
        return unmappedRead(a);
    if (a == 0x46003)
        return 0;
    if (a >= kAcia && a < kAcia + 0x20)
        return acia.read(a >= kAcia + 2 ? 1 : 0);
    if (a >= kPtm && a < kPtm + 0x20)
        return ptm.read(static_cast<int>((a >> 1) & 7));
    if (a >= kPia && a < kPia + 0x20) {
        // Port A's pins are rebuilt just before the read so that the PIA sees the current matrix
        // column; bit 7 reads 0 while a meter is active.
        pia.ina = static_cast<uint8_t>(~((meterBank.active ? 0x80 : 0) | matrix[5]));
        return pia.read(static_cast<int>((a >> 1) & 3));
    }
    if (a >= 0x46080 && a < 0x460A0)
        return 0xFF;
    if (a >= kSoundChip && a < kSoundChip + 0x20)
        return 0;
    if (inReelWindow(a)) {
        // The shift moves the fitted reels' bits to the top of the byte: with six reels, bit 0
        // moves to bit 2 and bit 5 to bit 7. With none fitted the shift is 8 and the byte is 0.
        if (a == 0x48013)
            return static_cast<uint8_t>(reels.optos << (8 - std::clamp(reels.fitted, 0, 8)));
        return board.sh48[a - kReelWindow];
    }
    if (a >= kStrobeWindow && a < kInputs)
        return board.sh4c[a - kStrobeWindow];
    if (a >= kInputs && a < kInputs + 0x80)
        return inputByte(a);
    if (a == kSpeech + 1) {
        // The chip is brought up to cycles64 before its busy state is asked. That count moves on
        // after the processor's slice, so during a slice it still holds the slice's start.
        upd.runTo(cycles64);
        return upd.busy() ? kSpeechBusy : kSpeechIdle;
    }
    if (a == kSpeech + 5)
        return 0;
    return unmappedRead(a);
}

uint16_t TSYS5::read16(uint32_t a)
{
    if (a < SYS5::kRomSize || inRam(a + 1) || inRam(a))
        return static_cast<uint16_t>(read8(a) << 8 | read8(a + 1));
    if (inReelWindow(a)) {
        const auto& s = board.sh48;
        // Words 0 and 2 return the bytes stored at offsets 12 to 15, not those at their own
        // offsets, and word 4 is two active-low matrix columns. Other words are built from byte
        // reads, so a word at 0x48012 carries the opto byte in its low half.
        switch (a - kReelWindow) {
        case 0: return static_cast<uint16_t>(s[12] << 8 | s[13]);
        case 2: return static_cast<uint16_t>(s[14] << 8 | s[15]);
        case 4: return static_cast<uint16_t>((~matrix[7] & 0xFF) << 8 | (~matrix[6] & 0xFF));
        default: return static_cast<uint16_t>(read8(a) << 8 | read8((a + 1) & 0xFFFFFF));
        }
    }
    if (inStrobeWindow(a))
        return static_cast<uint16_t>(read8(a) << 8 | read8((a + 1) & 0xFFFFFF));
    // Word reads of the ACIA, PTM, PIA and sound addresses end here: they return 0, touch no
    // device and are not counted as unmapped.
    return 0;
}

uint32_t TSYS5::read32(uint32_t a)
{
    if (a < 0x44000)
        return uint32_t(read16(a)) << 16 | read16((a + 2) & 0xFFFFFF);
    // Long reads take the stored bytes even from kInputs on, where byte and word reads give the
    // live inputs. The index wraps at the window's end.
    if (inStrobeWindow(a)) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; ++i)
            v = v << 8 | board.sh4c[(a - kStrobeWindow + i) & 0xFF];
        return v;
    }
    if (inReelWindow(a)) {
        const auto& s = board.sh48;
        if (a == kReelWindow) {
            // Bytes 12-15 turned by one nibble for each fitted reel; eight reels turn it whole.
            const uint32_t v = uint32_t(s[12]) << 24 | uint32_t(s[13]) << 16 | uint32_t(s[14]) << 8 | s[15];
            // With six reels the turn is 24 bits, so stored bytes 12 34 56 78 read as 0x34567812.
            // The remainder by 32 makes eight reels a turn of 0.
            return std::rotr(v, (4 * std::clamp(reels.fitted, 0, 8)) % 32);
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; ++i)
            v = v << 8 | s[(a - kReelWindow + i) & 0x1F];
        return v;
    }
    return 0;
}

void TSYS5::write8(uint32_t a, uint8_t v)
{
    if (inRam(a)) {
        board.ram[a - kRam] = v;
    } else if (a == 0x46001 || (a >= 0x46080 && a < 0x460A0)) {
        // Ignored by the board.
    } else if (a >= kAcia && a < kAcia + 0x20) {
        acia.write(static_cast<int>((a >> 1) & 1), v);
    } else if (a >= kPtm && a < kPtm + 0x20) {
        ptm.write(static_cast<int>((a >> 1) & 7), v);
    } else if (a >= kPia && a < kPia + 0x20) {
        piaWrite(static_cast<int>((a >> 1) & 3), v);
    } else if (a >= kSoundChip && a < kSoundChip + 0x20) {
        soundChipWrite(a, v);
    } else if (inReelWindow(a)) {
        board.sh48[a - kReelWindow] = v;
        reelWindowWrite8(a - kReelWindow, v);
    } else if (inStrobeWindow(a)) {
        // Each strobe spans 8 bytes, with its register in address bits 1 and 2. For 0x4C02D the
        // offset is 0x2D, giving strobe 5, register 2, which is LED digit 5. From kInputs on, a
        // write is merely stored.
        if (a < kInputs)
            strobe(static_cast<int>((a >> 3) & 31) & 15, static_cast<int>((a >> 1) & 3), v);
        board.sh4c[a - kStrobeWindow] = v;
    } else if (a >= kSpeech && a < kSpeech + 0x20) {
        speechWrite(a, v);
    } else {
        unmappedWrite(a);
    }
}

void TSYS5::write16(uint32_t a, uint16_t v)
{
    // Both bytes must lie in RAM; a word that straddles its end is not split but falls through to
    // the unmapped count.
    if (inRam(a) && inRam(a + 1)) {
        board.ram[a - kRam] = static_cast<uint8_t>(v >> 8);
        board.ram[a + 1 - kRam] = static_cast<uint8_t>(v);
        return;
    }
    if (inReelWindow(a)) {
        const uint32_t o = (a - kReelWindow) & 0x1F;
        switch (o) {
        case 0: break;
        case 6: controlWord(v); break;
        case 8: reelNibbles(v, 0); break;
        case 10: reelNibbles(v, 4); break;
        case 12:
            // The 68000 is big-endian, so the low byte of this word is offset 13 and the high byte
            // offset 12. The groups match those the byte writes at these offsets use.
            reelLampGroup(0, static_cast<uint8_t>(v));
            reelLampGroup(2, static_cast<uint8_t>(v >> 8));
            break;
        case 14:
            reelLampGroup(4, static_cast<uint8_t>(v));
            reelLampGroup(6, static_cast<uint8_t>(v >> 8));
            break;
        default:
            if (sys5Log.on())
                std::fprintf(stderr, "[sys5] Write16 %05x %08x @ %08x\n", v, a, board.m68k_cpu.ppc);
            break;
        }
        // The copy is updated for every offset, including those without an action, because later
        // reads of the window are answered from it.
        board.sh48[o] = static_cast<uint8_t>(v >> 8);
        board.sh48[(o + 1) & 0x1F] = static_cast<uint8_t>(v);
        return;
    }
    if (inStrobeWindow(a)) {
        const uint32_t w = (a >> 1) & 0x7F;
        if (a < kInputs) {
            if (v > 0xFF && sys5Log.on())
                std::fprintf(stderr, "[sys5] strobe %u reg %u word %04x @ %08x\n", w >> 2, w & 3, v,
                             board.m68k_cpu.ppc);
            // The low byte alone drives the strobe; the high byte goes no further than the stored
            // copy.
            strobe(static_cast<int>(w >> 2) & 15, static_cast<int>(w & 3), static_cast<uint8_t>(v));
        }
        board.sh4c[a - kStrobeWindow] = static_cast<uint8_t>(v >> 8);
        board.sh4c[(a + 1 - kStrobeWindow) & 0xFF] = static_cast<uint8_t>(v);
        return;
    }
    if (sys5Log.on())
        std::fprintf(stderr, "[sys5] Write16 %04x %08x @ %08x\n", v, a, board.m68k_cpu.ppc);
    // A word write to a byte-wide device such as the ACIA, PTM or PIA also ends here, counted once
    // and not passed on.
    unmappedWrite(a);
}

void TSYS5::write32(uint32_t a, uint32_t v)
{
    if (inRam(a) && inRam(a + 3)) {
        for (uint32_t i = 0; i < 4; ++i)
            board.ram[a + i - kRam] = static_cast<uint8_t>(v >> (24 - 8 * i));
        return;
    }
    if (inStrobeWindow(a)) {
        if (a < kInputs) {
            // One long write fills a whole strobe: its upper three bytes act as registers 0, 1 and
            // 2. Writing 0x0A0B3F00 to 0x4C010 selects strobe 2, puts 0x0A on lamps 32-39 and 0x0B
            // on lamps 40-47, and sends 0x3F to digit 2.
            const uint32_t c = a - kStrobeWindow;
            const int s = static_cast<int>(c >> 3) & 15;
            lamps.setBits(v >> 24, 16 * s, 8);
            lamps.setBits((v >> 16) & 0xFF, 16 * s + 8, 8);
            ledDigit(s, static_cast<uint8_t>(v >> 8));
        }
        for (uint32_t i = 0; i < 4; ++i)
            board.sh4c[(a - kStrobeWindow + i) & 0xFF] = static_cast<uint8_t>(v >> (24 - 8 * i));
        return;
    }
    if (inReelWindow(a)) {
        // A long write here is stored without any action: reels, lamps and the control word
        // respond to byte or word writes.
        for (uint32_t i = 0; i < 4; ++i)
            board.sh48[(a - kReelWindow + i) & 0x1F] = static_cast<uint8_t>(v >> (24 - 8 * i));
        if (sys5Log.on())
            std::fprintf(stderr, "[sys5] serial write %08x to %08x @ %08x\n", v, a, board.m68k_cpu.ppc);
        return;
    }
    if (sys5Log.on())
        std::fprintf(stderr, "[sys5] Write32 %08x %08x @ %08x\n", v, a, board.m68k_cpu.ppc);
    unmappedWrite(a);
}

// Reads without side effects for the debugger paths. It returns -1 where no stored byte exists,
// which includes the devices and the inputs, so callers can tell that from a stored 0.
int TSYS5::peek(uint32_t a) const
{
    if (a < SYS5::kRomSize)
        return board.bank && a >= 0x20000 ? board.bank[a - 0x20000] : board.rom[a];
    if (inRam(a))
        return board.ram[a - kRam];
    if (inReelWindow(a))
        return board.sh48[a - kReelWindow];
    if (a >= kStrobeWindow && a < kInputs)
        return board.sh4c[a - kStrobeWindow];
    return -1;
}

// ---- the reel and lamp window

void TSYS5::reelNibbles(uint16_t word, int firstReel)
{
    // Each nibble's low two bits are one reel's phase code. Word 0x0213 with firstReel 0 gives
    // codes 3, 1, 2, 0 for reels 0 to 3, hence coil patterns 3, 6, 9, 12.
    for (int i = 0; i < 4; ++i)
        reels.step(firstReel + i, kPhasePattern[(word >> (4 * i)) & 3]);
}

void TSYS5::reelWindowWrite8(uint32_t o, uint8_t v)
{
    switch (o) {
    case 0: break;
    case 8: reelNibbles(v, 2); break;
    case 9: reelNibbles(v, 0); break;
    case 10: reelNibbles(v, 6); break;
    case 11: reelNibbles(v, 4); break;
    case 12: reelLampGroup(2, v); break;
    case 13: reelLampGroup(0, v); break;
    case 14: reelLampGroup(6, v); break;
    case 15: reelLampGroup(4, v); break;
    default:
        ++unmappedWrites;
        if (sys5Log.on())
            std::fprintf(stderr, "[sys5] Write8 %02x %08x @ %08x\n", v, kReelWindow + o, board.m68k_cpu.ppc);
        break;
    }
}

void TSYS5::reelLampGroup(int g, uint8_t v)
{
    // Byte bit and lamp offset above 256 + g.
    constexpr int kBits[6][2] = {{2, 0}, {6, 1}, {1, 8}, {5, 9}, {0, 16}, {4, 17}};
    // One byte lights three lamps on each of two neighbouring reels; bits 3 and 7 are unused. For
    // group 2, bit 2 is lamp 258 and bit 6 lamp 259, while bit 1 is lamp 266, one row further on.
    for (const auto& b : kBits)
        lamps.setBits((v >> b[0]) & 1u, 256 + g + b[1], 1);
}

// The inverse of the numbering in reelLampGroup: three rows of eight reels. Lamp 266 is reel 266 &
// 7 = 2, row 10 >> 3 = 1. Lamps outside 256-279 return false and leave reel and row unchanged.
bool TSYS5::reelLampCell(int lamp, int& reel, int& row)
{
    if (lamp < 256 || lamp >= 280)
        return false;
    reel = lamp & 7;
    row = (lamp - 256) >> 3;
    return true;
}

void TSYS5::setTriacs(uint16_t word)
{
    triacBank.set(word);
    triac.write(triacBank.value);
}

void TSYS5::controlWord(uint16_t value)
{
    // Just the changed bits cause work, so repeating a word neither notifies the host again nor
    // rewrites the triacs. coinParallel selects between two layouts of the same word.
    const uint16_t d = value ^ ctrl;
    if (coinParallel) {
        if (d & 0xFE00) {
            if (d & 0x0200) {
                // Bit 9 moves down to bit 4, so status is either 0x10 or 0.
                status = static_cast<uint8_t>((value >> 5) & 0x10);
                TSystem::notifyHost(this, status);
            }
            if (d & 0xFC00) {
                inhibits = static_cast<uint8_t>(value >> 10);
                lamps.setBits(value & 0xFF, 256, 8);
            }
        }
        // A low nibble of 12 enables the triacs and bits 4-6 choose one of eight: 0x3C gives 1 <<
        // 3 = 0x0008. With another low nibble they are all switched off.
        if (d & 0x7F)
            setTriacs((value & 15) == 12 ? static_cast<uint16_t>(1u << ((value >> 4) & 7)) : 0);
    } else {
        if (d & 0xF800) {
            // In this layout the inhibits are the top five bits, and they are mirrored on lamps
            // from 288.
            inhibits = static_cast<uint8_t>(value >> 11);
            lamps.setBits(inhibits, 288, 8);
        }
        if (d & 0x7F) {
            if (d & 0x40) {
                status = static_cast<uint8_t>((value >> 2) & 0x10);
                TSystem::notifyHost(this, status);
            }
            if (d & 0x3F)
                setTriacs((value & 15) == 12 ? static_cast<uint16_t>(1u << ((value >> 4) & 3)) : 0);
        }
    }
    // Stored last, since the comparison at the top needs the previous word; hard_reset sets it to
    // 0, so the first word is compared with all bits clear.
    ctrl = value;
}

// ---- strobes, speech, alpha, sound chip and PIA

void TSYS5::ledDigit(int digit, uint8_t value)
{
    if (leds.writeDigitShown(value, digit))
        for (int i = 0; i < 16; ++i)
            seg7.digits[static_cast<size_t>(i)] = static_cast<uint8_t>(leds.segs[static_cast<size_t>(i)]);
}

// A strobe owns 16 lamps in two bytes and one LED digit: strobe 3, register 1 is lamps 56-63.
// Register 3 does nothing.
void TSYS5::strobe(int s, int reg, uint8_t value)
{
    switch (reg) {
    case 0: lamps.setBits(value, 16 * s, 8); break;
    case 1: lamps.setBits(value, 16 * s + 8, 8); break;
    case 2: ledDigit(s, value); break;
    default: break;
    }
}

void TSYS5::speechWrite(uint32_t a, uint8_t v)
{
    switch (a & 15) {
    case 1:
        // Order matters: the chip first plays up to the present under its old state, then takes
        // the phrase number, and the start pulse follows once that number is in place.
        upd.runTo(cycles64);
        upd.setData(v);
        upd.startPulse();
        ++sndWrites;
        if (sys5Log.on())
            std::fprintf(stderr, "[sys5] phrase %02X (ctl %02X) at %llu\n", v, lastSndCtl,
                         static_cast<unsigned long long>(cycles64));
        break;
    case 3:
        ++alphaWrites;
        if (v > 7 && sys5Log.on())
            std::fprintf(stderr, "[sys5] write8 Alpha %02x @ %08x\n", v, board.m68k_cpu.ppc);
        alpha.clockIn((v >> 2) & 1, v & 1, (v >> 1) & 1);
        if ((v & 4) && alpha.brightness != alphaRecBright)
            alphaRecBright = alpha.brightness;
        break;
    case 5:
        upd.runTo(cycles64);
        // Bits 1 and 2 select a 128 KiB page: 2 gives 0x20000 and 6 gives 0x60000. The reset input
        // is 1 for any nonzero value, so page 0 with reset released needs another bit, as in the
        // value 1.
        upd.bankBase_ = static_cast<uint32_t>(v & 6) << 16;
        upd.setReset(v != 0 ? 1 : 0);
        ++sndCtl;
        if (v != lastSndCtl && sys5Log.on())
            std::fprintf(stderr, "[sys5] 0x4C105 <- %02X at %llu\n", v,
                         static_cast<unsigned long long>(cycles64));
        lastSndCtl = v;
        break;
    case 7: break;
    default:
        ++unmappedWrites;
        if (sys5Log.on())
            std::fprintf(stderr, "[sys5] write8 %02x to %08x ?? @ %08x\n", v, a, board.m68k_cpu.ppc);
        break;
    }
}

void TSYS5::soundChipWrite(uint32_t a, uint8_t v)
{
    const bool a1 = (a >> 1) & 1;
    if (sys5Log.on())
        std::fprintf(stderr, "[sys5] snd chip %s %02X at %llu\n", a1 ? "data" : "addr", v,
                     static_cast<unsigned long long>(cycles64));
    if (!yamaha) {
        // The SAA1099 has its ports the other way round: data at A1 = 0, the register select at
        // A1 = 1 (which clocks the envelopes that run on it).
        if (a1)
            saa.writeAddress(v & 31);
        else
            saa.write(v);
        return;
    }
    // The register number stays latched in ymAddr, so successive data writes go to the same
    // register until a new number is written.
    if (!a1) {
        ymAddr = v;
    } else {
        ym.writeReg(ymAddr, v);
        ++ymWrites;
    }
}

void TSYS5::piaWrite(int reg, uint8_t v)
{
    // The output is masked with the direction register before and after the write, so a change to
    // either one can move a meter line. Bit 7 is left out of the comparison and the meter value.
    const uint8_t oldB = pia.orb & static_cast<uint8_t>(pia.ddrb);
    pia.write(reg, v);
    if (pia.ca2Out != ca2)
        ca2 = pia.ca2Out;
    const uint8_t newB = pia.orb & static_cast<uint8_t>(pia.ddrb);
    if ((oldB ^ newB) & 0x7F) {
        if (meterBank.write(newB & 0x7F))
            meter.setOutputLevel(meterBank.last);
    }
}

// ---- step

int32_t TSYS5::step()
{
    // Works on cycles from earlier steps and takes off at most one tick per step; any excess stays
    // in meterAcc for the next one.
    if (meterAcc >= kMeterTick) {
        meterAcc -= kMeterTick;
        if (++meterDiv >= kMeterTicksPerCount) {
            meterDiv -= kMeterTicksPerCount;
            if (meterBank.tick())
                meter.setOutputLevel(meterBank.last);
        }
    }
    // Kept from before the slice because the samples made below are stamped from its start, one
    // kSoundPeriod apart.
    const uint64_t before = cycles64;
    const int32_t c = static_cast<int32_t>(board.execute());
    Total_cycles += static_cast<uint32_t>(c);
    cycles64 += static_cast<uint64_t>(c);
    meterAcc += c;

    sndAcc += c;
    for (uint64_t k = 0; sndAcc >= kSoundPeriod; ++k) {
        sndAcc -= kSoundPeriod;
        if (!yamaha) {
            if (saa.render()) {
                ++saaChanges;
                saaStream.setLevel(before + kSoundPeriod * k, saa.out);
            }
            continue;
        }
        const int16_t s = static_cast<int16_t>(ym.calcSamples());
        // The stream records level changes, so an unchanged sample adds nothing to it.
        if (s != ymLast) {
            ymLast = s;
            ++ymChanges;
            ymStream.setLevel(before + kSoundPeriod * k, s);
        }
    }
    upd.runTo(cycles64);

    reelAcc -= c;
    if (reelAcc <= 0) {
        // Adding the period instead of assigning it carries the overshoot over, so long slices do
        // not slow the settling down.
        reelAcc += kReelSettle;
        reels.now = static_cast<uint32_t>(cycles64);
        if (reels.active)
            reels.settleTick(false);
    }
    ptmAcc += c;
    if (ptmAcc >= kPtmDivide) {
        // The timer gets whole divided clocks; the remainder waits in ptmAcc so that no cycles are
        // lost between steps.
        ptm.clock(ptmAcc / kPtmDivide);
        ptmAcc %= kPtmDivide;
    }
    // The transmitter advances while a byte is waiting, and the data pak receives that byte when
    // transmitTick reports it done.
    if (!acia.tdrEmpty && acia.transmitTick(c))
        datapak.receiveByte(acia.tdr, static_cast<int32_t>(cycles64));

    // Vectors 28 and 27 are the 68000's autovectors, 24 plus the level. The ACIA goes first, and
    // the timer is considered in steps where the ACIA is not asking. The request is repeated each
    // step while its condition lasts.
    if (acia.irqAsserted())
        board.raiseInterrupt(4, 28);
    else if (ptm.status & 0x80)
        board.raiseInterrupt(3, 27);
    return c;
}

void TSYS5::renderSound(int16_t* out, int count)
{
    fillInChunks(out, count, kRenderChunk, mixScratch, [this](int32_t* buffer, int n) {
        // The speech stream is rendered into the buffer first, and the other two are then mixed
        // into it, so this order must stay.
        upd.stream.render(buffer, n, cycles64);
        ymStream.mixInto(buffer, n, cycles64);
        saaStream.mixInto(buffer, n, cycles64);
    });
}

// ---- reset and the driver operations

void TSYS5::hard_reset()
{
    Total_cycles = 0;
    Last_cycles = 0;
    board.resetCpuMode = mc68000::kModel68000;
    // A 68000 takes its stack pointer and start address from the first eight bytes of memory at
    // reset, so the ROM has to be in place by now. RAM is not cleared here; clearNvram does that.
    board.reset();
    meterAcc = meterDiv = 0;
    clearMeterPulses(meterBank);
    pia = Z20Pia6821{};
    // Set after the PIA has been replaced by a fresh object, which would otherwise discard these
    // input levels.
    pia.ca2in = pia.cb2in = 1;
    ptm.reset(1720000);
    acia.resetTransmitter();
    ym.reset();
    for (auto& c : saa.ch)
        c.counter = 0;
    saa.sampleRate = Z20Saa1099::kSampleRate;
    datapak.type = 0;
    datapak.count = 0;
    datapak.buf.fill(0);
    datapak.replyPos = datapak.replyLeft = 0;
    datapak.timer = 0;
    datapak.pace = 40;
    datapak.idle = 1;
    ptmAcc = sndAcc = 0;
    ctrl = 0;
    inhibits = 0;
    reelAcc = kReelSettle;
    // The clock returns to 0, so the recorded speech steps and the other streams' positions below
    // are reset with it; otherwise they would refer to times ahead of the clock.
    cycles64 = 0;
    upd.installRom(updRom.empty() ? nullptr : updRom.data(), updRom.size());
    upd.setGain(0.5);
    upd.restart();
    upd.stream.steps.clear();
    upd.updateOutput();
    ymStream.pos = 0;
    saaStream.pos = 0;
    ymLast = 0;
}

uint32_t TSYS5::getPC()
{
    return board.m68k_cpu.pc;
}

uint8_t TSYS5::peekByte(uint32_t address)
{
    const int v = peek(address & 0xFFFFFF);
    return v < 0 ? 0 : static_cast<uint8_t>(v);
}

void TSYS5::pokeByte(uint32_t address, uint8_t value)
{
    address &= 0xFFFFFF;
    // Pokes reach RAM alone; a write to ROM, a device or a window copy is dropped silently.
    if (inRam(address))
        board.ram[address - kRam] = value;
}

int TSYS5::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    // The instruction length is returned even without a text buffer, so a caller can step through
    // code; text that does not fit is cut and still terminated.
    const uint32_t length = board.disassemble(address, line);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(length);
}

void TSYS5::clearNvram()
{
    board.ram.fill(0);
}
