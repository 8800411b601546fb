// The configuration window's cabinet output page driven through its own widgets, over a real
// cabinet hardware object with two recorded boards of 16 channels (the second a TAMB IO board
// unless a case asks otherwise): the editors, the list, the tag bytes written into the layout,
// the board tests, the templates and the clearing of the game's RAM.
#include "ui/tools/configform.h"

#include "configrig.h"

#include "base/testsupport/tempdir.h"
#include "drivers/tblackbox20.h"
#include "forms/inputs.h"
#include "hardware/boardwriter.h"
#include "hardware/pacio.h"
#include "layout/layout.h"
#include "machine/host/generalsettings.h"
#include "ui/cabinet/virtualkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using configtest::configChoose;
using configtest::ConfigRig;
using configtest::configType;

// The codes the page stores for F5 and F6. Tests send Qt keys and compare the stored key with
// these, while the list shows the key's name.
constexpr int kVkF5 = 116, kVkF6 = 117;

// Puts two boards into a PacIo, hands it to the form and loads the page. The typing helpers change
// the form's pacEntry, the buttons move that into pac and on into the layout's tags, and
// pac.pollOnce() passes output states to the writer, where channel() reads them back.
struct PacRig : ConfigRig {
    PacIo pac;
    // Both boards share this one recorder; channel() tells them apart by the board index it asks
    // for.
    std::shared_ptr<FakeBoardWriter> writer = std::make_shared<FakeBoardWriter>();

    explicit PacRig(bool tambIo = true, const char* system = "MPU4") : ConfigRig(system)
    {
        // Order matters: the boards go in before the output map is built over them, and the form
        // gets pac before load(), so that the page is filled from this object.
        pac.installBoard(1, 0, 1, writer);
        pac.installBoard(tambIo ? kPacTambIoKind : 1, 1, 1, writer);
        pac.rebuildOutputMap();
        form->pac = &pac;
        load();
    }
    QTreeWidget* list() const { return get<QTreeWidget>("Assignments"); }
    // The six columns are board and channel, label, kind, first number, second number and
    // shortcut. A row that does not exist gives an empty list, so a comparison fails instead of
    // dereferencing null.
    QStringList row(int i) const
    {
        QStringList out;
        QTreeWidgetItem* item = list()->topLevelItem(i);
        for (int c = 0; item && c < 6; ++c)
            out << item->text(c);
        return out;
    }
    void click(const char* name) { get<QAbstractButton>(name)->click(); }
    // Typed over the selected text: a box emptied first would show output 1's row on the way.
    void output(const char* text)
    {
        auto* e = get<QLineEdit>("Output");
        e->setFocus();
        e->selectAll();
        // Keys arrive one at a time, so the page reacts to each prefix: "17" passes through output
        // 1 before it reaches 17.
        QTest::keyClicks(e, QLatin1String(text));
    }
    // The index in the box is also the kind number an assignment stores: 0 is Not Assigned, 1
    // Lamp, 2 Triac, 11 Always On.
    void type(int index) { configChoose(get<QComboBox>("OutputType"), index); }
    // Box 1 is Number1 and any other value means Number2. The page stores what is typed plus one,
    // so that 0 can stand for no number: "7" is stored as 8.
    void number(int box, const char* text)
    {
        configType(get<QLineEdit>(box == 1 ? "Number1" : "Number2"), QLatin1String(text));
    }
    void key(Qt::Key k) { QTest::keyClick(get<QLineEdit>("Shortcut"), k); }
    bool addEnabled() const { return get<QAbstractButton>("AddEntry")->isEnabled(); }
    // One assignment typed in and added.
    void add(const char* out, int kind, const char* v1 = "", const char* v2 = "", Qt::Key k = Qt::Key_unknown)
    {
        // The type is set before the numbers because it decides which number boxes are enabled,
        // and a disabled box is emptied and stores 0. An empty v1 or v2 leaves its box as it was.
        output(out);
        type(kind);
        if (*v1)
            number(1, v1);
        if (*v2)
            number(2, v2);
        if (k != Qt::Key_unknown)
            key(k);
        // A failure here returns from add() only; the calling test carries on without the entry.
        ASSERT_TRUE(addEnabled()) << "output " << out;
        click("AddEntry");
    }
    // The layout's tags 147-149 are what the hardware object encodes now.
    void expectTags(const char* when) const
    {
        // Compares with a fresh encoding, not with literal bytes, so this shows that the page
        // wrote its latest change back to the layout and does not check the byte format itself.
        EXPECT_EQ(layout.headerBytes(147), pac.entryTagBytes()) << when;
        EXPECT_EQ(layout.headerBytes(148), pac.labelTagBytes()) << when;
        EXPECT_EQ(layout.headerBytes(149), pac.keyTagBytes()) << when;
    }
    // Channel c (0-15) of board b as the board was last told.
    bool channel(int b, int c) const
    {
        // Bit c of the state is channel c. Output 18, for example, is board 1, channel 1, since 18
        // - 1 = 16 + 1. A negative state reads as off.
        const int s = writer->lastState(b, 0);
        return s >= 0 && (s >> c & 1) != 0;
    }
};

// Answers the next modal box or file dialog once it is up.
template <class W, class F> void pacAnswer(F answer)
{
    // Must be called before the click that opens the box: that click does not return until the box
    // closes, and the zero timer fires inside the box's own event loop. It looks once only, so
    // each box needs its own call.
    QTimer::singleShot(0, [answer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<W*>(w); d && d->isVisible()) {
                answer(d);
                return;
            }
    });
}

// Answers the file dialogs and boxes that come up while it lives: a file dialog gets path, a
// question whether to replace a file gets Yes, any other box is kept in boxText and closed.
class PacDialogDriver {
public:
    explicit PacDialogDriver(QString path) : path_(std::move(path))
    {
        // Polls instead of firing once, because one click can bring up a file dialog, then a
        // replace question, then an error box. The timer is a member, so the polling ends with the
        // driver.
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(10);
    }
    // Holds the last box's text and stays empty if none came up. Copy it before the driver goes
    // out of scope.
    QString boxText;

private:
    void answer()
    {
        // A box first: it may be the file dialog's own question, shown while the dialog is up.
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (QWidget* w : tops) {
            auto* b = qobject_cast<QMessageBox*>(w);
            if (!b || !b->isVisible())
                continue;
            // A Yes button marks the box as a question; button() gives null for a box without one,
            // which is then treated as a message.
            if (QAbstractButton* yes = b->button(QMessageBox::Yes)) {
                // Queued so that the box closes after this timer call has returned, not in the
                // middle of it.
                QMetaObject::invokeMethod(yes, "click", Qt::QueuedConnection);
                return;
            }
            boxText = b->text();
            QMetaObject::invokeMethod(b, "accept", Qt::QueuedConnection);
            return;
        }
        for (QWidget* w : tops)
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                // Typed as a user would: an open dialog selects only files its view has listed.
                if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(path_);
                else
                    d->selectFile(path_);
                // Queued: the dialog may ask a question of its own, which the timer then answers.
                QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
                return;
            }
    }
    QString path_;
    QTimer timer_;
};

} // namespace

TEST(ConfigPacPage, BoardWhoseIdIsTakenCountsItsOutputsButIsNotListed)
{
    struct DuplicateRig : ConfigRig {
        PacIo pac;
        std::shared_ptr<FakeBoardWriter> writer = std::make_shared<FakeBoardWriter>();
        DuplicateRig() : ConfigRig("MPU4")
        {
            // Four groups of 16 channels make 64 outputs. The board with the taken id still adds
            // its 64, which gives the 128 expected below.
            pac.installBoard(5, 2, 4, writer);
            pac.installBoard(5, 2, 4, writer); // the same serial number
            // With no id, no groups and no writer, this one raises the board count to 3 but adds
            // no outputs.
            pac.installBoard(2, -1, 0, nullptr);
            pac.rebuildOutputMap();
            form->pac = &pac;
            load();
        }
    } r;
    EXPECT_EQ(r.get<QLineEdit>("BoardsInstalled")->text(), QStringLiteral("3"));
    // The name's suffix is the board's id plus one, so id 2 shows as 3, while the box number is
    // just the place in the list.
    EXPECT_EQ(r.get<QLineEdit>("BoardType1")->text(), QStringLiteral("PacLED64-3"));
    EXPECT_EQ(r.get<QLineEdit>("BoardType2")->text(), QString());
    EXPECT_EQ(r.get<QLineEdit>("BoardType3")->text(), QString());
    EXPECT_EQ(r.get<QLabel>("NumberOfOutputs")->text(), QStringLiteral("128 Outputs"));
}

TEST(ConfigPacPage, EditorsFollowTheTypeAndTheListShowsBoardAndChannel)
{
    PacRig r;
    EXPECT_EQ(r.get<QLineEdit>("BoardsInstalled")->text(), QStringLiteral("2"));
    EXPECT_EQ(r.get<QLineEdit>("BoardType1")->text(), QStringLiteral("PacDrive-1"));
    EXPECT_EQ(r.get<QLineEdit>("BoardType2")->text(), QStringLiteral("TAMB IO-2"));
    EXPECT_EQ(r.get<QLineEdit>("BoardType3")->text(), QString());
    EXPECT_EQ(r.get<QLabel>("NumberOfOutputs")->text(), QStringLiteral("32 Outputs"));
    auto* types = r.get<QComboBox>("OutputType");
    // The order of the items has to match the kind numbers, because the selected index is what
    // gets stored as the kind.
    ASSERT_EQ(types->count(), 15);
    for (int t = 0; t < 15; ++t)
        EXPECT_EQ(types->itemText(t), QLatin1String(pacKindName(t)));
    EXPECT_FALSE(r.addEnabled()) << "Add starts disabled";

    r.output("5");
    r.type(1);
    // Number2 is filled first so that the switch to Triac has something to clear; the stored 8
    // must drop to 0 there.
    r.number(2, "7");
    EXPECT_EQ(r.form->pacEntry.value2, 8);
    r.type(2);
    EXPECT_EQ(r.get<QLabel>("Number1Label")->text(), QStringLiteral("Triac"));
    EXPECT_FALSE(r.get<QLineEdit>("Number2")->isEnabled());
    EXPECT_TRUE(r.get<QLineEdit>("Number2")->text().isEmpty());
    EXPECT_EQ(r.form->pacEntry.value2, 0) << "a disabled box stores none";
    r.type(1);
    r.number(1, "5");
    EXPECT_EQ(r.form->pacEntry.value, 6);
    r.number(2, "x");
    EXPECT_EQ(r.form->pacEntry.value2, 0) << "a box that is not a number stores none";
    r.click("AddEntry");
    // Output 5 is channel 5 of the first board. The stored value 6 shows as 5, and the second
    // number, stored as 0, shows blank.
    EXPECT_EQ(r.row(0), (QStringList{"1 - 5", "", "Lamp", "5", "", ""}));
    EXPECT_EQ(r.get<QLineEdit>("Output")->text(), QStringLiteral("6"));
    r.expectTags("after Add");

    // Output 17 is the first channel past board 1's sixteen, hence "2 - 1".
    r.add("17", 2, "3");
    EXPECT_EQ(r.row(1), (QStringList{"2 - 1", "", "Triac", "3", "", ""}));
    r.add("3", 1, "9");
    EXPECT_EQ(r.get<QLineEdit>("Output")->text(), QStringLiteral("4")) << "Add moves on to the next output";
    EXPECT_EQ(r.list()->topLevelItem(0)->text(0), QStringLiteral("1 - 3")) << "rows stay sorted by output";
    // 255 is the highest output, so Add has no next one to move to and stays. It is accepted
    // although the two boards have only 32 outputs.
    r.add("255", 11);
    EXPECT_EQ(r.get<QLineEdit>("Output")->text(), QStringLiteral("255"));
    EXPECT_EQ(r.pac.entryCount(), 4);
    r.expectTags("after four Adds");
    // One edit for each Add; typing in the editors counts as none.
    EXPECT_EQ(r.edits, 4);

    // Choosing a row fills the editors; Replace stores what they hold.
    r.list()->setCurrentItem(r.list()->topLevelItem(1));
    EXPECT_EQ(r.get<QLineEdit>("Output")->text(), QStringLiteral("5"));
    EXPECT_EQ(r.get<QLineEdit>("Number1")->text(), QStringLiteral("5"));
    EXPECT_TRUE(r.get<QAbstractButton>("ReplaceEntry")->isEnabled());
    configType(r.get<QLineEdit>("Label"), QStringLiteral("Hold 1"));
    r.click("ReplaceEntry");
    EXPECT_EQ(r.row(1), (QStringList{"1 - 5", "Hold 1", "Lamp", "5", "", ""}));
    r.expectTags("after Replace");
    r.click("DeleteEntry");
    EXPECT_EQ(r.pac.entryCount(), 3);
    EXPECT_EQ(r.list()->topLevelItemCount(), 3);
    EXPECT_EQ(r.pac.findOutput(5), -1);
    r.expectTags("after Delete");

    // Outputs outside 1-255 leave the page where it was; an empty box counts as 1.
    r.output("300");
    // Typing "300" passes through 3 and 30. Both are valid and move the page; the last digit makes
    // 300, which is refused, so 30 remains.
    EXPECT_EQ(r.form->pacOutput, 30);
    configType(r.get<QLineEdit>("Output"), QString());
    EXPECT_EQ(r.form->pacOutput, 1);
}

TEST(ConfigPacPage, ShortcutsAreCapturedAndCheckedBeforeAdding)
{
    PacRig r;
    r.add("1", 1, "4", "", Qt::Key_F5);
    EXPECT_EQ(r.row(0)[5], QStringLiteral("F5"));
    EXPECT_EQ(r.pac.outputEntry(0).key, kVkF5);

    r.output("2");
    r.type(1);
    r.number(1, "8");
    EXPECT_TRUE(r.addEnabled());
    // Output 2 is otherwise ready to add, as the check above shows, so only the duplicate key can
    // disable the button.
    r.key(Qt::Key_F5);
    EXPECT_EQ(r.get<QLineEdit>("Shortcut")->text(), QStringLiteral("F5")) << "the key's name, not typed text";
    EXPECT_FALSE(r.addEnabled()) << "a key taken by another assignment";
    // Calls the handler directly, because click() on a disabled button does nothing and would not
    // reach the handler's own check.
    r.form->form->dispatch(QStringLiteral("AddEntryClick"), QStringLiteral("OnClick"), r.find("AddEntry"),
                           nullptr);
    EXPECT_EQ(r.pac.entryCount(), 1) << "Add checks the assignment itself";

    // Code 252 and keys without a code change nothing; letters never reach the text.
    r.form->pacEntry.key = 0;
    {
        // The scope ends with the inner block, so that the Space and F6 presses after it carry
        // their normal codes.
        const vkeys::SyntheticKeyScope noKey(252);
        r.key(Qt::Key_A);
    }
    EXPECT_EQ(r.get<QLineEdit>("Shortcut")->text(), QStringLiteral("F5"));
    EXPECT_EQ(r.form->pacEntry.key, 0);
    r.key(Qt::Key_Space);
    EXPECT_EQ(r.get<QLineEdit>("Shortcut")->text(), QStringLiteral("Space")) << "a long name shows whole";
    r.key(Qt::Key_F6);
    EXPECT_EQ(r.form->pacEntry.key, kVkF6);
    EXPECT_TRUE(r.addEnabled());
    r.click("ShortcutClear");
    EXPECT_TRUE(r.get<QLineEdit>("Shortcut")->text().isEmpty());
    EXPECT_EQ(r.form->pacEntry.key, 0);
    r.expectTags("after the refused Add");
}

TEST(ConfigPacPage, ResetKeepsShortcutsAndResetAllEmptiesThePage)
{
    PacRig r;
    r.add("1", 1, "4", "", Qt::Key_F5);
    r.add("2", 2, "3");
    r.add("7", 1, "9");
    // Counts from here on: Reset makes 1, the first Reset All 2, and the second, on an empty list,
    // adds nothing.
    r.edits = 0;
    r.click("Reset");
    // Reset drops outputs 2 and 7, which have no shortcut. Output 1 stays for its key, but its
    // kind and number go back to 0.
    ASSERT_EQ(r.pac.entryCount(), 1);
    const PacAssignment kept = r.pac.outputEntry(0);
    EXPECT_EQ(kept.output, 1);
    EXPECT_EQ(kept.kind, 0);
    EXPECT_EQ(kept.value, 0);
    EXPECT_EQ(kept.key, kVkF5);
    EXPECT_EQ(r.row(0), (QStringList{"1 - 1", "", "Not Assigned", "", "", "F5"}));
    r.expectTags("after Reset");
    EXPECT_EQ(r.edits, 1);

    r.click("Reset2");
    EXPECT_EQ(r.pac.entryCount(), 0);
    EXPECT_EQ(r.list()->topLevelItemCount(), 0);
    EXPECT_EQ(r.get<QLineEdit>("Output")->text(), QStringLiteral("1"));
    EXPECT_TRUE(r.get<QLineEdit>("Shortcut")->text().isEmpty());
    EXPECT_EQ(r.get<QComboBox>("OutputType")->currentIndex(), 0);
    for (const char* b : {"AddEntry", "ReplaceEntry", "DeleteEntry"})
        EXPECT_FALSE(r.get<QAbstractButton>(b)->isEnabled()) << b;
    r.expectTags("after Reset All");
    r.click("Reset2");
    EXPECT_EQ(r.edits, 2) << "resetting an empty list is no edit";
}

TEST(ConfigPacPage, WithoutTheHardwareObjectNothingActs)
{
    ConfigRig r;
    // Loads with form->pac left unset, so each handler below has to cope with a missing hardware
    // object.
    r.load();
    configType(r.get<QLineEdit>("Output"), QStringLiteral("3"));
    configChoose(r.get<QComboBox>("OutputType"), 1);
    configType(r.get<QLineEdit>("Number1"), QStringLiteral("2"));
    EXPECT_EQ(r.form->pacEntry.value, 3) << "the editors still change the assignment";
    EXPECT_FALSE(r.get<QAbstractButton>("AddEntry")->isEnabled());
    // Dispatched by name, so that a disabled button cannot stop the handler from running. A name
    // with no handler bound would leave a message, which the last check rules out.
    for (const char* h : {"AddEntryClick", "ReplaceEntryClick", "DeleteEntryClick", "ResetClick",
                          "TestHopperClick", "ConfigButtonClick"})
        r.form->form->dispatch(QLatin1String(h), QStringLiteral("OnClick"), r.find("AddEntry"), nullptr);
    tamb::Bytes none;
    EXPECT_FALSE(r.layout.findHeaderTag(147, none));
    EXPECT_EQ(r.edits, 0);
    EXPECT_TRUE(r.messages.isEmpty()) << "every handler of the page is bound";
}

TEST(ConfigPacPage, TambIoControlsAndDisplaySettings)
{
    {
        // Here the second board is an ordinary one, so the controls that need a TAMB IO board must
        // be hidden.
        PacRig plain(false);
        for (const char* c : {"TestDisplays", "TestInputs", "Clock", "DisplayIntensity", "IntensityLabel"})
            EXPECT_TRUE(plain.get<QWidget>(c)->isHidden()) << c;
    }
    PacRig r;
    for (const char* c : {"TestDisplays", "TestInputs", "Clock", "DisplayIntensity", "IntensityLabel"})
        EXPECT_FALSE(r.get<QWidget>(c)->isHidden()) << c;
    r.get<QCheckBox>("TestInputs")->click();
    // Bit 1 is the input test and bit 0 the display test, each switched on its own: 2, then 2 + 1
    // = 3, then 3 - 2 = 1.
    EXPECT_EQ(r.pac.testFlags.load(), 2);
    r.get<QCheckBox>("TestDisplays")->click();
    EXPECT_EQ(r.pac.testFlags.load(), 3);
    r.get<QCheckBox>("TestInputs")->click();
    EXPECT_EQ(r.pac.testFlags.load(), 1);

    // Stored as on first, so that the 0 read back below can only come from the click.
    ASSERT_TRUE(vorn::writeSettingInt("DisplayClock", 1));
    auto* clock = r.get<QCheckBox>("Clock");
    // The box is ticked by code so that the click that follows unticks it, whatever state it
    // loaded with.
    clock->setChecked(true);
    clock->click();
    EXPECT_EQ(vorn::readSettingFlag("DisplayClock"), 0);
    EXPECT_FALSE(r.pac.displayClock.load());
    auto* slider = r.get<QSlider>("DisplayIntensity");
    EXPECT_EQ(slider->maximum(), 15);
    slider->setValue(12);
    EXPECT_EQ(vorn::readSettingFlag("DisplayBrightness"), 12);
    EXPECT_EQ(r.pac.displayBrightness.load(), 12);
    EXPECT_EQ(r.edits, 0) << "display settings are no layout edit";
    // These settings do not belong to the rig, so they are set to 1 and 7 here and later cases do
    // not meet the 0 and 12 written above.
    vorn::writeSettingInt("DisplayClock", 1);
    vorn::writeSettingInt("DisplayBrightness", 7);
}

TEST(ConfigPacPage, TestButtonsDriveTheBoards)
{
    PacRig r;
    r.add("3", 1, "5");
    r.add("18", 2, "2");
    r.add("4", 11);
    // The boards learn of a change only when polled, so every press or release is followed by a
    // poll before channel() is read.
    r.pac.pollOnce();
    auto* lamps = r.get<QWidget>("TestLamp");
    // Press and release are sent separately because the test output is on only while the button is
    // held.
    QTest::mousePress(lamps, Qt::LeftButton);
    r.pac.pollOnce();
    // Output 3 is channel 2 of board 0, and output 18 is channel 1 of board 1.
    EXPECT_TRUE(r.channel(0, 2)) << "the lamp output";
    EXPECT_FALSE(r.channel(1, 1)) << "a triac output stays off";
    QTest::mouseRelease(lamps, Qt::LeftButton);
    r.pac.pollOnce();
    EXPECT_FALSE(r.channel(0, 2));

    auto* triacs = r.get<QWidget>("TestTriac");
    QTest::mousePress(triacs, Qt::LeftButton);
    r.pac.pollOnce();
    EXPECT_TRUE(r.channel(1, 1));
    EXPECT_FALSE(r.channel(0, 2));
    QTest::mouseRelease(triacs, Qt::LeftButton);

    // "Test" on the Always On row (output 4, the second row) puts no test output on.
    r.list()->setCurrentItem(r.list()->topLevelItem(1));
    ASSERT_EQ(r.pac.outputEntry(1).kind, int(PacKind::AlwaysOn));
    auto* selected = r.get<QWidget>("TestSelected");
    QTest::mousePress(selected, Qt::LeftButton);
    // Reads the group's test mask directly, so no poll is needed. Output 4 would be bit 3 if the
    // page set it.
    EXPECT_EQ(r.pac.group(0, 0).test, 0);
    QTest::mouseRelease(selected, Qt::LeftButton);
    r.list()->setCurrentItem(r.list()->topLevelItem(0));
    QTest::mousePress(selected, Qt::LeftButton);
    EXPECT_EQ(r.pac.group(0, 0).test, 1u << 2) << "the chosen row's output alone";
    QTest::mouseRelease(selected, Qt::LeftButton);
    EXPECT_EQ(r.pac.group(0, 0).test, 0);
    r.expectTags("tests change no assignment");
}

TEST(ConfigPacPage, ConfigTakesTheButtonLampsOfTheKeys)
{
    PacRig r(true, "BLACKBOX");
    std::string why;
    ASSERT_TRUE(configtest::configLoadBlackbox(r, why)) << why;
    // The layout's button on F5 carries lamps 12 and 13.
    const std::map<uint16_t, std::pair<int, int>> buttons{{kVkF5, {12, 13}}};
    // The hook keeps a reference to the map, so the map has to outlive every click that calls it.
    // Returning false means that no button carries the key.
    r.form->componentLamps = [&buttons](uint16_t key, int& first, int& second) {
        const auto it = buttons.find(key);
        if (it == buttons.end())
            return false;
        first = it->second.first;
        second = it->second.second;
        return true;
    };
    // Starts as a triac with number 3, so Config has to change the kind as well as both numbers.
    // Lamps 12 and 13 are stored as 13 and 14.
    r.add("2", 2, "3", "", Qt::Key_F5);
    r.add("3", 1, "1", "", Qt::Key_F6);
    r.click("ConfigButton");
    const PacAssignment f5 = r.pac.outputEntry(0), f6 = r.pac.outputEntry(1);
    EXPECT_EQ(f5.kind, int(PacKind::Lamp));
    EXPECT_EQ(f5.value, 13);
    EXPECT_EQ(f5.value2, 14);
    EXPECT_EQ(f6.kind, int(PacKind::Lamp));
    // Lamp 1 was stored as 2 when the entry was added, and it stays so.
    EXPECT_EQ(f6.value, 2) << "a key no button carries is left alone";
    EXPECT_EQ(r.row(0), (QStringList{"1 - 2", "", "Lamp", "12", "13", "F5"}));
    r.expectTags("after Config");
    r.host().closeGame();
}

TEST(ConfigPacPage, TemplatesSaveLoadAndReportFailures)
{
    testsupport::TempDir dir;
    PacRig r;
    // Gives the page the temporary directory as its game folder, so the case does not depend on a
    // real one.
    r.form->gameFolder = [&dir] { return QString::fromStdString(dir.path()); };
    r.add("1", 1, "4", "", Qt::Key_F5);
    r.list()->setCurrentItem(r.list()->topLevelItem(0));
    configType(r.get<QLineEdit>("Label"), QStringLiteral("Start"));
    r.click("ReplaceEntry");
    r.add("5", 4, "3");
    r.add("20", 3, "2", "3");
    const QString path = QString::fromStdString(dir.file("mine.pac"));
    {
        PacDialogDriver driver(path);
        r.click("SaveTemplate");
        EXPECT_TRUE(driver.boxText.isEmpty()) << driver.boxText.toStdString();
    }
    ASSERT_TRUE(QFile::exists(path));

    // Empties the list first, so whatever is found after the load must have come from the file.
    r.click("Reset2");
    ASSERT_EQ(r.pac.entryCount(), 0);
    {
        PacDialogDriver driver(path);
        r.click("LoadTemplate");
    }
    // A template keeps the outputs, kinds, labels and keys, and the multipliers; the numbers of
    // a game's own lamps and triacs are the game's.
    struct Kept {
        int output, kind, value, value2, key;
        const char* label;
    };
    // Traced from the values typed: lamp 4 was stored as 5 and comes back as 0; kind 4's 3 was
    // stored as 4 and is kept; kind 3's 2 and 3 were stored as 3 and 4, of which only the second
    // is kept.
    const Kept kept[] = {{1, 1, 0, 0, kVkF5, "Start"}, {5, 4, 4, 0, 0, ""}, {20, 3, 0, 4, 0, ""}};
    const std::vector<PacAssignment> after = r.pac.entries();
    // Has to stop the test on a mismatch, because the loop indexes kept by the loaded entries.
    ASSERT_EQ(after.size(), std::size(kept));
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].output, kept[i].output) << i;
        EXPECT_EQ(after[i].kind, kept[i].kind) << i;
        EXPECT_EQ(after[i].value, kept[i].value) << i;
        EXPECT_EQ(after[i].value2, kept[i].value2) << i;
        EXPECT_EQ(after[i].key, kept[i].key) << i;
        EXPECT_STREQ(after[i].label, kept[i].label) << i;
    }
    EXPECT_EQ(r.list()->topLevelItemCount(), 3);
    r.expectTags("after the template load");

    // A folder that cannot take the file: the box names it and the old template stays whole.
    const std::string locked = dir.file("locked");
    // The folder is made writable first, because the old template has to be put in it before the
    // mode is tightened.
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    const QString old = QString::fromStdString(locked + "/old.pac");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1 \"Old\" 1 0 0 0\r\n");
    }
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // Root writes into any folder; a file size limit stops its write as the mode stops others.
    struct rlimit was {};
    const bool root = ::geteuid() == 0;
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the page can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (root) {
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        struct rlimit tight = was;
        // Only the soft limit is lowered, so it can be raised again afterwards. Eight bytes is
        // less than even the 17-byte template already there.
        tight.rlim_cur = 8;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    }
    QString boxText;
    {
        // The file exists, so the driver first answers the replace question with Yes and then
        // keeps the text of the failure box.
        PacDialogDriver driver(old);
        r.click("SaveTemplate");
        boxText = driver.boxText;
    }
    // The limit, the signal handler and the folder mode are all restored before the checks,
    // because a failed ASSERT would leave the test with them still in force.
    if (root)
        ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldSignal);
    ::chmod(locked.c_str(), 0755);
    EXPECT_TRUE(boxText.contains(QStringLiteral("old.pac"))) << boxText.toStdString();
    EXPECT_TRUE(boxText.contains(QStringLiteral("not saved"))) << boxText.toStdString();
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a truncated or partly rewritten file fails too.
    EXPECT_EQ(f.readAll(), QByteArray("1 \"Old\" 1 0 0 0\r\n"));

    // A template that holds nothing usable is reported and changes nothing.
    std::ofstream(dir.file("junk.pac"), std::ios::binary) << "not a template\n";
    {
        PacDialogDriver driver(QString::fromStdString(dir.file("junk.pac")));
        r.click("LoadTemplate");
        boxText = driver.boxText;
    }
    EXPECT_TRUE(boxText.contains(QStringLiteral("junk.pac"))) << boxText.toStdString();
    // The three entries are those from the earlier load, so a failed load must not empty the list
    // first.
    EXPECT_EQ(r.pac.entryCount(), 3);
}

TEST(ConfigPacPage, ClearRamAsksThenZeroesStatisticsAndRam)
{
    PacRig r(true, "BLACKBOX");
    std::string why;
    ASSERT_TRUE(configtest::configLoadBlackbox(r, why)) << why;
    // The concrete driver type is needed for pokeByte; the RAM is read back through the rig's
    // peekByte.
    auto* board = dynamic_cast<TBLACKBOX20*>(r.host().driver());
    ASSERT_NE(board, nullptr);
    r.load();
    int titles = 0;
    r.form->titleChanged = [&titles] { ++titles; };
    // Puts a nonzero value in every place the clearing should reach: RAM, stored statistics, the
    // running meter and the text on the page.
    auto prime = [&] {
        board->pokeByte(0x20, 0x5A);
        r.host().setGameSetting("TotalIn", "400");
        r.host().setGameSetting("Played", "9");
        r.host().setGameSetting("SEC3", "12");
        r.host().setMeterTotal(true, 400);
        r.form->setText(QStringLiteral("InMeter"), QStringLiteral("400"));
    };
    auto answer = [](QMessageBox::StandardButton button) {
        pacAnswer<QMessageBox>([button](QMessageBox* b) {
            EXPECT_EQ(b->windowTitle(), QStringLiteral("Confirm Clear Ram"));
            EXPECT_EQ(b->text(), QStringLiteral("This will also reset all statistics, Are you sure?"));
            b->button(button)->click();
        });
    };
    prime();
    // Set up before the click, which blocks while the box is open, and again before the second
    // click, since one call answers one box.
    answer(QMessageBox::Cancel);
    r.click("ClearRAM");
    EXPECT_EQ(r.calls.peekByte(0x20), 0x5A);
    EXPECT_EQ(r.setting("TotalIn"), "400");
    EXPECT_EQ(r.get<QLineEdit>("InMeter")->text(), QStringLiteral("400"));
    EXPECT_EQ(titles, 0);

    // No second prime() is needed: the checks after Cancel have just shown that the values are
    // still there.
    answer(QMessageBox::Ok);
    r.click("ClearRAM");
    EXPECT_EQ(r.calls.peekByte(0x20), 0) << "the machine's RAM";
    EXPECT_EQ(r.setting("TotalIn"), "0");
    EXPECT_EQ(r.setting("Played"), "0");
    // TotalIn and Played go to "0", while SEC3 ends up empty.
    EXPECT_EQ(r.setting("SEC3"), "");
    EXPECT_EQ(r.calls.meters().totalIn, 0);
    EXPECT_EQ(r.get<QLineEdit>("InMeter")->text(), QStringLiteral("0"));
    EXPECT_EQ(titles, 1);
    r.host().closeGame();
}

TEST(ConfigPacPage, AfterAGameLoadThePageListsTheLayoutsAssignments)
{
    // Assignments another session stored in a layout.
    PacIo source;
    // The fields are output, kind, value, second value, key and label. The numbers are in stored
    // form, so 6 shows as 5 in the list below and the triac's 4 as 3.
    source.addEntry({3, 1, 6, 0, uint16_t(kVkF5), "Hold"});
    source.addEntry({17, 2, 4, 0, 0, ""});
    PacRig r;
    r.layout.setHeaderBytes(147, source.entryTagBytes());
    r.layout.setHeaderBytes(148, source.labelTagBytes());
    r.layout.setHeaderBytes(149, source.keyTagBytes());
    // What the main window does with a loaded layout.
    r.pac.resetForLayout(r.dir.path() + "/");
    tamb::Bytes bytes;
    // Each tag number is paired with the member function that decodes it, and a tag the layout
    // lacks is skipped. The map is rebuilt only after all three are in.
    for (auto [tag, apply] : {std::pair{147, &PacIo::applyEntryTag}, std::pair{148, &PacIo::applyLabelTag},
                              std::pair{149, &PacIo::applyKeyTag}})
        if (r.layout.findHeaderTag(tag, bytes))
            (r.pac.*apply)(bytes);
    r.pac.rebuildOutputMap();
    r.load();
    ASSERT_EQ(r.list()->topLevelItemCount(), 2);
    EXPECT_EQ(r.row(0), (QStringList{"1 - 3", "Hold", "Lamp", "5", "", "F5"}));
    EXPECT_EQ(r.row(1), (QStringList{"2 - 1", "", "Triac", "3", "", ""}));
    // Filling the page from a layout must not count as an edit.
    EXPECT_EQ(r.edits, 0);
}
