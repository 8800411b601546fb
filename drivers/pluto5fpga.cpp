/*
 * Models the board's FPGA as a set of byte registers whose meaning comes from a descriptor, so one
 * read path and one write path serve several layouts. A write is latched first and then acts on
 * reels, hoppers, lamps, digits, meters or the display, through pointers that may be null. On a
 * read, readRegister() picks the source and read() then lays the mechanism and hopper lines over
 * it. The methods here that change the descriptor finish with reset(), because latched values
 * belong to the old layout. The rest is the diagnostic log, which limits how often each kind of
 * line is printed.
 */
#include "drivers/pluto5fpga.h"

#include "base/diagswitch.h"
#include "devices/alpha.h"
#include "devices/firstgen.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace {

// A number in C notation; nothing for text that is none.
bool fpgaParseNumber(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    // No digits at all, or text left over after them, refuses the whole string. Base 0 takes
    // "0x3F" as 63, but "3F" stops at the F and is refused; out then keeps its old value.
    if (end == text.c_str() || *end != '\0')
        return false;
    out = v;
    return true;
}

bool fpgaEnvNumber(const char* variable, long& out)
{
    const auto text = vorn::environmentText(variable);
    return text && fpgaParseNumber(*text, out);
}

// Builds a mask from bit numbers, which must lie in 0-31: {9, 10, 11} gives 0xE00.
uint32_t fpgaBits(std::initializer_list<int> bits)
{
    uint32_t m = 0;
    for (int b : bits)
        m |= 1u << b;
    return m;
}

// How long a coin line stays low, counted in reads of the coin register and not in time.
constexpr int kFpgaCoinReads = 60;

// Where reels 0-5 are parked after a reset.
constexpr int kFpgaParkedReel[6] = {40, 56, 24, 72, 8, 64};

} // namespace

// The base layout, which mab() copies. Reads and writes are decoded separately, so one offset can
// serve both: a write to 0 steps reels 0 and 1 while a read of 0 returns a DIL nibble.
FpgaDescriptor FpgaDescriptor::pfdDefaults()
{
    FpgaDescriptor d;
    d.name = "PFD";
    d.xcra_off = 16;
    d.xmpx_off = 17;
    d.xdra_off = 18;
    // Reading this offset returns the ID, while writing it still selects the lamp column.
    d.id_off = d.xmpx_off;
    d.reel01_off = 0;
    d.reel23_off = 2;
    // 255 marks a register block the layout lacks; the pair test in write() never matches it.
    d.reel45_off = 255;
    d.optos_off = 0;
    d.inputs1_off = 2;
    d.inputs2_off = 4;
    d.meters_off = 14;
    d.hopper_off = 10;
    d.sfx1_off = 22;
    d.sfx2_off = 23;
    d.aux_off = 24;
    d.lamp_off = 128;
    d.reset_off = 24;
    d.clk_off = 25;
    d.data_off = 26;
    return d;
}

FpgaDescriptor FpgaDescriptor::mab()
{
    FpgaDescriptor d = pfdDefaults();
    d.name = "MAB";
    d.reel45_off = 4;
    return d;
}

FpgaDescriptor FpgaDescriptor::leps()
{
    FpgaDescriptor d;
    // The name matters beyond logging: write() compares it with "LEPS" to choose the bit that
    // drives the second hopper.
    d.name = "LEPS";
    d.id_off = 0x41;
    d.xcra_off = 0x40;
    d.xmpx_off = 0x41;
    d.xdra_off = 0x42;
    d.reel01_off = 0x10;
    d.reel23_off = 0x12;
    d.reel45_off = 0xFF;
    d.optos_off = 0x10;
    d.inputs1_off = 0x12;
    d.inputs2_off = 0x14;
    d.dil_off = 0x10;
    d.meters_off = 0xFF;
    d.hopper_off = 0x1C;
    d.sfx1_off = 0x46;
    d.sfx2_off = 0x47;
    d.aux_off = 0x48;
    d.lamp_off = 0x80;
    d.reset_off = 0x4A;
    d.clk_off = 0x49;
    d.data_off = 0x48;
    return d;
}

FpgaDescriptor FpgaDescriptor::project()
{
    FpgaDescriptor d;
    d.name = "PROJECT";
    d.id_off = 0xFF;
    d.xcra_off = 0x30;
    d.xmpx_off = 0x31;
    d.xdra_off = 0x32;
    d.reel01_off = d.reel23_off = d.reel45_off = 0xFF;
    d.optos_off = 0x00;
    d.inputs1_off = d.inputs2_off = 0xFF;
    d.meters_off = 0x0C;
    d.hopper_off = 0xFF;
    d.sfx1_off = 0x36;
    d.sfx2_off = 0x37;
    d.aux_off = 0x10;
    d.lamp_off = 0x80;
    d.reset_off = 0x10;
    d.clk_off = 0x11;
    d.data_off = 0x12;
    d.input_scheme = 2;
    d.mux_addr_off = 0xFF;
    // A count, then offsets, then bit numbers. Both coin returns are read in register 7, bit 0 for
    // hoppr and bit 1 for hoppr2.
    d.hopper_return_bits = {2, {0x07, 0x07}, {0, 1}};
    // Writing 0x06 to register 7 runs both motors. A count above 0 also turns off the hopper_off
    // decoding in write().
    d.hopper_motor_bits = {2, {0x07, 0x07}, {1, 2}};
    // Passes all eight meter lines; a mask of 0 would mean the default 0x3C in write().
    d.meter_mask = 0xFF;
    d.scan_strobe_off = 0x09;
    d.scan_first = 0x10;
    d.scan_columns = 0x08;
    d.gate_first_switch = 0x20;
    d.gate_count = 8;
    d.gate_masks = {fpgaBits({9, 10, 11}),  fpgaBits({11, 12, 13}),        fpgaBits({9, 11, 12}),
                    fpgaBits({10, 11, 12}), fpgaBits({9, 10, 11, 12, 13}), fpgaBits({11}),
                    fpgaBits({9, 11, 13}),  fpgaBits({9, 11, 12, 13})};
    d.duart_base = 0x400000;
    // While bit 0 of the latch at register 7 is set, read() holds both hopper return lines low,
    // whatever the coin sensors say.
    d.drive_feedback = true;
    d.drive_feedback_reg = 0x07;
    d.drive_feedback_bit = 0;
    // Matrix positions fed by the key settings; the place in the list decides which setting bit
    // counts, see keySwitchActive(). 84 is 64 + 2 * 8 + 4, so column 2, row 4. The closing 0 is an
    // unused entry.
    d.key_switches = {84, 85, 86, 87, 79, 78, 76, 74, 0};
    return d;
}

// Leaves out untouched for an unknown name. The base layout's own name, "PFD", is not among those
// accepted.
bool FpgaDescriptor::builtIn(const std::string& name, FpgaDescriptor& out)
{
    if (name == "MAB")
        out = mab();
    else if (name == "LEPS")
        out = leps();
    else if (name == "PROJECT")
        out = project();
    else
        return false;
    return true;
}

// Looks for runs of 20 big-endian longwords that share their upper 24 bits and whose low bytes
// follow a fixed pattern. With r = 0x30, a = 0x10 and io = 0 the low bytes are 31 30 31 32 33 34
// 35 36 37 37, then 10 to 17, then 00 00. Returns the number found, or -1 when two of them
// disagree; first is only set when at least one is found.
int findFpgaTables(const uint8_t* image, uint32_t length, FpgaTable& first)
{
    int count = 0;
    // The 64-bit position keeps p + 80 from wrapping for an image length near the 32-bit limit.
    // Tables are expected on even addresses only.
    for (uint64_t p = 0; p + 80 <= length; p += 2) {
        uint32_t v[20];
        for (int i = 0; i < 20; ++i) {
            const uint8_t* b = image + p + 4 * i;
            v[i] = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                   static_cast<uint32_t>(b[2]) << 8 | b[3];
        }
        // Passes over zero-filled and erased ROM before the costlier comparisons.
        if (v[0] == 0 || v[0] == 0xFFFFFFFF)
            continue;
        bool samePage = true;
        for (int i = 1; i < 20 && samePage; ++i)
            samePage = (v[i] >> 8) == (v[0] >> 8);
        if (!samePage)
            continue;
        uint8_t l[20];
        for (int i = 0; i < 20; ++i)
            l[i] = static_cast<uint8_t>(v[i]);
        // The three block bases are read from fixed places in the run; the checks below then
        // require every other low byte to agree with them. The casts make the sums wrap at 8 bits
        // like the bytes they are compared with.
        const uint8_t r = l[1], a = l[10], io = l[18];
        bool ok = l[0] == static_cast<uint8_t>(r + 1) && l[2] == static_cast<uint8_t>(r + 1) &&
                  l[9] == l[8] && l[19] == io;
        for (int i = 3; i <= 8 && ok; ++i)
            ok = l[i] == static_cast<uint8_t>(r + i - 1);
        for (int i = 11; i <= 17 && ok; ++i)
            ok = l[i] == static_cast<uint8_t>(a + i - 10);
        if (!ok)
            continue;
        const FpgaTable t{r, a, io, static_cast<uint32_t>(p)};
        if (count == 0) {
            first = t;
        } else if (t.reg != first.reg || t.aux != first.aux || t.io != first.io) {
            // Tables with different bases leave no single layout to choose, so the caller gets -1
            // even though first is already filled.
            return -1;
        }
        ++count;
        // Together with the loop's own step this moves on 80 bytes, so the next search starts
        // after the table just accepted.
        p += 78; // the loop adds the last 2
    }
    return count;
}

fpga::fpga()
{
    reset();
}

// PLUTO5_VARIANT, when set, wins over the name passed in. An unknown name keeps the current
// descriptor, but the machine is still reset and no longer counts as running the default variant.
void fpga::selectVariant(const std::string& name)
{
    std::string chosen = name;
    if (const auto env = vorn::environmentText("PLUTO5_VARIANT"))
        chosen = *env;
    FpgaDescriptor d;
    if (FpgaDescriptor::builtIn(chosen, d))
        var = d;
    defaultVariant = false;
    reset();
}

// Takes the layout as given, without looking at PLUTO5_VARIANT. The descriptor must be stored
// before reset(), which reads the ID and the display polarity from it.
void fpga::useDescriptor(const FpgaDescriptor& d)
{
    var = d;
    defaultVariant = false;
    reset();
}

// Puts latches, inputs and reels back to their starting state for the current descriptor. The
// wired device pointers are kept, and lamps, digits and hopper motors are not touched here.
void fpga::reset()
{
    reg.fill(0);
    // Input lines are active low, so all ones means nothing is closed.
    inputs.fill(0xFF);
    dil1 = dil2 = 0;
    mux_sel = mux_group = scan_slot = 0;
    // -1 means no coil phase seen yet: the first valid pattern then only lines the reel up and
    // does not move it.
    reel_phase.fill(-1);
    reel_align.fill(0);
    if (reel) {
        // Clear is right for the parked positions, which run from 8 to 72 and so lie outside the
        // opto window of stepReel().
        reel->optos = 0;
        for (int r = 0; r < 6; ++r) {
            reel->pos[r] = kFpgaParkedReel[r];
            // reelpos counts the opposite way to pos: 40 becomes 56. The remainder keeps position
            // 0 at 0 instead of 96.
            reel->reelpos[r] = static_cast<uint8_t>((96 - kFpgaParkedReel[r]) % 96);
            reel->changed[r] = 1;
        }
    }
    output_enable = false;
    shift_busy = 0;
    id_logged = false;
    id_value = var.id;
    long n = 0;
    // The environment is read at every reset and wins over the descriptor; only the low 8 bits of
    // the number are kept.
    if (fpgaEnvNumber("PLUTO5_FPGAID", n))
        id_value = static_cast<uint8_t>(n);
    // Bit 0 inverts the display's reset line, bit 1 its data line and bit 2 its clock. The
    // fallback of 3 therefore inverts reset and data but not the clock.
    vfd_pol = var.vfd1_pol_given ? var.vfd1_pol : 3;
    if (fpgaEnvNumber("PLUTO5_VFDPOL", n))
        vfd_pol = static_cast<int32_t>(n);
    coin_state = 0x1F;
    coin_timer = 0;
}

// Starts a coin pulse by pulling one of five idle-high lines low: kind 2 gives 0x1B. Kinds outside
// 0-4 count as 0, and a new coin replaces a pulse still running.
void fpga::coin(int kind)
{
    if (kind < 0 || kind > 4)
        kind = 0;
    coin_state = static_cast<uint8_t>(0x1F & ~(1u << kind));
    coin_timer = kFpgaCoinReads;
}

// The number wraps at 128; switch 74 is bit 2 of matrix byte 9. Without a host matrix every switch
// is open.
bool fpga::switchClosed(int s) const
{
    s &= 127;
    return host_sw && (host_sw[(s >> 3) & 15] >> (s & 7)) & 1;
}

uint8_t fpga::matrixByte(int index) const
{
    return host_sw ? host_sw[index & 15] : 0;
}

// Packs two neighbouring switches from each bank into a nibble, inverted: bank 1 in bits 0-1, bank
// 2 in bits 2-3. Callers pass rel as 0, 2, 4 or 6. With rel 2, bank 1 at 0x04 and bank 2 at 0, the
// result is 14.
uint8_t fpga::dilNibble(int rel) const
{
    const uint8_t b1 = dipBank1 ? *dipBank1 : 0;
    const uint8_t b2 = dipBank2 ? *dipBank2 : 0;
    // For a layout with its control register at 0x70, two banks at 0 are answered with fixed
    // nibbles, one per read offset. Setting any switch in either bank brings back the normal
    // decoding.
    if (var.xcra_off == 0x70 && b1 == 0 && b2 == 0) {
        static constexpr uint8_t kBlank[4] = {15, 11, 1, 10};
        return kBlank[(rel >> 1) & 3];
    }
    const int s = rel;
    const uint8_t n1 = static_cast<uint8_t>(~(b1 >> s) & 3);
    const uint8_t n2 = static_cast<uint8_t>(~(b2 >> s) & 3);
    return static_cast<uint8_t>(n1 | n2 << 2);
}

bool fpga::keySwitchActive(int v) const
{
    const uint8_t k12 = keySetting12 ? *keySetting12 : 0;
    const uint8_t k13 = keySetting13 ? *keySetting13 : 0;
    for (int e = 0; e < 9; ++e) {
        if (var.key_switches[e] == 0 || var.key_switches[e] != v)
            continue;
        // Entries 0-3 follow bits 0-3 of key setting 13 and entries 4-6 follow bits 0-2 of key
        // setting 12. Entries 7 and 8 are active whenever they are filled in.
        if (e < 4 ? (k13 >> e) & 1 : e < 7 ? (k12 >> (e - 4)) & 1 : true)
            return true;
    }
    return false;
}

uint8_t fpga::scanRead(int rel)
{
    if (!(rel & 1)) {
        const uint8_t nibble = dilNibble(rel);
        if (pluto5log::dil()) [[unlikely]]
            pluto5log::dilRead(static_cast<uint8_t>(var.optos_off + rel), rel / 2, nibble,
                               dipBank1 ? *dipBank1 : 0, dipBank2 ? *dipBank2 : 0);
        return static_cast<uint8_t>(0xF0 | nibble);
    }
    uint8_t result = 0xFF;
    for (int b = 0; b < 8; ++b) {
        const int t = (rel >> 1) * 8 + b;
        bool pressed = false;
        if (var.scan_columns == 0) {
            // Without scan columns, two strobe bits add further banks to the direct switches: bit
            // 2 those 32 higher and bit 3 those 64 higher. All selected banks are combined, so a
            // closed switch in any of them pulls the line low.
            const uint8_t strobe = reg[static_cast<uint8_t>(var.optos_off + 15)];
            pressed = switchClosed(t) || ((strobe & 4) && switchClosed(t + 32)) ||
                      ((strobe & 8) && switchClosed(t + 64));
        } else {
            pressed = switchClosed(t);
            // A line can also be closed by a gate switch whose mask includes it; one such switch
            // may pull several lines at once.
            for (int k = 0; !pressed && k < var.gate_count && k < 8; ++k)
                pressed = ((var.gate_masks[k] >> t) & 1) && switchClosed(var.gate_first_switch + k);
            const int col = t - var.scan_first;
            if (!pressed && col >= 0 && col < var.scan_columns) {
                const uint8_t rows = reg[var.scan_strobe_off];
                for (int r = 0; r < 8 && !pressed; ++r) {
                    if (!((rows >> r) & 1))
                        continue;
                    const int v = 64 + col * 8 + r;
                    pressed = switchClosed(v) || keySwitchActive(v);
                }
            }
        }
        if (pressed)
            result = static_cast<uint8_t>(result & ~(1u << b));
    }
    if (rel == 1) {
        // The reel optos replace bits 0-5 and leave the switches on bits 6-7. A board with scan
        // columns and no reels keeps its switches on all eight lines.
        if (var.scan_columns == 0 || var.reel01_off != 0xFF) {
            const uint8_t optos = reel ? static_cast<uint8_t>(~reel->optos & 0x3F) : 0x3F;
            result = static_cast<uint8_t>((result & 0xC0) | optos);
        }
        if (var.scan_columns == 0) {
            // On boards without scan columns the coin sensors share the top two lines with
            // switches: bit 6 for the first hopper, bit 7 for the second. Either source can pull
            // its line low.
            if (hoppr && hoppr->coin)
                result &= 0xBF;
            if (hoppr2 && hoppr2->coin)
                result &= 0x7F;
        }
    }
    return result;
}

// The order of the tests settles offsets that overlap: the ID first, then the shift status, the
// multiplexed ports and the input window. Everything else reads back the last value written.
uint8_t fpga::readRegister(uint8_t offset)
{
    if (offset == var.id_off) {
        if (!id_logged && pluto5log::fpga())
            std::fprintf(stderr, "[PLUTO5] FPGA_ID read -> 0x%02x (variant %s)\n", id_value,
                         var.name.c_str());
        // Set even when the log is off, so only the first ID read after a reset can print.
        id_logged = true;
        return id_value;
    }
    // Bit 7 shows the shifter as busy; the other seven bits come from the stored inputs.
    if (offset == var.xdra_off)
        return static_cast<uint8_t>((shift_busy > 0 ? 0x80 : 0) | (inputs[12] & 0x7F));
    if (var.input_scheme == 1) {
        const int port = offset == static_cast<uint8_t>(var.inputs1_off + 1)   ? 1
                         : offset == static_cast<uint8_t>(var.inputs2_off + 1) ? 2
                                                                               : 0;
        if (port) {
            // The select bits of both address registers are merged, and bit 1 wins over bit 0.
            // Select 2 gives matrix bytes 0 and 1 for ports 1 and 2, select 1 gives bytes 2 and 3,
            // and no selection reads 0xFF.
            const uint8_t sel = reg[var.mux_addr_off] | reg[static_cast<uint8_t>(var.mux_addr_off + 1)];
            int bank = -1;
            if (sel & 2)
                bank = port == 1 ? 0 : 1;
            else if (sel & 1)
                bank = port == 1 ? 2 : 3;
            const uint8_t v = !host_sw || bank < 0 ? 0xFF : static_cast<uint8_t>(~host_sw[bank]);
            if (pluto5log::sw()) [[unlikely]]
                pluto5log::muxRead(sel, port, bank, v);
            return v;
        }
    }
    // The subtraction wraps at 8 bits, so an offset below optos_off also comes out above 7: 0x0F
    // against 0x10 gives 0xFF.
    const uint8_t rel8 = static_cast<uint8_t>(offset - var.optos_off);
    if (rel8 > 7) {
        if (pluto5log::rd()) [[unlikely]]
            pluto5log::otherRead(offset, reg[offset]);
        return reg[offset];
    }
    const int rel = rel8;
    if (var.scanScheme())
        return scanRead(rel);
    const uint8_t v = plainRead(rel);
    if (pluto5log::rd()) [[unlikely]]
        pluto5log::relRead(offset, rel, v);
    return v;
}

// Input window of boards that are not scanned. The group last strobed at 0x1F chooses the matrix
// bytes, and switch lines read low when closed. Reading rel 7 has a side effect: it counts down
// the coin pulse.
uint8_t fpga::plainRead(int rel)
{
    switch (rel) {
    case 1: {
        uint8_t v = reel ? static_cast<uint8_t>((reel->optos ^ var.reel_opto_invert) & 0x3F) : 0;
        // Only bits 6-7 come from the switches, from matrix byte 1, 5 or 9 for groups 0, 1 and 2;
        // the optos fill the rest.
        v |= host_sw ? static_cast<uint8_t>(~matrixByte(mux_group * 4 + 1) & 0xC0) : 0xC0;
        if (hoppr && hoppr->coin)
            v &= 0xBF;
        return v;
    }
    case 3: {
        // This offset is one group ahead of the others: groups 0, 1 and 2 read matrix bytes 4, 8
        // and 0.
        uint8_t v = host_sw ? static_cast<uint8_t>(~matrixByte(((mux_group + 1) % 3) * 4)) : inputs[0];
        if (host_sw && pluto5log::sw() && matrixByte(((mux_group + 1) % 3) * 4) != 0) [[unlikely]]
            std::fprintf(stderr, "[SW] rd IP08_15 mux_group=%d -> bank %d = %02x\n", mux_group,
                         ((mux_group + 1) % 3) * 4, matrixByte(((mux_group + 1) % 3) * 4));
        // A wired second hopper owns bit 0 and sets it both ways, hiding the switch on that line.
        if (hoppr2)
            v = static_cast<uint8_t>(hoppr2->coin ? v & 0xFE : v | 1);
        return v;
    }
    case 5: return host_sw ? static_cast<uint8_t>(~matrixByte(mux_group * 4 + 2)) : inputs[1];
    case 7: {
        uint8_t v = coin_state;
        // The value was taken before the countdown, so the 60th read still shows the coin and the
        // 61st is idle again.
        if (coin_timer > 0 && --coin_timer == 0)
            coin_state = 0x1F;
        if (var.xcra_off == 0x70)
            v |= 0x20;
        return v;
    }
    default: return dilNibble(rel);
    }
}

// Lays the lines that the descriptor places individually over the plain register value. Each one
// is forced high or low, so it replaces whatever was read on that bit; hopper returns come last
// and win over a mechanism line on the same bit.
uint8_t fpga::read(uint8_t offset)
{
    uint8_t v = readRegister(offset);
    const auto& m = var.mech_lines;
    for (int i = 0; i < m.count && i < 8; ++i) {
        if (offset != m.offsets[i])
            continue;
        const uint8_t bit = static_cast<uint8_t>(1u << (m.bits[i] & 7));
        // An unwired switch matrix leaves these lines high, the same as open contacts.
        const bool closed = host_sw && switchClosed(var.mech_first_switch + i);
        v = closed ? static_cast<uint8_t>(v & ~bit) : static_cast<uint8_t>(v | bit);
    }
    const auto& h = var.hopper_return_bits;
    for (int i = 0; i < h.count && i < 2; ++i) {
        if (offset != h.offsets[i])
            continue;
        const uint8_t bit = static_cast<uint8_t>(1u << (h.bits[i] & 7));
        const hopper* hp = i == 0 ? hoppr : hoppr2;
        const bool fed =
            var.drive_feedback && ((reg[var.drive_feedback_reg] >> (var.drive_feedback_bit & 7)) & 1);
        const bool low = fed || (hp && hp->coin);
        v = low ? static_cast<uint8_t>(v & ~bit) : static_cast<uint8_t>(v | bit);
    }
    return v;
}

// Turns a coil pattern into movement of two positions, so 48 steps make a turn of 96. The patterns
// 9, 5, 6 and 10 are phases 0 to 3; others are ignored and leave the last phase standing.
void fpga::stepReel(int r, int nibble)
{
    if (!reel)
        return;
    int phase;
    switch (nibble) {
    case 9: phase = 0; break;
    case 5: phase = 1; break;
    case 6: phase = 2; break;
    case 10: phase = 3; break;
    default: return;
    }
    const int pos = reel->pos[r];
    const bool log = pluto5log::reel();
    if (log) [[unlikely]]
        pluto5log::reelWrite(r, nibble, phase, pos);
    if (reel_phase[r] < 0) {
        // Ties the coil phase to wherever the reel stands. At position 40 a first phase of 2 gives
        // (20 - 2) & 3 = 2, and the reel stays put.
        reel_align[r] = (pos / 2 - phase) & 3;
    } else {
        // How far the new phase is ahead of the reel's own, modulo 4: 1 steps forward, 3 steps
        // back, and 0 or 2 leaves it still. After the alignment of 2 at position 40, phase 3 gives
        // (3 - 18) & 3 = 1, so the reel goes to 42.
        const int d = (phase - (pos / 2 - reel_align[r])) & 3;
        const int move = d == 1 ? 2 : d == 3 ? -2 : 0;
        if (move) {
            // Adding 96 first keeps a step back from 0 positive, giving 94.
            const int next = (pos + move + 96) % 96;
            reel->pos[r] = next;
            reel->reelpos[r] = static_cast<uint8_t>((96 - next) % 96);
            reel->changed[r] = 1;
            if (log) [[unlikely]]
                pluto5log::reelStep(r, next);
            const uint8_t bit = static_cast<uint8_t>(1u << r);
            // The opto window straddles the wrap, so it needs both ends; a reel on even positions
            // is seen at 94, 0 and 2.
            if (next >= 93 || next <= 3)
                reel->optos |= bit;
            else
                reel->optos = static_cast<uint8_t>(reel->optos & ~bit);
        }
    }
    reel_phase[r] = phase;
}

// Runs after a write to any of the three line registers and passes the levels of all three, so the
// display sees each change in the order the program made it.
void fpga::clockVfd()
{
    if (!display)
        return;
    const int resetLine = (reg[var.reset_off] ^ vfd_pol) & 1;
    const int clockLine = (reg[var.clk_off] ^ (vfd_pol >> 2)) & 1;
    const int dataLine = (reg[var.data_off] ^ (vfd_pol >> 1)) & 1;
    display->clockInVfd(resetLine, clockLine, dataLine);
}

void fpga::write(uint8_t offset, uint8_t value)
{
    // Latched before anything else, because the branches below rebuild their outputs from the
    // latches and not from value alone.
    reg[offset] = value;
    const auto& hm = var.hopper_motor_bits;
    // Stands outside the chain below, so a register carrying motor bits can still have its other
    // meaning. Both motors are set from the latches on a write to either register.
    if (hm.count > 0 && (offset == hm.offsets[0] || (hm.count >= 2 && offset == hm.offsets[1]))) {
        const int h1 = (reg[hm.offsets[0]] >> (hm.bits[0] & 7)) & 1;
        const int h2 = hm.count >= 2 ? (reg[hm.offsets[1]] >> (hm.bits[1] & 7)) & 1 : 0;
        if (hoppr)
            hoppr->setMotor(h1);
        if (hm.count >= 2 && hoppr2)
            hoppr2->setMotor(h2);
        if (pluto5log::hop()) [[unlikely]]
            pluto5log::hopperMotors(reg[hm.offsets[0]], hm.count >= 2 ? reg[hm.offsets[1]] : 0, h1, h2);
    }
    if (pluto5log::io()) [[unlikely]]
        pluto5log::fpgaWrite(offset, value);
    if (offset == 0x1F) {
        // The highest of the three strobe bits wins; a value with none of them keeps the group
        // already chosen.
        if (value & 0x80)
            mux_group = 0;
        else if (value & 0x40)
            mux_group = 1;
        else if (value & 0x10)
            mux_group = 2;
        if (pluto5log::sw()) [[unlikely]]
            std::fprintf(stderr, "[SW] strobe $1f=%02x -> mux_group=%d\n", value, mux_group);
    }
    if (var.scanScheme() && offset == static_cast<uint8_t>(var.optos_off + 15)) {
        if (value & 8)
            scan_slot = 1;
        else if (value & 4)
            scan_slot = 0;
        if (pluto5log::sw()) [[unlikely]]
            std::fprintf(stderr, "[SW] strobe $2f=%02x -> scan_slot=%d\n", value, scan_slot);
    }
    // Matches either byte of a register pair and refuses the absent marker 0xFF. The parameter reg
    // hides the latch array of the same name inside the lambda.
    const auto is = [offset](uint8_t reg) {
        return reg != 0xFF && (offset == reg || offset == static_cast<uint8_t>(reg + 1));
    };
    // Only the first matching branch of this chain acts, so its order decides between registers
    // that share an offset.
    if (offset == var.xcra_off) {
        output_enable = (value >> 6) & 1;
        // This bit is active low: a set bit 5 stops the sound clock.
        sfx_clock_enabled = !((value >> 5) & 1);
    } else if (offset == var.xmpx_off) {
        // The column in use is one past the value written, wrapping at 16: 0 selects column 1 and
        // 15 selects column 0.
        mux_sel = (value + 1) & 15;
    } else if (is(var.reel01_off) || is(var.reel23_off) || is(var.reel45_off)) {
        const int first = is(var.reel01_off) ? 0 : is(var.reel23_off) ? 2 : 4;
        // The low nibble drives the even reel and the high nibble the odd one, whichever byte of
        // the pair was written. Repeating a pattern does no harm, as an unchanged phase does not
        // move the reel.
        stepReel(first, value & 15);
        stepReel(first + 1, value >> 4);
    } else if ((offset == var.reset_off || offset == var.clk_off || offset == var.data_off) && display) {
        clockVfd();
    } else if (hm.count == 0 && is(var.hopper_off)) {
        // The motor bits sit in the second byte of the pair; a write to the first byte just
        // applies the same latch again. A second byte of 0x05 runs both motors on LEPS, but only
        // the first elsewhere.
        const uint8_t v = reg[static_cast<uint8_t>(var.hopper_off + 1)];
        const int h1 = v & 1, h2 = var.name == "LEPS" ? (v >> 2) & 1 : (v >> 1) & 1;
        if (hoppr)
            hoppr->setMotor(h1);
        if (hoppr2)
            hoppr2->setMotor(h2);
        if (pluto5log::hop()) [[unlikely]]
            pluto5log::hopperDrive(v, h1, h2);
    } else if (is(var.meters_off)) {
        if (meter)
            meter->setOutputLevel(reg[static_cast<uint8_t>(var.meters_off + 1)] &
                                  (var.meter_mask ? var.meter_mask : 0x3C));
    } else if (offset == var.lamp_off || offset == static_cast<uint8_t>(var.lamp_off + 1)) {
        // With outputs disabled the bytes are still latched but the lamps do not change; enabling
        // outputs later does not replay them.
        if (output_enable && lamp) {
            const unsigned bits =
                static_cast<unsigned>(reg[var.lamp_off]) << 8 | reg[static_cast<uint8_t>(var.lamp_off + 1)];
            for (int i = 0; i < 16; ++i)
                lamp->setLamp(mux_sel * 16 + i, (bits >> i) & 1);
        }
    } else if (offset == static_cast<uint8_t>(var.lamp_off + 3)) {
        if (output_enable && seg7) {
            const uint8_t data = reg[offset];
            uint8_t segs = data;
            // Data bit i lights segment led_segment_perm[i], for boards whose digit wiring differs
            // from the plain order.
            if (var.led_segment_perm_given) {
                segs = 0;
                for (int i = 0; i < 8; ++i)
                    if ((data >> i) & 1)
                        segs = static_cast<uint8_t>(segs | 1u << (var.led_segment_perm[i] & 7));
            }
            seg7->setDigitHeld(segs, mux_sel & 15);
        }
    } else if (offset == static_cast<uint8_t>(var.lamp_off + 8) ||
               offset == static_cast<uint8_t>(var.lamp_off + 9)) {
        if (output_enable && lamp) {
            const unsigned bits = static_cast<unsigned>(reg[static_cast<uint8_t>(var.lamp_off + 8)]) << 8 |
                                  reg[static_cast<uint8_t>(var.lamp_off + 9)];
            for (int i = 0; i < 16; ++i)
                lamp->setLamp(256 + mux_sel * 16 + i, (bits >> i) & 1);
        }
    }
}

// Moves the descriptor's registers to the block bases found by findFpgaTables(). Returns true,
// after a reset, when something had to move; false when the bases already agree or the layout
// lacks a control or input block.
bool fpga::placeAtTables(const FpgaTable& t)
{
    const FpgaDescriptor& d = var;
    if (d.xcra_off == 0xFF || d.optos_off == 0xFF)
        return false;
    const uint8_t regBlock = d.xcra_off;
    // The auxiliary block is taken as the eight registers after the control block if the display
    // reset lies there, otherwise as the aligned group of eight that holds it. LEPS gives 0x48 and
    // PROJECT gives 0x10.
    const uint8_t aux = (d.reset_off >= d.xcra_off + 8 && d.reset_off < d.xcra_off + 16)
                            ? static_cast<uint8_t>(d.xcra_off + 8)
                            : static_cast<uint8_t>(d.reset_off & 0xF8);
    const uint8_t io = d.optos_off;
    if (regBlock == t.reg && aux == t.aux && io == t.io)
        return false;
    // Works on a copy, so the bases measured from the old layout stay valid while fields are
    // moved.
    FpgaDescriptor c = d;
    if (d.scanScheme())
        c.input_scheme = 2;
    else if (d.input_scheme == 0)
        c.input_scheme = 3;
    // Shifts a field by the distance its block moved and leaves absent fields and fields outside
    // the block alone. With the control block going from 0x40 to 0x30, 0x42 becomes 0x32.
    const auto move = [](uint8_t& field, uint8_t base, int span, uint8_t target) {
        if (field == 0xFF)
            return;
        if (field >= base && field < base + span)
            field = static_cast<uint8_t>(field + (target - base));
    };
    for (uint8_t* f : {&c.id_off, &c.xcra_off, &c.xmpx_off, &c.xdra_off, &c.sfx1_off, &c.sfx2_off})
        move(*f, regBlock, 8, t.reg);
    for (uint8_t* f : {&c.reset_off, &c.clk_off, &c.data_off, &c.aux_off})
        move(*f, aux, 8, t.aux);
    for (uint8_t* f :
         {&c.reel01_off, &c.reel23_off, &c.reel45_off, &c.optos_off, &c.inputs1_off, &c.inputs2_off,
          &c.dil_off, &c.meters_off, &c.hopper_off, &c.mux_addr_off, &c.scan_strobe_off})
        move(*f, io, 16, t.io);
    for (int i = 0; i < c.mech_lines.count && i < 8; ++i)
        move(c.mech_lines.offsets[i], io, 16, t.io);
    for (int i = 0; i < c.hopper_return_bits.count && i < 2; ++i)
        move(c.hopper_return_bits.offsets[i], io, 16, t.io);
    for (int i = 0; i < c.hopper_motor_bits.count && i < 2; ++i)
        move(c.hopper_motor_bits.offsets[i], io, 16, t.io);
    var = c;
    reset();
    return true;
}

namespace {

const vorn::DiagSwitch kIoLog("PLUTO5_IOLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kFpgaLog("PLUTO5_FPGALOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kBactaLog("PLUTO5_BACTALOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kDuartLog("PLUTO5_DUARTLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kPcLog("PLUTO5_PCLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kReelLog("PLUTO5_REELLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kSwLog("PLUTO5_SWLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kRdLog("PLUTO5_RDLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kDilLog("PLUTO5_DILLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kHopLog("PLUTO5_HOPLOG", vorn::EnvMeaning::Set);

constexpr int kIoLines = 1500;
constexpr int kDilLines = 12;
constexpr int kCardLines = 400;
// A mask one below a power of two: a PC line appears once every 0x200000 steps.
constexpr uint32_t kPcLogEvery = 0x1FFFFF;

// State shared by the log functions. It does no locking itself; callers hold mutex around every
// access, including readList() and clearShown().
struct IoLog {
    std::mutex mutex;
    bool listRead = false, listGiven = false;
    std::array<bool, 256> listed{};
    std::array<bool, 256> written{};
    int lines = 0;
    // The last result printed for each select value and port (0xEE before any).
    std::array<std::array<uint8_t, 2>, 256> muxShown{};
    std::array<bool, 256> otherShown{};
    std::array<bool, 8> relShown{};
    int dilLines = 0, cardLines = 0;
    // The hopper registers last printed; none before the first line.
    int motorsShown = -1, driveShown = -1;

    void clearShown()
    {
        for (auto& shown : muxShown)
            shown.fill(0xEE);
        otherShown.fill(false);
        relShown.fill(false);
        dilLines = cardLines = 0;
        motorsShown = driveShown = -1;
    }

    IoLog() { clearShown(); }

    // Parses the comma-separated hex offsets once; refresh() lets it happen again. Despite the
    // variable's name, the offsets listed are the ones fpgaWrite() prints.
    void readList()
    {
        if (listRead)
            return;
        listRead = true;
        const auto text = vorn::environmentText("PLUTO5_IOLOGOFF");
        if (!text)
            return;
        std::stringstream in(*text);
        std::string item;
        while (std::getline(in, item, ',')) {
            char* end = nullptr;
            const unsigned long v = std::strtoul(item.c_str(), &end, 16);
            // Items without a leading hex number or above FF are skipped. If none is usable,
            // listGiven stays false and the default filter applies.
            if (end != item.c_str() && v <= 0xFF) {
                listed[v] = true;
                listGiven = true;
            }
        }
    }
};

// Built on first use, which C++ makes safe when several threads arrive together.
IoLog& ioLog()
{
    static IoLog log;
    return log;
}

// These counters are bumped outside the mutex. Relaxed order is enough because only the counts
// matter and no other data depends on them.
std::atomic<uint32_t> pcSteps{0};
constexpr int kLoggedReels = 3;
std::array<std::atomic<long>, kLoggedReels> reelWrites{}, reelSteps{};

} // namespace

namespace pluto5log {

bool io()
{
    return kIoLog.on();
}
bool fpga()
{
    return kFpgaLog.on();
}
bool bacta()
{
    return kBactaLog.on();
}
bool duart()
{
    return kDuartLog.on();
}
bool pc()
{
    return kPcLog.on();
}
bool reel()
{
    return kReelLog.on();
}
bool sw()
{
    return kSwLog.on();
}
bool rd()
{
    return kRdLog.on();
}
bool dil()
{
    return kDilLog.on();
}
bool hop()
{
    return kHopLog.on();
}

void otherRead(uint8_t offset, uint8_t value)
{
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.otherShown[offset])
        return;
    log.otherShown[offset] = true;
    std::fprintf(stderr, "[RD] off=%02x (other) -> %02x\n", offset, value);
}

void relRead(uint8_t offset, int rel, uint8_t value)
{
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (rel < 0 || rel > 7 || log.relShown[static_cast<size_t>(rel)])
        return;
    log.relShown[static_cast<size_t>(rel)] = true;
    std::fprintf(stderr, "[RD] off=%02x rel=%d -> %02x\n", offset, rel, value);
}

void dilRead(uint8_t offset, int index, uint8_t nibble, uint8_t dip1, uint8_t dip2)
{
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.dilLines >= kDilLines)
        return;
    ++log.dilLines;
    std::fprintf(stderr, "[DIL] $%02x read%d nib=%x  (DIP1=%02x DIP2=%02x)\n", offset, index, nibble, dip1,
                 dip2);
}

// Prints only when the register pair differs from the last one shown. The starting value of -1
// cannot equal a pair, so the first call prints.
void hopperMotors(uint8_t first, uint8_t second, int h1, int h2)
{
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    const int pair = first << 8 | second;
    if (pair == log.motorsShown)
        return;
    log.motorsShown = pair;
    std::fprintf(stderr, "[HOP] motor h1=%d h2=%d\n", h1, h2);
}

void hopperDrive(uint8_t value, int h1, int h2)
{
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (value == log.driveShown)
        return;
    log.driveShown = value;
    std::fprintf(stderr, "[HOP] drive=%02x  h1=%d h2=%d\n", value, h1, h2);
}

// Lines whose text contains "order", and writes to FD0000-FD001F, are always printed and do not
// use up the limit that applies to the rest.
void cardAccess(uint32_t pc, const char* text, uint32_t address, uint32_t value)
{
    const uint32_t a = address & 0xFFFFFF;
    const bool always = std::strstr(text, "order") != nullptr ||
                        (std::strncmp(text, "wr", 2) == 0 && a >= 0xFD0000 && a < 0xFD0020);
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (!always) {
        if (log.cardLines >= kCardLines)
            return;
        ++log.cardLines;
    }
    std::fprintf(stderr, "[CAL] pc %06X %s %08X %02X\n", pc, text, address, value & 0xFF);
}

void sampleStart(int channel, uint32_t source, uint32_t count, int index, int flags, int rate, int pins,
                 uint32_t totalCycles)
{
    std::fprintf(stderr, "[PL5SND-D] ch=%d src=%06x len=%u rateidx=%d flags=%d rate=%d pins=%d cyc=%u\n",
                 channel, source, count, index, flags, rate, pins, totalCycles);
}

void muxRead(uint8_t sel, int port, int bank, uint8_t value)
{
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    uint8_t& shown = log.muxShown[sel][static_cast<size_t>(port == 2)];
    if (shown == value)
        return;
    shown = value;
    std::fprintf(stderr, "[SW] muxaddr sel=%02x port%d bank=%d -> %02x\n", sel, port, bank, value);
}

void reelWrite(int reel, int nibble, int phase, int position)
{
    if (reel < 0 || reel >= kLoggedReels)
        return;
    const long call = reelWrites[static_cast<size_t>(reel)].fetch_add(1, std::memory_order_relaxed) + 1;
    // Prints calls 1, 201, 401 and so on for each reel.
    if (call % 200 != 1)
        return;
    std::fprintf(stderr, "[REEL%d] write nib=%X (call %ld, phase_idx=%d, pos=%d)\n", reel, nibble, call,
                 phase, position);
    std::fflush(stderr);
}

void reelStep(int reel, int position)
{
    if (reel < 0 || reel >= kLoggedReels)
        return;
    const long step = reelSteps[static_cast<size_t>(reel)].fetch_add(1, std::memory_order_relaxed) + 1;
    // At two positions a step, 48 steps are a full turn, so this prints once per turn of a
    // steadily moving reel.
    if (step % 48 != 1)
        return;
    std::fprintf(stderr, "[REEL%d] STEP -> pos=%d (step #%ld)\n", reel, position, step);
    std::fflush(stderr);
}

void fpgaWrite(uint8_t offset, uint8_t value)
{
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.readList();
    // A given list replaces both the default filter and the line limit; without one, the skipped
    // offsets do not count towards the limit.
    if (log.listGiven) {
        if (!log.listed[offset])
            return;
    } else {
        if (offset == 0x17 || offset == 0x36 || offset == 0x37 || offset >= 0x80 || log.lines >= kIoLines)
            return;
        ++log.lines;
    }
    std::fprintf(stderr, "FPGA wr [%02x]=%02x\n", offset, value);
}

// Prints the first value each offset receives, once until refresh(). It keeps its own flags, so it
// is unaffected by the list and limit in fpgaWrite().
void firstWrite(uint8_t offset, uint8_t value)
{
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.written[offset])
        return;
    log.written[offset] = true;
    std::fprintf(stderr, "[IOW] off=%02x val=%02x\n", offset, value);
}

void bactaMessage(char channel, const uint8_t* bytes, int length, uint8_t ack)
{
    std::fprintf(stderr, "[BACTA-%c] len=%d buf:", channel, length);
    // Shows at most 24 bytes, though the length printed before them is the full one.
    for (int i = 0; i < length && i < 24; ++i)
        std::fprintf(stderr, " %02X", bytes[i]);
    std::fprintf(stderr, " -> ACK %02X\n", ack);
    std::fflush(stderr);
}

void pcStep(uint32_t pc, uint32_t totalCycles)
{
    if (((pcSteps.fetch_add(1, std::memory_order_relaxed) + 1) & kPcLogEvery) != 0)
        return;
    std::fprintf(stderr, "[PC] %06X cyc=%u\n", pc, totalCycles);
    std::fflush(stderr);
}

// Rereads the switches and clears the counters, limits and shown values, so a later run logs as if
// from the start. The offset list is only dropped here; the next logged write parses it again.
void refresh()
{
    for (const vorn::DiagSwitch* s : {&kIoLog, &kFpgaLog, &kBactaLog, &kDuartLog, &kPcLog, &kReelLog, &kSwLog,
                                      &kRdLog, &kDilLog, &kHopLog})
        s->refresh();
    for (int r = 0; r < kLoggedReels; ++r) {
        reelWrites[static_cast<size_t>(r)].store(0, std::memory_order_relaxed);
        reelSteps[static_cast<size_t>(r)].store(0, std::memory_order_relaxed);
    }
    IoLog& log = ioLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.listRead = log.listGiven = false;
    log.listed.fill(false);
    log.written.fill(false);
    log.lines = 0;
    log.clearShown();
    pcSteps.store(0, std::memory_order_relaxed);
}

} // namespace pluto5log
