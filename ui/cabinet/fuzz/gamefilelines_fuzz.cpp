// A game file from anywhere, read as the touch front end reads it: its header, its key lines and
// its RAM companions. Whatever the bytes, the title is never empty (the file name stands in), holds
// no underscore, and the three companions are the RAM, clock and EEPROM files of one stem inside
// the game's folder, never a game file.
#include "ui/cabinet/touchsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QString game = QDir(dir.path()).filePath(QStringLiteral("Fuzz_Game.gam"));
    {
        QFile f(game);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const touchui::GameHeader h = touchui::readGameHeader(game);
    if (h.title.isEmpty() || h.title.contains(QLatin1Char('_')) || h.path != game)
        std::abort();
    (void)touchui::gamFileValue(game, QStringLiteral("Layout"));
    const QStringList ram = touchui::ramFiles(game, dir.path());
    if (ram.size() != 3)
        std::abort();
    for (const QString& f : ram) {
        if (QFileInfo(f).absolutePath() != QFileInfo(game).absolutePath())
            std::abort();
        if (f.endsWith(QLatin1String(".gam"), Qt::CaseInsensitive))
            std::abort();
    }
    const QString stem = ram[0].left(ram[0].lastIndexOf(QLatin1Char('.')));
    if (ram[1] != stem + QStringLiteral(".rtc") || ram[2] != stem + QStringLiteral(".eep"))
        std::abort();
    return 0;
}
