/*
 * Checks edits to a game file on disk: adding and removing key lines, swapping the ROM list,
 * writing a list of lines back, and collecting several edits in a batch. A fixture writes a small
 * file and holds the edit state, which carries the path, the pending ROM names with their changed
 * flag, and the open batch. After an edit the text is read back byte for byte. Where a write must
 * not happen, the file's inode or its unchanged text shows it.
 */
#include "base/testsupport/tempdir.h"
#include "machine/loader/gamefile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

void writeText(const std::string& path, const std::string& text)
{
    // Binary mode keeps CR LF as given. The temporary stream closes at the end of the statement,
    // so the file is complete before it is edited.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file is replaced by a rename when it is written, so its inode tells whether it was.
ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

struct EditFixture {
    testsupport::TempDir dir;
    GameFileEditState state;
    explicit EditFixture(const std::string& text)
    {
        state.gamePath = dir.file("game.gam");
        writeText(state.gamePath, text);
    }
    std::string text() const { return readText(state.gamePath); }
};

TEST(GameFileEdit, SetGameLineGolden)
{
    struct LineCase {
        const char* name;
        const char* before;
        const char* key;
        bool present;
        const char* after;
    };
    // A new line takes over the line ending the file already uses, and an unterminated last line
    // is ended first, or the key would run on from "ROM a.p1". The key is the whole first word:
    // "Hidden 1" counts as a copy of Hidden, "HiddenX" does not.
    const LineCase cases[] = {
        {"added with CR LF", "System MPU4\r\nROM a.p1\r\n", "Hidden", true,
         "System MPU4\r\nROM a.p1\r\nHidden\r\n"},
        {"added with LF", "System MPU4\nROM a.p1\n", "Hidden", true, "System MPU4\nROM a.p1\nHidden\n"},
        {"last line gets its end", "System MPU4\r\nROM a.p1", "Hidden", true,
         "System MPU4\r\nROM a.p1\r\nHidden\r\n"},
        {"removed, others kept byte for byte", "System MPU4\r\nHidden\r\n  odd   spacing \t\n# note\r\n",
         "Hidden", false, "System MPU4\r\n  odd   spacing \t\n# note\r\n"},
        {"every copy removed", "Hidden\nSystem MPU4\nHidden 1\n", "Hidden", false, "System MPU4\n"},
        {"a longer key is another key", "HiddenX\n", "Hidden", true, "HiddenX\nHidden\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f(c.before);
        EXPECT_TRUE(setGameLine(f.state, c.key, c.present));
        EXPECT_EQ(f.text(), c.after);
    }
}

TEST(GameFileEdit, NoChangeDoesNotTouchTheFile)
{
    EditFixture f("System MPU4\nHidden\n");
    const ino_t before = inodeOf(f.state.gamePath);
    // The wanted state already holds for both calls, so they succeed without a write.
    EXPECT_TRUE(setGameLine(f.state, "Hidden", true));
    EXPECT_TRUE(setGameLine(f.state, "Absent", false));
    std::vector<std::string> lines;
    std::string newline;
    gameFileLines(f.state, lines, newline);
    EXPECT_EQ(lines, (std::vector<std::string>{"System MPU4\n", "Hidden\n"}));
    EXPECT_EQ(newline, "\n");
    EXPECT_TRUE(writeGameFile(f.state, lines));
    EXPECT_EQ(inodeOf(f.state.gamePath), before);

    EXPECT_TRUE(setGameLine(f.state, "Hidden", false));
    // Shows that the inode does change on a real write, without which the check above would prove
    // nothing.
    EXPECT_NE(inodeOf(f.state.gamePath), before);
    EXPECT_FALSE(std::filesystem::exists(f.state.gamePath + ".tmp"));
}

TEST(GameFileEdit, ReplaceRomLinesGolden)
{
    struct RomCase {
        const char* name;
        const char* before;
        std::vector<std::string> roms;
        const char* after;
    };
    // The new names go in where the first ROM line stood and the later ROM lines vanish, so both
    // names come before Sound. A file with no line end at all gets LF.
    const RomCase cases[] = {
        {"at the first ROM line",
         "System MPU4\r\nROM old1\r\nSound s\r\nROM old2\r\n",
         {"n1.p1", "sub\\n2.p2"},
         "System MPU4\r\nROM n1.p1\r\nROM sub\\n2.p2\r\nSound s\r\n"},
        {"appended without ROM lines", "System MPU4", {"n1.p1"}, "System MPU4\nROM n1.p1\n"},
        {"DOTROM lines stay", "DOTROM d\nROM a\n", {"b"}, "DOTROM d\nROM b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f(c.before);
        f.state.pendingRoms = c.roms;
        f.state.romLinesChanged = true;
        EXPECT_TRUE(replaceRomLines(f.state));
        EXPECT_EQ(f.text(), c.after);
        EXPECT_FALSE(f.state.romLinesChanged);
    }

    EditFixture unchanged("ROM a\n");
    unchanged.state.pendingRoms = {"b"};
    EXPECT_TRUE(replaceRomLines(unchanged.state)); // the flag is not set
    EXPECT_EQ(unchanged.text(), "ROM a\n");
}

// Text that would break a line, and names leaving the game's folder, never reach the file.
TEST(GameFileEdit, UnsafeTextRefused)
{
    const std::string before = "System MPU4\nROM a\n";
    EditFixture f(before);
    EXPECT_FALSE(setGameLine(f.state, "Hidden\nROM evil", true));
    EXPECT_FALSE(setGameLine(f.state, "Hidden\r", true));
    // The length is spelled out because a plain literal would end at the NUL and pass "Hid", a key
    // with nothing wrong in it.
    EXPECT_FALSE(setGameLine(f.state, std::string("Hid\0den", 7), true));
    EXPECT_FALSE(setGameLine(f.state, "", true));
    const std::vector<std::vector<std::string>> badLists = {
        {"ok", "b\nSystem X"}, {"../outside.bin"}, {"C:\\roms\\a.bin"}, {"/etc/a.bin"}, {""}};
    for (const auto& list : badLists) {
        f.state.pendingRoms = list;
        f.state.romLinesChanged = true;
        EXPECT_FALSE(replaceRomLines(f.state));
        // A refused list stays pending. One bad name refuses the whole list, as "ok" in the first
        // one shows.
        EXPECT_TRUE(f.state.romLinesChanged);
    }
    EXPECT_FALSE(writeGameFile(f.state, {"System MPU4\nROM evil\n"}));
    EXPECT_FALSE(writeGameFile(f.state, {std::string("A\0B\n", 4)}));
    EXPECT_EQ(f.text(), before);
}

TEST(GameFileEdit, ReadOnlyAndMissingFilesNeverWritten)
{
    EditFixture ro("System MPU4\n");
    ::chmod(ro.state.gamePath.c_str(), 0444);
    // A rename needs write permission for the folder and not for the file, so the read-only mode
    // has to be looked at before writing.
    EXPECT_FALSE(setGameLine(ro.state, "Hidden", true));
    ro.state.pendingRoms = {"x"};
    ro.state.romLinesChanged = true;
    EXPECT_FALSE(replaceRomLines(ro.state));
    {
        GameFileBatch batch(ro.state);
        EXPECT_TRUE(batch.isActive());
        EXPECT_TRUE(setGameLine(ro.state, "Hidden", true)); // the batch takes it
        // Edits in a batch are held back, so the failure only shows when close() tries to write
        // them.
        EXPECT_FALSE(batch.close());
    }
    EXPECT_EQ(ro.text(), "System MPU4\n");

    testsupport::TempDir dir;
    GameFileEditState missing;
    missing.gamePath = dir.file("missing.gam");
    {
        GameFileBatch batch(missing);
        EXPECT_FALSE(batch.isActive());
        EXPECT_FALSE(setGameLine(missing, "Hidden", true));
    }
    EXPECT_FALSE(writeGameFile(missing, {"System MPU4\n"}));
    EXPECT_FALSE(std::filesystem::exists(missing.gamePath));

    GameFileEditState none;
    EXPECT_FALSE(writeGameFile(none, {"x\n"}));
    EXPECT_FALSE(setGameLine(none, "Hidden", true));
}

TEST(GameFileEdit, BatchWritesOnce)
{
    EditFixture f("System MPU4\r\nROM a\r\nHidden\r\n");
    const ino_t before = inodeOf(f.state.gamePath);
    {
        GameFileBatch batch(f.state);
        ASSERT_TRUE(batch.isActive());
        GameFileBatch nested(f.state);
        // Only the first batch on a state is active; edits made while both exist go to that one.
        EXPECT_FALSE(nested.isActive());
        EXPECT_TRUE(setGameLine(f.state, "Hidden", false));
        EXPECT_TRUE(setGameLine(f.state, "NoAttract", true));
        f.state.pendingRoms = {"b"};
        f.state.romLinesChanged = true;
        EXPECT_TRUE(replaceRomLines(f.state));
        EXPECT_EQ(inodeOf(f.state.gamePath), before);
        EXPECT_EQ(f.text(), "System MPU4\r\nROM a\r\nHidden\r\n");
    }
    // Leaving the block has ended the batch: its edits reach the file together, and the state is
    // free for another.
    EXPECT_FALSE(f.state.batch.has_value());
    EXPECT_EQ(f.text(), "System MPU4\r\nROM b\r\nNoAttract\r\n");
}

TEST(GameFileEdit, EmptyFileOpensNoBatch)
{
    EditFixture f("");
    GameFileBatch batch(f.state);
    EXPECT_FALSE(batch.isActive());
    // With no batch open the edit goes to disk at once, and the next line reads it while the batch
    // object still exists. LF is used, as there is no line to copy the ending from.
    EXPECT_TRUE(setGameLine(f.state, "Hidden", true));
    EXPECT_EQ(f.text(), "Hidden\n");
}

} // namespace
