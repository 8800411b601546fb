#pragma once
// One game of the Game Manager's list, the copy of it handed to other subsystems, and the byte
// format of the list file "gamesZ20.0.db" (the older emulator TAMB's own, so that its lists
// read unchanged): per record sixteen strings, each a 16-bit little-endian count of UTF-16 code
// units followed by the units, little-endian; no header, no count, no trailer.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
class QTreeWidgetItem;

namespace gamemgr {

// The texts of a record, by index.
enum RecordText : int {
    kName = 0,
    kRating = 1,
    kVersion = 2,
    kSystem = 3,
    kPlayed = 4,
    kMoneyIn = 5,
    kMoneyOut = 6,
    kPercent = 7,
    kWip = 8,
    kDx = 9,
    kLinkType = 10,
    kLoTech = 11,
    kTags = 12,
    kAgeDays = 13,
    kStatus = 14,
    kPath = 15,
    kRecordTexts = 16,
};

inline constexpr char kListFileName[] = "gamesZ20.0.db";
// The longest string the file can hold: its count is 16 bits.
inline constexpr int kMaxListString = 65535;

// One game of the list, owned by the manager's record list.
struct GameRecord {
    // Always exactly sixteen texts.
    QStringList strings;
    // The game's row in the list view (owned by the view); none while it is filtered out or the
    // view was never filled.
    QTreeWidgetItem* row = nullptr;
    // Index of the System text in the manager's technology list; -1 when empty or not listed.
    int techIndex = -1;

    // A game runs when its status is exactly "OK"; it is work in progress when its WIP text is
    // not empty.
    bool runner() const { return strings.value(kStatus) == QLatin1String("OK"); }
    bool wip() const { return !strings.value(kWip).isEmpty(); }
};

// The thirteen texts of a record handed out by Manager::games: name, rating, version, System,
// played, money in, money out, WIP, DX, link type, age in days, status, path.
using GameListEntry = std::array<QString, 13>;
GameListEntry listEntry(const GameRecord& record);

// Whether two non-empty paths name the same game: cleaned, absolute, "\" taken as "/", equal
// with letter case, as the file system compares them.
bool samePath(const QString& a, const QString& b);
// The form samePath compares: cleaned, absolute, "/" separators; empty for an empty path.
QString samePathKey(const QString& path);
// A path cleaned, with the platform's own separators, as the manager shows and logs paths.
QString nativePath(const QString& path);
// A path as records hold it: "\" taken as "/", cleaned.
QString recordPath(const QString& path);

// The store folder of a main game folder below the user data folder, ending in "/":
// "GameManager/" + key + "/". The key is "default" for no folder or the user data folder itself,
// else the folder's last name made safe (at most 40 characters) + "-" + the first ten hex digits
// of the SHA-1 of the cleaned path as written.
QString storeFolder(const QString& mainFolder);
// The key alone.
QString storeKey(const QString& mainFolder);

// Reads one record at pos; true when sixteen strings were read. On false pos stays where the
// read stopped and out holds the strings read so far.
bool readListRecord(const QByteArray& data, int& pos, QStringList& out);
// Appends one record's sixteen strings (missing ones empty, longer ones cut to 65535 units).
void appendListRecord(QByteArray& data, const QStringList& strings);

// Whole days between the file's modification time and now, as an absolute value; 0 when it has
// no valid modification time.
int ageInDays(const QString& path);

// Where a listed game lives on this system. A path that exists is taken as it is. A path
// written on Windows ("D:\Games\Reels\club.gam") is looked for below base by its trailing
// components, ignoring letter case, longest first, never outside base (".." is refused).
// Empty when nothing is found.
QString localGamePath(const QString& listed, const QString& base);

} // namespace gamemgr
