// Any text as the input script and as the shot list of a linked set: every item read keeps a
// machine number, a time that is not negative and a hold that is not negative; the shots keep a
// base folder and as many times as texts, all numbers of zero or more; reading twice agrees.
#include "shell/setdiagnostics.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<SetInputItem> items = parseSetInput(text);
    for (const SetInputItem& item : items)
        if (item.delayMs < 0 || item.holdMs < 0)
            std::abort();
    if (parseSetInput(text).size() != items.size())
        std::abort();
    const SetShotPlan plan = parseSetShots(text);
    if (plan.times.size() != qsizetype(plan.seconds.size()))
        std::abort();
    if (!plan.empty()) {
        if (plan.base.isEmpty())
            std::abort();
        for (double t : plan.seconds)
            if (!(t >= 0))
                std::abort();
    }
    const SetShotPlan again = parseSetShots(text);
    if (again.base != plan.base || again.times != plan.times)
        std::abort();
    return 0;
}
