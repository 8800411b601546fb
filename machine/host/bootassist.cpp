/*
 * Steps a state machine that presses switches according to what two text displays show. After each
 * slice bootAssist advances its own clock, joins both displays into one text, notes what it has
 * seen and then acts on the state: it waits for a steady clock, presses keys while the clock is
 * shown, and rests once it has gone. Without readable text it presses blind. A message that the
 * machine is initialising starts the watch again, and after 240 machine seconds everything stops
 * for good. Presses and releases happen in different calls, linked by pressSw and releaseAt.
 */
#include "machine/host/bootassist.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/diagswitch.h"
#include "base/displaysources.h"
#include "machine/host/machinehost.h"

namespace {

vorn::DiagSwitch keysLog("TAMB_KEYS", vorn::EnvMeaning::Set);

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

// Two digits, a separator from seps, two digits, and so on for pairs pairs.
bool hasPairs(std::string_view text, int pairs, std::string_view seps)
{
    // Three characters per pair less the last separator: 8 for "12/31/99", 5 for "12-31". A
    // shorter text never enters the loop.
    const size_t width = static_cast<size_t>(pairs) * 3 - 1;
    for (size_t i = 0; i + width <= text.size(); ++i) {
        bool ok = true;
        for (size_t j = 0; j < width && ok; ++j) {
            const char c = text[i + j];
            // Places 2, 5 and so on within the window hold separators, the others digits.
            ok = j % 3 == 2 ? seps.find(c) != std::string_view::npos : isDigit(c);
        }
        if (ok)
            return true;
    }
    return false;
}

} // namespace

void BootAssistState::restart(bool enable, std::vector<int32_t> keyList, std::vector<int32_t> extra)
{
    *this = BootAssistState{};
    on = enable;
    keys = std::move(keyList);
    more = std::move(extra);
    // Both lists are cut to the length a saved state records.
    if (keys.size() > kMaxKeys)
        keys.resize(kMaxKeys);
    if (more.size() > kMaxKeys)
        more.resize(kMaxKeys);
}

bool BootAssistState::busy() const
{
    if (!on)
        return false;
    if (state == 2 || state == 5)
        return true;
    // While watching, it counts as busy until text has been seen with neither a memory reset nor a
    // new initialisation noted.
    return state == 1 && !(!memReset && sawText && !reinit);
}

std::string bootAssistText(const AlphaDeviceState* first, const AlphaDeviceState* second)
{
    std::string text;
    if (first) {
        for (uint16_t c : first->chars)
            text.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : ' ');
    }
    text.push_back('|');
    if (second) {
        for (uint16_t raw : second->chars) {
            // The low six bits are the character: 1 becomes 65, "A", while 48 stays "0".
            const int c = raw & 63;
            text.push_back(static_cast<char>(c < 32 ? c + 64 : c));
        }
    }
    return text;
}

bool bootAssistReadable(const AlphaDeviceState* first, const AlphaDeviceState* second)
{
    if (first && first->active &&
        std::any_of(first->chars.begin(), first->chars.end(), [](uint16_t c) { return c >= 33 && c <= 126; }))
        return true;
    return second && second->active &&
           std::any_of(second->chars.begin(), second->chars.end(), [](uint16_t c) {
               // Codes 0 and 32 both count as blank, although bootAssistText writes code 0 as "@".
               const int code = c & 63;
               return code != 0 && code != 32;
           });
}

bool bootAssistShowsClock(std::string_view text)
{
    if (hasPairs(text, 3, "/\\"))
        return true;
    return text.size() >= 4 && contains(text, "TIME") && hasPairs(text, 2, "-");
}

void bootAssistKeys(const std::vector<std::pair<std::string, int>>& buttons, std::vector<int32_t>& keys,
                    std::vector<int32_t>& more)
{
    keys.clear();
    more.clear();
    for (const auto& [name, sw] : buttons) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (contains(lower, "start")) {
            // A start button outside 0-127 is dropped, and does not join the extra switches
            // either.
            if (sw >= 0 && sw <= 127 && std::find(keys.begin(), keys.end(), sw) == keys.end())
                keys.push_back(sw);
        } else if (sw >= 0 && sw <= 15) {
            more.push_back(sw);
        }
    }
    if (keys.empty())
        keys = {6, 5};
    // unique removes only neighbouring repeats, so the list has to be sorted first.
    std::sort(more.begin(), more.end());
    more.erase(std::unique(more.begin(), more.end()), more.end());
}

void MachineHost::bootAssistPress()
{
    BootAssistState& b = boot;
    // After three rounds without success the extra switches join in: with keys 6 and 5 that is
    // before the seventh press.
    if (!b.widened && static_cast<size_t>(b.presses) >= 3 * b.keys.size()) {
        b.widened = true;
        for (int32_t sw : b.more) {
            if (std::find(b.keys.begin(), b.keys.end(), sw) == b.keys.end())
                b.keys.push_back(sw);
        }
    }
    // The callers check that keys is not empty, as the modulo needs. k runs on when the list
    // grows: at k = 6 a list of five continues at index 1.
    const int32_t sw = b.keys[b.k % b.keys.size()];
    ++b.k;
    ++b.presses;
    pressSwitch(sw);
    b.pressSw = sw;
}

void MachineHost::bootAssist(uint32_t done)
{
    BootAssistState& b = boot;
    // State 4 is final until a restart, and the rate check keeps the division below from dividing
    // by zero.
    if (!b.on || b.state == 4 || cyclesPerSecond < 1)
        return;
    const bool log = keysLog.on();
    const double before = b.t;
    b.t += static_cast<double>(done) / cyclesPerSecond;
    // True when the slice crosses a multiple of ten seconds, as from 9.9 to 10.1.
    if (log && std::floor(b.t / 10.0) != std::floor(before / 10.0))
        std::printf("[boot assist] t=%.0f s state %d text %d mem reset %d\n", b.t, b.state, b.sawText ? 1 : 0,
                    b.memReset ? 1 : 0);

    AlphaDeviceState first, second;
    const bool hasFirst = displays.alphaDevice && displays.alphaDevice(first);
    const bool hasSecond = displays.epochAlphaDevice && displays.epochAlphaDevice(second);
    const std::string text = bootAssistText(hasFirst ? &first : nullptr, hasSecond ? &second : nullptr);
    // Stays set until restart, and so keeps busy true in state 1. With both displays absent the
    // text is just "|", which the length test rules out.
    if (text.size() > 8 && contains(text, "MEM RESET"))
        b.memReset = true;
    if (!b.sawText && bootAssistReadable(hasFirst ? &first : nullptr, hasSecond ? &second : nullptr)) {
        b.sawText = true;
        if (log)
            std::printf("[boot assist] display text at %.1f s: '%s'\n", b.t, text.c_str());
    }
    const bool clock = bootAssistShowsClock(text);

    if ((b.state == 3 || b.reinit) && text.size() > 8 &&
        (contains(text, "INITIALIS") || contains(text, "RESETTING"))) {
        // Renewed in each slice that shows the message, so the 30-second limit below counts from
        // its last appearance.
        b.reinitAt = b.t;
        if (b.state == 3) {
            b.state = 1;
            b.reinit = true;
            b.clockSince = b.goneSince = -1.0;
            if (log)
                std::printf("[boot assist] initialising again at %.1f s: watching for the clock\n", b.t);
        }
    }
    // State 3 is entered only with no key held, so returning before the release step leaves
    // nothing pressed.
    if (b.state == 3) {
        if (b.t > 240.0)
            b.state = 4;
        return;
    }

    // Comes before the states are handled, so a key due for release is up before another can go
    // down.
    if (b.pressSw >= 0 && b.t >= b.releaseAt) {
        releaseSwitch(b.pressSw);
        b.pressSw = -1;
    }
    const bool free = b.pressSw == -1;
    if (b.t > 240.0) {
        if (b.pressSw >= 0)
            releaseSwitch(b.pressSw);
        b.pressSw = -1;
        b.state = 4;
        return;
    }

    if (b.state == 1) {
        if (b.sawText || b.t < 20.0) {
            if (clock) {
                if (b.clockSince < 0.0)
                    b.clockSince = b.t;
                // The clock must show without a break: first seen at 31.0 s, it starts the
                // pressing at 34.0 s. One slice without it starts the count afresh.
                if (b.t - b.clockSince >= 3.0) {
                    b.state = 2;
                    b.nextPress = b.t;
                    // The second time round, only the key that was pressed last before the clock
                    // went away is used, with the counters reset for the new list.
                    if (b.reinit && b.doneSw >= 0) {
                        b.keys = {b.doneSw};
                        b.k = 0;
                        b.presses = 0;
                        b.widened = false;
                    }
                    b.reinit = false;
                }
            } else {
                b.clockSince = -1.0;
                if (b.reinit && b.t - b.reinitAt > 30.0) {
                    b.reinit = false;
                    b.state = 3;
                }
            }
            return;
        }
        // No readable text by 20 s: press blind, from now on.
        b.state = 5;
        // Falls through to the next block, so the first blind press can come in this same slice.
        b.nextPress = b.t;
    }

    if (b.state == 5) {
        // Text has turned up after all, so watching resumes; a key still held is released by the
        // step above in a later slice.
        if (b.sawText) {
            b.state = 1;
        } else if (free) {
            // Blind presses come 5 s apart, each held for about 0.3 s, and end at 120 s.
            if (b.t >= 120.0) {
                b.state = 3;
            } else if (b.t >= b.nextPress && !b.keys.empty()) {
                bootAssistPress();
                b.nextPress = b.t + 5.0;
                b.releaseAt = b.t + 0.3;
                if (log)
                    std::printf("[boot assist] no readable display: switch %d at %.1f s\n", b.pressSw, b.t);
            }
        }
        return;
    }

    // Setting the time (any other state counts as this one).
    if (clock) {
        b.goneSince = -1.0;
        if (free && b.t >= b.nextPress && !b.keys.empty()) {
            bootAssistPress();
            // Kept because the press after which the clock disappears is the one that finished the
            // setting; it becomes doneSw below.
            b.lastSw = b.pressSw;
            b.nextPress = b.t + 2.5;
            b.releaseAt = b.t + 0.3;
            if (log)
                std::printf("[boot assist] time set: switch %d at %.1f s\n", b.pressSw, b.t);
        }
    } else {
        if (b.goneSince < 0.0)
            b.goneSince = b.t;
        // The clock must be gone for 5 s, so a short blank between screens does not end the
        // setting, and the last key must be up before state 3.
        if (b.t - b.goneSince >= 5.0 && free) {
            b.state = 3;
            b.doneSw = b.lastSw;
            if (log)
                std::printf("[boot assist] time set done at %.1f s\n", b.t);
        }
    }
}
