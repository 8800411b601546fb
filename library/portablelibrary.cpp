/*
 * Keeps one JSON document in memory and writes the whole of it back on a change. load() fills the
 * document from the main file or its ".bak" and decides whether saving is allowed at all; save()
 * relies on that decision, so load() belongs before the first edit. The setters go through
 * setGameEntry(), which swaps in a changed "games" object and calls save(). Both load() and save()
 * use parse() to tell a usable file from a damaged one. portableLibrary() holds the single store
 * that markPlayed() writes to.
 */
#include "library/portablelibrary.h"

#include "library/machinedatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const QString kPortableFormat = QStringLiteral("VORN Portable library");

QString portableMsg(const char* text)
{
    return QString::fromLatin1(text);
}

// QSaveFile writes to a temporary file and renames it over the target in commit(), so a failed
// write leaves the earlier file whole.
bool portableWriteWhole(const QString& file, const QByteArray& bytes)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        // After cancelWriting(), commit() discards the temporary file instead of renaming it.
        out.cancelWriting();
        out.commit();
        return false;
    }
    return out.commit();
}

bool portableMakeFolder(const QString& file)
{
    return QDir().mkpath(QFileInfo(file).absolutePath());
}

} // namespace

// Reads nothing from disk. The two members put in here are what parse() demands, so a store saved
// without any earlier file can be loaded again.
PortableLibrary::PortableLibrary(const QString& file)
    : nowMs([] { return std::int64_t(QDateTime::currentMSecsSinceEpoch()); }), file_(file)
{
    root_.insert(QStringLiteral("format"), kPortableFormat);
    root_.insert(QStringLiteral("version"), 1);
}

PortableLibrary::Parsed PortableLibrary::parse(const QByteArray& bytes)
{
    Parsed p;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        p.reason = error.errorString();
        return p;
    }
    if (!doc.isObject()) {
        p.reason = portableMsg("not a JSON object");
        return p;
    }
    const QJsonObject top = doc.object();
    const QJsonValue format = top.value(QStringLiteral("format"));
    if (!format.isString() || format.toString() != kPortableFormat) {
        p.reason = portableMsg("not this format");
        return p;
    }
    const QJsonValue version = top.value(QStringLiteral("version"));
    // A positive whole number of any size passes: 1 and 2 do, while 0, 1.5 and the string "1" do
    // not. A higher version is kept in the root and written back unchanged.
    const double v = version.isDouble() ? version.toDouble() : 0.0;
    if (!version.isDouble() || !(v > 0) || std::floor(v) != v) {
        p.reason = portableMsg("no version");
        return p;
    }
    // A missing "games" is fine and reads as no entries. Another type is refused, because
    // toObject() would turn it into an empty object and the next edit would overwrite it.
    if (top.contains(QStringLiteral("games")) && !top.value(QStringLiteral("games")).isObject()) {
        p.reason = portableMsg("its games are not a JSON object");
        return p;
    }
    p.root = top;
    return p;
}

void PortableLibrary::load()
{
    message_.clear();
    writable_ = true;
    const QString backup = file_ + QStringLiteral(".bak");
    bool damagedAside = false;
    if (!file_.isEmpty() && QFileInfo::exists(file_)) {
        QFile in(file_);
        if (!in.open(QIODevice::ReadOnly)) {
            // The file may be intact though it can't be opened, so saving is switched off and the
            // backup is not tried.
            writable_ = false;
            message_ = QStringLiteral("The library's names, favourites and history could not be read (%1); "
                                      "changes made now are not kept.")
                           .arg(in.errorString());
            return;
        }
        const QByteArray bytes = in.readAll();
        in.close();
        const Parsed p = parse(bytes);
        if (p.ok()) {
            root_ = p.root;
            return;
        }
        const QString stamp =
            QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC).toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
        const QString base = file_ + QStringLiteral(".damaged-") + stamp;
        QString aside;
        // Finds a free name: the stamp alone, then "-2" up to "-999". If all are taken, aside
        // stays empty and the store becomes read-only below.
        for (int n = 1; n <= 999 && aside.isEmpty(); ++n) {
            const QString name = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
            if (!QFileInfo::exists(name))
                aside = name;
        }
        if (aside.isEmpty() || !QFile::copy(file_, aside)) {
            writable_ = false;
            message_ =
                QStringLiteral("The library's names, favourites and history are damaged (%1) and could "
                               "not be copied aside; changes made now are not kept.")
                    .arg(p.reason);
            return;
        }
        message_ = QStringLiteral("The library's names, favourites and history were damaged (%1); a copy was "
                                  "kept as %2.")
                       .arg(p.reason, QFileInfo(aside).fileName());
        damagedAside = true;
    }
    // Reached when the main file is missing or was copied aside. With no usable backup either,
    // root_ stays as it was, and a merely missing file gives no message.
    QFile bak(backup);
    if (!file_.isEmpty() && bak.open(QIODevice::ReadOnly)) {
        const Parsed p = parse(bak.readAll());
        bak.close();
        if (p.ok()) {
            root_ = p.root;
            if (!message_.isEmpty())
                message_ += QLatin1Char(' ');
            message_ += QStringLiteral("The previous copy (%1) is used.").arg(QFileInfo(backup).fileName());
            // Restores the main file at once. The backup survives this, since save() finds either
            // no main file or one that parse() refuses.
            if (writable_)
                save();
            return;
        }
    }
    // Replaces the damaged file with the document in memory, so that the next load does not copy
    // the same damage aside again.
    if (damagedAside && writable_)
        save();
}

// The backup is written before the main file is replaced, and a failed backup does not stop the
// save. On false the edit still stands in root_, only not on disk.
bool PortableLibrary::save()
{
    if (!writable_ || file_.isEmpty())
        return false;
    if (!portableMakeFolder(file_))
        return false;
    QFile current(file_);
    if (current.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = current.readAll();
        current.close();
        // A damaged file never takes the place of a good backup.
        if (parse(bytes).ok())
            portableWriteWhole(file_ + QStringLiteral(".bak"), bytes);
    }
    return portableWriteWhole(file_, QJsonDocument(root_).toJson(QJsonDocument::Indented));
}

// Gives a copy, empty when any step of the path is missing or not an object; edits to it count
// only once passed to setGameEntry().
QJsonObject PortableLibrary::gameEntry(const QString& key) const
{
    return root_.value(QStringLiteral("games")).toObject().value(key).toObject();
}

bool PortableLibrary::setGameEntry(const QString& key, const QJsonObject& entry)
{
    QJsonObject games = root_.value(QStringLiteral("games")).toObject();
    if (entry.isEmpty())
        games.remove(key);
    else
        games.insert(key, entry);
    root_.insert(QStringLiteral("games"), games);
    return save();
}

QString PortableLibrary::gameName(const QString& key) const
{
    return gameEntry(key).value(QStringLiteral("name")).toString();
}

bool PortableLibrary::setLastPlayed(const QString& key, std::int64_t msecsSinceEpoch)
{
    // Starts from the existing entry so that the name and other members survive. A time of 0 is
    // stored as "1970-01-01T00:00:00.000Z"; the Z is literal text, correct because the time is
    // built in UTC.
    QJsonObject entry = gameEntry(key);
    entry.insert(QStringLiteral("lastPlayed"), QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC)
                                                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
    return setGameEntry(key, entry);
}

bool PortableLibrary::removeGame(const QString& key)
{
    if (!root_.value(QStringLiteral("games")).toObject().contains(key))
        return true;
    return setGameEntry(key, {});
}

QString portableLibraryPath(const QString& libraryFolder, const QString& gamesFolder)
{
    // Cleaning makes "/games/" and "/games/x/.." hash like "/games", so these spellings share one
    // file.
    const QString cleaned = QDir::cleanPath(QFileInfo(gamesFolder).absoluteFilePath());
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(cleaned.toUtf8(), QCryptographicHash::Md5).toHex().left(12));
    QString folder = libraryFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("portable_library_") + digest + QStringLiteral(".json");
}

QString libraryKey(const QString& gamePath, const QString& gamesFolder)
{
    if (gamesFolder.isEmpty())
        return QString(gamePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "/games/a/b.gam" under "/games" gives "a/b.gam". Moving or renaming a game within the folder
    // therefore changes its key and leaves the old entry behind.
    return QDir(gamesFolder).relativeFilePath(QFileInfo(gamePath).absoluteFilePath());
}

// Asking for another folder destroys the previous store, so a returned reference must not be held
// across such a call. Folders are compared as plain text: "/games" and "/games/" cause a reload
// though both lead to the same file.
PortableLibrary& portableLibrary(const QString& gamesFolder)
{
    static std::unique_ptr<PortableLibrary> store;
    static QString madeFor;
    if (!store || madeFor != gamesFolder) {
        store = std::make_unique<PortableLibrary>(portableLibraryPath(libraryFolder(), gamesFolder));
        madeFor = gamesFolder;
        store->load();
        if (!store->message().isEmpty())
            std::fprintf(stderr, "[library] %s\n", qPrintable(store->message()));
    }
    return *store;
}

bool markPlayed(const QString& gamePath, const QString& gamesFolder)
{
    return portableLibrary(gamesFolder)
        .setLastPlayed(libraryKey(gamePath, gamesFolder), QDateTime::currentMSecsSinceEpoch());
}
