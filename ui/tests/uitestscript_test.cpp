// The UI test script player: parsing the script, scheduling its steps and what each step reports.
#include "debugger/core/debugger.h"
#include "hostfakes.h"
#include "windowfixture.h"

#include "base/testsupport/tempdir.h"
#include "ui/selftestoutput.h"
#include "ui/uitestscript.h"

#include "debugger/ui/debugform.h"
#include "forms/form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Takes the player's lines for the life of the object.
struct UiLines {
    QStringList lines;
    // Member initialisers run before the constructor body, so this saves the old receiver before
    // it is replaced. The destructor puts it back, which lets one UiLines live inside the scope of
    // another.
    std::function<void(const QByteArray&)> previous = selfTestOutput();
    UiLines()
    {
        // The lambda keeps this, so the object has to stay where it was made. Trimming drops line
        // ends and also trailing spaces, so expected lines must carry none.
        selfTestOutput() = [this](const QByteArray& l) { lines << QString::fromLocal8Bit(l).trimmed(); };
    }
    ~UiLines() { selfTestOutput() = previous; }
    // Matches a whole line, not a part of one; tests that know only the start of a line use
    // startsWith or filter instead.
    bool has(const QString& line) const { return lines.contains(line); }
};

// Counts the mouse and wheel events a widget receives.
struct EventCounter : QObject {
    std::vector<std::pair<QEvent::Type, Qt::MouseButton>> mouse;
    std::vector<int> wheel;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
            e->type() == QEvent::MouseMove)
            mouse.emplace_back(e->type(), static_cast<QMouseEvent*>(e)->button());
        if (e->type() == QEvent::Wheel)
            wheel.push_back(static_cast<QWheelEvent*>(e)->angleDelta().y());
        // False lets the event go on to the widget, so counting does not change what the step
        // causes.
        return false;
    }
};

// Runs one step at once, without the parser or a timer. The player first echoes the command as a
// line of its own, so a step's results begin at the second line.
void run(MainWindow& w, const char* command, const QString& argument)
{
    UiTestStep s;
    s.window = &w;
    s.command = QLatin1String(command);
    s.argument = argument;
    runUiTestScript(s);
}

} // namespace

TEST(UiTestScript, ScriptSteps)
{
    struct Step {
        int ms;
        const char* command;
        const char* argument;
    };
    struct Case {
        const char* script;
        std::vector<Step> steps;
    };
    // Seconds become whole milliseconds by cutting off: 0.0019 s is 1.9 ms and gives 1. Text that
    // is no number gives 0. Only the first two colons separate fields, so "Name=a:b" stays whole;
    // a part without a colon, such as the empty one in ";;", makes no step. Blanks around the
    // command and argument are kept.
    const Case cases[] = {
        {"2:act:LoadGame1;;5:quit", {{2000, "act", "LoadGame1"}, {5000, "quit", ""}}},
        {"1.25:post:x", {{1250, "post", "x"}}},
        {"0.0019:post:x", {{1, "post", "x"}}},
        {"abc:post:x", {{0, "post", "x"}}},
        {"3:type:Name=a:b", {{3000, "type", "Name=a:b"}}},
        {"no colon at all", {}},
        {"1:mode", {{1000, "mode", ""}}},
        {" 1: mode : x", {{1000, " mode ", " x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::vector<UiTestStep> steps = parseUiTestScript(QString::fromLatin1(c.script));
        // Has to be an ASSERT: the loop below indexes both lists by the same number.
        ASSERT_EQ(steps.size(), c.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].delayMs, c.steps[i].ms);
            EXPECT_EQ(steps[i].command, QLatin1String(c.steps[i].command));
            EXPECT_EQ(steps[i].argument, QLatin1String(c.steps[i].argument));
        }
    }
}

TEST(UiTestScript, FieldClamps)
{
    struct Case {
        const char* field;
        bool present;
        int count;
    };
    // The count is held between 1 and 64, so 200 gives 64 and 0 gives 1. A field that is not
    // present gives 16, which is why presence is passed separately from the text.
    for (const Case c :
         {Case{"200", true, 64}, Case{"0", true, 1}, Case{"", false, 16}, Case{"5", true, 5}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(uiTestMemCount(QLatin1String(c.field), c.present), c.count);
    }
    // The slot is pulled into the range 0 to 1: 7 becomes 1 and -2 becomes 0.
    EXPECT_EQ(uiTestDebugSlot(QStringLiteral("7")), 1);
    EXPECT_EQ(uiTestDebugSlot(QStringLiteral("-2")), 0);
    EXPECT_EQ(uiTestDebugSlot(QStringLiteral("1")), 1);
}

TEST(UiTestScript, ScheduledStepsPrintTheirLines)
{
    windowtest::RigWindow rw;
    UiLines out;
    scheduleUiTestScript(rw.window.get(), QStringLiteral("0:mode:;0.02:geom:;0.04:post:done"));
    // Even a step with delay 0 waits for the event loop, so nothing may be printed before
    // processEvents runs.
    EXPECT_TRUE(out.lines.isEmpty()) << "scheduling returns at once";
    QElapsedTimer waited;
    waited.start();
    // Ends on the last step's line; the 3 seconds only stop a run in which that line never comes.
    while (!out.has(QStringLiteral("[UITEST] posted done")) && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Three steps with an echo and a result each make six lines, and the checks below index into
    // them.
    ASSERT_GE(out.lines.size(), 6);
    EXPECT_EQ(out.lines[0], QStringLiteral("[UITEST] mode"));
    EXPECT_TRUE(out.lines[1].startsWith(QStringLiteral("[UITEST] mode 0 main visible ")))
        << out.lines[1].toStdString();
    EXPECT_EQ(out.lines[2], QStringLiteral("[UITEST] geom"));
    EXPECT_TRUE(out.lines[3].startsWith(QStringLiteral("[UITEST] geom state=0x")))
        << out.lines[3].toStdString();
    EXPECT_TRUE(out.has(QStringLiteral("[UITEST] posted done")));
}

TEST(UiTestScript, ModeGeomQuitScriptPrintsItsLines)
{
    windowtest::RigWindow rw;
    UiLines out;
    // The delays count from the time of scheduling, in seconds, so the loop below has to turn for
    // about two seconds.
    scheduleUiTestScript(rw.window.get(), QStringLiteral("0:mode:;1:geom:;2:quit:"));
    // The quit step ends the program's main loop, which a test does not run: the lines tell.
    QElapsedTimer waited;
    waited.start();
    while (!out.has(QStringLiteral("[UITEST] quit")) && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Mode and geom give an echo and a result each, quit only its echo: 2 + 2 + 1 = 5. An exact
    // count also catches a step that runs twice.
    ASSERT_EQ(out.lines.size(), 5) << out.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.lines[0], QStringLiteral("[UITEST] mode"));
    EXPECT_TRUE(out.lines[1].startsWith(QStringLiteral("[UITEST] mode 0 main visible ")));
    EXPECT_EQ(out.lines[2], QStringLiteral("[UITEST] geom"));
    EXPECT_TRUE(out.lines[3].startsWith(QStringLiteral("[UITEST] geom state=0x")));
    EXPECT_EQ(out.lines[4], QStringLiteral("[UITEST] quit"));
}

TEST(UiTestScript, MouseNeedsThreeFieldsAndRightButtonsByPrefix)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    auto* probe = new QWidget(w.centralWidget());
    // The step finds its widget by object name, so the probe needs one.
    probe->setObjectName(QStringLiteral("Probe"));
    w.show();
    windowtest::settle();
    // Declared after rw and so destroyed before the window and its probe; a QObject that goes away
    // is dropped as an event filter.
    EventCounter counter;
    probe->installEventFilter(&counter);
    UiLines out;
    // Position without an action: too few fields, so no event may be sent.
    run(w, "mouse", QStringLiteral("Probe=1,2"));
    EXPECT_TRUE(counter.mouse.empty());
    // The leading r picks the right button; "up" without it is a release of the left one.
    run(w, "mouse", QStringLiteral("Probe=1,2,rdown"));
    run(w, "mouse", QStringLiteral("Probe=1,2,up"));
    // Exactly two also shows that the incomplete step above sent nothing later on.
    ASSERT_EQ(counter.mouse.size(), 2u) << out.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(counter.mouse[0], std::make_pair(QEvent::MouseButtonPress, Qt::RightButton));
    EXPECT_EQ(counter.mouse[1], std::make_pair(QEvent::MouseButtonRelease, Qt::LeftButton));
    run(w, "mouse", QStringLiteral("Nobody=1,2,down"));
    EXPECT_TRUE(out.has(QStringLiteral("[UITEST] no widget Nobody")));
}

TEST(UiTestScript, WheelSendsOneEventPerStepAndReadsTheRotary)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    EventCounter counter;
    w.mainCabinet->installEventFilter(&counter);
    UiLines out;
    run(w, "wheel", QStringLiteral("0"));
    EXPECT_TRUE(counter.wheel.empty());
    run(w, "wheel", QStringLiteral("-3"));
    // Three steps down arrive as three events of -120 and not as one of -360, so a receiver that
    // handles one notch per event sees them all.
    EXPECT_EQ(counter.wheel, (std::vector<int>{-120, -120, -120}));
    // Two lines for two runs: the rotary value is printed even when the count is 0 and no event
    // was sent.
    EXPECT_EQ(out.lines.filter(QRegularExpression(QStringLiteral("^\\[UITEST\\] rotary \\d+$"))).size(), 2);
}

TEST(UiTestScript, MissingThingsSayNo)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    // A build without the classic debugger form: its slots stay unopened.
    w.hosts.makeDebugForm = nullptr;
    UiLines out;
    run(w, "act", QStringLiteral("NoSuchAction"));
    run(w, "vis", QStringLiteral("NoSuchAction"));
    run(w, "click", QStringLiteral("NoButton"));
    run(w, "type", QStringLiteral("NoEdit=x"));
    run(w, "popup", QStringLiteral("NoMenu"));
    // Slot 7 is pulled to 1 and -2 to 0, so the answers name dbg1 and dbg0. Opening fails here
    // because there is no maker to call.
    run(w, "dbg", QStringLiteral("7:open"));
    run(w, "dbg", QStringLiteral("-2:state"));
    run(w, "em", QStringLiteral("count"));
    run(w, "trigger", QStringLiteral("NoSuchAction"));
    for (const char* line : {"[UITEST] no action NoSuchAction", "[UITEST] vis NoSuchAction missing",
                             "[UITEST] no button NoButton", "[UITEST] no edit NoEdit",
                             "[UITEST] no popup NoMenu", "[UITEST] dbg1 not open", "[UITEST] dbg0 not open",
                             "[UITEST] em no editor", "[UITEST] trigger none"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(out.has(QLatin1String(line)));
    }
}

TEST(UiTestScript, ReadingSteps)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    UiLines out;
    // Address, then count. The address is read as hexadecimal, as "10" comes out as 000010. The
    // counts test both limits and the default: 200 gives 64 bytes, 0 gives 1, and no count gives
    // 16.
    run(w, "mem", QStringLiteral("0,200"));
    run(w, "mem", QStringLiteral("10,0"));
    run(w, "mem", QStringLiteral("A"));
    run(w, "recs", QString());
    run(w, "link", QString());
    run(w, "money", QString());
    const QStringList mem =
        out.lines.filter(QRegularExpression(QStringLiteral("^\\[UITEST\\] mem [0-9A-F]{6}:")));
    ASSERT_EQ(mem.size(), 3);
    // The text before the bar has three blanks of its own, after "[UITEST]", "mem" and the colon,
    // and then one for each byte. A full row of 64 bytes therefore has 67.
    EXPECT_EQ(mem[0].section(QLatin1Char('|'), 0, 0).count(QLatin1Char(' ')), 3 + 64);
    EXPECT_TRUE(mem[1].startsWith(QStringLiteral("[UITEST] mem 000010: "))) << mem[1].toStdString();
    EXPECT_EQ(mem[1].section(QLatin1Char('|'), 0, 0).count(QLatin1Char(' ')), 3 + 1);
    EXPECT_EQ(mem[2].section(QLatin1Char('|'), 0, 0).count(QLatin1Char(' ')), 3 + 16);
    // These figures describe the rig's own layout, so a change to that layout has to be followed
    // here.
    EXPECT_TRUE(out.has(QStringLiteral("[UITEST] recs c1=1 c3=1 c4=2 c7=1 hotkeys=0 withLamps=2 edited=0")))
        << out.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.lines.filter(QStringLiteral("[UITEST] link window ")).size(), 1);
    EXPECT_EQ(out.lines.filter(QStringLiteral("[UITEST] money in ")).size(), 1);
}

TEST(UiTestScript, ShotNamesTheFileWithTheProcessId)
{
    windowtest::RigWindow rw;
    testsupport::TempDir dir;
    UiLines out;
    // The player replaces %p with the process id, so test processes running side by side write
    // different files.
    run(*rw.window, "shot", QString::fromStdString(dir.file("win_%p.png")));
    const QString file = QString::fromStdString(dir.file("win_")) +
                         QString::number(QCoreApplication::applicationPid()) + ".png";
    EXPECT_TRUE(QFile::exists(file));
    // The position may be negative, as a window can lie left of or above the screen's origin; the
    // pattern allows the sign.
    EXPECT_EQ(out.lines
                  .filter(QRegularExpression(
                      QStringLiteral("^\\[UITEST\\] shot \\w+ \\d+x\\d+ at -?\\d+,-?\\d+ pid \\d+$")))
                  .size(),
              1)
        << out.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(UiTestScript, MessageAndEditStepsActOnTheModalWindow)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    UiLines out;
    int answer = -1;
    // exec() below blocks, so the steps are queued first and run inside the message box's own
    // event loop.
    QTimer::singleShot(0, &w, [&w] {
        // No button has this text, so the box has to stay open for the next step to answer it.
        run(w, "msg", QStringLiteral("Nope"));
        run(w, "msg", QStringLiteral("No"));
    });
    QMessageBox box(QMessageBox::Question, QStringLiteral("Q"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No, &w);
    answer = box.exec();
    // The answer shows that "Nope" was not taken as a loose match that closed the box some other
    // way.
    EXPECT_EQ(answer, int(QMessageBox::No));
    EXPECT_EQ(out.lines.filter(QStringLiteral("[UITEST] message 'Go on?'")).size(), 1)
        << out.lines.join(QLatin1Char('\n')).toStdString();

    QDialog dialog(&w);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Name"));
    QString edited;
    // QLineEdit emits textEdited for editing but not for setText, so this tells whether the step
    // behaves like a user typing.
    QObject::connect(edit, &QLineEdit::textEdited, [&edited](const QString& t) { edited = t; });
    QTimer::singleShot(0, &w, [&w, &dialog] {
        run(w, "type", QStringLiteral("Name=a:b"));
        // Has to come last: it ends the dialog's event loop, and without it exec() would not
        // return.
        run(w, "close", QString());
        (void)dialog;
    });
    dialog.exec();
    EXPECT_EQ(edit->text(), QStringLiteral("a:b"));
    EXPECT_EQ(edited, QStringLiteral("a:b"));
    EXPECT_FALSE(dialog.isVisible());
}

TEST(UiTestScript, ToolStepsReachTheirHosts)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    hostfakes::FakeManager manager;
    manager.folder = QStringLiteral("/games");
    // Two rows of 13 empty columns, which the gmlist step below reports as "2 games".
    manager.list = {QStringList(13), QStringList(13)};
    std::vector<hostfakes::FakeDebugForm*> forms;
    hostfakes::FakeMachineDebugger* machine = nullptr;
    w.hosts.gameManagerInstance = [&manager]() -> GameManagerSlot* { return &manager; };
    w.hosts.makeDebugForm = [&forms](MainWindow&, int, DebugFormSlot::Host) {
        auto f = std::make_unique<hostfakes::FakeDebugForm>();
        // The window takes ownership with the returned pointer; the raw pointer kept here serves
        // the checks while the window still holds the form.
        forms.push_back(f.get());
        return f;
    };
    w.hosts.makeMachineDebugger = [&machine](MainWindow& window) -> MachineDebuggerSlot* {
        machine = new hostfakes::FakeMachineDebugger(&window);
        return machine;
    };
    UiLines out;
    struct Case {
        const char* command;
        const char* argument;
        QStringList said;
    };
    // The order matters, as the steps share one window. Slot 1 is not open until "5:open" has run,
    // and "cpu1" gets an answer only after "xdbg open" has made the debugger.
    const Case cases[] = {
        {"dbg", "5:state", {"[UITEST] dbg1 not open"}},
        {"dbg", "5:open", {}},
        {"dbg", "1:bp:10:20", {"[UITEST] dbg1 bp -> bp/10:20"}},
        {"xdbg", "cpu1", {}},
        {"xdbg", "open", {}},
        {"xdbg", "cpu1", {"[UITEST] xdbg answer cpu1"}},
        {"gm", "scan:now", {}},
        {"gmcmd", "VornAdd=/x.gam", {"[UITEST] gmcmd 1"}},
        {"importlist", "/old.db", {"[UITEST] importlist 1"}},
        {"gmlist", "", {"[UITEST] gmlist  | 2 games | main folder /games | folder list offered 0"}},
        {"oki", "open", {"[UITEST] oki rom=0 available=0 voices=0"}},
        {"snapremind", "", {"[UITEST] snapremind shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.argument);
        out.lines.clear();
        run(w, c.command, QString::fromLatin1(c.argument));
        // Leaves out the echo of the command, so an empty list means that the step itself printed
        // nothing.
        const QStringList said = out.lines.mid(1);
        EXPECT_EQ(said.join(QLatin1Char('\n')).toStdString(), c.said.join(QLatin1Char('\n')).toStdString());
    }
    // "5:open" and "1:bp" have to reach the same form, because 5 is pulled to slot 1; a second
    // form would mean the clamp was skipped.
    ASSERT_EQ(forms.size(), 1u) << "one debugger form, for slot 1";
    EXPECT_EQ(forms[0]->shown, 1);
    ASSERT_TRUE(machine);
    // The text is split at the colon into two parts, which the fake joins with a bar.
    EXPECT_EQ(manager.uiTests, QStringList{QStringLiteral("scan|now")});
    // gmcmd splits its argument at the equals sign into command and value, while importlist
    // supplies the command name itself.
    EXPECT_EQ(manager.commands, (std::vector<std::pair<QString, QString>>{
                                    {QStringLiteral("VornAdd"), QStringLiteral("/x.gam")},
                                    {QStringLiteral("VornImportGameList"), QStringLiteral("/old.db")}}));
    ASSERT_TRUE(w.snapshotForm) << "the rig's game has no picture";
    w.closeSnapReminder();
    // The makers hold references to manager, forms and machine, which are destroyed before rw.
    // Clearing them keeps the closing window from calling into dead objects.
    w.hosts = WindowHosts{};
}

TEST(UiTestScript, UnpackSplitsWholeBanksIntoEvenAndOddParts)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path()) + QLatin1Char('/');
    struct Case {
        const char* name;
        qsizetype size;
        QStringList parts;
    };
    // A bank is 1 MiB and gives two parts of 512 KiB, one with the even bytes and one with the
    // odd. A remainder is dropped: a bank and a half gives the same two names as one bank.
    const Case cases[] = {
        {"half a bank is no whole part", 512 * 1024, {}},
        {"one bank", 1024 * 1024, {"rom_a.p1", "rom_a.p2"}},
        {"a bank and a half", 3 * 512 * 1024, {"rom_a.p1", "rom_a.p2"}},
        {"two banks", 2 * 1024 * 1024, {"rom_a.p1", "rom_a.p2", "rom_a.p3", "rom_a.p4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder, or the file count at the end would include parts
        // from the case before.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QByteArray image(c.size, '\0');
        // i * 7 alone repeats every 256 bytes, so parts taken from the wrong bank would look
        // right. The slow second term prevents that: byte 0 is 0, while the first byte of the
        // second bank is 255.
        for (qsizetype i = 0; i < c.size; ++i)
            image[i] = static_cast<char>((i * 7 + i / 4099) & 0xFF);
        {
            // The inner block closes the file, so its contents are written out before the step
            // reads them.
            QFile f(folder + QStringLiteral("image.bin"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(image);
        }
        UiLines out;
        // What follows the comma is added to the name, ahead of the part number: "rom,_a" gives
        // rom_a.p1.
        run(w, "unpack", folder + QStringLiteral("image.bin=rom,_a"));
        QStringList paths;
        for (const QString& p : c.parts)
            paths << folder + p;
        // With no parts a blank would be left at the end; it is trimmed because UiLines trims its
        // lines too.
        EXPECT_TRUE(out.has((QStringLiteral("[UITEST] unpacked ") + paths.join(QLatin1Char(' '))).trimmed()))
            << out.lines.join(QLatin1Char('\n')).toStdString();
        for (qsizetype p = 0; p < c.parts.size(); ++p) {
            QFile part(paths[p]);
            ASSERT_TRUE(part.open(QIODevice::ReadOnly));
            const QByteArray bytes = part.readAll();
            ASSERT_EQ(bytes.size(), 512 * 1024);
            // p / 2 picks the bank and p % 2 the even or odd bytes. Part 3, the fourth file,
            // starts at 1048576 + 1 = 1048577, and its byte 1 is image byte 1048579.
            const qsizetype start = (p / 2) * 1024 * 1024 + (p % 2);
            // Both ends and two places between them are compared. The last index reaches the end
            // of the bank: for part 1 it is 1 + 2 * 524287 = 1048575.
            for (qsizetype j : {qsizetype(0), qsizetype(1), qsizetype(4097), qsizetype(512 * 1024 - 1)})
                EXPECT_EQ(bytes[j], image[start + 2 * j]) << "part " << p << " byte " << j;
        }
        // The one extra file is the image itself.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), c.parts.size() + 1) << "nothing else written";
    }
    // A missing file or a name before nothing unpacks nothing.
    UiLines out;
    run(w, "unpack", folder + QStringLiteral("absent.bin=rom"));
    run(w, "unpack", QStringLiteral("=rom"));
    EXPECT_TRUE(out.lines.filter(QStringLiteral("[UITEST] unpacked")).isEmpty());
}

TEST(UiTestScript, XdbgPrintsTheDebuggerWindowsResultLine)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    // The test machine has no processor: a slot with one stands in.
    debugger::attachTarget(0, debugger::DebugTarget{});
    UiLines out;
    run(w, "xdbg", QStringLiteral("open"));
    ASSERT_TRUE(w.machineDebugger);
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped) << "opening holds the main processor";
    struct Case {
        const char* argument;
        const char* said;
    };
    // The cases build on each other: "unknown" changes nothing and prints the state that "run"
    // left behind, so it has the same line.
    const Case cases[] = {{"stop", "[UITEST] xdbg cpu 0 reason 7 pc 0"},
                          {"run", "[UITEST] xdbg cpu 0 reason 0 pc 0"},
                          {"unknown", "[UITEST] xdbg cpu 0 reason 0 pc 0"}};
    for (const Case& c : cases) {
        out.lines.clear();
        run(w, "xdbg", QLatin1String(c.argument));
        EXPECT_EQ(out.lines.mid(1).join(QLatin1Char('\n')).toStdString(), c.said) << c.argument;
    }
    // The window is closed first, so that it is not left showing a target that the reset takes
    // away.
    if (w.machineDebuggerWidget)
        w.machineDebuggerWidget->close();
    debugger::reset();
}

TEST(UiTestScript, TheTargetIsTheModalDialogThenTheActiveWindowThenTheMainWindow)
{
    QWidget main;
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    {
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        // The other window is made active on purpose while the dialog is up, which shows that the
        // modal dialog wins over the active window.
        QApplication::setActiveWindow(&other);
        EXPECT_EQ(uiTestTarget(&main), &dialog);
    }
    // The dialog ended with its block, so the activation is set anew and does not depend on what
    // its closing left active.
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(uiTestTarget(&main), &other);
    other.hide();
    // With no modal dialog and no active window, the widget passed in is the last choice, even
    // though it was never shown.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(uiTestTarget(&main), &main);
}

TEST(UiTestScript, ClickCheckBoxClicksOnlyACheckBox)
{
    debugui::DebugForm form(nullptr, 0, {});
    ASSERT_TRUE(form.form() && form.form()->root);
    auto* box = qobject_cast<QAbstractButton*>(form.form()->find(QStringLiteral("Update")));
    auto* run = qobject_cast<QAbstractButton*>(form.form()->find(QStringLiteral("Reset")));
    ASSERT_TRUE(box && run);
    // The check compares with the earlier state, so it holds whether the form starts with the box
    // ticked or not.
    const bool was = box->isChecked();
    int runClicks = 0;
    QObject::connect(run, &QAbstractButton::clicked, [&runClicks] { ++runClicks; });
    EXPECT_TRUE(clickCheckBox(*form.form(), QStringLiteral("Update")));
    EXPECT_EQ(box->isChecked(), !was);
    // A disabled button ignores clicks, and the count would stay 0 for that reason alone. Enabled,
    // it shows that clickCheckBox refuses a button that is no check box.
    run->setEnabled(true);
    EXPECT_FALSE(clickCheckBox(*form.form(), QStringLiteral("Reset")));
    EXPECT_FALSE(clickCheckBox(*form.form(), QStringLiteral("Nothing")));
    EXPECT_EQ(runClicks, 0);
}
