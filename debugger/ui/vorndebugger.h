#pragma once
// The debugger window of the Debug menu: one processor slot of the debugger core at a time, with
// run control, the register grid, a disassembly from the program counter, a memory dump, the
// stack, the execute breakpoints and the trace. It reaches the core only through the debugger
// operations, every one of a reaction or a refresh under one hold of the default machine's lock.
#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QTabWidget;
class QTimer;

namespace debugui {

// A register table name as the grid shows it: "h8reg1" -> "ER0", "i960_R31" -> "fp", the
// processor model prefixes removed, "pc" and "ccr" in capitals.
QString registerDisplayName(const QString& name);

class VornDebugger : public QDialog {
    Q_OBJECT
public:
    explicit VornDebugger(QWidget* parent = nullptr);

    // Rebuilds the processor list and switches debugging on for the slots that have a
    // processor; stopMainCpu holds the main processor (and with it the whole machine).
    void syncCpus(bool stopMainCpu);
    void refresh();
    // Starts the next pending single step.
    void stepTick();
    // The text commands of the scripted tests: "stop", "run", "step", "cpuN", "bpADDR"; the answer
    // is always "cpu N reason M pc HEX".
    QString command(const QString& text);
    // A stop notice of the core for slot, handed to the interface thread. The core sends two per
    // stop; only the final one (finalNotice) queues a reaction, so each stop consumes one step.
    void stopNotice(int slot, bool finalNotice);

    int selectedSlot = 0;
    int stepsLeft = 0;
    // The "run to" breakpoint: its index in the execute list (-1 none), its slot, and the address
    // it was set at, which tells it apart when another window changed the list.
    int tempBreakpoint = -1;
    int tempBreakpointSlot = 0;
    uint32_t tempBreakpointAddress = 0;
    uint32_t memoryAddress = 0;
    bool refreshing = false;

    // The widgets, for the main window's tests and the scripted player.
    QComboBox* cpuList = nullptr;
    QPushButton* runButton = nullptr;
    QPushButton* stepButtons[3] = {};
    QPushButton* resetButton = nullptr;
    QLineEdit* runToEdit = nullptr;
    QLabel* status = nullptr;
    QTableWidget* registers = nullptr;
    QPlainTextEdit* code = nullptr;
    QTabWidget* tabs = nullptr;
    QLineEdit* memoryEdit = nullptr;
    QLineEdit* writeAddress = nullptr;
    QLineEdit* writeValue = nullptr;
    QPushButton* writeButton = nullptr;
    QPlainTextEdit* memory = nullptr;
    QScrollBar* memoryScroll = nullptr;
    QPlainTextEdit* stack = nullptr;
    QLineEdit* breakpointEdit = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* toggleButton = nullptr;
    QPushButton* clearButton = nullptr;
    QListWidget* breakpoints = nullptr;
    QCheckBox* traceSwitch = nullptr;
    QPlainTextEdit* trace = nullptr;
    QTimer* tickTimer = nullptr;

    static constexpr int kTickMs = 120;
    static constexpr int kMaxCodeLines = 400;
    static constexpr int kMaxMemoryLines = 512;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool hasTarget() const;
    void select();
    void runStop();
    void startSteps(int count);
    void resetCpu();
    void runTo();
    void goToAddress();
    void scrollMemory(int value);
    void writeByte();
    void addBreakpointAt(uint32_t address);
    void addBreakpoint();
    void deleteBreakpoint();
    void toggleBreakpoint();
    void clearBreakpoints();
    void traceRegisters(bool on);
    void editRegister(int row, int column);
    void tick();
    void fillRegisters(int mode);
    void fillCode();
    void fillMemory();
    void fillStack();
    void fillBreakpoints();
    void fillTrace(int mode);
    void syncLocked(bool stopMainCpu);
    void refreshLocked();
    int linesOf(const QPlainTextEdit* view, int least, int most) const;
    void removeRunTo(int slot);
};

} // namespace debugui
