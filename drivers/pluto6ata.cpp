/*
 * Emulates an ATA disk held in memory, reached through byte registers and a 16-bit data port. A
 * write to the command register takes the sector address and count from the other registers and
 * sets up a transfer, which the data port then carries one buffered sector at a time. Reads refill
 * the buffer from the disk image when it runs out, and writes copy it to the image when it is
 * full. Both directions share the buffer, its position and the count of sectors left, with a flag
 * telling which direction is active.
 */
#include "drivers/pluto6ata.h"

#include "base/diagswitch.h"

#include <algorithm>
#include <cstdio>

namespace {

const vorn::DiagSwitch kP6AtaLog("PLUTO6_ATALOG", vorn::EnvMeaning::Set);

// Text fields of the IDENTIFY block hold two characters a word, the first in the high byte.
void ataText(std::array<uint8_t, Pluto6Ata::kSector>& buf, int word, int words, const char* text)
{
    std::string s(text);
    s.resize(static_cast<size_t>(2 * words), ' ');
    for (int i = 0; i < words; ++i) {
        // The second character of each pair goes to the even, low byte. With "PLUTO6CF0001" at
        // word 10, byte 20 holds 'L' and byte 21 holds 'P'.
        buf[static_cast<size_t>(2 * (word + i))] = static_cast<uint8_t>(s[static_cast<size_t>(2 * i + 1)]);
        buf[static_cast<size_t>(2 * (word + i) + 1)] = static_cast<uint8_t>(s[static_cast<size_t>(2 * i)]);
    }
}

// Stores the low byte first, so 0x848A becomes 8A 84 in the buffer.
void ataWord(std::array<uint8_t, Pluto6Ata::kSector>& buf, int word, uint32_t v)
{
    buf[static_cast<size_t>(2 * word)] = static_cast<uint8_t>(v);
    buf[static_cast<size_t>(2 * word + 1)] = static_cast<uint8_t>(v >> 8);
}

} // namespace

// Builds a 28-bit sector number whose top four bits are the low nibble of the device register:
// device 0xE1 with 02, 03 and 04 in the high, middle and low registers gives 0x1020304.
uint32_t Pluto6Ata::registerLba() const
{
    return static_cast<uint32_t>(device & 0x0F) << 24 | static_cast<uint32_t>(lbaHigh) << 16 |
           static_cast<uint32_t>(lbaMid) << 8 | lbaLow;
}

// The sum is done in 64 bits so that sector 0xFFFFFFFF cannot wrap to 0 and pass. A partial sector
// at the end of the image does not count as held.
bool Pluto6Ata::holds(uint32_t sector) const
{
    return (uint64_t{sector} + 1) * kSector <= disk.size();
}

void Pluto6Ata::resetRegisters()
{
    error = 1;
    count = 1;
    lbaLow = 1;
    lbaMid = lbaHigh = 0;
    device = 0xA0;
    status = kReady;
    // A position at the end of the buffer means there is nothing to transfer, so data reads give
    // 0xFFFF until a command fills it.
    bufPos = kSector;
    sectorsLeft = 0;
    writing = false;
    multiple = 1;
}

// Leaves the count of sectors left to its callers, which lower it only when the load succeeds.
bool Pluto6Ata::loadSector()
{
    if (!holds(lba)) {
        status = kFailed;
        error = kNotFound;
        return false;
    }
    std::copy_n(disk.begin() + static_cast<std::ptrdiff_t>(uint64_t{lba} * kSector), kSector, buf.begin());
    ++reads;
    bufPos = 0;
    status = kData;
    return true;
}

uint16_t Pluto6Ata::readData()
{
    if (writing || bufPos >= kSector)
        return 0xFFFF;
    const auto at = static_cast<size_t>(bufPos);
    const uint16_t w = static_cast<uint16_t>(buf[at] << 8 | buf[at + 1]);
    bufPos += 2;
    if (bufPos >= kSector) {
        // The count excludes the sector just drained. A two-sector read has it at 1 here after the
        // first sector, which loads the second, and at 0 after that one, which ends the command.
        // If the next load fails, the position stays at the end and the error status stands.
        if (sectorsLeft <= 0) {
            status = kReady;
        } else {
            ++lba;
            if (loadSector())
                --sectorsLeft;
        }
    }
    return w;
}

void Pluto6Ata::writeData(uint16_t v)
{
    if (!writing || bufPos >= kSector)
        return;
    const auto at = static_cast<size_t>(bufPos);
    buf[at] = static_cast<uint8_t>(v >> 8);
    buf[at + 1] = static_cast<uint8_t>(v);
    bufPos += 2;
    // Nothing reaches the disk until the sector is complete; a transfer abandoned halfway leaves
    // the image unchanged.
    if (bufPos < kSector)
        return;
    if (!holds(lba)) {
        // A sector the card does not have: the command ends with the error a read would give,
        // rather than dropping the data and reporting success.
        status = kFailed;
        error = kNotFound;
        writing = false;
        sectorsLeft = 0;
        return;
    }
    std::copy(buf.begin(), buf.end(), disk.begin() + static_cast<std::ptrdiff_t>(uint64_t{lba} * kSector));
    ++writes;
    dirty = true;
    if (--sectorsLeft > 0) {
        ++lba;
        bufPos = 0;
        status = kData;
    } else {
        writing = false;
        status = kReady;
    }
}

void Pluto6Ata::identify()
{
    buf.fill(0);
    const uint64_t n64 = disk.size() / kSector;
    const auto n = static_cast<uint32_t>(n64);
    // One cylinder is 16 heads of 63 sectors, 1008 in all, so 100800 sectors give 100 cylinders. A
    // remainder is left out of the cylinder count but stays in the totals below.
    const uint32_t c = n / 1008;
    ataWord(buf, 0, 0x848A);
    ataWord(buf, 1, c);
    ataWord(buf, 3, 16);
    ataWord(buf, 6, 63);
    // This pair holds the sector total high word first, unlike words 57-58 and 60-61, which take
    // the low word first.
    ataWord(buf, 7, n >> 16);
    ataWord(buf, 8, n & 0xFFFF);
    ataText(buf, 10, 10, "PLUTO6CF0001");
    ataWord(buf, 22, 4);
    ataText(buf, 23, 4, "1.00");
    ataText(buf, 27, 20, "TAMB ZENDRY CF");
    ataWord(buf, 47, 0x8001);
    ataWord(buf, 49, 0x0200);
    ataWord(buf, 53, 0x0001);
    ataWord(buf, 54, c);
    ataWord(buf, 55, 16);
    ataWord(buf, 56, 63);
    ataWord(buf, 57, n & 0xFFFF);
    ataWord(buf, 58, n >> 16);
    ataWord(buf, 60, n & 0xFFFF);
    ataWord(buf, 61, n >> 16);
    bufPos = 0;
    status = kData;
    // With no sectors left, draining this block ends in the ready status instead of loading a disk
    // sector over it.
    sectorsLeft = 0;
    writing = false;
}

void Pluto6Ata::command(uint8_t c)
{
    ++commands;
    error = 0;
    if (kP6AtaLog.on())
        std::fprintf(stderr, "[ata] cmd %02X lba %u count %u zid %02X\n", c, registerLba(), count, device);
    if (disk.empty()) {
        status = 0;
        return;
    }
    // The count register is eight bits wide, and 0 stands for 256 sectors.
    const int32_t sectors = count == 0 ? 256 : count;
    switch (c) {
    case 0x20:
    case 0x21:
    case 0xC4:
        lba = registerLba();
        sectorsLeft = sectors;
        writing = false;
        // The first sector is loaded at once, so the data port can be read as soon as the command
        // returns.
        if (loadSector())
            --sectorsLeft;
        break;
    case 0x30:
    case 0x31:
    case 0xC5:
        lba = registerLba();
        sectorsLeft = sectors;
        writing = true;
        bufPos = 0;
        status = kData;
        break;
    case 0xC6:
        multiple = count == 0 ? 1 : count;
        status = kReady;
        break;
    // These commands are accepted and change nothing but the status and the cleared error.
    case 0x10:
    case 0x91:
    case 0xE0:
    case 0xE1:
    case 0xE5:
    case 0xE7:
    case 0xEF: status = kReady; break;
    case 0xEC: identify(); break;
    default:
        status = kFailed;
        error = kAborted;
        break;
    }
}

uint8_t Pluto6Ata::read8(uint32_t r)
{
    r &= 0x1F;
    switch (r) {
    case 0:
    case 1: return static_cast<uint8_t>(readData());
    case 2:
    case 3: return error;
    case 4:
    case 5: return count;
    case 6:
    case 7: return lbaLow;
    case 8:
    case 9: return lbaMid;
    case 10:
    case 11: return lbaHigh;
    case 12:
    case 13: return device;
    case 14:
    case 15:
    case 28:
    // An empty disk reads as status 0 even after a reset has set the ready status.
    case 29: return disk.empty() ? 0 : status;
    default: return 0xFF;
    }
}

void Pluto6Ata::write8(uint32_t r, uint8_t v)
{
    r &= 0x1F;
    switch (r) {
    case 2:
    case 3: feature = v; break;
    case 4:
    case 5: count = v; break;
    case 6:
    case 7: lbaLow = v; break;
    case 8:
    case 9: lbaMid = v; break;
    case 10:
    case 11: lbaHigh = v; break;
    case 12:
    case 13: device = v; break;
    case 14:
    case 15: command(v); break;
    case 28:
    case 29:
        // Only a 0 to 1 change of bit 2 resets the registers; writing 4 twice resets once. The old
        // value must be compared before it is replaced below.
        if ((v & 4) && !(control & 4))
            resetRegisters();
        control = v;
        break;
    default: break;
    }
}
