// The MPU4 video platform's branch: builds TMPU4VID with the main board configured from the
// layout's MPU4 tags, the video board's extra RAM, palette type and video level, and wires both
// boards' sound, the video frame and the cabinet key into the machine object.
#include "machine/loader/branches.h"

#include "base/diagswitch.h"
#include "drivers/tmpu4vid.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kTagMpu4Type = 40;
constexpr int kTagPaletteType = 76;
constexpr int kTagXram = 77;
constexpr int kTagNoPcKey = 82;
constexpr int kTagVideoLevel = 158;
// The cabinet key is bit 4 of the video board's PIA port B, closed low.
constexpr uint8_t kKeyBit = 0x10;

} // namespace

int mpu4VideoVoiceMute()
{
    static const vorn::DiagText text("TAMB_VOICE_MUTE");
    static const int mute = text.value() ? std::atoi(text.value()->c_str()) : 0;
    return mute;
}

bool loadMpu4Video(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU4VID>(load.fileStem, load.basePath, nullptr, load.game.romFiles);
    TMPU4VID* d = driver.get();
    d->videoRomNames = load.game.videoRomFiles;
    d->ROMList = &d->videoRomNames;

    std::uint8_t* dips = loadDipBanks(load);
    Mpu4VidOptions options;
    Mpu4Options& main = options.main;
    options.mpu4Type = 1;
    if (load.layout) {
        const tamb::Layout* layout = load.layout;
        main.layoutTag = [layout](int tag, int fallback) { return tamb::tagValue(*layout, tag, fallback); };
        options.mpu4Type = tamb::tagValue(*layout, kTagMpu4Type, 1);
        options.xram = tamb::tagValue(*layout, kTagXram, 0);
        options.noPcKey = tamb::tagValue(*layout, kTagNoPcKey, 0);
        options.paletteType = tamb::tagValue(*layout, kTagPaletteType, 0);
        options.videoLevel = static_cast<uint32_t>(tamb::tagValue(*layout, kTagVideoLevel, -1));
    }
    main.protocol = load.game.protocol;
    main.soundRoms = load.game.soundRomFiles;
    main.outputRate = host.sampleRate();
    main.switchMatrix = host.matrix();
    main.dips = dips;
    // The main board times and drives the machine's coin mech itself.
    host.mechActive = false;
    host.mechTimedByBoard = true;
    main.coinMech = &host.hostMech;
    options.voiceMute = mpu4VideoVoiceMute();

    BoardWiring w = configureMpu4Vid(*d, options);
    bindMeterHooks(host, d->master.meterBank, d->master.triacBank);
    w.run.batch = batchOf(host, [d] { d->step(); });
    MPU4VID_68K* v = &d->video;
    w.inputs.keySwitch = [v](bool down) {
        v->pbIn = static_cast<uint8_t>(down ? v->pbIn & ~kKeyBit : v->pbIn | kKeyBit);
    };
    w.status.line = [d] { return formatM6809Registers(d->master); };
    load.ramFileTail = w.persistence.ramFileTail;
    load.clearNvramOnFreshStart = w.persistence.clearNvramOnFreshStart;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
