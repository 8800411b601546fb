/*
 * Builds and writes the trace lines and decides which categories are on. The category mask is
 * parsed from the environment when first asked for and then cached, while xtrace itself does not
 * test it. Mask, sequence number and output stream are separate relaxed atomics, so none of them
 * orders access to other data.
 */
#include "base/xtrace.h"

#include "base/diagswitch.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdlib>

namespace {

constexpr std::array<std::string_view, kXtCategories> kNames = {"barbus", "cctalk",   "sound", "reel",
                                                                "lamp",   "protocol", "store", "misc"};

// -1 means not read yet; a parsed mask is 0 or more.
std::atomic<int> mask{-1};
std::atomic<unsigned long> sequence{0};
std::atomic<std::FILE*> stream{nullptr};

} // namespace

std::string_view xtraceCategoryName(int category)
{
    return category >= 0 && category < kXtCategories ? kNames[static_cast<size_t>(category)]
                                                     : std::string_view{};
}

int xtraceParseCategories(std::string_view value)
{
    if (value.empty())
        return 0;
    if (value == "all" || value == "1")
        return (1 << kXtCategories) - 1;
    int bits = 0;
    for (int c = 0; c < kXtCategories; ++c) {
        // A plain substring search, so separators don't matter: "reel,lamp" gives bits 3 and 4,
        // which is 0x18.
        if (value.find(kNames[static_cast<size_t>(c)]) != std::string_view::npos)
            bits |= 1 << c;
    }
    return bits;
}

int xtraceMask()
{
    // Threads that arrive here together may each parse the variable; from an unchanged environment
    // they store the same mask.
    int m = mask.load(std::memory_order_relaxed);
    if (m < 0) {
        const std::string v = vorn::environmentText("VORN_TRACE").value_or("");
        m = xtraceParseCategories(v);
        mask.store(m, std::memory_order_relaxed);
    }
    return m;
}

void xtraceSetMask(int m)
{
    mask.store(m < 0 ? -1 : m & ((1 << kXtCategories) - 1), std::memory_order_relaxed);
}

void xtraceSetStream(std::FILE* s)
{
    stream.store(s, std::memory_order_relaxed);
}

std::string xtraceLine(int category, unsigned long seq, uint32_t pc, const uint32_t* stack,
                       std::string_view message)
{
    char words[96] = "";
    if (stack) {
        int used = 0;
        // Each word takes six hex digits and a space, so eight fill 56 of the 96 bytes.
        for (int i = 0; i < 8 && used < 88; ++i)
            used += std::snprintf(words + used, sizeof words - static_cast<size_t>(used), "%06X ",
                                  stack[i] & 0xFFFFFFu);
    }
    // The copy gives %s a terminated string; an unknown category prints as blanks.
    const std::string name(xtraceCategoryName(category));
    char head[160];
    std::snprintf(head, sizeof head, "XT %-8s #%lu pc=%06X stack: %s| ", name.c_str(), seq, pc & 0xFFFFFFu,
                  words);
    std::string line(head);
    line += message;
    return line;
}

void xtrace(int category, uint32_t pc, const uint32_t* stack, const char* format, ...)
{
    char message[256] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    // Numbers are unique, but lines from several threads may come out in a different order.
    const unsigned long seq = sequence.fetch_add(1, std::memory_order_relaxed);
    std::FILE* out = stream.load(std::memory_order_relaxed);
    if (!out)
        out = stderr;
    std::fprintf(out, "%s\n", xtraceLine(category, seq, pc, stack, message).c_str());
    // Flushed per line so that the trace up to a crash is kept.
    std::fflush(out);
}
