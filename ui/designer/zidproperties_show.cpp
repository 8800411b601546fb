// Showing a component record in the properties window: its page, the common controls, every
// field of the property table, and the displays the table cannot express (lamp pages and shapes,
// coins and effects, reel and LED extras, seven-segment block digits).
#include "layout/videoskew.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/virtualkeys.h"
#include "ui/designer/coins.h"
#include "ui/designer/fields.h"
#include "ui/designer/propertiesform.h"
#include "ui/designer/zidproperties.h"

#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/tabs.h"
#include "forms/tabset.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Base tag 10's default: the types whose size cannot be changed on screen.
bool zidSizeLockedType(int type)
{
    // This counts only for a record without tag 10, since a stored value overrides it.
    static constexpr int locked[] = {21, 26, 27, 28, 29, 34, 35, 36, 37, 39};
    return std::find(std::begin(locked), std::end(locked), type) != std::end(locked);
}

// Base tag 11's default: the types that cannot be turned.
bool zidAngleLockedType(int type)
{
    // Separate from the size list because the two differ: type 6, for one, can be resized but not
    // turned.
    static constexpr int locked[] = {1, 6, 15, 27, 28, 31, 35, 39, 40, 47};
    return std::find(std::begin(locked), std::end(locked), type) != std::end(locked);
}

// Six significant digits without trailing zeros: 4.5 stays 4.5 and 2.0 becomes 2.
QString zidFloatText(double v)
{
    return QString::number(v, 'g', 6);
}

// Looks for the tag first, so that the fallback stands for a missing tag and a stored 0 still
// counts as a value.
int zidTagOr(const tamb::TagList& list, int tag, int fallback)
{
    return tamb::findTag(list, tag) ? tamb::tagInt(list, tag, fallback) : fallback;
}

// The position in this array is the segment number kept in type tag 4 of a type 18 record, so the
// order must not change.
const char* const kZidLedSegments[] = {"Top",         "Top Right", "Bottom Right", "Bottom",
                                       "Bottom Left", "Top Left",  "Centre",       "DP"};

// Indexed by lamp number from 0 over three pages of four, so there must be twelve entries.
const char* const kZidRgbTitles[] = {"Red Lamp",     "Green Lamp", "Blue Lamp",  "Yellow Lamp",
                                     "Magenta Lamp", "Teal Lamp",  "White Lamp", "Not Used",
                                     "Not Used",     "Not Used",   "Not Used",   "Not Used"};

} // namespace

// Fills the window from the shown record. Page, status bar and text tabs come first, as they need
// only the record's type. Then come the common controls, the rows of the property table, and last
// the displays for single types, which overwrite some of what the rows have put in.
void ZidProperties::showRecord()
{
    if (!formBuilt() || !cabinet || shownIndex < 0 ||
        static_cast<std::size_t>(shownIndex) >= cabinet->layout.records.size())
        return;
    const tamb::RecTags& r = shownRecord;
    // The type is taken from the layout's record because shownRecord holds nothing usable when
    // decoding has failed.
    const int type = static_cast<int>(cabinet->layout.records[static_cast<std::size_t>(shownIndex)].type);
    // Must be reset before any field is shown, since showField picks lamp slots and picture tags
    // by it.
    firstLamp = 0;
    showPage(designer::propertyPageOf(type));
    refreshStatusBar();
    if (auto* tabs = qobject_cast<dfm::VclTabSet*>(form->find(QStringLiteral("TextTab")))) {
        QStringList texts;
        if (type == 4) {
            texts << QStringLiteral("Off");
            for (int i = 1; i <= 8; ++i)
                texts << QStringLiteral("On%1").arg(i);
        } else {
            texts << QStringLiteral("All");
        }
        // Replacing the tabs would otherwise be reported as if the user had switched tabs.
        const bool blocked = tabs->blockSignals(true);
        tabs->setTabs(texts);
        tabs->blockSignals(blocked);
    }
    // The page is already right at this point, but there are no tags to fill it from.
    if (!recordDecoded) {
        if (statusHook)
            statusHook(
                QStringLiteral("record %1 is kept as it is: its tags are not all known").arg(shownIndex));
        return;
    }
    if (type == 4)
        showLampPage(0);
    const bool background = type == 1;
    // The background is shown at 0, 0 whatever its tags say.
    setEditText(QStringLiteral("PosX"), QString::number(background ? 0 : tamb::tagInt(r.base, 1, 0)));
    setEditText(QStringLiteral("PosY"), QString::number(background ? 0 : tamb::tagInt(r.base, 2, 0)));
    // A record with inBorder set can be neither moved, resized nor turned, even if its own tags
    // permit it.
    const bool locked = cabinet->layout.records[static_cast<std::size_t>(shownIndex)].inBorder != 0;
    const bool movable = zidTagOr(r.base, 9, background ? 0 : 1) != 0 && !locked;
    // The tag overrides the type's default, but the background stays fixed in size in either case.
    const bool sizable = zidTagOr(r.base, 10, zidSizeLockedType(type) ? 0 : 1) != 0 && !locked && !background;
    const bool turnable = zidTagOr(r.base, 11, zidAngleLockedType(type) ? 0 : 1) != 0 && !locked;
    for (const char* n : {"PosX", "PosY", "UpDownX", "UpDownY"})
        setEnabled(QLatin1String(n), movable);
    for (const char* n : {"PosWidth", "PosHeight", "UpDownWidth", "UpDownHeight"})
        setEnabled(QLatin1String(n), sizable);
    for (const char* n : {"Angle", "UpDownAngle"})
        setEnabled(QLatin1String(n), turnable);
    setEditText(QStringLiteral("PosWidth"), QString::number(tamb::tagInt(r.base, 4, 0)));
    setEditText(QStringLiteral("PosHeight"), QString::number(tamb::tagInt(r.base, 3, 0)));
    if (auto* memo = qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("ComponentText"))))
        memo->setPlainText(r.caption());
    // Each row names one control and the tag behind it; the rows of other types are skipped.
    for (const designer::PropertyDescriptor& row : designer::propertyDescriptors())
        if (row.type == type)
            showField(r, row);
    designer::FontField font;
    setEnabled(QStringLiteral("Font"), designer::readFont(r, 0, font));
    designer::showTextAndFont(*form, r, 0, true);
    // Steps that overwrite what the table rows put into the same controls.
    const QString buttonNumber =
        tamb::tagInt(r.base, 23, 0) != 0 && zidTagOr(r.base, 73, designer::kNoCoinIndex) == 71
            ? QString::number(tamb::tagInt(r.base, 24, 0))
            : QString();
    // A missing tag 74 leaves the edit empty, while a stored 0 is shown as 0.
    const int inhibit = zidTagOr(r.base, 74, -1);
    const QString inhibitText = inhibit >= 0 ? QString::number(inhibit) : QString();
    if (type == 4) {
        // The number from tag 24 appears only when tag 23 is set and tag 73 reads 71; in other
        // cases the edit is blank.
        setEditText(QStringLiteral("LampButton"), buttonNumber);
        setEditText(QStringLiteral("LampInhibit"), inhibitText);
        showLampShape();
        // These two controls can be used only while the flag in type tag 7 or 36 is set.
        setEnabled(QStringLiteral("NoStretch"), tamb::tagInt(r.typeTags, 7, 0) != 0);
        setEnabled(QStringLiteral("RGBLamp"), tamb::tagInt(r.typeTags, 36, 0) != 0);
    }
    if (type == 5) {
        setEditText(QStringLiteral("ButtonNumber"), buttonNumber);
        setEditText(QStringLiteral("ButtonInhibit"), inhibitText);
    }
    if (type == 4 || type == 5)
        showCoinKeyEffect();
    if (type == 28) {
        // The tabs must exist first, because showDigit reads which of them is selected.
        fillDigitTabs();
        showDigit();
    }
    if (type == 6) {
        QLineEdit* lampNum = findLineEdit(QStringLiteral("LampNum"));
        // A lamp number already entered in the open window is kept, so the same lamp stays in view
        // from one record to the next. Otherwise it starts at 1.
        if (lampNum && !(form->window->isVisible() && !lampNum->text().isEmpty()))
            lampNum->setText(QStringLiteral("1"));
        bool ok = false;
        const int n = lampNum ? lampNum->text().remove(QLatin1Char(',')).trimmed().toInt(&ok, 10) : 1;
        const int lamp = ok ? n : 1;
        const std::vector<int> slots = r.lampSlots(64);
        // Lamps count from 1 here and slots from 0, so lamp 5 reads slots[4]. A number outside 1
        // to 64, or a negative slot, leaves the edit empty.
        const bool shown = lamp >= 1 && lamp <= 64 && slots[static_cast<std::size_t>(lamp - 1)] >= 0;
        setEditText(QStringLiteral("LampNumber"),
                    shown ? QString::number(slots[static_cast<std::size_t>(lamp - 1)]) : QString());
    }
    if (type == 20)
        setEditText(QStringLiteral("CheckboxNumber"),
                    QString::number(tamb::findTag(r.base, 24) ? tamb::tagInt(r.base, 24, 0)
                                                              : tamb::tagInt(r.base, 5, 0)));
    if (type == 3) {
        // The tag holds half the displayed width: 40 is shown as 80.
        setEditText(QStringLiteral("ReelWidth"), QString::number(2 * tamb::tagInt(r.typeTags, 37, 0)));
        // One value drives both boxes, so at most one is ticked: 2 the first, 1 the second,
        // anything else neither.
        const int style = tamb::tagInt(r.typeTags, 31, 0);
        setCheckBox(QStringLiteral("ReelDouble"), style == 2);
        setCheckBox(QStringLiteral("ReelIGT"), style == 1);
        const bool mirrored = tamb::tagInt(r.typeTags, 33, 0) != 0;
        for (const char* n : {"UpDown47", "MirrorBrightness", "Label361"})
            setEnabled(QLatin1String(n), mirrored);
        const bool white = tamb::tagInt(r.typeTags, 42, 0) == 3;
        for (const char* n : {"Edit11", "UpDown49", "Label402"})
            setEnabled(QLatin1String(n), white);
    }
    if (type == 8) {
        const bool off = tamb::tagInt(r.typeTags, 21, 0) != 0;
        setEnabled(QStringLiteral("UpDown46"), off);
        setEnabled(QStringLiteral("LevelOff"), off);
    }
    if (type == 18) {
        // Base tag 5 has two meanings. Without a segment it is the LED's own number; with one it
        // is the number of a digit. A 12 with no segment fills LEDNumber, while a 12 with segment
        // 2 fills LEDDigit and selects Bottom Right. The edit not in use is emptied.
        const int segment = zidTagOr(r.typeTags, 4, -1);
        const int number = tamb::tagInt(r.base, 5, 0);
        setEditText(QStringLiteral("LEDNumber"), segment == -1 ? QString::number(number) : QString());
        setEditText(QStringLiteral("LEDDigit"), segment == -1 ? QString() : QString::number(number));
        if (QComboBox* c = findComboBox(QStringLiteral("LEDSegment"))) {
            // The list is filled once and kept for later records.
            if (c->count() == 0)
                for (const char* s : kZidLedSegments)
                    c->addItem(QLatin1String(s));
            c->setCurrentIndex(segment >= 0 && segment < c->count() ? segment : -1);
        }
    }
    if (type == 38) {
        // A missing tag counts as 1, which disables the four number edits.
        const bool plain = zidTagOr(r.typeTags, 6, 1) == 0;
        for (const char* n : {"RedNumber", "GreenNumber", "BlueNumber", "WhiteNumber"})
            setEnabled(QLatin1String(n), plain);
    }
    if (type == 1)
        dfm::setControlIndex(form->find(QStringLiteral("TransparencyType")),
                             tamb::tagInt(r.typeTags, 8, 0) != 0    ? 1
                             : tamb::tagInt(r.typeTags, 15, 0) != 0 ? 2
                                                                    : 0);
    if (type == 27) {
        // Two flags in one value: 1 ticks the outer border, 2 the inner, 3 both.
        const int bits = tamb::tagInt(r.typeTags, 4, 0);
        setCheckBox(QStringLiteral("BorderOuter"), (bits & 1) != 0);
        setCheckBox(QStringLiteral("BorderInner"), (bits & 2) != 0);
    }
    if (type == 15) {
        setEditText(QStringLiteral("LeftSkew"), QString::number(tamb::videoExtent(r, 1)));
        setEditText(QStringLiteral("RightSkew"), QString::number(tamb::videoExtent(r, 0)));
    }
}

// Shows one table row in its control; the row's kind decides how the value is read and which sort
// of control receives it. Kinds without a case here are left alone.
void ZidProperties::showField(const tamb::RecTags& record, const designer::PropertyDescriptor& row)
{
    if (!formBuilt())
        return;
    const QString name = QLatin1String(row.control);
    std::int32_t v = 0;
    const bool present = designer::readField(record, row, firstLamp, v);
    const std::int32_t value = present ? v : 0;
    switch (row.kind) {
    case 'k': setCheckBox(name, present && v != 0); break;
    // The inverse of k: ticked when the stored value is 0. A missing tag leaves both kinds
    // unticked.
    case 'K': setCheckBox(name, present && v == 0); break;
    case 'b': {
        const int page = designer::lampPageOf(firstLamp);
        // A picture has a separate tag for each lamp page, so the row's tag depends on firstLamp.
        const int tag = row.pageTags[static_cast<std::size_t>(std::clamp(page, 0, 2))];
        const tamb::Bytes bytes = tamb::RecTags::bytes(row.store == 'b' ? record.base : record.typeTags, tag);
        designer::showImageField(*form, name, bytes);
        break;
    }
    case 'c':
        designer::setPanelColour(qobject_cast<QWidget*>(form->find(name)),
                                 static_cast<std::uint32_t>(v) | 0xFF000000u);
        break;
    // The integer carries the bits of a float and is reinterpreted, not converted: 0x3F800000
    // shows as 1.
    case 'f': setEditText(name, zidFloatText(std::bit_cast<float>(v))); break;
    case 'i': setEditText(name, QString::number(value)); break;
    case 'n': {
        int slot = -1;
        // An element of 0 or more names a fixed slot. With -1 the slot moves with the lamp page:
        // index 2 with firstLamp 4 is slot 6. Any other negative element leaves the control as it
        // is.
        if (row.element >= 0)
            slot = row.element;
        else if (row.element == -1)
            slot = row.index + firstLamp;
        else
            break;
        if (slot < 0)
            break;
        const std::vector<int> slots = record.lampSlots(designer::lampSlotCount(record.type));
        // A slot past the end of the list, or one holding a negative number, has no lamp and is
        // shown empty.
        const bool shown =
            static_cast<std::size_t>(slot) < slots.size() && slots[static_cast<std::size_t>(slot)] >= 0;
        setEditText(name, shown ? QString::number(slots[static_cast<std::size_t>(slot)]) : QString());
        break;
    }
    case 'r':
        // Each radio button has its own row and is checked when the value equals that row's index.
        // Any other control receives the value itself as its index.
        if (auto* radio = qobject_cast<QRadioButton*>(form->find(name))) {
            const bool blocked = radio->blockSignals(true);
            radio->setChecked(value == row.index);
            radio->blockSignals(blocked);
        } else {
            dfm::setControlIndex(form->find(name), value);
        }
        break;
    case 'x':
        if (QComboBox* c = findComboBox(name))
            c->setCurrentIndex(value);
        break;
    default: break;
    }
}

// Shows four of the twelve lamps, starting at slot first, which is 0, 4 or 8 for the three pages.
// firstLamp is set before the rows are shown because showField depends on it, and loading marks
// the changes as not coming from the user.
void ZidProperties::showLampPage(int first)
{
    if (!formBuilt())
        return;
    firstLamp = first;
    const bool wasLoading = loading;
    loading = true;
    const char* pages[] = {"Page1", "Page2", "Page3"};
    for (int i = 0; i < 3; ++i)
        if (auto* b = qobject_cast<QAbstractButton*>(form->find(QLatin1String(pages[i]))))
            b->setChecked(first == 4 * i);
    // Both flags are needed before the lamps get colour titles.
    const bool rgb =
        tamb::tagInt(shownRecord.typeTags, 36, 0) != 0 && tamb::tagInt(shownRecord.typeTags, 105, 0) != 0;
    for (int i = 1; i <= 4; ++i) {
        if (auto* box = qobject_cast<QGroupBox*>(form->find(QStringLiteral("Lamp%1").arg(i)))) {
            // With first 4 the second box is entry 5, titled Teal Lamp or, without colours, Lamp
            // 6. The clamp keeps the index inside the title array.
            const int entry = std::clamp(i - 1 + first, 0, 11);
            box->setTitle(rgb ? QLatin1String(kZidRgbTitles[entry])
                              : QStringLiteral("Lamp %1").arg(first + i));
            box->setEnabled(true);
        }
        // In colour mode only the first three boxes of the first page have a number of their own.
        setVisible(QStringLiteral("Number%1").arg(i), !rgb || (first == 0 && i <= 3));
    }
    // Only the rows that change with the page are shown again. The expression is static, so it is
    // compiled once.
    static const QRegularExpression pageRows(QStringLiteral("^(OnImage|Mask|LampColour|Number)[1-4]$"));
    for (const designer::PropertyDescriptor& row : designer::propertyDescriptors())
        if (row.type == 4 && pageRows.match(QLatin1String(row.control)).hasMatch())
            showField(shownRecord, row);
    loading = wasLoading;
}

// A lamp shape has up to two properties of its own, and the same two edits serve all shapes. The
// shape decides their names and the tags they come from; an edit without a name is hidden.
void ZidProperties::showLampShape()
{
    const tamb::TagList& t = shownRecord.typeTags;
    const int shape = tamb::tagInt(t, 10, 0);
    QString names[2];
    double values[2] = {0, 0};
    if (shape == 2 || shape == 3) {
        names[0] = QStringLiteral("Roundness");
        values[0] = tamb::tagInt(t, 12, 0);
    } else if (shape == 7) {
        names[0] = QStringLiteral("Points");
        // Stored in halves here, so 9 is shown as 4.5. Shape 8 reads the same tag as a whole
        // number.
        values[0] = tamb::tagInt(t, 11, 0) * 0.5;
        names[1] = QStringLiteral("Angle");
        values[1] = tamb::tagInt(t, 13, 0);
    } else if (shape == 8) {
        names[0] = QStringLiteral("Sides");
        values[0] = tamb::tagInt(t, 11, 0);
        names[1] = QStringLiteral("Angle");
        values[1] = tamb::tagInt(t, 13, 0);
    } else if (shape == 17) {
        names[0] = QStringLiteral("Size");
        values[0] = tamb::tagInt(t, 106, 0) * 0.5;
        names[1] = QStringLiteral("Start");
        values[1] = tamb::tagInt(t, 107, 0) * 0.5;
    }
    if (QComboBox* c = findComboBox(QStringLiteral("LampShape")))
        c->setCurrentIndex(shape >= 0 && shape < c->count() ? shape : -1);
    for (int k = 0; k < 2; ++k) {
        const bool named = !names[k].isEmpty();
        setVisible(QStringLiteral("LampProp%1").arg(k + 1), named);
        setVisible(QStringLiteral("LampPropType%1").arg(k + 1), named);
        if (auto* label = formBuilt()
                              ? qobject_cast<QLabel*>(form->find(QStringLiteral("LampPropType%1").arg(k + 1)))
                              : nullptr)
            label->setText(names[k]);
        if (named)
            setEditText(QStringLiteral("LampProp%1").arg(k + 1), zidFloatText(values[k]));
    }
}

// Fills both coin lists in display order. Coins with a negative place are left out, and those with
// equal places keep their order in the table. Each item carries its coin's code, which coinChange
// reads back.
void ZidProperties::fillCoinLists()
{
    if (!formBuilt())
        return;
    std::vector<designer::CoinRow> listed;
    for (const designer::CoinRow& row : designer::coinTable())
        if (row.place >= 0)
            listed.push_back(row);
    std::stable_sort(
        listed.begin(), listed.end(),
        [](const designer::CoinRow& a, const designer::CoinRow& b) { return a.place < b.place; });
    for (const char* name : {"LampCoin", "ButtonCoin"})
        if (QComboBox* c = findComboBox(QLatin1String(name))) {
            // Clearing and refilling must not look like the user picking a coin, which would write
            // to the record.
            const bool blocked = c->blockSignals(true);
            c->clear();
            for (const designer::CoinRow& row : listed)
                c->addItem(QString::fromUtf8(row.text), row.code);
            c->blockSignals(blocked);
        }
}

// Shows the coin, the effect and both shortcuts of a Lamp or Button, reading the tags without
// changing them.
void ZidProperties::showCoinKeyEffect()
{
    const bool lamp = shownRecord.type == 4;
    const tamb::TagList& b = shownRecord.base;
    if (QComboBox* coin = findComboBox(lamp ? QStringLiteral("LampCoin") : QStringLiteral("ButtonCoin"))) {
        const int index = zidTagOr(b, 73, designer::kNoCoinIndex);
        int at = 0;
        if (tamb::tagInt(b, 25, 0) != 0 && index != designer::kNoCoinIndex)
            at = std::max(coin->findData(index + 1), 0);
        const bool blocked = coin->blockSignals(true);
        coin->setCurrentIndex(coin->count() > 0 ? at : -1);
        coin->blockSignals(blocked);
    }
    fillEffectList();
    selectEffect(tamb::tagInt(b, 72, 0));
    const QString first = lamp ? QStringLiteral("LampShortcut") : QStringLiteral("ButtonShortcut");
    // The key name appears only when the shortcut's flag is set, whatever code is stored beside
    // it.
    setEditText(first, tamb::tagInt(b, 21, 0) != 0 ? vkeys::keyNameText(tamb::tagInt(b, 22, 0)) : QString());
    setEditText(first + QLatin1Char('2'),
                tamb::tagInt(b, 42, 0) != 0 ? vkeys::keyNameText(tamb::tagInt(b, 43, 0)) : QString());
}

// Offers only the effects the current coin allows, so it must be called again after tags 23, 25 or
// 73 change and be followed by selectEffect. A record that is neither a button nor a coin input
// gets an empty list.
void ZidProperties::fillEffectList()
{
    QComboBox* c =
        findComboBox(shownRecord.type == 4 ? QStringLiteral("LampEffect") : QStringLiteral("ButtonEffect"));
    if (!c)
        return;
    const bool blocked = c->blockSignals(true);
    c->clear();
    const tamb::TagList& b = shownRecord.base;
    if (tamb::tagInt(b, 23, 0) != 0 || tamb::tagInt(b, 25, 0) != 0) {
        const int index = zidTagOr(b, 73, designer::kNoCoinIndex);
        const int mask =
            index == designer::kNoCoinIndex ? designer::kNoCoinEffects : designer::coinEffectMask(index + 1);
        for (const designer::EffectRow& e : designer::effectTable())
            if ((mask >> e.value) & 1)
                c->addItem(QString::fromUtf8(e.text), e.value);
    }
    c->blockSignals(blocked);
}

void ZidProperties::selectEffect(int value)
{
    QComboBox* c =
        findComboBox(shownRecord.type == 4 ? QStringLiteral("LampEffect") : QStringLiteral("ButtonEffect"));
    if (!c)
        return;
    const bool blocked = c->blockSignals(true);
    const int at = c->findData(value);
    // A value not in the list falls back to the first row, and an empty list to no selection. Only
    // the display changes; the record keeps its value.
    c->setCurrentIndex(at >= 0 ? at : (c->count() > 0 ? 0 : -1));
    c->blockSignals(blocked);
}

// Returns exactly n bytes: a short tag is filled up with zeros and a long one is cut, so callers
// can index up to n - 1 without checking.
tamb::Bytes ZidProperties::typeTagBytes(int tag, std::size_t n) const
{
    tamb::Bytes out = tamb::RecTags::bytes(shownRecord.typeTags, tag);
    out.resize(n, 0);
    return out;
}

void ZidProperties::fillDigitTabs()
{
    QTabBar* bar = formBuilt() ? dfm::tabBarOf(form->find(QStringLiteral("Digits"))) : nullptr;
    if (!bar)
        return;
    const int n =
        std::clamp(zidTagOr(shownRecord.typeTags, 21, 1) * zidTagOr(shownRecord.typeTags, 20, 1), 0, 48);
    const bool blocked = bar->blockSignals(true);
    while (bar->count() > 0)
        bar->removeTab(0);
    for (int i = 1; i <= n; ++i)
        bar->addTab(QStringLiteral("Digit %1").arg(i));
    if (n > 0)
        bar->setCurrentIndex(0);
    bar->blockSignals(blocked);
}

int ZidProperties::currentDigit() const
{
    QTabBar* bar = formBuilt() ? dfm::tabBarOf(form->find(QStringLiteral("Digits"))) : nullptr;
    // Without a tab bar or a selected tab the first digit is meant.
    return bar && bar->currentIndex() >= 0 ? bar->currentIndex() : 0;
}

// Shows the settings of the selected digit of a block. Its flags lie in separate tags of one byte
// per digit, so the digit number is the index into each of them.
void ZidProperties::showDigit()
{
    const int d = std::clamp(currentDigit(), 0, 47);
    const std::size_t at = static_cast<std::size_t>(d);
    static constexpr std::pair<int, const char*> flags[] = {{9, "SSDPOn"},     {17, "SSAutoDP"},
                                                            {13, "SSZeroOn"},  {11, "SSProgrammable"},
                                                            {19, "SSVisible"}, {29, "SSDPOff"}};
    for (const auto& [tag, name] : flags)
        setCheckBox(QLatin1String(name), typeTagBytes(tag, 48)[at] != 0);
    const bool programmable = typeTagBytes(11, 48)[at] != 0;
    const std::vector<int> slots = shownRecord.lampSlots(48);
    setEditText(QStringLiteral("SSBNumber"),
                programmable || slots[at] < 0 ? QString() : QString::number(slots[at]));
    setEnabled(QStringLiteral("SSBNumber"), !programmable);
    // 48 digits with 8 segments of 4 bytes each make 1536 bytes.
    const tamb::Bytes segments = typeTagBytes(27, 1536);
    // typeTagBytes returns zeros for a missing tag, which would read as number 0. Testing for the
    // tag itself keeps those edits empty.
    const bool hasSegments = tamb::findTag(shownRecord.typeTags, 27) != nullptr;
    for (int k = 1; k <= 8; ++k) {
        // Digit 2, segment 3 starts at 64 + 8 = 72.
        const std::size_t off = 32 * at + 4 * static_cast<std::size_t>(k - 1);
        std::int32_t value = -1;
        if (hasSegments && off + 4 <= segments.size())
            value = tamb::readLeI32(segments.data() + off);
        const QString name = QStringLiteral("SSBDigit%1").arg(k);
        setEditText(name, programmable && value >= 0 ? QString::number(value) : QString());
        setEnabled(name, programmable);
    }
    for (const char* n : {"SSBFill", "SSBIncrement", "SSBClear"})
        setEnabled(QLatin1String(n), programmable);
}
