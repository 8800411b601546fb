/*
 * Plays the unit side of a serial bus for its host. receiveByte() strips the escapes and collects
 * a frame, and one whose CRC works out goes to handleFrame(), which creates the addressed unit on
 * first contact and dispatches to it. A unit builds its reply over the request in the same buffer,
 * so the request is gone once the reply exists. advance() supplies time: it detects a silent bus,
 * ticks the units and moves the reels. The bus owns the units, while mux and reel only point at
 * them.
 */
#include "devices/barbus.h"

#include "base/crc16.h"
#include "base/diagswitch.h"
#include "base/xtrace.h"
#include "devices/barbus5.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

vorn::DiagSwitch gByteLog("BARBUS_BYTELOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch gFrameLog("BARBUS_LOG", vorn::EnvMeaning::Set);

uint16_t crcByte(uint16_t crc, uint8_t b)
{
    return vorn::crc16ReflectedByte(crc, b);
}

} // namespace

// The start value differs between requests and replies. receiveByte() runs the same sum on through
// the two received CRC bytes and expects zero at the end.
uint16_t barbusCrc(const uint8_t* data, std::size_t n, uint16_t start)
{
    uint16_t crc = start;
    for (std::size_t i = 0; i < n; ++i) {
        crc = crcByte(crc, data[i]);
    }
    return crc;
}

BarbusFrameData barbusFrameData(const uint8_t* frame)
{
    const uint8_t type = frame[2];
    // A low nibble of 15 means the length has its own byte: 0x35 gives five data bytes from index
    // 3, while 0x3F takes the count from frame[3] and the data from index 4.
    if ((type & 0x0F) == 0x0F) {
        return {4, frame[3]};
    }
    return {3, type & 0x0F};
}

// --- unit base ---------------------------------------------------------------------------------

Z20BarbusDevice::Z20BarbusDevice(int unitNum_, int id_) : unitNum(unitNum_), id(id_) {}

Z20BarbusDevice::~Z20BarbusDevice() = default;

void Z20BarbusDevice::reset()
{
    toggle = 1;
    count24 = 0;
    count28 = 0;
    refreshLamps = 0;
    refreshLeds = 0;
    refreshDisplay = 0;
    // Makes the next reply the reset announcement, and lets the next request through whatever its
    // toggle bit.
    resetFlag = 1;
}

uint8_t Z20BarbusDevice::switchByte(int i) const
{
    return matrix && i >= 0 && i < matrixSize ? matrix[i] : 0;
}

int Z20BarbusDevice::answer(std::initializer_list<uint8_t> bytes)
{
    // The list must fit payload, because it is copied here before buildReply() limits the length.
    int m = 0;
    for (uint8_t b : bytes) {
        payload[m++] = b;
    }
    return buildReply(m);
}

void Z20BarbusDevice::replySwitches(int n)
{
    // n counts pairs of switch bytes: 0 sends bytes 4 and 5, 1 sends 6 and 7. The length reaches
    // dispatch() through replyLen.
    answer({2, switchByte(4 + 2 * n), switchByte(5 + 2 * n)});
}

int Z20BarbusDevice::buildReply(int m)
{
    // Frames addressed to type 15 go to several units at once, so none of them answers.
    if (!frame || (frame[1] >> 4) == 15) {
        return 0;
    }
    int length;
    // The announcement takes the place of the requested payload once, and lastLen is left alone.
    if (resetFlag) {
        frame[2] = 241;
        frame[3] = 240;
        length = 6;
        resetFlag = 0;
    } else {
        m = std::clamp(m, 0, kPayload);
        std::memcpy(frame + 2, payload.data(), static_cast<std::size_t>(m));
        lastLen = m;
        // The four extra bytes are start, address and two CRC bytes. With m = 1 the length is 5,
        // the CRC covers frame[1] and frame[2], and it is stored in frame[3] and frame[4], low
        // byte first.
        length = m + 4;
    }
    const uint16_t crc = barbusCrc(frame + 1, static_cast<std::size_t>(length - 3), kBarbusReplyCrc);
    frame[length - 2] = static_cast<uint8_t>(crc & 0xFF);
    frame[length - 1] = static_cast<uint8_t>(crc >> 8);
    replyLen = length;
    return length;
}

int Z20BarbusDevice::dispatch(uint8_t* f)
{
    frame = f;
    const uint8_t address = f[1];
    if (address != 0xFF) {
        // The host flips address bit 0 for each new message. The same bit again means a repeat, so
        // the last payload is sent once more and the request is not carried out twice.
        if ((address & 1) == toggle && !resetFlag) {
            return buildReply(lastLen);
        }
        toggle = address & 1;
    }
    const BarbusFrameData d = barbusFrameData(f);
    const uint8_t* data = f + d.start;
    const uint8_t type = f[2];
    // Cleared first so that a message() that builds no reply returns 0 and not the length of an
    // earlier one.
    replyLen = 0;
    switch (type >> 4) {
    case 0: payload[0] = 0; return buildReply(1);
    case 1: count24 = count28 = static_cast<uint16_t>(f[3] * 256 + f[4]); return 0;
    case 2:
        flashWrite(data, d.length);
        payload[0] = 0;
        return buildReply(1);
    case 15:
        switch (f[3]) {
        case 16: {
            payload[0] = 0;
            // The reply is built before powerUp(), so it is formed from the state the unit had
            // when the request came.
            const int length = buildReply(1);
            powerUp();
            return length;
        }
        case 21: payload[0] = 0; return buildReply(1);
        case 24:
            option = f[4];
            payload[0] = 0;
            return buildReply(1);
        case 25:
            payload[0] = 0x01;
            payload[1] = 0x50;
            return buildReply(2);
        case 17:
        case 19:
        case 20:
        case 22:
        case 23: return 0;
        default: break;
        }
        break;
    default: break;
    }
    message(type, data, d.length, id);
    return replyLen;
}

// --- MPU5 host ---------------------------------------------------------------------------------

Z20Mpu5Barbus::Z20Mpu5Barbus() = default;
Z20Mpu5Barbus::~Z20Mpu5Barbus() = default;

void Z20Mpu5Barbus::receiveByte(uint8_t byte)
{
    Z20BarbusBus& b = bus;
    if (gByteLog.on()) {
        std::fprintf(stderr, "[BB byte %02X len=%d rem=%d esc=%d]\n", byte, b.len, b.remaining, b.escape);
    }
    b.idle = 0;
    if (byte == 0x7F && !b.escape) {
        b.escape = 1;
        return;
    }
    // After 0x7F, a second 0x7F stands for one data byte of that value. Any other byte is the
    // address of a new frame, and a frame still in progress is given up. The CRC starts at the
    // address and leaves out the start byte.
    if (b.escape) {
        b.escape = 0;
        if (byte != 0x7F) {
            if (b.remaining > 0) {
                ++b.aborted;
            }
            b.buf[0] = 0x7F;
            b.buf[1] = byte;
            b.len = 2;
            b.remaining = 0;
            b.crc = crcByte(kBarbusRequestCrc, byte);
            return;
        }
    }
    // Bytes before the first start byte belong to no frame: they are kept but never expected.
    if (b.remaining == 0 && b.buf[0] == 0x7F) {
        if (b.len == 2 && (byte & 0x0F) != 0x0F) {
            // The 3 covers this byte itself and the two CRC bytes. Type 0x12 sets 5, which the
            // countdown below takes to 4 at once: two data bytes and the CRC.
            b.remaining = (byte & 0x0F) + 3;
        } else if (b.len == 3) {
            b.remaining = byte + 3;
        }
    }
    b.crc = crcByte(b.crc, byte);
    if (b.len < kBarbusFrameBytes) {
        b.buf[b.len] = byte;
    }
    ++b.len; // a frame over the buffer keeps counting but loses its excess bytes
    if (b.remaining > 0 && --b.remaining == 0) {
        if (b.crc != 0) {
            ++b.badCrc;
        } else {
            handleFrame(b.buf.data());
        }
    }
}

std::unique_ptr<Z20BarbusDevice> Z20Mpu5Barbus::makeUnit(int code, int lampBase)
{
    std::unique_ptr<Z20BarbusDevice> unit;
    if (code >= 0 && code < kSlots) {
        unit = std::make_unique<Z20Mux5>(code, lamp, led, &display[static_cast<std::size_t>(code)], lampBase,
                                         &tag72, tag51 != 0);
    } else if (code >= kSlots && code < 2 * kSlots) {
        unit = std::make_unique<Z20Reel5>(code - kSlots, lamp, &tag72, jumpers.data());
    } else {
        return nullptr;
    }
    // The matrix pointer and size are taken at creation, so they have to be set before the first
    // frame that addresses the unit.
    unit->matrix = swMatrix;
    unit->matrixSize = swMatrixSize;
    return unit;
}

Z20BarbusDevice* Z20Mpu5Barbus::adopt(std::unique_ptr<Z20BarbusDevice> unit)
{
    bus.units.push_back(std::move(unit));
    // The vector holds pointers, so the address returned here stays good when later units make it
    // grow.
    return bus.units.back().get();
}

void Z20Mpu5Barbus::handleFrame(uint8_t* frame)
{
    ++msgs;
    const int length = std::min(bus.len, kBarbusFrameBytes);
    const bool log = gFrameLog.on();
    if (log) {
        // Copied for the log before dispatch, because the reply overwrites the frame.
        std::memcpy(rxCopy.data(), frame, static_cast<std::size_t>(length));
        rxCopyLen = length;
    }
    const int type = frame[1] >> 4;
    // Address 0x05 is type 0, unit 2, with toggle bit 1.
    const int unitId = (frame[1] >> 1) & 7;
    if (xtraceEnabled(kXtBarbus)) {
        auto at = [&](int i) { return i < length ? frame[i] : 0; };
        xtrace(kXtBarbus, 0, nullptr, "unit=%d id=%d len=%d: %02X %02X %02X %02X %02X %02X", type, unitId,
               length, at(1), at(2), at(3), at(4), at(5), at(6));
    }
    int reply = 0;
    if (type == 0) {
        if (!mux[unitId]) {
            // A unit number set in tag146 is treated as absent: it is neither created nor
            // answered. Zero means no such unit, so unit 0 cannot be left out this way.
            if (tag146 != 0 && tag146 == unitId) {
                return;
            }
            mux[unitId] = static_cast<Z20Mux5*>(adopt(makeUnit(unitId, lampNext)));
            // Lamp ranges are handed out in the order the units are first addressed, not by unit
            // number.
            lampNext += tag51 ? 192 : 128;
        }
        reply = mux[unitId]->dispatch(frame);
    } else if (type == 1) {
        if (!reel[unitId]) {
            reel[unitId] = static_cast<Z20Reel5*>(adopt(makeUnit(8 + unitId, 0)));
        }
        reply = reel[unitId]->dispatch(frame);
    } else if (type == 15) {
        broadcast(frame[1] & 0x0F, frame);
    } else {
        ++unhandled;
    }
    if (log) {
        std::string line = "[BB] ->";
        char hex[8];
        for (int i = 0; i < rxCopyLen; ++i) {
            std::snprintf(hex, sizeof hex, " %02X", rxCopy[i]);
            line += hex;
        }
        if (reply > 0) {
            line += "  <-";
            for (int i = 0; i < reply; ++i) {
                std::snprintf(hex, sizeof hex, " %02X", frame[i]);
                line += hex;
            }
        }
        line += '\n';
        std::fputs(line.c_str(), stderr);
    }
    if (reply > 0) {
        ++replies;
        if (replySink) {
            replySink->barbusReply(frame, reply);
        }
    }
}

void Z20Mpu5Barbus::broadcast(int typeSelector, uint8_t* frame)
{
    for (auto& u : bus.units) {
        if (typeSelector == 15 || u->unitNum == typeSelector) {
            // One frame is passed to each matching unit in turn; buildReply() returns before
            // writing to it for these addresses.
            u->dispatch(frame);
        }
    }
}

void Z20Mpu5Barbus::advance(int cycles)
{
    if (cycles <= 0) {
        return;
    }
    acc += cycles;
    while (acc >= kStep) {
        acc -= kStep;
        // The count stops at kIdleSteps, so a silence triggers one timeout, and the next received
        // byte arms it again. Units that still have their reset to announce are not powered up
        // again.
        if (bus.idle < kIdleSteps) {
            ++bus.idle;
            bus.idleMax = std::max(bus.idleMax, bus.idle);
            if (bus.idle == kIdleSteps) {
                ++bus.timeouts;
                bus.idleMax = 0;
                for (auto& u : bus.units) {
                    if (!u->resetFlag) {
                        u->powerUp();
                    }
                }
            }
        }
        if (++bus.tickDiv >= kTickDivider) {
            bus.tickDiv = 0;
            for (auto& u : bus.units) {
                u->tick();
            }
        }
    }
    // The reels have their own remainder and run after the bus steps of this call.
    reelAcc += cycles;
    while (reelAcc >= kStep) {
        reelAcc -= kStep;
        stepReelPrograms();
    }
}

void Z20Mpu5Barbus::stepReelPrograms()
{
    for (int u = 0; u < 2; ++u) {
        Z20Reel5* unit = reel[u];
        if (!unit || !unit->stepPrograms()) {
            continue;
        }
        for (int k = 0; k < Z20Reel5::kReels; ++k) {
            Z20Reel5::Reel& r = unit->rec[k];
            if (!r.changed) {
                continue;
            }
            // Each unit has a block of five reels, so reel 2 of unit 1 is bank 7.
            const int bank = 5 * u + k;
            reels.step(bank, r.phase & 0x0F);
            const Z20Reels::Reel& br = reels.r[bank];
            const uint8_t bit = static_cast<uint8_t>(8 << k);
            // Home spans the turn's end: with 200 steps it is positions 0 to 2 and 199. A reel
            // that is not fitted never reports home.
            const bool home = (br.pos < 3 || br.pos > br.steps - 2) && ((reels.fittedMask >> bank) & 1);
            if (home) {
                r.atHome = 1;
                unit->optoClr &= static_cast<uint8_t>(~bit);
                unit->optoSet |= bit;
            } else {
                r.atHome = 0;
                // Leaving home marks optoClr but does not take the bit out of optoSet, so a home
                // position passed earlier stays recorded there.
                unit->optoClr |= bit;
            }
        }
    }
}
