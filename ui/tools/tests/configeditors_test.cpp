// The configuration window's sub-editors driven through their own widgets on in-memory layouts:
// the reel boards' jumpers, the output mapping table, the mechanisms, hoppers, screens and switch
// numbers, the DIP switches and their labels, the statistics, the meter wiring and the effects.
// Every case checks the bytes of the header tags the handlers wrote.
#include "configrig.h"

#include "base/files.h"
#include "devices/cctalk.h"
#include "forms/rocker.h"
#include "machine/host/machinehost.h"
#include "machine/loader/meters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using configtest::configChoose;
using configtest::ConfigRig;
using configtest::configType;

// The bytes of a header tag holding these int32 values.
tamb::Bytes editorWords(const std::vector<int32_t>& values)
{
    // Writes the lowest byte first: 4864, which is 0x1300, becomes 00 13 00 00. The cast to
    // unsigned comes before the shift, so -1 gives four FF bytes.
    tamb::Bytes b;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
}

// The 512-byte wiring table with the values given at their int32 positions, zeros elsewhere.
tamb::Bytes editorWiring(std::initializer_list<std::pair<int, int32_t>> values)
{
    // 128 words of 4 bytes make the 512. The first 64 are four words for each of 16 channels; the
    // SEC counters follow from word 64, two words for each of 32 channels, so SEC channel 31
    // counts in at word 126.
    std::vector<int32_t> words(128, 0);
    for (const auto& [at, v] : values)
        words[std::size_t(at)] = v;
    return editorWords(words);
}

// Int32 positions inside the wiring table.
int wiringMeterIn(int c)
{
    // Each channel takes four words, so channel 1 starts at word 4, and the triac word of channel
    // 3 is 4 * 3 + 2 = 14.
    return 4 * c;
}
int wiringMeterOut(int c)
{
    return 4 * c + 1;
}
int wiringTriacIn(int c)
{
    return 4 * c + 2;
}

// The 1024-byte port table with the ports given set to {type, value}.
tamb::Bytes editorPorts(std::initializer_list<std::array<int, 3>> ports)
{
    // Two bytes a port, type then value, give room for 512 ports; port 511 sits in bytes 1022 and
    // 1023. Ports not listed stay type 0 with value 0.
    tamb::Bytes b(1024, 0);
    for (const auto& [port, type, value] : ports) {
        b[std::size_t(2 * port)] = uint8_t(type);
        b[std::size_t(2 * port + 1)] = uint8_t(value);
    }
    return b;
}

// Runs act once the next modal window is up; the window is handed over.
void whenModal(std::function<void(QWidget*)> act)
{
    // Call this before the click that opens the dialog. That click doesn't return until the dialog
    // is closed, so the timer has to be running already and fires from the dialog's own event
    // loop.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // timer and act are captured by value because this function returns long before the timer
    // fires. What act itself refers to must live until the dialog has closed.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The timer stops before act runs, so act runs once even if it takes longer than the
        // interval or spins an event loop. deleteLater() is needed because the timer is still
        // sending its signal here.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

void clickOn(QObject* o)
{
    // The cast gives null for a missing object as well as for one that is no button, so one check
    // covers both. Visibility isn't asked for: click() also works on a button whose page is not on
    // show.
    auto* b = qobject_cast<QAbstractButton*>(o);
    ASSERT_NE(b, nullptr);
    b->click();
}

// Opens the DIP menu on a lamp as a right click does and picks one of its items.
void dipMenuItem(ConfigRig& r, QWidget* lamp, const char* item)
{
    ASSERT_NE(lamp, nullptr);
    QMenu* menu = r.form->form->findMenu(QStringLiteral("DIPMenu"));
    ASSERT_NE(menu, nullptr);
    // Sends the lamp's signal itself instead of a mouse event. The form must note the lamp in
    // PopupComponent during this call, because the menu's items take the bank or label to work on
    // from it.
    Q_EMIT lamp->customContextMenuRequested(QPoint(2, 2));
    ASSERT_EQ(menu->property("PopupComponent").value<QWidget*>(), lamp);
    // A name that matches no item triggers nothing, so the caller's own checks have to show that
    // the item did its work.
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String(item))
            a->trigger();
    // Closes the popup the signal opened, so that it can't take the input of the next step.
    menu->hide();
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(ConfigReels, JumpersVariantsAndReelBoxesWriteTheirTags)
{
    // Each case sets tags before the form loads, acts through one widget and then compares whole
    // tags, so a word that should have stayed is checked as well as one that should change. edits
    // is how often the layout was marked as changed.
    struct Case {
        const char* name;
        std::function<void(ConfigRig&)> given;
        std::function<void(ConfigRig&)> act;
        std::vector<std::pair<int, std::vector<int32_t>>> tags; // whole tags afterwards
        std::function<void(ConfigRig&)> check;
        int edits;
    };
    auto checked = [](ConfigRig& r, const char* name) { return r.get<QAbstractButton>(name)->isChecked(); };
    const Case cases[] = {
        {"J2 on board 1 unchecks J1 or",
         [](ConfigRig& r) {
             // The first word of tag 39 holds the odd jumpers and the second the even ones, with
             // one bit for a pair. J1 and J2 share bit 8, so ticking J2 moves the 8 from the first
             // word to the second.
             r.layout.setHeaderInts(39, {8, 0});
         },
         [](ConfigRig& r) { clickOn(r.find("Reel1J2")); },
         {{39, {0, 8}}, {80, {0, 0}}, {79, {0}}, {78, {0, 0}}, {81, {0, 0}}},
         [checked](ConfigRig& r) {
             EXPECT_FALSE(checked(r, "Reel1J1"));
             EXPECT_TRUE(checked(r, "Reel1J2"));
         },
         5},
        {"V1b on board 1 keeps tag 80 and shows the reel boxes",
         [](ConfigRig& r) {
             // The first word of tag 80 puts a reel in its third group of items, the second word
             // in its second. Reel 2 is bit 16 and reel 3 bit 32, so the two land in different
             // groups.
             r.layout.setHeaderInts(80, {16, 32});
         },
         [](ConfigRig& r) { clickOn(r.find("New1_2")); },
         {{79, {0x5}}, {80, {16, 32}}, {39, {0, 0}}},
         [checked](ConfigRig& r) {
             // Bits 0x1 and 0x4 of tag 79 together stand for this variant on board 1; board 2 has
             // 0x2 and 0x8, which stay clear here.
             EXPECT_TRUE(checked(r, "New1_2"));
             EXPECT_FALSE(checked(r, "Old1"));
             for (int j = 1; j <= 8; ++j)
                 EXPECT_TRUE(
                     r.get<QWidget>(QStringLiteral("Reel1J%1").arg(j).toLatin1().constData())->isHidden())
                     << j;
             for (const char* box : {"Reel1", "Reel2", "Reel3", "Reel4", "Reel5", "ReelLabel13"})
                 EXPECT_FALSE(r.get<QWidget>(box)->isHidden()) << box;
             // Reel 2 in the third group, reel 3 in the second: items 6 and 3.
             EXPECT_EQ(dfm::controlIndex(r.find("Reel2")), 6);
             EXPECT_EQ(dfm::controlIndex(r.find("Reel3")), 3);
             EXPECT_TRUE(r.get<QWidget>("Reel21")->isHidden()) << "board 2 stays Old";
         },
         5},
        {"Old after V1b clears both words of tag 80",
         [](ConfigRig& r) {
             // Board 1 starts as V1b (0x5) and board 2 with its own bit 0x2. Going back to Old
             // must drop 0x5 alone, leaving 0x2, and also drop the groups in tag 80.
             r.layout.setHeaderInt(79, 0x5 | 0x2);
             r.layout.setHeaderInts(80, {16, 32});
         },
         [](ConfigRig& r) { clickOn(r.find("Old1")); },
         {{79, {0x2}}, {80, {0, 0}}},
         [checked](ConfigRig& r) {
             EXPECT_TRUE(checked(r, "Old1"));
             EXPECT_FALSE(r.get<QWidget>("Reel1J1")->isHidden());
             EXPECT_TRUE(r.get<QWidget>("Reel1")->isHidden());
             EXPECT_TRUE(checked(r, "New2_1")) << "board 2 keeps its variant";
         },
         5},
        {"variant 0x4 alone shows no radio checked",
         [](ConfigRig& r) { r.layout.setHeaderInt(79, 0x4); },
         [](ConfigRig&) {},
         {{79, {0x4}}},
         [checked](ConfigRig& r) {
             // 0x4 without 0x1 fits none of the three buttons. The form then shows the jumpers as
             // it does for Old, but loading must not repair the tag, hence no edits.
             for (const char* b : {"Old1", "New1_1", "New1_2"})
                 EXPECT_FALSE(checked(r, b)) << b;
             EXPECT_FALSE(r.get<QWidget>("Reel1J1")->isHidden());
             EXPECT_TRUE(r.get<QWidget>("Reel1")->isHidden());
         },
         0},
        {"reel box index 7 for reel 2 on board 2",
         [](ConfigRig& r) {
             // Reel 2 is bit 16. Item 7 is jumper 7 % 3 = 1, the second word of tag 78, and group
             // 7 / 3 = 2, the first word of tag 81. So 16 leaves the first word of 78 and moves
             // from the second word of 81 to the first.
             r.layout.setHeaderInt(79, 0xA);
             // Board 1's tags 39 and 80 carry the same bit 16, so a write to the wrong board would
             // show.
             r.layout.setHeaderInts(39, {16, 16});
             r.layout.setHeaderInts(80, {16, 16});
             r.layout.setHeaderInts(78, {16 | 8, 16 | 64});
             r.layout.setHeaderInts(81, {0, 16 | 128});
         },
         [](ConfigRig& r) { configChoose(r.get<QComboBox>("Reel22"), 7); },
         {{78, {8, 16 | 64}}, {81, {16, 128}}, {39, {16, 16}}, {80, {16, 16}}, {79, {0xA}}},
         [](ConfigRig& r) { EXPECT_FALSE(r.get<QWidget>("Reel22")->isHidden()); },
         5},
        {"a reel box with no current item changes nothing",
         [](ConfigRig& r) { r.layout.setHeaderInt(79, 0x5); },
         [](ConfigRig& r) {
             auto* box = r.get<QComboBox>("Reel3");
             // Setting the index from code doesn't send activated(), so the signal is sent by
             // hand. With -1 the handler must stop before it works out a jumper or group, and so
             // creates neither tag.
             box->setCurrentIndex(-1);
             Q_EMIT box->activated(-1);
         },
         {{79, {0x5}}},
         [](ConfigRig& r) {
             tamb::Bytes none;
             EXPECT_FALSE(r.layout.findHeaderTag(39, none));
             EXPECT_FALSE(r.layout.findHeaderTag(80, none));
         },
         0},
        {"the jumper boxes show both boards' words",
         [](ConfigRig& r) {
             // Bit 8 in the first word is J1, bit 128 in the first word is J7 and bit 64 in the
             // second word is J6, which gives the three ticks expected below. Board 2 reads tag 78
             // in the same way: 16 in the second word is J4.
             r.layout.setHeaderInts(39, {8 | 128, 64});
             r.layout.setHeaderInts(78, {0, 16});
         },
         [](ConfigRig&) {},
         {},
         [checked](ConfigRig& r) {
             const bool board1[8] = {true, false, false, false, false, true, true, false};
             for (int j = 1; j <= 8; ++j)
                 EXPECT_EQ(checked(r, QStringLiteral("Reel1J%1").arg(j).toLatin1().constData()),
                           board1[j - 1])
                     << j;
             EXPECT_TRUE(checked(r, "Reel2J4"));
             EXPECT_FALSE(checked(r, "Reel2J3"));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig r("MPU5");
        c.given(r);
        r.load();
        // Filling the widgets from the tags must not count as a change; otherwise opening the
        // window would mark every layout as edited.
        EXPECT_EQ(r.edits, 0);
        c.act(r);
        for (const auto& [tag, values] : c.tags)
            EXPECT_EQ(r.layout.headerBytes(tag), editorWords(values)) << "tag " << tag;
        c.check(r);
        EXPECT_EQ(r.edits, c.edits);
    }
}

// Checks the item texts and then the full mapping between the nine items and the two tags, in both
// directions.
TEST(ConfigReels, ReelBoxesOfferNineItems)
{
    ConfigRig r("MPU6");
    r.load();
    for (const char* name : {"Reel1", "Reel5", "Reel21", "Reel25"}) {
        SCOPED_TRACE(name);
        auto* box = r.get<QComboBox>(name);
        ASSERT_EQ(box->count(), 9);
        EXPECT_EQ(box->itemText(0), QStringLiteral("-"));
        EXPECT_EQ(box->itemText(5), QStringLiteral("A2"));
        EXPECT_EQ(box->itemText(7), QStringLiteral("B3"));
    }
    // Every item stores its own jumper and group: reel 5 of board 1 through all nine.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // The boxes apply to the V1b variant, so tag 79 is set before they are shown. Tags 39 and
        // 80 are not reset between rounds: each choice has to clear the bit the round before it
        // left.
        r.layout.setHeaderInt(79, 0x5);
        r.form->showReels(1);
        configChoose(r.get<QComboBox>("Reel5"), i);
        const int32_t bit = 128;
        // Item 5 gives 5 % 3 = 2, so the bit goes in the first word of tag 39, and 5 / 3 = 1, so
        // it goes in the second word of tag 80. Items 0 to 2 leave tag 80 empty, and items 0, 3
        // and 6 leave tag 39 empty.
        EXPECT_EQ(r.layout.headerBytes(39), editorWords({i % 3 == 2 ? bit : 0, i % 3 == 1 ? bit : 0}));
        EXPECT_EQ(r.layout.headerBytes(80), editorWords({i / 3 == 2 ? bit : 0, i / 3 == 1 ? bit : 0}));
        r.form->showReels(1);
        EXPECT_EQ(dfm::controlIndex(r.find("Reel5")), i) << "shown again from the tags";
    }
}

// ---------------------------------------------------------------------------------------------

TEST(ConfigPorts, OutputMappingTable)
{
    // Typing in Port picks the entry to show; the radio buttons and Value write to that entry.
    // Every write goes to tag 156, and edits tells showing a port, which counts nothing, from
    // changing it.
    struct Case {
        const char* name;
        std::function<void(ConfigRig&)> given;
        std::function<void(ConfigRig&)> act;
        std::function<void(ConfigRig&)> check;
        int edits;
    };
    auto port = [](ConfigRig& r, const char* p) { configType(r.get<QLineEdit>("Port"), QLatin1String(p)); };
    auto radio = [](ConfigRig& r, const char* name) { clickOn(r.find(name)); };
    auto value = [](ConfigRig& r) { return r.get<QLineEdit>("Value"); };
    const Case cases[] = {
        {"a layout with only tag 37",
         [](ConfigRig& r) {
             r.layout.setHeaderBytes(37, editorPorts({{3, 2, 7}}));
         },
         [port, radio, value](ConfigRig& r) {
             port(r, "3");
             EXPECT_EQ(value(r)->text(), QStringLiteral("7"));
             EXPECT_TRUE(value(r)->isEnabled());
             EXPECT_TRUE(r.get<QRadioButton>("meter")->isChecked());
             // Looking up a port only reads, so up to here the old table is in use and nothing has
             // been written.
             EXPECT_EQ(r.edits, 0);
             radio(r, "triac");
         },
         [](ConfigRig& r) {
             // The first change copies the whole old table into tag 156 and changes type 2 to 3
             // there. Tag 37 is not touched.
             EXPECT_EQ(r.layout.headerBytes(156), editorPorts({{3, 3, 7}}));
             EXPECT_EQ(r.layout.headerBytes(37), editorPorts({{3, 2, 7}})) << "the old table stays";
         },
         1},
        {"Sound stores 0 and disables Value; shown again it is enabled", [](ConfigRig&) {},
         [port, radio, value](ConfigRig& r) {
             // Port 6 is visited in between so that port 5 is filled from the table again: a click
             // on Sound and the display of a stored Sound entry set the Value box differently.
             port(r, "5");
             radio(r, "meter");
             configType(value(r), QStringLiteral("12"));
             radio(r, "sound");
             EXPECT_FALSE(value(r)->isEnabled());
             EXPECT_EQ(value(r)->text(), QStringLiteral("0"));
             port(r, "6");
             port(r, "5");
         },
         [value](ConfigRig& r) {
             // Type 8 with value 0: the 12 typed before is gone from the table, not just from the
             // box.
             EXPECT_EQ(r.layout.headerBytes(156), editorPorts({{5, 8, 0}}));
             EXPECT_TRUE(value(r)->isEnabled());
             EXPECT_TRUE(r.get<QRadioButton>("sound")->isChecked());
         },
         5},
        {"Hopper Motor keeps the typed value; shown again Value is disabled", [](ConfigRig&) {},
         [port, radio, value](ConfigRig& r) {
             // The reverse of the Sound case: the click leaves Value enabled with its 12, and only
             // showing the port again disables it.
             port(r, "5");
             radio(r, "meter");
             configType(value(r), QStringLiteral("12"));
             radio(r, "hopper");
             EXPECT_TRUE(value(r)->isEnabled());
             port(r, "6");
             EXPECT_TRUE(r.get<QRadioButton>("lamp")->isChecked()) << "port 6 is type 0";
             port(r, "5");
         },
         [value](ConfigRig& r) {
             EXPECT_EQ(r.layout.headerBytes(156), editorPorts({{5, 9, 12}}));
             EXPECT_FALSE(value(r)->isEnabled());
             EXPECT_EQ(value(r)->text(), QStringLiteral("12"));
         },
         5},
        {"600 shows 511",
         [](ConfigRig& r) {
             // A number past the table is cut to its last entry, 511 or 1FF, and the Port box is
             // rewritten to match, so the user sees which entry a change would go to.
             r.layout.setHeaderBytes(156, editorPorts({{511, 16, 33}}));
         },
         [port](ConfigRig& r) { port(r, "600"); },
         [value](ConfigRig& r) {
             EXPECT_EQ(r.get<QLineEdit>("Port")->text(), QStringLiteral("511"));
             EXPECT_EQ(r.get<QLabel>("PortHex")->text(), QStringLiteral("1FF"));
             EXPECT_EQ(value(r)->text(), QStringLiteral("33"));
             EXPECT_TRUE(r.get<QRadioButton>("DisplayData")->isChecked());
         },
         0},
        {"a value for port 0 is stored", [](ConfigRig&) {},
         [port, radio, value](ConfigRig& r) {
             // Port 0 is a real entry although 0 is also what unreadable text turns into, so its
             // values must be stored like those of any other port.
             port(r, "0");
             radio(r, "ledseg");
             configType(value(r), QStringLiteral("42"));
         },
         [](ConfigRig& r) {
             EXPECT_EQ(r.layout.headerBytes(156), editorPorts({{0, 4, 42}}));
         },
         4},
        {"a port that is not a number is port 0",
         [](ConfigRig& r) {
             // The entry starts as type 3 with value 9. Page is type 20 and takes no value, so the
             // click has to clear the 9 and disable the box.
             r.layout.setHeaderBytes(156, editorPorts({{0, 3, 9}}));
         },
         [port, radio](ConfigRig& r) {
             port(r, "ab");
             EXPECT_EQ(r.get<QLabel>("PortHex")->text(), QStringLiteral("0"));
             radio(r, "Page");
         },
         [value](ConfigRig& r) {
             EXPECT_EQ(r.layout.headerBytes(156), editorPorts({{0, 20, 0}}));
             EXPECT_FALSE(value(r)->isEnabled());
         },
         1},
        {"a type byte no button has shows none checked",
         [](ConfigRig& r) {
             // An unknown type must neither keep the button of the port shown before it nor be
             // changed to a known type, as the edit count of 0 shows.
             r.layout.setHeaderBytes(156, editorPorts({{9, 77, 1}}));
         },
         [port](ConfigRig& r) { port(r, "9"); },
         [](ConfigRig& r) {
             for (QRadioButton* b : r.get<QWidget>("IOMapping")->findChildren<QRadioButton*>())
                 EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
         },
         0},
        {"Set 3 reel 123 makes ports 4-15 reels and clears the rest of 0-15",
         [](ConfigRig& r) {
             // Port 0 has a value that must go, port 4 is a reel already, and port 16 lies just
             // past the range and must survive. Eleven types change; the twelfth edit fits the
             // single mark for clearing that the next case counts alone.
             r.layout.setHeaderBytes(156, editorPorts({{0, 2, 5}, {4, 14, 0}, {16, 3, 3}}));
         },
         [](ConfigRig& r) { clickOn(r.find("SpeedButton2")); },
         [](ConfigRig& r) {
             tamb::Bytes want = editorPorts({{16, 3, 3}});
             for (int p = 4; p < 16; ++p)
                 want[std::size_t(2 * p)] = 14;
             EXPECT_EQ(r.layout.headerBytes(156), want);
         },
         12},
        {"Set 4 reel on a table that has it marks the layout once for the cleared values",
         [](ConfigRig& r) {
             // All sixteen types are right from the start, and only the value 6 on port 2 is left
             // to clear, so the count of 1 comes from the clearing alone.
             tamb::Bytes b = editorPorts({{2, 14, 6}});
             for (int p = 0; p < 16; ++p)
                 b[std::size_t(2 * p)] = 14;
             r.layout.setHeaderBytes(156, b);
         },
         [](ConfigRig& r) { clickOn(r.find("Set4Reel")); },
         [](ConfigRig& r) {
             tamb::Bytes want(1024, 0);
             for (int p = 0; p < 16; ++p)
                 want[std::size_t(2 * p)] = 14;
             EXPECT_EQ(r.layout.headerBytes(156), want);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig r("SYSTEM80");
        c.given(r);
        r.load();
        // The table is reached through widgets that other systems may hide. Checked first, so that
        // a wrong system fails here and not in every case.
        ASSERT_FALSE(r.get<QWidget>("IOMapping")->isHidden());
        c.act(r);
        c.check(r);
        EXPECT_EQ(r.edits, c.edits);
    }
}

// Answers the question both ways. Cancel has to leave the table, the port on show and the edit
// count alone.
TEST(ConfigPorts, ResetAllAsksFirst)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ConfigRig r("SRU");
        r.layout.setHeaderBytes(156, editorPorts({{7, 2, 1}}));
        r.load();
        configType(r.get<QLineEdit>("Port"), QStringLiteral("7"));
        QString title, text;
        // Locals are captured by reference, which holds because the click below only returns once
        // the box is closed. The texts are copied out as the box may be gone by then.
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        clickOn(r.find("ResetAll"));
        EXPECT_EQ(title, QStringLiteral("Confirm"));
        EXPECT_EQ(text, QStringLiteral("This will reset ALL mappings, Are you sure?"));
        // After OK the tag is still there with 1024 zero bytes; it is cleared, not removed.
        EXPECT_EQ(r.layout.headerBytes(156), ok ? tamb::Bytes(1024, 0) : editorPorts({{7, 2, 1}}));
        // Port 7 was type 2. After the reset it is type 0, which is Lamp, so the form has to show
        // the current port again and not just write the tag.
        EXPECT_EQ(r.get<QRadioButton>("lamp")->isChecked(), ok);
        EXPECT_EQ(r.edits, ok ? 1 : 0);
    }
}

TEST(ConfigPorts, SwitchesAndMechanisms)
{
    // One system for each case, because each shows its own set of boxes. In these tags 255 stands
    // for no switch, and it is what an emptied box or text that is no number stores.
    struct Case {
        const char* name;
        const char* system;
        std::function<void(ConfigRig&)> given;
        std::function<void(ConfigRig&)> act;
        std::vector<std::pair<int, std::vector<int32_t>>> tags;
        int edits;
    };
    const Case cases[] = {
        {"emptying Door stores 255",
         "MPU4",
         [](ConfigRig& r) { r.layout.setHeaderInt(31, 12); },
         [](ConfigRig& r) {
             // Shows that the stored 12 reached the box, so the 255 below comes from emptying it.
             EXPECT_EQ(r.get<QLineEdit>("Door")->text(), QStringLiteral("12"));
             configType(r.get<QLineEdit>("Door"), QString());
         },
         {{31, {255}}},
         1},
        {"Pay Sense 2 without tag 99",
         "MPU4",
         [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("Sense2"), QStringLiteral("7")); },
         {{99, {255, 7, 255, 255, 255, 255, 255, 255, 255, 255}}},
         1},
        {"Pay Sense 4 keeps the other entries of tag 99",
         "MPU4",
         [](ConfigRig& r) {
             // Ten different entries, so a write at the wrong place can't pass. Sense4 is the
             // fourth entry, and the x typed there is no number, so it becomes 255 while the
             // others stay.
             r.layout.setHeaderInts(99, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
         },
         [](ConfigRig& r) { configType(r.get<QLineEdit>("Sense4"), QStringLiteral("x")); },
         {{99, {1, 2, 3, 255, 5, 6, 7, 8, 9, 10}}},
         2},
        {"Top Up into tag 113",
         "MPU4",
         [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("TopUp"), QStringLiteral("44")); },
         {{113, {44}}},
         2},
        {"unticking Hopper 2 keeps the other bits",
         "IMPACT",
         [](ConfigRig& r) { r.layout.setHeaderInt(24, 0x42); },
         [](ConfigRig& r) {
             // The bits of tag 24 work in reverse: a set bit means no hopper. Unticking Hopper 2
             // sets 0x10, so 0x42 becomes 0x52; in the next case ticking Hopper 1 clears 0x40, so
             // 0x52 becomes 0x12.
             ASSERT_TRUE(r.get<QCheckBox>("THopper2")->isChecked());
             r.get<QCheckBox>("THopper2")->click();
         },
         {{24, {0x52}}},
         1},
        {"ticking Hopper 1 clears its bit",
         "IMPACT",
         [](ConfigRig& r) { r.layout.setHeaderInt(24, 0x52); },
         [](ConfigRig& r) { r.get<QCheckBox>("THopper1")->click(); },
         {{24, {0x12}}},
         1},
        {"480 x 600 V for screen 2",
         "ADDER5",
         [](ConfigRig&) {},
         [](ConfigRig& r) { configChoose(r.get<QComboBox>("Adder5Screen2"), 1); },
         {{157, {0, 0, 480, 640}}},
         1},
        {"the same screen format again stores nothing",
         "ADDER5",
         [](ConfigRig& r) {
             // Item 2 is 800 x 600, the format screen 1 already has. Choosing it again still sends
             // the signal, so the handler has to compare before it marks the layout.
             r.layout.setHeaderInts(157, {800, 600, 480, 640});
         },
         [](ConfigRig& r) { configChoose(r.get<QComboBox>("Adder5Screen1"), 2); },
         {{157, {800, 600, 480, 640}}},
         0},
        {"mechanism types",
         "ADDER5",
         [](ConfigRig& r) {
             // Tag 145 starts with a 1 in its first word, which must stay when the second word is
             // set. Tag 144 is absent and is created with 0 for the hopper not chosen.
             r.layout.setHeaderInts(145, {1, 0});
         },
         [](ConfigRig& r) {
             configChoose(r.get<QComboBox>("Hop2Type"), 3);
             configChoose(r.get<QComboBox>("BillMechType"), 2);
         },
         {{144, {0, 3}}, {145, {1, 2}}},
         2},
        {"mouse buttons",
         "MPU4VIDEO",
         [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("LeftButton"), QStringLiteral("3")); },
         {{115, {3, 255}}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig r(c.system);
        c.given(r);
        r.load();
        c.act(r);
        for (const auto& [tag, values] : c.tags)
            EXPECT_EQ(r.layout.headerBytes(tag), editorWords(values)) << "tag " << tag;
        // Typing can mark the layout more than once for one value: "44" in Top Up counts 2 and "7"
        // in Pay Sense 2 counts 1.
        EXPECT_EQ(r.edits, c.edits);
    }
}

// A DES box writes the layout's tag 95 and the running machine in one click. Note is bit 1 and
// hopper 1 is bit 2, so both together give 0b0110.
TEST(ConfigPorts, DesBoxesReachTheMachine)
{
    ConfigRig r("ADDER5");
    Z20CcTalkBus bus;
    // Attached before the form loads and taken off at the end: the bus is destroyed before the
    // rig, whose host must not keep a pointer to it.
    r.host().ccTalkBus = &bus;
    r.load();
    r.get<QCheckBox>("Hop1DES")->click();
    r.get<QCheckBox>("NoteDES")->click();
    EXPECT_EQ(r.layout.headerBytes(95), editorWords({0b0110}));
    EXPECT_EQ(r.host().ccTalkDesMask(), 0b0110);
    r.get<QCheckBox>("NoteDES")->click();
    EXPECT_EQ(r.layout.headerBytes(95), editorWords({0b0100}));
    EXPECT_EQ(r.host().ccTalkDesMask(), 0b0100);
    EXPECT_EQ(r.edits, 3);
    r.host().ccTalkBus = nullptr;
}

// ---------------------------------------------------------------------------------------------

TEST(ConfigDips, LampClickSetsTheBankAndRewritesTheGameFile)
{
    // These lamps belong to the machine and its game file, not to the layout, so the test follows
    // a click through the lamp, the bank and the file, and then proves that the layout is
    // unchanged.
    ConfigRig r("SYSTEM80");
    r.load();
    QWidget* lamp = r.get<QWidget>("Dip31");
    // 18 is 2 * 8 + 2: the third bank and its third switch. That switch is bit 2, so the bank
    // reads 4 and the file 00100000, as the lowest bit comes first.
    ASSERT_EQ(r.form->dipSwitches[18], lamp);
    ASSERT_FALSE(dfm::isLightOn(lamp));
    QTest::mouseClick(lamp, Qt::LeftButton, {}, lamp->rect().center());
    EXPECT_TRUE(dfm::isLightOn(lamp));
    EXPECT_EQ(r.host().dipSwitchBank(3), 4);
    EXPECT_EQ(r.host().dipSwitchBank(1), 0);
    std::string text;
    ASSERT_TRUE(vorn::readWholeFile(r.path, text));
    // The file had no line for bank 3. The new one goes after the DIP 1 line and not at the end,
    // so the Game line stays last.
    EXPECT_EQ(text, "System SYSTEM80\nDIP 1 00000000\nDIP 3 00100000\nGame Rig\n");
    QTest::mouseClick(lamp, Qt::LeftButton, {}, lamp->rect().center());
    EXPECT_EQ(r.host().dipSwitchBank(3), 0);
    ASSERT_TRUE(vorn::readWholeFile(r.path, text));
    // Switching off again sets the line to zeros and doesn't take it out.
    EXPECT_EQ(text, "System SYSTEM80\nDIP 1 00000000\nDIP 3 00000000\nGame Rig\n");
    EXPECT_EQ(r.edits, 0) << "nothing goes into the layout";
    // Compares the encoded bytes with those of a fresh blank layout, which would also catch a tag
    // written without marking the layout as edited.
    tamb::Layout blank;
    blank.makeBlank(320, 240, 0);
    EXPECT_EQ(r.layout.encode(), blank.encode());
}

// The menu is opened on a switch in the middle of bank 2, index 11, and must act on all of 8 to
// 15, and on no switch of bank 1.
TEST(ConfigDips, SetAllOnAndOffActOnTheMenusBank)
{
    ConfigRig r("MPU4");
    // 0x21 is switches 1 and 6, written 10000100 in the file. A bank with some switches on shows
    // both a stray "all on" and a stray "all off".
    r.host().setDipBank(1, 0x21);
    r.load();
    dipMenuItem(r, r.form->dipSwitches[11], "DIPAllOn");
    for (int t = 8; t < 16; ++t)
        EXPECT_TRUE(dfm::isLightOn(r.form->dipSwitches[std::size_t(t)])) << t;
    EXPECT_EQ(r.host().dipSwitchBank(2), 0xFF);
    EXPECT_EQ(r.host().dipSwitchBank(1), 0x21) << "bank 1 untouched";
    std::string text;
    ASSERT_TRUE(vorn::readWholeFile(r.path, text));
    EXPECT_NE(text.find("DIP 1 10000100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DIP 2 11111111\n"), std::string::npos) << text;
    dipMenuItem(r, r.form->dipSwitches[8], "DIPAllOff");
    EXPECT_EQ(r.host().dipSwitchBank(2), 0);
    EXPECT_FALSE(dfm::isLightOn(r.form->dipSwitches[15]));
    EXPECT_TRUE(dfm::isLightOn(r.form->dipSwitches[0]));
    EXPECT_EQ(r.edits, 0);
}

// Labels are kept in one tag for each bank, starting at 67. Lamp 12 belongs to tag 67 + 12 / 8 =
// 68 at place 12 % 8 = 4, counted from 0.
TEST(ConfigDips, LabelDialog)
{
    struct Case {
        const char* name;
        int lamp;
        std::function<void(ConfigRig&)> given;
        std::function<void(QDialog*)> answer;
        int tag;
        std::vector<std::string> labels; // the tag afterwards; empty: absent
        QString tip;
        int edits;
    };
    // Returns a function for whenModal() to run. It keeps only the text pointer, which is fine
    // here because the callers pass string literals.
    auto typeAndApply = [](const char* text) {
        return [text](QDialog* d) {
            configType(d->findChild<QLineEdit*>(QStringLiteral("Label")), QLatin1String(text));
            d->findChild<QAbstractButton*>(QStringLiteral("Apply"))->click();
        };
    };
    const Case cases[] = {
        {"lamp 12 without tag 68",
         12,
         [](ConfigRig&) {},
         typeAndApply("Coin Lock"),
         68,
         {"", "", "", "", "Coin Lock", "", "", ""},
         QStringLiteral("Coin Lock"),
         1},
        {"lamp 17 keeps the other labels of tag 69",
         17,
         [](ConfigRig& r) {
             // Lamp 17 is place 1 of tag 69. The four labels stay four: only the second changes,
             // and the list is not filled up to eight.
             r.layout.setHeaderStrings(69, {"A", "", "", "D"});
         },
         typeAndApply("Hi"),
         69,
         {"A", "Hi", "", "D"},
         QStringLiteral("Hi"),
         1},
        {"cancelled",
         3,
         [](ConfigRig&) {},
         [](QDialog* d) {
             // The text is typed before the dialog is rejected, so this proves that typing alone
             // stores nothing: the tag isn't created and the tip stays empty.
             configType(d->findChild<QLineEdit*>(QStringLiteral("Label")), QStringLiteral("Gone"));
             d->reject();
         },
         67,
         {},
         QString(),
         0},
        {"unchanged",
         2,
         [](ConfigRig& r) {
             // Three labels go in and eight are read back, the rest empty, yet no edit is counted
             // because the text is the same.
             r.layout.setHeaderStrings(67, {"", "", "Same"});
         },
         [](QDialog* d) { d->findChild<QAbstractButton*>(QStringLiteral("Apply"))->click(); },
         67,
         {"", "", "Same", "", "", "", "", ""},
         QStringLiteral("Same"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig r("MPU4");
        c.given(r);
        r.load();
        QString number, caption, before;
        int limit = 0;
        // Runs while the dialog is up, inside the dipMenuItem() call below, and copies out what it
        // needs first. c.answer() closes the dialog, and only then does dipMenuItem() return.
        whenModal([&](QWidget* w) {
            auto* d = qobject_cast<QDialog*>(w);
            ASSERT_NE(d, nullptr);
            caption = d->windowTitle();
            number = d->findChild<QLabel*>(QStringLiteral("DIPNumber"))->text();
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Label"));
            limit = edit->maxLength();
            before = edit->text();
            c.answer(d);
        });
        QWidget* lamp = r.form->dipSwitches[std::size_t(c.lamp)];
        const QString tipBefore = lamp->toolTip();
        dipMenuItem(r, lamp, "DIPLabel");
        EXPECT_EQ(caption, QStringLiteral("DIP Label"));
        // Bank and switch are counted from 1 for the user, so lamp 12 reads DIP 2-5.
        EXPECT_EQ(number, QStringLiteral("DIP %1-%2").arg(c.lamp / 8 + 1).arg(c.lamp % 8 + 1));
        EXPECT_EQ(limit, 29);
        // The dialog must open with the lamp's present label, which is also its tool tip, so that
        // Apply without typing keeps it.
        EXPECT_EQ(before, tipBefore);
        EXPECT_EQ(r.layout.headerStrings(c.tag), c.labels);
        EXPECT_EQ(lamp->toolTip(), c.tip);
        EXPECT_EQ(r.edits, c.edits);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog is gone";
    }
}

// Fixes the raw bytes of the tag, which the string comparisons above can't see: a 4-byte length,
// lowest byte first, and then one byte a character.
TEST(ConfigDips, LabelBytesAreLengthPrefixedLatin1)
{
    ConfigRig r("MPU4");
    r.load();
    whenModal([](QWidget* w) {
        configType(w->findChild<QLineEdit*>(QStringLiteral("Label")), QStringLiteral("\u00A31"));
        w->findChild<QAbstractButton*>(QStringLiteral("Apply"))->click();
    });
    dipMenuItem(r, r.form->dipSwitches[9], "DIPLabel");
    tamb::Bytes want;
    for (int i = 0; i < 8; ++i) {
        // The pound sign is the single byte A3 in Latin-1, so the two characters have length 2; in
        // UTF-8 it would take two bytes and make the length 3. Lamp 9 is place 1 of the second
        // bank, and the seven empty labels still have their four zero bytes.
        const uint8_t n = i == 1 ? 2 : 0;
        want.insert(want.end(), {n, 0, 0, 0});
        if (i == 1)
            want.insert(want.end(), {0xA3, '1'});
    }
    EXPECT_EQ(r.layout.headerBytes(68), want);
}

// Follows one table through a chain of choices. Each choice rebuilds tag 160 from all the boxes
// and also sets the machine's multipliers, so every step relies on the state the steps before it
// left.
TEST(ConfigDips, WiringBoxesStoreTheTableAndSetTheMachine)
{
    ConfigRig r("MPU4");
    r.load();
    // Without a table the boxes show what the machine counts by: the loader's defaults.
    EXPECT_EQ(r.get<QComboBox>("CashInSource")->currentText(), QStringLiteral("Meter 1"));
    // Both default pairs must be in the boxes from the start, because the first choice writes the
    // whole table from them. If they weren't, that write would lose the defaults.
    EXPECT_EQ(r.get<QComboBox>("CashInMult")->currentText(), QStringLiteral("1"));
    EXPECT_EQ(r.get<QComboBox>("CashOutSource")->currentText(), QStringLiteral("Meter 2"));
    EXPECT_EQ(r.get<QComboBox>("CashOutMult")->currentText(), QStringLiteral("1"));
    // In-pair 2 = "Triac 4" x 10; the out side stays as it was.
    configChoose(r.get<QComboBox>("TokenInSource"), 20);
    EXPECT_EQ(r.get<QComboBox>("TokenInSource")->currentText(), QStringLiteral("Triac 4"));
    // The source alone has no value to store, but the table is written all the same and now
    // carries the two defaults.
    EXPECT_EQ(r.layout.headerBytes(160), editorWiring({{wiringMeterIn(0), 1}, {wiringMeterOut(1), 1}}))
        << "a pair without a multiplier is skipped";
    // Item 5 is the multiplier 10. Source items 1 to 16 are the meters, 17 to 32 the triacs and 33
    // to 64 the SEC counters, so item 20 is triac channel 3, counted from 0.
    configChoose(r.get<QComboBox>("TokenInMult"), 5);
    EXPECT_EQ(r.layout.headerBytes(160),
              editorWiring({{wiringMeterIn(0), 1}, {wiringTriacIn(3), 10}, {wiringMeterOut(1), 1}}));
    EXPECT_EQ(r.host().meterValues[kTriacIn + 3], 10);
    EXPECT_EQ(r.host().meterValues[kMeterIn + 0], 1);
    // Out-pair 1 = "Meter 2" x -5; pair 3 on the same source overwrites it.
    configChoose(r.get<QComboBox>("CashOutMult"), 11);
    EXPECT_EQ(r.layout.headerBytes(160),
              editorWiring({{wiringMeterIn(0), 1}, {wiringTriacIn(3), 10}, {wiringMeterOut(1), -5}}));
    // Both pairs now name Meter 2, and there is just one word for it. The later pair wins, so -5
    // becomes 2 and nothing is added up.
    configChoose(r.get<QComboBox>("CashOutSource2"), 2);
    configChoose(r.get<QComboBox>("CashOutMult2"), 2);
    EXPECT_EQ(r.layout.headerBytes(160),
              editorWiring({{wiringMeterIn(0), 1}, {wiringTriacIn(3), 10}, {wiringMeterOut(1), 2}}));
    EXPECT_EQ(r.host().meterValues[kMeterOut + 1], 2);
    EXPECT_EQ(r.host().meterValues[kTriacIn + 3], 10) << "the out wiring keeps the in multipliers";
    // A SEC counter source in place of meter 1.
    configChoose(r.get<QComboBox>("CashInSource"), 64);
    configChoose(r.get<QComboBox>("CashInMult"), 7);
    // Meter 1's word is back to 0: the table is built afresh, so a source that no box names any
    // more leaves no value behind. The machine's own value for it must fall to 0 as well, as
    // checked below.
    EXPECT_EQ(r.layout.headerBytes(160),
              editorWiring({{wiringTriacIn(3), 10}, {wiringMeterOut(1), 2}, {64 + 2 * 31, 50}}));
    EXPECT_EQ(r.host().meterValues[kSecIn + 31], 50);
    EXPECT_EQ(r.host().meterValues[kMeterIn + 0], 0);
    // One edit for each of the seven choices, including the two that only picked a source.
    EXPECT_EQ(r.edits, 7);

    // "Set Meter Effects From Config": triac 4 and meter 2 get the meter effect.
    r.selectTab(QStringLiteral("Effects"));
    clickOn(r.find("AddMeterEffects"));
    EXPECT_EQ(r.get<QComboBox>("ComboBox7")->currentText(), QStringLiteral("Meter"));
    EXPECT_EQ(r.get<QComboBox>("ComboBox8")->currentText(), QString());
    EXPECT_EQ(r.get<QComboBox>("ComboBox35")->currentText(), QStringLiteral("Meter"));
    // Each channel has two entries, and the effect goes in the first. Triac channel 3 is entry 6,
    // which is ComboBox7; meter channel 1 is entry 2, which is ComboBox35, as the meter boxes
    // start at 33. The SEC source adds to neither list.
    std::vector<int32_t> triacs(32, 0), meters(32, 0);
    triacs[6] = 13;
    meters[2] = 13;
    EXPECT_EQ(r.layout.headerBytes(106), editorWords(triacs));
    EXPECT_EQ(r.layout.headerBytes(109), editorWords(meters));
    // Two more than before, one for each list that changed.
    EXPECT_EQ(r.edits, 9);
    clickOn(r.find("AddMeterEffects"));
    EXPECT_EQ(r.edits, 9) << "nothing left to add";

    // Filled again, the boxes show the table.
    r.load();
    // The table keeps no pair numbers, so loading deals the values out by channel. Triac 4 was the
    // second pair and now fills the first, SEC 32 fills the second, and the two out pairs on Meter
    // 2 have become one.
    EXPECT_EQ(dfm::controlIndex(r.find("CashInSource")), 20) << "the in-values in channel order";
    EXPECT_EQ(dfm::controlIndex(r.find("CashInMult")), 5);
    EXPECT_EQ(dfm::controlIndex(r.find("TokenInSource")), 64);
    EXPECT_EQ(dfm::controlIndex(r.find("TokenInMult")), 7);
    EXPECT_EQ(dfm::controlIndex(r.find("CashInSource2")), -1);
    EXPECT_EQ(dfm::controlIndex(r.find("CashOutSource")), 2);
    EXPECT_EQ(dfm::controlIndex(r.find("CashOutMult")), 2);
}

// Loads one table for each case and compares the selected item of all twelve boxes, with -1 for
// none. Nothing is clicked, so any edit would come from loading.
TEST(ConfigDips, WiringIsShownFromTheTable)
{
    struct Case {
        const char* name;
        const char* system;
        std::function<void(ConfigRig&)> given;
        std::vector<int> boxes; // CashIn, TokenIn, CashIn2, CashOut, TokenOut, CashOut2: source, mult
    };
    // The older ten-channel table: per channel meter in, meter out, triac in, triac out, SEC in,
    // SEC out.
    auto tag34 = [](int channel, int field, int32_t v) {
        // Ten channels of six words make 60. Field 2 of channel 0 is its triac in, which is source
        // item 17, and the value 5 is multiplier item 4. With such a table present the loader's
        // defaults are not shown at all.
        std::vector<int32_t> words(60, 0);
        words[std::size_t(6 * channel + field)] = v;
        return editorWords(words);
    };
    const Case cases[] = {
        {"no table: the loader's defaults",
         "MPU4",
         [](ConfigRig&) {},
         {1, 1, -1, -1, -1, -1, 2, 1, -1, -1, -1, -1}},
        {"no table but an older one",
         "MPU4",
         [tag34](ConfigRig& r) { r.layout.setHeaderBytes(34, tag34(0, 2, 5)); },
         {17, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"meter, then triac, then SEC of one channel",
         "MPU4",
         [](ConfigRig& r) {
             // Channel 0 has a meter and a triac value, and only the meter is shown: one channel
             // gives one pair. Triac channel 1 then gives item 18, and SEC channel 20 gives 33 +
             // 20 = 53.
             r.layout.setHeaderBytes(160, editorWiring({{wiringMeterIn(0), 1},
                                                        {wiringTriacIn(0), 2},
                                                        {wiringTriacIn(1), 4},
                                                        {64 + 2 * 20, 25}}));
         },
         {1, 1, 18, 3, 53, 6, -1, -1, -1, -1, -1, -1}},
        {"an out-value that is no multiplier keeps its source",
         "MPU4",
         [](ConfigRig& r) {
             // 3 is not among the multipliers offered, so that box stays empty, while the source,
             // meter channel 4, is shown as item 5.
             r.layout.setHeaderBytes(160, editorWiring({{wiringMeterOut(4), 3}}));
         },
         {-1, -1, -1, -1, -1, -1, 5, -1, -1, -1, -1, -1}},
        {"only three pairs",
         "MPU4",
         [](ConfigRig& r) {
             // Four values for three pairs: the first three in channel order are shown, and the
             // fourth has no box.
             r.layout.setHeaderBytes(160, editorWiring({{wiringMeterIn(0), 1},
                                                        {wiringMeterIn(1), 1},
                                                        {wiringMeterIn(2), 1},
                                                        {wiringMeterIn(3), 1}}));
         },
         {1, 1, 2, 1, 3, 1, -1, -1, -1, -1, -1, -1}},
        {"a short tag 160 falls back to tag 105",
         "MPU4",
         [](ConfigRig& r) {
             // One byte short of 512, so the tag is passed over as a whole. It is filled with ones
             // so that any use of it would show up in the boxes.
             r.layout.setHeaderBytes(160, tamb::Bytes(511, 1));
             r.layout.setHeaderBytes(105, editorWiring({{wiringMeterIn(0), 5}}));
         },
         {1, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"tag 105 on MPS2 moves the meters up one",
         "MPS2",
         [](ConfigRig& r) {
             // Meter channel 0 is shown as Meter 2. The value on channel 15 would move to a
             // seventeenth meter, which doesn't exist, so the out side stays empty.
             r.layout.setHeaderBytes(105, editorWiring({{wiringMeterIn(0), 1}, {wiringMeterOut(15), 2}}));
         },
         {2, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"tag 160 on MPS2 stays",
         "MPS2",
         [](ConfigRig& r) {
             // The shift belongs to tag 105 alone. The same value in tag 160 is shown as Meter 1.
             r.layout.setHeaderBytes(160, editorWiring({{wiringMeterIn(0), 1}}));
         },
         {1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    // The order must match the comment on Case::boxes: the three in pairs, then the three out
    // pairs, each as source and multiplier.
    const char* names[] = {"CashInSource",   "CashInMult",   "TokenInSource",  "TokenInMult",
                           "CashInSource2",  "CashInMult2",  "CashOutSource",  "CashOutMult",
                           "TokenOutSource", "TokenOutMult", "CashOutSource2", "CashOutMult2"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig r(c.system);
        c.given(r);
        r.load();
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_EQ(dfm::controlIndex(r.find(names[i])), c.boxes[i]) << names[i];
        EXPECT_EQ(r.edits, 0);
    }
}

TEST(ConfigDips, OlderMps2TableIsWrittenShifted)
{
    // Picking a source without a multiplier adds no pair, so what gets written is the table as it
    // was shown, already moved up by one. It goes to tag 160, which is read without a shift, so
    // the move can't happen twice.
    ConfigRig r("MPS2");
    r.layout.setHeaderBytes(105, editorWiring({{wiringMeterIn(0), 1}, {wiringMeterOut(0), 2}}));
    r.load();
    EXPECT_EQ(r.get<QComboBox>("CashInSource")->currentText(), QStringLiteral("Meter 2"));
    configChoose(r.get<QComboBox>("TokenInSource"), 17);
    EXPECT_EQ(r.layout.headerBytes(160), editorWiring({{wiringMeterIn(1), 1}, {wiringMeterOut(1), 2}}));
    // The older tag keeps its unshifted values.
    EXPECT_EQ(r.layout.headerBytes(105), editorWiring({{wiringMeterIn(0), 1}, {wiringMeterOut(0), 2}}));
    EXPECT_EQ(r.edits, 1);
}

TEST(ConfigDips, StatisticsSenseAndMask)
{
    // A sense number is stored times 256: 19 gives 4864 and 31 gives 7936. Anything outside 0 to
    // 31, or no number at all, is stored as -1. Tag 21 holds the meter mask and then the triac
    // mask, both typed in hexadecimal.
    struct Case {
        const char* name;
        const char* edit;
        const char* text;
        int tag; // 0: no tag
        std::vector<int32_t> values;
        std::function<void(ConfigRig&)> check;
    };
    const Case cases[] = {
        {"sense 40 is none", "TMeterSense", "40", 16, {-1}, {}},
        {"sense 19", "TMeterSense", "19", 16, {4864}, {}},
        {"sense 31", "TTriacSense", "31", 17, {7936}, {}},
        {"sense not a number", "TTriacSense", "z", 17, {-1}, {}},
        {"a negative sense is none", "TMeterSense", "-5", 16, {-1}, {}},
        {"mask 3F", "TMeterMask", "3F", 21, {63, 0}, {}},
        {"mask G1 reads leniently", "TMeterMask", "G1", 21, {1, 0}, {}},
        {"triac mask", "TTriacMask", "a0", 21, {0, 160}, {}},
        {"total in",
         "InMeter",
         "250",
         0,
         {},
         [](ConfigRig& r) { EXPECT_EQ(r.host().meters().totalIn, 250); }},
        {"total out", "OutMeter", "x", 0, {}, [](ConfigRig& r) { EXPECT_EQ(r.host().meters().totalOut, 0); }},
        {"set percentage",
         "TPercentage",
         "88",
         0,
         {},
         [](ConfigRig& r) { EXPECT_EQ(r.host().meters().percentSetting, 88); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig r("MPU3");
        r.host().setMeterTotal(false, 40);
        r.load();
        configType(r.get<QLineEdit>(c.edit), QLatin1String(c.text));
        // Cases with tag 0 change the machine's meters and not the layout, so their result is read
        // from the host by check.
        if (c.tag != 0)
            EXPECT_EQ(r.layout.headerBytes(c.tag), editorWords(c.values));
        if (c.check)
            c.check(r);
    }
}

// Key k stands for 68 + 2 * k percent, so 3 gives 74 and 15 gives 98. Key 0 means none: it empties
// the field, the stored setting and the machine's percentage.
TEST(ConfigDips, PercentKeySetsTheKeyAndThePercentage)
{
    ConfigRig r("MPU4");
    r.load();
    configChoose(r.get<QComboBox>("PercentKey"), 3);
    EXPECT_EQ(r.get<QLineEdit>("TPercentage")->text(), QStringLiteral("74"));
    EXPECT_EQ(r.host().percentage(), 3);
    EXPECT_EQ(r.host().meters().percentSetting, 74);
    // The setting is stored one lower than the key, so key 3 is saved as 2.
    EXPECT_EQ(r.setting("Percentage"), "2");
    configChoose(r.get<QComboBox>("PercentKey"), 15);
    EXPECT_EQ(r.get<QLineEdit>("TPercentage")->text(), QStringLiteral("98"));
    configChoose(r.get<QComboBox>("PercentKey"), 0);
    EXPECT_EQ(r.get<QLineEdit>("TPercentage")->text(), QString());
    EXPECT_EQ(r.host().meters().percentSetting, 0);
    EXPECT_EQ(r.setting("Percentage"), "");
    // The machine's own key 16 lies past the box's items; the percentage still shows.
    r.host().setPercentage(16);
    r.load();
    EXPECT_EQ(r.get<QLineEdit>("TPercentage")->text(), QStringLiteral("100"));
    EXPECT_EQ(r.edits, 0);
}

// Boxes 1 to 32 show the triac effects in tag 106 and boxes 33 to 64 the meter effects in tag 109.
// Each list must change without the other.
TEST(ConfigDips, EffectBoxes)
{
    ConfigRig r("MPU4");
    r.layout.setHeaderInts(109, std::vector<int32_t>(32, 13));
    r.load();
    EXPECT_EQ(r.get<QComboBox>("ComboBox64")->currentText(), QStringLiteral("Meter"));
    // Looks the item up by its stored value 20, because the place of an item in the list is not
    // the number that goes in the tag.
    configChoose(r.get<QComboBox>("ComboBox3"), r.get<QComboBox>("ComboBox3")->findData(20));
    std::vector<int32_t> triacs(32, 0);
    triacs[2] = 20;
    EXPECT_EQ(r.layout.headerBytes(106), editorWords(triacs));
    configChoose(r.get<QComboBox>("ComboBox33"), 0);
    std::vector<int32_t> meters(32, 13);
    meters[0] = 0;
    EXPECT_EQ(r.layout.headerBytes(109), editorWords(meters));
    // An entry outside the list changes nothing, but the list is still written.
    r.form->setEffect(false, 32, 5);
    EXPECT_EQ(r.layout.headerBytes(106), editorWords(triacs));
    EXPECT_EQ(r.edits, 3);
    // Clears the meter list only: ComboBox3 below still shows its triac effect until the other
    // button clears that list too.
    clickOn(r.find("SpeedButton1"));
    EXPECT_EQ(r.layout.headerBytes(109), editorWords(std::vector<int32_t>(32, 0)));
    EXPECT_EQ(r.get<QComboBox>("ComboBox64")->currentIndex(), 0);
    EXPECT_EQ(r.get<QComboBox>("ComboBox3")->currentText(), QStringLiteral("Sol/Wiper On"));
    clickOn(r.find("Clear"));
    EXPECT_EQ(r.layout.headerBytes(106), editorWords(std::vector<int32_t>(32, 0)));
    EXPECT_EQ(r.get<QComboBox>("ComboBox3")->currentIndex(), 0);
    EXPECT_EQ(r.edits, 5);
}
