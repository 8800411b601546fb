// The reel entries loaded from the layout, their strips and the other views, symbol cells, and
// the two operations that move bands between the editor and the layout (Apply and Undo).
#include "editors/lookalike/imageconvert.h"
#include "editors/lookalike/vclctl.h"
#include "editors/reel/reeleditorimpl.h"
#include "forms/colours.h"
#include "forms/form.h"
#include "forms/layouter.h"
#include "layout/layout.h"

#include <QAbstractButton>
#include <QAction>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QScrollArea>

#include <algorithm>

namespace toolreel {

namespace {

// Turns the layout's reel records into entries with a held band, a saved copy and labels, draws
// the views from the pictures, and writes bands back on Apply. Entries and records are tied
// together by serial, so the host numbers the records before they are read. Loading appends to
// reels, so old entries must be gone before loadReels runs. Loading, adopting a band and undoing
// do not repaint here; refreshStrip and refreshViews do that. Whether there are unapplied edits is
// kept nowhere but in the enabled state of the Apply button.
constexpr std::int32_t kButtonFace = static_cast<std::int32_t>(0xFF00000Fu);
constexpr std::int32_t kSilver = 0xC0C0C0, kWhiteRef = 0xFFFFFF;
// Strips are 30 wide at a pitch of 32, which leaves a gap of 2: the third reel's strip starts at
// 94. Its caption, 20 wide, starts at 99 and so sits centred over it.
constexpr int kStripX = 30, kCaptionX = 35, kStripPitch = 32, kStripTop = 26, kRowHeight = 21;
// A record may claim any symbol count; beyond this many rows the strip and its row numbers would
// only exhaust the window system, so both stop here (the band itself is kept whole).
constexpr int kMaxStripRows = 4000;

// The fallback for BMPs the main reader refuses. Naming the format keeps Qt from accepting other
// picture types, the length is capped because fromData takes an int, and out is untouched on
// failure.
bool qtBmpReader(const std::uint8_t* bytes, std::size_t length, Img32& out)
{
    const QImage image =
        QImage::fromData(bytes, static_cast<int>(std::min<std::size_t>(length, INT_MAX)), "BMP");
    if (image.isNull())
        return false;
    out = img32FromQImage(image);
    return true;
}

QFont reelLabelFont()
{
    QFont f(dfm::mapFontFamily(QStringLiteral("MS Sans Serif")));
    // In pixels rather than points, so the text keeps to the fixed 21 pixel rows whatever the
    // screen's resolution.
    f.setPixelSize(19);
    return f;
}

} // namespace

std::size_t decodeBmp(const std::uint8_t* bytes, std::size_t length, Img32& out)
{
    // The fourth argument picks the overload that takes a fallback reader, so this is not a call
    // to itself.
    return toolreel::decodeBmp(bytes, length, out, &qtBmpReader);
}

std::vector<ScratchRecord> readScratchRecords(const std::uint8_t* bytes, std::size_t length)
{
    return toolreel::readScratchRecords(bytes, length, &qtBmpReader);
}

void rotateClockwise(const devtool::Bmp32& source, devtool::Bmp32& target)
{
    // The casts select the overload for the base type; without them the function would call itself
    // without end. Callers pass one bitmap as both source and target, so that overload has to cope
    // with turning a picture in place.
    rotateClockwise(static_cast<const Img32&>(source), static_cast<Img32&>(target));
}

void rotateCounterClockwise(const devtool::Bmp32& source, devtool::Bmp32& target)
{
    rotateCounterClockwise(static_cast<const Img32&>(source), static_cast<Img32&>(target));
}

tamb::Layout* ReelEditor::Impl::layout() const
{
    // Asked afresh on each call instead of being stored, so a layout the host has exchanged is
    // picked up; callers must be ready for null.
    return host.layout ? host.layout() : nullptr;
}

std::vector<ReelSignature> ReelEditor::Impl::currentSignature() const
{
    const tamb::Layout* l = layout();
    return l ? reelSignature(l->records) : std::vector<ReelSignature>{};
}

void ReelEditor::Impl::loadReels(bool resetViews)
{
    // Must come before the records are read: apply() finds a record again by the serial copied
    // here, and unnumbered records could not be told apart.
    if (host.numberRecords)
        host.numberRecords();
    reelCount = 0;
    int rows = 0;
    if (tamb::Layout* l = layout(); l && stripArea) {
        for (ReelRecord& r : readReelRecords(l->records, &qtBmpReader)) {
            auto e = std::make_unique<ReelEntry>();
            const int k = reelCount++;
            e->recordSerial = r.serial;
            e->componentType = r.type;
            e->symbolMode = r.symbolMode;
            e->reelNumber = r.reelNumber;
            e->occurrence = r.occurrence;
            e->symbolCount = r.symbolCount;
            e->horizontal = r.horizontal;
            static_cast<Img32&>(e->band) = std::move(r.band);
            e->band.stretchFilter = r.stretchFilter;
            e->symbolWidth = e->band.width;
            // Relies on the reader giving a symbolCount of at least 1. The division rounds down: a
            // band of 200 rows with 16 symbols gets cells of 12, and the last 8 rows belong to
            // none.
            e->symbolHeight = e->band.height / e->symbolCount;
            // The state restoreSaved can go back to; it has to be taken before any tool changes
            // the entry.
            e->savedBand = e->band;
            e->savedHorizontal = e->horizontal;
            e->savedSymbolHeight = e->symbolHeight;
            e->savedSymbolWidth = e->symbolWidth;
            // Limits the label only; symbolCount and the band keep their full size.
            const int shownRows = std::min(e->symbolCount, kMaxStripRows);
            rows = std::max(rows, shownRows);

            e->caption = new QLabel(e->name(), stripArea);
            e->caption->setGeometry(kCaptionX + kStripPitch * k, 1, 20, 24);
            e->caption->setFont(reelLabelFont());
            e->caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            e->strip = new QLabel(stripArea);
            e->strip->setGeometry(kStripX + kStripPitch * k, kStripTop, 30, kRowHeight * shownRows);
            e->strip->setContextMenuPolicy(Qt::CustomContextMenu);
            e->strip->setAcceptDrops(true);
            if (filterObject)
                e->strip->installEventFilter(filterObject);
            QLabel* strip = e->strip;
            // The strip is also the connection's context, so the connection ends with the label
            // when the entry is deleted.
            QObject::connect(strip, &QWidget::customContextMenuRequested, strip, [this, strip](QPoint pos) {
                QMenu* menu = form ? form->findMenu(QStringLiteral("ImageMenu")) : nullptr;
                if (!menu)
                    return;
                // Set before the menu opens, so that its handlers can tell which strip was
                // clicked.
                menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(strip));
                menu->popup(strip->mapToGlobal(pos));
            });
            updateCaptionColour(*e);
            e->caption->show();
            e->strip->show();
            // Has to precede the move, after which e is null. The raw pointer stays good because
            // moving the unique_ptr does not move the entry.
            reelByStrip.insert(e->strip, e.get());
            reels.push_back(std::move(e));
        }
    }
    // Row numbers outlive a reload: surplus ones are dropped from the end and missing ones added,
    // so the labels always read 1, 2, 3 without gaps.
    while (static_cast<int>(rowLabels.size()) > rows) {
        delete rowLabels.back();
        rowLabels.pop_back();
    }
    while (static_cast<int>(rowLabels.size()) < rows && stripArea) {
        const int row = static_cast<int>(rowLabels.size()) + 1;
        auto* l = new QLabel(QString::number(row), stripArea);
        l->setFont(reelLabelFont());
        l->adjustSize();
        // One digit starts further right so that it lines up with the last digit of the longer
        // numbers. Row 3 lands at y 67, one pixel above the third cell of the strips at 68.
        l->move(row <= 9 ? 12 : 4, 25 + kRowHeight * (row - 1));
        l->show();
        rowLabels.push_back(l);
    }
    // Measures the child labels, so it has to follow their creation and removal.
    fitStripArea();
    if (resetViews) {
        preview = devtool::Bmp32();
        overlay = devtool::Bmp32();
    }
    setApplyUndo(false);
    // Taken after numbering and loading, so it describes exactly the records the entries came
    // from.
    signature = currentSignature();
}

void ReelEditor::Impl::updateCaptionColour(ReelEntry& entry)
{
    if (!entry.caption)
        return;
    QPalette pal = entry.caption->palette();
    const QColor colour = entry.horizontal ? QColor(255, 0, 0) : QColor(0, 0, 0);
    // Set for all three groups, so that the red of a horizontal reel stays when the window loses
    // focus or is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::WindowText, colour);
    entry.caption->setPalette(pal);
}

void ReelEditor::Impl::showBitmap(QLabel* label, const devtool::Bmp32& bitmap, std::int32_t background,
                                  int scaling, bool centred, int checkerSize) const
{
    // A reel with no rows to show has a strip of height 0, for which there is nothing to render.
    if (!label || label->width() <= 0 || label->height() <= 0)
        return;
    // Rendered at the label's present size, so a label that is resized needs another call.
    const QImage image = devtool::renderPreview(bitmap, label->size(), background, scaling, centred,
                                                checkerSize, kSilver, kWhiteRef, 1.0f);
    label->setPixmap(QPixmap::fromImage(image));
}

void ReelEditor::Impl::refreshStrip(const ReelEntry& entry) const
{
    if (hasForm())
        showBitmap(entry.strip, entry.band, kButtonFace, 1, false, 0);
}

QLabel* ReelEditor::Impl::bigReelLabel() const
{
    return qobject_cast<QLabel*>(control(QStringLiteral("BigReel")));
}

QLabel* ReelEditor::Impl::overlayLabel() const
{
    return qobject_cast<QLabel*>(control(QStringLiteral("Overlay")));
}

void ReelEditor::Impl::refreshViews()
{
    if (!hasForm())
        return;
    for (const auto& e : reels)
        refreshStrip(*e);
    showBitmap(bigReelLabel(), preview, kButtonFace, 3, true, 7);
    showBitmap(overlayLabel(), overlay, kButtonFace, 3, true, 7);
    showBitmap(qobject_cast<QLabel*>(control(QStringLiteral("Scratch"))), scratchStrip, kWhiteRef, 1, false,
               0);
    dfm::setLabelText(form->find(QStringLiteral("PreviewSize")),
                      QStringLiteral("%1 x %2").arg(preview.width).arg(preview.height));
    dfm::setLabelText(form->find(QStringLiteral("OverlaySize")),
                      QStringLiteral("%1 x %2").arg(overlay.width).arg(overlay.height));
}

void ReelEditor::Impl::fitStripArea()
{
    if (!stripArea)
        return;
    int right = 0, bottom = 0;
    // Direct children only, because their positions are relative to the area itself. The size is
    // worked out anew each time, so the area also shrinks after reels go, though never below the
    // visible part of the scroll area.
    for (QWidget* w : stripArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        right = std::max(right, w->x() + w->width());
        bottom = std::max(bottom, w->y() + w->height());
    }
    QSize size(right + 1, bottom + 1);
    if (scrollArea)
        size = size.expandedTo(scrollArea->viewport()->size());
    stripArea->resize(size);
}

void ReelEditor::Impl::setApplyUndo(bool on)
{
    // Without a window the buttons are not found and nothing happens.
    for (const char* name : {"Apply", "Undo"})
        if (QWidget* w = control(QLatin1String(name)))
            w->setEnabled(on);
}

void ReelEditor::Impl::markEdited()
{
    setApplyUndo(true);
}

bool ReelEditor::Impl::hasUnappliedEdits() const
{
    QWidget* apply = control(QStringLiteral("Apply"));
    return apply && apply->isEnabled();
}

void ReelEditor::Impl::setActionEnabled(const QString& name, bool on)
{
    QObject* o = form ? form->find(name) : nullptr;
    if (auto* menu = qobject_cast<QMenu*>(o))
        menu->menuAction()->setEnabled(on);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setEnabled(on);
}

// Copies one cell out of the held band, by the entry's symbol mode. The rows helper takes source
// rows across the full band width and puts them into a range of rows in the result.
devtool::Bmp32 ReelEditor::Impl::extractSymbol(int index, const ReelEntry& entry) const
{
    const devtool::Bmp32& band = entry.band;
    const int bandHeight = band.height, bandWidth = band.width, n = std::max(1, entry.symbolCount);
    const int d = entry.symbolHeight, e = d / 2, w = entry.symbolWidth;
    devtool::Bmp32 out;
    out.stretchFilter = band.stretchFilter;
    auto rows = [&](int srcTop, int srcBottom, int dstTop, int dstBottom) {
        devtool::drawTo(band, out, devtool::Rect(0, dstTop, w, dstBottom),
                        devtool::Rect(0, srcTop, bandWidth, srcBottom));
    };
    switch (entry.symbolMode) {
    case 1: {
        // The cell with half a cell above and below, wrapping round the band's ends. With cells of
        // 40 in a band of 400, symbol 0 takes rows 380 to 400 and then 0 to 60, while symbol 9
        // takes rows 340 to 400 and then 0 to 20.
        const int top = d * index - e, bottom = d * (index + 1) + e;
        out.setSize(w, 2 * d);
        if (top < 0) {
            rows(bandHeight - e, bandHeight, 0, e);
            rows(0, d + e, e, 2 * d);
        } else if (bottom > bandHeight) {
            rows(top, bandHeight, 0, bandHeight - top);
            rows(0, e, d + e, 2 * d);
        } else {
            rows(top, bottom, 0, 2 * d);
        }
        return out;
    }
    case 2: {
        // Half as many cells, each twice as high: 12 symbols on 480 rows give 6 cells of 80. An
        // index past the last cell draws nothing, and with fewer than 2 symbols the result stays
        // without a size.
        const int m = n / 2;
        if (m < 1)
            return out;
        const int c = bandHeight / m;
        out.setSize(w, c);
        if (index >= 0 && c * (index + 1) <= bandHeight)
            rows(c * index, c * (index + 1), 0, c);
        return out;
    }
    default: {
        const int c = bandHeight / n;
        out.setSize(w, d);
        rows(c * index, c * (index + 1), 0, c);
        // The held band of a horizontal reel is turned clockwise, so the cell is turned back to
        // stand as it does in the layout; a cell of w x d becomes d x w.
        if (entry.horizontal)
            rotateCounterClockwise(out, out);
        return out;
    }
    }
}

// Expects the band as it came in, not yet turned. Wider than high means horizontal, and a square
// one counts as vertical: 300 x 40 is turned to 40 x 300, and 10 symbols then get cells 40 wide
// and 30 high. The sizes are therefore read after the turn. The saved fields stay as they were, so
// the change can still be undone.
void ReelEditor::Impl::adoptNewBand(ReelEntry& entry)
{
    entry.horizontal = entry.band.height < entry.band.width;
    if (entry.horizontal)
        rotateClockwise(entry.band, entry.band);
    updateCaptionColour(entry);
    entry.symbolWidth = entry.band.width;
    entry.symbolHeight = entry.band.height / std::max(1, entry.symbolCount);
}

void ReelEditor::Impl::apply()
{
    if (host.markModified)
        host.markModified();
    struct Written {
        int index;
        std::uint8_t tag;
        std::vector<std::uint8_t> bytes;
    };
    // Collected so that tagChanged runs only when all records are written and the cabinet is
    // rebuilt. From the first of those callbacks on, the reel entries are no longer read.
    std::vector<Written> written;
    if (tamb::Layout* l = layout()) {
        for (auto it = reels.rbegin(); it != reels.rend(); ++it) {
            const ReelEntry& e = **it;
            // Looked up by serial because positions in the layout may have shifted since the load.
            auto rec = std::find_if(l->records.begin(), l->records.end(),
                                    [&e](const tamb::LayoutRecord& r) { return r.id == e.recordSerial; });
            // A record retyped since the load is gone for this entry: its tag of that number
            // means something else.
            if (rec == l->records.end() || static_cast<std::int32_t>(rec->type) != e.componentType)
                continue;
            const devtool::Bmp32 picture = bandAsStored(e);
            const auto tag = static_cast<std::uint8_t>(pictureTag(e.componentType));
            // The whole record is decoded and encoded again with just the picture's tag replaced,
            // so its other tags go back along with it.
            tamb::RecTags tags;
            if (!rec->decode(tags))
                continue;
            std::vector<std::uint8_t> bytes = encodeBmp(picture);
            tamb::setTag(tags.typeTags, tag, tamb::Bytes(bytes.begin(), bytes.end()));
            // A record the writer would refuse is left as it was rather than made unreadable.
            std::optional<tamb::LayoutRecord> encoded = tamb::encodeRecord(tags);
            if (!encoded)
                continue;
            // Only type and contents are taken over; the record keeps its id, by which the entry
            // finds it at the next Apply.
            rec->type = encoded->type;
            rec->props = encoded->props;
            // The index stays right until it is reported, since this loop neither adds nor removes
            // records. The bytes can be moved because setTag was given a copy.
            written.push_back({static_cast<int>(rec - l->records.begin()), tag, std::move(bytes)});
        }
    }
    if (host.rebuildCabinet)
        host.rebuildCabinet();
    if (host.tagChanged)
        for (const Written& w : written)
            host.tagChanged(w.index, w.tag, w.bytes);
    setApplyUndo(false);
}

void ReelEditor::Impl::undoAll()
{
    // Goes back to the state saved at load for every reel, edited or not; the layout is not
    // touched.
    for (auto it = reels.rbegin(); it != reels.rend(); ++it)
        restoreSaved(**it);
    setApplyUndo(false);
}

} // namespace toolreel
