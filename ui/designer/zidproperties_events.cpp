// What a change of a control of the properties window does to the shown record: the special
// cases of the general handlers, the generic store through the property table, the bounds, the
// colour panels, the font button and the caption memo. A record's working copy changes at once;
// the layout only on Apply.
#include "ui/designer/coins.h"
#include "ui/designer/fields.h"
#include "ui/designer/zidproperties.h"

#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/tabset.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// An absent Tag property reads as 0, so an untagged control and one tagged 0 look the same. The
// handlers below therefore test the object name along with the tag.
int zevTag(const QObject* sender)
{
    return sender ? sender->property("Tag").toInt() : 0;
}

QString zevName(const QObject* sender)
{
    return sender ? sender->objectName() : QString();
}

// The cast covers check boxes, radio buttons and push buttons alike; a null sender or any other
// kind of control counts as unchecked.
bool zevChecked(const QObject* sender)
{
    auto* b = qobject_cast<const QAbstractButton*>(sender);
    return b && b->isChecked();
}

// A decimal int after leading blanks; false for anything else, trailing text included.
bool zevParseInt(const QString& text, int& out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // On failure the output keeps its old value, which lets callers preload a fallback.
    if (ok)
        out = v;
    return ok;
}

int zevIntOr(const QString& text, int fallback)
{
    int v = fallback;
    return zevParseInt(text, v) ? v : fallback;
}

// A floating-point edit truncated toward zero after scaling; false when the text is no number,
// or is infinite, NaN or outside int32 once scaled (the truncation would be undefined).
bool zevTruncated(const QString& text, double scale, int& out)
{
    bool ok = false;
    // The scale is applied before the truncation, so a half survives when the scale is 2: "2.75"
    // gives 5.5 and stores 5, "-2.75" stores -5.
    const double v = text.trimmed().toDouble(&ok) * scale;
    if (!ok || !std::isfinite(v))
        return false;
    const double t = std::trunc(v);
    if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        t > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return false;
    out = static_cast<int>(t);
    return true;
}

// Base tags whose width does not follow the type's table: the component number and two button
// numbers are always four bytes, the button flag and the square flag one.
int zevBaseWidth(int type, int tag)
{
    if (tag == 5 || tag == 24 || tag == 74)
        return 4;
    if (tag == 23 || tag == 62)
        return 1;
    return tamb::scalarTagWidth(type, tag, true);
}

// Shows a text without storing it: recordControlEvent returns at once while loading is set. The
// earlier flag is put back rather than cleared, so a call made inside a longer loading section
// does not end that section early.
void zevSetEditLoading(ZidProperties& p, const QString& name, const QString& text)
{
    const bool was = p.loading;
    p.loading = true;
    p.setEditText(name, text);
    p.loading = was;
}

// Sets an edit's text as typing it would, so its change handler stores it.
void zevTypeInto(ZidProperties& p, const QString& name, const QString& text)
{
    // QLineEdit::setText does not emit textEdited, so the signal is raised by hand. The loading
    // flag is left alone here, because the handler must run for the value to reach the record.
    if (QLineEdit* e = p.findLineEdit(name)) {
        e->setText(text);
        Q_EMIT e->textEdited(text);
    }
}

// Negative slot values mark a slot without a lamp and are shown as a blank edit.
QString zevSlotText(int v)
{
    return v < 0 ? QString() : QString::number(v);
}

} // namespace

// The width decides the encoding of the tag. A one-byte tag keeps the low eight bits of the value,
// so 256 would be stored as 0, while the others take the whole int.
void ZidProperties::setBaseScalar(int tag, std::int32_t value)
{
    if (zevBaseWidth(shownRecord.type, tag) == 1)
        tamb::setTagByte(shownRecord.base, tag, static_cast<std::uint8_t>(value));
    else
        tamb::setTagInt(shownRecord.base, tag, value);
}

void ZidProperties::setTypeScalar(int tag, std::int32_t value)
{
    designer::storeTagInt(shownRecord.typeTags, shownRecord.type, tag, false, value);
}

// Some values can sit in the base list, in the type list or in both. Each copy that exists is
// updated so they cannot disagree; a value found in neither list is created in the base list, and
// one found in the type list alone stays there.
void ZidProperties::setBaseOrTypeTag(int baseTag, int typeTag, std::int32_t value)
{
    const bool inType = tamb::findTag(shownRecord.typeTags, typeTag) != nullptr;
    if (tamb::findTag(shownRecord.base, baseTag) || !inType)
        setBaseScalar(baseTag, value);
    if (inType)
        setTypeScalar(typeTag, value);
}

// The list is read, changed in one place and written back whole. The count must be the slot count
// of the shown type, since it sets the length of the list that is read; an index outside it
// changes nothing.
void ZidProperties::setLampSlot(int index, int value, int count)
{
    if (index < 0 || index >= count)
        return;
    std::vector<int> slots = shownRecord.lampSlots(count);
    slots[static_cast<std::size_t>(index)] = value;
    shownRecord.setLampSlots(slots);
}

// The index picks one byte of an array kept whole in a single tag. An index outside the array
// alters no byte, but the array is still written to the record.
void ZidProperties::setByteArrayEntry(int tag, int index, std::uint8_t byte, std::size_t length)
{
    tamb::Bytes bytes = typeTagBytes(tag, length);
    if (index >= 0 && static_cast<std::size_t>(index) < bytes.size())
        bytes[static_cast<std::size_t>(index)] = byte;
    tamb::setTag(shownRecord.typeTags, tag, bytes);
}

// Entries are 32-bit little-endian ints packed into one tag. A missing array starts as all 0xFF
// bytes, which reads as -1 in each entry. Storing 258 at index 2 writes the bytes 2, 1, 0, 0 at
// offsets 8 to 11.
void ZidProperties::setIntArrayEntry(int tag, int index, std::int32_t value, int count)
{
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0)) * 4;
    tamb::Bytes bytes = tamb::findTag(shownRecord.typeTags, tag)
                            ? tamb::RecTags::bytes(shownRecord.typeTags, tag)
                            : tamb::Bytes(n, 0xFF);
    // A shorter stored array is padded with -1 entries and a longer one is cut, so the tag always
    // ends up with exactly count entries.
    bytes.resize(n, 0xFF);
    if (index >= 0 && index < count) {
        // Shifting the unsigned form spreads a negative value over the bytes predictably: -1
        // becomes four 0xFF bytes.
        const auto u = static_cast<std::uint32_t>(value);
        for (std::size_t k = 0; k < 4; ++k)
            bytes[4 * static_cast<std::size_t>(index) + k] = static_cast<std::uint8_t>(u >> (8 * k));
    }
    tamb::setTag(shownRecord.typeTags, tag, bytes);
}

bool ZidProperties::storeFontEntry(tamb::RecTags& record, int position, const designer::FontField& font)
{
    return designer::writeFont(record, position, font);
}

int ZidProperties::editIntValue(const QObject* sender, int fallback) const
{
    auto* e = qobject_cast<const QLineEdit*>(sender);
    if (!e)
        return fallback;
    // Thousands separators are dropped first, so "1,024" reads as 1024. Blank or unreadable text
    // gives the fallback.
    return zevIntOr(QString(e->text()).remove(QLatin1Char(',')), fallback);
}

// Reads a lamp number and colours its text by the outcome. The accepted range is -2 to limit - 1,
// so with a limit of 624 the number 623 passes and 624 turns red. The value is written even when
// the result is false, so callers must test the result before storing it.
bool ZidProperties::validateLampNumberEdit(QObject* sender, int fallback, int limit, int& value)
{
    auto* e = qobject_cast<QLineEdit*>(sender);
    if (!e)
        return false;
    const QString text = QString(e->text()).remove(QLatin1Char(','));
    // What a blank edit means depends on the caller: most lamp lists pass -2, some single numbers
    // pass -1.
    if (text.trimmed().isEmpty())
        value = fallback;
    else if (!zevParseInt(text, value))
        value = -1;
    const bool valid = value >= -2 && value < limit;
    // The colour is set on success too, otherwise an edit once marked red would stay red after
    // being corrected.
    QPalette pal = e->palette();
    pal.setColor(QPalette::Text, valid ? QColor(0, 0, 0) : QColor(255, 0, 0));
    e->setPalette(pal);
    return valid;
}

// Returns the record and the coin controls to the state without a coin. It runs whenever the
// button number of a lamp or button changes, so a coin chosen for the old number does not stay
// with the new one.
void ZidProperties::resetCoin()
{
    for (const auto& [tag, value] :
         {std::pair{25, 0}, std::pair{73, designer::kNoCoinIndex}, std::pair{72, 0}})
        if (tamb::findTag(shownRecord.base, tag))
            setBaseScalar(tag, value);
    const bool was = loading;
    loading = true;
    if (QComboBox* c =
            findComboBox(shownRecord.type == 4 ? QStringLiteral("LampCoin") : QStringLiteral("ButtonCoin"))) {
        // The combo's signals are blocked as well as loading being set; the effect list that goes
        // with the coin is refilled explicitly below.
        const bool blocked = c->blockSignals(true);
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        c->blockSignals(blocked);
    }
    fillEffectList();
    selectEffect(0);
    loading = was;
}

// The generic path: the sender's object name finds its row in the property table, and the kind
// letter of the row says how the control is read. False means nothing was stored, either because
// there is no row, the control is of the wrong class or its value was refused.
bool ZidProperties::storeControlValue(QObject* sender)
{
    designer::PropertyDescriptor row;
    if (!sender || !designer::findDescriptor(shownRecord, recordDecoded, zevName(sender).toStdString(), row))
        return false;
    std::int32_t value = 0;
    switch (row.kind) {
    // The two check box kinds differ in sense: 'K' stores 0 for a ticked box and 1 for an empty
    // one, 'k' the reverse.
    case 'K': value = zevChecked(sender) ? 0 : 1; break;
    case 'k': value = zevChecked(sender) ? 1 : 0; break;
    case 'f': {
        auto* e = qobject_cast<QLineEdit*>(sender);
        if (!e)
            return false;
        bool ok = false;
        const double d = e->text().trimmed().toDouble(&ok);
        // A float travels through the int parameter as its bit pattern, not as a rounded number:
        // 1.5 is passed on as 0x3FC00000. Unreadable text stores 0.0.
        value = std::bit_cast<std::int32_t>(static_cast<float>(ok ? d : 0.0));
        break;
    }
    case 'i': value = editIntValue(sender, 0); break;
    case 'x': {
        auto* c = qobject_cast<QComboBox*>(sender);
        if (!c)
            return false;
        value = c->currentIndex();
        break;
    }
    case 'r':
        if (qobject_cast<QRadioButton*>(sender)) {
            // Switching a radio group also changes the button that goes off. Only the one that
            // goes on may store, and what it stores is the index of its own row.
            if (!zevChecked(sender))
                return false;
            value = row.index;
        } else {
            value = dfm::controlIndex(sender);
            if (value < 0)
                return false;
        }
        break;
    case 'n': {
        int v = 0;
        if (!validateLampNumberEdit(sender, -2, 624, v))
            return false;
        int slot = -1;
        // A row with an element names a fixed slot. An element of -1 makes the slot relative to
        // the lamp page on show, so index 2 with firstLamp at 4 is slot 6. Other negative elements
        // have no slot and are refused.
        if (row.element >= 0)
            slot = row.element;
        else if (row.element == -1)
            slot = row.index + firstLamp;
        if (slot < 0)
            return false;
        setLampSlot(slot, v, designer::lampSlotCount(shownRecord.type));
        return true;
    }
    default: return false;
    }
    storeDescriptorValue(row, value);
    return true;
}

void ZidProperties::storeDescriptorValue(const designer::PropertyDescriptor& row, std::int32_t value)
{
    designer::storeField(shownRecord, row, firstLamp, value);
}

// Only records of type 4 have several texts; for the others, and before the form is built, the
// position is 0. The clamp keeps the result a valid index into the nine-entry table of caption
// tags.
int ZidProperties::textTabPosition() const
{
    if (shownRecord.type != 4 || !formBuilt())
        return 0;
    auto* tabs = qobject_cast<dfm::VclTabSet*>(form->find(QStringLiteral("TextTab")));
    return tabs ? std::clamp(tabs->tabIndex, 0, 8) : 0;
}

namespace {

// Both tables are indexed by the text tab position. Entry 0 is a filler, because position 0 goes
// through the record's own caption functions; the Latin-1 table ends at position 4, so it may be
// read only up to there.
constexpr int kZevCaptionTags[] = {0, 38, 39, 40, 41, 82, 83, 84, 85};
constexpr int kZevLatinTags[] = {0, 27, 28, 31, 32};

} // namespace

// Shows the text and font of the selected text tab. The UTF-16 tag is preferred, then the Latin-1
// tag where the position has one, and otherwise the memo is emptied.
void ZidProperties::showTextTab()
{
    const int p = textTabPosition();
    QString text;
    if (p == 0) {
        text = shownRecord.caption();
    } else {
        const tamb::Bytes utf16 = tamb::RecTags::bytes(shownRecord.typeTags, kZevCaptionTags[p]);
        const tamb::Bytes latin =
            p <= 4 ? tamb::RecTags::bytes(shownRecord.typeTags, kZevLatinTags[p]) : tamb::Bytes{};
        // The first four bytes hold the length and are skipped; the text length is taken from the
        // size of the tag itself. A tag with just those four bytes is a present but empty text, so
        // it still takes precedence over the Latin-1 one.
        if (utf16.size() > 3) {
            for (std::size_t k = 4; k + 1 < utf16.size(); k += 2)
                text.append(QChar(static_cast<char16_t>(utf16[k] | (utf16[k + 1] << 8))));
        } else if (latin.size() > 3) {
            text = QString::fromLatin1(reinterpret_cast<const char*>(latin.data() + 4),
                                       static_cast<qsizetype>(latin.size() - 4));
        }
        designer::FontField own, first;
        // A position without a font of its own gets a copy of the first font with its colour set
        // to 0. The entry has to exist before a text colour can be stored for this position, since
        // storeColour gives up when it cannot read one.
        if (!designer::readFont(shownRecord, p, own) && designer::readFont(shownRecord, 0, first)) {
            first.colour = 0;
            storeFontEntry(shownRecord, p, first);
        }
    }
    const bool was = loading;
    // Filling the memo would otherwise look like typing and send the text back into the record.
    loading = true;
    if (auto* memo = formBuilt() ? qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("ComponentText")))
                                 : nullptr)
        memo->setPlainText(text);
    if (formBuilt())
        designer::showTextAndFont(*form, shownRecord, p, false);
    loading = was;
}

// Stores the memo's text for the selected tab. Positions above 0 are written as a 32-bit count of
// UTF-16 units followed by the units in little-endian order: "Hi" becomes 2, 0, 0, 0, 0x48, 0,
// 0x69, 0. A character outside the basic plane counts as two units.
void ZidProperties::storeCaptionText(const QString& text)
{
    const int p = textTabPosition();
    if (p == 0) {
        shownRecord.updateCaption(text);
        return;
    }
    tamb::Bytes value;
    tamb::appendLe32(value, static_cast<std::uint32_t>(text.size()));
    for (const QChar c : text) {
        value.push_back(static_cast<std::uint8_t>(c.unicode() & 0xFF));
        value.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    }
    // The Latin-1 tag of the position is left as it is; showTextTab reads the UTF-16 tag first, so
    // the new text is the one shown.
    tamb::setTag(shownRecord.typeTags, kZevCaptionTags[p], value);
}

// Dispatches on the handler name, then on the sender's tag and name. Most branches return; an
// event that matches no inner case of some blocks runs on to the generic store at the end. Changes
// made by the code itself must be wrapped in loading, or they would come back through here as
// edits.
void ZidProperties::recordControlEvent(const dfm::Event& e)
{
    if (loading || !recordDecoded)
        return;
    QObject* s = e.sender;
    const QString& h = e.handler;
    const QString name = zevName(s);
    const int tag = zevTag(s);
    // These are references into the working record, so a read after one of the setters sees the
    // new value.
    tamb::TagList& base = shownRecord.base;
    tamb::TagList& types = shownRecord.typeTags;
    const auto is = [&](const char* handler) { return h == QLatin1String(handler); };
    const auto named = [&](const char* control) { return name == QLatin1String(control); };
    const auto notPorted = [&] {
        if (statusHook && s)
            statusHook(QStringLiteral("%1 (%2): its field is not ported yet").arg(name, h));
    };
    // A control the property table cannot store is reported through the status hook, and the
    // record is not marked as edited.
    const auto generic = [&] {
        if (storeControlValue(s))
            recordEdited();
        else
            notPorted();
    };
    // A lamp number typed into the sender: the slot of a list of count takes it when valid.
    const auto lampNumber = [&](int slot, int count, int fallback) {
        int v = 0;
        // An invalid number leaves the slot as it was. The lambda does not mark the record as
        // edited, so each caller does that when it returns true.
        if (!validateLampNumberEdit(s, fallback, 624, v))
            return false;
        setLampSlot(slot, v, count);
        return true;
    };
    // A reel, disc, flip or band reel number: machines hold ten reels.
    const auto reelNumber = [&] {
        const int v = editIntValue(s, 0);
        // Ten and above are ignored and the stored number stays; blank or unreadable text counts
        // as 0.
        if (v >= 10)
            return;
        setBaseScalar(5, v);
        recordEdited();
    };
    const auto edited = [&] { recordEdited(); };

    // The twelve lamp slots are shown four at a time, so the pages start at slots 0, 4 and 8.
    // Turning a page changes the view alone and does not mark the record as edited.
    if (is("PageClick") && (named("Page1") || named("Page2") || named("Page3"))) {
        showLampPage(named("Page2") ? 4 : named("Page3") ? 8 : 0);
        return;
    }
    if (is("TextTabChange") && named("TextTab")) {
        showTextTab();
        return;
    }
    // Number1 to Number4 carry tags 0 to 3. The same four edits serve each page, which is why the
    // slot is the tag plus firstLamp: Number3 with firstLamp at 8 is slot 10.
    if (is("LampNumberChange") && tag >= 0 && tag <= 3 && name == QStringLiteral("Number%1").arg(tag + 1)) {
        int v = 0;
        if (!validateLampNumberEdit(s, -2, 624, v))
            return;
        setLampSlot(tag + firstLamp, v, designer::lampSlotCount(shownRecord.type));
        if (tag == 0)
            setBaseScalar(5, v);
        return edited();
    }
    if (is("LampEditChange")) {
        const QString text = qobject_cast<QLineEdit*>(s) ? qobject_cast<QLineEdit*>(s)->text() : QString();
        if (tag == 0 && named("LampButton")) {
            int number = 0;
            // Tag 23 says whether there is a button at all and tag 24 which one. Both are needed,
            // since 0 in tag 24 can be a real button number as well as the value left by a blank
            // edit.
            setBaseScalar(23, text.isEmpty() ? 0 : 1);
            if (!text.isEmpty() && !zevTruncated(text, 1.0, number))
                number = 0;
            setBaseScalar(24, number);
            resetCoin();
            return edited();
        }
        if (tag == 1 && named("LampProp1")) {
            // The same edit means something different for each shape, so the shape in tag 10 picks
            // the target tag and the scale. A scale of 2 stores half units: with shape 7, typing
            // 3.5 stores 7 in tag 11.
            const int shape = tamb::tagInt(types, 10, 0);
            int v = 0;
            const auto scaled = [&](double k) {
                int out = 0;
                return zevTruncated(text, k, out) ? out : 0;
            };
            if (shape == 2 || shape == 3)
                v = scaled(1.0), setTypeScalar(12, v);
            else if (shape == 7 || shape == 8)
                v = scaled(2.0), setTypeScalar(11, v);
            else if (shape == 17)
                v = scaled(2.0), setTypeScalar(106, v);
            else
                return notPorted();
            return edited();
        }
        if (tag == 2 && named("LampProp2")) {
            int v = 0;
            const int shape = tamb::tagInt(types, 10, 0);
            if (shape == 17)
                setTypeScalar(107, zevTruncated(text, 2.0, v) ? v : 0);
            else
                setTypeScalar(13, zevTruncated(text, 1.0, v) ? v : 0);
            return edited();
        }
        if (tag == 3 && named("LampInhibit")) {
            // A blank inhibit number is stored as -1, because 0 is a valid number.
            setBaseScalar(74, editIntValue(s, -1));
            return edited();
        }
        return;
    }
    if (is("LampShapeChange") && named("LampShape")) {
        auto* c = qobject_cast<QComboBox*>(s);
        const int i = c ? c->currentIndex() : -1;
        // Picking the shape that is already stored must do nothing, or the offsets and shape
        // properties below would be reset for no change.
        if (!c || i == tamb::tagInt(types, 10, 0))
            return;
        setTypeScalar(33, 0);
        setTypeScalar(34, 0);
        setTypeScalar(10, i);
        // These shapes have equal sides. Tag 62 carries that to recordBoundsChanged, which then
        // keeps width and height the same.
        setBaseScalar(62, (i == 1 || i == 3 || i == 5 || i == 7 || i == 17) ? 1 : 0);
        // Shape 7 needs starting values of its own. Tag 11 holds half units, so the 10 is what
        // typing 5 into LampProp1 would store.
        if (i == 7) {
            setTypeScalar(14, 50);
            setTypeScalar(11, 10);
        } else {
            setTypeScalar(14, 0);
        }
        const bool was = loading;
        loading = true;
        setEditText(QStringLiteral("XOff"), QStringLiteral("0"));
        setEditText(QStringLiteral("YOff"), QStringLiteral("0"));
        showLampShape();
        loading = was;
        return edited();
    }
    if (is("LampCheckBoxClick")) {
        // The tick is stored first; the branches below deal only with what it drags along in other
        // controls and tags.
        storeControlValue(s);
        if (tag == 0 && named("Graphic")) {
            setEnabled(QStringLiteral("NoStretch"), zevChecked(s));
        } else if (tag == 7 && named("LEDLamp")) {
            // Without the LED option the RGB option cannot stay on, so it is unticked and its tag
            // cleared. The loading flag keeps that untick from running the RGBLamp branch, which
            // would empty slots 3 to 11.
            if (!zevChecked(s)) {
                const bool was = loading;
                loading = true;
                setCheckBox(QStringLiteral("RGBLamp"), false);
                loading = was;
                setTypeScalar(105, 0);
            }
            setEnabled(QStringLiteral("RGBLamp"), zevChecked(s));
            showLampPage(firstLamp);
        } else if (tag == 8 && named("RGBLamp")) {
            // Switching RGB on or off keeps the first three slots and empties the rest; the page
            // is then redrawn from the changed list.
            std::vector<int> slots = shownRecord.lampSlots(12);
            std::fill(slots.begin() + 3, slots.end(), -2);
            shownRecord.setLampSlots(slots);
            showLampPage(firstLamp);
        }
        return edited();
    }
    if (is("ButtonEditChange")) {
        if ((tag == 0 && named("ButtonNumber1")) || (tag == 1 && named("ButtonNumber2"))) {
            if (lampNumber(tag, 2, -2))
                edited();
            return;
        }
        if (tag == 3 && named("ButtonNumber")) {
            const QString text = qobject_cast<QLineEdit*>(s)->text();
            int number = 0;
            // A blank edit clears the button flag and tag 24 but leaves the component number in
            // tag 5 alone; a number goes into both tag 5 and tag 24.
            if (text.isEmpty()) {
                setBaseScalar(23, 0);
            } else {
                number = zevIntOr(text, 0);
                setBaseScalar(23, 1);
                setBaseScalar(5, number);
            }
            setBaseScalar(24, number);
            resetCoin();
            return edited();
        }
        if (tag == 4 && named("ButtonInhibit")) {
            setBaseScalar(74, editIntValue(s, -1));
            return edited();
        }
        return notPorted();
    }
    if (is("ButtonCheckboxClick") && named("ButtonInverted")) {
        setBaseOrTypeTag(60, 10, zevChecked(s) ? 1 : 0);
        return edited();
    }
    if (is("ReelEditChange")) {
        // The fifteen lamp edits carry three separate runs of tags, each mapped to five slots: 9
        // to 13 give slots 0 to 4, 17 to 21 give 5 to 9, and 26 to 30 give 10 to 14. Tag 19 is
        // slot 7, which is ReelLamp8.
        int slot = -1;
        if (tag >= 9 && tag <= 13)
            slot = tag - 9;
        else if (tag >= 17 && tag <= 21)
            slot = tag - 12;
        else if (tag >= 26 && tag <= 30)
            slot = tag - 16;
        if (slot >= 0 && name == QStringLiteral("ReelLamp%1").arg(slot + 1)) {
            if (lampNumber(slot, 15, -2))
                edited();
            return;
        }
        if (tag == 14 && named("ReelNumber"))
            return reelNumber();
        if (tag == 24 && named("ReelWidth")) {
            // The record keeps half the reel width, rounded toward zero, so 101 stores 50. A half
            // larger than the component's own width in base tag 4 is refused and the old value
            // stays.
            const int half = editIntValue(s, 0) / 2;
            const int w = tamb::tagInt(base, 4, 0);
            if (half < -w || half > w)
                return;
            setTypeScalar(37, half);
            return edited();
        }
        return generic();
    }
    if (is("ReelCheckBoxClick")) {
        // The two options share type tag 31, with 2 for ReelDouble, 1 for ReelIGT and 0 for
        // neither, so they exclude each other. The other box is unticked under loading; its own
        // click handling would overwrite the tag.
        if ((tag == 8 && named("ReelDouble")) || (tag == 9 && named("ReelIGT"))) {
            const bool was = loading;
            loading = true;
            setCheckBox(tag == 8 ? QStringLiteral("ReelIGT") : QStringLiteral("ReelDouble"), false);
            loading = was;
            setTypeScalar(31, zevChecked(s) ? (tag == 8 ? 2 : 1) : 0);
            return edited();
        }
        storeControlValue(s);
        if (tag == 0 && named("ReelReversed")) {
            // Reversing the reel turns its offset round as well: 12 becomes -12, and a second
            // click brings 12 back. Record and edit are changed together so that they agree.
            const int offset = tamb::tagInt(types, 3, 0);
            if (offset != 0) {
                setTypeScalar(3, -offset);
                zevSetEditLoading(*this, QStringLiteral("ReelOffset"), QString::number(-offset));
            }
        } else if (tag == 3 && named("ReelLamps") && !zevChecked(s)) {
            // Turning the lamps off empties all fifteen slots at once; the edits are then blanked
            // under loading, because the record already holds the result.
            shownRecord.setLampSlots(std::vector<int>(15, -2));
            for (int k = 1; k <= 15; ++k)
                zevSetEditLoading(*this, QStringLiteral("ReelLamp%1").arg(k), QString());
        } else if (tag == 10 && named("Mirrored")) {
            for (const char* n : {"UpDown47", "MirrorBrightness", "Label361"})
                setEnabled(QLatin1String(n), zevChecked(s));
        }
        return edited();
    }
    if (is("ReelOffColour2Change") && named("ReelOffColour2")) {
        storeControlValue(s);
        auto* c = qobject_cast<QComboBox*>(s);
        for (const char* n : {"Edit11", "UpDown49", "Label402"})
            setEnabled(QLatin1String(n), c && c->currentIndex() == 3);
        return edited();
    }
    if (is("LampReverseClick") && named("LampReverse")) {
        if (tamb::tagInt(types, 7, 0) == 0)
            return;
        // Each group of five slots is reversed within itself and the groups keep their places: 1 2
        // 3 4 5 becomes 5 4 3 2 1.
        std::vector<int> slots = shownRecord.lampSlots(15);
        for (int g = 0; g < 3; ++g)
            std::reverse(slots.begin() + 5 * g, slots.begin() + 5 * g + 5);
        shownRecord.setLampSlots(slots);
        for (int k = 0; k < 15; ++k)
            zevSetEditLoading(*this, QStringLiteral("ReelLamp%1").arg(k + 1),
                              zevSlotText(slots[static_cast<std::size_t>(k)]));
        return edited();
    }
    if (is("DiscEditChange") && tag == 12 && named("DiscReelNumber"))
        return reelNumber();
    if (is("DiscReelCheckBoxClick") && tag == 1 && named("DiscReversed")) {
        setBaseOrTypeTag(64, 18, zevChecked(s) ? 1 : 0);
        return edited();
    }
    if (is("BandReelEditChange")) {
        // The property table's index says which lamp slot or number each edit is.
        designer::PropertyDescriptor row;
        const bool hasRow = designer::findDescriptor(shownRecord.type, name.toStdString(), row);
        const int index = hasRow ? row.index : -1;
        // Rows 5 to 44 are the forty band lamps, so the slot is the row index less 5: index 12 is
        // slot 7.
        if (hasRow && row.kind == 'n' && index >= 5 && index <= 44) {
            if (lampNumber(index - 5, 40, -2))
                edited();
            return;
        }
        if (hasRow && index == 48)
            return reelNumber();
        return generic();
    }
    if (is("BandReelCheckBoxClick")) {
        storeControlValue(s);
        if (tag == 2 && named("BandReelLamps") && !zevChecked(s)) {
            std::vector<int> slots = shownRecord.lampSlots(40);
            std::fill(slots.begin(), slots.begin() + 5, -2);
            shownRecord.setLampSlots(slots);
        }
        return edited();
    }
    if (is("FlipReelEditChange")) {
        if (tag == 0 && named("FlipReelNumber"))
            return reelNumber();
        if (tag >= 5 && tag <= 7 && name == QStringLiteral("FlipReelLamp%1").arg(tag - 4)) {
            if (lampNumber(tag - 5, 24, -2))
                edited();
            return;
        }
        return generic();
    }
    if (is("FlipReelCheckboxClick")) {
        if (tag == 2 && named("FlipReelLamps")) {
            setTypeScalar(6, zevChecked(s) ? 1 : 0);
            return edited();
        }
        if (tag == 4 && named("CheckBox4")) {
            setTypeScalar(11, zevChecked(s) ? 1 : 0);
            return edited();
        }
        return;
    }
    if (is("SegmentEditChange")) {
        if (tag == 4 && named("SegmentNumber")) {
            // Sixty-four digits: numbers 0 to 63.
            const int v = editIntValue(s, 0);
            if (v < 0 || v > 63)
                return;
            setBaseScalar(5, v);
            return edited();
        }
        // A blank segment lamp is stored as -1, unlike the -2 used for the reel and button lamps;
        // both are shown as blank.
        if (tag >= 5 && tag <= 20 && name == QStringLiteral("SegmentLamp%1").arg(tag - 4)) {
            if (lampNumber(tag - 5, 16, -1))
                edited();
            return;
        }
        return generic();
    }
    // The button's tag doubles as the number of edits to fill. With 10 in SegmentLamp1 and an
    // increment of 2, Fill8 types 12 into SegmentLamp2 and goes on to 24 in SegmentLamp8. Nothing
    // happens unless the segments are programmable and the first number is valid.
    if (is("FillClick") && ((tag == 8 && named("Fill8")) || (tag == 16 && named("Fill16")))) {
        const int n = zevIntOr(editText(QStringLiteral("SegmentLamp1")), -1);
        if (!checkBoxValue(QStringLiteral("SegmentProgrammable"), false) || n < 0)
            return;
        const int step = zevIntOr(editText(QStringLiteral("Increment")), 1);
        for (int k = 2; k <= std::min(tag, 16); ++k)
            zevTypeInto(*this, QStringLiteral("SegmentLamp%1").arg(k), QString::number(n + (k - 1) * step));
        return edited();
    }
    // Each edit is emptied as if by hand, so the slots are cleared and the record marked by the
    // edits' own handling.
    if (is("ClearClick") && named("Clear")) {
        for (int k = 1; k <= 16; ++k)
            zevTypeInto(*this, QStringLiteral("SegmentLamp%1").arg(k), QString());
        return;
    }
    if (is("AlphaEditChange") && tag == 2 && named("AlphaNumber")) {
        const int v = editIntValue(s, 0);
        if (v >= 4)
            return;
        setBaseScalar(5, v);
        return edited();
    }
    if (is("CharsetClick") && ((tag == 0 && named("OldCharset")) || (tag == 1 && named("NewCharset")) ||
                               (tag == 2 && named("BFMCharset")))) {
        // The tags 0, 1 and 2 of the three buttons are themselves the stored character set values.
        setTypeScalar(12, tag);
        return edited();
    }
    if (is("LEDEditChange")) {
        // An LED is addressed either by a lamp number or by a digit and a segment. Entering a
        // number sets the segment tag to -1 and clears the digit controls, so only one form of
        // address is left.
        if (tag == 0 && named("LEDNumber")) {
            int v = 0;
            if (!validateLampNumberEdit(s, -1, 624, v))
                return;
            setBaseScalar(5, v);
            setLampSlot(0, v, 1);
            setTypeScalar(4, -1);
            const bool was = loading;
            loading = true;
            setEditText(QStringLiteral("LEDDigit"), QString());
            if (QComboBox* c = findComboBox(QStringLiteral("LEDSegment")))
                c->setCurrentIndex(-1);
            loading = was;
            return edited();
        }
        if (tag == 1 && named("LEDDigit")) {
            setBaseScalar(5, editIntValue(s, -1));
            const bool was = loading;
            loading = true;
            setEditText(QStringLiteral("LEDNumber"), QString());
            // A digit needs a segment. One already chosen is kept; after a plain lamp number,
            // where the tag is -1, the first segment is selected.
            if (tamb::tagInt(types, 4, -1) == -1) {
                if (QComboBox* c = findComboBox(QStringLiteral("LEDSegment")))
                    c->setCurrentIndex(0);
                setTypeScalar(4, 0);
            }
            loading = was;
            return edited();
        }
    }
    if (is("LEDComboChange")) {
        storeControlValue(s);
        if (tag == 0 && named("LEDSegment")) {
            setTypeScalar(4, qobject_cast<QComboBox*>(s) ? qobject_cast<QComboBox*>(s)->currentIndex() : 0);
            // Choosing a segment switches to the digit form of address, so the lamp number is
            // blanked, without storing that blank.
            zevSetEditLoading(*this, QStringLiteral("LEDNumber"), QString());
        }
        return edited();
    }
    if (is("RGBLedNbrChange")) {
        if (tag == 0 && named("RGBLedNumber")) {
            int v = 0;
            if (!validateLampNumberEdit(s, -1, 624, v))
                return;
            setBaseScalar(5, v);
            return edited();
        }
        static constexpr const char* colours[] = {"RedNumber", "GreenNumber", "BlueNumber", "WhiteNumber"};
        // The range test comes first because the tag indexes the name table. Red, green, blue and
        // white are slots 0 to 3.
        if (tag >= 1 && tag <= 4 && named(colours[tag - 1])) {
            if (lampNumber(tag - 1, 4, -2))
                edited();
            return;
        }
    }
    if (is("RGBMuxLedClick") && tag == 0 && named("RGBMuxLed")) {
        const bool on = zevChecked(s);
        const bool was = loading;
        loading = true;
        for (const char* n : {"RedNumber", "GreenNumber", "BlueNumber"}) {
            if (on)
                setEditText(QLatin1String(n), QString());
            setEnabled(QLatin1String(n), !on);
        }
        loading = was;
        std::vector<int> slots = shownRecord.lampSlots(4);
        // The three colour slots are emptied when the option goes on and also when it goes off;
        // the white slot keeps its number.
        std::fill(slots.begin(), slots.begin() + 3, -2);
        shownRecord.setLampSlots(slots);
        setTypeScalar(6, on ? 1 : 0);
        return edited();
    }
    if (is("CheckboxEditChange") && named("CheckboxNumber")) {
        const int v = editIntValue(s, -1);
        // Blank text and an unchanged number are ignored. A new one goes into both the component
        // number and the button number, which are kept equal.
        if (v == -1 || v == tamb::tagInt(base, 24, 0))
            return;
        setBaseScalar(5, v);
        setBaseScalar(24, v);
        return edited();
    }
    if (is("BorderClick") && ((tag == 1 && named("BorderOuter")) || (tag == 2 && named("BorderInner")))) {
        // The tags serve as bit masks: 1 for the outer border, 2 for the inner. With both on the
        // value is 3, and unticking the outer one leaves 2.
        int bits = tamb::tagInt(types, 4, 0);
        bits = zevChecked(s) ? (bits | tag) : (bits & ~tag);
        setTypeScalar(4, bits);
        return edited();
    }
    if (is("BitmapCheckBoxClick") && tag == 1 && named("BitmapCustomTransparentColour"))
        return edited();
    if (is("VideoEditChange") && ((tag == 1 && named("LeftSkew")) || (tag == 2 && named("RightSkew")))) {
        int v = 0;
        const bool number = zevParseInt(qobject_cast<QLineEdit*>(s)->text(), v);
        // Each side has two tags that can hold its skew: 2 and 5 for the left, 3 and 6 for the
        // right. Both are removed, in loops because a tag may occur more than once, and a nonzero
        // skew is then written to the second. No skew therefore means no tag.
        const int drop[2] = {tag == 1 ? 2 : 3, tag == 1 ? 5 : 6};
        for (int t : drop)
            while (tamb::findTag(types, t))
                tamb::removeTag(types, t);
        if (number && v != 0)
            tamb::setTagInt(types, drop[1], v);
        return edited();
    }
    if (is("BFMVideoSizeClick") && tag >= 0 && tag <= 3) {
        static constexpr const char* sizes[] = {"Video600800V", "Video480640V", "Video800600H",
                                                "Video640480H"};
        if (named(sizes[tag])) {
            setTypeScalar(1, tag);
            return edited();
        }
    }
    if (is("RBChange") && tag == 1 && named("RBNumber")) {
        setBaseScalar(5, editIntValue(s, 0));
        return edited();
    }
    if (is("PrismStyleClick") && tag == 1 && named("PrismHorizontal")) {
        setBaseOrTypeTag(76, 8, zevChecked(s) ? 1 : 0);
        return edited();
    }
    // Selecting another digit only reloads the digit's controls from the record, under loading so
    // that they do not store themselves.
    if (is("DigitsChange") && named("Digits")) {
        const bool was = loading;
        loading = true;
        showDigit();
        loading = was;
        return;
    }
    if (is("BlockEditChange")) {
        if (tag == 14 && named("SSBNumber")) {
            int v = 0;
            if (!validateLampNumberEdit(s, -1, 48, v))
                return;
            // One slot per digit, so the selected digit is the slot index; the display number
            // itself must be below 48.
            setLampSlot(currentDigit(), v, 48);
            return edited();
        }
        if (tag >= 15 && tag <= 22 && name == QStringLiteral("SSBDigit%1").arg(tag - 14)) {
            // The array has eight ints for each of the 48 digits, 384 in all. For digit 3,
            // SSBDigit2 with tag 16 is entry 8 * 3 + 1 = 25.
            setIntArrayEntry(27, 8 * currentDigit() + tag - 15, editIntValue(s, -1), 384);
            return edited();
        }
        const bool stored = storeControlValue(s);
        // Rows and columns decide which digits exist, so the digit tabs are rebuilt before the
        // current digit is shown again.
        if ((tag == 2 && named("SSRows")) || (tag == 3 && named("SSColumns"))) {
            const bool was = loading;
            loading = true;
            fillDigitTabs();
            showDigit();
            loading = was;
        }
        if (stored)
            return edited();
        return notPorted();
    }
    if (is("SSCheckboxClick")) {
        static constexpr std::pair<int, const char*> boxes[] = {{1, "SSDPOn"},    {2, "SSAutoDP"},
                                                                {5, "SSZeroOn"},  {6, "SSProgrammable"},
                                                                {7, "SSVisible"}, {8, "SSDPOff"}};
        // This table runs parallel to the one above and must keep its order: the box at position k
        // is stored in the type tag at position k, as one byte per digit.
        static constexpr int tags[] = {9, 17, 13, 11, 19, 29};
        for (std::size_t k = 0; k < std::size(boxes); ++k)
            if (tag == boxes[k].first && named(boxes[k].second)) {
                setByteArrayEntry(tags[k], currentDigit(), zevChecked(s) ? 1 : 0, 48);
                if (tag == 6) {
                    const bool was = loading;
                    loading = true;
                    showDigit();
                    loading = was;
                }
                return edited();
            }
    }
    if (is("SSBFillClick") && named("SSBFill")) {
        const int n = zevIntOr(editText(QStringLiteral("SSBDigit1")), -1);
        const int step = zevIntOr(editText(QStringLiteral("SSBIncrement")), 1);
        // The limit keeps the last number, n + 7 * step, below 624 for a positive step. With a
        // step of 1 the first number may be at most 615, which ends at 622.
        if (!checkBoxValue(QStringLiteral("SSProgrammable"), false) || n < 0 || n >= (78 - step) * 8)
            return;
        for (int k = 2; k <= 8; ++k)
            zevTypeInto(*this, QStringLiteral("SSBDigit%1").arg(k), QString::number(n + (k - 1) * step));
        return edited();
    }
    if (is("SSBClearClick") && named("SSBClear")) {
        for (int k = 1; k <= 8; ++k)
            zevTypeInto(*this, QStringLiteral("SSBDigit%1").arg(k), QString());
        return;
    }
    const auto showDiscSlot = [&] {
        // LampNum counts from 1 while the list counts from 0. A position outside 1 to 64 shows a
        // blank number instead of reading past the list.
        const int n = zevIntOr(editText(QStringLiteral("LampNum")), 1);
        const std::vector<int> slots = shownRecord.lampSlots(64);
        const int v = n >= 1 && n <= 64 ? slots[static_cast<std::size_t>(n - 1)] : -1;
        zevSetEditLoading(*this, QStringLiteral("LampNumber"), zevSlotText(v));
    };
    if (is("LampNumChange") && named("LampNum"))
        return showDiscSlot();
    if (is("LampValueChanged") && named("LampNumber")) {
        int v = 0;
        if (!validateLampNumberEdit(s, -1, 624, v))
            return;
        // A position outside 1 to 64 gives an index that setLampSlot ignores, so no range test is
        // needed here.
        setLampSlot(zevIntOr(editText(QStringLiteral("LampNum")), 1) - 1, v, 64);
        return edited();
    }
    if (is("ClearAllButtonClick") && named("ClearAllButton")) {
        // Clearing the lamps must leave base tag 28 unchanged. Its bytes are saved before the
        // slots are written and put back afterwards; if the tag was not there before, one that
        // appeared in between is removed.
        const bool had = tamb::findTag(base, 28) != nullptr;
        const tamb::Bytes kept = tamb::RecTags::bytes(base, 28);
        shownRecord.setLampSlots(std::vector<int>(64, -2));
        if (had)
            tamb::setTag(base, 28, kept);
        else
            while (tamb::findTag(base, 28))
                tamb::removeTag(base, 28);
        zevSetEditLoading(*this, QStringLiteral("LampNumber"), QString());
        return edited();
    }
    // The button's tag is the direction of the turn, -1 or 1. The row length comes from type tag
    // 152 when present and from tag 2 otherwise.
    if (is("RotateClick") && ((tag == -1 && named("RotateLeft")) || (tag == 1 && named("RotateRight")))) {
        const int n = tamb::findTag(types, 152) ? tamb::tagInt(types, 152, 0) : tamb::tagInt(types, 2, 0);
        if (n <= 0)
            return;
        const std::vector<int> old = shownRecord.lampSlots(64);
        std::vector<int> slots = old;
        // Up to 16 positions there are four rows, which at 16 use all 64 slots; longer rows leave
        // room for two. With n at 40 the second row has only 24 positions.
        const int rows = n <= 16 ? 4 : 2;
        for (int r = 0; r < rows; ++r) {
            // Only the positions of the row that exist turn, so no number falls off its end.
            const int first = r * n;
            const int m = std::min(n, 64 - first);
            for (int k = 0; k < m; ++k) {
                // The remainder of a negative number is negative in C++, so m is added and the
                // remainder taken again: turning left from position 0 in a row of 12 gives -1,
                // then 11. Reading from the old copy keeps moved numbers from being overwritten.
                const int to = ((k + tag) % m + m) % m;
                slots[static_cast<std::size_t>(first + to)] = old[static_cast<std::size_t>(first + k)];
            }
        }
        shownRecord.setLampSlots(slots);
        showDiscSlot();
        return edited();
    }
    if (is("TransparencyTypeChange") && named("TransparencyType")) {
        auto* c = qobject_cast<QComboBox*>(s);
        const int i = c ? c->currentIndex() : -1;
        // Both tags are written each time, so at most one of them is 1; any other entry of the
        // list clears both.
        setTypeScalar(8, i == 1 ? 1 : 0);
        setTypeScalar(15, i == 2 ? 1 : 0);
        return edited();
    }
    if (is("ShowAlphaClick") && named("ShowAlpha")) {
        renderPreview();
        return;
    }
    // Whatever no branch above has finished is looked up in the property table.
    generic();
}

void ZidProperties::boundsEvent(const dfm::Event& e)
{
    if (loading)
        return;
    if (shownKind == 9) {
        recordBoundsChanged(e.sender);
        return;
    }
    // The background's size waits for Apply; an item's rectangle is stored at once.
    if (shownKind == -1)
        setEdited(true);
    else
        classicBoundsChanged();
}

// Rereads all the position edits and stores them together, whichever of them changed. Blank or
// unreadable edits count as 0 for the position and 1 for the size.
void ZidProperties::recordBoundsChanged(QObject* sender)
{
    if (!recordDecoded)
        return;
    const int x = zevIntOr(editText(QStringLiteral("PosX")), 0);
    const int y = zevIntOr(editText(QStringLiteral("PosY")), 0);
    int w = zevIntOr(editText(QStringLiteral("PosWidth")), 1);
    int h = zevIntOr(editText(QStringLiteral("PosHeight")), 1);
    // A square component has one free side. If the sender's tag is nonzero the width follows the
    // height, otherwise the height follows the width. The other edit is set under loading so that
    // it does not start a second round.
    if (tamb::tagInt(shownRecord.base, 62, 0) != 0) {
        const bool was = loading;
        loading = true;
        if (zevTag(sender) != 0) {
            w = h;
            setEditText(QStringLiteral("PosWidth"), QString::number(w));
        } else {
            h = w;
            setEditText(QStringLiteral("PosHeight"), QString::number(h));
        }
        loading = was;
    }
    // The angle is kept in half degrees, so 22.5 is stored as 45. Unreadable text or an angle
    // beyond 360 either way counts as 0.
    int halfDegrees = 0;
    {
        bool ok = false;
        const double a = editText(QStringLiteral("Angle")).trimmed().toDouble(&ok);
        if (ok && std::isfinite(a) && a >= -360.0 && a <= 360.0)
            halfDegrees = static_cast<int>(std::trunc(2.0 * a));
    }
    // A type 25 component narrower than 16 is refused as a whole: its position, height and angle
    // are not stored either.
    if (shownRecord.type == 25 && w < 16)
        return;
    // Type 1 keeps its stored position; only its size and angle follow the edits.
    if (shownRecord.type != 1) {
        setBaseScalar(1, x);
        setBaseScalar(2, y);
    }
    // Tag 4 is the width and tag 3 the height, and neither may fall below 1.
    setBaseScalar(4, w < 2 ? 1 : w);
    setBaseScalar(3, h < 2 ? 1 : h);
    // A zero angle is written only over an existing one, so an unturned component does not gain
    // the tag.
    if (halfDegrees != 0 || tamb::findTag(shownRecord.base, 8))
        setBaseScalar(8, halfDegrees);
    recordEdited();
}

// The panel keeps its colour in the "rgb" property, and white is the start when it has none. For a
// record the choice goes into the working copy at once; for other components the panel is just
// marked as changed for a later Apply.
void ZidProperties::pickColour(QWidget* panel)
{
    if (!panel || !formBuilt())
        return;
    const QVariant held = panel->property("rgb");
    const QColor start = held.isValid() ? QColor::fromRgb(held.toUInt() & 0xFFFFFFu) : QColor(Qt::white);
    QColor chosen;
    if (colourPrompt) {
        if (!colourPrompt(start, chosen))
            return;
    } else {
        chosen = QColorDialog::getColor(start, window(), QStringLiteral("Colour"));
        if (!chosen.isValid())
            return;
    }
    const std::uint32_t rgb = chosen.rgb() & 0xFFFFFFu;
    if (shownKind == 9) {
        // Confirming the colour already shown must not mark the record as edited.
        if (rgb == (start.rgb() & 0xFFFFFFu))
            return;
        designer::setPanelColour(panel, rgb);
        storeColour(panel, rgb);
        return;
    }
    designer::setPanelColour(panel, rgb);
    panel->setProperty("changed", true);
    setEdited(true);
}

bool ZidProperties::storeColour(QWidget* panel, std::uint32_t rgb)
{
    // The text colour panels show the caption font's colour, which the font entry keeps as
    // 0x00BBGGRR.
    static constexpr std::pair<int, const char*> textPanels[] = {
        {4, "LampTextColour"}, {5, "ButtonTextColour"}, {10, "LabelTextColour"}, {20, "CheckboxTextColour"}};
    const QString name = zevName(panel);
    for (const auto& [type, control] : textPanels)
        if (shownRecord.type == type && name == QLatin1String(control)) {
            const int p = textTabPosition();
            designer::FontField font;
            if (!designer::readFont(shownRecord, p, font))
                return false;
            // Red and blue change places for the font entry: 0x112233 is stored as 0x332211.
            font.colour =
                static_cast<std::int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
            storeFontEntry(shownRecord, p, font);
            recordEdited();
            return true;
        }
    designer::PropertyDescriptor row;
    if (designer::findDescriptor(shownRecord, recordDecoded, name.toStdString(), row) && row.kind == 'c') {
        // Other colours keep the order of the panel and get a full alpha byte: 0x112233 is stored
        // as 0xFF112233.
        storeDescriptorValue(row, static_cast<std::int32_t>((rgb & 0xFFFFFFu) | 0xFF000000u));
        recordEdited();
        return true;
    }
    if (statusHook)
        statusHook(QStringLiteral("%1: the field of this colour is not ported yet").arg(name));
    return false;
}

// Components other than records have their own font path. For a record the first font must be
// readable, because it is the starting point for a text position that has no font yet.
void ZidProperties::pickFont()
{
    if (formBuilt() && shownKind != 9) {
        pickClassicFont();
        return;
    }
    if (!formBuilt() || !recordDecoded)
        return;
    const int p = textTabPosition();
    designer::FontField first, start;
    if (!designer::readFont(shownRecord, 0, first))
        return;
    if (!designer::readFont(shownRecord, p, start))
        start = first;
    QFont chosen;
    if (fontPrompt) {
        if (!fontPrompt(designer::fontFromEntry(start), chosen))
            return;
    } else {
        bool ok = false;
        chosen = QFontDialog::getFont(&ok, designer::fontFromEntry(start), window(), QStringLiteral("Font"));
        if (!ok)
            return;
    }
    // Starting from the old entry keeps what the dialog does not offer, such as the text colour.
    designer::FontField out = start;
    out.read = true;
    out.name = chosen.family();
    // Qt gives a point size of -1 for a font set in pixels. Its pixel size is then converted at 96
    // pixels to the inch, so 16 pixels become 12 points.
    out.size = chosen.pointSize() >= 1 ? chosen.pointSize()
                                       : static_cast<int>(std::lround(chosen.pixelSize() * 72.0 / 96.0));
    // The style is a set of bits: 1 bold, 2 italic, 4 underlined, 8 struck out, so bold italic is
    // 3. A weight has to be above 500 to count as bold, which leaves the medium weight plain.
    out.style = (chosen.weight() > 500 ? 1 : 0) | (chosen.italic() ? 2 : 0) | (chosen.underline() ? 4 : 0) |
                (chosen.strikeOut() ? 8 : 0);
    storeFontEntry(shownRecord, p, out);
    const bool was = loading;
    loading = true;
    designer::showTextAndFont(*form, shownRecord, p, true);
    loading = was;
    recordEdited();
}
