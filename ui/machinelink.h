#pragma once
// The machine link of this program instance: the launch options it was started with and the
// callbacks the program hands it. Linked play between program instances is not part of this
// version, so a link leads and follows no machine; what a linked start asks of it is kept so
// that the program's start-up and quit steps run as they will with the link. Owned by main.
#include "ui/commandline.h"

#include <QPoint>
#include <QString>

#include <functional>

class MachineLink {
public:
    // serverName: the server a following instance connects to; null or empty for none.
    explicit MachineLink(const char* serverName = nullptr);

    // The launch options of this instance (kept as a copy) and the closing of the main window,
    // which the link calls when its leader goes.
    void setInstance(const InstanceOptions& options, std::function<void()> closeWindow);
    const InstanceOptions& instance() const { return options_; }
    const QString& serverName() const { return serverName_; }
    std::function<void()> closeWindow;
    // Reloads the running game (after a linked set was restored elsewhere).
    std::function<void()> reload;

    // After every game load: a leader would start its followers here, a follower connect.
    void gameLoaded(QPoint linkedPosition, const QString& assetsFolder);
    // Machines led (listed or connected); none without linked play.
    int machineCount() const { return 0; }
    // Saves the parts of a linked set a top box leads; false when there is none to save.
    bool saveLinkedSet();
    // The leader's process id of a follower's server name "vorn-link-<pid>-<n>"; 0 otherwise.
    static int topPidFromName(const QString& serverName);

    int gameLoads() const { return gameLoads_; }

    // The link clock's lock step: n cycles of the linked machines in 1 ms slices. With no linked
    // machine connected in this build, only this instance's machine runs, through runMachine
    // (left empty while another thread runs it).
    void runLockStep(int cycles);
    std::function<void(int cycles)> runMachine;
    // One line on the link's state for the link log.
    QString statusText() const;

private:
    QString serverName_;
    InstanceOptions options_;
    int gameLoads_ = 0;
    bool toldUnavailable_ = false;
};
