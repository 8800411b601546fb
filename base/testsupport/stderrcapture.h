#pragma once
// What the code under test writes to the process's standard error stream while one of these
// lives, for the tests of every library. Header-only.
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        if (file_)
            ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        if (file_)
            std::fclose(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written so far.
    std::string text() const
    {
        std::fflush(stderr);
        std::string out;
        if (!file_)
            return out;
        std::rewind(file_);
        char buf[4096];
        while (const std::size_t n = std::fread(buf, 1, sizeof buf, file_))
            out.append(buf, n);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

} // namespace testsupport
