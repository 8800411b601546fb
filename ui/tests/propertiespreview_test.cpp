// The properties window's preview of the shown record, its wheel zoom, the test buttons that
// light the preview's lamps or step its digit, and the self-test's probe of one edit and Apply.
#include "ui/tests/propertiesfixture.h"

#include "forms/imgview.h"
#include "machine/host/machinecontext.h"
#include "machine/loader/testrig.h"
#include "render/discreel.h"
#include "ui/designer/proptable.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using propstest::PropsWindow;

namespace {

// Paints the cabinet's widget into an off-screen picture, so two cabinets can be compared pixel by
// pixel without being shown.
QImage drawn(Cabinet& c, int w, int h)
{
    QImage out(w, h, QImage::Format_ARGB32);
    // A new QImage starts with undefined pixels. Without the fill, spots that neither cabinet
    // paints could differ between two renders and break the equality check.
    out.fill(0);
    // The flags leave out DrawWindowBackground, so what lands in the picture comes from the
    // cabinet's own painting and its children, not from the palette.
    c.render(&out, QPoint(), QRegion(0, 0, w, h), QWidget::DrawChildren);
    return out;
}

// Sends one wheel event through the application, so event filters see it before the target does.
// The result is true when a filter or the target took it. An angle of 120 is one notch of a common
// wheel, and its sign gives the direction.
bool sendWheel(QWidget* target, int angleY)
{
    QWheelEvent e(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, angleY),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    return QApplication::sendEvent(target, &e);
}

// Encodes the picture as a whole BMP file in memory, the form in which the overlay tag is filled
// below. The buffer writes into the byte array it points to, so the array must outlive it.
tamb::Bytes bmpOf(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return tamb::Bytes(bytes.begin(), bytes.end());
}

// The lit state of one input of the preview's first lamp renderer: (lit, level, bright).
std::tuple<bool, int, bool> lampInput(ZidProperties& p, int slot)
{
    // The slot counts from 0 within the record and is not the lamp number: lampTags gives slot 4
    // the number 14. With no lamp renderer, at() throws instead of reading past the end.
    const LampDraw& d = *p.previewCabinet->lampRenderers.at(0).draw;
    const auto s = static_cast<std::size_t>(slot);
    return {((d.litMask >> slot) & 1u) != 0, d.level[s], d.flag[s] != 0};
}

} // namespace

// The preview must move the record to 0,0 and show it even when hidden, without touching the
// layout. The lamp is therefore placed away from the origin and hidden, so that a missed step
// shows up.
TEST(RecordPreview, DrawsTheWorkingCopyAloneAtTheOrigin)
{
    PropsWindow pw;
    tamb::RecTags lamp = propstest::lampTags(300, 200, 17, 17);
    tamb::setTagByte(lamp.base, 7, 0);
    pw.showOnly({propstest::encoded(lamp)});
    ZidProperties& p = pw.props();
    ASSERT_TRUE(p.previewCabinet);
    Cabinet& preview = *p.previewCabinet;
    ASSERT_EQ(preview.layout.records.size(), 2u) << "its own background and the record";
    tamb::RecTags shown;
    ASSERT_TRUE(preview.layout.records[1].decode(shown));
    EXPECT_EQ(tamb::tagInt(shown.base, 1, -1), 0);
    EXPECT_EQ(tamb::tagInt(shown.base, 2, -1), 0);
    EXPECT_EQ(tamb::tagInt(shown.base, 7, -1), 1) << "drawn although hidden in the layout";
    EXPECT_EQ(preview.layoutWidth, 17);
    EXPECT_EQ(preview.layoutHeight, 17);

    // The same record through a picture Cabinet of its own draws the same pixels.
    Cabinet reference(static_cast<void*>(nullptr));
    reference.machineFeedOff = true;
    // The mask keeps the low 24 bits, the colour without its alpha byte.
    reference.layout.makeBlank(17, 17, tamb::buttonFaceColour() & 0xFFFFFFu);
    tamb::RecTags atOrigin = lamp;
    tamb::setTagInt(atOrigin.base, 1, 0);
    tamb::setTagInt(atOrigin.base, 2, 0);
    tamb::setTagByte(atOrigin.base, 7, 1);
    // The record goes in before rebuild and buildComponentRenderers, which work from the layout as
    // it stands when they are called.
    reference.layout.records.push_back(propstest::encoded(atOrigin));
    reference.layout.rebuild();
    reference.hasLayout = true;
    reference.buildComponentRenderers(reference.layout);
    reference.rebuildComponentIndex();
    reference.resize(17, 17);
    const QImage mine = drawn(preview, 17, 17), theirs = drawn(reference, 17, 17);
    EXPECT_EQ(mine, theirs);
    // Pixel 8,8 is the centre of a 17 x 17 picture. Two blank pictures would also be equal, so
    // this check proves that something was drawn. fromRgb makes the colour opaque, to match a
    // painted pixel.
    EXPECT_NE(mine.pixel(8, 8), QColor::fromRgb(tamb::buttonFaceColour()).rgba()) << "the lamp is drawn";

    // An edit is drawn before it is applied.
    tamb::setTagInt(p.shownRecord.base, 4, 0);
    p.recordEdited();
    EXPECT_EQ(preview.layoutWidth, 1) << "width 0 previews 1 pixel wide";
    // The X of 300 is still in the layout, so neither the preview's move to the origin nor the
    // unapplied edit has reached the stored record.
    EXPECT_EQ(pw.storedX(1), 300);
}

// Covers the preview's special cases: nothing picked, an overlay picture, and a record whose size
// is refused.
TEST(RecordPreview, BackgroundOverlayAndSizeCap)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    // With nothing picked, followSelection falls back to record 0, the Background.
    pw.cab().picked = false;
    ASSERT_TRUE(p.followSelection());
    ASSERT_EQ(p.shownIndex, 0);
    ASSERT_EQ(p.previewCabinet->layout.records.size(), 1u) << "the Background alone";
    EXPECT_EQ(p.previewCabinet->layout.records[0].type, 1u);
    EXPECT_EQ(p.previewCabinet->layoutWidth, 400);
    EXPECT_TRUE(p.overlayLabel->pixmap().isNull()) << "no overlay picture";

    // An overlay picture fills the Overlay page at the view's displayed size.
    QImage overlay(6, 4, QImage::Format_RGB32);
    overlay.fill(Qt::red);
    tamb::RecTags lamp = propstest::lampTags(10, 10, 30, 30);
    tamb::setTag(lamp.base, 54, bmpOf(overlay));
    pw.showOnly({propstest::encoded(lamp)});
    ASSERT_FALSE(p.overlayLabel->pixmap().isNull());
    EXPECT_EQ(p.overlayView->imageSize, QSize(6, 4));
    // The label holds the picture scaled to the view, while imageSize keeps the true 6 x 4.
    EXPECT_EQ(p.overlayLabel->pixmap().size(), p.overlayView->displayedSize());
    EXPECT_TRUE(p.overlayView->checkerboard);

    // A record too large to draw is refused, and the status bar says so: past the side cap, or
    // past the pixel cap with both sides under it.
    struct Size {
        int w, h;
    };
    // 16385 x 2 is only 32,770 pixels, so just a limit on the side can refuse it. 10000 x 8000 has
    // shorter sides but 80,000,000 pixels. 100000 x 100000 is past both, and its product of
    // 10,000,000,000 does not fit in 32 bits.
    for (const Size& z : {Size{100000, 100000}, Size{16385, 2}, Size{10000, 8000}}) {
        SCOPED_TRACE(z.w);
        // Showing a drawable record first refills the preview, so finding it empty afterwards is
        // the work of this pass and not left from the one before.
        pw.showOnly({propstest::encoded(lamp)});
        ASSERT_EQ(p.previewCabinet->layout.records.size(), 2u);
        // Tag 4 is the width and tag 3 the height. The edit goes into the working copy, and
        // recordEdited then brings the preview up to date.
        tamb::setTagInt(p.shownRecord.base, 4, z.w);
        tamb::setTagInt(p.shownRecord.base, 3, z.h);
        p.recordEdited();
        EXPECT_TRUE(p.previewCabinet->layout.records.empty());
        EXPECT_TRUE(p.overlayLabel->pixmap().isNull());
        ASSERT_FALSE(pw.statusTexts.empty());
        EXPECT_EQ(pw.statusTexts.back(),
                  QStringLiteral("record 1 is too large to preview (%1 x %2)").arg(z.w).arg(z.h));
    }

    // A classic item shows an empty preview.
    p.shownKind = -1;
    p.showComponent();
    EXPECT_TRUE(p.previewCabinet->layout.records.empty());
}

// The wheel is sent to a combo box because one normally changes its choice on a wheel turn. An
// unchanged index shows that the event was taken before the box could act on it.
TEST(RecordPreview, TheWheelZoomsThePreviewAndScrollsNothing)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    ASSERT_TRUE(pw.show(1));
    auto* combo = pw.find<QComboBox>("LampShape");
    ASSERT_NE(combo, nullptr);
    const int index = combo->currentIndex();
    struct Step {
        int angle;
        double scale;
    };
    // Toward the user enlarges; away goes back, and not below 1.
    for (const Step& s : {Step{-120, 2}, Step{-120, 3}, Step{120, 2}, Step{120, 1}, Step{120, 1}}) {
        SCOPED_TRACE(s.angle);
        EXPECT_TRUE(sendWheel(combo, s.angle)) << "consumed";
        EXPECT_EQ(p.previewCabinet->pictureScale, s.scale);
        EXPECT_FLOAT_EQ(p.combinedView->scaleX, static_cast<float>(s.scale));
        EXPECT_EQ(combo->currentIndex(), index);
    }
    // A wheel over another window passes.
    QWidget other;
    QWheelEvent away(QPointF(), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // The filter is called directly with a widget outside the properties window. False means that
    // it lets the event go on to that widget.
    EXPECT_FALSE(p.wheelFilter->eventFilter(&other, &away));
    EXPECT_EQ(p.previewCabinet->pictureScale, 1.0);
}

// A button's number is added to the first slot of the lamp page on show. On the page from slot 4,
// Flash1 is slot 4 and Test4 is 4 + 3 = slot 7. Flash sets the bright flag and Test does not,
// while both light at level 255.
TEST(ComponentTests, LampButtonsLightThePreview)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    ASSERT_TRUE(pw.show(1));
    ASSERT_EQ(p.previewCabinet->lampRenderers.size(), 1u);
    p.showLampPage(4);
    pw.dispatch("TestMouseDown", "Flash1");
    EXPECT_EQ(lampInput(p, 4), std::make_tuple(true, 255, true)) << "page 2's Flash1: slot 4, bright";
    pw.dispatch("TestMouseDown", "Test4");
    EXPECT_EQ(lampInput(p, 7), std::make_tuple(true, 255, false));
    pw.find<QAbstractButton>("Flash1")->setChecked(true);
    pw.dispatch("TestMouseUp", "Flash1");
    EXPECT_FALSE(std::get<0>(lampInput(p, 4))) << "a latched button's release puts it out";
    // Slot 7 had no release of its own, so putting out slot 4 must leave it lit.
    EXPECT_TRUE(std::get<0>(lampInput(p, 7)));

    // Brightness only while the lamp's test button is down.
    p.showLampPage(0);
    auto* bar = pw.find<QScrollBar>("Brightness2");
    ASSERT_NE(bar, nullptr);
    bar->setValue(100);
    // The handler is raised by hand. Test2 is not down yet, so the new value must leave slot 1
    // dark; the same call after latching it gives level 100.
    pw.dispatch("BrightnessChange", "Brightness2");
    EXPECT_FALSE(std::get<0>(lampInput(p, 1)));
    pw.find<QAbstractButton>("Test2")->setChecked(true);
    pw.dispatch("BrightnessChange", "Brightness2");
    EXPECT_EQ(lampInput(p, 1), std::make_tuple(true, 100, false));

    // Showing another record unlatches every test button.
    ASSERT_TRUE(pw.show(2));
    EXPECT_FALSE(pw.find<QAbstractButton>("Test2")->isChecked());
}

// The test buttons of a reel light groups of its lamps, and the single-lamp button lights the one
// typed in. Expected values are slot indexes, not lamp numbers.
TEST(ComponentTests, ReelRingsGroupsAndSingleLamps)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    // Gathers the indexes whose state is exactly 1, in rising order, so a whole group can be
    // compared at once.
    auto lit = [](const auto& states) {
        std::vector<int> on;
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i] == 1)
                on.push_back(static_cast<int>(i));
        return on;
    };
    // Both ends are included: range(16, 23) gives eight slots, one for each of the eight stops.
    auto range = [](int from, int to) {
        std::vector<int> r;
        for (int i = from; i <= to; ++i)
            r.push_back(i);
        return r;
    };

    struct Ring {
        int stops;
        const char* button;
        std::vector<int> slots;
    };
    // The rings start 16 slots apart: DiscReelTest1 at 16 and DiscReelTest3 at 48. Forty stops
    // from 48 would reach slot 87, but the lamps end at 63, so 16 light up.
    const Ring rings[] = {
        {8, "DiscReelTest1", range(16, 23)},
        // A count past a quarter of the disc stops at its 64 lamps.
        {40, "DiscReelTest3", range(48, 63)},
    };
    for (const Ring& r : rings) {
        SCOPED_TRACE(r.button);
        tamb::RecTags disc = tamb::RecTags::make(6, 10, 10, 80, 80, 0);
        tamb::setTagInt(disc.typeTags, 152, r.stops);
        pw.showOnly({propstest::encoded(disc)});
        ASSERT_EQ(p.previewCabinet->discReels.size(), 1u);
        pw.dispatch("DiscReelTestMouseDown", r.button);
        EXPECT_EQ(lit(p.previewCabinet->discReels[0].lampStates), r.slots);
        // The fixture's dispatch names the event OnMouseDown, so this release is raised on the
        // form itself.
        pw.form().dispatch(QStringLiteral("DiscReelTestMouseUp"), QStringLiteral("OnMouseUp"),
                           pw.form().find(QLatin1String(r.button)), nullptr);
        EXPECT_TRUE(lit(p.previewCabinet->discReels[0].lampStates).empty());
    }
    struct Single {
        const char* lampNum;
        int slot;
    };
    // The typed number counts from 1, so 12 lights slot 11. Text that is not a number lights slot
    // 0. Both run on the disc left by the last ring.
    for (const Single& s : {Single{"abc", 0}, Single{"12", 11}}) {
        SCOPED_TRACE(s.lampNum);
        pw.find<QLineEdit>("LampNum")->setText(QLatin1String(s.lampNum));
        pw.dispatch("SpeedButton8MouseDown", "TestButton");
        EXPECT_EQ(lit(p.previewCabinet->discReels[0].lampStates), std::vector<int>{s.slot});
        pw.dispatch("SpeedButton8MouseUp", "TestButton");
        EXPECT_TRUE(lit(p.previewCabinet->discReels[0].lampStates).empty());
    }

    // A band reel's second row: the assigned lamps of its group only.
    tamb::RecTags band = tamb::RecTags::make(8, 10, 10, 60, 120, 0);
    std::vector<int> slots(40);
    for (int i = 0; i < 40; ++i)
        slots[static_cast<std::size_t>(i)] = 100 + i;
    // A negative number marks a slot without a lamp. Slot 13 belongs to the group tested next, so
    // it must be missing from the result.
    slots[13] = -2;
    band.setLampSlots(slots);
    pw.showOnly({propstest::encoded(band)});
    ASSERT_EQ(p.previewCabinet->bandReels.size(), 1u);
    pw.dispatch("BandReelTestMouseDown", "BandReelTest2");
    // Both groups checked here fit one rule: group n has slots 6n to 6n + 5 and four more from 24
    // + n in steps of 4. For n = 2 that is 12 to 17 and 26, 30, 34, 38, less the unassigned 13.
    EXPECT_EQ(lit(p.previewCabinet->bandReels[0].lampStates),
              (std::vector<int>{12, 14, 15, 16, 17, 26, 30, 34, 38}));
    pw.dispatch("BandReelTestMouseUp", "BandReelTest2");
    EXPECT_TRUE(lit(p.previewCabinet->bandReels[0].lampStates).empty());
    const std::array<int, 10> first = bandReelTestGroup(0);
    EXPECT_EQ(first, (std::array<int, 10>{0, 1, 2, 3, 4, 5, 24, 28, 32, 36}));
}

// Runs the digit test against a real rig: it saves the machine's digit, steps the preview through
// its patterns, and puts the saved digit back when it stops.
TEST(ComponentTests, SevenSegmentStepsAndGivesTheMachineDigitBack)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    TTestRig* rig = testRigOf(defaultMachine());
    ASSERT_NE(rig, nullptr);
    {
        // The digit is written under the machine's lock, and the block ends there so that the lock
        // is released before any window code runs.
        TicketLock held(machineapi::defaultMachineLock());
        rig->ledDigits[5] = 0x66;
    }
    Cabinet& c = *w.mainCabinet;
    tamb::Layout l;
    l.makeBlank(300, 200, 0);
    // The last argument, 5, ties this record to the rig's digit 5 set above. The Lamp after it
    // becomes record 2, used at the end to stop the test.
    l.records.push_back(propstest::encoded(tamb::RecTags::make(14, 10, 10, 30, 50, 5)));
    l.records.push_back(propstest::encoded(propstest::lampTags(60, 10, 20, 20)));
    c.layout = l;
    c.refreshAfterRecordEdit(false);
    c.setEditMode(true);
    // The record is picked before the window opens, so showProperties starts on the digit.
    c.highlightItem(9, 1);
    w.showProperties();
    ZidProperties& p = *w.propertiesHost;
    ASSERT_EQ(p.shownIndex, 1);
    ASSERT_EQ(p.previewCabinet->segmentSlots.size(), 1u);
    auto* button = qobject_cast<QAbstractButton*>(p.form->find(QStringLiteral("SevenSegmentTest")));
    ASSERT_NE(button, nullptr);
    button->setChecked(true);
    // setChecked does not emit clicked, so the click handler is raised by hand once the button has
    // its new state.
    p.form->dispatch(QStringLiteral("SevenSegmentTestClick"), QStringLiteral("OnClick"), button, nullptr);
    ASSERT_TRUE(p.testTimer->isActive());
    EXPECT_EQ(p.testTimer->interval(), 200);
    EXPECT_EQ(p.segmentTestSaved, 0x66) << "the machine's digit, read through the window's machine";
    std::vector<int> shown;
    // Calling the tick directly keeps the sequence independent of timing. Twelve ticks show the
    // ten digits, then 128 alone, then 63 again, so the cycle has eleven steps.
    for (int i = 0; i < 12; ++i) {
        p.segmentTestTick();
        shown.push_back(p.previewCabinet->segmentSlots[0].forcedWord);
    }
    EXPECT_EQ(shown, (std::vector<int>{63, 6, 91, 79, 102, 109, 125, 7, 127, 111, 128, 63}));
    // The timer itself steps it too.
    const int before = p.previewCabinet->segmentSlots[0].forcedWord;
    // 450 ms leaves room for two ticks of 200 ms. From 63 the next words are 6 and 91, both
    // different, and a return to 63 would take eleven ticks.
    QTest::qWait(450);
    EXPECT_NE(p.previewCabinet->segmentSlots[0].forcedWord, before);
    button->setChecked(false);
    p.form->dispatch(QStringLiteral("SevenSegmentTestClick"), QStringLiteral("OnClick"), button, nullptr);
    EXPECT_FALSE(p.testTimer->isActive());
    EXPECT_EQ(p.previewCabinet->segmentSlots[0].forcedWord, 0x66);

    // Sixteen segments step through their own ten patterns.
    tamb::setTagByte(p.shownRecord.typeTags, 10, 1);
    // Starting again from step 0 makes the second tick land on the second pattern. That is 12
    // here, where the seven-segment run gave 6, so the two tables cannot be confused.
    p.segmentTestStep = 0;
    p.segmentTestTick();
    p.segmentTestTick();
    EXPECT_EQ(p.previewCabinet->segmentSlots[0].forcedWord, 12);

    // A Lamp shown stops the test.
    button->setChecked(true);
    p.form->dispatch(QStringLiteral("SevenSegmentTestClick"), QStringLiteral("OnClick"), button, nullptr);
    ASSERT_TRUE(p.testTimer->isActive());
    c.highlightItem(9, 2);
    ASSERT_TRUE(p.followSelection());
    EXPECT_FALSE(p.testTimer->isActive());
    EXPECT_FALSE(button->isChecked());
}

// applyProbe edits the first suitable field, applies it and reports the result in one line. The
// test works out the same field and line on its own, then checks the stored record.
TEST(ApplyProbe, ReportsOneEditAndApply)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    // The record control events stand in for the window's own: an integer field stored at once.
    p.recordControlChanged = [](ZidProperties& self, const dfm::Event& e) {
        auto* edit = qobject_cast<QLineEdit*>(e.sender);
        designer::PropertyDescriptor row;
        if (!edit || !designer::findDescriptor(self.shownRecord, self.recordDecoded,
                                               edit->objectName().toStdString(), row))
            return;
        designer::storeField(self.shownRecord, row, self.firstLamp, edit->text().toInt());
        self.recordEdited();
    };
    ASSERT_TRUE(pw.show(1));
    // The first integer or check box row of a Lamp whose control is enabled.
    const designer::PropertyDescriptor* first = nullptr;
    // The pointer kept in first refers into this table, so the table must outlive the loop. Type 4
    // is the Lamp, as in lampTags.
    for (const designer::PropertyDescriptor& row : designer::propertyDescriptors())
        if (row.type == 4 && (row.kind == 'i' || row.kind == 'k' || row.kind == 'K')) {
            auto* w = pw.find<QWidget>(row.control);
            if (w && w->isEnabled() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w))) {
                first = &row;
                break;
            }
        }
    ASSERT_NE(first, nullptr);
    std::int32_t before = 0;
    // Read before the probe runs, since the probe changes the working copy.
    designer::readField(p.shownRecord, *first, 0, before);
    const QString line = p.applyProbe();
    // A nonzero fallback tag wins and is reported under the letter b; otherwise the first page's
    // tag is used with the descriptor's own store letter.
    const int tag = first->fallbackTag != 0 ? first->fallbackTag : first->pageTags[0];
    const char letter = first->fallbackTag != 0 ? 'b' : first->store;
    const bool edit = first->kind == 'i';
    // The tag prints as two hex digits with a leading zero, so tag 4 under b reads b04. An integer
    // field goes up by one and enables Apply; a check box row keeps its value and reports 0.
    EXPECT_EQ(line, QStringLiteral("%1 (tag %2%3): %4 -> %5, Apply enabled %6")
                        .arg(QLatin1String(first->control))
                        .arg(QLatin1Char(letter))
                        .arg(tag, 2, 16, QLatin1Char('0'))
                        .arg(before)
                        .arg(edit ? before + 1 : before)
                        .arg(edit ? 1 : 0));
    tamb::RecTags stored;
    // Decoded from the layout and not from the working copy, so it shows that Apply really wrote
    // the value.
    ASSERT_TRUE(pw.cab().layout.records[1].decode(stored));
    std::int32_t after = 0;
    designer::readField(stored, *first, 0, after);
    EXPECT_EQ(after, edit ? before + 1 : before) << "Apply stored what the probe typed";

    // Every eligible control disabled: nothing to edit.
    for (const designer::PropertyDescriptor& row : designer::propertyDescriptors())
        if (row.type == 4)
            if (auto* w = pw.find<QWidget>(row.control))
                w->setEnabled(false);
    EXPECT_EQ(p.applyProbe(), QStringLiteral("no editable field"));

    // No record shown: no copy.
    pw.cab().layout.records.erase(pw.cab().layout.records.begin());
    // The Background is gone, so record 0 is now a Lamp. With nothing picked there is no
    // Background to fall back on, and the window has no working copy although three records
    // remain.
    pw.cab().refreshAfterRecordEdit(false);
    pw.cab().picked = false;
    ASSERT_TRUE(p.followSelection());
    EXPECT_EQ(p.applyProbe(), QStringLiteral("no copy"));
}
