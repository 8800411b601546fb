// The touch library's rescan, run at every return to the foreground: 1,000 games, each with its
// tile picture, walked, read and drawn into tiles.
#include "bench/benchgui.h"
#include "shell/touchlauncher.h"
#include "ui/cabinet/touchsettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// changed: every picture file gets a new time before each reload, so each is decoded and drawn
// again (the first reload after start-up); otherwise the pictures are as the last reload saw them
// (a return to the foreground).
void touchLauncherReload(benchmark::State& state, bool changed)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    const int games = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/games");
    qputenv("VORN_USER_DATA_DIR", (dir.path() + QStringLiteral("/user/")).toLocal8Bit());
    qputenv("TAMB_GAMES", root.toLocal8Bit());
    // Pictures as the shell stores them: 680 pixels wide, JPEG.
    QImage picture(680, 460, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, y & 255, (x * y) & 255));
    const QString jpeg = dir.path() + QStringLiteral("/picture.jpg");
    touchui::saveTilePicture(jpeg, picture);
    for (int i = 0; i < games; ++i) {
        const QString folder = root + QStringLiteral("/f%1").arg(i / 50);
        if (i % 50 == 0)
            QDir().mkpath(folder);
        const QString game = folder + QStringLiteral("/g%1.gam").arg(i);
        QFile f(game);
        if (f.open(QIODevice::WriteOnly))
            f.write("System MPU4\nGame Game " + QByteArray::number(i) + "\nROM prog.bin\nLayout look.kpw\n");
        f.close();
        QFile::copy(jpeg, touchui::tileJpegPath(game));
    }
    auto host = std::make_unique<QWidget>();
    host->resize(1180, 820);
    auto* view = new touchui::GameManagerView(host.get());
    view->resize(1180, 820);
    int stamp = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            const QDateTime t = QDateTime::currentDateTime().addSecs(++stamp);
            for (int i = 0; i < games; ++i) {
                QFile f(touchui::tileJpegPath(root + QStringLiteral("/f%1/g%2.gam").arg(i / 50).arg(i)));
                if (f.open(QIODevice::ReadWrite))
                    f.setFileTime(t, QFileDevice::FileModificationTime);
            }
            state.ResumeTiming();
        }
        view->reload();
        benchmark::DoNotOptimize(view->tiles()->count());
    }
    if (view->tiles()->count() != games)
        state.SkipWithError("not every game became a tile");
    state.SetItemsProcessed(state.iterations() * games);
    qunsetenv("TAMB_GAMES");
}
void BM_TouchLauncherReload(benchmark::State& state)
{
    touchLauncherReload(state, false);
}
BENCHMARK(BM_TouchLauncherReload)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TouchLauncherReloadChangedPictures(benchmark::State& state)
{
    touchLauncherReload(state, true);
}
BENCHMARK(BM_TouchLauncherReloadChangedPictures)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
