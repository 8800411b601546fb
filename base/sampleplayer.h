#pragma once
// What the machine object and the classic drivers need of the classic sampled-sound engine: one
// engine for the process and one in every machine block. The engine itself belongs to the sound
// library, which derives it from this class and installs its maker in samplePlayerFactory before
// the first machine is built; until then machines simply have no sample player.
#include <cstdint>
#include <functional>
#include <memory>

class Sample;

struct SampleVoiceState {
    bool active = false;
    int32_t position = 0;
    int32_t rate = 0;
    int32_t length = 0;
    uint32_t dataAddress = 0; // low 24 bits identify the sample data
    bool loop = false;
};

class SamplePlayer {
public:
    virtual ~SamplePlayer() = default;
    // Back to silence: slots, request channels, direct voices, notices and trigger count.
    virtual void reset() = 0;
    // Starts a sample on a request channel (0 or 1); sample 0 stops both channels.
    virtual void request(int sample, int channel) = 0;
    // Stops the request channels and direct voices and empties the finished-channel notices;
    // the trigger count stays.
    virtual void silence() = 0;
    virtual uint32_t triggers() const = 0;
    // One of the two direct sample voices; an inactive record for other numbers.
    virtual SampleVoiceState voice(int index) const = 0;
    // The sound library's engine behind this player, for the drivers and the audio render path
    // that drive it directly; null for players that are not that engine.
    virtual Sample* engine() { return nullptr; }
};

// Makes a new engine, or null when the sound library has not installed a maker.
using SamplePlayerFactory = std::function<std::unique_ptr<SamplePlayer>()>;
SamplePlayerFactory& samplePlayerFactory();
// The process's own engine (the default machine's), made on first call; null without a maker.
SamplePlayer* processSamplePlayer();
