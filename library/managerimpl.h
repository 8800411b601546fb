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

#include <QIcon>
#include <QImage>
#include <QStyledItemDelegate>
#include <QUrl>

class QDialog;
class QLabel;
class QAbstractButton;
class QCheckBox;
class QMouseEvent;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class QAction;
class QPainter;

namespace dfm {
class Form;
struct Event;
} // namespace dfm

namespace gamemgr {

// One file the scan's worker visited, posted to the GUI thread.
struct ScannedFile {
    QString path;
    QString folder;
    bool gameFile = false;
    bool read = false;
    GameFileSummary summary;
};

// The money format of the status bar: the currency symbol, the thousands separator and the
// positive and negative currency patterns (0..3 and 0..15, as the user's locale numbers them).
struct MoneyFormat {
    QString symbol = QStringLiteral("\u00a3");
    QString separator = QStringLiteral(",");
    int positive = 0;
    int negative = 1;
};
// The user's locale's money format, the defaults above where it gives none.
MoneyFormat systemMoneyFormat();
// Whole currency units in the format; the smallest 64-bit value included.
QString formatMoney(qint64 amount, const MoneyFormat& format);
// The user's locale's text order: -1, 0 or 1; a comparison that cannot be made is a tie.
int compareText(const QString& a, const QString& b);

// Columns of the list view.
inline constexpr int kListColumns = 15;
// The details panel is never higher than this.
inline constexpr int kDetailsMaxHeight = 118;

class Manager::Impl : public QObject {
public:
    class Delegate;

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

    // The window and its controls (none when the form text yields no window).
    QPointer<QWidget> window;
    std::unique_ptr<dfm::Form> form, filterForm;
    QPointer<QTreeWidget> list;
    QPointer<QWidget> statusBar, gamePreview, panel1, panel2, panel5, formWidget;
    QPointer<QTabWidget> managerTab;
    QPointer<QLabel> cabinet, flyer;
    QPointer<QTimer> pictureTimer;
    QPointer<QAbstractButton> frozen;
    QList<QPointer<QCheckBox>> techBoxes;
    bool techGuard = false;
    QStringList tagWords;
    MoneyFormat money = systemMoneyFormat();

    // Counters of the listed games.
    int listedCount = 0, nonRunnerCount = 0, wipCount = 0;
    qint64 totalIn = 0, totalOut = 0;

    // Sort state: the sorted column, its direction (+1 or -1), the column showing the arrow and
    // per column its number + 1 with the sign of the direction it was last sorted in.
    int sortedColumn = 0, sortDirection = 1, iconColumn = 0;
    QList<int> sortEntries;
    bool useFileNames = false;
    QTreeWidgetItem* lastFound = nullptr;
    QImage previewPicture;
    bool geometryRestored = false;
    // The key event the window's key handler last acted on and where it first arrived.
    const QEvent* formKeyEvent = nullptr;
    QPointer<QWidget> formKeyAt;
    // The splitter being dragged, where it was pressed (global) and the panel's extent then.
    QObject* dragging = nullptr;
    QPoint dragPress;
    int dragExtent = 0;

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
    // Applies the filter to every record: rows made and removed, the sums and counts kept, and
    // when asked the random pool refilled with the listed runners that are no slaves.
    void fillList(bool refillPool);
    void refreshCurrentGame();
    // The host's current game brought up to date from the running machine and its row made the
    // current one; its record, or none.
    GameRecord* showLiveCurrentGame();
    // The selected game went: the slideshow stops, the preview and the notes are emptied.
    void clearPicturePanel();

    // The window.
    void buildWindow();
    void setupSplitters();
    void setupPreview();
    void bindHandlers();
    void restoreGeometry();
    void onShow();
    void resetWindow();
    void exitManager();
    void placePreview(bool square = false);
    void paintImage(QWidget* widget, const QImage& picture, bool smooth, bool stretch);
    bool dragSplitter(QObject* splitter, QEvent* event);
    void showGameDetails(QTreeWidgetItem* row);
    void listKeyDown(const dfm::Event& e);
    void formKeyDown(const dfm::Event& e);
    void toggleFileNames();
    void saveWindowSettings();
    QWidget* widgetNamed(const QString& name) const;
    QLabel* labelNamed(const QString& name) const;
    QAction* actionNamed(const QString& name) const;

    // The list view.
    void setupList();
    void updateNameColumnTitle();
    void applyColumnOrder(QList<int> order);
    void resetColumns();
    void setSortIcon(int column, int kind);
    void sortByColumn(int column);
    void sortRows();
    int compareRows(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) const;
    QTreeWidgetItem* addListRow(GameRecord* record);
    void removeListRow(GameRecord* record);
    void clearStore();
    GameRecord* entryOfRow(const QTreeWidgetItem* row) const;
    QTreeWidgetItem* selectedRow() const;
    GameRecord* currentGameEntry() const;
    void selectCurrentGame();
    void fillDefaultRows();
    QString displayName(const GameRecord& record) const;
    // A listed record's columns 1 to 14 from its texts.
    void refreshRowTexts(GameRecord* record);

    // The filter window.
    void buildFilterForm();
    void scheduleRefresh();
    void applyFilterTags();
    void onFilterBoxClicked(QObject* box);
    void resetFilters();
    void setAllTechs(bool ticked);
    void onTechBoxClicked(QCheckBox* box);
    bool filterBoxChecked(const QString& name) const;

    // Painting.
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, int row, int column) const;
    // One panel of the status bar as painted: caption, value, the value's colour, its rectangle
    // and where the panel ends.
    struct StatusPanel {
        QString caption, value;
        QColor colour;
        QRect rect;
        int right = 0;
    };
    QList<StatusPanel> statusPanels(int barWidth, int barHeight) const;
    void paintStatusBar(QWidget* bar);
    void updateStatusBar();
    QString excludedGamePath() const;
    GameRecord* readGameFile(const QString& gamePath, bool returnUpdated, bool updateExisting);
    bool applyLiveGame(GameRecord* record, const LiveGame& live);

    // The scan.
    void startScan();
    void scan(const QString& folder);
    void onScannedFile(const ScannedFile& file);
    void onScanFinished();
    void showScanCounts();
    // The scan window keeps Escape and, while busy, its close to itself.
    bool scanDialogEvent(QObject* watched, QEvent* event);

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
    void clearTags();
    void openSelectedFolder();
    void copySelectedFolder();

    // Notes, the RAM backup, the export, find and the additional folders.
    QString findText;
    void loadNotes(const QString& notesFile);
    void addNotes();
    void backupRam();
    void paintBackupBar(QLabel* bar, int done, int total);
    void exportForm();
    // False, with the reason told, when the chosen file could not be written.
    bool exportGameList(bool full, bool nonRunners, bool wips);
    QByteArray exportLine(const GameRecord& record) const;
    void findClick();
    void findNext(bool forward);
    // The first row from index from on in the direction whose name holds the find text becomes
    // the current and last found row; false when there is none.
    bool findFrom(int from, bool forward);
    void foldersForm();

    // The picture panel: the Game, Cabinet and Flyer sets of the selected game.
    struct PictureSet {
        QStringList files;
        QList<QImage> images;
        bool loaded = false;
        bool smooth = false;
    };
    PictureSet pictureSets[3];
    int picturePosition = -1;
    int currentSet() const;
    void loadPictures(const QString& base);
    void loadImages(int kind);
    void restartShow();
    void showNextPicture();
    void setShownPicture(const QImage& image);
    void pictureTick();
    void frozenClick();
    int slideShowInterval() const;
    int popupSet() const;
    void imageMenuPopup();
    void rotatePicture(const dfm::Event& e);
    void deleteImage();
    void openViewer(int kind);
    void showPictureCount();
    void markTab(const char* tab, bool marked);
};

class Manager::Impl::Delegate : public QStyledItemDelegate {
public:
    Delegate(Manager::Impl* impl, QObject* parent) : QStyledItemDelegate(parent), impl_(impl) {}
    ~Delegate() override = default;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Manager::Impl* impl_;
};

// The fields of a notes file, in file order: the object names of the details labels.
inline constexpr const char* kNotesFields[7] = {"Name",       "Manufacturer", "ReleaseDate", "MachineType",
                                                "Technology", "Stakes",       "Prizes"};
// Notes files are read up to this size.
inline constexpr qint64 kNotesLimit = 1 << 20;
// The notes file beside a game file: its path without the last extension, then ".db".
QString notesFilePath(const QString& gamePath);
// The seven facts and the comments of a notes file's bytes; missing fields are empty.
struct GameNotes {
    QStringList facts;
    QString comments;
};
GameNotes parseNotes(const QByteArray& bytes);
// The bytes of a notes file: the facts each ended by 0x00, the comments with CR LF line ends and
// two 0x00 bytes.
QByteArray notesBytes(const GameNotes& notes);
// One field of an export line: bare, or quoted with inner quotes doubled when it holds a comma,
// a quote, a CR or a LF.
QString exportField(const QString& text);
// The desktop's file manager shows path selected (the FileManager1 service on the session bus, or
// on the bus at busAddress when one is given); without that service openFolder gets the folder
// holding it. True when the file manager was asked.
bool showInFileManager(const QString& path, const QString& busAddress = QString(),
                       const std::function<void(const QUrl& folder)>& openFolder = {});
// The picture files of a game base path (without extension): base.jpg/.bmp/.png, then for 1 to
// 10 the first of base_n.jpg/.bmp/.png, basen.bmp/.png; names found ignoring letter case.
QStringList listPictureFiles(const QString& base);

// The mark of a tab with content: a green disc with a tick.
QIcon managerTabMark();

// Writes a line of the script steps to the standard error stream at once.
void writeScriptLine(const QByteArray& line);

// Writes bytes whole through a temporary file and a rename; false, with the reason, on failure.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* problem);

// Sets a panel's width (or height) and has its parent's layouter place the aligned children
// again; extents below 2 become 1. Answers the panel's parent.
QWidget* setPanelExtent(QWidget* panel, int extent, bool width);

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
