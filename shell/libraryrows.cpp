// The library rows and the helpers that count, order, group and describe them.
#include "shell/libraryrows.h"

#include "library/gamesummary.h"
#include "library/machinedatabase.h"
#include "ui/hosts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vorn {

namespace {

// Turns scanned games into library rows and derives from them what the views show: order, groups,
// filters, search hits, totals and texts. A row starts in libraryRowFrom with the game's own
// texts, and matchLibraryRows then adds the machine data. Grouping, ordering, searching and the
// card's second line read that data, so matching has to come first. Numbers stay text in the rows
// and are parsed where they are needed. The functions keep no state between calls.
constexpr char kStatisticsSeparator[] = "&nbsp;<span style='color:#3A3D42'>|</span>&nbsp;";
const QColor kStatisticsGood{0x52, 0xd0, 0x3a};
const QColor kStatisticsBad{0xff, 0x4a, 0x3a};
const QColor kStatisticsWip{0x5a, 0xa8, 0xff};
// A notes file holds seven short facts and a memo; anything longer is not one.
constexpr qint64 kNotesReadLimit = 1 << 20;
const QString kCardSeparator = QStringLiteral("  \u00B7  ");

} // namespace

LibraryRow libraryRowFrom(const ShellGame& game)
{
    LibraryRow r;
    // The order is a contract with ShellGame: entry i receives game.text[i], from the title at 0
    // to the path at 10. Moving or inserting a field on one side only would shift the texts into
    // the wrong members.
    QString* const fields[] = {&r.title,    &r.rating, &r.version, &r.system, &r.played, &r.moneyIn,
                               &r.moneyOut, &r.wip,    &r.link,    &r.status, &r.path};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = game.text[i];
    return r;
}

void matchLibraryRows(std::vector<LibraryRow>& rows, const MachineDatabase& database)
{
    for (LibraryRow& r : rows) {
        // Cleared first, so a row that matched an earlier database keeps nothing of it when it
        // finds no machine now.
        r.maker.clear();
        r.machineType.clear();
        r.year.clear();
        r.cabinet.clear();
        r.matched = false;
        const MatchResult m = database.match(r.title, r.path, r.system);
        // Kept even without a match: more than one candidate is how the import report recognises a
        // shared name.
        r.candidates = m.candidates;
        if (m.machine) {
            r.matched = true;
            r.maker = m.machine->manufacturer;
            r.machineType = m.machine->type;
            r.year = m.machine->year;
            r.cabinet = m.machine->cabinet;
        }
    }
}

// The whole text must be a decimal number. Empty text, "12x" and values out of range count as 0,
// so one bad entry cannot spoil a total.
std::int64_t libraryNumber(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    return ok ? static_cast<std::int64_t>(v) : 0;
}

int libraryRating(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

QString moneyText(const QLocale& locale, std::int64_t amount)
{
    // Amounts come in tenths of the unit shown, and the division cuts towards zero: 1234 shows as
    // 123, -25 as -2, and -5 as 0 without a sign.
    const std::int64_t whole = amount / 10;
    // The magnitude of the most negative amount still fits once divided by ten.
    const qulonglong magnitude = static_cast<qulonglong>(whole < 0 ? -whole : whole);
    QString out;
    if (whole < 0)
        out += QLatin1Char('-');
    out += locale.currencySymbol(QLocale::CurrencySymbol);
    out += locale.toString(magnitude);
    return out;
}

QString colouredValue(const QString& text, const QColor& colour)
{
    // The text is escaped because it ends up in rich text. Giving both values to one arg call
    // keeps a percent sign in the text from being taken for a place marker.
    return QStringLiteral("<b style='color:%1'>%2</b>")
        .arg(colour.name(QColor::HexRgb), text.toHtmlEscaped());
}

// Games and money count only rows that run and are not WIP. A WIP that does not run is counted
// under both other headings, so the three counts can add up to more than the number of rows.
QString libraryStatistics(const std::vector<LibraryRow>& rows, const QLocale& locale)
{
    std::int64_t games = 0, moneyIn = 0, moneyOut = 0, nonRunners = 0, wips = 0;
    for (const LibraryRow& r : rows) {
        if (r.runs() && !r.isWip()) {
            ++games;
            moneyIn += libraryNumber(r.moneyIn);
            moneyOut += libraryNumber(r.moneyOut);
        }
        if (!r.runs())
            ++nonRunners;
        if (r.isWip())
            ++wips;
    }
    // Guards the division when nothing was paid in. With 500 in and 450 out the result is 90.00.
    const QString percentage =
        moneyIn == 0
            ? QStringLiteral("0.00")
            : QString::asprintf("%.2f", static_cast<double>(moneyOut) / static_cast<double>(moneyIn) * 100.0);
    // Breaking even is not a loss, so equal sums are shown in the good colour.
    const bool losing = moneyOut < moneyIn;
    const QString parts[] = {
        QStringLiteral("Total: ") + colouredValue(QString::number(games), kStatisticsGood),
        QStringLiteral("In: ") + colouredValue(moneyText(locale, moneyIn), kStatisticsGood),
        QStringLiteral("Out: ") + colouredValue(moneyText(locale, moneyOut), kStatisticsGood),
        QStringLiteral("Profit/Loss: ") +
            colouredValue(moneyText(locale, moneyOut - moneyIn), losing ? kStatisticsBad : kStatisticsGood),
        QStringLiteral("%: ") + colouredValue(percentage, losing ? kStatisticsBad : kStatisticsGood),
        QStringLiteral("Non Runners: ") +
            colouredValue(QString::number(nonRunners), nonRunners > 0 ? kStatisticsBad : kStatisticsGood),
        QStringLiteral("WIP's: ") +
            colouredValue(QString::number(wips), wips > 0 ? kStatisticsWip : kStatisticsGood),
    };
    QString line;
    for (const QString& p : parts) {
        if (!line.isEmpty())
            line += QLatin1String(kStatisticsSeparator);
        line += p;
    }
    return line;
}

// An empty key means the row has no group. Only the technology mode names that case itself, so its
// keys are not empty.
QString groupKey(const LibraryRow& row, int mode, const MachineDatabase& database)
{
    switch (mode) {
    case ByManufacturer: return database.preferredForm(row.maker);
    case ByType: return database.preferredForm(row.machineType);
    case ByTechnology: return row.system.isEmpty() ? QStringLiteral("(no system)") : row.system;
    default: return {};
    }
}

LibraryOrderKey libraryOrderKey(const LibraryRow& row, int mode, const MachineDatabase& database)
{
    // Parsing and tidying happen here, once per key, so that libraryOrder only compares finished
    // values.
    return {libraryRating(row.rating), groupKey(row, mode, database), row.title.simplified()};
}

// A strict "comes before" test, as sorting requires: two keys equal in all compared parts give
// false both ways. Higher ratings come first, and titles decide what is still equal.
bool libraryOrder(const LibraryOrderKey& a, const LibraryOrderKey& b, int mode)
{
    if (mode == RatedGames && a.rating != b.rating)
        return a.rating > b.rating;
    if (groupingMode(mode)) {
        // Rows without a group go to the end, where a plain text comparison would put them first.
        if (a.group.isEmpty() != b.group.isEmpty())
            return !a.group.isEmpty();
        const int c = a.group.compare(b.group, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
    }
    return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
}

// The fact the view is grouped by leads the line. By technology it reads system then maker; by
// manufacturer, maker then system. Empty facts are left out, so no separator stands alone.
QString gridSecondLine(const LibraryRow& row, int mode)
{
    QStringList parts;
    if (mode == ByType && !row.machineType.isEmpty())
        parts << row.machineType;
    if (mode == ByTechnology && !row.system.isEmpty())
        parts << row.system;
    if (!row.maker.isEmpty())
        parts << row.maker;
    // In technology mode the system is already in the line, so it is not added twice.
    if (mode != ByTechnology && !row.system.isEmpty())
        parts << row.system;
    if (!row.runs())
        parts << QStringLiteral("non-runner");
    return parts.join(kCardSeparator);
}

bool libraryRowShown(const LibraryRow& row, bool showWip, bool showNonRunners)
{
    if (row.runs())
        return !row.isWip() || showWip;
    // A WIP that does not run belongs to both kinds, so either setting is enough to show it.
    return row.isWip() ? (showWip || showNonRunners) : showNonRunners;
}

bool librarySearchFinds(const LibraryRow& row, const QString& query)
{
    if (query.isEmpty())
        return true;
    // Only the file name is searched, so a folder's name does not make every game inside it a hit.
    const QString fileName = QFileInfo(row.path).fileName();
    for (const QString* t : {&fileName, &row.title, &row.version, &row.system, &row.maker, &row.machineType})
        if (t->contains(query, Qt::CaseInsensitive))
            return true;
    return false;
}

QString hiddenLineText(int hiddenWip, int hiddenNotRunning, int visible, bool libraryHasRows,
                       const QString& query, int mode)
{
    const int hidden = hiddenWip + hiddenNotRunning;
    const QString quoted = QStringLiteral("\u201C") + query + QStringLiteral("\u201D");
    // Must come before the general hidden case, which would drop the query. With 2 hidden WIPs, 1
    // hidden non-runner and nothing visible it says that 3 hidden games do match.
    if (hidden > 0 && visible == 0 && !query.isEmpty())
        return QStringLiteral("No listed game matches %1, but %2 hidden %3:")
            .arg(quoted)
            .arg(hidden)
            .arg(hidden == 1 ? QStringLiteral("game does") : QStringLiteral("games do"));
    if (hidden > 0)
        return QStringLiteral("%1 %2 hidden:")
            .arg(hidden)
            .arg(hidden == 1 ? QStringLiteral("game") : QStringLiteral("games"));
    if (visible == 0 && libraryHasRows) {
        if (!query.isEmpty())
            return QStringLiteral("No game matches %1.").arg(quoted);
        if (mode == RatedGames)
            return QStringLiteral("No game has a rating yet.");
    }
    // Empty text means there is nothing to tell.
    return {};
}

QString gameNotesPath(const QString& gamePath)
{
    const int slash =
        std::max(gamePath.lastIndexOf(QLatin1Char('/')), gamePath.lastIndexOf(QLatin1Char('\\')));
    // A dot counts only after the last slash or backslash: "a.b/game" becomes "a.b/game.db", not
    // "a.db". Without either character both positions are -1 and the ending is simply added.
    const int dot = gamePath.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? gamePath.left(dot) : gamePath) + QStringLiteral(".db");
}

QList<NoteFact> gameNotesFacts(const QByteArray& bytes)
{
    static const char* const kLabels[] = {"Manufacturer", "Release Date", "Machine Type",
                                          "Technology",   "Stakes",       "Prizes"};
    const QList<QByteArray> fields = bytes.split('\0');
    QList<NoteFact> facts;
    // Field 0 is skipped, and fields 1 to 6 take the labels in order. Shorter data just yields
    // fewer facts: the fields "x", "A", "", "B" give Manufacturer A and Machine Type B.
    for (int i = 1; i <= 6 && i < fields.size(); ++i) {
        const QString value = gamemgr::cp1252Text(fields[i]).trimmed();
        if (!value.isEmpty())
            facts.append({QLatin1String(kLabels[i - 1]), value});
    }
    return facts;
}

// An empty path, a missing file and one that cannot be opened all give an empty list, so the
// caller cannot tell them from notes without facts. Longer files are read only up to the limit.
QList<NoteFact> readGameNotes(const QString& gamePath)
{
    if (gamePath.isEmpty())
        return {};
    QFile f(gameNotesPath(gamePath));
    if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return gameNotesFacts(f.read(kNotesReadLimit));
}

} // namespace vorn
