// Output reads of the machine object: what the renderers poll while painting.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "base/diagswitch.h"
#include "devices/lamps.h"
#include "machine/host/machinehost.h"

namespace {

// Tested in alphaChar, which then logs the text of the classic display.
vorn::DiagSwitch vfdLog("MPU4_VFDLOG", vorn::EnvMeaning::Set);

// Prints the sixteen characters only when they differ from the last text printed, so frequent
// repaints do not flood the log.
void logClassicText(const ClassicAlpha& a)
{
    // The lock and the last text are static and so shared between machine objects, whose reads may
    // come from different threads.
    static std::mutex lock;
    static std::string printed;
    char text[17];
    for (int i = 0; i < 16; ++i) {
        const int c = a.chars[i] & 63;
        // Codes below 32 are the letter range moved down by 64, so 1 becomes 'A'. Codes 32 to 63
        // are already ASCII.
        text[i] = static_cast<char>(c < 32 ? c + 64 : c);
    }
    text[16] = '\0';
    std::lock_guard<std::mutex> g(lock);
    if (printed != text) {
        printed = text;
        std::fprintf(stderr, "[VFD] |%s|\n", text);
    }
}

} // namespace

// ---- alphanumeric displays

int MachineHost::alphaChar(int position)
{
    // The sources are tried in a fixed order and the first one that has a character decides. The
    // result is a six-bit code, not ASCII: 'A', which is 65, comes back as 1.
    if (position < 0 || position > 15)
        return 0;
    if (board.displays.alphaChars) {
        // A zero byte is an empty cell and is turned into a space. Left as it is, it would read as
        // code 0, which stands for '@'.
        int c = board.displays.alphaChars[position] & 0x7F;
        if (c == 0)
            c = 32;
        return c & 63;
    }
    if (board.displays.alphaChar) {
        // A negative answer means that the hook has nothing to show, and the search goes on with
        // the next source.
        const int c = board.displays.alphaChar(position);
        if (c >= 0)
            return c & 63;
    }
    for (const uint8_t* chars : board.displays.altAlphaChars) {
        if (chars)
            return chars[position] & 63;
    }
    if (board.displays.classicAlpha) {
        // Checked at position 0 only, so a pass over the display compares the text once and not
        // sixteen times.
        if (position == 0 && vfdLog.on())
            logClassicText(*board.displays.classicAlpha);
        return board.displays.classicAlpha->chars[position] & 63;
    }
    return 0;
}

bool MachineHost::alphaIsDotVfd() const
{
    return board.displays.classicAlpha && board.displays.classicAlpha->type == 1;
}

int MachineHost::alphaDisplayCount() const
{
    // The nine are the board's own display, number 0, and displays 1 to 8 as alphaCharOf numbers
    // them.
    if (systemName_ == "MPU5")
        return 9;
    return board.displays.secondAlphaChars || displays.secondSetChar ? 2 : 1;
}

int MachineHost::alphaBrightness() const
{
    if (board.displays.alphaBrightness)
        return board.displays.alphaBrightness();
    // Without a brightness hook the answer is -2, which stays distinct from the -1 that
    // alphaBrightnessOf gives itself.
    return -2;
}

// True only when none of the sources that alphaChar prefers to the classic record is present.
bool MachineHost::alphaIsClassicOnly() const
{
    const bool others = board.displays.alphaChars || board.displays.alphaChar ||
                        std::any_of(board.displays.altAlphaChars.begin(), board.displays.altAlphaChars.end(),
                                    [](auto* p) { return p != nullptr; });
    return board.displays.classicAlpha && !others;
}

int MachineHost::plutoKind() const
{
    return systemName_ == "PLUTO5" ? 2 : 0;
}

// ---- lamps

void MachineHost::drainLampRing()
{
    // Brings lampShown up to date from the ring the lamp device writes. Reading a single lamp
    // through lampOn or lampLevel drains the whole ring, so the other lamps move forward as well.
    if (!board.displays.lamps)
        return;
    auto apply = [this](int n, int on, int level) {
        // The number comes from a ring record and indexes the arrays below, so it is checked
        // against their 640 lamps first.
        if (n < 0 || n >= 640)
            return;
        lampShown.on[n] = on != 0 ? 1 : 0;
        lampShown.level[n] = static_cast<uint8_t>(std::clamp(level, 0, 255));
        // One counter serves all lamps, and its value is kept with the lamp's last change, so
        // changes of different lamps can be put in order.
        ++lampShown.sequence;
        lampShown.last[n] = {static_cast<int32_t>(lampShown.sequence), lampShown.on[n], lampShown.level[n]};
        // Nothing is collected until takeLampChanges has been called once. Otherwise the list
        // would fill up with no one to empty it.
        if (lampChangesWanted) {
            // A list that is not fetched in time is thrown away and marked as overflowed. The
            // current change then starts the new list.
            if (lampChanges.size() > kMaxLampChanges) {
                lampChanges.clear();
                lampChangesOverflow = true;
            }
            lampChanges.push_back({n, lampShown.on[n], lampShown.level[n]});
        }
    };
    const bool whole =
        board.displays.lamps->drainRing([&](const Z20Lamps::Rec& r) { apply(r.num, r.on, r.level); });
    if (whole)
        return;
    // The writer lapped the ring: the entries are gone, so take every lamp's present state and
    // report the lamps whose shown state it changes.
    const int count = std::min(board.displays.lampCount, Z20Lamps::kLamps);
    for (int n = 0; n < count; ++n) {
        const Z20Lamps::Lamp& l = board.displays.lamps->lamp[n];
        const int on = l.state == 1 ? 1 : 0;
        // When the device keeps no levels the stored field is not used and the level counts as 0.
        const int level = std::clamp(board.displays.lamps->levels ? l.level : 0, 0, 255);
        if (lampShown.on[n] != on || lampShown.level[n] != level)
            apply(n, on, level);
    }
}

bool MachineHost::lampOn(int lamp)
{
    if (isAwdsLamp(lamp) && displays.awdsData) {
        const int level = awdsLevel(lamp - kAwdsFirst);
        // awdsLevel gives 0, 1 or 2, so a lamp lit in only one of its two copies already counts as
        // on.
        return level == 1 || level == 2;
    }
    if (isModelLamp(lamp)) {
        drainLampRing();
        return lampShown.on[lamp] != 0;
    }
    if (board.displays.classicLamps && lamp >= 0 && lamp < 640)
        return board.displays.classicLamps->on[lamp] != 0;
    return false;
}

// Returns the value last computed by sampleLampBrightness, so it changes only when that is called,
// not with the lamp itself.
int MachineHost::lampBright(int lamp) const
{
    return board.displays.classicLamps && lamp >= 0 && lamp < 640 ? lampBrightness[lamp] : 0;
}

int MachineHost::lampLevel(int lamp)
{
    if (isAwdsLamp(lamp) && displays.awdsData) {
        const int level = awdsLevel(lamp - kAwdsFirst);
        // One lit copy out of two gives half brightness, and both give full.
        return level == 2 ? 255 : level == 1 ? 128 : 0;
    }
    if (isModelLamp(lamp)) {
        drainLampRing();
        // The stored level can be above zero while the lamp is off, so the on state is checked
        // first.
        return lampShown.on[lamp] ? lampShown.level[lamp] : 0;
    }
    // Lamps from other sources have no level here and are either full or dark.
    return lampOn(lamp) ? 255 : 0;
}

bool MachineHost::isModelLamp(int lamp) const
{
    // Both limits apply: lampCount is what the board has, and 640 is what the lampShown arrays
    // hold.
    return board.displays.lamps && lamp >= 0 && lamp < board.displays.lampCount && lamp < 640;
}

// Hands over the changes since the last call. A result of true means that changes were lost, so
// the list is incomplete and the caller has to read the lamps' present state.
bool MachineHost::takeLampChanges(LampChangeList& out)
{
    // Draining comes before the flag is set, so the first call returns an empty list and
    // collecting starts with the changes after it.
    drainLampRing();
    lampChangesWanted = true;
    out.clear();
    // Swapping with the cleared list hands over the entries without copying and leaves lampChanges
    // empty for the next round.
    out.swap(lampChanges);
    const bool overflow = lampChangesOverflow;
    lampChangesOverflow = false;
    return overflow;
}

// Scales each lamp's on time to the longest one since the last sample. With a longest time of 200,
// a lamp lit for 50 gets 50 * 255 / 200 = 63.
void MachineHost::sampleLampBrightness()
{
    if (!board.displays.classicLamps)
        return;
    const uint16_t largest = *std::max_element(board.displays.classicLamps->onTime.begin(),
                                               board.displays.classicLamps->onTime.end());
    // With no lamp lit in the period the former brightness values stay as they are, and the
    // division below is kept from dividing by zero.
    if (largest == 0)
        return;
    for (size_t n = 0; n < 640; ++n) {
        lampBrightness[n] =
            static_cast<uint8_t>(std::min(board.displays.classicLamps->onTime[n] * 255 / largest, 255));
        // Clearing the time starts a new measuring period, so how often this is called sets the
        // length of the period.
        board.displays.classicLamps->onTime[n] = 0;
    }
}

bool MachineHost::lampRoute(int lamp, int& a, int& b)
{
    return board.displays.lampRoute && board.displays.lampRoute(lamp, a, b);
}

// Searches for the lamp shown at a column and row of a window seven columns wide and three rows
// high, with eight lamps to a matrix row. With f = 4, c = 1 and r = 0, column 2 and row 1 give
// matrix row 5 and column 3, which is lamp 43. No match gives -1.
int MachineHost::reelLamp(int column, int row) const
{
    if (!driver_)
        return -1;
    const int f = globals.intEntry(39);
    const int c = globals.intEntry(40);
    const int r = globals.intEntry(41);
    for (int lamp = 0; lamp < 256; ++lamp) {
        // The three offsets are 32-bit values out of the globals, so the sums are made in 64 bits,
        // where extreme values cannot overflow.
        const int64_t rowInWindow = int64_t{lamp / 8} - f;
        const int64_t col = int64_t{lamp % 8} - c;
        const int64_t shownRow = rowInWindow + r;
        if (rowInWindow >= 0 && rowInWindow < 3 && col >= 0 && col < 7 && col == column && shownRow >= 0 &&
            shownRow < 3 && shownRow == row)
            return lamp;
    }
    return -1;
}

bool MachineHost::platformFeature(int bit) const
{
    if (bit < 1 || bit > 3)
        return false;
    // Features are numbered from 1, so feature 3 is tested as bit 2.
    return (platformFlags[static_cast<size_t>(platformIndex())] >> (bit - 1)) & 1;
}

// ---- LEDs

int MachineHost::ledLevel(int led) const
{
    // The 255 given for an LED that is off or unknown is not a sign of light. Whether it is lit
    // has to be asked through ledIsOn.
    if (board.displays.ledValue && board.displays.ledOn && led >= 0 && led < 512 && board.displays.ledOn[led])
        return static_cast<int>(board.displays.ledValue[led] & 0xFF);
    return 255;
}

int MachineHost::ledColour(int led) const
{
    // Returns the whole value where ledLevel keeps only the low byte. The fallback for an unlit
    // LED is 255 here too.
    if (board.displays.ledValue && board.displays.ledOn && led >= 0 && led < 512 && board.displays.ledOn[led])
        return static_cast<int>(board.displays.ledValue[led]);
    return 255;
}

bool MachineHost::ledIsOn(int led) const
{
    if (led < 0 || led >= 512)
        return false;
    if (board.displays.ledOn)
        return board.displays.ledOn[led] != 0;
    // Without a table of LED states the LED is one bit of a digit byte: LED 83 is bit 3 of digit
    // 10. The limit of 320 is forty digits of eight.
    return led < 320 && ((ledDigit(led / 8) >> (led % 8)) & 1);
}

// The two sources differ in length, 64 digits and 40, so each has its own range check. When
// ledDigits exists, ledBlock is not consulted.
int MachineHost::ledDigit(int digit) const
{
    if (board.displays.ledDigits)
        return digit >= 0 && digit < 64 ? board.displays.ledDigits[digit] : 0;
    if (board.displays.ledBlock)
        return digit >= 0 && digit < 40 ? board.displays.ledBlock[digit] : 0;
    return 0;
}

// Fills eight rows in every case, from the most detailed source the board has. A digit without a
// source, or out of range, gets 255 in each row.
void MachineHost::ledDigitRows(int digit, uint8_t* rows8) const
{
    if (digit >= 0 && digit < 64) {
        if (board.displays.ledRows && board.displays.ledRows(digit, rows8))
            return;
        if (board.displays.digitSegmentLevels) {
            // Each digit has eight consecutive levels, so digit 5 starts at offset 40.
            const uint8_t* levels = board.displays.digitSegmentLevels + 8 * digit;
            std::copy(levels, levels + 8, rows8);
            return;
        }
        if (board.displays.digitBytes) {
            std::fill(rows8, rows8 + 8, board.displays.digitBytes[digit]);
            return;
        }
        // The block is asked only for its forty digits. Without that test digits 40 to 63 would
        // come out as 0 instead of the 255 used for no source.
        if (board.displays.ledDigits || (board.displays.ledBlock && digit < 40)) {
            std::fill(rows8, rows8 + 8, static_cast<uint8_t>(ledDigit(digit)));
            return;
        }
    }
    std::fill(rows8, rows8 + 8, uint8_t{255});
}

// ---- reels

int MachineHost::reelPosition(int reel) const
{
    return board.reels.position && reel >= 0 && reel <= 9 ? board.reels.position(reel) : 0;
}

int MachineHost::reelDrawPosition(int reel) const
{
    // A missing hook gives -1 here, which the caller can tell from position 0, whereas
    // reelPosition gives 0.
    return board.reels.drawPosition && reel >= 0 && reel <= 9 ? board.reels.drawPosition(reel) : -1;
}

int MachineHost::reelSteps(int reel) const
{
    return board.reels.steps && reel >= 0 && reel <= 9 ? board.reels.steps(reel) : 0;
}

// ---- video and frame displays

const uint32_t* MachineHost::m1VideoFrame(int32_t& renders) const
{
    renders = 0;
    return board.displays.m1VideoFrame ? board.displays.m1VideoFrame(renders) : nullptr;
}

const uint32_t* MachineHost::videoFrame(int& width, int& height) const
{
    width = height = 0;
    if (!board.displays.videoFrame)
        return nullptr;
    const uint32_t* p = board.displays.videoFrame(width, height);
    // The hook may have set the sizes before it failed, so they are cleared again and a null
    // picture comes with a size of zero.
    if (!p)
        width = height = 0;
    return p;
}

bool MachineHost::videoQuery(int index, void* a, void* b, void* c) const
{
    return driver_ && board.displays.videoQuery && board.displays.videoQuery(index, a, b, c);
}

void MachineHost::pollDualVideo()
{
    if (!board.displays.dualVideo)
        return;
    // These starting values fail the check further down, so a hook that reports success without
    // filling them in does not store a frame.
    int screen = -1, width = 0, height = 0;
    const uint32_t* pixels = nullptr;
    if (!board.displays.dualVideo(screen, pixels, width, height))
        return;
    // A board's frame is at most a few megapixels; anything else is a wiring fault, not a frame.
    if (screen < 0 || screen > 1 || !pixels || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return;
    VideoScreen& s = screens[static_cast<size_t>(screen)];
    // The pixels are copied, so the stored frame does not depend on how long the board keeps its
    // own buffer.
    s.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    s.width = width;
    s.height = height;
    // A reader can compare this number with the last one it saw to learn of a new frame without
    // comparing pixels.
    ++s.sequence;
}

// The pointer leads into the frame stored by pollDualVideo and can become invalid when that stores
// the next frame for the same screen.
const uint32_t* MachineHost::dualVideoFrame(int screen, int& width, int& height, uint32_t& sequence) const
{
    width = height = 0;
    sequence = 0;
    if (screen < 0 || screen > 1 || screens[static_cast<size_t>(screen)].pixels.empty())
        return nullptr;
    const VideoScreen& s = screens[static_cast<size_t>(screen)];
    width = s.width;
    height = s.height;
    sequence = s.sequence;
    return s.pixels.data();
}

void MachineHost::queueFrame(FrameKind kind, const uint8_t* data, size_t length)
{
    if (data)
        frames_[static_cast<size_t>(kind)].push(data, length);
}

// A queued frame goes first, and the board's hook is asked only when the queue gives none. Either
// way the frame is also stored in the cache. If both fail the result is false and the cache keeps
// its former frame.
bool MachineHost::matrixFrame(FrameKind kind, const std::function<bool(uint8_t*)>& hook, uint8_t* buffer,
                              size_t length)
{
    FrameCache& cache = frames_[static_cast<size_t>(kind)];
    if (!cache.take(buffer, length) && !(hook && hook(buffer)))
        return false;
    cache.store(buffer, length);
    return true;
}

bool MachineHost::aceMatrixFrame(uint8_t* buffer256)
{
    FrameCache& cache = frames_[static_cast<size_t>(FrameKind::Ace)];
    if (!cache.take(buffer256, 256) && !(board.displays.aceMatrix && board.displays.aceMatrix(buffer256)))
        return false;
    cache.last.assign(buffer256, buffer256 + 256);
    // The size differs only before the first frame, so the marks gathered from earlier frames are
    // kept afterwards.
    if (cache.any.size() != 168)
        cache.any.assign(168, 0);
    for (int k = 0; k < 21; ++k) {
        // The group numbers are stored backwards: position 0 reads byte 212 and position 20 reads
        // byte 192.
        int group = buffer256[212 - k];
        // Larger numbers are replaced by group 20. The highest group left, 30, ends at byte 247,
        // so the reads below stay inside the 256 bytes.
        if (group > 30)
            group = 20;
        const uint8_t* g = buffer256 + group * 8;
        const bool whole = buffer256[224 + k] != 0;
        for (int j = 0; j < 8; ++j) {
            // A set flag at 224 + k lights the eight rows whatever the group holds. Otherwise rows
            // 0 to 6 count any bit and row 7 only its low four.
            const bool lit = whole || (j < 7 ? g[j] != 0 : (g[7] & 0x0F) != 0);
            // Marks are set here and not cleared, so they build up to the rows lit in any frame so
            // far.
            if (lit)
                cache.any[static_cast<size_t>(8 * k + j)] = 1;
        }
    }
    return true;
}

bool MachineHost::dotMatrixFrame(uint8_t* buffer)
{
    return matrixFrame(FrameKind::DotMatrix, board.displays.dotMatrix, buffer, 189);
}

bool MachineHost::astraMatrixFrame(uint8_t* buffer)
{
    return matrixFrame(FrameKind::AstraMatrix, board.displays.astraMatrix, buffer, 48);
}

bool MachineHost::colourLedFrame(uint8_t* buffer)
{
    return matrixFrame(FrameKind::ColourLed, board.displays.colourLed, buffer, 390);
}

bool MachineHost::maygayMatrixFrame(uint8_t* buffer)
{
    return matrixFrame(FrameKind::MaygayMatrix, board.displays.maygayMatrix, buffer, 245);
}

// ---- counters and ports

void MachineHost::updateCounters(uint32_t& lamp, uint32_t& reel, uint32_t& led, uint32_t& alphaCount,
                                 uint32_t& sound) const
{
    lamp = reel = led = alphaCount = sound = 0;
    if (!driver_)
        return;
    lamp = driver_->lamp_updates;
    reel = driver_->reel_updates;
    led = driver_->led_updates;
    alphaCount = driver_->alpha_updates;
    sound = driver_->sound_updates;
}

uint32_t MachineHost::totalCycles() const
{
    return driver_ ? driver_->Total_cycles : 0;
}

int MachineHost::peekByte(uint32_t address) const
{
    return driver_ ? driver_->peekByte(address) : 0;
}

int MachineHost::triacPortValue() const
{
    return board.outputs.triacPort ? *board.outputs.triacPort : 0;
}

void MachineHost::clearSeen()
{
    // Every accumulator of output bits seen on starts again: a monitor's click clears them at once.
    triacSeen = aux1Seen = aux2Seen = 0;
}

int MachineHost::outputByte() const
{
    // A board with its own meter hook is asked first. Otherwise the second output byte is used.
    if (board.outputs.meterLines)
        return board.outputs.meterLines();
    return board.outputs.bytes ? board.outputs.bytes[1] : 0;
}

int MachineHost::auxNumber(int index) const
{
    return index >= 0 && index < 5 ? auxNumbers[static_cast<size_t>(index)] : -1;
}

// ---- displays of the boards read through their source records

int MachineHost::alphaCharOf(int display, int position)
{
    // The kind of board decides how the display number is read: four displays with the mpu6
    // record, two with a second set, nine on MPU5. A number the board does not have gives 0.
    if (position < 0 || position > 15)
        return 0;
    if (displays.mpu6 && displays.mpu6AlphaChar)
        return display >= 0 && display <= 3 ? displays.mpu6AlphaChar(display, position) : 0;
    if (displays.secondSetChar) {
        if (display == 1)
            return displays.secondSetChar(position);
        return display == 0 ? alphaChar(position) : 0;
    }
    if (systemName_ == "MPU5") {
        if (display >= 1 && display <= 8)
            return displays.mpu5AlphaChar ? displays.mpu5AlphaChar(display, position) : 0;
        if (display != 0)
            return 0;
        // The board's own display: a classic record, else the board's character source.
        return board.displays.classicAlpha
                   ? board.displays.classicAlpha->chars[static_cast<size_t>(position)] & 63
                   : alphaChar(position);
    }
    if (board.displays.secondAlphaChars) {
        if (display == 1)
            return board.displays.secondAlphaChars[position] & 63;
        return display == 0 ? alphaChar(position) : 0;
    }
    // A board with a single display ignores the display number and answers with its only text.
    return alphaChar(position);
}

int MachineHost::alphaBrightnessOf(int display) const
{
    if (displays.mpu6)
        return display >= 0 && display <= 2 && displays.mpu6AlphaBrightness
                   ? displays.mpu6AlphaBrightness(display)
                   : -1;
    // Only displays 1 to 8 answer here, so the board's own display 0 gives -1 and alphaBrightness
    // is the read to use for it.
    if (systemName_ == "MPU5")
        return display >= 1 && display <= 8 && displays.mpu5AlphaBrightness
                   ? displays.mpu5AlphaBrightness(display)
                   : -1;
    if (displays.secondSetChar) {
        if (display == 1)
            return displays.secondSetBrightness ? displays.secondSetBrightness() : -1;
        return display == 0 ? alphaBrightness() : -1;
    }
    return -1;
}

int MachineHost::alphaPixel(int column, int row) const
{
    if (!alphaIsDotVfd() || !displays.alphaPixel)
        return 0;
    return displays.alphaPixel(column, row) ? 1 : 0;
}

bool MachineHost::alphaDeviceState(AlphaDeviceState& out) const
{
    return displays.alphaDevice && displays.alphaDevice(out);
}

bool MachineHost::epochAlphaDeviceState(AlphaDeviceState& out) const
{
    return displays.epochAlphaDevice && displays.epochAlphaDevice(out);
}

int MachineHost::textDisplayChar(int position) const
{
    // A missing display gives -1, so that it differs from a character with code 0.
    if (position < 0 || position > 15 || !displays.textDisplayChar)
        return -1;
    return displays.textDisplayChar(position);
}

bool MachineHost::hasDotVfdDisplay() const
{
    // On PLUTO5 the flag counts when it is zero, and a missing flag means no dot display.
    return alphaIsDotVfd() ||
           (systemName_ == "PLUTO5" && displays.plutoDotVariant && !*displays.plutoDotVariant);
}

// Each group of 64 lamps takes sixteen bytes, two copies of eight, with the first lamp in the
// highest bit. Lamp 70 is bit 1 of bytes 16 and 24. The result is the number of copies in which it
// is lit. The data pointer is not tested here, so callers check it first, as lampOn and lampLevel
// do.
int MachineHost::awdsLevel(int n) const
{
    const uint8_t* data = displays.awdsData;
    const size_t copy1 = static_cast<size_t>((n / 64) * 16 + (n % 64) / 8);
    const int bit = 7 - n % 8;
    return ((data[copy1] >> bit) & 1) + ((data[copy1 + 8] >> bit) & 1);
}

bool MachineHost::isAwdsLamp(int lamp) const
{
    return displays.mpu6 && lamp >= kAwdsFirst && lamp < kAwdsFirst + kAwdsLamps;
}

int MachineHost::reelLampLevel(int lamp) const
{
    if (!displays.reelUnitLampWord || lamp < 480 || lamp > 522)
        return 0;
    // Units 0 to 4 start at lamp 480 + unit and units 5 to 7 at 499 + unit, each with three lamps
    // eight numbers apart. Lamp 513 is unit 6, row 1, because 513 - 499 - 6 is 8.
    for (int unit = 0; unit < 8; ++unit) {
        const int base = unit < 5 ? 480 : 499;
        const int offset = lamp - base - unit;
        // The row limit is needed as well as the step of eight: lamp 513 is also 32 above the
        // start of unit 1, but that would be row 4.
        if (offset < 0 || offset % 8 != 0 || offset / 8 > 2)
            continue;
        uint32_t word = 0;
        // The level lies above the low eight bits of the word. The first unit that matches
        // decides, and if its hook fails the lamp counts as dark.
        return displays.reelUnitLampWord(unit, offset / 8, word) ? static_cast<int>(word >> 8) : 0;
    }
    return 0;
}

bool MachineHost::reelLampOf(int lamp, int& value) const
{
    if (!displays.mpu6 || !displays.reelLampMap || !displays.reelUnitLamp)
        return false;
    // The starting value of -1 makes the range check reject a map that reports success without
    // setting both numbers.
    int unit = -1, row = -1;
    if (!displays.reelLampMap(lamp, unit, row) || unit < 0 || unit > 7 || row < 0 || row > 2)
        return false;
    return displays.reelUnitLamp(unit, row, value);
}

bool MachineHost::reelSmoothPosition(int reel, double& fraction, int32_t& count) const
{
    return reel >= 0 && reel <= 9 && board.reels.state && board.reels.state(reel, fraction, count);
}

const uint32_t* MachineHost::videoBuffer(int& width, int& height, uint32_t& state) const
{
    width = height = 0;
    state = 0;
    // A state of zero means that there is no picture, even when the pixel pointer is set.
    if (!displays.videoBoardPixels || !displays.videoBoardState || *displays.videoBoardState == 0)
        return nullptr;
    width = 256;
    height = 512;
    state = *displays.videoBoardState;
    return displays.videoBoardPixels;
}

int MachineHost::aceVideoFrame(const uint32_t*& pixels, int& width, int& height) const
{
    uint32_t state = 0;
    pixels = videoBuffer(width, height, state);
    // Zero can stand for no frame because videoBuffer gives no pixels while the state is zero.
    return pixels ? static_cast<int>(state) : 0;
}

void MachineHost::queueDotRow(int row, const DotRowEntry& entry)
{
    if (row < 0 || row > 1)
        return;
    std::deque<DotRowEntry>& q = dotRows[static_cast<size_t>(row)].queue;
    // The oldest entry makes room for the new one, so a renderer that stops reading loses old rows
    // and the queue does not grow without limit.
    if (q.size() >= FrameCache::kMaxQueued)
        q.pop_front();
    q.push_back(entry);
}

bool MachineHost::dotRow(int row, int32_t& value, uint8_t* dots96, bool& valueFlag, bool& dotsFlag)
{
    valueFlag = dotsFlag = false;
    if (row < 0 || row > 1)
        return false;
    DotRowShown& shown = dotRows[static_cast<size_t>(row)];
    if (!shown.queue.empty()) {
        // A queued entry goes out as the driver queued it; the caches keep to what the
        // hooks deliver.
        const DotRowEntry e = shown.queue.front();
        shown.queue.pop_front();
        value = e.value;
        valueFlag = e.hasValue;
        dotsFlag = e.hasDots;
        if (e.hasDots)
            std::copy(e.dots.begin(), e.dots.end(), dots96);
        return true;
    }
    DotRowEntry e;
    const auto& hook = displays.dotRowHook[static_cast<size_t>(row)];
    bool ok = false;
    // A row's own hook has priority, and if it fails the device is not asked in its place. The
    // device serves row 0 only.
    if (hook)
        ok = hook(e);
    else if (row == 0 && displays.dotRowDevice)
        ok = displays.dotRowDevice(e);
    if (!ok)
        return false;
    value = e.value;
    valueFlag = e.hasValue;
    dotsFlag = e.hasDots;
    // Without dots the caller's buffer is left untouched, so it has to look at dotsFlag before
    // using it.
    if (e.hasDots) {
        std::copy(e.dots.begin(), e.dots.end(), dots96);
        shown.last = e.dots;
        // Gathers each dot value ever delivered by the hooks, which shows the dots that have been
        // lit at some time.
        for (size_t i = 0; i < 96; ++i)
            shown.any[i] |= e.dots[i];
    }
    // Slot 0 keeps the first value, slot 1 the first one that differs from it, and slot 2 the
    // latest. The values 5, 5, 9, 5 leave 5, 9 and 5.
    if (e.hasValue) {
        if (!shown.seen[0]) {
            shown.values[0] = e.value;
            shown.seen[0] = true;
        } else if (!shown.seen[1] && e.value != shown.values[0]) {
            shown.values[1] = e.value;
            shown.seen[1] = true;
        }
        shown.values[2] = e.value;
        shown.seen[2] = true;
    }
    return true;
}

bool MachineHost::hasDotRows() const
{
    return displays.dotRowDevice || displays.dotRowHook[0] || displays.dotRowHook[1];
}

// Works like matrixFrame but also tells the caller whether the picture came from the queue or from
// the hook. Both kinds are stored in the cache.
bool MachineHost::plasmaFrame(uint8_t* buffer512, bool& takenFromQueue)
{
    FrameCache& cache = frames_[static_cast<size_t>(FrameKind::Plasma)];
    takenFromQueue = false;
    if (cache.take(buffer512, 512)) {
        takenFromQueue = true;
    } else if (!(displays.plasmaPicture && displays.plasmaPicture(buffer512))) {
        return false;
    }
    cache.store(buffer512, 512);
    return true;
}

bool MachineHost::epochFrame(uint8_t* buffer1025)
{
    constexpr size_t kBytes = EpochFrameRing::kFrameBytes;
    FrameCache& cache = frames_[static_cast<size_t>(FrameKind::Epoch)];
    if (cache.take(buffer1025, kBytes))
        return true;
    EpochFrameRing* ring = displays.epochFrames;
    if (!ring)
        return false;
    const uint32_t read = ring->readIndex % EpochFrameRing::kFrames;
    // Equal indices mean an empty ring. Both are reduced to the ring's size first, so an index
    // that has run past the end still names a valid frame.
    if (read == ring->writeIndex % EpochFrameRing::kFrames)
        return false;
    std::copy(ring->frames[read].begin(), ring->frames[read].end(), buffer1025);
    // The index moves on only after the copy, so the frame still counts as unread while it is
    // being copied.
    ring->readIndex = (read + 1) % EpochFrameRing::kFrames;
    cache.store(buffer1025, kBytes);
    return true;
}

// The pointer leads into a picture kept in lcdShown and stays good until a later call draws it
// again.
const uint32_t* MachineHost::lcdFrame(int& width, int& height, uint32_t& sequence)
{
    width = height = 0;
    sequence = 0;
    int w = 0, h = 0;
    uint32_t changes = 0;
    if (!displays.lcdState || !displays.lcdRender || !displays.lcdState(w, h, changes))
        return nullptr;
    // A controller's screen is at most a few hundred dots a side; anything else is a wiring fault.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return nullptr;
    LcdShown& s = lcdShown;
    // The screen is drawn again only when its size or change count has moved, or when nothing has
    // been drawn yet. Otherwise the former picture and its sequence number are returned.
    if (w != s.width || h != s.height || changes != s.changes || s.pixels.empty()) {
        // Clearing the pixels first means that dots the renderer leaves out do not keep values
        // from the former picture.
        s.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        displays.lcdRender(s.pixels.data(), w, h);
        s.width = w;
        s.height = h;
        // This count was read before drawing, so a change made during the drawing shows up as a
        // difference at the next call.
        s.changes = changes;
        ++s.sequence;
    }
    width = s.width;
    height = s.height;
    sequence = s.sequence;
    return s.pixels.data();
}

const uint8_t* MachineHost::graphicLcdFrame(int& width, int& height, int& frameNumber)
{
    uint32_t sequence = 0;
    const uint32_t* pixels = lcdFrame(width, height, sequence);
    frameNumber = static_cast<int>(sequence);
    if (!pixels)
        return nullptr;
    LcdShown& s = lcdShown;
    // The dots are derived from the picture of lcdFrame, one byte for each pixel, 1 where it is
    // not zero. They are made again only when that picture has a new sequence number or size.
    if (s.dotsSequence != sequence || s.dots.size() != s.pixels.size()) {
        s.dots.resize(s.pixels.size());
        std::transform(s.pixels.begin(), s.pixels.end(), s.dots.begin(),
                       [](uint32_t v) { return static_cast<uint8_t>(v != 0); });
        s.dotsSequence = sequence;
    }
    return s.dots.data();
}

const uint8_t* MachineHost::plasmaBoardFrame(int32_t& count) const
{
    count = 0;
    if (!displays.plasmaBoardData)
        return nullptr;
    // The count is optional: data without a counter is still returned, with a count of 0.
    count = displays.plasmaBoardCount ? *displays.plasmaBoardCount : 0;
    return displays.plasmaBoardData;
}

bool MachineHost::rawDisplayBlock(uint8_t* out80) const
{
    if (!displays.rawDisplayBlock)
        return false;
    std::copy(displays.rawDisplayBlock, displays.rawDisplayBlock + 80, out80);
    return true;
}

bool MachineHost::displayRegisters(uint8_t* out384) const
{
    if (!displays.displayRegisters)
        return false;
    std::copy(displays.displayRegisters, displays.displayRegisters + 384, out384);
    return true;
}

bool MachineHost::mpu6DisplayState(Mpu6DisplayState& out) const
{
    return displays.mpu6 && displays.mpu6Display && displays.mpu6Display(out);
}

std::string MachineHost::emDescription() const
{
    return displays.emDescription ? displays.emDescription() : std::string();
}

void* MachineHost::emModel() const
{
    return displays.emModel;
}

int MachineHost::dataByte(int index) const
{
    // The block is read as 224 bytes, and -1 marks a missing block or an index outside it.
    if (!displays.statusBlock || index < 0 || index > 223)
        return -1;
    return displays.statusBlock[index];
}
