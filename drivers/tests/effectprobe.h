#pragma once
// Cabinet effects whose sample files are never found, so every effect a board starts shows up as
// the sample it asked for: the boards' effect wiring is tested without any WAV file.
#include <array>
#include <memory>
#include <string>

#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

struct EffectProbe {
    std::unique_ptr<Z20SoundManager> sm = std::make_unique<Z20SoundManager>();
    Z20CabinetEffects fx;
    // Times each effect sample was asked for.
    std::array<int, Z20SoundManager::kFxSamples> asked{};

    EffectProbe()
    {
        fx.attach(sm.get());
        fx.mask = 0x1F;
        fx.soundFolder = "/nonexistent-effect-probe/";
        sm->logHook = [this](const char* kind, int index, const std::string&) {
            if (std::string(kind) == "wav missing" && index >= 0 && index < Z20SoundManager::kFxSamples)
                ++asked[static_cast<size_t>(index)];
        };
    }
    EffectProbe(const EffectProbe&) = delete;
    EffectProbe& operator=(const EffectProbe&) = delete;
};
