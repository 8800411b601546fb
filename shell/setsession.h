#pragma once
// An in-process linked set as the shells own it: the engine's set with its audio pump, the pump
// source of each machine and the view each slave is shown in, plus the two windows a set's
// machines are shown in (a top-level window per slave, or one page for the whole set) and the
// placement rules behind them. GUI thread only; the machines run on their own workers.
#include "machine/host/inprocessset.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Cabinet;
class MachineContext;
class MachineWorker;
class QCloseEvent;
class QResizeEvent;
class SetAudioPump;

// A slave machine's top-level window: its own Cabinet, laid out alone.
class StationWindow : public QWidget {
public:
    StationWindow(MachineContext* context, MachineWorker* worker, const std::string& gamePath,
                  const std::string& layoutPath);
    ~StationWindow() override;

    std::function<void()> onClose;
    Cabinet* cabinet = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The touch shell's page of a set: the top box above a row of the other machines.
class SetView : public QWidget {
public:
    SetView();
    ~SetView() override;

    void layoutMachines();

    Cabinet* top = nullptr;
    std::vector<Cabinet*> bank;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

struct StationView {
    Cabinet* cabinet = nullptr;     // none when the machine did not load
    QPointer<StationWindow> window; // none for a bank
    QRect rect;                     // where the machine stands, in the set's coordinates
};

class SetSession : public InProcessSet {
public:
    SetSession();
    // The machines stop before the pump they feed goes; then views, sources, pump, set.
    ~SetSession();

    InProcessSetOptions options;
    std::unique_ptr<SetAudioPump> pump;
    std::vector<int> audioSources;
    std::vector<StationView> views;

    // The options every shell starts from: 500 ms apart, the local time, saves on.
    static InProcessSetOptions initialOptions();
    // Before a machine's game loads: it powers down and writes its settings when its game closes
    // only when saves are allowed, and its sound goes to a source of its own on the pump.
    void attachMachine(MachineContext& m, bool saves);
    // Stops every machine, then the pump that reads what they pushed. With keep the set is saved
    // first and each machine that stopped writes its game's settings.
    void stopMachines(bool keep);
};

// Whether the file can run as an in-process set; the checker's refusal is written as
// "[set] <reason>" and stored in error.
bool inProcessSetUsable(const std::string& setFile, std::string* error);

// Loads the set from setFile with its options, the one step both shells open a set with. Empty
// when it loaded: the caller goes on to place and run it. Otherwise the caller's answer: a load
// that fails is told as "[set] <reason>" and closed (false); a saved state a machine did not
// share closes the set and reopens it with boot (reopen's answer). retries counts those
// reopenings for the options of the next opening and is 0 again when this returns. close
// destroys the set, so nothing of it is touched after close.
std::optional<bool> loadSetOrReopen(SetSession& set, const std::string& setFile, int& retries,
                                    const std::function<void()>& close, const std::function<bool()>& reopen);

// ---- placement rules, shared by the windows and their tests

// The size a slave stands at: the Instance line's when both sides are above 0, else the
// cabinet's natural size.
QSize stationSize(const ScreenPlacement& placement, QSize natural);
// The same for a station window, which never opens smaller than 1 x 1: 640 x 480 then.
QSize stationWindowSize(const ScreenPlacement& placement, QSize natural);
// The top box's rectangle among banks: the game's "Position" width and height at the game's
// position when both are above 0; else centred above the banks; else at the game's position in
// its natural size.
QRect topBoxRect(const std::string& positionSetting, QPoint gamePosition, const QRect& banks, QSize natural);
// The page's rectangles: the top box (invalid without one) and the banks from left to right.
struct SetViewRects {
    QRect top;
    std::vector<QRect> bank;
};
SetViewRects setViewRects(QSize view, std::optional<QSize> topNatural,
                          const std::vector<QSize>& bankNaturals);
// The order the bank shows its machines in: by link position, equal positions in station order.
std::vector<int> bankOrder(const std::vector<int>& stations, const std::vector<int>& positions);

// ---- diagnostics

// One status line of a running machine's set log.
struct SetStatusLine {
    double seconds = 0;
    std::string alpha; // 16 characters
    std::string leds;  // 32 hexadecimal digits
    int moneyIn = 0, moneyOut = 0;
    bool tickets = false;
    unsigned ticketsOut = 0;
    double travel = 0;
    unsigned long long soundPushed = 0, soundTaken = 0;
    bool topBox = false;
    unsigned long long sent = 0, received = 0;
    std::string linkText;
};
std::string formatSetStatus(const SetStatusLine& s);
// The alpha display's character for a 6-bit code.
char alphaDisplayChar(int code);

// Starts the set log VORN_SET_LOG names: one file per machine with its heading, and a status line
// every second while the machine runs, until isCurrent says the set is gone.
void startSetLog(QObject* owner, SetSession* set, std::function<bool(SetSession*)> isCurrent);
