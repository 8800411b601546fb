// The PLUTO6 platform's branch: builds TPluto6 and configures its board from the game's row of
// the built-in game table (the board has no layout-header configuration), reads the CompactFlash
// image, and wires the inputs, lamps, LED digits, reels, hopper and ticket counts, the ccTalk
// devices, the touch screen, the displays, the sound, the clock, the EEPROM and ".csd" files and
// the status lines into the machine.
#include "machine/loader/branches.h"

#include "base/files.h"
#include "drivers/tpluto6.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamesettings.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/machineclock.h"
#include "machine/loader/meters.h"
#include "machine/loader/pluto6games.h"
#include "machine/loader/pluto6link.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// Reads the card image; the card stays empty (and says why) when the file cannot be used.
void loadCardImage(PLUTO6& board, const std::string& path)
{
    if (path.empty()) {
        std::fprintf(stderr, "  PLUTO6: no CFImage line - the card is empty\n");
        return;
    }
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok()) {
        std::fprintf(stderr, "  PLUTO6: CF card %s %s - the card is empty\n", vorn::printable(path).c_str(),
                     f.problem().c_str());
        std::fprintf(stderr, "  PLUTO6: CF card %s (%zu bytes)\n", vorn::printable(path).c_str(), size_t{0});
        return;
    }
    // From here on the file is open, so every way out closes it first. The card's disk is assigned
    // only after a complete read, and each earlier exit leaves it as it was.
    if (f.size == 0) {
        std::fclose(f.file);
        std::fprintf(stderr, "  PLUTO6: CF card %s is empty - the card is empty\n",
                     vorn::printable(path).c_str());
        return;
    }
    // The size is checked before the buffer is allocated, so an oversized file is refused without
    // its memory being asked for.
    if (!Pluto6Ata::imageFits(f.size)) {
        std::fclose(f.file);
        std::fprintf(stderr,
                     "  PLUTO6: CF card %s holds %s, more than the 2 GiB a card takes - the card is empty\n",
                     vorn::printable(path).c_str(), vorn::sizeText(f.size).c_str());
        return;
    }
    std::vector<uint8_t> image(static_cast<size_t>(f.size));
    const size_t got = image.empty() ? 0 : std::fread(image.data(), 1, image.size(), f.file);
    std::fclose(f.file);
    // A short read drops the whole image instead of giving the board a card whose tail is zeros.
    if (got != image.size()) {
        std::fprintf(stderr, "  PLUTO6: CF card %s could not be read whole - the card is empty\n",
                     vorn::printable(path).c_str());
        return;
    }
    // This only warns: the image is still kept at its full length, partial sector included.
    if (image.size() % Pluto6Ata::kSector)
        std::fprintf(stderr, "  PLUTO6: CF card %s ends in a partial sector, which cannot be read\n",
                     vorn::printable(path).c_str());
    board.ata.disk = std::move(image);
    std::fprintf(stderr, "  PLUTO6: CF card %s (%zu bytes)\n", vorn::printable(path).c_str(),
                 board.ata.disk.size());
}

// The row's buttons and forced inputs as the board reads them: a pressed button (or a released
// inverted one) holds its line low; every other line reads released.
void refreshInputs(PLUTO6& b, const Pluto6GameInfo& row, std::span<const Pluto6ForcedInput> forced,
                   const uint8_t* matrix)
{
    // All lines start released (ones) and both words are rebuilt from scratch on each call, so
    // letting go of a button needs no step of its own.
    uint32_t main = 0xFFFFFFFF;
    uint8_t second = 0xFF;
    std::vector<Pluto6GroupInput> groups;
    // A negative group means the board's direct lines: bits 0-31 clear a bit of the main word and
    // 32-39 one of the second byte, so bit 35 turns 0xFF into 0xF7. Groups from 0 up work the
    // other way round, with a set mask bit marking a held line. Bits out of range are dropped.
    auto hold = [&](int32_t group, int32_t bit) {
        if (group < 0) {
            if (bit >= 0 && bit < 32)
                main &= ~(1u << bit);
            else if (bit >= 32 && bit < 40)
                second = static_cast<uint8_t>(second & ~(1u << (bit - 32)));
            return;
        }
        if (bit < 0 || bit > 31)
            return;
        // Each group gets one entry however many buttons it has: bits 0 and 3 of group 2 end as a
        // single entry with mask 9.
        for (Pluto6GroupInput& g : groups)
            if (g.group == group) {
                g.mask |= 1u << bit;
                return;
            }
        groups.push_back({group, 1u << bit});
    };
    for (const Pluto6Button& button : row.buttons) {
        // The matrix is read as 16 bytes of 8 switches, so only 0-127 may index it.
        if (button.sw < 0 || button.sw > 127)
            continue;
        // Switch 19 is bit 3 of byte 2. Without a matrix every switch counts as open, which leaves
        // the inverted buttons held.
        const bool closed = matrix && (matrix[button.sw >> 3] >> (button.sw & 7) & 1);
        if (closed != button.inverted)
            hold(button.group, button.bit);
    }
    // Forced inputs are held whatever the switches say. Since hold never releases a line, a button
    // sharing a forced line cannot free it.
    for (const Pluto6ForcedInput& f : forced)
        hold(f.group < 0 ? -1 : f.group, f.bit);
    b.inputs = main;
    b.miscIn = second;
    b.groupInputs = std::move(groups);
}

// A coin code 7-11 (or coin value 1-5) as the row wires it without ccTalk: the lines of its
// pulse mask, else its one pulsed line.
bool pulseCoin(PLUTO6& b, const Pluto6GameInfo& row, int index)
{
    // Both callers turn their coin into an index 0-4, as code minus 7 or value minus 1.
    if (index < 0 || index > 4)
        return false;
    // A positive mask takes precedence over the single line. Mask 5, for example, pulses entries 0
    // and 2 of pulseMaskLines, provided pulseMaskCount reaches that far.
    const int32_t mask = row.pulseMasks[static_cast<size_t>(index)];
    if (mask > 0) {
        for (int i = 0; i < row.pulseMaskCount && i < 5; ++i)
            if (mask >> i & 1)
                b.pulseLine(row.pulseMaskLines[static_cast<size_t>(i)], row.inputPulseMs);
        return true;
    }
    const int32_t line = row.pulseInputs[static_cast<size_t>(index)];
    // A line outside 0-31 marks a coin the row does not wire, and the caller learns that it was
    // not taken.
    if (line < 0 || line > 31)
        return false;
    b.pulseLine(line, row.inputPulseMs);
    return true;
}

// The row's ccTalk devices on its port: the coin acceptor, both hoppers and the note validator,
// with their identity texts, keys, encryption mask and models.
void fitCcTalk(PLUTO6& b, const Pluto6GameInfo& row)
{
    b.noteType = row.noteType;
    // A null text in the row keeps the identity the board already has; the three tests below work
    // the same way.
    if (row.coinMaker)
        b.coinMaker = row.coinMaker;
    if (row.coinProduct)
        b.coinProduct = row.coinProduct;
    if (row.noteMaker)
        b.noteMaker = row.noteMaker;
    if (row.noteProduct)
        b.noteProduct = row.noteProduct;
    for (int device = 0; device < 4; ++device)
        b.attachCcTalk(device, row.ccTalkPort);
    // The order here is the device order of ccKey: coin acceptor, first hopper, second hopper,
    // note validator. Both hoppers share one record, as they share one type below.
    const Pluto6Six* records[4] = {&row.coinRecord, &row.hopperRecord, &row.hopperRecord, &row.noteRecord};
    for (size_t j = 0; j < 4; ++j)
        std::copy(records[j]->begin(), records[j]->end(), b.ccKey[j].begin());
    b.desBits = row.ccTalkEncryption;
    b.hopperType = {row.hopperType, row.hopperType};
}

// The ".csd" file beside the RAM file: the clock adjustment the program set, 4 bytes little-endian.
struct ClockFile {
    // The adjustment as last loaded or successfully written; the save callback compares against it
    // to skip needless writes.
    int32_t remembered = 0;
};

} // namespace

std::string pluto6StatusLine(const TPluto6& d)
{
    return d.board.statusText();
}

// Finds the game's row, builds the driver, copies the row's settings onto the board and fills a
// BoardWiring with callbacks, then hands both to the host. The board's settings come before the
// wiring because several callbacks are chosen by them, such as touchPort and bfmAlphaFitted.
// Callbacks keep references to the row, so it must outlive the machine.
bool loadPluto6(LoadContext& load)
{
    MachineHost& host = load.host;
    const std::string& key = load.game.pluto6Game;
    const Pluto6GameInfo* found = findPluto6Game(key);
    if (!found) {
        // An unknown key ends the load before a driver exists, so the board attached to the host
        // stays in place and just the error text changes.
        std::fprintf(stderr, "  PLUTO6: unknown Pluto6Game \"%s\"\n", vorn::printable(key).c_str());
        host.lastLoadError_ = "unknown Pluto6Game \"" + vorn::printable(key) + "\"";
        return false;
    }
    const Pluto6GameInfo& row = *found;
    auto driver = std::make_unique<TPluto6>(load.fileStem, load.basePath, &host.romList, host.globals);
    // The callbacks hold this plain pointer. It stays valid when the unique_ptr is moved into the
    // host, which changes the owner but not the object's address, and it must not be used once the
    // driver is destroyed.
    TPluto6* d = driver.get();
    PLUTO6& b = d->board;
    d->dramGame = row.dramGame;
    d->binaryRom = row.dramGame;
    std::fprintf(stderr, "  PLUTO6: %s (Pluto6Game %s)\n", row.displayName, row.key);
    loadCardImage(b, load.game.cfImagePath);

    b.family = row.family;
    // The game family is the FPGA bitstream the board's register map, interrupts and DUART follow.
    b.fpgaMap = row.family;
    b.reelsFitted = row.reelsFitted;
    b.optoActiveHigh = row.optoActiveHigh != 0;
    b.optoWinStart = row.optoWinStart;
    b.optoWinEnd = row.optoWinEnd;
    // Family 4 gets the Astra meter in place of the SEC, even when its row says a SEC is fitted.
    b.secFitted = row.family == 4 ? false : row.secFitted != 0;
    b.astraMeterFitted = row.family == 4;
    b.e2romFitted = row.e2romFitted != 0;

    // Shared by the load and save callbacks, both of which run after this function's locals are
    // gone.
    auto clockFile = std::make_shared<ClockFile>();
    load.loadCompanionFiles = [d, clockFile](const std::string& base) {
        d->loadEeprom(base);
        std::vector<uint8_t> bytes(4, 0);
        int32_t v = 0;
        vorn::RegularFile f = vorn::openRegularFile(base + ".csd");
        if (f.ok()) {
            // Only a full 4 bytes count; a missing or shorter file gives an adjustment of 0. Bytes
            // 10 0E 00 00 (hex) read as 3600, and four FF bytes as -1. The top byte is widened
            // unsigned so that its shift cannot run into a sign bit.
            if (std::fread(bytes.data(), 1, 4, f.file) == 4)
                v = static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                         static_cast<uint32_t>(bytes[3]) << 24);
            std::fclose(f.file);
        }
        d->board.rtcAdjust = v;
        // Remembering the loaded value, 0 included, means a session that never changes the clock
        // writes no ".csd" file.
        clockFile->remembered = v;
    };
    load.saveCompanionFiles = [d, clockFile](const std::string& base) {
        std::string problem;
        if (!d->saveEeprom(base, &problem))
            std::fprintf(stderr, "  PLUTO6: %s\n", problem.c_str());
        const int32_t v = d->board.rtcAdjust;
        // The EEPROM is handed over for saving on every call, but the clock file is written only
        // when the adjustment has changed.
        if (v == clockFile->remembered)
            return;
        const auto u = static_cast<uint32_t>(v);
        const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                  static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
        // The remembered value moves on only after a successful write, so a failed one is tried
        // again at the next save.
        if (vorn::writeFileAtomic(base + ".csd", bytes, 4))
            clockFile->remembered = v;
        else
            std::fprintf(stderr, "  PLUTO6: cannot write %s\n", vorn::printable(base + ".csd").c_str());
    };
    b.rtcBase = 0x2E000000;
    const int64_t start = machineClockSeconds();
    // Time is the start taken once at load, plus the emulated seconds run, plus the host's offset.
    // The host is captured by reference, so a later change of the offset counts from the next
    // reading.
    b.timeSource = [d, start, &host] {
        const auto t = static_cast<std::time_t>(
            start + static_cast<int64_t>(d->board.cycles64 / PLUTO6::kClock) + host.rtcOffset);
        std::tm u{};
        // gmtime_r applies no zone or daylight shift. Its years count from 1900 and its months
        // from 0, hence the additions below.
        gmtime_r(&t, &u);
        return secondsSince2000(u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec);
    };

    if (row.ccTalkPort >= 0)
        fitCcTalk(b, row);
    if (row.family == 7 || row.family == 8)
        applyGamesoftQuirks(b, row.key);
    // The touch port set here decides further down whether the host's analog input and touch
    // callback are wired, so this must stay ahead of them.
    if (row.family == 9) {
        b.fpgaId = reflexFpgaIdFor(row.key);
        b.touchPort = 1;
        b.reflexRngPort = reflexRngPortFor(row.key);
        b.serial.ccCrcUnit = 3;
    }
    b.pulseHopperOut = row.pulseHopperOut;
    b.pulseHopperSense = row.pulseHopperSense;

    // Cabinet keys the user has not set come from the row's buttons.
    struct KeyNames {
        int slot;
        std::array<std::string_view, 2> names;
        // How many of the names are real; the span passed on stops there, so the empty filler is
        // not looked up.
        size_t count;
    };
    const KeyNames keys[] = {
        {0, {"DOOR", ""}, 1},   {1, {"CASH DOOR", "BOTTOM DOOR"}, 2},
        {2, {"REFILL", ""}, 1}, {3, {"TOP UP", ""}, 1},
        {4, {"TEST", ""}, 1},
    };
    for (const KeyNames& k : keys) {
        int32_t& slot = host.keySwitch[static_cast<size_t>(k.slot)];
        // 255 marks a key that is not set; any other value is kept. The slot is a reference, so
        // the result lands in the host's own table.
        if (slot == 255)
            slot = pluto6KeyValue(row, std::span<const std::string_view>(k.names.data(), k.count));
    }

    b.datapakPort = row.datapakPort;
    b.ticketMotorOut = row.ticketMotorOut;
    b.ticketPowerOut = row.ticketPowerOut;
    b.ticketNotchLine = row.ticketNotchLine;
    // A pitch of 0 or less leaves the board's own value in force.
    if (row.ticketPitchMs > 0)
        b.ticketPitchMs = row.ticketPitchMs;
    // A negative motor output means the row has no ticket printer, and then neither the hook nor
    // the printer is set up.
    if (row.ticketMotorOut >= 0) {
        gameSettingsState(host).ticketPrinterHook = [d](uint32_t& count, double& progress) {
            count = d->board.ticketsOut;
            // Taking off the whole tickets leaves the part under way: progress 3.25 with 3 tickets
            // out gives 0.25.
            progress = d->board.ticketProgress() - d->board.ticketsOut;
        };
        setupTicketPrinter(host);
    }
    // The row's pairs are laid end to end, so {a,b},{c,d} becomes a,b,c,d. Clearing first keeps
    // earlier entries from shifting them.
    b.segMap.clear();
    for (const auto& pair : row.segMap)
        b.segMap.insert(b.segMap.end(), pair.begin(), pair.end());

    BoardWiring w;
    // On the heap with shared ownership because the slice callback reads the list long after this
    // function has returned.
    auto forced = std::make_shared<std::vector<Pluto6ForcedInput>>();
    // This runs on the still empty wiring, so the assignments below replace whatever it put in the
    // same slots.
    wirePluto6Link(host, *d, row, load.game, *forced, w);
    w.run.clockRate = static_cast<int32_t>(PLUTO6::kClock);
    w.run.step = [d] { d->step(); };
    // Batches run up to the board's next service point; the cycles the core still owes reach
    // the board before the slice ends.
    w.run.batch = [d](uint32_t, int32_t cycles, int32_t& steps) {
        PLUTO6& board = d->board;
        uint64_t total = 0;
        uint32_t n = 0;
        const uint64_t want = cycles > 0 ? static_cast<uint64_t>(cycles) : 0;
        // The batch ends at the cycles wanted, at the step limit, or when batchStep returns false,
        // whichever comes first. With zero or negative cycles the loop does not run, yet
        // leaveBatch is still called.
        while (total < want && n < mcf5206e::kStepLimit)
            if (!board.batchStep(0, want, n, total))
                break;
        board.leaveBatch();
        d->Total_cycles += static_cast<uint32_t>(total);
        steps = static_cast<int32_t>(n);
    };
    // The array lives in the loader's state for this host, not on the stack, because the wiring
    // and the slice callback keep its address. It is cleared so that lamps of a previous game do
    // not stay lit.
    ClassicLampArray* lampArray = &loaderState(host).classicLamps;
    *lampArray = {};
    w.displays.classicLamps = lampArray;
    w.displays.ledBlock = b.ledDisp.digits.data();
    const uint8_t* matrix = host.matrix();
    // The front's touch word reaches the touch screen through the host's touch row (below).
    host.analogInput = b.touchPort >= 0;
    // Switches are sampled once per slice, so a press during a slice reaches the board at the next
    // one. The lamps copied here are those the previous slice left.
    w.run.sliceStart = [d, &row, forced, matrix, lampArray](int32_t) {
        refreshInputs(d->board, row, *forced, matrix);
        mirrorClassicLamps(d->board.lampDisp, *lampArray);
    };
    w.reels.position = [d](int r) {
        return r >= 0 && r < 6 ? d->board.reels.r[static_cast<size_t>(r)].pos : 0;
    };
    w.reels.steps = [d](int r) {
        return r >= 0 && r < d->board.reelsFitted && r < 10 ? d->board.reels.r[static_cast<size_t>(r)].steps
                                                            : 0;
    };
    // A reel that is not fitted gives -1, which a caller can tell from a real position 0.
    w.reels.drawPosition = [d](int r) {
        return r >= 0 && r < d->board.reelsFitted && r < 10 ? d->board.reels.r[static_cast<size_t>(r)].dispPos
                                                            : -1;
    };
    w.reels.device = [d] { return &d->board.reels; };
    // Codes 7-11 become indexes 0-4. With ccTalk fitted, a positive channel goes to the coin
    // acceptor; a coin without one falls through to the pulsed lines. Code 9 thus tries
    // coinChannels[2] first, then pulse index 2.
    w.inputs.coinInsert = [d, &row](int code) {
        if (code < 7 || code > 11)
            return false;
        if (row.ccTalkPort >= 0) {
            const int32_t channel = row.coinChannels[static_cast<size_t>(code - 7)];
            if (channel > 0)
                return d->board.ccTalkCoin(channel);
        }
        return pulseCoin(d->board, row, code - 7);
    };
    // Here the value itself is the ccTalk channel, 1-8, and with ccTalk fitted there is no
    // fallback to pulses. Otherwise values 1-5 map to pulse indexes 0-4.
    w.inputs.coin = [d, &row](int value) {
        if (row.ccTalkPort >= 0) {
            if (value >= 1 && value <= 8)
                d->board.ccTalkCoin(value);
        } else if (value >= 1 && value <= 5) {
            pulseCoin(d->board, row, value - 1);
        }
    };
    if (row.ccTalkPort >= 0)
        w.inputs.noteValidator = [d](int note) {
            if (note >= 1 && note <= 4 && d->board.note)
                d->board.note->insertNote(note);
        };
    // Touches are passed on with the board's cycle count, which ties them to emulated time and not
    // to the PC's clock.
    if (b.touchPort >= 0)
        w.inputs.touch = [d](uint32_t word) { d->board.touch.touchWord(word, d->board.cycles64); };
    // The text display's 6-bit codes, the host's alpha source; the dot display's recorded states.
    // With the second pair fitted its alpha display is the text the host shows.
    if (b.bfmAlphaFitted) {
        // Besides a position out of range, a display that is switched off also gives -1, so the
        // host gets no characters from it.
        w.displays.alphaChar = [d](int position) {
            const Z20BfmAlpha& a = d->board.bfmAlpha;
            return position >= 0 && position < 16 && a.enabled ? a.shown[static_cast<size_t>(position)] & 63
                                                               : -1;
        };
        w.displays.alphaBrightness = [d] { return static_cast<int>(d->board.bfmAlpha.shownBright); };
    } else {
        w.displays.alphaChar = [d](int position) {
            return position >= 0 && position < 16 ? d->board.vfd.chars[static_cast<size_t>(position)] & 63
                                                  : -1;
        };
        w.displays.alphaBrightness = [d] { return static_cast<int>(d->board.vfd.brightness); };
    }
    // The buffer belongs to the callback, hence mutable, and keeps its capacity between calls. It
    // is zeroed each time, and the result is added to the output so that sound already there
    // survives.
    w.sound.mix = [d, mix = std::vector<int32_t>()](float* out, int count, int rate) mutable {
        mix.assign(static_cast<size_t>(std::max(count, 0)), 0);
        d->board.soundPull(mix.data(), count, rate);
        for (int i = 0; i < count; ++i)
            out[i] += static_cast<float>(mix[static_cast<size_t>(i)]);
    };
    // The host gets the board's SRAM itself, not a copy, so the pointer is good only while the
    // driver lives.
    w.persistence.nvram = b.sram.data();
    w.persistence.nvramLength = static_cast<int32_t>(PLUTO6::kSramBytes);
    // Emulated seconds alone, without the start time or host offset that the clock above adds.
    w.persistence.machineSeconds = [d] { return static_cast<int64_t>(d->board.cycles64 / PLUTO6::kClock); };
    w.status.line = [d] { return formatM68kRegisters(d->board); };
    w.status.debug = [d] { return pluto6StatusLine(*d); };
    w.run.romsLoaded = [d] {
        for (const std::string& m : d->loadProblems)
            std::fprintf(stderr, "%s\n", m.c_str());
    };
    // The driver and the wiring are moved away here; from this point on only d and b may be used
    // to reach the board.
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    host.displays.pluto6 = true;
    if (b.bfmAlphaFitted) {
        host.displays.dotRowHook[0] = [d](DotRowEntry& e) { return popDotVfdFrame(d->board.bfmDotVfd, e); };
        return true;
    }
    // Each call takes one record off the display's queue and returns false when there is none.
    // Brightness and dots carry separate flags, so the copied columns count only when hasDots is
    // set.
    host.displays.dotRowHook[0] = [d](DotRowEntry& e) {
        Samsung96L08::Rec r;
        if (!d->board.dotVfd.pop(r))
            return false;
        e.value = r.bright;
        e.hasValue = r.fBright;
        e.hasDots = r.fData;
        // The display's rows run from bit 7; the host's from bit 0.
        for (size_t c = 0; c < r.cols.size(); ++c) {
            // Mirrors the column's bits: 0x01 becomes 0x80 and 0xC0 becomes 0x03.
            uint8_t v = 0;
            for (int bit = 0; bit < 8; ++bit)
                v = static_cast<uint8_t>(v | ((r.cols[c] >> bit) & 1) << (7 - bit));
            e.dots[c] = v;
        }
        return true;
    };
    return true;
}
