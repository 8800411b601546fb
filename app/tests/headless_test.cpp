// The headless program as a user starts it: what it accepts on its command line, what it refuses,
// and the demo machine's game played through.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/tests/programrun.h"
#include "base/testsupport/tempdir.h"

using namespace programrun;

namespace {

// Reads FD until a line holding TEXT has come, or the time is up.
bool headlessAwaitLine(int fd, const std::string& text, std::chrono::seconds limit)
{
    // The deadline is set once, so output that trickles in without the wanted text cannot stretch
    // the wait beyond the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    // Everything read so far is kept, because one read may end in the middle of the text and the
    // next bring its rest. The search runs over the whole of it each time.
    std::string seen;
    while (seen.find(text) == std::string::npos) {
        // Rounded down to whole milliseconds: with less than one left this is 0, which counts as
        // time up.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // The remaining time is tested before the poll, since a negative timeout would make poll
        // wait without limit. A poll that times out (0) or fails (-1) ends the wait as well.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Zero bytes means the writer has closed its end, as when the program has exited: the text
        // can no longer come, so there is no point in waiting out the limit.
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

} // namespace

// Each case starts the program once and checks its exit status, a text its output must hold and a
// text it must not. The refusals forbid "running", so a program that complains but starts the game
// all the same fails too.
TEST(Headless, CommandLine)
{
    testsupport::TempDir dir;
    // This ROM does exist, so that in noroms.gam only gone.bin is missing and the message can be
    // checked to name it.
    std::ofstream(dir.file("prog.bin"), std::ios::binary) << std::string(2048, '\x12');
    std::ofstream(dir.file("noroms.gam")) << "System MPU4\nGame Lost\nROM gone.bin\nROM prog.bin\n";
    // The name is a terminal escape sequence (ESC ] 0 ; text BEL) that sets a window's title.
    // Printed raw, it would act on the user's terminal instead of being shown.
    std::ofstream(dir.file("rude.gam")) << "System MPU4\nGame \x1b]0;owned\x07\nROM prog.bin\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
        // Null leaves out the check for forbidden text.
        const char* never = nullptr;
    };
    // Status 2 stands for a command line that is refused, 1 for a game whose ROM is missing, 0 for
    // a run that went through. In the last case the escape byte must come out as the four
    // characters \x1b, and the raw byte may appear nowhere in the output.
    const Case cases[] = {
        {"seconds not a number", {"--seconds", "abc"}, 2, "--seconds takes a number", "running"},
        {"seconds with a tail", {"--seconds", "3x"}, 2, "--seconds takes a number", "running"},
        {"seconds missing", {"--seconds"}, 2, "--seconds takes a number", "running"},
        {"version", {"--version"}, 0, "---- VORN Desktop 0.1.2 ", "running"},
        {"two games", {"--headless", "a.gam", "b.gam"}, 2, "one game at a time", "running"},
        {"unknown option", {"--headless", "--frob"}, 2, "unknown option --frob", "running"},
        {"missing ROM",
         {"--headless", "--seconds", "1", dir.file("noroms.gam")},
         1,
         "  ROM gone.bin\n",
         "running"},
        {"control bytes in the game name",
         {"--headless", "--seconds", "0", dir.file("rude.gam")},
         0,
         "running \"\\x1b]0;owned\\x07\"",
         "\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(c.args, dir.file("userdata"));
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        if (c.never)
            EXPECT_EQ(r.out.find(c.never), std::string::npos) << r.out;
    }
}

// No game is named on the command line, so the program falls back to its demo. Five machine
// seconds leave time for the coin, the start and the end of the spin.
TEST(Headless, DemoPlaysAWholeGame)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    testsupport::TempDir dir;
    const ProgramRun r = run({"--headless", "--no-save", "--seconds", "5"}, dir.file("userdata"));
    ASSERT_EQ(r.status, 0) << r.out;
    // A coin in the first second, the start in the second; the reels land and the display
    // returns to its idle text with the credit spent (and whatever the spin paid added).
    EXPECT_NE(r.out.find(" 2 s  display [PRESS START CR01]"), std::string::npos) << r.out;
    // The search goes from the end of the output, so that the last report of second 5 is the one
    // judged.
    const std::size_t last = r.out.rfind(" 5 s  display [");
    ASSERT_NE(last, std::string::npos) << r.out;
    // The searched text is 15 characters long, so the display starts at last + 15. Its 16
    // characters are the full width, as in "INSERT COIN CR00".
    const std::string end = r.out.substr(last + 15, 16);
    // What the spin pays is up to the game, so two endings pass: no credit, or a credit other than
    // the 01 that stood there before the start. "PRESS START CR01" would look as if the start had
    // done nothing.
    EXPECT_TRUE(end == "INSERT COIN CR00" || (end.starts_with("PRESS START CR") && end != "PRESS START CR01"))
        << end;
    EXPECT_TRUE(std::filesystem::exists(dir.file("userdata"))) << "the log follows the user's folder";
}

TEST(Window, DemoOpensAndClosesAfterItsSeconds)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    testsupport::TempDir dir;
    const ProgramRun r = run({"--seconds", "3"}, dir.file("userdata"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[LAYOUT] "), std::string::npos) << "the demo's layout is read: " << r.out;
    EXPECT_NE(r.out.find("loaded=1"), std::string::npos) << r.out;
    // The "display [" lines belong to the headless run, so one of them here would mean that the
    // program had not taken the window's path.
    EXPECT_EQ(r.out.find("display ["), std::string::npos) << "no headless printout: " << r.out;
}

TEST(Window, ScriptedAutoplayPressesItsKeysAndTheDiagnosticsLogIsDumped)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    testsupport::TempDir dir;
    const std::string aut = dir.file("soak.aut");
    {
        // Binary mode, so that the \r\n line ends reach the file exactly as written here.
        std::ofstream out(aut, std::ios::binary);
        // The key lines hold a key code and a count of repeats after the first press: "65 2" is
        // three presses of A, "66 0" a single one of B. The codes come back in hexadecimal in the
        // log, 65 as 0x41 and 66 as 0x42.
        out << "0 200 -1 -1\r\n65 2\r\n66 0\r\n";
        for (int i = 0; i < 13; ++i)
            out << "-1 -1\r\n";
    }
    // Each step starts with its time in seconds. The dump at 2.5 comes after the autoplay has
    // begun at 0.8 and well before the run ends at 4, so all the steps have their turn.
    const std::string script = "0.5:diag:click:Misc;;0.8:autoplay:" + aut + ";;2.5:diag:dump";
    // The script is quoted because its semicolons would otherwise end the command in a shell.
    const ProgramRun r = runWithEnvironment("TAMB_ZID_FEATURES=1 TAMB_KEYS=1 TAMB_UITEST=" + quoted(script),
                                            {"--seconds", "4"}, dir.file("userdata"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[UITEST] diag click Misc 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[UITEST] autoplay running"), std::string::npos) << r.out;
    // Three presses of A, then one of B, through the cabinet's key mapping.
    EXPECT_NE(r.out.find("[key] autoplay vk=0x41 DOWN"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[key] autoplay vk=0x41 UP"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[key] autoplay vk=0x42 DOWN"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[UITEST] diag "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" lines"), std::string::npos) << r.out;
}

// Mistakes on a window run's command line do not stop it: they go to the error log and the status
// stays 0. A game that was named but not found must not be replaced by the demo, hence the check
// that nothing was loaded.
TEST(ProgramStartUp, CommandLineProblemsAreLoggedAndTheWindowOpensWithoutAGame)
{
    testsupport::TempDir dir;
    const ProgramRun r =
        run({"--seconds", "1", "-x", "1", "-x", "2", "-y", "abc", "missing.gam", "-Z"}, dir.file("userdata"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("loaded=1"), std::string::npos) << "no game, not even the demo: " << r.out;
    std::string log;
    // A log that was never written reads as empty text, so the checks below fail with a message
    // instead of the test breaking off here.
    std::ifstream in(dir.file("userdata") + "/logs/vorn_errors.log");
    log.assign(std::istreambuf_iterator<char>(in), {});
    // The file's name is looked for apart from "File not found: ", so the path printed in front of
    // it may take any form.
    for (const char* line :
         {"command line: File not found: ", "missing.gam", "command line: Not a TAMB option: -Z",
          "command line: Option without a usable number: -y abc"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
}

// Two signals are sent back to back: the second, arriving while the program is already quitting,
// must neither kill it nor change its exit status.
TEST(ProgramStartUp, SessionEndSignalsQuitOnce)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    testsupport::TempDir dir;
    // Built before the fork and kept in a variable, because putenv stores the pointer and not a
    // copy: the text has to live until execl has taken the environment over.
    const std::string userData = "VORN_USER_DATA_DIR=" + dir.file("userdata");
    // Started by hand and not through run(), since the test needs the process id to send signals
    // while the program is running.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not go on into the rest of the test. Either execl replaces it, or _exit ends
    // it with 127 and without the test runner's own exit work.
    if (child == 0) {
        ::putenv(const_cast<char*>(userData.c_str()));
        ::execl(ZENDRY_PROGRAM, ZENDRY_PROGRAM, "--seconds", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Signal only once the program catches both: before that a signal ends it the default way,
    // which says nothing about the program.
    ASSERT_TRUE(programrun::waitUntilCaught(child, {SIGTERM, SIGHUP}))
        << "the program never caught SIGTERM and SIGHUP";
    ::kill(child, SIGTERM);
    ::kill(child, SIGHUP);
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    pid_t done = 0;
    // waitpid with WNOHANG gives 0 while the child still runs, so the loop can give up after 20
    // seconds. The program was started for 60, so reaching the end of its own time cannot pass for
    // quitting on the signal.
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A child that hangs is killed and then waited for, so that neither a running program nor a
    // zombie outlives the test.
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the program did not quit on SIGTERM";
    }
    // The exit status means something only for a process that exited by itself, so this has to be
    // settled before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of quitting";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(AboutBox, LicenceListLiesBesideTheProgram)
{
    const auto list = std::filesystem::path(ZENDRY_PROGRAM).parent_path() / "LICENSES.txt";
    // A missing file leaves the text empty, and both checks then fail and show the path.
    std::ifstream in(list);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Qt 6"), std::string::npos) << list;
    EXPECT_NE(text.find("SDL 2"), std::string::npos) << list;
}

// The touch shell takes two things: TAMB_TOUCH_UI=1, and developer features turned on by the
// environment or by the stored setting. Of the stored values tried here only a plain 1 counts; "1
// " with a blank and "true" leave the desktop window in place.
TEST(ProgramStartUp, TouchShellNeedsDeveloperFeaturesElseTheDesktopOpens)
{
    struct Case {
        const char* name;
        std::string env;
        bool touch;                   // the touch shell opens instead of the desktop window
        const char* stored = nullptr; // the setting "DeveloperFeatures" as the settings file holds it
    };
    const Case cases[] = {
        {"ordinary run", "TAMB_TOUCH_UI=1", false},
        {"developer features", "TAMB_ZID_FEATURES=1 TAMB_TOUCH_UI=1", true},
        {"developer features, touch off", "TAMB_ZID_FEATURES=1 TAMB_TOUCH_UI=0", false},
        {"setting 1", "TAMB_TOUCH_UI=1", true, "1"},
        {"setting 1 and a blank", "TAMB_TOUCH_UI=1", false, "\"1 \""},
        {"setting true", "TAMB_TOUCH_UI=1", false, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (c.stored) {
            // The settings have to be on disk before the start, and the program has not yet run to
            // make the folder.
            std::filesystem::create_directories(dir.file("userdata"));
            std::ofstream(dir.file("userdata/settings.ini"))
                << "[Software]\nTAMB\\Zendry\\DeveloperFeatures=" << c.stored << "\n";
        }
        const ProgramRun r = runProgram(c.env, {"--seconds", "1"}, dir.file("userdata"));
        const std::string& out = r.out;
        EXPECT_EQ(r.status, 0) << out;
        // Both checks are equalities, so each run must show the one window and must not show the
        // other.
        EXPECT_EQ(out.find("Zendry: the touch shell shows") != std::string::npos, c.touch) << out;
        EXPECT_EQ(out.find("loaded=1") != std::string::npos, !c.touch)
            << "the desktop window plays the demo: " << out;
    }
}

namespace {

// The demo's game, ROM and layout copied into a folder of the test's own.
std::string copyDemoInto(const testsupport::TempDir& dir)
{
    // The runs that save write a RAM file beside the game and add lines to the game file itself.
    // Working on a copy keeps the built demo unchanged for the other tests.
    const std::filesystem::path from = std::filesystem::path(ZENDRY_DEMO_GAME).parent_path();
    std::filesystem::create_directories(dir.file("game"));
    // copy_file throws when the target is already there, so this can be called only once for each
    // TempDir.
    for (const char* f : {"mpu4demo.gam", "mpu4demo.bin", "mpu4demo.kpw"})
        std::filesystem::copy_file(from / f, dir.file("game/") + f);
    return dir.file("game/mpu4demo.gam");
}

} // namespace

TEST(ProgramStartUp, ScriptedRunsAndNoHistoryLeaveNoTrace)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    // A switch counts only where the start-up clean-up leaves it: with developer features. Either
    // way the run says at start what became of it, in its output and its error log.
    struct Case {
        const char* name;
        std::string env;
        bool noHistory;
        // They are separate because -nohistory parts them: that run still writes the RAM file and
        // the per-game lines, but leaves the game out of the recent games.
        bool saved, inHistory; // RAM file and per-game lines written at quit
        // Null means that the run must give neither of the two start-up notices.
        const char* said = nullptr;
    };
    // With developer features on, a test script or a state shot turns saving off, unless
    // VORN_TEST_SAVES=1 is set too. With them off, the same switches have no effect: the run saves
    // as usual and only says that they were ignored. The state shot case sets VORN_SET_SHOT first,
    // yet the notice names TAMB_SHOT first, so its order does not follow the environment's.
    const Case cases[] = {
        {"ordinary run", "", false, true, true},
        {"-nohistory", "", true, true, false},
        {"UI test script", "TAMB_ZID_FEATURES=1 TAMB_UITEST=none.txt", false, false, false,
         "start-up: this run saves nothing (no RAM file, meters, snapshot, settings or recent games) because "
         "TAMB_UITEST is set"},
        {"UI test script that may save", "TAMB_ZID_FEATURES=1 TAMB_UITEST=none.txt VORN_TEST_SAVES=1", false,
         true, true},
        {"state shot", "TAMB_ZID_FEATURES=1 VORN_SET_SHOT=1 TAMB_SHOT=1", false, false, false,
         "because TAMB_SHOT, VORN_SET_SHOT are set"},
        {"stray UI test script", "TAMB_UITEST=none.txt", false, true, true,
         "start-up: developer features are off, so these switches do nothing: TAMB_UITEST ("},
        {"stray shots", "TAMB_SHOT=1 TAMB_DETERMINISTIC=1 VORN_SET_SHOT=1", false, true, true,
         "so these switches do nothing: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string game = copyDemoInto(dir);
        const std::string gameBefore = fileText(game);
        std::vector<std::string> args{"--seconds", "1", game};
        // Written in mixed case on purpose or not, this spelling has to work like the -nohistory
        // of the case's name.
        if (c.noHistory)
            args.push_back("-NoHistory");
        const ProgramRun r = runWithEnvironment(c.env, args, dir.file("userdata"));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("loaded=1"), std::string::npos) << r.out;
        EXPECT_EQ(std::filesystem::exists(dir.file("game/mpu4demo.ram")), c.saved) << "power-down at quit";
        const std::string gameAfter = fileText(game);
        // Saving rewrites the game file, so a run that saves nothing must leave it the same byte
        // for byte.
        EXPECT_EQ(gameAfter != gameBefore, c.saved) << "per-game lines: " << gameAfter;
        if (c.saved)
            EXPECT_NE(gameAfter.find("\nPlayed "), std::string::npos) << gameAfter;
        const std::string settings = fileText(dir.file("userdata/settings.ini"));
        EXPECT_EQ(settings.find("history0=" + game) != std::string::npos, c.inHistory) << settings;
        const std::string log = fileText(dir.file("userdata/logs/vorn_errors.log"));
        // Either notice counts, and the result is compared with whether one is expected. An
        // ordinary run that gives a notice therefore fails just like a scripted run that stays
        // silent.
        const bool told = log.find("saves nothing") != std::string::npos ||
                          log.find("switches do nothing") != std::string::npos;
        EXPECT_EQ(told, c.said != nullptr) << log;
        if (c.said) {
            EXPECT_NE(log.find(c.said), std::string::npos) << log;
            EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("Zendry: start-up: "), std::string::npos) << r.out;
        }
    }
}

TEST(ProgramStartUp, LayoutArgumentsOpenAsLayoutsAfterTheWindowShows)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    testsupport::TempDir dir;
    copyDemoInto(dir);
    // The upper-case ending checks that the file is still taken for a layout: the error must be
    // that it could not be read, not that it is no TAMB game.
    std::ofstream(dir.file("game/broken.KPW")) << "no layout at all";
    struct Case {
        const char* file;
        bool refused;
    };
    for (const Case c : {Case{"game/mpu4demo.kpw", false}, Case{"game/broken.KPW", true}}) {
        SCOPED_TRACE(c.file);
        // Each run has a user folder of its own, since an error log shared by both would mix their
        // messages.
        const std::string userData = dir.file(std::string("userdata-") + (c.refused ? "bad" : "good"));
        const ProgramRun r = run({"--seconds", "1", dir.file(c.file)}, userData);
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string log = fileText(userData + "/logs/vorn_errors.log");
        EXPECT_EQ(log.find("command line: the layout could not be read: " + dir.file(c.file)) !=
                      std::string::npos,
                  c.refused)
            << log;
        EXPECT_EQ(log.find("Not a TAMB game"), std::string::npos) << log;
    }
}

TEST(Window, DemoRunsInTheMainWindowAndQuitsCleanly)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    testsupport::TempDir dir;
    const std::string game = copyDemoInto(dir);
    const ProgramRun r = runWithEnvironment("", {"--seconds", "3", game}, dir.file("userdata"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> shown;
    std::vector<int> lamps;
    std::vector<unsigned long> cycles;
    // The window run prints a report line now and then. The loop steps from one to the next and
    // takes three values from each: the display text, the count of lit lamps and the machine's
    // cycles.
    for (std::size_t at = r.out.find("Zendry: window at "); at != std::string::npos;
         at = r.out.find("Zendry: window at ", at + 1)) {
        const std::size_t open = r.out.find('[', at), close = r.out.find(']', at);
        const std::size_t lit = r.out.find("lamps lit", at), ran = r.out.find("cycles", at);
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos && lit != std::string::npos &&
                    ran != std::string::npos);
        shown.push_back(r.out.substr(open + 1, close - open - 1));
        // The 9 is the length of "lamps lit" and the 6 below that of "cycles": the number follows
        // its label, and atoi and strtoul skip the blanks before it.
        lamps.push_back(std::atoi(r.out.c_str() + lit + 9));
        cycles.push_back(std::strtoul(r.out.c_str() + ran + 6, nullptr, 10));
    }
    ASSERT_GE(shown.size(), 3u) << r.out;
    // The demo's program drew its idle text and lamps, and the machine kept running in the window.
    EXPECT_EQ(shown.back(), "INSERT COIN CR00") << r.out;
    EXPECT_GT(lamps.back(), 0) << r.out;
    // The count must rise from each report to the next. A machine that stood still while the
    // window stayed open would repeat its number.
    for (std::size_t i = 1; i < cycles.size(); ++i)
        EXPECT_GT(cycles[i], cycles[i - 1]) << "report " << i << ": " << r.out;
}

// A self-test run goes through the program's forms, so the game file must stay as it was and no
// RAM file may appear beside the copy.
TEST(ProgramStartUp, FormsSelfTestRunQuitsByItselfAndSavesNothing)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    testsupport::TempDir dir;
    const std::string game = copyDemoInto(dir);
    const std::string gameBefore = fileText(game);
    // No --seconds: the self-test's own quit ends the run.
    const ProgramRun r =
        runWithEnvironment("TAMB_ZID_FEATURES=1 TAMB_FORMSTEST=all", {game}, dir.file("userdata"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[FORMSTEST] "), std::string::npos) << r.out;
    EXPECT_EQ(fileText(game), gameBefore);
    EXPECT_FALSE(std::filesystem::exists(dir.file("game/mpu4demo.ram")));
}

namespace {

// A SYS85 game on the drivers' own test program in a folder of its own.
std::string headlessSys85Game(const testsupport::TempDir& dir)
{
#ifdef APP_TEST_PROGRAMS
    // Built without APP_TEST_PROGRAMS, the ROM is not copied. The tests that call this check for
    // the file first and name the target to build.
    std::filesystem::copy_file(std::string(APP_TEST_PROGRAMS) + "/sys85prog.bin", dir.file("sys85prog.bin"));
#endif
    // The ROM is named without a folder, so it has to lie beside the game file.
    std::ofstream(dir.file("club.gam")) << "System SYS85\nGame Club\nROM sys85prog.bin\n";
    return dir.file("club.gam");
}

} // namespace

// The three runs depend on their order. The first saves nothing, the second must therefore start
// afresh and leaves a snapshot, and the third must pick that snapshot up.
TEST(Headless, ASecondRunGoesOnWhereTheFirstStopped)
{
    testsupport::TempDir dir;
    const std::string game = headlessSys85Game(dir);
    ASSERT_TRUE(std::filesystem::exists(dir.file("sys85prog.bin"))) << "build the target drivers_sys85prog";
    const std::string userData = dir.file("userdata");

    // Without saving: nothing is left beside the game.
    ProgramRun r = run({"--headless", "--no-save", "--seconds", "1", game}, userData);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(game + ".qsnap"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("club.ram")));

    r = run({"--headless", "--seconds", "2", game}, userData);
    ASSERT_EQ(r.status, 0) << r.out;
    // A resumed start here would mean that the first run had left its state behind in spite of
    // --no-save.
    EXPECT_EQ(r.out.find(", resumed"), std::string::npos) << r.out;
    ASSERT_TRUE(std::filesystem::exists(game + ".qsnap")) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("club.ram")));

    r = run({"--headless", "--seconds", "1", game}, userData);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("machine second(s), resumed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[STATE] resumed from snapshot ("), std::string::npos) << r.out;
}

TEST(Headless, ATerminationRequestStopsTheRunAndSavesIt)
{
    testsupport::TempDir dir;
    const std::string game = headlessSys85Game(dir);
    ASSERT_TRUE(std::filesystem::exists(dir.file("sys85prog.bin"))) << "build the target drivers_sys85prog";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The first signal's run leaves a snapshot. Without this line it would satisfy the last
        // check for the second signal even if that run saved nothing.
        std::filesystem::remove(game + ".qsnap");
        const std::string userData = "VORN_USER_DATA_DIR=" + dir.file("userdata");
        // The test has to read the output while the program is still running, hence a pipe. The
        // parent closes its own copy of the write end after the fork, as otherwise a program that
        // died early would never show up as the end of the output.
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::putenv(const_cast<char*>(userData.c_str()));
            ::close(out[0]);
            ::dup2(out[1], 1);
            // Error output is thrown away, so that only what the program prints on standard output
            // reaches the pipe.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl(ZENDRY_PROGRAM, ZENDRY_PROGRAM, "--headless", "--seconds", "3600", game.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The line of the first machine second comes after the program took the signals over.
        EXPECT_TRUE(headlessAwaitLine(out[0], "   1 s  display", std::chrono::seconds(60)));
        ::kill(child, signal);
        // The read end stays open until the child has ended: a program that printed into a pipe
        // without a reader would be killed by SIGPIPE instead of stopping on the signal.
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the program did not stop on the signal";
        }
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ::close(out[0]);
        EXPECT_TRUE(std::filesystem::exists(game + ".qsnap")) << "saved on the way out";
    }
}

namespace {

// The program started in a folder of the test's, with only the given environment assignments
// added to the runner's own.
ProgramRun runIn(const std::string& folder, const std::string& env, const std::vector<std::string>& args)
{
    // The runner's own TAMB_UITEST is dropped first and the given assignments come after it, so a
    // caller can still set it anew. They go into the command as they are, so values with special
    // characters must be quoted by the caller. The folder must exist, or && keeps the program from
    // starting.
    return runCommand("cd " + quoted(folder) + " && env -u TAMB_UITEST " + env + " " + programCommand(args));
}

} // namespace

TEST(ProgramStartUp, WithoutADisplayItSaysSoInOneLine)
{
    testsupport::TempDir dir;
    // QT_QPA_PLATFORM is removed along with the two displays, because a platform set by the test
    // runner, such as offscreen, would let the window open without any display.
    const ProgramRun r = runProgram("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                                    {"-w", "800", "-h", "600", ZENDRY_DEMO_GAME}, dir.file("userdata"));
    EXPECT_EQ(r.status, 2);
    // The whole output is compared, so any further line, such as a message from Qt, fails the
    // test.
    EXPECT_EQ(r.out, "no display: start with --headless to run without a window\n");
    // The headless run needs none.
    const ProgramRun headless =
        runProgram("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                   {"--headless", "--no-save", "--seconds", "1", ZENDRY_DEMO_GAME}, dir.file("userdata"));
    EXPECT_EQ(headless.status, 0) << headless.out;
}

TEST(ProgramStartUp, VersionAndHelpWriteNothing)
{
    // The last case puts a window option in front: --version must still be obeyed, and nothing
    // written on account of the option.
    const std::vector<std::vector<std::string>> cases = {{"--version"}, {"--help"}, {"-x", "5", "--version"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        testsupport::TempDir dir;
        // Only the start folder is made here. The home and user folders are left out on purpose,
        // so that their mere existence afterwards shows that the program wrote something.
        std::filesystem::create_directories(dir.file("start"));
        const ProgramRun r = runIn(dir.file("start"),
                                   "HOME=" + quoted(dir.file("home")) +
                                       " XDG_DATA_HOME= VORN_USER_DATA_DIR=" + quoted(dir.file("userdata")),
                                   args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(args.back() == "--help" ? "usage: zendry" : "---- VORN Desktop"),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("userdata")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("home")));
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("start")));
    }
}

TEST(ProgramStartUp, ARelativeUserDataFolderIsTakenFromTheStartFolder)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("start"));
    // The relative "ud" must be resolved once, against the folder the program starts in. Resolved
    // again with the diagnostics folder as the current one, it would lead to
    // start/ud/diagnostics/ud, which the last check rules out.
    const ProgramRun r = runIn(dir.file("start"), "TAMB_UITEST=1 VORN_USER_DATA_DIR=ud", {"--seconds", "1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("start/ud/diagnostics")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("start/ud/diagnostics/ud")))
        << "the folder was taken again inside the diagnostics folder";
}

TEST(Window, EarlyPlayIsKeptLongBeforeTheFirstMinute)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("game"));
    for (const auto& f :
         std::filesystem::directory_iterator(std::filesystem::path(ZENDRY_DEMO_GAME).parent_path()))
        if (f.is_regular_file())
            std::filesystem::copy_file(f.path(), dir.file("game/" + f.path().filename().string()));
    const std::string game = dir.file("game/" + std::filesystem::path(ZENDRY_DEMO_GAME).filename().string());
    // The two names are formed differently: the RAM file replaces the game's ending, the snapshot
    // adds its own after it. For mpu4demo.gam they are mpu4demo.ram and mpu4demo.gam.qsnap.
    const std::string ram = std::filesystem::path(game).replace_extension(".ram").string();
    const std::string snapshot = game + ".qsnap";
    const std::string userData = dir.file("userdata");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A run as a user starts it: not a test script, so it saves. The developer's click script
        // puts a 10p coin in (the demo's coin slot) twelve seconds after the start.
        ::unsetenv("TAMB_UITEST");
        ::setenv("VORN_USER_DATA_DIR", userData.c_str(), 1);
        ::setenv("TAMB_ZID_FEATURES", "1", 1);
        ::setenv("TAMB_CLICKSCRIPT", "12:139,450", 1);
        ::execl(ZENDRY_PROGRAM, ZENDRY_PROGRAM, "--seconds", "60", game.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Both land within seconds of the start; a busy machine only takes longer.
    const auto start = std::chrono::steady_clock::now();
    while (!(std::filesystem::exists(ram) && std::filesystem::exists(snapshot)) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(40))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Noted while the program is still alive and checked only after the kill, so a failure cannot
    // leave the child running.
    const bool ramWritten = std::filesystem::exists(ram), snapshotWritten = std::filesystem::exists(snapshot);
    // The coin changes what the window counts: the RAM file is written again (a new file, as
    // the atomic writer makes it) well before the minute's autosave.
    auto inode = [&ram] {
        // 0 stands for a file that is not there, so a missing file does not stop the test at this
        // point.
        struct stat st {};
        return ::stat(ram.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t first = inode();
    // The 45 seconds count from the same start as the 40 above, not from here. They end before the
    // program's own 60 do, so a save made on quitting cannot be taken for this one.
    while (inode() == first && std::chrono::steady_clock::now() - start < std::chrono::seconds(45))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool rewritten = inode() != first;
    // A kill, as a crash or a power cut would end it: nothing is saved on the way out.
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(ramWritten) << "no RAM file before the kill";
    EXPECT_TRUE(snapshotWritten) << "no snapshot before the kill";
    EXPECT_TRUE(rewritten) << "the coin was not kept";
    // With an error code file_size does not throw for a missing file: it returns the largest
    // value, which is not 2048, and the check fails in the ordinary way.
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(ram, ec), 2048u) << "a whole RAM file, not a torn one";
}
