#pragma once
// The hand-written steps the generated visitors call for members whose stored form is not the
// member itself (ZSTATE_STEP in base/statemarks.h).
#include "base/snapshot/snapshotarchive.h"
#include "em/model/emmodel.h"
#include "sound/core/sample.h"
#include "sound/core/soundmanager.h"
#include "sound/core/z20ym2413.h"
#include "sound/core/z20ymz280b.h"

#include <string_view>

template <>
void SnapshotArchive::voiceSource<Z20SoundManager::Voice>(std::string_view name,
                                                          Z20SoundManager::Voice& voice);

template <>
void SnapshotArchive::visitEmModelWiring<z20em::Model>(std::string_view name, z20em::Model& model);
template <> void SnapshotArchive::visitEmNode<z20em::Node>(z20em::Node& node);

class TELECTRO20;
class Z20CcTalkBus;
class Z20Mpu5Barbus;
class MPU6_20;

template <> void SnapshotArchive::visitMpu5Barbus<Z20Mpu5Barbus>(Z20Mpu5Barbus& host);
template <>
void SnapshotArchive::visitMpu6Barbus<MPU6_20>(MPU6_20& board, const std::uint8_t* matrix,
                                               std::int32_t matrixSize);

namespace savestate_steps {

// The structure checksum of an electromechanical model: every node's type and name, every
// terminal's name and the position of its connection group, then the number of groups.
std::uint32_t emStructureChecksum(const z20em::Model& model);
// The ELECTRO machine's model, with the machine's sound manager on the context stack for the
// nodes' sounds.
void electroModel(SnapshotArchive& ar, std::string_view name, TELECTRO20& machine);
// The devices on a ccTalk line, in the bus's order, each by its exact class; a line with another
// number of devices is refused.
void ccTalkDevices(SnapshotArchive& ar, std::string_view name, Z20CcTalkBus& bus);
// The Barbus units of the MPU5 host and of the MPU6 board, at the member that holds their slots.
void mpu5BarbusUnits(SnapshotArchive& ar, std::string_view name, Z20Mpu5Barbus& host);
void mpu6BarbusUnits(SnapshotArchive& ar, std::string_view name, MPU6_20& board);
// A node sound's voice: its position in the innermost sound manager's effect voices.
void nodeSoundVoice(SnapshotArchive& ar, std::string_view name, z20em::WavRec& sound);

// The manager's two voice banks, each voice under NAME[i], with the manager on the context
// stack for the voices' sources.
void machineVoices(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager);
void effectVoices(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager);
// The effect slots' voice pairs: each pointer as a position in the effect voices, and its serial.
void effectSlots(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager);

// The YM2413's noise seed word, which its rhythm noise goes on from.
void ym2413Seed(SnapshotArchive& ar, std::string_view name, Z20Ym2413& chip);

// The YMZ280B's decoded tunes as their ROM ranges and modes, decoded again after a load. Modes
// other than 1-6, ranges longer than the chip's 16 MiB address space and lists whose ranges add up
// to more than kMaxTunesTotal bytes are refused in the check pass.
inline constexpr std::uint64_t kMaxTuneBytes = 1ull << 24;
inline constexpr std::uint64_t kMaxTunesTotal = 4 * kMaxTuneBytes;
void ymzTunes(SnapshotArchive& ar, std::string_view name, Z20Ymz280b& chip);

// The sampled-sound engine's decoded tunes: one checksum in the constants pass.
void samplePcm(SnapshotArchive& ar, std::string_view name, Sample& engine);
// The Pluto 5 voices' decoded samples, and the voices with their sources as offsets in the
// engine's Pluto 5 ROM.
void pl5Samples(SnapshotArchive& ar, std::string_view name, Sample& engine);
void pl5Voices(SnapshotArchive& ar, std::string_view name, Sample& engine);

} // namespace savestate_steps
