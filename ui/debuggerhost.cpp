// The debugger windows the main window hosts (the classic form of each processor slot and the
// machine debugger) and the debugger core's stop notice, which reaches them on the GUI thread.
#include "base/debugreport.h"
#include "debugger/core/debugger.h"
#include "debugger/ui/debugform.h"
#include "debugger/ui/vorndebugger.h"
#include "machine/host/machineapi.h"
#include "machine/host/machineworker.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QFileInfo>
#include <QTimer>

void MainWindow::openDebugger(int slot)
{
    if (slot < 0 || slot >= static_cast<int>(debugForms.size()))
        return;
    auto& form = debugForms[static_cast<std::size_t>(slot)];
    if (!form) {
        if (!hosts.makeDebugForm) {
            showStatus(notAvailableText(QStringLiteral("Debugger")), kNotAvailableMs);
            return;
        }
        DebugFormSlot::Host host;
        host.gameFolder = [this] {
            return QFileInfo(QString::fromLocal8Bit(gameFilePath().c_str())).absolutePath();
        };
        host.loadCount = [this] { return cabinet ? cabinet->loadGeneration : 0; };
        form = hosts.makeDebugForm(*this, slot, std::move(host));
        if (!form)
            return;
        debugNotify();
    }
    form->show();
}

namespace {

// The classic debugger form behind the main window's slot interface.
class ClassicDebugForm final : public DebugFormSlot {
public:
    ClassicDebugForm(QWidget* parent, int slot, DebugFormSlot::Host host)
        : form_(parent, slot, hooksOf(std::move(host)))
    {
    }
    void show() override { form_.open(); }
    void attach() override { form_.attach(); }
    void detach() override { form_.detach(); }
    void onNotify() override { form_.stopNotice(); }
    QString test(const QString& command, const QString& text) override
    {
        return form_.uiCommand(command, text);
    }

private:
    static debugui::DebugForm::Hooks hooksOf(DebugFormSlot::Host host)
    {
        debugui::DebugForm::Hooks hooks;
        hooks.gameFolder = std::move(host.gameFolder);
        hooks.loadGeneration = std::move(host.loadCount);
        return hooks;
    }
    debugui::DebugForm form_;
};

} // namespace

std::unique_ptr<DebugFormSlot> MainWindow::makeClassicDebugForm(MainWindow& window, int slot,
                                                                DebugFormSlot::Host host)
{
    return std::make_unique<ClassicDebugForm>(&window, slot, std::move(host));
}

void MainWindow::debugFormsFollowGame(bool loaded)
{
    for (auto& form : debugForms) {
        if (!form)
            continue;
        if (loaded)
            form->attach();
        else
            form->detach();
    }
}

void MainWindow::refreshDebuggers()
{
    if (machineDebugger && machineDebuggerWidget && machineDebuggerWidget->isVisible())
        machineDebugger->rebuildCpuList();
    debugFormsFollowGame(true);
}

namespace {

// The debugger window of this build behind the main window's slot; it goes with its window.
class VornDebuggerSlot final : public QObject, public MachineDebuggerSlot {
public:
    explicit VornDebuggerSlot(debugui::VornDebugger* window) : QObject(window), window_(window) {}
    QWidget* widget() override { return window_; }
    void refresh() override { window_->refresh(); }
    void stepTick() override { window_->stepTick(); }
    void fillCpuList() override { window_->syncCpus(true); }
    void rebuildCpuList() override { window_->syncCpus(false); }
    bool stopNotice(int slot, bool finalNotice) override
    {
        window_->stopNotice(slot, finalNotice);
        return true;
    }
    QString test(const QString& command) override { return window_->command(command); }

private:
    debugui::VornDebugger* window_;
};

} // namespace

MachineDebuggerSlot* MainWindow::makeVornDebugger(MainWindow& window)
{
    auto* dialog = new debugui::VornDebugger(&window);
    return new VornDebuggerSlot(dialog);
}

void MainWindow::openMachineDebugger()
{
    if (!machineDebuggerWidget) {
        // Its widget went with its parent: the object it belonged to is gone too.
        machineDebugger = nullptr;
        if (!hosts.makeMachineDebugger) {
            showStatus(notAvailableText(QStringLiteral("Debugger")), kNotAvailableMs);
            return;
        }
        machineDebugger = hosts.makeMachineDebugger(*this);
        if (!machineDebugger || !machineDebugger->widget()) {
            machineDebugger = nullptr;
            return;
        }
        machineDebuggerWidget = machineDebugger->widget();
        debugNotify();
    }
    QWidget* w = machineDebuggerWidget;
    const bool wasVisible = w->isVisible();
    w->show();
    w->raise();
    w->activateWindow();
    if (!wasVisible)
        machineDebugger->fillCpuList();
}

void MainWindow::debugNotify()
{
    // The core calls these on the thread that runs the machine; the windows are the GUI
    // thread's, so the notice and the report lines are handed over (at once when they already
    // run there). They are put in while the machine is held, and the window removes them when it
    // goes.
    setDebugHooks(true);
}

void MainWindow::setDebugHooks(bool on)
{
    auto install = [this, on] {
        if (!on) {
            debugger::setStopNotifier({});
            debugger::setReportSink({});
            return;
        }
        // The core sends two notices per stop, the cause's and then the one of mode 7; which one
        // this is can only be told here, before the hand-over.
        debugger::setStopNotifier([this](int slot) {
            const bool finalNotice = debugger::runMode(slot) == debugger::kStopped;
            handOver([this, slot, finalNotice] { debugStopped(slot, finalNotice); });
        });
        debugger::setReportSink(reportSinkToLog());
    };
    if (worker) {
        TicketLock held(worker->lock());
        install();
    } else {
        install();
    }
    debugNotifyInstalled = on;
    reportSinkInstalled = on;
}

void MainWindow::setReportSinkHook(bool on)
{
    // The machines' own messages (circuit notes, device reports) use the same sink as the
    // debugger's, so the diagnostics window hears them from the first game on, not only after a
    // debugger window was opened.
    auto install = [this, on] { debugger::setReportSink(on ? reportSinkToLog() : debugger::ReportSink{}); };
    if (worker) {
        TicketLock held(worker->lock());
        install();
    } else {
        install();
    }
    reportSinkInstalled = on;
}

debugger::ReportSink MainWindow::reportSinkToLog()
{
    return [this](int code, const std::string& text) {
        handOver([this, code, text] {
            if (neighbours.dataWindowLog)
                neighbours.dataWindowLog(code, text);
        });
    };
}

void MainWindow::debugStopped(int slot, bool finalNotice)
{
    if (slot == 0 || slot == 1)
        if (auto& form = debugForms[static_cast<std::size_t>(slot)])
            form->onNotify();
    if (!machineDebuggerWidget || !machineDebugger || !machineDebuggerWidget->isVisible())
        return;
    MachineDebuggerSlot& d = *machineDebugger;
    if (d.stopNotice(slot, finalNotice))
        return;
    if (d.tempBreakpoint >= 0 && d.tempBreakpointSlot == slot) {
        TicketLock held(machineapi::defaultMachineLock());
        debugger::deleteBreakpoint(slot, debugger::kExecute, d.tempBreakpoint);
        d.tempBreakpoint = -1;
    }
    if (!finalNotice || slot != d.currentSlot)
        return;
    QTimer::singleShot(0, machineDebuggerWidget, [this] {
        if (!machineDebuggerWidget || !machineDebugger)
            return;
        if (machineDebugger->stepsLeft <= 0)
            machineDebugger->refresh();
        else
            machineDebugger->stepTick();
    });
}
