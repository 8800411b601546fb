#pragma once
// The debugger's report line: breakpoint hits and other tools' one-line notes go to one sink,
// which the main window points at its data window. Reports are dropped while no sink is set.
#include <functional>
#include <string>
#include <string_view>

namespace debugger {

inline constexpr int kReportCode = 176;   // the code reportf passes
inline constexpr size_t kReportMax = 255; // longer reports are cut

using ReportSink = std::function<void(int code, const std::string& text)>;

void setReportSink(ReportSink sink);
bool hasReportSink();
void report(int code, std::string_view text);
void report(int code, const char* text); // null reports nothing
// Formats at most kReportMax characters and reports them with kReportCode.
void reportf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace debugger
