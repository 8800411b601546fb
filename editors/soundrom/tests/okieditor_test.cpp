// The OKI sound-ROM editor's real window on a sound manager of the test's own: ROM and WAV files
// made by the test, its lists, buttons and menu driven as a user would, and the voices it plays.
#include "editors/soundrom/okieditor.h"

#include "base/testsupport/tempdir.h"
#include "machine/desktop/tooldialogs.h"
#include "sound/core/soundmanager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Appends the low byte first, the order RIFF files use for numbers. 8000 is 0x1F40, so it goes in
// as 40 1F. put32 builds on this and writes the low half before the high half.
void put16(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Builds the chunks that follow "WAVE" in c first, because the RIFF size at the front depends on
// their length. The format fields are written as given and not checked, which lets a test make
// files the editor must refuse. No pad byte is added, so data should have an even length, as it
// has in every call here.
std::vector<std::uint8_t> wavBytes(unsigned tag, unsigned channels, unsigned bits,
                                   const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> c = {'f', 'm', 't', ' '};
    put32(c, 16);
    put16(c, tag);
    put16(c, channels);
    put32(c, 8000);
    // Bytes per second, then bytes per frame. For 16-bit stereo that is 8000 * 2 * 16 / 8 = 32000
    // and 2 * 16 / 8 = 4.
    put32(c, 8000 * channels * bits / 8);
    put16(c, channels * bits / 8);
    put16(c, bits);
    c.insert(c.end(), {'d', 'a', 't', 'a'});
    put32(c, static_cast<std::uint32_t>(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
    put32(b, static_cast<std::uint32_t>(c.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), c.begin(), c.end());
    return b;
}

// A ROM image of count samples, sample i at 0x200 + 0x10 i: one block of i + 1 data bytes.
std::vector<std::uint8_t> romImage(int count)
{
    // Each sample has a slot of 0x10 bytes and sample i fills i + 2 of them, so count must not
    // pass 15 or the last one runs out of its slot. Table entry 0 stays zero; sample i has entry i
    // + 1.
    std::vector<std::uint8_t> rom(0x200 + 0x10 * static_cast<std::size_t>(count) + 0x10, 0);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 0x200 + 0x10 * static_cast<std::size_t>(i);
        rom[4 * static_cast<std::size_t>(i + 1)] = 0x80; // 8000 Hz
        // The address goes in high byte first, unlike the numbers of a WAV file. Sample 1 lies at
        // 0x210 and gets 02 10.
        rom[4 * static_cast<std::size_t>(i + 1) + 1] = static_cast<std::uint8_t>(at >> 8);
        rom[4 * static_cast<std::size_t>(i + 1) + 2] = static_cast<std::uint8_t>(at & 0xFF);
        // The block's head byte has its top bit set and the number of data bytes below it. Sample
        // 1 becomes 82 77 77, and the rest of its slot stays zero.
        rom[at] = static_cast<std::uint8_t>(0x80 | (i + 1));
        for (int k = 0; k <= i; ++k)
            rom[at + 1 + static_cast<std::size_t>(k)] = 0x77;
    }
    return rom;
}

// One editor with everything it talks to. The hooks and the message stub hold the address of the
// Rig, so it has to stay where it was built. The sound manager is declared before the editor and
// so outlives it, which matters because the editor touches the voices when it goes.
struct Rig {
    testsupport::TempDir dir;
    Z20SoundManager sm;
    std::vector<std::pair<int, std::string>> reports;
    int pumps = 0;
    std::vector<QString> boxes;
    std::unique_ptr<OkiEditor> editor;

    Rig()
    {
        // The stub goes in before the editor exists, so a warning is recorded from the start and a
        // modal box can't block the run.
        tooldialogs::dialogs().message = [this](QWidget*, int, const QString&, const QString& text, int,
                                                int) {
            boxes.push_back(text);
            return static_cast<int>(QMessageBox::Ok);
        };
        OkiEditor::Hooks hooks;
        hooks.soundManager = [this] { return &sm; };
        hooks.pumpIdleAudio = [this] { ++pumps; };
        hooks.report = [this](int kind, const std::string& text) { reports.emplace_back(kind, text); };
        editor = std::make_unique<OkiEditor>(nullptr, std::move(hooks));
    }
    ~Rig()
    {
        // The editor goes first, while the sound manager and the report list its hooks use are
        // still alive. The dialog table is shared by all tests, so it is reset: its stub would
        // otherwise keep pointing at this dead Rig.
        editor.reset();
        tooldialogs::dialogs() = {};
    }
    QString file(const char* name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = dir.file(name);
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the path is handed to the editor.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return QString::fromStdString(path);
    }
    QTreeWidget* list(const char* name) const
    {
        return editor->window()->findChild<QTreeWidget*>(QLatin1String(name));
    }
    QPushButton* button(const char* name) const
    {
        return editor->window()->findChild<QPushButton*>(QLatin1String(name));
    }
    QString label(const char* name) const
    {
        auto* l = editor->window()->findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Mixes the voices until every one is idle again.
    void playOut()
    {
        // The number of rounds is fixed and no voice is looked at. It is ample for the few samples
        // of a test ROM; a much longer sound would need more rounds.
        std::vector<float> out(4096);
        for (int k = 0; k < 50; ++k)
            sm.mixVoices(out.data(), static_cast<int>(out.size()), 8000);
    }
};

} // namespace

TEST(OkiEditorWindow, BuildsItsWindowFromTheFormText)
{
    Rig r;
    ASSERT_TRUE(r.editor->hasWindow());
    QWidget* w = r.editor->window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("OKI Sound ROM Editor"));
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);
    EXPECT_EQ(w->width(), 736);
    ASSERT_NE(r.list("ListView2"), nullptr);
    EXPECT_EQ(r.list("ListView2")->columnCount(), 4);
    EXPECT_EQ(r.list("ListView3")->headerItem()->text(3), QStringLiteral("Rate"));
    // Nothing is loaded or selected yet, so none of the three buttons may be pressed.
    for (const char* name : {"Remove", "Insert", "Rebuild"})
        EXPECT_FALSE(r.button(name)->isEnabled()) << name;
    QStringList menus;
    for (QAction* a : w->findChild<QMenuBar*>()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Sample")}));
    r.editor->showWindow();
    EXPECT_TRUE(w->isVisible());
}

TEST(OkiEditorWindow, LoadsRomFilesInNameOrderAndListsTheirSamples)
{
    Rig r;
    // rom.p1 holds the table; rom.p2 only data. Read in the other order, there would be no table.
    const std::vector<std::uint8_t> image = romImage(5);
    // The five table entries end at byte 23, well inside the first part. The addresses count from
    // the start of the joined image, so the sample at 0x200 is found at 0x100 of the second file.
    const std::vector<std::uint8_t> first(image.begin(), image.begin() + 0x100);
    const std::vector<std::uint8_t> second(image.begin() + 0x100, image.end());
    const QString p2 = r.file("rom.p2", second);
    const QString p1 = r.file("rom.p1", first);
    // The menu item runs the file dialog and loads what it answers.
    tooldialogs::dialogs().files = [&](QWidget*, const QString&, const QString&, const QString&) {
        // The answer is in the wrong order on purpose. The joined image can equal the original
        // only if the editor sorts the names itself.
        return QStringList{p2, p1};
    };
    auto* load = r.editor->window()->findChild<QAction*>(QStringLiteral("LoadROM"));
    ASSERT_NE(load, nullptr);
    load->trigger();
    EXPECT_EQ(r.editor->rom(), image);
    ASSERT_EQ(r.editor->romSamples().size(), 5u);
    QTreeWidget* rom = r.list("ListView2");
    ASSERT_EQ(rom->topLevelItemCount(), 5);
    EXPECT_EQ(rom->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(rom->topLevelItem(0)->text(1), QString::number(0x200));
    EXPECT_EQ(rom->topLevelItem(1)->text(2), QStringLiteral("8"))
        << "two data bytes, four samples of 2 bytes";
    EXPECT_EQ(rom->topLevelItem(4)->text(3), QStringLiteral("8000"));
    EXPECT_EQ(r.label("Samples"), QStringLiteral("5"));
    EXPECT_TRUE(r.reports.empty());

    // Closing frees the image and keeps the lists.
    r.editor->showWindow();
    r.editor->window()->close();
    EXPECT_TRUE(r.editor->rom().empty());
    EXPECT_EQ(rom->topLevelItemCount(), 5);
}

TEST(OkiEditorWindow, RemoveMovesTheSelectedRowsToTheAvailableList)
{
    Rig r;
    r.editor->loadRoms({r.file("rom.bin", romImage(5))});
    QTreeWidget* rom = r.list("ListView2");
    QPushButton* remove = r.button("Remove");
    EXPECT_FALSE(remove->isEnabled());
    // Rows 1 and 3 are not neighbours. Once row 1 is gone the other selected row stands at index
    // 2, so a removal that went on using the old indexes would take the wrong sample.
    rom->topLevelItem(1)->setSelected(true);
    rom->topLevelItem(3)->setSelected(true);
    EXPECT_TRUE(remove->isEnabled()) << "a selection enables it";
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(rom->topLevelItemCount(), 3);
    EXPECT_EQ(rom->topLevelItem(0)->text(0), QStringLiteral("1"));
    // The first column is the number the sample got when the ROM was loaded, not its row. The rows
    // that stay read 1, 3, 5 and are not renumbered.
    EXPECT_EQ(rom->topLevelItem(1)->text(0), QStringLiteral("3"));
    EXPECT_EQ(rom->topLevelItem(2)->text(0), QStringLiteral("5"));
    QTreeWidget* available = r.list("ListView3");
    ASSERT_EQ(available->topLevelItemCount(), 2);
    EXPECT_EQ(available->topLevelItem(0)->text(0), QStringLiteral("2"));
    EXPECT_EQ(available->topLevelItem(1)->text(0), QStringLiteral("4"));
    EXPECT_TRUE(available->topLevelItem(0)->text(1).isEmpty()) << "no address on the available list";
    EXPECT_EQ(r.editor->availableSamples()[0]->address, 0);
    EXPECT_EQ(r.label("AvailableSamples"), QStringLiteral("2"));
    EXPECT_EQ(r.label("Samples"), QStringLiteral("3"));
    EXPECT_FALSE(remove->isEnabled());

    // Insert is enabled by a selection and, like Rebuild, changes nothing.
    available->topLevelItem(0)->setSelected(true);
    ASSERT_TRUE(r.button("Insert")->isEnabled());
    QTest::mouseClick(r.button("Insert"), Qt::LeftButton);
    EXPECT_EQ(rom->topLevelItemCount(), 3);
    EXPECT_EQ(available->topLevelItemCount(), 2);
}

TEST(OkiEditorWindow, WavFilesJoinTheAvailableListOrAreNamed)
{
    Rig r;
    const std::vector<std::uint8_t> mono16 = {0x10, 0x00, 0x20, 0x00};
    // A name outside every 8-bit code page opens: paths go to the file system as UTF-8.
    const QString good = r.file("g\u00f6\u00f6d \u2013 \u97f3.wav", wavBytes(1, 1, 16, mono16));
    const QString stereo = r.file("stereo.wav", wavBytes(1, 2, 16, mono16));
    const QString eight = r.file("eight.wav", wavBytes(1, 1, 8, {0x80, 0x81}));
    // Format tag 3 is IEEE float, and the four bytes are 1.0 with the low byte first. The file is
    // well formed but not PCM, which sets it apart from the three that the warning names.
    const QString floating = r.file("float.wav", wavBytes(3, 1, 32, {0, 0, 0x80, 0x3F}));
    const QString junk = r.file("junk.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    r.editor->loadWavs({good, stereo, eight, floating, junk});
    ASSERT_EQ(r.editor->availableSamples().size(), 1u);
    QTreeWidget* available = r.list("ListView3");
    ASSERT_EQ(available->topLevelItemCount(), 1);
    EXPECT_EQ(available->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(available->topLevelItem(0)->text(2), QStringLiteral("4"));
    ASSERT_EQ(r.boxes.size(), 1u) << "one warning for all";
    EXPECT_EQ(r.boxes[0], QStringLiteral("Not 16-bit mono PCM, not loaded:\nstereo.wav\neight.wav\njunk.wav"))
        << "the float file is skipped without a word";
}

TEST(OkiEditorWindow, PlaysOnAFreeVoiceOrSaysThereIsNone)
{
    Rig r;
    r.editor->loadRoms({r.file("rom.bin", romImage(3))});
    // A double click on a row plays it.
    QTreeWidget* rom = r.list("ListView2");
    r.editor->showWindow();
    QTreeWidgetItem* row = rom->topLevelItem(2);
    const QPoint at = rom->visualItemRect(row).center();
    // The row's rectangle is in viewport coordinates, so the clicks go to the viewport and not to
    // the list itself. The window has to be shown first so that the rows are laid out.
    QTest::mouseClick(rom->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(rom->viewport(), Qt::LeftButton, {}, at);
    const Z20SoundManager::Voice& v = r.sm.voice[0];
    EXPECT_EQ(v.state, 3);
    EXPECT_EQ(v.L, 128);
    EXPECT_EQ(v.R, 128);
    // The voice points at the sample's own data and holds no copy. The sample must therefore live
    // as long as the voice plays it, which is why the editor has a list of kept samples.
    EXPECT_EQ(v.src, &r.editor->romSamples()[2]->sound);
    EXPECT_EQ(v.rate, 8000);
    EXPECT_EQ(v.loop, 0);
    EXPECT_EQ(v.streamEnded, 0) << "taken";
    EXPECT_EQ(r.editor->busyVoices(), 1);
    EXPECT_GE(r.pumps, 1) << "the idle pump mixes it while no machine runs";

    // Out of range and empty rows do nothing.
    r.editor->playSample(true, 3);
    r.editor->playSample(false, 0);
    r.editor->playSample(true, -1);
    EXPECT_EQ(r.editor->busyVoices(), 1);

    // Every voice busy: a report and silence.
    for (auto& voice : r.sm.voice) {
        // These are the same two values the playing voice showed above, so the editor takes each
        // of these voices as busy although nothing was started on them.
        voice.state = 3;
        voice.streamEnded = 0;
    }
    r.editor->playSample(true, 0);
    // One report in all also shows that the three calls with a bad row said nothing.
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_EQ(r.reports[0], (std::pair<int, std::string>{176, "No Free Voices!!"}));
    for (auto& voice : r.sm.voice)
        Z20SoundManager::clearVoice(voice);
}

TEST(OkiEditorWindow, ASamplePlayingThroughANewLoadFinishesAndTheEditorFreesItsVoices)
{
    Rig r;
    r.editor->loadRoms({r.file("a.bin", romImage(4))});
    r.editor->playSample(true, 3);
    // Taken before the second load, so the checks below can tell that the very same object is kept
    // and not an equal copy of it.
    const Z20SoundManager::SampleData* playing = r.sm.voice[0].src;
    r.editor->loadRoms({r.file("b.bin", romImage(2))});
    ASSERT_EQ(r.editor->keptSamples().size(), 1u) << "kept while its voice plays";
    EXPECT_EQ(&r.editor->keptSamples()[0]->sound, playing);
    EXPECT_EQ(r.sm.voice[0].src, playing);
    r.playOut();
    EXPECT_EQ(r.sm.voice[0].state, 0) << "played to its end";
    // qWait runs the event loop while it waits, and the timer needs that to fire. A plain sleep
    // would leave the sample in the kept list.
    QTest::qWait(40); // the reaping timer
    EXPECT_TRUE(r.editor->keptSamples().empty());

    // The destructor stops the voices of its samples and no other.
    r.editor->playSample(true, 0);
    r.editor->playSample(true, 1);
    Z20SoundManager::SampleData other;
    other.data.assign(100, 5);
    // A voice that is busy with somebody else's sound. The editor must tell its own voices by the
    // sample they point at, not stop whatever is playing.
    r.sm.voice[5].state = 3;
    r.sm.voice[5].src = &other;
    r.editor.reset();
    EXPECT_EQ(r.sm.voice[0].state, 0);
    EXPECT_EQ(r.sm.voice[1].state, 0);
    EXPECT_EQ(r.sm.voice[0].src, nullptr);
    EXPECT_EQ(r.sm.voice[0].streamEnded, 1) << "free again";
    EXPECT_EQ(r.sm.voice[5].src, &other);
    // The sound is a local that dies before the Rig and its sound manager do, so the voice has to
    // let go of it here.
    Z20SoundManager::clearVoice(r.sm.voice[5]);
}

TEST(OkiEditorWindow, ImagesPastTwoMegabytesAreCutAndNamed)
{
    Rig r;
    const QString a = r.file("a.bin", romImage(2));
    // This file fills the limit by itself and would load if it came first. After the 560 bytes of
    // a.bin it no longer fits, and it is left out whole: the image stays at 560 bytes.
    const QString big = r.file("b.bin", std::vector<std::uint8_t>(kOkiRomMaxBytes, 0));
    r.editor->loadRoms({big, a});
    EXPECT_EQ(r.editor->rom().size(), romImage(2).size()) << "a.bin first by name, b.bin would pass 2 MB";
    EXPECT_EQ(r.editor->romSamples().size(), 2u);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_TRUE(r.boxes[0].endsWith(QStringLiteral("\nb.bin"))) << r.boxes[0].toStdString();
}
