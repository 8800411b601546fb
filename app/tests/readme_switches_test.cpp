// What the README and its guides promise a user about the program's switches and options holds in
// a user's run: each switch either survives the start-up clean-up and works, or the table of
// switches (docs/DEVELOPER.md) says it needs developer features, the clean-up removes it in a
// user's run (and says so) and it works in a developer run. The table below is the list of what
// the documents name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/tests/programrun.h"
#include "base/testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using programrun::fileText;
using programrun::ProgramRun;

// One run of the program with its own work folder (a copy of the demo in "game/", a tiny
// ELECTRO game) and user data folder ("userdata/").
struct SwitchRun {
    ProgramRun run;
    std::string work;     // ends with "/"
    std::string userData; // ends with "/"

    bool printed(const std::string& text) const { return run.out.find(text) != std::string::npos; }
    bool logged(const std::string& text) const
    {
        return fileText(userData + "logs/vorn_errors.log").find(text) != std::string::npos;
    }
    bool exists(const std::string& path) const { return fs::exists(path); }
    bool demoSaved() const { return exists(userData + "demo/mpu4demo.ram"); }
    // The switches the start-up line says were removed.
    std::set<std::string> removed() const
    {
        std::set<std::string> names;
        const std::string intro = "switches do nothing: ";
        const std::size_t at = run.out.find(intro);
        if (at == std::string::npos)
            return names;
        const std::size_t end = run.out.find(" (", at);
        std::string list = run.out.substr(at + intro.size(), end - at - intro.size());
        for (std::size_t from = 0; from <= list.size();) {
            const std::size_t comma = list.find(", ", from);
            names.insert(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 2;
        }
        return names;
    }
};

constexpr const char* kNodeList = R"(Rail "Supply" "T" 24
End Rail
Rail "Ground" "G" 0
End Rail
Lamp "L0" "a" "b" 24 100
End Lamp
Connections 0
  Node "Supply.T" Rail
  Node "L0.a" Lamp
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "L0.b" Lamp
End Connections
)";

struct Row {
    const char* name;   // the switch or option as the README names it
    bool switchName;    // an environment variable (else a command-line option)
    bool developerOnly; // the README says it needs developer features
    std::vector<std::pair<std::string, std::string>> env; // "@" in a value is the work folder
    std::vector<std::string> args;                        // "@" starts the work folder
    std::function<bool(const SwitchRun&)> effect;         // null: no effect a demo run shows
};

std::string placed(const std::string& text, const std::string& work)
{
    return !text.empty() && text[0] == '@' ? work + text.substr(1) : text;
}

SwitchRun runRow(const Row& row, bool developer)
{
    testsupport::TempDir dir;
    SwitchRun r;
    r.work = dir.path() + "/";
    r.userData = r.work + "userdata/";
    const fs::path demo = fs::path(ZENDRY_DEMO_GAME).parent_path();
    fs::create_directories(r.work + "game");
    for (const char* f : {"mpu4demo.gam", "mpu4demo.bin", "mpu4demo.kpw"})
        fs::copy_file(demo / f, r.work + "game/" + f);
    std::ofstream(r.work + "circuit.txt") << kNodeList;
    std::ofstream(r.work + "electro.gam") << "System ELECTRO\nGame Electro\nROM circuit.txt\n";

    std::string env = developer ? "TAMB_ZID_FEATURES=1" : "";
    for (const auto& [name, value] : row.env)
        env += " " + name + "=" + programrun::quoted(placed(value, r.work));
    std::vector<std::string> args;
    for (const std::string& a : row.args)
        args.push_back(placed(a, r.work));
    r.run = programrun::runWithEnvironment(env, args, r.userData);
    // The outcome is read while the folder is there, and noted in the output kept.
    SwitchRun kept = r;
    const bool effect = row.effect && row.effect(r);
    kept.run.out += effect ? "\n<effect shown>\n" : "\n<no effect>\n";
    kept.run.out += "\n<removed:";
    for (const std::string& n : r.removed())
        kept.run.out += " " + n;
    kept.run.out += " >\n";
    return kept;
}

const std::vector<Row>& rows()
{
    const std::vector<std::string> demo1 = {"--seconds", "1"}, demo2 = {"--seconds", "2"};
    using R = const SwitchRun&;
    // clang-format off
    static const std::vector<Row> list = {
        // Switches.
        {"VORN_USER_DATA_DIR", true, false, {}, demo1,
         [](R r) { return r.exists(r.userData + "demo/mpu4demo.gam"); }},
        {"TAMB_ZID_FEATURES", true, false, {{"TAMB_ZID_FEATURES", "1"}, {"TAMB_SHOT", "1"}}, demo1,
         [](R r) { return r.printed("because TAMB_SHOT is set"); }},
        {"TAMB_CABVIEW", true, true,
         {{"TAMB_CABVIEW", "0"}, {"TAMB_UITEST", "0.5:trigger:CabinetView"}, {"VORN_TEST_SAVES", "1"}}, demo2,
         [](R r) { return fileText(r.userData + "settings.ini").find("cabinetView=true") != std::string::npos; }},
        // The script's paths are read from the diagnostics folder, the program's own folder.
        {"VORN_SHELL", true, true,
         {{"VORN_SHELL", "1"}, {"VORN_LOADING_SHOT", "@loading.png"},
          {"TAMB_UITEST", "0.5:loadgame:../../game/mpu4demo.gam"}}, demo2,
         [](R r) { return r.printed("[UITEST] loadgame 1") && r.exists(r.work + "loading.png"); }},
        // Above the shell's smallest size, which its fixed columns set.
        {"VORN_SHELL_SIZE", true, true,
         {{"VORN_SHELL", "1"}, {"VORN_SHELL_SIZE", "1500x800"}, {"TAMB_UITEST", "0.8:shot:shell.png"}}, demo2,
         [](R r) { return r.printed("[UITEST] shot QMainWindow 1500x800"); }},
        {"VORN_LOADING_SHOT", true, true,
         {{"VORN_SHELL", "1"}, {"VORN_LOADING_SHOT", "@shot.png"},
          {"TAMB_UITEST", "0.5:loadgame:../../game/mpu4demo.gam"}}, demo2,
         [](R r) { return fileText(r.work + "shot.png").starts_with("\x89PNG"); }},
        {"VORN_MAKE_PICTURES", true, true, {{"VORN_MAKE_PICTURES", "1"}}, {"--seconds", "3"},
         [](R r) { return r.printed("[pictures] Make missing pictures"); }},
        {"ELECTRO_LOG", true, true, {{"ELECTRO_LOG", "1"}}, {"--headless", "--seconds", "0", "@electro.gam"},
         [](R r) { return r.printed("[electro] node list "); }},
        {"TAMB_SWSCRIPT", true, true, {{"TAMB_SWSCRIPT", "0.5:40,0.8:41"}}, demo2,
         [](R r) { return r.printed("shows [PRESS START CR03]"); }},
        {"TAMB_CLICKSCRIPT", true, true, {{"TAMB_CLICKSCRIPT", "0.5:139,450"}}, demo2,
         [](R r) { return r.printed("shows [PRESS START CR01]"); }},
        {"TAMB_UITEST", true, true, {{"TAMB_UITEST", "0.5:mode"}}, demo2,
         [](R r) { return r.printed("[UITEST] mode ") && !r.demoSaved(); }},
        {"TAMB_FORMSTEST", true, true, {{"TAMB_FORMSTEST", "all"}}, {"--seconds", "4"},
         [](R r) { return r.printed("[FORMSTEST] ") && !r.demoSaved(); }},
        {"VORN_TEST_SAVES", true, true, {{"TAMB_UITEST", "0.5:mode"}, {"VORN_TEST_SAVES", "1"}}, demo2,
         [](R r) { return r.printed("[UITEST] mode ") && r.demoSaved(); }},
        {"TAMB_SHOT", true, true, {{"TAMB_SHOT", "1"}}, demo1,
         [](R r) { return r.logged("because TAMB_SHOT is set") && !r.demoSaved(); }},
        {"TAMB_DETERMINISTIC", true, true, {{"TAMB_DETERMINISTIC", "1"}}, demo1,
         [](R r) { return r.logged("because TAMB_DETERMINISTIC is set") && !r.demoSaved(); }},
        {"VORN_SET_SHOT", true, true, {{"VORN_SET_SHOT", "1"}}, demo1,
         [](R r) { return r.logged("because VORN_SET_SHOT is set") && !r.demoSaved(); }},
        {"TAMB_PARITY", true, true, {{"TAMB_PARITY", "@parity.txt"}}, demo2,
         [](R r) { return fileText(r.work + "parity.txt").find("TMAINFORM") != std::string::npos; }},
        {"TAMB_LINK_LOG", true, true, {{"TAMB_LINK_LOG", "@"}}, demo2,
         [](R r) {
             for (const auto& e : fs::directory_iterator(r.work)) {
                 if (e.path().extension() == ".log" && fileText(e.path().string()).starts_with("game "))
                     return true;
             }
             return false;
         }},
        // Two seconds, not one: the quit and the timed run's report of second 1 would both be due
        // at the first second, and on a busy machine either may come first.
        // A machine that is not linked sends and takes no byte: nothing to see in a demo run.
        {"TAMB_LINK_TRACE", true, true, {{"TAMB_LINK_TRACE", "@"}}, demo1, nullptr},
        // The demo is no linked set: its run looks the same either way.
        {"VORN_LINK_INPROCESS", true, true, {{"VORN_LINK_INPROCESS", "0"}}, demo1, nullptr},
        {"TAMB_LINK_SECS", true, true, {{"TAMB_LINK_LOG", "@"}, {"TAMB_LINK_SECS", "2"}}, {"--seconds", "8"},
         [](R r) { return r.printed("window at  1 s") && !r.printed("window at  6 s"); }},
        // The check changes the window's layout, and a window whose layout changed asks at quit
        // whether to keep it; a shot run does not ask.
        {"TAMB_DESIGNTEST", true, true, {{"TAMB_DESIGNTEST", "1"}, {"TAMB_SHOT", "1"}}, demo1,
         [](R r) { return r.exists(r.userData + "diagnostics/tamb_designtest.kpw"); }},
        {"TAMB_KPWTEST", true, true, {{"TAMB_KPWTEST", "1"}}, demo1,
         [](R r) { return r.exists(r.userData + "diagnostics/tamb_kpwtest.kpw"); }},
        // Its lines come from the 68000-family boards' devices, which the demo does not have.
        {"VORN_TRACE", true, true, {{"VORN_TRACE", "reel,lamp"}}, demo1, nullptr},
        {"VORN_WW", true, true, {{"VORN_WW", "100"}}, demo1,
         [](R r) { return r.printed("Zendry: write watch on") && r.exists(r.userData + "diagnostics/ww_gui.log"); }},
        {"VORN_WW_LOG", true, true, {{"VORN_WW", "100"}, {"VORN_WW_LOG", "watch.log"}}, demo1,
         [](R r) { return r.exists(r.userData + "diagnostics/watch.log"); }},
        // Options.
        {"--version", false, false, {}, {"--version"},
         [](R r) { return r.printed("---- VORN Desktop ") && !r.printed("loaded=1"); }},
        {"--seconds", false, false, {}, demo2,
         [](R r) { return r.printed("window at  1 s") && !r.printed("window at  4 s"); }},
        {"--headless", false, false, {}, {"--headless", "--seconds", "1"},
         [](R r) { return r.printed(" 1 s  display [") && r.exists(r.userData + "demo/mpu4demo.gam.qsnap"); }},
        {"--no-save", false, false, {}, {"--headless", "--no-save", "--seconds", "1"},
         [](R r) { return r.printed(" 1 s  display [") && !r.exists(r.userData + "demo/mpu4demo.gam.qsnap"); }},
        {"-nohistory", false, false, {}, {"--seconds", "1", "@game/mpu4demo.gam", "-nohistory"},
         [](R r) {
             return r.printed("loaded=1") && fileText(r.userData + "settings.ini").find("history0") == std::string::npos;
         }},
        {"-i", false, false, {}, {"--seconds", "1", "@game/mpu4demo.gam", "-i", "TOPBOX"},
         [](R r) { return r.logged("TOPBOX is not connected"); }},
    };
    // clang-format on
    return list;
}

// The README's table of switches: each name with whether it needs developer features.
std::map<std::string, bool> readmeSwitchTable(const std::string& readme)
{
    std::map<std::string, bool> table;
    static const std::regex line(R"(\n\| `([A-Z0-9_]+)` \| (yes|no) \|)");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), line); it != std::sregex_iterator();
         ++it)
        table[(*it)[1]] = (*it)[2] == "yes";
    return table;
}

} // namespace

TEST(ReadmePromises, TheListCoversEverySwitchTheReadmeNames)
{
    // The README and the guides beside it; the table of switches is the developer guide's.
    std::string readme;
    for (const std::string& doc :
         {std::string(ZENDRY_README), std::string(ZENDRY_SOURCE_DIR) + "/docs/USER_GUIDE.md",
          std::string(ZENDRY_SOURCE_DIR) + "/docs/DEVELOPER.md"}) {
        const std::string text = fileText(doc);
        ASSERT_FALSE(text.empty()) << doc;
        readme += text + "\n";
    }
    std::set<std::string> listed;
    for (const Row& row : rows())
        listed.insert(row.name);
    // Every variable of the program's families the README names (a bare prefix such as "VORN_" is
    // no switch).
    static const std::regex name(R"(\b(?:TAMB|VORN|ELECTRO)_[A-Z0-9_]*[A-Z0-9])");
    std::set<std::string> named;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), name); it != std::sregex_iterator();
         ++it)
        named.insert(it->str());
    ASSERT_FALSE(named.empty());
    for (const std::string& n : named)
        EXPECT_EQ(listed.count(n), 1u) << n << " is in the documents but not in the test's list";
    // The README's table says the same as the list about developer features, row for row.
    const std::map<std::string, bool> table = readmeSwitchTable(readme);
    for (const Row& row : rows()) {
        if (!row.switchName)
            continue;
        SCOPED_TRACE(row.name);
        const auto at = table.find(row.name);
        ASSERT_NE(at, table.end()) << "missing from the table of switches in docs/DEVELOPER.md";
        EXPECT_EQ(at->second, row.developerOnly);
    }
    EXPECT_EQ(table.size(), static_cast<std::size_t>(std::count_if(
                                rows().begin(), rows().end(), [](const Row& r) { return r.switchName; })));
}

TEST(ReadmePromises, EverySwitchAndOptionWorksAsWrittenInAUsersRun)
{
    ASSERT_TRUE(fs::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    // A user's run of every row; a developer run of every switch. A few at a time: each is a
    // program of its own.
    struct Job {
        const Row* row;
        bool developer;
    };
    std::vector<Job> jobs;
    for (const Row& row : rows()) {
        jobs.push_back({&row, false});
        if (row.switchName && row.developerOnly)
            jobs.push_back({&row, true});
    }
    constexpr std::size_t kAtOnce = 4;
    for (std::size_t from = 0; from < jobs.size(); from += kAtOnce) {
        std::vector<std::future<SwitchRun>> running;
        for (std::size_t i = from; i < std::min(jobs.size(), from + kAtOnce); ++i)
            running.push_back(
                std::async(std::launch::async, runRow, std::cref(*jobs[i].row), jobs[i].developer));
        for (std::size_t i = 0; i < running.size(); ++i) {
            const Job& job = jobs[from + i];
            const SwitchRun r = running[i].get();
            SCOPED_TRACE(std::string(job.row->name) + (job.developer ? ", developer run" : ", user's run"));
            EXPECT_EQ(r.run.status, 0) << r.run.out;
            const bool removed = r.run.out.find(std::string("<removed:")) != std::string::npos &&
                                 r.run.out.find(std::string(" ") + job.row->name + " ",
                                                r.run.out.rfind("<removed:")) != std::string::npos;
            const bool removedHere = job.row->switchName && job.row->developerOnly && !job.developer;
            EXPECT_EQ(removed, removedHere) << r.run.out;
            if (job.row->effect) {
                const bool shown = r.run.out.find("\n<effect shown>\n") != std::string::npos;
                EXPECT_EQ(shown, !removedHere) << r.run.out;
            }
        }
    }
}
