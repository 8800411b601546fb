#include "base/files.h"

#include "probe.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One fresh process per call: the key and the file are fixed on first use.
std::vector<std::string> store(const std::vector<std::string>& env, const std::vector<std::string>& commands)
{
    auto r = probe::run(HOST_PROBE, commands, env);
    EXPECT_EQ(r.status, 0);
    return probe::lines(r.out);
}

std::string fileText(const std::string& path)
{
    std::string s;
    vorn::readWholeFile(path, s);
    return s;
}

} // namespace

TEST(SettingsStore, KeyNamesAndFileUnderHome)
{
    probe::TempFolder tmp;
    const std::string home = "HOME=" + tmp.path() + "home";
    const std::string file = tmp.path() + "home/.local/share/VORN Desktop/settings.ini";
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string line;
    };
    const Case cases[] = {
        {"defaults", {home}, "Software\\TAMB\\Zendry|Software\\HVK\\TAMB|" + file},
        {"empty application name",
         {home, "VORN_SETTINGS_APP="},
         "Software\\TAMB\\Zendry|Software\\HVK\\TAMB|" + file},
        {"own application name",
         {home, "VORN_SETTINGS_APP=Bench"},
         "Software\\TAMB\\Bench|Software\\HVK\\TAMB|" + file},
        {"own older key",
         {home, "VORN_TAMB_SETTINGS_KEY=Software\\Old"},
         "Software\\TAMB\\Zendry|Software\\Old|" + file},
        {"own user data folder",
         {home, "VORN_USER_DATA_DIR=" + tmp.path() + "ud"},
         "Software\\TAMB\\Zendry|Software\\HVK\\TAMB|" + tmp.path() + "ud/settings.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store(c.env, {"key"}), std::vector<std::string>{c.line});
    }
}

TEST(SettingsStore, RoundTripUnderTemporaryHome)
{
    probe::TempFolder tmp;
    const std::vector<std::string> env = {"HOME=" + tmp.path()};
    const std::string file = tmp.path() + ".local/share/VORN Desktop/settings.ini";
    const char* values[] = {"plain",
                            "",
                            "with = and ; and , and \"quotes\"",
                            "  blanks  ",
                            "back\\slash",
                            "caf\xC3\xA9 \xE2\x82\xAC",
                            "@starts with at",
                            "12"};
    // Written by one process, read back by the next.
    std::vector<std::string> sets, gets, written, read;
    int n = 0;
    for (const char* v : values) {
        std::string name = "Value" + std::to_string(n++);
        sets.insert(sets.end(), {"set", name, v});
        gets.insert(gets.end(), {"get", name});
        written.push_back("1");
        read.push_back(std::string("1 ") + v);
    }
    EXPECT_EQ(store(env, sets), written);
    EXPECT_EQ(store(env, gets), read);
    EXPECT_TRUE(fs::exists(file));
    // Another application name is another key in the same file.
    EXPECT_EQ(store({"HOME=" + tmp.path(), "VORN_SETTINGS_APP=Other"}, {"get", "Value0"}),
              std::vector<std::string>{"0 (unchanged)"});
    EXPECT_EQ(store(env, {"get", "Missing", "get", ""}),
              (std::vector<std::string>{"0 (unchanged)", "0 (unchanged)"}));
}

TEST(SettingsStore, QtWritersAndValueKinds)
{
    probe::TempFolder tmp;
    const std::vector<std::string> env = {"VORN_USER_DATA_DIR=" + tmp.path()};
    // Written through Qt's own settings object on the same key, then read by name.
    EXPECT_EQ(store(env, {"typed", "Volume", "int", "7", "typed", "Blob", "bytes", "xy", "typed", "Multi",
                          "list", "a,b", "typed", "Name", "text", "Reels"}),
              (std::vector<std::string>{"1", "1", "1", "1"}));
    struct Case {
        const char* name;
        const char* result;
    };
    const Case cases[] = {
        {"Volume", "1 7"},
        {"Name", "1 Reels"},
        {"Blob", "0 (unchanged)"},
        {"Multi", "0 (unchanged)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store(env, {"get", c.name}), std::vector<std::string>{c.result});
    }
    // And a name read through any key path, with either separator.
    EXPECT_EQ(
        store(env, {"raw", "Software/TAMB/Zendry", "Volume", "raw", "\\Software\\TAMB\\Zendry\\", "Volume"}),
        (std::vector<std::string>{"1 7", "1 7"}));
    EXPECT_EQ(store(env, {"raw", "", "Volume"}), std::vector<std::string>{"0 (unchanged)"});
}

TEST(SettingsStore, ImportCopiesOnlyWhatIsMissing)
{
    probe::TempFolder tmp;
    const std::vector<std::string> env = {"VORN_USER_DATA_DIR=" + tmp.path()};
    EXPECT_EQ(store(env, {"has-older", "import"}), (std::vector<std::string>{"0", "-1"}));
    // The older program's key, as its own INI section, next to values this program has.
    ASSERT_TRUE(vorn::writeFileAtomic(tmp.path() + "settings.ini",
                                      "[Software]\n"
                                      "HVK\\TAMB\\Kept=older\n"
                                      "HVK\\TAMB\\Replaced=older text\n"
                                      "HVK\\TAMB\\New=7\n"
                                      "HVK\\TAMB\\DeveloperFeatures=1\n"
                                      "HVK\\TAMB\\developerfeatures=1\n"
                                      "HVK\\TAMB\\Binary=@ByteArray(ab)\n"
                                      "HVK\\TAMB\\List=a, b\n"
                                      "TAMB\\Zendry\\Kept=mine\n"
                                      "TAMB\\Zendry\\Replaced=@ByteArray(cd)\n"));
    EXPECT_EQ(store(env, {"has-older", "import"}), (std::vector<std::string>{"1", "2 New Replaced"}));
    struct Case {
        const char* name;
        const char* result;
    };
    const Case cases[] = {
        {"Kept", "1 mine"},
        {"Replaced", "1 older text"},
        {"New", "1 7"},
        {"DeveloperFeatures", "0 (unchanged)"},
        {"developerfeatures", "0 (unchanged)"},
        {"Binary", "0 (unchanged)"},
        {"List", "0 (unchanged)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store(env, {"get", c.name}), std::vector<std::string>{c.result});
    }
    std::string before = fileText(tmp.path() + "settings.ini");
    EXPECT_EQ(store(env, {"import"}), std::vector<std::string>{"0"});
    EXPECT_EQ(fileText(tmp.path() + "settings.ini"), before) << "a second import wrote something";
    // Under another older key name.
    EXPECT_EQ(store({env[0], "VORN_TAMB_SETTINGS_KEY=Software\\Nothing"}, {"import"}),
              std::vector<std::string>{"-1"});
}

TEST(SettingsStore, BadFilesAndFoldersLoseNothing)
{
    probe::TempFolder tmp;
    // A settings file that does not read as settings is kept byte for byte as "settings.ini.bad",
    // told once, and a fresh file holds what did read and takes new values from then on.
    const std::string broken = "[Software]\nTAMB\\Zendry\\A=1\n\x01\x02\xff garbage =\n[[[\nk\n";
    struct BrokenCase {
        const char* name;
        std::string text;
    };
    const BrokenCase brokenCases[] = {
        {"binary garbage", broken},
        {"a line without =", "[Software]\nTAMB\\Zendry\\A=1\nno equals sign here\n"},
    };
    for (const BrokenCase& c : brokenCases) {
        SCOPED_TRACE(c.name);
        const std::string folder = tmp.path() + "broken-" + std::to_string(&c - brokenCases) + "/";
        fs::create_directories(folder);
        ASSERT_TRUE(vorn::writeFileAtomic(folder + "settings.ini", c.text));
        const std::vector<std::string> brokenEnv = {"VORN_USER_DATA_DIR=" + folder};
        const std::vector<std::string> out =
            store(brokenEnv, {"get", "A", "set", "B", "2", "notice", "notice"});
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[0], "1 1");
        EXPECT_EQ(out[1], "1");
        EXPECT_NE(out[2].find("was kept as " + folder + "settings.ini.bad"), std::string::npos) << out[2];
        EXPECT_EQ(out[3], "(none)") << "told twice";
        EXPECT_EQ(fileText(folder + "settings.ini.bad"), c.text);
        // The next run reads both values and has nothing to tell; the log has the line once.
        EXPECT_EQ(store(brokenEnv, {"get", "A", "get", "B", "notice"}),
                  (std::vector<std::string>{"1 1", "1 2", "(none)"}));
        const std::string log = fileText(folder + "logs/vorn_errors.log");
        EXPECT_NE(log.find("settings.ini.bad"), std::string::npos) << log;
        EXPECT_EQ(log.find("settings.ini.bad"), log.rfind("settings.ini.bad")) << log;
    }
    // A scripted run without a folder of its own changes nothing, the broken file included.
    const std::string home = tmp.path() + "scripted/";
    const std::string homeFile = home + ".local/share/VORN Desktop/settings.ini";
    fs::create_directories(home + ".local/share/VORN Desktop");
    ASSERT_TRUE(vorn::writeFileAtomic(homeFile, broken));
    EXPECT_EQ(store({"HOME=" + home, "TAMB_UITEST=1"}, {"get", "A", "set", "B", "2", "notice"}),
              (std::vector<std::string>{"1 1", "0", "(none)"}));
    EXPECT_EQ(fileText(homeFile), broken);
    EXPECT_FALSE(fs::exists(homeFile + ".bad"));

    // The user data folder is a file: nothing to write into.
    ASSERT_TRUE(vorn::writeFileAtomic(tmp.path() + "blocked", "x"));
    EXPECT_EQ(store({"VORN_USER_DATA_DIR=" + tmp.path() + "blocked"}, {"set", "A", "1", "get", "A"}),
              (std::vector<std::string>{"0", "0 (unchanged)"}));
    EXPECT_EQ(fileText(tmp.path() + "blocked"), "x");

    // Text that is not UTF-8 would come back changed, so it is refused.
    const std::vector<std::string> env = {"VORN_USER_DATA_DIR=" + tmp.path() + "ok"};
    EXPECT_EQ(store(env, {"set", "Path", "caf\xE9", "get", "Path"}),
              (std::vector<std::string>{"0", "0 (unchanged)"}));

    // A scripted run that named no folder of its own writes no settings.
    EXPECT_EQ(store({"HOME=" + tmp.path() + "h", "TAMB_UITEST=1"}, {"set", "A", "1"}),
              std::vector<std::string>{"0"});
    EXPECT_FALSE(fs::exists(tmp.path() + "h/.local"));
}
