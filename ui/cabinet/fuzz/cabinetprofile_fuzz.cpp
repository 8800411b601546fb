// A cabinet profile's "cabinet.json" from anywhere: it either fails with a text and leaves the
// profile unloaded, or gives a loaded profile with an id.
#include "ui/cabinet/cabinetlook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CabinetProfile profile;
    QString error;
    if (!CabinetProfile::parse(text, QStringLiteral("cabinet.json"), QStringLiteral("/fuzz/oak"), profile,
                               &error)) {
        if (error.isEmpty() || profile.loaded)
            std::abort();
        return 0;
    }
    if (!profile.loaded || profile.id.isEmpty() || profile.folder != QLatin1String("/fuzz/oak"))
        std::abort();
    return 0;
}
