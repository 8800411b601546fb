/*
 * Turns an argument list into a CommandLine in one pass from left to right, from which the
 * instance options and the error lines are then derived. Option words are matched without regard
 * to case; whatever is not a known option is sorted by what exists on disk, and its meaning
 * depends on whether a file has been found yet. Problems are collected in lists during the pass
 * and only put into words by commandLineProblems. The ROM tools switch is a separate process-wide
 * flag that parsing does not set.
 */
#include "ui/commandline.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Reads the arguments left to right; options that take a value consume the next argument
// whatever it looks like.
class CommandLineReader {
public:
    // The argument list is held by reference, so it must outlive the reader; parseCommandLine
    // keeps to this by using the reader within a single expression.
    CommandLineReader(const QStringList& arguments, const QString& startFolder)
        : args_(arguments), start_(startFolder)
    {
    }

    CommandLine read()
    {
        // The program name is not counted, and an empty list gives 0 rather than -1.
        line_.argumentCount = qMax(0, static_cast<int>(args_.size()) - 1);
        for (i_ = 1; i_ < args_.size(); ++i_) {
            const QString& a = args_[i_];
            const QString word = a.toLower();
            if (word == QLatin1String("-g")) {
                // The value is treated exactly like an argument without -g, so it is resolved,
                // checked on disk and reported the same way.
                if (QString v; takeValue(v))
                    takeBareArgument(v);
                else
                    line_.numberErrors << QStringLiteral("-g (no value)");
            } else if (word == QLatin1String("-x")) {
                readNumberOption(QStringLiteral("-x"), line_.x, line_.xCount);
            } else if (word == QLatin1String("-y")) {
                readNumberOption(QStringLiteral("-y"), line_.y, line_.yCount);
            } else if (word == QLatin1String("-w")) {
                readNumberOption(QStringLiteral("-w"), line_.w, line_.wCount);
            } else if (word == QLatin1String("-h")) {
                readNumberOption(QStringLiteral("-h"), line_.h, line_.hCount);
            } else if (word == QLatin1String("-mode")) {
                // The mode has no count in the record, so a local one tells whether the value was
                // usable. The last usable one decides: "-mode 2 -mode 9" leaves mode 9 with
                // modeValid false, while "-mode 2 -mode abc" keeps a valid 2.
                int given = 0;
                readNumberOption(QStringLiteral("-mode"), line_.mode, given);
                if (given > 0)
                    line_.modeValid = line_.mode >= 0 && line_.mode <= 4;
            } else if (word == QLatin1String("-i")) {
                if (!takeValue(line_.serverName))
                    line_.numberErrors << QStringLiteral("-i (no value)");
            } else if (word == QLatin1String("-nohistory")) {
                line_.noHistory = true;
            } else if (word == QLatin1String("-slave")) {
                line_.slave = true;
            } else if (word == QLatin1String("-linkset")) {
                if (!takeValue(line_.linkSetName))
                    line_.numberErrors << QStringLiteral("-LinkSet (no value)");
            } else if (word == QLatin1String("--ripwizard")) {
                line_.ripWizard = true;
            } else if (word == QLatin1String("-classic") || word == QLatin1String("/classic")) {
                if (!line_.classicSwitches.contains(a, Qt::CaseInsensitive))
                    line_.classicSwitches << a;
                // Takes the switch back out of the count set at the start: "-classic" and a file
                // count as one argument. Repeats are listed once but each is subtracted.
                --line_.argumentCount;
            } else {
                takeBareArgument(a);
            }
        }
        if (!line_.file.isEmpty()) {
            // Without any dot lastIndexOf gives -1, so the whole path is taken as the suffix and
            // the kind becomes 3.
            const QString suffix = line_.file.mid(line_.file.lastIndexOf(QLatin1Char('.')) + 1).toLower();
            line_.kind = suffix == QLatin1String("gam") ? 1 : suffix == QLatin1String("kpw") ? 2 : 3;
        }
        return line_;
    }

private:
    bool takeValue(QString& out)
    {
        if (i_ + 1 >= args_.size())
            return false;
        // Stepping the loop's own index keeps the value from being read again as an argument. In
        // "-x -y 5" the "-y" is thus the value of -x and fails as a number, and "5" is left as a
        // bare argument.
        out = args_[++i_];
        return true;
    }

    void readNumberOption(const QString& spelling, int& value, int& count)
    {
        QString v;
        if (!takeValue(v)) {
            line_.numberErrors << spelling + QStringLiteral(" (no value)");
            return;
        }
        bool ok = false;
        // Base 10 is fixed, so "010" is 10 and "0x10" is refused, as is a number too large for
        // int. A refused value leaves the earlier one and its count alone.
        const int n = v.trimmed().toInt(&ok, 10);
        if (!ok) {
            line_.numberErrors << spelling + QLatin1Char(' ') + v;
            return;
        }
        value = n;
        ++count;
    }

    void takeBareArgument(const QString& a)
    {
        if (a.isEmpty())
            return;
        const QString path = resolveArgumentPath(a, start_);
        const QFileInfo info(path);
        // Existence is tested before the leading dash, so a real file whose name starts with a
        // dash can still be opened. A folder given before the file counts as missing, since the
        // assets folder is only taken after it.
        if (line_.file.isEmpty()) {
            if (info.exists() && info.isFile())
                line_.file = path;
            else if (a.startsWith(QLatin1Char('-')))
                line_.unknownOptions << a;
            else
                line_.missingFiles << path;
        } else if (line_.assetsFolder.isEmpty() && info.isDir()) {
            line_.assetsFolder = path;
        } else if (a.startsWith(QLatin1Char('-')) && !info.exists()) {
            // A mistyped option after the game would otherwise go unnoticed.
            line_.unknownOptions << a;
        }
    }

    const QStringList& args_;
    QString start_;
    qsizetype i_ = 1;
    CommandLine line_;
};

} // namespace

QString resolveArgumentPath(const QString& argument, const QString& startFolder)
{
    QString a = argument;
    a.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A path such as "C:\games\a.gam", by now with forward slashes, must not reach the lines
    // below: where drive letters mean nothing, it would count as relative and be put behind
    // startFolder.
    if (a.size() > 2 && a[0].isLetter() && a[1] == QLatin1Char(':') && a[2] == QLatin1Char('/'))
        return QDir::cleanPath(a);
    return QDir::cleanPath(QFileInfo(QDir(startFolder), a).absoluteFilePath());
}

CommandLine parseCommandLine(const QStringList& arguments, const QString& startFolder)
{
    return CommandLineReader(arguments, startFolder).read();
}

InstanceOptions instanceOptionsOf(const CommandLine& line)
{
    InstanceOptions o;
    o.serverName = line.serverName;
    o.x = line.x;
    o.y = line.y;
    o.w = line.w;
    o.h = line.h;
    o.mode = line.mode;
    // Both halves stand or fall together: "-x 5 -x 6 -y 1" makes xCount 2, so neither is given.
    // The numbers above are copied regardless and mean something only with their flags.
    o.xGiven = o.yGiven = line.xCount == 1 && line.yCount == 1;
    o.wGiven = o.hGiven = line.wCount == 1 && line.hCount == 1;
    o.modeGiven = line.modeValid;
    o.geometryGiven = !o.serverName.isEmpty() || o.xGiven || o.wGiven || o.modeGiven;
    o.slave = line.slave;
    o.noHistory = line.noHistory;
    o.linkSetName = line.linkSetName;
    return o;
}

QStringList commandLineProblems(const CommandLine& line)
{
    QStringList out;
    if (line.file.isEmpty()) {
        // A pipe, folder or device is there but cannot be played: "not found" would mislead.
        for (const QString& f : line.missingFiles)
            out << (QFileInfo::exists(f)
                        ? QDir::toNativeSeparators(f) + QStringLiteral(" is not a regular file")
                        : QStringLiteral("File not found: ") + QDir::toNativeSeparators(f));
    } else if (line.kind == 3) {
        out << QStringLiteral("Not a TAMB game (.gam) or layout (.kpw): ") +
                   QDir::toNativeSeparators(line.file);
    }
    // Unknown options and number errors are listed whether or not a file was found.
    for (const QString& o : line.unknownOptions)
        out << QStringLiteral("Not a TAMB option: ") + o;
    for (const QString& e : line.numberErrors)
        out << QStringLiteral("Option without a usable number: ") + e;
    return out;
}

bool& ripWizardTools()
{
    // Returned by reference so that callers both read and set this one flag, which starts false.
    static bool on = false;
    return on;
}
