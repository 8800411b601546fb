// The preferences form driven through its own controls: what it shows of the settings store,
// what each control stores, and what it asks of the window that opened it.
#include "windowfixture.h"

#include "hostfakes.h"
#include "machine/host/generalsettings.h"
#include "machine/host/settingsstore.h"
#include "ui/preferences.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <set>
#include <string>

namespace {

// Every general setting (and the layout seed) taken out of the store, so that the defaults show.
void emptyStore()
{
    auto settings = vorn::openSettings();
    // Walking the program's own table means that a setting added there is cleared here as well.
    for (const vorn::GeneralSetting& s : vorn::generalSettings())
        settings->remove(QLatin1String(s.name));
    // The seed is removed by name because it is not among the general settings.
    settings->remove(QStringLiteral("LayoutSeed"));
    // QSettings may hold changes back; sync writes them out, so that the form, which reads the
    // store after this, does not find the old values.
    settings->sync();
}

// Stands in for the window behind the form: each request is noted as text in the order made, and
// the questions are answered from the fields. The callbacks hold this object's address, so it must
// neither move nor end before the form does.
struct Calls {
    std::vector<QString> made;
    bool loaded = false;
    bool audioOpens = true;
    int panelVisible = 1;

    prefs::Host host()
    {
        prefs::Host h;
        // A bool passed to arg comes out as 1 or 0, which is the text the tests compare with.
        h.setDragMove = [this](bool on) { made.push_back(QStringLiteral("dragMove %1").arg(on)); };
        h.setDragOffscreen = [this](bool on) { made.push_back(QStringLiteral("dragOffscreen %1").arg(on)); };
        h.setMuted = [this](bool on) { made.push_back(QStringLiteral("muted %1").arg(on)); };
        h.refreshMeters = [this] { made.push_back(QStringLiteral("refreshMeters")); };
        h.toggleMeterPanel = [this] { made.push_back(QStringLiteral("togglePanel")); };
        h.meterPanelVisible = [this] { return panelVisible != 0; };
        h.clearRecentGames = [this] { made.push_back(QStringLiteral("clearHistory")); };
        h.resetManagerList = [this] { made.push_back(QStringLiteral("resetManager")); };
        // The field is read at the moment of the call, so a test can change an answer while the
        // form is open.
        h.gameLoaded = [this] { return loaded; };
        h.audioDevices = [] { return QStringList{"Speakers", "Headphones", "HDMI"}; };
        h.selectAudioDevice = [this](int index) {
            made.push_back(QStringLiteral("selectAudio %1").arg(index));
            return audioOpens;
        };
        h.sampleRate = [] { return 48000; };
        return h;
    }
};

// Holds the form together with its recorder. The recorder is declared first and so is destroyed
// last, which keeps the form's callbacks valid until the form has gone.
struct OpenForm {
    Calls calls;
    std::unique_ptr<prefs::Form> form;
    explicit OpenForm(bool gameLoaded = false)
    {
        // Set before the form is built, since the form decides while it is filled whether the
        // audio list can be used.
        calls.loaded = gameLoaded;
        form = std::make_unique<prefs::Form>(nullptr, calls.host());
        EXPECT_TRUE(form->built());
        // A failed EXPECT does not end the test, so the window is touched only if the form was
        // really built.
        if (form->built())
            form->window()->show();
        QCoreApplication::processEvents();
    }
    // A name that is unknown and a control of another type both give null and fail the test with
    // the name. The caller still gets the null pointer, so a wrong name can go on to crash the
    // test.
    template <class T> T* get(const char* name) const
    {
        auto* o = qobject_cast<T*>(form->control(QLatin1String(name)));
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    QAbstractButton* box(const char* name) const { return get<QAbstractButton>(name); }
    // Clicks only what a user could click: a hidden or disabled button fails the test. The
    // assertion leaves just this helper, so the calling test carries on.
    void click(const char* name) const
    {
        QAbstractButton* b = box(name);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        b->click();
    }
};

// Answers the next message box with the button given and keeps what it said.
struct NextBox {
    QString title, text;
    bool seen = false;
    explicit NextBox(QMessageBox::StandardButton answer)
    {
        // Must be set up before the action that opens the box, because that action does not return
        // until the box is answered; the timer fires inside the box's own event loop. It holds
        // this object's address, so the object has to live until the timer has fired.
        QTimer::singleShot(0, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no box up the object stays unseen, which lets a test prove that nothing was
            // asked.
            if (!box)
                return;
            seen = true;
            title = box->windowTitle();
            text = box->text();
            // The answer has to be one of the box's own buttons, as button() gives null for any
            // other.
            box->button(answer)->click();
        });
    }
};

// The check boxes of the form by object name, with their setting and default.
struct BoxRow {
    // Ties a control to the store: the object name finds the box, the tag is its Tag property, and
    // the setting is the key it writes. Object name and key often differ, as with SoundOff and
    // Muted.
    const char* object;
    int tag;
    const char* setting;
    int defaultValue;
};
// The tags run from 0 to 30 without 1 and 9, which belong to no box. A box added to the form needs
// a row here, or the tests that walk this table pass it by.
const BoxRow kBoxes[] = {
    {"draggablereels", 0, "DragReels", 0},
    {"dragmove", 2, "DragMove", 1},
    {"Dragoffscreen", 3, "DragOffscreen", 0},
    {"meterPanelOff", 4, "MeterPanelOff", 0},
    {"reelbounce", 5, "ReelBounce", 1},
    {"longTermMeters", 6, "LongTermMeters", 1},
    {"startInGameManager", 7, "StartInManager", 0},
    {"escQuitsProgram", 8, "EscQuitsProgram", 0},
    {"BMPJPGConvert", 10, "BmpToJpg", 1},
    {"EnableMagnifier", 11, "MagnifierEnabled", 0},
    {"HideCursor", 12, "HideCursor", 0},
    {"SoundOff", 13, "Muted", 0},
    {"ClickPropertiesEdit", 14, "ClickProperties", 0},
    {"ReelEffects", 15, "ReelEffects", 1},
    {"ButtonEffects", 16, "ButtonEffects", 1},
    {"CoinNoteEffects", 17, "CoinNoteEffects", 1},
    {"MeterTriacEffects", 18, "MeterTriacEffects", 1},
    {"UseDesktop", 19, "UseWholeDesktop", 0},
    {"IgnorePosition", 20, "IgnoreLayoutSizePosition", 0},
    {"RandomTiled", 21, "RandomTiles", 0},
    {"RandomBackdrop", 22, "RandomBackDrops", 0},
    {"IgnoreBackgrounds", 23, "IgnoreLayoutBackgrounds", 0},
    {"UnpackLamps", 24, "UnpackBlendedLamps", 0},
    {"CroppedLoad", 25, "LoadCropped", 0},
    {"LocalEffects", 26, "IgnoreLocalEffects", 0},
    {"NoScreenSaver", 27, "DisableScreenSaver", 0},
    {"CheckForUpdates", 28, "CheckUpdateOnStartUp", 1},
    {"SnapshotReminder", 29, "SnapShotReminders", 0},
    {"AddGame", 30, "AddToGameDB", 1},
};

} // namespace

TEST(PreferencesForm, TagsNameTheSettings)
{
    for (const BoxRow& r : kBoxes)
        EXPECT_STREQ(prefs::settingOfTag(r.tag), r.setting) << r.tag;
    // The two gaps in the table and numbers outside it on both sides must give null and not a
    // neighbour's name.
    for (const int none : {-1, 1, 9, 31, 100})
        EXPECT_EQ(prefs::settingOfTag(none), nullptr) << none;
}

// A form that ends takes its window out of sight at once, though the window itself is deleted
// only when the event loop next runs: a window left up would answer with the form's handlers.
TEST(PreferencesForm, AnEndedFormsWindowIsHiddenAtOnce)
{
    OpenForm f;
    // A QPointer turns null when its widget is deleted, so the test can tell a hidden window from
    // a deleted one.
    QPointer<QWidget> window = f.form->window();
    ASSERT_TRUE(window && window->isVisible());
    f.form.reset();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    // Deferred deletes are asked for by type, because a plain processEvents leaves them waiting
    // for the main event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST(PreferencesForm, EmptyStoreShowsTheDefaults)
{
    emptyStore();
    OpenForm f;
    EXPECT_EQ(f.form->window()->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_NE(qobject_cast<QDialog*>(f.form->window()), nullptr);
    // The form keeps a pointer to its window and deletes it when the form ends, so closing the
    // window must not delete it as well.
    EXPECT_FALSE(f.form->window()->testAttribute(Qt::WA_DeleteOnClose));
    for (const BoxRow& r : kBoxes) {
        SCOPED_TRACE(r.object);
        QAbstractButton* b = f.box(r.object);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->property("Tag").toInt(), r.tag);
        EXPECT_EQ(b->isChecked(), r.defaultValue != 0);
    }
    EXPECT_EQ(f.get<QSlider>("EffectsSlider")->value(), 127);
    EXPECT_EQ(f.get<QSlider>("EffectsSlider")->maximum(), 255);
    EXPECT_EQ(f.get<QLabel>("EVolume")->text(), QStringLiteral("127"));
    EXPECT_EQ(f.get<QLineEdit>("TrackBallRes")->text(), QStringLiteral("1"));
    EXPECT_EQ(f.get<QLineEdit>("SlideShow")->text(), QStringLiteral("1"));
    // Dragging reels is off by default, so its limit is shown empty and disabled instead of as a
    // number.
    EXPECT_EQ(f.get<QLineEdit>("DragLimit")->text(), QString());
    EXPECT_FALSE(f.get<QLineEdit>("DragLimit")->isEnabled());
    auto* mode = f.get<QComboBox>("DefaultScreenMode");
    EXPECT_EQ(mode->currentIndex(), 0);
    // The position in this list is the number stored as ScreenMode, so a changed order would give
    // stored choices another meaning.
    QStringList modes;
    for (int i = 0; i < mode->count(); ++i)
        modes << mode->itemText(i);
    EXPECT_EQ(modes, (QStringList{"Normal", "Maximised", "Borderless", "Full Screen", "Full Screen Max",
                                  "Full Screen Max Stretch"}));
    auto* monitor = f.get<QComboBox>("NativeMonitor");
    const QSize primary = QGuiApplication::primaryScreen()->size();
    // Entry 0 is the primary screen and every screen follows in turn, so the primary is listed
    // twice and screen n of Qt's list stands at n + 1.
    ASSERT_EQ(monitor->count(), 1 + QGuiApplication::screens().size());
    EXPECT_EQ(monitor->itemText(0),
              QStringLiteral("Primary %1 x %2").arg(primary.width()).arg(primary.height()));
    QScreen* first = QGuiApplication::screens().front();
    EXPECT_EQ(monitor->itemText(1), QStringLiteral("%1 %2 x %3")
                                        .arg(first->name())
                                        .arg(first->size().width())
                                        .arg(first->size().height()));
    auto* audio = f.get<QComboBox>("NativeAudio");
    EXPECT_EQ(audio->count(), 3);
    EXPECT_EQ(audio->currentIndex(), 0);
    EXPECT_TRUE(audio->isEnabled());
    EXPECT_EQ(f.get<QLineEdit>("SampleRate")->text(), QStringLiteral("48000"));
    EXPECT_FALSE(f.get<QLineEdit>("SampleRate")->isEnabled());
    // The processor boxes only report what is there, so their whole group is disabled.
    EXPECT_FALSE(f.get<QWidget>("CpuGroup")->isEnabled());
    // Setting a control's value from the program can raise the same signals as a user's change.
    // Filling must not let these through, or opening the form would store every default and act on
    // the window.
    EXPECT_TRUE(f.calls.made.empty()) << "filling calls nothing";
    std::string stored;
    EXPECT_FALSE(vorn::settingsGet("DragMove", stored)) << "filling stores nothing";
}

TEST(PreferencesForm, StoredValuesAreShown)
{
    emptyStore();
    // The limit of 12 is shown only because dragging is switched on as well.
    vorn::writeSettingInt("DragReels", 1);
    vorn::writeSettingInt("LimitDrag", 12);
    vorn::writeSettingInt("ScreenMode", 4);
    vorn::writeSettingInt("EffectsVolume", 30);
    vorn::writeSettingInt("DefaultAudio", 2);
    vorn::writeSettingInt("DefaultMonitor", 99); // no such monitor: the primary
    // A flag may be stored as a word instead of a number, with or without a capital. Both are
    // written as plain text here, each against its setting's default, so a word that was not
    // understood would show.
    vorn::settingsSet("HideCursor", "True");
    vorn::settingsSet("ReelBounce", "false");
    OpenForm f;
    EXPECT_TRUE(f.box("draggablereels")->isChecked());
    EXPECT_EQ(f.get<QLineEdit>("DragLimit")->text(), QStringLiteral("12"));
    EXPECT_TRUE(f.get<QLineEdit>("DragLimit")->isEnabled());
    EXPECT_EQ(f.get<QComboBox>("DefaultScreenMode")->currentIndex(), 4);
    EXPECT_EQ(f.get<QSlider>("EffectsSlider")->value(), 30);
    EXPECT_EQ(f.get<QLabel>("EVolume")->text(), QStringLiteral("30"));
    EXPECT_EQ(f.get<QComboBox>("NativeAudio")->currentIndex(), 2);
    EXPECT_EQ(f.get<QComboBox>("NativeMonitor")->currentIndex(), 0);
    EXPECT_TRUE(f.box("HideCursor")->isChecked());
    EXPECT_FALSE(f.box("reelbounce")->isChecked());
    EXPECT_TRUE(f.calls.made.empty());
    emptyStore();
}

TEST(PreferencesForm, EveryBoxWritesItsSettingByTag)
{
    emptyStore();
    OpenForm f;
    std::vector<QString> expectedCalls;
    for (const BoxRow& r : kBoxes) {
        SCOPED_TRACE(r.object);
        // Cleared for each box, so the comparison below covers the two clicks on this one alone.
        f.calls.made.clear();
        // The first click turns the default round and the second restores it. The second also
        // matters to later rows: RandomTiled is off again before RandomBackdrop has its turn, so
        // their exclusion does not disturb the values.
        f.click(r.object);
        EXPECT_EQ(vorn::readSettingFlag(r.setting), r.defaultValue ? 0 : 1);
        std::string text;
        // The stored text is read as well, because the flag reader also takes words and would not
        // tell "1" from "True".
        ASSERT_TRUE(vorn::settingsGet(r.setting, text));
        EXPECT_EQ(text, r.defaultValue ? "0" : "1") << "decimal text";
        f.click(r.object);
        EXPECT_EQ(vorn::readSettingFlag(r.setting), r.defaultValue);
        // Only three boxes act on the window at once.
        const QString name = QLatin1String(r.object);
        // The state after the first click. DragMove starts at 1, so its calls are 0 and then 1,
        // while the other two start at 0 and give 1 and then 0.
        const bool on = r.defaultValue == 0;
        if (name == QLatin1String("dragmove"))
            expectedCalls = {QStringLiteral("dragMove %1").arg(on), QStringLiteral("dragMove %1").arg(!on)};
        else if (name == QLatin1String("Dragoffscreen"))
            expectedCalls = {QStringLiteral("dragOffscreen 1"), QStringLiteral("dragOffscreen 0")};
        else if (name == QLatin1String("SoundOff"))
            expectedCalls = {QStringLiteral("muted 1"), QStringLiteral("muted 0")};
        else
            expectedCalls.clear();
        EXPECT_EQ(f.calls.made, expectedCalls);
    }
    // Both flags are still set although every box is back at its default: they record that a box
    // was clicked, not that its value differs in the end.
    EXPECT_TRUE(f.form->metersChanged);
    EXPECT_TRUE(f.form->meterPanelChanged);
    emptyStore();
}

TEST(PreferencesForm, CpuBoxesAreNoSettings)
{
    emptyStore();
    vorn::writeSettingInt("DragReels", 1); // tag 0: what a box without a tag of its own would read
    OpenForm f;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    std::set<QString> flags;
    // Each processor repeats the flags line, so the first one is enough.
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith("flags")) {
            for (const QByteArray& w : line.mid(line.indexOf(':') + 1).simplified().split(' '))
                flags.insert(QString::fromLatin1(w));
            break;
        }
#if defined(__x86_64__) || defined(__i386__)
    const bool x86 = true;
#else
    const bool x86 = false;
#endif
    // The boxes have to agree with what the kernel reports, where the names are in small letters.
    // On a processor that is not x86 all three stay unticked.
    for (const char* name : {"MMX", "SSE", "SSE2"}) {
        SCOPED_TRACE(name);
        QAbstractButton* b = f.box(name);
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->isChecked(), x86 && flags.count(QString::fromLatin1(name).toLower()) != 0);
    }
    bool ok = false;
    const long long counter = f.get<QLabel>("Counter")->text().toLongLong(&ok);
    ASSERT_TRUE(ok);
    timespec res{};
    ASSERT_EQ(clock_getres(CLOCK_MONOTONIC, &res), 0);
    // Ticks in a second, from the clock's resolution in nanoseconds: 1 ns gives 1000000000, and
    // 4000000 ns would give 250.
    EXPECT_EQ(counter, 1000000000LL / (res.tv_sec * 1000000000LL + res.tv_nsec));
    emptyStore();
}

TEST(PreferencesForm, RandomTileAndBackdropExcludeEachOther)
{
    emptyStore();
    OpenForm f;
    f.click("RandomBackdrop");
    EXPECT_EQ(vorn::readSettingFlag("RandomBackDrops"), 1);
    // Ticking one while the other is on must clear the other's box and its stored value too, or
    // the next form would show both ticked.
    f.click("RandomTiled");
    EXPECT_TRUE(f.box("RandomTiled")->isChecked());
    EXPECT_FALSE(f.box("RandomBackdrop")->isChecked());
    EXPECT_EQ(vorn::readSettingFlag("RandomTiles"), 1);
    EXPECT_EQ(vorn::readSettingFlag("RandomBackDrops"), 0);
    f.click("RandomBackdrop");
    EXPECT_FALSE(f.box("RandomTiled")->isChecked());
    EXPECT_EQ(vorn::readSettingFlag("RandomTiles"), 0);
    EXPECT_EQ(vorn::readSettingFlag("RandomBackDrops"), 1);
    // Unticking either never ticks the other.
    f.click("RandomBackdrop");
    EXPECT_FALSE(f.box("RandomTiled")->isChecked());
    EXPECT_FALSE(f.box("RandomBackdrop")->isChecked());
    EXPECT_EQ(vorn::readSettingFlag("RandomTiles"), 0);
    EXPECT_EQ(vorn::readSettingFlag("RandomBackDrops"), 0);
    emptyStore();
}

TEST(PreferencesForm, DragLimitFollowsDraggableReels)
{
    emptyStore();
    vorn::writeSettingInt("DragReels", 1);
    vorn::writeSettingInt("LimitDrag", 5);
    OpenForm f;
    auto* limit = f.get<QLineEdit>("DragLimit");
    f.click("draggablereels");
    EXPECT_EQ(vorn::readSettingFlag("DragReels"), 0);
    // Switching dragging off empties and disables the limit and stores 0 over the 5; it does not
    // just hide the number.
    EXPECT_TRUE(limit->text().isEmpty());
    EXPECT_FALSE(limit->isEnabled());
    std::string stored;
    ASSERT_TRUE(vorn::settingsGet("LimitDrag", stored));
    EXPECT_EQ(stored, "0");
    // Switching it on again gives back an empty field to type in. The old 5 is gone from the
    // store, so it does not return.
    f.click("draggablereels");
    EXPECT_TRUE(limit->isEnabled());
    EXPECT_TRUE(limit->text().isEmpty());
    EXPECT_EQ(vorn::readSettingFlag("LimitDrag"), 0);
    emptyStore();
}

TEST(PreferencesForm, EditsStoreTheirNumberOrTheRowsFallback)
{
    struct Case {
        const char* edit;
        const char* typed;
        const char* setting;
        const char* stored;
    };
    // Each edit has its own fallback for text that is no number: 0 for the drag limit and 1 for
    // the other two.
    const Case cases[] = {
        {"DragLimit", "7", "LimitDrag", "7"},
        {"DragLimit", "x", "LimitDrag", "0"},
        {"TrackBallRes", "25", "TrackBallResolution", "25"},
        {"TrackBallRes", "ab", "TrackBallResolution", "1"},
        {"SlideShow", "9", "SlideShowTimeout", "9"},
        {"SlideShow", "-", "SlideShowTimeout", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
        emptyStore();
        // Without this the drag limit is disabled and would take no keys. It makes no difference
        // to the other edits.
        vorn::writeSettingInt("DragReels", 1);
        OpenForm f;
        auto* edit = f.get<QLineEdit>(c.edit);
        edit->clear();
        // The keys go through the edit as a user's would, and no Enter follows. The value must
        // therefore be stored while typing, so that "25" ends as 25.
        QTest::keyClicks(edit, QLatin1String(c.typed));
        std::string stored;
        ASSERT_TRUE(vorn::settingsGet(c.setting, stored));
        EXPECT_EQ(stored, c.stored);
    }
    // Emptied by the user: the fallback.
    emptyStore();
    OpenForm f;
    auto* slide = f.get<QLineEdit>("SlideShow");
    // The field shows the default 1, so going to its end and deleting one character empties it.
    QTest::keyClick(slide, Qt::Key_End);
    QTest::keyClick(slide, Qt::Key_Backspace);
    EXPECT_EQ(slide->text(), QString());
    EXPECT_EQ(vorn::readSettingFlag("SlideShowTimeout"), 1);
    emptyStore();
}

TEST(PreferencesForm, CombosAndSliderStoreTheirChoice)
{
    emptyStore();
    OpenForm f;
    auto* mode = f.get<QComboBox>("DefaultScreenMode");
    // Each Down key moves one entry without opening the list, so two of them go from 0 to 2.
    QTest::keyClick(mode, Qt::Key_Down);
    QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(mode->currentIndex(), 2);
    EXPECT_EQ(vorn::readSettingFlag("ScreenMode"), 2);
    auto* monitor = f.get<QComboBox>("NativeMonitor");
    // At least one screen follows the primary entry, so there is always an entry 1 to move to.
    QTest::keyClick(monitor, Qt::Key_Down);
    EXPECT_EQ(vorn::readSettingFlag("DefaultMonitor"), 1);
    auto* slider = f.get<QSlider>("EffectsSlider");
    slider->setFocus();
    // End goes to the slider's maximum of 255, and Left then takes one step back to 254. The label
    // must follow both.
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(vorn::readSettingFlag("EffectsVolume"), 255);
    EXPECT_EQ(f.get<QLabel>("EVolume")->text(), QStringLiteral("255"));
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(vorn::readSettingFlag("EffectsVolume"), 254);
    EXPECT_EQ(f.get<QLabel>("EVolume")->text(), QStringLiteral("254"));
    emptyStore();
}

TEST(PreferencesForm, AudioDeviceIsChosenOnlyWithoutAGame)
{
    struct Case {
        const char* name;
        bool gameLoaded;
        bool opens;
        std::vector<QString> calls;
        bool box;
    };
    const Case cases[] = {
        {"no game, the device opens", false, true, {"selectAudio 1"}, false},
        {"no game, the device fails", false, false, {"selectAudio 1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyStore();
        OpenForm f(c.gameLoaded);
        // Set after the form has opened; the recorder reads it only when a device is chosen.
        f.calls.audioOpens = c.opens;
        auto* audio = f.get<QComboBox>("NativeAudio");
        ASSERT_TRUE(audio->isEnabled());
        // Has to be waiting before the key is pressed, as the error box holds up that call until
        // it is answered.
        NextBox box(QMessageBox::Ok);
        QTest::keyClick(audio, Qt::Key_Down);
        // Runs the events still pending. When no box opens, this is where the timer of NextBox
        // fires, before the object goes out of scope.
        windowtest::settle();
        EXPECT_EQ(f.calls.made, c.calls);
        EXPECT_EQ(box.seen, c.box);
        if (c.box) {
            EXPECT_EQ(box.title, QStringLiteral("Error"));
            EXPECT_EQ(box.text, QStringLiteral("Cannot create Mastering Voice for selected device"));
        }
        EXPECT_EQ(vorn::readSettingFlag("DefaultAudio"), 1) << "the choice is kept either way";
    }
    // With a game loaded the device cannot be changed.
    OpenForm playing(true);
    EXPECT_FALSE(playing.get<QComboBox>("NativeAudio")->isEnabled());
    emptyStore();
}

TEST(PreferencesForm, ResetsAskFirst)
{
    emptyStore();
    OpenForm f;
    {
        // Each answer has a block of its own, so one NextBox has ended before the next is made.
        NextBox no(QMessageBox::No);
        f.click("ResetPositionInfo");
        EXPECT_TRUE(no.seen);
        EXPECT_EQ(no.title, QStringLiteral("Confirm Reset"));
        EXPECT_EQ(no.text, QStringLiteral("This will reset all layout position/size info, Are you sure?"));
        std::string seed;
        EXPECT_FALSE(vorn::settingsGet("LayoutSeed", seed)) << "No changes nothing";
    }
    std::set<int> seeds{0};
    int previous = 0;
    for (int i = 0; i < 4; ++i) {
        NextBox yes(QMessageBox::Yes);
        f.click("ResetPositionInfo");
        ASSERT_TRUE(yes.seen);
        const int seed = vorn::readSettingFlag("LayoutSeed");
        // The seed is compared with the one just before it, starting from 0, so the first one
        // cannot be 0.
        EXPECT_NE(seed, previous) << "always a new seed";
        EXPECT_GE(seed, 0);
        // The highest seed allowed is one below the largest int.
        EXPECT_LE(seed, 0x7FFFFFFE);
        previous = seed;
    }
    {
        NextBox no(QMessageBox::No);
        f.click("ResetManager");
        EXPECT_EQ(no.text, QStringLiteral("This will reset Manager position and columns, Are you sure?"));
        // After No the window must not be asked for anything; the recorder is still empty from the
        // start of the test.
        EXPECT_TRUE(f.calls.made.empty());
    }
    {
        NextBox yes(QMessageBox::Yes);
        f.click("ResetManager");
        EXPECT_EQ(f.calls.made, std::vector<QString>{QStringLiteral("resetManager")});
    }
    f.calls.made.clear();
    // The history is cleared without a question. No answer is waiting here, so a message box would
    // hold the test up.
    f.click("ClearHistory");
    EXPECT_EQ(f.calls.made, std::vector<QString>{QStringLiteral("clearHistory")});
    emptyStore();
}

TEST(PreferencesForm, MenuItemOpensTheFormAndTheWindowAnswersItsCallbacks)
{
    emptyStore();
    // Counts the resets that get through to the game manager. It is declared before the window and
    // so outlives it, which the callback holding its address needs.
    struct Manager : hostfakes::FakeManager {
        int resets = 0;
        void resetLayout() override { ++resets; }
    } manager;
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.hosts.gameManagerInstance = [&manager]() -> GameManagerSlot* { return &manager; };
    // The store is empty, so the form shows this box unticked and a click ticks it. Starting from
    // false makes the change on the cabinet visible.
    w.mainCabinet->dragOffscreen = false;
    bool opened = false;
    // Queued before the menu item is triggered, because the form is modal and the trigger returns
    // only after it closes.
    QTimer::singleShot(0, [&opened] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        opened = dialog->windowTitle() == QLatin1String("Preferences");
        dialog->findChild<QAbstractButton*>(QStringLiteral("Dragoffscreen"))->click();
        // A second timer inside the first: the click on ResetManager below opens a question and
        // waits there, so the answer has to be queued before that click.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        dialog->findChild<QAbstractButton*>(QStringLiteral("ResetManager"))->click();
        // Closes the form, which lets the trigger below return.
        dialog->accept();
    });
    QAction* item = qobject_cast<QAction*>(w.mainForm->find(QStringLiteral("Preferences1")));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(w.mainCabinet->dragOffscreen);
    EXPECT_EQ(manager.resets, 1);
    emptyStore();
}

TEST(PreferencesForm, MeterPanelFollowsTheBoxAfterClosing)
{
    struct Case {
        const char* name;
        bool shownBefore;
        int clicks;
        bool shownAfter;
    };
    // Two clicks bring the box back to unticked, yet the hidden panel must then appear; with no
    // click it stays hidden. So closing acts on whether the box was touched, not on its value
    // alone.
    const Case cases[] = {
        {"ticked and closed hides the panel", true, 1, false},
        {"unticked and closed shows it", false, 2, true},
        {"untouched leaves it", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyStore();
        vorn::writeSettingInt("MeterPanelOff", c.clicks == 2 ? 0 : 0);
        windowtest::Boxes boxes;
        MainWindow w(nullptr, nullptr, boxes.neighbours());
        ASSERT_NE(w.meterToolBar, nullptr);
        // The panel is set directly and not through the setting, so the state found at the end
        // shows whether closing the form acted on it.
        w.meterToolBar->setVisible(c.shownBefore);
        QTimer::singleShot(0, [&c] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < c.clicks; ++i)
                dialog->findChild<QAbstractButton*>(QStringLiteral("meterPanelOff"))->click();
            dialog->findChild<QAbstractButton*>(QStringLiteral("OkButton"))->click();
        });
        w.openPreferences();
        // Asks isHidden and not isVisible: this window is never shown, and a child of a window
        // that is not shown does not count as visible.
        EXPECT_EQ(!w.meterToolBar->isHidden(), c.shownAfter);
    }
    emptyStore();
}
