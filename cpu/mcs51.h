#pragma once
// Intel MCS-51 (8051 family) interpreter. A board derives from it, supplies program memory and,
// as far as it needs them, the ports and external data; its driver calls execute once per step
// and gets the machine cycles used (one machine cycle is twelve oscillator periods).
#include <array>
#include <cstdint>
#include <string>

class Z20Mcs51 {
public:
    // Variant bits of `features`.
    enum : uint16_t {
        F8052 = 0x01,       // timer 2 and its interrupt
        FPowerMgmt = 0x02,  // PCON idle and power-down act
        FExtPriority = 0x04 // IPH, SADDR and SADEN cleared at reset
    };

    Z20Mcs51();
    virtual uint8_t readCode(uint16_t address) = 0;
    virtual uint8_t readPort(int port);
    virtual void writePort(int port, uint8_t value);
    virtual uint8_t readExternal(uint16_t address);
    virtual void writeExternal(uint16_t address, uint8_t value);
    virtual void onInternalRead(uint8_t address, uint8_t value);
    virtual void onInternalWrite(uint8_t address, uint8_t value);
    virtual ~Z20Mcs51();

    int32_t execute();
    void reset();
    void setInputLine(int line, int level);
    // One line of text for the instruction at address; returns its length in bytes (1-3).
    int disassemble(uint16_t address, std::string& text);

    uint8_t readSfr(uint8_t address);
    void writeSfr(uint8_t address, uint8_t value);
    void clockPeripherals(int cycles)
    {
        // The usual set-up of a serial link: timer 0 stopped outside mode 3, timer 1 an
        // auto-reload baud clock run by TR1 alone, timer 2 stopped, the port in mode 1 or 3. This
        // does exactly what the general path does for it, without its mode decode.
        const uint8_t tmod = sfr[TMOD];
        const uint8_t tcon = sfr[TCON];
        if ((tcon & 0x50) == 0x40 && (tmod & 0xF0) == 0x20 && (tmod & 3) != 3 && (sfr[SCON] & 0x40) &&
            !((features & F8052) && (sfr[T2CON] & 0x04))) [[likely]] {
            t1Cnt = 0;
            const unsigned v = sfr[TL1] + static_cast<unsigned>(cycles);
            if (v > 0xFF) {
                sfr[TL1] = static_cast<uint8_t>(v + sfr[TH1]);
                sfr[TCON] = static_cast<uint8_t>(tcon | 0x80);
                serialBaudTick();
            } else {
                sfr[TL1] = static_cast<uint8_t>(v);
            }
            return;
        }
        clockPeripheralsGeneral(cycles);
    }
    void setPriorities();

    // State, in save order.
    uint16_t ppc = 0;
    uint16_t pc = 0;
    uint16_t features = 0;
    uint8_t rmw = 0;
    int32_t instCycles = 0;
    uint32_t ramMask = 0x7F;
    int32_t numInterrupts = 5;
    int32_t recalcParity = 0;
    uint32_t lastLineState = 0;
    int32_t t0Cnt = 0;
    int32_t t1Cnt = 0;
    int32_t t2Cnt = 0;
    int32_t t2exCnt = 0;
    int32_t curIrqPrio = -1;
    uint8_t irqActive = 0;
    std::array<uint8_t, 8> irqPrio{};
    uint8_t dpsAddr = 0;
    int32_t icount = 0;
    uint8_t uartOut = 0;
    uint8_t uartBits = 0;
    int32_t smodDiv = 0;
    int32_t rxClk = 0;
    int32_t txClk = 0;
    uint8_t rxBits = 0;
    uint8_t txDone = 0;
    uint8_t rxByte = 0;
    uint8_t rxPending = 0;
    uint8_t bit9 = 0;
    uint8_t taState = 0;
    uint8_t ds320 = 0;
    // Whether internal RAM accesses call onInternalRead and onInternalWrite: a virtual call per
    // access, which a board whose hooks only report to the bus watch spares itself while nothing
    // watches. Not saved.
    bool internalHooks = true;
    // The board's program memory when it is one plain 64 KiB block: instruction fetches read it
    // directly instead of calling readCode. Null: every fetch calls readCode. Not saved.
    const uint8_t* codeMemory = nullptr;
    std::array<uint8_t, 256> iram{};
    std::array<uint8_t, 256> sfr{};
    // Disassembler symbol table (built on first use) and text buffers.
    bool namesBuilt = false;
    std::array<const char*, 512> names{};
    char nameBuf[4][32] = {};
    int nameIdx = 0;
    char bitBuf[32] = {};

    // SFR addresses.
    enum : uint8_t {
        P0 = 0x80,
        SP = 0x81,
        DPL = 0x82,
        DPH = 0x83,
        DPL1 = 0x84,
        DPH1 = 0x85,
        DPS = 0x86,
        PCON = 0x87,
        TCON = 0x88,
        TMOD = 0x89,
        TL0 = 0x8A,
        TL1 = 0x8B,
        TH0 = 0x8C,
        TH1 = 0x8D,
        CKCON = 0x8E,
        P1 = 0x90,
        EXIF = 0x91,
        SCON = 0x98,
        SBUF = 0x99,
        P2 = 0xA0,
        IE = 0xA8,
        SADDR = 0xA9,
        P3 = 0xB0,
        IPH = 0xB7,
        IP = 0xB8,
        SADEN = 0xB9,
        SCON1 = 0xC0,
        SBUF1 = 0xC1,
        TA = 0xC7,
        T2CON = 0xC8,
        RCAP2L = 0xCA,
        RCAP2H = 0xCB,
        TL2 = 0xCC,
        TH2 = 0xCD,
        PSW = 0xD0,
        WDCON = 0xD8,
        ACC = 0xE0,
        EIE = 0xE8,
        B = 0xF0,
        EIP = 0xF8
    };

private:
    void clockPeripheralsGeneral(int cycles);
    void checkInterrupts();
    void executeOpcode(uint8_t op);
    void clockTimer0(int cycles);
    void clockTimer1(int cycles);
    void clockTimer2(int cycles);
    void startTransmit(uint8_t value);
    void serialClock();
    // One tick of the baud clock of a port in mode 1 or 3.
    void serialBaudTick()
    {
        const int smod = (sfr[PCON] >> 7) & 1;
        smodDiv = (smodDiv + 1) & (smod + 1);
        if (smodDiv == 0) {
            const uint8_t t2con = (features & F8052) ? sfr[T2CON] : 0;
            if (!(t2con & 0x10))
                ++txClk;
            if (!(t2con & 0x20))
                ++rxClk;
        }
        if (txClk >= 16 || rxClk >= 16)
            serialCompletion();
    }
    void serialCompletion();

    uint8_t& reg(int n) { return iram[(sfr[PSW] & 0x18) | n]; }
    uint8_t acc() const { return sfr[ACC]; }
    void setAcc(uint8_t v)
    {
        sfr[ACC] = v;
        recalcParity = 1;
    }
    uint8_t fetch()
    {
        const uint16_t at = pc++;
        return codeMemory ? codeMemory[at] : readCode(at);
    }
    uint8_t readDirect(uint8_t a);
    void writeDirect(uint8_t a, uint8_t v);
    uint8_t readIndirect(uint8_t a);
    void writeIndirect(uint8_t a, uint8_t v);
    bool readBit(uint8_t b);
    void writeBit(uint8_t b, bool v);
    void push(uint8_t v);
    uint8_t pop();
    uint16_t dptr() const;
    void setDptr(uint16_t v);
    bool cy() const { return sfr[PSW] & 0x80; }
    void setCy(bool c) { sfr[PSW] = static_cast<uint8_t>((sfr[PSW] & 0x7F) | (c ? 0x80 : 0)); }
    void add(uint8_t v, bool carryIn);
    void subb(uint8_t v);
    void jumpRel(uint8_t disp) { pc = static_cast<uint16_t>(pc + static_cast<int8_t>(disp)); }
    const char* directName(uint8_t a);
    const char* bitName(uint8_t b);
    void buildNames();
};
