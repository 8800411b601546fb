// The MPU4 board's I/O page: what each PIA senses just before the program reads it and what its
// outputs drive right after the program writes it, for every board configuration.
#include <cstdio>

#include "drivers/mpu4.h"

// Accesses are decoded by 16-byte page, and the configuration fields then choose which cabinet
// device a line belongs to. On the read side readIo has loadPiaInputs assemble the port pins from
// switches, optos and sound state before a PIA returns its register. On the write side writeIo
// stores the value first, then an after-write handler looks at the PIA's change flags, or at line
// levels saved beforehand, and moves reels, lamps, digits, hoppers, meters or sound. The handlers
// share the strobe column, the IC7 byte and several shift registers, so what one port write does
// often depends on earlier writes to other ports. Both directions first end the quiet stretch, so
// that `now` and the timers are current when they are used.
bool mpu4LogOn();

namespace {

// Pins set as inputs count as 0 here: ora 0xFF with ddra 0x0F gives 0x0F.
uint8_t outA(const Z20Pia6821& p)
{
    return static_cast<uint8_t>(p.ora & p.ddra);
}

uint8_t outB(const Z20Pia6821& p)
{
    return static_cast<uint8_t>(p.orb & p.ddrb);
}

// Reel-opto multiplexer: the reel each select value on IC4 PB4-PB6 puts on PB3.
constexpr uint8_t kMuxReel5[8] = {3, 1, 5, 6, 4, 2, 0, 7};
// The select value with its three bits reversed: 1 (001) picks reel 4 (100), 3 (011) picks reel 6
// (110).
constexpr uint8_t kMuxReel[8] = {0, 4, 2, 6, 1, 5, 3, 7};

} // namespace

// Low nibble to firstReel, high nibble to the reel after it: 0x95 with firstReel 2 gives pattern 5
// to reel 2 and 9 to reel 3. A first reel outside 0-8 moves nothing and returns 0.
int32_t MPU4_20::stepPair(uint8_t byte, int firstReel)
{
    if (firstReel < 0 || firstReel > 8)
        return 0;
    // Both results are taken before they are combined; calling step inside the || would skip the
    // second reel whenever the first returned true.
    const bool a = reels.step(firstReel, byte & 0x0F);
    const bool b = reels.step(firstReel + 1, byte >> 4);
    return (a || b) ? 1 : 0;
}

// Sets only the input pins of the PIA about to be read and leaves its registers alone. The pins
// are rebuilt on every read, so nothing has to be updated when a switch or an opto changes.
void MPU4_20::loadPiaInputs(int pageNo, uint16_t address)
{
    const uint8_t* sw = switches;
    const uint8_t* dip = dips;
    switch (pageNo) {
    case 0xB0: {
        const uint8_t dataLine = protocol == 2 ? ic5.ca2 : dataPort.txLine;
        // Reels that are not fitted read as 1. The four bits are then placed in reverse order on
        // PB6 down to PB3: optos 0x01 becomes 0x40, and 0x0A becomes 0x28.
        const uint32_t optos = (reels.optos | ~reels.fittedMask) & 0x0F;
        const uint8_t optoBits =
            static_cast<uint8_t>(((optos & 1) << 6) | ((optos & 2) << 4) | ((optos & 4) << 2) | (optos & 8));
        int sense = 0;
        // Lamp current is reported on PB1 only inside the strobe's enable window and with a
        // non-zero lamp port, so a program testing its lamps sees current just when it drives
        // some.
        if (strobe.enable && noSense == 0 && (ic3.ora != 0 || ic3.orb != 0))
            sense = 2;
        curSense = sense;
        ic4.inb = static_cast<uint8_t>((dataLine ? 0x80 : 0) | optoBits | fiftyHz | sense);
        break;
    }
    case 0xC0: {
        uint8_t a = 0;
        if (videoMode) {
            // CRA bit 2 selects the data register, so reads of the direction or control register
            // do not advance the trackball. The pins are sampled before the poll; this read
            // therefore returns the phases as they stood before it.
            if ((address & 3) == 0 && (ic5.cra & 0x04)) {
                a = trackballPins();
                pollTrackball();
            }
        } else {
            a = sw[4];
            if (auxInvert & 2)
                a = static_cast<uint8_t>(~a);
            // The two serial sound interfaces report the same channel on PA3 with opposite
            // polarity: extender type 6 reads 1 while it plays, sound type 8 reads 0.
            const bool ch0Playing = okiPort.channelBusy(0);
            if (extenderType == 6)
                a = static_cast<uint8_t>((a & ~0x08) | (ch0Playing ? 0x08 : 0));
            if (soundType == 8)
                a = static_cast<uint8_t>((a & ~0x08) | (ch0Playing ? 0 : 0x08));
        }
        if (extenderType == 2 && lampSense && strobe.enable)
            a |= 0x40;
        uint8_t b = sw[5];
        if (auxInvert & 1)
            b = static_cast<uint8_t>(~b);
        // Optos replace their switch bits after the aux inversion above, so auxInvert does not
        // affect them; their own polarity comes from the hopper's invert flag. Type 11 gives up
        // the whole of port B and returns just the top bit of its input shift register.
        switch (hopperType) {
        case 2: b = static_cast<uint8_t>((b & ~0x08) | (optoOf(hopper[0], 3) << 3)); break;
        case 4: a = static_cast<uint8_t>((a & ~0x04) | (optoOf(hopper[0], 2) << 2)); break;
        case 6:
            a = static_cast<uint8_t>((a & ~0x0C) | (optoOf(hopper[0], 3) << 3) | (optoOf(hopper[1], 2) << 2));
            break;
        case 8: a = static_cast<uint8_t>((a & ~0x08) | (optoOf(hopper[0], 3) << 3)); break;
        case 11: b = static_cast<uint8_t>(aux2In & 0x80); break;
        default: break;
        }
        ic5.ina = a;
        ic5.inb = b;
        (void)address;
        break;
    }
    case 0xD0: {
        uint8_t v = 0;
        // Registers 0-13 read back as stored. For the two ports, bits 6 and 7 of register 7 set
        // the direction: an output port returns what was written to it, an input port returns its
        // pins.
        if (ay.latch < 14) {
            v = ay.reg[ay.latch];
        } else if (ay.latch == 14) {
            v = (ay.reg[7] & 0x40) ? static_cast<uint8_t>(ay.reg[14]) : ay.portAIn;
        } else if (ay.latch == 15) {
            v = (ay.reg[7] & 0x80) ? static_cast<uint8_t>(ay.reg[15]) : ay.portBIn;
        }
        ic6.ina = v;
        break;
    }
    case 0xE0: ic7.inb = static_cast<uint8_t>(meterBank.active ? 0x80 : 0); break;
    case 0xF0: {
        uint8_t a = 0;
        // The strobe lines pick the input column. Bit 2 matters only when bit 1 is set: 0 and 4
        // read the same column, as do 1 and 5, but 2 and 3 read switches while 6 and 7 read DIP
        // bytes 0 and 1.
        switch (strobe.bits) {
        case 0:
        case 4:
            // DIP byte 4 shares this column with the switches, starting one bit higher on video
            // boards: a value of 1 lands on 0x20, or on 0x40 in video mode.
            a = static_cast<uint8_t>(sw[0] | (dip[4] << (videoMode ? 6 : 5)));
            if (hopperType == 13 && optoOf(hopper[0], 1))
                a |= 0x04;
            break;
        case 1:
        case 5: a = static_cast<uint8_t>(sw[1] | dip[5] | (noPcKey == 0 ? dip[3] << 4 : 0)); break;
        case 2: a = static_cast<uint8_t>(sw[2] ^ doorInvert); break;
        case 3: a = sw[3]; break;
        case 6: a = dip[0]; break;
        default: a = dip[1]; break;
        }
        ic8.ina = a;
        break;
    }
    case 0x88: pia9.inb = static_cast<uint8_t>((oki.nar ? 0x80 : 0) | (oki.notBusy ? 0x40 : 0)); break;
    default: break;
    }
}

uint8_t MPU4_20::readIo(uint16_t address)
{
    // A device read may clear a flag or start a timer, and reads counters: the quiet stretch
    // ends, counted up to this instruction. The step plans the next one from what the access
    // left, this instruction included.
    endQuietForIo();
    // Address bits 4-11 form the page and the low bits the register, so devices repeat within
    // their page: 0x0B06 is page 0xB0, IC4 register 2.
    const int pageNo = (address >> 4) & 0xFF;
    switch (pageNo) {
    case 0x80:
        if (videoMode != 1)
            break;
        return acia.read(address == 0x0800 ? 0 : 1);
    case 0x85: return last850;
    case 0x88:
        // These boards have a status bit here in place of the PIA: bit 3 is set when bit 0 of the
        // last 0x0881 write is on and slot 0 has no voice playing on channel 0. An empty slot
        // counts as not playing.
        if (scramble == 1 || scramble == 2) {
            const Z20SoundManager::Voice* v = sm.slot[0];
            const bool playing = v && v->state == 3 && v->ch == 0;
            return (snd881 & 1) && !playing ? 0x08 : 0x00;
        }
        loadPiaInputs(pageNo, address);
        return pia9.read(address & 3);
    case 0x8C: return ptm2.read(address & 7);
    case 0x8E:
        if (hopperType == 1 || hopperType == 3 || hopperType == 10 || hopperType == 5 || hopperType == 6 ||
            hopperType == 9) {
            uint8_t ip = static_cast<uint8_t>(optoOf(hopper[0], 4) << 4);
            if (hopperType == 5 || hopperType == 6 || hopperType == 9)
                ip |= static_cast<uint8_t>(optoOf(hopper[1], 5) << 5);
            // The DUART's input pins are made up from the hopper optos at the moment of the read.
            // Storing the same value as the previous state keeps the two equal, so the refresh
            // itself does not look like a pin change.
            duart.s.ipLast = ip;
            duart.s.ip = ip;
        } else {
            duart.s.ipLast = 0;
            duart.s.ip = 0;
        }
        return duart.readRegister(address & 15);
    case 0x90: return ptm.read(address & 7);
    case 0xA0: return ic3.read(address & 3);
    case 0xB0: loadPiaInputs(pageNo, address); return ic4.read(address & 3);
    case 0xC0:
        loadPiaInputs(pageNo, address);
        {
            // The PIA is read even when extender type 2 replaces the value below, because reading
            // a 6821 data register also clears its interrupt flags.
            const uint8_t v = ic5.read(address & 3);
            if (extenderType == 2 && (address & 3) == 0 && (ic5.cra & 0x04))
                return (lampSense && strobe.enable) ? 0x40 : 0x00;
            return v;
        }
    case 0xD0: loadPiaInputs(pageNo, address); return ic6.read(address & 3);
    case 0xE0: loadPiaInputs(pageNo, address); return ic7.read(address & 3);
    case 0xF0: loadPiaInputs(pageNo, address); return ic8.read(address & 3);
    default: break;
    }
    // Pages without a device end here, as does page 0x80 outside video mode 1.
    ++unmappedReads;
    return 0;
}

void MPU4_20::writeIo(uint16_t address, uint8_t value)
{
    endQuietForIo();
    const int pageNo = (address >> 4) & 0xFF;
    switch (pageNo) {
    case 0x80:
        if (videoMode != 1)
            break;
        acia.write(address & 1, value);
        if ((address & 1) == 0 && (value & 3) == 3 && mpu4LogOn())
            std::fprintf(stderr, "[MPU4] MPU4 ACIA reset @ %04x\n", static_cast<unsigned>(pc));
        if (videoAcia) {
            Z20Acia6850& v = *videoAcia;
            // This board's RTS line drives the video board's DCD input. Only the change from low
            // to high sets the latch and clears statusRead; the interrupt line is worked out again
            // after every write, once the new level is stored.
            const uint8_t level = acia.rts ? 4 : 0;
            if (level && !v.dcd) {
                v.dcdLatch = 4;
                v.statusRead = 0;
            }
            v.dcd = level;
            v.updateIrq();
        }
        return;
    case 0x85:
        // The bank number is built from two latches: this one supplies bits 0-1, and 0x0878
        // supplies bit 2. From page 4, writing 2 here gives 6, and writing 0 to 0x0878 then gives
        // 2. With bit 0 of pageCfg set neither write changes the page.
        if ((address == 0x0850 || address == 0x0858) && !(pageCfg & 1)) {
            last850 = value;
            page = static_cast<uint8_t>((page & 4) | (value & 3));
        }
        return;
    case 0x87:
        if (address == 0x0878 && !(pageCfg & 1))
            page = static_cast<uint8_t>((page & 3) | ((value & 1) << 2));
        return;
    case 0x88:
        switch (soundType) {
        case 4:
            if (address & 1)
                ym.writeReg(ymAddr, value);
            else
                ymAddr = value;
            return;
        case 5:
            if (address == 0x0880) {
                // Bits 5-6 choose a 256-entry row of the sample map, limited by the bank mask, and
                // the low five bits the entry: 0x45 selects row 2, entry 5, index 517 when the
                // mask allows row 2. The sample is only armed here; the 0x0881 write starts it.
                const int row = ((value >> 5) & 3) & sm.bankMaskByte;
                sndSample = sm.map[static_cast<size_t>(row * 256 + (value & 0x1F))];
                crystalPend = 1;
            } else if (address == 0x0881) {
                // With bit 3 high, a rising bit 0 plays the armed sample once, and another
                // selection is needed before the next one. With bit 3 low, phrase 0 is requested.
                // snd881 must be stored last, since the edge is found against its old value.
                if (value & 0x08) {
                    if (crystalPend && !(snd881 & 1) && (value & 1)) {
                        sm.playPhrase(sndSample, 0, 0, 0, 0);
                        crystalPend = 0;
                    }
                } else {
                    sm.playPhrase(0, 0, 0, 0, 0);
                }
                snd881 = value;
            } else if (mpu4LogOn()) {
                std::fprintf(stderr, "[MPU4] Crystal Sound write %02x(%04x) @ %04x\n", value, address,
                             static_cast<unsigned>((uint32_t{page} << 16) + pc));
            }
            return;
        case 6:
        case 7: return;
        default:
            if (address <= 0x0883) {
                const uint8_t oldCa2 = pia9.ca2;
                pia9.write(address & 3, value);
                afterSoundPiaWrite(oldCa2);
            } else if (mpu4LogOn()) {
                std::fprintf(stderr, "[MPU4] Write ?? %04x @ %05x\n", address,
                             static_cast<unsigned>((uint32_t{page} << 16) + pc));
            }
            return;
        }
    case 0x8C: writePtm2(address & 7, value); return;
    case 0x8E: {
        const uint8_t oldOp = duart.s.opr;
        duart.writeRegister(address & 15, value);
        // One DUART output sets the opto polarity of both hoppers. It is looked at only when
        // output register bit 3 has changed, so other DUART writes leave the polarity as it was.
        if ((hopperType == 1 || hopperType == 3 || hopperType == 6) && ((oldOp ^ duart.s.opr) & 0x08)) {
            const uint8_t inv = (duart.s.op & 0x08) ? 0 : 1;
            hopper[0].invert = hopper[1].invert = inv;
        }
        return;
    }
    case 0x90: ptm.write(address & 7, value); return;
    case 0xA0:
        ic3.write(address & 3, value);
        afterIc3Write();
        return;
    case 0xB0:
        ic4.write(address & 3, value);
        afterIc4Write();
        return;
    case 0xC0:
        ic5.write(address & 3, value);
        afterIc5Write();
        return;
    case 0xD0: {
        // Both lines belong to the AY bus, so their levels are saved before the write for
        // afterIc6Write to detect a change.
        const uint8_t ca2 = ic6.ca2, cb2 = ic6.cb2;
        ic6.write(address & 3, value);
        afterIc6Write(ca2, cb2);
        return;
    }
    case 0xE0:
        ic7.write(address & 3, value);
        afterIc7Write();
        return;
    case 0xF0: {
        const uint8_t cb2 = ic8.cb2;
        ic8.write(address & 3, value);
        afterIc8Write(cb2);
        return;
    }
    default: break;
    }
    ++unmappedWrites;
}

// Notes when the present column was selected and how long the previous selection lasted, for the
// lamp blocks and, with extender type 3, the LED groups. The unsigned difference stays right when
// `now` wraps.
void MPU4_20::strobeTiming()
{
    const uint32_t t = now;
    const int s = strobe.bits;
    auto mark = [&](uint32_t& last, uint32_t& period, std::array<uint32_t, 16>& times) {
        // Several strobe lines may change in quick succession, and a change within 100 cycles of
        // the previous one is not timed. `last` still moves: after a timed change at 1000, changes
        // at 1050 and 1090 are ignored, and one at 1200 records a period of 110.
        if (t - last > 100) {
            period = t - last;
            times[static_cast<size_t>(s)] = t;
        }
        last = t;
    };
    for (int b = 0; b < 4; ++b) {
        // Extender types 1 and 5 choose the column of block 2 with their own port bits (see
        // afterIc5Write), so the board strobe does not time it.
        if (b == 2 && (extenderType == 1 || extenderType == 5))
            continue;
        Z20Lamps::Block8& k = lamps.b8[static_cast<size_t>(b)];
        mark(k.last, k.period, k.strobeTime);
    }
    if (extenderType == 3) {
        for (int g = 0; g < 2; ++g) {
            Z20Led::Group& k = led.group[static_cast<size_t>(g)];
            mark(k.last, k.period, k.strobeTime);
        }
    }
}

void MPU4_20::strobeChanged(int bit, int level, bool rising)
{
    strobe.bits = static_cast<uint8_t>((strobe.bits & ~(1 << bit)) | ((level ? 1 : 0) << bit));
    if (rising) {
        strobe.countdown = strobe.timeout;
        strobe.enable = 1;
    }
    strobe.f8 = 0;
    strobeTiming();
}

// A clock edge on the display's serial line; the brightness it sets is recorded for the host.
void MPU4_20::alphaClock(int level)
{
    // IC3 CA2 is the data bit. The recorded brightness moves only when a clock edge changes it, so
    // it stays at -1 until the first change.
    const uint8_t before = alpha.brightness;
    alpha.clockBit(level, ic3.ca2, static_cast<int32_t>(now));
    if (alpha.brightness != before)
        alphaRecBright = alpha.brightness;
}

void MPU4_20::afterIc3Write()
{
    // Lamps outside the strobe's enable window read as off.
    if (ic3.oraWr) {
        lamps.writeStrobe8(0, strobe.bits, outA(ic3), now, strobe.enable);
        if (strobe.enable && outA(ic3) != 0)
            lampTimer = 1000;
    } else if (ic3.orbWr) {
        lamps.writeStrobe8(1, strobe.bits, outB(ic3), now, strobe.enable);
        if (strobe.enable && outB(ic3) != 0)
            lampTimer = 1000;
    }
    // The display needs a clock and an enable, taken from CB2 of IC8 and IC3. alphaSwap exchanges
    // the two roles, and afterIc8Write must make the same choice with the lines reversed.
    if (!plasma && ic3.cb2Chg) {
        if (alphaSwap)
            alphaClock(ic3.cb2);
        else
            alpha.setEnable(ic3.cb2, ic8.cb2);
    }
    // With CRA bit 5 clear, CA2 is an input, which counts as a reset of the plasma board. As this
    // runs after every IC3 write, the flag keeps it to one reset until CRA bits 4 and 5 are both
    // set again.
    if (!(ic3.cra & 0x20)) {
        if (plasma && !plasmaResetSent) {
            if (plasmaReset)
                plasmaReset();
            if (mpu4LogOn())
                std::fprintf(stderr, "[MPU4] Plasma Reset @ %05x\n",
                             static_cast<unsigned>((uint32_t{page} << 16) + pc));
            plasmaResetSent = 1;
        }
    } else if ((ic3.cra & 0x30) == 0x30) {
        plasmaResetSent = 0;
    }
}

void MPU4_20::afterIc4Write()
{
    if (ic4.ca2Chg)
        strobeChanged(1, ic4.ca2, false);
    if (ic4.cb2Chg)
        ic4Cb2 = ic4.cb2;
    // Extender type 3 is left out because its digits are written from afterIc5Write, when its
    // latch bit flips.
    if (ic4.oraWr && extenderType != 3 && (ledType == 0 || ledType == 5)) {
        if (led.strobeGroup(0, strobe.bits, outA(ic4), now, strobe.enable != 0))
            syncSeg7();
    }
    if (ic4.orbWr && reelType != 0) {
        const int m = (outB(ic4) >> 4) & 7;
        muxReel = reelType == 5 ? kMuxReel5[m] : kMuxReel[m];
        // The tables go up to 7, so the number is checked before it indexes the reels. Select 1
        // (PB4 alone) means reel 1 on reel type 5 and reel 4 on the others.
        if (muxReel < Z20Reels::kReels) {
            // The selected reel's opto appears as opto bit 3.
            reels.updateOpto(reels.r[muxReel], 3);
        }
    }
}

// A byte is taken only when bit 7 differs from the last one taken; bit 7 also names the lamp
// block. From latch 0, 0x85 puts 0x05 in block 2 and returns true, and a second 0x85 returns
// false. With `record` false the latch still flips but no lamp is written.
bool MPU4_20::extenderLatch(uint8_t byte, bool record)
{
    // Cleared even when the byte is not taken, so a repeated write reads back as no lamp current
    // on PA6.
    lampSense = 0;
    if ((byte & 0x80) == ext2Latch)
        return false;
    if (byte & 0x3F)
        lampSense = 1;
    if (record)
        lamps.writeStrobe8((byte & 0x80) ? 2 : 3, strobe.bits, byte & 0x3F, now, strobe.enable);
    ext2Latch = byte & 0x80;
    return true;
}

// Work that follows an edge is done under the change flags, work that follows any write under
// oraWr and orbWr: strobed digits and lamps must be refreshed even when the same value is written
// in a new column.
void MPU4_20::afterIc5Write()
{
    const uint8_t pa = outA(ic5);
    const uint8_t pb = outB(ic5);
    if (ic5.chgA) {
        if (hopperType == 2)
            hopper[0].invert = (pa >> 4) & 1;
        if (reelType == 5)
            stepPair(pa, 1);
        else if (reelType == 6)
            stepPair(pa, 4);
        if (extenderType == 6) {
            // Serial OKI interface: PA1 clocks PA0 in, PA2 rising plays the collected byte.
            const int clock = (pa & 2) ? 0 : 1;
            // collector.line holds PA1 inverted, so a change to 0 is a rising edge. Bits arrive
            // highest first: 1,0,1,0,0,0,1,1 makes 0xA3.
            if (clock != collector.line) {
                collector.line = clock;
                if (clock == 0) {
                    collector.shift = static_cast<uint8_t>((collector.shift << 1) | (pa & 1));
                    if (++collector.count == 8) {
                        collector.count = 0;
                        collector.byte = collector.shift;
                        collector.ready = 0;
                    }
                }
            }
            if ((ic5.chgA & 0x04) && (pa & 0x04)) {
                const uint8_t t = collector.byte;
                // Bit 5 selects the second 256-entry row: 0xA3 gives 3 + 256 = 259. Its top bits
                // are 10, which plays it; with bit 7 clear phrase 0 is requested, and with both
                // top bits set nothing is played.
                sndSample = sm.map[static_cast<size_t>((t & 0x1F) + (t & 0x20) * 8)];
                if ((t & 0xC0) == 0x80)
                    sm.playPhrase(sndSample, 0, 0, 0, 0);
                else if (!(t & 0x80))
                    sm.playPhrase(0, 0, 0, 0, 0);
            }
        } else if (soundType == 8 && (ic5.chgA & 0x01) && (pa & 0x01)) {
            if (!(pa & 0x04)) {
                snd8Shift = static_cast<int32_t>((uint32_t((pa >> 1) & 1) << 30) |
                                                 (static_cast<uint32_t>(snd8Shift) >> 1));
            } else {
                // Bits enter at bit 30 and move down, so after eleven clocks the first one is at
                // bit 20 and becomes bit 0 here. A word of 0x145 gives index 5 + 256 = 261 and
                // plays, since bit 8 is set and the bits above it are clear.
                const uint32_t o = static_cast<uint32_t>(snd8Shift) >> 20;
                snd8Shift = static_cast<int32_t>(o);
                sndSample = sm.map[static_cast<size_t>(((o & 0x3F) + (o & 0x40) * 4) & 0x7FF)];
                if (o & 0x100) {
                    if ((o & 0xE00) == 0)
                        sm.playPhrase(sndSample, 0, 0, 0, 0);
                } else {
                    sm.playPhrase(0, 0, 0, 0, 0);
                }
            }
        }
    }
    if (ic5.oraWr) {
        switch (extenderType) {
        case 0:
            if (ledType == 2) {
                if (led.recordLatch(pa & 0x1F, static_cast<uint8_t>(~outA(ic4)), now, strobe.bits))
                    syncSeg7();
            } else if (ledType != 1 && ledType != 5) {
                if (led.strobeGroup(1, strobe.bits, pa, now, strobe.enable != 0))
                    syncSeg7();
            }
            break;
        case 1:
        case 5:
            // PA0-PA2 are the column and PA3-PA7 five active-low lamps: 0xF2 lights the first lamp
            // of column 2.
            if (strobe.enable)
                lamps.writeStrobe8(2, pa & 7, static_cast<uint8_t>(~(pa >> 3)) & 0x1F, now, 1);
            break;
        case 2: extenderLatch(pa, true); break;
        case 3:
            // extenderLatch has already stored the new latch bit, so ext2Latch names the group
            // this write belongs to, and a write that does not flip it leaves the digits alone.
            if (extenderLatch(pa, strobe.enable != 0)) {
                if (led.strobeGroup(ext2Latch ? 1 : 0, strobe.bits, static_cast<uint8_t>(~outA(ic4)), now,
                                    strobe.enable != 0))
                    syncSeg7();
            }
            break;
        case 4: extenderLatch(pa, strobe.enable != 0); break;
        default: break;
        }
    }
    if (ic5.chgB) {
        // These outputs light when low. Masking with the direction register keeps input pins dark:
        // ddrb 0xFF with orb 0xFE lights only the first.
        lamps.setBits(static_cast<uint8_t>(ic5.ddrb & ~ic5.orb), 264, 8);
        if (hopperType == 11)
            aux2Hopper(pb, ic5.chgB);
        else if (hopperType == 4) {
            hopper[0].setMotor(pb & 1);
            hopper[0].invert = (pb >> 3) & 1;
        }
    }
    if (ic5.orbWr && (ledType == 1 || ledType == 4)) {
        // Three latches enabled by PB0-PB2; type 1 boards invert the segment data.
        const uint8_t data = ledType == 1 ? static_cast<uint8_t>(~outA(ic4)) : outA(ic4);
        if (led.recordLatch(static_cast<uint8_t>((pb & 0x07) | 0x18), data, now, strobe.bits))
            syncSeg7();
    }
    if (ic5.orbWr && ledType == 7) {
        // Bank by the PB7/PB3 edges: bank 0 on PB7 rising alone or both falling, bank 1 on
        // both rising or PB3 rising alone.
        const uint8_t c = ic5.chgB & 0x88;
        const uint8_t lv = pb & 0x88;
        // Going from 0x08 to 0x88 picks bank 0 and from 0x80 to 0x88 bank 1. The remaining
        // transitions leave -1, and no digit is written.
        int bank = -1;
        if (c == 0x80 && lv == 0x88)
            bank = 0;
        else if (c == 0x88 && lv == 0x00)
            bank = 0;
        else if (c == 0x88 && lv == 0x88)
            bank = 1;
        else if (c == 0x08 && lv == 0x88)
            bank = 1;
        if (bank >= 0 &&
            led.strobeGroup(bank, strobe.bits, static_cast<uint8_t>(~outA(ic4)), now, strobe.enable != 0))
            syncSeg7();
    }
    if (ic5.ca2Chg) {
        // Data line towards the datapak: a falling edge while idle is a start bit.
        if (dataPort.rxState == 0 && dataPort.rxLine && ic5.ca2 == 0) {
            dataPort.rxBits = 0;
            dataPort.rxLine = 0;
            // Half a bit, 710 cycles at the default bit time, places the first check in the middle
            // of the start bit, away from the edges.
            dataPort.rxTimer = dataPort.bitTime / 2;
            dpStart = now;
        } else {
            dataPort.rxLine = ic5.ca2;
        }
        if (protocol == 2)
            ic4.setCb1(ic5.ca2);
    }
    // IC5 CB2 is the BC2 line of the AY bus. Its fall runs a bus cycle with whatever IC6 is
    // holding, so a write or a latch can happen without any IC6 access.
    if (ic5.cb2Chg && ic5.cb2 == 0 && ayBus2 == 0 && soundType != 9)
        ayBusCycle(outA(ic6), 0, ic6.cb2, ic6.ca2);
}

// Serial link of hopper type 11, with p the port B levels and c the bits that changed. A falling
// PB6 shifts one bit each way, and either edge of PB5 transfers: inputs are loaded while PB6 is
// high, outputs are passed on while it is low.
void MPU4_20::aux2Hopper(uint8_t p, uint8_t c)
{
    // Either motor line high stops the motor sound; both low start it after a short delay.
    if (c & 0x03) {
        if (p & 0x03)
            hop11Timer = 0;
        else if (fx.groupActive(Z20CabinetEffects::kCoinsNotes))
            hop11Timer = 100;
    }
    if ((c & 0x40) && !(p & 0x40)) {
        aux2In = static_cast<uint8_t>(aux2In << 1);
        aux2Shift = static_cast<uint8_t>((aux2Shift << 1) | ((p >> 4) & 1));
    }
    if (c & 0x20) {
        if (p & 0x40) {
            const uint8_t s5 = switches[5];
            uint8_t v = static_cast<uint8_t>(optoOf(hopper[0], 7) << 7);
            // The five switch bits go in mirrored order: bit 0 of the switch byte ends up in bit
            // 4, and bit 4 in bit 0.
            for (int i = 0; i < 5; ++i)
                v |= static_cast<uint8_t>(((s5 >> (4 - i)) & 1) << i);
            aux2In = v;
        } else if ((aux2Shift ^ aux2Last) & 0x7F) {
            if (mpu4LogOn())
                std::fprintf(stderr, "[MPU4] Aux2 Serial Out %02x\n", aux2Shift);
            aux2Last = aux2Shift;
            lamps.setBits(aux2Shift, 280, 8);
        }
        // The motor needs both the shifted-out bit 7 and a low PB0. Bit 7 is left out of the lamp
        // comparison above, so a change of the motor bit alone does not rewrite the lamps.
        hopper[0].setMotor((aux2Shift & 0x80) && !(p & 0x01));
    }
}

// This board's decode of the AY bus pins: BDIR alone writes, BDIR with BC1 latches.
void MPU4_20::ayBusCycle(uint8_t data, int bc2, int bdir, int bc1)
{
    ay.portAChg = ay.portBChg = 0;
    // BDIR counts 4, BC2 2 and BC1 1. Code 4 writes, 5 and 7 latch the register number; the other
    // codes only clear the port change flags.
    const int code = (bdir ? 4 : 0) + (bc2 ? 2 : 0) + (bc1 ? 1 : 0);
    if (code == 4) {
        if (ay.latch < 16)
            ay.writeRegister(ay.latch, data);
    } else if (code == 5 || code == 7) {
        ay.latch = data & 15;
    }
}

// With ayBus2 set, IC5 CB2 takes no part: IC6 CB2 with CA2 latches, CB2 alone writes. Sound type 9
// ignores the bus altogether.
void MPU4_20::ayBus()
{
    if (soundType == 9)
        return;
    const uint8_t data = outA(ic6);
    if (ayBus2 == 0) {
        ayBusCycle(data, ic5.cb2, ic6.cb2, ic6.ca2);
        return;
    }
    ay.portAChg = ay.portBChg = 0;
    if (ic6.cb2 && ic6.ca2)
        ay.latch = data & 15;
    else if (ic6.cb2 && !ic6.ca2 && ay.latch < 16)
        ay.writeRegister(ay.latch, data);
}

// The AY sees only changes of the control lines. A program must put the data on port A first and
// then move CA2 or CB2; a port A write by itself does nothing here.
void MPU4_20::afterIc6Write(uint8_t oldCa2, uint8_t oldCb2)
{
    if (ic6.chgB)
        stepPair(outB(ic6), reelType == 5 ? 3 : 0);
    if (ic6.ca2 != oldCa2 || ic6.cb2 != oldCb2)
        ayBus();
}

void MPU4_20::afterIc7Write()
{
    if (ic7.ca2Chg)
        strobeChanged(0, ic7.ca2, ic7.ca2 != 0);
    if (ic7.oraWr && videoMode && ledType == 6) {
        const uint8_t a = outA(ic7);
        // The segments are wired with the nibbles exchanged: 0x3C is shown as 0xC3.
        led.strobeGroup(1, strobe.bits, static_cast<uint8_t>((a << 4) | (a >> 4)), now, strobe.enable != 0);
    }
    if (ic7.chgA && !videoMode)
        stepPair(outA(ic7), reelType == 5 ? 5 : 2);
    if (ic7.orbWr && ledType == 5)
        led.strobeGroup(1, strobe.bits, outB(ic7) & 0x7F, now, strobe.enable != 0);
    if ((ic7.chgB & 0x7F) || ic7.cb2Chg) {
        // PB7 is the meter sense input, so CB2 supplies the eighth output line. The byte is held
        // for applyIc7 rather than used at once, and each change restarts the timer.
        ic7Byte = static_cast<uint8_t>((outB(ic7) & 0x7F) | (ic7.cb2 << 7));
        ic7Timer = 50;
    }
}

// Shares the eight lines of ic7Byte between hopper motors, a further reel and the meters. m holds
// the meter lines, and -1 means that this call leaves the meters alone, which differs from 0,
// where all of them are off.
void MPU4_20::applyIc7()
{
    const uint8_t v = ic7Byte;
    switch (hopperType) {
    case 1:
    case 2: hopper[0].setMotor(v & 0x10); break;
    case 6:
        hopper[0].setMotor(v & 0x10);
        hopper[1].setMotor(v & 0x20);
        break;
    case 13: hopper[0].setMotor(v & 0x80); break;
    default: break;
    }
    auto pattern = [](uint8_t b) {
        // Gathers bits 7, 5, 3 and 0 into a stepper pattern: 0xA1 gives 0x0D.
        return ((b >> 7) & 1) << 3 | ((b >> 5) & 1) << 2 | ((b >> 3) & 1) << 1 | (b & 1);
    };
    int32_t m = -1;
    const uint8_t diff = v ^ ic7Last;
    switch (reelType) {
    case 0:
        // With the hopper types listed, all eight lines drive meters. Others, such as 1 and 6 with
        // their motors or 7 with its prize number, need upper lines, so the meters keep the low
        // four.
        if (hopperType == 0 || hopperType == 3 || hopperType == 5 || hopperType == 8 || hopperType == 9 ||
            hopperType == 11)
            m = v;
        else if (ledType != 5)
            m = v & 0x0F;
        break;
    case 1: reels.step(4, pattern(v)); break;
    case 2: stepPair(v, 4); break;
    case 3:
        // A byte of 0x95 steps reel 4 with 9 and gives 5 to the meters. The meters are driven only
        // if their own lines changed, so stepping the reel does not drive them again.
        reels.step(4, v >> 4);
        if (diff & 0x0F)
            m = v & 0x0F;
        break;
    case 4:
        reels.step(4, (v >> 2) & 0x0F);
        if (diff & 0x03)
            m = v & 0x03;
        break;
    case 5: reels.step(0, pattern(v)); break;
    case 6:
        if (diff & 0x0F)
            m = v & 0x0F;
        break;
    case 7:
        reels.step(4, v & 0x0F);
        if (diff & 0xF0)
            m = v >> 4;
        break;
    default: break;
    }
    // driveMeters runs for every m from 0 up, whether or not a meter output is attached; only the
    // copy to the driver depends on meterOut.
    if (m >= 0 && driveMeters(static_cast<uint16_t>(m)) && meterOut)
        *meterOut = static_cast<uint8_t>(meterBank.last);
    ic7Last = v;
}

// Polarity differs by type: type 5 motors run on a low line, the others on a high one, and in
// types 3, 5 and 9 a high PB2 clears the opto inversion.
void MPU4_20::hopperOutputs(uint8_t pb, uint8_t changed)
{
    switch (hopperType) {
    case 3:
        hopper[0].setMotor(pb & 1);
        hopper[0].invert = (pb & 4) ? 0 : 1;
        break;
    case 5:
        hopper[0].setMotor(!(pb & 0x10));
        hopper[1].setMotor(!(pb & 0x20));
        hopper[0].invert = hopper[1].invert = (pb & 4) ? 0 : 1;
        break;
    case 7:
    case 12:
        // A rising PB4 takes the prize number from the upper half of the IC7 byte, 0x53 giving
        // prize 5, and restarts the sequence. The number must therefore be on IC7 before the edge.
        // The fall only stops the sound.
        if (changed & 0x10) {
            if (pb & 0x10) {
                prize = static_cast<uint8_t>(ic7Byte >> 4);
                prizeTimer = 100;
                prizeSeq = 0;
                if (mpu4LogOn())
                    std::fprintf(stderr, "[MPU4] Prize %d @ %05x\n", prize,
                                 static_cast<unsigned>((uint32_t{page} << 16) + pc));
                if (fx.groupActive(Z20CabinetEffects::kTriacs))
                    sm.playEffect(39, 22);
            } else if (fx.groupActive(Z20CabinetEffects::kTriacs)) {
                sm.stopEffectSlot(22);
            }
        }
        break;
    case 8: hopper[0].setMotor(pb & 4); break;
    case 9:
        hopper[0].setMotor(pb & 1);
        hopper[1].setMotor(pb & 2);
        hopper[0].invert = hopper[1].invert = (pb & 4) ? 0 : 1;
        break;
    case 10: hopper[0].setMotor(pb & 1); break;
    default: break;
    }
}

void MPU4_20::afterIc8Write(uint8_t oldCb2)
{
    if (ic8.ca2Chg)
        strobeChanged(2, ic8.ca2, false);
    if (ic8.chgB) {
        const uint8_t b = outB(ic8);
        hopperOutputs(b, ic8.chgB);
        lamps.setBits(b, 256, 8);
        // The old value is needed to split the change: going from 0x05 to 0x06 switches 0x02 on
        // and 0x01 off.
        const uint16_t before = triacBank.value;
        triacBank.set(b);
        const uint16_t on = static_cast<uint16_t>(triacBank.value & ~before);
        const uint16_t off = static_cast<uint16_t>(before & ~triacBank.value);
        if ((on | off) && fx.groupActive(Z20CabinetEffects::kTriacs))
            fx.triacEffects(on, off);
        if (triacOut)
            *triacOut = triacBank.value;
    }
    if (ic8.cb2 != oldCb2) {
        if (plasma) {
            plasmaClock(ic8.cb2, oldCb2);
        } else {
            if (alphaSwap)
                alpha.setEnable(ic8.cb2, ic3.cb2);
            else
                alphaClock(ic8.cb2);
        }
    }
}

void MPU4_20::afterSoundPiaWrite(uint8_t oldCa2)
{
    // With this configuration CB2 is the whole bank number, 0 or 1, and the bank latches in
    // writeIo are ignored.
    if (pia9.cb2Out && pageCfg == 1)
        page = pia9.cb2;
    if (pia9.chgA)
        oki.setData(outA(pia9));
    if (pia9.chgB) {
        const uint8_t pb = outB(pia9);
        // PB2 falling reloads the sound PTM's timer 3 unless it compares.
        if ((pia9.chgB & 0x04) && !(pb & 0x04) && !(ptm2.t[0].cr & 0x01) && !(ptm2.t[2].cr & 0x08)) {
            ptm2.t[2].counter = ptm2.t[2].latch;
            ptm2.t[2].out = 0;
        }
        // Each fall of PB5 moves the volume one step, up with PB4 high and down with it low,
        // stopping at 0 and 31. The level is scaled to 0-255: step 16 gives 131.
        if ((pia9.chgB & 0x20) && !(pb & 0x20) && noVolPot == 0) {
            if (pb & 0x10) {
                if (volStep < 31)
                    ++volStep;
            } else if (volStep > 0) {
                --volStep;
            }
            sm.level = volStep * 255 / 31;
        }
        // While CA2 is low the control lines are only copied, so no command starts. Once it is
        // high, a change of PB0 or PB1 goes through oki.control, and the PIA lines are refreshed
        // from the result.
        if (pia9.ca2 == 0) {
            oki.ctrl = pb;
            oki.st = pb & 1;
            oki.oe = (pb >> 1) & 1;
        } else if (pia9.chgB & 0x03) {
            oki.control(pb);
            setSoundPiaLines();
            okiTime = now;
        }
    }
    // A rising CA2 ends the reset. CB1 is set after oki.reset so that it carries the NAR level the
    // reset left.
    if (pia9.ca2 != oldCa2 && pia9.ca2 == 1) {
        oki.reset();
        pia9.setCa1(1);
        pia9.setCb1(oki.nar);
    }
}
