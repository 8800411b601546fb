// Building an M1 video machine the way the game loader does, so that tests and benchmarks build
// whole machines without a game folder.
#include <algorithm>
#include <cstdio>

#include "base/files.h"
#include "drivers/tm1video.h"

namespace {

// Speech files past four 128 KiB pages are never addressed by the chip's bank lines.
constexpr uint64_t kM1vSoundCap = 0x80000;

// Formats into a 320-byte buffer, so a line longer than 319 characters, say one with a long path,
// is cut short instead of overrunning. The arguments go straight to snprintf and must match the
// conversions in fmt: a std::string needs c_str(), a size_t needs %zu.
std::string m1vFormat(const char* fmt, auto... args)
{
    char buf[320];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

} // namespace

// The returned wiring holds raw pointers and callbacks into driver, so driver must outlive it and
// stay at the same address. A sound file that cannot be opened yields a message and the setup goes
// on without it.
BoardWiring configureM1Video(TM1VIDEO& driver, const M1VideoOptions& options)
{
    BoardWiring w;
    w.run.clockRate = TM1VIDEO::kClock;
    w.persistence.nvramLength = static_cast<int32_t>(TM1VIDEO::kRamSize);
    w.displays.lampCount = TM1VIDEO::kLamps;
    // Each line is kept in w.messages whether or not it is printed. Printing comes first because
    // the move gives the text away.
    auto say = [&](std::string line) {
        if (options.print)
            std::fprintf(stderr, "%s\n", line.c_str());
        w.messages.push_back(std::move(line));
    };
    TM1VIDEO* d = &driver;
    driver.protocol = options.protocol;
    // Without a matrix in the options the driver keeps the one it has.
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    driver.configureReels(options.reels, options.savedReelPositions);
    if (options.videoComponents > 0)
        driver.renderOn = 1;

    // The Sound files one after another, each read up to what the speech ROM can address.
    std::vector<std::vector<uint8_t>> sound = options.soundImages;
    int missing = 0;
    uint64_t cut = 0;
    for (const std::string& path : options.soundFiles) {
        vorn::RegularFile f = vorn::openRegularFile(path);
        if (!f.ok()) {
            ++missing;
            say(m1vFormat("  sound: %s not read", path.c_str()));
            continue;
        }
        // A file of 0x90000 bytes gets a buffer of 0x80000, and the other 0x10000 bytes go into
        // cut below.
        std::vector<uint8_t> data(static_cast<size_t>(std::min(f.size, kM1vSoundCap)));
        // An empty file skips fread, as an empty vector's data() may be null. It still adds an
        // empty image to sound and counts as a file in the message.
        const size_t n = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f.file);
        data.resize(n);
        cut += f.size - n;
        std::fclose(f.file);
        sound.push_back(std::move(data));
    }
    // The images from the options come first and the files follow in list order.
    const int pages = driver.buildSpeechRom(sound);
    say(m1vFormat("  sound: uPD7759 speech ROM %u bytes from %d file(s), %d page(s) with the header",
                  static_cast<unsigned>(driver.speechRom.size()), static_cast<int>(sound.size()), pages));
    if (cut)
        say(m1vFormat("  sound: %llu byte(s) past the speech ROM's reach not read",
                      static_cast<unsigned long long>(cut)));
    if (!sound.empty() && pages == 0)
        say("  sound: no page with the speech ROM header - the reel board plays no speech");
    driver.setupSound();
    driver.ymStream.core.init(options.outputRate, TM1VIDEO::kClock);

    // What the ROM files hold past their boards' reach is not read, and said so.
    auto sizes = [](const std::vector<std::string>& files) {
        // A file that does not open leaves no entry, so the result can be shorter than the list.
        std::vector<uint64_t> out;
        for (const std::string& path : files) {
            vorn::RegularFile f = vorn::openRegularFile(path);
            if (f.ok()) {
                out.push_back(f.size);
                std::fclose(f.file);
            }
        }
        return out;
    };
    // The files are measured as one run: two of 40 KiB make 80 KiB, and 16384 bytes are reported.
    uint64_t slave = 0;
    for (uint64_t n : sizes(driver.slaveRomFiles))
        slave += n;
    if (slave > TM1VIDEO::kReelRomSize)
        say(m1vFormat("  SLAVEROM: %llu byte(s) past the reel board's 64 KiB not read",
                      static_cast<unsigned long long>(slave - TM1VIDEO::kReelRomSize)));
    if (driver.ROMList) {
        // Files 1-4 fill the low ROM, files 5-8 the high ROM when there are exactly eight.
        const std::vector<uint64_t> files = sizes(*driver.ROMList);
        // Six files of 256 KiB give 1 MiB taken and 512 KiB left, since files 5 and 6 are taken
        // only in a set of eight.
        uint64_t taken = 0, left = 0;
        for (size_t i = 0; i < files.size(); ++i)
            (i < 4 || files.size() == 8 ? taken : left) += files[i];
        // Eight files of 256 KiB are all taken, 2 MiB together, and the 512 KiB over the ROM's
        // size move into left.
        if (taken > TM1VIDEO::kRomSize)
            left += taken - TM1VIDEO::kRomSize;
        if (left)
            say(m1vFormat("  ROM: %llu byte(s) past the 1.5 MiB program ROM not read",
                          static_cast<unsigned long long>(left)));
    }
    const Z20Reels& bank = driver.reels;
    say(m1vFormat("  z20 M1 Video: ROM %zu file(s), SLAVEROM %zu file(s), reels fitted %d, class 40 video "
                  "components %d, Protocol %d",
                  driver.ROMList ? driver.ROMList->size() : size_t{0}, driver.slaveRomFiles.size(),
                  bank.fitted, options.videoComponents, options.protocol));
    for (int i = 0; i < TM1VIDEO::kReels; ++i) {
        // Bit i stands for reel i: a mask of 5 lists reels 0 and 2.
        if (!((bank.fittedMask >> i) & 1))
            continue;
        const Z20Reels::Reel& r = bank.r[static_cast<size_t>(i)];
        say(m1vFormat("    reel %d: steps %d stops %d opto type %d window %d..%d invert %d pos %d", i,
                      r.steps, r.stops, r.optoType, r.optoStart, r.optoEnd, r.invert, r.pos));
    }

    // These are the driver's own bytes, not copies, so the host sees each change the machine
    // makes.
    w.persistence.nvram = driver.ram.data();
    w.outputs.bytes = driver.meter.data();
    w.outputs.triacPort = &driver.triac;
    w.displays.lamps = &driver.lamps;
    w.displays.m1VideoFrame = [d](int32_t& renders) -> const uint32_t* {
        renders = static_cast<int32_t>(d->renders);
        return d->frame.data();
    };
    // A reel number outside the range reads 0 instead of indexing past the array.
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < TM1VIDEO::kReels ? d->reels.r[static_cast<size_t>(reel)].pos : 0;
    };
    w.run.step = [d] { d->step(); };
    w.sound.fill = [d](int16_t* out, int count) { d->mixSound(out, count); };
    w.status.debug = [d] { return d->statusLine(); };
    return w;
}

// The time is clock68 over kClock, so it counts emulated seconds and not the host's.
std::string TM1VIDEO::statusLine() const
{
    return m1vFormat("t=%.2fs PC=%06X | frames %u renders %u | irq1 %u irq3 %u irq5 %u | wd %d resets %u | "
                     "speech %u/%u | link v->r %u r->v %u | 8279 w %u | unmapped r=%u w=%u",
                     static_cast<double>(clock68) / kClock, cpu.m68k_cpu.pc, frames, renders, level1, level3,
                     level5, watchdog, watchdogResets, speechStarts, speechEnds, videoToReelBytes,
                     reelToVideoBytes, displayWrites, unmappedReads, unmappedWrites);
}
