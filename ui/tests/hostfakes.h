/*
 * Stands in for the window's neighbours with plain structs whose fields a test reads and writes
 * directly. The window calls them through the base interfaces: calls a test cares about are
 * counted or stored, the answers come from fields the test sets beforehand, and the remaining
 * overrides do nothing. A test therefore sets the answers, sends a key and compares the records.
 * The lists of records grow until the test clears them, so a test that checks several steps
 * empties them in between.
 */
#pragma once
// Fakes of the window's neighbours that are not in this build: the window link, the Game
// Manager, the desktop shell and the debugger windows. Each records what the window asked.
#include "ui/hosts.h"
#include "ui/neighbours.h"

#include <QMenuBar>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace hostfakes {

// One call to the link, in a shape shared by all the calls so that a whole sequence compares with
// ==. Numbers a call does not have stay 0: forwarding key 107 without modifiers gives {"key", 107,
// 0, 0}.
struct Sent {
    const char* what;
    int a, b, c;
    bool operator==(const Sent& o) const = default;
};

struct FakeLink : LinkPort {
    // Set by hand and not worked out from the role or the peers, so a test that makes the window a
    // leader or follower must also set this when the link has to be ready.
    bool isReady = false;
    bool top = false, empty = true;
    int leader = 4242;
    int peers = 0;
    bool hadPeers = false;
    bool updateGoes = true;
    std::vector<Sent> sent;
    QString updatePath;

    bool ready() const override { return isReady; }
    bool topBox() const override { return top; }
    bool tableEmpty() const override { return empty; }
    long long leaderProcess() const override { return leader; }
    void forwardKey(int key, int modifiers) override { sent.push_back({"key", key, modifiers, 0}); }
    void broadcast(int code, int value) override { sent.push_back({"broadcast", code, value, 0}); }
    // The process id takes the first number, which moves the code to b and the value to c, unlike
    // a broadcast, where the code is in a.
    void sendMessage(long long pid, int code, int value) override
    {
        sent.push_back({"message", static_cast<int>(pid), code, value});
    }
    void moveAll(int dx, int dy) override { sent.push_back({"move", dx, dy, 0}); }
    // Drops both roles but leaves isReady and peers as they were. The answer is hadPeers, which
    // the test chooses and which this call does not reset.
    bool unlinkAll() override
    {
        sent.push_back({"unlinkAll", 0, 0, 0});
        leading = following = false;
        return hadPeers;
    }
    int discover() override { return peers; }
    void linkAll(int code) override { sent.push_back({"linkAll", code, 0, 0}); }
    // The path does not fit the record's numbers, so the latest one is kept in updatePath. The
    // call is recorded even when updateGoes makes it report failure.
    bool sendGameStats(const QString& path, int in, int out, int played) override
    {
        updatePath = path;
        sent.push_back({"update", in, out, played});
        return updateGoes;
    }
    // Compares the text of the names, so the argument need not be the same literal as the recorded
    // one.
    int count(const char* what) const
    {
        int n = 0;
        for (const Sent& s : sent)
            n += QLatin1String(s.what) == QLatin1String(what);
        return n;
    }
};

struct FakeManager : GameManagerSlot {
    gamemgr::ManagerHost host;
    std::vector<gamemgr::LiveGame> updates;
    bool changedMark = false;
    int saves = 0, scans = 0;
    bool older = false;
    QString folder;
    QList<QStringList> list;
    std::function<void()> listChanged;

    void setHost(gamemgr::ManagerHost h) override { host = std::move(h); }
    void updateLiveGame(const gamemgr::LiveGame& live) override
    {
        // A read-only game leaves neither an update nor the changed mark, so a later saveIfChanged
        // has nothing to save because of it.
        if (live.readOnly)
            return;
        updates.push_back(live);
        changedMark = true;
    }
    bool changed() const override { return changedMark; }
    // Reads and clears the mark in one step. saveIfChanged uses the same mark, so after this call
    // it saves nothing until another update arrives.
    bool takeChanged() override { return std::exchange(changedMark, false); }
    void saveIfChanged() override
    {
        if (std::exchange(changedMark, false))
            ++saves;
    }
    bool hasOlderList() const override { return older; }
    QString mainFolder() const override { return folder; }
    bool hasMainFolder() const override { return !folder.isEmpty(); }
    QList<QStringList> games() const override { return list; }
    void setListChanged(std::function<void()> changed) override { listChanged = std::move(changed); }
    void scanGameFolder() override { ++scans; }
    std::vector<std::pair<QString, QString>> commands;
    bool commandResult = true;
    bool runCommand(const QString& value, const QString& command) override
    {
        // Stored as command first and value second, the reverse of the parameter order.
        commands.emplace_back(command, value);
        return commandResult;
    }
    QStringList uiTests;
    void uiTest(const QString& command, const QString& text) override { uiTests << command + '|' + text; }
};

struct FakeShell : DesktopShell {
    ShellHooks shellHooks;
    QWidget holder;
    // Declared after holder so that it is destroyed first and leaves its parent's child list;
    // otherwise holder would try to delete a member that was never allocated on its own.
    QPushButton coin{&holder};
    bool bezel = false;
    bool controls = true;
    QList<ShellGame> games;
    QStringList info;
    int focused = 0;

    // The new parent owns the bar from here on, so the bar is deleted together with this fake.
    void takeMenuBar(QMenuBar* bar) override { bar->setParent(&holder); }
    void placeCabinet(Cabinet*) override {}
    void setKeyState(const QString&, bool, bool) override {}
    void setNoteInput(bool, bool) override {}
    void setBezelActive(bool on) override { bezel = on; }
    bool libraryShowing() const override { return false; }
    void setMeters(const QString&, const QString&, const QString&, const QString&, bool,
                   const QString&) override
    {
    }
    void refresh() override {}
    void focusSearch() override { ++focused; }
    ShellHooks* hooks() override { return &shellHooks; }
    void setGameInfo(const QString& title, const QString& system, const QString& gamePath,
                     const QString& romPath, const QString& layoutPath, const QString& played) override
    {
        info = {title, system, gamePath, romPath, layoutPath, played};
    }
    void setGames(const QList<ShellGame>& g) override { games = g; }
    QWidget* controlWidget(const QString& key) const override
    {
        // The method is const but hands out a changeable widget, hence the cast. Any key other
        // than "coin" gets null.
        return key == QLatin1String("coin") ? const_cast<QPushButton*>(&coin) : nullptr;
    }
    bool controlsVisible() const override { return controls; }
    void setControlsVisible(bool on) override { controls = on; }
};

struct FakeDebugForm : DebugFormSlot {
    int shown = 0, notified = 0, attached = 0, detached = 0;
    Host host;
    void show() override { ++shown; }
    void attach() override { ++attached; }
    void detach() override { ++detached; }
    void onNotify() override { ++notified; }
    QString test(const QString& command, const QString& text) override
    {
        return QStringLiteral("%1/%2").arg(command, text);
    }
};

struct FakeMachineDebugger : QWidget, MachineDebuggerSlot {
    // Qt::Window keeps it a separate top-level window even when it has a parent, which still owns
    // and deletes it.
    explicit FakeMachineDebugger(QWidget* parent) : QWidget(parent, Qt::Window) {}
    int refreshed = 0, stepped = 0, filled = 0;
    QStringList commands;
    QWidget* widget() override { return this; }
    void refresh() override { ++refreshed; }
    // Uses up one of the inherited stepsLeft per tick, so the caller sees its count run down.
    // There is no stop at zero here.
    void stepTick() override
    {
        ++stepped;
        --stepsLeft;
    }
    void fillCpuList() override { ++filled; }
    QString test(const QString& command) override
    {
        commands << command;
        return QStringLiteral("answer ") + command;
    }
};

} // namespace hostfakes
