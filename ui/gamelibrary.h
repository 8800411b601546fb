#pragma once
// The game library behind the main window: the window's Game Manager slot over gamemgr::Manager,
// and the start-up step that puts it into the window's hosts with the library's answers for the
// picture run and linked play.
#include "ui/hosts.h"

namespace gamemgr {
class Manager;
}

// The window's Game Manager over the library's manager (not owned).
class LibraryManagerSlot final : public GameManagerSlot {
public:
    explicit LibraryManagerSlot(gamemgr::Manager& manager) : manager_(manager) {}
    gamemgr::Manager& manager() const { return manager_; }

    void setHost(gamemgr::ManagerHost host) override;
    void resetLayout() override;
    void saveSettings() override;
    void updateLiveGame(const gamemgr::LiveGame& live) override;
    bool changed() const override;
    bool takeChanged() override;
    void saveIfChanged() override;
    bool hasOlderList() const override;
    QString mainFolder() const override;
    bool hasMainFolder() const override;
    QList<QStringList> games() const override;
    void setListChanged(std::function<void()> changed) override;
    bool runCommand(const QString& value, const QString& command) override;
    // The last full scan: a map of "done", "folder", "files", "found" and "added".
    QVariant lastScanResult() const override;
    void scanGameFolder() override;
    QString listLocation() const override;
    void addGame(const QString& path) override;
    QWidget* window() const override;
    // The manager's random pool: each listed runner once, then the pool fills again.
    bool hasGames(QWidget* parent) override;
    QString randomGame() override;
    // The script player's manager step, answered by the manager in its own lines.
    void uiTest(const QString& command, const QString& text) override;

private:
    gamemgr::Manager& manager_;
};

// Puts the slot into the window's hosts (both the made and the make-on-use slot), fills the
// picture run's game list and linked play's library answers, lets the Game Manager menu item and
// the library view show the manager's window, lends the manager the window's callbacks and adds
// the game the window has loaded already. The slot must outlive the window.
void installGameLibrary(MainWindow& window, LibraryManagerSlot& slot);
// The program's own slot over the process's manager, made on first use and kept to the end.
LibraryManagerSlot& programLibrary();
