#pragma once
// The output-board maker's library, loaded at run time from the program's own folder, and the
// board writer that drives one of its boards. The library is shared by the writers of its boards
// and the cabinet hardware object; it is unloaded when the last of them lets go.
#include "hardware/boardwriter.h"

#include <cstdint>
#include <memory>
#include <string>

// The library's file in the program's folder. It is opened by that full path only, never
// through the library search path.
inline constexpr const char* kPacLibraryFile = "libPacDrive64.so";

struct PacLibrary {
    using Initialize = int (*)();
    using Shutdown = void (*)();
    using SetLedStates = bool (*)(int index, uint16_t states);
    using Set64LedStates = bool (*)(int index, int group, uint8_t states);
    using Set64Byte = bool (*)(int index, uint8_t value);
    using IndexQuery = int (*)(int index);
    // The text buffers are 1024 bytes of wchar_t (four bytes each here).
    using TextQuery = void (*)(int index, wchar_t* buffer);

    void* handle = nullptr;
    Initialize PacInitialize = nullptr;
    Shutdown PacShutdown = nullptr;
    SetLedStates PacSetLEDStates = nullptr;
    Set64LedStates Pac64SetLEDStates = nullptr;
    Set64Byte Pac64SetLEDFadeTime = nullptr;
    Set64Byte Pac64SetLEDFlashSpeeds = nullptr;
    IndexQuery PacGetDeviceType = nullptr;
    IndexQuery PacGetVersionNumber = nullptr;
    TextQuery PacGetProductName = nullptr;
    TextQuery PacGetSerialNumber = nullptr;
    TextQuery PacGetDevicePath = nullptr;
    // Set once PacShutdown ran: the boards are released and nothing more is sent.
    bool shut = false;

    PacLibrary() = default;
    PacLibrary(const PacLibrary&) = delete;
    PacLibrary& operator=(const PacLibrary&) = delete;
    ~PacLibrary();
};

// Loads folder + kPacLibraryFile and resolves its 11 entry points; null when the file is absent,
// does not load or lacks an entry point (error then says which). An empty folder is the
// program's own.
[[nodiscard]] std::shared_ptr<PacLibrary> loadOutputLibrary(const std::string& folder,
                                                            std::string* error = nullptr);

// A board's serial text as a decimal number; 0 when it is not one.
int pacSerialNumber(const wchar_t* text);

// Drives board `index` of the library: type 1 as one 16-bit word, types 5 and 6 as pairs of
// 8-output LED groups.
class PacLibraryWriter final : public PacBoardWriter {
public:
    PacLibraryWriter(std::shared_ptr<PacLibrary> library, int type)
        : library_(std::move(library)), type_(type)
    {
    }
    uint16_t writeGroup(int board, int group, uint16_t state, uint16_t sent, std::string& error) override;
    void allOff(int board, int groupCount, std::vector<std::string>& errors) override;
    void finalReport(int board) override;
    const std::shared_ptr<PacLibrary>& library() const { return library_; }

private:
    std::shared_ptr<PacLibrary> library_;
    int type_;
};
