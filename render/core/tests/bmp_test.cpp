// BMP decoding: pictures written by Python's PIL decode to exactly the pixels PIL reports, and
// every header the decoder cannot take gives an empty image without reading or allocating past it.
#include "render/core/img32.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v lowest byte first, the order BMP headers use. The buffer must already hold at least
// four bytes from the given position, since nothing is grown or checked. Negative sizes are passed
// as their two's complement bits, so -2 is stored as FE FF FF FF.
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 54-byte header followed by raw rows, as the tests below need it.
Bytes header(std::int32_t w, std::int32_t h, int bits, std::uint32_t compression = 0,
             std::uint32_t offset = 54)
{
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Fields that are not
    // set below stay zero, and the caller appends pixel rows right at the default offset of 54.
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, offset);
    put32(b, 14, 40);
    // Width and height are signed in the format; the casts keep the bit pattern, so the refusal
    // tests can store -4 or INT_MIN.
    put32(b, 18, static_cast<std::uint32_t>(w));
    put32(b, 22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    // Only the low byte of the bit count is written, which is enough for the depths used here, up
    // to 32.
    b[28] = static_cast<std::uint8_t>(bits);
    put32(b, 30, compression);
    return b;
}

Bytes readFile(const std::filesystem::path& p)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector,
    // not an error.
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// PIL writes the pictures; the expected ARGB words are the pixels handed to it, row by row from
// the top (opaque for RGB pictures), so the check does not depend on PIL's own reader.
const char* kPilScript = R"PY(
import sys
from PIL import Image
out = sys.argv[1]
def save(name, mode, size, pixels):
    im = Image.new(mode, size)
    im.putdata(pixels)
    im.save(out + '/' + name + '.bmp')
    with open(out + '/' + name + '.txt', 'w') as f:
        f.write('%d %d\n' % size)
        for p in pixels:
            r, g, b = p[:3]
            a = p[3] if len(p) > 3 else 255
            f.write('%08X\n' % (a << 24 | r << 16 | g << 8 | b))
save('rgb3x2', 'RGB', (3, 2), [(255, 0, 0), (0, 255, 0), (0, 0, 255), (1, 2, 3), (250, 128, 7), (255, 255, 255)])
save('rgb1x3', 'RGB', (1, 3), [(10, 20, 30), (40, 50, 60), (70, 80, 90)])
save('rgba2x2', 'RGBA', (2, 2), [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0), (9, 8, 7, 1)])
)PY";

// The pictures are made once for the whole suite, because each run of the script starts a Python
// process. The tests share the directory and the success flag through static members and only read
// the files, so they can run in any order.
class PilPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the directory name keeps test programs running at the same time from
        // overwriting or deleting each other's pictures.
        dir_ = std::filesystem::temp_directory_path() / ("render_core_bmp_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const auto script = dir_ / "make.py";
        // The temporary stream is closed at the end of this statement, so the script is completely
        // on disk before Python is started on it.
        std::ofstream(script) << kPilScript;
        const std::string cmd = "/usr/bin/python3 " + script.string() + " " + dir_.string();
        // A failure is only recorded here; each test asserts the flag first and stops before it
        // touches files that were never written.
        ok_ = std::system(cmd.c_str()) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    // Rebuilds a picture from its text file: the size on the first line, then one ARGB word in hex
    // per pixel. A missing file leaves the size at 0 x 0 and the image empty, while a file with
    // too few words makes stoul throw.
    static Img32 expected(const std::string& name)
    {
        std::ifstream in(dir_ / (name + ".txt"));
        Img32 img;
        int w = 0, h = 0;
        in >> w >> h;
        // The size must be set before the loop, since the loop reads as many words as there are
        // pixels.
        img.setSize(w, h, 0);
        for (auto& p : img.pixels) {
            std::string hex;
            in >> hex;
            p = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
        }
        return img;
    }
    static Bytes file(const std::string& name) { return readFile(dir_ / (name + ".bmp")); }

    static inline std::filesystem::path dir_;
    static inline bool ok_ = false;
};

TEST_F(PilPictures, DecodeExactly)
{
    ASSERT_TRUE(ok_) << "python3 with PIL is needed to make the fixtures";
    for (const char* name : {"rgb3x2", "rgb1x3", "rgba2x2"}) {
        SCOPED_TRACE(name);
        const Img32 want = expected(name);
        const Img32 got = Img32::fromBmp(file(name));
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.pixels, want.pixels);
    }
}

TEST_F(PilPictures, TopDownMatchesBottomUp)
{
    ASSERT_TRUE(ok_);
    Bytes bmp = file("rgb3x2");
    // Two of the four offset bytes are enough, because the headers of these tiny files end far
    // below 65536.
    const std::uint32_t offset = bmp[10] | bmp[11] << 8;
    // Three pixels of three bytes make 9 bytes, and BMP rows are padded to a multiple of four,
    // hence 12.
    const std::size_t stride = 12;
    Bytes flipped = bmp;
    // A negative height marks rows stored from the top. Swapping the two stored rows as well
    // describes the same picture, so both files must decode alike. The copies read from the
    // untouched original, so no spare row is needed.
    put32(flipped, 22, static_cast<std::uint32_t>(-2));
    std::memcpy(&flipped[offset], &bmp[offset + stride], stride);
    std::memcpy(&flipped[offset + stride], &bmp[offset], stride);
    EXPECT_EQ(Img32::fromBmp(flipped), Img32::fromBmp(bmp));
}

TEST_F(PilPictures, ShortDataLeavesTransparentBlack)
{
    ASSERT_TRUE(ok_);
    Bytes bmp = file("rgb1x3");
    const std::uint32_t offset = bmp[10] | bmp[11] << 8;
    bmp.resize(offset + 4); // only the first stored row (the bottom one), 4 bytes apart
    const Img32 img = Img32::fromBmp(bmp);
    ASSERT_EQ(img.height, 3);
    EXPECT_EQ(img.pixels[0], 0u);
    EXPECT_EQ(img.pixels[1], 0u);
    // Rows are stored from the bottom, so the one that survives is the last picture row, (70, 80,
    // 90) or 46 50 5A in hex.
    EXPECT_EQ(img.pixels[2], 0xFF46505Au);
}

TEST(Bmp, AlphaBytesOf32BitDataAreKept)
{
    Bytes b32 = header(2, 1, 32);
    Bytes b24 = header(2, 1, 24);
    // Bytes are stored blue, green, red, alpha. The zero alpha must come through as zero and not
    // be taken for opaque.
    for (std::uint8_t v : {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00})
        b32.push_back(v);
    // In 24-bit data the six colour bytes are followed by two of padding, and the missing alpha is
    // filled in as 0xFF.
    for (std::uint8_t v : {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x00, 0x00})
        b24.push_back(v);
    EXPECT_EQ(Img32::fromBmp(b32).pixels, (std::vector<std::uint32_t>{0x00302010u, 0x00605040u}));
    EXPECT_EQ(Img32::fromBmp(b24).pixels, (std::vector<std::uint32_t>{0xFF302010u, 0xFF605040u}));
}

TEST(Bmp, Refusals)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The two spoiled headers each differ from a plain 1 x 1 header in one respect, so a refusal
    // can be tied to that respect.
    Bytes short53 = header(1, 1, 24);
    short53.resize(53);
    Bytes notBm = header(1, 1, 24);
    notBm[0] = 'X';
    Bytes rowsMissing = header(4, 4, 32);
    const Case cases[] = {
        {"empty", {}},
        {"53 bytes", short53},
        {"not BM", notBm},
        {"width 0", header(0, 1, 24)},
        {"negative width", header(-4, 1, 24)},
        {"height 0", header(1, 0, 24)},
        {"height INT_MIN", header(1, INT_MIN, 24)},
        {"8 bits", header(1, 1, 8)},
        {"16 bits", header(1, 1, 16)},
        {"1 bit", header(1, 1, 1)},
        {"compression 3", header(1, 1, 32, 3)},
        {"compression 1", header(1, 1, 24, 1)},
        {"oversized: width over the side cap", header(kMaxImageSide + 1, 1, 32)},
        {"oversized: pixel count over the cap", header(30000, -30000, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Img32 img = Img32::fromBmp(c.bytes);
        EXPECT_EQ(img.width, 0);
        EXPECT_EQ(img.height, 0);
        EXPECT_TRUE(img.pixels.empty());
        // Zero capacity shows that no pixel memory was ever reserved, which an emptied vector
        // would not show.
        EXPECT_EQ(img.pixels.capacity(), 0u);
    }
    // Truncated rows are not refused: what is missing reads as transparent black.
    const Img32 img = Img32::fromBmp(rowsMissing);
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img.pixels, std::vector<std::uint32_t>(16, 0u));
}

TEST(Bmp, OffsetsNearFourGigabytesDoNotWrap)
{
    // An offset close to 2^32 plus a row stride would wrap in 32 bits and land inside the data.
    Bytes b = header(2, 2, 32, 0, 0xFFFFFFF8u);
    // These sixteen bytes would fill all four pixels, so a wrapped offset would show up as
    // 0xABABABAB: 0xFFFFFFF8 plus the 8-byte stride is 0 in 32 bits.
    for (int i = 0; i < 16; ++i)
        b.push_back(0xAB);
    const Img32 img = Img32::fromBmp(b);
    ASSERT_EQ(img.width, 2);
    EXPECT_EQ(img.pixels, std::vector<std::uint32_t>(4, 0u));
}

TEST(Bmp, PixelsPartlyInsideTheDataAreZero)
{
    // Seven bytes hold one whole pixel and three quarters of the next. The incomplete pixel must
    // be zero throughout, not built from the bytes that are there; the 24-bit case does the same
    // with two bytes of three.
    Bytes b = header(2, 1, 32);
    for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 7})
        b.push_back(v);
    EXPECT_EQ(Img32::fromBmp(b).pixels, (std::vector<std::uint32_t>{0x04030201u, 0u}));
    Bytes c = header(2, 1, 24);
    for (std::uint8_t v : {1, 2, 3, 4, 5})
        c.push_back(v);
    EXPECT_EQ(Img32::fromBmp(c).pixels, (std::vector<std::uint32_t>{0xFF030201u, 0u}));
}

} // namespace
