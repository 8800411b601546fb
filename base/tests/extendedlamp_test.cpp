#include "base/extendedlamp.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtendedLampCheck, AcceptsNothingUntilInstalled)
{
    vorn::extendedLampCheck() = {};
    EXPECT_FALSE(vorn::isAcceptedExtendedLamp(1408));
    vorn::extendedLampCheck() = [](int lamp) { return lamp >= 1408 && lamp <= 2007; };
    for (auto [lamp, accepted] : {std::pair{1407, false}, {1408, true}, {2007, true}, {2008, false}}) {
        SCOPED_TRACE(lamp);
        EXPECT_EQ(vorn::isAcceptedExtendedLamp(lamp), accepted);
    }
    vorn::extendedLampCheck() = {};
}

} // namespace
