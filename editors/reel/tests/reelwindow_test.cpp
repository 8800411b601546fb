// The Reel Editor's window on a host of the test's: showing, the close question, reloads after
// layout changes and component edits, a window without its form, the file requests, and the
// scripted commands with their state dump.
#include "editors/reel/reeleditorimpl.h"
#include "forms/form.h"
#include "layout/layout.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace toolreel;

namespace {

tamb::LayoutRecord windowTestReel(int type, int number, int count)
{
    tamb::RecTags t = tamb::RecTags::make(type, 0, 0, 40, 100, number);
    // The symbol count sits under tag 4 for kReelType and under tag 1 for the other types made
    // here. No picture is set, so the editor shows such a reel as a white band.
    tamb::setTagInt(t.typeTags, type == kReelType ? 4 : 1, count);
    return tamb::encodeRecord(t).value_or(tamb::LayoutRecord{});
}

// A host that records what the editor asks of it. The editor is the last member and so is
// destroyed first, while the layout and the counters that its callbacks use still exist.
struct WindowRig {
    tamb::Layout layout;
    std::uint32_t nextSerial = 1;
    int closedCalls = 0, modified = 0, rebuilt = 0;
    std::vector<std::pair<int, int>> tagsChanged;
    // Optional because the callbacks have to be filled in before the editor can be built from
    // them.
    std::optional<ReelEditor> editor;

    WindowRig()
    {
        layout.records.push_back(windowTestReel(kReelType, 0, 4));
        layout.records.push_back(windowTestReel(kReelType, 1, 4));
        ReelEditor::Host h;
        h.layout = [this] { return &layout; };
        // Only records with serial 0 get a new one. The others keep theirs, and the editor finds a
        // reel's record by it.
        h.numberRecords = [this] {
            for (tamb::LayoutRecord& r : layout.records)
                if (r.id == 0)
                    r.id = nextSerial++;
        };
        h.markModified = [this] { ++modified; };
        h.rebuildCabinet = [this] { ++rebuilt; };
        // Keeps the order of the calls as pairs of record index and tag; the bytes are dropped.
        h.tagChanged = [this](int index, std::uint8_t tag, const std::vector<std::uint8_t>&) {
            tagsChanged.emplace_back(index, tag);
        };
        h.closed = [this] { ++closedCalls; };
        editor.emplace(nullptr, std::move(h));
    }
    ReelEditor::Impl& d() { return editor->impl(); }
    // Marks the first reel's band as changed by the user.
    void editFirstBand()
    {
        // Needs a shown editor, since there are no reels before that. Writing the pixels does not
        // mark an edit by itself, so markEdited has to follow.
        d().reels[0]->band.fill(0xFF123456u);
        d().markEdited();
    }
};

} // namespace

TEST(ReelEditorWindow, BuiltHiddenWithTheFormsTitleMenusAndRequests)
{
    WindowRig rig;
    ReelEditor::Impl& d = rig.d();
    ASSERT_TRUE(d.hasForm());
    QWidget* w = rig.editor->window();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Reel Editor"));
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->minimumSize(), QSize(324, 611));
    EXPECT_EQ(w->width(), 718);
    auto* bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList menus;
    for (QAction* a : bar->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Edit")}));
    for (const char* name : {"ScrollUp", "ScrollDown", "RollUp1", "RollDown1"}) {
        // The cast gives null when the name belongs to something other than an action, so this
        // checks the kind as well as the name.
        auto* a = qobject_cast<QAction*>(d.form->find(QLatin1String(name)));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isVisible()) << name;
    }
    EXPECT_EQ(qobject_cast<QAction*>(d.form->find(QStringLiteral("Flip1")))->text(), QStringLiteral("Flip"));
    // The space before the bar belongs to the description and is kept.
    EXPECT_EQ(d.pictureRequest.filter, QStringLiteral("Images |*.bmp; *.jpg"));
    EXPECT_TRUE(d.pictureRequest.multiSelect);
    EXPECT_TRUE(d.saveRequest.save);
    EXPECT_EQ(d.scratchRequest.defaultExt, QStringLiteral("scr"));
    EXPECT_EQ(d.scratchStrip.width, 160);
    EXPECT_EQ(d.scratchStrip.height, 1400);
    EXPECT_EQ(d.scratchStrip.stretchFilter, 4);
    EXPECT_EQ(d.preview.stretchFilter, 2);
    EXPECT_EQ(d.symbolFont.height, -24);
    EXPECT_EQ(d.symbolFont.style, 1);
    EXPECT_EQ(d.textFont.colour, 0xFFFFFFu);
    // Building the window loads nothing; the reels come with the first show.
    EXPECT_TRUE(d.reels.empty());
    for (const char* name : {"Apply", "Undo"})
        EXPECT_FALSE(d.control(QLatin1String(name))->isEnabled()) << name;
}

TEST(ReelEditorWindow, ShowLoadsOnceAndKeepsUnappliedEdits)
{
    WindowRig rig;
    // The 4 x 4 preview is a marker: a show that loads empties it, and a show of a visible window
    // leaves it alone.
    rig.d().preview.setSize(4, 4);
    rig.editor->show();
    ASSERT_TRUE(rig.editor->window()->isVisible());
    ASSERT_EQ(rig.d().reels.size(), 2u);
    EXPECT_TRUE(rig.d().preview.isEmpty()) << "the first show empties the preview";
    rig.editFirstBand();
    rig.d().preview.setSize(4, 4);
    rig.editor->show();
    EXPECT_TRUE(rig.d().hasUnappliedEdits());
    EXPECT_EQ(rig.d().reels[0]->band.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(rig.d().preview.width, 4);
    // Hidden other than by closing, the editor keeps its reels; showing it again loads them anew
    // rather than adding a second set.
    rig.editor->window()->hide();
    rig.editor->show();
    EXPECT_EQ(rig.d().reels.size(), 2u);
    // One strip for each reel shows that the strips of the first load were taken out of the lookup
    // as well.
    EXPECT_EQ(rig.d().reelByStrip.size(), 2);
    EXPECT_FALSE(rig.d().hasUnappliedEdits());
}

TEST(ReelEditorWindow, CloseQuestionCancelKeepsNoDiscardsYesApplies)
{
    struct Case {
        const char* name;
        int answer;
        bool stays, applied;
    };
    const Case cases[] = {
        {"Cancel", QMessageBox::Cancel, true, false},
        {"No", QMessageBox::No, false, false},
        {"Yes", QMessageBox::Yes, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        int asked = 0;
        // Stands in for the message box, which would otherwise wait for a click, and counts how
        // often it is asked.
        rig.d().confirmClose = [&] {
            ++asked;
            return c.answer;
        };
        rig.editor->show();
        rig.editFirstBand();
        // A filled scratch slot as a marker: a real close frees the slots, a cancelled one keeps
        // them.
        rig.d().scratchSlots[3] = std::make_unique<devtool::Bmp32>();
        // Taken before the close, so that any write to the record shows up as a difference,
        // whatever the bytes are.
        const tamb::SharedBytes before = rig.layout.records[0].props;
        rig.editor->window()->close();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(rig.editor->window()->isVisible(), c.stays);
        EXPECT_EQ(rig.closedCalls, c.stays ? 0 : 1);
        EXPECT_EQ(rig.d().reels.size(), c.stays ? 2u : 0u);
        EXPECT_EQ(rig.d().scratchSlots[3] != nullptr, c.stays);
        // After No the flag is not looked at; that the record is unchanged and the reels are gone
        // is checked separately.
        if (c.stays || c.applied)
            EXPECT_EQ(rig.d().hasUnappliedEdits(), c.stays);
        EXPECT_EQ(rig.layout.records[0].props != before, c.applied);
        EXPECT_EQ(rig.modified, c.applied ? 1 : 0);
        if (c.applied) {
            // The band written back decodes to what the user drew, and the record keeps its serial.
            tamb::RecTags tags;
            ASSERT_TRUE(rig.layout.records[0].decode(tags));
            // Tag 14 holds the band as a BMP, so the pixels are compared after decoding and not as
            // raw bytes.
            const tamb::RecTagEntry* pic = tamb::findTag(tags.typeTags, 14);
            ASSERT_NE(pic, nullptr);
            Img32 back;
            ASSERT_GT(toolreel::decodeBmp(pic->value.data(), pic->value.size(), back), 0u);
            EXPECT_EQ(back.pixel(0, 0), 0xFF123456u);
            EXPECT_EQ(rig.layout.records[0].id, 1u);
            EXPECT_EQ(rig.rebuilt, 1);
            // Both records are written although only the first band was edited, and the later
            // index comes first.
            EXPECT_EQ(rig.tagsChanged, (std::vector<std::pair<int, int>>{{1, 14}, {0, 14}}));
        }
    }
    // Without edits there is no question.
    WindowRig plain;
    int asked = 0;
    // Counts the call and answers Cancel, so a question asked by mistake would also keep the
    // window open and fail the next checks.
    plain.d().confirmClose = [&] { return ++asked, int(QMessageBox::Cancel); };
    plain.editor->show();
    plain.editor->window()->close();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(plain.editor->window()->isVisible());
    EXPECT_EQ(plain.closedCalls, 1);
}

TEST(ReelEditorWindow, LayoutChangesReloadOnlyForBandRecordChanges)
{
    struct Case {
        const char* name;
        std::function<void(tamb::Layout&)> change;
        bool reloads;
        std::size_t reels;
    };
    // Only band records count. A lamp leaves the edits alone, while a new number reloads even
    // though there are still two reels.
    const Case cases[] = {
        {"moved only", [](tamb::Layout&) {}, false, 2},
        {"lamp added", [](tamb::Layout& l) { l.records.push_back(windowTestReel(4, 0, 1)); }, false, 2},
        {"reel added", [](tamb::Layout& l) { l.records.push_back(windowTestReel(kBandReelType, 3, 2)); },
         true, 3},
        {"renumbered",
         [](tamb::Layout& l) {
             // The serial is carried over so that this is the same record with another number, not
             // a removal and an addition.
             const std::uint32_t id = l.records[1].id;
             l.records[1] = windowTestReel(kReelType, 5, 4);
             l.records[1].id = id;
         },
         true, 2},
        {"removed", [](tamb::Layout& l) { l.records.pop_back(); }, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        rig.editor->show();
        rig.editFirstBand();
        c.change(rig.layout);
        rig.editor->layoutChanged();
        EXPECT_EQ(rig.d().reels.size(), c.reels);
        // A reload drops the unapplied edit, so the flag tells the cases apart where the number of
        // reels stays the same.
        EXPECT_EQ(rig.d().hasUnappliedEdits(), !c.reloads);
    }
    // A hidden editor does nothing.
    WindowRig hidden;
    hidden.layout.records.push_back(windowTestReel(kReelType, 3, 2));
    hidden.editor->layoutChanged();
    EXPECT_TRUE(hidden.d().reels.empty());
}

TEST(ReelEditorWindow, ComponentEditsReloadForReelTypesOnly)
{
    // Mostly the direct neighbours of the reel types, such as 5 and 7 around 6 or 44 and 46 around
    // 45, to catch a range that is one too wide.
    for (unsigned type : {1u, 4u, 5u, 7u, 9u, 38u, 44u, 46u}) {
        WindowRig rig;
        rig.editor->show();
        rig.editFirstBand();
        rig.editor->componentEdited(type);
        EXPECT_TRUE(rig.d().hasUnappliedEdits()) << type;
    }
    for (unsigned type : {3u, 6u, 8u, 39u, 45u}) {
        WindowRig rig;
        rig.editor->show();
        rig.editFirstBand();
        rig.editor->componentEdited(type);
        EXPECT_FALSE(rig.d().hasUnappliedEdits()) << type;
        // The reload takes the band from the record again, which has no picture, so the colour of
        // the edit gives way to white.
        EXPECT_EQ(rig.d().reels[0]->band.pixel(0, 0), 0xFFFFFFFFu) << type;
    }
}

TEST(ReelEditorWindow, WithoutItsFormEveryCommandAnswersNoEditor)
{
    WindowRig rig;
    rig.d().formClass = QStringLiteral("TNOSUCHREELFORM");
    // A QPointer turns null when its widget is deleted, which shows that the first window did not
    // stay behind.
    QPointer<QWidget> first = rig.editor->window();
    rig.d().build();
    EXPECT_TRUE(first.isNull()) << "a second build replaces the window";
    EXPECT_FALSE(rig.d().hasForm());
    // The missing form is checked before the command is read, so even an unknown command gets this
    // answer.
    for (const char* cmd : {"dump", "file:a.bmp", "popup:0:Clear1", "close", "nonsense"})
        EXPECT_EQ(rig.editor->test(QLatin1String(cmd)), QStringLiteral("no editor")) << cmd;
    rig.editor->show();
    EXPECT_FALSE(rig.editor->window()->isVisible());
    EXPECT_TRUE(rig.d().reels.empty());
}

TEST(ReelEditorWindow, FileRequestsTakeQueuedAnswers)
{
    WindowRig rig;
    ReelEditor::Impl& d = rig.d();
    struct Case {
        const char* name;
        const char* queued;
        bool save;
        const char* ext;
        QStringList files;
        bool chosen;
    };
    // The queued text is split at the bars. The default suffix is added only when saving, only to
    // the first name and only when that has none. An empty answer counts as Cancel but still
    // replaces the old names with one empty name.
    const Case cases[] = {
        {"two names", "a|b", false, "", {"a", "b"}, true},
        {"save without suffix", "pad", true, "scr", {"pad.scr"}, true},
        {"save with suffix", "pad.bmp", true, "scr", {"pad.bmp"}, true},
        {"open without suffix", "pad", false, "scr", {"pad"}, true},
        {"save, only the first name", "x|y", true, "scr", {"x.scr", "y"}, true},
        {"empty answer", "", true, "scr", {QString()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rig.editor->test(QStringLiteral("file:") + QLatin1String(c.queued)),
                  QStringLiteral("file queued"));
        FileRequest r;
        r.save = c.save;
        r.defaultExt = QLatin1String(c.ext);
        // An old name, to show that the answer replaces the list and is not added to it.
        r.files = {QStringLiteral("old")};
        EXPECT_EQ(d.runFileDialog(r), c.chosen);
        EXPECT_EQ(r.files, c.files);
        EXPECT_EQ(r.fileName, c.files.value(0));
    }
    // Each dialog took one queued answer, so none is left over for a later request.
    EXPECT_TRUE(d.queuedFiles.isEmpty());
    // A name filter per pair of parts: the description as written, " (", the patterns, ")".
    EXPECT_EQ(nameFilters(QStringLiteral("Images |*.bmp; *.jpg")),
              QStringList{QStringLiteral("Images  (*.bmp *.jpg)")});
    EXPECT_EQ(nameFilters(QStringLiteral("BMP files (*.bmp)|*.bmp")),
              QStringList{QStringLiteral("BMP files (*.bmp) (*.bmp)")});
    // A last description without patterns has no pair and is dropped.
    EXPECT_EQ(nameFilters(QStringLiteral("A|*.a|B")), QStringList{QStringLiteral("A (*.a)")});
    EXPECT_TRUE(nameFilters(QString()).isEmpty());
    // Both start at 9 to show that the unreadable part is set to 0 and does not keep its old
    // value.
    int x = 9, y = 9;
    parsePair(QStringLiteral("12,x"), x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 0);
}

TEST(ReelEditorWindow, ScriptedCommandsAnswerWithTheDump)
{
    WindowRig rig;
    rig.editor->show();
    const QString dump = rig.editor->test(QStringLiteral("dump"));
    const QStringList lines = dump.split(QStringLiteral(" | "));
    // Two columns, one line for the large views and the buttons, and two records.
    ASSERT_EQ(lines.size(), 5);
    // Worked out from the live band in the form of the dump, eight hex digits filled up with
    // zeros, so no fixed checksum has to be kept here.
    const QString white =
        QStringLiteral("%1").arg(pixelChecksum(rig.d().reels[0]->band), 8, 16, QLatin1Char('0'));
    // The cell is 896 / 4 = 224 rows high.
    EXPECT_EQ(lines[0],
              QStringLiteral("col0 reel=0 cls=3 S=4 mode=0 cell=80x224 hz=0 C=80x896 sum=") + white);
    EXPECT_EQ(lines[2], QStringLiteral("big=0x0 over=0x0 apply=0 undo=0 scratchSlots=0 rows=4 ge=0"));
    EXPECT_EQ(lines[3], QStringLiteral("rec serial=1 cls=3 num=0 band=-1 bytes sum=00000000"));
    struct Case {
        const char* command;
        const char* answer; // the part before " || "
    };
    // The commands run one after another in the same window, so their order matters. Undo takes
    // back the edits made before it, and nothing after it marks a new one, which the check behind
    // the loop relies on.
    const Case cases[] = {
        {"popup:1:Clear1", "Clear1 done"},
        {"popup:0:NoSuchItem", "no item NoSuchItem"},
        {"popup:0:ConvertToHorizontal1", "ConvertToHorizontal1 done"},
        {"popup:7:ConvertToHorizontal1", "ConvertToHorizontal1 disabled"},
        {"menu:Clear", "done"},
        {"menu:Nothing", "no item"},
        // Undo runs and so disables itself.
        {"click:Undo", "disabled"},
        {"click:Nope", "no button"},
        {"mode:0:2", "mode set"},
        {"mode:1:3", "mode set"},
        {"text:BorderX=7", "text set"},
        {"bigpopup:BigReel:Clear2", "Clear2 done"},
        {"colourpopup:Copy1", "Copy1 done"},
    };
    for (const Case& c : cases) {
        const QString got = rig.editor->test(QLatin1String(c.command));
        EXPECT_EQ(got.section(QStringLiteral(" || "), 0, 0), QLatin1String(c.answer)) << c.command;
        EXPECT_TRUE(got.contains(QStringLiteral(" || col0 "))) << c.command << ": " << got.toStdString();
    }
    EXPECT_EQ(rig.d().reels[0]->symbolMode, 2);
    // Mode 3 is answered like a valid one, but the reel is left with mode 0.
    EXPECT_EQ(rig.d().reels[1]->symbolMode, 0);
    EXPECT_EQ(rig.d().borderX, 7);
    EXPECT_FALSE(rig.d().hasUnappliedEdits());
    // These answers are compared whole: a command that finds no target comes back without the
    // dump.
    EXPECT_EQ(rig.editor->test(QStringLiteral("mode:5:1")), QStringLiteral("no column"));
    EXPECT_EQ(rig.editor->test(QStringLiteral("text:Nothing=1")), QStringLiteral("no edit"));
    EXPECT_EQ(rig.editor->test(QStringLiteral("zap")), QStringLiteral("unknown op"));
    // Set before the close, so that no message box can open and hold up the test.
    rig.d().confirmClose = [] { return int(QMessageBox::No); };
    EXPECT_EQ(rig.editor->test(QStringLiteral("close")), QStringLiteral("closed"));
    EXPECT_FALSE(rig.editor->window()->isVisible());
}

TEST(ReelEditorWindow, HandlersBoundHereChangeTheBandsAndRedraw)
{
    WindowRig rig;
    // Replaced before the first show, which loads it. With two symbols, each row of the 2 x 2 band
    // below is one symbol.
    rig.layout.records[0] = windowTestReel(kReelType, 0, 2);
    rig.editor->show();
    ReelEditor::Impl& d = rig.d();
    // The reference is read again after Undo, so Undo has to refill this entry's band and not put
    // a new entry in its place.
    devtool::Bmp32& band = d.reels[0]->band;
    band.setSize(2, 2);
    band.pixels = {1, 2, 3, 4};
    rig.editor->test(QStringLiteral("popup:0:Rotate1801"));
    // Half a turn reverses the whole pixel list.
    EXPECT_EQ(band.pixels, (std::vector<std::uint32_t>{4, 3, 2, 1}));
    rig.editor->test(QStringLiteral("popup:0:Flip1"));
    // Flip mirrors left and right: the rows 4 3 and 2 1 become 3 4 and 1 2, and the rows stay in
    // place.
    EXPECT_EQ(band.pixels, (std::vector<std::uint32_t>{3, 4, 1, 2}));
    rig.editor->test(QStringLiteral("click:Undo"));
    EXPECT_EQ(band.width, 80);
    EXPECT_EQ(band.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(d.hasUnappliedEdits());
    // The image menu's before-show step: Convert is offered only for an upright band.
    band.setSize(10, 4);
    // The band was resized behind the entry's back, so the entry has to take it over before the
    // menu is asked. At 10 x 4 it is wider than high and no longer counts as upright.
    d.adoptNewBand(*d.reels[0]);
    EXPECT_EQ(rig.editor->test(QStringLiteral("popup:0:ConvertToHorizontal1"))
                  .section(QStringLiteral(" || "), 0, 0),
              QStringLiteral("ConvertToHorizontal1 disabled"));
}
