// Writes the demo machine's layout at build time from its readable source (mpu4demo_layout.txt):
// reels whose bands are drawn here from the program's strips, lamps, the alpha display, the start
// button and the coin slot, in the older program's layout container, so that the game loader fits
// the reels from it just as it does for any other MPU4 game and the cabinet shows it.
#include "demo/mpu4demo.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "layout/rectags.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Component types and the tags written here.
constexpr int kReelType = 3, kLampType = 4, kButtonType = 5, kAlphaType = 25;
constexpr int kReelOptoTag = 1, kReelStopsTag = 4, kReelStepsTag = 5, kReelBandTag = 14;
constexpr int kReelOffsetTag = 3, kReelBorderTag = 10, kReelWindowTag = 17;
constexpr int kLampOnTag = 4, kLampOffTag = 6, kLampShapeTag = 10, kLampFirstNumberTag = 29,
              kLampAssignedTag = 28;
constexpr int kButtonKeyFlagTag = 21, kButtonKeyTag = 22, kButtonSwitchTag = 24, kButtonCoinTag = 25;
constexpr int kButtonColourTag = 2, kButtonUnlitColourTag = 3, kButtonFontTag = 39, kCaptionTag = 40,
              kAlphaOnTag = 1, kAlphaColumnsTag = 4, kAlphaInOrderTag = 5;
constexpr int kSymbolHeight = 40;
// The drum rows the reel window shows: three symbols of the band, the win line on the middle one.
constexpr int kReelWindowRows = 113;
// The machine counts a reel's steps the other way round from the program, from 3 half steps
// before the program's stop 0: the program's stop k rests at step (3 - 6k) mod 96. The band holds
// stop k at symbol (16 - k) mod 16 and is drawn 93 steps on, so the win line shows stop k there.
constexpr int kReelStepOffset = 93;
// The drum's border in pixels: type tag 10 of a component record (older classic layouts kept a
// step offset there).
constexpr int kReelBorder = 1;

struct Generator {
    tamb::Layout layout;
    int line = 0;
    std::string error;

    bool fail(const std::string& why)
    {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    bool add(const tamb::RecTags& tags)
    {
        std::string why;
        const auto record = tamb::encodeRecord(tags, &why);
        if (!record)
            return fail(why);
        layout.records.push_back(*record);
        return true;
    }
};

void setScalar(tamb::RecTags& t, int tag, std::int32_t value, bool base = false)
{
    tamb::TagList& list = base ? t.base : t.typeTags;
    if (tamb::scalarTagWidth(t.type, tag, base) == 1)
        tamb::setTagByte(list, tag, static_cast<std::uint8_t>(value));
    else
        tamb::setTagInt(list, tag, value);
}

// Layout texts are Windows-1252: the source is UTF-8, and an underscore stands for a space.
void setCaption(tamb::RecTags& t, const std::string& utf8)
{
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '_')
            latin1 += ' ';
        else if (c == 0xC2 && i + 1 < utf8.size())
            latin1 += utf8[++i];
        else
            latin1 += static_cast<char>(c);
    }
    tamb::Bytes value;
    tamb::appendLe32(value, static_cast<std::uint32_t>(latin1.size()));
    value.insert(value.end(), latin1.begin(), latin1.end());
    tamb::setTag(t.base, kCaptionTag, value);
}

// The caption font of a button drawn by its renderer (base tag 39): face, height (negative: in
// pixels), character set, colour and style bytes.
void setButtonFont(tamb::RecTags& t)
{
    static constexpr char kFace[] = "Arial";
    tamb::Bytes value;
    tamb::appendLe32(value, sizeof kFace - 1);
    value.insert(value.end(), kFace, kFace + sizeof kFace - 1);
    tamb::appendLe32(value, static_cast<std::uint32_t>(-13));
    value.push_back(1);         // character set
    tamb::appendLe32(value, 0); // black
    value.push_back(1);         // bold
    tamb::setTag(t.base, kButtonFontTag, value);
}

// A picture of whole pixels 0xAARRGGBB, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;

    Picture(int w, int h, std::uint32_t fill) : width(w), height(h), px(static_cast<std::size_t>(w * h), fill)
    {
    }
    void set(int x, int y, std::uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            px[static_cast<std::size_t>(y * width + x)] = c;
    }
    void fillRect(int x, int y, int w, int h, std::uint32_t c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                set(i, j, c);
    }
    void fillEllipse(double cx, double cy, double rx, double ry, std::uint32_t c)
    {
        for (int j = static_cast<int>(cy - ry); j <= static_cast<int>(cy + ry); ++j)
            for (int i = static_cast<int>(cx - rx); i <= static_cast<int>(cx + rx); ++i) {
                const double dx = (i + 0.5 - cx) / rx, dy = (j + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    set(i, j, c);
            }
    }
    // The stored form of a 32-bit BMP file: bottom row first, BGRA.
    tamb::Bytes bmp() const
    {
        tamb::Bytes out;
        const std::uint32_t data = static_cast<std::uint32_t>(width * height * 4);
        out.push_back('B');
        out.push_back('M');
        tamb::appendLe32(out, 54 + data);
        tamb::appendLe32(out, 0);
        tamb::appendLe32(out, 54);
        tamb::appendLe32(out, 40);
        tamb::appendLe32(out, static_cast<std::uint32_t>(width));
        tamb::appendLe32(out, static_cast<std::uint32_t>(height));
        out.push_back(1), out.push_back(0), out.push_back(32), out.push_back(0);
        for (int i = 0; i < 6; ++i)
            tamb::appendLe32(out, 0);
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x)
                tamb::appendLe32(out, px[static_cast<std::size_t>(y * width + x)]);
        return out;
    }
};

// One symbol in its cell: a shape of its own colour, so that a player (and a test) tells the
// symbols apart without text.
bool drawSymbol(Picture& band, int top, const std::string& name)
{
    const int w = band.width, h = kSymbolHeight;
    const double cx = w / 2.0, cy = top + h / 2.0;
    band.fillRect(0, top, w, h, 0xFFF4EEDC);
    band.fillRect(0, top, w, 1, 0xFFB0A890);
    if (name == "CHERRY") {
        band.fillEllipse(cx - 12, cy + 4, 10, 10, 0xFFC8102E);
        band.fillEllipse(cx + 12, cy + 6, 10, 10, 0xFFC8102E);
        band.fillRect(static_cast<int>(cx) - 1, top + 4, 3, 14, 0xFF207020);
    } else if (name == "LEMON") {
        band.fillEllipse(cx, cy, 26, 14, 0xFFF0D820);
    } else if (name == "ORANGE") {
        band.fillEllipse(cx, cy, 16, 16, 0xFFF08010);
    } else if (name == "PLUM") {
        band.fillEllipse(cx, cy, 14, 16, 0xFF702080);
    } else if (name == "BELL") {
        for (int j = 0; j < 26; ++j)
            band.fillRect(static_cast<int>(cx) - 6 - j / 2, top + 6 + j, 12 + j, 1, 0xFFD0A020);
        band.fillEllipse(cx, top + 34, 4, 3, 0xFF806010);
    } else if (name == "MELON") {
        band.fillEllipse(cx, cy, 28, 15, 0xFF30A040);
        for (int k = -2; k <= 2; ++k)
            band.fillRect(static_cast<int>(cx) + 9 * k, top + 8, 2, 24, 0xFF105020);
    } else if (name == "BAR") {
        band.fillRect(static_cast<int>(cx) - 34, top + 8, 68, 24, 0xFF101010);
        band.fillRect(static_cast<int>(cx) - 30, top + 17, 60, 6, 0xFFF0F0F0);
    } else if (name == "SEVEN") {
        band.fillRect(static_cast<int>(cx) - 14, top + 6, 28, 7, 0xFFD01010);
        for (int j = 0; j < 24; ++j)
            band.fillRect(static_cast<int>(cx) + 8 - j / 2, top + 13 + j, 7, 1, 0xFFD01010);
    } else {
        return false;
    }
    return true;
}

std::uint32_t hexColour(const std::string& text, bool& ok)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    ok = ok && text.size() == 6 && end && *end == '\0';
    return static_cast<std::uint32_t>(v);
}

// Colours in the layout's records are stored as VCL colours: 0x00BBGGRR.
std::int32_t vclColour(std::uint32_t rgb)
{
    return static_cast<std::int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

bool readInts(std::istringstream& in, int* out, int n)
{
    for (int i = 0; i < n; ++i)
        if (!(in >> out[i]))
            return false;
    return true;
}

std::string rest(std::istringstream& in)
{
    std::string s;
    std::getline(in, s);
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

bool parseLine(Generator& g, const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    if (!(in >> word) || word[0] == '#')
        return true;
    int v[8] = {};
    bool ok = true;
    if (word == "size") {
        std::string colour;
        if (!readInts(in, v, 2) || !(in >> colour) || v[0] < 1 || v[1] < 1)
            return g.fail("size needs a width, a height and a colour");
        const std::uint32_t c = hexColour(colour, ok);
        if (!ok)
            return g.fail("bad colour " + colour);
        g.layout.makeBlank(v[0], v[1], c);
        return true;
    }
    if (word == "reel") {
        if (!readInts(in, v, 5) || v[0] < 0 || v[0] >= mpu4demo::kReels || v[3] < 8 || v[4] < 8)
            return g.fail("reel needs a number, x, y, width and height");
        std::vector<std::string> symbols;
        for (std::string s; in >> s;)
            symbols.push_back(s);
        if (static_cast<int>(symbols.size()) != mpu4demo::kReelStops)
            return g.fail("a reel band has " + std::to_string(mpu4demo::kReelStops) + " symbols");
        Picture band(v[3], kSymbolHeight * mpu4demo::kReelStops, 0xFFFFFFFF);
        const int stops = mpu4demo::kReelStops;
        for (int k = 0; k < stops; ++k)
            if (!drawSymbol(band, (stops - k) % stops * kSymbolHeight, symbols[static_cast<std::size_t>(k)]))
                return g.fail("unknown symbol " + symbols[static_cast<std::size_t>(k)]);
        tamb::RecTags reel = tamb::RecTags::make(kReelType, v[1], v[2], v[3], v[4], v[0]);
        setScalar(reel, kReelOptoTag, 0);
        setScalar(reel, kReelStopsTag, mpu4demo::kReelStops);
        setScalar(reel, kReelStepsTag, mpu4demo::kReelSteps);
        setScalar(reel, kReelOffsetTag, kReelStepOffset);
        setScalar(reel, kReelBorderTag, kReelBorder);
        setScalar(reel, kReelWindowTag, kReelWindowRows);
        tamb::setTag(reel.typeTags, kReelBandTag, band.bmp());
        return g.add(reel);
    }
    if (word == "lamp") {
        std::string on, off;
        if (!readInts(in, v, 5) || !(in >> on >> off))
            return g.fail("lamp needs a number, x, y, width, height and two colours");
        const std::uint32_t onRgb = hexColour(on, ok), offRgb = hexColour(off, ok);
        if (!ok)
            return g.fail("bad lamp colour");
        tamb::RecTags lamp = tamb::RecTags::make(kLampType, v[1], v[2], v[3], v[4], v[0]);
        setScalar(lamp, kLampFirstNumberTag, v[0], true);
        setScalar(lamp, kLampAssignedTag, 1, true);
        setScalar(lamp, kLampOnTag, vclColour(onRgb));
        setScalar(lamp, kLampOffTag, vclColour(offRgb));
        setScalar(lamp, kLampShapeTag, 2);
        const std::string caption = rest(in);
        if (!caption.empty() && caption != "_")
            setCaption(lamp, caption);
        return g.add(lamp);
    }
    if (word == "alpha") {
        if (!readInts(in, v, 4) || v[2] < 16 || v[3] < 4)
            return g.fail("alpha needs x, y, width and height");
        // A sixteen-segment display whose character 0 is the leftmost.
        tamb::RecTags alpha = tamb::RecTags::make(kAlphaType, v[0], v[1], v[2], v[3], 0);
        setScalar(alpha, kAlphaColumnsTag, 16);
        setScalar(alpha, kAlphaInOrderTag, 1);
        setScalar(alpha, kAlphaOnTag, vclColour(0x60FFD0));
        return g.add(alpha);
    }
    if (word == "button" || word == "coin") {
        const bool coin = word == "coin";
        std::string colour;
        if (!readInts(in, v, coin ? 6 : 7) || !(in >> colour))
            return g.fail(word + " needs a switch, x, y, width, height, key" + (coin ? "" : ", lamp") +
                          " and colour");
        const std::uint32_t rgb = hexColour(colour, ok);
        if (!ok || v[0] < 0 || v[0] >= 128)
            return g.fail("bad switch or colour");
        tamb::RecTags b = tamb::RecTags::make(kButtonType, v[1], v[2], v[3], v[4], v[0]);
        setScalar(b, kButtonSwitchTag, v[0], true);
        if (v[5] > 0) {
            setScalar(b, kButtonKeyFlagTag, 1, true);
            setScalar(b, kButtonKeyTag, v[5], true);
        }
        if (!coin && v[6] >= 0)
            setScalar(b, kLampFirstNumberTag, v[6], true);
        setScalar(b, kButtonColourTag, vclColour(rgb));
        // Unlit, a button shows its colour at a little over half strength.
        const std::uint32_t dim =
            ((rgb >> 16 & 0xFF) * 5 / 8) << 16 | ((rgb >> 8 & 0xFF) * 5 / 8) << 8 | (rgb & 0xFF) * 5 / 8;
        setScalar(b, kButtonUnlitColourTag, vclColour(dim));
        (void)kButtonCoinTag; // the coin slot's buttons pulse the opto switches themselves
        setCaption(b, rest(in));
        setButtonFont(b);
        return g.add(b);
    }
    return g.fail("unknown component " + word);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mpu4demo_layout source.txt output.kpw\n");
        return 2;
    }
    const std::string source = argv[1], out = argv[2];
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "mpu4demo_layout: %s cannot be read\n", source.c_str());
        return 1;
    }
    Generator g;
    g.layout.makeBlank(640, 480, 0x102030);
    for (std::string text; std::getline(in, text);) {
        ++g.line;
        if (!parseLine(g, text)) {
            std::fprintf(stderr, "%s:%s\n", source.c_str(), g.error.c_str());
            return 1;
        }
    }
    g.layout.rebuild();
    if (g.layout.reels.size() != static_cast<std::size_t>(mpu4demo::kReels)) {
        std::fprintf(stderr, "%s: the demo has %d reels\n", source.c_str(), mpu4demo::kReels);
        return 1;
    }
    // The container takes its header from a template; an empty plain one serves.
    const std::string templatePath = out + ".template";
    std::string error;
    const bool ok = tamb::writeContainerTemplate(templatePath, false) &&
                    tamb::exportContainer(g.layout.encode(), templatePath, out, &error);
    std::remove(templatePath.c_str());
    if (!ok) {
        std::fprintf(stderr, "mpu4demo_layout: %s cannot be written: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
