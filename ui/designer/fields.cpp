/*
 * Moves font entries, pictures and colours between component records and the controls of a form. A
 * font is found by position, 0 for the main one and 1 to 8 for a lamp's further ones; fontTagAt
 * turns that into a list and a tag for both reading and writing. showTextAndFont reads one font
 * and spreads it over the text box, the name label and the colour panel of the record's type.
 * Pictures are composed into one canvas of the label's size. Controls a form does not have are
 * skipped.
 */
#include "ui/designer/fields.h"

#include "forms/form.h"
#include "render/recimages.h"
#include "render/syscolours.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace designer {

namespace {

void setRoleColour(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    // A palette keeps separate colours for active, inactive and disabled widgets. Setting one
    // group alone would let the colour change when the window loses focus or the widget is
    // disabled.
    QPalette p = w->palette();
    p.setColor(QPalette::Active, role, c);
    p.setColor(QPalette::Inactive, role, c);
    p.setColor(QPalette::Disabled, role, c);
    w->setPalette(p);
}

QColor argbColour(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

} // namespace

FontField fontFromBytes(std::span<const std::uint8_t> bytes)
{
    FontField f;
    if (bytes.size() < 4)
        return f;
    // The entry is a 4-byte little-endian name length, the UTF-8 name, a 4-byte size, the kept
    // byte, a 4-byte colour and the style byte, so 14 bytes besides the name. A name of 5 bytes
    // needs 19; extra bytes at the end are ignored.
    const std::uint64_t length = tamb::readLe32(bytes.data());
    // 64-bit: a length near 2^32 from a damaged file must not wrap round to a small need.
    if (static_cast<std::uint64_t>(bytes.size()) < length + 14)
        return f;
    const std::size_t l = static_cast<std::size_t>(length);
    const std::uint8_t* p = bytes.data() + 4;
    f.name = QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(l));
    p += l;
    f.size = tamb::readLeI32(p);
    f.kept = p[4];
    f.colour = tamb::readLeI32(p + 5);
    f.style = p[9];
    f.read = true;
    return f;
}

tamb::Bytes fontToBytes(const FontField& font)
{
    // The length counts UTF-8 bytes, not characters, as fontFromBytes expects. kept and style are
    // cut to one byte each.
    const QByteArray name = font.name.toUtf8();
    tamb::Bytes out;
    tamb::appendLe32(out, static_cast<std::uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    tamb::appendLe32(out, static_cast<std::uint32_t>(font.size));
    out.push_back(static_cast<std::uint8_t>(font.kept));
    tamb::appendLe32(out, static_cast<std::uint32_t>(font.colour));
    out.push_back(static_cast<std::uint8_t>(font.style));
    return out;
}

bool fontTagAt(int position, bool& baseList, int& tag)
{
    // These are the same eight tags that applyPartsFrom treats as a lamp's further fonts. Position
    // 3, for example, is tag 29.
    static constexpr int lampFonts[8] = {25, 26, 29, 30, 78, 79, 80, 81};
    if (position == 0) {
        baseList = true;
        tag = 39;
        return true;
    }
    if (position < 1 || position > 8)
        return false;
    baseList = false;
    tag = lampFonts[position - 1];
    return true;
}

bool readFont(const tamb::RecTags& record, int position, FontField& out)
{
    // The result is cleared first, so after a failure the caller does not see an earlier font.
    out = FontField{};
    bool baseList = false;
    int tag = 0;
    if (!fontTagAt(position, baseList, tag))
        return false;
    const tamb::RecTagEntry* e = tamb::findTag(baseList ? record.base : record.typeTags, tag);
    if (!e)
        return false;
    out = fontFromBytes(e->value);
    return out.read;
}

bool writeFont(tamb::RecTags& record, int position, const FontField& font)
{
    bool baseList = false;
    int tag = 0;
    if (!fontTagAt(position, baseList, tag))
        return false;
    // The whole entry is replaced, so a caller changing one property should start from the font it
    // read, or kept and the rest are lost. The record's type is not checked here.
    tamb::setTag(baseList ? record.base : record.typeTags, tag, fontToBytes(font));
    return true;
}

int fontPixelSize(std::int32_t points)
{
    // Points become pixels at 96 to the inch, and adding 36, half of 72, rounds to nearest: 8
    // points give 804 / 72 = 11. The sum is 64-bit so a large size cannot overflow, and 0 or less
    // ends up as 1, since Qt wants a pixel size above 0.
    const std::int64_t px = (static_cast<std::int64_t>(points) * 96 + 36) / 72;
    return static_cast<int>(std::clamp<std::int64_t>(px, 1, 0x7FFF));
}

QFont fontFromEntry(const FontField& font)
{
    QFont f(font.name);
    f.setPixelSize(fontPixelSize(font.size));
    // Style is a set of bits: 5, for example, is bold and underlined. The colour has no place in a
    // QFont and is applied through the palette instead.
    f.setWeight((font.style & 1) ? QFont::Bold : QFont::Normal);
    f.setItalic((font.style & 2) != 0);
    f.setUnderline((font.style & 4) != 0);
    f.setStrikeOut((font.style & 8) != 0);
    return f;
}

bool fontFamilyInstalled(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
                       [&](const QString& f) { return f.compare(family, Qt::CaseInsensitive) == 0; });
}

bool showTextAndFont(dfm::Form& form, const tamb::RecTags& record, int position, bool blackText)
{
    FontField font;
    const bool read = readFont(record, position, font);
    // The text box gets font and colour here, not its text, and is left as it was when no font
    // could be read.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(form.find(QStringLiteral("ComponentText")));
        edit && read) {
        edit->setFont(fontFromEntry(font));
        setRoleColour(edit, QPalette::Text,
                      blackText ? QColor(Qt::black) : argbColour(vclColourToArgb(font.colour)));
    }
    if (auto* label = qobject_cast<QWidget*>(form.find(QStringLiteral("FontName")))) {
        const QString name = read ? font.name : QString();
        if (auto* l = qobject_cast<QLabel*>(label))
            l->setText(name);
        // Qt quietly substitutes another family for a missing one, so the red name is what tells
        // the user. An empty name is not reported as missing.
        const bool missing = !name.isEmpty() && !fontFamilyInstalled(name);
        setRoleColour(label, QPalette::WindowText, missing ? QColor(255, 0, 0) : QColor(Qt::black));
    }
    if (read) {
        const char* panel = nullptr;
        switch (record.type) {
        case 4: panel = "LampTextColour"; break;
        case 5: panel = "ButtonTextColour"; break;
        case 10: panel = "LabelTextColour"; break;
        case 20: panel = "CheckboxTextColour"; break;
        default: break;
        }
        if (panel)
            setPanelColour(qobject_cast<QWidget*>(form.find(QLatin1String(panel))),
                           vclColourToArgb(font.colour));
    }
    return read;
}

void showImageInLabel(QLabel* label, std::span<const std::uint8_t> bmp)
{
    if (!label)
        return;
    QImage picture;
    if (!bmp.empty()) {
        picture = imageFromBmpBytes(bmp);
        // Dropping the alpha makes the picture opaque, so a checkerboard shows around it but not
        // through it.
        if (!picture.isNull())
            picture = picture.convertToFormat(QImage::Format_RGB32);
    }
    // A label without this property gives 0, which means no checkerboard.
    const int g = label->property("vclCheckerSize").toInt();
    if (picture.isNull() && g == 0) {
        label->clear();
        return;
    }
    const int w = std::max(1, label->width());
    const int h = std::max(1, label->height());
    QImage canvas(w, h, QImage::Format_RGB32);
    if (g > 0) {
        const QRgb on = label->property("vclCheckerOn").value<QColor>().rgb();
        const QRgb off = label->property("vclCheckerOff").value<QColor>().rgb();
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
            // Cells alternate by the parity of their column and row: with size 8, pixel (0, 0) is
            // on, (8, 0) is off and (8, 8) is on again.
            for (int x = 0; x < w; ++x)
                line[x] = (((x / g) ^ (y / g)) & 1) == 0 ? on : off;
        }
    } else {
        canvas.fill(label->palette().color(QPalette::Window));
    }
    if (!picture.isNull()) {
        const QString mode = label->property("vclScaleMode").toString();
        int dw = picture.width();
        int dh = picture.height();
        if (mode == QLatin1String("smStretch")) {
            dw = w;
            dh = h;
        } else if (mode == QLatin1String("smResize")) {
            // The smaller ratio keeps the whole picture inside the label: 200 by 200 in a label of
            // 100 by 50 gives 0.25, so 50 by 50.
            const double s =
                std::min(static_cast<double>(w) / picture.width(), static_cast<double>(h) / picture.height());
            dw = static_cast<int>(std::lround(picture.width() * s));
            dh = static_cast<int>(std::lround(picture.height() * s));
        }
        int x = 0;
        int y = 0;
        if (label->property("vclBitmapAlign").toString() == QLatin1String("baCenter")) {
            // A picture larger than the label gets a negative offset and is cropped on both sides.
            x = (w - dw) / 2;
            y = (h - dh) / 2;
        }
        // A very thin picture can round down to a side of 0 when resized, and then nothing is
        // drawn.
        if (dw > 0 && dh > 0) {
            const QImage drawn = (dw == picture.width() && dh == picture.height())
                                     ? picture
                                     : picture.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            QPainter painter(&canvas);
            painter.drawImage(x, y, drawn);
        }
    }
    label->setPixmap(QPixmap::fromImage(canvas));
}

void showImageField(dfm::Form& form, const QString& control, std::span<const std::uint8_t> bmp)
{
    showImageInLabel(qobject_cast<QLabel*>(form.find(control)), bmp);
}

void setPanelColour(QWidget* panel, std::uint32_t argb)
{
    if (!panel)
        return;
    QPalette p = panel->palette();
    // The alpha is forced to opaque, so a colour without an alpha byte still fills the panel.
    const QBrush brush(argbColour(argb | 0xFF000000u));
    p.setBrush(QPalette::Active, QPalette::Window, brush);
    p.setBrush(QPalette::Inactive, QPalette::Window, brush);
    p.setBrush(QPalette::Disabled, QPalette::Window, brush);
    panel->setPalette(p);
    // Without this a child widget may leave its background to the parent, and the brush set above
    // would not show.
    panel->setAutoFillBackground(true);
    // The properties hold the colour as plain 0xRRGGBB and mark the panel as unchanged, so a later
    // edit can be told from the value loaded here.
    panel->setProperty("rgb", QVariant::fromValue<uint>(argb & 0x00FFFFFFu));
    panel->setProperty("changed", false);
    panel->update();
}

} // namespace designer
