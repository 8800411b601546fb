#pragma once

#include <array>
#include <cstdint>
#include <functional>

// Zilog Z180 (Z80180 / Z8S180) interpreter with its on-chip MMU, reload timers, serial channels
// and DMA. A board derives from it and supplies physical memory and outside ports; run executes
// one instruction (more while on-chip DMA is enabled) and returns the cycles used.
class Z20Z180 {
public:
    // One asynchronous serial channel. The board assigns onTransmit and feeds received bytes
    // through rsr and rxTimer.
    struct Asci {
        int32_t txTimer = 0;
        int32_t rxTimer = 0;
        uint8_t cntla = 0, cntlb = 0, stat = 0;
        uint8_t tdr = 0, tsr = 0, rdr = 0, rsr = 0;
        int32_t rate = 0;
        int32_t charTime = 0;
        uint8_t txPending = 0;
        std::function<void(uint8_t)> onTransmit;

        void clock(int32_t cycles);
        void updateTiming();
    };

    // STAT bits.
    static constexpr uint8_t RDRF = 0x80, OVRN = 0x40, RIE = 0x08, TDRE = 0x02, TIE = 0x01;

    Z20Z180();
    virtual ~Z20Z180() = default;

    virtual uint8_t readMemory(uint32_t address) = 0;
    virtual void writeMemory(uint32_t address, uint8_t value) = 0;
    virtual uint8_t readPort(uint16_t port) = 0;
    virtual void writePort(uint16_t port, uint8_t value) = 0;
    virtual uint8_t interruptAckByte() { return 0xFF; }

    void reset();
    int32_t run();
    void setInputLine(int line, int level);
    // One instruction of bytes (at least four) as a listing line in text (at most 64 characters
    // with the terminator). Returns its length, 1 to 4.
    static int disassemble(uint16_t address, const uint8_t* bytes, char* text);

    uint8_t readInternal(uint16_t port);
    void writeInternal(uint16_t port, uint8_t value);
    void updateMmu();
    void clockPrt(int32_t cycles);
    int32_t runDma0(int32_t allowance);
    int32_t runDma1();

    // State, in save-state order.
    int32_t prepc = 0;
    uint32_t pc = 0, sp = 0;
    uint32_t af = 0, bc = 0, de = 0, hl = 0, ix = 0, iy = 0;
    uint32_t af2 = 0, bc2 = 0, de2 = 0, hl2 = 0;
    uint8_t r = 0, r2 = 0;
    uint8_t iff1 = 0, iff2 = 0;
    uint8_t halt = 0; // 0 running, 1 HALT, 2 SLP
    uint8_t im = 0, i = 0;
    uint8_t tmdrLatch = 0;
    std::array<uint8_t, 2> readTcrTmdr{};
    uint32_t iol = 0;
    std::array<uint8_t, 64> io{};
    std::array<uint32_t, 16> mmu{};
    std::array<uint8_t, 2> tmdrValue{};
    std::array<uint16_t, 2> tmdr{};
    std::array<uint8_t, 2> tif{};
    uint8_t nmiState = 0, nmiPending = 0;
    std::array<uint8_t, 3> irqState{};
    std::array<uint8_t, 12> intPending{};
    uint8_t afterEI = 0;
    uint32_t ea = 0;
    uint8_t prescale = 0;
    uint8_t f233 = 0, f234 = 0;
    int32_t icount = 0;
    int32_t extra = 0;
    std::array<Asci, 2> asci{};
    uint32_t zidQuirks = 0;
    uint32_t illegalOps = 0;
    uint32_t slpCount = 0;
    std::array<uint32_t, 12> irqCount{};

    // Internal register addresses and DMA lines used by the peripherals.
    enum : uint8_t {
        CNTR = 0x0A,
        RLDR0L = 0x0E,
        TCR = 0x10,
        RLDR1L = 0x16,
        SAR0L = 0x20,
        DAR0L = 0x23,
        BCR0L = 0x26,
        DSTAT = 0x30,
        DMODE = 0x31,
        IL = 0x33,
        ITC = 0x34,
        CBR = 0x38,
        BBR = 0x39,
        CBAR = 0x3A,
        ICR = 0x3F,
    };
    static constexpr uint32_t TEND0 = 1u << 17;

private:
    struct Ops; // what the Z80 family's shared instruction handlers see of this core

    void step();
    int32_t acceptInterrupt(int index);
    void leaveHalt();
    void executeInstruction(uint8_t op);
    void prtTick();
    void armFlagClear(int timer);

    uint8_t ioIn(uint16_t port);
    void ioOut(uint16_t port, uint8_t value);
};
