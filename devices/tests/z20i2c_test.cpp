/*
 * Tests the serial memory by toggling its clock and data lines and watching the `sda` it answers
 * with. Most tests go through `Master`, which builds starts, stops and single bits out of `clock`
 * calls, then whole bytes and complete transfers out of those, while the last test drives a
 * derived device by hand. Checks look at both what comes back over the line and the device's own
 * fields, so state, address counter and memory must agree after each transfer.
 */
#include "devices/z20i2c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A bus master that drives the device line by line the way a board's port program would.
struct Master {
    Z20I2C dev;
    int scl = 1;
    int sdaOut = 1;

    Master()
    {
        // The mask compares the top four bits alone, so 0xA0 to 0xAF all address this device and
        // bits 1 to 3 stay free for the select.
        dev.zidAddr = 0xA0;
        dev.zidMask = 0xF0;
    }
    void set(int c, int d)
    {
        scl = c;
        sdaOut = d;
        dev.clock(c, d);
    }
    // Works from idle lines and as a repeated start. From a low clock, data goes high first so
    // that it can fall while the clock is high. The extra rising clock may shift one stray bit
    // into the device, which the start discards by clearing `bitCount`.
    void start()
    {
        if (!scl)
            set(0, 1);
        set(1, 1);
        set(1, 0);
        set(0, 0);
    }
    // Data goes low while the clock is low, since the stop is its rise during the high clock. The
    // rising clock before it counts as one more data bit if the device is receiving.
    void stop()
    {
        set(0, 0);
        set(1, 0);
        set(1, 1);
    }
    // Data changes only while the clock is low; a change during the high phase would be taken as a
    // start or stop.
    void bit(int b)
    {
        set(0, b);
        set(1, b);
        set(0, b);
    }
    // Sends eight bits and returns the device's acknowledge (true when it pulled the line low).
    bool send(uint8_t byte)
    {
        for (int i = 7; i >= 0; --i)
            bit((byte >> i) & 1);
        // The device pulls the line low on the eighth rising clock and releases it on the ninth,
        // so the acknowledge must be sampled before that clock is sent.
        const bool ack = dev.sda == 0;
        bit(1); // the acknowledge clock, line released by the master
        return ack;
    }
    uint8_t receive(bool ackIt)
    {
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i) {
            set(0, 1);
            set(1, 1);
            // The device puts out each bit on the rising clock, highest bit first, so the line is
            // read after the clock goes high.
            v = static_cast<uint8_t>((v << 1) | dev.sda);
            set(0, 1);
        }
        bit(ackIt ? 0 : 1);
        return v;
    }
    void writeBytes(uint8_t command, uint8_t word, const std::vector<uint8_t>& bytes)
    {
        start();
        EXPECT_TRUE(send(command));
        EXPECT_TRUE(send(word));
        for (uint8_t b : bytes)
            EXPECT_TRUE(send(b));
        stop();
    }
    // Sets the address with a write command, then turns to reading with a repeated start, which
    // leaves `addr` in place.
    std::vector<uint8_t> readBytes(uint8_t command, uint8_t word, int count)
    {
        start();
        EXPECT_TRUE(send(command));
        EXPECT_TRUE(send(word));
        start();
        EXPECT_TRUE(send(static_cast<uint8_t>(command | 1)));
        std::vector<uint8_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(receive(i + 1 < count));
        stop();
        return out;
    }
};

TEST(Z20I2C, StartsReleasedAndIdle)
{
    // With both previous levels at 1, a first call with clock high and data low already counts as
    // a start.
    Z20I2C d;
    EXPECT_EQ(d.lastData, 1);
    EXPECT_EQ(d.lastClk, 1);
    EXPECT_EQ(d.sda, 1);
    EXPECT_EQ(d.size, 512);
    EXPECT_EQ(d.addrMask, 511);
    EXPECT_EQ(d.state, Z20I2C::Idle);
    EXPECT_EQ(d.addr, 0);
}

// Written bytes stay and read back, in both halves the address byte's bit 1 selects, with the
// address wrapping at the end of the memory.
TEST(Z20I2C, WrittenBytesReadBack)
{
    struct Case {
        const char* name;
        uint8_t command;
        uint8_t word;
        std::vector<uint8_t> bytes;
        int32_t firstIndex;
    };
    // Bit 1 of the address byte becomes address bit 8: 0xA2 with word 0x10 gives 0x100 | 0x10 =
    // 0x110.
    const Case cases[] = {
        {"lower half", 0xA0, 0x10, {0x12, 0x34, 0x56}, 0x010},
        {"upper half", 0xA2, 0x10, {0xAB, 0xCD}, 0x110},
        {"wraps to the start", 0xA2, 0xFF, {0x77, 0x88}, 0x1FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master m;
        m.writeBytes(c.command, c.word, c.bytes);
        EXPECT_EQ(m.dev.state, Z20I2C::Idle);
        EXPECT_EQ(m.dev.sda, 1);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(m.dev.mem[(c.firstIndex + i) & 511], c.bytes[i]) << i;
        // In the wrapping case 0x1FF + 2 is 0x201, which the mask turns into 1.
        EXPECT_EQ(m.dev.addr, (c.firstIndex + static_cast<int32_t>(c.bytes.size())) & 511);
        EXPECT_EQ(m.readBytes(c.command, c.word, static_cast<int>(c.bytes.size())), c.bytes);
    }
}

TEST(Z20I2C, AddressByteThatDoesNotMatchIsIgnored)
{
    // Under the mask 0xF0 these give 0x50, 0xB0, 0x00 and 0xF0, none equal to 0xA0.
    const uint8_t commands[] = {0x50, 0xB0, 0x00, 0xFF};
    for (uint8_t command : commands) {
        SCOPED_TRACE(command);
        Master m;
        m.start();
        EXPECT_FALSE(m.send(command));
        EXPECT_EQ(m.dev.sda, 1);
        EXPECT_EQ(m.dev.state, Z20I2C::Idle);
        // The byte is stored before it is compared, so a refused one shows here too.
        EXPECT_EQ(m.dev.command, command);
        // Later bits on the line do nothing until the next start.
        m.send(0x00);
        m.send(0x55);
        EXPECT_EQ(m.dev.state, Z20I2C::Idle);
        EXPECT_EQ(m.dev.mem[0], 0);
    }
}

TEST(Z20I2C, ReadOfThreeBytesEndsOnNoAcknowledgeWithAddressAdvanced)
{
    struct Case {
        const char* name;
        uint8_t command;
        uint8_t word;
        int32_t after;
    };
    // Each byte sent moves the address on, including the one not acknowledged: 0x1FE + 3 is 0x201,
    // which wraps to 0x001.
    const Case cases[] = {
        {"middle", 0xA0, 0x40, 0x043},
        {"across the end of the memory", 0xA2, 0xFE, 0x001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master m;
        // Neighbouring bytes differ by 7, modulo 256, so a repeated or skipped address shows up in
        // the data.
        for (int i = 0; i < 512; ++i)
            m.dev.mem[i] = static_cast<uint8_t>(i * 7 + 3);
        const int32_t first = ((c.command & 2) << 7) | c.word;
        const auto got = m.readBytes(c.command, c.word, 3);
        ASSERT_EQ(got.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[i], m.dev.mem[(first + i) & 511]) << i;
        EXPECT_EQ(m.dev.addr, c.after);
        EXPECT_EQ(m.dev.state, Z20I2C::Idle);
        EXPECT_EQ(m.dev.sda, 1);
    }
}

TEST(Z20I2C, NoAcknowledgeEndsTheReadBeforeTheStop)
{
    Master m;
    m.dev.mem[5] = 0xC3;
    m.start();
    ASSERT_TRUE(m.send(0xA0));
    ASSERT_TRUE(m.send(0x05));
    m.start();
    ASSERT_TRUE(m.send(0xA1));
    EXPECT_EQ(m.receive(false), 0xC3);
    EXPECT_EQ(m.dev.state, Z20I2C::Idle);
    // The address moved on with the eighth data bit, before the missing acknowledge was seen.
    EXPECT_EQ(m.dev.addr, 6);
    // Clocks after the no-acknowledge send nothing.
    m.set(0, 1);
    m.set(1, 1);
    EXPECT_EQ(m.dev.sda, 1);
    EXPECT_EQ(m.dev.addr, 6);
}

TEST(Z20I2C, StartInTheMiddleOfAByteRestartsTheAddressByte)
{
    Master m;
    m.start();
    for (int i = 0; i < 5; ++i)
        m.bit(1);
    m.start();
    EXPECT_EQ(m.dev.state, Z20I2C::AddressByte);
    // The start clears the count but not `shift`; the eight bits of the next byte push the old
    // ones out.
    EXPECT_EQ(m.dev.bitCount, 0);
    EXPECT_TRUE(m.send(0xA0));
    EXPECT_TRUE(m.send(0x20));
    EXPECT_TRUE(m.send(0x99));
    m.stop();
    EXPECT_EQ(m.dev.mem[0x20], 0x99);
}

TEST(Z20I2C, StopInTheMiddleOfAWriteKeepsWholeBytesOnly)
{
    Master m;
    m.start();
    ASSERT_TRUE(m.send(0xA0));
    ASSERT_TRUE(m.send(0x30));
    ASSERT_TRUE(m.send(0x11));
    // Four bits plus the one clocked by the stop make five, short of the eight that would store a
    // byte.
    for (int i = 0; i < 4; ++i)
        m.bit(1);
    m.stop();
    EXPECT_EQ(m.dev.state, Z20I2C::Idle);
    EXPECT_EQ(m.dev.mem[0x30], 0x11);
    EXPECT_EQ(m.dev.mem[0x31], 0x00);
    EXPECT_EQ(m.dev.addr, 0x31);
}

// A derived memory answers through the two byte operations and sees the device select.
TEST(Z20I2C, DerivedMemoryGetsTheByteOperations)
{
    struct Logged : Z20I2C {
        std::vector<int> devices;
        std::vector<uint8_t> written;
        uint8_t readMem(int device, int32_t address) override
        {
            devices.push_back(device);
            return static_cast<uint8_t>(address ^ 0x5A);
        }
        // The override must move `addr` itself, because `clock` advances it for reads but leaves
        // writes to this method.
        void writeMem(uint8_t byte) override
        {
            written.push_back(byte);
            ++addr;
        }
    };
    Logged d;
    d.zidAddr = 0xA0;
    d.zidMask = 0xF0;
    auto drive = [&d](int c, int v) { d.clock(c, v); };
    auto sendByte = [&](uint8_t b) {
        for (int i = 7; i >= 0; --i) {
            drive(0, (b >> i) & 1);
            drive(1, (b >> i) & 1);
            drive(0, (b >> i) & 1);
        }
        drive(0, 1);
        drive(1, 1);
        drive(0, 1);
    };
    drive(1, 1);
    drive(1, 0);
    drive(0, 0);
    // 0xA6 has bit 1 set, so with word 0x04 the write goes to 0x104 and leaves `addr` at 0x105.
    sendByte(0xA6);
    sendByte(0x04);
    sendByte(0xEE);
    EXPECT_EQ(d.written, std::vector<uint8_t>{0xEE});
    drive(0, 1);
    drive(1, 1);
    drive(1, 0);
    drive(0, 0);
    // 0xAB is a read with select (0xAB >> 1) & 7 = 5; it does not alter the address left by the
    // write.
    sendByte(0xAB);
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i) {
        drive(0, 1);
        drive(1, 1);
        v = static_cast<uint8_t>((v << 1) | d.sda);
    }
    // One entry for eight bits shows that the byte is fetched once, at its first bit.
    EXPECT_EQ(d.devices, std::vector<int>{5});
    EXPECT_EQ(v, static_cast<uint8_t>(0x105 ^ 0x5A));
}

} // namespace
