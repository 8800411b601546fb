// The lamp wizard's Create All on a glass of real size: 300 white areas on a 1600 x 1200 mask,
// each turned into a lamp record with its three pictures cut from the sheets.
#include "benchgui.h"

#include "editors/lamp/lampwizardimpl.h"
#include "render/recimages.h"

#include <benchmark/benchmark.h>

namespace {

// Makes a patterned sheet. The bases passed in have a zero low byte, so the OR sets just that
// byte: with base 0xFF102000, the pixel at x = 5, y = 3 becomes 0xFF102006.
devtool::Bmp32 wizardBenchSheet(int w, int h, std::uint32_t base)
{
    devtool::Bmp32 b;
    b.setSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.pixel(x, y) = base | static_cast<std::uint32_t>((x ^ y) & 0xFF);
    return b;
}

void BM_LampWizardCreateAll300(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another kind of application object exists");
        return;
    }
    constexpr int kW = 1600, kH = 1200;
    devtool::Bmp32 mask;
    mask.setSize(kW, kH);
    mask.fill(0xFF000000u);
    // Fifteen rows of twenty white squares, 24 pixels wide at a pitch of 80. The 56 black pixels
    // between them keep the areas separate, and the last square ends at 1563, 1163, inside the
    // mask.
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 20; ++col)
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    mask.pixel(col * 80 + 20 + x, row * 80 + 20 + y) = 0xFFFFFFFFu;
    devtool::Bmp32 off = wizardBenchSheet(kW, kH, 0xFF102000u), on = wizardBenchSheet(kW, kH, 0xFFF0E000u);
    devtool::Bmp32 on2 = wizardBenchSheet(kW, kH, 0xFF20F000u);
    std::vector<tamb::LayoutRecord> records;
    LampWizard::Host host;
    // Hands out the local vector by reference, so the lamps the wizard makes can be cleared and
    // counted here.
    host.records = [&records]() -> std::vector<tamb::LayoutRecord>& { return records; };
    host.image = [](const tamb::RecTags& t, int slot) { return tamb::image(t, slot); };
    host.setImage = [](tamb::RecTags& t, int slot, const QImage& p) { tamb::setImage(t, slot, p, true); };
    host.setLampSlots = [](tamb::RecTags& t, const std::vector<int>& s) { t.setLampSlots(s); };
    host.setTransparent = [](tamb::RecTags& t, bool on) { tamb::setTransparent(t, on, true); };
    LampWizard wizard(nullptr, host);
    wizard.setSheets(&mask, &off, &on, &on2);
    LampWizard::Impl& d = wizard.impl();
    for (auto _ : state) {
        // Each pass must start from an empty list and a fresh mask, set up outside the timing.
        // Without the clear, records would pile up across passes and the count of 300 checked at
        // the end would not hold.
        state.PauseTiming();
        records.clear();
        d.workMask.assign(mask);
        d.display.assign(mask);
        state.ResumeTiming();
        d.createAll();
        benchmark::DoNotOptimize(records.data());
    }
    if (records.size() != 300)
        state.SkipWithError("Create All did not make 300 lamps");
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_LampWizardCreateAll300)->Unit(benchmark::kMillisecond);

} // namespace
