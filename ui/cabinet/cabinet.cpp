/*
 * Runs a machine and keeps the front drawn for it in step. A game comes in through the constructor
 * or loadGame; both use loadDrawnGame and then startLoadedGame, which loads the layout, restores a
 * saved state and chooses turbo or normal speed. From then on a timer calls tickOnce, which
 * advances the emulation clock, feeds the lamps, repaints and autosaves. The clock must be
 * connected to the machine by initClock before a game is started. Picture and extra-screen
 * instances share the tick but advance no machine; they feed their lamps and repaint.
 */
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetmarks.h"
#include "ui/cabinet/keyslog.h"
#include "ui/cabinet/virtualkeys.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "forms/rangebar.h"
#include "layout/readlayout.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinehost.h"
#include "machine/host/machineworker.h"
#include "machine/host/startupclock.h"
#include "machine/loader/loadgame.h"
#include "render/cp1252.h"
#include "sound/out/audiooutput.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

const vorn::DiagSwitch kNoTurbo("TAMB_NOTURBO", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kDeterministic("TAMB_DETERMINISTIC", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kReelDebug("TAMB_REELDBG", vorn::EnvMeaning::Set);

// TAMB_QUIT_AFTER in whole milliseconds (read once), or -1.
qint64 quitAfterMs()
{
    static const qint64 ms = [] {
        const std::optional<std::string> v = vorn::environmentText("TAMB_QUIT_AFTER");
        // The variable is given in seconds and may have a fraction: "2.5" becomes 2500. Text that
        // is not a number becomes 0, which asks to quit at the first tick that gets as far as the
        // check; a negative result means no limit.
        return v ? static_cast<qint64>(std::strtod(v->c_str(), nullptr) * 1000) : qint64{-1};
    }();
    return ms;
}

// VORN_AUTOSAVE_MS (read once); a missing value or one below 1 gives a minute.
qint64 autosaveIntervalMs()
{
    static const qint64 ms = [] {
        const std::optional<std::string> v = vorn::environmentText("VORN_AUTOSAVE_MS");
        const long long n = v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
        return n >= 1 ? static_cast<qint64>(n) : qint64{60000};
    }();
    return ms;
}

// Both sides are checked separately, and a side equal to kMaxLayoutSide still passes.
bool sizeAllowed(int w, int h)
{
    return w > 0 && h > 0 && w <= Cabinet::kMaxLayoutSide && h <= Cabinet::kMaxLayoutSide;
}

} // namespace

// An empty result means that there is no second file to try: "fruit.kpw" gives "fruit.dat", while
// "fruit.dat" gives nothing.
std::string datFallbackPath(const std::string& path)
{
    if (path.size() <= 4 || path.compare(path.size() - 4, 4, ".kpw") != 0)
        return {};
    return path.substr(0, path.size() - 4) + ".dat";
}

// The low seven bits are the segments; bit 7 is dropped, so 134 (128 + 6) still reads as 1. A lit
// pattern that is none of the ten digits appears as a point, which keeps the status text at one
// character per digit.
QChar ledDigitChar(int word)
{
    switch (word & 0x7F) {
    case 0: return QLatin1Char(' ');
    case 63: return QLatin1Char('0');
    case 6: return QLatin1Char('1');
    case 91: return QLatin1Char('2');
    case 79: return QLatin1Char('3');
    case 102: return QLatin1Char('4');
    case 109: return QLatin1Char('5');
    case 125: return QLatin1Char('6');
    case 7: return QLatin1Char('7');
    case 127: return QLatin1Char('8');
    case 111: return QLatin1Char('9');
    default: return QLatin1Char('.');
    }
}

void connectAudioOutput(MachineHost& host)
{
    host.audio.output.open = &audioOpen;
    host.audio.output.write = &audioWrite;
    host.audio.output.isOpen = &audioIsOpen;
    host.audio.output.selectDevice = &audioSelectDevice;
    host.audioClose = &audioClose;
}

// The colour is packed as 0xRRGGBB: 0xFF2A14 gives 255, 42, 20. Bits above these are ignored and
// the result is opaque.
QColor layoutColour(int rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A size of 0 or less leaves Qt's default size in place, since setPixelSize accepts positive
// values only. Larger sizes are cut to 1000 pixels.
QFont layoutFont(const std::string& name, int pixelSize, bool bold)
{
    QFont f(name.empty() ? QStringLiteral("Arial Black") : QString::fromLatin1(name.c_str()));
    if (pixelSize > 0)
        f.setPixelSize(std::min(pixelSize, 1000));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

// The bytes are tried as UTF-8 first. A replacement character in the result means that they were
// not, and the whole text is decoded again byte by byte as Windows-1252: a lone 0xA3 becomes a
// pound sign. Bytes without a character in that code page keep their value as the code point.
// Last, a written backslash and n become a line break.
QString decodeLayoutText(const std::string& bytes)
{
    QString s = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (s.contains(QChar(0xFFFD))) {
        s.clear();
        for (char c : bytes) {
            const std::u16string u = cp1252ToUtf16(std::string_view(&c, 1));
            const auto byte = static_cast<unsigned char>(c);
            s += QChar(u.size() == 1 && u[0] != 0xFFFD ? u[0] : static_cast<char16_t>(byte));
        }
    }
    s.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return s;
}

// Gives a null image for empty input, for bytes that do not decode and for a picture with a side
// over the limit. The limit is checked before the QImage is allocated.
QImage cappedImageFromBmp(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    const Img32 img = Img32::fromBmp(bytes);
    if (img.isEmpty() || !sizeAllowed(img.width, img.height))
        return {};
    QImage out(img.width, img.height, QImage::Format_ARGB32);
    for (int y = 0; y < img.height; ++y)
        std::copy_n(img.pixels.data() + static_cast<std::size_t>(y) * img.width, img.width,
                    reinterpret_cast<std::uint32_t*>(out.scanLine(y)));
    return out;
}

// A picture that already has a pixel less than opaque brings its own transparency and is returned
// without keying. Only a fully opaque one loses the colour of its top left pixel.
QImage keyOutCornerColour(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(out.constScanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(row[x]) < 0xFF)
                return out;
    }
    return keyOutColourAt(out, 0, 0);
}

// Clears the alpha of all pixels that share the colour at x, y, wherever they lie, not just those
// connected to it. Alpha plays no part in the comparison, and the colour bits stay. A point
// outside the picture gives an unkeyed copy, which also covers a null picture.
QImage keyOutColourAt(const QImage& picture, int x, int y)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    if (x < 0 || y < 0 || x >= out.width() || y >= out.height())
        return out;
    const QRgb key = out.pixel(x, y) & 0xFFFFFF;
    for (int j = 0; j < out.height(); ++j) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(j));
        for (int i = 0; i < out.width(); ++i)
            if ((row[i] & 0xFFFFFF) == key)
                row[i] &= 0xFFFFFF;
    }
    return out;
}

// The remainder in C++ takes the sign of the row, so negative rows are lifted by one band: row -5
// of a band of 100 is row 95. A band without height gives 0 instead of a division by zero.
int wrapBandRow(int row, int bandHeight)
{
    if (bandHeight <= 0)
        return 0;
    const int r = row % bandHeight;
    return r < 0 ? r + bandHeight : r;
}

// Turns a reel position into a row of the symbol band. With 96 steps, no offset, P and Y at 0, a
// band of 960 rows and 16 symbols of 60, position 24 gives 240 + 960 + 30 - 240 = 990. The result
// is not wrapped; it has to pass through wrapBandRow, which makes it row 30.
int reelBandOffset(const ReelSlot& slot, int position, int P, int Y)
{
    const std::int64_t S = slot.steps > 0 ? slot.steps : 96;
    // The inner remainder can be negative once offset and position exceed the steps; adding S and
    // taking the remainder again brings it back to 0 to S - 1. Position 24 of 96 becomes 72 on a
    // reversed reel with no offsets.
    const std::int64_t q = slot.reversed ? (S + (S - slot.offset - P - position) % S) % S
                                         : static_cast<std::int64_t>(slot.offset) + P + position;
    const std::int64_t bh = slot.bandHeight, sh = slot.symbolHeight;
    // Multiplying before dividing keeps the rows that lie between whole steps, and the 64-bit
    // operands leave room for the product.
    return static_cast<int>(bh * q / S + bh + sh / 2 - sh * slot.symbols / 4 - Y);
}

// Hides a reel that flickers between two positions. After 10 and 11, another 10 equals the
// position before last and is held back, so 11 stays on show; a second 10 in a row is accepted.
// Every call moves the history on, so a reading must be passed in once only.
int ReelSlot::filter(int position)
{
    const bool bounce = position != last && position == previous;
    if (shown < 0 || !bounce)
        shown = position;
    previous = last;
    last = position;
    return shown;
}

// ---------------------------------------------------------------------------------------------
// Construction

Cabinet::Cabinet(const char* gamePath, const char* manifest, bool openWithoutGame, MachineContext* machine,
                 TicketMutex* lock)
    : MachineCalls(machine, lock), kind_(Main)
{
    const std::string path = gamePath ? gamePath : "";
    if (!boundMachine())
        connectAudioOutput(defaultMachine());
    gameLoaded = !path.empty() && loadDrawnGame(path);
    // With neither a game nor permission to open empty, construction stops here: no clock is
    // connected and no timer is started.
    if (!gameLoaded && !openWithoutGame)
        return;
    setAttribute(Qt::WA_AcceptTouchEvents);
    const std::optional<std::string> bootReset = vorn::environmentText("TAMB_BOOT_RESET");
    clock.bootResetAllowed = bootReset && std::strtol(bootReset->c_str(), nullptr, 10) != 0;
    openAudio();
    if (manifest)
        manifestDir = manifest;
    readGridSettings();
    // This must come before startLoadedGame, which reads clock.deterministic when it decides on
    // turbo and starts the boot watch that is connected here.
    initClock();
    if (gameLoaded)
        startLoadedGame(openWithoutGame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    (void)startupTimer();
    tickClock.start();
    speedLabelClock.start();
    autosaveClock.start();
    // Both clocks start from zero after the load, so the time spent loading is not taken for
    // machine time that is owed.
    clock.restart(0);
    // The tick is the frame: it wakes on a fixed grid (a late tick does not move the ones after
    // it) and, on a busy machine, gets the processor soon after it wakes.
    (void)preferPromptWakeups();
    timerId_ = startTimer(kMainTickMs, Qt::PreciseTimer);
}

// A picture takes no focus and lets mouse events through to what lies below it. A coarse timer is
// enough, because no machine is timed by it.
Cabinet::Cabinet(void*) : kind_(Picture)
{
    pictureMode = true;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    tickClock.start();
    timerId_ = startTimer(kSecondaryTickMs, Qt::CoarseTimer);
}

Cabinet::Cabinet(void*, int screen) : kind_(ExtraScreen)
{
    screenIndex = screen;
    // The layout document indexes the components of the screen this Cabinet shows.
    layout.group = screen;
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    tickClock.start();
    timerId_ = startTimer(kSecondaryTickMs, Qt::CoarseTimer);
}

Cabinet::~Cabinet() = default;

MachineHost& Cabinet::drawnHost()
{
    return boundMachine() ? boundMachine()->host() : defaultMachine();
}

// The request has to precede the load, because loadGameLayout later collects the document that
// this load has read.
bool Cabinet::loadDrawnGame(const std::string& gamePath)
{
    keepNextLayoutForFront(drawnHost());
    return MachineCalls::loadGame(gamePath);
}

void Cabinet::initClock()
{
    clock.deterministic = kDeterministic.on();
    // A bound machine is run by someone else; this flag tells the clock so.
    clock.runElsewhere = boundMachine() != nullptr;
    clock.deterministicHook = [this] { return deterministicStep(); };
    clock.machine.clockRate = [this] { return clockRate(); };
    clock.machine.run = [this](std::int32_t c) { runSlice(c); };
    clock.boot.machine = bootWatchMachine(*this);
    clock.machine.reset = [this] {
        if (keysLogOnce())
            std::fprintf(stderr, "[boot] not settled after %.0f s of machine time: Reset with the RAM kept\n",
                         clock.turboMachineMs / 1000);
        resetMachine();
    };
    // The timer is static, so all instances measure from the same start: the first call made by
    // one of them.
    clock.wallNs = [] {
        static QElapsedTimer wall;
        if (!wall.isValid())
            wall.start();
        return static_cast<std::int64_t>(wall.nsecsElapsed());
    };
    clock.audioQueuedMs = [] { return audioQueuedMs(); };
    clock.bootSettledHook = [this](const std::string& reason) {
        // The state's checksum needs the machine's portable state, which it does not offer yet.
        if (timingLogEnabled())
            std::fprintf(
                stderr,
                "[timing] boot settled at %lld ms (%.1f s of machine time) %s, %lld quanta, state %08x\n",
                static_cast<long long>(startupTimer().elapsed()), clock.turboMachineMs / 1000, reason.c_str(),
                static_cast<long long>(clock.turboSlices), 0u);
    };
}

// The functions keep a reference to calls, which must outlive the returned object. In initClock
// that holds because the clock and the calls belong to the same Cabinet.
BootWatch::Machine Cabinet::bootWatchMachine(MachineCalls& calls)
{
    BootWatch::Machine m;
    m.reelPosition = [&calls](int r) { return calls.reelPosition(r); };
    m.lampOn = [&calls](int n) { return calls.lampOn(n); };
    m.bootAssistBusy = [&calls] { return calls.bootAssistBusy(); };
    m.videoUp = [&calls] {
        int w = 0, h = 0;
        return calls.videoFrame(w, h) != nullptr && w > 0 && h > 0;
    };
    m.displays = [&calls] {
        // FNV-1a over every character of the text displays and every LED digit; blanks (code 0
        // or a space) and dark digits alone give 0.
        std::uint64_t h = 14695981039346656037ull;
        bool shown = false;
        auto mix = [&h](int v) {
            h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
            h *= 1099511628211ull;
        };
        const int count = std::clamp(calls.alphaDisplayCount(), 0, 9);
        for (int d = 0; d < count; ++d)
            for (int p = 0; p < 16; ++p) {
                const int c = calls.alphaCharOf(d, p);
                shown = shown || (c != 0 && c != 32);
                mix(c);
            }
        for (int d = 0; d < 16; ++d) {
            const int segments = calls.ledDigit(d) & 0x7F;
            shown = shown || segments != 0;
            mix(segments);
        }
        // Setting the lowest bit keeps a hash that happens to be 0 from passing for a blank
        // display, which is what 0 means to the boot watch. Blanks are mixed in like other
        // characters, so the same text shifted by one place is hashed as a different sequence.
        return shown ? h | 1 : std::uint64_t{0};
    };
    return m;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool Cabinet::readLayoutInto(const std::string& path, tamb::Layout& out) const
{
    return !path.empty() && tamb::readLayout(path, out);
}

// The counts describe the layout member, not the file named by path. After a failed load they
// therefore belong to the layout still in place.
void Cabinet::printLayoutLines(const std::string& path, bool loaded) const
{
    int coinButtons = 0;
    for (const auto& b : layout.buttons)
        coinButtons += b.coin ? 1 : 0;
    std::fprintf(
        stderr,
        "[LAYOUT] %s loaded=%d  bmpLamps=%zu shapeLamps=%zu reels=%zu segs=%zu buttons=%zu coinBtns=%d  "
        "hasBg=%d bgSz=%zu images=%zu labels=%zu W=%d H=%d\n",
        path.c_str(), loaded ? 1 : 0, layout.lampImages.size(), layout.lamps.size(), layout.reels.size(),
        layout.sevenSegs.size(), layout.buttons.size(), coinButtons, layout.hasBackgroundPicture ? 1 : 0,
        layout.backgroundPicture.size(), layout.bitmaps.size(), layout.labels.size(), layout.width,
        layout.height);
    std::fflush(stderr);
    std::fprintf(stderr, "[LAYOUT] hasAlpha=%d alpha=%dx%d @%d,%d reversed=%d\n", layout.hasAlpha ? 1 : 0,
                 layout.alphaWidth, layout.alphaHeight, layout.alphaX, layout.alphaY,
                 layout.alphaReversed ? 1 : 0);
    std::fflush(stderr);
}

void Cabinet::loadGameLayout()
{
    clearComponentRenderers();
    tamb::Layout target;
    std::string path = MachineCalls::layoutPath();
    // The load read the layout already: its document is taken, not read again (a package's
    // manifest gives the front its own fields besides).
    std::string readFrom;
    std::unique_ptr<tamb::Layout> handed = takeLoadedLayout(drawnHost(), readFrom);
    nativeLayoutActive = false;
    cabinetFit.reset();
    // Cleared before loadNativeLayout runs, since that sets the dispenser up again for a package.
    // A plain layout is left with the empty one.
    ticketDispenser = TicketDispenser();
    if (hasZendryLayoutSuffix(path)) {
        // The system's own package: no ".dat" retry, no manifest fallback, no "[LAYOUT]" lines.
        std::unique_ptr<tamb::Layout> document = handed && readFrom == path ? std::move(handed) : nullptr;
        if (!loadNativeLayout(QString::fromStdString(path), target, std::move(document))) {
            hasLayout = false;
            buildComponentRenderers(layout);
            return;
        }
        nativeLayoutActive = true;
        layout = std::move(target);
        layoutPath = path;
        hasLayout = true;
        buildComponentRenderers(layout);
        applyCabinetLook();
        return;
    }
    const std::string dat = datFallbackPath(path);
    bool loaded = false;
    // The document from the load is used only if it was read from this game's layout or from its
    // ".dat" twin. The path then follows readFrom, so that layoutPath names the file really used.
    if (handed && !path.empty() && (readFrom == path || (!dat.empty() && readFrom == dat))) {
        target = std::move(*handed);
        path = readFrom;
        loaded = true;
    } else {
        loaded = readLayoutInto(path, target);
        // The older program wrote ".dat" layouts; a game naming the ".kpw" may have only those.
        // The suffix is compared exactly: ".KPW" and a bare ".kpw" get no second try.
        if (!loaded && !dat.empty() && readLayoutInto(dat, target)) {
            loaded = true;
            path = dat;
        }
    }
    if (loaded) {
        layout = std::move(target);
        layoutPath = path;
        hasLayout = true;
        buildComponentRenderers(layout);
    } else {
        hasLayout = false;
        // The layout kept is shown as before.
        buildComponentRenderers(layout);
        if (!manifestDir.empty())
            readManifest(manifestDir);
    }
    printLayoutLines(path, loaded);
}

// Fails only when the package itself cannot be read, and then leaves out and nativeLayout
// untouched. Without usable components it still succeeds, with a blank layout of the package's
// size, each side limited to 0 to kMaxLayoutSide.
bool Cabinet::loadNativeLayout(const QString& path, tamb::Layout& out, std::unique_ptr<tamb::Layout> document)
{
    NativeLayout native;
    QString error;
    if (!readZendryLayout(path, native, error)) {
        std::fprintf(stderr, "[native] %s\n", error.toLocal8Bit().constData());
        return false;
    }
    bool components = false;
    if (document && !native.components.isEmpty()) {
        out = std::move(*document);
        components = true;
    } else if (!native.components.isEmpty()) {
        // The components file is read only from inside the package's folder.
        components = tamb::readLayout(path.toStdString(), out);
        if (!components)
            std::fprintf(stderr, "[native] %s: components %s did not load\n", path.toLocal8Bit().constData(),
                         native.components.toLocal8Bit().constData());
    }
    if (!components)
        out.makeBlank(std::clamp(native.size.width(), 0, kMaxLayoutSide),
                      std::clamp(native.size.height(), 0, kMaxLayoutSide), 0);
    nativeLayout = native;
    setupTicketDispenser();
    std::fprintf(stderr, "[native] %s: %dx%d, %zu lamps, components %d\n", path.toLocal8Bit().constData(),
                 native.size.width(), native.size.height(), native.lamps.size(), components ? 1 : 0);
    return true;
}

bool Cabinet::loadLayoutFile(const std::string& path)
{
    tamb::Layout target;
    const bool package = hasZendryLayoutSuffix(path);
    // Everything is read into target first, so a failure leaves the current layout, its path and
    // its renderers as they were.
    if (package ? !loadNativeLayout(QString::fromStdString(path), target) : !readLayoutInto(path, target)) {
        std::fprintf(stderr, "[LAYOUT] %s did not load; the layout on show is kept\n", path.c_str());
        return false;
    }
    nativeLayoutActive = package;
    // For a package the dispenser has just been set up by loadNativeLayout and must not be cleared
    // again.
    if (!package)
        ticketDispenser = TicketDispenser();
    layout = std::move(target);
    layoutPath = path;
    hasLayout = true;
    clearComponentRenderers();
    buildComponentRenderers(layout);
    applyCabinetLook();
    fitWindowToLayout();
    update();
    if (onLayoutLoaded)
        onLayoutLoaded();
    return true;
}

// The callbacks for leaving and saving run while the old game is still loaded, because
// loadDrawnGame replaces it. onGameLoading and onGameLoadFinished form a pair: the second runs
// after a failed load too, whereas onLayoutLoaded and onGameLoaded run only after success.
bool Cabinet::loadGame(const std::string& gamePath, bool saveCurrent)
{
    if (onGameLoading)
        onGameLoading(gamePath);
    if (onLeavingGame && isGameLoaded() && !isGameClosed())
        onLeavingGame();
    ++loadGeneration;
    tapHeld.clear();
    if (saveCurrent) {
        if (onBeforeGameSave)
            onBeforeGameSave();
        if (!vorn::isScriptedRun())
            powerDown();
    }
    bool ok = loadDrawnGame(gamePath);
    if (ok) {
        openAudio();
        startLoadedGame(true);
        if (hostWindow)
            fitWindowToLayout();
        if (onLayoutLoaded)
            onLayoutLoaded();
        if (onGameLoaded)
            onGameLoaded();
        // Loading took real time; restarting both clocks keeps the first tick from trying to catch
        // up with it.
        tickClock.restart();
        clock.restart(0);
        setFocus(Qt::OtherFocusReason);
        update();
    }
    if (onGameLoadFinished)
        onGameLoadFinished();
    return ok;
}

void Cabinet::startLoadedGame(bool inProgramWindow)
{
    gameLoaded = true;
    // Deferred until control is back in the event loop, so the report does not interrupt the load.
    // With this as its context, the call is dropped if the Cabinet is destroyed first.
    QTimer::singleShot(0, this, [this] { showMissingFiles(); });
    loadGameLayout();
    const bool restored = restoreStateAtLoad();
    // A game whose set places machines on other screens starts in step with them, not ahead.
    const bool noTurbo =
        kNoTurbo.on() || clock.deterministic || boundMachine() || (inProgramWindow && hasScreenPlacements());
    coinsIn = 0;
    heldSwitches.clear();
    // Turbo is only for a cold start: a restored machine is past its boot, and the cases in
    // noTurbo must keep to normal time.
    clock.setTurbo(!(restored || noTurbo));
    clock.startBoot();
    // Set after startBoot because BootWatch::start clears both flags. A restored machine counts as
    // having shown reels and lamps already.
    clock.boot.reelsMoved = clock.boot.lampsSeen = restored;
}

bool Cabinet::restoreStateAtLoad()
{
    const qint64 at = startupTimer().elapsed();
    QElapsedTimer took;
    took.start();
    bool restored = false;
    // A state named in the environment replaces the usual resume. If it fails to load, the game
    // starts cold; the resume snapshot is not tried instead.
    if (const std::optional<std::string> path = vorn::environmentText("TAMB_STATE_LOAD")) {
        std::string error;
        restored = restoreSnapshot(*path, false, error) == 0;
        std::fprintf(stderr, "[STATE] %s %s: %s\n", restored ? "loaded" : "NOT loaded", path->c_str(),
                     error.c_str());
    } else {
        restored = resumeFromSnapshot();
    }
    if (timingLogEnabled())
        std::fprintf(stderr, "[timing] restore %s in %lld ms (at %lld ms)\n", restored ? "done" : "none",
                     static_cast<long long>(took.elapsed()), static_cast<long long>(at));
    clock.tickCount = 0;
    // Makes the first early save due again for this game. A restored game counts as booted and
    // gets it after one second; a cold one waits for the end of its boot or for two seconds.
    earlySaveDone = false;
    earlySaveClock.restart();
    clock.booted = restored;
    clock.turboSinceLoad = false;
    return restored;
}

void Cabinet::resetMachine()
{
    // A slice running on the machine's own thread finishes first.
    if (TicketMutex* lock = boundLock()) {
        lock->lock();
        lock->unlock();
    }
    reset(kHardReset);
    coinsIn = 0;
    // The reels are configured again from their slots after the reset. Setting the history to -1
    // makes ReelSlot::filter accept the next position as it is, instead of comparing it with one
    // from before the reset.
    for (ReelSlot& r : reelSlots) {
        configureReel(r.number, r.steps, r.option1, r.optionFlag != 0, r.option2);
        r.shown = r.last = r.previous = -1;
    }
    clock.restartBoot();
    clock.setTurbo(!(kNoTurbo.on() || boundMachine()));
}

// ---------------------------------------------------------------------------------------------
// Clock

void Cabinet::timerEvent(QTimerEvent*)
{
    tickOnce();
}

// The clocks restart on pausing and on resuming, so the time spent paused is not made up
// afterwards.
void Cabinet::setPaused(bool on)
{
    paused = on;
    tickClock.restart();
    clock.restart(0);
}

// Order matters here: the machine advances first, then the lamps are fed from its new state and
// the repaint is requested, and saving comes last. Widgets without a running machine leave early
// after feeding and repainting.
void Cabinet::tickOnce()
{
    if (pictureMode || screenIndex > 0) {
        feedLamps();
        update();
        return;
    }
    if (!gameLoaded || paused) {
        feedLamps();
        update();
        return;
    }
    const EmulationClock::Tick t = clock.tick(tickClock.isValid() ? tickClock.nsecsElapsed() : 0);
    if (t.ran || t.turboSlicesRun > 0)
        noteLinkClockTick(tickClock.isValid() ? tickClock.nsecsElapsed() : 0);
    if (t.skipped) {
        feedLamps();
        update();
        return;
    }
    if (t.ended)
        return;
    if (const qint64 limit = quitAfterMs(); limit >= 0 && startupTimer().elapsed() >= limit) {
        // The quit request takes effect only when control returns to the event loop, so more ticks
        // may arrive. The flag keeps the request and its log line to one.
        if (!quitAsked) {
            quitAsked = true;
            if (timingLogEnabled())
                std::fprintf(stderr, "[timing] quit at %lld ms\n",
                             static_cast<long long>(startupTimer().elapsed()));
            QCoreApplication::quit();
        }
        return;
    }
    if (!clock.turbo && quizBotWanted())
        quizBotStep();
    // The ball unit is given the nominal tick length, not the measured time, so a late tick slows
    // the ball instead of making it jump.
    stepBallUnit(kMainTickMs);
    pollTicketStrip();
    if (tickWorkHook)
        tickWorkHook();
    feedLamps();
    repaintAfterTick();
    if (!clock.turbo && !boundMachine())
        serviceAudio();
    if (pictureShotStep())
        return;
    // Autosave: the RAM written once a minute while the machine runs, never in a scripted or
    // deterministic run or for a machine that runs without saving. Play is kept early as well:
    // once the boot has settled and after every change of the meters (coins in, games played),
    // at most once a second, so that a run killed early keeps its credits.
    const bool mayAutosave = !clock.turbo && !clock.deterministic && !vorn::isScriptedRun() && !isNoSave();
    bool early = false;
    // Without a turbo boot to end, two seconds of running count as settled.
    const qint64 sinceSave = earlySaveClock.isValid() ? earlySaveClock.elapsed() : 0;
    const bool settled = earlySaveDone || clock.booted || sinceSave >= 2000;
    if (mayAutosave && gameLoaded && settled && sinceSave >= 1000) {
        const MeterRecord m = meters();
        // Packs the meters into one number that is only compared with the last one: totalIn goes
        // to the upper half, totalOut to the lower, and timesPlayed and coinsIn are mixed in at
        // bits 16 and 48. With the rest at 0, one game played gives 0x10000. The casts to 32 bits
        // stop a negative meter from spreading its sign into the upper half.
        const std::uint64_t now =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.totalIn)) << 32) ^
            static_cast<std::uint32_t>(m.totalOut) ^
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.timesPlayed)) << 16) ^
            static_cast<std::uint64_t>(coinsIn) << 48;
        early = !earlySaveDone || now != savedMeters;
        earlySaveDone = true;
        savedMeters = now;
        // Restarted only when a save is due, which spaces early saves by a second. While the
        // meters stand still they are compared again at every tick, so the next change is noticed
        // without delay.
        if (early)
            earlySaveClock.restart();
    }
    if (mayAutosave && (early || autosaveClock.elapsed() >= autosaveIntervalMs())) {
        autosaveClock.restart();
        const std::uint32_t cycles = totalCycles();
        // A regular save is skipped if the machine has run no cycles since the last one; an early
        // save is written regardless. Either way the interval has restarted, so an early save also
        // puts off the next regular one.
        if (early || cycles != autosaveCycles) {
            autosaveCycles = cycles;
            QElapsedTimer took;
            took.start();
            // Both files are written by the background writer: a disk busy with other work
            // never holds up a frame.
            writeRamFileInBackground();
            autosaveSnapshot();
            if (timingLogEnabled() && autosaveTimingLines < 5) {
                ++autosaveTimingLines;
                std::fprintf(stderr, "[timing] autosave %lld ms\n", static_cast<long long>(took.elapsed()));
            }
        }
    }
    if (ledLabel)
        ledLabel->setText(ledStatusText());
    if (reelsLabel)
        reelsLabel->setText(reelStatusText());
    if (speedLabel && speedLabelClock.elapsed() >= 500) {
        const std::uint32_t cycles = totalCycles();
        // Cycles divided by the seconds that really passed: 1,000,000 cycles in 500 ms give
        // 2,000,000 Hz, shown as 2.00 MHz.
        const double hz = (cycles - speedLabelCycles) / (speedLabelClock.elapsed() / 1000.0);
        speedLabelCycles = cycles;
        speedLabelClock.restart();
        speedLabel->setText(speedStatusText(hz));
    }
}

void Cabinet::repaintAfterTick()
{
    if (!clock.turbo) {
        // Marks the end of turbo, so that a later boot starts again with a repaint of the whole
        // screen.
        turboRepaintClock.invalidate();
        update();
        return;
    }
    // While the machine boots only the boot screen's sliding block moves: after the first whole
    // screen, its strip is repainted ten times a second.
    if (!turboRepaintClock.isValid()) {
        turboRepaintClock.start();
        update();
    } else if (turboRepaintClock.elapsed() >= 100) {
        turboRepaintClock.restart();
        const QRect block = bootBlockRect(size(), 0);
        const int wt = width() / 3;
        // The strip is the middle third of the width, with 2 pixels more on all sides: a width of
        // 900 gives x 298 and width 304.
        update(QRect((width() - wt) / 2, block.y(), wt, block.height()).adjusted(-2, -2, 2, 2));
    }
}

QString Cabinet::ledStatusText()
{
    QString digits;
    for (int d = 0; d < 8; ++d)
        digits += ledDigitChar(ledDigit(d));
    return QStringLiteral("  LED [%1]   coins in: %2   samples: %3  ")
        .arg(digits)
        .arg(coinsIn)
        .arg(samplePlayerTriggers());
}

// Names the symbol at the middle row of the drum, or -1 if the slot lacks the sizes to divide by
// or a drum table. With an offset of 990, a drum entry of 90, a band of 960 and symbols of 60, row
// 1080 wraps to 120, which is symbol 2. The table must reach at least to index drumRows / 2.
int Cabinet::middleSymbol(const ReelSlot& s, int position)
{
    if (s.drumRows < 1 || s.bandHeight < 1 || s.symbols < 1 || s.symbolHeight < 1 || s.drum.empty())
        return -1;
    const int row =
        reelBandOffset(s, position) + static_cast<int>(s.drum[static_cast<std::size_t>(s.drumRows / 2)]);
    return wrapBandRow(row, s.bandHeight) / s.symbolHeight % s.symbols;
}

// Lists the reels by number whatever the order of their slots, and passes over numbers without a
// slot. The position is read straight from the machine and not through ReelSlot::filter, so the
// status text does not disturb the flicker history.
QString Cabinet::reelStatusText()
{
    QString text = QStringLiteral("  reels ");
    int highest = -1;
    for (const ReelSlot& s : reelSlots)
        highest = std::max(highest, s.number);
    for (int n = 0; n <= highest; ++n)
        for (const ReelSlot& s : reelSlots)
            if (s.number == n) {
                const int p = reelPosition(n);
                text += QStringLiteral("R%1:p%2/s%3  ").arg(n).arg(p).arg(middleSymbol(s, p));
            }
    return text;
}

QString Cabinet::speedStatusText(double measuredHz) const
{
    return QStringLiteral("  %1x %2 (measured %3 MHz)  ")
        .arg(clock.speed, 0, 'f', 2)
        .arg(clock.turbo ? QStringLiteral("BOOT") : QStringLiteral("    "))
        .arg(measuredHz / 1000000.0, 0, 'f', 2);
}

// ---------------------------------------------------------------------------------------------
// View

ViewInputs Cabinet::viewInputs() const
{
    // A copy of the view state for the geometry code. Both scales are limited to 1 / kMaxScale to
    // kMaxScale, so that a zero or negative zoom cannot reach it.
    ViewInputs v;
    v.widgetWidth = width(), v.widgetHeight = height();
    v.layoutWidth = layoutWidth, v.layoutHeight = layoutHeight;
    v.pictureMode = pictureMode, v.pictureScale = std::clamp(pictureScale, 1.0 / kMaxScale, kMaxScale);
    v.screenIndex = screenIndex, v.editMode = editMode;
    v.designZoom = designZoomActive();
    v.zoomLevel = zoomLevel;
    v.zoomBar = zoomBarThickness();
    if (v.designZoom && zoomBarH && zoomBarV)
        v.barX = static_cast<int>(zoomBarH->position), v.barY = static_cast<int>(zoomBarV->position);
    v.viewMode = viewMode, v.viewRect = viewRect;
    v.cropEnabled = cropEnabled, v.cropRect = cropRect;
    v.portraitFit = portraitFit, v.panFraction = panFraction;
    v.userZoomEnabled = userZoomEnabled;
    v.userZoom = std::clamp(userZoom, 1.0 / kMaxScale, kMaxScale);
    v.userShiftX = userShiftX, v.userShiftY = userShiftY;
    return v;
}

// Leaves the window alone if the hook has dealt with it or if it is maximized or full screen,
// where a resize would work against the state the user chose.
void Cabinet::fitWindowToLayout()
{
    if ((fitHook && fitHook()) || !hostWindow || hostWindow->isMaximized() || hostWindow->isFullScreen())
        return;
    QScreen* screen = hostWindow->screen() ? hostWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // Before the window is shown its measured sizes mean nothing yet, so a fixed allowance stands
    // in for the bars and the frame counts as 0. Once it is visible, chrome is the height that the
    // window needs besides this widget.
    int chrome = cabinetview::kUnshownChrome, frameW = 0, frameH = 0;
    if (hostWindow->isVisible()) {
        chrome = hostWindow->height() - height();
        frameW = hostWindow->frameGeometry().width() - hostWindow->width();
        frameH = hostWindow->frameGeometry().height() - hostWindow->height();
    }
    QSize size =
        cabinetview::fitWindowSize(naturalSize(), avail.size(), chrome, frameW, frameH, sidePanelWidth);
    // The window is at least as wide as its menu bar and toolbars want, so that no menu hides
    // behind the bar's chevron and no button label is cut; the front is centred in the rest.
    int wanted = 0;
    for (QWidget* bar : hostWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if ((qobject_cast<QMenuBar*>(bar) || qobject_cast<QToolBar*>(bar)) && !bar->isHidden())
            wanted = std::max({wanted, bar->sizeHint().width(), bar->property("vornNaturalWidth").toInt()});
    // The screen has the last word: with 1280 available, a frame of 16 and bars that want 1400,
    // the width becomes 1264.
    size.setWidth(std::min(std::max(size.width(), wanted), avail.width() - frameW));
    hostWindow->resize(size);
}

// ---------------------------------------------------------------------------------------------
// Input

int Cabinet::virtualKey(int qtKey)
{
    return vkeys::fromQtKey(qtKey, false);
}

// Counts the holds on a switch, so that two sources, such as a key and the mouse, can hold it
// together. Only the first presses it, and only the last release lets it go.
void Cabinet::holdSwitch(int sw)
{
    if (sw < 0 || sw >= MachineHost::kSwitches)
        return;
    if (heldSwitches[sw]++ == 0)
        pressSwitch(sw);
    update();
}

// A release without a matching hold is ignored, for instance when a new game has cleared the
// counts while a key was still down. The entry is erased at zero, so the next hold presses the
// switch afresh.
void Cabinet::releaseHeldSwitch(int sw)
{
    auto it = heldSwitches.find(sw);
    if (it == heldSwitches.end())
        return;
    if (--it->second <= 0) {
        heldSwitches.erase(it);
        releaseSwitch(sw);
    }
    update();
}
