// A package manifest from anywhere: read as JSON with every check, it either fails with a text
// or gives a layout with a size and names inside its folder that writes out and reads back.
#include "layout/nativelayout.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = QStringLiteral("/fuzz/game.tzk");
    NativeLayout n;
    QString error;
    if (!parseZendryManifest(text, path, path, n, error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (n.size.width() <= 0 || n.size.height() <= 0 || n.version < 1 || n.version > 2)
        std::abort();
    for (const QString* name :
         {&n.components, &n.names, &n.art, &n.lastBlack, &n.openingIds, &n.colourResponse})
        if (!name->isEmpty() && zendryLayoutPath(path, *name).isEmpty())
            std::abort();
    const QByteArray written = QJsonDocument(n.toJson()).toJson();
    NativeLayout back;
    if (!parseZendryManifest(written, path, path, back, error))
        std::abort();
    if (back.lamps.size() != n.lamps.size() || back.size != n.size || back.components != n.components ||
        back.colourReelLights.size() != n.colourReelLights.size())
        std::abort();
    return 0;
}
