/*
 * Interprets the instruction sets of two PIC microcontrollers, the 14-bit PIC16C64 and the 12-bit
 * PIC16C55. Each `step` fetches a word, moves PC on, executes, and then gives the cycles used to
 * the timers, so a timer sees an instruction's register writes before it counts. The arithmetic,
 * bit operations and TMR0 are common helpers, while register maps, stacks and ports belong to each
 * core. Registers with side effects go through `readRegister` and `writeRegister`, and a change of
 * PC there or in `execute` raises `instCycles`. Only the PIC16C64 takes interrupts and talks to a
 * host over its parallel slave port.
 */
#include "video/pic16c.h"

namespace {

constexpr uint8_t kC = 0x01;
constexpr uint8_t kDC = 0x02;
constexpr uint8_t kZ = 0x04;

inline void setZ(uint8_t& status, uint8_t r)
{
    status = static_cast<uint8_t>((status & ~kZ) | (r == 0 ? kZ : 0));
}

// 0x0F + 0x01 sets DC alone; 0xFF + 0x01 sets C, DC and Z together.
inline void setAdd(uint8_t& status, unsigned a, unsigned b)
{
    const unsigned r = a + b;
    status = static_cast<uint8_t>((status & ~(kC | kDC | kZ)) | (r > 0xFF ? kC : 0) |
                                  (((a & 0x0F) + (b & 0x0F)) > 0x0F ? kDC : 0) | ((r & 0xFF) == 0 ? kZ : 0));
}

// a - b; C and DC mean no borrow.
inline void setSub(uint8_t& status, unsigned a, unsigned b)
{
    // 0x20 - 0x01 leaves C set but DC clear, as only the low digit borrows; 5 - 7 gives 0xFE with
    // both clear.
    const unsigned r = (a - b) & 0xFF;
    status = static_cast<uint8_t>((status & ~(kC | kDC | kZ)) | (a >= b ? kC : 0) |
                                  ((a & 0x0F) >= (b & 0x0F) ? kDC : 0) | (r == 0 ? kZ : 0));
}

// The byte-oriented file operations both cores share (the operation's 4-bit code in the 14-bit
// set, from SUBWF = 2 to INCFSZ = 15). Returns the result and whether it skips.
struct FileResult {
    uint8_t value;
    bool store;
    bool skip;
};

// The STATUS flags each file operation sets, by its code: these win over a write to STATUS itself.
constexpr uint8_t kFlagsSet[16] = {0, 0, 7, 4, 4, 4, 4, 7, 4, 4, 4, 0, 1, 1, 0, 0};

// The result is only returned: the caller stores it in W or in the file register, as the
// instruction's destination bit says. STATUS is changed here at once, before that store.
inline FileResult fileOp(int code, uint8_t f, uint8_t& w, uint8_t& status, uint8_t& alu, uint8_t& oldData)
{
    uint8_t r = 0;
    switch (code) {
    case 2: // SUBWF
        oldData = f;
        r = static_cast<uint8_t>(f - w);
        setSub(status, f, w);
        break;
    case 3: // DECF
        r = static_cast<uint8_t>(f - 1);
        setZ(status, r);
        break;
    case 4: // IORWF
        r = f | w;
        setZ(status, r);
        break;
    case 5: // ANDWF
        r = f & w;
        setZ(status, r);
        break;
    case 6: // XORWF
        r = f ^ w;
        setZ(status, r);
        break;
    case 7: // ADDWF
        oldData = f;
        r = static_cast<uint8_t>(f + w);
        setAdd(status, f, w);
        break;
    case 8: // MOVF
        r = f;
        setZ(status, r);
        break;
    case 9: // COMF
        r = static_cast<uint8_t>(~f);
        setZ(status, r);
        break;
    case 10: // INCF
        r = static_cast<uint8_t>(f + 1);
        setZ(status, r);
        break;
    case 11: // DECFSZ
        // The counting skips leave STATUS alone, so a loop can count down without losing its
        // flags.
        r = static_cast<uint8_t>(f - 1);
        alu = r;
        return {r, true, r == 0};
    case 12: // RRF
        oldData = f;
        // The old carry enters at the top before the bit shifted out replaces it: 0x01 with C set
        // becomes 0x80, and C stays set.
        r = static_cast<uint8_t>((f >> 1) | ((status & kC) << 7));
        status = static_cast<uint8_t>((status & ~kC) | (f & 1));
        break;
    case 13: // RLF
        oldData = f;
        // The mirror image of the rotation above: 0x80 with C clear becomes 0x00 and sets C.
        r = static_cast<uint8_t>((f << 1) | (status & kC));
        status = static_cast<uint8_t>((status & ~kC) | (f >> 7));
        break;
    case 14: // SWAPF
        r = static_cast<uint8_t>((f << 4) | (f >> 4));
        break;
    case 15: // INCFSZ
        r = static_cast<uint8_t>(f + 1);
        alu = r;
        return {r, true, r == 0};
    default: return {0, false, false};
    }
    alu = r;
    return {r, true, false};
}

// BCF, BSF, BTFSC and BTFSS (KIND 0-3) on register A of either core; a skip advances PC within
// PCMASK and takes a second cycle.
template <typename Pic> inline void bitOp(Pic& p, uint8_t a, unsigned bitNo, unsigned kind, uint16_t pcMask)
{
    const auto bit = static_cast<uint8_t>(1u << bitNo);
    switch (kind) {
    // Clearing or setting one bit reads and rewrites the whole register. On a port this copies the
    // levels of the input pins into the latch, where they show up if those pins later become
    // outputs.
    case 0: p.writeRegister(a, static_cast<uint8_t>(p.readRegister(a) & ~bit)); return;
    case 1: p.writeRegister(a, static_cast<uint8_t>(p.readRegister(a) | bit)); return;
    default:
        // Kind 2 skips on a clear bit, kind 3 on a set one.
        if (((p.readRegister(a) & bit) != 0) == (kind == 3)) {
            p.PC = static_cast<uint16_t>((p.PC + 1) & pcMask);
            p.instCycles = 2;
        }
        return;
    }
}

// TMR0 after N instruction cycles on either core; true when it wrapped. It stands still on its
// external clock (not modelled) and for the two steps after a write.
inline bool timer0(uint8_t option, uint8_t& tmr0, uint16_t& prescaler, uint8_t& delayTimer, int n)
{
    // Bit 5 of OPTION selects the external clock, and bit 3 gives the prescaler to the watchdog,
    // in which case TMR0 counts every cycle.
    if (option & 0x20)
        return false;
    const uint8_t old = tmr0;
    if (delayTimer > 0) {
        --delayTimer;
    } else if (option & 0x08) {
        tmr0 = static_cast<uint8_t>(tmr0 + n);
    } else {
        // The rate is a power of two: 2 << (OPTION & 7).
        prescaler = static_cast<uint16_t>(prescaler + n);
        // With OPTION & 7 = 2 the rate is 8 and the shift 3: a prescaler of 7 plus 2 cycles makes
        // 9, which is one tick with 1 left over.
        const unsigned shift = (option & 7u) + 1;
        if (prescaler >> shift) {
            tmr0 = static_cast<uint8_t>(tmr0 + (prescaler >> shift));
            prescaler = static_cast<uint16_t>(prescaler & ((1u << shift) - 1));
        }
    }
    // A step adds far less than 256, so a smaller value than before can only mean a wrap.
    return tmr0 < old;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PIC16C64

bool Pic16c64::loadProgram(const uint8_t* image, size_t size)
{
    // A missing or short image is refused before the program memory is touched.
    if (!image || size < kImageBytes)
        return false;
    for (size_t i = 0; i < kImageBytes; i += 2) {
        const uint16_t w = static_cast<uint16_t>((image[i] | (image[i + 1] << 8)) & 0x3FFF);
        rom[i] = static_cast<uint8_t>(w);
        rom[i + 1] = static_cast<uint8_t>(w >> 8);
    }
    // The configuration word sits at word address 0x2007, which is byte 16398 of the image. A
    // shorter dump gets all ones, the erased state.
    config = size >= 16400 ? static_cast<uint16_t>((image[16398] | (image[16399] << 8)) & 0x3FFF) : 0x3FFF;
    return true;
}

void Pic16c64::reset()
{
    // C, DC and Z survive and bits 3-4 are set. Clearing bit 5 matters to `fileAddress`: direct
    // addressing starts in bank 0.
    STATUS = static_cast<uint8_t>((STATUS & 0x07) | 0x18);
    INTCON &= 0x01;
    PC = PREVPC = 0;
    prescaler = 0;
    delayTimer = 0;
    instCycles = 0;
    PIR1 = PIE1 = PCON = 0;
    T1CON = 0;
    t1Prescale = 0;
    // All ones puts TMR0 on its external clock, so it stands still until the program clears bit 5.
    OPTION = 0xFF;
    PCLATH = 0;
    tris = {0x3F, 0xFF, 0xFF, 0xFF, 0x07};
}

uint8_t Pic16c64::readPort(int port) const
{
    const auto p = static_cast<size_t>(port);
    if (port == 3 && (tris[4] & 0x10))
        return pspIn;
    const uint8_t pins = ports.in ? ports.in(ports.context, port) : pinsIn[p];
    // A set direction bit makes an input, read from the pin; a clear one reads back the latch.
    // With tris 0xF0, pins 0xA5 and latch 0x3C the result is 0xA0 | 0x0C = 0xAC.
    const uint8_t v = static_cast<uint8_t>((pins & tris[p]) | (latch[p] & ~tris[p]));
    return port == 0 ? v & 0x3F : port == 4 ? v & 0x07 : v;
}

uint8_t Pic16c64::fileAddress(uint16_t f) const
{
    // File 0 reaches the register FSR points at, over both banks.
    return f == 0 ? FSR : static_cast<uint8_t>(((STATUS & 0x20) << 2) | f);
}

uint8_t Pic16c64::readRegister(uint8_t a)
{
    if ((a >= 0x20 && a <= 0x7F) || (a >= 0xA0 && a <= 0xBF))
        return ram[a];
    switch (a) {
    case 0x01: return TMR0;
    case 0x02:
    case 0x82: return static_cast<uint8_t>(PC);
    case 0x03:
    case 0x83: return STATUS;
    case 0x04:
    case 0x84: return FSR;
    case 0x05:
    case 0x06:
    case 0x07: return readPort(a - 0x05);
    case 0x08:
        // In slave port mode (bit 4 of TRISE) reading port D takes the host's byte and clears the
        // input-full flag, bit 7. This is why reading a register is not a const operation.
        if (tris[4] & 0x10) {
            tris[4] &= 0x7F;
            return pspIn;
        }
        return readPort(3);
    case 0x09: return readPort(4);
    case 0x0A:
    case 0x8A: return PCLATH;
    case 0x0B:
    case 0x8B: return INTCON;
    case 0x0C: return PIR1;
    case 0x0E: return TMR1L;
    case 0x0F: return TMR1H;
    case 0x10: return T1CON;
    case 0x81: return OPTION;
    case 0x85:
    case 0x86:
    case 0x87:
    case 0x88:
    case 0x89: return tris[a - 0x85u];
    case 0x8C: return PIE1;
    case 0x8E: return PCON;
    default:
        // Unimplemented addresses, and INDF reached through FSR 0 or 0x80.
        return 0;
    }
}

void Pic16c64::writeRegister(uint8_t a, uint8_t v)
{
    if ((a >= 0x20 && a <= 0x7F) || (a >= 0xA0 && a <= 0xBF)) {
        ram[a] = v;
        return;
    }
    switch (a) {
    case 0x01:
        TMR0 = v;
        // The hold-off is counted in steps, and the step that writes TMR0 already uses up one of
        // them when its timers run.
        delayTimer = 2;
        if (!(OPTION & 0x08))
            prescaler = 0;
        break;
    case 0x02:
    case 0x82:
        // A write to PCL is a jump, with the high bits from PCLATH: PCLATH 2 and value 0x14 lead
        // to 0x214. Like other jumps it takes two cycles.
        PC = static_cast<uint16_t>(((PCLATH << 8) | v) & 0x7FF);
        instCycles = 2;
        break;
    case 0x03:
    // Bits 3 and 4 tell of time-out and power-down; the program can't write them.
    case 0x83: STATUS = static_cast<uint8_t>((v & ~0x18) | (STATUS & 0x18)); break;
    case 0x04:
    case 0x84: FSR = v; break;
    case 0x05:
    case 0x06:
    case 0x07:
        latch[a - 0x05u] = v;
        // The callback gets the byte as written, without the direction bits applied. Ports 0-2
        // carry data, while 5 and 6 carry the direction registers of ports A and B.
        if (ports.out)
            ports.out(ports.context, a - 0x05, v);
        break;
    case 0x08:
        latch[3] = v;
        // In slave port mode the byte also waits for the host, and bit 6 of TRISE marks it as
        // unread until `hostRead`.
        if (tris[4] & 0x10) {
            pspOut = v;
            tris[4] |= 0x40;
        }
        break;
    case 0x09: latch[4] = v; break;
    case 0x0A:
    case 0x8A: PCLATH = v & 0x1F; break;
    case 0x0B:
    case 0x8B: INTCON = v; break;
    case 0x0C: PIR1 = v & 0x8F; break;
    case 0x0E: TMR1L = v; break;
    case 0x0F: TMR1H = v; break;
    case 0x10: T1CON = v & 0x3F; break;
    case 0x81: OPTION = v; break;
    case 0x85:
        tris[0] = v & 0x3F;
        if (ports.out)
            ports.out(ports.context, 5, v);
        break;
    case 0x86:
        tris[1] = v;
        if (ports.out)
            ports.out(ports.context, 6, v);
        break;
    case 0x87: tris[2] = v; break;
    case 0x88: tris[3] = v; break;
    // Bits 6 and 7 are the slave port's full flags and can't be changed by writing here.
    case 0x89: tris[4] = static_cast<uint8_t>((tris[4] & 0xC0) | (v & 0x37)); break;
    case 0x8C: PIE1 = v & 0x8F; break;
    case 0x8E: PCON = v & 0x03; break;
    default: break;
    }
}

// Entry 7 is the top. There is no depth count, so a ninth nested call silently loses the oldest
// return address.
void Pic16c64::push(uint16_t value)
{
    // An eight-deep shift register: the oldest entry falls out of the bottom.
    for (size_t i = 0; i < 7; ++i)
        STACK[i] = STACK[i + 1];
    STACK[7] = value & 0x1FFF;
}

uint16_t Pic16c64::pop()
{
    const uint16_t v = STACK[7] & 0x1FFF;
    // Entry 0 keeps its value as the others move up, so popping too often returns the oldest
    // address again and again.
    for (size_t i = 7; i > 0; --i)
        STACK[i] = STACK[i - 1];
    return v;
}

void Pic16c64::execute()
{
    // PC already points at the next instruction here, which is what CALL saves and what a read of
    // PCL returns.
    const uint16_t op = opcode;
    switch (op >> 12) {
    case 0: {
        const int code = (op >> 8) & 0x0F;
        if (code == 0) {
            if (op & 0x80) { // MOVWF
                writeRegister(fileAddress(op & 0x7F), W);
                return;
            }
            switch (op) {
            case 0x0008: // RETURN
                PC = pop() & 0x7FF;
                instCycles = 2;
                break;
            case 0x0009: // RETFIE
                PC = pop() & 0x7FF;
                // Interrupts are enabled again with the return, undoing what `step` did on entry,
                // so a request still pending is taken on the very next step.
                INTCON |= 0x80;
                instCycles = 2;
                break;
            case 0x0062: OPTION = W; break;
            case 0x0063: // SLEEP: no sleep state; the program goes on
                if (OPTION & 0x08)
                    prescaler = 0;
                STATUS = static_cast<uint8_t>((STATUS & ~0x08) | 0x10);
                break;
            case 0x0064: // CLRWDT
                if (OPTION & 0x08)
                    prescaler = 0;
                STATUS |= 0x18;
                break;
            case 0x0065:
            case 0x0066:
            // 0x65 to 0x67 map to the direction registers 0x85 to 0x87, so a TRIS instruction has
            // the same effects as a banked write.
            case 0x0067: writeRegister(static_cast<uint8_t>(0x85 + (op - 0x65)), W); break;
            default: break;
            }
            return;
        }
        // Worked out once, before the operation can alter STATUS or FSR, so that the read and the
        // write hit the same register.
        const uint8_t a = fileAddress(op & 0x7F);
        if (code == 1) { // CLRW, CLRF
            if (op & 0x80)
                writeRegister(a, 0);
            else
                W = 0;
            // Set after the clear, so that clearing STATUS itself still ends with Z set.
            STATUS |= kZ;
            return;
        }
        const FileResult r = fileOp(code, readRegister(a), W, STATUS, ALU, oldData);
        // The destination is written before the flags the operation sets.
        const uint8_t flags = STATUS;
        if (op & 0x80) {
            writeRegister(a, r.value);
            // With W = 0, ANDWF on STATUS writes 0, which would wipe the Z flag the zero result
            // has just set; the saved flags put it back.
            if (a == 0x03 || a == 0x83)
                STATUS = static_cast<uint8_t>((STATUS & ~kFlagsSet[code]) | (flags & kFlagsSet[code]));
        } else {
            W = r.value;
        }
        if (r.skip) {
            PC = (PC + 1) & 0x7FF;
            instCycles = 2;
        }
        return;
    }
    case 1: bitOp(*this, fileAddress(op & 0x7F), (op >> 7) & 7u, (op >> 10) & 3u, 0x7FF); return;
    case 2:
        // Bit 11 clear is CALL, set is GOTO; both carry the full 11-bit target.
        if (!(op & 0x0800))
            push(PC);
        PC = op & 0x7FF;
        instCycles = 2;
        return;
    default: {
        const uint8_t k = op & 0xFF;
        switch ((op >> 8) & 0x0F) {
        case 0:
        case 1:
        case 2:
        case 3: W = k; break;
        case 4:
        case 5:
        case 6:
        case 7:
            W = k;
            PC = pop() & 0x7FF;
            instCycles = 2;
            break;
        case 8:
            W |= k;
            setZ(STATUS, W);
            ALU = W;
            break;
        case 9:
            W &= k;
            setZ(STATUS, W);
            ALU = W;
            break;
        case 10:
            W ^= k;
            setZ(STATUS, W);
            ALU = W;
            break;
        case 12:
        case 13:
            oldData = W;
            // The literal is the minuend: k - W, not W - k. The flags are taken first because W is
            // overwritten on the next line.
            setSub(STATUS, k, W);
            W = static_cast<uint8_t>(k - W);
            ALU = W;
            break;
        case 14:
        case 15:
            oldData = W;
            setAdd(STATUS, k, W);
            W = static_cast<uint8_t>(k + W);
            ALU = W;
            break;
        default: break;
        }
        return;
    }
    }
}

void Pic16c64::clockTimers(int n)
{
    if (timer0(OPTION, TMR0, prescaler, delayTimer, n))
        INTCON |= 0x04;
    // Timer 1 counts only when switched on (bit 0) and on the internal clock (bit 1 clear).
    if ((T1CON & 3) == 1) {
        const unsigned shift = (T1CON >> 4) & 3u;
        const unsigned counted = t1Prescale + static_cast<unsigned>(n);
        // The remainder is carried to the next step. With a shift of 3, 7 waiting cycles plus 2
        // make one tick and leave 1.
        t1Prescale = static_cast<uint8_t>(counted & ((1u << shift) - 1));
        if (const unsigned ticks = counted >> shift) {
            const unsigned v = ((unsigned{TMR1H} << 8) | TMR1L) + ticks;
            TMR1L = static_cast<uint8_t>(v);
            TMR1H = static_cast<uint8_t>(v >> 8);
            // The counter itself has wrapped through the byte casts; the unwrapped sum shows the
            // overflow.
            if (v > 0xFFFF)
                PIR1 |= 0x01;
        }
    }
}

// One instruction or one interrupt entry per call, returning the cycles it took. A request raised
// by the timers at the end of one step is therefore seen at the start of the next.
int Pic16c64::step()
{
    int n;
    // The global enable must be set together with one matching pair of enable and request bits:
    // TMR0, the external pin, the port B change, or any peripheral request that PIE1 lets through.
    if ((INTCON & 0x80) && (((INTCON & 0x20) && (INTCON & 0x04)) || ((INTCON & 0x10) && (INTCON & 0x02)) ||
                            ((INTCON & 0x08) && (INTCON & 0x01)) || ((INTCON & 0x40) && (PIR1 & PIE1)))) {
        // The global enable is dropped so the handler at address 4 isn't interrupted in turn. The
        // request bits stay set: the program must clear them before it returns, or it enters the
        // handler again.
        INTCON &= 0x7F;
        push(PC);
        PC = 4;
        ++interrupts;
        n = 2;
    } else {
        PREVPC = PC;
        opcode = word(PC);
        PC = (PC + 1) & 0x7FF;
        instCycles = 1;
        execute();
        n = instCycles;
    }
    clockTimers(n);
    cycles += static_cast<uint64_t>(n);
    return n;
}

// Taking the byte clears the output-full flag and raises the slave port request, which tells the
// program it may send another. Outside slave port mode the bus reads 0xFF and nothing changes.
uint8_t Pic16c64::hostRead()
{
    ++hostReads;
    if (!(tris[4] & 0x10))
        return 0xFF;
    PIR1 |= 0x80;
    tris[4] &= static_cast<uint8_t>(~0x40);
    return pspOut;
}

void Pic16c64::hostWrite(uint8_t value)
{
    ++hostWrites;
    if (!(tris[4] & 0x10))
        return;
    // The first byte is kept and the new one dropped. Bit 5 of TRISE records the overflow and
    // stays until the program writes it to 0.
    if (tris[4] & 0x80) {
        // The program has not taken the last byte yet: this one is lost.
        ++overruns;
        tris[4] |= 0xA0;
        PIR1 |= 0x80;
        return;
    }
    pspIn = value;
    tris[4] |= 0x80;
    PIR1 |= 0x80;
}

// ---------------------------------------------------------------------------------------------
// PIC16C55

bool Pic16c55::loadProgram(const uint8_t* image, size_t size)
{
    if (!image || size < kImageBytes)
        return false;
    for (size_t i = 0; i < kImageBytes; i += 2) {
        const uint16_t w = static_cast<uint16_t>((image[i] | (image[i + 1] << 8)) & 0x0FFF);
        rom[i] = static_cast<uint8_t>(w);
        rom[i + 1] = static_cast<uint8_t>(w >> 8);
    }
    // The configuration word follows directly after the 512 program words, at byte 1024.
    config = size >= 1026 ? static_cast<uint16_t>((image[1024] | (image[1025] << 8)) & 0x0FFF) : 0x0FFF;
    return true;
}

void Pic16c55::reset()
{
    // The flags C, DC and Z survive; the page and bank bits above bit 4 are cleared.
    STATUS = static_cast<uint8_t>((STATUS & 0x07) | 0x18);
    FSR |= 0xE0;
    prescaler = 0;
    delayTimer = 0;
    instCycles = 0;
    // After the word at 0x1FF has been fetched, PC wraps to 0, so the program carries on from the
    // bottom unless that word jumps.
    PC = PREVPC = 0x1FF; // the reset vector is the last word
    OPTION = 0x3F;
    tris = {0x0F, 0xFF, 0xFF};
}

uint8_t Pic16c55::readPort(int port) const
{
    const auto p = static_cast<size_t>(port);
    // With no input callback the pins read high.
    const uint8_t pins = ports.in ? ports.in(ports.context, port) : 0xFF;
    const uint8_t v = static_cast<uint8_t>((pins & tris[p]) | (latch[p] & ~tris[p]));
    return port == 0 ? v & 0x0F : v;
}

uint8_t Pic16c55::readRegister(uint8_t a)
{
    // Registers are reached by five bits only. The upper three bits of FSR don't exist and read as
    // ones, which is why they are forced on reads, writes and reset.
    a &= 0x1F;
    if (a >= 8)
        return ram[a];
    switch (a) {
    case 1: return TMR0;
    case 2: return static_cast<uint8_t>(PC);
    case 3: return STATUS;
    case 4: return FSR | 0xE0;
    case 5: return readPort(0) | 0xF0;
    case 6: return readPort(1);
    case 7: return readPort(2);
    default: return 0; // INDF reached through FSR pointing at itself
    }
}

void Pic16c55::writeRegister(uint8_t a, uint8_t v)
{
    a &= 0x1F;
    if (a >= 8) {
        ram[a] = v;
        return;
    }
    switch (a) {
    case 1:
        TMR0 = v;
        delayTimer = 2;
        if (!(OPTION & 0x08))
            prescaler = 0;
        break;
    case 2:
        // Only eight bits are loaded and bit 8 becomes 0, so a computed jump lands in the first
        // 256 words. ADDWF PCL at 0x10 with W = 3 goes to 0x14, since PC had already moved on to
        // 0x11.
        PC = v;
        instCycles += 1;
        break;
    case 3: STATUS = static_cast<uint8_t>((v & ~0x18) | (STATUS & 0x18)); break;
    case 4: FSR = v | 0xE0; break;
    case 5:
        latch[0] = v & 0x0F;
        if (ports.out)
            ports.out(ports.context, 0, v & 0x0F);
        break;
    case 6:
    case 7:
        latch[a - 5u] = v;
        if (ports.out)
            ports.out(ports.context, a - 5, v);
        break;
    default: break;
    }
}

void Pic16c55::execute()
{
    const uint16_t op = opcode;
    uint8_t oldData = 0;
    const auto fileOf = [&](uint16_t f) -> uint8_t {
        // File 0 stands for the register FSR points at; if that is 0 again, reads give 0 and
        // writes are ignored.
        return f == 0 ? (FSR & 0x1F) : static_cast<uint8_t>(f);
    };
    switch (op >> 8) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3: {
        // 0000 00xx xxxx: control, MOVWF, CLRW/CLRF; from 0000 10: the file operations.
        const int code = (op >> 6) & 0x0F;
        if (code == 0) {
            if (op & 0x20) { // MOVWF
                writeRegister(fileOf(op & 0x1F), W);
                return;
            }
            switch (op) {
            case 0x002: OPTION = W & 0x3F; break;
            case 0x003: // SLEEP: the program goes on
                STATUS = static_cast<uint8_t>((STATUS & ~0x08) | 0x10);
                break;
            case 0x004:
                if (OPTION & 0x08)
                    prescaler = 0;
                STATUS |= 0x18;
                break;
            case 0x005:
            case 0x006:
            case 0x007: {
                const auto p = static_cast<size_t>(op - 5);
                tris[p] = p == 0 ? (W & 0x0F) : W;
                // Callback ports 3-5 carry the direction registers of ports A-C, just as 0-2 carry
                // their data.
                if (ports.out)
                    ports.out(ports.context, static_cast<int>(3 + p), W);
                break;
            }
            default: break;
            }
            return;
        }
        const uint8_t a = fileOf(op & 0x1F);
        if (code == 1) { // CLRW, CLRF
            if (op & 0x20)
                writeRegister(a, 0);
            else
                W = 0;
            STATUS |= kZ;
            return;
        }
        // The 12-bit codes run SUBWF = 2 ... INCFSZ = 15, as in the 14-bit set.
        const FileResult r = fileOp(code, readRegister(a), W, STATUS, ALU, oldData);
        const uint8_t flags = STATUS;
        if (op & 0x20) {
            writeRegister(a, r.value);
            // The flags of the operation win over the byte stored in STATUS, as in the other core.
            if (a == 3)
                STATUS = static_cast<uint8_t>((STATUS & ~kFlagsSet[code]) | (flags & kFlagsSet[code]));
        } else {
            W = r.value;
        }
        if (r.skip) {
            PC = (PC + 1) & 0x1FF;
            instCycles = 2;
        }
        return;
    }
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: bitOp(*this, fileOf(op & 0x1F), (op >> 5) & 7u, (op >> 8) & 3u, 0x1FF); return;
    case 0x8: // RETLW
        W = op & 0xFF;
        // Entry 1 is the top of the two-deep stack, and entry 0 keeps its value. RETLW is the only
        // return here, so W always changes on the way back.
        PC = STACK[1] & 0x1FF;
        STACK[1] = STACK[0];
        instCycles = 2;
        return;
    case 0x9: // CALL: only the first 256 words
        // A third nested call pushes the oldest return address out.
        STACK[0] = STACK[1];
        STACK[1] = PC;
        PC = op & 0xFF;
        instCycles = 2;
        return;
    case 0xA:
    case 0xB:
        PC = op & 0x1FF;
        instCycles = 2;
        return;
    case 0xC: W = op & 0xFF; return;
    case 0xD:
        W |= op & 0xFF;
        setZ(STATUS, W);
        ALU = W;
        return;
    case 0xE:
        W &= op & 0xFF;
        setZ(STATUS, W);
        ALU = W;
        return;
    default:
        W ^= op & 0xFF;
        setZ(STATUS, W);
        ALU = W;
        return;
    }
}

// There are no interrupts to test for, so each step is exactly one instruction.
int Pic16c55::step()
{
    PREVPC = PC;
    opcode = word(PC);
    PC = (PC + 1) & 0x1FF;
    instCycles = 1;
    execute();
    const int n = instCycles;
    timer0(OPTION, TMR0, prescaler, delayTimer, n); // the 16C55 has no overflow flag
    cycles += static_cast<uint64_t>(n);
    return n;
}
