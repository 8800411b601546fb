/*
 * Checks placement::alphaText through a table of codes: the low byte picks the character, the next
 * byte may add a point or comma, and a false flag reverses the order.
 */
#include "designer/alphatext.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PlacementAlphaText, CharacterSetBlanksAndPoints)
{
    struct Case {
        const char* name;
        std::vector<int> codes;
        bool forward;
        const char* text;
    };
    const Case cases[] = {
        {"all dark", std::vector<int>(16, 0), true, "                "},
        {"A with a point", {1 | ('.' << 8)}, true, "A."},
        {"at sign and comma", {64, 32 | (',' << 8)}, true, "@ ,"},
        {"upper set", {'0', '?', 33}, true, "0?!"},
        {"backwards", {'H', 'I', 0}, false, " IH"},
        {"too large is blank", {0x10041, 2}, true, " B"},
        {"low byte zero, point kept", {'.' << 8}, true, " ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is not checked, so alphaText must stay below the count.
        const auto at = [&c](int i) { return c.codes[static_cast<std::size_t>(i)]; };
        EXPECT_EQ(placement::alphaText(static_cast<int>(c.codes.size()), c.forward, at), c.text);
    }
    // The callback would give "A", so empty text shows the count decides.
    EXPECT_EQ(placement::alphaText(0, true, [](int) { return 1; }), "");
    EXPECT_EQ(placement::alphaText(-3, true, [](int) { return 1; }), "");
}
