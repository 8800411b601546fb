/*
 * Emulates a WD1773 floppy disk controller over a flat sector image, driven by scheduled events.
 * Register writes park a value and set a time; `runUntil` then handles due events and index pulses
 * in time order. `startCommand` decodes a command into `mainState`, and `continueCommand` passes
 * control to the matching step method, which runs until it must wait for a timer, an index pulse
 * or a live transfer. `startLive` schedules a transfer, `liveStep` moves its bytes and hands
 * control back by clearing `liveState`. The `subState` numbers are shared by the step methods and
 * `runUntil`, so a number must keep its meaning in both.
 */
#include "video/wd1773.h"

#include "base/crc16.h"

namespace {

// Wait after one head step, in the units of `now`, picked by command bits 0-1.
constexpr uint64_t kStepRates[4] = {48000, 96000, 160000, 240000};
constexpr uint64_t kVerifySettle = 120000;
constexpr uint64_t kHeadSettle = 240000;
constexpr uint64_t kIndexWindow = 16000;
// Counted in `runUntil` while sub-state 29 looks for an ID; the limit is what ends a search that
// finds no match.
constexpr int kIndexPulsesToFail = 5;

constexpr uint8_t kBusy = 0x01;
// The same bit means head at cylinder 0 while `statusType1` is set; `readStatus` rewrites it in
// that mode.
constexpr uint8_t kLost = 0x04;
constexpr uint8_t kNotFound = 0x10;
constexpr uint8_t kNotReady = 0x80;

// A scheduled time is never 0, which means "not scheduled".
constexpr uint64_t sched(uint64_t t)
{
    return t == 0 ? 1 : t;
}

} // namespace

// Leaves the chip busy as if command 0x03 were running: state 35 with `tGen` due at once makes
// `runUntil` step the head back to cylinder 0. Index pulses are counted from multiples of
// `kRevolution`, so `lastIndex` is rounded down to one.
void Wd1773::reset(uint64_t time)
{
    now = time;
    lastIndex = time - time % kRevolution;
    status = kBusy;
    command = 0x03;
    sector = 1;
    cmdBuffer = trackBuffer = sectorBuffer = -1;
    mainState = 0;
    subState = 35;
    counter = 0;
    lastDir = 1;
    intrqCond = 0;
    intrq = drq = false;
    statusType1 = true;
    liveState = 0;
    liveNext = 0;
    tCmd = tTrack = tSector = 0;
    tGen = sched(time);
}

// The ID field's length code, where the size is 128 << code: 512 gives 2. Sizes not listed report
// 0.
int32_t Wd1773::sizeCode() const
{
    switch (fmt.size) {
    case 256: return 1;
    case 512: return 2;
    case 1024: return 3;
    default: return 0;
    }
}

uint64_t Wd1773::blockBytes() const
{
    // The 40 fixed bytes are 22 for the ID part (12 zeros, 3 sync, mark, 4 ID, 2 CRC) and 18 for
    // the data part (12 zeros, 3 sync, mark, 2 CRC). Size 512 with gaps 22 and 40 gives 614.
    // `trackByte` and `startLive` rely on the same layout.
    return static_cast<uint64_t>(static_cast<int64_t>(fmt.size) + fmt.gap2 + fmt.gap3 + 40);
}

// `index` counts from 0 and is not the sector ID, which adds `fmt.baseId`. The result is -1
// outside the geometry or when the sector would run past the end of the image.
int64_t Wd1773::sectorOffset(int32_t index) const
{
    if (fmt.size <= 0 || fmt.sectors <= 0 || index < 0 || index >= fmt.sectors || cyl < 0 ||
        cyl >= fmt.tracks || side >= fmt.heads)
        return -1;
    // Sectors are stored by cylinder, then side, then index: with 9 sectors of 512 bytes and 2
    // heads, cylinder 1 side 0 index 0 is at 512 * 18 = 9216.
    const int64_t at = int64_t{fmt.size} * (int64_t{fmt.sectors} * (int64_t{cyl} * fmt.heads + side) + index);
    if (at + fmt.size > static_cast<int64_t>(image.size()))
        return -1;
    return at;
}

const uint8_t* Wd1773::sectorData(int32_t index) const
{
    const int64_t at = sectorOffset(index);
    return at < 0 ? nullptr : image.data() + at;
}

uint16_t Wd1773::crc16(const uint8_t* bytes, size_t count, uint16_t initial)
{
    return vorn::crc16Ccitt(bytes, count, initial);
}

// Synthesizes one byte of the raw track from its position, since the image holds sector data
// alone. Positions before the first block, after the last one or in a block whose sector is not in
// the image read as gap filler.
uint8_t Wd1773::trackByte(int32_t position) const
{
    if (position < fmt.gap1 || fmt.sectors <= 0)
        return 0x4E;
    const uint64_t q = static_cast<uint64_t>(position - fmt.gap1);
    const uint64_t b = blockBytes();
    if (b == 0 || q / b >= static_cast<uint64_t>(fmt.sectors))
        return 0x4E;
    const auto s = static_cast<int32_t>(q / b);
    const uint8_t* d = sectorData(s);
    if (!d)
        return 0x4E;
    const int64_t o = static_cast<int64_t>(q % b);
    const int64_t dataMark = 22 + int64_t{fmt.gap2};
    if (o < 12)
        return 0x00;
    if (o < 15)
        return 0xA1;
    if (o == 15)
        return 0xFE;
    if (o < 22) {
        // The CRC covers the sync bytes and the mark as well as the four ID bytes, so they share
        // one array; offset 16 maps to `id[4]`, the cylinder.
        const uint8_t id[8] = {0xA1,
                               0xA1,
                               0xA1,
                               0xFE,
                               static_cast<uint8_t>(cyl),
                               side,
                               static_cast<uint8_t>(s + fmt.baseId),
                               static_cast<uint8_t>(sizeCode())};
        if (o < 20)
            return id[o - 12];
        const uint16_t crc = crc16(id, 8, 0xFFFF);
        return o == 20 ? static_cast<uint8_t>(crc >> 8) : static_cast<uint8_t>(crc);
    }
    if (o < dataMark)
        return 0x4E;
    if (o < dataMark + 12)
        return 0x00;
    if (o < dataMark + 15)
        return 0xA1;
    if (o == dataMark + 15)
        return 0xFB;
    // Data starts 16 bytes after `dataMark`, past 12 zeros, 3 sync bytes and the mark.
    const int64_t i = o - dataMark - 16;
    if (i < fmt.size)
        return d[i];
    if (i < int64_t{fmt.size} + 2) {
        static constexpr uint8_t kMark[4] = {0xA1, 0xA1, 0xA1, 0xFB};
        // Seeding with the CRC of the mark bytes gives the CRC of mark and data together without
        // joining them in a buffer.
        const uint16_t crc = crc16(d, static_cast<size_t>(fmt.size), crc16(kMark, 4, 0xFFFF));
        return i == fmt.size ? static_cast<uint8_t>(crc >> 8) : static_cast<uint8_t>(crc);
    }
    return 0x4E;
}

// Advances the clock to `target`, which must not lie before `now` because it is assigned unchecked
// at the end. Handlers may schedule new events, so the earliest one is looked up again on each
// pass.
void Wd1773::runUntil(uint64_t target)
{
    for (;;) {
        uint64_t* next = nullptr;
        // On equal times the entry earlier in this list wins, because the comparison is strict.
        // `liveNext` counts only while a transfer is active.
        for (uint64_t* t : {&tCmd, &tTrack, &tSector, &tGen, liveState != 0 ? &liveNext : nullptr})
            if (t && *t != 0 && *t <= target && (!next || *t < *next))
                next = t;
        const uint64_t index = lastIndex + kRevolution;
        // Without an image there are no index pulses. A pulse at the same time as an event waits
        // until the event has been handled.
        if (!image.empty() && index <= target && (!next || index < *next)) {
            now = lastIndex = index;
            switch (subState) {
            // Idle: a force interrupt with condition bit 2 asks for an interrupt at index pulses.
            case 0:
                if (!intrq && (intrqCond & 4))
                    intrq = true;
                break;
            case 29:
                if (++counter >= kIndexPulsesToFail) {
                    subState = 30;
                    // Must come before `continueCommand`, which returns at once while a transfer
                    // is active.
                    liveState = 0;
                    continueCommand();
                }
                break;
            case 32:
                subState = 33;
                continueCommand();
                break;
            // The next pulse ends a track read, even if bytes are still due.
            case 34:
                liveState = 0;
                continueCommand();
                break;
            default: break;
            }
            continue;
        }
        if (!next) {
            now = target;
            // Met only with no image, since the branch above handles due pulses otherwise. It
            // keeps `lastIndex` current, so inserting an image does not replay old pulses.
            if (lastIndex + kRevolution <= target)
                lastIndex = target - target % kRevolution;
            return;
        }
        // Handlers see the time of the event, not `target`, so the delays they add do not depend
        // on how the caller slices time.
        now = *next;
        if (next == &tCmd) {
            // Cleared first because `finishCommand` keeps Busy set while `tCmd` is pending.
            tCmd = 0;
            startCommand();
            continueCommand();
        } else if (next == &tTrack) {
            track = static_cast<uint8_t>(trackBuffer);
            tTrack = 0;
            trackBuffer = -1;
            continueCommand();
        } else if (next == &tSector) {
            sector = static_cast<uint8_t>(sectorBuffer);
            tSector = 0;
            sectorBuffer = -1;
            continueCommand();
        } else if (next == &liveNext) {
            liveStep();
        } else {
            tGen = 0;
            switch (subState) {
            // These are the timed waits; the next number is the state that follows each wait.
            case 22:
            case 24:
            case 27:
                ++subState;
                continueCommand();
                break;
            case 35:
                status &= 0xC7;
                lastDir = 1;
                mainState = 1;
                subState = 20;
                statusType1 = true;
                typeIStep();
                continueCommand();
                break;
            case 36:
                status |= 0x40;
                finishCommand();
                break;
            default: continueCommand(); break;
            }
        }
    }
}

uint8_t Wd1773::readStatus()
{
    // Reading status acknowledges the interrupt unless the immediate condition, bit 3 of a force
    // interrupt, holds it.
    if (intrq && !(intrqCond & 8))
        intrq = false;
    // Bits 1 and 2 change meaning with the command type: index pulse and cylinder 0 after head
    // commands, data request and lost data after transfers.
    if (statusType1) {
        const bool inWindow = !image.empty() && now % kRevolution < kIndexWindow;
        status = static_cast<uint8_t>((status & ~0x46) | (inWindow ? 0x02 : 0) | (cyl == 0 ? 0x04 : 0));
    } else {
        status = static_cast<uint8_t>((status & ~0x02) | (drq ? 0x02 : 0));
    }
    status = static_cast<uint8_t>((status & ~kNotReady) | (image.empty() ? kNotReady : 0));
    return status;
}

void Wd1773::writeCommand(uint8_t value)
{
    intrq = false;
    const bool force = (value & 0xF0) == 0xD0;
    if (cmdBuffer >= 0) {
        // A command already waits to start: only a force interrupt takes its place.
        if (force) {
            cmdBuffer = value;
            tCmd = sched(now + 64);
        }
        return;
    }
    cmdBuffer = value;
    if (force) {
        // Busy is left alone here because `startCommand` uses it to tell an abort from a force
        // interrupt on an idle chip.
        tCmd = sched(now + 64);
    } else {
        // Set now, not when the command starts, so a status read during the delay already shows
        // Busy.
        status |= kBusy;
        intrqCond = 0;
        drq = false;
        tCmd = sched(now + 192);
    }
}

void Wd1773::writeTrackRegister(uint8_t value)
{
    // A second write during the delay is dropped, whereas the sector register takes the newer
    // value and keeps the first deadline.
    if (trackBuffer != -1)
        return;
    trackBuffer = value;
    tTrack = sched(now + 64);
}

void Wd1773::writeSectorRegister(uint8_t value)
{
    sectorBuffer = value;
    if (tSector == 0)
        tSector = sched(now + 64);
}

// Taking the byte answers the data request. If the command has already ended, this also raises the
// interrupt that `finishCommand` held back.
uint8_t Wd1773::readData()
{
    if (drq) {
        drq = false;
        if (!(status & kBusy) && !intrq)
            intrq = true;
    }
    return data;
}

void Wd1773::writeData(uint8_t value)
{
    data = value;
    // Called for its effect on `drq` and `intrq`; the returned byte is not needed.
    readData();
}

void Wd1773::finishCommand()
{
    mainState = subState = 0;
    if (!(status & kBusy))
        return;
    // A command queued meanwhile keeps Busy set without a gap.
    if (tCmd == 0)
        status &= ~kBusy;
    // Data still waiting: the interrupt comes with the data register access.
    if (drq && !(status & kLost))
        return;
    drq = false;
    intrq = true;
}

void Wd1773::startCommand()
{
    command = static_cast<uint8_t>(cmdBuffer);
    cmdBuffer = -1;
    ++commands;
    const bool noImage = image.empty();
    // Shared start of the transfer commands. With no image the command ends here at once;
    // otherwise `mask` selects the status bits that survive from the previous command.
    auto typeII = [&](uint8_t mask, int32_t state) {
        if (noImage) {
            finishCommand();
            return;
        }
        status &= mask;
        mainState = state;
        subState = 20;
        statusType1 = false;
    };
    switch (command & 0xF0) {
    case 0x00:
        mainState = 1;
        lastDir = 1;
        break;
    case 0x10:
        mainState = 2;
        // Direction 1 moves towards cylinder 0. Equality does not matter, since `typeIStep` makes
        // no step when `track` equals `data`.
        lastDir = data <= track ? 1 : 0;
        break;
    case 0x20:
    // Keeps `lastDir` from the previous command, so the head moves on the same way.
    case 0x30: mainState = 3; break;
    case 0x40:
    case 0x50:
        mainState = 3;
        lastDir = 0;
        break;
    case 0x60:
    case 0x70:
        mainState = 3;
        lastDir = 1;
        break;
    case 0x80:
    case 0x90: typeII(0x83, 4); return;
    case 0xA0:
    case 0xB0: typeII(0x83, 37); return;
    case 0xC0: typeII(0x8B, 6); return;
    case 0xE0: typeII(0xEB, 5); return;
    case 0xF0:
        // Write track is counted but not carried out: state 36 ends it after the delay with status
        // bit 0x40, write protect, and the image stays untouched.
        ++unsupported;
        if (noImage) {
            finishCommand();
            return;
        }
        status &= 0x83;
        mainState = 7;
        subState = 36;
        statusType1 = false;
        tGen = sched(now + 580 + ((command & 0x04) ? kHeadSettle : 0));
        return;
    case 0xD0:
    default:
        // Aborting a running command leaves `statusType1` alone, so status bits keep the meaning
        // of the aborted command. On an idle chip the status switches to the head-command form.
        if (status & kBusy) {
            mainState = subState = 0;
            status &= ~kBusy;
            liveState = 0;
        } else {
            statusType1 = true;
            if (drq) {
                drq = false;
                intrq = true;
            }
        }
        intrqCond = command & 0x0F;
        if (intrqCond & 8)
            intrq = true;
        return;
    }
    status &= 0xC7;
    subState = 20;
    statusType1 = true;
    typeIStep();
}

void Wd1773::continueCommand()
{
    // A transfer owns the command until `liveStep` clears `liveState`; register writes that land
    // meanwhile must not advance the state.
    if (liveState != 0)
        return;
    switch (mainState) {
    case 1:
    case 2:
    case 3: typeIStep(); break;
    case 4: readSectorStep(); break;
    case 5: readTrackStep(); break;
    case 6: readAddressStep(); break;
    case 37: writeSectorStep(); break;
    default: break;
    }
}

// Sets the next state for the caller's loop: 24 waits for the head to settle, 26 goes on directly.
// Command bit 2 asks for the verify.
void Wd1773::verifyCheck()
{
    if (command & 0x04) {
        subState = 24;
        tGen = sched(now + kVerifySettle);
    } else {
        subState = 26;
    }
}

// Runs restore, seek and step as a state machine: `continue` enters the next state at once,
// `return` waits for an event. A seek from track 2 to 5 passes through 21, 22 and 23 three times,
// then verifies or finishes.
void Wd1773::typeIStep()
{
    const uint64_t rate = kStepRates[command & 3];
    for (;;) {
        switch (subState) {
        case 20:
            if (mainState == 1 && cyl == 0) {
                subState = 22;
                tGen = sched(now + rate);
                return;
            }
            if (mainState == 2 && track == data) {
                verifyCheck();
                continue;
            }
            subState = 21;
            counter = 0;
            continue;
        case 21:
            if (lastDir == 1) {
                // The head stays within cylinders 0 to 83, but the track register can go on
                // changing beyond them.
                if (cyl > 0)
                    --cyl;
            } else if (cyl < 83) {
                ++cyl;
            }
            // For step commands, bit 4 asks for the track register to follow the head.
            if (mainState == 3 && (command & 0x10))
                track = static_cast<uint8_t>(track + (lastDir == 1 ? -1 : 1));
            ++counter;
            subState = 22;
            tGen = sched(now + rate);
            return;
        case 23: {
            bool done = true;
            if (mainState == 1) {
                done = cyl == 0;
            } else if (mainState == 2) {
                track = static_cast<uint8_t>(track + (lastDir == 1 ? -1 : 1));
                done = track == data;
            }
            // 255 steps cover the longest seek an 8-bit register can ask for, from 0 to 255, and
            // stop a loop that would not end.
            if (!done && counter < 255) {
                subState = 21;
                continue;
            }
            if (mainState == 1)
                track = 0;
            verifyCheck();
            continue;
        }
        case 25: subState = 26; continue;
        case 26:
            if (!(command & 0x04)) {
                finishCommand();
                return;
            }
            if (image.empty()) {
                status |= kNotFound;
                finishCommand();
                return;
            }
            subState = 29;
            counter = 0;
            startLive(1);
            return;
        case 29:
            // Verify compares the cylinder alone. On a mismatch the state stays 29, so the pulse
            // count runs on across retries.
            if (idbuf[0] == track)
                finishCommand();
            else
                startLive(1);
            return;
        case 30:
            status |= kNotFound;
            finishCommand();
            return;
        default: return;
        }
    }
}

void Wd1773::readSectorStep()
{
    for (;;) {
        switch (subState) {
        case 20:
            if (command & 0x04) {
                subState = 27;
                tGen = sched(now + kHeadSettle);
                return;
            }
            subState = 28;
            continue;
        case 28:
            subState = 29;
            // Restarted for each sector, so a multiple-sector read gets the full search time every
            // time round.
            counter = 0;
            startLive(1);
            return;
        case 29:
            // Bit 1 turns on the side comparison and bit 3 gives the wanted side: command 0x8A
            // accepts side 1 only. `liveSector` still names the matched sector when the data
            // transfer starts.
            if (idbuf[0] != track || idbuf[2] != sector ||
                ((command & 0x02) && (idbuf[1] & 1) != ((command >> 3) & 1))) {
                startLive(1);
                return;
            }
            subState = 31;
            startLive(2);
            return;
        case 30:
            status |= kNotFound;
            finishCommand();
            return;
        case 31:
            ++sectorsRead;
            // A multiple-sector read has no count: after the last sector the search for the next
            // ID fails and ends the command with `kNotFound`, unless a force interrupt comes
            // first.
            if ((command & 0x10) && !(status & kNotFound)) {
                ++sector;
                subState = 28;
                continue;
            }
            finishCommand();
            return;
        default: return;
        }
    }
}

void Wd1773::writeSectorStep()
{
    for (;;) {
        switch (subState) {
        case 20:
        case 28:
        // Settling, starting the search and giving up are the same as for a read. `mainState`
        // stays 37, so the next event comes back to this method.
        case 30: readSectorStep(); return;
        case 29:
            if (idbuf[0] != track || idbuf[2] != sector ||
                ((command & 0x02) && (idbuf[1] & 1) != ((command >> 3) & 1))) {
                startLive(1);
                return;
            }
            subState = 38;
            startLive(5);
            return;
        case 38:
            if (command & 0x10) {
                ++sector;
                subState = 20;
                continue;
            }
            finishCommand();
            return;
        default: return;
        }
    }
}

void Wd1773::readAddressStep()
{
    switch (subState) {
    case 20:
        if (command & 0x04) {
            subState = 27;
            tGen = sched(now + kHeadSettle);
            return;
        }
        [[fallthrough]];
    case 28:
        subState = 29;
        counter = 0;
        startLive(3);
        return;
    // Any ID will do, and `liveStep` has already delivered its bytes, so nothing is compared.
    case 29: finishCommand(); return;
    case 30:
        status |= kNotFound;
        finishCommand();
        return;
    default: return;
    }
}

void Wd1773::readTrackStep()
{
    switch (subState) {
    case 20:
        if (command & 0x04) {
            subState = 27;
            tGen = sched(now + kHeadSettle);
            return;
        }
        // Nothing is scheduled: the next index pulse in `runUntil` moves the state to 33.
        subState = 32;
        return;
    case 28: subState = 32; return;
    case 33:
        liveIndex = 0;
        liveLen = kTrackBytes;
        liveState = 4;
        // State 33 is entered at an index pulse, so the first byte is due one byte time after it.
        liveNext = sched(now - now % kRevolution + kByteCycles);
        subState = 34;
        return;
    case 34: finishCommand(); return;
    default: return;
    }
}

void Wd1773::startLive(int32_t kind)
{
    liveState = kind;
    const uint64_t start = now - now % kRevolution;
    const uint64_t block = blockBytes();
    switch (kind) {
    case 1:
    case 3: {
        // With no readable first sector `liveNext` stays 0, never fires, and the search is left to
        // the index pulse limit.
        liveSector = -1;
        liveNext = 0;
        if (image.empty() || !sectorData(0))
            return;
        // Kind 1 fires after the whole 22-byte ID part, CRC included; kind 3 fires at offset 16,
        // where the ID bytes begin.
        const uint64_t k = kind == 1 ? 22 : 16;
        uint64_t best = 0;
        for (int32_t s = 0; s < fmt.sectors; ++s) {
            uint64_t t = start + kByteCycles *
                                     (static_cast<uint64_t>(fmt.gap1) + k + static_cast<uint64_t>(s) * block);
            // A position at or before `now` belongs to the next revolution, so a repeated search
            // moves on and does not find the same ID again.
            if (t <= now)
                t += kRevolution;
            if (best == 0 || t < best) {
                best = t;
                liveSector = s;
            }
        }
        liveNext = sched(best);
        liveIndex = 0;
        return;
    }
    case 2: {
        liveIndex = 0;
        // The two extra steps let the CRC bytes pass without a data request.
        liveLen = fmt.size + 2;
        // 39 is the 22-byte ID part, 16 bytes up to the data and one more for the first data byte
        // to arrive.
        uint64_t t =
            start + kByteCycles * (static_cast<uint64_t>(fmt.gap1) + static_cast<uint64_t>(fmt.gap2) + 39 +
                                   static_cast<uint64_t>(liveSector) * block);
        if (t <= now)
            t += kRevolution;
        liveNext = sched(t);
        return;
    }
    case 4:
        liveIndex = 0;
        liveNext = sched(start + kByteCycles);
        liveLen = kTrackBytes;
        return;
    case 5:
    default:
        liveLen = fmt.size;
        liveNext = sched(now + 512);
        // For writes `liveIndex` is a stage: 2 requests the first byte, 10 checks that it came,
        // and 38 + i stores byte i.
        liveIndex = 2;
        return;
    }
}

// A request still pending means the previous byte was not taken in time. Once `kLost` is set no
// new request is raised, which lets `finishCommand` interrupt at once.
void Wd1773::dataRequest()
{
    if (drq) {
        status |= kLost;
        ++lostData;
    } else if (!(status & kLost)) {
        drq = true;
    }
}

void Wd1773::liveStep()
{
    switch (liveState) {
    case 1:
        idbuf[0] = static_cast<uint8_t>(cyl);
        idbuf[1] = side;
        idbuf[2] = static_cast<uint8_t>(liveSector + fmt.baseId);
        idbuf[3] = static_cast<uint8_t>(sizeCode());
        liveState = 0;
        continueCommand();
        return;
    case 2:
        if (liveIndex < fmt.size) {
            const uint8_t* d = sectorData(liveSector);
            data = d ? d[liveIndex] : 0;
            dataRequest();
        }
        if (++liveIndex >= liveLen) {
            liveState = 0;
            continueCommand();
        } else {
            // Added to the due time, not to a fresh reading of the clock, so byte spacing does not
            // drift.
            liveNext += kByteCycles;
        }
        return;
    case 3:
        if (liveIndex == 0) {
            const uint8_t id[8] = {0xA1,
                                   0xA1,
                                   0xA1,
                                   0xFE,
                                   static_cast<uint8_t>(cyl),
                                   side,
                                   static_cast<uint8_t>(liveSector + fmt.baseId),
                                   static_cast<uint8_t>(sizeCode())};
            const uint16_t crc = crc16(id, 8, 0xFFFF);
            for (int i = 0; i < 4; ++i)
                idbuf[static_cast<size_t>(i)] = id[4 + i];
            idbuf[4] = static_cast<uint8_t>(crc >> 8);
            idbuf[5] = static_cast<uint8_t>(crc);
            // Read address leaves the cylinder from the ID in the sector register.
            sector = idbuf[0];
        }
        // A position past the ID field (only a loaded state can hold one) ends the field.
        data = liveIndex < 6 ? idbuf[static_cast<size_t>(liveIndex)] : 0;
        dataRequest();
        if (++liveIndex >= 6) {
            liveState = 0;
            continueCommand();
        } else {
            liveNext += kByteCycles;
        }
        return;
    case 4:
        data = trackByte(liveIndex);
        dataRequest();
        // The command is not continued here; it ends at the index pulse that `runUntil` handles in
        // state 34.
        if (++liveIndex >= kTrackBytes)
            liveState = 0;
        else
            liveNext += kByteCycles;
        return;
    case 5: {
        if (liveIndex == 2) {
            dataRequest();
            liveNext += 2048;
            liveIndex = 10;
            return;
        }
        if (liveIndex == 10) {
            if (drq) {
                // The first byte never came: nothing is written.
                status |= kLost;
                ++lostData;
                liveState = 0;
                continueCommand();
                return;
            }
            liveNext += 7168;
            liveIndex = 38;
            return;
        }
        const int32_t i = liveIndex - 38;
        if (i >= 0 && i < fmt.size) {
            // A late byte is replaced by zero and the write goes on to the end of the sector.
            if (drq) {
                status |= kLost;
                ++lostData;
                data = 0;
            }
            const int64_t at = sectorOffset(liveSector);
            if (at >= 0) {
                image[static_cast<size_t>(at + i)] = data;
                written = true;
            }
            // No request follows the last byte; a pending one would make `finishCommand` hold back
            // its interrupt.
            if (i < fmt.size - 1)
                dataRequest();
            ++liveIndex;
            liveNext += kByteCycles + (i == fmt.size - 1 ? 512 : 0);
            return;
        }
        // Reached one event after the last byte: with size 256, `liveIndex` is 294 and `i` is 256.
        ++sectorsWritten;
        liveState = 0;
        continueCommand();
        return;
    }
    default: liveState = 0; return;
    }
}
