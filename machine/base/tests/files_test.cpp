#include "machine/base/files.h"

#include <gtest/gtest.h>

using namespace vorn;

TEST(NormalizePath, Cases)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"games\\Reels.\\Top. ", "games\\Reels\\Top"},
        {"games\\a..\\b", "games\\a..\\b"},
        {"..\\.\\x.", "..\\.\\x"},
        {"a/b/", "a/b/"},
        {"", ""},
        {"..", ".."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalizePath(c.in), c.out);
    }
}
