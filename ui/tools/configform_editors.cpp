// The configuration window's sub-editors: the jumpers of the two reel boards, the output mapping
// table, the ccTalk mechanisms, hoppers, mouse buttons, screen formats and switch numbers, the
// DIP switches with their labels, the statistics, the wiring of meters, triacs and SEC counters
// to the totals, the payout sense and mask numbers, and the triac and meter effects. Each handler
// reads its whole header tag, changes its part and writes the whole tag back.
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "forms/rocker.h"
#include "layout/layout.h"
#include "machine/loader/meters.h"
#include "ui/tools/configform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <string>

namespace {

using ReelsLoadingScope = ConfigForm::LoadingScope;

// A null object and an object without a Tag both give 0, which is also a valid Tag, so callers
// that must tell them apart check the sender themselves.
int editorTagOf(const QObject* o)
{
    return o ? o->property("Tag").toInt() : 0;
}

// Checks or clears one radio button of a group without its signals and without the group's
// exclusion, so that a group may also end with no button checked.
void editorCheckRadio(QAbstractButton* b, bool on)
{
    if (!b)
        return;
    // The blocker lasts to the end of the function, so putting the exclusion back is silent too.
    const QSignalBlocker block(b);
    const bool exclusive = b->autoExclusive();
    // Qt refuses to uncheck the checked button of an exclusive group, so the exclusion must be off
    // before setChecked(false) can work.
    b->setAutoExclusive(false);
    b->setChecked(on);
    b->setAutoExclusive(exclusive);
}

// The reel bit of each jumper box by its Tag: J1/J2 reel 1, J3/J4 reel 2, J5/J6 reel 4, J7/J8
// reel 5 (reel 3 has no jumper).
constexpr int kJumperBits[8] = {8, 8, 16, 16, 64, 64, 128, 128};

// A board's four words inside the settings.
struct ReelBoardWords {
    // These are references, not copies: a write through them changes the ReelSettings they were
    // taken from, which must therefore outlive this struct.
    int32_t& jumpersA;
    int32_t& jumpersB;
    int32_t& selectA;
    int32_t& selectB;
};

// Any board number other than 2 is taken as board 1. The caller edits through the result and then
// stores the same settings object.
ReelBoardWords reelBoardWords(ConfigForm::ReelSettings& s, int board)
{
    if (board == 2)
        return {s.jumpersA2, s.jumpersB2, s.selectA2, s.selectB2};
    return {s.jumpersA1, s.jumpersB1, s.selectA1, s.selectB1};
}

// The board's variant: 0 "Old", 1 "V1a", 2 "V1b"; -1 for a combination that is none of them.
int reelVariantIndex(int32_t variant, int board)
{
    // Both boards share one variant word: board 1 owns bits 0x1 and 0x4, board 2 owns 0x2 and 0x8.
    // With the word at 0x7, board 1 has both its bits and gives 2, while board 2 has only 0x2 and
    // gives 1.
    const int32_t x = board == 2 ? 0x2 : 0x1, y = board == 2 ? 0x8 : 0x4;
    const int32_t bits = variant & (x | y);
    if (bits == 0)
        return 0;
    if (bits == x)
        return 1;
    if (bits == (x | y))
        return 2;
    // Reached when the higher bit is set without the lower one.
    return -1;
}

// Board 1 gives Old1, New1_1 and New1_2 for the indexes 0 to 2.
QString reelRadioName(int board, int index)
{
    if (index == 0)
        return QStringLiteral("Old%1").arg(board);
    return QStringLiteral("New%1_%2").arg(board).arg(index);
}

QString reelJumperName(int board, int j)
{
    return QStringLiteral("Reel%1J%2").arg(board).arg(j);
}

// Board 1's boxes carry no board number: reel 3 is Reel3 on board 1 and Reel23 on board 2.
QString reelBoxName(int board, int k)
{
    return board == 2 ? QStringLiteral("Reel2%1").arg(k) : QStringLiteral("Reel%1").arg(k);
}

QString reelLabelName(int board, int k)
{
    return QStringLiteral("ReelLabel%1%2").arg(board).arg(k);
}

// The mask may hold several bits or none. With a mask of 0 the word stays as it is.
void setWordBit(int32_t& word, int32_t bit, bool on)
{
    word = on ? (word | bit) : (word & ~bit);
}

// Port types that carry a value: when a type is chosen, and when a port is shown ("Sound" and
// "Hopper Motor" differ between the two).
constexpr int kValueTypesChosen[] = {2, 3, 4, 5, 6, 7, 9, 12, 16, 19};
constexpr int kValueTypesShown[] = {2, 3, 4, 5, 6, 7, 8, 12, 16, 19};
// Tag 156 is the one that is written; tag 37 is only read, when 156 is absent.
constexpr int kPortMapTag = 156, kOldPortMapTag = 37, kReelPortType = 14;

template <std::size_t N> bool portTypeIn(const int (&list)[N], int type)
{
    return std::find(std::begin(list), std::end(list), type) != std::end(list);
}

// The screen formats of the two video screens, by item.
constexpr int kScreenFormats[4][2] = {{600, 800}, {480, 640}, {800, 600}, {640, 480}};

// The twelve multipliers of the wiring boxes, by multiplier index - 1.
constexpr int32_t kWiringMultipliers[12] = {1, 2, 4, 5, 10, 25, 50, -1, -2, -4, -5, -10};
// The 512 bytes are 16 records of four words for meters and triacs, followed by 32 records of two
// words for the SEC counters.
constexpr int kWiringTag = 160, kOldWiringTag = 105, kWiringBytes = 512, kMps2Platform = 5;
// Each row names a source box and the multiplier box that belongs to it. A side can show and store
// at most three such rows.
constexpr const char* kInPairs[3][2] = {
    {"CashInSource", "CashInMult"}, {"TokenInSource", "TokenInMult"}, {"CashInSource2", "CashInMult2"}};
constexpr const char* kOutPairs[3][2] = {
    {"CashOutSource", "CashOutMult"}, {"TokenOutSource", "TokenOutMult"}, {"CashOutSource2", "CashOutMult2"}};

// The result is the item number in a multiplier box: 25 gives 6 and -1 gives 8. A value outside
// the table, 0 included, gives 0.
int wiringMultiplierIndex(int32_t v)
{
    for (int i = 0; i < 12; ++i)
        if (kWiringMultipliers[i] == v)
            return i + 1;
    return 0;
}

// Reads a little-endian word; four bytes from the given offset must exist, as nothing is checked
// here. The bytes are widened to unsigned first so that the top one can be shifted into the sign
// position: four bytes of 0xFF give -1.
int32_t wiringWord(const tamb::Bytes& b, std::size_t at)
{
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                   uint32_t(b[at + 3]) << 24);
}

// The counterpart of wiringWord, lowest byte first. Shifting the unsigned form gives negative
// multipliers their two's complement bytes.
void putWiringWord(tamb::Bytes& b, std::size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// The 32 entries of an effect tag are used in pairs by addMeterEffects, two for each of 16 meters
// or triacs.
constexpr int kTriacEffectTag = 106, kMeterEffectTag = 109, kEffectEntries = 32, kMeterEffect = 13;

} // namespace

// ---- reel boards

ConfigForm::ReelSettings ConfigForm::reelSettings() const
{
    // Each two-word tag holds the A word first and the B word second. Tags 39 and 80 belong to
    // board 1, 78 and 81 to board 2, and tag 79 is the variant word of both.
    ReelSettings s;
    const std::vector<int32_t> j1 = headerInts(39, 2), s1 = headerInts(80, 2), j2 = headerInts(78, 2),
                               s2 = headerInts(81, 2);
    s.jumpersA1 = j1[0];
    s.jumpersB1 = j1[1];
    s.selectA1 = s1[0];
    s.selectB1 = s1[1];
    s.variant = layout ? layout().headerInt(79, 0) : 0;
    s.jumpersA2 = j2[0];
    s.jumpersB2 = j2[1];
    s.selectA2 = s2[0];
    s.selectB2 = s2[1];
    return s;
}

// Writes the tags of both boards, whichever was edited. The argument must therefore start from
// reelSettings(), or the other board's words are overwritten with zeros.
void ConfigForm::storeReelSettings(const ReelSettings& s)
{
    setHeaderWords(39, {s.jumpersA1, s.jumpersB1});
    setHeaderWords(80, {s.selectA1, s.selectB1});
    storeInt(79, s.variant);
    setHeaderWords(78, {s.jumpersA2, s.jumpersB2});
    setHeaderWords(81, {s.selectA2, s.selectB2});
}

// A name without a check box counts as unchecked.
bool ConfigForm::isChecked(const char* name) const
{
    QCheckBox* b = checkBox(QLatin1String(name));
    return b && b->isChecked();
}

void ConfigForm::showReels(int board)
{
    if (!built())
        return;
    // The variant and jumper handlers return at once while reelsLoading is above 0, so filling the
    // controls does not store anything through them.
    const ReelsLoadingScope scope(reelsLoading);
    ReelSettings s = reelSettings();
    const ReelBoardWords w = reelBoardWords(s, board);
    const int index = reelVariantIndex(s.variant, board);
    for (int r = 0; r < 3; ++r) {
        auto* radio = qobject_cast<QAbstractButton*>(find(reelRadioName(board, r)));
        // The index -1 matches none of the Tags 0 to 2, so an unknown variant leaves the whole
        // group unchecked.
        editorCheckRadio(radio, radio && editorTagOf(radio) == index);
    }
    for (int j = 1; j <= 8; ++j) {
        const int32_t bit = kJumperBits[j - 1];
        // Odd jumpers read the A word and even ones the B word, with the same reel bit for a pair:
        // J3 tests 16 in A, J4 tests 16 in B.
        setCheck(reelJumperName(board, j), ((j % 2 == 1 ? w.jumpersA : w.jumpersB) & bit) != 0);
    }
    for (int k = 1; k <= 5; ++k) {
        QObject* box = find(reelBoxName(board, k));
        if (!box)
            continue;
        const int32_t a = editorTagOf(box);
        // A reel box packs two three-way choices into one item number, c + 3 * b, where the A bit
        // counts 2 and wins over the B bit, which counts 1. A reel with its bit in selectA and in
        // jumpersB has b = 2 and c = 1, so item 7.
        const int b = (w.selectA & a) ? 2 : (w.selectB & a) ? 1 : 0;
        const int c = (w.jumpersA & a) ? 2 : (w.jumpersB & a) ? 1 : 0;
        dfm::setControlIndex(box, c + 3 * b);
    }
    // Only variant 2 is edited through the reel boxes; the others, an unknown one included, show
    // the jumpers.
    showReelVariant(board, index == 2);
}

// Only the visibility changes. Both sets of controls edit the same jumper words, and just one set
// is shown at a time.
void ConfigForm::showReelVariant(int board, bool reelBoxes)
{
    for (int j = 1; j <= 8; ++j)
        if (QWidget* w = widget(reelJumperName(board, j)))
            w->setVisible(!reelBoxes);
    for (int k = 1; k <= 5; ++k) {
        if (QWidget* w = widget(reelBoxName(board, k)))
            w->setVisible(reelBoxes);
        if (QWidget* w = widget(reelLabelName(board, k)))
            w->setVisible(reelBoxes);
    }
}

void ConfigForm::reelVariantClicked(int board, QObject* sender)
{
    if (reelsLoading > 0 || !sender)
        return;
    const int t = editorTagOf(sender);
    if (t < 0 || t > 2)
        return;
    ReelSettings s = reelSettings();
    const ReelBoardWords w = reelBoardWords(s, board);
    const int32_t x = board == 2 ? 0x2 : 0x1, y = board == 2 ? 0x8 : 0x4;
    // Tag 0 clears both of the board's bits, 1 sets the lower alone and 2 sets both, the reverse
    // of reelVariantIndex. The other board's bits in the shared word stay.
    setWordBit(s.variant, x, t != 0);
    setWordBit(s.variant, y, t == 2);
    // The select words can only be seen and changed through the reel boxes, which these variants
    // hide, so they are cleared and no hidden choice remains.
    if (t != 2)
        w.selectA = w.selectB = 0;
    storeReelSettings(s);
    // Must follow the store, because showReels reads the settings back from the header.
    showReels(board);
}

void ConfigForm::reelJumperClicked(int board, QObject* sender)
{
    if (reelsLoading > 0 || !sender)
        return;
    const int t = editorTagOf(sender);
    // Tags count from 0 while the jumper names count from 1: Tag 3 is J4, reel bit 16.
    const int32_t c = t >= 0 && t < 8 ? kJumperBits[t] : 0;
    auto* box = qobject_cast<QCheckBox*>(sender);
    // The two jumpers of a pair exclude each other.
    if (box && box->isChecked() && t >= 0 && t < 8)
        setCheck(reelJumperName(board, (t ^ 1) + 1), false);
    ReelSettings s = reelSettings();
    const ReelBoardWords w = reelBoardWords(s, board);
    if (t >= 0 && t < 8) {
        // Both jumpers of the pair are read back, not just the clicked one, so the partner
        // unchecked above loses its bit as well. For Tag 3 the partner is J3, first is 2, and J3
        // and J4 decide bit 16 in A and B.
        const int first = t & ~1;
        QCheckBox* a = checkBox(reelJumperName(board, first + 1));
        QCheckBox* b = checkBox(reelJumperName(board, first + 2));
        setWordBit(w.jumpersA, c, a && a->isChecked());
        setWordBit(w.jumpersB, c, b && b->isChecked());
    }
    storeReelSettings(s);
}

void ConfigForm::reelBoxChanged(int board, QObject* sender)
{
    const int i = dfm::controlIndex(sender);
    if (!sender || i < 0)
        return;
    const int32_t a = editorTagOf(sender);
    ReelSettings s = reelSettings();
    const ReelBoardWords w = reelBoardWords(s, board);
    // Undoes the packing of showReels: item 7 has remainder 1, setting the jumpersB bit, and
    // quotient 2, setting the selectA bit. A remainder or quotient has one value, so A and B never
    // both keep the reel's bit.
    setWordBit(w.jumpersA, a, i % 3 == 2);
    setWordBit(w.jumpersB, a, i % 3 == 1);
    setWordBit(w.selectA, a, i / 3 == 2);
    setWordBit(w.selectB, a, i / 3 == 1);
    storeReelSettings(s);
}

void ConfigForm::bindReels()
{
    dfm::Form& f = *form;
    // The board is captured by value in each handler, and the sender's Tag then tells which
    // control of that board was used.
    for (int board : {1, 2}) {
        f.bindEvent(QStringLiteral("Old%1Click").arg(board),
                    [this, board](const dfm::Event& e) { reelVariantClicked(board, e.sender); });
        f.bindEvent(QStringLiteral("Reel%1JClick").arg(board),
                    [this, board](const dfm::Event& e) { reelJumperClicked(board, e.sender); });
    }
    f.bindEvent(QStringLiteral("ReelClick"), [this](const dfm::Event& e) { reelBoxChanged(1, e.sender); });
    f.bindEvent(QStringLiteral("Reel2Click"), [this](const dfm::Event& e) { reelBoxChanged(2, e.sender); });
}

// ---- output mappings

ConfigForm::PortMap ConfigForm::portMap() const
{
    // Two bytes for each port, type at 2 * p and value at 2 * p + 1. The map starts as zeros, so a
    // tag that is too short leaves its remaining ports at type 0 and value 0.
    PortMap map{};
    tamb::Bytes bytes;
    if (!layout)
        return map;
    // The older tag counts only when the newer is absent. Since storePortMap writes the newer one,
    // the first change moves the whole table over.
    if (!layout().findHeaderTag(kPortMapTag, bytes) && !layout().findHeaderTag(kOldPortMapTag, bytes))
        return map;
    std::copy_n(bytes.begin(), std::min(bytes.size(), map.size()), map.begin());
    return map;
}

// Does not call stored(); that is left to the callers, which know whether anything really changed.
void ConfigForm::storePortMap(const PortMap& map)
{
    layout().setHeaderBytes(kPortMapTag, tamb::Bytes(map.begin(), map.end()));
}

void ConfigForm::showPort()
{
    if (!built())
        return;
    // Text that is no number, and negative numbers, show port 0. A number past the end is set back
    // to the last port, in the box too.
    int p = std::max(parseIntOr(editText(QStringLiteral("Port")), 0), 0);
    if (p >= kPorts) {
        p = kPorts - 1;
        setText(QStringLiteral("Port"), QString::number(p));
    }
    // Setting the Value text and the type buttons below would otherwise run portValueChanged and
    // portTypeClicked, which return while this scope holds.
    const ReelsLoadingScope scope(reelsLoading);
    const PortMap map = portMap();
    const int type = map[std::size_t(2 * p)];
    // The same port in hexadecimal, so port 26 reads 1A.
    dfm::setLabelText(find(QStringLiteral("PortHex")), QString::number(p, 16).toUpper());
    setText(QStringLiteral("Value"), QString::number(map[std::size_t(2 * p + 1)]));
    if (QWidget* panel = widget(QStringLiteral("IOMapping")))
        for (QRadioButton* b : panel->findChildren<QRadioButton*>())
            editorCheckRadio(b, editorTagOf(b) == type);
    if (QWidget* value = widget(QStringLiteral("Value")))
        value->setEnabled(portTypeIn(kValueTypesShown, type));
}

void ConfigForm::portTypeClicked(QObject* sender)
{
    if (reelsLoading > 0 || !sender)
        return;
    const int p = parseIntOr(editText(QStringLiteral("Port")), 0);
    // A port out of range is refused here, not moved to the nearest one as in showPort, so a type
    // is never written to a port the user did not name.
    if (p < 0 || p >= kPorts)
        return;
    const int t = editorTagOf(sender);
    PortMap map = portMap();
    map[std::size_t(2 * p)] = uint8_t(t);
    QWidget* value = widget(QStringLiteral("Value"));
    if (portTypeIn(kValueTypesChosen, t)) {
        // Takes over the value already in the box, so choosing the type is enough to store both.
        // One byte is kept: 300 would become 44.
        map[std::size_t(2 * p + 1)] = uint8_t(parseIntOr(editText(QStringLiteral("Value")), 0));
        if (value)
            value->setEnabled(true);
    } else {
        // A type without a value gets 0, so the value of the former type does not stay behind in
        // the table.
        map[std::size_t(2 * p + 1)] = 0;
        if (value)
            value->setEnabled(false);
        // Comes before the store on purpose: should the new text run portValueChanged, that stores
        // the old type with value 0, and the complete map written below replaces it.
        setText(QStringLiteral("Value"), QStringLiteral("0"));
    }
    storePortMap(map);
    stored();
}

void ConfigForm::portValueChanged()
{
    // showPort fills the Value box itself; without this check, merely looking at a port would
    // store it.
    if (reelsLoading > 0)
        return;
    // Port 0 takes a value as the type buttons and the port view take port 0.
    const int p = parseIntOr(editText(QStringLiteral("Port")), 0);
    if (p < 0 || p >= kPorts)
        return;
    PortMap map = portMap();
    map[std::size_t(2 * p + 1)] = uint8_t(parseIntOr(editText(QStringLiteral("Value")), 0));
    storePortMap(map);
    stored();
}

void ConfigForm::resetAllPorts()
{
    const auto answer = QMessageBox::warning(window(), QStringLiteral("Confirm"),
                                             QStringLiteral("This will reset ALL mappings, Are you sure?"),
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // Cancel is the default button, and any answer but Ok leaves the table alone.
    if (answer != QMessageBox::Ok)
        return;
    // Taken before the reset, to tell afterwards whether the table held anything at all.
    const PortMap before = portMap();
    storePortMap(PortMap{});
    // The layout changed: it must be saved like any other change.
    if (before != PortMap{})
        stored();
    showPort();
}

void ConfigForm::setReelPorts(QObject* sender)
{
    const int k = editorTagOf(sender);
    if (!sender || k < 0 || k > 2)
        return;
    // Tag 0 makes ports 0 to 11 reel ports, Tag 1 ports 4 to 15 and Tag 2 ports 0 to 15.
    const int first = k == 1 ? 4 : 0, last = k == 0 ? 11 : 15;
    PortMap map = portMap();
    bool typeChanged = false, valueChanged = false;
    for (int p = 0; p < 16; ++p) {
        // Ports below 16 but outside the chosen range are set to type 0, so the choices replace
        // each other. Ports from 16 up are not touched.
        const uint8_t type = p >= first && p <= last ? kReelPortType : 0;
        if (map[std::size_t(2 * p)] != type) {
            stored();
            typeChanged = true;
        }
        // Must be read before the value is cleared two lines on.
        valueChanged = valueChanged || map[std::size_t(2 * p + 1)] != 0;
        map[std::size_t(2 * p)] = type;
        map[std::size_t(2 * p + 1)] = 0;
    }
    storePortMap(map);
    // Only cleared values: still a change of the layout.
    if (!typeChanged && valueChanged)
        stored();
    showPort();
}

void ConfigForm::bindPorts()
{
    dfm::Form& f = *form;
    f.bind(QStringLiteral("PortChange"), [this] { showPort(); });
    f.bindEvent(QStringLiteral("TypeClick"), [this](const dfm::Event& e) { portTypeClicked(e.sender); });
    f.bind(QStringLiteral("ValueChange"), [this] { portValueChanged(); });
    f.bind(QStringLiteral("ResetAllClick"), [this] { resetAllPorts(); });
    f.bindEvent(QStringLiteral("SetReelsClick"), [this](const dfm::Event& e) { setReelPorts(e.sender); });
}

// ---- mechanisms, hoppers, mouse buttons, screens and switch numbers

void ConfigForm::switchChanged(QObject* sender)
{
    // Here the Tag is the row of the edit, and kSwitchTags gives the header tag for that row.
    const int i = editorTagOf(sender);
    auto* edit = qobject_cast<QLineEdit*>(sender);
    if (!edit || i < 0 || i >= kSwitchRows)
        return;
    // An empty or unreadable field is stored as 255, the same number that fills the unset payout
    // senses below.
    const int v = parseIntOr(edit->text(), 255);
    const int tag = kSwitchTags[std::size_t(i)];
    if (tag != kPaySenseTag) {
        storeInt(tag, v);
        return;
    }
    tamb::Bytes existing;
    // When the tag does not exist yet, the senses start at 255, so writing one of them does not
    // give the others switch number 0.
    std::vector<int32_t> senses = layout().findHeaderTag(kPaySenseTag, existing)
                                      ? headerInts(kPaySenseTag, kPaySenseValues)
                                      : std::vector<int32_t>(kPaySenseValues, 255);
    // The rows of the payout senses start at row 8, so row 10 is entry 2. Moving them in
    // kSwitchTags means changing this offset too, or the index leaves the vector.
    senses[std::size_t(i - 8)] = v;
    setHeaderWords(kPaySenseTag, senses);
}

void ConfigForm::bindMechanisms()
{
    dfm::Form& f = *form;
    struct MechanismBox {
        const char* handler;
        const char* control;
        int tag;
        int entry;
    };
    // Two boxes share each tag, and entry says which of its two words belongs to the box.
    static constexpr MechanismBox kMechanisms[] = {{"Hop1TypeChange", "Hop1Type", 144, 0},
                                                   {"Hop2TypeChange", "Hop2Type", 144, 1},
                                                   {"SerialMechTypeChange", "SerialMechType", 145, 0},
                                                   {"BillMechTypeChange", "BillMechType", 145, 1}};
    for (const MechanismBox& m : kMechanisms) {
        f.bind(QLatin1String(m.handler), [this, m] {
            // Both words are read first so that the neighbour's choice survives the write.
            std::vector<int32_t> values = headerInts(m.tag, 2);
            values[std::size_t(m.entry)] = dfm::controlIndex(find(QLatin1String(m.control)));
            setHeaderWords(m.tag, values);
        });
    }
    f.bind(QStringLiteral("DESClick"), [this] {
        int bits = 0, bit = 0;
        // The order of the names sets the bits: 1, 2, 4 and 8. With MechDES and Hop1DES checked
        // the mask is 5. Reordering the list would change the meaning of stored layouts.
        for (const char* name : {"MechDES", "NoteDES", "Hop1DES", "Hop2DES"})
            bits |= (isChecked(name) ? 1 : 0) << bit++;
        storeInt(95, bits);
        setCcTalkDesMask(bits);
    });
    f.bindEvent(QStringLiteral("HopperClick"), [this](const dfm::Event& e) {
        auto* box = qobject_cast<QCheckBox*>(e.sender);
        if (!box)
            return;
        const int32_t bit = box->objectName() == QLatin1String("THopper1") ? 0x40 : 0x10;
        int32_t v = layout().headerInt(24, 0);
        // The bit is stored inverted: a checked box clears it. Other bits of tag 24 are kept.
        setWordBit(v, bit, !box->isChecked());
        storeInt(24, v);
    });
    f.bind(QStringLiteral("MouseButtonChange"), [this] {
        setHeaderWords(115, {parseIntOr(editText(QStringLiteral("LeftButton")), 255),
                             parseIntOr(editText(QStringLiteral("RightButton")), 255)});
    });
    f.bindEvent(QStringLiteral("Adder5ScreenClick"), [this](const dfm::Event& e) {
        const int s = editorTagOf(e.sender);
        const int index = dfm::controlIndex(e.sender);
        if (!e.sender || s < 0 || s > 1 || index < 0 || index > 3)
            return;
        std::vector<int32_t> values = headerInts(157, 4);
        const int width = kScreenFormats[index][0], height = kScreenFormats[index][1];
        // Choosing the format that is already stored writes nothing. Screen 0 uses words 0 and 1,
        // screen 1 words 2 and 3, width first.
        if (values[std::size_t(2 * s)] == width && values[std::size_t(2 * s + 1)] == height)
            return;
        values[std::size_t(2 * s)] = width;
        values[std::size_t(2 * s + 1)] = height;
        setHeaderWords(157, values);
    });
    f.bindEvent(QStringLiteral("SwitchChange"), [this](const dfm::Event& e) { switchChanged(e.sender); });
}

// ---- DIP switches and their labels

void ConfigForm::dipClicked(QWidget* lamp)
{
    if (!lamp)
        return;
    const int t = editorTagOf(lamp);
    if (t < 0 || t >= kDipCount)
        return;
    // Banks count from 1 and bits from 0: Tag 13 is bank 2, bit 5.
    const int bank = t / 8 + 1, bit = t % 8;
    int value = dipSwitchBank(bank);
    // The lamp must already show its new state when this runs; the bank is made to follow the
    // lamp, not toggled.
    value = dfm::isLightOn(lamp) ? (value | 1 << bit) : (value & ~(1 << bit));
    setDipBank(bank, value);
    saveDipSwitches();
}

void ConfigForm::setAllDips(const dfm::Event& e)
{
    QWidget* target = dfm::popupComponentOf(e);
    if (!target)
        return;
    const bool on = editorTagOf(e.sender) == 1;
    // Rounds down to the first lamp of the bank whose menu was opened: from Tag 13 the loop covers
    // 8 to 15. The limit kDipCount ends a bank that has fewer than eight switches.
    const int first = 8 * (editorTagOf(target) / 8);
    for (int t = first; t < first + 8 && t < kDipCount; ++t) {
        if (t < 0)
            continue;
        QWidget* lamp = dipSwitches[std::size_t(t)];
        if (!lamp)
            continue;
        // The light is set first because dipClicked takes the new bit from it.
        dfm::setLightState(lamp, on);
        dipClicked(lamp);
    }
}

void ConfigForm::dipLabel(QWidget* lamp)
{
    if (!lamp || !built())
        return;
    const int t = editorTagOf(lamp);
    if (t < 0 || t >= kDipCount)
        return;
    dfm::Form labelForm(QStringLiteral("TDIPLABELFORM"), window(), false);
    auto* dialog = qobject_cast<QDialog*>(labelForm.window.data());
    auto* edit = qobject_cast<QLineEdit*>(labelForm.find(QStringLiteral("Label")));
    if (!dialog || !edit) {
        // The window is deleted by hand on this path and after the dialog has run, so any new
        // early return in between needs the same.
        delete labelForm.window.data();
        return;
    }
    // Both numbers are shown from 1, so Tag 13 reads DIP 2-6.
    dfm::setLabelText(labelForm.find(QStringLiteral("DIPNumber")),
                      QStringLiteral("DIP %1-%2").arg(t / 8 + 1).arg(t % 8 + 1));
    edit->setMaxLength(29);
    // The lamp's tooltip is where the current label is kept for display, and so the text to start
    // from.
    const QString before = lamp->toolTip();
    edit->setText(before);
    labelForm.bind(QStringLiteral("ApplyClick"), [dialog] { dialog->accept(); });
    const int result = dialog->exec();
    // Read before the dialog is deleted, since the edit goes with it.
    const QString text = edit->text();
    delete dialog;
    if (result != QDialog::Accepted || text == before)
        return;
    // One tag for each bank: 67 and 68 hold eight labels each, 69 holds four.
    const int tag = t < 8 ? 67 : t < 16 ? 68 : 69;
    const std::size_t count = tag == 69 ? 4 : 8;
    std::vector<std::string> labels = layout().headerStrings(tag);
    // Pads a short list with empty labels or cuts a long one, so the index below is valid. For tag
    // 69 this holds only while no Tag goes beyond 19.
    labels.resize(count);
    labels[std::size_t(t % 8)] = text.toLatin1().toStdString();
    layout().setHeaderStrings(tag, labels);
    stored();
    lamp->setToolTip(text);
}

void ConfigForm::bindDips()
{
    dfm::Form& f = *form;
    // One function serves all three banks, because the Tag already tells the bank.
    for (const char* handler : {"Dip1Click", "Dip2Click", "Dip3Click"})
        f.bindEvent(QLatin1String(handler),
                    [this](const dfm::Event& e) { dipClicked(qobject_cast<QWidget*>(e.sender)); });
    f.bindEvent(QStringLiteral("SetAllDips"), [this](const dfm::Event& e) { setAllDips(e); });
    f.bindEvent(QStringLiteral("DIPLabelClick"),
                [this](const dfm::Event& e) { dipLabel(dfm::popupComponentOf(e)); });
}

// ---- statistics and meter wiring

void ConfigForm::meterChanged(const QString& name)
{
    // Empty or unreadable text counts as 0. Names other than the three below are ignored.
    const int v = parseIntOr(editText(name), 0);
    if (name == QLatin1String("InMeter"))
        setMeterTotal(true, v);
    else if (name == QLatin1String("OutMeter"))
        setMeterTotal(false, v);
    else if (name == QLatin1String("TPercentage"))
        setPercentSetting(v);
}

ConfigForm::MeterSources ConfigForm::meterSources() const
{
    MeterSources m;
    tamb::Bytes bytes;
    bool old = false;
    if (!layout)
        return m;
    // A table shorter than 512 bytes is treated as absent, because the reads below use fixed
    // offsets up to its end.
    if (!layout().findHeaderTag(kWiringTag, bytes) || bytes.size() < std::size_t(kWiringBytes)) {
        if (!layout().findHeaderTag(kOldWiringTag, bytes) || bytes.size() < std::size_t(kWiringBytes)) {
            // Without either table the machine counts by the older tables or the loader's
            // defaults: shown as they are, so that a change of one side keeps the other.
            const tamb::Bytes& header = layout().headerRaw;
            const MoneyTable t =
                moneyTableFromHeader(header.data(), header.size(), platform == kMps2Platform);
            // Copies the slice of the money table that starts at the given place; the size of the
            // target array sets its length.
            auto part = [&t](auto& to, std::size_t from) {
                std::copy_n(t.begin() + std::ptrdiff_t(from), to.size(), to.begin());
            };
            part(m.meterIn, kMeterIn);
            part(m.meterOut, kMeterOut);
            part(m.triacIn, kTriacIn);
            part(m.triacOut, kTriacOut);
            part(m.secIn, kSecIn);
            part(m.secOut, kSecOut);
            return m;
        }
        old = true;
    }
    // Each record holds meter in, meter out, triac in and triac out. Triac in of record 3 is at 16
    // * 3 + 8 = 56.
    for (std::size_t c = 0; c < 16; ++c) {
        m.meterIn[c] = wiringWord(bytes, 16 * c);
        m.meterOut[c] = wiringWord(bytes, 16 * c + 4);
        m.triacIn[c] = wiringWord(bytes, 16 * c + 8);
        m.triacOut[c] = wiringWord(bytes, 16 * c + 12);
    }
    // The SEC records follow at 256, in before out: the out word of counter 5 is at 256 + 40 + 4 =
    // 300.
    for (std::size_t s = 0; s < 32; ++s) {
        m.secIn[s] = wiringWord(bytes, 256 + 8 * s);
        m.secOut[s] = wiringWord(bytes, 256 + 8 * s + 4);
    }
    // Only the meters move, not triacs or SEC counters. The copies run from the back because
    // source and target overlap.
    if (old && platform == kMps2Platform) {
        // This board's older table counts its meters one place down.
        std::copy_backward(m.meterIn.begin(), m.meterIn.end() - 1, m.meterIn.end());
        std::copy_backward(m.meterOut.begin(), m.meterOut.end() - 1, m.meterOut.end());
        // After the shift, old place 4 is place 5, the last old value is gone and place 0 is
        // unused.
        m.meterIn[0] = m.meterOut[0] = 0;
    }
    return m;
}

// Writes the newer tag with the offsets meterSources reads. Meters shifted from an older table are
// stored shifted, and since the newer tag is then found first, they are not shifted again.
void ConfigForm::storeMeterSources(const MeterSources& m)
{
    tamb::Bytes bytes(std::size_t(kWiringBytes), 0);
    for (std::size_t c = 0; c < 16; ++c) {
        putWiringWord(bytes, 16 * c, m.meterIn[c]);
        putWiringWord(bytes, 16 * c + 4, m.meterOut[c]);
        putWiringWord(bytes, 16 * c + 8, m.triacIn[c]);
        putWiringWord(bytes, 16 * c + 12, m.triacOut[c]);
    }
    for (std::size_t s = 0; s < 32; ++s) {
        putWiringWord(bytes, 256 + 8 * s, m.secIn[s]);
        putWiringWord(bytes, 256 + 8 * s + 4, m.secOut[s]);
    }
    layout().setHeaderBytes(kWiringTag, bytes);
    stored();
}

void ConfigForm::showMeterSources()
{
    if (!built())
        return;
    // All rows are emptied first, because the search below fills only as many as it finds entries
    // for.
    for (const auto& pairs : {kInPairs, kOutPairs})
        for (int p = 0; p < 3; ++p)
            for (const char* name : pairs[p])
                setIndex(QLatin1String(name), -1);
    const MeterSources m = meterSources();
    // The value at j and its source index: a meter, else a triac, else a SEC counter.
    auto entry = [](const std::array<int32_t, 16>& meters, const std::array<int32_t, 16>& triacs,
                    const std::array<int32_t, 32>& secs, int j, int& source) {
        // Source items are numbered 1 to 16 for meters, 17 to 32 for triacs and 33 to 64 for SEC
        // counters: triac place 4 is item 21. meterSourcesChanged takes the same offsets off
        // again.
        if (j < 16 && meters[std::size_t(j)] != 0) {
            source = j + 1;
            return meters[std::size_t(j)];
        }
        if (j < 16 && triacs[std::size_t(j)] != 0) {
            source = j + 17;
            return triacs[std::size_t(j)];
        }
        source = j + 33;
        return secs[std::size_t(j)];
    };
    int in = 0, out = 0;
    for (int j = 0; j < 32; ++j) {
        int source = 0;
        const int32_t e = entry(m.meterIn, m.triacIn, m.secIn, j, source);
        // An in value that is not one of the twelve multipliers takes no row. On the out side any
        // value but 0 takes a row, and an unlisted one leaves its multiplier box empty.
        if (const int mult = wiringMultiplierIndex(e); mult > 0 && in < 3) {
            setIndex(QLatin1String(kInPairs[in][0]), source);
            setIndex(QLatin1String(kInPairs[in][1]), mult);
            ++in;
        }
        const int32_t o = entry(m.meterOut, m.triacOut, m.secOut, j, source);
        if (o != 0 && out < 3) {
            setIndex(QLatin1String(kOutPairs[out][0]), source);
            const int mult = wiringMultiplierIndex(o);
            setIndex(QLatin1String(kOutPairs[out][1]), mult > 0 ? mult : -1);
            ++out;
        }
    }
}

void ConfigForm::meterSourcesChanged(bool in)
{
    // Starts from the full table so that the side not being edited is written back unchanged.
    MeterSources m = meterSources();
    std::array<int32_t, 16>& meters = in ? m.meterIn : m.meterOut;
    std::array<int32_t, 16>& triacs = in ? m.triacIn : m.triacOut;
    std::array<int32_t, 32>& secs = in ? m.secIn : m.secOut;
    // The edited side is rebuilt from its three rows alone, so a source no longer chosen loses its
    // value.
    meters.fill(0);
    triacs.fill(0);
    secs.fill(0);
    for (const auto& pair : *(in ? &kInPairs : &kOutPairs)) {
        const int s = dfm::controlIndex(find(QLatin1String(pair[0])));
        const int mult = dfm::controlIndex(find(QLatin1String(pair[1])));
        // A row without a source or without a multiplier adds nothing.
        if (s <= 0 || s > 64 || mult < 1 || mult > 12)
            continue;
        // Source item 40 with multiplier item 6 sets SEC place 7 to 25. If two rows name the same
        // source, the later row wins.
        const int32_t v = kWiringMultipliers[mult - 1];
        if (s <= 16)
            meters[std::size_t(s - 1)] = v;
        else if (s <= 32)
            triacs[std::size_t(s - 17)] = v;
        else
            secs[std::size_t(s - 33)] = v;
    }
    // The pointers lead into the local copy and cover 16, 16 and 32 values.
    setMeterValues(in, meters.data(), triacs.data(), secs.data());
    storeMeterSources(m);
}

void ConfigForm::bindMeters()
{
    dfm::Form& f = *form;
    f.bindEvent(QStringLiteral("MeterChange"), [this](const dfm::Event& e) {
        if (e.sender)
            meterChanged(e.sender->objectName());
    });
    f.bind(QStringLiteral("PercentKeyChange"), [this] {
        const int k = std::max(dfm::controlIndex(find(QStringLiteral("PercentKey"))), 0);
        setPercentage(k);
        // Key 1 gives 70 percent and key 5 gives 78. Key 0, or no choice, empties the field.
        setText(QStringLiteral("TPercentage"), k > 0 ? QString::number(2 * k + 68) : QString());
        // Must follow the new text, as meterChanged reads the field again; the empty text is
        // passed on as 0.
        meterChanged(QStringLiteral("TPercentage"));
    });
    f.bind(QStringLiteral("TotalInChange"), [this] { meterSourcesChanged(true); });
    f.bind(QStringLiteral("TotalOutChange"), [this] { meterSourcesChanged(false); });
    f.bindEvent(QStringLiteral("SenseChange"), [this](const dfm::Event& e) {
        const QString name = e.sender ? e.sender->objectName() : QString();
        const int tag = name == QLatin1String("TMeterSense")   ? 16
                        : name == QLatin1String("TTriacSense") ? 17
                                                               : 0;
        if (tag == 0)
            return;
        // A switch number of 32 or more, or below 0, is no sense switch.
        const int v = parseIntOr(editText(name), -1);
        // The switch number is stored in the second byte: switch 5 becomes 1280, and no switch
        // becomes -1.
        storeInt(tag, v >= 0 && v < 32 ? v * 256 : -1);
    });
    f.bind(QStringLiteral("MaskChange"), [this] {
        // Both masks share tag 21, so a change of either one reads and writes the two together.
        setHeaderWords(21, {hexTextValue(editText(QStringLiteral("TMeterMask"))),
                            hexTextValue(editText(QStringLiteral("TTriacMask")))});
    });
}

// ---- triac and meter effects

void ConfigForm::setEffect(bool meters, int entry, int value)
{
    const int tag = meters ? kMeterEffectTag : kTriacEffectTag;
    std::vector<int32_t> values = headerInts(tag, kEffectEntries);
    // An entry out of range changes no value; the tag is then written back with what it held.
    if (entry >= 0 && entry < kEffectEntries)
        values[std::size_t(entry)] = value;
    setHeaderWords(tag, values);
}

void ConfigForm::showEffects()
{
    if (!built())
        return;
    const std::vector<int32_t> triacs = headerInts(kTriacEffectTag, kEffectEntries);
    const std::vector<int32_t> meters = headerInts(kMeterEffectTag, kEffectEntries);
    for (int i = 0; i < kEffectEntries; ++i) {
        // Boxes 1 to 32 show the triac effects and 33 to 64 the meter effects, while the entries
        // of both tags count from 0.
        setComboData(QStringLiteral("ComboBox%1").arg(i + 1), triacs[std::size_t(i)]);
        setComboData(QStringLiteral("ComboBox%1").arg(i + 33), meters[std::size_t(i)]);
    }
}

void ConfigForm::addMeterEffects()
{
    const MeterSources m = meterSources();
    std::vector<int32_t> triacs = headerInts(kTriacEffectTag, kEffectEntries);
    std::vector<int32_t> meters = headerInts(kMeterEffectTag, kEffectEntries);
    bool changed = false;
    // Meter or triac n owns entries 2 * n and 2 * n + 1, which get 13 and 0: for n = 3 these are
    // entries 6 and 7. A pair that already holds this is not counted as a change.
    auto mark = [&changed](std::vector<int32_t>& effects, std::size_t n) {
        if (effects[2 * n] == kMeterEffect && effects[2 * n + 1] == 0)
            return;
        effects[2 * n] = kMeterEffect;
        effects[2 * n + 1] = 0;
        changed = true;
    };
    for (std::size_t n = 0; n < 16; ++n) {
        // Wiring to either total is enough. The effect replaces whatever the pair held, while
        // unwired places keep theirs.
        if (m.meterIn[n] != 0 || m.meterOut[n] != 0)
            mark(meters, n);
        if (m.triacIn[n] != 0 || m.triacOut[n] != 0)
            mark(triacs, n);
    }
    // With every wired place already marked, neither tag is written.
    if (!changed)
        return;
    setHeaderWords(kTriacEffectTag, triacs);
    setHeaderWords(kMeterEffectTag, meters);
    showEffects();
}

void ConfigForm::bindEffects()
{
    dfm::Form& f = *form;
    auto change = [this](bool meters) {
        // The flag is captured by value, because the returned handler outlives the outer lambda.
        return [this, meters](const dfm::Event& e) {
            auto* box = qobject_cast<QComboBox*>(e.sender);
            if (!box)
                return;
            // The stored value is the data of the chosen item, not its position, which matches the
            // way showEffects looks items up. No choice stores 0.
            setEffect(meters, editorTagOf(box), box->currentIndex() >= 0 ? box->currentData().toInt() : 0);
        };
    };
    f.bindEvent(QStringLiteral("TriacEffectChange"), change(false));
    f.bindEvent(QStringLiteral("MeterEffectChange"), change(true));
    auto clear = [this](int tag) {
        return [this, tag] {
            // Writes all 32 entries as zeros, then shows both tables again from the header.
            setHeaderWords(tag, std::vector<int32_t>(kEffectEntries, 0));
            showEffects();
        };
    };
    f.bind(QStringLiteral("TriacEffectClearClick"), clear(kTriacEffectTag));
    f.bind(QStringLiteral("MeterEffectClearClick"), clear(kMeterEffectTag));
    f.bind(QStringLiteral("AddEffectsClick"), [this] { addMeterEffects(); });
}

// The form must exist before this call, since each of the six functions binds its handlers on it.
void ConfigForm::bindEditors()
{
    bindReels();
    bindPorts();
    bindMechanisms();
    bindDips();
    bindMeters();
    bindEffects();
}
