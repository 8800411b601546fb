// The sound types' special steps: a coin or note sound or a test sound refuses the save as busy,
// an effect whose WAV is missing after a load stops looping, and the YMZ280B's tune list is
// bounded before anything is decoded.
#include "base/snapshot/postloadfixups.h"
#include "machine/state/sound_generated.h"
#include "machine/state/statesteps.h"
#include "machine/state/tests/roundtrip.h"
#include "sound/core/soundmanager.h"
#include "sound/core/wavrec.h"
#include "sound/core/z20ymz280b.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a manager whose effect 2 is either a loaded sample of 400 values or left as an unloaded
// record, which stands for a WAV that was not found.
std::unique_ptr<Z20SoundManager> edgeManager(bool withEffect)
{
    auto m = std::make_unique<Z20SoundManager>();
    if (withEffect) {
        auto& fx = m->fxSamples[2];
        fx.data.assign(400, 900);
        fx.rate = 16000;
        fx.loaded = 1;
    }
    return m;
}

TEST(SoundStateEdges, PassingSoundsRefuseTheSaveAsBusy)
{
    {
        SCOPED_TRACE("a coin or note sound chaining its next sample");
        auto m = edgeManager(true);
        // What the next-sample function returns does not matter here: a voice that still holds one
        // is enough to refuse the save.
        ASSERT_TRUE(m->playSample(2, [] { return nullptr; }));
        const statetest::Saved s = statetest::saveObject(*m);
        EXPECT_TRUE(s.busy);
        EXPECT_NE(s.error.find("coin / note effect"), std::string::npos) << s.error;
    }
    {
        SCOPED_TRACE("a test sound, which is not part of the machine");
        auto m = edgeManager(false);
        Z20SoundManager::SampleData testSound;
        testSound.data.assign(100, 5);
        testSound.loaded = 1;
        // The voice plays from a sample outside the manager's own lists, so no stored list and
        // index could name it on loading.
        m->voice[3].src = &testSound;
        m->voice[3].state = 3;
        const statetest::Saved s = statetest::saveObject(*m);
        EXPECT_TRUE(s.busy);
        EXPECT_NE(s.error.find("test sound"), std::string::npos) << s.error;
    }
    {
        // The counterpart to the two refusals: a loaded effect that nobody is playing does not
        // hold up a save.
        SCOPED_TRACE("the same manager idle saves");
        auto m = edgeManager(true);
        const statetest::Saved s = statetest::saveObject(*m);
        EXPECT_FALSE(s.busy);
        EXPECT_EQ(s.error, "");
    }
}

TEST(SoundStateEdges, MissingEffectWavKeepsTheUnloadedRecordAndStopsTheLoop)
{
    auto a = edgeManager(true);
    z20em::WavRec r;
    r.index = 2;
    r.loop = 1;
    a->startSample(r);
    ASSERT_NE(r.voice, nullptr);
    // Turns the voice pointer into its position in fxVoice, so that the same voice can be found in
    // the second manager.
    const auto k = static_cast<std::size_t>(r.voice - a->fxVoice.data());
    const statetest::Saved s = statetest::saveObject(*a);
    ASSERT_EQ(s.error, "");

    auto b = edgeManager(false); // no WAV file is found here
    std::vector<std::string> missing;
    // Set before the load so that a message from the load itself is collected, too.
    b->logHook = [&missing](const char* kind, int, const std::string&) { missing.emplace_back(kind); };
    SnapshotArchive load(SnapshotArchive::Load);
    load.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
    load.visit(*b);
    ASSERT_FALSE(load.failed) << load.error;
    EXPECT_EQ(b->fxVoice[k].src, &b->fxSamples[2]);
    EXPECT_EQ(b->fxSamples[2].loaded, 0);
    EXPECT_EQ(b->fxVoice[k].loop, 1) << "the loop goes only once every voice is in place";
    // The list of fixups is shared and not part of the manager, so the count of 1 also requires
    // that nothing was left in it by earlier work.
    EXPECT_EQ(postLoadFixups().size(), 1u);
    // Ends the loop of the voice without a sample and empties the list, so the fixup cannot run
    // again on a later load.
    runPostLoadFixups();
    EXPECT_EQ(b->fxVoice[k].loop, 0);
    EXPECT_TRUE(postLoadFixups().empty());
    EXPECT_EQ(missing, std::vector<std::string>{"wav missing"});
}

// Saves one valid playing effect and then damages a single field per case. Each case works on its
// own copy of the bytes and on a fresh manager, so one refusal cannot affect the next.
TEST(SoundStateEdges, StoredVoiceSourcesOutOfRangeAreRefused)
{
    auto a = edgeManager(true);
    z20em::WavRec r;
    r.index = 2;
    a->startSample(r);
    const statetest::Saved s = statetest::saveObject(*a);
    const struct {
        const char* path;
        std::int32_t value;
    } cases[] = {
        {"voice[0].src.list", 2},   {"voice[0].src.list", -2},    {"fxVoice[0].src.index", 55},
        {"fxVoice[0].src.list", 3}, {"fxVoice[0].src.index", -1}, {"slot[0].v", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + std::to_string(c.value));
        std::size_t offset = 0;
        std::size_t width = 0;
        // Looks the field up by its path, so the cases do not depend on the byte layout of the
        // whole manager.
        ASSERT_TRUE(statetest::fieldAt(s, c.path, offset, width));
        statetest::Saved bad = s;
        // Copies only as many bytes as the field has, the low ones on a little-endian host: -2
        // becomes FE in a one-byte field and FE FF in a two-byte one.
        std::memcpy(bad.bytes.data() + offset, &c.value, width);
        auto fresh = edgeManager(true);
        const auto before = statetest::saveObject(*fresh).bytes;
        const std::string error = statetest::readObject(SnapshotArchive::Check, *fresh, bad);
        EXPECT_NE(error, "");
        // The source cases must fail with exactly this message; the slot's voice number is held
        // only to being refused.
        if (std::string(c.path).find("src") != std::string::npos)
            EXPECT_EQ(error, "sound voice source out of range");
        EXPECT_EQ(statetest::saveObject(*fresh).bytes, before);
    }
}

// The saved tune list: a range as long as the chip's address space is taken (silent, without a
// buffer), one byte more, an unknown mode or too much in total is refused before decoding.
TEST(SoundStateEdges, YmzTuneListIsBoundedBeforeDecoding)
{
    using Tune = Z20Ymz280b::Tune;
    // 16777216 is 2 to the 24th, or 16 MiB.
    constexpr std::uint32_t kSpan = 16777216u;
    struct Case {
        const char* name;
        std::vector<Tune> tunes;
        bool accepted;
    };
    // The length is judged as end minus start: the first case ends at 16777232, past the span
    // itself, yet is exactly one span long and accepted. The total is bounded separately at four
    // spans, 67108864 bytes, so five tunes of an acceptable length each are refused together.
    const std::vector<Case> cases = {
        {"16 MiB silent", {Tune{0x10, 0x10 + kSpan, 5, {}}}, true},
        {"one byte more", {Tune{0x10, 0x10 + kSpan + 1, 5, {}}}, false},
        {"every silent mode", {Tune{0, 100, 4, {}}, Tune{0, 101, 6, {}}, Tune{3, 9, 5, {}}}, true},
        {"mode 7", {Tune{0, 100, 7, {}}}, false},
        {"mode 0", {Tune{0, 100, 0, {}}}, false},
        {"end before start", {Tune{100, 50, 2, {}}}, false},
        {"four address spaces in total", std::vector<Tune>(4, Tune{0, kSpan, 4, {}}), true},
        {"more than four in total", std::vector<Tune>(5, Tune{0, kSpan, 4, {}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Ymz280b a;
        a.tunes = c.tunes;
        const statetest::Saved s = statetest::saveObject(a);
        // Saving succeeds for the bad lists as well, so the bounds are enforced by the reading
        // side.
        ASSERT_EQ(s.error, "");
        Z20Ymz280b fresh;
        // The receiver holds one recognisable tune with the sample 7. After a refusal it must
        // still be there, and after a load it must have been replaced.
        fresh.tunes.push_back(Tune{1, 2, 2, {7}});
        const std::string check = statetest::readObject(SnapshotArchive::Check, fresh, s);
        if (!c.accepted) {
            EXPECT_NE(check.find("value out of range for this system"), std::string::npos) << check;
            // The size is asserted first because the next line indexes the vector.
            ASSERT_EQ(fresh.tunes.size(), 1u);
            EXPECT_EQ(fresh.tunes[0].samples, std::vector<std::int16_t>{7});
            continue;
        }
        // Accepted lists go through the check and then the load on the same object, and the loaded
        // tunes are compared one by one in their stored order.
        ASSERT_EQ(check, "");
        ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, fresh, s), "");
        ASSERT_EQ(fresh.tunes.size(), c.tunes.size());
        for (std::size_t t = 0; t < c.tunes.size(); ++t) {
            EXPECT_EQ(fresh.tunes[t].start, c.tunes[t].start);
            EXPECT_EQ(fresh.tunes[t].end, c.tunes[t].end);
            EXPECT_EQ(fresh.tunes[t].mode, c.tunes[t].mode);
            EXPECT_TRUE(fresh.tunes[t].samples.empty()) << "a silent tune has no buffer";
        }
    }
}

} // namespace
