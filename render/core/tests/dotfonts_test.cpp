// The built-in dot fonts: every printable character drawn and told apart, and the LCD's repeats.
#include "render/core/dotfonts.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(DotFonts, PrintableCharactersAreDistinct)
{
    for (const auto* font : {&dotfont::epochFont()[0], &dotfont::lcdFont()[0]}) {
        std::set<dotfont::Glyph> seen;
        for (int c = 33; c < 127; ++c) {
            SCOPED_TRACE(c);
            const dotfont::Glyph& g = font[c];
            EXPECT_NE(g, dotfont::Glyph{}) << "drawn";
            EXPECT_EQ(g[5], 0) << "no overlay flags";
            EXPECT_EQ(g[0] & 0x80, 0) << "seven rows only";
            // The LCD's zero is the plain oval of its O.
            if (!(font == &dotfont::lcdFont()[0] && c == 'O'))
                EXPECT_TRUE(seen.insert(g).second) << "differs from every other";
        }
        EXPECT_EQ(font[32], dotfont::Glyph{});
    }
}

TEST(DotFonts, UpperHalfOfTheFluorescentFont)
{
    const auto& f = dotfont::epochFont();
    for (int first : {192, 224}) {
        std::set<dotfont::Glyph> seen;
        for (int c = first; c < first + 32; ++c) {
            SCOPED_TRACE(c);
            if (c == 215 || c == 247)
                continue; // the two arithmetic signs
            EXPECT_NE(f[static_cast<std::size_t>(c)], dotfont::Glyph{});
            EXPECT_TRUE(seen.insert(f[static_cast<std::size_t>(c)]).second)
                << "every letter of a case differs";
        }
    }
    // An accent sits in rows 0-1 over the squeezed capital: E acute keeps the E's three bars.
    EXPECT_EQ(f[201], (dotfont::Glyph{0x7C, 0x54, 0x56, 0x55, 0x44, 0}));
    EXPECT_EQ(f[128], (dotfont::Glyph{0x40, 0x40, 0x40, 0x40, 0x40, 0})) << "lowest bar";
    EXPECT_EQ(f[140], (dotfont::Glyph{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0})) << "full width";
    EXPECT_NE(f[163], dotfont::Glyph{}) << "pound sign";
}

TEST(DotFonts, UserCodesOverlaysAndRepeats)
{
    const auto& epoch = dotfont::epochFont();
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(epoch[static_cast<std::size_t>(c)], dotfont::Glyph{}) << c;
    EXPECT_EQ(epoch[dotfont::kEpochComma], (dotfont::Glyph{0, 0, 0, 0, 0, 0xC0}));
    EXPECT_EQ(epoch[dotfont::kEpochFullStop], (dotfont::Glyph{0, 0, 0, 0, 0, 0x40}));
    const auto& lcd = dotfont::lcdFont();
    EXPECT_EQ(lcd[0], lcd['!']);
    for (int c = 1; c < 32; ++c)
        EXPECT_EQ(lcd[static_cast<std::size_t>(c)], lcd[static_cast<std::size_t>(c + 64)]) << c;
    for (int c = 128; c < 144; ++c)
        EXPECT_EQ(lcd[static_cast<std::size_t>(c)], dotfont::Glyph{}) << c;
}

} // namespace
