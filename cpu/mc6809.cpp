/*
 * Resets the core, enters hardware interrupts and copies the registers to and from a byte block.
 * Interrupts are entered between instructions, either by checkInterrupts, which looks at the lines
 * in irq_state, or by takeInterrupt, which is given a kind. Both first step past a waiting SYNC,
 * then stack registers unless a CWAI has done so, then set the mask bits and load pc from a
 * vector. The save and load lists have to name the same fields in the same order.
 */
#include "cpu/mc6809.h"

#include "cpu/legacystate.h"

namespace {

constexpr uint16_t vectorFirq = 0xFFF6;
constexpr uint16_t vectorIrq = 0xFFF8;
constexpr uint16_t vectorNmi = 0xFFFC;
constexpr uint16_t vectorReset = 0xFFFE;

} // namespace

void mc6809::pushEntireState()
{
    // E has to be set before cc is stacked, because RTI looks at the stacked copy to decide
    // whether to pull everything.
    cc |= CC_E;
    auto push = [this](uint32_t v) {
        s = (s - 1) & 0xFFFF;
        write(static_cast<uint16_t>(s), static_cast<uint8_t>(v));
    };
    push(pc);
    push(pc >> 8);
    push(u);
    push(u >> 8);
    push(y);
    push(y >> 8);
    push(x);
    push(x >> 8);
    push(dp >> 8);
    push(b());
    push(a());
    // CC goes last and so lies at the lowest address, where RTI pulls it first.
    push(cc);
}

void mc6809::reset()
{
    cc |= CC_I | CC_F;
    irq_state[0] = irq_state[1] = irq_state[2] = 0;
    // Ends a CWAI or SYNC wait and also drops NmiArmed.
    int_state = 0;
    dp = 0;
    pc = readWord(vectorReset);
}

void mc6809::checkInterrupts()
{
    const bool any = irq_state[0] || irq_state[1] || irq_state[2];
    if (any && (int_state & WaitSync)) {
        // SYNC leaves pc on its own opcode, so the step makes the stacked return address the next
        // instruction. It happens even if the line is masked.
        pc = (pc + 1) & 0xFFFF;
        int_state &= static_cast<uint8_t>(~WaitSync);
    }
    // A CWAI wait has already stacked everything: the entry only fetches the vector.
    auto leaveCwai = [this]() {
        if (!(int_state & WaitCwai))
            return false;
        int_state &= static_cast<uint8_t>(~WaitCwai);
        cycles += 7;
        return true;
    };
    // One entry per call at most, in the order NMI, FIRQ, IRQ.
    if (irq_state[2]) {
        // Level-sensitive on this path: a board that holds the line re-enters on every call.
        if (!leaveCwai()) {
            pushEntireState();
            cycles += 19;
        }
        cc |= CC_I | CC_F;
        pc = readWord(vectorNmi);
    } else if (irq_state[1] && !(cc & CC_F)) {
        if (!leaveCwai()) {
            // FIRQ stacks just PC and CC; the clear E bit tells RTI to pull no more than that.
            cc &= static_cast<uint8_t>(~CC_E);
            s = (s - 1) & 0xFFFF;
            write(static_cast<uint16_t>(s), static_cast<uint8_t>(pc));
            s = (s - 1) & 0xFFFF;
            write(static_cast<uint16_t>(s), static_cast<uint8_t>(pc >> 8));
            s = (s - 1) & 0xFFFF;
            write(static_cast<uint16_t>(s), cc);
            cycles += 10;
        }
        cc |= CC_I | CC_F;
        pc = readWord(vectorFirq);
    } else if (irq_state[0] && !(cc & CC_I)) {
        if (!leaveCwai()) {
            pushEntireState();
            cycles += 19;
        }
        // Set after stacking, so RTI brings the old mask back. F is left alone, so a FIRQ can
        // still interrupt the handler.
        cc |= CC_I;
        pc = readWord(vectorIrq);
    }
}

void Z20M6809::pushEntireStateByWords()
{
    cc |= CC_E;
    auto pushWord = [this](uint32_t v) {
        // writeWord stores the high byte first, so memory ends up as after pushEntireState, but
        // the two writes of each word come in the opposite order.
        s = (s - 2) & 0xFFFF;
        writeWord(static_cast<uint16_t>(s), static_cast<uint16_t>(v));
    };
    auto pushByte = [this](uint8_t v) {
        s = (s - 1) & 0xFFFF;
        write(static_cast<uint16_t>(s), v);
    };
    pushWord(pc);
    pushWord(u);
    pushWord(y);
    pushWord(x);
    pushByte(static_cast<uint8_t>(dp >> 8));
    pushByte(b());
    pushByte(a());
    pushByte(cc);
}

void Z20M6809::takeInterrupt(int32_t kind)
{
    if (kind == 0)
        return;
    if (int_state & WaitSync) {
        pc = (pc + 1) & 0xFFFF;
        int_state &= static_cast<uint8_t>(~WaitSync);
    }
    auto leaveCwai = [this]() {
        if (!(int_state & WaitCwai))
            return false;
        int_state &= static_cast<uint8_t>(~WaitCwai);
        irqCarry += 7;
        return true;
    };
    switch (kind) {
    case 1:
        // No NMI until the program has set up its stack.
        if (!(int_state & NmiArmed))
            return;
        if (!leaveCwai()) {
            pushEntireStateByWords();
            irqCarry += 19;
        }
        cc |= CC_I | CC_F;
        pc = readWord(vectorNmi);
        break;
    case 2:
        if (cc & CC_F)
            return;
        if (!leaveCwai()) {
            cc &= static_cast<uint8_t>(~CC_E);
            s = (s - 2) & 0xFFFF;
            writeWord(static_cast<uint16_t>(s), static_cast<uint16_t>(pc));
            s = (s - 1) & 0xFFFF;
            write(static_cast<uint16_t>(s), cc);
            irqCarry += 10;
        }
        cc |= CC_I | CC_F;
        pc = readWord(vectorFirq);
        break;
    case 3:
        if (cc & CC_I)
            return;
        if (!leaveCwai()) {
            pushEntireStateByWords();
            irqCarry += 19;
        }
        cc |= CC_I;
        pc = readWord(vectorIrq);
        ++irqs;
        break;
    default: break;
    }
}

void mc6809::saveState(uint8_t*& cursor) const
{
    using legacystate::put;
    // Nine 32-bit fields and six single bytes make up the 42 of legacyStateSize.
    put(cursor, pc);
    put(cursor, ppc);
    put(cursor, dd);
    put(cursor, dp);
    put(cursor, u);
    put(cursor, s);
    put(cursor, x);
    put(cursor, y);
    put(cursor, ea);
    put(cursor, cc);
    put(cursor, ireg);
    put(cursor, irq_state[0]);
    put(cursor, irq_state[1]);
    put(cursor, irq_state[2]);
    put(cursor, int_state);
}

void mc6809::loadState(const uint8_t*& cursor)
{
    using legacystate::get;
    get(cursor, pc);
    get(cursor, ppc);
    get(cursor, dd);
    get(cursor, dp);
    get(cursor, u);
    get(cursor, s);
    get(cursor, x);
    get(cursor, y);
    get(cursor, ea);
    get(cursor, cc);
    get(cursor, ireg);
    get(cursor, irq_state[0]);
    get(cursor, irq_state[1]);
    get(cursor, irq_state[2]);
    get(cursor, int_state);
}

void mc6809::loadState(uint8_t*& cursor)
{
    const uint8_t* c = cursor;
    loadState(c);
    // The distance read is added to the caller's pointer, which moves it without casting const
    // away.
    cursor += c - cursor;
}
