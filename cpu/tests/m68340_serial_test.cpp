// The 68340's serial module: character pacing, FIFOs, loopback, output port, reply delivery, link
// queues and the built-in Barbus responder.
#include "base/testsupport/tools.h"
#include "base/xtrace.h"
#include "cpu/tests/m68340_board.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace m68340test;

namespace {

// Collects the bytes the module hands to its transmit hook, in order. The module keeps only the
// address, so a sink has to outlive the clocking of its module.
struct SerialSink {
    std::vector<uint8_t> sent;
};

void attachSink(serial_module& s, SerialSink& sink)
{
    s.txHookCtx = &sink;
    // The lambda captures nothing and gets its sink back through ctx.
    s.txHook = [](void* ctx, uint8_t c) { static_cast<SerialSink*>(ctx)->sent.push_back(c); };
}

// A fresh module as after a processor reset.
serial_module freshSerial()
{
    serial_module s;
    s.reset(false);
    return s;
}

// Reads the data register for as long as sra bit 0 reports a character, each read taking one out.
// A character the module holds while that bit is clear stays unread, such as the 0x44 in
// ReceiveFifoKeepsThreeAndTheLast.
std::vector<uint8_t> drainFifoA(serial_module& s)
{
    std::vector<uint8_t> out;
    while (s.sra & 1)
        out.push_back(s.readRegister(0x13));
    return out;
}

// Runs the responder on one received burst and collects the reply at the receiver.
std::vector<uint8_t> respondTo(serial_module& s, std::initializer_list<uint8_t> frame)
{
    // The frame goes straight into the burst buffer with lenA as its length, so neither the
    // transmitter nor its pacing takes part.
    s.lenA = 0;
    for (uint8_t c : frame)
        s.bufferA[s.lenA++] = c;
    std::vector<uint8_t> out;
    // A module fresh from reset paces by clock calls, 101 for a character, so 2000 calls leave
    // room for about 19 reply bytes. Draining after each call keeps the three-deep FIFO from
    // filling.
    for (int i = 0; i < 2000; ++i) {
        s.clock(4);
        auto got = drainFifoA(s);
        out.insert(out.end(), got.begin(), got.end());
    }
    return out;
}

// CRC-16 of a Barbus reply, computed by Python's crcmod: reflected 0x8005, start 0xAAAA.
bool crcmodReplyCrc(const std::vector<uint8_t>& bytes, uint16_t& out)
{
    std::string hex;
    char buf[4];
    for (uint8_t b : bytes) {
        // Two digits per byte keep the leading zero that bytes.fromhex needs: 0x05 becomes 05.
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    // crcmod takes the polynomial with its x^16 term, hence 0x18005 for a 16-bit CRC.
    const std::string cmd = "/usr/bin/python3 -c \"import crcmod; f = crcmod.mkCrcFun(0x18005, rev=True, "
                            "initCrc=0xAAAA, xorOut=0); print(f(bytes.fromhex('" +
                            hex + "')))\" 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    unsigned v = 0;
    // The number has to be read before pclose ends the stream. Python exits non-zero when the
    // import fails, so the parsed number and the exit status both decide; out counts only when the
    // function returns true.
    const bool ok = std::fscanf(p, "%u", &v) == 1;
    const int rc = pclose(p);
    out = static_cast<uint16_t>(v);
    return ok && rc == 0;
}

} // namespace

TEST(Mc68340Serial, BaudTablesAndCharacterTime)
{
    struct Case {
        uint8_t csr, acr;
        int rx, tx;
    };
    // The upper nibble of the clock select byte picks the receive rate, the lower one the transmit
    // rate, and ACR bit 7 switches the table for both. 0xC7 gives 38400 and 1050 with the bit
    // clear, 19200 and 2000 with it set.
    const Case cases[] = {{0xBB, 0x00, 9600, 9600},  {0xC7, 0x00, 38400, 1050}, {0xC7, 0x80, 19200, 2000},
                          {0x0F, 0x80, 75, 1000000}, {0xA3, 0x00, 7200, 200},   {0xA3, 0x80, 1800, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.csr) << " acr " << int(c.acr));
        auto s = freshSerial();
        s.writeRegister(0x11, c.csr);
        // Channel B gets the same select byte and shares the one ACR, so its receive rate must
        // match channel A's.
        s.writeRegister(0x19, c.csr);
        s.writeRegister(0x14, c.acr);
        EXPECT_EQ(s.baudRateA(1), c.rx);
        EXPECT_EQ(s.baudRateA(0), c.tx);
        EXPECT_EQ(s.baudRateB(1), c.rx);
    }
    // Modes 0x13 and 0x07 make a ten-bit character: start, eight data bits, no parity, one stop
    // bit. At 9600 baud the expected 16666 cycles fit a 16 MHz clock, 16,000,000 * 10 / 9600 cut
    // to a whole number; an eleventh bit brings 18333.
    auto s = freshSerial();
    s.writeRegister(0x10, 0x13);
    s.writeRegister(0x20, 0x07);
    s.writeRegister(0x11, 0xBB);
    EXPECT_EQ(s.characterCycles(0, false), 16666);
    s.writeRegister(0x20, 0x0F); // second stop bit
    EXPECT_EQ(s.characterCycles(0, false), 18333);
}

TEST(Mc68340Serial, TransmitPacing)
{
    struct Case {
        const char* name;
        bool baud;
        uint32_t step;
        uint64_t arrives; // clock calls after the write
    };
    // Without baud timing a character takes a number of clock calls whatever their size, so steps
    // of 7 still need 101 calls. With it the time runs in cycles: one more than the 16666 of a
    // ten-bit character at 9600 baud.
    const Case cases[] = {{"instruction count", false, 7, 101}, {"baud rate", true, 1, 16667}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = freshSerial();
        SerialSink sink;
        attachSink(s, sink);
        s.baudTiming = c.baud;
        s.writeRegister(0x10, 0x13);
        s.writeRegister(0x20, 0x07);
        s.writeRegister(0x11, 0xBB);
        s.writeRegister(0x12, 0x05); // enable receiver and transmitter
        EXPECT_TRUE(s.sra & 0x04);
        s.writeRegister(0x13, 0x41);
        EXPECT_FALSE(s.sra & 0x04);
        s.clock(c.step);
        EXPECT_TRUE(s.sra & 0x04) << "the holding register is free again";
        // The call above was number 1, so this loop makes calls 2 to arrives - 1, which is 2 to
        // 100 in the first case. The single call after it must deliver the byte.
        for (uint64_t k = 2; k < c.arrives; ++k)
            s.clock(c.step);
        EXPECT_TRUE(sink.sent.empty());
        s.clock(c.step);
        EXPECT_EQ(sink.sent, std::vector<uint8_t>{0x41});
        EXPECT_EQ(s.lenA, 1) << "the burst is offered as a message";
        EXPECT_EQ(s.bufferA[0], 0x41);
        // The burst is already in bufferA, but messageA is expected only after one more call.
        s.clock(1);
        EXPECT_TRUE(s.messageA);
    }
}

TEST(Mc68340Serial, ReceiveFifoKeepsThreeAndTheLast)
{
    auto s = freshSerial();
    for (uint8_t c : {0x11, 0x22, 0x33, 0x44})
        s.receiveA(c);
    EXPECT_EQ(s.fifo_countA, 3);
    EXPECT_TRUE(s.sra & 0x02) << "FFULL";
    EXPECT_EQ(s.readRegister(0x13), 0x11);
    EXPECT_FALSE(s.sra & 0x02);
    EXPECT_EQ(s.readRegister(0x13), 0x22);
    EXPECT_EQ(s.readRegister(0x13), 0x33);
    EXPECT_EQ(s.fifo_countA, 0);
    EXPECT_EQ(s.sra & 0x03, 0);
    // The fourth character never joined the count of three, yet a read of the empty FIFO returns
    // it. Both status bits are clear by then, so a program that polls sra bit 0 does not learn of
    // it.
    EXPECT_EQ(s.readRegister(0x13), 0x44);

    // Channel B through the line marks overrun.
    s.writeRegister(0x1A, 0x01);
    for (uint8_t c : {1, 2, 3, 4})
        s.receiveB(c);
    // Characters 1 to 3 fill the FIFO; the fourth sets bit 4 of srb and leaves the count at three.
    EXPECT_TRUE(s.srb & 0x10);
    EXPECT_EQ(s.fifo_countB, 3);
}

TEST(Mc68340Serial, LoopbackAndOutputPort)
{
    auto s = freshSerial();
    SerialSink sink;
    attachSink(s, sink);
    s.writeRegister(0x20, 0x80); // local loopback
    s.writeRegister(0x12, 0x05);
    s.writeRegister(0x13, 0x5A);
    // 300 calls are well past the 101 a character needs, so an empty sink means the byte was
    // turned back, not that it is still on its way.
    for (int i = 0; i < 300; ++i)
        s.clock(10);
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(drainFifoA(s), std::vector<uint8_t>{0x5A});

    auto t = freshSerial();
    t.writeRegister(0x12, 0x04); // TxRDY set, FIFO empty
    // Bit 6 starts at 1 so that its fall can be seen. After 0xF0 at 0x1D the bits show the ready
    // states inverted: transmitter ready makes bit 6 zero, an empty receive FIFO makes bit 4 one,
    // so op & 0x50 is 0x10.
    t.op = 0x40;
    t.writeRegister(0x1D, 0xF0);
    EXPECT_EQ(t.op & 0x50, 0x10);
    t.writeRegister(0x1F, 0x10);
    EXPECT_EQ(t.op & 0x10, 0);
    t.writeRegister(0x1E, 0x81);
    EXPECT_EQ(t.op & 0x81, 0x81);

    // Command 5 clears the delta-break bits of both channels.
    t.isr = 0x44 | 0x01;
    t.writeRegister(0x12, 0x50);
    EXPECT_EQ(t.isr & 0x44, 0);
}

TEST(Mc68340Serial, SendReplyDeliversPaced)
{
    auto s = freshSerial();
    const uint8_t frame[] = {0x7F, 0x20, 0x7F, 0x01};
    // A 0x7F after the first byte is doubled, so 7F 20 7F 01 is buffered as 7F 20 7F 7F 01.
    EXPECT_EQ(s.sendReplyA(frame, 4), 0);
    EXPECT_EQ(s.send_buffA[0], 0x7F);
    EXPECT_EQ(s.send_buffA[1], 0x20);
    EXPECT_EQ(s.send_buffA[2], 0x7F);
    EXPECT_EQ(s.send_buffA[3], 0x7F);
    EXPECT_EQ(s.send_buffA[4], 0x01);
    // The first byte reaches the receiver inside sendReplyA, before any clock call, so it is
    // drained here and kept out of the arrival times. The other four follow 101 calls apart, the
    // last at 4 * 101 = 404.
    EXPECT_EQ(drainFifoA(s), std::vector<uint8_t>{0x7F});
    std::vector<int> arrivals;
    std::vector<uint8_t> bytes;
    for (int step = 1; step <= 500; ++step) {
        s.clock(1);
        auto got = drainFifoA(s);
        if (!got.empty()) {
            arrivals.push_back(step);
            bytes.insert(bytes.end(), got.begin(), got.end());
        }
    }
    EXPECT_EQ(arrivals, (std::vector<int>{101, 202, 303, 404}));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x20, 0x7F, 0x7F, 0x01}));
}

TEST(Mc68340Serial, RepliesAndLinksStayInTheirBuffers)
{
    auto s = freshSerial();
    const uint64_t droppedBefore = m68340Counters().replyBytesDropped.load();
    std::vector<uint8_t> frame(40, 0x7F);
    // The first 0x7F takes one slot and each later one two, so 30 input bytes fill 59 slots. The
    // next pair would need 61, over the limit of 60, and the remaining 10 input bytes are counted
    // as dropped.
    s.sendReplyA(frame.data(), static_cast<int>(frame.size()));
    EXPECT_LE(s.send_countA + 1, 60);
    EXPECT_EQ(s.send_countA + 1, 59) << "1 + 29 doubled bytes";
    EXPECT_EQ(m68340Counters().replyBytesDropped.load() - droppedBefore, 10u);
    s.setReplyA(frame.data(), static_cast<int>(frame.size()));
    // setReplyA leaves the full stuffed length in the count, while sendReplyA leaves one less
    // because its first byte is already delivered.
    EXPECT_EQ(s.send_countA, 59);

    auto t = freshSerial();
    EXPECT_FALSE(t.queueReceiveA(1)) << "receiver off";
    t.writeRegister(0x12, 0x01);
    t.writeRegister(0x11, 0xFF); // 1 Mbaud
    // The counter is shared by all modules and is read after the byte refused above, so the
    // difference covers only the loop: 70 - 59 = 11.
    const uint64_t linkBefore = m68340Counters().linkBytesDropped.load();
    int accepted = 0;
    for (int i = 0; i < 70; ++i)
        accepted += t.queueReceiveA(static_cast<uint8_t>(i)) ? 1 : 0;
    EXPECT_EQ(accepted, 59);
    EXPECT_EQ(m68340Counters().linkBytesDropped.load() - linkBefore, 11u);
    std::vector<uint8_t> got;
    // The call limit ends the loop if a byte gets lost; the size assertion then stops the test
    // before got is indexed. Values 0 to 58 in order show that a full queue refuses the newest
    // bytes and keeps the older ones.
    for (int i = 0; i < 100000 && got.size() < 59; ++i) {
        t.clock(1000);
        auto more = drainFifoA(t);
        got.insert(got.end(), more.begin(), more.end());
    }
    ASSERT_EQ(got.size(), 59u);
    for (int i = 0; i < 59; ++i)
        EXPECT_EQ(got[static_cast<size_t>(i)], i);
}

TEST(Mc68340Serial, BarbusResponder)
{
    uint8_t matrix[32] = {};
    // Each entry carries its own index, so C8 C9 in a reply shows that entries 8 and 9 were read.
    for (int i = 0; i < 32; ++i)
        matrix[i] = static_cast<uint8_t>(0xC0 + i);
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> frame;
        bool withMatrix;
        std::vector<uint8_t> payload; // reply without its CRC; empty for none
    };
    const Case cases[] = {
        {"status", {0x7F, 0x05, 0x00, 0x00}, false, {0x7F, 0x05, 0xF1, 0xF0}},
        {"unit type 1", {0x7F, 0x12, 0x00, 0x00}, false, {}},
        {"unit type 2", {0x7F, 0x25, 0x00, 0x00}, false, {}},
        {"switches of unit 4", {0x7F, 0x04, 0xB3, 0x00}, true, {0x7F, 0x04, 0x02, 0xC8, 0xC9}},
        {"switches without a matrix", {0x7F, 0x04, 0xB0, 0x00}, false, {0x7F, 0x04, 0x02, 0x00, 0x00}},
        {"opto", {0x7F, 0x01, 0x70, 12}, false, {0x7F, 0x01, 0x02, 30, 1}},
        {"opto 13", {0x7F, 0x01, 0x70, 13}, false, {0x7F, 0x01, 0x02, 30, 30}},
        {"opto other", {0x7F, 0x01, 0x70, 14}, false, {}},
        {"D0", {0x7F, 0x03, 0xD0, 0x00}, false, {0x7F, 0x03, 0x01, 0x80}},
        {"F1 12", {0x7F, 0x03, 0xF1, 0x12}, false, {0x7F, 0x03, 0x03, 0x01, 0x00, 0x03}},
        {"F1 FA", {0x7F, 0x03, 0xF1, 0xFA}, false, {}},
        {"F1 FD", {0x7F, 0x03, 0xF1, 0xFD}, false, {0x7F, 0x03, 0x00}},
        {"stuffed address", {0x7F, 0x7F, 0x7F, 0x00, 0x00}, false, {}},
        {"other command", {0x7F, 0x03, 0x42, 0x00}, false, {0x7F, 0x03, 0x00}},
        {"short frame", {0x7F, 0x05, 0x00}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = freshSerial();
        if (c.withMatrix)
            s.swMatrix = matrix;
        const auto reply = respondTo(s, c.frame);
        // This also holds for frames that get no answer, the three-byte one included: the burst is
        // removed either way.
        EXPECT_EQ(s.lenA, 0) << "the burst is taken once";
        if (c.payload.empty()) {
            EXPECT_TRUE(reply.empty());
            continue;
        }
        // Two CRC bytes follow the payload. The size must be right before end() - 2 is formed
        // below, which would be invalid on a shorter reply.
        ASSERT_EQ(reply.size(), c.payload.size() + 2);
        EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.end() - 2), c.payload);
    }
}

TEST(Mc68340Serial, ResponderCrcMatchesCrcmod)
{
    ZENDRY_REQUIRE_TOOLS("/usr/bin/python3");
    for (auto frame : {std::initializer_list<uint8_t>{0x7F, 0x05, 0x00, 0x00},
                       std::initializer_list<uint8_t>{0x7F, 0x03, 0xF1, 0x12}}) {
        auto s = freshSerial();
        const auto reply = respondTo(s, frame);
        ASSERT_GE(reply.size(), 4u);
        uint16_t expected = 0;
        // The CRC leaves out the leading 0x7F and its own two bytes: for 7F 05 F1 F0 plus CRC it
        // covers 05 F1 F0. The low byte is sent first.
        const std::vector<uint8_t> covered(reply.begin() + 1, reply.end() - 2);
        if (!crcmodReplyCrc(covered, expected)) {
            if (testsupport::underCi())
                FAIL() << "Python's crcmod (python3-crcmod) is needed";
            GTEST_SKIP() << "Python's crcmod (python3-crcmod) is missing";
        }
        EXPECT_EQ(reply[reply.size() - 2], expected & 0xFF);
        EXPECT_EQ(reply[reply.size() - 1], expected >> 8);
    }
}

TEST(Mc68340Serial, ResetKeepsConfigurationOnlyWhenAsked)
{
    auto s = freshSerial();
    // The byte at offset 0 is the upper half of the 16-bit mcr, so 0x12 reads back as 0x1200.
    s.writeRegister(0x00, 0x12);
    s.writeRegister(0x12, 0x05);
    s.opto = 7;
    s.reset(true);
    EXPECT_EQ(s.mcr, 0x1200);
    EXPECT_EQ(s.opto, 7);
    // Even a reset that keeps the configuration turns the transmitter off.
    EXPECT_FALSE(s.TxA);
    s.reset(false);
    EXPECT_EQ(s.mcr, 0);
    EXPECT_EQ(s.opto, 30);
    EXPECT_EQ(s.reelpos, 94);
}

TEST(Mc68340Serial, BarbusTraceRecordsTheWritingInstruction)
{
    auto b = makeBoard340();
    loadMbar(*b, 0x00FFF001);
    // Eight different longs on the stack, 0x3007 for k = 3, make a wrong offset or order in the
    // recorded stack visible.
    b->a(7) = 0x9000;
    for (uint32_t k = 0; k < 8; ++k)
        b->put32(0x9000 + 4 * k, 0x1000 * k + 7);
    b->code({0x13C0, 0x00FF, 0xF713}); // MOVE.B D0,$FFF713 (TBA)
    const uint64_t before = m68340BarbusTrace().writes;
    // Only the kXtBarbus bit is set while the one instruction runs; the mask is global, so it is
    // set to -1 right after.
    xtraceSetMask(1 << kXtBarbus);
    b->execute();
    xtraceSetMask(-1);
    EXPECT_EQ(m68340BarbusTrace().writes, before + 1);
    // The recorded pc is the address of the writing instruction itself, not of the one after it.
    EXPECT_EQ(m68340BarbusTrace().pc, kCode340);
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(m68340BarbusTrace().stack[k], 0x1000 * k + 7);
}
