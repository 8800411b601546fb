/*
 * Checks the conversion of Intel HEX text to a binary image, first with hand-made records and then
 * against objcopy, which must be installed. The conversion works in place: on success the vector
 * holds the image from address 0 with gaps as 0xFF, and on failure it still holds the text.
 */
#include "base/testsupport/tempdir.h"
#include "machine/loader/intelhex.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s)
{
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(IntelHex, Records)
{
    struct HexCase {
        const char* name;
        std::string text;
        bool ok;
        std::vector<std::uint8_t> image;
    };
    // Two data bytes at address 0x10 give 18 bytes: 16 of fill, then 0x12 and 0x34.
    std::vector<std::uint8_t> at16(18, 0xFF);
    at16[16] = 0x12;
    at16[17] = 0x34;
    // A record's last byte makes its sum zero: 02 + 00 + 10 + 00 + 12 + 34 is 0x58, so A8 fits and
    // A9 does not. An upper address of 0x0100 means 0x1000000, the first byte past 16 MiB.
    const HexCase cases[] = {
        {"two bytes at 0x10", ":020010001234A8\n:00000001FF\n", true, at16},
        {"blanks, CR LF and end mark", "  :020010001234A8\t\r\n\r\n:00000001FF\r\n\x1A", true, at16},
        {"a blank inside a record", ":020010001234 A8\n:00000001FF\n", false, {}},
        {"no end record", ":020010001234A8\n", false, {}},
        {"bad checksum", ":020010001234A9\n:00000001FF\n", false, {}},
        {"text after the end", ":020010001234A8\n:00000001FF\nROM\n", false, {}},
        {"no data", ":00000001FF\n", false, {}},
        {"count does not match", ":0300100012349A\n:00000001FF\n", false, {}},
        {"record type 6", ":00000006FA\n:020010001234A8\n:00000001FF\n", false, {}},
        {"segment base", ":020000020001FB\n:0100000055AA\n:00000001FF\n", true,
         [] {
             // Segment 0x0001 times 16 puts the byte at address 16, so the image has 17 bytes.
             std::vector<std::uint8_t> v(17, 0xFF);
             v[16] = 0x55;
             return v;
         }()},
        {"past 16 MiB", ":020000040100F9\n:0100000055AA\n:00000001FF\n", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = bytesOf(c.text);
        EXPECT_EQ(intelHexToBinary(bytes), c.ok);
        EXPECT_EQ(bytes, c.ok ? c.image : bytesOf(c.text));
    }
}

// Both records cover address 1; the later one wins, so 0x22 becomes 0x33.
TEST(IntelHex, LowerCaseAndOverlap)
{
    std::vector<std::uint8_t> bytes = bytesOf(":020000001122cb\n:0100010033cb\n:00000001ff\n");
    ASSERT_TRUE(intelHexToBinary(bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x11, 0x33}));
}

// objcopy makes the HEX text from our own bytes and converts it back; both images must agree.
TEST(IntelHex, AgreesWithObjcopy)
{
    testsupport::TempDir dir;
    std::vector<std::uint8_t> rom(3000);
    // The i >> 8 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256
    // is 1, so misplaced blocks show up.
    for (std::size_t i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    std::ofstream(dir.file("rom.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    struct Layout {
        const char* name;
        const char* options;
        std::size_t offset;
    };
    // Addresses above 0xFFFF do not fit a data record, so the second layout needs extended address
    // records.
    const Layout layouts[] = {{"at zero", "", 0}, {"above 64 KiB", "--change-addresses 0x12340", 0x12340}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string hex = dir.file("rom.hex"), back = dir.file("back.bin");
        const std::string make = "objcopy -I binary -O ihex " + std::string(l.options) + " " +
                                 dir.file("rom.bin") + " " + hex + " && objcopy -I ihex -O binary " + hex +
                                 " " + back;
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::vector<std::uint8_t> bytes = readBytes(hex);
        ASSERT_TRUE(intelHexToBinary(bytes));
        ASSERT_EQ(bytes.size(), l.offset + rom.size());
        // objcopy's binary starts at the lowest used address, so the leading gap is skipped here
        // and checked separately below.
        EXPECT_EQ(
            std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(l.offset), bytes.end()),
            readBytes(back));
        EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(l.offset), 0xFF),
                  static_cast<std::ptrdiff_t>(l.offset));
    }
}

} // namespace
