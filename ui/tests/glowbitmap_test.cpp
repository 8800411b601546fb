// The glow bitmap: its header, the alpha falling off from the centre, the colour bytes, and an
// independent reader (Pillow) that opens it as a 128 x 128 picture with its alpha.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "ui/glowbitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

std::uint32_t glowLe32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// The four bytes of the pixel at row i (0 = top), column j.
const std::uint8_t* glowPixel(const std::vector<std::uint8_t>& b, int i, int j)
{
    return b.data() + 54 + std::size_t(127 - i) * 512 + std::size_t(j) * 4;
}

} // namespace

TEST(GlowBitmap, HeaderAndSize)
{
    const std::vector<std::uint8_t> b = makeGlowBitmap(0x123456);
    ASSERT_EQ(b.size(), 65590u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    struct Field {
        std::size_t at;
        std::uint32_t value;
    };
    for (const Field f : {Field{2, 65590}, Field{6, 0}, Field{10, 54}, Field{14, 40}, Field{18, 128},
                          Field{22, 128}, Field{30, 0}, Field{34, 65536}, Field{38, 0}, Field{50, 0}}) {
        SCOPED_TRACE(f.at);
        EXPECT_EQ(glowLe32(b, f.at), f.value);
    }
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 32);
}

TEST(GlowBitmap, AlphaFallsOffAndColourStays)
{
    const std::vector<std::uint8_t> b = makeGlowBitmap(0xFF0000);
    struct Case {
        int i, j, alpha;
    };
    for (const Case c : {Case{0, 0, 140}, Case{127, 127, 140}, Case{0, 127, 140}, Case{0, 63, 197},
                         Case{63, 0, 197}, Case{63, 63, 245}, Case{64, 64, 245}}) {
        SCOPED_TRACE(testing::Message() << c.i << "," << c.j);
        const std::uint8_t* p = glowPixel(b, c.i, c.j);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 255);
        EXPECT_EQ(p[3], c.alpha);
    }
    const std::vector<std::uint8_t> g = makeGlowBitmap(0x203040);
    for (int i = 0; i < 128; i += 31)
        for (int j = 0; j < 128; j += 17) {
            const std::uint8_t* p = glowPixel(g, i, j);
            EXPECT_EQ(p[0], 0x40);
            EXPECT_EQ(p[1], 0x30);
            EXPECT_EQ(p[2], 0x20);
        }
}

TEST(GlowBitmap, PillowReadsIt)
{
    // The Debian interpreter carries python3-pil; one earlier on PATH may not.
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (std::system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) {
            python = candidate;
            break;
        }
    if (python.empty()) {
        if (testsupport::underCi())
            FAIL() << "Pillow (python3-pil) is not installed, and CI runs every oracle test";
        GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    }
    testsupport::TempDir dir;
    const std::string path = dir.file("glow.bmp");
    const std::vector<std::uint8_t> b = makeGlowBitmap(0x00FF00);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    const std::string out = dir.file("pillow.txt");
    // Pillow's own reader takes a 32-bit BI_RGB bitmap as RGB; the alpha is read from the same
    // pixel bytes as BGRA rows stored bottom-up.
    const std::string script =
        "from PIL import Image\n"
        "im = Image.open('" +
        path +
        "')\n"
        "im.load()\n"
        "raw = open('" +
        path +
        "', 'rb').read()[54:]\n"
        "a = Image.frombytes('RGBA', (128, 128), raw, 'raw', 'BGRA', 0, -1)\n"
        "print(im.format, im.size[0], im.size[1], im.getpixel((5, 9)), a.getpixel((0, 0)), "
        "a.getpixel((63, 63)), a.getpixel((63, 0)))\n";
    const std::string scriptPath = dir.file("read.py");
    std::ofstream(scriptPath) << script;
    ASSERT_EQ(std::system((python + " '" + scriptPath + "' > '" + out + "'").c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "BMP 128 128 (0, 255, 0) (0, 255, 0, 140) (0, 255, 0, 245) (0, 255, 0, 197)");
}
