// The game configuration window driven through its own widgets: a real window from its form text
// on an in-memory layout, over a machine of its own whose game file sits in a temporary folder
// (the System name picks the platform), and a BLACKBOX game loaded through the real loader.
#include "ui/tools/configform.h"

#include "configrig.h"

#include "base/testsupport/tempdir.h"
#include "devices/cctalk.h"
#include "drivers/tblackbox20.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/rocker.h"
#include "layout/layout.h"
#include "machine/host/generalsettings.h"
#include "machine/host/machinecontext.h"
#include "machine/host/ticketmutex.h"
#include "machine/loader/loadgame.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using configtest::configChoose;
using configtest::configClick;
using configtest::ConfigRig;
using configtest::configType;

// Takes a page's placement text, entries of the form "name x y" joined by commas, and returns just
// the panel names in sorted order. "Payout 311 5,CabinetType 422 339" gives {"CabinetType",
// "Payout"}. The tests compare this with the names of the panels shown, where only membership
// matters, so the coordinates are dropped here and checked separately.
QStringList configPlacements(const char* text)
{
    QStringList out;
    for (const QString& e : QString::fromLatin1(text).split(QLatin1Char(',')))
        out << e.section(QLatin1Char(' '), 0, 0);
    // Without the sort, a comparison would depend on the order in which the placement text happens
    // to list its panels.
    out.sort();
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(ConfigFormStore, BuildsItsWindowAndTables)
{
    ConfigRig r;
    ASSERT_TRUE(r.form->built());
    EXPECT_EQ(r.form->window()->windowTitle(), QStringLiteral("Game Configuration"));
    // The window has to outlive a close: with this attribute set, Qt would delete the widget on
    // closing and leave the form holding a dead pointer.
    EXPECT_FALSE(r.form->window()->testAttribute(Qt::WA_DeleteOnClose));
    // The two counts pin the size of the tables, so a row added or dropped by accident fails here.
    // A deliberate change to either table has to update its number.
    EXPECT_EQ(ConfigForm::optionTable().size(), 56u);
    EXPECT_EQ(ConfigForm::platformPages().size(), 41u);
    // Every option row's control is in the form text, inside a panel of the page area.
    for (const ConfigForm::OptionRow& row : ConfigForm::optionTable()) {
        SCOPED_TRACE(row.control);
        EXPECT_TRUE(r.find(row.control) != nullptr);
        // A row is of use only if the form text's event reaches code, so the handler name must be
        // bound as well as the control present.
        EXPECT_TRUE(r.form->form->isBound(QLatin1String(row.handler)));
    }
    // Every placed panel exists and is a direct child of the page area.
    QWidget* page = r.get<QWidget>("TabPanel");
    for (const ConfigForm::PlatformPage& p : ConfigForm::platformPages())
        for (const QString& name : configPlacements(p.placements)) {
            SCOPED_TRACE(name.toStdString());
            auto* panel = qobject_cast<QWidget*>(r.form->form->find(name));
            // ASSERT rather than EXPECT, because the next line dereferences the panel.
            ASSERT_NE(panel, nullptr);
            // Placement coordinates are relative to the parent, so a panel nested in another group
            // would land in the wrong place even with the right numbers.
            EXPECT_EQ(panel->parentWidget(), page);
        }
    for (int i = 0; i < ConfigForm::kDipCount; ++i) {
        EXPECT_NE(r.form->dipSwitches[std::size_t(i)], nullptr) << i;
        EXPECT_NE(r.form->dipLabels[std::size_t(i)], nullptr) << i;
    }
    // The arrays count from slot 0 while the object names start at Dip17, so slot 16 is 17 + 16 =
    // Dip33. The captions do not follow the names: this light is the first of its bank and is
    // labelled 1.
    EXPECT_EQ(r.form->dipSwitches[16]->objectName(), QStringLiteral("Dip33"));
    EXPECT_EQ(qobject_cast<QLabel*>(r.form->dipLabels[16])->text(), QStringLiteral("1"));
    for (int i = 0; i < ConfigForm::kSwitchRows; ++i)
        EXPECT_NE(r.form->switchEdits[std::size_t(i)], nullptr) << i;
    EXPECT_EQ(r.form->jackpotItems.size(), 15u);
    EXPECT_EQ(r.form->triacEffectItems.size(), 16u);
    EXPECT_EQ(r.get<QComboBox>("JackpotKey")->itemText(1), QStringLiteral("\u00A33"));
    // The jackpot list is not in key order. Each item carries its key as item data, here place 1
    // with key 9, so code must go through the data and not use the index as the key.
    EXPECT_EQ(r.get<QComboBox>("JackpotKey")->itemData(1).toInt(), 9);
    EXPECT_EQ(r.get<QComboBox>("CashInSource")->count(), 65);
    EXPECT_EQ(r.get<QComboBox>("CashOutMult")->count(), 13);
    EXPECT_EQ(r.get<QComboBox>("ComboBox33")->count(), 2);
}

TEST(ConfigFormStore, FillsEachControlFromItsStore)
{
    // One row of the table: "given" prepares the layout or machine before the form loads, and
    // "check" reads the widgets afterwards.
    struct Case {
        const char* name;
        std::function<void(ConfigRig&)> given;
        std::function<void(ConfigRig&)> check;
    };
    // Many rows pin what an absent tag shows, which is often not zero. Others pin a conversion:
    // 7936 in tag 16 is 31 * 256 and shows as 31, while -1 shows as an empty box.
    const Case cases[] = {
        {"oki_rate without tag 163", [](ConfigRig&) {},
         [](ConfigRig& r) { EXPECT_EQ(r.get<QLineEdit>("oki_rate")->text(), QStringLiteral("128000")); }},
        {"no Protocol line", [](ConfigRig&) {},
         [](ConfigRig& r) { EXPECT_EQ(dfm::controlIndex(r.find("DataPakType")), 1); }},
        {"no Effects line", [](ConfigRig&) {},
         [](ConfigRig& r) {
             // A missing Effects line means every sound is on, not off, so a game file that never
             // mentions effects starts with all five boxes ticked.
             for (const char* b : {"ReelSounds", "MeterSounds", "TriacSounds", "ButtonSounds", "CoinSounds"})
                 EXPECT_TRUE(r.get<QCheckBox>(b)->isChecked()) << b;
         }},
        {"Effects 5", [](ConfigRig& r) { r.host().setGameSetting("Effects", "5"); },
         [](ConfigRig& r) {
             // Effects is a bit mask: 5 is 1 + 4, which ticks reels (1) and triacs (4) and leaves
             // meters (2) off.
             EXPECT_TRUE(r.get<QCheckBox>("ReelSounds")->isChecked());
             EXPECT_FALSE(r.get<QCheckBox>("MeterSounds")->isChecked());
             EXPECT_TRUE(r.get<QCheckBox>("TriacSounds")->isChecked());
             EXPECT_FALSE(r.get<QCheckBox>("CoinSounds")->isChecked());
         }},
        {"tag 14 = 5", [](ConfigRig& r) { r.layout.setHeaderInt(14, 5); },
         [](ConfigRig& r) {
             // The stored number is not the list index. Value 5 selects place 2, and in the
             // handler test below place 0 stores 3, so the two differ by 3 in both directions.
             EXPECT_EQ(dfm::controlIndex(r.find("SndType")), 2);
             EXPECT_EQ(r.get<QComboBox>("SndType")->currentText(), QStringLiteral("Crystal"));
         }},
        {"tag 48 absent", [](ConfigRig&) {},
         [](ConfigRig& r) { EXPECT_EQ(dfm::controlIndex(r.find("ReelBoard")), 0); }},
        {"tag 48 = 3", [](ConfigRig& r) { r.layout.setHeaderInt(48, 3); },
         [](ConfigRig& r) { EXPECT_EQ(dfm::controlIndex(r.find("ReelBoard")), 0); }},
        {"tag 24 = 0x42: hopper 1 not fitted", [](ConfigRig& r) { r.layout.setHeaderInt(24, 0x42); },
         [](ConfigRig& r) {
             // The bits in this tag are inverted with respect to the boxes: a set bit means not
             // fitted. The next case goes from 0x42 to 0x52, adding only 0x10, and that alone
             // unticks the second hopper.
             EXPECT_FALSE(r.get<QCheckBox>("THopper1")->isChecked());
             EXPECT_TRUE(r.get<QCheckBox>("THopper2")->isChecked());
         }},
        {"tag 24 = 0x52: neither hopper fitted", [](ConfigRig& r) { r.layout.setHeaderInt(24, 0x52); },
         [](ConfigRig& r) {
             EXPECT_FALSE(r.get<QCheckBox>("THopper1")->isChecked());
             EXPECT_FALSE(r.get<QCheckBox>("THopper2")->isChecked());
         }},
        {"tag 16 = 7936", [](ConfigRig& r) { r.layout.setHeaderInt(16, 7936); },
         [](ConfigRig& r) { EXPECT_EQ(r.get<QLineEdit>("TMeterSense")->text(), QStringLiteral("31")); }},
        {"tag 16 = -1", [](ConfigRig& r) { r.layout.setHeaderInt(16, -1); },
         [](ConfigRig& r) { EXPECT_EQ(r.get<QLineEdit>("TMeterSense")->text(), QString()); }},
        {"tag 21 masks",
         [](ConfigRig& r) {
             // One tag holds both masks, meter first and triac second. They are shown in
             // hexadecimal without a prefix, so 0x3F reads "3F", and a mask of zero shows as an
             // empty box instead of "0".
             r.layout.setHeaderInts(21, {0x3F, 0});
         },
         [](ConfigRig& r) {
             EXPECT_EQ(r.get<QLineEdit>("TMeterMask")->text(), QStringLiteral("3F"));
             EXPECT_EQ(r.get<QLineEdit>("TTriacMask")->text(), QString());
         }},
        {"no tag 99", [](ConfigRig&) {},
         [](ConfigRig& r) {
             for (const char* s : {"Sense1", "Sense2", "Sense3", "Sense4"})
                 EXPECT_EQ(r.get<QLineEdit>(s)->text(), QString()) << s;
         }},
        {"short tag 99 and switch tags",
         [](ConfigRig& r) {
             // Three kinds of missing value meet here. A stored 255 means no switch and shows
             // blank, an absent tag (Refill) also shows blank, but an entry beyond the end of a
             // tag 99 that does exist reads as 0 and shows "0". With {4, 255} the four boxes start
             // "4", "", "0".
             r.layout.setHeaderInts(99, {4, 255});
             r.layout.setHeaderInt(31, 12);
             r.layout.setHeaderInt(32, 255);
         },
         [](ConfigRig& r) {
             EXPECT_EQ(r.get<QLineEdit>("Sense1")->text(), QStringLiteral("4"));
             EXPECT_EQ(r.get<QLineEdit>("Sense2")->text(), QString());
             EXPECT_EQ(r.get<QLineEdit>("Sense3")->text(), QStringLiteral("0")) << "a short list reads zeros";
             EXPECT_EQ(r.get<QLineEdit>("Door")->text(), QStringLiteral("12"));
             EXPECT_EQ(r.get<QLineEdit>("CashBox")->text(), QString());
             EXPECT_EQ(r.get<QLineEdit>("Refill")->text(), QString());
         }},
        {"DIP bank 3 = 1", [](ConfigRig& r) { r.host().setDipBank(3, 1); },
         [](ConfigRig& r) {
             // Bank 3 drives slots 16 to 19, lowest bit first, so a bank value of 1 lights slot 16
             // and no other in the bank.
             for (int t = 16; t < 20; ++t)
                 EXPECT_EQ(dfm::isLightOn(r.form->dipSwitches[std::size_t(t)]), t == 16) << t;
             EXPECT_TRUE(dfm::isLightOn(r.find("Dip33")));
         }},
        {"DIP labels from tags 67 and 69",
         [](ConfigRig& r) {
             // The labels are split over three tags: 67 holds slots 0 to 7, 68 holds 8 to 15 and
             // 69 holds 16 to 19. The fourth string of tag 69 therefore belongs to slot 16 + 3 =
             // 19.
             r.layout.setHeaderStrings(67, {"Coin", "Hopper", "", "", "", "", "", ""});
             r.layout.setHeaderStrings(69, {"", "", "", "Last"});
         },
         [](ConfigRig& r) {
             EXPECT_EQ(r.form->dipSwitches[0]->objectName(), QStringLiteral("Dip17"));
             EXPECT_EQ(r.form->dipSwitches[0]->toolTip(), QStringLiteral("Coin"));
             EXPECT_EQ(r.form->dipSwitches[1]->toolTip(), QStringLiteral("Hopper"));
             EXPECT_EQ(r.form->dipSwitches[2]->toolTip(), QString());
             EXPECT_EQ(r.form->dipSwitches[19]->toolTip(), QStringLiteral("Last"));
         }},
        {"VideoLevel absent", [](ConfigRig&) {},
         [](ConfigRig& r) {
             // An absent level shows as the full 255, and the text label beside the slider has to
             // agree with it even though nobody has moved the slider.
             EXPECT_EQ(dfm::controlIndex(r.find("VideoLevel")), 255);
             EXPECT_EQ(r.get<QLabel>("VideoLev")->text(), QStringLiteral("255"));
         }},
        {"PitchSlider absent", [](ConfigRig&) {},
         [](ConfigRig& r) { EXPECT_EQ(dfm::controlIndex(r.find("PitchSlider")), 50); }},
        {"MPU2Triac absent shows the loader's triac 3", [](ConfigRig&) {},
         [](ConfigRig& r) {
             EXPECT_EQ(r.get<QComboBox>("MPU2Triac")->currentText(), QStringLiteral("Triac 3"));
         }},
        {"MPU2Triac 0", [](ConfigRig& r) { r.layout.setHeaderInt(89, 0); },
         [](ConfigRig& r) {
             // A stored 0 is a real choice, "No Relay", and must stay distinct from an absent tag,
             // which the case above shows as triac 3. Reading the tag with a default of 0 would
             // merge the two.
             EXPECT_EQ(r.get<QComboBox>("MPU2Triac")->currentText(), QStringLiteral("No Relay"));
         }},
        {"option rows from their tags",
         [](ConfigRig& r) {
             r.layout.setHeaderInt(6, 2);
             r.layout.setHeaderInt(101, 1);
         },
         [](ConfigRig& r) {
             EXPECT_EQ(dfm::controlIndex(r.find("ReelsType")), 2);
             EXPECT_EQ(dfm::controlIndex(r.find("BBReelType")), 1);
             EXPECT_EQ(dfm::controlIndex(r.find("LVD")), 0);
         }},
        {"percentage key 3 without a set percentage", [](ConfigRig& r) { r.host().setPercentage(3); },
         [](ConfigRig& r) {
             // With no percentage set, the text box falls back to the figure that belongs to the
             // key, 74 for key 3. The next case shows that a set percentage replaces this figure.
             EXPECT_EQ(r.get<QLineEdit>("TPercentage")->text(), QStringLiteral("74"));
             EXPECT_EQ(dfm::controlIndex(r.find("PercentKey")), 3);
         }},
        {"a set percentage wins",
         [](ConfigRig& r) {
             r.host().setPercentage(3);
             r.host().setPercentSetting(82);
         },
         [](ConfigRig& r) { EXPECT_EQ(r.get<QLineEdit>("TPercentage")->text(), QStringLiteral("82")); }},
        {"jackpot key 4 is the \u00A310 item", [](ConfigRig& r) { r.host().setJackpot(4); },
         [](ConfigRig& r) {
             // The machine's key 4 has to be looked up among the item data. Using it as an index
             // would select the item at place 4, whereas the one wanted sits at place 8.
             EXPECT_EQ(r.get<QComboBox>("JackpotKey")->currentText(), QStringLiteral("\u00A310"));
         }},
        {"names and game settings",
         [](ConfigRig& r) {
             // The name is a zero-terminated string inside a byte block, so the 'x' behind the
             // zero must not appear in the box.
             r.layout.setHeaderBytes(12, {'B', 'i', 'g', 0, 'x'});
             r.host().setGameSetting("Rating", "3");
             r.host().setGameSetting("WIP", "1");
             r.host().setGameSetting("Tags", "fruit reels");
         },
         [](ConfigRig& r) {
             EXPECT_EQ(r.get<QLineEdit>("TGameName")->text(), QStringLiteral("Big"));
             EXPECT_EQ(r.get<QLineEdit>("Rate")->text(), QStringLiteral("3"));
             EXPECT_TRUE(r.get<QCheckBox>("WIPBox")->isChecked());
             EXPECT_FALSE(r.get<QCheckBox>("LoTechBox")->isChecked());
             EXPECT_EQ(r.get<QLineEdit>("GameTags")->text(), QStringLiteral("fruit reels"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps tags and settings from leaking into the next one. The
        // "given" step must come before load, since load is what copies the stores into the
        // controls.
        ConfigRig r;
        c.given(r);
        r.load();
        c.check(r);
        // Setting a control from code can emit the same change signals as a user's action. If
        // those reached the store-writing handlers during load, just opening the window would mark
        // the layout as changed.
        EXPECT_EQ(r.edits, 0) << "filling never marks the layout edited";
    }
}

TEST(ConfigFormStore, HandlersWriteTheirStore)
{
    // As in the table above, with a user action added. "edits" is the exact number of times the
    // layout is expected to be marked edited. Values kept in the game file or the machine leave it
    // at 0.
    struct Case {
        const char* name;
        std::function<void(ConfigRig&)> given;
        std::function<void(ConfigRig&)> act;
        std::function<void(ConfigRig&)> check;
        int edits;
    };
    // Text boxes store on each change of text, so the edit counts follow the typing. Replacing a
    // filled oki_rate with "99999" gives 6: one for emptying the box and five for the digits.
    // "120000" gives 7. "12" in the empty ECoinOpto1 gives 2, and a refused character gives none.
    const Case cases[] = {
        {"oki_rate 99999 stores the default", [](ConfigRig& r) { r.layout.setHeaderInt(163, 120000); },
         [](ConfigRig& r) { configType(r.get<QLineEdit>("oki_rate"), QStringLiteral("99999")); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(163, 0), 128000); }, 6},
        {"oki_rate in range", [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("oki_rate"), QStringLiteral("120000")); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(163, 0), 120000); }, 7},
        {"Reset on 128000 changes nothing", [](ConfigRig& r) { r.layout.setHeaderInt(163, 128000); },
         [](ConfigRig& r) { r.get<QAbstractButton>("OKIClockReset")->click(); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(163, 0), 128000); }, 0},
        {"Reset on another rate", [](ConfigRig& r) { r.layout.setHeaderInt(163, 120000); },
         [](ConfigRig& r) { r.get<QAbstractButton>("OKIClockReset")->click(); },
         [](ConfigRig& r) {
             // Reset changes both the tag and the visible text but counts as one edit, so updating
             // the text must not run the box's own handler as well. When the rate is already
             // 128000, as in the case above, nothing is marked.
             EXPECT_EQ(r.layout.headerInt(163, 0), 128000);
             EXPECT_EQ(r.get<QLineEdit>("oki_rate")->text(), QStringLiteral("128000"));
         },
         1},
        {"Rate 7 shows and stores 5", [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("Rate"), QStringLiteral("7")); },
         [](ConfigRig& r) {
             // The limit is applied to the box as well as the stored value, so what the user sees
             // is what was saved. The rating lives in the game file, hence no layout edit.
             EXPECT_EQ(r.get<QLineEdit>("Rate")->text(), QStringLiteral("5"));
             EXPECT_EQ(r.setting("Rating"), "5");
         },
         0},
        {"Rate cleared", [](ConfigRig& r) { r.host().setGameSetting("Rating", "3"); },
         [](ConfigRig& r) { configType(r.get<QLineEdit>("Rate"), QString()); },
         [](ConfigRig& r) {
             // Clearing is allowed and stores an empty value. It must not be turned into a 0 or
             // bring back the earlier 3.
             EXPECT_EQ(r.setting("Rating"), "");
             EXPECT_EQ(r.get<QLineEdit>("Rate")->text(), QString());
         },
         0},
        {"Sample stores 3", [](ConfigRig& r) { r.layout.setHeaderInt(14, 5); },
         [](ConfigRig& r) { configChoose(r.get<QComboBox>("SndType"), 0); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(14, 0), 3); }, 1},
        {"ReelBoard 6", [](ConfigRig&) {}, [](ConfigRig& r) { configClick(r.find("ReelBoard"), 1); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(48, 0), 6); }, 1},
        {"RotarySW typing stores nothing until the up-down", [](ConfigRig&) {},
         [](ConfigRig& r) {
             configType(r.get<QLineEdit>("RotarySW"), QStringLiteral("7"));
             // An integer tag occupies four bytes, so a size other than 4 shows that typing has
             // not created it. This has to be checked inside the action, because the click two
             // lines down does write the tag.
             EXPECT_FALSE(r.layout.headerBytes(36).size() == 4) << "typing alone";
             EXPECT_EQ(r.edits, 0);
             // The up button steps from the text in the box, not from the last stored value: the
             // typed 7 becomes 8, and only then is tag 36 written.
             r.get<dfm::VclUpDown>("UpDown1")->upButton->click();
         },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(36, -1), 8); }, 1},
        {"VideoLevel 128", [](ConfigRig&) {},
         [](ConfigRig& r) { r.get<QSlider>("VideoLevel")->setValue(128); },
         [](ConfigRig& r) {
             // The level is stored as a packed colour: 128 is 0x80, repeated in the three low
             // bytes under a top byte of FF. The cast is needed because the tag is read as a
             // signed int, in which this pattern is negative.
             EXPECT_EQ(uint32_t(r.layout.headerInt(158, 0)), 0xFF808080u);
             EXPECT_EQ(r.get<QLabel>("VideoLev")->text(), QStringLiteral("128"));
         },
         1},
        {"door invert and aux", [](ConfigRig&) {},
         [](ConfigRig& r) {
             r.get<QCheckBox>("TDoorInvert")->click();
             r.get<QCheckBox>("Aux1inv")->click();
         },
         [](ConfigRig& r) {
             // Each inverter box contributes its own bit to a tag: the door gives 128 in tag 26,
             // and the first aux gives 2 in tag 23. Two clicks on two tags make two edits.
             EXPECT_EQ(r.layout.headerInt(26, 0), 128);
             EXPECT_EQ(r.layout.headerInt(23, 0), 2);
         },
         2},
        {"ECoin motor 2 not a number", [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("ECoinMotor2"), QStringLiteral("x")); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(141, 0), 255); }, 1},
        {"ECoin opto 1", [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("ECoinOpto1"), QStringLiteral("12")); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(133, 0), 12); }, 2},
        {"option row", [](ConfigRig&) {}, [](ConfigRig& r) { configClick(r.find("MODType"), 1); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(128, 0), 1); }, 1},
        {"option row in a group box", [](ConfigRig&) {},
         [](ConfigRig& r) { configChoose(r.get<QComboBox>("NetId"), 4); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(117, 0), 4); }, 1},
        {"SEC fitted", [](ConfigRig&) {}, [](ConfigRig& r) { configClick(r.find("TSECFitted"), 1); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerInt(30, 0), 1); }, 1},
        {"game version", [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("TGameVersion"), QStringLiteral("v12")); },
         [](ConfigRig& r) {
             // The version field has a fixed size of eight bytes and is padded with zeros,
             // whatever length was typed.
             EXPECT_EQ(r.layout.headerBytes(13), (tamb::Bytes{'v', '1', '2', 0, 0, 0, 0, 0}));
         },
         3},
        {"game version refuses a blank", [](ConfigRig&) {},
         [](ConfigRig& r) { configType(r.get<QLineEdit>("TGameVersion"), QStringLiteral("a b")); },
         [](ConfigRig& r) { EXPECT_EQ(r.layout.headerString(13), "ab"); }, 2},
        {"effects and game-file boxes", [](ConfigRig&) {},
         [](ConfigRig& r) {
             r.get<QCheckBox>("MeterSounds")->click();
             r.get<QCheckBox>("LoTechBox")->click();
             configChoose(r.get<QComboBox>("DataPakType"), 2);
         },
         [](ConfigRig& r) {
             // With no Effects line all five bits count as on, which is 31. Switching off meters
             // (2) leaves 29, so the handler must start from the shown default and not from zero.
             EXPECT_EQ(r.setting("Effects"), "29");
             EXPECT_EQ(r.setting("LoTech"), "1");
             EXPECT_EQ(r.setting("Protocol"), "2");
         },
         0},
        {"names and tags", [](ConfigRig&) {},
         [](ConfigRig& r) {
             configType(r.get<QLineEdit>("TGameName"), QStringLiteral("Go"));
             configType(r.get<QLineEdit>("ShortName"), QStringLiteral("G"));
             configType(r.get<QLineEdit>("GameTags"), QStringLiteral("old"));
             r.get<QCheckBox>("WIPBox")->click();
         },
         [](ConfigRig& r) {
             // Both name fields are written as full blocks of 101 bytes, so "Go" is two letters
             // followed by 99 zeros. The padding also wipes the tail of any longer name stored
             // before.
             tamb::Bytes name(101, 0);
             name[0] = 'G';
             name[1] = 'o';
             EXPECT_EQ(r.layout.headerBytes(12), name);
             EXPECT_EQ(r.layout.headerString(44), "G");
             EXPECT_EQ(r.layout.headerBytes(44).size(), 101u);
             EXPECT_EQ(r.setting("Tags"), "old");
             EXPECT_EQ(r.setting("WIP"), "1");
         },
         3},
        {"stake and jackpot keys", [](ConfigRig&) {},
         [](ConfigRig& r) {
             // Item 3 of the stake list is key 3, but place 8 of the jackpot list carries key 4.
             // The game file keeps each key less one, so the settings read "2" and "3". Neither
             // belongs to the layout, so there are no edits.
             configChoose(r.get<QComboBox>("StakeKey"), 3);
             configChoose(r.get<QComboBox>("JackpotKey"), 8);
         },
         [](ConfigRig& r) {
             EXPECT_EQ(r.host().stakeIndex(), 3);
             EXPECT_EQ(r.host().jackpotIndex(), 4) << "the item's key, not its place";
             EXPECT_EQ(r.setting("Stake"), "2");
             EXPECT_EQ(r.setting("Jackpot"), "3");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig r;
        c.given(r);
        r.load();
        c.act(r);
        c.check(r);
        // Compared last, after the check has read its values, so a check that itself disturbed the
        // layout would also show up here.
        EXPECT_EQ(r.edits, c.edits);
    }
}

TEST(ConfigFormStore, DipLabelClipboardAndTheFallback)
{
    ConfigRig r;
    r.load();
    QMenu* menu = r.form->form->findMenu(QStringLiteral("DIPMenu"));
    ASSERT_NE(menu, nullptr);
    // Finds a menu action by its object name, or null if there is none. The cast on the last
    // return is required: a lambda without a declared return type must return the same type,
    // QAction*, on each path.
    auto item = [menu](const char* name) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(item("PasteAll1"), nullptr);
    EXPECT_FALSE(item("PasteAll1")->isEnabled()) << "nothing copied yet";

    // Clearing when there is nothing to clear must not mark the layout, nor create tag 67 with
    // empty strings, which the next check confirms.
    item("DIPClearAll")->trigger();
    EXPECT_EQ(r.edits, 0) << "no label to clear";
    EXPECT_FALSE(r.layout.findHeaderTag(67, r.form->headerScratch));

    // The label of a light lives in its tooltip. Setting the tooltips directly bypasses the
    // layout, so the copy below can only get its texts from the lights and not from the tags.
    for (int i = 0; i < ConfigForm::kDipCount; ++i)
        r.form->dipSwitches[std::size_t(i)]->setToolTip(QStringLiteral("L%1").arg(i));
    item("CopyAll1")->trigger();
    EXPECT_TRUE(item("PasteAll1")->isEnabled());
    item("DIPClearAll")->trigger();
    // Twenty labels across three tags are cleared as a single edit.
    EXPECT_EQ(r.edits, 1);
    // Clearing keeps the tags and their string counts, eight for a full bank and four for the
    // short one, with each string empty. Readers can go on indexing by slot.
    EXPECT_EQ(r.layout.headerStrings(67), std::vector<std::string>(8));
    EXPECT_EQ(r.layout.headerStrings(69), std::vector<std::string>(4));
    EXPECT_EQ(r.form->dipSwitches[5]->toolTip(), QString());

    item("PasteAll1")->trigger();
    EXPECT_EQ(r.edits, 2);
    for (int i = 0; i < ConfigForm::kDipCount; ++i)
        EXPECT_EQ(r.form->dipSwitches[std::size_t(i)]->toolTip(), QStringLiteral("L%1").arg(i));
    // The twenty labels are cut back into 8, 8 and 4, so slot 8 opens tag 68 and slot 16 opens tag
    // 69.
    EXPECT_EQ(r.layout.headerStrings(67),
              (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7"}));
    EXPECT_EQ(r.layout.headerStrings(68),
              (std::vector<std::string>{"L8", "L9", "L10", "L11", "L12", "L13", "L14", "L15"}));
    EXPECT_EQ(r.layout.headerStrings(69), (std::vector<std::string>{"L16", "L17", "L18", "L19"}));

    // A handler the window does not have says so, and changes nothing.
    const tamb::Bytes before = r.layout.encode();
    // J2 has a handler name in the form text but no code behind it. The click must end in one
    // message naming both the control and the handler.
    configClick(r.find("J2"), 1);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0], QStringLiteral("J2 is not ported yet (TAMB handler J2Click)"));
    // Comparing the whole encoded layout catches a change to any tag, not just to one the test
    // thought of.
    EXPECT_EQ(r.layout.encode(), before);
    EXPECT_EQ(r.edits, 2);
}

TEST(ConfigFormStore, EditableAndKeyControls)
{
    ConfigRig r;
    // Set before load so that the SYS1Stepper check below has something to prove: making the form
    // editable must not switch on a control that this board setting rules out.
    r.layout.setHeaderInt(55, 1);
    // Both flags start off. The two setters are then called one after the other, so each group of
    // controls can be seen to come on with its own call.
    r.load(false, false);
    EXPECT_FALSE(r.get<QWidget>("Payout")->isEnabled());
    // Qt disables the children of a disabled parent, so switching the whole panel off would also
    // block key controls that are meant to be enabled one by one.
    EXPECT_TRUE(r.get<QWidget>("StakePrize")->isEnabled()) << "the key panel follows the door only";
    EXPECT_FALSE(r.get<QWidget>("TGameName")->isEnabled());
    // The right-click menu on the lights can clear and paste labels, so it has to go away together
    // with the other editing controls.
    EXPECT_EQ(r.form->dipSwitches[0]->contextMenuPolicy(), Qt::NoContextMenu);
    for (const char* k : {"StakeKey", "JackpotKey", "PercentKey", "InMeter", "OutMeter", "TPercentage"})
        EXPECT_FALSE(r.get<QWidget>(k)->isEnabled()) << k;
    r.form->setEditable(true);
    EXPECT_TRUE(r.get<QWidget>("Payout")->isEnabled());
    EXPECT_TRUE(r.get<QWidget>("TGameName")->isEnabled());
    EXPECT_FALSE(r.get<QWidget>("SYS1Stepper")->isEnabled()) << "a six-reel SYS1 board has no step mode";
    EXPECT_EQ(r.form->dipSwitches[0]->contextMenuPolicy(), Qt::CustomContextMenu);
    r.form->setKeysEnabled(true);
    for (const char* k : {"StakeKey", "JackpotKey", "PercentKey", "InMeter", "OutMeter", "TPercentage"})
        EXPECT_TRUE(r.get<QWidget>(k)->isEnabled()) << k;
}

TEST(ConfigFormStore, TrustedBoxesSetTheMachinesPairing)
{
    ConfigRig r;
    Z20CcTalkBus bus;
    // The bus is attached before load, so the pairing boxes have something to act on when they are
    // clicked.
    r.host().ccTalkBus = &bus;
    r.load();
    r.get<QCheckBox>("NoteTrusted")->click();
    r.get<QCheckBox>("Hop2Trusted")->click();
    // Each box owns one bit of the mask: the note box is bit 1 and the second hopper bit 3, giving
    // 2 + 8 = 0b1010. Unticking the note box below must clear its own bit and leave 0b1000.
    EXPECT_EQ(r.host().ccTalkPairedMask(), 0b1010);
    r.get<QCheckBox>("NoteTrusted")->click();
    EXPECT_EQ(r.host().ccTalkPairedMask(), 0b1000);
    EXPECT_EQ(r.edits, 0);
    // Pairing belongs to the running machine and not to the layout. Comparing with a freshly made
    // blank shows that no tag was written, which the edit count alone would not prove.
    EXPECT_EQ(r.layout.encode(), [] {
        tamb::Layout blank;
        blank.makeBlank(320, 240, 0);
        return blank.encode();
    }());
    // The bus was declared after the rig and is therefore destroyed first. Detaching it keeps the
    // machine from holding a dangling pointer while the rig is torn down.
    r.host().ccTalkBus = nullptr;
}

TEST(ConfigFormStore, BlackboxBoardOptionActsAtOnce)
{
    ConfigRig r("BLACKBOX");
    std::string why;
    ASSERT_TRUE(configtest::configLoadBlackbox(r, why)) << why;
    // The cast confirms that the System name produced this board class, and gives access to the
    // fields that the option clicks are expected to change.
    auto* board = dynamic_cast<TBLACKBOX20*>(r.host().driver());
    ASSERT_NE(board, nullptr);
    r.load();
    EXPECT_EQ(r.tabs(), (QStringList{"BlackBox", "Effects", "PAC Drive"}));
    // Each click has to do two things: store the tag for the next load and set the field on the
    // running board, with no reload in between.
    configClick(r.find("BBReelType"), 1);
    configClick(r.find("BBTestRunType"), 2);
    EXPECT_EQ(board->bbReelType, 1);
    EXPECT_EQ(board->bbTestRunType, 2);
    EXPECT_EQ(r.layout.headerInt(101, 0), 1);
    EXPECT_EQ(r.layout.headerInt(123, 0), 2);
    // An option of another board is stored but reaches no BLACKBOX setting.
    configClick(r.find("MODType"), 1);
    // MODType still counts as the third edit, but a handler that passed on its value without
    // checking the platform could change a setting of this board.
    EXPECT_EQ(board->bbSoundType, 0);
    EXPECT_EQ(r.edits, 3);
    r.host().closeGame();
}

// ---------------------------------------------------------------------------------------------

TEST(ConfigFormPages, TabsFollowThePlatform)
{
    struct Case {
        const char* system;
        QStringList tabs;
    };
    // The PAC Drive tab is there whatever the platform, and comes last. Effects depends on the
    // platform, as ELECTRO shows, and a name without a page of its own, known or not, is left with
    // PAC Drive alone.
    const Case cases[] = {
        {"MPU4", {"MPU4", "Effects", "PAC Drive"}},
        {"SCORPION2", {"SCORPION 2", "Effects", "PAC Drive"}},
        {"ELECTRO", {"Electro", "PAC Drive"}},
        {"MACH2000A", {"MACH2000", "Effects", "PAC Drive"}},
        {"DOTMATRIX", {"PAC Drive"}},
        {"NOSUCHBOARD", {"PAC Drive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        ConfigRig r(c.system);
        r.load();
        EXPECT_EQ(r.tabs(), c.tabs);
    }
}

TEST(ConfigFormPages, PlatformPagePlacesItsPanels)
{
    ConfigRig r("MPU4");
    r.load();
    const ConfigForm::PlatformPage* mpu4 = ConfigForm::pageOf(2);
    ASSERT_NE(mpu4, nullptr);
    EXPECT_EQ(r.shownPanels(), configPlacements(mpu4->placements));
    auto* cabinet = r.get<dfm::VclRadioGroup>("CabinetType");
    ASSERT_EQ(cabinet->group.buttons().size(), 3);
    // The captions are checked through the button ids, because the id is the number chosen and the
    // order on screen need not match it.
    EXPECT_EQ(cabinet->group.button(2)->text(), QStringLiteral("Genesis"));
    EXPECT_EQ(cabinet->group.button(0)->text(), QStringLiteral("Default"));
    EXPECT_EQ(cabinet->group.button(1)->text(), QStringLiteral("Rio"));
    const QPoint payout = r.get<QWidget>("Payout")->pos();
    EXPECT_EQ(payout, QPoint(311, 5));
    EXPECT_EQ(r.get<QWidget>("CabinetType")->pos(), QPoint(422, 339));

    r.selectTab(QStringLiteral("Effects"));
    EXPECT_EQ(r.shownPanels(), (QStringList{"MeterEffects", "TriacEffects"}));
    EXPECT_EQ(r.get<QWidget>("TriacEffects")->pos(), QPoint(4, 5));
    // The second panel's position is computed from the first: 4 of left margin, the width of
    // TriacEffects and 4 more as a gap, hence width + 8. A fixed number would break when the first
    // panel's size changes.
    EXPECT_EQ(r.get<QWidget>("MeterEffects")->pos(), QPoint(r.get<QWidget>("TriacEffects")->width() + 8, 5));
    r.selectTab(QStringLiteral("PAC Drive"));
    EXPECT_EQ(r.shownPanels(), QStringList{"USBDriver"});
    EXPECT_EQ(r.get<QWidget>("USBDriver")->pos(), QPoint(4, 5));
    // Going back to the first tab is the real test of switching: panels hidden by the other tabs
    // must reappear, and each must sit at the coordinates from the table.
    r.selectTab(QStringLiteral("MPU4"));
    EXPECT_EQ(r.shownPanels(), configPlacements(mpu4->placements));
    for (const QString& entry : QString::fromLatin1(mpu4->placements).split(QLatin1Char(','))) {
        const QStringList p = entry.split(QLatin1Char(' '));
        auto* panel = qobject_cast<QWidget*>(r.form->form->find(p[0]));
        EXPECT_EQ(panel->pos(), QPoint(p[1].toInt(), p[2].toInt())) << entry.toStdString();
    }
    EXPECT_EQ(r.edits, 0);
}

TEST(ConfigFormPages, PagesOfOtherPlatforms)
{
    {
        SCOPED_TRACE("SCORPION2 hides the first lamp of each bank");
        ConfigRig r("SCORPION2");
        r.load();
        for (int t = 0; t < 16; ++t)
            EXPECT_EQ(r.form->dipSwitches[std::size_t(t)]->isHidden(), t == 0 || t == 8) << t;
        QStringList rows;
        int lastY = 0;
        for (int i = 0; i < ConfigForm::kSwitchRows; ++i) {
            QWidget* label = r.form->switchLabels[std::size_t(i)];
            if (label->isHidden())
                continue;
            rows << qobject_cast<QLabel*>(label)->text();
            // Strictly growing positions prove that no two visible rows overlap and that they run
            // down in table order, whatever the spacing.
            EXPECT_GT(label->y(), lastY);
            lastY = label->y();
        }
        EXPECT_EQ(rows, (QStringList{"Service", "Cash", "Refill", "Pay Sense 1", "Pay Sense 2", "Pay Sense 3",
                                     "Pay Sense 4", "DM Busy"}));
    }
    {
        SCOPED_TRACE("an unknown System name");
        ConfigRig r("NOSUCHBOARD");
        r.load();
        // An unrecognised name resolves to platform 0, and the window still has to load and offer
        // the USB panel without a page to place.
        EXPECT_EQ(r.form->platform, 0);
        EXPECT_EQ(r.shownPanels(), QStringList{"USBDriver"});
    }
    {
        SCOPED_TRACE("MACH2000E and MACH2000A share a page");
        ConfigRig e("MACH2000E"), a("MACH2000A");
        e.load();
        a.load();
        EXPECT_EQ(e.tabs(), a.tabs());
        EXPECT_EQ(e.shownPanels(), a.shownPanels());
        // Comparing the two windows with each other would also pass if both showed nothing, so the
        // panels are named as well.
        EXPECT_EQ(e.shownPanels(), (QStringList{"DIPSwitch1", "DIPSwitch2", "Meters", "Switches"}));
    }
    {
        SCOPED_TRACE("MPU4PLASMA is MPU4 without the cabinet style");
        // Only the names are compared for this pair, since the sorted lists no longer hold
        // coordinates. The pair below is compared as raw text, so there the positions must match
        // too.
        QStringList mpu4 = configPlacements(ConfigForm::pageOf(2)->placements);
        mpu4.removeAll(QStringLiteral("CabinetType"));
        EXPECT_EQ(configPlacements(ConfigForm::pageOf(32)->placements), mpu4);
        EXPECT_EQ(QString::fromLatin1(ConfigForm::pageOf(37)->placements),
                  QString::fromLatin1(ConfigForm::pageOf(38)->placements));
    }
}

TEST(ConfigFormPages, SwitchRowsStackByMask)
{
    ConfigRig r("MPU3");
    r.load();
    // The argument is a mask with one bit per row: 13 is 1 + 4 + 8, so rows 0, 2 and 3 are shown.
    // Calling it after load replaces the rows that the page had chosen.
    r.form->showSwitchRows(13);
    // Pairs of row and expected top. Rows close up over hidden ones at a pitch of 23: 19, 42, 65.
    // Row 2 therefore takes the second place and leaves no gap for row 1.
    const int expected[][2] = {{0, 19}, {2, 42}, {3, 65}};
    for (const auto& [row, y] : expected) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(r.form->switchEdits[std::size_t(row)]->isHidden());
        EXPECT_EQ(r.form->switchEdits[std::size_t(row)]->y(), y);
        EXPECT_EQ(r.form->switchLabels[std::size_t(row)]->y(), y + 4);
    }
    EXPECT_TRUE(r.form->switchEdits[1]->isHidden());
    EXPECT_TRUE(r.form->switchLabels[1]->isHidden());
    EXPECT_EQ(qobject_cast<QLabel*>(r.form->switchLabels[0])->text(), QStringLiteral("Service"));
    EXPECT_EQ(qobject_cast<QLabel*>(r.form->switchLabels[2])->text(), QStringLiteral("Refill"));
    EXPECT_EQ(qobject_cast<QLabel*>(r.form->switchLabels[3])->text(), QStringLiteral("Test"));
    // The group's height follows the visible rows, ending 30 below the top of the last one: 65 +
    // 30 = 95. Its position still comes from the page's placement.
    EXPECT_EQ(r.get<QWidget>("Switches")->height(), 95);
    EXPECT_EQ(r.get<QWidget>("Switches")->pos(), QPoint(441, 58)) << "MPU3 places the group";
}

TEST(ConfigFormStore, ShowingTheWindowRefreshesMetersAndDisplaySettings)
{
    // These display settings live outside the rig, so they are given known values before the form
    // reads them, and are written again at the end so that later tests do not see a clock of 0 and
    // a brightness of 9.
    ASSERT_TRUE(vorn::writeSettingInt("DisplayClock", 0));
    ASSERT_TRUE(vorn::writeSettingInt("DisplayBrightness", 9));
    ConfigRig r;
    r.load();
    EXPECT_EQ(r.get<QLineEdit>("InMeter")->text(), QStringLiteral("0"));
    // The flag picks the meter: true is money in, false is money out. Both totals change after
    // load, so the boxes still hold old figures until the window is shown.
    r.host().setMeterTotal(true, 250);
    r.host().setMeterTotal(false, 120);
    // Puts the box out of step with its stored 0. setChecked emits toggled but not clicked, so
    // this does not count as a user's click, and showing the window must bring the box back to the
    // setting.
    r.get<QCheckBox>("Clock")->setChecked(true);
    r.form->window()->show();
    // Lets Qt deliver the events caused by show before the boxes are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.get<QLineEdit>("InMeter")->text(), QStringLiteral("250"));
    EXPECT_EQ(r.get<QLineEdit>("OutMeter")->text(), QStringLiteral("120"));
    EXPECT_FALSE(r.get<QCheckBox>("Clock")->isChecked());
    EXPECT_EQ(dfm::controlIndex(r.find("DisplayIntensity")), 9);
    EXPECT_EQ(r.edits, 0);
    r.form->window()->hide();
    vorn::writeSettingInt("DisplayClock", 1);
    vorn::writeSettingInt("DisplayBrightness", 7);
}
