#pragma once
// gamemgr::Manager: the one object through which the program uses the game library. The main
// window lends it its callbacks and hands over the running game's statistics; the desktop shell
// reads the game list, the last scan and the folders and runs commands by name. One per process
// (instance), made on first use and kept to the end; tests make their own.
#include "library/gamerecord.h"
#include "library/managerhost.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace gamemgr {

// The result of the last full scan, as the scan window showed it when it closed.
struct ScanSummary {
    bool done = false;
    QString folder;
    int files = 0, found = 0, added = 0;
};

// The boxes and dialogs the manager opens, and the start of another instance of the program:
// each replaceable, so that tests see what would be shown and answer it.
struct ManagerDialogs {
    enum Icon { Information, Warning };
    std::function<void(QWidget* parent, Icon icon, const QString& title, const QString& text)> box;
    // The folder chosen, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)> chooseFolder;
    // The file chosen, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start, const QString& filter)>
        chooseFile;
    // The file to write, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start, const QString& filter)>
        chooseSaveFile;
    // A question with OK and Cancel; true for OK.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
    // Shows a file in the desktop's file manager (the folder opened where nothing can select it).
    std::function<void(const QString& path)> showFile;
    // Starts the program detached with an argument list (never a shell command); false when it
    // did not start.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>
        startDetached;
};

class Manager {
public:
    Manager();
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    static Manager& instance();
    static bool exists();

    ManagerHost host;
    // Called after every change of the record list or of record values.
    std::function<void()> listChanged;
    ManagerDialogs dialogs;
    // Called on the scan's worker before each entry it visits: tests hold a scan there.
    std::function<void()> scanStep;

    // The manager's own window; none until the library's window is built.
    QWidget* window() const;
    void show();
    void hide();
    bool isVisible() const;

    QList<GameListEntry> games() const;
    void addGame(const QString& path);
    bool hasGames(QWidget* parent);
    QString randomGame();
    void updateStats(const QString& path, int totalIn, int totalOut, int played);
    void updateFromLive(LiveGame& live);
    // The main folder holds an older list ("gamesZ20.0.db") that was not imported yet.
    bool busy() const;
    ScanSummary lastScan() const;
    QString storeFolder() const;
    QString mainFolder() const;
    bool hasOwnMainFolder() const;
    void saveList();
    bool takeChanged();
    bool changed() const;
    // Writes the window's place, its columns and its sort; nothing in a test run or without the window.
    void saveSettings();
    // The window's columns, size and panels back to their defaults.
    void resetLayout();
    void scanCurrentGameFolder();
    bool runCommand(const QString& path, const QString& command);

    // The record of a game (samePath), or none.
    const GameRecord* findRecord(const QString& path) const;
    // The random pool: the paths Random Game still draws from.
    QStringList randomPool() const;

    // One step of a scripted run: the command word (letter case counts) and its argument act on
    // the window, the filter window or the list view; answers and misses go to scriptOutput as
    // "[UITEST] gm:" lines. An unknown word is told and changes nothing.
    void uiTest(const QString& command, const QString& argument);
    // Where uiTest's lines go, each in the local 8-bit code page and ended by a line feed: the
    // standard error stream unless replaced.
    std::function<void(const QByteArray& line)> scriptOutput;

    class Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Settings of the manager: the setting's text trimmed as a decimal number, the default when it
// is absent, empty or no number; its text; a write that a test run does not make.
int settingInt(const char* key, int fallback);
QString settingText(const char* key, const QString& fallback);
void saveSetting(const char* key, const QString& value);
// Whether the manager may write files: outside test runs always; in a test run ("TAMB_UITEST",
// "TAMB_SHOT" or "TAMB_FORMSTEST" without "VORN_TEST_SAVES") only with "TAMB_MANAGER_FOLDER" set.
bool savesAllowed();
bool isTestRun();
// Moves window so that its frame's centre lies on over's frame's centre; nothing without over.
void centreOver(QWidget* window, QWidget* over);

} // namespace gamemgr
