/*
 * Forwards the machine's sample calls to a Sample engine and installs the maker of these players.
 * A player owns its engine or borrows one, and since every call goes through engine_, both kinds
 * act alike.
 */
#include "machine/host/sampleengine.h"

#include "sound/core/sample.h"

SampleEnginePlayer::SampleEnginePlayer() : own_(std::make_unique<Sample>()), engine_(own_.get()) {}

// own_ stays empty here, so destroying the player leaves the shared engine alone; that engine must
// outlive the player.
SampleEnginePlayer::SampleEnginePlayer(Sample& shared) : engine_(&shared) {}

SampleEnginePlayer::~SampleEnginePlayer() = default;

void SampleEnginePlayer::reset()
{
    engine_->clear();
}

void SampleEnginePlayer::request(int sample, int channel)
{
    engine_->play(sample, channel);
}

void SampleEnginePlayer::silence()
{
    for (Sample::Voice& v : engine_->voice)
        v.active = false;
    for (Sample::Pl5Voice& v : engine_->pl5voice)
        v.active = false;
    engine_->finishedN = 0;
}

uint32_t SampleEnginePlayer::triggers() const
{
    return engine_->plays_;
}

SampleVoiceState SampleEnginePlayer::voice(int index) const
{
    SampleVoiceState s;
    // Only voices 0 and 1 can be read; index 2 or -1 gives a default state.
    if (index != 0 && index != 1)
        return s;
    const Sample::Pl5Voice& v = engine_->pl5voice[static_cast<size_t>(index)];
    s.active = v.active;
    s.position = static_cast<int32_t>(v.pos);
    s.rate = v.rate;
    s.length = v.len;
    s.dataAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v.src));
    s.loop = v.loop;
    return s;
}

void installSampleEngine()
{
    static const bool installed = [] {
        SamplePlayerFactory& make = samplePlayerFactory();
        if (make)
            return true;
        // The process's player drives the engine the sound library keeps for the default
        // machine; every machine block gets an engine of its own.
        static bool makingProcess = false;
        make = [] {
            if (makingProcess)
                return std::unique_ptr<SamplePlayer>(
                    std::make_unique<SampleEnginePlayer>(Sample::instanceOrDefault(nullptr)));
            return std::unique_ptr<SamplePlayer>(std::make_unique<SampleEnginePlayer>());
        };
        // The flag is up for this call alone: a player made during it drives the shared engine,
        // one made later gets its own.
        makingProcess = true;
        processSamplePlayer();
        makingProcess = false;
        return true;
    }();
    (void)installed;
}
