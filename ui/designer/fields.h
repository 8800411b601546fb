#pragma once
// The component fields that need more than a number in an edit box: fonts as the records store
// them, pictures drawn into the form's image labels, and colour panels. GUI thread only (fonts
// and pictures are Qt's).
#include "layout/rectags.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <span>

class QLabel;
class QWidget;

namespace dfm {
class Form;
struct Event;
QWidget* popupComponentOf(const Event& event);
} // namespace dfm

namespace designer {

// A font as a tag holds it: name length (uint32), UTF-8 name, size in points (int32), one byte
// carried unchanged, colour (int32, 0x00BBGGRR or a negative system colour), style bits (bold,
// italic, underline, strike-out).
struct FontField {
    bool read = false;
    QString name;
    std::int32_t size = 0;
    std::int32_t kept = 0;
    std::int32_t colour = 0;
    std::int32_t style = 0;
};

// The font in value bytes; read false when they are no font (shorter than the name length
// promises plus 14). Longer values read the same, the rest ignored.
FontField fontFromBytes(std::span<const std::uint8_t> bytes);
// The value bytes of a font, which fontFromBytes reads back.
tamb::Bytes fontToBytes(const FontField& font);

// Where the font at a position lives: 0 base tag 39, 1 to 8 the lamp's "On" fonts in type tags
// 25, 26, 29, 30, 78, 79, 80, 81. False above 8 (or below 0).
bool fontTagAt(int position, bool& baseList, int& tag);
// The font at a position of the record; false when the tag is absent or holds no font.
bool readFont(const tamb::RecTags& record, int position, FontField& out);
// Stores the font at a position; false (record unchanged) for a position without a tag.
bool writeFont(tamb::RecTags& record, int position, const FontField& font);

// Pixel size of a font of so many points on the 96-dpi screen the layouts were drawn on.
int fontPixelSize(std::int32_t points);
// The Qt font of a field: family, pixel size, weight 700 or 400, italic, underline, strike-out.
QFont fontFromEntry(const FontField& font);
// Whether a family of that name is installed, compared without regard to case.
bool fontFamilyInstalled(const QString& family);

// Shows the font at a position on the form's "ComponentText" editor, "FontName" label (red for
// a family not installed) and, for lamps, buttons, labels and check boxes, the text colour
// panel. True when the font was read.
bool showTextAndFont(dfm::Form& form, const tamb::RecTags& record, int position, bool blackText);

// Draws a BMP file (or nothing) into an image label, over its checkerboard when it has one, by
// its scale mode and alignment; an empty field without a checkerboard is cleared.
void showImageInLabel(QLabel* label, std::span<const std::uint8_t> bmp);
// The same on the form's image label of that name; nothing when there is no such label.
void showImageField(dfm::Form& form, const QString& control, std::span<const std::uint8_t> bmp);

// Paints a colour panel (its Window role) and sets its "rgb" (0x00RRGGBB) and "changed" (false).
void setPanelColour(QWidget* panel, std::uint32_t argb);

// The control on which the popup menu holding the event's item was opened (forms/form.h).
using dfm::popupComponentOf;

} // namespace designer
