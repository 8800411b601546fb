#pragma once
// The sound-ROM editor's reading of an OKI ADPCM sound ROM: the sample table at the start of the
// image, each sample's chain of data blocks and the OKI (Dialogic) decoding. It is the editor's
// own reading, not the machine's: the rate codes and block headers are read by the editor's rules.
#include "sound/core/soundmanager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct OkiRomSample {
    std::int32_t number = 0;  // position in the table reading, from 0 (0 for WAV samples)
    std::int32_t address = 0; // start of its data in the image (0 for WAV and available samples)
    Z20SoundManager::SampleData sound;
};

// Signal and step index of the decoder; a sample starts from the reset state.
struct OkiNibbleState {
    std::int16_t signal = 0;
    std::int16_t index = 0;
};

inline constexpr int kOkiRomEntries = 111;
// The rules address 21 bits; an image is never taken beyond that.
inline constexpr std::size_t kOkiRomMaxBytes = std::size_t{1} << 21;

// One 4-bit code: the new signal times 15 as a 16-bit sample.
std::int16_t decodeOkiNibble(OkiNibbleState& state, int code);

// Reads the table of image into samples, numbering on from counter. Texts that the editor reports
// (a sample that starts inside the table) go to report with their kind.
void parseOkiRomTable(const std::vector<std::uint8_t>& image, std::int32_t& counter,
                      std::vector<std::shared_ptr<OkiRomSample>>& samples,
                      const std::function<void(int kind, const std::string& text)>& report);
