// The program's own fonts: Fairfax beside the program or in assets/fonts, and the bundled folder.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "render/programfonts.h"

#include <QFont>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A font the system ships, copied under the names the program looks for.
const char* const kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

TEST(ProgramStartUp, ProgramFontsAreRegisteredFromTheBaseFolder)
{
    if (!std::filesystem::exists(kSystemFont)) {
        if (testsupport::underCi())
            FAIL() << kSystemFont << " is missing (fonts-dejavu-core)";
        GTEST_SKIP() << kSystemFont << " is missing";
    }
    struct Case {
        const char* name;
        const char* fairfaxAt; // relative to the base folder; null for none
        bool fontsFolder;
        const char* family;
        int registered;
    };
    const Case cases[] = {
        {"nothing there", nullptr, false, "", 0},
        {"beside the program", "Fairfax.ttf", false, "DejaVu Sans", 0},
        {"in assets/fonts, with a broken file and a text file", "assets/fonts/Fairfax.ttf", true,
         "DejaVu Sans", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::filesystem::path base = dir.file("base");
        std::filesystem::create_directories(base);
        if (c.fontsFolder) {
            std::filesystem::create_directories(base / "assets/fonts");
            std::filesystem::copy_file(kSystemFont, base / "assets/fonts/Plain.otf");
            std::ofstream(base / "assets/fonts/Broken.ttf") << "not a font";
            std::ofstream(base / "assets/fonts/readme.txt") << "fonts";
        }
        if (c.fairfaxAt)
            std::filesystem::copy_file(kSystemFont, base / c.fairfaxAt);
        const ProgramFonts fonts = registerProgramFonts(QString::fromStdString(base.string()));
        EXPECT_EQ(fonts.fairfaxFamily.toStdString(), c.family);
        EXPECT_EQ(fonts.registered.size(), c.registered)
            << fonts.registered.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(textDisplayFamily(),
                  *c.family ? QString::fromLatin1(c.family) : QStringLiteral("Consolas"));
        // The font database keeps substitute names in lower case.
        EXPECT_EQ(QFont::substitute(QStringLiteral("TAMB - Developer Font")).toStdString(),
                  "tamb unreleased");
    }
}
