// A cabinet profile's "cabinet.json" from anywhere, read against a folder holding a 40 x 30 frame
// and a coin picture: it either fails with a text and a profile that is not valid, or gives a
// valid profile with four top corners, a top opening, a positive viewBox the frame's size, and a
// deck path read from whatever text the file has.
#include "ui/cabinet/cabinetlook.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

const QString& fuzzCabinetFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        QImage frame(40, 30, QImage::Format_ARGB32);
        frame.fill(0xFFA03C5Au);
        QImage coin(8, 8, QImage::Format_ARGB32);
        coin.fill(0xFFFFFF00u);
        return frame.save(QDir(dir.path()).filePath(QStringLiteral("frame.png"))) &&
               coin.save(QDir(dir.path()).filePath(QStringLiteral("coin.png")));
    }();
    if (!made)
        std::abort();
    static const QString path = dir.path();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString& folder = fuzzCabinetFolder();
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CabinetProfile profile;
    profile.label = QStringLiteral("before");
    QString error;
    if (!parseCabinetProfile(text, folder, profile, error)) {
        if (error.isEmpty() || profile.valid)
            std::abort();
        return 0;
    }
    if (!profile.valid || profile.folder != folder || profile.top.size() != 4 ||
        profile.topOpening.size() < 3 || !(profile.viewBox.width() > 0) || !(profile.viewBox.height() > 0) ||
        profile.frame.size() != QSize(40, 30) || std::round(profile.viewBox.width()) != 40 ||
        std::round(profile.viewBox.height()) != 30)
        std::abort();
    // The fit takes any profile that reads, or says why not.
    CabinetFit fit;
    if (!fit.fit(profile, QStringLiteral("fuzz"), QRectF(0, 0, 20, 10), QRectF(0, 10, 20, 10),
                 QRectF(0, 20, 20, 5), QRectF(0, 25, 20, 5), QRectF(2, 2, 4, 4), QColor(),
                 {QRectF(1, 21, 3, 3)}, {QRectF(1, 26, 3, 3)}, profile.frame, QRectF(0, 0, 20, 30), error)) {
        if (error.isEmpty() || fit.valid)
            std::abort();
    }
    return 0;
}
