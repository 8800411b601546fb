// Private font registration: which folder is used, which files are offered, and the limits.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "render/privatefonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own. The process id and the test name are both part of
// the path, so test processes running side by side do not share or delete each other's files.
class FontFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("render_fonts_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Creates a file of the given size, with any parent folders it needs. The content is just the
    // letter x, so tests using it depend on name, type and size and never on font data.
    fs::path file(const fs::path& rel, std::size_t bytes = 16)
    {
        const fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file has its
        // full size before the path is returned.
        std::ofstream(p) << std::string(bytes, 'x');
        return p;
    }

    fs::path root_;
};

// Returns the file names in the order they were offered. The callback accepts each file, so here
// the limit counts offers as well as registrations.
std::vector<std::string> offered(const fs::path& folder, int limit, int* taken = nullptr)
{
    std::vector<std::string> names;
    const int n = registerFontFolder(folder, limit, [&names](const fs::path& p) {
        names.push_back(p.filename().string());
        return true;
    });
    if (taken != nullptr)
        *taken = n;
    return names;
}

TEST_F(FontFolders, OnlyRegularFontFilesAreOffered)
{
    file("a/Upper.TTF");
    file("a/b.fon");
    file("a/c.pfb");
    file("a/d.otf");
    file("a/noext");
    fs::create_directories(root_ / "a" / "dir.ttf");
    // A named pipe has a matching extension but is not a regular file. Opening one that has no
    // writer would block, so it must be turned away by its type.
    ASSERT_EQ(::mkfifo((root_ / "a" / "pipe.ttf").c_str(), 0600), 0);
    file("a/empty.ttf", 0);
    const fs::path big = file("a/huge.ttf");
    // Growing the file by resizing makes it one byte too large without writing all that data.
    fs::resize_file(big, kMaxFontFileBytes + 1);
    // The names come in byte order, with capitals before small letters, and the extension is
    // matched without regard to case. A limit of -1 does not hold back any of the three.
    EXPECT_EQ(offered(root_ / "a", -1), (std::vector<std::string>{"Upper.TTF", "b.fon", "c.pfb"}));
}

TEST_F(FontFolders, CountIsCapped)
{
    for (int i = 0; i < 5; ++i)
        file("f/font" + std::to_string(i) + ".ttf");
    int taken = 0;
    EXPECT_EQ(offered(root_ / "f", 3, &taken).size(), 3u);
    EXPECT_EQ(taken, 3);
    // Files the database refuses do not count toward the cap.
    int calls = 0;
    EXPECT_EQ(registerFontFolder(root_ / "f", 2,
                                 [&calls](const fs::path&) {
                                     // The callback refuses the first two files and accepts the
                                     // next two. The cap of 2 is then reached on the fourth call,
                                     // so the fifth file is never offered.
                                     ++calls;
                                     return calls > 2;
                                 }),
              2);
    EXPECT_EQ(calls, 4);
}

TEST_F(FontFolders, FirstListableCandidateWins)
{
    testsupport::ScopedEnv env;
    file("prog/Fonts/shipped.ttf");
    fs::create_directories(root_ / "envfonts");
    env.set("TAMB_ZID_FONTS", (root_ / "envfonts").c_str());
    // The variable is read while this list is built, so it can be unset before the checks. Its
    // folder takes the first place, ahead of those under the program folder.
    const auto candidates = privateFontCandidates(root_ / "prog");
    env.unset("TAMB_ZID_FONTS");
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[1], root_ / "prog" / "Fonts");
    EXPECT_EQ(candidates[2], root_ / "prog" / "assets" / "fonts" / "zid");
    // The environment's folder exists but holds no fonts: it is still the only one used.
    EXPECT_EQ(firstListableFolder(candidates), root_ / "envfonts");
    // Unset, the candidate is empty and skipped; a missing folder is skipped too.
    const auto plain = privateFontCandidates(root_ / "prog");
    // An unset variable still leaves its slot in the list, as an empty path, so the other
    // candidates keep their indexes.
    EXPECT_TRUE(plain[0].empty());
    EXPECT_EQ(firstListableFolder(plain), root_ / "prog" / "Fonts");
    EXPECT_TRUE(firstListableFolder({root_ / "missing", fs::path()}).empty());
}

TEST_F(FontFolders, LayoutFontsAreRegisteredOncePerPath)
{
    file("game/fonts/reel.ttf");
    file("game/fonts/lcd.fon");
    std::vector<std::string> seen;
    const FontRegistrar record = [&seen](const fs::path& p) {
        seen.push_back(p.filename().string());
        return true;
    };
    // Two trailing slashes must not make this a different folder: the second call has to find it
    // already registered and offer nothing. That memory lives outside the arguments and lasts
    // between calls. An empty path offers nothing either.
    registerLayoutFonts((root_ / "game" / "fonts").string() + "//", record);
    registerLayoutFonts((root_ / "game" / "fonts").string(), record);
    registerLayoutFonts("", record);
    EXPECT_EQ(seen, (std::vector<std::string>{"lcd.fon", "reel.ttf"}));
}

TEST_F(FontFolders, RealFontReachesTheDatabase)
{
    const fs::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(system)) {
        // The font comes with the build's packages, so CI must have it.
        if (testsupport::underCi())
            FAIL() << system << " is missing (Debian fonts-dejavu-core)";
        GTEST_SKIP() << "no DejaVu font on this machine";
    }
    fs::create_directories(root_ / "real");
    // The font is copied into a folder of its own, so the limit of 1 can only be spent on this
    // file.
    fs::copy_file(system, root_ / "real" / "DejaVuSans.ttf");
    int id = -1;
    registerFontFolder(root_ / "real", 1, [&id](const fs::path& p) {
        // Qt returns -1 when it cannot load a font. Passing that on as false tells the
        // registration that the file was refused.
        id = QFontDatabase::addApplicationFont(QString::fromStdString(p.string()));
        return id >= 0;
    });
    ASSERT_GE(id, 0);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains("DejaVu Sans"));
}

} // namespace
