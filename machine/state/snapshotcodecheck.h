#pragma once
// The start-up check of the save-state code: the visitors were made for the saved types as they
// were laid out then, and a build whose types changed since must neither write nor load a
// snapshot with them. Save states are switched off for the whole process on any difference.
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

// One saved type: its name, its size in this build, the size recorded for builds whose `long`
// is 64 bits (not read here) and the size the visitors were made for (0: never compared).
struct SchemaSizeRow {
    const char* name;
    std::uint64_t size;
    std::uint64_t lp64Size;
    std::uint64_t generatedSize;
};

// The rows of every saved type, in the order the visitors were recorded in.
std::span<const SchemaSizeRow> schemaSizeTable();

// Clears list and appends "Name (generated -> size bytes)" for each row that differs, ", "
// between them, in table order. True when no row differs.
bool snapshotCodeMatchesBuild(std::span<const SchemaSizeRow> rows, std::string& list);
bool snapshotCodeMatchesBuild(std::string& list);

// One check over a table, run at most once however many threads ask; the diagnostic line goes to
// the sink (the process-wide check writes it to the standard error stream whatever diagnostic
// switches are set).
class SnapshotCodeCheck {
public:
    SnapshotCodeCheck(std::span<const SchemaSizeRow> rows, std::function<void(std::string_view)> sink);
    // Runs the comparison and reports a difference; call through available().
    void check();
    bool available();

private:
    std::span<const SchemaSizeRow> rows_;
    std::function<void(std::string_view)> sink_;
    std::once_flag once_;
    bool on_ = false;
};

void checkSnapshotCode();
bool saveStatesAvailable();
