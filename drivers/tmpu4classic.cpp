// The first-generation MPU4 board: its memory map, the instruction-count refresh of its
// devices, its interrupt conditions and the driver's loading.
#include "drivers/tmpu4classic.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "base/buswatch.h"
#include "cpu/mc6809_exec.h"
#include "drivers/firstgenrun.h"
#include "drivers/peekcpu.h"
#include "drivers/powerfail.h"
#include "drivers/romcrc.h"
#include "sound/core/sample.h"

namespace {

constexpr uint8_t kPtmTimer2Flag = 0x02;
constexpr uint8_t kPtmAnyFlag = 0x80;
// stepReelOpto returns this bit, and the ic4 port B read adds it to the input byte, so it must
// stay clear of the mains bit (4) and the serial bit (0x80).
constexpr uint8_t kReelOptoBit = 8;
// Both tables turn the 3-bit select from ic4 port B bits 4-6 into a reel index. Latch 0x10 gives
// select 1, which is reel 1 for reel type 5 and reel 4 for the others.
constexpr std::array<uint8_t, 8> kReelSelectType5 = {3, 1, 5, 6, 4, 2, 0, 7};
constexpr std::array<uint8_t, 8> kReelSelect = {0, 4, 2, 6, 1, 5, 3, 7};

// A control register asks for an interrupt when a flag and its enable are both set.
bool piaControlIrq(uint8_t cr)
{
    // Bit 7 is the C1 flag, enabled by bit 0. Bit 6 is the C2 flag, enabled by bit 3, and it
    // counts only while bit 5 is clear, since bit 5 makes C2 an output: 0x48 interrupts, 0x68 does
    // not.
    return ((cr & 0x81) == 0x81) || ((cr & 0x68) == 0x48);
}

} // namespace

void Mpu4HopperCtl::setMotorA(bool on)
{
    // Only a change from off to on loads the timer, so repeated "on" writes do not hold the coin
    // cycle at its start. Switching off also drops the optic, so the next start begins from a
    // known level.
    if (on && !motorA) {
        motorA = 1;
        timerA = kStartCount;
    } else if (!on) {
        motorA = 0;
        timerA = 0;
        opticA = 0;
    }
}

void Mpu4HopperCtl::setMotorB(bool on)
{
    if (on && !motorB) {
        motorB = 1;
        timerB = kStartCount;
    } else if (!on) {
        motorB = 0;
        timerB = 0;
        opticB = 0;
    }
}

// Each running motor counts down to its next optic change. After a start the optic rises on the
// 10th tick, stays on for 5 ticks, then off for 15, and so repeats every 20 ticks until the motor
// stops.
void Mpu4HopperCtl::tick()
{
    auto run = [](uint8_t motor, uint16_t& timer, uint8_t& optic) {
        if (!motor || timer == 0)
            return;
        if (--timer == 0) {
            optic ^= 1;
            timer = optic ? kOnCount : kOffCount;
        }
    };
    run(motorA, timerA, opticA);
    run(motorB, timerB, opticB);
}

uint8_t Mpu4HopperCtl::read(int reg) const
{
    if (reg != 13)
        return 0;
    // Optic A lands in bit 4 and optic B in bit 5, each after its inversion. With opticA 1,
    // invertA 0, opticB 0 and invertB 1 the result is 0x30.
    return static_cast<uint8_t>((((opticA ^ invertA) & 1) << 4) + (((opticB ^ invertB) & 1) << 5));
}

// Register 14 sets control bits and register 15 clears them, so a program can change one bit
// without knowing the rest.
void Mpu4HopperCtl::write(int reg, uint8_t value)
{
    if (reg == 13)
        data = value;
    else if (reg == 14)
        control |= value;
    else if (reg == 15)
        control &= static_cast<uint8_t>(~value);
    // The inversion follows control bit 3 after a write to any register. Only hopper type 1 gets
    // here; types 3 and 5 set invertA from ic8 port B instead.
    invertA = (control >> 3) & 1;
}

// Restarts the processor and devices but leaves the memory array, the configuration and the reel
// positions as they are, so RAM contents outlive a reset.
void MPU4::resetBoard()
{
    instrCount = 0;
    mc6809::reset();
    strobeBits = 0;
    lampDriveLeft = 0;
    lampDrive = 0;
    strobeSeen = 0;
    // The member's initial value is 0, so strobes have a drive window to load only once this has
    // run.
    lampDriveCycles = kLampDriveCycles;
    z20lamps.reset(true);
    ptm1.reset();
    ptm2.reset();
    for (pia* p : {&ic3, &ic4, &ic5, &ic6, &ic7, &ic8, &pia9})
        p->reset();
    ic6.setCb1(1);
    meterRecord.reset();
    meterLines.reset();
    clearMeterPulses(meterBank);
    alphaRecord.clear();
    strobe = {};
    hopperCtl = {};
    hopper1 = {};
    hopper2 = {};
    msm.reset();
    msmDue = 0;
    cycles = 0;
    page = 0;
    acSense = 0;
    reelOpto = 0;
}

// The processor's IRQ line is the OR of ptm1 and both halves of ic4. The other PIAs and ptm2 do
// not take part.
bool MPU4::irqAsserted() const
{
    return ptm1.irq() || piaControlIrq(ic4.cra) || piaControlIrq(ic4.crb);
}

// The slow housekeeping of the devices, called by runOne once per kRefreshInstructions. All hold
// and pulse lengths counted here are therefore in units of 1000 instructions, not cycles.
void MPU4::refresh()
{
    lampRecord.decay(lamps::kLamps);
    ledRecord.decay();
    // A strobe loads hold with 5, so strobe.active falls on the fifth refresh after the last one.
    // Tests for a standing strobe elsewhere depend on this timeout.
    if (strobe.hold > 0 && --strobe.hold == 0)
        strobe.active = 0;
    serialLink.tick();
    hopperCtl.tick();
    hopper1.tick();
    hopper2.tick();
    meterRecord.tick();
    // The bank can change its lines by itself as time passes, so the shown output byte is copied
    // again whenever tick reports a change.
    if (meterBank.tick())
        meterLines.state = static_cast<uint8_t>(meterBank.last);
}

// Sends one set of meter lines to the three records that follow them. The level keeps the whole
// value, the bank takes the low 8 bits, and the output byte is what the bank made of them.
void MPU4::driveMeters(int32_t lines)
{
    meterLevel.setOutputLevel(lines);
    meterBank.write(static_cast<uint16_t>(lines & 0xFF));
    meterLines.state = static_cast<uint8_t>(meterBank.last);
}

int32_t MPU4::stepOne()
{
    const int32_t c = execute();
    // Device writes made inside execute() still see the total from before this instruction; the
    // time stamps in setStrobeBit and writeIc3 are taken on that basis.
    sys->Total_cycles += static_cast<uint32_t>(c);
    // The drive window is 12865 cycles, about 7.5 ms at 1.72 MHz. Once it has run out, writes to
    // ic3 reach the timed lamps as 0 until the next strobe.
    if (lampDriveLeft > 0) {
        lampDriveLeft -= c;
        if (lampDriveLeft <= 0)
            lampDrive = 0;
    }
    ptm1.clock(c);
    return c;
}

// One instruction with everything around it: queued sound, periodic refresh and mains toggle
// first, then the instruction, then serial link, interrupts and breakpoint.
int32_t MPU4::runOne()
{
    if (msmDue) {
        // Cleared before the queue is played, so a voice that ends meanwhile can raise it again
        // for the next step.
        msmDue = 0;
        if (msm.playQueued())
            sys->soundLatch(0, 0);
    }
    msm.tick();
    // kInstrWrap is a multiple of both 1000 and 4000, so the count's return to 0 keeps refreshes
    // and mains toggles evenly spaced. A new wrap value must keep that property.
    if (instrCount % kRefreshInstructions == 0)
        refresh();
    if (instrCount % kMainsInstructions == 0 && !config.mainsSenseInhibit) {
        // acSense alternates between 0 and 4, which is bit 2 of ic4 port B, and CA1 gets the
        // matching edge. A whole mains cycle takes 8000 instructions.
        acSense ^= 4;
        ic4.setCa1(acSense == 4 ? 1 : 0);
    }
    const int32_t c = stepOne();
    // The link's transmitter runs on timer 2 while interrupts are taken.
    if (config.serialLink == 1 && (ptm1.status & kPtmTimer2Flag) && (ptm1.status & kPtmAnyFlag) &&
        !(cc & CC_I)) {
        serialLink.transmitStep();
        // The edge on CB1 can set an ic4 interrupt flag, so it comes before irqAsserted is asked
        // and is noticed in the same step.
        ic4.setCb1(serialLink.out);
    }
    // A watched read that stopped this step keeps its state: the breakpoint test below cannot
    // replace it with kHalt, and no interrupt is taken.
    if (sys->state != firstgen::kReadHit) {
        if (irqAsserted()) {
            irq_state[0] = 1;
            checkInterrupts();
        } else {
            irq_state[0] = 0;
        }
        // Tested after the interrupt check, so the address compared is the one the next step will
        // execute.
        if ((pc & 0xFFFF) == sys->bp)
            sys->state = firstgen::kHalt;
    }
    return c;
}

int32_t MPU4::step()
{
    if (++instrCount >= kInstrWrap)
        instrCount = 0;
    return firstgen::runState(
        *sys, TMPU4::kStoppedAfterStep, [this] { return runOne(); },
        [this] {
            // This path runs the bare instruction, without refresh, mains toggle or queued sound,
            // and only ptm1 can raise the interrupt here.
            const int32_t c = stepOne();
            if (ptm1.irq()) {
                irq_state[0] = 1;
                checkInterrupts();
            }
            return c;
        },
        [this] { resetBoard(); });
}

uint8_t MPU4::stepReelOpto(int reel) const
{
    return reelRecord.pos[static_cast<size_t>(reel)] == 0 ? kReelOptoBit : 0;
}

// The low nibble holds the coils of reel `first`, the high nibble those of the next one. Value
// 0x21 with first 1 gives pattern 1 to reel 1 and pattern 2 to reel 2.
void MPU4::stepReelNibbles(uint8_t value, int first)
{
    reelRecord.stepReel(value & 0x0F, first);
    reelRecord.stepReel(value >> 4, first + 1);
}

int32_t MPU4::execute()
{
    return executeOn(*this);
}

uint8_t MPU4::read(uint16_t address)
{
    // The watch hooks run after the access in both directions, so they see the value the device
    // really returned, and a watched write has already had its effect.
    const uint8_t v = readMapped(address);
    firstgen::watchRead(*sys, address, v);
    vorn::busWatchRead(0, 1, address, v, pc);
    return v;
}

void MPU4::write(uint16_t address, uint8_t value)
{
    writeMapped(address, value);
    firstgen::watchWrite(*sys, address, value);
    vorn::busWatchWrite(0, 1, address, value, pc);
}

// RAM below 0x0800 is the same in every page. From 0x1000 up, each page has its own 64K of the
// array: page 2, address 0x1000 reads offset 0x21000. The addresses between belong to the devices.
uint8_t MPU4::readMapped(uint16_t a)
{
    if (a < 0x0800)
        return memory[a];
    if (a >= 0x1000)
        return memory[page * 0x10000u + a];
    // PIAs decode two address bits. The switch keeps all but the low four, so a device repeats
    // within its own 16 bytes and nowhere else; 0x0A10 falls to the default case.
    const int reg = a & 3;
    switch (a & 0xFFF0) {
    case 0x0850: return memory[a];
    case 0x0880:
        // The sound controller's two status lines replace bits 7 and 6 while the other six are
        // kept: nar 1 with notBusy 0 gives 0x80.
        pia9.inb = static_cast<uint8_t>((pia9.inb & 0x3F) | (msm.nar * 2 + msm.notBusy) << 6);
        return pia9.read(reg);
    case 0x08C0: return ptm2.read(a & 7);
    case 0x08E0:
        if (config.hopperType == 1 || config.hopperType == 3 || config.hopperType == 5)
            return hopperCtl.read(a & 0x0F);
        return 0;
    case 0x0900: return ptm1.read(a & 7);
    case 0x0A00: return ic3.read(reg);
    case 0x0B00:
        // Serial line in bit 7, reel opto in bit 3, mains in bit 2. The three never overlap, so
        // adding equals OR: all set gives 0x8C.
        ic4.inb = static_cast<uint8_t>((serialLink.out << 7) + reelOpto + acSense);
        ic4.cb1 = serialLink.out;
        return ic4.read(reg);
    case 0x0C00: {
        // The switch inversion is applied before the extender and hopper bits are merged, so those
        // keep their own polarity. Port B below follows the same order.
        uint8_t pa = matrix[4];
        if (config.inversion & 2)
            pa = static_cast<uint8_t>(~pa);
        if (config.extenderType == 2 && lampRecord.sense && strobe.active)
            pa |= 0x40;
        if (config.hopperType == 4)
            pa = static_cast<uint8_t>(pa + hopper1.senseBits(4));
        uint8_t pb = matrix[5];
        if (config.inversion & 1)
            pb = static_cast<uint8_t>(~pb);
        if (config.hopperType == 2)
            pb |= hopper1.senseBits(8);
        ic5.ina = pa;
        ic5.inb = pb;
        return ic5.read(reg);
    }
    case 0x0D00: return ic6.read(reg);
    case 0x0E00: ic7.inb = meterRecord.state != 0 ? 0x80 : 0; return ic7.read(reg);
    case 0x0F00: {
        // The column chosen by the three strobe lines picks the switches read. Columns 4 and 5
        // repeat 0 and 1, and columns 6 and 7 give the DIP banks. The key settings are merged in:
        // k4 of 1 adds 0x20 to column 0.
        const int c = strobe.column;
        uint8_t in = 0;
        switch (c) {
        case 0:
        case 4: in = static_cast<uint8_t>((config.k4 << 5) | matrix[0]); break;
        case 1:
        case 5: in = static_cast<uint8_t>((config.k3 << 4) | matrix[1] | config.k5); break;
        case 2: in = static_cast<uint8_t>(matrix[2] ^ config.column2Mask); break;
        case 3: in = matrix[3]; break;
        case 6: in = config.dip1; break;
        default: in = config.dip2; break;
        }
        ic8.ina = in;
        return ic8.read(reg);
    }
    default:
        // An address no device claims reads as 0, and stops the machine when error checking is on.
        if (sys->errors)
            sys->state = firstgen::kHalt;
        return 0;
    }
}

// Bits 0, 1 and 2 come from the CA2 lines of ic7, ic4 and ic8. Any of them changes the column, but
// only a high level on bit 0 starts the strobe hold and the lamp drive window.
void MPU4::setStrobeBit(int bit, uint8_t level)
{
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    strobe.column = static_cast<uint8_t>(level ? (strobe.column | mask) : (strobe.column & ~mask));
    strobeBits = static_cast<uint8_t>(level ? (strobeBits | mask) : (strobeBits & ~mask));
    strobeSeen = 0;
    if (bit == 0 && level) {
        strobe.active = 1;
        strobe.hold = kStrobeHold;
        lampDriveLeft = lampDriveCycles;
        lampDrive = 1;
    }
    // The brightness of a strobed lamp follows how long its strobe stood: each block keeps the
    // strobe period and when every strobe last began.
    const uint32_t now = sys->Total_cycles;
    for (int b = 0; b < kStrobeBlocks; ++b) {
        Z20Lamps::Block8& k = z20lamps.b8[static_cast<size_t>(b)];
        // Moving to a new column can take several line changes. With edges at cycles 1000, 1040
        // and 1080 after one at 0, the first sets a period of 1000 and the other two are taken as
        // part of the same strobe.
        if (now - k.last > kStrobeMinCycles) {
            k.period = now - k.last;
            k.strobeTime[static_cast<size_t>(strobeBits & 15)] = now;
        }
        // Moved on at every edge, even an ignored one, so the gap is measured from the latest
        // change.
        k.last = now;
    }
}

void MPU4::writeIc3(int reg, uint8_t value)
{
    // Turning a port bit into an output whose latch holds 0 drives that lamp column as a write
    // of the latch would.
    const bool ddrA = reg == 0 && !(ic3.cra & 0x04) && ((ic3.ddra ^ value) & ~ic3.ora & 0xFF) != 0;
    const bool ddrB = reg == 2 && !(ic3.crb & 0x04) && ((ic3.ddrb ^ value) & ~ic3.orb & 0xFF) != 0;
    ic3.write(reg, value);
    const uint32_t now = sys->Total_cycles;
    if (ic3.portAWritten || ddrA)
        z20lamps.writeStrobe8(0, strobeBits, lampDrive ? ic3.ora : 0, now, 1);
    if (ic3.portBWritten || ddrB)
        z20lamps.writeStrobe8(1, strobeBits, lampDrive ? ic3.orb : 0, now, 1);
    // This record takes only latch writes made while the strobe stands; the timed lamps above also
    // take direction changes, and zeros after the drive window.
    if (strobe.active) {
        if (ic3.portAWritten)
            lampRecord.strobeColumn(ic3.ora, strobe.column, 0, 18);
        if (ic3.portBWritten)
            lampRecord.strobeColumn(ic3.orb, strobe.column, 0x40, 18);
    }
    if (ic3.cb2Changed)
        alphaRecord.setResetLine(ic3.cb2);
}

void MPU4::writeIc4(int reg, uint8_t value)
{
    ic4.write(reg, value);
    if (ic4.ca2Changed)
        setStrobeBit(1, ic4.ca2);
    if (ic4.portAWritten && strobe.active && (config.extenderType < 2 || config.extenderType == 4) &&
        config.ledType == 0)
        ledRecord.setDigit(ic4.ora, strobe.column, 0);
    // The opto is sampled when port B changes, not when a reel steps, so the program sees a new
    // position after its next select.
    if (ic4.changeB && config.reelType != 0) {
        const auto& table = config.reelType == 5 ? kReelSelectType5 : kReelSelect;
        reelOpto = stepReelOpto(table[(ic4.orb >> 4) & 7]);
    }
}

void MPU4::writeIc5(int reg, uint8_t value)
{
    ic5.write(reg, value);
    if (ic5.changeA) {
        // For hopper type 2 the motor comes from ic7 and the opto drive from here; type 4 takes
        // both from port B below.
        if (config.hopperType == 2)
            hopper1.setOptoDrive(ic5.ora & 0x10);
        if (config.reelType == 5)
            stepReelNibbles(ic5.ora, 1);
        else if (config.reelType == 6)
            stepReelNibbles(ic5.ora, 4);
    }
    if (ic5.portAWritten) {
        const int column = strobe.column;
        // Port A is shared, and the extender type decides who listens. With no extender it drives
        // LED digits, and types 1 to 4 route it to the lamp extenders.
        switch (config.extenderType) {
        case 0:
            if (config.ledType == 2)
                ledRecord.strobeRows(ic5.ora & 0x1F, ic4.ora, column);
            else if (config.ledType != 1)
                ledRecord.setDigit(ic5.ora, column, 1);
            break;
        case 1:
            if (strobe.active)
                lampRecord.extenderColumn(ic5.ora);
            break;
        case 2: lampRecord.extenderStrobeA(ic5.ora, column, strobe.active); break;
        case 3:
            lampRecord.extenderStrobeB(ic5.ora, column, strobe.active);
            // The extender's clock line also strobes a bank of LED digits.
            if (lampRecord.toggle && strobe.active)
                ledRecord.strobeDigitInverted(lampRecord.last_b7, ic4.ora, column);
            break;
        case 4: lampRecord.extenderStrobeB(ic5.ora, column, strobe.active); break;
        default: break;
        }
    }
    if (ic5.changeB && config.hopperType == 4) {
        hopper1.setMotor(ic5.orb & 1);
        hopper1.setOptoDrive(ic5.orb & 8);
    }
    if (ic5.portBWritten && config.ledType == 1)
        ledRecord.strobeRows(ic5.orb & 7, ic4.ora, strobe.column);
    // Without the serial link, CA2 is looped straight back: it reappears in bit 7 of ic4 port B
    // and on CB1 at the next read there.
    if (ic5.ca2Out) {
        if (config.serialLink == 1)
            serialLink.receive(ic5.ca2);
        else
            serialLink.out = ic5.ca2;
    }
    // A low CB2 on ic5 selects the AY, so its falling edge presents whatever ic6 already holds on
    // the data and control lines.
    if (ic5.cb2Changed && ic5.cb2 == 0)
        ay.busWrite(ic6.ora, 1, ic6.cb2, ic6.ca2);
}

void MPU4::ayBusFromIc6()
{
    ay.busWrite(ic6.ora, ic5.cb2 == 0 ? 1 : 0, ic6.cb2, ic6.ca2);
}

void MPU4::writePia9(int reg, uint8_t value)
{
    // With sound type 4 the YM2413 takes over these addresses, odd for data and even for the
    // register number, and neither pia9 nor the sample controller sees the write.
    if (config.soundType == 4) {
        if (reg & 1)
            ym.writeData(value);
        else
            ym.writeAddress(value);
        return;
    }
    // The PIA answers to the first four of its eight addresses.
    if (reg > 3)
        return;
    pia9.write(reg, value);
    if (pia9.changeA)
        msm.data(pia9.ora & 0x7F);
    if (pia9.changeB)
        msm.control(pia9.orb);
    // A falling CA2 resets the sample controller; the rising edge does nothing.
    if (pia9.ca2Changed && pia9.ca2 == 0)
        msm.reset();
}

void MPU4::writeIc6(int reg, uint8_t value)
{
    ic6.write(reg, value);
    // The strobe stands for a high CB2 during this write, so 1 is passed in place of the line's
    // level. Real level changes present the bus again below.
    if (ic6.writeStrobe)
        ay.busWrite(ic6.ora, ic5.cb2 == 0 ? 1 : 0, 1, ic6.ca2);
    if (ic6.ca2Changed)
        ayBusFromIc6();
    if (ic6.cb2Changed)
        ayBusFromIc6();
    if (ic6.changeB) {
        // Reel type 5 spreads its reels over the ports: 1 and 2 on ic5 A, 3 and 4 here, 5 and 6 on
        // ic7 A, and 0 on ic7 B.
        if (config.reelType == 5)
            stepReelNibbles(ic6.orb, 3);
        else if (ic6.orb != 0)
            reelRecord.writeReels01(ic6.orb);
    }
}

void MPU4::writeIc7(int reg, uint8_t value)
{
    ic7.write(reg, value);
    if (ic7.ca2Changed)
        setStrobeBit(0, ic7.ca2);
    if (ic7.changeA) {
        if (config.reelType == 5)
            stepReelNibbles(ic7.ora, 5);
        else if (ic7.ora != 0)
            reelRecord.writeReels23(ic7.ora);
    }
    if (ic7.changeB || ic7.cb2Changed) {
        if (config.hopperType == 1)
            hopperCtl.setMotorA((ic7.orb & 0x10) != 0);
        else if (config.hopperType == 2)
            hopper1.setMotor((ic7.orb & 0x10) != 0);
        // CB2 serves as the eighth output line in place of latch bit 7: latch 0x30 with CB2 high
        // makes 0xB0. This is why a CB2 change alone also enters this block.
        const uint8_t v = static_cast<uint8_t>((ic7.orb & 0x7F) | (ic7.cb2 << 7));
        switch (config.reelType) {
        case 0: driveMeters(v); break;
        case 1:
            if (v)
                reelRecord.writeReel4(v);
            break;
        case 2:
            if (v)
                reelRecord.writeReels45(v);
            break;
        case 3:
            if (v) {
                reelRecord.stepReel(v >> 4, 4);
                driveMeters(ic7.orb & 0x0F);
            }
            break;
        case 4:
            if (v)
                reelRecord.stepReel((ic7.orb & 0x3C) >> 2, 4);
            break;
        case 5:
            if (v)
                reelRecord.stepReel(
                    (ic7.cb2 & 1) * 8 + ((ic7.orb & 0x20) >> 3) + ((ic7.orb & 8) >> 2) + (ic7.orb & 1), 0);
            break;
        case 6:
            if (v)
                reelRecord.stepReel(v >> 4, 4);
            break;
        default: break;
        }
    }
}

void MPU4::writeIc8(int reg, uint8_t value)
{
    ic8.write(reg, value);
    if (ic8.ca2Changed)
        setStrobeBit(2, ic8.ca2);
    // The display shifts in ic3 CA2 as its data on the clock of ic8 CB2.
    if (ic8.cb2Changed)
        alphaRecord.clockIn(ic8.cb2, ic3.ca2);
    if (ic8.changeB) {
        if (config.hopperType == 3) {
            // Port bit 2 is active low for the inversion. The B side is held stopped and inverted,
            // so its bit reads as 1 throughout for this type.
            hopperCtl.invertA = (ic8.orb & 4) ? 0 : 1;
            hopperCtl.setMotorA(ic8.orb & 1);
            hopperCtl.invertB = 1;
            hopperCtl.setMotorB(false);
        } else if (config.hopperType == 5) {
            hopperCtl.invertA = hopperCtl.invertB = (ic8.orb & 4) ? 0 : 1;
            hopperCtl.setMotorA(ic8.orb & 1);
            hopperCtl.setMotorB(ic8.orb & 2);
        }
        triac.write(ic8.orb);
    }
}

void MPU4::writeMapped(uint16_t a, uint8_t v)
{
    if (a < 0x0800) {
        memory[a] = v;
        return;
    }
    const int reg = a & 3;
    if (a < 0x1000) {
        switch (a & 0xFFF0) {
        case 0x0850:
            // Only these two addresses hold the page latch, and two bits of it count, so value 6
            // selects page 2. The byte is kept at 0x0850 for reading back.
            if (a == 0x0850 || a == 0x0858) {
                memory[0x0850] = v;
                page = v & 3;
            }
            return;
        case 0x0880: writePia9(a & 7, v); return;
        case 0x08C0: ptm2.write(a & 7, v); return;
        case 0x08E0:
            if (config.hopperType == 1) {
                hopperCtl.write(a & 0x0F, v);
            }
            return;
        case 0x0900: ptm1.write(a & 7, v); return;
        case 0x0A00: writeIc3(reg, v); return;
        case 0x0B00: writeIc4(reg, v); return;
        case 0x0C00: writeIc5(reg, v); return;
        case 0x0D00: writeIc6(reg, v); return;
        case 0x0E00: writeIc7(reg, v); return;
        case 0x0F00: writeIc8(reg, v); return;
        default: break;
        }
    }
    // Reached by device addresses nobody claims and by everything from 0x1000 up. With error
    // checking on, the write is dropped and the machine halts.
    if (sys->errors) {
        sys->state = firstgen::kHalt;
        return;
    }
    memory[a] = v;
}

TMPU4::~TMPU4() = default;

Sample& TMPU4::sampleEngine()
{
    if (board.config.engine)
        return *board.config.engine;
    // Built on first use, so a driver that is given an engine never creates its own.
    if (!ownEngine_)
        ownEngine_ = std::make_unique<Sample>();
    return *ownEngine_;
}

TMPU4::TMPU4(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board_type = 2;
    // The board reaches the cycle count, run state and sound through this pointer without testing
    // it, so it must be set before anything is executed.
    board.sys = this;
    Suspended = false;
}

void TMPU4::placeRoms(const std::vector<std::vector<uint8_t>>& images)
{
    size_t sum = 0;
    for (const auto& img : images)
        sum += img.size();
    // The set is placed to end at 0x10000, where the 6809 finds its vectors, with the last image
    // lowest. Images of 0x8000 and 0x4000 bytes start at 0x4000: the second fills 0x4000-0x7FFF,
    // the first 0x8000-0xFFFF.
    size_t at = sum < 0x10000 ? 0x10000 - sum : 0;
    // A set larger than the board's memory is cut at its end rather than written past it.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        if (at >= MPU4::kMemorySize)
            break;
        const size_t n = std::min(it->size(), MPU4::kMemorySize - at);
        std::copy_n(it->begin(), n, board.memory.begin() + static_cast<std::ptrdiff_t>(at));
        at += it->size();
    }
    // A set of 64K or more also covers the device window, so those bytes are cleared again.
    std::fill(board.memory.begin() + 0x800, board.memory.begin() + 0x1000, 0);
}

std::string TMPU4::ramFileName() const
{
    const std::string& stem = fileStem();
    const auto dot = stem.rfind('.');
    // Everything after the last dot is replaced: "game.p1" becomes "game.ram". A stem with no dot
    // gives plain "ram".
    return dot == std::string::npos ? std::string("ram") : stem.substr(0, dot + 1) + "ram";
}

void TMPU4::load_intelhex()
{
    // No file is read past the board's memory block, whatever its size.
    if (ROMList)
        placeRoms(readRomImages(*ROMList, MPU4::kMemorySize));
    else
        placeRoms({});
    // Read after the ROMs, since a set of 64K or more also writes to the RAM area. If the file
    // does not open, memory stays as placed.
    std::ifstream ram(ramFileName(), std::ios::binary);
    if (ram)
        ram.read(reinterpret_cast<char*>(board.memory.data()), kRamSize);
}

uint8_t TMPU4::peekByte(uint32_t address)
{
    // Goes to the memory array rather than through the board's read, so looking at a device
    // address has no side effects and triggers no watch.
    address &= 0xFFFF;
    if (address > 0x800)
        return board.memory[board.page * 0x10000u + address];
    return board.memory[address];
}

void TMPU4::pokeByte(uint32_t address, uint8_t value)
{
    address &= 0xFFFF;
    if (address <= 0x800)
        board.memory[address] = value;
    else
        board.memory[board.page * 0x10000u + address] = value;
}

int TMPU4::disassemble(uint32_t address, char* text, int size)
{
    return disassembleByPeek(*this, address, text, size);
}

void TMPU4::soundLatch(int sample, int channel)
{
    (void)sample;
    (void)channel;
    // The controller's own phrase and channel are used, whatever the arguments, which is why
    // callers pass zeros.
    sampleEngine().play(board.msm.current, board.msm.channel);
}

void TMPU4::timerHook(int channel)
{
    Msm6376Ctl& m = board.msm;
    if (channel != 0 && channel != 1)
        return;
    if (channel == 0) {
        // The queued phrase is not started here; msmDue leaves that to the next runOne.
        if ((m.st == 0 && m.oe == 1) || m.queued1) {
            m.queued1 = m.latch1;
            board.msmDue = 1;
        }
    } else if (m.queued2) {
        board.msmDue = 1;
    }
    const int other = 1 - channel;
    // When both channels hold the same entry, the end of one frees both. From {5, 5} either ending
    // gives {-1, -1}; from {5, 9} channel 0 ending gives {-1, 9}, which sets nar but leaves
    // notBusy alone.
    if (m.playing[0] == m.playing[1])
        m.playing[static_cast<size_t>(other)] = -1;
    m.playing[static_cast<size_t>(channel)] = -1;
    if (m.playing[0] == -1) {
        m.nar = 1;
        if (m.playing[1] == -1)
            m.notBusy = 1;
    }
}

void TMPU4::clearNvram()
{
    std::fill_n(board.memory.begin(), kRamSize, 0);
}

bool TMPU4::reelLampCell(int lamp, int& reel, int& row)
{
    const auto& c = board.config;
    // The window is 3 rows by 7 columns on a grid of 8 lamps a row. With r0 2, c0 1 and b 1, lamp
    // 26 is grid row 3, column 2, giving reel 1, row 2.
    const int r = lamp / 8 - c.r0;
    const int col = lamp % 8 - c.c0;
    // Below the window is outside it too.
    if (r < 0 || col < 0 || r >= 3 || col >= 7)
        return false;
    reel = col;
    row = r + c.b;
    // The offset can push a lamp past the last row. The outputs are already written then, so
    // callers must use them only when the result is true.
    return row < 3;
}

// Lighter than resetBoard: the processor, PIAs, timers and memory keep their state.
void resetMpu4ClassicPods(MPU4& b)
{
    b.page = 0;
    b.instrCount = 0;
    b.acSense = 0;
    b.reelOpto = 0;
    b.reelRecord.step_size.fill(8);
    b.reelRecord.changed.fill(0);
    b.reelRecord.old.fill(0);
    b.alphaRecord.clear();
    b.lampRecord = {};
    b.strobe = {};
    b.strobeBits = 0;
    b.lampDrive = 0;
    b.lampDriveLeft = 0;
}

std::string mpu4ClassicStatusLine(const TMPU4& d)
{
    const MPU4& b = d.board;
    char line[300];
    std::snprintf(line, sizeof line,
                  "t=%.2fs PC=%04X CC=%02X page=%d | strobe=%d drive=%d | reels %d %d %d %d optos=%02X | "
                  "meters=%02X triac=%04X | alpha en=%d",
                  static_cast<double>(d.Total_cycles) / TMPU4::kClock, b.pc & 0xFFFF, b.cc, b.page,
                  b.strobe.column, b.lampDrive, b.reelRecord.pos[0], b.reelRecord.pos[1], b.reelRecord.pos[2],
                  b.reelRecord.pos[3], b.reelOpto, b.meterLevel.level & 0xFF, b.triac.value,
                  b.alphaRecord.enabled);
    return line;
}

BoardWiring configureMpu4Classic(TMPU4& driver, const Mpu4ClassicConfig& config, const uint8_t* switchMatrix)
{
    // Stored first, because sampleEngine() below chooses the engine from it.
    driver.board.config = config;
    // Only the pointer is kept, so the caller's matrix must outlive the board's use of it and may
    // change between reads.
    if (switchMatrix)
        driver.board.matrix = switchMatrix;
    Msm6376Ctl& msm = driver.board.msm;
    msm.engine = &driver.sampleEngine();
    msm.sampledFlag = config.sampledFlag;
    msm.soundType = config.soundType;
    msm.soundLatch = [&driver] { driver.soundLatch(0, 0); };

    // The wiring's callbacks and pointers refer to this driver, so it must stay in place for as
    // long as the wiring is used.
    TMPU4* d = &driver;
    BoardWiring w;
    w.run.clockRate = TMPU4::kClock;
    w.run.step = [d] { d->board.step(); };
    w.run.reset = [d] { resetMpu4ClassicPods(d->board); };
    w.displays.ledBlock = d->board.ledRecord.digits.data();
    w.displays.lamps = &d->board.z20lamps;
    w.displays.lampCount = MPU4::kTimedLamps;
    w.displays.alphaChar = [d](int position) {
        const alpha& a = d->board.alphaRecord;
        // A disabled display or a position outside it gives -1, which differs from every character
        // code, since those are masked to 0-255.
        if (!a.enabled || position < 0 || position >= alpha::kCells)
            return -1;
        // Codes 1-31 are the letters of the display's 6-bit set.
        const int code = a.chs[static_cast<std::size_t>(position)] & 0xFF;
        // Code 1 becomes 65, "A"; 0 and codes from 32 up pass unchanged.
        return code > 0 && code < 32 ? code + 64 : code;
    };
    // The record is handed out as raw bytes, so the layout of meters is part of this interface.
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&d->board.meterLines);
    w.outputs.triacPort = &d->board.triac.value;
    // The AUX ports are ic5's output bits.
    w.outputs.aux1 = [d] { return static_cast<uint32_t>(d->board.ic5.ora & d->board.ic5.ddra); };
    w.outputs.aux2 = [d] { return static_cast<uint32_t>(d->board.ic5.orb & d->board.ic5.ddrb); };
    // Points into the memory vector, which must not be resized while the wiring is in use.
    w.persistence.nvram = d->board.memory.data();
    w.persistence.nvramLength = TMPU4::kRamSize;
    w.persistence.powerDown = [d] { return mpu4ClassicPowerFail(*d); };
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < reels::kReels ? d->board.reelRecord.pos[static_cast<std::size_t>(reel)]
                                                 : 0;
    };
    w.status.debug = [d] { return mpu4ClassicStatusLine(*d); };
    // The AY, and the YM2413 of sound type 4, render at the machine's own rate.
    w.sound.mix = [d, scratch = std::vector<int16_t>()](float* out, int count, int) mutable {
        if (count <= 0)
            return;
        scratch.resize(static_cast<std::size_t>(count));
        d->board.ay.update(scratch.data(), count);
        for (int i = 0; i < count; ++i)
            out[i] += scratch[static_cast<std::size_t>(i)];
        if (d->board.config.soundType != 4)
            return;
        d->board.ym.fill(scratch.data(), count);
        for (int i = 0; i < count; ++i)
            out[i] += scratch[static_cast<std::size_t>(i)];
    };
    return w;
}

bool mpu4ClassicPowerFail(TMPU4& driver)
{
    // The board's mains-sense inhibit stops the input for as long as the run lasts.
    const bool inhibit = driver.board.config.mainsSenseInhibit;
    driver.board.config.mainsSenseInhibit = true;
    const bool finished = runPowerFail(driver, TMPU4::kClock, {}, [&driver] { driver.board.step(); });
    driver.board.config.mainsSenseInhibit = inhibit;
    return finished;
}
