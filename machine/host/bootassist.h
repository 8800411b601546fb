#pragma once
// Boot assistance: plays the operator that a machine with empty non-volatile memory waits for
// at power-on (a memory reset, then a clock to set), by reading its two text displays after
// every slice and pressing keys on a timetable. The state lives in the machine object, which
// steps it (MachineHost::bootAssist); the loader turns it on for the platforms that need it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct AlphaDeviceState;

struct BootAssistState {
    static constexpr size_t kMaxKeys = 256; // each list, as saved states record it

    bool on = false;
    int32_t state = 1; // 1 watching for the clock, 2 setting it, 3 done, 4 finished, 5 no display
    bool memReset = false;
    bool sawText = false;
    int32_t presses = 0;
    bool widened = false; // the extra switches joined the keys
    bool reinit = false;
    double reinitAt = -1.0;
    int32_t lastSw = -1;
    int32_t doneSw = -1;
    std::vector<int32_t> more; // extra switches, ascending
    double t = 0.0;            // machine seconds since load
    double clockSince = -1.0;
    double goneSince = -1.0;
    double nextPress = 0.0;
    double releaseAt = -1.0;
    int32_t pressSw = -1;
    uint64_t k = 0; // next key, modulo the list
    std::vector<int32_t> keys;

    // The values of a game load.
    void restart(bool enable, std::vector<int32_t> keyList, std::vector<int32_t> extra);
    // Still driving the machine (the cabinet view's turbo asks).
    bool busy() const;

    // Every field in saved-state order, as (name, reference); "more" comes last there.
    template <class Visitor> void visit(Visitor&& v)
    {
        v("on", on);
        v("state", state);
        v("memReset", memReset);
        v("sawText", sawText);
        v("presses", presses);
        v("widened", widened);
        v("reinit", reinit);
        v("reinitAt", reinitAt);
        v("lastSw", lastSw);
        v("doneSw", doneSw);
        v("t", t);
        v("clockSince", clockSince);
        v("goneSince", goneSince);
        v("nextPress", nextPress);
        v("releaseAt", releaseAt);
        v("pressSw", pressSw);
        v("k", k);
        v("keys", keys);
        v("more", more);
    }
};

// The text the assistance reads: 16 characters of the 8-bit display, "|", 16 of the 6-bit one;
// a null display adds nothing.
std::string bootAssistText(const AlphaDeviceState* first, const AlphaDeviceState* second);
// Whether a present, active display shows something other than blanks.
bool bootAssistReadable(const AlphaDeviceState* first, const AlphaDeviceState* second);
// A date (dd/dd/dd, "/" or "\") or "TIME" with a dd-dd pair.
bool bootAssistShowsClock(std::string_view text);

// The keys from the layout's buttons (name, switch): those named with "start" in layout order
// without repeats, else 6 and 5; the extra switches 0-15 of the other buttons, ascending.
void bootAssistKeys(const std::vector<std::pair<std::string, int>>& buttons, std::vector<int32_t>& keys,
                    std::vector<int32_t>& more);
