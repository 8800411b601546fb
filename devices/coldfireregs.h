#pragma once
// Two reads of ColdFire board register images: the mcf5206e's system integration module, which
// the core keeps as a 256-byte image in reversed order (register byte r at position 255 - r),
// and the Pluto6 board's 64 output lines in its FPGA register image.
// The processor core and the board own the images and call these as their `simReadWord` and
// `outputOn`.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kMcf5206eSimImage = 256;

// The little-endian 16-bit word at an image position: low byte at the position, high byte at the
// next; a byte whose position lies outside 0-255 reads 0.
uint16_t mcf5206eSimReadWord(const std::array<uint8_t, kMcf5206eSimImage>& image, int32_t position);

inline constexpr std::size_t kPluto6FpgaImage = 16384;
inline constexpr std::size_t kPluto6OutputWords = 6144; // lines 0-31, then 32-63, high byte first

// Whether output line 0-63 is on; false for any other line.
bool pluto6OutputOn(const std::array<uint8_t, kPluto6FpgaImage>& fpga, int32_t line);
