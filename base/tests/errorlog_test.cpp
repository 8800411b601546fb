/*
 * Exercises the user data folder and what lives under it: the error log with its header, rotation
 * and competing writers, the diagnostics folder, the default sounds and the library copied in on a
 * first run. Tests on the UserData fixture call the functions in this process, with the folder
 * redirected to a temporary one. The DefaultUserData tests start the probe program instead,
 * because the choice of folder depends on the environment a process starts with; they judge it by
 * its output and by the files it leaves.
 */
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"

#include "base/testsupport/scopedenv.h"
#include "probe.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

// Points the user data folder at a fresh temporary folder for one test.
class UserData : public ::testing::Test {
protected:
    // The header belongs to the whole process, so it is cleared before and after each test;
    // otherwise one test's header would turn up in another's log.
    void SetUp() override
    {
        env.set("VORN_USER_DATA_DIR", tmp_.path().c_str());
        setLogHeader("");
    }
    void TearDown() override { setLogHeader(""); }
    std::string logs() const { return tmp_.path() + "logs/"; }
    std::string read(const std::string& path) const
    {
        std::string s;
        readWholeFile(path, s);
        return s;
    }
    // The path ends in a separator, so names are appended to it directly. Members are destroyed in
    // reverse order, so env goes before the folder it points at.
    probe::TempFolder tmp_;
    testsupport::ScopedEnv env;
};

std::string homeEnv(const std::string& home)
{
    return "HOME=" + home;
}

} // namespace

TEST_F(UserData, OwnFolderGetsSeparatorAndIsCreated)
{
    std::string own = tmp_.path() + "a/b";
    // Neither a nor a/b exists yet and the value has no final separator, so nested creation and
    // the added separator are both covered.
    env.set("VORN_USER_DATA_DIR", own.c_str());
    EXPECT_EQ(userDataDir(), own + "/");
    EXPECT_TRUE(fs::is_directory(own));
    EXPECT_EQ(diagnosticsFolder(), own + "/diagnostics/");
    EXPECT_TRUE(fs::is_directory(own + "/diagnostics"));
    EXPECT_EQ(errorLogPath(), own + "/logs/vorn_errors.log");
    EXPECT_FALSE(fs::exists(own + "/logs")) << "the log path alone creates nothing";
}

TEST_F(UserData, LineFormatAndHeader)
{
    setLogHeader("---- VORN Desktop test ----");
    EXPECT_EQ(logHeader(), "---- VORN Desktop test ----");
    logError("reel 3 lost its opto");
    logError("two\nlines\r\nin one");
    auto lines = probe::lines(read(errorLogPath()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "---- VORN Desktop test ----");
    const std::string pid = std::to_string(::getpid());
    // A line is the date, the time, the process id, two spaces and the message; the capture holds
    // the message alone.
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d pid )" + pid + "  (.*)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
    EXPECT_EQ(m[1], "reel 3 lost its opto");
    ASSERT_TRUE(std::regex_match(lines[2], m, line)) << lines[2];
    // Each \n and each \r becomes one space, so \r\n leaves two. This keeps one message on one
    // line, which the line counts in these tests rely on.
    EXPECT_EQ(m[1], "two lines  in one");
    // A log that already has lines does not get the header again.
    setLogHeader("---- another ----");
    logError("third");
    // One header and three messages make 4; a repeated header would make 5.
    EXPECT_EQ(probe::lines(read(errorLogPath())).size(), 4u);
}

TEST_F(UserData, RotatesPastTheLimitWithHeaderFirst)
{
    struct Case {
        long long size;
        bool rotates;
    };
    // The limit itself is still allowed: a log of 262144 bytes takes the line, while one byte more
    // is moved aside first. The size before the new line decides, not the size after it.
    const Case cases[] = {{262144, false}, {262145, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Each case starts from an empty folder and then gets an older generation, whose content
        // tells afterwards whether a rotation replaced it.
        fs::remove_all(logs());
        fs::create_directories(logs());
        ASSERT_TRUE(writeFileAtomic(logs() + "vorn_errors.log", std::string(c.size, 'o')));
        ASSERT_TRUE(writeFileAtomic(logs() + "vorn_errors.1.log", "older"));
        setLogHeader("HEADER");
        logError("next");
        std::string current = read(logs() + "vorn_errors.log");
        std::string previous = read(logs() + "vorn_errors.1.log");
        if (c.rotates) {
            EXPECT_EQ(previous.size(), static_cast<std::size_t>(c.size));
            ASSERT_EQ(probe::lines(current).size(), 2u);
            EXPECT_EQ(probe::lines(current)[0], "HEADER");
            EXPECT_TRUE(current.ends_with("  next\n"));
        } else {
            EXPECT_EQ(previous, "older");
            EXPECT_EQ(current.substr(0, c.size), std::string(c.size, 'o'));
            // Searching backwards from position 0 can only match at the very start, so this asks
            // whether the log begins with the header. That holds for the empty log alone; one with
            // content keeps its beginning.
            EXPECT_EQ(current.rfind("HEADER", 0) == 0, c.size == 0);
            EXPECT_TRUE(current.ends_with("  next\n"));
        }
    }
}

TEST_F(UserData, ConcurrentAppendsKeepEveryLineWhole)
{
    // 8 threads here and 2 other processes, across at least one rotation.
    constexpr int kThreads = 8, kPerThread = 300, kPerProcess = 1500;
    // Whichever writer starts a new log puts its header there, so this text has to match the one
    // the probe processes use.
    setLogHeader("---- probe ----");
    // This local list hides the fixture's env. Both process threads read it by reference, so it
    // must live until they are joined.
    std::vector<std::string> env = {"VORN_USER_DATA_DIR=" + tmp_.path()};
    std::thread p1([&] { probe::run(BASE_PROBE, {"log", std::to_string(kPerProcess), "P1"}, env); });
    std::thread p2([&] { probe::run(BASE_PROBE, {"log", std::to_string(kPerProcess), "P2"}, env); });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                std::string message = "T";
                message += std::to_string(t);
                message += ' ';
                message += std::to_string(i);
                message += ' ';
                message.append(i % 97, 'x');
                message += " end";
                logError(message);
            }
        });
    }
    // All writers must be done before the files are read, or a rotation between the two reads
    // could hide lines or show them twice.
    for (auto& th : threads)
        th.join();
    p1.join();
    p2.join();
    // Rotation under a race would move a fresh, short log over the older one, or give a new
    // log two headers.
    const std::string older = read(logs() + "vorn_errors.1.log");
    const std::string current = read(logs() + "vorn_errors.log");
    EXPECT_GT(static_cast<long long>(older.size()), kErrorLogLimit);
    for (const std::string* file : {&older, &current}) {
        auto lines = probe::lines(*file);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "---- probe ----");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "---- probe ----"), 1);
    }
    std::string all = older + current;
    std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d pid \d+  (\w+) (\d+) (x*) end)");
    std::map<std::string, std::set<int>> seen;
    int headers = 0;
    for (const auto& line : probe::lines(all)) {
        if (line == "---- probe ----") {
            ++headers;
            continue;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << "torn line: " << line;
        int i = std::stoi(m[2]);
        EXPECT_EQ(m[3].length(), i % 97);
        // The insert reports false for a number this writer already has, which catches a line that
        // was written twice.
        EXPECT_TRUE(seen[m[1]].insert(i).second) << "twice: " << line;
    }
    EXPECT_GE(headers, 2) << "the run should have rotated at least once";
    // The size is checked before a line is added, so a log may end a little past the limit; the
    // 4096 bytes leave room for that.
    EXPECT_TRUE(fs::file_size(logs() + "vorn_errors.log") <=
                static_cast<std::uintmax_t>(kErrorLogLimit) + 4096);
    // Only one older generation survives, so count what the two files can still hold: every
    // writer's lines form an unbroken run up to its last one.
    for (const auto& [tag, ids] : seen) {
        SCOPED_TRACE(tag);
        int last = tag[0] == 'P' ? kPerProcess - 1 : kPerThread - 1;
        EXPECT_EQ(*ids.rbegin(), last);
        // Early numbers may have gone with a dropped generation, so a run need not start at 0, but
        // it must have no gap: 40 to 299 has to be 299 - 40 + 1 = 260 numbers.
        EXPECT_EQ(static_cast<int>(ids.size()), *ids.rbegin() - *ids.begin() + 1) << "a line went missing";
    }
}

TEST_F(UserData, UnopenableLogIsSilentlySkipped)
{
    // The logs folder is a file: no folder, no log, no crash.
    ASSERT_TRUE(writeFileAtomic(tmp_.path() + "logs", "in the way"));
    logError("lost quietly");
    EXPECT_EQ(read(tmp_.path() + "logs"), "in the way");
    // The log itself is a folder.
    fs::remove(tmp_.path() + "logs");
    fs::create_directories(logs() + "vorn_errors.log");
    logError("lost quietly");
    EXPECT_TRUE(fs::is_directory(logs() + "vorn_errors.log"));
}

TEST_F(UserData, WriteProbe)
{
    EXPECT_FALSE(isFolderWritable(""));
    EXPECT_FALSE(isFolderWritable(tmp_.path() + "missing"));
    ASSERT_TRUE(writeFileAtomic(tmp_.path() + "file", "x"));
    EXPECT_FALSE(isFolderWritable(tmp_.path() + "file"));
    EXPECT_TRUE(isFolderWritable(tmp_.path()));
    // The same folder named without its final separator must be accepted as well.
    std::string noSeparator = tmp_.path().substr(0, tmp_.path().size() - 1);
    EXPECT_TRUE(isFolderWritable(noSeparator));
    // The one entry is the file made above, so the checks removed whatever they wrote.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator()), 1)
        << "probe left behind";
    // Root can write into a folder whatever its mode, so the read-only case would fail for it and
    // is left out.
    if (::geteuid() != 0) {
        fs::create_directory(tmp_.path() + "ro");
        fs::permissions(tmp_.path() + "ro", fs::perms(0500));
        EXPECT_FALSE(isFolderWritable(tmp_.path() + "ro"));
    }
}

TEST_F(UserData, DefaultSoundsFolders)
{
    // Makes a folder whose DefaultSounds holds the given entries: a name ending in a slash becomes
    // a sub-folder, any other a small file. It returns the parent, because hasDefaultSounds takes
    // the folder that contains DefaultSounds.
    auto make = [&](const std::string& name, std::initializer_list<const char*> files) {
        std::string folder = tmp_.path() + name + "/";
        fs::create_directories(folder + "DefaultSounds");
        for (const char* f : files) {
            if (std::string(f).ends_with("/"))
                fs::create_directories(folder + "DefaultSounds/" + f);
            else
                EXPECT_TRUE(writeFileAtomic(folder + "DefaultSounds/" + f, "RIFF"));
        }
        return folder;
    };
    struct Case {
        const char* name;
        std::string folder;
        bool has;
    };
    std::string linked = tmp_.path() + "linked/";
    fs::create_directories(linked);
    // Here DefaultSounds is itself a link, and its target does hold a sound, so a false answer can
    // only come from the link.
    fs::create_directory_symlink(make("real", {"coin.wav"}) + "DefaultSounds", linked + "DefaultSounds");
    // A sound is a regular file with a name before its .wav ending, in either case. So
    // coin.wav.bak fails by its ending, .wav by having no name, and x.wav/ by being a folder.
    const Case cases[] = {
        {"wav", make("wav", {"Reel Stop.wav"}), true},
        {"capital extension", make("caps", {"COIN.WAV"}), true},
        {"only backups", make("bak", {"coin.wav.bak", "reel.bak"}), false},
        {"only sub-folders", make("sub", {"x.wav/", "deep/"}), false},
        {"empty", make("empty", {}), false},
        {"no folder", tmp_.path() + "nothing/", false},
        {"link to a folder", linked, false},
        {"bare extension", make("dot", {".wav"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasDefaultSounds(c.folder), c.has);
    }
    // With none beside the program, the user data folder's copy is used.
    EXPECT_FALSE(hasDefaultSounds(baseFolder()));
    EXPECT_EQ(soundsFolder(), baseFolder());
    EXPECT_FALSE(defaultSoundsInstalled());
    // An empty name puts DefaultSounds into the user data folder itself; the doubled separator in
    // the path does no harm.
    make("", {"coin.wav"});
    EXPECT_EQ(soundsFolder(), userDataDir());
    EXPECT_TRUE(defaultSoundsInstalled());
    // Whether the program's folder can be written differs between machines, so the expected value
    // asks the same question.
    EXPECT_EQ(soundsTargetFolder(), isFolderWritable(baseFolder()) ? baseFolder() : userDataDir());
}

TEST_F(UserData, CopyDefaultSounds)
{
    std::string src = tmp_.path() + "src";
    fs::create_directories(src + "/sub");
    // Of these four only a.wav and B.WAV are copied: the text file is no sound, and sub-folders
    // are not entered. Each file holds its own name, so a mix-up would show.
    for (const char* f : {"a.wav", "B.WAV", "notes.txt", "sub/deep.wav"})
        ASSERT_TRUE(writeFileAtomic(src + "/" + f, std::string("data of ") + f));
    std::string base = tmp_.path() + "target";
    fs::create_directories(base + "/DefaultSounds");
    // A sound of the same name is already there, and the copy must replace it.
    ASSERT_TRUE(writeFileAtomic(base + "/DefaultSounds/a.wav", "old"));
    std::string error;
    EXPECT_EQ(copyDefaultSounds(src, base, &error), 2);
    EXPECT_EQ(error, "");
    EXPECT_EQ(read(base + "/DefaultSounds/a.wav"), "data of a.wav");
    EXPECT_EQ(read(base + "/DefaultSounds/B.WAV"), "data of B.WAV");
    EXPECT_FALSE(fs::exists(base + "/DefaultSounds/notes.txt"));
    EXPECT_FALSE(fs::exists(base + "/DefaultSounds/sub"));

    struct Case {
        const char* name;
        std::string source, base, error;
    };
    // A failure gives -1 and a reason that names the path, which sets it apart from the 0 returned
    // for a source without sounds.
    const Case cases[] = {
        {"source is a file", src + "/a.wav", base, "not a folder: " + src + "/a.wav"},
        {"source missing", src + "/none", base, "not a folder: " + src + "/none"},
        {"target blocked", src, src + "/a.wav",
         "the folder could not be made: " + src + "/a.wav/DefaultSounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string e;
        EXPECT_EQ(copyDefaultSounds(c.source, c.base, &e), -1);
        EXPECT_EQ(e, c.error);
    }
    std::string empty = tmp_.path() + "empty";
    fs::create_directories(empty);
    // No sounds is a valid result, and the caller may pass null when it wants no error text.
    EXPECT_EQ(copyDefaultSounds(empty, base, nullptr), 0);
    // Entries named like sounds that are no regular files are passed over.
    fs::create_directory(src + "/z.wav.d");
    fs::create_directory_symlink(src + "/z.wav.d", src + "/zz.wav");
    EXPECT_EQ(copyDefaultSounds(src, base, &error), 2) << "a folder named .wav is not a sound";
    // The folder link goes first, so that the next count speaks for the dangling link alone.
    fs::remove(src + "/zz.wav");
    fs::create_symlink(src + "/gone", src + "/broken.wav");
    EXPECT_EQ(copyDefaultSounds(src, base, &error), 2) << "a dangling link is no regular file";
}

TEST(DefaultUserData, FreshProcessFindsItsFolder)
{
    probe::TempFolder tmp;
    const std::string home = tmp.path() + "home";
    const std::string xdg = tmp.path() + "xdg";
    fs::create_directories(home);
    std::string programFolderOfProbe = fs::path(BASE_PROBE).parent_path().string() + "/";
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string folder;
        bool created;
    };
    // An own folder beats HOME, and so does XDG_DATA_HOME, provided it is an absolute path. Empty
    // variables count as unset, and with no usable one the program's own folder is taken.
    const Case cases[] = {
        {"xdg data home", {homeEnv(home), "XDG_DATA_HOME=" + xdg}, xdg + "/VORN Desktop/", true},
        {"home only", {homeEnv(home)}, home + "/.local/share/VORN Desktop/", true},
        {"empty xdg", {homeEnv(home), "XDG_DATA_HOME="}, home + "/.local/share/VORN Desktop/", true},
        {"relative xdg ignored",
         {homeEnv(home), "XDG_DATA_HOME=rel"},
         home + "/.local/share/VORN Desktop/",
         true},
        {"neither", {}, programFolderOfProbe, false},
        {"empty home", {"HOME="}, programFolderOfProbe, false},
        {"own folder wins",
         {homeEnv(home), "VORN_USER_DATA_DIR=" + tmp.path() + "own"},
         tmp.path() + "own/",
         true},
        {"scripted run creates nothing",
         {homeEnv(tmp.path() + "h2"), "TAMB_UITEST=1"},
         tmp.path() + "h2/.local/share/VORN Desktop/",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = probe::run(BASE_PROBE, {"userdata"}, c.env);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.folder + "\n");
        // The program folder exists in any case, so whether it was created can't be asked there.
        if (c.folder != programFolderOfProbe) {
            EXPECT_EQ(fs::is_directory(c.folder), c.created);
        }
        // Three cases share the folder under home/.local, so it is removed each time; otherwise a
        // later case would find it already made.
        fs::remove_all(home + "/.local");
    }
}

TEST(DefaultUserData, OverrideOutlivesTheEnvironmentCleanUp)
{
    // The clean-up removes the variable (developer features off); the log, the diagnostics
    // folder and the folder itself still go where the user pointed, in a scripted run as well.
    probe::TempFolder tmp;
    const std::string own = tmp.path() + "own/";
    for (const char* scripted : {"0", "1"}) {
        SCOPED_TRACE(scripted);
        // Starting from nothing, the log and folders found below must come from this run.
        fs::remove_all(own);
        auto r = probe::run(BASE_PROBE, {"startup"},
                            {homeEnv(tmp.path() + "home"), "VORN_USER_DATA_DIR=" + own,
                             std::string("TAMB_UITEST=") + scripted});
        ASSERT_EQ(r.status, 0);
        // The probe prints the data folder and then the log path; both must still name the
        // override after the variable is gone.
        EXPECT_EQ(probe::lines(r.out), (std::vector<std::string>{own, own + "logs/vorn_errors.log"}));
        std::string log;
        EXPECT_TRUE(readWholeFile(own + "logs/vorn_errors.log", log));
        EXPECT_NE(log.find("  started\n"), std::string::npos) << log;
        EXPECT_TRUE(fs::is_directory(own + "diagnostics"));
        EXPECT_FALSE(fs::exists(tmp.path() + "home/.local")) << "something went to the home folder";
    }
}

TEST(DefaultUserData, ScriptedRunWritesNoLog)
{
    probe::TempFolder tmp;
    auto r = probe::run(BASE_PROBE, {"log", "3", "S"}, {homeEnv(tmp.path()), "TAMB_UITEST=1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(tmp.path() + ".local")) << "a scripted run wrote into the user's folder";
    // The same call without the switch does write, which shows that the switch alone kept the
    // first run silent.
    r = probe::run(BASE_PROBE, {"log", "3", "S"}, {homeEnv(tmp.path())});
    EXPECT_EQ(r.status, 0);
    std::string log;
    EXPECT_TRUE(readWholeFile(tmp.path() + ".local/share/VORN Desktop/logs/vorn_errors.log", log));
    // One header and the three requested lines.
    EXPECT_EQ(probe::lines(log).size(), 4u);
}

namespace {

// A copy of the probe in a program folder with a library beside it, as an installation has.
std::string probeBesideALibrary(const probe::TempFolder& tmp)
{
    const std::string prog = tmp.path() + "prog/";
    fs::create_directories(prog + "library/games");
    EXPECT_TRUE(writeFileAtomic(prog + "library/games/a.gam", "System=MPU4"));
    // The probe is run from this copy so that its own folder is the one with the library beside
    // it.
    fs::copy_file(BASE_PROBE, prog + "base_probe");
    return prog + "base_probe";
}

} // namespace

TEST(DefaultUserData, FirstRunSeedsTheLibraryOnce)
{
    probe::TempFolder tmp;
    const std::string program = probeBesideALibrary(tmp);
    const std::vector<std::string> env = {homeEnv(tmp.path() + "home")};
    const std::string seeded = tmp.path() + "home/.local/share/VORN Desktop/library/games/a.gam";
    ASSERT_EQ(probe::run(program, {"userdata"}, env).status, 0);
    EXPECT_TRUE(fs::exists(seeded));
    // Removing the seeded file makes the second run tell: seeding again would bring it back, and
    // with it anything a user had deleted.
    fs::remove(seeded);
    ASSERT_EQ(probe::run(program, {"userdata"}, env).status, 0);
    EXPECT_FALSE(fs::exists(seeded)) << "a second run copied the library again";
}

// A user's first start with a stray scripted-run switch: the clean-up removes it, so the run is an
// ordinary one from the first look at the user data folder on, which is made and seeded.
TEST(DefaultUserData, FirstStartWithAStraySwitchSetsUpTheFolder)
{
    probe::TempFolder tmp;
    const std::string program = probeBesideALibrary(tmp);
    struct Case {
        const char* name;
        std::vector<std::string> env;
        bool setUp;
    };
    // In the last case developer features are on, so the clean-up leaves TAMB_UITEST in place and
    // the run stays a scripted one, which neither seeds nor logs.
    const Case cases[] = {
        {"stray UI test", {"TAMB_UITEST=1"}, true},
        {"stray shot", {"TAMB_SHOT=1"}, true},
        {"developer UI test", {"TAMB_ZID_FEATURES=1", "TAMB_UITEST=1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance from the start of the table is the row's index, giving home-0 to home-2, so
        // no case finds a folder that another has set up. This needs c to be a reference into the
        // table; a copy would have an unrelated address.
        const std::string home = tmp.path() + "home-" + std::to_string(&c - cases);
        std::vector<std::string> env = c.env;
        env.push_back(homeEnv(home));
        const auto r = probe::run(program, {"programstart"}, env);
        ASSERT_EQ(r.status, 0);
        const std::string folder = home + "/.local/share/VORN Desktop/";
        // The path printed is the same kind in each case; only what is found inside it differs.
        EXPECT_EQ(r.out, folder + "\n");
        EXPECT_EQ(fs::exists(folder + "library/games/a.gam"), c.setUp) << "the library seeded";
        EXPECT_EQ(fs::exists(folder + "logs/vorn_errors.log"), c.setUp) << "the line logged";
    }
}
