// The MPU5 platform's branch: builds TMPU5, gives the machine its own Barbus (lamp, LED, reel and
// display units) and ccTalk set for the game's life, and wires the board's serial ports, coins,
// link and status lines into the machine object. 64 KB of NVRAM.
#include "machine/loader/branches.h"

#include "base/diagswitch.h"
#include "devices/barbus.h"
#include "devices/cctalkset.h"
#include "drivers/tmpu5.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The coin lines each cabinet coin 0-22 pulses on the board's coin byte.
constexpr std::array<uint32_t, 23> kMpu5CoinPatterns{8,   28, 11,  14, 13, 26, 31, 16, 56, 208, 176, 88,
                                                     248, 88, 248, 1,  2,  4,  8,  16, 32, 64,  128};
constexpr int kMpu5CoinByte = 10;
constexpr int kMpu5NoteByte = 11;
// The first lamps of the ccTalk acceptor's and validator's lamp words.
constexpr int kMpu5CoinLamps = 576;
constexpr int kMpu5NoteLamps = 528;
// Character times the ccTalk wire stays the board's after each byte it sends.
constexpr int64_t kCcTalkHoldChars = 20;

int envMs(const char* name, int fallback)
{
    const auto text = vorn::environmentText(name);
    if (!text || text->empty())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, 10);
    return end && *end == 0 && v > 0 && v < 10000 ? static_cast<int>(v) : fallback;
}

// Replies of the Barbus units go back to the board's channel A receiver.
class BoardReplySink final : public Z20BarbusReplySink {
public:
    explicit BoardReplySink(MPU5& board) : board_(board) {}
    void barbusReply(const uint8_t* frame, int length) override { board_.serial.setReplyA(frame, length); }

private:
    MPU5& board_;
};

// The Barbus with the reply sink it hands its replies to; both live as long as the game.
struct Mpu5Bus : Z20Mpu5Barbus {
    explicit Mpu5Bus(MPU5& board) : sink(board) { replySink = &sink; }
    BoardReplySink sink;
};

} // namespace

std::string mpu5StatusLine(const TMPU5& d, const Z20Mpu5Barbus* bus, const Z20Mpu5CcTalk* cc)
{
    const MPU5& b = d.board;
    const double divisor = b.sim40.cpu_hz > 0 ? b.sim40.cpu_hz : 1.0;
    char text[600];
    int n = std::snprintf(text, sizeof text, "t=%.2fs PC=%06X clk=%u", d.Total_cycles / divisor,
                          b.m68k_cpu.pc & 0xFFFFFF, b.sim40.cpu_hz);
    std::string line(text, static_cast<size_t>(n > 0 ? n : 0));
    if (bus) {
        std::snprintf(
            text, sizeof text,
            " | barbus msgs=%u replies=%u badcrc=%u aborted=%u timeouts=%u | mux %d%d reel5 %d%d | reels "
            "%d %d %d %d %d",
            bus->msgs, bus->replies, bus->bus.badCrc, bus->bus.aborted, bus->bus.timeouts,
            bus->mux[0] ? 1 : 0, bus->mux[1] ? 1 : 0, bus->reel[0] ? 1 : 0, bus->reel[1] ? 1 : 0,
            bus->reels.r[0].pos, bus->reels.r[1].pos, bus->reels.r[2].pos, bus->reels.r[3].pos,
            bus->reels.r[4].pos);
        line += text;
    }
    line += " | matrix";
    for (int i = 0; i < 16; ++i) {
        std::snprintf(text, sizeof text, " %02X", b.switchMatrix()[i]);
        line += text;
    }
    std::snprintf(text, sizeof text, " | duart ip %02X op %02X | asic pin %02X", b.duart.s.ip, b.duart.s.op,
                  b.z20asic.pin);
    line += text;
    if (cc) {
        // Per device (hopper 1, hopper 2, acceptor, validator): frames with a bad checksum, and
        // whether it answers encrypted; then the coins each hopper has paid.
        const std::array<const Z20CcTalkDevice*, 4> dev{cc->hopper1.get(), cc->hopper2.get(), cc->coin.get(),
                                                        cc->note.get()};
        auto bad = [&dev](size_t i) { return dev[i] ? static_cast<unsigned>(dev[i]->r.rxBadChecksums) : 0u; };
        auto enc = [&dev](size_t i) { return dev[i] && dev[i]->r.encrypted ? 1 : 0; };
        std::snprintf(text, sizeof text, " | cctalk tx %u rx %u bad %u/%u/%u/%u hop %u/%u enc %d%d%d%d",
                      cc->txBytes, cc->rxBytes, bad(0), bad(1), bad(2), bad(3),
                      cc->hopper1 ? cc->hopper1->totalPaid : 0u, cc->hopper2 ? cc->hopper2->totalPaid : 0u,
                      enc(0), enc(1), enc(2), enc(3));
        line += text;
    }
    return line;
}

bool loadMpu5(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU5>(load.fileStem, load.basePath, &host.romList, host.globals);
    TMPU5* d = driver.get();
    MPU5& b = d->board;

    Mpu5Options options;
    options.protocol = load.game.protocol;
    // The board reads its RAM file itself: the game's RAM line, else the game file's name.
    options.gameFile = load.game.ramPath.empty() ? host.gameFilePath() : load.game.ramPath;
    options.sound = host.sampleEngine();
    const tamb::Layout* layout = load.layout;
    if (layout)
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
    auto tag = [&](int t, int fallback) { return layout ? tamb::tagValue(*layout, t, fallback) : fallback; };
    auto tagArray = [&](int t, int i, int fallback) {
        return layout ? tamb::tagArrayValue(*layout, t, i, fallback) : fallback;
    };
    BoardWiring w = configureMpu5(*d, options);

    // The Barbus: its units take the program's channel A bytes; their replies come back.
    auto bus = std::make_unique<Mpu5Bus>(b);
    Z20Mpu5Barbus* barbus = bus.get();
    barbus->lamp = &b.z20lamps;
    barbus->led = &b.z20led;
    barbus->tag51 = tag(51, 0);
    barbus->tag72 = tag(72, 0);
    barbus->tag146 = tag(146, 0);
    barbus->swMatrix = host.matrix();
    barbus->swMatrixSize = 32;
    b.serial.txHook = [](void* ctx, uint8_t byte) { static_cast<Z20Mpu5Barbus*>(ctx)->receiveByte(byte); };
    b.serial.txHookCtx = barbus;
    b.serial.baudTiming = !vorn::environmentSet("MPU5_NOBAUD");
    b.serial.cpuHzPtr = &b.sim40.cpu_hz;
    host.setMpu5Barbus(std::move(bus));
    // A board reset blanks the first three Barbus displays and has them shown again.
    b.resetHook = [barbus] {
        for (size_t i = 0; i < 3; ++i) {
            Z20AstraAlpha& a = barbus->display[i];
            const uint32_t changes = a.changes, brightRecs = a.brightRecs, cellRecs = a.cellRecs;
            a = Z20AstraAlpha{};
            a.changes = changes + 1;
            a.brightRecs = brightRecs;
            a.cellRecs = cellRecs;
            a.changed = 1;
        }
    };

    // The ccTalk set on DUART channel A.
    auto cc = buildMpu5CcTalk();
    if (layout) {
        if (tamb::hasTag(*layout, 93))
            cc->coinTable = tag(93, 0);
        if (tamb::hasTag(*layout, 94))
            cc->hopperType[0] = tag(94, 0) + 1;
        if (tamb::hasTag(*layout, 97))
            cc->hopperType[1] = tag(97, 0) + 1;
        if (tamb::hasArrayTag(*layout, 144)) {
            cc->hopperType[0] = tagArray(144, 0, cc->hopperType[0]);
            cc->hopperType[1] = tagArray(144, 1, cc->hopperType[1]);
        }
        if (tamb::hasArrayTag(*layout, 145)) {
            cc->coinType = tagArray(145, 0, cc->coinType);
            cc->noteType = tagArray(145, 1, cc->noteType);
        }
        if (tamb::hasTag(*layout, 98))
            cc->noteTable = tag(98, 0);
    }
    if (vorn::environmentSet("TAMB_Z20_DUMP"))
        std::fprintf(stderr, "[CCTALK] hopper types %d %d coin table %d type %d note table %d type %d\n",
                     cc->hopperType[0], cc->hopperType[1], cc->coinTable, cc->coinType, cc->noteTable,
                     cc->noteType);
    Z20Mpu5CcTalk* set = cc.get();
    set->duart = &b.duart;
    // One wire: the board hears its own bytes back before the replies.
    b.duart.transmit[0] = [set, d](uint8_t byte) {
        if (!set->transmit(byte, d->Total_cycles))
            return;
        Z20Duart68681& duart = d->board.duart;
        duart.queueByte(0, byte);
        set->replyHold = static_cast<int32_t>(int64_t{duart.s.charTime[0]} * kCcTalkHoldChars / 64);
    };
    // The board's reset sets the ccTalk set up again: hoppers paid out at a third of the clock.
    b.generalHook = [set](int mode) { set->boardReset(mode, TMPU5::kClock / 3); };
    host.setCcTalkSet(std::move(cc));

    // The step: the board, then the ccTalk lamp words, replies and the Barbus's own time.
    auto step = [d, barbus, set] {
        const uint32_t before = d->Total_cycles;
        d->step();
        const uint32_t cycles = d->Total_cycles - before;
        uint16_t word = 0;
        if (set->takeCoinLamps(word))
            d->board.z20lamps.setBits(word, kMpu5CoinLamps, 16);
        if (set->takeNoteLamps(word))
            d->board.z20lamps.setBits(word, kMpu5NoteLamps, 16);
        set->bus.tick(static_cast<int32_t>(cycles));
        uint8_t reply = 0;
        if (set->replyHold > 0)
            set->replyHold -= static_cast<int32_t>(std::min<uint32_t>(cycles, INT32_MAX));
        else if (d->board.duart.s.rxCount[0] == 0 && set->receive(reply))
            d->board.duart.queueByte(0, reply);
        barbus->advance(static_cast<int>(cycles));
    };
    w.run.step = step;
    w.run.batch = batchOf(host, step);
    w.run.clock = [d] { return static_cast<int32_t>(d->board.sim40.cpu_hz); };

    // The first Barbus display unit is the machine's second display source, the board's own the first.
    host.displays.mpu5AlphaChar = [barbus, d](int display, int position) -> int {
        if (display >= 1 && display <= Z20Mpu5Barbus::kSlots)
            return barbus->display[static_cast<size_t>(display - 1)]
                       .chars[static_cast<size_t>(position & 15)] &
                   63;
        return d->board.display[0].chs[static_cast<size_t>(position & 15)] & 63;
    };
    // Reels: the layout's ten reels fitted to the Barbus reel bank; it shows them once the bus
    // has a reel unit, the board's own reel record until then.
    if (layout) {
        std::array<ReelEntry, 10> table{};
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
        setupReelBank(barbus->reels, table.data(), static_cast<int>(table.size()), 18, -1,
                      &load.game.reelOptions);
    }
    auto reelUnits = [barbus] { return barbus->reel[0] != nullptr || barbus->reel[1] != nullptr; };
    auto fitted = [barbus](int n) {
        return n >= 0 && n < reels::kReels && (barbus->reels.fittedMask >> n & 1u) != 0;
    };
    w.reels.position = [d, barbus, reelUnits](int n) {
        if (n < 0 || n >= reels::kReels)
            return 0;
        return reelUnits() ? barbus->reels.r[static_cast<size_t>(n)].pos
                           : d->board.reel.pos[static_cast<size_t>(n)];
    };
    w.reels.steps = [barbus, reelUnits, fitted](int n) {
        return reelUnits() && fitted(n) ? barbus->reels.r[static_cast<size_t>(n)].steps : 0;
    };
    // The reel bank is offered only once a drawing has asked for a reel's position, and then only
    // while the bus has a reel unit: until then the board's own reel record is what is shown.
    auto drawAsked = std::make_shared<bool>(false);
    w.reels.drawPosition = [barbus, reelUnits, fitted, drawAsked](int n) {
        *drawAsked = true;
        return reelUnits() && fitted(n) ? barbus->reels.r[static_cast<size_t>(n)].dispPos : -1;
    };
    w.reels.device = [barbus, reelUnits, drawAsked]() -> Z20Reels* {
        return *drawAsked && reelUnits() ? &barbus->reels : nullptr;
    };

    // Coins: to the ccTalk acceptor when it takes coins, else pulsed on the board's coin lines.
    w.inputs.coinInsert = [&host, set](int coin) {
        if (set->coin && set->coinType != 0) {
            const int entry = acceptorCoinOf(set->coin->coinTable(), coin);
            return entry != 0 && set->coin->insertCoin(entry);
        }
        if (coin < 0 || coin >= static_cast<int>(kMpu5CoinPatterns.size()))
            return false;
        return host.hostMech.insertCoin(kMpu5CoinPatterns[static_cast<size_t>(coin)], coin);
    };

    // Notes: to the ccTalk note validator; the pulsed note codes through the host's note
    // mech on switch byte 11, taken only while no pulse train runs.
    w.inputs.noteValidator = [set](int note) {
        if (set->note)
            set->note->insertNote(note);
    };
    w.inputs.noteCode = [&host](int code) { host.hostNote.start(code); };

    // The link: channel B's bytes out through the machine's link (to every machine), bytes in to
    // channel B's receive ring (configureMpu5).
    b.linkHook = [&host](int kind, int data, int param) {
        if (host.linkSendHook)
            host.linkSendHook(kind, data, param, 0);
    };

    w.link.status = [d] {
        const MPU5& board = d->board;
        char text[160];
        const int n = std::snprintf(
            text, sizeof text, "position %d: sent %u, taken %u, channel B tx %u rx %u baud", board.linkId,
            board.linkSent, board.linkTaken, static_cast<unsigned>(board.serial.baudRateB(0)),
            static_cast<unsigned>(board.serial.baudRateB(1)));
        return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
    };
    w.status.line = [d] { return formatM68kRegisters(d->board); };
    w.status.debug = [d, barbus, set] { return mpu5StatusLine(*d, barbus, set); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kMpu5CoinByte, envMs("MPU5_COIN_ON", 100), envMs("MPU5_COIN_OFF", 25), 0);
    initNoteMech(host, kMpu5NoteByte, 100, 5);
    return true;
}
