#pragma once
// The machine-front widget: holds the layout of the game on show and the slots and renderers
// built from it, clocks its machine from its own widget timer and paints the whole front every
// tick from what it reads through MachineCalls. A main Cabinet loads and runs a game; a picture
// Cabinet only draws a layout; an extra-screen Cabinet shows one further screen. Owned by its
// window (Qt parent); owns its slots, renderers and layout by value.
#include "base/atomicfield.h"
#include "base/errorlog.h"
#include "layout/layout.h"
#include "layout/nativelayout.h"
#include "machine/host/machinecalls.h"
#include "ui/cabinet/ballunit.h"
#include "ui/cabinet/cabinetglass.h"
#include "ui/cabinet/cabinetlook.h"
#include "ui/cabinet/cabinetslots.h"
#include "ui/cabinet/displayfeeds.h"
#include "ui/cabinet/emulationclock.h"
#include "ui/cabinet/linkclock.h"
#include "ui/cabinet/techpanel.h"
#include "ui/cabinet/ticketdispenser.h"
#include "ui/cabinet/videofeeds.h"
#include "ui/cabinet/viewgeometry.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QLabel;
class QMouseEvent;
class QPainter;
class QResizeEvent;
class QSettings;
class QTimer;
class QTouchEvent;
class QWheelEvent;
namespace touchui {
class OverlayButton;
}
namespace dfm {
class Gr32RangeBar;
}
class MachineHost;
namespace cabinetmanifest {
struct Item;
}

class Cabinet : public QWidget, public MachineCalls {
public:
    enum Kind { Main, Picture, ExtraScreen };

    // Layout sizes past these are refused (the component or layout skipped with a line): a
    // hostile file cannot make the cabinet allocate pictures of gigabytes.
    static constexpr int kMaxLayoutSide = 16384;
    static constexpr double kMaxScale = 64.0;
    static constexpr int kMainTickMs = 16;
    static constexpr int kSecondaryTickMs = 33;
    // The machine's reset mode for a hard reset with the RAM kept.
    static constexpr int kHardReset = 1;

    // The main Cabinet: loads gamePath (may be null or empty) and runs it, on the default machine
    // or, with a handle and its lock, on a machine of an in-process set.
    Cabinet(const char* gamePath, const char* manifestDir, bool openWithoutGame,
            MachineContext* machine = nullptr, TicketMutex* lock = nullptr);
    // The picture Cabinet (the argument is ignored).
    explicit Cabinet(void* picture);
    // The extra-screen Cabinet for screen number screen.
    Cabinet(void* extra, int screen);
    ~Cabinet() override;

    Kind kind() const { return kind_; }

    // ---- loading
    bool loadGame(const std::string& gamePath, bool saveCurrent);
    void loadGameLayout();
    // What follows every load that succeeded, at construction and later alike: the layout, the
    // state restored, the boot started. A Cabinet outside the program window starts ahead of
    // the screens a set places.
    void startLoadedGame(bool inProgramWindow);
    bool loadLayoutFile(const std::string& path);
    // A ".tzk" package: its manifest into nativeLayout, its components (inside its folder) into
    // out, or a blank layout of its size when they do not load. A document the load read from the
    // package already is taken for the components instead of reading them again.
    bool loadNativeLayout(const QString& path, tamb::Layout& out,
                          std::unique_ptr<tamb::Layout> document = nullptr);
    void resetMachine();
    // TAMB_STATE_LOAD's snapshot, or the machine's own resume; true when the state was restored
    // (the boot then counts as settled).
    bool restoreStateAtLoad();
    // The folder's "manifest.txt" appended to the slot lists; no file changes nothing.
    void readManifest(const std::string& folder);
    void addManifestItem(const cabinetmanifest::Item& item, const std::string& folder,
                         const QString& caption);

    // ---- renderers and lamp feed
    void clearComponentRenderers();
    void buildComponentRenderers(const tamb::Layout& from);
    void buildStaticRenderers(const tamb::Layout& from);
    void buildDrawOrder(const tamb::Layout& from);
    void buildLampMap();
    // The lamp feed of one frame, run by the tick before the frame is asked for.
    void feedLamps();
    // The lamps of the drawings that read them themselves (fancy reels, reel windows, shape and
    // picture lamps, buttons), fed with the lamp feed and when the renderers are built: painting
    // reads none of them.
    void feedDrawnLamps();
    void feedFancyReelLamps(FancyReelEntry& e);
    void updateLampOutputs();
    void updateDigitOutputs();
    void applyLampMapEntry(LampMapEntry& e, int lit, int level);
    bool isSecondaryView() const { return pictureMode || screenIndex > 0; }

    // ---- clock
    void tickOnce();
    // While paused the clock only repaints. Both ways the clock starts again from now, with no
    // carried cycles: the time spent paused is never caught up.
    void setPaused(bool on);
    bool paused = false;
    // The status texts: eight LED digits with the coins and sample plays, the reels with the
    // symbol under each drum's middle row, and the speed measured over the last half second.
    QString ledStatusText();
    QString reelStatusText();
    QString speedStatusText(double measuredHz) const;
    // The symbol under the middle drum row of a classic reel at a position; -1 without a drum.
    static int middleSymbol(const ReelSlot& slot, int position);
    void setTurbo(bool on) { clock.setTurbo(on); }
    // What the boot watch reads of a machine: its reels, lamps and displays, each through the
    // machine's calls (so also from the thread that runs the machine).
    static BootWatch::Machine bootWatchMachine(MachineCalls& calls);
    // The 1 ms clock of linked play (cabinet_linkclock.cpp): while it runs, the 16 ms tick only
    // repaints and the linked machines run in lock step through linkLockStepHook.
    void setLinkClock(bool on);
    bool linkClockActive() const;
    void linkClockTick();
    std::function<void(int cycles)> linkLockStepHook;
    // Monotonic nanoseconds for the link clock; tests set it, the elapsed timer otherwise.
    std::function<std::int64_t()> linkClockNowHook;
    QTimer* linkClockTimer = nullptr;
    QElapsedTimer linkClockElapsed;
    LinkClock linkClock;
    bool runElsewhereBeforeLink = false;

    // ---- scripted runs (cabinet_scripted.cpp) and the quiz bot (quizbot.cpp)
    // The save and pictures of TAMB_EMU_SAVE and TAMB_EMU_SHOT at this deterministic tick; true
    // when the run ended here.
    bool deterministicStep();
    // The wall-clock picture (or lit-glass series) of TAMB_SHOT; true when the run ended here.
    bool pictureShotStep();
    // A left click at a layout point, released holdMs later, as a scripted player makes it.
    void clickAtLayoutPoint(QPointF layoutPoint, int holdMs);
    // The scripted texts are read once per process; tests start them afresh with their own
    // millisecond clock and a hook that takes the run's exit code instead of the application.
    static void resetScriptedRun(std::function<qint64()> clockMs = {},
                                 std::function<void(int)> exitHook = {});
    // The picture views of scripted shots may paint without the layout's background.
    bool shotNoBackground = false;
    // The designer's "Background Visible" switched off: painted without the background picture
    // while designing; never stored in the layout.
    bool backgroundHidden = false;
    // Set by the station windows, in-process sets and the touch shell that host this Cabinet's
    // game view: a hosted Cabinet never takes the TAMB_SHOT picture.
    bool hostedView = false;
    static bool quizBotWanted();
    void quizBotStep();

    // ---- view
    ViewInputs viewInputs() const;
    ViewMapping viewMapping() const { return cabinetview::viewMapping(viewInputs()); }
    // Through the fitted cabinet while its look is shown (a point on no glass hits nothing).
    QPointF windowToLayout(QPointF p) const;
    QRectF layoutViewRect() const { return cabinetview::layoutViewRect(viewInputs()); }
    QSize naturalSize() const;
    void fitWindowToLayout();
    void setZoom(int step);
    // Design zoom (cabinet_zoom.cpp): a zoom level over a record layout in design mode, scrolled
    // by two bars made on the first zoom.
    bool designZoomActive() const;
    int zoomBarThickness() const;
    int viewportWidth() const { return width() - zoomBarThickness(); }
    int viewportHeight() const { return height() - zoomBarThickness(); }
    void layoutZoomBars();
    dfm::Gr32RangeBar* zoomBarH = nullptr;
    dfm::Gr32RangeBar* zoomBarV = nullptr;
    QWidget* zoomCorner = nullptr;

    // ---- painting
    // The frame on the widget: drawn directly, or off screen when the magnifier enlarges part of it.
    void paintFrame();
    void paintContent(QPainter& p);
    void drawLayout(QPainter& p);
    void drawReel(QPainter& p, ReelSlot& slot, int position);
    void drawLamp(QPainter& p, const LampSlot& slot, bool lit);
    void drawFrame(QPainter& p, const FrameSlot& slot);
    void drawButton(QPainter& p, const ButtonSlot& slot);
    void drawOrdered(QPainter& p, bool overVideo);
    void drawTextDisplay(QPainter& p, const QRect& r);
    void drawBackground(QPainter& p, const QImage& picture);
    // Integer type tag `tag` of the layout's Background component of the screen on show, or
    // fallback without one.
    std::uint32_t backgroundColour(int tag, std::uint32_t fallback) const;
    void drawSegment(QPainter& p, const QRect& r, int word);
    void drawSegmentSlot(QPainter& p, SegmentSlot& slot);
    void drawSegmentBlock(QPainter& p, SegmentBlockEntry& e);
    // Makes the block's realistic digits at this scale, each with the digit's present state.
    void buildRealDigits(SegmentBlockEntry& e, float scale);
    // The fancy, disc and band reels of the layout (cabinet_reels.cpp): renderers built with the
    // machine's lamp routing, fed from the machine and drawn.
    void buildReelRenderers(const tamb::Layout& from);
    void drawFancyReel(QPainter& p, FancyReelEntry& e);
    void drawFancyReelGlass(QPainter& p, FancyReelEntry& e);
    void drawBandReel(QPainter& p, BandReelEntry& e);
    void drawDiscReel(QPainter& p, DiscReelEntry& e);
    // The static components drawn from their renderers (cabinet_static.cpp), by draw kind.
    void drawStaticEntry(QPainter& p, const DrawOrderEntry& d);
    void drawButtonRenderer(QPainter& p, ButtonSlot& b);
    bool isSwitchHeld(int sw) const { return sw >= 0 && heldSwitches.count(sw) != 0; }
    // The plain sixteen-segment (or glyph-strip) display of `count` characters (0 or less: 16) of
    // machine display `display`; a display below 0 is the main one with the main display's
    // order, count, strip and colour, and a null strip or colour takes the main display's.
    void drawAlpha(QPainter& p, const QRect& r, int display, bool inOrder, int count, const QImage* glyphs,
                   const QColor* colour);
    // The graphic LCD of the layout, one dot a pixel, lit or dark; only a live Cabinet draws it.
    void drawGraphicLcd(QPainter& p);
    // The picture last made from the machine's LCD, the frame it shows (-1: none) and the dot
    // colours it was made with.
    struct GraphicLcdPicture {
        QImage picture;
        int frame = -1;
        std::uint32_t lit = 0, dark = 0;
    } graphicLcdPicture;
    // The PLUTO5 dot VFD, 192 by 16 dots, read column by column from the machine.
    void drawPluto5Vfd(QPainter& p, const QRect& r);
    // The ACE machines' 60 by 21 dot VFD in the rectangle of the layout's ACE dot matrix.
    void drawDotVfd(QPainter& p, const QRect& r);
    QRect dotVfdRect;
    bool dotVfdRectSet = false;
    // The alphanumeric displays through their renderers; false when nothing was drawn so that the
    // plain display is drawn instead.
    bool drawAlphaRenderers(QPainter& p);
    std::vector<ItemRect> itemRects() const;
    // Design mode's grid and editing marks (cabinet_designmarks.cpp).
    void drawDesignGrid(QPainter& p);
    void drawDesignMarks(QPainter& p);
    bool onLayout(int x, int y, int w, int h) const;

    // ---- binding and kind
    bool pictureMode = false;
    double pictureScale = 1.0;
    int screenIndex = 0;
    bool gameLoaded = true;
    std::string manifestDir;
    QWidget* hostWindow = nullptr;
    int sidePanelWidth = 0;
    // The glass artwork's blackout picture over the layout in design mode, at blackoutOpacity.
    QImage artworkOverlay;
    double blackoutOpacity = 0.0;
    int loadGeneration = 0;
    std::vector<QPointer<Cabinet>> screenCabinets;

    // ---- layout
    tamb::Layout layout;
    std::string layoutPath;
    bool hasLayout = false;
    bool nativeLayoutActive = false;
    NativeLayout nativeLayout;
    int layoutWidth = 0, layoutHeight = 0;
    QImage layoutBackground;
    QColor layoutBackgroundColour{0, 0, 0};
    QPoint backgroundOffset;
    QColor backgroundFillColour;
    TextDisplay textDisplay;
    QRect alphaRect;
    // The layout's alphanumeric displays with their renderers; the last is the main one.
    std::vector<AlphaSlot> alphaSlots;
    // The same displays as the plain drawing takes them, index for index.
    std::vector<AlphaDisplayEntry> alphaDisplays;
    int mainAlphaIndex = -1;
    bool showLampNumbers = false;

    // ---- slots and renderers
    std::vector<LampSlot> lampSlots;
    std::vector<PictureLampSlot> pictureLampSlots;
    std::vector<LampRenderer> lampRenderers;
    std::vector<LedRenderer> ledRenderers;
    std::vector<RgbLedRenderer> rgbLedRenderers;
    std::vector<PrismSlot> prismSlots;
    std::vector<SegmentSlot> segmentSlots;
    std::vector<SegmentBlockEntry> segmentBlocks;
    std::vector<ButtonSlot> buttonSlots;
    std::vector<LabelSlot> labelSlots;
    std::vector<BitmapSlot> bitmapSlots;
    std::vector<FrameSlot> frameSlots;
    std::vector<ReelSlot> reelSlots;
    std::vector<FancyReelEntry> fancyReels;
    std::vector<BandReelEntry> bandReels;
    std::vector<DiscReelEntry> discReels;
    std::vector<PlacedRenderer<BorderDraw>> borderRenderers;
    std::vector<PlacedRenderer<CheckboxDraw>> checkboxRenderers;
    std::vector<DrawOrderEntry> drawOrder;
    std::map<int, int> keyButtonMap, keySwitchMap;
    // The DotMatrix, plasma and Ace matrix displays fed from the machine's frame queues
    // (cabinet_feeds.cpp).
    DisplayFeeds displayFeeds;
    // Every extra-screen Cabinet of this one that still lives, in list order.
    std::vector<Cabinet*> mirrorCabinets() const;
    // Drains the display queues (a live Cabinet only) and draws the fed displays.
    void drawDisplayFeeds(QPainter& p);
    // What the feeds read of this Cabinet's machine; the hook may add or replace sources (the
    // boards that do not hand over frames yet, and the tests' fake machines).
    DisplayFrameSource displayFrameSource();
    std::function<void(DisplayFrameSource&)> displaySourceHook;
    // The video screens (cabinet_feeds.cpp): the BFM fetch, then every screen's picture.
    VideoFeeds videoFeeds;
    VideoFrameSource videoFrameSource();
    void pullAceVideo();
    void pullBfmVideo();
    void drawVideoFeeds(QPainter& p);
    // One video screen at its place in the ordered draw list.
    void drawVideoEntry(QPainter& p, const DrawOrderEntry& d);
    // The lit glass of the system's own layouts (cabinet_glass.cpp).
    CabinetGlass glass;
    void buildNativeGlass();
    void addNativeLampLights() { glass.addNativeLampLights(nativeLayout); }
    void renderGlass();
    // A glass lamp's target level 0 to 1 from the lamp feed.
    float glassLampLevel(int lamp);
    // Lights the glass and draws it behind the components (front false), or draws it over them.
    void drawGlass(QPainter& p, bool front);
    // Design mode: a mark on every glass lamp light, the light picked (draggedLight) with its reach.
    void drawGlassLights(QPainter& p);
    // The boot screen over the whole widget while the machine boots in turbo (cabinet_glass.cpp).
    QElapsedTimer bootAnimClock, turboRepaintClock;
    // The repaint a tick asks for: the whole front, or during turbo the boot strip now and then.
    void repaintAfterTick();
    void drawBootScreen(QPainter& p);
    // The Gamball ball unit (cabinet_devices.cpp): set up per layout and game, stepped every tick.
    BallUnit ballUnit;
    std::string ballGame;
    void setupBallUnit();
    void stepBallUnit(std::int64_t elapsedMs);
    void drawBallUnit(QPainter& p);
    // Stores the unit's rectangle: into a system layout, else under the game's name in the ball
    // unit's own store.
    void saveBallUnitGeometry();
    // The ticket strip of a system layout (cabinet_tickets.cpp): set up with every layout, fed
    // from the machine's ticket printer every tick, torn off by a press on it.
    TicketDispenser ticketDispenser;
    QElapsedTimer ticketClock;
    // The device the designer last added (1 ball unit, 2 ticket dispenser, 3 graphic LCD), 0 none.
    int selectedTechDevice = 0;
    // Asks the machine's ticket printer for the tickets out, the travel of the next one (a share of
    // a ticket) and the game's ticket number; false without a printer. Unset, the Cabinet asks
    // its machine host itself.
    std::function<bool(std::uint32_t&, double&, std::int32_t&)> ticketPrinterPollHook;
    QRect ticketSlotRect() const;
    // The dispenser from the ticket section of nativeLayout, its picture inside the package.
    void setupTicketDispenser();
    void reloadTechDevices();
    bool pollTicketStrip();
    bool tearTicketAt(QPointF layoutPoint);
    void drawTicketStrip(QPainter& p);
    QRect selectedDeviceRect() const;
    void drawNativeMarks(QPainter& p);
    // The cabinet look (cabinet_look.cpp): the profile a system layout names, read once per name
    // until resetCabinetLook, fitted around the layout after every load.
    std::map<QString, CabinetProfile> profileCache;
    bool cabinetLookOn = true;
    void applyCabinetLook();
    void resetCabinetLook();
    // Writes the profile name into the layout's manifest; false with the reader's or the writer's
    // error, the name in memory then as it was.
    bool setCabinetProfile(const QString& profile, QString* error);
    bool cabinetLookActive() const;
    // Paints the fitted cabinet and sets the colour into the layout's manifest (invalid = as
    // photographed); false with the reader's or writer's error, the colour then drawn but not kept.
    bool setCabinetColour(const QColor& colour, QString* error);
    // The layout drawn into cabinetPicture at the fit's picture scale, then through the cabinet.
    void paintWithCabinetLook(QPainter& p);
    QImage cabinetPicture;
    // TAMB_CABINET_TIMING sums of layout and cabinet milliseconds over frames.
    double cabinetLayoutMs = 0.0, cabinetDrawMs = 0.0;
    int cabinetTimedFrames = 0;
    // The magnifier over a finished off-screen frame, while it is shown.
    void drawMagnifier(QImage& frame);

    // ---- lamp feed
    std::vector<LampMapEntry> lampMap;
    std::map<int, std::vector<int>> lampSources;
    std::map<int, int> lampOverrides;
    LampChangeList lampChanges;
    // TAMB_LAMPTEST, applied to lampOverrides once per Cabinet on its first feed.
    bool lampTestRead = false;
    void applyLampTest(const std::string& text);
    // Renderer setter calls made by the feed since construction: a steady frame adds none.
    std::int64_t lampFeedCalls = 0;

    // ---- clock
    EmulationClock clock;
    QElapsedTimer tickClock;
    QElapsedTimer autosaveClock, speedLabelClock, earlySaveClock;
    // The timed quit of a scripted run has been asked for.
    bool quitAsked = false;
    // Autosave times written to the timing log so far (the first few only).
    int autosaveTimingLines = 0;
    // The lamp swap's clock and the half it showed last.
    QElapsedTimer lampSwapClock;
    int lampSwapPhase = -1;
    std::uint32_t autosaveCycles = 0, speedLabelCycles = 0;
    // The early saves: once the boot has settled, then after each change of the meters.
    bool earlySaveDone = false;
    std::uint64_t savedMeters = 0;
    std::int32_t coinsIn = 0;
    // Status-bar labels the main window hands the main Cabinet; null elsewhere.
    QLabel* speedLabel = nullptr;
    QLabel* ledLabel = nullptr;
    QLabel* reelsLabel = nullptr;

    // ---- view and input
    int zoomLevel = 0;
    int viewMode = 0;
    QRect viewRect;
    bool cropEnabled = false;
    QRect cropRect;
    bool portraitFit = false;
    double panFraction = 0.0;
    bool userZoomEnabled = false;
    double userZoom = 1.0, userShiftX = 0.0, userShiftY = 0.0;
    bool editMode = false;
    std::map<int, int> heldSwitches; // switch -> presses holding it
    CabinetFit cabinetFit;
    bool fullScreenBlack = true;
    // The picture round the layout that the main window picks (a screen mode's surround), tiled
    // unscaled or cut to the widget's shape and stretched; null for the plain fill.
    QImage widgetBackground;
    bool widgetBackgroundTiled = false;
    void paintWidgetBackground(QPainter& p);
    // Painting: the background key colour (0 none) the main window sets for a see-through
    // window, and the keyed copy of the background picture made with it.
    std::uint32_t backgroundKeyColour = 0;
    QImage keyedBackground;
    std::uint32_t keyedBackgroundColour = 0;
    qint64 keyedBackgroundSource = 0;

    // ---- hooks (each optional; the Cabinet never owns what it calls)
    std::function<void()> onLayoutLoaded, onGameLoaded, onLeavingGame, onGameLoadFinished, onBeforeGameSave;
    std::function<void(const std::string&)> onGameLoading;
    // The notice of the game's files that were not found or cannot be used as they are (the
    // load's warnings: files outside the game's folder, blank ROMs, a damaged snapshot, ...),
    // posted after every load: log lines always, a box (not modal) unless a picture batch runs
    // (cabinet_missing.cpp).
    void showMissingFiles();
    void reportMissingFiles(const std::vector<std::string>& files,
                            const std::vector<std::string>& problems = {});
    bool pictureBatch = false;
    // Tests take the box's text here instead.
    std::function<void(const QString&)> missingFilesBoxHook;
    std::function<bool()> fitHook;
    std::function<void()> zoomChangedHook;
    // Later issues' work at its place in the tick (feeds, devices, shots ...) and the frame.
    std::function<void()> tickWorkHook;
    std::function<void(QPainter&)> frameWorkHook;

    // ---- buttons, keys, pointer, touch, overlay and gestures (cabinet_input.cpp)
    // One held press of a layout button; a fresh record holds nothing.
    struct BtnHold {
        int buttonIndex = -1;
        int switchNumber = -1;
        std::int64_t pressTimeMs = 0; // monotonic milliseconds (inputClockMs)
        bool keypad = false;
    };
    // Pointer keys: the mouse, and a touch point's id plus kTouchKeyBase.
    static constexpr int kMouseKey = -1;
    static constexpr int kTouchKeyBase = 0x100000;
    static constexpr int kNoPointer = std::numeric_limits<int>::min();

    bool isLocked(const ButtonSlot& b);
    int buttonAt(QPointF layoutPoint) const;
    void btnDown(std::size_t index, BtnHold& hold);
    void btnUp(const BtnHold& hold);
    // Inserts coin index n (0-4) through the machine's coin-code hook or its coin switch.
    void insertCoin(int n);
    // The switch of coin index n from the machine's coin switch table; -1 when it has none.
    int coinSwitchFor(int n);
    bool clickSwitch(int sw);
    bool clickCoinButton(int n);
    bool hotKeyDown(QKeyEvent* event);
    void hotKeyUp(QKeyEvent* event);
    void pressVk(int vk, bool down);
    bool shiftKeyShortcut(QKeyEvent* event, bool pressed);
    int eventVirtualKey(const QKeyEvent* event) const;
    // The button's caption, or the layout's caption of it when its own is empty.
    QString buttonCaption(const ButtonSlot& b) const;
    int coinButtonIndex();
    int noteButtonIndex();
    bool hasNoteInput();
    bool noteAccepted();
    // Milliseconds of a monotonic clock: press times must not jump with the wall clock.
    std::int64_t inputClockMs() const;

    void dragReelTo(QPointF layoutPoint);
    void showMagnifier(QPointF widgetPoint, int size, int scale);
    void hideMagnifier();
    bool touchScreenPointer(QPointF layoutPoint, bool down);
    // Where a press reaches the machine's touch screen, in layout pixels: the layout's video
    // screen, else the whole layout while the machine's picture covers it; empty for none.
    QRect touchScreenArea();
    bool devicePress(QMouseEvent* event, QPointF layoutPoint);
    bool deviceMove(QMouseEvent* event, QPointF layoutPoint);
    bool deviceHandleAt(int device, QPoint layoutPoint) const;
    // The technician device rectangles (1 ball unit, 2 ticket dispenser, 3 graphic LCD).
    QRect techDeviceRect(int device) const;
    void setTechDeviceRect(int device, const QRect& r);

    // The exit button's hold as a share of the half second that ends it (at most 1.0); -1.0
    // without a press on it, or once the press has moved. The touch shell paints it.
    double exitHoldProgress() const;
    static double exitHoldShare(bool pressedOnExit, bool moved, std::int64_t heldMs);
    std::int64_t overlayPressMs = 0;
    // Presses the coin button (every button on the '0' key when that is its key) unless an
    // earlier tap still holds buttons; 120 ms later they are released, unless another game was
    // loaded meanwhile. False when nothing was pressed.
    bool tapCoin();
    std::vector<BtnHold> tapHeld;
    static constexpr int kCoinTapMs = 120;
    bool overlayPress(int pointer, QPointF widgetPoint);
    bool overlayMove(int pointer, QPointF widgetPoint);
    bool overlayRelease(int pointer, bool cancelled);
    void overlayCoinTap();
    bool overlayNoteTap();
    // Opens the door switches refill mode holds closed, then clearRefillState.
    void refillModeOff();
    // Stops the exit button's tap count, leaves refill mode and puts the caption back to "Exit".
    void clearRefillState();

    bool panGesture(QTouchEvent* event);
    bool pinchGesture(QTouchEvent* event);
    void endPinch();
    void setupTouchTrackball();
    void trackballDrag(int pointer, QPointF widgetPoint);
    // Releases every press held by a touch, and cancels a touch's overlay press.
    void releaseTouchHolds();

    // ---- design mode (cabinet_design.cpp): the canvas of the layout designer
    // One indexed component of the current screen, in record order.
    struct IndexEntry {
        int x = 0, y = 0, width = 1, height = 1;
        int record = -1;
        int type = 0;
        bool pickable = true, resizable = true, keepSquare = false, visible = true;
        int sizeLock = 0;
    };
    // A group member that follows a dragged Border or Block, with its top-left at the press.
    struct MemberStart {
        int record;
        int x;
        int y;
    };
    void setEditMode(bool on);
    void setSelection(std::vector<int> records);
    QRect selectionRect() const;
    QRect componentRect(int record) const;
    void rebuildComponentIndex();
    void refreshRenderers();
    // Rebuilds the layout from its records, then renderers and index (the full refresh); then
    // highlights record highlightIndex when it is 0 or more, and tells the selection hook when
    // notify is set.
    void refreshAfterRecordEdit(bool notify, int highlightIndex = -1);
    int componentAt(QPointF layoutPoint, bool any) const;
    int handleAt(QPointF layoutPoint) const; // edge bits 1 left, 2 right, 4 top, 8 bottom
    QCursor hoverCursor(int record) const;
    static Qt::CursorShape handleCursor(int handle);
    bool isSelected(int record) const;
    bool isBorderMember(int record) const;
    bool isBlockMember(int record) const;
    std::vector<int> editTargets() const;
    bool highlightItem(int kind, int number);
    bool setComponentRect(int record, int x, int y, int width, int height);
    QPoint clampToLayout(QPoint topLeft, QSize size) const;
    QPoint snapToGridPoint(QPoint p) const;
    QRect bandRect() const;
    bool nudge(int dx, int dy);
    // Member ids of a Border (type 27) or Block (type 29) record; empty for others.
    std::vector<std::uint32_t> groupMemberIds(int record) const;
    int recordWithId(std::uint32_t id) const;

    // Ids, groups, delete with undo and the component clipboard (the Cabinet's own, not the
    // system clipboard).
    void refreshComponentIds();
    // Gives every record still without an id the next one of the run's single counter (first 1),
    // which every Cabinet and the tool hosts share, so that no id is ever given twice.
    static void assignComponentIds(std::vector<tamb::LayoutRecord>& records);
    void addGroupMembers(int ownerRecord, const std::vector<int>& members);
    void gatherBorderMembers(int borderRecord, const std::vector<int>* candidates);
    void gatherAllBorders(const std::vector<int>* candidates);
    // Copies of a record and its members, depth first, each record once: a Block gives its
    // members only, a Border (with withBorderMembers) its members then itself.
    void appendRecordWithMembers(int record, bool withBorderMembers,
                                 std::vector<tamb::LayoutRecord>& out) const;
    bool deleteSelected(bool undoable);
    void pushDeleteUndo(std::vector<tamb::LayoutRecord>&& group);
    bool undoDelete();
    void clearDeleteUndo() { deleteUndo.clear(); }
    bool copySelected();
    void pasteAt(QPoint layoutPoint);
    // Ctrl+letter shortcuts of design mode (key is the Qt key of the letter); true when listed.
    bool designShortcut(int key);
    void setLassoMode(bool on);
    std::function<void(bool)> lassoModeHook;
    // The hover hint: a component's number shown 750 ms after the pointer settles on it, for
    // 2000 ms. Timer and window are made on first use and owned by the Cabinet.
    void showHoverHint(int record, QPointF widgetPoint);
    void hintStep();
    // A small frameless tool-tip window showing one picture of a text: the hover hint here and
    // the main window's key hints. Top-level, so owned by whoever made it.
    class HintWindow : public QWidget {
    public:
        HintWindow();
        void setText(const QString& text);
        QString text() const { return text_; }
        const QImage& picture() const { return picture_; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QString text_;
        QImage picture_;
    };
    QTimer* hintTimer = nullptr;
    std::unique_ptr<HintWindow> hintWindow;
    int hintIndex = -1;
    bool hintShown = false;
    QPoint hintPos;
    // Drops of a component group or of a component from the placement panel, in design mode.
    bool acceptsDrop(const QMimeData* data) const;
    std::function<void(const QString&, QPoint)> groupDropHook, placeDropHook;
    // Adding components: a record layout takes the new record; without a layout a blank
    // 800x600 one is made first. A classic layout (one without records) is refused with a
    // message rather than replaced, which would lose it. Returns the new record's index or -1.
    int addComponent(int type, QPoint pos, QSize size, const std::function<void(tamb::RecTags&)>& init,
                     int number, bool notifyEdited, bool rebuild);
    void newLayout(int width, int height);
    // Shown to the user when a design command is refused; the error log when unset.
    std::function<void(const QString&)> designMessageHook;
    // An extra-screen or picture Cabinet takes another layout's header, trailing bytes and
    // records; its own size and current screen stay.
    void mirrorLayout(const tamb::Layout& source);
    // Classic layouts (no records) take new entries in their typed lists; record layouts a new
    // record. Kinds 0 image, 1 reel, 2 shape lamp, 3 bitmap lamp, 4 label, 5 digit, 6 button.
    void designAddComponent(int kind, QPoint pos);
    int nextLampNumber() const;
    // Removes the picked item: a record (kind 9) or a classic entry (kinds 0 to 6).
    void deleteSelectedItem();
    // Places a platform's technician panel; a one-line summary, empty when nothing was added.
    QString designAddTechPanel(const techpanel::Panel& panel);
    bool setBackgroundImage(const QString& path);
    bool setBackgroundRecord(const std::vector<std::uint8_t>* bmp, int width, int height,
                             const std::uint32_t* colour);
    // The colour command: a classic layout loses its picture, a record layout its picture tag.
    bool setBackgroundColour(std::uint32_t rgb);
    // On-screen positions of a classic layout back into its typed lists.
    void storePositionsInLayout();
    // The typed-list index of the picked classic item (its slot's source entry); -1 when gone.
    int pickedListIndex() const;
    // The slot number of a classic kind's typed-list entry; -1 when it has no slot.
    int slotOfListIndex(int kind, int index) const;
    bool layoutModified = false;
    // The grid settings of the settings store.
    void readGridSettings();
    void writeGridSettings() const;
    // Scripted and test runs write no settings from the Cabinet.
    bool writesSettings = !vorn::isScriptedRun();
    // The simple properties dialog of the picked classic item (propertiesdialog.cpp).
    void editProperties();
    std::function<void()> itemPropertiesHook;
    // The drawn state of the designer's tests (cabinet_forcedlamps.cpp). With the machine feed
    // off a picture Cabinet reads no machine at all: its lamps and digits show only what these
    // calls gave them.
    bool machineFeedOff = false;
    // The properties window's preview, set by that window while it is bound to this Cabinet.
    QPointer<Cabinet> previewCabinet;
    // Lamp slot `slot` of every lamp-bearing renderer lit or dark at `level` (511 is the bright
    // test level, drawn highlighted), then a repaint.
    void forceLampState(int slot, bool on, int level);
    // A segment pattern on every seven-segment digit, kept as the digit's value, then a repaint.
    void setAlphaDisplayLevel(int pattern);
    // The selectable items in drawing order: a record layout's records as kind 9 numbered by
    // index, a classic layout's typed entries (kinds 0 to 6), its alpha display (8) and the
    // special item (7).
    std::vector<ItemRect> itemList() const;
    // Pictures of the layout drawn by a picture Cabinet (cabinet_pictures.cpp), 32-bit ARGB.
    QImage backgroundImage(QRect area) const;
    QImage componentImage(int record, bool includeAbove) const;
    QImage regionImage(QRect area, int excludedRecord, QRgb fill) const;
    // A picture Cabinet leaves its widget background unfilled when this is off.
    bool fillWidgetBackground = true;
    // The lasso: points as drawn (start included) and as cut (after the start).
    std::vector<QPoint> lassoStroke, lassoPolygon;
    void addLassoPoint(QPoint layoutPoint);
    void finishLasso();
    std::function<void(QRect, QImage)> lassoCutHook;
    static constexpr std::size_t kMaxDeleteUndo = 10;
    std::vector<std::vector<tamb::LayoutRecord>> deleteUndo;
    std::vector<tamb::LayoutRecord> clipboard;
    QRect clipboardRect;
    bool clipboardFull = false;

    std::vector<IndexEntry> componentIndex;
    std::vector<int> selection;
    int hoverIndex = -1;
    // Where the last design-mode right press fell; x negative while there was none, so that the
    // classic add picks a place of its own.
    QPoint menuPoint{-1, -1};
    bool bandActive = false;
    QPoint bandStart, bandEnd;
    bool moveActive = false;
    QPoint movePressPoint, moveOrigin;
    std::vector<QPoint> moveStartPositions;
    int moveSingleIndex = -1;
    std::vector<MemberStart> moveMemberStarts;
    bool resizeActive = false;
    int resizeHandle = 0;
    QRect resizeStartRect;
    QPoint resizePressPoint;
    int dropSource = -1, dropTarget = -1;
    bool dropAllowed = false;
    // The item pick holds the item's kind and number; its slot is looked up when used, since
    // every rebuild replaces the lists the slots live in.
    bool picked = false;
    int pickKind = 0, pickNumber = -1, pickWidth = 0, pickHeight = 0;
    QPoint pickGrabOffset;
    bool pickDragging = false;
    bool selectionPeek = false;
    bool lassoMode = false, lassoActive = false;
    int gridX = 5, gridY = 5;
    bool snapToGrid = false, showGrid = false, dragMove = true, dragOffscreen = false;
    // Border and Block groups: group record id -> member ids in group order.
    std::map<std::uint32_t, std::vector<std::uint32_t>> borderGroups, blockGroups;
    std::function<void(int)> componentPickHook, componentClickedHook, componentPressedHook, hoverChangedHook;
    std::function<void(Cabinet*)> layoutChangedHook;
    std::function<void()> componentsChangedHook;
    std::function<void(QRect)> bandCutHook;
    std::function<bool(int, int)> canDropOntoHook;
    std::function<void(int, int, QPoint)> dropOntoHook;

    void recPress(QMouseEvent* event, QPointF layoutPoint);
    void designMove(QMouseEvent* event, QPointF layoutPoint);
    void designRelease(QMouseEvent* event, QPointF layoutPoint);
    bool pickKey(QKeyEvent* event);
    int designKey(QKeyEvent* event); // 0 not handled, 1 handled, 2 nudged
    void centreZoomOn(QPointF widgetPoint);
    bool recordDesignActive() const { return editMode && !layout.records.empty() && designMenuHook; }

    std::set<int> coinKeysDown;
    std::map<int, BtnHold> heldButtons;
    std::function<std::int64_t()> inputClockHook; // tests set it; monotonic clock otherwise

    int reelDrag = -1;
    QPoint reelDragGrab;
    bool magnifierShown = false;
    QPointF magnifierCentre;
    int magnifierRadius = 0;
    int magnifierScale = 10;
    QColor magnifierFill;
    bool touchScreenCaptured = false;
    int draggedLight = -1;
    bool lightDragging = false;
    QPointF lightGrabOffset;
    int deviceHover = 0, deviceDrag = 0;
    QPoint deviceGrab;
    QRect deviceStartRect;
    QPointF deviceStartTicket;
    bool deviceResizing = false;
    std::array<QRect, 4> techDeviceRects{};
    // The touch screen's area in layout pixels, taken from the video screens when the renderers are built.
    QRect touchScreenRect;
    std::array<bool, 4> techDeviceEnabled{};

    touchui::OverlayButton* overlayCoinButton = nullptr;
    touchui::OverlayButton* overlayNoteButton = nullptr;
    touchui::OverlayButton* overlayExitButton = nullptr;
    std::array<touchui::OverlayButton*, 2> overlayTrackballButtons{};
    int overlayPointer = kNoPointer;
    touchui::OverlayButton* overlayPressed = nullptr;
    QPointF overlayPressPos;
    QPoint overlayButtonStart;
    bool overlayMoved = false;
    QElapsedTimer overlayClock;
    QTimer* exitLongPressTimer = nullptr;
    int exitTaps = 0;
    QTimer* exitTapTimer = nullptr;
    bool refillMode = false;
    std::vector<BtnHold> overlayCoinHolds;
    BtnHold overlayNoteHold;

    struct PanState {
        bool armed = false, active = false;
        int fingers = 0;
        std::int64_t armedAtMs = 0; // on the input clock

        double startMean = 0.0, startFraction = 0.0;
        std::map<int, double> startX;
    } panState;
    struct PinchState {
        bool tracking = false, active = false;
        int id1 = -1, id2 = -1;
        double startDistance = 1.0, startCentreX = 0.0, startCentreY = 0.0, startZoom = 1.0;
        double startShiftX = 0.0, startShiftY = 0.0;
    } pinch;
    bool touchTrackball = false;
    std::array<int, 2> trackballSwitches{255, 255};
    struct TrackballTouch {
        QPointF start, last;
        bool moved = false;
        double carryX = 0.0, carryY = 0.0;
    };
    std::map<int, TrackballTouch> trackballTouches;

    std::function<bool(QKeyEvent*, bool)> keyEventHook;
    std::function<bool(QKeyEvent*)> keyPressHook, keyReleaseHook;
    std::function<void(QKeyEvent*)> unhandledKeyHook;
    std::function<bool(int, bool)> shiftKeyHook;
    std::function<void(const QPoint&, int)> designMenuHook;
    std::function<bool(QMouseEvent*, int)> pointerHook, pointerCaptureHook;
    std::function<void(int, int)> pointerPosHook;
    std::function<bool()> magnifierAllowedHook;
    std::function<int()> magnifierSizeHook;
    std::function<void(int)> wheelHook, zoomStepHook;
    std::function<void(int)> lightPickedHook, lightMovedHook, lightDroppedHook;
    std::function<void(QPoint, int)> deviceMenuHook;
    std::function<void()> layoutEditedHook, exitHook;
    std::function<void(double, double, double)> pinchEndHook;
    std::function<void(double)> panEndHook;

    // The Windows virtual-key code of a Qt key off the keypad; 0 when it has none.
    static int virtualKey(int qtKey);
    // A press of a layout switch from a key, a click or a touch; the switch is held until the
    // matching release.
    void holdSwitch(int sw);
    void releaseHeldSwitch(int sw);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The machine this front draws, and a load of it that leaves its layout to this front.
    MachineHost& drawnHost();
    bool loadDrawnGame(const std::string& gamePath);
    void initClock();
    void buildReels(const tamb::Layout& from);
    void buildButtons(const tamb::Layout& from);
    void buildLamps(const tamb::Layout& from);
    void printLayoutLines(const std::string& path, bool loaded) const;
    bool readLayoutInto(const std::string& path, tamb::Layout& out) const;
    void drawLampRenderer(QPainter& p, LampRenderer& r);

    Kind kind_ = Main;
    int timerId_ = 0;
};

// The trackball poll hook of the touch trackball: hands the touch motion collected in the
// process-wide trackball record to its totals and returns the number of moves since the last poll.
std::int32_t touchTrackballPoll();

// The ball unit's store of the classic layouts' unit rectangles, by game name.
std::unique_ptr<QSettings> openBallUnitStore();

// The older program's ".dat" name for a layout path ending exactly in ".kpw" (longer than the
// suffix alone); empty for every other path.
std::string datFallbackPath(const std::string& path);
// The default machine's sound goes to the process audio output (the host cannot name it).
void connectAudioOutput(MachineHost& host);
// TAMB_LAMPSWAP's value "A|B:period": lamps A lit in even periods and B in odd ones; a value of
// another form leaves the swap off (period 0).
struct LampSwap {
    std::vector<int> listA, listB;
    int periodMs = 0;
};
LampSwap parseLampSwap(const std::string& text);

// The lasso-mode cursor: a 32x32 cross hair, made once.
QCursor designCrossCursor();
// The designer's cursors "add", "cross", "delete" and "press"; the arrow for other names.
QCursor designCursor(const QString& name);
// The Background record (type 1) of the Cabinet's current screen; -1 without one.
int backgroundComponentIndex(const Cabinet& cabinet);
// A light source of the Cabinet's own layout as its glass lighting takes it (glass pixels).
glow::Lamp lampLightToGlass(const Cabinet& cabinet, const NativeLampLight& light);

// "cannot load " and the native path, with ": " and the default machine's last load error when
// it has one; the text also goes to the error log.
QString gameLoadErrorText(const QString& path);
// The caption of a manifest line: after the first '|', "\\n" a line break.
QString manifestCaption(const char* line);
// One LED digit's segment word as a character: a decimal digit, a blank, or "." for anything else.
QChar ledDigitChar(int word);
// The colour 0xRRGGBB of a layout entry, opaque.
QColor layoutColour(int rgb);
QFont layoutFont(const std::string& name, int pixelSize, bool bold);
// UTF-8, or Windows-1252 where it does not decode; a backslash-n is a new line.
QString decodeLayoutText(const std::string& bytes);
// A layout picture through our own decoder, refused past the Cabinet's size cap. Named apart from
// the record-image reader in render/, which decodes through Qt and keeps its own alpha rules.
QImage cappedImageFromBmp(std::span<const std::uint8_t> bytes);
QImage keyOutCornerColour(const QImage& picture);
QImage keyOutColourAt(const QImage& picture, int x, int y);
// The w x h piece of source at (x, y); pixels outside the source are opaque black.
Img32 cropImg32(const Img32& source, int x, int y, int w, int h);
// The background with every fully transparent pixel set to the key colour and every other made
// opaque.
QImage keyBackground(const QImage& picture, std::uint32_t key);
// Draws a renderer picture unscaled at (x, y) when w, h are its size, else scaled; RGB32 when
// opaque, else ARGB32.
void drawImg32(QPainter& p, const Img32& img, int x, int y, int w, int h, bool opaque);

// The platform's row of the panel table placed on the cabinet's layout: the summary of what was
// added, empty when the platform has no row or the layout lacked nothing.
std::string addPlatformTechPanel(Cabinet& cabinet, const std::string& system);
