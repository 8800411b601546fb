/*
 * Decodes Barbus frames for the units of an MPU6 board, turning them into changes to the shared
 * lamp, LED and display tables and into short replies. handleFrame finds the unit from the frame's
 * address byte, creating it on first use, and dispatches the frame; the unit's message() then
 * branches on the high nibble of the command and calls answer(). The reply comes back in the same
 * frame buffer and goes to the sink. Mux6 firmware takes a longer path: flashWrite fills a flash
 * record, the scan at power-up extracts an image whose checksum matches, and the file functions
 * save and reload those images.
 */
#include "devices/barbus6.h"

#include "base/diagswitch.h"
#include "base/files.h"
#include "devices/alpha.h"
#include "devices/lamps.h"
#include "devices/led.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Highest lamp index the units here may touch. It cuts Mux6 id 4 off after 48 lamps (576 to 623)
// and leaves ids 5 to 7, which would start at 720, with none.
constexpr int kLastLamp = 623;
constexpr char kMux6Header[8] = {'M', 'U', 'X', '6', 'F', 'L', '2', 0};

bool validLamp(int n)
{
    return n >= 0 && n <= kLastLamp;
}

// MPU6_FLASHLOG: set logs each image candidate; a value starting with 2 logs every block too.
const std::optional<std::string>& flashLog()
{
    // The static makes this a single read of the environment, so changing the variable later in
    // the run has no effect.
    static const std::optional<std::string> text = vorn::environmentText("MPU6_FLASHLOG");
    return text;
}

// Runs groups of a mask byte (bit 7 = item 0) and one data byte per set bit; a zero mask is an
// empty group of one byte. Calls f(group, item, byte) for each item.
template <class F> void maskGroups(const uint8_t* data, int n, int maxGroups, F&& f)
{
    // The bytes A0 05 09 give f(0, 0, 5) and f(0, 2, 9): bits 7 and 5 are set, and data bytes
    // follow in item order. A zero mask still uses up a group number, which is how a sender skips
    // eight items.
    int p = 0;
    for (int g = 0; g < maxGroups && p < n; ++g) {
        const uint8_t mask = data[p++];
        for (int i = 0; i < 8 && mask; ++i) {
            if ((mask >> (7 - i)) & 1) {
                // p is checked against n only before a mask, so in a frame cut short the index can
                // reach n or go past it here; barbusByte gets n for that reason.
                f(g, i, barbusByte(data, n, p++));
            }
        }
    }
}

} // namespace

// --- flash ------------------------------------------------------------------------------------

void Z20Mux6Flash::scan()
{
    if (!dirty) {
        return;
    }
    // Addresses wrap at the end of the memory, so an image that starts near the top continues at
    // 0. The mask works because kSize is a power of two.
    auto at = [&](uint32_t i) { return mem[i & (kSize - 1)]; };
    auto be32 = [&](uint32_t i) {
        return static_cast<uint32_t>(at(i)) << 24 | static_cast<uint32_t>(at(i + 1)) << 16 |
               static_cast<uint32_t>(at(i + 2)) << 8 | at(i + 3);
    };
    const bool log = flashLog().has_value();
    for (uint32_t i = 0; i < kSize; i += 16) {
        // Images are looked for on 16-byte boundaries, and the first byte must have been written
        // since the last scan. An old image that was left alone is therefore not picked up again.
        if (!written[i] || at(i) != 'M' || at(i + 1) != 'C' || at(i + 2) != 'F' || at(i + 3) != 'P') {
            continue;
        }
        const uint32_t checksum = be32(i + 4);
        const uint32_t length = be32(i + 8);
        // The lower bound keeps the unsigned length - 24 below from wrapping round and also
        // guarantees that image[13] exists; the upper bound limits the sum and the copy to one
        // pass over the memory.
        if (length < 24 || length > kSize) {
            continue;
        }
        // The sum starts at the length field and covers length - 24 bytes, leaving out the marker,
        // the checksum itself and the last 16 bytes. With a length of 32 it adds the 8 bytes at i
        // + 8 to i + 15.
        uint32_t sum = 0;
        for (uint32_t k = 0; k < length - 24; ++k) {
            sum += at(i + 8 + k);
        }
        if (log) {
            std::fprintf(stderr, "[flash] MCFP at %X len %X sum %X cs %X\n", i, length, sum, checksum);
        }
        if (sum == checksum) {
            image.resize(length);
            for (uint32_t k = 0; k < length; ++k) {
                image[k] = at(i + k);
            }
            // The version is taken from the image itself. The first match ends the search, so the
            // lowest address wins when several images are valid.
            version = image[13];
            imageChanged = true;
            break;
        }
    }
    // The map is cleared whether or not an image was found, so the next scan considers only
    // headers written after this one.
    std::fill(written.begin(), written.end(), 0);
    dirty = false;
}

Mux6FileResult parseMux6File(const uint8_t* data, std::size_t size, Z20Mux6Flashes& flash)
{
    Mux6FileResult r;
    if (size < sizeof kMux6Header || std::memcmp(data, kMux6Header, sizeof kMux6Header) != 0) {
        r.error = "not a Mux6 flash file";
        return r;
    }
    // After the header, each record is a unit id, a version, a four-byte little-endian length and
    // the image. The bytes 02 05 03 00 00 00 AA BB CC store a three-byte image of version 5 for id
    // 2. If an id occurs twice, the later record replaces the earlier one and both are counted.
    uint64_t p = sizeof kMux6Header;
    while (p < size) {
        if (size - p < 6) {
            r.error = "short record header";
            return r;
        }
        const uint8_t unit = data[p];
        const uint8_t version = data[p + 1];
        const uint32_t length = static_cast<uint32_t>(data[p + 2]) | static_cast<uint32_t>(data[p + 3]) << 8 |
                                static_cast<uint32_t>(data[p + 4]) << 16 |
                                static_cast<uint32_t>(data[p + 5]) << 24;
        p += 6;
        if (unit > 7) {
            r.error = "bad unit id";
            return r;
        }
        if (length > static_cast<uint32_t>(Z20Mux6Flash::kSize)) {
            r.error = "image too long";
            return r;
        }
        // Comparing with the remaining size, not p + length with size, needs no addition that
        // could overflow; p never exceeds size here.
        if (size - p < length) {
            // The cut-off image is not kept in part: this id ends up with an empty image, while
            // its version field keeps its former value.
            flash[unit].image.clear();
            r.error = "short record";
            return r;
        }
        flash[unit].image.assign(data + p, data + p + length);
        flash[unit].version = version;
        // The image now matches the file, so loading alone gives saveMux6File no reason to write.
        flash[unit].imageChanged = false;
        p += length;
        ++r.records;
    }
    return r;
}

bool buildMux6File(const Z20Mux6Flashes& flash, std::vector<uint8_t>& out)
{
    const bool anyVersion =
        std::any_of(flash.begin(), flash.end(), [](const auto& f) { return f.version != 0; });
    const bool anyChanged =
        std::any_of(flash.begin(), flash.end(), [](const auto& f) { return f.imageChanged; });
    out.clear();
    // One changed image is enough to write the file, but the output then holds every image with a
    // version, because the file is replaced as a whole and not patched.
    if (!anyVersion || !anyChanged) {
        return false;
    }
    out.assign(kMux6Header, kMux6Header + sizeof kMux6Header);
    for (int id = 0; id < 8; ++id) {
        const Z20Mux6Flash& f = flash[id];
        if (!f.version) {
            continue;
        }
        const uint32_t length = static_cast<uint32_t>(f.image.size());
        out.push_back(static_cast<uint8_t>(id));
        out.push_back(f.version);
        for (int b = 0; b < 4; ++b) {
            out.push_back(static_cast<uint8_t>(length >> (8 * b)));
        }
        out.insert(out.end(), f.image.begin(), f.image.end());
    }
    return true;
}

Mux6FileResult loadMux6File(const std::string& path, Z20Mux6Flashes& flash)
{
    Mux6FileResult r;
    vorn::RegularFile file = vorn::openRegularFile(path);
    if (!file.ok()) {
        // Only a path that is not a regular file is reported. Other failures to open, such as a
        // missing file, return zero records and an empty error.
        if (file.notRegular) {
            r.error = file.problem();
        }
        return r;
    }
    // A valid file is at most a header and eight full records.
    constexpr uint64_t kLimit = 8 + 8 * (6 + static_cast<uint64_t>(Z20Mux6Flash::kSize));
    // Reading one byte beyond the limit makes surplus data visible: after eight full records the
    // extra byte ends parsing with "short record header" instead of going unnoticed.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min(file.size, kLimit + 1)));
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.file);
    std::fclose(file.file);
    // Cut to what was really read, so a short read is parsed as a short file. An empty file fails
    // the header check.
    bytes.resize(got);
    return parseMux6File(bytes.data(), bytes.size(), flash);
}

bool saveMux6File(const std::string& path, Z20Mux6Flashes& flash)
{
    std::vector<uint8_t> bytes;
    if (!buildMux6File(flash, bytes)) {
        // Having nothing to write counts as success.
        return true;
    }
    if (!vorn::writeFileAtomic(path, bytes.data(), bytes.size())) {
        return false;
    }
    // The flags are cleared only after the write succeeded, so a failed save is tried again next
    // time. Records with version 0 were not written and keep their flag.
    for (Z20Mux6Flash& f : flash) {
        if (f.version) {
            f.imageChanged = false;
        }
    }
    return true;
}

// --- Mux6 -------------------------------------------------------------------------------------

Z20Mux6::Z20Mux6(int id_, Z20Lamps* lamp_, Z20Led* led_, Z20AstraAlpha* display_, const int32_t* noStatus_,
                 Z20Mux6Flash* flash_)
    : Z20BarbusDevice(8, id_), lamp(lamp_), led(led_), display(display_), noStatus(noStatus_), flash(flash_)
{
    reset();
}

void Z20Mux6::reset()
{
    Z20BarbusDevice::reset();
    statusFlag = 0;
}

void Z20Mux6::powerUp()
{
    reset();
    if (flash) {
        // Downloaded blocks become an image only here, at power-up; until then flashWrite just
        // collects them and the unit keeps reporting its earlier version.
        flash->scan();
    }
}

void Z20Mux6::flashWrite(const uint8_t* data, int n)
{
    if (!flash || n <= 2) {
        return;
    }
    // The first two bytes are the address, high byte first, and the rest is stored from there: 12
    // 34 AA BB puts AA at 1234 and BB at 1235. A block with no bytes after the address was turned
    // away above.
    const int a = data[0] * 256 + data[1];
    for (int i = 2; i < n; ++i) {
        const int at = (a + i - 2) & (Z20Mux6Flash::kSize - 1);
        flash->mem[at] = data[i];
        flash->written[at] = 1;
    }
    // Without this flag scan() returns at once and the new bytes are never examined.
    flash->dirty = true;
    const auto& log = flashLog();
    if (log && !log->empty() && (*log)[0] == '2') {
        std::fprintf(stderr, "[flash] block %X n %d\n", a, n);
    }
}

void Z20Mux6::displayControl(const uint8_t* data, int n)
{
    if (!display) {
        return;
    }
    // Only a single byte with bit 2 set enables the display; any other content, including an empty
    // message, clears it.
    if (n == 1 && (data[0] & 0x04)) {
        display->enabled = 1;
    } else {
        barbusClearDisplay(*display);
        ++refreshDisplay;
    }
}

void Z20Mux6::groups(const uint8_t* data, int n)
{
    // The 26 groups give 208 item numbers: 0 to 139 are lamps, 140 to 203 are LED segments, and
    // the last four are read but ignored.
    maskGroups(data, n, 26, [&](int g, int i, uint8_t v) {
        const int item = 8 * g + i;
        if (item < 140) {
            const int lampNo = 144 * id + item;
            if (!lamp || !validLamp(lampNo)) {
                return;
            }
            Z20Lamps::Lamp& l = lamp->lamp[lampNo];
            // Repeating the same level stops here, so it neither notifies anyone nor sets turnedOn
            // again after a status poll has used it up.
            if (l.level == v) {
                return;
            }
            l.level = v;
            // turnedOn marks a lamp lit since the last status poll; command 11 consumes it.
            // Switching the lamp off before that poll removes the mark.
            l.state = l.turnedOn = v != 0;
            lamp->notifyLamp(lampNo);
            ++refreshLamps;
            return;
        }
        if (item >= 204 || !led) {
            return;
        }
        // Eight consecutive items address the same segment bit on eight digits, counted downwards.
        // For id 1, item 150 gives s = 74, digit 8 + 7 - 2 = 13 and bit 1.
        const int s = 64 * id + (item - 140);
        const int digit = 8 * (s / 64) + 7 - (s % 8);
        const int bit = (s / 8) % 8;
        // The range tests must come before the segLev read, since higher ids can produce numbers
        // beyond the LED tables.
        if (s >= Z20Led::kSegments || digit >= Z20Led::kDigits || led->segLev[s] == v) {
            return;
        }
        if (v) {
            led->segs[digit] = static_cast<uint16_t>(led->segs[digit] | (1u << bit));
            led->segOn[s] = 1;
            // bright8 is written only while a segment is lit, so it keeps the last lit level after
            // switching off; the bit in segs tells whether the segment is on.
            led->bright8[digit * 8 + bit] = v;
        } else {
            led->segs[digit] = static_cast<uint16_t>(led->segs[digit] & ~(1u << bit));
            led->segOn[s] = 0;
        }
        led->segLev[s] = v;
        std::copy_n(led->bright8.begin() + digit * 8, 8, led->shown.begin() + digit * 8);
        ++led->changes;
        ++refreshLeds;
    });
}

void Z20Mux6::message(uint8_t type, const uint8_t* data, int n, int unitId)
{
    (void)unitId;
    if (type < 0x90) {
        return;
    }
    switch (type >> 4) {
    case 9:
        displayControl(data, n);
        answer({0});
        break;
    case 10:
        if (display && barbusDisplayText(*display, data, n)) {
            ++refreshDisplay;
        }
        answer({0});
        break;
    case 11: {
        // The flag is worked out afresh on each poll. Marks are used up even when the reply is
        // muted, so those lamps are not reported by a later poll.
        statusFlag = 0;
        if (lamp) {
            for (int k = 144 * id; k < 144 * id + 144 && k <= kLastLamp; ++k) {
                Z20Lamps::Lamp& l = lamp->lamp[k];
                if (l.turnedOn) {
                    statusFlag = 1;
                    --l.turnedOn;
                }
            }
        }
        // noStatus mutes polls for as long as it is nonzero, whereas statusHold mutes just one, as
        // it is cleared right after.
        const bool quiet = (noStatus && *noStatus) || statusHold;
        statusHold = 0;
        answer({1, static_cast<uint8_t>(quiet ? 0 : (statusFlag ? 32 : 0))});
        break;
    }
    case 12:
        // The byte is stored as it is, so a value of 0 sets no hold. Z20RgbUnit stores the byte
        // plus one, and there 0 mutes the next poll too.
        statusHold = barbusByte(data, n, 0);
        answer({0});
        break;
    case 14:
        groups(data, n);
        // Each id has its own pair of switch bytes: id 0 reports 4 and 5, id 1 reports 6 and 7.
        // The reply is sent whether or not any lamp changed.
        answer({2, switchByte(4 + 2 * id), switchByte(5 + 2 * id)});
        break;
    case 15:
        if (barbusByte(data, n, 0) == 18) {
            // Until an image with a nonzero version is present, the unit reports version 5.
            const uint8_t v = flash && !flash->image.empty() && flash->version ? flash->version : 5;
            answer({3, 1, 0, v});
        }
        break;
    default: break;
    }
}

// --- Reel6 ------------------------------------------------------------------------------------

Z20Reel6::Z20Reel6(int id_, Z20Lamps* lamp_, const int32_t* tag72_, const int32_t* jumpers_)
    : Z20Reel5(9, id_, lamp_, tag72_, jumpers_, 1)
{
}

void Z20Reel6::reset()
{
    Z20BarbusDevice::reset();
    resetReels();
}

void Z20Reel6::message(uint8_t type, const uint8_t* data, int n, int unitId)
{
    (void)unitId;
    if (type < 0x50) {
        return;
    }
    Reel& r = rec[0];
    switch (type >> 4) {
    case 5: {
        // The unit has one reel, so no byte names it: every data byte is program.
        const int room = append(r, data, n);
        answer({1, static_cast<uint8_t>(room)});
        break;
    }
    case 6: answer({0}); break;
    // Bit 3 stands for this unit's reel in optoClr, as it does in optoSet and options below, so
    // the shift brings it down to bit 0.
    case 7: answer({1, static_cast<uint8_t>(optoClr >> 3)}); break;
    case 8: {
        const uint32_t m = loopReduction(r, data, n, 0);
        // The low 16 bits are returned high byte first: 0x0123 is sent as 01 23.
        answer({2, static_cast<uint8_t>(m >> 8), static_cast<uint8_t>(m)});
        break;
    }
    case 9:
        // While the reel is busy, nothing is loaded and optoSet stays as it is; the different
        // reply tells the sender that the command was not carried out.
        if (busy(0)) {
            answer({241, 244});
            break;
        }
        load(r, data, n);
        optoSet &= static_cast<uint8_t>(~8u);
        answer({0});
        break;
    case 10: positionReport(r); break;
    case 12:
        // Adding one makes the hold nonzero even when the byte is 0.
        statusHold = barbusByte(data, n, 0) + 1;
        answer({0});
        break;
    case 13: answer({1, statusOf(1)}); break;
    case 14:
        rgbLamps(data, n);
        answer({0});
        break;
    case 15:
        switch (barbusByte(data, n, 0)) {
        case 18: answer({3, 1, jumperBit(), 3}); break;
        case 252: {
            // Bit 0 of the fourth byte goes to opt45 and is mirrored in bit 3 of options; bit 1
            // goes to opt46. A value of 2 therefore clears opt45 and that options bit and sets
            // opt46.
            const uint8_t bits = barbusByte(data, n, 3);
            r.opt45 = bits & 1;
            options = r.opt45 ? (options | 8) : (options & static_cast<uint8_t>(~8u));
            r.opt46 = (bits >> 1) & 1;
            answer({0});
            break;
        }
        case 253: answer({2, 0, 18}); break;
        default: break;
        }
        break;
    default: break;
    }
}

void Z20Reel6::rgbLamps(const uint8_t* data, int n)
{
    // Up to 32 groups are walked, though rgb holds 12 bytes; later items are dropped. Bytes not
    // named in the message keep their earlier values, so a message may change a single component.
    maskGroups(data, n, 32, [&](int g, int i, uint8_t v) {
        const int item = 8 * g + i;
        if (item < static_cast<int>(rgb.size())) {
            rgb[item] = v;
        }
    });
    // The three lamps lie 8 apart: id 3 uses 483, 491 and 499, id 5 uses 504, 512 and 520. The
    // second formula keeps ids 5 to 7 clear of the numbers used by ids 0 to 4.
    const int base = id <= 4 ? id + 480 : id + 499;
    Reel& r = rec[0];
    for (int k = 0; k < 3; ++k) {
        const int from = 8 - 4 * k; // lamp 0 from rgb[8..11], 1 from [4..7], 2 from [0..3]
        const uint8_t* c = rgb.data() + from;
        // All four bytes go into one number, so a change in any of them is noticed: 10 20 30 FF
        // becomes 0x302010FF. The lowest byte, c[3], is the one that sets the lamp's level and its
        // bit in lampBits. Shifting as unsigned avoids overflowing a signed value.
        const int32_t value =
            static_cast<int32_t>(static_cast<uint32_t>(c[2]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
                                 static_cast<uint32_t>(c[0]) << 8 | c[3]);
        if (value == r.lampLev[k]) {
            continue;
        }
        r.lampLev[k] = value;
        r.lampBits = c[3] ? (r.lampBits | (1 << k)) : (r.lampBits & ~(1 << k));
        const int lampNo = base + 8 * k;
        if (lamp && validLamp(lampNo)) {
            Z20Lamps::Lamp& l = lamp->lamp[lampNo];
            l.level = c[3];
            l.state = r.lampBits != 0;
            lamp->notifyLamp(lampNo);
            ++refreshLamps;
        }
    }
}

// --- LED unit ----------------------------------------------------------------------------------

Z20LedUnit::Z20LedUnit(int id_, Z20Lamps* lamp_) : Z20BarbusDevice(2, id_), lamp(lamp_)
{
    reset();
}

void Z20LedUnit::reset()
{
    Z20BarbusDevice::reset();
    lev.fill(0);
}

void Z20LedUnit::message(uint8_t type, const uint8_t* data, int n, int unitId)
{
    (void)unitId;
    switch (type >> 4) {
    case 14: {
        bool changed = false;
        // The limit of 4 groups yields items 0 to 31, exactly the size of lev, so the index needs
        // no check.
        maskGroups(data, n, 4, [&](int g, int i, uint8_t v) {
            uint8_t& l = lev[8 * g + i];
            changed |= l != v;
            l = v;
        });
        if (changed && lamp) {
            bool any = false;
            for (int k = 0; k < 32; ++k) {
                Z20Lamps::Lamp& l = lamp->lamp[448 + k];
                // lev is this unit's own copy, while lamps 448 to 479 are the same for every id of
                // this type. Comparing with the lamp table as well avoids notifying for lamps that
                // already have the level.
                if (l.level != lev[k]) {
                    l.level = lev[k];
                    l.state = lev[k] != 0;
                    lamp->notifyLamp(448 + k);
                    any = true;
                }
            }
            if (any) {
                // One message counts as one refresh, however many lamps changed.
                ++refreshLamps;
            }
        }
        answer({5, switchByte(10), switchByte(11), switchByte(12), switchByte(13), switchByte(14)});
        break;
    }
    case 15:
        if (barbusByte(data, n, 0) == 18) {
            answer({3, 0, 0, 3});
        } else if (barbusByte(data, n, 0) == 254) {
            answer({0});
        }
        break;
    default: break;
    }
}

// --- RGB unit ----------------------------------------------------------------------------------

Z20RgbUnit::Z20RgbUnit(int id_, Z20Lamps* lamp_, Z20Led* led_, const int32_t* noStatus_)
    : Z20BarbusDevice(3, id_), lamp(lamp_), led(led_), noStatus(noStatus_)
{
    reset();
}

void Z20RgbUnit::reset()
{
    Z20BarbusDevice::reset();
    lampSeen = 0;
    statusHold = 0;
}

void Z20RgbUnit::message(uint8_t type, const uint8_t* data, int n, int unitId)
{
    (void)unitId;
    if (type < 0x20) {
        return;
    }
    switch (type >> 4) {
    // These commands are acknowledged without any effect.
    case 2:
    case 9:
    case 10: answer({0}); break;
    case 12:
        statusHold = barbusByte(data, n, 0) + 1;
        answer({0});
        break;
    case 13: {
        lampSeen = 0;
        // Ids 0 to 2 watch 128 lamps each, from 64, 192 and 320, which ends at 447, just below the
        // Z20LedUnit lamps. Higher ids report no lamps.
        if (lamp && id <= 2) {
            const int first = 64 + 128 * id;
            for (int k = first; k < first + 128; ++k) {
                if (lamp->lamp[k].turnedOn) {
                    lampSeen = 1;
                    // The marks are shared with Z20Mux6, whose lamp ranges overlap these.
                    // Whichever unit is polled first uses up a mark, and the other no longer sees
                    // it.
                    lamp->lamp[k].turnedOn = 0;
                }
            }
        }
        const bool quiet = (noStatus && *noStatus) || statusHold;
        statusHold = 0;
        answer({1, static_cast<uint8_t>(quiet ? 0 : (lampSeen ? 32 : 0))});
        break;
    }
    case 14: {
        const uint8_t which = barbusByte(data, n, 0);
        answer({which == 24 ? switchByte(10) : which == 25 ? switchByte(11) : uint8_t{0}});
        break;
    }
    case 15:
        switch (barbusByte(data, n, 0)) {
        case 18: answer({3, 0, 0, 3}); break;
        case 253:
        case 254: answer({0}); break;
        default: break;
        }
        break;
    default: break;
    }
}

// --- Eye6 --------------------------------------------------------------------------------------

Z20Eye6::Z20Eye6(int id_, Z20Led* led_) : Z20BarbusDevice(6, id_), led(led_)
{
    reset();
}

void Z20Eye6::reset()
{
    Z20BarbusDevice::reset();
    dat.fill(0);
    col.fill(0);
    spare = 0;
}

void Z20Eye6::colours(const uint8_t* data, int n)
{
    // dat holds 16 entries of five bytes: three for the colour and two flags. Unnamed bytes keep
    // their values, so everything below is rebuilt from the full table and not from the message
    // alone.
    maskGroups(data, n, 32, [&](int g, int i, uint8_t v) {
        const int item = 8 * g + i;
        if (item < static_cast<int>(dat.size())) {
            dat[item] = v;
        }
    });
    std::array<uint8_t, 4> next{};
    for (int k = 0; k < 16; ++k) {
        const uint8_t* d = dat.data() + 5 * k;
        col[k] = static_cast<uint32_t>(d[0]) << 16 | static_cast<uint32_t>(d[1]) << 8 | d[2];
        // The first flags fill masks 0 and 1, the second flags masks 2 and 3, with eight entries
        // per mask. Entry 10 uses bytes 50 to 54 and sets bit 2 of masks 1 and 3.
        if (d[3]) {
            next[k / 8] = static_cast<uint8_t>(next[k / 8] | (1 << (k % 8)));
        }
        if (d[4]) {
            next[2 + k / 8] = static_cast<uint8_t>(next[2 + k / 8] | (1 << (k % 8)));
        }
    }
    seg = next;
    bool changed = false;
    if (led) {
        for (int m = 0; m < 4; ++m) {
            const int digit = 32 + m;
            if (led->segs[digit] != seg[m]) {
                led->segs[digit] = seg[m];
                // The flags carry no brightness, so all eight segments of the digit are shown at
                // full level.
                std::fill_n(led->shown.begin() + digit * 8, 8, uint8_t{255});
                ++led->changes;
                changed = true;
            }
        }
        for (int k = 0; k < 16; ++k) {
            // Segments 128 to 143 take the packed colour in segLev, where Z20Mux6 stores a plain
            // level. The id plays no part, so all units of this type write to the same place.
            const int s = 128 + k;
            const uint8_t on = col[k] != 0;
            if (led->segLev[s] != col[k] || led->segOn[s] != on) {
                led->segLev[s] = col[k];
                led->segOn[s] = on;
                ++led->changes;
                changed = true;
            }
        }
    }
    // This is set, not counted up, so it describes the latest message alone.
    refreshLeds = changed ? 1 : 0;
}

void Z20Eye6::message(uint8_t type, const uint8_t* data, int n, int unitId)
{
    (void)unitId;
    if (type >> 4 == 14) {
        colours(data, n);
        answer({0});
    } else if (type >> 4 == 15 && barbusByte(data, n, 0) == 18) {
        answer({3, 0, 0, 3});
    }
}

// --- AWDS --------------------------------------------------------------------------------------

Z20Awds::Z20Awds(int id_) : Z20BarbusDevice(10, id_) {}

void Z20Awds::reset()
{
    Z20BarbusDevice::reset();
    data.fill(0);
    // Counting a reset as an update lets anyone comparing the counter notice that the data was
    // cleared.
    ++updates;
}

void Z20Awds::message(uint8_t type, const uint8_t* in, int n, int unitId)
{
    (void)unitId;
    switch (type >> 4) {
    case 12:
        // An empty message gets no answer and leaves c1 unchanged.
        if (n > 0) {
            c1 = in[0];
            answer({0});
        }
        break;
    case 14: {
        int p = 0;
        // Each group starts with two bytes, and the test ensures both are there before they are
        // read.
        for (int g = 0; g < 10 && p + 2 <= n; ++g) {
            const uint8_t mask = in[p];
            const uint8_t two = in[p + 1];
            p += 2;
            for (int i = 0; i < 8 && (mask || two); ++i) {
                const int bit = 7 - i;
                // A bit set in the second byte but not in the mask is ignored and takes no data.
                if (!((mask >> bit) & 1)) {
                    continue;
                }
                const uint8_t first = barbusByte(in, n, p++);
                // An item has two values; if its bit in the second byte is clear, one data byte
                // serves for both. C0 40 01 02 03 gives item 0 the pair 1, 1 and item 1 the pair
                // 2, 3.
                const uint8_t second = ((two >> bit) & 1) ? barbusByte(in, n, p++) : first;
                // First values fill the lower half of each block of 16 and second values the upper
                // half. The last possible index is 144 + 8 + 7 = 159, the end of the array.
                data[16 * g + i] = first;
                data[16 * g + 8 + i] = second;
            }
        }
        ++updates;
        ++refreshLamps;
        answer({0});
        break;
    }
    case 15:
        if (barbusByte(in, n, 0) == 18) {
            answer({3, 1, 0, 0});
        }
        break;
    default: break;
    }
}

// --- probe node --------------------------------------------------------------------------------

Z20ProbeNode::Z20ProbeNode(int unitType, int id_, std::array<uint8_t, 3> identity_)
    : Z20BarbusDevice(unitType, id_), identity(identity_)
{
}

void Z20ProbeNode::message(uint8_t type, const uint8_t* data, int n, int unitId)
{
    std::string line;
    char text[32];
    std::snprintf(text, sizeof text, "[NODE%X.%d] cmd %02X:", unitNum, unitId, type);
    line += text;
    for (int i = 0; i < std::min(n, 64); ++i) {
        std::snprintf(text, sizeof text, " %02X", data[i]);
        line += text;
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
    // With no frame at hand the address reads as a broadcast, so both tests below suppress the
    // reply. Addresses from F0 up are broadcasts, which are logged but not answered.
    const uint8_t address = frame ? frame[1] : 0xFF;
    if (type >> 4 == 15 && barbusByte(data, n, 0) == 18) {
        if (address >> 4 != 15) {
            answer({3, identity[0], identity[1], identity[2]});
        }
    } else if (address < 240) {
        answer({0});
    }
}

// --- MPU6 bus ----------------------------------------------------------------------------------

namespace {

vorn::DiagSwitch gMpu6FrameLog("BARBUS_LOG", vorn::EnvMeaning::Set);

// MPU6_NODEPROBE, "type,a,b,c": the unit type that gets probe nodes and their identity.
bool nodeProbeSetting(int32_t& type, std::array<uint8_t, 3>& identity)
{
    static const std::optional<std::string> text = vorn::environmentText("MPU6_NODEPROBE");
    int t = -1, a = 0, b = 0, c = 0;
    // All four numbers must be present and the type must be 0 to 15; otherwise the outputs are
    // left alone. "4,1,0,3" selects type 4 with identity 1, 0, 3.
    if (!text || std::sscanf(text->c_str(), "%d,%d,%d,%d", &t, &a, &b, &c) != 4 || t < 0 || t > 15) {
        return false;
    }
    type = t;
    identity = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
    return true;
}

void appendHex(std::string& line, const uint8_t* bytes, int n)
{
    char hex[8];
    for (int i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
}

} // namespace

Z20Mpu6Barbus::Z20Mpu6Barbus()
{
    nodeProbeSetting(probeType, probeIdentity);
}

Z20Mpu6Barbus::~Z20Mpu6Barbus() = default;

Z20BarbusDevice* Z20Mpu6Barbus::unit(int number)
{
    if (number < 0 || number >= kUnitNumbers) {
        return nullptr;
    }
    if (byNumber[number]) {
        return byNumber[number];
    }
    // firstLamp and tag51 are passed by value when the unit is made, so they must be set before
    // its first frame; later changes do not reach it.
    std::unique_ptr<Z20BarbusDevice> u = make(number, firstLamp, tag51 != 0);
    if (!u) {
        return nullptr;
    }
    // The raw pointer must be taken before the move empties u. It stays valid as units grows,
    // because the vector moves only the owning pointers and not the units themselves.
    byNumber[number] = u.get();
    units.push_back(std::move(u));
    return byNumber[number];
}

std::unique_ptr<Z20BarbusDevice> Z20Mpu6Barbus::make(int number, int lampBase, bool leds)
{
    if (number < 0 || number >= kUnitNumbers) {
        return nullptr;
    }
    // Number 67 is type 8, id 3.
    const int type = number / 8;
    const int id = number % 8;
    Z20AstraAlpha* alpha = &display[std::min(id, 3)];
    std::unique_ptr<Z20BarbusDevice> u;
    // Units are handed addresses of tag72, jumpers and display in this object, so one obtained
    // from make() must not outlive the bus. In return, a Z20Mux6 or Z20RgbUnit sees later changes
    // to tag72.
    switch (type) {
    case 0: u = std::make_unique<Z20Mux5>(id, lamp, led, alpha, lampBase, &tag72, leds); break;
    case 1: u = std::make_unique<Z20Reel5>(id, lamp, &tag72, jumpers.data()); break;
    case 2: u = std::make_unique<Z20LedUnit>(id, lamp); break;
    case 3: u = std::make_unique<Z20RgbUnit>(id, lamp, led, &tag72); break;
    case 6: u = std::make_unique<Z20Eye6>(id, led); break;
    case 8:
        u = std::make_unique<Z20Mux6>(id, lamp, led, alpha, &tag72, flash ? &(*flash)[id] : nullptr);
        break;
    case 9: u = std::make_unique<Z20Reel6>(id, lamp, &tag72, jumpers.data()); break;
    case 10: u = std::make_unique<Z20Awds>(id); break;
    case 14:
    case 15: return nullptr;
    default:
        // Only types without a case above get this far, so a probe can stand in for types 4, 5, 7
        // and 11 to 13 but cannot replace a real unit.
        if (type == probeType) {
            u = std::make_unique<Z20ProbeNode>(type, id, probeIdentity);
        }
        break;
    }
    if (u) {
        // The switch table is copied in as a pointer at creation, so matrix and matrixSize must be
        // set on the bus beforehand.
        u->matrix = matrix;
        u->matrixSize = matrixSize;
    }
    return u;
}

void Z20Mpu6Barbus::broadcast(int typeSelector, uint8_t* frame)
{
    // Only units that already exist are reached; a broadcast creates none.
    for (auto& u : units) {
        if (typeSelector == 15 || u->unitNum == typeSelector) {
            u->dispatch(frame);
        }
    }
}

void Z20Mpu6Barbus::handleFrame(uint8_t* frame, int length, uint64_t cycles)
{
    if (!frame || length < 3 || frame[0] != 0x7F) {
        return;
    }
    ++frames;
    // The second byte holds the type in its high nibble and the id in bits 1 to 3; bit 0 is
    // ignored for a single unit. 0x86 is type 8, id 3. For type 15 the whole low nibble selects
    // the type instead: 0xF8 reaches all Mux6 units and 0xFF every unit.
    const int type = frame[1] >> 4;
    const int id = (frame[1] >> 1) & 7;
    const bool log = gMpu6FrameLog.on();
    std::string line;
    if (log) {
        char head[48];
        std::snprintf(head, sizeof head, "[BB %.3f] ->", static_cast<double>(cycles) / kLogClock);
        line = head;
    }
    if (type == 14) {
        return;
    }
    if (type == 15) {
        broadcast(frame[1] & 0x0F, frame);
        return;
    }
    Z20BarbusDevice* u = unit(type * 8 + id);
    if (!u) {
        ++noNode;
        if (log) {
            std::fprintf(stderr, "%s (no node)\n", line.c_str());
        }
        return;
    }
    // The request has to be logged before dispatch, because the reply overwrites the same buffer.
    if (log) {
        appendHex(line, frame, std::min(length, kBarbusFrameBytes));
    }
    const int reply = u->dispatch(frame);
    if (log) {
        if (reply > 0) {
            line += "  <-";
            appendHex(line, frame, reply);
        }
        line += '\n';
        std::fputs(line.c_str(), stderr);
    }
    // The refresh counters cover a single addressed frame and are cleared here whether or not
    // there is a reply.
    u->refreshLamps = 0;
    u->refreshLeds = 0;
    u->refreshDisplay = 0;
    if (reply > 0) {
        ++replies;
        if (replySink) {
            replySink->barbusReply(frame, reply);
        }
    }
}
