// The reel band editor on a main window showing a layout made here: the designer's command only
// in design mode, one editor kept, deleted after its window closed, the host's callbacks on the
// main Cabinet, and the notices of layout and component edits.
#include "editors/reel/reeleditorimpl.h"
#include "forms/form.h"
#include "ui/designer/zidproperties.h"
#include "ui/tests/layoutfixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

tamb::LayoutRecord reelHostReel(int number, int x)
{
    tamb::RecTags t = tamb::RecTags::make(3, x, 20, 40, 120, number);
    // The dump test relies on this 4: it expects S=4 and a height of 896, which is four cells of
    // 224.
    tamb::setTagInt(t.typeTags, 4, 4);
    return layouttest::recordOf(t);
}

struct ReelWindow {
    // Declared before the window so that the directory is destroyed after it.
    testsupport::TempDir dir;
    std::unique_ptr<layouttest::LayoutWindow> lw;

    ReelWindow()
    {
        tamb::Layout l;
        l.makeBlank(400, 300, 0x101010);
        // Reel 1 is stored before reel 0 so that the editor's order by number differs from the
        // list order. The box of type 4 must not appear among the reels.
        l.records.push_back(reelHostReel(1, 10));
        l.records.push_back(reelHostReel(0, 60));
        l.records.push_back(layouttest::boxRecord(4, 200, 100, 40, 30, 3));
        const std::string path = dir.file("reels.kpw");
        EXPECT_TRUE(layouttest::writeKpw(path, l));
        lw = std::make_unique<layouttest::LayoutWindow>(path);
    }
    MainWindow& w() { return lw->w(); }
    // The layout record a reel came from, found by its serial.
    const tamb::LayoutRecord* recordOf(const toolreel::ReelEntry& e)
    {
        // Matches by id because the editor's order is not the list's. The pointer leads into the
        // layout's own list, so look it up again after records are added or removed. Returns null
        // when no record has the serial.
        for (const tamb::LayoutRecord& r : w().mainCabinet->layout.records)
            if (r.id == e.recordSerial)
                return &r;
        return nullptr;
    }
    void command() { w().formAction(QStringLiteral("ReelEditor1"))->trigger(); }
};

} // namespace

TEST(ReelEditorWindow, DesignerCommandOpensOneEditorOnlyInDesignMode)
{
    ReelWindow rig;
    MainWindow& w = rig.w();
    // The fixture leaves design mode off, so this first trigger must do nothing. Each test that
    // needs the editor switches the mode on first.
    rig.command();
    EXPECT_EQ(w.reelEditor, nullptr) << "outside design mode nothing opens";
    w.setEditMode(true);
    rig.command();
    ASSERT_NE(w.reelEditor, nullptr);
    toolreel::ReelEditor* first = w.reelEditor.get();
    rig.command();
    EXPECT_EQ(w.reelEditor.get(), first);
    int visible = 0;
    // Counts real windows as well as comparing the pointer, so a second editor that reelEditor
    // does not hold would still be noticed.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == QLatin1String("Reel Editor"))
            ++visible;
    EXPECT_EQ(visible, 1);
    toolreel::ReelEditor::Impl& d = w.reelEditor->impl();
    ASSERT_EQ(d.reels.size(), 2u);
    EXPECT_EQ(d.reels[0]->reelNumber, 0);
    // The serials are the records' ids; every record got one.
    for (const tamb::LayoutRecord& r : w.mainCabinet->layout.records)
        EXPECT_NE(r.id, 0u);
    const tamb::LayoutRecord* reel0 = rig.recordOf(*d.reels[0]);
    ASSERT_NE(reel0, nullptr);
    tamb::RecTags firstTags;
    ASSERT_TRUE(reel0->decode(firstTags));
    // Entry 0 must lead to the record numbered 0, which is the second reel in the list. Pairing
    // entries with records by position would give 1 here.
    EXPECT_EQ(tamb::tagInt(firstTags.base, 5, -1), 0);
    EXPECT_EQ(w.reelEditor->window()->parentWidget(), &w);
}

TEST(ReelEditorWindow, ClosingDeletesTheEditorOnALaterTurn)
{
    ReelWindow rig;
    MainWindow& w = rig.w();
    w.setEditMode(true);
    rig.command();
    ASSERT_NE(w.reelEditor, nullptr);
    // With edits, the question comes as the window's box; Cancel keeps the editor open.
    w.reelEditor->impl().markEdited();
    // The answers are used in turn: the first close gets Cancel and stays open, the second gets No
    // and closes without applying.
    rig.lw->asked.answers = {QMessageBox::Cancel, QMessageBox::No};
    w.reelEditor->window()->close();
    ASSERT_EQ(rig.lw->asked.boxes.size(), 1u);
    EXPECT_EQ(rig.lw->asked.boxes[0].title, QStringLiteral("Confirm"));
    EXPECT_EQ(rig.lw->asked.boxes[0].text, QStringLiteral("Symbols Edited, Apply Changes?"));
    EXPECT_TRUE(w.reelEditor->window()->isVisible());
    // Runs whatever the cancelled close may have queued, so a deletion put off by mistake would
    // show up here.
    QApplication::processEvents();
    ASSERT_NE(w.reelEditor, nullptr);
    w.reelEditor->window()->close();
    EXPECT_EQ(rig.lw->asked.boxes.size(), 2u);
    EXPECT_NE(w.reelEditor, nullptr) << "never deleted inside its own close";
    // The deletion waits for the event loop, because the editor's own close code is still running
    // when its window closes. Until this turn the pointer stays valid.
    QApplication::processEvents();
    EXPECT_EQ(w.reelEditor, nullptr);
    rig.command();
    ASSERT_NE(w.reelEditor, nullptr) << "the next command makes a new editor";
    EXPECT_EQ(w.reelEditor->impl().reels.size(), 2u);
}

TEST(ReelEditorWindow, ApplyWritesIntoTheMainCabinetAndMarksItEdited)
{
    ReelWindow rig;
    MainWindow& w = rig.w();
    w.setEditMode(true);
    w.layoutEdited = false;
    // A selection set beforehand shows that applying does not empty or change what the designer
    // has selected.
    const std::vector<int> selection = {2};
    w.mainCabinet->selection = selection;
    rig.command();
    toolreel::ReelEditor::Impl& d = w.reelEditor->impl();
    d.reels[0]->band.fill(0xFF00FF00u);
    d.markEdited();
    // The reply's first part, up to the separator, is the state of the Apply button after the
    // click: disabled, since no edits are left to apply.
    EXPECT_EQ(w.reelEditor->test(QStringLiteral("click:Apply")).section(QStringLiteral(" || "), 0, 0),
              QStringLiteral("disabled"));
    EXPECT_TRUE(w.layoutEdited);
    EXPECT_EQ(w.mainCabinet->selection, selection);
    const tamb::LayoutRecord* written = rig.recordOf(*d.reels[0]);
    ASSERT_NE(written, nullptr);
    tamb::RecTags tags;
    ASSERT_TRUE(written->decode(tags));
    const tamb::RecTagEntry* pic = tamb::findTag(tags.typeTags, 14);
    ASSERT_NE(pic, nullptr);
    Img32 back;
    // The new band has to come back out of the record as a picture that decodes, so the check
    // covers the stored bytes and not just the editor's copy.
    ASSERT_GT(toolreel::decodeBmp(pic->value.data(), pic->value.size(), back), 0u);
    EXPECT_EQ(back.pixel(3, 3), 0xFF00FF00u);
}

TEST(ReelEditorWindow, CabinetAndPropertiesEditsReachTheEditor)
{
    ReelWindow rig;
    MainWindow& w = rig.w();
    w.setEditMode(true);
    rig.command();
    toolreel::ReelEditor::Impl& d = w.reelEditor->impl();
    d.markEdited();
    // An edit that leaves the band records alone keeps the edits; a new reel reloads.
    w.mainCabinet->layoutEditedHook();
    EXPECT_TRUE(d.hasUnappliedEdits());
    w.mainCabinet->layout.records.push_back(reelHostReel(2, 120));
    // Pushing into the list tells nobody, so the notice is sent by hand. The editor then finds a
    // third reel and reloads, which drops the unapplied edits.
    w.mainCabinet->layoutEditedHook();
    EXPECT_FALSE(d.hasUnappliedEdits());
    EXPECT_EQ(d.reels.size(), 3u);
    // The properties window's notice: only reel types reload.
    d.markEdited();
    w.propertiesWindow().reelNotify(4);
    EXPECT_TRUE(d.hasUnappliedEdits());
    w.propertiesWindow().reelNotify(45);
    EXPECT_FALSE(d.hasUnappliedEdits());
}

TEST(ReelEditorWindow, ScriptedReelCommandsReachTheEditor)
{
    ReelWindow rig;
    MainWindow& w = rig.w();
    w.setEditMode(true);
    rig.command();
    const QString dump = w.reelEditor->test(QStringLiteral("dump"));
    // Column 0 shows reel 0 although reel 1 comes first in the layout. The fixed sizes depend on
    // the reel made by the fixture, so changing that record changes this text.
    EXPECT_TRUE(
        dump.startsWith(QStringLiteral("col0 reel=0 cls=3 S=4 mode=0 cell=80x224 hz=0 C=80x896 sum=")))
        << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral(" | col1 reel=1 "))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("rec serial="))) << dump.toStdString();
}
