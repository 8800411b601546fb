/*
 * Decides from regular looks at reels, lamps and displays when a machine has finished booting.
 * Machine time fed to advance is cut into looks; a look updates the quiet time and the current
 * window, and closeWindow compares a full window with the one before. The start call takes the
 * reel positions that the first look is compared with.
 */
#include "ui/cabinet/bootwatch.h"

#include <algorithm>

// A window that overflowed equals nothing, not even itself, because its picture list is
// incomplete. The lists are sorted, so the order in which the pictures appeared does not matter.
bool BootWatch::Window::operator==(const Window& o) const
{
    return anyLit[0] == o.anyLit[0] && anyLit[1] == o.anyLit[1] && allLit[0] == o.allLit[0] &&
           allLit[1] == o.allLit[1] && !overflow && !o.overflow && pictures == o.pictures;
}

void BootWatch::start()
{
    machineMs = quietMs = 0.0;
    looks = 0;
    reelsMoved = lampsSeen = textSeen = false;
    steadyWindows = 0;
    for (int r = 0; r < kReels; ++r)
        reelPositions[r] = machine.reelPosition ? machine.reelPosition(r) : 0;
    current_ = previous_ = Window{};
    havePrevious_ = false;
    windowMs_ = owedMs_ = 0.0;
    verdict_ = Verdict::Booting;
}

void BootWatch::closeWindow()
{
    // A count of 1 already means two equal windows; the first window after a start has nothing to
    // match and gives 0.
    steadyWindows = havePrevious_ && current_ == previous_ ? steadyWindows + 1 : 0;
    previous_ = std::move(current_);
    havePrevious_ = true;
    current_ = Window{};
    windowMs_ = 0.0;
}

BootWatch::Verdict BootWatch::look()
{
    if (verdict_ != Verdict::Booting)
        return verdict_;
    machineMs += kLookMs;
    ++looks;
    if (machineMs > kVideoBootMs && machine.videoUp && machine.videoUp())
        return verdict_ = Verdict::VideoUp;

    bool moved = false;
    for (int r = 0; r < kReels; ++r) {
        const int p = machine.reelPosition ? machine.reelPosition(r) : 0;
        if (p != reelPositions[r]) {
            reelPositions[r] = p;
            moved = true;
        }
    }
    if (moved) {
        reelsMoved = true;
        quietMs = 0.0;
    } else {
        quietMs += kLookMs;
    }

    std::uint64_t lit[2] = {0, 0};
    if (machine.lampOn)
        for (int n = 0; n < kLamps; ++n)
            if (machine.lampOn(n))
                lit[n / 64] |= 1ull << (n % 64);
    lampsSeen = lampsSeen || lit[0] != 0 || lit[1] != 0;
    for (int w = 0; w < 2; ++w) {
        current_.anyLit[w] |= lit[w];
        // A blinking lamp ends up in anyLit but not in allLit, a steady one in both.
        current_.allLit[w] &= lit[w];
    }
    const std::uint64_t picture = machine.displays ? machine.displays() : 0;
    textSeen = textSeen || picture != 0;
    auto& seen = current_.pictures;
    if (const auto at = std::lower_bound(seen.begin(), seen.end(), picture);
        at == seen.end() || *at != picture) {
        if (seen.size() < kDisplayPictures)
            seen.insert(at, picture);
        else
            current_.overflow = true;
    }
    windowMs_ += kLookMs;
    if (windowMs_ >= kWindowMs)
        closeWindow();

    // The steady windows must show something: a machine still dark in its memory test has not
    // started, however still it stands.
    const bool shows = havePrevious_ && (previous_.anyLit[0] != 0 || previous_.anyLit[1] != 0 ||
                                         std::any_of(previous_.pictures.begin(), previous_.pictures.end(),
                                                     [](std::uint64_t p) { return p != 0; }));
    const bool assisting = machine.bootAssistBusy && machine.bootAssistBusy();
    // The earliest look that can pass is number 301, at 4816 ms: two windows of 150 looks are
    // complete at 4800 ms, but the quiet time must exceed that.
    if (shows && steadyWindows > 0 && quietMs > kSettleQuietMs && !assisting)
        return verdict_ = Verdict::Settled;
    if (machineMs >= (assisting ? kAssistedBootLimitMs : kBootLimitMs))
        return verdict_ = Verdict::TimeLimit;
    return Verdict::Booting;
}

BootWatch::Verdict BootWatch::advance(double ms)
{
    // The remainder is carried over: 40 ms gives two looks and leaves 8 ms owed.
    owedMs_ += ms;
    while (verdict_ == Verdict::Booting && owedMs_ >= kLookMs) {
        owedMs_ -= kLookMs;
        look();
    }
    return verdict_;
}
