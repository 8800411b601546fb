#pragma once
// The window's neighbours that are not part of this build yet (the in-process set, the Game
// Manager, the layout designer, the cabinet hardware, the desktop shell ...), reached through one
// record of replaceable slots. Every slot is empty by default and an empty slot does nothing, so
// the window works on its own; the neighbour that lands fills its slot. Owned by value by the
// window.
#include "ui/hosts.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class MainWindow;
class QMenuBar;
class QWidget;
class Cabinet;

// What the window asks of the desktop shell; the shell library sits above this one and
// implements it. Not owned by the window.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual void takeMenuBar(QMenuBar* bar) = 0;
    virtual void placeCabinet(Cabinet* cabinet) = 0;
    virtual void setKeyState(const QString& key, bool enabled, bool checked) = 0;
    virtual void setNoteInput(bool on, bool accepted) = 0;
    virtual void setBezelActive(bool on) = 0;
    virtual bool libraryShowing() const = 0;
    virtual void setMeters(const QString& in, const QString& out, const QString& percent,
                           const QString& drift, bool profitShown, const QString& vtp) = 0;
    virtual void refresh() = 0;
    // Puts the keyboard focus in the library's search field and selects its text.
    virtual void focusSearch() {}
    // The game file of the library's current game; empty when none.
    virtual QString currentLibraryGame() const { return {}; }
    // The hooks the window fills once; null for a shell that takes none.
    virtual ShellHooks* hooks() { return nullptr; }
    virtual void setGameInfo(const QString& title, const QString& system, const QString& gamePath,
                             const QString& romPath, const QString& layoutPath, const QString& played)
    {
        (void)title, (void)system, (void)gamePath, (void)romPath, (void)layoutPath, (void)played;
    }
    virtual void setGames(const QList<ShellGame>& games) { (void)games; }
    // A control by its key ("coin", "focus", ...); null when the shell has none.
    virtual QWidget* controlWidget(const QString& key) const
    {
        (void)key;
        return nullptr;
    }
    // The machine-controls column.
    virtual bool controlsVisible() const { return false; }
    virtual void setControlsVisible(bool on) { (void)on; }
    // The shell's own widget, which becomes the window's central widget; null for a shell that
    // has none.
    virtual QWidget* widget() { return nullptr; }
    // Shown for the normal screen modes, hidden while the machine is shown alone.
    virtual void setChromeVisible(bool shown) { (void)shown; }
    // The way back from a machine-alone mode, centred near the bottom of the anchor.
    virtual void showHint(const QRect& anchor, const QString& key, const QString& text)
    {
        (void)anchor, (void)key, (void)text;
    }
    // The loading plate with the game's name; empty takes it away.
    virtual void setLoading(const QString& text) { (void)text; }
    // Where the machine's canvas and its view sit when one machine of several is shown.
    virtual void setMachineRects(const QRect& canvas, const QRect& view, bool fitted)
    {
        (void)canvas, (void)view, (void)fitted;
    }
    // Where a rectangle of the canvas lands on the screen.
    virtual QRect screenRectFor(const QRect& r) const { return r; }
};

// The cabinet commands of the Extras menu that belong to the Cabinet's cabinet profiles, cabinet
// look and layout records. Each is optional: an empty one leaves its item without effect (or
// disabled, where the item's state needs it).
struct CabinetExtras {
    struct Profile {
        QString id, label;
    };
    // The cabinet profiles on disk, in list order.
    std::function<std::vector<Profile>()> profiles;
    // The layout is in the system's own format, names a profile and the fit is not empty.
    std::function<bool()> viewAvailable;
    std::function<QString()> currentProfile;
    std::function<bool(const QString& id, QString& error)> setProfile;
    // Opens the cabinet maker, with the photo when one is named; the callback gets the id of a
    // saved cabinet.
    std::function<void(QWidget* parent, std::function<void(const QString& id)> saved, const QString& photo)>
        openMaker;
    // The folder of the cabinet profiles; the user data folder's "cabinets" when not set.
    std::function<QString()> cabinetsFolder;
    std::function<void()> resetLook;
    // The fitted cabinet and its paint colour (invalid = as photographed).
    std::function<bool()> hasFittedCabinet;
    std::function<QColor()> paint;
    std::function<void(const QColor&)> setPaint;
    // Paints and stores the colour in the layout package; false with the reason when not stored.
    std::function<bool(const QColor&, QString* error)> setColour;
    // The Cabinet's cabinet-view flag, and the process-wide display look (true = displays without
    // their cabinet look).
    std::function<void(bool)> setCabinetView;
    std::function<void(bool)> setPlainDisplayLook;
    // Background of the layout: a picture file (canvas resized to it), the colour 0xRRGGBB.
    std::function<bool(const QString& path)> setBackgroundImage;
    std::function<quint32()> backgroundColour;
    std::function<void(quint32 rgb)> setBackgroundColour;
    // The simple component properties dialog.
    std::function<void()> editProperties;
};

struct WindowNeighbours {
    // The desktop shell the window wears, asked once while the window is built; the window owns
    // the shell's widget. Empty, or null from it: the classic window.
    std::function<DesktopShell*(MainWindow&)> makeShell;
    // In-process linked sets.
    std::function<bool(const std::string& path)> inProcessSetUsable;
    std::function<bool(MainWindow&, const std::string& path, bool restore)> openInProcessSet;
    std::function<void(MainWindow&, bool save)> closeInProcessSet;
    // Game file commands: 1 goes on, 2 cancels; empty, the window asks its own questions.
    std::function<int(MainWindow&, bool askExit)> confirmLeaveGame;
    std::function<void(MainWindow&)> managerHost;
    std::function<void(MainWindow&)> saveWindowSettings;
    // The technician panel of a platform added to an empty layout; its description or empty.
    std::function<std::string(Cabinet&, const std::string& system)> addTechPanel;
    // Diagnostics window lines (category, text).
    std::function<void(int, const std::string&)> dataWindowLog;
    // The cabinet hardware's meter display: out, in, drift, percent.
    std::function<void(int, int, double, double)> hardwareMeters;
    // The game configuration form's door-dependent controls and meter fields.
    std::function<void(bool doorOpen)> configDoorControls;
    std::function<void(int in, int out)> configMeters;
    // Tool windows opened from the menus.
    std::function<void(MainWindow&)> showGameManager, showDebugger, showConfiguration, showLayoutDesigner;
    // Tools of the Extras menu: the I/O monitor, the layout designer panel, the port settings
    // dialog (true when the machine must restart) and the transcribing layout save.
    std::function<void(MainWindow&)> openIoMonitor, openPlacement, saveLayoutAsDat;
    std::function<bool(MainWindow&)> portSettings;
    CabinetExtras cabinetExtras;
    // The library view's Game Manager hidden again when the window comes back from it.
    std::function<void(MainWindow&)> hideGameManager;
    // The developer self-tests started from the environment: the forms self-test and the UI test
    // script player, each with the switch's text.
    std::function<void(MainWindow&, const QString&argument)> formsTest, uiTestScript;
    // The library's missing game pictures, made without asking first when ask is false.
    std::function<void(MainWindow&, bool ask)> makeMissingPictures;
    // The Game Manager at quit: hand it the running game, then save its settings.
    std::function<void(MainWindow&)> updateManagerGame;
    // Message boxes: tests replace them; the default shows a plain-text box.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warningBox;
    // Critical boxes; unset, Qt's own box is shown.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> criticalBox;
};

// The text of a tool that this version does not have, shown in the status bar.
QString notAvailableText(const QString& tool);
inline constexpr int kNotAvailableMs = 6000;
