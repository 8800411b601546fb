// The classic debugger window: its construction, the handler table, run control, the refresh
// cycle, the code list, the wheel routing and the window's life cycle.
#include "debugger/ui/debugform.h"

#include "debugger/core/registers.h"
#include "debugger/ui/formcontrol.h"
#include "debugger/ui/formhelpers.h"
#include "debugger/ui/hexviewer.h"
#include "debugger/ui/memview.h"
#include "debugger/ui/watchwin.h"
#include "forms/form.h"
#include "machine/host/machineapi.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <mutex>

namespace debugui {

namespace {

// Runs one debugger window for one CPU slot. Impl::build loads the form, creates the memory view
// and timers and binds named form events to handlers; attach then ties the window to the loaded
// game and detach unties it. Calls into the debugger core are made under defaultMachineLock. The
// Run, Step and Stop handlers only change the slot's run mode; the display catches up through
// refresh, which a 100 ms timer or stopNotice calls. Controls are looked up by name each time, and
// a missing one is skipped.
template <class T> T* formControl(const std::unique_ptr<dfm::Form>& form, const char* name)
{
    return form ? control<T>(*form, name) : nullptr;
}

// The title for a window with no CPU attached; attach replaces it with the CPU's role.
QString slotTitle(int slot)
{
    return slot == 0 ? QStringLiteral("Main CPU") : QStringLiteral("Slave CPU");
}

// The edits a detach empties: the statistics page and the cycle fields.
constexpr const char* kDebugFormDetachEdits[] = {
    "LampUpdates",  "LEDUpdates",      "ReelUpdates", "AlphaUpdates", "SoundUpdates",
    "VideoUpdates", "BCastTx",         "BCastRx",     "Load",         "ExecuteTime",
    "FreeTime",     "CyclesPerSecond", "Cycles",      "TotalCycles"};

// Event names that bindHandlers binds to an empty function. The wheel and the closing of the
// window are dealt with in eventFilter, and stepping at intervals by stepTimer.
constexpr const char* kDebugFormIdleHandlers[] = {"FastStepTimerTimer", "Timer1Timer", "FormMouseWheel",
                                                  "FormClose",          "FormDestroy", "CatchErrorsClick"};

} // namespace

// ---- the public face

DebugForm::DebugForm(QWidget* parent, int slot, Hooks hooks) : d(std::make_unique<Impl>())
{
    d->owner = this;
    d->slot = slot;
    d->hooks = std::move(hooks);
    // build fills this too, but only after the form has loaded; when loading fails it returns
    // before that.
    d->tabPanel.fill(kNoPanel);
    d->build(parent);
}

// The event filters come off first, because eventFilter looks up controls in d->form and
// destroying the widgets would still send it events. The watch windows and the hex viewer go next,
// then the form, and the window that contains it last. A parent may already have deleted the
// window; its pointer is then null and the delete does nothing.
DebugForm::~DebugForm()
{
    d->stopSearch();
    if (d->window)
        d->window->removeEventFilter(this);
    if (auto* bar = formControl<QScrollBar>(d->form, "ScrollBar1"))
        bar->removeEventFilter(this);
    if (auto* code = formControl<QListWidget>(d->form, "Code")) {
        code->removeEventFilter(this);
        code->viewport()->removeEventFilter(this);
    }
    for (WatchWin* w : d->watches)
        delete w;
    d->watches.clear();
    delete d->hexViewer;
    d->hexViewer = nullptr;
    d->form.reset();
    delete d->window.data();
}

QWidget* DebugForm::window() const
{
    return d->window;
}

dfm::Form* DebugForm::form() const
{
    return d->form.get();
}

bool DebugForm::searching() const
{
    return d->search.active;
}

// Attaches before showing, so the window appears already filled. A visible window is left alone
// and is not attached again.
void DebugForm::open()
{
    if (!d->form || !d->form->root || !d->window || d->window->isVisible())
        return;
    d->attach();
    d->window->show();
}

void DebugForm::attach()
{
    if (d->form && d->form->root)
        d->attach();
}

void DebugForm::detach()
{
    if (d->form && d->form->root)
        d->detach();
}

// The order matters little to the display but both calls are needed: refresh draws the registers
// and code at the stop, and updateRunButtons enables the buttons for a held CPU and ends the
// periodic refresh.
void DebugForm::stopNotice()
{
    if (!d->form || !d->form->root || !d->attached)
        return;
    d->refresh();
    d->updateRunButtons();
}

// ---- building

void DebugForm::Impl::build(QWidget* parent)
{
    window = new QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                     Qt::WindowCloseButtonHint);
    // Closing this window never ends the application, even when it is the last one open.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setObjectName(slot == 0 ? QStringLiteral("MainDebugWindow") : QStringLiteral("SlaveDebugWindow"));
    window->setWindowTitle(slotTitle(slot));
    ensureResources();
    form = std::make_unique<dfm::Form>(QStringLiteral("TDEBUGFORM"), window, true);
    // memView and the timers are created further down, so a form that did not load leaves them
    // unset. That is why open, attach, detach and stopNotice test form->root before they go on.
    if (!form->root || !form->window)
        return;

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(window);
    bar->setNativeMenuBar(false);
    form->buildMenuBar(QStringLiteral("MainMenu1"), bar);
    layout->setMenuBar(bar);
    layout->addWidget(form->window, 1);
    window->setFont(form->window->font());
    window->setMinimumSize(784, 626);
    // The menu bar's own height is added, so the form below it starts with 767 pixels whatever the
    // bar needs.
    window->resize(784, bar->sizeHint().height() + 767);
    window->installEventFilter(owner);

    form->fallback = [](const dfm::Event&) {};

    tabPanel.fill(kNoPanel);
    // Collects the register panels by their Tag property, which becomes the index into panels. A
    // panel without a Tag counts as 0, and one with a tag outside 0 to kPanels - 1 is left out.
    if (auto* tabs = formControl<QWidget>(form, "Registers")) {
        for (QWidget* child : tabs->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->objectName().startsWith(QLatin1String("Panel_")))
                continue;
            const int tag = child->property("Tag").toInt();
            if (tag >= 0 && tag < kPanels) {
                panels[size_t(tag)] = child;
                child->hide();
            }
        }
    }

    auto* data = formControl<QWidget>(form, "Data");
    memView = new MemView(data ? data : form->window.data(), formControl<QScrollBar>(form, "ScrollBar1"),
                          formControl<QLineEdit>(form, "MemAddress"), nullptr, 0, 0);
    memView->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(memView, &QWidget::customContextMenuRequested, owner, [this](const QPoint& pos) {
        if (QMenu* menu = form->findMenu(QStringLiteral("CodePopup"))) {
            // The menu is shared between widgets, so the widget it was opened over is recorded on
            // it for the menu's handlers to find.
            menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(memView));
            menu->popup(memView->mapToGlobal(pos));
        }
    });
    // Entering the view turns the wheel to memory until the pointer enters a widget that decides
    // otherwise.
    memView->onEnter = [this] {
        wheelToMemory = true;
        memView->setFocus();
    };
    memView->onWheel = [this](int delta) { scrollWheel(delta); };

    if (auto* bar1 = formControl<QScrollBar>(form, "ScrollBar1"))
        bar1->installEventFilter(owner);
    auto* code = formControl<QListWidget>(form, "Code");
    if (code) {
        code->installEventFilter(owner);
        code->viewport()->installEventFilter(owner);
        code->setUniformItemSizes(true);
        // showCode divides the viewport's height by kCodeRowHeight to count its rows, so the font
        // and the item height must both follow that constant.
        code->setFont(fixedFont(kCodeRowHeight));
        // A double click on a code line asks for an execute breakpoint there.
        QObject::connect(code, &QListWidget::itemDoubleClicked, owner, [this, code] {
            form->dispatch(QStringLiteral("CodeClick"), QStringLiteral("OnDblClick"), code, nullptr);
        });
    }
    if (auto* stack = formControl<QListWidget>(form, "Stack"))
        stack->setFont(fixedFont(kCodeRowHeight));
    if (auto* value = formControl<QLineEdit>(form, "Value")) {
        value->setValidator(nullptr);
        value->setMaxLength(8);
    }
    for (const char* name : {"ExecuteBreak", "ReadBreak", "WriteBreak"}) {
        auto* box = formControl<QComboBox>(form, name);
        if (!box || !box->lineEdit())
            continue;
        QLineEdit* edit = box->lineEdit();
        // Replaces the line edit's standard menu. The combo box, not its inner edit, is recorded
        // as the widget the menu belongs to.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(edit, &QWidget::customContextMenuRequested, owner,
                         [this, box, edit](const QPoint& pos) {
                             if (QMenu* menu = form->findMenu(QStringLiteral("BPMenu"))) {
                                 menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(box));
                                 menu->popup(edit->mapToGlobal(pos));
                             }
                         });
    }
    // A combo box with no selection has index -1, which is taken as memory space 0.
    if (auto* type = formControl<QComboBox>(form, "Type"))
        memoryType = std::max(0, type->currentIndex());

    // Not started here: it runs only while the CPU runs and the Update box is ticked.
    refreshTimer = new QTimer(window);
    refreshTimer->setInterval(100);
    QObject::connect(refreshTimer, &QTimer::timeout, owner, [this] {
        if (attached)
            refresh();
    });
    // The fast step timer. Each tick asks for one more instruction, so a slot advances by at most
    // about ten instructions a second.
    stepTimer = new QTimer(window);
    stepTimer->setInterval(100);
    QObject::connect(stepTimer, &QTimer::timeout, owner, [this] {
        if (!attached)
            return;
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::setRunMode(slot, debugger::kSingleStep);
    });
    // An interval of 0 fires once the pending events are handled, so the search advances in steps
    // and the window stays responsive.
    searchTimer = new QTimer(window);
    searchTimer->setInterval(0);
    QObject::connect(searchTimer, &QTimer::timeout, owner, [this] { searchStep(); });

    if (auto* tabs = formControl<QWidget>(form, "Registers")) {
        if (auto* tabBar = tabs->findChild<QTabBar*>()) {
            // Removing tabs changes the current one, and that signal must not be taken for a
            // choice by the user. The tabs are built anew on each attach and detach.
            const QSignalBlocker block(tabBar);
            while (tabBar->count() > 0)
                tabBar->removeTab(0);
        }
    }
    currentPanel = kNoPanel;
    bindHandlers();
}

void DebugForm::Impl::bindHandlers()
{
    dfm::Form& f = *form;
    f.bind(QStringLiteral("RunClick"), [this] {
        if (!attached)
            return;
        // Without this, a fast step in progress would put the slot back into single step at its
        // next tick, within 100 ms.
        stepTimer->stop();
        {
            std::lock_guard hold(machineapi::defaultMachineLock());
            debugger::setRunMode(slot, debugger::kRunning);
            debugger::clearBreakHits(slot);
        }
        updateRunButtons();
    });
    f.bind(QStringLiteral("StepClick"), [this] {
        if (!attached)
            return;
        stepTimer->stop();
        std::lock_guard hold(machineapi::defaultMachineLock());
        // Cleared before the step is asked for, so a hit shown afterwards belongs to this
        // instruction and not to an earlier stop.
        debugger::clearBreakHits(slot);
        debugger::setRunMode(slot, debugger::kSingleStep);
    });
    f.bind(QStringLiteral("StopClick"), [this] {
        if (!attached)
            return;
        stepTimer->stop();
        std::lock_guard hold(machineapi::defaultMachineLock());
        // Stopping asks for a single step, so the CPU executes one more instruction and is then
        // held. Unlike Step, it leaves the recorded break hits as they are.
        debugger::setRunMode(slot, debugger::kSingleStep);
    });
    f.bind(QStringLiteral("FastStepClick"), [this] {
        if (!attached)
            return;
        // Only starts the timer, so the first instruction comes with its first tick. The two
        // buttons are set by hand because updateRunButtons is not called here.
        stepTimer->start();
        if (auto* stop = formControl<QWidget>(form, "Stop"))
            stop->setEnabled(true);
        if (auto* fast = formControl<QWidget>(form, "FastStep"))
            fast->setEnabled(false);
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::clearBreakHits(slot);
    });
    f.bind(QStringLiteral("ResetClick"), [this] {
        if (!attached)
            return;
        stepTimer->stop();
        {
            std::lock_guard hold(machineapi::defaultMachineLock());
            debugger::resetCpu(slot);
        }
        // A held CPU causes no refresh by itself, so the state after the reset is drawn at once.
        refresh();
    });
    f.bind(QStringLiteral("UpdateClick"), [this] {
        auto* update = formControl<QAbstractButton>(form, "Update");
        if (update && update->isChecked()) {
            // Ticking the box while the CPU is held starts nothing yet; updateRunButtons looks at
            // the box again when the slot runs.
            if (attached && runMode() == debugger::kRunning)
                refreshTimer->start();
        } else {
            refreshTimer->stop();
        }
    });
    f.bind(QStringLiteral("TraceonClick"), [this] {
        if (!attached)
            return;
        auto* traceon = formControl<QAbstractButton>(form, "Traceon");
        const bool on = traceon && traceon->isChecked();
        // The Trace button is touched only at a stop, since updateRunButtons keeps it disabled
        // while the CPU runs.
        if (runMode() == debugger::kStopped)
            if (auto* trace = formControl<QWidget>(form, "Trace"))
                trace->setEnabled(on);
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::setTraceRegisters(slot, on);
    });
    f.bind(QStringLiteral("ClearCyclesClick"), [this] {
        if (!attached)
            return;
        {
            std::lock_guard hold(machineapi::defaultMachineLock());
            debugger::markCycles(slot);
        }
        if (auto* total = formControl<QLineEdit>(form, "TotalCycles")) {
            // Blocked so that setting the text does not come back as an edit.
            const QSignalBlocker block(total);
            total->setText(QStringLiteral("0"));
        }
    });
    for (const char* name : kDebugFormIdleHandlers)
        f.bind(QLatin1String(name), [] {});
    bindBreakpointHandlers();
    bindFileHandlers();
    f.bind(QStringLiteral("CodeAddressChange"), [this] { goToCodeAddress(); });
    f.bind(QStringLiteral("SearchClick"), [this] { searchClick(); });
    f.bind(QStringLiteral("WriteClick"), [this] { writeClick(); });
    f.bind(QStringLiteral("AddWatch1Click"), [this] {
        // The memory space follows the Type box only when the menu was opened over MemAddress;
        // from another field the watch is in space 0.
        QWidget* on = popupComponent(*form, "EditMenu");
        int space = 0;
        if (on && on == formControl<QWidget>(form, "MemAddress"))
            if (auto* type = formControl<QComboBox>(form, "Type"))
                space = std::max(0, type->currentIndex());
        createWatch(popupText("EditMenu"), space, 1, QStringLiteral("Watch"));
    });
    f.bind(QStringLiteral("CreateWatchClick"), [this] {
        auto* address = formControl<QLineEdit>(form, "MemAddress");
        auto* type = formControl<QComboBox>(form, "Type");
        createWatch(address ? address->text() : QString(), type ? std::max(0, type->currentIndex()) : 0, 1,
                    QStringLiteral("Watch"));
    });
    f.bind(QStringLiteral("DeleteWatchClick"), [this] { deleteWatches(); });
    f.bind(QStringLiteral("DisplayCodeClick"), [this] {
        const QString text = popupText("EditMenu");
        if (auto* code = formControl<QLineEdit>(form, "CodeAddress"))
            if (code->text() != text)
                code->setText(text);
        // Called outright because setting an unchanged text raises no change event, and the list
        // may have moved since the address was entered.
        goToCodeAddress();
    });
    f.bind(QStringLiteral("DisplayMemoryClick"), [this] {
        if (auto* mem = formControl<QLineEdit>(form, "MemAddress"))
            mem->setText(popupText("EditMenu"));
    });
    f.bind(QStringLiteral("HexViewer1Click"), [this] { openHexViewer(); });
    f.bind(QStringLiteral("TypeChange"), [this] {
        auto* type = formControl<QComboBox>(form, "Type");
        memoryType = type ? std::max(0, type->currentIndex()) : 0;
        memView->setSpace(memoryType);
    });
    f.bind(QStringLiteral("locktopcClick"), [this] { repaintViews(); });
    f.bind(QStringLiteral("Panel1Resize"), [this] { repaintViews(); });
    f.bind(QStringLiteral("RegistersChange"), [this] { registersChange(); });
    // Bound with its event because one handler serves the register fields and needs the sender to
    // know which was edited.
    f.bindEvent(QStringLiteral("RegChange"),
                [this](const dfm::Event& e) { writeRegister(qobject_cast<QLineEdit*>(e.sender)); });
    // Redraws from codeAddress, so a resize keeps the listing where it is. While the CPU runs, the
    // next refresh fills the list instead.
    auto refill = [this] {
        if (attached && runMode() == debugger::kStopped)
            showCode(codeAddress);
    };
    f.bind(QStringLiteral("FormResize"), refill);
    f.bind(QStringLiteral("Splitter1Moved"), refill);
}

// ---- attaching and detaching

void DebugForm::Impl::attach()
{
    debugger::CpuInfo info;
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        // A window can be open yet not attached: with no game loaded, with a closed game, or for a
        // slot that has no CPU.
        attached =
            machineapi::isGameLoaded() && !machineapi::isGameClosed() && debugger::cpuInfo(slot, &info);
    }
    const int g = hooks.loadGeneration ? hooks.loadGeneration() : 0;
    const int previous = lastGeneration;
    lastGeneration = g;
    cpuKind = attached ? info.kind : 0;

    // A unique_lock, so that it can be released further down, before the register tabs are rebuilt
    // and refresh takes the lock itself.
    std::unique_lock hold(machineapi::defaultMachineLock());
    if (attached) {
        debugger::setEnabled(slot, true);
        auto* traceon = formControl<QAbstractButton>(form, "Traceon");
        // The check box belongs to the window and the setting to the slot, so the box's state is
        // passed on at each attach.
        debugger::setTraceRegisters(slot, traceon && traceon->isChecked());
        window->setWindowTitle(QString::fromLatin1(info.role));
    } else {
        window->setWindowTitle(slotTitle(slot));
    }

    // Maps register names to table indexes. It is emptied even when nothing is attached, so no
    // index from a previous CPU's table survives.
    registerIndex.clear();
    if (attached) {
        const debugger::RegisterInfo* table = debugger::registerTable(slot);
        const int count = debugger::registerCount(slot);
        for (int i = 0; table && i < count; ++i)
            registerIndex.insert(QString::fromLatin1(table[i].name), i);
    }

    // Clearing an edit raises the same change event as typing does. The guard marks these changes
    // as the window's own, so they are not taken for register values to write.
    registerGuard = true;
    for (int p = 0; p < kPanels; ++p) {
        if (p == kStatisticsPanel || !panels[size_t(p)])
            continue;
        for (QLineEdit* edit : panels[size_t(p)]->findChildren<QLineEdit*>())
            edit->clear();
    }
    registerGuard = false;

    // Slot -1 tells a view that it has no CPU to read. The watches, the hex viewer and the memory
    // view must all be told, or one would go on showing the old slot.
    const int viewSlot = attached ? slot : -1;
    for (WatchWin* w : watches)
        if (w->view)
            w->view->setSlot(viewSlot);
    if (hexViewer && hexViewer->view)
        hexViewer->view->setSlot(viewSlot);
    memView->setSlot(viewSlot);

    // A changed generation means that a game was loaded since the last attach, so the breakpoints
    // kept by the window replace the slot's. Closing and reopening the window under the same
    // generation leaves the slot's breakpoints as they are.
    if (attached && g != previous) {
        for (int kind = 0; kind < 3; ++kind) {
            debugger::clearBreakpoints(slot, kind);
            for (const debugger::Breakpoint& bp : keptBreakpoints[size_t(kind)])
                debugger::addBreakpoint(slot, bp);
        }
    }
    // The base is taken while the lock is still held and the clock restarts right after, so cycles
    // and time are counted from nearly the same moment.
    cycleBase = attached ? debugger::totalCycles(slot) : 0;
    hold.unlock();
    restartCycleClock();
    rebuildRegisterTabs();
    if (attached)
        refresh();
}

// Ends the search, gives up the slot, then empties the window. The slot is disabled only if it was
// attached, and keptBreakpoints is not touched, so a later attach can restore them after a new
// load.
void DebugForm::Impl::detach()
{
    stopSearch();
    if (attached) {
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::setEnabled(slot, false);
    }
    attached = false;
    cpuKind = 0;
    if (auto* code = formControl<QListWidget>(form, "Code"))
        code->clear();
    if (auto* stack = formControl<QListWidget>(form, "Stack"))
        stack->clear();
    memView->setSlot(-1);
    for (WatchWin* w : watches)
        if (w->view)
            w->view->setSlot(-1);
    if (hexViewer && hexViewer->view)
        hexViewer->view->setSlot(-1);
    window->setWindowTitle(slotTitle(slot));
    for (const char* name : kDebugFormDetachEdits) {
        if (auto* edit = formControl<QLineEdit>(form, name)) {
            // These clears are the window's own and must not reach the form as edits.
            const QSignalBlocker block(edit);
            edit->clear();
        }
    }
    if (auto* bar = formControl<QProgressBar>(form, "LoadBar"))
        bar->setValue(0);
    stepTimer->stop();
    rebuildRegisterTabs();
}

// ---- run control

int DebugForm::Impl::runMode() const
{
    std::lock_guard hold(machineapi::defaultMachineLock());
    return debugger::runMode(slot);
}

// Sets the buttons for one of three states: not attached, running, or held. Only the running state
// keeps the periodic refresh going, and only with the Update box ticked.
void DebugForm::Impl::updateRunButtons()
{
    auto enable = [this](const char* name, bool on) {
        if (auto* b = formControl<QWidget>(form, name))
            b->setEnabled(on);
    };
    if (!attached) {
        for (const char* name : {"Run", "Step", "FastStep", "Stop", "Reset"})
            enable(name, false);
        refreshTimer->stop();
        return;
    }
    const int m = runMode();
    if (m == debugger::kRunning) {
        for (const char* name : {"Run", "Step", "FastStep", "Trace"})
            enable(name, false);
        enable("Stop", true);
        enable("Reset", true);
        auto* update = formControl<QAbstractButton>(form, "Update");
        if (update && update->isChecked())
            refreshTimer->start();
        return;
    }
    // During a fast step the CPU is held between ticks, so the mode alone does not show it. The
    // active timer does, and it leaves Stop and Reset enabled but not Run, Step, FastStep or
    // Trace.
    const bool f = stepTimer->isActive();
    for (const char* name : {"Run", "Step", "FastStep"})
        enable(name, !f);
    enable("Stop", f);
    enable("Reset", true);
    auto* traceon = formControl<QAbstractButton>(form, "Traceon");
    enable("Trace", traceon && traceon->isChecked() && !f);
    refreshTimer->stop();
}

// ---- refresh

void DebugForm::Impl::restartCycleClock()
{
    // An installed clock function takes the place of the built-in timer. cycleElapsed makes the
    // same choice, so both must see the same clock setting for the difference to mean anything.
    if (clock)
        clockStart = clock();
    else
        cycleClock.restart();
}

qint64 DebugForm::Impl::cycleElapsed() const
{
    return clock ? clock() - clockStart : cycleClock.elapsed();
}

void DebugForm::Impl::refresh()
{
    if (!attached)
        return;
    // Held for the whole redraw, so that code, stack and registers show one moment of the machine.
    // showCode takes the same lock again, so the lock has to be recursive.
    std::lock_guard hold(machineapi::defaultMachineLock());
    const uint32_t c = debugger::totalCycles(slot);
    const int m = debugger::runMode(slot);
    auto clearLastAccess = [this] {
        for (const char* name : {"Raddr", "Rvalue", "Waddr", "Wvalue"}) {
            if (auto* edit = formControl<QLineEdit>(form, name)) {
                const QSignalBlocker block(edit);
                edit->clear();
            }
        }
    };
    if (m == debugger::kRunning) {
        // The last read and write shown belong to the stop that has just ended.
        if (lastMode == debugger::kStopped)
            clearLastAccess();
        // No cycles have passed since the base and the slot was already running, so the costly
        // redraw is left out.
        if (c == cycleBase && lastMode == debugger::kRunning)
            return;
    } else if (m == debugger::kSingleStep) {
        clearLastAccess();
    } else {
        showBreakHit(m);
    }
    lastMode = m;
    // The listing returns to the current pc, which also replaces an address chosen through
    // CodeAddress.
    codeAddress = int(debugger::pc(slot));
    codePage = debugger::page(slot);
    showCode(codeAddress);
    refreshCycles(c);
    repaintViews();
    refreshStack();
    showRegisters();
}

void DebugForm::Impl::repaintViews()
{
    if (memView)
        memView->update();
    for (WatchWin* w : watches)
        if (w->view)
            w->view->update();
}

void DebugForm::Impl::showCode(int address)
{
    auto* code = formControl<QListWidget>(form, "Code");
    if (!code)
        return;
    ++codeFills;
    code->clear();
    // Only whole rows are counted: a viewport ten and a half rows high lists ten lines. The
    // minimum of 1 covers a list that has not been laid out yet.
    const int n = std::max(1, code->viewport()->height() / kCodeRowHeight);
    std::lock_guard hold(machineapi::defaultMachineLock());
    const uint32_t pc = debugger::pc(slot);
    uint32_t at = uint32_t(address);
    char buffer[512];
    for (int i = 0; i < n; ++i) {
        buffer[0] = 0;
        const int length = debugger::disassemble(slot, at, buffer, int(sizeof buffer));
        QString text = QString::fromLatin1(buffer);
        const std::string note = debugger::annotation(slot, at);
        if (!note.empty())
            text += QStringLiteral("  ; ") + QString::fromLocal8Bit(note.c_str());
        auto* item = new QListWidgetItem(text);
        // The address and page travel with the item, so a handler can use them without parsing the
        // text.
        item->setData(Qt::UserRole, uint(at));
        item->setData(Qt::UserRole + 1, debugger::page(slot));
        item->setSizeHint(QSize(0, kCodeRowHeight));
        if (at == pc)
            item->setBackground(QColor(255, 255, 192));
        code->addItem(item);
        // A disassembler may report 0 where its view ends; stepping by at least 1 keeps the
        // listing moving instead of repeating one address.
        at += length < 2 ? 1u : uint32_t(length);
    }
}

void DebugForm::Impl::goToCodeAddress()
{
    if (!attached)
        return;
    // Both held modes are accepted, but a running or stepping slot is not, since its next refresh
    // would move the listing back to the pc.
    const int m = runMode();
    if (m != debugger::kStopped && m != debugger::kStoppedListing)
        return;
    auto* edit = formControl<QLineEdit>(form, "CodeAddress");
    if (!edit)
        return;
    const PagedMask parsed = parsePagedMask(edit->text());
    codeAddress = int(parsed.value);
    // A negative page from the parser is taken as page 0.
    codePage = std::max(0, parsed.page);
    showCode(codeAddress);
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        // Turns kStoppedListing into kStopped, so the buttons and the resize handling, which test
        // for kStopped, apply to the new listing.
        debugger::setRunMode(slot, debugger::kStopped);
    }
    updateRunButtons();
}

void DebugForm::Impl::scrollWheel(int delta)
{
    // The flag is set by whichever widget the pointer last entered. With the focus in the Type box
    // the memory view does not scroll.
    if (wheelToMemory) {
        auto* type = formControl<QWidget>(form, "Type");
        if (!type || !type->hasFocus())
            memView->scrollBy(delta);
        return;
    }
    auto* code = formControl<QListWidget>(form, "Code");
    if (!code)
        return;
    QScrollBar* bar = code->verticalScrollBar();
    // Moves one row per wheel event however large the delta is; a positive delta, the wheel turned
    // away from the user, goes up.
    bar->setValue(bar->value() + (delta <= 0 ? 1 : -1));
}

// ---- the window's event filter

bool DebugForm::eventFilter(QObject* watched, QEvent* event)
{
    Impl& i = *d;
    auto* code = formControl<QListWidget>(i.form, "Code");
    const QEvent::Type type = event->type();
    if (watched == i.window) {
        // Closing stops the refresh and hides the watch windows but does not detach. The event is
        // passed on, so the window still closes.
        if (type == QEvent::Close) {
            i.refreshTimer->stop();
            for (WatchWin* w : i.watches)
                if (w->form && w->form->window)
                    w->form->window->hide();
        } else if (type == QEvent::Wheel) {
            i.scrollWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
            // Returning true consumes the event, so the turn is not handled a second time by the
            // window.
            return true;
        } else if (type == QEvent::Resize) {
            // The window's layout sizes the code list after this filter has seen the event.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Tested when the queued call runs and not when it is posted, because the CPU
                    // may have been started or the window detached in between.
                    if (d->attached && d->runMode() == debugger::kStopped)
                        d->showCode(d->codeAddress);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    if (watched == formControl<QScrollBar>(i.form, "ScrollBar1")) {
        if (type == QEvent::Enter)
            i.wheelToMemory = true;
        return false;
    }
    if (code && (watched == code || watched == code->viewport())) {
        if (type == QEvent::Enter) {
            code->setFocus();
            // Over the code list the wheel scrolls code only in kStoppedListing; in the other
            // modes it still moves the memory view.
            i.wheelToMemory = !(i.attached && i.runMode() == debugger::kStoppedListing);
        } else if (type == QEvent::Wheel) {
            i.scrollWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
            // Consumed so that the list does not add its own scrolling to the one row moved by
            // scrollWheel.
            return true;
        }
    }
    return false;
}

} // namespace debugui
