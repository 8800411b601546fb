#include "fakemachine.h"

void installFakeSamplePlayer()
{
    static const bool done = [] {
        samplePlayerFactory() = [] { return std::make_unique<FakeSamplePlayer>(); };
        return true;
    }();
    (void)done;
}

namespace {
// Before main, so that even the process's engine is a fake.
const bool installed = (installFakeSamplePlayer(), true);
} // namespace
