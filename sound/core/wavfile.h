#pragma once
// Whole-file reading and the WAV reader of the effect samples, shared with the sound-ROM editor.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/core/soundmanager.h"

// The whole file, read in 64 KiB pieces; empty when it cannot be opened.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

// Reads a RIFF/WAVE file into sample. Only the PCM format tag is accepted; the first "data"
// chunk after the format chunk is taken as 16-bit little-endian values whatever the channel
// count and bit depth. On false the sample is left as it was.
bool readWavFile(const std::string& path, Z20SoundManager::SampleData& sample);
// The same over bytes already in memory.
bool parseWav(const std::uint8_t* bytes, std::size_t size, Z20SoundManager::SampleData& sample);
