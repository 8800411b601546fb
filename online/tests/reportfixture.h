/*
 * Gives the report tests a small game on disk and a problemreport::Context that points at it.
 * Constructing a ReportFixture writes the files and sets VORN_REPORT_HOME for its lifetime;
 * context() then returns a fresh Context that a test may alter.
 */
#pragma once
// A game of the tests' own in a temporary home folder: a .gam naming a ROM, a stake, a RAM file,
// a missing sound file and a layout in a subfolder written with backslashes; an error log.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/stderrcapture.h"
#include "online/problemreport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <zlib.h>

namespace onlinetest {

// Creates missing parent folders first. A failed ASSERT leaves only this function, so the calling
// test runs on with the failure recorded.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Eight upper-case hex digits with leading zeros kept: "123456789", the contents of a.bin, gives
// CBF43926.
inline QString crcText(const QByteArray& bytes)
{
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    return QString::number(quint32(crc), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// The order of the members matters: each path is built from the ones above it, and homeEnv needs
// home.
struct ReportFixture {
    QTemporaryDir dir;
    QString home = dir.path() + QStringLiteral("/home/Player");
    QString game = home + QStringLiteral("/games/golden");
    QString gam = game + QStringLiteral("/golden.gam");
    QByteArray gamBytes = "Game Golden Game\r\nSystem MPU4\r\nLayout layouts\\main.lay\r\n\r\nROM a.bin\r\n"
                          "Stake 20\r\nRAM a.ram\r\nSound missing.bin\r\n";
    QString log = home + QStringLiteral("/logs/vorn_errors.log");
    testsupport::ScopedEnv homeEnv{"VORN_REPORT_HOME", home.toStdString()};

    // Neither missing.bin nor the error log is created; a test that wants a log writes it to the
    // path in log.
    ReportFixture()
    {
        writeFile(gam, gamBytes);
        writeFile(game + QStringLiteral("/a.bin"), "123456789");
        writeFile(game + QStringLiteral("/a.ram"), "ram");
        writeFile(game + QStringLiteral("/layouts/main.lay"), "");
    }
    problemreport::Context context() const
    {
        problemreport::Context c;
        c.gamePath = gam;
        c.running = true;
        c.missingFiles = {QStringLiteral("snd.bin")};
        c.versionInfo = QStringLiteral("  Version: 1.0\nQt: 6.4\n  ");
        c.errorLogPath = log;
        return c;
    }
};

using StderrCapture = testsupport::StderrCapture;

} // namespace onlinetest
