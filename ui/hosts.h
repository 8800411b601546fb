#pragma once
// The records the window lends to, and the slots through which it reaches, the neighbours that
// sit above it or are built later: the Game Manager, the update check, the debugger windows, the
// window link between program instances and the desktop shell's hooks. Each neighbour implements
// its slot; tests put fakes in. Nothing here is owned by the window unless said so.
#include "editors/bmp32.h"
#include "library/managerhost.h"
#include "online/updatecheck.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class MainWindow;
class QMenu;
class QWidget;

// What the window asks of the Game Manager.
class GameManagerSlot {
public:
    virtual ~GameManagerSlot() = default;
    virtual void setHost(gamemgr::ManagerHost host) = 0;
    // Updates the entry of the game's path and marks the list changed; nothing when read-only.
    virtual void updateLiveGame(const gamemgr::LiveGame& live) = 0;
    // The changed mark; takeChanged answers it and clears it.
    virtual bool changed() const = 0;
    virtual bool takeChanged() = 0;
    virtual void saveIfChanged() = 0;
    // Puts the library window's position and its list columns back to their defaults.
    virtual void resetLayout() {}
    // Keeps the library window's place, columns and sort for the next run.
    virtual void saveSettings() {}
    // An older list file was found in the main game folder.
    virtual bool hasOlderList() const { return false; }
    // The main game folder (native separators); set at all, and set to another folder than the
    // user data folder.
    virtual QString mainFolder() const { return {}; }
    virtual bool hasMainFolder() const { return false; }
    // The game list: thirteen strings per game.
    virtual QList<QStringList> games() const { return {}; }
    // Called after every change of the list.
    virtual void setListChanged(std::function<void()> changed) { (void)changed; }
    virtual bool runCommand(const QString& value, const QString& command)
    {
        (void)value;
        (void)command;
        return false;
    }
    virtual QVariant lastScanResult() const { return {}; }
    // Scans the running game's folder into the list.
    virtual void scanGameFolder() {}
    // Where the list is kept, and whether the manager offers a list of game folders.
    virtual QString listLocation() const { return {}; }
    virtual bool offersFolderList() const { return false; }
    // A UI test step for the manager; it writes its own "[UITEST] gm:" lines.
    virtual void uiTest(const QString& command, const QString& text)
    {
        (void)command;
        (void)text;
    }
    // Adds a loaded game that the list does not hold yet (when the manager's settings ask for it).
    virtual void addGame(const QString& path) { (void)path; }
    // The manager's own window, the parent of boxes while the library view stands in for the main
    // window; null when it has none.
    virtual QWidget* window() const { return nullptr; }
    // Whether the list holds a game. A manager that can refresh its list does so once when it is
    // empty; an empty list warns in a box over parent and answers false.
    virtual bool hasGames(QWidget* parent);
    // The game file of a game drawn uniformly from the list; empty for an empty list.
    virtual QString randomGame();

protected:
    // The "No Games Found!" box of hasGames; managers and tests may show it their own way.
    virtual void noGamesBox(QWidget* parent);
};

// The column of a game list entry that holds the game file path.
inline constexpr int kGameListPath = 12;

// The classic debugger form of one processor slot.
class DebugFormSlot {
public:
    // What the form asks of the window.
    struct Host {
        std::function<QString()> gameFolder;
        std::function<int()> loadCount;
    };
    virtual ~DebugFormSlot() = default;
    virtual void show() = 0;
    // A game was loaded: the form follows the slot's new processor (or shows it has none).
    virtual void attach() = 0;
    // The game was closed: the form lets go of the slot.
    virtual void detach() = 0;
    // A processor stopped or a step ended: refresh when open and watching.
    virtual void onNotify() = 0;
    // A UI test command and its text; the form's answer.
    virtual QString test(const QString& command, const QString& text)
    {
        (void)command;
        (void)text;
        return {};
    }
};

// The product's own debugger window; its widget is a child of the main window.
class MachineDebuggerSlot {
public:
    virtual ~MachineDebuggerSlot() = default;
    virtual QWidget* widget() = 0;
    virtual void refresh() = 0;
    // Starts the next pending single step.
    virtual void stepTick() = 0;
    // Opening: rebuilds the processor list and holds the main processor.
    virtual void fillCpuList() = 0;
    // A game was loaded: the visible window rebuilds its list without holding.
    virtual void rebuildCpuList() { fillCpuList(); }
    // A stop notice of slot (finalNotice: the last of the core's two for one stop). True when the
    // window acted on it itself; false leaves it to the main window, which uses the fields below.
    virtual bool stopNotice(int slot, bool finalNotice)
    {
        (void)slot;
        (void)finalNotice;
        return false;
    }
    // A text command ("cpu1" selects processor slot 1); its answer.
    virtual QString test(const QString& command)
    {
        (void)command;
        return {};
    }
    int currentSlot = 0;
    int stepsLeft = 0;
    // The "run to" breakpoint: its index in the execute list (-1 none) and its slot.
    int tempBreakpoint = -1;
    int tempBreakpointSlot = 0;
};

// What the keys, the Game Manager host, the shell and the volume window ask of the link between
// program instances. The window's own window link answers it; a test may put a stand-in in the
// window's slot.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    bool leading = false;
    bool following = false;
    // The number of followers a leading window waits for.
    int expected = 0;
    // A link is up.
    virtual bool linked() const { return leading || following; }
    // The link is ready for moves and messages.
    virtual bool ready() const { return linked(); }
    // This instance is the link's top box, and its table of linked windows is empty.
    virtual bool topBox() const { return false; }
    virtual bool tableEmpty() const { return true; }
    virtual long long leaderProcess() const { return 0; }
    virtual void forwardKey(int key, int modifiers) = 0;
    virtual void broadcast(int code, int value) = 0;
    virtual void sendMessage(long long pid, int code, int value) = 0;
    virtual void moveAll(int dx, int dy) = 0;
    // True when there were peers.
    virtual bool unlinkAll() = 0;
    virtual int discover() = 0;
    virtual void linkAll(int code) = 0;
    // The running game's totals to the peer that keeps the list; false when they did not go.
    virtual bool sendGameStats(const QString& path, int totalIn, int totalOut, int played) = 0;
};

// A library row handed to the shell: fifteen strings and two ints.
struct ShellGame {
    std::array<QString, 15> text;
    int first = 0, second = 0;
};

// The shell's hooks: what it cannot do itself, filled by the window.
struct ShellHooks {
    std::function<void(const QString& path)> onPlay;
    std::function<void()> onBorderless, onFullScreen, onCoin, onNotes, onConfig, onSound, onSettings;
    std::function<void()> onService, onRefill, onNoteIn;
    std::function<void(bool pressed)> onTestKey;
    std::function<QMenu*()> windowMenu;
    std::function<void(const QString& path)> onShowFile;
    std::function<bool(const QString& path, const QString& command)> onCommand;
    std::function<void()> onBezelChanged;
    std::function<void(const QString& key, bool pressed)> onMachineKey;
    std::function<void(bool pressed)> onKeyHints;
    std::function<bool()> canImportSettings;
    std::function<void()> onImportSettings, onMakePictures, onAbout;
    std::function<QVariant()> lastScan;
    std::function<QString()> mainFolder;
    std::function<void()> onReportProblem, onCheckUpdates;
};

// The window's slots for these neighbours. Empty slots do nothing.
// A picture handed to the graphic editor beside the one it edits, with the name it shows.
struct NamedPicture {
    QString name;
    devtool::Bmp32 picture;
};

// The graphic editor on a picture it edits in place: the second picture, whether the first may
// be changed, the caller's save-back (takes whether to keep, returns whether it did) and the
// notice that the editor closed.
using GraphicEditorOpener =
    std::function<void(MainWindow&, devtool::Bmp32& picture, const NamedPicture& second, bool editable,
                       std::function<bool(bool)> result, std::function<void()> closed)>;

struct WindowHosts {
    // The Game Manager when it has been made (asking does not make it), and made on first use.
    std::function<GameManagerSlot*()> gameManager;
    std::function<GameManagerSlot*()> gameManagerInstance;
    // The update feed's address (empty: no update check), the interactive check, and the count
    // of other running instances of the program.
    std::function<QString()> updateFeedUrl;
    std::function<void(QWidget* parent, const updatecheck::Host& host)> checkForUpdates;
    std::function<int()> otherInstances;
    // The debugger windows.
    std::function<std::unique_ptr<DebugFormSlot>(MainWindow&, int slot, DebugFormSlot::Host host)>
        makeDebugForm;
    std::function<MachineDebuggerSlot*(MainWindow&)> makeMachineDebugger;
    // A stand-in for the window's own window link (not owned); unset, the window link answers.
    LinkPort* linkPort = nullptr;
    // The cabinet hardware's opto hopper keys (virtual keys 219 and 221) and refill key; true
    // when taken.
    std::function<bool(int vk)> hopperKey, hopperKeyUp;
    std::function<void()> refillKeyUp;
    // Tools of other windows the keys open: the layout notes, the diagnostics window, the
    // autoplay (started or stopped) and the picture preview. Each does nothing when unset.
    std::function<void()> openNotes, showDataWindow, toggleAutoplay, showPreview;
    // A short notice over the window; unset, the status bar shows it.
    std::function<void(const QString& text)> toast;
    // The picture files of a game's base path; unset, the window's own list.
    std::function<QStringList(const QString& base)> pictureFiles;
    // The graphic editor; unset, the window's own layered editor.
    GraphicEditorOpener openGraphicEditor;
};

// The picture files of a game's base path (folder and base name, no suffix): the first of
// base.jpg, .bmp, .png, then for n = 1 to 10 the first of base_n.jpg, _n.bmp, _n.png, n.bmp, n.png.
QStringList gamePictureFiles(const QString& base);
