#pragma once
// The machine database: real machines imported once from a spreadsheet and kept in
// "machine_database.json" in the library folder, with the indexes that let a game's title find
// the machine it is. One per process (machineDatabase), loaded on first use, read and changed on
// the user-interface thread only; tests make their own.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// One machine as the spreadsheet wrote it; any field may be empty. The year is empty or four
// digits from 1950 to 2050.
struct MachineRecord {
    QString name, type, platform, manufacturer, year, cabinet;
    bool operator==(const MachineRecord&) const = default;
};

// The answer of title matching: the one machine that fits, or none; candidates is how many
// machines stayed possible for the title that decided (0: not found, 1: clear, 2 or more: the
// title is shared and nothing is guessed).
struct MatchResult {
    const MachineRecord* machine = nullptr;
    int candidates = 0;
};

class MachineDatabase {
public:
    // Loads libraryFolder() + "machine_database.json"; a missing, unreadable or foreign file
    // leaves the database empty and untouched.
    MachineDatabase();
    MachineDatabase(const MachineDatabase&) = delete;
    MachineDatabase& operator=(const MachineDatabase&) = delete;

    const std::vector<MachineRecord>& machines() const { return machines_; }
    int count() const { return int(machines_.size()); }
    const QString& source() const { return source_; }
    const QDateTime& imported() const { return imported_; }

    // Writes the file through a save-file; false (and the old file kept) when it could not be
    // written and committed.
    bool save() const;
    // Empties the database and deletes its file.
    void forget();
    void rebuildIndexes();
    // The written form shown for a manufacturer or type: the most used one among the values
    // equal to it ignoring case, else the text as it is.
    QString preferredForm(const QString& text) const;

    // Replaces the machines with those of the first sheet of an .xlsx that has "Name" and
    // "Manufacturer" columns, and saves. Empty on success, else the message to show; count gets
    // the number of machines in use after a success or a failed save.
    QString importSpreadsheet(const QString& path, int* count = nullptr);

    MatchResult match(const QString& title, const QString& path, const QString& system) const;

    // The indexes, for the tests and the library's own users.
    const QHash<QString, QList<int>>& byName() const { return byName_; }
    const QHash<QString, QList<int>>& byNameNoClub() const { return byNameNoClub_; }
    const QSet<QString>& knownMakers() const { return knownMakers_; }

    // Replaces the machines as one (the import's last step and the tests' fixtures); the
    // indexes are rebuilt.
    void replaceMachines(std::vector<MachineRecord> machines, const QString& source,
                         const QDateTime& imported);

private:
    void load();

    std::vector<MachineRecord> machines_;
    QHash<QString, QList<int>> byName_;
    QHash<QString, QList<int>> byNameNoClub_;
    QSet<QString> knownMakers_;
    QHash<QString, QString> preferredForms_;
    QString source_;
    QDateTime imported_;
};

// The process's machine database, made (and loaded) on the first call.
MachineDatabase& machineDatabase();
// The folder of the library's stores, ending in "/": VORN_LIBRARY_DIR made absolute when set and
// not empty, else the user data folder's "library/". Not created here.
QString libraryFolder();

// Title keys: lower-case words of letters and digits; prices, stakes, percentages, screen sizes,
// versions and the "by"/web/bracketed tails are cut away so that a game and a machine meet.
QString normalizeTitle(const QString& text, bool dropClassic);
// The step of normalizeTitle that replaces each price, stake, percentage, screen size and
// dotted version by one space.
QString withoutTitleNoise(const QString& text);
// Lower-case letters and digits only; "bfm" is "bellfruit".
QString normalizeMaker(const QString& text);
bool makersMatch(const QString& a, const QString& b);
QString normalizePlatform(const QString& text);
// (title without the maker, maker) when the text names one of the known makers; both empty else.
std::pair<QString, QString> splitMakerFromTitle(const QString& text, const QSet<QString>& knownMakers);
// (title, maker) read from the name of the folder that holds the game file.
std::pair<QString, QString> folderHints(const QString& path);
QString withoutClubWord(const QString& key);

// The spreadsheet's parts: the shared strings in order, and the rows of one sheet, each a list
// of cell texts from column A, as long as its last filled cell.
QStringList readSharedStrings(const QByteArray& xml);
std::vector<QStringList> readSheetRows(const QByteArray& xml, const QStringList& shared);

// The machines of an .xlsx, read as the import reads them; false with the message to show when
// none is found or the file cannot be read. Nothing is stored.
bool readSpreadsheetMachines(const QString& path, std::vector<MachineRecord>& machines, QString& message);
