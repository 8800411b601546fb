/*
 * Builds the text of a problem report out of a Context, the player's own words and a description
 * of the PC. buildReportText lays out the sections in order; for the game section, gameBlock
 * parses the .gam with readGamEntries and has fileSummaryLine describe the files it names by size
 * and checksum. A file that is missing or cannot be read becomes a remark in the text, not a
 * failure of the report. hideHomeFolder comes last, over the finished text, so that it covers the
 * paths of all sections.
 */
#include "online/problemreport.h"

#include "base/diagswitch.h"
#include "base/files.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace problemreport {

namespace {

// A file a game names is only summed when it is an ordinary file of a sane size: a .gam may
// name a device or a pipe, which would hang the report, or a huge file, which would stall it.
constexpr std::uint64_t kLargestSummedFile = std::uint64_t(1) << 30;
// Files are read in pieces of this size, so the memory needed does not grow with the file.
constexpr std::size_t kSumPiece = 1048576;
// A .gam is a page of text; anything far larger is not one.
constexpr std::uint64_t kLargestGam = 16u << 20;

// Backslashes become slashes first, so a .gam written on Windows resolves elsewhere too:
// "..\roms\a.bin" in /games/one gives /games/roms/a.bin. An absolute value ignores the folder.
QString resolveAgainst(const QString& folder, QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir(folder).filePath(value));
}

// Whatever exists and is no folder passes, devices and pipes included; fileSummaryLine sorts those
// out when it opens the path.
bool namesAFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString gameBlock(const Context& c)
{
    if (c.gamePath.isEmpty())
        return QStringLiteral("No game was running or chosen in the library.\n");
    const QFileInfo gam(c.gamePath);
    const QString folder = gam.absolutePath();
    const GamEntries entries = readGamEntries(c.gamePath);
    QString name = c.gameName;
    QString system = c.system;
    QString layout = c.layoutPath;
    // What the Context gives wins over the .gam, and among repeated keys the first value that is
    // not empty wins. Keys are compared with case.
    for (const auto& [key, value] : entries) {
        if (name.isEmpty() && key == QLatin1String("Game"))
            name = value;
        if (system.isEmpty() && key == QLatin1String("System"))
            system = value;
        if (layout.isEmpty() && key == QLatin1String("Layout"))
            layout = resolveAgainst(folder, value);
    }
    QString t = c.running ? QStringLiteral("Running when the report was made.\n")
                          : QStringLiteral("Chosen in the library (not running).\n");
    t += QStringLiteral("Name: ") + (name.isEmpty() ? gam.completeBaseName() : name) + QLatin1Char('\n');
    t += QStringLiteral("System: ") + (system.isEmpty() ? QStringLiteral("(none in the .gam)") : system) +
         QLatin1Char('\n');
    t += QStringLiteral("Folder: ") + QDir::toNativeSeparators(folder) + QLatin1Char('\n');
    t += QStringLiteral(".gam:    ") + fileSummaryLine(gam.fileName(), c.gamePath) + QLatin1Char('\n');
    if (layout.isEmpty())
        t += QStringLiteral("Layout:  (none named)\n");
    else
        t += QStringLiteral("Layout:  ") +
             fileSummaryLine(QDir::toNativeSeparators(QDir(folder).relativeFilePath(layout)), layout) +
             QLatin1Char('\n');
    t += QStringLiteral(
        "Files the .gam names (their names, sizes and checksums only - the files are NOT in this "
        "zip):\n");
    QStringList lines;
    for (const auto& [key, value] : entries) {
        // Any other key may name a file, so its value is simply tried; a value that leads to no
        // existing file drops out at namesAFile below.
        if (value.isEmpty() || key == QLatin1String("RAM") || key == QLatin1String("Layout") ||
            key == QLatin1String("Game"))
            continue;
        // The report shows the name as the .gam has it, while the resolved path is the one opened.
        QString shown = value;
        shown.replace(QLatin1Char('\\'), QLatin1Char('/'));
        shown = shown.trimmed();
        const QString resolved = resolveAgainst(folder, shown);
        if (namesAFile(resolved))
            lines << QStringLiteral("  ") + key + QStringLiteral("   ") +
                         fileSummaryLine(QDir::toNativeSeparators(shown), resolved);
    }
    t += lines.isEmpty() ? QStringLiteral("  (none found in the game's folder)\n") : lines.join('\n') + '\n';
    // A game that was only chosen gets no such section, instead of a "none" that nobody has
    // checked.
    if (c.running) {
        t += QStringLiteral("Files the game misses:");
        if (c.missingFiles.isEmpty())
            t += QStringLiteral(" none\n");
        else {
            t += QLatin1Char('\n');
            for (const QString& m : c.missingFiles)
                t += QStringLiteral("  ") + m + QLatin1Char('\n');
        }
    }
    return t;
}

} // namespace

QString reportHomeFolder()
{
    // The variable replaces the home folder only when it is set and not empty.
    const std::optional<std::string> forced = vorn::environmentText("VORN_REPORT_HOME");
    return forced && !forced->empty() ? QString::fromLocal8Bit(forced->c_str()) : QDir::homePath();
}

QString hideHomeFolder(const QString& text, const QString& folder)
{
    QString home = folder;
    home.replace(QLatin1Char('\\'), QLatin1Char('/'));
    home = QDir::cleanPath(home);
    // A home of "/" or "C:/" is left alone: replacing it would put ~ into nearly every path of the
    // text. An empty folder ends here too.
    if (home.size() <= 3)
        return text;
    QString t = text;
    t.replace(home, QStringLiteral("~"), Qt::CaseInsensitive);
    // A second pass for the Windows spelling, since the text mixes both: with C:/Users/me as home,
    // C:\Users\me\games becomes ~\games.
    QString back = home;
    back.replace(QLatin1Char('/'), QLatin1Char('\\'));
    t.replace(back, QStringLiteral("~"), Qt::CaseInsensitive);
    return t;
}

QString fileSummaryLine(const QString& name, const QString& path)
{
    if (!QFileInfo::exists(path))
        return name + QStringLiteral("   (not found)");
    vorn::RegularFile f = vorn::openRegularFile(QFile::encodeName(path).toStdString());
    if (!f.ok())
        return name + (f.notRegular ? QStringLiteral("   (not read)") : QStringLiteral("   (not found)"));
    // From here on the file is open, and each way out has to close it.
    if (f.size > kLargestSummedFile) {
        std::fclose(f.file);
        return name + QStringLiteral("   (not read)");
    }
    std::vector<unsigned char> piece(kSumPiece);
    // Gives zlib's starting value. Feeding each result into the next call yields the same sum as
    // one pass over the whole file.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t count = 0;
    for (;;) {
        const std::size_t n = std::fread(piece.data(), 1, piece.size(), f.file);
        if (n == 0)
            break;
        crc = crc32(crc, piece.data(), uInt(n));
        // The size shown is what was really read, so it fits the checksum even if the file changes
        // in the meantime.
        count += n;
    }
    // fread returns 0 at the end and on an error alike, and the difference must be asked for
    // before the file is closed.
    const bool failed = std::ferror(f.file) != 0;
    std::fclose(f.file);
    if (failed)
        return name + QStringLiteral("   (not read)");
    // The checksum is padded to eight digits: 0x1a2b is shown as 00001A2B.
    return QStringLiteral("%1   %2 bytes   CRC32 %3")
        .arg(name)
        .arg(count)
        .arg(QString::number(quint32(crc), 16).toUpper().rightJustified(8, QLatin1Char('0')));
}

GamEntries readGamEntries(const QString& path)
{
    GamEntries entries;
    std::string bytes;
    // A failed read gives an empty list, so callers see the same as for a blank .gam.
    if (!vorn::readWholeFile(QFile::encodeName(path).toStdString(), bytes, kLargestGam))
        return entries;
    for (const QByteArray& raw : QByteArray::fromStdString(bytes).split('\n')) {
        // Latin-1 turns each byte into one character, so no input fails to decode. Trimming also
        // takes off the carriage return of Windows line ends.
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty())
            continue;
        // The first blank ends the key: "ROM  a b.bin" gives ROM and "a b.bin", and a lone word
        // gets an empty value. The line is trimmed and not empty, so neither is the key; repeated
        // keys are all kept, in order.
        qsizetype cut = 0;
        while (cut < line.size() && !line[cut].isSpace())
            ++cut;
        entries.append({line.left(cut), line.mid(cut).trimmed()});
    }
    return entries;
}

// Needs a running QGuiApplication for the screens.
QString systemSummary()
{
    QString t = QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() +
                QStringLiteral(", ") + QSysInfo::currentCpuArchitecture() + QStringLiteral(")\n");
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen* s = screens[i];
        // Qt gives the geometry in scaled units; times the ratio it is real pixels. 1536 x 864 at
        // 1.25 is reported as 1920 x 1080 at 125 %.
        const double ratio = s->devicePixelRatio();
        t += QStringLiteral("Screen %1: %2 x %3 at %4 %%5\n")
                 .arg(i + 1)
                 .arg(std::lround(s->geometry().width() * ratio))
                 .arg(std::lround(s->geometry().height() * ratio))
                 .arg(std::lround(ratio * 100))
                 .arg(s == primary ? QStringLiteral(" (primary)") : QString());
    }
    t += QStringLiteral("Language: ") + QLocale::system().name() + QLatin1Char('\n');
    return t;
}

QString buildReportText(const Context& context, const QString& whatHappened, bool sent)
{
    // The clock and the PC are read here and handed on, so the longer overload can be given fixed
    // values.
    return buildReportText(context, whatHappened, sent, QDateTime::currentDateTime(), systemSummary());
}

QString buildReportText(const Context& context, const QString& whatHappened, bool sent, const QDateTime& made,
                        const QString& systemLines)
{
    QString t = QStringLiteral("VORN Desktop problem report\n===========================\n");
    t += QStringLiteral("Made ") + made.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
         QStringLiteral(" (local time) with Report a problem. ");
    t += sent ? QStringLiteral("Sent to VORN by the player's\nclick on Send to VORN.")
              : QStringLiteral("Nothing was sent anywhere:\nthis zip was only saved on the PC.");
    t += QStringLiteral(" The home folder is written as ~ in every path.\n\n");
    t += QStringLiteral("VORN version\n------------\n") + context.versionInfo.trimmed() +
         QStringLiteral("\n\n");
    t += QStringLiteral("System\n------\n") + systemLines + QLatin1Char('\n');
    t += QStringLiteral("Game\n----\n") + gameBlock(context);
    t += QStringLiteral("\nWhat happened\n-------------\n");
    const QString told = whatHappened.trimmed();
    t += told.isEmpty() ? QStringLiteral("(nothing written)\n") : told + QLatin1Char('\n');
    t += QStringLiteral("\nError log\n---------\n");
    const QFileInfo log(context.errorLogPath);
    // An empty log counts as none. Only its size is read here, so whoever packs the zip must add
    // the log under the same condition for this sentence to hold.
    if (!context.errorLogPath.isEmpty() && log.isFile() && log.size() > 0)
        t += QStringLiteral("vorn_errors.log is in this zip (%1 bytes; VORN writes only problems to it).\n")
                 .arg(log.size());
    else
        t += QStringLiteral("VORN has written no error log.\n");
    // Must stay the last step, as text added after it would keep the home folder's real path.
    return hideHomeFolder(t, reportHomeFolder());
}

} // namespace problemreport
