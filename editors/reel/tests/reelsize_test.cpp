// The band size tool driven through its own dialog offscreen: the sizes it shows, what Shrink makes
// of the band, the filter choice, closing without Shrink, and the sizes it refuses to make.
#include "editors/reel/tests/reelbandrig.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace reelrig;

namespace {

// What the dialog showed when it opened, and whether Shrink could be pressed.
struct SizeDialogSeen {
    QString currentDimension, currentSize, shrunkDimension, shrunkSize, caption;
    bool shrinkEnabled = false;
    bool opened = false;
};

// Opens the size tool on reel 0; `drive` acts on the open dialog, which is closed afterwards when
// it is still open.
SizeDialogSeen runSizeTool(BandRig& rig, const std::function<void(QDialog&)>& drive)
{
    SizeDialogSeen seen;
    // The timer is queued first because the command further down opens a modal dialog and returns
    // only once that is closed. The timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.opened = true;
        seen.caption = dialog->windowTitle();
        // A label that is not found reads as "(none)", so it fails the comparison in the test and
        // does not crash here.
        auto text = [dialog](const char* name) {
            auto* l = dialog->findChild<QLabel*>(QLatin1String(name));
            return l ? l->text() : QStringLiteral("(none)");
        };
        // The texts are taken before `drive` runs, since `drive` may change the dialog or close
        // it.
        seen.currentDimension = text("CurrentDimension");
        seen.currentSize = text("CurrentSize");
        seen.shrunkDimension = text("ShrunkDimension");
        seen.shrunkSize = text("ShrunkSize");
        auto* shrink = dialog->findChild<QPushButton*>(QStringLiteral("Shrink"));
        seen.shrinkEnabled = shrink && shrink->isEnabled();
        drive(*dialog);
        // The dialog is still open when Shrink was disabled and the click did nothing. Without
        // reject the modal loop would go on and the command would not return.
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:ResizeBand1")), QStringLiteral("ResizeBand1 done"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    return seen;
}

void pressShrink(QDialog& dialog)
{
    auto* shrink = dialog.findChild<QPushButton*>(QStringLiteral("Shrink"));
    ASSERT_NE(shrink, nullptr);
    QTest::mouseClick(shrink, Qt::LeftButton);
}

} // namespace

// The component width of 80 sets the scale: 960 * 80 / 100 gives 768 rows, and 768 / 16 gives
// symbols 48 rows high. The sizes count four bytes a pixel, so 100 * 960 * 4 = 384000 bytes show
// as 375.0 KB.
TEST(ReelBandSize, ShrinksToTheComponentWidthKeepingTheAspect)
{
    const Img32 source = rowPicture(100, 960);
    BandRig rig({reelRecord(0, 16, &source, 80)});
    rig.reel(0).band.stretchFilter = 5;
    const SizeDialogSeen seen = runSizeTool(rig, pressShrink);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.caption, QStringLiteral("Shrink Band"));
    EXPECT_EQ(seen.currentDimension, QStringLiteral("100 x 960"));
    EXPECT_EQ(seen.currentSize, QStringLiteral("375.0 KB"));
    EXPECT_EQ(seen.shrunkDimension, QStringLiteral("80 x 768"));
    EXPECT_EQ(seen.shrunkSize, QStringLiteral("240.0 KB"));
    EXPECT_TRUE(seen.shrinkEnabled);
    const toolreel::ReelEntry& e = rig.reel(0);
    EXPECT_EQ(e.band.width, 80);
    EXPECT_EQ(e.band.height, 768);
    EXPECT_EQ(e.symbolWidth, 80);
    EXPECT_EQ(e.symbolHeight, 48);
    // The filter of 5 set before the run does not outlive the shrink; the band comes back with 0.
    EXPECT_EQ(e.band.stretchFilter, 0);
    EXPECT_TRUE(rig.applyOn());
    // Stretched, not cut: the last row comes from the last rows of the old band.
    EXPECT_GE(rowOf(e.band.pixel(40, 767)), 950);
}

TEST(ReelBandSize, ABandOfTheComponentsWidthKeepsItsPixelsWithTheNearestFilter)
{
    const Img32 source = rowPicture(80, 896);
    BandRig rig({reelRecord(0, 16, &source, 80)});
    rig.reel(0).band.stretchFilter = 3;
    const SizeDialogSeen seen = runSizeTool(rig, [](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentIndex(), 2);
        EXPECT_EQ(combo->count(), 7);
        EXPECT_EQ(combo->itemText(6), QStringLiteral("Mitchell"));
        combo->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        Q_EMIT combo->activated(0);
        pressShrink(dialog);
    });
    EXPECT_EQ(seen.shrunkDimension, QStringLiteral("80 x 896"));
    EXPECT_EQ(static_cast<const Img32&>(rig.reel(0).band), source);
    EXPECT_EQ(rig.reel(0).symbolHeight, 56);
    EXPECT_EQ(rig.reel(0).band.stretchFilter, 0);
    // The pixels equal the old ones, yet Shrink still counts as an edit and turns Apply on.
    EXPECT_TRUE(rig.applyOn());
}

TEST(ReelBandSize, SizesThatGiveNoBandAreShownAsNothingAndNotMade)
{
    const Img32 source = rowPicture(80, 896);
    tamb::LayoutRecord noWidth = reelRecord(0, 16, &source, 80);
    {
        tamb::RecTags tags;
        ASSERT_TRUE(noWidth.decode(tags));
        // With tag 4 gone from the base tags the record gives no component width to shrink to.
        tamb::removeTag(tags.base, 4);
        noWidth = tamb::encodeRecord(tags).value();
    }
    struct Case {
        const char* name;
        tamb::LayoutRecord record;
        int bandWidth; // -1 keeps the loaded band
        const char* current;
        const char* shrunk;
        const char* shrunkSize;
    };
    // Each case spoils one input of the size. The last would need 896 * 1000000 / 80 = 11200000
    // rows of a million pixels, so it is shown as 0 x 0 like the others.
    const Case cases[] = {
        {"no component width", noWidth, -1, "80 x 896", "0 x 0", "0.000000"},
        {"a band without width", reelRecord(0, 16, &source, 80), 0, "0 x 896", "0 x 0", "0.000000"},
        {"a picture too big to hold", reelRecord(0, 16, &source, 1000000), -1, "80 x 896", "0 x 0",
         "0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BandRig rig({c.record});
        if (c.bandWidth >= 0)
            rig.reel(0).band.setSize(c.bandWidth, 896);
        // Copied after setSize, so the case without width is compared with the band the tool was
        // given, not the loaded one.
        const Img32 before = rig.reel(0).band;
        const SizeDialogSeen seen = runSizeTool(rig, pressShrink);
        EXPECT_EQ(seen.currentDimension, QLatin1String(c.current));
        EXPECT_EQ(seen.shrunkDimension, QLatin1String(c.shrunk));
        EXPECT_EQ(seen.shrunkSize, QLatin1String(c.shrunkSize));
        EXPECT_FALSE(seen.shrinkEnabled);
        EXPECT_EQ(static_cast<const Img32&>(rig.reel(0).band), before);
        EXPECT_FALSE(rig.applyOn());
    }
}

TEST(ReelBandSize, ClosingWithoutShrinkLeavesApplyAsItWas)
{
    const Img32 source = rowPicture(100, 960);
    // Both starting states are needed: closing must neither turn Apply on nor turn it off.
    for (bool editedBefore : {false, true}) {
        SCOPED_TRACE(editedBefore);
        BandRig rig({reelRecord(0, 16, &source, 80)});
        // Turns Apply on without touching the pixels, so the band can still be compared with the
        // source.
        if (editedBefore)
            rig.d().markEdited();
        const SizeDialogSeen seen = runSizeTool(rig, [](QDialog& dialog) { dialog.close(); });
        EXPECT_TRUE(seen.opened);
        EXPECT_EQ(static_cast<const Img32&>(rig.reel(0).band), source);
        EXPECT_EQ(rig.applyOn(), editedBefore);
    }
    // Without a reel under the menu there is no dialog.
    BandRig rig({reelRecord(0, 16, &source, 80)});
    EXPECT_EQ(rig.answer(QStringLiteral("popup:9:ResizeBand1")), QStringLiteral("ResizeBand1 done"));
}

TEST(ReelBandSize, MemoryTextsAndTheComponentWidth)
{
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in KB and rounds
    // up to 1024.0. Under 1024 the plain number has six decimals. 4 * 80 * 5760 = 1843200 bytes,
    // or 1.76 MB, shows as 1.8.
    const Case cases[] = {{0, "0.000000"},      {1000, "1000.000000"},    {1023, "1023.000000"},
                          {1024, "1.0 KB"},     {1048575, "1024.0 KB"},   {1048576, "1.0 MB"},
                          {384000, "375.0 KB"}, {4 * 80 * 5760, "1.8 MB"}};
    for (const Case& c : cases)
        EXPECT_EQ(toolreel::memoryText(c.bytes), QLatin1String(c.text)) << c.bytes;

    const Img32 source = rowPicture(80, 896);
    // 123 differs from the picture's 80, so the answer can only come from the component and not
    // from the band.
    BandRig rig({reelRecord(0, 16, &source, 123)});
    EXPECT_EQ(rig.d().componentWidth(rig.reel(0)), 123);
    // No record has serial 999, and a reel whose record is not found has width 0.
    rig.reel(0).recordSerial = 999;
    EXPECT_EQ(rig.d().componentWidth(rig.reel(0)), 0);
    // Back to the serial of the first record, so that the next 0 comes from the failed decode and
    // not from a failed search.
    rig.reel(0).recordSerial = 1;
    rig.layout.records[0].props.assign(3, 0xFF); // no longer decodes
    EXPECT_EQ(rig.d().componentWidth(rig.reel(0)), 0);
}
