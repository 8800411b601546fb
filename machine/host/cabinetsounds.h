#pragma once
// The machine's cabinet sounds as the ccTalk devices and the coin and note entry sequences see
// them: the game's cabinet effects and their sound manager. Owned by the machine object; points
// at the effects of the loaded game (none until the loader sets them up).
#include "devices/cctalk.h"

struct Z20CabinetEffects;

class HostCabinetSounds final : public CabinetSounds {
public:
    Z20CabinetEffects* fx = nullptr;

    bool active() const override;
    bool playSample(int sample, std::function<int()> onEnd) override;
    void playEffect(int event, int slot) override;
    void stopEffectSlot(int slot) override;
    void report(const char* text, int code) override;
};
