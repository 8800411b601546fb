/*
 * Follows a lamp number from the pick list to a reel's cell: the list offers a row's text under
 * the placement MIME type, lampFromMime reads it back, and the grid turns a drop or a delete key
 * into an editor call, which ReelPanel logs. Drops are made by sending Qt events straight to the
 * grid's viewport. A drag started from the list blocks until it ends, and its log depends on the
 * environment, so that part runs in a child process whose stderr is checked.
 */
#include "designer/picklist.h"
#include "panelfixture.h"

#include "base/testsupport/scopedenv.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

using namespace paneltest;

namespace {

std::unique_ptr<QMimeData> placeMime(const char* text)
{
    auto m = std::make_unique<QMimeData>();
    m->setData(placement::mimeType(), text);
    return m;
}

// A panel with one reel selected (record 4), recording the editor's cell writes.
struct ReelPanel {
    FakeMachine machine;
    Answers answers;
    // Each entry is record, cell, lamp, in the order of the setReelLamp call.
    std::vector<std::array<int, 3>> writes;
    std::unique_ptr<placement::Panel> panel;
    placement::ReelGrid* grid = nullptr;
    ReelPanel()
    {
        placement::Editor e;
        e.recordInfo = [](int record) {
            placement::Editor::Info i;
            i.valid = record == 4;
            i.type = 3;
            return i;
        };
        // Gives the same reel on every call, even after a write, so a test has to look in writes
        // and not at the grid to see what a drop did.
        e.reel = [](int record) {
            placement::Editor::Reel r;
            r.valid = record == 4;
            r.reelNumber = 1;
            r.lamps.fill(-2);
            return r;
        };
        e.setReelLamp = [this](int record, int cell, int lamp) { writes.push_back({record, cell, lamp}); };
        panel = makePanel(std::move(e), machine, answers);
        panel->resize(400, 900);
        panel->show();
        panel->componentSelected(4);
        QApplication::processEvents();
        // Found by object name, so it is null if no such grid exists; tests check that before
        // using it.
        grid = panel->findChild<placement::ReelGrid*>(QStringLiteral("reelGrid"));
    }
};

} // namespace

TEST(ReelLampGrid, LampFromMime)
{
    // -1 means no lamp. The prefix must be in lower case and the rest must be one whole number, so
    // "lamp:1:2" fails. "lamp:-3" does come back as -3: this function does not check the range,
    // and the drop test below shows the grid refusing it.
    const std::pair<const char*, int> cases[] = {
        {"lamp:17", 17}, {"lamp:", -1},  {"lamp:x", -1},  {"lamp:1:2", -1},
        {"lamp:-3", -3}, {"LAMP:3", -1}, {"digit:3", -1}, {"lamp:0", 0},
    };
    for (const auto& [text, lamp] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(placement::lampFromMime(placeMime(text).get()), lamp);
    }
    QMimeData other;
    other.setText(QStringLiteral("lamp:3"));
    EXPECT_EQ(placement::lampFromMime(&other), -1) << "plain text is not the placement type";
    EXPECT_EQ(placement::lampFromMime(nullptr), -1);
    EXPECT_EQ(placement::mimeType(), QStringLiteral("application/x-tamb-place"));
}

TEST(ReelLampGrid, ShapeAndHeaders)
{
    placement::ReelGrid grid;
    ASSERT_EQ(grid.rowCount(), 5);
    ASSERT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.verticalHeaderItem(3)->text(), QStringLiteral("Below"));
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("Light 2"));
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid.height(), grid.horizontalHeader()->sizeHint().height() + 164);
}

TEST(ReelLampGrid, DropsAndDeletesGoToTheReel)
{
    ReelPanel f;
    ASSERT_NE(f.grid, nullptr);
    ASSERT_TRUE(f.grid->isVisible()) << "a selected reel shows the grid";
    // Row 3, column 1, in viewport coordinates, which is why the events below go to the viewport
    // and not to the grid.
    const QPoint below2 = f.grid->visualRect(f.grid->model()->index(3, 1)).center();
    struct {
        const char* text;
        bool accepted;
    } cases[] = {{"lamp:17", true},  {"lamp:", false},  {"lamp:x", false}, {"lamp:1:2", false},
                 {"lamp:-3", false}, {"LAMP:3", false}, {"digit:3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        f.writes.clear();
        auto mime = placeMime(c.text);
        // A drag enters and moves over the cell before it drops, as a real one does.
        QDragEnterEvent enter(below2, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.grid->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        QDragMoveEvent move(below2, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.grid->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        // By now the cell under the pointer has become the current one, so the user sees where the
        // lamp would land.
        if (c.accepted)
            EXPECT_EQ(f.grid->currentRow(), 3);
        QDropEvent drop(QPointF(below2), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted drop can only come from the grid's own handling.
        drop.setAccepted(false);
        QApplication::sendEvent(f.grid->viewport(), &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        // Cells are numbered down the columns: one full column of five rows, plus row 3, makes
        // cell 8.
        if (c.accepted)
            EXPECT_EQ(f.writes, (std::vector<std::array<int, 3>>{{4, 8, 17}}));
        else
            EXPECT_TRUE(f.writes.empty());
    }
    f.writes.clear();
    // Both keys act on the current cell and write lamp -1. The second press writes again although
    // the first already cleared the cell.
    f.grid->setCurrentCell(3, 1);
    QTest::keyClick(f.grid, Qt::Key_Delete);
    QTest::keyClick(f.grid, Qt::Key_Backspace);
    EXPECT_EQ(f.writes, (std::vector<std::array<int, 3>>{{4, 8, -1}, {4, 8, -1}}));
}

TEST(ReelLampGrid, PickListCarriesTheRowText)
{
    FakeMachine machine;
    Answers answers;
    auto panel = makePanel({}, machine, answers);
    auto* list = panel->findChild<placement::PickList*>(QStringLiteral("palette"));
    ASSERT_NE(list, nullptr);
    // Row 17 is read next, so a shorter list must stop the test here.
    ASSERT_GT(list->count(), 17);
    // mimeData is protected; the model asks the view's override for the drag data.
    const QModelIndexList rows{list->model()->index(17, 0)};
    std::unique_ptr<QMimeData> mime(list->model()->mimeData(rows));
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->data(placement::mimeType()), QByteArray("lamp:17"));
    EXPECT_EQ(list->model()->mimeTypes(), QStringList{placement::mimeType()});
}

namespace {

// Makes startDrag callable from the test, which otherwise only the view itself could start.
struct OpenPickList : placement::PickList {
    using placement::PickList::startDrag;
};

} // namespace

// Run in a child process by DragLogLines: a drag from row 4, cancelled with Escape.
TEST(ReelLampGrid, DISABLED_DragLogChild)
{
    OpenPickList list;
    list.rowText = [](int row) { return QStringLiteral("lamp:%1").arg(row); };
    for (int i = 0; i < 8; ++i)
        list.addItem(QStringLiteral("row %1").arg(i));
    list.setDragEnabled(true);
    list.show();
    list.setCurrentRow(4);
    // Has to be queued before startDrag, which does not return until the drag is over; the timer
    // fires inside the drag's own event loop and cancels it.
    QTimer::singleShot(100, &list, [&list] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&list, &esc);
    });
    list.startDrag(Qt::CopyAction);
    // Tells the parent that the drag returned. Exit code 0 alone would not, since a filter that
    // matches no test can also end with 0.
    std::fprintf(stderr, "[child] done\n");
}

TEST(ReelLampGrid, DragLogLines)
{
    for (const bool logged : {true, false}) {
        SCOPED_TRACE(logged ? "TAMB_DRAGLOG set" : "not set");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the child open its window without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (logged)
            env.insert(QStringLiteral("TAMB_DRAGLOG"), QStringLiteral("1"));
        else
            env.remove(QStringLiteral("TAMB_DRAGLOG"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=ReelLampGrid.DISABLED_DragLogChild")});
        ASSERT_TRUE(child.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("[child] done"))) << err.toStdString();
        EXPECT_EQ(child.exitCode(), 0);
        if (logged) {
            const qsizetype start = err.indexOf(QStringLiteral("[drag] start row 4 actions "));
            const qsizetype end = err.indexOf(QStringLiteral("[drag] ended\n"));
            EXPECT_GE(start, 0) << err.toStdString();
            // indexOf gives -1 for missing text, so with start at 0 or more this proves both that
            // the end line is there and that it follows the start line.
            EXPECT_GT(end, start) << err.toStdString();
        } else {
            EXPECT_FALSE(err.contains(QStringLiteral("[drag]"))) << err.toStdString();
        }
    }
}
