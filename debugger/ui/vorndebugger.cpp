// The debugger window of the Debug menu. Every read of one refresh and every change of one
// reaction happens under one hold of the default machine's lock: the machine runs on its worker,
// and a picture made of reads from different slices would show registers of one instant beside
// memory of another.
#include "debugger/ui/vorndebugger.h"

#include "debugger/core/debugger.h"
#include "debugger/core/registers.h"
#include "debugger/ui/memview.h"
#include "machine/host/machineapi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <string>

namespace debugui {

namespace {

constexpr int kVornRegisterColumns = 16;
constexpr int kVornPerRow = 8;
constexpr int kVornStackBytes = 256;
constexpr int kVornTraceLines = 400;
constexpr uint32_t kVornScrollMax = 0x7FFFFFF;

const std::array<const char*, 32> kVornI960Names = {
    "pfp", "sp", "rip", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
    "g0",  "g1", "g2",  "g3", "g4", "g5", "g6", "g7", "g8", "g9", "g10", "g11", "g12", "g13", "g14", "fp"};

// The field's text as the address fields take it: blanks trimmed, every "$" removed, read as
// hexadecimal; false when it does not read.
bool vornHexField(const QString& text, uint32_t& value)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char('$'));
    bool ok = false;
    value = t.toUInt(&ok, 16);
    return ok;
}

debugger::Breakpoint vornExecuteBreakpoint(uint32_t address)
{
    debugger::Breakpoint bp;
    bp.address = address;
    bp.addressMask = 0xFFFFFFFFu;
    bp.page = -1;
    bp.breaks = true;
    bp.logs = false;
    bp.kind = debugger::kExecute;
    return bp;
}

bool vornIsRunToEntry(const debugger::Breakpoint& bp, uint32_t address)
{
    return bp.address == address && bp.addressMask == 0xFFFFFFFFu && bp.page == -1 && bp.breaks && !bp.logs;
}

QPlainTextEdit* vornTextView(bool wrap)
{
    auto* v = new QPlainTextEdit;
    v->setReadOnly(true);
    if (!wrap)
        v->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->setFont(fixedFont(12));
    return v;
}

// Laying out hundreds of lines is most of a refresh; a view whose text did not change (a stopped
// processor refreshed again) keeps its layout.
void vornSetText(QPlainTextEdit* view, const QString& text)
{
    if (view->document()->characterCount() - 1 == text.size() && view->toPlainText() == text)
        return;
    view->setPlainText(text);
}

} // namespace

QString registerDisplayName(const QString& name)
{
    static const QRegularExpression h8(QStringLiteral("^h8reg([1-8])$"));
    static const QRegularExpression i960(QStringLiteral("^i960_R([0-9]+)$"));
    static const QRegularExpression prefix(
        QStringLiteral("^(M68000|M68340|MCF5206e|MCF5372|h8(?=[a-z])|[A-Za-z]*[0-9]+[A-Za-z]?_)"));
    QString shown = name;
    if (const auto m = h8.match(shown); m.hasMatch()) {
        shown = QStringLiteral("ER%1").arg(m.captured(1).toInt() - 1);
    } else if (const auto n = i960.match(shown); n.hasMatch()) {
        const int number = n.captured(1).toInt();
        if (number <= 31)
            shown = QLatin1String(kVornI960Names[static_cast<size_t>(number)]);
    }
    shown.remove(prefix);
    if (shown == QLatin1String("pc") || shown == QLatin1String("ccr"))
        return shown.toUpper();
    return shown;
}

VornDebugger::VornDebugger(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("VORN Debugger"));
    resize(1180, 760);
    const QFont fixed = fixedFont(12);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("CPU")));
    cpuList = new QComboBox;
    cpuList->setMinimumWidth(170);
    top->addWidget(cpuList);
    runButton = new QPushButton(QStringLiteral("Run"));
    top->addWidget(runButton);
    const char* stepTexts[3] = {"Step", "Step 10", "Step 100"};
    for (int i = 0; i < 3; ++i) {
        stepButtons[i] = new QPushButton(QLatin1String(stepTexts[i]));
        top->addWidget(stepButtons[i]);
    }
    resetButton = new QPushButton(QStringLiteral("Reset CPU"));
    top->addWidget(resetButton);
    runToEdit = new QLineEdit;
    runToEdit->setMaximumWidth(90);
    runToEdit->setPlaceholderText(QStringLiteral("run to $"));
    top->addWidget(runToEdit);
    status = new QLabel;
    top->addWidget(status, 1);

    registers = new QTableWidget(1, kVornRegisterColumns);
    registers->horizontalHeader()->hide();
    registers->verticalHeader()->hide();
    registers->setFont(fixed);

    code = vornTextView(false);
    tabs = new QTabWidget;

    auto* memoryPage = new QWidget;
    auto* memoryLayout = new QVBoxLayout(memoryPage);
    auto* memoryRow = new QHBoxLayout;
    memoryRow->addWidget(new QLabel(QStringLiteral("$")));
    memoryEdit = new QLineEdit(QStringLiteral("0"));
    memoryEdit->setMaximumWidth(90);
    memoryRow->addWidget(memoryEdit);
    writeAddress = new QLineEdit;
    writeAddress->setMaximumWidth(80);
    writeAddress->setPlaceholderText(QStringLiteral("addr"));
    memoryRow->addWidget(writeAddress);
    writeValue = new QLineEdit;
    writeValue->setMaximumWidth(50);
    writeValue->setPlaceholderText(QStringLiteral("byte"));
    memoryRow->addWidget(writeValue);
    writeButton = new QPushButton(QStringLiteral("Write"));
    memoryRow->addWidget(writeButton);
    memoryRow->addStretch(1);
    memoryLayout->addLayout(memoryRow);
    auto* dumpRow = new QHBoxLayout;
    memory = vornTextView(false);
    memory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dumpRow->addWidget(memory, 1);
    memoryScroll = new QScrollBar(Qt::Vertical);
    dumpRow->addWidget(memoryScroll);
    memoryLayout->addLayout(dumpRow, 1);
    tabs->addTab(memoryPage, QStringLiteral("Memory"));

    stack = vornTextView(true);
    tabs->addTab(stack, QStringLiteral("Stack"));

    auto* bpPage = new QWidget;
    auto* bpLayout = new QVBoxLayout(bpPage);
    auto* bpRow = new QHBoxLayout;
    breakpointEdit = new QLineEdit;
    breakpointEdit->setMaximumWidth(90);
    breakpointEdit->setPlaceholderText(QStringLiteral("addr"));
    bpRow->addWidget(breakpointEdit);
    addButton = new QPushButton(QStringLiteral("Add"));
    deleteButton = new QPushButton(QStringLiteral("Delete"));
    toggleButton = new QPushButton(QStringLiteral("Enable / Disable"));
    clearButton = new QPushButton(QStringLiteral("Clear all"));
    for (QPushButton* b : {addButton, deleteButton, toggleButton, clearButton})
        bpRow->addWidget(b);
    bpRow->addStretch(1);
    bpLayout->addLayout(bpRow);
    breakpoints = new QListWidget;
    breakpoints->setFont(fixed);
    bpLayout->addWidget(breakpoints, 1);
    tabs->addTab(bpPage, QStringLiteral("Breakpoints"));

    auto* tracePage = new QWidget;
    auto* traceLayout = new QVBoxLayout(tracePage);
    traceSwitch = new QCheckBox(QStringLiteral("Record the trace"));
    traceLayout->addWidget(traceSwitch);
    trace = vornTextView(false);
    traceLayout->addWidget(trace, 1);
    tabs->addTab(tracePage, QStringLiteral("Trace"));

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(code);
    splitter->addWidget(tabs);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(registers);
    layout->addWidget(splitter, 1);

    connect(cpuList, &QComboBox::currentIndexChanged, this, [this] { select(); });
    connect(runButton, &QPushButton::clicked, this, [this] { runStop(); });
    const int counts[3] = {1, 10, 100};
    for (int i = 0; i < 3; ++i)
        connect(stepButtons[i], &QPushButton::clicked, this, [this, n = counts[i]] { startSteps(n); });
    connect(resetButton, &QPushButton::clicked, this, [this] { resetCpu(); });
    connect(runToEdit, &QLineEdit::returnPressed, this, [this] { runTo(); });
    connect(registers, &QTableWidget::cellChanged, this, [this](int r, int c) { editRegister(r, c); });
    connect(memoryEdit, &QLineEdit::editingFinished, this, [this] { goToAddress(); });
    connect(writeButton, &QPushButton::clicked, this, [this] { writeByte(); });
    connect(memoryScroll, &QScrollBar::valueChanged, this, [this](int v) { scrollMemory(v); });
    connect(addButton, &QPushButton::clicked, this, [this] { addBreakpoint(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteBreakpoint(); });
    connect(toggleButton, &QPushButton::clicked, this, [this] { toggleBreakpoint(); });
    connect(clearButton, &QPushButton::clicked, this, [this] { clearBreakpoints(); });
    connect(traceSwitch, &QCheckBox::toggled, this, [this](bool on) { traceRegisters(on); });

    // Return in the run-to field runs to its address: no button of the dialog takes the key.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    tickTimer = new QTimer(this);
    tickTimer->setInterval(kTickMs);
    connect(tickTimer, &QTimer::timeout, this, [this] { tick(); });
    tickTimer->start();
}

bool VornDebugger::hasTarget() const
{
    return debugger::cpuInfo(selectedSlot, nullptr);
}

void VornDebugger::syncCpus(bool stopMainCpu)
{
    TicketLock held(machineapi::defaultMachineLock());
    syncLocked(stopMainCpu);
}

void VornDebugger::syncLocked(bool stopMainCpu)
{
    {
        const QSignalBlocker blocked(cpuList);
        cpuList->clear();
        for (int slot = 0; slot < debugger::kSlots; ++slot) {
            debugger::CpuInfo info;
            if (!debugger::cpuInfo(slot, &info))
                continue;
            QString role = slot == 0 ? QStringLiteral("Main CPU") : QString::fromLatin1(info.role);
            if (role.isEmpty())
                role = QStringLiteral("Slave CPU");
            cpuList->addItem(QStringLiteral("%1 (%2)").arg(role).arg(slot), slot);
            debugger::setEnabled(slot, true);
            debugger::setTraceRegisters(slot, traceSwitch->isChecked());
        }
        const int found = cpuList->findData(selectedSlot);
        cpuList->setCurrentIndex(found >= 0 ? found : 0);
        selectedSlot = cpuList->count() > 0 ? cpuList->currentData().toInt() : 0;
    }
    if (stopMainCpu && hasTarget())
        debugger::setRunMode(0, debugger::kStopped);
    const uint64_t size = debugger::memorySize(selectedSlot, 0);
    uint64_t lines = size == 0 ? 4096 : size / 16;
    if (lines > kVornScrollMax)
        lines = kVornScrollMax;
    {
        const QSignalBlocker blocked(memoryScroll);
        memoryScroll->setRange(0, static_cast<int>(lines));
    }
    refreshLocked();
}

void VornDebugger::refresh()
{
    TicketLock held(machineapi::defaultMachineLock());
    refreshLocked();
}

void VornDebugger::refreshLocked()
{
    if (!hasTarget()) {
        status->setText(QStringLiteral("no CPU (no game loaded, or none on this board)"));
        return;
    }
    const int mode = debugger::runMode(selectedSlot);
    runButton->setText(mode != 0 ? QStringLiteral("Run") : QStringLiteral("Stop"));
    int hit = -1;
    const bool hasHit = debugger::breakHit(selectedSlot, debugger::kExecute, &hit) && hit >= 0;
    if (mode != 0)
        status->setText(hasHit ? QStringLiteral("stopped at breakpoint %1").arg(hit + 1)
                               : QStringLiteral("stopped"));
    else
        status->setText(QStringLiteral("running"));
    fillRegisters(mode);
    fillCode();
    fillMemory();
    fillStack();
    fillBreakpoints();
    fillTrace(mode);
}

int VornDebugger::linesOf(const QPlainTextEdit* view, int least, int most) const
{
    const int lineHeight = qMax(1, view->fontMetrics().lineSpacing());
    int lines = view->viewport()->height() / lineHeight - 1;
    if (lines <= least)
        lines = least;
    return qMin(lines, most);
}

void VornDebugger::fillRegisters(int mode)
{
    refreshing = true;
    const int n = debugger::registerCount(selectedSlot);
    const debugger::RegisterInfo* table = debugger::registerTable(selectedSlot);
    const int rows = qMax(1, (n + kVornPerRow - 1) / kVornPerRow);
    registers->clearContents();
    registers->setRowCount(rows);
    for (int i = 0; i < n && table; ++i) {
        const debugger::RegisterInfo& r = table[i];
        const int row = i / kVornPerRow, column = 2 * (i % kVornPerRow);
        auto* nameCell = new QTableWidgetItem(registerDisplayName(QString::fromLatin1(r.name)));
        nameCell->setFlags(Qt::ItemIsEnabled);
        registers->setItem(row, column, nameCell);
        const uint32_t value = debugger::getRegister(selectedSlot, i);
        const QString text = r.binary
                                 ? QStringLiteral("%1").arg(value, r.digits, 2, QLatin1Char('0'))
                                 : QStringLiteral("%1").arg(value, r.digits, 16, QLatin1Char('0')).toUpper();
        auto* valueCell = new QTableWidgetItem(text);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (r.writable && mode != 0)
            flags |= Qt::ItemIsEditable;
        valueCell->setFlags(flags);
        registers->setItem(row, column + 1, valueCell);
    }
    registers->resizeColumnsToContents();
    registers->resizeRowsToContents();
    int height = 4;
    for (int r = 0; r < registers->rowCount(); ++r)
        height += registers->rowHeight(r);
    registers->setFixedHeight(height);
    refreshing = false;
}

void VornDebugger::fillCode()
{
    const int lines = linesOf(code, 8, kMaxCodeLines);
    const uint32_t pc = debugger::pc(selectedSlot);
    uint32_t address = pc;
    QString text;
    char buffer[200];
    for (int i = 0; i < lines; ++i) {
        const int length = debugger::disassemble(selectedSlot, address, buffer, sizeof buffer);
        const std::string note = debugger::annotation(selectedSlot, address);
        text += address == pc ? QStringLiteral("=>") : QStringLiteral("  ");
        text += QLatin1Char(' ');
        text += QString::fromLatin1(buffer);
        if (!note.empty())
            text += QStringLiteral("   ; ") + QString::fromStdString(note);
        text += QLatin1Char('\n');
        address += static_cast<uint32_t>(length);
    }
    vornSetText(code, text);
}

void VornDebugger::fillMemory()
{
    // Built as Latin-1 bytes and converted once: a dump of 512 lines is 8192 bytes.
    static const char kDigits[] = "0123456789ABCDEF";
    const int lines = linesOf(memory, 4, kMaxMemoryLines);
    const int page = debugger::page(selectedSlot);
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 80);
    int bytes[16];
    for (int j = 0; j < lines; ++j) {
        const uint32_t line = memoryAddress + 16u * static_cast<uint32_t>(j);
        debugger::readMemoryBlock(selectedSlot, line, 0, page, bytes, 16);
        for (int shift = 28; shift >= 0; shift -= 4)
            text += kDigits[(line >> shift) & 0xF];
        text += "  ";
        for (int b : bytes) {
            if (b < 0) {
                text += "-- ";
                continue;
            }
            text += kDigits[(b >> 4) & 0xF];
            text += kDigits[b & 0xF];
            text += ' ';
        }
        text += ' ';
        for (int b : bytes)
            text += b >= 32 && b <= 126 ? static_cast<char>(b) : '.';
        text += '\n';
    }
    vornSetText(memory, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void VornDebugger::fillStack()
{
    uint32_t from = 0, to = 0;
    QString text;
    if (debugger::stackRange(selectedSlot, &from, &to) && from < to) {
        for (uint32_t line = from; line < to && line - from < kVornStackBytes; line += 8) {
            text += hexText(line, 8) + QLatin1Char(' ');
            for (uint32_t k = 0; k < 8; ++k) {
                const int b = debugger::readMemory(selectedSlot, line + k, 0, -1);
                text +=
                    b < 0 ? QStringLiteral(" --") : QLatin1Char(' ') + hexText(static_cast<uint32_t>(b), 2);
            }
            text += QLatin1Char('\n');
        }
    }
    vornSetText(stack, text.isEmpty() ? QStringLiteral("(no stack range for this CPU)") : text);
}

void VornDebugger::fillBreakpoints()
{
    const int current = breakpoints->currentRow();
    int hit = -1;
    debugger::breakHit(selectedSlot, debugger::kExecute, &hit);
    breakpoints->clear();
    debugger::Breakpoint bp;
    for (int i = 0; debugger::getBreakpoint(selectedSlot, debugger::kExecute, i, &bp); ++i)
        breakpoints->addItem(QStringLiteral("%1 $%2  hits %3%4")
                                 .arg(bp.breaks ? QStringLiteral("on ") : QStringLiteral("off"))
                                 .arg(hexText(bp.address, 4))
                                 .arg(bp.hits)
                                 .arg(i == hit ? QStringLiteral("  <- stopped here") : QString()));
    if (current >= 0 && current < breakpoints->count())
        breakpoints->setCurrentRow(current);
}

void VornDebugger::fillTrace(int mode)
{
    if (!traceSwitch->isChecked() || tabs->currentIndex() != 3 || mode == 0)
        return;
    const int count = debugger::traceCount(selectedSlot);
    const int first = count > kVornTraceLines ? count - kVornTraceLines : 0;
    QString text;
    char line[256];
    for (int k = first; k < count; ++k)
        if (debugger::traceLine(selectedSlot, k, line, sizeof line))
            text += QString::fromLatin1(line) + QLatin1Char('\n');
    trace->setPlainText(text);
    trace->moveCursor(QTextCursor::End);
}

void VornDebugger::select()
{
    TicketLock held(machineapi::defaultMachineLock());
    selectedSlot = cpuList->currentData().toInt();
    refreshLocked();
}

void VornDebugger::runStop()
{
    TicketLock held(machineapi::defaultMachineLock());
    if (!hasTarget())
        return refreshLocked();
    if (debugger::runMode(selectedSlot) != 0) {
        debugger::clearBreakHits(selectedSlot);
        debugger::setRunMode(selectedSlot, debugger::kRunning);
    } else {
        debugger::setRunMode(selectedSlot, debugger::kStopped);
    }
    refreshLocked();
}

void VornDebugger::startSteps(int count)
{
    {
        TicketLock held(machineapi::defaultMachineLock());
        if (!hasTarget() || debugger::runMode(selectedSlot) == 0)
            return refreshLocked();
    }
    stepsLeft = count;
    stepTick();
}

void VornDebugger::stepTick()
{
    TicketLock held(machineapi::defaultMachineLock());
    if (stepsLeft <= 0 || !hasTarget()) {
        stepsLeft = 0;
        return refreshLocked();
    }
    --stepsLeft;
    debugger::clearBreakHits(selectedSlot);
    debugger::setRunMode(selectedSlot, debugger::kSingleStep);
    if (stepsLeft == 0)
        QTimer::singleShot(30, this, [this] { refresh(); });
}

void VornDebugger::resetCpu()
{
    TicketLock held(machineapi::defaultMachineLock());
    if (hasTarget())
        debugger::resetCpu(selectedSlot);
    refreshLocked();
}

void VornDebugger::runTo()
{
    uint32_t address = 0;
    if (!vornHexField(runToEdit->text(), address))
        return;
    TicketLock held(machineapi::defaultMachineLock());
    if (!hasTarget())
        return refreshLocked();
    debugger::addBreakpoint(selectedSlot, vornExecuteBreakpoint(address));
    tempBreakpoint = debugger::breakpointCount(selectedSlot, debugger::kExecute) - 1;
    tempBreakpointSlot = selectedSlot;
    tempBreakpointAddress = address;
    debugger::clearBreakHits(selectedSlot);
    debugger::setRunMode(selectedSlot, debugger::kRunning);
    refreshLocked();
}

void VornDebugger::removeRunTo(int slot)
{
    // The other debugger window may have changed the list since the entry was added: only an
    // entry that still is the run-to breakpoint goes.
    if (tempBreakpoint < 0 || slot != tempBreakpointSlot)
        return;
    debugger::Breakpoint bp;
    int index = -1;
    if (debugger::getBreakpoint(slot, debugger::kExecute, tempBreakpoint, &bp) &&
        vornIsRunToEntry(bp, tempBreakpointAddress)) {
        index = tempBreakpoint;
    } else {
        for (int i = 0; debugger::getBreakpoint(slot, debugger::kExecute, i, &bp); ++i)
            if (vornIsRunToEntry(bp, tempBreakpointAddress)) {
                index = i;
                break;
            }
    }
    if (index >= 0)
        debugger::deleteBreakpoint(slot, debugger::kExecute, index);
    tempBreakpoint = -1;
}

void VornDebugger::stopNotice(int slot, bool finalNotice)
{
    if (!isVisible())
        return;
    {
        TicketLock held(machineapi::defaultMachineLock());
        removeRunTo(slot);
    }
    if (!finalNotice || slot != selectedSlot)
        return;
    const bool stepping = stepsLeft > 0;
    QTimer::singleShot(0, this, [this, stepping] {
        if (stepping)
            stepTick();
        else
            refresh();
    });
}

void VornDebugger::goToAddress()
{
    uint32_t address = 0;
    if (!vornHexField(memoryEdit->text(), address))
        address = 0;
    memoryAddress = address & ~0xFu;
    {
        const QSignalBlocker blocked(memoryScroll);
        memoryScroll->setValue(static_cast<int>(memoryAddress / 16));
    }
    refresh();
}

void VornDebugger::scrollMemory(int value)
{
    memoryAddress = static_cast<uint32_t>(value) * 16u;
    {
        const QSignalBlocker blocked(memoryEdit);
        memoryEdit->setText(QString::number(memoryAddress, 16).toUpper());
    }
    refresh();
}

void VornDebugger::writeByte()
{
    uint32_t address = 0;
    bool valueOk = false;
    if (!vornHexField(writeAddress->text(), address))
        return;
    const uint32_t value = writeValue->text().trimmed().toUInt(&valueOk, 16);
    if (!valueOk)
        return;
    TicketLock held(machineapi::defaultMachineLock());
    if (hasTarget())
        debugger::writeMemory(selectedSlot, address, static_cast<int>(value & 0xFF), 0);
    refreshLocked();
}

void VornDebugger::addBreakpointAt(uint32_t address)
{
    debugger::addBreakpoint(selectedSlot, vornExecuteBreakpoint(address));
}

void VornDebugger::addBreakpoint()
{
    uint32_t address = 0;
    if (!vornHexField(breakpointEdit->text(), address))
        return;
    TicketLock held(machineapi::defaultMachineLock());
    if (hasTarget())
        addBreakpointAt(address);
    refreshLocked();
}

void VornDebugger::deleteBreakpoint()
{
    const int row = breakpoints->currentRow();
    TicketLock held(machineapi::defaultMachineLock());
    if (row >= 0 && hasTarget())
        debugger::deleteBreakpoint(selectedSlot, debugger::kExecute, row);
    refreshLocked();
}

void VornDebugger::toggleBreakpoint()
{
    const int row = breakpoints->currentRow();
    TicketLock held(machineapi::defaultMachineLock());
    debugger::Breakpoint bp;
    if (row >= 0 && hasTarget() && debugger::getBreakpoint(selectedSlot, debugger::kExecute, row, &bp)) {
        bp.breaks = !bp.breaks;
        debugger::updateBreakpoint(selectedSlot, debugger::kExecute, row, bp);
    }
    refreshLocked();
}

void VornDebugger::clearBreakpoints()
{
    TicketLock held(machineapi::defaultMachineLock());
    if (hasTarget())
        debugger::clearBreakpoints(selectedSlot, debugger::kExecute);
    refreshLocked();
}

void VornDebugger::traceRegisters(bool on)
{
    TicketLock held(machineapi::defaultMachineLock());
    if (hasTarget())
        debugger::setTraceRegisters(selectedSlot, on);
    refreshLocked();
}

void VornDebugger::editRegister(int row, int column)
{
    if (refreshing || column % 2 == 0)
        return;
    TicketLock held(machineapi::defaultMachineLock());
    if (!hasTarget())
        return;
    const int index = column / 2 + row * kVornPerRow;
    const debugger::RegisterInfo* table = debugger::registerTable(selectedSlot);
    if (index < 0 || index >= debugger::registerCount(selectedSlot) || !table || !table[index].writable)
        return;
    const QTableWidgetItem* cell = registers->item(row, column);
    bool ok = false;
    const uint32_t value = cell ? cell->text().trimmed().toUInt(&ok, table[index].binary ? 2 : 16) : 0;
    if (ok)
        debugger::setRegister(selectedSlot, index, value);
    // The grid is rebuilt after the edit's own signal has returned.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void VornDebugger::tick()
{
    if (!isVisible())
        return;
    TicketLock held(machineapi::defaultMachineLock());
    if (hasTarget() && debugger::runMode(selectedSlot) == 0)
        refreshLocked();
}

QString VornDebugger::command(const QString& text)
{
    if (text == QLatin1String("stop")) {
        TicketLock held(machineapi::defaultMachineLock());
        debugger::setRunMode(selectedSlot, debugger::kStopped);
        refreshLocked();
    } else if (text == QLatin1String("run")) {
        TicketLock held(machineapi::defaultMachineLock());
        debugger::setRunMode(selectedSlot, debugger::kRunning);
        refreshLocked();
    } else if (text == QLatin1String("step")) {
        stepsLeft = 1;
        stepTick();
    } else if (text.startsWith(QLatin1String("cpu"))) {
        const int slot = text.mid(3).toInt();
        const int found = cpuList->findData(slot);
        if (found >= 0 && found != cpuList->currentIndex())
            cpuList->setCurrentIndex(found);
        else if (found >= 0)
            select();
    } else if (text.startsWith(QLatin1String("bp"))) {
        const uint32_t address = text.mid(2).toUInt(nullptr, 16);
        TicketLock held(machineapi::defaultMachineLock());
        addBreakpointAt(address);
        debugger::setRunMode(selectedSlot, debugger::kRunning);
        refreshLocked();
    }
    TicketLock held(machineapi::defaultMachineLock());
    return QStringLiteral("cpu %1 reason %2 pc %3")
        .arg(selectedSlot)
        .arg(debugger::runMode(selectedSlot))
        .arg(QString::number(debugger::pc(selectedSlot), 16));
}

void VornDebugger::closeEvent(QCloseEvent* event)
{
    {
        TicketLock held(machineapi::defaultMachineLock());
        for (int slot = 0; slot < debugger::presentCount(); ++slot) {
            debugger::setRunMode(slot, debugger::kRunning);
            debugger::clearBreakHits(slot);
            debugger::setEnabled(slot, false);
        }
    }
    stepsLeft = 0;
    QDialog::closeEvent(event);
}

} // namespace debugui
