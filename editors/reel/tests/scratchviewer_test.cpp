// The scratchpad browser offscreen: the rows of a folder tree in name order, the cells of a row,
// picking and accepting with the mouse and the scripted commands, the folder buttons, the wheel,
// link loops and the cap on rows; and the editor opening it and loading what was picked.
#include "base/files.h"
#include "base/testsupport/sweep.h"
#include "base/testsupport/tempdir.h"
#include "editors/reel/scratchviewer.h"
#include "editors/reel/tests/reelbandrig.h"
#include "forms/form.h"
#include "forms/imgview.h"
#include "machine/host/settingsstore.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace toolreel;

namespace {

// A scratchpad file holding the given slots, each a 2 x 2 picture of its colour.
void writePad(const std::string& path, const std::vector<std::pair<int, std::uint32_t>>& slots)
{
    // The array has one place per slot, 0 to 49, and a place left null is a slot with no picture.
    std::array<std::unique_ptr<devtool::Bmp32>, 50> pad;
    std::vector<std::uint8_t> beyond; // records of indices past the slots, appended as they are
    for (const auto& [slot, colour] : slots) {
        devtool::Bmp32 picture;
        picture.setSize(2, 2);
        picture.fill(colour);
        // Slots 0 to 49 go through scratchpadBytes. A higher index has no place in the array, so
        // its record is built by hand below.
        if (slot < 50) {
            pad[static_cast<std::size_t>(slot)] = std::make_unique<devtool::Bmp32>(picture);
            continue;
        }
        // The index goes out low byte first, as readScratchRecords reads it: slot 60 becomes 3C 00
        // 00 00.
        for (int b = 0; b < 4; ++b)
            beyond.push_back(static_cast<std::uint8_t>(slot >> (8 * b)));
        // A 2 x 2 picture encodes to 54 + 16 = 70 bytes, so each hand-made record takes 74 with
        // its index.
        const std::vector<std::uint8_t> bmp = encodeBmp(picture);
        beyond.insert(beyond.end(), bmp.begin(), bmp.end());
    }
    std::vector<std::uint8_t> bytes = scratchpadBytes(pad);
    bytes.insert(bytes.end(), beyond.begin(), beyond.end());
    // Creating the parent folder lets a test name a nested file such as "C/inner.scr" without
    // preparing "C" first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the caller scans the folder.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The viewer lists its files with the platform's separators, so expected paths pass through here
// before they are compared.
QString native(const std::string& path)
{
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

// Member order matters here: members are made from top to bottom and destroyed in reverse, so the
// viewer goes before its parent widget and the folder is deleted last.
struct ViewerRig {
    testsupport::TempDir dir;
    // The folder is set before the viewer is made, which shows it.
    bool folderSet = (scratchFolder() = QString::fromStdString(dir.file("")), true);
    QWidget parent;
    ScratchViewer viewer{&parent};
    // Gives null when the form's window is gone or is not a QDialog.
    QDialog* dialog() { return qobject_cast<QDialog*>(viewer.form->window.data()); }
};

} // namespace

// The first show scans the folder. Only files ending in .scr, in either case, that hold a record
// become rows: the text file, the folder named x.scr and the empty file must all be missing.
TEST(ScratchViewer, RowsComeInCaseInsensitiveNameOrderThroughSubfolders)
{
    ViewerRig rig;
    writePad(rig.dir.file("b.scr"), {{0, 0xFF0000FFu}});
    writePad(rig.dir.file("A.SCR"), {{0, 0xFF00FF00u}});
    writePad(rig.dir.file("C/inner.scr"), {{0, 0xFFFF0000u}});
    writePad(rig.dir.file("d.txt"), {{0, 0xFFFF0000u}});
    std::filesystem::create_directories(rig.dir.file("x.scr"));
    std::ofstream(rig.dir.file("empty.scr")).close();
    ASSERT_TRUE(rig.dialog());
    rig.dialog()->show();
    // An offscreen platform may never report the window as exposed, so rows already being there is
    // accepted as well.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.dialog()) || rig.viewer.rowCount > 0);
    EXPECT_FALSE(rig.viewer.needsScan);
    // Plain byte order would put "C/inner.scr" before "b.scr"; ignoring case gives A, b, C.
    EXPECT_EQ(rig.viewer.fileNames, QStringList({native(rig.dir.file("A.SCR")), native(rig.dir.file("b.scr")),
                                                 native(rig.dir.file("C/inner.scr"))}));
    // The 50 slots stand in pairs, which gives 25 columns of 80 pixels, 2000 in all. A row is two
    // cells of 56 and a label band of 16, so three rows make 3 x 128 = 384.
    EXPECT_EQ(rig.viewer.sheet.width, 2000);
    EXPECT_EQ(rig.viewer.sheet.height, 384);
    ASSERT_TRUE(rig.viewer.content);
    EXPECT_EQ(rig.viewer.content->image.size(), QSize(2000, 384));
    EXPECT_EQ(rig.viewer.view->imageSize, QSize(2000, 384));
    // y 148 is 20 pixels into the second row, so this is slot 0 of b.scr and confirms that
    // pictures follow the name order.
    EXPECT_EQ(rig.viewer.sheet.pixel(40, 128 + 20), 0xFF0000FFu);
    // The label band holds the path in black on white.
    bool dark = false;
    // The first row's label band covers y 112 to 127. One dark pixel is enough, which keeps the
    // check independent of the font.
    for (int x = 5; x < 200 && !dark; ++x)
        for (int y = 112; y < 128 && !dark; ++y)
            dark = (rig.viewer.sheet.pixel(x, y) & 0xFFFFFFu) < 0x404040u;
    EXPECT_TRUE(dark);
    // Far to the right of the text the band must still be white.
    EXPECT_EQ(rig.viewer.sheet.pixel(1990, 120), 0xFFFFFFFFu);
    EXPECT_EQ(rig.viewer.test(QStringLiteral("list")),
              QStringLiteral("strips 3 names ") + rig.viewer.fileNames.join(QLatin1Char(',')));
    // A later show keeps the rows: a new file appears after Refresh.
    writePad(rig.dir.file("aa.scr"), {{1, 0xFF123456u}});
    // needsScan is already false, so hiding and showing again must not pick up aa.scr.
    rig.dialog()->hide();
    rig.dialog()->show();
    EXPECT_EQ(rig.viewer.rowCount, 3);
    qobject_cast<QAbstractButton*>(rig.viewer.form->find(QStringLiteral("Refresh")))->click();
    EXPECT_EQ(rig.viewer.rowCount, 4);
}

// Even slots fill the upper cell of a column and odd slots the lower one, so slot n is in column n
// / 2.
TEST(ScratchViewer, ARowShowsSlotPairsAsColumnsAndAbsentSlotsBlack)
{
    ViewerRig rig;
    // Slot 60 would fall in column 30, at x 2400, outside the 2000 pixel sheet. Its record must
    // not keep the file from getting its row.
    writePad(rig.dir.file("one.scr"), {{1, 0xFF224466u}, {49, 0xFF998877u}, {60, 0xFF111111u}});
    // refresh() scans at once, so the dialog need not be shown.
    rig.viewer.refresh();
    ASSERT_EQ(rig.viewer.rowCount, 1);
    const devtool::Bmp32& s = rig.viewer.sheet;
    EXPECT_EQ(s.pixel(40, 56 + 28), 0xFF224466u);           // slot 1: first column, lower cell
    // An absent slot stays 0 in the sheet, alpha included; only the view's image makes it opaque
    // black, as checked at the end.
    EXPECT_EQ(s.pixel(40, 28), 0u);                         // slot 0 absent
    EXPECT_EQ(s.pixel(80 * 24 + 40, 56 + 28), 0xFF998877u); // slot 49: last column, lower cell
    // The upper cell of column 3 belongs to slot 6, which the file does not hold either.
    EXPECT_EQ(s.pixel(80 * 3 + 40, 28), 0u);
    // The view shows the sheet opaque.
    EXPECT_EQ(rig.viewer.content->image.pixel(40, 28), 0xFF000000u);
}

// A mouse position is turned into a row by its height: with rows of 128 pixels, y 248 is in row 1
// and y 20 in row 0.
TEST(ScratchViewer, PickingAndDoubleClicking)
{
    ViewerRig rig;
    writePad(rig.dir.file("a.scr"), {{0, 0xFF0000FFu}});
    writePad(rig.dir.file("b.scr"), {{0, 0xFF00FF00u}});
    rig.dialog()->resize(697, 483);
    rig.dialog()->show();
    ASSERT_EQ(rig.viewer.rowCount, 2);
    QWidget* content = rig.viewer.content;
    // A click in the second row's label band selects it.
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(30, 128 + 120));
    EXPECT_EQ(rig.viewer.selectedFile, native(rig.dir.file("b.scr")));
    // Below the last row: nothing selected, and a double click leaves the dialog open.
    rig.viewer.content->resize(2000, 600);
    // The two rows end at y 256. The content was made 600 high so that a click at y 300 still
    // lands on it, but on no row.
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(30, 300));
    EXPECT_TRUE(rig.viewer.selectedFile.isEmpty());
    QTest::mouseDClick(content, Qt::LeftButton, {}, QPoint(30, 300));
    EXPECT_TRUE(rig.dialog()->isVisible());
    // A row number past the end clears the selection instead of keeping the old one, so the reply
    // names no file.
    EXPECT_EQ(rig.viewer.test(QStringLiteral("pick:7")), QStringLiteral("chosen "));
    // The scripted double click follows the same rule as the mouse: with nothing selected the
    // dialog stays open.
    EXPECT_EQ(rig.viewer.test(QStringLiteral("dbl")), QStringLiteral("dbl"));
    EXPECT_TRUE(rig.dialog()->isVisible());
    EXPECT_EQ(rig.viewer.test(QStringLiteral("pick:0")),
              QStringLiteral("chosen ") + native(rig.dir.file("a.scr")));
    QTest::mouseDClick(content, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_FALSE(rig.dialog()->isVisible());
    // 1 is QDialog::Accepted, the result that tells a pick from a dialog closed in another way.
    EXPECT_EQ(rig.dialog()->result(), 1);
}

TEST(ScratchViewer, ResetAndBrowseChooseTheFolder)
{
    ViewerRig rig;
    testsupport::TempDir other;
    writePad(other.file("p.scr"), {{0, 0xFF0000FFu}});
    // With "GroupDir" empty, Reset has to fall back to the program's folder.
    ASSERT_TRUE(vorn::settingsSet("GroupDir", ""));
    // The marker value shows that Reset changes the folder in use but does not write
    // "ScratchPadDir".
    ASSERT_TRUE(vorn::settingsSet("ScratchPadDir", "/kept"));
    auto* path = qobject_cast<QLineEdit*>(rig.viewer.form->find(QStringLiteral("Path")));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->text(), QString::fromStdString(rig.dir.file("")));
    qobject_cast<QAbstractButton*>(rig.viewer.form->find(QStringLiteral("Reset")))->click();
    const QString program = withTrailingSeparator(QString::fromLocal8Bit(vorn::programDirectory().c_str()));
    EXPECT_EQ(scratchFolder(), program);
    EXPECT_EQ(path->text(), program);
    std::string setting;
    ASSERT_TRUE(vorn::settingsGet("ScratchPadDir", setting));
    EXPECT_EQ(setting, "/kept");

    // Reset with "GroupDir" naming a folder goes there.
    ASSERT_TRUE(vorn::settingsSet("GroupDir", other.file("")));
    rig.viewer.reset();
    EXPECT_EQ(scratchFolder(), QString::fromStdString(other.file("")));
    // The one row is p.scr, so reset() scans the new folder as well as switching to it.
    EXPECT_EQ(rig.viewer.rowCount, 1);

    // A cancelled Browse changes nothing; a chosen folder is shown, stored and scanned.
    QString askedAt;
    // The hook takes the place of the folder dialog, which would wait for a user. An empty string
    // stands for Cancel, and askedAt records the folder the dialog would have opened at.
    rig.viewer.chooseFolder = [&askedAt](const QString& start) {
        askedAt = start;
        return QString();
    };
    auto* browse = qobject_cast<QAbstractButton*>(rig.viewer.form->find(QStringLiteral("Browse")));
    ASSERT_TRUE(browse);
    browse->click();
    EXPECT_EQ(askedAt, QString::fromStdString(other.file("")));
    EXPECT_EQ(scratchFolder(), QString::fromStdString(other.file("")));
    // The choice is given as path(), while the folder is expected back in the form file("") gives.
    rig.viewer.chooseFolder = [&rig](const QString&) { return QString::fromStdString(rig.dir.path()); };
    browse->click();
    EXPECT_EQ(scratchFolder(), QString::fromStdString(rig.dir.file("")));
    EXPECT_EQ(path->text(), scratchFolder());
    ASSERT_TRUE(vorn::settingsGet("ScratchPadDir", setting));
    EXPECT_EQ(QString::fromStdString(setting), scratchFolder());
    // The rig's own folder holds no files, so the row of the folder shown before must be gone and
    // the sheet has no height.
    EXPECT_EQ(rig.viewer.rowCount, 0);
    EXPECT_EQ(rig.viewer.sheet.height, 0);
    // Both settings are emptied again so that the values set here do not carry over into another
    // test.
    vorn::settingsSet("GroupDir", "");
    vorn::settingsSet("ScratchPadDir", "");
}

TEST(ScratchViewer, OneWheelNotchScrollsThirtyPixels)
{
    ViewerRig rig;
    // Eight rows make a sheet 1024 pixels high, more than the dialog can show, so there is
    // something to scroll.
    for (int i = 0; i < 8; ++i)
        writePad(rig.dir.file("p" + std::to_string(i) + ".scr"), {{0, 0xFF0000FFu}});
    rig.dialog()->resize(697, 483);
    rig.dialog()->show();
    ASSERT_EQ(rig.viewer.rowCount, 8);
    // Starting away from the top leaves room for the upward step; at position 0 it would be cut
    // off.
    rig.viewer.view->scrollBy(0, 200);
    const float start = rig.viewer.view->vBar->position;
    ASSERT_GT(start, 100.0f);
    // An angle delta of 120 is one notch, and a positive one turns away from the user, which
    // scrolls up.
    QWheelEvent away(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(rig.viewer.content.data(), &away);
    EXPECT_FLOAT_EQ(rig.viewer.view->vBar->position, start - 30.0f);
    QWheelEvent towards(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    // Two notches the other way move 60 pixels, from start - 30 to start + 30. This event goes to
    // the dialog, so the wheel must work there as well as over the content.
    QApplication::sendEvent(rig.dialog(), &towards);
    EXPECT_FLOAT_EQ(rig.viewer.view->vBar->position, start + 30.0f);
}

TEST(ScratchViewer, LinkLoopsEndAndRowsStopAtTheCap)
{
    ViewerRig rig;
    writePad(rig.dir.file("sub/a.scr"), {{0, 0xFF0000FFu}});
    // This link leads back to the top folder, so following it blindly would give sub/loop/sub/loop
    // without end.
    std::filesystem::create_directory_symlink(rig.dir.path(), rig.dir.file("sub/loop"));
    // A second way to the same file. "again" sorts before "sub", yet the file must be listed once
    // and under its real folder.
    std::filesystem::create_directory_symlink(rig.dir.file("sub"), rig.dir.file("again"));
    rig.viewer.refresh();
    EXPECT_EQ(rig.viewer.fileNames, QStringList(native(rig.dir.file("sub/a.scr"))));

    // 600 files: 500 rows and one line saying what was left out. The sanitizers, ten times
    // slower, see the same with a tenth of the rows.
    const int cap = testsupport::kSweepStride == 1 ? ScratchViewer::kMaxRows : ScratchViewer::kMaxRows / 10;
    // A fifth more files than the cap: 600 for 500 rows, or 60 for 50.
    const int files = cap + cap / 5;
    rig.viewer.maxRows = cap;
    writePad(rig.dir.file("many/0000.scr"), {{0, 0xFF00FF00u}});
    // Copying the first file saves encoding the same pad hundreds of times.
    for (int i = 1; i < files; ++i) {
        char name[32];
        // The zero padding makes name order equal number order, which the check of the last row
        // relies on.
        std::snprintf(name, sizeof name, "many/%04d.scr", i);
        std::filesystem::copy_file(rig.dir.file("many/0000.scr"), rig.dir.file(name));
    }
    rig.viewer.refresh();
    EXPECT_EQ(rig.viewer.rowCount, cap);
    EXPECT_EQ(rig.viewer.leftOut, files - cap + 1); // sub/a.scr comes after "many"
    EXPECT_EQ(rig.viewer.fileNames.size(), cap);
    // The 16 extra pixels hold the line about the files left out: 500 rows give 64000 + 16.
    EXPECT_EQ(rig.viewer.sheet.height, cap * 128 + 16);
    char last[32];
    std::snprintf(last, sizeof last, "many/%04d.scr", cap - 1);
    EXPECT_EQ(rig.viewer.fileNames.last(), native(rig.dir.file(last)));
    bool dark = false;
    for (int x = 5; x < 200 && !dark; ++x)
        for (int y = cap * 128; y < cap * 128 + 16 && !dark; ++y)
            dark = (rig.viewer.sheet.pixel(x, y) & 0xFFFFFFu) < 0x404040u;
    EXPECT_TRUE(dark);
}

// The whole path from the editor: its popup command opens the dialog, a pick is accepted, and the
// file's slots arrive in the editor.
TEST(ScratchViewer, TheEditorOpensItAndLoadsThePickedFile)
{
    testsupport::TempDir dir;
    writePad(dir.file("a.scr"), {{0, 0xFF0000FFu}});
    writePad(dir.file("b.scr"), {{4, 0xFF00FF00u}, {5, 0xFF00FF00u}});
    scratchFolder() = QString::fromStdString(dir.file(""));
    QWidget parent;
    // The host hands out a pointer to this layout, so it is declared before the editor and
    // outlives it.
    tamb::Layout layout;
    ReelEditor::Host host;
    host.layout = [&layout] { return &layout; };
    ReelEditor editor(&parent, std::move(host));
    editor.show();
    // The reply carries more after " || "; only the viewer's own part is compared.
    const QString listed = editor.test(QStringLiteral("viewer:list")).section(QStringLiteral(" || "), 0, 0);
    EXPECT_EQ(listed, QStringLiteral("strips 0 names ")); // made, not yet shown
    // While the dialog runs, pick the second file and double-click it.
    QString picked, dbl;
    // The popup command below returns only when the dialog ends, so the pick is queued first and
    // runs inside the dialog's event loop. The captured locals are still alive then.
    QTimer::singleShot(0, [&] {
        picked = editor.test(QStringLiteral("viewer:pick:1")).section(QStringLiteral(" || "), 0, 0);
        dbl = editor.test(QStringLiteral("viewer:dbl")).section(QStringLiteral(" || "), 0, 0);
    });
    editor.test(QStringLiteral("scratchpopup:Browser"));
    EXPECT_EQ(picked, QStringLiteral("chosen ") + native(dir.file("b.scr")));
    EXPECT_EQ(dbl, QStringLiteral("dbl"));
    EXPECT_TRUE(editor.test(QStringLiteral("dump")).contains(QStringLiteral("scratchSlots=2")));
    // Slot 5 being filled shows that the stored index is kept and pictures are not packed from
    // slot 0.
    EXPECT_TRUE(editor.impl().scratchSlots[5]);
    // Closed another way: nothing loaded.
    editor.test(QStringLiteral("scratchpopup:Clear3"));
    // The slots were cleared just before, so a count of 0 after this close proves that nothing was
    // loaded.
    QTimer::singleShot(0, [&] { scratchViewer(&parent)->form->window->close(); });
    editor.test(QStringLiteral("scratchpopup:Browser"));
    EXPECT_TRUE(editor.test(QStringLiteral("dump")).contains(QStringLiteral("scratchSlots=0")));
}
