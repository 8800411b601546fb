// The properties window's preview of the shown record, drawn by a picture Cabinet that holds that
// record alone; the test buttons that light its lamps or step its digit; and the self-test's
// probe of one edit and Apply.
#include "forms/form.h"
#include "forms/imgview.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/zidproperties.h"
#include "ui/tools/smallwindows.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A missing sender gives 0, the same as a control whose Tag is 0.
int zidSenderTag(const dfm::Event& e)
{
    return e.sender ? e.sender->property("Tag").toInt() : 0;
}

bool zidSenderChecked(const dfm::Event& e)
{
    auto* b = qobject_cast<QAbstractButton*>(e.sender);
    return b && b->isChecked();
}

} // namespace

// Lists the ten lamp slots one band reel test button drives: six in a row from 12 * row, then four
// spaced by 4. Row 0 gives 0 to 5 and 24, 28, 32, 36; row 1 gives 12 to 17 and 26, 30, 34, 38.
// From row 3 on the run passes slot 39, so callers must check the range before indexing.
std::array<int, 10> bandReelTestGroup(int row)
{
    std::array<int, 10> g{};
    for (int i = 0; i < 6; ++i)
        g[static_cast<std::size_t>(i)] = 12 * row + i;
    const int first = row == 0 ? 24 : 26;
    for (int i = 0; i < 4; ++i)
        g[static_cast<std::size_t>(6 + i)] = first + 4 * i;
    return g;
}

// ---- preview

void ZidProperties::createPreview()
{
    // Both image views replace labels of the form, so nothing can be hosted before the form is
    // built.
    if (!formBuilt())
        return;
    if (auto* label = qobject_cast<QLabel*>(form->find(QStringLiteral("Combined")))) {
        combinedView = hostImageView(label);
        auto* preview = new Cabinet(static_cast<void*>(nullptr));
        // Set before the preview is put to use, as this Cabinet shows a single record and not a
        // running machine.
        preview->machineFeedOff = true;
        previewCabinet = preview;
        if (combinedView)
            combinedView->setContentWidget(preview);
        // The main cabinet shares this pointer, so both refer to the same preview.
        if (cabinet)
            cabinet->previewCabinet = previewCabinet;
    }
    if (auto* label = qobject_cast<QLabel*>(form->find(QStringLiteral("CombinedOverlay")))) {
        overlayView = hostImageView(label);
        if (overlayView) {
            overlayView->setCheckerboard(true, 10, 0xC0C0C0, 0xFFFFFF);
            overlayLabel = new QLabel;
            overlayView->setContentWidget(overlayLabel);
        }
    }
    wheelFilter = std::make_unique<WheelFilter>(*this);
    // Wheel events go to whichever widget is under the pointer, so the filter sits on the whole
    // application and picks out this window's events itself.
    qApp->installEventFilter(wheelFilter.get());
}

// Builds a layout just large enough for the shown record and hands it to the preview Cabinet. It
// can be called at any time: without a decoded record of kind 9, or when the record is too large
// or cannot be encoded, the preview is cleared instead.
void ZidProperties::renderPreview()
{
    if (!previewCabinet)
        return;
    if (shownKind != 9 || !recordDecoded) {
        clearPreview();
        return;
    }
    // The position is changed below for drawing only, so the work is done on a copy and the edited
    // record keeps its place.
    tamb::RecTags copy = shownRecord;
    int w = tamb::tagInt(copy.base, 4, 1), h = tamb::tagInt(copy.base, 3, 1);
    // Missing, zero and negative sizes all end up as 1, so the layout never has an empty side.
    if (w < 2)
        w = 1;
    if (h < 2)
        h = 1;
    // The product is taken in 64 bits because two large sides could overflow an int. Both the
    // single side and the total pixel count are limited.
    if (w > Cabinet::kMaxLayoutSide || h > Cabinet::kMaxLayoutSide ||
        std::int64_t{w} * h > kMaxPreviewPixels) {
        clearPreview();
        if (statusHook)
            statusHook(
                QStringLiteral("record %1 is too large to preview (%2 x %3)").arg(shownIndex).arg(w).arg(h));
        return;
    }
    tamb::Layout blank;
    blank.makeBlank(w, h, tamb::buttonFaceColour() & 0xFFFFFFu);
    // A record of type 1 is the background itself, so it replaces the records of the blank layout
    // instead of joining them.
    if (copy.type == 1) {
        blank.records.clear();
    } else {
        // The layout is only as large as the record, so the record moves to the origin. One at
        // 300, 200 with a size of 40 x 20 would otherwise lie wholly outside its 40 x 20 layout.
        tamb::setTagInt(copy.base, 1, 0);
        tamb::setTagInt(copy.base, 2, 0);
        tamb::setTagByte(copy.base, 7, 1);
    }
    std::optional<tamb::LayoutRecord> encoded = tamb::encodeRecord(copy);
    if (!encoded) {
        clearPreview();
        if (statusHook)
            statusHook(QStringLiteral("record %1 cannot be previewed: its fields do not make a record")
                           .arg(shownIndex));
        return;
    }
    blank.records.push_back(std::move(*encoded));
    blank.rebuild();
    Cabinet& p = *previewCabinet;
    p.layout = std::move(blank);
    p.hasLayout = true;
    // The old renderers go before new ones are built, and they are built from p.layout because
    // blank has been moved from. The index comes last, once the renderers match the new records.
    p.clearComponentRenderers();
    p.buildComponentRenderers(p.layout);
    p.rebuildComponentIndex();
    p.update();
    if (copy.type == 10)
        p.forceLampState(0, true, 255);
    if (combinedView) {
        combinedView->setScale(static_cast<float>(p.pictureScale));
        combinedView->setImageSize(QSize(w, h));
    }
    if (overlayView && overlayLabel) {
        // The overlay picture is the BMP in base tag 54; a missing or unreadable one empties the
        // overlay view.
        const tamb::Bytes bmp = tamb::RecTags::bytes(copy.base, 54);
        const QImage picture = bmp.empty() ? QImage() : imageFromBmpBytes(bmp);
        if (picture.isNull()) {
            overlayLabel->clear();
            overlayView->setImageSize(QSize());
        } else {
            overlayView->setScale(static_cast<float>(p.pictureScale));
            overlayView->setImageSize(picture.size());
            // The displayed size is read after scale and image size are set. The pixmap is
            // stretched to it without smoothing, so single pixels stay sharp when zoomed.
            const QSize shown = overlayView->displayedSize();
            overlayLabel->setPixmap(QPixmap::fromImage(
                shown.isEmpty() ? picture
                                : picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
        }
    }
}

// Swaps in an empty layout and rebuilds renderers and index from it, so that none of them still
// refers to the previous record.
void ZidProperties::clearPreview()
{
    if (previewCabinet) {
        Cabinet& p = *previewCabinet;
        p.layout = tamb::Layout{};
        p.clearComponentRenderers();
        p.buildComponentRenderers(p.layout);
        p.rebuildComponentIndex();
        p.update();
    }
    if (combinedView)
        combinedView->setImageSize(QSize());
    if (overlayLabel)
        overlayLabel->clear();
    if (overlayView)
        overlayView->setImageSize(QSize());
}

// Changes the preview's scale by one step per wheel event, whatever the size of the turn. A
// positive angle shrinks and any other enlarges; at scale 1 a shrinking step is refused, since 1 -
// 1 falls below the minimum. Returns whether the scale changed.
bool ZidProperties::wheelZoom(int angleY)
{
    if (!previewCabinet)
        return false;
    const int step = angleY <= 0 ? 1 : -1;
    if (previewCabinet->pictureScale + step < 1)
        return false;
    previewCabinet->pictureScale += step;
    // renderPreview sets these scales only when it gets as far as drawing a record, so they are
    // stepped here too and keep up while the preview is empty.
    if (combinedView)
        combinedView->setScale(combinedView->scaleX + static_cast<float>(step));
    if (overlayView)
        overlayView->setScale(overlayView->scaleX + static_cast<float>(step));
    renderPreview();
    return true;
}

bool ZidProperties::WheelFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    // Objects that are not widgets, and widgets of other top-level windows, keep their wheel
    // events.
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* own = window.window();
    if (!widget || !own || widget->window() != own)
        return false;
    // The window's controls never scroll by the wheel: every turn goes to the preview's zoom.
    window.wheelZoom(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
}

// ---- tests

bool ZidProperties::testsAllowed() const
{
    // The lamp tests need a preview that currently draws a decoded record. forceLamp asks this for
    // every lamp, so most test handlers need no check of their own.
    return previewCabinet && shownKind == 9 && recordDecoded;
}

void ZidProperties::forceLamp(int slot, bool on, int level)
{
    if (testsAllowed())
        previewCabinet->forceLampState(slot, on, level);
}

// Connects the form's test events to their handlers. Most tests light on mouse down and darken on
// mouse up, which is why they are bound in pairs with a press flag.
void ZidProperties::bindTests()
{
    if (!formBuilt())
        return;
    form->bindEvent(QStringLiteral("TestMouseDown"), [this](const dfm::Event& e) { testLamp(e, true); });
    form->bindEvent(QStringLiteral("TestMouseUp"), [this](const dfm::Event& e) { testLamp(e, false); });
    form->bindEvent(QStringLiteral("BrightnessChange"), [this](const dfm::Event& e) { testBrightness(e); });
    form->bind(QStringLiteral("LabelTestMouseDown"), [this] { forceLamp(0, true, 255); });
    form->bind(QStringLiteral("LabelTestMouseUp"), [this] { forceLamp(0, false, 255); });
    form->bindEvent(QStringLiteral("TestReelLamp1Click"), [this](const dfm::Event& e) { testReelLamps(e); });
    form->bindEvent(QStringLiteral("DiscReelTestMouseDown"),
                    [this](const dfm::Event& e) { testDiscRing(e, true); });
    form->bindEvent(QStringLiteral("DiscReelTestMouseUp"),
                    [this](const dfm::Event& e) { testDiscRing(e, false); });
    form->bind(QStringLiteral("SpeedButton8MouseDown"), [this] { testDiscLamp(true); });
    form->bind(QStringLiteral("SpeedButton8MouseUp"), [this] { testDiscLamp(false); });
    form->bindEvent(QStringLiteral("BandReelTestMouseDown"),
                    [this](const dfm::Event& e) { testBandReel(e, true); });
    form->bindEvent(QStringLiteral("BandReelTestMouseUp"),
                    [this](const dfm::Event& e) { testBandReel(e, false); });
    form->bindEvent(QStringLiteral("FlipReelTestMouseDown"),
                    [this](const dfm::Event& e) { testFlipReel(e, true); });
    form->bindEvent(QStringLiteral("FlipReelTestMouseUp"),
                    [this](const dfm::Event& e) { testFlipReel(e, false); });
    // The form's window is the timer's parent and deletes it; the timer is also the connection's
    // context, so the tick cannot outlive it.
    testTimer = new QTimer(form->window);
    testTimer->setInterval(kSegmentTestMs);
    QObject::connect(testTimer, &QTimer::timeout, testTimer, [this] { segmentTestTick(); });
    form->bindEvent(QStringLiteral("SevenSegmentTestClick"),
                    [this](const dfm::Event& e) { sevenSegmentTest(e); });
}

void ZidProperties::testLamp(const dfm::Event& e, bool press)
{
    const int n = zidSenderTag(e) + firstLamp;
    // Bit 32 of the lamp number selects the higher level rather than another slot: 3 lights slot 3
    // at 255, while 35 lights the same slot at 511.
    const int slot = n % 32;
    const int level = (n & 32) != 0 ? 511 : 255;
    const bool checked = zidSenderChecked(e);
    // The button's checked state at the time of the event decides: a press lights only while it is
    // unchecked, a release darkens only while it is checked.
    if (press && !checked)
        forceLamp(slot, true, level);
    else if (!press && checked)
        forceLamp(slot, false, 255);
}

void ZidProperties::testBrightness(const dfm::Event& e)
{
    const int t = zidSenderTag(e);
    auto* bar = qobject_cast<QAbstractSlider*>(e.sender);
    // The slider with Tag 0 belongs to the button Test1, Tag 1 to Test2 and so on. Moving a slider
    // has an effect only while its button is checked.
    auto* button = formBuilt()
                       ? qobject_cast<QAbstractButton*>(form->find(QStringLiteral("Test%1").arg(t + 1)))
                       : nullptr;
    if (bar && button && button->isChecked())
        forceLamp(t + firstLamp, true, bar->value());
}

void ZidProperties::testReelLamps(const dfm::Event& e)
{
    const int t = zidSenderTag(e);
    const bool on = zidSenderChecked(e);
    // Each reel takes five slots, of which the middle three are tested: Tag 1 gives slots 6, 7 and
    // 8.
    for (int k = 1; k <= 3; ++k)
        forceLamp(5 * t + k, on, on ? 255 : 0);
}

void ZidProperties::testDiscRing(const dfm::Event& e, bool press)
{
    const tamb::TagList& t = shownRecord.typeTags;
    // Type tag 152 takes precedence over tag 2 as the number of lamps per ring.
    int count = tamb::findTag(t, 152) ? tamb::tagInt(t, 152, 0) : tamb::tagInt(t, 2, 0);
    // Four rings share the disc's 64 lamps: a larger count would reach past them.
    count = std::clamp(count, 0, 16);
    // Rings lie one after another, count slots each. With 12 lamps ring 1 covers slots 12 to 23;
    // with the limit of 16 ring 3 ends at slot 63.
    const int ring = zidSenderTag(e);
    for (int i = 0; i < count; ++i)
        forceLamp(ring * count + i, press, press ? 255 : 0);
}

void ZidProperties::testDiscLamp(bool press)
{
    bool ok = false;
    const int n = editText(QStringLiteral("LampNum")).trimmed().toInt(&ok, 10);
    // The edit counts lamps from 1. Text that is not a number means lamp 1, so slot 0; an entered
    // 0 gives -1 and is ignored.
    const int slot = (ok ? n : 1) - 1;
    if (slot >= 0)
        forceLamp(slot, press, press ? 255 : 0);
}

void ZidProperties::testBandReel(const dfm::Event& e, bool press)
{
    const std::vector<int> slots = shownRecord.lampSlots(40);
    for (int slot : bandReelTestGroup(zidSenderTag(e))) {
        if (!press)
            forceLamp(slot, false, 255);
        else if (slot < 40 && slots[static_cast<std::size_t>(slot)] >= 0)
            forceLamp(slot, true, 255);
    }
}

void ZidProperties::testFlipReel(const dfm::Event& e, bool press)
{
    forceLamp(zidSenderTag(e), press, press ? 255 : 0);
}

void ZidProperties::sevenSegmentTest(const dfm::Event& e)
{
    if (!previewCabinet || !testTimer)
        return;
    if (zidSenderChecked(e)) {
        segmentTestStep = 0;
        // The level shown before the test is kept here so that unchecking the button can restore
        // it. The digit number is clamped to 0 to 63 before it is used.
        segmentTestSaved = ledDigit(std::clamp(tamb::tagInt(shownRecord.base, 5, 0), 0, 63));
        testTimer->start();
    } else {
        testTimer->stop();
        previewCabinet->setAlphaDisplayLevel(segmentTestSaved);
    }
}

void ZidProperties::segmentTestTick()
{
    // The record may change while the timer runs; as soon as it is no longer a decoded one of type
    // 14, the timer stops itself.
    if (!previewCabinet || shownKind != 9 || !recordDecoded || shownRecord.type != 14) {
        if (testTimer)
            testTimer->stop();
        return;
    }
    const bool sixteen = tamb::tagInt(shownRecord.typeTags, 10, 0) != 0;
    const bool alpha = tamb::tagInt(shownRecord.typeTags, 38, 0) != 0;
    int pattern = 0;
    // With both flags set the step itself is the pattern, running from 0 to 127 and round again.
    // Otherwise the step only counts up and its remainder picks from a table of 10 or 11 patterns,
    // so step 11 on the seven-segment table shows entry 0 again.
    if (sixteen && alpha) {
        pattern = segmentTestStep;
        segmentTestStep = (segmentTestStep + 1) % 128;
    } else {
        pattern = sixteen ? sixteenSegmentTestPatterns()[static_cast<std::size_t>(segmentTestStep % 10)]
                          : sevenSegmentTestPatterns()[static_cast<std::size_t>(segmentTestStep % 11)];
        ++segmentTestStep;
    }
    previewCabinet->setAlphaDisplayLevel(pattern);
}

// ---- the self-test's probe

QString ZidProperties::applyProbe()
{
    // Changes the first suitable field of the shown record as a user would, clicks Apply, and
    // reads the field back from the cabinet's layout. The returned text gives the value before and
    // after. It really edits the layout.
    if (!formBuilt() || shownKind != 9 || !recordDecoded)
        return QStringLiteral("no copy");
    const designer::PropertyDescriptor* chosen = nullptr;
    QWidget* control = nullptr;
    for (const designer::PropertyDescriptor& row : designer::propertyDescriptors()) {
        if (row.type != shownRecord.type || (row.kind != 'i' && row.kind != 'K' && row.kind != 'k'))
            continue;
        auto* w = form->window->findChild<QWidget*>(QLatin1String(row.control));
        // Only an enabled line edit or button will do, since the probe can type into the one and
        // click the other.
        if (!w || !w->isEnabled() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w)))
            continue;
        chosen = &row;
        control = w;
        break;
    }
    if (!chosen)
        return QStringLiteral("no editable field");
    const designer::PropertyDescriptor row = *chosen;
    std::int32_t before = 0;
    designer::readField(shownRecord, row, firstLamp, before);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        bool ok = false;
        // Commas are removed before parsing, so 1,234 becomes 1235. Text that is no number counts
        // as 0 and becomes 1.
        const int n = edit->text().remove(QLatin1Char(',')).trimmed().toInt(&ok, 10);
        const QString text = QString::number((ok ? n : 0) + 1);
        edit->setText(text);
        // QLineEdit emits textEdited only for typing and not for setText, so the signal is sent by
        // hand.
        Q_EMIT edit->textEdited(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
    }
    auto* apply = qobject_cast<QAbstractButton*>(form->find(QStringLiteral("Apply")));
    const bool applyEnabled = apply && apply->isEnabled();
    if (apply)
        apply->click();
    std::int32_t after = 0;
    // Looked up after the click, so that the value comes from the stored record and not from the
    // window's own copy. If it cannot be found or decoded, the result shows 0.
    const int at = shownRecordIndex();
    tamb::RecTags stored;
    if (cabinet && at >= 0 && cabinet->layout.records[static_cast<std::size_t>(at)].decode(stored))
        designer::readField(stored, row, firstLamp, after);
    const int page = std::clamp(designer::lampPageOf(firstLamp), 0, 2);
    // A nonzero fallback tag is reported as a base tag; otherwise the tag of the current lamp page
    // is used. Tag 42 in the base list prints as b2a.
    const int tag = row.fallbackTag != 0 ? row.fallbackTag : row.pageTags[static_cast<std::size_t>(page)];
    const QChar letter = row.fallbackTag != 0 ? QLatin1Char('b') : QLatin1Char(row.store);
    return QStringLiteral("%1 (tag %2%3): %4 -> %5, Apply enabled %6")
        .arg(QLatin1String(row.control))
        .arg(letter)
        .arg(tag, 2, 16, QLatin1Char('0'))
        .arg(before)
        .arg(after)
        .arg(applyEnabled ? 1 : 0);
}
