#include "base/files.h"
#include "base/textformat.h"

#include "probe.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path)
{
    std::string s;
    EXPECT_TRUE(readWholeFile(path, s)) << path;
    return s;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(NormalizePath, Cases)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"games\\Reels.\\Top. ", "games\\Reels\\Top"},
        {"games\\a..\\b", "games\\a..\\b"},
        {"..\\.\\x.", "..\\.\\x"},
        {"a/b/", "a/b/"},
        {"", ""},
        {"..", ".."},
        {".", "."},
        {"a/...", "a/."},
        {"a. . .", "a"},
        {"a/ ", "a/ "},
        {"x.y./z", "x.y/z"},
        {"mixed/sep\\end. .", "mixed/sep\\end"},
        {"a//b", "a//b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalizePath(c.in), c.out);
    }
}

TEST(PathText, TrailingSeparatorAndProgramFolder)
{
    EXPECT_EQ(withTrailingSeparator(""), "");
    EXPECT_EQ(withTrailingSeparator("a/"), "a/");
    EXPECT_EQ(withTrailingSeparator("a\\"), "a\\");
    EXPECT_EQ(withTrailingSeparator("a"), std::string("a") + pathSeparator());
    std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(moduleFilePath().rfind(folder, 0), 0u);
    EXPECT_EQ(baseFolder(), folder);
    // A base folder set for the process wins, with its separator, until it is set empty again.
    setBaseFolder("/data/zendry");
    EXPECT_EQ(baseFolder(), "/data/zendry/");
    setBaseFolder("/data/other/");
    EXPECT_EQ(baseFolder(), "/data/other/");
    setBaseFolder("");
    EXPECT_EQ(baseFolder(), folder);
}

TEST(PathText, FileNameOfEitherSeparator)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"game.gam", "game.gam"},
        {"a/b/rom.p1", "rom.p1"},
        {"C:\\games\\x.bin", "x.bin"},
        {"a\\b/c.p2", "c.p2"},
        {"folder/", ""},
        {"/", ""},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fileNameOf(path), name);
    }
}

TEST(TextFormat, ShortAndLongTextsAreKeptWhole)
{
    EXPECT_EQ(formatText("%s %02X %d", "rom", 0xA, -3), "rom 0A -3");
    EXPECT_EQ(formatText("%s", ""), "");
    const std::string longText(1000, 'x');
    EXPECT_EQ(formatText("[%s]", longText.c_str()), "[" + longText + "]") << "past the stack buffer";
}

TEST(PathText, WideNarrowRoundTripAndBrokenSequences)
{
    const std::string good = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB0";
    EXPECT_EQ(toNarrow(toWide(good)), good);
    EXPECT_EQ(toWide(""), u"");
    struct Case {
        const char* name;
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"lone continuation", "\x80", u"\uFFFD"},
        {"cut short", "a\xC3", u"a\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cp1252 byte", "caf\xE9", u"caf\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toWide(c.in), c.out);
    }
}

TEST(CrtPath, Windows1252ComponentsOpenUnderUtf8)
{
    probe::TempFolder tmp;
    fs::create_directory(tmp.path() + "caf\xC3\xA9");
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ascii", "games/x.gam", "games/x.gam"},
        {"valid utf-8 untouched", tmp.path() + "caf\xC3\xA9/x", tmp.path() + "caf\xC3\xA9/x"},
        {"cp1252 folder", tmp.path() + "caf\xE9\\x", tmp.path() + "caf\xC3\xA9\\x"},
        {"only the bad component", "\xC3\xA9/\x80\x93/", "\xC3\xA9/\xE2\x82\xAC\xE2\x80\x9C/"},
        {"cut-short sequence", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toCrtPath(c.in), c.out);
    }
    // A folder really named with the Windows-1252 byte opens as it is, with either separator.
    fs::create_directory(tmp.path() + "raw\xE9");
    EXPECT_EQ(toCrtPath(tmp.path() + "raw\xE9"), tmp.path() + "raw\xE9");
    std::string backslashed = tmp.path();
    backslashed.back() = '\\';
    EXPECT_EQ(toCrtPath(backslashed + "raw\xE9"), backslashed + "raw\xE9");
    // And the mapped path is the one the file helpers open.
    ASSERT_TRUE(writeFileAtomic(tmp.path() + "caf\xE9/f.txt", "ok"));
    EXPECT_TRUE(fs::exists(tmp.path() + "caf\xC3\xA9/f.txt"));
    EXPECT_EQ(slurp(tmp.path() + "caf\xE9\\f.txt"), "ok");
}

TEST(FileStatus, FoldersFilesAndMissing)
{
    probe::TempFolder tmp;
    ASSERT_TRUE(writeFileAtomic(tmp.path() + "f", "x"));
    fs::create_directory(tmp.path() + "d");
    fs::create_symlink(tmp.path() + "f", tmp.path() + "link");
    struct stat st {};
    EXPECT_EQ(fileExists((tmp.path() + "d").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(fileExists((tmp.path() + "f").c_str(), &st), 0);
    EXPECT_EQ(fileExists((tmp.path() + "none").c_str(), &st), -1);
    EXPECT_EQ(fileExists(nullptr, &st), -1);
    EXPECT_TRUE(isRegularFile(tmp.path() + "f"));
    EXPECT_FALSE(isRegularFile(tmp.path() + "d"));
    EXPECT_FALSE(isRegularFile(tmp.path() + "none"));
    EXPECT_EQ(regularFileStatus(tmp.path() + "d"), 2);
    EXPECT_EQ(regularFileStatus(tmp.path() + "f"), 0);
    EXPECT_EQ(openFile(nullptr, "rb"), nullptr);
    EXPECT_EQ(chmodFile(nullptr, 0644), -1);
    // Only regular files directly in the folder, links and folders passed over.
    auto files = listFolderFiles(tmp.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], tmp.path() + "f");
    EXPECT_TRUE(listFolderFiles(tmp.path() + "none").empty());
}

TEST(WriteFileAtomic, WritesReplacesAndLeavesNoTemporary)
{
    probe::TempFolder tmp;
    const std::string target = tmp.path() + "state.bin";
    ASSERT_TRUE(writeFileAtomic(target, ""));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    ASSERT_TRUE(writeFileAtomic(target, std::string("new\0content", 11)));
    EXPECT_EQ(slurp(target), std::string("new\0content", 11));
    fs::permissions(target, fs::perms(0600));
    ASSERT_TRUE(writeFileAtomic(target, "again"));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0600)) << "keeps the mode";
    // A name near the length limit still gets written.
    const std::string longName = tmp.path() + std::string(250, 'n');
    EXPECT_TRUE(writeFileAtomic(longName, "long"));
    EXPECT_EQ(namesIn(tmp.path()), (std::vector<std::string>{std::string(250, 'n'), "state.bin"}));
}

TEST(WriteFileAtomic, FailureKeepsOldFileAndNoTemporary)
{
    probe::TempFolder tmp;
    const std::string target = tmp.path() + "games.db";
    ASSERT_TRUE(writeFileAtomic(target, "old"));
    fs::create_directory(tmp.path() + "folder");
    ASSERT_TRUE(writeFileAtomic(tmp.path() + "file", "f"));
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"missing folder", tmp.path() + "none/x"},
        {"parent is a file", tmp.path() + "file/x"},
        {"target is a folder", tmp.path() + "folder"},
        {"zero byte in the name", target + std::string("\0x", 2)},
        {"empty name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(writeFileAtomic(c.target, "new"));
    }
    EXPECT_FALSE(writeFileAtomic(target, nullptr, 3));
    // A write that fails half-way (the file size limit standing in for a full disk).
    pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(writeFileAtomic(target, std::string(100000, 'z')) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the short write was reported as success";
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(namesIn(tmp.path()), (std::vector<std::string>{"file", "folder", "games.db"}));
    if (::geteuid() != 0) {
        fs::permissions(tmp.path(), fs::perms(0500));
        EXPECT_FALSE(writeFileAtomic(target, "new"));
        fs::permissions(tmp.path(), fs::perms(0700));
        EXPECT_EQ(slurp(target), "old");
    }
}

TEST(ReplaceAndRead, MovesOverTargetAndLimitsSize)
{
    probe::TempFolder tmp;
    ASSERT_TRUE(writeFileAtomic(tmp.path() + "a", "first"));
    ASSERT_TRUE(writeFileAtomic(tmp.path() + "b", "second"));
    EXPECT_TRUE(replaceFile(tmp.path() + "a", tmp.path() + "b"));
    EXPECT_FALSE(fs::exists(tmp.path() + "a"));
    EXPECT_EQ(slurp(tmp.path() + "b"), "first");
    EXPECT_FALSE(replaceFile(tmp.path() + "a", tmp.path() + "b"));
    EXPECT_EQ(slurp(tmp.path() + "b"), "first");
    std::string out = "untouched";
    EXPECT_FALSE(readWholeFile(tmp.path() + "b", out, 4));
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(readWholeFile(tmp.path() + "none", out));
    EXPECT_FALSE(readWholeFile(tmp.path() + std::string("b\0", 2), out));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(readWholeFile(tmp.path() + "b", out, 5));
    EXPECT_EQ(out, "first");
}

TEST(RegularFile, OnlyRegularFilesOpenAndEveryOtherKindSaysWhy)
{
    probe::TempFolder tmp;
    ASSERT_TRUE(writeFileAtomic(tmp.path() + "plain", "12345"));
    ASSERT_EQ(::mkfifo((tmp.path() + "fifo").c_str(), 0644), 0);
    fs::create_directory(tmp.path() + "folder");
    fs::create_symlink("/dev/zero", tmp.path() + "zero");
    fs::create_symlink("loop2", tmp.path() + "loop1");
    fs::create_symlink("loop1", tmp.path() + "loop2");
    struct Case {
        const char* name;
        const char* problem; // empty: opens
        std::uint64_t size;
    };
    const Case cases[] = {
        {"plain", "", 5},
        {"fifo", "is not a regular file", 0}, // opened without waiting for a writer
        {"folder", "is not a regular file", 0},
        {"zero", "is not a regular file", 0},
        {"loop1", "cannot be opened: too many levels of symbolic links", 0},
        {"none", "cannot be opened: no such file or directory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegularFile f = openRegularFile(tmp.path() + c.name);
        EXPECT_EQ(f.problem(), c.problem);
        EXPECT_EQ(f.ok(), std::string(c.problem).empty());
        EXPECT_EQ(f.size, c.size);
        if (f.file) {
            char buf[8] = {};
            EXPECT_EQ(std::fread(buf, 1, sizeof buf, f.file), 5u);
            std::fclose(f.file);
        }
        std::string out = "untouched", problem;
        EXPECT_EQ(readWholeFile(tmp.path() + c.name, out, UINT64_MAX, &problem), c.problem[0] == '\0');
        EXPECT_EQ(problem, c.problem);
    }
    std::string out, problem;
    EXPECT_TRUE(readWholeFile(tmp.path() + "plain", out, 5, &problem));
    EXPECT_FALSE(readWholeFile(tmp.path() + "plain", out, 4, &problem));
    EXPECT_EQ(problem, "is larger than 4 bytes");
}

TEST(FileHead, ReadsOnlyTheLimitAndTellsTheWholeSize)
{
    probe::TempFolder tmp;
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(writeFileAtomic(tmp.path() + "big", big));
    ASSERT_TRUE(writeFileAtomic(tmp.path() + "empty", ""));
    struct Case {
        const char* name;
        std::uint64_t limit;
        size_t read;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"big", 0, 0, 200000},         {"big", 4, 4, 200000},           {"big", 65536, 65536, 200000},
        {"big", 70000, 70000, 200000}, {"big", 200000, 200000, 200000}, {"big", UINT64_MAX, 200000, 200000},
        {"empty", 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
        std::vector<std::uint8_t> out{1, 2, 3};
        std::uint64_t size = 99;
        ASSERT_TRUE(readFileHead(tmp.path() + c.name, c.limit, out, size));
        EXPECT_EQ(size, c.size);
        ASSERT_EQ(out.size(), c.read);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), big.begin(),
                               [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    }
    ASSERT_EQ(::mkfifo((tmp.path() + "fifo").c_str(), 0644), 0);
    for (const char* name : {"none", "fifo"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> out{1, 2, 3};
        std::uint64_t size = 99;
        std::string problem;
        EXPECT_FALSE(readFileHead(tmp.path() + name, 10, out, size, &problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(out.size(), 3u) << "left untouched";
        EXPECT_EQ(size, 99u);
    }
}

TEST(MessageText, SizesAndControlBytes)
{
    EXPECT_EQ(sizeText(16u << 20), "16 MiB");
    EXPECT_EQ(sizeText(512u << 10), "512 KiB");
    EXPECT_EQ(sizeText(1000), "1000 bytes");
    EXPECT_EQ(sizeText(0), "0 bytes");
    EXPECT_EQ(printable("MPU4"), "MPU4");
    EXPECT_EQ(printable(std::string("\x1b]0;x\x07\n\x7f\0", 9)), "\\x1b]0;x\\x07\\x0a\\x7f\\x00");
    EXPECT_EQ(printable("caf\xc3\xa9"), "caf\xc3\xa9") << "text beyond ASCII is kept";
}
