#pragma once
// The hand-written steps the generated visitors call for members whose stored form is not the
// member itself (ZSTATE_STEP in machine/base/statemarks.h).
#include "machine/snapshot/snapshotarchive.h"
#include "sound/core/soundmanager.h"

#include <string_view>

template <>
void SnapshotArchive::voiceSource<Z20SoundManager::Voice>(std::string_view name,
                                                          Z20SoundManager::Voice& voice);

namespace savestate_steps {

// The manager's two voice banks, each voice under NAME[i], with the manager on the context
// stack for the voices' sources.
void machineVoices(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager);
void effectVoices(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager);
// The effect slots' voice pairs: each pointer as a position in the effect voices, and its serial.
void effectSlots(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager);

} // namespace savestate_steps
