#pragma once
// Where the developer self-tests and start-up diagnostics write their report lines: standard error
// unless a test takes them.
#include <QByteArray>

#include <functional>

std::function<void(const QByteArray& line)>& selfTestOutput();
// One printf-formatted line to selfTestOutput.
void selfTestLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
