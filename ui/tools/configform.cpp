// The configuration window: building it, its handler table, the stores of the values it shows
// and the filling of every control from the game.
#include "ui/tools/configform.h"

#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "forms/rocker.h"
#include "layout/layout.h"
#include "machine/host/generalsettings.h"
#include "ui/tools/autoplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <string>

namespace {

// The text of a box read as a number: trimmed, then a whole decimal integer.
bool configNumber(const QString& text, int& out)
{
    // toInt rejects trailing characters, so " 12 " gives 12 while "12a" and an empty box fail.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // On failure out keeps its old value, so callers can preset the default they want for
    // unreadable text.
    if (ok)
        out = v;
    return ok;
}

// A game-file value as an integer; the fallback when it is empty or not a number.
int configSettingNumber(const std::string& value, int fallback)
{
    int v = fallback;
    return configNumber(QString::fromStdString(value), v) ? v : fallback;
}

// 255 stands for "no number" in the tags shown this way: 255 gives an empty box, while 0 is a real
// value and shows as "0".
QString blankFor255(int32_t v)
{
    return v == 255 ? QString() : QString::number(v);
}

// Zero means no mask and leaves the box empty. Other values become upper-case hex of at least two
// digits, so 10 shows as "0A". The unsigned cast makes a negative value print as its eight-digit
// bit pattern instead of with a minus sign.
QString maskText(int32_t v)
{
    return v == 0 ? QString() : QStringLiteral("%1").arg(uint32_t(v), 2, 16, QLatin1Char('0')).toUpper();
}

// A rate outside kOkiLow to kOkiHigh, both ends allowed, is replaced by kOkiDefault before it is
// stored under the tag.
constexpr int kOkiRateTag = 163, kOkiDefault = 128000, kOkiLow = 115200, kOkiHigh = 140800;
constexpr int kEffectBoxes = 5;
// The position in this list is the bit number in the "Effects" setting: ReelSounds is bit 0 (1),
// CoinSounds bit 4 (16). Reordering the names would change the meaning of values already saved.
constexpr const char* kEffectBoxNames[kEffectBoxes] = {"ReelSounds", "MeterSounds", "TriacSounds",
                                                       "ButtonSounds", "CoinSounds"};
// Panels of the page area that design mode leaves as they are.
constexpr const char* kAlwaysEnabledPanels[] = {"DIPSwitch1",   "DIPSwitch2", "DIPSwitch3",
                                                "RotarySwitch", "StakePrize", "USBDriver"};
// setKeysEnabled switches these as a group, with its own flag apart from the one setEditable
// takes.
constexpr const char* kKeyControls[] = {"StakeKey", "JackpotKey", "PercentKey",
                                        "InMeter",  "OutMeter",   "TPercentage"};

} // namespace

// The layout comes as a function and is asked for at each use, so no reference to a particular
// layout is held here. When the form cannot be built the constructor stops early, and the object
// stays usable only through methods that test built() or look controls up by name.
ConfigForm::ConfigForm(QWidget* parent, std::function<tamb::Layout&()> layoutOf,
                       std::function<void()> editedHook, const MachineCalls& machine)
    : MachineCalls(machine.boundMachine(), machine.boundLock()), layout(std::move(layoutOf)),
      edited(std::move(editedHook))
{
    initToolForms();
    form = std::make_unique<dfm::Form>(QStringLiteral("TCONFIG"), parent, false);
    if (!built())
        return;
    // Closing must not destroy the window, because the object keeps using its controls afterwards;
    // the destructor deletes it instead.
    form->window->setAttribute(Qt::WA_DeleteOnClose, false);
    // statusMessage is a public member filled in after construction, so it is tested when the
    // event arrives and not here.
    form->fallback = [this](const dfm::Event& e) {
        if (statusMessage)
            statusMessage(QStringLiteral("%1 is not ported yet (TAMB handler %2)")
                              .arg(e.sender ? e.sender->objectName() : QString(), e.handler));
    };
    initControls();
    bindHandlers();
}

// The window is deleted here explicitly, and the test covers a form that could not be built and so
// has no window.
ConfigForm::~ConfigForm()
{
    if (form && form->window)
        delete form->window.data();
}

bool ConfigForm::built() const
{
    return form && form->window;
}

QWidget* ConfigForm::window() const
{
    return form ? form->window.data() : nullptr;
}

QObject* ConfigForm::find(const QString& name) const
{
    return form ? form->find(name) : nullptr;
}

// A control that is absent or is not a widget gives null, so callers must test the result before
// use.
QWidget* ConfigForm::widget(const QString& name) const
{
    return qobject_cast<QWidget*>(find(name));
}

// A missing box reads as empty text, which configNumber then refuses, so handlers fall back to
// their default.
QString ConfigForm::editText(const QString& name) const
{
    auto* e = qobject_cast<QLineEdit*>(find(name));
    return e ? e->text() : QString();
}

// Just the direct children count as panels. The controls inside them follow their panel when it is
// hidden or disabled, and are not handled one by one.
QList<QWidget*> ConfigForm::panels() const
{
    QWidget* page = widget(QStringLiteral("TabPanel"));
    return page ? page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly) : QList<QWidget*>();
}

// ---- control operations

void ConfigForm::setIndex(const QString& name, int index)
{
    if (QObject* o = find(name))
        dfm::setControlIndex(o, index);
}

// Selects by the item's stored number, not its position. A number that no item carries selects the
// first item, and an empty box gets no selection (-1).
void ConfigForm::setComboData(const QString& name, int value)
{
    auto* c = qobject_cast<QComboBox*>(find(name));
    if (!c)
        return;
    const QSignalBlocker block(c);
    const int at = c->findData(value);
    c->setCurrentIndex(at >= 0 ? at : (c->count() > 0 ? 0 : -1));
}

void ConfigForm::setCheck(const QString& name, bool on)
{
    if (QCheckBox* b = checkBox(name)) {
        const QSignalBlocker block(b);
        b->setChecked(on);
    }
}

// The blocked signals let a change handler correct its own box, as wipClicked does with "Rate",
// without being called again.
void ConfigForm::setText(const QString& name, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(find(name))) {
        const QSignalBlocker block(e);
        e->setText(text);
    }
}

// The data number added with each item is what setComboData later searches for. The first item
// ends up selected, or none when the list is empty.
void ConfigForm::fillCombo(const QString& name, const std::vector<Item>& items)
{
    auto* c = qobject_cast<QComboBox*>(find(name));
    if (!c)
        return;
    const QSignalBlocker block(c);
    c->clear();
    for (const Item& i : items)
        c->addItem(i.text, i.data);
    c->setCurrentIndex(c->count() > 0 ? 0 : -1);
}

QCheckBox* ConfigForm::checkBox(const QString& name) const
{
    return qobject_cast<QCheckBox*>(find(name));
}

// ---- header helpers

std::vector<int32_t> ConfigForm::headerInts(int tag, int n) const
{
    // The result has exactly n entries whatever the tag holds, so callers may index it without a
    // size test; a negative n gives an empty list.
    std::vector<int32_t> out(static_cast<std::size_t>(std::max(n, 0)), 0);
    tamb::Bytes bytes;
    if (!layout || !layout().findHeaderTag(tag, bytes))
        return out;
    // Values are stored low byte first: 2C 01 00 00 reads as 300. An incomplete last value is
    // ignored, so a tag of 6 bytes fills one entry and leaves the rest zero. The bytes are widened
    // to unsigned first, so that the shift by 24 cannot overflow a signed int.
    for (std::size_t i = 0; i < out.size() && 4 * i + 4 <= bytes.size(); ++i)
        out[i] = int32_t(uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                         uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24);
    return out;
}

// The counterpart of headerInts, low byte first: 256 is written as 00 01 00 00. The whole tag is
// replaced, so values must hold the complete list and not just the changed entry.
void ConfigForm::setHeaderWords(int tag, const std::vector<int32_t>& values)
{
    tamb::Bytes bytes;
    bytes.reserve(values.size() * 4);
    for (int32_t v : values)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * b)));
    layout().setHeaderBytes(tag, bytes);
    stored();
}

// Writes a field of fixed width padded with zeros. The last byte stays zero as terminator, so
// width 8 keeps at most 7 characters. Unlike storeInt this does not report the edit: the caller
// has to call stored() afterwards.
void ConfigForm::setHeaderText(int tag, const QString& text, std::size_t width)
{
    if (width == 0)
        return;
    QByteArray latin = text.toLatin1();
    if (std::size_t(latin.size()) > width - 1)
        latin.truncate(qsizetype(width - 1));
    tamb::Bytes bytes(width, 0);
    std::copy(latin.cbegin(), latin.cend(), bytes.begin());
    layout().setHeaderBytes(tag, bytes);
}

// During load the controls are being set from the layout, so nothing is reported as an edit then.
void ConfigForm::stored()
{
    if (!loading && edited)
        edited();
}

// The value is written whether or not the form is loading; just the report in stored() depends on
// that.
void ConfigForm::storeInt(int tag, int32_t value)
{
    layout().setHeaderInt(tag, value);
    stored();
}

int ConfigForm::settingInt(const char* key, int fallback)
{
    return configSettingNumber(gameSetting(key), fallback);
}

// ---- handlers

void ConfigForm::bindHandlers()
{
    dfm::Form& f = *form;
    // Each table row becomes one handler. The control name and tag are copied into the lambda, so
    // it does not refer back to the loop's row when it runs later.
    for (const OptionRow& row : optionTable()) {
        const QString control = QString::fromLatin1(row.control);
        const int tag = row.tag;
        f.bind(QString::fromLatin1(row.handler), [this, control, tag] {
            const int index = dfm::controlIndex(find(control));
            storeInt(tag, index);
            // Only the BLACKBOX board takes these at once, and only its own option tags.
            setBlackboxOption(tag, index);
        });
    }
    f.bind(QStringLiteral("SegmentDisplayTypeClick"),
           [this] { storeInt(9, dfm::controlIndex(find(QStringLiteral("SegmentDisplayType")))); });
    // The list index is stored with an offset of 3, so index 2 becomes 5; fillOptions subtracts
    // the same 3 when it shows the value.
    f.bind(QStringLiteral("SndClick"),
           [this] { storeInt(14, dfm::controlIndex(find(QStringLiteral("SndType"))) + 3); });
    f.bind(QStringLiteral("Sys1ReelTypeClick"), [this] {
        QWidget* type = widget(QStringLiteral("Sys1ReelType"));
        const int index = dfm::controlIndex(type);
        storeInt(55, index);
        // The stepper panel is usable just for reel type 0, and not while the type box itself is
        // disabled. setEditable applies the same rule from tag 55.
        if (QWidget* stepper = widget(QStringLiteral("SYS1Stepper")))
            stepper->setEnabled(type && type->isEnabled() && index == 0);
    });
    f.bind(QStringLiteral("FPGATypeClick"),
           [this] { storeInt(124, dfm::controlIndex(find(QStringLiteral("FPGAType")))); });
    f.bind(QStringLiteral("IOTypeClick"),
           [this] { storeInt(125, dfm::controlIndex(find(QStringLiteral("IOType")))); });
    f.bind(QStringLiteral("CabinetTypeClick"),
           [this] { storeInt(143, dfm::controlIndex(find(QStringLiteral("CabinetType")))); });
    // Anything but a positive index is stored as 0, including -1 for no selection.
    f.bind(QStringLiteral("TSECFittedClick"),
           [this] { storeInt(30, dfm::controlIndex(find(QStringLiteral("TSECFitted"))) > 0 ? 1 : 0); });
    // The two choices are stored as 3 (index 0) and 6 (index 1). fillOptions shows any value other
    // than 3 as the second choice.
    f.bind(QStringLiteral("ReelBoardClick"),
           [this] { storeInt(48, dfm::controlIndex(find(QStringLiteral("ReelBoard"))) == 1 ? 6 : 3); });
    f.bind(QStringLiteral("UpDown1Click"), [this] {
        // Preset to 0, so an empty or unreadable box stores position 0.
        int v = 0;
        configNumber(editText(QStringLiteral("RotarySW")), v);
        storeInt(36, v);
    });
    f.bind(QStringLiteral("TDoorInvertClick"), [this] {
        QCheckBox* b = checkBox(QStringLiteral("TDoorInvert"));
        storeInt(26, b && b->isChecked() ? 128 : 0);
    });
    f.bind(QStringLiteral("AuxinvClick"), [this] {
        QCheckBox* a1 = checkBox(QStringLiteral("Aux1inv"));
        QCheckBox* a2 = checkBox(QStringLiteral("Aux2inv"));
        // Aux1 is bit 1 and Aux2 is bit 0, the reverse of their numbering: Aux1 alone stores 2,
        // Aux2 alone 1, both 3. fillOptions unpacks them the same way.
        storeInt(23, (a1 && a1->isChecked() ? 2 : 0) + (a2 && a2->isChecked() ? 1 : 0));
    });
    f.bind(QStringLiteral("NoCursorClick"), [this] {
        QCheckBox* b = checkBox(QStringLiteral("NoCursor"));
        storeInt(116, b && b->isChecked() ? 1 : 0);
    });
    f.bind(QStringLiteral("VideoLevelChange"), [this] {
        const int v = std::clamp(dfm::controlIndex(find(QStringLiteral("VideoLevel"))), 0, 255);
        dfm::setLabelText(find(QStringLiteral("VideoLev")), QString::number(v));
        // The multiplication copies the level into the three low bytes below a fixed top byte of
        // FF: level 128 (0x80) gives 0xFF808080. The clamp to 0..255 keeps one byte from carrying
        // into the next. fillOptions reads the lowest byte back.
        storeInt(158, int32_t(0xFF000000u + uint32_t(v) * 0x10101u));
    });
    f.bind(QStringLiteral("oki_rateChange"), [this] {
        int v = kOkiDefault;
        // The box text is left as typed even when the default is stored in its place, so typing a
        // rate digit by digit is not disturbed.
        if (!configNumber(editText(QStringLiteral("oki_rate")), v) || v < kOkiLow || v > kOkiHigh)
            v = kOkiDefault;
        storeInt(kOkiRateTag, v);
    });
    f.bind(QStringLiteral("OKIClockResetClick"), [this] {
        // An absent tag counts as the default. Returning here keeps a reset that changes nothing
        // from marking the layout as edited.
        if (layout().headerInt(kOkiRateTag, kOkiDefault) == kOkiDefault)
            return;
        // setText blocks the box's signals, so the change handler does not run and the tag has to
        // be stored separately.
        setText(QStringLiteral("oki_rate"), QString::number(kOkiDefault));
        storeInt(kOkiRateTag, kOkiDefault);
    });
    f.bind(QStringLiteral("PitchSliderChange"), [this] {
        const int v = dfm::controlIndex(find(QStringLiteral("PitchSlider")));
        storeInt(103, v);
        // The pitch is also passed on at once, besides being kept in the layout.
        setSruPitch(v);
    });
    // The hopper IO boxes: the box's Tag picks hopper 1 or 2; a box that is not a number is none.
    auto hopperIo = [this](int tag1, int tag2) {
        return [this, tag1, tag2](const dfm::Event& e) {
            auto* box = qobject_cast<QLineEdit*>(e.sender);
            int v = 255;
            if (!box || !configNumber(box->text(), v))
                v = 255;
            storeInt(box && box->property("Tag").toInt() == 1 ? tag2 : tag1, v);
        };
    };
    f.bindEvent(QStringLiteral("ECoinMotorChange"), hopperIo(132, 141));
    f.bindEvent(QStringLiteral("ECoinOptoChange"), hopperIo(133, 142));
    f.bindEvent(QStringLiteral("TrustedClick"), [this](const dfm::Event& e) {
        auto* box = qobject_cast<QCheckBox*>(e.sender);
        if (!box)
            return;
        // The Tag is cut to 0..3 and used as a bit number. With Tag 2 the bit is 4: unticking it
        // turns mask 5 into 1 and leaves the other boxes' bits alone.
        const int bit = 1 << (box->property("Tag").toInt() & 3);
        const int mask = ccTalkPairedMask();
        setCcTalkPairedMask(box->isChecked() ? mask | bit : mask & ~bit);
    });
    f.bind(QStringLiteral("TGameNameChange"), [this] {
        // setHeaderText writes regardless of loading, so the test has to come before it.
        if (loading)
            return;
        // 101 bytes hold 100 characters and the closing zero.
        setHeaderText(12, editText(QStringLiteral("TGameName")), 101);
        stored();
    });
    f.bind(QStringLiteral("ShortNameChange"), [this] {
        if (loading)
            return;
        setHeaderText(44, editText(QStringLiteral("ShortName")), 101);
        stored();
    });
    f.bind(QStringLiteral("TGameVersionChange"), [this] {
        setHeaderText(13, editText(QStringLiteral("TGameVersion")), 8);
        stored();
    });
    f.bind(QStringLiteral("StakeKeyChange"),
           [this] { setStake(dfm::controlIndex(find(QStringLiteral("StakeKey")))); });
    f.bind(QStringLiteral("JackpotKeyChange"), [this] {
        // The jackpot is identified by the item's data, not by its position in the list; no
        // selection passes 0.
        auto* c = qobject_cast<QComboBox*>(find(QStringLiteral("JackpotKey")));
        setJackpot(c && c->currentIndex() >= 0 ? c->currentData().toInt() : 0);
    });
    f.bind(QStringLiteral("DataPakClick"), [this] {
        const int index = dfm::controlIndex(find(QStringLiteral("DataPakType")));
        // No selection (-1) is saved as protocol 0.
        setGameSetting("Protocol", std::to_string(std::max(index, 0)));
    });
    f.bindEvent(QStringLiteral("WIPBoxClick"), [this](const dfm::Event& e) { wipClicked(e.sender); });
    f.bind(QStringLiteral("GameTagsChange"), [this] {
        if (!loading)
            setGameSetting("Tags", editText(QStringLiteral("GameTags")).toStdString());
    });
    f.bind(QStringLiteral("SoundsClick"), [this] { effectsClicked(); });
    f.bind(QStringLiteral("CopyAll1Click"), [this] { copyDipLabels(); });
    f.bind(QStringLiteral("PasteAll1Click"), [this] { pasteDipLabels(); });
    f.bind(QStringLiteral("DIPClearAllClick"), [this] { clearDipLabels(); });
    // Bound to an empty function because the validator set below already keeps spaces out of the
    // box.
    f.bind(QStringLiteral("TGameVersionKeyPress"), [] {});
    f.bind(QStringLiteral("SelectChange"), [this] {
        // load changes the tabs and shows the page itself through showPlatform, so tab changes
        // during loading are ignored.
        if (!loading)
            showPage(true);
    });
    f.bind(QStringLiteral("FormShow"), [this] { formShow(); });
    bindEditors();
    bindPac();
    if (auto* version = qobject_cast<QLineEdit*>(find(QStringLiteral("TGameVersion")))) {
        // The validator takes the form text's length limit over.
        version->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^ ]*")), version));
        // Seven characters plus the closing zero fill the 8 bytes in which the version is stored,
        // so nothing typed is cut off.
        version->setMaxLength(7);
    }
}

// One handler serves several controls and tells them apart by the sender's object name. Any sender
// other than the two check boxes is taken as a change of the "Rate" box.
void ConfigForm::wipClicked(QObject* sender)
{
    const QString name = sender ? sender->objectName() : QString();
    if (name == QLatin1String("WIPBox") || name == QLatin1String("LoTechBox")) {
        QCheckBox* b = checkBox(name);
        setGameSetting(name == QLatin1String("WIPBox") ? "WIP" : "LoTech", b && b->isChecked() ? "1" : "0");
        return;
    }
    int r = 0;
    // An empty or unreadable rating is saved as empty text, which keeps "not rated" distinct from
    // a rating of 0.
    if (!configNumber(editText(QStringLiteral("Rate")), r)) {
        setText(QStringLiteral("Rate"), QString());
        setGameSetting("Rating", std::string());
        return;
    }
    // The box is corrected along with the value, so typing 8 shows and saves 5.
    if (r > 5) {
        r = 5;
        setText(QStringLiteral("Rate"), QStringLiteral("5"));
    }
    // A one-character box holds no minus sign with a digit; a lone "-" is not a number above.
    setGameSetting("Rating", std::to_string(std::max(r, 0)));
}

// Builds the setting afresh from all the boxes: reel and coin sounds ticked give 1 + 16 = 17. A
// missing box counts as unticked, and load reads the bits back in the same order.
void ConfigForm::effectsClicked()
{
    int bits = 0;
    for (int i = 0; i < kEffectBoxes; ++i)
        if (QCheckBox* b = checkBox(QLatin1String(kEffectBoxNames[i])); b && b->isChecked())
            bits |= 1 << i;
    setGameSetting("Effects", std::to_string(bits));
}

// Rereads values that are not part of the layout and can differ since load ran: the meters and two
// general settings.
void ConfigForm::formShow()
{
    const MeterRecord m = meters();
    setText(QStringLiteral("InMeter"), QString::number(m.totalIn));
    setText(QStringLiteral("OutMeter"), QString::number(m.totalOut));
    setCheck(QStringLiteral("Clock"), vorn::readSettingFlag("DisplayClock") != 0);
    setIndex(QStringLiteral("DisplayIntensity"), vorn::readSettingFlag("DisplayBrightness"));
}

// ---- the DIP label clipboard

void ConfigForm::copyDipLabels()
{
    dipLabelClipboard.clear();
    // A missing lamp still adds an empty entry, so that entry i keeps belonging to switch i when
    // pasting.
    for (QWidget* lamp : dipSwitches)
        dipLabelClipboard << (lamp ? lamp->toolTip() : QString());
    if (QMenu* menu = form->findMenu(QStringLiteral("DIPMenu")))
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("PasteAll1"))
                a->setEnabled(true);
}

// The 20 labels are split over three tags by switch bank: 0-7, 8-15 and 16-19. Label 17, for
// example, becomes entry 1 of tag 69. load uses the same split, so both must change together.
void ConfigForm::writeDipLabelTags(const std::array<QString, kDipCount>& labels)
{
    auto texts = [&labels](int from, int count) {
        std::vector<std::string> out;
        for (int i = from; i < from + count; ++i)
            out.push_back(labels[std::size_t(i)].toLatin1().toStdString());
        return out;
    };
    layout().setHeaderStrings(67, texts(0, 8));
    layout().setHeaderStrings(68, texts(8, 8));
    layout().setHeaderStrings(69, texts(16, 4));
    stored();
}

void ConfigForm::pasteDipLabels()
{
    std::array<QString, kDipCount> labels;
    for (int i = 0; i < kDipCount; ++i) {
        QWidget* lamp = dipSwitches[std::size_t(i)];
        // With a clipboard shorter than the switch list, the remaining lamps keep their labels.
        // What is stored afterwards is taken from the tooltips, which hold the labels while the
        // form is open.
        if (lamp && i < dipLabelClipboard.size())
            lamp->setToolTip(dipLabelClipboard[i]);
        labels[std::size_t(i)] = lamp ? lamp->toolTip() : QString();
    }
    writeDipLabelTags(labels);
}

void ConfigForm::clearDipLabels()
{
    bool any = false;
    for (QWidget* lamp : dipSwitches) {
        if (lamp && !lamp->toolTip().isEmpty()) {
            lamp->setToolTip(QString());
            any = true;
        }
    }
    // Written just when a label was really removed, so clearing empty labels does not count as an
    // edit. The empty braces make an array of 20 empty strings.
    if (any)
        writeDipLabelTags({});
}

// ---- filling

void ConfigForm::setEditable(bool on)
{
    if (!built())
        return;
    for (QWidget* panel : panels()) {
        bool kept = false;
        for (const char* name : kAlwaysEnabledPanels)
            kept = kept || panel->objectName() == QLatin1String(name);
        if (!kept)
            panel->setEnabled(on);
    }
    // This comes after the panel loop so that it has the last word: a reel type other than 0 keeps
    // the stepper disabled even in an editable form.
    if (on && layout().headerInt(55, 0) != 0)
        if (QWidget* stepper = widget(QStringLiteral("SYS1Stepper")))
            stepper->setEnabled(false);
    for (const char* name : {"TGameName", "ShortName", "TGameVersion"})
        if (QWidget* w = widget(QLatin1String(name)))
            w->setEnabled(on);
    // The lamps need their own treatment because the DIP switch panels stay enabled; without the
    // custom menu policy the label menu cannot be opened on them.
    for (QWidget* lamp : dipSwitches)
        if (lamp)
            lamp->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void ConfigForm::setKeysEnabled(bool on)
{
    if (!built())
        return;
    for (const char* name : kKeyControls)
        if (QWidget* w = widget(QLatin1String(name)))
            w->setEnabled(on);
}

void ConfigForm::load(int platformNumber, bool editable, bool keysEnabled)
{
    if (!built())
        return;
    // Set before the first control is touched and cleared as the last step, so handlers triggered
    // in between do not report edits.
    loading = true;
    // The sub-editors below read the platform (the MPS2 wiring table) before the page is shown.
    platform = platformNumber;
    // Every panel starts hidden, so none from the previous platform stays on view; showPlatform at
    // the end sets up the new page.
    for (QWidget* panel : panels())
        panel->hide();
    if (auto* select = widget(QStringLiteral("Select"))) {
        if (auto* bar = select->findChild<QTabBar*>()) {
            // Removing tabs changes the current one, which would otherwise signal a page change
            // for every tab removed.
            const QSignalBlocker block(bar);
            while (bar->count() > 0)
                bar->removeTab(0);
        }
    }
    setEditable(editable);

    const int banks[3] = {dipSwitchBank(1), dipSwitchBank(2), dipSwitchBank(3)};
    const std::vector<std::string> labelTags[3] = {layout().headerStrings(67), layout().headerStrings(68),
                                                   layout().headerStrings(69)};
    for (int t = 0; t < kDipCount; ++t) {
        // Switch t is turned into a bank and a bit within it: t = 17 is bank 2, bit 1.
        const int bank = t < 8 ? 0 : t < 16 ? 1 : 2;
        const int bit = t - (bank == 0 ? 0 : bank == 1 ? 8 : 16);
        QWidget* lamp = dipSwitches[std::size_t(t)];
        if (!lamp)
            continue;
        dfm::setLightState(lamp, (banks[bank] >> bit & 1) != 0);
        const std::vector<std::string>& texts = labelTags[bank];
        // A tag may hold fewer labels than the bank has switches; those without one get an empty
        // tooltip, which also clears the previous game's label.
        lamp->setToolTip(std::size_t(bit) < texts.size()
                             ? QString::fromLatin1(texts[std::size_t(bit)].c_str())
                             : QString());
    }

    setIndex(QStringLiteral("StakeKey"), stakeIndex());
    setComboData(QStringLiteral("JackpotKey"), jackpotIndex());
    const int percentKey = percentage();
    setIndex(QStringLiteral("PercentKey"), percentKey);
    setIndex(QStringLiteral("DataPakType"), settingInt("Protocol", 1));
    const MeterRecord m = meters();
    // An explicit percentage wins. Otherwise it is worked out from the key, so key 5 shows 68 + 2
    // * 5 = 78. With both at zero the box stays empty.
    setText(QStringLiteral("TPercentage"), m.percentSetting != 0 ? QString::number(m.percentSetting)
                                           : percentKey != 0     ? QString::number(68 + 2 * percentKey)
                                                                 : QString());

    setText(QStringLiteral("Rate"), QString::fromStdString(gameSetting("Rating")));
    setText(QStringLiteral("GameTags"), QString::fromStdString(gameSetting("Tags")));
    setCheck(QStringLiteral("WIPBox"), settingInt("WIP", 0) != 0);
    setCheck(QStringLiteral("LoTechBox"), settingInt("LoTech", 0) != 0);
    setText(QStringLiteral("InMeter"), QString::number(m.totalIn));
    setText(QStringLiteral("OutMeter"), QString::number(m.totalOut));
    // The default 31 has all five bits set, so a game without this setting shows every effect box
    // ticked.
    const int effects = settingInt("Effects", 31);
    for (int i = 0; i < kEffectBoxes; ++i)
        setCheck(QLatin1String(kEffectBoxNames[i]), (effects >> i & 1) != 0);

    setText(QStringLiteral("TGameName"), QString::fromLatin1(layout().headerString(12).c_str()));
    setText(QStringLiteral("TGameVersion"), QString::fromLatin1(layout().headerString(13).c_str()));
    setText(QStringLiteral("ShortName"), QString::fromLatin1(layout().headerString(44).c_str()));

    fillOptions();
    fillSwitchRows();

    showReels(1);
    showReels(2);
    showMeterSources();
    showEffects();
    showPort();
    refreshPacPage();

    setKeysEnabled(keysEnabled);
    showPlatform(platformNumber);
    // From here on a change made by the user is reported through stored().
    loading = false;
}

void ConfigForm::fillOptions()
{
    const tamb::Layout& l = layout();
    for (const OptionRow& row : optionTable()) {
        // The loader runs a relay board on triac 3 when the layout names none, so the box shows it.
        const int fallback = row.tag == 89 ? 3 : 0;
        setIndex(QLatin1String(row.control), l.headerInt(row.tag, fallback));
    }
    setIndex(QStringLiteral("SegmentDisplayType"), l.headerInt(9, 0));
    // Reverses the offset of SndClick: 5 shows index 2. Values up to 3, including an absent tag,
    // show the first entry.
    const int sound = l.headerInt(14, 0);
    setIndex(QStringLiteral("SndType"), sound >= 4 ? sound - 3 : 0);
    setIndex(QStringLiteral("Sys1ReelType"), l.headerInt(55, 0));
    // Each of these tags holds a pair of values. headerInts fills missing ones with zero, so the
    // fixed indexes below are valid even without the tag.
    const std::vector<int32_t> hoppers = headerInts(144, 2), mechs = headerInts(145, 2);
    setIndex(QStringLiteral("Hop1Type"), hoppers[0]);
    setIndex(QStringLiteral("Hop2Type"), hoppers[1]);
    setIndex(QStringLiteral("SerialMechType"), mechs[0]);
    setIndex(QStringLiteral("BillMechType"), mechs[1]);
    // Two controls show the same tag, so both are filled from it.
    for (const char* name : {"IOType", "A1IOType"})
        setIndex(QLatin1String(name), l.headerInt(125, 0));
    for (const char* name : {"FPGAType", "A1FPGAType"})
        setIndex(QLatin1String(name), l.headerInt(124, 0));
    setIndex(QStringLiteral("CabinetType"), l.headerInt(143, 0));
    setIndex(QStringLiteral("TSECFitted"), l.headerInt(30, 0) != 0 ? 1 : 0);
    setIndex(QStringLiteral("ReelBoard"), l.headerInt(48, 3) != 3 ? 1 : 0);

    // The displayed number sits above the low byte: 0x300 shows as 3. The fallback -1 marks an
    // absent tag and gives an empty box.
    auto sense = [](int32_t v) { return v == -1 ? QString() : QString::number(v >> 8); };
    setText(QStringLiteral("TMeterSense"), sense(l.headerInt(16, -1)));
    setText(QStringLiteral("TTriacSense"), sense(l.headerInt(17, -1)));
    const std::vector<int32_t> masks = headerInts(21, 2);
    setText(QStringLiteral("TMeterMask"), maskText(masks[0]));
    setText(QStringLiteral("TTriacMask"), maskText(masks[1]));
    const int aux = l.headerInt(23, 0);
    setCheck(QStringLiteral("Aux2inv"), (aux & 1) != 0);
    setCheck(QStringLiteral("Aux1inv"), (aux & 2) != 0);
    const int fitted = l.headerInt(24, 0);
    // The hopper bits are inverted: a clear bit ticks the box. A layout without the tag reads as 0
    // and so shows both hoppers ticked.
    setCheck(QStringLiteral("THopper1"), (fitted & 0x40) == 0);
    setCheck(QStringLiteral("THopper2"), (fitted & 0x10) == 0);
    setCheck(QStringLiteral("TDoorInvert"), l.headerInt(26, 0) != 0);

    const int rotary = l.headerInt(36, 0);
    setText(QStringLiteral("RotarySW"), QString::number(rotary));
    // The up-down control keeps a position of its own, which must match the text or the next click
    // would step from an old value.
    dfm::setUpDownPosition(find(QStringLiteral("UpDown1")), rotary);
    headerScratch.clear();
    // headerInts returns zeros for an absent tag, which would show as button number 0. This lookup
    // tells "absent" from a real 0 and leaves the boxes empty.
    const bool buttons = l.findHeaderTag(115, headerScratch);
    const std::vector<int32_t> mouse = headerInts(115, 2);
    setText(QStringLiteral("LeftButton"), buttons ? blankFor255(mouse[0]) : QString());
    setText(QStringLiteral("RightButton"), buttons ? blankFor255(mouse[1]) : QString());
    setCheck(QStringLiteral("NoCursor"), l.headerInt(116, 0) != 0);

    // Just the lowest byte is needed, as VideoLevelChange writes the same level to three bytes. An
    // absent tag reads as FF and shows the full level 255.
    const int level = int(uint32_t(l.headerInt(158, int32_t(0xFFFFFFFFu))) & 0xFF);
    setIndex(QStringLiteral("VideoLevel"), level);
    dfm::setLabelText(find(QStringLiteral("VideoLev")), QString::number(level));
    setText(QStringLiteral("oki_rate"), QString::number(l.headerInt(kOkiRateTag, kOkiDefault)));
    setIndex(QStringLiteral("PitchSlider"), l.headerInt(103, 50));
    const std::vector<int32_t> screens = headerInts(157, 4);
    // Translates a stored size into the list index. -1 means a size not in the list, and the box
    // is then left as it was.
    auto screenIndex = [](int32_t width) {
        switch (width) {
        case 600: return 0;
        case 480: return 1;
        case 800: return 2;
        case 640: return 3;
        default: return -1;
        }
    };
    if (const int i = screenIndex(screens[0]); i >= 0)
        setIndex(QStringLiteral("Adder5Screen1"), i);
    if (const int i = screenIndex(screens[2]); i >= 0)
        setIndex(QStringLiteral("Adder5Screen2"), i);
    const int des = l.headerInt(95, 0);
    int bit = 0;
    // The boxes take bits 0 to 3 in this order: a value of 5 ticks MechDES and Hop1DES.
    for (const char* name : {"MechDES", "NoteDES", "Hop1DES", "Hop2DES"})
        setCheck(QLatin1String(name), (des >> bit++ & 1) != 0);
    setText(QStringLiteral("ECoinMotor1"), blankFor255(l.headerInt(132, 255)));
    setText(QStringLiteral("ECoinOpto1"), blankFor255(l.headerInt(133, 255)));
    setText(QStringLiteral("ECoinMotor2"), blankFor255(l.headerInt(141, 255)));
    setText(QStringLiteral("ECoinOpto2"), blankFor255(l.headerInt(142, 255)));
}

void ConfigForm::fillSwitchRows()
{
    const tamb::Layout& l = layout();
    tamb::Bytes sense;
    // Needed because an absent list would come back from headerInts as zeros and show "0" instead
    // of empty boxes.
    const bool hasSense = l.findHeaderTag(kPaySenseTag, sense);
    const std::vector<int32_t> senses = headerInts(kPaySenseTag, kPaySenseValues);
    for (int row = 0; row < kSwitchRows; ++row) {
        auto* edit = qobject_cast<QLineEdit*>(switchEdits[std::size_t(row)]);
        if (!edit)
            continue;
        QString text;
        // Rows 8 to 11 share one list, so row - 8 picks its entries 0 to 3; row 10 shows entry 2.
        // If kSwitchTags is rearranged, this offset has to follow.
        if (kSwitchTags[std::size_t(row)] == kPaySenseTag)
            text = hasSense ? blankFor255(senses[std::size_t(row - 8)]) : QString();
        else
            text = blankFor255(l.headerInt(kSwitchTags[std::size_t(row)], 255));
        // Filling must not look like typing, so the box's change signal is held back while its
        // text is set.
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
}
