// Prepared artwork packages and cabinet-maker test descriptions from any bytes: the bytes are
// the catalog of an otherwise whole package, then its manifest, then a test description. A read
// that reports success holds pictures of one size and only openings the index map can hold.
#include "designer/cabmaker.h"
#include "designer/glassartwork.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// WriteOnly truncates, so a short input leaves no tail of the longer one before it.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Puts the same bytes in three places in turn. Being refused is a fine outcome for them; an abort
// means that a read reported success with a result that breaks its rules.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The folder and its pictures are made once per process and serve the later inputs; the JSON
    // files are rewritten for each.
    static QTemporaryDir dir;
    static const bool pictures = [] {
        QImage p(8, 6, QImage::Format_ARGB32);
        p.fill(0xFF102030u);
        bool ok = true;
        // The save stands before "&& ok", so the remaining pictures are still written after one
        // has failed.
        for (const char* name :
             {"g-art.png", "g-off.png", "openings.png", "transmission.png", "blackout.png"})
            ok = p.save(dir.filePath(QLatin1String(name))) && ok;
        return ok;
    }();
    if (!pictures)
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray manifest = R"({"schema": "tamb-prepared-assets", "files": [{"path": "g-art.png"},)"
                                R"( {"path": "g-off.png"}]})";
    auto check = [](const GlassArtwork& art) {
        if (!art.ok)
            return;
        if (art.off.size() != art.art.size() || art.openings.size() != art.art.size() ||
            art.transmission.size() != art.art.size() || art.blackout.size() != art.art.size() ||
            art.width <= 0 || art.height <= 0)
            std::abort();
        // Index 0 marks a pixel without an opening, so it must not appear as a key.
        for (const auto& [index, opening] : art.openingMap)
            if (index <= 0 || opening.index != index || !opening.bounds.isValid())
                std::abort();
        // The closing slash keeps a sibling from passing: "/a/art2/x.png" starts with "/a/art" but
        // not with "/a/art/".
        const QString root = QDir::cleanPath(art.folder) + QLatin1Char('/');
        for (const ArtworkReel& r : art.reels)
            if (!r.bandAsset.isEmpty() && !r.bandAsset.startsWith(root))
                std::abort();
        for (const ArtworkButton& b : art.buttons)
            if (!b.decalAsset.isEmpty() && !b.decalAsset.startsWith(root))
                std::abort();
    };
    const QString catalogPath = dir.filePath(QStringLiteral("catalog.json"));
    const QString manifestPath = dir.filePath(QStringLiteral("prepared-assets.json"));
    // Going on after a failed write would test the files of an earlier input.
    if (!writeBytes(catalogPath, bytes) || !writeBytes(manifestPath, manifest))
        std::abort();
    check(readPreparedArtwork(dir.path()));
    // Now the catalog is a small fixed one, its width that of the 8 x 6 pictures, and the bytes
    // take the manifest's place.
    if (!writeBytes(catalogPath, R"({"width": 8})") || !writeBytes(manifestPath, bytes))
        std::abort();
    check(readPreparedArtwork(dir.path()));

    const QString description = dir.filePath(QStringLiteral("test.json"));
    if (!writeBytes(description, bytes))
        std::abort();
    cabmaker::CabinetPlan plan;
    QString error;
    if (cabmaker::readTestPhoto(description, plan, error) &&
        (plan.photo.isNull() ||
         std::max(plan.photo.width(), plan.photo.height()) > cabmaker::kMakerPhotoSide))
        std::abort();
    return 0;
}
