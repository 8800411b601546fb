#pragma once
// mc68307: the integrated 68307 processor of the SCORPION4 board, a 68000 with its on-chip system
// integration module, two timers with a watchdog, a UART and the MBUS master. The processor owns
// its module records by value; a board derives from it, implements the bus operations (which
// receive the decoded chip select, 1-4, or 0 for none) and the port and MBUS hooks.
#include "cpu/m68000.h"
#include "cpu/m68kintegrated.h"
#include "cpu/mc68340.h"

#include <array>
#include <cstdint>

class mc68307;

// System integration module: ports A and B, interrupt control and the four chip selects.
struct sim_module {
    std::array<char, 160> message{}; // the last diagnostic line; never printed
    std::array<uint8_t, 80> sim{};   // offsets $00-$4F, reverse byte order
    uint16_t old_pa = 0, old_pb = 0; // port data as before the last byte or word write
    uint16_t pain = 0;
    uint16_t pbin = 0; // port B input pins, from the board
    uint32_t ticks = 0;
    uint8_t modulus = 0;
    mc68307* parent = nullptr;
    bool interrupt = false;
    bool intEnabled = false; // PIVR's low byte has been written

    static constexpr uint32_t kPacnt = 0x10, kPaddr = 0x12, kPadat = 0x14, kPbcnt = 0x16, kPbddr = 0x18,
                              kPbdat = 0x1A, kLicr1 = 0x20, kLicr2 = 0x22, kPicr = 0x24, kPivr = 0x26,
                              kBr0 = 0x40;

    void reset();
    void setPortBInput(uint16_t pins) { pbin = pins; }
    uint8_t readByte(uint32_t offset) const { return m68340img::get8(sim, 79 - offset); }
    uint16_t readWord(uint32_t offset) const;
    uint32_t readLong(uint32_t offset);
    void writeByte(uint32_t offset, uint8_t value);
    void writeWord(uint32_t offset, uint16_t value);
    void writeLong(uint32_t offset, uint32_t value);
    uint16_t reg(uint32_t offset) const { return m68340img::get16(sim, 79 - offset); }
    void setReg(uint32_t offset, uint32_t v) { m68340img::put16(sim, 79 - offset, v); }

private:
    void sideEffect(uint32_t offset);
};

// The two timers (timer 1 at $120, timer 2 at $130) and the software watchdog.
struct timer307 {
    std::array<uint8_t, 32> timer{}; // offsets $120-$13F, reverse byte order
    uint32_t prescale = 0;
    std::array<uint32_t, 2> ticks{};
    uint32_t wdogticks = 0;
    std::array<uint8_t, 2> enabled{};
    std::array<uint32_t, 2> acc{}; // entry 0 timer 2, entry 1 timer 1
    std::array<uint32_t, 2> pre{1, 1};
    std::array<uint8_t, 2> f40{};
    uint32_t wdAcc = 0;
    uint32_t divAcc = 0;
    uint32_t wdCount = 0;
    bool wdFired = false;

    static constexpr uint32_t kTmr = 0, kTrr = 2, kTcr = 4, kTcn = 6, kTer = 9, kWrr = 0xA, kWcn = 0xC;
    // Timer 1 or 2; its block offset within the window and its entry in acc and pre.
    static constexpr uint32_t block(int timerNumber) { return timerNumber == 1 ? 0x120 : 0x130; }
    static constexpr int entry(int timerNumber) { return timerNumber == 1 ? 1 : 0; }
    static constexpr uint32_t index(uint32_t windowOffset) { return 31 - (windowOffset - 0x120); }

    void reset();
    uint16_t reg(int timerNumber, uint32_t r) const
    {
        return m68340img::get16(timer, index(block(timerNumber) + r));
    }
    uint8_t reg8(int timerNumber, uint32_t r) const
    {
        return m68340img::get8(timer, index(block(timerNumber) + r));
    }
    void setReg(int timerNumber, uint32_t r, uint32_t v)
    {
        m68340img::put16(timer, index(block(timerNumber) + r), v);
    }
    uint8_t readByte(uint32_t windowOffset) const { return m68340img::get8(timer, index(windowOffset)); }
    uint16_t readWord(uint32_t windowOffset) const { return m68340img::get16(timer, index(windowOffset)); }
    uint32_t readLong(uint32_t windowOffset) const { return m68340img::get32(timer, index(windowOffset)); }
    void writeByte(uint32_t windowOffset, uint8_t value);
    void writeWord(uint32_t windowOffset, uint16_t value);
    void writeLong(uint32_t windowOffset, uint32_t value);
    void clock(uint32_t cycles);
    bool running() const { return (timer[index(0x121)] | timer[index(0x131)] | timer[index(0x12B)]) & 1; }

private:
    void sideEffect(uint32_t windowOffset, uint8_t oldTer);
};

// The UART as firmware sees it; characters are paced by instructions, not bits.
struct Z20Uart307 {
    uint8_t umr1 = 0, umr2 = 0, usr = 0, ucsr = 0, ucr = 0, utb = 0, uipcr = 0, uacr = 0, uisr = 0, uimr = 0,
            ubg1 = 0, ubg2 = 0, uivr = 0, uip = 0, op = 0;
    uint8_t ptr = 0;    // 0: the next mode-register access reaches UMR1
    uint32_t flags = 0; // bit 0 a character in the transmitter, bit 1 one waiting in UTB
    std::array<uint8_t, 60> txLog{};
    bool rxEnabled = false, txEnabled = false;
    uint8_t txCount = 0; // instructions until the character in the transmitter is sent
    uint8_t txLogPos = 0;
    std::array<uint8_t, 3> rxFifo{};
    uint8_t rxCount = 0;
    // The character in the transmitter, kept apart from UTB so that a character written while it
    // is sent does not replace it.
    uint8_t txShift = 0;

    void reset();
    uint8_t readRegister(uint32_t offset);
    uint8_t peekRegister(uint32_t offset) const;
    void writeRegister(uint32_t offset, uint8_t value);
    // One instruction's step; the character sent, or -1.
    int transmitStep();
};

// The UART register record kept for saved states of the older layout.
struct serial307 {
    uint8_t umr1 = 0, umr2 = 0, usr = 0, ucsr = 0, ucr = 0, urb = 0, utb = 0, uipcr = 0, uacr = 0, uisr = 0,
            uimr = 0, ubg1 = 0, ubg2 = 0, uivr = 0x0F, uip = 0, uop = 0;
    void reset() { *this = serial307{}; }
};

// The MBUS (I2C-style) master: whole bytes paced at 5,000 cycles.
struct mbus_module {
    static constexpr int32_t kByteTime = 5000;
    uint8_t madr = 0, mfdr = 0, mbcr = 0, mbsr = 0, mbdr = 0;
    uint32_t ticks = 0;
    int32_t timer = 0; // cycles left of the byte in progress
    mc68307* parent = nullptr;
    uint8_t interrupt = 0, start = 0, rxack = 0, calling = 0, rw = 0, data = 0;
    uint32_t state = 0;
    uint8_t current_block = 0, current_addr = 0;
    uint8_t z20men = 0, z20zid = 0, z20rw = 0, z20data = 0, z20state = 0;
    int32_t z20index = 0;

    void reset();
    uint8_t readRegister(uint32_t offset);
    uint8_t peekRegister(uint32_t offset) const;
    void writeRegister(uint32_t offset, uint8_t value);
    void clock(uint32_t cycles);
};

class mc68307 : public m68kIntegrated<mc68307> {
public:
    using UartTxHook = void (*)(void* ctx, uint8_t byte);

    sim_module sim;
    timer307 timer;
    serial307 serial;
    Z20Uart307 uart;
    UartTxHook uartTx = nullptr;
    void* uartTxCtx = nullptr;
    mbus_module mbus;
    uint16_t mbar_real = 0xBFFF;
    uint32_t mbar = 0;
    uint32_t scr = 0x0007F010;
    bool mbar_valid = false;
    uint32_t amask = 0;

    mc68307();
    ~mc68307() override;

    uint32_t execute() override;
    void reset();
    // Chip selects decode 8-Kbyte blocks, address bits 23-13 only; the function code plays no part.
    uint32_t chipSelect(uint32_t address, uint32_t /*functionCode*/) const
    {
        for (uint32_t n = 0; n < 4; ++n) {
            const uint32_t br = sim.reg(sim_module::kBr0 + 4 * n);
            const uint32_t orr = sim.reg(sim_module::kBr0 + 4 * n + 2);
            if ((br & 1) && ((address ^ (br << 11)) & (orr << 11) & 0x00FFE000) == 0)
                return n + 1;
        }
        return 0;
    }
    bool inWindow(uint32_t address, uint32_t functionCode) const
    {
        return (address & ~0xFFFu) == mbar && mbar_valid && !((amask >> (functionCode & 7)) & 1);
    }

    uint8_t read8(uint32_t address) override;
    uint16_t read16(uint32_t address) override;
    uint32_t read32(uint32_t address) override;
    void write8(uint32_t address, uint8_t value) override;
    void write16(uint32_t address, uint16_t value) override;
    void write32(uint32_t address, uint32_t value) override;

    // Stored window bytes for a supervisor data address: disassembling advances no device.
    uint8_t peek8(uint32_t address) override;
    uint8_t peekWindow(uint32_t offset) const;

private:
    uint32_t windowRead(uint32_t offset, int size);
    void windowWrite(uint32_t offset, int size, uint32_t value);
    static bool systemRegister(uint32_t address) { return address >= 0xF0 && address <= 0xFF; }
    uint32_t systemRead(uint32_t address, int size) const;
    void systemWrite(uint32_t address, int size, uint32_t value);
    void loadMbar(uint16_t value);
};
