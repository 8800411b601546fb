/*
 * Turns a driver's port writes into lamp, digit, reel, serial and coin states that can be read at
 * any moment. Writers of strobed outputs store a tick count beside the output, and the matching
 * decay() counts it down and blanks the output at zero. Visible changes bump an updated counter or
 * set a changed flag for the display. Coil patterns pass through stepReel, which keeps the
 * position, the drawn position and the opto bits together. A type's save and load walk one cursor
 * through the same fields in the same order, so the two must be edited together.
 */
#include "devices/firstgen.h"

#include "cpu/legacystate.h"

#include <algorithm>

using legacystate::get;
using legacystate::put;

namespace {

// Steps to move for a coil pattern (column) seen in a coil phase (row).
constexpr int8_t kStepTable[8][16] = {
    {0, 0, 2, 1, 0, 0, 3, 0, -2, -1, 0, 0, -3, 0, 0, 0}, {0, -1, 1, 0, 3, 0, 2, 0, -3, -2, 0, 0, 0, 0, 0, 0},
    {0, -2, 0, -1, 2, 0, 1, 0, 0, -3, 0, 0, 3, 0, 0, 0}, {0, -3, -1, -2, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0},
    {0, 0, -2, -3, 0, 0, -1, 0, 2, 3, 0, 0, 1, 0, 0, 0}, {0, 3, -3, 0, -1, 0, -2, 0, 1, 2, 0, 0, 0, 0, 0, 0},
    {0, 2, 0, 3, -2, 0, -3, 0, 0, 1, 0, 0, -1, 0, 0, 0}, {0, 1, 3, 2, -3, 0, 0, 0, -1, 0, 0, 0, -2, 0, 0, 0},
};

constexpr uint8_t kSevenSegment[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Persistence counted in decay() calls, the first four for digits and the rest for lamps. Zero has
// another meaning in both: light() ignores it and led::put takes it as held. A lamp value of 255
// would be kHeld.
constexpr uint8_t kLedTicks = 15;
constexpr uint8_t kRowTicks = 20;
constexpr uint8_t kBcdTicks = 30;
constexpr uint8_t kLongTicks = 50;
constexpr uint8_t kExtenderA = 18;
constexpr uint8_t kExtenderB = 10;
constexpr uint8_t kMessageLamp = 40;

int wrapSteps(int64_t p)
{
    // The remainder takes the sign of p, so -1 gives -1 here and 95 after the correction.
    const int64_t m = p % reels::kSteps;
    return static_cast<int>(m < 0 ? m + reels::kSteps : m);
}

// 16-bit values of these blocks go high byte first.
void putHighFirst(uint8_t*& cursor, uint16_t v)
{
    // 700 is 0x02BC and is stored as 0x02, 0xBC.
    put(cursor, static_cast<uint8_t>(v >> 8));
    put(cursor, static_cast<uint8_t>(v));
}

uint16_t getHighFirst(const uint8_t*& cursor)
{
    uint8_t hi = 0, lo = 0;
    get(cursor, hi);
    get(cursor, lo);
    return static_cast<uint16_t>(hi << 8 | lo);
}

} // namespace

// --- lamps -------------------------------------------------------------------------------------

void lamps::setLamp(int n, bool lit)
{
    if (n < 0 || n >= kLamps) {
        return;
    }
    // Counts requests for light, even for a lamp already held, so it stands before the early
    // return. It stops at 65535 instead of wrapping.
    if (lit && acc_set[n] < 0xFFFF) {
        ++acc_set[n];
    }
    uint8_t& l = lamp[static_cast<size_t>(n)];
    const uint8_t next = lit ? kHeld : 0;
    if (l == next) {
        return;
    }
    // A strobed lamp switched to held was already counted lit.
    if ((l != 0) != lit) {
        on += lit ? 1 : -1;
    }
    l = next;
    ++updated[static_cast<size_t>(n)];
}

// Restarts the lamp's countdown. A lamp that is still lit gets its new time without a change being
// reported, so steady multiplexing causes no redraws. Zero persistence is refused, as it would
// count a dark lamp in on.
void lamps::light(int n, uint8_t persistence)
{
    if (n < 0 || n >= kLamps || persistence == 0) {
        return;
    }
    const size_t i = static_cast<size_t>(n);
    if (acc_set[i] < 0xFFFF) {
        ++acc_set[i];
    }
    if (lamp[i] == 0) {
        ++updated[i];
        ++on;
    }
    lamp[i] = persistence;
}

void lamps::darken(int n)
{
    if (n < 0 || n >= kLamps) {
        return;
    }
    // The test for a lit lamp keeps on equal to the number of non-zero entries when a dark lamp is
    // darkened again.
    uint8_t& l = lamp[static_cast<size_t>(n)];
    if (l != 0) {
        l = 0;
        --on;
        ++updated[static_cast<size_t>(n)];
    }
}

// Zero bits darken nothing; those lamps run out through decay(). With base 0, column 3 and bits
// 0x05, lamps 24 and 26 light and colmn ends as 26.
void lamps::strobeColumn(uint8_t bits, int column, int base, uint8_t persistence)
{
    for (int i = 0; i < 8; ++i) {
        if ((bits >> i) & 1) {
            const int n = base + column * 8 + i;
            light(n, persistence);
            colmn = n;
        }
    }
}

// Ages the first n lamps by one tick and tells whether one of them went dark in this call. A lamp
// strobed with 18 goes dark on the 18th call.
bool lamps::decay(int n)
{
    bool dark = false;
    n = std::clamp(n, 0, kLamps);
    for (int i = 0; i < n; ++i) {
        uint8_t& l = lamp[static_cast<size_t>(i)];
        if (l == 0 || l == kHeld) {
            continue;
        }
        if (--l == 0) {
            ++updated[static_cast<size_t>(i)];
            --on;
            dark = true;
        }
    }
    return dark;
}

void lamps::extenderColumn(int value)
{
    if (value < 0 || value > 247) {
        return;
    }
    // The upper five bits are active low and the lower three choose the column. Value 10 gives
    // bits 30 and column 18, so lamps 145 to 148 light. From 248 up no bit would be left to light.
    const int bits = 31 - value / 8;
    for (int i = 0; i < 5; ++i) {
        if ((bits >> i) & 1) {
            light(((value & 7) | 16) * 8 + i, kExtenderA);
        }
    }
}

void lamps::extenderStrobeA(int value, int column, bool enable)
{
    // Either edge of bit 7 is a strobe, and a write without an edge changes nothing. The level
    // picks the bank: column 2 starts at lamp 144 when bit 7 is high and at 208 when it is low.
    // sense and last_b7 follow the edge even with enable off.
    const uint8_t b7 = (value >> 7) & 1;
    if (b7 == last_b7) {
        return;
    }
    sense = (value & 0x3F) != 0;
    if (enable) {
        const int first = column * 8 + 192 - (b7 ? 64 : 0);
        for (int i = 0; i < 6; ++i) {
            if ((value >> i) & 1) {
                light(first + i, kExtenderA);
            }
        }
    }
    last_b7 = b7;
}

void lamps::extenderStrobeB(int value, int column, bool enable)
{
    // Works on the same last_b7 as extenderStrobeA, so an edge taken by one is no edge for the
    // other. The banks are the same too, but the lamps fade sooner and toggle records whether this
    // write was an edge.
    const uint8_t b7 = (value >> 7) & 1;
    toggle = b7 != last_b7;
    if (!toggle) {
        return;
    }
    sense = (value & 0x3F) != 0;
    if (enable) {
        const int first = (column + (b7 ? 16 : 24)) * 8;
        for (int i = 0; i < 6; ++i) {
            if ((value >> i) & 1) {
                light(first + i, kExtenderB);
            }
        }
    }
    last_b7 = b7;
}

// The first byte flags the columns present, column 0 in bit 7, and the second flags columns with
// one more byte after their rows. The bytes 0x80, 0x80, 0x01, 0x00 light the block's first lamp,
// darken the seven others of column 0 and use 4 bytes. A message cut short ends the loop, so the
// result never exceeds size.
int lamps::writeMessage(const uint8_t* bytes, int size, int base, int block)
{
    if (bytes == nullptr || size < 2) {
        return 0;
    }
    const uint8_t present = bytes[0];
    const uint8_t extra = bytes[1];
    int used = 2;
    for (int column = 0; column < 8; ++column) {
        const int bit = 7 - column;
        if (!((present >> bit) & 1)) {
            continue;
        }
        if (used >= size) {
            break;
        }
        const uint8_t rows = bytes[used++];
        for (int row = 0; row < 8; ++row) {
            const int n = base + block * 128 + column + 8 * row;
            if ((rows >> row) & 1) {
                light(n, kMessageLamp);
            } else {
                darken(n);
            }
        }
        if ((extra >> bit) & 1) {
            if (used >= size) {
                break;
            }
            ++used; // carried for the board, not for the lamps
        }
    }
    return used;
}

void lamps::save(uint8_t*& cursor) const
{
    // Only the first 320 lamps belong to the fixed block; the order and widths below are its
    // layout.
    for (int i = 0; i < kSavedLamps; ++i) {
        put(cursor, lamp[static_cast<size_t>(i)]);
    }
    put(cursor, colmn);
    put(cursor, data);
    put(cursor, sense);
    put(cursor, toggle);
    put(cursor, last_b7);
    put(cursor, last_b6);
}

void lamps::load(const uint8_t*& cursor)
{
    for (int i = 0; i < kSavedLamps; ++i) {
        get(cursor, lamp[static_cast<size_t>(i)]);
    }
    get(cursor, colmn);
    get(cursor, data);
    get(cursor, sense);
    get(cursor, toggle);
    get(cursor, last_b7);
    get(cursor, last_b6);
    // on is not in the block, so it is counted again over the whole array, including the upper
    // lamps that a load leaves as they were.
    on = static_cast<int32_t>(std::count_if(lamp.begin(), lamp.end(), [](uint8_t l) { return l != 0; }));
    for (uint8_t& u : updated) {
        ++u;
    }
}

// --- LED digits --------------------------------------------------------------------------------

led::led()
{
    reset();
}

void led::reset()
{
    old_latch = 0;
    time.fill(10);
    digits.fill(0);
    // Starts at 1 so that the display sees a change for the blank digits.
    updated.fill(1);
    segcount.fill(0);
}

void led::put(int digit, uint8_t pattern, uint8_t ticks)
{
    if (digit < 0 || digit >= kDigits) {
        return;
    }
    const size_t d = static_cast<size_t>(digit);
    // The time restarts even for an unchanged pattern, otherwise a steadily strobed digit would go
    // out.
    time[d] = ticks;
    if (digits[d] != pattern) {
        digits[d] = pattern;
        ++updated[d];
    }
}

// A blank pattern is skipped, so blanking between strobes does not wipe the digit. Rows count down
// within a column: column 1, row 2 is digit 13. A slightly negative index wraps to a high number,
// which put() rejects.
void led::setDigit(uint8_t pattern, int row, int column)
{
    if (pattern != 0) {
        put((column * 8 - row + 7) & 0xFF, pattern, kLedTicks);
    }
}

void led::strobeDigitInverted(int column, uint8_t bits, int row)
{
    // Segments are active low here, so 0xFF is blank and 0xF9 becomes 0x06.
    if (bits != 0xFF) {
        put(column * 8 - row + 7, static_cast<uint8_t>(~bits), kLedTicks);
    }
}

void led::setDigitWired(uint8_t value, int digit)
{
    // Maps input bit to segment bit. Value 0x03 sets bits 2 and 1, giving 0x06, the table's
    // pattern for 1. Input bit 7 is dropped.
    static constexpr uint8_t kTo[7] = {2, 1, 0, 3, 6, 5, 4};
    uint8_t pattern = 0;
    for (int b = 0; b < 7; ++b) {
        if ((value >> b) & 1) {
            pattern = static_cast<uint8_t>(pattern | (1 << kTo[b]));
        }
    }
    if (pattern != 0) {
        put(7 - digit, pattern, kLedTicks);
    }
}

void led::strobeRows(uint8_t strobes, uint8_t bits, int row)
{
    // Digits are taken on a strobe's rising edge. Going from 0x01 to 0x05 leaves 0x04 fresh, which
    // for row 0 writes digit 23. The latch is stored before the blank test, so a strobe that rose
    // with blank data is not fresh on the next write.
    const uint8_t fresh = static_cast<uint8_t>(strobes & ~old_latch);
    old_latch = strobes;
    if (bits == 0xFF) {
        return;
    }
    for (int k = 0; k < 5; ++k) {
        if ((fresh >> k) & 1) {
            put(7 - row + 8 * k, static_cast<uint8_t>(~bits), kRowTicks);
        }
    }
}

void led::setBcd(int code, int digit)
{
    // Other codes leave the digit alone, and its old pattern stays until its time runs out.
    if (code >= 0 && code <= 9) {
        put(digit, kSevenSegment[code], kBcdTicks);
    }
}

void led::setDigitHeld(uint8_t pattern, int digit)
{
    // Zero ticks make decay() pass the digit by. A blank pattern is let through, since no
    // countdown would clear a held digit.
    put(digit, pattern, 0);
}

void led::setDigitLong(uint8_t pattern, int digit)
{
    if (pattern != 0) {
        put(digit, pattern, kLongTicks);
    }
}

// Bit 7 of the first byte announces the plane of segment 0, and bit i of a plane belongs to digit
// i of the group. The bytes 0x60, 0x01, 0x01 set segments 1 and 2 of the first digit, clear them
// in the other seven and use 3 bytes. Segments without a plane keep their state, and the digits'
// times are not touched.
int led::writePlanes(const uint8_t* bytes, int size, int column, int bank)
{
    if (bytes == nullptr || size < 1) {
        return 0;
    }
    const uint8_t planes = bytes[0];
    int used = 1;
    const int first = bank * 8 + column;
    for (int segment = 0; segment < 8; ++segment) {
        if (!((planes >> (7 - segment)) & 1)) {
            continue;
        }
        if (used >= size) {
            break;
        }
        const uint8_t lit = bytes[used++];
        for (int i = 0; i < 8; ++i) {
            // Digits outside the array are skipped, but their plane byte is still consumed, so the
            // count stays right for the caller.
            const int d = first + i;
            if (d < 0 || d >= kDigits) {
                continue;
            }
            uint8_t& p = digits[static_cast<size_t>(d)];
            p = ((lit >> i) & 1) ? static_cast<uint8_t>(p | (1 << segment))
                                 : static_cast<uint8_t>(p & ~(1 << segment));
        }
    }
    for (int i = 0; i < 8; ++i) {
        const int d = first + i;
        if (d >= 0 && d < kDigits) {
            ++updated[static_cast<size_t>(d)];
        }
    }
    return used;
}

void led::decay()
{
    for (int d = 0; d < kDigits; ++d) {
        uint8_t& t = time[static_cast<size_t>(d)];
        if (t != 0 && --t == 0) {
            digits[static_cast<size_t>(d)] = 0;
            ++updated[static_cast<size_t>(d)];
        }
    }
    // These countdowns run beside the digit's own and clear a single segment: entry 10 is segment
    // 2 of digit 1.
    for (int s = 0; s < 64; ++s) {
        uint8_t& c = segcount[static_cast<size_t>(s)];
        if (c == 0 || --c != 0) {
            continue;
        }
        uint8_t& p = digits[static_cast<size_t>(s / 8)];
        const uint8_t bit = static_cast<uint8_t>(1 << (s % 8));
        if (p & bit) {
            p = static_cast<uint8_t>(p & ~bit);
            ++updated[static_cast<size_t>(s / 8)];
        }
    }
}

void led::save(uint8_t*& cursor) const
{
    // The member put() hides the file's using declaration, so the namespace has to be written out.
    for (uint8_t t : time) {
        legacystate::put(cursor, t);
    }
    for (uint8_t d : digits) {
        legacystate::put(cursor, d);
    }
}

void led::load(const uint8_t*& cursor)
{
    for (uint8_t& t : time) {
        legacystate::get(cursor, t);
    }
    for (uint8_t& d : digits) {
        legacystate::get(cursor, d);
    }
    for (uint8_t& u : updated) {
        ++u;
    }
}

// --- reels -------------------------------------------------------------------------------------

reels::reels()
{
    reset();
}

void reels::reset()
{
    // The window kinds in flag are kept. The opto bits stay 0 until stepReel next works them out.
    step_size.fill(24);
    pos.fill(2);
    changed.fill(0);
    reelpos.fill(0);
    optos = 0;
}

void reels::stepReel(int pattern, int reel)
{
    if (reel < 0 || reel >= kReels) {
        return;
    }
    const size_t r = static_cast<size_t>(reel);
    // The coil phase repeats every 8 steps. At position 2 the row is 1, where pattern 2 moves by 1
    // to position 3 and pattern 8 moves by -3 to position 95, drawn as 1. A zero entry means no
    // movement.
    const int phase = wrapSteps(pos[r]) & 7;
    const int step = kStepTable[(phase + 7) % 8][pattern & 15];
    if (step != 0) {
        pos[r] = wrapSteps(int64_t{pos[r]} + step + kSteps);
        changed[r] = 1;
        reelpos[r] = static_cast<uint8_t>((kSteps - pos[r]) % kSteps);
    }
    // A null pointer counts as zero wiring. Reels above 3 have no bit in optos. For the others the
    // bit is worked out even when the reel did not move.
    if ((classicWiring != nullptr && *classicWiring != 0) || reel > 3) {
        return;
    }
    const int p = pos[r];
    bool lit = false;
    switch (flag[r]) {
    // Windows that span step 0 need an or: this one covers 93 to 95 and 0 to 3, seven steps.
    case 0: lit = p >= 93 || p <= 3; break;
    case 1: lit = p >= 5 && p <= 11; break;
    case 2: lit = p >= 93 || p <= 2; break;
    case 3: lit = p >= 1 && p <= 4; break;
    default: break;
    }
    const uint8_t bit = static_cast<uint8_t>(1 << (6 - reel));
    optos = lit ? static_cast<uint8_t>(optos | bit) : static_cast<uint8_t>(optos & ~bit);
}

void reels::writePair(uint8_t byte, int first)
{
    for (int k = 0; k < 2; ++k) {
        const uint8_t nibble = (byte >> (4 * k)) & 0x0F;
        uint8_t& o = old[static_cast<size_t>(first + k)];
        // A nibble of 0 is not remembered, so switching the coils off and back to the same pattern
        // does not call stepReel again.
        if (nibble != 0 && nibble != o) {
            o = nibble;
            stepReel(nibble, first + k);
        }
    }
}

void reels::writeReels01(uint8_t byte)
{
    writePair(byte, 0);
}

void reels::writeReels23(uint8_t byte)
{
    writePair(byte, 2);
}

void reels::writeReel4(uint8_t byte)
{
    // Gathers bits 7, 5, 3 and 0 into a nibble: 0x28 becomes pattern 6. Repeats are not filtered
    // here, unlike in writePair.
    const int pattern = ((byte >> 7) & 1) << 3 | ((byte >> 5) & 1) << 2 | ((byte >> 3) & 1) << 1 | (byte & 1);
    stepReel(pattern, 4);
}

void reels::writeReels45(uint8_t byte)
{
    stepReel(byte & 0x0F, 4);
    stepReel(byte >> 4, 5);
}

void reels::save(uint8_t*& cursor) const
{
    legacystate::put(cursor, optos);
    legacystate::put(cursor, mux);
    for (int32_t p : pos) {
        legacystate::put(cursor, p);
    }
    for (uint8_t o : old) {
        legacystate::put(cursor, o);
    }
    for (uint8_t r : reelpos) {
        legacystate::put(cursor, r);
    }
}

void reels::load(const uint8_t*& cursor)
{
    legacystate::get(cursor, optos);
    legacystate::get(cursor, mux);
    for (int32_t& p : pos) {
        legacystate::get(cursor, p);
        // A loaded position may be outside 0 to 95, and the drawn position worked out in stepReel
        // relies on that range.
        p = wrapSteps(p);
    }
    for (uint8_t& o : old) {
        legacystate::get(cursor, o);
    }
    for (uint8_t& r : reelpos) {
        legacystate::get(cursor, r);
    }
    changed.fill(1);
}

// --- meters, outputs, hopper -------------------------------------------------------------------

bool meters::tick()
{
    // True once per countdown: a delay of 10 reports on the tenth call, and a delay of 0 stays
    // idle.
    return delay > 0 && --delay == 0;
}

void meters::save(uint8_t*& cursor) const
{
    legacystate::put(cursor, meter_on);
    legacystate::put(cursor, state);
    legacystate::put(cursor, delay);
    legacystate::put(cursor, changed);
}

void meters::load(const uint8_t*& cursor)
{
    legacystate::get(cursor, meter_on);
    legacystate::get(cursor, state);
    legacystate::get(cursor, delay);
    legacystate::get(cursor, changed);
}

// Step 0 leaves out as it is, so the low level set by tick() lasts until the first data bit.
void SerialLink::transmitStep()
{
    // Step 0 is the start of a character; steps 1-8 send the data bits, least significant first.
    if (txStep >= 1 && txStep <= 8) {
        out = txData & 1;
        txData = static_cast<uint8_t>(txData >> 1);
    } else if (txStep > 8) {
        out = 1;
    }
    // Stops at 255, because a wrap to 0 would send txData again.
    if (txStep < 0xFF)
        ++txStep;
}

bool SerialLink::tick()
{
    if (timer == 0 || --timer != 0)
        return false;
    out = 0;
    txStep = 0;
    return true;
}

// A low bit starts a frame, then come eight data bits, lowest first, a parity bit that is stored
// but not compared, and two stop bits. received is set when both stop bits are high; a low one
// drops the frame.
void SerialLink::receive(int bit)
{
    bit &= 1;
    switch (rxState) {
    case 0:
        if (bit == 0) {
            rxData = 0;
            rxState = 1;
        }
        return;
    case 9:
        rxParity = static_cast<uint8_t>(bit);
        rxState = 10;
        return;
    case 10: rxState = bit ? 11 : 0; return;
    case 11:
        if (bit)
            received = 1;
        rxState = 0;
        return;
    default:
        rxData = static_cast<uint8_t>(rxData | bit << (rxState - 1));
        ++rxState;
        return;
    }
}

bool meters::setOutputLevel(int32_t level)
{
    // An unchanged level returns before delay is touched, so repeated writes do not postpone the
    // count.
    if (static_cast<uint8_t>(level) == state)
        return false;
    state = static_cast<uint8_t>(level);
    meter_on = level != 0 ? 1 : 0;
    delay = level != 0 ? 10 : 0;
    return true;
}

bool OutputLevel::setOutputLevel(int32_t next)
{
    // Repeating a level does not renew hold.
    if (next == level) {
        return false;
    }
    level = next;
    on = next != 0;
    hold = on ? 10 : 0;
    return true;
}

// The start delay is loaded on the change from off to on, so repeated calls do not restart it.
// Switching off leaves the timer running, and a coin on its way still passes the optos.
void hopper::setMotor(bool run)
{
    if (!run) {
        motor = 0;
        return;
    }
    if (!motor) {
        timer = static_cast<uint16_t>(start_delay);
        motor = 1;
    }
}

// With the default periods the first coin covers its opto after 400 ticks, coin2 follows after
// 700, coin clears after 5 and coin2 after another 700. The next coin comes 15 ticks later, a
// cycle of 1420. A timer of 0 halts the sequence, so the periods must not be 0 in their low 16
// bits.
void hopper::tick()
{
    if (timer == 0 || --timer != 0) {
        return;
    }
    switch (state) {
    case 0:
        coin = 1;
        timer = 700;
        state = 1;
        break;
    case 1:
        timer = static_cast<uint16_t>(coin_on_period);
        coin2 = 1;
        state = 2;
        break;
    case 2:
        coin = 0;
        timer = 700;
        state = 3;
        break;
    default:
        coin2 = 0;
        if (motor) {
            timer = static_cast<uint16_t>(coin_off_period);
        }
        state = 0;
        break;
    }
}

uint8_t hopper::senseBits(uint8_t mask) const
{
    // With mask 0x30 a coin reads as 0x30, or as 0 when opto_drive inverts the sense.
    const uint8_t v = coin ? mask : 0;
    return opto_drive ? static_cast<uint8_t>(mask ^ v) : v;
}

void hopper::save(uint8_t*& cursor) const
{
    putHighFirst(cursor, timer);
    legacystate::put(cursor, motor);
    legacystate::put(cursor, coin);
    legacystate::put(cursor, opto_drive);
}

void hopper::load(const uint8_t*& cursor)
{
    timer = getHighFirst(cursor);
    legacystate::get(cursor, motor);
    legacystate::get(cursor, coin);
    legacystate::get(cursor, opto_drive);
}
