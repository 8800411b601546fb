/*
 * Sends message frames to the MPU6 family of bus units and checks their replies and what they do
 * to shared lamps, LED segments and displays. Runner builds a frame and hands it straight to one
 * unit's dispatch, while the bus test goes through Z20Mpu6Barbus, which makes a unit on its first
 * frame. Sinks owns the lamps, LEDs and switch bytes that units reach by pointer, so it has to be
 * declared before them. A unit answers its first message, and the first one after most power-ups,
 * with the announcement 241, 240, which has to be consumed before real replies can be checked. The
 * flash tests also cover the file that stores installed images.
 */
#include "devices/alpha.h"
#include "devices/barbus6.h"
#include "devices/lamps.h"
#include "devices/led.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs one frame through a unit as the MPU6 board does; gives the reply payload.
struct Runner {
    std::array<uint8_t, kBarbusFrameBytes> frame{};
    // One toggle bit serves whichever unit is being addressed. It flips before each new message,
    // so the first frame carries 1.
    uint8_t toggle = 0;

    // The unit writes its reply over the request in the same buffer and returns the reply's
    // length, 0 for no reply. No request CRC is filled in, because dispatch is called directly,
    // past the receiver that checks it.
    Bytes run(Z20BarbusDevice& u, uint8_t type, const Bytes& body, bool sameToggle = false)
    {
        if (!sameToggle) {
            toggle ^= 1;
        }
        // Clearing the buffer keeps bytes of the previous request or reply from being read as data
        // after a short body.
        frame.fill(0);
        frame[0] = 0x7F;
        // The unit type is in the high nibble, the id in bits 1 to 3 and the toggle in bit 0: type
        // 8, id 3, toggle 1 gives 0x87.
        frame[1] = static_cast<uint8_t>(u.unitNum << 4 | u.id << 1 | toggle);
        frame[2] = type;
        std::copy(body.begin(), body.end(), frame.begin() + 3);
        const int length = u.dispatch(frame.data());
        if (length == 0) {
            return {};
        }
        // Running the CRC over the bytes after the start byte, the stored CRC included, leaves 0
        // for an intact reply.
        EXPECT_EQ(barbusCrc(frame.data() + 1, static_cast<std::size_t>(length - 1), kBarbusReplyCrc), 0);
        // Drops the start and address bytes in front and the two CRC bytes behind, which leaves
        // the payload.
        return Bytes(frame.begin() + 2, frame.begin() + length - 2);
    }
    Bytes first(Z20BarbusDevice& u) { return run(u, 0x00, {}); }
};

// The message class goes in the high nibble and the body length in the low one, so class 14 with 3
// bytes is 0xE3. n has to stay below 15: a low nibble of 15 means that the length is in the next
// byte.
uint8_t typeByte(int cls, std::size_t n)
{
    return static_cast<uint8_t>(cls << 4 | n);
}

struct Sinks {
    std::unique_ptr<Z20Lamps> lamps = std::make_unique<Z20Lamps>();
    std::unique_ptr<Z20Led> led = std::make_unique<Z20Led>();
    std::array<uint8_t, 32> matrix{};
    int32_t tag72 = 0;
    Sinks()
    {
        for (int i = 0; i < 32; ++i) {
            // Each entry has its own value, so a reply shows which switch bytes it came from: 0x46
            // and 0x47 are entries 6 and 7.
            matrix[i] = static_cast<uint8_t>(0x40 + i);
        }
    }
    template <class U> U& wire(U& u)
    {
        // The unit keeps a bare pointer into this object, so the Sinks must outlive it.
        u.matrix = matrix.data();
        u.matrixSize = 32;
        return u;
    }
};

// Flash writes of class 2 that place an "MCFP" image of 32 bytes with version byte v at a.
void writeImage(Runner& r, Z20Mux6& u, int a, uint8_t v)
{
    // After the tag come four bytes of checksum and four of length, both high byte first. The
    // version sits at index 13.
    Bytes image{'M', 'C', 'F', 'P', 0, 0, 0, 0, 0, 0, 0, 32, 1, v, 2, 3};
    uint32_t sum = 0;
    for (int i = 8; i < 16; ++i) {
        // The checksum covers bytes 8 to 15 only: for v = 7 it is 32 + 1 + 7 + 2 + 3 = 45. Just
        // the low byte is stored, so v must keep the sum under 256.
        sum += image[i];
    }
    image[7] = static_cast<uint8_t>(sum);
    image.resize(32, 0xEE);
    for (int part = 0; part < 2; ++part) {
        // Each write starts with its address, high byte first: 0x12 0x30 and then 0x12 0x40 for an
        // image at 0x1230.
        Bytes body{static_cast<uint8_t>((a + 16 * part) >> 8), static_cast<uint8_t>(a + 16 * part)};
        body.insert(body.end(), image.begin() + 16 * part, image.begin() + 16 * part + 16);
        // 18 data bytes: the length comes in the byte after the type.
        body.insert(body.begin(), static_cast<uint8_t>(body.size()));
        EXPECT_EQ(r.run(u, 0x2F, body), (Bytes{0}));
    }
}

TEST(Mux6, LampGroupMaskA0AndLedItems)
{
    Sinks s;
    Z20Mux6 u(1, s.lamps.get(), s.led.get(), nullptr, &s.tag72, nullptr);
    s.wire(u);
    Runner r;
    EXPECT_EQ(r.first(u), (Bytes{241, 240}));
    // Mask bits run from bit 7 down, so 0xA0 picks lamps 0 and 2 of the group, and one level byte
    // follows for each. Unit 1's lamps start at 144.
    EXPECT_EQ(r.run(u, typeByte(14, 3), {0xA0, 0x40, 0x80}), (Bytes{2, 0x46, 0x47}));
    EXPECT_EQ(s.lamps->lamp[144].level, 64);
    EXPECT_EQ(s.lamps->lamp[146].level, 128);
    EXPECT_EQ(s.lamps->lamp[145].level, 0);
    EXPECT_EQ(u.refreshLamps, 2u);
    // The same bytes again: unchanged lamps still take their bytes, so group 1 stays intact.
    EXPECT_EQ(r.run(u, typeByte(14, 5), {0xA0, 0x40, 0x80, 0x80, 9}), (Bytes{2, 0x46, 0x47}));
    EXPECT_EQ(s.lamps->lamp[152].level, 9);
    // Only lamp 152 differs from before, so the count of changed lamps goes from 2 to 3.
    EXPECT_EQ(u.refreshLamps, 3u);
    // Group 17 item 4 is the unit's first LED segment: s = 64, digit 8 + 7, bit 0.
    Bytes body(17, 0);
    body.push_back(0x08);
    body.push_back(200);
    EXPECT_EQ(r.run(u, 0xEF,
                    [&] {
                        Bytes b{static_cast<uint8_t>(body.size())};
                        b.insert(b.end(), body.begin(), body.end());
                        return b;
                    }()),
              (Bytes{2, 0x46, 0x47}));
    EXPECT_EQ(s.led->segs[15], 1);
    EXPECT_EQ(s.led->shown[15 * 8], 200);
    // Status: lowered turnedOn, 32 once, then 0.
    EXPECT_EQ(r.run(u, typeByte(11, 0), {}), (Bytes{1, 32}));
    EXPECT_EQ(r.run(u, typeByte(11, 0), {}), (Bytes{1, 0}));
    EXPECT_EQ(r.run(u, typeByte(13, 0), {}), Bytes{});
}

TEST(Mux6, FlashImageInstalledAtPowerUpAndKept)
{
    Sinks s;
    Z20Mux6Flashes flashes;
    Z20Mux6 u(0, s.lamps.get(), s.led.get(), nullptr, &s.tag72, &flashes[0]);
    Runner r;
    r.first(u);
    // Command 18 asks for the identity. Its last byte is the image version, or 5 when no image is
    // installed.
    EXPECT_EQ(r.run(u, typeByte(15, 1), {18}), (Bytes{3, 1, 0, 5})) << "no image";
    writeImage(r, u, 0x1230, 7);
    EXPECT_TRUE(flashes[0].dirty);
    EXPECT_EQ(r.run(u, typeByte(15, 1), {18}), (Bytes{3, 1, 0, 5})) << "not before power-up";
    // Command 16 acknowledges first and powers the unit up afterwards. That power-up finds the
    // image in the written flash and installs it, so the next reply is the announcement and only
    // the one after shows version 7.
    EXPECT_EQ(r.run(u, typeByte(15, 1), {16}), (Bytes{0}));
    EXPECT_EQ(r.run(u, typeByte(15, 1), {18}), (Bytes{241, 240}));
    EXPECT_EQ(r.run(u, typeByte(15, 1), {18}), (Bytes{3, 1, 0, 7}));
    EXPECT_EQ(flashes[0].image.size(), 32u);
    EXPECT_TRUE(flashes[0].imageChanged);
    EXPECT_FALSE(flashes[0].dirty);
    // A power-up with no new flash writes must leave the installed image and its version as they
    // are.
    u.powerUp();
    EXPECT_EQ(flashes[0].version, 7);
    EXPECT_EQ(flashes[0].image.size(), 32u);
    // A candidate whose sum does not match is passed over and the old image stays.
    Bytes bad{0x20, 0x00, 'M', 'C', 'F', 'P', 0, 0, 0, 99, 0, 0, 0, 32};
    r.run(u, 0x2F, [&] {
        Bytes b{static_cast<uint8_t>(bad.size())};
        b.insert(b.end(), bad.begin(), bad.end());
        return b;
    }());
    u.powerUp();
    EXPECT_EQ(flashes[0].version, 7);
}

struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        // The seed and the test name in the path keep tests and differently seeded runs out of
        // each other's folders.
        path = std::filesystem::path(::testing::TempDir()) /
               ("mux6_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Mux6File, SaveLoadRoundTrip)
{
    TempDir dir;
    const std::string file = (dir.path / "game.mux6").string();
    Z20Mux6Flashes a;
    // With no image to store the save succeeds without creating a file.
    EXPECT_TRUE(saveMux6File(file, a));
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing to save";
    a[2].image = {1, 2, 3};
    a[2].version = 9;
    a[2].imageChanged = true;
    // 65536 bytes is the largest image a record can carry; the bad-input table refuses 65537.
    a[5].image = Bytes(65536, 0x5A);
    a[5].version = 4;
    a[6].image = {7}; // no version: not written
    ASSERT_TRUE(saveMux6File(file, a));
    EXPECT_FALSE(a[2].imageChanged);
    Z20Mux6Flashes b;
    const Mux6FileResult res = loadMux6File(file, b);
    // Slots 2 and 5 are written; slot 6 has an image but no version and is left out.
    EXPECT_EQ(res.records, 2);
    EXPECT_EQ(res.error, "");
    EXPECT_EQ(b[2].image, a[2].image);
    EXPECT_EQ(b[2].version, 9);
    EXPECT_EQ(b[5].image, a[5].image);
    EXPECT_TRUE(b[6].image.empty());
    // A save that cannot be written says so and keeps the images marked as changed.
    a[2].imageChanged = true;
    EXPECT_FALSE(saveMux6File((dir.path / "no such folder" / "game.mux6").string(), a));
    EXPECT_TRUE(a[2].imageChanged);
    // A missing file leaves everything empty.
    Z20Mux6Flashes c;
    EXPECT_EQ(loadMux6File((dir.path / "none.mux6").string(), c).records, 0);
}

TEST(Mux6File, BadInputStopsTheReadAndKeepsEarlierRecords)
{
    const Bytes header{'M', 'U', 'X', '6', 'F', 'L', '2', 0};
    // A record is the slot id, the version, a four-byte length with the low byte first, and then
    // the image. This one puts two bytes with version 3 into slot 1.
    const Bytes good{1, 3, 2, 0, 0, 0, 0xAA, 0xBB};
    struct Case {
        const char* name;
        Bytes tail; // after the header and one good record
        Bytes head;
        int records;
    };
    // The length bytes 1, 0, 1, 0 mean 65537, one more than an image may have. The short record
    // promises five bytes and brings two, and the short header stops after two of its six bytes.
    const Case cases[] = {
        {"bad id", {8, 1, 1, 0, 0, 0, 9}, header, 1},
        {"long length", {2, 1, 1, 0, 1, 0}, header, 1},
        {"short record", {2, 1, 5, 0, 0, 0, 1, 2}, header, 1},
        {"short record header", {2, 1}, header, 1},
        {"whole file", {}, header, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.head;
        file.insert(file.end(), good.begin(), good.end());
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        Z20Mux6Flashes f;
        // Slot 2 starts with old content, so an image emptied by the short record can be told from
        // one that was not touched.
        f[2].image = {5, 5};
        const Mux6FileResult r = parseMux6File(file.data(), file.size(), f);
        EXPECT_EQ(r.records, c.records);
        EXPECT_EQ(r.error.empty(), c.tail.empty());
        EXPECT_EQ(f[1].image, (Bytes{0xAA, 0xBB}));
        EXPECT_EQ(f[1].version, 3);
        if (std::string(c.name) == "short record") {
            EXPECT_TRUE(f[2].image.empty()) << "the short record's image is left empty";
        }
    }
    Bytes wrong{'M', 'U', 'X', '6', 'F', 'L', '1', 0};
    wrong.insert(wrong.end(), good.begin(), good.end());
    Z20Mux6Flashes f;
    EXPECT_EQ(parseMux6File(wrong.data(), wrong.size(), f).records, 0);
    EXPECT_TRUE(f[1].image.empty());
}

TEST(Reel6, LoadAppendAndMessages)
{
    Sinks s;
    std::array<int32_t, 9> jumpers{0, 0, 0, 0, 2};
    Z20Reel6 u(6, s.lamps.get(), &s.tag72, jumpers.data());
    Runner r;
    r.first(u);
    // The program store holds 18 bytes, so these 20 more than fill it: the program starts at index
    // 0 and keeps its first byte. The count 20 goes in front because the type byte's low nibble is
    // 15.
    Bytes prog(20, 0x05);
    prog[0] = 0x83;
    prog.insert(prog.begin(), 20);
    EXPECT_EQ(r.run(u, 0x9F, prog), (Bytes{0}));
    EXPECT_EQ(u.rec[0].pc, 0);
    EXPECT_EQ(u.rec[0].prog[0], 0x83);
    // A new program is refused with 241, 244 while the old one is still running.
    EXPECT_EQ(r.run(u, typeByte(9, 1), {0x87}), (Bytes{241, 244}));
    EXPECT_EQ(u.count, 1);
    u.stepPrograms();
    EXPECT_EQ(u.rec[0].pos, 1);
    EXPECT_EQ(u.rec[1].pc, 255) << "only one reel record runs";
    EXPECT_EQ(r.run(u, typeByte(10, 0), {}), (Bytes{2, 2, 1}));
    EXPECT_EQ(r.run(u, typeByte(15, 1), {18}), (Bytes{3, 1, 1, 3}));
    EXPECT_EQ(r.run(u, typeByte(15, 4), {252, 0, 0, 3}), (Bytes{0}));
    EXPECT_EQ(u.rec[0].opt46, 1);
    EXPECT_EQ(u.options, 8);

    // Append takes every data byte; a reel with no program takes none.
    Z20Reel6 v(0, s.lamps.get(), &s.tag72, nullptr);
    r.first(v);
    EXPECT_EQ(r.run(v, typeByte(5, 2), {1, 2}), (Bytes{1, 255}));
    EXPECT_EQ(r.run(v, typeByte(9, 2), {0x83, 0x87}), (Bytes{0}));
    // The reply gives the start index before the append, 16. The four bytes are then stored at the
    // end of the program, from index 14 on.
    EXPECT_EQ(r.run(v, typeByte(5, 2), {0x01, 0x02}), (Bytes{1, 16}));
    EXPECT_EQ((Bytes(v.rec[0].prog.begin() + 14, v.rec[0].prog.end())), (Bytes{0x83, 0x87, 0x01, 0x02}));
    // RGB lamps: lamp 0 from rgb[8..11], the fourth byte the level.
    EXPECT_EQ(r.run(v, typeByte(14, 6), {0x00, 0xF0, 10, 20, 30, 40}), (Bytes{0}));
    EXPECT_EQ(v.rgb[8], 10);
    EXPECT_EQ(s.lamps->lamp[480].level, 40);
    EXPECT_EQ(s.lamps->lamp[480].state, 1);
    // The colour bytes 10, 20, 30 are packed upwards from bit 8, and the level 40 fills the low
    // byte.
    EXPECT_EQ(v.rec[0].lampLev[0], (30 << 24) | (20 << 16) | (10 << 8) | 40);
}

TEST(OtherMpu6Units, IdentitiesRepliesAndPowerUp)
{
    Sinks s;
    Runner r;
    struct Case {
        const char* name;
        std::unique_ptr<Z20BarbusDevice> unit;
        Bytes identity;
    };
    Case cases[] = {
        {"led", std::make_unique<Z20LedUnit>(0, s.lamps.get()), {3, 0, 0, 3}},
        {"rgb", std::make_unique<Z20RgbUnit>(1, s.lamps.get(), s.led.get(), &s.tag72), {3, 0, 0, 3}},
        {"eye", std::make_unique<Z20Eye6>(0, s.led.get()), {3, 0, 0, 3}},
        {"awds", std::make_unique<Z20Awds>(2), {3, 1, 0, 0}},
        {"probe", std::make_unique<Z20ProbeNode>(12, 1, std::array<uint8_t, 3>{7, 8, 9}), {3, 7, 8, 9}},
    };
    // The Runner is shared, but each unit is finished before the next one starts, so a unit sees
    // its toggle alternate.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.wire(*c.unit);
        EXPECT_EQ(r.run(*c.unit, typeByte(15, 1), {18}), (Bytes{241, 240}));
        EXPECT_EQ(r.run(*c.unit, typeByte(15, 1), {18}), c.identity);
        c.unit->powerUp(); // what a bus time-out does
        const Bytes after = r.run(*c.unit, typeByte(15, 1), {18});
        if (std::string(c.name) == "rgb") {
            EXPECT_EQ(after, c.identity) << "the RGB unit stays silent after a time-out";
        } else {
            EXPECT_EQ(after, (Bytes{241, 240}));
        }
    }
}

TEST(OtherMpu6Units, LampsColoursAndData)
{
    Sinks s;
    Runner r;
    Z20LedUnit led(0, s.lamps.get());
    s.wire(led);
    r.first(led);
    // The first mask is empty. 0x81 selects items 0 and 7 of the second group, which are lamps 8
    // and 15 above the base 448. The reply is switch entries 10 to 14.
    EXPECT_EQ(r.run(led, typeByte(14, 4), {0x00, 0x81, 50, 60}), (Bytes{5, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E}));
    EXPECT_EQ(s.lamps->lamp[448 + 8].level, 50);
    EXPECT_EQ(s.lamps->lamp[448 + 15].level, 60);
    EXPECT_EQ(s.lamps->lamp[448 + 15].state, 1);

    Z20RgbUnit rgb(0, s.lamps.get(), s.led.get(), &s.tag72);
    s.wire(rgb);
    r.first(rgb);
    EXPECT_EQ(r.run(rgb, typeByte(14, 1), {24}), (Bytes{0x4A}));
    EXPECT_EQ(r.run(rgb, typeByte(14, 1), {25}), (Bytes{0x4B}));
    EXPECT_EQ(r.run(rgb, typeByte(14, 1), {26}), (Bytes{0}));
    s.lamps->lamp[100].turnedOn = 1;
    EXPECT_EQ(r.run(rgb, typeByte(13, 0), {}), (Bytes{1, 32}));
    EXPECT_EQ(r.run(rgb, typeByte(13, 0), {}), (Bytes{1, 0}));
    EXPECT_EQ(r.run(rgb, typeByte(1, 0), {}), Bytes{});

    Z20Eye6 eye(0, s.led.get());
    r.first(eye);
    // Lamp 1's five bytes are dat[5..9]: mask 0x07 of group 0 then 0xC0 of group 1.
    EXPECT_EQ(r.run(eye, typeByte(14, 7), {0x07, 0x11, 0x22, 0x33, 0xC0, 1, 0}), (Bytes{0}));
    EXPECT_EQ(eye.col[1], 0x112233u);
    EXPECT_EQ(eye.seg[0], 0x02);
    EXPECT_EQ(s.led->segs[32], 0x02);
    EXPECT_EQ(s.led->segLev[129], 0x112233u);
    EXPECT_EQ(s.led->segOn[129], 1);
    EXPECT_EQ(eye.refreshLeds, 1u);

    Z20Awds awds(0);
    EXPECT_EQ(awds.updates, 1u);
    r.first(awds);
    EXPECT_EQ(r.run(awds, typeByte(14, 5), {0xC0, 0x40, 5, 6, 7}), (Bytes{0}));
    EXPECT_EQ(awds.data[0], 5);
    // Entry 8 has no bit in the second mask and ends up equal to entry 0. Entry 9 has its bit set
    // and takes a byte of its own, 7.
    EXPECT_EQ(awds.data[8], 5);
    EXPECT_EQ(awds.data[1], 6);
    EXPECT_EQ(awds.data[9], 7);
    EXPECT_EQ(awds.updates, 2u);
    EXPECT_EQ(r.run(awds, typeByte(12, 1), {3}), (Bytes{0}));
    EXPECT_EQ(awds.c1, 3);
}

} // namespace

namespace {

Bytes payloadOf(const Bytes& reply)
{
    // A reply has at least five bytes: start, address, one payload byte and two for the CRC.
    // Returning here keeps the range below from running backwards.
    if (reply.size() < 5) {
        ADD_FAILURE() << "short reply";
        return {};
    }
    EXPECT_EQ(barbusCrc(reply.data() + 1, reply.size() - 1, kBarbusReplyCrc), 0);
    return Bytes(reply.begin() + 2, reply.end() - 2);
}

struct Collect : Z20BarbusReplySink {
    std::vector<Bytes> frames;
    // Copies the bytes, so a later reply cannot change a frame already collected.
    void barbusReply(const uint8_t* f, int n) override { frames.emplace_back(f, f + n); }
};

TEST(Mpu6Bus, UnitsMadeOnFirstUseByNumber)
{
    Sinks s;
    Z20Mux6Flashes flashes;
    Collect sink;
    Z20Mpu6Barbus bus;
    bus.lamp = s.lamps.get();
    bus.led = s.led.get();
    bus.matrix = s.matrix.data();
    bus.matrixSize = 32;
    bus.flash = &flashes;
    bus.replySink = &sink;
    bus.probeType = 12;
    bus.probeIdentity = {4, 5, 6};
    struct Case {
        const char* name;
        int type, id;
        bool made;
        int unitNum;
    };
    const Case cases[] = {
        {"Mux5", 0, 1, true, 0},
        {"Reel5", 1, 0, true, 1},
        {"LED unit", 2, 0, true, 2},
        {"RGB unit", 3, 2, true, 3},
        {"Eye6", 6, 0, true, 6},
        {"Mux6", 8, 3, true, 8},
        {"Reel6", 9, 7, true, 9},
        {"AWDS", 10, 3, true, 10},
        {"probe", 12, 1, true, 12},
        {"nothing of type 4", 4, 0, false, 0},
        {"type 14 ignored", 14, 0, false, 0},
    };
    std::array<uint8_t, kBarbusFrameBytes> f{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.fill(0);
        // The short list leaves the rest of the array zero, the CRC bytes too. handleFrame still
        // answers, so it expects frames whose CRC has been dealt with.
        f = {0x7F, static_cast<uint8_t>(c.type << 4 | c.id << 1 | 1), 0x00};
        const std::size_t before = sink.frames.size();
        bus.handleFrame(f.data(), 5, 1000);
        // A unit's slot is its type times 8 plus its id, so Mux6 with id 3 is slot 67.
        Z20BarbusDevice* u = bus.byNumber[c.type * 8 + c.id];
        EXPECT_EQ(u != nullptr, c.made);
        EXPECT_EQ(sink.frames.size(), before + (c.made ? 1 : 0));
        if (u) {
            EXPECT_EQ(u->unitNum, c.unitNum);
            EXPECT_EQ(u->id, c.id);
            EXPECT_EQ(payloadOf(sink.frames.back()), (Bytes{241, 240}));
        }
    }
    // Type 4 counts as having no unit while type 14 is passed over without that count, although
    // both are among the 11 frames.
    EXPECT_EQ(bus.noNode, 1u);
    EXPECT_EQ(bus.frames, 11u);
    auto* mux6 = static_cast<Z20Mux6*>(bus.byNumber[8 * 8 + 3]);
    EXPECT_EQ(mux6->flash, &flashes[3]);
    EXPECT_EQ(mux6->display, &bus.display[3]) << "ids 3-7 share the fourth display";
    EXPECT_EQ(static_cast<Z20Awds*>(bus.byNumber[10 * 8 + 3])->updates, 1u);
    // A lamp message clears the unit's change flags once it is handled.
    f = {0x7F, static_cast<uint8_t>(8 << 4 | 3 << 1 | 0), 0xE2, 0x80, 9};
    bus.handleFrame(f.data(), 7, 2000);
    EXPECT_EQ(s.lamps->lamp[144 * 3].level, 9);
    EXPECT_EQ(mux6->refreshLamps, 0u);
    // A frame not starting with 0x7F is ignored; a broadcast answers nothing.
    f[0] = 0x00;
    bus.handleFrame(f.data(), 7, 3000);
    EXPECT_EQ(bus.frames, 12u);
    // Leaves the unit with toggle 1 as its last one, so that the broadcast with toggle 0 below is
    // not taken for a repeat.
    f = {0x7F, static_cast<uint8_t>(8 << 4 | 3 << 1 | 1), 0x00};
    bus.handleFrame(f.data(), 5, 3500);
    // Selector 8 carries toggle 0, the other toggle again.
    const std::size_t before = sink.frames.size();
    f = {0x7F, 0xF8, typeByte(12, 1), 4};
    bus.handleFrame(f.data(), 6, 4000);
    EXPECT_EQ(mux6->statusHold, 4);
    EXPECT_EQ(sink.frames.size(), before);
}

} // namespace
