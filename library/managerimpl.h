#pragma once
// The private half of gamemgr::Manager: the record list and its store, the random pool, the
// scan and the game commands. GUI thread only; the scan's worker reaches it by queued calls.
#include "library/gamesummary.h"
#include "library/manager.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <vector>

class QDialog;
class QLabel;
class QAbstractButton;
class QTimer;

namespace dfm {
class Form;
}

namespace gamemgr {

// One file the scan's worker visited, posted to the GUI thread.
struct ScannedFile {
    QString path;
    QString folder;
    bool gameFile = false;
    bool read = false;
    GameFileSummary summary;
};

class Manager::Impl : public QObject {
public:
    explicit Impl(Manager& owner);
    ~Impl() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Manager& owner;
    std::vector<std::unique_ptr<GameRecord>> records;
    // The first record of each game by samePathKey: a scan looks every game file up.
    QHash<QString, GameRecord*> byPath;
    // Distinct Systems, sorted ignoring case, with their exclusion flags.
    QStringList technologies;
    QList<bool> techExcluded;
    QStringList tags;
    QStringList randomPool;
    bool dirty = false;
    bool olderList = false;
    QString mainFolder;
    QStringList additionalFolders;
    // The record the game commands act on: the selected row of the list view.
    GameRecord* selected = nullptr;

    // Scan state.
    int files = 0, found = 0, added = 0;
    ScanSummary lastScan;
    struct Scan {
        std::atomic<bool> cancel{false};
        bool busy = false;
        int countdown = 5;
        std::unique_ptr<dfm::Form> form;
        QPointer<QDialog> dialog;
        QPointer<QLabel> filesLabel, foundLabel, addedLabel, folderLabel;
        QPointer<QAbstractButton> button;
        QPointer<QTimer> timer;
        // When the counts were last shown, and the folder of the last game file.
        QElapsedTimer shown;
        bool showPending = false;
        QString folder;
    };
    Scan* scanning = nullptr;

    QWidget* dialogParent() const;
    void box(ManagerDialogs::Icon icon, const QString& title, const QString& text);
    void notifyListChanged();

    // Folders and the store.
    void loadFolderSettings();
    QString storePath() const { return gamemgr::storeFolder(mainFolder); }
    QString listFile() const { return storePath() + QLatin1String(kListFileName); }
    QString olderListPath() const;
    void loadList();
    void saveList();
    void clearRecords();
    GameRecord* addRecord(const QStringList& strings);
    GameRecord* findRecord(const QString& path) const;
    void removeRecord(GameRecord* record);
    void rebuildTechFilter();
    void refreshTagList();
    // Fills the view (the library's window) and, when asked, the random pool with the runners
    // without a WIP mark that are no slaves.
    void fillList(bool refillPool);
    void refreshCurrentGame();
    QString excludedGamePath() const;
    GameRecord* readGameFile(const QString& gamePath, bool returnUpdated, bool updateExisting);
    bool applyLiveGame(GameRecord* record, const LiveGame& live);

    // The scan.
    void startScan();
    void scan(const QString& folder);
    void onScannedFile(const ScannedFile& file);
    void onScanFinished();
    void showScanCounts();

    // Main folder and import.
    bool chooseMainFolder();
    int importList(const QString& file);
    bool importCommand(const QString& path);

    // Game commands on the selected record.
    void playSelected();
    void runInNewInstance();
    void removeSelected();
    void removeAndHide();
    void rescanEntry();
};

// Scan worker: the recursive walk of one folder, posting every file to impl. Folders named
// "RAMBackup" are skipped, links to folders are not followed.
void scanFolder(const QString& folder, const QString& excluded, const std::atomic<bool>& cancel,
                Manager::Impl* impl, const std::function<void()>& step);

// Rewrites a game file line by line: lines whose key keep refuses are dropped, newLine (when not
// empty) goes after the "Played" line or at the end; line ends and a missing final line end are
// kept. False, with the reason in problem, when the file could not be read or replaced; the old
// file then stays whole.
bool rewriteGameFile(const QString& path, const std::function<bool(const QByteArray& key)>& keep,
                     const QByteArray& newLine, QString* problem = nullptr);
// The rewrite's result for given bytes.
QByteArray rewrittenGameBytes(const QByteArray& data, const std::function<bool(const QByteArray& key)>& keep,
                              const QByteArray& newLine);

} // namespace gamemgr
