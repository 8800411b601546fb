// An output-board library for the tests: the maker's entry points over boards the test sets up
// through FakePacSetup, with every call recorded (name, arguments, time) for the test to read.
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One recorded entry point call; the time comes from the steady clock, so differences between
// calls show the pauses.
struct Call {
    std::string text;
    long long nanoseconds;
};

// Guards all the state below. Each exported function takes it once on entry.
std::mutex lock;
int initResult = 0;
std::vector<int> types;
std::vector<std::string> serials;
std::vector<Call> calls;
bool failWrites = false;
int shutdowns = 0;

// The caller must already hold lock, which is not recursive, so taking it here again would
// deadlock. Text beyond 127 characters is cut.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    calls.push_back({text, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()});
}

// At most 255 characters plus the terminator are written, which is 256 wchar_t or 1024 bytes at
// four bytes each. The cast through unsigned char keeps bytes above 0x7F from turning negative.
void putText(wchar_t* buffer, const std::string& text)
{
    size_t i = 0;
    for (; i < text.size() && i < 255; ++i)
        buffer[i] = wchar_t(static_cast<unsigned char>(text[i]));
    buffer[i] = 0;
}

bool valid(int index)
{
    return index >= 0 && index < int(types.size());
}

} // namespace

extern "C" {

// result: what PacInitialize returns; boards: their types and serial texts.
__attribute__((visibility("default"))) void FakePacSetup(int result, int boards, const int* boardTypes,
                                                         const char* const* boardSerials)
{
    // The types and serial texts are copied, so the caller's arrays may go away afterwards. Calls,
    // the failure switch and the shutdown count start afresh, which keeps one test's state out of
    // the next.
    const std::lock_guard g(lock);
    initResult = result;
    types.assign(boardTypes, boardTypes + boards);
    serials.clear();
    for (int i = 0; i < boards; ++i)
        serials.emplace_back(boardSerials[i]);
    calls.clear();
    failWrites = false;
    shutdowns = 0;
}

__attribute__((visibility("default"))) void FakePacFailWrites(int fail)
{
    const std::lock_guard g(lock);
    // Affects only the two functions that set LED states; fade time and flash speeds still
    // succeed.
    failWrites = fail != 0;
}

__attribute__((visibility("default"))) void FakePacClearCalls()
{
    const std::lock_guard g(lock);
    // Drops the record but keeps the boards and the failure switch, so a test can look at a later
    // phase alone.
    calls.clear();
}

__attribute__((visibility("default"))) int FakePacCallCount()
{
    const std::lock_guard g(lock);
    return int(calls.size());
}

// Copies call i's text into out; its time in nanoseconds, or -1 past the last call.
__attribute__((visibility("default"))) long long FakePacCall(int i, char* out, int size)
{
    const std::lock_guard g(lock);
    if (i < 0 || i >= int(calls.size()) || size <= 0)
        return -1;
    // snprintf cuts the text to size and always terminates it, which is why a size of zero or less
    // is turned away above.
    std::snprintf(out, size_t(size), "%s", calls[size_t(i)].text.c_str());
    return calls[size_t(i)].nanoseconds;
}

__attribute__((visibility("default"))) int PacInitialize()
{
    const std::lock_guard g(lock);
    record("PacInitialize");
    return initResult;
}

__attribute__((visibility("default"))) void PacShutdown()
{
    const std::lock_guard g(lock);
    record("PacShutdown");
    ++shutdowns;
}

__attribute__((visibility("default"))) bool PacSetLEDStates(int index, uint16_t states)
{
    const std::lock_guard g(lock);
    record("PacSetLEDStates %d %d", index, int(states));
    // The call is recorded before the result is decided, so a test also sees attempts that failed.
    return valid(index) && !failWrites;
}

__attribute__((visibility("default"))) bool Pac64SetLEDStates(int index, int group, uint8_t states)
{
    const std::lock_guard g(lock);
    record("Pac64SetLEDStates %d %d %d", index, group, int(states));
    return valid(index) && !failWrites;
}

__attribute__((visibility("default"))) bool Pac64SetLEDFadeTime(int index, uint8_t time)
{
    const std::lock_guard g(lock);
    record("Pac64SetLEDFadeTime %d %d", index, int(time));
    return valid(index);
}

#ifndef FAKEPAC_WITHOUT_FLASH_SPEEDS
// Building with FAKEPAC_WITHOUT_FLASH_SPEEDS leaves this symbol out, so loadOutputLibrary fails
// and its error names Pac64SetLEDFlashSpeeds.
__attribute__((visibility("default"))) bool Pac64SetLEDFlashSpeeds(int index, uint8_t speed)
{
    const std::lock_guard g(lock);
    record("Pac64SetLEDFlashSpeeds %d %d", index, int(speed));
    return valid(index);
}
#endif

__attribute__((visibility("default"))) int PacGetDeviceType(int index)
{
    const std::lock_guard g(lock);
    record("PacGetDeviceType %d", index);
    // An index without a board gives 0, a type for which PacLibraryWriter sends nothing.
    return valid(index) ? types[size_t(index)] : 0;
}

__attribute__((visibility("default"))) int PacGetVersionNumber(int index)
{
    const std::lock_guard g(lock);
    record("PacGetVersionNumber %d", index);
    return 1;
}

__attribute__((visibility("default"))) void PacGetProductName(int index, wchar_t* buffer)
{
    const std::lock_guard g(lock);
    record("PacGetProductName %d", index);
    putText(buffer, "Fake board");
}

__attribute__((visibility("default"))) void PacGetSerialNumber(int index, wchar_t* buffer)
{
    const std::lock_guard g(lock);
    record("PacGetSerialNumber %d", index);
    // An unknown index yields empty text, which pacSerialNumber turns into 0.
    putText(buffer, valid(index) ? serials[size_t(index)] : std::string());
}

__attribute__((visibility("default"))) void PacGetDevicePath(int index, wchar_t* buffer)
{
    const std::lock_guard g(lock);
    record("PacGetDevicePath %d", index);
    // The path is built from the index alone, so index 0 gives "/dev/fake0" whether or not such a
    // board was set up.
    putText(buffer, "/dev/fake" + std::to_string(index));
}
}
