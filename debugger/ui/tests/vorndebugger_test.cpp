// The debugger window of the Debug menu on the demo machine (loaded through the game loader, so
// the host builds its real 6809 target) and over fake slots: holding and releasing, steps, run
// to, the text commands, the register grid and the views.
#include "debugger/core/debugger.h"
#include "debugger/core/registers.h"
#include "debugger/ui/vorndebugger.h"
#include "demo/mpu4demo.h"
#include "drivers/tm1a.h"
#include "drivers/tmpu4.h"
#include "faketarget.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

#include "base/testsupport/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using debugui::VornDebugger;

namespace {

// Clock cycles in a millisecond, the length of one slice.
constexpr int32_t kVornDemoMs = MPU4_20::kClock / 1000;

// Runs a copy of the demo game with a debugger window over it. The window is built after the load
// but not shown, so a test can let the processor run before open() holds it.
struct DemoDebugger {
    testsupport::TempDir dir;
    MachineHost& host = defaultMachine();
    std::unique_ptr<VornDebugger> dbg;

    DemoDebugger()
    {
        namespace fs = std::filesystem;
        // The three files go into one directory under the names used here, and the game is loaded
        // from there.
        fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
        fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));
        fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));
        installGameLoader();
        debugger::installHostLink();
        // Clears what an earlier test left in the slots. Both this and the host link come before
        // the load, which is what fills slot 0.
        debugger::reset();
        EXPECT_TRUE(host.loadGame(dir.file("mpu4demo.gam"))) << host.lastLoadError();
        dbg = std::make_unique<VornDebugger>();
        // The main window hands the notices over; here they arrive inside the slice, which
        // holds the same recursive lock.
        debugger::setStopNotifier(
            [this](int slot) { dbg->stopNotice(slot, debugger::runMode(slot) == debugger::kStopped); });
    }
    ~DemoDebugger()
    {
        // The notifier uses dbg, so it is taken out before the window is destroyed. The game
        // closes after that, and the slots are reset last.
        debugger::setStopNotifier({});
        dbg.reset();
        host.closeGame();
        debugger::reset();
    }
    // Showing the window and bringing its processor list up to date is what stops slot 0.
    void open()
    {
        dbg->show();
        dbg->syncCpus(true);
    }
    void slice() { host.runSlice(kVornDemoMs); }
    // Slices and event turns until the pending steps are done and the processor is held again.
    void settleSteps()
    {
        // Both conditions are needed: the count can reach 0 while the last step is still to run.
        // The limit of 2000 slices turns a step that does not end into a failed check instead of a
        // hang.
        for (int i = 0; i < 2000 && (dbg->stepsLeft > 0 || debugger::runMode(0) != debugger::kStopped); ++i) {
            // The slice runs the processor; the event turn lets the window act on the stop and
            // start the next step.
            slice();
            QApplication::processEvents();
        }
        QApplication::processEvents();
    }
};

} // namespace

TEST(VornDebugger, OpeningHoldsTheMainProcessorAndClosingReleasesBoth)
{
    DemoDebugger d;
    // The processor runs first, so the stop seen below comes from opening the window.
    d.slice();
    d.open();
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
    EXPECT_EQ(d.dbg->status->text(), QStringLiteral("stopped"));
    EXPECT_EQ(d.dbg->runButton->text(), QStringLiteral("Run"));
    EXPECT_EQ(d.dbg->cpuList->count(), debugger::presentCount());
    EXPECT_EQ(d.dbg->cpuList->itemText(0), QStringLiteral("Main CPU (0)"));
    EXPECT_TRUE(debugger::enabled(0));
    debugger::Breakpoint bp;
    bp.address = 0x1234;
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    d.dbg->close();
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    EXPECT_FALSE(debugger::enabled(0));
    // Starts at 0, which would be a valid index, so the -1 below must have been written by
    // breakHit.
    int hit = 0;
    debugger::breakHit(0, debugger::kExecute, &hit);
    EXPECT_EQ(hit, -1);
    // Closing keeps the entry and switches the slot off. The entry is still counted but is no
    // longer hit.
    EXPECT_EQ(debugger::breakpointCount(0, debugger::kExecute), 1);
}

TEST(VornDebugger, StepButtonsExecuteExactlyTheirCount)
{
    DemoDebugger d;
    d.open();
    for (int i = 0; i < 3; ++i) {
        const int counts[3] = {1, 10, 100};
        // The trace count goes on growing from button to button, so each round measures the
        // difference from its own start.
        const int before = debugger::traceCount(0);
        d.dbg->stepButtons[i]->click();
        d.settleSteps();
        EXPECT_EQ(debugger::traceCount(0) - before, counts[i]) << d.dbg->stepButtons[i]->text().toStdString();
        EXPECT_EQ(d.dbg->stepsLeft, 0);
        EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
    }
}

TEST(VornDebugger, RunToAddsOneEntryAndRemovesExactlyThatOne)
{
    DemoDebugger d;
    d.open();
    debugger::Breakpoint bp;
    bp.address = 0x9000;
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    bp.address = 0x9100;
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    // The blank and the dollar sign in front are accepted and the rest is read as hex.
    d.dbg->runToEdit->setText(QStringLiteral(" $1234"));
    QTest::keyClick(d.dbg->runToEdit, Qt::Key_Return);
    EXPECT_EQ(debugger::breakpointCount(0, debugger::kExecute), 3);
    // Entries 0 and 1 were added above, so the run-to entry is at index 2.
    EXPECT_EQ(d.dbg->tempBreakpoint, 2);
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    // Another window removed an entry in front: the index no longer names the run-to entry.
    ASSERT_TRUE(debugger::deleteBreakpoint(0, debugger::kExecute, 0));
    // A single step brings a stop without reaching 0x1234. The entry goes on any stop of its slot,
    // not just when its address is hit.
    debugger::setRunMode(0, debugger::kSingleStep);
    d.slice();
    QApplication::processEvents();
    ASSERT_EQ(debugger::breakpointCount(0, debugger::kExecute), 1);
    ASSERT_TRUE(debugger::getBreakpoint(0, debugger::kExecute, 0, &bp));
    EXPECT_EQ(bp.address, 0x9100u) << "only the run-to entry goes";
    EXPECT_EQ(d.dbg->tempBreakpoint, -1);

    // Unreadable text does nothing.
    d.dbg->runToEdit->setText(QStringLiteral("zz"));
    // The processor stays stopped: text that is not read must not start a run without an entry to
    // end it.
    QTest::keyClick(d.dbg->runToEdit, Qt::Key_Return);
    EXPECT_EQ(debugger::breakpointCount(0, debugger::kExecute), 1);
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
}

TEST(VornDebugger, CommandsAnswerTheSlotModeAndProgramCounter)
{
    DemoDebugger d;
    d.open();
    // Built from the state after the command, so call it after command(). No slice runs in
    // between, so the program counter is the one the answer was made from.
    auto answer = [&] {
        return QStringLiteral("cpu %1 reason %2 pc %3")
            .arg(d.dbg->selectedSlot)
            .arg(debugger::runMode(d.dbg->selectedSlot))
            .arg(QString::number(debugger::pc(0), 16));
    };
    struct Case {
        const char* text;
        int mode;
    };
    // The order matters, as each case starts from the mode the one before left. "cpu1" and
    // "nonsense" must keep the stop, and "step" comes last because its step stays pending until
    // slices run.
    const Case cases[] = {{"run", debugger::kRunning},
                          {"stop", debugger::kStopped},
                          {"cpu1", debugger::kStopped},
                          {"nonsense", debugger::kStopped},
                          {"step", debugger::kSingleStep}};
    for (const Case& c : cases) {
        const QString got = d.dbg->command(QLatin1String(c.text));
        EXPECT_EQ(got, answer()) << c.text;
        EXPECT_EQ(debugger::runMode(0), c.mode) << c.text;
        EXPECT_EQ(d.dbg->selectedSlot, 0) << c.text << ": the demo board has one processor";
    }
    // Finishes the step left by the last case, so that the run below starts from a stop.
    d.settleSteps();
    // The address follows the two letters directly. The command adds the entry and starts the
    // processor.
    const QString got = d.dbg->command(QStringLiteral("bpC123"));
    EXPECT_EQ(got, answer());
    ASSERT_EQ(debugger::breakpointCount(0, debugger::kExecute), 1);
    debugger::Breakpoint bp;
    ASSERT_TRUE(debugger::getBreakpoint(0, debugger::kExecute, 0, &bp));
    EXPECT_EQ(bp.address, 0xC123u);
    EXPECT_FALSE(bp.logs);
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
}

TEST(VornDebugger, RegisterCellsEditableOnlyWhenWritableAndStopped)
{
    DemoDebugger d;
    d.open();
    const int n = debugger::registerCount(0);
    ASSERT_GT(n, 0);
    const debugger::RegisterInfo* table = debugger::registerTable(0);
    // Eight registers to a row, each with a name cell and a value cell. Register 11 is in row 1
    // with its name in column 6 and its value in column 7.
    auto editable = [&](int i) {
        return bool(d.dbg->registers->item(i / 8, 2 * (i % 8) + 1)->flags() & Qt::ItemIsEditable);
    };
    int writable = -1;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(editable(i), table[i].writable) << table[i].name;
        EXPECT_FALSE(d.dbg->registers->item(i / 8, 2 * (i % 8))->flags() & Qt::ItemIsEditable);
        // Picks the first writable register of two hex digits that is not shown in binary, so that
        // "5A" fits it exactly.
        if (table[i].writable && !table[i].binary && writable < 0 && table[i].digits == 2)
            writable = i;
    }
    ASSERT_GE(writable, 0);
    // Changing the text of the cell is what writes the register; there is no button to press.
    d.dbg->registers->item(writable / 8, 2 * (writable % 8) + 1)->setText(QStringLiteral("5A"));
    EXPECT_EQ(debugger::getRegister(0, writable), 0x5Au);
    // From here on the writable registers lose their editable cells as well.
    d.dbg->command(QStringLiteral("run"));
    for (int i = 0; i < n; ++i)
        EXPECT_FALSE(editable(i)) << table[i].name << " while running";
}

TEST(VornDebugger, RegisterDisplayNames)
{
    struct Case {
        const char* raw;
        const char* shown;
    };
    // Most names lose the prefix of their processor. The h8 registers count from 1 and are shown
    // from 0, so h8reg8 is ER7. Some i960 registers get their usual names, and a name without a
    // known prefix stays as it is.
    const Case cases[] = {{"i960_R31", "fp"},        {"i960_R0", "pfp"}, {"i960_R16", "g0"},
                          {"h8reg1", "ER0"},         {"h8reg8", "ER7"},  {"h8pc", "PC"},
                          {"h8ccr", "CCR"},          {"M68000D3", "D3"}, {"MCF5206e_PC", "_PC"},
                          {"M6809_flags", "flags"},  {"M6809_PC", "PC"}, {"Z80_SP", "SP"},
                          {"Pagelatch", "Pagelatch"}};
    for (const Case& c : cases)
        EXPECT_EQ(debugui::registerDisplayName(QLatin1String(c.raw)), QLatin1String(c.shown)) << c.raw;
}

TEST(VornDebugger, FakeSlotViewsShowHolesAndTheMissingStack)
{
    debugger::reset();
    debugtest::FakeSpaces spaces;
    // Two kinds of hole: byte 1 exists but cannot be read, and from byte 4 on the space has ended.
    // Both are dumped as "--".
    spaces.bytes[0] = {'A', -1, 0x41, 7};
    spaces.attach(0);
    VornDebugger dbg;
    dbg.show();
    dbg.syncCpus(true);
    const QString dump = dbg.memory->toPlainText();
    EXPECT_TRUE(dump.startsWith(QStringLiteral("00000000  41 -- 41 07 -- "))) << dump.toStdString();
    // The expected ending is built as " A.A." and twelve more dots, 16 characters for 16 bytes.
    // Value 7 is a control character and gives a dot like the holes.
    EXPECT_TRUE(dump.section(QLatin1Char('\n'), 0, 0)
                    .endsWith(QStringLiteral(" A-A.").replace(u'-', u'.') + QString(12, QLatin1Char('.'))))
        << dump.toStdString();
    EXPECT_EQ(dbg.stack->toPlainText(), QStringLiteral("(no stack range for this CPU)"));
    // The trace shows only on its tab, with the switch on, while stopped.
    debugger::setEnabled(0, true);
    dbg.traceSwitch->setChecked(true);
    dbg.refresh();
    // The window is still on its first tab, so the trace stays empty although the slot is enabled
    // and the switch is on.
    EXPECT_TRUE(dbg.trace->toPlainText().isEmpty());
    dbg.close();
    debugger::reset();
}

TEST(VornDebugger, WithoutATargetEveryActionDoesNothing)
{
    debugger::reset();
    VornDebugger dbg;
    dbg.show();
    dbg.syncCpus(true);
    EXPECT_EQ(dbg.status->text(), QStringLiteral("no CPU (no game loaded, or none on this board)"));
    // A readable address, so that it is the lack of a processor, not the text, that stops the
    // entry from being added.
    dbg.breakpointEdit->setText(QStringLiteral("100"));
    dbg.addButton->click();
    dbg.stepButtons[0]->click();
    dbg.runButton->click();
    EXPECT_EQ(debugger::breakpointCount(0, debugger::kExecute), 0);
    EXPECT_EQ(dbg.stepsLeft, 0);
    EXPECT_EQ(dbg.cpuList->count(), 0);
    EXPECT_EQ(dbg.status->text(), QStringLiteral("no CPU (no game loaded, or none on this board)"));
}

TEST(VornDebugger, AStopOfTheOtherSlotRemovesItsRunToWithoutRefreshing)
{
    debugger::reset();
    // Declared before the window so that they outlive it. The slots are reset at the end, before
    // these two go.
    debugtest::FakeSpaces main, second;
    main.bytes[0].assign(64, 0);
    second.bytes[0].assign(64, 0);
    main.attach(0);
    second.attach(1);
    VornDebugger dbg;
    dbg.show();
    dbg.syncCpus(true);
    ASSERT_EQ(dbg.cpuList->count(), 2);
    dbg.command(QStringLiteral("cpu1"));
    ASSERT_EQ(dbg.selectedSlot, 1);
    // The run-to entry belongs to the slot selected now, 1. The window must remember that slot
    // after another one is selected.
    dbg.runToEdit->setText(QStringLiteral("20"));
    QTest::keyClick(dbg.runToEdit, Qt::Key_Return);
    ASSERT_EQ(debugger::breakpointCount(1, debugger::kExecute), 1);
    dbg.command(QStringLiteral("cpu0"));
    ASSERT_EQ(dbg.selectedSlot, 0);
    // A refresh would write the status anew, so the marker shows whether one took place.
    dbg.status->setText(QStringLiteral("marker"));
    // The second argument says whether the slot has stopped. The notices are given by hand, since
    // no processor runs over the fake spaces.
    dbg.stopNotice(1, false);
    dbg.stopNotice(1, true);
    // Events are processed before the checks, so work that the notices put off has been done.
    QApplication::processEvents();
    EXPECT_EQ(debugger::breakpointCount(1, debugger::kExecute), 0);
    EXPECT_EQ(dbg.tempBreakpoint, -1);
    EXPECT_EQ(dbg.status->text(), QStringLiteral("marker")) << "slot 0 on show: no refresh";
    // Leaves slot 1 stopped, so that closing has something to release there too.
    debugger::setRunMode(1, debugger::kStopped);
    dbg.close();
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_FALSE(debugger::enabled(slot)) << slot;
        EXPECT_EQ(debugger::runMode(slot), debugger::kRunning) << slot;
    }
    debugger::reset();
}

// The same on the M1A board itself: its main 6809 is slot 0, its dot-matrix 8051 slot 1.
TEST(VornDebugger, OnTheM1aAStopOfTheDotMatrixProcessorRemovesOnlyItsRunTo)
{
    debugger::reset();
    TM1A m("", "", nullptr);
    // The whole 64K is filled first and the few bytes that matter are put over it.
    std::vector<uint8_t> rom(0x10000, 0x12);                           // NOP
    // Seven bytes from 0xE000. The LDS takes four of them, so the JMP is at 0xE004 and jumps to
    // itself: the processor stays there.
    const uint8_t boot[] = {0x10, 0xCE, 0x1F, 0x00, 0x7E, 0xE0, 0x04}; // LDS #$1F00; JMP $E004
    std::copy(std::begin(boot), std::end(boot), rom.begin() + 0xE000);
    // The 6809 reads its reset vector from 0xFFFE with the high byte first, so it starts at
    // 0xE000.
    rom[0xFFFE] = 0xE0;
    rom[0xFFFF] = 0x00;
    m.loadRomImages({rom});
    // SJMP with an offset of -2, an 8051 jump to itself.
    m.loadDotImages({{0x80, 0xFE}});
    m.hard_reset();
    ASSERT_TRUE(debugger::attachDriver(&m));
    {
        // The inner block destroys the window before the slots are reset and before the board
        // goes.
        VornDebugger dbg;
        dbg.show();
        dbg.syncCpus(true);
        ASSERT_EQ(dbg.cpuList->count(), 2);
        dbg.command(QStringLiteral("cpu1"));
        ASSERT_EQ(dbg.selectedSlot, 1);
        dbg.runToEdit->setText(QStringLiteral("20"));
        QTest::keyClick(dbg.runToEdit, Qt::Key_Return);
        ASSERT_EQ(debugger::breakpointCount(1, debugger::kExecute), 1);
        dbg.command(QStringLiteral("cpu0"));
        // Both entries are index 0 of their slots. Removing by index from the slot on show would
        // take this one.
        dbg.breakpointEdit->setText(QStringLiteral("E004"));
        dbg.addButton->click();
        ASSERT_EQ(debugger::breakpointCount(0, debugger::kExecute), 1);
        dbg.status->setText(QStringLiteral("marker"));
        dbg.stopNotice(1, true);
        QApplication::processEvents();
        EXPECT_EQ(debugger::breakpointCount(1, debugger::kExecute), 0);
        EXPECT_EQ(debugger::breakpointCount(0, debugger::kExecute), 1) << "slot 0's own entry stays";
        EXPECT_EQ(dbg.status->text(), QStringLiteral("marker")) << "slot 0 on show: no refresh";
        dbg.close();
    }
    debugger::reset();
}

// Fields that hold no hex number change nothing; Go to takes address 0 instead.
TEST(VornDebugger, UnreadableHexFieldsDoNothing)
{
    DemoDebugger d;
    d.open();
    ASSERT_EQ(debugger::runMode(0), debugger::kStopped);
    // The value at the address used in the second case, which must not change when the value field
    // cannot be read.
    const int before = debugger::readMemory(0, 0x100);
    const int breakpoints = debugger::breakpointCount(0, debugger::kExecute);
    const struct {
        const char* address;
        const char* value;
    } writes[] = {{"zz", "55"}, {"100", "qq"}, {"", "55"}};
    // The fields are set anew for each case, so a bad address meets a good value and the other way
    // round.
    for (const auto& w : writes) {
        SCOPED_TRACE(w.address);
        d.dbg->writeAddress->setText(QLatin1String(w.address));
        d.dbg->writeValue->setText(QLatin1String(w.value));
        d.dbg->writeButton->click();
        EXPECT_EQ(debugger::readMemory(0, 0x100), before);
    }
    for (const char* text : {"zz", "", "-"}) {
        SCOPED_TRACE(text);
        d.dbg->breakpointEdit->setText(QLatin1String(text));
        d.dbg->addButton->click();
        // Compared with the count from the start, so entries that were already there would not
        // matter.
        EXPECT_EQ(debugger::breakpointCount(0, debugger::kExecute), breakpoints);
    }
    d.dbg->memoryEdit->setText(QStringLiteral("1230"));
    // Setting the text does not emit this signal, so it is emitted by hand as if the edit had been
    // left.
    d.dbg->memoryEdit->editingFinished();
    EXPECT_EQ(d.dbg->memoryAddress, 0x1230u);
    d.dbg->memoryEdit->setText(QStringLiteral("zz"));
    d.dbg->memoryEdit->editingFinished();
    // The address set before is not kept, so this field differs from the write and breakpoint
    // fields above.
    EXPECT_EQ(d.dbg->memoryAddress, 0u);
    d.dbg->close();
}

TEST(VornDebugger, TheTraceShowsOnlyOnItsTabWhileStopped)
{
    DemoDebugger d;
    d.open();
    d.dbg->traceSwitch->setChecked(true);
    // The second button, ten steps.
    d.dbg->stepButtons[1]->click();
    d.settleSteps();
    EXPECT_TRUE(d.dbg->trace->toPlainText().isEmpty()) << "the Memory tab is on show";
    d.dbg->tabs->setCurrentIndex(3);
    // The trace is filled by a refresh while its tab is on show. It has one line for each traced
    // instruction, so the steps taken on the Memory tab appear now.
    d.dbg->refresh();
    const QStringList lines = d.dbg->trace->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), debugger::traceCount(0));
    EXPECT_GE(lines.size(), 10);
    d.dbg->command(QStringLiteral("run"));
    // The processor runs on during this slice, so a refresh that rebuilt the trace would have
    // newer instructions to show.
    d.slice();
    d.dbg->refresh();
    EXPECT_EQ(d.dbg->trace->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines)
        << "a running processor leaves the trace as it was";
}
