/*
 * Turns framed bus messages into lamp, LED, display and reel state for the two unit kinds, and
 * builds each reply in the same call. `message` picks an action from the high nibble of the type
 * byte, and the action usually ends in `answer` or `replySwitches`. Lamp and segment data store a
 * 2-bit code per output, and per-row timing turns codes 1 and 2 into brightness levels. A
 * multiplexer applies new timing one row per `tick`; a reel unit recomputes changed rows at once.
 * Reel messages only load, extend or shorten programs in a small ring buffer; `stepPrograms`,
 * called separately, runs them and moves the reels.
 */
#include "devices/barbus5.h"

#include "devices/alpha.h"
#include "devices/lamps.h"
#include "devices/led.h"

#include <algorithm>

namespace {

// Highest lamp number the units here touch. Reel lamps take 24 numbers per unit from 480 up, so
// unit 5 ends at 480 + 24 * 5 + 23 = 623; for units 6 and 7 `validLamp` fails and the writes are
// skipped.
constexpr int kLastLamp = 623;
constexpr int kReelLampBase = 480;

bool validLamp(int n)
{
    return n >= 0 && n <= kLastLamp;
}

} // namespace

// --- Mux5 --------------------------------------------------------------------------------------

Z20Mux5::Z20Mux5(int id_, Z20Lamps* lamp_, Z20Led* led_, Z20AstraAlpha* display_, int lampBase_,
                 const int32_t* noStatus_, bool hasLeds_)
    : Z20BarbusDevice(0, id_), lamp(lamp_), led(led_), display(display_), lampBase(lampBase_),
      hasLeds(hasLeds_), columns(hasLeds_ ? 3 : 2), noStatus(noStatus_)
{
    lampCount = 64 * columns;
    // A virtual call made during construction runs this class's version, not an override in a
    // derived class.
    reset();
}

// The default rows (250, 31) differ from the table defaults (31, 250), so the next tick of each
// row sees a difference and computes its levels. Lamps, segments and `tickRow` keep their values.
void Z20Mux5::reset()
{
    Z20BarbusDevice::reset();
    statusFlag = 0;
    statusHold = 0;
    holdLow = 0;
    row.fill(Row{});
    for (int i = 0; i < 8; ++i) {
        table[i] = 31;
        table[8 + i] = 250;
    }
}

void Z20Mux5::powerUp()
{
    reset();
    statusFlag = 0;
}

// Dispatches on the high nibble; types below 0x80 are ignored. In the literal answers the first
// payload byte counts the bytes that follow it, so {0} is a bare acknowledgement and {3, 1, 0, 3}
// carries three.
void Z20Mux5::message(uint8_t type, const uint8_t* data, int n, int unitId)
{
    if (type < 0x80) {
        return;
    }
    switch (type >> 4) {
    case 8:
        // Class 8 has four bytes ahead of the lamp groups, which are skipped; class 11 starts with
        // the groups directly.
        if (n >= 4) {
            lampGroups(data + 4, n - 4);
        } else {
            lampGroups(data, n);
        }
        replySwitches(unitId);
        break;
    case 9: displayControl(data, n); break;
    case 10:
        displayText(data, n);
        answer({0});
        break;
    case 11:
        if (n > 0) {
            lampGroups(data, n);
        }
        replySwitches(unitId);
        break;
    case 12:
        // The added 1 makes the hold nonzero even for a data byte of 0. The next status query
        // reports 0 because of it and clears it.
        statusHold = barbusByte(data, n, 0) + 1;
        holdLow = barbusByte(data, n, 0) < 2;
        answer({0});
        break;
    case 13: statusQuery(); break;
    case 14:
        rowTiming(data, n);
        answer({0});
        break;
    case 15:
        switch (barbusByte(data, n, 0)) {
        case 18: answer({3, 1, 0, 3}); break;
        case 253: answer({1, static_cast<uint8_t>(hasLeds ? 8 : 0)}); break;
        case 254: answer({0}); break;
        default: break;
        }
        break;
    default: break;
    }
}

// `rowNo` picks the brightness row for the code. An unchanged code returns early without
// notifying, so a later timing change reaches a lit lamp through `tick`, not through here.
void Z20Mux5::setLamp(int lampNo, int state, int rowNo)
{
    if (!lamp || !validLamp(lampNo)) {
        return;
    }
    Z20Lamps::Lamp& l = lamp->lamp[lampNo];
    if (l.code == state) {
        return;
    }
    l.code = state;
    // `turnedOn` is the latch that `statusQuery` collects. Switching the lamp off clears it too,
    // so a lamp turned on and off between two queries is not reported.
    l.state = l.turnedOn = state != 0;
    l.level = row[rowNo].lev[state];
    lamp->notifyLamp(lampNo);
    ++refreshLamps;
}

// Segments are numbered digit * 8 + bit. Codes 1 to 3 all set the digit's bit in `segs`; they
// differ only in the brightness stored beside it.
void Z20Mux5::setSegment(int segment, int state, int rowNo)
{
    const int digit = segment / 8;
    if (!led || digit >= Z20Led::kDigits || segment >= Z20Led::kSegments) {
        return;
    }
    if (led->segCode[segment] == state) {
        return;
    }
    led->segCode[segment] = state;
    const int n = segment % 8;
    if (state) {
        led->segs[digit] = static_cast<uint16_t>(led->segs[digit] | (1u << n));
        led->segOn[segment] = 1;
        led->bright8[segment] = static_cast<uint8_t>(row[rowNo].lev[state]);
        led->segLev[segment] = static_cast<uint32_t>(row[rowNo].lev[state]);
    } else {
        led->segs[digit] = static_cast<uint16_t>(led->segs[digit] & ~(1u << n));
        led->segOn[segment] = 0;
        led->segLev[segment] = 0;
    }
    ++led->changes;
    ++refreshLeds;
}

// Each group starts with a row mask and a two-byte mask, where bit 7 stands for row 0, then one or
// two data bytes per masked row. Data bit j steps by 8 lamps and the row by 1: group 1, row 2, bit
// 3 is lamp `lampBase` + 26. Rows whose data bytes are missing read as 0 and go dark.
void Z20Mux5::lampGroups(const uint8_t* data, int n)
{
    int p = 0;
    // Group 0 is the LED group, groups 1.. the lamp columns.
    for (int g = 0; g <= columns && p + 2 <= n; ++g) {
        const uint8_t rowMask = data[p];
        const uint8_t twoByte = data[p + 1];
        p += 2;
        // An empty group still uses up its two header bytes, so the next group is found and this
        // column stays as it was.
        if (rowMask == 0 && twoByte == 0) {
            continue;
        }
        // The segment patterns must be taken before the rows are applied, as the check after the
        // loop compares against them.
        std::array<uint16_t, 8> before{};
        const int firstDigit = 8 + 8 * id;
        if (g == 0 && led) {
            for (int j = 0; j < 8; ++j) {
                if (firstDigit + j < Z20Led::kDigits) {
                    before[j] = led->segs[firstDigit + j];
                }
            }
        }
        for (int r = 0; r < 8; ++r) {
            const int bit = 7 - r;
            if (!((rowMask >> bit) & 1)) {
                continue;
            }
            // With two bytes, d0 gives the low bit and d1 the high bit of the code: 0 and 1 make
            // code 2. With one byte a set bit means code 3, full level.
            const bool two = (twoByte >> bit) & 1;
            const uint8_t d0 = barbusByte(data, n, p++);
            const uint8_t d1 = two ? barbusByte(data, n, p++) : 0;
            for (int j = 0; j < 8; ++j) {
                int state;
                if (two) {
                    state = ((d0 >> j) & 1) + 2 * ((d1 >> j) & 1);
                } else {
                    state = ((d0 >> j) & 1) ? 3 : 0;
                }
                if (g == 0) {
                    setSegment((firstDigit + j) * 8 + r, state, r);
                } else {
                    setLamp(lampBase + 64 * (g - 1) + 8 * j + r, state, r);
                }
            }
        }
        // `bright8` is filled row by row, and `shown` takes a digit's eight values together once
        // the whole group is in, but only if that digit's segment pattern changed.
        if (g == 0 && led) {
            for (int j = 0; j < 8; ++j) {
                const int digit = firstDigit + j;
                if (digit < Z20Led::kDigits && led->segs[digit] != before[j]) {
                    std::copy_n(led->bright8.begin() + digit * 8, 8, led->shown.begin() + digit * 8);
                    ++led->changes;
                }
            }
        }
    }
}

void barbusClearDisplay(Z20AstraAlpha& d)
{
    d.enabled = 0;
    // Characters advance the cursor before they are stored, so 15 puts the first one in cell 0.
    d.cursor = 15;
    d.shift = 0;
    d.bits = 0;
    d.digits = 16;
    d.lastClk = 0;
    d.chars.fill(0);
    d.brightness = 0;
    d.commit(false);
}

// Decodes by range: from 0xE0 brightness, from 0xC0 digit count, from 0xA0 cursor, 0x80 to 0x9F
// ignored, below 0x80 a character. While the display is disabled the whole text is dropped, so the
// enabling control message has to come first.
bool barbusDisplayText(Z20AstraAlpha& d, const uint8_t* data, int n)
{
    if (!d.enabled) {
        return false;
    }
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = data[i];
        if (b >= 0xE0) {
            const uint8_t level = b & 0x1F;
            if (level != d.brightness) {
                d.brightness = level;
                d.changed = 1;
                changed = true;
            }
        } else if (b >= 0xC0) {
            // A low nibble of 0 stands for 16 digits, which four bits cannot hold.
            d.digits = (b & 0x0F) ? (b & 0x0F) : 16;
        } else if (b >= 0xA0) {
            // The byte names the cell before the next character: 0xA0 makes the next one land in
            // cell 1, 0xAF in cell 0.
            d.cursor = b & 0x0F;
        } else if (b < 0x80) {
            const int code = b & d.charMask;
            // Codes 44 and 46, comma and full stop in ASCII, join the cell last written instead of
            // taking their own. They are ORed in above the character: 65 followed by 46 gives 65 +
            // 46 * 256 = 11841. A new character stored in that cell later replaces both.
            if (code == 44 || code == 46) {
                int32_t& cell = d.chars[d.cursor & 15];
                const int32_t next = cell | (code << 8);
                if (next != cell) {
                    cell = next;
                    changed |= d.resetArg == 0;
                }
            } else {
                d.cursor = static_cast<uint8_t>((d.cursor + 1) & 15);
                if (d.chars[d.cursor] != code) {
                    d.chars[d.cursor] = code;
                    changed = true;
                }
            }
        }
    }
    // The commit runs only when a cell or the brightness changed; a new cursor or digit count
    // alone does not cause one.
    return changed && d.commit(true);
}

// One byte with bit 2 set enables the display and keeps its text; any other message clears and
// disables it. The reply depends on the length alone, so a unit without a display answers too.
void Z20Mux5::displayControl(const uint8_t* data, int n)
{
    if (display) {
        if (n == 1 && (data[0] & 0x04)) {
            display->enabled = 1;
        } else {
            barbusClearDisplay(*display);
            ++refreshDisplay;
        }
    }
    if (n == 1) {
        answer({1, 0});
    } else {
        answer({0});
    }
}

void Z20Mux5::displayText(const uint8_t* data, int n)
{
    if (display && barbusDisplayText(*display, data, n)) {
        ++refreshDisplay;
    }
}

void Z20Mux5::statusQuery()
{
    statusFlag = 0;
    if (lamp) {
        // The loop does not stop at the first lit lamp, because every latch in the unit's range
        // has to be cleared for the next query.
        for (int n = lampBase; n < lampBase + lampCount && n <= kLastLamp; ++n) {
            if (n >= 0 && lamp->lamp[n].turnedOn) {
                statusFlag = 1;
                lamp->lamp[n].turnedOn = 0;
            }
        }
    }
    // Muting changes only the reported byte. The latches are already cleared by now, so lamps that
    // came on before a muted query are not reported later.
    const bool quiet = (noStatus && *noStatus) || statusHold;
    const uint8_t s = quiet ? 0 : (statusFlag ? 32 : 0);
    statusHold = 0;
    answer({1, s});
}

// One byte sets a common `on` for all rows, 8 bytes set one each, and 16 or 17 set `on` and
// `span`; other lengths change nothing. Only the table is written here, and `tick` carries it into
// the rows.
void Z20Mux5::rowTiming(const uint8_t* data, int n)
{
    if (n == 1) {
        std::fill_n(table.begin(), 8, data[0]);
    } else if (n == 8) {
        std::copy_n(data, 8, table.begin());
    } else if (n == 16 || n == 17) {
        std::copy_n(data, 16, table.begin());
    }
}

// Handles one row per call, so a timing change needs up to eight ticks to reach all rows. Work is
// done only where the table differs from the row's values.
void Z20Mux5::tick()
{
    const int n = tickRow & 7;
    Row& r = row[n];
    if (table[n] != r.on || table[8 + n] != r.span) {
        r.on = table[n];
        r.span = table[8 + n];
        // Codes 1 and 2 are complementary: on 31 and span 250 give 31 * 255 / 250 = 31 and 255 -
        // 31 = 224. A span of 0 gives 0 and 255 instead of dividing by zero.
        r.lev[1] = r.span ? r.on * 255 / r.span : 0;
        r.lev[2] = 255 - r.lev[1];
        if (lamp) {
            for (int c = 0; c < columns; ++c) {
                for (int j = 0; j < 8; ++j) {
                    const int lampNo = lampBase + 64 * c + 8 * j + n;
                    if (!validLamp(lampNo)) {
                        continue;
                    }
                    Z20Lamps::Lamp& l = lamp->lamp[lampNo];
                    // Codes 0 and 3 stay at the fixed levels 0 and 255, so timing does not affect
                    // them.
                    if (l.code == 1 || l.code == 2) {
                        l.level = r.lev[l.code];
                        lamp->notifyLamp(lampNo);
                        ++refreshLamps;
                    }
                }
            }
        }
        if (led) {
            for (int j = 0; j < 8; ++j) {
                const int segment = (8 + 8 * id + j) * 8 + n;
                if (segment >= Z20Led::kSegments) {
                    continue;
                }
                const int32_t code = led->segCode[segment];
                if (code == 1 || code == 2) {
                    led->segLev[segment] = static_cast<uint32_t>(r.lev[code]);
                    ++led->changes;
                    ++refreshLeds;
                }
            }
        }
    }
    tickRow = (n + 1) & 7;
}

// --- Reel5 -------------------------------------------------------------------------------------

Z20Reel5::Z20Reel5(int id_, Z20Lamps* lamp_, const int32_t* tag72_, const int32_t* jumpers_)
    : Z20Reel5(1, id_, lamp_, tag72_, jumpers_, kReels)
{
}

Z20Reel5::Z20Reel5(int unitNum_, int id_, Z20Lamps* lamp_, const int32_t* tag72_, const int32_t* jumpers_,
                   int reels)
    : Z20BarbusDevice(unitNum_, id_), lamp(lamp_), count(reels), tag72(tag72_), jumpers(jumpers_)
{
    // The qualified name makes it plain that this class's reset runs here, even when a derived
    // class is being built.
    Z20Reel5::reset();
}

// Stops the reels and zeroes their positions but keeps the program bytes. With `pc` back at
// `kNoProgram` those bytes are not run until a new load.
void Z20Reel5::resetReels()
{
    optoSet = 0;
    options = 0;
    optoClr = 0;
    for (Reel& r : rec) {
        const auto prog = r.prog;
        r = Reel{};
        r.prog = prog;
    }
    strobe = 0;
}

void Z20Reel5::reset()
{
    Z20BarbusDevice::reset();
    resetReels();
    bright = {31, 31, 31};
    div.fill(250);
    for (auto& l : lev) {
        l = {0, 0, 0, 255};
    }
}

// Unlike `reset`, this also darkens the unit's 24 entries in the shared lamp table. Listeners are
// notified only for lamps that were lit, while `history` is cleared for each valid one.
void Z20Reel5::powerUp()
{
    reset();
    if (!lamp) {
        return;
    }
    for (int group = 0; group < 3; ++group) {
        bool notified = false;
        for (int i = 0; i < 8; ++i) {
            const int n = kReelLampBase + 24 * id + 8 * group + i;
            if (!validLamp(n)) {
                continue;
            }
            Z20Lamps::Lamp& l = lamp->lamp[n];
            if (l.state) {
                l.state = 0;
                l.turnedOn = 0;
                l.hold = 0;
                l.level = 0;
                lamp->notifyLamp(n);
                notified = true;
            }
            l.history = 0;
        }
        if (notified) {
            ++refreshLamps;
        }
    }
}

// Steps by item size so that an operand is not mistaken for a command: low bits 5 take two bytes,
// a wait with bit 6 set takes two, and the rest take one. It does not wrap round the ring as
// `stepPrograms` does.
int Z20Reel5::findLoop(const Reel& r) const
{
    int i = r.pc;
    while (i >= 0 && i < kProg) {
        const uint8_t b = r.prog[i];
        if (b & 0x80) {
            switch (b & 7) {
            case 5: i += 2; break;
            case 6: return i;
            case 7: return -1;
            default: i += 1; break;
            }
        } else {
            i += (b & 0x40) ? 2 : 1;
        }
    }
    return -1;
}

// A program sits at the end of the buffer, so the bytes before `pc` are free, except those a
// pending loop will jump back to. With `pc` 10 and a loop at 12 going back 5, the target is 7 and
// the room 7, not 10. A target before the buffer's start leaves no room.
int Z20Reel5::freeRoom(const Reel& r) const
{
    if (r.pc == kNoProgram) {
        return 255;
    }
    int room = r.pc;
    const int t = findLoop(r);
    if (t >= 0) {
        const int target = t - ((r.prog[t] >> 3) & 0x0F);
        if (target < room) {
            room = std::max(target, 0);
        }
    }
    return room;
}

// Returns the room found before appending, so the sender can tell that min(room, n) bytes were
// taken. A result of 255 means no program is running and nothing was stored.
int Z20Reel5::append(Reel& r, const uint8_t* bytes, int n)
{
    const int room = freeRoom(r);
    if (r.pc == kNoProgram) {
        return room;
    }
    const int take = std::clamp(std::min(room, n), 0, kProg);
    if (take > 0) {
        // The kept bytes slide down and the new ones fill the end. With room 7 and 3 bytes, 7-17
        // move to 4-14, the new ones go to 15-17, and `pc` drops by 3. Loop jumps are relative, so
        // they still hold after the move.
        r.pc -= take;
        for (int i = room; i < kProg; ++i) {
            r.prog[i - take] = r.prog[i];
        }
        for (int i = 0; i < take; ++i) {
            r.prog[kProg - take + i] = bytes[i];
        }
    }
    return room;
}

// Shortens the pending loop of a running program and returns the amount removed. From a count of
// 100 with step 30 the loop leaves 40 and removes 60; of further values 50 and 25, only 25 is
// below 40, so 15 remain and 85 is returned. A nonzero count never reaches 0 here.
uint32_t Z20Reel5::loopReduction(Reel& r, const uint8_t* data, int n, int first)
{
    if (r.pc == kNoProgram) {
        return 0;
    }
    const int t = findLoop(r);
    if (t < 0) {
        return 0;
    }
    const int hi = (t + 1) % kProg;
    const int lo = (t + 2) % kProg;
    uint32_t c = r.prog[hi] * 256u + r.prog[lo];
    const uint32_t k = barbusByte(data, n, first) * 256u + barbusByte(data, n, first + 1);
    uint32_t m = 0;
    // A step of 0 would never bring the count down: that reduction is skipped.
    if (k > 0) {
        while (c > 2 * k) {
            c -= k;
            m += k;
        }
    }
    if (n > first + 2) {
        // Only the first value smaller than the remaining count is taken, so the order in the
        // message matters. An odd last byte is ignored.
        for (int i = first + 2; i + 1 < n; i += 2) {
            const uint32_t v = data[i] * 256u + data[i + 1];
            if (v < c) {
                c -= v;
                m += v;
                break;
            }
        }
    }
    r.prog[hi] = static_cast<uint8_t>(c >> 8);
    r.prog[lo] = static_cast<uint8_t>(c);
    return m;
}

// Places the program against the buffer's end, where `append` expects it; bytes past the first 18
// are dropped. Clearing `started` keeps a leading wait from repeating the previous program's step.
void Z20Reel5::load(Reel& r, const uint8_t* bytes, int n)
{
    n = std::clamp(n, 0, kProg);
    for (int i = 0; i < n; ++i) {
        r.prog[kProg - n + i] = bytes[i];
    }
    r.pc = kProg - n;
    r.started = 0;
}

// The short form leaves out `rot` when the position byte implies it. With `rot` 255, position 200
// goes out as {2, pc, 200}; with `rot` 0 it needs {3, pc, 0, 200}. A `pc` of 255 tells the sender
// that no program is running.
int Z20Reel5::positionReport(const Reel& r)
{
    const uint8_t pos = static_cast<uint8_t>(r.pos);
    const uint8_t pc = static_cast<uint8_t>(r.pc);
    if ((r.rot == 0 && pos < 127) || (r.rot == 255 && pos >= 127)) {
        return answer({2, pc, pos});
    }
    return answer({3, pc, r.rot, pos});
}

// Collects and clears the lamp change flags even when the result is muted, so a muted change is
// not reported later.
uint8_t Z20Reel5::statusOf(int reels)
{
    lampSeen = 0;
    for (int k = 0; k < reels; ++k) {
        for (uint8_t& c : rec[k].lampChg) {
            if (c) {
                lampSeen = 1;
                c = 0;
            }
        }
    }
    const bool quiet = (tag72 && *tag72) || statusHold;
    statusHold = 0;
    return quiet ? 0 : (lampSeen ? 32 : 0);
}

uint8_t Z20Reel5::jumperBit() const
{
    if (!jumpers) {
        return 0;
    }
    return static_cast<uint8_t>(id == 0 ? (jumpers[4] & 1) : ((jumpers[4] >> 1) & 1));
}

void Z20Reel5::message(uint8_t type, const uint8_t* data, int n, int unitId)
{
    (void)unitId;
    if (type < 0x50) {
        return;
    }
    // Taken before the class is known and used only by classes that address a reel. The remainder
    // keeps the index in range: byte 7 selects reel 2.
    const int k = barbusByte(data, n, 0) % kReels;
    Reel& r = rec[k];
    switch (type >> 4) {
    case 5: {
        const int room = append(r, data + 1, std::max(n - 1, 0));
        answer({1, static_cast<uint8_t>(room)});
        break;
    }
    case 6:
        strobe = barbusByte(data, n, 0) & 3;
        answer({0});
        break;
    case 7: answer({2, static_cast<uint8_t>(optoClr >> 3), static_cast<uint8_t>(optoSet >> 3)}); break;
    case 8: {
        const uint32_t m = loopReduction(r, data, n, 1);
        answer({2, static_cast<uint8_t>(m >> 8), static_cast<uint8_t>(m)});
        break;
    }
    case 9:
        // A running program is not overwritten: the load is refused with {241, 244}, and class 5
        // is the way to extend it.
        if (busy(k)) {
            answer({241, 244});
            break;
        }
        load(r, data + 1, std::max(n - 1, 0));
        // Reel flags sit in bits 3 to 7, which class 7 shifts down for its reply. The check on the
        // raw byte matters because 8 << 5 no longer fits in a byte.
        if (const uint8_t which = barbusByte(data, n, 0); which < 5) {
            optoSet &= static_cast<uint8_t>(~(8u << which));
        }
        answer({0});
        break;
    case 10: positionReport(r); break;
    case 11:
        reelLamps(data, n);
        answer({0});
        break;
    case 12:
        statusHold = barbusByte(data, n, 0) + 1;
        answer({0});
        break;
    case 13: answer({1, statusOf(kReels)}); break;
    case 14:
        lampLevels(data, n);
        answer({0});
        break;
    case 15: systemCommand(data, n); break;
    default: break;
    }
}

void Z20Reel5::systemCommand(const uint8_t* data, int n)
{
    auto j = [&](int i) { return jumpers ? static_cast<uint8_t>(jumpers[i]) : uint8_t{0}; };
    switch (barbusByte(data, n, 0)) {
    case 18: answer({3, 1, jumperBit(), 3}); break;
    case 250:
        if (id == 0) {
            answer({4, j(1), j(3), static_cast<uint8_t>(~j(0) & 0xFA), static_cast<uint8_t>(~j(2) & 0xF8)});
        } else if (id == 1) {
            answer({4, j(6), j(8), static_cast<uint8_t>(~j(5) & 0xFA), static_cast<uint8_t>(~j(7) & 0xF8)});
        } else {
            payload[0] = 4;
            buildReply(5);
        }
        break;
    case 251: {
        const int k = barbusByte(data, n, 1) % kReels;
        // Position is refused while a program runs, since its steps are counted from the current
        // value.
        if (busy(k)) {
            answer({241, 244});
            break;
        }
        rec[k].rot = barbusByte(data, n, 2);
        rec[k].pos = barbusByte(data, n, 3);
        answer({0});
        break;
    }
    case 252: {
        const uint8_t which = barbusByte(data, n, 1);
        Reel& r = rec[which % kReels];
        const uint8_t bits = barbusByte(data, n, 4);
        r.opt45 = bits & 1;
        // Reel 2 gets mask 8 << 2 = 32. A number of 5 or more gives mask 0, so `options` stays
        // unchanged although the reel picked by remainder still takes its two option bits.
        const uint8_t mask = which < 5 ? static_cast<uint8_t>(8u << which) : 0;
        options = r.opt45 ? (options | mask) : (options & static_cast<uint8_t>(~mask));
        r.opt46 = (bits >> 1) & 1;
        answer({0});
        break;
    }
    case 253: answer({2, 0, 18}); break;
    case 254: answer({0}); break;
    default: break;
    }
}

// Each of the three rows has two bytes, low code bits first, with reel k in bit 3 + k. A change to
// a nonzero code sets the flag `statusOf` reports; a change to 0 clears it.
void Z20Reel5::reelLamps(const uint8_t* data, int n)
{
    for (int row = 0; row < 3; ++row) {
        // A message shorter than its six bytes reads the missing ones as 0.
        const uint8_t d0 = barbusByte(data, n, 2 * row);
        const uint8_t d1 = barbusByte(data, n, 2 * row + 1);
        for (int k = 0; k < kReels; ++k) {
            const uint8_t mask = static_cast<uint8_t>(8 << k);
            const int code = ((d1 & mask) ? 2 : 0) + ((d0 & mask) ? 1 : 0);
            Reel& r = rec[k];
            if (code == r.lampLevel[row]) {
                continue;
            }
            r.lampLevel[row] = code;
            r.lampChg[row] = code != 0;
            r.lampBits = code ? (r.lampBits | (1 << row)) : (r.lampBits & ~(1 << row));
            r.lampLev[row] = lev[row][code];
            const int lampNo = kReelLampBase + 24 * id + 8 * row + k;
            if (lamp && validLamp(lampNo)) {
                Z20Lamps::Lamp& l = lamp->lamp[lampNo];
                l.code = code;
                l.state = code != 0;
                l.level = lev[row][code];
                lamp->notifyLamp(lampNo);
                ++refreshLamps;
            }
        }
    }
}

// Only codes 1 and 2 depend on the timing, so lamps with code 0 or 3 are left alone. A divider of
// 0 gives levels 0 and 255.
void Z20Reel5::recomputeRow(int rowNo)
{
    const int c = div[rowNo] ? bright[rowNo] * 255 / div[rowNo] : 0;
    lev[rowNo][1] = c;
    lev[rowNo][2] = 255 - c;
    for (int k = 0; k < kReels; ++k) {
        Reel& r = rec[k];
        const int code = r.lampLevel[rowNo];
        if (code != 1 && code != 2) {
            continue;
        }
        r.lampLev[rowNo] = lev[rowNo][code];
        const int lampNo = kReelLampBase + 24 * id + 8 * rowNo + k;
        if (lamp && validLamp(lampNo)) {
            lamp->lamp[lampNo].level = r.lampLev[rowNo];
            lamp->notifyLamp(lampNo);
            ++refreshLamps;
        }
    }
}

// Length selects the layout: 1 is a common brightness, 2 adds a common divider, 3 gives a
// brightness per row, and 11 adds eight dividers to that. Other lengths are ignored. The old
// values are kept so that only changed rows notify their lamps.
void Z20Reel5::lampLevels(const uint8_t* data, int n)
{
    if (n != 1 && n != 2 && n != 3 && n != 11) {
        return;
    }
    const auto oldBright = bright;
    const auto oldDiv = div;
    bright[0] = data[0];
    const bool own = n == 3 || n == 11;
    bright[1] = own ? data[1] : data[0];
    bright[2] = own ? data[2] : data[0];
    if (n == 2) {
        div.fill(data[1]);
    } else if (n == 11) {
        for (int i = 0; i < 8; ++i) {
            div[i] = data[3 + i];
        }
    }
    for (int row = 0; row < 3; ++row) {
        if (bright[row] != oldBright[row] || div[row] != oldDiv[row]) {
            recomputeRow(row);
        }
    }
}

// `rot` carries the overflow of the position byte: one half-step back from 0 gives position 255
// and wraps `rot` from 0 to 255. `changed` is set only when the coil pattern differs from the last
// one recorded.
void Z20Reel5::move(Reel& r, int d)
{
    int p = (r.pos & 0xFF) + d;
    if (p < 0) {
        p += 256;
        --r.rot;
    } else if (p > 255) {
        p -= 256;
        ++r.rot;
    }
    r.pos = static_cast<uint16_t>(p);
    r.phase = kBarbusHalfStep[p & 7];
    if (r.phase != r.lastPhase) {
        r.changed = 1;
        r.lastPhase = r.phase;
    }
}

bool Z20Reel5::stepPrograms()
{
    bool any = false;
    const int reels = std::clamp(count, 0, kReels);
    for (int k = 0; k < reels; ++k) {
        Reel& r = rec[k];
        r.changed = 0;
        // Homing comes before the program check, so an idle reel is handled too. With `opt46` the
        // position snaps to the nearer multiple of 8 and keeps its low three bits, hence its coil
        // pattern: 43 becomes 3, 45 becomes 253 with `rot` 255, that is -3. A remainder of 4 is
        // left alone.
        if (r.atHome) {
            const int low = r.pos & 7;
            if (r.opt46) {
                if (low > 4) {
                    r.pos = static_cast<uint16_t>((r.pos | 0xF8) & 0xFF);
                    r.rot = 255;
                } else if (low < 4) {
                    r.pos = static_cast<uint16_t>(low);
                    r.rot = 0;
                }
            } else if (low == 0) {
                r.pos = 0;
                r.rot = 0;
            }
        }
        if (r.pc == kNoProgram) {
            continue;
        }
        // A wait of 3 resumes on the third step after it was read; 0 and 1 both resume on the
        // next.
        if (--r.timer > 0) {
            continue;
        }
        auto at = [&](int i) -> uint8_t& { return r.prog[((i % kProg) + kProg) % kProg]; };
        int pc = r.pc;
        bool ended = false;
        // Commands run on within the same step until a wait or an end. If the item limit is hit
        // first, `pc` is kept and reading goes on in the next step.
        for (int items = 0; items < kItemsPerStep; ++items) {
            const uint8_t b = at(pc);
            if (b & 0x80) {
                const int low = b & 7;
                if (low == 5) {
                    r.lastCmd = b;
                    r.phase = kBarbusHalfStep[at(pc + 1) & 7];
                    pc += 2;
                } else if (low == 6) {
                    // The count lives in the program itself and is used up there: a count of 2
                    // jumps back twice, then falls through at 0. The jump is measured from the
                    // loop command's own index.
                    const int c = at(pc + 1) * 256 + at(pc + 2);
                    if (c != 0) {
                        at(pc + 1) = static_cast<uint8_t>((c - 1) >> 8);
                        at(pc + 2) = static_cast<uint8_t>(c - 1);
                        pc -= (b >> 3) & 0x0F;
                    } else {
                        pc += 3;
                    }
                } else if (low == 7) {
                    r.lastCmd = b;
                    ended = true;
                    break;
                } else {
                    r.lastCmd = b;
                    r.started = 0;
                    // Low bits 0 to 4 mean moves of -2 to +2 half-steps, so 0x83 moves one
                    // forward.
                    move(r, low - 2);
                    pc += 1;
                }
                pc = ((pc % kProg) + kProg) % kProg;
                continue;
            }
            // The first wait after a step command only times that step; each further wait repeats
            // the move first. The bytes 0x83, 4, 4 therefore move +1, wait 4, move +1 and wait 4.
            if (r.started) {
                move(r, (r.lastCmd & 7) - 2);
            }
            r.started = 1;
            if (b & 0x40) {
                // The remainder strips the bit 6 marker and leaves a 14-bit time: 0x41, 0x10 is 65
                // * 256 + 16 = 16656, giving 272.
                r.timer = (b * 256 + at(pc + 1)) % 16384;
                pc += 2;
            } else {
                r.timer = b;
                pc += 1;
            }
            pc = ((pc % kProg) + kProg) % kProg;
            break;
        }
        r.pc = ended ? kNoProgram : pc;
        any |= r.changed != 0;
    }
    return any;
}
