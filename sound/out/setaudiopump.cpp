/*
 * Mixes several sample sources into one mono stream on a thread of its own, paced by the steady
 * clock. Producers push into per-source rings; about every 5 ms the pump thread works out how many
 * samples are due, sums what the sources hold and passes the block to the sink, or to the audio
 * output when that is in use. A source has to build up a small reserve before it is heard, and
 * again after it runs dry or is muted. Sources are added before samples are pushed to them, and
 * the counters record what was mixed, dropped or missing.
 */
#include "sound/out/setaudiopump.h"

#include "sound/out/audiooutput.h"

#include <algorithm>
#include <chrono>

std::uint64_t SetAudioPump::Source::queued() const
{
    const std::uint64_t size = ring.size();
    if (size == 0)
        return 0;
    const std::uint64_t w = writeIndex.load(std::memory_order_acquire);
    const std::uint64_t r = readIndex.load(std::memory_order_acquire);
    return (w + size - r) % size;
}

SetAudioPump::SetAudioPump(int rate) : rate_(rate) {}

SetAudioPump::~SetAudioPump()
{
    stop();
    // Destroying the pump from its own sink is a caller error: the thread cannot join itself, so
    // it is detached rather than taking the whole process down in the thread handle's destructor.
    if (thread_.joinable())
        thread_.detach();
}

int SetAudioPump::addSource()
{
    const int n = sourceCount_.load(std::memory_order_acquire);
    if (n >= kMaxSources)
        return -1;
    auto s = std::make_unique<Source>();
    // A quarter second of samples, and at least two slots, since one always stays empty and the
    // index arithmetic divides by the size.
    s->ring.assign(static_cast<std::size_t>(std::max(rate_ / 4, 2)), 0);
    sources_[static_cast<std::size_t>(n)] = std::move(s);
    // The count is raised after the pointer is in place, so a thread that acquires the new count
    // finds a complete source.
    sourceCount_.store(n + 1, std::memory_order_release);
    return n;
}

void SetAudioPump::push(int source, const std::int16_t* samples, int count)
{
    if (source < 0 || source >= sourceCount() || count <= 0 || !samples)
        return;
    Source& s = *sources_[static_cast<std::size_t>(source)];
    // Counts everything offered, including samples that are then dropped.
    s.pushed.fetch_add(static_cast<std::uint64_t>(count), std::memory_order_relaxed);
    if (s.muted.load(std::memory_order_acquire)) {
        s.dropped.fetch_add(static_cast<std::uint64_t>(count), std::memory_order_relaxed);
        return;
    }
    const std::uint64_t size = s.ring.size();
    const std::uint64_t cap = static_cast<std::uint64_t>(rate_) * 80 / 1000;
    std::uint64_t w = s.writeIndex.load(std::memory_order_relaxed);
    const std::uint64_t r = s.readIndex.load(std::memory_order_acquire);
    const std::uint64_t q = (w + size - r) % size;
    std::uint64_t copied = 0;
    // Stops at 80 ms queued or a full ring. At 48000 Hz the cap is 3840, so with 3800 queued a
    // push of 100 stores 40 and drops 60; the newest samples are the ones lost.
    while (copied < static_cast<std::uint64_t>(count) && q + copied < cap && (w + 1) % size != r) {
        s.ring[w] = samples[copied];
        w = (w + 1) % size;
        ++copied;
    }
    s.dropped.fetch_add(static_cast<std::uint64_t>(count) - copied, std::memory_order_relaxed);
    s.writeIndex.store(w, std::memory_order_release);
}

void SetAudioPump::setSourceMuted(int source, bool muted)
{
    if (source < 0 || source >= sourceCount())
        return;
    sources_[static_cast<std::size_t>(source)]->muted.store(muted, std::memory_order_release);
}

bool SetAudioPump::sourceMuted(int source) const
{
    if (source < 0 || source >= sourceCount())
        return false;
    return sources_[static_cast<std::size_t>(source)]->muted.load(std::memory_order_acquire);
}

SetAudioPump::Stats SetAudioPump::sourceStats(int source) const
{
    Stats st;
    if (source < 0 || source >= sourceCount())
        return st;
    const Source& s = *sources_[static_cast<std::size_t>(source)];
    st.pushed = s.pushed.load(std::memory_order_relaxed);
    st.mixed = s.mixed.load(std::memory_order_relaxed);
    st.dropped = s.dropped.load(std::memory_order_relaxed);
    st.starved = s.starved.load(std::memory_order_relaxed);
    return st;
}

void SetAudioPump::mix(std::int16_t* out, int n)
{
    n = std::clamp(n, 0, kMaxBlock);
    std::fill_n(mixBuf_.begin(), n, 0);
    const int count = sourceCount();
    // The reserve is 15 ms, 720 samples at 48000 Hz.
    const std::uint64_t primeAt = static_cast<std::uint64_t>(rate_) * 15 / 1000;
    for (int i = 0; i < count; ++i) {
        Source& s = *sources_[static_cast<std::size_t>(i)];
        const std::uint64_t size = s.ring.size();
        if (s.muted.load(std::memory_order_acquire)) {
            // Skips whatever is still queued, so unmuting does not play old sound; clearing primed
            // makes the source build its reserve again.
            s.readIndex.store(s.writeIndex.load(std::memory_order_acquire), std::memory_order_release);
            s.primed.store(false, std::memory_order_relaxed);
            continue;
        }
        const std::uint64_t w = s.writeIndex.load(std::memory_order_acquire);
        std::uint64_t r = s.readIndex.load(std::memory_order_relaxed);
        const std::uint64_t q = (w + size - r) % size;
        if (!s.primed.load(std::memory_order_relaxed) && q < primeAt) {
            // An empty source counts as idle; one that holds some samples but is still below the
            // reserve counts as starved for the whole block.
            if (q > 0)
                s.starved.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
            continue;
        }
        s.primed.store(true, std::memory_order_relaxed);
        const std::uint64_t t = std::min<std::uint64_t>(q, static_cast<std::uint64_t>(n));
        for (std::uint64_t k = 0; k < t; ++k) {
            mixBuf_[k] += s.ring[r];
            r = (r + 1) % size;
        }
        s.readIndex.store(r, std::memory_order_release);
        s.mixed.fetch_add(t, std::memory_order_relaxed);
        // Ran dry within the block: the rest stays silent for this source. A source holding
        // exactly n samples stays primed and is caught on the next call if nothing more arrives.
        if (t < static_cast<std::uint64_t>(n)) {
            s.starved.fetch_add(static_cast<std::uint64_t>(n) - t, std::memory_order_relaxed);
            s.primed.store(false, std::memory_order_relaxed);
        }
    }
    // Clamped after all sources are summed, so two samples of 30000 give 32767 instead of wrapping
    // to a negative value.
    for (int k = 0; k < n; ++k)
        out[k] = static_cast<std::int16_t>(std::clamp(mixBuf_[static_cast<std::size_t>(k)], -32768, 32767));
}

void SetAudioPump::start(bool toDevice)
{
    if (thread_.joinable())
        return;
    // A sink takes the place of the device. If the device cannot be opened, the thread still runs
    // and drains the sources, and the mixed blocks go nowhere.
    useDevice_ = toDevice && !sink && audioOpen(rate_, 1);
    stopFlag_.store(false, std::memory_order_release);
    thread_ = std::thread([this] { audioPump(); });
}

bool SetAudioPump::stop()
{
    stopFlag_.exchange(true, std::memory_order_acq_rel);
    // Called from the sink, the pump cannot join itself. The loop ends once the sink returns, but
    // the thread stays joinable, so start() does nothing until another thread calls stop().
    if (pumpId_.load(std::memory_order_acquire) == std::this_thread::get_id())
        return false;
    if (!thread_.joinable())
        return true;
    thread_.join();
    thread_ = std::thread();
    // Thread ids can be reused, so a stale one could make an unrelated caller look like the pump.
    pumpId_.store(std::thread::id(), std::memory_order_release);
    return true;
}

void SetAudioPump::audioPump()
{
    pumpId_.store(std::this_thread::get_id(), std::memory_order_release);
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(5);
    auto due = Clock::now();
    auto last = due;
    double acc = 0.0;
    while (!stopFlag_.load(std::memory_order_acquire)) {
        const auto target = due + period;
        for (auto now = Clock::now(); now < target; now = Clock::now()) {
            // Rounded up to whole milliseconds, so a remainder below one still sleeps instead of
            // spinning.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(target - now);
            std::this_thread::sleep_for(left);
        }
        const auto now = Clock::now();
        // Uses measured time, so a late wake yields a larger block. The fraction carries over: at
        // 44100 Hz, 5 ms is 220.5 samples, giving 220 and then 221.
        acc += std::chrono::duration<double>(now - last).count() * rate_;
        last = now;
        int n = static_cast<int>(acc);
        acc -= n;
        // Samples above the block limit are not made up later, since acc has already been reduced
        // by the full amount.
        n = std::min(n, kMaxBlock);
        if (n >= 1) {
            mix(outBuf_.data(), n);
            mixedTotal_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
            if (sink)
                sink(outBuf_.data(), n);
            else if (useDevice_)
                audioWrite(outBuf_.data(), n);
        }
        // Small delays keep the original schedule: waking 7 ms late, the next target has already
        // passed and the loop runs again at once. Beyond 50 ms the schedule restarts from now,
        // which avoids a burst of catch-up rounds.
        due = (now - target > std::chrono::milliseconds(50)) ? now : target;
    }
}
