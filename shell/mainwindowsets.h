#pragma once
// The main window's in-process linked set: opens a set file with the top box in the window's own
// cabinet and every other machine in a station window (classic window) or as a bank over the
// desktop shell's bezel, arranges the banks, closes the set, and runs the set's diagnostics (the
// input script, the timed shots, the bank log). One per window, a child object of it, made when
// the window first opens a set. GUI thread only.
#include "shell/setsession.h"

#include <QObject>
#include <QRect>

#include <memory>
#include <string>

class MainWindow;
struct WindowNeighbours;

class MainWindowSets : public QObject {
public:
    explicit MainWindowSets(MainWindow& window);
    ~MainWindowSets() override;

    // The window's set host, made on first use; find gives none until then.
    static MainWindowSets& of(MainWindow& window);
    static MainWindowSets* find(MainWindow& window);

    bool openInProcessSet(const std::string& setFile, bool boot);
    // discard: the set is thrown away without its save as one (a failed or restarted opening).
    void closeInProcessSet(bool discard);
    void arrangeBanks();
    void logBanks(const char* event);

    void startSetInput();
    void startSetShots();
    void takeSetShot(const QString& base, const QString& suffix, bool last);

    SetSession* session() const { return set.get(); }
    bool isOpen() const { return set != nullptr; }
    bool isCurrent(const SetSession* s) const { return s && s == set.get(); }

    // The top box's rectangle among the banks, in the set's coordinates; empty without banks.
    QRect setTopRect;
    // What the last shot calls in place of QCoreApplication::quit; tests replace it.
    std::function<void()> quitHook;

private:
    bool loadStationHook(int index, MachineContext& context, MachineWorker& worker, const std::string& path);
    void placeStations();
    void placeTopBox();
    QRect banksWhole() const;
    Cabinet* machineView(int m) const;
    void runScriptItem(const QString& item);

    MainWindow& w;
    std::unique_ptr<SetSession> set;
    // Reopenings of one opening whose saved state a machine did not share.
    int resumeRetries = 0;
};

// Puts the sets into the window's slots: the decision, the opening and the closing.
void installInProcessSets(WindowNeighbours& neighbours);
