/*
 * Feeds the display processor from a byte queue and turns the bytes it writes to one port into
 * whole frames. The host's push raises fifoReq, the program takes the bytes through read, and its
 * port writes fill frame in order; after the last byte a changed picture goes into the rec ring
 * for nextFrame. Control writes and a reset also drive a handshake switch in the host's matrix.
 * The board's clock does nothing until loadRomImages has placed bytes and set loaded.
 */
#include "drivers/bfmdm01.h"

#include <algorithm>

#include "base/buswatch.h"
#include "cpu/mc6809_exec.h"

namespace {

constexpr uint16_t kControl = 0x2000;
constexpr uint16_t kDisplayData = 0x2800;
constexpr uint16_t kFifoPort = 0x3000;
constexpr uint16_t kTimerAck = 0x3800;
constexpr uint16_t kRomStart = 0x4000;

} // namespace

Z20BfmDm01::Z20BfmDm01()
{
    irqCarry = 0;
    // Pages 0x20 to 0x3F keep their null entry, so port accesses still reach read, where a FIFO
    // read has a side effect.
    for (uint32_t page = 0; page < 0x100; ++page) {
        const uint32_t at = page << 8;
        if (at < kRamSize)
            readPageTable[page] = ram.data() + at;
        else if (at >= kRomStart)
            readPageTable[page] = rom.data() + at;
    }
}

int32_t Z20BfmDm01::execute()
{
    return executeOn(*this);
}

uint8_t Z20BfmDm01::read(uint16_t address)
{
    uint8_t v = 0;
    if (address >= kRomStart)
        v = rom[address];
    else if (address < kRamSize)
        v = ram[address];
    else if (address == kFifoPort)
        v = popFifo();
    else
        ++badAccess;
    vorn::busWatchRead(kDebugSlot, 1, address, v, pc);
    return v;
}

void Z20BfmDm01::write(uint16_t address, uint8_t value)
{
    if (address < kRamSize)
        ram[address] = value;
    else if (address >= kRomStart)
        ; // ROM
    else if (address == kDisplayData)
        writeDisplay(value);
    else if (address == kControl)
        writeControl(value);
    else if (address == kTimerAck)
        timerReq = 0;
    else
        ++badAccess;
    vorn::busWatchWrite(kDebugSlot, 1, address, value, pc);
}

uint32_t Z20BfmDm01::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    uint64_t sum = 0;
    for (const auto& im : images)
        sum += im.size();
    // With images of 0x4000 and 0x8000 bytes, at starts at 0x4000: the second fills 0x4000-0xBFFF
    // and the first 0xC000-0xFFFF. A set larger than rom starts at 0, and the first listed images
    // are the ones cut.
    uint32_t at = sum < rom.size() ? static_cast<uint32_t>(rom.size() - sum) : 0;
    uint32_t total = 0;
    for (auto it = images.rbegin(); it != images.rend() && at < rom.size(); ++it) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(it->size(), rom.size() - at));
        std::copy_n(it->begin(), n, rom.begin() + at);
        at += n;
        total += n;
    }
    if (total > 0)
        loaded = true;
    return total;
}

void Z20BfmDm01::push(uint8_t byte)
{
    ++pushes;
    fifoReq = 1;
    busy = 1;
    // Equal indices mean empty, so one slot stays unused: with fifoRd 0 and fifoWr 9, next is 0
    // and the byte is dropped. The request and busy are raised even then.
    const int32_t next = (fifoWr + 1) % kFifoSize;
    if (next == fifoRd) {
        // The board has not kept up: losing the newest byte keeps the queued command intact.
        ++fifoDrops;
        return;
    }
    fifo[static_cast<size_t>(fifoWr)] = byte;
    fifoWr = next;
}

void Z20BfmDm01::requestReset()
{
    if (state == 0)
        state = kResetRequested;
}

bool Z20BfmDm01::nextFrame(uint8_t* out)
{
    if (recRd == recWr)
        return false;
    const auto& r = rec[static_cast<size_t>(recRd)];
    std::copy_n(r.begin(), kFrameBytes, out);
    recRd = (recRd + 1) % kRingSize;
    return true;
}

int Z20BfmDm01::handshakeSwitch() const
{
    if (switchTag >= 0 && switchTag < 255)
        return switchTag;
    if (switchTag != 255)
        return -1;
    Z20BfmDm01BusyLine byType;
    byType.boardKind = type;
    return byType.switchNumber();
}

Z20BfmDm01BusyLine& Z20BfmDm01::syncedLine()
{
    const int sw = handshakeSwitch();
    line.boardKind = type;
    line.busySwitch = static_cast<uint8_t>(sw >= 0 ? sw : Z20BfmDm01BusyLine::kNoSwitch);
    line.matrix = sw >= 0 ? matrix : nullptr;
    line.control = static_cast<uint8_t>(ctrl);
    return line;
}

void Z20BfmDm01::writeControl(uint8_t value)
{
    if (value & 0x01)
        busy = 0;
    // ctrl is stored only afterwards, because syncedLine hands the line the previous latch value.
    syncedLine().writeControl(value);
    ctrl = value;
}

void Z20BfmDm01::writeDisplay(uint8_t value)
{
    // frame still holds the previous picture, so comparing byte by byte finds a change without a
    // second buffer.
    uint8_t& b = frame[static_cast<size_t>(pos)];
    if (b != value) {
        b = value;
        dirty = 1;
    }
    ++pos;
    if (++col < kRowBytes)
        return;
    col = 0;
    if (++row < kRows)
        return;
    row = 0;
    pos = 0;
    if (!dirty)
        return;
    dirty = 0;
    const int32_t next = (recWr + 1) % kRingSize;
    if (next == recRd) {
        // A display that stopped reading loses its oldest frame, not the fifteen it has queued.
        recRd = (recRd + 1) % kRingSize;
        ++frameOverruns;
    }
    std::copy(frame.begin(), frame.end(), rec[static_cast<size_t>(recWr)].begin());
    recWr = next;
}

uint8_t Z20BfmDm01::popFifo()
{
    // An empty read gives 0 and moves nothing. Otherwise fifoReq stays up until the last byte is
    // taken.
    if (fifoRd == fifoWr)
        return 0;
    const uint8_t v = fifo[static_cast<size_t>(fifoRd)];
    fifoRd = (fifoRd + 1) % kFifoSize;
    if (fifoRd == fifoWr)
        fifoReq = 0;
    else
        ++fifoMismatch;
    return v;
}

void bfm6809Reset(Z20BfmDm01& b)
{
    b.reset();
    b.irqCarry = 0;
    b.fifoReq = b.timerReq = 0;
    b.f781057 = 0;
    b.ctrl = b.busy = 0;
    b.col = b.row = b.pos = 0;
    b.frame.fill(0);
    b.fifoRd = b.fifoWr = 0;
    b.recRd = b.recWr = 0;
    b.dirty = 0;
    // Switch 21, for example, is bit 5 of matrix[2].
    const int sw = b.handshakeSwitch();
    if (sw >= 0 && b.matrix)
        b.matrix[sw / 8] = static_cast<uint8_t>(b.matrix[sw / 8] & ~(1u << (sw % 8)));
    b.line.control = 0;
}

void Z20BfmDm01Clock::runGated(Z20BfmDm01& board, int32_t hostCycles, int32_t hostClock, Z20DebugGate* gate)
{
    // A held step must still cost a cycle: at a 1 MHz host clock, 4 host cycles add 8,000,000
    // credit, which eight held steps use up, so no backlog builds while the debugger holds the
    // board.
    spend(hostCycles, hostClock, [&board, gate]() -> int32_t {
        if (!gate->beforeStep(Z20BfmDm01::kDebugSlot))
            return 1; // held by the debugger for one cycle
        const int32_t used = bfm6809Step(board);
        gate->afterStep(Z20BfmDm01::kDebugSlot, static_cast<uint32_t>(used));
        return used;
    });
}
