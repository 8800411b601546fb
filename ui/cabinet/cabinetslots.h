#pragma once
// The cabinet's own records of a layout's components: one slot per component with what drawing
// needs, and for most kinds a shared renderer set up once. Plain values held in the Cabinet's
// lists; copying a slot shares its renderer. Rebuilt after every load and layout edit.
#include "layout/layouttypes.h"
#include "render/alphadraw.h"
#include "render/alphareal.h"
#include "render/bandreel.h"
#include "render/buttondraw.h"
#include "render/discreel.h"
#include "render/fancyreel.h"
#include "render/lampdraw.h"
#include "render/leddraw.h"
#include "render/prismlamp.h"
#include "render/sevensegblockdraw.h"
#include "render/sevensegdraw.h"
#include "render/sevensegreal.h"
#include "render/staticparts.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct LampSlot {
    std::int32_t number = 0, x = 0, y = 0, w = 0, h = 0;
    std::int32_t shape = 2, borderWidth = 1, roundness = 25;
    QColor litColour, unlitColour, borderColour, textColour;
    QString caption;
    QFont font;
    std::uint8_t ghost = 0;
    std::int32_t listIndex = -1;
    std::int32_t lampRendererIndex = -1;
    // The lamp as the tick last fed it (Cabinet::feedDrawnLamps); painting reads only these.
    std::uint8_t shownLit = 0;
    std::int32_t shownLevel = 0;
};

struct PictureLampSlot {
    std::int32_t number = 0, x = 0, y = 0, w = 0, h = 0;
    QImage litPicture, unlitPicture;
    std::int32_t listIndex = -1;
    std::int32_t lampRendererIndex = -1;
    // The lamp as the tick last fed it (Cabinet::feedDrawnLamps); painting reads only these.
    std::uint8_t shownLit = 0;
    std::int32_t shownLevel = 0;
};

struct LampRenderer {
    std::shared_ptr<LampDraw> draw;
    tamb::LampDetail element;
    std::int32_t elementIndex = -1;
    std::int32_t lampSlotIndex = -1;
    std::int32_t pictureLampSlotIndex = -1;
};

struct LedRenderer {
    std::shared_ptr<LedDraw> draw;
    tamb::LayoutLed element;
};

struct RgbLedRenderer {
    std::shared_ptr<RgbLedDraw> draw;
    tamb::LayoutRgbLed element;
};

struct PrismSlot {
    std::shared_ptr<PrismDraw> draw;
    tamb::LayoutPrismLamp element;
};

// One seven-segment digit; drawn plain by the cabinet when its renderer could not be set up.
struct SegmentSlot {
    std::int32_t number = 0, x = 0, y = 0, w = 0, h = 0;
    std::shared_ptr<SevenSegDraw> draw;
    // What was last handed to the renderer: the LED digit's segment word, or in lamp mode each
    // segment lamp's lit flag and level.
    std::int32_t lastWord = -1;
    // The pattern a test put on the digit of a Cabinet without a machine feed; -1 none.
    std::int32_t forcedWord = -1;
    std::array<std::uint8_t, 8> lastBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<std::int32_t, 16> lampLit{}, lampLevel{};
    std::int32_t listIndex = -1;
    // The realistic digit, rendered at the scale it is shown at; the element it is set up from
    // and the size both renderers were set up for.
    std::shared_ptr<SevenSegReal> real;
    tamb::LayoutSevenSeg element;
    std::uint8_t realisticMade = 0;
    std::int32_t setupWidth = 0, setupHeight = 0;
    std::int32_t lastMode = -1;
    // Forgets what was handed over, so that the next feed hands everything again.
    void refreshAll()
    {
        lastWord = -1;
        lastBytes.fill(0xFF);
        lampLit.fill(-1);
    }
    SegmentSlot()
    {
        lampLit.fill(-1);
        lampLevel.fill(-1);
    }
};

// A block of up to 48 digits on one picture.
struct SegmentBlockEntry {
    std::int32_t x = 0, y = 0, w = 0, h = 0, recordIndex = -1;
    std::uint8_t visible = 1;
    std::shared_ptr<SevenSegBlockDraw> draw;
    std::array<std::int32_t, SevenSegBlockDraw::kDigits> lastWords{};
    // The eight segment brightness bytes last handed over for each digit.
    std::array<std::array<std::uint8_t, 8>, SevenSegBlockDraw::kDigits> lastBytes{};
    // Drawn digit by digit through realistic renderers instead of the block's own picture. No
    // layout sets it yet, so blocks draw plain unless a caller asks.
    std::uint8_t realistic = 0;
    // The realistic digits (48 once made, empty entries for digits without one) and the scale they
    // were made at.
    std::vector<std::shared_ptr<SevenSegReal>> realDigits;
    float realScale = 0;
    SegmentBlockEntry()
    {
        lastWords.fill(-1);
        for (auto& b : lastBytes)
            b.fill(0xFF);
    }
};

struct ButtonSlot {
    std::int32_t switchNumber = -1;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t lamp = -1;
    QColor colour, darkColour;
    QImage onPicture, offPicture;
    std::uint8_t shaped = 0, coin = 0, hotspot = 0;
    std::int32_t shortcut = 0;
    std::uint8_t latched = 0, lockout = 0;
    std::int32_t lockoutLamp = -1, coinIndex = -1, coinArg1 = 0, coinArg2 = 0;
    std::vector<std::int32_t> lamps;
    QString caption;
    QFont font;
    QColor textColour;
    std::int32_t layoutIndex = -1;
    std::uint8_t visible = 1;
    // The static renderer (null: drawn classically), its draw-order key and the lit flags and
    // levels last handed to its two lamp inputs.
    std::shared_ptr<ButtonDraw> renderer;
    std::int32_t recordIndex = -1;
    std::array<std::int32_t, 4> lampStateCache{-1, -1, -1, -1};
    // The lamp as the tick last fed it, for a button drawn classically.
    std::uint8_t lampLit = 0;
};

struct LabelSlot {
    std::int32_t x = 0, y = 0, w = 0, h = 0, alignment = 2;
    QColor colour;
    QString caption;
    QFont font;
    std::int32_t listIndex = -1;
    std::uint8_t visible = 1;
    std::shared_ptr<LabelDraw> draw;
    std::int32_t lastLit = -1;
    std::int32_t recordIndex = -1;
};

struct BitmapSlot {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    QImage picture;
    std::int32_t listIndex = -1;
    std::uint8_t visible = 1;
    std::shared_ptr<BitmapDraw> draw;
    std::int32_t recordIndex = -1;
};

struct FrameSlot {
    std::int32_t x = 0, y = 0, w = 0, h = 0, shape = 0, style = 0;
    std::int32_t listIndex = -1;
    std::uint8_t visible = 1;
    std::shared_ptr<FrameDraw> draw;
    std::int32_t recordIndex = -1;
};

// A border or check box drawn from its static renderer.
template <class Draw> struct PlacedRenderer {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::shared_ptr<Draw> draw;
    std::int32_t listIndex = -1, recordIndex = -1;
};

// A classic reel the cabinet draws itself from its band, wrapped on a drum.
struct ReelSlot {
    std::int32_t number = 0, x = 0, y = 0, w = 0, h = 0;
    std::int32_t symbols = 1;
    QImage band, canvas;
    std::uint8_t darkFlag = 0;
    std::array<std::int32_t, 3> rowLamps{-1, -1, -1};
    std::array<std::uint8_t, 3> rowLit{}; // the row lamps as the tick last fed them
    std::int32_t steps = 96;
    std::int32_t option1 = 0, option2 = 0;
    std::uint8_t optionFlag = 0;
    std::int32_t offset = 0;
    std::uint8_t reversed = 0;
    std::vector<float> drum;
    std::int32_t bandHeight = 0, symbolHeight = 0, drumRows = 0;
    std::int32_t windowTop = 0, windowBottom = 0;
    std::int32_t darkness = 255;
    QImage darkPicture, overlay;
    std::int32_t winLines = 1;
    std::array<std::int32_t, 6> boundaries{};
    // The position filter: shown, last and previous machine positions.
    std::int32_t shown = -1, last = -1, previous = -1;
    std::int32_t listIndex = -1;
    std::uint8_t hasFancyRenderer = 0;

    // A reel that steps A, B, A is shown at A, B, B: a one-step bounce is not drawn.
    int filter(int position);
};

struct FancyReelEntry {
    std::int32_t number = 0, x = 0, y = 0, w = 0, h = 0, recordIndex = -1;
    std::shared_ptr<FancyReelDraw> draw;
    std::array<std::int32_t, 15> lampStates{}, lampLevels{};
    // Last colour (0xRRGGBB) handed to each reel lamp; 0 = none yet.
    std::array<std::int32_t, 15> lampTints{};
    std::int32_t shownPosition = -999;
    std::int32_t smoothCounter = 0;
    // The lit glass laid back over the reel window, made for one renderer and rectangle.
    QImage glassMask;
    const FancyReelDraw* glassMaskFor = nullptr;
    QRect glassMaskRect;
    FancyReelEntry()
    {
        lampStates.fill(-1);
        lampLevels.fill(-1);
    }
};

struct BandReelEntry {
    std::int32_t number = 0, x = 0, y = 0, w = 0, h = 0, recordIndex = -1;
    std::shared_ptr<BandReelDraw> draw;
    std::array<std::int32_t, 40> lampStates{};
    std::int32_t smoothCounter = 0;
    BandReelEntry() { lampStates.fill(-1); }
};

struct DiscReelEntry {
    std::int32_t number = 0, x = 0, y = 0, w = 0, h = 0, recordIndex = -1;
    std::shared_ptr<DiscReelDraw> draw;
    std::array<std::int32_t, 64> lampStates{};
    std::int32_t smoothCounter = 0;
    DiscReelEntry() { lampStates.fill(-1); }
};

// A colour reel lamp's board output (red, green, blue and white bytes) as the lamp shows it:
// each channel with the white added, gamma corrected (1/2.2); the level is the brightest channel
// and the tint the colour at full brightness (0 when the level is 0).
struct ReelLampShade {
    int level = 0;
    std::uint32_t tint = 0;
};
ReelLampShade reelLampShade(std::uint32_t boardValue);

// Kinds of the ordered draw list.
enum DrawKind : std::int32_t {
    kDrawBitmap = 0,
    kDrawFrame = 1,
    kDrawBorder = 2,
    kDrawButton = 3,
    kDrawLabel = 4,
    kDrawCheckbox = 5,
    kDrawLampRenderer = 6,
    kDrawLed = 7,
    kDrawPrism = 8,
    kDrawSegmentBlock = 9,
    kDrawRgbLed = 10,
    kDrawBlock = 11,
    kDrawMpu4Video = 12,
    kDrawFancyReel = 13,
    kDrawDiscReel = 14,
    kDrawBandReel = 15,
    kDrawVideoScreen = 16,
    kDrawM1Video = 17,
    kDrawBfmVideo = 18,
    kDrawAceVideo = 19,
};

struct DrawOrderEntry {
    std::int32_t key = 0, kind = 0, index = 0;
};

// One renderer input bound to a machine lamp or LED.
struct LampMapEntry {
    enum Kind : std::int32_t { Lamp = 0, Led = 1, Prism = 2, SegmentBlock = 3, RgbLed = 4 };
    std::int32_t kind = Lamp, index = 0, input = 0, source = 0;
    std::uint8_t ledFlag = 0;
    std::int32_t lastLit = -1, lastLevel = -1;
};

// An item of the classic layout's hit test: its kind and index in its list, never a pointer.
struct ItemRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t kind = 0; // 0 picture ... 8 alpha display, 9 component record
    std::int32_t id = 0;
};

// The segment brightness bytes of an LED digit as a renderer takes them: null (every segment at
// full brightness) when the machine has no per-segment table and answered the digit's own segment
// byte eight times, which is a pattern, not a brightness.
const std::uint8_t* segmentLevels(int word, const std::array<std::uint8_t, 8>& bytes);

// The scale realistic displays are rendered at: the painter's horizontal scale times the device
// pixel ratio, in steps of 1/8 from 1 to 6.
double displayScale(double m11, double devicePixelRatio);

// The layout's 16-character display.
struct TextDisplay {
    QRect rect;
    std::int32_t characters = 16;
    QColor colour{120, 255, 210};
    // The character-order flag (the layout calls it "reversed"): set, the machine's character i
    // is shown in place i; clear, the places are filled from the right.
    bool reversed = false;
    // The glyph strip: 64 glyphs side by side; null draws sixteen-segment cells instead.
    QImage picture;
};

// One alphanumeric display of a multi-display machine, as the layout places it.
struct AlphaDisplayEntry {
    std::int32_t number = 0;
    QRect rect;
    bool inOrder = false;
    std::int32_t characters = 16;
    QImage picture;
    QColor colour{120, 255, 210};
};

// The band row shown at the top of the drum for a step position. P and Y are the developer
// offsets of PLUTO5_REELOFF and TAMB_REELYOFF.
int reelBandOffset(const ReelSlot& slot, int position, int P = 0, int Y = 0);
// A band row brought into 0 .. band height - 1 however far outside it lies.
int wrapBandRow(int row, int bandHeight);
