#include "drivers/mpu4.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/tsystem.h"
#include "cpu/mc6809_exec.h"
#include "cpu/mc6809readpages.h"
#include "devices/coinentry.h"
#include "sound/core/effecttable.h"

namespace {

vorn::DiagSwitch mpu4Log("TAMB_MPU4LOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch okiClockLog("TAMB_OKICLK", vorn::EnvMeaning::Set);
vorn::DiagSwitch fxLog("TAMB_FX_LOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch frameLog("TAMB_SNDFRAMELOG", vorn::EnvMeaning::Set);

void noteFrame(Mpu4FrameStats& f, bool shortRead, const Z20BlipBuffer& buf)
{
    ++f.frames;
    if (shortRead)
        ++f.shortReads;
    const int32_t left = buf.samplesAvailable();
    if (left > 0) {
        ++f.dropped;
        int64_t sum = 0;
        for (int32_t i = 0; i < left && i < static_cast<int32_t>(buf.buf.size()); ++i)
            sum += buf.buf[static_cast<size_t>(i)];
        const int64_t level = (sum < 0 ? -sum : sum) >> 14;
        if (level >= 16) {
            ++f.edgeEnergy;
            f.levelLost += level;
            f.worst = std::max<int>(f.worst, static_cast<int>(std::min<int64_t>(level, INT32_MAX)));
        }
    }
    if (f.frames % 250 == 0)
        std::fprintf(
            stderr,
            "[sndframe] %ld frames: short reads %ld, frames with samples dropped %ld, of those holding "
            "edge energy %ld (level lost: sum %lld, worst %d); host pulls with the queue empty: %ld "
            "samples\n",
            f.frames, f.shortReads, f.dropped, f.edgeEnergy, f.levelLost, f.worst, f.emptyPulls);
}

// Stop times, bounce threshold, highest profile, then per profile: frame count, five offsets
// (32-bit floats) and five durations in settle ticks.
constexpr int32_t floatBits(float f)
{
    return std::bit_cast<int32_t>(f);
}
constexpr std::array<int32_t, 27> kSettleTable = {
    75000, 75000, 75000, 7, 2, 3, floatBits(0.15f), floatBits(-0.2f),  floatBits(0.0f), 0, 0,
    20,    16,    0,     0, 0, 3, floatBits(0.2f),  floatBits(-0.25f), floatBits(0.0f), 0, 0,
    20,    16,    0,     0, 0,
};

constexpr int32_t kSoundTick = 17200;

} // namespace

bool MPU4_20::OkiPort::phrasePresent(int32_t phrase)
{
    if (!m || phrase < 0 || phrase >= Z20SoundManager::kSlots)
        return false;
    const auto& s = m->samples[static_cast<size_t>(phrase)];
    return s.loaded && !s.data.empty();
}

bool MPU4_20::OkiPort::channelBusy(int32_t channel)
{
    if (!m || channel < 0 || channel > 7)
        return false;
    const Z20SoundManager::Voice* v = m->slot[static_cast<size_t>(channel)];
    return v && v->state == 3 && v->ch == channel;
}

void MPU4_20::OkiPort::play(int32_t channel, int32_t phrase, int32_t rate, int32_t levelCode)
{
    if (m)
        m->playPhrase(phrase, channel, 0, static_cast<uint32_t>(rate), levelCode);
}

MPU4_20::MPU4_20() : memory(kMemorySize, 0)
{
    for (Z20Pia6821* p : {&ic3, &ic4, &ic5, &ic6, &ic7, &ic8, &pia9}) {
        p->ca2in = 1;
        p->cb2in = 1;
    }
    ptm.reset(kClock);
    ptm2.reset(kClock);
    ay.vol = Z20Ay8913::kVolume;
    ay.scale = 65536;
    ay.reset(1);
    dataPort.bitTime = 1420;
    oki.reset();
    for (int i = 0; i < 2; ++i) {
        Z20Mpu5Hopper& h = hopper[static_cast<size_t>(i)];
        h.index = i;
        h.cfgOn = 20;
        h.cfgGap = 120;
        h.cfgStart = 120;
        h.cfgBlock = 5;
    }
    acia.tdrEmpty = 1;
    acia.sr = 0x02;
}

void MPU4_20::wire(uint32_t* totalCycles)
{
    sys = totalCycles;
    const std::array<Z20Pia6821*, 7> pias = {&ic3, &ic4, &ic5, &ic6, &ic7, &ic8, &pia9};
    for (size_t i = 0; i < pias.size(); ++i) {
        pias[i]->irqWord = &piaIrq;
        pias[i]->id = static_cast<uint8_t>(3 + i);
    }
    ic6.setCb1(1);
    // System PTM: each timer's output clocks the next, the third clocks the first.
    ptm.t[0].clockLink = 1;
    ptm.t[1].clockLink = 2;
    ptm.t[2].clockLink = 0;
    // Sound PTM: timer 1 clocks timer 2, timer 3 gates timer 1.
    ptm2.t[0].clockLink = 1;
    ptm2.t[2].gateLink = 0;
    dataPort.bitTime = 1433;
    for (Z20Mpu5Hopper& h : hopper)
        h.seed = &seed;
    reels.animTable = kSettleTable.data();
    reels.animTableLen = static_cast<int32_t>(kSettleTable.size());
    reels.hasAnimTable = 1;
    datapak.timeout = 43000;
    fx.attach(&sm);
    for (Z20Mpu5Hopper& h : hopper) {
        h.enabled = [this] { return fx.groupActive(Z20CabinetEffects::kCoinsNotes); };
        h.event = [this](int kind, int index) {
            if (kind == 0)
                sm.playEffect(index == 0 ? 22 : 35, 40 + index);
            else if (kind == 1)
                sm.playSample(index == 0 ? 21 : 34, {});
            else
                sm.stopEffectSlot(40 + index);
        };
    }
    if (fxLog.on()) {
        sm.logHook = [this](const char* kind, int index, const std::string& detail) {
            const std::string k = kind ? kind : "";
            const char* name = "";
            if (k == "effect" && index >= 0 && index < kFxEventCount)
                name = kFxEventTable[static_cast<size_t>(index)].name;
            else if (k.rfind("wav", 0) == 0 && index >= 0 && index < kFxSampleCount)
                name = kFxSampleTable[static_cast<size_t>(index)].name;
            std::fprintf(stderr, "[FX] t=%9.4f %-10s %2d %-18s %s\n", static_cast<double>(cycles64) / kClock,
                         k.c_str(), index, name, detail.c_str());
        };
    }
    okiPort.m = &sm;
    oki.bankMap = sm.map.data();
    sm.stopHook = [this](int channel) { oki.voiceEnded(channel); };
    datapak.replyCallback = [this](uint8_t byte) {
        if (protocol == 1)
            dataPort.send(byte);
    };
    datapak.handler = [this](int length, const uint8_t* message, uint8_t* reply) {
        return datapakCommand(length, message, reply);
    };
}

void MPU4_20::wire(TSystem* driver)
{
    wire(driver ? &driver->Total_cycles : nullptr);
}

void MPU4_20::attachInputs(uint8_t* switchMatrix, const uint8_t* dipBytes)
{
    switches = switchMatrix ? switchMatrix : ownInputs.switches.data();
    dips = dipBytes ? dipBytes : ownInputs.dips.data();
    if (coinMech)
        coinMech->matrix = switches;
}

void MPU4_20::attachCoinMech(Z20CoinMech* mech)
{
    coinMech = mech;
    if (!mech)
        return;
    // Switch byte 5; 100 ticks raised then 20 released, 150 ticks of rest after a coin.
    mech->configure(5, 100, 20, 150);
    mech->period = 1720;
    mech->matrix = switches;
    mech->matrixSize = 32;
}

bool MPU4_20::insertCoin(int coin)
{
    if (!coinMech || coin < 0 || coin >= static_cast<int>(kMpu4CoinPatterns.size()))
        return false;
    return coinMech->insertCoin(kMpu4CoinPatterns[static_cast<size_t>(coin)], coin);
}

uint32_t MPU4_20::romMask(uint32_t size)
{
    if (size < 0x10000)
        return 0xFFFF;
    // A size that is not a multiple of 64 KiB masks as the next multiple up, so that no banked
    // address wraps into the RAM at the bottom of the image.
    const uint64_t rounded = (uint64_t{size} + 0xFFFFu) & ~uint64_t{0xFFFF};
    return static_cast<uint32_t>(rounded - 1);
}

uint32_t MPU4_20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    uint64_t sum = 0;
    for (const auto& im : images)
        sum += im.size();
    uint32_t pos = sum < 0x10000 ? static_cast<uint32_t>(0x10000 - sum) : 0;
    uint32_t total = 0;
    for (auto it = images.rbegin(); it != images.rend() && pos < kRomLimit; ++it) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(it->size(), kRomLimit - pos));
        std::copy_n(it->begin(), n, memory.begin() + pos);
        pos += n;
        total += n;
    }
    romSize = total;
    return total;
}

void MPU4_20::resetPia(Z20Pia6821& p)
{
    p.cra = p.crb = p.ora = p.orb = p.ina = p.inb = 0;
    p.chgA = p.chgB = p.ddra = p.ddrb = 0;
    p.ca1 = p.ca2 = p.cb1 = p.cb2 = 0;
    p.ca2Chg = p.cb2Chg = p.rdStrobe = p.wrStrobe = 0;
    p.irqFlags = p.irqA = p.irqB = 0;
    p.ca2in = p.cb2in = 1;
    piaIrq &= ~(3u << (2 * p.id));
}

void MPU4_20::reset()
{
    // What is not set here keeps counting from where the owed cycles leave it.
    endQuiet();
    piaIrq = 0;
    addrMask = romMask(romSize);
    if (pageCfg == 0) {
        page = 0;
        last850 = 0;
    } else if (pageCfg == 1 || pageCfg == 2) {
        page = 1;
    }
    mc6809::reset();
    irqCarry = 0;
    ptm.reset(kClock);
    ptm2.reset(kClock);
    for (Z20Pia6821* p : {&ic3, &ic4, &ic5, &ic6, &ic7, &ic8, &pia9})
        resetPia(*p);
    ic6.setCb1(1);
    pia9.ca2 = 1;
    ic4.ca1 = 0;

    meterBank.active = 0;
    meterBank.last = meterBank.rising = meterBank.falling = 0;
    meterBank.ticks.fill(0);
    meterBank.pulsing = meterBank.done = 0;

    alpha.cursor = 15;
    alpha.digits = 16;
    alpha.shift = 0;
    alpha.bits = 0;
    alpha.lastClk = 0;
    alpha.chars.fill(0);
    alpha.brightness = 0;
    alpha.commit(false);
    collector = Z20SerialCollector{};
    collector.line = 1;

    duart.reset(1);
    strobe.bits = 0;
    strobe.enable = 0;
    strobe.countdown = 0;
    strobe.f8 = 0;
    strobe.timeout = 12865;

    dataPort.rxLine = 1;
    dataPort.rxState = 0;
    dataPort.rxBits = 0;
    dataPort.txLine = 1;
    dataPort.txState = 10;
    dataPort.rxTimer = dataPort.txTimer = 0;

    for (Z20Mpu5Hopper& h : hopper)
        h.reset();
    oki.reset();
    f3284 = 16000;

    if (acia.inReset)
        acia.rts = 1;
    acia.sr = static_cast<uint8_t>((acia.sr & 0x71) | 0x02);
    acia.tdr = acia.rdr = 0;
    acia.dcdLatch = acia.statusRead = acia.rxFull = 0;
    acia.txBits = 0;
    acia.tickAcc = 0;
    acia.tdrEmpty = 1;
    acia.inReset = 1;

    ym.reset();
    ay.reset(1);

    tbLastX = tbLastY = 0;
    tbSpeed = 0;
    tbLatchX = tbLatchY = 0;
    tbRecentre = 1;
    plasmaShift = plasmaCount = plasmaResetSent = 0;

    fiftyHz = curSense = 0;
    ic7Last = 0;
    t50 = toneLast = prizeTimer = ymAcc = 0;
    crystalPend = 0;
    lampTimer = tMeter = tHopper = 0;
    volStep = 0;
    hop11Timer = 0;
    aux2Shift = aux2In = aux2Last = 0;

    lamps.reset(true);
    led.reset(true);
    syncSeg7();
    if (meterOut)
        *meterOut = static_cast<uint8_t>(meterBank.last);
}

int32_t MPU4_20::execute()
{
    return executeOn(*this);
}

// Every access of the processor is reported to the process-wide bus watch after it is decoded.
// Reads of the plain pages bypass this while no one watches reads (selectReadPages).
uint8_t MPU4_20::read(uint16_t address)
{
    const uint8_t v = readMemory(address);
    vorn::busWatchRead(0, 1, address, v, pc);
    return v;
}

void MPU4_20::write(uint16_t address, uint8_t value)
{
    // RAM, most of what the processor writes, without the rest of the decode.
    if (address < kRamSize) {
        memory[address] = value;
        vorn::busWatchWrite(0, 1, address, value, pc);
        return;
    }
    writeMemory(address, value);
    // A write to a paging latch moves the ROM bank under the read pages: the rest of the
    // instruction already reads the new bank.
    if (static_cast<int32_t>(page) != mappedPage && readPages) [[unlikely]]
        mapReadPages();
    vorn::busWatchWrite(0, 1, address, value, pc);
}

void MPU4_20::mapReadPages()
{
    mappedMemory = memory.data();
    mappedExt = ext;
    mappedMask = addrMask;
    mappedVideoMode = videoMode;
    mappedPage = page;
    readPageTable.fill(nullptr);
    const uint64_t size = memory.size();
    for (uint32_t n = 0; n < 0x100; ++n) {
        const uint32_t at = n << 8;
        uint32_t offset = at;
        if (at >= kRamSize) {
            // As readMemory decodes: an expansion sees everything above RAM, and the I/O block
            // has side effects.
            if (ext || at < 0x1000)
                continue;
            if (videoMode == 1 && at >= 0x4000 && at < 0xC000)
                offset = kVram + at - 0x4000u;
            else
                // The mask keeps at least the low 16 bits, so a page stays in one piece.
                offset = ((uint32_t{page} << 16) + at) & addrMask;
        }
        if (uint64_t{offset} + 0x100 <= size)
            readPageTable[n] = memory.data() + offset;
    }
}

void MPU4_20::selectReadPages()
{
    // The bank, the video mode and an expansion can change between any two steps (a state load,
    // the debugger, the driver's set-up); step looks at the ROM mask and the memory block.
    selectMc6809ReadPages(
        *this, 0, readPageTable,
        [this] {
            return mappedPage != static_cast<int32_t>(page) || mappedExt != ext ||
                   mappedVideoMode != videoMode;
        },
        [this] { mapReadPages(); });
}

uint8_t MPU4_20::readMemory(uint16_t address)
{
    if (address < kRamSize)
        return memory[address];
    if (ext) {
        const int32_t v = ext->read(address);
        if (v >= 0)
            return static_cast<uint8_t>(v);
    }
    if (videoMode == 1 && address >= 0x4000 && address < 0xC000)
        return memory[kVram + address - 0x4000u];
    if (address >= 0x1000)
        return memory[((uint32_t{page} << 16) + address) & addrMask];
    return readIo(address);
}

void MPU4_20::writeMemory(uint16_t address, uint8_t value)
{
    if (address < kRamSize) {
        memory[address] = value;
        return;
    }
    if (ext && ext->write(address, value))
        return;
    if (videoMode == 1 && address >= 0x4000 && address < 0xC000) {
        memory[kVram + address - 0x4000u] = value;
        return;
    }
    if (address >= 0x1000) {
        ++unmappedWrites;
        return;
    }
    writeIo(address, value);
}

uint8_t MPU4_20::peek(uint16_t address, uint8_t bank)
{
    if (address < kRamSize)
        return memory[address];
    if (ext) {
        const int32_t v = ext->peek(address);
        if (v >= 0)
            return static_cast<uint8_t>(v);
    }
    if (videoMode == 1 && address >= 0x4000 && address < 0xC000)
        return memory[kVram + address - 0x4000u];
    if (address < 0x1000)
        return 0;
    return memory[((uint32_t{bank} << 16) + address) & addrMask];
}

void MPU4_20::poke(uint16_t address, uint8_t value)
{
    if (ext && address >= 0x1000 && ext->peek(address) >= 0 && ext->write(address, value))
        return;
    if (address < 0x1000) {
        if (address < kRamSize)
            memory[address] = value;
        return;
    }
    const uint32_t index = (uint32_t{page} << 16) + address;
    if (index < kMemorySize)
        memory[index] = value;
}

void MPU4_20::syncSeg7()
{
    if (!seg7)
        return;
    for (int i = 0; i < 40; ++i)
        seg7[i] = static_cast<uint8_t>(led.segs[static_cast<size_t>(i)]);
}

// The board's effects play on its own sound manager (fx is attached to sm at construction).
void MPU4_20::tickMeters()
{
    meterBank.tickWithSounds(fx);
}

uint8_t MPU4_20::driveMeters(uint16_t lines)
{
    return meterBank.writeWithSounds(lines, fx) ? 1 : 0;
}

void MPU4_20::prizeStep()
{
    uint8_t* sw = switches;
    const bool type7 = hopperType == 7;
    uint8_t& busyByte = type7 ? sw[2] : sw[4];
    const uint8_t busy = type7 ? 0x01 : 0x40;
    const uint8_t ready = type7 ? 0x02 : 0x80;
    switch (prizeSeq) {
    case 0:
        busyByte |= busy;
        prizeTimer = 344000;
        break;
    case 1:
        busyByte &= static_cast<uint8_t>(~busy);
        prizeTimer = 1032000;
        break;
    case 2:
        sw[1] |= prize;
        prizeTimer = 344000;
        break;
    case 3:
        sw[1] &= static_cast<uint8_t>(~prize);
        prizeTimer = 1032000;
        break;
    case 4:
        busyByte |= ready;
        prizeTimer = 344000;
        break;
    case 5:
        busyByte &= static_cast<uint8_t>(~ready);
        prizeTimer = 0;
        break;
    default: prizeTimer = 0; break;
    }
}

void MPU4_20::okiBusyPoll()
{
    bool e0 = false, e1 = false;
    if (oki.busyPoll(e0, e1)) {
        setSoundPiaLines();
        if (e0)
            oki.voiceEnded(0);
        if (e1)
            oki.voiceEnded(1);
    }
    setSoundPiaLines();
}

void MPU4_20::setSoundPiaLines()
{
    pia9.setCa1(oki.notBusy);
    pia9.setCb1(oki.nar);
}

int32_t MPU4_20::step()
{
    // Inside a quiet stretch none of the periodic work below is due, and the ROM mask and the
    // memory block, which only a reset or a new block changes, stay as the pages were mapped.
    if (quietCycles_ <= 0) {
        if (periodicDue())
            pollPeriodic();
        if (mappedMemory != memory.data() || mappedMask != addrMask) [[unlikely]]
            mapReadPages();
    }
    selectReadPages();

    const int32_t cycles = irqCarry + execute();
    irqCarry = 0;
    if (owedCycles_ + cycles < quietCycles_ && !quietBroken(cycles)) {
        oweQuiet(cycles);
        return cycles;
    }
    return stepOutsideStretch(cycles);
}

int32_t MPU4_20::stepOutsideStretch(int32_t cycles)
{
    if (planDue_) {
        // A full step or an I/O access left the plan to the end of this instruction: the devices
        // stand as the full step left them, or as the access left them, and planQuiet refuses
        // whatever the full step would still have to settle.
        planDue_ = false;
        planQuiet();
        if (cycles < quietCycles_ && !quietBroken(cycles)) {
            oweQuiet(cycles);
            return cycles;
        }
    }
    settleQuiet();
    quietCycles_ = 0;
    stepDevices(cycles);
    planDue_ = true;
    return cycles;
}

void MPU4_20::oweQuiet(int32_t cycles)
{
    // Owed, and counted all at once when the stretch ends or someone looks. The coin mechanism is
    // the machine's and the driver's total is the host's: both stay current.
    owedCycles_ += cycles;
    if (coinMech && coinMech->timer > 0) {
        coinMech->timer -= cycles;
        if (coinMech->timer <= 0 && coinMech->countdown > 0)
            coinMech->tick();
    }
    if (sys)
        *sys += static_cast<uint32_t>(cycles);
}

void MPU4_20::endQuiet()
{
    settleQuiet();
    quietCycles_ = 0;
    planDue_ = false;
}

void MPU4_20::endQuietForIo()
{
    settleQuiet();
    quietCycles_ = 0;
    planDue_ = true;
}

void MPU4_20::pollPeriodic()
{
    if (tOki <= 0) {
        tOki += kOkiPollPeriod;
        okiBusyPoll();
    }
    if (tMeter <= 0) {
        tMeter += kMeterTick;
        if (meterBank.pulsing)
            tickMeters();
    }
    if (tHopper >= kHopperTick) {
        tHopper -= kHopperTick;
        for (Z20Mpu5Hopper& h : hopper)
            if (h.counter != 0)
                h.tick();
    }
    if (tReel <= 0) {
        tReel += kReelTick;
        if (reels.active != 0)
            settleReels(fx.reelBounce);
    }
    if (t50 <= 0) {
        t50 += kMainsHalfPeriod;
        if (lvdType == 0) {
            fiftyHz ^= 4;
            ic4.setCa1(fiftyHz ? 1 : 0);
        }
    }
}

void MPU4_20::countPeriodic(int32_t cycles)
{
    tReel -= cycles;
    t50 -= cycles;
    tMeter -= cycles;
    tOki -= cycles;
    ymAcc += cycles;
    tHopper += cycles;
}

void MPU4_20::stepDevices(int32_t cycles)
{
    countPeriodic(cycles);

    if (alpha.recTimer > 0) {
        alpha.recTimer -= cycles;
        if (alpha.recTimer <= 0)
            alpha.commit(true);
    }
    if (prizeTimer > 0) {
        prizeTimer -= cycles;
        if (prizeTimer <= 0) {
            prizeStep();
            ++prizeSeq;
        }
    }

    const bool haveBuf = !sndBuf.buf.empty();
    if (ptmBulk(cycles)) {
        // No timer output can move within the instruction. A register write may have moved an
        // output; that shows at the instruction's first cycle.
        const uint8_t t2 = ptm.t[1].outSeen ? 1 : 0;
        if (t2 != ic3.ca1)
            ic3.setCa1(t2);
        if (ptm.t[2].outSeen != toneLast) {
            toneLast = ptm.t[2].outSeen;
            if (haveBuf)
                synth[0].update(sndFrameCycles, toneLast ? 0x4000 : 0);
        }
    } else {
        ptmPerCycle(cycles, haveBuf);
    }
    // The AY runs apart from the timers. An instruction in which no counter of the chip reaches
    // its period only moves the counters, unless a register write or a reset left the output to
    // be worked out again: then the first cycle is stepped, and the rest go in one stride when
    // they can.
    if (cycles > 0 && (ay.levelStale() || !ayBulk(cycles))) {
        if (ay.step() && haveBuf)
            synth[1].update(sndFrameCycles, ay.level);
        if (!ayBulk(cycles - 1)) {
            for (int32_t i = 1; i < cycles; ++i)
                if (ay.step() && haveBuf)
                    synth[1].update(sndFrameCycles + i, ay.level);
        }
    }

    if (soundType == 4) {
        int k = 0;
        while (ymAcc >= kYmSamplePeriod) {
            ymAcc -= kYmSamplePeriod;
            const int16_t prev = ym.out;
            const int s = ym.calcSamples();
            ym.out = static_cast<int16_t>(s);
            if (s != prev && haveBuf)
                synth[2].update(sndFrameCycles + kYmSamplePeriod * k, s);
            ++k;
        }
    }

    if (!(ptm2.t[0].cr & 0x01))
        ptm2.clock(cycles);

    if (datapak.timer != 0)
        datapak.tick(cycles);

    if (duart.s.flags != 0)
        duart.tick(cycles);

    if (strobe.countdown > 0) {
        strobe.countdown -= cycles;
        if (strobe.countdown <= 0)
            strobe.enable = 0;
    }
    if (lampTimer > 0)
        lampTimer -= cycles;
    if (ic7Timer > 0) {
        ic7Timer -= cycles;
        if (ic7Timer <= 0)
            applyIc7();
    }
    if (hop11Timer > 0) {
        hop11Timer -= cycles;
        if (hop11Timer <= 0) {
            hop11Timer = 0;
            sm.playEffect(17, 20);
        }
    }
    if (dataPort.rxTimer != 0 || dataPort.txTimer != 0) {
        const int32_t byte = dataPort.tick(cycles);
        if (byte >= 0)
            datapak.receiveByte(static_cast<uint8_t>(byte), static_cast<int32_t>(now));
    }
    if (protocol != 2 && ic4.cb1 != (dataPort.txLine != 0))
        ic4.setCb1(dataPort.txLine);

    okiNarTimer(cycles);

    if (videoMode == 1) {
        if (acia.sr & 0x80) {
            ctsFlag = 1;
            takeInterrupt(3);
        } else if (ctsFlag) {
            ctsFlag = 0;
            if (videoAcia) {
                Z20Acia6850& v = *videoAcia;
                v.cts = 0;
                if (v.tdrEmpty && v.txBits == 0)
                    v.sr |= 0x02;
                v.updateIrq();
            }
        }
    }

    if ((ptm.status & 0x80) || (ptm2.status & 0x80) || piaIrq != 0 || duart.interruptPending())
        takeInterrupt(videoMode ? 2 : 3);

    if (coinMech && coinMech->timer > 0) {
        coinMech->timer -= cycles;
        if (coinMech->timer <= 0 && coinMech->countdown > 0)
            coinMech->tick();
    }

    sndFrameCycles += cycles;
    sndTickLeft -= cycles;
    if (sndTickLeft <= 0) {
        const int32_t over = -sndTickLeft;
        sndTickLeft += kSoundTick;
        soundFrame();
        if (sndTicks == 0)
            sndFrameCycles = over;
    }

    now += static_cast<uint32_t>(cycles);
    cycles64 += static_cast<uint64_t>(cycles);
    reels.now = now;
    if (sys)
        *sys += static_cast<uint32_t>(cycles);
}

bool MPU4_20::quietBroken(int32_t cycles) const
{
    // Whatever the host, its sound mixing or a link may start between two steps without an I/O
    // access: a voice that ends hands the OKI its next phrase and moves its NAR line.
    // The video board's link raises the ACIA's interrupt, or ends its hold, from outside, and a
    // PIA request raised from outside is taken after the instruction as by a full step.
    // The NAR timer has not yet counted the owed cycles.
    return ay.levelStale() || piaIrq != 0 || duart.s.flags != 0 || datapak.timer != 0 ||
           dataPort.rxTimer != 0 || dataPort.txTimer != 0 || pia9.cb1 != (oki.nar != 0) ||
           (oki.narTimer > 0 && oki.narTimer - owedCycles_ <= cycles) ||
           (videoMode == 1 && ((acia.sr & 0x80) || ctsFlag));
}

void MPU4_20::planQuiet()
{
    quietCycles_ = 0;
    // Boards whose expansion sees every access, the plasma board's serial handshake, the YM2413's
    // sample clock, a running sound PTM or a pending interrupt keep the full step; the video
    // board's link breaks a stretch when it raises the ACIA's interrupt.
    if (ext || videoMode > 1 || soundType == 4 || !(ptm2.t[0].cr & 0x01) || quietBroken(0) ||
        (ptm.status & 0x80) || (ptm2.status & 0x80) || piaIrq != 0 || duart.interruptPending())
        return;
    // What a full step settles first, and only an I/O access can leave unsettled: the IC3 CA1
    // line and the tone behind the system timer's outputs, and IC4 CB1 behind the data line.
    if (ic3.ca1 != (ptm.t[1].outSeen ? 1 : 0) || ptm.t[2].outSeen != toneLast ||
        (protocol != 2 && ic4.cb1 != (dataPort.txLine != 0)))
        return;
    // Each bound is the first instruction length that would make the step do more than count.
    int64_t q = std::min({int64_t{tOki}, int64_t{tMeter}, int64_t{kHopperTick} - tHopper, int64_t{tReel},
                          int64_t{t50}, int64_t{sndTickLeft}});
    // The lamp timer does nothing when it runs out, but it stops there: a stretch that ran past
    // it would count it on.
    for (const int32_t armed :
         {alpha.recTimer, prizeTimer, strobe.countdown, lampTimer, ic7Timer, hop11Timer, oki.narTimer})
        if (armed > 0)
            q = std::min<int64_t>(q, armed);
    if (!(ptm.t[0].cr & 0x01)) {
        for (int i = 0; i < 3; ++i) {
            const Z20Ptm6840::Timer& tm = ptm.t[static_cast<size_t>(i)];
            if ((tm.cr & 0x0A) != 0x02)
                continue;
            if (i == 0)
                q = std::min<int64_t>(q, int64_t{ptm.sampleRate} - tm.sampleCnt);
            if (tm.gate && !(tm.cr & 0x20))
                continue;
            if ((tm.cr & 0x04) || (i == 2 && (tm.cr & 0x01)))
                return;
            q = std::min<int64_t>(q, int64_t{tm.counter & 0xFFFF} + 1);
        }
    }
    // The AY sets no bound: the stretch's cycles run it as single clocks would, its level changes
    // going to the sound at their own cycles (countQuiet).
    quietCycles_ = static_cast<int32_t>(std::clamp<int64_t>(q, 0, INT32_MAX));
}

void MPU4_20::payOwedCycles()
{
    const int32_t owed = owedCycles_;
    owedCycles_ = 0;
    quietCycles_ -= owed;
    countQuiet(owed);
}

void MPU4_20::countQuiet(int32_t cycles)
{
    // The full step's work for instructions in which nothing falls due: only counting.
    countPeriodic(cycles);
    if (alpha.recTimer > 0)
        alpha.recTimer -= cycles;
    if (prizeTimer > 0)
        prizeTimer -= cycles;
    if (strobe.countdown > 0)
        strobe.countdown -= cycles;
    if (lampTimer > 0)
        lampTimer -= cycles;
    if (ic7Timer > 0)
        ic7Timer -= cycles;
    if (hop11Timer > 0)
        hop11Timer -= cycles;
    if (oki.narTimer > 0)
        oki.narTimer -= cycles;
    if (!(ptm.t[0].cr & 0x01))
        ptmCount(cycles);
    // Mostly no AY counter reaches its period in a stretch, and the counters only move.
    if (!ayBulk(cycles)) {
        const bool haveBuf = !sndBuf.buf.empty();
        ay.runAsSteps(cycles, [this, haveBuf](int32_t k) {
            if (haveBuf)
                synth[1].update(sndFrameCycles + k, ay.level);
        });
    }
    sndFrameCycles += cycles;
    sndTickLeft -= cycles;
    now += static_cast<uint32_t>(cycles);
    cycles64 += static_cast<uint64_t>(cycles);
    reels.now = now;
}

bool MPU4_20::ptmBulk(int32_t cycles)
{
    if (ptm.t[0].cr & 0x01)
        return true; // all three held in reset
    for (int i = 0; i < 3; ++i) {
        const Z20Ptm6840::Timer& tm = ptm.t[static_cast<size_t>(i)];
        if ((tm.cr & 0x0A) != 0x02)
            continue; // externally clocked or comparing: nothing counts on the E clock
        if (i == 0 && tm.sampleCnt + cycles >= ptm.sampleRate)
            return false;
        if (tm.gate && !(tm.cr & 0x20))
            continue; // held by its gate
        if ((tm.cr & 0x04) || (i == 2 && (tm.cr & 0x01)) || (tm.counter & 0xFFFF) < cycles)
            return false;
    }
    ptmCount(cycles);
    return true;
}

void MPU4_20::ptmCount(int32_t cycles)
{
    for (int i = 0; i < 3; ++i) {
        Z20Ptm6840::Timer& tm = ptm.t[static_cast<size_t>(i)];
        if ((tm.cr & 0x0A) != 0x02)
            continue;
        if (i == 0)
            tm.sampleCnt += cycles;
        if (tm.gate && !(tm.cr & 0x20))
            continue;
        tm.counter = (tm.counter - cycles) & 0xFFFF;
    }
}

void MPU4_20::ptmPerCycle(int32_t cycles, bool haveBuf)
{
    for (int32_t i = 0; i < cycles; ++i) {
        ptm.clock(1);
        const uint8_t t2 = ptm.t[1].outSeen ? 1 : 0;
        if (t2 != ic3.ca1)
            ic3.setCa1(t2);
        const int32_t tone = ptm.t[2].outSeen;
        if (tone != toneLast) {
            toneLast = tone;
            if (haveBuf)
                synth[0].update(sndFrameCycles + i, tone ? 0x4000 : 0);
        }
    }
}

bool MPU4_20::ayBulk(int32_t n)
{
    const int64_t add = int64_t{8192} * n;
    if (ay.noiseCount + add >= ay.noisePeriod)
        return false;
    if (!ay.envHolding && ay.envCount + add >= ay.envPeriod)
        return false;
    for (const Z20Ay8913::Chan& c : ay.ch)
        if (c.counter + add >= c.period)
            return false;
    ay.noiseCount += static_cast<int32_t>(add);
    if (!ay.envHolding)
        ay.envCount += static_cast<int32_t>(add);
    for (Z20Ay8913::Chan& c : ay.ch)
        c.counter += static_cast<int32_t>(add);
    return true;
}

void MPU4_20::okiNarTimer(int32_t cycles)
{
    // Both calls would return at once: the timer is idle, the line already at its level.
    if (oki.narTimer > 0)
        oki.narTick(cycles);
    if (pia9.cb1 != (oki.nar != 0))
        pia9.setCb1(oki.nar);
}

void MPU4_20::setSampleRate(int32_t rate)
{
    if (rate <= 0)
        return;
    endQuiet();
    sndBuf.setClockedRate(rate, kClock);
    for (Z20BlipSynth& s : synth) {
        s.buf = &sndBuf;
        s.lastAmp = 0;
        s.setVolumeUnit(1.0 / 131072.0);
    }
    sndTickLeft = kSoundTick;
    sndTicks = 0;
    sndFrameCycles = 0;
    sndOut.assign(static_cast<size_t>(2 * (rate / 100)), 0);
    sndRead = 0;
    sndLast = 0;
    sndVoices.clear();
    sndVoices.reserve(static_cast<size_t>(2 * (rate / 100)));
}

void MPU4_20::soundFrame()
{
    const int32_t rate = sndBuf.sampleRate;
    const bool ready = !sndBuf.buf.empty() && rate > 0;
    const int32_t perTick = rate / 100;
    if (ready) {
        const size_t old = sndVoices.size();
        sndVoices.resize(old + static_cast<size_t>(perTick), 0.0f);
        sm.mixVoices(sndVoices.data() + old, perTick, rate);
    }
    if (++sndTicks != 2)
        return;
    if (!ready) {
        sndTicks = 0;
        sndFrameCycles = 0;
        return;
    }
    // End the frame: 34400 cycles of buffer time, with the fractional sample carried.
    const uint64_t num = uint64_t(uint32_t(rate)) * 34400u * 65536u + sndBuf.frac;
    sndBuf.offset += static_cast<uint32_t>(num / kClock);
    sndBuf.frac = static_cast<uint32_t>(num % kClock);

    const int32_t n = 2 * perTick;
    std::array<int16_t, 2 * 1920> frame{};
    const int32_t want = std::min<int32_t>(n, static_cast<int32_t>(frame.size()));
    const int32_t got = sndBuf.readSamples(frame.data(), want);
    const int16_t fill = got > 0 ? frame[static_cast<size_t>(got - 1)] : sndLastSynth;
    for (int32_t i = got; i < want; ++i)
        frame[static_cast<size_t>(i)] = fill;
    sndLastSynth = fill;
    if (frameLog.on())
        noteFrame(frameStats, got < n, sndBuf);
    if (sndBuf.samplesAvailable() > 0)
        sndBuf.removeSamples(sndBuf.samplesAvailable());

    const float g = static_cast<float>(sm.master * sm.level / 100) / 255.0f;
    for (int32_t i = 0; i < n; ++i) {
        float v = (i < want ? frame[static_cast<size_t>(i)] : fill) * g;
        if (static_cast<size_t>(i) < sndVoices.size())
            v += sndVoices[static_cast<size_t>(i)];
        v = std::clamp(v, -32768.0f, 32767.0f);
        sndOut.push_back(static_cast<int16_t>(v));
    }
    sndVoices.clear();
    const uint64_t limit = 3u * static_cast<uint64_t>(n);
    if (sndOut.size() - sndRead > limit)
        sndRead = sndOut.size() - limit;
    if (sndRead > 64u * static_cast<uint64_t>(n)) {
        sndOut.erase(sndOut.begin(), sndOut.begin() + static_cast<std::ptrdiff_t>(sndRead));
        sndRead = 0;
    }
    sndTicks = 0;
    sndFrameCycles = 0;
}

void MPU4_20::pullSamples(int16_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (sndRead < sndOut.size())
            sndLast = sndOut[static_cast<size_t>(sndRead++)];
        else
            ++frameStats.emptyPulls;
        dest[i] = sndLast;
    }
}

void MPU4_20::mixSamples(float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (sndRead < sndOut.size())
            sndLast = sndOut[static_cast<size_t>(sndRead++)];
        else
            ++frameStats.emptyPulls;
        out[i] += sndLast;
    }
}

int32_t Z20DataPort::tick(int32_t cycles)
{
    if (txTimer != 0) {
        txTimer -= cycles;
        if (txTimer <= 0) {
            if (txState == 11) {
                txLine = 0;
                txState = 0;
                txTimer += bitTime;
            } else if (txState >= 0 && txState <= 7) {
                txLine = (txByte >> txState) & 1;
                ++txState;
                txTimer += bitTime;
            } else if (txState == 8) {
                // Odd parity: 1 when the byte holds an even number of ones.
                txLine = (__builtin_popcount(txByte) & 1) ? 0 : 1;
                txState = 9;
                txTimer += bitTime;
            } else if (txState == 9) {
                txLine = 1;
                txState = 10;
                txTimer += bitTime;
            } else {
                txLine = 1;
                txTimer = 0;
            }
        }
    }
    if (rxTimer != 0) {
        rxTimer -= cycles;
        if (rxTimer <= 0) {
            switch (rxState) {
            case 0:
                if (rxLine) {
                    rxTimer = 0;
                } else {
                    rxTimer = bitTime;
                    rxBits = rxStop = 0;
                    rxState = 1;
                    rxByte = 0;
                }
                break;
            case 1:
                rxByte = static_cast<uint8_t>((rxLine << 7) | (rxByte >> 1));
                if (++rxBits == 8)
                    rxState = parity ? 2 : 3;
                rxTimer += bitTime;
                break;
            case 2:
                parityRx = rxLine;
                rxState = 3;
                rxTimer += bitTime;
                break;
            default:
                rxState = 0;
                rxTimer = 0;
                return rxByte;
            }
        }
    }
    return -1;
}

bool Z20DataPort::send(uint8_t byte)
{
    if (txState != 10)
        return false;
    txByte = byte;
    txState = 11;
    txTimer = 2 * bitTime;
    return true;
}

void MPU4_20::writePtm2(int reg, uint8_t value)
{
    ptm2.write(reg, value);
    if (reg == 3 || reg == 7) {
        const int32_t l1 = ptm2.t[0].latch & 0xFFFF;
        const int32_t l3 = ptm2.t[2].latch & 0xFFFF;
        int32_t r = okiSampleClock(l1, l3, kClock);
        if (r == 0 && l3 == 0 && l1 != 0xFFFF)
            r = (kClock / (2 * l1 + 2)) >> 3;
        oki.rate = r;
    }
    if (okiClockLog.on())
        std::fprintf(stderr, "[okiclk] ptm2 w%d=%02X lat1=%04X lat3=%04X rate=%d\n", reg, value,
                     ptm2.t[0].latch & 0xFFFF, ptm2.t[2].latch & 0xFFFF, oki.rate);
}

// Kept here so the I/O file needs no diagnostics of its own.
bool mpu4LogOn()
{
    return mpu4Log.on();
}
