/*
 * Plays the host of a serial note validator: it builds framed commands, feeds them to Z20Ssp byte
 * by byte and checks the replies caught by the send callback. Rig holds the device and the
 * replies, and its exchange does one command and returns the reply's code and data. The sequence
 * bit ties the calls together: a host flips it for each new command, since the same bit again
 * means a repeat and brings back the stored reply. The CRC is compared with an independent Python
 * implementation, because the frame helper uses the device's own crc function and could not show
 * an error in it.
 */
#include "devices/ssp.h"

#include "base/testsupport/tools.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A host frame: STX, sequence and address, length, command and data, CRC low then high, with
// every 0x7F after the STX doubled as the wire carries it.
Bytes frame(uint8_t seq, uint8_t addr, const Bytes& body)
{
    // The length counts the body before doubling, and the top bit of the first byte is the
    // sequence.
    Bytes plain = {static_cast<uint8_t>(seq << 7 | addr), static_cast<uint8_t>(body.size())};
    plain.insert(plain.end(), body.begin(), body.end());
    // The CRC is taken over the plain bytes, before doubling and without the STX. Its own two
    // bytes are doubled as well if they happen to be 0x7F.
    const uint16_t c = Z20Ssp::crc(plain.data(), static_cast<int>(plain.size()));
    plain.push_back(static_cast<uint8_t>(c));
    plain.push_back(static_cast<uint8_t>(c >> 8));
    Bytes wire = {0x7F};
    for (uint8_t b : plain) {
        wire.push_back(b);
        if (b == 0x7F)
            wire.push_back(b);
    }
    return wire;
}

struct Rig {
    Z20Ssp ssp;
    std::vector<Bytes> replies;
    Rig()
    {
        // A device fresh from reset accepts sequence 0 as new, which the tests rely on for their
        // first command.
        ssp.reset();
        // Captures this, so a Rig must not be copied or moved. The bytes are copied out, because
        // the pointer is only used during the call.
        ssp.send = [this](const uint8_t* b, int n) { replies.emplace_back(b, b + n); };
    }
    void feed(const Bytes& wire)
    {
        for (uint8_t b : wire)
            ssp.receive(b, 0);
    }
    // The reply's code and data, after checking its framing and CRC.
    Bytes exchange(uint8_t seq, const Bytes& body)
    {
        const size_t before = replies.size();
        feed(frame(seq, 0, body));
        // Anything but exactly one new reply gives an empty result, so a test can tell silence
        // from an answer.
        if (replies.size() != before + 1)
            return {};
        const Bytes& r = replies.back();
        EXPECT_EQ(r[0], 0x7F);
        EXPECT_EQ(r[1], seq << 7);
        const int length = r[2];
        // The five extra bytes are STX, sequence, length and the two CRC bytes. Doubled 0x7F bytes
        // are not undone here, so the checks fit a reply handed over with each byte once.
        EXPECT_EQ(static_cast<int>(r.size()), length + 5);
        // Starts after the STX and covers sequence, length and body, hence length + 2.
        const uint16_t c = Z20Ssp::crc(r.data() + 1, length + 2);
        EXPECT_EQ(r[static_cast<size_t>(length + 3)], c & 0xFF);
        EXPECT_EQ(r[static_cast<size_t>(length + 4)], c >> 8);
        return Bytes(r.begin() + 3, r.begin() + 3 + length);
    }
};

// The CRC of each byte string as crcmod's CRC-16/CMS computes it, one line each.
std::vector<unsigned> crcmodCrcs(const std::vector<Bytes>& inputs)
{
    std::ostringstream script;
    script << "import crcmod\nf = crcmod.mkCrcFun(0x18005, initCrc=0xFFFF, rev=False, xorOut=0)\n";
    for (const Bytes& b : inputs) {
        script << "print(f(bytes([";
        for (uint8_t v : b)
            script << static_cast<int>(v) << ",";
        script << "])))\n";
    }
    // TempDir ends with a separator, so the name can be appended directly.
    const std::string path = testing::TempDir() + "ssp_crc.py";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(script.str().c_str(), f);
        std::fclose(f);
    }
    std::vector<unsigned> out;
    if (FILE* p = popen(("/usr/bin/python3 " + path).c_str(), "r")) {
        unsigned v = 0;
        // Stops at the first output that isn't a number. If the script fails, the list comes back
        // short or empty, and the caller has to compare its size with the inputs.
        while (std::fscanf(p, "%u", &v) == 1)
            out.push_back(v);
        pclose(p);
    }
    return out;
}

} // namespace

TEST(Z20Ssp, CrcAgreesWithCrcmod)
{
    // A missing oracle is a failure under CI, so the comparison can't vanish there unnoticed;
    // elsewhere the test is skipped.
    if (std::system("/usr/bin/python3 -c 'import crcmod' >/dev/null 2>&1") != 0) {
        if (testsupport::underCi())
            FAIL() << "python3 with crcmod is needed as the CRC oracle";
        GTEST_SKIP() << "python3 with crcmod is not installed";
    }
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Z20Ssp::crc(check.data(), 9), 0xAEE7);
    // The last entry is empty: no bytes leave the CRC at its start value, 0xFFFF.
    std::vector<Bytes> inputs = {check, {0x80, 0x01, 0x11}, {0x00, 0x01, 0x07}, {0x7F, 0x7F, 0x00}, {}};
    // 37 is odd, so the 200 values are all different modulo 256.
    Bytes ramp;
    for (int i = 0; i < 200; ++i)
        ramp.push_back(static_cast<uint8_t>(i * 37));
    inputs.push_back(ramp);
    const std::vector<unsigned> want = crcmodCrcs(inputs);
    // Guards the indexing of want below.
    ASSERT_EQ(want.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(Z20Ssp::crc(inputs[i].data(), static_cast<int>(inputs[i].size())), want[i]) << i;
}

TEST(Z20Ssp, SyncSetupPollAndInhibitedNote)
{
    Rig r;
    EXPECT_EQ(r.exchange(1, {0x11}), Bytes{0xF0}) << "sync";
    const Bytes setup = r.exchange(0, {0x05});
    ASSERT_EQ(setup.size(), 47u);
    EXPECT_EQ(setup[0], 0xF0);
    EXPECT_EQ(std::string(setup.begin() + 2, setup.begin() + 5), "011");
    EXPECT_EQ(std::string(setup.begin() + 6, setup.begin() + 9), "GBP");
    EXPECT_EQ(setup[14], 0x0A);
    EXPECT_EQ(r.exchange(1, {0x02, 0x02, 0x00}), Bytes{0xF0}) << "inhibits: channel 2 only";
    // The mask is sent low byte first, and a set bit lets a channel through: 0x0002 is bit 1,
    // channel 2.
    EXPECT_EQ(r.ssp.inhibits, 0x0002);
    EXPECT_EQ(r.exchange(0, {0x0A}), Bytes{0xF0}) << "enable";
    EXPECT_EQ(r.exchange(1, {0x07}), (Bytes{0xF0, 0xF1})) << "the first poll reports the reset";

    struct Step {
        const char* name;
        Bytes events;
    };
    r.ssp.insertNote(1); // channel 1 is inhibited
    // Each poll moves the note on by one stage, so the order of the steps is part of the check.
    const Step steps[] = {
        {"note read", {0xF0, 0xEF, 0x01}},
        {"rejecting", {0xF0, 0xED}},
        {"rejected", {0xF0, 0xEC, 0xE8}},
        {"idle", {0xF0}},
    };
    uint8_t seq = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(r.exchange(seq, {0x07}), s.events);
        // Without the flip the next poll would count as a repeat and return the previous events.
        seq ^= 1;
    }
    r.ssp.insertNote(2);
    EXPECT_EQ(r.exchange(seq, {0x07}), (Bytes{0xF0, 0xEF, 0x02}));
    seq ^= 1;
    EXPECT_EQ(r.exchange(seq, {0x07}), (Bytes{0xF0, 0xEE, 0x02, 0xCC})) << "credited";
    seq ^= 1;
    EXPECT_EQ(r.exchange(seq, {0x07}), (Bytes{0xF0, 0xEB}));
}

TEST(Z20Ssp, Commands)
{
    struct Case {
        const char* name;
        Bytes body;
        Bytes reply;
    };
    const Case cases[] = {
        {"reset", {0x01}, {0xF0}},
        {"display on", {0x03}, {0xF0}},
        {"protocol version", {0x06, 0x06}, {0xF0}},
        {"serial number", {0x0C}, {0xF0, 0x12, 0x34, 0x56, 0x78}},
        {"last reject code", {0x17}, {0xF0, 0x10}},
        {"disable", {0x09}, {0xF0}},
        {"unknown", {0x33}, {0xF2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so that sequence 0 is not taken as a repeat.
        Rig r;
        EXPECT_EQ(r.exchange(0, c.body), c.reply);
    }
    Rig r;
    r.exchange(0, {0x03});
    EXPECT_EQ(r.ssp.displayOn, 1);
    EXPECT_TRUE(r.exchange(1, {0x08}).empty()) << "reject without a note: no reply";
}

TEST(Z20Ssp, RepeatedSequenceGetsTheStoredReply)
{
    Rig r;
    r.exchange(0, {0x0A});
    ASSERT_EQ(r.ssp.enabled, 1);
    const size_t before = r.replies.size();
    r.feed(frame(0, 0, {0x09})); // same sequence bit: the disable is not executed
    ASSERT_EQ(r.replies.size(), before + 1);
    // The stored reply is sent again byte for byte, so a host that missed it can ask again without
    // the command running twice.
    EXPECT_EQ(r.replies.back(), r.replies[before - 1]);
    EXPECT_EQ(r.ssp.enabled, 1);
    EXPECT_EQ(r.exchange(0, {0x11}), Bytes{0xF0}) << "sync runs whatever the sequence bit";
    // After a sync the remembered bit is 1, so the next command is expected with 0.
    EXPECT_EQ(r.ssp.lastSeq, 1);
}

TEST(Z20Ssp, FramingFaults)
{
    struct Case {
        const char* name;
        Bytes wire;
        bool answered;
    };
    Bytes badCrc = frame(0, 0, {0x0A});
    badCrc.back() ^= 1;
    Bytes otherAddress = frame(0, 5, {0x0A});
    Bytes noise = {0x00, 0x12, 0x80};
    // The frame for address 5 has a valid CRC, so the address alone must keep the device silent.
    noise.insert(noise.end(), otherAddress.begin(), otherAddress.end());
    Bytes restarted = {0x7F, 0x00, 0x05};
    const Bytes good = frame(0, 0, {0x0A});
    // The lone 0x7F is followed by 0x00 rather than a second 0x7F, so it starts a new frame and
    // the three bytes before it are discarded.
    restarted.insert(restarted.end(), good.begin(), good.end());
    // 0x7F 0x80 ... : the lone STX starts the next frame with 0x80 as its first byte.
    Bytes escaped = frame(0, 0, {0x02, 0x7F, 0x00});
    const Case cases[] = {
        {"CRC error", badCrc, false},
        {"another address, after noise", noise, false},
        {"a frame broken off by a new STX", restarted, true},
        {"escaped 0x7F in the data", escaped, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.feed(c.wire);
        EXPECT_EQ(r.replies.size(), c.answered ? 1u : 0u);
        EXPECT_EQ(r.ssp.left, 0) << "the frame is closed";
        // The error mark is already cleared when the frame closes, even after a wrong CRC.
        EXPECT_EQ(r.ssp.crcErr, 0);
    }
    Rig r;
    r.feed(escaped);
    // The doubled byte counts once: the data is 0x7F, 0x00, low byte first.
    EXPECT_EQ(r.ssp.inhibits, 0x007F);
}

TEST(Z20Ssp, OverlongFrameIsDroppedWithinTheBuffer)
{
    Rig r;
    Bytes body(255, 0x01);
    // A valid enable command with a correct CRC, so only the length can be the reason that enabled
    // stays 0.
    body[0] = 0x0A;
    r.feed(frame(0, 0, body)); // 260 bytes: more than the buffer holds
    EXPECT_TRUE(r.replies.empty());
    EXPECT_EQ(r.ssp.dropped, 1u);
    EXPECT_EQ(r.ssp.enabled, 0);
    EXPECT_EQ(r.exchange(0, {0x0A}), Bytes{0xF0}) << "the next frame is heard";
}
