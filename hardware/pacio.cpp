/*
 * Turns events from the emulated machine into 16-bit channel words and sends the changed words to
 * the output boards. An event sets lamp bits directly or adds to what a pulse or hopper slot still
 * has to pay; pollOnce then advances the slots, merges lamp, second lamp and test bits, and writes
 * each group that differs from what was last sent. A worker thread repeats that poll, while
 * events, tests and queries may come from other threads and share the state under one mutex.
 * Boards are found or installed first, the bindings rebuilt, then the worker started; stop joins
 * it before the outputs are switched off and the library is let go.
 */
#include "hardware/pacio.h"

#include "hardware/paclibrary.h"

#include "base/process.h"
#include "devices/cabinethooks.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <iterator>

// The hooks load this pointer anew on every call, so they can stay installed while no object
// exists.
std::atomic<PacIo*> pacIo{nullptr};
std::function<int(PacIo&)> pacBoardDiscovery;
std::function<int()> pacRunningCopies;

namespace {

// Triacs, meters and hoppers share one source index with the lamps: triac 2 is source 626, meter 0
// is 640 and the second hopper is 657. setLamp passes its number on unchanged.
constexpr int kPacFirstTriac = 624;
constexpr int kPacFirstMeter = 640;
constexpr int kPacFirstHopper = 656;
constexpr auto kPacPollPeriod = std::chrono::milliseconds(10);
// A pulse is on for 12 polls and off for 14: the timer counts down to 0 from these.
constexpr int kPacPulseOnTimer = 11;
constexpr int kPacPulseOffTimer = 13;
// Polls a hopper motor runs without a coin before it counts as empty.
constexpr int kPacHopperTimeout = 1000;

// The position is the PacKind code, so the order must follow the enum, and pacKindName's upper
// limit of 14 must follow the length.
const char* const kPacKindNames[] = {"Not Assigned",
                                     "Lamp",
                                     "Triac",
                                     "Meter",
                                     "Hopper 1",
                                     "Hopper 2",
                                     "Inhibit",
                                     "Triac -> Hopper 1",
                                     "Triac -> Hopper 2",
                                     "Hopper Opto 1",
                                     "Hopper Opto 2",
                                     "Always On",
                                     "Always Off",
                                     "Lamp -> Hopper 1",
                                     "Lamp -> Hopper 2"};

} // namespace

const char* pacKindName(int code)
{
    if (code < 0 || code > 14)
        return "";
    return kPacKindNames[code];
}

// Indexed by board type; the last entry, 9, is kPacTambIoKind.
const char* pacBoardTypeName(int type)
{
    static constexpr const char* kNames[] = {"Unknown",  "PacDrive",   "U-HID",     "BlueHID",   "NanoLED",
                                             "PacLED64", "UltimateIO", "ServoStik", "USBButton", "TAMB IO"};
    return type >= 0 && type < int(std::size(kNames)) ? kNames[type] : "";
}

// The HID transport and the clock are public members with system defaults, so a host can replace
// either. No lock is needed for the USB reset, as no other thread knows the object yet.
PacIo::PacIo() : hidTransport(systemHidTransport())
{
    localTime = [] {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        return t;
    };
    resetUsbLocked();
}

PacIo::~PacIo()
{
    // The worker reads the hooks: it ends before they go.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
        stopFlag_.store(1, std::memory_order_release);
        worker_.join();
    }
    // The hooks' owners may be gone by now: the last all-off reports to no one.
    errorHook = nullptr;
    messageHook = nullptr;
    messageBoxHook = nullptr;
    stop();
    PacIo* self = this;
    // Clears the shared pointer if it still names this object; another object published meanwhile
    // stays in place.
    pacIo.compare_exchange_strong(self, nullptr);
}

// An id that is taken or outside 0 to 8 does not refuse the board: it is installed and its index
// returned, but it stays unregistered. The bindings are not rebuilt here, so sources reach the new
// board after the next rebuild.
int PacIo::installBoard(int type, int id, int groupCount, std::shared_ptr<PacBoardWriter> writer)
{
    const std::lock_guard lock(mutex_);
    // Sixteen is the size of PacBoard's group array, which the loops over groupCount index without
    // a further check.
    if (boardCount_ >= kMaxBoards || groupCount < 0 || groupCount > 16)
        return -1;
    const int i = boardCount_++;
    boards_[i] = PacBoard{};
    boards_[i].type = type;
    boards_[i].id = id;
    boards_[i].groupCount = groupCount;
    writers_[i] = std::move(writer);
    errorShown_[i] = false;
    registeredIds_[i] = -1;
    if (id >= 0 && id < int(std::size(idBoards_)) && idBoards_[id] < 0) {
        idBoards_[id] = i;
        registeredIds_[i] = id;
    }
    return i;
}

// The bindings point into boards_, so they are rebuilt under the same lock that empties it.
void PacIo::removeBoards()
{
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < kMaxBoards; ++i) {
        boards_[i] = PacBoard{};
        writers_[i].reset();
        registeredIds_[i] = -1;
    }
    for (int& b : idBoards_)
        b = -1;
    boardCount_ = 0;
    rebuildLocked();
}

int PacIo::boardCount() const
{
    const std::lock_guard lock(mutex_);
    return boardCount_;
}

PacBoardInfo PacIo::boardInfo(int slot) const
{
    const std::lock_guard lock(mutex_);
    if (slot < 0 || slot >= boardCount_)
        return {};
    const PacBoard& b = boards_[slot];
    return {true, b.type, b.id, b.groupCount};
}

int PacIo::discoverBoards()
{
    // Cleared first so that a refusal from an earlier search does not suppress this one's message.
    usbRefused_ = false;
    const int count = pacBoardDiscovery ? pacBoardDiscovery(*this) : discoverLibraryBoards();
    // A board that would not open has had its line already.
    if (count <= 0 && !usbRefused_) {
        {
            // Queuing needs the mutex and flushing takes it again, hence the inner scope that ends
            // before flushMessages.
            const std::lock_guard lock(mutex_);
            queueMessage("cabinet hardware: no output board found");
        }
        flushMessages();
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Source events

// which: 0 lamp (both masks), 1 triac or meter (first mask only), 2 hopper coin.
void PacIo::sourceEvent(int n, bool on, int which)
{
    // Source n has bit n & 63 of word n >> 6: meter 0, source 640, is bit 0 of word 10.
    if (n < 0 || n >= kSources)
        return;
    // Unbound sources are the common case on the emulation path: no lock for them.
    if (!(mapped_[n >> 6].load(std::memory_order_acquire) >> (n & 63) & 1))
        return;
    bool queued = false;
    {
        const std::lock_guard lock(mutex_);
        PacSource& s = sources_[n];
        // The bit was read without the lock, and a rebuild may have unbound the source since.
        if (!s.group)
            return;
        // Slot 0 means that the source switches channels directly. A coin event has nothing to
        // switch, so it needs a slot.
        if (s.slot == 0) {
            if (which == 2)
                return;
            if (on)
                s.group->lamp |= s.mask1;
            else
                s.group->lamp &= uint16_t(~s.mask1);
            // The second mask goes to a word of its own. Both words are merged at the poll, so a
            // channel held on through one stays lit when the other drops it.
            if (which == 0) {
                if (on)
                    s.group->lamp2 |= s.mask2;
                else
                    s.group->lamp2 &= uint16_t(~s.mask2);
            }
            return;
        }
        // Slots count the switching on and ignore the switching off. The slot number is one-based,
        // and one beyond the group's current slots is dropped.
        if (!on || s.slot > s.group->slotCount)
            return;
        PacSlot& slot = s.group->slots[s.slot - 1];
        // Counts come from layout tags and may be anything: the coins and the sum saturate.
        const int64_t coins = int64_t(s.count) - 1;
        // A count of 6 adds 5 to pay, and a count of 1 adds nothing. The sum is made in 64 bits
        // and then clamped, so it cannot wrap around.
        slot.toPay = int(std::clamp<int64_t>(int64_t(slot.toPay) + coins, INT_MIN, INT_MAX));
        // A meter step is not worth a line: meters step all the time.
        if (which != 1 || n < kPacFirstMeter) {
            queueMessage("Hopper %d Add Coin(s) %d To Pay %d Empty %d", slot.number,
                         int(std::max<int64_t>(coins, INT_MIN)), slot.toPay, int(slot.empty));
            queued = true;
        }
    }
    // The lock is gone by now, so the message hook may call back into this object.
    if (queued)
        flushMessages();
}

void PacIo::setLamp(int source, bool on)
{
    sourceEvent(source, on, 0);
}

void PacIo::setTriac(int triac, bool on)
{
    if (triac >= 0 && triac < 16)
        sourceEvent(kPacFirstTriac + triac, on, 1);
}

// The range check keeps meter 16 from landing on source 656, the first hopper.
void PacIo::pulseMeter(int meter, bool on)
{
    if (meter >= 0 && meter < 16)
        sourceEvent(kPacFirstMeter + meter, on, 1);
}

void PacIo::hopperCoin(int hopper, bool on)
{
    if (hopper >= 0 && hopper < 2)
        sourceEvent(kPacFirstHopper + hopper, on, 2);
}

// Answers from the published bits without the mutex, so it may lag behind a rebuild in progress;
// sourceEvent checks the binding again under the lock.
bool PacIo::lampMapped(int source) const
{
    if (source < 0 || source >= kSources)
        return false;
    return mapped_[source >> 6].load(std::memory_order_acquire) >> (source & 63) & 1;
}

bool PacIo::meterMapped(int meter) const
{
    return meter >= 0 && meter < 16 && lampMapped(kPacFirstMeter + meter);
}

// The words are built aside and then stored whole. Clearing and refilling them in place would make
// bound sources look unbound for a moment, and their events would be lost.
void PacIo::publishMapped()
{
    uint64_t bits[(kSources + 63) / 64] = {};
    for (int n = 0; n < kSources; ++n)
        if (sources_[n].group)
            bits[n >> 6] |= uint64_t(1) << (n & 63);
    for (size_t i = 0; i < std::size(bits); ++i)
        mapped_[i].store(bits[i], std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// Hopper keys

bool PacIo::hopperKey(int vk)
{
    // Key 219 belongs to the first hopper and 221 to the second. The result says whether the key
    // is one of these two, even when that hopper has no slot.
    if (vk != 219 && vk != 221)
        return false;
    {
        const std::lock_guard lock(mutex_);
        PacSlot* slot = hopperSlots_[vk == 219 ? 0 : 1];
        // A held key repeats its down event. The latch makes one coin of them all until
        // hopperKeyUp clears it; runSlot takes coinSeen at a later poll.
        if (slot && !slot->keyLatch) {
            slot->coinSeen = 1;
            slot->keyLatch = 1;
            queueMessage("Opto Hopper %d", vk == 219 ? 1 : 2);
        }
    }
    flushMessages();
    return true;
}

bool PacIo::hopperKeyUp(int vk)
{
    if (vk != 219 && vk != 221)
        return false;
    const std::lock_guard lock(mutex_);
    if (PacSlot* slot = hopperSlots_[vk == 219 ? 0 : 1])
        slot->keyLatch = 0;
    return true;
}

// The amount to pay outlives an empty stop, so clearing the flag is enough: the next poll starts
// the motor again if coins are still owed.
void PacIo::refillHoppers()
{
    const std::lock_guard lock(mutex_);
    for (PacSlot* slot : hopperSlots_)
        if (slot)
            slot->empty = 0;
}

// ---------------------------------------------------------------------------------------------
// Output tests

void PacIo::testByKind(int kind)
{
    const std::lock_guard lock(mutex_);
    // With no assignments there is no kind to select by, so every bound group is lit whole,
    // whatever kind was asked for.
    if (count_ == 0) {
        for (PacOutputRef& o : outputs_)
            if (o.group)
                o.group->test = 0xFFFF;
        return;
    }
    for (int i = 0; i < count_; ++i) {
        const PacAssignment& e = storage_[size_t(i)];
        if (e.output < 1 || e.output > kOutputs)
            continue;
        const PacOutputRef& o = outputs_[e.output - 1];
        if (!o.group)
            continue;
        // Kind 0 lights all 16 channels of any group that has an assignment; another kind adds
        // just the channels assigned to it. Bits from earlier tests stay until testOff.
        if (kind == 0)
            o.group->test |= 0xFFFF;
        else if (kind == e.kind)
            o.group->test |= o.mask;
    }
}

void PacIo::testSelected(int index)
{
    const std::lock_guard lock(mutex_);
    if (index < 0 || index >= count_)
        return;
    const PacAssignment& e = storage_[size_t(index)];
    // These two kinds have a fixed state and are left out of the test.
    if (e.kind == int(PacKind::AlwaysOn) || e.kind == int(PacKind::AlwaysOff))
        return;
    if (e.output < 1 || e.output > kOutputs)
        return;
    const PacOutputRef& o = outputs_[e.output - 1];
    // An assignment, not an OR: it replaces the test bits of this group, while tests in other
    // groups go on.
    if (o.group)
        o.group->test = o.mask;
}

// Adds five coins to what each hopper slot owes and leaves the motor to the polls. A hopper marked
// empty does not start until it is refilled.
void PacIo::testHoppers()
{
    const std::lock_guard lock(mutex_);
    for (PacBoard& b : boards_)
        for (int g = 0; g < b.groupCount; ++g)
            for (int s = 0; s < b.groups[g].slotCount; ++s)
                if (b.groups[g].slots[s].type == 2)
                    b.groups[g].slots[s].toPay =
                        int(std::min<int64_t>(int64_t(b.groups[g].slots[s].toPay) + 5, INT_MAX));
}

void PacIo::testOff()
{
    const std::lock_guard lock(mutex_);
    for (PacBoard& b : boards_)
        for (int g = 0; g < b.groupCount; ++g)
            b.groups[g].test = 0;
}

// ---------------------------------------------------------------------------------------------
// Messages

void PacIo::queueMessage(const char* format, ...)
{
    // Callers hold the mutex, since messages_ is filled without taking it here. With no hook set
    // nothing is formatted or stored, so the list cannot grow unread.
    if (!messageHook)
        return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut off.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    messages_.emplace_back(buffer);
    messagesPending_.store(true, std::memory_order_release);
}

void PacIo::flushMessages()
{
    // Lets the usual poll, which has nothing to report, get by without a second lock.
    if (!messagesPending_.load(std::memory_order_acquire))
        return;
    std::vector<std::string> out;
    {
        const std::lock_guard lock(mutex_);
        // The list and the flag change under one lock, so a message queued right afterwards sets
        // the flag again and is not left behind. Delivery follows with the mutex released.
        out.swap(messages_);
        messagesPending_.store(false, std::memory_order_release);
    }
    if (messageHook)
        for (const std::string& m : out)
            messageHook(m);
}

std::vector<std::string> PacIo::queuedMessages() const
{
    const std::lock_guard lock(mutex_);
    return messages_;
}

// ---------------------------------------------------------------------------------------------
// Poll and worker

void PacIo::runSlot(PacSlot& slot, PacGroup& group)
{
    // With one pulse to pay, poll 1 switches on and sets the timer to 11, polls 2 to 12 count it
    // down, and poll 13 switches off: 12 polls on, about 120 ms. The pulse counts as paid when it
    // ends, and the off timer of 13 then holds back the next one.
    if (slot.type == 1) {
        if (slot.timer > 0) {
            --slot.timer;
            return;
        }
        if (slot.toPay <= 0)
            return;
        if (slot.motorOn) {
            slot.motorOn = 0;
            group.lamp &= uint16_t(~slot.mask);
            --slot.toPay;
            slot.timer = kPacPulseOffTimer;
        } else {
            slot.motorOn = 1;
            group.lamp |= slot.mask;
            slot.timer = kPacPulseOnTimer;
        }
        return;
    }
    // A hopper slot with nothing to pay is left as it is; the branch that pays the last coin has
    // already stopped the motor.
    if (slot.type != 2 || slot.toPay <= 0)
        return;
    // One coin is taken per poll. The flag is cleared here, so the next coin has to raise it
    // again.
    if (slot.motorOn && slot.coinSeen) {
        slot.coinSeen = 0;
        --slot.toPay;
        queueMessage("Hopper %d Coin Payed - To Pay %d", slot.number, slot.toPay);
        if (slot.toPay > 0) {
            // The limit runs from the last coin, not from the start: each coin grants another 1000
            // polls, about 10 seconds.
            slot.timer = kPacHopperTimeout;
        } else {
            slot.motorOn = 0;
            group.lamp &= uint16_t(~slot.mask);
            slot.timer = 0;
            queueMessage("Hopper %d Stop - All Paid", slot.number);
        }
    } else if (slot.motorOn) {
        // No coin in time: the motor stops and the slot is marked empty, which blocks a restart.
        // toPay is kept, so refillHoppers lets the payout go on where it stopped.
        if (--slot.timer <= 0) {
            slot.timer = 0;
            slot.motorOn = 0;
            group.lamp &= uint16_t(~slot.mask);
            slot.empty = 1;
            queueMessage("Hopper %d Stop Empty - To Pay %d", slot.number, slot.toPay);
        }
    } else if (!slot.empty) {
        slot.motorOn = 1;
        // The motor bit lives in the lamp word, so it reaches the board by the same comparison as
        // any lamp.
        group.lamp |= slot.mask;
        slot.timer = kPacHopperTimeout;
        queueMessage("Hopper %d Start - To Pay %d", slot.number, slot.toPay);
    }
}

// Takes each board in three steps: work out the new words under the lock, write them with the lock
// released, then lock again to record the outcome. A slow board therefore does not hold up the
// device hooks.
void PacIo::pollOnce()
{
    for (int i = 0; i < kMaxBoards; ++i) {
        PendingWrite pending[16];
        int pendingCount = 0;
        std::shared_ptr<PacBoardWriter> writer;
        {
            const std::lock_guard lock(mutex_);
            // Boards fill the slots from 0 without gaps, so the first index past the count ends
            // the loop.
            if (i >= boardCount_)
                break;
            PacBoard& b = boards_[i];
            // A board without an id is not polled at all, so its slots do not advance either.
            if (b.id < 0)
                continue;
            // Whoever sets the reset flag also zeroes the sent words. With alwaysOn 0x0001 and
            // sent 0 the comparison below finds a difference, and the channel is written again in
            // this poll.
            if (b.reset) {
                b.reset = 0;
                // Always On channels are set once at the rebuild, which may come before this.
                for (PacGroup& g : b.groups) {
                    g.lamp = g.alwaysOn;
                    g.lamp2 = 0;
                }
            }
            for (int gi = 0; gi < b.groupCount && gi < 16; ++gi) {
                PacGroup& g = b.groups[gi];
                // The slots run before the words are merged, so a motor or pulse that switches now
                // goes out in this same poll.
                for (int s = 0; s < g.slotCount && s < 16; ++s)
                    runSlot(g.slots[s], g);
                const uint16_t state = g.lamp | g.lamp2 | g.test;
                if (state == g.sent)
                    continue;
                if (b.type == kPacTambIoKind && !writers_[i]) {
                    // The USB board's outputs go out with the next report exchange; a board
                    // installed with a writer of its own is written through that.
                    if (gi < 4) {
                        // Each group takes two bytes, low byte first, from byte 2 on: group 3
                        // fills bytes 8 and 9.
                        usbOut_[2 + 2 * gi] = uint8_t(state & 0xFF);
                        usbOut_[3 + 2 * gi] = uint8_t(state >> 8);
                    }
                    g.sent = state;
                } else {
                    // The words are copied, because lamps may change again while the write runs.
                    // The writer also gets the old word to compare with.
                    pending[pendingCount++] = {i, gi, state, g.sent};
                }
            }
            // The shared copy keeps the writer alive if removeBoards or stop drops it during the
            // write.
            writer = writers_[i];
        }
        flushMessages();
        if (!writer)
            continue;
        std::string firstError;
        bool anyOk = false;
        for (int k = 0; k < pendingCount; ++k) {
            const PendingWrite& w = pending[k];
            std::string error;
            // What the writer returns is stored as sent. If it differs from the state asked for,
            // the next poll finds the difference and tries again.
            const uint16_t now = writer->writeGroup(w.board, w.group, w.state, w.sent, error);
            {
                const std::lock_guard lock(mutex_);
                // The boards may have been removed while the lock was off.
                if (i < boardCount_)
                    boards_[i].groups[w.group].sent = now;
            }
            if (!error.empty()) {
                if (firstError.empty())
                    firstError = error;
            } else if (now == w.state) {
                anyOk = true;
            }
        }
        // A failing board would report every 10 ms: one box until a write gets through again.
        bool report = false;
        {
            const std::lock_guard lock(mutex_);
            // A poll without writes proves nothing and leaves the flag alone, as does one where
            // some groups went through and another failed.
            if (anyOk && firstError.empty())
                errorShown_[i] = false;
            if (!firstError.empty() && !errorShown_[i]) {
                errorShown_[i] = true;
                report = true;
            }
        }
        if (report && errorHook)
            errorHook(firstError);
    }
    // Runs after the loop so that the report carries the words just placed in it.
    if (usbDevice_)
        usbExchange();
    polls_.fetch_add(1, std::memory_order_acq_rel);
}

void PacIo::workerLoop()
{
    while (!stopFlag_.load(std::memory_order_acquire)) {
        pollOnce();
        // Sleeps in short steps so that stop is answered at once.
        const auto until = std::chrono::steady_clock::now() + kPacPollPeriod;
        while (!stopFlag_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last report is built on a copy with the eight output bytes zeroed, so the board goes
    // dark without a change to usbOut_. This path returns before the writers' final reports.
    if (usbDevice_) {
        uint8_t report[kPacReportSize];
        {
            const std::lock_guard lock(mutex_);
            std::copy(std::begin(usbOut_), std::end(usbOut_), report);
        }
        report[0] = 0;
        report[1] = 0x85;
        std::fill(report + 2, report + 10, uint8_t(0));
        std::fill(report + 10, report + 26, uint8_t(15));
        usbWrite(report);
        return;
    }
    // Shared copies again, so that finalReport runs without the mutex.
    std::shared_ptr<PacBoardWriter> writers[kMaxBoards];
    int count = 0;
    {
        const std::lock_guard lock(mutex_);
        count = boardCount_;
        for (int i = 0; i < count; ++i)
            writers[i] = writers_[i];
    }
    for (int i = 0; i < count; ++i)
        if (writers[i])
            writers[i]->finalReport(i);
}

// Does nothing while a worker exists. Otherwise it starts from blank groups: amounts owed, tests
// and lamp states from before are dropped.
void PacIo::startWorker()
{
    if (worker_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        resetUsbLocked();
        for (PacBoard& b : boards_) {
            b.reset = 1;
            for (PacGroup& g : b.groups)
                g = PacGroup{};
        }
        // The groups' slots went: bindings must be made again.
        rebuildLocked();
    }
    // The flag is still 1 after an earlier stop; unless it is cleared before the thread starts,
    // the loop would end without a poll.
    stopFlag_.store(0, std::memory_order_release);
    worker_ = std::thread([this] { workerLoop(); });
}

bool PacIo::workerRunning() const
{
    return worker_.joinable();
}

void PacIo::stop()
{
    if (worker_.joinable()) {
        // A hook running on the worker may call stop, and a thread cannot join itself. The call
        // then returns without stopping anything.
        if (worker_.get_id() == std::this_thread::get_id())
            return;
        stopFlag_.store(1, std::memory_order_release);
        worker_.join();
    }
    // The worker uses the device without a lock, so it is released after the join.
    usbDevice_.reset();
    usbOpen_ = false;
    // Comes before the shutdown, because the library boards are switched off through writers that
    // call the library.
    allOff();
    if (library_) {
        if (!library_->shut) {
            library_->PacShutdown();
            library_->shut = true;
        }
        // The writers of its boards hold it too: they go, and the library is unloaded.
        const std::lock_guard lock(mutex_);
        // Writers of other kinds, such as those given to installBoard, are kept. The library's
        // boards stay listed without a writer until a new discovery loads the library again.
        for (auto& w : writers_)
            if (auto* lw = dynamic_cast<PacLibraryWriter*>(w.get()); lw && lw->library() == library_)
                w.reset();
        library_.reset();
    }
}

// Clears the words under the lock, then has the writers switch the boards off outside it. Always
// On channels go dark too.
void PacIo::allOff()
{
    std::shared_ptr<PacBoardWriter> writers[kMaxBoards];
    int groupCounts[kMaxBoards] = {};
    int count = 0;
    {
        const std::lock_guard lock(mutex_);
        count = boardCount_;
        for (int i = 0; i < count; ++i) {
            PacBoard& b = boards_[i];
            for (int g = 0; g < b.groupCount; ++g)
                b.groups[g].lamp = b.groups[g].lamp2 = b.groups[g].test = b.groups[g].sent = 0;
            writers[i] = writers_[i];
            groupCounts[i] = b.groupCount;
        }
    }
    std::vector<std::string> errors;
    for (int i = 0; i < count; ++i)
        if (writers[i])
            writers[i]->allOff(i, groupCounts[i], errors);
    // The errors are collected first and handed on afterwards, so one failing board does not keep
    // the others from being switched off.
    if (errorHook)
        for (const std::string& e : errors)
            errorHook(e);
    // With a worker running, the USB board is cleared through the report of its next exchange, and
    // the reset flags make the next poll light the Always On channels again. Without a worker the
    // boards stay dark.
    if (worker_.joinable()) {
        const std::lock_guard lock(mutex_);
        std::fill(usbOut_ + 2, usbOut_ + 10, uint8_t(0));
        std::fill(usbOut_ + 10, usbOut_ + 42, uint8_t(15));
        for (PacBoard& b : boards_)
            b.reset = 1;
        usbReset_ = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Views

PacGroup PacIo::group(int board, int group) const
{
    const std::lock_guard lock(mutex_);
    if (board < 0 || board >= kMaxBoards || group < 0 || group >= 16)
        return {};
    return boards_[board].groups[group];
}

// The copy still carries a pointer into boards_; what it points to goes on changing under the
// mutex.
PacSource PacIo::source(int n) const
{
    const std::lock_guard lock(mutex_);
    if (n < 0 || n >= kSources)
        return {};
    return sources_[n];
}

// Outputs count from 1, unlike sources and inputs: output 1 is the first entry.
PacOutputRef PacIo::outputRef(int output) const
{
    const std::lock_guard lock(mutex_);
    if (output < 1 || output > kOutputs)
        return {};
    return outputs_[output - 1];
}

uint16_t PacIo::inputKey(int input) const
{
    const std::lock_guard lock(mutex_);
    if (input < 0 || input >= kInputs)
        return 0;
    return inputs_[input].key;
}

// ---------------------------------------------------------------------------------------------
// Process-wide hooks

void installPacHooks()
{
    // With no object published the queries answer false and the events are dropped.
    cabinetLampMapped = [](int n) {
        PacIo* p = pacIo.load(std::memory_order_acquire);
        return p && p->lampMapped(n);
    };
    cabinetSetLamp = [](int n, bool on) {
        if (PacIo* p = pacIo.load(std::memory_order_acquire))
            p->setLamp(n, on);
    };
    // The device layer's LED numbers are taken as triac numbers; setTriac drops those outside 0 to
    // 15.
    cabinetSetLed = [](int n, bool on) {
        if (PacIo* p = pacIo.load(std::memory_order_acquire))
            p->setTriac(n, on);
    };
    cabinetOutputMapped = [](int n) {
        PacIo* p = pacIo.load(std::memory_order_acquire);
        return p && p->meterMapped(n);
    };
    cabinetSetOutput = [](int n, bool on) {
        if (PacIo* p = pacIo.load(std::memory_order_acquire))
            p->pulseMeter(n, on);
    };
    cabinetHopperCoin = [](int n, bool on) {
        if (PacIo* p = pacIo.load(std::memory_order_acquire))
            p->hopperCoin(n, on);
    };
    // The ccTalk hoppers number themselves by bus address less 3 already.
    hopperOpticHook = [](int hopper, int coinInOptic) {
        if (PacIo* p = pacIo.load(std::memory_order_acquire))
            p->hopperCoin(hopper, coinInOptic != 0);
    };
}

int countRunningCopies()
{
    if (pacRunningCopies)
        return pacRunningCopies();
    const size_t n = vorn::otherInstances().size();
    return n == 0 ? 1 : int(n);
}
