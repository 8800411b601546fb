// Any bytes as an autoplay file: every value read lies in its range, and the settings written
// from them read back the same with nothing to clamp.
#include "ui/tools/autoplay.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const AutoplayFileRead r = parseAutoplayText(bytes, AutoplaySettings());
    const AutoplaySettings& s = r.settings;
    if (s.delay < 200 || s.loops < 0 || s.maxIn < -1 || s.maxPercent < -1 || r.clamped < 0)
        std::abort();
    for (int i = 0; i < AutoplaySettings::kEntries; ++i) {
        const int key = s.keys[size_t(i)], count = s.counts[size_t(i)];
        if (!(key == -1 || (key >= 1 && key <= 254)) || count < -1 || count > 18)
            std::abort();
    }
    const AutoplayFileRead again = parseAutoplayText(autoplayFileText(s), AutoplaySettings());
    if (!(again.settings == s) || again.clamped != 0)
        std::abort();
    return 0;
}
