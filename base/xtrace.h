#pragma once
// XT lines: one-line diagnostics on the error stream that tie a device event to the program
// counter and stack of the processor that caused it. Switched on per category by VORN_TRACE,
// read once; callers test their category before building a line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum XtCategory : int {
    kXtBarbus = 0,
    kXtCcTalk = 1,
    kXtSound = 2,
    kXtReel = 3,
    kXtLamp = 4,
    kXtProtocol = 5,
    kXtStore = 6,
    kXtMisc = 7,
};
inline constexpr int kXtCategories = 8;

// "barbus", "cctalk", ... by number; "" outside 0-7.
std::string_view xtraceCategoryName(int category);
// Categories named in a VORN_TRACE value, as bits 0-7: empty gives none, "all" or "1" all of
// them, anything else the categories whose names occur in it (as written, case included).
int xtraceParseCategories(std::string_view value);
// The mask from VORN_TRACE, read on the first call.
int xtraceMask();
inline bool xtraceEnabled(int category)
{
    return category >= 0 && category < kXtCategories && (xtraceMask() >> category & 1) != 0;
}
// Replaces the mask (tests); -1 has the next caller read VORN_TRACE again.
void xtraceSetMask(int mask);

// The text of one line, without its line end: category, sequence number, pc, the eight stack
// words when stack is given, and the message.
std::string xtraceLine(int category, unsigned long sequence, uint32_t pc, const uint32_t* stack,
                       std::string_view message);
// Writes one line (message formatted to at most 255 characters) with the next sequence number
// to the error stream and flushes it.
void xtrace(int category, uint32_t pc, const uint32_t* stack, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Where xtrace writes (the error stream unless a test points it elsewhere; null restores it).
void xtraceSetStream(std::FILE* stream);
