// The benchmark binary's standard output holds the benchmark report and nothing else: what the
// libraries print on the standard output (a machine's load lines, diagnostics) goes to the
// standard error instead, so that --benchmark_format=json is a valid JSON document. Done before
// main, so that nothing printed earlier can land in the report.
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace {

// Writes straight to a file descriptor, unbuffered: nothing is left to flush at exit.
class FdStreamBuf final : public std::streambuf {
public:
    explicit FdStreamBuf(int fd) : fd_(fd) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return writeAll(&ch, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override { return writeAll(s, n) ? n : 0; }

private:
    bool writeAll(const char* s, std::streamsize n)
    {
        while (n > 0) {
            const ssize_t w = ::write(fd_, s, static_cast<std::size_t>(n));
            if (w < 0)
                return false;
            s += w;
            n -= w;
        }
        return true;
    }
    int fd_;
};

struct ReportOnlyOnStdout {
    ReportOnlyOnStdout()
    {
        std::fflush(stdout);
        const int report = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        if (report < 0 || ::dup2(2, 1) < 0)
            return;
        // Lives to the end of the process: the report is flushed from static destructors.
        std::cout.rdbuf(new FdStreamBuf(report));
    }
};

const ReportOnlyOnStdout reportOnlyOnStdout;

} // namespace
