#pragma once
// The games library's own copy of the game list: one LibraryRow per game as the main window hands
// it over, enriched from the machine database, and the pure helpers that count, order, group
// and describe the rows. Nothing here touches a widget.
#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

class MachineDatabase;
struct ShellGame;

namespace vorn {

// One game of the library, held by value in the shell's rows in the order the caller gave.
struct LibraryRow {
    QString title;
    // Decimal text; 1 or more means rated.
    QString rating;
    QString version;
    QString system;
    QString played;
    // Tenths of the currency unit, as decimal text.
    QString moneyIn;
    QString moneyOut;
    // Not empty for work in progress.
    QString wip;
    QString link;
    // Exactly "OK" when the game runs; any other text says why it does not.
    QString status;
    // The game file; the row's identity.
    QString path;
    // From the matched machine; empty when none matched.
    QString maker;
    QString machineType;
    QString year;
    QString cabinet;
    bool matched = false;
    // How many machines the last match left possible.
    int candidates = 0;

    bool runs() const { return status == QLatin1String("OK"); }
    bool isWip() const { return !wip.isEmpty(); }
};

// The main window's copy of a game (its first eleven texts) as a row.
LibraryRow libraryRowFrom(const ShellGame& game);
// Rewrites the machine fields of every row from a match against the database.
void matchLibraryRows(std::vector<LibraryRow>& rows, const MachineDatabase& database);

// A decimal text as a 64-bit number; text that is no number counts 0.
std::int64_t libraryNumber(const QString& text);
// A rating text as the integer the views sort and draw by (0 when it is no number).
int libraryRating(const QString& text);

// Tenths of the currency unit as whole units with the locale's currency symbol and grouping;
// truncated toward zero, so -9 is the symbol and 0 without a minus.
QString moneyText(const QLocale& locale, std::int64_t amount);
QString colouredValue(const QString& text, const QColor& colour);
// The statistics line under the library, as rich text.
QString libraryStatistics(const std::vector<LibraryRow>& rows, const QLocale& locale);

// The five tabs of the library.
enum LibraryMode : int { AllGames = 0, ByManufacturer = 1, ByType = 2, ByTechnology = 3, RatedGames = 4 };
inline bool groupingMode(int mode)
{
    return mode >= ByManufacturer && mode <= ByTechnology;
}

// The head of the group a row falls in under the tab; empty outside the grouping tabs and for a
// row without the value.
QString groupKey(const LibraryRow& row, int mode, const MachineDatabase& database);

// What the order of the list compares, computed once per row and fill.
struct LibraryOrderKey {
    int rating = 0;
    QString group;
    QString title;
};
LibraryOrderKey libraryOrderKey(const LibraryRow& row, int mode, const MachineDatabase& database);
// True when a goes before b under the tab.
bool libraryOrder(const LibraryOrderKey& a, const LibraryOrderKey& b, int mode);

// The second text line of a picture card.
QString gridSecondLine(const LibraryRow& row, int mode);

// Whether the row is listed with the two show flags, before the search and the Rated tab.
bool libraryRowShown(const LibraryRow& row, bool showWip, bool showNonRunners);
// Whether the search text (trimmed, not empty) finds the row.
bool librarySearchFinds(const LibraryRow& row, const QString& query);

// The line that reports the games left out of the view; empty when there is nothing to say.
QString hiddenLineText(int hiddenWip, int hiddenNotRunning, int visible, bool libraryHasRows,
                       const QString& query, int mode);

// The facts of a game's notes file: fields 1 to 6 with their labels, empty ones left out.
struct NoteFact {
    QString label;
    QString value;
};
// The notes file beside a game: its path up to the file name's last dot, then ".db".
QString gameNotesPath(const QString& gamePath);
// Reads at most a mebibyte of the notes file, decoded as the Game Manager decodes it; a missing
// or unreadable file gives nothing.
QList<NoteFact> readGameNotes(const QString& gamePath);
QList<NoteFact> gameNotesFacts(const QByteArray& bytes);

} // namespace vorn
