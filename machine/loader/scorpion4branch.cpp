// The SCORPION4 platform's branch: builds TSCORPION4 with its optional Adder4 video board (VIDROM)
// and dot-matrix display board (SLAVEROM), reads the layout's tags into it, and wires its lamps,
// LEDs, displays, reels, the clock and serial memories' companion files, coins, notes and status
// lines into the machine object. 64 KB of NVRAM.
#include "machine/loader/branches.h"

#include "base/boardwiring.h"
#include "drivers/romcrc.h"
#include "drivers/tscorpion4.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/machineclock.h"
#include "machine/loader/romhelpers.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/sample.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A companion file into its memory: a longer file gives its last bytes, a shorter one its start;
// a missing file leaves the memory as it is.
bool readCompanion(const std::string& path, uint8_t* into, size_t size)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff length = in.tellg();
    if (length < 0)
        return false;
    const size_t n = static_cast<size_t>(length);
    in.seekg(static_cast<std::streamoff>(n > size ? n - size : 0));
    in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(n > size ? size : n));
    return true;
}

} // namespace

void loadScorpion4Companions(TSCORPION4& d, const std::string& base)
{
    Z20Scorpion4I2C& i2c = d.board.i2c;
    readCompanion(base + ".rtc", i2c.rtc.data(), i2c.rtc.size());
    readCompanion(base + ".eep", i2c.eep.data(), i2c.eep.size());
    readCompanion(base + ".rpk", i2c.rpk[0].data(), sizeof i2c.rpk);
}

void saveScorpion4Companions(const TSCORPION4& d, const std::string& base)
{
    const Z20Scorpion4I2C& i2c = d.board.i2c;
    if (i2c.rtcWritten)
        writeCompanionFile(base, "rtc", i2c.rtc.data(), i2c.rtc.size());
    if (i2c.eepChanged)
        writeCompanionFile(base, "eep", i2c.eep.data(), i2c.eep.size());
    if (i2c.rpkChanged)
        writeCompanionFile(base, "rpk", i2c.rpk[0].data(), sizeof i2c.rpk);
}

bool loadScorpion4(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSCORPION4>(load.fileStem, load.basePath, &host.romList, host.globals);
    TSCORPION4* d = driver.get();
    SCORPION4& b = d->board;

    Scorpion4Options options;
    options.gameFile = load.game.ramPath.empty() ? host.gameFilePath() : load.game.ramPath;
    const tamb::Layout* layout = load.layout;
    if (layout)
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
    if (layout)
        options.layoutTagArray = [layout](int tag, int index, int fallback) {
            return tamb::hasArrayTag(*layout, tag) ? tamb::tagArrayValue(*layout, tag, index, fallback)
                                                   : fallback;
        };
    options.protocol = load.game.protocol;
    options.videoRoms = load.game.videoRomFiles;
    if (!load.game.slaveRomFiles.empty())
        options.slaveRoms = readRomImages(load.game.slaveRomFiles, b.dm01.rom.size());
    if (const Z20CabinetEffects* fx = host.cabinetEffects())
        options.reelBounce = fx->reelBounce;
    BoardWiring w = configureScorpion4(*d, options);
    for (const std::string& m : w.messages)
        std::fprintf(stderr, "%s\n", m.c_str());
    w.messages.clear();

    // The board's own ccTalk line is the machine's; link bytes leave through the machine link.
    b.cc.bus.effects = &host.cabinetSounds;
    host.ccTalkBus = &b.cc.bus;
    host.noteValidator = b.cc.note.get();
    host.setCcTalkDesMask(b.cc.encryption);
    b.linkHook = [&host](int kind, int byte, int baud, int port) {
        if (host.linkSendHook)
            host.linkSendHook(kind, byte, baud, port);
    };
    // The clock runs on machine time from the moment of loading, with its milliseconds.
    const int64_t start = machineClockSeconds();
    b.i2c.timeSource = [d, start] {
        const uint64_t ms = d->runCycles / (SCORPION4::kClock / 1000);
        const auto t = static_cast<std::time_t>(start + static_cast<int64_t>(ms / 1000));
        std::tm tm{};
        gmtime_r(&t, &tm);
        Z20Scorpion4I2C::Time out;
        out.millisecond = static_cast<int>(ms % 1000);
        out.second = tm.tm_sec;
        out.minute = tm.tm_min;
        out.hour = tm.tm_hour;
        out.day = tm.tm_mday;
        out.month = tm.tm_mon + 1;
        out.year = tm.tm_year + 1900;
        out.weekday = tm.tm_wday;
        return out;
    };
    // The Sound files are the YMZ280B's sample memory.
    if (!load.game.soundRomFiles.empty()) {
        if (Sample* engine = host.sampleEngine()) {
            loadYmz280bSamples(engine->ymz, load.game.soundRomFiles,
                               layout ? tamb::tagValue(*layout, 162, 0) : 0);
            if (host.globals.flags[0])
                *host.globals.flags[0] = 1;
        }
    }
    b.fx = host.cabinetEffects();
    b.z20hopper.fx = b.fx;
    const std::uint8_t* dips = loadDipBanks(load);
    for (size_t i = 1; i < b.dips.size(); ++i)
        b.dips[i] = dips[i - 1];
    copyDipBanksOnChange(load, d, [d](const std::uint8_t* banks) {
        for (size_t i = 1; i < d->board.dips.size(); ++i)
            d->board.dips[i] = banks[i - 1];
    });
    w.inputs.keyLatch = &b.doorByte;
    if (layout) {
        std::array<ReelEntry, 10> table{};
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
        setupReelBank(b.z20reels, table.data(), static_cast<int>(table.size()), 16, 5,
                      &load.game.reelOptions);
    }
    w.status.line = [d] {
        const SCORPION4& board = d->board;
        const unsigned level = board.interruptRequest() ? board.sim.reg(sim_module::kLicr2) & 7u : 0u;
        return formatM68kRegisters(board, level);
    };
    // Coins the cabinet's acceptor does not take (there is none, or it has no coin enabled) go to
    // the host coin mech by the host's per-code table; codes past it are ignored.
    w.inputs.coinInsert = [&host, d, acceptor = w.inputs.coinInsert](int coin) {
        if (acceptor && d->board.cc.acceptorEnabled())
            return acceptor(coin);
        if (coin < 0 || coin >= static_cast<int>(host.buttonParam.size()))
            return false;
        return host.hostMech.insertCoin(static_cast<uint32_t>(host.buttonParam[static_cast<size_t>(coin)]),
                                        coin);
    };
    load.loadCompanionFiles = [d](const std::string& base) { loadScorpion4Companions(*d, base); };
    load.saveCompanionFiles = [d](const std::string& base) { saveScorpion4Companions(*d, base); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    // Without the display board the dot VFD on the display line is the machine's dot display.
    if (!b.dm01.loaded)
        host.displays.dotRowHook[0] = [d](DotRowEntry& e) { return popDotVfdFrame(d->board.dotVfd, e); };
    initCoinMech(host, 12, 100, 100, 0);
    initNoteMech(host, 14, 70, 1);
    return true;
}
