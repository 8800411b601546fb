/*
 * Reads and writes a game's lamp names as tab separated lines. Both readers pass their lines to
 * applyNamesLine(), which carries the current section from one line to the next, so the order of
 * lines matters. For writing, namesFileText() has groupLearned() gather the entries into sections
 * and prints them in the form the readers accept.
 */
#include "designer/namesfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace placement {

int NamesFile::segmentIndex(char letter) const
{
    for (int i = 0; i < 8; ++i)
        if (ledWiring[i] == letter)
            return i;
    return -1;
}

// Only the last suffix is dropped, so /roms/cash.v2.bin gives /roms/cash.v2.placement.tsv.
QString namesFilePath(const std::string& gamePath)
{
    if (gamePath.empty())
        return {};
    const QFileInfo game(QString::fromUtf8(gamePath.c_str()));
    return game.absolutePath() + QLatin1Char('/') + game.completeBaseName() +
           QStringLiteral(".placement.tsv");
}

namespace {

// A line whose first field is none of the three keys, such as a comment, changes nothing.
void applyNamesLine(NamesFile& f, QString& section, QString line)
{
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const QStringList fields = line.split(QLatin1Char('\t'));
    const QString& key = fields[0];
    if (key == QLatin1String("section") && fields.size() >= 2) {
        section = fields[1].trimmed();
        f.sections.push_back({section, {}});
    } else if (key == QLatin1String("lamp") && fields.size() >= 3) {
        bool ok = false;
        const int n = fields[1].toInt(&ok, 10);
        if (!ok || n < 0)
            return;
        // A number met again takes the later name and section, but keeps its earlier test number
        // when the new line has none.
        LampName& entry = f.lamps[n];
        entry.name = fields[2].trimmed();
        entry.section = section;
        if (fields.size() >= 4) {
            bool testOk = false;
            const int test = fields[3].toInt(&testOk, 10);
            if (testOk)
                entry.testNumber = test;
        }
        // Lamps ahead of the first section line go under a section with an empty name.
        if (f.sections.empty())
            f.sections.push_back({QString(), {}});
        f.sections.back().lamps.push_back(n);
    } else if (key == QLatin1String("ledwiring") && fields.size() >= 2) {
        const QStringList parts = fields[1].split(QLatin1Char(','));
        if (parts.size() != 8)
            return;
        for (int i = 0; i < 8; ++i) {
            const QString p = parts[i].trimmed().toLower();
            // Case and outer blanks do not count: DP becomes 'p' and an empty part '?'. So
            // a,b,c,d,e,f,,dp leaves bit 6 undriven.
            f.ledWiring[i] = p == QLatin1String("dp") ? 'p' : p.isEmpty() ? '?' : p[0].toLatin1();
        }
    }
}

} // namespace

NamesFile parseNamesText(const QString& text)
{
    NamesFile f;
    QString section;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const QString& line : lines)
        applyNamesLine(f, section, line);
    return f;
}

NamesFile readNamesFile(const std::string& gamePath, const QString& fallback)
{
    QString candidate = namesFilePath(gamePath);
    // The file beside the game wins; the fallback serves only when that one does not exist.
    if (candidate.isEmpty() || !QFileInfo::exists(candidate))
        candidate = fallback;
    if (candidate.isEmpty())
        return {};
    QFile file(candidate);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    NamesFile f;
    QString section;
    while (!in.atEnd())
        applyNamesLine(f, section, in.readLine());
    // Set once the file has opened, even if it is empty; the earlier returns leave it false.
    f.loaded = true;
    return f;
}

// Takes off a last word that is a number or one capital letter: "Nudge 12" and "Nudge B" both give
// "Nudge", while "Start" has no such ending and gives an empty string.
QString sectionOf(const QString& name)
{
    static const QRegularExpression kEnding(QStringLiteral(" +([0-9]+|[A-Z])$"));
    QString copy = name;
    copy.remove(kEnding);
    if (copy == name)
        return {};
    return copy.trimmed();
}

// "Cash 1", "Cash 2", "Hold", "Cash 3" gives "Cash" with the first two and "Other lamps" with the
// rest, because only neighbours form a run. The pointers refer into entries, which must outlive
// the result unchanged.
std::vector<std::pair<QString, std::vector<const LearnedEntry*>>>
groupLearned(const std::vector<LearnedEntry>& entries)
{
    std::vector<std::pair<QString, std::vector<const LearnedEntry*>>> sections;
    std::size_t i = 0;
    while (i < entries.size()) {
        const QString key = sectionOf(QString::fromStdString(entries[i].name));
        std::size_t end = i + 1;
        while (!key.isEmpty() && end < entries.size() &&
               sectionOf(QString::fromStdString(entries[end].name)) == key)
            ++end;
        const QString title = !key.isEmpty() && end - i >= 2 ? key : QStringLiteral("Other lamps");
        for (std::size_t k = i; k < end; ++k) {
            auto it = std::find_if(sections.begin(), sections.end(),
                                   [&](const auto& s) { return s.first == title; });
            if (it == sections.end())
                sections.push_back({title, {&entries[k]}});
            else
                it->second.push_back(&entries[k]);
        }
        i = end;
    }
    return sections;
}

namespace {

QString oneLineName(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

QString namesFileText(const QString& gameName, QDate date, const QString& wiringLine,
                      const std::vector<LearnedEntry>& entries)
{
    QString out;
    QTextStream s(&out);
    s << "# " << oneLineName(gameName)
      << ": lamp names learned from the game's own lamp test (VORN layout designer, "
      << QLocale::c().toString(date, QStringLiteral("d MMMM yyyy")) << ").\n";
    s << "# Lamp numbers as the board numbers them; the sections group the names and can be renamed.\n";
    if (!wiringLine.isEmpty())
        s << wiringLine << '\n';
    for (const auto& [title, list] : groupLearned(entries)) {
        s << "section\t" << title << '\n';
        for (const LearnedEntry* e : list) {
            // An entry without lamps is written as -1, a line that applyNamesLine() skips when
            // reading.
            const int lamp = e->lamps.empty() ? -1 : e->lamps.front();
            s << "lamp\t" << lamp << '\t' << oneLineName(QString::fromStdString(e->name));
            if (e->testNumber >= 0)
                s << '\t' << e->testNumber;
            s << '\n';
        }
    }
    s.flush();
    return out;
}

} // namespace placement
