/*
 * Turns the objects of a stored form into the entries of a Layout. readFormLayout has
 * BinaryFormReader flatten the object tree, takes size and background from the canvas, then hands
 * the objects one by one to readComponent, which picks a conversion by class name and appends to
 * the matching list. The typed getters stand in between: a property that is missing or of the
 * wrong kind becomes a fallback or an empty value, so it does not stop a conversion. Components
 * lacking a picture, caption or lamp number they depend on are dropped.
 */
#include "layout/formlayout.h"

#include "layout/layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace tamb {

namespace {

struct NamedColour {
    std::string_view name;
    std::uint32_t rgb;
};

// formColour matches these names exactly, case included. The array length has to equal the number
// of entries: a smaller one does not compile, and a larger one adds black entries with empty
// names, which an identifier with empty text would match.
constexpr std::array<NamedColour, 25> kColourNames = {{
    {"clBlack", 0x000000},        {"clMaroon", 0x800000},    {"clGreen", 0x008000},
    {"clOlive", 0x808000},        {"clNavy", 0x000080},      {"clPurple", 0x800080},
    {"clTeal", 0x008080},         {"clGray", 0x808080},      {"clSilver", 0xC0C0C0},
    {"clRed", 0xFF0000},          {"clLime", 0x00FF00},      {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},         {"clFuchsia", 0xFF00FF},   {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},        {"clBtnFace", 0xC0C0C0},   {"clBtnText", 0x000000},
    {"clBtnHighlight", 0xFFFFFF}, {"clBtnShadow", 0x808080}, {"clWindowText", 0x000000},
    {"clWindow", 0xFFFFFF},       {"cl3DLight", 0xE0E0E0},   {"clCream", 0xFFFBF0},
    {"clMoneyGreen", 0xC0DCC0},
}};

// The C library's atoi without its overflow: optional blanks and sign, then leading digits.
std::int64_t leadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t n = 0;
    // Clamping after each digit keeps n at or below 2147483647, so the next n * 10 + 9 fits 64
    // bits however long the digit run is. "12a" gives 12, and "99999999999" gives 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min<std::int64_t>(n * 10 + (text[i] - '0'), std::numeric_limits<std::int32_t>::max());
    return negative ? -n : n;
}

// The lamp number of a lamp component: -1 (skip) for an empty "Hint" or a negative number.
std::int32_t hintNumber(const FormProps& p)
{
    const std::string hint = formText(p, "Hint");
    if (hint.empty())
        return -1;
    // Text without leading digits counts as 0, so a hint of "abc" means lamp 0 and is kept, while
    // "-3" is skipped. The cast cannot overflow because leadingNumber stops at the 32-bit maximum.
    const std::int64_t n = leadingNumber(hint);
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

// Builds a complete lamp from the properties TLamp and TLamp2 share. The constants for off colour,
// outline and rounding are final for a TLamp; readLamp2 overwrites them, and takes the shape again
// from the "gst" table.
LayoutLamp shapeLamp(const FormProps& p, std::int32_t number, std::int32_t x, std::int32_t y)
{
    LayoutLamp l;
    l.number = number;
    l.x = x;
    l.y = y;
    l.width = formInt(p, "Width", 20);
    l.height = formInt(p, "Height", 20);
    l.shape = formShape(p, "Shape", true);
    l.onColour = formColour(p, "Colour1", 0xFFFF00);
    l.offColour = 0xC0C0C0;
    l.outlineColour = 0;
    l.outlineWidth = 1;
    l.roundPercent = 25;
    l.fontHeight = formFontHeight(p, 13);
    l.fontBold = formFontBold(p) != 0;
    l.fontColour = formColour(p, "Font.Color", 0);
    l.caption = formText(p, "Caption");
    l.overBackground = false;
    l.detailIndex = -1;
    return l;
}

void readCanvas(const std::vector<FormObject>& objects, Layout& L)
{
    // Only the first canvas in stream order counts. Without one the layout keeps the size and
    // background it came with.
    const auto canvas = std::find_if(objects.begin(), objects.end(),
                                     [](const FormObject& o) { return o.className == "TCanvasPanel"; });
    if (canvas == objects.end())
        return;
    const FormProps& p = canvas->props;
    const std::int32_t w = formInt(p, "Width", 0), h = formInt(p, "Height", 0);
    // A missing, zero or negative side gets its default, each side judged on its own.
    L.width = w >= 1 ? w : 800;
    L.height = h >= 1 ? h : 600;
    L.backgroundPicture = formPicture(p, "Background.Data");
    L.hasBackgroundPicture = !L.backgroundPicture.empty();
    if (!L.hasBackgroundPicture)
        L.fillColour = formColour(p, "Color", 0xC0C0C0);
}

void readLamp2(const FormProps& p, std::int32_t x, std::int32_t y, Layout& L)
{
    const std::int32_t number = hintNumber(p);
    // A lamp without a usable number yields nothing at all, not even the button added at the end.
    if (number < 0)
        return;
    const FormValue* surface = formProperty(p, "SurfaceType");
    Bytes on = formPicture(p, "OnImage1.Data");
    // An image lamp needs both this surface type and an on picture; if either is missing, it
    // becomes a shape lamp instead. The off picture may be empty.
    if (surface && surface->kind == FormValue::Identifier && surface->text == "stBrushImage" && !on.empty()) {
        LayoutLampImage li;
        li.number = number;
        li.x = x;
        li.y = y;
        li.width = formInt(p, "Width", 0);
        li.height = formInt(p, "Height", 0);
        li.onPicture = std::move(on);
        li.offPicture = formPicture(p, "OffImage.Data");
        li.detailIndex = -1;
        li.setting1 = -1;
        li.setting2 = 0;
        li.setting3 = 1;
        L.lampImages.push_back(std::move(li));
    } else {
        LayoutLamp l = shapeLamp(p, number, x, y);
        l.shape = formShape(p, "Shape", false);
        l.offColour = formColour(p, "BackColor", 0xC0C0C0);
        l.outlineColour = formColour(p, "OutlineColor", 0);
        l.outlineWidth = formInt(p, "OutlineWidth", 1);
        l.roundPercent = formInt(p, "RoundPerc", 25);
        L.lamps.push_back(std::move(l));
    }
    const std::int32_t button = formInt(p, "Button", 0);
    if (button > 0) {
        LayoutButton b;
        b.switchNumber = button;
        // The key sits in bits 20 to 27 of Tag: 0x04100000 gives 0x41, which is 65.
        b.key = static_cast<std::int32_t>((static_cast<std::uint32_t>(formInt(p, "Tag", 0)) >> 20) & 0xFF);
        b.lamp = -1;
        b.x = x;
        b.y = y;
        b.width = formInt(p, "Width", 20);
        b.height = formInt(p, "Height", 20);
        b.fromLamp = true;
        L.buttons.push_back(std::move(b));
    }
}

void readReel(const FormObject& o, std::int32_t x, std::int32_t y, Layout& L)
{
    const FormProps& p = o.props;
    LayoutReel r;
    r.number = formInt(p, "Number", 0);
    if (o.className == "TReel") {
        const std::int32_t stops = formInt(p, "Stops", 16);
        // Other counts fall back to 16, which also bounds the loop. The longest name, reel24.Data,
        // fits the buffer with its terminator.
        const int n = stops == 12 || stops == 16 || stops == 24 ? stops : 16;
        for (int j = 1; j <= n; ++j) {
            char name[16];
            std::snprintf(name, sizeof name, "reel%d.Data", j);
            Bytes pic = formPicture(p, name);
            // Absent pictures are left out and later ones move up: without reel3, reel4 lands at
            // index 2. The stop count is then the number of pictures found, not the Stops
            // property.
            if (!pic.empty())
                r.stopPictures.push_back(std::move(pic));
        }
        if (r.stopPictures.empty())
            return;
        r.stops = static_cast<std::int32_t>(r.stopPictures.size());
    } else {
        r.bandPicture = formPicture(p, "Band.Data");
        if (r.bandPicture.empty())
            return;
        const std::int32_t stops = formInt(p, "Stops", 16);
        r.stops = stops >= 1 ? stops : 16;
    }
    r.x = x;
    r.y = y;
    r.width = formInt(p, "Width", 70);
    r.height = formInt(p, "Height", 132);
    r.darkness = formInt(p, "Darkness", 50);
    r.lamp1 = formInt(p, "Lamp1", -1);
    r.lamp2 = formInt(p, "Lamp2", -1);
    r.lamp3 = formInt(p, "Lamp3", -1);
    // A TReel says itself whether its lamps show; for the band classes one lamp number of 0 or
    // more is enough.
    r.lampsShown =
        o.className == "TReel" ? formBool(p, "ReelLamps") : (r.lamp1 >= 0 || r.lamp2 >= 0 || r.lamp3 >= 0);
    const FormValue* total = formProperty(p, "TotalSteps");
    // TotalSteps wins whenever it is an integer, even 0; otherwise Steps is used, then 96.
    r.steps = total && total->kind == FormValue::Integer ? total->integer : formInt(p, "Steps", 96);
    r.offset = formInt(p, "Offset", 0);
    r.inverted = formBool(p, "Inverted");
    r.flag = formInt(p, "Flag", 0);
    r.reversed = formBool(p, "Reversed");
    L.reels.push_back(std::move(r));
}

// Unpacks a button whose numbers share the bits of Tag. A Tag of 0x10020305 gives switch 3 from
// bits 8 to 14, key 0 from bits 20 to 27, and no coin, since bit 31 is clear. Bit 17 says that
// there is a lamp, and bit 28 adds 256 to the low byte 5, so the lamp is 261.
void readColourButton(const FormProps& p, std::int32_t x, std::int32_t y, Layout& L)
{
    const auto t = static_cast<std::uint32_t>(formInt(p, "Tag", 0));
    LayoutButton b;
    b.switchNumber = static_cast<std::int32_t>((t >> 8) & 0x7F);
    b.key = static_cast<std::int32_t>((t >> 20) & 0xFF);
    b.coin = (t >> 31) != 0;
    b.lamp = (t & (1u << 17)) ? static_cast<std::int32_t>((t & 0xFF) + ((t & (1u << 28)) ? 256 : 0)) : -1;
    b.onColour = formColour(p, "OnColor", 0xFFFF00);
    b.x = x;
    b.y = y;
    b.width = formInt(p, "Width", 50);
    b.height = formInt(p, "Height", 25);
    b.onPicture = formPicture(p, "OnBitmap.Data");
    b.offPicture = formPicture(p, "OffBitmap.Data");
    b.noPicture = b.onPicture.empty();
    b.fontHeight = formFontHeight(p, 11);
    b.fontBold = formFontBold(p) != 0;
    b.fontColour = formColour(p, "Font.Color", 0);
    b.caption = formText(p, "Caption");
    b.coinType = -1;
    b.inhibit = -1;
    b.fromLamp = false;
    L.buttons.push_back(std::move(b));
}

// Objects of classes not listed here, the canvas among them, are ignored. Left and Top are used as
// stored, with no parent offset added; the flat list does not tell which object held which.
void readComponent(const FormObject& o, Layout& L)
{
    const FormProps& p = o.props;
    const std::string& c = o.className;
    const std::int32_t x = formInt(p, "Left", 0), y = formInt(p, "Top", 0);
    if (c == "TImage") {
        Bytes pic = formPicture(p, "Picture.Data");
        if (pic.empty())
            return;
        LayoutBitmap b;
        b.x = x;
        b.y = y;
        b.width = formInt(p, "Width", 0);
        b.height = formInt(p, "Height", 0);
        b.picture = std::move(pic);
        L.bitmaps.push_back(std::move(b));
    } else if (c == "TLabel") {
        std::string caption = formText(p, "Caption");
        if (caption.empty())
            return;
        LayoutLabel l;
        l.x = x;
        l.y = y;
        l.width = formInt(p, "Width", 0);
        l.height = formInt(p, "Height", 0);
        const FormValue* a = formProperty(p, "Alignment");
        const bool ident = a && a->kind == FormValue::Identifier;
        l.alignment = ident && a->text == "taLeftJustify" ? 0 : ident && a->text == "taRightJustify" ? 1 : 2;
        l.fontHeight = formFontHeight(p, 13);
        l.fontBold = formFontBold(p) != 0;
        l.fontColour = formColour(p, "Font.Color", 0);
        l.caption = std::move(caption);
        L.labels.push_back(std::move(l));
    } else if (c == "TAlpha") {
        // The layout has room for one alpha display, so a later TAlpha overwrites an earlier one.
        L.hasAlpha = true;
        L.alphaX = x;
        L.alphaY = y;
        L.alphaWidth = formInt(p, "Width", 0);
        L.alphaHeight = formInt(p, "Height", 0);
        L.alphaReversed = formBool(p, "Reversed");
    } else if (c == "TLamp") {
        const std::int32_t number = hintNumber(p);
        if (number >= 0)
            L.lamps.push_back(shapeLamp(p, number, x, y));
    } else if (c == "TLamp2") {
        readLamp2(p, x, y, L);
    } else if (c == "TReel" || c == "TFancyReel" || c == "TBandReel") {
        readReel(o, x, y, L);
    } else if (c == "TzcShapeBitColBtn" || c == "TzNWColorBtn") {
        readColourButton(p, x, y, L);
    } else if (c == "TSevenSegment") {
        LayoutSevenSeg s;
        s.number = formInt(p, "Tag", 0);
        s.x = x;
        s.y = y;
        s.width = formInt(p, "Width", 0);
        s.height = formInt(p, "Height", 0);
        s.valid = false;
        L.sevenSegs.push_back(std::move(s));
    }
}

} // namespace

const FormValue* formProperty(const FormProps& props, std::string_view name)
{
    const FormValue* v = findFormProp(props, name);
    // Values the stream reader merely skips, such as floating-point numbers, have kind None and so
    // lead to the caller's fallback.
    return v && v->kind != FormValue::None ? v : nullptr;
}

std::int32_t formInt(const FormProps& props, std::string_view name, std::int32_t fallback)
{
    const FormValue* v = formProperty(props, name);
    // Other kinds are not converted: the text "20" gives the fallback.
    return v && v->kind == FormValue::Integer ? v->integer : fallback;
}

bool formBool(const FormProps& props, std::string_view name)
{
    const FormValue* v = formProperty(props, name);
    return v && v->kind == FormValue::Boolean && v->boolean;
}

std::uint32_t formColour(const FormProps& props, std::string_view name, std::uint32_t fallback)
{
    const FormValue* v = formProperty(props, name);
    if (!v)
        return fallback;
    if (v->kind == FormValue::Identifier) {
        for (const NamedColour& c : kColourNames)
            if (c.name == v->text)
                return c.rgb;
        return fallback;
    }
    if (v->kind == FormValue::Integer) {
        const auto u = static_cast<std::uint32_t>(v->integer);
        // Swaps red and blue and drops the top byte: 0x00FF8000 becomes 0x0080FF.
        return ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
    }
    return fallback;
}

std::string formText(const FormProps& props, std::string_view name)
{
    const FormValue* v = formProperty(props, name);
    return v && (v->kind == FormValue::String || v->kind == FormValue::Identifier) ? v->text : std::string{};
}

Bytes formPicture(const FormProps& props, std::string_view name)
{
    const FormValue* v = formProperty(props, name);
    if (!v || v->kind != FormValue::Binary)
        return {};
    const Bytes& b = v->bytes;
    // Whatever stands before the signature is cut off: 04 00 00 00 42 4D gives 42 4D. The test
    // adds to i because size() - 1 would wrap around for an empty value.
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 'B' && b[i + 1] == 'M')
            return Bytes(b.begin() + static_cast<std::ptrdiff_t>(i), b.end());
    return {};
}

std::int32_t formFontHeight(const FormProps& props, std::int32_t fallback)
{
    const FormValue* v = formProperty(props, "Font.Height");
    if (!v || v->kind != FormValue::Integer)
        return fallback;
    // With a fallback of 13, a stored 0 gives -13, while stored 13 and -13 both give 13, so the
    // sign marks the zero case.
    if (v->integer == 0)
        return -fallback;
    // The most negative height has no positive twin; it is a size no font has anyway.
    if (v->integer == std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::max();
    return v->integer < 0 ? -v->integer : v->integer;
}

int formFontBold(const FormProps& props)
{
    const FormValue* v = formProperty(props, "Font.Style");
    if (!v || v->kind != FormValue::StringList)
        return 0;
    return std::find(v->list.begin(), v->list.end(), "fsBold") != v->list.end() ? 1 : 0;
}

std::int64_t hintLeadingNumber(const std::string& text)
{
    return leadingNumber(text);
}

bool readFormLayout(const std::uint8_t* data, std::size_t size, std::size_t offset, Layout& L)
{
    std::vector<FormObject> objects;
    // An offset at or past the end leaves no objects, so the result is false and the layout stays
    // untouched. A stream cut short still gives true, with the objects read so far.
    BinaryFormReader reader(data, size, offset);
    reader.read(objects);
    if (objects.empty())
        return false;
    readCanvas(objects, L);
    // Entries are appended in stream order and the lists are not cleared first, so a layout that
    // already has entries keeps them.
    for (const FormObject& o : objects)
        readComponent(o, L);
    return true;
}

} // namespace tamb
