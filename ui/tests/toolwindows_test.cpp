// The main window's machine tool windows: autoplay, the sprite and video RAM viewers, the
// diagnostics log and the picture preview, opened from the menus, the keys and the UI test player.
#include "hostfakes.h"
#include "windowfixture.h"

#include "base/debugreport.h"
#include "base/testsupport/tempdir.h"
#include "editors/soundrom/okieditor.h"
#include "machine/host/machineapi.h"
#include "sound/core/soundmanager.h"
#include "ui/cabinet/cabinet.h"
#include "ui/selftestoutput.h"
#include "ui/tools/autoplay.h"
#include "ui/tools/smallwindows.h"
#include "ui/tools/viewers.h"
#include "ui/uitestscript.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>
#include <fstream>

namespace {

// Collects the self-test output for as long as it lives. Each line is trimmed, so tests compare
// without line ends, while blanks inside a line are kept.
struct ToolLines {
    QStringList lines;
    // Initialised before the constructor body runs, so it holds the former output function and not
    // the lambda installed there.
    std::function<void(const QByteArray&)> previous = selfTestOutput();
    ToolLines()
    {
        // The lambda keeps this object's address, so the object must stay where it is until its
        // destructor puts the old function back.
        selfTestOutput() = [this](const QByteArray& l) { lines << QString::fromLocal8Bit(l).trimmed(); };
    }
    ~ToolLines() { selfTestOutput() = previous; }
};

// Plays a single step through the real script runner. The step is finished on return, so callers
// check windows and output at once.
void toolStep(MainWindow& w, const char* command, const QString& argument)
{
    UiTestStep s;
    s.window = &w;
    s.command = QLatin1String(command);
    s.argument = argument;
    runUiTestScript(s);
}

// Hands the key press directly to the window's handler, so neither focus nor the event queue
// matters. The result tells whether the window took the key.
bool toolKey(MainWindow& w, Qt::Key key, Qt::KeyboardModifiers m)
{
    QKeyEvent e(QEvent::KeyPress, key, m);
    return w.handleKeyPress(&e);
}

TEST(ToolWindows, MenuItemsOpenTheRealWindows)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    // The windows are built along with the main window; the menu items below only have to show
    // them.
    ASSERT_TRUE(w.autoPlayForm && w.autoPlayForm->built());
    ASSERT_TRUE(w.spriteViewer && w.spriteViewer->built());
    ASSERT_TRUE(w.dataWindow && w.dataWindow->built());
    struct Case {
        const char* action;
        QString title;
    };
    const Case cases[] = {
        {"AutoPlay1", QStringLiteral("Auto Play")},
        {"SpriteViewer1", QStringLiteral("Sprite Viewer")},
        {"Diag1", QStringLiteral("Diagnostics")},
        // The test rig's board answers no video query.
        {"A5VideoViewer1", QStringLiteral("Video RAM Viewer - no video board")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* a = w.formAction(QLatin1String(c.action));
        ASSERT_NE(a, nullptr);
        a->trigger();
        bool shown = false;
        // Windows opened by earlier cases are still there, so a match needs both visibility and
        // this case's own title.
        for (QWidget* top : QApplication::topLevelWidgets())
            shown = shown || (top->isVisible() && top->windowTitle() == c.title);
        EXPECT_TRUE(shown);
        // A menu item that worked must not leave a message with the word "not" in the status bar.
        EXPECT_FALSE(w.statusBar()->currentMessage().contains(QLatin1String("not")))
            << w.statusBar()->currentMessage().toStdString();
    }
}

TEST(ToolWindows, AltPTogglesAutoplayAndCtrlDShowsTheLog)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    AutoPlayForm& a = *w.autoPlayForm;
    // Without a usable list Alt+P starts nothing.
    EXPECT_TRUE(toolKey(w, Qt::Key_P, Qt::AltModifier));
    // The key press is taken all the same, which is why the call above returns true although
    // nothing runs.
    EXPECT_FALSE(a.running);
    // One entry makes the list usable, even with a count of 0.
    a.settings.keys[0] = 0x41;
    a.settings.counts[0] = 0;
    EXPECT_TRUE(toolKey(w, Qt::Key_P, Qt::AltModifier));
    EXPECT_TRUE(a.running);
    // The form's state, the window's flag and the title must change together, both when autoplay
    // starts and when it stops.
    EXPECT_TRUE(w.autoplayOn);
    EXPECT_TRUE(w.windowTitle().contains(QLatin1String("Autoplay"))) << w.windowTitle().toStdString();
    EXPECT_TRUE(toolKey(w, Qt::Key_P, Qt::AltModifier));
    EXPECT_FALSE(a.running);
    EXPECT_FALSE(w.windowTitle().contains(QLatin1String("Autoplay")));

    EXPECT_FALSE(w.dataWindow->window()->isVisible());
    EXPECT_TRUE(toolKey(w, Qt::Key_D, Qt::ControlModifier));
    EXPECT_TRUE(w.dataWindow->window()->isVisible());
}

TEST(ToolWindows, TheLogTakesTheDebuggersReports)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    ASSERT_TRUE(bool(w.neighbours.dataWindowLog));
    // With mask 1 a line of kind 0xB0 gets through and one of kind 0x10 is dropped. The mask has
    // to be set first, because lines are filtered as they arrive.
    w.dataWindow->mask = 1;
    w.neighbours.dataWindowLog(0xB0, "breakpoint at 1234");
    w.neighbours.dataWindowLog(0x10, "reel line");
    EXPECT_EQ(w.dataWindow->text(), QStringLiteral("breakpoint at 1234"));
}

// A machine's own messages (the circuit model's notes, device reports) go to the process-wide
// report sink: the log hears them with no debugger window ever opened, and a closed window
// leaves no sink behind that would reach into it.
TEST(ToolWindows, TheLogTakesTheMachinesMessagesFromTheStart)
{
    {
        // The inner scope destroys the window before the last check, which is about what remains
        // afterwards.
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        ASSERT_TRUE(debugger::hasReportSink());
        // The window's own start-up lines (the cabinet hardware's word on its boards) come in
        // first, while the log's filter is still off.
        windowtest::settle();
        w.dataWindow->mask = 1;
        debugger::report(debugger::kReportCode, "relay R3 closed");
        debugger::report(0x10, "reel line");
        // Pending events are run before the text is read; the direct dataWindowLog calls in the
        // test above need no such turn.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.dataWindow->text(), QStringLiteral("relay R3 closed"));
    }
    EXPECT_FALSE(debugger::hasReportSink());
}

TEST(ToolWindows, TheTestPlayerStepsActOnTheWindows)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    testsupport::TempDir dir;
    ToolLines out;

    // The trailing 1 in the answer is the state of the box after the click.
    toolStep(w, "diag", QStringLiteral("click:Misc"));
    EXPECT_TRUE(out.lines.contains(QStringLiteral("[UITEST] diag click Misc 1")))
        << out.lines.join('|').toStdString();
    w.dataWindow->appendLine(0xB0, QStringLiteral("first"));
    w.dataWindow->appendLine(0xB0, QStringLiteral("second"));
    // The dump prints the number of lines first and then each line, indented behind the tag.
    toolStep(w, "diag", QStringLiteral("dump"));
    EXPECT_TRUE(out.lines.contains(QStringLiteral("[UITEST] diag 2 lines")));
    EXPECT_TRUE(out.lines.contains(QStringLiteral("[UITEST]   second")));

    // The argument has the form field=value. The step also brings up the viewer, which nothing
    // else here has opened.
    toolStep(w, "sprite", QStringLiteral("Edit1=8"));
    EXPECT_EQ(w.spriteViewer->widthBytes, 8);
    EXPECT_TRUE(w.spriteViewer->window()->isVisible());

    const QString aut = QString::fromStdString(dir.file("run.aut"));
    AutoplaySettings s;
    s.keys[0] = 0x42;
    s.counts[0] = 2;
    // writeAutoplayFile returns the error text, so an empty string means success.
    ASSERT_TRUE(writeAutoplayFile(aut, s).isEmpty());
    toolStep(w, "autoplay", aut);
    EXPECT_TRUE(w.autoPlayForm->running);
    // 0x42 can only have come from the file, which shows that the step loaded the list before
    // starting it.
    EXPECT_EQ(w.autoPlayForm->settings.keys[0], 0x42);
    EXPECT_TRUE(out.lines.contains(QStringLiteral("[UITEST] autoplay running")));
    // Stopped first, so that running being false after the next step shows the missing file
    // started nothing.
    w.autoPlayForm->stop();
    toolStep(w, "autoplay", QString::fromStdString(dir.file("missing.aut")));
    EXPECT_FALSE(w.autoPlayForm->running);
    // The message names the file without its folder, so the temporary path does not matter here.
    EXPECT_TRUE(out.lines.last().startsWith(QLatin1String("[UITEST] autoplay Cannot read missing.aut")))
        << out.lines.last().toStdString();

    const QString png = QString::fromStdString(dir.file("shot.png"));
    QImage picture(64, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(png));
    toolStep(w, "picview", png);
    ASSERT_TRUE(w.previewForm);
    EXPECT_TRUE(w.previewForm->window()->isVisible());
    // The reported title carries the picture's width and height, matching the 64 by 16 image saved
    // above.
    EXPECT_TRUE(out.lines.contains(QStringLiteral("[UITEST] picview Viewer - 64 x 16")));
    EXPECT_EQ(w.previewForm->picture.size(), QSize(64, 16));
}

} // namespace

namespace {

// Binary mode keeps the bytes as they are on platforms that translate line ends. The temporary
// stream closes the file at the end of the statement, so it can be read right after the call.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit mono PCM WAV of the given values at 8000 Hz.
std::vector<std::uint8_t> monoWav(const std::vector<std::int16_t>& values)
{
    // Appends the low n bytes of v, lowest first, as WAV wants them: 42 in four bytes becomes 2A
    // 00 00 00.
    auto le = [](std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and
    // 8 for the data header make 36, plus two per value. Three values give 42.
    le(b, static_cast<std::uint32_t>(36 + 2 * values.size()), 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Length of the format chunk's body, the six fields from here to the data tag.
    le(b, 16, 4);
    le(b, 1, 2);
    le(b, 1, 2);
    le(b, 8000, 4);
    // Bytes per second follow from the other fields: 8000 samples of 2 bytes each. Changing the
    // rate or the sample width means changing this too.
    le(b, 16000, 4);
    le(b, 2, 2);
    le(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    le(b, static_cast<std::uint32_t>(2 * values.size()), 4);
    // Negative values go in as two's complement, so -2 is written as FE FF.
    for (std::int16_t v : values)
        le(b, static_cast<std::uint16_t>(v), 2);
    return b;
}

} // namespace

// The sound-ROM tools: hidden unless asked for on the command line, the editor made by its menu
// item and kept, and the player's "oki" and "encode" steps acting on the real editor and encoder.
TEST(ToolWindows, TheSoundRomToolsOpenFromTheMenuAndTheTestPlayer)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    testsupport::TempDir dir;
    ToolLines out;
    for (const char* name : {"OKISoundROMeditor1", "EncodeMPU5Sample"}) {
        QAction* item = w.formAction(QLatin1String(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->isVisible()) << name << " without --RIPWizard";
    }
    EXPECT_FALSE(w.okiEditor);
    // trigger() works on a hidden item as well, so the test needs no command line switch.
    w.formAction(QStringLiteral("OKISoundROMeditor1"))->trigger();
    ASSERT_TRUE(w.okiEditor);
    ASSERT_TRUE(w.okiEditor->hasWindow());
    EXPECT_TRUE(w.okiEditor->window()->isVisible());
    // Kept to compare addresses after the second trigger, since a new editor would also be
    // non-null and visible.
    OkiEditor* first = w.okiEditor.get();
    w.formAction(QStringLiteral("OKISoundROMeditor1"))->trigger();
    EXPECT_EQ(w.okiEditor.get(), first) << "kept, not made again";

    // A ROM of two samples: entries at 4 and 8, data at 0x20 and 0x24.
    std::vector<std::uint8_t> rom(0x30, 0);
    // An entry takes four bytes and its third byte holds the offset of its data: the entry at 4
    // points to 0x20, the one at 8 to 0x24.
    rom[4] = 0x80, rom[6] = 0x20;
    rom[8] = 0x80, rom[10] = 0x24;
    rom[0x20] = 0x82, rom[0x21] = 0x77, rom[0x22] = 0x77;
    rom[0x24] = 0x81, rom[0x25] = 0x11;
    writeBytes(dir.file("rom.p1"), rom);
    writeBytes(dir.file("a.wav"), monoWav({100, 200, 300}));
    toolStep(w, "oki", QString::fromStdString("rom=" + dir.file("rom.p1")));
    toolStep(w, "oki", QString::fromStdString("wav=" + dir.file("a.wav")));
    toolStep(w, "oki", QStringLiteral("play=1,0"));
    toolStep(w, "oki", QStringLiteral("remove=1"));
    // The pattern wants a digit after "rom=", which keeps the state lines and leaves out others
    // such as one with a path. Each of the four steps gives one: the WAV raises available to 1,
    // playing starts a voice, and removing takes a sample from the ROM (2 to 1) and adds it to the
    // available ones (1 to 2).
    EXPECT_EQ(out.lines.filter(QRegularExpression(QStringLiteral("^\\[UITEST\\] oki rom=\\d")))
                  .join(QLatin1Char('|'))
                  .toStdString(),
              "[UITEST] oki rom=2 available=0 voices=0|[UITEST] oki rom=2 available=1 voices=0|"
              "[UITEST] oki rom=2 available=1 voices=1|[UITEST] oki rom=1 available=2 voices=1");

    toolStep(w, "encode", QString::fromStdString(dir.file("a.wav")));
    // The three samples are the three values given to monoWav, and the result is written beside
    // the source.
    EXPECT_EQ(out.lines.last().toStdString(), "[UITEST] encode ok 3 samples -> " + dir.file("Encoded.bin"));
    toolStep(w, "encode", QString::fromStdString(dir.file("rom.p1")));
    // On failure the output path is empty, which leaves two blanks before the message.
    EXPECT_EQ(out.lines.last().toStdString(), "[UITEST] encode failed 0 samples ->  Not a PCM WAV file.");

    // The window's end stops the voice the editor started.
    Z20SoundManager* sm = machineapi::soundManager();
    ASSERT_NE(sm, nullptr);
    // A voice must be sounding at this point, or finding none after the reset would prove nothing.
    EXPECT_TRUE(std::any_of(sm->voice.begin(), sm->voice.end(), [](const auto& v) { return v.state != 0; }));
    // Destroys the window, so w must not be used from here on. The sound manager outlives it and
    // can still be asked.
    rig.window.reset();
    EXPECT_TRUE(std::none_of(sm->voice.begin(), sm->voice.end(), [](const auto& v) { return v.state != 0; }));
}
