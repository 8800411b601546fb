// configureScorpion4: the SCORPION4 machine as the loader builds it, for the loader, the tests and
// the benchmarks alike.
#include "base/boardwiring.h"
#include "drivers/tscorpion4.h"
#include "sound/core/z20ymz280b.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

// snprintf returns the length the text needed, not the length written. A result needing 250
// characters gives n = 250, and the minimum cuts it to the 199 actually in the buffer. A negative
// return gives an empty string.
std::string formatted(const char* fmt, auto... args)
{
    char text[200];
    const int n = std::snprintf(text, sizeof text, fmt, args...);
    return std::string(text, static_cast<size_t>(n > 0 ? std::min<int>(n, sizeof text - 1) : 0));
}

} // namespace

// The line is built in pieces, each with its own 199-character limit in formatted(). The tag 49
// and Adder 4 sections appear only when that device is present.
std::string scorpion4StatusLine(const TSCORPION4& d)
{
    const SCORPION4& b = d.board;
    const Z20Ymz280b& y = b.ymz();
    // The sw20 field is bit 4 of matrix entry 2, that is 2 * 8 + 4 = 20 with eight switches to an
    // entry; an entry of 0x10 prints 1.
    std::string line =
        formatted("ymz plays=%u master=%d pot=%d | led chg=%u mode=%d | alpha chg=%u | dm push=%ld irq=%ld "
                  "bad=%ld mis=%ld pc=%04X sw20=%d",
                  y.plays, y.volume, b.volume, b.z20led.changes, b.z20LedMode, b.z20alpha.changes,
                  static_cast<long>(b.dm01.pushes), static_cast<long>(b.dm01.fifoReq),
                  static_cast<long>(b.dm01.badAccess), static_cast<long>(b.dm01.fifoMismatch),
                  static_cast<unsigned>(b.dm01.pc & 0xFFFF), (b.switchMatrix()[2] >> 4) & 1);
    if (b.z20Tag49)
        line += formatted(" | t49 type=%d flag=%d timer=%d latch=%02X last=%02X bits=%02X", b.z20Tag49,
                          b.z20T49Flag, b.z20T49Timer, b.z20T49Latch, b.z20T49Last, b.z20T49Bits);
    if (const Adder4* a = b.adder4.get()) {
        line += formatted(" | ad4 pc=%06X frames=%u sc4=%u/%u latchR=%u unmapped=%u transp=%u pa=%02X",
                          a->m68k_cpu.pc & 0xFFFFFF, a->frameSeq, b.adder4Seen, a->sc4Writes, a->latchReads,
                          a->unmapped, a->transparentSkips, a->portAPins());
        // The label gives the register numbers in hexadecimal: 0E-17 are the indexes 14 to 23 used
        // here.
        const auto& c = a->crtc;
        line += formatted(" crtc0E-17=%02X%02X %02X%02X%02X %02X%02X%02X %02X%02X", c[14], c[15], c[16],
                          c[17], c[18], c[19], c[20], c[21], c[22], c[23]);
    }
    return line;
}

// Applies the layout tags to the board, fits the optional display and video boards, and then fills
// in the callbacks. The wiring keeps pointers to the driver and into its board's arrays, so the
// driver must outlive it and must not move. Text meant for the user is gathered in w.messages.
BoardWiring configureScorpion4(TSCORPION4& driver, const Scorpion4Options& options)
{
    BoardWiring w;
    SCORPION4& b = driver.board;
    TSCORPION4* d = &driver;
    w.run.clockRate = static_cast<int32_t>(SCORPION4::kClock);
    if (!options.gameFile.empty())
        driver.gameFile = options.gameFile;
    // Both helpers give the fallback when the layout callback is not set, so the code below need
    // not test for it.
    auto tag = [&](int t, int fallback) {
        return options.layoutTag ? options.layoutTag(t, fallback) : fallback;
    };
    auto tagArray = [&](int t, int i, int fallback) {
        return options.layoutTagArray ? options.layoutTagArray(t, i, fallback) : fallback;
    };
    // A tag the layout does not give reads as this.
    constexpr int kAbsent = INT_MIN;
    Z20Scorpion4CcTalk& cc = b.cc;
    // INT_MIN as the fallback tells a missing tag from one that is 0 or negative. The setting is
    // stored one higher than the tag: 0 gives 1.
    if (const int v = tag(94, kAbsent); v != kAbsent)
        cc.hopper1Setting = v + 1;
    if (const int v = tag(97, kAbsent); v != kAbsent)
        cc.hopper2Setting = v + 1;
    // Runs after tags 94 and 97 so that the array overrides them, and its values are stored
    // without the added one. Element 0 decides whether the array counts as present; if element 1
    // is absent, hopper 2 keeps its setting. With tag 94 at 2 and an array of just 5, hopper 1
    // goes from 3 to 5.
    if (tagArray(144, 0, kAbsent) != kAbsent) {
        cc.hopper1Setting = tagArray(144, 0, cc.hopper1Setting);
        cc.hopper2Setting = tagArray(144, 1, cc.hopper2Setting);
    }
    if (const int v = tagArray(145, 1, kAbsent); v != kAbsent)
        cc.noteSettingB = v;
    if (const int v = tag(98, kAbsent); v != kAbsent)
        cc.noteSettingA = v;
    // The layout's hopper bits (0x40: hopper 1 missing, 0x10: hopper 2 missing); without the tag
    // neither parallel hopper is fitted.
    if (const int v = tag(24, kAbsent); v != kAbsent)
        b.hopperFit = v;
    b.z20Tag61 = tag(61, 0);
    b.z20RngType = tag(74, 0);
    b.z20CabinetStyle = tag(143, 0);
    b.z20LedMode = tag(56, 0);
    w.messages.push_back(formatted("  LED mode (tag 56): %d", b.z20LedMode));
    cc.encryption = tag(95, 0);
    b.z20Tag49 = tag(49, 0);
    if (b.z20Tag49)
        w.messages.push_back(formatted("  tag 49 cabinet device: %d", b.z20Tag49));
    // The acceptor has to be added before the test of cc.coin near the end, which chooses the coin
    // callbacks.
    if (b.z20Tag49 == 2) {
        cc.addCoinAcceptor();
        w.messages.push_back("  ccTalk coin acceptor at 2 (Italian cabinet)");
    }
    if (b.z20Tag49 == 3)
        b.z20hopper.pulse = b.z20hopper.pulseMs = 40;
    b.datapakOff = tag(155, 0) != 0 ? 1 : 0;
    b.protocol = options.protocol;
    b.linkId = tag(117, 0);
    b.z20ReelBounce = options.reelBounce ? 1 : 0;

    // The display board: fitted when its program loads.
    b.dm01.switchTag = tag(52, 255);
    if (!options.slaveRoms.empty())
        b.dm01.loadRomImages(options.slaveRoms);
    // The board's loaded flag decides, not the number of files, so a failed load installs no
    // display callback. A switch tag of 255 is logged as switch 20.
    if (b.dm01.loaded) {
        w.messages.push_back(formatted("  display board: SLAVEROM %zu file(s), handshake switch %d",
                                       options.slaveRoms.size(),
                                       b.dm01.switchTag == 255 ? 20 : static_cast<int>(b.dm01.switchTag)));
        w.displays.dotMatrix = [d](uint8_t* frame) { return d->board.dm01.nextFrame(frame); };
    }

    // The video board: fitted when its ROMs load.
    if (!options.videoRoms.empty()) {
        // The video board is built aside and handed to the machine only after its ROMs load. On
        // failure it is destroyed here, the error text goes into the messages and the board's
        // adder4 pointer is not touched.
        auto a = std::make_unique<Adder4>();
        std::string error;
        if (a->loadVideoRoms(options.videoRoms, &error)) {
            w.messages.push_back(formatted("  Adder 4: %d VIDROM file(s), %u KB",
                                           static_cast<int>(options.videoRoms.size()),
                                           static_cast<unsigned>(a->rom.size() / 1024)));
            b.adder4 = std::move(a);
            w.displays.videoFrame = [d](int& width, int& height) -> const uint32_t* {
                // Looked up on each call instead of being captured, so the callback gives nullptr
                // when the machine no longer has a video board.
                Adder4* v = d->board.adder4.get();
                if (!v)
                    return nullptr;
                width = Adder4::kWidth;
                height = Adder4::kHeight;
                return v->renderFrame().data();
            };
            // The Cabinet's BFM video component takes the picture from the queue form, opaque,
            // converted only when the board captured a new frame.
            auto screen = std::make_shared<std::pair<std::vector<uint32_t>, uint32_t>>();
            // The cached pixels and the frame number they came from are held through a shared
            // pointer, because copying the callback copies its captures; the copies then use one
            // cache.
            w.displays.dualVideo = [d, screen](int& index, const uint32_t*& pixels, int& width, int& height) {
                Adder4* v = d->board.adder4.get();
                if (!v)
                    return false;
                // The empty test covers the first call, when frameSeq may still equal the cache's
                // initial 0.
                if (screen->first.empty() || screen->second != v->frameSeq) {
                    const std::vector<uint32_t>& f = v->renderFrame();
                    screen->first.resize(f.size());
                    // Forces the top byte to full opacity: 0x00123456 becomes 0xFF123456.
                    for (size_t i = 0; i < f.size(); ++i)
                        screen->first[i] = f[i] | 0xFF000000u;
                    screen->second = v->frameSeq;
                }
                index = 0;
                // The pixels still belong to the cache. A later call that converts a new frame
                // overwrites them, so the caller must be done with them by then.
                pixels = screen->first.data();
                width = Adder4::kWidth;
                height = Adder4::kHeight;
                return true;
            };
        } else {
            w.messages.push_back("  Adder 4: VIDROM load failed");
            w.messages.push_back("  " + error);
        }
    }

    w.run.step = [d] { d->step(); };
    // Runs until the requested cycles have passed. The difference stays correct when a 32-bit
    // counter wraps: from 0xFFFFFFF0 to 0x10 is 32 cycles. Steps are not split, so the last one
    // may overshoot. A step that leaves state non-zero is still counted before the loop ends.
    w.run.batch = [d](uint32_t start, int32_t cycles, int32_t& steps) {
        while (static_cast<int32_t>(d->Total_cycles - start) < cycles) {
            d->step();
            ++steps;
            if (d->state != 0)
                break;
        }
    };
    w.displays.lamps = &b.z20lamps;
    w.displays.lampCount = 544;
    w.displays.ledDigits = b.z20led.segs.data();
    w.displays.ledOn = b.z20led.segOn.data();
    w.displays.ledValue = b.z20led.segLev.data();
    // Positions outside the display give -1, which no character can equal, since the mask leaves
    // values 0-63: a cell of 0xC1 gives 0x01.
    w.displays.alphaChar = [d](int position) -> int {
        const Z20BfmAlpha& a = d->board.z20alpha;
        if (position < 0 || position >= Z20BfmAlpha::kCells)
            return -1;
        return a.cells[static_cast<size_t>(position)] & 0x3F;
    };
    w.displays.colourLed = [d](uint8_t* frame) { return d->board.z20cled.readFrame(frame); };
    w.reels.device = [d]() -> Z20Reels* { return &d->board.z20reels; };
    // An out-of-range reel number reads as position 0, so the array is not indexed with it.
    w.reels.position = [d](int n) {
        return n >= 0 && n < Z20Reels::kReels ? d->board.z20reels.r[static_cast<size_t>(n)].pos : 0;
    };
    w.outputs.meterLines = [d] { return static_cast<int32_t>(d->board.z20meters.last); };
    w.link.netId = [d] { return d->board.linkId; };
    w.link.receive = [d](int channel, int data, int) {
        d->board.linkReceive(channel, static_cast<uint8_t>(data));
    };
    w.link.status = [d] { return d->board.linkStatus(); };
    w.inputs.noteValidator = [d](int note) { d->board.cc.note->insertNote(note); };
    // Chosen once, here: with an acceptor the host gets both coin callbacks, otherwise neither is
    // set by this function.
    if (b.cc.coin) {
        // The Italian cabinet's coins go to its acceptor while it takes coins: only 50, 100
        // and 200 have a place in its table.
        w.inputs.coinInsert = [d](int coin) {
            // The enable test comes first, so a coin offered while the acceptor is off never
            // reaches insertHostCoin(), and the callback returns false.
            return d->board.cc.acceptorEnabled() && d->board.cc.insertHostCoin(coin);
        };
        w.inputs.coin = [d](int coin) { d->board.cc.coin->insertCoin(coin); };
    }
    // The address and length are taken now, so the RAM must not be resized while the wiring is in
    // use.
    w.persistence.nvram = b.ram.data();
    w.persistence.nvramLength = static_cast<int32_t>(b.ram.size());
    w.persistence.machineSeconds = [d] { return static_cast<int64_t>(d->runCycles / SCORPION4::kClock); };
    w.status.debug = [d] { return scorpion4StatusLine(*d); };
    return w;
}
