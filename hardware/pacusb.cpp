// The program's own USB I/O board: its reports, displays, clock, inputs and keys.
#include "base/errorlog.h"
#include "hardware/pacio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Command bytes travel in byte 1 of a report; byte 0 stays zero.
constexpr uint8_t kUsbOutputCommand = 0x83;
constexpr uint8_t kUsbFinalCommand = 0x85;
constexpr uint8_t kUsbDisplayTest = 0x86;
constexpr uint8_t kUsbInputTest = 0x87;
constexpr uint8_t kDigitMinus = 10;
constexpr uint8_t kDigitBlank = 15;
constexpr uint8_t kDigitPoint = 0x80;
constexpr int kFirstDigit = 10; // byte of display 1's left digit
// A read waits no longer than this, so that a board that stopped answering cannot hold the
// worker past a stop.
constexpr int kUsbReadTimeoutMs = 50;
// A held input presses again after 50 polls, then every 4.
constexpr int kRepeatFirst = 50;
constexpr int kRepeatNext = 4;

// Anything but a digit or a minus becomes a blank, including the padding spaces of the formatted
// text.
uint8_t digitCode(char c)
{
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c == '-')
        return kDigitMinus;
    return kDigitBlank;
}

// Eight digit codes from text that must hold exactly eight digits (and at most one full stop
// after one of them); eight dashes when it does not.
void fillDisplay(const char* text, uint8_t* out)
{
    int n = 0;
    bool fits = true;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') {
            if (n == 0) {
                fits = false;
                break;
            }
            // The full stop takes no cell of its own but sets the top bit of the digit before it.
            // "   -12.50" has nine characters and fills eight cells: three blanks, a minus, 1,
            // 0x82, 5 and 0.
            out[n - 1] |= kDigitPoint;
            continue;
        }
        // Tested before the store, so a ninth digit never lands past the eight bytes of out. Cells
        // already filled are overwritten with dashes below.
        if (n == 8) {
            fits = false;
            break;
        }
        out[n++] = digitCode(*p);
    }
    if (!fits || n != 8)
        std::fill(out, out + 8, kDigitMinus);
}

// The width is a minimum, so 99999999 and -9999999 still fit, while longer numbers come out as
// eight dashes.
void formatInt(int v, uint8_t* out)
{
    char text[32];
    std::snprintf(text, sizeof text, "%8d", v);
    fillDisplay(text, out);
}

// Nine characters with two decimals leave exactly eight cells once the point is folded in. 1000000
// needs nine cells and shows dashes. Letters have no digit code, so nan and inf appear blank and
// -inf as a lone minus.
void formatReal(float v, uint8_t* out)
{
    char text[64];
    if (std::isnan(v))
        std::snprintf(text, sizeof text, "%8s", "nan");
    else if (std::isinf(v))
        std::snprintf(text, sizeof text, "%8s", v < 0 ? "-inf" : "inf");
    else
        std::snprintf(text, sizeof text, "%9.2f", double(v));
    fillDisplay(text, out);
}

void setTwoDigits(uint8_t* at, int v)
{
    v = std::clamp(v, 0, 99);
    at[0] = uint8_t(v / 10);
    at[1] = uint8_t(v % 10);
}

} // namespace

// Takes no lock itself, though it changes buffers that the other methods touch under mutex_; the
// caller must hold it.
void PacIo::resetUsbLocked()
{
    std::fill(std::begin(usbCandidate_), std::end(usbCandidate_), uint8_t(0));
    std::fill(std::begin(usbStable_), std::end(usbStable_), uint8_t(0));
    // No real second equals -1, so the next clock report is sure to fill in its digits.
    usbClockSecond_ = -1;
    usbReset_ = 1;
    usbSentTest_ = 0;
    testFlags = 0;
    std::fill(std::begin(usbClock_), std::end(usbClock_), uint8_t(0));
    usbClock_[1] = kUsbOutputCommand;
    std::fill(usbClock_ + kFirstDigit, usbClock_ + kFirstDigit + 32, kDigitBlank);
    // These dashes separate the fields that writeClockReport fills: day 10-11, month 13-14, year
    // 16-17, then hour 18-19, minute 21-22 and second 24-25. They are set only here, so the clock
    // digits must never be written over them.
    for (int at : {12, 15, 20, 23})
        usbClock_[at] = kDigitMinus;
    usbClock_[43] = 0x0F;
    // A zero command byte means the output report was never set up. Otherwise its contents stay
    // until the next exchange acts on usbReset_.
    if (usbOut_[1] == 0) {
        usbOut_[1] = kUsbOutputCommand;
        std::fill(usbOut_ + kFirstDigit, usbOut_ + kFirstDigit + 32, kDigitBlank);
        usbOut_[43] = 0x0F;
    }
}

// Returns true at once when a device is already held; otherwise it takes the first path the
// transport finds. Finding no board is silent, but a board that refuses to open is logged and
// queued as a message.
bool PacIo::openUsbBoard()
{
    if (usbDevice_)
        return true;
    if (!hidTransport)
        return false;
    const std::vector<std::string> paths = hidTransport->find(kPacUsbVendor, kPacUsbProduct);
    if (paths.empty())
        return false;
    std::string error;
    std::unique_ptr<HidDevice> device = hidTransport->open(paths.front(), error);
    if (!device) {
        const std::string line =
            "cabinet hardware: the USB I/O board " + paths.front() + " does not open: " + error;
        vorn::logError(line);
        usbRefused_ = true;
        {
            const std::lock_guard lock(mutex_);
            queueMessage("%s", line.c_str());
        }
        flushMessages();
        return false;
    }
    usbDevice_ = std::move(device);
    usbPath_ = paths.front();
    usbOpen_ = true;
    return true;
}

bool PacIo::usbBoardOpen() const
{
    return usbOpen_.load();
}

// A failed write closes the device, so after calling this, usbDevice_ must be tested again before
// it is used.
bool PacIo::usbWrite(const uint8_t* report)
{
    if (!usbDevice_)
        return false;
    std::string error;
    if (usbDevice_->write(report, kPacReportSize, error))
        return true;
    closeUsb(error);
    return false;
}

// usbPath_ outlives the device and still names it in the message. The lock covers only the
// queueing and is released before flushMessages runs.
void PacIo::closeUsb(const std::string& why)
{
    usbDevice_.reset();
    usbOpen_ = false;
    const std::string line = "cabinet hardware: the USB I/O board " + usbPath_ + " was lost: " + why;
    vorn::logError(line);
    {
        const std::lock_guard lock(mutex_);
        queueMessage("%s", line.c_str());
    }
    flushMessages();
}

// One poll of the board: send changed test switches, send one output or clock report, then read at
// most one input report. Shared buffers are copied under mutex_, and the device is written and
// read with the mutex free, so a slow board does not block callers that set displays.
void PacIo::usbExchange()
{
    uint8_t requested = 0;
    {
        const std::lock_guard lock(mutex_);
        if (usbReset_) {
            std::fill(usbOut_ + 2, usbOut_ + 10, uint8_t(0));
            std::fill(usbOut_ + kFirstDigit, usbOut_ + kFirstDigit + 32, kDigitBlank);
            usbReset_ = 0;
        }
        requested = uint8_t(testFlags.load());
    }
    // Each test switch is sent only when it changed. With requested 3 and 1 already sent, bit 1 is
    // skipped and bit 2 goes out as command 0x87 with value 1.
    for (uint8_t bit : {uint8_t(1), uint8_t(2)}) {
        if ((requested & bit) == (usbSentTest_ & bit))
            continue;
        usbSentTest_ = uint8_t((usbSentTest_ & ~bit) | (requested & bit));
        uint8_t test[kPacReportSize] = {};
        test[1] = bit == 1 ? kUsbDisplayTest : kUsbInputTest;
        test[2] = (requested & bit) ? 1 : 0;
        if (!usbWrite(test))
            return;
    }
    uint8_t report[kPacReportSize];
    bool clock = false;
    {
        const std::lock_guard lock(mutex_);
        usbOut_[0] = 0;
        usbOut_[1] = kUsbOutputCommand;
        usbOut_[42] = uint8_t(displayBrightness.load() & 0xFF);
        usbOut_[43] = 0x0F;
        std::copy(std::begin(usbOut_), std::end(usbOut_), report);
        clock = !gameLoaded.load() && displayClock.load();
    }
    if (clock)
        writeClockReport();
    else
        usbWrite(report);
    // Either write above may have closed the device, and the read below would then go through a
    // null pointer.
    if (!usbDevice_)
        return;

    uint8_t in[kPacReportSize] = {};
    std::string error;
    const int n = usbDevice_->read(in, sizeof in, kUsbReadTimeoutMs, error);
    if (n < 0) {
        closeUsb(error);
        return;
    }
    if (n == 0)
        return;
    // A short report leaves the inputs it does not reach inactive.
    if (n < int(sizeof in))
        std::fill(in + n, in + sizeof in, uint8_t(0));
    // A pattern counts only when two reports in a row agree. A different one merely becomes the
    // new candidate, so a one-report glitch never reaches the inputs.
    if (!std::equal(in + 2, in + 11, usbCandidate_)) {
        std::copy(in + 2, in + 11, usbCandidate_);
        return;
    }
    // Nothing held and nothing newly released means no work. A steady pattern with held inputs
    // must go on, because its repeat timers are counted down below.
    const bool allZero =
        std::all_of(std::begin(usbCandidate_), std::end(usbCandidate_), [](uint8_t b) { return b == 0; });
    if (allZero && std::equal(std::begin(usbCandidate_), std::end(usbCandidate_), usbStable_))
        return;

    struct KeyEvent {
        int key;
        bool down;
    };
    // Nine bytes of eight inputs give 72, and each input adds at most one event per poll, so the
    // array cannot overflow.
    KeyEvent events[72];
    int eventCount = 0;
    {
        const std::lock_guard lock(mutex_);
        for (int b = 0; b < 9; ++b) {
            const uint8_t c = usbCandidate_[b];
            // Picks inputs that changed or are held. With c = 0b01 and a stable value of 0b11 the
            // result is 0b11: bit 0 is held and may repeat, bit 1 was released.
            const uint8_t look = uint8_t((c ^ usbStable_[b]) | c);
            if (!look)
                continue;
            usbStable_[b] = c;
            for (int i = 0; i < 8; ++i) {
                if (!(look >> i & 1))
                    continue;
                const int input = 8 * b + i;
                PacInput& rec = inputs_[input];
                bool event = false;
                if (c >> i & 1) {
                    if (!rec.pressed) {
                        rec.pressed = 1;
                        rec.repeatTimer = kRepeatFirst;
                        rec.repeatCount = 1;
                        event = true;
                    } else if (--rec.repeatTimer <= 0) {
                        // The timer drops once per accepted report, so the repeat rate follows the
                        // polling rate, not the clock.
                        rec.repeatTimer = kRepeatNext;
                        ++rec.repeatCount;
                        event = true;
                    }
                } else {
                    rec.pressed = 0;
                    rec.repeatTimer = 0;
                    event = true;
                }
                if (!event)
                    continue;
                // Key 0 means no key is assigned: nothing is sent, but the message is still
                // queued.
                if (rec.key != 0)
                    events[eventCount++] = {rec.key, rec.pressed != 0};
                // Numbers shown count from 1, with 16 inputs to a block: input index 17 reads as
                // "Input 18 2-2".
                queueMessage("Input %d %d-%d Key %d value %d", input + 1, input / 16 + 1, input % 16 + 1,
                             int(rec.key), int(rec.pressed));
            }
        }
    }
    // Keys go out in input order after the mutex is released, so keySender is not called with it
    // held.
    for (int k = 0; k < eventCount; ++k)
        sendKeyEvent(events[k].key, events[k].down);
    flushMessages();
}

void PacIo::writeClockReport()
{
    uint8_t report[kPacReportSize];
    const std::tm now = localTime ? localTime() : std::tm{};
    {
        const std::lock_guard lock(mutex_);
        // The output bytes are copied afresh each time, so outputs keep following usbOut_ while
        // the displays show the clock.
        std::copy(usbOut_ + 2, usbOut_ + 10, usbClock_ + 2);
        if (now.tm_sec != usbClockSecond_) {
            usbClockSecond_ = now.tm_sec;
            setTwoDigits(usbClock_ + 10, now.tm_mday);
            setTwoDigits(usbClock_ + 13, now.tm_mon + 1);
            // tm_year counts from 1900, so 125 gives 25. Years before 2000 turn negative and are
            // clamped to 00.
            setTwoDigits(usbClock_ + 16, (now.tm_year + 1900 - 2000) % 100);
            setTwoDigits(usbClock_ + 18, now.tm_hour);
            setTwoDigits(usbClock_ + 21, now.tm_min);
            setTwoDigits(usbClock_ + 24, now.tm_sec);
        }
        usbClock_[42] = uint8_t(displayBrightness.load() & 0xFF);
        std::copy(std::begin(usbClock_), std::end(usbClock_), report);
    }
    usbWrite(report);
}

// The third display takes d and the fourth takes c. Formatting is done in a local buffer, so the
// lock covers only the copy and an exchange never sees half-updated digits.
void PacIo::showDisplayNumbers(int a, int b, float c, float d)
{
    uint8_t digits[32];
    formatInt(a, digits);
    formatInt(b, digits + 8);
    formatReal(d, digits + 16);
    formatReal(c, digits + 24);
    const std::lock_guard lock(mutex_);
    std::copy(std::begin(digits), std::end(digits), usbOut_ + kFirstDigit);
}

// Only records the wish, cut to the two known bits; the next usbExchange compares it with what was
// sent.
void PacIo::setTestFlags(uint8_t flags)
{
    testFlags = flags & 3;
}

void PacIo::sendKeyEvent(int key, bool down)
{
    if (keySender)
        keySender(key, down);
}

// Copies the report under the lock. It reflects usbOut_ even while the clock report is the one
// being sent.
std::vector<uint8_t> PacIo::usbOutputReport() const
{
    const std::lock_guard lock(mutex_);
    return {std::begin(usbOut_), std::end(usbOut_)};
}
