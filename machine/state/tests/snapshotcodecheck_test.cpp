/*
 * Checks the comparison between type sizes recorded when the save-state code was generated and the
 * sizes in this build. The comparison is tried on the real table and on small made-up ones, and
 * yields a yes or no plus a text naming the types that differ. The checker object wraps it, keeps
 * the answer and passes one report line to a callback when save states are off.
 */
#include "machine/state/snapshotcodecheck.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The committed sizes are this build's: otherwise a visitor is stale and save states would be
// off in every run of the program.
TEST(SnapshotCodeCheck, CommittedTableMatchesThisBuild)
{
    // Starts non-empty to show that a match clears the list and does not just leave it alone.
    std::string list = "left over";
    EXPECT_TRUE(snapshotCodeMatchesBuild(list));
    EXPECT_EQ(list, "");
    // A recorded size of 0 is skipped by the comparison, so a zero in the real table would let a
    // changed type pass unseen.
    for (const auto& r : schemaSizeTable()) {
        SCOPED_TRACE(r.name);
        EXPECT_NE(r.generatedSize, 0u);
    }
    EXPECT_TRUE(saveStatesAvailable());
}

TEST(SnapshotCodeCheck, ListsTheTypesThatDifferInTableOrder)
{
    // The last number is the recorded size: Z20Lamps grew from 64896 to 64904 and mc6809 shrank
    // from 72 to 64. NotCompared has 0 there and stays out of the list.
    const SchemaSizeRow grownAndShrunk[] = {
        {"Z20Lamps", 64904, 64904, 64896},
        {"Same", 10, 10, 10},
        {"NotCompared", 99, 99, 0},
        {"mc6809", 64, 64, 72},
        {"Z20Reels", 8, 8, 8},
    };
    const SchemaSizeRow onlyUncompared[] = {{"A", 1, 1, 0}, {"B", 100000, 100000, 0}};
    const struct {
        const char* name;
        std::span<const SchemaSizeRow> rows;
        bool matches;
        const char* list;
    } cases[] = {
        {"two differ", grownAndShrunk, false, "Z20Lamps (64896 -> 64904 bytes), mc6809 (72 -> 64 bytes)"},
        {"a generated size of 0 never differs", onlyUncompared, true, ""},
        {"no rows", {}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string list = "left over";
        EXPECT_EQ(snapshotCodeMatchesBuild(c.rows, list), c.matches);
        EXPECT_EQ(list, c.list);
    }
}

// However many threads ask at once, the comparison runs once and the line is written once.
TEST(SnapshotCodeCheck, ReportsOnceAcrossThreads)
{
    const SchemaSizeRow rows[] = {{"X", 16, 16, 8}, {"Y", 4, 4, 0}, {"Z", 24, 24, 32}};
    std::mutex m;
    std::vector<std::string> lines;
    SnapshotCodeCheck check(rows, [&](std::string_view line) {
        std::lock_guard lock(m);
        lines.emplace_back(line);
    });
    std::vector<std::thread> threads;
    // Elements are int because each thread writes its own one without a lock; vector<bool> packs
    // its elements into shared storage, where such writes would race.
    std::vector<int> answers(16, -1);
    // The index is captured by value, since the loop goes on changing it while the threads run.
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] { answers[i] = check.available() ? 1 : 0; });
    for (auto& t : threads)
        t.join();
    for (int a : answers)
        EXPECT_EQ(a, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "[STATE] save state off: the save-state code was generated for other versions of X (8 -> 16 "
              "bytes), Z (32 -> 24 bytes) (run tools/savestate: docs/SAVESTATE.md 4)\n");
    // A later call repeats the answer without writing a second line.
    EXPECT_FALSE(check.available());
    EXPECT_EQ(lines.size(), 1u);
}

TEST(SnapshotCodeCheck, MatchingTableWritesNothing)
{
    const SchemaSizeRow rows[] = {{"X", 16, 16, 16}};
    int written = 0;
    SnapshotCodeCheck check(rows, [&](std::string_view) { ++written; });
    EXPECT_TRUE(check.available());
    EXPECT_EQ(written, 0);
}

} // namespace
