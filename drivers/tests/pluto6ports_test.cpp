// The PLUTO6's serial ports and devices, its displays and its sound DMA on a bare board: the FPGA
// UARTs and their character times, the port gaps, the random-number units, the touch screen's
// command framing, the ccTalk line's echo and replies, the dot-matrix display's commands and
// ring, the alpha text, the DMA transfers and the host's pulls, and the caps on every queue.
#include "drivers/tpluto6.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace p6ports {

struct Rig {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    std::unique_ptr<PLUTO6> board;

    Rig()
    {
        MachineGlobals::bindContext(table, store);
        board = std::make_unique<PLUTO6>(table);
        board->boardReset();
    }
    PLUTO6& b() { return *board; }
    // Device services of 64 cycles until cycles have passed.
    void run(uint64_t cycles)
    {
        const uint64_t end = board->cycles64 + cycles;
        while (board->cycles64 < end)
            board->service(64);
    }
    // Runs until FPGA UART u holds n bytes (or the limit passes); the cycle time it got there.
    uint64_t until(int u, size_t n, uint64_t limit)
    {
        const uint64_t end = board->cycles64 + limit;
        while (board->fpUart[static_cast<size_t>(u)].rx.bytes.size() < n && board->cycles64 < end)
            board->service(64);
        return board->cycles64;
    }
    std::vector<uint8_t> rx(int u) const { return board->fpUart[static_cast<size_t>(u)].rx.bytes; }
    void route(int u, int port)
    {
        board->fpgaWrite(0x1000 + 4 * static_cast<uint32_t>(u) + 2, static_cast<uint8_t>(port));
    }
    void send(int u, uint8_t byte) { board->fpgaWrite(0x1000 + 4 * static_cast<uint32_t>(u) + 1, byte); }
};

// A ccTalk frame from the host (address 1) with its 8-bit checksum.
std::vector<uint8_t> ccFrame(uint8_t dest, uint8_t header, std::vector<uint8_t> data = {})
{
    std::vector<uint8_t> f{dest, static_cast<uint8_t>(data.size()), 1, header};
    f.insert(f.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = static_cast<uint8_t>(sum + b);
    f.push_back(static_cast<uint8_t>(-sum));
    return f;
}

} // namespace p6ports

using namespace p6ports;

TEST(Pluto6Ports, CharacterTimesOfTheFormats)
{
    struct Case {
        uint8_t format;
        int32_t cycles;
    };
    const Case cases[] = {
        {0x03, 41666},  // 9600 8N1
        {0x93, 50000},  // parity and two stop bits
        {0x43, 37500},  // seven data bits
        {0x00, 333333}, // 1200
        {0x04, 20833},  // 19200
        {0x07, 41666},  // the codes past 4 are 9600
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(PLUTO6::characterTime(c.format), c.cycles);
    }
    // The registers: format written at k = 3, read back at k = 2; the status while a byte is out.
    Rig r;
    r.b().fpgaWrite(0x1007, 0x93);
    EXPECT_EQ(r.b().fpgaRead(0x1006), 0x93);
    EXPECT_EQ(r.b().fpgaRead(0x1007), 0xFF);
    r.b().fpgaWrite(0x1004, 0x0C);
    EXPECT_EQ(r.b().fpgaRead(0x1004), 0x0D) << "transmitter ready, nothing received, ctrl bits 2-3";
    r.send(1, 0x55);
    EXPECT_EQ(r.b().fpUart[1].txLeft, 50000);
    EXPECT_EQ(r.b().fpgaRead(0x1004) & 1, 0);
}

TEST(Pluto6Ports, BytesOneCharacterTimeApartWhileAnotherPortIsNotDelayed)
{
    Rig r;
    r.route(0, 3);
    r.route(1, 5);
    r.b().linkRx[3].push(0x11);
    r.b().linkRx[3].push(0x22);
    r.b().linkRx[5].push(0x33);
    const uint64_t t0 = r.b().cycles64;
    const uint64_t first = r.until(0, 1, 1000000);
    EXPECT_EQ(r.rx(1), std::vector<uint8_t>{0x33}) << "port 5 delivered at the same service";
    const uint64_t second = r.until(0, 2, 1000000);
    EXPECT_EQ(r.rx(0), (std::vector<uint8_t>{0x11, 0x22}));
    EXPECT_LE(first - t0, 64u);
    // The gap is one character time, taken down by whole services of 64 cycles.
    EXPECT_GE(second - first, 41666u);
    EXPECT_LT(second - first, 41666u + 128u);
    // Read out through the data register; an empty queue repeats the last byte.
    EXPECT_EQ(r.b().fpgaRead(0x1001), 0x11);
    EXPECT_EQ(r.b().fpgaRead(0x1001), 0x22);
    EXPECT_EQ(r.b().fpgaRead(0x1001), 0x22);
}

TEST(Pluto6Ports, TransmittedBytesLeaveAfterTheirCharacterTime)
{
    Rig r;
    std::vector<std::pair<int, uint8_t>> seen;
    r.b().portTxMonitor = [&](int port, uint8_t b) { seen.emplace_back(port, b); };
    r.route(0, 6);
    r.send(0, 0x5A);
    r.run(41600);
    EXPECT_TRUE(seen.empty());
    r.run(200);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::pair<int, uint8_t>{6, 0x5A}));
    EXPECT_FALSE(r.b().fpUart[0].txBusy);
}

TEST(Pluto6Ports, RandomNumberUnits)
{
    // The serial unit's first frame is built from xorshift32(0x2545F491) = 0xE124B63A; the CRC
    // (CRC-16/ARC, 0x1D 0x7A here) was computed with Python's crcmod, and the check word as
    // described for the unit.
    {
        Rig r;
        r.b().rngPort = 1;
        r.route(0, 1);
        r.until(0, 8, 2000000);
        EXPECT_EQ(r.rx(0), (std::vector<uint8_t>{0x9D, 0x02, 0x3A, 0xB6, 0x1D, 0xFB, 0x7A, 0x4A}));
        EXPECT_EQ(r.b().rng.frames, 1u);
        EXPECT_EQ(r.b().rng.state, 0xE124B63Au);
        EXPECT_EQ(PLUTO6::crc16Arc(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xBB3D);
        // The next frame waits 10 ms after the last byte.
        const uint64_t last = r.b().cycles64;
        const uint64_t next = r.until(0, 9, 2000000);
        EXPECT_GE(next - last, 400000u);
        EXPECT_LT(next - last, 400000u + 128u);
    }
    // The reflex unit answers 'G' with four bytes from 2 ms later.
    {
        Rig r;
        r.b().reflexRngPort = 6;
        r.route(0, 6);
        r.b().portTransmit(6, 'G');
        const uint64_t asked = r.b().cycles64;
        const uint64_t first = r.until(0, 1, 1000000);
        EXPECT_GE(first - asked, 80000u);
        EXPECT_LT(first - asked, 80000u + 128u);
        r.until(0, 4, 1000000);
        EXPECT_EQ(r.rx(0), (std::vector<uint8_t>{0xA5, 0x8D, 0x5A, 0x72}));
        EXPECT_EQ(r.b().reflexRng.replies, 1u);
        r.run(400000);
        EXPECT_EQ(r.rx(0).size(), 4u) << "one reply per 'G'";
        r.b().portTransmit(6, 'g');
        r.run(200000);
        EXPECT_EQ(r.rx(0).size(), 4u) << "only 'G' asks";
    }
}

TEST(Pluto6Ports, TouchCommandsAndTheirReplies)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> sent;
        std::vector<uint8_t> reply;
    };
    const Case cases[] = {
        {"OI: the identity", {0x01, 'O', 'I', 0x0D}, {0x01, 'Q', '1', '0', '1', '0', '0', 0x0D}},
        {"OIX: acknowledged", {0x01, 'O', 'I', 'X', 0x0D}, {0x01, '0', 0x0D}},
        {"bytes before the start are not a command", {'O', 'I', 0x0D}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.b().touchPort = 2;
        r.route(0, 2);
        for (uint8_t b : c.sent)
            r.b().portTransmit(2, b);
        const uint64_t asked = r.b().cycles64;
        r.until(0, c.reply.size() + 1, 2000000);
        EXPECT_EQ(r.rx(0), c.reply);
        if (!c.reply.empty())
            EXPECT_GE(r.b().touch.outDue, asked + 80000u);
    }
    // An over-long command keeps its first 32 bytes and is still one command.
    Rig r;
    r.b().touchPort = 2;
    r.b().portTransmit(2, 0x01);
    for (int i = 0; i < 100; ++i)
        r.b().portTransmit(2, 'Z');
    EXPECT_EQ(r.b().touch.commandLen, 32);
    r.b().portTransmit(2, 0x0D);
    EXPECT_EQ(r.b().touch.commands, 1u);
}

TEST(Pluto6Ports, CcTalkEchoesTheHostsBytesBeforeTheReply)
{
    Rig r;
    r.b().attachCcTalk(0, 4);
    r.route(0, 4);
    const std::vector<uint8_t> poll = ccFrame(2, 254); // simple poll of the coin acceptor
    for (uint8_t b : poll)
        r.b().portTransmit(4, b);
    EXPECT_EQ(r.rx(0), poll) << "the line is shared: the frame comes back first";
    r.until(0, poll.size() + 5, 4000000);
    const std::vector<uint8_t> got = r.rx(0);
    ASSERT_EQ(got.size(), poll.size() + 5);
    const std::vector<uint8_t> reply(got.begin() + static_cast<long>(poll.size()), got.end());
    EXPECT_EQ(reply, (std::vector<uint8_t>{1, 0, 2, 0, static_cast<uint8_t>(-3)}));
    // A port without devices does not echo.
    r.b().portTransmit(3, 0x77);
    EXPECT_EQ(r.rx(0).size(), poll.size() + 5);
}

TEST(Pluto6Ports, CcTalkCoinByChannel)
{
    Rig r;
    EXPECT_FALSE(r.b().ccTalkCoin(1)) << "not on a port";
    r.b().attachCcTalk(0, 4);
    r.route(0, 4);
    auto exchange = [&](const std::vector<uint8_t>& frame) {
        r.b().fpUart[0].rx.bytes.clear();
        for (uint8_t b : frame)
            r.b().portTransmit(4, b);
        r.run(2000000);
        std::vector<uint8_t> got = r.rx(0);
        return std::vector<uint8_t>(got.begin() + static_cast<long>(std::min(frame.size(), got.size())),
                                    got.end());
    };
    // The game opens channels 1-16 and the master inhibit.
    exchange(ccFrame(2, 231, {0xFF, 0xFF}));
    exchange(ccFrame(2, 228, {1}));
    EXPECT_TRUE(r.b().ccTalkCoin(3));
    r.run(200000);
    const std::vector<uint8_t> credit = exchange(ccFrame(2, 229));
    ASSERT_GE(credit.size(), 7u);
    EXPECT_EQ(credit[1], 11) << "event counter and five result pairs";
    EXPECT_EQ(credit[4], 1) << "one event";
    EXPECT_EQ(credit[5], 3) << "on channel 3";
    EXPECT_FALSE(r.b().ccTalkCoin(17));
}

TEST(Pluto6Ports, FloodsAreCappedAndCounted)
{
    Rig r;
    for (int i = 0; i < 5000; ++i)
        r.b().linkRx[2].push(static_cast<uint8_t>(i));
    EXPECT_EQ(r.b().linkRx[2].bytes.size(), Pluto6ByteQueue::kCap);
    EXPECT_EQ(r.b().linkRx[2].dropped, 5000u - 4096u);
    r.route(1, 0);
    for (int i = 0; i < 5000; ++i)
        r.b().portReceive(0, static_cast<uint8_t>(i));
    EXPECT_EQ(r.b().fpUart[1].rx.bytes.size(), Pluto6ByteQueue::kCap);
    EXPECT_EQ(r.b().fpUart[1].rx.dropped, 5000u - 4096u);
    EXPECT_EQ(r.b().fpUart[1].rx.bytes.front(), 0);
    for (int i = 0; i < 5000; ++i)
        r.b().duartLinkRx.push(1);
    EXPECT_EQ(r.b().duartLinkRx.dropped, 5000u - 4096u);
    // The board reset empties the UART queues; the link's bytes stay for the program.
    r.b().boardReset();
    EXPECT_TRUE(r.b().fpUart[1].rx.empty());
    EXPECT_EQ(r.b().linkRx[2].bytes.size(), Pluto6ByteQueue::kCap);
}

TEST(Pluto6Ports, FpgaUartInterruptNeedsTheEnableBitOfItsBitstream)
{
    struct Case {
        const char* name;
        int32_t map;
        uint8_t reg0;
        uint8_t ctrl;
        bool rxByte;
        bool irq;
    };
    const Case cases[] = {
        {"transmitter ready, bit 6", 0, 0x40, 0x04, false, true},
        {"transmitter ready, no enable", 0, 0x00, 0x04, false, false},
        {"bit 7 on bitstream 3", 3, 0x80, 0x04, false, true},
        {"bit 6 is not it on bitstream 3", 3, 0x40, 0x04, false, false},
        {"receive, byte waiting", 0, 0x40, 0x08, true, true},
        {"receive, nothing waiting", 0, 0x40, 0x08, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.b().fpgaMap = c.map;
        r.b().fpga[0] = c.reg0;
        r.b().fpUart[0].ctrl = c.ctrl;
        if (c.rxByte)
            r.b().fpUart[0].rx.push(1);
        EXPECT_EQ(r.b().fpgaUartIrq(), c.irq);
    }
}

// ---- displays -------------------------------------------------------------------------------------

namespace p6ports {

void feed(Samsung96L08& d, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t v : bytes)
        d.handleByte(v);
}

} // namespace p6ports

TEST(Pluto6Displays, DotDisplayCommands)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t col;
        int32_t records; // recorded after the reset's own
    };
    const Case cases[] = {
        {"0xA3: cell 4", {0xA3}, 24, 0},
        {"0xAF wraps to cell 0", {0xAF}, 0, 0},
        {"0xB2 sets a column", {0xB2, 100}, 4, 0},
        {"a character", {'A'}, 6, 1},
        {"0xB4 0x00 ends at once", {0xB4, 0x00}, 0, 0},
        {"0xB4 run of three", {0xB4, 0x03, 1, 2, 3}, 3, 1},
        {"0xB1 defines a glyph silently", {0xB1, 0x02, 1, 2, 3, 4, 5, 6}, 0, 0},
        {"luminance changes record once", {0xE5, 0xE5}, 0, 1},
        {"ignored bytes", {0x95, 0xC0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Samsung96L08 d;
        const uint32_t before = d.changes;
        for (uint8_t v : c.bytes)
            d.handleByte(v);
        EXPECT_EQ(d.col, c.col);
        EXPECT_EQ(static_cast<int32_t>(d.changes - before), c.records);
        EXPECT_EQ(d.pending, 0);
    }
    Samsung96L08 d;
    feed(d, {'A', '.'});
    EXPECT_EQ(d.cols[0], 0x3E);
    EXPECT_EQ(d.cols[5], 0x01) << "the full stop rides on A's sixth column";
    EXPECT_EQ(d.col, 6);
    Samsung96L08 e;
    feed(e, {'.'});
    EXPECT_EQ(e.cols[1], 0x06) << "a full stop with no character before draws its own glyph";
    Samsung96L08 f;
    feed(f, {0xB1, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x81});
    EXPECT_EQ(f.cols[0], 0x11) << "user glyph 1";
    EXPECT_EQ(f.cols[5], 0x66);
    feed(f, {0xB4, 0x03, 7, 8, 9});
    EXPECT_EQ(f.cols[6], 7);
    EXPECT_EQ(f.cols[8], 9);
    feed(f, {0xB5, 0xAA});
    EXPECT_EQ(f.cols[95], 0xAA);
    EXPECT_EQ(f.cols[0], 0x22);
}

TEST(Pluto6Displays, ScrollQueueAndTheRing)
{
    Samsung96L08 d;
    for (int i = 0; i < 17; ++i)
        feed(d, {0xB7, static_cast<uint8_t>('A' + i)});
    EXPECT_EQ(d.scrollN, 16) << "the 17th is dropped";
    EXPECT_EQ(d.scrollStep, 0);
    const uint32_t before = d.changes;
    // One character: six steps of 13.67 ms.
    d.scrollTick(static_cast<uint32_t>(6 * 0.013666666666666667 * 40000000.0) + 1);
    EXPECT_EQ(d.scrollN, 15);
    EXPECT_EQ(d.changes - before, 6u);
    EXPECT_EQ(d.cols[90], 0x3E) << "A has come in from the right";
    for (int i = 0; i < 15; ++i)
        d.scrollTick(static_cast<uint32_t>(6 * 0.013666666666666667 * 40000000.0) + 1);
    EXPECT_EQ(d.scrollN, 0);
    EXPECT_EQ(d.scrollStep, -1);

    // The enable line: a drop resets, raising it does not.
    Samsung96L08 e;
    feed(e, {'A'});
    e.clockIn(true, true, false);
    EXPECT_EQ(e.cols[0], 0x3E);
    e.clockIn(false, true, false);
    EXPECT_EQ(e.cols[0], 0);
    const uint32_t afterDrop = e.changes;
    e.clockIn(true, true, false);
    EXPECT_EQ(e.changes, afterDrop);

    // 1,001 records leave the read index one ahead of the write index.
    Samsung96L08 g; // its reset made one
    for (int i = 0; i < 1000; ++i)
        g.handleByte('A');
    EXPECT_EQ(g.ringR, (g.ringW + 1) % Samsung96L08::kRing);
    int popped = 0;
    Samsung96L08::Rec rec;
    while (g.pop(rec))
        ++popped;
    EXPECT_EQ(popped, 999);
}

TEST(Pluto6Displays, SerialLinesReachBothDisplaysAndTheText)
{
    Rig r;
    PLUTO6& b = r.b();
    // Lines are active low: 0 asserts. Bytes go most significant bit first on falling clocks.
    auto sendByte = [&](uint8_t v) {
        for (int bit = 7; bit >= 0; --bit) {
            b.fpgaWrite(0x1901, (v >> bit & 1) ? 0 : 1);
            b.fpgaWrite(0x1900, 1);
            b.fpgaWrite(0x1900, 0);
            b.fpgaWrite(0x1900, 1);
        }
    };
    b.fpgaWrite(0x1900, 1);
    b.fpgaWrite(0x1902, 0); // enable
    for (char c : std::string("HI"))
        sendByte(static_cast<uint8_t>(c));
    EXPECT_EQ(b.dotVfd.cols[0], 0xFE) << "H's first column";
    EXPECT_EQ(b.dotVfd.col, 12);
    EXPECT_EQ(b.alphaText().substr(0, 2), "HI");
    EXPECT_GT(b.vfdChanges, 0u);
    // Six-bit codes: 0-31 are 0x40-0x5F, 32-63 are 0x20-0x3F; a stop rides on its cell.
    b.vfd.chars[2] = 32;
    b.vfd.chars[3] = 0x31 | 0x2E << 8;
    EXPECT_EQ(b.alphaText().substr(0, 6), "HI 1.@");
}

// ---- sound DMA ------------------------------------------------------------------------------------

namespace p6ports {

constexpr uint32_t kMbar = 0x50000000;

struct SoundRig : Rig {
    SoundRig()
    {
        b().mbarBase = kMbar;
        b().mbarValid = 1;
        b().fpga[2] = 0xFF; // volume 15
    }
    // A block of frames in DRAM, each (left, right).
    void block(uint32_t at, const std::vector<std::pair<int16_t, int16_t>>& frames)
    {
        for (size_t f = 0; f < frames.size(); ++f) {
            b().write16(at + 4 * static_cast<uint32_t>(f), static_cast<uint16_t>(frames[f].first));
            b().write16(at + 4 * static_cast<uint32_t>(f) + 2, static_cast<uint16_t>(frames[f].second));
        }
    }
    void program(uint32_t sar, uint32_t dar, uint16_t bcr)
    {
        b().write32(kMbar + 0x240, sar);
        b().write32(kMbar + 0x244, dar);
        b().write16(kMbar + 0x24C, bcr);
    }
    void dcr(uint16_t v) { b().write16(kMbar + 0x248, v); }
};

} // namespace p6ports

TEST(Pluto6Sound, TransfersStartOnceAndComplete)
{
    SoundRig r;
    r.block(0x60000000, {{0x4000, 0x4000}, {100, -300}, {-0x8000, -0x8000}});
    r.program(0x60000000, 0x20000004, 12);
    r.dcr(0xE060);
    EXPECT_EQ(r.b().sndTransfers, 1u);
    EXPECT_EQ(r.b().sndWr, 3u);
    // (4 x 15 x 32,768) / 15 clamps; (4 x 15 x -200) / 15 = -800.
    EXPECT_EQ(r.b().sndRing[0], 32767);
    EXPECT_EQ(r.b().sndRing[1], -800);
    EXPECT_EQ(r.b().sndRing[2], -32768);
    r.dcr(0xE060);
    EXPECT_EQ(r.b().sndTransfers, 1u) << "the same value again starts nothing";
    r.dcr(0x0000);
    r.dcr(0xE060);
    EXPECT_EQ(r.b().sndTransfers, 2u);

    // BCR1 0: 16,384 frames, done 20,480,000 cycles later, with the done bit and the interrupt.
    SoundRig z;
    z.program(0x60000000, 0x20000004, 0);
    z.dcr(0xE060);
    EXPECT_EQ(z.b().sndXferFrames, 16384u);
    EXPECT_EQ(z.b().sndDmaDone, z.b().cycles64 + 20480000u);
    z.run(20480000 - 128);
    EXPECT_TRUE(z.b().sndDmaBusy);
    EXPECT_FALSE(z.b().sndDmaIrq);
    z.run(256);
    EXPECT_FALSE(z.b().sndDmaBusy);
    EXPECT_TRUE(z.b().sndDmaIrq);
    EXPECT_EQ(z.b().dma.raw[0x50], 0x01);
    // ICR15 at level 0 holds it back, counted once however long it waits.
    z.run(1000);
    EXPECT_EQ(z.b().sndIrqDeferred, 1u);
    z.dcr(0x0000);
    EXPECT_FALSE(z.b().sndDmaIrq) << "rewriting DCR1 acknowledges";
}

TEST(Pluto6Sound, DestinationsThatAreNotTheSoundPort)
{
    struct Case {
        const char* name;
        uint32_t dar;
    };
    const Case cases[] = {
        {"outside the FPGA window", 0x60000000},
        {"another FPGA register", 0x20000005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRig r;
        r.program(0x60000000, c.dar, 16);
        r.dcr(0xE060);
        EXPECT_EQ(r.b().sndTransfers, 0u);
        EXPECT_EQ(r.b().sndLastDcr, 0xE060);
        EXPECT_FALSE(r.b().sndXferSeen);
    }
}

TEST(Pluto6Sound, PullsResampleAndCountUnderruns)
{
    SoundRig r;
    std::vector<std::pair<int16_t, int16_t>> frames;
    for (int i = 0; i < 8; ++i)
        frames.emplace_back(static_cast<int16_t>(i * 100), 0);
    r.block(0x60000000, frames);
    r.program(0x60000000, 0x20000004, 32);
    r.dcr(0xE060);
    r.run(8 * 1250); // the whole block is playing by now
    std::vector<int32_t> out(12, 1000);
    EXPECT_EQ(r.b().soundPull(out.data(), 12, 48000), 12);
    EXPECT_EQ(r.b().sndRd, 8u) << "two ring samples for every three output samples";
    EXPECT_EQ(r.b().sndUnder, 0u);
    // The pull adds to the host's mix; each output sample plays the ring sample last taken.
    EXPECT_EQ(out,
              (std::vector<int32_t>{1000, 1000, 1000, 1400, 1400, 1800, 2200, 2200, 2600, 3000, 3000, 3400}));
    std::vector<int32_t> more(3, 0);
    r.b().soundPull(more.data(), 3, 48000);
    EXPECT_EQ(r.b().sndUnder, 2u) << "an empty ring gives zeros, counted per ring sample missed";
    EXPECT_EQ(more, (std::vector<int32_t>{2800, 2800, 0}));
    EXPECT_EQ(r.b().soundPull(more.data(), 3, 0), 0) << "rate 0";
    EXPECT_EQ(r.b().sndUnder, 2u);
}

TEST(Pluto6Sound, RingTotalsPastThirtyTwoBits)
{
    // Totals that a 32-bit counter would have wrapped keep their ring positions.
    SoundRig r;
    r.b().sndWr = r.b().sndRd = 0xFFFFFFFFull - 1;
    r.block(0x60000000, {{0x100, 0}, {0x200, 0}, {0x300, 0}, {0x400, 0}});
    r.program(0x60000000, 0x20000004, 16);
    r.dcr(0xE060);
    EXPECT_EQ(r.b().sndWr, 0xFFFFFFFFull + 3);
    r.run(4 * 1250);
    std::vector<int32_t> out(4, 0);
    r.b().soundPull(out.data(), 4, 32000);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 4 * 0x100, 4 * 0x200, 4 * 0x300}));
    EXPECT_EQ(r.b().sndRd, 0xFFFFFFFFull + 3);
}

TEST(Pluto6Ports, DatapakOnItsPort)
{
    Rig r;
    r.b().datapakPort = 0;
    r.b().boardReset();
    EXPECT_EQ(r.b().datapak.pace, 40);
    EXPECT_EQ(r.b().datapak.timeout, 1000000);
    r.route(0, 0);
    // A two-byte message with its check byte is acknowledged after the unit's reply delay.
    r.b().portTransmit(0, 0x10);
    r.b().portTransmit(0, 0x10);
    const uint64_t sent = r.b().cycles64;
    const uint64_t got = r.until(0, 1, 400000);
    EXPECT_EQ(r.rx(0), std::vector<uint8_t>{Z20Datapak::kAck});
    EXPECT_GE(got - sent, static_cast<uint64_t>(Z20Datapak::kReplyDelay));
    // A bad check byte gets no answer.
    r.b().portTransmit(0, 0x10);
    r.b().portTransmit(0, 0x11);
    r.run(400000);
    EXPECT_EQ(r.rx(0).size(), 1u);
}

TEST(Pluto6Ports, CommunityDuartRegistersLinkAndRoutes)
{
    struct Case {
        const char* name;
        int32_t map;
        bool fitted;
    };
    for (const Case& c : {Case{"bitstream 0 has none", 0, false}, Case{"bitstream 4", 4, true},
                          Case{"bitstream 7 routes it", 7, true}}) {
        SCOPED_TRACE(c.name);
        Rig r;
        PLUTO6& b = r.b();
        b.fpgaMap = c.map;
        b.boardReset();
        EXPECT_EQ(b.communityDuartFitted, c.fitted);
        if (!c.fitted)
            continue;
        EXPECT_EQ(b.communityDuart.s.charTime[0], 0x18660000) << "50 baud after the reset";
        std::vector<std::pair<int, uint8_t>> link, ports;
        b.communityLinkTx = [&](int ch, uint8_t v) { link.emplace_back(ch, v); };
        b.portTxMonitor = [&](int port, uint8_t v) { ports.emplace_back(port, v); };
        b.fpga[8] = 0x03;                        // channel A on port 3 (bitstreams 7-9)
        b.communityDuart.writeRegister(1, 0xBB); // 9600 baud
        b.communityDuart.writeRegister(2, 0x05); // receiver and transmitter on
        b.communityDuart.writeRegister(5, 0x02); // interrupt on a received byte
        b.communityDuart.writeRegister(3, 0x55);
        r.run(200000);
        if (c.map == 7) {
            EXPECT_TRUE(link.empty());
            ASSERT_FALSE(ports.empty());
            EXPECT_EQ(ports[0], (std::pair<int, uint8_t>{3, 0x55}));
            continue;
        }
        ASSERT_EQ(link.size(), 1u);
        EXPECT_EQ(link[0], (std::pair<int, uint8_t>{0, 0x55}));
        // A byte of the community link reaches channel A, one at a time.
        b.duartLinkRx.push(0x41);
        b.duartLinkRx.push(0x42);
        r.run(128);
        EXPECT_EQ(b.duartLinkRx.bytes.size(), 1u);
        EXPECT_TRUE(b.communityDuart.interruptPending());
        // Its registers through the FPGA window (bitstream 4 puts the serial group at 0x1160):
        // status with RxRDY, then the byte.
        ASSERT_EQ(b.fpgaIndex(0x1171), 0x1011);
        EXPECT_EQ(b.fpgaRead(0x1171) & 1, 1);
        EXPECT_EQ(b.fpgaRead(0x1173), 0x41);
        EXPECT_EQ(b.fpgaRead(0x1171) & 1, 0);
        r.run(200000);
        EXPECT_EQ(b.fpgaRead(0x1173), 0x42) << "the next after a character time";
    }
}

TEST(Pluto6Displays, SecondPairOnTheSameLines)
{
    Rig r;
    PLUTO6& b = r.b();
    b.bfmAlphaFitted = true;
    b.boardReset();
    EXPECT_FALSE(b.bfmRun);
    // Its run line is the enable register set (the first pair's enable is it clear); a bit is
    // taken as the clock register goes nonzero, data active low.
    auto sendByte = [&](uint8_t v) {
        for (int bit = 7; bit >= 0; --bit) {
            b.fpgaWrite(0x1901, (v >> bit & 1) ? 0 : 1);
            b.fpgaWrite(0x1900, 0);
            b.fpgaWrite(0x1900, 1);
        }
    };
    b.fpgaWrite(0x1900, 1);
    b.fpgaWrite(0x1902, 1);
    EXPECT_TRUE(b.bfmRun);
    EXPECT_EQ(b.bfmAlpha.enabled, 1);
    const auto shownBefore = b.bfmAlpha.shown;
    const int32_t ringBefore = b.bfmDotVfd.ringW;
    for (char c : std::string("AB"))
        sendByte(static_cast<uint8_t>(c));
    EXPECT_EQ(b.bfmBits, 0);
    EXPECT_GT(b.bfmAlphaChanges, 0u);
    EXPECT_NE(b.bfmAlpha.shown, shownBefore) << "the alpha display took the text";
    EXPECT_NE(b.bfmDotVfd.ringW, ringBefore) << "the dot controller recorded it";
    // The run line falling resets both and counts each.
    const uint32_t changes = b.bfmAlphaChanges;
    b.fpgaWrite(0x1902, 0);
    EXPECT_FALSE(b.bfmRun);
    EXPECT_EQ(b.bfmAlphaChanges, changes + 2);
    EXPECT_EQ(b.bfmAlpha.enabled, 0);
    // While run is low no bit is taken.
    sendByte('C');
    EXPECT_EQ(b.bfmBits, 0);
    EXPECT_EQ(b.bfmShift, 0);
}
