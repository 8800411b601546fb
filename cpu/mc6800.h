#pragma once
// Motorola 6800 and Hitachi HD6303 interpreter with the HD6303 family's on-chip timer and
// register model. A board derives from mc6800 (or one of the second-generation variants),
// implements read and write as its memory map and raises interrupts itself.
#include <cstdint>
#include <functional>
#include <string>

// Register record; the field names are the save-state keys.
struct m6800_Regs {
    uint32_t ppc = 0;
    uint32_t pc = 0;
    uint32_t s = 0;
    uint32_t x = 0;
    uint32_t d = 0;
    uint8_t cc = 0;
    uint8_t wai_state = 0;
    uint8_t nmi_state = 0;
    uint8_t irq_state[2] = {0, 0};
    uint8_t ic_eddge = 0;
    std::function<void(int32_t)> irqAckCallback;
    int32_t extra_cycles = 0;
    const uint8_t* cycles = nullptr;
    // On-chip registers.
    uint8_t port1_ddr = 0, port2_ddr = 0, port1_data = 0, port2_data = 0;
    uint8_t port5_data = 0, port6_ddr = 0, port6_data = 0, port7_data = 0;
    uint8_t sci_rmcr = 0;
    uint8_t sci_trcsr1 = 0;
    uint8_t sci_rdr = 0;
    uint8_t sci_tdr = 0;
    uint8_t sci_tx_byte = 0;
    int32_t sci_tx_cd = 0;
    int32_t sci_rx_cd = 0;
    uint8_t tcsr = 0;
    uint8_t pending_tcsr = 0;
    uint8_t irq2 = 0;
    uint8_t ram_ctrl = 0;
    uint32_t counter = 0;
    uint32_t output_compare = 0;
    uint16_t input_capture = 0;
    uint32_t output_compare2 = 0;
    uint8_t tcsr2 = 0;
    uint8_t ocr2_active = 0;
    uint8_t tcsr3 = 0;
    uint8_t tconr = 0;
    uint8_t t2cnt = 0;
    uint8_t t2_active = 0;
    int32_t t2_prescale = 0;
    uint8_t in_enter_irq = 0;
    int32_t irq_depth = 0;
    uint32_t timer_over = 0;
};

class mc6800 {
public:
    enum : uint8_t { CC_C = 0x01, CC_V = 0x02, CC_Z = 0x04, CC_N = 0x08, CC_I = 0x10, CC_H = 0x20 };

    mc6800();
    ~mc6800() = default;
    virtual int32_t execute();
    virtual uint8_t read(uint16_t address) = 0;
    virtual void write(uint16_t address, uint8_t value) = 0;

    void takeInterrupt(uint16_t vector);
    void reset();
    int32_t disassemble(uint16_t address, std::string& text);
    uint8_t readInternalReg(int index);
    void writeInternalReg(int index, uint8_t value);

    [[gnu::always_inline]] uint8_t a() const { return static_cast<uint8_t>(regs.d >> 8); }
    [[gnu::always_inline]] uint8_t b() const { return static_cast<uint8_t>(regs.d); }
    [[gnu::always_inline]] void setA(uint8_t v)
    {
        regs.d = (regs.d & 0x00FF) | static_cast<uint32_t>(v) << 8;
    }
    [[gnu::always_inline]] void setB(uint8_t v) { regs.d = (regs.d & 0xFF00) | v; }

    m6800_Regs regs;
    int32_t m6800_subtype = 0;
    uint8_t z20Core = 0;
    uint32_t timerLatch09 = 0;
    uint32_t nextTimerEvent = 0;

protected:
    void checkInterrupts();
    void checkTimerEvent();
    [[gnu::always_inline]] void chargeCycles(int32_t n)
    {
        if (n <= 0)
            return;
        regs.counter += static_cast<uint32_t>(n);
        if (regs.counter >= nextTimerEvent)
            checkTimerEvent();
    }
    void normaliseCounter();
    [[gnu::always_inline]] void recomputeNextEvent()
    {
        uint32_t next = regs.output_compare < regs.timer_over ? regs.output_compare : regs.timer_over;
        if (regs.ocr2_active && regs.output_compare2 < next)
            next = regs.output_compare2;
        nextTimerEvent = next;
    }
    void recomputeIrq2() { regs.irq2 = static_cast<uint8_t>(regs.tcsr & ((regs.tcsr & 0xFC) << 3)); }
    // Pushes PC, X, A, B, CC in the board generation's write order.
    void stackAll();
    void push8(uint8_t v);
    void push16(uint16_t v);
    uint8_t pull8();
    uint16_t pull16();

private:
    // One instruction for a model (Hd) and stacking order (Z20) fixed at compile time.
    template <bool Hd, bool Z20> int32_t step();
    template <bool Hd, bool Z20, int Op> void executeOp();
    void counterWritten();
    void compareWritten(uint32_t& compare);
};

// Second-generation 6800 boards: the board adds the entry cycles to its next step itself.
class Z20M6800 : public mc6800 {
public:
    Z20M6800();
    void takeInterrupt(uint16_t vector);

    int32_t irqCarry = 0;
    uint32_t irqs = 0;
    uint32_t nmis = 0;
};

// HD6303 boards with their own on-chip registers and RAM in front of the external bus.
class Z20Hd6303 : public Z20M6800 {
public:
    Z20Hd6303();
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    virtual ~Z20Hd6303();
    virtual uint8_t externalRead(uint16_t address) = 0;
    virtual void externalWrite(uint16_t address, uint8_t value) = 0;
    virtual void portWrite(int port, uint8_t value, uint8_t changed);
    virtual uint8_t portRead(int port);
    virtual void internalWritten(uint16_t address, uint8_t value);
    virtual uint8_t internalReadFilter(uint16_t address, uint8_t value);

    uint8_t onChip[0x28] = {};
    uint8_t internalRam[256] = {};
};

using Read6800Fn = uint8_t (*)(void* user, uint16_t address);
// One line of text for the instruction at address; returns its length (1-3).
int32_t disassemble6800(uint16_t address, std::string& text, bool hd6303, Read6800Fn read, void* user);

extern const uint8_t cycleTable6800[256];
extern const uint8_t cycleTableHd6303[256];
