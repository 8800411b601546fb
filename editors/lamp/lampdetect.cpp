// The lamp wizard's lamp operations: taking the sheets, switching views, marking the layout's
// picture lamps, Create All, the selection, Create Selected, the free-form cut, deleting and the
// putting back of the sheets where a deleted lamp was.
#include "editors/lamp/lampwizardimpl.h"

#include "editors/lookalike/imageconvert.h"
#include "forms/form.h"

#include <QRadioButton>
#include <QWidget>

#include <algorithm>

namespace {

// Opaque black stands for outside: the scratch sheet is filled with it before a cut is drawn, and
// mask pixels of a deleted lamp go back to it in the off, on and second on views.
constexpr std::uint32_t kDetectBlack = 0xFF000000u;
constexpr std::uint32_t kDetectInside = 0xFFFFFFFFu;
// Drops the alpha byte, so that two pixels compare by colour alone.
constexpr std::uint32_t kDetectRgb = 0x00FFFFFFu;
// Applies to width and height alike: a box of 6 by 6 makes a lamp, one of 5 by 40 does not.
constexpr int kDetectMinSide = 6;
constexpr int kDetectLampSlots = 12;
// In the order of the sheets tried in setSheets, whose loop index picks from both lists.
constexpr const char* kDetectViewButtons[] = {"MaskView", "OffView", "OnView"};

bool detectPresent(const devtool::Bmp32* b)
{
    return b && b->width > 0 && b->height > 0;
}

// A sheet's pixel, when the sheet is there and holds (x, y).
bool detectRead(const devtool::Bmp32* b, int x, int y, std::uint32_t& out)
{
    // On failure the output keeps its old value; the callers preset it to 0 and look at the result
    // where the difference matters.
    if (!b || !b->contains(x, y))
        return false;
    out = b->pixel(x, y);
    return true;
}

void detectWrite(devtool::Bmp32& b, int x, int y, std::uint32_t v)
{
    // Writes off the sheet are dropped, so callers can walk a lamp's whole box even where the
    // sheets differ in size or are absent.
    if (b.contains(x, y))
        b.pixel(x, y) = v;
}

Img32 detectPicture(int w, int h)
{
    // Pixels start at 0, and stay so where no sheet supplies a value.
    Img32 p;
    p.setSize(w, h, 0);
    return p;
}

// Record n of the list decoded with its lamp description, when it is a lamp (type 4) that decodes.
bool detectLamp(const std::vector<tamb::LayoutRecord>& records, int n, tamb::RecTags& tags,
                layoutrec::LampInfo& info)
{
    // The index is tested before the list is touched, so callers may pass the -1 of a failed
    // addLampRecord. The tags and the description hold usable values only when true is returned.
    if (n < 0 || static_cast<std::size_t>(n) >= records.size())
        return false;
    const tamb::LayoutRecord& record = records[static_cast<std::size_t>(n)];
    if (record.type != 4 || !record.decode(tags))
        return false;
    info = layoutrec::lampInfo(record, tags);
    return true;
}

void detectSet(Img32& p, int x, int y, std::uint32_t v)
{
    if (p.contains(x, y))
        p.pixel(x, y) = v;
}

} // namespace

// Keeps the caller's sheets by pointer, so they must outlive their use here. The sheets stay the
// source of true colours, while the copies take the marks of lamps already made.
void LampWizard::Impl::setSheets(devtool::Bmp32* mask, devtool::Bmp32* off, devtool::Bmp32* on,
                                 devtool::Bmp32* on2)
{
    maskSheet = mask;
    offSheet = off;
    onSheet = on;
    on2Sheet = on2;
    const auto fillFrom = [](devtool::Bmp32& copy, const devtool::Bmp32* sheet) {
        // Only an empty copy is filled. A copy that already has a size keeps its marks when the
        // sheets are handed over again; refresh is what replaces the copies regardless.
        if ((copy.width <= 0 || copy.height <= 0) && sheet)
            copy.assign(*sheet);
    };
    fillFrom(offCopy, off);
    fillFrom(onCopy, on);
    fillFrom(on2Copy, on2);
    fillFrom(maskCopy, mask);
    fillFrom(workMask, mask);
    // The first sheet present, tried as mask, off, on, gives the scratch sheet its size and
    // decides which view button is checked. That size later serves as the area a lamp must lie in
    // to be loaded or deleted in bulk.
    const devtool::Bmp32* order[] = {mask, off, on};
    for (int k = 0; k < 3; ++k) {
        if (!detectPresent(order[k]))
            continue;
        scratch.setSize(order[k]->width, order[k]->height);
        if (form)
            if (auto* b = qobject_cast<QRadioButton*>(form->find(QLatin1String(kDetectViewButtons[k]))))
                b->setChecked(true);
        break;
    }
    scratch.fill(kDetectBlack);
    transparentArgb = devtool::vclToArgb(transparentColour);
    if (form && form->window) {
        form->window->show();
        form->window->raise();
        form->window->activateWindow();
    }
}

// Starts over from the sheets, dropping the marks in the copies and the record of which lamps were
// created here. The layout's records are untouched, so lamps made earlier are counted as loaded
// afterwards.
void LampWizard::Impl::refresh()
{
    if (!maskSheet || !offSheet || !onSheet || !on2Sheet)
        return;
    const int v = view;
    createdCount = loadedCount = 0;
    createdIds.clear();
    offCopy.assign(*offSheet);
    onCopy.assign(*onSheet);
    on2Copy.assign(*on2Sheet);
    maskCopy.assign(*maskSheet);
    workMask.assign(*maskSheet);
    // View 4 has no copy of its own. Leaving it makes setView load the existing lamps instead of
    // saving the display, which would overwrite one of the copies just refreshed with old content.
    view = 4;
    setView(v);
}

// The display is the working surface of the current view. Its content is saved to the copy of the
// view being left before the new view's copy is shown, so edits survive switching back and forth.
void LampWizard::Impl::setView(int v)
{
    setControlEnabled("AutoCreate", false);
    setControlEnabled("CreateSelected", false);
    setControlEnabled("ClearSelections", false);
    if (form)
        if (auto* hint = qobject_cast<QWidget*>(form->find(QStringLiteral("Label1"))))
            hint->setVisible(v != 0);
    // Must run before the source is copied to the display. On leaving view 4 the existing lamps
    // are marked in the copies first, so the view shown next already contains them.
    switch (view) {
    case 0: maskCopy.assign(display); break;
    case 1: offCopy.assign(display); break;
    case 2: onCopy.assign(display); break;
    case 3: on2Copy.assign(display); break;
    case 4: loadExistingLamps(); break;
    default: break;
    }
    const devtool::Bmp32* source = v == 0   ? &maskCopy
                                   : v == 1 ? &offCopy
                                   : v == 2 ? &onCopy
                                   : v == 3 ? &on2Copy
                                            : nullptr;
    // Any view number outside 0 to 3 leaves the display as it is.
    if (source) {
        display.assign(*source);
        display.stretchFilter = 0;
        if (v == 0)
            setControlEnabled("AutoCreate", true);
    }
    view = v;
    refreshSheet();
}

// Marks the current group's picture lamps in all copies. The colours are swapped on purpose of
// display: the off copy receives the on colour and the on copy the off colour, so a placed lamp
// stands out from the sheet around it. Lamps without an off picture, or not within the sheet area,
// are neither marked nor counted.
void LampWizard::Impl::loadExistingLamps()
{
    std::vector<tamb::LayoutRecord>& records = host.records();
    const devtool::Rect area(0, 0, scratch.width, scratch.height);
    for (int n : layoutrec::groupRecordIndices(host)) {
        tamb::RecTags tags;
        layoutrec::LampInfo info;
        if (!detectLamp(records, n, tags, info) || !info.graphic ||
            !area.contains(devtool::Rect(info.x, info.y, info.x + info.width, info.y + info.height)))
            continue;
        const QImage off = host.image(tags, 1), on = host.image(tags, 2), on2 = host.image(tags, 3);
        if (off.isNull())
            continue;
        const devtool::Bmp32 offBmp = layoutrec::pictureToBmp(off, info.transparent);
        const devtool::Bmp32 onBmp = layoutrec::pictureToBmp(on, info.transparent);
        // The key is the colour of the bottom-left pixel, the last row being the bottom one. For a
        // picture 20 by 10 that is pixel (0, 9).
        const std::uint32_t key = offBmp.isEmpty() ? 0 : offBmp.pixel(0, offBmp.height - 1) & kDetectRgb;
        // Colours the lamp in the mask and off copies when it has no on picture.
        std::uint32_t c = kMade;
        for (int j = 0; j < offBmp.height; ++j)
            for (int i = 0; i < offBmp.width; ++i) {
                const int x = info.x + i, y = info.y + j;
                if (!on.isNull() && onBmp.contains(i, j))
                    c = onBmp.pixel(i, j);
                const std::uint32_t o = offBmp.pixel(i, j);
                // Keyed-out pixels do not belong to the lamp, so the sheets and the mask keep
                // their own content there.
                if (info.transparent && (o & kDetectRgb) == key)
                    continue;
                detectWrite(maskCopy, x, y, c);
                detectWrite(workMask, x, y, kExisting);
                detectWrite(offCopy, x, y, c);
                detectWrite(onCopy, x, y, o);
                if (!on2.isNull())
                    detectWrite(on2Copy, x, y, o);
            }
        ++loadedCount;
    }
    showCounts();
}

// Appends an empty lamp and returns its index, or -1 when the box is too small or the record
// cannot be encoded. Right and bottom are exclusive: left 10 and right 16 give a width of 6, just
// enough. The inverted box of an empty selection gives a negative width and is refused here too.
int LampWizard::Impl::addLampRecord(int left, int top, int right, int bottom)
{
    if (right - left < kDetectMinSide || bottom - top < kDetectMinSide)
        return -1;
    tamb::RecTags tags = tamb::RecTags::make(4, left, top, right - left, bottom - top, -1);
    // A lamp made while a group is open has to carry its number; group 0 needs no tag.
    if (host.currentGroup)
        if (const int g = host.currentGroup(); g != 0)
            tamb::setTagInt(tags.base, 61, g);
    host.setLampSlots(tags, std::vector<int>(kDetectLampSlots, -2));
    tamb::setTagByte(tags.typeTags, 7, 1);
    tamb::setTagByte(tags.typeTags, 8, 0);
    std::optional<tamb::LayoutRecord> record = tamb::encodeRecord(tags);
    if (!record)
        return -1;
    std::vector<tamb::LayoutRecord>& records = host.records();
    records.push_back(std::move(*record));
    const int index = static_cast<int>(records.size()) - 1;
    // Ids are kept rather than indices, because erasing a record shifts the index of each one
    // behind it.
    if (host.recordId)
        createdIds.insert(host.recordId(index));
    return index;
}

// Cuts the lamp's pictures out of the sheets wherever the work mask is exactly kSelected inside
// the box. The caller must therefore fill the selection before this call and turn it into kMade
// only afterwards. Pixels are read from the sheets and not from the copies, whose colours are
// already swapped under other lamps.
void LampWizard::Impl::fillLampFromMask(int index, int left, int top, bool withOn2)
{
    std::vector<tamb::LayoutRecord>& records = host.records();
    tamb::RecTags tags;
    if (index < 0 || static_cast<std::size_t>(index) >= records.size() ||
        !records[static_cast<std::size_t>(index)].decode(tags))
        return;
    // The size comes from the record itself, so the pictures match the box it was created with.
    const int w = tamb::tagInt(tags.base, 4, 0), h = tamb::tagInt(tags.base, 3, 0);
    const std::uint32_t key = transparentArgb & kDetectRgb;
    const bool on2Used = detectPresent(on2Sheet);
    Img32 offImg = detectPicture(w, h), onImg = detectPicture(w, h), on2Img = detectPicture(w, h);
    bool differs = false, keyUsed = false;
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) {
            const int x = left + i, y = top + j;
            // Everything in the box but the selection gets the key colour. A lamp whose selection
            // fills its whole box never sets keyUsed and stays opaque.
            if (!workMask.contains(x, y) || workMask.pixel(x, y) != kSelected) {
                offImg.pixel(i, j) = onImg.pixel(i, j) = on2Img.pixel(i, j) = key;
                keyUsed = true;
                continue;
            }
            std::uint32_t off = 0, on = 0, on2 = 0;
            const bool hasOff = detectRead(offSheet, x, y, off);
            const bool hasOn = detectRead(onSheet, x, y, on);
            bool hasOn2 = false;
            // Without a second on sheet the off colour stands in for it, so no pixel can differ
            // and no third picture is stored.
            if (on2Used) {
                hasOn2 = detectRead(on2Sheet, x, y, on2);
            } else {
                hasOn2 = hasOff;
                on2 = off;
            }
            if (hasOff)
                offImg.pixel(i, j) = off;
            if (hasOn)
                onImg.pixel(i, j) = on;
            // One pixel unlike the off sheet is enough for the lamp to get a second on picture.
            if (hasOn2 && hasOff && on2 != off) {
                on2Img.pixel(i, j) = on2;
                differs = true;
            }
            // The same swap as for loaded lamps: on colour into the off copy, off colour into the
            // others.
            if (hasOn)
                detectWrite(offCopy, x, y, on);
            if (hasOff) {
                detectWrite(onCopy, x, y, off);
                if (on2Used && withOn2)
                    detectWrite(on2Copy, x, y, off);
            }
        }
    // Readers take the key from the bottom-left pixel, so it must hold the key even if the
    // selection covers that corner. The lamp gives up that one pixel; otherwise its own colour
    // there would be keyed out across the picture.
    if (keyUsed) {
        detectSet(offImg, 0, h - 1, key);
        detectSet(onImg, 0, h - 1, key);
        detectSet(on2Img, 0, h - 1, key);
    }
    host.setImage(tags, 1, bitmapToQImage(offImg));
    host.setImage(tags, 2, bitmapToQImage(onImg));
    if (differs && withOn2)
        host.setImage(tags, 3, bitmapToQImage(on2Img));
    if (keyUsed)
        host.setTransparent(tags, true);
    // The pictures and the flag have so far changed only the decoded tags; this puts them into the
    // layout's record.
    layoutrec::storeRecord(host, index, tags);
}

// Decodes the record afresh, so it shows something only after fillLampFromMask has stored the
// pictures. It draws on the display alone; the copies were updated during the fill.
void LampWizard::Impl::showLampOnDisplay(int index)
{
    tamb::RecTags tags;
    layoutrec::LampInfo info;
    if (!detectLamp(host.records(), index, tags, info))
        return;
    devtool::Bmp32 on = layoutrec::pictureToBmp(host.image(tags, 2), info.transparent);
    on.drawMode = 1;
    on.drawAt(display, info.x, info.y);
}

// The limits start inverted, so the first hit sets all four. A single selected pixel at (3, 7)
// gives 3, 7, 4, 8, and no selection leaves the box inverted, which addLampRecord refuses.
devtool::Rect LampWizard::Impl::selectedBox() const
{
    devtool::Rect box(65535, 65535, 0, 0);
    for (int y = 0; y < workMask.height; ++y)
        for (int x = 0; x < workMask.width; ++x)
            if ((workMask.pixel(x, y) & kDetectRgb) == (kSelected & kDetectRgb)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// Makes one lamp for each connected free area of the mask, scanning column by column. An area
// passes from kFree to kSelected while its pictures are cut and to kMade afterwards, so the scan
// does not take it up again and the next lamp does not include it.
void LampWizard::Impl::createAll()
{
    // Each lamp's box spans every red pixel of the mask. Red pixels short of full alpha never
    // change here, and exactly red ones are the selections made before (until the first area
    // uses them up) plus the area just filled: so the boxes come from two scans made once and
    // the pixels of each fill, not from a scan of the whole mask per lamp.
    const std::uint32_t redRgb = kSelected & kDetectRgb;
    devtool::Rect lasting(65535, 65535, 0, 0), selected(65535, 65535, 0, 0);
    const auto grow = [](devtool::Rect& box, int x, int y) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
    };
    for (int y = 0; y < workMask.height; ++y)
        for (int x = 0; x < workMask.width; ++x) {
            const std::uint32_t v = workMask.pixel(x, y);
            if (v == kSelected)
                grow(selected, x, y);
            else if ((v & kDetectRgb) == redRgb)
                grow(lasting, x, y);
        }
    bool selectionsLeft = true;
    bool made = false;
    std::vector<std::size_t> area;
    std::vector<std::size_t> pending;
    const auto at = [this](int x, int y) { return static_cast<std::size_t>(y) * workMask.width + x; };
    for (int x = 0; x < display.width; ++x)
        for (int y = 0; y < display.height; ++y) {
            if (!workMask.contains(x, y) || (workMask.pixel(x, y) & kDetectRgb) != kDetectRgb)
                continue;
            // Exact colours whatever the graphic editor's tolerance holds (a loose fill would run
            // from one lamp area over the background into every other), through left, right,
            // upper and lower neighbours, on a stack that grows with the area.
            area.clear();
            pending.clear();
            if (workMask.pixel(x, y) == kFree)
                pending.push_back(at(x, y));
            devtool::Rect box = lasting;
            // Selections made by hand join the first area found. With a selection from 5 to 15 and
            // an area from 40 to 50 across, the first lamp spans 5 to 50 and contains both.
            if (selectionsLeft) {
                box.left = std::min(box.left, selected.left);
                box.top = std::min(box.top, selected.top);
                box.right = std::max(box.right, selected.right);
                box.bottom = std::max(box.bottom, selected.bottom);
            }
            while (!pending.empty()) {
                const std::size_t k = pending.back();
                pending.pop_back();
                // A pixel can be pushed by several neighbours before it is popped; the later
                // copies are dropped here, so each pixel enters the area once.
                if (workMask.pixels[k] != kFree)
                    continue;
                workMask.pixels[k] = kSelected;
                area.push_back(k);
                // Undoes y * width + x: at a width of 100, index 305 is column 5 of row 3.
                const int px = static_cast<int>(k % static_cast<std::size_t>(workMask.width));
                const int py = static_cast<int>(k / static_cast<std::size_t>(workMask.width));
                grow(box, px, py);
                // The edge tests matter because the mask is one flat array: without them the left
                // neighbour of column 0 would be the last pixel of the row above.
                if (px > 0 && workMask.pixels[k - 1] == kFree)
                    pending.push_back(k - 1);
                if (px + 1 < workMask.width && workMask.pixels[k + 1] == kFree)
                    pending.push_back(k + 1);
                if (py > 0 && workMask.pixels[k - workMask.width] == kFree)
                    pending.push_back(k - workMask.width);
                if (py + 1 < workMask.height && workMask.pixels[k + workMask.width] == kFree)
                    pending.push_back(k + workMask.width);
            }
            // An area below the minimum size gets no record, yet its pixels are still marked kMade
            // below.
            const int index = addLampRecord(box.left, box.top, box.right, box.bottom);
            if (index >= 0) {
                fillLampFromMask(index, box.left, box.top, true);
                ++createdCount;
                showLampOnDisplay(index);
                if (host.markEdited)
                    host.markEdited();
                made = true;
            }
            // Every exactly red pixel is used up, by a lamp or, for an area too small, without.
            if (selectionsLeft) {
                std::replace(workMask.pixels.begin(), workMask.pixels.end(), kSelected, kMade);
                selectionsLeft = false;
            } else {
                // After the first area the only exactly red pixels are those just filled, so the
                // list of the fill replaces a pass over the whole mask.
                for (const std::size_t k : area)
                    workMask.pixels[k] = kMade;
            }
        }
    // The layout is told once, after the scan, while the edited mark is set for each lamp.
    if (made && host.layoutChanged)
        host.layoutChanged(true);
    showCounts();
    refreshSheet();
}

// Selects a free area or releases a selected one, in the work mask and on the display together. A
// click on any other mask value changes nothing.
void LampWizard::Impl::toggleSelection(int x, int y)
{
    if (!workMask.contains(x, y))
        return;
    const std::uint32_t s = workMask.pixel(x, y);
    if (s == kFree) {
        workMask.floodFill(x, y, kSelected, kFree, 0);
        display.floodFill(x, y, kSelected, kFree, 0);
        // The count is of areas, not pixels, and the buttons change only between none and one: a
        // second selection or the release of one of two leaves them enabled.
        if (selectionCount++ == 0) {
            setControlEnabled("CreateSelected", true);
            setControlEnabled("ClearSelections", true);
        }
    } else if (s == kSelected) {
        workMask.floodFill(x, y, kFree, kSelected, 0);
        display.floodFill(x, y, kFree, kSelected, 0);
        if (selectionCount-- == 1) {
            setControlEnabled("CreateSelected", false);
            setControlEnabled("ClearSelections", false);
        }
    }
    refreshSheet();
}

void LampWizard::Impl::clearSelections()
{
    std::replace(workMask.pixels.begin(), workMask.pixels.end(), kSelected, kFree);
    // The smaller of the two sizes bounds the walk, so neither pixel array is overrun.
    const std::size_t n = std::min(workMask.pixels.size(), display.pixels.size());
    for (std::size_t k = 0; k < n; ++k)
        if (workMask.pixels[k] == kFree)
            display.pixels[k] = kFree;
    selectionCount = 0;
    setControlEnabled("ClearSelections", false);
    setControlEnabled("CreateSelected", false);
    refreshSheet();
}

// Joins all selected areas into one lamp, whatever lies between them being keyed out: areas from
// 10 to 20 and from 30 to 40 give a lamp from 10 to 40. When the box is refused, the selection and
// the buttons stay as they are.
void LampWizard::Impl::createSelected(bool withOn2)
{
    const devtool::Rect box = selectedBox();
    const int index = addLampRecord(box.left, box.top, box.right, box.bottom);
    if (index < 0)
        return;
    fillLampFromMask(index, box.left, box.top, withOn2);
    ++createdCount;
    showCounts();
    showLampOnDisplay(index);
    // Has to follow fillLampFromMask, which recognises the lamp's pixels by kSelected.
    std::replace(workMask.pixels.begin(), workMask.pixels.end(), kSelected, kMade);
    refreshSheet();
    if (host.layoutChanged)
        host.layoutChanged(true);
    if (host.markEdited)
        host.markEdited();
    selectionCount = 0;
    setControlEnabled("CreateSelected", false);
    setControlEnabled("ClearSelections", false);
}

// Makes a lamp from the drawn path, independent of the mask's areas. The polygon is painted on the
// scratch sheet as a stencil, and each pixel of its box then goes to the pictures, the swapped
// copies, the display and the mask in a single pass.
void LampWizard::Impl::cutFreeForm(bool withOn2)
{
    const bool offUsed = detectPresent(offSheet), onUsed = detectPresent(onSheet);
    const bool on2Used = detectPresent(on2Sheet), maskUsed = detectPresent(maskSheet);
    const devtool::Rect box = devtool::pointsBounds(path);
    // The box's right and bottom are exclusive, so the last column and row are one less; adding 1
    // again for the record gives the same box.
    const int minX = box.left, minY = box.top, maxX = box.right - 1, maxY = box.bottom - 1;
    const int width = box.right - box.left, height = box.bottom - box.top;
    scratch.fill(kDetectBlack);
    scratch.fillPolygon(path, kDetectInside);
    // The outline is drawn over the filled shape so that the pixels on the path itself count as
    // inside.
    scratch.drawPolygon(path, kDetectInside, false);

    const int index = addLampRecord(minX, minY, maxX + 1, maxY + 1);
    // No lamp was made, so the display is put back from its backup and the sheets' copies stay
    // unmarked.
    if (index < 0) {
        displayBackup.drawAt(display, 0, 0);
    } else {
        Img32 offImg = detectPicture(width, height), onImg = detectPicture(width, height);
        Img32 on2Img = detectPicture(width, height);
        bool keyUsed = false;
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j) {
                const int x = minX + j, y = minY + i;
                const bool inside = scratch.contains(x, y) && scratch.pixel(x, y) != kDetectBlack;
                std::uint32_t off = 0, on = 0, on2 = 0;
                const bool hasOff = detectRead(offSheet, x, y, off);
                const bool hasOn = detectRead(onSheet, x, y, on);
                detectRead(on2Sheet, x, y, on2);
                // Each picture is filled only if its sheet is present; a lamp cut with no on sheet
                // gets no on picture below.
                if (offUsed) {
                    if (!inside) {
                        offImg.pixel(j, i) = transparentArgb;
                        keyUsed = true;
                    } else {
                        offImg.pixel(j, i) = off;
                        if (hasOff) {
                            if (onUsed)
                                detectWrite(onCopy, x, y, off);
                            if (on2Used)
                                detectWrite(on2Copy, x, y, off);
                        }
                    }
                }
                if (onUsed) {
                    if (!inside) {
                        onImg.pixel(j, i) = transparentArgb;
                        keyUsed = true;
                    } else {
                        onImg.pixel(j, i) = on;
                        if (offUsed)
                            detectWrite(offCopy, x, y, on);
                        if (on2Used && offUsed && hasOff)
                            detectWrite(on2Copy, x, y, off);
                    }
                }
                if (on2Used)
                    on2Img.pixel(j, i) = inside ? on2 : transparentArgb;
                // Inside the path the view shows the opposite state where that sheet exists, and
                // elsewhere in the box its own sheet, so the display agrees with the swapped
                // copies.
                if (view == 1) {
                    if (inside && onUsed)
                        detectWrite(display, x, y, on);
                    else if (offUsed)
                        detectWrite(display, x, y, off);
                } else if (view == 2) {
                    if (inside && offUsed)
                        detectWrite(display, x, y, off);
                    else if (onUsed)
                        detectWrite(display, x, y, on);
                } else if (view == 3) {
                    detectWrite(display, x, y, inside && offUsed ? off : on2);
                }
                // Marks the lamp in the mask through the picture of the view on screen. Pixels
                // holding the key colour are passed over once the key is in use, so the mask
                // around the shape stays available.
                if (view >= 1 && view <= 3) {
                    const Img32& picture = view == 1 ? offImg : view == 2 ? onImg : on2Img;
                    const std::uint32_t p = picture.pixel(j, i);
                    if (!(keyUsed && p == transparentArgb) && maskUsed) {
                        detectWrite(workMask, x, y, kMade);
                        if (hasOn)
                            detectWrite(maskCopy, x, y, on);
                    }
                }
            }
        // As in fillLampFromMask, the bottom-left pixel has to carry the key for the picture to be
        // keyed correctly.
        if (keyUsed) {
            detectSet(offImg, 0, height - 1, transparentArgb);
            detectSet(onImg, 0, height - 1, transparentArgb);
            detectSet(on2Img, 0, height - 1, transparentArgb);
        }
        std::vector<tamb::LayoutRecord>& records = host.records();
        tamb::RecTags tags;
        if (records[static_cast<std::size_t>(index)].decode(tags)) {
            if (offUsed)
                host.setImage(tags, 1, bitmapToQImage(offImg));
            if (onUsed)
                host.setImage(tags, 2, bitmapToQImage(onImg));
            if (on2Used && withOn2)
                host.setImage(tags, 3, bitmapToQImage(on2Img));
            // A rectangular path that fills its box leaves no outside pixel, and the lamp is
            // stored opaque.
            host.setTransparent(tags, keyUsed);
            layoutrec::storeRecord(host, index, tags);
        }
        ++createdCount;
        showCounts();
        if (host.layoutChanged)
            host.layoutChanged(true);
        if (host.markEdited)
            host.markEdited();
    }
    refreshSheet();
    // Cleared whether or not a lamp was made, so the next cut begins with an empty path.
    path.clear();
}

// Deletes every picture lamp of the group found under the point, so overlapping lamps go together.
// The state is the mask value handed in by the caller and decides which of the two counters goes
// down.
void LampWizard::Impl::deleteLampAt(int x, int y, std::uint32_t state)
{
    std::vector<int> list = layoutrec::groupRecordIndices(host);
    bool deleted = false;
    std::size_t p = 0;
    while (p < list.size()) {
        const int n = list[p];
        std::vector<tamb::LayoutRecord>& records = host.records();
        tamb::RecTags tags;
        layoutrec::LampInfo info;
        if (!detectLamp(records, n, tags, info) || !info.bounds.contains(x, y) || !info.graphic) {
            ++p;
            continue;
        }
        const devtool::Bmp32 picture = layoutrec::pictureToBmp(host.image(tags, 1), info.transparent);
        // A transparent lamp is hit only on a visible pixel. A click on its keyed-out part passes
        // through to a lamp beneath.
        if (info.transparent) {
            const int px = x - info.x, py = y - info.y;
            if (picture.isEmpty() || !picture.contains(px, py) ||
                (picture.pixel(px, py) & kDetectRgb) == (picture.pixel(0, picture.height - 1) & kDetectRgb)) {
                ++p;
                continue;
            }
        }
        // The area is restored and the id looked up before the erase, since both need the record
        // still at index n.
        restoreLampArea(n, picture, info.transparent);
        if (host.recordId)
            createdIds.erase(host.recordId(n));
        records.erase(records.begin() + n);
        if (state == kMade)
            --createdCount;
        else
            --loadedCount;
        if (host.markEdited)
            host.markEdited();
        // Erasing shifts the later indices, so the list is rebuilt and p stays put. From 2, 5, 9
        // with 5 deleted comes 2, 8, and position 1 now names the former 9.
        list = layoutrec::groupRecordIndices(host);
        deleted = true;
    }
    if (deleted && host.layoutChanged)
        host.layoutChanged(true);
    showCounts();
    if (!deleted) {
        // A made area without a record is a free lamp area again.
        workMask.floodFill(x, y, kFree, kMade, 0);
        // Carries the freed area over to the display by position, within the smaller of the two
        // pixel arrays.
        const std::size_t count = std::min(workMask.pixels.size(), display.pixels.size());
        for (std::size_t k = 0; k < count; ++k)
            if (workMask.pixels[k] == kFree)
                display.pixels[k] = kFree;
    }
    refreshSheet();
    if (view == 0)
        setModeCursor(2);
}

// Removes the lamps made in this session and leaves loaded ones alone, telling them apart by the
// ids that addLampRecord collected. The walk is that of deleteLampAt: restore first, then erase,
// then rebuild the index list without advancing.
void LampWizard::Impl::deleteCreated()
{
    std::vector<int> list = layoutrec::groupRecordIndices(host);
    const devtool::Rect area(0, 0, scratch.width, scratch.height);
    bool deleted = false;
    std::size_t p = 0;
    while (p < list.size()) {
        const int n = list[p];
        std::vector<tamb::LayoutRecord>& records = host.records();
        tamb::RecTags tags;
        layoutrec::LampInfo info;
        const bool lamp = detectLamp(records, n, tags, info);
        // Ids are collected only when the host can supply them; 0 is just a placeholder for a
        // record without one.
        const std::uint32_t id = lamp && host.recordId ? host.recordId(n) : 0;
        if (!lamp || !info.graphic || !createdIds.count(id) ||
            !area.contains(devtool::Rect(info.x, info.y, info.x + info.width, info.y + info.height))) {
            ++p;
            continue;
        }
        const devtool::Bmp32 picture = layoutrec::pictureToBmp(host.image(tags, 1), info.transparent);
        restoreLampArea(n, picture, info.transparent);
        createdIds.erase(id);
        records.erase(records.begin() + n);
        deleted = true;
        if (host.markEdited)
            host.markEdited();
        list = layoutrec::groupRecordIndices(host);
    }
    if (deleted && host.layoutChanged)
        host.layoutChanged(true);
    createdCount = 0;
    showCounts();
    refreshSheet();
}

// Takes a lamp's marks off the sheets, using its off picture to tell which pixels were its own.
// The record must still be in the list, because its position and size are read from there.
void LampWizard::Impl::restoreLampArea(int index, const devtool::Bmp32& picture, bool transparent)
{
    if (view < 0 || view > 3)
        return;
    tamb::RecTags tags;
    layoutrec::LampInfo info;
    if (!detectLamp(host.records(), index, tags, info))
        return;
    const std::uint32_t key = picture.isEmpty() ? 0 : picture.pixel(0, picture.height - 1) & kDetectRgb;
    const auto copyFrom = [](devtool::Bmp32& target, const devtool::Bmp32* sheet, int x, int y) {
        std::uint32_t v = 0;
        if (detectRead(sheet, x, y, v))
            detectWrite(target, x, y, v);
    };
    for (int i = 0; i < info.width; ++i)
        for (int j = 0; j < info.height; ++j) {
            const int x = info.x + i, y = info.y + j;
            // Keyed-out pixels were not marked for this lamp and may belong to a neighbour, so
            // they are left alone.
            if (transparent && !(picture.contains(i, j) && (picture.pixel(i, j) & kDetectRgb) != key))
                continue;
            // In the mask view the area becomes free and can be selected or created again. In the
            // other views it turns black in the mask, which makes it background, and the sheet's
            // true colours return to the display.
            if (view == 0) {
                detectWrite(display, x, y, kFree);
                detectWrite(workMask, x, y, kFree);
            } else {
                const devtool::Bmp32* shown = view == 1 ? offSheet : view == 2 ? onSheet : on2Sheet;
                copyFrom(display, shown, x, y);
                detectWrite(workMask, x, y, kDetectBlack);
                detectWrite(maskCopy, x, y, kDetectBlack);
            }
            // The copy of the current view is skipped because the display stands for it and is
            // saved over it when the view changes.
            if (view != 1)
                copyFrom(offCopy, offSheet, x, y);
            if (view != 2)
                copyFrom(onCopy, onSheet, x, y);
            if (view != 3)
                copyFrom(on2Copy, on2Sheet, x, y);
        }
}

void LampWizard::Impl::showCounts()
{
    setStatusText(4, QStringLiteral("Created : %1").arg(createdCount));
    setStatusText(5, QStringLiteral("Loaded : %1").arg(loadedCount));
}
