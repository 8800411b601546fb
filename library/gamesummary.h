#pragma once
// The quick reader of game files: the few entries of a ".gam" the game list shows (its System,
// ROM, Layout and Sound to tell whether it runs, its name, version, tags, rating, flags and play
// statistics). It checks that the named files exist as the loader would find them, but builds no
// machine. Safe on any thread: it touches neither the record list nor a widget.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace gamemgr {

struct GameFileSummary {
    QString name, version, system, tags;
    // "OK", else the first problem found.
    QString status = QStringLiteral("OK");
    // "Yes" or empty.
    QString wip, dx, loTech;
    // "Master", "Slave n" or empty.
    QString linkType;
    std::int32_t played = 0, totalIn = 0, totalOut = 0, rating = 0;
    int ageDays = 0;
    bool hidden = false;
};

// Windows-1252 bytes as text; its five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the code point of the same value.
QString cp1252Text(const QByteArray& bytes);
// Text as Windows-1252 bytes; a character the code page has no byte for becomes "?".
QByteArray cp1252Bytes(const QString& text);

// Reads a game file's summary from its bytes, as readGameSummary does after opening it; gamePath
// places the files it names. False when the game is hidden.
bool summariseGameBytes(QByteArray data, const QString& gamePath, GameFileSummary& out);
// True when the game is to be listed (out is then complete, whatever its status); false when the
// game is the excluded one (nothing is opened), is hidden, or its file cannot be read.
bool readGameSummary(const QString& gamePath, const QString& excludedPath, GameFileSummary& out);
// The sixteen texts of a record from a summary.
QStringList summaryStrings(const GameFileSummary& summary, const QString& gamePath);
// "%.2f" of out / in x 100; "0.00" when in is 0.
QString payoutText(std::int64_t totalIn, std::int64_t totalOut);
// The link type text of a number: 1 "Master", another non-zero n "Slave n-1", 0 empty.
QString linkTypeText(int linkType);

} // namespace gamemgr
