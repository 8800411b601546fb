// A cabinet profile's "cabinet.json" from anywhere: it either fails with a text and leaves the
// profile as it was, or gives a profile with an id and a top glass opening, every opening inside
// the cabinet when the file gives its size, and a picture name that stays in the profile's folder.
#include "ui/cabinet/cabinetlook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CabinetProfile profile;
    profile.id = QStringLiteral("before");
    QString error;
    if (!CabinetProfile::parse(text, QStringLiteral("cabinet.json"), QStringLiteral("/fuzz/oak"), profile,
                               &error)) {
        if (error.isEmpty() || profile.loaded || profile.id != QLatin1String("before"))
            std::abort();
        return 0;
    }
    if (profile.id.isEmpty() || profile.folder != QLatin1String("/fuzz/oak") || profile.top.isEmpty())
        std::abort();
    if (profile.pictureName.isEmpty()) {
        // Without a picture the file's size stands for it, and the profile is complete.
        const QRectF whole(QPointF(0, 0), profile.size);
        if (!profile.loaded || profile.size.isEmpty())
            std::abort();
        for (const QRectF& r : {profile.top, profile.lower, profile.deck, profile.strip})
            if (!r.isEmpty() && !whole.contains(r))
                std::abort();
    } else if (profile.loaded || profile.pictureName.contains(QLatin1Char('/')) ||
               profile.pictureName.contains(QLatin1Char('\\')) ||
               profile.pictureName == QLatin1String("..")) {
        std::abort();
    }
    return 0;
}
