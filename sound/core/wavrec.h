#pragma once
// The electromechanical model's request to play an effect sample. It lives here, below the model,
// because the sound manager writes back the voice it started.
#include <cstdint>

#include "base/statemarks.h"

#include "sound/core/soundmanager.h"

namespace z20em {

struct WavRec {
    std::int32_t index = 0; // effect sample 0-54
    std::uint8_t loop = 0;
    std::uint8_t untracked = 0;
    // The effect voice the sound plays on: saved as its position in the sound manager's effect voices.
    ZSTATE_STEP("savestate_steps::nodeSoundVoice")
    Z20SoundManager::Voice* voice = nullptr; // null when no effect voice was free
    std::uint32_t serial = 0;
};

} // namespace z20em
