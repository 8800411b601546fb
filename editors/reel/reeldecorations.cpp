// Drawing reel symbols in the Reel Editor: a box, a numbered badge and a word drawn into the
// preview, the fonts and fill colours they use, and numbered default bands for one or every reel.
// All drawing goes through the canvas of the renderers, which keeps the older program's geometry.
#include "editors/lookalike/vclctl.h"
#include "editors/reel/reeleditorimpl.h"
#include "forms/colours.h"
#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"
#include "render/dibcanvas.h"
#include "render/privatefonts.h"
#include "render/syscolours.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>

#include <cmath>

namespace toolreel {

namespace {

// The numbers of default bands: red, yellow, green and blue text (0x00BBGGRR).
constexpr std::int32_t kDefaultPalette[4] = {0x0000FF, 0x00FFFF, 0x008000, 0xFF0000};
constexpr int kDefaultCellWidth = 80, kDefaultCellHeight = 56;
// Centred, and vertically centred, which without a single line leaves the text at the top; tabs
// expanded.
constexpr unsigned kReelBadgeTextFormat = textfmt::Centre | textfmt::VCentre | 0x40u;

// The style of the numbers of default bands.
CanvasStyle defaultNumberStyle(int height, bool clear)
{
    CanvasStyle s;
    s.fontName = u"Lithograph";
    s.fontHeight = height;
    s.charset = 1;
    s.fontStyle = 0;
    s.brushColour = 0xFFFFFF;
    s.brushClear = clear;
    return s;
}

// One cell of a default band: filled, its number centred in the palette colour of its index.
void drawDefaultCell(devtool::Bmp32& cell, std::uint32_t fill, CanvasStyle style, int index)
{
    cell.fill(fill);
    style.fontColour = kDefaultPalette[index % 4];
    DibCanvas canvas(cell);
    copyStyleToCanvas(style, canvas);
    const std::u16string text = QString::number(index + 1).toStdU16String();
    const CanvasPoint size = canvas.textExtent(text);
    canvas.textOut((cell.width - size.x) / 2, (cell.height - size.y) / 2, text, true);
    canvas.takeBack();
}

// The badge and the word: outline and fill in the swatch's colour, text in the chosen font; the
// pen width stays as the last box left it.
void useSwatchStyle(CanvasStyle& style, QWidget* swatch, const FontSpec& font)
{
    const auto c = static_cast<std::int32_t>(vclctl::colourRef(swatch));
    style.penColour = c;
    style.brushColour = c;
    style.brushClear = false;
    style.setFont(font);
}

} // namespace

void copyStyleToCanvas(const CanvasStyle& style, DibCanvas& canvas)
{
    canvas.penColour = static_cast<std::uint32_t>(style.penColour) & 0xFFFFFFu;
    canvas.penWidth = style.penWidth;
    canvas.penStyle = penstyle::Solid;
    canvas.brushColour = static_cast<std::uint32_t>(style.brushColour) & 0xFFFFFFu;
    canvas.brushClear = style.brushClear;
    canvas.faceName = dfm::mapFontFamily(QString::fromStdU16String(style.fontName)).toStdU16String();
    canvas.fontHeight = style.fontHeight;
    canvas.charset = static_cast<std::uint8_t>(style.charset);
    canvas.bold = style.fontStyle & 1;
    canvas.italic = style.fontStyle & 2;
    canvas.underline = style.fontStyle & 4;
    canvas.strikeOut = style.fontStyle & 8;
    canvas.textColour = static_cast<std::uint32_t>(style.fontColour) & 0xFFFFFFu;
}

void CanvasStyle::setFont(const FontSpec& spec)
{
    fontName = spec.family.toStdU16String();
    fontHeight = spec.height;
    fontStyle = spec.style;
    charset = spec.charset;
    fontColour = static_cast<std::int32_t>(resolveSysColour(spec.colour));
}

QFont fontFromSpec(const FontSpec& spec)
{
    QFont f(dfm::mapFontFamily(spec.family));
    if (spec.height < 0)
        f.setPixelSize(-spec.height);
    else if (spec.height > 0)
        f.setPixelSize(std::max(1, 4 * spec.height / 5));
    f.setWeight((spec.style & 1) != 0 ? QFont::Bold : QFont::Normal);
    f.setItalic((spec.style & 2) != 0);
    f.setUnderline((spec.style & 4) != 0);
    f.setStrikeOut((spec.style & 8) != 0);
    return f;
}

void showFont(QWidget* panel, const FontSpec& spec)
{
    if (!panel)
        return;
    panel->setFont(fontFromSpec(spec));
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, devtool::vclToQColor(spec.colour));
    panel->setPalette(pal);
    panel->update();
}

QString ReelEditor::Impl::editText(const QString& name) const
{
    auto* edit = qobject_cast<QLineEdit*>(form ? form->find(name) : nullptr);
    return edit ? edit->text() : QString();
}

void ReelEditor::Impl::addBox()
{
    const int W = preview.width, H = preview.height;
    if (W <= 0 || H <= 0)
        return;
    const int t = devtool::parseIntDef(editText(QStringLiteral("Thickness")), 10);
    const int o = devtool::parseIntDef(editText(QStringLiteral("Offset")), 6);
    drawStyle.penColour = 0;
    drawStyle.penWidth = t;
    DibCanvas canvas(preview);
    copyStyleToCanvas(drawStyle, canvas);
    canvas.moveTo(o, o);
    canvas.lineTo(W - o - 1, o);
    canvas.lineTo(W - o - 1, H - o - 1);
    canvas.lineTo(o, H - o - 1);
    // One pixel past the start, so that the corner closes although a line leaves out its end.
    canvas.lineTo(o, o - 1);
    canvas.takeBack();
}

void ReelEditor::Impl::addNumber()
{
    if (preview.isEmpty())
        return;
    const int W = preview.width, H = preview.height;
    useSwatchStyle(drawStyle, control(QStringLiteral("SymFont")), symbolFont);
    DibCanvas canvas(preview);
    copyStyleToCanvas(drawStyle, canvas);
    const int d = canvas.textExtent(u"W").y + 10;
    canvas.ellipse(W - d - 5, H - d - 5, W - 5, H - 5);
    int l = W - d - 2, t = H - d - 1, r = W - 7, b = H - 6;
    canvas.drawText(editText(QStringLiteral("Symbol")).toStdU16String(), l, t, r, b, kReelBadgeTextFormat,
                    true);
    canvas.takeBack();
}

void ReelEditor::Impl::addText()
{
    if (preview.isEmpty())
        return;
    const int W = preview.width, H = preview.height;
    useSwatchStyle(drawStyle, control(QStringLiteral("TextFont")), textFont);
    DibCanvas canvas(preview);
    copyStyleToCanvas(drawStyle, canvas);
    const std::u16string word = editText(QStringLiteral("Word")).toStdU16String();
    const int d = canvas.textExtent(u"W").y + 10;
    const int w = canvas.textExtent(word).x + 10;
    const int half = w / 2, left = W / 2 - half;
    canvas.roundRect(left, H - d - 5, W / 2 + half, H - 5, half, d / 2);
    int l = left + 2, t = H - d, r = left + w - 3, b = H - 5;
    canvas.drawText(word, l, t, r, b, kReelBadgeTextFormat, true);
    canvas.takeBack();
}

void ReelEditor::Impl::chooseFont(QWidget* swatch, FontSpec& spec)
{
    QFont font = fontFromSpec(spec);
    if (!tooldialogs::chooseFont(window.data(), font, QStringLiteral("Font")))
        return;
    spec.family = font.family();
    const int pixels = font.pixelSize() > 0 ? font.pixelSize()
                                            : static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
    spec.height = -pixels;
    spec.style = (font.weight() > 500 ? 1 : 0) | (font.style() != QFont::StyleNormal ? 2 : 0) |
                 (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
    showFont(swatch, spec);
}

bool ReelEditor::Impl::chooseColour(std::uint32_t& colour)
{
    QColor c(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
             static_cast<int>(colour >> 16 & 0xFF));
    if (!tooldialogs::chooseColour(window.data(), c, QString()) || !c.isValid())
        return false;
    colour = static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
             static_cast<std::uint32_t>(c.blue()) << 16;
    return true;
}

void ReelEditor::Impl::chooseSwatchColour(QWidget* swatch)
{
    if (!swatch)
        return;
    std::uint32_t colour = vclctl::colourRef(swatch);
    if (chooseColour(colour))
        vclctl::setColourRef(swatch, colour);
}

void ReelEditor::Impl::chooseDefaultBackground()
{
    chooseSwatchColour(control(QStringLiteral("DefaultBGColour")));
}

void ReelEditor::Impl::defaultAllBands()
{
    registerPrivateFonts();
    const CanvasStyle style = defaultNumberStyle(60, false);
    for (const auto& e : reels) {
        ReelEntry& entry = *e;
        entry.band.setSize(kDefaultCellWidth, entry.symbolCount * kDefaultCellHeight);
        entry.symbolHeight = kDefaultCellHeight;
        entry.symbolWidth = kDefaultCellWidth;
        // Symbol mode 1 is numbered stop by stop, as mode 0, so no part of its band keeps an old
        // picture; mode 2 gets its double cells.
        const int cellHeight = entry.symbolMode == 2 ? 2 * kDefaultCellHeight : kDefaultCellHeight;
        devtool::Bmp32 cell;
        cell.setSize(kDefaultCellWidth, cellHeight);
        for (int i = 0; i < entry.symbolCount && i * cellHeight < entry.band.height; ++i) {
            drawDefaultCell(cell, 0xFFFFFFFFu, style, i);
            cell.drawAt(entry.band, 0, i * cellHeight);
        }
    }
    markEdited();
}

void ReelEditor::Impl::defaultBand(bool horizontal)
{
    ReelEntry* entry = popupReel();
    if (!entry)
        return;
    registerPrivateFonts();
    const std::uint32_t b = colorRefToArgb(vclctl::colourRef(control(QStringLiteral("DefaultBGColour"))));
    const CanvasStyle style = defaultNumberStyle(horizontal ? 50 : 60, true);
    const int n = entry->symbolCount, k = entry->symbolMode != 0 ? n / 2 : n;
    const int along = entry->symbolMode != 0 ? 2 * kDefaultCellHeight : kDefaultCellHeight;
    devtool::Bmp32& band = entry->band;
    devtool::Bmp32 cell;
    if (horizontal) {
        band.setSize(n * kDefaultCellHeight, kDefaultCellWidth);
        cell.setSize(along, kDefaultCellWidth);
    } else {
        band.setSize(kDefaultCellWidth, n * kDefaultCellHeight);
        cell.setSize(kDefaultCellWidth, along);
    }
    // Filled once it has its size, so that rows no cell reaches show the background too.
    band.fill(b);
    entry->symbolHeight = kDefaultCellHeight;
    entry->symbolWidth = kDefaultCellWidth;
    for (int m = 0; m < k; ++m) {
        drawDefaultCell(cell, b, style, m);
        cell.drawAt(band, horizontal ? m * along : 0, horizontal ? 0 : m * along);
    }
    if (horizontal) {
        devtool::Bmp32 held = band;
        rotateClockwise(band, held);
        band = held;
    }
    entry->horizontal = horizontal;
    updateCaptionColour(*entry);
    markEdited();
}

} // namespace toolreel
