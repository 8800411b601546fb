#pragma once
// The classic sampled-sound engine (the sound library's Sample) as the machine's sample player:
// the process's engine for the default machine, an engine of its own in every machine block.
#include <memory>

#include "base/sampleplayer.h"

class Sample;

class SampleEnginePlayer final : public SamplePlayer {
public:
    // Owns a new engine.
    SampleEnginePlayer();
    // Drives an engine owned elsewhere (the process's).
    explicit SampleEnginePlayer(Sample& shared);
    ~SampleEnginePlayer() override;

    void reset() override;
    void request(int sample, int channel) override;
    void silence() override;
    uint32_t triggers() const override;
    SampleVoiceState voice(int index) const override;
    Sample* engine() override { return engine_; }

private:
    std::unique_ptr<Sample> own_;
    Sample* engine_;
};

// Makes the engine the maker of every machine's sample player unless a maker is installed
// already (tests install fakes). Called before the first machine is built.
void installSampleEngine();
