// Finding the output boards: the maker's library first, the program's own USB I/O board when
// it finds none, and the board queries of the configuration page.
#include "hardware/pacio.h"
#include "hardware/paclibrary.h"

#include <algorithm>
#include <iterator>

namespace {

// The text buffers the library fills: 1024 bytes.
constexpr size_t kPacTextChars = 1024 / sizeof(wchar_t);

// A board of a type not listed gets 0 groups: discovery still lists it with its type, but gives it
// no writer and leaves its id at -1, so the polls pass it over.
int pacGroupsOfType(int type)
{
    switch (type) {
    case 1: return 1;
    case 5: return 4;
    case 6: return 6;
    default: return 0;
    }
}

} // namespace

// Empties the tables, asks the library for each board in turn and tries the USB board when the
// library reports exactly 0. A library loaded by an earlier call is used again.
int PacIo::discoverLibraryBoards()
{
    int count = 0;
    std::shared_ptr<PacLibrary> lib;
    {
        const std::lock_guard lock(mutex_);
        for (int& b : idBoards_)
            b = -1;
        for (int i = 0; i < kMaxBoards; ++i) {
            boards_[i] = PacBoard{};
            writers_[i].reset();
            registeredIds_[i] = -1;
            errorShown_[i] = false;
        }
        boardCount_ = 0;
        if (!library_)
            library_ = loadOutputLibrary(libraryFolder);
        lib = library_;
        count = lib ? lib->PacInitialize() : 0;
    }
    // A library that failed to start its boards: neither they nor the USB board are used.
    if (count < 0)
        return 0;
    count = std::min(count, kMaxBoards);

    bool duplicate[kMaxBoards] = {};
    for (int i = 0; i < count; ++i) {
        const std::lock_guard lock(mutex_);
        wchar_t path[kPacTextChars] = {}, product[kPacTextChars] = {}, serial[kPacTextChars] = {};
        const int type = lib->PacGetDeviceType(i) & 0xFF;
        lib->PacGetDevicePath(i, path);
        lib->PacGetVersionNumber(i);
        lib->PacGetProductName(i, product);
        lib->PacGetSerialNumber(i, serial);
        // Ends the text whatever the library wrote, before it is parsed.
        serial[kPacTextChars - 1] = 0;
        PacBoard& b = boards_[i];
        b.type = type;
        const int groups = pacGroupsOfType(type);
        if (groups > 0) {
            b.groupCount = groups;
            // Ids count from 0: a serial number of 3 gives id 2. The first board with that id
            // takes idBoards_[2]; a second one keeps its id and writer but stays at -1 in
            // registeredIds_.
            b.id = pacSerialNumber(serial) - 1;
            if (b.id >= 0 && b.id < int(std::size(idBoards_)) && idBoards_[b.id] < 0) {
                idBoards_[b.id] = i;
                registeredIds_[i] = b.id;
            } else {
                duplicate[i] = true;
            }
            writers_[i] = std::make_shared<PacLibraryWriter>(lib, type);
        }
        boardCount_ = i + 1;
    }
    // The boxes wait until the loop is over, because a hook must not run with the mutex held.
    for (int i = 0; i < count; ++i)
        if (duplicate[i] && messageBoxHook)
            messageBoxHook("Duplicate PAC Id detected!", "Error");

    if (count == 0 && openUsbBoard()) {
        const std::lock_guard lock(mutex_);
        count = 1;
        boardCount_ = 1;
        boards_[0] = PacBoard{};
        // No writer is set for this board: pollOnce puts its four groups into the USB report
        // instead.
        boards_[0].type = kPacTambIoKind;
        boards_[0].groupCount = 4;
        boards_[0].id = 0;
        idBoards_[0] = 0;
        registeredIds_[0] = 0;
    }
    // allOff takes the mutex itself and clears the lamp words, so it runs unlocked and ahead of
    // the rebuild, which lights the Always On channels.
    allOff();
    {
        const std::lock_guard lock(mutex_);
        rebuildLocked();
    }
    return count;
}

int PacIo::registeredId(int j) const
{
    const std::lock_guard lock(mutex_);
    return j >= 0 && j < kMaxBoards ? registeredIds_[j] : -1;
}

// Unlike its neighbours it also checks boardCount_; they rely on unused slots holding -1.
int PacIo::boardGroups(int j) const
{
    const std::lock_guard lock(mutex_);
    return j >= 0 && j < kMaxBoards && j < boardCount_ ? boards_[j].groupCount : 0;
}

int PacIo::boardId(int j) const
{
    const std::lock_guard lock(mutex_);
    return j >= 0 && j < kMaxBoards ? boards_[j].id : -1;
}

int PacIo::boardType(int j) const
{
    const std::lock_guard lock(mutex_);
    return j >= 0 && j < kMaxBoards ? boards_[j].type : -1;
}
