// The lamp creator on a real main window over a layout file of our own: the sheets it builds from
// the Background and the lamp pictures, Update writing lamp pictures into the records, the
// graphic editor's Apply onto a sheet, and the creator's lifetime around both.
#include "ui/tests/layoutfixture.h"

#include "editors/graphic/grapheditorimpl.h"
#include "editors/lamp/lampcreator.h"
#include "editors/lamp/lampwizardimpl.h"
#include "forms/form.h"
#include "forms/panels.h"
#include "machine/desktop/tooldialogs.h"
#include "render/recimages.h"
#include "ui/designer/zidproperties.h"
#include "ui/tools/smallwindows.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>

using layouttest::LayoutWindow;

namespace {

// Alpha is FF because the sheets are compared as whole 32-bit values, although the glass picture
// itself is stored without alpha.
constexpr std::uint32_t kGlass = 0xFF203040u;

QImage lampPicture(int w, int h, QRgb colour)
{
    QImage p(w, h, QImage::Format_ARGB32);
    p.fill(colour);
    return p;
}

// A graphic lamp whose off and on pictures fill its box.
tamb::LayoutRecord graphicLamp(int n, int x, int y, int w, int h, QRgb off, QRgb on, int group = 0)
{
    // An ordinary lamp record is decoded, changed and encoded again, so tags not touched here stay
    // as rigtest::lampRecord made them.
    tamb::RecTags t;
    EXPECT_TRUE(rigtest::lampRecord(n, x, y, w, h).decode(t));
    // The same tag is read back as 1 from the lamp the wizard makes further down.
    tamb::setTagByte(t.typeTags, 7, 1);
    tamb::setImage(t, 1, lampPicture(w, h, off), true);
    tamb::setImage(t, 2, lampPicture(w, h, on), true);
    // The group tag is written only for a lamp on another screen; a main screen lamp goes without
    // it and is expected to read as group 0.
    if (group)
        tamb::setTagInt(t.base, 61, group);
    return layouttest::recordOf(t);
}

// A window on a 60 x 40 layout whose Background is a picture, with two graphic lamps on the main
// screen and one on a second screen.
struct CreatorWindow {
    // Declared before lw so that the window is destroyed first and the directory holding its
    // layout file afterwards.
    testsupport::TempDir dir;
    std::unique_ptr<LayoutWindow> lw;
    CreatorWindow()
    {
        tamb::Layout l;
        l.makeBlank(60, 40, 0x101010);
        tamb::RecTags bg;
        EXPECT_TRUE(l.records[0].decode(bg));
        QImage glass(60, 40, QImage::Format_RGB32);
        glass.fill(kGlass);
        // One odd pixel in the corner shows that the picture itself is used and not just its
        // colour, and that its rows are the right way up: flipped, it would land in row 39.
        glass.setPixel(0, 0, 0xFFFF0000u);
        tamb::setTag(bg.typeTags, 3, imageToBmpBytes(glass));
        l.records[0] = layouttest::recordOf(bg);
        l.records.push_back(graphicLamp(1, 5, 6, 4, 3, 0xFF101010u, 0xFFF0E0D0u));
        l.records.push_back(graphicLamp(2, 30, 10, 5, 5, 0xFF202020u, 0xFF00FF80u));
        tamb::ScreenHeader screen;
        screen.number = 2;
        screen.width = 60;
        screen.height = 40;
        l.records.push_back(tamb::LayoutRecord::fromScreenHeader(screen));
        // Group 2 ties this lamp to the screen header numbered 2 just above. It overlaps neither
        // main screen lamp, so if it were pasted by mistake it would show at (1, 1).
        l.records.push_back(graphicLamp(3, 1, 1, 3, 3, 0xFF000001u, 0xFF000002u, 2));
        const std::string path = dir.file("layout.kpw");
        // The layout goes through a real file, so the records under test are those the window has
        // read back.
        EXPECT_TRUE(layouttest::writeKpw(path, l));
        lw = std::make_unique<LayoutWindow>(path);
        cab().setEditMode(true);
        // Cleared last, after loading and the switch to edit mode, so that a flag found set later
        // comes from what the test did.
        w().layoutEdited = false;
    }
    MainWindow& w() { return lw->w(); }
    Cabinet& cab() { return lw->cab(); }
    // Goes through the menu action, so a second call stands for the user choosing the item again.
    // The reference is good only until the creator is deleted, which happens in the event loop
    // after its window closes.
    LampCreator& open()
    {
        auto* action = qobject_cast<QAction*>(w().mainForm->find(QStringLiteral("LampCreator1")));
        EXPECT_NE(action, nullptr);
        if (action)
            action->trigger();
        EXPECT_TRUE(w().lampCreator);
        return *w().lampCreator;
    }
    // The menu's items act on the view stored in this property, so it has to be set before
    // trigger(). It stays set: one call serves several triggers on the same view.
    void popupOn(LampCreator& lc, const char* view)
    {
        QMenu* m = lc.form->findMenu(QStringLiteral("PopupMenu1"));
        m->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(
                                             qobject_cast<QWidget*>(lc.form->find(QLatin1String(view)))));
    }
    void trigger(LampCreator& lc, const char* item)
    {
        qobject_cast<QAction*>(lc.form->find(QLatin1String(item)))->trigger();
    }
    // The record of lamp n on the main screen, decoded.
    bool lampTags(int n, tamb::RecTags& t)
    {
        // t is overwritten by each lamp tried, so it means something only after a true return. The
        // default -1 keeps a lamp without a number tag from matching a number asked for.
        for (const auto& r : cab().layout.records)
            if (r.type == 4 && r.group() == 0 && r.decode(t) && tamb::tagInt(t.base, 5, -1) == n)
                return true;
        return false;
    }
};

// The loops repeat the boxes given in CreatorWindow and have to change with them: lamp 1 at (5,
// 6), 4 x 3, covers x 5 to 8 and y 6 to 8; lamp 2 at (30, 10), 5 x 5, covers x 30 to 34 and y 10
// to 14.
devtool::Bmp32 expectedSheet(std::uint32_t lamp1, std::uint32_t lamp2)
{
    devtool::Bmp32 s;
    s.setSize(60, 40);
    s.fill(kGlass);
    s.pixel(0, 0) = 0xFFFF0000u;
    for (int y = 6; y < 9; ++y)
        for (int x = 5; x < 9; ++x)
            s.pixel(x, y) = lamp1;
    for (int y = 10; y < 15; ++y)
        for (int x = 30; x < 35; ++x)
            s.pixel(x, y) = lamp2;
    return s;
}

} // namespace

TEST(LampCreatorHost, TheSheetsAreTheBackgroundWithTheLampPicturesPasted)
{
    CreatorWindow cw;
    LampCreator& lc = cw.open();
    ASSERT_NE(lc.widget(), nullptr);
    EXPECT_TRUE(lc.widget()->isVisible());
    EXPECT_EQ(lc.widget()->parentWidget(), &cw.w());
    const QPoint middle = cw.w().frameGeometry().center(), at = lc.widget()->frameGeometry().center();
    EXPECT_LE((middle - at).manhattanLength(), 8) << "centred on the main window (within a frame)";
    // Whole sheets are compared, so this also proves that nothing was pasted outside the two
    // boxes, such as the second screen's lamp.
    EXPECT_EQ(lc.offSheet, expectedSheet(0xFF101010u, 0xFF202020u));
    EXPECT_EQ(lc.onSheet, expectedSheet(0xFFF0E0D0u, 0xFF00FF80u));
    // The second screen's lamp is not among the components, the screen header never is.
    EXPECT_EQ(lc.host.componentCount(), 3);
    // Index 0 is the Background and 1 and 2 are the lamps, which makes 3 the first index past the
    // end.
    EXPECT_EQ(lc.host.component(0).type, 1);
    EXPECT_EQ(lc.host.component(3).type, 0) << "out of range: all zero";
    const LampCreator::Comp lamp = lc.host.component(1);
    // Right and bottom are exclusive: 5 + 4 = 9 and 6 + 3 = 9.
    EXPECT_EQ(lamp.bounds, devtool::Rect(5, 6, 9, 9));
    EXPECT_TRUE(lamp.imageLamp);
    EXPECT_FALSE(lamp.transparent);
    EXPECT_FALSE(lc.host.hasLampImage(0, 1)) << "a Background has no lamp slots";
    // A plain lamp's mask is its whole box.
    EXPECT_EQ(lc.maskSheet.pixel(5, 6), 0xFFFFFFFFu);
    EXPECT_EQ(lc.maskSheet.pixel(4, 6), 0xFF000000u);
    // The properties window's image tools see this creator while it lives.
    EXPECT_EQ(cw.w().propertiesWindow().lampCreatorHook(), &lc);
    // A second use shows the same creator.
    EXPECT_EQ(&cw.open(), &lc);
    EXPECT_FALSE(cw.w().layoutEdited) << "opening edits nothing";
}

TEST(LampCreatorHost, UpdateWritesLampPicturesTheRecordsHold)
{
    CreatorWindow cw;
    LampCreator& lc = cw.open();
    const std::vector<int> selection = {1};
    cw.cab().setSelection(selection);
    // Sheet pixel (6, 7) less the lamp's corner (5, 6) is pixel (1, 1) of its picture, the one
    // checked below.
    lc.onSheet.pixel(6, 7) = 0xFF0000FFu;
    // The pixel was written straight into the sheet, past the creator's own tools, and click()
    // does nothing on a disabled button, so it is enabled by hand.
    qobject_cast<QPushButton*>(lc.form->find(QStringLiteral("UpdateOns")))->setEnabled(true);
    qobject_cast<QPushButton*>(lc.form->find(QStringLiteral("UpdateOns")))->click();
    tamb::RecTags t;
    ASSERT_TRUE(cw.lampTags(1, t));
    const QImage on = tamb::image(t, 2);
    ASSERT_EQ(on.size(), QSize(4, 3));
    EXPECT_EQ(on.pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(on.pixel(0, 0), 0xFFF0E0D0u);
    EXPECT_EQ(tamb::image(t, 1).pixel(1, 1), 0xFF101010u) << "the off picture is left";
    // Lamp 2 was neither selected nor edited; after the update its picture must still hold its old
    // colour.
    ASSERT_TRUE(cw.lampTags(2, t));
    EXPECT_EQ(tamb::image(t, 2).pixel(0, 0), 0xFF00FF80u);
    EXPECT_TRUE(cw.w().layoutEdited);
    EXPECT_EQ(cw.cab().selection, selection) << "the rebuild keeps the selection";
    // The layout as drawn takes the new picture: the sheets built again show it.
    lc.buildSheets();
    EXPECT_EQ(lc.onSheet.pixel(6, 7), 0xFF0000FFu);
}

TEST(LampCreatorHost, SetAsBackgroundStoresThePictureAndResizesTheLayout)
{
    CreatorWindow cw;
    LampCreator& lc = cw.open();
    // The pixel lies outside both lamps, so it can only reach the background with the sheet as a
    // whole. The sheet is as wide as the layout, hence the width stays 60.
    lc.on2Sheet.pixel(10, 10) = 0xFF00FF00u;
    cw.popupOn(lc, "On2Image");
    cw.trigger(lc, "SetasBackground");
    EXPECT_EQ(cw.cab().layout.width, 60);
    EXPECT_EQ(lc.host.background().pixel(10, 10), 0xFF00FF00u);
    lc.host.setLayoutSize(640, 480);
    EXPECT_EQ(cw.cab().layout.width, 640);
    EXPECT_EQ(cw.cab().layout.height, 480);
    // Clearing the lamp's flag on a record without one leaves it without the tag.
    lc.host.componentCount();
    lc.host.setLampTransparent(1, false);
    tamb::RecTags t;
    ASSERT_TRUE(cw.lampTags(1, t));
    // Looks for the tag itself, since tagInt with a default of 0 could not tell a missing tag from
    // one holding 0.
    EXPECT_EQ(tamb::findTag(t.typeTags, 9), nullptr);
    lc.host.setLampTransparent(1, true);
    ASSERT_TRUE(cw.lampTags(1, t));
    EXPECT_EQ(tamb::tagInt(t.typeTags, 9, 0), 1);
    EXPECT_TRUE(lc.host.component(1).transparent);
}

TEST(LampCreatorHost, TheGraphicEditorAppliesOntoTheSheet)
{
    CreatorWindow cw;
    LampCreator& lc = cw.open();
    cw.popupOn(lc, "OnImage");
    cw.trigger(lc, "GraphicEditor");
    ASSERT_FALSE(cw.w().graphicEditors.empty());
    GraphicEditor::Impl& d = cw.w().graphicEditors.back()->impl();
    // The fill changes the editor's current image directly. commit() then has to come before
    // Apply, which carries the result to the sheet the editor was opened from.
    d.editableOf(d.current)->fill(0xFF00FF00u);
    d.commit();
    qobject_cast<QPushButton*>(d.form->find(QStringLiteral("Apply")))->click();
    EXPECT_EQ(lc.onSheet.pixel(20, 20), 0xFF00FF00u);
    // The view may show the sheet at another size, so its middle is compared instead of a sheet
    // coordinate.
    const QImage shown = qobject_cast<QLabel*>(lc.form->find(QStringLiteral("OnImage")))->pixmap().toImage();
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), 0xFF00FF00u) << "the view shows the edit";
    EXPECT_FALSE(cw.w().layoutEdited) << "a sheet edit is not yet a layout edit";
}

TEST(LampCreatorHost, ClosingTheCreatorFirstLeavesApplyNothingToWrite)
{
    CreatorWindow cw;
    LampCreator& lc = cw.open();
    cw.popupOn(lc, "OnImage");
    cw.trigger(lc, "GraphicEditor");
    ASSERT_FALSE(cw.w().graphicEditors.empty());
    // The window's list owns the editor, not the creator, so this pointer outlives the creator
    // closed next.
    GraphicEditor* editor = cw.w().graphicEditors.back().get();
    lc.widget()->close();
    // The deletion waits for the event loop. From here on lc refers to a destroyed object and must
    // not be used.
    QApplication::processEvents();
    EXPECT_FALSE(cw.w().lampCreator) << "deleted after its close";
    EXPECT_EQ(cw.w().propertiesWindow().lampCreatorHook(), nullptr);
    // A copy rather than a reference, so that a write by Apply would show up as a difference.
    const std::vector<tamb::LayoutRecord> before = cw.cab().layout.records;
    GraphicEditor::Impl& d = editor->impl();
    d.editableOf(d.current)->fill(0xFF00FF00u);
    d.commit();
    qobject_cast<QPushButton*>(d.form->find(QStringLiteral("Apply")))->click();
    ASSERT_EQ(cw.cab().layout.records.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(cw.cab().layout.records[i].props, before[i].props) << "record " << i;
    EXPECT_FALSE(cw.w().layoutEdited);
    // A later use makes a new creator.
    LampCreator& again = cw.open();
    EXPECT_EQ(again.onSheet, expectedSheet(0xFFF0E0D0u, 0xFF00FF80u));
}

TEST(LampCreatorHost, PicturesComeFromFilesAndMismatchesGoToTheWindowsBoxes)
{
    CreatorWindow cw;
    LampCreator& lc = cw.open();
    QImage lit(60, 40, QImage::Format_RGB32);
    lit.fill(0xFF405060u);
    const QString litPath = QString::fromStdString(cw.dir.file("lit.png"));
    ASSERT_TRUE(lit.save(litPath));
    const QString smallPath = QString::fromStdString(cw.dir.file("small.bmp"));
    ASSERT_TRUE(QImage(30, 30, QImage::Format_RGB32).save(smallPath));
    QString answer;
    // Stands in for the file dialog. The lambda holds answer by reference, so assigning to it
    // before a trigger picks the file for that load.
    tooldialogs::dialogs().file = [&answer](QWidget*, const QString&, const QString&, const QString&, bool) {
        return answer;
    };
    cw.popupOn(lc, "OnImage");
    answer = litPath;
    cw.trigger(lc, "LoadImage1");
    EXPECT_EQ(lc.onSheet.pixel(7, 7), 0xFF405060u);
    EXPECT_EQ(lc.onSheet.width, 60);
    EXPECT_TRUE(cw.lw->asked.boxes.empty());
    answer = smallPath;
    cw.trigger(lc, "LoadImage1");
    // The replacement is shared by the whole program and refers to a local variable, so it is
    // taken out before the test can end at the ASSERT below.
    tooldialogs::dialogs() = {};
    ASSERT_EQ(cw.lw->asked.boxes.size(), 1u);
    EXPECT_EQ(cw.lw->asked.boxes[0].icon, int(QMessageBox::Critical));
    EXPECT_EQ(cw.lw->asked.boxes[0].title, QStringLiteral("Error"));
    EXPECT_EQ(cw.lw->asked.boxes[0].text, QStringLiteral("All Images must be the same size!"));
    // The refused 30 x 30 picture must leave the sheet as the first load made it.
    EXPECT_EQ(lc.onSheet.pixel(7, 7), 0xFF405060u);
    // The preview window shows the sheet.
    cw.trigger(lc, "Preview1");
    ASSERT_TRUE(cw.w().previewForm);
    EXPECT_EQ(cw.w().previewForm->picture.size(), QSize(60, 40));
    EXPECT_EQ(cw.w().previewForm->picture.pixel(7, 7), 0xFF405060u);
}

TEST(LampCreatorHost, ReopenedBeforeTheDeletionTheNewCreatorStays)
{
    CreatorWindow cw;
    LampCreator& first = cw.open();
    first.widget()->close();
    // The menu used again before the event loop deleted the closed creator.
    LampCreator& second = cw.open();
    // No events have run since the close, so the first creator's deletion is still due; the second
    // must be alive before it and, as checked below, be the one held after it.
    EXPECT_TRUE(*second.alive);
    QApplication::processEvents();
    ASSERT_TRUE(cw.w().lampCreator);
    EXPECT_EQ(cw.w().lampCreator.get(), &second);
    EXPECT_TRUE(second.widget()->isVisible());
    EXPECT_EQ(second.onSheet, expectedSheet(0xFFF0E0D0u, 0xFF00FF80u));
}

TEST(LampCreatorHost, UpdatingTheOffSheetWritesTheBackgroundAndAPicturesOwnPicture)
{
    CreatorWindow cw;
    // A Bitmap over the whole layout whose own picture is opaque only at its left half.
    tamb::RecTags b = tamb::RecTags::make(10, 0, 0, 60, 40, 0);
    QImage half(60, 40, QImage::Format_ARGB32);
    // Alpha is 0 everywhere at first; the loop then makes x 0 to 29 opaque black and leaves x 30
    // to 59 transparent.
    half.fill(0x00000000u);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            half.setPixel(x, y, 0xFF000000u);
    tamb::setTag(b.base, 54, imageToBmp32Bytes(half));
    cw.cab().layout.records.push_back(layouttest::recordOf(b));
    // The record was added behind the cabinet's back, so the cabinet is refreshed before the
    // creator builds its sheets from it.
    cw.cab().refreshAfterRecordEdit(true);
    LampCreator& lc = cw.open();
    // One changed pixel on each side of the border at x = 30: the first has to reach the Bitmap's
    // picture, the second must not show there.
    lc.offSheet.pixel(10, 20) = 0xFF00FF00u;
    lc.offSheet.pixel(50, 20) = 0xFF00FF00u;
    auto* update = qobject_cast<QPushButton*>(lc.form->find(QStringLiteral("UpdateOffs")));
    update->setEnabled(true);
    update->click();
    EXPECT_EQ(lc.host.background().pixel(10, 20), 0xFF00FF00u);
    tamb::RecTags t;
    ASSERT_TRUE(cw.cab().layout.records.back().decode(t));
    const QImage picture = imageFromBmpBytes(tamb::RecTags::bytes(t.base, 54));
    ASSERT_EQ(picture.size(), QSize(60, 40));
    EXPECT_EQ(picture.pixel(10, 20), 0xFF00FF00u);
    // This pixel was black in the picture and was not edited. It turns red because an opaque pixel
    // takes whatever the sheet has at its place.
    EXPECT_EQ(picture.pixel(0, 0), 0xFFFF0000u) << "the glass's own pixel";
    EXPECT_EQ(qAlpha(picture.pixel(50, 20)), 0) << "transparent pixels stay transparent";
    EXPECT_TRUE(cw.w().layoutEdited);
}

namespace {

QString wizardPanel(LampWizard& wz, int k)
{
    // A missing bar or panel gives an empty string, so the caller's comparison fails instead of
    // the access running past the list.
    auto* bar = qobject_cast<dfm::VclStatusBar*>(wz.impl().form->find(QStringLiteral("StatusBar1")));
    return bar && k < bar->panelTexts.size() ? bar->panelTexts[k] : QString();
}

} // namespace

TEST(LampCreatorHost, TheWizardCutsLampsIntoTheLayoutAndClosingEnablesItsButtonAgain)
{
    CreatorWindow cw;
    LampCreator& lc = cw.open();
    // A lamp area of our own on the creator's mask, beside the two the sheets gave.
    for (int y = 20; y < 28; ++y)
        for (int x = 40; x < 48; ++x)
            lc.maskSheet.pixel(x, y) = 0xFFFFFFFFu;
    auto* button = qobject_cast<QPushButton*>(lc.form->find(QStringLiteral("LampWizard")));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    // The click opens the wizard and the button goes disabled with it; it stays so until the
    // wizard has been deleted.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(cw.w().lampWizard);
    LampWizard& wz = *cw.w().lampWizard;
    ASSERT_NE(wz.widget(), nullptr);
    EXPECT_TRUE(wz.widget()->isVisible());
    EXPECT_EQ(wz.widget()->parentWidget(), lc.widget());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(wizardPanel(wz, 5), QStringLiteral("Loaded : 2"));

    const std::size_t before = cw.cab().layout.records.size();
    QTest::mouseClick(qobject_cast<QWidget*>(wz.impl().form->find(QStringLiteral("AutoCreate"))),
                      Qt::LeftButton);
    // Exactly one new record: the mask has three areas, but two belong to lamps already loaded,
    // which must not be made twice.
    ASSERT_EQ(cw.cab().layout.records.size(), before + 1);
    tamb::RecTags t;
    ASSERT_TRUE(cw.cab().layout.records.back().decode(t));
    EXPECT_EQ(t.type, 4);
    // Tags 1 and 2 hold the left and top edge, here the corner (40, 20) of the area painted above.
    EXPECT_EQ(tamb::tagInt(t.base, 1, 0), 40);
    EXPECT_EQ(tamb::tagInt(t.base, 2, 0), 20);
    EXPECT_EQ(tamb::tagInt(t.typeTags, 7, 0), 1);
    EXPECT_FALSE(tamb::image(t, 2).isNull());
    EXPECT_NE(cw.cab().layout.records.back().id, 0u);
    EXPECT_TRUE(cw.w().layoutEdited);

    // A new mask from the sheets reloads the wizard: the lamp it made counts as loaded now.
    lc.maskFromSheets(2);
    // Two lamps from the file plus the one just made give 3, and the count of created lamps starts
    // again at 0.
    EXPECT_EQ(wizardPanel(wz, 5), QStringLiteral("Loaded : 3"));
    EXPECT_EQ(wizardPanel(wz, 4), QStringLiteral("Created : 0"));

    wz.widget()->close();
    EXPECT_TRUE(cw.w().lampWizard); // not inside its own close
    QApplication::processEvents();
    EXPECT_FALSE(cw.w().lampWizard);
    EXPECT_TRUE(button->isEnabled());
}

TEST(LampCreatorHost, TheWizardGoesWithTheMainWindow)
{
    {
        // The inner scope ends the main window's life before the rest of the test runs.
        CreatorWindow cw;
        LampCreator& lc = cw.open();
        ASSERT_TRUE(lc.host.openLampWizard(&lc.maskSheet, &lc.offSheet, &lc.onSheet, &lc.on2Sheet));
        // The first wizard's window is marked: a new wizard may well be made at the freed address.
        ASSERT_TRUE(cw.w().lampWizard && cw.w().lampWizard->widget());
        cw.w().lampWizard->widget()->setProperty("zendryFirstWizard", true);
        // Opening again replaces the wizard held.
        ASSERT_TRUE(lc.host.openLampWizard(&lc.maskSheet, &lc.offSheet, &lc.onSheet, &lc.on2Sheet));
        ASSERT_TRUE(cw.w().lampWizard && cw.w().lampWizard->widget());
        EXPECT_FALSE(cw.w().lampWizard->widget()->property("zendryFirstWizard").toBool());
        // Closing the one held lets it go on the next turn.
        cw.w().lampWizard->widget()->close();
        QApplication::processEvents();
        EXPECT_FALSE(cw.w().lampWizard);
        // Opened once more so that a wizard is still held when the scope ends; otherwise the
        // window would be destroyed with none.
        ASSERT_TRUE(lc.host.openLampWizard(&lc.maskSheet, &lc.offSheet, &lc.onSheet, &lc.on2Sheet));
    }
    // With the main window gone no filter of the wizard's is left on the application.
    QWidget other;
    struct Spy : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            keys += e->type() == QEvent::KeyPress;
            // Returning false lets the event go on to its receiver; the spy only counts.
            return false;
        }
    } spy;
    other.installEventFilter(&spy);
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    // Filters on the application run before those on the receiver, so one left behind would be
    // called first here. A count of 1 shows that the key press came through to the widget.
    QCoreApplication::sendEvent(&other, &e);
    EXPECT_EQ(spy.keys, 1);
}
