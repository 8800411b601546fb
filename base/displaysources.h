#pragma once
// Display sources of the boards whose outputs the machine object reads through records rather
// than through the classic pointers: the MPU5 and MPU6 displays and reel lamps, the EPOCH frame
// ring, the plasma and video boards, the graphic LCD, the dot rows and the electromechanical
// model. The game loader fills the record from the driver it builds; every empty entry means the
// machine lacks that source and the read answers its absent value.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A BFM-style or EPOCH alpha device as the renderer copies it.
struct AlphaDeviceState {
    std::array<uint16_t, 16> chars{};
    int32_t brightness = 0;
    bool active = false;
    int32_t scroll = 0;
};

// The second-generation MPU6 driver's display words and mode.
struct Mpu6DisplayState {
    std::array<int32_t, 31> words{};
    int32_t mode = 0;
};

// One entry of a dot row: a value and 96 dots, each with its own presence flag.
struct DotRowEntry {
    int32_t value = 0;
    std::array<uint8_t, 96> dots{};
    bool hasValue = false;
    bool hasDots = false;
};

// The EPOCH driver's ring of display frames; the driver advances writeIndex, the host readIndex.
struct EpochFrameRing {
    static constexpr int kFrames = 16;
    static constexpr int kFrameBytes = 1025;
    std::array<std::array<uint8_t, kFrameBytes>, kFrames> frames{};
    uint32_t writeIndex = 0;
    uint32_t readIndex = 0;
};

struct DisplaySources {
    // Second-generation MPU6 driver: present when set; alpha displays 0-2 and its fourth text (3).
    bool mpu6 = false;
    std::function<int(int display, int position)> mpu6AlphaChar;
    std::function<int(int display)> mpu6AlphaBrightness;
    // The AWDS unit's data bytes (two copies of the lamp bits, 160 bytes), null without the unit.
    const uint8_t* awdsData = nullptr;
    // For the AWDS diagnostic: the unit's C1 byte and state word, and its three lamp groups
    // (surround upper, surround lower, digits), each a list of ranges of AWDS lamps 0-599: the
    // digits' lamps lie between the surround's.
    std::function<bool(uint8_t& c1, uint32_t& state)> awdsStatus;
    struct LampRange {
        int first = 0, count = 0;
    };
    std::array<std::vector<LampRange>, 3> awdsGroups{};
    // Reel unit u (0-7) row r (0-2): the unit's lamp word; false when the unit is absent.
    std::function<bool(int unit, int row, uint32_t& word)> reelUnitLampWord;
    // The driver's map of a lamp to (unit 0-7, row 0-2), and the value of a present kind-9 unit
    // with at least one step.
    std::function<bool(int lamp, int& unit, int& row)> reelLampMap;
    std::function<bool(int unit, int row, int& value)> reelUnitLamp;
    std::function<bool(Mpu6DisplayState&)> mpu6Display;
    // Pluto6 board present (its lamp levels, text display and displays 0-3).
    bool pluto6 = false;
    // RGB lamp boards 0-7: the board and channel (0-2) a lamp is routed to, and the 32-bit output
    // of that channel (red bits 24-31, green 16-23, blue 8-15, white 0-7); the output answers
    // false when the board is not of the RGB lamp kind or drives no lamps.
    std::function<bool(int lamp, int& board, int& channel)> rgbLampRoute;
    std::function<bool(int board, int channel, uint32_t& value)> rgbLampOutput;
    // A 16-character text display (either MPU6 driver); -1 for none.
    std::function<int(int position)> textDisplayChar;

    // MPU5 barbus alpha units, displays 1-8.
    std::function<int(int display, int position)> mpu5AlphaChar;
    std::function<int(int display)> mpu5AlphaBrightness;
    // A second display set shown as display 1.
    std::function<int(int position)> secondSetChar;
    std::function<int()> secondSetBrightness;

    // The alphanumeric VFD device's column byte (8 dots, bit 0 the top) at row group 0-1 and
    // column 0-191; empty without the device.
    std::function<int(int group, int column)> vfdColumn;
    // Classic display as a dot-matrix VFD: dot (column, row) 0 or 1.
    std::function<int(int column, int row)> alphaPixel;
    std::function<bool(AlphaDeviceState&)> alphaDevice;
    std::function<bool(AlphaDeviceState&)> epochAlphaDevice;
    // PLUTO5: the driver's dot-display variant flag (set: no dot VFD).
    const uint8_t* plutoDotVariant = nullptr;

    EpochFrameRing* epochFrames = nullptr;

    // MPU4 plasma display board: its 512-byte picture, its frame data with count, its flag.
    std::function<bool(uint8_t* picture512)> plasmaPicture;
    const uint8_t* plasmaBoardData = nullptr;
    const int32_t* plasmaBoardCount = nullptr;
    uint8_t* plasmaFlag = nullptr;

    // Graphic LCD controller: size, change count and the render of its screen.
    std::function<bool(int& width, int& height, uint32_t& changes)> lcdState;
    std::function<void(uint32_t* pixels, int width, int height)> lcdRender;

    // Dot rows: row hooks, and the dot-row device that row 0 falls back to.
    std::array<std::function<bool(DotRowEntry&)>, 2> dotRowHook;
    std::function<bool(DotRowEntry&)> dotRowDevice;

    // Video board: 256 x 512 pixels, on while its state word is not 0.
    const uint32_t* videoBoardPixels = nullptr;
    const uint32_t* videoBoardState = nullptr;

    const uint8_t* rawDisplayBlock = nullptr;  // 80 bytes
    const uint8_t* displayRegisters = nullptr; // 384 bytes
    const uint8_t* statusBlock = nullptr;      // 224 bytes

    // Electromechanical driver: its description and circuit model.
    std::function<std::string()> emDescription;
    void* emModel = nullptr;

    // Settings of the BLACKBOX and SRU drivers that act on the running board: a board option by
    // its layout tag, the SRU's tone pitch. Empty on every other board.
    std::function<void(int optionId, int value)> setBlackboxOption;
    std::function<void(int value)> setSruPitch;
};
