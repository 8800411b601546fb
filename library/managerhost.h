#pragma once
// The records the host (the main window) lends the Game Manager: the running game as it
// describes it, and the callbacks the manager calls back through. Owned by whoever fills them.
#include <QString>

#include <functional>

namespace gamemgr {

// The running game as the window describes it to the Game Manager.
struct LiveGame {
    QString path;
    QString layoutName;
    QString title;
    QString version;
    int rating = -1;
    int lastMeter = 0;
    int totalIn = 0;
    int totalOut = 0;
    int linkType = 0;
    bool wip = false;
    bool dx = false;
    bool loTech = false;
    bool readOnly = false;
};

// The nine callbacks the window lends the Game Manager, in the manager's order. An empty one is
// never called; where an answer is needed it counts as "no" or an empty text.
struct ManagerHost {
    std::function<QString()> currentGame;
    std::function<bool()> hiddenFromManager;
    std::function<bool(LiveGame&)> fillLiveGame;
    std::function<void(const QString& path)> play;
    std::function<void()> back;
    std::function<void()> randomGame;
    std::function<void(int vtp)> setVtp;
    std::function<void()> hideThisGame;
    std::function<void(const QString& path)> forget;
};

} // namespace gamemgr
