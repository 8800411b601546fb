// The game commands of the manager, the hand-over of the running game, the line-keeping rewrite of
// a game file, the change of the main folder and the import of a list file.
#include "base/errorlog.h"
#include "base/files.h"
#include "library/managerimpl.h"
#include "machine/loader/gamefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <algorithm>

namespace gamemgr {

// Copies the running game's state into its list record. The order matters: the old amounts are
// read first, the totals then move by the difference, and the shown texts are refreshed last. A
// null record changes nothing and gives false.
bool Manager::Impl::applyLiveGame(GameRecord* record, const LiveGame& live)
{
    if (!record)
        return false;
    QStringList& s = record->strings;
    // Empty or non-numeric text reads as 0. With 100 stored and 150 live, the total grows by 50,
    // so the record is not counted twice.
    const qint64 oldIn = s[kMoneyIn].trimmed().toLongLong();
    const qint64 oldOut = s[kMoneyOut].trimmed().toLongLong();
    s[kRating] = live.rating < 0 ? QString() : QString::number(live.rating);
    s[kPlayed] = QString::number(live.lastMeter);
    s[kMoneyIn] = QString::number(live.totalIn);
    s[kMoneyOut] = QString::number(live.totalOut);
    if (record->row) {
        totalIn += live.totalIn - oldIn;
        totalOut += live.totalOut - oldOut;
    }
    s[kPercent] = payoutText(live.totalIn, live.totalOut);
    s[kWip] = live.wip ? QStringLiteral("Yes") : QString();
    s[kDx] = live.dx ? QStringLiteral("Yes") : QString();
    s[kLinkType] = linkTypeText(live.linkType);
    s[kLoTech] = live.loTech ? QStringLiteral("Yes") : QString();
    s[kVersion] = live.version;
    s[kAgeDays] = QStringLiteral("0");
    QString name;
    // A layout name that begins with a space is passed over, even when text follows it; the title
    // comes next, then the file's base name, so "club.v2.gam" gives "club.v2".
    if (!live.layoutName.isEmpty() && !live.layoutName.front().isSpace())
        name = live.layoutName.trimmed();
    else if (!live.title.trimmed().isEmpty())
        name = live.title.trimmed();
    else
        name = QFileInfo(s[kPath]).completeBaseName();
    if (name != s[kName]) {
        s[kName] = name;
        // A renamed record moves to the end and the others keep their order: renaming A in A, B, C
        // gives B, C, A. Only the owning pointers move, so record itself stays valid.
        const auto it =
            std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.get() == record; });
        if (it != records.end())
            std::rotate(it, it + 1, records.end());
    }
    if (record->row) {
        refreshRowTexts(record);
        if (record->row->text(0) != displayName(*record)) {
            record->row->setText(0, displayName(*record));
            sortRows();
        }
    }
    updateStatusBar();
    return true;
}

// Builds the new file text in memory. Lines that keep accepts go through unchanged, an empty keep
// accepts all of them, and newLine goes after the first kept "Played" line or else at the end.
QByteArray rewrittenGameBytes(const QByteArray& data, const std::function<bool(const QByteArray& key)>& keep,
                              const QByteArray& newLine)
{
    const QByteArray eol = data.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> lines = data.split('\n');
    // Text "a", LF, "b", LF splits into "a", "b" and an empty piece, which would otherwise come
    // out as an extra blank line.
    if (data.endsWith('\n'))
        lines.removeLast();
    QByteArray out;
    bool written = newLine.isEmpty();
    const bool openEnd = !data.endsWith('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // Only this copy is trimmed, to find the key; line still has its CR, so appending a bare
        // LF restores a CR LF end.
        QByteArray bare = line;
        if (bare.endsWith('\r'))
            bare.chop(1);
        bare = bare.trimmed();
        QByteArray key = bare.left(bare.indexOf(' ') < 0 ? bare.size() : bare.indexOf(' '));
        if (key.indexOf('\t') >= 0)
            key.truncate(key.indexOf('\t'));
        if (keep && !keep(key))
            continue;
        out += line;
        // The last line of a file without a final line end gets the file's own line end, so that
        // a line added after it does not follow a bare LF in a CR LF file.
        out += openEnd && i == lines.size() - 1 ? eol : QByteArray("\n");
        // The flag limits the insertion to the first such line. When keep drops "Played", the new
        // line falls through to the end of the file.
        if (!written && key == "Played") {
            out += newLine + eol;
            written = true;
        }
    }
    // A file without a final line end keeps it missing, and the whole line end goes.
    if (openEnd && out.endsWith('\n'))
        out.chop(out.endsWith(eol) ? eol.size() : 1);
    // Here an open last line is closed first: "Name X" plus "Hidden" becomes two lines, and unlike
    // the case above the result then ends with a line end.
    if (!written) {
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += eol;
        out += newLine + eol;
    }
    return out;
}

// Writes the whole new text to a file beside the game and then swaps it in, so a failed write
// leaves the game file as it was. On false, problem gets the reason when it is not null.
bool rewriteGameFile(const QString& path, const std::function<bool(const QByteArray& key)>& keep,
                     const QByteArray& newLine, QString* problem)
{
    std::string bytes, why;
    if (!vorn::readWholeFile(path.toLocal8Bit().toStdString(), bytes, kGameFileLimit, &why)) {
        if (problem)
            *problem = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    const QByteArray out =
        rewrittenGameBytes(QByteArray(bytes.data(), qsizetype(bytes.size())), keep, newLine);
    const QString temp = path + QStringLiteral(".tmp");
    QFile file(temp);
    bool good = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // A short write counts as a failure, and flush brings out errors still held in the buffer,
    // before the old file is replaced.
    good = good && file.write(out) == out.size() && file.flush();
    file.close();
    good = good && vorn::replaceFile(temp.toLocal8Bit().toStdString(), path.toLocal8Bit().toStdString());
    if (good)
        return true;
    QFile::remove(temp);
    vorn::logError("cannot write the game file " + nativePath(path).toStdString());
    if (problem)
        *problem = file.error() != QFileDevice::NoError ? file.errorString()
                                                        : QStringLiteral("it could not be replaced");
    return false;
}

// ---- game commands

void Manager::Impl::playSelected()
{
    GameRecord* r = selected;
    if (!r || !r->runner())
        return;
    const QString path = r->strings[kPath];
    if (QFileInfo(path).isFile()) {
        if (owner.host.play)
            owner.host.play(path);
        return;
    }
    box(ManagerDialogs::Warning, QStringLiteral("Error"),
        QStringLiteral("Cannot find game file!\r\n") + path);
}

void Manager::Impl::runInNewInstance()
{
    GameRecord* r = selected;
    if (!r)
        return;
    if (!r->runner()) {
        box(ManagerDialogs::Warning, QStringLiteral("Error"), QStringLiteral("Game is a non-runner!"));
        return;
    }
    const QString path = r->strings[kPath];
    if (!QFileInfo(path).isFile()) {
        box(ManagerDialogs::Warning, QStringLiteral("Error"),
            QStringLiteral("Cannot find game file!\r\n") + path);
        return;
    }
    // A missing startDetached handler counts as a failed start and gives the same message. The new
    // process gets the game as its only argument and the game's folder as its working directory.
    const bool started =
        owner.dialogs.startDetached && owner.dialogs.startDetached(QCoreApplication::applicationFilePath(),
                                                                   {path}, QFileInfo(path).absolutePath());
    if (!started)
        box(ManagerDialogs::Warning, QStringLiteral("Error"),
            QStringLiteral("Cannot create new VORN instance"));
}

void Manager::Impl::removeSelected()
{
    GameRecord* r = selected;
    if (!r)
        return;
    removeRecord(r);
    clearPicturePanel();
    saveList();
    refreshTagList();
}

void Manager::Impl::removeAndHide()
{
    GameRecord* r = selected;
    if (!r)
        return;
    // Copied because forget still needs the path after removeRecord has taken the record away.
    const QString path = r->strings[kPath];
    const QString current = owner.host.currentGame ? owner.host.currentGame() : QString();
    if (samePath(path, current)) {
        if (owner.host.hideThisGame)
            owner.host.hideThisGame();
    } else if (QFileInfo(path).isFile() && savesAllowed()) {
        // The empty keep function retains every line. A failure only brings a message: the entry
        // is still removed below.
        QString problem;
        if (!rewriteGameFile(path, {}, QByteArrayLiteral("Hidden"), &problem))
            box(ManagerDialogs::Warning, QStringLiteral("Error"),
                QStringLiteral("Cannot mark the game hidden in\n") + nativePath(path) +
                    QStringLiteral("\n(") + problem +
                    QStringLiteral(")\n\nThe file is unchanged; the game returns at the next scan."));
    }
    removeRecord(r);
    clearPicturePanel();
    saveList();
    if (owner.host.forget)
        owner.host.forget(path);
    refreshTagList();
}

void Manager::Impl::rescanEntry()
{
    GameRecord* r = selected;
    if (!r)
        return;
    bool inParsed = false, outParsed = false;
    // Read before readGameFile, which can overwrite these texts; the totals then change by new
    // minus old.
    const qint64 oldIn = r->strings[kMoneyIn].trimmed().toLongLong(&inParsed);
    const qint64 oldOut = r->strings[kMoneyOut].trimmed().toLongLong(&outParsed);
    if (GameRecord* updated = readGameFile(r->strings[kPath], true, true)) {
        if (updated->row) {
            refreshRowTexts(updated);
            totalIn += updated->strings[kMoneyIn].trimmed().toLongLong() - (inParsed ? oldIn : 0);
            totalOut += updated->strings[kMoneyOut].trimmed().toLongLong() - (outParsed ? oldOut : 0);
            updated->row->setText(0, displayName(*updated));
            if (list)
                list->viewport()->update();
            updateStatusBar();
        }
        dirty = true;
        rebuildTechFilter();
        refreshTagList();
    }
}

// Commands that need no record are handled first; the rest look up path and act on its record. For
// those, true means that the command was recognised and the record found, not that it succeeded: a
// game that cannot be started still gives true.
bool Manager::runCommand(const QString& path, const QString& command)
{
    Impl& d = *impl_;
    if (command == QLatin1String("ScanDirectoryClick")) {
        d.startScan();
        d.notifyListChanged();
        return true;
    }
    if (command == QLatin1String("SetMainFolder1Click")) {
        d.chooseMainFolder();
        d.notifyListChanged();
        return true;
    }
    if (command == QLatin1String("VornAddGamesFolder")) {
        if (!d.chooseMainFolder())
            return false;
        d.startScan();
        d.notifyListChanged();
        return true;
    }
    if (command == QLatin1String("VornImportGameList"))
        return d.importCommand(path);
    if (command == QLatin1String("SetGameDirectoryClick")) {
        if (!d.window)
            return false;
        d.foldersForm();
        return true;
    }
    GameRecord* r = d.findRecord(path);
    if (!r)
        return false;
    // The command methods take their game from selected, so it must be set before they run.
    d.selected = r;
    if (command == QLatin1String("RescanEntryClick"))
        d.rescanEntry();
    else if (command == QLatin1String("RemoveEntry1Click"))
        d.removeSelected();
    else if (command == QLatin1String("RemoveAndHide1Click"))
        d.removeAndHide();
    else if (command == QLatin1String("RuninnewInstance1Click"))
        d.runInNewInstance();
    else
        return false;
    d.notifyListChanged();
    return true;
}

// ---- main folder and import

bool Manager::Impl::chooseMainFolder()
{
    const QString start =
        QFileInfo(mainFolder).isDir() ? mainFolder : QString::fromLocal8Bit(vorn::userDataDir().c_str());
    const QString chosen =
        owner.dialogs.chooseFolder
            ? owner.dialogs.chooseFolder(dialogParent(), QStringLiteral("Select Main Game Folder"), start)
            : QString();
    if (chosen.isEmpty())
        return false;
    // storeFolder derives a list's place from the main folder, so pending changes are saved while
    // the old folder is still set.
    if (dirty)
        saveList();
    mainFolder = nativePath(chosen);
    saveSetting("BrowseDir", mainFolder);
    files = found = added = 0;
    randomPool.clear();
    loadList();
    return true;
}

// Adds the listed games that exist here and are not yet known, and returns their number, or -1
// when the file cannot be read.
int Manager::Impl::importList(const QString& file)
{
    std::string bytes;
    // The limit matches the int position that readListRecord advances.
    if (!vorn::readWholeFile(file.toLocal8Bit().toStdString(), bytes, std::uint64_t{INT32_MAX}))
        return -1;
    const QByteArray data(bytes.data(), qsizetype(bytes.size()));
    const QString base = QFileInfo(file).absolutePath();
    int count = 0;
    int pos = 0;
    QStringList strings;
    // A truncated record ends the loop, and the games read before it are kept.
    while (pos < data.size() && readListRecord(data, pos, strings)) {
        // Earlier additions are found too, so a game listed twice in the file is added once.
        const QString local = localGamePath(strings[kPath], base);
        if (local.isEmpty() || findRecord(local))
            continue;
        strings[kPath] = local;
        strings[kAgeDays] = QString::number(ageInDays(local));
        addRecord(strings);
        ++count;
    }
    if (count > 0) {
        dirty = true;
        saveList();
        rebuildTechFilter();
        refreshTagList();
        if (owner.isVisible())
            fillList(true);
    }
    olderList = false;
    notifyListChanged();
    return count;
}

bool Manager::Impl::importCommand(const QString& path)
{
    // A given path wins, then the older list if it exists, then the file dialog; a cancelled or
    // missing dialog gives false.
    QString file = path;
    if (file.isEmpty()) {
        if (QFileInfo(olderListPath()).isFile())
            file = olderListPath();
        else if (owner.dialogs.chooseFile)
            file = owner.dialogs.chooseFile(dialogParent(), QStringLiteral("Import a Game Manager list"),
                                            mainFolder,
                                            QStringLiteral("TAMB Game Manager list (gamesZ20.0.db)"));
        if (file.isEmpty())
            return false;
    }
    const int n = importList(file);
    // Both paths go in through one arg call, so a "%3" inside the first path is not taken as a
    // place marker.
    const QString text =
        n >= 0 ? QStringLiteral(
                     "%1 game(s) added to VORN's list from\n%2\n\nThat file was only read: TAMB's list is "
                     "not changed, and VORN keeps its own list in\n%3")
                     .arg(n)
                     .arg(nativePath(file), nativePath(storePath()))
               : QStringLiteral("The list could not be read:\n") + nativePath(file);
    box(ManagerDialogs::Information, QStringLiteral("Import the game list"), text);
    return n >= 0;
}

} // namespace gamemgr
