// Alphanumeric displays and the frame budget of a whole machine front: the realistic 16-character
// display's render after a text change at the Cabinet's paint scales, the flat renderer's update,
// and one frame of a synthetic 1024 x 768 front of about 200 components fed its changes and
// composed into one image, in frames per second.
#include "render/alphadraw.h"
#include "render/alphareal.h"
#include "render/bandreel.h"
#include "render/discreel.h"
#include "render/dotalphadraw.h"
#include "render/fancyreel.h"
#include "render/lampdraw.h"
#include "render/leddraw.h"
#include "render/sevensegdraw.h"
#include "render/staticparts.h"

#include "bench/benchgui.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Sixteen cells at a pitch of 20 fill the width of 320 exactly. The display benchmarks and the
// synthetic front share this slot, so their figures concern the same display.
AlphaSlot alphaSlot()
{
    AlphaSlot s;
    s.entry.style = 25;
    s.entry.width = 320;
    s.entry.height = 40;
    s.entry.pitch = 20;
    s.entry.count = 16;
    return s;
}

// Sixteen codes of a scrolling message: every call shifts it by one position.
AlphaFrame scrollingFrame(const AlphaSlot& slot, int step)
{
    // The text has 32 characters, and the modulo leaves out the terminator, so the message repeats
    // every 32 steps. Masking with 0x3F folds letters to low codes, 'I' (0x49) to 0x09, while
    // spaces and digits keep their values.
    static constexpr char kText[] = "INSERT COIN  PLAY NOW  WIN 500  ";
    std::int32_t values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = kText[(step + i) % (sizeof kText - 1)] & 0x3F;
    return makeAlphaFrame(slot, values, 31);
}

// Set-up stays outside the timed loop. Each iteration passes the text one position further on, so
// an update never gets the same codes twice in a row. The argument is the scale handed to setup.
void alphaRealTextChange(benchmark::State& state)
{
    const AlphaSlot slot = alphaSlot();
    AlphaReal r;
    if (!r.setup(slot, static_cast<float>(state.range(0)))) {
        state.SkipWithError("set-up failed");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        r.update(scrollingFrame(slot, step++));
        benchmark::DoNotOptimize(r.output.pixels.data());
    }
    // Counted after the loop, so it costs no measured time: the samples in the segment planes of
    // all cells, taken at 8 bytes each for planeMiB.
    std::int64_t samples = 0;
    for (const auto& cell : r.cells)
        for (const auto& plane : cell.segments)
            samples += std::int64_t{plane.w} * plane.h;
    state.counters["pixels"] = static_cast<double>(r.scaledWidth) * r.scaledHeight;
    state.counters["planeMiB"] = static_cast<double>(samples) * 8 / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(alphaRealTextChange)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMicrosecond);

// The display is created and destroyed inside the loop, so the time covers its construction and
// release as well as setup.
void alphaRealSetup(benchmark::State& state)
{
    const AlphaSlot slot = alphaSlot();
    for (auto _ : state) {
        AlphaReal r;
        benchmark::DoNotOptimize(r.setup(slot, static_cast<float>(state.range(0))));
    }
}
BENCHMARK(alphaRealSetup)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

// Feeds the same scrolling text as the realistic benchmark, so the two times can be compared
// directly.
void alphaDrawTextChange(benchmark::State& state)
{
    const AlphaSlot slot = alphaSlot();
    AlphaDraw d;
    if (!d.setup(slot)) {
        state.SkipWithError("set-up failed");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        d.update(scrollingFrame(slot, step++));
        benchmark::DoNotOptimize(d.output.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(alphaDrawTextChange)->Unit(benchmark::kMicrosecond);

// One synthetic machine front. Components are kept in record order with their place; the frame
// draws each one's current picture there, over a background that holds the static parts.
class Front {
public:
    static constexpr int kWidth = 1024, kHeight = 768;

    // Null when every component set up, else the name of the one that did not.
    const char* build()
    {
        ensureBenchGuiApp();
        background_.setSize(kWidth, kHeight, 0xFF101820u);
        // Three rows of ten, drawn into the background once. They get no entry in placed_, so a
        // frame pays for them only through the background copy. The last one, i = 29, lands at x =
        // 908, y = 588.
        for (int i = 0; i < 30; ++i) {
            tamb::LayoutBitmap b;
            b.width = 96, b.height = 48;
            b.common.present = 1;
            b.picture = noiseBmp32(96, 48, static_cast<std::uint32_t>(i + 1));
            BitmapDraw part;
            if (!BitmapDraw::setup(part, b))
                return "bitmap";
            background_.composite(part.image, (i % 10) * 100 + 8, 700 - (i / 10) * 56, true, false);
        }
        for (int i = 0; i < 5; ++i) {
            // Each component is allocated on its own because placed_ keeps a pointer to its
            // picture; growing the vector moves only the owning pointers, not the picture.
            auto reel = std::make_unique<FancyReelDraw>();
            if (!reel->setup(drum()))
                return "drum reel";
            place(&reel->display, 40 + i * 130, 20, true);
            drums_.push_back(std::move(reel));
        }
        // Bands get no place yet: their picture is a different frame at each step, so empty places
        // are reserved further down.
        for (int i = 0; i < 2; ++i) {
            auto band = std::make_unique<BandReelDraw>();
            if (!band->setup(bandEntry()))
                return "band reel";
            bands_.push_back(std::move(band));
        }
        disc_ = std::make_unique<DiscReelDraw>();
        if (!disc_->setup(discEntry()))
            return "disc reel";
        // Seven rows of twenty lamps, going through shape numbers 0 to 4 in turn.
        for (int i = 0; i < 140; ++i) {
            tamb::LayoutLampDef d;
            d.width = d.height = 40;
            d.shape = i % 5;
            d.hasOffColour = true;
            d.offColour = static_cast<std::int32_t>(0xFF202020u);
            // The product is cut to 24 bits and the top byte stays 0xFF: lamp 0 gets 0xFF40C0FF,
            // lamp 1 gets 0xFF8181FE.
            d.colour[0] = static_cast<std::int32_t>(0xFF000000u | (0x40C0FFu * (i + 1) & 0xFFFFFFu));
            auto lamp = std::make_unique<LampDraw>();
            if (!lamp->setup(d))
                return "lamp";
            place(&lamp->output, 20 + (i % 20) * 44, 340 + (i / 20) * 44, lamp->opaque);
            lamps_.push_back(std::move(lamp));
        }
        for (int i = 0; i < 12; ++i) {
            tamb::LayoutLed e;
            e.width = e.height = 16;
            auto led = std::make_unique<LedDraw>();
            if (!led->setup(e))
                return "LED";
            // LEDs and digits are set once here; frames draw them but never change them.
            led->set(i % 2 == 0, 255);
            place(&led->output, 900 + (i % 4) * 24, 340 + (i / 4) * 24, false);
            leds_.push_back(std::move(led));
        }
        for (int i = 0; i < 8; ++i) {
            tamb::LayoutSevenSeg e;
            e.width = 30, e.height = 48;
            auto digit = std::make_unique<SevenSegDraw>();
            if (!digit->setup(e))
                return "segment digit";
            digit->setDigits(0x3F, nullptr);
            place(&digit->output, 680 + i * 34, 290, true);
            digits_.push_back(std::move(digit));
        }
        slot_ = alphaSlot();
        slot_.real = std::make_shared<AlphaReal>();
        if (!slot_.real->setup(slot_, 1.0f))
            return "alphanumeric display";
        place(&slot_.real->output, 40, 660, true);
        tamb::LayoutDotAlpha dot;
        if (!dotAlpha_.setup(dot))
            return "dot display";
        // Records the index of a place whose picture is still null; frame() fills it in before
        // composing.
        dotPlace_ = static_cast<int>(placed_.size());
        place(nullptr, 400, 665, true);
        // The two bands must take consecutive places, since frame() reaches the second as
        // bandPlace_ + 1.
        bandPlace_ = static_cast<int>(placed_.size());
        place(nullptr, 700, 20, true);
        place(nullptr, 790, 20, true);
        discPlace_ = static_cast<int>(placed_.size());
        place(nullptr, 880, 40, false);
        out_.setSize(kWidth, kHeight, 0);
        return nullptr;
    }

    // Changes a fixed selection of components and then composes everything. The lamp, band, disc
    // and text states follow from n, while the third drum scrolls on from wherever it stands.
    // build() must have succeeded first, as the indices and component lists come from it.
    void frame(int n)
    {
        // A tenth of the lamps change level.
        for (int i = 0; i < 14; ++i) {
            // Levels above 40 count as lit: in frame 0, lamp 1 gets 53 and is on, while lamp 5
            // gets 265 & 0xFF = 9 and is off.
            const int level = (n * 37 + i * 53) & 0xFF;
            // Each frame takes the next 14 lamps: 0-13, then 14-27, and back to the first after
            // ten frames.
            lamps_[static_cast<std::size_t>((n * 14 + i) % 140)]->setLamp(0, level > 40, level);
        }
        // Two drums step at different speeds and the third scrolls by a fraction. The last two
        // stand still but are still composed.
        drums_[0]->setStepPosition(n % 96);
        drums_[0]->refresh();
        drums_[1]->setStepPosition((n * 3) % 96);
        drums_[1]->refresh();
        drums_[2]->scrollBy(0.37f);
        // frameAt hands out a different picture per step, so the pointer is renewed every frame.
        // The moduli match the step counts in bandEntry() and discEntry().
        placed_[static_cast<std::size_t>(bandPlace_)].image = &bands_[0]->frameAt(n % 320);
        placed_[static_cast<std::size_t>(bandPlace_ + 1)].image = &bands_[1]->frameAt((n * 7) % 320);
        placed_[static_cast<std::size_t>(discPlace_)].image = &disc_->frameAt(n % 96);
        slot_.real->update(scrollingFrame(slot_, n));
        std::uint8_t columns[96];
        for (int c = 0; c < 96; ++c)
            columns[c] = static_cast<std::uint8_t>((c * 29 + n) & 0xFE);
        dotAlpha_.setColumns(columns);
        placed_[static_cast<std::size_t>(dotPlace_)].image = &dotAlpha_.image();

        // Copying the whole background wipes the previous frame, so no component has to erase its
        // old picture. The copy is part of the measured frame time.
        out_.pixels = background_.pixels;
        // Later entries are drawn over earlier ones, so the order of the place() calls in build()
        // is the stacking order.
        for (const Placed& p : placed_) {
            if (p.image != nullptr)
                out_.composite(*p.image, p.x, p.y, p.opaque, false);
        }
    }

    const Img32& output() const { return out_; }
    // 170 places plus the 30 bitmaps merged into the background make 200.
    std::size_t componentCount() const { return placed_.size() + 30; }

private:
    struct Placed {
        // Not owned; null until the first frame for the dot display, bands and disc.
        const Img32* image;
        int x, y;
        bool opaque;
    };

    static tamb::LayoutFancyReel drum()
    {
        tamb::LayoutFancyReel e;
        // frame() wraps the drum positions at 96, so the two must change together.
        e.width = 120, e.height = 300, e.steps = 96;
        e.lampsShown = true;
        e.winLines = 1;
        e.borderWidth = 2;
        e.bandPicture = noiseBmp32(80, 896, 7);
        e.lampMask = noiseBmp32(60, 50, 11);
        e.lampMask2 = noiseBmp32(60, 50, 13);
        e.lamps.fill(-2);
        return e;
    }

    static tamb::LayoutReelVariant bandEntry()
    {
        tamb::LayoutReelVariant e;
        e.kind = 2;
        e.width = 80, e.height = 280;
        // Sixteen stops of 56 pixels make up the 896-pixel band, and five of them fill the height
        // of 280. The 320 steps give 20 per stop.
        e.stops = 16, e.steps = 320, e.visibleStops = 5;
        e.horizontal = false;
        e.bandPicture = noiseBmp32(80, 56 * 16, 23);
        return e;
    }

    static tamb::LayoutReelVariant discEntry()
    {
        tamb::LayoutReelVariant e;
        e.kind = 1;
        e.width = e.height = 121;
        e.steps = 96;
        e.discPicture = noiseBmp32(121, 121, 31);
        return e;
    }

    void place(const Img32* image, int x, int y, bool opaque) { placed_.push_back({image, x, y, opaque}); }

    Img32 background_, out_;
    std::vector<Placed> placed_;
    std::vector<std::unique_ptr<LampDraw>> lamps_;
    std::vector<std::unique_ptr<FancyReelDraw>> drums_;
    std::vector<std::unique_ptr<BandReelDraw>> bands_;
    std::unique_ptr<DiscReelDraw> disc_;
    std::vector<std::unique_ptr<LedDraw>> leds_;
    std::vector<std::unique_ptr<SevenSegDraw>> digits_;
    AlphaSlot slot_;
    DotAlphaDraw dotAlpha_;
    int dotPlace_ = 0, bandPlace_ = 0, discPlace_ = 0;
};

void frontFrame1024x768(benchmark::State& state)
{
    Front front;
    if (const char* failed = front.build()) {
        state.SkipWithError(failed);
        return;
    }
    // One full turn of the disc first: its step frames are made on first use.
    for (int n = 0; n < 96; ++n)
        front.frame(n);
    // Starting again at 0 is fine: the disc only sees n % 96, and the warm-up has already asked
    // for all of those frames.
    int n = 0;
    for (auto _ : state) {
        front.frame(n++);
        benchmark::DoNotOptimize(front.output().pixels.data());
    }
    state.counters["components"] = static_cast<double>(front.componentCount());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(frontFrame1024x768)->Unit(benchmark::kMillisecond);

} // namespace
