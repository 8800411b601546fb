#pragma once
// The touch front end's own notes on the games of one games folder: a display name per game and
// when it was last played, in a small JSON file among the library's stores. Every write goes
// through a save file with the previous valid file kept as a backup, and a damaged file is
// copied aside before anything replaces it. Members this program does not use are written back
// as they were. GUI thread only.
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>

class PortableLibrary {
public:
    explicit PortableLibrary(const QString& file);

    // Reads the file, falling back on the backup and keeping a damaged file aside; what it had
    // to say is in message() afterwards (empty when all was well).
    void load();
    // Writes root (the file's valid predecessor becomes the backup); false when read-only, with
    // no file, or when the write fails.
    bool save();

    QJsonObject gameEntry(const QString& key) const;
    // An empty entry removes the game's member. The change is saved at once.
    bool setGameEntry(const QString& key, const QJsonObject& entry);
    QString gameName(const QString& key) const;
    bool setLastPlayed(const QString& key, std::int64_t msecsSinceEpoch);
    // True without a write when the game has no entry.
    bool removeGame(const QString& key);

    const QString& file() const { return file_; }
    const QString& message() const { return message_; }
    const QJsonObject& root() const { return root_; }
    bool writable() const { return writable_; }

    // The document's top-level object, or the reason it is not a library of this format.
    struct Parsed {
        QJsonObject root;
        QString reason;
        bool ok() const { return reason.isEmpty(); }
    };
    static Parsed parse(const QByteArray& bytes);

    // UTC milliseconds since the epoch for the names of damaged copies; tests set their own.
    std::function<std::int64_t()> nowMs;

private:
    QString file_;
    QString message_;
    QJsonObject root_;
    bool writable_ = true;
};

// "portable_library_" + 12 hex digits of the MD5 of the folder's absolute, cleaned path + ".json"
// in libraryFolder (a slash is added when it has none; the bare name when it is empty).
QString portableLibraryPath(const QString& libraryFolder, const QString& gamesFolder);
// The game's path relative to the games folder with forward slashes; the path itself (with
// forward slashes) without a games folder.
QString libraryKey(const QString& gamePath, const QString& gamesFolder);
// The process's store for this games folder, loaded on first use and made again whenever the
// folder differs from the one it was made for. A load with something to say writes
// "[library] <message>" to the standard error stream.
PortableLibrary& portableLibrary(const QString& gamesFolder);
// Records now as the time the game was last played.
bool markPlayed(const QString& gamePath, const QString& gamesFolder);
