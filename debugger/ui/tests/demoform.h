#pragma once
// The demo game loaded into the default machine with a classic debugger form per slot on it, and
// the same with slot 0's target replaced by fake memory; shared by the debugger form's suites.
#include "debugger/core/debugger.h"
#include "debugger/ui/debugform.h"
#include "demo/mpu4demo.h"
#include "drivers/tmpu4.h"
#include "faketarget.h"
#include "forms/form.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

#include "base/testsupport/tempdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <vector>

namespace debugformtest {

using debugui::DebugForm;

constexpr int32_t kDemoMs = MPU4_20::kClock / 1000;

// The demo game loaded into the default machine and one debugger form per slot on it.
struct DemoForm {
    testsupport::TempDir dir;
    MachineHost& host = defaultMachine();
    TMPU4_20* drv = nullptr;
    int generation = 1;
    std::unique_ptr<DebugForm> form;
    std::unique_ptr<DebugForm> slave;
    std::vector<int> notices;

    DemoForm()
    {
        namespace fs = std::filesystem;
        fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
        fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));
        fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));
        installGameLoader();
        debugger::installHostLink();
        debugger::reset();
        load();
        DebugForm::Hooks hooks;
        hooks.loadGeneration = [this] { return generation; };
        form = std::make_unique<DebugForm>(nullptr, 0, hooks);
        slave = std::make_unique<DebugForm>(nullptr, 1, hooks);
        // The main window hands the notices over; here they arrive inside the slice.
        debugger::setStopNotifier([this](int slot) {
            notices.push_back(debugger::runMode(slot));
            if (slot == 0)
                form->stopNotice();
        });
    }
    ~DemoForm()
    {
        debugger::setStopNotifier({});
        form.reset();
        slave.reset();
        host.closeGame();
        debugger::reset();
    }
    void load()
    {
        ASSERT_TRUE(host.loadGame(dir.file("mpu4demo.gam"))) << host.lastLoadError();
        drv = dynamic_cast<TMPU4_20*>(host.driver());
        ASSERT_NE(drv, nullptr);
    }
    DebugForm::Impl& impl() { return form->impl(); }
    template <class T> T* get(const char* name, DebugForm* f = nullptr)
    {
        return qobject_cast<T*>((f ? f : form.get())->form()->find(QLatin1String(name)));
    }
    void click(const char* name) { get<QAbstractButton>(name)->click(); }
    void slice(int ms = 1) { host.runSlice(ms * kDemoMs); }
    // Opens the window and stops the processor after the next instruction.
    void openStopped()
    {
        form->open();
        click("Stop");
        slice();
        ASSERT_EQ(debugger::runMode(0), debugger::kStopped);
    }
    QTabBar* tabs(DebugForm* f = nullptr) { return get<QWidget>("Registers", f)->findChild<QTabBar*>(); }
    QStringList tabTitles(DebugForm* f = nullptr)
    {
        QStringList titles;
        for (int i = 0; i < tabs(f)->count(); ++i)
            titles << tabs(f)->tabText(i);
        return titles;
    }
    QListWidget* code() { return get<QListWidget>("Code"); }
    int registerIndex(const char* name)
    {
        for (int i = 0; i < debugger::registerCount(0); ++i)
            if (QLatin1String(debugger::registerTable(0)[i].name) == QLatin1String(name))
                return i;
        return -1;
    }
    // Which run buttons are enabled, in the order RUN, STEP, FAST STEP, STOP, RESET.
    std::vector<bool> runButtons(DebugForm* f = nullptr)
    {
        std::vector<bool> on;
        for (const char* name : {"Run", "Step", "FastStep", "Stop", "Reset"})
            on.push_back(get<QWidget>(name, f)->isEnabled());
        return on;
    }
};

inline void wheel(QWidget* target, int delta)
{
    const QPointF at(5, 5);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

inline void enter(QWidget* target)
{
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(target, &e);
}

// The demo loaded (so a game is in), with slot 0's target replaced by fake memory.
struct FakeForm : DemoForm {
    debugtest::FakeSpaces spaces;

    explicit FakeForm(size_t size = 0x200)
    {
        spaces.bytes[0].assign(size, 0);
        spaces.bytes[2].assign(size, 0);
    }
    void attachFake()
    {
        spaces.attach();
        form->open();
        debugger::setRunMode(0, debugger::kStopped);
    }
    void put(uint32_t at, std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            spaces.bytes[0][at++] = b;
    }
    void searchFor(const char* pattern, const char* from)
    {
        get<QLineEdit>("SearchData")->setText(QLatin1String(pattern));
        get<QLineEdit>("SearchAddress")->setText(QLatin1String(from));
        click("Search");
        while (form->searching())
            QApplication::processEvents();
    }
};

} // namespace debugformtest
