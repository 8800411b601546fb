// The branches of the second-generation SYS1 and PROCONN machines, COINMASTER and ELECTROCOIN, all
// on Z80 boards: builds the driver, wires its lamps, reels, displays, video, sound, coin mech and
// status lines into the machine object. Only their processors and memory are emulated, which the
// load says in one warning.
#include "machine/loader/branches.h"

#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/tsys1_20.h"
#include "layout/headerwalk.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The NVRAM address the PROCONN line shows eight bytes from, as hexadecimal.
const vorn::DiagText kProconnPeek("PROCONN_PEEK");

// The character ROM files of the PROCONN graphic LCD, in the order they are tried.
constexpr std::array<const char*, 2> kProconnCharRoms = {"t6963c_0101.bin", "lm24014w_0101.bin"};
// The LCD module's dots when nothing else sizes it: 240 x 64.
constexpr int kProconnLcdWidth = 240, kProconnLcdHeight = 64;
constexpr int kEcoinReelType = 34;

// Gives no address when the switch is unset, empty or does not start with a hexadecimal number.
// Text after the digits is ignored, so "1F0 x" still gives 0x1F0.
std::optional<uint32_t> proconnPeekAddress()
{
    const std::optional<std::string>& text = kProconnPeek.value();
    if (!text || text->empty())
        return std::nullopt;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text->c_str(), &end, 16);
    // strtoul returns 0 both for "0" and for text it cannot read. Only an end pointer that has not
    // moved tells the second case, so address 0 stays usable.
    if (end == text->c_str())
        return std::nullopt;
    return static_cast<uint32_t>(v);
}

// The Sound files end to end, each read whole; a file that does not open is skipped. False, with
// nothing kept, when the image would pass the speech chip's address space.
bool readSpeechImage(const std::vector<std::string>& files, std::vector<uint8_t>& image, std::string& problem)
{
    image.clear();
    for (const std::string& path : files) {
        // The room shrinks with each file, so the limit holds for the joined image and not for
        // each file alone. With a limit of 100 bytes and 70 already read, the next file may bring
        // 30.
        const uint64_t room = TPROCONN20::kSpeechMost - image.size();
        std::string bytes, why;
        if (!vorn::readWholeFile(path, bytes, room, &why)) {
            // The wording of the reason is all that separates a file that is too large, which
            // refuses the whole image, from one that cannot be read, which is skipped. This prefix
            // has to stay in step with the text readWholeFile gives.
            if (why.starts_with("is larger than")) {
                image.clear();
                problem = "the speech ROM image of the Sound files holds more than " +
                          vorn::sizeText(TPROCONN20::kSpeechMost) + "; it is not loaded";
                return false;
            }
            continue;
        }
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    // Also reached when the list is empty or every file was skipped, so true does not promise that
    // the image holds bytes.
    return true;
}

// Splits the layout's settings three ways: the switch block goes to the machine's config, the
// money table tag and LCD to the driver, the tags and reels to the options. It has to run before
// configureSys1Family, which takes the options.
void loadProconnLayout(LoadContext& load, TPROCONN20& d, Sys1Options& options)
{
    MachineHost& host = load.host;
    MachineConfig& config = loaderState(host).config;
    // The config is kept with the host and not with this load, so it is cleared before the layout
    // is looked at. Otherwise a game without a layout would run with the switches of the one
    // before.
    config.switchBlock.fill(0);
    config.switchBlockFlag = false;
    if (!load.layout)
        return;
    const tamb::Layout& layout = *load.layout;
    // A block of any other size is ignored as a whole, which leaves the zeros from above and the
    // flag off. With the right size, byte 1 alone decides the flag.
    if (layout.switchBlock.size() == MachineConfig::kSwitchBlock) {
        std::copy(layout.switchBlock.begin(), layout.switchBlock.end(), config.switchBlock.begin());
        config.switchBlockFlag = config.switchBlock[1] != 0;
    }
    d.moneyTableTag = proconnMoneyTableTag(layout.headerRaw.data(), layout.headerRaw.size());
    std::fprintf(stderr, "  z20 ProConn money table tag %d\n", d.moneyTableTag);
    options.tag75 = tamb::tagValue(layout, 75, 0);
    options.tag114 = tamb::tagValue(layout, 114, 0);
    if (layout.graphicLcd.present) {
        // The controller gets the module's fixed 240 x 64 dots. The layout's panel position and
        // size are only printed here and do not size it.
        d.lcdFitted = true;
        d.lcd.width = kProconnLcdWidth;
        d.lcd.height = kProconnLcdHeight;
        std::vector<uint8_t> rom;
        // On failure the vector still holds a full-sized block of zeros, so the driver is given a
        // null pointer instead and can tell a missing ROM from a loaded one.
        d.setCharacterRom(proconnCharacterRom(load.game.gameFolder, rom) ? &rom : nullptr);
        const tamb::LayoutGraphicLcd& g = layout.graphicLcd;
        std::fprintf(
            stderr,
            "  z20 ProConn graphic LCD (T6963C on PIO 6) fitted: panel %d,%d %dx%d, character ROM %s\n", g.x,
            g.y, g.width, g.height, d.charRomLoaded ? "loaded" : "absent");
    }
    // One entry per reel of the board goes into the options, in reel order, whether or not the
    // layout describes that reel. The table starts zeroed for those it leaves out.
    std::array<ReelEntry, TPROCONN20::kReelCount> table{};
    reelsFromLayout(layout, table.data(), static_cast<int>(table.size()));
    for (const ReelEntry& e : table)
        options.reels.push_back(layoutReelOf(e));
}

void loadProconnSpeech(LoadContext& load, TPROCONN20& d)
{
    std::vector<uint8_t> image;
    std::string problem;
    // A refused image is only a warning. The image is then empty, and the steps below still run
    // with it, so the game loads without its speech data.
    if (!readSpeechImage(load.game.soundRomFiles, image, problem))
        branchWarning(load.host, problem);
    const int tag84 = load.layout ? tamb::tagValue(*load.layout, 84, 0) : 0;
    // Counts the files listed, not those read: with three listed and one that does not open, this
    // is 3 while the image holds the bytes of two.
    const int files = static_cast<int>(load.game.soundRomFiles.size());
    d.speech.clear();
    int step = 1;
    const int pages = placeProconnSpeech(image, files, tag84, d.speech, step);
    std::fprintf(
        stderr,
        "  sound: uPD7759 speech ROM %u bytes from %d file(s), %d page(s) with the header, bank step %d\n",
        static_cast<unsigned>(image.size()), files, pages, step);
    d.completeSound();
}

// The shared path of both families. The options are filled first, configureSys1Family turns them
// into the wiring, the wiring is completed, and only then do driver and wiring pass to the host.
// Steps that change w must therefore stay above attachBoard.
bool loadSys1OrProconn(LoadContext& load, std::unique_ptr<TSys1Family> driver)
{
    MachineHost& host = load.host;
    TSys1Family* d = driver.get();
    // Null for a SYS1 driver. The later tests of this pointer choose between the two families, so
    // no system name is compared again.
    auto* proconn = dynamic_cast<TPROCONN20*>(d);
    Sys1Options options;
    options.reelOptions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    options.protocol = load.game.protocol;
    options.outputRate = host.sampleRate();
    options.soundManager = host.soundManager();
    const std::uint8_t* dips = loadDipBanks(load);
    if (proconn) {
        loadProconnLayout(load, *proconn, options);
        options.peek = proconnPeekAddress();
        std::fprintf(
            stderr,
            "  z20 ProConn tags: ProconnType(75) %d ProconnDisplay(114) %d Hoppers(24) %d DIL banks %02X "
            "%02X %02X %02X Protocol %d\n",
            options.tag75, options.tag114, load.layout ? tamb::tagValue(*load.layout, 24, 0) : 0, dips[0],
            dips[1], dips[2], dips[3], load.game.protocol);
        loadProconnSpeech(load, *proconn);
    } else {
        // Without a layout the two tags and the reels keep the defaults of Sys1Options.
        if (load.layout) {
            options.tag55 = tamb::tagValue(*load.layout, 55, 0);
            options.tag131 = tamb::tagValue(*load.layout, 131, 0);
            options.reels = layoutReels(*load.layout, TSYS1_20::kReelCount);
        }
        std::fprintf(stderr, "  z20 SYS1 tags: Sys1ReelType(55) %d SYS1Stepper(131) %d DIP1 %02X DIP2 %02X\n",
                     options.tag55, options.tag131, dips[0], dips[1]);
    }
    BoardWiring w = configureSys1Family(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    // The hooks refer to the driver's own reels, which live as long as the driver does. They have
    // to be in w before it is moved to the host.
    installReelBankHooks(w, d->reels);
    for (const std::string& m : w.messages)
        branchWarning(host, m);
    initSoundStream(d->sound.stream, host.sampleRate(), d->map->clock);
    d->sound.stream.core.smVol = host.soundManager();
    // Both values are taken out of w here because attachBoard below moves it away.
    load.ramFileTail = w.persistence.ramFileTail;
    load.clearNvramOnFreshStart = w.persistence.clearNvramOnFreshStart;
    // Ownership goes to the host, and the local driver pointer is empty afterwards. The plain
    // pointers d and proconn still refer to the same object, which is why the hooks capture those.
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    if (proconn) {
        // The graphic LCD source answers only while the controller is fitted.
        host.displays.lcdState = [proconn](int& width, int& height, uint32_t& changes) {
            if (!proconn->lcdFitted)
                return false;
            width = proconn->lcd.width;
            height = proconn->lcd.height;
            changes = proconn->lcd.changes;
            return true;
        };
        host.displays.lcdRender = [proconn](uint32_t* pixels, int width, int height) {
            // The controller draws one byte per dot, while the host wants 32 bits per pixel, so
            // the dots go through a buffer of their own. The caller's pixels must have room for
            // width times height values.
            std::vector<uint8_t> dots(static_cast<size_t>(width) * static_cast<size_t>(height));
            // When nothing could be drawn, the caller's pixels stay as they were.
            if (!proconn->lcd.render(dots.data(), dots.size()))
                return;
            // Each byte is widened as it is: a dot of 1 becomes the pixel value 1, not a colour.
            std::copy(dots.begin(), dots.end(), pixels);
        };
    }
    initCoinMech(host, proconn ? 6 : 0, 100, 5, 0);
    return true;
}

// Works like the SYS1 path, but its ROM images come in three lists, for program, character and
// question data, and the board set follows the game's variant.
bool loadCoinmaster(LoadContext& load)
{
    MachineHost& host = load.host;
    LoaderMachineState& state = loaderState(host);
    // The driver is given pointers to these three lists, so they are stored with the host and its
    // loader state and not in locals that end with this function. They must be filled before the
    // driver is built.
    host.romList = programRomFiles(load.game);
    state.videoRomList = load.game.videoRomFiles;
    state.extraRomList = load.game.extraRomFiles;
    auto driver = std::make_unique<TCOINMASTER20>(load.fileStem, load.basePath, &host.romList,
                                                  &state.videoRomList, &state.extraRomList);
    TCOINMASTER20* d = driver.get();
    CoinmasterOptions options;
    options.variant = load.game.variant;
    options.outputRate = host.sampleRate();
    options.soundManager = host.soundManager();
    BoardWiring w = configureCoinmaster(*d, options);
    // boardSet is read after configureCoinmaster has run. A variant that matches no description is
    // reported and the load goes on with the generic board.
    if (!load.game.variant.empty())
        std::fprintf(stderr, "  Coinmaster Variant %s: %s\n", vorn::printable(load.game.variant).c_str(),
                     d->boardSet ? d->boardSet->name
                                 : "no board description for that set - the generic board");
    const std::uint8_t* dips = loadDipBanks(load);
    std::fprintf(stderr,
                 "  z20 Coinmaster: program %d file(s), character %d, question %d; DIL switch 1 %02X\n",
                 static_cast<int>(host.romList.size()), static_cast<int>(state.videoRomList.size()),
                 static_cast<int>(state.extraRomList.size()), dips[0]);
    w.run.batch = batchOf(host, [d] { d->step(); });
    for (const std::string& m : w.messages)
        branchWarning(host, m);
    initSoundStream(d->sound.stream, host.sampleRate(), d->map->clock);
    d->sound.stream.core.smVol = host.soundManager();
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, 7, 250, 70, 0);
    return true;
}

// Takes its settings from the layout header, configures the board, then sets up reels, lamp mirror
// and sound streams on the driver directly before handing it to the host.
bool loadEcoin(LoadContext& load)
{
    MachineHost& host = load.host;
    LoaderMachineState& state = loaderState(host);
    state.slaveRomList = load.game.slaveRomFiles;
    auto driver =
        std::make_unique<TECOIN20>(load.fileStem, load.basePath, &host.romList, &state.slaveRomList);
    TECOIN20* d = driver.get();
    EcoinOptions options;
    options.protocol = load.game.protocol;
    options.secCounters = host.globals.SEC_Counters;
    // Points at the host's own text storage, seen as bytes, and not at a copy.
    options.secTexts = reinterpret_cast<uint8_t*>(host.globals.SEC_Strings);
    options.statusHooks = host.globals.statusHooks;
    options.soundManager = host.soundManager();
    if (load.layout) {
        const tamb::Layout& l = *load.layout;
        // Tells the board that a layout was there. Tag 30 cannot show this, since it also reads 0
        // when the layout lacks it.
        options.layoutRead = true;
        options.tag30 = tamb::tagValue(l, 30, 0);
        options.tag102 = l.headerTag102;
        options.tag132 = l.headerTag132;
        options.tag141 = l.headerTag141;
        options.tag133 = l.headerTag133;
        options.tag142 = l.headerTag142;
    }
    BoardWiring w = configureEcoin(*d, options);
    if (d->secFitted)
        std::fprintf(stderr, "  Electrocoin SEC meter fitted (layout tag 30)\n");
    if (load.layout) {
        std::array<ReelEntry, TECOIN20::kReels> table{};
        reelsFromLayout(*load.layout, table.data(), static_cast<int>(table.size()));
        // The reels are set up on the driver after configuration, unlike the SYS1 path, which
        // passes them in the options.
        setupReelBank(d->reels, table.data(), static_cast<int>(table.size()), kEcoinReelType, 0,
                      &load.game.reelOptions);
    }
    installReelBankHooks(w, d->reels);
    w.run.batch = batchOf(host, [d] { d->step(); });
    // The machine reads the board's 192 lamp levels through the classic lamp array, refreshed at
    // every slice start.
    ClassicLampArray* lampArray = &state.classicLamps;
    *lampArray = {};
    // The array belongs to the loader state, as the wiring and the slice hook go on using it after
    // this function has returned.
    w.displays.classicLamps = lampArray;
    w.run.sliceStart = [d, lampArray](int32_t) {
        for (std::size_t n = 0; n < d->lampLevels.size(); ++n) {
            // Any level above zero counts as on, so a dimmed lamp and a fully lit one look the
            // same to the host.
            const bool lit = d->lampLevels[n] != 0;
            lampArray->on[n] = lit ? 1 : 0;
            // Counts the slices in which the lamp was lit and stops at 65,535. A lamp lit for
            // 70,000 slices stays there instead of starting again from 0.
            if (lit && lampArray->onTime[n] < 0xFFFF)
                ++lampArray->onTime[n];
        }
    };
    for (const std::string& m : w.messages)
        branchWarning(host, m);
    for (Z20CoreStream& s : d->streams) {
        initSoundStream(s, host.sampleRate(), TECOIN20::kClock);
        s.core.smVol = host.soundManager();
    }
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}

} // namespace

// Returns the last of the five tags met in the header walk, or 0 when none is there. A header with
// tag 11 followed by tag 58 gives 58.
int proconnMoneyTableTag(const std::uint8_t* header, std::size_t size)
{
    int tag = 0;
    tamb::walkHeaderTags(header, size, [&tag](const tamb::HeaderTag& t) {
        if (t.tag == 11 || t.tag == 34 || t.tag == 58 || t.tag == 105 || t.tag == 160)
            tag = t.tag;
    });
    return tag;
}

// The folder name must end with its separator, because the file name is added straight to it. The
// first file that fits wins.
bool proconnCharacterRom(const std::string& gameFolder, std::vector<std::uint8_t>& rom)
{
    for (const char* name : kProconnCharRoms) {
        std::vector<std::uint8_t> bytes;
        std::uint64_t size = 0;
        // A file shorter than the character ROM is passed over and the next name tried. The file's
        // full size is not tested, only the number of bytes read.
        if (vorn::readFileHead(gameFolder + name, TPROCONN20::kCharRom, bytes, size) &&
            bytes.size() == TPROCONN20::kCharRom) {
            rom = std::move(bytes);
            return true;
        }
    }
    // The caller gets a block of the full size either way, and only the return value tells zeros
    // from a real ROM.
    rom.assign(TPROCONN20::kCharRom, 0);
    return false;
}

// Returns the reason not to load the game, or an empty string when there is none. Each list is
// measured as a sum, since its files share one memory area.
std::string sys1Z80Refusal(const DriverEntry& entry, const GameFileInfo& game)
{
    if (entry.branch != kSys1Z80Branch)
        return {};
    struct Limit {
        const std::vector<std::string>* files;
        uint64_t room;
        const char* what;
        const char* where;
    };
    // Stays empty for the SYS1 and PROCONN systems, which are therefore not refused here.
    std::vector<Limit> limits;
    if (entry.system == "COINMASTER") {
        limits.push_back({&game.videoRomFiles, TCOINMASTER20::kCharacterSize, "VIDROM",
                          "the COINMASTER board's character memory"});
        limits.push_back({&game.extraRomFiles, TCOINMASTER20::kQuestionSize, "DOTROM and SLAVEROM",
                          "the COINMASTER board's question memory"});
    } else if (entry.system == "ELECTROCOIN") {
        limits.push_back({&game.slaveRomFiles, ECOIN20_SND::kRomSize, "SLAVEROM",
                          "the ELECTROCOIN sound board's ROM area"});
    }
    for (const Limit& l : limits) {
        uint64_t total = 0;
        for (const std::string& path : *l.files) {
            vorn::RegularFile f = vorn::openRegularFile(path);
            if (!f.ok())
                continue; // told as a missing file
            // Only the size is needed, so the file is closed at once and none stays open through
            // the loop.
            std::fclose(f.file);
            total += f.size;
        }
        // An exact fit passes. With room for 65,536 bytes, two files of 32,768 are accepted and
        // two of 40,000 are refused with a total of 80,000.
        if (total > l.room)
            return std::string("the ") + l.what + " images hold " + std::to_string(total) +
                   " bytes, more than the " + std::to_string(l.room) + " bytes of " + l.where;
    }
    return {};
}

// The two systems with loaders of their own are picked by name, and any other name is left to
// makeSys1Family.
bool loadSys1Z80(LoadContext& load)
{
    const std::string_view system = load.entry.system;
    if (system == "COINMASTER")
        return loadCoinmaster(load);
    if (system == "ELECTROCOIN")
        return loadEcoin(load);
    std::unique_ptr<TSys1Family> driver =
        makeSys1Family(system, load.fileStem, load.basePath, &load.host.romList);
    // An unknown system ends here, before attachBoard has been called for it.
    if (!driver)
        return false;
    return loadSys1OrProconn(load, std::move(driver));
}
