// Moving symbols in the Reel Editor: which presses start a drag, the event filter's mouse, wheel
// and drag handling, what a drop does to the strips, the preview, the overlay and the scratchpad,
// placing a picture into a symbol slot, the Roll buttons, and the bulk copies into the scratchpad.
#include "editors/reel/reeleditorimpl.h"
#include "forms/form.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace toolreel {

namespace {

// A pointer over the scratchpad is read in cells of 30 x 21, while scratchStrip holds 80 x 56
// pixels per cell. Both have the same proportions, so these four numbers must change together. The
// 21 is also the row height on a reel strip.
constexpr int kPlaceRow = 21, kPlaceCellWidth = 30, kThumbWidth = 80, kThumbHeight = 56;
constexpr std::uint32_t kPlaceWhite = 0xFFFFFFFFu;

// Halves away from zero, as the editor reads every pointer position.
int placeRound(double v)
{
    return static_cast<int>(std::lround(v));
}

devtool::Rect wholeOf(const Img32& image)
{
    return devtool::Rect(0, 0, image.width, image.height);
}

// Every pixel moves by one step; the line pushed out comes in on the other side.
void rollPixels(devtool::Bmp32& b, int dx, int dy)
{
    // The rotations below need at least one row and one column to form a valid range.
    if (b.isEmpty())
        return;
    auto rowAt = [&b](int y) { return b.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.width; };
    for (int y = 0; dx != 0 && y < b.height; ++y) {
        // A step left turns a row 1 2 3 4 into 2 3 4 1; a step right gives 4 1 2 3.
        if (dx < 0)
            std::rotate(rowAt(y), rowAt(y) + 1, rowAt(y) + b.width);
        else
            std::rotate(rowAt(y), rowAt(y) + b.width - 1, rowAt(y) + b.width);
    }
    // Rows lie one after another in pixels with nothing between them, so a vertical step is one
    // rotation of the whole buffer by a row's width.
    if (dy < 0)
        std::rotate(b.pixels.begin(), rowAt(1), b.pixels.end());
    else if (dy > 0)
        std::rotate(b.pixels.begin(), rowAt(b.height - 1), b.pixels.end());
}

// Slots run left to right, two to a row: column 1 of row 3 is slot 7. The result has no bounds, so
// callers compare it with kScratchSlots before indexing.
int scratchSlotOf(int column, int row)
{
    return column + 2 * row;
}

// The reverse mapping, in pixels of scratchStrip: slot 5 is column 1 of row 2 and gives the
// rectangle 80, 112, 160, 168.
devtool::Rect scratchCell(int slot)
{
    const int x = kThumbWidth * (slot % 2), y = kThumbHeight * (slot / 2);
    return devtool::Rect(x, y, x + kThumbWidth, y + kThumbHeight);
}

} // namespace

// The first pixel of the last row decides the key colour. Pixels of that colour anywhere in the
// picture get alpha 0 but keep their colour; the others become fully opaque, so partial alpha from
// before is lost.
void makeColourKeyTransparent(devtool::Bmp32& bitmap)
{
    if (bitmap.isEmpty())
        return;
    const std::uint32_t key = bitmap.pixel(0, bitmap.height - 1) & 0xFFFFFFu;
    for (std::uint32_t& p : bitmap.pixels)
        p = (p & 0xFFFFFFu) == key ? (p & 0xFFFFFFu) : (p | 0xFF000000u);
}

// Centres the picture on a white 80 x 56 ground. The ground is painted before the empty test, so
// an empty picture still gives a white thumbnail.
void drawThumbnail(const devtool::Bmp32& picture, devtool::Bmp32& thumbnail)
{
    thumbnail.setSize(kThumbWidth, kThumbHeight);
    thumbnail.fill(kPlaceWhite);
    if (picture.isEmpty())
        return;
    // The ratio is kept in single precision, so 160 x 56 gives a height just below 28.
    const float r = static_cast<float>(static_cast<double>(picture.width) / picture.height);
    int w = kThumbWidth, h = kThumbHeight;
    // A picture no wider than it is high takes the full height: 40 x 80 has the ratio 0.5, so w is
    // 28 and it spans x 26 to 54.
    if (r <= 1.0f)
        w = static_cast<int>(std::trunc(static_cast<double>(r) * kThumbHeight));
    else
        h = static_cast<int>(std::trunc(kThumbWidth / static_cast<double>(r)));
    devtool::drawTo(picture, thumbnail,
                    devtool::Rect((kThumbWidth - w) / 2, (kThumbHeight - h) / 2, (w + kThumbWidth) / 2,
                                  (h + kThumbHeight) / 2),
                    wholeOf(picture));
}

// Besides answering, this records the pressed cell: dragSymbol for a strip, scratchDragRow and
// scratchDragColumn for the scratchpad. isOtherCell and both drop methods read those fields, so it
// has to run before them. Shift blocks a drag from the preview and the overlay, but not from a
// strip or the scratchpad.
bool ReelEditor::Impl::canStartDrag(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                    int x, int y)
{
    if (button != Qt::LeftButton || !widget)
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (auto* strip = qobject_cast<QLabel*>(widget); ReelEntry* e = reelByStrip.value(strip, nullptr)) {
        if (e->band.isEmpty())
            return false;
        // This is the row under the pointer, not yet a symbol number: y 45 gives row 2. The drop
        // methods halve it when symbolMode is 2.
        dragSymbol = y / kPlaceRow;
        return true;
    }
    if (widget == bigReelLabel())
        return !shift && !preview.isEmpty();
    if (widget == overlayLabel())
        return !shift && !overlay.isEmpty();
    if (widget == control(QStringLiteral("Scratch"))) {
        if (scratchStrip.isEmpty())
            return false;
        scratchDragRow = y / kPlaceRow;
        scratchDragColumn = x / kPlaceCellWidth;
        return true;
    }
    return false;
}

// Keeps a press that barely moves from counting as a drop onto itself. The scratchpad compares row
// and column, other targets just the row; a different widget is accepted whatever the cell. A
// press at 35, 25 on the scratchpad is column 1, row 1, so a release at 10, 25 is another cell.
bool ReelEditor::Impl::isOtherCell(QWidget* target, QWidget* source, int x, int y) const
{
    const int row = y / kPlaceRow;
    if (target == control(QStringLiteral("Scratch")))
        return row != scratchDragRow || x / kPlaceCellWidth != scratchDragColumn || target != source;
    return row != dragSymbol || target != source;
}

// Works in two steps: fetch a picture from the source, using the cell stored at the press, then
// apply it to the target. A source that is none of the known views changes nothing.
void ReelEditor::Impl::dropOnView(QWidget* target, QWidget* source, int y)
{
    QWidget* scratch = control(QStringLiteral("Scratch"));
    devtool::Bmp32 picture;
    if (source && source == scratch) {
        const int slot = scratchSlotOf(scratchDragColumn, scratchDragRow);
        if (slot >= 0 && slot < kScratchSlots && scratchSlots[static_cast<std::size_t>(slot)])
            picture = *scratchSlots[static_cast<std::size_t>(slot)];
        else {
            // An empty scratch slot acts as a white picture of thumbnail size, so it can be
            // dropped like a filled one.
            picture.setSize(kThumbWidth, kThumbHeight);
            picture.fill(kPlaceWhite);
        }
    } else if (source && source == bigReelLabel()) {
        picture = preview;
    } else if (source && source == overlayLabel()) {
        picture = overlay;
    } else if (ReelEntry* e = reelByStrip.value(qobject_cast<QLabel*>(source), nullptr)) {
        // The reel and previewTop outlast the drag: rollPreview uses them to move the preview
        // along the band, so both must describe the same symbol.
        dragReel = e;
        // With symbolMode 2 two strip rows belong to one symbol: rows 6 and 7 both give 3. The
        // field itself is changed, so this must happen once per drag and after isOtherCell has
        // compared rows.
        if (e->symbolMode == 2)
            dragSymbol /= 2;
        picture = extractSymbol(dragSymbol, *e);
        previewTop = e->symbolHeight * dragSymbol;
    } else {
        return;
    }
    if (target && target == bigReelLabel()) {
        // The overlay is drawn onto an existing preview, scaled to its full size; other sources,
        // or an empty preview, replace the preview.
        if (source == overlayLabel() && !preview.isEmpty())
            devtool::drawTo(overlay, preview, wholeOf(preview), wholeOf(overlay));
        else
            preview = picture;
    } else if (target && target == overlayLabel()) {
        overlay = picture;
        overlay.drawMode = 1;
        makeColourKeyTransparent(overlay);
    } else if (ReelEntry* e = reelByStrip.value(qobject_cast<QLabel*>(target), nullptr)) {
        // Pictures from the preview or the scratchpad are placed inside the border; those from a
        // strip or the overlay use the whole cell.
        const bool withBorder = source == bigReelLabel() || source == scratch;
        if (placeSymbol(y / kPlaceRow, *e, picture, withBorder))
            markEdited();
    }
}

void ReelEditor::Impl::putThumbnail(int slot, const devtool::Bmp32& picture)
{
    devtool::Bmp32 thumb;
    drawThumbnail(picture, thumb);
    const devtool::Rect cell = scratchCell(slot);
    thumb.copyRect(0, 0, kThumbWidth, kThumbHeight, scratchStrip, cell.left, cell.top);
}

// Stores the full-size picture in the slot and a thumbnail in the matching cell of scratchStrip.
// The two must be updated together, because the strip is what shows and the slot is what a later
// drag takes.
void ReelEditor::Impl::dropOnScratch(QWidget* source, int x, int y)
{
    const int t = scratchSlotOf(x / kPlaceCellWidth, y / kPlaceRow);
    if (t < 0 || t >= kScratchSlots)
        return;
    auto& target = scratchSlots[static_cast<std::size_t>(t)];
    if (source && source == control(QStringLiteral("Scratch"))) {
        const int from = scratchSlotOf(scratchDragColumn, scratchDragRow);
        const devtool::Rect start = scratchCell(from), cell = scratchCell(t);
        if (from >= 0 && from < kScratchSlots) {
            // Source and target cells lie in the same strip picture, so the pixels are read
            // through a second image value.
            const Img32 thumb = scratchStrip;
            thumb.copyRect(start.left, start.top, kThumbWidth, kThumbHeight, scratchStrip, cell.left,
                           cell.top);
        }
        // The target gets a bitmap of its own, so both slots can later be changed or released
        // independently.
        if (from >= 0 && from < kScratchSlots && from != t && scratchSlots[static_cast<std::size_t>(from)]) {
            const devtool::Bmp32& src = *scratchSlots[static_cast<std::size_t>(from)];
            auto copy = std::make_unique<devtool::Bmp32>();
            copy->stretchFilter = src.stretchFilter;
            copy->setSize(src.width, src.height);
            src.drawAt(*copy, 0, 0);
            // A source cell without a picture clears the target slot. The two indexes can be equal
            // although the cells differ: column 2 of row 0 and column 0 of row 1 both give slot 2.
            // Without the test that slot would lose its picture.
            target = std::move(copy);
        } else if (from != t) {
            target.reset();
        }
        return;
    }
    target = std::make_unique<devtool::Bmp32>();
    devtool::Bmp32 picture;
    if (source && source == bigReelLabel())
        picture = preview;
    else if (source && source == overlayLabel())
        picture = overlay;
    else if (ReelEntry* e = reelByStrip.value(qobject_cast<QLabel*>(source), nullptr)) {
        if (e->symbolMode == 2)
            dragSymbol /= 2;
        picture = extractSymbol(dragSymbol, *e);
    } else
        return;
    // The filter setting goes along with the pixels, so scaling from the slot later behaves as it
    // would from the source.
    target->stretchFilter = picture.stretchFilter;
    putThumbnail(t, picture);
    target->setSize(picture.width, picture.height);
    picture.drawAt(*target, 0, 0);
}

// Returns false just when the user cancels, which tells dropOnView not to mark the reel as edited.
// True also comes back where there is no cell to draw into.
bool ReelEditor::Impl::placeSymbol(int s, ReelEntry& entry, const devtool::Bmp32& picture, bool withBorder)
{
    const int n = entry.symbolCount;
    const int bx = withBorder ? borderX : 0, by = withBorder ? borderY : 0;
    const int needed = picture.height + 2 * by;
    // A horizontal reel keeps its symbols turned in the band, so the picture's height is compared
    // with symbolWidth there. The picture's width plays no part in the test.
    if (entry.horizontal ? needed != entry.symbolWidth : needed != entry.symbolHeight) {
        // With a non-zero symbolMode the count covers half steps: 24 means 12 whole symbols.
        const int m = entry.symbolMode != 0 ? n / 2 : n;
        const QString text = QStringLiteral("Symbol size %1x%2 <> Band symbol size %3x%4, Resize Band?")
                                 .arg(picture.width)
                                 .arg(picture.height)
                                 .arg(entry.band.width)
                                 .arg(m != 0 ? entry.band.height / m : 0);
        const int answer = ask(QMessageBox::Warning, QStringLiteral("Size Difference"), text,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // No carries on with the band as it is; Yes resizes it first.
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes) {
            fitBandToSymbol(entry, picture);
            updateCaptionColour(entry);
        }
    }
    // Read after any resize: a resized band's symbols have the picture's size.
    const int d = entry.symbolHeight, w = entry.symbolWidth;
    devtool::Bmp32& band = entry.band;
    const int H = band.height;
    const devtool::Rect whole = wholeOf(picture);
    switch (entry.symbolMode) {
    case 1: {
        const int e = d / 2, top = d * s - e, bottom = e + d * (s + 1);
        if (top >= 0 && bottom <= H) {
            devtool::drawTo(picture, band, devtool::Rect(0, top, w, bottom), whole);
            break;
        }
        const int k = top < 0 ? e : e + d, r = top < 0 ? H - e : H - e - d;
        devtool::drawTo(picture, band, devtool::Rect(0, r, w, H), devtool::Rect(0, 0, w, k));
        devtool::drawTo(picture, band, devtool::Rect(0, 0, w, picture.height - k),
                        devtool::Rect(0, k, w, picture.height));
        break;
    }
    case 2: {
        const int q = n / 2;
        // Also keeps the division below from dividing by zero.
        if (q < 1)
            return true;
        const int c = H / q, i = s / 2, top = c * i, bottom = c * (i + 1);
        if (top < 0)
            return true;
        if (bottom <= H) {
            devtool::drawTo(picture, band, devtool::Rect(0, top, band.width, bottom), whole);
            break;
        }
        // Past the last whole cell the picture straddles the seam: its upper half goes to the
        // band's last lines, the remainder to the first ones.
        const int e = d / 2;
        devtool::drawTo(picture, band, devtool::Rect(0, H - e, band.width, H), devtool::Rect(0, 0, w, e));
        devtool::drawTo(picture, band, devtool::Rect(0, 0, band.width, e), devtool::Rect(0, e, w, c));
        break;
    }
    default: {
        if (n <= 0)
            return true;
        const int c = H / n;
        // The cell less its border: with w 200, c 100, s 3, bx 4 and by 2 it is 4, 302, 196, 398.
        const int L = bx, T = by + c * s, R = w - bx, B = c * (s + 1) - by;
        if (entry.horizontal) {
            devtool::Bmp32 turned;
            rotateClockwise(picture, turned);
            // The turned bitmap is a new one, so the drawing settings have to be passed on by
            // hand.
            turned.drawMode = picture.drawMode;
            turned.stretchFilter = picture.stretchFilter;
            devtool::drawTo(turned, band, devtool::Rect(L, T, R, B), wholeOf(turned));
        } else {
            // An upright picture is centred at its own size: 180 x 90 in the cell above gives dx 6
            // and dy 3, so it covers 10, 305, 190, 395. An odd remainder widens the rectangle by
            // one pixel.
            const int dx = (R - picture.width - L) / 2, dy = (B - picture.height - T) / 2;
            devtool::drawTo(picture, band, devtool::Rect(L + dx, T + dy, R - dx, B - dy), whole);
        }
        break;
    }
    }
    return true;
}

// The border is counted in whatever the source of the drop. Pictures that are not wider than high
// make the reel horizontal, with width and height swapped in the band: 80 x 120 without border and
// 12 symbols gives a band of 120 x 960. The existing symbols are scaled into the new size, not
// discarded.
void ReelEditor::Impl::fitBandToSymbol(ReelEntry& entry, const devtool::Bmp32& picture)
{
    const int W = picture.width + 2 * borderX, H = picture.height + 2 * borderY;
    const bool landscape = picture.height < picture.width;
    entry.horizontal = !landscape;
    const int m = entry.symbolMode != 0 ? entry.symbolCount / 2 : entry.symbolCount;
    const devtool::Bmp32 old = entry.band;
    entry.band.setSize(landscape ? W : H, m * (landscape ? H : W));
    entry.symbolWidth = landscape ? W : H;
    entry.symbolHeight = landscape ? H : W;
    devtool::drawTo(old, entry.band, wholeOf(entry.band), wholeOf(old));
}

// Directions 0 to 3 are up, down, left and right. Steps across the band only rotate the preview's
// pixels; steps along it read the next line from the band, so neighbouring symbols come into view.
void ReelEditor::Impl::rollPreview(int direction)
{
    if (preview.isEmpty())
        return;
    // A horizontal reel runs sideways, so its codes move to 4 to 7: up and down become pixel
    // steps, left and right become steps along the band.
    if (dragReel && dragReel->horizontal)
        direction += 4;
    switch (direction) {
    case 2: rollPixels(preview, -1, 0); return;
    case 3: rollPixels(preview, 1, 0); return;
    case 4: rollPixels(preview, 0, -1); return;
    case 5: rollPixels(preview, 0, 1); return;
    case 0:
    case 1:
    case 6:
    case 7: break;
    default: return;
    }
    if (!dragReel || dragReel->band.height <= 0)
        return;
    const devtool::Bmp32& band = dragReel->band;
    const int H = band.height;
    const bool back = direction == 0 || direction == 6;
    previewTop = ((previewTop + (back ? -1 : 1)) % H + H) % H;
    devtool::Bmp32 view;
    view.setSize(dragReel->symbolWidth, dragReel->symbolHeight);
    const int columns = std::min(view.width, band.width);
    for (int r = 0; r < view.height && columns > 0; ++r) {
        const int from = (previewTop + r) % H;
        std::copy_n(band.pixels.begin() + static_cast<std::ptrdiff_t>(from) * band.width, columns,
                    view.pixels.begin() + static_cast<std::ptrdiff_t>(r) * view.width);
    }
    if (direction >= 6)
        rotateCounterClockwise(view, view);
    // Drawn into the existing bitmap, so the preview keeps its size.
    view.drawAt(preview, 0, 0);
}

// Unlike the preview, the overlay has no band behind it, so all four directions just rotate its
// pixels. Other codes do nothing.
void ReelEditor::Impl::rollOverlay(int direction)
{
    if (overlay.isEmpty())
        return;
    static constexpr int kSteps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    if (direction >= 0 && direction < 4)
        rollPixels(overlay, kSteps[direction][0], kSteps[direction][1]);
}

void ReelEditor::Impl::loadPreviewImage()
{
    pictureRequest.initialDir = bandFolder();
    pictureRequest.fileName.clear();
    if (!runFileDialog(pictureRequest))
        return;
    bandFolder() = folderOfFile(pictureRequest.fileName);
    QWidget* on = popupComponent(QStringLiteral("BigReelMenu"));
    if (!on)
        return;
    // The Tag of the component the menu was opened on picks the target: 0 the preview, 1 the
    // overlay. A component without that property reads as 0.
    const int tag = on->property("Tag").toInt();
    if (tag == 0) {
        if (loadBmpOrImage(pictureRequest.fileName, preview))
            preview.forceOpaque();
    } else if (tag == 1) {
        if (loadBmpOrImage(pictureRequest.fileName, overlay)) {
            makeColourKeyTransparent(overlay);
            overlay.drawMode = 1;
        }
    }
}

// Occupied slots are never overwritten; copying stops once none is free.
void ReelEditor::Impl::copySymbolsToScratch()
{
    ReelEntry* r = popupReel();
    if (!r)
        return;
    for (int k = 0; k < r->symbolCount; ++k) {
        int slot = -1;
        for (int i = 1; i <= kScratchSlots && slot < 0; ++i) {
            // The search starts after the slot filled last and wraps round, trying that slot
            // itself at the end. After slot 5 it looks at 6 first.
            const int s = (lastScratchFilled + i) % kScratchSlots;
            if (!scratchSlots[static_cast<std::size_t>(s)])
                slot = s;
        }
        if (slot < 0)
            return;
        const devtool::Bmp32 picture = extractSymbol(k, *r);
        scratchSlots[static_cast<std::size_t>(slot)] = std::make_unique<devtool::Bmp32>(picture);
        putThumbnail(slot, picture);
        lastScratchFilled = slot;
    }
}

void ReelEditor::Impl::loadSymbolsToScratch()
{
    // pictureRequest is shared with loadPreviewImage, so the filter and extension set here stay in
    // it.
    pictureRequest.filter = QStringLiteral("Reel Images (*.bmp, *.jpg, *.png)|*.bmp;*.jpg;*.png");
    pictureRequest.defaultExt = QStringLiteral("bmp");
    if (!runFileDialog(pictureRequest))
        return;
    for (const QString& file : pictureRequest.files) {
        const auto free =
            std::find_if(scratchSlots.begin(), scratchSlots.end(), [](const auto& s) { return !s; });
        // When the slots run out, the remaining chosen files are skipped.
        if (free == scratchSlots.end())
            return;
        auto bitmap = std::make_unique<devtool::Bmp32>();
        // A file that fails to load still takes its slot, with an empty bitmap.
        if (!loadImageFile(file, *bitmap))
            *bitmap = devtool::Bmp32();
        const int slot = static_cast<int>(free - scratchSlots.begin());
        // The image is stretched over the whole cell, without the centring putThumbnail does. It
        // must be drawn before the move below, which leaves bitmap null.
        devtool::drawTo(*bitmap, scratchStrip, scratchCell(slot), wholeOf(*bitmap));
        *free = std::move(bitmap);
    }
}

void ReelEditor::Impl::startDrag(QWidget* widget)
{
    // Cleared before the nested loop, so a mouse move arriving during the drag cannot start a
    // second one.
    pressTarget = nullptr;
    dragSource = widget;
    QPointer<QDrag> drag = new QDrag(widget);
    auto* data = new QMimeData;
    // The data is just a marker by which the drop side knows its own drags; the real source is
    // dragSource, which therefore has to stay set until exec returns.
    data->setData(QLatin1String(kReelDragMime), QByteArrayLiteral("1"));
    drag->setMimeData(data);
    if (execDrag)
        execDrag(*drag);
    else
        drag->exec(Qt::CopyAction);
    dragSource = nullptr;
    // The widget, and the drag with it, may be gone after the nested loop.
    if (drag)
        drag->deleteLater();
}

// Returning true consumes the event; false lets the widget handle it as usual. A press is only
// remembered here, and the drag begins with the first move while the left button is held.
bool ReelEditor::Impl::widgetEvent(QWidget* w, QEvent* event)
{
    ReelEntry* strip = reelByStrip.value(qobject_cast<QLabel*>(w), nullptr);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPointF p = me->position();
        if (canStartDrag(w, me->button(), me->modifiers(), placeRound(p.x()), placeRound(p.y())))
            pressTarget = w;
        refreshViews();
        return false;
    }
    case QEvent::MouseButtonRelease: pressTarget = nullptr; return false;
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (pressTarget && pressTarget.data() == w && (me->buttons() & Qt::LeftButton))
            startDrag(w);
        return false;
    }
    case QEvent::Enter:
        if (strip)
            wheelReel = strip;
        return false;
    case QEvent::Leave:
        if (strip)
            wheelReel = nullptr;
        return false;
    case QEvent::Wheel: {
        // Consumed over a strip, so the strip area does not scroll under the pointer.
        if (!strip)
            return false;
        auto* we = static_cast<QWheelEvent*>(event);
        const QPoint angle = we->angleDelta();
        // Some platforms report the wheel as horizontal while a modifier key is held, so x is used
        // when y is 0.
        rollBand((we->modifiers() & Qt::ShiftModifier) != 0, angle.y() != 0 ? angle.y() : angle.x());
        // Only the rolled band changed: its strip is all there is to redraw.
        if (wheelReel)
            refreshStrip(*wheelReel);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
        auto* de = static_cast<QDragMoveEvent*>(event);
        if (!de->mimeData() || !de->mimeData()->hasFormat(QLatin1String(kReelDragMime)) || !dragSource)
            return false;
        const QPoint p(placeRound(de->position().x()), placeRound(de->position().y()));
        if (isOtherCell(w, dragSource.data(), p.x(), p.y())) {
            de->acceptProposedAction();
        } else if (event->type() == QEvent::DragEnter) {
            // Qt sends no move events to a widget that refuses the enter event. Entering over the
            // pressed cell is therefore accepted with no action, so that moving on to another cell
            // can still be accepted.
            de->setDropAction(Qt::IgnoreAction);
            de->accept();
        } else {
            de->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(event);
        if (!de->mimeData() || !de->mimeData()->hasFormat(QLatin1String(kReelDragMime)) || !dragSource)
            return false;
        const QPoint p(placeRound(de->position().x()), placeRound(de->position().y()));
        QWidget* source = dragSource.data();
        // Tested again at the release point, since the pointer may be back over the pressed cell.
        if (!isOtherCell(w, source, p.x(), p.y())) {
            de->ignore();
            return true;
        }
        de->acceptProposedAction();
        if (w == control(QStringLiteral("Scratch")))
            dropOnScratch(source, p.x(), p.y());
        else
            dropOnView(w, source, p.y());
        refreshViews();
        return true;
    }
    default: return false;
    }
}

// Runs a drag without mouse or QDrag, through the same methods as real events. Parts 1 and 2 give
// the source and its point, parts 3 and 4 the target and its point. The press check must come
// first, because it stores the cell the later steps read.
QString ReelEditor::Impl::testDrag(const QStringList& parts)
{
    QWidget* source = testTarget(parts.value(1));
    QWidget* target = testTarget(parts.value(3));
    if (!source || !target)
        return QStringLiteral("bad target");
    int sx = 0, sy = 0, tx = 0, ty = 0;
    parsePair(parts.value(2), sx, sy);
    parsePair(parts.value(4), tx, ty);
    const bool started = canStartDrag(source, Qt::LeftButton, Qt::NoModifier, sx, sy);
    refreshViews();
    if (!started)
        return QStringLiteral("no drag");
    if (!isOtherCell(target, source, tx, ty))
        return QStringLiteral("not accepted");
    if (target == control(QStringLiteral("Scratch")))
        dropOnScratch(source, tx, ty);
    else
        dropOnView(target, source, ty);
    refreshViews();
    return QStringLiteral("dropped") + QStringLiteral(" || ") + dumpState();
}

} // namespace toolreel
