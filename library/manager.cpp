// gamemgr::Manager's public operations, its settings helpers and the store of its record list.
#include "library/manager.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "forms/form.h"
#include "library/managerimpl.h"
#include "machine/host/generalsettings.h"
#include "machine/host/settingsstore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace gamemgr {

namespace {

// Holds the games of the manager's list, answers the rest of the program about them and keeps them
// on disk. Manager is the outer face and passes its work to Impl, which owns the records; byPath
// and selected point at those records, so they are added and dropped through addRecord,
// removeRecord and clearRecords. Building Impl reads the folder settings, makes the window and the
// filter, then loads the list. Changed statistics set dirty, and saveList writes all records to a
// temporary file that then takes the place of the old one.
Manager* theManager = nullptr;

ManagerDialogs defaultDialogs()
{
    ManagerDialogs d;
    d.box = [](QWidget* parent, ManagerDialogs::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon == ManagerDialogs::Warning ? QMessageBox::Warning : QMessageBox::Information,
                        title, text, QMessageBox::Ok, parent);
        // Texts can carry file names, which Qt could otherwise take for rich text.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    d.chooseFolder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    };
    d.chooseFile = [](QWidget* parent, const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    };
    d.chooseSaveFile = [](QWidget* parent, const QString& title, const QString& start,
                          const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    };
    d.showFile = [](const QString& path) { showInFileManager(path); };
    d.confirm = [](QWidget* parent, const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    d.startDetached = [](const QString& program, const QStringList& arguments, const QString& folder) {
        return QProcess::startDetached(program, arguments, folder);
    };
    return d;
}

} // namespace

// ---- settings

bool isTestRun()
{
    // One of the three test variables is enough; VORN_TEST_SAVES overrides them all and lets
    // settings be written.
    return (vorn::environmentSet("TAMB_UITEST") || vorn::environmentSet("TAMB_SHOT") ||
            vorn::environmentSet("TAMB_FORMSTEST")) &&
           !vorn::environmentSet("VORN_TEST_SAVES");
}

bool savesAllowed()
{
    // Looser than isTestRun: a test that names its own manager folder may save its list, while
    // saveSetting stays off.
    const auto folder = vorn::environmentText("TAMB_MANAGER_FOLDER");
    return !isTestRun() || (folder && !folder->empty());
}

int settingInt(const char* key, int fallback)
{
    std::string text;
    if (!vorn::settingsGet(key, text))
        return fallback;
    const QString t = QString::fromLocal8Bit(text.c_str()).trimmed();
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    return ok ? value : fallback;
}

QString settingText(const char* key, const QString& fallback)
{
    std::string text;
    if (!vorn::settingsGet(key, text))
        return fallback;
    return QString::fromLocal8Bit(text.c_str());
}

void saveSetting(const char* key, const QString& value)
{
    if (isTestRun())
        return;
    vorn::settingsSet(key, value.toLocal8Bit().toStdString());
}

void centreOver(QWidget* window, QWidget* over)
{
    if (!window || !over)
        return;
    const QRect w = window->frameGeometry();
    const QRect o = over->frameGeometry();
    // Frame sizes are used, so title bars count. With over 800 wide at left 100, a window 400 wide
    // goes to 300; one larger than over starts further left.
    window->move(o.left() + (o.width() - w.width()) / 2, o.top() + (o.height() - w.height()) / 2);
}

// ---- the public object

Manager::Manager() : dialogs(defaultDialogs()), scriptOutput(writeScriptLine)
{
    // Made in the body, once dialogs and scriptOutput are set, because loadList already reaches
    // back through owner. theManager is still null while the shared object is being built, so
    // nothing run from here may ask for instance().
    impl_ = std::make_unique<Impl>(*this);
}

Manager::~Manager()
{
    // Another Manager may exist beside the shared one, and its end must not clear the shared
    // pointer.
    if (theManager == this)
        theManager = nullptr;
}

Manager& Manager::instance()
{
    // Kept to the end of the process: the main window hands it the running game at exit.
    if (!theManager)
        theManager = new Manager;
    return *theManager;
}

bool Manager::exists()
{
    return theManager != nullptr;
}

QWidget* Manager::window() const
{
    return impl_->window;
}

void Manager::show()
{
    if (QWidget* w = window()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void Manager::hide()
{
    if (QWidget* w = window())
        w->hide();
}

bool Manager::isVisible() const
{
    return window() && window()->isVisible();
}

QList<GameListEntry> Manager::games() const
{
    QList<GameListEntry> out;
    out.reserve(qsizetype(impl_->records.size()));
    for (const auto& r : impl_->records)
        out.append(listEntry(*r));
    return out;
}

void Manager::addGame(const QString& path)
{
    if (path.isEmpty() || vorn::readSettingFlag("AddToGameDB") == 0 || impl_->findRecord(path))
        return;
    if (!impl_->readGameFile(path, false, false))
        return;
    // A new System may have been inserted into the technology list, so the filter is brought in
    // line with it before the rows are filled.
    impl_->rebuildTechFilter();
    impl_->fillList(false);
    impl_->refreshTagList();
    impl_->notifyListChanged();
}

bool Manager::hasGames(QWidget* parent)
{
    // randomGame empties the pool one game at a time, so a refill is tried before the warning is
    // shown.
    if (impl_->randomPool.isEmpty())
        impl_->fillList(true);
    if (!impl_->randomPool.isEmpty())
        return true;
    dialogs.box(parent, ManagerDialogs::Warning, QStringLiteral("Warning"),
                QStringLiteral("No Games Found!\r\n\r\nPerform a Database Scan or Clear Filters"));
    return false;
}

QString Manager::randomGame()
{
    QStringList& pool = impl_->randomPool;
    if (pool.isEmpty())
        return {};
    // The upper bound is exclusive: a pool of three gives 0 to 2. Taking the path out of the pool
    // keeps a game from coming up twice before the pool is filled again.
    const auto index = qsizetype(QRandomGenerator::global()->bounded(quint64(pool.size())));
    const QString path = pool.takeAt(index);
    impl_->updateStatusBar();
    return path;
}

void Manager::updateStats(const QString& path, int totalIn, int totalOut, int played)
{
    GameRecord* r = impl_->findRecord(path);
    if (!r)
        return;
    // The old amounts must be read before the texts are overwritten, since the totals below move
    // by the difference. With a total of 1000, a game going from 200 to 250 gives 1050.
    const qint64 oldIn = r->strings[kMoneyIn].trimmed().toLongLong();
    const qint64 oldOut = r->strings[kMoneyOut].trimmed().toLongLong();
    r->strings[kPlayed] = QString::number(played);
    r->strings[kMoneyIn] = QString::number(totalIn);
    r->strings[kMoneyOut] = QString::number(totalOut);
    r->strings[kPercent] = payoutText(totalIn, totalOut);
    // The totals cover only games that have a row; for a filtered-out one just the texts change.
    if (r->row) {
        impl_->totalIn += totalIn - oldIn;
        impl_->totalOut += totalOut - oldOut;
        impl_->refreshRowTexts(r);
    }
    impl_->updateStatusBar();
    impl_->dirty = true;
    impl_->notifyListChanged();
}

void Manager::updateFromLive(LiveGame& live)
{
    if (live.readOnly)
        return;
    GameRecord* r = impl_->findRecord(live.path);
    if (r && impl_->applyLiveGame(r, live)) {
        impl_->dirty = true;
        impl_->notifyListChanged();
    }
}

bool Manager::busy() const
{
    // loadList sets this when the store has no list of its own but the main folder holds one.
    return impl_->olderList;
}

ScanSummary Manager::lastScan() const
{
    return impl_->lastScan;
}

QString Manager::storeFolder() const
{
    return nativePath(impl_->storePath());
}

QString Manager::mainFolder() const
{
    return nativePath(impl_->mainFolder);
}

bool Manager::hasOwnMainFolder() const
{
    return !samePath(impl_->mainFolder, QString::fromLocal8Bit(vorn::userDataDir().c_str()));
}

void Manager::saveList()
{
    if (impl_->dirty)
        impl_->saveList();
}

bool Manager::takeChanged()
{
    // Asking clears the mark, so a later saveList writes nothing until something changes again.
    const bool was = impl_->dirty;
    impl_->dirty = false;
    return was;
}

bool Manager::changed() const
{
    return impl_->dirty;
}

void Manager::saveSettings()
{
    // The window's place, its columns and its sort are the window's; without it there is
    // nothing of them to keep.
    if (isTestRun() || !window() || !impl_->list)
        return;
    impl_->saveWindowSettings();
}

void Manager::resetLayout()
{
    impl_->resetColumns();
    impl_->resetWindow();
}

void Manager::scanCurrentGameFolder()
{
    const QString game = host.currentGame ? host.currentGame() : QString();
    if (!game.isEmpty())
        impl_->scan(QFileInfo(game).absolutePath());
}

const GameRecord* Manager::findRecord(const QString& path) const
{
    return impl_->findRecord(path);
}

QStringList Manager::randomPool() const
{
    return impl_->randomPool;
}

// ---- the record list and its store

Manager::Impl::Impl(Manager& o) : owner(o)
{
    // The order matters: loadList looks for games below mainFolder and rebuilds the technology
    // filter, so the settings and the filter form must be there first.
    loadFolderSettings();
    buildWindow();
    buildFilterForm();
    loadList();
}

Manager::Impl::~Impl()
{
    // The rows go with the window; the records must not point at them meanwhile.
    for (auto& r : records)
        r->row = nullptr;
    QWidget* w = window;
    filterForm.reset();
    form.reset();
    delete w;
}

QWidget* Manager::Impl::dialogParent() const
{
    if (window && window->isVisible())
        return window;
    return QApplication::activeWindow();
}

void Manager::Impl::box(ManagerDialogs::Icon icon, const QString& title, const QString& text)
{
    if (owner.dialogs.box)
        owner.dialogs.box(dialogParent(), icon, title, text);
}

void Manager::Impl::notifyListChanged()
{
    if (owner.listChanged)
        owner.listChanged();
}

void Manager::Impl::loadFolderSettings()
{
    // The variable, when set, replaces the BrowseDir setting even if its text is empty, and the
    // additional folders are then left out.
    const auto managerFolder = vorn::environmentText("TAMB_MANAGER_FOLDER");
    QString folder =
        managerFolder ? QString::fromLocal8Bit(managerFolder->c_str()) : settingText("BrowseDir", QString());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QString::fromLocal8Bit(vorn::userDataDir().c_str());
    mainFolder = nativePath(folder);
    additionalFolders.clear();
    if (!managerFolder)
        additionalFolders =
            settingText("AdditionalFolders", QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString Manager::Impl::olderListPath() const
{
    return QDir(mainFolder).filePath(QLatin1String(kListFileName));
}

void Manager::Impl::clearRecords()
{
    listedCount = 0;
    totalIn = totalOut = 0;
    // selected and byPath hold plain pointers into records, so they are emptied before the records
    // are destroyed.
    selected = nullptr;
    randomPool.clear();
    byPath.clear();
    records.clear();
}

GameRecord* Manager::Impl::addRecord(const QStringList& strings)
{
    auto r = std::make_unique<GameRecord>();
    // Cut or padded to sixteen texts, so that indexing by RecordText stays in range.
    r->strings = strings.mid(0, kRecordTexts);
    while (r->strings.size() < kRecordTexts)
        r->strings.append(QString());
    const QString system = r->strings[kSystem];
    if (!system.isEmpty()) {
        // Letter case is ignored, so the spelling met first stays the one in the technology list.
        const auto same = [&](const QString& t) { return t.compare(system, Qt::CaseInsensitive) == 0; };
        const auto found = std::find_if(technologies.begin(), technologies.end(), same);
        if (found == technologies.end()) {
            // Finds the place that keeps the names sorted without regard to case. With "A" and "C"
            // listed, "B" goes to 1 and records at 1 move to 2; techExcluded gets its entry at the
            // same place to stay parallel.
            qsizetype at = 0;
            while (at < technologies.size() && technologies[at].compare(system, Qt::CaseInsensitive) < 0)
                ++at;
            technologies.insert(at, system);
            techExcluded.insert(at, false);
            // The records after the new name move up by one; the filter's boxes follow at the
            // next rebuild of the technology filter.
            for (auto& other : records)
                if (other->techIndex >= at)
                    ++other->techIndex;
            r->techIndex = int(at);
        } else {
            r->techIndex = int(found - technologies.begin());
        }
    }
    // An earlier record of the same game stays the one found.
    const QString key = samePathKey(r->strings[kPath]);
    if (!key.isEmpty() && !byPath.contains(key))
        byPath.insert(key, r.get());
    // Each record is allocated by itself, so pointers to it stay valid when the vector grows.
    records.push_back(std::move(r));
    return records.back().get();
}

GameRecord* Manager::Impl::findRecord(const QString& path) const
{
    return path.isEmpty() ? nullptr : byPath.value(samePathKey(path), nullptr);
}

void Manager::Impl::removeRecord(GameRecord* record)
{
    if (!record)
        return;
    // The amounts are taken off while the record still has its row and texts, as only games with a
    // row are in the totals.
    if (record->row) {
        totalIn -= record->strings[kMoneyIn].trimmed().toLongLong();
        totalOut -= record->strings[kMoneyOut].trimmed().toLongLong();
        --listedCount;
    }
    randomPool.removeAll(record->strings[kPath]);
    removeListRow(record);
    if (selected == record)
        selected = nullptr;
    // The key is worked out before the erase, which destroys the record; afterwards the pointer is
    // only compared.
    const QString key = samePathKey(record->strings[kPath]);
    const auto it =
        std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.get() == record; });
    if (it != records.end())
        records.erase(it);
    if (byPath.value(key) == record) {
        byPath.remove(key);
        // Another record with the same path becomes the one found, the earliest in the list first.
        for (const auto& r : records)
            if (samePathKey(r->strings[kPath]) == key) {
                byPath.insert(key, r.get());
                break;
            }
    }
}

QString Manager::Impl::excludedGamePath() const
{
    // The running game is excluded only while the host says it is hidden from the manager; an
    // empty answer excludes nothing.
    if (owner.host.hiddenFromManager && owner.host.hiddenFromManager())
        return owner.host.currentGame ? owner.host.currentGame() : QString();
    return {};
}

// Null has several meanings: the file could not be read, is hidden or excluded; the game is listed
// and updateExisting is false; or the record was updated but returnUpdated is false. A new game's
// record is returned whatever the flags.
GameRecord* Manager::Impl::readGameFile(const QString& gamePath, bool returnUpdated, bool updateExisting)
{
    GameFileSummary summary;
    if (!readGameSummary(gamePath, excludedGamePath(), summary))
        return nullptr;
    const QStringList texts = summaryStrings(summary, gamePath);
    if (GameRecord* r = findRecord(gamePath)) {
        if (!updateExisting)
            return nullptr;
        r->strings = texts;
        return returnUpdated ? r : nullptr;
    }
    return addRecord(texts);
}

void Manager::Impl::loadList()
{
    clearStore();
    technologies.clear();
    techExcluded.clear();
    tags.clear();
    const QString store = storePath();
    const QString file = listFile();
    // A list kept directly in the user data folder moves into the store of that folder.
    if (!QFileInfo::exists(file) && store.endsWith(QLatin1String("/default/"))) {
        const QString old =
            QString::fromLocal8Bit(vorn::userDataDir().c_str()) + QLatin1String(kListFileName);
        if (QFileInfo(old).isFile() && QDir().mkpath(store))
            QFile::copy(old, file);
    }
    // Tested after the copy above, which may just have given the store its list.
    olderList = !QFileInfo::exists(file) && QFileInfo(olderListPath()).isFile() &&
                !store.endsWith(QLatin1String("/default/"));
    std::string bytes;
    // Limited to INT32_MAX bytes because readListRecord keeps its position in an int.
    if (vorn::readWholeFile(file.toLocal8Bit().toStdString(), bytes, std::uint64_t{INT32_MAX})) {
        const QByteArray data(bytes.data(), qsizetype(bytes.size()));
        int pos = 0;
        QStringList strings;
        // Stops at the first incomplete record; those before it are kept.
        while (pos < data.size() && readListRecord(data, pos, strings)) {
            const QString local = localGamePath(strings[kPath], mainFolder);
            // A game not found on this system is left out of the list, and so out of the next
            // save.
            if (local.isEmpty())
                continue;
            strings[kPath] = local;
            strings[kAgeDays] = QString::number(ageInDays(local));
            addRecord(strings);
        }
    }
    rebuildTechFilter();
    refreshTagList();
    if (window && window->isVisible())
        fillList(true);
    notifyListChanged();
}

void Manager::Impl::saveList()
{
    const QString store = storePath();
    const QString target = store + QLatin1String(kListFileName);
    // An empty list is written only over an existing file; otherwise a store folder would be
    // created for nothing.
    if (!savesAllowed() || (records.empty() && !QFileInfo::exists(target)))
        return;
    QByteArray data;
    for (const auto& r : records)
        appendListRecord(data, r->strings);
    if (!QDir().mkpath(store)) {
        vorn::logError("cannot create " + nativePath(store).toStdString());
        return;
    }
    if (!QFileInfo::exists(store + QStringLiteral("folder.txt"))) {
        QFile note(store + QStringLiteral("folder.txt"));
        if (note.open(QIODevice::WriteOnly))
            note.write((QStringLiteral("VORN's Game Manager list for the Main Game Folder:\r\n") +
                        nativePath(mainFolder) + QStringLiteral("\r\n"))
                           .toUtf8());
    }
    // The process id keeps two running programs from writing the same temporary file, and lying in
    // the store folder it can replace the target without crossing to another volume.
    const QString temp = store + QStringLiteral("tmp%1.$$$").arg(QCoreApplication::applicationPid());
    const QString failed = QStringLiteral("Cannot Save GameDB file!\r\n") + nativePath(target);
    QFile out(temp);
    bool good = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    good = good && out.write(data) == data.size();
    good = good && out.flush();
    out.close();
    if (!good) {
        QFile::remove(temp);
        box(ManagerDialogs::Warning, QStringLiteral("Error"), failed);
        return;
    }
    // In this method only success clears dirty, so after a failure the next save tries again.
    if (vorn::replaceFile(temp.toLocal8Bit().toStdString(), target.toLocal8Bit().toStdString())) {
        dirty = false;
        return;
    }
    QFile::remove(temp);
    vorn::logError("cannot replace the games database " + nativePath(target).toStdString());
    box(ManagerDialogs::Warning, QStringLiteral("Error"), failed);
}

} // namespace gamemgr
