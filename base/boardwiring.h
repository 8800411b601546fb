#pragma once
// Everything a board gives the machine host, as one record with a small record per concern: how
// the host runs it, what it shows, what it reads, its reels, its sound, its link and what it keeps
// across power cycles. A board's configure function fills it, the loader adds what it wires
// around the board, and MachineHost::attachBoard takes it whole; a load starts from an empty one,
// so nothing of the previous board is reached once it is gone. Pointers point into the driver the
// record is attached with. Rows marked "slot" are read by the host but set by no landed board yet;
// each names the boards it waits for.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Z20Lamps;
struct Z20Reels;
struct ClassicLampArray;
struct ClassicAlpha;

struct BoardWiring {
    struct Run {
        // One board step (one instruction of the main processor with what it clocks).
        std::function<void()> step;
        // Steps the board until the cycle counter has moved `cycles` past `start`, counting its
        // steps; the host takes it whenever nothing needs a look between instructions.
        std::function<void(uint32_t start, int32_t cycles, int32_t& steps)> batch;
        // Power-on initialisation after the NVRAM is loaded; empty when the board has none.
        std::function<void()> reset;
        int32_t clockRate = 0; // processor cycles a second; 0 leaves the loader's table value
        std::function<void(int32_t cycles)> sliceStart;
        // Told the cycles a debugger stop left unrun. Slot: the 68000 and ColdFire boards.
        std::function<void(int32_t cycles)> stopRemainder;
        std::function<int32_t()> clock;     // the clock rate the board runs at now, when it changes
        std::function<void()> deferred;     // run when the host's deferred countdown ends
        std::function<int(int sw)> minHold; // shortest hold in ms of a pressed switch
        std::function<void()> romsLoaded;   // after the driver's load_intelhex
        // Boot assistance; present means on, busy asks whether it still drives the machine.
        // Slot: the MPU5 and PLUTO boards.
        std::function<void(uint32_t cycles)> bootAssist;
        std::function<bool()> bootAssistBusy;
    } run;

    struct Displays {
        ClassicLampArray* classicLamps = nullptr; // the 640-lamp record some boards mirror into
        const ClassicAlpha* classicAlpha = nullptr;
        Z20Lamps* lamps = nullptr;
        int32_t lampCount = 0;
        const uint8_t* ledBlock = nullptr;                // 40 digit segment bytes of the classic LED record
        const uint16_t* ledDigits = nullptr;              // 64 segment words
        const uint8_t* ledOn = nullptr;                   // 512
        const uint32_t* ledValue = nullptr;               // 512, low byte = brightness
        const uint8_t* alphaChars = nullptr;              // 16 seven-bit codes
        std::array<const uint8_t*, 3> altAlphaChars{};    // other drivers' 16-character arrays
        const uint8_t* secondAlphaChars = nullptr;        // a second display's 16 characters
        std::function<int(int position)> secondAlphaChar; // a second alpha device
        std::function<int(int position)> alphaChar;       // BFM-style device: -1 while inactive
        std::function<int()> alphaBrightness;
        std::function<bool(int lamp, int& reel, int& row)> lampRoute;
        std::function<const uint32_t*(int& width, int& height)> videoFrame;
        std::function<bool(uint8_t* frame)> dotMatrix;
        // Slots: the Adder 3 and PLUTO video boards.
        std::function<bool(int index, void*, void*, void*)> videoQuery;
        std::function<bool(int& screen, const uint32_t*& pixels, int& width, int& height)> dualVideo;
        // Slots: the Astra, colour LED, Maygay and ACE matrix displays.
        std::function<bool(uint8_t*)> astraMatrix, colourLed, maygayMatrix, aceMatrix;
        // The M1 video board's 640 x 300 picture and its render count.
        std::function<const uint32_t*(int32_t& renders)> m1VideoFrame;
        // Slot: the dot-LED digit devices of the MPU5 family.
        std::function<bool(int digit, uint8_t* rows8)> ledRows;
        // A simple LED device's 64 segment bytes, and its 64 digits x 8 segment brightness bytes;
        // the host's segment reads take the levels first, then the bytes.
        const uint8_t* digitBytes = nullptr;
        const uint8_t* digitSegmentLevels = nullptr;
    } displays;

    struct Outputs {
        const uint8_t* bytes = nullptr;      // meter record; byte 1 holds the meter lines
        const uint16_t* triacPort = nullptr; // triac word
        std::function<uint32_t()> aux1, aux2;
        std::function<int32_t()> meterLines;
    } outputs;

    struct Inputs {
        // Switches the cabinet pulses for coins 0-4 when the board takes no coin hook (one of
        // the host's tables or null); the coin bits of the coin mech's input byte.
        const int32_t* coinSwitches = nullptr;
        uint32_t coinBitMask = 255;
        uint8_t* keyLatch = nullptr;
        std::function<void(bool down)> keySwitch; // the door key of a board that drives it itself
        std::function<bool(int code, int a, int b)> button;
        std::function<void(int coin)> coin;
        std::function<bool(int coin)> coinInsert;
        std::function<void(int note)> noteValidator;
        std::function<int()> keypadColumn;
        // Slots: the MPU5 and Maygay boards' button lights, coin codes, pulsed note input,
        // keypad and door.
        std::function<int32_t()> buttonEnabled;
        std::function<void(int code)> coinCode, noteCode;
        std::function<bool(int key, int code)> keypad;
        std::function<void(bool on)> door;
        // A touch on the screen as a word: bit 31 down, x = bits 0-15 / 65535, y = bits 16-30 /
        // 32767. While the host takes analog input it hands over the front's word at the start
        // of the first run slice after the word changed.
        std::function<void(uint32_t word)> touch;
    } inputs;

    struct Reels {
        std::function<int(int reel)> position;
        std::function<int(int reel)> steps;        // 0 for a reel not fitted
        std::function<int(int reel)> drawPosition; // -1 for a reel not fitted
        std::function<void(int reel, int steps, int adjust, bool inverted, int optoType)> configure;
        std::function<Z20Reels*()> device;
        // Reel r's fractional position and band counter. Slot: the MPU5 and PLUTO reel boards.
        std::function<bool(int reel, double& fraction, int32_t& count)> state;
    } reels;

    struct Sound {
        // The board's own voices and streams added into float samples; the render path takes it
        // when the board installs no render of its own.
        std::function<void(float* out, int count, int rate)> mix;
        // The board's samples as 16-bit values, for a board without a mix of its own.
        std::function<void(int16_t* out, int count)> fill;
    } sound;

    struct Link {
        std::function<int32_t()> netId;
        std::function<void(int channel, int data, int param)> receive;
        // Slot: the MPU5 and PLUTO link ports.
        std::function<void(int value, bool flag, int channel)> byte;
        // One line on the link's traffic: the position and the bytes each way.
        std::function<std::string()> status;
    } link;

    struct Persistence {
        uint8_t* nvram = nullptr;
        int32_t nvramLength = 0;
        // The board's power-fail handling: true when it finished, its NVRAM then holds the
        // powered-down RAM.
        std::function<bool()> powerDown;
        // Further non-volatile files written beside the RAM file's base.
        std::function<void(const std::string& base)> saveCompanions;
        // The RAM file carries the board's tail record; a fresh start (no RAM file) clears the
        // NVRAM.
        bool ramFileTail = false;
        bool clearNvramOnFreshStart = false;
        // A RAM file of this shorter length (an older version's, without the board's later
        // part) fills the NVRAM's first bytes and zeroes the rest; 0 for none.
        int32_t ramFileOlderLength = 0;
        // Machine seconds since power-on for a real-time clock. Slot: the MPU5 and PLUTO boards.
        std::function<int64_t()> machineSeconds;
    } persistence;

    struct Status {
        std::function<std::string()> line;  // the processor's registers
        std::function<std::string()> debug; // one-line diagnostic state of the board
    } status;

    // What the configure function has to say to the loader's log.
    std::vector<std::string> messages;
};
