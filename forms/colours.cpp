/*
 * Turns the colour, font and picture values of a form's text into Qt objects. A colour name is
 * looked up in the running application's palette, then in a fixed table; other text is read as a
 * number, and the caller's fallback covers the rest. A font is built from the node's own
 * properties or taken whole from the parent font. A glyph goes from a short key in the property
 * text to an embedded resource, then through cropping and colour keying to a pixmap.
 */
#include "forms/colours.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <array>
#include <string_view>

namespace dfm {

namespace {

struct NamedColour {
    std::string_view name;
    QRgb rgb;
};

// Values are 0xRRGGBB, the reverse byte order of the numbers parseColour reads: clRed is 0xFF0000
// here, but 255 as a number.
constexpr std::array<NamedColour, 39> kNames{{
    {"clBlack", 0x000000},         {"clMaroon", 0x800000},       {"clGreen", 0x008000},
    {"clOlive", 0x808000},         {"clNavy", 0x000080},         {"clPurple", 0x800080},
    {"clTeal", 0x008080},          {"clGray", 0x808080},         {"clSilver", 0xC0C0C0},
    {"clRed", 0xFF0000},           {"clLime", 0x00FF00},         {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},          {"clFuchsia", 0xFF00FF},      {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},         {"clMoneyGreen", 0xC0DCC0},   {"clSkyBlue", 0xA6CAF0},
    {"clCream", 0xFFFBF0},         {"clMedGray", 0xA0A0A4},      {"clBtnFace", 0xF0F0F0},
    {"clWindow", 0xFFFFFF},        {"clWindowText", 0x000000},   {"clBtnText", 0x000000},
    {"clBtnShadow", 0xA0A0A0},     {"clBtnHighlight", 0xFFFFFF}, {"cl3DLight", 0xE3E3E3},
    {"cl3DDkShadow", 0x696969},    {"clHighlight", 0x0078D7},    {"clHighlightText", 0xFFFFFF},
    {"clGrayText", 0x6D6D6D},      {"clInfoBk", 0xFFFFE1},       {"clInfoText", 0x000000},
    {"clMenu", 0xF0F0F0},          {"clMenuText", 0x000000},     {"clMenuHighlight", 0x3399FF},
    {"clActiveCaption", 0x99B4D1}, {"clAppWorkSpace", 0xABABAB}, {"clScrollBar", 0xC8C8C8},
}};

struct SystemColour {
    std::string_view name;
    QPalette::ColorRole role;
};

constexpr std::array<SystemColour, 10> kSystem{{
    {"clBtnFace", QPalette::Button},
    {"clMenu", QPalette::Button},
    {"clWindow", QPalette::Base},
    {"clWindowText", QPalette::WindowText},
    {"clBtnText", QPalette::WindowText},
    {"clMenuText", QPalette::WindowText},
    {"clBtnShadow", QPalette::Dark},
    {"clBtnHighlight", QPalette::Light},
    {"clHighlight", QPalette::Highlight},
    {"clHighlightText", QPalette::HighlightedText},
}};

} // namespace

QColor parseColour(const std::string& value, const QColor& fallback)
{
    std::string v = trim(value);
    if (v.empty() || v == "clNone" || v == "clDefault")
        return fallback;
    // The palette needs an application object. Without one, the same names fall through to their
    // fixed rows in kNames.
    if (qGuiApp) {
        for (const auto& s : kSystem)
            if (s.name == v)
                return QGuiApplication::palette().color(s.role);
    }
    // fromRgb ignores the alpha byte, so these values with zero alpha still come out opaque.
    for (const auto& n : kNames)
        if (n.name == v)
            return QColor::fromRgb(n.rgb);
    bool ok = false;
    int number = parseInt(v, 0, &ok);
    if (!ok || number < 0)
        return fallback;
    // The lowest byte is red: 16711680 is 0xFF0000, which gives red 0, green 0 and blue 255. Bits
    // above the lowest 24 are dropped.
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF, 255);
}

QString mapFontFamily(const QString& family)
{
    if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Microsoft Sans Serif");
    return family;
}

QFont fontFromNode(const Node& node, const QFont& parentFont)
{
    const std::string* name = node.findProp("Font.Name");
    // ParentFont wins even when the node has a Font.Name.
    if (!name || node.boolProp("ParentFont", false))
        return parentFont;
    QFont font(mapFontFamily(propertyText(*name)));
    bool ok = false;
    const std::string* heightText = node.findProp("Font.Height");
    int h = heightText ? parseInt(*heightText, 0, &ok) : 0;
    // A missing or unreadable height gives 11 pixels. Otherwise -13 gives 13, 15 gives 12, and 1
    // is raised from 0 to 1; a readable 0 matches no branch and leaves the size as QFont set it.
    if (!ok)
        font.setPixelSize(11);
    else if (h < 0)
        font.setPixelSize(-h);
    else if (h > 0)
        // A positive height is the cell height, internal leading included.
        font.setPixelSize(std::max(1, (4 * h) / 5));
    QStringList style = node.setProp("Font.Style");
    font.setWeight(style.contains(QLatin1String("fsBold")) ? QFont::Bold : QFont::Normal);
    font.setItalic(style.contains(QLatin1String("fsItalic")));
    font.setUnderline(style.contains(QLatin1String("fsUnderline")));
    font.setStrikeOut(style.contains(QLatin1String("fsStrikeOut")));
    return font;
}

QPixmap glyphFromBlob(const std::string& value, int numGlyphs)
{
    std::size_t at = value.find("sha=");
    if (value.size() < 4 || at == std::string::npos)
        return {};
    // Up to twelve characters after the mark name the resource. The mark was found, so at + 4 is
    // at most the string's length and substr does not throw.
    std::string name = value.substr(at + 4, 12);
    QFile file(QStringLiteral(":/dfm/blobs/") + QString::fromUtf8(name.data(), qsizetype(name.size())) +
               QStringLiteral(".bin"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // The bitmap starts after four leading bytes, which mid(4) skips below.
    if (bytes.size() < 8)
        return {};
    QImage image;
    if (!image.loadFromData(bytes.mid(4), "BMP"))
        return {};
    // Glyphs lie side by side: a 32 pixel wide image holding two is cut to 16. A width below
    // numGlyphs divides to 0 and ends at the size check after the conversion.
    if (numGlyphs > 1)
        image = image.copy(0, 0, image.width() / numGlyphs, image.height());
    // The loop below writes scan lines as QRgb, which needs 32 bits for each pixel.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return {};
    // Read after the cut, so it is the first glyph's own corner. Pixels of this colour are cleared
    // wherever they lie, not just around the edge.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return QPixmap::fromImage(image);
}

} // namespace dfm
