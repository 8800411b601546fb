// The README and the guides in docs/ name only what the program has: every switch they name is
// read by the built program; the README's table of options is the program's own usage list, and a
// window run takes every option of it without a command-line error; each key of its table of the
// demo's keys does in the demo what the table says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

const std::vector<std::string>& documents()
{
    static const std::vector<std::string> names = {"README.md", "docs/USER_GUIDE.md", "docs/DEVELOPER.md"};
    return names;
}

std::string documentText(const std::string& name)
{
    return fileText(std::string(ZENDRY_SOURCE_DIR) + "/" + name);
}

// The program's file as bytes: a switch it reads is a literal name in it.
const std::string& programBytes()
{
    static const std::string bytes = [] {
        std::ifstream in(ZENDRY_PROGRAM, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    return bytes;
}

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name stands on its own somewhere in the program: not only as the start of a longer name.
bool programReads(const std::string& bytes, const std::string& name)
{
    for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        const bool before = at > 0 && isNameChar(bytes[at - 1]);
        const bool after = at + name.size() < bytes.size() && isNameChar(bytes[at + name.size()]);
        if (!before && !after)
            return true;
    }
    return false;
}

// The text of one "## " section of a document, up to the next one.
std::string section(const std::string& text, const std::string& title)
{
    const std::size_t at = text.find("\n## " + title + "\n");
    if (at == std::string::npos)
        return {};
    const std::size_t end = text.find("\n## ", at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The README's table of options: each backticked cell of a row's first column, as written.
std::vector<std::string> readmeOptionCells()
{
    const std::string table = section(documentText("README.md"), "Command line");
    std::vector<std::string> cells;
    static const std::regex row(R"(\n\| ((?:`-[^`]*` ?)+) \|)");
    static const std::regex cell("`(-[^`]*)`");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator();
         ++it) {
        const std::string first = (*it)[1];
        for (auto c = std::sregex_iterator(first.begin(), first.end(), cell); c != std::sregex_iterator();
             ++c)
            cells.push_back((*c)[1]);
    }
    return cells;
}

std::string optionWord(const std::string& cell)
{
    return cell.substr(0, cell.find(' '));
}

} // namespace

TEST(DocumentDrift, TheSwitchCheckTellsANameTheProgramReadsFromOneItDoesNot)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        const char* name;
        bool reads;
    };
    const Case cases[] = {
        {"x\0TAMB_SHOT\0y"s, "TAMB_SHOT", true},
        {"because TAMB_SHOT is set"s, "TAMB_SHOT", true},
        {"x\0TAMB_SHOT\0y"s, "TAMB_SHO", false},          // the start of a longer name
        {"x\0XTAMB_SHOT\0y"s, "TAMB_SHOT", false},        // the end of a longer name
        {"x\0TAMB_SHOTS\0TAMB_SHOT"s, "TAMB_SHOT", true}, // alone after a longer one
        {""s, "TAMB_SHOT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in case " + std::to_string(&c - cases));
        EXPECT_EQ(programReads(c.bytes, c.name), c.reads);
    }
}

TEST(DocumentDrift, EverySwitchTheDocumentsNameIsReadByTheProgram)
{
    ASSERT_FALSE(programBytes().empty()) << ZENDRY_PROGRAM;
    static const std::regex name(R"(\b(?:TAMB|VORN|ELECTRO)_[A-Z0-9_]*[A-Z0-9])");
    std::map<std::string, std::string> named; // name -> the document that names it first
    for (const std::string& doc : documents()) {
        const std::string text = documentText(doc);
        ASSERT_FALSE(text.empty()) << doc;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator();
             ++it)
            named.emplace(it->str(), doc);
    }
    ASSERT_GT(named.size(), 20u);
    for (const auto& [n, doc] : named)
        EXPECT_TRUE(programReads(programBytes(), n))
            << n << " is named in " << doc << " but the program never reads it";
    // A name no part of the program reads is told.
    EXPECT_FALSE(programReads(programBytes(), "VORN_NO_SUCH_SWITCH"));
}

// A picture a document shows is a small PNG in the tree, where the document's link leads: what a
// page on the project's site or a Markdown viewer draws in its place.
TEST(DocumentDrift, EveryPictureTheDocumentsShowIsASmallPngBesideThem)
{
    static const std::regex picture(R"(!\[[^\]]*\]\(([^)\s]+)\))");
    std::size_t shown = 0;
    for (const std::string& doc : documents()) {
        const std::string text = documentText(doc);
        const fs::path folder = (fs::path(ZENDRY_SOURCE_DIR) / doc).parent_path();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), picture); it != std::sregex_iterator();
             ++it) {
            const std::string link = (*it)[1];
            SCOPED_TRACE(doc + " shows " + link);
            ++shown;
            ASSERT_EQ(link.find("://"), std::string::npos) << "a picture from outside the tree";
            const std::string bytes = fileText((folder / link).string());
            ASSERT_GE(bytes.size(), 33u) << "no picture there";
            EXPECT_LE(bytes.size(), 200u * 1024u) << "not a small picture";
            // The PNG signature, then the IHDR chunk with the width and height (big-endian).
            ASSERT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
            ASSERT_EQ(bytes.substr(12, 4), "IHDR");
            const auto word = [&bytes](std::size_t at) {
                return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
                       static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
            };
            EXPECT_GE(word(16), 200u);
            EXPECT_GE(word(20), 150u);
            EXPECT_LE(word(16), 4096u);
            EXPECT_LE(word(20), 4096u);
        }
    }
    // The README's picture of the demo and the user guide's.
    EXPECT_GE(shown, 2u);
}

TEST(DocumentDrift, TheReadmeOptionsAreTheProgramsOwnUsageList)
{
    const std::vector<std::string> cells = readmeOptionCells();
    ASSERT_FALSE(cells.empty()) << "the README has no table of options under \"## Command line\"";
    std::set<std::string> documented;
    for (const std::string& c : cells)
        documented.insert(optionWord(c));

    testsupport::TempDir dir;
    const programrun::ProgramRun help = programrun::run({"--help"}, dir.path() + "/userdata/");
    ASSERT_EQ(help.status, 0) << help.out;
    std::set<std::string> listed;
    static const std::regex option(R"((?:^|[\s\[])(--?[A-Za-z][A-Za-z-]*))");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
         it != std::sregex_iterator(); ++it)
        listed.insert((*it)[1]);
    for (const std::string& o : documented)
        EXPECT_EQ(listed.count(o), 1u) << o << " is in the README's table but not in the program's --help";
    for (const std::string& o : listed)
        EXPECT_EQ(documented.count(o), 1u)
            << o << " is in the program's --help but not in the README's table";
}

TEST(DocumentDrift, EveryWindowOptionOfTheReadmeIsTakenWithoutACommandLineError)
{
    ASSERT_TRUE(fs::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    // A made-up option first: the error it gets is the error every documented option must not get.
    std::vector<std::string> cells = {"-nosuchoption"};
    for (const std::string& c : readmeOptionCells()) {
        // The program's own options (--seconds, --headless ...) are tried by the headless and
        // switch tests and end the run before a window; here the window's.
        if (c.rfind("--", 0) != 0 || c == "--ripwizard")
            cells.push_back(c);
    }
    ASSERT_GT(cells.size(), 8u);

    struct Outcome {
        int status = -1;
        std::string out;
        std::string log;
    };
    const auto runCell = [](const std::string& cell) {
        testsupport::TempDir dir;
        const std::string work = dir.path() + "/";
        const fs::path demo = fs::path(ZENDRY_DEMO_GAME).parent_path();
        for (const char* f : {"mpu4demo.gam", "mpu4demo.bin", "mpu4demo.kpw"})
            fs::copy_file(demo / f, work + f);
        // The cell as written, with a usable value for each word that stands for one.
        std::vector<std::string> args = {"--seconds", "1"};
        bool gameGiven = false;
        std::size_t from = 0;
        while (from <= cell.size()) {
            const std::size_t space = cell.find(' ', from);
            const std::string word =
                cell.substr(from, space == std::string::npos ? std::string::npos : space - from);
            if (word == "N")
                args.push_back("1");
            else if (word == "NAME")
                args.push_back("DRIFTSET");
            else if (word == "FILE") {
                args.push_back(work + "mpu4demo.gam");
                gameGiven = true;
            } else
                args.push_back(word);
            if (space == std::string::npos)
                break;
            from = space + 1;
        }
        if (!gameGiven)
            args.insert(args.begin() + 2, work + "mpu4demo.gam");
        const programrun::ProgramRun r = programrun::runWithEnvironment("", args, work + "userdata/");
        return Outcome{r.status, r.out, fileText(work + "userdata/logs/vorn_errors.log")};
    };

    std::vector<std::future<Outcome>> running;
    for (const std::string& c : cells)
        running.push_back(std::async(std::launch::async, runCell, c));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(cells[i]);
        const Outcome o = running[i].get();
        const bool refused = o.log.find("command line: ") != std::string::npos ||
                             o.out.find("unknown option") != std::string::npos;
        EXPECT_EQ(refused, i == 0) << o.out << "\n--- error log ---\n" << o.log;
        EXPECT_EQ(o.status, 0) << o.out;
    }
}

TEST(DocumentDrift, EveryKeyOfTheReadmesPlayTableDoesWhatItSaysInTheDemo)
{
    ASSERT_TRUE(fs::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    const std::string play = section(documentText("README.md"), "Play");
    static const std::regex row(R"(\n\| `([^`]+)` \| ([^|]*[^ |]) \|)");
    struct Key {
        std::string key;
        std::string script;   // the UI test player's steps
        std::string expected; // what the alpha display then shows
    };
    std::vector<Key> keys;
    for (auto it = std::sregex_iterator(play.begin(), play.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string key = (*it)[1], does = (*it)[2];
        // The demo counts its credit in tens of pence.
        static const std::map<std::string, int> coins = {
            {"puts in 10p", 1}, {"puts in 20p", 2}, {"puts in 50p", 5}, {"puts in £1", 10}};
        if (const auto coin = coins.find(does); coin != coins.end()) {
            char credit[8];
            std::snprintf(credit, sizeof credit, "CR%02d]", coin->second);
            keys.push_back({key, "0.8:key:" + key, std::string("PRESS START ") + credit});
        } else if (does == "Start") {
            // A pound in, then a spin: the display leaves its "press start" at once (what the spin
            // wins is the game's own).
            keys.push_back({key, "0.8:key:4;1.5:key:" + key, ""});
        } else {
            ADD_FAILURE() << "the README's Play table says " << key << " " << does
                          << ", which this test does not know how to see";
        }
    }
    ASSERT_GE(keys.size(), 5u);

    const auto runKey = [](const Key& k) {
        testsupport::TempDir dir;
        return programrun::runWithEnvironment("TAMB_ZID_FEATURES=1 TAMB_UITEST=" +
                                                  programrun::quoted(k.script),
                                              {"--seconds", "4"}, dir.path() + "/userdata/");
    };
    std::vector<std::future<programrun::ProgramRun>> running;
    for (const Key& k : keys)
        running.push_back(std::async(std::launch::async, runKey, std::cref(k)));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE("key " + keys[i].key);
        const programrun::ProgramRun r = running[i].get();
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("[UITEST] key " + keys[i].key), std::string::npos) << r.out;
        if (!keys[i].expected.empty()) {
            EXPECT_NE(r.out.find(keys[i].expected), std::string::npos) << r.out;
        } else {
            // The first display after the key.
            const std::size_t pressed = r.out.find("[UITEST] key " + keys[i].key);
            const std::size_t shown =
                r.out.find("shows [", pressed == std::string::npos ? r.out.size() : pressed);
            ASSERT_NE(shown, std::string::npos) << r.out;
            const std::string after = r.out.substr(shown + 7, r.out.find(']', shown) - shown - 7);
            EXPECT_NE(after, "PRESS START CR10") << r.out;
            EXPECT_NE(after.find("CR"), std::string::npos) << r.out;
        }
        // Before the key the demo has no credit: what the key did is what the display shows.
        EXPECT_NE(r.out.find("shows [INSERT COIN CR00]"), std::string::npos) << r.out;
    }
}
