/*
 * Copies a shared library into a fresh temporary folder, loads it there and looks up five
 * functions in it that set up boards and hand back recorded calls. A later dlopen of the same file
 * in this process gets the same loaded object, so boards set up here are the ones the code under
 * test sees. The wrappers check their pointer first: with nothing loaded, the set-up calls do
 * nothing and the call lists come back empty.
 */
#pragma once
// The tests' output-board library copied into a temporary program folder, and the test's own
// handle on it for setting up its boards and reading back the calls it got.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

struct FakePacLibrary {
    std::filesystem::path folder;
    void* handle = nullptr;
    void (*setupFn)(int, int, const int*, const char* const*) = nullptr;
    void (*failFn)(int) = nullptr;
    void (*clearFn)() = nullptr;
    int (*countFn)() = nullptr;
    long long (*callFn)(int, char*, int) = nullptr;

    // source: the built library to copy in; null leaves the folder empty.
    explicit FakePacLibrary(const char* source = ZENDRY_FAKE_PAC)
    {
        // mkdtemp writes the final name over the six X characters, so it needs a writable string.
        std::string templ = (std::filesystem::temp_directory_path() / "zendry-pac-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            ADD_FAILURE() << "no temporary folder";
        folder = templ;
        if (!source)
            return;
        const auto target = folder / "libPacDrive64.so";
        std::filesystem::copy_file(source, target);
        handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            ADD_FAILURE() << "the fake library does not load: " << dlerror();
            return;
        }
        setupFn = reinterpret_cast<decltype(setupFn)>(dlsym(handle, "FakePacSetup"));
        failFn = reinterpret_cast<decltype(failFn)>(dlsym(handle, "FakePacFailWrites"));
        clearFn = reinterpret_cast<decltype(clearFn)>(dlsym(handle, "FakePacClearCalls"));
        countFn = reinterpret_cast<decltype(countFn)>(dlsym(handle, "FakePacCallCount"));
        callFn = reinterpret_cast<decltype(callFn)>(dlsym(handle, "FakePacCall"));
        if (!setupFn || !failFn || !clearFn || !countFn || !callFn)
            ADD_FAILURE() << "the fake library lacks its set-up functions";
    }
    ~FakePacLibrary()
    {
        // This drops only the test's own reference; a library someone else still holds stays
        // loaded. The error_code overload keeps the removal from throwing in a destructor.
        if (handle)
            dlclose(handle);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    FakePacLibrary(const FakePacLibrary&) = delete;
    FakePacLibrary& operator=(const FakePacLibrary&) = delete;

    std::string folderText() const { return folder.string() + "/"; }
    // The count comes from types alone, so serials needs at least as many elements.
    void setup(int result, const std::vector<int>& types, const std::vector<const char*>& serials)
    {
        if (setupFn)
            setupFn(result, int(types.size()), types.data(), serials.data());
    }
    void failWrites(bool fail)
    {
        if (failFn)
            failFn(fail ? 1 : 0);
    }
    void clearCalls()
    {
        if (clearFn)
            clearFn();
    }
    struct Call {
        std::string text;
        // Time of the call in nanoseconds; differences between two calls give the pause between
        // them.
        long long ns;
    };
    std::vector<Call> calls() const
    {
        std::vector<Call> out;
        if (!countFn)
            return out;
        const int n = countFn();
        // A negative result from callFn means no call to report, and that index is skipped.
        for (int i = 0; i < n; ++i) {
            char text[128];
            const long long t = callFn(i, text, sizeof text);
            if (t >= 0)
                out.push_back({text, t});
        }
        return out;
    }
    std::vector<std::string> callTexts() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls())
            out.push_back(c.text);
        return out;
    }
    // The calls whose text starts with prefix.
    std::vector<std::string> callsStarting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // Searching back from position 0 matches at the start only, so "PacSetLEDStates" does not
        // find "Pac64SetLEDStates 0 1 1".
        for (const Call& c : calls())
            if (c.text.rfind(prefix, 0) == 0)
                out.push_back(c.text);
        return out;
    }
};
