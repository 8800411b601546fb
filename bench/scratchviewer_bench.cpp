// The scratchpad browser's scan of a folder of 300 scratchpad files, each of 50 symbols of 80 x
// 56, into its sheet of rows and labels.
#include "base/testsupport/tempdir.h"
#include "bench/benchgui.h"
#include "editors/reel/scratchviewer.h"

#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

namespace {

void BM_ScratchViewerScan300(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    testsupport::TempDir dir;
    std::array<std::unique_ptr<devtool::Bmp32>, 50> pad;
    // Each symbol gets its own seed, so the 50 pictures differ, while the 300 files written below
    // all hold the same bytes.
    for (std::size_t i = 0; i < pad.size(); ++i) {
        const std::vector<std::uint8_t> bmp = noiseBmp32(80, 56, static_cast<std::uint32_t>(i + 1));
        pad[i] = std::make_unique<devtool::Bmp32>();
        toolreel::decodeBmp(bmp.data(), bmp.size(), *pad[i]);
    }
    const std::vector<std::uint8_t> bytes = toolreel::scratchpadBytes(pad);
    for (int n = 0; n < 300; ++n) {
        char name[32];
        // Gives pad000.scr to pad299.scr, so no file overwrites another.
        std::snprintf(name, sizeof name, "pad%03d.scr", n);
        std::ofstream(dir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Set through the returned reference before the viewer is built, so that its scans read the
    // temporary folder.
    toolreel::scratchFolder() = QString::fromStdString(dir.file(""));
    // Declared ahead of the viewer so that it outlives it.
    QWidget parent;
    toolreel::ScratchViewer viewer(&parent);
    for (auto _ : state) {
        viewer.refresh();
        benchmark::DoNotOptimize(viewer.sheet.pixels.data());
    }
    // Checks the row count left by the last scan: one row is expected per file, and a short scan
    // would look falsely fast.
    if (viewer.rowCount != 300)
        state.SkipWithError("the scan missed files");
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_ScratchViewerScan300)->Unit(benchmark::kMillisecond);

} // namespace
