/*
 * Keeps one process-wide sink and hands it each report as a string. The report forms cut the text
 * with substr, reportf by the size of its buffer, so both keep to kReportMax.
 */
#include "base/debugreport.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace debugger {
namespace {

ReportSink& sink()
{
    static ReportSink s;
    return s;
}

} // namespace

void setReportSink(ReportSink s)
{
    sink() = std::move(s);
}

bool hasReportSink()
{
    return static_cast<bool>(sink());
}

void report(int code, std::string_view text)
{
    if (!sink())
        return;
    sink()(code, std::string(text.substr(0, kReportMax)));
}

void report(int code, const char* text)
{
    if (text)
        report(code, std::string_view(text));
}

void reportf(const char* format, ...)
{
    if (!sink() || !format)
        return;
    // One byte more than kReportMax for the terminator, so 255 characters still arrive.
    char text[kReportMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink()(kReportCode, std::string(text));
}

} // namespace debugger
