// The machine configuration from a layout's header: headers made in the test walked tag by tag
// into MachineConfig's fields, as bytes, as a z20 stream in a layout container and as the
// component stream of a ".tzk" package.
#include "machine/loader/tests/loaderfixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace loadertest;

namespace layoutconfig {

using Bytes = std::vector<std::uint8_t>;

// Little-endian. The wide parameter takes both negative values and container sizes; the cast
// wraps, so -1 becomes four 0xFF bytes.
void put32(Bytes& b, std::int64_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// A tag with its data bytes.
void tag(Bytes& b, std::int32_t t, const Bytes& data)
{
    // The number comes first, then the length of the data in bytes, then the data without padding.
    put32(b, t);
    put32(b, static_cast<std::int64_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

Bytes ints(std::initializer_list<std::int32_t> values)
{
    Bytes b;
    for (std::int32_t v : values)
        put32(b, v);
    return b;
}

// The end marker has the shape of a tag, with number -1 and length 0.
void end(Bytes& b)
{
    put32(b, -1);
    put32(b, 0);
}

// Starts from a default MachineConfig, so a field that no tag sets shows its default. The optional
// result is the number of tags the walk counted.
MachineConfig applied(const Bytes& header, int* counted = nullptr)
{
    MachineConfig c;
    const int n = applyLayoutHeader(header.data(), header.size(), c);
    if (counted)
        *counted = n;
    return c;
}

} // namespace layoutconfig

using namespace layoutconfig;

TEST(LayoutConfig, ValuesLandInTheirFields)
{
    struct Case {
        const char* name;
        std::int32_t tag, value;
        // A pointer to member, so one loop can check a different field for each case.
        std::int32_t MachineConfig::*field;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"reel type", 6, 7, &MachineConfig::reelType, 7},
        {"hopper type", 7, 3, &MachineConfig::hopperType, 3},
        {"LED type 4 is stored as 2", 9, 4, &MachineConfig::ledType, 2},
        {"LED type 2 stays 2", 9, 2, &MachineConfig::ledType, 2},
        {"extender", 10, 1, &MachineConfig::extenderType, 1},
        {"sound type", 14, 5, &MachineConfig::soundType, 5},
        {"meter sense", 16, 0x1234, &MachineConfig::meterSense, 0x1234},
        {"extra", 24, 90, &MachineConfig::extra, 90},
        {"door invert", 26, 1, &MachineConfig::doorInvert, 1},
        {"door switch", 31, 50, &MachineConfig::doorSwitch, 50},
        {"cash switch", 32, 51, &MachineConfig::cashSwitch, 51},
        {"aux", 33, 2, &MachineConfig::aux, 2},
        {"tag 8", 8, -5, &MachineConfig::tag8, -5},
        {"tag 36", 36, 36, &MachineConfig::tag36, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes h;
        tag(h, c.tag, ints({c.value}));
        end(h);
        int counted = 0;
        const MachineConfig m = applied(h, &counted);
        EXPECT_EQ(m.*c.field, c.expected);
        // The end marker is not counted.
        EXPECT_EQ(counted, 1);
    }
    // Two-value tags.
    Bytes h;
    // Tag 21 stands before tag 20 on purpose: the walk does not need ascending numbers.
    tag(h, 21, ints({31, 7}));
    tag(h, 20, ints({1, 2}));
    end(h);
    const MachineConfig m = applied(h);
    EXPECT_EQ(m.meterMask, 31);
    EXPECT_EQ(m.meterSecond, 7);
    EXPECT_EQ(m.tag20, (std::array<std::int32_t, 2>{1, 2}));
}

TEST(LayoutConfig, TablesSwitchBlockAndOutputMap)
{
    Bytes h;
    Bytes v11, v34;
    // Value i lands in table order[i % 4] at index i / 4. For 6 that is 6 % 4 = 2, so table 0,
    // index 1; for 31 it is table 1, index 7.
    for (std::int32_t i = 0; i < 32; ++i)
        put32(v11, i);
    tag(h, 11, v11);
    end(h);
    MachineConfig c = applied(h);
    // Tables in the order (2, 3, 0, 1): 0, 4, 8 ... in table 2, 1, 5 ... in table 3.
    EXPECT_EQ(c.valueTables[2][0], 0);
    EXPECT_EQ(c.valueTables[2][1], 4);
    EXPECT_EQ(c.valueTables[3][0], 1);
    EXPECT_EQ(c.valueTables[0][1], 6);
    EXPECT_EQ(c.valueTables[1][7], 31);

    Bytes h34;
    // Tag 34 spreads its 60 values over six tables of ten. The value 104 has i = 4 and opens table
    // 4; the last, 159, has i = 59, so 59 % 6 = 5 and 59 / 6 = 9.
    for (std::int32_t i = 0; i < 60; ++i)
        put32(v34, 100 + i);
    tag(h34, 34, v34);
    end(h34);
    c = applied(h34);
    EXPECT_EQ(c.valueTables[2][0], 100);
    EXPECT_EQ(c.valueTables[4][0], 104);
    EXPECT_EQ(c.valueTables[5][9], 159);

    Bytes pairs;
    // Seven bytes make the pairs (3, 5), (4, 5) and (19, 1) with a 9 left over. The stored values
    // are 6, 5 and 2, as code 4 is not raised.
    tag(pairs, 37, {3, 5, 4, 5, 19, 1, 9});
    end(pairs);
    c = applied(pairs);
    EXPECT_EQ(c.outputMapCount, 3) << "the odd last byte is no pair";
    EXPECT_EQ(c.outputMap[0].code, 3);
    EXPECT_EQ(c.outputMap[0].value, 6) << "tag 37 adds one for codes 3 and 19";
    EXPECT_EQ(c.outputMap[1].value, 5);
    EXPECT_EQ(c.outputMap[2].value, 2);
    Bytes plain;
    // Tag 156 has the same pair format but stores the values as they are: code 3 keeps 5.
    tag(plain, 156, {3, 5});
    end(plain);
    c = applied(plain);
    EXPECT_EQ(c.outputMap[0].code, 3);
    EXPECT_EQ(c.outputMap[0].value, 5);

    Bytes sw;
    // Longer than the 72 bytes that are kept. Index 71 is the last one inside, and the different
    // value at 72 would show a copy that is off by one.
    Bytes block(100, 0);
    block[1] = 1;
    block[71] = 0x71;
    block[72] = 0x72;
    tag(sw, 5, block);
    end(sw);
    c = applied(sw);
    EXPECT_TRUE(c.switchBlockFlag);
    EXPECT_EQ(c.switchBlock[71], 0x71) << "cut at 72 bytes";
    Bytes sw0;
    // A full-length block of zeros leaves the flag false, so the flag depends on the contents and
    // not on the tag being there.
    tag(sw0, 5, Bytes(72, 0));
    end(sw0);
    EXPECT_FALSE(applied(sw0).switchBlockFlag);
}

TEST(LayoutConfig, TheWalkStopsWhereTheHeaderDoes)
{
    struct Case {
        const char* name;
        Bytes header;
        // Tags counted by the walk. The reel and LED values after it show which tags took effect,
        // with 0 for one that was never reached.
        int counted;
        std::int32_t reel, led;
    };
    std::vector<Case> cases;
    {
        Bytes h;
        tag(h, 6, ints({3}));
        end(h);
        tag(h, 9, ints({2})); // past the end marker: a record, not a tag
        cases.push_back({"the end marker stops it", h, 1, 3, 0});
    }
    {
        Bytes h;
        // Tag 67 has no length of its own; eight blocks follow, each with a length in front. The
        // blocks hold bytes that look like a tag, so a walk that stepped into one would set the
        // reel type to 99.
        put32(h, 67);
        for (int i = 0; i < 8; ++i) {
            Bytes block;
            put32(block, 6);
            put32(block, 4);
            put32(block, 99); // looks like tag 6 = 99
            put32(h, static_cast<std::int64_t>(block.size()));
            h.insert(h.end(), block.begin(), block.end());
        }
        tag(h, 9, ints({2}));
        end(h);
        cases.push_back({"a tag 67 block sequence is skipped, not counted", h, 1, 0, 2});
    }
    {
        Bytes h;
        put32(h, 69);
        // Four empty blocks, zero lengths only. If fewer were skipped, a leftover zero would be
        // read as the next tag number and shift the rest of the header.
        for (int i = 0; i < 4; ++i)
            put32(h, 0);
        tag(h, 6, ints({5}));
        end(h);
        cases.push_back({"tag 69 has four blocks", h, 1, 5, 0});
    }
    {
        Bytes h;
        tag(h, 6, ints({4}));
        put32(h, 68);
        // Used as a step, -8 would lead from just behind this length back to the tag 68 itself,
        // and the walk would never end. It stops instead and keeps the reel type already set.
        put32(h, -8); // a negative block length
        tag(h, 9, ints({2}));
        end(h);
        cases.push_back({"a negative block length stops it", h, 1, 4, 0});
    }
    {
        Bytes h;
        tag(h, 6, ints({4}));
        put32(h, 67);
        put32(h, 1000); // past the end
        tag(h, 9, ints({2}));
        end(h);
        cases.push_back({"a block past the end stops it", h, 1, 4, 0});
    }
    {
        Bytes h;
        tag(h, 6, ints({4}));
        put32(h, 9);
        put32(h, -1); // a negative length
        put32(h, 2);
        end(h);
        cases.push_back({"a negative tag length stops it", h, 1, 4, 0});
    }
    {
        Bytes h;
        tag(h, 6, ints({4}));
        put32(h, 9);
        // The tag claims 400 bytes but 4 follow. It is neither applied nor counted, so the LED
        // type stays 0.
        put32(h, 400);
        put32(h, 2);
        cases.push_back({"a truncated header keeps what was applied", h, 1, 4, 0});
    }
    {
        Bytes h;
        // The two bytes are the low half of a little-endian value: 0x34 and 0x12 read as 0x1234.
        tag(h, 6, {0x34, 0x12});
        end(h);
        cases.push_back({"a short value reads 0 for its missing bytes", h, 1, 0x1234, 0});
    }
    {
        Bytes h;
        // Tag 200 sets no field, yet its length is used to step over it and it counts. The header
        // then ends right behind tag 9, which is still applied.
        tag(h, 200, ints({1, 2, 3}));
        tag(h, 9, ints({4}));
        cases.push_back({"other tags are counted without effect; no end marker", h, 2, 0, 2});
    }
    // Five bytes cannot hold a tag's number and length, so nothing is counted or applied.
    cases.push_back({"fewer than 8 bytes", Bytes{6, 0, 0, 0, 4}, 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1, so an expected 0 is known to come from the walk.
        int counted = -1;
        const MachineConfig m = applied(c.header, &counted);
        EXPECT_EQ(counted, c.counted);
        EXPECT_EQ(m.reelType, c.reel);
        EXPECT_EQ(m.ledType, c.led);
    }
}

TEST(LayoutConfig, FromAContainerAndFromAPackage)
{
    testsupport::TempDir dir;
    // A z20 stream in a layout container, with a list-valued tag.
    writeLayout(dir.path(), "game.kpw", {{6, 3}, {9, 4}, {31, 50}}, {}, 200, {{21, {15, 2}}});
    MachineConfig c;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(applyLayoutConfig(dir.file("game.kpw"), c));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.reelType, 3);
    EXPECT_EQ(c.ledType, 2);
    EXPECT_EQ(c.doorSwitch, 50);
    EXPECT_EQ(c.meterMask, 15);
    EXPECT_EQ(c.meterSecond, 2);
    // The message shows the stored LED type 2, not the 4 written in the layout.
    EXPECT_NE(said.find("Reel_Type=3 LED_Type=2"), std::string::npos) << said;

    // A package: the manifest names its component stream.
    Bytes h;
    tag(h, 14, ints({6}));
    tag(h, 156, {3, 5});
    end(h);
    // The component stream is the bare header bytes, without the container used for the layout
    // above. The manifest gives its name relative to its own directory.
    writeBytes(dir.file("comp.bin"), std::string(h.begin(), h.end()));
    writeBytes(dir.file("game.tzk"), R"({"components": "comp.bin"})");
    MachineConfig p;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(applyLayoutConfig(dir.file("game.tzk"), p));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.soundType, 6);
    EXPECT_EQ(p.outputMap[0].value, 5);

    struct Bad {
        const char* name;
        const char* file;
        const char* said;
    };
    // The manifest itself is fine, but the file it names does not exist.
    writeBytes(dir.file("empty.tzk"), R"({"components": "absent.bin"})");
    writeBytes(dir.file("junk.kpw"), "not a layout");
    for (const Bad& b :
         {Bad{"package without components", "empty.tzk", "  .tzk: no components to read the config from\n"},
          Bad{"missing layout", "absent.kpw", "  .dat: decode failed (missing/encrypted/not ECL)\n"},
          Bad{"not a container", "junk.kpw", "  .dat: decode failed (missing/encrypted/not ECL)\n"}}) {
        SCOPED_TRACE(b.name);
        MachineConfig q;
        // A value that is not the default, so a config that was reset on failure would be noticed
        // as well as one that was partly filled.
        q.reelType = 9;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(applyLayoutConfig(dir.file(b.file), q));
        // The whole output is compared, so a failure prints its one line and no summary of the
        // config.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), b.said);
        EXPECT_EQ(q.reelType, 9) << "nothing changed";
    }
}
