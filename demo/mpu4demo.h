#pragma once
// The demo machine: where the build put our own MPU4 program and its game file, what its cabinet
// is wired to, and a bare board running it. Used by the tests, the benchmark and whoever wants
// to start the demo without a game folder of their own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class MPU4_20;
struct Z20Reels;

namespace mpu4demo {

inline constexpr uint32_t kImageBase = 0x8000;
inline constexpr uint32_t kImageSize = 0x8000;

// The cabinet, as the program drives it. Switches are the host's numbers (byte x 8 + bit).
inline constexpr int kReels = 3;
// Each reel: 96 steps, a symbol every 6 steps.
inline constexpr int kReelSteps = 96;
inline constexpr int kReelStops = 16;
inline constexpr int kStartSwitch = 24; // switch column 3, bit 0
// AUX2 bits 0-3: the 10p, 20p, 50p and pound coin optos.
inline constexpr std::array<int, 4> kCoinSwitch = {40, 41, 42, 43};
inline constexpr std::array<int, 4> kCoinCredits = {1, 2, 5, 10};
inline constexpr int kChaseLamp = 32; // lamps 32-39 chase in attract
inline constexpr int kStartLamp = 48;
inline constexpr int kCoinLamp = 49;
inline constexpr int kWinLamp = 50;
inline constexpr int kCoinMeter = 0;
inline constexpr int kWonMeter = 1;
inline constexpr int kMaxCredits = 99;

// Folder of the image and the game file in the build tree (with a trailing separator), and the
// files in it.
std::string folder();
std::string imagePath();
std::string gamePath();
// The layout the build makes for the demo: its reels, so that the loader fits them.
std::string layoutPath();
// The program's source, for the symbols of its RAM and tables.
std::string sourcePath();
// Copies the game file, the image and the layout into folder (with a trailing separator) and gives
// the copy's game path, empty when a file could not be copied: whoever runs the demo runs a copy,
// so that what play writes never lands in the build tree.
std::string copyTo(const std::string& folder);

// Reads the assembled image; false, with the reason, when it is missing or not 32 KiB.
bool readImage(std::vector<uint8_t>& image, std::string& error);

// Fits the demo cabinet's reels: three 96-step reels with the standard MPU4 opto flag, nothing
// in the other positions.
void fitReels(Z20Reels& reels);

// Wires a bare board, loads the demo, fits its reels and resets it; false, with the reason, when
// the image cannot be read.
bool startBoard(MPU4_20& board, uint32_t* totalCycles, std::string& error);

} // namespace mpu4demo
