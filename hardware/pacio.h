#pragma once
// The cabinet hardware object: drives the output channels of a real cabinet's boards from the
// running machine's lamps, triacs, meters and hoppers, as the game's output assignments say. One
// per process, owned by the main window; the device hooks reach it through a published pointer.
// One non-recursive mutex guards everything; hooks, board writes and message delivery run with
// it released.
#include "hardware/boardwriter.h"
#include "hardware/hidtransport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ctime>

struct PacLibrary;

enum class PacKind : int32_t {
    NotAssigned = 0,
    Lamp = 1,
    Triac = 2,
    Meter = 3,
    Hopper1 = 4,
    Hopper2 = 5,
    Inhibit = 6,
    TriacHopper1 = 7,
    TriacHopper2 = 8,
    HopperOpto1 = 9,
    HopperOpto2 = 10,
    AlwaysOn = 11,
    AlwaysOff = 12,
    LampHopper1 = 13,
    LampHopper2 = 14,
};
// The kind's name as the assignment list shows it; "" for other codes.
const char* pacKindName(int code);

// The board kind's name as the configuration page shows it ("Unknown" ... "TAMB IO"); "" for
// other codes.
const char* pacBoardTypeName(int type);
constexpr int kPacTambIoKind = 9;
// The program's own USB I/O board.
constexpr uint16_t kPacUsbVendor = 0x04d8;
constexpr uint16_t kPacUsbProduct = 0x003f;
constexpr int kPacReportSize = 65;

// One board slot as the configuration page shows it.
struct PacBoardInfo {
    bool present = false;
    int kind = 0;
    int id = 0;
    int groupCount = 0;
};

// A pulse train or a hopper motor on one channel.
struct PacSlot {
    uint16_t mask = 0;
    int toPay = 0;
    int timer = 0;
    // The real hopper (1 or 2) of a hopper slot; the meter number of a pulse slot.
    int number = 0;
    uint8_t type = 0; // 1 pulse, 2 hopper
    uint8_t motorOn = 0;
    uint8_t coinSeen = 0;
    uint8_t keyLatch = 0;
    uint8_t empty = 0;
};

// 16 output channels; channel c is bit c of each word. A channel shows lamp | lamp2 | test.
struct PacGroup {
    uint16_t lamp = 0;
    uint16_t lamp2 = 0;
    uint16_t test = 0;
    uint16_t sent = 0;
    PacSlot slots[16];
    int slotCount = 0;
    // The Always On channels: a board reset keeps them lit.
    uint16_t alwaysOn = 0;
};

struct PacBoard {
    PacGroup groups[16];
    int type = -1;
    int id = -1;
    int groupCount = 0;
    uint8_t reset = 0;
};

// One source of the machine (lamp, triac, meter, hopper, inhibit) bound to a group.
struct PacSource {
    uint16_t mask1 = 0, mask2 = 0;
    int slot = 0;  // 0 direct, else slot index + 1
    int count = 0; // events add count - 1 to the slot's to pay
    PacGroup* group = nullptr;
};

struct PacOutputRef {
    PacGroup* group = nullptr;
    uint16_t mask = 0;
    int outputsOnBoard = 0;
};

// One output assignment. value and value2 hold a number plus one (0 = none).
struct PacAssignment {
    int32_t output = 0;
    int32_t kind = 0;
    int32_t value = 0;
    int32_t value2 = 0;
    uint16_t key = 0;
    char label[22] = {};
};

// An input of the program's own I/O board and the key it sends.
struct PacInput {
    uint16_t key = 0;
    uint8_t pressed = 0;
    int repeatTimer = 0;
    int repeatCount = 0;
};

class PacIo {
public:
    static constexpr int kSources = 666;
    static constexpr int kOutputs = 256;
    static constexpr int kMaxEntries = 256;
    static constexpr int kMaxBoards = 4;
    static constexpr int kInputs = 256;

    PacIo();
    ~PacIo();
    PacIo(const PacIo&) = delete;
    PacIo& operator=(const PacIo&) = delete;

    // Hooks; set them before the worker starts. The message hook and the error hook run on the
    // thread that reports (often the worker): a host with widgets hands the text on queued.
    std::function<void(const std::string& text, const std::string& title)> messageBoxHook;
    std::function<void(const std::string& text)> errorHook;
    std::function<void(const std::string& text)> messageHook;
    // Keys of the I/O board's inputs, on the worker thread. Unset, they go nowhere: the host
    // that has a window to give them to sets it; nothing is sent to the rest of the desktop.
    std::function<void(int vk, bool down)> keySender;

    // Written directly by the main window and the configuration form.
    std::atomic<bool> displayClock{true};
    std::atomic<int> displayBrightness{7};
    std::atomic<bool> gameLoaded{false};
    // Bit 0 tests the displays, bit 1 the inputs of a TAMB IO board: the flags asked for.
    std::atomic<int> testFlags{0};

    // Where discovery looks for the maker's library; empty, the program's own folder.
    std::string libraryFolder;
    // The HID layer the USB I/O board is found and driven through.
    std::shared_ptr<HidTransport> hidTransport;
    // The local time the displays' clock shows.
    std::function<std::tm()> localTime;

    // Boards. installBoard is the board layer's (and the tests') way in: the index, -1 when four
    // exist. The writer is shared with the layer that made it.
    int installBoard(int type, int id, int groupCount, std::shared_ptr<PacBoardWriter> writer);
    void removeBoards();
    int boardCount() const;
    // Slot 0-3; absent beyond the boards installed.
    PacBoardInfo boardInfo(int slot) const;
    // Finds the boards of the maker's library, or else the USB I/O board, and switches them off;
    // the count (0 without either). pacBoardDiscovery answers instead when it is set.
    int discoverBoards();
    // The discovery itself, without pacBoardDiscovery.
    int discoverLibraryBoards();
    // The board queries of the configuration page, for positions 0 to 3: the id the board is
    // listed under (-1 for none and for a duplicate), its groups of 16 outputs, its id, its type.
    int registeredId(int j) const;
    int boardGroups(int j) const;
    int boardId(int j) const;
    int boardType(int j) const;

    // The USB I/O board: found and opened by discovery when no library board is; true when open.
    bool openUsbBoard();
    bool usbBoardOpen() const;
    // Display 1 shows a, 2 shows b, 3 shows d and 4 shows c; a value that does not fit its
    // eight digits shows dashes.
    void showDisplayNumbers(int a, int b, float c, float d);
    // Sends the date and the time to displays 1 and 2, the outputs as they stand.
    void writeClockReport();
    void setTestFlags(uint8_t flags);
    // Hands one key of an I/O board input to the key sender.
    void sendKeyEvent(int key, bool down);
    // The USB output report as it stands.
    std::vector<uint8_t> usbOutputReport() const;

    // Source events and queries from the device hooks.
    void setLamp(int source, bool on);
    void setTriac(int triac, bool on);
    void pulseMeter(int meter, bool on);
    void hopperCoin(int hopper, bool on);
    bool lampMapped(int source) const;
    bool meterMapped(int meter) const;

    bool hopperKey(int vk);
    bool hopperKeyUp(int vk);
    void refillHoppers();

    void testByKind(int kind);
    void testSelected(int index);
    void testHoppers();
    void testOff();

    void queueMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flushMessages();

    // One poll of every board, as the worker runs it every 10 ms.
    void pollOnce();
    void startWorker();
    // Joins the worker (never waits on the GUI thread) and switches every board off.
    void stop();
    bool workerRunning() const;
    // Polls run so far (the worker's and pollOnce's).
    uint64_t pollCount() const { return polls_.load(std::memory_order_acquire); }
    void allOff();

    // Output assignments.
    int addEntry(const PacAssignment& entry);
    bool canAddEntry(const PacAssignment& entry) const;
    void replaceEntry(int index, const PacAssignment& entry);
    void deleteEntry(int index);
    bool resetEntries(bool all);
    bool hasEntry(int kind, int value, int value2) const;
    int findOutput(int output) const;
    PacAssignment outputEntry(int index) const;
    std::vector<PacAssignment> entries() const;
    int entryCount() const;
    int outputsOnBoardOf(int output) const;
    bool assignButtonLamps(const std::function<bool(uint16_t key, int& lamp1, int& lamp2)>& lookup);
    void rebuildOutputMap();

    // Layout header tags 107, 108, 147, 148 and 149.
    void applyLegacyKinds(const std::vector<uint8_t>& bytes);
    void applyLegacyValue2(const std::vector<uint8_t>& bytes);
    void applyEntryTag(const std::vector<uint8_t>& bytes);
    void applyLabelTag(const std::vector<uint8_t>& bytes);
    void applyKeyTag(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> entryTagBytes() const;
    std::vector<uint8_t> labelTagBytes() const;
    std::vector<uint8_t> keyTagBytes() const;

    // .pac files (UTF-8 paths); folders end with "/".
    bool readPac(const std::string& path);
    bool writePac(const std::string& path);
    void loadTemplateIfEmpty(const std::string& folder);
    void reloadTemplate(const std::string& folder);
    void resetForLayout(const std::string& folder);

    // Views for the configuration form and the tests.
    PacGroup group(int board, int group) const;
    PacSource source(int n) const;
    PacOutputRef outputRef(int output) const;
    uint16_t inputKey(int input) const;
    std::vector<std::string> queuedMessages() const;

private:
    struct Legacy {
        int32_t kind = 0, value = 0, value2 = 0;
    };
    struct PendingWrite {
        int board, group;
        uint16_t state, sent;
    };

    void sourceEvent(int n, bool on, int which);
    void runSlot(PacSlot& slot, PacGroup& group);
    int insertEntryLocked(const PacAssignment& entry);
    int findOutputLocked(int output) const;
    void rebuildLocked();
    PacSlot* slotFor(PacGroup& group, uint16_t mask, uint8_t type, int number, int& newHopperSlots,
                     int& index);
    void allOffUnlocked();
    void workerLoop();
    void resetUsbLocked();
    void usbExchange();
    bool usbWrite(const uint8_t* report);
    void closeUsb(const std::string& why);
    void trimStorage();
    void publishMapped();
    bool readPacLocked(const std::string& path);

    mutable std::mutex mutex_;
    PacBoard boards_[kMaxBoards];
    std::shared_ptr<PacBoardWriter> writers_[kMaxBoards];
    bool errorShown_[kMaxBoards] = {};
    int boardCount_ = 0;
    // The list is storage_[0, count_); storage past the count holds what label and key tags
    // placed beyond it until an entry tag takes it in.
    std::vector<PacAssignment> storage_;
    int count_ = 0;
    Legacy legacy_[96];
    std::vector<std::string> messages_;
    std::atomic<bool> messagesPending_{false};
    PacSource sources_[kSources];
    PacOutputRef outputs_[kOutputs];
    PacInput inputs_[kInputs];
    PacSlot* hopperSlots_[2] = {};
    // Bound sources, one bit each, read without the mutex by the hot mapped queries.
    std::atomic<uint64_t> mapped_[(kSources + 63) / 64] = {};
    std::thread worker_;
    std::atomic<uint8_t> stopFlag_{0};
    std::atomic<uint64_t> polls_{0};

    int registeredIds_[kMaxBoards] = {-1, -1, -1, -1};
    int idBoards_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::shared_ptr<PacLibrary> library_;
    // The USB I/O board; the worker alone uses it while it runs.
    std::unique_ptr<HidDevice> usbDevice_;
    std::string usbPath_;
    std::atomic<bool> usbOpen_{false};
    // The last discovery found the board but could not open it.
    bool usbRefused_ = false;
    uint8_t usbOut_[kPacReportSize] = {};
    uint8_t usbClock_[kPacReportSize] = {};
    uint8_t usbCandidate_[9] = {};
    uint8_t usbStable_[9] = {};
    uint8_t usbReset_ = 0;
    uint8_t usbSentTest_ = 0;
    // -1 until the clock first drew the time.
    int usbClockSecond_ = -1;
};

// The process-wide object the hooks reach (null: no cabinet hardware).
extern std::atomic<PacIo*> pacIo;
// Fills the device layer's cabinet slots with functions that reach pacIo.
void installPacHooks();
// Board discovery of the board layer: installs the boards it finds and returns the count; unset,
// no board is found.
extern std::function<int(PacIo&)> pacBoardDiscovery;
// Running copies of this program, this one included; pacRunningCopies answers instead when set
// (tests, which run beside copies of themselves).
int countRunningCopies();
extern std::function<int()> pacRunningCopies;
