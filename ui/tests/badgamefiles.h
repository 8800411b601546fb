#pragma once
// The demo's files copied into a folder of their own, so that a test may spoil them, and the game
// files spoiled in each way a new user meets, with what the window must tell of each. Shared by
// the offscreen window tests and those on the X server.
#include "base/files.h"
#include "base/testsupport/layoutbomb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace badgames {

inline void writeText(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

struct DemoCopy {
    QTemporaryDir dir;
    QString game;
    DemoCopy()
    {
        const QFileInfo demo(QStringLiteral(ZENDRY_DEMO_GAME));
        for (const QFileInfo& f : QDir(demo.absolutePath()).entryInfoList(QDir::Files))
            QFile::copy(f.absoluteFilePath(), dir.filePath(f.fileName()));
        game = dir.filePath(demo.fileName());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString romName() const
    {
        std::string text;
        vorn::readWholeFile(game.toStdString(), text);
        const std::size_t at = text.find("ROM ");
        const std::size_t end = text.find_first_of("\r\n", at);
        return QString::fromStdString(text.substr(at + 4, end - at - 4)).trimmed();
    }
    // The game file with its lines naming key replaced by the line given (or left out when empty).
    QString gameWith(const QString& name, const QString& key, const QString& line) const
    {
        std::string text;
        vorn::readWholeFile(game.toStdString(), text);
        QStringList out;
        for (const QString& l : QString::fromStdString(text).split(QLatin1Char('\n')))
            if (!l.startsWith(key + QLatin1Char(' ')))
                out << l;
        if (!line.isEmpty())
            out.insert(1, line);
        const QString target = path(name);
        vorn::writeFileAtomic(target.toStdString(), out.join(QLatin1Char('\n')).toStdString());
        return target;
    }
};

struct Case {
    const char* name;
    QString game;
    QString told; // in a box: the load failure's or the game's files'
};

// The spoiled game files beside the demo's copy, and the files they name outside its folder
// (in outside).
inline std::vector<Case> spoiledGames(const DemoCopy& demo, const QTemporaryDir& outside)
{
    const QString rom = demo.romName();
    ::mkfifo(demo.path(QStringLiteral("pipe.gam")).toLocal8Bit().constData(), 0600);
    QDir(demo.dir.path()).mkdir(QStringLiteral("folder.gam"));
    ::symlink("/dev/null", demo.path(QStringLiteral("device.gam")).toLocal8Bit().constData());
    writeText(demo.path(QStringLiteral("empty.bin")), "");
    // Past the board's 512 KiB, without writing all of it.
    {
        std::ofstream big(demo.path(QStringLiteral("big.bin")).toStdString(), std::ios::binary);
        big.seekp(600 * 1024 - 1);
        big.put('\x5A');
    }
    writeText(demo.path(QStringLiteral("zeros.bin")), std::string(32768, '\0'));
    QFile::copy(demo.path(rom), outside.filePath(QStringLiteral("far.bin")));
    const QString farRom =
        QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/far.bin");
    QFile::copy(demo.path(QStringLiteral("mpu4demo.kpw")), outside.filePath(QStringLiteral("far.kpw")));
    const QString farLayout =
        QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/far.kpw");
    // A layout of 3 GB (a hole) and a layout that unpacks without end.
    {
        std::ofstream huge(demo.path(QStringLiteral("huge.kpw")).toStdString(), std::ios::binary);
        huge.seekp((3LL << 30) - 1);
        huge.put('\0');
    }
    writeText(demo.path(QStringLiteral("bomb.kpw")), testsupport::layoutBombBytes());
    QDir(demo.dir.path()).mkdir(QStringLiteral("ramfolder.ram"));
    const auto refused = [](const QString& key, const QString& name, const QString& path) {
        return QStringLiteral("the ") + key + QStringLiteral(" file \"") + name +
               QStringLiteral("\" is refused: it resolves to ") + path +
               QStringLiteral(", outside the game's folder");
    };
    return {
        {"a pipe", demo.path(QStringLiteral("pipe.gam")), QStringLiteral("is not a regular file")},
        {"a folder", demo.path(QStringLiteral("folder.gam")), QStringLiteral("is not a regular file")},
        {"a device", demo.path(QStringLiteral("device.gam")), QStringLiteral("is not a regular file")},
        {"an empty ROM",
         demo.gameWith(QStringLiteral("emptyrom.gam"), QStringLiteral("ROM"),
                       QStringLiteral("ROM empty.bin")),
         QStringLiteral("ROM empty.bin (empty)")},
        {"a ROM past the board's space",
         demo.gameWith(QStringLiteral("bigrom.gam"), QStringLiteral("ROM"), QStringLiteral("ROM big.bin")),
         QStringLiteral("the ROM image big.bin holds 614400 bytes, past the 512 KiB of program space of the "
                        "MPU4 board")},
        {"a ROM of zeros",
         demo.gameWith(QStringLiteral("zeros.gam"), QStringLiteral("ROM"), QStringLiteral("ROM zeros.bin")),
         QStringLiteral("holds the one byte 0x00 throughout")},
        {"a ROM outside the folder",
         demo.gameWith(QStringLiteral("farrom.gam"), QStringLiteral("ROM"), QStringLiteral("ROM ") + farRom),
         refused(QStringLiteral("ROM"), farRom, outside.filePath(QStringLiteral("far.bin")))},
        {"a layout outside the folder",
         demo.gameWith(QStringLiteral("farlayout.gam"), QStringLiteral("Layout"),
                       QStringLiteral("Layout ") + farLayout),
         refused(QStringLiteral("Layout"), farLayout, outside.filePath(QStringLiteral("far.kpw")))},
        {"a layout of 3 GB",
         demo.gameWith(QStringLiteral("huge.gam"), QStringLiteral("Layout"),
                       QStringLiteral("Layout huge.kpw")),
         QStringLiteral("the layout huge.kpw cannot be read")},
        {"a layout that unpacks without end",
         demo.gameWith(QStringLiteral("bomb.gam"), QStringLiteral("Layout"),
                       QStringLiteral("Layout bomb.kpw")),
         QStringLiteral("the layout bomb.kpw cannot be read: the layout would unpack to more than 512 MiB")},
        {"a RAM file that is a folder",
         demo.gameWith(QStringLiteral("ramfolder.gam"), QStringLiteral("RAM"),
                       QStringLiteral("RAM ramfolder.ram")),
         QStringLiteral("ramfolder.ram is not a regular file")},
    };
}

// A snapshot beside the demo's copy that is none; the window tells it and sets it aside.
inline Case damagedSnapshot(const DemoCopy& demo)
{
    writeText(demo.game + QStringLiteral(".qsnap"),
              std::string("not a snapshot at all") + std::string(200, '\x01'));
    return {"a damaged snapshot", demo.game, QStringLiteral("the snapshot mpu4demo.gam.qsnap")};
}

} // namespace badgames
