// The PLUTO5 platform's branch: builds TPluto5, picks its FPGA descriptor (PLUTO5_VARIANT, the
// ".pfd" file beside the game, or the game's Variant line), hands it the machine's switches and
// DIP banks, and wires its lamps, VFD, reels, meters, coins, the video card's picture, touches,
// sample sound, battery clock and status lines into the machine object.
#include "machine/loader/branches.h"

#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/pluto5.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/machineclock.h"
#include "machine/loader/pfdfile.h"

#include <cstdio>
#include <memory>

namespace {

// The dot-VFD sources of the host read one of these: 0 shows the board's display as a dot VFD, 1
// (the game's descriptor names the 16-segment tube) does not.
constexpr uint8_t kPluto5DisplayKinds[2] = {0, 1};

} // namespace

bool loadPluto5(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TPluto5>(load.fileStem, load.basePath, &host.romList);
    TPluto5* d = driver.get();
    Pluto5& b = d->board;

    // The clock runs on machine time from the machine's clock setting, else from now; the host's
    // offset keeps a resumed machine's clock on the PC's time.
    const int64_t start = host.clockOverride >= 0 ? host.clockOverride : machineClockSeconds();
    b.rtc.timeSource = [d, start, &host] {
        return start + static_cast<int64_t>(d->board.cycles64 / Pluto5::kClock) + host.rtcOffset;
    };

    // The FPGA's descriptor, first match wins; only a descriptor file picks the 16-segment tube.
    bool sixteenSegments = false;
    if (vorn::environmentSet("PLUTO5_VARIANT")) {
        b.io.selectVariant(load.game.variant);
    } else {
        FpgaDescriptor pfd;
        PfdHostSettings settings;
        const std::string path = pfdPathFor(host.gameFilePath());
        settings.coinPulseMs = host.coinPulseMs;
        if (readPfdFile(path, pfd, settings)) {
            b.io.useDescriptor(pfd);
            sixteenSegments = settings.seg16;
            host.coinPulseMs = settings.coinPulseMs;
            for (size_t sw = 0; sw < settings.pulseSwitches.size(); ++sw)
                host.coinSwitch[sw] = settings.pulseSwitches[sw];
            const FpgaDescriptor& f = b.io.var;
            std::fprintf(
                stderr,
                "PLUTO5: FPGA descriptor from %s  (xcra=%02x reels=%02x/%02x vfd=%02x/%02x/%02x pol=%d "
                "lamp=%02x)\n",
                vorn::printable(path).c_str(), f.xcra_off, f.reel01_off, f.reel23_off, f.reset_off, f.clk_off,
                f.data_off, b.io.vfd_pol, f.lamp_off);
        } else if (!load.game.variant.empty()) {
            b.io.selectVariant(load.game.variant);
        }
    }
    std::uint8_t* dips = loadDipBanks(load);
    Pluto5Options options;
    options.switchMatrix = host.matrix();
    options.dipBank1 = &dips[0];
    options.dipBank2 = &dips[1];
    // The machine's key setting bytes K4 and K5 (globals entries 13 and 14, counted from 1 like
    // every entry here) close the descriptor's key switches.
    options.keySetting12 = &host.globals.byteEntry(13);
    options.keySetting13 = &host.globals.byteEntry(14);
    options.sound = bindSampleEngine(host, load.entry.system, SampleEngineKind::Pluto5);
    options.videoRoms = load.game.videoRomFiles;
    BoardWiring w = configurePluto5(*d, options);

    const FpgaDescriptor& v = b.io.var;
    w.run.batch = batchOf(host, [d] { d->board.execute(); });
    std::function<void()> mirror = offerClassicDisplays(host, w, b.lamp, b.display[0]);
    // The front's touch word reaches the touch screen through the host's touch row, only when
    // the card has the DUART the screen talks through.
    host.analogInput = !d->videoRoms.empty() && v.duart_base != 0;
    w.run.sliceStart = [mirror](int32_t) { mirror(); };
    // A variant with coin-mech lines takes its coins as pulsed switches.
    if (v.mech_lines.count > 0) {
        host.coinSwitch.fill(false);
        for (int i = 0; i < v.mech_lines.count && i < 8; ++i)
            host.coinSwitch[static_cast<size_t>((v.mech_first_switch + i) & 127)] = true;
        w.inputs.coin = nullptr;
    }
    w.status.line = [d] {
        const bool held = d->board.interruptLine() && (d->board.sim40.reg8(0x06) & 0x20);
        return formatM68kRegisters(d->board, held ? 5 : 0);
    };
    w.run.romsLoaded = [d] {
        for (const std::string& m : d->loadMessages)
            std::fprintf(stderr, "%s\n", m.c_str());
    };
    load.clearNvramOnFreshStart = true;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    host.displays.plutoDotVariant = &kPluto5DisplayKinds[sixteenSegments ? 1 : 0];
    // The dot VFD shows display 0 as the FPGA's VFD lines left it, text or graphics.
    host.displays.vfdColumn = [d](int group, int column) {
        return int{d->board.display[0].dot(group, column)};
    };
    return true;
}
