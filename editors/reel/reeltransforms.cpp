// The Reel Editor's operations that rearrange one band in place: rolling by a pixel or a symbol
// (the wheel and the rotate items), reversing the symbols, keeping a half or a third of the width
// and turning a vertical band into a horizontal one.
#include "editors/reel/reeleditorimpl.h"

#include <algorithm>
#include <cmath>

namespace toolreel {

namespace {

// The rows of whole cells the symbol-wise operations move: cells of the stop height, except in
// symbol mode 2, whose cells are the double ones. Every pixel of those rows is kept; rows past the
// last whole cell stay where they are. No cells (symbols of no height, or fewer than one symbol
// position) gives a count of 0.
struct BandCells {
    int cell = 0;
    int count = 0;
};

BandCells bandCellsOf(const ReelEntry& entry)
{
    const int n = entry.symbolCount;
    const int m = entry.symbolMode == 1 || entry.symbolMode == 2 ? n / 2 : n;
    // A band shorter than its count has symbols of no height: there is nothing to move.
    if (m < 1 || entry.band.isEmpty() || entry.band.height / n == 0)
        return {};
    const int count = entry.symbolMode == 2 ? m : n;
    const int cell = entry.band.height / count;
    return cell > 0 ? BandCells{cell, count} : BandCells{};
}

// Rows as one block from the top: `first` rows of `total` rotated to the end.
void rotateBandRows(devtool::Bmp32& band, int first, int total)
{
    const auto row = [&band](int y) {
        return band.pixels.begin() + static_cast<std::ptrdiff_t>(y) * band.width;
    };
    std::rotate(row(0), row(first), row(total));
}

} // namespace

void ReelEditor::Impl::rollBand(bool byPixel, int delta)
{
    ReelEntry* entry = wheelReel;
    if (!entry)
        return;
    // The pixel roll counts a still wheel as a step up, the symbol roll as one down.
    if (byPixel)
        rotatePixels(*entry, delta < 0);
    else
        rotateSymbols(*entry, delta <= 0);
}

void ReelEditor::Impl::rotatePixels(ReelEntry& entry, bool down)
{
    devtool::Bmp32& band = entry.band;
    if (band.isEmpty())
        return;
    rotateBandRows(band, down ? band.height - 1 : 1, band.height);
    markEdited();
}

void ReelEditor::Impl::rotateSymbols(ReelEntry& entry, bool down)
{
    const BandCells cells = bandCellsOf(entry);
    if (cells.count < 1)
        return;
    rotateBandRows(entry.band, cells.cell * (down ? cells.count - 1 : 1), cells.cell * cells.count);
    markEdited();
}

void ReelEditor::Impl::reverseSymbols(ReelEntry& entry)
{
    const BandCells cells = bandCellsOf(entry);
    if (cells.count < 1)
        return;
    // Cell 0 stays first, the others come in reverse order.
    devtool::Bmp32& band = entry.band;
    const auto cellAt = [&band, &cells](int i) {
        return band.pixels.begin() + static_cast<std::ptrdiff_t>(i) * cells.cell * band.width;
    };
    for (int i = 1, j = cells.count - 1; i < j; ++i, --j)
        std::swap_ranges(cellAt(i), cellAt(i + 1), cellAt(j));
    markEdited();
}

void ReelEditor::Impl::splitBand(ReelEntry& entry, int part, int parts)
{
    devtool::Bmp32& band = entry.band;
    const int W = band.width, H = band.height;
    devtool::Rect source(W / 2, 0, W, H);
    if (parts == 3)
        source = part == -1  ? devtool::Rect(0, 0, W / 3, H)
                 : part == 0 ? devtool::Rect(W / 3, 0, (2 * W) / 3, H)
                             : devtool::Rect((2 * W) / 3, 0, W, H);
    else if (part == -1)
        source = devtool::Rect(0, 0, W / 2, H);
    // A band too narrow to have that part keeps its pixels rather than turning blank.
    if (band.isEmpty() || source.right <= source.left)
        return;
    devtool::Bmp32 kept;
    kept.setSize(W, H);
    devtool::drawTo(band, kept, devtool::Rect(0, 0, W, H), source);
    band = kept;
    markEdited();
}

void ReelEditor::Impl::convertToHorizontal(ReelEntry& entry, int percent)
{
    const int h = entry.symbolHeight, w = entry.symbolWidth, n = entry.symbolCount;
    if (entry.horizontal || h <= 0 || w <= 0 || n <= 0 || entry.band.isEmpty())
        return;
    const int k = (100 - percent) * w / 200;
    devtool::Bmp32 wide;
    wide.stretchFilter = entry.band.stretchFilter;
    wide.setSize(n * h, w);
    wide.fill(0xFF000000u);
    // The ratio is rounded to single precision first, as the cells' heights have always been.
    const float r = static_cast<float>(static_cast<double>(h) / w);
    const int e = static_cast<int>(std::trunc(static_cast<double>(r) * (h + 2 * k)));
    for (int i = 0; i < n; ++i)
        devtool::drawTo(entry.band, wide, devtool::Rect(h * i, (w - e) / 2, h * (i + 1), (e + w) / 2),
                        devtool::Rect(k, h * i, w - k, h * (i + 1)));
    // The copy keeps the new bitmap's settings, its stretch filter among them.
    devtool::Bmp32 held = wide;
    rotateClockwise(wide, held);
    entry.band = held;
    entry.symbolWidth = entry.band.width;
    entry.symbolHeight = entry.band.height / n;
    entry.horizontal = true;
    updateCaptionColour(entry);
    markEdited();
}

} // namespace toolreel
