// Writing layouts in the older formats: the export stream of a layout of 3,000 typed entries
// with pictures, and the .dat rewriter over a stored form of 3,000 objects (both in bytes per
// second of output).
#include "layout/datsave.h"
#include "layout/layout.h"
#include "layout/layoutexport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Both benchmarks take their input from a function-local static, built on the first call and
// fetched before the timed loop, so only the writers are measured. The export side fills a
// Layout's typed lists and hands it to buildExportStream. The rewrite side assembles a binary form
// byte by byte, together with a Layout holding one entry for each child object, and runs
// DatRewriter over the pair.
tamb::Bytes picture(int w, int h)
{
    // 54 bytes come before the pixels, at 4 bytes each, so a 32 by 32 picture takes 4,150 bytes.
    const std::uint32_t size = 54 + 4u * static_cast<std::uint32_t>(w * h);
    tamb::Bytes b(size, 0x40);
    b[0] = 'B';
    b[1] = 'M';
    // The total size goes in low byte first: 4,150 is 0x1036, stored as 36 10 00 00.
    for (int k = 0; k < 4; ++k)
        b[2 + k] = static_cast<std::uint8_t>(size >> (8 * k));
    return b;
}

const tamb::Layout& exportLayout()
{
    static const tamb::Layout layout = [] {
        tamb::Layout L;
        // Each round adds a lamp picture, a lamp and a button that share the number i, which makes
        // 3,000 entries in 1,000 rounds.
        for (int i = 0; i < 1000; ++i) {
            tamb::LayoutLampImage li;
            li.number = i, li.x = i, li.y = i, li.width = 32, li.height = 32;
            li.onPicture = picture(32, 32), li.offPicture = picture(32, 32);
            L.lampImages.push_back(li);
            tamb::LayoutLamp lamp;
            lamp.number = i, lamp.caption = "Lamp " + std::to_string(i);
            L.lamps.push_back(lamp);
            tamb::LayoutButton b;
            b.switchNumber = i, b.caption = "Hold", b.lamp = i;
            L.buttons.push_back(b);
        }
        return L;
    }();
    return layout;
}

void BM_BuildExportStream(benchmark::State& state)
{
    const tamb::Layout& L = exportLayout();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const tamb::Bytes s = tamb::buildExportStream(L);
        // SetBytesProcessed wants the total over all iterations, so the sizes are summed.
        bytes += s.size();
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BuildExportStream)->Unit(benchmark::kMillisecond);

// Writes one length byte and then the characters, so "Top" becomes 03 54 6F 70. The length is cut
// to 8 bits, so a string must not exceed 255 characters.
void shortString(tamb::Bytes& b, const std::string& s)
{
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// A property is its name, a type byte and the value; type 4 is followed by four value bytes.
void intProp(tamb::Bytes& b, const std::string& name, std::int32_t v)
{
    shortString(b, name);
    b.push_back(4);
    tamb::appendLe32(b, static_cast<std::uint32_t>(v));
}

// A root panel with 3,000 labels and pictures; the layout moves every one of them.
struct DatForm {
    tamb::Bytes form;
    tamb::Layout layout;
};

const DatForm& datForm()
{
    static const DatForm f = [] {
        DatForm d;
        tamb::Bytes& b = d.form;
        shortString(b, "TCanvasPanel");
        shortString(b, "Canvas");
        // A zero ends the root's property list, which is empty here; the child objects follow
        // directly.
        b.push_back(0);
        for (int i = 0; i < 3000; ++i) {
            const bool label = i % 2 == 0;
            shortString(b, label ? "TLabel" : "TImage");
            shortString(b, "C" + std::to_string(i));
            for (const char* name : {"Left", "Top", "Width", "Height"})
                intProp(b, name, i);
            if (label) {
                shortString(b, "Caption");
                b.push_back(6);
                shortString(b, "Win");
                // Object 6 is stored at 6,6 with the caption "Win", while its layout entry says
                // 7,6 and "Lose", so both position and text differ.
                tamb::LayoutLabel lose;
                lose.x = i + 1;
                lose.y = i;
                lose.width = lose.height = 10;
                lose.caption = "Lose";
                d.layout.labels.push_back(std::move(lose));
            } else {
                shortString(b, "Picture.Data");
                b.push_back(10);
                const tamb::Bytes pic = picture(32, 32);
                // Type 10 carries a 32-bit byte count ahead of the raw data.
                tamb::appendLe32(b, static_cast<std::uint32_t>(pic.size()));
                b.insert(b.end(), pic.begin(), pic.end());
                tamb::LayoutBitmap bitmap;
                bitmap.x = i + 1;
                bitmap.y = i;
                bitmap.width = bitmap.height = 32;
                d.layout.bitmaps.push_back(std::move(bitmap));
            }
            // The first zero ends the child's properties, the second its empty list of children.
            b.push_back(0);
            b.push_back(0);
        }
        // This last zero closes the root's own list of children.
        b.push_back(0);
        return d;
    }();
    return f;
}

void BM_DatRewrite(benchmark::State& state)
{
    const DatForm& f = datForm();
    std::size_t bytes = 0;
    for (auto _ : state) {
        tamb::Bytes out;
        // Room for the whole form plus 64 KiB keeps the output from reallocating while it stays
        // within that size.
        out.reserve(f.form.size() + 64 * 1024);
        tamb::DatPatchCounters counters;
        tamb::DatRewriter r(f.form.data(), f.form.size());
        if (!r.copyObject(out, f.layout, counters))
            state.SkipWithError("the form did not copy");
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DatRewrite)->Unit(benchmark::kMillisecond);

} // namespace
