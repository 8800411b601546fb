#pragma once
// The window's neighbours that are not part of this build yet (the in-process set, the Game
// Manager, the layout designer, the cabinet hardware, the desktop shell ...), reached through one
// record of replaceable slots. Every slot is empty by default and an empty slot does nothing, so
// the window works on its own; the neighbour that lands fills its slot. Owned by value by the
// window.
#include <QString>

#include <functional>
#include <string>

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
};

struct WindowNeighbours {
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
    // Message boxes: tests replace them; the default shows a plain-text box.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warningBox;
};

// The text of a tool that this version does not have, shown in the status bar.
QString notAvailableText(const QString& tool);
inline constexpr int kNotAvailableMs = 6000;
