// The branches of ACEVIDEO and of the first-generation ACE1 and Proconn drivers, all on the Z80
// board base: builds the driver, wires its lamps, displays, video, sound, coin mech and status
// lines into the machine object. Only their processor and memory are emulated, which the load
// says in one warning.
#include "machine/loader/branches.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "drivers/acez80.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <cstdio>
#include <memory>

namespace {

// The layout's video components, -1 without a layout.
int videoComponents(const tamb::Layout* layout)
{
    if (!layout)
        return -1;
    int n = 0;
    for (const auto& record : layout->records)
        n += record.type == 33 ? 1 : 0;
    return n;
}

} // namespace

bool loadAceZ80(LoadContext& load)
{
    MachineHost& host = load.host;
    std::vector<std::string>* videoRoms = &loaderState(host).videoRomList;
    *videoRoms = load.game.videoRomFiles;
    std::unique_ptr<TLeastZ80> driver =
        makeAceZ80(load.entry.system, load.fileStem, load.basePath, &host.romList, videoRoms);
    if (!driver)
        return false;
    TLeastZ80* d = driver.get();

    AceZ80Options options;
    options.outputRate = host.sampleRate();
    options.soundManager = host.soundManager();
    BoardWiring w = configureAceZ80(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    for (const std::string& m : w.messages)
        branchWarning(host, m);

    auto* video = dynamic_cast<TACEVIDEO20*>(d);
    if (video) {
        const std::uint8_t* dips = loadDipBanks(load);
        std::fprintf(stderr,
                     "  z20 ACE Video: ROM %zu file(s), VIDROM %zu file(s), DIP 1 %02X DIP 2 %02X, class 33 "
                     "components %d\n",
                     load.game.romFiles.size(), load.game.videoRomFiles.size(), dips[0], dips[1],
                     videoComponents(load.layout));
        video->sampleEngine = bindSampleEngine(host, load.entry.system, SampleEngineKind::AceVideo);
    } else if (auto* f = dynamic_cast<TFirstGenZ80*>(d)) {
        // The machine reads the board's 640 lamps through the classic lamp array, refreshed at
        // every slice start.
        ClassicLampArray* lampArray = &loaderState(host).classicLamps;
        *lampArray = {};
        w.displays.classicLamps = lampArray;
        w.run.sliceStart = [f, lampArray](int32_t) {
            for (std::size_t n = 0; n < lampArray->on.size(); ++n) {
                const bool lit = f->lampArray[n] != 0;
                lampArray->on[n] = lit ? 1 : 0;
                if (lit && lampArray->onTime[n] < 0xFFFF)
                    ++lampArray->onTime[n];
            }
        };
        load.clearNvramOnFreshStart = true;
    }
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    if (video) {
        // The ACE video source the video component takes its frame from.
        host.displays.videoBoardPixels = video->videoFrame();
        host.displays.videoBoardState = &video->frameSerial;
        initCoinMech(host, -1, 100, 5, 0);
    }
    return true;
}
