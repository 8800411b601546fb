// Stretched drawing between images: nearest, box-average, bilinear and separable kernel filters.
#include "render/core/argb.h"
#include "render/core/img32.h"
#include "render/core/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The index is a position in the whole pixel array, not a column: one step past a row's end reads
// the next row's first pixel, and only positions before the first or after the last pixel give 0.
std::uint32_t flatAt(const Img32& img, std::int64_t index)
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= img.pixels.size())
        return 0;
    return img.pixels[static_cast<std::size_t>(index)];
}

// Writes a computed pixel: store when opaque, the combiner when there is one, else the opacity
// scaled by master alpha (an opaque pixel at 255 blends with weight 255).
inline void writePixel(std::uint32_t p, std::uint32_t& d, int mode, int masterAlpha,
                       const PixelCombiner* combiner)
{
    if (mode == 0) {
        d = p;
        return;
    }
    if (combiner != nullptr) {
        (*combiner)(p, d);
        return;
    }
    // The + 1 lets master alpha 255 act as a full 256: opacity 255 keeps weight 255, while opacity
    // 128 at master alpha 127 gives 128 * 128 >> 8 = 64. A weight of 0 leaves the destination as
    // it is.
    const int w = (static_cast<int>(p >> 24) * (masterAlpha + 1)) >> 8;
    if (w > 0)
        d = blendArgb(p, d, w);
}

void stretchNearest(Img32& dst, const gr32::Rect& dr, const gr32::Rect& clip, const Img32& src,
                    const gr32::Rect& sr, int mode, int masterAlpha)
{
    if (mode == 2)
        mode = 0;
    const int cw = clip.width();
    std::vector<std::int32_t> cols(static_cast<std::size_t>(cw));
    // The factor is rounded to float first, and which pixel is picked depends on it. For 14
    // columns into 20 it becomes 0.69999999, so column 10 reads source column 6; the double 0.7
    // would give 7.
    const double xs = static_cast<float>(static_cast<double>(sr.width()) / dr.width());
    const double ys = static_cast<float>(static_cast<double>(sr.height()) / dr.height());
    for (int i = 0; i < cw; ++i) {
        const int x = clip.left + i;
        // A one-pixel side has no scale to walk along, so it takes the middle of the source:
        // columns 0 to 3 give (0 + 4 - 1) / 2 = 1. The columns are worked out once, because they
        // are the same for each row.
        cols[static_cast<std::size_t>(i)] =
            dr.width() < 2 ? (sr.left + sr.right - 1) / 2
                           : static_cast<std::int32_t>(double(x - dr.left) * xs + sr.left);
    }
    std::vector<std::uint32_t> row(static_cast<std::size_t>(cw));
    int prevRow = 0;
    bool havePrev = false;
    for (int y = clip.top; y < clip.bottom; ++y) {
        const int sy = dr.height() < 2 ? (sr.top + sr.bottom - 1) / 2
                                       : static_cast<int>(ys * double(y - dr.top) + sr.top);
        std::uint32_t* d = dst.pixels.data() + static_cast<std::size_t>(y) * dst.width + clip.left;
        // When storing, a repeated source row is copied from the destination row just above.
        // Blending can't do this, since that row already holds blended pixels; it reuses the
        // sampled row buffer instead, mixed with each row's own destination.
        if (mode == 0 && havePrev && sy == prevRow) {
            std::copy_n(d - dst.width, cw, d);
            continue;
        }
        if (!havePrev || sy != prevRow) {
            const std::int64_t base = static_cast<std::int64_t>(sy) * src.width;
            for (int i = 0; i < cw; ++i)
                row[static_cast<std::size_t>(i)] = flatAt(src, base + cols[static_cast<std::size_t>(i)]);
        }
        prevRow = sy;
        havePrev = true;
        if (mode == 0) {
            std::copy_n(row.data(), cw, d);
        } else {
            for (int i = 0; i < cw; ++i)
                blendMasterAlpha(row[static_cast<std::size_t>(i)], d[i], masterAlpha);
        }
    }
}

void stretchBilinear(Img32& dst, const gr32::Rect& dr, const gr32::Rect& clip, const Img32& src,
                     const gr32::Rect& sr, int mode, int masterAlpha, const PixelCombiner* combiner)
{
    // Without a combiner, draw mode 2 must become a store here; left as it is, writePixel would
    // blend by opacity.
    if (mode == 2 && combiner == nullptr)
        mode = 0;
    // The lists cover only the clipped range, entry 0 being the clip's first column or row, hence
    // the subtraction of clip.left and clip.top below.
    const auto cols = linearWeights(dr.left, dr.right, clip.left, clip.right, sr.left, sr.right, src.width);
    const auto rows = linearWeights(dr.top, dr.bottom, clip.top, clip.bottom, sr.top, sr.bottom, src.height);
    for (int y = clip.top; y < clip.bottom; ++y) {
        const WeightEntry& rw = rows[static_cast<std::size_t>(y - clip.top)];
        const std::int64_t top = static_cast<std::int64_t>(rw.index) * src.width;
        const std::int64_t bottom = top + src.width;
        std::uint32_t* d = dst.pixels.data() + static_cast<std::size_t>(y) * dst.width;
        for (int x = clip.left; x < clip.right; ++x) {
            const WeightEntry& cw = cols[static_cast<std::size_t>(x - clip.left)];
            const std::uint32_t tl = flatAt(src, top + cw.index), tr = flatAt(src, top + cw.index + 1);
            const std::uint32_t bl = flatAt(src, bottom + cw.index), br = flatAt(src, bottom + cw.index + 1);
            writePixel(bilinearArgb(cw.weight, rw.weight, tl, tr, bl, br), d[x], mode, masterAlpha, combiner);
        }
    }
}

// One source row, weighted, into the four channel sums of each column: the inner loop of every
// kernel stretch. Integer sums give the same pixels whatever the instruction set, and the
// 32-bit multiplies of AVX2 take a downscale of a tall reel band at about twice the speed
// of the baseline's.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void accumulateWeightedRow(std::int32_t* b, const std::uint32_t* s, int span, std::int32_t w)
{
    // Adds to what is already in b, four sums for each pixel in the order alpha, red, green, blue,
    // so the caller must clear the buffer before the first row. Weights are signed and may
    // subtract.
    for (int i = 0; i < span; ++i, b += 4) {
        const std::uint32_t p = s[i];
        b[0] += w * static_cast<std::int32_t>(p >> 24);
        b[1] += w * static_cast<std::int32_t>((p >> 16) & 0xFF);
        b[2] += w * static_cast<std::int32_t>((p >> 8) & 0xFF);
        b[3] += w * static_cast<std::int32_t>(p & 0xFF);
    }
}

// Works in two passes for each destination row: the weighted source rows are first summed into one
// line of channel totals, then each destination pixel is summed from that line with its column's
// weights. The vertical pass thus runs once for a row and not once for a pixel.
void stretchKernel(Img32& dst, const gr32::Rect& dr, const gr32::Rect& clip, const Img32& src,
                   const gr32::Rect& sr, int mode, int masterAlpha, int kernel, const PixelCombiner* combiner)
{
    if (mode == 2 && combiner == nullptr)
        mode = 0;
    if (mode == 1 && masterAlpha == 0)
        return;
    const auto cols = buildKernelWeights(dr.left, dr.right, clip.left, clip.right, sr.left, sr.right, kernel);
    const auto rows = buildKernelWeights(dr.top, dr.bottom, clip.top, clip.bottom, sr.top, sr.bottom, kernel);
    if (cols.empty() || rows.empty())
        return;
    int lo = 0, hi = -1;
    // The span of source columns comes from the first and last lists, which relies on the lists
    // advancing from left to right. If either end list is empty, all entries are scanned; with no
    // entries at all hi stays below lo and nothing is drawn.
    if (!cols.front().empty() && !cols.back().empty()) {
        lo = cols.front().front().index;
        hi = cols.back().back().index;
    } else {
        lo = INT32_MAX;
        hi = INT32_MIN;
        for (const auto& l : cols)
            for (const auto& e : l) {
                lo = std::min(lo, e.index);
                hi = std::max(hi, e.index);
            }
    }
    if (hi < lo)
        return;
    const int span = hi - lo + 1;
    std::vector<std::int32_t> buf(static_cast<std::size_t>(span) * 4);
    const bool clampChannels = kernel == 5 || kernel >= 6;
    // Both passes scale by 256, so a full channel is 255 * 65536 = 0xFF0000 and the shift by 16
    // undoes it. Kernels 5 and 6 can go outside that range: without the clamp a sum of -65536
    // would come out as 0xFF, white where black belongs.
    auto channel = [clampChannels](std::int32_t t) -> std::uint32_t {
        if (clampChannels) {
            if (t > 0xFF0000)
                return 255;
            if (t < 0)
                return 0;
            return static_cast<std::uint32_t>(t) >> 16;
        }
        return (static_cast<std::uint32_t>(t) >> 16) & 0xFF;
    };
    // The row count in the clip can exceed the lists only if the clip is larger than asked;
    // the lists come from the clip itself, so they match.
    const int rowsCount = std::min<int>(clip.height(), static_cast<int>(rows.size()));
    const int colsCount = std::min<int>(clip.width(), static_cast<int>(cols.size()));
    for (int ry = 0; ry < rowsCount; ++ry) {
        const WeightList& rl = rows[static_cast<std::size_t>(ry)];
        std::fill(buf.begin(), buf.end(), 0);
        for (const WeightEntry& e : rl) {
            const std::int64_t base = static_cast<std::int64_t>(e.index) * src.width + lo;
            const std::int32_t w = e.weight;
            std::int32_t* b = buf.data();
            // One test covers the whole span, so the fast loop runs without a check for each
            // pixel; a span partly outside the array goes through flatAt, where the missing pixels
            // count as 0.
            if (base >= 0 && base + span <= static_cast<std::int64_t>(src.pixels.size())) {
                accumulateWeightedRow(b, src.pixels.data() + base, span, w);
            } else {
                for (int i = 0; i < span; ++i, b += 4) {
                    const std::uint32_t p = flatAt(src, base + i);
                    b[0] += w * static_cast<std::int32_t>(p >> 24);
                    b[1] += w * static_cast<std::int32_t>((p >> 16) & 0xFF);
                    b[2] += w * static_cast<std::int32_t>((p >> 8) & 0xFF);
                    b[3] += w * static_cast<std::int32_t>(p & 0xFF);
                }
            }
        }
        std::uint32_t* d =
            dst.pixels.data() + static_cast<std::size_t>(clip.top + ry) * dst.width + clip.left;
        for (int cx = 0; cx < colsCount; ++cx) {
            std::int32_t ta = 0, tr = 0, tg = 0, tb = 0;
            for (const WeightEntry& e : cols[static_cast<std::size_t>(cx)]) {
                if (e.index < lo || e.index > hi)
                    continue;
                const std::int32_t* b = buf.data() + static_cast<std::size_t>(e.index - lo) * 4;
                ta += e.weight * b[0];
                tr += e.weight * b[1];
                tg += e.weight * b[2];
                tb += e.weight * b[3];
            }
            const std::uint32_t p = channel(ta) << 24 | channel(tr) << 16 | channel(tg) << 8 | channel(tb);
            writePixel(p, d[cx], mode, masterAlpha, combiner);
        }
    }
}

void stretchFast(Img32& dst, const gr32::Rect& dr, const gr32::Rect& clip, const Img32& src,
                 const gr32::Rect& sr, int mode, int masterAlpha)
{
    if (mode == 2)
        mode = 0;
    // Growing in either direction leaves the box average. One growing side is enough for the
    // bilinear path here, unlike filter 2 itself: 8 by 2 into 4 by 4 is bilinear from filter 1 but
    // goes to the kernel from filter 2.
    if (sr.width() < dr.width() || sr.height() < dr.height()) {
        if (sr.width() < 2 || sr.height() < 2)
            stretchKernel(dst, dr, clip, src, sr, mode, masterAlpha, 2, nullptr);
        else
            stretchBilinear(dst, dr, clip, src, sr, mode, masterAlpha, nullptr);
        return;
    }
    const float xs = static_cast<float>(static_cast<double>(sr.width()) / dr.width());
    const float ys = static_cast<float>(static_cast<double>(sr.height()) / dr.height());
    // Steps are 16.16 fixed point. As neither side grows here, a step is at least 65536, so each
    // block holds at least one source pixel.
    const std::int64_t stepX = static_cast<std::int64_t>(static_cast<double>(xs) * 65536);
    const std::int64_t stepY = static_cast<std::int64_t>(static_cast<double>(ys) * 65536);
    const std::int64_t firstRow =
        sr.top + static_cast<std::int64_t>(static_cast<double>(clip.top - dr.top) * static_cast<double>(ys));
    const std::int64_t firstCol =
        sr.left +
        static_cast<std::int64_t>(static_cast<double>(clip.left - dr.left) * static_cast<double>(xs));
    const int cw = clip.width();
    // One more edge than there are columns: a block ends where the next begins, so no source
    // column is counted twice or dropped between blocks. Five columns into two give edges 0, 2 and
    // 5, blocks of 2 and 3.
    std::vector<std::int64_t> colStart(static_cast<std::size_t>(cw) + 1);
    for (int c = 0; c <= cw; ++c)
        colStart[static_cast<std::size_t>(c)] = (c * stepX) >> 16;
    for (int r = 0; r < clip.height(); ++r) {
        const std::int64_t y0 = (r * stepY) >> 16, y1 = ((r + 1) * stepY) >> 16;
        std::uint32_t* d = dst.pixels.data() + static_cast<std::size_t>(clip.top + r) * dst.width + clip.left;
        for (int c = 0; c < cw; ++c) {
            const std::int64_t x0 = colStart[static_cast<std::size_t>(c)];
            const std::int64_t x1 = colStart[static_cast<std::size_t>(c) + 1];
            const std::int64_t count = (x1 - x0) * (y1 - y0);
            std::uint32_t p = 0;
            if (count > 0) {
                // Whole-block totals in 64 bits: a block row of any length sums exactly.
                std::uint64_t ta = 0, tr = 0, tg = 0, tb = 0;
                for (std::int64_t y = y0; y < y1; ++y) {
                    const std::int64_t base = (firstRow + y) * src.width + firstCol;
                    std::uint32_t ra = 0, rr = 0, rg = 0, rb = 0;
                    auto add = [&](std::uint32_t s) {
                        ra += s >> 24;
                        rr += (s >> 16) & 0xFF;
                        rg += (s >> 8) & 0xFF;
                        rb += s & 0xFF;
                    };
                    if (base + x0 >= 0 && base + x1 <= static_cast<std::int64_t>(src.pixels.size())) {
                        const std::uint32_t* row = src.pixels.data() + base;
                        for (std::int64_t x = x0; x < x1; ++x)
                            add(row[x]);
                    } else {
                        for (std::int64_t x = x0; x < x1; ++x)
                            add(flatAt(src, base + x));
                    }
                    ta += ra;
                    tr += rr;
                    tg += rg;
                    tb += rb;
                }
                // Division is replaced by a truncated 24-bit reciprocal, so a result can land just
                // under the true mean: three white pixels give 765 * 5592405 >> 24 = 254.
                const std::uint64_t f = count > 16777216 ? 0 : 16777216 / static_cast<std::uint64_t>(count);
                auto ch = [f](std::uint64_t t) { return static_cast<std::uint32_t>(((t * f) >> 24) & 0xFF); };
                p = ch(ta) << 24 | ch(tr) << 16 | ch(tg) << 8 | ch(tb);
            }
            writePixel(p, d[c], mode, masterAlpha, nullptr);
        }
    }
}

// Set on the first refusal and not cleared again, so each kind of message appears once in a
// process, with the values of that first call.
bool reportedFilter = false;
bool reportedCombine = false;

} // namespace

// Returns false only for combinations it doesn't support, before anything is changed; having
// nothing to draw counts as success. clip goes in as the wanted area and comes out cut to both the
// image and the destination rectangle, but it is left alone when an image is empty or srcRect is
// not usable.
bool Img32::transfer(const gr32::Rect& dstRect, gr32::Rect& clip, const Img32& src, const gr32::Rect& srcRect,
                     int filter, int drawMode, int combineMode, int masterAlpha,
                     const PixelCombiner& combiner)
{
    const bool hasCombiner = static_cast<bool>(combiner);
    if (static_cast<unsigned>(filter) > 6)
        return false;
    if (hasCombiner && filter != 2)
        return false;
    if (drawMode == 1 && combineMode != 0 && !(hasCombiner && filter == 2))
        return false;
    const int mode = (drawMode == 2 && !hasCombiner) ? 0 : drawMode;
    if (src.isEmpty() || isEmpty())
        return true;
    // A source rectangle not wholly inside the image draws nothing; trimming it would change the
    // scale of the stretch.
    if (srcRect.isEmpty() || srcRect.left < 0 || srcRect.top < 0 || srcRect.right > src.width ||
        srcRect.bottom > src.height)
        return true;
    gr32::Rect c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, width),
                 std::min(clip.bottom, height)};
    if (c.isEmpty())
        c = {};
    c = {std::max(c.left, dstRect.left), std::max(c.top, dstRect.top), std::min(c.right, dstRect.right),
         std::min(c.bottom, dstRect.bottom)};
    if (c.isEmpty())
        c = {};
    clip = c;
    // A non-empty clip also proves dstRect non-empty, so the divisions by its width and height in
    // the stretch functions can't meet zero.
    if (c.isEmpty() || (mode == 1 && masterAlpha == 0))
        return true;
    if (dstRect.width() == srcRect.width() && dstRect.height() == srcRect.height()) {
        // The source start moves with the clip: clip left 12, source left 3 and destination left
        // 10 start at source column 5.
        copyArea(c, src, c.left + srcRect.left - dstRect.left, c.top + srcRect.top - dstRect.top, mode,
                 masterAlpha);
        return true;
    }
    const PixelCombiner* comb = hasCombiner ? &combiner : nullptr;
    switch (filter) {
    case 0: stretchNearest(*this, dstRect, c, src, srcRect, mode, masterAlpha); break;
    case 1: stretchFast(*this, dstRect, c, src, srcRect, mode, masterAlpha); break;
    case 2:
        if (dstRect.width() > srcRect.width() && dstRect.height() > srcRect.height() &&
            srcRect.width() >= 2 && srcRect.height() >= 2)
            stretchBilinear(*this, dstRect, c, src, srcRect, mode, masterAlpha, comb);
        else
            stretchKernel(*this, dstRect, c, src, srcRect, mode, masterAlpha, 2, comb);
        break;
    default: stretchKernel(*this, dstRect, c, src, srcRect, mode, masterAlpha, filter, nullptr); break;
    }
    return true;
}

void gr32c::stretchDraw(Img32& dst, gr32::Rect dstRect, const Img32& src, const Mode& mode, int filter)
{
    if (src.isEmpty() || dst.isEmpty())
        return;
    if (dstRect.width() == src.width && dstRect.height() == src.height) {
        dst.drawWithMode(dstRect.left, dstRect.top, src, {0, 0, src.width, src.height}, mode);
        return;
    }
    PixelCombiner combiner;
    if (mode.drawMode == 2) {
        combiner = [m = mode](std::uint32_t s, std::uint32_t& d) { m.apply(s, d); };
    } else if (mode.drawMode == 1 && mode.combineMode == 2) {
        combiner = [](std::uint32_t s, std::uint32_t& d) {
            if (!isTransparentArgb(s))
                d = argbModulate(d, s);
        };
    } else if (mode.drawMode == 1 && mode.combineMode != 0) {
        if (!reportedCombine) {
            reportedCombine = true;
            std::fprintf(stderr, "[gr32] stretched draw with combine %d not reproduced\n", mode.combineMode);
        }
        return;
    }
    gr32::Rect clip{0, 0, dst.width, dst.height};
    // Combine mode goes in as 0 because the combiner already carries it. That combiner also makes
    // transfer refuse every filter but 2, and since writePixel gives it no master alpha, a
    // modulated stretch heeds that value only when it is 0 and nothing is drawn.
    if (!dst.transfer(dstRect, clip, src, {0, 0, src.width, src.height}, filter, mode.drawMode, 0,
                      mode.masterAlpha, combiner)) {
        if (!reportedFilter) {
            reportedFilter = true;
            std::fprintf(stderr, "[gr32] stretched draw (filter %d, draw mode %d) not reproduced\n", filter,
                         mode.drawMode);
        }
    }
}
