#pragma once
// The IMA-style ADPCM of the MPU5 sample sound: one decoding step, and the encoder that makes
// such codes from 16-bit samples. Both use one table of differences, so an encoded sample decodes
// to exactly the predictor sequence the encoder followed.
#include <cstdint>
#include <string>
#include <vector>

struct Mpu5AdpcmState {
    std::int32_t p = 0; // predictor
    std::int32_t i = 0; // step index
};

// Where every MPU5 sample starts, in the encoder and in the board's sample sound alike.
inline constexpr std::int32_t kMpu5AdpcmStartPredictor = -2;

std::int16_t mpu5AdpcmStep(Mpu5AdpcmState& state, int code);

// One encoding step: the code for sample from state, with state advanced as the decoder would.
int mpu5AdpcmEncodeStep(Mpu5AdpcmState& state, std::int16_t sample);

// The code stream of samples, two codes a byte with the first in the high nibble; the state
// starts at the predictor -2 and step index 0.
std::vector<std::uint8_t> encodeImaAdpcm(const std::vector<std::int16_t>& samples);

// Encodes a 16-bit mono PCM WAV file into "Encoded.bin" beside it. On success outPath is that
// file and sampleCount the number of samples; on failure error says why, for the user.
bool encodeMpu5Sample(const std::string& wavPath, std::string& outPath, int& sampleCount, std::string& error);
