// The classic debugger window's breakpoint panels, its files (breakpoints, watch sets,
// annotations, the trace) and its scripted commands, on the demo machine and on fake memory.
#include "base/debugreport.h"
#include "debugger/core/debugger.h"
#include "debugger/ui/debugform.h"
#include "debugger/ui/hexviewer.h"
#include "debugger/ui/memview.h"
#include "debugger/ui/watchwin.h"
#include "demoform.h"
#include "forms/form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using debugformtest::DemoForm;
using debugformtest::FakeForm;

namespace {

// Returns an empty array when the file cannot be opened, so an absent file and an empty one look
// the same; tests that care about the difference ask the file system.
QByteArray readBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Binary mode keeps the line ends exactly as given, which matters because several tests mix CR LF,
// plain LF and stray CR. The stream closes at the end of the function, so the form can read the
// file straight away.
void writeBytes(const std::string& path, const QByteArray& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

// A fake slot on the loaded demo, with the window's boxes and edits at hand.
struct PanelRig : FakeForm {
    // The texts of the message boxes the form wanted to show, in order.
    std::vector<QString> boxes;
    PanelRig()
    {
        // Replaces the real message box, which would wait for a user and hold up the test.
        impl().messageBox = [this](const QString& text) { boxes.push_back(text); };
    }
    QComboBox* combo(const char* name) { return get<QComboBox>(name); }
    // Setting the text from code does not raise textEdited, the signal for typing, so it is
    // emitted by hand.
    void typeInto(const char* name, const QString& text)
    {
        QComboBox* box = combo(name);
        box->lineEdit()->setText(text);
        Q_EMIT box->lineEdit()->textEdited(text);
    }
    bool checked(const char* name) { return get<QAbstractButton>(name)->isChecked(); }
    // Reads the core's own copy of a breakpoint, while keptBreakpoints is the copy held by the
    // window; many tests compare the two. The kinds are 0 for execute, 1 for read and 2 for write,
    // and index is the place in the list of that kind.
    debugger::Breakpoint core(int kind, int index)
    {
        debugger::Breakpoint bp;
        EXPECT_TRUE(debugger::getBreakpoint(0, kind, index, &bp));
        return bp;
    }
    QString itemText(const char* box, int i) { return combo(box)->itemText(i); }
    QString command(const char* c, const QString& arg = {}) { return form->uiCommand(QLatin1String(c), arg); }
};

} // namespace

// ---- panels

TEST(DebugFormBreakpoints, TypedAddressesAndTickedBoxesMakeMaskedBreakpoints)
{
    // Types an address with a wildcard, ticks a box, and follows the breakpoint from the text to
    // the kept list and on to the core; after that the way back from address and mask to text is
    // checked.
    PanelRig rig;
    rig.attachFake();
    rig.typeInto("ReadBreak", QStringLiteral("C1*3"));
    // Typing alone creates nothing. The breakpoint is made when the first box is ticked for the
    // text in the edit.
    rig.click("CbRead");
    ASSERT_EQ(rig.impl().keptBreakpoints[1].size(), 1u);
    const debugger::Breakpoint kept = rig.impl().keptBreakpoints[1][0];
    // Each star clears one hex digit in both address and mask: C1*3 becomes C103 with mask
    // FFFFFF0F, so C103, C113 and so on up to C1F3 all match.
    EXPECT_EQ(kept.address, 0xC103u);
    EXPECT_EQ(kept.addressMask, 0xFFFFFF0Fu);
    EXPECT_TRUE(kept.breaks);
    EXPECT_FALSE(kept.logs);
    EXPECT_EQ(rig.itemText("ReadBreak", 0), QStringLiteral("C1*3"));
    EXPECT_EQ(rig.core(1, 0).address, 0xC103u);

    // A new text shows an empty panel; choosing the item again shows its boxes.
    rig.typeInto("ReadBreak", QStringLiteral("1234"));
    EXPECT_FALSE(rig.checked("CbRead"));
    rig.typeInto("ReadBreak", QStringLiteral("C1*3"));
    EXPECT_TRUE(rig.checked("CbRead"));

    // Text forms of masked addresses and the execute names.
    struct Case {
        uint32_t address, mask;
        const char* text;
    };
    // The reverse of the parsing: a mask digit of 0 turns into a star and leading zeros are
    // dropped, but an address of 0 still shows one digit. With a mask of 0 all eight digits are
    // stars.
    for (const Case& c :
         {Case{0x1204, 0xFFFFFF0F, "12*4"}, Case{0, 0xFFFFFFFF, "0"}, Case{0x10, 0xFFFFFFF0, "1*"},
          Case{0xC000, 0xFFFFFFFF, "C000"}, Case{0, 0, "********"}})
        EXPECT_EQ(debugui::breakpointText(c.address, c.mask), QLatin1String(c.text)) << c.text;
    // A page is written in front as two hex digits, so 10 becomes 0A; page -1 stands for no page
    // and adds no prefix.
    EXPECT_EQ(debugui::executeBreakpointText(10, 0xC123), QStringLiteral("0A:C123"));
    EXPECT_EQ(debugui::executeBreakpointText(-1, 0x12), QStringLiteral("12"));

    // No hex digits: address 0, still under the text typed.
    rig.typeInto("WriteBreak", QStringLiteral("zz"));
    rig.click("CbWrite");
    ASSERT_EQ(rig.impl().keptBreakpoints[2].size(), 1u);
    EXPECT_EQ(rig.impl().keptBreakpoints[2][0].address, 0u);
    EXPECT_EQ(rig.itemText("WriteBreak", 0), QStringLiteral("zz"));
}

TEST(DebugFormBreakpoints, ATraceOnlyBreakpointReportsEveryHitWithoutStopping)
{
    // A breakpoint with only its trace box ticked logs but does not break, so repeated accesses
    // must each be reported while the machine runs on.
    PanelRig rig;
    rig.attachFake();
    std::vector<std::string> reports;
    debugger::setReportSink([&reports](int, const std::string& text) { reports.push_back(text); });
    rig.typeInto("ReadBreak", QStringLiteral("40"));
    rig.click("ReadTrace");
    debugger::setRunMode(0, debugger::kRunning);
    // Three accesses to the same address with the values 0, 1 and 2; each has to count, whether or
    // not the value differs.
    for (int i = 0; i < 3; ++i)
        debugger::busAccess(0, false, 1, 0x40, uint32_t(i), 0x100, false);
    // The sink refers to the local list above, so it is taken out again before that list goes out
    // of scope.
    debugger::setReportSink({});
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(rig.core(1, 0).hits, 3u);
}

TEST(DebugFormBreakpoints, AddExecuteAddsOnceAndReenables)
{
    // The menu command looks for an existing breakpoint at the address first: it adds one only
    // when there is none and otherwise switches the old one back on.
    PanelRig rig;
    rig.attachFake();
    auto* edit = rig.get<QLineEdit>("CodeAddress");
    edit->setText(QStringLiteral("0012"));
    // The argument is the menu item, an at sign and the control the menu is opened over.
    ASSERT_EQ(rig.command("popup", QStringLiteral("AddExecuteBP1@CodeAddress")), QStringLiteral("ok"));
    ASSERT_EQ(rig.impl().keptBreakpoints[0].size(), 1u);
    // The list shows the address as the form writes it, without the leading zeros that were typed,
    // so both requests lead to the same entry.
    EXPECT_EQ(rig.itemText("ExecuteBreak", 0), QStringLiteral("12"));
    EXPECT_TRUE(rig.checked("CbExecute"));
    // Switched off, then asked for again: the same breakpoint, stopping again.
    rig.click("CbExecute");
    EXPECT_FALSE(rig.core(0, 0).breaks);
    rig.command("popup", QStringLiteral("AddExecuteBP1@CodeAddress"));
    EXPECT_EQ(rig.impl().keptBreakpoints[0].size(), 1u);
    EXPECT_TRUE(rig.core(0, 0).breaks);
    // The core must not have gained a second copy either, as one access would then hit twice.
    EXPECT_EQ(debugger::breakpointCount(0, 0), 1);
}

TEST(DebugFormBreakpoints, EnableAllSetsEveryLogFlagAndDeleteClearsTheLists)
{
    // Sets up one breakpoint of each kind that breaks but does not log, so that the effect of the
    // command for all of them on the log flag can be seen.
    PanelRig rig;
    rig.attachFake();
    rig.typeInto("ReadBreak", QStringLiteral("10"));
    rig.click("CbRead");
    rig.typeInto("WriteBreak", QStringLiteral("20"));
    rig.click("CbWrite");
    rig.impl().addExecuteBreakpoint(QStringLiteral("30"));
    // The command changes the window's list, the core and the boxes on show; the checks below look
    // at all three.
    rig.command("trigger", QStringLiteral("EnableAll2"));
    for (int kind = 0; kind < 3; ++kind) {
        for (const debugger::Breakpoint& bp : rig.impl().keptBreakpoints[size_t(kind)])
            EXPECT_TRUE(bp.logs && bp.breaks) << kind;
        EXPECT_TRUE(rig.core(kind, 0).logs) << kind;
    }
    for (const char* name : {"CbExecute", "ExecuteTrace", "CbRead", "ReadTrace", "CbWrite", "WriteTrace"})
        EXPECT_TRUE(rig.checked(name)) << name;
    rig.command("trigger", QStringLiteral("DisableAll1"));
    // Switching off clears both flags but keeps the breakpoints, which the deletion further down
    // still finds.
    EXPECT_FALSE(rig.core(1, 0).breaks);
    EXPECT_FALSE(rig.checked("ReadTrace"));

    // "Delete BP" on a typed text not in the list does nothing; on an item removes just it.
    rig.typeInto("ReadBreak", QStringLiteral("99"));
    rig.command("popup", QStringLiteral("DeleteBP@ReadBreak"));
    EXPECT_EQ(rig.impl().keptBreakpoints[1].size(), 1u);
    // Choosing the item makes it the current one; before this, the edit held a text that belonged
    // to no entry.
    rig.combo("ReadBreak")->setCurrentIndex(0);
    rig.command("popup", QStringLiteral("DeleteBP@ReadBreak"));
    EXPECT_TRUE(rig.impl().keptBreakpoints[1].empty());
    EXPECT_EQ(debugger::breakpointCount(0, 1), 0);
    EXPECT_EQ(rig.combo("ReadBreak")->count(), 0);

    rig.command("trigger", QStringLiteral("DeleteAll1"));
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_TRUE(rig.impl().keptBreakpoints[size_t(kind)].empty());
        EXPECT_EQ(debugger::breakpointCount(0, kind), 0);
    }
}

TEST(DebugFormBreakpoints, ABreakHitShowsItsBreakpointCountAndAccess)
{
    // Two read breakpoints are set and the second is hit, so a panel that always showed the first
    // would be noticed.
    PanelRig rig;
    rig.attachFake();
    rig.impl().breakAtAddress(1, 0x80);
    rig.impl().breakAtAddress(1, 0x90);
    debugger::setRunMode(0, debugger::kRunning);
    // The access goes straight to the core, with the value 1234 at address 90, as if the processor
    // had made it.
    debugger::busAccess(0, false, 2, 0x90, 0x1234, 0x100, false);
    ASSERT_EQ(debugger::runMode(0), debugger::kReadBreak);
    // The hit changes the run mode in the core; the notice is what makes the window select the
    // breakpoint and fill in count, address and value.
    rig.form->stopNotice();
    EXPECT_EQ(rig.combo("ReadBreak")->currentIndex(), 1);
    EXPECT_EQ(rig.get<QLineEdit>("ReadCount")->text(), QStringLiteral("1"));
    EXPECT_EQ(rig.get<QLineEdit>("Raddr")->text(), QStringLiteral("90"));
    EXPECT_EQ(rig.get<QLineEdit>("Rvalue")->text(), QStringLiteral("1234"));
    // Only the read panel is filled, since no write has taken place.
    EXPECT_TRUE(rig.get<QLineEdit>("Waddr")->text().isEmpty());
    // Clearing the count clears the core's.
    rig.click("ClearRead");
    // The button has to reach the entry chosen by the hit, index 1, in the core as well as the
    // field on show.
    EXPECT_EQ(rig.core(1, 1).hits, 0u);
    EXPECT_TRUE(rig.get<QLineEdit>("ReadCount")->text().isEmpty());
}

TEST(DebugFormBreakpoints, DetachedBreakpointsGoToTheCoreOnceAfterALoad)
{
    // Breakpoints can be entered before any game is bound. The window keeps them and hands them
    // over at the first attach after a load.
    PanelRig rig;
    rig.impl().addExecuteBreakpoint(QStringLiteral("0A:C000"));
    rig.impl().breakAtAddress(2, 0x44);
    rig.impl().addExecuteBreakpoint(QStringLiteral("C010"));
    // Nothing has reached the core yet, as there is no slot to give the breakpoints to.
    EXPECT_EQ(debugger::breakpointCount(0, 0), 0);
    rig.form->attach();
    ASSERT_EQ(debugger::breakpointCount(0, 0), 2);
    EXPECT_EQ(rig.core(0, 0).page, 10);
    EXPECT_EQ(rig.core(0, 1).address, 0xC010u);
    EXPECT_EQ(rig.core(2, 0).address, 0x44u);
    // Without a new load an attach sends nothing again.
    debugger::deleteBreakpoint(0, 0, 1);
    rig.form->attach();
    EXPECT_EQ(debugger::breakpointCount(0, 0), 1);
    ++rig.generation;
    rig.form->attach();
    // The new generation makes the attach send the kept list again. The count is 2 and not 3, so
    // the list in the core is replaced and not added to.
    EXPECT_EQ(debugger::breakpointCount(0, 0), 2);
}

TEST(DebugFormBreakpoints, AChangedCoreListIsRebuiltBeforeAnUpdateOrDelete)
{
    // Window and core address a breakpoint by its index, which agrees only while both lists have
    // the same entries. The core's list is changed from outside to see that the window notices
    // before it uses an index.
    PanelRig rig;
    rig.attachFake();
    for (const char* a : {"10", "20", "30"})
        rig.impl().addExecuteBreakpoint(QLatin1String(a));
    // The other window deletes the first through the core; index 1 now names "30" there.
    debugger::deleteBreakpoint(0, 0, 0);
    // The window's index 1 is "20", but in the core it is now "30"; passing the index on unchecked
    // would switch off the wrong breakpoint.
    rig.combo("ExecuteBreak")->setCurrentIndex(1);
    rig.click("CbExecute"); // "20" stops no more
    // Back to three: the core's list was rebuilt from the window's, which brings "10" back too,
    // and only then was the change made.
    ASSERT_EQ(debugger::breakpointCount(0, 0), 3);
    EXPECT_EQ(rig.core(0, 1).address, 0x20u);
    EXPECT_FALSE(rig.core(0, 1).breaks);
    EXPECT_TRUE(rig.core(0, 2).breaks);

    debugger::deleteBreakpoint(0, 0, 0);
    rig.combo("ExecuteBreak")->setCurrentIndex(1);
    rig.command("popup", QStringLiteral("DeleteBP@ExecuteBreak"));
    // The same holds for deleting: the list is rebuilt to three first, then "20" goes, which
    // leaves 10 and 30.
    ASSERT_EQ(debugger::breakpointCount(0, 0), 2);
    EXPECT_EQ(rig.core(0, 0).address, 0x10u);
    EXPECT_EQ(rig.core(0, 1).address, 0x30u);
}

// ---- files

TEST(DebugFormFiles, BreakpointFilesRoundTripAndReadTheOlderForms)
{
    // A write breakpoint in the full form of ten fields. Parsing and writing it again must give
    // the same bytes, including the CR LF.
    const QByteArray golden = "2 1204 FFFFFF0F 0 0 0 1 0 0 0\r\n";
    debugger::Breakpoint bp;
    ASSERT_TRUE(debugui::parseBreakpointLine(golden, &bp));
    EXPECT_EQ(debugui::breakpointLine(bp), golden);

    struct Case {
        const char* line;
        bool ok;
        int kind = 0;
        int page = -1;
        uint32_t address = 0;
        bool breaks = false, logs = false, port = false, onChange = false;
    };
    // An execute line has five fields: kind, page, address, break and log, where the page FFFFFFFF
    // stands for none and is read as -1. Read and write lines need eight fields; the last two,
    // port and change, may be left out and are then off. Blanks, tabs, a stray CR and text after
    // the fields do no harm, but too few fields or an unknown kind fail.
    const Case cases[] = {
        {"0 FFFFFFFF C000 1 0", true, 0, -1, 0xC000, true, false, false, false},
        {"0 A C000 1 1\r", true, 0, 10, 0xC000, true, true, false, false},
        {"  1\t10 FFFFFFFF 0 0 0 1 1", true, 1, -1, 0x10, true, true, false, false},
        {"1 10 FFFFFFFF 0 0 0 1 1 1 1 ; note", true, 1, -1, 0x10, true, true, true, true},
        {"0 A C000 1", false},
        {"1 10 FFFFFFFF 0 0 0 1", false},
        {"3 10 FFFFFFFF 0 0 0 1 1", false},
        {"x 1 2 3 4", false},
    };
    for (const Case& c : cases) {
        debugger::Breakpoint b;
        ASSERT_EQ(debugui::parseBreakpointLine(c.line, &b), c.ok) << c.line;
        // After a failed parse there is nothing to compare in the breakpoint, so the case ends
        // here.
        if (!c.ok)
            continue;
        EXPECT_EQ(b.kind, c.kind) << c.line;
        EXPECT_EQ(b.page, c.page) << c.line;
        EXPECT_EQ(b.address, c.address) << c.line;
        EXPECT_EQ(b.breaks, c.breaks) << c.line;
        EXPECT_EQ(b.logs, c.logs) << c.line;
        EXPECT_EQ(b.port, c.port) << c.line;
        EXPECT_EQ(b.onChange, c.onChange) << c.line;
    }

    PanelRig rig;
    rig.attachFake();
    const std::string path = rig.dir.file("set.bkp");
    // Mixes both line ends, short and full forms, and one line of 600 digits. Were that line read
    // in pieces, its tail could be taken for further lines; it has to be skipped as one.
    writeBytes(path, QByteArray("0 FFFFFFFF C000 1 0\n0 A C000 1 1\r\n") + golden + QByteArray(600, '1') +
                         "\n1 10 FFFFFFFF 0 0 0 1 1\n");
    // The preset path takes the place of the file dialog, which would otherwise wait for a user.
    rig.impl().presetPath = QString::fromStdString(path);
    rig.command("trigger", QStringLiteral("Load1"));
    ASSERT_EQ(rig.impl().keptBreakpoints[0].size(), 2u);
    EXPECT_EQ(rig.itemText("ExecuteBreak", 0), QStringLiteral("C000"));
    EXPECT_EQ(rig.itemText("ExecuteBreak", 1), QStringLiteral("0A:C000"));
    EXPECT_EQ(rig.itemText("WriteBreak", 0), QStringLiteral("12*4"));
    // The long line went whole: the read breakpoint after it is the only one.
    ASSERT_EQ(rig.impl().keptBreakpoints[1].size(), 1u);
    EXPECT_EQ(rig.impl().keptBreakpoints[1][0].address, 0x10u);
    // The skipped line is counted once, and the single message names that count.
    EXPECT_EQ(rig.impl().skippedLines, 1);
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_TRUE(rig.boxes[0].contains(QStringLiteral("1 line")));
    EXPECT_EQ(debugger::breakpointCount(0, 0), 2);
    EXPECT_EQ(debugger::breakpointCount(0, 2), 1);

    const std::string out = rig.dir.file("out.bkp");
    rig.command("path", QString::fromStdString(out));
    rig.command("trigger", QStringLiteral("Save1"));
    // The file is written kind by kind, execute, read, write, whatever the order in the loaded
    // file. The short read line comes out in the full form, with the two fields it lacked as 0.
    EXPECT_EQ(readBytes(out),
              QByteArray("0 FFFFFFFF C000 1 0\r\n0 A C000 1 1\r\n1 10 FFFFFFFF 0 0 0 1 1 0 0\r\n") + golden);
    EXPECT_TRUE(rig.impl().presetPath.isEmpty()) << "the preset is used once";
}

TEST(DebugFormFiles, SavingNoBreakpointsAsksForNoFile)
{
    // With an empty list the save ends before it asks for a file, so neither is a file made nor
    // the preset path used up.
    PanelRig rig;
    rig.impl().presetPath = QString::fromStdString(rig.dir.file("none.bkp"));
    rig.command("trigger", QStringLiteral("Save1"));
    EXPECT_FALSE(std::filesystem::exists(rig.dir.file("none.bkp")));
    EXPECT_FALSE(rig.impl().presetPath.isEmpty()) << "no file was chosen";
}

TEST(DebugFormFiles, AFileThatCannotBeWrittenLeavesTheOldOneAndSaysSo)
{
    // A failed save must leave the previous file whole and tell the user which file it was.
    PanelRig rig;
    rig.impl().addExecuteBreakpoint(QStringLiteral("10"));
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(rig.dir.path()) / "locked";
    fs::create_directory(folder);
    // The longest name a folder takes, so that no file beside it can be made either; a read-only
    // folder alone stops no one running as root.
    const std::string old = (folder / (std::string(250, 'o') + ".bkp")).string();
    writeBytes(old, "0 FFFFFFFF 99 1 0\r\n");
    // Read and execute rights allow opening the folder but not creating or renaming files in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    rig.impl().presetPath = QString::fromStdString(old);
    rig.impl().saveBreakpoints();
    // The rights come back before the checks, so that the temporary folder can be removed
    // afterwards.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(readBytes(old), QByteArray("0 FFFFFFFF 99 1 0\r\n"));
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_TRUE(rig.boxes[0].contains(QString::fromStdString(old))) << rig.boxes[0].toStdString();
}

TEST(DebugFormFiles, WatchSetsWriteCrLfLinesAndLoadTheirTitles)
{
    // Saves two watches with different ways of giving the address and with characters outside
    // ASCII, then loads a file made by hand with odd line ends and titles.
    PanelRig rig;
    rig.attachFake();
    rig.impl().createWatch(QStringLiteral("10"), 2, 0, QStringLiteral("Two words"));
    rig.impl().createWatch(QString(), 0, 2, QStringLiteral("Caf\u00e9 \u20ac"));
    // This watch was created with an empty address text, so its start address is what goes into
    // the file.
    rig.impl().watches[1]->startAddress = 0x1A;
    rig.impl().watches[0]->view->selectRange(0x12, 3, false);
    const std::string path = rig.dir.file("set.dbg");
    rig.impl().presetPath = QString::fromStdString(path);
    rig.impl().saveWatches();
    const QByteArray bytes = readBytes(path);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    // The fields after the window position are address, space, column choice, selection start,
    // selection length and title. The address is hexadecimal, as typed, but the selection is
    // decimal: 0x12 is written as 18.
    EXPECT_TRUE(lines[0].endsWith(" 10 2 0 18 3 Two words\r")) << lines[0].toStdString();
    // Without a typed text the address is written as eight digits. The title is stored in
    // Windows-1252, where the accented e is E9 and the euro sign 80, each a single byte.
    EXPECT_TRUE(lines[1].endsWith(" 0000001a 0 2 0 0 Caf\xE9 \x80\r")) << lines[1].toStdString();

    // The old watches are closed and their pending events handled, so that only the loaded ones
    // are counted below.
    rig.impl().deleteWatches();
    QApplication::processEvents();
    writeBytes(path, "10 20 300 200 C0 1 1 0 0 Title with  spaces\n"
                     "10 20 300 200 C0 1 1 0 0\r\r\n"
                     "x 20 300 200 C0 1 1 0 0 bad\n"
                     "10 20 300 200 10 0 1 4 2 Caf\xE9\r\n");
    rig.impl().presetPath = QString::fromStdString(path);
    rig.impl().loadWatches();
    // Four lines give three watches: the one starting with x is skipped. Double blanks inside a
    // title survive, and a line with no title gets the default one, even with an extra CR at its
    // end.
    ASSERT_EQ(rig.impl().watches.size(), 3u);
    EXPECT_EQ(rig.impl().watches[0]->form->window->windowTitle(), QStringLiteral("Title with  spaces"));
    EXPECT_EQ(rig.impl().watches[1]->form->window->windowTitle(), QStringLiteral("Watch"));
    EXPECT_EQ(rig.impl().watches[2]->form->window->windowTitle(), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(rig.impl().watches[0]->form->window->width(), 300);
    EXPECT_EQ(rig.impl().watches[0]->type, 1);
    // A selection length other than 0 makes the selection active; here it starts at 4.
    EXPECT_TRUE(rig.impl().watches[2]->view->selActive);
    EXPECT_EQ(rig.impl().watches[2]->view->selStart, 4u);
    EXPECT_EQ(rig.impl().skippedLines, 1);
    // Both characters lie in the range 80 to 9F, where Windows-1252 differs from Latin-1, so a
    // plain Latin-1 conversion would lose them.
    EXPECT_EQ(debugui::fromWindows1252(debugui::toWindows1252(QStringLiteral("\u20ac\u0178x"))),
              QStringLiteral("\u20ac\u0178x"));
}

TEST(DebugFormFiles, AnnotationsLoadAndSaveByLine)
{
    // Loading works line by line on top of the annotations already there; it does not clear them
    // first.
    PanelRig rig;
    rig.attachFake();
    debugger::setAnnotation(0, 0x12AB, "keep");
    debugger::setAnnotation(0, 0x12AC, "old");
    const std::string path = rig.dir.file("notes.txt");
    // An address with nothing after it is skipped and leaves "keep" alone, while an address
    // followed by a blank stores an empty comment and so removes "old". The last line has no hex
    // address and is skipped too, which makes two.
    writeBytes(path, "12AB\n12AC \r\n5 five words here\nzz no\n");
    rig.impl().presetPath = QString::fromStdString(path);
    rig.command("trigger", QStringLiteral("LoadAnnotation"));
    EXPECT_EQ(debugger::annotation(0, 0x12AB), "keep");
    EXPECT_EQ(debugger::annotation(0, 0x12AC), "");
    EXPECT_EQ(debugger::annotation(0, 5), "five words here");
    EXPECT_EQ(rig.impl().skippedLines, 2);

    rig.impl().presetPath = QString::fromStdString(path);
    rig.command("trigger", QStringLiteral("SaveAnnotation"));
    // Saved in order of address, with at least four digits; the emptied entry at 12AC is not
    // written.
    EXPECT_EQ(readBytes(path), QByteArray("0005 five words here\r\n12AB keep\r\n"));
}

TEST(DebugFormFiles, TheAnnotationDialogStoresTheCommentAtTheAddress)
{
    PanelRig rig;
    rig.attachFake();
    debugger::setAnnotation(0, 0x20, "there");
    // Queued before the command is sent, because the command opens a modal dialog and returns only
    // when that is closed. The function runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Label"));
        auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("Address"));
        auto* comment = dialog->findChild<QLineEdit*>(QStringLiteral("Comment"));
        address->clear();
        QTest::keyClicks(address, QStringLiteral("20"));
        // Typing an address fetches the comment already stored there, so the user edits it and
        // does not overwrite it unseen.
        EXPECT_EQ(comment->text(), QStringLiteral("there"));
        comment->setText(QStringLiteral("new note"));
        // This button accepts the dialog and closes it, which lets the waiting command return.
        dialog->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
    });
    rig.command("trigger", QStringLiteral("AddatPC1"));
    EXPECT_EQ(debugger::annotation(0, 0x20), "new note");
}

TEST(DebugFormFiles, TheTraceListsAndSavesOnlyWhileStopped)
{
    // Records a trace while the demo runs, then tries to save it once running and once stopped.
    DemoForm rig;
    rig.openStopped();
    rig.click("Traceon");
    rig.click("Run");
    rig.slice(2);
    const std::string path = rig.dir.file("trace.txt");
    rig.impl().presetPath = QString::fromStdString(path);
    // While the processor runs the command does nothing: no file, no change of mode, and the
    // preset path stays for the second attempt.
    rig.form->uiCommand(QStringLiteral("trigger"), QStringLiteral("SaveToFile1"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);

    rig.click("Stop");
    rig.slice();
    ASSERT_EQ(debugger::runMode(0), debugger::kStopped);
    rig.form->uiCommand(QStringLiteral("trigger"), QStringLiteral("SaveToFile1"));
    // Saving moves the machine from plain stopped to the listing mode, the one in which the wheel
    // scrolls the code list.
    EXPECT_EQ(debugger::runMode(0), debugger::kStoppedListing);
    const QList<QByteArray> lines = readBytes(path).split('\n');
    const int n = debugger::traceCount(0);
    ASSERT_GT(n, 1);
    // Each trace line ends in a line feed, so splitting gives one more, empty piece after the last
    // line.
    ASSERT_EQ(lines.size(), n + 1);
    char first[700];
    debugger::traceLine(0, 0, first, 700);
    EXPECT_EQ(lines[0], QByteArray(first) + '\r');

    rig.click("Trace");
    ASSERT_EQ(rig.code()->count(), n);
    EXPECT_EQ(rig.code()->item(0)->text(), QString::fromLatin1(first));
    uint32_t pc = 0;
    // Asks the core for the pc of the last trace line, so that the breakpoint set by the next
    // command can be compared with it.
    debugger::traceLine(0, n - 1, first, 700, &pc);
    // The command acts like a choice of that row: it answers with the text of the line and sets an
    // execute breakpoint at its address.
    EXPECT_EQ(rig.form->uiCommand(QStringLiteral("code"), QString::number(n - 1)),
              QString::fromLatin1(first));
    ASSERT_EQ(rig.impl().keptBreakpoints[0].size(), 1u);
    EXPECT_EQ(rig.impl().keptBreakpoints[0][0].address, pc);
}

// ---- scripted commands

TEST(DebugFormAutomation, StateAndTheLookupAnswers)
{
    // No slot is attached here, so the state reads as all zeros and every lookup has to give its
    // own fixed answer.
    PanelRig rig;
    EXPECT_EQ(rig.command("state"),
              QStringLiteral("bound 0 type 0 reason 0 pc 0000 cycles 0 exec 0 read 0 write 0 "
                             "watches 0 viewer 0"));
    struct Case {
        const char* command;
        const char* argument;
        const char* answer;
    };
    // Each command names what it could not find, so a script can tell a wrong control name from an
    // absent watch or viewer. An unknown command has its own answer.
    const Case cases[] = {
        {"code", "999", "no line"},           {"code", "-1", "no line"},
        {"click", "Nothing", "no button"},    {"type", "Nothing=1", "no edit"},
        {"combo", "Nothing=1", "no combo"},   {"trigger", "Nothing", "no action"},
        {"text", "Nothing", "no edit"},       {"list", "Nothing", "no list"},
        {"popup", "Nothing@Data", "no item"}, {"watch", "0:Reset", "no watch"},
        {"viewer", "hex=0A", "no viewer"},    {"watchshot", "x.png", "none"},
        {"frobnicate", "", "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rig.command(c.command, QLatin1String(c.argument)), QLatin1String(c.answer)) << c.command;
}

TEST(DebugFormAutomation, CommandsDriveTheWindowAsAUserWould)
{
    // Drives the window through text commands alone, then checks the objects behind it and the
    // closing state line, whose counts sum up what the commands did.
    PanelRig rig;
    rig.attachFake();
    rig.spaces.bytes[1].assign(0x100, 0);
    // The only 0A byte in this space, for the viewer's search further down.
    rig.spaces.bytes[1][0x42] = 0x0A;
    // Selects one byte at C000. The menu command that follows takes its address from this
    // selection and not from an edit.
    EXPECT_EQ(rig.command("sel", QStringLiteral("C000,1")), QStringLiteral("ok"));
    EXPECT_EQ(rig.command("popup", QStringLiteral("AddReadBP@Data")), QStringLiteral("ok"));
    ASSERT_EQ(rig.impl().keptBreakpoints[1].size(), 1u);
    EXPECT_EQ(rig.impl().keptBreakpoints[1][0].address, 0xC000u);

    EXPECT_EQ(rig.command("type", QStringLiteral("WriteBreak=5*")), QStringLiteral("ok"));
    EXPECT_EQ(rig.command("click", QStringLiteral("CbWrite")), QStringLiteral("ok"));
    EXPECT_EQ(rig.command("text", QStringLiteral("WriteBreak")), QStringLiteral("5*"));
    QStringList logged;
    rig.impl().testLog = [&logged](const QString& line) { logged << line; };
    // The answer is only the number of items; the items themselves go to the log function, one
    // call for each.
    EXPECT_EQ(rig.command("list", QStringLiteral("ReadBreak")), QStringLiteral("1"));
    EXPECT_EQ(logged, QStringList{QStringLiteral("C000")});

    rig.command("trigger", QStringLiteral("CreateWatch"));
    rig.command("trigger", QStringLiteral("CreateWatch"));
    rig.impl().watches[1]->form->window->setWindowTitle(QStringLiteral("second"));
    // The number -2 reaches the second watch and leaves the first at its default column choice,
    // while -1 matches no watch, so negative numbers do not count back from the end.
    EXPECT_EQ(rig.command("watch", QStringLiteral("-2:Columns=2")), QStringLiteral("ok"));
    EXPECT_EQ(rig.impl().watches[1]->columnsIndex, 2);
    EXPECT_EQ(rig.impl().watches[0]->columnsIndex, 1);
    EXPECT_EQ(rig.command("watch", QStringLiteral("-1:Reset")), QStringLiteral("no watch"));
    EXPECT_EQ(rig.command("watch", QStringLiteral("0:Nothing")), QStringLiteral("no button"));

    rig.command("trigger", QStringLiteral("HexViewer1"));
    // The answer is the address of the match, in hexadecimal.
    EXPECT_EQ(rig.command("viewer", QStringLiteral("hex=0A")), QStringLiteral("42"));
    EXPECT_EQ(rig.command("viewer", QStringLiteral("Nothing")), QStringLiteral("no item"));
    const QString state = rig.command("state");
    EXPECT_TRUE(state.startsWith(QStringLiteral("bound 1 type 3 reason 7 "))) << state.toStdString();
    EXPECT_TRUE(state.endsWith(QStringLiteral("exec 0 read 1 write 1 watches 2 viewer 1")))
        << state.toStdString();

    const std::string shot = rig.dir.file("shot.png");
    // The command answers with the size of the picture, which is that of the window.
    EXPECT_EQ(rig.command("shot", QString::fromStdString(shot)),
              QStringLiteral("%1x%2").arg(rig.form->window()->width()).arg(rig.form->window()->height()));
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(DebugFormAutomation, APresetPathSavesWithoutADialogOnce)
{
    // Save works without an attached slot, since it writes the window's own list. The path is
    // cleared after use, so a later save asks for a file again.
    PanelRig rig;
    rig.impl().addExecuteBreakpoint(QStringLiteral("10"));
    const std::string path = rig.dir.file("bp.bkp");
    EXPECT_EQ(rig.command("path", QString::fromStdString(path)), QStringLiteral("ok"));
    EXPECT_EQ(rig.command("trigger", QStringLiteral("Save1")), QStringLiteral("ok"));
    EXPECT_EQ(readBytes(path), QByteArray("0 FFFFFFFF 10 1 0\r\n"));
    EXPECT_TRUE(rig.impl().presetPath.isEmpty());
}
