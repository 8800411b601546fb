// The reel band editor driven by a UI test script in the real program: a layout file made here
// with a reel of a 1 x 1 white band and one without a picture, the designer's command in design
// mode, and the editor's answers and state dump on the error stream.
#include "app/tests/programrun.h"
#include "base/testsupport/tempdir.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "layout/rectags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

using namespace programrun;

namespace {

tamb::LayoutRecord scriptReel(int number, int count, const tamb::Bytes& picture)
{
    tamb::RecTags t = tamb::RecTags::make(3, 20 + 60 * number, 20, 40, 120, number);
    tamb::setTagInt(t.typeTags, 4, count);
    if (!picture.empty())
        tamb::setTag(t.typeTags, 14, picture);
    return *tamb::encodeRecord(t);
}

// A 32-bit top-down BMP of one white pixel.
tamb::Bytes whitePixelBmp()
{
    tamb::Bytes b(58, 0);
    auto put = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 58);
    put(10, 54);
    put(14, 40);
    put(18, 1);
    put(22, 0xFFFFFFFFu);
    b[26] = 1;
    b[28] = 32;
    put(34, 4);
    put(54, 0xFFFFFFFFu);
    return b;
}

std::string scriptHex8(std::uint32_t v)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::string lineWith(const std::string& out, const std::string& start)
{
    const std::size_t at = out.find(start);
    if (at == std::string::npos)
        return {};
    return out.substr(at, out.find('\n', at) - at);
}

} // namespace

TEST(ReelEditorScript, ReelStepsPrintTheEditorsDump)
{
    testsupport::TempDir dir;
    tamb::Layout l;
    l.makeBlank(400, 300, 0x101010);
    const tamb::Bytes white = whitePixelBmp();
    l.records.push_back(scriptReel(1, 16, {}));
    l.records.push_back(scriptReel(0, 1, white));
    l.rebuild();
    const std::string layout = dir.file("reels.kpw");
    const std::string tmpl = dir.file("template.tmpl");
    ASSERT_TRUE(tamb::writeContainerTemplate(tmpl, false, 7));
    ASSERT_TRUE(tamb::exportContainer(l.encode(), tmpl, layout));

    const std::string script = "0.3:reel:dump;0.6:act:EditMenu;0.9:act:ReelEditor1;1.3:reel:dump;"
                               "1.5:reel:popup:1:Clear1;1.7:reel:mode:0:3;1.9:reel:zap";
    const ProgramRun r = runWithEnvironment("TAMB_ZID_FEATURES=1 TAMB_UITEST=" + quoted(script),
                                            {"--seconds", "3", layout}, dir.file("userdata"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[UITEST] reel no editor"), std::string::npos) << "before the command: " << r.out;

    const std::string dump = lineWith(r.out, "[UITEST] reel col0 ");
    ASSERT_FALSE(dump.empty()) << r.out;
    std::uint32_t sum = 0;
    for (std::uint8_t b : white)
        sum = sum * 31u + b;
    const std::regex expected(
        "\\[UITEST\\] reel col0 reel=0 cls=3 S=1 mode=0 cell=1x1 hz=0 C=1x1 sum=ffffffff"
        " \\| col1 reel=1 cls=3 S=16 mode=0 cell=80x56 hz=0 C=80x896 sum=[0-9a-f]{8}"
        " \\| big=0x0 over=0x0 apply=0 undo=0 scratchSlots=0 rows=16 ge=0"
        " \\| rec serial=[1-9][0-9]* cls=3 num=1 band=-1 bytes sum=00000000"
        " \\| rec serial=[1-9][0-9]* cls=3 num=0 band=58 bytes sum=" +
        scriptHex8(sum));
    EXPECT_TRUE(std::regex_match(dump, expected)) << dump;

    // Clearing the second strip gives it a white band of 16 symbols and marks the edit; mode 3 is 0.
    const std::string cleared = lineWith(r.out, "[UITEST] reel Clear1 done || ");
    EXPECT_NE(cleared.find("apply=1 undo=1"), std::string::npos) << r.out;
    EXPECT_NE(lineWith(r.out, "[UITEST] reel mode set || col0 reel=0 cls=3 S=1 mode=0 "), "") << r.out;
    EXPECT_NE(r.out.find("[UITEST] reel unknown op"), std::string::npos) << r.out;
}
