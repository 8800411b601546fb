#pragma once
// The MPU6 board's FPGA serial ports and its character LCD. The FPGA holds four simple UARTs;
// three carry one ccTalk device each on a wire of its own, so every byte a port sends is heard by
// that port again before the device answers. The LCD is an HD44780-style controller that the
// program strobes through GPIO pins, a nibble or a byte at a time.
#include <array>
#include <cstddef>
#include <cstdint>

struct Z20Mpu6Uarts {
    static constexpr int kPorts = 4;
    static constexpr int kFifo = 3;
    struct Uart {
        uint8_t mode = 0;    // bits 0-2 the baud code, bit 6 the transmitter on
        uint8_t status = 0;  // bit 7 receive data ready, bit 6 transmit holding register empty
        uint8_t control = 0; // bits 7-6 the interrupt line
        uint8_t txOut = 0;   // the last byte wholly sent, for the device
        uint8_t txHold = 0;
        uint8_t txShift = 0;
        int32_t txTimer = 0; // cycles until txShift is out; 0 idle
        int32_t rxTimer = 0; // cycles until rxNext is in; 0 idle
        uint8_t option = 0;  // bits 1-0 = 2: local loopback
        int32_t baud = 0;
        uint32_t txDone = 0; // txOut not yet handed to the device
        int32_t level = 0;
        std::array<uint8_t, kFifo> rxFifo{};
        uint8_t rxCount = 0;
        uint8_t rxNext = 0;
        int32_t charTime = 0;
    };
    std::array<Uart, kPorts> u{};
    // Bit n: port n shifts a byte out; bit 4 + n: a byte is on its way in; bit 8 + n: the
    // holding register is full.
    uint32_t act = 0;

    static int32_t baudOf(int code);
    static int32_t charTimeOf(int32_t baud);
    // Register r of port n: writes to 0 (mode), 1 (control), 3 (transmit), 5 (option).
    void write(int n, int r, uint8_t value);
    // Reads of 2 (status) and 4 (receive); other registers read 0.
    uint8_t read(int n, int r);
    // A byte into port n's receive FIFO; dropped while three wait.
    void receive(int n, uint8_t byte);
    void tick(uint32_t cycles);
    // Reset: what the ports were sending and receiving is forgotten.
    void clearTransfers();
    // Whether port n has a loopback wiring.
    bool loopback(int n) const { return (u[static_cast<std::size_t>(n)].option & 3) == 2; }
};

struct Z20Hd44780 {
    static constexpr int kDdram = 104, kCgram = 64, kShown = 32;
    uint8_t reserved = 0;
    uint8_t highNext = 1;
    uint32_t lastTime = 0;
    uint8_t latch = 0;
    uint8_t dl = 1;
    uint8_t n = 0, f = 0;
    uint8_t d = 0, c = 0, b = 0;
    uint8_t s = 0, id = 0;
    uint8_t sc = 0, rl = 0;
    uint8_t ddramAddr = 0, cgramAddr = 0;
    uint8_t ac = 0;
    uint8_t target = 0; // 1 DDRAM, 2 CGRAM
    std::array<uint8_t, kDdram> ddram{};
    std::array<uint8_t, kCgram> cgram{};
    uint8_t shift = 0;
    uint8_t cursorCount = 0;
    std::array<uint32_t, kShown> shown{};
    uint8_t changes = 0;

    // One strobe: the byte (or nibble in its high half), the register select, the time.
    void write(uint8_t value, int rs, uint32_t time);
    void refresh();
    // The board's reset: the interface back to 8 bits, the shown cells cleared; the RAM stays.
    void hardReset();
    // The character at a cell of the 16 x 2 panel: line 0 or 1, column 0-15.
    uint32_t cell(int line, int column) const;
};
