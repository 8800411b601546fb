/*
 * Loads the output-board library at run time and drives its boards through the function pointers
 * found in it. loadOutputLibrary fills a PacLibrary whose destructor closes the handle, so
 * whichever shared owner lets go last unloads the code behind those pointers. PacLibraryWriter
 * picks its calls by board type and sends nothing once the shared shut flag is set. writeGroup
 * handles ordinary updates and hands back the word the board is taken to hold, while allOff and
 * finalReport send zeros.
 */
#include "hardware/paclibrary.h"

#include "base/files.h"

#include <dlfcn.h>

#include <chrono>
#include <climits>
#include <thread>

namespace {

// The boards take a while to settle between the commands of the all-off sequence.
constexpr auto kPacSettle = std::chrono::milliseconds(5);

// The pointer type F is deduced from the field that receives the address, so a field declared with
// the wrong signature would still compile.
template <typename F> bool resolve(void* handle, const char* name, F& out, std::string* error)
{
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (!out && error)
        *error = std::string("the library has no entry point ") + name;
    return out != nullptr;
}

} // namespace

PacLibrary::~PacLibrary()
{
    if (handle)
        dlclose(handle);
}

std::shared_ptr<PacLibrary> loadOutputLibrary(const std::string& folder, std::string* error)
{
    std::string dir = folder.empty() ? vorn::programFolder() : folder;
    if (dir.empty()) {
        if (error)
            *error = "the program's folder is unknown";
        return nullptr;
    }
    if (dir.back() != '/')
        dir += '/';
    // A path with a slash in it is never looked up on the search path.
    const std::string path = dir + kPacLibraryFile;
    // RTLD_NOW binds every undefined function here, so a missing dependency fails the load rather
    // than a later call. RTLD_LOCAL keeps the library's symbols from resolving references in
    // others loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            // dlerror may return null, and building a std::string from null is undefined.
            const char* why = dlerror();
            *error = why ? why : "the library did not load";
        }
        return nullptr;
    }
    // The handle gets its owner before any lookup, so each return below releases it.
    auto lib = std::make_shared<PacLibrary>();
    lib->handle = handle;
    // The chain stops at the first missing name, so error names that one and the later pointers
    // stay null.
    const bool ok = resolve(handle, "PacInitialize", lib->PacInitialize, error) &&
                    resolve(handle, "PacShutdown", lib->PacShutdown, error) &&
                    resolve(handle, "PacSetLEDStates", lib->PacSetLEDStates, error) &&
                    resolve(handle, "Pac64SetLEDStates", lib->Pac64SetLEDStates, error) &&
                    resolve(handle, "Pac64SetLEDFadeTime", lib->Pac64SetLEDFadeTime, error) &&
                    resolve(handle, "Pac64SetLEDFlashSpeeds", lib->Pac64SetLEDFlashSpeeds, error) &&
                    resolve(handle, "PacGetDeviceType", lib->PacGetDeviceType, error) &&
                    resolve(handle, "PacGetVersionNumber", lib->PacGetVersionNumber, error) &&
                    resolve(handle, "PacGetProductName", lib->PacGetProductName, error) &&
                    resolve(handle, "PacGetSerialNumber", lib->PacGetSerialNumber, error) &&
                    resolve(handle, "PacGetDevicePath", lib->PacGetDevicePath, error);
    if (!ok)
        return nullptr; // the destructor unloads it
    return lib;
}

int pacSerialNumber(const wchar_t* text)
{
    if (!text)
        return 0;
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t')
        ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+')
        negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9')
        return 0;
    long long v = 0;
    // Reading stops at the first non-digit, so "12ab" gives 12. The limit is tested after each
    // digit, which keeps v far inside long long; "2147483648" gives 0, and so does "-2147483648",
    // since the sign is applied last.
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        v = v * 10 + (*p - L'0');
        if (v > INT_MAX)
            return 0;
    }
    return int(negative ? -v : v);
}

uint16_t PacLibraryWriter::writeGroup(int board, int group, uint16_t state, uint16_t sent, std::string& error)
{
    PacLibrary& lib = *library_;
    if (lib.shut)
        return sent;
    if (type_ == 1) {
        // A failed word is sent again by the next poll, without a word to the user.
        return lib.PacSetLEDStates(board, state) ? state : sent;
    }
    if (type_ != 5 && type_ != 6)
        return sent;
    uint16_t now = sent;
    // Only a half that differs is sent. With state 0x12FF and sent 0x1200 the low byte goes to LED
    // group 2 * group + 1 and the high byte is skipped. A failed half keeps its old bits in the
    // result, so it still differs next time.
    if ((state & 0xFF) != (now & 0xFF)) {
        if (lib.Pac64SetLEDStates(board, 2 * group + 1, uint8_t(state & 0xFF)))
            now = uint16_t((now & 0xFF00) | (state & 0xFF));
        else
            error = "Pac64SetLEDStatesLo failed";
    }
    if ((state >> 8) != (now >> 8)) {
        if (lib.Pac64SetLEDStates(board, 2 * group + 2, uint8_t(state >> 8)))
            now = uint16_t((now & 0x00FF) | (state & 0xFF00));
        else if (error.empty())
            error = "Pac64SetLEDStatesHi failed";
    }
    return now;
}

void PacLibraryWriter::allOff(int board, int groupCount, std::vector<std::string>& errors)
{
    PacLibrary& lib = *library_;
    if (lib.shut)
        return;
    if (type_ == 1) {
        if (!lib.PacSetLEDStates(board, 0))
            errors.emplace_back("PacSetLEDStates failed");
        return;
    }
    if (type_ != 5 && type_ != 6)
        return;
    if (!lib.Pac64SetLEDFadeTime(board, 0))
        errors.emplace_back("Pac64SetLEDFadeTime failed");
    std::this_thread::sleep_for(kPacSettle);
    // Flash speeds are cleared on type 5 only, but both types go through the same pauses.
    if (type_ == 5 && !lib.Pac64SetLEDFlashSpeeds(board, 0))
        errors.emplace_back("Pac64SetLEDFlashSpeeds failed");
    std::this_thread::sleep_for(kPacSettle);
    // Board group k covers LED groups 2k + 1 and 2k + 2, so k = 0 clears 1 and 2. A failure is
    // noted and the loop goes on, so the remaining groups still get their zeros.
    for (int k = 0; k < groupCount; ++k) {
        if (!lib.Pac64SetLEDStates(board, 2 * k + 1, 0))
            errors.emplace_back("Pac64SetLEDStatesLo failed");
        std::this_thread::sleep_for(kPacSettle);
        if (!lib.Pac64SetLEDStates(board, 2 * k + 2, 0))
            errors.emplace_back("Pac64SetLEDStatesHi failed");
        std::this_thread::sleep_for(kPacSettle);
    }
}

void PacLibraryWriter::finalReport(int board)
{
    PacLibrary& lib = *library_;
    if (!lib.shut && type_ == 1)
        lib.PacSetLEDStates(board, 0);
}
