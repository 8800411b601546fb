#pragma once
// The classic debugger window of one debugger slot: run control, a code list that follows the
// program counter, the processor's register panels, the stack, cycle and update statistics, a
// memory panel with pattern search and write box, and watch windows. A second front end of the
// process-wide debugger core; the main window keeps one per slot and forwards game loads, game
// closes and stop notices to it.
#include "debugger/core/debugger.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QTimer;
class QWidget;

namespace dfm {
class Form;
}

namespace debugui {

class HexViewer;
class MemView;
class WatchWin;

class DebugForm : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QString()> gameFolder; // start folder of the window's file dialogs
        std::function<int()> loadGeneration; // changes with every game load; empty: 0
    };

    static constexpr int kPanels = 17;
    static constexpr int kStatisticsPanel = 15;
    static constexpr int kNoPanel = 18;
    static constexpr int kCodeRowHeight = 15;
    static constexpr int kStackLines = 8;
    // Start positions a search compares per turn of the event loop.
    static constexpr uint64_t kSearchChunk = 1u << 20;

    struct Impl;

    DebugForm(QWidget* parent, int slot, Hooks hooks);
    ~DebugForm() override;
    DebugForm(const DebugForm&) = delete;
    DebugForm& operator=(const DebugForm&) = delete;

    void open();
    void attach();
    void detach();
    void stopNotice();

    QWidget* window() const;
    dfm::Form* form() const;
    Impl& impl() { return *d; }
    bool searching() const;
    // A scripted command on the window's controls, as a user would give it; a short answer.
    QString uiCommand(const QString& command, const QString& argument);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Impl> d;
};

struct DebugForm::Impl {
    DebugForm* owner = nullptr;
    int slot = 0;
    Hooks hooks;
    QPointer<QWidget> window; // owned; a guard, since a parent may delete it first
    std::unique_ptr<dfm::Form> form;
    bool attached = false;
    int cpuKind = 0;
    int lastGeneration = -1;
    MemView* memView = nullptr;
    QTimer* refreshTimer = nullptr;
    QTimer* stepTimer = nullptr;
    std::array<std::vector<debugger::Breakpoint>, 3> keptBreakpoints;
    int breakGuard = 0;
    bool registerGuard = false;
    int memoryType = 0;
    int codeAddress = 0;
    int codePage = 0;
    uint32_t cycleBase = 0;
    QElapsedTimer cycleClock;
    int lastMode = 0;
    int currentPanel = kNoPanel;
    // The statistics page is shown because the slot has no register panels, not by choice.
    bool statisticsForced = false;
    std::array<int, kPanels> tabPanel{};
    std::array<QWidget*, kPanels> panels{};
    std::vector<WatchWin*> watches;
    HexViewer* hexViewer = nullptr;
    QHash<QString, int> registerIndex;
    bool wheelToMemory = false;
    QString presetPath;
    // Tells the user of a file that could not be read or written; empty: a message box.
    std::function<void(const QString&)> messageBox;
    // Lines the last breakpoint, watch or annotation load skipped.
    int skippedLines = 0;
    // Where the scripted commands write their listings; empty: the error stream.
    std::function<void(const QString&)> testLog;

    // Milliseconds for the cycle rate; empty: cycleClock. Tests put a clock of their own here.
    std::function<qint64()> clock;
    qint64 clockStart = 0;
    // Code list fills, so that a test sees whether a refresh drew anything.
    int codeFills = 0;

    struct Search {
        bool active = false;
        std::vector<int> pattern; // bytes; -1 any byte
        uint64_t next = 0;
        uint64_t size = 0;
    } search;
    QTimer* searchTimer = nullptr;
    std::vector<int> searchBytes;

    void build(QWidget* parent);
    void bindHandlers();
    void attach();
    void detach();
    void updateRunButtons();
    void refresh();
    void showCode(int address);
    void goToCodeAddress();
    void scrollWheel(int delta);
    void repaintViews();
    void rebuildRegisterTabs();
    void registersChange();
    void showRegisters();
    void writeRegister(QLineEdit* edit);
    void refreshStack();
    void refreshCycles(uint32_t total);
    void refreshStatistics();
    void searchClick();
    void searchStep();
    void stopSearch();
    void writeClick();
    void createWatch(const QString& address, int type, int columnsIndex, const QString& title);
    void openHexViewer();
    void deleteWatches();
    QString popupText(const char* menuName) const;

    // Breakpoint panels.
    void bindBreakpointHandlers();
    void showBreakpoint(int row);
    void applyBreakpoint(int kind);
    void appendBreakpoint(int kind, const QString& text, const debugger::Breakpoint& bp);
    void addExecuteBreakpoint(const QString& text);
    void breakAtAddress(int kind, unsigned address);
    void addDataBreakpoint(int kind, const QString& text);
    void clearHitCount(int kind);
    void deleteBreakpoint(QComboBox* box);
    void deleteAllBreakpoints();
    void enableAllBreakpoints(bool on);
    void gotoBreakpoint();
    void codeClick();
    void showBreakHit(int mode);
    bool coreAgrees(int kind, int index);
    void sendKeptBreakpoints(int kind);
    void updateCore(int kind, int index, const debugger::Breakpoint& before,
                    const debugger::Breakpoint& after);
    int enableKept(int kind, int index);

    // Files, annotations and the trace listing.
    void bindFileHandlers();
    QString chooseFile(bool save, const QString& filter, const QString& defaultSuffix);
    bool writeWhole(const QString& path, const QByteArray& bytes);
    void reportSkipped(const QString& path);
    void saveBreakpoints();
    void loadBreakpoints();
    void saveWatches();
    void loadWatches();
    void saveAnnotations();
    void loadAnnotations();
    void addAnnotation();
    void saveTrace();
    void showTrace();
    void say(const QString& line);
    int runMode() const;
    void restartCycleClock();
    qint64 cycleElapsed() const;
};

// A read or write address under its mask: "*" for a free nibble, leading zeros dropped.
QString breakpointText(uint32_t address, uint32_t mask);
// An execute breakpoint's name: the bare address, or the page in two digits, ":" and the address.
QString executeBreakpointText(int page, uint32_t address);
// Breakpoint file lines: parses one line into a breakpoint; false for a line to skip.
bool parseBreakpointLine(const QByteArray& line, debugger::Breakpoint* out);
QByteArray breakpointLine(const debugger::Breakpoint& bp);
// The older program's 8-bit text of the watch set files, both ways.
QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

// The value of a binary register entry: digits characters "0" or "1", most significant first.
QString binaryText(uint32_t value, int digits);

} // namespace debugui
