#pragma once
// What the cabinet hardware object asks of the thing that talks to one output board: write a
// group's 16 channels, switch the whole board off, and send whatever the board wants when the
// poll worker ends. The board layer implements it; tests use the recording fake below. Calls
// come from the poll worker (writeGroup, finalReport) or the GUI thread (allOff), never with
// the object's mutex held.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class PacBoardWriter {
public:
    virtual ~PacBoardWriter() = default;
    // Sends state to group's channels; sent is what the board shows now. Returns what the board
    // shows afterwards (sent unchanged when nothing went out) and sets error on a failure the
    // user should hear of (empty for a silent failure that the next poll retries).
    virtual uint16_t writeGroup(int board, int group, uint16_t state, uint16_t sent, std::string& error) = 0;
    // Every channel of the board off; failures are appended to errors.
    virtual void allOff(int board, int groupCount, std::vector<std::string>& errors) = 0;
    // The worker ends: the board's last word.
    virtual void finalReport(int board) = 0;
};

// Records every call; a write fails while failWrites is set. Safe to read from any thread.
class FakeBoardWriter final : public PacBoardWriter {
public:
    struct Write {
        int board, group;
        uint16_t state;
    };
    uint16_t writeGroup(int board, int group, uint16_t state, uint16_t sent, std::string& error) override;
    void allOff(int board, int groupCount, std::vector<std::string>& errors) override;
    void finalReport(int board) override;

    void setFailWrites(bool fail, std::string error = "write failed");
    std::vector<Write> writes() const;
    // The last state written to a group, or -1 when none.
    int lastState(int board, int group) const;
    int allOffCount() const;
    int finalReportCount() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Write> writes_;
    int allOffs_ = 0;
    int finalReports_ = 0;
    bool fail_ = false;
    std::string failText_;
};
