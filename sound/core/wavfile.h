#pragma once
// Whole-file reading and the WAV reader of the effect samples, shared with the sound-ROM editor.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/core/soundmanager.h"

// The whole file, read in 64 KiB pieces; empty when it cannot be opened.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

// Reads a RIFF/WAVE file into sample. Only the PCM format tag is accepted, and it must come
// before the "data" chunk; that chunk is taken as 16-bit little-endian values whatever the channel
// count and bit depth (callers that need mono look at probeWav first). On false the sample is
// left as it was.
bool readWavFile(const std::string& path, Z20SoundManager::SampleData& sample);
// The same over bytes already in memory.
bool parseWav(const std::uint8_t* bytes, std::size_t size, Z20SoundManager::SampleData& sample);

// The format chunk of a RIFF/WAVE file: its format tag (1 = PCM), channel count and bits per
// sample. False when the file cannot be read or has no whole format chunk.
struct WavFormat {
    int tag = 0;
    int channels = 0;
    int bits = 0;
};
bool probeWav(const std::string& path, WavFormat& format);
bool probeWavBytes(const std::uint8_t* bytes, std::size_t size, WavFormat& format);

// A PCM file as 16-bit mono: 8-bit data is widened (unsigned, centred on 128) and two channels
// are mixed. Any other layout (more channels, other depths, other formats) is refused. This is
// what the effect samples play, so that an 8-bit or stereo file is heard as itself, not as noise.
bool readWavMono16(const std::string& path, Z20SoundManager::SampleData& sample);
bool parseWavMono16(const std::uint8_t* bytes, std::size_t size, Z20SoundManager::SampleData& sample);
