/*
 * Turns lamp writes of several forms into a state and a level per lamp. Direct writes (setBits,
 * writeColumn16, writeRowColumn) set lamps at once; the strobe functions collect timed samples of
 * a multiplexed column and, when the strobe moves on, integrate them into a brightness; setPwm
 * measures on and off times, with settleTimed finishing lamps that stopped switching. They report
 * through notifyLamp, which queues a record in the ring and passes on/off changes to the cabinet
 * hooks. The bool these writes return says whether a lamp was reported.
 */
#include "devices/lamps.h"

#include "devices/cabinethooks.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kStrobeWindow = 28000; // longer strobes are stale (the board stopped strobing)
constexpr uint32_t kMinPulse = 25;        // shorter on-pulses are switching noise

// Persistence of a 16-lamp strobe: factor by the last three strobes, newest in bit 0.
constexpr int kPersistence[2][8] = {
    {0, 255, 128, 255, 0, 128, 0, 255},
    {0, 128, 128, 192, 128, 128, 192, 255},
};

bool validLamp(int64_t n)
{
    return n >= 0 && n < Z20Lamps::kLamps;
}

} // namespace

// item keeps the order of arrival and in marks membership; both must change together, since in is
// what stops a lamp from being listed twice.
void Z20Lamps::List::add(int lampNo)
{
    if (lampNo < 0 || lampNo >= 625 || in[lampNo] || n < 0 || n >= 625) {
        return;
    }
    item[n++] = static_cast<int16_t>(lampNo);
    in[lampNo] = 1;
}

void Z20Lamps::List::remove(int lampNo)
{
    if (!contains(lampNo)) {
        return;
    }
    int count = std::clamp(n, 0, 625);
    int out = 0;
    for (int i = 0; i < count; ++i) {
        if (item[i] != lampNo) {
            item[out++] = item[i];
        }
    }
    n = out;
    in[lampNo] = 0;
}

void Z20Lamps::List::moveToEnd(int lampNo)
{
    if (!contains(lampNo)) {
        return;
    }
    remove(lampNo);
    add(lampNo);
}

void Z20Lamps::List::clear()
{
    n = 0;
    item.fill(0);
    in.fill(0);
}

Z20Lamps::Z20Lamps()
{
    levels = 1;
    reset(false);
}

void Z20Lamps::writeRing(int n)
{
    if (qTail < 0 || qTail >= kRing) {
        qTail = 0;
    }
    const Lamp& l = lamp[n];
    q[qTail] = Rec{n, l.state == 1 ? 1 : 0, levels ? l.level : 0};
    qTail = qTail + 1 == kRing ? 0 : qTail + 1;
    // The count stops at kRing while the tail goes on, so a full ring overwrites its oldest
    // records.
    if (qUnread < static_cast<uint32_t>(kRing)) {
        ++qUnread;
    }
}

void Z20Lamps::sendToCabinet(int n, bool updateSent)
{
    CabinetMappedHook mapped = cabinetLampMapped.load(std::memory_order_acquire);
    CabinetSetHook set = cabinetSetLamp.load(std::memory_order_acquire);
    if (!mapped || !set) {
        return;
    }
    Lamp& l = lamp[n];
    // Only on/off is compared, so a change of level alone sends nothing. With updateSent, pacSent
    // remembers the state sent.
    if (mapped(n) && l.state != l.pacSent) {
        set(n, l.state != 0);
        if (updateSent) {
            l.pacSent = l.state;
        }
    }
}

bool Z20Lamps::notifyLamp(int n)
{
    if (!validLamp(n)) {
        return false;
    }
    writeRing(n);
    sendToCabinet(n, true);
    return true;
}

void Z20Lamps::reset(bool notify)
{
    for (int n = 0; n < kLamps; ++n) {
        Lamp& l = lamp[n];
        l.hold = 0;
        // The off report must come before the record is replaced, as sendToCabinet needs the old
        // pacSent to see that the cabinet still shows the lamp lit. The record is replaced right
        // after, so pacSent is not updated here.
        if (notify) {
            l.state = 0;
            writeRing(n);
            sendToCabinet(n, false);
        }
        l = Lamp{};
        l.num = n;
    }
    for (int b = 0; b < 4; ++b) {
        Block8& k = b8[b];
        k.w = {};
        k.count = 0;
        k.period = 0;
        k.strobeTime = {};
        k.bank = b * 64;
    }
    for (int b = 0; b < 2; ++b) {
        Block16& k = b16[b];
        k.w = {};
        k.count = 0;
        k.period = 0;
        k.strobeTime = {};
        k.lastData = 0;
        k.superBright = 0;
        k.bank = b * 128;
        k.fade = fadeTable;
    }
    bright.fill(255);
    onBits.fill(0);
    mask.fill(0);
    dimList.clear();
    pending.clear();
    timed.clear();
    for (FlashGroup& g : grp) {
        g.period = {};
        g.count = 0;
        g.list.clear();
        g.phase = 0;
    }
    flashOn = 0;
    levels = 1;
}

bool Z20Lamps::setBits(uint32_t bits, int first, int count)
{
    bool changed = false;
    for (int k = 0; k < count; ++k) {
        int64_t n = int64_t{first} + k;
        if (n >= kLamps) {
            break;
        }
        if (n < 0) {
            continue;
        }
        Lamp& l = lamp[n];
        // Shifting a 32-bit value by 32 or more is undefined, so places from 32 up read as off.
        bool bit = k < 32 && ((bits >> k) & 1u);
        // hold serves as the latch: only 0 to 255 and back count as edges, so repeated writes
        // report nothing and a lamp with another hold value is left alone.
        if (bit && l.hold == 0) {
            l.state = 1;
            l.hold = 255;
            l.level = 255;
            changed |= notifyLamp(static_cast<int>(n));
        } else if (!bit && l.hold == 255) {
            l.state = 0;
            l.hold = 0;
            l.level = 0;
            changed |= notifyLamp(static_cast<int>(n));
        }
    }
    return changed;
}

bool Z20Lamps::writeColumn16(uint32_t bits16, int column, int holdByte)
{
    if (column < 0) {
        return false;
    }
    bool changed = false;
    for (int i = 0; i < 16; ++i) {
        int64_t n = int64_t{column} * 16 + i;
        if (n >= kLamps) {
            break;
        }
        Lamp& l = lamp[n];
        if ((bits16 >> i) & 1u) {
            if (l.state == 0) {
                l.state = 1;
                l.level = 255;
                changed |= notifyLamp(static_cast<int>(n));
            }
            if (holdByte != 0) {
                l.hold = holdByte;
            }
        } else if (l.state != 0) {
            l.state = 0;
            changed |= notifyLamp(static_cast<int>(n));
        }
    }
    return changed;
}

bool Z20Lamps::writeRowColumn(int column, int bank, uint32_t data)
{
    // Column 3 of the second bank becomes 19: lamps 152-159, dimmed by bright[9], which columns 18
    // and 19 share.
    int64_t d = bank != 0 ? int64_t{column} + 16 : column;
    if (d < 0 || d > 31) {
        return false;
    }
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        int n = static_cast<int>(d) * 8 + i;
        Lamp& l = lamp[n];
        uint32_t bit = (data >> i) & 1u;
        l.history = (l.history << 1) | bit;
        if (bit) {
            int level = ((mask[d] >> i) & 1) ? bright[d / 2] : 255;
            if (l.state == 0 || l.level != level) {
                l.state = 1;
                l.level = level;
                changed |= notifyLamp(n);
            }
            onBits[d] = static_cast<uint8_t>(onBits[d] | (1u << i));
        } else {
            if (l.state != 0) {
                l.state = 0;
                changed |= notifyLamp(n);
            }
            onBits[d] = static_cast<uint8_t>(onBits[d] & ~(1u << i));
        }
    }
    return changed;
}

bool Z20Lamps::writeColumn(int pair, int brightness)
{
    if (pair < 0 || pair > 15) {
        return false;
    }
    uint8_t value = static_cast<uint8_t>(brightness);
    if (value == bright[pair]) {
        return false;
    }
    bright[pair] = value;
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        for (int c = 2 * pair; c <= 2 * pair + 1; ++c) {
            // Lamps that are off need nothing: writeRowColumn takes the stored brightness when it
            // lights them.
            if (((onBits[c] & mask[c]) >> i) & 1) {
                int n = c * 8 + i;
                lamp[n].level = value;
                changed |= notifyLamp(n);
            }
        }
    }
    return changed;
}

bool Z20Lamps::strobe8(int block, int strobe, uint32_t data, uint32_t time)
{
    if (block < 0 || block > 3) {
        return false;
    }
    Block8& b = b8[block];
    if (b.count > 8) {
        b.count = 8;
    }
    // The sample goes in before the strobe is compared, so a write with strobe -1 gives the
    // closing time of the strobe it ends. A full buffer drops further samples.
    if (b.count < 8) {
        b.w[b.count++] = {data, time};
    }
    if (strobe != -1 && (b.strobe == -1 || b.strobe == strobe)) {
        b.strobe = strobe;
        return false;
    }
    bool changed = false;
    // The unsigned difference stays right when the clock wraps. A stale strobe is dropped and its
    // lamps keep their state.
    if (b.count > 0 && b.w[b.count - 1].time - b.w[0].time < kStrobeWindow) {
        changed = integrateStrobe8(block);
    }
    b.count = 0;
    b.strobe = strobe;
    return changed;
}

bool Z20Lamps::writeStrobe8(int block, int strobe, uint32_t data, uint32_t time, uint32_t enable)
{
    if (block < 0 || block > 3) {
        return false;
    }
    Block8& b = b8[block];
    b.count = std::min<uint32_t>(b.count, 8);
    bool changed = false;
    if (strobe != b.strobe) {
        // A single sample spans no time; a dark one at the moment of the change gives its pulse an
        // end. One sample at 1000 and a change at 1800 make a pulse of 800.
        if (b.count == 1) {
            b.w[b.count++] = {0, time};
        }
        if (b.count > 0) {
            changed = integrateStrobe8(block);
            b.count = 0;
        }
        b.strobe = strobe;
    }
    if (b.count < 8) {
        b.w[b.count++] = {(enable & 0xFF) ? data : 0, time};
    }
    return changed;
}

bool Z20Lamps::integrateStrobe8(int block)
{
    if (block < 0 || block > 3) {
        return false;
    }
    Block8& b = b8[block];
    uint32_t count = std::min<uint32_t>(b.count, 8);
    if (count == 0) {
        return false;
    }
    uint32_t span = b.w[count - 1].time - b.w[0].time;
    // With no period set, the time from first to last sample counts as full brightness; a period
    // set for the block gives a fixed scale instead.
    uint32_t divisor = b.period != 0 ? b.period - 250 : span;
    if (divisor == 0) {
        divisor = 1;
    }
    int64_t first = int64_t{b.bank} + 8 * (b.strobe & 0xFF);
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        int64_t n = first + i;
        if (!validLamp(n)) {
            continue;
        }
        uint32_t d = 0, e = 0;
        bool on = false;
        // Finds the first on-pulse of at least kMinPulse; a shorter one resets the search.
        // Afterwards d == e means no pulse, and e == 0 with d set means one that was not seen to
        // end.
        for (uint32_t k = 0; k < count; ++k) {
            bool bit = (b.w[k].data >> i) & 1u;
            if (!on) {
                if (bit) {
                    d = b.w[k].time;
                    on = true;
                }
            } else if (!bit) {
                e = b.w[k].time;
                if (e - d >= kMinPulse) {
                    break;
                }
                d = e = 0;
                on = false;
            }
        }
        Lamp& l = lamp[n];
        l.history <<= 1;
        int h = 0;
        if (d != e) {
            l.history |= 1;
            if (e == 0) {
                // Still lit when the strobe ended: full on. (The difference would wrap.)
                h = 255;
            } else {
                // A pulse of 500 in a divisor of 1000 gives 500 * 255 / 1000 = 127; the cap covers
                // pulses longer than the divisor.
                h = static_cast<int>(std::min<uint64_t>(uint64_t{e - d} * 255 / divisor, 255));
            }
        }
        uint32_t recent = l.history & 0xF;
        // The last four strobes alternated on and off. Such a lamp is held at half brightness, and
        // the test further down keeps it lit on the strobes that miss it.
        bool flicker = recent == 0x5 || recent == 0xA;
        if (flicker) {
            h = 128;
        }
        if (d != e) {
            if (l.state == 1 && std::abs(l.level - h) < 7) {
                continue;
            }
            if (l.state == 0) {
                l.turnedOn = 1;
            }
            l.level = h;
            l.state = 1;
            changed |= notifyLamp(static_cast<int>(n));
        } else if (l.state != 0 && !flicker) {
            l.state = 0;
            l.turnedOn = 0;
            changed |= notifyLamp(static_cast<int>(n));
        }
    }
    return changed;
}

bool Z20Lamps::strobe16(int block, int strobe, uint32_t data, uint32_t time, int brightness)
{
    if (block < 0 || block > 1) {
        return false;
    }
    Block16& b = b16[block];
    if (b.count > 8) {
        b.count = 8;
    }
    bool changed = false;
    if (strobe != b.strobe) {
        // After strobeColumn the samples are thrown away, or integrating them would replace its
        // level 511 with an ordinary one.
        if (b.superBright) {
            b.count = 0;
            b.superBright = 0;
        }
        if (b.count == 1) {
            b.w[1] = {0, time};
            b.count = 2;
            changed = integrateStrobe(block, brightness);
        } else if (b.count >= 3) {
            changed = integrateStrobe(block, brightness);
        }
        b.count = 0;
        b.flags = 0;
        b.lastData = 0;
        b.strobe = strobe;
    }
    if (b.flags) {
        if (b.count == 8) {
            return changed;
        }
        ++b.count;
        b.flags = 0;
    }
    if (b.count < 8) {
        b.w[b.count++] = {data, time};
        b.lastData = data;
    }
    return changed;
}

bool Z20Lamps::integrateStrobe(int block, int brightness)
{
    if (block < 0 || block > 1) {
        return false;
    }
    Block16& b = b16[block];
    uint32_t count = std::min<uint32_t>(b.count, 8);
    uint32_t span = count ? b.w[count - 1].time - b.w[0].time : 1;
    if (span == 0) {
        span = 1;
    }
    int64_t first = int64_t{b.strobe} * 16 + b.bank;
    bool changed = false;
    for (int i = 0; i < 16; ++i) {
        int64_t n = first + i;
        if (!validLamp(n)) {
            continue;
        }
        uint32_t on = 0, off = 0;
        uint32_t k = 0;
        for (; k < count; ++k) {
            if ((b.w[k].data >> i) & 1u) {
                on = b.w[k].time;
                break;
            }
        }
        // Starts after the sample that lit the lamp; if none did, k is already past the end and
        // off stays 0, equal to on.
        for (++k; k < count; ++k) {
            if (!((b.w[k].data >> i) & 1u)) {
                off = b.w[k].time;
                break;
            }
        }
        Lamp& l = lamp[n];
        l.history <<= 1;
        int64_t t = 255;
        if (on != off) {
            l.history |= 1;
            if (off == 0) {
                ++b16Negative;
            }
            if (brightness >= 0) {
                t = brightness;
            } else {
                t = int64_t{static_cast<int32_t>(off - on)} * 255 / int64_t{span};
            }
            t = std::min<int64_t>(t, 255);
        }
        // history now has this strobe in bit 0. At full duty, with fade 0 a lamp lit for one
        // strobe goes 255, 128, 0; with fade 1 a lamp lit for three or more climbs 128, 192, 255
        // and later falls 192, 128, 0. A missed strobe has t = 255, so its afterglow does not
        // depend on the earlier duty.
        int64_t v = t * kPersistence[b.fade & 1][l.history & 7] / 255;
        if (std::abs(v - l.level) > 2) {
            l.level = static_cast<int32_t>(v);
            l.state = v != 0;
            changed |= notifyLamp(static_cast<int>(n));
        }
    }
    return changed;
}

bool Z20Lamps::strobeColumn(int block)
{
    if (block < 0 || block > 1) {
        return false;
    }
    Block16& b = b16[block];
    b.superBright = 1;
    bool changed = false;
    for (int c = 0; c < 16; ++c) {
        for (int j = 0; j < 16; ++j) {
            int n = c * 16 + j;
            Lamp& l = lamp[n];
            if (c == b.strobe && ((b.lastData >> j) & 1u)) {
                l.state = 1;
                l.level = 511;
                changed |= notifyLamp(n);
            } else if (l.state != 0) {
                l.state = 0;
                changed |= notifyLamp(n);
            }
        }
    }
    return changed;
}

bool Z20Lamps::setPwm(int n, bool on, uint32_t time, uint32_t window)
{
    if (!validLamp(n)) {
        return false;
    }
    Lamp& l = lamp[n];
    int d = on ? 255 : 0;
    // Only edges get past here; time still holds the previous edge, so span is how long the lamp
    // spent in the state it is leaving.
    if (d == l.hold) {
        return false;
    }
    l.hold = d;
    uint32_t span = time - l.time;
    if (on) {
        l.offSpan = span;
    } else {
        l.onSpan = span;
    }
    l.state = l.target = on ? 1 : 0;
    l.due = time + window;
    lastDirect = time;
    bool changed = false;
    // An edge inside the window means the lamp is being pulsed, so it stays on and its level
    // follows the duty: 300 on and 700 off give 30 percent, and 30 * 255 / 100 = 76.
    if (span < window) {
        l.state = 1;
        if (timed.contains(n) && timed.n > 1) {
            timed.moveToEnd(n);
        }
        uint64_t total = uint64_t{l.onSpan} + l.offSpan;
        if (total != 0) {
            int level = static_cast<int>((uint64_t{l.onSpan} * 100 / total) * 255 / 100);
            if (level != l.level) {
                l.level = level;
                changed = notifyLamp(n);
            }
        }
    } else if (window != 0) {
        // An edge after a long rest may be a plain switch or the start of pulsing. Nothing is
        // reported yet: either further edges bring a level or settleTimed applies target once due
        // has passed.
        timed.add(n);
    } else {
        l.level = l.state ? 255 : 0;
        changed = notifyLamp(n);
    }
    l.time = time;
    return changed;
}

bool Z20Lamps::settleTimed(uint32_t now)
{
    // Settled lamps leave the list; the others keep their order.
    bool changed = false;
    int count = std::clamp(timed.n, 0, 625);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        int n = timed.item[i];
        // The signed difference works across a clock wrap: due 0xFFFFFFF0 and now 0x10 give 32, so
        // the lamp is due.
        if (validLamp(n) && static_cast<int32_t>(now - lamp[n].due) >= 0) {
            Lamp& l = lamp[n];
            l.state = l.target;
            l.level = l.target ? 255 : 0;
            changed |= notifyLamp(n);
            // Without clearing the mark, add would refuse this lamp the next time it switches.
            timed.in[n] = 0;
        } else {
            timed.item[kept++] = static_cast<int16_t>(n);
        }
    }
    timed.n = kept;
    return changed;
}
