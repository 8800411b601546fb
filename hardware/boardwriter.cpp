/*
 * Records board calls in memory and can simulate failing writes, with one mutex guarding the log,
 * the counters and the failure setting in every method.
 */
#include "hardware/boardwriter.h"

uint16_t FakeBoardWriter::writeGroup(int board, int group, uint16_t state, uint16_t sent, std::string& error)
{
    const std::lock_guard lock(mutex_);
    // A simulated failure returns sent unchanged and leaves no entry in the log.
    if (fail_) {
        error = failText_;
        return sent;
    }
    writes_.push_back({board, group, state});
    return state;
}

void FakeBoardWriter::allOff(int board, int groupCount, std::vector<std::string>& errors)
{
    const std::lock_guard lock(mutex_);
    // Counted before the failure check, so failed attempts show in allOffCount too.
    ++allOffs_;
    if (fail_) {
        errors.push_back(failText_);
        return;
    }
    for (int g = 0; g < groupCount; ++g)
        writes_.push_back({board, g, 0});
}

void FakeBoardWriter::finalReport(int board)
{
    (void)board;
    const std::lock_guard lock(mutex_);
    ++finalReports_;
}

void FakeBoardWriter::setFailWrites(bool fail, std::string error)
{
    const std::lock_guard lock(mutex_);
    fail_ = fail;
    failText_ = std::move(error);
}

// Returns a copy made under the lock, so later calls do not alter the caller's list.
std::vector<FakeBoardWriter::Write> FakeBoardWriter::writes() const
{
    const std::lock_guard lock(mutex_);
    return writes_;
}

int FakeBoardWriter::lastState(int board, int group) const
{
    const std::lock_guard lock(mutex_);
    // Searches from the newest entry back, so the latest write wins.
    for (auto it = writes_.rbegin(); it != writes_.rend(); ++it)
        if (it->board == board && it->group == group)
            return it->state;
    return -1;
}

int FakeBoardWriter::allOffCount() const
{
    const std::lock_guard lock(mutex_);
    return allOffs_;
}

int FakeBoardWriter::finalReportCount() const
{
    const std::lock_guard lock(mutex_);
    return finalReports_;
}

// Leaves the failure setting as it is.
void FakeBoardWriter::clear()
{
    const std::lock_guard lock(mutex_);
    writes_.clear();
    allOffs_ = 0;
    finalReports_ = 0;
}
