// A classic layout's items in the properties window: a layout without component records keeps
// its components in typed lists, and the window shows one entry (or the background), applies the
// form back to it on Apply and keeps an undo copy of it. The bounds and the font are stored at
// once; pictures loaded for an item wait in pendingImages until Apply.
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/fields.h"
#include "ui/designer/zidproperties.h"

#include "forms/form.h"

#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <span>

namespace {

// The title word and the page of each classic kind 0 to 8 (7 is nothing the window shows).
constexpr std::array<const char*, 9> kZclTitleWords = {"Bitmap",        "Reel",   "Lamp", "Lamp", "Label",
                                                       "Seven Segment", "Button", "",     "Alpha"};
// Indexed by shownKind, in the same order as the titles. Shape lamps (2) and picture lamps (3)
// share the page "Lamp", which is why showClassicItem sets the picture fields and the Graphic box
// for both.
constexpr std::array<const char*, 9> kZclPages = {"Bitmap",       "Reel",   "Lamp", "Lamp", "Label",
                                                  "SevenSegment", "Button", "None", "Alpha"};
// A label without a background of its own shows the window colour of the forms.
constexpr std::uint32_t kZclNoLabelBackground = 0xF0F0F0;
// The machine's lamps and its LED digits.
constexpr int kZclLampLimit = 624;
// Both limits are exclusive in applyClassicItem: a lamp edit takes -2 to 623 and the digit edit 0
// to 63, anything else keeps the stored number.
constexpr int kZclDigitLimit = 64;

// Bounds-checked access to one of the layout's typed lists: null for a negative index or one past
// the end, so a stale shownIndex turns into a skipped step. The pointer refers into the list
// itself and must not be used once an entry is added or erased.
template <class List> auto* zclEntry(List& list, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
               ? &list[static_cast<std::size_t>(index)]
               : nullptr;
}

// The rectangle fields of a kind's entry; all null when it has none.
std::array<std::int32_t*, 4> zclRectOf(tamb::Layout& l, int kind, int index)
{
    // The entry types are separate structs that use the same four field names, so one generic
    // lambda serves them all. The four pointers are either all set or all null, and callers test
    // only the first.
    auto of = [](auto* e) -> std::array<std::int32_t*, 4> {
        if (!e)
            return {nullptr, nullptr, nullptr, nullptr};
        return {&e->x, &e->y, &e->width, &e->height};
    };
    // The background (-1), 7 and a component record (9) have no rectangle here and fall to the
    // default.
    switch (kind) {
    case 0: return of(zclEntry(l.bitmaps, index));
    case 1: return of(zclEntry(l.reels, index));
    case 2: return of(zclEntry(l.lamps, index));
    case 3: return of(zclEntry(l.lampImages, index));
    case 4: return of(zclEntry(l.labels, index));
    case 5: return of(zclEntry(l.sevenSegs, index));
    case 6: return of(zclEntry(l.buttons, index));
    // The alpha display is a set of fields in the layout, not a list, so index is ignored. The
    // pointers are returned even when hasAlpha is false; callers have to look at that flag
    // themselves.
    case 8: return {&l.alphaX, &l.alphaY, &l.alphaWidth, &l.alphaHeight};
    default: return {nullptr, nullptr, nullptr, nullptr};
    }
}

// A view, not a copy: the bytes must outlive the call it is passed to.
std::span<const std::uint8_t> zclSpan(const tamb::SharedBytes& b)
{
    return {b.data(), b.size()};
}

// Captions are UTF-8 (or Windows-1252) with line breaks written as a backslash and n; the memo
// shows real line breaks and gives them back in the stored form. A caption the memo shows
// unchanged keeps its bytes, whichever of the two it was written in.
std::string zclCaptionBytes(const QString& memo, const std::string& old)
{
    if (memo == decodeLayoutText(old))
        return old;
    QString text = memo;
    // The pair is reduced first so that each line break ends up as one backslash and n: "A", CR,
    // LF, "B" is stored as A\nB. With only the second replacement the CR would stay in the
    // caption.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// Font names are kept as Latin-1, the encoding showClassicItem and pickClassicFont read them back
// with.
std::string zclFontName(const QString& family)
{
    const QByteArray latin1 = family.toLatin1();
    return std::string(latin1.constData(), static_cast<std::size_t>(latin1.size()));
}

} // namespace

// Only kinds 0 to 6 are looked up in the cabinet. For any other kind, or without a cabinet, the
// index comes back unchanged.
int ZidProperties::classicSlotOf(int kind, int index) const
{
    if (cabinet && kind >= 0 && kind <= 6)
        return cabinet->slotOfListIndex(kind, index);
    return index;
}

// Reads the rectangle into a local array first and writes the outputs only on success, so on false
// the caller's values are untouched. showClassicItem fills the position edits from it, and
// classicBoundsChanged takes its starting values from it.
bool ZidProperties::componentRect(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                                  std::int32_t* height) const
{
    // Refuses the background (-1), the unused kind 7 and a component record (9) before anything is
    // looked up.
    if (!cabinet || shownKind < 0 || shownKind == 7 || shownKind > 8)
        return false;
    std::array<std::int32_t, 4> rect{};
    if (shownKind == 8 && !cabinet->layout.hasAlpha) {
        // The display the cabinet places by itself for a layout that has none.
        const QRect a = cabinet->alphaRect;
        rect = {a.x(), a.y(), a.width(), a.height()};
    } else {
        // Null here means that shownIndex no longer lies in the list of its kind.
        const std::array<std::int32_t*, 4> r = zclRectOf(cabinet->layout, shownKind, shownIndex);
        if (!r[0])
            return false;
        rect = {*r[0], *r[1], *r[2], *r[3]};
    }
    std::int32_t* const out[] = {x, y, width, height};
    for (std::size_t i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = rect[i];
    return true;
}

// Copies the picture and leaves it in pendingImages; applyClassicItem empties the map once the
// whole item is written. When nothing was loaded bytes stays as it was, and callers rely on that
// to keep the stored picture or a default set beforehand.
bool ZidProperties::takePendingImage(const QString& control, tamb::SharedBytes& bytes) const
{
    const auto it = pendingImages.find(control);
    if (it == pendingImages.end())
        return false;
    bytes = it->second;
    return true;
}

// Fills the form from the layout: title, bounds and page first, then the fields of the shown kind,
// and last the caption memo. It only reads the layout. An entry that is gone leaves zeros in the
// bounds and the fields of its kind unfilled.
void ZidProperties::showClassicItem()
{
    if (!formBuilt() || !cabinet)
        return;
    tamb::Layout& l = cabinet->layout;
    // The former value is put back at the end instead of false, so a caller that is already
    // loading stays in that state. While it is set, classicBoundsChanged ignores the position
    // edits.
    const bool was = loading;
    loading = true;
    const bool background = shownKind == -1;
    // Guards the two tables, which hold nine entries: only kinds 0 to 6 and 8 may index them. The
    // background is titled too but has its own title and page name.
    const bool titled = background || (shownKind >= 0 && shownKind <= 8 && shownKind != 7);
    form->window->setWindowTitle(
        background ? QStringLiteral("Properties - Background")
        : titled   ? QStringLiteral("Properties - %1 %2")
                       .arg(QLatin1String(kZclTitleWords[static_cast<std::size_t>(shownKind)]))
                       .arg(shownIndex)
                 : QStringLiteral("Properties"));
    // These starting values are what the background shows: position 0, 0 and the layout's own
    // size. For a component they are replaced by its rectangle, or by zeros when it has none.
    std::int32_t x = 0, y = 0, w = l.width, h = l.height;
    if (!background && !componentRect(&x, &y, &w, &h))
        x = y = w = h = 0;
    setEditText(QStringLiteral("PosX"), QString::number(x));
    setEditText(QStringLiteral("PosY"), QString::number(y));
    setEditText(QStringLiteral("PosWidth"), QString::number(w));
    setEditText(QStringLiteral("PosHeight"), QString::number(h));
    if (titled)
        showPage(QLatin1String(background ? "Background" : kZclPages[static_cast<std::size_t>(shownKind)]));
    // The top byte is dropped because some colours are stored with it set, such as those of the
    // seven-segment display: 0xFF102030 is shown as 0x102030.
    auto panel = [this](const char* name, std::uint32_t rgb) {
        designer::setPanelColour(qobject_cast<QWidget*>(form->find(QLatin1String(name))), rgb & 0xFFFFFFu);
    };
    auto number = [this](const char* name, std::int32_t v) {
        setEditText(QLatin1String(name), QString::number(v));
    };
    auto check = [this](const char* name, bool on) { setCheckBox(QLatin1String(name), on); };
    auto image = [this](const char* name, const tamb::SharedBytes& b) {
        designer::showImageField(*form, QLatin1String(name), zclSpan(b));
    };
    // Shows name and size together, for example "Arial 12px". The size is the stored pixel height,
    // not points.
    auto fontName = [this](const std::string& name, std::int32_t px) {
        if (auto* label = qobject_cast<QLabel*>(form->find(QStringLiteral("FontName"))))
            label->setText(QStringLiteral("%1 %2px").arg(QString::fromLatin1(name.c_str())).arg(px));
    };
    // Cleared for each item, because only lamps, labels and buttons write it below; otherwise the
    // font of the item shown before would remain.
    if (auto* label = qobject_cast<QLabel*>(form->find(QStringLiteral("FontName"))))
        label->clear();
    // Stays empty for kinds without text, so that the memo is emptied for them at the end.
    QString caption;
    const int i = shownIndex;
    if (background) {
        panel("BackgroundColour", l.backgroundColour);
        // The flag decides, not the bytes: without hasBackgroundPicture the field gets empty bytes
        // even if backgroundPicture holds some.
        image("BackgroundImage", l.hasBackgroundPicture ? l.backgroundPicture : tamb::SharedBytes());
    } else if (shownKind == 0) {
        if (const tamb::LayoutBitmap* b = zclEntry(l.bitmaps, i)) {
            check("BitmapTransparent", b->transparent);
            image("BitmapImage", b->picture);
        }
    } else if (shownKind == 1) {
        if (const tamb::LayoutReel* r = zclEntry(l.reels, i)) {
            number("ReelNumber", r->number);
            number("ReelStops", r->stops);
            number("ReelSteps", r->steps);
            number("ReelOffset", r->offset);
            number("ReelOptoFlag", r->optoFlag);
            number("ReelHeight", r->reelHeight);
            number("ReelWinLines", r->winLines);
            check("ReelReversed", r->reversed);
            check("ReelInverted", r->inverted);
            check("ReelLamps", r->lampsShown);
            number("ReelLamp1", r->lamp1);
            number("ReelLamp2", r->lamp2);
            number("ReelLamp3", r->lamp3);
            image("ReelBand", r->bandPicture);
        }
    } else if (shownKind == 2) {
        if (const tamb::LayoutLamp* s = zclEntry(l.lamps, i)) {
            number("Number1", s->number);
            panel("LampColour1", s->onColour);
            panel("LampColourOff", s->offColour);
            panel("LampTextColour", s->fontColour);
            panel("LampOutlineColour", s->outlineColour);
            // A stored shape the list does not offer selects nothing (-1). applyClassicItem then
            // finds no selection and keeps the stored number.
            if (QComboBox* shape = findComboBox(QStringLiteral("LampShape")))
                shape->setCurrentIndex(s->shape >= 0 && s->shape < shape->count() ? s->shape : -1);
            // There is no separate flag for this box; it stands for an outline width of 0.
            check("NoOutline", s->outlineWidth == 0);
            // The page is shared with picture lamps, so the box and both pictures are reset here,
            // or a picture lamp shown before would leave its own behind.
            check("Graphic", false);
            image("OnImage1", {});
            image("OffImage", {});
            fontName(s->fontName, s->fontHeight);
            caption = decodeLayoutText(s->caption);
        }
    } else if (shownKind == 3) {
        if (const tamb::LayoutLampImage* s = zclEntry(l.lampImages, i)) {
            number("Number1", s->number);
            image("OnImage1", s->onPicture);
            image("OffImage", s->offPicture);
            check("Graphic", true);
        }
    } else if (shownKind == 4) {
        if (const tamb::LayoutLabel* s = zclEntry(l.labels, i)) {
            panel("LabelTextColour", s->fontColour);
            panel("LabelBackgroundColour",
                  s->hasColour ? static_cast<std::uint32_t>(s->colour) : kZclNoLabelBackground);
            check("LabelTransparent", s->transparent);
            fontName(s->fontName, s->fontHeight);
            caption = decodeLayoutText(s->caption);
        }
    } else if (shownKind == 5) {
        if (const tamb::LayoutSevenSeg* s = zclEntry(l.sevenSegs, i)) {
            number("SegmentNumber", s->number);
            number("SegmentThickness", s->thickness);
            number("SegmentSpacing", s->spacing);
            number("SegmentHorzSpacing", s->horizontalSpacing);
            number("SegmentVertSpacing", s->verticalSpacing);
            number("SegmentSlope", s->slope);
            panel("SegmentOnColour", s->onColour);
            panel("SegmentOffColour", s->offColour);
            panel("SegmentBackgroundColour", s->backgroundColour);
            check("SegmentDPRight", s->pointRight);
            check("SegmentDPOn", s->pointOn);
            check("SegmentDPOff", s->pointOff);
            check("Segment16", s->sixteenSegments);
            check("DigitAlpha", s->digitAlpha);
        }
    } else if (shownKind == 6) {
        if (const tamb::LayoutButton* b = zclEntry(l.buttons, i)) {
            number("ButtonNumber", b->switchNumber);
            // Only codes 33 to 126 are shown as a character: 65 gives "A", while 0 or a space (32)
            // gives an empty edit.
            setEditText(QStringLiteral("ButtonShortcut"), b->key >= 33 && b->key <= 126
                                                              ? QString(QChar(static_cast<char16_t>(b->key)))
                                                              : QString());
            number("ButtonNumber1", b->lamp);
            panel("ButtonColour1", b->onColour);
            // A button without an off colour of its own shows its on colour in both panels.
            panel("ButtonColourOff", b->hasOffColour ? b->offColour : b->onColour);
            panel("ButtonTextColour", b->fontColour);
            check("ButtonGraphic", !b->noPicture);
            check("ButtonLock", b->lock);
            image("ButtonOnImage1", b->onPicture);
            image("ButtonOffImage", b->offPicture);
            fontName(b->fontName, b->fontHeight);
            caption = decodeLayoutText(b->caption);
        }
    }
    // Set for each kind, also with an empty caption, so the text of the item shown before never
    // stays in the memo.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("ComponentText"))))
        memo->setPlainText(caption);
    loading = was;
}

// Writes the form into the layout entry shown, then drops the loaded pictures, rebuilds the
// cabinet and shows the item again. Each field falls back to its stored value when its control is
// missing. A shape lamp given an on picture becomes a picture lamp on the way, which changes
// shownKind and shownIndex.
void ZidProperties::applyClassicItem()
{
    if (!formBuilt() || !cabinet)
        return;
    tamb::Layout& l = cabinet->layout;
    // Compared after the rebuild to notice that a shape lamp was turned into a picture lamp.
    const int kindBefore = shownKind;
    const int i = shownIndex;
    // A number from its edit, the old value when the edit is missing or holds no number; a
    // number outside [lo, hi) keeps the old value as well.
    auto number = [this](const char* name, std::int32_t old, std::int32_t lo = INT32_MIN,
                         std::int32_t hi = INT32_MAX) -> std::int32_t {
        // With the lamp range -2 to 624, 623 is taken while 624 and -3 give the old value back.
        // The default hi means no upper limit, so INT32_MAX itself is accepted.
        const int v = editInt(QLatin1String(name), old);
        return v >= lo && (hi == INT32_MAX || v < hi) ? v : old;
    };
    auto check = [this](const char* name, bool old) { return checkBoxValue(QLatin1String(name), old); };
    // Works on 24 bits in both directions. A field that keeps a top byte, as the seven-segment
    // colours do, has to add it again after the call.
    auto colour = [this](const char* name, std::uint32_t old) {
        return panelColour(QLatin1String(name), old & 0xFFFFFFu) & 0xFFFFFFu;
    };
    // Most callers ignore the result: without a loaded picture the field passed in simply keeps
    // its bytes.
    auto take = [this](const char* name, tamb::SharedBytes& bytes) {
        return takePendingImage(QLatin1String(name), bytes);
    };
    QString memoText;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("ComponentText"))))
        memoText = memo->toPlainText();
    const bool background = shownKind == -1;
    if (background) {
        tamb::SharedBytes picture;
        // A loaded picture also sets the layout's size, and then the colour and size edits are not
        // read at all. If the bytes do not decode to an image the size stays as it was.
        if (take("BackgroundImage", picture)) {
            l.backgroundPicture = picture;
            l.hasBackgroundPicture = true;
            const QImage decoded = imageFromBmpBytes(zclSpan(picture));
            if (!decoded.isNull()) {
                l.width = decoded.width();
                l.height = decoded.height();
            }
        } else {
            l.backgroundColour = colour("BackgroundColour", l.backgroundColour);
            const std::int32_t w = number("PosWidth", l.width), h = number("PosHeight", l.height);
            // Anything below 2 is stored as 1, so the layout never gets a zero or negative side: 0
            // and -5 both become 1, and 2 stays 2.
            l.width = w < 2 ? 1 : w;
            l.height = h < 2 ? 1 : h;
        }
    } else if (shownKind == 0) {
        if (tamb::LayoutBitmap* b = zclEntry(l.bitmaps, i)) {
            b->transparent = check("BitmapTransparent", b->transparent);
            take("BitmapImage", b->picture);
        }
    } else if (shownKind == 1) {
        if (tamb::LayoutReel* r = zclEntry(l.reels, i)) {
            r->number = number("ReelNumber", r->number);
            // Both counts are raised to at least 1 in the same way as the layout's sides, and each
            // is written to the entry and to its machine counterpart together so that the two
            // cannot differ.
            const std::int32_t stops = number("ReelStops", r->stops), steps = number("ReelSteps", r->steps);
            // The machine's reel follows what the entry says, as it does for a layout read in.
            r->stops = r->machineStops = stops < 2 ? 1 : stops;
            r->steps = r->machineSteps = steps < 2 ? 1 : steps;
            r->offset = number("ReelOffset", r->offset);
            r->optoFlag = number("ReelOptoFlag", r->optoFlag);
            r->reelHeight = number("ReelHeight", r->reelHeight);
            r->winLines = number("ReelWinLines", r->winLines);
            r->reversed = check("ReelReversed", r->reversed);
            r->inverted = r->machineInverted = check("ReelInverted", r->inverted);
            r->lampsShown = check("ReelLamps", r->lampsShown);
            r->lamp1 = number("ReelLamp1", r->lamp1, -2, kZclLampLimit);
            r->lamp2 = number("ReelLamp2", r->lamp2, -2, kZclLampLimit);
            r->lamp3 = number("ReelLamp3", r->lamp3, -2, kZclLampLimit);
            take("ReelBand", r->bandPicture);
        }
    } else if (shownKind == 2) {
        if (tamb::LayoutLamp* s = zclEntry(l.lamps, i)) {
            s->number = number("Number1", s->number, -2, kZclLampLimit);
            s->onColour = colour("LampColour1", s->onColour);
            s->offColour = colour("LampColourOff", s->offColour);
            s->fontColour = colour("LampTextColour", s->fontColour);
            s->outlineColour = colour("LampOutlineColour", s->outlineColour);
            // No selection (-1) keeps the stored shape, which may be one the list does not offer.
            if (QComboBox* shape = findComboBox(QStringLiteral("LampShape"));
                shape && shape->currentIndex() >= 0)
                s->shape = shape->currentIndex();
            // Ticked removes the outline. Unticked keeps a width that is already there, say 3, and
            // gives a lamp that had none a width of 1.
            if (check("NoOutline", s->outlineWidth == 0))
                s->outlineWidth = 0;
            else if (s->outlineWidth == 0)
                s->outlineWidth = 1;
            s->caption = zclCaptionBytes(memoText, s->caption);
            // Asking is not enough for the change to a picture lamp: the test below also needs a
            // non-empty on picture. Ticking Graphic without loading one leaves a shape lamp.
            const bool asked = pendingImages.count(QStringLiteral("OnImage1")) != 0 ||
                               pendingImages.count(QStringLiteral("OffImage")) != 0 ||
                               check("Graphic", false);
            tamb::SharedBytes on;
            take("OnImage1", on);
            if (asked && !on.empty()) {
                tamb::LayoutLampImage made;
                made.number = s->number;
                made.x = s->x, made.y = s->y, made.width = s->width, made.height = s->height;
                made.onPicture = on;
                // The on picture stands in for a missing off picture; the next line replaces it
                // only when an off picture was loaded.
                made.offPicture = on;
                take("OffImage", made.offPicture);
                // Everything needed from s has to be copied before this line, because the erase
                // leaves s no longer pointing at this lamp. Later shape lamps move down one index.
                l.lamps.erase(l.lamps.begin() + i);
                l.lampImages.push_back(std::move(made));
                // The window now follows the new entry, which is the last of its list: with five
                // picture lamps after the insertion, shownIndex becomes 4.
                shownKind = 3;
                shownIndex = static_cast<int>(l.lampImages.size()) - 1;
            }
        }
    } else if (shownKind == 3) {
        if (tamb::LayoutLampImage* s = zclEntry(l.lampImages, i)) {
            s->number = number("Number1", s->number, -2, kZclLampLimit);
            take("OnImage1", s->onPicture);
            take("OffImage", s->offPicture);
        }
    } else if (shownKind == 4) {
        if (tamb::LayoutLabel* s = zclEntry(l.labels, i)) {
            s->fontColour = colour("LabelTextColour", s->fontColour);
            // The panel shows the window's face colour while the label has no background, so only a
            // colour the user picked, or one unlike what was shown, gives it one.
            QObject* bg = form->find(QStringLiteral("LabelBackgroundColour"));
            // Exactly what showClassicItem put on the panel, also used as the fallback so that a
            // missing panel counts as unchanged.
            const std::uint32_t shown =
                s->hasColour ? static_cast<std::uint32_t>(s->colour) & 0xFFFFFFu : kZclNoLabelBackground;
            const std::uint32_t chosen = colour("LabelBackgroundColour", shown);
            // With no background and the panel still at 0xF0F0F0, hasColour stays false. The
            // "changed" property covers the user picking that very colour, which the comparison
            // alone cannot tell from leaving it.
            if (chosen != shown || (bg && bg->property("changed").toBool())) {
                s->colour = static_cast<std::int32_t>(chosen);
                s->hasColour = true;
            }
            s->transparent = check("LabelTransparent", s->transparent);
            s->caption = zclCaptionBytes(memoText, s->caption);
        }
    } else if (shownKind == 5) {
        if (tamb::LayoutSevenSeg* s = zclEntry(l.sevenSegs, i)) {
            s->number = number("SegmentNumber", s->number, 0, kZclDigitLimit);
            // The panel yields 24 bits and the display's colours are stored with the top byte set,
            // so 0x00FF00 is stored as 0xFF00FF00.
            s->onColour = 0xFF000000u | colour("SegmentOnColour", s->onColour);
            s->offColour = 0xFF000000u | colour("SegmentOffColour", s->offColour);
            s->backgroundColour = 0xFF000000u | colour("SegmentBackgroundColour", s->backgroundColour);
            s->thickness = number("SegmentThickness", s->thickness);
            s->spacing = number("SegmentSpacing", s->spacing);
            s->horizontalSpacing = number("SegmentHorzSpacing", s->horizontalSpacing);
            s->verticalSpacing = number("SegmentVertSpacing", s->verticalSpacing);
            s->slope = number("SegmentSlope", s->slope);
            s->pointRight = check("SegmentDPRight", s->pointRight);
            s->pointOn = check("SegmentDPOn", s->pointOn);
            s->pointOff = check("SegmentDPOff", s->pointOff);
            s->sixteenSegments = check("Segment16", s->sixteenSegments);
            s->digitAlpha = check("DigitAlpha", s->digitAlpha);
        }
    } else if (shownKind == 6) {
        if (tamb::LayoutButton* b = zclEntry(l.buttons, i)) {
            b->switchNumber = number("ButtonNumber", b->switchNumber);
            if (QLineEdit* shortcut = findLineEdit(QStringLiteral("ButtonShortcut"))) {
                // The key itself, which may be a comma.
                const QString key = shortcut->text();
                // Only the first character counts, in upper case: "a" is stored as 65. An empty
                // edit stores 0, meaning no shortcut.
                b->key = key.isEmpty() ? 0 : key.front().toUpper().unicode();
            }
            b->lamp = number("ButtonNumber1", b->lamp, -2, kZclLampLimit);
            b->onColour = colour("ButtonColour1", b->onColour);
            // The on colour, already updated above, is the fallback. A button without an off
            // colour gets one only when the panel differs from it; a button that has one is always
            // updated, even to an equal colour.
            const std::uint32_t off = colour("ButtonColourOff", b->onColour);
            if (off != b->onColour || b->hasOffColour) {
                b->offColour = off;
                b->hasOffColour = true;
            }
            b->fontColour = colour("ButtonTextColour", b->fontColour);
            b->lock = check("ButtonLock", b->lock);
            take("ButtonOnImage1", b->onPicture);
            take("ButtonOffImage", b->offPicture);
            // Read after the pictures are taken, so that an on picture loaded just now counts.
            // Ticking the box without any on picture leaves noPicture as it was.
            const bool graphic = check("ButtonGraphic", !b->noPicture);
            if (!graphic)
                b->noPicture = true;
            else if (!b->onPicture.empty())
                b->noPicture = false;
            b->caption = zclCaptionBytes(memoText, b->caption);
        }
    }
    // The loaded pictures belong to the item just applied; left in the map they would be taken by
    // the next item that uses the same control names, such as another lamp.
    pendingImages.clear();
    cabinet->layoutModified = true;
    applying = true;
    // The background is no component, so its branch redraws and fits the window to a size that may
    // have changed, while a component goes through refreshCabinet.
    if (background) {
        cabinet->refreshRenderers();
        cabinet->fitWindowToLayout();
    } else {
        refreshCabinet();
    }
    applying = false;
    // After a change of kind the undo copy still describes the shape lamp, and the picture lamp
    // copy may be from another item. Taking a new one makes a later undo write back this picture
    // lamp.
    if (shownKind != kindBefore)
        saveUndoCopy();
    setEnabled(QStringLiteral("Apply"), false);
    setEnabled(QStringLiteral("Undo"), true);
    if (cabinet->layoutEditedHook)
        cabinet->layoutEditedHook();
    // Shown again because stored values can differ from typed ones: a width of 0 was stored as 1,
    // and a lamp number of 700 was refused.
    showComponent();
}

// Fills only the part of classicUndo that belongs to the shown kind; the other parts keep what
// they had. The copy does not record its kind or index, so it must be taken again whenever the
// window moves to another item.
void ZidProperties::saveClassicUndoCopy()
{
    if (!cabinet)
        return;
    tamb::Layout& l = cabinet->layout;
    ClassicUndo& u = classicUndo;
    const int i = shownIndex;
    // Copies the whole entry, including fields the form does not show. If the entry is gone the
    // earlier copy stays.
    auto keep = [i](auto& list, auto& copy) {
        if (const auto* e = zclEntry(list, i))
            copy = *e;
    };
    switch (shownKind) {
    case -1:
        u.backgroundColour = l.backgroundColour;
        u.backgroundPicture = l.backgroundPicture;
        u.hasBackgroundPicture = l.hasBackgroundPicture;
        u.width = l.width, u.height = l.height;
        break;
    case 0: keep(l.bitmaps, u.bitmap); break;
    case 1: keep(l.reels, u.reel); break;
    case 2: keep(l.lamps, u.lamp); break;
    case 3: keep(l.lampImages, u.lampImage); break;
    case 4: keep(l.labels, u.label); break;
    case 5: keep(l.sevenSegs, u.sevenSeg); break;
    case 6: keep(l.buttons, u.button); break;
    // The flag is kept with the rectangle, because a bounds edit can set it: undoing that edit has
    // to bring back a layout without a display rectangle of its own.
    case 8:
        u.hasAlpha = l.hasAlpha;
        u.alphaX = l.alphaX, u.alphaY = l.alphaY, u.alphaWidth = l.alphaWidth, u.alphaHeight = l.alphaHeight;
        break;
    default: break;
    }
}

// The counterpart of saveClassicUndoCopy: it overwrites the entry at shownIndex, so kind and index
// must be the ones the copy was taken for. It changes the layout data only and leaves redrawing to
// the caller.
void ZidProperties::restoreClassicUndoCopy()
{
    if (!cabinet)
        return;
    tamb::Layout& l = cabinet->layout;
    const ClassicUndo& u = classicUndo;
    const int i = shownIndex;
    auto put = [i](auto& list, const auto& copy) {
        if (auto* e = zclEntry(list, i))
            *e = copy;
    };
    switch (shownKind) {
    case -1:
        l.backgroundColour = u.backgroundColour;
        l.backgroundPicture = u.backgroundPicture;
        l.hasBackgroundPicture = u.hasBackgroundPicture;
        l.width = u.width, l.height = u.height;
        break;
    case 0: put(l.bitmaps, u.bitmap); break;
    case 1: put(l.reels, u.reel); break;
    case 2: put(l.lamps, u.lamp); break;
    case 3: put(l.lampImages, u.lampImage); break;
    case 4: put(l.labels, u.label); break;
    case 5: put(l.sevenSegs, u.sevenSeg); break;
    case 6: put(l.buttons, u.button); break;
    case 8:
        l.hasAlpha = u.hasAlpha;
        l.alphaX = u.alphaX, l.alphaY = u.alphaY, l.alphaWidth = u.alphaWidth, l.alphaHeight = u.alphaHeight;
        break;
    // Nothing was restored for these kinds, so the layout is not marked as modified.
    default: return;
    }
    cabinet->layoutModified = true;
}

// Stores the four position edits straight into the shown entry, without waiting for Apply. The
// current rectangle is read first and serves as the fallback for an edit without a number.
void ZidProperties::classicBoundsChanged()
{
    // While the form is being filled some edits may still hold the numbers of the item shown
    // before, and storing them would give this item a mixed rectangle.
    if (!cabinet || loading)
        return;
    std::array<std::int32_t, 4> old{};
    // Also the way out for the background, whose size is stored only by applyClassicItem.
    if (!componentRect(&old[0], &old[1], &old[2], &old[3]))
        return;
    // The pointers need no null check: componentRect has just succeeded, so the entry exists, and
    // the alpha display has its fields in any case.
    const std::array<std::int32_t*, 4> r = zclRectOf(cabinet->layout, shownKind, shownIndex);
    // A display rectangle the layout did not have becomes its own, or the next rebuild would put
    // the default one back.
    if (shownKind == 8)
        cabinet->layout.hasAlpha = true;
    // For a listed entry this writes back what is there. For an alpha display the cabinet placed
    // by itself it fills the layout's fields with that rectangle, so the fallbacks below start
    // from what is on screen.
    for (std::size_t k = 0; k < 4; ++k)
        *r[k] = old[k];
    const std::int32_t x = editInt(QStringLiteral("PosX"), *r[0]);
    const std::int32_t y = editInt(QStringLiteral("PosY"), *r[1]);
    const std::int32_t w = editInt(QStringLiteral("PosWidth"), *r[2]);
    const std::int32_t h = editInt(QStringLiteral("PosHeight"), *r[3]);
    *r[0] = x, *r[1] = y;
    *r[2] = w < 2 ? 1 : w;
    *r[3] = h < 2 ? 1 : h;
    cabinet->layoutModified = true;
    // Only Undo is switched on: the bounds are already in the layout, so this edit leaves nothing
    // for Apply.
    setEnabled(QStringLiteral("Undo"), true);
    refreshCabinet();
    if (cabinet->layoutEditedHook)
        cabinet->layoutEditedHook();
}

// Lets the user choose a font and writes family, bold and pixel height to the entry at once.
// Nothing is changed when the dialog is cancelled or the shown kind has no font.
void ZidProperties::pickClassicFont()
{
    if (!formBuilt() || !cabinet)
        return;
    tamb::Layout& l = cabinet->layout;
    std::string* name = nullptr;
    std::int32_t* pixels = nullptr;
    bool* bold = nullptr;
    // The three entry types share these field names, so one lambda binds any of them. The pointers
    // are set together, and testing name covers all three.
    auto bind = [&](auto* e) {
        if (e)
            name = &e->fontName, pixels = &e->fontHeight, bold = &e->fontBold;
    };
    if (shownKind == 2)
        bind(zclEntry(l.lamps, shownIndex));
    else if (shownKind == 4)
        bind(zclEntry(l.labels, shownIndex));
    else if (shownKind == 6)
        bind(zclEntry(l.buttons, shownIndex));
    if (!name)
        return;
    QFont start(QString::fromLatin1(name->c_str()));
    // Qt accepts only pixel sizes above 0, so a stored height of 0 or less starts the dialog at 1.
    start.setPixelSize(*pixels >= 1 ? *pixels : 1);
    // The layout keeps only bold or not. Going back, a chosen weight above 500 counts as bold, so
    // medium (500) is stored as normal and semi-bold (600) as bold.
    start.setWeight(*bold ? QFont::Bold : QFont::Normal);
    QFont chosen;
    if (fontPrompt) {
        if (!fontPrompt(start, chosen))
            return;
    } else {
        bool ok = false;
        chosen = QFontDialog::getFont(&ok, start, window(), QStringLiteral("Font"));
        if (!ok)
            return;
    }
    *name = zclFontName(chosen.family());
    *bold = chosen.weight() > 500;
    // A font chosen by points reports a pixel size of -1 and is converted at 96 dots per inch: 12
    // points give 16 pixels, 10 points give 13. The result is then held between 1 and 1000.
    const long px =
        chosen.pixelSize() >= 1 ? chosen.pixelSize() : std::lround(chosen.pointSizeF() * 96.0 / 72.0);
    *pixels = static_cast<std::int32_t>(std::clamp(px, 1L, 1000L));
    cabinet->layoutModified = true;
    setEnabled(QStringLiteral("Undo"), true);
    refreshCabinet();
    if (cabinet->layoutEditedHook)
        cabinet->layoutEditedHook();
    // Brings the new name and size into the form, since the font label is filled only when the
    // item is shown.
    showComponent();
}
